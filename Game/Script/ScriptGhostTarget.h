#pragma once
// The ghost-entity part of the element a script names: scripts act on enemies
// and rippable elements only, never on another object that happens to be a
// ghost entity.

#include "Game/Enemy/Enemy.h"
#include "Game/GameElements/RippableElement.h"

inline GhostEntity* GetScriptGhostEntity(GameElement* element)
{
    if (auto* enemy = dynamic_cast<Enemy*>(element))
        return enemy;
    if (auto* rippable = dynamic_cast<RippableElement*>(element))
        return rippable;
    return nullptr;
}
