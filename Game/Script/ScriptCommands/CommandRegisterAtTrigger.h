#pragma once
// Makes triggers watch elements for a notify element: the trigger itself
// ("this element") or one named element. Without anyone to notify the
// command fails at that trigger; the triggers before keep what they got.

#include "Game/Script/ScriptCommand.h"
#include "Library/GameElements/ScriptParameter.h"

class CommandRegisterAtTrigger : public ScriptCommand
{
public:
    CommandRegisterAtTrigger();

    const char* GetClassName() const override { return "CommandRegisterAtTrigger"; }
    void Serialize(Serializer* serializer, const char* name) override;

    String GetItemString() const override;
    const char* GetCommandName() const override { return "Register at Trigger"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script* script, int& errorField) const override;
    CommandResult Execute() override;
    void OnGameElementDeleted(GameElement* element) override;
    ScriptCommand* Copy() const override;

    ScriptParameter triggeringGameElement;
    ScriptParameter observingTrigger;
    ScriptParameter gameElementToNotify;
};
