#pragma once
// The monk's attacks and its side-step: the orb shot with the enemy's
// ranged weapon, the rush through the player, and the dodge when the player
// aims at it. Both attacks start only after half a second of unbroken sight
// and are more patient while several enemies are active.

#include "Game/Enemy/EnemyStates/EnemyBaseState.h"
#include "Library/Math/Vector3.h"

#include <vector>

class GeParticleSystem;
class VectorEmitter;

// The start rule the two attacks share.
class EnemyRangedAttackBaseState : public EnemyBaseState
{
public:
    // Seconds of unbroken sight before an attack may start.
    static constexpr float MIN_VISIBLE_TIME = 0.5f;
    // Odds an attack goes ahead while another enemy attacks.
    static constexpr float PASS_WHILE_OTHERS_ATTACK = 0.1f;

    using EnemyBaseState::EnemyBaseState;
    void UpdateCheckStartCondition(float dt) override;

    // Enabled, seen long enough, nobody else attacking (mostly), and within the ranges.
    bool AttackMayStart(float minimum, float maximum) const;
    // The enemy's own squared distance to the player.
    float PlayerDistanceSqr() const;

    float visibleTimer = 0.0f;
};

class EnemyShootState : public EnemyRangedAttackBaseState
{
public:
    enum SubState
    {
        SUBSTATE_PREPARE = 0,
        SUBSTATE_LAUNCH = 1,
        SUBSTATE_CONTROL = 2,
        SUBSTATE_HIT = 3,
    };
    static constexpr float AIM_HEIGHT = 1.3f;
    static constexpr float PHYSICAL_TIME_ON_START = 0.2f;
    static constexpr float CONTROL_TIME = 99.0f;
    // The preparation particles: drawn in from this radius, this tall, this hard.
    static constexpr float PARTICLE_RADIUS = 10.0f;
    static constexpr float PARTICLE_HEIGHT = 2.0f;
    static constexpr float PARTICLE_PULL = 4.0f;

    using EnemyRangedAttackBaseState::EnemyRangedAttackBaseState;
    ~EnemyShootState() override;
    const char* GetStateName() const override { return "EnemyShootState"; }
    bool CheckCanStart() override;
    void Init(StateSwitchParameters parameters) override;
    bool Update(float dt) override;
    void Exit(StateSwitchParameters parameters) override;
    void UpdateParticles(float dt);

    int subState = SUBSTATE_PREPARE;
    float maximumRange = 20.0f;
    float minimumRange = 4.0f;
    float controlTime = 1.0f;
    float hitTime = 1.0f;
    float missedTime = 1.0f;
    float timer = 0.0f;
    bool hitSuccesful = false;
    // Where the orb left: the control test's segment runs from here to the aim point.
    Vector3 startPosition = Vector3::ZERO;
    Vector3 targetPosition = Vector3::ZERO;
    int handBone = -1;
    Vector3 shotIntersection = Vector3::ZERO;
    std::vector<GeParticleSystem*> particles;
    VectorEmitter* emitter = nullptr;
    float emitterTime = 0.0f;
    bool particlesEmitted = false;
    bool facingToTargetEnabled = true;

protected:
    // The clip stretched over the preparation.
    virtual EnemyAnimationController::AnimationId PrepareAnimation() const
    {
        return EnemyAnimationController::ANIM_SHOOT_PREPARE;
    }
    // Starts the launch clip; the launch sub-state's length.
    virtual float StartLaunchAnimation();

private:
    void DeleteEmitter();
};

class EnemyDrivebyAttackState : public EnemyRangedAttackBaseState
{
public:
    enum SubState
    {
        SUBSTATE_PREPARE = 0,
        SUBSTATE_DRIVE = 1,
        SUBSTATE_FINISH = 2,
    };
    static constexpr int SOUND_START = 83;
    static constexpr int SOUND_DRIVE = 84;
    static constexpr int SOUND_HIT = 43;
    static constexpr float PREPARE_TURN_RATE = 5.0f;
    static constexpr float DRIVE_TIME = 99.0f;
    // The drive clip eases from standing to double speed over this time.
    static constexpr float DRIVE_EASE_TIME = 2.0f / 3.0f;
    static constexpr float DRIVE_TOP_SPEED = 2.0f;

    EnemyDrivebyAttackState(Enemy* owner, EnemyStateMachine* machine);
    const char* GetStateName() const override { return "EnemyDrivebyState"; }
    bool CheckCanStart() override;
    void Init(StateSwitchParameters parameters) override;
    bool Update(float dt) override;
    void Exit(StateSwitchParameters parameters) override;

    // The drive clip's playback speed after t seconds of driving.
    static float DriveSpeed(float t);

    float maximumRange = 10.0f;
    float minimumRange = 1.0f;
    int subState = SUBSTATE_PREPARE;
    float timer = 0.0f;
    bool playerHit = false;
    Vector3 flyDirection = Vector3::Z_AXIS;
    float drivenDistance = 0.0f;
    float necessaryDriveDistance = 12.0f;
    Vector3 startDrivePosition = Vector3::ZERO;
    float driveTimer = 0.0f;
};

class EnemyDodgeAimState : public EnemyBaseState
{
public:
    static constexpr int SOUND_DODGE = 75;
    // Seconds the player must aim at the enemy before it dodges.
    static constexpr float AIMED_AT_TIME = 0.15f;
    static constexpr float PICKING_RAY_LENGTH = 50.0f;

    using EnemyBaseState::EnemyBaseState;
    const char* GetStateName() const override { return "EnemyDodgeAimState"; }
    void UpdateCheckStartCondition(float dt) override;
    bool CheckCanStart() override;
    void Init(StateSwitchParameters parameters) override;
    bool Update(float dt) override;
    void Exit(StateSwitchParameters parameters) override;

    float dodgeTime = 0.5f;
    Vector3 dodgeDirection = Vector3::ZERO;
    float dodgeDistance = 1.0f;
    float dodgeDistancePerSecond = 0.0f;
    float timer = 0.0f;
    float aimedAtTimer = 0.0f;
    float canDodgeAgainTimer = 0.0f;
    float dodgeWaitDuration = 1.5f;
};
