// The console side of the rumble: the periodic tick alarm and the interrupt
// lock that guards the active slots and the motor state.
#include "Game/Input/ForceFeedback.h"
#include "Library/Threads/wii/PeriodicAlarm.h"

ForceFeedback::SlotLock::SlotLock() : level(OSDisableInterrupts()) {}

ForceFeedback::SlotLock::~SlotLock()
{
    OSRestoreInterrupts(level);
}

void ForceFeedback::StartRumbleAlarm()
{
    StartPeriodicAlarm(alarm, this, updateFrequence, &ForceFeedback::RumbleAlarmCallBack);
}

void ForceFeedback::EndRumbleAlarm()
{
    StopPeriodicAlarm(alarm);
}

void ForceFeedback::RumbleAlarmCallBack(OSAlarm* alarm)
{
    auto* self = static_cast<ForceFeedback*>(OSGetAlarmUserData(alarm));
    if (self)
        self->DoUpdate(updateFrequence);
}
