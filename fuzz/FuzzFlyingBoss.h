#pragma once
// What the two flying bosses' fuzz targets share: one input read as the
// boss's level section in text and binary, then as its save data; the boss
// must neither fault nor leave its behaviour and counts out of range, and
// must live through frames of its decisions with the player near.

#include "Game/Enemy/EnemyManager.h"
#include "Game/Enemy/FlyingBoss.h"
#include "Library/GameElements/GameEvent.h"
#include "fuzz/FuzzEnemySupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

template <class Boss> void FuzzFlyingBossLive(Boss& boss, int behaviours)
{
    boss.SetStatus(GameElement::STATUS_ACTIVE | GameElement::STATUS_ENABLED, true);
    FuzzEnemyPlayer().position = boss.GetPosition() + Vector3(0.0f, 0.0f, 4.0f);
    for (int frame = 0; frame < 40; ++frame)
    {
        boss.Update(0.1f);
        if (frame % 5 == 0)
            boss.CheckStartMove();
        if (frame % 11 == 0)
            boss.OnEvent(GameEvent(GameEvent::TYPE_ENEMY_TELEPORT));
        if (boss.behaviourState < 0 || boss.behaviourState >= behaviours || boss.hitCount < 0 ||
            boss.numDeadStatues < 0 || boss.numDeadStatues > static_cast<int>(boss.statuePointers.size()))
            std::abort();
    }
    EnemyManager::Instance().Reset();
}

// The level section in both forms, then the same bytes as save data of a boss read from nothing.
template <class Boss> int FuzzFlyingBoss(const uint8_t* data, size_t size, const char* section, int behaviours)
{
    if (size > 1 << 16)
        return 0;
    FuzzEnemyPlayer();
    std::vector<unsigned char> bytes(data, data + size);
    FuzzSectionThenSaveData<Boss>(bytes, section, [behaviours](Boss& boss) { FuzzFlyingBossLive(boss, behaviours); });
    return 0;
}
