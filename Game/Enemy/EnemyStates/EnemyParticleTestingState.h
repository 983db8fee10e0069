#pragma once
// Shows an enemy's particle effects for tuning.

#include "Game/Enemy/EnemyStates/EnemyBaseState.h"

// Least form until the particle effects are built: the base update only.
class EnemyParticleTestingState : public EnemyBaseState
{
public:
    using EnemyBaseState::EnemyBaseState;
    const char* GetStateName() const override { return "EnemyParticleTestingState"; }
};
