#pragma once
// Shows the pickup screen of an inventory item; the game stays paused until
// the player closes it, so the script goes on in the first frame after.

#include "Game/Script/ScriptCommand.h"
#include "Library/GameElements/ScriptParameter.h"

class CommandDisplayPickItemInfo : public ScriptCommand
{
public:
    CommandDisplayPickItemInfo();

    const char* GetClassName() const override { return "CommandDisplayPickItemInfo"; }
    void Serialize(Serializer* serializer, const char* name) override;

    String GetItemString() const override;
    const char* GetCommandName() const override { return "Display PickItem Info"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script*, int&) const override { return String(); }
    CommandResult Execute() override;
    bool IsFinished() override { return true; }
    void OnGameElementDeleted(GameElement*) override {}
    ScriptCommand* Copy() const override;

    ScriptParameter itemTextId;
};
