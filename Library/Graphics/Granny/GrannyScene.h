#pragma once
// Helpers of the animation kit's scenes.

#include "Library/Util/String.h"

class GrannyScene
{
public:
    // The file name without its folders and extension: the name under which
    // a model keeps the tracker of an animation file.
    static String CreateTrackerName(const char* fileName);
};
