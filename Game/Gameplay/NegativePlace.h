#pragma once
// The negative-place effect. Least form until the environment effects are built.

#include "Library/Base/Singleton.h"
#include "Library/Debug/CallTrace.h"
#include "Library/Util/Fader.h"

class NegativePlace : public Singleton<NegativePlace>
{
public:
    void Init() { CallTrace::Record("NegativePlace::Init"); }
    void Exit() { CallTrace::Record("NegativePlace::Exit"); }
    void Reset() { CallTrace::Record("NegativePlace::Reset"); }
    void Update(float) { CallTrace::Record("NegativePlace::Update"); }

    // What the player's cameras read until the effect is built: whether it runs, the scripted base
    // intensity (without the enemies' additions) and the view's roll at full intensity.
    bool isActive = false;
    Fader intensity;
    float maxCameraTilt = 0.0523599f;
};
