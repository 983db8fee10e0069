// Commands that change the state of elements: activation, enabling,
// visibility, meshes, flags, counters and event forwarding.

#include "Game/Script/ScriptCommands/CommandActivate.h"
#include "Game/Script/ScriptCommands/CommandChangeCounter.h"
#include "Game/Script/ScriptCommands/CommandEnable.h"
#include "Game/Script/ScriptCommands/CommandForwardEvent.h"
#include "Game/Script/ScriptCommands/CommandHide.h"
#include "Game/Script/ScriptCommands/CommandHideMesh.h"
#include "Game/Script/ScriptCommands/CommandSetFlag.h"
#include "Library/Main/AsciiSerializer.h"
#include "tests/Game/Script/ScriptCommandFixtures.h"
#include "tests/Library/Main/SerializationFixtures.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

using namespace ScriptTest;
using SerializationTest::StringFile;

namespace
{

using ElementStateTest = ScriptCommandTest;

// Configures script commands through their parameters, executes them with RunAs on behalf of an
// owner element or none, and checks the result code, the changed state and the events the elements
// recorded. Setup that changes an element comes before its event list is cleared, so what is
// counted afterwards comes from the command. For the active, enabled and visible commands, choice
// 0 switches on, 1 switches off, 2 inverts and other numbers change nothing. Flags, counters,
// meshes and event forwarding follow with their own results for missing parts or targets. The last
// test triggers whole scripts through OnEvent, because forwarding needs a running script.
TEST_F(ElementStateTest, HideShowsHidesAndTogglesEachTargetWithItsEvent)
{
    StateElement shown("Shown");
    StateElement hidden("Hidden");
    hidden.SetVisible(false);
    // Hiding the element in setup can itself record a visibility event. Clearing the list leaves
    // the count of 1 below to the command alone.
    hidden.events.clear();
    CommandHide toggle;
    // Choice 2 inverts each target by its own state, so one run hides the visible element and
    // shows the hidden one.
    toggle.showOrHide.SetInt(2, ScriptParameter::TYPE_ENUMERATION);
    toggle.objectsToHide = Names({"Shown", "Hidden"}, true);
    EXPECT_EQ(RunAs(toggle, nullptr), ScriptCommand::COMMAND_FINISHED);
    EXPECT_FALSE(shown.IsVisible());
    EXPECT_TRUE(hidden.IsVisible());
    EXPECT_EQ(shown.Count(GameEvent::TYPE_VISIBILITY_CHANGED), 1);
    EXPECT_EQ(hidden.Count(GameEvent::TYPE_VISIBILITY_CHANGED), 1);

    CommandHide show; // value 0 shows
    // The toggle above left this element hidden, so showing it is a real change and not a repeat
    // of its starting state.
    show.objectsToHide.SetGameElement(&shown);
    RunAs(show, nullptr);
    EXPECT_TRUE(shown.IsVisible());
}

TEST_F(ElementStateTest, ActivateTogglesOnlyTheActiveBitAndAnUnchangedStateSendsNothing)
{
    StateElement element("Element");
    element.SetActive(true);
    element.events.clear();
    CommandActivate toggle;
    toggle.activateOrDeactivate.SetInt(2, ScriptParameter::TYPE_ENUMERATION);
    // This parameter kind stands for the owner passed as the second argument of RunAs. The element
    // is reached without being named or stored in the command.
    toggle.objectsToActivate.SetType(ScriptParameter::TYPE_THISGAMEELEMENT);
    RunAs(toggle, &element);
    EXPECT_FALSE(element.IsActive());
    // Active and enabled are separate bits, so deactivating must leave the element enabled.
    EXPECT_TRUE(element.IsEnabled());
    EXPECT_EQ(element.Count(GameEvent::TYPE_ACTIVE_CHANGED), 1);

    element.SetActive(true);
    element.events.clear();
    // A fresh command holds choice 0, which activates. The element is already active, so the
    // command finishes normally but has nothing to announce.
    CommandActivate activate;
    activate.objectsToActivate.SetGameElement(&element);
    EXPECT_EQ(RunAs(activate, nullptr), ScriptCommand::COMMAND_FINISHED);
    EXPECT_TRUE(element.events.empty());

    CommandEnable disable;
    // Choice 1 disables, yet the group yields no element here. That counts as a finished command
    // and not as a failure.
    disable.enableOrDisable.SetInt(1, ScriptParameter::TYPE_ENUMERATION);
    disable.objectsToEnable.SetString("ScriptTest|", ScriptParameter::TYPE_GROUP); // no cast holds them
    EXPECT_EQ(RunAs(disable, nullptr), ScriptCommand::COMMAND_FINISHED);
    EXPECT_TRUE(element.IsEnabled());
    CommandEnable unknownChoice;
    // 7 lies outside the known choices, so the valid target keeps its state.
    unknownChoice.enableOrDisable.SetInt(7, ScriptParameter::TYPE_ENUMERATION);
    unknownChoice.objectsToEnable.SetGameElement(&element);
    RunAs(unknownChoice, nullptr);
    // The list was last cleared before the activate command ran, so this covers that command, the
    // disable without targets and the unknown choice together.
    EXPECT_TRUE(element.events.empty());
}

// Each choice of the three state commands from either state of its own bit;
// the element's two other bits stand the other way, so a command that read
// or wrote a neighbour's bit shows.
TEST_F(ElementStateTest, EachChoiceSetsItsOwnBitFromEitherStateWithOneEventPerChange)
{
    // These values index both eventOf and the commands array below, so all three must keep the
    // same order.
    enum Kind
    {
        ACTIVE,
        ENABLED,
        VISIBLE
    };
    const GameEvent::Type eventOf[] = {GameEvent::TYPE_ACTIVE_CHANGED, GameEvent::TYPE_ENABLED_CHANGED,
                                       GameEvent::TYPE_VISIBILITY_CHANGED};
    // Reads the bit that belongs to a kind, so that one loop can check the three bits of an
    // element alike.
    const auto bit = [](const GameElement& e, int kind)
    { return kind == ACTIVE ? e.IsActive() : kind == ENABLED ? e.IsEnabled() : e.IsVisible(); };
    // Writes the bit of a kind directly on the element, without a command, to build the starting
    // state.
    const auto set = [](GameElement& e, int kind, bool on)
    {
        if (kind == ACTIVE)
            e.SetActive(on);
        else if (kind == ENABLED)
            e.SetEnabled(on);
        else
            e.SetVisible(on);
    };
    struct Case
    {
        int choice;
        bool before, after;
    };
    // Each choice appears from both states: 0 ends on, 1 ends off, 2 inverts, and 3 is unknown and
    // keeps what was there. For example, {2, false, true} is a toggle that switches the bit on.
    const Case cases[] = {{0, false, true}, {0, true, true},  {1, true, false}, {1, false, false},
                          {2, true, false}, {2, false, true}, {3, true, true},  {3, false, false}};
    for (int kind : {ACTIVE, ENABLED, VISIBLE})
        for (const Case& c : cases)
        {
            SCOPED_TRACE("kind " + std::to_string(kind) + " choice " + std::to_string(c.choice) + " from " +
                         std::to_string(c.before));
            StateElement element("Element");
            // With kind ENABLED and before false, the element starts active, disabled and visible.
            // A command that used a neighbour's bit would then see or leave the wrong value.
            for (int other : {ACTIVE, ENABLED, VISIBLE})
                set(element, other, other == kind ? c.before : !c.before);
            element.events.clear();
            // All three commands get the same choice and target, but only the one picked by kind
            // is run.
            CommandActivate activate;
            activate.activateOrDeactivate.SetInt(c.choice, ScriptParameter::TYPE_ENUMERATION);
            activate.objectsToActivate.SetGameElement(&element);
            CommandEnable enable;
            enable.enableOrDisable.SetInt(c.choice, ScriptParameter::TYPE_ENUMERATION);
            enable.objectsToEnable.SetGameElement(&element);
            CommandHide hide;
            hide.showOrHide.SetInt(c.choice, ScriptParameter::TYPE_ENUMERATION);
            hide.objectsToHide.SetGameElement(&element);
            ScriptCommand* const commands[] = {&activate, &enable, &hide};
            EXPECT_EQ(RunAs(*commands[kind], nullptr), ScriptCommand::COMMAND_FINISHED);
            // The command's own bit must equal the after value, while the other two must still
            // hold the opposite of before that they were given in setup.
            for (int other : {ACTIVE, ENABLED, VISIBLE})
                EXPECT_EQ(bit(element, other), other == kind ? c.after : !c.before) << "bit " << other;
            // Announcing depends on a real change: choice 0 from false expects one event, choice 0
            // from true expects none.
            const int changes = c.after != c.before ? 1 : 0;
            EXPECT_EQ(element.Count(eventOf[kind]), changes);
            // Comparing the total as well as the count of one type rules out extra events of
            // another type.
            EXPECT_EQ(element.events.size(), static_cast<size_t>(changes));
        }
}

// Several targets are visited in their list order: the events they send
// arrive in that order.
TEST_F(ElementStateTest, SeveralTargetsChangeInTheirListOrder)
{
    std::vector<std::string> order;
    // Writes its name to a log shared by several elements, which gives one sequence across all of
    // them. The separate event lists of the elements could not show who was notified first.
    class Logged : public StateElement
    {
    public:
        Logged(const char* name, std::vector<std::string>& log_) : StateElement(name), log(log_) {}
        void OnEvent(const GameEvent& event) override
        {
            // Other event types are left out of the log, so that each entry stands for one change
            // of the enabled bit.
            if (event.type == GameEvent::TYPE_ENABLED_CHANGED)
                log.push_back(GetName());
            // The base handler still runs, so the element keeps its normal event handling besides
            // the logging.
            StateElement::OnEvent(event);
        }
        // Only a reference is held. The vector must outlive the elements, which is why it is
        // declared before them.
        std::vector<std::string>& log;
    };
    // The creation order differs from the list order Third, First, Second used below, so a command
    // that walked the elements in creation order would fail the comparison.
    Logged first("First", order), second("Second", order), third("Third", order);
    CommandEnable disable;
    disable.enableOrDisable.SetInt(1, ScriptParameter::TYPE_ENUMERATION);
    disable.objectsToEnable = Names({"Third", "First", "Second"}, true);
    EXPECT_EQ(RunAs(disable, nullptr), ScriptCommand::COMMAND_FINISHED);
    EXPECT_EQ(order, (std::vector<std::string>{"Third", "First", "Second"}));
    EXPECT_FALSE(first.IsEnabled());
    EXPECT_FALSE(second.IsEnabled());
    EXPECT_FALSE(third.IsEnabled());
}

// Every choice on flag 5 of a word whose other bits are set around it, from
// either state of the bit: the flag's event goes out on every write, also
// when the bit does not change; an unknown choice writes nothing.
TEST_F(ElementStateTest, EachFlagChoiceWritesOnlyItsBitAndNotifiesEachWrite)
{
    struct Case
    {
        int choice;
        bool before, after;
        int setEvents, clearedEvents;
    };
    // Choice 0 sets, 1 clears, 2 inverts and 3 is unknown. In {0, true, true, 1, 0} the bit is
    // already set, yet one set event is still expected.
    const Case cases[] = {{0, false, true, 1, 0},  {0, true, true, 1, 0},  {1, true, false, 0, 1},
                          {1, false, false, 0, 1}, {2, true, false, 0, 1}, {2, false, true, 1, 0},
                          {3, true, true, 0, 0},   {3, false, false, 0, 0}};
    // The word is 0xA000005F: the low nibble, bits 4 and 6, and the two high bits 29 and 31. With
    // bit 5 set it becomes 0xA000007F, so a write of the whole word or a wrong shift shows up.
    const unsigned others = 0xA000000Fu | (1u << 4) | (1u << 6); // the neighbours of bit 5 set
    for (const Case& c : cases)
    {
        SCOPED_TRACE("choice " + std::to_string(c.choice) + " from " + std::to_string(c.before));
        StateElement element("Element");
        // The flags are put in one bit at a time through SetFlag. The word is unsigned, so
        // shifting down from bit 31 brings in no sign bits.
        for (int b = 0; b < 32; ++b)
            if (((others | (c.before ? 1u << 5 : 0u)) >> b & 1u) != 0)
                element.flags->SetFlag(b, true);
        element.events.clear();
        CommandSetFlag command;
        command.setOrClear.SetInt(c.choice, ScriptParameter::TYPE_ENUMERATION);
        // The target parameter is left alone, and the command then works on the owner given to
        // RunAs.
        command.flagToSet.SetInt(5);
        EXPECT_EQ(RunAs(command, &element), ScriptCommand::COMMAND_FINISHED);
        // The whole word is compared, so a lost neighbour fails as surely as a wrong bit 5.
        EXPECT_EQ(element.flags->GetFlags(), others | (c.after ? 1u << 5 : 0u));
        EXPECT_EQ(element.Count(GameEvent::TYPE_FLAGSET), c.setEvents);
        EXPECT_EQ(element.Count(GameEvent::TYPE_FLAGCLEARED), c.clearedEvents);
    }
}

// Every counter action from 7, with a value to set unlike it, its
// neighbours and 0: only a change is announced, and a reset never is.
TEST_F(ElementStateTest, EachCounterActionFromSevenAndOnlyChangesAnnounced)
{
    struct Case
    {
        int action;
        unsigned after;
        int events;
    };
    // Action 0 adds one, 1 subtracts one, 2 resets, 3 stores the given value, and both 4 and -1
    // are unknown. The reset goes from 7 to 0 and still expects no event.
    const Case cases[] = {{0, 8u, 1}, {1, 6u, 1}, {2, 0u, 0}, {3, 12u, 1}, {4, 7u, 0}, {-1, 7u, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE("action " + std::to_string(c.action));
        StateElement element("Element");
        element.counter->Set(7);
        element.events.clear();
        CommandChangeCounter command;
        command.action.SetInt(c.action, ScriptParameter::TYPE_ENUMERATION);
        // Only action 3 may use this number. If another action stored it by mistake, the counter
        // would read 12 instead of its own result.
        command.valueToSet.SetInt(12);
        EXPECT_EQ(RunAs(command, &element), ScriptCommand::COMMAND_FINISHED);
        EXPECT_EQ(element.counter->Get(), c.after);
        EXPECT_EQ(element.Count(GameEvent::TYPE_COUNTER_CHANGED), c.events);
        EXPECT_EQ(element.events.size(), static_cast<size_t>(c.events));
    }
}

// A command told that its target is gone forgets it: run afterwards it
// touches nothing (a command that kept the pointer would reach freed memory).
TEST_F(ElementStateTest, EachCommandForgetsADeletedTarget)
{
    CommandActivate activate;
    CommandEnable enable;
    CommandHide hide;
    CommandHideMesh mesh;
    CommandSetFlag flag;
    CommandChangeCounter counter;
    CommandForwardEvent forward;
    struct Case
    {
        ScriptCommand* command;
        ScriptParameter* target;
        ScriptCommand::CommandResult result;
    };
    // Commands and parameters are held by pointer so that one loop can treat the different classes
    // alike. Forwarding is the exception in the results: without a target it fails, while the
    // others finish.
    const Case cases[] = {
        {&activate, &activate.objectsToActivate, ScriptCommand::COMMAND_FINISHED},
        {&enable, &enable.objectsToEnable, ScriptCommand::COMMAND_FINISHED},
        {&hide, &hide.objectsToHide, ScriptCommand::COMMAND_FINISHED},
        {&mesh, &mesh.gameElement, ScriptCommand::COMMAND_FINISHED},
        {&flag, &flag.objectToSetFlagIn, ScriptCommand::COMMAND_FINISHED},
        {&counter, &counter.objectToChangeCounterIn, ScriptCommand::COMMAND_FINISHED},
        {&forward, &forward.targetObject, ScriptCommand::COMMAND_FAILED},
    };
    StateElement trigger("Trigger");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.command->GetClassName());
        // The element is allocated by hand so that it can be destroyed inside the loop, while the
        // command that pointed to it lives on.
        auto* gone = new StateElement("Gone");
        c.target->SetGameElement(gone);
        // The notice has to come before the delete, while the pointer is still valid. The command
        // matches it against its stored target and empties the parameter.
        c.command->OnGameElementDeleted(gone);
        delete gone;
        EXPECT_EQ(c.target->GetGameElement(), nullptr);
        EXPECT_EQ(RunAs(*c.command, &trigger), c.result);
    }
    EXPECT_TRUE(trigger.events.empty()) << "the owner is not taken instead";
}

