#pragma once
// A barrier that magic opens. Least form until the props are built.

#include "Library/Debug/CallTrace.h"

class MagicalBarrier
{
public:
    static void OneTimeInit() { CallTrace::Record("MagicalBarrier::OneTimeInit"); }
    static void OneTimeExit() { CallTrace::Record("MagicalBarrier::OneTimeExit"); }
};
