#pragma once
// The last boss. Least form until the enemies are built: its level hooks.

#include "Library/Debug/CallTrace.h"

class SummitBoss
{
public:
    static void OnLevelInit() { CallTrace::Record("SummitBoss::OnLevelInit"); }
    static void OnLevelExit() { CallTrace::Record("SummitBoss::OnLevelExit"); }
};
