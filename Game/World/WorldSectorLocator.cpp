/*
 * Answers which sector an element is in and which frustum it is culled by, using the world's
 * active level. The search goes from cheap to costly: sector boxes first, then a ray down and a
 * ray up against the level geometry. The static registration at start-up makes the world reachable
 * through the SectorLocator interface.
 */
#include "Game/PVS/PVS.h"
#include "Game/World/Level.h"
#include "Game/World/Sector.h"
#include "Game/World/World.h"
#include "Library/Math/AABB.h"
#include "Library/Math/Distance.h"
#include "Library/Math/Frustum.h"
#include "Library/Math/Ray.h"
#include "Library/Math/Sphere.h"

#include <cfloat>

namespace
{
// The rays that look for level geometry under and over an element.
constexpr float SECTOR_RAY_LENGTH = 30.0f;
constexpr float SECTOR_RAY_OFFSET = 0.5f;

// Translates a sector to its PVS id by the name of its LOD 0 sector. Missing data gives 0, yet
// FindSectorId still reports success then.
unsigned SectorIdOf(const Level* level, const Sector* sector)
{
    if (sector == nullptr || sector->lod0Sector == nullptr || level->pvs == nullptr)
        return 0;
    return level->pvs->GetID(sector->lod0Sector->GetName());
}

SectorLocator& TheWorld()
{
    return World::Instance();
}

// The world is the elements' sector locator from the start of the program.
const bool g_locatorRegistered = (SectorLocator::Register(&TheWorld), true);
} // namespace

bool World::FindSectorId(const Sphere& worldSphere, const Vector3& position, unsigned& sectorId) const
{
    Level* level = activeLevel;
    if (level == nullptr)
        return false;

    const Sector* chosen = nullptr;
    float bestDistance = FLT_MAX;
    for (const Sector* sector : level->sectors)
    {
        if (sector == nullptr || !worldSphere.Intersects(sector->boundingBox))
            continue;
        // Squared distances order the same as real ones. The strict comparison keeps the earlier
        // sector on a tie.
        const float distance = Distance::SqrDistance(worldSphere.position, sector->boundingBox);
        if (distance < bestDistance)
        {
            bestDistance = distance;
            chosen = sector;
        }
    }
    if (chosen != nullptr)
    {
        sectorId = SectorIdOf(level, chosen);
        return true;
    }

    // Not inside any sector box: the level geometry below, else above, tells.
    Vector3 hitPoint;
    Sector* hitSector = nullptr;
    // Starting 0.5 above the position lets the ray hit a floor the element stands exactly on; it
    // reaches 29.5 below.
    const Ray down(position + Vector3(0.0f, SECTOR_RAY_OFFSET, 0.0f), Vector3(0.0f, -1.0f, 0.0f),
                   SECTOR_RAY_LENGTH, false);
    if (level->Intersect(down, hitPoint, hitSector) && hitSector != nullptr)
    {
        sectorId = SectorIdOf(level, hitSector);
        return true;
    }
    const Ray up(position - Vector3(0.0f, SECTOR_RAY_OFFSET, 0.0f), Vector3(0.0f, 1.0f, 0.0f),
                 SECTOR_RAY_LENGTH, false);
    // Cleared so that nothing left by the downward test can pass for a hit.
    hitSector = nullptr;
    if (level->Intersect(up, hitPoint, hitSector) && hitSector != nullptr)
    {
        sectorId = SectorIdOf(level, hitSector);
        return true;
    }
    return false;
}

const Frustum* World::GetCameraFrustum() const
{
    return activeLevel ? &activeLevel->currentCameraFrustum : nullptr;
}
