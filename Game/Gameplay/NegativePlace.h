#pragma once
// The negative-place effect. Least form until the environment effects are built.

#include "Library/Base/Singleton.h"
#include "Library/Debug/CallTrace.h"

class NegativePlace : public Singleton<NegativePlace>
{
public:
    void Init() { CallTrace::Record("NegativePlace::Init"); }
    void Exit() { CallTrace::Record("NegativePlace::Exit"); }
    void Reset() { CallTrace::Record("NegativePlace::Reset"); }
    void Update(float) { CallTrace::Record("NegativePlace::Update"); }
};
