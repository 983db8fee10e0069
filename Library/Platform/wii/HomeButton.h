#pragma once
// The console's home-button menu. Least body until it is built: never shown.

#include "Library/Base/Singleton.h"

class HomeButton : public Singleton<HomeButton>
{
public:
    bool IsShown() const { return false; }
};
