// A farmer's section comes from level files: any text or binary record read
// into one must neither fault nor leave the attack cycle anywhere but at its
// start, and the farmer must then live through frames with the player near.
#include "Game/Enemy/EnemyManager.h"
#include "Game/Enemy/Farmer.h"
#include "fuzz/FuzzEnemySupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
void Live(Farmer& farmer)
{
    if (farmer.nextAttack != EnemyStateMachine::STATE_MELEE || farmer.attackCounter != 0)
        std::abort();
    farmer.SetStatus(GameElement::STATUS_ACTIVE, true);
    FuzzEnemyPlayer().position = farmer.GetPosition() + Vector3(0.0f, 0.0f, 1.2f);
    for (int frame = 0; frame < 40; ++frame)
    {
        farmer.Update(0.1f);
        farmer.CheckStartAttack();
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
        bytes, [] { return std::make_unique<Farmer>(); },
        [](Farmer& farmer, Serializer* reader) { farmer.Serialize(reader, "Farmer"); }, Live);
    return 0;
}
