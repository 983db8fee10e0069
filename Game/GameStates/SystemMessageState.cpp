/*
 * Sets the system-message pause on entry and clears it on exit, so the two calls must stay paired.
 * Each update runs the menus before the main-flag check, because that check can end the state.
 */
#include "Game/GameStates/SystemMessageState.h"

#include "Game/GameSettings.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/MainProgram.h"
#include "Library/Menu/MenuManager.h"

static FactoryRegister<GameState, SystemMessageState> registerSystemMessageState("SystemMessageState");

void LinkSystemMessageState() {}

bool SystemMessageState::Init()
{
    GameSettings::Instance().SetGamePausedBecauseOfSystemMessage(true);
    return true;
}

bool SystemMessageState::Exit()
{
    GameSettings::Instance().SetGamePausedBecauseOfSystemMessage(false);
    return true;
}

bool SystemMessageState::Update(float dt)
{
    MenuManager::Instance().Update(dt);
    // May remove this state; nothing of it is touched afterwards.
    MainProgram::Instance().CheckMainFlags(dt);
    return true;
}
