#pragma once
// The active enemies. Least form until the enemies are built: a list that
// tests fill.

#include "Library/Base/Singleton.h"
#include "Library/Debug/CallTrace.h"

#include <vector>

class Enemy;

class EnemyManager : public Singleton<EnemyManager>
{
public:
    void Init() { CallTrace::Record("EnemyManager::Init"); }
    void Exit() { CallTrace::Record("EnemyManager::Exit"); }
    void Reset() { CallTrace::Record("EnemyManager::Reset"); }
    void Update(float) { CallTrace::Record("EnemyManager::Update"); }
    unsigned GetActiveEnemyCount() const { return static_cast<unsigned>(activeEnemies.size()); }
    Enemy* GetActiveEnemy(unsigned index) const
    {
        return index < activeEnemies.size() ? activeEnemies[index] : nullptr;
    }

    // Not owned. Every enemy, and those aware of the player.
    std::vector<Enemy*> enemies;
    std::vector<Enemy*> activeEnemies;
};
