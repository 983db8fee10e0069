#pragma once
// Electric bolts between two points. Least form until the visual effects are
// built: the class-wide queue of bolts to draw, which stays empty.

#include "Library/Debug/CallTrace.h"

class Lightning
{
public:
    static void FlushQueue() { CallTrace::Record("Lightning::FlushQueue"); }
    static void OnLevelExit() { CallTrace::Record("Lightning::OnLevelExit"); }
};
