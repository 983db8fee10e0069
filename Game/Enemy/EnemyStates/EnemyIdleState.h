#pragma once
// Standing states: a hidden enemy waits in idle until the player comes near
// and a visible one stands until it decides to move; a passive enemy wanders
// between path points near its origin and hurts a player it walks through.

#include "Game/Enemy/EnemyStates/EnemyBaseState.h"
#include "Library/Math/Vector3.h"

#include <vector>

class EnemyPathPoint;

class EnemyIdleState : public EnemyBaseState
{
public:
    using EnemyBaseState::EnemyBaseState;
    const char* GetStateName() const override { return "EnemyIdleState"; }
    void Init(StateSwitchParameters parameters) override;
    bool Update(float dt) override;
    void Exit(StateSwitchParameters parameters) override;

    // Zero or less: the enemy is asked for its next move every frame.
    float idleTime = -1.0f;
    bool facePlayer = true;
};

class EnemyPassiveState : public EnemyBaseState
{
public:
    // The walk-through hurts a player nearer than this.
    static constexpr float WALKTHROUGH_DISTANCE = 1.5f;
    // A target nearer than this counts as reached.
    static constexpr float TARGET_REACHED_DISTANCE = 1.0f;
    // Rays between path points start this far above them.
    static constexpr float SIGHT_HEIGHT = 1.5f;

    using EnemyBaseState::EnemyBaseState;
    const char* GetStateName() const override { return "EnemyPassiveState"; }
    void Init(StateSwitchParameters parameters) override;
    bool Update(float dt) override;
    void Exit(StateSwitchParameters parameters) override;

    bool SetNearestPosition();
    bool SetNextPosition();

    bool setFirstPosition = false;
    bool setTargetPosition = false;
    Vector3 targetPosition = Vector3::ZERO;
    // Scratch list; not owned.
    std::vector<EnemyPathPoint*> enemyPositions;
    float damageCooldownTimer = 0.0f;

private:
    void CollectPathPoints();
};
