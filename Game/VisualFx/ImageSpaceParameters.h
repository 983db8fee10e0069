#pragma once
// The tuning of the image-space effects. Least form until the visual effects
// are built.

#include "Library/Debug/CallTrace.h"

class ImageSpaceParameters
{
public:
    static void AddToGlobalCast() { CallTrace::Record("ImageSpaceParameters::AddToGlobalCast"); }
    static void AddToLevelCast() { CallTrace::Record("ImageSpaceParameters::AddToLevelCast"); }
};
