#pragma once
// Projective shadows of characters. Least form until the shadow system is built.

#include "Library/Debug/CallTrace.h"

class ProjectiveShadow
{
public:
    static void OneTimeInit() { CallTrace::Record("ProjectiveShadow::OneTimeInit"); }
    static void OneTimeExit() { CallTrace::Record("ProjectiveShadow::OneTimeExit"); }
};
