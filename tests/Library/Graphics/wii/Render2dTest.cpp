// 2D drawing: what reaches the pipe, the states of a section and what every
// call leaves behind.
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Graphics/Texture.h"
#include "Library/Graphics/wii/TextureHandle.h"
#include "Library/Math/Math.h"
#include "Library/Math/Vector2.h"
#include "Library/Math/Vector3.h"
#include "tests/Library/Graphics/wii/GraphicsFixture.h"

#include <cmath>

namespace {

using R = RenderStates;

// Starts 2D drawing on top of the graphics fixture for each test. SetUp ends by emptying both
// logs, the pipe's primitives and the renderer's quads, so the counts in a test cover its own
// draws alone. TearDown undoes the two starts in reverse order.
class Render2dTest : public GraphicsFixture
{
protected:
    void SetUp() override
    {
        GraphicsFixture::SetUp();
        render2d.Init();
        GXHostTakePrimitives();
        render2d.TakeQuads();
    }
    void TearDown() override
    {
        render2d.Exit();
        GraphicsFixture::TearDown();
    }

    // Every cached state, to compare before and after a call.
    static std::vector<RsValue> AllStates()
    {
        // A state below SIMPLE_COUNT has one value, read at stage 0; the later ones are read for
        // stages 0 to 7. The order is fixed, so two of these lists can be compared element by
        // element.
        std::vector<RsValue> values;
        for (int state = 0; state < R::STATE_COUNT; ++state)
            for (unsigned char stage = 0; stage < (state < R::SIMPLE_COUNT ? 1 : 8); ++stage)
                values.push_back(RenderStatesCache::Get(static_cast<R::State>(state), stage));
        return values;
    }
    static size_t StackSizes()
    {
        // A matrix left pushed on one of the three stacks makes the sum larger than before the
        // call.
        const GraphicsManager& graphics = GraphicsManager::Instance();
        return graphics.GetStack(MATRIXSTACK_WORLD).size() + graphics.GetStack(MATRIXSTACK_VIEW).size() +
               graphics.GetStack(MATRIXSTACK_PROJECTION).size();
    }

