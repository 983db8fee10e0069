/*
 * Moves the sound engine's listener along with a camera, a camera element or a game element, and
 * checks the pose the engine holds after each Update. The tests make a camera active, choose a
 * mode with SetListener and pass chosen time steps, so the progress of the 0.75 s blend between
 * cameras can be worked out by hand. The Update that first sees a new camera starts the blend, and
 * later ones advance it. Controller, camera manager and engine are shared, so the fixture resets
 * the first two around each test.
 */
#include "Game/Sound/SoundListenerController.h"

#include "Game/Player/Player.h"
#include "Library/GameElements/CameraElement.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Sound/SoundEngine.h"

#include <gtest/gtest.h>

namespace
{

// Allows a small tolerance, since blended positions come from float arithmetic.
void ExpectAt(const Vector3& v, float x, float y, float z)
{
    EXPECT_NEAR(v.x, x, 1e-4f);
    EXPECT_NEAR(v.y, y, 1e-4f);
    EXPECT_NEAR(v.z, z, 1e-4f);
}

class SoundListenerControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        cameras.Reset();
        Fresh();
        // The cameras stand at different places, A at the origin, B at x 10 and C at z 20, so a
        // position tells which camera is followed or how far a blend has come.
        for (auto& [camera, id, position, direction] :
             {std::tuple{&a, "A", Vector3(0, 0, 0), Vector3(0, 0, 1)},
              std::tuple{&b, "B", Vector3(10, 0, 0), Vector3(1, 0, 0)},
              std::tuple{&c, "C", Vector3(0, 0, 20), Vector3(0, 0, 1)}})
        {
            cameras.AddCamera(camera, String(id));
            camera->position = position;
            camera->direction = direction;
        }
    }
    void TearDown() override
    {
        // The manager was given pointers to members of this fixture, so it is reset before they
        // are destroyed.
        cameras.Reset();
        Fresh();
    }
    // The controller as constructed.
    void Fresh()
    {
        // Exit has to come first: it sets the type to LISTENER_ACTIVE_CAMERA, which the next line
        // replaces.
        listener.Exit();
        listener.type = SoundListenerController::LISTENER_PLAYER;
        listener.fader.SetFade(1.0f);
        // Cleared so that no pose from an earlier test can serve as the start of a blend.
        listener.oldListenerPosition = listener.targetListenerPosition = Vector3::ZERO;
        listener.oldListenerDirection = listener.targetListenerDirection = Vector3::ZERO;
    }
    void Push(Camera& camera) { cameras.PushCameraAndSetActive(&camera, false, 0.0f, 0, 360.0f); }

    SoundListenerController& listener = SoundListenerController::Instance();
    CameraManager& cameras = CameraManager::Instance();
    SoundEngine& engine = SoundEngine::Instance();
    Camera a, b, c;
};

TEST_F(SoundListenerControllerTest, TheActiveCameraIsTakenAtOnceThenAChangeGlidesOverThreeQuartersOfASecond)
{
    listener.SetListener(SoundListenerController::LISTENER_ACTIVE_CAMERA, nullptr);
    Push(a);
    listener.Update(0.1f);
    ExpectAt(engine.listenerPosition, 0, 0, 0); // the first camera: no blend
    ExpectAt(engine.listenerOrientation, 0, 0, 1);

    Push(b);
    listener.Update(0.1f);
    ExpectAt(engine.listenerPosition, 0, 0, 0); // the blend starts from A's last pose
    // The step of 0.1 s that started the blend does not count, so this is 0.375 of 0.75 s: halfway
    // from x 0 to x 10.
    listener.Update(0.375f);
    ExpectAt(engine.listenerPosition, 5, 0, 0);
    b.position = Vector3(20, 0, 0); // B moves meanwhile
    // The blend ends where B is now, at 20, and not at the 10 it had when the blend began.
    listener.Update(0.375f);
    ExpectAt(engine.listenerPosition, 20, 0, 0);
    ExpectAt(engine.listenerOrientation, 1, 0, 0);
    // The velocity stays zero although the listener moved 15 units in the last step.
    ExpectAt(engine.listenerVelocity, 0, 0, 0);
}

