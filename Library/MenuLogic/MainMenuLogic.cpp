/*
 * Acts on menu messages for one chosen save slot. SelectProfile stores the slot's index in
 * selectedProfile, and the later NewGame, LoadGame and DeleteAndStartNewGame messages read it from
 * there, so the selection has to come first. Yes/no questions do not block: the code that opens
 * the box sets isMessageVisible, and a later Update picks up the answer, with isExitGameVisible
 * telling which question was asked.
 */
#include "Library/MenuLogic/MainMenuLogic.h"

#include "Library/CommonSettings.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/GameState.h"
#include "Library/Main/MainProgram.h"
#include "Library/Menu/Cursor.h"
#include "Library/Menu/Items/MenuText.h"
#include "Library/Menu/Menu.h"
#include "Library/Menu/MenuItem.h"
#include "Library/MenuLogic/FrontEndGame.h"
#include "Library/MenuLogic/MenuLogicUtil.h"
#include "Library/Message/MessageServer.h"
#include "Library/PopupMessage/PopupMessage.h"
#include "Library/Text/TextFormat.h"
#include "Library/Text/TextManager.h"

#include <cstdio>
#include <cstdlib>

using namespace MenuLogicUtil;

namespace {

FactoryRegister<MenuLogic, MainMenuLogic> registerMainMenuLogic("MainMenuLogic");

constexpr const char* SLOT_MENU = "SaveSlotMenu";
constexpr const char* SLOT_SELECTION_MENU = "SaveSlotSelectionMenu";
constexpr const char* FILE_ERROR_MENU = "FileSystemError";
constexpr const char* PROFILE_ERROR_MENU = "ProfileErrorMenu";
constexpr const char* IN_GAME_STATE = "GameZavState";

String MainMenuText(int id) { return String(TextManager::Instance().GetText(id, 0)); }

// The slot's number as the player reads it, in the text 70060.
String SlotTitle(int slot)
{
    // Slots count from 0 in the code, so slot 0 is shown as 1 and slot 4 as 5.
    return FillTextArguments(TextManager::Instance().GetText(MainMenuLogic::TEXT_SLOT, 0), {slot + 1});
}

void SetItemText(MenuItem* item, const char* text)
{
    // TextOf gives null for a missing item or one without text, so a menu that lacks the item is
    // left as it is.
    if (MenuText* label = TextOf(item))
        label->SetText(text);
}

// Finds its menu by name instead of taking the front one, so the group can be switched whichever
// menu is in front.
void ShowHelperGroup(bool show)
{
    Menu* menu = MenuManager::Instance().GetMenu(SLOT_SELECTION_MENU);
    if (MenuItem* helper = menu != nullptr ? menu->GetItem("HelperGroup") : nullptr)
        helper->SetBoolState(MenuItem::STATE_VISIBLE, show, true);
}

} // namespace

void MainMenuLogic::Init()
{
    // The state is reset before the front menu is tested, so it happens even with no menu open. -1
    // stands for no slot selected, and clearing areProfilesPrepared lets the next CheckProfiles
    // prepare the save files again.
    selectedProfile = -1;
    areProfilesPrepared = false;
    isMessageVisible = false;
    isExitGameVisible = false;
    if (FrontMenu() == nullptr)
        return;
    for (int i = 0; i < SLOT_COUNT; ++i)
    {
        // The items are called "name0" to "name4".
        char name[24];
        std::snprintf(name, sizeof(name), "name%i", i);
        SetItemText(FrontItem(name), SlotTitle(i).c_str());
    }
}

void MainMenuLogic::InitSaveSlotSelection()
{
    if (FrontMenu() == nullptr)
        return;
    FrontEndGame& game = FrontEndGame::Get();
    for (int slot = 0; slot < SLOT_COUNT; ++slot)
    {
        // Items "Profile0" to "Profile4" receive the label of the slot with the same index.
        char name[24];
        std::snprintf(name, sizeof(name), "Profile%d", slot);
        SetItemText(FrontItem(name), game.GetSlotLabel(slot).c_str());
    }
}

void MainMenuLogic::ShowFileSystemError()
{
    FrontEndGame::Get().SetGamePaused(true, true);
    MenuManager::Instance().ShowMenu(FILE_ERROR_MENU);
}

