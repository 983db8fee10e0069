/*
 * Drives one game sound that can exist with or without a playing kit instance. Volume, position
 * and 3D settings are stored and marked dirty; Update flushes them, compares the listener with the
 * rolloff shape, and calls GoReal or GoVirtual to gain or give up the instance before applying
 * fade and pan. The stored values outlive the instance, so a new one can be set up from them. Kit
 * callbacks reach the object through a raw pointer, so callback and user data must be cleared
 * before an instance is let go. Shutdown and Restart bracket a period in which both handles are
 * gone.
 */
#include "Library/Sound/SoundEvent.h"

#include "Console/Kits/Sound/SoundKit.h"
#include "Library/Debug/Debug.h"
#include "Library/Math/Math.h"
#include "Library/Sound/SoundEngine.h"
#include "Library/Sound/wii/SoundPlatform.h"

#include <cmath>

namespace
{

// Makes an instance ready somewhat before the listener comes within earshot: a maximum distance of
// 20 activates at 26.
constexpr float ACTIVATE_FACTOR = 1.3f;

bool Linear(int kitRolloff)
{
    return kitRolloff == int(FMOD_3D_LINEARROLLOFF);
}

// The conjugate, which equals the inverse only for a unit quaternion. The rotations passed in must
// be normalised, or the rectangle tests would be scaled.
Quaternion Inverse(const Quaternion& q)
{
    return Quaternion(-q.x, -q.y, -q.z, q.w);
}

} // namespace

SoundEvent::SoundEvent(Event* info, bool advanceIfVirtual_, bool forceAlwaysReal_)
    : eventInfo(info), forceAlwaysReal(forceAlwaysReal_), advanceIfVirtual(advanceIfVirtual_)
{
    FMOD_EVENT_INFO eventInfoData = {};
    // A null handle is treated like a failed query: the error is reported, systemID becomes -1 and
    // Init returns early.
    const FMOD_RESULT result =
        info ? info->getInfo(nullptr, nullptr, &eventInfoData) : FMOD_ERR_INVALID_HANDLE;
    if (result != FMOD_OK)
    {
        Error("Errror getting eventInfo\n");
        SoundEngine::Instance().FmodErrorCheck(result);
        systemID = -1;
    }
    else
        systemID = static_cast<int>(eventInfoData.systemid);
    volumeFader.SetFade(1.0f);
    Init();
}

SoundEvent::~SoundEvent()
{
    Exit();
}

// Loads the event's authored defaults over whatever the members hold, which is why Restart saves
// the game's values before calling it.
void SoundEvent::Init()
{
    shouldFreeData = false;
    if (!eventInfo)
        return;
    int kitRolloff = 0;
    eventInfo->getPropertyByIndex(FMOD_EVENTPROPERTY_3D_ROLLOFF, &kitRolloff);
    // Anything that is not linear in the kit is handled as logarithmic here.
    rolloff = Linear(kitRolloff) ? ROLOFF_LINEAR : ROLOFF_LOGARITHMIC;
    eventInfo->getPropertyByIndex(FMOD_EVENTPROPERTY_3D_MINDISTANCE, &minDistance);
    eventInfo->getPropertyByIndex(FMOD_EVENTPROPERTY_3D_MAXDISTANCE, &maxDistance);
    activateDistance = ACTIVATE_FACTOR * maxDistance;
    FMOD_VECTOR at = {};
    if (eventInfo->get3DAttributes(&at, nullptr) == FMOD_OK)
        SetFmodToVector3(at, position);
    eventInfo->getVolume(&volume);
    eventInfo->getPitch(&pitch, FMOD_EVENT_PITCHUNITS_RAW);
    // A 2D event has no distance to the listener, so it must not be made virtual by the distance
    // rules in Update.
    if (Is2D())
        forceAlwaysReal = true;
}

