#pragma once
// Snaps the player to a placed player position; fails (and the script goes
// on) when the element named is none.

#include "Game/Script/ScriptCommand.h"
#include "Library/GameElements/ScriptParameter.h"

class CommandSnapPlayerToPlayerPosition : public ScriptCommand
{
public:
    CommandSnapPlayerToPlayerPosition();

    const char* GetClassName() const override { return "CommandSnapPlayerToPlayerPosition"; }
    void Serialize(Serializer* serializer, const char* name) override;
    String GetItemString() const override;
    const char* GetCommandName() const override { return "Snap Player to player-position"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script* script, int& errorField) const override;
    CommandResult Execute() override;
    void OnGameElementDeleted(GameElement* element) override
    {
        snapToPlayerPosition.OnGameElementDeleted(element);
    }
    ScriptCommand* Copy() const override { return new CommandSnapPlayerToPlayerPosition(*this); }

    ScriptParameter snapToPlayerPosition;
};
