/*
 * Builds the seeds of four script fuzz targets: player, sound, trigger and cutscene commands. Each
 * command is a short table of SeedKey rows; SeedItem converts the rows through SeedValue into a
 * SeedScriptItem, and ScriptItemSeed puts the target's selector bytes in front of it. The selector
 * bytes differ between the targets, so each Make function says at its top what they mean. The
 * numbers in the calls have to follow the order of the classes in the target.
 */
#include "tools/Builders/CommandSeeds.h"

#include "Library/GameElements/ScriptParameter.h"
#include "tools/Builders/ScriptSeeds.h"

#include <initializer_list>
#include <string>
#include <utility>

namespace
{

// A parameter as its command declares it: 'e' a choice, 'i' a whole number,
// 'f' a number, 'b' a flag, 's' a text, 'd' a name from a list, 'g' an
// element by name, 't' the script's own element, 'p' the player.
ScriptParameter SeedValue(char kind, const char* value)
{
    ScriptParameter parameter;
    switch (kind)
    {
    case 'e':
        // std::stoi and std::stof throw on text that is no number, so 'e', 'i' and 'f' rows need a
        // numeric value. An empty value suits 't' and 'p', which do not read it.
        parameter.SetInt(std::stoi(value), ScriptParameter::TYPE_ENUMERATION);
        break;
    case 'i':
        parameter.SetInt(std::stoi(value));
        break;
    case 'f':
        parameter.SetFloat(std::stof(value));
        break;
    case 'b':
        // The first character decides: "1" is true, "0" and "" are false.
        parameter.SetBool(value[0] == '1');
        break;
    case 's':
        parameter.SetString(value);
        break;
    case 'd':
        parameter.SetString(value, ScriptParameter::TYPE_DYNAMICENUMERATION);
        break;
    case 'g':
        // Stored as a list of one name, still unresolved, since there are no elements here to look
        // it up in.
        parameter.SetUnresolvedNames({String(value)}, false);
        break;
    case 't':
        parameter.SetType(ScriptParameter::TYPE_THISGAMEELEMENT);
        break;
    // This is the place of 'p', but a letter not listed above ends here too, so a mistyped kind
    // makes a player parameter without an error.
    default:
        parameter.SetType(ScriptParameter::TYPE_PLAYERGAMEELEMENT);
        break;
    }
    return parameter;
}

// One row of a command's table. Values are kept as text so that choices, numbers and names fit the
// same list, and the kind tells SeedValue how to convert them. The pointers are not owned; the
// rows in this file point to string literals.
struct SeedKey
{
    const char* key;
    char kind;
    const char* value;
};

// The item is filled in table order: {"HealthValue", 'f', "0.5"} becomes the key HealthValue with
// the number 0.5.
SeedScriptItem SeedItem(const char* className, bool isCommand, std::initializer_list<SeedKey> keys)
{
    SeedScriptItem item(className, isCommand);
    for (const SeedKey& key : keys)
        item.Value(key.key, SeedValue(key.kind, key.value));
    return item;
}

} // namespace

