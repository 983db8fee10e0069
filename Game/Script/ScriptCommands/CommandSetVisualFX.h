/*
 * Holds one effect choice with a strength and a fade time, all script parameters, which Execute
 * reads afresh on each run.
 */
#pragma once
// Drives the image-space effects (screen shake, motion blur) and whether the
// wind sways the active camera; never waits.

#include "Game/Script/ScriptCommand.h"
#include "Library/GameElements/ScriptParameter.h"

class CommandSetVisualFX : public ScriptCommand
{
public:
    // The number is kept in fxType and serialized with it, so existing values must not be
    // renumbered; the obsolete one keeps its place for that reason.
    enum FxType
    {
        FX_SCREENSHAKE_MAX_VALUES = 0,
        FX_SCREENSHAKE_STRENGTH = 1,
        FX_MOTION_BLUR = 2,
        FX_SCREENSHAKE_MAX_ROTATION = 3, // obsolete
        FX_SCREENSHAKE_OPACITY = 4,
        FX_CAMERA_WIND_AFFECTION = 5,
    };

    CommandSetVisualFX();

    const char* GetClassName() const override { return "CommandSetVisualFX"; }
    void Serialize(Serializer* serializer, const char* name) override;

    String GetItemString() const override;
    const char* GetCommandName() const override { return "Visual FX Control"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script* script, int& errorField) const override;
    CommandResult Execute() override;
    // Empty because the three parameters hold numbers and name no element.
    void OnGameElementDeleted(GameElement*) override {}
    ScriptCommand* Copy() const override;

    ScriptParameter fxType;
    // For FX_CAMERA_WIND_AFFECTION this is a flag, 0 or 1, and fadeTime is not used.
    ScriptParameter fxStrength;
    ScriptParameter fadeTime;
};
