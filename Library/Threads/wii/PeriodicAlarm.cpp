/*
 * Keeps a heap-allocated OS alarm behind a caller's pointer, where null means stopped.
 */
#include "Library/Threads/wii/PeriodicAlarm.h"

void StartPeriodicAlarm(OSAlarm*& alarm, void* user, double periodSeconds, OSAlarmHandler handler)
{
    if (!alarm)
    {
        alarm = new OSAlarm();
        OSCreateAlarm(alarm);
    }
    else
    {
        // The old schedule must end before the same record is armed again.
        OSCancelAlarm(alarm);
    }
    OSSetAlarmUserData(alarm, user);
    OSSetPeriodicAlarm(alarm, OSGetTime(), OSSecondsToTicks(periodSeconds), handler);
}

void StopPeriodicAlarm(OSAlarm*& alarm)
{
    if (!alarm)
        return;
    OSCancelAlarm(alarm);
    OSDestroyAlarm(alarm);
    delete alarm;
    // Null makes a repeated stop do nothing.
    alarm = nullptr;
}
