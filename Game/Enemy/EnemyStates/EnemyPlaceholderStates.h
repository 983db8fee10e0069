#pragma once
// The enemy states still to be built: each answers its name and runs only
// the shared per-frame work of the base.

#include "Game/Enemy/EnemyStates/EnemyBaseState.h"

// Least form until its behaviour is built: the base update only.
class EnemyQuickMeleeState : public EnemyBaseState
{
public:
    using EnemyBaseState::EnemyBaseState;
    const char* GetStateName() const override { return "EnemyQuickMeleeState"; }
};

// Least form until its behaviour is built: the base update only.
class EnemyJumpState : public EnemyBaseState
{
public:
    using EnemyBaseState::EnemyBaseState;
    const char* GetStateName() const override { return "EnemyJumpState"; }
};

// Least form until its behaviour is built: the base update only.
class EnemyLightningState : public EnemyBaseState
{
public:
    using EnemyBaseState::EnemyBaseState;
    const char* GetStateName() const override { return "EnemyLightningState"; }
};

// Least form until its behaviour is built: the base update only.
class EnemyRespawnMinionsState : public EnemyBaseState
{
public:
    using EnemyBaseState::EnemyBaseState;
    const char* GetStateName() const override { return "EnemyRespawnMinionsState"; }
};

// Least form until its behaviour is built: the base update only.
class EnemyShootCrouchedState : public EnemyBaseState
{
public:
    using EnemyBaseState::EnemyBaseState;
    const char* GetStateName() const override { return "EnemyShootCrouchedState"; }
};
