/*
 * Declares two enemy states that hook into the shared Init, Update and Exit calls and keep the
 * data of one run in their own members. The first stores a path of four points together with an
 * index and a timer for its progress along them. The second is split into prepare, launch, pull
 * and return, and remembers where its shot is, where it is heading and what it met. The beam is no
 * member of the state: it is fetched through a static accessor.
 */
#pragma once
// The climber's states: gliding without walking along a zig-zag to a point
// near or far from the player (also the camp boss's), and the grabbing beam
// shot from the hand that pulls and hurts the player it touches.

#include "Game/Enemy/EnemyStates/EnemyBaseState.h"
#include "Library/Math/Vector3.h"

class EnergyTransfer;

class EnemyPhaseState : public EnemyBaseState
{
public:
    enum MovementType
    {
        MOVE_TO_PLAYER = 0,
        MOVE_AWAY_FROM_PLAYER = 1,
    };
    static constexpr int SOUND_PHASE = 81;
    static constexpr int DESTINATION_ATTEMPTS = 30;
    static constexpr float DESTINATION_HALF_ANGLE = 45.0f;
    static constexpr float ARRIVAL_DISTANCE = 0.5f;
    static constexpr float MOTION_BLUR = 0.6f;
    static constexpr float MOTION_BLUR_IN_TIME = 0.2f;
    static constexpr float MOTION_BLUR_OUT_TIME = 0.5f;

    using EnemyBaseState::EnemyBaseState;
    const char* GetStateName() const override { return "EnemyPhaseState"; }
    void Init(StateSwitchParameters parameters) override;
    bool Update(float dt) override;
    void Exit(StateSwitchParameters parameters) override;
    void CalculateZagPositions();
    bool ShouldStartEaseOut() const { return false; }

    // currentZagPosition is an index into these four points, so it has to stay within 0 to 3; it
    // starts at 1.
    Vector3 zagPositions[4] = {};
    int movementType = MOVE_TO_PLAYER;
    float targetDistance = 5.0f;
    int currentZagPosition = 1;
    float zagTimer = 0.0f;
    float zagTime = 1.0f;
    float phaseSpeed = 5.0f;
    float easeInTime = 0.3f;
    float easeOutTime = 0.5f;
    float currentSpeed = 0.0f;
    // Has to stay at or above minSidePhaseDistance for the two to form a range; the defaults span
    // 2 to 4.
    float maxSidePhaseDistance = 4.0f;
    float minSidePhaseDistance = 2.0f;
};

class EnemyGrabberState : public EnemyBaseState
{
public:
    enum SubState
    {
        SUBSTATE_PREPARE = 0,
        SUBSTATE_LAUNCH = 1,
        SUBSTATE_PULL = 2,
        SUBSTATE_RETURN = 3,
    };
    static constexpr int SOUND_GRAB = 71;
    static constexpr float WAIT_TIME = 99.0f;
    static constexpr float RETURN_SPEED = 20.0f;
    // A squared distance, so an arrival radius of 2 would have to be written here as 4.
    static constexpr float RETURN_ARRIVAL_SQR = 1.0f;
    // Damage factors with two and with more active enemies.
    static constexpr float DAMAGE_WITH_TWO = 0.55f;
    // For example, a hit of 20 scales to 11 with two active enemies and to 8 with more.
    static constexpr float DAMAGE_WITH_MORE = 0.4f;

    using EnemyBaseState::EnemyBaseState;
    const char* GetStateName() const override { return "EnemyGrabberState"; }
    bool CheckCanStart() override;
    void Init(StateSwitchParameters parameters) override;
    bool Update(float dt) override;
    void Exit(StateSwitchParameters parameters) override;

    // The sensing view's enemy beam; null before the view is set up.
    static EnergyTransfer* Beam();

    int subState = SUBSTATE_PREPARE;
    float maximumRange = 10.0f;
    float minimumRange = 3.5f;
    float controlTime = 1.0f;
    float hitTime = 1.0f;
    float missedTime = 1.0f;
    float pullTime = 1.5f;
    float returnTime = 1.0f;
    float timer = 0.0f;
    bool hitSuccesful = false;
    Vector3 startPosition = Vector3::ZERO;
    Vector3 targetPosition = Vector3::ZERO;
    // -1 is no usable bone index; it marks that no bone has been found.
    int handBone = -1;
    Vector3 handPosition = Vector3::ZERO;
    Vector3 shotIntersection = Vector3::ZERO;
    // At the default shotSpeed of 10 a shot needs 1.4 seconds to cover these 14 units.
    float shotRange = 14.0f;
    float shotSpeed = 10.0f;
    Vector3 shotPosition = Vector3::ZERO;
    Vector3 shotDirection = Vector3::ZERO;
    float shotDistance = 0.0f;
    bool shotHitLevel = false;
    Vector3 levelIntersection = Vector3::ZERO;

private:
    void Launch();
    void Fly(float dt);
};
