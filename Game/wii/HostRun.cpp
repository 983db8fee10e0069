#include "Game/wii/HostRun.h"

#include "Console/Host/HostOptions.h"
#include "Console/OS/OS.h"
#include "Console/VI/VI.h"
#include "Console/WPAD/InputScript.h"
#include "Game/GameSettings.h"
#include "Game/GameStates/LevelHostCommands.h"
#include "Game/World/World.h"
#include "Game/ZavMain.h"
#include "Library/Debug/RunAccount.h"
#include "Library/Main/GameState.h"
#include "Library/Main/MainProgram.h"
#include "Library/Main/wii/ScriptHostCommands.h"
#include "Library/Platform/HostFrame.h"
#include "Library/Threads/GlobalSyncPoint.h"

#include <cstdio>
#include <cstring>

namespace
{

InputScript g_script;
bool g_hasScript = false;
OSTime g_fixedStep = 0;
OSTime g_start = 0;
// Where the current frame began on the virtual clock.
OSTime g_frameStart = 0;
HostRun::ScriptClock g_scriptClock;
// A repeatable run's helpers finish their work inside the main thread's
// windows; this long only a stuck helper would take.
constexpr float HELPER_WINDOW_HOST_SECONDS = 20.0f;
// A fixed-step run reads the same clock from its first frame on: the game
// seeds its random numbers from it.
constexpr OSTime VIRTUAL_CLOCK_START = OSSecondsToTicks(1.0e9);
constexpr const char* LEVEL_STATE = "GameZavState";

bool InOrEnteringLevel()
{
    const MainProgram& program = MainProgram::Instance();
    if (program.IsSwitchPending())
        return std::strcmp(program.nextGame.c_str(), LEVEL_STATE) == 0;
    return std::strcmp(HostRun::CurrentStateName(), LEVEL_STATE) == 0;
}

// A level command holds the script until the level has run it.
bool IsScriptHeld()
{
    // The game's state is asked only while a command waits.
    LevelHostCommands& commands = LevelHostCommands::Instance();
    return commands.PendingCount() > 0 && HostRun::HoldForLevelCommands(commands, InOrEnteringLevel());
}

// Once per frame before the controllers are read: the virtual clock moves to
// the end of the frame's fixed step and the input script's due events reach
// the controllers. As a console frame lasts until the retrace, the time the
// frame slept (yielding to the loader, waiting for the retrace) counts toward
// its step; only a frame that slept longer than the step lasts longer.
void HostFrame()
{
    if (g_fixedStep > 0)
    {
        const OSTime now = OSGetTime();
        const OSTime end = g_frameStart + g_fixedStep;
        if (now < end)
            OSAdvanceVirtualClock(end - now);
        g_frameStart = now < end ? end : now;
    }
    if (g_hasScript)
        g_scriptClock.Frame(g_script, OSGetTime(), IsScriptHeld);
}

// While the main thread waits for the logos' thread: the script's due lines,
// on the clock the wait's sleeps move.
void HostWait()
{
    if (g_hasScript)
        g_scriptClock.Frame(g_script, OSGetTime(), IsScriptHeld);
}

// The level's commands wait in the game for the level; the rest switch states.
void RunGameHostCommand(const InputEvent& event)
{
    LevelHostCommands& commands = LevelHostCommands::Instance();
    switch (event.command)
    {
    case InputCommand::Camera:
        commands.QueueCamera(event.name);
        break;
    case InputCommand::Listener:
        commands.QueueListener(event.choice);
        break;
    case InputCommand::Subtitles:
        // The options menu's switch: at once, in any state.
        GameSettings::Instance().SetSubtitles(event.on);
        if (RunAccount::Instance().IsEnabled())
            RunAccount::Instance().Note(event.on ? "subtitles on" : "subtitles off");
        break;
    case InputCommand::Shot:
        // A picture in a level waits, in order, with the level's commands.
        if (commands.PendingCount() > 0 || LevelHostCommands::IsReady(World::Instance().activeLevel))
            commands.QueueShot(event.name);
        else
            VIHostRequestShot(event.name);
        break;
    default:
        RunScriptHostCommand(event);
        break;
    }
}

} // namespace

bool HostRun::Configure(const HostOptions& options, std::string& error)
{
    if (!options.inputScript.empty())
    {
        if (!g_script.Load(options.inputScript))
        {
            error = g_script.ErrorText();
            return false;
        }
        g_hasScript = true;
        // The script's `start` and `title` stand in for the main menu,
        // `camera` and `listener` for level script commands.
        SetInputHostHook(RunGameHostCommand);
        SetInputHoldCheck(IsScriptHeld);
        LevelHostCommands::Instance().SetShotRequest([](const char* name) { VIHostRequestShot(name); });
    }
    if (options.fixedDt > 0.0)
    {
        // Only the main thread's frames and sleeps move the clock, and the
        // loader finishes its work inside the main thread's windows: how
        // slow the host is changes neither the clock nor what a frame sees.
        OSHostStartVirtualClockAt(VIRTUAL_CLOCK_START);
        OSHostSetVirtualClockOwner(true);
        GlobalSyncPoint::SetHelperWindowHostSeconds(HELPER_WINDOW_HOST_SECONDS);
        g_fixedStep = OSSecondsToTicks(options.fixedDt);
    }
    return true;
}

void HostRun::Start()
{
    g_start = OSGetTime();
    g_frameStart = g_start;
    g_scriptClock.Start(g_start);
    SetHostFrameHook(HostFrame);
    SetHostWaitHook(HostWait);
}

double HostRun::SecondsSinceStart()
{
    return OSTicksToSeconds(OSGetTime() - g_start);
}

const char* HostRun::CurrentStateName()
{
    const GameState* state = ZavMain::Instance().game;
    return state ? state->GetStateName() : "none";
}

void HostRun::ScriptClock::Start(OSTime now)
{
    start = now;
    held = 0;
    looked = now;
    wasHeld = false;
}

void HostRun::ScriptClock::Frame(InputScript& script, OSTime now, InputHoldCheck isHeld)
{
    if (wasHeld)
        held += now - looked;
    looked = now;
    script.ApplyDueTicks(now - start - held);
    wasHeld = isHeld != nullptr && isHeld();
}

bool HostRun::HoldForLevelCommands(LevelHostCommands& commands, bool levelRunningOrComing)
{
    if (commands.PendingCount() == 0)
        return false;
    if (levelRunningOrComing)
        return true;
    std::fprintf(stderr, "game: input script: %zu level command(s) dropped: no level is running\n",
                 commands.PendingCount());
    commands.Clear();
    return false;
}