// A fresh flag command sets bit 0 and a fresh counter command sets the
// value 0: both numbers are plain integers of 0.
TEST_F(ElementStateTest, FreshCommandsHoldTheirDefaultNumbers)
{
    CommandSetFlag flag;
    EXPECT_EQ(flag.flagToSet.GetType(), ScriptParameter::TYPE_INT);
    EXPECT_EQ(flag.flagToSet.GetInt(), 0);
    CommandChangeCounter counter;
    EXPECT_EQ(counter.valueToSet.GetType(), ScriptParameter::TYPE_INT);
    EXPECT_EQ(counter.valueToSet.GetInt(), 0);
    StateElement owner("Owner");
    // Action 3 stores valueToSet, which is left at its default. The counter starts at 6, so the
    // write of 0 can be told from no write at all.
    counter.action.SetInt(3, ScriptParameter::TYPE_ENUMERATION);
    owner.counter->Set(6);
    RunAs(flag, &owner);
    RunAs(counter, &owner);
    // Flag number 0 is the lowest bit, so the word becomes 1.
    EXPECT_EQ(owner.flags->GetFlags(), 1u);
    EXPECT_EQ(owner.counter->Get(), 0u);

    // Left at their first choice, the state commands make their element
    // active, enabled and visible.
    owner.SetActive(false);
    // All three bits start off, so each command has to make a change for the checks below to hold.
    owner.SetEnabled(false);
    owner.SetVisible(false);
    CommandActivate activate;
    activate.objectsToActivate.SetGameElement(&owner);
    CommandEnable enable;
    enable.objectsToEnable.SetGameElement(&owner);
    CommandHide show;
    show.objectsToHide.SetGameElement(&owner);
    // The element type of the list is spelled out because pointers to three different classes have
    // no common type that could be deduced.
    for (ScriptCommand* command : std::initializer_list<ScriptCommand*>{&activate, &enable, &show})
        RunAs(*command, nullptr);
    EXPECT_TRUE(owner.IsActive());
    EXPECT_TRUE(owner.IsEnabled());
    EXPECT_TRUE(owner.IsVisible());
}

