// A script with every command and condition class of the element, event,
// parameter and animation families, through text and binary settings.

#include "Game/Script/ScriptCommands/CommandActivate.h"
#include "Game/Script/ScriptCommands/CommandChangeCounter.h"
#include "Game/Script/ScriptCommands/CommandComment.h"
#include "Game/Script/ScriptCommands/CommandEnable.h"
#include "Game/Script/ScriptCommands/CommandForwardEvent.h"
#include "Game/Script/ScriptCommands/CommandHide.h"
#include "Game/Script/ScriptCommands/CommandHideMesh.h"
#include "Game/Script/ScriptCommands/CommandPlayAnimation.h"
#include "Game/Script/ScriptCommands/CommandPlayOverlayAnimation.h"
#include "Game/Script/ScriptCommands/CommandSetFlag.h"
#include "Game/Script/ScriptCommands/CommandSetParameter.h"
#include "Game/Script/ScriptCommands/CommandSetToPosition.h"
#include "Game/Script/ScriptCommands/CommandSwitchDollyPropToCharacter.h"
#include "Game/Script/ScriptCommands/CommandWait.h"
#include "Game/Script/ScriptReadTally.h"
#include "Game/Script/Scripts.h"
#include "Library/GameElements/GameElement.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/BinarySerializer.h"
#include "Library/Main/Cast.h"
#include "Library/Main/GenericFactory.h"
#include "tests/Game/Script/ScriptCommandFixtures.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/ReportCapture.h"
#include "tools/Builders/BnsWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ScriptTest;
using SerializationTest::StringFile;

