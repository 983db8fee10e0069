#pragma once
// The enemy states still to be built: each answers its name and runs only
// the shared per-frame work of the base.

#include "Game/Enemy/EnemyStates/EnemyBaseState.h"

// Least form until its behaviour is built: the base update only.
class EnemyIdleState : public EnemyBaseState
{
public:
    using EnemyBaseState::EnemyBaseState;
    const char* GetStateName() const override { return "EnemyIdleState"; }
};

// Least form until its behaviour is built: the base update only.
class EnemyHitState : public EnemyBaseState
{
public:
    using EnemyBaseState::EnemyBaseState;
    const char* GetStateName() const override { return "EnemyHitState"; }
};

// Least form until its behaviour is built: the base update only.
class EnemyTeleportState : public EnemyBaseState
{
public:
    using EnemyBaseState::EnemyBaseState;
    const char* GetStateName() const override { return "EnemyTeleportState"; }
};

// Least form until its behaviour is built: the base update only.
class EnemyDeathState : public EnemyBaseState
{
public:
    using EnemyBaseState::EnemyBaseState;
    const char* GetStateName() const override { return "EnemyDeathState"; }
};

// Least form until its behaviour is built: the base update only.
class EnemyPassiveState : public EnemyBaseState
{
public:
    using EnemyBaseState::EnemyBaseState;
    const char* GetStateName() const override { return "EnemyPassiveState"; }
};

// Least form until its behaviour is built: the base update only.
class EnemyFadeState : public EnemyBaseState
{
public:
    using EnemyBaseState::EnemyBaseState;
    const char* GetStateName() const override { return "EnemyFadeState"; }
};

// Least form until its behaviour is built: the base update only.
class EnemyRetreatState : public EnemyBaseState
{
public:
    using EnemyBaseState::EnemyBaseState;
    const char* GetStateName() const override { return "EnemyRetreatState"; }
};

// Least form until its behaviour is built: the base update only.
class EnemyMovePhasingState : public EnemyBaseState
{
public:
    using EnemyBaseState::EnemyBaseState;
    const char* GetStateName() const override { return "EnemyMovePhasingState"; }
};

// Least form until its behaviour is built: the base update only.
class EnemyMoveDirectState : public EnemyBaseState
{
public:
    using EnemyBaseState::EnemyBaseState;
    const char* GetStateName() const override { return "EnemyMoveDirectState"; }
};

// Least form until its behaviour is built: the base update only.
class EnemyMovePassiveState : public EnemyBaseState
{
public:
    using EnemyBaseState::EnemyBaseState;
    const char* GetStateName() const override { return "EnemyMovePassiveState"; }
};

// Least form until its behaviour is built: the base update only.
class EnemyQuickMeleeState : public EnemyBaseState
{
public:
    using EnemyBaseState::EnemyBaseState;
    const char* GetStateName() const override { return "EnemyQuickMeleeState"; }
};

// Least form until its behaviour is built: the base update only.
class EnemyMeleeState : public EnemyBaseState
{
public:
    using EnemyBaseState::EnemyBaseState;
    const char* GetStateName() const override { return "EnemyMeleeState"; }
};

// Least form until its behaviour is built: the base update only.
class EnemyGrabbedState : public EnemyBaseState
{
public:
    using EnemyBaseState::EnemyBaseState;
    const char* GetStateName() const override { return "EnemyGrabbedState"; }
};

// Least form until its behaviour is built: the base update only.
class EnemyHoldState : public EnemyBaseState
{
public:
    using EnemyBaseState::EnemyBaseState;
    const char* GetStateName() const override { return "EnemyHoldState"; }
};

// Least form until its behaviour is built: the base update only.
class EnemyWanderaroundState : public EnemyBaseState
{
public:
    using EnemyBaseState::EnemyBaseState;
    const char* GetStateName() const override { return "EnemyWanderaroundState"; }
};