// A copy keeps the choice and the target of each state command: it acts on
// the named element as the original would, not on the owner.
TEST_F(ElementStateTest, CopiesActOnTheirTargetsAsTheOriginalsDo)
{
    StateElement owner("Owner");
    StateElement target("Target");
    CommandActivate deactivate;
    deactivate.activateOrDeactivate.SetInt(1, ScriptParameter::TYPE_ENUMERATION);
    deactivate.objectsToActivate.SetGameElement(&target);
    CommandEnable disable;
    disable.enableOrDisable.SetInt(1, ScriptParameter::TYPE_ENUMERATION);
    disable.objectsToEnable.SetGameElement(&target);
    CommandHide hide;
    hide.showOrHide.SetInt(1, ScriptParameter::TYPE_ENUMERATION);
    hide.objectsToHide.SetGameElement(&target);
    CommandSetFlag flag;
    // The choice stays at its default of 0, which sets the flag. Bit 7 alone gives the word 128.
    flag.flagToSet.SetInt(7);
    flag.objectToSetFlagIn.SetGameElement(&target);
    CommandChangeCounter counter;
    counter.action.SetInt(3, ScriptParameter::TYPE_ENUMERATION);
    counter.valueToSet.SetInt(42);
    counter.objectToChangeCounterIn.SetGameElement(&target);
    CommandForwardEvent forward;
    forward.targetObject.SetGameElement(&target);
    // Both elements start with all three bits on. The off choices then show on the target, and a
    // copy that fell back to the owner would show there.
    for (GameElement* e : {static_cast<GameElement*>(&owner), static_cast<GameElement*>(&target)})
    {
        e->SetActive(true);
        e->SetEnabled(true);
        e->SetVisible(true);
    }
    // The forward command is left out of this loop because executing it fails when no script is
    // running. Its copy is checked separately at the end.
    for (ScriptCommand* original : std::initializer_list<ScriptCommand*>{&deactivate, &disable, &hide, &flag, &counter})
    {
        // Copy hands over a new object, so the smart pointer frees each one at the end of its
        // round.
        std::unique_ptr<ScriptCommand> copy(original->Copy());
        EXPECT_EQ(RunAs(*copy, &owner), ScriptCommand::COMMAND_FINISHED) << original->GetClassName();
    }
    EXPECT_FALSE(target.IsActive());
    EXPECT_FALSE(target.IsEnabled());
    EXPECT_FALSE(target.IsVisible());
    EXPECT_EQ(target.flags->GetFlags(), 1u << 7);
    EXPECT_EQ(target.counter->Get(), 42u);
    // The owner was passed to RunAs for each copy, so its unchanged bits, flags and counter show
    // that the stored target took precedence.
    EXPECT_TRUE(owner.IsActive());
    EXPECT_TRUE(owner.IsEnabled());
    EXPECT_TRUE(owner.IsVisible());
    EXPECT_EQ(owner.flags->GetFlags(), 0u);
    EXPECT_EQ(owner.counter->Get(), 0u);
    std::unique_ptr<ScriptCommand> forwardCopy(forward.Copy());
    // Only the stored target is compared here, which needs no triggering event.
    EXPECT_EQ(static_cast<CommandForwardEvent*>(forwardCopy.get())->targetObject.GetGameElement(), &target);
}

