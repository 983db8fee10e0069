// Shadow maps on the recording pipe: the light's view, drawing a caster into
// the map's region of the frame buffer, the copies and blur passes, and the
// projection bracket.
#include "Library/Graphics/Lighting/ProjectiveShadow.h"

#include "Library/Graphics/2d/Render2d.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/Texture.h"
#include "Library/Math/Math.h"
#include "Library/Math/Vector2.h"
#include "Library/Math/Vector3.h"
#include "tests/Library/Graphics/wii/GraphicsFixture.h"

#include <gtest/gtest.h>

namespace
{

// Sets up the 2D renderer, which draws the blur passes, and the shared parts of ProjectiveShadow
// on top of the graphics fixture. TearDown releases them in the opposite order.
class ProjectiveShadowTest : public GraphicsFixture
{
protected:
    void SetUp() override
    {
        GraphicsFixture::SetUp();
        Render2d::Instance().Init();
        ProjectiveShadow::OneTimeInit();
        GraphicsManager& graphics = GraphicsManager::Instance();
        // Starting from the whole frame buffer lets a test see whether EndCreate put the earlier
        // view port back.
        fullView = IRect(0, 0, graphics.GetFramebufferRenderTarget()->GetWidth(),
                         graphics.GetFramebufferRenderTarget()->GetHeight());
        graphics.SetViewPort(fullView);
        // Taking the records also empties them, so whatever SetUp drew or copied is not counted by
        // a test.
        GXHostTakePrimitives();
        GXHostTakeCopies();
    }
    void TearDown() override
    {
        ProjectiveShadow::OneTimeExit();
        Render2d::Instance().Exit();
        GraphicsFixture::TearDown();
    }
    // Sums the view and projection stacks, the two that BeginCreate pushes to. A balanced
    // BeginCreate and EndCreate leaves the sum as it was.
    static size_t StackSizes()
    {
        const GraphicsManager& graphics = GraphicsManager::Instance();
        return graphics.GetStack(MATRIXSTACK_VIEW).size() + graphics.GetStack(MATRIXSTACK_PROJECTION).size();
    }

    // The view port in force before each test, as large as the frame buffer.
    IRect fullView;
};

TEST_F(ProjectiveShadowTest, ALightNearTheVerticalLooksWithZAsUp)
{
    ProjectiveShadow shadow(64, 64);
    struct Case
    {
        Vector3 direction;
        Vector3 up;
    };
    // Looking along the up vector leaves no sideways axis, as their cross product is zero, so
    // steep lights need another up. A y of -0.995 already takes Z while -0.9 still takes Y, which
    // puts the switch somewhere between them.
    const Case cases[] = {{Vector3(0.0f, -1.0f, 0.0f), Vector3::Z_AXIS},
                          {Vector3(0.1f, -0.995f, 0.0f), Vector3::Z_AXIS},
                          {Vector3(1.0f, 0.0f, 0.0f), Vector3::Y_AXIS},
                          {Vector3(0.3f, -0.9f, 0.3f), Vector3::Y_AXIS}};
    const Vector3 position(1.0f, 5.0f, 2.0f);
    for (const Case& c : cases)
    {
        shadow.SetLightData(position, c.direction);
        Matrix4 expected;
        expected.BuildLookAt(position, position + c.direction, c.up);
        for (int i = 0; i < 16; ++i)
            EXPECT_FLOAT_EQ(shadow.GetViewMatrix().entry[i], expected.entry[i]) << c.direction.x << " " << i;
    }
}

TEST_F(ProjectiveShadowTest, ANewMapIsAnIntensityTargetWithAStandInLensAndItsTechniqueOnStageZero)
{
    ProjectiveShadow shadow(64, 32);
    Texture* texture = shadow.GetShadowTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->format, FORMAT_L8);
    EXPECT_EQ(texture->GetWidth(), 64);
    EXPECT_EQ(texture->GetHeight(), 32);
    Matrix4 lens;
    // Until SetProjectionMatrix is called the lens is 45 degrees wide with an aspect of 1, even
    // for this map, which is twice as wide as high.
    lens.BuildPerspective(Math::PI / 4.0f, 1.0f, 1.0f, 100.0f, true);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(shadow.GetProjectionMatrix().entry[i], lens.entry[i]) << i;
    // Held by reference, so the checks after BeginRender see the updated stages.
    const ShadowProjectTechnique& technique = shadow.GetProjectTechnique();
    EXPECT_EQ(technique.stage, 0);
    // -1 means that no stage has been replaced yet.
    EXPECT_EQ(technique.oldStage, -1);
    EXPECT_EQ(technique.texture, texture);
    // The stage set at construction is the one a later stage replaces.
    shadow.BeginRender(2);
    EXPECT_EQ(technique.stage, 2);
    EXPECT_EQ(technique.oldStage, 0);
    shadow.EndRender();
}

