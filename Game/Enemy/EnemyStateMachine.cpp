/*
 * Creates an enemy's state objects and moves it from one to the next. SetState and
 * SetStateAndRestartIfCurrentState go through Request, which records the target in nextState, the
 * arguments in nextSwitchInfo and the restart flag. ApplyPendingSwitch, called before and after
 * the running state's Update, hands them to DoSetState for the Exit and Init calls. An info record
 * is deleted here whether its request is refused, replaced or carried out. Death is final for
 * requests; among these methods only Reset leads out of it.
 */
#include "Game/Enemy/EnemyStateMachine.h"

#include "Game/Enemy/Enemy.h"
#include "Game/Enemy/EnemyStates/EnemyAnimationState.h"
#include "Game/Enemy/EnemyStates/EnemyBossStates.h"
#include "Game/Enemy/EnemyStates/EnemyCampBossStates.h"
#include "Game/Enemy/EnemyStates/EnemyFadeState.h"
#include "Game/Enemy/EnemyStates/EnemyHitState.h"
#include "Game/Enemy/EnemyStates/EnemyIdleState.h"
#include "Game/Enemy/EnemyStates/EnemyJumpState.h"
#include "Game/Enemy/EnemyStates/EnemyMeleeState.h"
#include "Game/Enemy/EnemyStates/EnemyMonkAttackStates.h"
#include "Game/Enemy/EnemyStates/EnemyMoveBaseState.h"
#include "Game/Enemy/EnemyStates/EnemyMovePhasingState.h"
#include "Game/Enemy/EnemyStates/EnemyParticleTestingState.h"
#include "Game/Enemy/EnemyStates/EnemyPhaseStates.h"
#include "Game/Enemy/EnemyStates/EnemyQuickMeleeState.h"
#include "Game/Enemy/EnemyStates/EnemyShootCrouchedState.h"
#include "Game/Enemy/EnemyStates/EnemySummitAttackStates.h"
#include "Game/Enemy/EnemyStates/EnemySummitFlightStates.h"
#include "Game/Enemy/EnemyStates/EnemySummitLightningStates.h"
#include "Library/Debug/Debug.h"

namespace
{
// Names for reports about states the enemy does not have.
const char* const stateEnumeratorNames[EnemyStateMachine::STATE_UNKNOWN + 1] = {
    "STATE_IDLE",         "STATE_HIT",         "STATE_TELEPORT",       "STATE_DEATH",
    "STATE_PASSIVE",      "STATE_FADE",        "STATE_RETREAT",        "STATE_PARTICLE_TESTING",
    "STATE_MOVE_PHASING", "STATE_MOVE_DIRECT", "STATE_MOVE_PASSIVE",   "STATE_QUICK_MELEE",
    "STATE_MELEE",        "STATE_GRABBED",     "STATE_HOLD",           "STATE_WANDERAROUND",
    "STATE_SHOOT",        "STATE_DRIVEBY",     "STATE_HOLD_DISTANCE",  "STATE_DODGE_AIM",
    "STATE_GRABBER",      "STATE_PHASE",       "STATE_FROZEN",         "STATE_BOSSDRIVEBY",
    "STATE_JUMP",         "STATE_PUSH",        "STATE_LIGHTNING",      "STATE_LIGHTNING_SUMMIT",
    "STATE_RESPAWNMINIONS", "STATE_WINDBLOW",  "STATE_SMASH_MELEE",    "STATE_STRAFE",
    "STATE_SWOOP",        "STATE_RECHARGE",    "STATE_SUMMIT_DEATH",   "STATE_ANIMATION",
    "STATE_SHOOT_CROUCHED", "STATE_COUNT",     "STATE_UNKNOWN",
};

// Every value from STATE_IDLE to STATE_SHOOT_CROUCHED has a case. A new enumerator needs one too,
// and its name in the table above at the same index; without the case its slot stays empty and
// HasState reports false.
EnemyBaseState* NewEnemyState(EnemyStateMachine::State state, Enemy* owner, EnemyStateMachine* machine)
{
    using M = EnemyStateMachine;
    switch (state)
    {
    case M::STATE_IDLE: return new EnemyIdleState(owner, machine);
    case M::STATE_HIT: return new EnemyHitState(owner, machine);
    case M::STATE_TELEPORT: return new EnemyTeleportState(owner, machine);
    case M::STATE_DEATH: return new EnemyDeathState(owner, machine);
    case M::STATE_PASSIVE: return new EnemyPassiveState(owner, machine);
    case M::STATE_FADE: return new EnemyFadeState(owner, machine);
    case M::STATE_RETREAT: return new EnemyRetreatState(owner, machine);
    case M::STATE_PARTICLE_TESTING: return new EnemyParticleTestingState(owner, machine);
    case M::STATE_MOVE_PHASING: return new EnemyMovePhasingState(owner, machine);
    case M::STATE_MOVE_DIRECT: return new EnemyMoveDirectState(owner, machine);
    case M::STATE_MOVE_PASSIVE: return new EnemyMovePassiveState(owner, machine);
    case M::STATE_QUICK_MELEE: return new EnemyQuickMeleeState(owner, machine);
    case M::STATE_MELEE: return new EnemyMeleeState(owner, machine);
    case M::STATE_GRABBED: return new EnemyGrabbedState(owner, machine);
    case M::STATE_HOLD: return new EnemyHoldState(owner, machine);
    case M::STATE_WANDERAROUND: return new EnemyWanderaroundState(owner, machine);
    case M::STATE_SHOOT: return new EnemyShootState(owner, machine);
    case M::STATE_DRIVEBY: return new EnemyDrivebyAttackState(owner, machine);
    case M::STATE_HOLD_DISTANCE: return new EnemyHoldDistanceState(owner, machine);
    case M::STATE_DODGE_AIM: return new EnemyDodgeAimState(owner, machine);
    case M::STATE_GRABBER: return new EnemyGrabberState(owner, machine);
    case M::STATE_PHASE: return new EnemyPhaseState(owner, machine);
    case M::STATE_FROZEN: return new EnemyFreezedState(owner, machine);
    case M::STATE_BOSSDRIVEBY: return new EnemyBossDrivebyAttackState(owner, machine);
    case M::STATE_JUMP: return new EnemyJumpState(owner, machine);
    case M::STATE_PUSH: return new EnemyPushState(owner, machine);
    case M::STATE_LIGHTNING: return new EnemyLightningState(owner, machine);
    case M::STATE_LIGHTNING_SUMMIT: return new EnemyLightningSummitState(owner, machine);
    case M::STATE_RESPAWNMINIONS: return new EnemyRespawnMinionsState(owner, machine);
    case M::STATE_WINDBLOW: return new EnemyWindblowState(owner, machine);
    case M::STATE_SMASH_MELEE: return new EnemySmashMeleeState(owner, machine);
    case M::STATE_STRAFE: return new EnemyStrafeState(owner, machine);
    case M::STATE_SWOOP: return new EnemySwoopState(owner, machine);
    case M::STATE_RECHARGE: return new EnemyRechargeState(owner, machine);
    case M::STATE_SUMMIT_DEATH: return new SummitBossDeathState(owner, machine);
    case M::STATE_ANIMATION: return new EnemyAnimationState(owner, machine);
    case M::STATE_SHOOT_CROUCHED: return new EnemyShootCrouchedState(owner, machine);
    default: return nullptr;
    }
}

// STATE_COUNT and STATE_UNKNOWN are excluded, so a value that passes can index enemyStates.
bool IsValidState(EnemyStateMachine::State state)
{
    return state >= EnemyStateMachine::STATE_IDLE && state < EnemyStateMachine::STATE_COUNT;
}
} // namespace