// Called by the destructor: the kit holds this object's address as callback context and user data,
// and a callback after destruction would use a dead object.
void SoundEvent::Exit()
{
    if (!soundEvent)
        return;
    soundEvent->setUserData(nullptr);
    soundEvent->setCallback(nullptr, nullptr);
    FreeData();
}

// Only records the wish to play. The kit's start call comes from SetAllValuesToEventInstance,
// either through the dirty flag or when GoReal makes an instance.
void SoundEvent::Play()
{
    volumeFader.SetFade(1.0f);
    wasStarted = true;
    playTime = 0.0f;
    dirty = true;
}

void SoundEvent::Stop(bool immediate)
{
    volumeFader.SetFade(0.0f);
    wasStarted = false;
    fmodWasStarted = false;
    dirty = true;
    if (immediate && soundEvent)
    {
        // Detaching first matters for looping events: the finish callback must not reach
        // EventFinished and start the sound again while it is being stopped.
        soundEvent->setUserData(nullptr);
        soundEvent->setCallback(nullptr, nullptr);
        soundEvent->stop(false);
        FreeData();
    }
}

void SoundEvent::FadeIn(float time, bool restart)
{
    // A fresh start fades up from silence and resets playTime; the dirty flag lets the next Update
    // start it.
    if (!wasStarted || restart)
    {
        wasStarted = true;
        playTime = 0.0f;
        volumeFader.SetFade(0.0f);
        volumeFader.FadeTo(volume, time);
        dirty = true;
        return;
    }
    // A sound already playing gets only the share of the time that matches the gap left: with
    // volume 0.8, a current level of 0.2 and a time of 2 s, the fade lasts 1.2 s. An instance
    // louder than the target gives a negative time, which becomes 0.
    const float remaining = time * (volume - GetVolume());
    volumeFader.FadeTo(volume, remaining < 0.0f ? 0.0f : remaining);
}

void SoundEvent::FadeOut(float time)
{
    // Tells Update that silence at the end of this fade means stop. Without the flag, a fader
    // resting at zero would leave the event running.
    fadeOut = true;
    volumeFader.FadeTo(0.0f, time);
}

void SoundEvent::SetVolume(float value)
{
    volume = value;
    dirty = true;
}

// With an instance this returns the level the kit has, fade included, so it can differ from the
// last SetVolume. Without one, or when the query fails, it returns the stored volume.
float SoundEvent::GetVolume()
{
    float value = volume;
    if (soundEvent && soundEvent->getVolume(&value) != FMOD_OK)
        value = volume;
    return value;
}

void SoundEvent::SetPitch(float value)
{
    pitch = value;
    newPitchSet = true;
    dirty = true;
}

void SoundEvent::SetPosition(const Vector3& value)
{
    position = value;
    dirty = true;
}

void SoundEvent::SetPositionAlwaysToListenerPosition()
{
    // Requests on a 2D event turn the mode off, since it has no position to move.
    setPositionAlwaysToListenerPosition = !Is2D();
}

// The caller's activation distance replaces the one Init derived from the maximum distance, so it
// has to be chosen to suit the new range.
void SoundEvent::Set3dAttributes(Rolloff rolloffValue, float minDistanceValue, float maxDistanceValue,
                                 float activateDistanceValue)
{
    rolloff = rolloffValue;
    minDistance = minDistanceValue;
    maxDistance = maxDistanceValue;
    activateDistance = activateDistanceValue;
    dirty = true;
}

// Reuses the distance fields: maxDistance becomes the half width and minDistance the fraction of
// it at full volume. A half width of 10 and a fraction of 0.5 give full volume up to 5 from the
// centre line. The shape is not changed here, and the fields carry this meaning only while it is
// SHAPE_RECTANGULAR.
void SoundEvent::SetRectangleRolloff(float halfWidth, float halfDepth, float halfHeight, float widthFraction,
                                     float depthFraction)
{
    maxDistance = halfWidth;
    rectangleDepth = halfDepth;
    cylinderHeight = halfHeight;
    minDistance = widthFraction;
    fullPercentageDepth = depthFraction;
}

