/*
 * Pins down the order of events StateMachine sends and when a requested switch takes effect.
 * Machine records each event it receives and holds the state number itself, so a test drives the
 * base class through SetState, HandleStateChange or UpdateMachine and then reads the list back. A
 * request waits until one of the two processing calls runs, and an event handler may request a
 * further switch. Where the first update would get in the way, a test runs it beforehand and
 * clears the list.
 */
#include "Library/Util/StateMachine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

struct Event
{
    StateMachine::StateMachineEvent event;
    unsigned state;
    float dt;
};

class Machine : public StateMachine
{
public:
    std::vector<Event> events;
    unsigned current = 0;
    bool alwaysSwitch = false;
    int firstUpdateTarget = -1;

protected:
    bool States(StateMachineEvent event, unsigned state, float dt) override
    {
        events.push_back({event, state, dt});
        // Each entry asks for the next state, so a request is left over however many switches one
        // pass carries out.
        if (event == STATEMACHINE_EVENT_ENTER && alwaysSwitch)
            SetState(state + 1);
        if (event == STATEMACHINE_EVENT_FIRST_UPDATE && firstUpdateTarget >= 0)
            SetState(static_cast<unsigned>(firstUpdateTarget));
        return true;
    }
    void DoSetState(unsigned state) override { current = state; }
    unsigned DoGetState() const override { return current; }
};

TEST(StateMachine, TheLastRequestBeforeAnUpdateWins)
{
    Machine m;
    m.UpdateMachine(0.1f);
    m.events.clear();
    m.SetState(5);
    m.SetState(7);
    float dt = 0.1f;
    m.HandleStateChange(dt);
    ASSERT_EQ(m.events.size(), 2u);
    EXPECT_EQ(m.events[0].event, StateMachine::STATEMACHINE_EVENT_LEAVE);
    EXPECT_EQ(m.events[0].state, 0u);
    EXPECT_EQ(m.events[1].event, StateMachine::STATEMACHINE_EVENT_ENTER);
    EXPECT_EQ(m.events[1].state, 7u);
    EXPECT_EQ(m.current, 7u);
}

TEST(StateMachine, AtMostElevenSwitchesPerPass)
{
    Machine m;
    m.alwaysSwitch = true;
    m.SetState(1);
    float dt = 0.0f;
    m.HandleStateChange(dt);
    // The pass enters states 1 to 11; entering 11 requests 12, which stays pending because the
    // limit is reached.
    EXPECT_EQ(m.current, 11u);
    EXPECT_TRUE(m.IsStateChangePending());
    m.events.clear();
    m.UpdateMachine(0.0f); // two passes of 11
    EXPECT_EQ(m.current, 33u);
    EXPECT_TRUE(m.IsStateChangePending());
}

TEST(StateMachine, TheFirstUpdateSendsOnlyTheFirstUpdateEvent)
{
    Machine m;
    m.UpdateMachine(0.5f);
    ASSERT_EQ(m.events.size(), 1u);
    EXPECT_EQ(m.events[0].event, StateMachine::STATEMACHINE_EVENT_FIRST_UPDATE);
    EXPECT_FLOAT_EQ(m.events[0].dt, 0.5f);
    m.events.clear();
    m.UpdateMachine(0.5f);
    ASSERT_EQ(m.events.size(), 1u);
    EXPECT_EQ(m.events[0].event, StateMachine::STATEMACHINE_EVENT_UPDATE);
}

TEST(StateMachine, ASwitchRequestedOnTheFirstUpdateRunsInTheSameCall)
{
    Machine m;
    m.firstUpdateTarget = 3;
    m.UpdateMachine(0.5f);
    ASSERT_EQ(m.events.size(), 3u);
    EXPECT_EQ(m.events[1].event, StateMachine::STATEMACHINE_EVENT_LEAVE);
    // The first update has already used up the 0.5, so the switch that follows it within the same
    // call sees no time.
    EXPECT_FLOAT_EQ(m.events[1].dt, 0.0f);
    EXPECT_EQ(m.events[2].event, StateMachine::STATEMACHINE_EVENT_ENTER);
    EXPECT_EQ(m.current, 3u);
}

TEST(StateMachine, APendingSwitchTakesTheFrameTimeFromTheUpdate)
{
    Machine m;
    m.UpdateMachine(0.0f);
    m.events.clear();
    m.SetState(2);
    m.UpdateMachine(0.02f);
    ASSERT_EQ(m.events.size(), 3u);
    EXPECT_EQ(m.events[0].event, StateMachine::STATEMACHINE_EVENT_LEAVE);
    // LEAVE gets the whole 0.02 and the later events of the same call get 0, so the frame time is
    // not counted twice.
    EXPECT_FLOAT_EQ(m.events[0].dt, 0.02f);
    EXPECT_EQ(m.events[1].event, StateMachine::STATEMACHINE_EVENT_ENTER);
    EXPECT_FLOAT_EQ(m.events[1].dt, 0.0f);
    EXPECT_EQ(m.events[2].event, StateMachine::STATEMACHINE_EVENT_UPDATE);
    EXPECT_FLOAT_EQ(m.events[2].dt, 0.0f);
}

} // namespace
