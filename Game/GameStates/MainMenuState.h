#pragma once
// The title screen, the default start state: the splash picture and a
// pulsing prompt; the confirm action (111) opens the save-slot menu once.

#include "Game/BaseState.h"

class SoundEvent;
class Texture;

class MainMenuState : public BaseState
{
public:
    static constexpr int ACTION_CONFIRM = 111;
    static constexpr int TEXT_PROMPT = 75000;
    // The controller check starts, and the fade-in ends, after this time.
    static constexpr float FADE_IN_TIME = 0.5f;

    const char* GetStateName() const override { return "MainMenuState"; }
    bool Init() override;
    bool Exit() override;
    bool Update(float dt) override;
    bool Render() override { return true; }
    bool Render2d() override;
    bool SystemMessage(const char*, void*, void*) override { return false; }
    int OnMessage(int, void*) override { return 0; }

    float timer = 0.0f;
    Texture* splashScreen = nullptr;
    SoundEvent* musicEvent = nullptr;
    bool inputEnabled = true;

private:
    void RenderTextWii();
};
