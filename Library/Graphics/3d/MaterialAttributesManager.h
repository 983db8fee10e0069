#pragma once
// The render attributes of every material. Least form until the rendering core is
// built; the game creates it during start-up.

#include "Library/Base/Singleton.h"
#include "Library/Debug/CallTrace.h"

class MaterialAttributesManager : public Singleton<MaterialAttributesManager>
{
public:
    void Reset() { CallTrace::Record("MaterialAttributesManager::Reset"); }
};