// The outputs are written for every shape, but they describe a rectangle only when the result is
// true.
bool SoundEvent::GetRectangleRolloff(float& halfWidth, float& halfDepth, float& halfHeight,
                                     float& widthFraction, float& depthFraction) const
{
    halfWidth = maxDistance;
    halfDepth = rectangleDepth;
    halfHeight = cylinderHeight;
    widthFraction = minDistance;
    depthFraction = fullPercentageDepth;
    return shape == SHAPE_RECTANGULAR;
}

// Reads either the stored values or the authored ones from the info handle. Without a handle the
// outputs stay untouched, and an unknown kit rolloff leaves rolloffOut as it was, so callers
// should preset them.
void SoundEvent::Get3dAttributes(int& rolloffOut, float& minOut, float& maxOut, bool stored)
{
    if (stored)
    {
        rolloffOut = rolloff;
        minOut = minDistance;
        maxOut = maxDistance;
        return;
    }
    if (!eventInfo)
        return;
    int kitRolloff = 0;
    if (eventInfo->getPropertyByIndex(FMOD_EVENTPROPERTY_3D_ROLLOFF, &kitRolloff) == FMOD_OK)
    {
        if (kitRolloff == int(FMOD_3D_LINEARROLLOFF))
            rolloffOut = ROLOFF_LINEAR;
        else if (kitRolloff == int(FMOD_3D_LOGROLLOFF))
            rolloffOut = ROLOFF_LOGARITHMIC;
    }
    eventInfo->getPropertyByIndex(FMOD_EVENTPROPERTY_3D_MINDISTANCE, &minOut);
    eventInfo->getPropertyByIndex(FMOD_EVENTPROPERTY_3D_MAXDISTANCE, &maxOut);
}

// Returns false when there is no handle or the query fails, so such an event counts as 3D.
bool SoundEvent::Is2D()
{
    int mode = 0;
    return eventInfo && eventInfo->getPropertyByIndex(FMOD_EVENTPROPERTY_MODE, &mode) == FMOD_OK &&
           mode == int(FMOD_2D);
}

bool SoundEvent::ExistsParameter(const char* name)
{
    EventParameter* parameter = nullptr;
    return eventInfo && eventInfo->getParameter(name, &parameter) == FMOD_OK;
}

// Turns the name into an index through the info handle, so a value can be set while the event is
// virtual. It is kept by index, the latest value winning, and reaches each later instance through
// ApplyParameters. An unknown name stores nothing.
void SoundEvent::SetParameter(const char* name, float value)
{
    if (shutdown)
        return;
    EventParameter* parameter = nullptr;
    int index = -1;
    if (eventInfo && eventInfo->getParameter(name, &parameter) == FMOD_OK &&
        parameter->getInfo(&index, nullptr) == FMOD_OK)
        parameterValuePairs[index] = value;
    ApplyParameters();
}

void SoundEvent::ApplyParameters()
{
    if (!soundEvent)
        return;
    for (const auto& [index, value] : parameterValuePairs)
    {
        EventParameter* parameter = nullptr;
        if (soundEvent->getParameterByIndex(index, &parameter) == FMOD_OK)
            parameter->setValue(value);
    }
}

// Acts on the live instance alone and is not remembered: a virtual event returns false, and a
// later instance starts without the key-off.
bool SoundEvent::KeyOff(const char* name)
{
    EventParameter* parameter = nullptr;
    if (!soundEvent || soundEvent->getParameter(name, &parameter) != FMOD_OK)
        return false;
    return parameter->keyOff() == FMOD_OK;
}

String SoundEvent::GetName()
{
    char* name = nullptr;
    if (!eventInfo || eventInfo->getInfo(nullptr, &name, nullptr) != FMOD_OK || !name)
        return String("");
    return String(name);
}

// ---- Real and virtual ----------------------------------------------------------