std::vector<NamedBlob> MakePlayerScriptSeeds()
{
    // Byte 0: bit 0 a command (else a condition); byte 1 its place in the target's list.
    std::vector<NamedBlob> seeds;
    // Conditions and commands are counted separately: place 0 means ConditionHealth behind a 0
    // byte and CommandHealPlayer behind a 1. If the target's order changes, the numbers in these
    // calls have to change with it.
    const auto condition = [&](unsigned char at, const char* file, SeedScriptItem item) {
        seeds.push_back(ScriptItemSeed(file, {0, at}, "Script", std::move(item)));
    };
    const auto command = [&](unsigned char at, const char* file, SeedScriptItem item) {
        seeds.push_back(ScriptItemSeed(file, {1, at}, "Script", std::move(item)));
    };
    condition(
        0, "health.txt",
        SeedItem("ConditionHealth", false, {{"HealthCondition", 'e', "1"}, {"HealthValue", 'f', "0.5"}}));
    condition(
        1, "ghost_life.txt",
        SeedItem(
            "ConditionGhostLife", false,
            {{"HealthCondition", 'e', "0"}, {"HealthValue", 'f', "0.25"}, {"GhostEntity", 'g', "Statue"}}));
    condition(2, "oxygen.txt",
              SeedItem("ConditionOxygenbottle", false, {{"action", 'e', "1"}, {"value", 'f', "0.5"}}));
    condition(3, "distance.txt",
              SeedItem("ConditionPlayerDistance", false, {{"type", 'e', "1"}, {"distance", 'f', "4"}}));
    condition(4, "standing.txt",
              SeedItem("ConditionPlayerStanding", false, {{"action", 'e', "1"}, {"seconds", 'f', "2"}}));
    condition(5, "item.txt", SeedItem("ConditionInventoryItem", false, {{"Item Id", 'i', "1400"}}));
    condition(6, "button.txt", SeedItem("ConditionButtonPressed", false, {{"WhichButton", 'e', "2"}}));
    condition(
        7, "button_time.txt",
        SeedItem("ConditionButtonPressedTime", false, {{"WhichButton", 'e', "1"}, {"Time", 'f', "1.5"}}));
    command(0, "heal.txt",
            SeedItem("CommandHealPlayer", true, {{"action", 'e', "1"}, {"amountToHeal", 'f', "0.5"}}));
    // "ObjectToFade" is an element name here, while CommandFadeTo has a choice under the same key,
    // so the kind has to be taken from the command and not from the key's name.
    command(1, "damage.txt",
            SeedItem("CommandInflictDamage", true,
                     {{"FadeToValue", 'f', "0.25"}, {"ObjectToFade", 'g', "Statue"}}));
    command(2, "oxygen_bottle.txt",
            SeedItem("CommandControlOxygenBottle", true, {{"action", 'e', "1"}, {"value", 'f', "0.5"}}));
    command(3, "recorder.txt",
            SeedItem("CommandControlRecorder", true, {{"action", 'e', "2"}, {"recordingTime", 'f', "3"}}));
    command(4, "eye_blink.txt", SeedItem("CommandControlEyeBlink", true, {{"T", 'f', "2"}}));
    command(5, "sensing.txt", SeedItem("CommandEnableSensing", true, {{"action", 'e', "1"}}));
    command(6, "sense_mode.txt", SeedItem("CommandSenseMode", true, {{"activateOrDeactivate", 'e', "1"}}));
    command(7, "remote.txt", SeedItem("CommandPlayerSetRemoteControl", true, {{"setRemoteState", 'e', "1"}}));
    command(8, "inventory.txt",
            SeedItem("CommandSetInventoryItem", true,
                     {{"action", 'e', "0"},
                      {"Item Id", 'i', "111070"},
                      {"numItems", 'i', "2"},
                      {"achieved", 'b', "1"}}));
    command(9, "ghost.txt",
            SeedItem("CommandControlGhostEntity", true,
                     {{"action", 'e', "2"}, {"ghostEntity", 'g', "Statue"}, {"message", 's', "hello"}}));
    command(10, "symbols.txt",
            SeedItem("CommandRestoreEnemySymbols", true,
                     {{"enemy", 'g', "Statue"}, {"numSymbols", 'i', "2"}, {"respawn", 'b', "1"}}));
    command(11, "shield.txt",
            SeedItem("CommandShowShield", true,
                     {{"Pos", 't', ""},
                      {"Dir", 'e', "1"},
                      {"Scale", 'f', "1.5"},
                      {"Time", 'f', "0.5"},
                      {"OX", 'f', "0"},
                      {"OY", 'f', "1"},
                      {"OZ", 'f', "0"}}));
    return seeds;
}

