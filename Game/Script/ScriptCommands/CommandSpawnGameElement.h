#pragma once
// Brings a prepared, hidden element into play at another element's place
// (a pickup at a dead enemy stands where the enemy last stood validly),
// raised by an offset, shown, enabled and initialised once.

#include "Game/Script/ScriptCommand.h"
#include "Library/GameElements/ScriptParameter.h"

class CommandSpawnGameElement : public ScriptCommand
{
public:
    CommandSpawnGameElement();

    const char* GetClassName() const override { return "CommandSpawnGameElement"; }
    void Serialize(Serializer* serializer, const char* name) override;

    String GetItemString() const override;
    const char* GetCommandName() const override { return "Spawn Game-Element"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script* script, int& errorField) const override;
    CommandResult Execute() override;
    void OnGameElementDeleted(GameElement* element) override;
    ScriptCommand* Copy() const override;

    ScriptParameter spawnWhichGameElement;
    ScriptParameter spawnAtGameElement;
    ScriptParameter spawnOffsetY;
};
