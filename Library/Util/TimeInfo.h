#pragma once
// The frame clock. Least form until the frame loop is built: the fields, all
// zero at construction, which the frame loop's Update fills once per frame.

#include "Library/Base/Singleton.h"

class TimeInfo : public Singleton<TimeInfo>
{
public:
    float systemDeltaTime = 0.0f; // the frame's duration, also while paused
    float systemTotalTime = 0.0f;
    float deltaTime = 0.0f; // the game's time step; 0 while paused
    float gameTime = 0.0f;
    float totalTime = 0.0f;
    int gameFrames = 0;
};
