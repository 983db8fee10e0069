#include "Library/Util/StateMachine.h"

void StateMachine::SetState(unsigned state)
{
    nextState = state;
    stateChange = true;
}

void StateMachine::UpdateMachine(float dt)
{
    HandleStateChange(dt);
    if (init)
    {
        States(STATEMACHINE_EVENT_UPDATE, DoGetState(), dt);
    }
    else
    {
        States(STATEMACHINE_EVENT_FIRST_UPDATE, DoGetState(), dt);
        init = true;
    }
    dt = 0.0f;
    // A switch requested during the update is carried out in the same frame.
    HandleStateChange(dt);
}

void StateMachine::HandleStateChange(float& dt)
{
    for (int switches = 0; stateChange && switches < MAX_SWITCHES_PER_PASS; ++switches)
    {
        stateChange = false;
        States(STATEMACHINE_EVENT_LEAVE, DoGetState(), dt);
        dt = 0.0f; // only the first leave of a call sees the frame time
        // Read after the leave event: a SetState while leaving redirects this switch.
        DoSetState(nextState);
        States(STATEMACHINE_EVENT_ENTER, DoGetState(), 0.0f);
    }
}
