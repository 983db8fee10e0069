/*
 * Declares a script step that keeps no state between calls: two parameters describe it completely.
 */
#pragma once
// Plays, loops or stops a named rumble pattern on the first controller.

#include "Game/Script/ScriptCommand.h"
#include "Library/GameElements/ScriptParameter.h"

class CommandRumble : public ScriptCommand
{
public:
    // The numbers are stored through the action parameter and index the label table, so
    // renumbering changes the meaning of existing scripts.
    enum Action
    {
        ACTION_PLAY = 0,
        ACTION_START_AND_LOOP = 1,
        ACTION_STOP = 2,
    };

    CommandRumble();

    const char* GetClassName() const override { return "CommandRumble"; }
    void Serialize(Serializer* serializer, const char* name) override;

    String GetItemString() const override;
    const char* GetCommandName() const override { return "Rumble"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script*, int&) const override { return String(); }
    CommandResult Execute() override;
    // Neither parameter is set up to refer to a game element, so there is nothing to release.
    void OnGameElementDeleted(GameElement*) override {}
    ScriptCommand* Copy() const override;

    ScriptParameter action;
    ScriptParameter rumbleName;
};
