#include "Library/Graphics/RenderStates.h"

#include "Library/Debug/Debug.h"

#include <cstring>

namespace
{
uint32_t g_values[RenderStates::SIMPLE_COUNT];
bool g_initialized = false;

struct StackState
{
    RenderStates::State state;
    uint32_t originalValue;
};
StackState g_stack[RenderStatesBuffer::STACK_SIZE];
int g_stackIndex = -1;

bool IsSimple(RenderStates::State state)
{
    return state >= 0 && state < RenderStates::SIMPLE_COUNT;
}

void EnsureDefaults()
{
    if (!g_initialized)
        RenderStatesCache::InitDefaults();
}
} // namespace

uint32_t RenderStates::PackColor(const Color& color)
{
    const auto channel = [](float c) { return static_cast<uint32_t>(static_cast<int>(c * 255.0f)) & 0xFFu; };
    return channel(color.alpha) << 24 | channel(color.red) << 16 | channel(color.green) << 8 |
           channel(color.blue);
}

uint32_t RenderStates::FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float RenderStates::BitsToFloat(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void RenderStatesCache::InitDefaults()
{
    using R = RenderStates;
    const uint32_t defaults[R::SIMPLE_COUNT] = {
        2,                               // CULLING: back
        1,                               // ZTEST
        1,                               // ZWRITE
        3,                               // ZCOMPARE: less or equal
        0,                               // ALPHA_TEST
        6,                               // ALPHA_COMPARE: greater or equal
        128,                             // ALPHA_REFERENCE
        1,                               // ALPHA_BLENDING: blend
        4,                               // SOURCE_BLEND: source alpha
        5,                               // DESTINATION_BLEND: inverse source alpha
        0,                               // FOG
        R::FOGMODE_LINEAR,               // FOG_MODE
        R::PackColor(Color(1, 1, 1, 1)), // FOG_COLOR
        R::FloatBits(1.0f),              // FOG_START
        R::FloatBits(100.0f),            // FOG_END
        R::FloatBits(0.0f),              // DEPTHBIAS
        0,                               // DITHERING
        R::FloatBits(1.0f),              // POINT_SIZE
        1,                               // COLOR_WRITE
        0,                               // ALPHA_WRITE
        0,                               // LIGHTING
        0,                               // AMBIENT
    };
    std::memcpy(g_values, defaults, sizeof g_values);
    g_initialized = true;
}

void RenderStatesCache::Set(RenderStates::State state, uint32_t value)
{
    EnsureDefaults();
    if (IsSimple(state))
        g_values[state] = value;
}

uint32_t RenderStatesCache::Get(RenderStates::State state)
{
    EnsureDefaults();
    return IsSimple(state) ? g_values[state] : 0;
}

void RenderStatesBuffer::SetRaw(RenderStates::State state, uint32_t value)
{
    if (!IsSimple(state))
        return;
    if (g_stackIndex + 1 >= STACK_SIZE)
    {
        // Unbalanced buffers somewhere: restoring would be wrong either way.
        Error("RenderStatesBuffer: the undo stack is full, state %d not changed", static_cast<int>(state));
        return;
    }
    g_stack[++g_stackIndex] = StackState{state, RenderStatesCache::Get(state)};
    RenderStatesCache::Set(state, value);
    ++numStates;
}

void RenderStatesBuffer::Reset()
{
    for (; numStates > 0 && g_stackIndex >= 0; --numStates)
    {
        const StackState& top = g_stack[g_stackIndex--];
        RenderStatesCache::Set(top.state, top.originalValue);
    }
    numStates = 0;
}
