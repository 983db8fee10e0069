/*
 * Sends events to elements with scripts and checks which commands run, in which order, and what
 * happens when a command waits, fails, deletes its element or starts further scripts. The test
 * commands and conditions write each call into the static Journal, where a test can also plant a
 * callback by command number or mark a waiting command as finished. Script keeps the running
 * scripts and their elements on static stacks, which have to be empty again after each run, even
 * one cut short. The second half writes scripts as text and as binary data, reads them into
 * another element and compares one-line descriptions. It also feeds in unknown classes, unknown
 * events and bad counts, and checks both the reports and the scripts that remain.
 */
#include "Game/Script/Script.h"

#include "Game/Script/ScriptCommands/CommandComment.h"
#include "Game/Script/Scripts.h"
#include "Game/World/Level.h"
#include "Game/World/World.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/BinarySerializer.h"
#include "Library/Main/Cast.h"
#include "Library/Main/GameElementContainer.h"
#include "tests/Game/Script/ScriptTestClasses.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/ReportCapture.h"
#include "tools/Builders/BnsWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace ScriptTest;
using SerializationTest::StringFile;
using Strings = std::vector<std::string>;

namespace
{

// Gives each test an active level and one element to hang scripts on. The Journal and the World
// outlive a test, so both are put back afterwards.
class ScriptRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Journal::Clear();
        World::Instance().activeLevel = &level;
    }
    void TearDown() override
    {
        // The world points at a member of this fixture. TearDown runs before the members are
        // destroyed, so the pointer is gone before the level is.
        World::Instance().activeLevel = nullptr;
        Journal::Clear();
    }

    // The bit number travels as the event's parameter. Tests use different bits to tell two events
    // of the same type apart.
    static GameEvent FlagEvent(int bit)
    {
        ScriptParameter parameter;
        parameter.SetInt(bit);
        return GameEvent(GameEvent::TYPE_FLAGSET, parameter);
    }

    Level level;
    ScriptedElement element{"Scripted"};
};

TEST_F(ScriptRunTest, AWaitingCommandIsAskedInTheSameFrameAndTheNextOneRunsInThatCall)
{
    // Command 1 is inactive and must leave no trace: the journal starts with "exec 2". Command 2
    // waits, so command 3 may not run until 2 says that it has finished.
    element.AddScript(GameEvent::TYPE_UPDATE, {new TestCommand(1, ScriptCommand::COMMAND_FINISHED, false),
                                               new TestCommand(2, ScriptCommand::COMMAND_NOTYETFINISHED),
                                               new TestCommand(3, ScriptCommand::COMMAND_FINISHED)});
    GameElementContainer& container = GameElementContainer::Instance();

    container.Update(0.1f); // TYPE_UPDATE starts the script, the second event asks the waiting command
    EXPECT_EQ(Journal::entries, (Strings{"exec 2", "ask 2"}));

    Journal::entries.clear();
    // From now on command 2 answers that it is done when asked. It is not executed a second time,
    // so the journal shows "ask 2" and not "exec 2".
    Journal::finished[2] = true;
    container.Update(0.1f); // the waiting script ignores TYPE_UPDATE; the second event resumes it
    EXPECT_EQ(Journal::entries, (Strings{"ask 2", "exec 3"}));
    // After its last command the script is idle, and only an idle script can be started by an
    // event.
    EXPECT_TRUE(element.scripts.GetScript(0)->IsIdle());
}

TEST_F(ScriptRunTest, ACommandFinishedAtOnceLetsTheRestRunInTheSameFrame)
{
    // Set before the script starts, so the first question, still in the same update, already gets
    // a yes. The waiting command then costs no extra frame.
    Journal::finished[2] = true;
    element.AddScript(GameEvent::TYPE_UPDATE, {new TestCommand(2, ScriptCommand::COMMAND_NOTYETFINISHED),
                                               new TestCommand(3, ScriptCommand::COMMAND_FINISHED)});
    GameElementContainer::Instance().Update(0.1f);
    EXPECT_EQ(Journal::entries, (Strings{"exec 2", "ask 2", "exec 3"}));
}

