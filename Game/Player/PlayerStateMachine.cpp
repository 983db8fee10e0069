/*
 * Owns the player's state objects and moves control from one to the next. SetState merely stores a
 * request and its record; Update applies it through ApplyPendingSwitch and DoSetState, which exits
 * the old state and initialises the new one. The state objects live as long as the machine, so a
 * switch changes a pointer and allocates nothing here. Reset bypasses the request path, which is
 * how it can leave death.
 */
#include "Game/Player/PlayerStateMachine.h"

#include "Game/Gameplay/GameSpeedFactor.h"
#include "Game/Player/States/PlayerAimingState.h"
#include "Game/Player/States/PlayerContextActionState.h"
#include "Game/Player/States/PlayerDeathState.h"
#include "Game/Player/States/PlayerGrabbedByEnemyState.h"
#include "Game/Player/States/PlayerGrabbedEnemyState.h"
#include "Game/Player/States/PlayerHitState.h"
#include "Game/Player/States/PlayerMeleeState.h"
#include "Game/Player/States/PlayerMovementState.h"
#include "Game/Player/States/PlayerRemoteControlState.h"
#include "Game/Player/States/PlayerStateDestroySymbols.h"
#include "Game/Player/States/PlayerWindAffectionState.h"

PlayerStateMachine::PlayerStateMachine(Player* player)
{
    // The shared base data must exist before any state is constructed, and the destructor releases
    // it after the last state is deleted.
    PlayerBaseState::Create(player, this);
    deathState = new PlayerDeathState();
    hitState = new PlayerHitState();
    movementState = new PlayerMovementState();
    contextActionState = new PlayerContextActionState();
    remoteControlState = new PlayerRemoteControlState();
    windAffectionState = new PlayerWindAffectionState();
    meleeState = new PlayerMeleeState();
    grabbedEnemyState = new PlayerGrabbedEnemyState();
    grabbedByEnemyState = new PlayerGrabbedByEnemyState();
    destroySymbols = new PlayerStateDestroySymbols();
    aimingState = new PlayerAimingState();
    state = movementState;
    // Init is called directly: currentState already is STATE_MOVEMENT, so a request for it would
    // be skipped as no change.
    state->Init({STATE_MOVEMENT, nullptr});
}

PlayerStateMachine::~PlayerStateMachine()
{
    delete nextSwitchInfo;
    delete movementState;
    delete hitState;
    delete deathState;
    delete contextActionState;
    delete remoteControlState;
    delete windAffectionState;
    delete meleeState;
    delete grabbedEnemyState;
    delete grabbedByEnemyState;
    delete destroySymbols;
    delete aimingState;
    PlayerBaseState::Destroy();
}

void PlayerStateMachine::SetState(State newState, PlayerStateSwitchInfo* info)
{
    if (currentState == STATE_DEATH)
    {
        // Ownership came with the call, so a refused record is deleted here or it would leak.
        delete info;
        return;
    }
    // Passing the record that is already pending must not free it, since it is stored again below.
    if (nextSwitchInfo != info)
        delete nextSwitchInfo;
    nextSwitchInfo = info;
    // Asking for the state that is already running cancels a pending switch, because
    // ApplyPendingSwitch then sees no difference.
    nextState = newState;
}

void PlayerStateMachine::ApplyPendingSwitch()
{
    if (currentState == nextState || currentState == STATE_DEATH)
        return;
    DoSetState(nextState, nextSwitchInfo);
    // The record outlives both Exit and Init, which receive it by pointer; a state that keeps the
    // pointer would be left with freed memory.
    delete nextSwitchInfo;
    nextSwitchInfo = nullptr;
}

void PlayerStateMachine::Update(float dt)
{
    ApplyPendingSwitch();
    if (state)
        state->Update(dt);
    ApplyPendingSwitch();
}

void PlayerStateMachine::Render()
{
    if (state)
        state->Render();
}

void PlayerStateMachine::DoSetState(State newState, PlayerStateSwitchInfo* info)
{
    if (newState == currentState || currentState == STATE_DEATH)
        return;
    // The target is looked up before Exit, so a value without a state object, such as
    // STATE_UNKNOWN, leaves the running state undisturbed.
    PlayerBaseState* next = GetStateImplementation(newState);
    if (!next)
        return;
    const State old = currentState;
    if (state)
        state->Exit({newState, info});
    state = next;
    if (old == STATE_REMOTECONTROL)
        GameSpeedFactor::Instance().SetAccelerationMode(false);
    state->Init({old, info});
    // Set last: during Exit and Init, currentState still names the old state.
    currentState = newState;
}

void PlayerStateMachine::Reset()
{
    delete nextSwitchInfo;
    nextSwitchInfo = nullptr;
    currentState = STATE_MOVEMENT;
    nextState = STATE_MOVEMENT;
    // The running state is exited even if it is the movement state, so its Init below starts
    // afresh.
    if (state)
        state->Exit({STATE_MOVEMENT, nullptr});
    state = movementState;
    state->Init({STATE_MOVEMENT, nullptr});
}

void PlayerStateMachine::OnParametersChanged()
{
    // Idle states are told too, as they may run later with the new values. A new state must be
    // added here, in the constructor, the destructor and GetStateImplementation.
    PlayerBaseState* const states[] = {deathState,         hitState,          movementState,    contextActionState,
                                       remoteControlState, windAffectionState, meleeState,      grabbedEnemyState,
                                       grabbedByEnemyState, destroySymbols,   aimingState};
    for (PlayerBaseState* each : states)
        each->OnParametersChanged();
}

const char* PlayerStateMachine::GetStateName(State which)
{
    // Indexed by the enum value, so the order must match State: STATE_MELEE is 6 and finds
    // "melee".
    static const char* const names[STATE_COUNT] = {"death",         "hit",
                                                  "movement",      "context action",
                                                  "remote control", "wind affection",
                                                  "melee",         "grabbed enemy",
                                                  "grabbed by enemy", "destroy symbols",
                                                  "aiming"};
    return which >= 0 && which < STATE_COUNT ? names[which] : "unknown";
}

PlayerBaseState* PlayerStateMachine::GetStateImplementation(State which) const
{
    switch (which)
    {
    case STATE_DEATH: return deathState;
    case STATE_HIT: return hitState;
    case STATE_MOVEMENT: return movementState;
    case STATE_CONTEXTACTION: return contextActionState;
    case STATE_REMOTECONTROL: return remoteControlState;
    case STATE_WIND_AFFECTION: return windAffectionState;
    case STATE_MELEE: return meleeState;
    case STATE_GRABBED_ENEMY: return grabbedEnemyState;
    case STATE_GRABBED_BY_ENEMY: return grabbedByEnemyState;
    case STATE_DESTROY_SYMBOLS: return destroySymbols;
    case STATE_AIMING: return aimingState;
    default: return nullptr;
    }
}
