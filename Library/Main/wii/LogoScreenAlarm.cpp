// The console side of the logo screen: the periodic alarm that wakes the
// draw thread and updates the home-menu icon.
#include "Console/OS/OS.h"
#include "Library/Main/LogoScreen.h"
#include "Library/Platform/wii/HBMIcon.h"
#include "Library/Threads/Thread.h"

void LogoScreen::StartAlarm()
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
    OSSetPeriodicAlarm(alarm, OSGetTime(), OSSecondsToTicks(DRAW_PERIOD), &LogoScreen::LogoScreenCallback);
}

void LogoScreen::CancelAlarm()
{
    if (!alarm)
        return;
    OSCancelAlarm(alarm);
    OSDestroyAlarm(alarm);
    delete alarm;
    alarm = nullptr;
}

void LogoScreen::LogoScreenCallback(OSAlarm*)
{
    if (drawThread && drawThread->IsSuspended())
        drawThread->Resume();
    HBMIcon::Instance().Update();
}