TEST_F(ScriptRunTest, AWaitingScriptIgnoresNewEventsAndKeepsItsTriggeringEvent)
{
    Script* script = element.AddScript(GameEvent::TYPE_FLAGSET,
                                       {new TestCommand(1, ScriptCommand::COMMAND_NOTYETFINISHED)});
    // The first event starts the script and leaves it waiting. The second has the right type but
    // another bit, so the 4 found below shows that it neither restarted the script nor replaced
    // the stored event.
    element.OnEvent(FlagEvent(4));
    element.OnEvent(FlagEvent(9));
    EXPECT_EQ(Journal::entries, (Strings{"exec 1"}));
    EXPECT_EQ(script->GetTriggeringEvent().type, GameEvent::TYPE_FLAGSET);
    EXPECT_EQ(script->GetTriggeringEvent().parameter.GetInt(), 4);
    EXPECT_FALSE(script->IsIdle());
}

TEST_F(ScriptRunTest, AFailedCommandDoesNotStopTheScript)
{
    element.AddScript(GameEvent::TYPE_FLAGSET, {new TestCommand(1, ScriptCommand::COMMAND_FAILED),
                                                new TestCommand(2, ScriptCommand::COMMAND_FINISHED)});
    // Command 1 reports failure, and command 2 still runs: a failed command is passed over like a
    // finished one.
    element.OnEvent(FlagEvent(0));
    EXPECT_EQ(Journal::entries, (Strings{"exec 1", "exec 2"}));
}

TEST_F(ScriptRunTest, TheStillExecutingEventNeverStartsAScript)
{
    // The script asks for the very event that resumes waiting scripts. That event must not start
    // one, even if the types match; otherwise such a script would start anew in each frame.
    element.AddScript(GameEvent::TYPE_UPDATE_STILL_EXECUTING_SCRIPTS,
                      {new TestCommand(1, ScriptCommand::COMMAND_FINISHED)});
    element.OnEvent(GameEvent(GameEvent::TYPE_UPDATE_STILL_EXECUTING_SCRIPTS));
    EXPECT_TRUE(Journal::entries.empty());
}

TEST_F(ScriptRunTest, AFalseConditionLeavesTheScriptIdleWithoutCopyingTheEvent)
{
    // The pointer is kept so that the condition's answer can be changed later, while the script
    // already holds it.
    auto* condition = new TestCondition(false);
    Script* script = element.AddScript(GameEvent::TYPE_FLAGSET,
                                       {new TestCommand(1, ScriptCommand::COMMAND_FINISHED)}, condition);
    element.OnEvent(FlagEvent(6));
    EXPECT_EQ(Journal::entries, (Strings{"test"}));
    // The event is stored only when a run begins. A refused one leaves the script as it was, with
    // no triggering event.
    EXPECT_EQ(script->GetTriggeringEvent().type, GameEvent::TYPE_NOTSET);
    condition->allow = true;
    element.OnEvent(FlagEvent(6));
    // The condition is asked again for each event; its earlier refusal is not remembered.
    EXPECT_EQ(Journal::entries, (Strings{"test", "test", "exec 1"}));
    EXPECT_EQ(script->GetTriggeringEvent().parameter.GetInt(), 6);
}

TEST_F(ScriptRunTest, OtherEventTypesAndEmptyScriptsDoNothing)
{
    // An empty script gets a matching event, the other script gets one of the wrong type. The
    // first must not stay in a running state just because it has no command to finish.
    Script* empty = element.AddScript(GameEvent::TYPE_FLAGSET, {});
    element.AddScript(GameEvent::TYPE_COUNTER_CHANGED, {new TestCommand(1, ScriptCommand::COMMAND_FINISHED)});
    element.OnEvent(FlagEvent(1));
    EXPECT_TRUE(Journal::entries.empty());
    EXPECT_TRUE(empty->IsIdle());
}

TEST_F(ScriptRunTest, ResetMakesAWaitingScriptIdleAndResetsItsCondition)
{
    Script* script = element.AddScript(GameEvent::TYPE_FLAGSET,
                                       {new TestCommand(1, ScriptCommand::COMMAND_NOTYETFINISHED)},
                                       new TestCondition(true));
    element.OnEvent(FlagEvent(1));
    ASSERT_FALSE(script->IsIdle());
    // The reset goes through the element, which passes it on to its scripts, and each script to
    // its condition.
    element.Reset();
    EXPECT_TRUE(script->IsIdle());
    EXPECT_EQ(Journal::entries.back(), "condition reset");
    element.OnEvent(FlagEvent(1)); // can start again
    // The command is executed from the beginning. Had the reset left the script waiting, this
    // event would have been ignored and "condition reset" would still be the last entry.
    EXPECT_EQ(Journal::entries.back(), "exec 1");
}

