#pragma once
// Fixed-function settings as numbered render states with 32-bit values.
// Code sets them in one process-wide cache, which remembers what the pipe
// holds and, at the flush before a draw, sends only what really changed
// through the setter. Changes are undone through one shared undo stack:
// RenderStatesBuffer records every change it makes and restores them newest
// first on Reset; RenderState is one scoped change. RenderStatesCollection
// keeps a list of settings (a material's) to replay into a buffer.
//
// Only the thread holding the global render lock touches the cache.

#include "Library/Util/Color.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class Texture;
class RenderStatesSetter;

using RsValue = uint32_t;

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
        // Per texture stage (8 stages).
        TEXTURE = 22,
        COMBINER_COLOROP = 23,
        COMBINER_COLORARG1 = 24,
        COMBINER_COLORARG2 = 25,
        COMBINER_ALPHAOP = 26,
        COMBINER_ALPHAARG1 = 27,
        COMBINER_ALPHAARG2 = 28,
        COMBINER_CONSTANT = 29,
        COMBINER_TEXCOORDSOURCE = 30,
        COMBINER_TRANSFORM = 31,
        SAMPLER_MINFILTER = 32,
        SAMPLER_MAGFILTER = 33,
        SAMPLER_MIPFILTER = 34,
        SAMPLER_MAXANISOTROPY = 35,
        SAMPLER_ADDRESSU = 36,
        SAMPLER_ADDRESSV = 37,
        SIMPLE_COUNT = 22,
        COMPLEX_COUNT = 16,
        STATE_COUNT = 38,
    };

    static constexpr int STAGE_COUNT = 8;
    static constexpr int SLOT_COUNT = SIMPLE_COUNT + COMPLEX_COUNT * STAGE_COUNT; // 150

    enum Compare
    {
        COMPARE_NEVER = 0,
        COMPARE_LESS = 1,
        COMPARE_EQUAL = 2,
        COMPARE_LESSEQUAL = 3,
        COMPARE_GREATER = 4,
        COMPARE_NOTEQUAL = 5,
        COMPARE_GREATEREQUAL = 6,
        COMPARE_ALWAYS = 7,
    };

    enum Blend
    {
        BLEND_ZERO = 0,
        BLEND_ONE = 1,
        BLEND_SOURCECOLOR = 2,
        BLEND_INVSOURCECOLOR = 3,
        BLEND_SOURCEALPHA = 4,
        BLEND_INVSOURCEALPHA = 5,
        BLEND_DESTINATIONALPHA = 6,
        BLEND_INVDESTINATIONALPHA = 7,
        // The pipe reads these as destination colour in the source factor.
        BLEND_DESTINATIONCOLOR = 2,
        BLEND_INVDESTINATIONCOLOR = 3,
    };

    enum FogMode
    {
        FOGMODE_LINEAR = 2,
        FOGMODE_EXP = 4,
        FOGMODE_EXP_SQR = 5,
        FOGMODE_INV_EXP = 6,
        FOGMODE_INV_EXP_SQR = 7,
    };

    enum CombinerOperation
    {
        COMBINEROP_DISABLE = 0,
        COMBINEROP_SELECTARG1 = 1,
        COMBINEROP_SELECTARG2 = 2,
        COMBINEROP_MODULATE = 3,
        COMBINEROP_MODULATE_2X = 4,
        COMBINEROP_MODULATE_4X = 5,
        COMBINEROP_ADD = 6,
        COMBINEROP_ADD_SIGNED = 7,
        COMBINEROP_SUBTRACT = 8,
        COMBINEROP_BLENDCOLORALPHA = 9,
        COMBINEROP_BLENDTEXTUREALPHA = 10,
        COMBINEROP_BLENDCURRENTALPHA = 11,
    };

    enum CombinerArgument
    {
        COMBINERARG_CURRENT = 0,
        COMBINERARG_COLOR = 1,
        COMBINERARG_COLOR1 = 1,
        COMBINERARG_COLOR2 = 2,
        COMBINERARG_TEXTURE = 3,
        COMBINERARG_CONSTANT = 4,
    };

    enum SamplerFilter
    {
        FILTER_POINT = 0,
        FILTER_LINEAR = 1,
        FILTER_NONE = 2,
    };

    enum Address
    {
        ADDRESS_CLAMP = 0,
        ADDRESS_WRAP = 1,
        ADDRESS_MIRROR = 2,
    };

    // Every state to its default, in the documented order (through the cache).
    static void InitDefaults();

    // A8R8G8B8, each channel x 255 truncated, no clamping.
    static uint32_t PackColor(const Color& color);
    static Color UnpackColor(uint32_t value);
    static uint32_t FloatBits(float value);
    static float BitsToFloat(uint32_t bits);
    // Texture pointers travel as 32-bit values: a small id per texture
    // address (0 is null), as pointers are wider than a state value here.
    static RsValue TextureToValue(Texture* texture);
    static Texture* ValueToTexture(RsValue value);

    // Any state value as its 32 bits.
    static RsValue ToValue(int value) { return static_cast<RsValue>(value); }
    static RsValue ToValue(float value) { return FloatBits(value); }
    static RsValue ToValue(const Color& value) { return PackColor(value); }
    static RsValue ToValue(Texture* value) { return TextureToValue(value); }
};

