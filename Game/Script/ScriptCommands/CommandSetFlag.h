#pragma once
// Sets, clears or toggles one bit of the flag words of the elements it names;
// stops with a failure at the first element without flags.

#include "Game/Script/ScriptCommand.h"
#include "Library/GameElements/ScriptParameter.h"

class CommandSetFlag : public ScriptCommand
{
public:
    CommandSetFlag();

    const char* GetClassName() const override { return "CommandSetFlag"; }
    void Serialize(Serializer* serializer, const char* name) override;

    String GetItemString() const override;
    const char* GetCommandName() const override { return "Set/Clear Flag"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script* script, int& errorField) const override;
    CommandResult Execute() override;
    void OnGameElementDeleted(GameElement* element) override;
    ScriptCommand* Copy() const override;

    ScriptParameter setOrClear;
    ScriptParameter flagToSet;
    ScriptParameter objectToSetFlagIn;
};
