#pragma once
// The two states only the camp boss runs: the lightning strike, which winds
// up facing the player, freezes its aim, then brings the bolt down on the
// frozen spot and hurts a player still standing there; and the summoning
// that brings the boss's dead minions back beside it.

#include "Game/Enemy/EnemyStates/EnemyBaseState.h"
#include "Library/GameElements/GameElementDeletionListener.h"
#include "Library/Math/Vector3.h"

#include <vector>

class Shockwave;

class EnemyLightningState : public EnemyBaseState
{
public:
    enum SubState
    {
        SUBSTATE_PREPARE = 0,
        SUBSTATE_HOLD = 1,
        SUBSTATE_ATTACK = 2,
    };
    // The aim follows the player this long into the preparation, then stays.
    static constexpr float AIM_FREEZE_TIME = 2.0f;
    // The bolt lands this long into the attack.
    static constexpr float STRIKE_TIME = 2.0f;
    static constexpr float IMPACT_RING_LIFT = 0.2f;
    static constexpr float PREPARE_SHAKE = 3.0f;
    static constexpr float STRIKE_SHAKE = 10.0f;
    static constexpr float FLASH_IN = 0.01f;
    static constexpr float FLASH_STAY = 0.2f;
    static constexpr float FLASH_OUT = 0.6f;
    // Leaving, the screen clears and stops shaking over this long.
    static constexpr float CALM_TIME = 0.5f;

    using EnemyBaseState::EnemyBaseState;
    const char* GetStateName() const override { return "EnemyLightningState"; }
    bool CheckCanStart() override;
    void Init(StateSwitchParameters parameters) override;
    bool Update(float dt) override;
    void Exit(StateSwitchParameters parameters) override;

    int subState = SUBSTATE_PREPARE;
    float timer = 0.0f;
    // Time into the attack; the first strike's effect may read it before any Init.
    float strikeTime = 0.3f;
    bool strikeDone = false;
    // The first preparation's length; afterwards the time the last one took.
    float prepareTime = 3.0f;
    float attackTime = 3.5f;
    float holdScaleFactor = 1.5f;
    Vector3 aimPosition = Vector3::ZERO;
    float hitRadius = 3.0f;
    Shockwave* hitShockwave = nullptr; // not owned

private:
    void Strike();
};

class EnemyRespawnMinionsState : public EnemyBaseState, public GameElementDeletionListener
{
public:
    enum SubState
    {
        SUBSTATE_PREPARE = 0,
        SUBSTATE_RESPAWN = 1,
    };
    // The minions come back this far from the boss, beside its heading to the player.
    static constexpr float MINION_DISTANCE = 1.5f;
    static constexpr float MIN_SIDE_ANGLE = 0.2f;
    static constexpr float SIDE_ANGLE_SPREAD = 0.3f;
    static constexpr float GROUND_SEARCH_UP = 2.0f;
    static constexpr size_t RESERVED_MINIONS = 3;

    EnemyRespawnMinionsState(Enemy* owner, EnemyStateMachine* machine);
    ~EnemyRespawnMinionsState() override;
    const char* GetStateName() const override { return "EnemySpawnMinionsState"; }
    // Only with minions listed and none of them alive.
    bool CheckCanStart() override;
    void Init(StateSwitchParameters parameters) override;
    bool Update(float dt) override;
    void Exit(StateSwitchParameters parameters) override { EnemyBaseState::Exit(parameters); }

    // The list the boss fills; a listed enemy deleted meanwhile is dropped.
    void SetMinions(const std::vector<Enemy*>& minions);
    void OnGameElementDeleted(GameElement* element) override;

    int subState = SUBSTATE_PREPARE;
    float timer = 0.0f;
    float prepareTime = 1.0f;
    float respawnTime = 0.5f;
    float respawnDistance = 8.0f;
    std::vector<Enemy*> toRespawnEnemies; // not owned

private:
    void RespawnBesideBoss();
};
