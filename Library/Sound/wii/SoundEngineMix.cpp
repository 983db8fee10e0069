// The mixing side of the sound engine: category volumes from chains of fade
// factors, ducking, pausing, reverb blended from presets, the level area, the
// 3D listener and the Wii Remote speaker.

#include "Library/Sound/SoundEngine.h"

#include "Console/Kits/Sound/SoundKit.h"
#include "Library/Debug/Cheats.h"
#include "Library/Debug/Debug.h"
#include "Library/Debug/RunAccount.h"
#include "Library/GameElements/SoundElement.h"
#include "Library/Input/wii/WiiInput.h"
#include "Library/Main/GameElementContainer.h"
#include "Library/Math/Math.h"

#include <cmath>

namespace
{

constexpr int CHEAT_VOLUME_FACTORS = 107;
// Multiplies the "master" category on top of its other factors: with all of those at 1, the
// category is set to 0.9.
constexpr float MASTER_FACTOR = 0.9f;
// Ducked music and ambience fall to a fifth of their level, so a music product of 0.5 comes out as
// 0.1.
constexpr float DUCKED_FACTOR = 0.2f;
// The categories that PauseGameCategories holds. "GUI" is not among them, so interface sounds keep
// running while the game's own sounds are paused.
constexpr const char* GAME_CATEGORIES[] = {"music", "ambience", "sfx", "vo", "level_sfx"};

// A name the event system cannot resolve is skipped without an error, and the other categories in
// a mix pass are still set.
void SetCategoryVolume(EventSystem* system, const char* name, float volume)
{
    EventCategory* category = nullptr;
    if (system->getCategory(name, &category) == FMOD_OK)
        category->setVolume(volume);
}

void SetCategoryPaused(EventSystem* system, const char* name, bool paused)
{
    EventCategory* category = nullptr;
    if (system->getCategory(name, &category) == FMOD_OK)
        category->setPaused(paused);
}

FMOD_VECTOR ToFmod(const Vector3& v)
{
    return FMOD_VECTOR{v.x, v.y, v.z};
}

// Master channel group and category "master" together.
void PauseMaster(EventSystem* system, bool pause)
{
    System* low = nullptr;
    ChannelGroup* master = nullptr;
    if (system->getSystemObject(&low) == FMOD_OK && low->getMasterChannelGroup(&master) == FMOD_OK)
    {
        // Unpausing writes 1, not the level from before the pause, so a mix level kept on this
        // channel group would be lost. Mix levels belong on the categories instead.
        master->setVolume(pause ? 0.0f : 1.0f);
        master->setPaused(pause);
    }
    SetCategoryPaused(system, "master", pause);
}

} // namespace

void SoundEngine::SetMasterVolume(float volume, float time)
{
    if (!isInitalised)
        return;
    // Sets only the target of the fade. The kit hears of it when ApplyAllStoredVolumes next
    // multiplies the factors together.
    masterVolume.FadeTo(volume, time);
    if (RunAccount::Instance().IsEnabled())
        RunAccount::Instance().Sound(String::Create("master volume to %.2f over %.2f s", static_cast<double>(volume),
                                                    static_cast<double>(time))
                                         .c_str());
    // A change without a fade is pushed at once, so it does not have to wait for the next pass
    // over the stored volumes.
    if (time <= Math::FLOAT_EPSILON)
        ApplyAllStoredVolumes();
}

// Reads the level back from the kit's category, not from masterVolume, so the result includes
// MASTER_FACTOR, the debug factor and the loading screen factor. After a master volume of 1 is
// applied with those other two at 1, this returns 0.9. Before initialisation, or when the category
// is not found, it returns 1.
float SoundEngine::GetMasterVolume()
{
    if (!isInitalised)
        return 1.0f;
    EventCategory* category = nullptr;
    float volume = 1.0f;
    if (eventSystem->getCategory("master", &category) == FMOD_OK)
        category->getVolume(&volume);
    return volume;
}

// This factor lowers what surrounds the voices: ApplyAllStoredVolumes multiplies it into music,
// ambience, sfx and level_sfx, but not into vo or GUI.
void SoundEngine::SetVoMasterVolumeFactor(float value, float time)
{
    if (isInitalised)
        voMasterVolumeFactor.FadeTo(value, time);
}

