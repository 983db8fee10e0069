// The sense ray: through the crosshair, from one unit in front of the active
// camera, 50 units long.
#include "Game/Player/States/PlayerBaseState.h"
#include "Library/Collision/CollisionUtil.h"
#include "Library/Graphics/2d/Align2d.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/RenderTarget.h"
#include "Library/Math/Math.h"
#include "Library/Math/Matrix4.h"
#include "tests/Game/Player/PlayerFixture.h"
#include "tests/Support/PickingView.h"

#include <gtest/gtest.h>

namespace
{

class PlayerSenseRayTest : public PlayerTest
{
protected:
    void SetUp() override
    {
        // The active camera at (0, 1, -10) looking down +z, as the view says.
        Camera* camera = CameraOf(Player::CAMERA_DEFAULT);
        camera->position = Vector3(0.0f, 1.0f, -10.0f);
        camera->direction = Vector3::Z_AXIS;
        CameraManager::Instance().PushCameraAndSetActive(camera, false, 0.0f, 10, 360.0f);
        size = view.size;
    }
    void Pointer(float x, float y)
    {
        // The pointer is read on the reference screen; x and y are frame-buffer pixels.
        mapper.values[PlayerBaseState::ACTION_POINTER_X] = x * Align2d::referenceSize.x / Align2d::framebufferSize.x;
        mapper.values[PlayerBaseState::ACTION_POINTER_Y] = y * Align2d::referenceSize.y / Align2d::framebufferSize.y;
    }

    PickingView view{Vector3(0.0f, 1.0f, -10.0f), Vector3::Z_AXIS};
    Vector2 size;
};

TEST_F(PlayerSenseRayTest, ThroughTheCentreItStartsOneUnitInFrontOfTheCamera)
{
    Pointer(size.x * 0.5f, size.y * 0.5f);
    const Ray ray = PlayerBaseState::CalculateSenseRay();
    EXPECT_TRUE(ray.origin.Equals(Vector3(0.0f, 1.0f, -9.0f), 1e-4f))
        << ray.origin.x << ", " << ray.origin.y << ", " << ray.origin.z;
    EXPECT_TRUE(ray.direction.Equals(Vector3::Z_AXIS, 1e-5f));
    EXPECT_EQ(ray.length, PlayerBaseState::SENSE_RAY_LENGTH);
}

TEST_F(PlayerSenseRayTest, OffCentreItKeepsThePickingDirectionAndStartsNearestToThePointInFront)
{
    Pointer(size.x * 0.9f, size.y * 0.2f);
    float x = 0.0f, y = 0.0f;
    PlayerBaseState::GetCrosshairPosition(x, y);
    const Ray picking = CollisionUtil::CreatePickingRay(Vector2(x, y), 50.0f);
    const Ray ray = PlayerBaseState::CalculateSenseRay();
    EXPECT_TRUE(ray.direction.Equals(picking.direction, 1e-5f));
    EXPECT_GT(ray.direction.x, 0.0f);
    EXPECT_GT(ray.direction.y, 0.0f);
    // On the picking line, and the nearest point of it to the camera's front.
    const Vector3 offset = ray.origin - picking.origin;
    EXPECT_TRUE(offset.Equals(picking.direction * offset.DotProduct(picking.direction), 1e-4f));
    const Vector3 front(0.0f, 1.0f, -9.0f);
    EXPECT_NEAR((front - ray.origin).DotProduct(ray.direction), 0.0f, 1e-4f);
}

} // namespace
