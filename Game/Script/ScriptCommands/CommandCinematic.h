#pragma once
// Brings the cinematic bars in (0) or out (1) and with them lowers or
// restores the ambience, the music and the wind's sound. The ambience and
// music settings are booleans (lower to the game's cutscene volume) or
// numbers (that volume); never waits.

#include "Game/Script/ScriptCommand.h"
#include "Library/GameElements/ScriptParameter.h"

class CommandCinematic : public ScriptCommand
{
public:
    enum FadeType
    {
        FADE_IN = 0,
        FADE_OUT = 1,
    };

    CommandCinematic();

    const char* GetClassName() const override { return "CommandCinematic"; }
    void Serialize(Serializer* serializer, const char* name) override;

    String GetItemString() const override;
    const char* GetCommandName() const override { return "Cinematic"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script* script, int& errorField) const override;
    CommandResult Execute() override;
    void OnGameElementDeleted(GameElement*) override {}
    ScriptCommand* Copy() const override;

    // The cutscene volume factors of the ambience and the music and the
    // wind's volume factor fade to their targets over the seconds.
    static void FadeCutsceneVolumes(float ambience, float music, float wind, float seconds);

    ScriptParameter fadeType;
    ScriptParameter fadeToTime;
    ScriptParameter fadeAmbience;
    ScriptParameter fadeMusic;

private:
    // The volume a setting asks for with the bars coming in (or going out).
    static float VolumeTarget(const ScriptParameter& setting, bool barsIn);
};