TEST_F(ScriptRunTest, ExecutionPushesAndPopsTheActiveScriptAndElement)
{
    ScriptedElement other("Other");
    auto* inner = new TestCommand(2, ScriptCommand::COMMAND_FINISHED);
    Script* innerScript = other.AddScript(GameEvent::TYPE_FLAGSET, {inner});
    auto* outer = new TestCommand(1, ScriptCommand::COMMAND_FINISHED);
    Script* outerScript = element.AddScript(GameEvent::TYPE_FLAGSET, {outer});
    std::vector<GameElement*> selectedInside;
    // The callback runs while command 1 is being executed, the only moment at which the stacks are
    // filled. It captures the test's variables by reference, which works because the run ends
    // before the test does.
    Journal::onExecute[1] = [&]
    {
        ScriptParameter self;
        self.SetType(ScriptParameter::TYPE_THISGAMEELEMENT);
        // The parameter for the script's own element holds no pointer; it takes the element on top
        // of the stack at the time of the call.
        selectedInside = self.GetAllGameElements();
        other.OnEvent(FlagEvent(3)); // a nested run of another element's script
        // The nested run pushed the other element and removed it again, so the outer element must
        // be back on top for the commands that follow.
        EXPECT_EQ(Script::mActiveGameElement.back(), &element);
    };

    element.OnEvent(FlagEvent(3));

    EXPECT_EQ(outer->elementAtExecute, &element);
    EXPECT_EQ(outer->scriptAtExecute, outerScript);
    // The depth counts the running script itself: 1 for the outer command, 2 for the one started
    // inside it.
    EXPECT_EQ(outer->depthAtExecute, 1u);
    EXPECT_EQ(inner->elementAtExecute, &other);
    EXPECT_EQ(inner->scriptAtExecute, innerScript);
    EXPECT_EQ(inner->depthAtExecute, 2u);
    EXPECT_EQ(selectedInside, (std::vector<GameElement*>{&element}));
    // Empty again, and their storage released.
    EXPECT_TRUE(Script::mActiveScript.empty());
    // A cleared vector may keep its memory, so being empty is not enough here: a capacity of 0
    // shows that the storage was given back after the outermost run.
    EXPECT_EQ(Script::mActiveScript.capacity(), 0u);
    EXPECT_EQ(Script::mActiveGameElement.capacity(), 0u);
    // The same kind of parameter outside any run: with nothing on the stack it selects no element
    // and must not fail.
    ScriptParameter self;
    self.SetType(ScriptParameter::TYPE_THISGAMEELEMENT);
    EXPECT_TRUE(self.GetAllGameElements().empty());
}

TEST_F(ScriptRunTest, AWaitingScriptsTriggeringEventDropsADeletedElement)
{
    auto victim = std::make_unique<ScriptedElement>("Victim");
    Script* script = element.AddScript(GameEvent::TYPE_TRIGGERENTER,
                                       {new TestCommand(1, ScriptCommand::COMMAND_NOTYETFINISHED)});
    ScriptParameter who;
    // The element goes by pointer into the parameter, and the event and the waiting script each
    // hold a parameter that refers to it.
    who.SetGameElement(victim.get());
    element.OnEvent(GameEvent(GameEvent::TYPE_TRIGGERENTER, who));
    ASSERT_EQ(script->GetTriggeringEvent().parameter.GetGameElement(), victim.get());
    // The script is still waiting when the element goes away. Both the stored event and the test's
    // own parameter must give null from here on, or the resumed script would work with a dead
    // pointer.
    victim.reset();
    EXPECT_EQ(script->GetTriggeringEvent().parameter.GetGameElement(), nullptr);
    EXPECT_EQ(who.GetGameElement(), nullptr);
}

TEST_F(ScriptRunTest, ACommandThatDeletesItsOwnElementEndsTheRunSafely)
{
    auto doomed = std::make_unique<ScriptedElement>("Doomed");
    doomed->AddScript(GameEvent::TYPE_UPDATE, {new TestCommand(1, ScriptCommand::COMMAND_FINISHED),
                                               new TestCommand(2, ScriptCommand::COMMAND_FINISHED)});
    // A second script on the same event, because two loops have to stop: the one over the commands
    // and the one over the element's scripts.
    doomed->AddScript(GameEvent::TYPE_UPDATE, {new TestCommand(3, ScriptCommand::COMMAND_FINISHED)});
    // The script and the command being executed belong to the element, so they are destroyed while
    // their own methods are still on the call stack.
    Journal::onExecute[1] = [&] { doomed.reset(); };

    GameElementContainer::Instance().Update(0.1f);

    // Only the first command is logged. Command 2 belongs to a deleted script, and command 3 to a
    // script that the element's loop must no longer reach.
    EXPECT_EQ(Journal::entries, (Strings{"exec 1"}));
    EXPECT_EQ(doomed, nullptr);
    // The entries of the aborted run have to be removed too. A leftover would be a pointer to a
    // deleted script, and later runs would start at the wrong depth.
    EXPECT_TRUE(Script::mActiveScript.empty());
    EXPECT_TRUE(Script::mActiveGameElement.empty());
}

