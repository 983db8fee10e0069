/*
 * Keeps the texts, type and answer of the current popup in static members and sends out the
 * commands that belong to the answer. DisplayMessage fills the members through Initialize and then
 * shows the menu, whose logic reads them. A button press comes back through OnOk or OnCancel,
 * which record the result, send the command string, tell the callback and free the texts.
 */
#include "Library/PopupMessage/PopupMessage.h"

#include "Library/Menu/Menu.h"
#include "Library/Menu/MenuManager.h"

void PopupMessage::DisplayMessage(const String& header, const String& message, Type type, int button,
                                  const String& onOk, const String& onCancel)
{
    Initialize(message, header, type, onOk, onCancel, nullptr);
    // Must come after Initialize, which sets the default button back to 0; the same holds for the
    // listener in the overload below, which Initialize sets to null.
    defaultButton = button;
    MenuManager::Instance().ShowMenu(MENU_NAME);
}

void PopupMessage::DisplayMessage(MessageListener* listener, const String& header, const String& message, Type type,
                                  int button, const String& onOk, const String& onCancel)
{
    Initialize(message, header, type, onOk, onCancel, nullptr);
    defaultButton = button;
    messageListener = listener;
    MenuManager::Instance().ShowMenu(MENU_NAME);
}

void PopupMessage::Initialize(const String& message, const String& header, Type type, const String& onOk,
                              const String& onCancel, PopupMessageCallback* callback)
{
    popupMessage = message;
    popupHeader = header;
    popupType = type;
    popupMessageOnOk = onOk;
    popupMessageOnCancel = onCancel;
    callbackObj = callback;
    popupResult = RESULT_NONE_YET;
    defaultButton = 0;
    messageListener = nullptr;
    onBackAllowed = true;
    showHelper = true;
}

void PopupMessage::OnOk()
{
    popupResult = popupType == TYPE_YESNO ? RESULT_YES : RESULT_OK;
    // The commands may open the next popup: send a copy.
    const String commands = popupMessageOnOk;
    SendMessage(commands.c_str());
    if (callbackObj != nullptr)
        callbackObj->OnPopupMessageClosed();
    CleanUp();
}

void PopupMessage::OnCancel()
{
    // The type decides how the same button is reported: cancel on a yes/no popup gives RESULT_NO,
    // on the other types RESULT_CANCEL.
    popupResult = popupType == TYPE_YESNO ? RESULT_NO : RESULT_CANCEL;
    const String commands = popupMessageOnCancel;
    SendMessage(commands.c_str());
    if (callbackObj != nullptr)
        callbackObj->OnPopupMessageClosed();
    CleanUp();
}

void PopupMessage::SendMessage(const char* commands)
{
    // A popup without commands for this button sends nothing; the caller then learns the answer
    // from the result or the callback.
    if (commands == nullptr || *commands == 0)
        return;
    MessageListener* listener = messageListener;
    // Popups shown without a listener of their own have their commands sent to the menu manager.
    if (listener == nullptr)
        listener = &MenuManager::Instance();
    Menu::SendCommands(listener, nullptr, commands, nullptr);
}

void PopupMessage::CleanUp()
{
    popupHeader = String();
    popupMessage = String();
    popupMessageOnOk = String();
    popupMessageOnCancel = String();
}
