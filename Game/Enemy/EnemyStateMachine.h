#pragma once
// The enemy's behaviours and the records that carry a request's arguments.
// Least form until the enemies are built: the machine only keeps the state
// it was last asked for.

class EnemyStateSwitchInfo
{
public:
    EnemyStateSwitchInfo() = default;
    EnemyStateSwitchInfo(const EnemyStateSwitchInfo&) = delete;
    EnemyStateSwitchInfo& operator=(const EnemyStateSwitchInfo&) = delete;
    virtual ~EnemyStateSwitchInfo() = default;
};

// One event code for the running state; the player's hold ends with code 0.
struct EnemyStateEvent
{
    int code = 0;
};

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

    State currentState = STATE_IDLE;
};
