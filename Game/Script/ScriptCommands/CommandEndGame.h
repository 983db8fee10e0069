/*
 * Declares three script commands without parameters, which differ in their names, their list texts
 * and what Execute does. Having no fields, they have nothing to validate and no element reference
 * to drop, so those overrides do nothing.
 */
#pragma once
// Ends the game: the credits state follows at the main program's next switch.

#include "Game/Script/ScriptCommand.h"

class CommandEndGame : public ScriptCommand
{
public:
    // The source file repeats this string as the factory key and as the serialized section name.
    // Renaming the command means changing all of them together, and data written under the old
    // name would no longer match.
    const char* GetClassName() const override { return "CommandEndGame"; }
    void Serialize(Serializer* serializer, const char* name) override;
    String GetItemString() const override;
    const char* GetCommandName() const override { return "EndGame"; }
    // An empty string means no complaint; there is no field that could be wrong.
    String Validate(const Script*, int&) const override { return String(); }
    CommandResult Execute() override;
    void OnGameElementDeleted(GameElement*) override {}
    ScriptCommand* Copy() const override;
};

// Retired: they only report that a script still uses them.
class CommandSaveTemporary : public ScriptCommand
{
public:
    const char* GetClassName() const override { return "CommandSaveTemporary"; }
    void Serialize(Serializer* serializer, const char* name) override;
    String GetItemString() const override;
    const char* GetCommandName() const override { return "Save Temporary Savegame"; }
    String Validate(const Script*, int&) const override { return String(); }
    CommandResult Execute() override;
    void OnGameElementDeleted(GameElement*) override {}
    ScriptCommand* Copy() const override;
};

class CommandRestoreTemporary : public ScriptCommand
{
public:
    const char* GetClassName() const override { return "CommandRestoreTemporary"; }
    void Serialize(Serializer* serializer, const char* name) override;
    String GetItemString() const override;
    const char* GetCommandName() const override { return "Restore Temporary Savegame"; }
    String Validate(const Script*, int&) const override { return String(); }
    CommandResult Execute() override;
    void OnGameElementDeleted(GameElement*) override {}
    ScriptCommand* Copy() const override;
};
