#pragma once
// The player held by an enemy. Least form until the player states are built:
// the hold cameras joining and leaving the "Global" cast.

#include "Library/Debug/CallTrace.h"

class PlayerGrabbedByEnemyState
{
public:
    static void AddHoldCamerasToCast()
    {
        CallTrace::Record("PlayerGrabbedByEnemyState::AddHoldCamerasToCast");
    }
    static void RemoveHoldCameras() { CallTrace::Record("PlayerGrabbedByEnemyState::RemoveHoldCameras"); }
};
