#include "tools/Builders/IrradianceSeeds.h"

#include "tools/Builders/IrradianceWriter.h"

#include <algorithm>
#include <limits>

std::vector<unsigned char> JoinIrradianceSeed(const std::vector<uint8_t>& pci, const std::vector<uint8_t>& irv)
{
    // Sized once and filled by copies: appending after a one-byte push_back
    // draws a false bounds warning from the optimiser.
    const size_t head = std::min<size_t>(pci.size(), 255);
    std::vector<unsigned char> out(1 + head + irv.size());
    out[0] = static_cast<unsigned char>(head);
    std::copy_n(pci.begin(), head, out.begin() + 1);
    std::copy(irv.begin(), irv.end(), out.begin() + 1 + static_cast<long>(head));
    return out;
}

std::vector<NamedBlob> MakeIrradianceSeeds()
{
    std::vector<NamedBlob> out;
    IrradianceWriter room;
    room.counts = {3, 2, 4};
    room.spacing = {2, 1, 2};
    room.SetTurn(30);
    room.SetBoxCentre(1, 2, 3);
    room.origin = {1, 2, 3};
    room.extent = {3, 2, 4};
    room.SetColor(1, 255, 200, 150);
    room.SetColor(2, 20, 40, 60);
    for (uint64_t i = 0; i < room.ProbesNeeded(); ++i)
        room.probes.push_back(static_cast<uint8_t>(1 + i % 2));
    const std::vector<uint8_t> pci = room.BuildPci();
    const std::vector<uint8_t> irv = room.BuildIrv();
    out.emplace_back("room", JoinIrradianceSeed(pci, irv));
    // The probe file cut inside its palette.
    out.emplace_back("cut_palette", JoinIrradianceSeed(pci, std::vector<uint8_t>(irv.begin(), irv.end() - 100)));
    // A header that claims more probes than the file holds.
    IrradianceWriter greedy = room;
    greedy.storedCount = 1u << 30;
    out.emplace_back("greedy", JoinIrradianceSeed(greedy.BuildPci(), irv));
    // A spacing that is no number.
    IrradianceWriter odd = room;
    odd.spacing[1] = std::numeric_limits<float>::quiet_NaN();
    out.emplace_back("nan_spacing", JoinIrradianceSeed(odd.BuildPci(), irv));
    return out;
}
