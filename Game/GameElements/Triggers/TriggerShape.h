#pragma once
// The shapes of trigger volumes. Least form until the triggers are built: the
// shared data they create once.

#include "Library/Debug/CallTrace.h"

class TriggerShape
{
public:
    static void CreateStaticMembers() { CallTrace::Record("TriggerShape::CreateStaticMembers"); }
    static void DestroyStaticMembers() { CallTrace::Record("TriggerShape::DestroyStaticMembers"); }
};
