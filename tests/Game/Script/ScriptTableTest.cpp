// The command and condition classes against their table: display names, link
// counts and save keys; every registered class has a row. Classes still to
// come are checked as they register.

#include "Game/Script/ScriptCommand.h"
#include "Game/Script/ScriptCondition.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/GenericFactory.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <regex>
#include <set>
#include <string>

namespace
{

// One command class as level files and the editor know it. The tests create the class by its name
// and compare the object's answers with the row, so a row whose class is not registered is skipped
// and does no harm.
struct CommandRow
{
    const char* className;
    const char* displayName;
    bool waits;
    const char* keys; // the stored keys after "IsActive", in file order, comma-separated
};

// The keys are compared letter for letter with what the command writes, so uneven spelling such as
// "fadetime", "Item Id" or "Pos" belongs to the file format and must not be tidied. Neighbouring
// literals join into one: "Button A " followed by "Text" is the single key "Button A Text". An
// empty string stands for a command that writes no parameters.
const CommandRow COMMANDS[] = {
    {"CommandActivate", "Activation/Deactivation", false, "activateOrDeactivate,objectsToActivate"},
    {"CommandCameraEffect", "Add/Remove CameraEffect", false,
     "AddOrRemove,CameraForEffect,Effect,SpecialCamera"},
    {"CommandChangeAmbience", "Ambience Change", false, "action,ambienceEventName,value,fadeTime"},
    {"CommandChangeCamera", "Camera Change", false,
     "PushOrPop,Camera,InterpolateTime,ThresholdAngle,EaseIn,EaseOut"},
    {"CommandChangeCombatMusic", "Combat Music Change", false, "action,combatMusic"},
    {"CommandChangeCounter", "Counter Change", false, "Action,ObjectToChangeCounterIn,ValueToSet"},
    {"CommandChangeEnvironment", "Environment settings", false,
     "Command Type,Profile,Lower bound,Upper bound,Bool value"},
    {"CommandChangeListener", "Listener Change", false, "Listener,GameElement"},
    {"CommandChangeMasterVolume", "Master Volume Change", false, "volume,fadeTime"},
    {"CommandChangeMusic", "Music Change", false, "action,musicEventName,specialMusic,value,fadeTime"},
    {"CommandChangeReverb", "Reverb Change", false, "reverbName,reverbAmount,fadeTime"},
    {"CommandCinematic", "Cinematic", false, "FadeType,FadeToTime,FadeAmbience,FadeMusic"},
    {"CommandComment", "Comment", false, "Comment"},
    {"CommandControlCamera", "Camera Control", false, "camera,type,value,fadetime"},
    {"CommandControlEyeBlink", "Control Eye Blinking", false, "T"},
    {"CommandControlGhostEntity", "GhostEntity Control", false, "action,ghostEntity,message"},
    {"CommandControlLookat", "Control Dolly Lookat", false, "Action,Dolly,Value"},
    {"CommandControlOxygenBottle", "Control Oxygen Bottle", false, "action,value"},
    {"CommandControlRecorder", "Recorder", false, "action,recordingTime"},
    {"CommandControlSoundElement", "Sound Element Control", false, "action,soundElement,timesPlayed"},
    {"CommandDisplayPickItemInfo", "Display PickItem Info", true, "ItemTextId"},
    {"CommandDisplayText", "Display Text", true,
     "TextMethod,TextNumber,TextType,Button A "
     "Text,CommentType,WaitUntilFinished,DisplayTimeOverride,Volume ducking"},
    {"CommandEnable", "Enabling/Disabling", false, "EnableOrDisable,ObjectsToEnable"},
    {"CommandEnableSensing", "Sensing and Freecam", false, "action"},
    {"CommandEndGame", "EndGame", false, ""},
    {"CommandFadeTo", "Fade To", false, "FadeToValue,FadeToTime,ObjectToFade,FadeColor"},
    {"CommandForwardEvent", "Script Event Forwarding", false, "TargetObject"},
    {"CommandGestureDisplay", "Display Gesture Hud", false, "ShowOrHide,LeftOrRight,GestureType"},
    {"CommandHealPlayer", "Heal Player", false, "action,amountToHeal"},
    {"CommandHide", "Hide", false, "ShowOrHide,ObjectsToHide"},
    {"CommandHideMesh", "Show/Hide Granny-Mesh", false, "Action,MeshName,GameElement"},
    {"CommandInflictDamage", "Inflict Damage", false, "FadeToValue,ObjectToFade"},
    {"CommandInnerMonologue", "Inner Monologue", true,
     "MonologueNumber,WaitUntilFinished,Volume ducking,Only play if not "
     "playing"},
    {"CommandManipulatePlayerCam", "Manipulate Player Camera", false, "action,value,fadeTime"},
    {"CommandPlayAnimation", "Play an animation", true,
     "TargetName,AnimationName,Speed,Type,LoopCount,WaitUntilFinished"},
    {"CommandPlayCutscene", "Cutscene/Change Level", true,
     "action,videoName,fadeOutTime,switchLevel,nextLevel,fadeInTime,color,"
     "wait"},
    {"CommandPlayOverlayAnimation", "Play Overlay Animation", false, "Action,AnimName,BlendTime"},
    {"CommandPlaySfx", "Play Sound Event", false,
     "sound,group,loadOnInit,minLoopCount,maxLoopCount,playAtListenerPosition,"
     "volume"},
    {"CommandPlayerSetRemoteControl", "Player Remote-Control", false, "setRemoteState"},
    {"CommandPreloadSfx", "Prepare Sound Event", false, "sound,group,action"},
    {"CommandRegisterAtTrigger", "Register at Trigger", false,
     "TriggeringGameElement,ObservingTrigger,GameElementToNotify"},
    {"CommandRestoreEnemySymbols", "Restore Enemy Symbols", false, "enemy,numSymbols,respawn"},
    {"CommandRestoreTemporary", "Restore Temporary Savegame", false, ""},
    {"CommandRumble", "Rumble", false, "action,rumbleName"},
    {"CommandSaveProfile", "Save Profile", true, "DoDisableMySelf"},
    {"CommandSaveTemporary", "Save Temporary Savegame", false, ""},
    {"CommandSenseMode", "SenseMode Enter/Leave", false, "activateOrDeactivate"},
    {"CommandSetCameraProfile", "Set Camera Profile", false, "action,profileName,animationTime"},
    {"CommandSetFlag", "Set/Clear Flag", false, "SetOrClear,FlagToSet,ObjectToSetFlagIn"},
    {"CommandSetFootstepSound", "Footstep Sound Change", false,
     "setToSpecial,footstepName,groundType,running"},
    {"CommandSetInventoryItem", "Inventory Item", false, "action,Item Id,numItems,achieved"},
    {"CommandSetParameter", "Parameter Change", false, "TargetName,parameterName,Action,parameterValue"},
    {"CommandSetToPosition", "Game Element Repositioning", false,
     "toPlace,target,subposition,subposnum,yOffset"},
    {"CommandSetVisualFX", "Visual FX Control", false, "fxType,fxStrength,fadeTime"},
    {"CommandShowShield", "Show Shield Effect", false, "Pos,Dir,Scale,Time,OX,OY,OZ"},
    {"CommandSnapPlayerToPlayerPosition", "Snap Player to player-position", false, "SnapToPlayerPosition"},
    {"CommandSpawnGameElement", "Spawn Game-Element", false,
     "SpawnWhichGameElement,SpawnAtGameElement,SpawnOffsetY"},
    {"CommandSwitchDollyPropToCharacter", "Switch Dolly-Prop to Character", false, "DollyProp,Character"},
    {"CommandUnRegisterAtTrigger", "Unregister at Trigger", false, "TriggeringGameElement,ObservingTrigger"},
    {"CommandWait", "Wait", true, "DelayInSeconds,DoAfterForever,Variance"},
};

// The keys of the parameter sections, in the order the command wrote them.
std::string WrittenKeys(const std::string& text)
{
    // The mark takes in the opening quote of the name, so the key starts right behind it: in
    // [ScriptParameter] "Action" the result is Action. Plain values such as "IsActive" have no
    // such section header and are left out, which is why the rows do not list them.
    const std::string mark = "[ScriptParameter] \"";
    std::string keys;
    // The search goes on one character after the last match, so it moves forward each time and
    // ends when no header is left.
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1))
    {
        const size_t begin = at + mark.size();
        // The comma is put in front of each key but the first, so two keys give "Action,Value"
        // with nothing trailing, and a text without parameters gives the empty string used in the
        // rows.
        if (!keys.empty())
            keys += ",";
        keys += text.substr(begin, text.find('"', begin) - begin);
    }
    return keys;
}

