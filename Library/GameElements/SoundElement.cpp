/*
 * Plays one sound event per level element and keeps its loudness, pitch and place current.
 * Requests such as FadeIn, FadeOut and SetArea only change flags and fader targets; Update carries
 * them to the event, so it has to run each frame. Create makes the event from its name, and Reset,
 * reading the settings and reading save data all go through Destroy and Create. The 3D class adds
 * position, rolloff and distances, which belong to the event and so have to be handed over again
 * after each re-creation.
 */
#include "Library/GameElements/SoundElement.h"

#include "Library/CommonSettings.h"
#include "Library/Debug/RunAccount.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Random.h"
#include "Library/Sound/SoundSettingsCount.h"

#include <climits>

namespace
{
// These strings are the names the classes are registered under, so they have to stay in step with
// the names used in level data. The base class is not registered here.
FactoryRegister<GameElement, SoundElement2D> registerSoundElement2D("SoundElement2D");
FactoryRegister<GameElement, SoundElement3D> registerSoundElement3D("SoundElement3D");

// Writes nothing unless the setting is on. Runs for 2D elements as well, although the text names
// the 3D kind.
void LogCreation(const String& eventName, const char* elementName)
{
    if (!CommonSettings::Instance().logSoundEvents)
        return;
    SoundEngine& engine = SoundEngine::Instance();
    engine.WriteSoundLogFile(
        String::Create(">>>>> Creating SoundElement3d: %s  (%s)\n", eventName.c_str(), elementName).c_str());
    engine.LogAudioEventToPlay(eventName.c_str());
}
} // namespace

// ---- SoundElement ---------------------------------------------------------------

SoundElement::~SoundElement()
{
    if (soundEvent)
        SoundEngine::Instance().ReleaseEvent(soundEvent);
}

// Builds the event and brings it to the configured state: faders at their start values, user
// parameters set, loop count drawn. It does not start the sound; the next Update does that.
void SoundElement::Create()
{
    if (eventName.IsEmpty())
        return;
    soundEvent = SoundEngine::Instance().CreateEvent(eventName.c_str(), false);
    if (!soundEvent)
        return;
    RunAccount& account = RunAccount::Instance();
    if (account.IsEnabled())
        account.Sound(String::Create("sound element %s created: %s", GetName() != nullptr ? GetName() : "",
                                     eventName.c_str())
                          .c_str());
    // SetFade puts the configured values in place at once, so a fade that was under way does not
    // carry over to the new event.
    volumeFader.SetFade(volume);
    pitchFader.SetFade(pitch);
    // Parameters the event does not know are skipped, so a list made for another event does no
    // more than leave its extra names unused.
    for (const ParameterPair& parameter : parameters)
        if (!parameter.parameterName.IsEmpty() && soundEvent->ExistsParameter(parameter.parameterName.c_str()))
            soundEvent->SetParameter(parameter.parameterName.c_str(), parameter.parameterValue);
    // Raises the upper bound so that the range is never reversed: a minimum of 3 with a maximum of
    // 1 becomes 3 to 3.
    if (maxLoopCount < minLoopCount)
        maxLoopCount = minLoopCount;
    // A minimum below 1 passes -1 instead of a drawn count. Otherwise a minimum of 2 and a maximum
    // of 4 call Random::Int(2, 5); the one is left out at INT_MAX, where adding it would overflow.
    if (minLoopCount < 1)
        soundEvent->SetLoopCount(-1);
    else
        soundEvent->SetLoopCount(Random::Int(minLoopCount, maxLoopCount < INT_MAX ? maxLoopCount + 1 : maxLoopCount));
    // The new event has not been started, so Update must see the element as silent or it would not
    // call FadeIn.
    playing = false;
}

void SoundElement::Destroy()
{
    if (soundEvent)
        SoundEngine::Instance().ReleaseEvent(soundEvent);
}

// Returns the element to its state at level start: a fresh event, the start setting as the current
// request, and no memory of having played.
void SoundElement::Reset()
{
    GameElement::Reset();
    Destroy();
    Create();
    // Set again to themselves: a 3D element hands them to its new event.
    SetPosition(GetPosition());
    // The virtual call reaches the 3D override, which is why this has to come after Create.
    SetRotation(GetRotation());
    shouldPlay = shouldPlayOnStart;
    playing = false;
    hasPlayed = false;
}

