// The level's per-frame side: following the active sector, the hand-over of
// loaded sets, the end of the start loading, render sets and the geometry
// queries over them.

#include "Game/Enemy/Enemy.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/GameElements/ModelElement.h"
#include "Game/Gameplay/GhostEntity.h"
#include "Game/PVS/PVS.h"
#include "Game/PVS/Portal.h"
#include "Game/Physics/Physics.h"
#include "Game/Physics/StaticTriangleMesh.h"
#include "Game/Player/Weapon/TriangleAABBCollector.h"
#include "Game/World/Level.h"
#include "Game/World/Sector.h"
#include "Game/World/StartPosition.h"
#include "Game/World/World.h"
#include "Library/Debug/Cheats.h"
#include "Library/Debug/RunAccount.h"
#include "Library/Graphics/Lighting/TriangleInShadowCallback.h"
#include "Library/Graphics/ModelStreaming/StreamingModel.h"
#include "Library/Main/LoadingScreen.h"
#include "Library/Math/AABB.h"
#include "Library/Math/Box.h"
#include "Library/Math/Ray.h"
#include "Library/Math/Sphere.h"
#include "Library/Math/TriangleIntersectRayCallback.h"

#include <cstdio>

// HandlePVS comes first, so the sectors and the loader are updated after activeSector has followed
// the indicator.
void Level::Update(float deltaTime)
{
    HandlePVS();
    for (Sector* sector : sectors)
        sector->Update(deltaTime);
    if (portalRenderingEnabled)
        for (Portal* portal : portals)
            portal->Update(deltaTime);
    startPosition->Update(deltaTime);
    CheckStartLoading(deltaTime);
    loader->Update(deltaTime);
    fogStartFader.Update(deltaTime);
    fogEndFader.Update(deltaTime);
    fogDensityFader.Update(deltaTime);
}

void Level::SetCameraPosition(const Vector3& cameraPos)
{
    // IsPortalVisible reads this copy, so it has to be set before CalculateRenderSectors for
    // portals to be tested from the current camera.
    currentCameraPosition = cameraPos;
    for (Sector* sector : sectors)
        sector->SetCameraPosition(cameraPos);
}

void Level::SetSectorIndicator(const Vector3& p)
{
    // Setting the same point again leaves positionChanged alone, so an indicator that stands still
    // costs no new ray.
    if (p.x == sectorIndicator.x && p.y == sectorIndicator.y && p.z == sectorIndicator.z)
        return;
    sectorIndicator = p;
    positionChanged = true;
}

Sector* Level::FindActiveSector()
{
    // The ray is cast once per move and its answer is kept, including null when no sector was
    // found under the point.
    if (positionChanged)
    {
        lastActiveSector = GetSectorFromPosition(sectorIndicator);
        positionChanged = false;
    }
    return lastActiveSector;
}

Sector* Level::GetSectorFromPosition(const Vector3& p) const
{
    // The raised start lets a point lying exactly on the floor still hit that floor. With y = 10
    // the ray runs from 10.1 down to -39.9.
    const Ray down(p + Vector3(0.0f, SECTOR_RAY_RAISE, 0.0f), Vector3(0.0f, -1.0f, 0.0f), SECTOR_RAY_LENGTH,
                   false);
    Vector3 hit;
    Sector* sector = nullptr;
    // The return value is not needed: sector stays null both on a miss and on a hit that belongs
    // to no sector.
    Intersect(down, hit, sector);
    return sector;
}

bool Level::Intersect(const Ray& ray, Vector3& intersection, Sector*& sector) const
{
    if (collisionMesh == nullptr)
        return false;
    Vector3 from;
    Vector3 to;
    ray.ToPoints(from, to);
    RaycastResult result;
    const bool hit =
        Physics::Instance().FindFirstIntersection(from, to, result, Physics::COLLISION_FILTER_UNSPECIFIED);
    // With a mesh loaded, a miss sets the point to zero; without one the early return leaves it
    // untouched.
    intersection = hit ? result.collisionPoint : Vector3::ZERO;
    // The query is not limited to the level's mesh. A hit on another body still returns true with
    // its point, but leaves sector as it was.
    if (hit && result.mesh == collisionMesh && result.triangleIndex >= 0)
    {
        if (const StaticTriangleMesh::ModelInfo* model = collisionMesh->GetModelInfo(static_cast<unsigned long>(result.triangleIndex)))
        {
            String name(model->name);
            name.ToLower();
            // The first sector in list order that contains the model wins.
            for (Sector* s : sectors)
            {
                if (s->ContainsCollisionModel(name))
                {
                    sector = s;
                    break;
                }
            }
        }
    }
    return hit;
}

