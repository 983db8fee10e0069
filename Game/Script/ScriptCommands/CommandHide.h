#pragma once
// Shows (0), hides (1) or toggles the visibility (2) of the elements it names. Each
// change sends the element its state event, in the order of the targets.

#include "Game/Script/ScriptCommand.h"
#include "Library/GameElements/ScriptParameter.h"

class CommandHide : public ScriptCommand
{
public:
    CommandHide();

    const char* GetClassName() const override { return "CommandHide"; }
    void Serialize(Serializer* serializer, const char* name) override;

    String GetItemString() const override;
    const char* GetCommandName() const override { return "Hide"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script* script, int& errorField) const override;
    CommandResult Execute() override;
    void OnGameElementDeleted(GameElement* element) override;
    ScriptCommand* Copy() const override;

    void ProcessGameElement(GameElement* element);

    ScriptParameter showOrHide;
    ScriptParameter objectsToHide;
};