void SoundEngine::SetLoadingScreenFactor(float value, float time)
{
    if (isInitalised)
        loadingScreenFactor.FadeTo(value, time);
}

// Works before initialisation too, since it touches only the faders; the levels take effect at the
// next ApplyAllStoredVolumes. The sfx level also scales ambience, vo, GUI and level_sfx. Any other
// category value is ignored.
void SoundEngine::SetUserCategoryVolume(UserCategoryVolume category, float volume, float time)
{
    if (category == USER_CATEGORY_MUSIC)
        musicUserVolume.FadeTo(volume, time);
    else if (category == USER_CATEGORY_SFX)
        sfxUserVolume.FadeTo(volume, time);
}

void SoundEngine::DuckAmbienceMusicVolumeForTime(float fadeTime, float holdTime)
{
    duckAmbienceMusicVolumeFactor.FadeTo(DUCKED_FACTOR, fadeTime);
    // The timer covers the fade down as well as the hold: a fade of 0.5 s and a hold of 2 s give
    // 2.5 s. A second call overwrites the time left instead of adding to it.
    stayAmbienceMusicDuckedTimer = fadeTime + holdTime;
}

// Rebuilds each category level from scratch as a product of factors, so a factor that returns to 1
// leaves no trace and repeated calls do not compound. A fade becomes audible only as this is
// called again while its fader moves.
void SoundEngine::ApplyAllStoredVolumes()
{
    if (!isInitalised)
        return;
    // The inventory factor is reached through a pointer that may be null, which counts as 1.
    const float inv = inventoryVolumeFactor ? *inventoryVolumeFactor : 1.0f;
    const float duck = duckAmbienceMusicVolumeFactor.GetValue();
    const float game = gameSoundFactor.GetValue();
    const float vo = voMasterVolumeFactor.GetValue();
    const float sfxUser = sfxUserVolume.GetValue();
    SetCategoryVolume(eventSystem, "master",
                      MASTER_FACTOR * masterVolume.GetValue() * debugMasterVolumeFactor *
                          loadingScreenFactor.GetValue());
    // Ducking reaches only music and ambience. With duck at 0.2, a category volume of 0.5 and the
    // rest at 1, music is set to 0.1 while sfx stays where it was.
    SetCategoryVolume(eventSystem, "music",
                      duck * game * inv * vo * categoryVolumes[CATEGORY_MUSIC].GetValue() *
                          musicUserVolume.GetValue());
    SetCategoryVolume(eventSystem, "ambience",
                      duck * game * inv * vo * categoryVolumes[CATEGORY_AMBIENCE].GetValue() * sfxUser);
    SetCategoryVolume(eventSystem, "sfx",
                      game * inv * vo * categoryVolumes[CATEGORY_SFX].GetValue() * sfxUser);
    // Leaves out the vo factor, so speech holds its level when that factor pulls the other game
    // categories down.
    SetCategoryVolume(eventSystem, "vo", game * inv * categoryVolumes[CATEGORY_VO].GetValue() * sfxUser);
    // Takes neither the game nor the inventory factor, so interface sounds stay audible when those
    // fade the game out.
    SetCategoryVolume(eventSystem, "GUI", categoryVolumes[CATEGORY_GUI].GetValue() * sfxUser);
    SetCategoryVolume(eventSystem, "level_sfx",
                      game * inv * vo * categoryVolumes[CATEGORY_LEVEL_SFX].GetValue() * sfxUser);
    if (Cheats::Instance().CheckCheat(CHEAT_VOLUME_FACTORS))
    {
        OnScreenMessage("xxxxxxxxxx Sound Volume Factors xxxxxxxxxxx\n");
        OnScreenMessage("masterVolume: %f\n", double(masterVolume.GetValue()));
        OnScreenMessage("voMasterVolumeF: %f\n", double(vo));
        OnScreenMessage("loadingScreenVolumeF: %f\n", double(loadingScreenFactor.GetValue()));
    }
}

void SoundEngine::PauseGameCategories(bool pause)
{
    if (!isInitalised)
        return;
    for (const char* name : GAME_CATEGORIES)
        SetCategoryPaused(eventSystem, name, pause);
}

