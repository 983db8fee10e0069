#pragma once
// A preview of an enemy's particle look: the particle elements joined to the
// enemy's bones are switched on and the animation of the previewed ghost
// state plays. The machine runs it instead of the current state while asked to.

#include "Game/Enemy/EnemyStates/EnemyBaseState.h"
#include "Library/GameElements/GameElementDeletionListener.h"

#include <vector>

class GameElement;

class EnemyParticleTestingState : public EnemyBaseState, public GameElementDeletionListener
{
public:
    // The ghost state previewed.
    enum State
    {
        STATE_NORMAL = 0,
        STATE_RIPPING = 1,
        STATE_WOUNDED_LOW = 2,
        STATE_WOUNDED_HIGH = 3,
        STATE_DEATH = 4,
        STATE_TELEPORT_IN = 5,
        STATE_TELEPORT_OUT = 6,
    };

    using EnemyBaseState::EnemyBaseState;
    ~EnemyParticleTestingState() override;

    void Init(StateSwitchParameters parameters) override;
    bool Update(float dt) override;
    void Exit(StateSwitchParameters parameters) override;
    const char* GetStateName() const override { return "EnemyParticleTestingState"; }
    void ActivateParticles(bool on);
    // A joined element deleted during a preview is dropped.
    void OnGameElementDeleted(GameElement* element) override;

    State state = STATE_NORMAL;
    float timePassed = 0.0f;
    std::vector<GameElement*> particleSystems; // not owned

private:
    // The animation the previewed state plays.
    EnemyAnimationController::AnimationId PreviewAnimation() const;
    void Forget();
};
