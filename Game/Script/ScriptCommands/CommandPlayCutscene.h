#pragma once
// Asks the cutscene player for a video between two fades, or a fade to a
// colour, optionally ending the level (another level or the credits); may
// wait until the cutscene player is idle again.

#include "Game/Script/ScriptCommand.h"
#include "Library/GameElements/ScriptParameter.h"
#include "Library/Util/Color.h"

class CommandPlayCutscene : public ScriptCommand
{
public:
    enum Action
    {
        ACTION_FADE_TO_VIDEO = 0,
        ACTION_FADE_VIA_COLOR_TO_VIDEO = 1,
        ACTION_FADE_TO_COLOR = 2,
        ACTION_FADE_TO_CREDITS = 3,
    };
    static constexpr int LEVEL_CREDITS = 99999;

    CommandPlayCutscene();

    const char* GetClassName() const override { return "CommandPlayCutscene"; }
    void Serialize(Serializer* serializer, const char* name) override;
    String GetItemString() const override;
    const char* GetCommandName() const override { return "Cutscene/Change Level"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script* script, int& errorField) const override;
    CommandResult Execute() override;
    bool IsFinished() override;
    void OnGameElementDeleted(GameElement*) override {}
    ScriptCommand* Copy() const override;

    Color GetColorParameter() const;

    ScriptParameter action;
    ScriptParameter fadeOutTime;
    ScriptParameter videoName;
    ScriptParameter color;
    ScriptParameter switchLevel;
    ScriptParameter nextLevel;
    ScriptParameter fadeInTime;
    ScriptParameter waitUntilFinished;
};