TEST_F(ElementStateTest, TogglingAFlagTwiceSendsSetAndClearedOnce)
{
    StateElement owner("Owner");
    auto* first = new CommandSetFlag();
    first->setOrClear.SetInt(2, ScriptParameter::TYPE_ENUMERATION);
    first->flagToSet.SetInt(3);
    // The script holds the toggle and its copy, run in that order. The first turns bit 3 on,
    // giving 8, and the second sees that result and turns it off, giving 0.
    owner.AddScript(GameEvent::TYPE_INIT, {first, first->Copy()});
    owner.OnEvent(GameEvent(GameEvent::TYPE_INIT));
    EXPECT_EQ(owner.flags->GetFlags(), 0u);
    EXPECT_EQ(owner.Count(GameEvent::TYPE_FLAGSET), 1);
    EXPECT_EQ(owner.Count(GameEvent::TYPE_FLAGCLEARED), 1);

    // This element is built without a flags part. Setting a flag on it is a failure, unlike a
    // state command that finds no targets.
    StateElement bare("Bare", {.flags = false});
    CommandSetFlag set;
    set.objectToSetFlagIn.SetGameElement(&bare);
    EXPECT_EQ(RunAs(set, nullptr), ScriptCommand::COMMAND_FAILED);
}

TEST_F(ElementStateTest, CounterChangesWrapNotifyOnlyOnChangeAndStopAtAnElementWithout)
{
    StateElement owner("Owner");
    CommandChangeCounter decrease;
    decrease.action.SetInt(1, ScriptParameter::TYPE_ENUMERATION);
    RunAs(decrease, &owner);
    // The counter is unsigned and starts at 0, so subtracting one wraps to the largest 32-bit
    // value. The wrap counts as an ordinary change and is announced once.
    EXPECT_EQ(owner.counter->Get(), 4294967295u);
    EXPECT_EQ(owner.Count(GameEvent::TYPE_COUNTER_CHANGED), 1);

    owner.counter->Set(5);
    owner.events.clear();
    CommandChangeCounter reset;
    reset.action.SetInt(2, ScriptParameter::TYPE_ENUMERATION);
    // The value does change here, from 5 to 0, but a reset stays silent.
    RunAs(reset, &owner);
    EXPECT_EQ(owner.counter->Get(), 0u);
    EXPECT_TRUE(owner.events.empty());

    owner.counter->Set(4);
    owner.events.clear();
    CommandChangeCounter set;
    set.action.SetInt(3, ScriptParameter::TYPE_ENUMERATION);
    // Storing 4 over 4 changes nothing, so this silence has a different reason from that of the
    // reset above.
    set.valueToSet.SetInt(4);
    RunAs(set, &owner);
    EXPECT_TRUE(owner.events.empty());

    StateElement first("First");
    // The element without a counter stands in the middle of the list, which separates the targets
    // handled before the failure from those after it.
    StateElement second("Second", {.counter = false});
    StateElement third("Third");
    CommandChangeCounter increase;
    increase.objectToChangeCounterIn = Names({"First", "Second", "Third"}, true);
    // The default action adds one. First goes to 1, Second makes the command fail, and Third stays
    // at 0 because the walk stops there. The change already made to First is not undone.
    EXPECT_EQ(RunAs(increase, nullptr), ScriptCommand::COMMAND_FAILED);
    EXPECT_EQ(first.counter->Get(), 1u);
    EXPECT_EQ(third.counter->Get(), 0u);
    int unused = 0;
    // Validation names the element that lacks the part, not the first one in the list, and it
    // needs no run of the command.
    EXPECT_STREQ(increase.Validate(nullptr, unused).c_str(), "CL2|'Second' does not have a counter");
    CommandSetFlag flag;
    StateElement bare("Bare", {.flags = false});
    flag.objectToSetFlagIn = Names({"First", "Bare"}, true);
    EXPECT_STREQ(flag.Validate(nullptr, unused).c_str(), "CL3|'Bare' does not have flags");
}