// The slot's state decides how the new game begins: an unused slot starts at once, a damaged one
// is deleted first, and an intact one needs the player's consent. Inventory and oxygen are reset
// before that choice, so in all three cases.
void MainMenuLogic::NewProfile(int slot)
{
    FrontEndGame& game = FrontEndGame::Get();
    game.ResetInventory();
    game.ResetOxygen();
    switch (game.GetSlotState(slot))
    {
    case FrontEndGame::SLOT_UNUSED:
        game.SetCurrentProfile(slot);
        MainProgram::Instance().Switch(IN_GAME_STATE, CommonSettings::Instance().startStateParams, false);
        break;
    // DeleteAndStartNew works on selectedProfile and not on the slot parameter; the two agree
    // because the calls in this class pass selectedProfile.
    case FrontEndGame::SLOT_DAMAGED:
        DeleteAndStartNew();
        break;
    case FrontEndGame::SLOT_OK:
    {
        // The number is raised by one to match SlotTitle: with selectedProfile 2 the question
        // names slot 3.
        const String body = FillTextArguments(TextManager::Instance().GetText(TEXT_OVERWRITE_BODY, 0),
                                              {selectedProfile + 1, game.GetSlotLabel(slot).c_str()});
        PopupMessage::DisplayMessage(MainMenuText(TEXT_OVERWRITE_TITLE), body, PopupMessage::TYPE_YESNO, 1, String(),
                                     String());
        // An earlier exit question may have left this flag set; without clearing it, a Yes to
        // overwriting would leave the game instead.
        isExitGameVisible = false;
        isMessageVisible = true;
        break;
    }
    default:
        break;
    }
}

// Deletes the selected slot and goes back to NewProfile, which looks at the slot's state afresh.
// For a damaged slot 2 the path is NewProfile(2), DeleteProfile(2), then NewProfile(2) again,
// which starts the game once the slot counts as unused.
void MainMenuLogic::DeleteAndStartNew()
{
    // One try: a slot that cannot be deleted stays damaged, and the error
    // screen says why instead of trying again for ever.
    if (!FrontEndGame::Get().DeleteProfile(selectedProfile))
    {
        selectedProfile = -1;
        ShowFileSystemError();
        return;
    }
    // The selection is dropped only after this call, which needs the index.
    NewProfile(selectedProfile);
    selectedProfile = -1;
}

void MainMenuLogic::LoadGame(int slot)
{
    FrontEndGame& game = FrontEndGame::Get();
    // Both unused and damaged slots end here, before the current profile is changed.
    if (game.GetSlotState(slot) != FrontEndGame::SLOT_OK)
    {
        MenuManager::Instance().ShowMenu(PROFILE_ERROR_MENU);
        return;
    }
    game.SetCurrentProfile(slot);
    if (!game.LoadProfile(slot))
        ShowFileSystemError();
}

