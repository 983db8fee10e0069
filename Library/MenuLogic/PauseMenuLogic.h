#pragma once
// The pause screen over a running level: pauses the game while it shows,
// resumes it, and leaves for the title screen.
// Least form until the quit question and the disc checks come: quitting goes to the title without asking.

#include "Library/Menu/MenuManager.h"
#include "Library/Util/String.h"

class PauseMenuLogic : public MenuLogic
{
public:
    static constexpr float CURSOR_FADE = 0.5f;
    static constexpr const char* TITLE_STATE = "MainMenuState";

    int OnMessage(int id, void* data) override;
    void Update(float) override {}

    void Init();
    // Leaves the level for the state named by the last "SetMode".
    void SwitchToMode();

    String nextMode;
};
