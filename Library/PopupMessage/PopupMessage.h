#pragma once
// The game's popup messages. Least form until the popups are built.

#include "Library/Debug/CallTrace.h"

class PopupMessage
{
public:
    static void CleanUp() { CallTrace::Record("PopupMessage::CleanUp"); }
};
