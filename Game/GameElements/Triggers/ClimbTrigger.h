#pragma once
// The climbing mini-game trigger. Least form until the triggers are built:
// the climbing cameras joining and leaving the "Global" cast.

#include "Library/Debug/CallTrace.h"

class ClimbTrigger
{
public:
    static void AddCamerasToCast() { CallTrace::Record("ClimbTrigger::AddCamerasToCast"); }
    static void RemoveCameras() { CallTrace::Record("ClimbTrigger::RemoveCameras"); }
};