void SoundEvent::GoReal()
{
    if (soundEvent)
        return;
    shouldFreeData = false;
    FMOD_RESULT result = FMOD_OK;
    Event* instance = SoundEngine::Instance().CreateFmodEventBySystemID(systemID, false, &result);
    // With the disc out, this returns with infoOnly unchanged, so a virtual event still in range
    // tries again on the next Update.
    if (result == FMOD_ERR_FILE_DISKEJECTED)
    {
        if (instance)
            instance->stop(true);
        return;
    }
    if (!instance)
        return;
    soundEvent = instance;
    // From here Update counts the event as real, and loadingEvent makes it poll the instance until
    // the kit reports it ready.
    infoOnly = false;
    loadingEvent = true;
    soundEvent->setCallback(Test, this);
    soundEvent->setUserData(this);
    soundEvent->setPaused(paused);
    // Sends the stored values and also starts the instance if Play or FadeIn came earlier.
    SetAllValuesToEventInstance();
}

// Gives up the instance but leaves wasStarted and playTime alone, so the event still counts as
// playing. Clearing fmodWasStarted lets the next instance be started when the listener returns.
void SoundEvent::GoVirtual()
{
    if (!soundEvent)
        return;
    infoOnly = true;
    soundEvent->setUserData(nullptr);
    if (soundEvent->setCallback(nullptr, nullptr) == FMOD_OK)
        soundEvent->stop(true);
    fmodWasStarted = false;
    FreeData();
}

// Detaches and stops the instance, then passes it to the engine instead of freeing it here. This
// can run inside a kit callback, by way of EventFinished and Stop.
void SoundEvent::FreeData()
{
    if (!soundEvent)
        return;
    soundEvent->setUserData(nullptr);
    soundEvent->setCallback(nullptr, nullptr);
    soundEvent->stop(false);
    SoundEngine::Instance().AddFmodSoundToFree(soundEvent);
    infoOnly = true;
}

// Drops both handles but keeps systemID and the parameter values, which Restart and the next
// instance need. The shutdown flag makes Update and SetParameter do nothing until Restart clears
// it.
void SoundEvent::Shutdown()
{
    if (soundEvent)
    {
        soundEvent->setUserData(nullptr);
        soundEvent->setCallback(nullptr, nullptr);
    }
    FreeData();
    soundEvent = nullptr;
    eventInfo = nullptr;
    shutdown = true;
}

// Init reads the event's defaults from the new handle; the values the game
// set are put back, so that switching the engine off and on loses none.
void SoundEvent::Restart()
{
    const float keptVolume = volume, keptPitch = pitch, keptMin = minDistance, keptMax = maxDistance;
    const float keptActivate = activateDistance;
    const Rolloff keptRolloff = rolloff;
    const Vector3 keptPosition = position;
    // The argument true asks for an info handle, where GoReal passes false for a playable
    // instance.
    eventInfo = SoundEngine::Instance().CreateFmodEventBySystemID(systemID, true);
    fmodWasStarted = false;
    Init();
    volume = keptVolume;
    pitch = keptPitch;
    minDistance = keptMin;
    maxDistance = keptMax;
    activateDistance = keptActivate;
    rolloff = keptRolloff;
    position = keptPosition;
    // Init has just read the authored pitch, so the kept one is flagged as new in order to reach
    // the next instance.
    newPitchSet = true;
    dirty = true;
    shutdown = false;
}

