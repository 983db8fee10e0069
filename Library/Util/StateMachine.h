#pragma once
// A mix-in that gives a class a current state, a deferred state switch and one
// event callback for first update, entering, updating and leaving. Pending
// switches run before and after each update, at most 11 per pass.

class StateMachine
{
public:
    enum StateMachineEvent
    {
        STATEMACHINE_EVENT_FIRST_UPDATE = 0,
        STATEMACHINE_EVENT_ENTER = 1,
        STATEMACHINE_EVENT_UPDATE = 2,
        STATEMACHINE_EVENT_LEAVE = 3,
    };

    static constexpr int MAX_SWITCHES_PER_PASS = 11;

    StateMachine() = default;
    virtual ~StateMachine() = default;

    // Requests a switch; nothing happens until the next UpdateMachine (another
    // SetState replaces the target).
    void SetState(unsigned state);
    void UpdateMachine(float dt);
    void HandleStateChange(float& dt);

    bool IsStateChangePending() const { return stateChange; }
    unsigned GetNextState() const { return nextState; }

protected:
    // True when the derived class handled the event; the machine ignores it.
    virtual bool States(StateMachineEvent event, unsigned state, float dt) = 0;
    virtual void DoSetState(unsigned state) = 0;
    virtual unsigned DoGetState() const = 0;

private:
    unsigned nextState = 0;
    bool stateChange = false;
    bool init = false;
};
