/*
 * Fades the cinematic bars and, over the same seconds, the volume factors of ambience, music and
 * wind. Execute turns the two sound settings into target volumes through VolumeTarget, then hands
 * them to the HUD and, through FadeCutsceneVolumes, to the sound singletons. The fades run on in
 * those objects, so the command keeps no progress of its own and finishes at once.
 */
#include "Game/Script/ScriptCommands/CommandCinematic.h"

#include "Game/GameSettings.h"
#include "Game/Gameplay/WindSystem.h"
#include "Game/HUD/Hud.h"
#include "Game/Script/ScriptItemText.h"
#include "Game/Sound/AmbiencePlayer.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Sound/MusicPlayer.h"

static FactoryRegister<ScriptCommand, CommandCinematic> registerCommandCinematic("CommandCinematic");

CommandCinematic::CommandCinematic()
{
    fadeType.SetInt(FADE_IN, ScriptParameter::TYPE_ENUMERATION);
    fadeToTime.SetFloat(2.0f);
    fadeAmbience.SetBool(true);
    fadeMusic.SetBool(true);
}

void CommandCinematic::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CommandCinematic", name);
    ScriptCommand::Serialize(serializer, name);
    serializer->Update("FadeType", &fadeType);
    serializer->Update("FadeToTime", &fadeToTime);
    serializer->Update("FadeAmbience", &fadeAmbience);
    serializer->Update("FadeMusic", &fadeMusic);
    serializer->SectionEnd();
}

String CommandCinematic::GetItemString() const
{
    String text = GetActiveBoxString();
    text += " ";
    text += ScriptItemText::Field(fadeType);
    text += " cinematic bars, change ambinence in time ";
    text += ScriptItemText::Field(fadeToTime);
    text += ", change ambience ";
    text += ScriptItemText::Field(fadeAmbience);
    text += ", change music ";
    text += ScriptItemText::Field(fadeMusic);
    return text;
}

bool CommandCinematic::StartInPlaceEditing(int& fieldIndex, bool onlyAsk)
{
    if (ScriptCommand::StartInPlaceEditing(fieldIndex, onlyAsk))
        return true;
    // One for each Field call in GetItemString; a field added to the text has to be counted here
    // too.
    fieldIndex -= 4;
    return false;
}

// Only numbers are checked, so a boolean setting passes. With several negative values the ambience
// is reported first, then the music, then the time.
String CommandCinematic::Validate(const Script*, int&) const
{
    const auto negative = [](const ScriptParameter& value)
    { return value.GetType() == ScriptParameter::TYPE_FLOAT && value.GetFloat() < 0.0f; };
    if (negative(fadeAmbience))
        return String("CL3|value smaller than zero is illegal");
    if (negative(fadeMusic))
        return String("CL4|value smaller than zero is illegal");
    if (negative(fadeToTime))
        return String("CL2|value smaller than zero is illegal");
    return String();
}

// A number is used as it is in both directions, so bars going out with 0.3 still fade to 0.3. A
// boolean lowers the volume only when it is true and the bars come in; true on the way out, or
// false either way, gives 1.0.
float CommandCinematic::VolumeTarget(const ScriptParameter& setting, bool barsIn)
{
    if (setting.GetType() == ScriptParameter::TYPE_FLOAT)
        return setting.GetFloat();
    if (barsIn && setting.GetType() == ScriptParameter::TYPE_BOOL && setting.GetBool())
        return GameSettings::Instance().volumeDuringCutscene;
    return 1.0f;
}

void CommandCinematic::FadeCutsceneVolumes(float ambience, float music, float wind, float seconds)
{
    AmbiencePlayer::Instance().cutsceneVolumeFactor.FadeTo(ambience, seconds);
    MusicPlayer::Instance().cutsceneVolumeFactor.FadeTo(music, seconds);
    WindSystem::Instance().strongWindVolumeFactor.FadeTo(wind, seconds);
}

ScriptCommand::CommandResult CommandCinematic::Execute()
{
    const float seconds = fadeToTime.GetFloat();
    const bool barsIn = fadeType.GetInt() == FADE_IN;
    const float ambience = VolumeTarget(fadeAmbience, barsIn);
    const float music = VolumeTarget(fadeMusic, barsIn);
    Hud::Instance().FadeCinematicBarsTo(barsIn ? 1.0f : 0.0f, seconds);
    // The wind follows the ambience in, and always comes back in full.
    FadeCutsceneVolumes(ambience, music, barsIn ? ambience : 1.0f, seconds);
    return COMMAND_FINISHED;
}

// mIsActive belongs to the base class and has to be copied by hand like each parameter, or the
// copy would keep its constructor value.
ScriptCommand* CommandCinematic::Copy() const
{
    auto* copy = new CommandCinematic();
    copy->mIsActive = mIsActive;
    copy->fadeType = fadeType;
    copy->fadeToTime = fadeToTime;
    copy->fadeAmbience = fadeAmbience;
    copy->fadeMusic = fadeMusic;
    return copy;
}
