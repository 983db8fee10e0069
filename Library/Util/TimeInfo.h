#pragma once
// The frame clock, the time base of every frame. The system times run always;
// the game times stand still while the game is paused (by a menu or a
// cutscene): deltaTime is then 0 and the game totals do not move.

#include "Library/Base/Singleton.h"

class TimeInfo : public Singleton<TimeInfo>
{
public:
    // Once per frame (from MainProgram::Update) with the smoothed frame time,
    // before the game-speed factor is applied, and the game's pause state.
    void Update(float dt, bool gamePaused);
    // Back to construction (tests).
    void Reset()
    {
        systemDeltaTime = systemTotalTime = deltaTime = gameTime = totalTime = 0.0f;
        gameFrames = 0;
    }

    float systemDeltaTime = 0.0f;
    float systemTotalTime = 0.0f;
    float deltaTime = 0.0f;
    float gameTime = 0.0f;
    float totalTime = 0.0f;
    int gameFrames = 0;
};
