#pragma once
// The logo sequence as a game state (entered only when the engine settings
// name it as start state): it shows the menu "LogoScreen", whose logic
// switches to the title screen when it is done.

#include "Game/BaseState.h"

class LogoState : public BaseState
{
public:
    const char* GetStateName() const override { return "LogoState"; }
    bool Init() override;
    bool Exit() override { return BaseState::Exit(); }
    bool Update(float dt) override;
    bool Render() override { return true; }
    bool Render2d() override { return true; }
};
