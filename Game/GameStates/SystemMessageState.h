#pragma once
// The error state of the controller messages: it pauses the game and its
// sound while it is set; its update runs the menus (the message popup is a
// menu) and the controller check that removes it again.

#include "Library/Main/GameState.h"

class SystemMessageState : public GameState
{
public:
    const char* GetStateName() const override { return "SystemMessageState"; }
    bool Init() override;
    bool Exit() override;
    bool Update(float dt) override;
    bool Render() override { return true; }
    bool Render2d() override { return true; }
    bool SystemMessage(const char*, void*, void*) override { return false; }
    int OnMessage(int, void*) override { return 0; }

    bool wasGamePaused = false;
};
