#pragma once
// Adds or removes inventory items, or marks a mission, from a script.

#include "Game/Script/ScriptCommand.h"
#include "Library/GameElements/ScriptParameter.h"

class CommandSetInventoryItem : public ScriptCommand
{
public:
    enum Action
    {
        ACTION_ADD = 0,
        ACTION_REMOVE = 1,
        ACTION_SET_MISSION = 2,
    };

    // More in one command are refused (reported), as no level gives that many.
    static constexpr int MAX_ADDED_ITEMS = 1024;

    CommandSetInventoryItem();

    const char* GetClassName() const override { return "CommandSetInventoryItem"; }
    void Serialize(Serializer* serializer, const char* name) override;

    String GetItemString() const override;
    const char* GetCommandName() const override { return "Inventory Item"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script* script, int& errorField) const override;
    CommandResult Execute() override;
    void OnGameElementDeleted(GameElement* element) override;
    ScriptCommand* Copy() const override;

    ScriptParameter action;
    // An item id, or a mission's text id for "Set Mission".
    ScriptParameter item;
    // For "Add" how many, for "Remove" how many at most, 0 meaning all.
    ScriptParameter numItems;
    ScriptParameter achieved;
};
