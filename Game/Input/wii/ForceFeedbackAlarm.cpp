// The console side of the rumble: the periodic tick alarm and the interrupt
// lock that guards the active slots and the motor state.
#include "Console/OS/OS.h"
#include "Game/Input/ForceFeedback.h"

ForceFeedback::SlotLock::SlotLock() : level(OSDisableInterrupts()) {}

ForceFeedback::SlotLock::~SlotLock()
{
    OSRestoreInterrupts(level);
}

void ForceFeedback::StartRumbleAlarm()
{
    if (!alarm)
    {
        alarm = new OSAlarm();
        OSCreateAlarm(alarm);
    }
    else
    {
        OSCancelAlarm(alarm);
    }
    OSSetAlarmUserData(alarm, this);
    OSSetPeriodicAlarm(alarm, OSGetTime(), OSSecondsToTicks(updateFrequence),
                       &ForceFeedback::RumbleAlarmCallBack);
}

void ForceFeedback::EndRumbleAlarm()
{
    if (!alarm)
        return;
    OSCancelAlarm(alarm);
    OSDestroyAlarm(alarm);
    delete alarm;
    alarm = nullptr;
}

void ForceFeedback::RumbleAlarmCallBack(OSAlarm* alarm)
{
    auto* self = static_cast<ForceFeedback*>(OSGetAlarmUserData(alarm));
    if (self)
        self->DoUpdate(updateFrequence);
}
