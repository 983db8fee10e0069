/*
 * Turns requests for music, stingers and volume into one playing sound event, with id -1 standing
 * for silence. An ordinary switch only records its target and starts the fade; Update then does
 * the work: it advances the faders, lets CrossFadeMusic swap the events or, when no switch is
 * running, restores the settings saved by EnterSpecialSettings, and finally writes the combined
 * volume to the event. Update must therefore be called regularly, or neither switches nor volume
 * changes take effect. SetStartValues is the common starting state for Init and Reset.
 */
#include "Library/Sound/MusicPlayer.h"

#include "Library/Debug/Cheats.h"
#include "Library/Debug/Debug.h"
#include "Library/Debug/RunAccount.h"
#include "Library/Graphics/Camera/CameraSurroundings.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Random.h"
#include "Library/Sound/SoundEngine.h"
#include "Library/Sound/SoundEvent.h"

namespace
{
// The switch decisions go to the sound debug messages, which this build does not print.
void SoundDebug(const char*, ...) {}

const char* const DEFAULT_COMBAT_MUSICS[MusicPlayer::NUM_COMBAT_MUSICS] = {
    "ZAV_01/music/Combat_Music_NEW",
    "ZAV_01/music/Combat_Music_NEW_2",
    "ZAV_01/music/Combat_Music_NEW_3",
};

// Gives -1 for a null or empty path, the id that the switching and stinger code takes as silence.
int IdOfPath(const char* path)
{
    if (!path || !*path)
        return -1;
    return SoundEngine::Instance().GetEventUniqueIdFromEventName(path);
}
} // namespace

MusicPlayer::MusicPlayer()
{
    for (int i = 0; i < NUM_COMBAT_MUSICS; ++i)
        levelCombatMusics[i] = DEFAULT_COMBAT_MUSICS[i];
}

// The events are given back by Exit; at the end of the program the kit may be
// gone before the player, so nothing is touched here.
MusicPlayer::~MusicPlayer() = default;

void MusicPlayer::Init()
{
    SetStartValues();
}

void MusicPlayer::SetStartValues()
{
    // Set directly instead of through a switch: the start state is silence at once, with no fade.
    currentMusicId = -1;
    // An event left from an earlier run of the player is given back rather than lost.
    ReleaseMusic(false);
    switchMusic = false;
    currentSwitchTime = 0.0f;
    nextMusicId = -1;
    switchFadeOutTime = 1.0f;
    switchFadeInTime = 1.0f;
    crossFader.SetFade(1.0f);
    stingerId = -1;
    ReleaseStinger();
    stingerDelay = 1.0f;
    stingerVolume = 1.0f;
    pitchFader.SetFade(0.0f);
    volumeFader.SetFade(1.0f);
    shouldEnterSpecialSetting = false;
    shouldLeaveSpecialSetting = false;
    specialSettings = MusicSettings();
    numSpecialSettingsSet = 0;
    backupedNormalSettings = MusicSettings();
    specialSettingsLocked = false;
    for (int i = 0; i < NUM_COMBAT_MUSICS; ++i)
        levelCombatMusics[i] = DEFAULT_COMBAT_MUSICS[i];
    combatVolumeFactor.SetFade(1.0f);
    negativePlaceFactor.SetFade(1.0f);
    redeemedVolumeFactor.SetFade(1.0f);
    cutsceneVolumeFactor.SetFade(1.0f);
    lastCombatMusic = 0;
}

void MusicPlayer::Reset()
{
    Stop();
    SetStartValues();
    // SetStartValues leaves this path alone, so Init keeps a special combat music that was set
    // earlier and only Reset removes it.
    specialCombatMusic = "";
}

void MusicPlayer::Exit()
{
    Stop();
}

void MusicPlayer::Stop()
{
    ReleaseMusic(true);
    if (stingerEvent)
        stingerEvent->Stop(true);
    ReleaseStinger();
    currentMusicId = -1;
}

// With stop set, the event is halted before it is given back; otherwise it is only given back.
// Without an event there is nothing to do, so callers need not check first.
void MusicPlayer::ReleaseMusic(bool stop)
{
    if (!eventHandle)
        return;
    if (stop)
        eventHandle->Stop(true);
    SoundEngine::Instance().ReleaseEvent(eventHandle);
}

void MusicPlayer::ReleaseStinger()
{
    if (stingerEvent)
        SoundEngine::Instance().ReleaseEvent(stingerEvent);
}

