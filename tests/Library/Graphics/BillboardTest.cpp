// Billboards: the quad they build for a camera and when they draw.
#include "Library/Graphics/Billboard.h"

#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Graphics/Texture.h"
#include "Library/Math/Matrix3.h"
#include "Library/Math/Matrix4.h"
#include "tests/Library/Graphics/Camera/CameraTestSupport.h"
#include "tests/Library/Graphics/wii/GraphicsFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// Checks the geometry of a billboard on its own and then what reaches the graphics pipe when it is
// rendered. The first group calls BuildQuad with a rotation taken from a view matrix and compares
// corners and texture coordinates, with no camera or drawing involved. The second pushes a camera,
// renders, and compares the recorded primitive with the quad BuildQuad gives for that camera. The
// camera manager and the primitive record are shared, so the drawing fixture empties both before a
// test begins.
void ExpectVectorNear(const Vector3& actual, const Vector3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

// The rotation of a view from `eye` looking along `look`.
Matrix3 ViewRotation(const Vector3& look, const Vector3& up = Vector3::Y_AXIS)
{
    Matrix4 view;
    // The eye position is arbitrary, since it affects only the translation and just the rotation
    // is returned.
    view.BuildLookDir(Vector3(3.0f, 4.0f, 5.0f), look, up);
    return view.GetRotation();
}

// Holds the output arrays for BuildQuad, which writes all four corners and uvs; a second call in
// the same test overwrites the first result.
class BillboardTest : public ::testing::Test
{
protected:
    Texture texture{"t", 8, 8};
    Vector3 corners[4];
    Vector2 uvs[4];
};

TEST_F(BillboardTest, AtAngleZeroTheQuadSpansSizeAlongTheCamerasRightAndUp)
{
    Billboard billboard(&texture);
    billboard.position = Vector3(1.0f, 2.0f, 3.0f);
    // Size is half the side: the corners lie 0.5 from the centre along each axis, so the quad is 1
    // unit wide.
    billboard.size = 0.5f;
    // The rectangle is a start and an extent: u runs from 0.25 to 0.25 + 0.25 = 0.5, and v from
    // 0.5 to 0.5 + 0.5 = 1.0.
    billboard.uvs = FRect(0.25f, 0.5f, 0.25f, 0.5f);
    const Matrix3 r = ViewRotation(Vector3(0.0f, 0.0f, 1.0f));
    // The camera's axes are the columns of the rotation, so the first index varies. Taking rows
    // would give the inverse rotation.
    const Vector3 right(r[0][0], r[1][0], r[2][0]);
    const Vector3 up(r[0][1], r[1][1], r[2][1]);
    billboard.BuildQuad(r, corners, uvs);
    // Fixes the corner order that the uvs and the drawing rely on: top right, top left, bottom
    // left, bottom right.
    ExpectVectorNear(corners[0], billboard.position + (right + up) * 0.5f);
    ExpectVectorNear(corners[1], billboard.position + (up - right) * 0.5f);
    ExpectVectorNear(corners[2], billboard.position - (right + up) * 0.5f);
    ExpectVectorNear(corners[3], billboard.position + (right - up) * 0.5f);
    // The top edge (toward up) carries uvs.y.
    EXPECT_EQ(uvs[0].x, 0.5f);
    EXPECT_EQ(uvs[0].y, 0.5f);
    EXPECT_EQ(uvs[1].x, 0.25f);
    EXPECT_EQ(uvs[1].y, 0.5f);
    EXPECT_EQ(uvs[2].x, 0.25f);
    EXPECT_EQ(uvs[2].y, 1.0f);
    EXPECT_EQ(uvs[3].x, 0.5f);
    EXPECT_EQ(uvs[3].y, 1.0f);
}

TEST_F(BillboardTest, FlipsSwapTheCoordinates)
{
    Billboard billboard(&texture);
    billboard.uvFlipX = true;
    billboard.uvFlipY = true;
    billboard.BuildQuad(ViewRotation(Vector3(0.0f, 0.0f, 1.0f)), corners, uvs);
    // By default the coordinates cover 0 to 1, so corner 0 would have (1, 0) and gets (0, 1) with
    // both flips. The corners themselves do not depend on the flips.
    EXPECT_EQ(uvs[0].x, 0.0f); // uRight became uLeft
    EXPECT_EQ(uvs[0].y, 1.0f); // vTop became vBottom
    EXPECT_EQ(uvs[2].x, 1.0f);
    EXPECT_EQ(uvs[2].y, 0.0f);
}

TEST_F(BillboardTest, TheOffsetMovesByWorldUnitsWhateverTheSize)
{
    const Matrix3 r = ViewRotation(Vector3(1.0f, 0.0f, 1.0f));
    for (float size : {0.5f, 4.0f})
    {
        Billboard plain(&texture);
        plain.size = size;
        plain.angle = 0.3f;
        Billboard moved(&texture);
        moved.size = size;
        moved.angle = 0.3f;
        moved.offset = Vector2(2.0f, -1.0f);
        Vector3 plainCorners[4];
        plain.BuildQuad(r, plainCorners, uvs);
        moved.BuildQuad(r, corners, uvs);
        const Vector3 shift = corners[0] - plainCorners[0];
        // The length of (2, -1) is the square root of 5 for both sizes, so the offset is not
        // scaled by size. Only the length is compared here, because the quad is also turned by an
        // angle.
        EXPECT_NEAR(shift.Length(), std::sqrt(5.0f), 1e-4f) << size;
        // All corners must move alike; a difference would mean that the offset distorts the quad.
        for (int i = 1; i < 4; ++i)
            ExpectVectorNear(corners[i] - plainCorners[i], shift);
    }
}

TEST_F(BillboardTest, LimitAxisKeepsTheQuadUprightForACameraLookingDown)
{
    Billboard billboard(&texture);
    billboard.limitAxis = true;
    // Looking down at 60 degrees, turned about the vertical.
    const Matrix3 r = ViewRotation(Vector3(0.5f, -1.7320508f, 0.5f));
    billboard.BuildQuad(r, corners, uvs);
    // Top edge above bottom edge by the full side, straight up.
    ExpectVectorNear(corners[1] - corners[2], Vector3(0.0f, 2.0f, 0.0f));
    ExpectVectorNear(corners[0] - corners[3], Vector3(0.0f, 2.0f, 0.0f));
    EXPECT_NEAR((corners[0] - corners[1]).y, 0.0f, 1e-4f);

    // The same view without the limit serves as a contrast: its side edge leans noticeably along x
    // or z, so the upright result above is not just a property of this view.
    Billboard free(&texture);
    free.BuildQuad(r, corners, uvs);
    EXPECT_GT(std::fabs((corners[1] - corners[2]).x) + std::fabs((corners[1] - corners[2]).z), 0.5f);
}

class BillboardDrawTest : public GraphicsFixture
{
protected:
    void SetUp() override
    {
        GraphicsFixture::SetUp();
        cameras.Reset();
        // Taking the records also empties them, so primitives left from earlier drawing are not
        // counted in the test.
        GXHostTakePrimitives();
    }
    void TearDown() override
    {
        cameras.Reset();
        GraphicsFixture::TearDown();
    }

    CameraManager& cameras = CameraManager::Instance();
    Texture texture{"t", 8, 8};
};

TEST_F(BillboardDrawTest, WithoutTextureOrCameraNothingIsDrawn)
{
    Billboard none(nullptr);
    none.Render();
    Billboard noCamera(&texture);
    // No camera is active after the reset in SetUp, so a texture alone is not enough to draw.
    noCamera.Render();
    EXPECT_TRUE(GXHostTakePrimitives().empty());
}

TEST_F(BillboardDrawTest, WithATextureAndACameraTheQuadIsDrawnFacingIt)
{
    CameraTest::ViewCamera view{"Billboard", Vector3(0.0f, 0.0f, -5.0f), Vector3(0.0f, 0.0f, 1.0f)};
    cameras.AddCamera(&view.camera, String("Billboard"));
    ASSERT_TRUE(cameras.PushCameraAndSetActive(&view.camera, false, 0.0f, 5, 360.0f));
    // Runs with no time passing, after the push and before Render and viewMatrix are used.
    cameras.Update(0.0f);
    Billboard billboard(&texture);
    billboard.position = Vector3(1.0f, 2.0f, 3.0f);
    RenderStatesCache::Set(RenderStates::ZWRITE, 1);
    RenderStatesCache::Set(RenderStates::ZTEST, 1);
    // Set changes only the cache; the flush carries it to the pipe. Depth writing must really be
    // on there first, or finding it off after Render would prove nothing.
    GraphicsManager::Instance().FlushRenderStates();
    ASSERT_TRUE(GXHostGetState().zUpdate);
    billboard.Render();
    // What the pipe drew with (the cache is restored, the pipe not yet): depth
    // tested, never written.
    EXPECT_FALSE(GXHostGetState().zUpdate);
    EXPECT_TRUE(GXHostGetState().zCompare);
    EXPECT_EQ(RenderStatesCache::Get(RenderStates::ZWRITE), RenderStates::ToValue(1));
    Vector3 corners[4];
    Vector2 uvs[4];
    // Builds the expected quad from the same camera's rotation, so the loop below checks the
    // drawing and not the corner formula again.
    billboard.BuildQuad(view.camera.viewMatrix.GetRotation(), corners, uvs);
    const GXPrimitiveRecords primitives = GXHostTakePrimitives();
    ASSERT_EQ(primitives.size(), 1u);
    ASSERT_EQ(primitives[0].vertices.size(), 4u);
    // A strip in corner order 0, 1, 3, 2.
    const int order[4] = {0, 1, 3, 2};
    for (int i = 0; i < 4; ++i)
    {
        const GXVertexRecord& v = primitives[0].vertices[static_cast<size_t>(i)];
        EXPECT_NEAR(v.position[0], corners[order[i]].x, 1e-5f) << i;
        EXPECT_NEAR(v.position[1], corners[order[i]].y, 1e-5f) << i;
        EXPECT_NEAR(v.position[2], corners[order[i]].z, 1e-5f) << i;
        EXPECT_EQ(v.texCoord[0][0], uvs[order[i]].x) << i;
        EXPECT_EQ(v.texCoord[0][1], uvs[order[i]].y) << i;
    }
    // The quad faces the camera: it spans x and y around its position.
    EXPECT_NEAR(std::fabs(corners[0].x - corners[1].x), 2.0f, 1e-4f);
    EXPECT_NEAR(corners[0].z, 3.0f, 1e-4f);
}

} // namespace
