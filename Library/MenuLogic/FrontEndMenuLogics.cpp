// The level-select, save-menu and file-error logics.
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/GameState.h"
#include "Library/Main/MainProgram.h"
#include "Library/Main/wii/MainWii.h"
#include "Library/Menu/Menu.h"
#include "Library/MenuLogic/FrontEndGame.h"
#include "Library/MenuLogic/LevelSelMenuLogic.h"
#include "Library/MenuLogic/MenuLogicUtil.h"
#include "Library/MenuLogic/SaveGameMenuLogic.h"
#include "Library/MenuLogic/SaveLoadErrorMenuLogic.h"
#include "Library/Text/TextFormat.h"
#include "Library/Text/TextManager.h"

#include <cstdlib>

using namespace MenuLogicUtil;

namespace {

FactoryRegister<MenuLogic, LevelSelMenuLogic> registerLevelSelMenuLogic("LevelSelMenuLogic");
FactoryRegister<MenuLogic, SaveGameMenuLogic> registerSaveGameMenuLogic("SaveGameMenuLogic");
FactoryRegister<MenuLogic, SaveLoadErrorMenuLogic> registerSaveLoadErrorMenuLogic("SaveLoadErrorMenuLogic");

constexpr const char* SAVE_MENU_NAME = "SaveGameMenu";

} // namespace

// SetMode and SetLevel only remember their arguments, and StartLevel uses both, so a menu has to
// send them before it. Each command answers 1; other messages get 0 and go on to the next logic.
int LevelSelMenuLogic::OnMessage(int id, void* data)
{
    if (IsMessage(id, "SetMode"))
    {
        nextMode = Argument(data);
        return 1;
    }
    if (IsMessage(id, "SetLevel"))
    {
        nextLevel = Argument(data);
        return 1;
    }
    if (IsMessage(id, "StartLevel"))
    {
        // The level arrives as text: "3" gives 3, while text without a leading number gives 0.
        const int level = std::atoi(nextLevel.c_str());
        MainProgram::Instance().Switch(nextMode.c_str(), GameState::ParamEntry::CreateLevelStart(level), false);
        // Cleared once used, so a later StartLevel does not inherit this choice.
        nextLevel = String();
        nextMode = String();
        return 1;
    }
    return 0;
}

// Both commands close the save menu before asking the game to load, and differ only in the slot:
// the current profile, or the number in the command's argument. Flags of 0 let the hide effect
// play and leave the closing to a later menu update.
int SaveGameMenuLogic::OnMessage(int id, void* data)
{
    FrontEndGame& game = FrontEndGame::Get();
    if (IsMessage(id, "LoadCurrentProfile"))
    {
        MenuManager::Instance().CloseMenu(SAVE_MENU_NAME, 0);
        game.LoadProfile(game.GetCurrentProfile());
        return 1;
    }
    if (IsMessage(id, "LoadProfile"))
    {
        MenuManager::Instance().CloseMenu(SAVE_MENU_NAME, 0);
        game.LoadProfile(std::atoi(Argument(data)));
        return 1;
    }
    return 0;
}

int SaveLoadErrorMenuLogic::OnMessage(int id, void*)
{
    if (IsMessage(id, "InitFileSystemError"))
    {
        // Zeros stand in until the game fills the ids; blocks is a number to print in the body
        // text, not a text id.
        int title = 0, body = 0, blocks = 0, button = 0;
        FrontEndGame::Get().GetErrorTextIDs(title, body, blocks, button);
        // The variables belong to the menu, so it must be loaded by now. If it is not, nothing is
        // filled in, but the command still counts as handled.
        if (Menu* menu = MenuManager::Instance().GetMenu(MENU_NAME))
        {
            TextManager& texts = TextManager::Instance();
            menu->SetVariable("%MessageBoxTitle%", texts.GetText(title, 0));
            menu->SetVariable("%MessageBoxBody%", FillTextArguments(texts.GetText(body, 0), {blocks}).c_str());
            menu->SetVariable("%return%", texts.GetText(button, 0));
        }
        return 1;
    }
    if (IsMessage(id, "OnReturn"))
    {
        ReturnToDataManager();
        return 1;
    }
    return 0;
}
