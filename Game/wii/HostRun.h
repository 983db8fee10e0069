#pragma once
// The host's side of a run of the game, shared by the game executable and
// the in-process benchmarks: the input script with its clock and the level
// commands it holds for, and the fixed-step virtual clock of a repeatable run.

#include <string>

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

} // namespace HostRun
