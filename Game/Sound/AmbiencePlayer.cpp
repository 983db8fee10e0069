/*
 * Plays looping background events in a fixed set of slots, each with a current event and, during a
 * crossfade, a next one. Requests only start events and set fader targets; Update moves the
 * faders, sets the volumes and, when a crossfade ends, makes the next event the current one or
 * drops it. It must therefore run regularly for a fade to progress or finish. A separate negative
 * place event follows its own fader. Init, OnLevelExit and the loading of save data release the
 * events held in the slots.
 */
#include "Game/Sound/AmbiencePlayer.h"

#include "Game/Player/Player.h"
#include "Library/Debug/Cheats.h"
#include "Library/Debug/Debug.h"
#include "Library/Debug/RunAccount.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Math.h"
#include "Library/Sound/SoundEngine.h"
#include "Library/Sound/SoundEvent.h"
#include "Library/Util/String.h"

#include <cmath>
#include <cstring>

namespace
{
// Null, the empty string and exactly "none" all ask for silence.
bool IsNone(const char* path)
{
    return !path || !*path || std::strcmp(path, "none") == 0;
}

// The part of an event path after its last '/'.
const char* ShortName(const char* path)
{
    // For example "a/b/forest" gives "forest", and a path without a slash is returned whole. The
    // result points into the argument, so it is valid only as long as that text.
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

bool HasShortName(SoundEvent* event, const char* path)
{
    if (!event || !path)
        return false;
    // The name is held in a local because ShortName returns a pointer into it.
    const String name = event->GetName();
    return std::strcmp(ShortName(name.c_str()), ShortName(path)) == 0;
}

// Starts an event unheard, so that it does not sound at full volume before Update gives it its
// share of the crossfade.
void StartSilent(SoundEvent* event)
{
    if (!event)
        return;
    event->SetVolume(0.0f);
    event->Play();
}

// Gives -1 for no event; loading takes negative ids as an empty place.
int IdOf(SoundEvent* event)
{
    return event ? event->GetSystemID() : -1;
}

// The run account's line of a slot's change: "ambience slot 0 ...".
void ReportSlot(int slot, const String& what)
{
    RunAccount& account = RunAccount::Instance();
    if (account.IsEnabled())
        account.Sound(String::Create("ambience slot %d %s", slot, what.c_str()).c_str());
}
} // namespace

// The events are given back by Exit; at the end of the program the kit may be
// gone before the player, so nothing is touched here.
AmbiencePlayer::~AmbiencePlayer() = default;

// Releases both events before the settings are overwritten, since the assignment would lose the
// pointers to them.
void AmbiencePlayer::ClearSlot(SlotSettings& slot)
{
    SoundEngine& engine = SoundEngine::Instance();
    if (slot.event)
        engine.ReleaseEvent(slot.event);
    if (slot.nextEvent)
        engine.ReleaseEvent(slot.nextEvent);
    slot = SlotSettings();
}

void AmbiencePlayer::Init()
{
    for (SlotSettings& slot : ambienceSlots)
        ClearSlot(slot);
    // A factor of 1 leaves the volume as it is.
    combatVolumeFactor.SetFade(1.0f);
    windVolumeFactor.SetFade(1.0f);
    cutsceneVolumeFactor.SetFade(1.0f);
    combatNegativePlaceFactor.SetFade(1.0f);
    redeemedVolumeFactor.SetFade(1.0f);
}

void AmbiencePlayer::Exit()
{
    OnLevelExit();
}

// Ends the sounds of the level. The combat, wind and cutscene factors keep their values here; Init
// is what puts them back to 1.
void AmbiencePlayer::OnLevelExit()
{
    for (SlotSettings& slot : ambienceSlots)
        ClearSlot(slot);
    if (negativePlaceEvent)
    {
        SoundEngine::Instance().ReleaseEvent(negativePlaceEvent);
        // With the fader left above zero, the next Update would create the event again.
        negativePlaceVolumeFader.SetFade(0.0f);
    }
    redeemedVolumeFactor.SetFade(1.0f);
}

float AmbiencePlayer::CalculateCurrentVolume(AmbienceSlot which, bool next) const
{
    const SlotSettings& slot = Slot(which);
    const float v = slot.volumeFader.GetValue();
    float volume = slot.volume * (1.0f - v) + slot.nextVolume * v;
    volume *= combatVolumeFactor.GetValue() * windVolumeFactor.GetValue() * cutsceneVolumeFactor.GetValue() *
              redeemedVolumeFactor.GetValue();
    const float c = slot.crossFader.GetValue();
    return volume * (next ? c : 1.0f - c);
}

// Switches the slot at once, without a crossfade. Returns false when the new event could not be
// created, which leaves the slot empty, as the old event has been released by then.
bool AmbiencePlayer::SetAmbience(AmbienceSlot which, const char* path)
{
    SlotSettings& slot = Slot(which);
    SoundEngine& engine = SoundEngine::Instance();
    // Asking for the event that is already there must not restart it.
    if (slot.event && path && slot.event->GetSystemID() == engine.GetEventUniqueIdFromEventName(path))
        return true;
    if (slot.event)
    {
        slot.event->Stop(true);
        engine.ReleaseEvent(slot.event);
    }
    slot.event = engine.CreateEvent(path, false);
    if (!slot.event)
        return false;
    slot.event->Play();
    return true;
}

// Puts the next event into the slot and starts the blend towards it; a null next means a fade to
// silence. The caller must have released an earlier nextEvent, because the pointer is overwritten
// here. A timed fade runs the crossfader from 0 to 1, while a manual one waits for
// SetManualCrossFadeValue.
void AmbiencePlayer::BeginCrossfade(SlotSettings& slot, SoundEvent* next, float time, bool manual)
{
    // The slot's number comes from its position in the array, so the reference must be to an
    // element of ambienceSlots.
    ReportSlot(static_cast<int>(&slot - ambienceSlots),
               String::Create("crossfade to %s%s", next ? next->GetName().c_str() : "silence",
                              manual ? " by hand" : String::Create(" over %.2f s", static_cast<double>(time)).c_str()));
    if (!slot.event && !next)
    {
        // Nothing to fade from nor to: a fade to silence would only release
        // whatever the slot is given while it runs.
        slot.nextEvent = nullptr;
        slot.crossFadeInProgress = false;
        slot.manualCrossFadeInProgress = false;
        return;
    }
    slot.nextEvent = next;
    if (manual)
        slot.manualCrossFadeInProgress = true;
    else
    {
        slot.crossFader.SetFade(0.0f);
        slot.crossFader.FadeTo(1.0f, time);
    }
    slot.crossFadeInProgress = true;
}

bool AmbiencePlayer::SetAndCrossfadeAmbience(AmbienceSlot which, const char* path, float time, bool manual)
{
    SlotSettings& slot = Slot(which);
    SoundEngine& engine = SoundEngine::Instance();
    if (!slot.event)
    {
        // An empty slot has nothing to fade from: a fade to silence would only
        // release whatever the slot is given while it runs.
        if (IsNone(path))
            return true;
        slot.event = engine.CreateEvent(path, false);
        if (slot.event)
        {
            // An event put into an empty slot starts at the slot's volume at once; the fade time
            // is not used.
            slot.event->SetVolume(slot.volume);
            slot.event->Play();
        }
        return true;
    }
    // Only the part after the last slash counts: "a/forest" leaves a playing "b/forest" as it is.
    if (path && HasShortName(slot.event, path))
        return true;
    // An unfinished crossfade still holds its incoming event, which has to go before a new one
    // takes its place.
    if (slot.nextEvent)
        engine.ReleaseEvent(slot.nextEvent);
    SoundEvent* next = IsNone(path) ? nullptr : engine.CreateEvent(path, false);
    StartSilent(next);
    BeginCrossfade(slot, next, time, manual);
    return true;
}

// Unlike the overload with a path, an empty slot goes through the crossfade here too, so the event
// fades in from silence.
bool AmbiencePlayer::SetAndCrossfadeAmbience(AmbienceSlot which, int id, float time, bool manual)
{
    SlotSettings& slot = Slot(which);
    if (slot.event && slot.event->GetSystemID() == id)
        return true;
    SoundEngine& engine = SoundEngine::Instance();
    if (slot.nextEvent)
        engine.ReleaseEvent(slot.nextEvent);
    SoundEvent* next = engine.CreateEvent(id, false);
    StartSilent(next);
    BeginCrossfade(slot, next, time, manual);
    return true;
}

// Takes the event over from the caller, whose pointer is set to null so that it is not released
// twice. When the slot already plays an event of that name, the one passed in is released instead
// and the slot stays as it is. A null event fades the slot to silence.
bool AmbiencePlayer::SetAndCrossfadeAmbience(AmbienceSlot which, SoundEvent*& event, float time, bool manual)
{
    SlotSettings& slot = Slot(which);
    SoundEngine& engine = SoundEngine::Instance();
    if (event && slot.event && event->GetName() == slot.event->GetName())
    {
        engine.ReleaseEvent(event);
        return true;
    }
    if (slot.nextEvent)
        engine.ReleaseEvent(slot.nextEvent);
    SoundEvent* next = event;
    event = nullptr;
    StartSilent(next);
    BeginCrossfade(slot, next, time, manual);
    return true;
}

// Hands a crossfade by hand back to Update, which does not finish a fade while the manual flag is
// set. The target decides the outcome: at 0 the next event is dropped and the current one stays,
// at 1 the next event takes over. Returns false when no manual crossfade is running.
bool AmbiencePlayer::LeaveManualCrossFade(AmbienceSlot which, float target, float time)
{
    SlotSettings& slot = Slot(which);
    if (!slot.manualCrossFadeInProgress)
        return false;
    slot.manualCrossFadeInProgress = false;
    slot.crossFader.FadeTo(target, time);
    ReportSlot(which == AMBIENCE_SLOT_1 ? 1 : 0, String::Create("crossfade by hand ends at %.2f over %.2f s",
                                                                 static_cast<double>(target), static_cast<double>(time)));
    return true;
}

bool AmbiencePlayer::SetManualCrossFadeValue(AmbienceSlot which, float value)
{
    SlotSettings& slot = Slot(which);
    if (!slot.manualCrossFadeInProgress)
        return false;
    // All three faders get the same value, so at 0.25 the next event has a quarter of the
    // crossfade and the slot's volume has gone a quarter of the way to nextVolume.
    slot.crossFader.SetFade(value);
    slot.volumeFader.SetFade(value);
    slot.pitchFader.SetFade(value);
    return true;
}

// Sets the volume the slot moves to. The volume fader is a blend position from 0 to 1, not a
// volume: going from 1.0 to 0.2, it gives 0.6 when it stands at 0.5.
void AmbiencePlayer::SetVolume(AmbienceSlot which, float volume, float time)
{
    SlotSettings& slot = Slot(which);
    // Compared with the last requested volume, so that small steps do not fill the run account.
    if (std::fabs(volume - slot.nextVolume) > VOLUME_REPORT_STEP)
        ReportSlot(which == AMBIENCE_SLOT_1 ? 1 : 0,
                   String::Create("volume %.2f over %.2f s", static_cast<double>(volume), static_cast<double>(time)));
    slot.nextVolume = volume;
    if (time <= 0.0f)
    {
        // Set at once, with the blend back at its start, so that a later fade runs its time.
        slot.volume = volume;
        slot.volumeFader.SetFade(0.0f);
    }
    else
        slot.volumeFader.FadeTo(1.0f, time);
}

void AmbiencePlayer::SetPitch(AmbienceSlot which, float pitch, float time)
{
    SlotSettings& slot = Slot(which);
    slot.nextPitch = pitch;
    slot.pitchFader.FadeTo(pitch, time);
}

// Returns true when there was no event or it was stopped at once, and false when a fade to silence
// has begun. The event stays in the slot during that fade.
bool AmbiencePlayer::StopAmbience(AmbienceSlot which, float time)
{
    SlotSettings& slot = Slot(which);
    if (!slot.event)
        return true;
    if (time <= 0.0f)
    {
        slot.event->Stop(true);
        SoundEngine::Instance().ReleaseEvent(slot.event);
        return true;
    }
    // The blend runs from the volume heard now to silence.
    const float v = slot.volumeFader.GetValue();
    // A change from 1.0 to 0.5 caught halfway gives 0.75 as the new start. This has to happen
    // before nextVolume and the fader are overwritten, or the sound would jump back to 1.0.
    slot.volume = slot.volume * (1.0f - v) + slot.nextVolume * v;
    slot.nextVolume = 0.0f;
    slot.volumeFader.SetFade(0.0f);
    slot.volumeFader.FadeTo(1.0f, time);
    return false;
}

// Derives a volume factor from the distance between listener and player, with 0 taken as the
// distance when there is no player. Outside the two limits the factor is constant, and between
// them it changes linearly.
void AmbiencePlayer::UpdateDistanceFactor()
{
    float d = 0.0f;
    if (const Player* player = Player::singletonPointer)
        d = (SoundEngine::Instance().listenerPosition - player->GetPosition()).Length();
    if (d < minDistance)
        distanceVolumeFactor = minDistanceVolume;
    else if (d > maxDistance)
        distanceVolumeFactor = maxDistanceVolume;
    else
    {
        const float range = maxDistance - minDistance;
        // With limits 10 and 30 and volumes 1.0 and 0.2, a distance of 15 gives t = 0.25 and a
        // factor of 0.2 + 0.8 * 0.75 = 0.8. Equal limits would divide by zero, so t is then 1 and
        // the factor is maxDistanceVolume.
        const float t = range > 0.0f ? (d - minDistance) / range : 1.0f;
        distanceVolumeFactor = maxDistanceVolume + (minDistanceVolume - maxDistanceVolume) * (1.0f - t);
    }
}

// Moves the shared factors before the slots, so that the volumes set below use this step's values.
void AmbiencePlayer::Update(float dt)
{
    UpdateDistanceFactor();
    combatVolumeFactor.Update(dt);
    windVolumeFactor.Update(dt);
    cutsceneVolumeFactor.Update(dt);
    redeemedVolumeFactor.Update(dt);

    const bool mute = Cheats::Instance().CheckCheat(CHEAT_MUTE_AMBIENCE);
    SoundEngine& engine = SoundEngine::Instance();
    for (int i = 0; i < AMBIENCE_SLOT_COUNT; ++i)
    {
        const AmbienceSlot which = static_cast<AmbienceSlot>(i);
        SlotSettings& slot = ambienceSlots[i];
        slot.pitchFader.Update(dt);
        slot.volumeFader.Update(dt);
        slot.crossFader.Update(dt);
        const float current = distanceVolumeFactor * CalculateCurrentVolume(which, false);
        if (slot.event)
            slot.event->SetVolume(mute ? 0.0f : current);
        if (slot.nextEvent)
            slot.nextEvent->SetVolume(mute ? 0.0f : distanceVolumeFactor * CalculateCurrentVolume(which, true));
        // Keeps the volume as calculated, without the mute cheat; this value also goes into the
        // save data.
        slot.currentVolume = current;
        // While a crossfade is led by hand its faders stand still between calls, which the checks
        // below would take for a finished fade.
        if (slot.manualCrossFadeInProgress)
            continue;
        // A finished blend makes its target the new start. With both volumes equal, putting the
        // fader back to 0 changes nothing that is heard and leaves the full way for the next fade.
        if (slot.volume != slot.nextVolume && !slot.volumeFader.IsFading())
        {
            slot.volume = slot.nextVolume;
            slot.volumeFader.SetFade(0.0f);
        }
        if (slot.pitch != slot.nextPitch && !slot.pitchFader.IsFading())
        {
            slot.pitch = slot.nextPitch;
            slot.pitchFader.SetFade(0.0f);
        }
        if (slot.crossFadeInProgress && !slot.crossFader.IsFading())
        {
            // Only a fade that ended at exactly 0 keeps the current event; that happens when
            // LeaveManualCrossFade was given the target 0.
            if (slot.crossFader.GetValue() == 0.0f)
                engine.ReleaseEvent(slot.nextEvent); // the change was taken back
            else
            {
                engine.ReleaseEvent(slot.event);
                // The next event may be null after a fade to silence, and the slot is then empty.
                slot.event = slot.nextEvent;
                slot.nextEvent = nullptr;
            }
            // The event that took over is now the current one, whose share is 1 minus the
            // crossfader; left at 1, the fader would silence it.
            slot.crossFader.SetFade(0.0f);
            slot.crossFadeInProgress = false;
        }
    }
    if (Cheats::Instance().CheckCheat(CHEAT_DEBUG_OUTPUT))
        DebugOutput();
    UpdateNegativePlace(dt);
}

// Keeps the negative place event only while its fader is above zero: it is created silent on the
// first such step and gets its volume from the next step on.
void AmbiencePlayer::UpdateNegativePlace(float dt)
{
    negativePlaceVolumeFader.Update(dt);
    combatNegativePlaceFactor.Update(dt);
    SoundEngine& engine = SoundEngine::Instance();
    if (std::fabs(negativePlaceVolumeFader.GetValue()) > Math::FLOAT_EPSILON)
    {
        if (!negativePlaceEvent)
            StartSilent(negativePlaceEvent = engine.CreateEvent(NEGATIVE_PLACE_STREAM, false));
        else
            negativePlaceEvent->SetVolume(negativePlaceVolumeFader.GetValue() * combatNegativePlaceFactor.GetValue() *
                                          redeemedVolumeFactor.GetValue());
    }
    else if (negativePlaceEvent)
    {
        // The event is handed over rather than released, so that its fade out can still be heard.
        negativePlaceEvent->FadeOut(NEGATIVE_PLACE_FADE_OUT);
        engine.HandEventControlToSoundEngine(negativePlaceEvent);
    }
}

// Prints each event's calculated volume beside the one it was really given. The two differ by the
// distance factor, which is printed on its own, and by the mute cheat.
void AmbiencePlayer::DebugOutput()
{
    OnScreenMessage("---AmbiencePlayer-------------\n");
    for (int i = 0; i < AMBIENCE_SLOT_COUNT; ++i)
    {
        SlotSettings& slot = ambienceSlots[i];
        const AmbienceSlot which = static_cast<AmbienceSlot>(i);
        if (slot.event)
            OnScreenMessage("Slot%d     event: %s (%10.2f/%10.2f)\n", i, slot.event->GetName().c_str(),
                            CalculateCurrentVolume(which, false), slot.event->GetVolume());
        else
            OnScreenMessage("Slot%d     event: empty\n", i);
        OnScreenMessage("distance volume factor: %f\n", distanceVolumeFactor);
        OnScreenMessage("crossFader: %f\n", slot.crossFader.GetValue());
        if (slot.nextEvent)
            OnScreenMessage("Slot%d nextEvent: %s(%10.2f/%10.2f)\n", i, slot.nextEvent->GetName().c_str(),
                            CalculateCurrentVolume(which, true), slot.nextEvent->GetVolume());
    }
    OnScreenMessage("-------------------------------\n");
}

// Writes an empty section; the player's state goes through SerializeSaveData alone.
void AmbiencePlayer::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("AmbiencePlayer", name);
    serializer->SectionEnd();
}

