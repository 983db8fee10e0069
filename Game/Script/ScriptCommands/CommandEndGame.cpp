/*
 * Implements three script commands that carry no parameters: one switches the main program to the
 * credits, the other two only log a warning. Each registers under its class name during static
 * initialisation, and all three share two file-local helpers for copying and serializing. Every
 * Execute here finishes in one call, so none of them holds up its script.
 */
#include "Game/Script/ScriptCommands/CommandEndGame.h"

#include "Library/Debug/Debug.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/GameState.h"
#include "Library/Main/MainProgram.h"
#include "Library/Main/Serializer.h"

static FactoryRegister<ScriptCommand, CommandEndGame> registerCommandEndGame("CommandEndGame");
static FactoryRegister<ScriptCommand, CommandSaveTemporary> registerCommandSaveTemporary("CommandSaveTemporary");
static FactoryRegister<ScriptCommand, CommandRestoreTemporary>
    registerCommandRestoreTemporary("CommandRestoreTemporary");

namespace
{

// T is deduced from *this, so each Copy gets an object of its own concrete type. Only the active
// flag is carried over; a field added to one of these commands would have to be copied as well.
// The caller receives a raw pointer from new.
template <class T> ScriptCommand* CopyPlainCommand(const T& command)
{
    auto* copy = new T();
    copy->SetActive(command.IsActive());
    return copy;
}

void SerializePlainCommand(ScriptCommand& command, const char* className, Serializer* serializer, const char* name)
{
    serializer->Section(className, name);
    // The qualified name calls the base version directly. A virtual call would land in the derived
    // Serialize, which calls this helper again, without end.
    command.ScriptCommand::Serialize(serializer, name);
    serializer->SectionEnd();
}

} // namespace

void CommandEndGame::Serialize(Serializer* serializer, const char* name)
{
    SerializePlainCommand(*this, "CommandEndGame", serializer, name);
}

String CommandEndGame::GetItemString() const
{
    String text = GetActiveBoxString();
    text += "End Game ";
    return text;
}

ScriptCommand::CommandResult CommandEndGame::Execute()
{
    MainProgram::Instance().Switch("CreditsState", GameState::ParamList(), true);
    return COMMAND_FINISHED;
}

ScriptCommand* CommandEndGame::Copy() const
{
    return CopyPlainCommand(*this);
}

void CommandSaveTemporary::Serialize(Serializer* serializer, const char* name)
{
    SerializePlainCommand(*this, "CommandSaveTemporary", serializer, name);
}

String CommandSaveTemporary::GetItemString() const
{
    String text = GetActiveBoxString();
    text += "Save Temporary Savegame";
    return text;
}

ScriptCommand::CommandResult CommandSaveTemporary::Execute()
{
    Warning("CommandSaveTemporary used - DO NOT USE THIS ANYMORE\n");
    return COMMAND_FINISHED;
}

ScriptCommand* CommandSaveTemporary::Copy() const
{
    return CopyPlainCommand(*this);
}

void CommandRestoreTemporary::Serialize(Serializer* serializer, const char* name)
{
    SerializePlainCommand(*this, "CommandRestoreTemporary", serializer, name);
}

String CommandRestoreTemporary::GetItemString() const
{
    String text = GetActiveBoxString();
    text += "Restore Temporary Savegame";
    return text;
}

ScriptCommand::CommandResult CommandRestoreTemporary::Execute()
{
    Warning("CommandRestoreTemporary used - DO NOT USE THIS ANYMORE\n");
    return COMMAND_FINISHED;
}

ScriptCommand* CommandRestoreTemporary::Copy() const
{
    return CopyPlainCommand(*this);
}
