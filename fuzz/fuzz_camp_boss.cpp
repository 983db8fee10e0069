// A camp boss's section comes from level files and its save data from save
// files: any text or binary record read into one, as either, must neither
// fault nor leave its stage or decisions out of range, and the boss must
// then live through frames of its decisions with the player near.
#include "Game/Enemy/CampBoss.h"
#include "Game/Enemy/EnemyManager.h"
#include "fuzz/FuzzEnemySupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
void Live(CampBoss& boss)
{
    boss.SetStatus(GameElement::STATUS_ACTIVE | GameElement::STATUS_ENABLED, true);
    FuzzEnemyPlayer().position = boss.GetPosition() + Vector3(0.0f, 0.0f, 4.0f);
    for (int frame = 0; frame < 60; ++frame)
    {
        boss.Update(0.1f);
        if (frame % 5 == 0)
            boss.CheckStartMove();
        if (frame % 13 == 0)
            boss.CheckAfterHitAction();
        if (boss.currentStage < 0 || boss.currentStage > 2 || boss.currentState < CampBoss::STATE_IDLE ||
            boss.currentState >= CampBoss::BOSS_STATE_COUNT)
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
        bytes, [] { return std::make_unique<CampBoss>(); },
        [](CampBoss& boss, Serializer* reader) { boss.Serialize(reader, "CampBoss"); }, Live);
    FuzzReadBothForms(
        bytes, [] { return std::make_unique<CampBoss>(); },
        [](CampBoss& boss, Serializer* reader) { boss.SerializeSaveData(reader, "CampBoss"); }, Live);
    return 0;
}
