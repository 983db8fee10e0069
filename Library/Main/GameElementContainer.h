#pragma once
// The registry of every live game element. Only the name lookup that element
// references use so far.

#include "Library/Base/Singleton.h"

class GameElement;

class GameElementContainer : public Singleton<GameElementContainer>
{
public:
    // The first element whose name equals name exactly; null when none.
    GameElement* Find(const char* name) const;
};
