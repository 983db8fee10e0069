#pragma once
// The scripts of an engine element. The script core belongs to the game,
// which registers how an element's script list is made; without it an engine
// element has no scripts.

#include "Library/Base/Object.h"

class GameElement;
class GameEvent;
class Scripts;

class ElementScripts : public Object
{
public:
    using Maker = ElementScripts* (*)(GameElement* owner);

    virtual void OnEvent(const GameEvent& event) = 0;
    virtual void Reset() = 0;
    // The game's script list behind this interface.
    virtual Scripts* GetScripts() = 0;

    // Returns the maker it replaces.
    static Maker SetMaker(Maker maker);
    // A new list for the owner; null when no maker is registered.
    static ElementScripts* Create(GameElement* owner);
};
