// A climber's section comes from level files: any text or binary record read
// into one must neither fault nor leave it outside its pattern, and the
// climber must then live through frames with the player near.
#include "Game/Enemy/Climber.h"
#include "Game/Enemy/EnemyManager.h"
#include "fuzz/FuzzEnemySupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
void Live(Climber& climber)
{
    climber.SetStatus(GameElement::STATUS_ACTIVE | GameElement::STATUS_ENABLED, true);
    FuzzEnemyPlayer().position = climber.GetPosition() + Vector3(0.0f, 0.0f, 5.0f);
    for (int frame = 0; frame < 60; ++frame)
    {
        climber.Update(0.1f);
        if (frame % 7 == 0)
            climber.CheckStartMove();
        if (climber.attackPattern < Climber::ATTACK_IDLE || climber.attackPattern > Climber::ATTACK_WAIT_BEFORE_HIT)
            std::abort();
    }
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
        bytes, [] { return std::make_unique<Climber>(); },
        [](Climber& climber, Serializer* reader) { climber.Serialize(reader, "Climber"); }, Live);
    return 0;
}
