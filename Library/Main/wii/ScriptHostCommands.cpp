/*
 * Turns an input-script event into a state switch on the main program: a start carries the event's
 * level, a title passes empty parameters, and any other command does nothing.
 */
#include "Library/Main/wii/ScriptHostCommands.h"

#include "Console/WPAD/InputScript.h"
#include "Library/Main/GameState.h"
#include "Library/Main/MainProgram.h"

void RunScriptHostCommand(const InputEvent& event)
{
    MainProgram& program = MainProgram::Instance();
    switch (event.command)
    {
    case InputCommand::Start:
        program.Switch("GameZavState", GameState::ParamEntry::CreateLevelStart(event.level), false);
        break;
    case InputCommand::Title:
        program.Switch("MainMenuState", {}, false);
        break;
    default:
        break;
    }
}
