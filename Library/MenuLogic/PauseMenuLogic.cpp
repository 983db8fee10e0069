/*
 * Runs the pause screen by answering named messages: "Init" pauses the game, "ResumeGame" closes
 * the front menu and unpauses, and "OnQuitToMainMenu" opens a yes/no popup. Leaving the level
 * takes two further messages, since "SetMode" only stores a state name in nextMode and
 * "SwitchToMode" acts on it. They must arrive in that order, because the switch empties nextMode
 * again. A handled message returns 1 and an unknown one returns 0.
 */
#include "Library/MenuLogic/PauseMenuLogic.h"

#include "Library/Debug/RunAccount.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/GameState.h"
#include "Library/Main/MainProgram.h"
#include "Library/Menu/Cursor.h"
#include "Library/Menu/Menu.h"
#include "Library/MenuLogic/FrontEndGame.h"
#include "Library/MenuLogic/MenuLogicUtil.h"
#include "Library/PopupMessage/PopupMessage.h"
#include "Library/Sound/SoundEngine.h"
#include "Library/Text/TextManager.h"

#include <string>

using namespace MenuLogicUtil;

namespace {

FactoryRegister<MenuLogic, PauseMenuLogic> registerPauseMenuLogic("PauseMenuLogic");

// Does nothing unless the account is enabled, so callers can note each step without testing first.
void NotePause(const std::string& what)
{
    RunAccount& account = RunAccount::Instance();
    if (account.IsEnabled())
        account.Note(("pause logic: " + what).c_str());
}

String PauseText(int id)
{
    return String(TextManager::Instance().GetText(id, 0));
}

} // namespace

void PauseMenuLogic::Init()
{
    FrontEndGame& game = FrontEndGame::Get();
    game.SetGamePaused(true, true);
    NotePause("game paused");
    // A last save to go back to only when the slot's file is good.
    const bool canLoad = game.GetSaveStatus() == FrontEndGame::SAVE_OK &&
                         game.GetSlotState(game.GetCurrentProfile()) == FrontEndGame::SLOT_OK;
    SetEnabled(FrontItem("loadLast"), canLoad);
}

void PauseMenuLogic::SwitchToMode()
{
    // Never a level state left paused or silent behind the switch.
    Cursor::Instance().HideCursor(0.0f);
    FrontEndGame& game = FrontEndGame::Get();
    game.SetGamePaused(false, false);
    SoundEngine::Instance().SetMasterVolume(0.0f, 0.0f);
    NotePause(std::string("game resumed, switching to ") + nextMode.c_str());
    MainProgram::Instance().Switch(nextMode.c_str(), GameState::ParamList(), false);
    game.ResetInventory();
    // Emptied only after Switch has been given the name, so that a later "SwitchToMode" does not
    // reuse this target.
    nextMode = String();
}

int PauseMenuLogic::OnMessage(int id, void* data)
{
    if (IsMessage(id, "Init"))
    {
        Cursor::Instance().ShowCursor(CURSOR_FADE);
        Init();
        return 1;
    }
    if (IsMessage(id, "ResumeGame"))
    {
        // The front menu may be null; then nothing is closed, but the cursor still goes and the
        // game still resumes.
        CheckDisc();
        if (Menu* front = FrontMenu())
            MenuManager::Instance().CloseMenu(front->GetName(), 0);
        Cursor::Instance().HideCursor(CURSOR_FADE);
        FrontEndGame::Get().SetGamePaused(false, false);
        NotePause("game resumed");
        return 1;
    }
    // The game stays paused while the popup is up. The Yes command is built as "SetMode
    // MainMenuState;SwitchToMode", which puts the storing of the name before its use.
    if (IsMessage(id, "OnQuitToMainMenu"))
    {
        CheckDisc();
        popuptype = PT_QUITMAIN;
        // Yes comes back as "SetMode" and "SwitchToMode"; No is preselected.
        PopupMessage::DisplayMessage(this, PauseText(TEXT_QUIT_TITLE), PauseText(TEXT_QUIT_BODY),
                                     PopupMessage::TYPE_YESNO, 1,
                                     String((std::string("SetMode ") + TITLE_STATE + ";SwitchToMode").c_str()),
                                     String());
        return 1;
    }
    if (IsMessage(id, "SetMode"))
    {
        nextMode = Argument(data);
        return 1;
    }
    if (IsMessage(id, "SwitchToMode"))
    {
        CheckDisc();
        SwitchToMode();
        return 1;
    }
    return 0;
}
