/*
 * Connects the two popup screens with the static state of PopupMessage and SystemPopupMessage.
 * OnMessage compares the incoming id with message names: the init messages copy the stored texts
 * into menu variables, and the button messages close the menu and pass the answer on. The popup
 * classes must have stored their texts before the init message arrives, since this is when they
 * are read.
 */
#include "Library/PopupMessage/PopupMessageMenuLogic.h"

#include "Library/Main/FactoryRegister.h"
#include "Library/Menu/Menu.h"
#include "Library/Menu/MenuItem.h"
#include "Library/Message/MessageServer.h"
#include "Library/PopupMessage/PopupMessage.h"
#include "Library/PopupMessage/SystemPopupMessage.h"
#include "Library/Text/TextManager.h"

namespace {

// An object at namespace scope, so its constructor does the registration during static
// initialisation, without a call from the code below.
FactoryRegister<MenuLogic, PopupMessageMenuLogic> registerPopupMessageMenuLogic("PopupMessageMenuLogic");

// A name that the menu does not contain is skipped without an error.
void HideItem(Menu* menu, const char* name)
{
    if (MenuItem* item = menu->GetItem(name))
    {
        item->SetBoolState(MenuItem::STATE_VISIBLE, false, true);
        item->SetBoolState(MenuItem::STATE_ENABLED, false, true);
    }
}

const char* PopupText(int id) { return TextManager::Instance().GetText(id, 0); }

} // namespace

void PopupMessageMenuLogic::InitPopupMessage()
{
    Menu* menu = MenuManager::Instance().GetMenu(PopupMessage::MENU_NAME);
    if (menu == nullptr)
        return;
    if (!PopupMessage::onBackAllowed)
        menu->SetEventCommand(Menu::ET_BACK, "");
    if (!PopupMessage::showHelper)
        HideItem(menu, "HelperGroup");
    menu->SetVariable("%message%", PopupMessage::popupMessage.c_str());
    menu->SetVariable("%header%", PopupMessage::popupHeader.c_str());
    // The type selects the button captions and which buttons remain. Yes/no reuses the ok and
    // cancel buttons with other captions, so both kinds of popup answer through the same two
    // messages.
    switch (PopupMessage::popupType)
    {
    case PopupMessage::TYPE_OKCANCEL:
        menu->SetVariable("%ok%", PopupText(PopupMessage::TEXT_OK));
        menu->SetVariable("%cancel%", PopupText(PopupMessage::TEXT_CANCEL));
        break;
    case PopupMessage::TYPE_OKONLY:
        menu->SetVariable("%ok%", PopupText(PopupMessage::TEXT_OK));
        if (MenuItem* ok = menu->GetItem("okButton"))
        {
            // The alignment is changed before UpdateAlignedRect so that the rectangle is worked
            // out from the centred setting; the single button then has no partner beside it.
            ok->alignment.leftAlign = Align2d::COORD_ALIGN_CENTER;
            ok->UpdateAlignedRect();
        }
        HideItem(menu, "cancelButton");
        break;
    case PopupMessage::TYPE_YESNO:
        menu->SetVariable("%ok%", PopupText(PopupMessage::TEXT_YES));
        menu->SetVariable("%cancel%", PopupText(PopupMessage::TEXT_NO));
        break;
    case PopupMessage::TYPE_NOTHING:
        HideItem(menu, "okButton");
        HideItem(menu, "cancelButton");
        // Both buttons are hidden by now, so no item should stay selected.
        menu->DeselectAll();
        break;
    }
}

// Returns 1 for a message it has dealt with, even if the menu was not found, and 0 for one it
// leaves alone.
int PopupMessageMenuLogic::OnMessage(int id, void*)
{
    MessageServer& server = MessageServer::Instance();
    MenuManager& menus = MenuManager::Instance();
    if (id == server.GetMessageId("InitSystemMessage"))
    {
        if (Menu* menu = menus.GetMenu(SystemPopupMessage::MENU_NAME))
        {
            menu->SetVariable("%message%", SystemPopupMessage::popupMessage.c_str());
            menu->SetVariable("%header%", SystemPopupMessage::popupHeader.c_str());
        }
        return 1;
    }
    if (id == server.GetMessageId("InitPopupMessage"))
    {
        InitPopupMessage();
        return 1;
    }
    if (id == server.GetMessageId("OnSelectButton"))
    {
        Menu* menu = menus.GetMenu(PopupMessage::MENU_NAME);
        if (menu != nullptr && menu->rootItem != nullptr)
        {
            // Any default other than 0 means the cancel button, except on an ok-only popup, where
            // that button is hidden. Default 1 thus selects cancelButton for TYPE_YESNO but
            // okButton for TYPE_OKONLY.
            const bool ok = PopupMessage::defaultButton == 0 || PopupMessage::popupType == PopupMessage::TYPE_OKONLY;
            Menu::NotifyListeners(menu->rootItem, ok ? "Select okButton" : "Select cancelButton", nullptr);
        }
        return 1;
    }
    if (id == server.GetMessageId("OkPopupMessage"))
    {
        // The menu is closed before OnOk sends the commands, because they may open the next popup
        // under the same menu name; closing afterwards would hit that one. Cancelling keeps the
        // same order.
        menus.CloseMenu(PopupMessage::MENU_NAME, CLOSE_POPUP_FLAGS);
        PopupMessage::OnOk();
        return 1;
    }
    if (id == server.GetMessageId("OkSystemMessage"))
    {
        menus.CloseMenu(SystemPopupMessage::MENU_NAME, CLOSE_SYSTEM_FLAGS);
        SystemPopupMessage::CleanUp();
        return 1;
    }
    if (id == server.GetMessageId("CancelPopupMessage"))
    {
        // An ok-only popup cannot be cancelled: the message is reported as not handled, and the
        // popup stays open with its result unchanged.
        if (PopupMessage::popupType == PopupMessage::TYPE_OKONLY)
            return 0;
        menus.CloseMenu(PopupMessage::MENU_NAME, CLOSE_POPUP_FLAGS);
        PopupMessage::OnCancel();
        return 1;
    }
    return 0;
}
