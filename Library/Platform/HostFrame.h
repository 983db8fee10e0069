#pragma once
// The host's part of a frame: the game executable installs a hook that every
// loop presenting frames on the main thread (the frame loop, the strap
// reminder) runs once per frame before the controllers are read. The hook
// feeds the input script and moves the virtual clock of a fixed-step run.

using HostFrameHook = void (*)();

// Null removes the hook.
void SetHostFrameHook(HostFrameHook hook);
void RunHostFrameHook();