// The single place where stored state meets the instance, used by GoReal for a new one and by
// Update when something is dirty. Without an instance there is nothing to do and the values wait.
bool SoundEvent::SetAllValuesToEventInstance()
{
    if (!soundEvent)
        return true;
    int kitRolloff = rolloff == ROLOFF_LOGARITHMIC ? int(FMOD_3D_LOGROLLOFF) : int(FMOD_3D_LINEARROLLOFF);
    // The last argument limits the change to this instance, so others of the same event keep their
    // authored distances.
    soundEvent->setPropertyByIndex(FMOD_EVENTPROPERTY_3D_ROLLOFF, &kitRolloff, true);
    soundEvent->setPropertyByIndex(FMOD_EVENTPROPERTY_3D_MINDISTANCE, &minDistance, true);
    soundEvent->setPropertyByIndex(FMOD_EVENTPROPERTY_3D_MAXDISTANCE, &maxDistance, true);
    FMOD_VECTOR at;
    SetVector3ToFmod(position, at);
    soundEvent->set3DAttributes(&at, nullptr, nullptr);
    if (newPitchSet)
    {
        soundEvent->setPitch(pitch, FMOD_EVENT_PITCHUNITS_RAW);
        newPitchSet = false;
    }
    // Stored volume and fade stay separate and meet only here and in Update: 0.8 halfway through a
    // fade to silence gives 0.4.
    soundEvent->setVolume(volume * volumeFader.GetValue());
    ApplyParameters();
    // fmodWasStarted guards against starting the same instance again on each dirty flush. An
    // invalid handle means the instance is gone, so the event turns virtual and the rules in
    // Update can ask for another.
    if (wasStarted && !fmodWasStarted)
    {
        soundEvent->setUserData(this);
        const FMOD_RESULT result = soundEvent->start();
        if (result == FMOD_ERR_INVALID_HANDLE)
            GoVirtual();
        else
        {
            SoundEngine::Instance().FmodErrorCheck(result);
            fmodWasStarted = true;
        }
    }
    if (!wasStarted && soundEvent)
    {
        soundEvent->setUserData(nullptr);
        soundEvent->stop(false);
        if (playedToEnd)
            FreeData();
    }
    return true;
}

void SoundEvent::SetInstanceVolume(float value)
{
    if (soundEvent)
        soundEvent->setVolume(value);
}

// ---- Per frame -----------------------------------------------------------------

