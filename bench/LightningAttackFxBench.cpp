// The lightning attack's look, one frame at a time through a whole attack
// (the balls, the arc, the rise, the strike reported from 4 s, the danger
// ring and the tint, the darkening): its update, its bolts drawn and the
// darkening quad, all on the recording pipe. The reference is the frame's
// budget at 30 frames a second. The owner has no figure here, so the claw
// bolts start at its position.
//
// Counters: ratio (ours / reference), ref_ms.

#include "BenchPipe.h"
#include "BenchSupport.h"
#include "Console/GX/GX.h"
#include "Game/Enemy/Enemy.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Enemy/EnemySettings.h"
#include "Game/Enemy/VisualFx/LightningAttackFx.h"
#include "Game/Player/Player.h"
#include "Game/VisualFx/Lightning.h"
#include "Game/VisualFx/Shockwave.h"
#include "Library/Math/Random.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
constexpr float ATTACK_FRAME = 1.0f / 30.0f;
// Past the tint's fade-out: a whole attack.
constexpr float ATTACK_LENGTH = 6.6f;

void BM_LightningAttackFxFrame_vs_Budget(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    Pipe2d pipe;
    RecordingOnly recording;
    Random::Seed(3);
    EnemySettings::Instance().OneTimeInit();
    auto player = std::make_unique<Player>();
    Player::singletonPointer = player.get();
    player->SetPosition(Vector3(0.5f, 0.0f, 0.0f));
    {
        auto owner = std::make_unique<Enemy>();
        owner->characterType = -1;
        owner->Create();
        owner->SetPosition(Vector3(0.0f, 3.0f, 12.0f));
        Shockwave wave;
        LightningAttackFx fx;
        fx.Init(owner.get(), "bjRightClaw", "bjLeftClaw", 2.0f, &wave);
        fx.OnStart();
        const Vector3 target = player->GetPosition();
        RunAgainstBudget(state, ATTACK_FRAME,
                         [&]
                         {
                             if (fx.totalLightningTime > ATTACK_LENGTH)
                                 fx.OnStart();
                             const bool strike = fx.totalLightningTime >= fx.disableRightTime;
                             fx.Update(ATTACK_FRAME, true, strike, target);
                             fx.Render();
                             Lightning::FlushQueue();
                             fx.PreRender();
                             GXHostTakePrimitives();
                         });
        Lightning::queue.clear();
    }
    Player::singletonPointer = nullptr;
    player.reset();
    EnemyManager::Instance().Reset();
    EnemySettings::Instance().OneTimeExit();
}
BENCHMARK_PAIR(BM_LightningAttackFxFrame_vs_Budget)->Unit(benchmark::kMicrosecond);
} // namespace
