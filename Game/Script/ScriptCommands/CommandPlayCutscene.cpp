/*
 * Turns one script step into a single request to the CutscenePlayer singleton. Execute picks the
 * arguments of Play from the action, then either reports itself finished at once or leaves the
 * answer to IsFinished, which looks at the cutscene player and not at this command. The same
 * action decides which parameters Validate checks and which ones GetItemString shows, so these
 * three methods have to agree about it. The parameters are the state added here, and the
 * constructor, Serialize and Copy each name them one by one.
 */
#include "Game/Script/ScriptCommands/CommandPlayCutscene.h"

#include "Game/Cutscene/CutscenePlayer.h"
#include "Game/Script/ScriptItemText.h"
#include "Library/File/FileSystem.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"

static FactoryRegister<ScriptCommand, CommandPlayCutscene> registerCommandPlayCutscene("CommandPlayCutscene");

CommandPlayCutscene::CommandPlayCutscene()
{
    action.SetInt(ACTION_FADE_TO_VIDEO, ScriptParameter::TYPE_ENUMERATION);
    fadeOutTime.SetFloat(1.0f);
    videoName.SetString("");
    color.SetInt(0, ScriptParameter::TYPE_ENUMERATION);
    switchLevel.SetInt(0, ScriptParameter::TYPE_ENUMERATION);
    // 0 is no valid target: Validate refuses it as soon as the action or switchLevel makes use of
    // the level.
    nextLevel.SetInt(0);
    fadeInTime.SetFloat(1.0f);
    waitUntilFinished.SetBool(false);
}

// The key strings identify the stored values and need not equal the field names: waitUntilFinished
// goes under "wait".
void CommandPlayCutscene::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CommandPlayCutscene", name);
    ScriptCommand::Serialize(serializer, name);
    serializer->Update("action", &action);
    serializer->Update("videoName", &videoName);
    serializer->Update("fadeOutTime", &fadeOutTime);
    serializer->Update("switchLevel", &switchLevel);
    serializer->Update("nextLevel", &nextLevel);
    serializer->Update("fadeInTime", &fadeInTime);
    serializer->Update("color", &color);
    serializer->Update("wait", &waitUntilFinished);
    serializer->SectionEnd();
}

Color CommandPlayCutscene::GetColorParameter() const
{
    // Just the value 1 gives white; the default 0 and a number outside the list both give black.
    return color.GetInt() == 1 ? Color::WHITE : Color::BLACK;
}

String CommandPlayCutscene::GetItemString() const
{
    using T = ScriptItemText;
    String text = GetActiveBoxString();
    // The two actions without a video return their own text here; the code after the switch
    // describes the video actions.
    switch (action.GetInt())
    {
    case ACTION_FADE_TO_COLOR:
        text += T::Field(action) + " " + T::Field(color) + " in " + T::Field(fadeOutTime) +
                " seconds, and switch to level " + T::Field(nextLevel) + ", wait until finished " +
                T::Field(waitUntilFinished);
        return text;
    case ACTION_FADE_TO_CREDITS:
        text += T::Field(action) + " " + T::Field(color) + " in " + T::Field(fadeOutTime) + " seconds";
        return text;
    default:
        break;
    }
    text += " ";
    text += " " + T::Field(action);
    text += " " + T::Field(videoName);
    text += " with fade out time " + T::Field(fadeOutTime);
    text += " switch level " + T::Field(switchLevel);
    text += " wait until finished" + T::Field(waitUntilFinished);
    // Next level and fade-in time exclude each other, as in Execute: after a level switch there is
    // no fade back into the old level.
    if (switchLevel.GetInt() == 1)
        text += ", nextLevel: " + T::Field(nextLevel);
    else
        text += ", fade in time " + T::Field(fadeInTime);
    if (action.GetInt() == ACTION_FADE_VIA_COLOR_TO_VIDEO)
        text += ", color: " + T::Field(color);
    return text;
}

bool CommandPlayCutscene::StartInPlaceEditing(int& fieldIndex, bool onlyAsk)
{
    return ScriptCommand::StartInPlaceEditing(fieldIndex, onlyAsk);
}