// Names the music by the best source at hand: "silence" for a negative id, then the path of the
// request, then the engine's name for the id, and the bare number if the engine has none. The name
// is looked up only while the account is enabled.
void MusicPlayer::ReportMusic(const char* what, int id, const char* path)
{
    RunAccount& account = RunAccount::Instance();
    if (!account.IsEnabled())
        return;
    String line(what);
    if (id < 0)
        line += " silence";
    else if (path && *path)
        line += String(" ") + String(path);
    else
    {
        const String name = SoundEngine::Instance().GetEventNameFromUniqueId(id);
        line += " ";
        line += name.IsEmpty() ? String(id) : name;
    }
    account.Sound(line.c_str());
}

bool MusicPlayer::Switch(const char* path, float fadeInTime, float fadeOutTime, bool special)
{
    return SwitchTo(IdOfPath(path), fadeInTime, fadeOutTime, special, path);
}

bool MusicPlayer::Switch(int id, float fadeInTime, float fadeOutTime, bool special)
{
    return SwitchTo(id, fadeInTime, fadeOutTime, special, nullptr);
}

// Decides what a request means in the present state. Normal requests during special settings go to
// the backup, special requests outside them are refused, and locked ones are ignored. Only the
// refusal returns false; true can also mean that nothing audible changes.
bool MusicPlayer::SwitchTo(int id, float fadeInTime, float fadeOutTime, bool special, const char* path)
{
    const bool specialActive = numSpecialSettingsSet > 0;
    if (specialActive && !special)
    {
        SoundDebug("MusicPlayer: special music is active - overwrite normal music (%d)\n", id);
        // Only the id is kept; the fade times of this request are dropped, and the restore in
        // Update uses the player's current ones.
        backupedNormalSettings.musicId = id;
        return true;
    }
    if (!specialActive && special)
    {
        SoundDebug("MusicPlayer: special music not active - should set special music (%d)\n", id);
        return false;
    }
    if (specialSettingsLocked && special)
    {
        SoundDebug("MusicPlayer: specialSettingsLocked (%d)\n", id);
        return true;
    }
    // A special request may interfere with a running switch. What happens depends on whether the
    // old music is still fading out or the new one is already fading in.
    if (switchMusic && special && eventHandle)
    {
        // The swap has already happened, so the event is replaced on the spot and the running
        // fade-in carries on with the new music. With a fade-out of 1.0 and a switch time of 1.3,
        // the new event starts now, at the level the fade has reached.
        if (currentSwitchTime > switchFadeOutTime)
        {
            SoundDebug("MusicPlayer: MusicPlayer: hard switch first fading in (%d to %d)\n", currentMusicId, id);
            if (id != currentMusicId)
            {
                ReleaseMusic(true);
                currentMusicId = id;
                nextMusicId = -1;
                eventHandle = SoundEngine::Instance().CreateEvent(id, false);
                if (eventHandle)
                    eventHandle->Play();
                ReportMusic("music", id, path);
            }
            return true;
        }
        if (id == currentMusicId)
        {
            SoundDebug("MusicPlayer: MusicPlayer: hard switch first fading out same music (%d to %d)\n",
                       currentMusicId, id);
            // The old music is wanted after all, so the fade is turned round. Moving the time past
            // the fade-out keeps CrossFadeMusic from swapping the event: with a fade-out of 1.0
            // the time becomes 1.1, and its test for t <= 1.0 no longer holds. The music then goes
            // on without being restarted.
            currentSwitchTime = switchFadeOutTime + 0.1f;
            crossFader.FadeTo(1.0f, switchFadeInTime);
            nextMusicId = currentMusicId = id;
            return true;
        }
        SoundDebug("MusicPlayer: MusicPlayer: hard switch first fading out (%d to %d)\n", currentMusicId, id);
        // The fade-out in progress continues with its own times; only the music created at its end
        // is another one, and the fade times of this request are not used.
        nextMusicId = id;
        return true;
    }
    if (switchMusic)
        SoundDebug("MusicPlayer: already switching music, but not special requested (%d)\n", id);
    if (id == currentMusicId)
    {
        SoundDebug("MusicPlayer: same music already playing (%d)\n", id);
        return true;
    }
    SoundDebug("MusicPlayer: really setting next music (%d)\n", id);
    if (specialActive)
        SoundDebug("  use special mode\n");
    // Starts the switch clock at 0. The new event is created only when the fade-out time has
    // passed, even if nothing is playing now. With a fade-out of 0 the swap comes in the next
    // update that has a positive dt.
    nextMusicId = id;
    switchFadeOutTime = fadeOutTime;
    switchFadeInTime = fadeInTime;
    switchMusic = true;
    currentSwitchTime = 0.0f;
    crossFader.FadeTo(0.0f, fadeOutTime);
    ReportMusic("music switch to", id, path);
    return true;
}