    Render2d& render2d = Render2d::Instance();
    // No storage is given to it, only a size. The blur and noise tests count on that size: a texel
    // is 1/64 wide and 1/32 high.
    Texture texture{"t", 64, 32};
};

TEST_F(Render2dTest, AQuadOutsideASectionIsOneStripWithItsOwnFilteringAndLeavesNothingPushed)
{
    // Both are taken before the call, because a quad drawn outside Begin and End has to open and
    // close a section of its own and must leave no trace of it.
    const std::vector<RsValue> before = AllStates();
    const size_t stacks = StackSizes();
    render2d.RenderQuad(FRect(10, 20, 30, 40), &texture, Color(1.0f, 0.5f, 0.0f, 1.0f), static_cast<Vector2*>(nullptr), false);
    const GXPrimitiveRecords primitives = GXHostTakePrimitives();
    ASSERT_EQ(primitives.size(), 1u);
    ASSERT_EQ(primitives[0].type, GX_TRIANGLESTRIP);
    ASSERT_EQ(primitives[0].vertices.size(), 4u);
    // Position x, y and then u, v in strip order: top left, top right, bottom left, bottom right.
    // The right edge is 10 + 30 = 40 and the bottom 20 + 40 = 60. With a null coordinate pointer
    // the whole texture is used, 0 to 1.
    const float expected[4][4] = {{10, 20, 0, 0}, {40, 20, 1, 0}, {10, 60, 0, 1}, {40, 60, 1, 1}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(primitives[0].vertices[i].position[0], expected[i][0]) << i;
        EXPECT_FLOAT_EQ(primitives[0].vertices[i].position[1], expected[i][1]) << i;
        EXPECT_FLOAT_EQ(primitives[0].vertices[i].texCoord[0][0], expected[i][2]) << i;
        EXPECT_FLOAT_EQ(primitives[0].vertices[i].texCoord[0][1], expected[i][3]) << i;
    }
    // Green 0.5 gives 127.5, cut to 127 or 0x7F; rounding would give 0x80.
    EXPECT_EQ(primitives[0].vertices[0].color[0], 0xFF7F00FFu) << "RGBA8, each channel 255 x value truncated";
    // The hardware values still show what the quad was drawn with, point filtering because the
    // last argument is false, while the cached states compared further down are already back.
    EXPECT_EQ(RenderStatesCache::GetHardwareValue(R::SAMPLER_MINFILTER), RsValue(R::FILTER_POINT));
    EXPECT_EQ(RenderStatesCache::GetHardwareValue(R::SAMPLER_MAGFILTER), RsValue(R::FILTER_POINT));
    EXPECT_EQ(RenderStatesCache::GetHardwareValue(R::COMBINER_COLOROP), RsValue(R::COMBINEROP_MODULATE));
    EXPECT_EQ(render2d.numPushedMatrices, 0);
    EXPECT_EQ(StackSizes(), stacks);
    EXPECT_EQ(AllStates(), before);
    EXPECT_EQ(render2d.TakeQuads().size(), 1u);
}

TEST_F(Render2dTest, TheViewMapsPixelsAroundTheScreenCentre)
{
    const RenderTarget* target = GraphicsManager::Instance().GetFramebufferRenderTarget();
    const float w = static_cast<float>(target->GetWidth()), h = static_cast<float>(target->GetHeight());
    render2d.Begin(true);
    const Vector3 mapped = GraphicsManager::Instance().GetMatrix(MATRIXSTACK_VIEW) * Vector3(100.0f, 50.0f, 0.0f);
    // On a 640 x 456 target x becomes 100 - 320 = -220 and y becomes 228 - 50 = 178: the origin
    // moves to the centre and y turns to point up.
    EXPECT_FLOAT_EQ(mapped.x, 100.0f - w / 2);
    EXPECT_FLOAT_EQ(mapped.y, h / 2 - 50.0f);
    const Vector3 deep = GraphicsManager::Instance().GetMatrix(MATRIXSTACK_VIEW) * Vector3(0.0f, 0.0f, 0.75f);
    EXPECT_FLOAT_EQ(deep.z, 0.75f) << "depth passes unscaled";
    // Taken through world, view and projection, pixel (0, 0) must land on the top left corner of
    // clip space, (-1, 1).
    const Vector3 corner = GraphicsManager::Instance().Transform(Vector3(0.0f, 0.0f, 0.0f), MATRIXSTACK_WORLD);
    EXPECT_NEAR(corner.x, -1.0f, 1e-5f);
    EXPECT_NEAR(corner.y, 1.0f, 1e-5f);
    render2d.End();
}

TEST_F(Render2dTest, OnlyTheOutermostSectionSetsStates)
{
    render2d.Begin(true);
    // The inner section asks for point filtering, but the filter stays linear and no second matrix
    // is pushed, since the outer section has already set both.
    render2d.Begin(false);
    EXPECT_EQ(RenderStatesCache::Get(R::SAMPLER_MINFILTER), RsValue(R::FILTER_LINEAR));
    EXPECT_EQ(render2d.numPushedMatrices, 1);
    render2d.RenderQuad(FRect(0, 0, 4, 4), Color::WHITE);
    EXPECT_EQ(render2d.TakeQuads()[0].nesting, 2);
    // Closes the inner section only; the matrix is popped and inBegin cleared by the End that
    // matches the first Begin.
    render2d.End();
    EXPECT_TRUE(render2d.inBegin);
    render2d.End();
    EXPECT_FALSE(render2d.inBegin);
    EXPECT_EQ(render2d.numPushedMatrices, 0);
}

// Each state is set otherwise before, so a state the section leaves out shows.
TEST_F(Render2dTest, ASectionDrawsWithoutAlphaTestAndWithTheSecondStageOff)
{
    RenderStatesCache::Set(R::ALPHA_TEST, 1);
    RenderStatesCache::Set(R::COMBINER_COLOROP, static_cast<int>(R::COMBINEROP_MODULATE), 1);
    RenderStatesCache::Set(R::COMBINER_ALPHAOP, static_cast<int>(R::COMBINEROP_MODULATE), 1);
    // Stage 0 starts disabled, so the modulate expected below can come only from Begin.
    RenderStatesCache::Set(R::COMBINER_ALPHAOP, static_cast<int>(R::COMBINEROP_DISABLE), 0);
    render2d.Begin(true);
    EXPECT_EQ(RenderStatesCache::Get(R::ALPHA_TEST), RsValue(0));
    EXPECT_EQ(RenderStatesCache::Get(R::COMBINER_COLOROP, 1), RsValue(R::COMBINEROP_DISABLE));
    EXPECT_EQ(RenderStatesCache::Get(R::COMBINER_ALPHAOP, 1), RsValue(R::COMBINEROP_DISABLE));
    EXPECT_EQ(RenderStatesCache::Get(R::COMBINER_ALPHAOP, 0), RsValue(R::COMBINEROP_MODULATE));
    render2d.End();
    EXPECT_EQ(RenderStatesCache::Get(R::ALPHA_TEST), RsValue(1)) << "given back";
}

// A rect 30 wide and 40 high turned a quarter about its centre (25, 40) covers 40 x 30.
TEST_F(Render2dTest, ATurnedQuadTurnsAboutItsCentre)
{
    render2d.RenderQuad(FRect(10, 20, 30, 40), Math::HALF_PI, nullptr, Color::WHITE, nullptr, true, nullptr);
    const std::vector<Render2d::Quad> quads = render2d.TakeQuads();
    ASSERT_EQ(quads.size(), 1u);
    // The logged rect is the box around the turned quad: half of 40 and half of 30 taken from the
    // centre give 25 - 20 = 5 and 40 - 15 = 25.
    EXPECT_NEAR(quads[0].rect.x, 5.0f, 1e-4f);
    EXPECT_NEAR(quads[0].rect.y, 25.0f, 1e-4f);
    EXPECT_NEAR(quads[0].rect.width, 40.0f, 1e-4f);
    EXPECT_NEAR(quads[0].rect.height, 30.0f, 1e-4f);
    const GXPrimitiveRecords primitives = GXHostTakePrimitives();
    ASSERT_EQ(primitives.size(), 1u);
    ASSERT_EQ(primitives[0].vertices.size(), 4u);
    // Each corner lies 20 across and 15 down or up from the centre. Taking the absolute distance
    // keeps the check free of the turning direction and of the corner order.
    for (const auto& vertex : primitives[0].vertices)
    {
        EXPECT_NEAR(std::fabs(vertex.position[0] - 25.0f), 20.0f, 1e-4f);
        EXPECT_NEAR(std::fabs(vertex.position[1] - 40.0f), 15.0f, 1e-4f);
    }
    EXPECT_EQ(RenderStatesCache::GetHardwareValue(R::COMBINER_COLOROP), RsValue(R::COMBINEROP_SELECTARG1))
        << "untextured: the vertex colour alone";
    EXPECT_EQ(RenderStatesCache::GetHardwareValue(R::COMBINER_ALPHAOP), RsValue(R::COMBINEROP_SELECTARG1));
}

TEST_F(Render2dTest, BlurTapsWeighOffsetsFromTheCentreOut)
{
    const std::vector<RsValue> before = AllStates();
    render2d.Blur(&texture, 64, 32, true, 7, 1.5f, 0.4f, 0.04f);
    ASSERT_EQ(render2d.lastBlur.size(), 7u);
    // The centre tap is opaque. The outer pairs fit 0.4 - 0.36 x (i / 3)^2, times 255 and
    // truncated: 0.36 gives 91, 0.24 gives 61 and 0.04 gives 10.
    const uint8_t alphas[7] = {255, 91, 91, 61, 61, 10, 10};
    const int offsets[7] = {0, 1, -1, 2, -2, 3, -3};
    // This comes to 1/64, one texel of the width, so with a spread of 1.5 the taps lie 1.5, 3 and
    // 4.5 texels to either side.
    const float step = 2.0f * 0.5f / 64.0f;
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ(render2d.lastBlur[i].alpha, alphas[i]) << i;
        EXPECT_FLOAT_EQ(render2d.lastBlur[i].offset, 1.5f * offsets[i] * step) << i;
    }
    const GXPrimitiveRecords primitives = GXHostTakePrimitives();
    ASSERT_EQ(primitives.size(), 7u);
    // The first tap off the centre starts at u = 0.5/64 + 1.5/64 = 2/64. Its v stays at half a
    // texel, because a horizontal blur shifts u alone.
    EXPECT_FLOAT_EQ(primitives[1].vertices[0].texCoord[0][0], 0.5f / 64.0f + 1.5f * step);
    EXPECT_FLOAT_EQ(primitives[1].vertices[0].texCoord[0][1], 0.5f / 32.0f);
    EXPECT_EQ(GXHostGetState().kColors[0].a, 255) << "the constant colour goes back to opaque white";
    EXPECT_EQ(AllStates(), before);
    EXPECT_EQ(render2d.GetNesting(), 0);
}

