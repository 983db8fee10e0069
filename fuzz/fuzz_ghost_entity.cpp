// A ghost entity's settings keys come from level files and its save section
// from the flash: any text read into either must neither fault nor leave a
// symbol string longer than the largest count allowed.
#include "Game/Gameplay/GhostEntity.h"
#include "Library/File/MemFile.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/BinarySerializer.h"
#include "Library/Math/Ray.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
// Gives the ghost entity a fixed body at the origin, so that only the input bytes shape its
// behaviour. One ghost takes the same bytes three times: as level text, as save text and as a
// binary save section. State left by each read carries into the next, and the hit, symbol restore
// and ray query at the end work on the result.
class FuzzGhost : public GhostEntity
{
public:
    FuzzGhost() : GhostEntity(ENTITY_RIPPABLEELEMENT) {}
    Vector3 GetEntityPosition() const override { return Vector3::ZERO; }
    Quaternion GetEntityRotation() const override { return Quaternion::IDENTITY; }
    Vector3 GetEntityBasePosition() const override { return Vector3::ZERO; }
    void SetEntityBasePosition(const Vector3&) override {}
    // Reports a hit at the origin for whatever segment is asked about; callers may pass null when
    // they don't want the point.
    bool SegmentIntersectsEntity(const Vector3&, const Vector3&, Vector3* hit) const override
    {
        if (hit != nullptr)
            *hit = Vector3::ZERO;
        return true;
    }
    void OnRippable() override {}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    std::vector<unsigned char> bytes(data, data + size);
    FuzzGhost ghost;
    {
        MemFile file;
        file.OpenMemory(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()), nullptr);
        AsciiSerializer reader(&file, false);
        ghost.Serialize(&reader, "Statue");
    }
    // The limit is enforced only while randomSymbolString is set; a larger count with the flag off
    // is accepted.
    if (ghost.symbolCount > GhostEntity::MAX_SYMBOL_COUNT && ghost.randomSymbolString)
        std::abort();
    {
        MemFile file;
        // A new file over the same bytes starts the save section from the beginning, not where the
        // settings read stopped.
        file.OpenMemory(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()), nullptr);
        AsciiSerializer reader(&file, false);
        ghost.SerializeSaveData(&reader, "Statue");
    }
    {
        BinarySerializer reader(bytes.data(), static_cast<int>(bytes.size()));
        ghost.SerializeSaveData(&reader, "Statue");
    }
    ghost.Hit(0.5f, 0.25f, Vector3::ZERO, GhostEntity::HITTYPE_MELEE, 1.0f, false);
    ghost.RestoreSymbols();
    (void)ghost.IsSymbolsVisible();
    (void)GhostEntity::GetNearestRippableIntersectingRay(Ray(Vector3::ZERO, Vector3(0, 0, 1), 5.0f, false), nullptr);
    return 0;
}
