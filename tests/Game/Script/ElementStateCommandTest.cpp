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

#include <string>

using namespace ScriptTest;
using SerializationTest::StringFile;

namespace
{

using ElementStateTest = ScriptCommandTest;

TEST_F(ElementStateTest, HideShowsHidesAndTogglesEachTargetWithItsEvent)
{
    StateElement shown("Shown");
    StateElement hidden("Hidden");
    hidden.SetVisible(false);
    hidden.events.clear();
    CommandHide toggle;
    toggle.showOrHide.SetInt(2, ScriptParameter::TYPE_ENUMERATION);
    toggle.objectsToHide = Names({"Shown", "Hidden"}, true);
    EXPECT_EQ(RunAs(toggle, nullptr), ScriptCommand::COMMAND_FINISHED);
    EXPECT_FALSE(shown.IsVisible());
    EXPECT_TRUE(hidden.IsVisible());
    EXPECT_EQ(shown.Count(GameEvent::TYPE_VISIBILITY_CHANGED), 1);
    EXPECT_EQ(hidden.Count(GameEvent::TYPE_VISIBILITY_CHANGED), 1);

    CommandHide show; // value 0 shows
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
    toggle.objectsToActivate.SetType(ScriptParameter::TYPE_THISGAMEELEMENT);
    RunAs(toggle, &element);
    EXPECT_FALSE(element.IsActive());
    EXPECT_TRUE(element.IsEnabled());
    EXPECT_EQ(element.Count(GameEvent::TYPE_ACTIVE_CHANGED), 1);

    element.SetActive(true);
    element.events.clear();
    CommandActivate activate;
    activate.objectsToActivate.SetGameElement(&element);
    EXPECT_EQ(RunAs(activate, nullptr), ScriptCommand::COMMAND_FINISHED);
    EXPECT_TRUE(element.events.empty());

    CommandEnable disable;
    disable.enableOrDisable.SetInt(1, ScriptParameter::TYPE_ENUMERATION);
    disable.objectsToEnable.SetString("ScriptTest|", ScriptParameter::TYPE_GROUP); // no cast holds them
    EXPECT_EQ(RunAs(disable, nullptr), ScriptCommand::COMMAND_FINISHED);
    EXPECT_TRUE(element.IsEnabled());
    CommandEnable unknownChoice;
    unknownChoice.enableOrDisable.SetInt(7, ScriptParameter::TYPE_ENUMERATION);
    unknownChoice.objectsToEnable.SetGameElement(&element);
    RunAs(unknownChoice, nullptr);
    EXPECT_TRUE(element.events.empty());
}

TEST_F(ElementStateTest, TogglingAFlagTwiceSendsSetAndClearedOnce)
{
    StateElement owner("Owner");
    auto* first = new CommandSetFlag();
    first->setOrClear.SetInt(2, ScriptParameter::TYPE_ENUMERATION);
    first->flagToSet.SetInt(3);
    owner.AddScript(GameEvent::TYPE_INIT, {first, first->Copy()});
    owner.OnEvent(GameEvent(GameEvent::TYPE_INIT));
    EXPECT_EQ(owner.flags->GetFlags(), 0u);
    EXPECT_EQ(owner.Count(GameEvent::TYPE_FLAGSET), 1);
    EXPECT_EQ(owner.Count(GameEvent::TYPE_FLAGCLEARED), 1);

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
    EXPECT_EQ(owner.counter->Get(), 4294967295u);
    EXPECT_EQ(owner.Count(GameEvent::TYPE_COUNTER_CHANGED), 1);

    owner.counter->Set(5);
    owner.events.clear();
    CommandChangeCounter reset;
    reset.action.SetInt(2, ScriptParameter::TYPE_ENUMERATION);
    RunAs(reset, &owner);
    EXPECT_EQ(owner.counter->Get(), 0u);
    EXPECT_TRUE(owner.events.empty());

    owner.counter->Set(4);
    owner.events.clear();
    CommandChangeCounter set;
    set.action.SetInt(3, ScriptParameter::TYPE_ENUMERATION);
    set.valueToSet.SetInt(4);
    RunAs(set, &owner);
    EXPECT_TRUE(owner.events.empty());

    StateElement first("First");
    StateElement second("Second", {.counter = false});
    StateElement third("Third");
    CommandChangeCounter increase;
    increase.objectToChangeCounterIn = Names({"First", "Second", "Third"}, true);
    EXPECT_EQ(RunAs(increase, nullptr), ScriptCommand::COMMAND_FAILED);
    EXPECT_EQ(first.counter->Get(), 1u);
    EXPECT_EQ(third.counter->Get(), 0u);
    int unused = 0;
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
    EXPECT_EQ(RunAs(hide, &owner), ScriptCommand::COMMAND_FINISHED);
    EXPECT_EQ(RunAs(hide, nullptr), ScriptCommand::COMMAND_FINISHED);
    EXPECT_FALSE(hide.BuildAvailableMeshStrings());
    ASSERT_EQ(hide.availableMeshes.size(), 1u);
    EXPECT_STREQ(hide.availableMeshes[0].c_str(), "none available");
    int unused = 0;
    EXPECT_STREQ(hide.Validate(nullptr, unused).c_str(), "CL2|Game-Element does not have any meshes");

    StringFile file;
    {
        AsciiSerializer writer(&file, true);
        hide.Serialize(&writer, "Command");
    }
    const size_t action = file.text.find("\"Action\"");
    const size_t mesh = file.text.find("\"MeshName\"");
    const size_t element = file.text.find("\"GameElement\"");
    ASSERT_NE(element, std::string::npos) << file.text;
    EXPECT_LT(action, mesh);
    EXPECT_LT(mesh, element);
}

TEST_F(ElementStateTest, ForwardingPassesTheTriggeringEventWithItsElement)
{
    StateElement trigger("Trigger");
    StateElement target("Target");
    StateElement entering("Entering");
    auto* forward = new CommandForwardEvent();
    forward->targetObject.SetGameElement(&target);
    trigger.AddScript(GameEvent::TYPE_TRIGGERENTER, {forward});
    GameElement* received = nullptr;
    int receivedType = -1;
    Journal::onExecute[1] = [&]
    {
        const GameEvent& event = Script::mActiveScript.back()->GetTriggeringEvent();
        receivedType = event.type;
        received = event.parameter.GetGameElement();
    };
    target.AddScript(GameEvent::TYPE_TRIGGERENTER, {new TestCommand(1, ScriptCommand::COMMAND_FINISHED)});

    ScriptParameter who;
    who.SetGameElement(&entering);
    trigger.OnEvent(GameEvent(GameEvent::TYPE_TRIGGERENTER, who));

    EXPECT_EQ(receivedType, 256);
    EXPECT_EQ(received, &entering);

    CommandForwardEvent outsideAScript; // no running script, no event to pass on
    outsideAScript.targetObject.SetGameElement(&target);
    EXPECT_EQ(RunAs(outsideAScript, &trigger), ScriptCommand::COMMAND_FAILED);
    EXPECT_EQ(outsideAScript.Execute(), ScriptCommand::COMMAND_FAILED);

    CommandForwardEvent nowhere; // no element, or a kind other than one element
    EXPECT_EQ(RunAs(nowhere, &trigger), ScriptCommand::COMMAND_FAILED);
    nowhere.targetObject.SetType(ScriptParameter::TYPE_THISGAMEELEMENT);
    EXPECT_EQ(RunAs(nowhere, &trigger), ScriptCommand::COMMAND_FAILED);
}

} // namespace
