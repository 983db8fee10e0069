#pragma once
// Passes the event that started the running script on to one element, which
// handles it as if it came from the original sender.

#include "Game/Script/ScriptCommand.h"
#include "Library/GameElements/ScriptParameter.h"

class CommandForwardEvent : public ScriptCommand
{
public:
    CommandForwardEvent();

    const char* GetClassName() const override { return "CommandForwardEvent"; }
    void Serialize(Serializer* serializer, const char* name) override;

    String GetItemString() const override;
    const char* GetCommandName() const override { return "Script Event Forwarding"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script* script, int& errorField) const override;
    CommandResult Execute() override;
    void OnGameElementDeleted(GameElement* element) override;
    ScriptCommand* Copy() const override;

    ScriptParameter targetObject;
};
