/*
 * Holds the faders for screen shake and motion blur and the limits that apply to the shake. The
 * setters turn a request from 0 to 1 into fades, Update moves the fades on, and the getters add up
 * the two shake sources and limit the sum. The settings go through Serialize and the running fades
 * through SerializeSaveData, and reading the settings resets the fades.
 */
#include "Game/VisualFx/ImageSpaceParameters.h"

#include "Game/VisualFx/VisualFxImageSpace.h"
#include "Library/Main/CastManager.h"
#include "Library/Main/Serializer.h"

#include <algorithm>

void ImageSpaceParameters::LocalParameters::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("LocalParameters", name);
    serializer->Section("HDR", name);
    serializer->Update("Enabled", &enableHDR);
    serializer->Update("Inner bloom color", &bloomColor1);
    serializer->Update("Middle bloom color", &bloomColor2);
    serializer->Update("Outer bloom color", &bloomColor3);
    serializer->Update("Brightness Threshold", &bloomThreshold);
    serializer->SectionEnd();
    serializer->SectionEnd();
    if (!serializer->IsReading())
        return;
    // A new level's look: whatever shook or blurred ends here.
    for (Fader* fader : {&shakeStrength, &shakeAdditionalStrength, &shakeOpacity, &shakeAdditionalOpacity,
                         &motionBlurIntensity})
        fader->SetFade(0.0f);
    // Runs only after reading, like the loop above; writing the settings leaves running effects
    // alone.
    VisualFxImageSpace::Instance().ResetFaders();
}

// Stores the faders themselves, which Serialize doesn't write.
void ImageSpaceParameters::LocalParameters::SerializeSaveData(Serializer* serializer, const char* name)
{
    serializer->Section("ImageSpaceLocal", name);
    shakeStrength.Serialize(serializer, "shakeStrength");
    shakeOpacity.Serialize(serializer, "shakeOpacity");
    shakeAdditionalStrength.Serialize(serializer, "shakeAdditionalStrength");
    shakeAdditionalOpacity.Serialize(serializer, "shakeAdditionalOpacity");
    motionBlurIntensity.Serialize(serializer, "motionBlurIntensity");
    serializer->SectionEnd();
}

void ImageSpaceParameters::GlobalParameters::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("GlobalParameters", name);
    serializer->Section("Screen Shake", name);
    // An editor's switch: never stored in a file.
    if (!serializer->IsSerializingToDisk())
        serializer->Update("Turn on globally", &turnOnGlobally);
    serializer->Update("Shake strength", &maxShakeStrength);
    serializer->Update("Shake Opacity", &maxShakeOpacity);
    serializer->Update("Motion Blur Intensity [0, 1]", &maxMotionBlurIntensity);
    serializer->SectionEnd();
    serializer->Section("Sensing effect", name);
    serializer->Update("Fog skydome on sensing", &fogSkydomeOnSensing);
    serializer->Update("Skydome color", &skydomeColor);
    serializer->SectionEnd();
    serializer->SectionEnd();
    if (!serializer->IsReading())
        return;
    // Must follow the reading of the maxima, because SetScreenShake multiplies by them. The fade
    // time of 0 asks for the change without a fade.
    owner.SetScreenShake(turnOnGlobally ? 1.0f : 0.0f, 0.0f);
    owner.SetAdditionalScreenShake(0.0f, 0.0f);
    VisualFxImageSpace::Instance().ResetFaders();
}

// The global block gets a reference to this object and uses it only when it is read, by which time
// both blocks exist.
ImageSpaceParameters::ImageSpaceParameters()
    : local(new LocalParameters()), global(new GlobalParameters(*this))
{
    local->SetName("VisualFx|ImageSpaceLocal");
    global->SetName("VisualFx|ImageSpaceGlobal");
}

ImageSpaceParameters::~ImageSpaceParameters()
{
    // The blocks belong to this object even after they have been added to a cast.
    delete global;
    delete local;
}

void ImageSpaceParameters::AddToLevelCast()
{
    CastManager::Instance().AddToCast("LevelSettings", local, local->GetName());
}

void ImageSpaceParameters::AddToGlobalCast()
{
    CastManager::Instance().AddToCast("Global", global, global->GetName());
}

void ImageSpaceParameters::Update(float seconds)
{
    local->motionBlurIntensity.Update(seconds);
    local->shakeStrength.Update(seconds);
    local->shakeOpacity.Update(seconds);
    local->shakeAdditionalStrength.Update(seconds);
    local->shakeAdditionalOpacity.Update(seconds);
}

float ImageSpaceParameters::GetShakeStrength() const
{
    return std::min(local->shakeStrength.GetValue() + local->shakeAdditionalStrength.GetValue(),
                    global->maxShakeStrength);
}

float ImageSpaceParameters::GetShakeOpacity() const
{
    return std::min(local->shakeOpacity.GetValue() + local->shakeAdditionalOpacity.GetValue(),
                    global->maxShakeOpacity);
}

void ImageSpaceParameters::SetScreenShake(float value, float seconds)
{
    // The target is scaled when the request is made, so a maximum changed later doesn't move it;
    // only the limit in the getters follows the change.
    local->shakeStrength.FadeTo(value * global->maxShakeStrength, seconds);
    local->shakeOpacity.FadeTo(value * global->maxShakeOpacity, seconds);
}

// Uses its own pair of faders, so stopping this shake doesn't stop the one from SetScreenShake.
void ImageSpaceParameters::SetAdditionalScreenShake(float value, float seconds)
{
    local->shakeAdditionalStrength.FadeTo(value * global->maxShakeStrength, seconds);
    local->shakeAdditionalOpacity.FadeTo(value * global->maxShakeOpacity, seconds);
}

void ImageSpaceParameters::SetMotionBlurIntensity(float value, float seconds)
{
    // Goes in unscaled, unlike the shake values.
    local->motionBlurIntensity.FadeTo(value, seconds);
}