EnemyStateMachine::EnemyStateMachine(Enemy* owner) : enemy(owner)
{
    // Only idle exists after construction; other states must be added with CreateState before a
    // request for them is accepted.
    CreateState(STATE_IDLE, owner);
    state = enemyStates[STATE_IDLE];
    state->Init({STATE_UNKNOWN, nullptr});
}

// The running state gets no Exit here. The last delete frees the record of a request that was
// still pending.
EnemyStateMachine::~EnemyStateMachine()
{
    for (EnemyBaseState*& object : enemyStates)
    {
        delete object;
        object = nullptr;
    }
    delete nextSwitchInfo;
}

// Only the slot is filled: the new object gets no Init and the old one no Exit, even if that state
// is running.
void EnemyStateMachine::CreateState(State which, Enemy* owner)
{
    if (!IsValidState(which))
        return;
    EnemyBaseState* made = NewEnemyState(which, owner, this);
    if (state == enemyStates[which])
        state = made; // the running object is replaced, never left dangling
    delete enemyStates[which];
    enemyStates[which] = made;
}

// The newest request wins, replacing a pending target, record and restart flag together. Example:
// SetState for STATE_MELEE and then for STATE_HIT before the next switch deletes the melee record
// and enters only STATE_HIT. The caller must not use info after the call, since a refusal has
// already deleted it.
bool EnemyStateMachine::Request(State requested, EnemyStateSwitchInfo* info, bool restart, const char* refusal)
{
    if (!HasState(requested))
    {
        Warning("Enemy '%s': no state %s to switch to\n", enemy ? enemy->GetName() : "",
                GetStateName(requested));
        delete info;
        return false;
    }
    if (currentState == STATE_DEATH || nextState == STATE_DEATH)
    {
        // The warning is for a request that arrives while death is still pending; a repeated death
        // request, or one made once death is running, is refused silently.
        if (requested != STATE_DEATH && currentState != STATE_DEATH)
        {
            Warning("%s", refusal);
            Warning("currently in %s state\n", state ? state->GetStateName() : "");
        }
        delete info;
        return false;
    }
    // Handing in the record that is already pending must not free it before it is stored again.
    if (nextSwitchInfo != info)
        delete nextSwitchInfo;
    nextSwitchInfo = info;
    nextState = requested;
    restartIfNecessary = restart;
    return true;
}

