// Enemy paths come from level files: any text or binary record read into a
// path must neither fault nor leave it without a point, and its queries must
// stay inside the points.
#include "Game/Enemy/EnemyPath.h"
#include "Library/File/MemFile.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/BinarySerializer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
void Walk(EnemyPath& path)
{
    if (path.points.empty() || path.points.size() > EnemyPath::MAX_POINTS)
        std::abort();
    bool forward = true;
    int index = path.GetNearestPathPoint(Vector3(1, 2, 3));
    for (int i = 0; i < 8; ++i)
    {
        index = path.GetNextPathPoint(index, forward, forward);
        if (index < 0 || static_cast<size_t>(index) >= path.points.size())
            std::abort();
        (void)path.PathPointReached(index, Vector3::ZERO);
    }
    (void)path.GetSubPosition(path.GetNumPositionableSubObjects());
    path.SetSubPosition(Vector3::ONE, path.GetNumPositionableSubObjects() + 3);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    std::vector<unsigned char> bytes(data, data + size);
    {
        EnemyPath path;
        MemFile file;
        file.OpenMemory(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()), nullptr);
        AsciiSerializer reader(&file, false);
        path.Serialize(&reader, "Patrol");
        Walk(path);
    }
    {
        EnemyPath path;
        BinarySerializer reader(bytes.data(), static_cast<int>(bytes.size()));
        path.Serialize(&reader, "Patrol");
        Walk(path);
    }
    return 0;
}
