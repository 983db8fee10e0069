// The player's state machine: requests are applied before and after the
// running state's update, the newest wins and the machine owns and frees the
// records; the running state is never re-entered; death drops every request
// until Reset.
#include "Game/Gameplay/GameSpeedFactor.h"
#include "Game/Player/PlayerStateSwitchInfo.h"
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
#include "tests/Game/Player/PlayerFixture.h"


namespace
{

// A record that counts its deletion.
class CountedInfo : public PlayerStateSwitchInfo
{
public:
    // The counter belongs to the test and must outlive the record, which writes to it when it is
    // deleted.
    explicit CountedInfo(int* deletions_) : deletions(deletions_) {}
    // The machine deletes the record through its base type, and the virtual destructor brings that
    // deletion here.
    ~CountedInfo() override { ++*deletions; }
    int* deletions;
};

using State = PlayerStateMachine;

// Drives the machine directly with chosen time steps; an update of 0 s carries out a pending
// switch without letting time pass in the states.
class PlayerStateMachineTest : public PlayerTest
{
protected:
    PlayerStateMachine& machine = *player->stateMachine;
    PlayerMovementState& movement = *machine.movementState;
};

// Both requests are made before any update, so the remote control state is never entered and its
// record is freed unused.
TEST_F(PlayerStateMachineTest, OfTwoRequestsTheSecondWinsAndTheFirstRecordIsFreed)
{
    int deletions = 0;
    machine.SetState(State::STATE_REMOTECONTROL, new CountedInfo(&deletions));
    machine.SetState(State::STATE_HIT, new CountedInfo(&deletions));
    EXPECT_EQ(deletions, 1) << "the first record goes at once";
    EXPECT_EQ(machine.nextState, State::STATE_HIT);
    // A single update does it all: the switch to the hit state, the freeing of its record, the
    // state's own update and the switch back to movement that it asks for.
    machine.Update(0.0f);
    EXPECT_EQ(deletions, 2) << "the second goes right after its switch";
    EXPECT_EQ(machine.nextSwitchInfo, nullptr);
    // A hit without its record has no reaction: back to movement in its update.
    EXPECT_EQ(machine.currentState, State::STATE_MOVEMENT);
}

TEST_F(PlayerStateMachineTest, RequestingTheRunningStateCallsNoInit)
{
    // Any value but 0 will do: if it survives the update, Init was not called.
    movement.canMeleeTimer = 5.0f; // Init would clear it
    int deletions = 0;
    machine.SetState(State::STATE_MOVEMENT, new CountedInfo(&deletions));
    machine.Update(0.0f);
    EXPECT_EQ(machine.currentState, State::STATE_MOVEMENT);
    EXPECT_FLOAT_EQ(movement.canMeleeTimer, 5.0f);
    EXPECT_EQ(deletions, 0) << "the record waits for a switch that never comes";
    // This also frees the record while its counter still exists; left pending, it would later
    // write to a local of a finished test.
    machine.SetState(State::STATE_MOVEMENT, nullptr);
    EXPECT_EQ(deletions, 1) << "replaced by the next request";
}

// Death has to hold against requests of several kinds, and their records must not leak although no
// switch takes them.
TEST_F(PlayerStateMachineTest, InDeathEveryRequestIsDroppedAndFreedUntilReset)
{
    machine.SetState(State::STATE_DEATH, nullptr);
    machine.Update(0.0f);
    ASSERT_EQ(machine.currentState, State::STATE_DEATH);
    int deletions = 0;
    // The update after each request gives the machine its chance to switch, so it is shown to stay
    // in death and not merely to postpone the request.
    for (State::State request : {State::STATE_MOVEMENT, State::STATE_HIT, State::STATE_AIMING})
    {
        machine.SetState(request, new CountedInfo(&deletions));
        machine.Update(0.0f);
        EXPECT_EQ(machine.currentState, State::STATE_DEATH);
    }
    EXPECT_EQ(deletions, 3);
    EXPECT_EQ(machine.nextState, State::STATE_DEATH);

    movement.canMeleeTimer = 5.0f;
    // Reset is the way out of death. It enters movement through Init, which is why the 5 s set
    // above are gone.
    machine.Reset();
    EXPECT_EQ(machine.currentState, State::STATE_MOVEMENT);
    EXPECT_EQ(machine.nextState, State::STATE_MOVEMENT);
    EXPECT_EQ(machine.state, machine.GetStateImplementation(State::STATE_MOVEMENT));
    EXPECT_FLOAT_EQ(movement.canMeleeTimer, 0.0f) << "the movement state was entered again";
}

TEST_F(PlayerStateMachineTest, ASuccessorRequestedInAnUpdateIsEnteredBeforeTheFrameEndsAndSeesItsPredecessor)
{
    // The flag is static and decides whether Init sets the locks; after a wall hit both would be 0
    // and the checks below would fail.
    PlayerBaseState::hitWall = false;
    machine.SetState(State::STATE_MELEE, nullptr);
    // A first strike runs 0.375 s of preparation, 0.435 s of action and
    // 0.19 s after; its after-phase asks for movement when it runs out.
    for (int frame = 0; frame < 3; ++frame)
        machine.Update(0.5f);
    EXPECT_EQ(machine.currentState, State::STATE_MELEE);
    // The strike's phases add up to 1 s, yet it takes four updates of 0.5 s to leave it. The
    // number of updates matters here as well as the time, so another step size needs a new count.
    machine.Update(0.5f);
    // Switched after the update, and the movement state's Init saw the melee
    // state (the swing locks).
    EXPECT_EQ(machine.currentState, State::STATE_MOVEMENT);
    EXPECT_FLOAT_EQ(movement.canMeleeTimer, 0.6f);
    EXPECT_FLOAT_EQ(movement.canRunAgainTimer, 0.3f);
}

// The rows stand in the order of the enum, so a row's index is the value its state must have.
// Inserting a state in the middle would shift the rest and fail here.
TEST_F(PlayerStateMachineTest, StatesAreFoundByTheirValues)
{
    const struct
    {
        State::State state;
        const PlayerBaseState* object;
        const char* name;
    } rows[] = {{State::STATE_DEATH, machine.deathState, "death"},
                {State::STATE_HIT, machine.hitState, "hit"},
                {State::STATE_MOVEMENT, machine.movementState, "movement"},
                {State::STATE_CONTEXTACTION, machine.contextActionState, "context action"},
                {State::STATE_REMOTECONTROL, machine.remoteControlState, "remote control"},
                {State::STATE_WIND_AFFECTION, machine.windAffectionState, "wind affection"},
                {State::STATE_MELEE, machine.meleeState, "melee"},
                {State::STATE_GRABBED_ENEMY, machine.grabbedEnemyState, "grabbed enemy"},
                {State::STATE_GRABBED_BY_ENEMY, machine.grabbedByEnemyState, "grabbed by enemy"},
                {State::STATE_DESTROY_SYMBOLS, machine.destroySymbols, "destroy symbols"},
                {State::STATE_AIMING, machine.aimingState, "aiming"}};
    for (const auto& row : rows)
    {
        // The index comes from the row's address, so the loop has to take the rows by reference; a
        // copy would lie outside the array.
        EXPECT_EQ(static_cast<int>(row.state), static_cast<int>(&row - rows)) << "values are fixed";
        ASSERT_NE(row.object, nullptr) << row.name;
        EXPECT_EQ(machine.GetStateImplementation(row.state), row.object) << row.name;
        EXPECT_STREQ(State::GetStateName(row.state), row.name);
    }
    // Values that name no state give null and a printable name, so a caller has to check the
    // pointer before using it.
    EXPECT_EQ(machine.GetStateImplementation(State::STATE_COUNT), nullptr);
    EXPECT_EQ(machine.GetStateImplementation(State::STATE_UNKNOWN), nullptr);
    EXPECT_STREQ(State::GetStateName(State::STATE_COUNT), "unknown");
}

// Follows one fast forward through two switches: from context action to remote control, where it
// must go on, and from remote control to movement, where it must end.
TEST_F(PlayerStateMachineTest, LeavingRemoteControlEndsTheFastForwardLeavingAContextActionDoesNot)
{
    GameSpeedFactor& speed = GameSpeedFactor::Instance();
    machine.SetState(State::STATE_CONTEXTACTION, new PlayerContextActionSwitchInfo(false));
    machine.Update(0.0f);
    ASSERT_EQ(machine.currentState, State::STATE_CONTEXTACTION);
    // Switched on while the context action runs, so the next switch shows whether leaving that
    // state touches it.
    speed.SetAccelerationMode(true);
    machine.SetState(State::STATE_REMOTECONTROL, new PlayerRemoteControlSwitchInfo(false));
    machine.Update(0.0f);
    ASSERT_EQ(machine.currentState, State::STATE_REMOTECONTROL);
    EXPECT_TRUE(speed.IsAccelerationMode()) << "a context action handed over";
    machine.SetState(State::STATE_MOVEMENT, nullptr);
    machine.Update(0.0f);
    EXPECT_EQ(machine.currentState, State::STATE_MOVEMENT);
    EXPECT_FALSE(speed.IsAccelerationMode());
    // The speed factor is a singleton, so it is put back for the tests that follow.
    speed.Reset();
}

} // namespace
