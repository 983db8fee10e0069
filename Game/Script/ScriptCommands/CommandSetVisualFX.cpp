/*
 * Sends a strength and a fade time to the image-space effect chosen by fxType, or switches the
 * wind's influence on the camera. The wind case is separate throughout: it is a yes/no value with
 * no fade, goes to CameraManager, and is handled before the image-space parameters are fetched.
 * The other effects go to ImageSpaceParameters, which takes the fade time, so the command itself
 * finishes at once.
 */
#include "Game/Script/ScriptCommands/CommandSetVisualFX.h"

#include "Game/Script/ScriptItemText.h"
#include "Game/VisualFx/ImageSpaceParameters.h"
#include "Game/VisualFx/VisualFxImageSpace.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"

static FactoryRegister<ScriptCommand, CommandSetVisualFX> registerCommandSetVisualFX("CommandSetVisualFX");

CommandSetVisualFX::CommandSetVisualFX()
{
    fxType.SetInt(FX_SCREENSHAKE_MAX_VALUES, ScriptParameter::TYPE_ENUMERATION);
    fxStrength.SetFloat(0.0f);
    fadeTime.SetFloat(0.0f);
}

void CommandSetVisualFX::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CommandSetVisualFX", name);
    ScriptCommand::Serialize(serializer, name);
    serializer->Update("fxType", &fxType);
    serializer->Update("fxStrength", &fxStrength);
    serializer->Update("fadeTime", &fadeTime);
    serializer->SectionEnd();
}

String CommandSetVisualFX::GetItemString() const
{
    String text = GetActiveBoxString();
    // The wind switch takes effect at once, so its text leaves out the fade time.
    if (fxType.GetInt() == FX_CAMERA_WIND_AFFECTION)
    {
        text += " Set ";
        text += ScriptItemText::Field(fxType);
        text += " to ";
        text += ScriptItemText::Field(fxStrength);
        return text;
    }
    text += " Set value for ";
    text += ScriptItemText::Field(fxType);
    text += " to ";
    text += ScriptItemText::Field(fxStrength);
    text += ", fadeTime: ";
    text += ScriptItemText::Field(fadeTime);
    return text;
}

bool CommandSetVisualFX::StartInPlaceEditing(int& fieldIndex, bool onlyAsk)
{
    if (ScriptCommand::StartInPlaceEditing(fieldIndex, onlyAsk))
        return true;
    fieldIndex -= 3;
    return false;
}

// Only the wind switch limits its strength. The comparison with 0 and 1 is exact, so 0.5 is
// reported; for the other effects any strength passes.
String CommandSetVisualFX::Validate(const Script*, int&) const
{
    const float strength = fxStrength.GetFloat();
    if (fxType.GetInt() == FX_CAMERA_WIND_AFFECTION && strength != 0.0f && strength != 1.0f)
        return String("CL1|Must be set to 0(false) or 1(true)!");
    return String();
}

ScriptCommand::CommandResult CommandSetVisualFX::Execute()
{
    const float strength = fxStrength.GetFloat();
    const float seconds = fadeTime.GetFloat();
    if (fxType.GetInt() == FX_CAMERA_WIND_AFFECTION)
    {
        // Here the strength acts as a flag: a value near 1 turns the wind on, anything else turns
        // it off. This comes before the null check below, so it works without image-space
        // parameters.
        CameraManager::Instance().cameraAffectedByWind = IsNearly(strength, 1.0f);
        return COMMAND_FINISHED;
    }
    // Outside the image space's lifetime there is nothing to drive.
    ImageSpaceParameters* parameters = VisualFxImageSpace::Instance().GetParameters();
    if (parameters == nullptr)
        return COMMAND_FINISHED;
    switch (fxType.GetInt())
    {
    case FX_SCREENSHAKE_MAX_VALUES:
        parameters->SetScreenShake(strength, seconds);
        break;
    // Strength and opacity fade their own value directly in the local set, while the maximum
    // values and motion blur go through setters of ImageSpaceParameters.
    case FX_SCREENSHAKE_STRENGTH:
        parameters->local->shakeStrength.FadeTo(strength, seconds);
        break;
    case FX_MOTION_BLUR:
        parameters->SetMotionBlurIntensity(strength, seconds);
        break;
    case FX_SCREENSHAKE_OPACITY:
        parameters->local->shakeOpacity.FadeTo(strength, seconds);
        break;
    // FX_SCREENSHAKE_MAX_ROTATION ends up here, so scripts that still hold it run on without
    // effect.
    default: // obsolete or unknown
        break;
    }
    return COMMAND_FINISHED;
}

// Each parameter is copied by hand, so a new one must be added here too.
ScriptCommand* CommandSetVisualFX::Copy() const
{
    auto* copy = new CommandSetVisualFX();
    copy->mIsActive = mIsActive;
    copy->fxType = fxType;
    copy->fxStrength = fxStrength;
    copy->fadeTime = fadeTime;
    return copy;
}