std::vector<NamedBlob> MakeSoundCommandSeeds()
{
    // Byte 0: the class (modulo 11), 0x80 with the sound event log.
    std::vector<NamedBlob> seeds;
    // The item is taken by value and moved on, so each call builds its own and nothing is shared
    // between seeds. Places 0 to 10 get one seed each.
    const auto add = [&](unsigned char which, const char* file, SeedScriptItem item)
    { seeds.push_back(ScriptItemSeed(file, {which}, "Command", std::move(item))); };
    add(0, "music.txt",
        SeedItem("CommandChangeMusic", true,
                 {{"action", 'e', "1"},
                  {"musicEventName", 'd', "Theme"},
                  {"specialMusic", 'b', "1"},
                  {"value", 'f', "0.8"},
                  {"fadeTime", 'f', "2"}}));
    add(1, "combat_music.txt",
        SeedItem("CommandChangeCombatMusic", true, {{"action", 'e', "0"}, {"combatMusic", 'd', "Fight"}}));
    add(2, "ambience.txt",
        SeedItem("CommandChangeAmbience", true,
                 {{"action", 'e', "1"},
                  {"ambienceEventName", 'd', "Wind"},
                  {"value", 'f', "0.5"},
                  {"fadeTime", 'f', "1"}}));
    // 0x83 is 0x80 plus 3: place 3 in the list, with the event log on. The sfx seed does the same
    // for place 6 with 0x86.
    add(0x83, "master_volume.txt",
        SeedItem("CommandChangeMasterVolume", true, {{"volume", 'f', "0.5"}, {"fadeTime", 'f', "1"}}));
    // The reverb name is a plain text, 's', unlike the music, ambience and sfx names, which come
    // from lists and use 'd'.
    add(4, "reverb.txt",
        SeedItem("CommandChangeReverb", true,
                 {{"reverbName", 's', "Cave"}, {"reverbAmount", 'f', "0.7"}, {"fadeTime", 'f', "0.5"}}));
    add(5, "listener.txt",
        SeedItem("CommandChangeListener", true, {{"Listener", 'e', "1"}, {"GameElement", 't', ""}}));
    add(0x86, "sfx.txt",
        SeedItem("CommandPlaySfx", true,
                 {{"sound", 'd', "Step"},
                  {"group", 'd', "Steps"},
                  {"loadOnInit", 'b', "1"},
                  {"minLoopCount", 'i', "1"},
                  {"maxLoopCount", 'i', "3"},
                  {"playAtListenerPosition", 'b', "0"},
                  {"volume", 'f', "0.9"}}));
    add(7, "preload.txt",
        SeedItem("CommandPreloadSfx", true,
                 {{"sound", 'd', "Step"}, {"group", 'd', "Steps"}, {"action", 'e', "0"}}));
    add(8, "sound_element.txt",
        SeedItem("CommandControlSoundElement", true,
                 {{"action", 'e', "0"}, {"soundElement", 't', ""}, {"timesPlayed", 'f', "2"}}));
    add(9, "footstep.txt",
        SeedItem("CommandSetFootstepSound", true,
                 {{"setToSpecial", 'e', "0"},
                  {"footstepName", 'd', "Snow"},
                  {"groundType", 'e', "2"},
                  {"running", 'b', "1"}}));
    add(10, "monologue.txt",
        SeedItem("CommandInnerMonologue", true,
                 {{"MonologueNumber", 'i', "3"},
                  {"WaitUntilFinished", 'e', "1"},
                  {"Volume ducking", 'f', "0.5"},
                  {"Only play if not playing", 'b', "1"}}));
    return seeds;
}

// The three seeds cover the three ways to give an element: by name, as the script's own element
// and as the player. The unregister seed is the one in this file that uses the player, so it is
// also what exercises that kind in SeedValue.
std::vector<NamedBlob> MakeTriggerCommandSeeds()
{
    // Byte 0: register, unregister or spawn (modulo 3).
    return {
        ScriptItemSeed("register.txt", {0}, "Command",
                       SeedItem("CommandRegisterAtTrigger", true,
                                {{"TriggeringGameElement", 'g', "Item"},
                                 {"ObservingTrigger", 'g', "Trigger"},
                                 {"GameElementToNotify", 't', ""}})),
        ScriptItemSeed("unregister.txt", {1}, "Command",
                       SeedItem("CommandUnRegisterAtTrigger", true,
                                {{"TriggeringGameElement", 'p', ""}, {"ObservingTrigger", 't', ""}})),
        ScriptItemSeed("spawn.txt", {2}, "Command",
                       SeedItem("CommandSpawnGameElement", true,
                                {{"SpawnWhichGameElement", 'g', "Item"},
                                 {"SpawnAtGameElement", 't', ""},
                                 {"SpawnOffsetY", 'f', "1.5"}})),
    };
}