TEST_F(Render2dTest, NoiseWithoutLayersOnlyChangesStatesAndRestoresThem)
{
    const std::vector<RsValue> before = AllStates();
    const int depth = RenderStatesStack::GetDepth();
    // With zero layers nothing is drawn, yet the states are still pushed and changed, so this
    // shows the restoring by itself.
    render2d.RenderNoise(&texture, FRect(0, 0, 64, 32), 0.5f, 2.0f, 0, true, 1.0f, 1.0f);
    EXPECT_TRUE(GXHostTakePrimitives().empty());
    EXPECT_EQ(AllStates(), before);
    EXPECT_EQ(RenderStatesStack::GetDepth(), depth);
    EXPECT_EQ(GXHostGetState().tev[0].colorIn[2], GX_CC_RASC) << "the first stage multiplies again";

    render2d.RenderNoise(&texture, FRect(0, 0, 64, 32), 0.5f, 2.0f, 2, true, 0.0f, 1.0f);
    const GXPrimitiveRecords layers = GXHostTakePrimitives();
    ASSERT_EQ(layers.size(), 2u);
    // The second layer is shifted by pi in u and 0.3 pi in v, so the layers do not repeat the same
    // part of the noise. The v extent added at vertex 3 is 2 x 32 / 64 = 1.
    EXPECT_FLOAT_EQ(layers[1].vertices[0].texCoord[0][0], 3.14159265f);
    EXPECT_FLOAT_EQ(layers[1].vertices[3].texCoord[0][1], 0.3f * 3.14159265f + 1.0f) << "v extent = scale x 32 / 64";
    // An intensity of 0.5 gives 127 in each colour channel, with alpha left at full.
    EXPECT_EQ(layers[0].vertices[0].color[0], 0x7F7F7FFFu);
}

