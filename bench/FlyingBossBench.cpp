// A flying boss's frame among a level's elements: 2,000 elements in the
// container, five of them the boss's statues, counted dead or alive every
// frame. Ours keeps the statues its pointers resolved once; the reference
// looks the five names up in the container every frame.
//
// Counters: ratio (ours / reference), ref_ms.

#include "Game/Enemy/EnemyManager.h"
#include "Game/Enemy/EnemyParameters.h"
#include "Game/Enemy/EnemySettings.h"
#include "Game/Enemy/PassBoss.h"
#include "Game/GameElements/RippableElement.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int ELEMENTS = 2000;
constexpr float BOSS_FRAME = 1.0f / 30.0f;

class Filler : public GameElement
{
public:
    const char* GetClassName() const override { return "Filler"; }
    void Update(float) override {}
    void Render() override {}
};

class StatueLevel
{
public:
    StatueLevel()
    {
        EnemySettings::Instance().OneTimeInit();
        // The statues come last among the level's elements, as the level files place them after the scenery.
        for (int i = 0; i < ELEMENTS - PassBoss::STATUE_COUNT; ++i)
        {
            fillers.push_back(std::make_unique<Filler>());
            fillers.back()->SetName(("Scenery" + std::to_string(i)).c_str());
        }
        for (int i = 0; i < PassBoss::STATUE_COUNT; ++i)
        {
            statues.push_back(std::make_unique<RippableElement>());
            statues.back()->SetName(("Statue" + std::to_string(i)).c_str());
        }
        statues[1]->currentLife = 0.0f;
        boss = std::make_unique<PassBoss>();
        boss->characterType = -1;
        boss->Create();
        boss->SetStatus(GameElement::STATUS_ACTIVE | GameElement::STATUS_ENABLED, true);
        // Only the boss's own work runs: no player, no states.
        boss->parameters->SetValue(ENEMY_PARAM_PAUSE, true);
        NameStatues();
    }
    ~StatueLevel()
    {
        boss.reset();
        statues.clear();
        fillers.clear();
        EnemyManager::Instance().Reset();
        EnemySettings::Instance().OneTimeExit();
    }
    StatueLevel(const StatueLevel&) = delete;
    StatueLevel& operator=(const StatueLevel&) = delete;

    void NameStatues()
    {
        for (int i = 0; i < PassBoss::STATUE_COUNT; ++i)
            boss->statuePointers[static_cast<size_t>(i)] = String(("Statue" + std::to_string(i)).c_str());
    }

    std::vector<std::unique_ptr<Filler>> fillers;
    std::vector<std::unique_ptr<RippableElement>> statues;
    std::unique_ptr<PassBoss> boss;
};

void BM_BossStatues_Kept_vs_LookedUpByName(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    StatueLevel level;
    RunPair(
        state,
        [&]
        {
            level.boss->Update(BOSS_FRAME);
            benchmark::DoNotOptimize(level.boss->numDeadStatues);
        },
        [&]
        {
            level.NameStatues();
            level.boss->Update(BOSS_FRAME);
            benchmark::DoNotOptimize(level.boss->numDeadStatues);
        });
    if (level.boss->numDeadStatues != 1)
        state.SkipWithError("the boss did not count its statues");
}
BENCHMARK_PAIR(BM_BossStatues_Kept_vs_LookedUpByName)->Unit(benchmark::kMicrosecond);
} // namespace
