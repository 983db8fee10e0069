#include "Library/Main/GameElementContainer.h"

// No element registers yet, so no name is found.
GameElement* GameElementContainer::Find(const char*) const
{
    return nullptr;
}