// Whether the text's first section closes after everything else it holds:
// a key written after its closing brace would belong to the enclosing one.
bool ClosesLast(const std::string& text)
{
    // Only lines that consist of a single brace change the depth; a brace inside a value or a name
    // does not count. For the lines {, {, }, } the depth goes 1, 2, 1, 0, and the section is
    // closed at the last one.
    int depth = 0;
    bool closed = false;
    size_t at = 0;
    while (at < text.size())
    {
        // A last line without a line break still counts: its end is then the end of the text, and
        // the step past it ends the loop.
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        // Blank lines after the closing brace are allowed, but anything else there means that a
        // value was written outside the section.
        if (closed && !line.empty())
            return false;
        if (line == "{")
            ++depth;
        else if (line == "}" && --depth == 0)
            closed = true;
    }
    // A text that never returns to depth 0 gives false as well, and so does an empty one.
    return closed;
}

std::string CommandAsText(ScriptCommand& command)
{
    SerializationTest::StringFile file;
    AsciiSerializer writer(&file, true);
    command.Serialize(&writer, "Command");
    return file.text;
}

// The condition counterpart of CommandRow, with two more facts to check: how many editor fields
// the condition takes up, and what it writes into a savegame.
struct ConditionRow
{
    const char* className;
    const char* displayName;
    // The number by which StartInPlaceEditing lowers a field index that lies beyond the
    // condition's own fields. In each row it equals the number of stored keys.
    int links;
    const char* saveKey; // null: no save data
    const char* keys;    // the stored parameter keys in file order, comma-separated
};

