#pragma once
// Puts a localized text on screen or into the player character's mouth: HUD
// lines, game texts, mission and god texts, paged texts, the A-button
// prompt, inner-monologue lines, a random idle comment, or hiding the god
// text; optionally holds its script until the text is gone.

#include "Game/Script/ScriptCommand.h"
#include "Library/GameElements/ScriptParameter.h"

#include <vector>

class CommandDisplayText : public ScriptCommand
{
public:
    enum TextMethod
    {
        METHOD_HUD_TEXT = 0,
        METHOD_GAME_TEXT = 1,
        METHOD_MONOLOGUE = 2,
        METHOD_GAME_TEXT_EACH_FRAME = 3,
        METHOD_GAME_TEXT_ABOVE_ALL = 4,
        METHOD_GAME_TEXT_FADE_AT_ONCE = 5,
        METHOD_HUD_TEXT_FADE_AT_ONCE = 6,
        METHOD_MONOLOGUE_REMOTE = 7,
        METHOD_MISSION_TEXT = 8,
        METHOD_GOD_TEXT = 9,
        METHOD_CONTEXT_TEXT = 10,
        METHOD_PERSISTENT_GOD_TEXT = 11,
        METHOD_A_BUTTON = 12,
        METHOD_COMMENT = 13,
        METHOD_HIDE_GOD_TEXT = 14,
    };
    static constexpr int BUTTON_A_TEXT_COUNT = 14;
    static const int BUTTON_A_TEXTS[BUTTON_A_TEXT_COUNT];
    static const int genericIdleLines[5];
    static const int climbSummitIdleLines[5];
    static const int campIdleLines[4];
    static const int iceIdleLines[1];
    static const int oxygenLowLines[5];
    static const int peliaLines[7];

    CommandDisplayText();

    const char* GetClassName() const override { return "CommandDisplayText"; }
    void Serialize(Serializer* serializer, const char* name) override;

    String GetItemString() const override;
    const char* GetCommandName() const override { return "Display Text"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script* script, int& errorField) const override;
    CommandResult Execute() override;
    bool IsFinished() override;
    void OnGameElementDeleted(GameElement*) override {}
    ScriptCommand* Copy() const override;

    // Shows a random line of the category; the display time it chose.
    float DisplayComment(int category);
    void RandomizeComments(int category);

    ScriptParameter textMethod;
    ScriptParameter textNumber;
    ScriptParameter textType;
    ScriptParameter buttonAText;
    ScriptParameter commentType;
    ScriptParameter waitUntilFinished;
    ScriptParameter displayTimeOverride;
    ScriptParameter volumeDucking;
    float elapsedTime = 0.0f;
    float displayTime = 0.0f;
    std::vector<int> randomizedComments;
    int lastUsedComments = -1;
};