// An empty String means nothing to complain about. The first problem found is returned and the
// later checks are skipped.
String CommandPlayCutscene::Validate(const Script*, int&) const
{
    switch (action.GetInt())
    {
    // Execute passes nextLevel for this action without looking at switchLevel, so the level is
    // needed in either case: 0 is refused, 1 passes this test.
    case ACTION_FADE_TO_COLOR:
        return nextLevel.GetInt() > 0 ? String() : String("CL4|non existent level");
    // The credits use the constant LEVEL_CREDITS and no video, so neither nextLevel nor videoName
    // matters.
    case ACTION_FADE_TO_CREDITS:
        return String();
    default:
        break;
    }
    // The cutscene player builds the path from the bare name, so the rule for where videos lie
    // stays in one place.
    const String path = CutscenePlayer::Instance().BuildVideoPath(videoName.GetString());
    if (!FileSystem::Instance().FileExists(path.c_str(), true))
        return String::Create("CL2|videoFile %s non existing", path.c_str());
    if (fadeOutTime.GetFloat() < 0.0f)
        return String("CL3|fadeOutTime has to be positive");
    // Level and fade-in time are checked just where they are used: with nextLevel 0, switchLevel 1
    // is an error while switchLevel 0 goes on to the fade-in test.
    if (switchLevel.GetInt() == 1 && nextLevel.GetInt() <= 0)
        return String("CL4|non existent level");
    if (switchLevel.GetInt() != 1 && fadeInTime.GetFloat() < 0.0f)
        return String("CL4|fadeInTime has to be positive");
    return String();
}

ScriptCommand::CommandResult CommandPlayCutscene::Execute()
{
    CutscenePlayer& player = CutscenePlayer::Instance();
    const float out = fadeOutTime.GetFloat();
    switch (action.GetInt())
    {
    case ACTION_FADE_TO_VIDEO:
    case ACTION_FADE_VIA_COLOR_TO_VIDEO:
    {
        // The plain fade ignores the colour parameter and takes black; the other video action uses
        // the chosen colour for both fades.
        const Color chosen = action.GetInt() == ACTION_FADE_TO_VIDEO ? Color::BLACK : GetColorParameter();
        // With switchLevel 1 the fade-in time is given as 0 and the level is passed along.
        // Otherwise, with both times at 1.0, Play gets 1.0 for the way out, 1.0 for the way in,
        // and LEVEL_NONE.
        if (switchLevel.GetInt() == 1)
            player.Play(videoName.GetString(), out, chosen, 0.0f, chosen, nextLevel.GetInt());
        else
            player.Play(videoName.GetString(), out, chosen, fadeInTime.GetFloat(), chosen, CutscenePlayer::LEVEL_NONE);
        break;
    }
    // A null video name asks for the fade without a video.
    case ACTION_FADE_TO_COLOR:
        player.Play(nullptr, out, GetColorParameter(), 0.0f, Color::BLACK, nextLevel.GetInt());
        break;
    case ACTION_FADE_TO_CREDITS:
        player.Play(nullptr, out, GetColorParameter(), 0.0f, Color::BLACK, LEVEL_CREDITS);
        break;
    default:
        break;
    }
    // Without waiting, the script step is over while the fade may still be running.
    return waitUntilFinished.GetBool() ? COMMAND_NOTYETFINISHED : COMMAND_FINISHED;
}

// The question goes to the shared player, so a cutscene requested elsewhere also keeps a waiting
// command unfinished.
bool CommandPlayCutscene::IsFinished()
{
    return !CutscenePlayer::Instance().IsCutsceneRequestedOrPlaying();
}

// Starts from a default object and assigns field by field; a parameter left out here would have
// its constructor value in the copy.
ScriptCommand* CommandPlayCutscene::Copy() const
{
    auto* copy = new CommandPlayCutscene();
    copy->mIsActive = mIsActive;
    copy->action = action;
    copy->fadeOutTime = fadeOutTime;
    copy->videoName = videoName;
    copy->color = color;
    copy->switchLevel = switchLevel;
    copy->nextLevel = nextLevel;
    copy->fadeInTime = fadeInTime;
    copy->waitUntilFinished = waitUntilFinished;
    return copy;
}