TEST_F(ScriptRunTest, ADeletionInsideANestedRunOfTheSameElementStopsTheOuterRunsToo)
{
    auto doomed = std::make_unique<ScriptedElement>("Doomed");
    // Script 6/7 sends its own element an event whose script deletes the element.
    doomed->AddScript(GameEvent::TYPE_INIT, {new TestCommand(6, ScriptCommand::COMMAND_FINISHED),
                                             new TestCommand(7, ScriptCommand::COMMAND_FINISHED)});
    doomed->AddScript(GameEvent::TYPE_COUNTER_CHANGED, {new TestCommand(5, ScriptCommand::COMMAND_FINISHED)});
    doomed->AddScript(GameEvent::TYPE_INIT, {new TestCommand(8, ScriptCommand::COMMAND_FINISHED)});
    // Three levels are on the call stack when the element dies: the INIT event, command 6 of its
    // first script and the COUNTER_CHANGED script inside that. Each has to notice the deletion
    // when control comes back to it.
    Journal::onExecute[6] = [&] { doomed->OnEvent(GameEvent(GameEvent::TYPE_COUNTER_CHANGED)); };
    Journal::onExecute[5] = [&] { doomed.reset(); };

    // The plain pointer is taken out first because doomed is emptied during the call. It must not
    // be used after that call.
    ScriptedElement* target = doomed.get();
    target->OnEvent(GameEvent(GameEvent::TYPE_INIT));

    EXPECT_EQ(doomed, nullptr);
    // Neither 7, the rest of the outer script, nor 8, the next script for INIT, may run.
    EXPECT_EQ(Journal::entries, (Strings{"exec 6", "exec 5"}));
    EXPECT_TRUE(Script::mActiveScript.empty());
}

// ---- The command base -------------------------------------------------------------------------

TEST_F(ScriptRunTest, ScriptsThatStartOneAnotherStopAtTheLimitOfOneRun)
{
    // Sixteen scripts on the flag event, each setting the flag twice: each run
    // starts every other idle script, so that the runs, unbounded, grow as the
    // factorial of the scripts and the first run never returns.
    for (int i = 0; i < 16; ++i)
        element.AddScript(GameEvent::TYPE_FLAGSET, {new TestCommand(1, ScriptCommand::COMMAND_FINISHED),
                                                    new TestCommand(1, ScriptCommand::COMMAND_FINISHED)});
    // Each command sends the event to all sixteen scripts again. Scripts that are already running
    // ignore it, the idle ones start and do the same.
    Journal::onExecute[1] = [this] { element.OnEvent(FlagEvent(0)); };
    ScopedReportCapture reports;
    Script* first = element.scripts.GetScript(0);
    // Started directly and not by an event, so this one run is the outermost and the nested ones
    // can be counted exactly.
    first->Execute(&element);
    // The first run and 4,096 nested ones, two commands each.
    EXPECT_EQ(Journal::entries.size(), 2u * 4097u);
    // The limit is reported once for the outermost run, although many more starts are refused
    // after it.
    EXPECT_EQ(reports.Count(ReportLevel::Error), 1);
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "Scripts of 'Scripted': more than 4096"));
    // The next run starts afresh.
    Journal::entries.clear();
    // The callback is still planted, so this run meets the limit again. The same 8,194 entries and
    // a second report show that the count of nested runs went back to zero in between.
    first->Execute(&element);
    EXPECT_EQ(Journal::entries.size(), 2u * 4097u);
    EXPECT_EQ(reports.Count(ReportLevel::Error), 2);
}

