// The shadow boss's section and save data come from level and save files:
// one input read as its level section in text and binary, then as its save
// data; the boss must neither fault nor leave its stage, sub-state or counts
// out of range, and must live through frames of its decisions, swings and
// hits with the player near.
#include "Game/Enemy/EnemyManager.h"
#include "Game/Enemy/ShadowBoss.h"
#include "fuzz/FuzzEnemySupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
void Live(ShadowBoss& boss)
{
    boss.SetStatus(GameElement::STATUS_ACTIVE | GameElement::STATUS_ENABLED, true);
    FuzzEnemyPlayer().position = boss.GetPosition() + Vector3(0.0f, 0.0f, 2.0f);
    for (int frame = 0; frame < 40; ++frame)
    {
        boss.Update(0.1f);
        if (frame % 5 == 0)
            boss.CheckStartMove();
        if (frame % 7 == 0)
            boss.OnAttackAction(EnemyStateMachine::STATE_MELEE);
        if (frame % 9 == 0)
            boss.CheckAfterHitAction();
        if (frame % 13 == 0)
            boss.OnHit(GhostEntity::HITTYPE_RANGED, 0.1f, 1.0f, boss.GetPosition());
        if (boss.currentStage < 1 || boss.currentStage > 3 || boss.currentState < ShadowBoss::STATE_IDLE ||
            boss.currentState > ShadowBoss::STATE3_SHOOT_AT_PLAYER || boss.hitCounterStage2 < 0 ||
            boss.hitCounterWithoutDoingAttack < 0 || boss.currentWeakSpot < 0 ||
            boss.currentWeakSpot > WeakSpotEnemy::NUM_WEAK_SPOTS)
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
    FuzzSectionThenSaveData<ShadowBoss>(bytes, "ShadowBoss", Live);
    return 0;
}