// The event is created here but not started: CrossFadeMusic plays it when a switch reaches the
// delay. Any earlier stinger is given back first, and a negative id leaves the player without one.
void MusicPlayer::SetStinger(int id, float volume, float delay)
{
    ReleaseStinger();
    stingerId = id;
    stingerVolume = volume;
    stingerDelay = delay;
    if (id > -1)
        stingerEvent = SoundEngine::Instance().CreateEvent(id, false);
}

void MusicPlayer::SetStinger(const char* path, float volume, float delay)
{
    SetStinger(IdOfPath(path), volume, delay);
}

void MusicPlayer::SetVolume(float volume, float time, bool special)
{
    // Unlike a music switch, a normal volume request is held back only if the special settings are
    // both active and locked, and it is then dropped, not stored for later.
    if (numSpecialSettingsSet > 0 && !special && specialSettingsLocked)
        return;
    volumeFader.FadeTo(volume, time);
}

bool MusicPlayer::EnterSpecialSettings()
{
    // Cancels a restore that is still waiting for Update, which would otherwise run while the
    // special settings are active.
    shouldLeaveSpecialSetting = false;
    MusicSettings current;
    current.stingerId = stingerId;
    current.stingerVolume = stingerVolume;
    current.stingerDelay = stingerDelay;
    // Takes the requested fader values, not the momentary ones, so a backup made in the middle of
    // a fade does not keep a half-way level.
    current.musicVolume = volumeFader.GetRequestedValue();
    current.musicPitch = pitchFader.GetRequestedValue();
    current.musicId = switchMusic ? nextMusicId : currentMusicId;
    backupedNormalSettings = current;
    specialSettings = current;
    ++numSpecialSettingsSet;
    SoundDebug("MusicPlayer: EnterSpecialSettings(%d)", numSpecialSettingsSet);
    return true;
}

// Levels are counted: from 2, the first call gives 1 and changes nothing else, the second gives 0
// and asks Update for the restore. The count is held at 0 so that a surplus call cannot make it
// negative.
bool MusicPlayer::LeaveSpecialSettings()
{
    --numSpecialSettingsSet;
    SoundDebug("MusicPlayer: LeaveSpecialSettings(%d)", numSpecialSettingsSet);
    if (numSpecialSettingsSet <= 0)
    {
        numSpecialSettingsSet = 0;
        shouldLeaveSpecialSetting = true;
    }
    return true;
}

const char* MusicPlayer::GetCombatMusic()
{
    // A special combat music takes the place of the random choice and leaves lastCombatMusic as it
    // is.
    if (!specialCombatMusic.IsEmpty())
        return specialCombatMusic.c_str();
    int index = lastCombatMusic;
    // Draws again until the track differs from the last one, so no track comes twice running;
    // after a reset the last one counts as 0, so the first pick is another. The loop needs at
    // least two tracks, or it would never end.
    while (index == lastCombatMusic)
        index = Random::Int(0, NUM_COMBAT_MUSICS);
    lastCombatMusic = index;
    // The pointer belongs to the stored string and is good only until that entry is changed.
    return levelCombatMusics[index].c_str();
}

void MusicPlayer::SetNegativePlacePower(float power, float time)
{
    // Only the sign of the power matters, not its size. Recovery takes half the time: with a time
    // of 2, the music fades out in 2 and comes back in 1.
    if (power > 0.0f)
        negativePlaceFactor.FadeTo(0.0f, time);
    else
        negativePlaceFactor.FadeTo(1.0f, time * 0.5f);
}

