#pragma once
// A shrine that heals. Least form until the props are built.

#include "Library/Debug/CallTrace.h"

class HealthShrine
{
public:
    static void OneTimeInit() { CallTrace::Record("HealthShrine::OneTimeInit"); }
    static void OneTimeExit() { CallTrace::Record("HealthShrine::OneTimeExit"); }
    static void OnLevelInit() { CallTrace::Record("HealthShrine::OnLevelInit"); }
    static void OnLevelExit() { CallTrace::Record("HealthShrine::OnLevelExit"); }
};
