// The console side of the loading screen: the periodic alarm that wakes the
// draw thread and updates the home-menu icon.
#include "Console/OS/OS.h"
#include "Library/Main/LoadingScreen.h"
#include "Library/Platform/wii/HBMIcon.h"
#include "Library/Threads/Thread.h"

void LoadingScreen::StartAlarm()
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
    OSSetPeriodicAlarm(alarm, OSGetTime(), OSSecondsToTicks(DRAW_PERIOD),
                       &LoadingScreen::LoadingScreenCallback);
}

void LoadingScreen::CancelAlarm()
{
    if (!alarm)
        return;
    OSCancelAlarm(alarm);
    OSDestroyAlarm(alarm);
    delete alarm;
    alarm = nullptr;
}

void LoadingScreen::LoadingScreenCallback(OSAlarm* alarm)
{
    auto* self = static_cast<LoadingScreen*>(OSGetAlarmUserData(alarm));
    if (self && drawThread && drawThread->IsSuspended())
    {
        self->drawThreadResumed = true;
        drawThread->Resume();
    }
    HBMIcon::Instance().Update();
}
