#pragma once
// The enemies' benchmarks stand on this: the collision world with a flat
// floor 100 m square at height 0, the enemy settings read and the player,
// all given back in reverse when it goes.

#include "Game/Enemy/EnemyManager.h"
#include "Game/Enemy/EnemySettings.h"
#include "Game/Physics/Physics.h"
#include "Game/Physics/StaticTriangleMesh.h"
#include "Game/Player/Player.h"
#include "tools/Builders/ColbinWriter.h"

#include <cstdint>
#include <memory>
#include <vector>

class BenchGround
{
public:
    BenchGround()
    {
        Physics::Instance().Init();
        EnemySettings::Instance().OneTimeInit();
        ColbinMesh floor;
        floor.AddFloor(-50.0f, -50.0f, 50.0f, 50.0f, 0.0f);
        floorFile = BuildColbin(floor, {});
        floorMesh = std::make_unique<StaticTriangleMesh>(floorFile.data(), floorFile.size(), "bench-ground.colbin");
        Physics::Instance().AddStaticTriangleMesh(floorMesh.get());
        player = std::make_unique<Player>();
        Player::singletonPointer = player.get();
    }
    ~BenchGround()
    {
        Player::singletonPointer = nullptr;
        player.reset();
        EnemyManager::Instance().Reset();
        Physics::Instance().RemoveStaticTriangleMesh(floorMesh.get());
        EnemySettings::Instance().OneTimeExit();
        Physics::Instance().Exit();
    }
    BenchGround(const BenchGround&) = delete;
    BenchGround& operator=(const BenchGround&) = delete;

    Player& GetPlayer() { return *player; }

private:
    std::vector<uint8_t> floorFile;
    std::unique_ptr<StaticTriangleMesh> floorMesh;
    std::unique_ptr<Player> player;
};