void SoundEngine::PauseAll(bool pause)
{
    if (!isInitalised)
        return;
    PauseMaster(eventSystem, pause);
    // Pausing the mixer is not enough for the remotes, whose speakers are switched by controller
    // commands. Resuming does not switch them back on; UpdateWiiRemoteSpeaker does that once
    // something needs them.
    if (pause)
        TurnOffWiiSpeaker();
    allPaused = pause;
}

// Silences everything as PauseAll does but leaves allPaused alone, so this short mute stays
// distinct from a pause the game asked for. Repeated calls do nothing while the flag is set.
void SoundEngine::DisableUntilUpdate()
{
    if (!isInitalised || disableUntilUpdate)
        return;
    PauseMaster(eventSystem, true);
    TurnOffWiiSpeaker();
    disableUntilUpdate = true;
}

bool SoundEngine::SetReverb(const char* preset, float amount)
{
    if (!isInitalised || !preset)
        return false;
    FMOD_REVERB_PROPERTIES none = {};
    FMOD_REVERB_PROPERTIES named = {};
    // The named preset is looked up before any state changes, so an unknown name leaves the
    // current reverb and its stored name as they were.
    if (eventSystem->getReverbPreset(preset, &named) != FMOD_OK)
        return false;
    eventSystem->getReverbPreset("none", &none);
    currentReverb = preset;
    currentReverbAmount = amount;
    // Linear blend from "none" at amount 0 to the named preset at amount 1. Room values of -10000
    // and -1000 at 0.25 give -7750. The amount is not clamped, so a value outside 0 to 1
    // extrapolates.
    auto blend = [amount](float a, float b) { return a * (1.0f - amount) + b * amount; };
    auto blendInt = [&blend](int32_t a, int32_t b)
    { return static_cast<int32_t>(blend(static_cast<float>(a), static_cast<float>(b))); };
    // Starting from a copy of the named preset means that the fields not blended below take its
    // values in full, whatever the amount.
    FMOD_REVERB_PROPERTIES mixed = named;
    mixed.Room = blendInt(none.Room, named.Room);
    mixed.Reflections = blendInt(none.Reflections, named.Reflections);
    mixed.Reverb = blendInt(none.Reverb, named.Reverb);
    mixed.DecayTime = blend(none.DecayTime, named.DecayTime);
    mixed.DecayHFRatio = blend(none.DecayHFRatio, named.DecayHFRatio);
    mixed.ReflectionsDelay = blend(none.ReflectionsDelay, named.ReflectionsDelay);
    mixed.ReverbDelay = blend(none.ReverbDelay, named.ReverbDelay);
    mixed.Diffusion = blend(none.Diffusion, named.Diffusion);
    mixed.Density = blend(none.Density, named.Density);
    eventSystem->setReverbProperties(&mixed);
    RunAccount& account = RunAccount::Instance();
    if (account.IsEnabled())
        account.Sound(String::Create("reverb %s at %.2f", preset, static_cast<double>(amount)).c_str());
    return true;
}

void SoundEngine::SetArea(LevelArea newArea)
{
    RunAccount& account = RunAccount::Instance();
    if (account.IsEnabled() && newArea != area)
    {
        // Indexed directly by the enum value, so the order here must match LevelArea, with
        // AREA_BOTH as 0. The range check below keeps other values out of the table.
        static const char* const names[] = {"both", "exterior", "interior"};
        account.Sound(String::Create("sound area %s", newArea >= AREA_BOTH && newArea <= AREA_INTERIOR
                                                          ? names[newArea]
                                                          : "unknown")
                          .c_str());
    }
    // From here on the area is passed to all elements even when it has not changed; only the
    // account entry above depends on a change. Elements that are not sound elements give null and
    // are skipped.
    area = newArea;
    GameElementContainer& elements = GameElementContainer::Instance();
    for (unsigned i = 0; i < elements.GetGameElementsCount(); ++i)
        if (SoundElement* element = SoundElement::FromElement(elements.GetGameElement(i)))
            element->SetArea(newArea);
}

// The three listener setters each store one value and send the whole set, because the kit call
// takes all of them together. A value set before initialisation is kept and goes out with the
// first setter call after it.
void SoundEngine::SetListenerPosition(const Vector3& position)
{
    listenerPosition = position;
    SetViewerData(listenerPosition, listenerOrientation, listenerVelocity, Vector3::Y_AXIS);
}

