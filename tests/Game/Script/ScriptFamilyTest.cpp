// The waiting command, the comment, the busy script and the two simplest
// conditions.

#include "Game/Script/ScriptCommands/CommandActivate.h"
#include "Game/Script/ScriptCommands/CommandChangeCounter.h"
#include "Game/Script/ScriptCommands/CommandComment.h"
#include "Game/Script/ScriptCommands/CommandEnable.h"
#include "Game/Script/ScriptCommands/CommandEndGame.h"
#include "Game/Script/ScriptCommands/CommandForwardEvent.h"
#include "Game/Script/ScriptCommands/CommandHide.h"
#include "Game/Script/ScriptCommands/CommandHideMesh.h"
#include "Game/Script/ScriptCommands/CommandPlayAnimation.h"
#include "Game/Script/ScriptCommands/CommandPlayCutscene.h"
#include "Game/Script/ScriptCommands/CommandPlayOverlayAnimation.h"
#include "Game/Script/ScriptCommands/CommandSetFlag.h"
#include "Game/Script/ScriptCommands/CommandSwitchDollyPropToCharacter.h"
#include "Game/Script/ScriptCommands/CommandWait.h"
#include "Game/Script/ScriptConditions/ConditionNone.h"
#include "Game/Script/ScriptConditions/ConditionTriggeredBy.h"
#include "Game/Script/ScriptConditions/ConditionXTimes.h"
#include "Game/Script/Scripts.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/BinarySerializer.h"
#include "Library/Math/Random.h"
#include "Library/Menu/MenuManager.h"
#include "tests/Game/Script/ScriptCommandFixtures.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <string>

using namespace ScriptTest;
using SerializationTest::StringFile;

