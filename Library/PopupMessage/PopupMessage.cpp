#include "Library/PopupMessage/PopupMessage.h"

#include "Library/Menu/Menu.h"
#include "Library/Menu/MenuManager.h"
#include "Library/Message/MessageServer.h"

#include <string>

void PopupMessage::DisplayMessage(const String& header, const String& message, Type type, int button,
                                  const String& onOk, const String& onCancel)
{
    Initialize(message, header, type, onOk, onCancel, nullptr);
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
    popupResult = popupType == TYPE_YESNO ? RESULT_NO : RESULT_CANCEL;
    const String commands = popupMessageOnCancel;
    SendMessage(commands.c_str());
    if (callbackObj != nullptr)
        callbackObj->OnPopupMessageClosed();
    CleanUp();
}

void PopupMessage::SendMessage(const char* commands)
{
    if (commands == nullptr || *commands == 0)
        return;
    MessageServer& server = MessageServer::Instance();
    MessageListener* listener = messageListener;
    if (listener == nullptr)
        listener = &MenuManager::Instance();
    const std::string all(commands);
    size_t start = 0;
    while (start <= all.size())
    {
        size_t end = all.find(';', start);
        if (end == std::string::npos)
            end = all.size();
        const std::string command = all.substr(start, end - start);
        start = end + 1;
        if (command.empty())
            continue;
        const size_t blank = command.find(' ');
        const std::string name = blank == std::string::npos ? command : command.substr(0, blank);
        const std::string parameter = blank == std::string::npos ? std::string() : command.substr(blank + 1);
        MenuMessage message;
        message.sender = nullptr;
        message.data = parameter.c_str();
        message.returnValue = server.SendMessage(listener, server.GetMessageId(name.c_str()), &message);
        if (message.returnValue == -1)
            break;
    }
}

void PopupMessage::CleanUp()
{
    popupHeader = String();
    popupMessage = String();
    popupMessageOnOk = String();
    popupMessageOnCancel = String();
}
