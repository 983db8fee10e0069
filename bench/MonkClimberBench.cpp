// A frame of a crowded fight: sixteen monks with orbs in flight and sixteen
// climbers with their beams out, on a flat collision floor around the
// player, each enemy's update and drawing on the recording pipe. The
// reference is the frame's budget at 30 frames a second. Beside it, the
// orb's test against the player's capsule (the crossing points) against the
// plain yes-or-no test on the same segments.
//
// Counters: ratio (ours / reference), ref_ms.

#include "Game/Enemy/Climber.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Enemy/EnemySettings.h"
#include "Game/Enemy/Monk.h"
#include "Game/Enemy/MonkRangedWeapon.h"
#include "Game/Physics/Physics.h"
#include "Game/Physics/StaticTriangleMesh.h"
#include "Game/Player/EnergyTransfer.h"
#include "Game/Player/Player.h"
#include "Game/VisualFx/VisualFxSensing.h"
#include "Library/Math/Capsule3d.h"
#include "Library/Math/Distance.h"
#include "tools/Builders/ColbinWriter.h"

#include "bench/BenchGround.h"
#include "bench/BenchPipe.h"
#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr float MONK_FRAME = 1.0f / 30.0f;
constexpr int EACH = 16;

class Crowd : public BenchGround
{
public:
    Crowd()
    {
        beam = std::make_unique<EnergyTransfer>();
        VisualFxSensing::Instance().enemyEnergyTransfer = beam.get();
        for (int i = 0; i < EACH; ++i)
        {
            const float angle = 6.2831853f * static_cast<float>(i) / EACH;
            const Vector3 ring(std::sin(angle), 0.0f, std::cos(angle));
            monks.push_back(Made<Monk>(ring * 12.0f));
            climbers.push_back(Made<Climber>(ring * 6.0f));
        }
        Restart();
    }
    ~Crowd()
    {
        monks.clear();
        climbers.clear();
        VisualFxSensing::Instance().enemyEnergyTransfer = nullptr;
    }
    // Every orb launched at the player, every climber's beam going out.
    void Restart()
    {
        for (auto& monk : monks)
        {
            monk->rangedWeapon->StartPrepare();
            monk->rangedWeapon->Update(0.0f);
            monk->rangedWeapon->Launch(Vector3(0.0f, 1.3f, 0.0f));
            monk->rangedWeapon->timerBeforeLettingItFly = 0.0f;
        }
        for (auto& climber : climbers)
            climber->stateMachine->SetStateAndRestartIfCurrentState(EnemyStateMachine::STATE_GRABBER, nullptr);
    }
    void Frame()
    {
        for (auto& monk : monks)
        {
            monk->Update(MONK_FRAME);
            monk->Render();
        }
        for (auto& climber : climbers)
        {
            climber->Update(MONK_FRAME);
            climber->Render();
        }
    }

    std::vector<std::unique_ptr<Monk>> monks;
    std::vector<std::unique_ptr<Climber>> climbers;

private:
    template <class E> std::unique_ptr<E> Made(const Vector3& at)
    {
        auto enemy = std::make_unique<E>();
        enemy->characterType = -1;
        enemy->Create();
        enemy->SetPosition(at);
        enemy->SetRadii(100.0f, 100.0f);
        enemy->SetStatus(GameElement::STATUS_ACTIVE | GameElement::STATUS_ENABLED, true);
        enemy->fader.SetFade(1.0f);
        enemy->playerVisible = true;
        return enemy;
    }

    std::unique_ptr<EnergyTransfer> beam;
};

void BM_MonksAndClimbersFrame_vs_Budget(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    RecordingPipe pipe;
    Crowd crowd;
    int frames = 0;
    RunAgainstBudget(state, MONK_FRAME,
                     [&]
                     {
                         // The orbs reach the end of their range in about three seconds: start them anew.
                         if (++frames % 60 == 0)
                             crowd.Restart();
                         crowd.Frame();
                     });
}
BENCHMARK_PAIR(BM_MonksAndClimbersFrame_vs_Budget)->Unit(benchmark::kMicrosecond);

// An orb's frame-long steps along lines past and through a standing capsule.
std::vector<Distance::Segment3> OrbSteps()
{
    std::vector<Distance::Segment3> steps;
    for (int line = 0; line < 64; ++line)
    {
        const float x = -1.6f + 0.05f * static_cast<float>(line);
        const Vector3 direction(0.0f, 0.0f, 6.5f * MONK_FRAME);
        for (int step = 0; step < 60; ++step)
            steps.push_back({Vector3(x, 1.3f, -6.5f + static_cast<float>(step) * direction.z), direction});
    }
    return steps;
}

void BM_OrbCapsule_FindIntersection_vs_TestIntersection(benchmark::State& state)
{
    const Capsule3d capsule(Vector3::ZERO, Vector3(0.0f, 1.8f, 0.0f), 0.35f);
    const std::vector<Distance::Segment3> steps = OrbSteps();
    RunPair(
        state,
        [&]
        {
            int count = 0;
            Vector3 points[2];
            for (const Distance::Segment3& step : steps)
                benchmark::DoNotOptimize(Capsule3d::FindIntersection(step, capsule, count, points));
        },
        [&]
        {
            for (const Distance::Segment3& step : steps)
                benchmark::DoNotOptimize(Capsule3d::TestIntersection(step, capsule));
        });
}
BENCHMARK_PAIR(BM_OrbCapsule_FindIntersection_vs_TestIntersection)->Unit(benchmark::kMicrosecond);
} // namespace
