#pragma once
// A comment line in a script, for the editor only: scripts drop it when they
// are read. Only what the script core needs is here so far.

#include "Game/Script/ScriptCommand.h"

class CommandComment : public ScriptCommand
{
public:
    const char* GetClassName() const override { return "CommandComment"; }
    void Serialize(Serializer* serializer, const char* name) override;

    String GetItemString() const override { return String(); }
    const char* GetCommandName() const override { return "Comment"; }
    String Validate(const Script*, int&) const override { return String(); }
    CommandResult Execute() override { return COMMAND_FINISHED; }
    void OnGameElementDeleted(GameElement*) override {}
    ScriptCommand* Copy() const override;
};
