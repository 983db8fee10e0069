#pragma once
// Starts (action 0) or stops (any other action) one of the player's overlay
// animations, blended over the given seconds.

#include "Game/Script/ScriptCommand.h"
#include "Library/GameElements/ScriptParameter.h"

class CommandPlayOverlayAnimation : public ScriptCommand
{
public:
    CommandPlayOverlayAnimation();

    const char* GetClassName() const override { return "CommandPlayOverlayAnimation"; }
    void Serialize(Serializer* serializer, const char* name) override;

    String GetItemString() const override;
    const char* GetCommandName() const override { return "Play Overlay Animation"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script* script, int& errorField) const override;
    CommandResult Execute() override;
    void OnGameElementDeleted(GameElement*) override {}
    ScriptCommand* Copy() const override;

    ScriptParameter action;
    // A PlayerAnimationController::OverlayAnimation.
    ScriptParameter animName;
    ScriptParameter blendTime;
};