// As with the commands, the keys must match the files exactly. The save key is separate from them:
// ConditionHealth stores two settings in the level file, but lastHealthValue goes into the save
// data.
const ConditionRow CONDITIONS[] = {
    {"ConditionActivate", "Is Active", 1, nullptr, "ActivatedOrDeactivated"},
    {"ConditionAtPathNode", "At Path-Node", 1, nullptr, "AtPathNode"},
    {"ConditionButtonPressed", "Button Pressed", 1, nullptr, "WhichButton"},
    {"ConditionButtonPressedTime", "Button Pressed For Time", 2, nullptr, "WhichButton,Time"},
    {"ConditionCounter", "Counter", 2, nullptr, "Condition,ValueToMatch"},
    {"ConditionEnabled", "Is Enabled", 1, nullptr, "EnabledOrDisabled"},
    {"ConditionEnemySkill", "On Skill", 1, nullptr, "WhichSkill"},
    {"ConditionGhostLife", "GhostEntity Health condition", 3, "lastHealthValue",
     "HealthCondition,HealthValue,GhostEntity"},
    {"ConditionHealth", "Health condition", 2, "lastHealthValue", "HealthCondition,HealthValue"},
    {"ConditionInventoryItem", "Has Inventory Item", 1, nullptr, "Item Id"},
    {"ConditionMatchesFlagMask", "Matches Flag Mask", 1, nullptr, "FlagMaskToMatch"},
    {"ConditionMinigameEvent", "Minigame Event", 1, nullptr, "MinigameEvent"},
    {"ConditionMinigameSubEvent", "Minigame Sub Event", 2, nullptr, "MinigameEvent,NumSubAction"},
    {"ConditionNone", "None", 0, nullptr, ""},
    {"ConditionOxygenbottle", "Oxygen bottle", 2, "lastOxygenValue", "action,value"},
    {"ConditionPlayerDistance", "Player Distance", 2, "lastSquaredDistance", "type,distance"},
    {"ConditionPlayerStanding", "Player standing", 2, "timer", "action,seconds"},
    {"ConditionStageReached", "Boss Stage reached", 1, nullptr, "Stage"},
    {"ConditionSymbolsLeft", "Symbols left condition", 2, nullptr, "SymbolCondition,SymbolCount"},
    {"ConditionTriggeredBy", "Triggered by", 1, nullptr, "TriggeredByObject"},
    {"ConditionVisibility", "Is Visible", 1, nullptr, "VisibleOrInvisible"},
    {"ConditionXTimes", "Execute X Times", 1, "alreadyTriggered", "HowManyTimes"},
};

