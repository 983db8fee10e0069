#pragma once
// What each render state does on the graphics pipe. The cache's flush hands
// over single states whose value changed: a few go straight to the pipe, the
// rest mark a state group, and each dirty group is applied once from the
// cached values of all its states (the per-stage groups through the render
// device). Runs only inside a flush, under the render lock.

#include "Library/Graphics/RenderStates.h"

class RenderStatesSetter
{
public:
    // Groups: 0 depth, 1 alpha compare, 2 blending, 3 fog, 4 stage order,
    // channels and lights; per stage s: 5 + 4s colour combiner, 6 + 4s alpha
    // combiner, 7 + 4s coordinate generation, 8 + 4s sampler.
    enum Group
    {
        GROUP_DEPTH = 0,
        GROUP_ALPHA_COMPARE = 1,
        GROUP_BLEND = 2,
        GROUP_FOG = 3,
        GROUP_TEV_ORDER = 4,
        GROUP_STAGE_BASE = 5,
        GROUP_COUNT = 37,
    };
    static int ColorCombinerGroup(int stage) { return GROUP_STAGE_BASE + 4 * stage; }
    static int AlphaCombinerGroup(int stage) { return GROUP_STAGE_BASE + 1 + 4 * stage; }
    static int TextureSourceGroup(int stage) { return GROUP_STAGE_BASE + 2 + 4 * stage; }
    static int SamplerGroup(int stage) { return GROUP_STAGE_BASE + 3 + 4 * stage; }

    static void ApplySingleState(int state, RsValue value, unsigned char stage);
    static void ApplyGroupedState(int group);

    // Whether the depth compare happens before texturing (what the pipe holds).
    static bool zCompLoc;
};
