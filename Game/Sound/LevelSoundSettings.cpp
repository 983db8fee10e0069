/*
 * Moves a level's sound set-up between the serializer and the running sound system. A read first
 * releases what the old field values name, then overwrites those fields and ends by applying them
 * to the sound engine, the ambience player and the music player; a write only stores the fields.
 * The strings are therefore both the stored data and the only record of what to release. Names
 * have three states that the code treats differently: empty, "none" and a real path.
 */
#include "Game/Sound/LevelSoundSettings.h"

#include "Game/Sound/AmbiencePlayer.h"
#include "Library/Debug/Debug.h"
#include "Library/Debug/RunAccount.h"
#include "Library/Main/Cast.h"
#include "Library/Main/CastManager.h"
#include "Library/Main/Serializer.h"
#include "Library/Sound/MusicPlayer.h"
#include "Library/Sound/SoundEngine.h"
#include "Library/Sound/SoundGroup.h"
#include "Library/Sound/SoundSettingsCount.h"

namespace
{
Cast* LevelSettingsCast()
{
    return CastManager::Instance().GetCast(String("LevelSettings"));
}

bool IsSet(const String& name)
{
    return !name.IsEmpty() && name != "none";
}

// Writes one line to the run account, such as "music at level start: silence" for an unset name; a
// set name is followed by its volume with two decimals, so 0.8 reads "volume 0.80".
void Report(const char* what, const String& name, const char* none, float volume)
{
    RunAccount& account = RunAccount::Instance();
    // Leaves before any string is built, so a disabled account costs only this test.
    if (!account.IsEnabled())
        return;
    String line(what);
    line += " ";
    line += IsSet(name) ? name : String(none);
    if (IsSet(name))
        line += String::Create(", volume %.2f", static_cast<double>(volume));
    account.Sound(line.c_str());
}
} // namespace

void LevelSoundSettings::Init()
{
    if (Cast* cast = LevelSettingsCast())
    {
        cast->RemoveMember(this); // the cast keeps no duplicates of it
        cast->AddMember(this, "LevelSoundSettings", false, false);
    }
    isInit = true;
}

void LevelSoundSettings::Exit()
{
    // The groups go first because FreeGroups walks the path list that is cleared below.
    FreeGroups();
    isInit = false;
    if (Cast* cast = LevelSettingsCast())
        cast->RemoveMember(this);
    levelSoundGroupsToLoad.clear();
    levelSoundGroupsToLoad.shrink_to_fit();
    levelNumSoundGroups = 0;
    levelSoundProject.Free();
    ambienceName.Free();
    musicName.Free();
    reverbName.Free();
}

// Frees event data by the paths listed now and leaves the list itself alone, so it has to run
// before the list is cleared or read anew. Empty paths, unknown groups and groups with nothing
// loaded are skipped.
void LevelSoundSettings::FreeGroups()
{
    SoundEngine& engine = SoundEngine::Instance();
    for (const String& path : levelSoundGroupsToLoad)
    {
        SoundGroup* group = path.IsEmpty() ? nullptr : engine.GetSoundGroup(path.c_str());
        if (group && group->GetLoadedCount() > 0)
            group->FreeEventData(false);
    }
}

float LevelSoundSettings::GetFootstepLevelVolume(GameSettings::GroundType ground, bool run) const
{
    // A ground type outside the tables gets the neutral factor 1 instead of an out-of-bounds read.
    if (ground < 0 || ground >= GameSettings::GROUND_COUNT)
        return 1.0f;
    return run ? footstepRunVolume[ground] : footstepWalkVolume[ground];
}

