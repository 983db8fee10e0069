#pragma once
// Activates, deactivates or toggles the activation of the elements it names. Each
// change sends the element its state event, in the order of the targets.

#include "Game/Script/ScriptCommand.h"
#include "Library/GameElements/ScriptParameter.h"

class CommandActivate : public ScriptCommand
{
public:
    CommandActivate();

    const char* GetClassName() const override { return "CommandActivate"; }
    void Serialize(Serializer* serializer, const char* name) override;

    String GetItemString() const override;
    const char* GetCommandName() const override { return "Activation/Deactivation"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script* script, int& errorField) const override;
    CommandResult Execute() override;
    void OnGameElementDeleted(GameElement* element) override;
    ScriptCommand* Copy() const override;

    void ProcessGameElement(GameElement* element);

    ScriptParameter activateOrDeactivate;
    ScriptParameter objectsToActivate;
};