// Message ids are looked up by name at run time, hence the chain of tests instead of a switch.
// Returns 1 for a message it knows, even if there was nothing to do, and 0 otherwise.
int MainMenuLogic::OnMessage(int id, void* data)
{
    FrontEndGame& game = FrontEndGame::Get();
    MenuManager& menus = MenuManager::Instance();
    if (IsMessage(id, "Init"))
    {
        Init();
        return 1;
    }
    if (IsMessage(id, "CheckProfiles"))
    {
        // Without a front menu the flag stays false, so a later CheckProfiles can still do the
        // work.
        if (areProfilesPrepared || FrontMenu() == nullptr)
            return 1;
        // Set before the attempt, so a failed preparation is not repeated until Init clears the
        // flag.
        areProfilesPrepared = true;
        if (game.GetSaveStatus() == FrontEndGame::SAVE_OK)
        {
            if (!game.PrepareProfiles())
                ShowFileSystemError();
            else
                game.LoadSettings();
        }
        // The labels are filled in even when the save status or the preparation was bad.
        InitSaveSlotSelection();
        return 1;
    }
    if (IsMessage(id, "InitSaveSlotMenu"))
    {
        Menu* front = FrontMenu();
        if (front == nullptr)
            return 1;
        if (MenuItem* debug = front->GetItem("debugMenu"))
        {
            debug->SetBoolState(MenuItem::STATE_VISIBLE, false, true);
            debug->SetBoolState(MenuItem::STATE_ENABLED, false, true);
        }
        if (front->HasName(SLOT_MENU))
        {
            // Only an intact slot can be continued; OnSelectFirstButton later reads this enabled
            // state to choose between the two buttons.
            SetEnabled(front->GetItem("loadGame"), game.GetSlotState(selectedProfile) == FrontEndGame::SLOT_OK);
            const String title = SlotTitle(selectedProfile);
            const String label = game.GetSlotLabel(selectedProfile);
            const String text = String::Create("%s %s", title.c_str(), label.c_str());
            SetItemText(front->GetItem("ProfileText"), text.c_str());
        }
        return 1;
    }
    if (IsMessage(id, "OnSelectFirstButton"))
    {
        Menu* front = FrontMenu();
        MenuItem* load = front != nullptr ? front->GetItem("loadGame") : nullptr;
        // Relies on InitSaveSlotMenu having set the button's state: the selection goes to loadGame
        // if it is enabled, else to newGame.
        if (load != nullptr)
            Menu::NotifyListeners(front->rootItem,
                                  load->GetBoolState(MenuItem::STATE_ENABLED) ? "Select loadGame" : "Select newGame",
                                  nullptr);
        return 1;
    }
    if (IsMessage(id, "SelectProfile"))
    {
        const char* argument = Argument(data);
        // The argument "3" selects slot 3, and an empty one selects none. Text that is not a
        // number would give 0, the first slot, because atoi reports no errors.
        selectedProfile = *argument != 0 ? std::atoi(argument) : -1;
        game.SetCurrentProfile(selectedProfile);
        if (game.GetSlotState(selectedProfile) == FrontEndGame::SLOT_DAMAGED)
        {
            // The helper group stays hidden while the message box is up; OnCorruptMessageClosed
            // shows it again and then opens the same slot menu that other slots reach directly.
            ShowHelperGroup(false);
            PopupMessage::DisplayMessage(this, MainMenuText(TEXT_DAMAGED_TITLE), MainMenuText(TEXT_DAMAGED_BODY),
                                         PopupMessage::TYPE_OKONLY, 0, String("OnCorruptMessageClosed"), String());
        }
        else
        {
            menus.ShowMenu(SLOT_MENU);
        }
        return 1;
    }
    if (IsMessage(id, "OnCorruptMessageClosed"))
    {
        ShowHelperGroup(true);
        menus.ShowMenu(SLOT_MENU);
        return 1;
    }
    if (IsMessage(id, "NewGame"))
    {
        NewProfile(selectedProfile);
        return 1;
    }
    if (IsMessage(id, "DeleteAndStartNewGame"))
    {
        DeleteAndStartNew();
        return 1;
    }
    if (IsMessage(id, "LoadGame"))
    {
        LoadGame(selectedProfile);
        return 1;
    }
    if (IsMessage(id, "ExitQuery"))
    {
        PopupMessage::DisplayMessage(MainMenuText(TEXT_EXIT_TITLE), MainMenuText(TEXT_EXIT_BODY),
                                     PopupMessage::TYPE_YESNO, 1, String(), String());
        // Makes Update treat a Yes as leaving the game, not as overwriting a slot.
        isExitGameVisible = true;
        isMessageVisible = true;
        return 1;
    }
    if (IsMessage(id, "ExitGame"))
    {
        // Quitting from the main menu leaves for the system menu.
        MainProgram::Instance().RequestReturnToMenu();
        return 1;
    }
    if (IsMessage(id, "ShowCredits"))
    {
        Cursor::Instance().HideCursor(0.0f);
        MainProgram::Instance().Switch("CreditsState", GameState::ParamList(), false);
        game.ResetInventory();
        return 1;
    }
    return 0;
}

void MainMenuLogic::Update(float)
{
    // Any result other than Yes does nothing here.
    if (!isMessageVisible || PopupMessage::popupResult != PopupMessage::RESULT_YES)
        return;
    if (isExitGameVisible)
    {
        MessageServer& server = MessageServer::Instance();
        // Takes the same path as a real ExitGame message; null data is fine because that branch
        // never reads it.
        OnMessage(server.GetMessageId("ExitGame"), nullptr);
    }
    else
    {
        DeleteAndStartNew();
    }
    // Ends the wait, so that one Yes is not acted on again by the next call.
    isMessageVisible = false;
}
