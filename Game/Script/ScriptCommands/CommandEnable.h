#pragma once
// Enables, disables or toggles the elements it names. Each
// change sends the element its state event, in the order of the targets.

#include "Game/Script/ScriptCommand.h"
#include "Library/GameElements/ScriptParameter.h"

class CommandEnable : public ScriptCommand
{
public:
    CommandEnable();

    const char* GetClassName() const override { return "CommandEnable"; }
    void Serialize(Serializer* serializer, const char* name) override;

    String GetItemString() const override;
    const char* GetCommandName() const override { return "Enabling/Disabling"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script* script, int& errorField) const override;
    CommandResult Execute() override;
    void OnGameElementDeleted(GameElement* element) override;
    ScriptCommand* Copy() const override;

    void ProcessGameElement(GameElement* element);

    ScriptParameter enableOrDisable;
    ScriptParameter objectsToEnable;
};
