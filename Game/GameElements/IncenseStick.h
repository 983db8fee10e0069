#pragma once
// The incense stick pickup. Least form until the pickups are built: its
// level hooks.

#include "Library/Debug/CallTrace.h"

class IncenseStick
{
public:
    static void OnLevelInit() { CallTrace::Record("IncenseStick::OnLevelInit"); }
    static void OnLevelExit() { CallTrace::Record("IncenseStick::OnLevelExit"); }
};