// The game's classes by their name's family prefix ("Command", "Condition"):
// tests register classes of their own under other names.
template <class T> std::set<std::string> RegisteredGameClasses(const char* prefix)
{
    // The comparison is anchored at the start of the name. "ScriptTestCommand" therefore does not
    // count as a game command, although it contains the word, and test classes registered in the
    // same program need no row.
    std::set<std::string> names;
    const auto& registry = GenericFactory<T>::Instance()->GetRegistry();
    for (auto it = registry.Begin(); it != registry.End(); ++it)
        if (std::strncmp(it.GetKey(), prefix, std::strlen(prefix)) == 0)
            names.insert(it.GetKey());
    return names;
}

TEST(ScriptTables, EveryRegisteredCommandAnswersItsRowsDisplayName)
{
    // Pins the size of the table, so that a row deleted or added by accident stops the build
    // instead of quietly changing what is tested. A new command class needs its row and this
    // number changed together.
    static_assert(std::size(COMMANDS) == 60);
    std::set<std::string> rows;
    for (const CommandRow& row : COMMANDS)
    {
        // The name is noted before the class is looked for, so rows of unregistered classes count
        // in the check of the registry below.
        rows.insert(row.className);
        std::unique_ptr<ScriptCommand> command(
            GenericFactory<ScriptCommand>::Instance()->Create(row.className, false));
        if (command == nullptr)
            continue; // not built yet
        // The display name and the class name are separate answers: the first is what the editor
        // shows, the second is what the factory and the files use.
        EXPECT_STREQ(command->GetCommandName(), row.displayName) << row.className;
        EXPECT_STREQ(command->GetClassName(), row.className);
        // This is the state straight from the factory: a new command runs unless somebody unticks
        // it.
        EXPECT_TRUE(command->IsActive());
        EXPECT_FALSE(command->IsUnique());
    }
    // The loop above goes from the table to the registry and skips what it cannot create; this one
    // goes the other way. A class registered without a row, or under a misspelt name, is found
    // only here.
    for (const std::string& name : RegisteredGameClasses<ScriptCommand>("Command"))
        EXPECT_EQ(rows.count(name), 1u) << name << " has no row";
    // The classes built so far are there to be checked.
    for (const char* built : {"CommandWait",
                              "CommandComment",
                              "CommandActivate",
                              "CommandEnable",
                              "CommandHide",
                              "CommandHideMesh",
                              "CommandSetFlag",
                              "CommandChangeCounter",
                              "CommandForwardEvent",
                              "CommandSetParameter",
                              "CommandSetToPosition",
                              "CommandPlayAnimation",
                              "CommandPlayOverlayAnimation",
                              "CommandSwitchDollyPropToCharacter",
                              "CommandDisplayText",
                              "CommandDisplayPickItemInfo",
                              "CommandRumble",
                              "CommandGestureDisplay",
                              "CommandRegisterAtTrigger",
                              "CommandUnRegisterAtTrigger",
                              "CommandSpawnGameElement"})
        EXPECT_TRUE(GenericFactory<ScriptCommand>::Instance()->IsRegistered(built)) << built;
}

