#pragma once
// Increases, decreases, resets or sets the counters of the elements it
// names; stops with a failure at the first element without a counter.

#include "Game/Script/ScriptCommand.h"
#include "Library/GameElements/ScriptParameter.h"

class CommandChangeCounter : public ScriptCommand
{
public:
    CommandChangeCounter();

    const char* GetClassName() const override { return "CommandChangeCounter"; }
    void Serialize(Serializer* serializer, const char* name) override;

    String GetItemString() const override;
    const char* GetCommandName() const override { return "Counter Change"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script* script, int& errorField) const override;
    CommandResult Execute() override;
    void OnGameElementDeleted(GameElement* element) override;
    ScriptCommand* Copy() const override;

    ScriptParameter action;
    ScriptParameter objectToChangeCounterIn;
    ScriptParameter valueToSet;
};
