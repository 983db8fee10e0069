/*
 * Keeps one registered maker for the whole program; Create calls it for each owner, so SetMaker
 * must run first.
 */
#include "Library/GameElements/ElementScripts.h"

namespace
{

ElementScripts::Maker registeredMaker = nullptr;

} // namespace

ElementScripts::Maker ElementScripts::SetMaker(Maker maker)
{
    const Maker previous = registeredMaker;
    registeredMaker = maker;
    return previous;
}

ElementScripts* ElementScripts::Create(GameElement* owner)
{
    return registeredMaker != nullptr ? registeredMaker(owner) : nullptr;
}