// A level file names the command by its section and holds the tick box first,
// then each parameter under its key in a fixed order; a copy keeps all of it.
TEST(ScriptTables, EveryCommandWritesItsSectionTheTickBoxAndItsKeysInOrder)
{
    for (const CommandRow& row : COMMANDS)
    {
        std::unique_ptr<ScriptCommand> command(
            GenericFactory<ScriptCommand>::Instance()->Create(row.className, false));
        if (command == nullptr)
            continue;
        // Inactive is not the default, so both the written 0 and the copy's state below prove that
        // the tick box was really carried over.
        command->SetActive(false);
        const std::string text = CommandAsText(*command);
        // Searching backwards from position 0 can match only at the very start, so this asks
        // whether the text begins with the header, the brace and the tick box. A key written
        // before "IsActive" would fail here, even if all keys were present.
        EXPECT_EQ(text.rfind(std::string("[") + row.className + "] \"Command\"\n{\n\"IsActive\" 0\n", 0), 0u)
            << text;
        // Comparing the joined string checks names, number and order at once.
        EXPECT_EQ(WrittenKeys(text), row.keys) << row.className;
        EXPECT_TRUE(ClosesLast(text)) << "every key inside the command's own section: " << text;

        // The caller owns the copy. The check that follows has to end the test on null, because
        // the lines after it use the pointer.
        std::unique_ptr<ScriptCommand> copy(command->Copy());
        ASSERT_NE(copy, nullptr) << row.className;
        EXPECT_STREQ(copy->GetClassName(), row.className);
        EXPECT_FALSE(copy->IsActive()) << row.className;
        // Equal texts mean that the copy holds the same parameters, so a member forgotten when
        // copying shows if its value is not the default.
        EXPECT_EQ(CommandAsText(*copy), text) << row.className;
    }
}

// The written text with every number, flag and text of a parameter changed
// to one of its own, and the owner and the player as targets taking turns:
// neighbouring parameters then hold values unlike each other's.
std::string WithValuesOfTheirOwn(const std::string& text)
{
    // The groups split a parameter section into what may change and what must stay: 2 is the type,
    // 4 the value, 6 the string, and 1, 3, 5 and 7 are the fixed text around them. It matches only
    // the exact order Type, Value, String; a section of another shape is passed through as it is.
    const std::regex parameter(
        "(\\[ScriptParameter\\] \"[^\"]*\"\n\\{\n\"Type\" )(\\d+)(\n\"Value\" )(-?\\d+)"
        "(\n\"String\" \")([^\"]*)(\")");
    std::string result;
    // Marks the first character not yet copied to the result. Everything between two matches is
    // copied from here unchanged.
    auto at = text.cbegin();
    int index = 0;
    // The index counts every matched parameter, also one whose type is left alone below. Each new
    // value is therefore tied to its position, and two parameters of one command do not get the
    // same number.
    for (std::sregex_iterator it(text.begin(), text.end(), parameter), end; it != end; ++it, ++index)
    {
        const std::smatch& m = *it;
        result.append(at, m[0].first);
        at = m[0].second;
        int type = std::stoi(m[2]);
        std::string value = m[4];
        std::string string = m[6];
        // Whole numbers become 101, 102 and so on by position. Floats are stored as the integer of
        // their bits: 0x3f000000 is 0.5, and each step of 0x10000 adds 1/256, so the first
        // parameter gets 0.50390625. A bool is flipped between 0 and -1, the stored form of true.
        // For the owner and the player the type itself is the value, so it alternates: owner at
        // even positions, player at odd ones. Other types keep what they had.
        if (type == ScriptParameter::TYPE_INT || type == ScriptParameter::TYPE_ENUMERATION)
            value = std::to_string(101 + index);
        else if (type == ScriptParameter::TYPE_FLOAT)
            value = std::to_string(0x3f000000 + (index + 1) * 0x10000); // 0.5 and a little more each
        else if (type == ScriptParameter::TYPE_BOOL)
            value = value == "0" ? "-1" : "0";
        else if (type == ScriptParameter::TYPE_STRING || type == ScriptParameter::TYPE_PROPERTYNAME ||
                 type == ScriptParameter::TYPE_GROUP || type == ScriptParameter::TYPE_GAMEELEMENTCLASS ||
                 type == ScriptParameter::TYPE_DYNAMICENUMERATION)
            string = "text" + std::to_string(index);
        else if (type == ScriptParameter::TYPE_THISGAMEELEMENT || type == ScriptParameter::TYPE_PLAYERGAMEELEMENT)
            type = index % 2 == 1 ? ScriptParameter::TYPE_PLAYERGAMEELEMENT
                                  : ScriptParameter::TYPE_THISGAMEELEMENT;
        // The section is put together again from the fixed groups and the new values, so the
        // result has exactly the layout a command writes and can be compared as text.
        result += m[1].str() + std::to_string(type) + m[3].str() + value + m[5].str() + string + m[7].str();
    }
    // The tail after the last match holds the closing braces; without it the text could not be
    // read. If nothing matched, this copies the whole text.
    result.append(at, text.cend());
    return result;
}

