// Lightning settings are outside input: any text or binary values read into
// a bolt (iterations, probabilities, displacements, end points), then a few
// updates that regenerate it and place it in the world, must neither fault
// nor pass the 16-bit vertex indices.
#include "Game/VisualFx/Lightning.h"
#include "Library/File/MemFile.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/BinarySerializer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
void RunBolt(Lightning& bolt)
{
    for (int frame = 0; frame < 3; ++frame)
        bolt.Update(0.25f);
    if (bolt.vertices.size() > Lightning::MAX_VERTICES)
        std::abort();
    for (const Lightning::Segment& s : bolt.segments)
        if (s.index0 >= bolt.vertices.size() || s.index1 >= bolt.vertices.size())
            std::abort();
    Lightning::queue.clear();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    std::vector<unsigned char> bytes(data, data + size);
    {
        Lightning bolt;
        MemFile file;
        file.OpenMemory(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()), nullptr);
        AsciiSerializer reader(&file, false);
        reader.Update("Bolt", &bolt);
        RunBolt(bolt);
    }
    {
        Lightning bolt;
        BinarySerializer reader(bytes.data(), static_cast<int>(bytes.size()));
        reader.Update("Bolt", &bolt);
        RunBolt(bolt);
    }
    return 0;
}