void SoundEvent::Update(float dt)
{
    SoundEngine& engine = SoundEngine::Instance();
    // Comes before the shutdown and started checks, so loading is followed even for an event that
    // is not playing. Only a disc error goes round again: GoReal sets loadingEvent anew and the
    // new instance is polled, while a failed GoReal leaves no instance and ends the loop.
    while (loadingEvent && soundEvent)
    {
        FMOD_EVENT_STATE state = 0;
        const FMOD_RESULT result = soundEvent->getState(&state);
        if (result == FMOD_OK && !(state & FMOD_EVENT_STATE_LOADING) &&
            (state & (FMOD_EVENT_STATE_READY | FMOD_EVENT_STATE_PLAYING)))
        {
            loadingEvent = false;
            break;
        }
        if (result != FMOD_ERR_FILE_DISKEJECTED)
            break;
        // The disc went while the instance loaded: drop it, wait, load it again.
        SoundPlatform::CancelDiscReads();
        soundEvent->setUserData(nullptr);
        soundEvent->setCallback(nullptr, nullptr);
        soundEvent->stop(true);
        // Frees the group's data, so that what was only partly read from the disc is loaded
        // afresh.
        EventGroup* group = nullptr;
        if (soundEvent->getParentGroup(&group) == FMOD_OK && group)
            group->freeEventData(nullptr, true);
        soundEvent = nullptr;
        infoOnly = true;
        fmodWasStarted = false;
        engine.IsDvdError(FMOD_ERR_FILE_DISKEJECTED);
        GoReal();
    }
    if (shutdown || !wasStarted)
        return;

    playTime += dt;
    if (dirty)
    {
        SetAllValuesToEventInstance();
        dirty = false;
    }
    // Moving the event to the listener makes the distance below 0, so a sphere stays real.
    // SetPosition also marks the event dirty for the next frame.
    if (setPositionAlwaysToListenerPosition)
        SetPosition(engine.listenerPosition);

    const Vector3 d = engine.listenerPosition - position;
    // Squared on both sides to spare a square root: an activation distance of 26 gives 676, so a
    // listener 25 away, at 625, is in range.
    const float dist2 = d.x * d.x + d.y * d.y + d.z * d.z;
    const float a2 = activateDistance * activateDistance;
    const bool is2D = Is2D();
    // Virtual means no instance was made or it was given back; a stolen
    // instance leaves the event neither, so no rule makes a new one.
    const bool real = !infoOnly;
    // Manual panning sends even logarithmic, 2D and forced events through the shape tests, because
    // its volume is computed here and not by the kit.
    if ((rolloff == ROLOFF_LINEAR && !forceAlwaysReal && !is2D) || manualPan != 0.0f)
    {
        const float listenerY = engine.listenerPosition.y;
        switch (shape)
        {
        case SHAPE_SPHERE:
            if (!real && dist2 < a2)
                GoReal();
            else if (real && dist2 > a2)
                GoVirtual();
            break;
        case SHAPE_CYLINDER:
        {
            // The cylinder rises from the position instead of being centred on it: at y 0 with
            // height 5, a listener at y 3 is inside and one at y -1 is not.
            const bool inHeight = position.y <= listenerY && listenerY <= position.y + cylinderHeight;
            if (!real && dist2 < a2 && inHeight)
                GoReal();
            else if (real && (dist2 > a2 || !inHeight))
                GoVirtual();
            break;
        }
        case SHAPE_RECTANGULAR:
        {
            const bool inside = IsInsideRectangle();
            if (!real && inside)
                GoReal();
            else if (real && !inside)
                GoVirtual();
            break;
        }
        case SHAPE_HALFSPHERE:
        {
            // The dot product is positive when the listener is on the side the event faces, which
            // picks the audible half.
            const Vector3 facing = rotation * Vector3::Z_AXIS;
            const float f = facing.x * d.x + facing.y * d.y + facing.z * d.z;
            if (!real && dist2 < a2 && f >= 0.0f)
                GoReal();
            else if (real && (dist2 > a2 || f <= 0.0f))
                GoVirtual();
            break;
        }
        }
    }
    else if (rolloff == ROLOFF_LOGARITHMIC && !forceAlwaysReal && !is2D)
    {
        // A logarithmic curve does not reach silence at the maximum distance, so a fixed limit is
        // used here in place of activateDistance.
        const float limit = LOGARITHMIC_REAL_DISTANCE * LOGARITHMIC_REAL_DISTANCE;
        if (!real && dist2 < limit)
            GoReal();
        else if (real && dist2 > limit)
            GoVirtual();
    }
    else if (!real)
        GoReal();

    // A fade-out runs on out of hearing too: a loop faded out while virtual
    // would otherwise play on unheard, and sound again once the listener came near.
    if (soundEvent || fadeOut)
        volumeFader.Update(dt);
    // The fade must be over, at zero and asked for by FadeOut. A fade-in also begins at zero and
    // must not end the event.
    if (!volumeFader.IsFading() && std::fabs(volumeFader.GetValue()) <= Math::FLOAT_EPSILON && fadeOut)
    {
        Stop(true);
        return;
    }
    if (!soundEvent)
        return;
    if (setPositionAlwaysToListenerPosition)
    {
        FMOD_VECTOR at;
        // Places the sound one forward vector ahead of the listener, overriding the position sent
        // by the flush.
        SetVector3ToFmod(engine.listenerPosition + engine.listenerOrientation, at);
        soundEvent->set3DAttributes(&at, nullptr, nullptr);
    }
    // Written each frame because a fade changes the level without marking the event dirty.
    SetInstanceVolume(volume * volumeFader.GetValue());
    if (manualPan != 0.0f)
    {
        // ComputePan refreshes lastRolloffValue as a side effect, so it has to run before the
        // volume line that multiplies by it.
        Set3dPanLevelToAllChannels(soundEvent, setPositionAlwaysToListenerPosition ? 0.5f : ComputePan());
        SetInstanceVolume(volume * volumeFader.GetValue() * lastRolloffValue);
    }
}

// ---- Callbacks -----------------------------------------------------------------

