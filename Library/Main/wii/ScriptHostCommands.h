#pragma once
// The input script's host commands stand in for the main menu until the
// front-end menus exist: `start <level>` starts a new game at that level and
// `title` goes back to the title screen, both as deferred state switches.
// The game executable registers RunScriptHostCommand with SetInputHostHook.
//
// A command that arrives during the boot (the strap reminder) replaces the
// start state, since the boot enters whatever switch is pending at its end.

struct InputEvent;

void RunScriptHostCommand(const InputEvent& event);
