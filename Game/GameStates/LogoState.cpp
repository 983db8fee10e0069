/*
 * Registers the logo state under its name and, on entry, turns controller 0's DPD off, sets the
 * screen fader's alpha to 0 and opens the menu that carries the sequence.
 */
#include "Game/GameStates/LogoState.h"

#include "Game/VisualFx/ScreenFader.h"
#include "Library/Input/wii/WiiInput.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Menu/MenuManager.h"

static FactoryRegister<GameState, LogoState> registerLogoState("LogoState");

void LinkLogoState() {}

bool LogoState::Init()
{
    WiiInput::Instance().EnableDPD(0, false);
    BaseState::Init();
    ScreenFader::Instance().SetAlpha(0.0f);
    MenuManager::Instance().ShowMenu("LogoScreen");
    return true;
}

bool LogoState::Update(float dt)
{
    BaseState::Update(dt);
    return true;
}
