#pragma once
// The weapons' tests: a level of one sector whose triangles the test sets,
// the collision world of the world tests (props and hurting objects), a
// player (no model: its weapon bone is its own place), and a listener that
// writes down what the weapons report.

#include "tests/Game/Enemy/EnemyTestSupport.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Player/Player.h"
#include "Game/Player/Weapon/RangedWeapon.h"
#include "Game/World/Level.h"
#include "Game/World/Sector.h"
#include "Game/World/SectorLoader.h"
#include "tests/Game/World/WorldTestSupport.h"

#include <array>
#include <string>
#include <vector>

namespace WeaponTest
{

using Triangle = std::array<Vector3, 3>;

// Two triangles of a wall across the z axis at the depth, 10 m wide and high.
inline std::vector<Triangle> WallAt(float z, float bottom = -5.0f, float top = 5.0f)
{
    return {Triangle{Vector3(-5, bottom, z), Vector3(5, bottom, z), Vector3(5, top, z)},
            Triangle{Vector3(-5, bottom, z), Vector3(5, top, z), Vector3(-5, top, z)}};
}

class RecordingListener : public RangedWeaponListener
{
public:
    void OnControlledWeaponHitGhostEntity(GhostEntity* entity, const Vector3&) override
    {
        calls.push_back("controlled ghost");
        entities.push_back(entity);
    }
    void OnControlledWeaponHitLevel(const Vector3&) override { calls.push_back("controlled level"); }
    void OnUncontrolledWeaponHitGhostEntity(GhostEntity* entity, const Vector3&) override
    {
        calls.push_back("ghost");
        entities.push_back(entity);
    }
    void OnUncontrolledWeaponHitLevel(const Vector3& point) override
    {
        calls.push_back("level");
        levelPoints.push_back(point);
    }
    void OnInstantWeaponHitGhostEntity(GhostEntity*, const Vector3&) override { calls.push_back("instant ghost"); }
    void OnInstantWeaponHitLevel(const Vector3&) override { calls.push_back("instant level"); }

    std::vector<std::string> calls;
    std::vector<GhostEntity*> entities;
    std::vector<Vector3> levelPoints;
};

// A rippable level element: a sphere the rays of the hit test meet.
class TestRippable : public GhostEntity
{
public:
    explicit TestRippable(const Vector3& at) : GhostEntity(ENTITY_RIPPABLEELEMENT), position(at) {}
    Vector3 GetEntityPosition() const override { return position; }
    Quaternion GetEntityRotation() const override { return Quaternion::IDENTITY; }
    Vector3 GetEntityBasePosition() const override { return position; }
    void SetEntityBasePosition(const Vector3& at) override { position = at; }
    void OnRippable() override {}
    bool SegmentIntersectsEntity(const Vector3& from, const Vector3& to, Vector3* hit) const override
    {
        SphereEnemy shape;
        shape.SetPosition(position);
        shape.radius = 0.5f;
        return shape.SegmentIntersectsEntity(from, to, hit);
    }

    Vector3 position;
};

class WeaponLevelTest : public WorldTest::LevelFixture
{
protected:
    void SetUp() override
    {
        LevelFixture::SetUp();
        StartLevel();
        hall = AddSector("Hall", AABB(Vector3(-50, -50, -50), Vector3(50, 50, 50)));
        FinishSettings();
        SectorLoadResult result;
        result.visibleSectors = {hall};
        result.preloadedSectors = {hall};
        level->OnLoadingFinished(result);
        level->CheckStartLoading(0.0f);
        level->Render();
    }
    void TearDown() override
    {
        EnemyManager::Instance().activeEnemies.clear();
        LevelFixture::TearDown();
    }

    void SetTriangles(const std::vector<Triangle>& triangles) { probes["Hall"]->triangles = triangles; }

    Sector* hall = nullptr;
};

} // namespace WeaponTest