// Advances the faders, passes their values on, then compares the wish to play with the playing
// flag, so that FadeIn and FadeOut reach the event once per change and not every frame.
void SoundElement::Update(float dt)
{
    if (!soundEvent)
        return;
    volumeFader.Update(dt);
    typeVolumeFader.Update(dt);
    pitchFader.Update(dt);
    soundEvent->SetPitch(pitchFader.GetValue());
    // The two factors multiply: a volume of 0.8 with the area factor halfway at 0.5 gives 0.4. An
    // area change therefore leaves the requested volume untouched.
    soundEvent->SetVolume(volumeFader.GetValue() * typeVolumeFader.GetValue());
    // An element set to play on start is started once even if FadeOut came before its first
    // Update: that Update starts it and sets hasPlayed, and the next one finds shouldPlay false
    // and fades it out.
    if (shouldPlay || (shouldPlayOnStart && !hasPlayed))
    {
        if (!playing)
        {
            soundEvent->FadeIn(fadeTime, true);
            playing = true;
            hasPlayed = true;
        }
    }
    else if (playing)
    {
        soundEvent->FadeOut(fadeTime);
        playing = false;
    }
}

// Only records the request and its duration in seconds; the event is started by the next Update. A
// later request replaces the time of an earlier one not yet carried out.
void SoundElement::FadeIn(float time)
{
    shouldPlay = true;
    fadeTime = time;
}

void SoundElement::FadeOut(float time)
{
    shouldPlay = false;
    fadeTime = time;
}

// True means only that there was an event to send the key-off to, not that the sound reacted.
bool SoundElement::KeyOff()
{
    if (!soundEvent)
        return false;
    soundEvent->KeyOff("sustain");
    return true;
}

// Without immediate this is a fade-out of zero length, carried out by the next Update. With it the
// event is stopped here, and the cleared playing flag keeps Update from sending a FadeOut as well.
void SoundElement::Stop(bool immediate)
{
    if (!immediate)
    {
        FadeOut(0.0f);
        return;
    }
    playing = false;
    shouldPlay = false;
    if (soundEvent)
        soundEvent->Stop(true);
}

// Keeps the range for later re-creations and draws a new count for the present event. Unlike
// Create it neither reorders the bounds nor turns a small minimum into -1.
void SoundElement::SetLoopCount(int minimum, int maximum)
{
    minLoopCount = minimum;
    maxLoopCount = maximum;
    if (soundEvent)
        soundEvent->SetLoopCount(Random::Int(minimum, maximum < INT_MAX ? maximum + 1 : maximum));
}

// Silences an exterior sound while the listener is inside and an interior one while the listener
// is outside; for any other area the factor goes back to 1. Elements of type AREA_BOTH keep their
// factor.
void SoundElement::SetArea(LevelArea area)
{
    if (type == AREA_EXTERIOR)
        typeVolumeFader.FadeTo(area == AREA_INTERIOR ? 0.0f : 1.0f, AREA_FADE_TIME);
    else if (type == AREA_INTERIOR)
        typeVolumeFader.FadeTo(area == AREA_EXTERIOR ? 0.0f : 1.0f, AREA_FADE_TIME);
}

// Exchanges the settings shared by both kinds of element. The order of the keys is part of the
// format, and the parameter count has to come before the entries it sizes.
void SoundElement::SerializeEventElement(Serializer* serializer, const char* name)
{
    const bool reading = serializer->IsReading();
    serializer->Section("EventElement", name);
    int area = static_cast<int>(type);
    serializer->Hint("combobox [both][exterior][interior]", "");
    serializer->Update("type", &area);
    // A number that is neither exterior nor interior becomes AREA_BOTH, so the cast cannot yield
    // an unknown area.
    type = area == AREA_EXTERIOR || area == AREA_INTERIOR ? static_cast<LevelArea>(area) : AREA_BOTH;
    GameElement::Serialize(serializer, name);
    serializer->Update("groupName", groupName);
    serializer->Update("eventName", eventName);
    serializer->Update("volume", &volume);
    serializer->Update("shouldPlay", &shouldPlayOnStart);
    shouldPlay = shouldPlayOnStart;
    serializer->Update("minLoopCount", &minLoopCount);
    serializer->Update("maxLoopCount", &maxLoopCount);
    serializer->Section("Override template", "Unknown");
    serializer->Update("overRideTemplate", &overRideTemplateSettings);
    serializer->SectionEnd();
    serializer->Section("User Properties", "Unknown");
    serializer->Update("numUserProperties", &numParameters);
    if (reading)
    {
        // The count comes from the file, so it is checked before it sizes the vector.
        numParameters = SoundSettingsCount::Checked(numParameters, "numUserProperties");
        parameters.resize(static_cast<size_t>(numParameters));
    }
    // Also bounded by the vector, since numParameters is a separate public member and could be
    // larger when writing. Entry 0 uses the keys prop0name and prop0value.
    for (int i = 0; i < numParameters && i < static_cast<int>(parameters.size()); ++i)
    {
        ParameterPair& parameter = parameters[static_cast<size_t>(i)];
        serializer->Update(String::Create("prop%dname", i).c_str(), parameter.parameterName);
        serializer->Update(String::Create("prop%dvalue", i).c_str(), &parameter.parameterValue);
    }
    serializer->SectionEnd();
    if (reading)
    {
        // The event still reflects the old name and parameters, so it is replaced once all
        // settings are in.
        Destroy();
        Create();
        LogCreation(eventName, GetName());
    }
    serializer->SectionEnd();
}