void Level::HandlePVS()
{
    // A forced reload goes ahead even while the start loading runs or pvsFrozen is set; ordinary
    // following waits for both.
    if (forcePVSReload)
    {
        LoadingScreen& loadingScreen = LoadingScreen::Instance();
        if (!loadingScreen.IsActive())
        {
            World& world = World::Instance();
            loadingScreen.BeginLoading(1.0f, world.GetLevelText(world.currentLevelId).c_str());
        }
    }
    else if (!IsStartSectorLoadingFinished() || pvsFrozen)
    {
        return;
    }
    // This also holds back a forced reload; forcePVSReload stays set, so the reload is tried again
    // on the next call.
    if (Cheats::Instance().CheckCheat(CHEAT_FREEZE_SECTOR_FOLLOWING))
        return;
    Sector* sector = FindActiveSector();
    // A reload must not depend on the indicator standing over a sector, so it falls back to the
    // active one.
    if (forcePVSReload && sector == nullptr)
        sector = activeSector;
    if (sector == nullptr || (sector == activeSector && !forcePVSReload))
        return;
    {
        // CheckStartLoading returns early on an empty list, so the old sectors cannot complete a
        // start loading before a hand-over refills it.
        ScopedLock<CriticalSection> guard(lock);
        preloadedSectors.clear();
    }
    const bool forced = forcePVSReload;
    if (forced)
        RunAccount::Instance().ForcedSectorReload(sector->GetName());
    // Compared before activeSector is overwritten below. A forced reload of the same sector gives
    // false and is not recorded as a sector change.
    const bool changed = sector != activeSector;
    QueueSectorLoad(sector, forced ? nullptr : activeSector, sectorIndicator);
    activeSector = sector;
    activeSectorId = pvs->GetID(sector->GetName());
    forcePVSReload = false;
    if (changed && RunAccount::Instance().IsEnabled())
    {
        char how[96];
        std::snprintf(how, sizeof how, "found by the ray at (%.1f, %.1f, %.1f)", sectorIndicator.x, sectorIndicator.y,
                      sectorIndicator.z);
        RunAccount::Instance().ActiveSector(sector->GetName(), how);
    }
}

void Level::QueueSectorLoad(Sector* sector, Sector* oldSector, const Vector3& indicator)
{
    {
        // Counted before the loader is asked: a hand-over that came first would find zero, skip
        // its decrement, and leave the count at one afterwards. The lock is released before
        // LoadSector is called.
        ScopedLock<CriticalSection> guard(lock);
        ++sectorLoadsPending;
    }
    loader->LoadSector(sector, oldSector, indicator);
}

void Level::OnLoadingFinished(const SectorLoadResult& result)
{
    ScopedLock<CriticalSection> guard(lock);
    // The counter is unsigned, so a hand-over without a counted switch must not take it below
    // zero.
    if (sectorLoadsPending != 0)
        --sectorLoadsPending;
    // All three sets are replaced under one lock, so a render walk cannot pair the visible sectors
    // of one switch with the portals of another.
    preloadedSectors = result.preloadedSectors;
    sectorToPortal = result.sectorToPortal;
    visibleSectors = result.visibleSectors;
}

void Level::CheckStartLoading(float)
{
    bool finished = false;
    {
        ScopedLock<CriticalSection> guard(lock);
        // The empty test also protects the division by the list's size below.
        if (startSectorLoadingFinished || preloadedSectors.empty())
            return;
        bool ready = true;
        unsigned count = 0;
        // The walk does not stop at the first unready sector, because the progress needs the full
        // count: 3 ready of 4 shows 0.75.
        for (Sector* sector : preloadedSectors)
        {
            if (sector->AreTexturesReady())
                ++count;
            else
                ready = false;
        }
        LoadingScreen::Instance().SetProgress(
            static_cast<float>(count) / static_cast<float>(preloadedSectors.size()), false);
        // Asked only once all textures are ready, so the progress can stand at 1 while start
        // elements still hold the loading open.
        if (ready)
            ready = ModelElement::AreLevelStartElementsReady();
        startSectorLoadingFinished = ready;
        finished = ready;
    }
    // Outside the lock: every element hears of it, and may ask the level.
    if (finished)
        FinishStartLoading();
}

