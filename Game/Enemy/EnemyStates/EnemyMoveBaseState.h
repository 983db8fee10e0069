#pragma once
// The states in which an enemy moves of its own accord: along its patrol
// path, straight at the player on a weaving line, circling while another
// enemy attacks, keeping a ring around the player before advancing, and
// retreating to a portal to fade out there.

#include "Game/Enemy/EnemyStates/EnemyBaseState.h"
#include "Library/Math/Vector3.h"

class EnemyHelper;

class EnemyMoveBaseState : public EnemyBaseState
{
public:
    using EnemyBaseState::EnemyBaseState;
    // False when a dodge or a fade took over.
    bool Update(float dt) override;
};

class EnemyWanderaroundState : public EnemyMoveBaseState
{
public:
    using EnemyMoveBaseState::EnemyMoveBaseState;
    const char* GetStateName() const override { return "EnemyWanderAroundState"; }
    bool CheckCanStart() override;
    void Init(StateSwitchParameters parameters) override;
    bool Update(float dt) override;
};

class EnemyMoveDirectState : public EnemyMoveBaseState
{
public:
    using EnemyMoveBaseState::EnemyMoveBaseState;
    const char* GetStateName() const override { return "EnemyMoveDirectState"; }
    void Init(StateSwitchParameters parameters) override;
    bool Update(float dt) override;
    // The weave's angle (radians) off the line to the player.
    float OffsetAngle() const;

    float offsetAngleTimer = 0.0f;
};

class EnemyMovePassiveState : public EnemyMoveBaseState
{
public:
    enum PassiveState
    {
        PASSIVE_STATE_NONE = 0,
        PASSIVE_STATE_WALK_RIGHT = 1,
        PASSIVE_STATE_WALK_LEFT = 2,
        PASSIVE_STATE_STAND = 3,
        PASSIVE_STATE_COUNT = 4,
    };
    static constexpr float MAX_WALK_TIME = 5.0f;
    static constexpr float MAX_STAND_TIME = 3.0f;

    using EnemyMoveBaseState::EnemyMoveBaseState;
    const char* GetStateName() const override { return "EnemyMovePassiveState"; }
    void Init(StateSwitchParameters parameters) override;
    bool Update(float dt) override;
    void UpdatePassivePatrol(float dt);
    void UpdatePassiveStand(float dt);

    bool wasInActiveState = false;
    float passiveTimer = 0.0f;
    PassiveState passiveState = PASSIVE_STATE_NONE;
};

class EnemyHoldDistanceState : public EnemyMoveBaseState
{
public:
    using HoldDistanceType = EnemyHoldDistanceSwitchInfo::HoldDistanceType;
    enum AreaState
    {
        OUTER = 0,
        INSIDE = 1,
        STRAFING = 2,
        INNER = 3,
        DODGE = 4,
    };
    enum MoveDirection
    {
        DIRECTION_IDLE = 1,
        DIRECTION_BACKWARDS = 2,
        DIRECTION_FORWARD = 4,
        DIRECTION_RIGHT = 8,
        DIRECTION_LEFT = 16,
    };
    // Degrees round the player between one strafe point and the next.
    static constexpr float STRAFE_STEP_DEGREES = 10.0f;
    // Rays for a free way back start this far above the feet.
    static constexpr float LEGAL_DIRECTION_HEIGHT = 1.5f;

    using EnemyMoveBaseState::EnemyMoveBaseState;
    const char* GetStateName() const override { return "EnemyHoldDistanceState"; }
    void UpdateCheckStartCondition(float dt) override;
    void Init(StateSwitchParameters parameters) override;
    bool Update(float dt) override;
    void SetNewStrafePoint();
    void UpdateSideStrafe(float dt);
    bool LegalDirection(const Vector3& from, const Vector3& direction) const;

    HoldDistanceType type = EnemyHoldDistanceSwitchInfo::TYPE_ATTACK_ZONE;
    AreaState state = INNER;
    float minimumSupposedDistance = 2.5f;
    float maximumSupposedDistance = 5.0f;
    float timer = 0.0f;
    bool doStrafe = false;
    float strafeTime = 0.0f;
    float walkpointSign = 0.0f;
    Vector3 targetWalkpoint = Vector3::ZERO;
    int moveDirection = DIRECTION_IDLE;
    Vector3 currentDirection = Vector3::ZERO;
    float comingFromDodgeMinusTime = 0.0f;

private:
    void FacePlayerAndStand(float dt);
};

class EnemyRetreatState : public EnemyBaseState
{
public:
    using EnemyBaseState::EnemyBaseState;
    const char* GetStateName() const override { return "EnemyRetreatState"; }
    void Init(StateSwitchParameters parameters) override;
    bool Update(float dt) override;

    float timer = 0.0f;
    bool teleportOnFadeOut = true;
    bool teleportToOrigin = false;
    bool useTeleportAnim = true;
    EnemyHelper* retreatHelper = nullptr;
    Vector3 retreatPosition = Vector3::ZERO;
    bool portalsFound = false;
};
