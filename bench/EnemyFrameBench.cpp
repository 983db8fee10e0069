// A frame of the demo's fight, crowded: 64 farmers on the demo disc's figure
// (its rig, skin and library "Farmer" as the game loads them) in rings
// around the player on a flat collision floor, each aware of him: their
// updates (states, senses, the move towards him and the attacks), the
// animation system's step and their drawing on the recording pipe. The
// reference is the frame's budget at 30 frames a second; the goal is under
// half of it. (The disc is the one built beside the benchmark executable.)
//
// Counters: ratio (ours / budget), ref_ms, aware (farmers aware of the player at the end).

#include "Game/Enemy/EnemyManager.h"
#include "Game/Enemy/Farmer.h"
#include "Library/AnimationSystem/AnimationSystem.h"
#include "Library/Graphics/Technique.h"

#include "bench/BenchGround.h"
#include "bench/BenchPipe.h"
#include "bench/BenchSupport.h"
#include "bench/DemoFigures.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr float CROWD_FRAME = 1.0f / 30.0f;
constexpr int FARMERS = 64;
constexpr int FARMERS_PER_RING = 16;

// Four rings of sixteen farmers, 3 to 9 m from the player, faded in and
// within their awareness of him.
class FarmerCrowd : public DemoFigures, public BenchGround
{
public:
    FarmerCrowd()
    {
        for (int i = 0; i < FARMERS; ++i)
        {
            const int ring = i / FARMERS_PER_RING;
            const float angle = 6.2831853f * (static_cast<float>(i % FARMERS_PER_RING) + 0.5f * static_cast<float>(ring)) /
                                FARMERS_PER_RING;
            const float radius = 3.0f + 2.0f * static_cast<float>(ring);
            auto farmer = std::make_unique<Farmer>();
            farmer->characterType = CHARACTER_ENEMY_FARMER1;
            farmer->Create();
            farmer->SetPosition(Vector3(radius * std::sin(angle), 0.0f, radius * std::cos(angle)));
            farmer->SetRadii(100.0f, 100.0f);
            farmer->SetStatus(GameElement::STATUS_ACTIVE | GameElement::STATUS_ENABLED, true);
            farmer->fader.SetFade(1.0f);
            farmer->fadedIn = true;
            farmer->playerVisible = true;
            farmers.push_back(std::move(farmer));
        }
    }
    ~FarmerCrowd()
    {
        farmers.clear();
        // The farmers' ghost technique is made on the first one's creation.
        Technique::DestroyAllTechniques();
    }
    FarmerCrowd(const FarmerCrowd&) = delete;
    FarmerCrowd& operator=(const FarmerCrowd&) = delete;

    bool IsReady() const
    {
        for (const auto& farmer : farmers)
            if (farmer->GetModel() == nullptr || farmer->animationController == nullptr)
                return false;
        return true;
    }
    void Frame()
    {
        for (auto& farmer : farmers)
            farmer->Update(CROWD_FRAME);
        AnimationSystem::Instance().Update(CROWD_FRAME);
        for (auto& farmer : farmers)
            farmer->Render();
    }
    int Aware() const
    {
        int count = 0;
        for (const auto& farmer : farmers)
            count += farmer->IsAwareOfPlayer() ? 1 : 0;
        return count;
    }

    std::vector<std::unique_ptr<Farmer>> farmers;
};

void BM_DemoFarmersFrame_vs_Budget(benchmark::State& state)
{
    if (!DemoFigures::DiscFound())
    {
        state.SkipWithError("no demo disc beside the benchmarks or in the working folder");
        return;
    }
    BenchMemory memory(BenchMemory::HOST);
    RecordingPipe pipe;
    FarmerCrowd crowd;
    if (!crowd.IsReady())
    {
        state.SkipWithError("the demo farmer's figure did not load");
        return;
    }
    // Past their first frames, into the fight.
    for (int frame = 0; frame < 30; ++frame)
        crowd.Frame();
    RunAgainstBudget(state, CROWD_FRAME, [&] { crowd.Frame(); });
    state.counters["aware"] = crowd.Aware();
}
BENCHMARK_PAIR(BM_DemoFarmersFrame_vs_Budget)->Unit(benchmark::kMicrosecond);
} // namespace
