// Billboards: the quad they build for a camera and when they draw.
#include "Library/Graphics/Billboard.h"

#include "Library/Graphics/3d/Render3d.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Graphics/Texture.h"
#include "Library/Math/Matrix3.h"
#include "Library/Math/Matrix4.h"
#include "tests/Library/Graphics/Camera/CameraTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

void ExpectNear(const Vector3& actual, const Vector3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

// The rotation of a view from `eye` looking along `look`.
Matrix3 ViewRotation(const Vector3& look, const Vector3& up = Vector3::Y_AXIS)
{
    Matrix4 view;
    view.BuildLookDir(Vector3(3.0f, 4.0f, 5.0f), look, up);
    return view.GetRotation();
}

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
    billboard.size = 0.5f;
    billboard.uvs = FRect(0.25f, 0.5f, 0.25f, 0.5f);
    const Matrix3 r = ViewRotation(Vector3(0.0f, 0.0f, 1.0f));
    const Vector3 right(r[0][0], r[1][0], r[2][0]);
    const Vector3 up(r[0][1], r[1][1], r[2][1]);
    billboard.BuildQuad(r, corners, uvs);
    ExpectNear(corners[0], billboard.position + (right + up) * 0.5f);
    ExpectNear(corners[1], billboard.position + (up - right) * 0.5f);
    ExpectNear(corners[2], billboard.position - (right + up) * 0.5f);
    ExpectNear(corners[3], billboard.position + (right - up) * 0.5f);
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
        EXPECT_NEAR(shift.Length(), std::sqrt(5.0f), 1e-4f) << size;
        for (int i = 1; i < 4; ++i)
            ExpectNear(corners[i] - plainCorners[i], shift);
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
    ExpectNear(corners[1] - corners[2], Vector3(0.0f, 2.0f, 0.0f));
    ExpectNear(corners[0] - corners[3], Vector3(0.0f, 2.0f, 0.0f));
    EXPECT_NEAR((corners[0] - corners[1]).y, 0.0f, 1e-4f);

    Billboard free(&texture);
    free.BuildQuad(r, corners, uvs);
    EXPECT_GT(std::fabs((corners[1] - corners[2]).x) + std::fabs((corners[1] - corners[2]).z), 0.5f);
}

TEST_F(BillboardTest, WithoutTextureOrCameraNothingIsDrawn)
{
    CameraManager::Instance().Reset();
    const unsigned before = Render3d::quadCount;
    Billboard none(nullptr);
    none.Render();
    Billboard noCamera(&texture);
    noCamera.Render();
    EXPECT_EQ(Render3d::quadCount, before);
}

TEST_F(BillboardTest, WithATextureAndACameraOneQuadIsDrawn)
{
    CameraManager& cameras = CameraManager::Instance();
    cameras.Reset();
    CameraTest::ViewCamera view{"Billboard", Vector3::ZERO, Vector3(0.0f, 0.0f, 1.0f)};
    cameras.AddCamera(&view.camera, String("Billboard"));
    ASSERT_TRUE(cameras.PushCameraAndSetActive(&view.camera, false, 0.0f, 5, 360.0f));
    const unsigned before = Render3d::quadCount;
    Billboard billboard(&texture);
    billboard.Render();
    EXPECT_EQ(Render3d::quadCount, before + 1);
    cameras.Reset();
}

} // namespace