// Least form until its behaviour is built: the base update only.
class EnemyShootState : public EnemyBaseState
{
public:
    using EnemyBaseState::EnemyBaseState;
    const char* GetStateName() const override { return "EnemyShootState"; }
};

// Least form until its behaviour is built: the base update only.
class EnemyDrivebyAttackState : public EnemyBaseState
{
public:
    using EnemyBaseState::EnemyBaseState;
    const char* GetStateName() const override { return "EnemyDrivebyAttackState"; }
};

// Least form until its behaviour is built: the base update only.
class EnemyHoldDistanceState : public EnemyBaseState
{
public:
    using EnemyBaseState::EnemyBaseState;
    const char* GetStateName() const override { return "EnemyHoldDistanceState"; }
};

// Least form until its behaviour is built: the base update only.
class EnemyDodgeAimState : public EnemyBaseState
{
public:
    using EnemyBaseState::EnemyBaseState;
    const char* GetStateName() const override { return "EnemyDodgeAimState"; }
};

// Least form until its behaviour is built: the base update only.
class EnemyGrabberState : public EnemyBaseState
{
public:
    using EnemyBaseState::EnemyBaseState;
    const char* GetStateName() const override { return "EnemyGrabberState"; }
};

// Least form until its behaviour is built: the base update only.
class EnemyPhaseState : public EnemyBaseState
{
public:
    using EnemyBaseState::EnemyBaseState;
    const char* GetStateName() const override { return "EnemyPhaseState"; }
};

// Least form until its behaviour is built: the base update only.
class EnemyFreezedState : public EnemyBaseState
{
public:
    using EnemyBaseState::EnemyBaseState;
    const char* GetStateName() const override { return "EnemyFreezedState"; }
};

// Least form until its behaviour is built: the base update only.
class EnemyBossDrivebyAttackState : public EnemyBaseState
{
public:
    using EnemyBaseState::EnemyBaseState;
    const char* GetStateName() const override { return "EnemyBossDrivebyAttackState"; }
};

// Least form until its behaviour is built: the base update only.
class EnemyJumpState : public EnemyBaseState
{
public:
    using EnemyBaseState::EnemyBaseState;
    const char* GetStateName() const override { return "EnemyJumpState"; }
};

// Least form until its behaviour is built: the base update only.
class EnemyPushState : public EnemyBaseState
{
public:
    using EnemyBaseState::EnemyBaseState;
    const char* GetStateName() const override { return "EnemyPushState"; }
};

// Least form until its behaviour is built: the base update only.
class EnemyLightningState : public EnemyBaseState
{
public:
    using EnemyBaseState::EnemyBaseState;
    const char* GetStateName() const override { return "EnemyLightningState"; }
};

// Least form until its behaviour is built: the base update only.
class EnemyLightningSummitState : public EnemyBaseState
{
public:
    using EnemyBaseState::EnemyBaseState;
    const char* GetStateName() const override { return "EnemyLightningSummitState"; }
};

// Least form until its behaviour is built: the base update only.
class EnemyRespawnMinionsState : public EnemyBaseState
{
public:
    using EnemyBaseState::EnemyBaseState;
    const char* GetStateName() const override { return "EnemyRespawnMinionsState"; }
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
class EnemyRechargeState : public EnemyBaseState
{
public:
    using EnemyBaseState::EnemyBaseState;
    const char* GetStateName() const override { return "EnemyRechargeState"; }
};

// Least form until its behaviour is built: the base update only.
class SummitBossDeathState : public EnemyBaseState
{
public:
    using EnemyBaseState::EnemyBaseState;
    const char* GetStateName() const override { return "SummitBossDeathState"; }
};

// Least form until its behaviour is built: the base update only.
class EnemyShootCrouchedState : public EnemyBaseState
{
public:
    using EnemyBaseState::EnemyBaseState;
    const char* GetStateName() const override { return "EnemyShootCrouchedState"; }
};
