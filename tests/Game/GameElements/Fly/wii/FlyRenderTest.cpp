// The flies on the recording pipe: nothing without active flies, quads in
// batches of at most 300 flies, each a square of side 2 x "Size" around the
// fly with its colour and fade, and the alpha test off below reference 0.
#include "tests/Game/GameElements/Fly/FlyFixture.h"
#include "tests/Library/Graphics/wii/PixelFixture.h"

#include <cmath>

namespace
{

class FlyRenderTest : public FlyFixture, public PixelFixture
{
protected:
    void SetUp() override
    {
        PixelFixture::SetUp();
        GXHostTakePrimitives();
    }
};

TEST_F(FlyRenderTest, NothingIsDrawnWithoutActiveFlies)
{
    Manager().Render();
    EXPECT_TRUE(GXHostTakePrimitives().empty());
}

TEST_F(FlyRenderTest, QuadsGoInBatchesOfAtMost300Flies)
{
    AddSphere(Vector3(0, 0, 3), 1.0f, 4.0f); // 335 flies
    Manager().Update(0.0f);
    ASSERT_EQ(Manager().GetNumActiveFlies(), 335);
    Manager().Update(0.1f);
    Manager().Render();
    const GXPrimitiveRecords primitives = GXHostTakePrimitives();
    ASSERT_EQ(primitives.size(), 2u);
    EXPECT_EQ(primitives[0].type, GX_QUADS);
    EXPECT_EQ(primitives[0].count, 1200);
    EXPECT_EQ(primitives[1].count, 140);
    EXPECT_TRUE(primitives[0].immediate);
    EXPECT_EQ(GXHostGetErrorCount(), 0u);
}

TEST_F(FlyRenderTest, AFlyIsASquareOfTwiceItsSizeInItsColourFadedAcrossTheView)
{
    FlySphere& sphere = AddSphere(Vector3(0, 0, 3), 0.3f); // 2 flies
    sphere.color = Color(1.0f, 0.0f, 0.0f, 1.0f);
    Manager().Update(0.0f);
    ASSERT_EQ(Manager().GetNumActiveFlies(), 2);
    Manager().Update(0.5f); // half faded in
    Fly& fly = *Manager().GetFlies()[0];
    fly.direction = Vector3(0.6f, 0.0f, 0.8f); // across the view: +x on screen
    Manager().Render();
    const GXPrimitiveRecords primitives = GXHostTakePrimitives();
    ASSERT_EQ(primitives.size(), 1u);
    ASSERT_EQ(primitives[0].vertices.size(), 8u);
    const float size = Manager().GetProperties().size;
    const float corners[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}}; // (u, w) of A, B, -A, -B
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i)
    {
        const GXVertexRecord& v = primitives[0].vertices[static_cast<size_t>(i)];
        // u = +x, w = view x u = +z x +x = +y.
        EXPECT_NEAR(v.position[0], fly.position.x + corners[i][0] * size, 1e-5f) << i;
        EXPECT_NEAR(v.position[1], fly.position.y + corners[i][1] * size, 1e-5f) << i;
        EXPECT_NEAR(v.position[2], fly.position.z, 1e-5f) << i;
        EXPECT_FLOAT_EQ(v.texCoord[0][0], uv[i][0]);
        EXPECT_FLOAT_EQ(v.texCoord[0][1], uv[i][1]);
        EXPECT_EQ(v.color[0] >> 8, 0xFF0000u);
        EXPECT_NEAR(static_cast<int>(v.color[0] & 0xFF), 128, 1) << "alpha x fade";
    }
}

TEST_F(FlyRenderTest, AnAlphaReferenceBelowZeroTurnsTheAlphaTestOff)
{
    AddSphere(Vector3(0, 0, 3), 0.3f);
    Manager().Update(0.0f);
    Manager().Update(0.1f);
    Manager().Render();
    EXPECT_EQ(GXHostGetState().alphaComp0, GX_GEQUAL);
    EXPECT_EQ(GXHostGetState().alphaRef0, 80);
    Manager().properties.alphaTest = -1;
    Manager().Render();
    EXPECT_EQ(GXHostGetState().alphaComp0, GX_ALWAYS);
    EXPECT_EQ(RenderStatesStack::GetDepth(), 0) << "the states are restored";
}

// Each channel of the space's colour lands in its own byte, the fade only
// in the alpha; "Z Write" and "Z Test" reach the pipe.
TEST_F(FlyRenderTest, EachColourChannelAndTheDepthSwitchesReachThePipe)
{
    FlySphere& sphere = AddSphere(Vector3(0, 0, 3), 0.3f);
    sphere.color = Color(0.8f, 0.4f, 0.2f, 0.5f);
    Manager().Update(0.0f);
    Manager().Update(0.25f); // a quarter faded in
    Manager().properties.zWrite = false;
    Manager().Render();
    GXPrimitiveRecords primitives = GXHostTakePrimitives();
    ASSERT_FALSE(primitives.empty());
    ASSERT_FALSE(primitives[0].vertices.empty());
    const uint32_t rgba = primitives[0].vertices[0].color[0];
    EXPECT_NEAR(static_cast<int>(rgba >> 24), 204, 1);
    EXPECT_NEAR(static_cast<int>((rgba >> 16) & 0xFF), 102, 1);
    EXPECT_NEAR(static_cast<int>((rgba >> 8) & 0xFF), 51, 1);
    EXPECT_NEAR(static_cast<int>(rgba & 0xFF), 32, 1) << "0.5 x 0.25";
    EXPECT_FALSE(GXHostGetState().zUpdate);
    EXPECT_TRUE(GXHostGetState().zCompare);

    Manager().properties.zWrite = true;
    Manager().properties.zTest = false;
    Manager().Render();
    GXHostTakePrimitives();
    EXPECT_TRUE(GXHostGetState().zUpdate);
    EXPECT_FALSE(GXHostGetState().zCompare);
}

} // namespace
