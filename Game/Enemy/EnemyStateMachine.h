#pragma once
// One enemy's behaviours: a state object per behaviour the enemy can show,
// made once, and deferred switches between them. A request is only recorded;
// the switch happens at the next safe point of the machine's update, so a
// state never runs another state's exit and entry code from inside its own.

#include "Game/Enemy/EnemyStateSwitchInfo.h"

class Enemy;
class EnemyBaseState;

class EnemyStateMachine
{
public:
    enum State
    {
        STATE_IDLE = 0,
        STATE_HIT = 1,
        STATE_TELEPORT = 2,
        STATE_DEATH = 3,
        STATE_PASSIVE = 4,
        STATE_FADE = 5,
        STATE_RETREAT = 6,
        STATE_PARTICLE_TESTING = 7,
        STATE_MOVE_PHASING = 8,
        STATE_MOVE_DIRECT = 9,
        STATE_MOVE_PASSIVE = 10,
        STATE_QUICK_MELEE = 11,
        STATE_MELEE = 12,
        STATE_GRABBED = 13,
        STATE_HOLD = 14,
        STATE_WANDERAROUND = 15,
        STATE_SHOOT = 16,
        STATE_DRIVEBY = 17,
        STATE_HOLD_DISTANCE = 18,
        STATE_DODGE_AIM = 19,
        STATE_GRABBER = 20,
        STATE_PHASE = 21,
        STATE_FROZEN = 22,
        STATE_BOSSDRIVEBY = 23,
        STATE_JUMP = 24,
        STATE_PUSH = 25,
        STATE_LIGHTNING = 26,
        STATE_LIGHTNING_SUMMIT = 27,
        STATE_RESPAWNMINIONS = 28,
        STATE_WINDBLOW = 29,
        STATE_SMASH_MELEE = 30,
        STATE_STRAFE = 31,
        STATE_SWOOP = 32,
        STATE_RECHARGE = 33,
        STATE_SUMMIT_DEATH = 34,
        STATE_ANIMATION = 35,
        STATE_SHOOT_CROUCHED = 36,
        STATE_COUNT = 37,
        STATE_UNKNOWN = 38,
    };

    // Makes STATE_IDLE and enters it (previous state STATE_UNKNOWN).
    explicit EnemyStateMachine(Enemy* owner);
    ~EnemyStateMachine();
    EnemyStateMachine(const EnemyStateMachine&) = delete;
    EnemyStateMachine& operator=(const EnemyStateMachine&) = delete;

    // Replaces the state's object by a new one of its class; values from
    // STATE_COUNT up make nothing.
    void CreateState(State state, Enemy* owner);
    // Record a request; the info is the machine's from now on. False when refused.
    bool SetState(State state, EnemyStateSwitchInfo* info);
    bool SetStateAndRestartIfCurrentState(State state, EnemyStateSwitchInfo* info);
    void Update(float dt);
    void Render();
    void Reset();

    bool HasState(State state) const;
    EnemyBaseState* GetStateImplementation(State state) const;
    // False for a state the enemy did not create.
    bool CheckCanStart(State state) const;
    // Whether the requested (or else the running) state attacks.
    bool IsInAttackState() const;
    void UpdateCheckStartCondition(float dt);
    const char* GetStateName(State state) const;

    Enemy* enemy;
    State currentState = STATE_IDLE;
    EnemyBaseState* state = nullptr;
    State nextState = STATE_IDLE;
    bool restartIfNecessary = false;
    EnemyStateSwitchInfo* nextSwitchInfo = nullptr;
    bool overrideForParticleTesting = false;
    EnemyBaseState* enemyStates[STATE_COUNT] = {};

private:
    bool Request(State requested, EnemyStateSwitchInfo* info, bool restart, const char* refusal);
    void DoSetState(State requested, EnemyStateSwitchInfo* info);
    void ApplyPendingSwitch();
};