FMOD_RESULT SoundEvent::Test(Event*, FMOD_EVENT_CALLBACKTYPE type, void*, void*, void* userData)
{
    // The kit hands back the pointer given to setCallback. It is null for a detached instance,
    // whose late callbacks are ignored.
    auto* event = static_cast<SoundEvent*>(userData);
    if (!event)
        return FMOD_OK;
    if (type == FMOD_EVENT_CALLBACKTYPE_STOLEN)
        event->HandleGotStolen();
    else if (type == FMOD_EVENT_CALLBACKTYPE_EVENTFINISHED)
        event->EventFinished();
    return FMOD_OK;
}

void SoundEvent::HandleGotStolen()
{
    // The kit has taken the instance for another sound, so it is neither stopped nor freed here.
    soundEvent = nullptr;
}

void SoundEvent::EventFinished()
{
    // Stop clears both flags, so a finish that arrives for an event already stopped cannot restart
    // it.
    if (!wasStarted || !fmodWasStarted)
        return;
    // A count of -1 repeats without end. The replay itself waits for Update, since Play only sets
    // state.
    if (loopCount == -1)
    {
        Stop(true);
        Play();
        return;
    }
    // The count is the total number of plays: 3 becomes 2 and replays, then 1 and replays, then 0
    // and stops.
    --loopCount;
    if (loopCount >= 1)
    {
        Stop(true);
        Play();
        return;
    }
    loopCount = 1; // the count stays 1 for an event that played its last time
    Stop(true);
}

// Finds the owner in two steps, from the channel's user data to the event and from the event's
// user data to the SoundEvent. If either is missing, as after a detach, the channel is silent.
float SoundEvent::Rectangular_Roloff(FMOD_CHANNEL* channel, float distance)
{
    void* data = nullptr;
    if (!channel || channel->getUserData(&data) != FMOD_OK || !data)
        return 0.0f;
    auto* instance = static_cast<Event*>(data);
    void* owner = nullptr;
    if (instance->getUserData(&owner) != FMOD_OK || !owner)
        return 0.0f;
    return static_cast<SoundEvent*>(owner)->ComputeRolloffValue(distance);
}

// ---- Rolloff and pan -----------------------------------------------------------

float SoundEvent::ComputeRolloffValue(float distance)
{
    if (shape != SHAPE_RECTANGULAR)
    {
        float v;
        if (maxDistance - minDistance <= Math::FLOAT_EPSILON)
            v = distance <= maxDistance ? 1.0f : 0.0f; // no falloff range: inside or out
        else
            v = Math::Clamp((maxDistance - distance) / (maxDistance - minDistance), 0.0f, 1.0f);
        // Kept for ComputePan and for the manual volume in Update.
        lastRolloffValue = v;
        return v;
    }
    // The rectangle ignores the distance argument. It measures the listener along the event's own
    // axes, so a turned rectangle works the same way, and height plays no part in the level.
    const Vector3 local = Inverse(rotation) * (SoundEngine::Instance().listenerPosition - position);
    const float ax = std::fabs(local.x);
    const float az = std::fabs(local.z);
    const float w = maxDistance;
    const float depth = rectangleDepth;
    if (ax > w || az > depth)
        return 0.0f;
    // A fraction of 0 leaves no full-volume core: full volume inside, as for equal distances.
    const float wm = w * minDistance;
    const float dp = depth * fullPercentageDepth;
    float fx = 1.0f;
    // With a half width of 10 and a fraction of 0.5, a listener 7.5 to the side gets 1 - 2.5 / 5 =
    // 0.5. The depth gives a second factor, and near a corner the two multiply.
    if (wm > 0.0f && ax > wm)
        fx = 1.0f - (ax - wm) / wm;
    float fz = 1.0f;
    if (dp > 0.0f && az > dp)
        fz = 1.0f - (az - dp) / dp;
    const float v = Math::Clamp(fx, 0.0f, 1.0f) * Math::Clamp(fz, 0.0f, 1.0f);
    lastRolloffValue = v;
    return v;
}

