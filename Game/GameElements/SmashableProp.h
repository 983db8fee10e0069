#pragma once
// A prop that breaks. Least form until the props are built.

#include "Library/Debug/CallTrace.h"

class Ray;
class Vector3;

class SmashableProp
{
public:
    static void OneTimeInit() { CallTrace::Record("SmashableProp::OneTimeInit"); }
    static void OneTimeExit() { CallTrace::Record("SmashableProp::OneTimeExit"); }
    // Least form until the props are built: no smashable prop is met.
    static bool CheckCollision(const Ray&, Vector3&) { return false; }
};
