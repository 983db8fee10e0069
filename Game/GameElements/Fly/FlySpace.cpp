/*
 * Keeps each space on the manager's list from construction until destruction.
 */
#include "Game/GameElements/Fly/FlySpace.h"

#include "Game/GameElements/Fly/FlyManager.h"

FlySpace::FlySpace()
{
    FlyManager::Instance().RegisterSpace(this);
}

FlySpace::~FlySpace()
{
    FlyManager::Instance().UnregisterSpace(this);
}
