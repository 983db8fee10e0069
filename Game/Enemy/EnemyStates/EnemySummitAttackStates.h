#pragma once
// The summit boss's two close attacks: the wind it first sucks in and then
// blows at the player through the wind system's barrier, and the claw it
// smashes into the ground, where it gets stuck for a while and the weak
// spots can be shot. Each hands the next move back to the boss.

#include "Game/Enemy/EnemyStates/EnemyBaseState.h"
#include "Library/Math/Vector2.h"
#include "Library/Math/Vector3.h"

class EnemyWindblowState : public EnemyBaseState
{
public:
    enum SubState
    {
        SUBSTATE_TURNING = 0,
        SUBSTATE_PREPARE = 1,
        SUBSTATE_ATTACK = 2,
        SUBSTATE_FINISHING = 3,
    };
    // The boss blows only once it faces the player within this angle (degrees).
    static constexpr float FACING_TOLERANCE = 5.0f;
    static constexpr float FIRST_FACING_TEST = 0.1f;
    static constexpr float FACING_TEST_INTERVAL = 0.05f;
    static constexpr float TURN_RATE = 0.25f;
    static constexpr float BLOW_FADE_TIME = 0.5f;
    static constexpr float SOUND_FADE_TIME = 2.0f;

    using EnemyBaseState::EnemyBaseState;
    const char* GetStateName() const override { return "EnemyWindblowState"; }
    bool CheckCanStart() override { return enabled; }
    void Init(StateSwitchParameters parameters) override;
    bool Update(float dt) override;
    void Exit(StateSwitchParameters parameters) override;

    void UpdateWindVars();

    SubState subState = SUBSTATE_PREPARE;
    float timer = 0.0f;
    float totalTime = 0.0f;
    float prepareTime = 3.208333f;
    float attackTime = 0.0f;
    float originalWindStrength = 0.0f;
    Vector2 originalWindDirection{0.0f, 0.0f};
    float suckTime = 1.6f;
    float silenceStopTime = 1.8f;
    // 0 to 1; the boss's wind particles read them.
    float currentSuckStrength = 0.0f;
    float currentBlowStrength = 0.0f;

private:
    bool FacesPlayer() const;
    void StartBlowing();
};

class EnemySmashMeleeState : public EnemyBaseState
{
public:
    enum SubState
    {
        SUBSTATE_ATTACK = 0,
        SUBSTATE_STOP_ATTACK = 1,
        SUBSTATE_STUCK = 2,
        SUBSTATE_STUCK_FREE = 3,
        SUBSTATE_STUCK_ATTACKED = 4,
    };
    static constexpr const char* CLAW_BONE = "bjRightClaw";
    // The claw hurts only while it moves faster than this (units a second).
    static constexpr float MIN_HIT_SPEED = 10.0f;
    // The aim follows the player for this long.
    static constexpr float AIM_TIME = 1.0f;
    static constexpr float BACK_OFF_SPEED = 3.0f;
    static constexpr float GROUND_SHAKE = 10.0f;
    static constexpr float GROUND_SHAKE_TIME = 0.5f;
    static constexpr float SHAKE_FADE_TIME = 0.3f;

    EnemySmashMeleeState(Enemy* owner, EnemyStateMachine* machine);
    const char* GetStateName() const override { return "EnemySmashMeleeState"; }
    // Only with the player within smashMeleeRange.
    bool CheckCanStart() override;
    void Init(StateSwitchParameters parameters) override;
    bool Update(float dt) override;
    void Render() override {}
    void Exit(StateSwitchParameters parameters) override;

    void CalcClawTip();
    void UpdatePosAndRot(float dt);
    // A shot at the stuck boss or a weak spot's death: the boss recoils.
    void OnHitWhileStuck();
    bool HasHitGround(Vector3& position) const;
    bool IsStuck() const { return subState == SUBSTATE_STUCK; }

    SubState subState = SUBSTATE_ATTACK;
    float timer = 0.0f;
    float prepareTime = 1.85f;
    float attackTime = 0.0f;
    float stuckTime = 0.0f;
    float shakeTime = 0.0f;
    bool doShake = false;
    bool hitPlayer = false;
    Vector3 playerHitPoint = Vector3::ZERO;
    Vector3 playerHitNormal = Vector3::ZERO;
    bool hitGround = false;
    Vector3 groundHitPosition = Vector3::ZERO;
    float smashMeleeRange = 5.5f;
    int clawBoneIndex = 0;
    Vector3 lastClawTip = Vector3::ZERO;
    Vector3 clawTip = Vector3::ZERO;
    Vector3 clawHitOffset{1.0f, 0.0f, 5.16f};
    float clawHitDeltaAngle = 0.0f;
    float movingTime = 0.0f;
    float hitRadius = 0.8f;
    float hitHeight = 1.8f;
    int numStuckLoops = 0;

private:
    void NextAnimation();
    void TestPlayerHit(float dt);
    void TestGroundHit();
};
