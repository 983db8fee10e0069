#pragma once
// The enemy states still to be built: each answers its name and runs only
// the shared per-frame work of the base.

#include "Game/Enemy/EnemyStates/EnemyBaseState.h"


// Least form until its behaviour is built: the base update only.
class EnemyLightningSummitState : public EnemyBaseState
{
public:
    using EnemyBaseState::EnemyBaseState;
    const char* GetStateName() const override { return "EnemyLightningSummitState"; }
};

// Least form until its behaviour is built: the base update only.
class EnemyWindblowState : public EnemyBaseState
{
public:
    using EnemyBaseState::EnemyBaseState;
    const char* GetStateName() const override { return "EnemyWindblowState"; }
};

// Least form until its behaviour is built: the base update only.
class EnemySmashMeleeState : public EnemyBaseState
{
public:
    using EnemyBaseState::EnemyBaseState;
    const char* GetStateName() const override { return "EnemySmashMeleeState"; }
};

// Least form until its behaviour is built: the base update only.
class EnemyStrafeState : public EnemyBaseState
{
public:
    using EnemyBaseState::EnemyBaseState;
    const char* GetStateName() const override { return "EnemyStrafeState"; }
};

// Least form until its behaviour is built: the base update only.
class EnemySwoopState : public EnemyBaseState
{
public:
    using EnemyBaseState::EnemyBaseState;
    const char* GetStateName() const override { return "EnemySwoopState"; }
};

// Least form until its behaviour is built: the base update only.
class SummitBossDeathState : public EnemyBaseState
{
public:
    using EnemyBaseState::EnemyBaseState;
    const char* GetStateName() const override { return "SummitBossDeathState"; }
};