namespace
{

// One frame of the element container for one element: the update event,
// then the resume of waiting scripts.
void Frame(GameElement& element)
{
    // The order matters for the frame counts below: a script that the update event starts is
    // already resumed once in the same frame, so its wait loses its first time step there. With
    // the two events swapped, the wait would end one frame later.
    element.OnEvent(GameEvent(GameEvent::TYPE_UPDATE));
    element.OnEvent(GameEvent(GameEvent::TYPE_UPDATE_STILL_EXECUTING_SCRIPTS));
}

// The caller gets a heap object and passes it to AddScript; the tests don't delete it themselves.
CommandWait* Wait(float delay, float variance = 0.0f)
{
    auto* wait = new CommandWait();
    wait->delayInSeconds.SetFloat(delay);
    wait->variance.SetFloat(variance);
    return wait;
}

using WaitTest = ScriptCommandTest;

// The fixture sets the frame time to 0.5 s, so a delay of 2.0 needs four resumes: 2.0, 1.5, 1.0,
// 0.5, 0. The update event arrives in each frame while the script still waits. It must not start
// the script over, or the delay would never run out.
TEST_F(WaitTest, TheCommandAfterAWaitRunsInTheFrameThatReachesTheDelay)
{
    StateElement owner("Owner");
    StateElement x("X");
    // The enable command keeps its default action, which turns its target on, so the target has to
    // start disabled for the change to show.
    x.SetEnabled(false);
    auto* enable = new CommandEnable();
    enable->objectsToEnable.SetGameElement(&x);
    owner.AddScript(GameEvent::TYPE_UPDATE, {Wait(2.0f), enable});

    for (int frame = 1; frame <= 3; ++frame)
    {
        Frame(owner);
        EXPECT_FALSE(x.IsEnabled()) << "frame " << frame;
    }
    // The fourth frame is taken apart to show which half does the work: the update event leaves
    // the waiting script alone, and only the resume event takes the last half second off and goes
    // on to the next command in the same call.
    owner.OnEvent(GameEvent(GameEvent::TYPE_UPDATE));
    EXPECT_FALSE(x.IsEnabled());
    owner.OnEvent(GameEvent(GameEvent::TYPE_UPDATE_STILL_EXECUTING_SCRIPTS));
    EXPECT_TRUE(x.IsEnabled());
}

TEST_F(WaitTest, TheVarianceSpreadsTheWaitAndANegativeDrawFinishesAtOnce)
{
    // Both start outside the possible range of 3 to 7, so the first timer replaces them.
    float shortest = 100.0f;
    float longest = 0.0f;
    for (int seed = 1; seed <= 200; ++seed)
    {
        // Fixed seeds make the 200 draws the same in each run, so the range checks after the loop
        // can't fail by chance.
        Random::Seed(seed);
        CommandWait wait;
        wait.delayInSeconds.SetFloat(5.0f);
        wait.variance.SetFloat(2.0f);
        // 5 - 2 is still 3 seconds, so no draw can end this wait inside Execute, and the timer
        // read below is the full wait just drawn.
        ASSERT_EQ(wait.Execute(), ScriptCommand::COMMAND_NOTYETFINISHED);
        shortest = std::min(shortest, wait.timer);
        longest = std::max(longest, wait.timer);
    }
    EXPECT_GE(shortest, 3.0f);
    EXPECT_LE(longest, 7.0f);
    EXPECT_LT(shortest, 3.5f); // the draws cover the range
    EXPECT_GT(longest, 6.5f);

    // 1 +- 3 finishes inside Execute when the draw is below one third.
    int finishedAtOnce = 0;
    for (int seed = 1; seed <= 50; ++seed)
    {
        Random::Seed(seed);
        // Looks ahead at the number Execute is going to draw. The generator is then seeded again
        // with the same value, without which Execute would use the next number and the comparison
        // below would mean nothing.
        const float draw = Random::Unit();
        Random::Seed(seed);
        CommandWait wait;
        wait.delayInSeconds.SetFloat(1.0f);
        wait.variance.SetFloat(3.0f);
        const ScriptCommand::CommandResult result = wait.Execute();
        // The wait is delay + variance * (2 * draw - 1), here 6 * draw - 2, which is negative
        // below one third. A draw of 0.25 gives -0.5 and finishes at once; a draw of 0.5 gives 1.0
        // and has to wait.
        EXPECT_EQ(result == ScriptCommand::COMMAND_FINISHED, draw < 1.0f / 3.0f) << draw;
        // A negative wait is not left in the timer: it stays at zero or above even when the
        // command finishes at once.
        EXPECT_GE(wait.timer, 0.0f);
        finishedAtOnce += result == ScriptCommand::COMMAND_FINISHED ? 1 : 0;
    }
    // Makes sure that the seeds included at least one draw below a third; otherwise the loop would
    // have tested only the waiting case.
    EXPECT_GT(finishedAtOnce, 0);
}

// The menu manager is a single instance that outlives each test. A menu that a test leaves open,
// on purpose or because an ASSERT returned early, would still be visible to the next test, so the
// teardown closes and unloads them all before it runs the base teardown, which resets the level
// and the frame time.
class WaitMenuTest : public ScriptCommandTest
{
protected:
    void TearDown() override
    {
        MenuManager::Instance().CloseAllMenus(MenuManager::CLOSE_IMMEDIATELY | MenuManager::CLOSE_NOW);
        MenuManager::Instance().UnloadAllMenus();
        ScriptCommandTest::TearDown();
    }
    static void Show()
    {
        ScopedReportCapture reports; // no screen file: an empty menu
        MenuManager::Instance().ShowMenu("ScriptWaitMenu");
    }
    static void Close()
    {
        MenuManager::Instance().CloseMenu("ScriptWaitMenu",
                                          MenuManager::CLOSE_IMMEDIATELY | MenuManager::CLOSE_NOW);
    }
};

// With an enumeration as its type, the delay is a mode and not a number of seconds: 0 waits until
// no menu is visible, 1 waits for a single frame.
TEST_F(WaitMenuTest, AnEnumerationDelayWaitsForTheMenusOrOneFrame)
{
    CommandWait untilMenus;
    untilMenus.delayInSeconds.SetInt(0, ScriptParameter::TYPE_ENUMERATION);
    // No menu is open yet, but Execute still reports the command as unfinished. The menus are
    // looked at in IsFinished, so this mode ends at the first resume at the earliest.
    EXPECT_EQ(untilMenus.Execute(), ScriptCommand::COMMAND_NOTYETFINISHED);
    Show();
    ASSERT_TRUE(MenuManager::Instance().IsMenuVisible());
    // Asked twice because a check must not use up the wait: as long as the menu is visible, the
    // answer stays the same.
    EXPECT_FALSE(untilMenus.IsFinished());
    EXPECT_FALSE(untilMenus.IsFinished());
    Close();
    ASSERT_FALSE(MenuManager::Instance().IsMenuVisible());
    EXPECT_TRUE(untilMenus.IsFinished());

    CommandWait oneFrame;
    oneFrame.delayInSeconds.SetInt(1, ScriptParameter::TYPE_ENUMERATION);
    // The menu is open during the whole second half, which shows that mode 1 ignores menus: the
    // first IsFinished call already returns true. The menu is left for TearDown to close.
    Show();
    EXPECT_EQ(oneFrame.Execute(), ScriptCommand::COMMAND_NOTYETFINISHED);
    EXPECT_TRUE(oneFrame.IsFinished());
}

// ---- Editor hooks -----------------------------------------------------------------------------

std::string Field(const char* tooltip)
{
    // The expected markup of one clickable field with its tooltip. No value text stands between
    // the font tag and the tooltip, so the comment command, which does show its text there, has
    // its row spelled out in full. A hex escape takes in all hex digits that follow it, so the
    // character after each one here must not be one.
    return std::string("\x0D<2080e0>\x07\x08<DefaultFontUnderlined>\x07<") + tooltip +
           "|clickable>\x08<DefaultFont>\x0D<default>";
}

// Starts the expected text of the commands, including the space at its end. Conditions have no
// tick box, so their rows go without it.
const std::string ACTIVE_BOX = "\x07\x0C<TickBoxTicked>\x07<This command is active|clickable> ";

TEST(ScriptItemTexts, TheFieldsOfCommandsAndLinksOfConditions)
{
    CommandWait floatWait;
    CommandWait enumWait;
    // The type of the delay, not its value, selects the text: a float delay ends in " seconds", an
    // enumeration delay in ", and then " and a further field.
    enumWait.delayInSeconds.SetInt(0, ScriptParameter::TYPE_ENUMERATION);
    CommandComment comment;
    comment.comment.SetString("Opens the gate");
    CommandChangeCounter setCounter;
    // Action 3 shows the value field. The counter command called increase keeps the default
    // action, and its text stops after the target.
    setCounter.action.SetInt(3, ScriptParameter::TYPE_ENUMERATION);
    CommandChangeCounter increase;
    ConditionXTimes times;
    ConditionTriggeredBy triggered;
    const std::string typeTip = "Right-click to change parameter type";
    CommandHideMesh meshOfNothing;
    // One command for each layout of the text. Action 2 has a level to switch to and a wait field,
    // and action 3 ends after the seconds. The default action and action 1 share the long
    // beginning in videoStart. Action 1 adds a colour, and with switchLevel set to 1 it names the
    // next level in place of the fade in time.
    CommandPlayCutscene cutscenes[5];
    cutscenes[0].action.SetInt(2, ScriptParameter::TYPE_ENUMERATION);
    cutscenes[1].action.SetInt(3, ScriptParameter::TYPE_ENUMERATION);
    cutscenes[3].action.SetInt(1, ScriptParameter::TYPE_ENUMERATION);
    cutscenes[3].switchLevel.SetInt(1, ScriptParameter::TYPE_ENUMERATION);
    cutscenes[4].action.SetInt(1, ScriptParameter::TYPE_ENUMERATION);
    const std::string F = Field("");
    const std::string T = Field(typeTip.c_str());
    const std::string videoStart = ACTIVE_BOX + "  " + F + " " + F + " with fade out time " + F + " switch level " +
                                   F + " wait until finished" + F;

    const struct
    {
        // Both strings are copies, because several rows take their text from a temporary command
        // that is gone once its row is built.
        std::string text;
        std::string expected;
    } cases[] = {
        {floatWait.GetItemString().c_str(), ACTIVE_BOX + "Wait " + Field(typeTip.c_str()) + ", variance: " +
                                                Field("plus/minus random value") + " seconds"},
        {enumWait.GetItemString().c_str(), ACTIVE_BOX + "Wait " + Field(typeTip.c_str()) + ", variance: " +
                                               Field("plus/minus random value") + ", and then " + Field("")},
        {comment.GetItemString().c_str(),
         ACTIVE_BOX + " \x0D<008000>// \x07\x08<DefaultFontUnderlined>Opens the gate\x07<Right-click to edit "
                      "comment|clickable>\x08<DefaultFont>\x0D<default>"},
        {setCounter.GetItemString().c_str(),
         ACTIVE_BOX + Field("") + " counter in " + Field(typeTip.c_str()) + " to value " + Field("")},
        {increase.GetItemString().c_str(), ACTIVE_BOX + Field("") + " counter in " + Field(typeTip.c_str())},
        {times.GetItemString().c_str(), "Execute " + Field("") + " times"},
        {triggered.GetItemString().c_str(), "Triggered by " + Field(typeTip.c_str())},
        {CommandActivate().GetItemString().c_str(), ACTIVE_BOX + F + " " + T},
        {CommandEnable().GetItemString().c_str(), ACTIVE_BOX + F + " " + T},
        {CommandHide().GetItemString().c_str(), ACTIVE_BOX + F + " " + T},
        {meshOfNothing.GetItemString().c_str(), ACTIVE_BOX + F + " " + F + " in " + F},
        {CommandSetFlag().GetItemString().c_str(), ACTIVE_BOX + F + " flag " + F + " in " + T},
        {CommandForwardEvent().GetItemString().c_str(), ACTIVE_BOX + "Forward current script event to " + F},
        {CommandPlayAnimation().GetItemString().c_str(),
         ACTIVE_BOX + "Play the Animation of Element " + F + " -has no animations"},
        {CommandPlayOverlayAnimation().GetItemString().c_str(),
         ACTIVE_BOX + F + " playing overlay-animation " + F + ", and blend in " + F + " seconds"},
        {CommandSwitchDollyPropToCharacter().GetItemString().c_str(),
         ACTIVE_BOX + "Switch Dolly-Prop " + T + " to Character " + T},
        {cutscenes[0].GetItemString().c_str(), ACTIVE_BOX + F + " " + F + " in " + F +
                                                   " seconds, and switch to level " + F + ", wait until finished " + F},
        {cutscenes[1].GetItemString().c_str(), ACTIVE_BOX + F + " " + F + " in " + F + " seconds"},
        {cutscenes[2].GetItemString().c_str(), videoStart + ", fade in time " + F},
        {cutscenes[3].GetItemString().c_str(), videoStart + ", nextLevel: " + F + ", color: " + F},
        {cutscenes[4].GetItemString().c_str(), videoStart + ", fade in time " + F + ", color: " + F},
        {CommandEndGame().GetItemString().c_str(), ACTIVE_BOX + "End Game "},
        {CommandSaveTemporary().GetItemString().c_str(), ACTIVE_BOX + "Save Temporary Savegame"},
        {CommandRestoreTemporary().GetItemString().c_str(), ACTIVE_BOX + "Restore Temporary Savegame"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, c.expected);
    // GetItemString also changes the command: without a target element, the mesh list is filled
    // with one placeholder entry, so that it is not empty.
    ASSERT_EQ(meshOfNothing.availableMeshes.size(), 1u) << "the text refreshes the mesh list";
    EXPECT_STREQ(meshOfNothing.availableMeshes[0].c_str(), "none available");
}

// A click past the tick box lands on the command's fields: what is left of
// the index after them goes on to the next item.
TEST(ScriptItemTexts, EachCommandCountsItsOwnFields)
{
    CommandChangeCounter setCounter;
    setCounter.action.SetInt(3, ScriptParameter::TYPE_ENUMERATION);
    CommandPlayCutscene fadeToColor;
    fadeToColor.action.SetInt(2, ScriptParameter::TYPE_ENUMERATION);
    CommandHideMesh mesh;
    // An entry that no element has. It must be gone after the loop, which proves that the list was
    // rebuilt and not merely added to.
    mesh.availableMeshes.push_back(String("Stale"));
    struct Case
    {
        ScriptCommand* command;
        int fields;
    };
    CommandActivate activate;
    CommandEnable enable;
    CommandHide hide;
    CommandSetFlag flag;
    CommandForwardEvent forward;
    CommandPlayAnimation play;
    CommandPlayOverlayAnimation overlay;
    CommandSwitchDollyPropToCharacter dolly;
    CommandEndGame end;
    const Case cases[] = {{&activate, 2}, {&enable, 2},  {&hide, 2},    {&mesh, 3},        {&flag, 3},
                          {&setCounter, 3}, {&forward, 1}, {&play, 1},    {&overlay, 3},     {&dolly, 2},
                          {&fadeToColor, 0}, {&end, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.command->GetClassName());
        // The index is passed by reference and counted down, one for the tick box and one for each
        // field. Starting at 10 keeps it positive: the activate command with its 2 fields leaves
        // 10 - 1 - 2 = 7, the same as 9 - 2.
        int index = 10;
        EXPECT_FALSE(c.command->StartInPlaceEditing(index, false));
        EXPECT_EQ(index, 9 - c.fields);
        // Index 0 is the tick box itself. Only a left click toggles it and returns true; a right
        // click returns false and the command stays active.
        index = 0;
        EXPECT_FALSE(c.command->StartInPlaceEditing(index, true)) << "a right click leaves the box";
        EXPECT_TRUE(c.command->IsActive());
        // Has to be set again, as the right click has counted the index down below zero.
        index = 0;
        EXPECT_TRUE(c.command->StartInPlaceEditing(index, false));
        EXPECT_FALSE(c.command->IsActive()) << "a click on the box turns the command off";
    }
    ASSERT_EQ(mesh.availableMeshes.size(), 1u) << "editing refreshes the mesh list first";
    EXPECT_STREQ(mesh.availableMeshes[0].c_str(), "none available");
}

// Here the index starts on or near the command's own items, so the count runs below zero. A result
// of zero or less means that the click was meant for this item, and a positive rest belongs to a
// later one.
TEST(ScriptItemTexts, InPlaceEditingCountsTheFieldsAndTheValidationTexts)
{
    CommandWait wait;
    int field = 0;
    EXPECT_FALSE(wait.StartInPlaceEditing(field, true)); // a right click on the tick box
    EXPECT_TRUE(wait.IsActive());
    EXPECT_EQ(field, -3); // the box and the two fields of a float delay
    field = 0;
    EXPECT_TRUE(wait.StartInPlaceEditing(field, false));
    EXPECT_FALSE(wait.IsActive());
    wait.delayInSeconds.SetInt(1, ScriptParameter::TYPE_ENUMERATION);
    // An enumeration delay has three fields, one more than a float delay. The click falls on one
    // of them, yet all are counted: 2 - 1 - 3 = -2.
    field = 2;
    EXPECT_FALSE(wait.StartInPlaceEditing(field, false));
    EXPECT_EQ(field, -2);

    // The default action doesn't show the value field in its text, but the count is still one box
    // and three fields: 0 - 1 - 3 = -4.
    CommandChangeCounter counter; // the value field counts while hidden
    field = 0;
    counter.StartInPlaceEditing(field, true);
    EXPECT_EQ(field, -4);
    CommandComment comment;
    field = 1;
    comment.StartInPlaceEditing(field, false);
    EXPECT_EQ(field, -1);
    ConditionXTimes times;
    // A condition has no tick box, so only its one field is taken off: 3 - 1 = 2. ConditionNone
    // has no field either and leaves the index as it was.
    field = 3;
    EXPECT_FALSE(times.StartInPlaceEditing(field, false));
    EXPECT_EQ(field, 2);
    ConditionNone none;
    field = 3;
    EXPECT_FALSE(none.StartInPlaceEditing(field, false));
    EXPECT_EQ(field, 3);

    // Validate takes this as its second argument. The commands here don't change it, which the
    // check for 7 further down confirms.
    int unused = 7;
    const struct
    {
        float delay;
        const char* expected;
    } checks[] = {{101.0f, "CL1|Delay needs to be between 0 and 100 seconds"},
                  {-1.0f, "CL1|Delay needs to be between 0 and 100 seconds"},
                  {100.0f, ""},
                  {0.0f, ""}};
    for (const auto& check : checks)
    {
        CommandWait checked;
        checked.delayInSeconds.SetFloat(check.delay);
        checked.variance.SetFloat(-50.0f); // not checked
        EXPECT_STREQ(checked.Validate(nullptr, unused).c_str(), check.expected) << check.delay;
    }
    CommandWait enumerated;
    // 500 would be far out of range as seconds, but the range applies only to a float delay, so an
    // enumeration passes whatever its value.
    enumerated.delayInSeconds.SetInt(500, ScriptParameter::TYPE_ENUMERATION);
    EXPECT_STREQ(enumerated.Validate(nullptr, unused).c_str(), "");
    EXPECT_EQ(unused, 7);
    EXPECT_STREQ(comment.Validate(nullptr, unused).c_str(), "");
    EXPECT_STREQ(none.Validate(nullptr, unused).c_str(), "");
}

// Copy returns a new object that the caller owns. The copy includes the running state as well as
// the settings, so a half-finished wait goes on from where the source stood.
TEST(ScriptCopies, ACopyTakesTheSettingsTheStateAndTheTimer)
{
    CommandWait wait;
    wait.delayInSeconds.SetFloat(3.0f);
    wait.SetActive(false);
    wait.timer = 1.25f;
    std::unique_ptr<ScriptCommand> copy(wait.Copy());
    // The copy comes back as the base type; the cast shows that it really is a wait command and
    // not just its base part.
    auto* waitCopy = dynamic_cast<CommandWait*>(copy.get());
    ASSERT_NE(waitCopy, nullptr);
    EXPECT_EQ(waitCopy->delayInSeconds.GetFloat(), 3.0f);
    EXPECT_FALSE(waitCopy->IsActive());
    EXPECT_EQ(waitCopy->timer, 1.25f);

    CommandComment comment;
    comment.comment.SetString("Note");
    std::unique_ptr<ScriptCommand> commentCopy(comment.Copy());
    EXPECT_STREQ(dynamic_cast<CommandComment*>(commentCopy.get())->comment.GetString(), "Note");

    ConditionXTimes times;
    times.howManyTimes.SetInt(3);
    // Uses up one of the three times before copying. The copy takes over the count of 1, so it
    // holds twice more and then fails; a copy that started from zero would hold three times.
    EXPECT_TRUE(times.IsFulfilled(GameEvent(), nullptr));
    std::unique_ptr<ScriptCondition> timesCopy(times.Copy());
    EXPECT_TRUE(timesCopy->IsFulfilled(GameEvent(), nullptr));
    EXPECT_TRUE(timesCopy->IsFulfilled(GameEvent(), nullptr));
    EXPECT_FALSE(timesCopy->IsFulfilled(GameEvent(), nullptr));
}

// ---- Conditions of the family ---------------------------------------------------------------

TEST(ConditionXTimes, HoldsTheGivenNumberOfTimesAndAgainAfterReset)
{
    // The count goes up only when the condition holds. The fourth call is refused and leaves it at
    // 3, and Reset brings it back to zero so that the same three times are available again.
    ConditionXTimes three;
    three.howManyTimes.SetInt(3);
    const GameEvent event(GameEvent::TYPE_FLAGSET);
    std::vector<bool> answers;
    for (int i = 0; i < 4; ++i)
        answers.push_back(three.IsFulfilled(event, nullptr));
    EXPECT_EQ(answers, (std::vector<bool>{true, true, true, false}));
    EXPECT_EQ(three.alreadyTriggeredCount, 3);
    three.Reset();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(three.IsFulfilled(event, nullptr));
    EXPECT_FALSE(three.IsFulfilled(event, nullptr));

    // A limit of zero or below is already reached at the start, so the condition doesn't hold even
    // once and nothing is counted.
    for (int never : {0, -2})
    {
        ConditionXTimes condition;
        condition.howManyTimes.SetInt(never);
        EXPECT_FALSE(condition.IsFulfilled(event, nullptr));
        EXPECT_EQ(condition.alreadyTriggeredCount, 0);
    }
    ConditionNone none;
    EXPECT_TRUE(none.IsFulfilled(event, nullptr));
}

TEST(ConditionXTimes, TheCountSurvivesABinarySaveInsideItsScript)
{
    Script saved;
    auto* condition = new ConditionXTimes();
    condition->howManyTimes.SetInt(2);
    condition->alreadyTriggeredCount = 2;
    saved.SetCondition(condition);
    StringFile file;
    {
        BinarySerializer writer(&file, true);
        saved.SerializeSaveData(&writer, "ConditionXTimes");
        // The bytes have to be in file.text before the reader below is given its data and size.
        writer.Flush();
    }
    Script loaded;
    // The loading side sets the limit itself, as the settings would, but leaves the count alone.
    // The 2 found after loading can therefore only come from the saved data, and with a limit of 2
    // it leaves no further run.
    auto* fresh = new ConditionXTimes();
    fresh->howManyTimes.SetInt(2);
    loaded.SetCondition(fresh);
    BinarySerializer reader(reinterpret_cast<const unsigned char*>(file.text.data()),
                            static_cast<int>(file.text.size()));
    // The name has to be the one used for saving.
    loaded.SerializeSaveData(&reader, "ConditionXTimes");
    EXPECT_EQ(fresh->alreadyTriggeredCount, 2);
    EXPECT_FALSE(fresh->IsFulfilled(GameEvent(), nullptr));

    // In text: the section of the class, named as the script's.
    StringFile text;
    {
        AsciiSerializer writer(&text, true);
        saved.SerializeSaveData(&writer, "ConditionXTimes");
    }
    EXPECT_NE(text.text.find("[Script] \"ConditionXTimes\""), std::string::npos) << text.text;
    EXPECT_NE(text.text.find("[ConditionXTimes] \"ConditionXTimes\"\n{\n\"alreadyTriggered\" 2"),
              std::string::npos)
        << text.text;
}

// A condition that keeps no count has nothing to restore, so its class name must not turn up
// anywhere in the saved script.
TEST(ConditionXTimes, ConditionsWithoutStateWriteNoSaveSection)
{
    Script script;
    script.SetCondition(new ConditionNone());
    StringFile text;
    {
        AsciiSerializer writer(&text, true);
        script.SerializeSaveData(&writer, "S");
    }
    EXPECT_EQ(text.text.find("ConditionNone"), std::string::npos) << text.text;
}

// ---- A script is busy while it runs -----------------------------------------------------------

using BusyScriptTest = ScriptCommandTest;

TEST_F(BusyScriptTest, ForwardingToItsOwnElementDoesNotRestartTheRunningScript)
{
    StateElement owner("Owner");
    auto* forward = new CommandForwardEvent();
    forward->targetObject.SetGameElement(&owner);
    // By default this adds one to the counter of the element whose script runs, so the counter
    // tells how many runs got past the forward command.
    auto* count = new CommandChangeCounter();
    owner.AddScript(GameEvent::TYPE_FLAGSET, {forward, count});

    // The forward calls the owner's OnEvent again from inside the running script. The element
    // records that second event, but the script is busy and doesn't start anew; otherwise each run
    // would forward again and the calls would never end.
    owner.OnEvent(GameEvent(GameEvent::TYPE_FLAGSET));

    EXPECT_EQ(owner.counter->Get(), 1u);                // one run
    EXPECT_EQ(owner.Count(GameEvent::TYPE_FLAGSET), 2); // the event and its forward
    EXPECT_TRUE(owner.scripts.GetScript(0)->IsIdle());
    EXPECT_FALSE(owner.scripts.GetScript(0)->IsExecuting());
    owner.OnEvent(GameEvent(GameEvent::TYPE_FLAGSET)); // idle again: runs
    EXPECT_EQ(owner.counter->Get(), 2u);
}

TEST_F(BusyScriptTest, TwoElementsForwardingToEachOtherRunEachScriptOnce)
{
    StateElement a("A");
    StateElement b("B");
    auto* toB = new CommandForwardEvent();
    toB->targetObject.SetGameElement(&b);
    auto* toA = new CommandForwardEvent();
    toA->targetObject.SetGameElement(&a);
    auto* times = new ConditionXTimes();
    // The limit is far above what the test needs, so the condition never blocks a run. It serves
    // as a probe that counts how often it was asked.
    times->howManyTimes.SetInt(100);
    a.AddScript(GameEvent::TYPE_TRIGGERENTER, {toB, new CommandChangeCounter()}, times);
    b.AddScript(GameEvent::TYPE_TRIGGERENTER, {toA, new CommandChangeCounter()});

    // A starts and forwards to B, B starts and forwards back, and A, still busy, ignores the
    // event. B then raises its counter and finishes, after which A goes on and raises its own.
    // Both calls are nested in this one, so everything is done when it returns.
    a.OnEvent(GameEvent(GameEvent::TYPE_TRIGGERENTER));

    EXPECT_EQ(a.counter->Get(), 1u);
    EXPECT_EQ(b.counter->Get(), 1u);
    // The event that came back while A ran was not tested against its condition.
    EXPECT_EQ(times->alreadyTriggeredCount, 1);
}

} // namespace
