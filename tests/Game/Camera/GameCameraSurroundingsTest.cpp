/*
 * Checks that the camera library sees the game's state through CameraSurroundings, and that a
 * player puts its own cameras on the manager's stack. The first test writes to the Player and
 * WindSystem singletons and reads the same values back through the surroundings. The second
 * registers a camera for a mode, pushes that mode and looks at the CameraManager stack. Because
 * these singletons outlive a test, the fixture puts them back after each one.
 */
#include "Game/Gameplay/WindSystem.h"
#include "Game/Player/Player.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Graphics/Camera/CameraSurroundings.h"

#include <gtest/gtest.h>

namespace
{

class GameCameraSurroundingsTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Deleting is harmless if a test made no player. The first test needs no player left over,
        // since it begins by expecting GetPlayer() to be null.
        delete Player::singletonPointer;
        WindSystem& wind = WindSystem::Instance();
        wind.currentWindStrength = 0.0f;
        wind.windInfluenceStrength = 0.8f;
        wind.windBarrierActive = false;
        CameraManager::Instance().Reset();
    }
};

TEST_F(GameCameraSurroundingsTest, TheCamerasSeeTheGamesPlayerAndWind)
{
    const CameraSurroundings& surroundings = CameraSurroundings::Get();
    EXPECT_EQ(surroundings.GetPlayer(), nullptr);
    EXPECT_FALSE(surroundings.IsPlayerSensing());

    Player* player = Player::CreatePlayer();
    player->movementVectorThisFrame = Vector3(0, 0, 0.25f);
    player->sensing = true;
    player->position = Vector3(1, 2, 3);
    EXPECT_EQ(surroundings.GetPlayer(), player);
    EXPECT_EQ(surroundings.GetPlayer()->GetPosition(), Vector3(1, 2, 3));
    EXPECT_EQ(surroundings.GetPlayerMovementThisFrame(), Vector3(0, 0, 0.25f));
    EXPECT_TRUE(surroundings.IsPlayerSensing());

    WindSystem& wind = WindSystem::Instance();
    wind.currentWindStrength = 0.8f;
    wind.windInfluenceStrength = 0.5f;
    wind.windBarrierActive = true;
    wind.windBarrierDirectionAsVector3 = Vector3::Z_AXIS;
    const CameraSurroundings::Wind seen = surroundings.GetWind();
    EXPECT_EQ(seen.currentWindStrength, 0.8f);
    EXPECT_EQ(seen.windInfluenceStrength, 0.5f);
    EXPECT_TRUE(seen.windBarrierActive);
    EXPECT_EQ(seen.windBarrierDirection, Vector3::Z_AXIS);
}

TEST_F(GameCameraSurroundingsTest, ThePlayerPushesItsCamerasOntoTheStack)
{
    Player* player = Player::CreatePlayer();
    Camera camera;
    player->SetCameraForMode(&camera, Player::CAMERA_DEFAULT);
    CameraManager::Instance().AddCamera(&camera, String("PlayerCamera"));
    player->PushCamera(Player::CAMERA_DEFAULT, false, 0.0f, 0);
    EXPECT_TRUE(player->IsCameraActive(Player::CAMERA_DEFAULT));
    player->PushCamera(Player::CAMERA_COMBAT, false, 0.0f, 0); // no camera for the mode
    // Two pushes leave one entry: the combat push found no registered camera and added nothing to
    // the stack.
    EXPECT_EQ(CameraManager::Instance().GetCameraStack().size(), 1u);
}

} // namespace