namespace
{

// Fill builds one script for each name in this order, so a name's index here is also its script's
// index. The first name has a second role: its script is the one that carries the commands. The
// array's size is also the script count expected after the binary reading.
const char* const CONDITION_CLASSES[] = {
    "ConditionXTimes",      "ConditionNone",           "ConditionActivate",         "ConditionEnabled",
    "ConditionVisibility",  "ConditionAtPathNode",     "ConditionEnemySkill",       "ConditionStageReached",
    "ConditionSymbolsLeft", "ConditionMinigameEvent",  "ConditionMinigameSubEvent", "ConditionTriggeredBy",
    "ConditionCounter",     "ConditionMatchesFlagMask"};

// Commands with values other than their defaults, so that a value lost on
// the way shows.
std::vector<ScriptCommand*> EveryCommand(bool withComment)
{
    // The texts are later compared as a whole, so the order of the commands counts as much as
    // their values. The commands are made with new and nothing here deletes them; they go on as
    // plain pointers to the script that takes them.
    std::vector<ScriptCommand*> commands;
    auto* wait = new CommandWait();
    wait->delayInSeconds.SetFloat(2.5f);
    wait->variance.SetFloat(0.5f);
    commands.push_back(wait);
    // The comment is the only difference between the two lists: 14 commands with it, 13 without.
    // It stands between two others and not at the end, so a reader that drops it must still find
    // the start of the next command.
    if (withComment)
        commands.push_back(new CommandComment());
    auto* activate = new CommandActivate();
    activate->activateOrDeactivate.SetInt(2, ScriptParameter::TYPE_ENUMERATION);
    // No element called Door or Gate is created by this test, so the names themselves have to
    // survive the trip.
    activate->objectsToActivate.SetUnresolvedNames({String("Door"), String("Gate")}, true);
    commands.push_back(activate);
    auto* enable = new CommandEnable();
    enable->objectsToEnable.SetString("Level|Torch", ScriptParameter::TYPE_GROUP);
    commands.push_back(enable);
    auto* hide = new CommandHide();
    hide->showOrHide.SetInt(1, ScriptParameter::TYPE_ENUMERATION);
    hide->objectsToHide.SetType(ScriptParameter::TYPE_PLAYERGAMEELEMENT);
    commands.push_back(hide);
    auto* mesh = new CommandHideMesh();
    mesh->meshName.SetString("Hat", ScriptParameter::TYPE_DYNAMICENUMERATION);
    commands.push_back(mesh);
    auto* flag = new CommandSetFlag();
    flag->flagToSet.SetInt(7);
    // The one inactive command. The others stay active, so a reader that ignored the stored tick
    // box would show here.
    flag->SetActive(false);
    commands.push_back(flag);
    auto* counter = new CommandChangeCounter();
    counter->action.SetInt(3, ScriptParameter::TYPE_ENUMERATION);
    // A negative value shows whether the sign is kept in both forms.
    counter->valueToSet.SetInt(-4);
    commands.push_back(counter);
    auto* forward = new CommandForwardEvent();
    forward->targetObject.SetUnresolvedNames({String("Gate")}, false);
    commands.push_back(forward);
    auto* parameter = new CommandSetParameter();
    parameter->parameterName.SetString("Speed", ScriptParameter::TYPE_DYNAMICENUMERATION);
    parameter->parameterValue.SetFloat(0.75f);
    parameter->action.SetInt(2, ScriptParameter::TYPE_ENUMERATION);
    commands.push_back(parameter);
    auto* place = new CommandSetToPosition();
    place->toPlaceObjects.SetType(ScriptParameter::TYPE_PLAYERGAMEELEMENT);
    place->targetObject.SetType(ScriptParameter::TYPE_THISGAMEELEMENT);
    place->subposition.SetBool(true);
    place->subpositionNumber.SetInt(2);
    place->yOffset.SetFloat(1.5f);
    commands.push_back(place);
    auto* play = new CommandPlayAnimation();
    play->animationName.SetInt(1, ScriptParameter::TYPE_ENUMERATION);
    play->speed.SetFloat(-1.0f);
    play->loopCount.SetInt(3);
    play->waitUntilFinished.SetInt(1, ScriptParameter::TYPE_ENUMERATION);
    commands.push_back(play);
    auto* overlay = new CommandPlayOverlayAnimation();
    overlay->animName.SetInt(5, ScriptParameter::TYPE_ENUMERATION);
    overlay->blendTime.SetFloat(0.25f);
    commands.push_back(overlay);
    auto* dolly = new CommandSwitchDollyPropToCharacter();
    dolly->character.SetUnresolvedNames({String("Monk")}, false);
    commands.push_back(dolly);
    return commands;
}

void Fill(ScriptedElement& element, bool withComment)
{
    for (const char* conditionClass : CONDITION_CLASSES)
    {
        ScriptCondition* condition =
            GenericFactory<ScriptCondition>::Instance()->Create(conditionClass, false);
        std::vector<ScriptCommand*> commands;
        // This compares pointers, not characters. It works because the loop variable is a copy of
        // the array's own pointer, so it matches in the first pass only. The other 13 scripts get
        // an empty command list and test their condition alone.
        if (conditionClass == CONDITION_CLASSES[0])
            commands = EveryCommand(withComment);
        element.AddScript(GameEvent::TYPE_TRIGGERENTER, commands, condition);
    }
}

std::string ScriptsAsText(Scripts& scripts)
{
    StringFile file;
    AsciiSerializer writer(&file, true);
    // Serialize works in both directions. The serializer's second argument, true here and false in
    // the readers below, makes it write.
    scripts.Serialize(&writer, "Scripts");
    return file.text;
}

TEST(ScriptStorage, EveryClassRoundTripsThroughTextAndBinaryWithoutTheComments)
{
    ScriptedElement plain("Plain");
    Fill(plain, false);
    // The expected text comes from an element filled without the comment. The text of the
    // commented source would not do, because writing keeps a comment and reading drops it.
    const std::string expected = ScriptsAsText(plain.scripts);
    // Both sides of the later comparisons come from Fill, so a condition the factory could not
    // create would be missing from both and go unnoticed. Looking for each section header by name
    // rules that out.
    for (const char* conditionClass : CONDITION_CLASSES)
        EXPECT_NE(expected.find(std::string("[") + conditionClass + "] \"Condition\""), std::string::npos)
            << conditionClass;

    ScriptedElement source("Source");
    Fill(source, true);
    const std::string text = ScriptsAsText(source.scripts);
    // Without this check the comparisons would also pass if the comment had been lost before it
    // was written.
    ASSERT_NE(text.find("CommandComment"), std::string::npos);

    ScriptedElement fromText("FromText");
    {
        StringFile file(text);
        AsciiSerializer reader(&file, false);
        fromText.scripts.Serialize(&reader, "Scripts");
    }
    // The scripts are compared by writing them once more, so a value lost in reading turns up as a
    // difference in the text.
    EXPECT_EQ(ScriptsAsText(fromText.scripts), expected);

    BnsWriter writer;
    // The record carries the name "Scripts", the same name under which the cast below holds the
    // object that is to read it.
    writer.AddRecord(&source.scripts, "Scripts", "Scripts", false);
    const std::vector<unsigned char> bytes = writer.Finish();
    ScriptedElement fromBinary("FromBinary");
    Cast cast(String("ScriptStorage"), String(""), Cast::GROUP_GAMESTATE);
    cast.AddMember(&fromBinary.scripts, "Scripts", false, false);
    ASSERT_TRUE(BinarySerializer::ParseBuffer(bytes.data(), static_cast<int>(bytes.size()), "scripts.bns",
                                              &cast, nullptr));
    // The scripts belong to fromBinary and not to the cast, so the cast is emptied before the
    // element is looked at on its own.
    cast.Clear(false);
    EXPECT_EQ(ScriptsAsText(fromBinary.scripts), expected);
    ASSERT_EQ(fromBinary.scripts.GetCount(), std::size(CONDITION_CLASSES));
    EXPECT_EQ(fromBinary.scripts.GetScript(0)->GetCommands().size(), 13u); // the comment is gone
}

TEST(ScriptStorage, TheReadTallyCountsScriptsClassesAndWhatCouldNotBeCreated)
{
    ScriptedElement source("Source");
    source.AddScript(GameEvent::TYPE_INIT,
                     {new CommandWait(), new CommandComment(), new CommandHide(), new CommandWait()},
                     GenericFactory<ScriptCondition>::Instance()->Create("ConditionXTimes", false));
    source.AddScript(GameEvent::TYPE_INIT, {new CommandHide()});
    std::string text = ScriptsAsText(source.scripts);
    // The first match lies in the first script, so only that command is renamed and the
    // CommandHide of the second script is left to be counted.
    const size_t hide = text.find("[CommandHide]");
    ASSERT_NE(hide, std::string::npos);
    text.replace(hide, std::string("[CommandHide]").size(), "[CommandNoSuch]");

    // The tally is static, so whatever earlier tests in the same process have read must be cleared
    // first.
    ScriptReadTally::Reset();
    ScriptedElement target("Target");
    {
        // The renamed class cannot be created and is reported; the capture takes that report while
        // this block lasts.
        ScopedReportCapture reports;
        StringFile file(text);
        AsciiSerializer reader(&file, false);
        target.scripts.Serialize(&reader, "Scripts");
    }
    // Of the five commands in the source, two waits and one hide are counted, the renamed hide
    // goes under "not created", and the comment is in neither list. The second script has no
    // condition, so two scripts give one condition.
    EXPECT_STREQ(ScriptReadTally::Describe().c_str(),
                 "scripts read: 2; commands: CommandHide 1, CommandWait 2; conditions: ConditionXTimes 1; "
                 "not created: CommandNoSuch 1");
    // Reporting also empties the tally, as the description after it shows, so the next round of
    // reading starts from zero.
    ScriptReadTally::Report(1);
    EXPECT_STREQ(ScriptReadTally::Describe().c_str(),
                 "scripts read: 0; commands: none; conditions: none; not created: none");
}

} // namespace
