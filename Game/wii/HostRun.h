#pragma once
// The host's side of a run of the game, shared by the game executable and
// the in-process benchmarks: the input script with its clock and the level
// commands it holds for, and the fixed-step virtual clock of a repeatable run.

#include "Console/OS/OS.h"
#include "Console/WPAD/InputScript.h"

#include <string>

class LevelHostCommands;
struct HostOptions;

namespace HostRun
{

// Loads the options' input script (false, with its errors in `error`, when
// it is bad) and, with a fixed frame time, turns the virtual clock on for
// the calling thread alone. Call once, on the main thread, before the frame
// loop starts.
bool Configure(const HostOptions& options, std::string& error);
// From now on the frames count: the clock's start, the host frame hook.
void Start();
double SecondsSinceStart();
// The name of the game's current state ("none" before the first).
const char* CurrentStateName();

// The input script's clock: the time since the start less the time the
// script was held, so that a line waiting for the program shifts every later
// line by its wait instead of letting them fall due behind it.
class ScriptClock
{
public:
    void Start(OSTime now);
    // Once a frame: applies the lines due on the script's clock at `now`,
    // then asks `isHeld` (the check the script was given) whether the script
    // waits until the next frame.
    void Frame(InputScript& script, OSTime now, InputHoldCheck isHeld);

private:
    OSTime start = 0;
    OSTime held = 0;
    // When the previous frame looked, and whether the script waited since.
    OSTime looked = 0;
    bool wasHeld = false;
};

// Whether the level commands hold the script: while any wait and a level is
// running or coming. Without one they would hold it for ever: they are
// dropped, with a message.
bool HoldForLevelCommands(LevelHostCommands& commands, bool levelRunningOrComing);

} // namespace HostRun
