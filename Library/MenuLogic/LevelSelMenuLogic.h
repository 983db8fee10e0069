#pragma once
// The level-select screen: collects a game state and a level number in any
// order and starts the level in that state.

#include "Library/Menu/MenuManager.h"
#include "Library/Util/String.h"

class LevelSelMenuLogic : public MenuLogic
{
public:
    int OnMessage(int id, void* data) override;
    void Update(float) override {}

    String nextLevel;
    String nextMode;
};
