#pragma once
// The active enemies. Least form until the enemies are built: there are none.

#include "Library/Base/Singleton.h"
#include "Library/Debug/CallTrace.h"

class EnemyManager : public Singleton<EnemyManager>
{
public:
    void Init() { CallTrace::Record("EnemyManager::Init"); }
    void Exit() { CallTrace::Record("EnemyManager::Exit"); }
    void Reset() { CallTrace::Record("EnemyManager::Reset"); }
    void Update(float) { CallTrace::Record("EnemyManager::Update"); }
    unsigned GetActiveEnemyCount() const { return 0; }
};
