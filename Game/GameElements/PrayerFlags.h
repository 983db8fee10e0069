#pragma once
// Strings of flags fluttering in the wind. Least form until the ambient
// elements are built: their level hooks.

#include "Library/Debug/CallTrace.h"

class PrayerFlags
{
public:
    static void OnLevelInit() { CallTrace::Record("PrayerFlags::OnLevelInit"); }
    static void OnLevelExit() { CallTrace::Record("PrayerFlags::OnLevelExit"); }
};