void MusicPlayer::CrossFadeMusic(float dt)
{
    const float t = currentSwitchTime;
    // Each moment of the switch is caught by the one update whose span from t to t + dt contains
    // it, the start included and the end not. With a delay of 0.5 and steps of 0.2, the stinger
    // starts in the update at t = 0.4, as 0.4 <= 0.5 < 0.6, and not again at 0.6.
    if (stingerEvent && t <= stingerDelay && stingerDelay < t + dt)
    {
        stingerEvent->SetVolume(stingerVolume);
        stingerEvent->Play();
    }
    if (t <= switchFadeOutTime && switchFadeOutTime < t + dt)
    {
        // The old event has to go first, because the same handle then takes the new one.
        ReleaseMusic(true);
        crossFader.FadeTo(1.0f, switchFadeInTime);
        eventHandle = SoundEngine::Instance().CreateEvent(nextMusicId, false);
        if (eventHandle)
            eventHandle->Play();
        else if (nextMusicId > -1)
            Warning("MusicPlayer: next music %d not found\n", nextMusicId);
        // The id is taken over even if no event could be created, so another request for it counts
        // as the same music.
        currentMusicId = nextMusicId;
        nextMusicId = -1;
    }
    // Tests the time at the start of this update, so the switch is still marked as running in the
    // update that passes the end of the fade-in.
    if (t > switchFadeOutTime + switchFadeInTime)
        switchMusic = false;
    currentSwitchTime = t + dt;
}

void MusicPlayer::Update(float dt)
{
    Cheats& cheats = Cheats::Instance();
    if (cheats.CheckCheat(CHEAT_DEBUG_OUTPUT))
        DebugOutput();
    volumeFader.Update(dt);
    pitchFader.Update(dt);
    crossFader.Update(dt);
    combatVolumeFactor.Update(dt);
    cutsceneVolumeFactor.Update(dt);
    redeemedVolumeFactor.Update(dt);
    negativePlaceFactor.Update(dt);

    // A restore waits until the running switch has finished, since the two branches exclude each
    // other. Its own switch is a normal request, which gets through because the special count is 0
    // by then.
    if (switchMusic)
        CrossFadeMusic(dt);
    else if (shouldLeaveSpecialSetting)
    {
        const MusicSettings backup = backupedNormalSettings;
        // Put in place before the switch below, so that the restored stinger can sound during it.
        SetStinger(backup.stingerId, backup.stingerVolume, backup.stingerDelay);
        if (backup.musicId != currentMusicId)
        {
            nextMusicId = backup.musicId;
            Switch(backup.musicId, switchFadeInTime, switchFadeOutTime, false);
        }
        if (backup.musicVolume != volumeFader.GetValue())
            SetVolume(backup.musicVolume, RESTORE_VOLUME_TIME, false);
        shouldLeaveSpecialSetting = false;
    }

    if (eventHandle)
    {
        float volume = 0.0f;
        // Muting only sets the volume to 0; the event plays on, and switches and faders keep their
        // timing.
        if (!cheats.CheckCheat(CHEAT_MUTE_MUSIC))
        {
            // The factors multiply, so any one of them at 0 silences the music: a volume of 0.8
            // half-way through a linear fade, with the others at 1, gives 0.4.
            volume = volumeFader.GetValue() * crossFader.GetValue() * combatVolumeFactor.GetValue() *
                     cutsceneVolumeFactor.GetValue() * redeemedVolumeFactor.GetValue();
            if (numSpecialSettingsSet > 0 || CameraSurroundings::Get().IsPlayerSensing())
                volume *= negativePlaceFactor.GetValue();
        }
        eventHandle->SetVolume(volume);
        eventHandle->SetPitch(pitchFader.GetValue());
        // The music has ended by itself. Under special settings this gives up one level, and the
        // last one brings the restore. Otherwise the id becomes -1, so the same music can be
        // requested again; a switch in progress is not disturbed, as it works from nextMusicId.
        if (!eventHandle->IsPlaying())
        {
            if (numSpecialSettingsSet > 0)
                LeaveSpecialSettings();
            else
            {
                currentMusicId = -1;
                ReleaseMusic(true);
            }
        }
    }
}

void MusicPlayer::Serialize(Serializer* serializer, const char* name)
{
    // Writes an empty section: the player's state goes through SerializeSaveData instead.
    serializer->Section("MusicPlayer", name);
    serializer->SectionEnd();
}

