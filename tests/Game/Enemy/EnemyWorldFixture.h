#pragma once
// A player, a collision world of code-built meshes and enemies of the settings'
// class tables, for the tests of how enemies perceive, move, are hit and are
// drawn. Everything the fixture changes is given back afterwards.

#include "Game/Enemy/Enemy.h"
#include "Game/Enemy/EnemyClassParameters.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Enemy/EnemyParameters.h"
#include "Game/Enemy/EnemySettings.h"
#include "Game/Physics/Physics.h"
#include "Game/Physics/StaticTriangleMesh.h"
#include "Game/World/World.h"
#include "tests/Game/Player/PlayerFixture.h"
#include "tools/Builders/ColbinWriter.h"

#include <memory>
#include <vector>

namespace EnemyWorld
{

// A quad from four corners (counter-clockwise seen from where its normal points).
inline ColbinMesh Quad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d)
{
    ColbinMesh mesh;
    const uint32_t ia = mesh.AddVertex(a.x, a.y, a.z);
    const uint32_t ib = mesh.AddVertex(b.x, b.y, b.z);
    const uint32_t ic = mesh.AddVertex(c.x, c.y, c.z);
    const uint32_t id = mesh.AddVertex(d.x, d.y, d.z);
    mesh.AddTriangle(ia, ic, ib);
    mesh.AddTriangle(ia, id, ic);
    return mesh;
}

// A floor at height y over x and z in -half..half.
inline ColbinMesh Floor(float y, float half = 10.0f)
{
    ColbinMesh mesh;
    mesh.AddFloor(-half, -half, half, half, y);
    return mesh;
}

class EnemyWorldTest : public PlayerTest
{
protected:
    EnemyWorldTest()
    {
        hadPhysics = Physics::Instance().IsInitialized();
        Physics::Instance().Init();
        EnemySettings& settings = EnemySettings::Instance();
        if (settings.GetClassParameters(EnemySettings::ENEMY_FARMER1) == nullptr)
        {
            settings.OneTimeInit();
            ownSettings = true;
        }
        player->SetPosition(Vector3(0.0f, 0.0f, -50.0f));
        player->positionLastFrame = player->GetPosition();
    }
    ~EnemyWorldTest() override
    {
        enemies.clear();
        for (const std::unique_ptr<StaticTriangleMesh>& mesh : meshes)
            Physics::Instance().RemoveStaticTriangleMesh(mesh.get());
        meshes.clear();
        EnemyManager::Instance().activeEnemies.clear();
        EnemyManager::Instance().activeEnemy = nullptr;
        if (ownSettings)
            EnemySettings::Instance().OneTimeExit();
        if (!hadPhysics)
            Physics::Instance().Exit();
    }

    StaticTriangleMesh* AddMesh(const ColbinMesh& source)
    {
        const std::vector<uint8_t> file = BuildColbin(source, {});
        meshes.push_back(std::make_unique<StaticTriangleMesh>(file.data(), file.size(), "enemy-test.colbin"));
        EXPECT_TRUE(meshes.back()->IsLoaded());
        Physics::Instance().AddStaticTriangleMesh(meshes.back().get());
        return meshes.back().get();
    }

    // An active, enabled farmer standing at the position.
    Enemy* AddEnemy(const Vector3& at, EnemySettings::EnemyType type = EnemySettings::ENEMY_FARMER1)
    {
        enemies.push_back(std::make_unique<Enemy>(type));
        Enemy* enemy = enemies.back().get();
        enemy->SetPosition(at);
        enemy->origin = at;
        enemy->centerOfRadii = at;
        enemy->SetStatus(GameElement::STATUS_ACTIVE | GameElement::STATUS_ENABLED, true);
        return enemy;
    }

    EnemyClassParameters& ClassOf(EnemySettings::EnemyType type = EnemySettings::ENEMY_FARMER1)
    {
        return *EnemySettings::Instance().GetClassParameters(type);
    }

    // Writes the per-frame distances the enemy's update would write.
    void MeasureDistances(Enemy* enemy)
    {
        const Vector3 toPlayer = player->GetPosition() - enemy->GetPosition();
        enemy->parameters->SetValue(ENEMY_PARAM_PLAYER_DISTANCE_SQR, toPlayer.SquaredLength());
        enemy->parameters->SetValue(ENEMY_PARAM_CENTER_DISTANCE_SQR,
                                    (enemy->GetPosition() - enemy->centerOfRadii).SquaredLength());
        enemy->parameters->SetValue(ENEMY_PARAM_PLAYER_CENTER_DISTANCE_SQR,
                                    (player->GetPosition() - enemy->centerOfRadii).SquaredLength());
    }

    bool hadPhysics = false;
    bool ownSettings = false;
    std::vector<std::unique_ptr<StaticTriangleMesh>> meshes;
    std::vector<std::unique_ptr<Enemy>> enemies;
};

} // namespace EnemyWorld