void SoundElement::Serialize(Serializer* serializer, const char* name)
{
    SerializeEventElement(serializer, name);
}

// The faders are exchanged through local copies of their current values, and the same calls serve
// reading and writing. Writing ends after the section; reading goes on to replace the event.
void SoundElement::SerializePlayState(Serializer* serializer, const char* name)
{
    float volumeValue = volumeFader.GetValue();
    float typeValue = typeVolumeFader.GetValue();
    float pitchValue = pitchFader.GetValue();
    serializer->Section("SoundElement", name);
    serializer->Update("Should play", &shouldPlay);
    serializer->Update("hasPlayed", &hasPlayed);
    serializer->Update("volume requested", &volumeValue);
    serializer->Update("type volume requested", &typeValue);
    serializer->Update("pitch requested", &pitchValue);
    serializer->SectionEnd();
    if (!serializer->IsReading())
        return;
    volumeFader.SetFade(volumeValue);
    typeVolumeFader.SetFade(typeValue);
    pitchFader.SetFade(pitchValue);
    // With the flag cleared, the next Update starts the new event if the restored state asks for
    // it.
    playing = false;
    // Creating the event sets the volume and pitch faders back to the configured values.
    Destroy();
    Create();
}

void SoundElement::SerializeSaveData(Serializer* serializer, const char* name)
{
    SerializePlayState(serializer, name);
}

// ---- SoundElement2D -------------------------------------------------------------

void SoundElement2D::Serialize(Serializer* serializer, const char* name)
{
    // SerializeEventElement opens a section of the same name itself, so the format holds two
    // nested ones.
    serializer->Section("EventElement", name);
    SerializeEventElement(serializer, name);
    serializer->SectionEnd();
}

void SoundElement2D::SerializeSaveData(Serializer* serializer, const char* name)
{
    serializer->Section("SoundElement2D", name);
    SerializePlayState(serializer, name);
    serializer->SectionEnd();
}

// ---- SoundElement3D -------------------------------------------------------------

void SoundElement3D::SetPosition(const Vector3& position)
{
    SoundElement::SetPosition(position);
    if (soundEvent)
        soundEvent->SetPosition(position);
}

void SoundElement3D::SetRotation(const Quaternion& rotation)
{
    SoundElement::SetRotation(rotation);
    if (soundEvent)
        soundEvent->SetRotation(rotation);
}

// Stores the distances and sets the override, without which TakeTemplateSettings would replace
// them. They reach the event with the next Apply3dSettings.
void SoundElement3D::SetMinMaxDistance(float minimum, float maximum)
{
    minDistance = minimum;
    maxDistance = maximum;
    overRideTemplateSettings = true;
}

// Copies the event's own rolloff and distances into the members, so that Apply3dSettings hands
// back what the event already had.
void SoundElement3D::TakeTemplateSettings()
{
    if (overRideTemplateSettings || !soundEvent)
        return;
    int value = rolloff;
    soundEvent->Get3dAttributes(value, minDistance, maxDistance, false);
    // Anything but logarithmic counts as linear, which keeps the enumeration valid.
    rolloff = value == SoundEvent::ROLOFF_LOGARITHMIC ? SoundEvent::ROLOFF_LOGARITHMIC : SoundEvent::ROLOFF_LINEAR;
}

// Hands the members to the event; needed after every re-creation.
void SoundElement3D::Apply3dSettings(bool fromSerialize)
{
    if (!soundEvent)
        return;
    soundEvent->Set3dAttributes(rolloff, minDistance, maxDistance, activateDistance);
    soundEvent->shape = static_cast<SoundEvent::RolloffShape>(shape);
    soundEvent->cylinderHeight = cylinderHeight;
    // A rectangle reuses members: maxDistance is its width, cylinderHeight its height and
    // minDistance its full-percentage width.
    if (shape == SoundEvent::SHAPE_RECTANGULAR)
        soundEvent->SetRectangleRolloff(maxDistance, rectangleDepth, cylinderHeight, minDistance, fullPercentageDepth);
    if (fromSerialize && manualPanning)
        soundEvent->manualPan = 1.0f;
}

