/*
 * Turns typed settings into 32-bit values, keeps them in one static table of slots beside the
 * value last sent, and passes the differences to RenderStatesSetter. Setting a state only stores
 * the value and flags its slot; the sending waits for Flush, which takes the flagged slots first
 * and the marked groups after them, because applying a slot can mark a group. The cache's
 * InitDefaults has to run before the forced flushes, since it gives each slot the state and stage
 * numbers they pass on. Textures take part through a table of ids, and the undo stack's storage
 * and its full-stack report sit at the end.
 */
#include "Library/Graphics/RenderStates.h"

#include "Library/Debug/Debug.h"
#include "Library/Graphics/wii/RenderStatesSetter.h"

#include <bit>
#include <cstring>
#include <unordered_map>
#include <vector>

// ---- Values -------------------------------------------------------------------------------

uint32_t RenderStates::PackColor(const Color& color)
{
    // The step through int keeps a negative channel defined, and the mask keeps it out of its
    // neighbours: 0.5 gives 127, 1.0 gives 255, and 2.0 gives 510, which wraps to 254.
    const auto channel = [](float c) { return static_cast<uint32_t>(static_cast<int>(c * 255.0f)) & 0xFFu; };
    return channel(color.alpha) << 24 | channel(color.red) << 16 | channel(color.green) << 8 |
           channel(color.blue);
}