TEST_F(Render2dTest, AnOutlinedBoxIsFourLinesOfWidthOne)
{
    render2d.RenderBox(FRect(10, 10, 20, 10), Color::WHITE, false);
    const GXPrimitiveRecords lines = GXHostTakePrimitives();
    ASSERT_EQ(lines.size(), 4u);
    for (const GXPrimitiveRecord& line : lines)
        EXPECT_EQ(line.vertices.size(), 6u);
    // The top line spans y 9.5 to 10.5 from x 10 to 30.
    EXPECT_FLOAT_EQ(lines[0].vertices[0].position[1], 10.5f);
    EXPECT_FLOAT_EQ(lines[0].vertices[1].position[1], 9.5f);
    EXPECT_FLOAT_EQ(lines[0].vertices[5].position[0], 30.0f);
}

TEST_F(Render2dTest, AQuadAfterATextureWasFreedReadsNoneOfItsMemory)
{
    const FRect rect(10, 20, 30, 40);
    {
        // A texture with storage drawn: map 0 holds its texels.
        auto* handle = new TextureHandle(4, 4, FORMAT_A8R8G8B8, 1, true);
        Texture stored("stored", 4, 4);
        stored.handle = handle;
        render2d.RenderQuad(rect, &stored, Color::WHITE, static_cast<Vector2*>(nullptr), false);
        // Shows that map 0 was really in use, as otherwise the checks for an unbound map below
        // would prove nothing.
        ASSERT_EQ(GXHostGetState().tev[0].map, GX_TEXMAP0);
        ASSERT_EQ(GXHostGetState().texMaps[0].image, handle->buffer);
        // Detached before the handle is destroyed, so that the texture object does not hold a dead
        // pointer when it leaves scope.
        stored.handle = nullptr;
        device.DestroyTexture(handle, true); // freed: the map still points at its texels
    }
    // A texture without storage on a device not started, then no texture at all.
    render2d.RenderQuad(rect, &texture, Color::WHITE, static_cast<Vector2*>(nullptr), false);
    EXPECT_EQ(GXHostGetState().tev[0].map, GX_TEXMAP_NULL) << "the stage samples nothing";
    render2d.RenderQuad(rect, Color::WHITE);
    EXPECT_EQ(GXHostGetState().tev[0].map, GX_TEXMAP_NULL);
    EXPECT_EQ(GXHostTakePrimitives().size(), 3u) << "all three were drawn";
}

} // namespace
