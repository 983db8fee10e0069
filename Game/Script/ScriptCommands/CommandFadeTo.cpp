/*
 * Fades either a screen-wide target or the faders of game elements, depending on the type held by
 * objectToFade: an enumeration value picks the screen-wide target, anything else is resolved to a
 * list of elements. Execute reads the value and the time once, hands the fade to the object that
 * owns it and returns without waiting. The editor text, the validation and the load warnings
 * branch on the same type test.
 */
#include "Game/Script/ScriptCommands/CommandFadeTo.h"

#include "Game/GameSettings.h"
#include "Game/Gameplay/GameSpeedFactor.h"
#include "Game/HUD/Hud.h"
#include "Game/Script/ScriptCommands/CommandCinematic.h"
#include "Game/Script/ScriptItemText.h"
#include "Game/VisualFx/ScriptableScreenFader.h"
#include "Library/Debug/Debug.h"
#include "Library/GameElements/GameElement.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Util/Fader.h"

static FactoryRegister<ScriptCommand, CommandFadeTo> registerCommandFadeTo("CommandFadeTo");

CommandFadeTo::CommandFadeTo() : fadeColors{Color::BLACK, Color::WHITE}
{
    // A new command starts in element mode, because its target type is not an enumeration, and
    // fades to 1 in one second.
    fadeToValue.SetFloat(1.0f);
    fadeToTime.SetFloat(1.0f);
    objectToFade.SetType(ScriptParameter::TYPE_THISGAMEELEMENT);
    fadeColor.SetInt(0, ScriptParameter::TYPE_ENUMERATION);
}

void CommandFadeTo::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CommandFadeTo", name);
    ScriptCommand::Serialize(serializer, name);
    serializer->Update("FadeToValue", &fadeToValue);
    serializer->Update("FadeToTime", &fadeToTime);
    serializer->Update("ObjectToFade", &objectToFade);
    // This check has to follow the update of objectToFade, since it needs the type and value just
    // read. It is limited to reading, so saving does not warn.
    if (serializer->IsReading() && IsScreenWide())
    {
        if (objectToFade.GetInt() == TARGET_FOG_START)
            Warning("Fog-Start fading does not work anymore, use Fog Profiles instead!\n");
        else if (objectToFade.GetInt() == TARGET_FOG_END)
            Warning("Fog-End fading does not work anymore, use Fog Profiles instead!\n");
    }
    serializer->Update("FadeColor", &fadeColor);
    serializer->SectionEnd();
}

String CommandFadeTo::GetItemString() const
{
    String text = GetActiveBoxString();
    text += "Fade ";
    text += ScriptItemText::Field(objectToFade, ScriptItemText::TYPE_TOOLTIP);
    text += " to ";
    text += ScriptItemText::Field(fadeToValue);
    text += " in ";
    text += ScriptItemText::Field(fadeToTime);
    text += " seconds";
    if (IsScreenWide() && objectToFade.GetInt() == TARGET_SCREEN)
    {
        text += " FadeColor ";
        text += ScriptItemText::Field(fadeColor);
    }
    return text;
}

bool CommandFadeTo::StartInPlaceEditing(int& fieldIndex, bool onlyAsk)
{
    if (ScriptCommand::StartInPlaceEditing(fieldIndex, onlyAsk))
        return true;
    fieldIndex -= 4;
    return false;
}

String CommandFadeTo::Validate(const Script*, int&) const
{
    if (IsScreenWide())
        return String();
    // The first element without a fader ends the check and is the only one named in the message.
    // An empty list passes.
    for (GameElement* element : objectToFade.GetAllGameElements())
        if (element->GetFader() == nullptr)
            return String::Create("CL3|'%s' is not fade-able", element->GetNameOnly());
    return String();
}

void CommandFadeTo::FadeScreenWide(float value, float seconds) const
{
    switch (objectToFade.GetInt())
    {
    case TARGET_SCREEN:
    {
        const int colour = fadeColor.GetInt();
        ScriptableScreenFader& fader = ScriptableScreenFader::Instance();
        // An index outside the palette leaves the fader's colour as it was, and the fade still
        // starts. With the two default colours, 1 picks white, while 2 or -1 sets nothing.
        if (colour >= 0 && static_cast<size_t>(colour) < fadeColors.size())
            fader.SetFadeColor(fadeColors[static_cast<size_t>(colour)]);
        fader.Fade(value, seconds);
        break;
    }
    case TARGET_GAME_SPEED:
        GameSpeedFactor::Instance().FadeTo(value, seconds);
        break;
    case TARGET_CINEMATIC_BARS:
    {
        Hud::Instance().FadeCinematicBarsTo(value, seconds);
        // Half covered or more counts as bars in.
        const float volume = value < 0.5f ? 1.0f : GameSettings::Instance().volumeDuringCutscene;
        // The volume goes to one of two levels and does not follow the bars in proportion: a value
        // of 0.4 gives 1.0, while 0.5 already gives volumeDuringCutscene. The change takes
        // BARS_VOLUME_SECONDS, whatever time the bars themselves are given.
        CommandCinematic::FadeCutsceneVolumes(volume, volume, volume, BARS_VOLUME_SECONDS);
        break;
    }
    default: // the obsolete fog targets
        break;
    }
}

ScriptCommand::CommandResult CommandFadeTo::Execute()
{
    const float value = fadeToValue.GetFloat();
    const float seconds = fadeToTime.GetFloat();
    if (IsScreenWide())
    {
        FadeScreenWide(value, seconds);
        return COMMAND_FINISHED;
    }
    for (GameElement* element : objectToFade.GetAllGameElements())
    {
        Fader* fader = element->GetFader();
        if (fader == nullptr)
            return COMMAND_FAILED;
        fader->FadeTo(value, seconds);
    }
    return COMMAND_FINISHED;
}

void CommandFadeTo::OnGameElementDeleted(GameElement* element)
{
    objectToFade.OnGameElementDeleted(element);
}

ScriptCommand* CommandFadeTo::Copy() const
{
    auto* copy = new CommandFadeTo();
    copy->mIsActive = mIsActive;
    // The palette is not part of the saved data, so one changed at run time has to be carried over
    // here.
    copy->fadeColors = fadeColors;
    copy->fadeToValue = fadeToValue;
    copy->fadeToTime = fadeToTime;
    copy->objectToFade = objectToFade;
    copy->fadeColor = fadeColor;
    return copy;
}
