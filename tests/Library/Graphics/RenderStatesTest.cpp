// The cache, the undo stack, buffers, scoped changes and collections; what
// reaches the pipe is read from the pipe's snapshot.
#include "Library/Graphics/RenderStates.h"
#include "Library/Graphics/Texture.h"

#include "tests/Library/Graphics/wii/GraphicsFixture.h"
#include "tests/Support/ReportCapture.h"

namespace
{

using R = RenderStates;

// Sets render states through the cache and compares three things: the cached value, the value last
// sent to the hardware, and the state of the GX pipe. A set changes only the cache; a flush then
// sends slots that are flagged and differ from what was last sent. Buffers and scoped states push
// an undo entry on one common stack with each set and take their entries off again when they are
// reset or destroyed. Cache and stack are static, so SetUp puts the defaults back before each
// test.
class RenderStatesTest : public GraphicsFixture
{
protected:
    void SetUp() override
    {
        GraphicsFixture::SetUp();
        RenderStatesCache::InitDefaults();
    }
};

TEST_F(RenderStatesTest, AfterInitDefaultsTheSnapshotHoldsEveryDefault)
{
    const GXState& s = GXHostGetState();
    EXPECT_EQ(s.cullMode, GX_CULL_BACK);
    EXPECT_TRUE(s.zCompare);
    EXPECT_TRUE(s.zUpdate);
    EXPECT_EQ(s.zFunction, GX_LEQUAL);
    EXPECT_EQ(s.alphaComp0, GX_ALWAYS) << "alpha test off";
    EXPECT_EQ(s.alphaRef0, 128);
    EXPECT_EQ(s.blendMode, GX_BM_BLEND);
    EXPECT_EQ(s.blendSource, 4); // source alpha
    EXPECT_EQ(s.blendDestination, 5);
    EXPECT_EQ(s.fogType, GX_FOG_NONE);
    EXPECT_FLOAT_EQ(s.zOffset, 0.0f);
    EXPECT_FALSE(s.dither);
    EXPECT_EQ(s.pointSize, 6);
    EXPECT_TRUE(s.colorUpdate);
    EXPECT_FALSE(s.alphaUpdate);
    // Stage 0 selects the vertex colour; the rest pass through.
    EXPECT_EQ(s.numTevStages, 1);
    EXPECT_EQ(s.tev[0].colorIn[0], GX_CC_RASC);
    EXPECT_EQ(s.tev[0].channel, GX_COLOR0A0);
    EXPECT_TRUE(s.channels[GX_COLOR0].enable);
    EXPECT_EQ(s.channels[GX_COLOR0].ambientSource, GX_SRC_VTX);
    // There are four constant colour registers, fewer than the eight stages checked below. A
    // constant of a later stage has no register of its own.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(s.kColors[k].r, 255) << "constant colour of stage " << k;
    for (int stage = 0; stage < 8; ++stage)
    {
        EXPECT_EQ(s.texGens[stage].source, GX_TG_TEX0 + stage);
        EXPECT_EQ(RenderStatesCache::GetHardwareValue(R::SAMPLER_ADDRESSU, static_cast<unsigned char>(stage)),
                  static_cast<RsValue>(R::ADDRESS_WRAP));
    }
}

TEST_F(RenderStatesTest, AChangeUndoneBeforeTheFlushSendsNothing)
{
    GXSetZMode(1, GX_LEQUAL, 1);
    // Written straight to the pipe, behind the cache's back. The cache still takes the defaults
    // for what was last sent, so this false compare flag survives until the depth group is really
    // sent.
    GXSetZMode(0, GX_NEVER, 0); // mark the pipe: a send would overwrite this
    RenderStatesCache::Set(R::ZWRITE, 0);
    // Back at the value last sent: the slot may still be flagged, but there is no difference left
    // to send.
    RenderStatesCache::Set(R::ZWRITE, 1);
    RenderStatesCache::Flush();
    EXPECT_FALSE(GXHostGetState().zCompare);
    RenderStatesCache::Set(R::ZWRITE, 0);
    RenderStatesCache::Flush();
    // The marking above had already cleared this flag, so it alone proves no send. The compare
    // flag turning true again does.
    EXPECT_FALSE(GXHostGetState().zUpdate);
    EXPECT_TRUE(GXHostGetState().zCompare) << "the depth group is sent whole";
}

TEST_F(RenderStatesTest, ALockedSlotIgnoresSetsWhileBuffersStillPushTheirUndoEntry)
{
    RenderStatesCache::Lock(R::ALPHA_REFERENCE);
    RenderStatesBuffer buffer;
    // The cache ignores the value, but the buffer still saves the 128 it found. Buffer and stack
    // thus count the same entries, whether or not a slot is locked.
    buffer.Set(R::ALPHA_REFERENCE, 10);
    EXPECT_EQ(RenderStatesCache::Get(R::ALPHA_REFERENCE), 128u);
    EXPECT_EQ(buffer.GetNumStates(), 1);
    EXPECT_EQ(RenderStatesStack::GetDepth(), 1);
    RenderStatesCache::Unlock(R::ALPHA_REFERENCE);
    buffer.Set(R::ALPHA_REFERENCE, 20);
    EXPECT_EQ(RenderStatesCache::Get(R::ALPHA_REFERENCE), 20u) << "unlocked, the set takes";
    // Two entries come off, and both hold 128, since the locked set had changed nothing before the
    // second was pushed.
    buffer.Reset();
    EXPECT_EQ(RenderStatesCache::Get(R::ALPHA_REFERENCE), 128u);
    EXPECT_EQ(RenderStatesStack::GetDepth(), 0);
}

TEST_F(RenderStatesTest, NestedBuffersRestoreInOrder)
{
    RenderStatesBuffer outer;
    outer.Set(R::ALPHA_BLENDING, 0);
    RenderStatesBuffer inner;
    // The outer entry saved the default 1, the inner one saves 0. Because both lie on one stack,
    // the inner buffer must be reset first: 3 goes back to 0, then 0 to 1.
    inner.Set(R::ALPHA_BLENDING, 3);
    EXPECT_EQ(RenderStatesCache::Get(R::ALPHA_BLENDING), 3u);
    inner.Reset();
    EXPECT_EQ(RenderStatesCache::Get(R::ALPHA_BLENDING), 0u);
    outer.Reset();
    EXPECT_EQ(RenderStatesCache::Get(R::ALPHA_BLENDING), 1u);
    {
        // The destructor restores the old value, so the change ends with this block.
        RenderState scoped(R::FOG_START, 7.0f);
        EXPECT_FLOAT_EQ(RenderStatesCache::GetFloat(R::FOG_START), 7.0f);
    }
    EXPECT_FLOAT_EQ(RenderStatesCache::GetFloat(R::FOG_START), 1.0f);
}

TEST_F(RenderStatesTest, ACollectionReplaysEveryAddAndSetChangesTheFirst)
{
    RenderStatesCollection collection;
    collection.Add(R::ALPHA_REFERENCE, 10);
    collection.Add(R::ALPHA_REFERENCE, 20);
    // Add appends even when the state is already there, whereas Set overwrites the first match.
    // The list goes from 10, 20 to 30, 20.
    collection.Set(R::ALPHA_REFERENCE, 30);
    ASSERT_EQ(collection.GetStates().size(), 2u);
    EXPECT_EQ(*collection.Find(R::ALPHA_REFERENCE), 30u);
    // The same state for stage 1 is a different key and was never added.
    EXPECT_EQ(collection.Find(R::ALPHA_REFERENCE, 1), nullptr);
    RenderStatesBuffer buffer;
    collection.SetBuffer(buffer);
    EXPECT_EQ(buffer.GetNumStates(), 2);
    EXPECT_EQ(RenderStatesCache::Get(R::ALPHA_REFERENCE), 20u) << "both replayed, in order";
    // The replay saved 128 before setting 30, and 30 before setting 20. Undone backwards, that
    // gives 30 and then 128.
    buffer.Reset();
    EXPECT_EQ(RenderStatesCache::Get(R::ALPHA_REFERENCE), 128u);
}

TEST_F(RenderStatesTest, TheConstantOfStageFiveReachesNoRegister)
{
    // Alpha 0 serves as a marker: if this colour landed in any of the four registers, its alpha
    // would no longer be 255.
    RenderStatesCache::Set(R::COMBINER_CONSTANT, Color(0.0f, 0.0f, 0.0f, 0.0f), 5);
    // A stage that does have a register, as a counter-check that the flush sends constants. Its
    // alpha of 1 becomes 255, so the loop below can demand 255 of all four.
    RenderStatesCache::Set(R::COMBINER_CONSTANT, Color(1.0f, 0.0f, 0.0f, 1.0f), 2);
    RenderStatesCache::Flush();
    EXPECT_EQ(RenderStatesCache::GetHardwareValue(R::COMBINER_CONSTANT, 5), 0u) << "stored and flushed";
    const GXState& s = GXHostGetState();
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(s.kColors[k].a, 255) << k;
    EXPECT_EQ(s.kColors[2].g, 0);
    EXPECT_EQ(s.kColors[2].r, 255);
}

TEST_F(RenderStatesTest, OneFlushSendsEverySlotSetOnEitherSideOfTheFlagWords)
{
    // Slots 0, 63 | 64, 127 | 128 and 149 (the last), two set before a
    // flush: each pair lies across a word of the flags, or at the ends.
    struct Case
    {
        R::State state;
        unsigned char stage;
    };
    // Stage 2 and stage 6 of the same state are slots 63 and 127: 64 slots over four stages, so 16
    // slots a stage. Adding a state would shift these numbers, and the pairs would no longer meet
    // at the word borders.
    const Case cases[][2] = {
        {{R::CULLING, 0}, {R::COMBINER_TRANSFORM, 2}},
        {{R::COMBINER_TRANSFORM, 2}, {R::SAMPLER_MINFILTER, 2}},
        {{R::COMBINER_TRANSFORM, 6}, {R::SAMPLER_MINFILTER, 6}},
        {{R::SAMPLER_MINFILTER, 6}, {R::SAMPLER_ADDRESSV, 7}},
        {{R::CULLING, 0}, {R::SAMPLER_ADDRESSV, 7}},
    };
    for (const auto& pair : cases)
    {
        // Neighbouring pairs share slots, so without new defaults a value sent for one pair could
        // make the next pass.
        RenderStatesCache::InitDefaults();
        // The value is used only as a number here, whatever it would mean for culling or a
        // transform; what counts is that it arrives.
        for (const Case& c : pair)
            RenderStatesCache::Set(c.state, R::ADDRESS_MIRROR, c.stage);
        RenderStatesCache::Flush();
        for (const Case& c : pair)
            EXPECT_EQ(RenderStatesCache::GetHardwareValue(c.state, c.stage), static_cast<RsValue>(R::ADDRESS_MIRROR))
                << "state " << c.state << " of stage " << int{c.stage};
    }
}

TEST_F(RenderStatesTest, ASlotSetBeforeTheStagesAreSentAgainWaitsForAFlushThatTakesItIn)
{
    RenderStatesCache::Set(R::ALPHA_REFERENCE, 10);
    // Sending the stages also resets the range of slots that the next flush looks at. The alpha
    // reference keeps its flag but drops out of that range.
    RenderStatesCache::ForceFlushTextureStages(1);
    RenderStatesCache::Flush();
    EXPECT_EQ(RenderStatesCache::GetHardwareValue(R::ALPHA_REFERENCE), 128u) << "its flag lies outside the range";
    // This set opens a new range that holds slot 0 alone, so the flush sends the culling and still
    // passes over the alpha reference.
    RenderStatesCache::Set(R::CULLING, 1);
    RenderStatesCache::Flush();
    EXPECT_EQ(RenderStatesCache::GetHardwareValue(R::ALPHA_REFERENCE), 128u) << "still outside";
    EXPECT_EQ(RenderStatesCache::GetHardwareValue(R::CULLING), 1u);
    // Two sets now span a range with the alpha reference between them. It goes out although it was
    // not set again, because its flag was never cleared.
    RenderStatesCache::Set(R::CULLING, 2);
    RenderStatesCache::Set(R::ALPHA_BLENDING, 0);
    RenderStatesCache::Flush();
    EXPECT_EQ(RenderStatesCache::GetHardwareValue(R::ALPHA_REFERENCE), 10u) << "slots 0 to 7 looked at";
    EXPECT_EQ(GXHostGetState().alphaRef0, 10);
}

// Only the combiner states of the stages asked for are sent; the texture before them and the
// samplers after them wait for a flush.
TEST_F(RenderStatesTest, SendingTheStagesAgainSendsTheirCombinerStatesAlone)
{
    Texture texture{"t", 64, 32};
    RenderStatesCache::Set(R::TEXTURE, &texture, 0);
    RenderStatesCache::Set(R::COMBINER_COLOROP, static_cast<int>(R::COMBINEROP_MODULATE), 0);
    RenderStatesCache::Set(R::COMBINER_ALPHAARG2, static_cast<int>(R::COMBINERARG_TEXTURE), 0);
    RenderStatesCache::Set(R::SAMPLER_ADDRESSV, static_cast<int>(R::ADDRESS_CLAMP), 0);
    RenderStatesCache::Set(R::SAMPLER_MINFILTER, static_cast<int>(R::FILTER_POINT), 0);
    RenderStatesCache::Set(R::COMBINER_COLOROP, static_cast<int>(R::COMBINEROP_MODULATE), 1);
    // Taken before the stages are sent, as the values that must still stand afterwards.
    const RsValue texture0 = RenderStatesCache::GetHardwareValue(R::TEXTURE, 0);
    const RsValue sampler0 = RenderStatesCache::GetHardwareValue(R::SAMPLER_ADDRESSV, 0);
    const RsValue stage1 = RenderStatesCache::GetHardwareValue(R::COMBINER_COLOROP, 1);
    // The argument is a number of stages, not an index: 1 sends stage 0 and leaves stage 1
    // waiting.
    RenderStatesCache::ForceFlushTextureStages(1);
    EXPECT_EQ(RenderStatesCache::GetHardwareValue(R::COMBINER_COLOROP, 0), RsValue(R::COMBINEROP_MODULATE));
    EXPECT_EQ(RenderStatesCache::GetHardwareValue(R::COMBINER_ALPHAARG2, 0), RsValue(R::COMBINERARG_TEXTURE));
    EXPECT_EQ(RenderStatesCache::GetHardwareValue(R::TEXTURE, 0), texture0);
    EXPECT_EQ(RenderStatesCache::GetHardwareValue(R::SAMPLER_ADDRESSV, 0), sampler0);
    EXPECT_EQ(RenderStatesCache::GetHardwareValue(R::COMBINER_COLOROP, 1), stage1) << "a stage not asked for";
    EXPECT_EQ(RenderStatesCache::GetHardwareValue(R::SAMPLER_MINFILTER, 0), RsValue(R::FILTER_LINEAR));
    // A flush whose range covers them takes in the states left waiting.
    RenderStatesCache::Set(R::CULLING, 1);
    // Culling is slot 0 and this sampler state belongs to the last stage, so the range between
    // them covers every slot left waiting above.
    RenderStatesCache::Set(R::SAMPLER_MAGFILTER, static_cast<int>(R::FILTER_POINT), 7);
    RenderStatesCache::Flush();
    EXPECT_EQ(RenderStatesCache::GetHardwareValue(R::SAMPLER_MINFILTER, 0), RsValue(R::FILTER_POINT));
    EXPECT_EQ(RenderStatesCache::GetHardwareValue(R::SAMPLER_ADDRESSV, 0), RsValue(R::ADDRESS_CLAMP));
    EXPECT_EQ(RenderStatesCache::GetHardwareValue(R::COMBINER_COLOROP, 1), RsValue(R::COMBINEROP_MODULATE));
    // The texture is a local object while the cache is static. Setting null and flushing removes
    // its pointer from both the cached and the sent values before it is destroyed.
    RenderStatesCache::Set(R::TEXTURE, static_cast<Texture*>(nullptr), 0);
    RenderStatesCache::Flush();
}

TEST_F(RenderStatesTest, FaultsAreRefusedWithAnError)
{
    ScopedReportCapture reports;
    // Ids above 37 and stages above 7.
    RenderStatesCache::Set(static_cast<R::State>(38), 1);
    RenderStatesCache::Set(R::TEXTURE, 1, 8);
    RenderStatesBuffer buffer;
    buffer.Set(static_cast<R::State>(40), 1);
    // A refused state leaves no undo entry, so the stack is still empty and the next buffer has
    // all of it.
    EXPECT_EQ(buffer.GetNumStates(), 0);
    // Counted before the stack is overfilled, so that only the three bad ids and stages are in the
    // number.
    EXPECT_EQ(reports.Count(ReportLevel::Error), 3);
    // A push past 2048 entries is refused and not counted.
    RenderStatesBuffer full;
    // Five sets more than the stack holds. A set whose undo entry finds no room must not reach the
    // cache either, or Reset could not take it back.
    for (int i = 0; i < RenderStatesStack::STACK_SIZE + 5; ++i)
        full.Set(R::ALPHA_REFERENCE, i % 200);
    EXPECT_EQ(full.GetNumStates(), RenderStatesStack::STACK_SIZE);
    // The last accepted set has i = 2047, which gives 47. The five refused ones would have left 48
    // to 52.
    EXPECT_EQ(RenderStatesCache::Get(R::ALPHA_REFERENCE),
              static_cast<RsValue>((RenderStatesStack::STACK_SIZE - 1) % 200));
    // Only the 2048 accepted entries are taken off. The first one pushed holds the default 128,
    // and it is restored last.
    full.Reset();
    EXPECT_EQ(RenderStatesCache::Get(R::ALPHA_REFERENCE), 128u);
    EXPECT_EQ(RenderStatesStack::GetDepth(), 0);
}

} // namespace
