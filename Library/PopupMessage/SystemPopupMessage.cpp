/*
 * Stores the notice's texts and shows or updates its menu. A first call opens the menu, and the
 * menu logic fills in the texts on "InitSystemMessage"; a call while the menu is loaded sets the
 * message variable directly, because no new opening would read it.
 */
#include "Library/PopupMessage/SystemPopupMessage.h"

#include "Library/Menu/Menu.h"
#include "Library/Menu/MenuManager.h"
#include "Library/Message/MessageServer.h"

void SystemPopupMessage::DisplaySystemMessage(const String& text)
{
    Initialize(text, String());
    MenuManager& menus = MenuManager::Instance();
    if (Menu* menu = menus.GetMenu(MENU_NAME); menu != nullptr && menus.IsMenuLoaded(MENU_NAME))
    {
        menu->SetVariable("%message%", popupMessage.c_str());
        return;
    }
    menus.ShowMenu(MENU_NAME);
}

void SystemPopupMessage::HideSystemMessage()
{
    MessageServer& server = MessageServer::Instance();
    // Sends the message the menu logic handles for OK, so closing the menu and freeing the texts
    // happen in one place.
    server.SendMessage(&MenuManager::Instance(), server.GetMessageId("OkSystemMessage"), nullptr);
}

void SystemPopupMessage::Initialize(const String& message, const String& header)
{
    popupMessage = message;
    popupHeader = header;
}

void SystemPopupMessage::CleanUp()
{
    popupHeader = String();
    popupMessage = String();
}