TEST(ScriptCommand, TheTickBoxIsTheFirstEditorField)
{
    TestCommand command(1, ScriptCommand::COMMAND_FINISHED);
    // Field 0 is the tick box, and the fields of the command itself come after it. When the call
    // only asks, the box does not claim the index but lowers it, so it comes back as -1.
    int field = 0;
    EXPECT_FALSE(command.StartInPlaceEditing(field, true)); // only asking: passed on
    EXPECT_EQ(field, -1);
    field = 0;
    // The same index is now really used: the call answers true and flips the box, so the active
    // command becomes inactive.
    EXPECT_TRUE(command.StartInPlaceEditing(field, false));
    EXPECT_FALSE(command.IsActive());
    // An index behind the box is lowered by one and handed on: the command's own code sees 2 as 1.
    field = 2;
    EXPECT_FALSE(command.StartInPlaceEditing(field, false));
    EXPECT_EQ(field, 1);
    // A hex escape in a literal takes in as many hex digits as follow. Here each run ends at a
    // character that is not one, so the control characters stay apart from the text.
    EXPECT_EQ(std::string(command.GetActiveBoxString().c_str()),
              "\x07\x0C<TickBox>\x07<This command is inactive|clickable> ");
    command.SetActive(true);
    EXPECT_EQ(std::string(command.GetActiveBoxString().c_str()),
              "\x07\x0C<TickBoxTicked>\x07<This command is active|clickable> ");
}

TEST(ScriptCommand, OnlyActiveCommandsThatAreNotCommentsCount)
{
    Script script;
    // A script without commands has no active ones either.
    EXPECT_FALSE(script.HasActiveScriptCommands());
    script.AddCommand(new CommandComment());
    script.AddCommand(new TestCommand(1, ScriptCommand::COMMAND_FINISHED, false));
    // Two commands are present, but one is a comment and the other inactive, so the answer is
    // still no. One active command, added next, is enough to change it.
    EXPECT_FALSE(script.HasActiveScriptCommands());
    script.AddCommand(new TestCommand(2, ScriptCommand::COMMAND_FINISHED));
    EXPECT_TRUE(script.HasActiveScriptCommands());
    // Clearing leaves the script without commands and with no event to wait for.
    script.Clear();
    EXPECT_EQ(script.GetEventType(), GameEvent::TYPE_NOTSET);
    EXPECT_TRUE(script.GetCommands().empty());
}

// ---- Reading and writing ----------------------------------------------------------------------

// The scripts as one line each: event, condition and commands.
Strings DescribeScripts(const Scripts& scripts)
{
    // For example, "event 3 | ScriptTestCommand 2/2/0" is a script for the flag event whose
    // command has number 2, returns result 2 and is inactive. Comparing such lines shows order,
    // class and values in one failure message.
    Strings lines;
    for (unsigned i = 0; i < scripts.GetCount(); ++i)
    {
        const Script* script = scripts.GetScript(i);
        std::string line = "event " + std::to_string(script->GetEventType());
        // The cast gives null both for a missing condition and for one of another class, so the
        // "if" part appears only for the test condition.
        if (const auto* condition = dynamic_cast<const TestCondition*>(script->GetCondition()))
            line += std::string(" if ") + condition->GetClassName() + " " + std::to_string(condition->allow);
        for (const ScriptCommand* command : script->GetCommands())
        {
            line += std::string(" | ") + command->GetClassName();
            // Other commands get their class name alone, so a comment that slipped through would
            // still show up in the line.
            if (const auto* test = dynamic_cast<const TestCommand*>(command))
                line += " " + std::to_string(test->id) + "/" + std::to_string(test->result) + "/" +
                        std::to_string(test->IsActive());
        }
        lines.push_back(line);
    }
    return lines;
}

std::string WriteText(Scripts& scripts)
{
    StringFile file;
    AsciiSerializer writer(&file, true);
    scripts.Serialize(&writer, "Scripts");
    return file.text;
}

void ReadText(Scripts& scripts, const std::string& text)
{
    // The counterpart of WriteText: the same Serialize call, but with a serializer that reads.
    // What it finds replaces the scripts already there.
    StringFile file(text);
    AsciiSerializer reader(&file, false);
    scripts.Serialize(&reader, "Scripts");
}

// A binary settings file with the scripts as its one record.
std::vector<unsigned char> WriteBinary(Scripts& scripts)
{
    BnsWriter writer;
    writer.AddRecord(&scripts, "Scripts", "Scripts", false);
    return writer.Finish();
}