Color RenderStates::UnpackColor(uint32_t value)
{
    // Alpha sits in the top byte but is the last argument.
    return Color(static_cast<int>((value >> 16) & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                 static_cast<int>(value & 0xFF), static_cast<int>(value >> 24));
}

// Keeps the exact bit pattern, so 1.0f becomes 0x3F800000. The cache compares these bits, not the
// numbers: 0.0f and -0.0f count as different values.
uint32_t RenderStates::FloatBits(float value)
{
    uint32_t bits;
    // Copying the bytes is the defined way to reinterpret them; reading through a cast pointer
    // would break the aliasing rules.
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float RenderStates::BitsToFloat(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

namespace
{

// Texture ids: an address keeps its id for the run (the cache may still
// hold the value of a texture that is gone, as it would hold its address).
// The table is made during one-time initialisation and lives for the run:
// it starts with room for the run's textures, so that growing it later never
// gives back a block of that time.
struct TextureIds
{
    // Only a starting size: past it both containers grow as usual and ids stay valid.
    static constexpr size_t EXPECTED_TEXTURES = 4096;

    TextureIds()
    {
        ids.reserve(EXPECTED_TEXTURES);
        textures.reserve(EXPECTED_TEXTURES);
        // Takes index 0 for null, so real textures start at id 1.
        textures.push_back(nullptr);
    }

    // The two members are inverses: ids gives the index at which textures holds the same pointer.
    // Entries are never removed, so an id handed out keeps its meaning.
    std::unordered_map<Texture*, RsValue> ids;
    std::vector<Texture*> textures;
};

TextureIds& Ids()
{
    static TextureIds* ids = new TextureIds(); // never destroyed: used until exit
    return *ids;
}

} // namespace

RsValue RenderStates::TextureToValue(Texture* texture)
{
    if (!texture)
        return 0;
    TextureIds& table = Ids();
    const auto found = table.ids.find(texture);
    if (found != table.ids.end())
        return found->second;
    // The size has to be read before the push, so that the id is the index the texture is about to
    // take.
    const RsValue id = static_cast<RsValue>(table.textures.size());
    table.textures.push_back(texture);
    table.ids.emplace(texture, id);
    return id;
}

Texture* RenderStates::ValueToTexture(RsValue value)
{
    const TextureIds& table = Ids();
    // An id never handed out gives null, as 0 does through the first entry.
    return value < table.textures.size() ? table.textures[value] : nullptr;
}

// Only stores the values; the cache's InitDefaults calls this and then flushes. A slot that is
// locked at the time keeps its old value.
void RenderStates::InitDefaults()
{
    using C = RenderStatesCache;
    C::Set(CULLING, 2);
    C::Set(ZTEST, 1);
    C::Set(ZCOMPARE, COMPARE_LESSEQUAL);
    C::Set(ZWRITE, 1);
    C::Set(LIGHTING, 0);
    C::Set(ALPHA_BLENDING, 1);
    C::Set(ALPHA_COMPARE, COMPARE_GREATEREQUAL);
    C::Set(ALPHA_TEST, 0);
    C::Set(ALPHA_REFERENCE, 128);
    C::Set(SOURCE_BLEND, BLEND_SOURCEALPHA);
    C::Set(DESTINATION_BLEND, BLEND_INVSOURCEALPHA);
    C::Set(DEPTHBIAS, 0.0f);
    C::Set(DITHERING, 0);
    C::Set(AMBIENT, Color(0.0f, 0.0f, 0.0f, 0.0f));
    C::Set(FOG, 0);
    C::Set(FOG_COLOR, Color(1.0f, 1.0f, 1.0f, 1.0f));
    C::Set(FOG_MODE, FOGMODE_LINEAR);
    // The literal's type picks the conversion: 1.0f is stored as 0x3F800000, while a plain 1 would
    // be stored as 1 and read back by GetFloat as almost zero.
    C::Set(FOG_START, 1.0f);
    C::Set(FOG_END, 100.0f);
    C::Set(COLOR_WRITE, 1);
    C::Set(ALPHA_WRITE, 0);
    C::Set(POINT_SIZE, 1.0f);
    for (unsigned char stage = 0; stage < STAGE_COUNT; ++stage)
    {
        C::Set(TEXTURE, static_cast<Texture*>(nullptr), stage);
        C::Set(COMBINER_COLOROP, COMBINEROP_DISABLE, stage);
        C::Set(COMBINER_COLORARG1, COMBINERARG_CURRENT, stage);
        C::Set(COMBINER_COLORARG2, COMBINERARG_CURRENT, stage);
        C::Set(COMBINER_ALPHAOP, COMBINEROP_DISABLE, stage);
        C::Set(COMBINER_ALPHAARG1, COMBINERARG_CURRENT, stage);
        C::Set(COMBINER_ALPHAARG2, COMBINERARG_CURRENT, stage);
        C::Set(COMBINER_CONSTANT, Color(1.0f, 1.0f, 1.0f, 1.0f), stage);
        C::Set(COMBINER_TEXCOORDSOURCE, static_cast<int>(stage), stage);
        C::Set(COMBINER_TRANSFORM, 0, stage);
        C::Set(SAMPLER_MINFILTER, FILTER_LINEAR, stage);
        C::Set(SAMPLER_MAGFILTER, FILTER_LINEAR, stage);
        C::Set(SAMPLER_MIPFILTER, FILTER_LINEAR, stage);
        C::Set(SAMPLER_MAXANISOTROPY, 1, stage);
        C::Set(SAMPLER_ADDRESSU, ADDRESS_WRAP, stage);
        C::Set(SAMPLER_ADDRESSV, ADDRESS_WRAP, stage);
    }
    // Has to follow the loop, which disabled stage 0 with the rest. Stage 0 now passes the colour
    // argument through; its alpha operation stays disabled.
    C::Set(COMBINER_COLOROP, COMBINEROP_SELECTARG1, 0);
    C::Set(COMBINER_COLORARG1, COMBINERARG_COLOR, 0);
}

// ---- Cache --------------------------------------------------------------------------------

template <class S, class T>
typename RenderStatesCacheTemplate<S, T>::InternalRenderState
    RenderStatesCacheTemplate<S, T>::states[RenderStates::SLOT_COUNT];
template <class S, class T>
typename RenderStatesCacheTemplate<S, T>::InternalGroupedRenderState
    RenderStatesCacheTemplate<S, T>::groupedStates[GROUP_COUNT];
// One bit a slot: 150 slots take three words.
template <class S, class T> uint64_t RenderStatesCacheTemplate<S, T>::dirtySlots[DIRTY_WORDS];
// A minimum above the maximum means an empty range, so the flush loops do not run. The first mark
// pulls both ends to its own index.
template <class S, class T> unsigned RenderStatesCacheTemplate<S, T>::minDirtyIndex = ~0u;
template <class S, class T> unsigned RenderStatesCacheTemplate<S, T>::maxDirtyIndex = 0;
template <class S, class T> unsigned RenderStatesCacheTemplate<S, T>::minDirtyGroupIndex = ~0u;
template <class S, class T> unsigned RenderStatesCacheTemplate<S, T>::maxDirtyGroupIndex = 0;

// The slow path of SlotOf, reached for a bad pair. The -1 makes callers skip the access, so a
// wrong id never indexes the table.
template <class S, class T> int RenderStatesCacheTemplate<S, T>::CheckedSlot(int state, int index)
{
    if (state < 0 || state >= RenderStates::STATE_COUNT)
    {
        Error("RenderStatesCache: state id %d is not a render state; ignored", state);
        return -1;
    }
    // The stage matters only for per-stage states; simple ones accept any index.
    if (state >= RenderStates::SIMPLE_COUNT && (index < 0 || index >= RenderStates::STAGE_COUNT))
    {
        Error("RenderStatesCache: texture stage %d of state %d does not exist; ignored", index, state);
        return -1;
    }
    return RenderStateSlot(state, index);
}

template <class S, class T>
RsValue RenderStatesCacheTemplate<S, T>::GetHardwareValue(RenderStates::State state, unsigned char index)
{
    const int slot = SlotOf(state, index);
    return slot < 0 ? 0 : states[slot].hardwareValue;
}

// Locks nest by counting, so each Lock needs its own Unlock. A lock blocks new values only: one
// stored before it is still sent by the next flush.
template <class S, class T>
void RenderStatesCacheTemplate<S, T>::Lock(RenderStates::State state, unsigned char index)
{
    const int slot = SlotOf(state, index);
    if (slot >= 0)
        ++states[slot].lockCount;
}

template <class S, class T>
void RenderStatesCacheTemplate<S, T>::Unlock(RenderStates::State state, unsigned char index)
{
    const int slot = SlotOf(state, index);
    // SetRaw tests for a count other than zero, so an Unlock without its Lock would block the slot
    // too.
    if (slot >= 0)
        --states[slot].lockCount;
}

template <class S, class T> void RenderStatesCacheTemplate<S, T>::MarkGroupDirty(int group)
{
    if (group < 0 || group >= GROUP_COUNT)
        return;
    groupedStates[group].isDirty = true;
    const unsigned g = static_cast<unsigned>(group);
    if (g < minDirtyGroupIndex)
        minDirtyGroupIndex = g;
    if (g > maxDirtyGroupIndex)
        maxDirtyGroupIndex = g;
}

// Compares the requested value with the one last sent, so a slot changed and put back before the
// draw costs no call to the setter.
template <class S, class T> void RenderStatesCacheTemplate<S, T>::Flush()
{
    // Applying a single state may mark groups, never slots. The flagged
    // slots within the range, in order, a word of flags at a time.
    if (minDirtyIndex <= maxDirtyIndex)
    {
        const unsigned last = maxDirtyIndex < static_cast<unsigned>(RenderStates::SLOT_COUNT)
                                  ? maxDirtyIndex
                                  : RenderStates::SLOT_COUNT - 1;
        for (unsigned word = minDirtyIndex / 64; word <= last / 64; ++word)
        {
            uint64_t bits = dirtySlots[word];
            // Drops flags below the range: with a minimum of 70, word 1 loses bits 0 to 5.
            if (word == minDirtyIndex / 64)
                bits &= ~uint64_t{0} << (minDirtyIndex % 64);
            // Drops flags above it: with a last slot of 70 the shift is 57, which leaves bits 0 to
            // 6.
            if (word == last / 64)
                bits &= ~uint64_t{0} >> (63 - last % 64);
            // Clears only the flags taken here; those outside the range stay set.
            dirtySlots[word] &= ~bits;
            // Each round takes the lowest set bit and then clears it, so slots go out in ascending
            // order. Bit 6 of word 1 is slot 70, the TEXTURE state of stage 3.
            for (; bits != 0; bits &= bits - 1)
            {
                InternalRenderState& s = states[64 * word + static_cast<unsigned>(std::countr_zero(bits))];
                if (s.value != s.hardwareValue)
                {
                    T::ApplySingleState(s.state, s.value, s.index);
                    s.hardwareValue = s.value;
                }
            }
        }
    }
    minDirtyIndex = ~0u;
    maxDirtyIndex = 0;
    // With no group marked this is 0 while the minimum is ~0u, so the loop is skipped.
    const unsigned lastGroup =
        maxDirtyGroupIndex < static_cast<unsigned>(GROUP_COUNT) ? maxDirtyGroupIndex : GROUP_COUNT - 1;
    for (unsigned g = minDirtyGroupIndex; g <= lastGroup; ++g)
    {
        if (!groupedStates[g].isDirty)
            continue;
        groupedStates[g].isDirty = false;
        T::ApplyGroupedState(static_cast<int>(g));
    }
    minDirtyGroupIndex = ~0u;
    maxDirtyGroupIndex = 0;
}

// Also sends locked slots, since locks act on setting and not on sending.
template <class S, class T> void RenderStatesCacheTemplate<S, T>::ForceFlush()
{
    for (InternalRenderState& s : states)
    {
        T::ApplySingleState(s.state, s.value, s.index);
        s.hardwareValue = s.value;
    }
    for (uint64_t& word : dirtySlots)
        word = 0;
    minDirtyIndex = ~0u;
    maxDirtyIndex = 0;
    for (int g = 0; g < GROUP_COUNT; ++g)
    {
        // Runs after all single states, so the marks they made are covered here and can be
        // cleared.
        T::ApplyGroupedState(g);
        groupedStates[g].isDirty = false;
    }
    minDirtyGroupIndex = ~0u;
    maxDirtyGroupIndex = 0;
}

template <class S, class T> void RenderStatesCacheTemplate<S, T>::ForceFlushTextureStages(unsigned stages)
{
    if (stages > RenderStates::STAGE_COUNT)
        stages = RenderStates::STAGE_COUNT;
    // Slots are laid out stage by stage, so the first n stages are contiguous: two stages cover
    // slots 22 to 53, and zero stages none.
    const unsigned end = RenderStates::SIMPLE_COUNT + RenderStates::COMPLEX_COUNT * stages;
    for (unsigned i = RenderStates::SIMPLE_COUNT; i < end; ++i)
    {
        InternalRenderState& s = states[i];
        // Lets through the states from COMBINER_COLOROP to COMBINER_TRANSFORM. Textures and
        // samplers are passed over and keep their flags.
        if (s.state < RenderStates::COMBINER_COLOROP || s.state > RenderStates::COMBINER_TRANSFORM)
            continue;
        T::ApplySingleState(s.state, s.value, s.index);
        s.hardwareValue = s.value;
        dirtySlots[i / 64] &= ~(uint64_t{1} << (i % 64));
    }
    minDirtyIndex = ~0u;
    maxDirtyIndex = 0;
    if (minDirtyGroupIndex <= maxDirtyGroupIndex)
    {
        const unsigned last =
            maxDirtyGroupIndex < static_cast<unsigned>(GROUP_COUNT) ? maxDirtyGroupIndex : GROUP_COUNT - 1;
        // Starts at 0 and does not look at the flags: if only group 5 is marked, groups 0 to 5 are
        // all applied.
        for (unsigned g = 0; g <= last; ++g)
        {
            T::ApplyGroupedState(static_cast<int>(g));
            groupedStates[g].isDirty = false;
        }
    }
    minDirtyGroupIndex = ~0u;
    maxDirtyGroupIndex = 0;
}

template <class S, class T> void RenderStatesCacheTemplate<S, T>::InitDefaults()
{
    for (int i = 0; i < RenderStates::SLOT_COUNT; ++i)
    {
        // The inverse of RenderStateSlot: slot 55 is 33 past the simple states, and 33 % 16 = 1
        // gives state 23, 33 / 16 = 2 gives stage 2.
        states[i].state = static_cast<uint8_t>(
            i < RenderStates::SIMPLE_COUNT ? i
                                           : RenderStates::SIMPLE_COUNT + (i - RenderStates::SIMPLE_COUNT) %
                                                                              RenderStates::COMPLEX_COUNT);
        states[i].index = static_cast<uint8_t>(
            i < RenderStates::SIMPLE_COUNT ? 0
                                           : (i - RenderStates::SIMPLE_COUNT) / RenderStates::COMPLEX_COUNT);
    }
    S::InitDefaults();
    Flush();
}

// Locks are dropped as well, and every slot's state and stage return to 0, so InitDefaults is
// needed again before a forced flush. Texture ids and the undo stack are left alone.
template <class S, class T> void RenderStatesCacheTemplate<S, T>::ResetForTests()
{
    for (InternalRenderState& s : states)
        s = InternalRenderState();
    for (uint64_t& word : dirtySlots)
        word = 0;
    for (InternalGroupedRenderState& g : groupedStates)
        g = InternalGroupedRenderState();
    minDirtyIndex = minDirtyGroupIndex = ~0u;
    maxDirtyIndex = maxDirtyGroupIndex = 0;
}

// Matches the extern template in the header and has to stay below the member definitions, which it
// instantiates for the whole program.
template class RenderStatesCacheTemplate<RenderStates, RenderStatesSetter>;

// ---- Undo stack ---------------------------------------------------------------------------

RenderStatesStack::StackState RenderStatesStack::stack[STACK_SIZE];
// Index of the top entry, -1 when empty. A pop takes whatever is on top, whoever pushed it, so
// buffers and scoped changes must be undone in the reverse order of their making.
int RenderStatesStack::stackIndex = -1;

// Returns false so that Push can hand it straight on; the caller then neither sets nor counts the
// change, and later pops still match their pushes.
bool RenderStatesStack::Refuse(int state)
{
    // Unbalanced buffers somewhere: the change is refused rather than
    // written over memory.
    Error("RenderStatesStack: the undo stack of %d entries is full; state %d not changed", STACK_SIZE, state);
    return false;
}
