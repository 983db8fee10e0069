// The summit boss's section ("SummitBoss") and its save data come from level
// and save files: any text or binary record read into a boss must neither
// fault nor leave its stage or sub-state out of range, and the boss must
// then live through frames of its fight with the player near, its stage
// moved on by script messages, also outside the summit level (no shared
// effects) and inside it.
#include "Game/Enemy/EnemyManager.h"
#include "Game/Enemy/SummitBoss.h"
#include "Game/World/World.h"
#include "Library/GameElements/GameEvent.h"
#include "fuzz/FuzzEnemySupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
void Live(SummitBoss& boss)
{
    boss.characterType = -1;
    boss.Create();
    boss.SetStatus(GameElement::STATUS_ACTIVE | GameElement::STATUS_ENABLED, true);
    boss.OnEvent(GameEvent(GameEvent::TYPE_INIT));
    FuzzEnemyPlayer().position = boss.GetPosition() + Vector3(0.0f, 0.0f, 4.0f);
    const char* messages[] = {"setstage 2", "scream", "setstage 3", "SetStage 4", "setstage 1"};
    for (int frame = 0; frame < 40; ++frame)
    {
        if (frame % 8 == 0)
            boss.OnScriptMessage(String(messages[(frame / 8) % 5]));
        boss.Update(0.1f);
        if (frame % 5 == 0)
            boss.CheckStartMove();
        if (frame % 7 == 0)
            boss.Hit(0.1f, 0.05f, boss.GetPosition(), GhostEntity::HITTYPE_RANGED, 0.0f, false);
        if (boss.currentStage > 4 || boss.currentState > SummitBoss::STATE4_RECOVER ||
            boss.numRandomStrafes > 9)
            std::abort();
    }
    boss.Destroy();
    EnemyManager::Instance().Reset();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    FuzzEnemyPlayer();
    std::vector<unsigned char> bytes(data, data + size);
    for (const unsigned level : {2u, SummitBoss::LEVEL_ID})
    {
        World::Instance().currentLevelId = level;
        SummitBoss::OnLevelInit();
        FuzzReadBothForms(
            bytes, [] { return std::make_unique<SummitBoss>(); },
            [](SummitBoss& boss, Serializer* reader) { boss.Serialize(reader, "SummitBoss"); }, Live);
        FuzzReadBothForms(
            bytes, [] { return std::make_unique<SummitBoss>(); },
            [](SummitBoss& boss, Serializer* reader) { boss.SerializeSaveData(reader, "SummitBoss"); }, Live);
        SummitBoss::OnLevelExit();
    }
    return 0;
}
