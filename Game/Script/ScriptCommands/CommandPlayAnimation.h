#pragma once
// Plays or resumes one animation of an animatable element and, when asked,
// holds the script until that animation has finished. The wait lives in the
// element's tracker: the command keeps no run state.

#include "Game/Script/ScriptCommand.h"
#include "Library/GameElements/ScriptParameter.h"

#include <vector>

class Animatable;

class CommandPlayAnimation : public ScriptCommand
{
public:
    CommandPlayAnimation();

    const char* GetClassName() const override { return "CommandPlayAnimation"; }
    void Serialize(Serializer* serializer, const char* name) override;

    String GetItemString() const override;
    const char* GetCommandName() const override { return "Play an animation"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script* script, int& errorField) const override;
    CommandResult Execute() override;
    bool IsFinished() override;
    void OnGameElementDeleted(GameElement* element) override;
    ScriptCommand* Copy() const override;

    // The target as an animatable element (looked up anew at every call), or null.
    Animatable* GetCurrentAnimations() const;

    ScriptParameter targetName;
    // The index among the target's trackers.
    ScriptParameter animationName;
    // The target's tracker names for the editor's choice list; not copied.
    mutable std::vector<String> currentAnimations;
    // 0 plays from the start, any other value resumes.
    ScriptParameter type;
    ScriptParameter loopCount;
    ScriptParameter speed;
    ScriptParameter waitUntilFinished;
};
