#pragma once
// A comment line in a script, for the editor only: scripts drop it when they
// are read, so a running script never meets one.

#include "Game/Script/ScriptCommand.h"
#include "Library/GameElements/ScriptParameter.h"

class CommandComment : public ScriptCommand
{
public:
    CommandComment();

    const char* GetClassName() const override { return "CommandComment"; }
    void Serialize(Serializer* serializer, const char* name) override;

    String GetItemString() const override;
    const char* GetCommandName() const override { return "Comment"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script*, int&) const override { return String(); }
    CommandResult Execute() override { return COMMAND_FINISHED; }
    void OnGameElementDeleted(GameElement*) override {}
    ScriptCommand* Copy() const override;

    ScriptParameter comment;
};