void LevelSoundSettings::Serialize(Serializer* serializer, const char* name)
{
    const bool reading = serializer->IsReading();
    // The old groups and project can only be found through the names the read is about to replace,
    // so they are released before the first Update.
    if (reading)
    {
        FreeGroups();
        if (!levelSoundProject.IsEmpty())
            SoundEngine::Instance().UnloadSoundProject(levelSoundProject.c_str());
    }

    serializer->Section("LevelSoundSettings", name);
    serializer->Update("levelSoundProject", levelSoundProject);
    serializer->Update("numLevelSoundGroups", &levelNumSoundGroups);
    if (reading)
    {
        // The count from the data is checked before it sizes the list; a negative number cast to
        // size_t would become an enormous size.
        levelNumSoundGroups = SoundSettingsCount::Checked(levelNumSoundGroups, "numLevelSoundGroups");
        levelSoundGroupsToLoad.resize(static_cast<size_t>(levelNumSoundGroups));
    }
    // Both limits matter when writing: the count and the list are separate public fields, and the
    // smaller one ends the loop.
    for (int i = 0; i < levelNumSoundGroups && i < static_cast<int>(levelSoundGroupsToLoad.size()); ++i)
        serializer->Update(String::Create("SoundGroupName%d", i).c_str(), levelSoundGroupsToLoad[static_cast<size_t>(i)]);
    serializer->Update("ambience Name", ambienceName);
    serializer->Update("ambience Volume", &ambienceVolume);
    serializer->Update("music Name", musicName);
    serializer->Update("music Volume", &musicVolume);
    serializer->Update("reverb Name", reverbName);
    serializer->Update("reverb Amount", &reverbAmount);
    serializer->Section("Footstep volumes", name);
    for (int g = 0; g < GameSettings::GROUND_COUNT; ++g)
    {
        // Each ground type stores two keys made from its table name plus "_walk" or "_run", so
        // renaming an entry in that table also changes the keys looked up.
        const char* ground = GameSettings::groundTypeToName[g];
        serializer->Update(String::Create("%s%s", ground, "_walk").c_str(), &footstepWalkVolume[g]);
        serializer->Update(String::Create("%s%s", ground, "_run").c_str(), &footstepRunVolume[g]);
    }
    serializer->SectionEnd();
    serializer->SectionEnd();

    if (reading)
        ApplyLevelStartSoundSettings();
}

void LevelSoundSettings::ApplyLevelStartSoundSettings()
{
    SoundEngine& engine = SoundEngine::Instance();
    // LoadEventData stands left of the &&, so groups load with the run account disabled too;
    // swapping the operands would tie loading to logging.
    for (const String& path : levelSoundGroupsToLoad)
        if (SoundGroup* group = path.IsEmpty() ? nullptr : engine.GetSoundGroup(path.c_str()))
            if (group->LoadEventData(false) && RunAccount::Instance().IsEnabled())
                RunAccount::Instance().Sound(String::Create("sound group %s loaded", path.c_str()).c_str());
    if (!levelSoundProject.IsEmpty() && !engine.AddSoundProject(levelSoundProject.c_str(), false))
        Error("Error loading levelSoundProject %s\n", levelSoundProject.c_str());

    AmbiencePlayer& ambience = AmbiencePlayer::Instance();
    if (IsSet(ambienceName))
        ambience.SetAndCrossfadeAmbience(AmbiencePlayer::AMBIENCE_SLOT_0, ambienceName.c_str(), START_FADE_TIME,
                                         false);
    // The volume is set even when no ambience is named and no crossfade was requested.
    ambience.SetVolume(AmbiencePlayer::AMBIENCE_SLOT_0, ambienceVolume, START_FADE_TIME);
    Report("ambience at level start:", ambienceName, "empty", ambienceVolume);

    MusicPlayer& music = MusicPlayer::Instance();
    Report("music at level start:", musicName, "silence", musicVolume);
    // "none" is silence: id -1, asked of no project.
    music.Switch(IsSet(musicName) ? musicName.c_str() : nullptr, START_FADE_TIME, START_FADE_TIME, false);
    music.SetVolume(musicVolume, START_FADE_TIME, false);

    // An empty reverb name matches neither branch and makes no reverb call, while "none"
    // explicitly sets a dry one.
    if (IsSet(reverbName))
        engine.SetReverb(reverbName.c_str(), reverbAmount);
    else if (reverbName == "none")
        engine.SetReverb("none", 0.0f); // dry: neither the front end's reverb nor a last level's carries over
}
