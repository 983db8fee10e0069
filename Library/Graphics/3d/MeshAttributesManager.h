#pragma once
// The render attributes of every mesh. Least form until the rendering core is
// built; the game creates it during start-up.

#include "Library/Base/Singleton.h"
#include "Library/Debug/CallTrace.h"

class MeshAttributesManager : public Singleton<MeshAttributesManager>
{
public:
    void Reset() { CallTrace::Record("MeshAttributesManager::Reset"); }
};
