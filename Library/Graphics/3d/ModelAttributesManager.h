#pragma once
// The render attributes of every model. Least form until the rendering core is
// built; the game creates it during start-up.

#include "Library/Base/Singleton.h"
#include "Library/Debug/CallTrace.h"

class ModelAttributesManager : public Singleton<ModelAttributesManager>
{
public:
    void Reset() { CallTrace::Record("ModelAttributesManager::Reset"); }
};
