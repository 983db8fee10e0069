#pragma once
// A periodic OS alarm owned through a pointer member: created on first start,
// restarted in place, cancelled and freed on stop. Shared by the draw-thread
// wake-ups and the rumble tick.

#include "Console/OS/OS.h"

// Starts (or restarts) `alarm` firing `handler` every `periodSeconds` from now,
// with `user` as its user data.
void StartPeriodicAlarm(OSAlarm*& alarm, void* user, double periodSeconds, OSAlarmHandler handler);
// Cancels and frees `alarm`; after it returns the handler is not running.
void StopPeriodicAlarm(OSAlarm*& alarm);
