#pragma once
// A system notice with one OK button on the "SystemMessage" screen, used by
// the main program for controller and disc problems.

#include "Library/Util/String.h"

class SystemPopupMessage
{
public:
    static constexpr const char* MENU_NAME = "SystemMessage";

    // While the notice is up only its message text changes.
    static void DisplaySystemMessage(const String& text);
    static void HideSystemMessage();
    static void Initialize(const String& message, const String& header);
    static void CleanUp();

    static inline String popupHeader;
    static inline String popupMessage;
};
