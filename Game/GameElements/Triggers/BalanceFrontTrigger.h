#pragma once
// The balance mini-game trigger. Least form until the triggers are built:
// its camera joining and leaving the "Global" cast.

#include "Library/Debug/CallTrace.h"

class BalanceFrontTrigger
{
public:
    static void AddCameraToCast() { CallTrace::Record("BalanceFrontTrigger::AddCameraToCast"); }
    static void RemoveCamera() { CallTrace::Record("BalanceFrontTrigger::RemoveCamera"); }
};
