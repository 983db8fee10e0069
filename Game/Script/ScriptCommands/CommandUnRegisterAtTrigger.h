#pragma once
// Takes elements off every notify list of the named triggers; elements that
// are not triggers are passed over.

#include "Game/Script/ScriptCommand.h"
#include "Library/GameElements/ScriptParameter.h"

class CommandUnRegisterAtTrigger : public ScriptCommand
{
public:
    CommandUnRegisterAtTrigger();

    const char* GetClassName() const override { return "CommandUnRegisterAtTrigger"; }
    void Serialize(Serializer* serializer, const char* name) override;

    String GetItemString() const override;
    const char* GetCommandName() const override { return "Unregister at Trigger"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script* script, int& errorField) const override;
    CommandResult Execute() override;
    void OnGameElementDeleted(GameElement* element) override;
    ScriptCommand* Copy() const override;

    ScriptParameter triggeringGameElement;
    ScriptParameter observingTrigger;
};