// The slot of a state: simple states by id, per-stage states by id + stage x 16.
inline int RenderStateSlot(int state, int stage)
{
    return state < RenderStates::SIMPLE_COUNT ? state : state + stage * RenderStates::COMPLEX_COUNT;
}

// The process-wide cache (static tables; one instantiation).
template <class TStates, class TSetter> class RenderStatesCacheTemplate
{
public:
    static constexpr int GROUP_COUNT = 37;

    struct InternalRenderState
    {
        uint32_t hardwareValue = 0xFFFFFFFFu;
        uint32_t value = 0;
        int8_t lockCount = 0;
        uint8_t state = 0;
        uint8_t index = 0;
    };

    struct InternalGroupedRenderState
    {
        bool isDirty = false;
    };

    // int, float, const Color& or Texture*.
    template <class V> static void Set(RenderStates::State state, const V& value, unsigned char index = 0)
    {
        SetRaw(state, RenderStates::ToValue(value), index);
    }
    // The requested value as 32 bits (what buffers save and restore).
    static void SetRaw(RenderStates::State state, RsValue value, unsigned char index = 0)
    {
        const int slot = SlotOf(state, index);
        if (slot < 0)
            return;
        InternalRenderState& s = states[slot];
        if (s.lockCount != 0)
            return;
        s.state = static_cast<uint8_t>(state);
        s.index = static_cast<uint8_t>(state < RenderStates::SIMPLE_COUNT ? 0 : index);
        s.value = value;
        MarkDirty(static_cast<unsigned>(slot));
    }
    static RsValue Get(RenderStates::State state, unsigned char index = 0)
    {
        const int slot = SlotOf(state, index);
        return slot < 0 ? 0 : states[slot].value;
    }
    static float GetFloat(RenderStates::State state, unsigned char index = 0)
    {
        return RenderStates::BitsToFloat(Get(state, index));
    }
    static Texture* GetTexture(unsigned char stage)
    {
        return RenderStates::ValueToTexture(Get(RenderStates::TEXTURE, stage));
    }
    // What the pipe holds for the slot (0xFFFFFFFF before the first flush).
    static RsValue GetHardwareValue(RenderStates::State state, unsigned char index = 0);

    // While locked, every Set of the slot is ignored, restores included.
    static void Lock(RenderStates::State state, unsigned char index = 0);
    static void Unlock(RenderStates::State state, unsigned char index = 0);

    // Sends changed single states, then changed groups.
    static void Flush();
    // Sends every state and every group regardless.
    static void ForceFlush();
    // Re-sends the combiner and coordinate states of the first n stages and
    // the dirty groups.
    static void ForceFlushTextureStages(unsigned stages);
    static void InitDefaults();
    // Marks a group for the next flush (the setter's single states do this).
    static void MarkGroupDirty(int group);

    // Tests: every slot and group back to the state before the first use.
    static void ResetForTests();
    // False, with an error, for an id above 37 or a stage above 7.
    static bool IsValid(int state, int index) { return SlotOf(state, index) >= 0; }

private:
    // The slot (RenderStateSlot); a fault goes to CheckedSlot, which reports it.
    static int SlotOf(int state, int index)
    {
        const unsigned id = static_cast<unsigned>(state);
        if (id < RenderStates::SIMPLE_COUNT)
            return state;
        if (id < RenderStates::STATE_COUNT && static_cast<unsigned>(index) < RenderStates::STAGE_COUNT)
            return state + index * RenderStates::COMPLEX_COUNT;
        return CheckedSlot(state, index);
    }
    // The slot, or -1 (reported) for an id above 37 or a stage above 7.
    static int CheckedSlot(int state, int index);
    // Flags the slot and widens the range a flush looks at: a flag outside
    // the range (left by ForceFlushTextureStages) waits for a range that
    // takes it in again.
    static void MarkDirty(unsigned slot)
    {
        dirtySlots[slot / 64] |= uint64_t{1} << (slot % 64);
        if (slot < minDirtyIndex)
            minDirtyIndex = slot;
        if (slot > maxDirtyIndex)
            maxDirtyIndex = slot;
    }

    static constexpr int DIRTY_WORDS = (RenderStates::SLOT_COUNT + 63) / 64;

    static InternalRenderState states[RenderStates::SLOT_COUNT];
    // A bit a slot set since it was last sent.
    static uint64_t dirtySlots[DIRTY_WORDS];
    static InternalGroupedRenderState groupedStates[GROUP_COUNT];
    static unsigned minDirtyIndex, maxDirtyIndex;
    static unsigned minDirtyGroupIndex, maxDirtyGroupIndex;
};

