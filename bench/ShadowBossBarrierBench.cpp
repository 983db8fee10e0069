// The shadow boss's swing into the arena's barriers: a ray against each of
// eight barriers' volumes, then the struck one's two nearest found among the
// others, all made whole again between runs. It runs once per blow; the
// budget it is held against is a whole frame (1/30 s).
//
// Counters: ratio (ours / budget), ref_ms.

#include "Game/Enemy/EnemyManager.h"
#include "Game/Enemy/EnemySettings.h"
#include "Game/Enemy/ShadowBoss.h"
#include "Game/GameElements/Barrier.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr double SHADOW_FRAME = 1.0 / 30.0;

class BarrierRing
{
public:
    BarrierRing()
    {
        EnemySettings::Instance().OneTimeInit();
        boss = std::make_unique<ShadowBoss>();
        boss->characterType = -1;
        boss->SetPosition(Vector3(0.0f, 0.0f, 0.0f));
        // Eight barriers on a line across the boss's way; the last one stands in its reach.
        for (int i = 0; i < ShadowBoss::NUM_BARRIERS; ++i)
        {
            barriers.push_back(std::make_unique<DestructableBarrier>());
            DestructableBarrier* barrier = barriers.back().get();
            const std::string name = "BenchBarrier" + std::to_string(i);
            barrier->SetName(name.c_str());
            barrier->SetPosition(
                Vector3(2.5f * static_cast<float>(i - ShadowBoss::NUM_BARRIERS + 1), 0.0f, 1.2f));
            barrier->SetScale(Vector3(1.0f, 2.0f, 0.2f));
            barrier->UpdateShape();
            barrier->SetStatus(GameElement::STATUS_ENABLED | GameElement::STATUS_ACTIVE, true);
            boss->barrierPointers[i] = String(name.c_str());
        }
    }
    ~BarrierRing()
    {
        boss.reset();
        barriers.clear();
        EnemyManager::Instance().Reset();
        EnemySettings::Instance().OneTimeExit();
    }
    BarrierRing(const BarrierRing&) = delete;
    BarrierRing& operator=(const BarrierRing&) = delete;

    void MakeWhole()
    {
        for (const std::unique_ptr<DestructableBarrier>& barrier : barriers)
            barrier->hitCount = 0;
    }

    std::unique_ptr<ShadowBoss> boss;
    std::vector<std::unique_ptr<DestructableBarrier>> barriers;
};

void BM_ShadowBossSwing_EightBarriers_vs_FrameBudget(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    BarrierRing ring;
    bool hit = true;
    RunAgainstBudget(state, SHADOW_FRAME,
                     [&]
                     {
                         ring.MakeWhole();
                         hit = ring.boss->CheckRunIntoBarrier() && hit;
                         benchmark::DoNotOptimize(ring.barriers.back()->hitCount);
                     });
    int broken = 0;
    for (const std::unique_ptr<DestructableBarrier>& barrier : ring.barriers)
        broken += barrier->hitCount;
    if (!hit || broken != 3)
        state.SkipWithError("the swing did not break the barrier in reach and its two nearest");
}
BENCHMARK(BM_ShadowBossSwing_EightBarriers_vs_FrameBudget)->UseManualTime()->Unit(benchmark::kMicrosecond);
} // namespace
