#pragma once
// The developer's on-screen debug display ("Debug Display" of the "Misc" cast).
// Nothing of it exists in this build; its serialization is empty.

#include "Library/Base/Object.h"
#include "Library/Base/Singleton.h"

class DebugDisplay : public Singleton<DebugDisplay>, public Object
{
public:
    const char* GetClassName() const override { return "DebugDisplay"; }
};
