#pragma once
// Hands a scene over from a dolly prop to the character it stood in for:
// the character takes the dolly's place and facing and shows, the dolly is
// disabled.

#include "Game/Script/ScriptCommand.h"
#include "Library/GameElements/ScriptParameter.h"

class CommandSwitchDollyPropToCharacter : public ScriptCommand
{
public:
    CommandSwitchDollyPropToCharacter();

    const char* GetClassName() const override { return "CommandSwitchDollyPropToCharacter"; }
    void Serialize(Serializer* serializer, const char* name) override;

    String GetItemString() const override;
    const char* GetCommandName() const override { return "Switch Dolly-Prop to Character"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script* script, int& errorField) const override;
    CommandResult Execute() override;
    void OnGameElementDeleted(GameElement* element) override;
    ScriptCommand* Copy() const override;

    // The owner or one element.
    ScriptParameter dollyProp;
    // The owner, one element or the player.
    ScriptParameter character;
};
