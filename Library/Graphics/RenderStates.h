#pragma once
// Fixed-function settings as numbered render states with 32-bit values, a
// process-wide cache of the requested values and the undo stack shared by
// the buffers that record changes and restore them newest first.
//
// Only the simple states exist so far; the per-stage states, the flush to the
// graphics pipe and locking come with the rendering core.

#include "Library/Util/Color.h"

#include <cstdint>

class RenderStates
{
public:
    enum State
    {
        CULLING = 0,
        ZTEST = 1,
        ZWRITE = 2,
        ZCOMPARE = 3,
        ALPHA_TEST = 4,
        ALPHA_COMPARE = 5,
        ALPHA_REFERENCE = 6,
        ALPHA_BLENDING = 7,
        SOURCE_BLEND = 8,
        DESTINATION_BLEND = 9,
        FOG = 10,
        FOG_MODE = 11,
        FOG_COLOR = 12,
        FOG_START = 13,
        FOG_END = 14,
        DEPTHBIAS = 15,
        DITHERING = 16,
        POINT_SIZE = 17,
        COLOR_WRITE = 18,
        ALPHA_WRITE = 19,
        LIGHTING = 20,
        AMBIENT = 21,
        SIMPLE_COUNT = 22,
    };

    enum FogMode
    {
        FOGMODE_LINEAR = 2,
        FOGMODE_EXP = 4,
        FOGMODE_EXP_SQR = 5,
        FOGMODE_INV_EXP = 6,
        FOGMODE_INV_EXP_SQR = 7,
    };

    // A8R8G8B8, each channel x 255 truncated.
    static uint32_t PackColor(const Color& color);
    static uint32_t FloatBits(float value);
    static float BitsToFloat(uint32_t bits);
};

class RenderStatesCache
{
public:
    // Every state back to its default value.
    static void InitDefaults();
    static void Set(RenderStates::State state, uint32_t value);
    static uint32_t Get(RenderStates::State state);
    static float GetFloat(RenderStates::State state) { return RenderStates::BitsToFloat(Get(state)); }
};

// Records every change it makes; Reset restores them all, newest first. A
// buffer must be Reset before it goes away, or its changes stay.
class RenderStatesBuffer
{
public:
    static constexpr int STACK_SIZE = 2048;

    void Set(RenderStates::State state, int value) { SetRaw(state, static_cast<uint32_t>(value)); }
    void Set(RenderStates::State state, float value) { SetRaw(state, RenderStates::FloatBits(value)); }
    void Set(RenderStates::State state, const Color& value) { SetRaw(state, RenderStates::PackColor(value)); }
    void Reset();
    int GetNumStates() const { return numStates; }

private:
    void SetRaw(RenderStates::State state, uint32_t value);

    int numStates = 0;
};
