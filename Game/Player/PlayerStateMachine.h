#pragma once
// Decides which player state runs. Every change is a request applied at a
// fixed point of the frame (before and after the running state's update),
// so a state may ask for its successor from inside its own update. Death is
// final: once dead, every request is dropped until Reset.

class Player;
class PlayerBaseState;
class PlayerDeathState;
class PlayerHitState;
class PlayerMovementState;
class PlayerContextActionState;
class PlayerRemoteControlState;
class PlayerWindAffectionState;
class PlayerMeleeState;
class PlayerGrabbedEnemyState;
class PlayerGrabbedByEnemyState;
class PlayerStateDestroySymbols;
class PlayerAimingState;

// Arguments a requester hands to the new state's Init (the records are in
// PlayerStateSwitchInfo.h). The machine owns a record from the request on and
// deletes it right after the switch.
class PlayerStateSwitchInfo
{
public:
    PlayerStateSwitchInfo() = default;
    PlayerStateSwitchInfo(const PlayerStateSwitchInfo&) = default;
    PlayerStateSwitchInfo& operator=(const PlayerStateSwitchInfo&) = default;
    virtual ~PlayerStateSwitchInfo() = default;
};

class PlayerStateMachine
{
public:
    enum State
    {
        STATE_DEATH = 0,
        STATE_HIT = 1,
        STATE_MOVEMENT = 2,
        STATE_CONTEXTACTION = 3,
        STATE_REMOTECONTROL = 4,
        STATE_WIND_AFFECTION = 5,
        STATE_MELEE = 6,
        STATE_GRABBED_ENEMY = 7,
        STATE_GRABBED_BY_ENEMY = 8,
        STATE_DESTROY_SYMBOLS = 9,
        STATE_AIMING = 10,
        STATE_COUNT = 11,
        STATE_UNKNOWN = 12,
    };

    // Creates the shared base-state data and the eleven states, and starts
    // the movement state.
    explicit PlayerStateMachine(Player* player);
    ~PlayerStateMachine();
    PlayerStateMachine(const PlayerStateMachine&) = delete;
    PlayerStateMachine& operator=(const PlayerStateMachine&) = delete;

    // Takes ownership of info (may be null). The newest request wins.
    void SetState(State newState, PlayerStateSwitchInfo* info);
    void Update(float dt);
    void Render();
    // Back to the movement state, also out of death.
    void Reset();
    void OnParametersChanged();
    // The object of a state; null outside 0..10.
    PlayerBaseState* GetStateImplementation(State which) const;
    // For the run account: "movement", "death"...; "unknown" outside 0..10.
    static const char* GetStateName(State which);

    State currentState = STATE_MOVEMENT;
    PlayerBaseState* state = nullptr;
    State nextState = STATE_MOVEMENT;
    PlayerStateSwitchInfo* nextSwitchInfo = nullptr;

    PlayerDeathState* deathState = nullptr;
    PlayerHitState* hitState = nullptr;
    PlayerMovementState* movementState = nullptr;
    PlayerContextActionState* contextActionState = nullptr;
    PlayerRemoteControlState* remoteControlState = nullptr;
    PlayerWindAffectionState* windAffectionState = nullptr;
    PlayerMeleeState* meleeState = nullptr;
    PlayerGrabbedEnemyState* grabbedEnemyState = nullptr;
    PlayerGrabbedByEnemyState* grabbedByEnemyState = nullptr;
    PlayerStateDestroySymbols* destroySymbols = nullptr;
    PlayerAimingState* aimingState = nullptr;

private:
    void ApplyPendingSwitch();
    void DoSetState(State newState, PlayerStateSwitchInfo* info);
};