void ReadBinary(Scripts& scripts, const std::vector<unsigned char>& bytes)
{
    // The binary parser fills the members of a cast, so the scripts are entered under the name of
    // their record. The result of the parse is not looked at here; a failure shows in the scripts
    // the caller compares.
    Cast cast(String("ScriptTest"), String(""), Cast::GROUP_GAMESTATE);
    cast.AddMember(&scripts, "Scripts", false, false);
    BinarySerializer::ParseBuffer(bytes.data(), static_cast<int>(bytes.size()), "scripts.bns", &cast,
                                  nullptr);
    // The scripts are members of the caller's element, and the cast only borrowed them for the
    // parse.
    cast.Clear(false);
}

// One source with a varied set of scripts, an empty target and the descriptions expected after
// reading. The source covers an active and an inactive command, a comment, a condition that
// refuses, and a script without a condition.
class ScriptFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Journal::Clear();
        source.AddScript(GameEvent::TYPE_FLAGSET,
                         {new TestCommand(1, ScriptCommand::COMMAND_FINISHED), new CommandComment(),
                          new TestCommand(2, ScriptCommand::COMMAND_NOTYETFINISHED, false)},
                         new TestCondition(false));
        source.AddScript(GameEvent::TYPE_TRIGGERENTER, {new TestCommand(3, ScriptCommand::COMMAND_FAILED)});
    }

    ScriptedElement source{"Source"};
    ScriptedElement target{"Target"};
    // Three commands go into the first script and two are listed, because reading drops the
    // comment. The middle number is the command's result: 1 for finished, 2 for not yet finished,
    // 0 for failed.
    const Strings expected{
        "event 3 if ScriptTestCondition 0 | ScriptTestCommand 1/1/1 | ScriptTestCommand 2/2/0",
        "event 256 | ScriptTestCommand 3/0/1"};
};

TEST_F(ScriptFileTest, TextAndBinaryGiveTheSameScriptsWithoutTheComments)
{
    ScriptedElement fromText("FromText");
    ReadText(fromText.scripts, WriteText(source.scripts));
    ScriptedElement fromBinary("FromBinary");
    ReadBinary(fromBinary.scripts, WriteBinary(source.scripts));
    EXPECT_EQ(DescribeScripts(fromText.scripts), expected);
    EXPECT_EQ(DescribeScripts(fromBinary.scripts), expected);
    // The running state is not part of the settings, so scripts that were just read have to be
    // ready to start.
    for (unsigned i = 0; i < fromText.scripts.GetCount(); ++i)
        EXPECT_TRUE(fromText.scripts.GetScript(i)->IsIdle());
}

TEST_F(ScriptFileTest, TheBinaryFormNamesTheClassesAndTheTextFormTheSectionTypes)
{
    const std::string text = WriteText(source.scripts);
    EXPECT_NE(text.find("[ScriptTestCommand] \"Command\""), std::string::npos) << text;
    EXPECT_NE(text.find("[ScriptTestCondition] \"Condition\""), std::string::npos) << text;
    // The section header already names the class in the text form, so no separate key for it may
    // appear.
    EXPECT_EQ(text.find("CommandType"), std::string::npos);
    const std::vector<unsigned char> bytes = WriteBinary(source.scripts);
    // Built from the range of bytes, not from a C string, so the zero bytes in the binary data do
    // not cut the search short.
    const std::string raw(bytes.begin(), bytes.end());
    EXPECT_NE(raw.find("ScriptTestCommand"), std::string::npos);
    // The comment is still in the written file. It is the reading that leaves comments out.
    EXPECT_NE(raw.find("CommandComment"), std::string::npos);
}

TEST_F(ScriptFileTest, ReadingAndWritingPushTheOwnerForCommandsAndParameters)
{
    const std::string text = WriteText(source.scripts);
    // Each test command notes the element on top of the stack when it is serialized, which is how
    // the check sees an owner that is there only during the call.
    const auto* written = dynamic_cast<const TestCommand*>(source.scripts.GetScript(0)->GetCommands()[0]);
    EXPECT_EQ(written->elementAtSerialize, &source);
    ReadText(target.scripts, text);
    const auto* read = dynamic_cast<const TestCommand*>(target.scripts.GetScript(0)->GetCommands()[0]);
    // The command was made during the reading and found the target as owner, not the source whose
    // text it came from.
    EXPECT_EQ(read->elementAtSerialize, &target);
    // Reading and writing use the same stack as a run, so they have to remove what they pushed.
    EXPECT_TRUE(Script::mActiveGameElement.empty());
}

TEST_F(ScriptFileTest, ReadingReplacesTheScripts)
{
    target.AddScript(GameEvent::TYPE_INIT, {new TestCommand(9, ScriptCommand::COMMAND_FINISHED)});
    // The target already has a script of its own. If reading added to the list, three lines would
    // come out and not two.
    ReadText(target.scripts, WriteText(source.scripts));
    EXPECT_EQ(DescribeScripts(target.scripts), expected);
}

