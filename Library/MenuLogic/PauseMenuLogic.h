#pragma once
// The pause screen over a running level: pauses the game while it shows
// (offering "Load last save" only when the current slot holds a good save),
// resumes it, and asks before leaving for the title screen. Every choice
// checks the disc first.

#include "Library/Menu/MenuManager.h"
#include "Library/Util/String.h"

class PauseMenuLogic : public MenuLogic
{
public:
    enum PopupType
    {
        PT_NONE = 0,
        PT_LASTSAVE = 1,
        PT_QUIT = 2,
        PT_QUITMAIN = 3,
    };
    static constexpr float CURSOR_FADE = 0.5f;
    static constexpr const char* TITLE_STATE = "MainMenuState";
    static constexpr int TEXT_QUIT_TITLE = 70400;
    static constexpr int TEXT_QUIT_BODY = 70401;

    int OnMessage(int id, void* data) override;
    void Update(float) override {}

    void Init();
    // Leaves the level for the state named by the last "SetMode".
    void SwitchToMode();

    String nextMode;
    PopupType popuptype = PT_NONE;
};
