#pragma once
// The host's part of a frame: the game executable installs a hook that every
// loop presenting frames on the main thread (the frame loop, the strap
// reminder) runs once per frame before the controllers are read. The hook
// feeds the input script and moves the virtual clock of a fixed-step run.

using HostFrameHook = void (*)();

// Null removes the hook.
void SetHostFrameHook(HostFrameHook hook);
void RunHostFrameHook();

// The host's part of a wait on the main thread while another thread presents
// the frames (the start-up logos): a second hook, run at each turn of the
// wait, feeds the input script what is due without moving the clock, so
// that the script's lines reach those frames too.
using HostWaitHook = void (*)();

// Null removes the hook.
void SetHostWaitHook(HostWaitHook hook);
void RunHostWaitHook();
