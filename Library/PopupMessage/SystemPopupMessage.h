#pragma once
// The system message popup (a menu with one text). Least form until the popups
// are built: it keeps the text shown.

#include "Library/Debug/CallTrace.h"
#include "Library/Util/String.h"

class SystemPopupMessage
{
public:
    static void DisplaySystemMessage(const String& text)
    {
        CallTrace::Record("SystemPopupMessage::DisplaySystemMessage");
        shownText = text;
        isShown = true;
    }
    static void HideSystemMessage()
    {
        CallTrace::Record("SystemPopupMessage::HideSystemMessage");
        isShown = false;
    }
    static void CleanUp()
    {
        CallTrace::Record("SystemPopupMessage::CleanUp");
        isShown = false;
    }
    static inline bool isShown = false;
    static inline String shownText;
};