TEST_F(ElementStateTest, HideMeshWithoutModelOrMeshFinishesUnchangedAndStoresItsKeysInOrder)
{
    StateElement owner("Owner");
    CommandHideMesh hide;
    hide.action.SetInt(1, ScriptParameter::TYPE_ENUMERATION);
    hide.meshName.SetString("Hat", ScriptParameter::TYPE_DYNAMICENUMERATION);
    // A missing model or a missing owner is no failure for this command: it finishes either way,
    // so a script is not held up.
    EXPECT_EQ(RunAs(hide, &owner), ScriptCommand::COMMAND_FINISHED);
    EXPECT_EQ(RunAs(hide, nullptr), ScriptCommand::COMMAND_FINISHED);
    // The return value says that no meshes were found, yet the list still gets one placeholder
    // entry and is not left empty.
    EXPECT_FALSE(hide.BuildAvailableMeshStrings());
    ASSERT_EQ(hide.availableMeshes.size(), 1u);
    EXPECT_STREQ(hide.availableMeshes[0].c_str(), "none available");
    int unused = 0;
    // Validation does complain about the missing meshes, although running the command reports a
    // normal finish.
    EXPECT_STREQ(hide.Validate(nullptr, unused).c_str(), "CL2|Game-Element does not have any meshes");

    StringFile file;
    {
        // The inner block ends the writer's life before the text is searched.
        AsciiSerializer writer(&file, true);
        hide.Serialize(&writer, "Command");
    }
    const size_t action = file.text.find("\"Action\"");
    const size_t mesh = file.text.find("\"MeshName\"");
    const size_t element = file.text.find("\"GameElement\"");
    // Checking the last key is enough. A missing key is npos, the largest size_t value, so an
    // absent action or mesh key would fail the comparisons below, but an absent element key would
    // let the second one pass.
    ASSERT_NE(element, std::string::npos) << file.text;
    EXPECT_LT(action, mesh);
    EXPECT_LT(mesh, element);
}

