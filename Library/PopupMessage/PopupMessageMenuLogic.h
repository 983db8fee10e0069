#pragma once
// The logic of the "PopupMessage" and "SystemMessage" screens: fills their
// variables when they open and turns their button messages into the popups'
// answers.

#include "Library/Menu/MenuManager.h"

class PopupMessageMenuLogic : public MenuLogic
{
public:
    static constexpr int CLOSE_POPUP_FLAGS = 0;
    static constexpr int CLOSE_SYSTEM_FLAGS = 5;

    int OnMessage(int id, void* data) override;
    void Update(float) override {}

private:
    void InitPopupMessage();
};
