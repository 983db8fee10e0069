#pragma once
// The base of every game element. Only what element references need so far:
// an element is a named object.

#include "Library/Base/Object.h"

class GameElement : public Object
{
};