// One routine serves both directions: each Update call gets the address of a value to save or to
// fill. Faders are passed through local copies, which are put back below only when reading.
void MusicPlayer::SerializeSaveData(Serializer* serializer, const char* name)
{
    const bool reading = serializer->IsReading();
    float crossValue = crossFader.GetValue();
    float pitchValue = pitchFader.GetValue();
    float volumeValue = volumeFader.GetValue();
    float combatValue = combatVolumeFactor.GetValue();
    float negativeValue = negativePlaceFactor.GetValue();
    float cutsceneValue = cutsceneVolumeFactor.GetValue();

    serializer->Section("MusicPlayer", name);
    serializer->Update("current music", &currentMusicId);
    serializer->Update("switching music", &switchMusic);
    serializer->Update("next music", &nextMusicId);
    serializer->Update("switch time", &currentSwitchTime);
    serializer->Update("switch fadeout time", &switchFadeOutTime);
    serializer->Update("switch fadein time", &switchFadeInTime);
    serializer->Update("stinger Id", &stingerId);
    serializer->Update("stinger delay", &stingerDelay);
    serializer->Update("stinger volume", &stingerVolume);
    serializer->Update("shouldEnterSpecialSettings", &shouldEnterSpecialSetting);
    serializer->Update("shouldLeaveSpecialSettings", &shouldLeaveSpecialSetting);
    serializer->Update("numSpecialSettingsSet", &numSpecialSettingsSet);
    serializer->Update("specialSettingsLocked", &specialSettingsLocked);
    serializer->Update("crossFaderRequested", &crossValue);
    serializer->Update("pitchFadeRequested", &pitchValue);
    serializer->Update("volumeFaderRequested", &volumeValue);
    serializer->Update("specialStingerId", &specialSettings.stingerId);
    serializer->Update("specialStingerVolume", &specialSettings.stingerVolume);
    serializer->Update("specialStingerDelay", &specialSettings.stingerDelay);
    serializer->Update("specialMusicVolume", &specialSettings.musicVolume);
    serializer->Update("specialMusicId", &specialSettings.musicId);
    serializer->Update("specialMusicPitch", &specialSettings.musicPitch);
    serializer->Update("backupedNormalStingerId", &backupedNormalSettings.stingerId);
    serializer->Update("backupedNormalStingerVolume", &backupedNormalSettings.stingerVolume);
    serializer->Update("backupedNormalStingerDelay", &backupedNormalSettings.stingerDelay);
    serializer->Update("backupedNormalMusicVolume", &backupedNormalSettings.musicVolume);
    serializer->Update("backupedNormalMusicId", &backupedNormalSettings.musicId);
    serializer->Update("backupedNormalMusicPitch", &backupedNormalSettings.musicPitch);
    serializer->Update("combatVolumeRequested", &combatValue);
    serializer->Update("negativePlaceRequested", &negativeValue);
    serializer->Update("cutsceneVolumeRequested", &cutsceneValue);
    serializer->SectionEnd();

    if (!reading)
        return;
    // The event from before the load is given back first, as the handle is about to be used for
    // the loaded music.
    ReleaseMusic(false);
    crossFader.SetFade(crossValue);
    pitchFader.SetFade(pitchValue);
    volumeFader.SetFade(volumeValue);
    combatVolumeFactor.SetFade(combatValue);
    negativePlaceFactor.SetFade(negativeValue);
    cutsceneVolumeFactor.SetFade(cutsceneValue);
    // This factor is not among the saved values, so it starts at full level after a load.
    redeemedVolumeFactor.SetFade(1.0f);
    if (currentMusicId > -1)
    {
        eventHandle = SoundEngine::Instance().CreateEvent(currentMusicId, true);
        if (eventHandle)
        {
            // Starts silent because the loaded fader values are combined only in Update, which
            // then sets the real volume.
            eventHandle->SetVolume(0.0f);
            eventHandle->Play();
        }
    }
}

void MusicPlayer::DebugOutput()
{
    SoundEngine& engine = SoundEngine::Instance();
    OnScreenMessage("---MusicPlayer-------------\n");
    // Names are looked up only for ids from 0 upwards; silence is shown as -1.
    if (currentMusicId > -1)
        OnScreenMessage("currentMusic: %s\n", engine.GetEventNameFromUniqueId(currentMusicId).c_str());
    else
        OnScreenMessage("currentMusic: -1\n");
    if (nextMusicId > -1)
        OnScreenMessage("nextMusic: %s\n", engine.GetEventNameFromUniqueId(nextMusicId).c_str());
    else
        OnScreenMessage("nextMusic: -1\n");
    OnScreenMessage("SpeciallSettings. %d\n", numSpecialSettingsSet);
    if (eventHandle)
        OnScreenMessage("volume: %f\n", eventHandle->GetVolume());
    OnScreenMessage("-------------------------------\n");
}
