// The summit boss: a stage-2 frame of the boss with 200 live particles of
// its snow vortex (its update, the swirl of every particle, its drawing on
// the recording pipe) against the frame's budget at 30 frames a second,
// with the allocations of a steady frame counted (there should be none);
// and the ten blade touch tests of a frame (one segment against the box
// round the player per blade) against the hit skeleton's box test.
//
// Counters: ratio (ours / reference), ref_ms; allocs_per_frame.

#include "BenchGround.h"
#include "BenchPipe.h"
#include "BenchSupport.h"
#include "Console/GX/GX.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Enemy/EnemySettings.h"
#include "Game/Enemy/SummitBoss.h"
#include "Game/Physics/Physics.h"
#include "Game/Physics/StaticTriangleMesh.h"
#include "Game/Player/Player.h"
#include "Game/World/World.h"
#include "Library/Graphics/Granny/HelperSkeleton.h"
#include "Library/Graphics/Technique.h"
#include "Library/Math/AABB.h"
#include "Library/Math/Random.h"
#include "Library/ParticleSystem/Emitter/FloatEmitterFactory.h"
#include "Library/ParticleSystem/Emitter/VectorEmitterFactory.h"
#include "Library/ParticleSystem/FastParticleSystem.h"
#include "tools/Builders/ColbinWriter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr float SUMMIT_FRAME = 1.0f / 30.0f;
constexpr unsigned VORTEX_PARTICLES = 200;

// The summit with its floor, the player, the shared effects and a boss in
// stage 2 above the floor.
class Summit : public BenchGround
{
public:
    Summit()
    {
        GetPlayer().SetPosition(Vector3(0.0f, 0.0f, 0.0f));
        levelBefore = World::Instance().currentLevelId;
        World::Instance().currentLevelId = SummitBoss::LEVEL_ID;
        SummitBoss::OnLevelInit();
        FastParticleSystem& snow = *SummitBoss::bladesParticles;
        snow.numParticles = 2 * VORTEX_PARTICLES;
        snow.gravity = Vector3::ZERO;
        snow.lifeTimeEmitter.Set(FloatEmitterFactory::CreateConstantEmitter(1000.0f));
        snow.velocityEmitter.Set(VectorEmitterFactory::CreatePointEmitter(Vector3(0.3f, 0.0f, 0.0f)));
        Color colors[4] = {Color::WHITE, Color::WHITE, Color::WHITE, Color::WHITE};
        snow.Create(String(), colors, 0.1f, 0.1f);
        snow.SetFlag(FastParticleSystem::FLAG_AUTO_GENERATE, false);
        // The boss emits no more: the vortex keeps its 200.
        SummitBoss::particleSettings->maxNumBladeParticles = 0;
        boss = std::make_unique<SummitBoss>();
        boss->characterType = -1;
        boss->Create();
        boss->SetPosition(Vector3(0.0f, 3.0f, 8.0f));
        boss->origin = boss->GetPosition();
        boss->SetStatus(GameElement::STATUS_ACTIVE | GameElement::STATUS_ENABLED | GameElement::STATUS_VISIBLE, true);
        boss->fader.SetFade(1.0f);
        boss->SetStage(2);
        snow.SetPosition(Vector3(0.0f, 0.0f, 8.0f));
        snow.EmitParticles(VORTEX_PARTICLES, nullptr);
        // Scatter them round the boss.
        for (unsigned i = 0; i < snow.GetNumParticles(); ++i)
        {
            FastParticle& p = snow.particles[i];
            if (!(p.timer > 0.0f))
                continue;
            const float a = 0.1f * static_cast<float>(i);
            p.positionX = 3.0f * std::sin(a);
            p.positionY = 0.5f + 0.01f * static_cast<float>(i);
            p.positionZ = 8.0f + 3.0f * std::cos(a);
        }
    }
    ~Summit()
    {
        boss.reset();
        SummitBoss::OnLevelExit();
        World::Instance().currentLevelId = levelBefore;
        // The boss's ghost technique is made on its first creation.
        Technique::DestroyAllTechniques();
    }
    Summit(const Summit&) = delete;
    Summit& operator=(const Summit&) = delete;