// Each parameter is read into its own member and written from it again:
// a file's values reach the command that uses them.
TEST(ScriptTables, EveryCommandAndConditionReadsEachValueBackUnderItsOwnKey)
{
    // These turn what they read into what they use (event names into ids,
    // old parameter forms into new ones); their own tests read them.
    const std::set<std::string> converting = {"CommandPlaySfx", "CommandPreloadSfx", "CommandSetParameter"};
    ScopedReportCapture reports; // unknown item ids and old fade targets are reported
    for (const CommandRow& row : COMMANDS)
    {
        // A converting class need not write back what it read, so comparing the texts would fail
        // for it without showing a mistake.
        if (converting.count(row.className) != 0)
            continue;
        std::unique_ptr<ScriptCommand> command(
            GenericFactory<ScriptCommand>::Instance()->Create(row.className, false));
        if (command == nullptr)
            continue;
        // The text starts from a new command's defaults, so it has all the keys of the class, and
        // only the values are replaced.
        const std::string text = WithValuesOfTheirOwn(CommandAsText(*command));
        // If the written layout changed and the expression matched nothing, the test would compare
        // defaults with defaults and pass. One class with parameters is enough to notice that. It
        // cannot be asked of each row, since a command without parameters rightly comes back
        // unchanged.
        if (std::strcmp(row.className, "CommandHealPlayer") == 0)
        {
            ASSERT_NE(text, CommandAsText(*command)) << "the values were changed";
        }
        // A second, new object does the reading, so it holds nothing but defaults before. A key it
        // fails to read then shows as the default in place of the changed value.
        std::unique_ptr<ScriptCommand> read(
            GenericFactory<ScriptCommand>::Instance()->Create(row.className, false));
        {
            SerializationTest::StringFile file(text);
            AsciiSerializer reader(&file, false);
            read->Serialize(&reader, "Command");
        }
        // Values that differ by position expose mixed-up members. If two whole numbers stored as
        // 101 and 102 were both read into one member, the second text would hold 102 twice.
        EXPECT_EQ(CommandAsText(*read), text) << row.className;
    }
    // The same round for the conditions. They have no tick box and no text helper of their own, so
    // writing is spelled out here.
    for (const ConditionRow& row : CONDITIONS)
    {
        std::unique_ptr<ScriptCondition> condition(
            GenericFactory<ScriptCondition>::Instance()->Create(row.className, false));
        if (condition == nullptr)
            continue;
        SerializationTest::StringFile written;
        {
            AsciiSerializer writer(&written, true);
            condition->Serialize(&writer, "Condition");
        }
        const std::string text = WithValuesOfTheirOwn(written.text);
        // The same guard as for the commands, on a condition that has parameters.
        if (std::strcmp(row.className, "ConditionCounter") == 0)
        {
            ASSERT_NE(text, written.text) << "the values were changed";
        }
        std::unique_ptr<ScriptCondition> read(
            GenericFactory<ScriptCondition>::Instance()->Create(row.className, false));
        {
            SerializationTest::StringFile file(text);
            AsciiSerializer reader(&file, false);
            read->Serialize(&reader, "Condition");
        }
        // A new file is needed for the second writing, so that the first text is not mixed into
        // the comparison.
        SerializationTest::StringFile rewritten;
        {
            AsciiSerializer writer(&rewritten, true);
            read->Serialize(&writer, "Condition");
        }
        EXPECT_EQ(rewritten.text, text) << row.className;
    }
}

