// Snow settings are outside input: any text or binary values read into the
// snow (group counts, points, buckets, twist layers, boxes) must neither
// fault nor allocate past the point limit.
#include "Game/Gameplay/SnowManager.h"
#include "Library/File/MemFile.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/BinarySerializer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
void CheckSnow(const SnowManager& snow)
{
    if (snow.totalNumPoints < 0 || snow.totalNumPoints > SnowManager::MAX_POINTS || snow.numGroups < 0)
        std::abort();
    for (const SnowManager::Group& group : snow.groups)
        if (group.PointsPerLayer() > 0 &&
            group.twisters.size() != static_cast<size_t>(group.numBuckets) * static_cast<size_t>(group.numTwistLayers))
            std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    std::vector<unsigned char> bytes(data, data + size);
    {
        SnowManager snow;
        MemFile file;
        file.OpenMemory(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()), nullptr);
        AsciiSerializer reader(&file, false);
        reader.Update("SnowManager", &snow);
        CheckSnow(snow);
    }
    {
        SnowManager snow;
        BinarySerializer reader(bytes.data(), static_cast<int>(bytes.size()));
        reader.Update("SnowManager", &snow);
        CheckSnow(snow);
    }
    return 0;
}
