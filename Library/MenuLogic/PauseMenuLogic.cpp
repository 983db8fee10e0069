#include "Library/MenuLogic/PauseMenuLogic.h"

#include "Library/Debug/RunAccount.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/GameState.h"
#include "Library/Main/MainProgram.h"
#include "Library/Menu/Cursor.h"
#include "Library/Menu/Menu.h"
#include "Library/MenuLogic/FrontEndGame.h"
#include "Library/MenuLogic/MenuLogicUtil.h"
#include "Library/Sound/SoundEngine.h"

#include <string>

using namespace MenuLogicUtil;

namespace {

FactoryRegister<MenuLogic, PauseMenuLogic> registerPauseMenuLogic("PauseMenuLogic");

void NotePause(const std::string& what)
{
    RunAccount& account = RunAccount::Instance();
    if (account.IsEnabled())
        account.Note(("pause logic: " + what).c_str());
}

} // namespace

void PauseMenuLogic::Init()
{
    FrontEndGame::Get().SetGamePaused(true, true);
    NotePause("game paused");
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
        if (Menu* front = FrontMenu())
            MenuManager::Instance().CloseMenu(front->GetName(), 0);
        Cursor::Instance().HideCursor(CURSOR_FADE);
        FrontEndGame::Get().SetGamePaused(false, false);
        NotePause("game resumed");
        return 1;
    }
    if (IsMessage(id, "OnQuitToMainMenu"))
    {
        // Straight on, as a Yes to the quit question would.
        nextMode = TITLE_STATE;
        SwitchToMode();
        return 1;
    }
    if (IsMessage(id, "SetMode"))
    {
        nextMode = Argument(data);
        return 1;
    }
    if (IsMessage(id, "SwitchToMode"))
    {
        SwitchToMode();
        return 1;
    }
    return 0;
}