using RenderStatesCache = RenderStatesCacheTemplate<RenderStates, RenderStatesSetter>;
// Made once, in RenderStates.cpp (its tables live there).
extern template class RenderStatesCacheTemplate<RenderStates, RenderStatesSetter>;

// The shared undo stack of buffers and scoped changes.
class RenderStatesStack
{
public:
    static constexpr int STACK_SIZE = 2048;

    struct StackState
    {
        int state = -1;
        RsValue originalValue = 0;
        unsigned char index = 0;
    };

    // False (reported) when the stack is full: the change is then not made.
    static bool Push(int state, RsValue originalValue, unsigned char index)
    {
        if (stackIndex + 1 >= STACK_SIZE)
            return Refuse(state);
        stack[++stackIndex] = StackState{state, originalValue, index};
        return true;
    }
    // Restores the top entry's value and pops it; false when empty.
    static bool PopRestore()
    {
        if (stackIndex < 0)
            return false;
        const StackState& top = stack[stackIndex--];
        RenderStatesCache::SetRaw(static_cast<RenderStates::State>(top.state), top.originalValue, top.index);
        return true;
    }
    static int GetDepth() { return stackIndex + 1; }
    static void ResetForTests() { stackIndex = -1; }

private:
    // Reports the full stack; false.
    static bool Refuse(int state);

    static StackState stack[STACK_SIZE];
    static int stackIndex;
};

