/*
 * Declares a command whose three parameters are all enumerations, so it holds no reference to an
 * element and the deletion callback has nothing to clear.
 */
#pragma once
// Shows or hides a gesture hint of the HUD on the left or the right side.

#include "Game/Script/ScriptCommand.h"
#include "Library/GameElements/ScriptParameter.h"

class CommandGestureDisplay : public ScriptCommand
{
public:
    CommandGestureDisplay();

    const char* GetClassName() const override { return "CommandGestureDisplay"; }
    void Serialize(Serializer* serializer, const char* name) override;

    String GetItemString() const override;
    const char* GetCommandName() const override { return "Display Gesture Hud"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script*, int&) const override { return String(); }
    CommandResult Execute() override;
    void OnGameElementDeleted(GameElement*) override {}
    ScriptCommand* Copy() const override;

    // 1 is the right side, any other value the left.
    ScriptParameter leftOrRightHud;
    ScriptParameter gestureType;
    // 0 shows the gesture; any other value hides it, and gestureType is then ignored.
    ScriptParameter showOrHide;
};
