// The console side of the loading screen: the periodic alarm that wakes the
// draw thread and updates the home-menu icon.
#include "Library/Main/LoadingScreen.h"
#include "Library/Main/wii/HBMIcon.h"
#include "Library/Threads/Thread.h"
#include "Library/Threads/wii/PeriodicAlarm.h"

void LoadingScreen::StartAlarm()
{
    StartPeriodicAlarm(alarm, this, DRAW_PERIOD, &LoadingScreen::LoadingScreenCallback);
}

void LoadingScreen::CancelAlarm()
{
    StopPeriodicAlarm(alarm);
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