TEST_F(ProjectiveShadowTest, AnOffsetOblongRegionIsFilledDrawnCopiedAndBlurredWhereItLies)
{
    GraphicsManager& graphics = GraphicsManager::Instance();
    ProjectiveShadow shadow(64, 32);
    // The position and the two sizes all differ, so a swapped x and y, a swapped width and height
    // or a forgotten offset shows up in the checks below.
    shadow.x = 24;
    shadow.y = 40;
    Matrix4 view = Matrix4::IDENTITY;
    view.SetTranslation(3.0f, -7.0f, 11.0f);
    Matrix4 lens;
    lens.BuildOrthogonal(6.0f, 9.0f, 0.5f, 20.0f);
    shadow.SetViewMatrix(view);
    shadow.SetProjectionMatrix(lens);
    shadow.BeginCreate();
    // A reference to the manager's last fill, read here before EndCreate has a chance to change
    // it.
    const IRect& filled = graphics.lastColorRegion;
    EXPECT_EQ(filled.x, 24);
    EXPECT_EQ(filled.y, 40);
    EXPECT_EQ(filled.width, 64);
    EXPECT_EQ(filled.height, 32);
    const IRect viewPort = graphics.GetViewPort();
    EXPECT_EQ(viewPort.x, 24);
    EXPECT_EQ(viewPort.y, 40);
    EXPECT_EQ(viewPort.width, 64);
    EXPECT_EQ(viewPort.height, 32);
    // The scissor has to match the view port, or the caster could draw outside the map's region.
    const GXState& state = GXHostGetState();
    EXPECT_EQ(state.scissor[0], 24u);
    EXPECT_EQ(state.scissor[1], 40u);
    EXPECT_EQ(state.scissor[2], 64u);
    EXPECT_EQ(state.scissor[3], 32u);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_FLOAT_EQ(graphics.GetMatrix(MATRIXSTACK_VIEW).entry[i], view.entry[i]) << i;
        EXPECT_FLOAT_EQ(graphics.GetMatrix(MATRIXSTACK_PROJECTION).entry[i], lens.entry[i]) << i;
    }
    // Throws away what BeginCreate drew, so that only the blur is counted below.
    GXHostTakePrimitives();
    shadow.EndCreate(3, 1.0f);
    const GXCopyRecords copies = GXHostTakeCopies();
    // One copy takes the drawn map, then one follows each of the two blur passes. All of them read
    // the region where it lies in the frame buffer.
    ASSERT_EQ(copies.size(), 3u);
    for (const GXCopyRecord& copy : copies)
    {
        EXPECT_EQ(copy.source[0], 24);
        EXPECT_EQ(copy.source[1], 40);
        EXPECT_EQ(copy.source[2], 64);
        EXPECT_EQ(copy.source[3], 32);
    }
    // Both blur passes cover the whole map: its far corner is (width, height).
    const GXPrimitiveRecords passes = GXHostTakePrimitives();
    // Two passes of three taps, one quad to a tap.
    ASSERT_EQ(passes.size(), 6u);
    for (const GXPrimitiveRecord& pass : passes)
    {
        ASSERT_EQ(pass.vertices.size(), 4u);
        // Positions are relative to the region: the far corner is (64, 32), not (88, 72) with the
        // offset added.
        EXPECT_EQ(pass.vertices[3].position[0], 64.0f);
        EXPECT_EQ(pass.vertices[3].position[1], 32.0f);
    }
}

TEST_F(ProjectiveShadowTest, BeginCreateFillsTheRegionBlackAndDrawsInsideIt)
{
    GraphicsManager& graphics = GraphicsManager::Instance();
    ProjectiveShadow shadow(32, 32);
    ASSERT_NE(shadow.GetShadowTexture(), nullptr);
    // The manager's counters run on from test to test, so only the difference means anything.
    const int filled = graphics.colorRegionCount;
    const size_t stacks = StackSizes();
    shadow.BeginCreate();
    EXPECT_EQ(graphics.colorRegionCount, filled + 1);
    EXPECT_EQ(graphics.lastColorRegion.width, 32);
    EXPECT_EQ(graphics.lastColorRegion.height, 32);
    EXPECT_EQ(graphics.lastColorRegionColor.red, 0.0f);
    EXPECT_EQ(graphics.GetViewPort().width, 32);
    EXPECT_EQ(GXHostGetState().scissor[2], 32u);
    EXPECT_EQ(GXHostGetState().scissor[3], 32u);
    // One push on the view stack and one on the projection stack; EndCreate has to take back both.
    EXPECT_EQ(StackSizes(), stacks + 2);
    shadow.EndCreate(1, 1.0f);
    EXPECT_EQ(StackSizes(), stacks);
    EXPECT_EQ(graphics.GetViewPort().width, fullView.width);
    EXPECT_EQ(graphics.GetViewPort().height, fullView.height);
}