void SoundElement3D::Reset()
{
    SoundElement::Reset();
    // Must precede TakeTemplateSettings, which would otherwise overwrite the width kept in
    // maxDistance.
    if (shape == SoundEvent::SHAPE_RECTANGULAR)
        overRideTemplateSettings = true;
    TakeTemplateSettings();
    Apply3dSettings(false);
}

void SoundElement3D::Update(float dt)
{
    SoundElement::Update(dt);
    if (!soundEvent)
        return;
    // Names read from a file have to be looked up before the count and the element are asked for.
    targetSoundPosition.ResolveGameElements();
    Vector3 at = GetPosition();
    if (targetSoundPosition.GetCount() > 0)
        if (const GameElement* target = targetSoundPosition.GetGameElement(0))
        {
            // The target's position goes to the event alone; the element's own position stays as
            // it was.
            at = target->GetPosition();
            soundEvent->SetPosition(at);
        }
    RunAccount& account = RunAccount::Instance();
    if (account.IsEnabled())
        account.ListenerDistance(GetName(), (SoundEngine::Instance().listenerPosition - at).Length(), minDistance);
}

void SoundElement3D::Serialize(Serializer* serializer, const char* name)
{
    if (shape == SoundEvent::SHAPE_RECTANGULAR)
        overRideTemplateSettings = true;
    TakeTemplateSettings();
    serializer->Section("SoundElement3D", name);
    SerializeEventElement(serializer, name);
    Vector3 position = GetPosition();
    Quaternion rotation = GetRotation();
    serializer->Update("Position", &position);
    serializer->Update("Rotation", &rotation);
    serializer->Update("target element pos", targetSoundPosition);

    const int oldShape = shape;
    serializer->Hint("combobox [sphere][cylinder][rectangle][halfSphere]", "");
    serializer->Update("Shape", &shape);
    if (shape < SoundEvent::SHAPE_SPHERE || shape > SoundEvent::SHAPE_HALFSPHERE)
        shape = SoundEvent::SHAPE_SPHERE;
    if (shape != oldShape)
        serializer->Hint("changed", "");
    if (shape == SoundEvent::SHAPE_CYLINDER)
        serializer->Update("CylinderHeight", &cylinderHeight);

    const bool rectangle = shape == SoundEvent::SHAPE_RECTANGULAR;
    // For a rectangle the plain distances are hidden because the same members appear below as
    // Width and fullPercentageWidth. Those keys come later, so on reading they decide the values.
    const bool hideDistances = !overRideTemplateSettings || rectangle;
    if (!overRideTemplateSettings)
        serializer->Hint("hide", "");
    serializer->Hint("combobox [linear][logarithmic]", "");
    int rolloffValue = rolloff;
    if (hideDistances)
        serializer->Hint("hide", "");
    serializer->Update("rolloff:", &rolloffValue);
    rolloff = rolloffValue == SoundEvent::ROLOFF_LOGARITHMIC ? SoundEvent::ROLOFF_LOGARITHMIC
                                                              : SoundEvent::ROLOFF_LINEAR;
    if (hideDistances)
        serializer->Hint("hide", "");
    serializer->Update("minDistance", &minDistance);
    if (hideDistances)
        serializer->Hint("hide", "");
    serializer->Update("maxDistance", &maxDistance);
    if (!overRideTemplateSettings)
        serializer->Hint("hide", "");
    serializer->Update("manual panning", &manualPanning);
    if (rectangle)
    {
        serializer->Update("Width", &maxDistance);
        serializer->Update("Depth", &rectangleDepth);
        serializer->Update("Height", &cylinderHeight);
        serializer->Update("fullPercentageWidth", &minDistance);
        serializer->Update("fullPercentageDepth", &fullPercentageDepth);
    }
    serializer->SectionEnd();

    // A rectangle's sizes are its own: the override goes on before the
    // event's settings could replace the width and full-percentage width.
    if (rectangle)
        overRideTemplateSettings = true;
    TakeTemplateSettings();
    // Follows the distance settled just above: a maxDistance of 10 gives 13.
    activateDistance = ACTIVATE_DISTANCE_FACTOR * maxDistance;
    Apply3dSettings(true);
    // Reading has replaced the event, so the transform is set last to reach the new one.
    SetPosition(position);
    SetRotation(rotation);
}

void SoundElement3D::SerializeSaveData(Serializer* serializer, const char* name)
{
    serializer->Section("SoundElement3D", name);
    SerializePlayState(serializer, name);
    serializer->SectionEnd();
    if (serializer->IsReading())
    {
        // SerializePlayState has created a new event, which does not yet know where the element
        // is.
        SetPosition(GetPosition());
        SetRotation(GetRotation());
    }
}
