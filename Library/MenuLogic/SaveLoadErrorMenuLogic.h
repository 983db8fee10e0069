#pragma once
// The "FileSystemError" screen: the texts for what last went wrong with the
// save files, and the way to the console's data management to free space.

#include "Library/Menu/MenuManager.h"

class SaveLoadErrorMenuLogic : public MenuLogic
{
public:
    static constexpr const char* MENU_NAME = "FileSystemError";

    int OnMessage(int id, void* data) override;
    void Update(float) override {}
};
