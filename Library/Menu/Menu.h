#pragma once
// A menu shown by the menu manager. Least form until the menu framework is
// built: its name and whether it covers the screen.

#include "Library/Util/String.h"

class Menu
{
public:
    explicit Menu(const char* name_) : name(name_) {}

    String name;
    bool isFullScreen = false;
};
