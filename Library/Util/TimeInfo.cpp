/*
 * Adds each frame's dt to the system time first, then leaves before the game totals when paused.
 */
#include "Library/Util/TimeInfo.h"

void TimeInfo::Update(float dt, bool gamePaused)
{
    systemDeltaTime = dt;
    systemTotalTime += dt;
    if (gamePaused)
    {
        deltaTime = 0.0f;
        return;
    }
    deltaTime = dt;
    gameTime += dt;
    totalTime += dt;
    ++gameFrames;
}