TEST_F(ScriptFileTest, UnknownClassesInTextDropTheCommandAndTheCondition)
{
    ScriptedElement odd("Odd");
    // The unknown command stands between two known ones, and another script follows, so this shows
    // that skipping a section does not disturb what comes after it.
    odd.AddScript(GameEvent::TYPE_FLAGSET,
                  {new TestCommand(1, ScriptCommand::COMMAND_FINISHED),
                   new UnregisteredCommand(2, ScriptCommand::COMMAND_FINISHED),
                   new TestCommand(3, ScriptCommand::COMMAND_FINISHED)},
                  new UnregisteredCondition());
    odd.AddScript(GameEvent::TYPE_INIT, {new TestCommand(4, ScriptCommand::COMMAND_FINISHED)});
    ScopedReportCapture reports;
    ReadText(target.scripts, WriteText(odd.scripts));
    // The first line has no "if": the script is kept although its condition could not be created.
    EXPECT_EQ(DescribeScripts(target.scripts),
              (Strings{"event 3 | ScriptTestCommand 1/1/1 | ScriptTestCommand 3/1/1",
                       "event 0 | ScriptTestCommand 4/1/1"}));
    EXPECT_TRUE(reports.Contains("Factory: could not create: [ScriptTestUnknownCommand]"));
    EXPECT_TRUE(reports.Contains("Factory: could not create: [ScriptTestUnknownCondition]"));
    // Without its condition the script runs on every event of its type.
    target.OnEvent(GameEvent(GameEvent::TYPE_FLAGSET));
    EXPECT_EQ(Journal::entries, (Strings{"exec 1", "exec 3"}));
}

TEST_F(ScriptFileTest, UnknownClassesInBinaryDataAreLeftOutWithAReport)
{
    ScriptedElement odd("Odd");
    // The unknown condition stores no values (only its end marker, which is
    // skipped) and the unknown command comes last: values the binary form
    // cannot skip do not disturb the rest here.
    odd.AddScript(GameEvent::TYPE_FLAGSET,
                  {new TestCommand(1, ScriptCommand::COMMAND_FINISHED),
                   new UnregisteredCommand(2, ScriptCommand::COMMAND_FINISHED)},
                  new UnregisteredCondition());
    ScopedReportCapture reports;
    ReadBinary(target.scripts, WriteBinary(odd.scripts));
    // The script and its known command are kept, as in the text form; the factory's message is
    // joined by an error that says the data was binary.
    EXPECT_EQ(DescribeScripts(target.scripts), (Strings{"event 3 | ScriptTestCommand 1/1/1"}));
    EXPECT_TRUE(reports.Contains("Factory: could not create: [ScriptTestUnknownCommand]"));
    EXPECT_TRUE(
        reports.Contains(ReportLevel::Error, "of unknown class 'ScriptTestUnknownCondition' in binary"));
    EXPECT_TRUE(
        reports.Contains(ReportLevel::Error, "of unknown class 'ScriptTestUnknownCommand' in binary"));
}

TEST_F(ScriptFileTest, AnUnknownEventNumberLeavesTheScriptWaitingForNoEvent)
{
    const std::string written = WriteText(source.scripts);
    // The line break belongs to the search text, so that the number is matched whole and not as
    // the start of a longer one such as 30.
    const std::string key = "\"Event Type\" 3\n";
    ASSERT_NE(written.find(key), std::string::npos) << written;
    // Outside the enumeration, in the gap below the trigger events, the end marker, below "not set".
    for (const char* number : {"2088533116", "47", "284", "-2"})
    {
        // Each number is put into a new copy of the good text, and only at the first match. The
        // second script keeps its event and shows that the damage stays with the first.
        std::string text = written;
        text.replace(text.find(key), key.size(), std::string("\"Event Type\" ") + number + "\n");
        ScopedReportCapture reports;
        ReadText(target.scripts, text);
        // The test has to stop if a script is missing, since the next lines use both by index.
        ASSERT_EQ(target.scripts.GetCount(), 2u) << number;
        EXPECT_EQ(target.scripts.GetScript(0)->GetEventType(), GameEvent::TYPE_NOTSET) << number;
        EXPECT_EQ(target.scripts.GetScript(1)->GetEventType(), GameEvent::TYPE_TRIGGERENTER) << number;
        EXPECT_TRUE(reports.Contains(ReportLevel::Error, "is not a known event")) << number;
        // An event now compares the script's type, which has to be a value of its kind.
        Journal::Clear();
        // The first script originally waited for exactly this event. With its event type gone it
        // must stay silent, as must the second, which waits for another one.
        target.OnEvent(GameEvent(GameEvent::TYPE_FLAGSET));
        EXPECT_TRUE(Journal::entries.empty()) << number;
    }
}

