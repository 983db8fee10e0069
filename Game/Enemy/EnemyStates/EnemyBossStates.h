#pragma once
// The flying bosses' own attacks and their healing: the long sweep through
// the air after a wind-up facing the player, the short shove of a player in
// front, and the recharge at the recharge point that tells the boss when the
// healing starts and ends. Each hands the next move to the boss's decisions.

#include "Game/Enemy/EnemyStates/EnemyBaseState.h"
#include "Library/Math/Vector3.h"

class EnemyBossDrivebyAttackState : public EnemyBaseState
{
public:
    enum SubState
    {
        SUBSTATE_PREPARE = 0,
        SUBSTATE_DRIVE = 1,
        SUBSTATE_FINISH = 2,
    };
    // Seconds of unbroken sight before the sweep may start.
    static constexpr float MIN_VISIBLE_TIME = 0.5f;
    static constexpr float PHYSICAL_TIME_ON_START = 0.2f;
    // The wind-up turns this many times faster than the class's turning speed.
    static constexpr float PREPARE_TURN_RATE = 5.0f;
    // A wall nearer than this ahead at the end of the wind-up lets the boss decide early.
    static constexpr float OBSTACLE_TEST_LENGTH = 10.0f;
    static constexpr float OBSTACLE_TEST_HEIGHT = 1.5f;
    // The wall boss turns only in this last part of the wind-up.
    static constexpr float LATE_TURN_TIME = 1.0f;

    EnemyBossDrivebyAttackState(Enemy* owner, EnemyStateMachine* machine);
    const char* GetStateName() const override { return "EnemyBossDrivebyState"; }
    bool CheckCanStart() override;
    void UpdateCheckStartCondition(float dt) override;
    void Init(StateSwitchParameters parameters) override;
    bool Update(float dt) override;
    void Exit(StateSwitchParameters parameters) override;

    int subState = SUBSTATE_PREPARE;
    float timer = 0.0f;
    float maximumRange = 15.0f;
    float minimumRange = 1.0f;
    bool playerHit = false;
    Vector3 flyDirection = Vector3::ZERO;
    float animationStretchFactor = 1.5f;
    float prepareTime = 2.5f;
    float attackTime = 2.5f;
    float finishTime = 1.1f;
    float visibleTimer = 0.0f;

private:
    void LeaveOnObstacleAhead();
    void HurtPlayerInReach();
};

class EnemyPushState : public EnemyBaseState
{
public:
    enum SubState
    {
        SUBSTATE_PREPARE = 0,
        SUBSTATE_ATTACK = 1,
    };

    using EnemyBaseState::EnemyBaseState;
    const char* GetStateName() const override { return "EnemyPushState"; }
    bool CheckCanStart() override;
    void Init(StateSwitchParameters parameters) override;
    bool Update(float dt) override;
    void Exit(StateSwitchParameters parameters) override { EnemyBaseState::Exit(parameters); }

    int subState = SUBSTATE_PREPARE;
    float timer = 0.0f;
    float prepareTime = 1.0f;
    float attackTime = 0.7f;
};

class EnemyRechargeState : public EnemyBaseState
{
public:
    enum SubState
    {
        SUBSTATE_FLY_TO_RECHARGE = 0,
        SUBSTATE_RECHARGE = 1,
        SUBSTATE_END_RECHARGE = 2,
    };

    using EnemyBaseState::EnemyBaseState;
    const char* GetStateName() const override { return "EnemyRechargeState"; }
    bool CheckCanStart() override { return enabled; }
    // Without a recharge record the record's own defaults hold.
    void Init(StateSwitchParameters parameters) override;
    bool Update(float dt) override;
    void Exit(StateSwitchParameters parameters) override { EnemyBaseState::Exit(parameters); }

    int subState = SUBSTATE_FLY_TO_RECHARGE;
    float timer = 0.0f;
    float rechargeTime = 1.0f;
    float endRechargeTime = 2.0f;
};
