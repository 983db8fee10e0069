#include "Library/Util/TimeInfo.h"

#include "Game/GameSettings.h"

void TimeInfo::Update(float dt)
{
    Update(dt, GameSettings::Instance().IsGameTimePaused());
}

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
