#pragma once
// The base of every enemy state: entry and exit with the switch arguments,
// the per-frame work all states share (ground contact, flying height,
// visibility of invisible enemies, fading out when the player leaves the
// enemy's area) and the walk, turn and timed animation operations.

#include "Game/Enemy/EnemyAnimationController.h"
#include "Game/Enemy/EnemyStateMachine.h"

class Enemy;
class Vector3;

class EnemyBaseState
{
public:
    struct StateSwitchParameters
    {
        EnemyStateMachine::State state = EnemyStateMachine::STATE_UNKNOWN;
        EnemyStateSwitchInfo* info = nullptr;
    };

    // Turn requests beyond these angles (degrees) play a turn animation.
    static constexpr float TURN_180_ANGLE = 130.0f;
    static constexpr float TURN_90_ANGLE = 70.0f;
    // Ground this far above or below a faded-in enemy makes it fade out.
    static constexpr float MAX_GROUND_STEP = 3.0f;

    EnemyBaseState(Enemy* owner, EnemyStateMachine* machine) : enemy(owner), stateMachine(machine) {}
    virtual ~EnemyBaseState() = default;
    EnemyBaseState(const EnemyBaseState&) = delete;
    EnemyBaseState& operator=(const EnemyBaseState&) = delete;

    virtual void Init(StateSwitchParameters) {}
    // The shared work; false tells the derived state to skip its own update.
    virtual bool Update(float dt);
    virtual void Render() {}
    virtual void Exit(StateSwitchParameters) {}
    virtual void OnEvent(const EnemyStateEvent&) {}
    virtual const char* GetStateName() const = 0;
    virtual bool CheckCanStart() { return enabled; }
    virtual void UpdateCheckStartCondition(float) {}
    virtual bool IsEnabled() const { return enabled; }
    virtual void SetEnabled(bool on) { enabled = on; }

    bool SetEnemyToGround();
    void UpdateFlyingEnemy(float dt);
    bool UpdateVisibility(float dt);
    float GetInfluencePointAdditionalVisibility(float dt);
    float GetRandomAppearVisibility(float dt);
    bool RequestMove(float dt, const Vector3& target);
    bool RequestMoveBackwards(float dt, const Vector3& target);
    void MoveWithoutAnim(float dt);
    void StartAnimationWithTimeScale(EnemyAnimationController::AnimationId animation, float time);
    void HoldNecesaryDistanceFromPlayer(float dt, float distance, bool skipWhileApproached);

    Enemy* enemy;
    EnemyStateMachine* stateMachine;
    bool enabled = true;

private:
    bool RequestIfPresent(EnemyAnimationController::AnimationId animation);
};
