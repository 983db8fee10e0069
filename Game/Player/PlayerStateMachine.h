#pragma once
// Decides which player state runs. Least form until the player is built: the
// running state, which readers compare with the state they care about.

class PlayerStateMachine
{
public:
    enum State
    {
        STATE_DEATH = 0,
        STATE_REMOTECONTROL = 1,
        STATE_MOVEMENT = 2,
        STATE_COUNT = 11,
    };

    State currentState = STATE_MOVEMENT;
    State nextState = STATE_MOVEMENT;
};