TEST_F(ProjectiveShadowTest, OneSampleCopiesOnceWithoutBlur)
{
    GraphicsManager& graphics = GraphicsManager::Instance();
    ProjectiveShadow shadow(32, 32);
    shadow.BeginCreate();
    GXHostTakePrimitives();
    const int copies = graphics.copyToRenderTargetCount;
    shadow.EndCreate(1, 1.0f);
    EXPECT_EQ(graphics.copyToRenderTargetCount, copies + 1);
    // With one sample the drawn map is copied as it is and no quad is drawn.
    EXPECT_TRUE(GXHostTakePrimitives().empty());
    const GXCopyRecords records = GXHostTakeCopies();
    ASSERT_EQ(records.size(), 1u);
    // The copy goes to a texture, not to the display, and clears its source behind it, so the
    // shadow does not stay in the frame buffer.
    EXPECT_FALSE(records[0].display);
    EXPECT_EQ(records[0].source[2], 32);
    EXPECT_TRUE(records[0].clear);
}

TEST_F(ProjectiveShadowTest, ThreeSamplesBlurOneDirectionThenTheOtherCopyingAfterEach)
{
    GraphicsManager& graphics = GraphicsManager::Instance();
    ProjectiveShadow shadow(32, 32);
    shadow.BeginCreate();
    GXHostTakePrimitives();
    const int copies = graphics.copyToRenderTargetCount;
    shadow.EndCreate(3, 2.0f);
    EXPECT_EQ(graphics.copyToRenderTargetCount, copies + 3);
    EXPECT_EQ(GXHostTakeCopies().size(), 3u);
    const GXPrimitiveRecords passes = GXHostTakePrimitives();
    ASSERT_EQ(passes.size(), 6u);
    // A tap's shift shows in its coordinates: first along u only, then along v only.
    auto shift = [&](size_t tap, int axis) {
        return passes[tap].vertices[0].texCoord[0][axis] - passes[0].vertices[0].texCoord[0][axis];
    };
    EXPECT_NE(shift(1, 0), 0.0f);
    EXPECT_EQ(shift(1, 1), 0.0f);
    EXPECT_EQ(shift(4, 0), 0.0f);
    EXPECT_NE(shift(4, 1), 0.0f);
    // The second pass's weights: 1, then 0.4 - 0.04 for the taps beside.
    const std::vector<Render2d::BlurTap>& taps = Render2d::Instance().lastBlur;
    ASSERT_EQ(taps.size(), 3u);
    EXPECT_EQ(taps[0].alpha, 255);
    // The cast cuts off the fraction: 255 * 0.36 = 91.8 is stored as 91.
    EXPECT_EQ(taps[1].alpha, static_cast<uint8_t>(255.0f * 0.36f));
    EXPECT_EQ(graphics.GetViewPort().width, fullView.width);
}

TEST_F(ProjectiveShadowTest, ProjectionLoadsTheLightsViewProjectionAndRestoresTheStates)
{
    ProjectiveShadow shadow(16, 16);
    // The light and the lens are both set before BeginRender, which builds the texture matrix from
    // them.
    shadow.SetLightData(Vector3(0.0f, 10.0f, 0.0f), Vector3(0.0f, -1.0f, 0.0f));
    Matrix4 projection;
    projection.BuildOrthogonal(4.0f, 4.0f, 0.1f, 8.0f);
    shadow.SetProjectionMatrix(projection);
    shadow.BeginRender(0);
    ShadowProjectTechnique expected;
    // A separate technique works out the expected matrix from the same product, view first and
    // then projection, as vectors are rows.
    expected.SetViewProjection(shadow.GetViewMatrix() * projection);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(GraphicsManager::Instance().textureMatrix[0].entry[i], expected.projectorMatrix.entry[i]);
    // Between BeginRender and EndRender, rs holds the states that were changed, so that EndRender
    // can put them back. It must be empty afterwards.
    EXPECT_GT(shadow.rs.GetNumStates(), 0);
    EXPECT_EQ(RenderStatesCache::Get(RenderStates::TEXTURE, 0), RenderStates::ToValue(shadow.GetShadowTexture()));
    shadow.EndRender();
    EXPECT_EQ(shadow.rs.GetNumStates(), 0);
    // The map's texture has to be out of the cache before the shadow that made it goes away.
    EXPECT_EQ(RenderStatesCache::Get(RenderStates::TEXTURE, 0),
              RenderStates::ToValue(static_cast<Texture*>(nullptr)));
}

} // namespace