bool Level::IsPortalVisible(Portal* portal) const
{
    return portal->IsVisible(currentCameraFrustum, currentCameraPosition);
}

bool Level::IsSectorVisible(Sector* sector) const
{
    if (!sector->IsDataReady())
        return false;
    if (frustumCullingEnabled)
    {
        const Sphere local = sector->GetBoundingSphere();
        // The sphere is relative to the sector: a centre of (1, 0, 0) in a sector at (10, 0, 0) is
        // tested at (11, 0, 0).
        const Sphere world(local.position + sector->GetPosition(), local.radius);
        if (currentCameraFrustum.Intersects(world) == Frustum::INTERSECT_OUTSIDE)
            return false;
    }
    if (!portalCullingEnabled)
        return true;
    // CalculateRenderSectors calls this with the lock already held, so the lock must let its
    // owning thread enter again.
    ScopedLock<CriticalSection> guard(lock);
    const auto range = sectorToPortal.equal_range(sector);
    // A sector with no portal entries cannot be hidden by portals and counts as visible.
    if (range.first == range.second)
        return true;
    // One visible portal is enough. A null entry never counts as visible, yet it does keep the
    // sector out of the case above.
    for (auto it = range.first; it != range.second; ++it)
        if (it->second != nullptr && visiblePortals.count(it->second) != 0)
            return true;
    return false;
}

void Level::CalculateRenderSectors(std::vector<Sector*>& out, unsigned long&, unsigned long&,
                                   bool renderPortals)
{
    // The set is rebuilt before the sector walk because IsSectorVisible looks portals up in it.
    // With portal culling off it stays empty and is not consulted.
    visiblePortals.clear();
    if (portalCullingEnabled)
    {
        for (Portal* portal : portals)
        {
            if (IsPortalVisible(portal))
            {
                visiblePortals.insert(portal);
                portal->SetRenderColor(Color::GREEN);
            }
            else
            {
                portal->SetRenderColor(Color::RED);
            }
        }
    }
    if (portalRenderingEnabled && renderPortals)
        for (Portal* portal : portals)
            portal->Render();
    ScopedLock<CriticalSection> guard(lock);
    // With visibility sets switched off every sector is a candidate, and IsSectorVisible still
    // drops those whose data is not ready. Results are appended to out, so the caller clears it
    // first.
    const std::vector<Sector*>& candidates = pvsCullingEnabled ? visibleSectors : sectors;
    for (Sector* sector : candidates)
        if (IsSectorVisible(sector))
            out.push_back(sector);
}

void Level::Render()
{
    if (!IsStartSectorLoadingFinished())
        return;
    renderSectors.clear();
    unsigned long sectorCount = 0;
    unsigned long polyCount = 0;
    CalculateRenderSectors(renderSectors, sectorCount, polyCount, true);
    // The flag is static and shared, so it is reset right after the sectors; otherwise models
    // drawn later would still count as level geometry.
    StreamingModel::isRenderingStaticLevelGeometry = true;
    for (Sector* sector : renderSectors)
        sector->Render();
    StreamingModel::isRenderingStaticLevelGeometry = false;
}

bool Level::SectorIsQualifying(Sector* sector, const AABB& box) const
{
    // Each place is answered once, by its most detailed geometry.
    return sector->lod0Sector == sector && sector->boundingBox.Intersects(box);
}

void Level::GetShadowTriangles(const Box& shadowBox, const Vector3& lightDirection, bool useClipPlane,
                               Plane* clipPlane)
{
    TriangleInShadowCallback callback(shadowBox, lightDirection, nullptr);
    if (useClipPlane && clipPlane != nullptr)
        callback.SetAdditionalClipPlane(*clipPlane);
    // The enclosing axis-aligned box selects sectors and triangles roughly; the callback holds the
    // shadow box itself and the light direction.
    AABB box;
    box.AddBox(shadowBox);
    ScopedLock<CriticalSection> guard(lock);
    for (Sector* sector : renderSectors)
        if (SectorIsQualifying(sector, box))
            sector->GetTrianglesInBox(box, &callback);
}

void Level::GetTrianglesIntersectingRay(std::vector<Vector3>& intersections, const Ray& ray)
{
    Vector3 start;
    Vector3 end;
    ray.ToPoints(start, end);
    // The box spans both end points and only narrows the candidates: from (0, 0, 0) to (4, -2, 0)
    // it covers x 0 to 4 and y -2 to 0. The callback tests against the ray.
    AABB box;
    box.AddVertex(start);
    box.AddVertex(end);
    TriangleIntersectRayCallback callback(ray, &intersections);
    ScopedLock<CriticalSection> guard(lock);
    for (Sector* sector : renderSectors)
        if (SectorIsQualifying(sector, box))
            sector->GetTrianglesInBox(box, &callback);
}