    void Frame()
    {
        boss->Update(SUMMIT_FRAME);
        boss->DoRender();
        GXHostTakePrimitives();
    }

    std::unique_ptr<SummitBoss> boss;

private:
    unsigned levelBefore = 0;
};

void BM_SummitBossStage2Frame_vs_Budget(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    RecordingPipe pipe;
    Random::Seed(5);
    Summit summit;
    for (int i = 0; i < 10; ++i)
        summit.Frame();
    const long before = BenchAllocationCount();
    BenchCountAllocations(true);
    summit.Frame();
    BenchCountAllocations(false);
    const long steady = BenchAllocationCount() - before;
    RunAgainstBudget(state, SUMMIT_FRAME, [&] { summit.Frame(); });
    state.counters["allocs_per_frame"] = static_cast<double>(steady);
    if (SummitBoss::bladesParticles->CountLiveParticles() != VORTEX_PARTICLES)
        state.SkipWithError("the vortex lost particles");
}
BENCHMARK_PAIR(BM_SummitBossStage2Frame_vs_Budget)->Unit(benchmark::kMicrosecond);

// Ten blades turning through a frame round the player's box: ours, one
// segment per blade against the box; the reference, the hit skeleton's
// connections against the box (each capsule swept over its last move).
void BM_BladeSegmentBoxTests_vs_SkeletonBoxTest(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    HelperSkeleton skeleton(nullptr);
    // The hit skeleton's shape, its joints where the boss's bones would sit.
    const Vector3 joints[] = {{2.0f, 2.0f, 3.0f}, {2.0f, 2.0f, 1.0f}, {1.5f, 2.5f, 0.5f}, {1.0f, 3.0f, 0.0f},
                              {-2.0f, 2.0f, 2.5f}, {-2.0f, 2.0f, 1.0f}, {-1.5f, 2.5f, 0.5f}, {-1.0f, 3.0f, 0.0f},
                              {0.0f, 4.7f, 0.0f}, {0.0f, 3.9f, 0.0f}, {0.0f, 3.1f, 0.0f}, {0.0f, 2.3f, 0.0f},
                              {0.0f, 1.0f, 0.0f}};
    for (const Vector3& joint : joints)
        skeleton.AddJoint("none", joint);
    const float radii[] = {0.2f, 0.5f, 0.6f, 0.2f, 0.45f, 0.4f, 0.9f, 1.2f, 1.0f, 0.8f};
    const unsigned pairs[][2] = {{0, 1}, {1, 2}, {2, 3}, {4, 5}, {5, 6}, {6, 7}, {8, 9}, {9, 10}, {10, 11}, {11, 12}};
    for (unsigned i = 0; i < 10; ++i)
        skeleton.ConnectJoints(pairs[i][0], pairs[i][1], radii[i], false);
    Matrix4 placed = Matrix4::IDENTITY;
    placed.SetTranslation(0.0f, 0.0f, 8.0f);
    skeleton.Update(placed);
    skeleton.Update(placed);
    // The player inside the ring, where the skeleton's bounding box does not reject the test.
    const Vector3 at(1.5f, 0.0f, 9.0f);
    const AABB box(Vector3(at.x - 0.4f, at.y, at.z - 0.4f), Vector3(at.x + 0.4f, at.y + 2.0f, at.z + 0.4f));
    Vector3 before[10];
    Vector3 now[10];
    for (int i = 0; i < 10; ++i)
    {
        const float a = 0.628f * static_cast<float>(i);
        before[i] = Vector3(3.0f * std::sin(a), 1.0f, 8.0f + 3.0f * std::cos(a));
        now[i] = Vector3(3.0f * std::sin(a + 0.2f), 1.0f, 8.0f + 3.0f * std::cos(a + 0.2f));
    }
    RunPair(
        state,
        [&]
        {
            int touched = 0;
            for (int i = 0; i < 10; ++i)
                touched += box.Intersects(before[i], now[i]) ? 1 : 0;
            benchmark::DoNotOptimize(touched);
        },
        [&]
        {
            bool touched = skeleton.Intersects(box);
            benchmark::DoNotOptimize(touched);
        });
}
BENCHMARK_PAIR(BM_BladeSegmentBoxTests_vs_SkeletonBoxTest)->Unit(benchmark::kNanosecond);
} // namespace