std::vector<NamedBlob> MakeCutsceneSeeds()
{
    // Byte 0: the command (modulo 3: play cutscene, cinematic bars, fade
    // to), 0x04 videos off, 0x08 the player's subtitle area first, the high
    // four bits the frame (times 16) of the skip.
    const std::string area =
        "[CutscenePlayer] \"Cutscene Player\"\n{\n\"Subtitle Area Left\" 40.000000 480.000000\n"
        "\"Subtitle Area Right\" 560.000000 620.000000\n}\n";
    std::vector<NamedBlob> seeds;
    // The eight values after the prefix are strings because SeedKey holds text; their order is
    // fixed by the table below, and a swapped pair still compiles. The prefix is a vector since
    // one seed puts more than a byte before the command. As for the byte itself, 0x30 has 3 in its
    // high four bits, and 3 times 16 gives the skip at frame 48.
    const auto play = [&](const char* file, std::vector<unsigned char> prefix, const char* action,
                          const char* video, const char* fadeOut, const char* switchLevel, const char* level,
                          const char* fadeIn, const char* color, const char* wait)
    {
        seeds.push_back(ScriptItemSeed(file, std::move(prefix), "Command",
                                       SeedItem("CommandPlayCutscene", true,
                                                {{"action", 'e', action},
                                                 {"videoName", 's', video},
                                                 {"fadeOutTime", 'f', fadeOut},
                                                 {"switchLevel", 'e', switchLevel},
                                                 {"nextLevel", 'i', level},
                                                 {"fadeInTime", 'f', fadeIn},
                                                 {"color", 'e', color},
                                                 {"wait", 'b', wait}})));
    };
    // The video between fades, back to the game; skipped at frame 48.
    play("video.txt", {0x30}, "0", "intro", "0.5", "0", "0", "1", "0", "1");
    // Through white to the video, then level 3 at once, under a subtitle area of the settings.
    std::vector<unsigned char> withArea = {0x08};
    // The area goes in as text right after the selector byte and before the command, with no
    // length in front; its closing brace is what ends it.
    withArea.insert(withArea.end(), area.begin(), area.end());
    play("via_color.txt", withArea, "1", "intro", "0", "1", "3", "0", "1", "0");
    // A harsh cut to the main menu, a fade to the credits, a missing video,
    // the video with videos switched off.
    play("to_menu.txt", {0}, "2", "", "0", "0", "88888", "0", "0", "1");
    play("credits.txt", {0}, "3", "", "1", "0", "0", "0", "1", "0");
    play("missing.txt", {0}, "0", "nothing", "0", "0", "0", "0.5", "0", "1");
    play("videos_off.txt", {0x04}, "0", "intro", "1", "0", "0", "1", "0", "1");
    // The bars and fade seeds leave the flag bits at zero, so byte 0 is the plain command number,
    // 1 and 2.
    seeds.push_back(ScriptItemSeed("bars.txt", {1}, "Command",
                                   SeedItem("CommandCinematic", true,
                                            {{"FadeType", 'e', "0"},
                                             {"FadeToTime", 'f', "2"},
                                             {"FadeAmbience", 'b', "1"},
                                             {"FadeMusic", 'b', "0"}})));
    // "ObjectToFade" is a choice here and takes a number; an element name would make std::stoi
    // throw.
    seeds.push_back(ScriptItemSeed("fade.txt", {2}, "Command",
                                   SeedItem("CommandFadeTo", true,
                                            {{"FadeToValue", 'f', "1"},
                                             {"FadeToTime", 'f', "0.5"},
                                             {"ObjectToFade", 'e', "0"},
                                             {"FadeColor", 'e', "1"}})));
    return seeds;
}