// Saves and loads through the same calls. Fader values pass through locals, which are filled
// before the calls and put back into the faders only when reading. Events are saved as ids and
// created anew on loading.
void AmbiencePlayer::SerializeSaveData(Serializer* serializer, const char* name)
{
    const bool reading = serializer->IsReading();
    float combat = combatVolumeFactor.GetValue();
    float negativeVolume = negativePlaceVolumeFader.GetValue();
    float combatNegative = combatNegativePlaceFactor.GetValue();
    float negative = negativePlaceFactor.GetValue();
    float cutscene = cutsceneVolumeFactor.GetValue();
    float wind = windVolumeFactor.GetValue();

    serializer->Section("AmbiencePlayer", name);
    serializer->Update("combatVolumeRequested", &combat);
    serializer->Update("negativePlaceVolumeRequested", &negativeVolume);
    serializer->Update("combatNegativePlaceFactor", &combatNegative);
    serializer->Update("negativePlaceRequested", &negative);
    serializer->Update("cutsceneVolumeRequested", &cutscene);
    serializer->Update("windVolumeRequested", &wind);
    struct SavedSlot
    {
        int eventId, nextEventId;
        float crossFade, volumeFade, pitchFade;
    } saved[AMBIENCE_SLOT_COUNT];
    for (int i = 0; i < AMBIENCE_SLOT_COUNT; ++i)
    {
        SlotSettings& slot = ambienceSlots[i];
        SavedSlot& s = saved[i];
        // The faders' targets are saved, not their present positions, so a fade under way is
        // stored as if it had arrived.
        s = {IdOf(slot.event), IdOf(slot.nextEvent), slot.crossFader.GetRequestedValue(),
             slot.volumeFader.GetRequestedValue(), slot.pitchFader.GetRequestedValue()};
        // Adds the slot's index to the key, as in "eventId0", to keep the slots' values apart
        // within one section.
        auto key = [i](const char* base) { return String::Create("%s%d", base, i); };
        serializer->Update(key("eventId").c_str(), &s.eventId);
        serializer->Update(key("nextEventId").c_str(), &s.nextEventId);
        serializer->Update(key("volume").c_str(), &slot.volume);
        serializer->Update(key("nextVolume").c_str(), &slot.nextVolume);
        serializer->Update(key("pitch").c_str(), &slot.pitch);
        serializer->Update(key("nextPitch").c_str(), &slot.nextPitch);
        serializer->Update(key("currentVolume").c_str(), &slot.currentVolume);
        serializer->Update(key("crossFadeRequested").c_str(), &s.crossFade);
        serializer->Update(key("crossFadeInProgress").c_str(), &slot.crossFadeInProgress);
        serializer->Update(key("volumeFaderRequested").c_str(), &s.volumeFade);
        serializer->Update(key("pitchFaderRequested").c_str(), &s.pitchFade);
        serializer->Update(key("manualCrossFadeInProgress").c_str(), &slot.manualCrossFadeInProgress);
    }
    serializer->SectionEnd();
    if (!reading)
        return;

    combatVolumeFactor.SetFade(combat);
    negativePlaceVolumeFader.SetFade(negativeVolume);
    combatNegativePlaceFactor.SetFade(combatNegative);
    negativePlaceFactor.SetFade(negative);
    cutsceneVolumeFactor.SetFade(cutscene);
    windVolumeFactor.SetFade(wind);
    // This factor is not part of the save data, so loading puts it back to no effect.
    redeemedVolumeFactor.SetFade(1.0f);
    SoundEngine& engine = SoundEngine::Instance();
    for (int i = 0; i < AMBIENCE_SLOT_COUNT; ++i)
    {
        SlotSettings& slot = ambienceSlots[i];
        const SavedSlot& s = saved[i];
        const AmbienceSlot which = static_cast<AmbienceSlot>(i);
        // The events from before the load are released before the saved ones take their places.
        if (slot.event)
            engine.ReleaseEvent(slot.event);
        if (slot.nextEvent)
            engine.ReleaseEvent(slot.nextEvent);
        // Runs to the saved target within 0.1 s; if a crossfade was in progress, Update then
        // finishes it in the usual way.
        slot.crossFader.FadeTo(s.crossFade, 0.1f);
        slot.volumeFader.SetFade(s.volumeFade);
        slot.pitchFader.SetFade(s.pitchFade);
        if (s.eventId >= 0 && (slot.event = engine.CreateEvent(s.eventId, false)) != nullptr)
        {
            slot.event->Play();
            // The faders are already restored here, so the calculated volume fits the loaded
            // state; the distance factor joins at the next Update.
            slot.event->SetVolume(CalculateCurrentVolume(which, false));
        }
        if (s.nextEventId >= 0 && (slot.nextEvent = engine.CreateEvent(s.nextEventId, false)) != nullptr)
        {
            slot.nextEvent->Play();
            slot.nextEvent->SetVolume(CalculateCurrentVolume(which, true));
        }
    }
}
