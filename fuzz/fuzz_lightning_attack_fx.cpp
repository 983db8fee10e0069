// A lightning attack's section ("Lightnings") comes from level files: any text
// or binary record read into one must neither fault nor leave a danger bolt
// looking unlike the first, and a whole attack must then run and draw with
// the player near, bolts within their 16-bit vertex indices.
#include "Game/Enemy/Enemy.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Enemy/VisualFx/LightningAttackFx.h"
#include "Game/VisualFx/Lightning.h"
#include "Game/VisualFx/Shockwave.h"
#include "fuzz/FuzzEnemySupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
void CheckBolt(const Lightning& bolt)
{
    if (bolt.vertices.size() > Lightning::MAX_VERTICES)
        std::abort();
    for (const Lightning::Segment& s : bolt.segments)
        if (s.index0 >= bolt.vertices.size() || s.index1 >= bolt.vertices.size())
            std::abort();
}

void Live(LightningAttackFx& fx)
{
    for (int i = 1; i < LightningAttackFx::NUM_DANGER_BOLTS; ++i)
        if (fx.lightningsPlayer[i]->parameters.numIterations != fx.lightningsPlayer[0]->parameters.numIterations)
            std::abort();
    Enemy owner;
    owner.characterType = -1;
    owner.Create();
    owner.SetPosition(Vector3(0.0f, 3.0f, 8.0f));
    Shockwave wave;
    FuzzEnemyPlayer().position = Vector3(0.5f, 0.0f, 0.0f);
    fx.Init(&owner, "bjRightClaw", "bjLeftClaw", 2.0f, &wave);
    fx.OnStart();
    for (int frame = 0; frame < 30; ++frame)
    {
        fx.Update(0.25f, true, frame >= 16, Vector3::ZERO);
        fx.Render();
        for (const Lightning* bolt : fx.lightnings)
            CheckBolt(*bolt);
        for (const Lightning* bolt : fx.lightningsPlayer)
            CheckBolt(*bolt);
        Lightning::queue.clear();
    }
    fx.Update(0.25f, false, false, Vector3::ZERO);
    fx.Exit();
    EnemyManager::Instance().Reset();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    FuzzEnemyPlayer();
    std::vector<unsigned char> bytes(data, data + size);
    FuzzReadBothForms(
        bytes, [] { return std::make_unique<LightningAttackFx>(); },
        [](LightningAttackFx& fx, Serializer* reader) { fx.Serialize(reader, "Lightnings"); }, Live);
    return 0;
}
