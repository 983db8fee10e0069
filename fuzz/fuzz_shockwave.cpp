// Shock-wave settings are outside input: any text or binary values read into
// a wave (segments, gradient keys, speeds, emission, its particle system),
// then a fired wave's updates and ring points, must neither fault nor loop
// without end.
#include "Game/VisualFx/Shockwave.h"
#include "Library/File/MemFile.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/BinarySerializer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
void Fire(Shockwave& wave)
{
    wave.SetActive(true);
    for (int frame = 0; frame < 20; ++frame)
    {
        wave.Update(0.1f);
        Vector3 inner, outer;
        for (unsigned i = 0; i < wave.segments.size(); ++i)
            wave.CalcSegmentsPositions(i, inner, outer);
        wave.CalcCurrentColor();
    }
    if (wave.segments.size() > static_cast<size_t>(Shockwave::MAX_SEGMENTS))
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    std::vector<unsigned char> bytes(data, data + size);
    {
        Shockwave wave;
        MemFile file;
        file.OpenMemory(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()), nullptr);
        AsciiSerializer reader(&file, false);
        reader.Update("Wave", &wave);
        Fire(wave);
    }
    {
        Shockwave wave;
        BinarySerializer reader(bytes.data(), static_cast<int>(bytes.size()));
        reader.Update("Wave", &wave);
        Fire(wave);
    }
    return 0;
}
