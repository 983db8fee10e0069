#pragma once
// The save menu: loads the current or a chosen slot (the load's own result
// is not examined here).

#include "Library/Menu/MenuManager.h"

class SaveGameMenuLogic : public MenuLogic
{
public:
    int OnMessage(int id, void* data) override;
    void Update(float) override {}
};
