#pragma once
// Set-up and teardown of the animation kit. Least form until the animation
// wrappers are built.

#include "Library/Debug/CallTrace.h"

class Granny
{
public:
    static void Init() { CallTrace::Record("Granny::Init"); }
    static void Exit() { CallTrace::Record("Granny::Exit"); }
};