bool EnemyStateMachine::SetState(State requested, EnemyStateSwitchInfo* info)
{
    return Request(requested, info, false, "ENEMY ERROR, setting state in death state!!!!\n");
}

bool EnemyStateMachine::SetStateAndRestartIfCurrentState(State requested, EnemyStateSwitchInfo* info)
{
    return Request(requested, info, true, "ENEMY ERROR, SetStateAndRestartIfCurrentState in death state!!!!\n");
}

void EnemyStateMachine::DoSetState(State requested, EnemyStateSwitchInfo* info)
{
    // The record is ours from here: a request made from Exit or Init must not delete it under them.
    if (nextSwitchInfo == info)
        nextSwitchInfo = nullptr;
    if (requested != currentState || restartIfNecessary)
    {
        // Exit still sees the old currentState, while Init sees the new one. Both get the same
        // record, which is deleted right after, so a state must not keep the pointer.
        if (state != nullptr)
            state->Exit({requested, info});
        const State previous = currentState;
        state = enemyStates[requested];
        currentState = requested;
        if (state != nullptr)
            state->Init({previous, info});
    }
    delete info;
    restartIfNecessary = false;
}

void EnemyStateMachine::Update(float dt)
{
    // Start conditions run first, so a switch requested there is entered by the call below in the
    // same frame.
    if (enemy != nullptr && enemy->IsActive() && enemy->IsEnabled())
        UpdateCheckStartCondition(dt);
    ApplyPendingSwitch();
    // The testing state is updated in place of the current one, whether or not it was entered. A
    // request it makes waits for the next Update.
    if (overrideForParticleTesting && enemyStates[STATE_PARTICLE_TESTING] != nullptr)
    {
        enemyStates[STATE_PARTICLE_TESTING]->Update(dt);
        return;
    }
    if (state != nullptr)
        state->Update(dt);
    // A request made during the state's Update takes effect in the same frame; the new state is
    // initialised now and has its first Update in the next one.
    ApplyPendingSwitch();
}

// Makes one switch at most. A request that comes from the Exit or Init it causes stays pending
// until the next call, so two states cannot bounce back and forth without end.
void EnemyStateMachine::ApplyPendingSwitch()
{
    if (currentState != nextState || restartIfNecessary)
    {
        DoSetState(nextState, nextSwitchInfo);
        return;
    }
    // A request for the running state without restart is done: nothing to enter.
    delete nextSwitchInfo;
    nextSwitchInfo = nullptr;
}

// Each created state is drawn, not just the running one, in the order of the enum.
void EnemyStateMachine::Render()
{
    for (EnemyBaseState* object : enemyStates)
        if (object != nullptr)
            object->Render();
}

void EnemyStateMachine::Reset()
{
    // A dead enemy brought back (a boss's minions) is reset from its death on
    // purpose: a note, not a warning.
    if (currentState == STATE_DEATH || nextState == STATE_DEATH)
        Message("Resetting from deathstate\n");
    if (state != nullptr)
        state->Exit({STATE_IDLE, nullptr});
    // The fields are written directly because Request would refuse to leave death. This also
    // overrides the target of a request made by the Exit above.
    currentState = STATE_IDLE;
    nextState = STATE_IDLE;
    state = enemyStates[STATE_IDLE];
    // Idle is told STATE_IDLE as the previous state, whatever was running.
    if (state != nullptr)
        state->Init({STATE_IDLE, nullptr});
    delete nextSwitchInfo;
    nextSwitchInfo = nullptr;
    restartIfNecessary = false;
}

bool EnemyStateMachine::HasState(State which) const
{
    return IsValidState(which) && enemyStates[which] != nullptr;
}

EnemyBaseState* EnemyStateMachine::GetStateImplementation(State which) const
{
    return IsValidState(which) ? enemyStates[which] : nullptr;
}

bool EnemyStateMachine::CheckCanStart(State which) const
{
    return HasState(which) && enemyStates[which]->CheckCanStart();
}

// Goes by nextState, which equals the running state when nothing is pending. A melee requested
// from idle therefore counts at once, and a running melee with idle requested no longer does.
// Quick melee and crouched shooting are not counted.
bool EnemyStateMachine::IsInAttackState() const
{
    switch (nextState)
    {
    case STATE_MELEE:
    case STATE_HOLD:
    case STATE_SHOOT:
    case STATE_DRIVEBY:
    case STATE_GRABBER:
    case STATE_BOSSDRIVEBY:
    case STATE_PUSH:
    case STATE_LIGHTNING:
    case STATE_LIGHTNING_SUMMIT:
    case STATE_SMASH_MELEE: return true;
    default: return false;
    }
}

void EnemyStateMachine::UpdateCheckStartCondition(float dt)
{
    for (EnemyBaseState* object : enemyStates)
        if (object != nullptr)
            object->UpdateCheckStartCondition(dt);
}

// The range is wider than that of IsValidState: STATE_COUNT and STATE_UNKNOWN have names too, so
// Request can report them.
const char* EnemyStateMachine::GetStateName(State which) const
{
    if (which < STATE_IDLE || which > STATE_UNKNOWN)
        return "?";
    return stateEnumeratorNames[which];
}
