#pragma once
// The water shader, which takes the level's water settings when it starts.
// Least form until the visual effects are built.

#include "Library/Debug/CallTrace.h"

class WaterShader
{
public:
    static void Init() { CallTrace::Record("WaterShader::Init"); }
    static void Exit() { CallTrace::Record("WaterShader::Exit"); }
};
