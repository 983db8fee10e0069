#pragma once
// Immediate-mode drawing. Least form until the rendering core is built.

#include "Library/Debug/CallTrace.h"

class RenderImmediate
{
public:
    static void Init() { CallTrace::Record("RenderImmediate::Init"); }
    static void Exit() { CallTrace::Record("RenderImmediate::Exit"); }
};
