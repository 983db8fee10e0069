// The command and condition classes against their table: display names, link
// counts and save keys; every registered class has a row. Classes still to
// come are checked as they register.

#include "Game/Script/ScriptCommand.h"
#include "Game/Script/ScriptCondition.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/GenericFactory.h"
#include "tests/Library/Main/SerializationFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>

namespace
{

struct CommandRow
{
    const char* className;
    const char* displayName;
    bool waits;
};

const CommandRow COMMANDS[] = {
    {"CommandActivate", "Activation/Deactivation", false},
    {"CommandCameraEffect", "Add/Remove CameraEffect", false},
    {"CommandChangeAmbience", "Ambience Change", false},
    {"CommandChangeCamera", "Camera Change", false},
    {"CommandChangeCombatMusic", "Combat Music Change", false},
    {"CommandChangeCounter", "Counter Change", false},
    {"CommandChangeEnvironment", "Environment settings", false},
    {"CommandChangeListener", "Listener Change", false},
    {"CommandChangeMasterVolume", "Master Volume Change", false},
    {"CommandChangeMusic", "Music Change", false},
    {"CommandChangeReverb", "Reverb Change", false},
    {"CommandCinematic", "Cinematic", false},
    {"CommandComment", "Comment", false},
    {"CommandControlCamera", "Camera Control", false},
    {"CommandControlEyeBlink", "Control Eye Blinking", false},
    {"CommandControlGhostEntity", "GhostEntity Control", false},
    {"CommandControlLookat", "Control Dolly Lookat", false},
    {"CommandControlOxygenBottle", "Control Oxygen Bottle", false},
    {"CommandControlRecorder", "Recorder", false},
    {"CommandControlSoundElement", "Sound Element Control", false},
    {"CommandDisplayPickItemInfo", "Display PickItem Info", true},
    {"CommandDisplayText", "Display Text", true},
    {"CommandEnable", "Enabling/Disabling", false},
    {"CommandEnableSensing", "Sensing and Freecam", false},
    {"CommandEndGame", "EndGame", false},
    {"CommandFadeTo", "Fade To", false},
    {"CommandForwardEvent", "Script Event Forwarding", false},
    {"CommandGestureDisplay", "Display Gesture Hud", false},
    {"CommandHealPlayer", "Heal Player", false},
    {"CommandHide", "Hide", false},
    {"CommandHideMesh", "Show/Hide Granny-Mesh", false},
    {"CommandInflictDamage", "Inflict Damage", false},
    {"CommandInnerMonologue", "Inner Monologue", true},
    {"CommandManipulatePlayerCam", "Manipulate Player Camera", false},
    {"CommandPlayAnimation", "Play an animation", true},
    {"CommandPlayCutscene", "Cutscene/Change Level", true},
    {"CommandPlayOverlayAnimation", "Play Overlay Animation", false},
    {"CommandPlaySfx", "Play Sound Event", false},
    {"CommandPlayerSetRemoteControl", "Player Remote-Control", false},
    {"CommandPreloadSfx", "Prepare Sound Event", false},
    {"CommandRegisterAtTrigger", "Register at Trigger", false},
    {"CommandRestoreEnemySymbols", "Restore Enemy Symbols", false},
    {"CommandRestoreTemporary", "Restore Temporary Savegame", false},
    {"CommandRumble", "Rumble", false},
    {"CommandSaveProfile", "Save Profile", true},
    {"CommandSaveTemporary", "Save Temporary Savegame", false},
    {"CommandSenseMode", "SenseMode Enter/Leave", false},
    {"CommandSetCameraProfile", "Set Camera Profile", false},
    {"CommandSetFlag", "Set/Clear Flag", false},
    {"CommandSetFootstepSound", "Footstep Sound Change", false},
    {"CommandSetInventoryItem", "Inventory Item", false},
    {"CommandSetParameter", "Parameter Change", false},
    {"CommandSetToPosition", "Game Element Repositioning", false},
    {"CommandSetVisualFX", "Visual FX Control", false},
    {"CommandShowShield", "Show Shield Effect", false},
    {"CommandSnapPlayerToPlayerPosition", "Snap Player to player-position", false},
    {"CommandSpawnGameElement", "Spawn Game-Element", false},
    {"CommandSwitchDollyPropToCharacter", "Switch Dolly-Prop to Character", false},
    {"CommandUnRegisterAtTrigger", "Unregister at Trigger", false},
    {"CommandWait", "Wait", true},
};

struct ConditionRow
{
    const char* className;
    const char* displayName;
    int links;
    const char* saveKey; // null: no save data
};

const ConditionRow CONDITIONS[] = {
    {"ConditionActivate", "Is Active", 1, nullptr},
    {"ConditionAtPathNode", "At Path-Node", 1, nullptr},
    {"ConditionButtonPressed", "Button Pressed", 1, nullptr},
    {"ConditionButtonPressedTime", "Button Pressed For Time", 2, nullptr},
    {"ConditionCounter", "Counter", 2, nullptr},
    {"ConditionEnabled", "Is Enabled", 1, nullptr},
    {"ConditionEnemySkill", "On Skill", 1, nullptr},
    {"ConditionGhostLife", "GhostEntity Health condition", 3, "lastHealthValue"},
    {"ConditionHealth", "Health condition", 2, "lastHealthValue"},
    {"ConditionInventoryItem", "Has Inventory Item", 1, nullptr},
    {"ConditionMatchesFlagMask", "Matches Flag Mask", 1, nullptr},
    {"ConditionMinigameEvent", "Minigame Event", 1, nullptr},
    {"ConditionMinigameSubEvent", "Minigame Sub Event", 2, nullptr},
    {"ConditionNone", "None", 0, nullptr},
    {"ConditionOxygenbottle", "Oxygen bottle", 2, "lastOxygenValue"},
    {"ConditionPlayerDistance", "Player Distance", 2, "lastSquaredDistance"},
    {"ConditionPlayerStanding", "Player standing", 2, "timer"},
    {"ConditionStageReached", "Boss Stage reached", 1, nullptr},
    {"ConditionSymbolsLeft", "Symbols left condition", 2, nullptr},
    {"ConditionTriggeredBy", "Triggered by", 1, nullptr},
    {"ConditionVisibility", "Is Visible", 1, nullptr},
    {"ConditionXTimes", "Execute X Times", 1, "alreadyTriggered"},
};

// The game's classes by their name's family prefix ("Command", "Condition"):
// tests register classes of their own under other names.
template <class T> std::set<std::string> RegisteredGameClasses(const char* prefix)
{
    std::set<std::string> names;
    const auto& registry = GenericFactory<T>::Instance()->GetRegistry();
    for (auto it = registry.Begin(); it != registry.End(); ++it)
        if (std::strncmp(it.GetKey(), prefix, std::strlen(prefix)) == 0)
            names.insert(it.GetKey());
    return names;
}

TEST(ScriptTables, EveryRegisteredCommandAnswersItsRowsDisplayName)
{
    static_assert(std::size(COMMANDS) == 60);
    std::set<std::string> rows;
    for (const CommandRow& row : COMMANDS)
    {
        rows.insert(row.className);
        std::unique_ptr<ScriptCommand> command(
            GenericFactory<ScriptCommand>::Instance()->Create(row.className, false));
        if (command == nullptr)
            continue; // not built yet
        EXPECT_STREQ(command->GetCommandName(), row.displayName) << row.className;
        EXPECT_STREQ(command->GetClassName(), row.className);
        EXPECT_TRUE(command->IsActive());
        EXPECT_FALSE(command->IsUnique());
    }
    for (const std::string& name : RegisteredGameClasses<ScriptCommand>("Command"))
        EXPECT_EQ(rows.count(name), 1u) << name << " has no row";
    // The classes built so far are there to be checked.
    for (const char* built :
         {"CommandWait", "CommandComment", "CommandActivate", "CommandEnable", "CommandHide",
          "CommandHideMesh", "CommandSetFlag", "CommandChangeCounter", "CommandForwardEvent",
          "CommandSetParameter", "CommandSetToPosition", "CommandPlayAnimation",
          "CommandPlayOverlayAnimation", "CommandSwitchDollyPropToCharacter", "CommandDisplayText",
          "CommandDisplayPickItemInfo", "CommandRumble", "CommandGestureDisplay",
          "CommandRegisterAtTrigger", "CommandUnRegisterAtTrigger", "CommandSpawnGameElement"})
        EXPECT_TRUE(GenericFactory<ScriptCommand>::Instance()->IsRegistered(built)) << built;
}

TEST(ScriptTables, EveryRegisteredConditionAnswersItsNameLinksAndSaveKey)
{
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
        int index = 5;
        EXPECT_FALSE(condition->StartInPlaceEditing(index, false));
        EXPECT_EQ(index, 5 - row.links) << row.className;
        EXPECT_TRUE(condition->IsUsingSaveData());

        SerializationTest::StringFile file;
        {
            AsciiSerializer writer(&file, true);
            condition->SerializeSaveData(&writer, "Condition");
        }
        if (row.saveKey == nullptr)
            EXPECT_TRUE(file.text.empty()) << row.className << ": " << file.text;
        else
            EXPECT_NE(file.text.find(std::string("[") + row.className + "] \"Condition\"\n{\n\"" +
                                     row.saveKey + "\""),
                      std::string::npos)
                << file.text;
    }
    for (const std::string& name : RegisteredGameClasses<ScriptCondition>("Condition"))
        EXPECT_EQ(rows.count(name), 1u) << name << " has no row";
    EXPECT_GE(RegisteredGameClasses<ScriptCondition>("Condition").size(), 14u);
}

} // namespace
