#pragma once
// A moving state that alternates short walks with fast sideways dashes,
// zig-zagging to the player, through him, around him or away from him, until
// it is near (or far) enough to ask the enemy's class what comes next.

#include "Game/Enemy/EnemyStates/EnemyMoveBaseState.h"

class EnemyMovePhasingState : public EnemyMoveBaseState
{
public:
    enum MovementType
    {
        MOVE_TO_PLAYER = 0,
        MOVE_THROUGH_PLAYER = 1,
        MOVE_AROUND_PLAYER = 2,
        MOVE_AWAY_FROM_PLAYER = 3,
    };
    enum MoveState
    {
        STATE_MOVING = 0,
        STATE_PHASING = 1,
    };
    static constexpr int SOUND_PHASE = 81;
    // A dash reaches full speed over this time.
    static constexpr float DASH_EASE_IN = 0.3f;
    static constexpr float THROUGH_ARRIVAL = 2.0f;

    using EnemyMoveBaseState::EnemyMoveBaseState;
    const char* GetStateName() const override { return "EnemyMovePhasingState"; }
    bool CheckCanStart() override;
    void Init(StateSwitchParameters parameters) override;
    bool Update(float dt) override;
    void Exit(StateSwitchParameters parameters) override;
    Vector3 CalculateTargetPosition() const;
    Vector3 CalculateZagDirection(bool right) const;
    void SetSubState(MoveState requested);

    MovementType movementType = MOVE_TO_PLAYER;
    MoveState moveState = STATE_MOVING;
    Vector3 targetPosition = Vector3::ZERO;
    float forwardSpeed = 1.0f;
    float startZagMinDuration = 0.5f;
    float startZagMaxDuration = 0.8f;
    float startZagDuration = 0.5f;
    float startZagSpeed = 3.0f;
    float startAroundZagMinTime = 0.8f;
    float startAroundZagMaxTime = 1.2f;
    bool zagToRight = false;
    float zagTimer = 0.0f;
    float zagDuration = 0.6f;
    Vector3 zagDirection = Vector3::Z_AXIS;
    float zagSpeed = 0.0f;
    float jumpForwardDistance = 0.4f;
    float totalPhaseTime = 5.0f;
    float totalPhaseTimer = 0.0f;
    float targetDistance = 2.0f;
    float phaseAroundDistance = 5.0f;
    float chanceForMoveBetweenPhasing = 0.0f;
    float moveTimeBetweenPhasing = 0.6f;
    float moveTimer = 0.0f;
    bool interruptOnSensed = true;
    bool useMoveToPlayer = false;
    bool useMoveThroughPlayer = false;
    bool useMoveAroundPlayer = true;

private:
    // A dash's base duration for the movement type.
    float DrawZagDuration() const;
};