template <class TCache> class RenderStatesBufferTemplate
{
public:
    // int, float, const Color& or Texture*.
    template <class V> void Set(RenderStates::State state, const V& value, unsigned char index = 0)
    {
        SetRaw(state, RenderStates::ToValue(value), index);
    }
    // Pushes the slot's current value, then sets the new one (a push the
    // full stack refuses changes nothing and is not counted).
    void SetRaw(RenderStates::State state, RsValue value, unsigned char index = 0)
    {
        if (!TCache::IsValid(state, index) ||
            !RenderStatesStack::Push(state, TCache::Get(state, index), index))
            return;
        TCache::SetRaw(state, value, index);
        ++numStates;
    }
    // Restores this buffer's changes, newest first.
    void Reset()
    {
        for (; numStates > 0; --numStates)
            RenderStatesStack::PopRestore();
    }
    int GetNumStates() const { return numStates; }

private:
    int numStates = 0;
};

using RenderStatesBuffer = RenderStatesBufferTemplate<RenderStatesCache>;

// One scoped change, undone when it goes out of scope.
template <class TCache> class RenderStateTemplate
{
public:
    RenderStateTemplate(RenderStates::State state, int value, unsigned char index = 0)
        : RenderStateTemplate(state, static_cast<RsValue>(value), index, 0)
    {
    }
    RenderStateTemplate(RenderStates::State state, float value, unsigned char index = 0)
        : RenderStateTemplate(state, RenderStates::FloatBits(value), index, 0)
    {
    }
    virtual ~RenderStateTemplate()
    {
        if (pushed)
            RenderStatesStack::PopRestore();
    }
    RenderStateTemplate(const RenderStateTemplate&) = delete;
    RenderStateTemplate& operator=(const RenderStateTemplate&) = delete;

private:
    RenderStateTemplate(RenderStates::State state, RsValue value, unsigned char index, int)
        : pushed(TCache::IsValid(state, index) &&
                 RenderStatesStack::Push(state, TCache::Get(state, index), index))
    {
        if (pushed)
            TCache::SetRaw(state, value, index);
    }
    bool pushed;
};

using RenderState = RenderStateTemplate<RenderStatesCache>;

// A list of state settings, replayed into a buffer.
template <class TCache> class RenderStatesCollectionTemplate
{
public:
    struct Entry
    {
        RenderStates::State state;
        RsValue value;
        unsigned char index;
    };

    // int, float, const Color& or Texture*; duplicates are not looked for.
    template <class V> void Add(RenderStates::State state, const V& value, unsigned char index = 0)
    {
        AddRaw(state, RenderStates::ToValue(value), index);
    }
    // Overwrites the first entry of the state and stage, or appends one.
    template <class V> void Set(RenderStates::State state, const V& value, unsigned char index = 0)
    {
        SetRaw(state, RenderStates::ToValue(value), index);
    }
    RsValue* Find(RenderStates::State state, unsigned char index = 0)
    {
        const int at = FindInternal(state, index);
        return at < 0 ? nullptr : &states[static_cast<size_t>(at)].value;
    }
    const RsValue* Find(RenderStates::State state, unsigned char index = 0) const
    {
        const int at = FindInternal(state, index);
        return at < 0 ? nullptr : &states[static_cast<size_t>(at)].value;
    }
    int FindInternal(RenderStates::State state, unsigned char index) const
    {
        for (size_t i = 0; i < states.size(); ++i)
        {
            if (states[i].state == state && states[i].index == index)
                return static_cast<int>(i);
        }
        return -1;
    }
    void SetBuffer(RenderStatesBufferTemplate<TCache>& buffer) const
    {
        for (const Entry& entry : states)
            buffer.SetRaw(entry.state, entry.value, entry.index);
    }
    const std::vector<Entry>& GetStates() const { return states; }

private:
    void AddRaw(RenderStates::State state, RsValue value, unsigned char index)
    {
        states.push_back(Entry{state, value, index});
    }
    void SetRaw(RenderStates::State state, RsValue value, unsigned char index)
    {
        if (RsValue* found = Find(state, index))
            *found = value;
        else
            AddRaw(state, value, index);
    }

    std::vector<Entry> states;
};

using RenderStatesCollection = RenderStatesCollectionTemplate<RenderStatesCache>;