TEST_F(ElementStateTest, ForwardingPassesTheTriggeringEventWithItsElement)
{
    StateElement trigger("Trigger");
    StateElement target("Target");
    StateElement entering("Entering");
    // The command is created with new and handed to the script through AddScript. The test does
    // not delete it itself.
    auto* forward = new CommandForwardEvent();
    forward->targetObject.SetGameElement(&target);
    trigger.AddScript(GameEvent::TYPE_TRIGGERENTER, {forward});
    GameElement* received = nullptr;
    // -1 is the value left behind if the target's script never runs, so the type check below fails
    // in that case.
    int receivedType = -1;
    // The hook runs when the test command numbered 1 executes. It captures the locals by
    // reference, so it may be called only while this test is still on the stack.
    Journal::onExecute[1] = [&]
    {
        // The triggering event is read while the target's command executes, from the last entry in
        // the list of active scripts. It is looked at there because the test command itself does
        // not report it.
        const GameEvent& event = Script::mActiveScript.back()->GetTriggeringEvent();
        receivedType = event.type;
        received = event.parameter.GetGameElement();
    };
    target.AddScript(GameEvent::TYPE_TRIGGERENTER, {new TestCommand(1, ScriptCommand::COMMAND_FINISHED)});

    ScriptParameter who;
    who.SetGameElement(&entering);
    // One event sent to the trigger starts its script, which forwards to the target, whose own
    // script then runs the hook.
    trigger.OnEvent(GameEvent(GameEvent::TYPE_TRIGGERENTER, who));

    EXPECT_EQ(receivedType, 256);
    // The forwarded event still carries the element that entered, not the trigger that passed it
    // on.
    EXPECT_EQ(received, &entering);

    // Inside a running script a forward to no element fails, and the script
    // goes on with its next command.
    StateElement lonely("Lonely");
    Journal::onExecute[2] = [] {};
    lonely.AddScript(GameEvent::TYPE_TRIGGERENTER,
                     {new CommandForwardEvent(), new TestCommand(2, ScriptCommand::COMMAND_FINISHED)});
    // Entries from the first half of the test are dropped, so the journal holds only what the next
    // event causes.
    Journal::entries.clear();
    lonely.OnEvent(GameEvent(GameEvent::TYPE_TRIGGERENTER, who));
    // The single entry comes from the second command, which shows that the failed forward before
    // it did not end the script.
    EXPECT_EQ(Journal::entries, std::vector<std::string>{"exec 2"});

    CommandForwardEvent outsideAScript; // no running script, no event to pass on
    outsideAScript.targetObject.SetGameElement(&target);
    EXPECT_EQ(RunAs(outsideAScript, &trigger), ScriptCommand::COMMAND_FAILED);
    // Calling Execute directly gives the same failure as going through RunAs, so the missing event
    // is handled in the command and not by the helper.
    EXPECT_EQ(outsideAScript.Execute(), ScriptCommand::COMMAND_FAILED);

    CommandForwardEvent nowhere; // no element, or a kind other than one element
    EXPECT_EQ(RunAs(nowhere, &trigger), ScriptCommand::COMMAND_FAILED);
    nowhere.targetObject.SetType(ScriptParameter::TYPE_THISGAMEELEMENT);
    EXPECT_EQ(RunAs(nowhere, &trigger), ScriptCommand::COMMAND_FAILED);
}

} // namespace
