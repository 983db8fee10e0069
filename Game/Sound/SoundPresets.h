#pragma once
// Named sound presets ("Sound Presets" of the "Sound" cast). Least form until
// they are built.

#include "Library/Base/Object.h"
#include "Library/Base/Singleton.h"

class SoundPresets : public Singleton<SoundPresets>, public Object
{
public:
    const char* GetClassName() const override { return "SoundPresets"; }
};
