#pragma once
// The player dying: with the death clip a six-second sequence (slow motion,
// a shake, the fade to black and silence) before the death menu; without
// it, or under a screen a script has already darkened, the menu comes at once
// or after a second.

#include "Game/Player/States/PlayerBaseState.h"

class PlayerDeathState : public PlayerBaseState
{
public:
    static constexpr float SEQUENCE_TIME = 6.0f;
    static constexpr float SHORT_TIME = 1.0f;
    static constexpr float SLOW_MOTION_AT = 5.5f;
    static constexpr float SHAKE_AT = 3.4f;
    static constexpr float BLACK_AT = 2.0f;
    // A scripted fader below this counts as a dark screen.
    static constexpr float DARK_SCREEN = 0.1f;
    static constexpr const char* DEATH_SOUND = "ZAV_01/Sfx/player_foley/Dravin_Death_01";
    static constexpr const char* DEATH_MENU = "DeathMenu";

    void Init(StateSwitchParameters parameters) override;
    void Exit(StateSwitchParameters) override {}
    void Update(float dt) override;

    bool isPlayingDeathAnim = false;
    float timer = 0.0f;
    bool isMenuShown = false;
    bool playDeathAnimation = true;

private:
    void ShowDeathMenu();
};
