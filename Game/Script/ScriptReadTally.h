#pragma once
// What the script reader met since the last report: the scripts read, their
// commands and conditions by class, and the classes the factories could not
// create. The run account reports it once a level's start has loaded.
// Sectors read on the loader thread, so every call takes a lock.

#include "Library/Util/String.h"

class ScriptReadTally
{
public:
    static void ScriptRead();
    static void CommandRead(const char* className, bool created);
    static void ConditionRead(const char* className, bool created);

    // "scripts read: 2; commands: CommandWait 3, CommandHide 1; conditions:
    // ConditionXTimes 1; not created: none", classes in name order.
    static String Describe();
    static void Reset();
    // Notes the description in the run account (when it is on) and resets.
    static void Report(unsigned level);
};
