#include "tools/Builders/IrradianceSeeds.h"

#include "tools/Builders/IrradianceWriter.h"

#include <algorithm>
#include <limits>

std::vector<unsigned char> JoinIrradianceSeed(const std::vector<uint8_t>& pci, const std::vector<uint8_t>& irv)
{
    std::vector<unsigned char> out;
    out.push_back(static_cast<unsigned char>(std::min<size_t>(pci.size(), 255)));
    out.insert(out.end(), pci.begin(), pci.begin() + static_cast<long>(std::min<size_t>(pci.size(), 255)));
    out.insert(out.end(), irv.begin(), irv.end());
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
