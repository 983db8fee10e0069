#pragma once
// Moves elements, or one positionable sub-object of theirs, to the position
// of another element, raised by a height offset; the player goes through its
// own forced placement. Rotations stay.

#include "Game/Script/ScriptCommand.h"
#include "Library/GameElements/ScriptParameter.h"

class CommandSetToPosition : public ScriptCommand
{
public:
    CommandSetToPosition();

    const char* GetClassName() const override { return "CommandSetToPosition"; }
    void Serialize(Serializer* serializer, const char* name) override;

    String GetItemString() const override;
    const char* GetCommandName() const override { return "Game Element Repositioning"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script* script, int& errorField) const override;
    CommandResult Execute() override;
    void OnGameElementDeleted(GameElement* element) override;
    ScriptCommand* Copy() const override;

    void ProcessGameElement(GameElement* element);

    ScriptParameter toPlaceObjects;
    ScriptParameter targetObject;
    ScriptParameter subposition;
    // Counted from 1.
    ScriptParameter subpositionNumber;
    ScriptParameter yOffset;
};
