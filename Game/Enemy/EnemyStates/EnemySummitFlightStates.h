#pragma once
// The summit boss's flight: sideways arcs round a centre, to random targets
// or through given points, and the dive at a point with its claws. Both
// place the boss themselves every frame from their own geometry and the
// animation's root motion, and hand the next move back to the boss.

#include "Game/Enemy/EnemyStates/EnemyBaseState.h"
#include "Library/AnimationSystem/AnimationSyncPoint.h"
#include "Library/Math/Vector3.h"
#include "Library/Util/Accelerated1DAnimation.h"
#include "Library/Util/Fader.h"

class HelperSkeleton;

class EnemyStrafeState : public EnemyBaseState
{
public:
    enum State
    {
        STATE_IDLE = 0,
        STATE_STRAFE_LEFT = 1,
        STATE_STRAFE_RIGHT = 2,
        STATE_STRAFE_STOPPING_LEFT = 3,
        STATE_STRAFE_STOPPING_RIGHT = 4,
    };
    // Polar place round the centre: the angle is atan2(dx, dz).
    struct StateVars
    {
        float radius = 0.0f;
        float angle = 0.0f;
        float height = 0.0f;
    };
    // The stop angle never lies farther than this before the target.
    static constexpr float MAX_STOP_ANGLE = 80.0f * 3.14159265358979323846f / 180.0f;
    // Points nearer than this (squared) are one target.
    static constexpr float SAME_POINT_DISTANCE_SQR = 1.0f;
    static constexpr float GROUND_SEARCH = 10.0f;
    static constexpr float START_FADE_TIME = 0.5f;
    static constexpr float STOP_FADE_TIME = 1.2f;
    static constexpr float TURN_RATE = 0.5f;

    using EnemyBaseState::EnemyBaseState;
    const char* GetStateName() const override { return "EnemyStrafeState"; }
    bool CheckCanStart() override { return enabled; }
    // Without a strafe record there is nothing to fly: the boss decides again at once.
    void Init(StateSwitchParameters parameters) override;
    bool Update(float dt) override;
    void Render() override {}
    void Exit(StateSwitchParameters parameters) override { EnemyBaseState::Exit(parameters); }

    void Cancel();
    void StartStrafe();
    void StopStrafe();
    bool IsTargetReached() const;
    bool CanStartStrafing() const;
    void CalcRandomTarget();
    void CalcPointsTarget();
    void CalcTargetAngleToStop(float delta);
    void PositionToPolar(const Vector3& position, StateVars& vars) const;
    Vector3 PolarToPosition(const StateVars& vars) const;
    void CurrentValuesToEnemy();
    float GetMinRadius() const;
    float GetMaxRadius() const;
    float GetRandomRadius() const;
    float GetRandomHeight() const;
    float GetRandomDeltaAngle(float radius) const;
    // The arc for a draw in [0, 1]: above 0.5 to the left, else to the right.
    float GetDeltaAngleForDraw(float radius, float draw) const;
    float GetRandomIdleTime() const { return 0.0f; }
    static float SmoothInterpolate(float a, float b, float t);

    State state = STATE_IDLE;
    Vector3 center = Vector3::ZERO;
    bool strafeThroughPoints = false;
    Vector3 targetPoint0 = Vector3::ZERO;
    Vector3 targetPoint1 = Vector3::ZERO;
    StateVars startVars;
    StateVars currentVars;
    StateVars targetVars;
    float targetAngleToStop = 0.0f;
    StateVars secondTargetVars;
    bool isHeadingForFirstPoint = true;
    float idleTime = 0.0f;
    bool doIdle = false;
    Fader speedFader{1.0f};

private:
    void DriftOutward(float dt);
    void Fly(float dt);

    bool hasRecord = false;
};

class EnemySwoopState : public EnemyBaseState, public AnimationSyncListener
{
public:
    // The dive's target lies this far to the side of the point asked for.
    static constexpr float TARGET_SIDE_SHIFT = 1.2f;
    // Distances (squared) at which the dive counts as reached or missed.
    static constexpr float REACHED_DISTANCE_SQR = 4.0f;
    static constexpr float JUDGED_DISTANCE_SQR = 36.0f;
    // A target nearer than this at the start pushes the boss back first.
    static constexpr float MOVE_AWAY_RANGE = 12.0f;
    static constexpr float MOVE_AWAY_SPEED = 8.0f;
    static constexpr float MAX_STRETCH = 5.0f;
    static constexpr float HEIGHT_TOLERANCE = 0.2f;
    static constexpr const char* END_SYNC_POINT = "_E";

    using EnemyBaseState::EnemyBaseState;
    ~EnemySwoopState() override;
    const char* GetStateName() const override { return "EnemySwoopState"; }
    // Without a swoop record there is no target: the boss decides again at once.
    void Init(StateSwitchParameters parameters) override;
    bool Update(float dt) override;
    void Render() override {}
    void Exit(StateSwitchParameters parameters) override;
    void Notify(AnimationSyncPoint* syncPoint, AnimationSyncPointInfo* info) override;

    void CheckTargetReached();
    void CheckPlayerHit();

    Vector3 target = Vector3::ZERO;
    bool isTargetReached = false;
    bool isTargetMissed = false;
    bool isPlayerHit = false;
    float moveAwayMaxTime = 1.5f;
    float moveAwaySpeed = 0.0f;
    HelperSkeleton* skeleton = nullptr; // not owned
    float playerHeight = 2.5f;
    float playerRadius = 0.4f;
    float oldDistanceToTarget = 3.40282347e+38f;
    Accelerated1DAnimation rotationAdjuster;
    float lastDeltaAngle = 0.0f;

private:
    float PlayTime() const;
    void Turn(float dt, float t);
    void Stretch(float t);
    void BackOff(float dt, float t);
    void Descend(float dt, float t);
    void Listen(bool on);

    bool listening = false;
    bool hasRecord = false;
};