TEST(ScriptTables, EveryRegisteredConditionAnswersItsNameLinksAndSaveKey)
{
    // Fixes the number of rows as for the commands; change it together with the table.
    static_assert(std::size(CONDITIONS) == 22);
    std::set<std::string> rows;
    for (const ConditionRow& row : CONDITIONS)
    {
        rows.insert(row.className);
        std::unique_ptr<ScriptCondition> condition(
            GenericFactory<ScriptCondition>::Instance()->Create(row.className, false));
        if (condition == nullptr)
            continue;
        EXPECT_STREQ(condition->GetConditionName(), row.displayName) << row.className;
        EXPECT_STREQ(condition->GetClassName(), row.className);
        // Five is more than the largest link count, 3, so the index lies beyond the fields of each
        // condition. The call must then refuse it and subtract the condition's own fields for
        // whoever comes next: ConditionGhostLife leaves 2, ConditionNone leaves 5.
        int index = 5;
        EXPECT_FALSE(condition->StartInPlaceEditing(index, false));
        EXPECT_EQ(index, 5 - row.links) << row.className;
        EXPECT_TRUE(condition->IsUsingSaveData());

        // Save data and settings go through two different methods, so each gets its own file and
        // neither can hide what the other writes.
        SerializationTest::StringFile file;
        {
            AsciiSerializer writer(&file, true);
            condition->SerializeSaveData(&writer, "Condition");
        }
        SerializationTest::StringFile settings;
        {
            AsciiSerializer writer(&settings, true);
            condition->Serialize(&writer, "Condition");
        }
        // Unlike a command, a condition has no "IsActive" line, so only the header and the opening
        // brace are fixed; the keys are checked on the next line.
        EXPECT_EQ(settings.text.rfind(std::string("[") + row.className + "] \"Condition\"\n{\n", 0), 0u)
            << settings.text;
        EXPECT_EQ(WrittenKeys(settings.text), row.keys) << row.className;

        // Without save data the condition must write nothing at all, not even an empty section.
        // With save data, the key has to be the first entry after the opening brace.
        if (row.saveKey == nullptr)
            EXPECT_TRUE(file.text.empty()) << row.className << ": " << file.text;
        else
            EXPECT_NE(file.text.find(std::string("[") + row.className + "] \"Condition\"\n{\n\"" +
                                     row.saveKey + "\""),
                      std::string::npos)
                << file.text;
    }
    // From the registry back to the table, to catch a condition that was registered but given no
    // row.
    for (const std::string& name : RegisteredGameClasses<ScriptCondition>("Condition"))
        EXPECT_EQ(rows.count(name), 1u) << name << " has no row";
    // Rows of missing classes are skipped above, so with an empty registry the whole test would
    // pass. The lower bound prevents that and leaves room for more classes.
    EXPECT_GE(RegisteredGameClasses<ScriptCondition>("Condition").size(), 14u);
}

} // namespace
