#pragma once
// The incense stick pickup. Least form until the pickups are built: its
// level hooks.

#include "Library/Debug/CallTrace.h"

class Vector3;

class IncenseStick
{
public:
    static void OnLevelInit() { CallTrace::Record("IncenseStick::OnLevelInit"); }
    static void OnLevelExit() { CallTrace::Record("IncenseStick::OnLevelExit"); }
    // Least form until the pickups are built: no stick is due, and none is placed.
    static bool ShouldSpawnStick() { return false; }
    static void Spawn(const Vector3&) {}
};