TEST_F(SoundListenerControllerTest, AChangeDuringABlendRetargetsItWithoutRestarting)
{
    listener.SetListener(SoundListenerController::LISTENER_ACTIVE_CAMERA, nullptr);
    Push(a);
    listener.Update(0.1f);
    Push(b);
    // A step of zero lets the controller notice the camera without using up any blend time.
    listener.Update(0.0f);
    listener.Update(0.2f);
    Push(c);
    listener.Update(0.0f);
    EXPECT_EQ(listener.listenerCamera, &c);
    // 0.2 and 0.5 s make 0.7 s, just short of the end. A restart at C would have left 0.25 s to go
    // after this step.
    listener.Update(0.5f);
    EXPECT_TRUE(listener.fader.IsFading());
    listener.Update(0.05f); // 0.75 s after the first change
    EXPECT_FALSE(listener.fader.IsFading());
    ExpectAt(engine.listenerPosition, 0, 0, 20);
}

TEST_F(SoundListenerControllerTest, PlayerModeStandsAboveThePlayerAndLooksAlongTheCamera)
{
    Player* player = Player::CreatePlayer();
    player->position = Vector3(3, 1, 4);
    Push(b);
    listener.SetListener(SoundListenerController::LISTENER_PLAYER, nullptr);
    listener.Update(0.1f);
    // The listener stands 1.8 above the player's position, so y is 1 + 1.8 = 2.8.
    ExpectAt(engine.listenerPosition, 3, 2.8f, 4);
    ExpectAt(engine.listenerOrientation, 1, 0, 0);
    // The active camera is remembered in player mode too, so B is not a new camera when the mode
    // changes below.
    EXPECT_EQ(listener.listenerCamera, &b);

    // Switching to the camera mode afterwards does not blend; neither does the mode change.
    listener.SetListener(SoundListenerController::LISTENER_ACTIVE_CAMERA, nullptr);
    listener.Update(0.1f);
    ExpectAt(engine.listenerPosition, 10, 0, 0);
    delete player;
}

TEST_F(SoundListenerControllerTest, CameraElementElementAndDirectModes)
{
    Push(a);
    CameraElement element;
    element.SetName("Lookout");
    element.Create();
    ASSERT_NE(element.GetCamera(), nullptr);
    element.GetCamera()->position = Vector3(7, 7, 7);
    element.GetCamera()->direction = Vector3(0, 1, 0);
    listener.SetListener(&element);
    // This overload takes only the element and sets the mode itself.
    EXPECT_EQ(listener.type, SoundListenerController::LISTENER_CAMERA);
    listener.Update(0.1f);
    ExpectAt(engine.listenerPosition, 7, 7, 7);
    ExpectAt(engine.listenerOrientation, 0, 1, 0);

    Player* player = Player::CreatePlayer();
    player->position = Vector3(-2, 0, 0);
    listener.SetListener(SoundListenerController::LISTENER_GAMEELEMENT, player);
    listener.Update(0.1f);
    ExpectAt(engine.listenerPosition, -2, 0, 0);
    // An element gives only its position, without the height added in player mode; the direction
    // comes from the active camera A.
    ExpectAt(engine.listenerOrientation, 0, 0, 1);

    listener.SetListener(SoundListenerController::LISTENER_DIRECT_POSITION, nullptr);
    player->position = Vector3(50, 0, 0);
    listener.Update(0.1f);
    // Direct mode keeps the last pose: the player has moved to x 50, but the listener stays at -2.
    ExpectAt(engine.listenerPosition, -2, 0, 0);
    delete player;

    listener.Exit();
    EXPECT_EQ(listener.type, SoundListenerController::LISTENER_ACTIVE_CAMERA);
    // The element is a local of this test, so the controller has to let go of it before it is
    // destroyed.
    EXPECT_EQ(listener.listenerCameraElement, nullptr);
}

} // namespace
