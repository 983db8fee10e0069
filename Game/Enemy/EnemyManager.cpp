/*
 * Keeps the list of all enemies, the list of active ones and the single attacker, as plain
 * pointers. The three are independent: taking an enemy out of one leaves the others as they were,
 * so a departing enemy needs a call for each.
 */
#include "Game/Enemy/EnemyManager.h"

#include "Game/Enemy/Enemy.h"
#include "Library/Math/Random.h"

#include <algorithm>

namespace
{
bool RemoveFirst(std::vector<Enemy*>& list, Enemy* enemy)
{
    // Removes one entry only; an enemy added twice stays listed once.
    const auto found = std::find(list.begin(), list.end(), enemy);
    if (found == list.end())
        return false;
    list.erase(found);
    return true;
}
} // namespace

void EnemyManager::Init()
{
    allEnemies.reserve(ENEMIES_RESERVE);
    activeEnemies.reserve(ACTIVE_ENEMIES_RESERVE);
    activeEnemy = nullptr;
}

void EnemyManager::Reset()
{
    allEnemies.clear();
    activeEnemies.clear();
    activeEnemy = nullptr;
}

void EnemyManager::Exit()
{
    activeEnemy = nullptr;
    // Swapping with an empty temporary also gives back the memory, which clear() in Reset keeps
    // for the next level.
    std::vector<Enemy*>().swap(allEnemies);
    std::vector<Enemy*>().swap(activeEnemies);
}

void EnemyManager::Update(float)
{
    // The debug screen that listed the active enemies is silent in this build.
}

void EnemyManager::RegisterEnemy(Enemy* enemy)
{
    allEnemies.push_back(enemy);
}

bool EnemyManager::UnRegisterEnemy(Enemy* enemy)
{
    return RemoveFirst(allEnemies, enemy);
}

void EnemyManager::AddActiveEnemy(Enemy* enemy)
{
    activeEnemies.push_back(enemy);
}

void EnemyManager::RemoveActiveEnemy(Enemy* enemy)
{
    RemoveFirst(activeEnemies, enemy);
}

void EnemyManager::SetActiveEnemy(Enemy* enemy)
{
    // Slowing comes first so that setting the same enemy again leaves it at full speed.
    if (activeEnemy != nullptr)
        activeEnemy->SetSlowMovement(true, -1.0f);
    activeEnemy = enemy;
    if (enemy != nullptr)
        enemy->SetSlowMovement(false, -1.0f);
}

void EnemyManager::ChangeActiveEnemy(Enemy* leaving)
{
    if (leaving != activeEnemy)
        return;
    // Call this before RemoveActiveEnemy: a single entry is taken to be the leaving enemy itself.
    const int count = static_cast<int>(activeEnemies.size());
    if (count < 2)
    {
        activeEnemy = nullptr;
        return;
    }
    // Walks the list once from a random start, wrapping round: with 3 entries and a draw of 2 it
    // tries 2, 0, 1.
    const int start = Random::Int(count);
    for (int step = 0; step < count; ++step)
    {
        Enemy* candidate = activeEnemies[static_cast<size_t>((start + step) % count)];
        if (candidate != leaving)
        {
            activeEnemy = candidate;
            return;
        }
    }
    activeEnemy = nullptr;
}

bool EnemyManager::IsActiveEnemyInState(EnemyStateMachine::State state) const
{
    return std::any_of(activeEnemies.begin(), activeEnemies.end(),
                       [state](const Enemy* enemy) { return enemy->GetCurrentState() == state; });
}
