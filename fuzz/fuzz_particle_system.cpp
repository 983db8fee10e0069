// Particle-system settings are outside input: any text or binary values read
// into a particle element, then a few updates, must neither fault nor leave
// anything behind (a pool is bounded, emission is bounded per frame).
#include "Library/File/MemFile.h"
#include "Library/GameElements/GeParticleSystem.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/BinarySerializer.h"
#include "Library/ParticleSystem/FastParticleSystem.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
void Run(GeParticleSystem& element)
{
    element.SetActive(true);
    element.Update(0.1f);
    element.Update(0.5f);
    element.GetParticleSystem()->CountLiveParticles();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    std::vector<unsigned char> bytes(data, data + size);
    {
        GeParticleSystem element;
        MemFile file;
        file.OpenMemory(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()), nullptr);
        AsciiSerializer reader(&file, false);
        reader.Update("Fountain", &element);
        Run(element);
    }
    {
        GeParticleSystem element;
        BinarySerializer reader(bytes.data(), static_cast<int>(bytes.size()));
        reader.Update("Fountain", &element);
        Run(element);
    }
    return 0;
}
