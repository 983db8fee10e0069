#pragma once
// The end credits: a cutscene over black that action 192 skips; the pause
// menu never opens.

#include "Game/BaseState.h"

class CreditsState : public BaseState
{
public:
    static constexpr int ACTION_SKIP = 192;
    // The cutscene player's next-level value that leads back to the title screen.
    static constexpr int NEXT_LEVEL_MAIN_MENU = 88888;

    const char* GetStateName() const override { return "CreditsState"; }
    void SetInitParameters(const ParamList&) override {}
    bool Init() override;
    bool Exit() override;
    bool Update(float dt) override;
    bool Render() override { return true; }
    bool Render2d() override;
    int OnMessage(int, void*) override { return 0; }
};