void SoundEngine::SetListenerVelocity(const Vector3& velocity)
{
    listenerVelocity = velocity;
    SetViewerData(listenerPosition, listenerOrientation, listenerVelocity, Vector3::Y_AXIS);
}

void SoundEngine::SetListenerRotation(const Vector3& forward)
{
    listenerOrientation = forward;
    SetViewerData(listenerPosition, listenerOrientation, listenerVelocity, Vector3::Y_AXIS);
}

void SoundEngine::SetViewerData(const Vector3& position, const Vector3& forward, const Vector3& velocity,
                                const Vector3& up)
{
    if (!isInitalised)
        return;
    const FMOD_VECTOR p = ToFmod(position), v = ToFmod(velocity), f = ToFmod(forward), u = ToFmod(up);
    // Listener 0 is the only one this code drives.
    eventSystem->set3DListenerAttributes(0, &p, &v, &f, &u);
}

// A speaker volume of zero counts as switched off by the user setting, so OpenWiiRemoteSpeaker
// then requests nothing.
bool SoundEngine::CanPlayEventsOnWiiRemote()
{
    return std::fabs(WiiInput::Instance().GetSpeakerVolume()) > Math::FLOAT_EPSILON;
}

void SoundEngine::OpenWiiRemoteSpeaker(float time)
{
    if (CanPlayEventsOnWiiRemote())
        wiiRemoteSpeakerTimeout = time;
}

void SoundEngine::TurnOnWiiSpeaker()
{
    // Commands go to all four controller slots and their results are not looked at. The flag
    // therefore records what was last asked for, not what each remote did.
    for (int controller = 0; controller < 4; ++controller)
        FMOD_Wii_Controller_Command(controller, FMOD_WII_CONTROLLER_SPEAKER_ON);
    wiiRemoteSpearkerOn = true;
}

void SoundEngine::TurnOffWiiSpeaker()
{
    for (int controller = 0; controller < 4; ++controller)
        FMOD_Wii_Controller_Command(controller, FMOD_WII_CONTROLLER_SPEAKER_OFF);
    wiiRemoteSpearkerOn = false;
}

// First drops finished events from the list, then decides on the speaker, so an event removed in
// this call no longer keeps it open.
void SoundEngine::UpdateWiiRemoteSpeaker(float dt)
{
    // Walks backwards so that erasing an entry does not shift the ones still to be visited.
    for (size_t i = wiiRemoteEvent.size(); i-- > 0;)
    {
        auto& [event, hold] = wiiRemoteEvent[i];
        FMOD_EVENT_INFO info = {};
        if (!event)
        {
            wiiRemoteEvent.erase(wiiRemoteEvent.begin() + static_cast<long>(i));
            continue;
        }
        event->getInfo(nullptr, nullptr, &info);
        // An entry goes only when no instance is active and its hold has run out. While no channel
        // plays the hold counts down, and a playing channel refills it, so a short gap between two
        // sounds does not close the speaker.
        if (info.instancesactive == 0 && hold <= 0.0f)
            wiiRemoteEvent.erase(wiiRemoteEvent.begin() + static_cast<long>(i));
        else if (info.channelsplaying == 0 && hold > 0.0f)
            hold -= dt;
        else
            hold = WII_REMOTE_HOLD_TIME;
    }
    if (wiiRemoteSpeakerTimeout > 0.0f || !wiiRemoteEvent.empty())
    {
        // Refilled on each call while the speaker is needed, so the countdown in the other branch
        // starts from the full hold time once the need ends.
        wiiRemoteSpeakerHoldOpenTime = WII_REMOTE_HOLD_TIME;
        wiiRemoteSpeakerTimeout -= dt;
        if (!wiiRemoteSpearkerOn)
            TurnOnWiiSpeaker();
    }
    else
    {
        if (wiiRemoteSpeakerHoldOpenTime > 0.0f)
            wiiRemoteSpeakerHoldOpenTime -= dt;
        if (wiiRemoteSpearkerOn && wiiRemoteSpeakerHoldOpenTime <= 0.0f)
            TurnOffWiiSpeaker();
    }
}