bool SoundEvent::IsInsideRectangle() const
{
    const Vector3 d = SoundEngine::Instance().listenerPosition - position;
    const float w = maxDistance, depth = rectangleDepth, h = cylinderHeight;
    // Nothing inside the box lies farther away than its corners, so this test rejects distant
    // listeners without rotating. Half sizes of 3, 4 and 12 give a limit of 169, or 13 units.
    if (d.x * d.x + d.y * d.y + d.z * d.z > w * w + depth * depth + h * h)
        return false;
    const Vector3 local = Inverse(rotation) * d;
    return std::fabs(local.x) <= w && std::fabs(local.z) <= depth && std::fabs(local.y) <= h;
}

float SoundEvent::ComputePan()
{
    const SoundEngine& engine = SoundEngine::Instance();
    const Vector3 d = engine.listenerPosition - position;
    Vector3 n = d;
    n.Normalize();
    const Vector3& f = engine.listenerOrientation;
    // Called only to refresh lastRolloffValue for the return line.
    ComputeRolloffValue(d.Length());
    // Is 0 with the source straight ahead or behind and 1 at the side, given a forward vector of
    // unit length. A dot product of 0.5 gives 0.5, and the next line makes that 0.4 / 0.8 = 0.5.
    // Fully to the side, 1.125 is clamped to 0.9.
    const float a = 1.0f - std::fabs(n.x * f.x + n.y * f.y + n.z * f.z);
    float p = Math::Clamp((a - 0.1f > 0.0f ? a - 0.1f : 0.0f) / 0.8f, -0.9f, 0.9f);
    // The absolute value above loses the side; the sign of this cross product restores it.
    const float crossY = n.z * f.x - n.x * f.z;
    if (crossY < 0.0f)
        p = -p;
    // Close to the source the pan moves towards the centre: 0.5 with a rolloff of 0.2 gives 0.4,
    // and at full volume it is 0.
    return p * (1.0f - lastRolloffValue);
}

// ---- Channels ------------------------------------------------------------------

void SoundEvent::SetPointerToAllChannels(Event* event, void* data)
{
    // Sets the pointer on the event alone and touches no channel; Rectangular_Roloff gets to it
    // through the event.
    if (event)
        event->setUserData(data);
}

void SoundEvent::Set3dPanLevelToAllChannels(Event* event, float pan)
{
    ChannelGroup* group = nullptr;
    if (event && event->getChannelGroup(&group) == FMOD_OK)
        Set3dPanLevelToAllChannels(group, pan);
}

// Pans the group's own channels and then recurses into its subgroups, since an event's sounds may
// sit at any depth. The group must not be null. A channel or subgroup that cannot be fetched is
// skipped and the rest still get the pan.
void SoundEvent::Set3dPanLevelToAllChannels(ChannelGroup* group, float pan)
{
    SoundEngine& engine = SoundEngine::Instance();
    int channels = 0;
    if (group->getNumChannels(&channels) == FMOD_OK)
        for (int i = 0; i < channels; ++i)
        {
            Channel* channel = nullptr;
            if (engine.FmodErrorCheck(group->getChannel(i, &channel)))
                engine.FmodErrorCheck(channel->setPan(pan));
        }
    int groups = 0;
    if (group->getNumGroups(&groups) == FMOD_OK)
        for (int i = 0; i < groups; ++i)
        {
            ChannelGroup* child = nullptr;
            if (engine.FmodErrorCheck(group->getGroup(i, &child)))
                Set3dPanLevelToAllChannels(child, pan);
        }
}

void SoundEvent::SetVector3ToFmod(const Vector3& from, FMOD_VECTOR& to)
{
    to.x = from.x;
    to.y = from.y;
    to.z = from.z;
}

void SoundEvent::SetFmodToVector3(const FMOD_VECTOR& from, Vector3& to)
{
    to.x = from.x;
    to.y = from.y;
    to.z = from.z;
}
