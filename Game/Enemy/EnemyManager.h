#pragma once
// Every enemy, the enemies aware of the player (the active enemies) and the
// one of them that may attack; the others move slowly and wait. The manager
// owns no enemy: an enemy registers in its constructor and leaves every list
// in its destructor.

#include "Game/Enemy/EnemyStateMachine.h"
#include "Library/Base/Singleton.h"

#include <vector>

class Enemy;

class EnemyManager : public Singleton<EnemyManager>
{
public:
    static constexpr unsigned ENEMIES_RESERVE = 64;
    static constexpr unsigned ACTIVE_ENEMIES_RESERVE = 32;

    void Init();
    // On level exit: both lists emptied, no attacker.
    void Reset();
    void Exit();
    void Update(float dt);

    void RegisterEnemy(Enemy* enemy);
    // True when the enemy was listed.
    bool UnRegisterEnemy(Enemy* enemy);
    void AddActiveEnemy(Enemy* enemy);
    void RemoveActiveEnemy(Enemy* enemy);
    unsigned GetActiveEnemyCount() const { return static_cast<unsigned>(activeEnemies.size()); }
    // Null past the count.
    Enemy* GetActiveEnemy(unsigned index) const
    {
        return index < activeEnemies.size() ? activeEnemies[index] : nullptr;
    }
    // The previous attacker slows down, the new one (if any) moves at full speed.
    void SetActiveEnemy(Enemy* enemy);
    // The leaving attacker hands the attack to another active enemy, drawn at random.
    void ChangeActiveEnemy(Enemy* leaving);
    bool IsActiveEnemyInState(EnemyStateMachine::State state) const;
    Enemy* GetActiveEnemy() const { return activeEnemy; }

    Enemy* activeEnemy = nullptr;
    // Not owned.
    std::vector<Enemy*> allEnemies;
    std::vector<Enemy*> activeEnemies;
};
