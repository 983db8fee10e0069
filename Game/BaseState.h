#pragma once
// The common base of all game states but the system-message state: it
// updates the systems every state needs and the element container, and opens
// the pause menu.

#include "Library/Main/GameState.h"

class BaseState : public GameState
{
public:
    static constexpr int ACTION_PAUSE = 127;

    int OnMessage(int, void*) override { return 0; }
    bool Init() override;
    bool Exit() override;
    bool Update(float dt) override;
    bool SystemMessage(const char*, void*, void*) override { return false; }

    // Opens the pause menu when asked and allowed; true when it did.
    bool UpdateMenuInput();
    // False while the loading screen is active.
    bool IsPauseMenuAllowed() const;

protected:
    bool isPauseMenuAllowed = true;
};
