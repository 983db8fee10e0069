#pragma once
// A prop that breaks. Least form until the props are built.

#include "Library/Debug/CallTrace.h"

class SmashableProp
{
public:
    static void OneTimeInit() { CallTrace::Record("SmashableProp::OneTimeInit"); }
    static void OneTimeExit() { CallTrace::Record("SmashableProp::OneTimeExit"); }
};
