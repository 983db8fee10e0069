#pragma once
// Fades a screen-wide target (chosen by an enumeration: the screen to a
// colour, the game speed, the cinematic bars) or the faders of the elements
// it names to a value; never waits. An element without a fader fails the
// command there: the elements before it fade, those after it do not.

#include "Game/Script/ScriptCommand.h"
#include "Library/GameElements/ScriptParameter.h"
#include "Library/Util/Color.h"

#include <vector>

class CommandFadeTo : public ScriptCommand
{
public:
    enum ScreenTarget
    {
        TARGET_SCREEN = 0,
        TARGET_GAME_SPEED = 1,
        TARGET_CINEMATIC_BARS = 2,
        TARGET_FOG_START = 3,
        TARGET_FOG_END = 4,
    };
    static constexpr float BARS_VOLUME_SECONDS = 2.0f;

    CommandFadeTo();

    const char* GetClassName() const override { return "CommandFadeTo"; }
    // Reading an obsolete fog target warns.
    void Serialize(Serializer* serializer, const char* name) override;

    String GetItemString() const override;
    const char* GetCommandName() const override { return "Fade To"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script* script, int& errorField) const override;
    CommandResult Execute() override;
    void OnGameElementDeleted(GameElement* element) override;
    ScriptCommand* Copy() const override;

    // Not serialized: black (0) and white (1).
    std::vector<Color> fadeColors;
    ScriptParameter fadeToValue;
    ScriptParameter fadeToTime;
    ScriptParameter objectToFade;
    ScriptParameter fadeColor;

private:
    bool IsScreenWide() const { return objectToFade.GetType() == ScriptParameter::TYPE_ENUMERATION; }
    void FadeScreenWide(float value, float seconds) const;
};
