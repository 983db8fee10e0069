#pragma once
// The state in which a level is played. It opens the level's two data
// archives, brings every system into the level, loads the start sectors and
// then runs the gameplay update every frame; while the game is paused only
// the world keeps updating, so that streaming goes on. Not registered with
// the state factory until it can restart a level in place (SameLevelInit).

#include "Game/BaseState.h"
#include "Library/Util/String.h"

class GameZavState : public BaseState
{
public:
    // Updates after Init before the controller check may run.
    static constexpr int NO_CONTROLLER_CHECK_FRAMES = 10;

    const char* GetStateName() const override { return "GameZavState"; }
    void SetInitParameters(const ParamList& params) override { initParams = params; }
    bool Init() override;
    bool Exit() override;
    bool Update(float dt) override;
    bool Render() override { return true; }
    bool Render2d() override { return true; }
    int OnMessage(int, void*) override { return 0; }

    // "data\" + prefix + the level number with at least two digits + ".dat".
    static String GetDataFileName(const char* prefix, unsigned level);

    int GetNoControllerCheckFrames() const { return noControllerCheckFrames; }

private:
    ParamList initParams;
    String streamingDataFile;
    int noControllerCheckFrames = NO_CONTROLLER_CHECK_FRAMES;
};