void Level::GetTrianglesInAABB(const AABB& aabb, TriangleAABBCollector& collector)
{
    // Cleared once before the walk, so the triangles of all qualifying sectors gather in the one
    // collector.
    collector.ClearStoredTriangles(false);
    ScopedLock<CriticalSection> guard(lock);
    for (Sector* sector : renderSectors)
        if (SectorIsQualifying(sector, aabb))
            sector->GetTrianglesInBox(aabb, &collector);
}

// Each selected test offers its hits to one shared comparison, so the result is the single flag of
// the nearest hit, not a combination. ghostEntity is reset on entry and is null whenever geometry,
// a prop or a hurting object wins.
int Level::TestSegmentForIntersection(const Vector3& startPosition, const Vector3& endPosition,
                                      GhostEntity*& ghostEntity, int testFlags, Vector3* intersection)
{
    ghostEntity = nullptr;
    int result = 0;
    // A squared distance, so hits beyond about 31,600 units are not accepted.
    float best = 1.0e9f;
    const Vector3 segment = endPosition - startPosition;
    const Ray ray(startPosition, segment, segment.Length(), true);
    // A later hit wins only when strictly nearer.
    auto offer = [&](const Vector3& point, int kind, GhostEntity* entity)
    {
        // Squared lengths order hits as true lengths do, without a root. On a tie the earlier test
        // stands, so an enemy beats level geometry at the same distance.
        const float distance = (point - startPosition).SquaredLength();
        if (distance >= best)
            return;
        best = distance;
        result = kind;
        ghostEntity = entity;
        if (intersection != nullptr)
            *intersection = point;
    };

    if (testFlags & SEGMENT_ENEMIES)
    {
        EnemyManager& enemies = EnemyManager::Instance();
        for (unsigned i = 0; i < enemies.GetActiveEnemyCount(); ++i)
        {
            Enemy* enemy = enemies.GetActiveEnemy(i);
            if (enemy == nullptr || !enemy->CanBeHit() ||
                !enemy->SegmentIntersectsEntity(startPosition, endPosition, nullptr))
                continue;
            // An enemy is ranked by its entity position, not by the point where the segment meets
            // it.
            offer(enemy->GetEntityPosition(), SEGMENT_ENEMIES, enemy);
        }
        Vector3 hit;
        // Rippable entities report the same flag as enemies; the caller tells them apart through
        // ghostEntity.
        if (GhostEntity* rippable = GhostEntity::GetNearestRippableIntersectingRay(ray, &hit))
            offer(hit, SEGMENT_ENEMIES, rippable);
    }
    if (testFlags & SEGMENT_LEVEL_GEOMETRY)
    {
        std::vector<Vector3> points;
        // This walks renderSectors, so only sectors in the last calculated render set can be hit.
        // The points need no sorting, since offer keeps the nearest.
        GetTrianglesIntersectingRay(points, ray);
        for (const Vector3& point : points)
            offer(point, SEGMENT_LEVEL_GEOMETRY, nullptr);
    }
    if (testFlags & SEGMENT_STATIC_PROPS)
    {
        RaycastResult hit;
        if (Physics::Instance().FindFirstIntersection(startPosition, endPosition, hit,
                                                      Physics::COLLISION_FILTER_STATIC_PROP))
            offer(hit.collisionPoint, SEGMENT_STATIC_PROPS, nullptr);
    }
    if (testFlags & SEGMENT_HURTING_OBJECTS)
    {
        RaycastResult hit;
        if (Physics::Instance().FindFirstIntersection(startPosition, endPosition, hit,
                                                      Physics::COLLISION_FILTER_HURT_AND_REFLECT))
            offer(hit.collisionPoint, SEGMENT_HURTING_OBJECTS, nullptr);
    }
    return result;
}

bool Level::GetCollisionAttributeBytes(unsigned long triangle, unsigned char& a, unsigned char& b,
                                       unsigned char& c) const
{
    // Without a mesh the three output bytes stay as the caller left them.
    if (collisionMesh == nullptr)
        return false;
    return collisionMesh->GetCollisionAttributeBytes(triangle, a, b, c);
}
