// The shadow boss's volley: a frame of seven shots in flight over a flat
// collision floor with the player standing in their fan, each shot's step
// tested against the player's capsule, the static level and the static
// props in two rays. The reference is what one would write instead: the
// capsule test and one ray per shot with the two masks joined.
//
// Counters: ratio (ours / reference), ref_ms.

#include "Game/Enemy/EnemySettings.h"
#include "Game/Enemy/ShadowBossRangedWeapon.h"
#include "Game/Physics/CharacterController/CharacterController.h"
#include "Game/Physics/Physics.h"
#include "Game/Physics/StaticTriangleMesh.h"
#include "Game/Player/Player.h"
#include "Library/Math/Capsule3d.h"
#include "tools/Builders/ColbinWriter.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
constexpr float VOLLEY_FRAME = 1.0f / 30.0f;

class VolleyField
{
public:
    VolleyField()
    {
        Physics::Instance().Init();
        EnemySettings::Instance().OneTimeInit();
        ColbinMesh floor;
        floor.AddFloor(-50.0f, -50.0f, 50.0f, 50.0f, 0.0f);
        floorFile = BuildColbin(floor, {});
        floorMesh = std::make_unique<StaticTriangleMesh>(floorFile.data(), floorFile.size(), "volley.colbin");
        Physics::Instance().AddStaticTriangleMesh(floorMesh.get());
        player = std::make_unique<Player>();
        Player::singletonPointer = player.get();
        player->ForcePosition(Vector3(0.0f, 0.0f, 12.0f));
        weapon = std::make_unique<ShadowBossRangedWeapon>(nullptr, nullptr);
        Restart();
    }
    ~VolleyField()
    {
        weapon.reset();
        Player::singletonPointer = nullptr;
        player.reset();
        Physics::Instance().RemoveStaticTriangleMesh(floorMesh.get());
        EnemySettings::Instance().OneTimeExit();
        Physics::Instance().Exit();
    }
    // The seven shots leave the hand at the player's chest.
    void Restart()
    {
        weapon->StartPrepare();
        for (EnemyRangedWeapon::Shot& shot : weapon->shots)
            shot.position = HAND;
        weapon->Launch(player->GetPosition() + Vector3(0.0f, 1.3f, 0.0f));
    }
    // Every step of a volley's flight, shot by shot and frame by frame, with nothing in the way.
    std::vector<std::pair<Vector3, Vector3>> Steps()
    {
        std::vector<std::pair<Vector3, Vector3>> steps;
        Restart();
        for (int frame = 0; frame < 60; ++frame)
        {
            std::vector<Vector3> before;
            for (const EnemyRangedWeapon::Shot& shot : weapon->shots)
                before.push_back(shot.position);
            weapon->Update(VOLLEY_FRAME);
            for (size_t i = 0; i < before.size(); ++i)
                steps.emplace_back(before[i], weapon->shots[i].position);
        }
        Restart();
        return steps;
    }
    Capsule3d PlayerCapsule() const
    {
        return player->characterController != nullptr
                   ? player->characterController->GetCharacterCapsule()
                   : Capsule3d(player->GetPosition(), player->GetPosition() + Vector3(0.0f, 1.8f, 0.0f),
                               0.35f);
    }

    static constexpr Vector3 HAND{0.0f, 2.0f, 0.0f};
    std::unique_ptr<ShadowBossRangedWeapon> weapon;

private:
    std::vector<uint8_t> floorFile;
    std::unique_ptr<StaticTriangleMesh> floorMesh;
    std::unique_ptr<Player> player;
};

void BM_ShadowVolleyFrame_vs_OneJoinedRayPerShot(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    VolleyField field;
    const std::vector<std::pair<Vector3, Vector3>> steps = field.Steps();
    const Capsule3d capsule = field.PlayerCapsule();
    const auto joined = static_cast<Physics::CollisionFilterMask>(Physics::COLLISION_FILTER_STATIC |
                                                                  Physics::COLLISION_FILTER_STATIC_PROP);
    size_t next = 0;
    RunPair(
        state,
        [&]
        {
            // The volley lands in about four seconds: launch it anew.
            if (field.weapon->state != EnemyRangedWeapon::WEAPON_LAUNCHED)
                field.Restart();
            field.weapon->Update(VOLLEY_FRAME);
        },
        [&]
        {
            for (unsigned shot = 0; shot < ShadowBossRangedWeapon::NUM_SHOTS; ++shot)
            {
                const auto& [from, to] = steps[next];
                next = (next + 1) % steps.size();
                RaycastResult hit;
                if (!EnemyRangedWeapon::SegmentMeetsCapsule(from, to, capsule))
                    benchmark::DoNotOptimize(
                        Physics::Instance().FindFirstIntersection(from, to, hit, joined));
            }
        });
}
BENCHMARK_PAIR(BM_ShadowVolleyFrame_vs_OneJoinedRayPerShot)->Unit(benchmark::kMicrosecond);
} // namespace