TEST_F(ScriptFileTest, AnImplausibleScriptCountIsRefused)
{
    ScopedReportCapture reports;
    // Written by hand, since a writer would not produce a negative count. No scripts follow it, so
    // the target must end up empty and not loop over a huge unsigned number.
    ReadText(target.scripts, "[Scripts] \"Scripts\"\n{\n\"Script Count\" -4\n}\n");
    EXPECT_EQ(target.scripts.GetCount(), 0u);
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "not a valid count"));
}

// A settings object that is just an element's scripts, as a level file holds them.
class ScriptsRecord : public Object
{
public:
    explicit ScriptsRecord(Scripts& scripts) : scripts(scripts) {}
    const char* GetClassName() const override { return "ScriptsRecord"; }
    void Serialize(Serializer* serializer, const char* name) override { scripts.Serialize(serializer, name); }

private:
    // Only a reference: the element owns the scripts and has to outlive the record. The class name
    // above is the one the text parser finds in the "class type" line.
    Scripts& scripts;
};

// A damaged count in a level's script file names the file: a number no int
// holds is refused by the reader as written; a negative one names the
// element and is printed as the unsigned number the file's bits make.
TEST_F(ScriptFileTest, AHugeCountNamesTheFileTheElementAndTheUnsignedCount)
{
    const std::string written = WriteText(source.scripts);
    // The key includes its closing quote and a space, so that what follows up to the end of the
    // line is exactly the number to replace.
    struct Case
    {
        const char* key;
        const char* value;
        ReportLevel level;
        const char* report;
    } cases[] = {
        {"\"Command Count\" ", "-1", ReportLevel::Error,
         "<LP>\\Settings\\scripting.txt, object 'Scripts': a script of element 'Target' gives 4294967295 as its "
         "\"Command Count\""},
        {"\"Script Count\" ", "-1", ReportLevel::Error,
         "<LP>\\Settings\\scripting.txt, object 'Scripts': element 'Target' gives 4294967295 as its \"Script Count\""},
        {"\"Command Count\" ", "4294967295", ReportLevel::Warning,
         "'<LP>\\Settings\\scripting.txt': \"Command Count\" 4294967295 is out of the range of a whole number"},
        {"\"Script Count\" ", "4294967295", ReportLevel::Warning,
         "'<LP>\\Settings\\scripting.txt': \"Script Count\" 4294967295 is out of the range of a whole number"},
    };
    // As an unsigned 32-bit number, -1 is 4294967295, which is the count the error prints. The
    // same number written out in the file is above 2147483647, the largest int, so it is stopped
    // earlier, with a warning and without the element's name.
    for (const Case& c : cases)
    {
        std::string text = written;
        const size_t at = text.find(c.key);
        ASSERT_NE(at, std::string::npos) << text;
        // The length is the distance from the end of the key to the line break, so old numbers of
        // any length are replaced and the rest of the file stays as it was.
        text.replace(at + std::strlen(c.key), text.find('\n', at) - at - std::strlen(c.key), c.value);
        // The two added lines are the head an object has in a level file. They let the file parser
        // find the record, so that the report can give the file and the object.
        StringFile file("OBJECT START\nclass type: \"ScriptsRecord\"\n" + text);
        ScriptsRecord record(target.scripts);
        Cast cast("Scripting", "", Cast::GROUP_GAMESTATE);
        cast.AddMember(&record, "Scripts", false, false);
        ScopedReportCapture reports;
        // The file is already open in memory, and the path serves as the name that the reports
        // have to quote.
        AsciiSerializer::ParseOpenFile(&file, "<LP>\\Settings\\scripting.txt", &cast, nullptr, nullptr);
        EXPECT_TRUE(reports.Contains(c.level, c.report)) << c.key << c.value;
        // The file being read is static. It has to be unset after the parse, even after a refused
        // count, or later reports would name the wrong file.
        EXPECT_EQ(AsciiSerializer::GetFileBeingRead(), nullptr);
    }
}

} // namespace
