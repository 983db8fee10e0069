// The console side of the logo screen: the periodic alarm that wakes the
// draw thread and updates the home-menu icon.
#include "Library/Main/LogoScreen.h"
#include "Library/Main/wii/HBMIcon.h"
#include "Library/Threads/Thread.h"
#include "Library/Threads/wii/PeriodicAlarm.h"

void LogoScreen::StartAlarm()
{
    StartPeriodicAlarm(alarm, this, DRAW_PERIOD, &LogoScreen::LogoScreenCallback);
}

void LogoScreen::CancelAlarm()
{
    StopPeriodicAlarm(alarm);
}

void LogoScreen::LogoScreenCallback(OSAlarm*)
{
    if (drawThread && drawThread->IsSuspended())
        drawThread->Resume();
    HBMIcon::Instance().Update();
}
