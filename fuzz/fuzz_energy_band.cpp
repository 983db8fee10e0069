// Energy band settings are outside input: any text or binary values read
// into a band, then started, updated and its ribbons built, must neither
// fault nor run unbounded (segments, sides and particle pacing from a file).
#include "Game/Player/EnergyTransfer.h"
#include "Library/File/MemFile.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/BinarySerializer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
void Run(EnergyTransfer& band)
{
    band.StartRipping(Vector3(0.0f, 1.0f, 0.0f), Vector3(2.0f, 1.0f, 3.0f));
    band.Update(1.0f / 30.0f);
    band.Update(0.5f);
    std::vector<EnergyTransfer::RibbonVertex> vertices;
    band.BuildRibbons(Vector3::X_AXIS, Vector3::Y_AXIS, vertices);
    band.StartRipping(Vector3::ZERO, Vector3::ZERO);
    band.Update(1.0f / 30.0f);
    band.StopRipping();
    band.Update(1.0f);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    std::vector<unsigned char> bytes(data, data + size);
    {
        EnergyTransfer band;
        MemFile file;
        file.OpenMemory(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()), nullptr);
        AsciiSerializer reader(&file, false);
        reader.Update("Band", &band);
        Run(band);
    }
    {
        EnergyTransfer band;
        BinarySerializer reader(bytes.data(), static_cast<int>(bytes.size()));
        reader.Update("Band", &band);
        Run(band);
    }
    return 0;
}
