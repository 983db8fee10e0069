/*
 * Builds a live player around process-wide singletons and undoes that after each test.
 * Construction puts the test's mapper in front of the input controller's others, creates the
 * player, then hands the camera manager one named camera per mode. A test writes action values
 * into the mapper, gives the player the cameras it needs, and steps the player, which is the only
 * thing advanced here. Destruction deletes the player first, then takes out the cameras and the
 * mapper that the singletons point to.
 */
#pragma once
// A player of its own for the player's tests: the input controller reads a
// table of actions the test sets, the camera manager knows the player's mode
// cameras, and every singleton the player touches is emptied afterwards.

#include "Game/Enemy/Enemy.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/HUD/Hud.h"
#include "Game/Input/ForceFeedback.h"
#include "Game/Player/Player.h"
#include "Game/Player/States/PlayerBaseState.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Input/InputController.h"
#include "Library/Input/InputMapper.h"
#include "Library/Sound/MusicPlayer.h"
#include "Game/Sound/AmbiencePlayer.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

// Answers the actions the test set, 0 for the others.
class PlayerTestMapper : public InputMapper
{
public:
    const char* GetClassName() const override { return "PlayerTestMapper"; }
    bool StartInput(const char*) override { return false; }
    bool StopInput(const char*) override { return false; }
    // The second argument is ignored, so an action reads the same whatever is passed there.
    // Looking up with find keeps a read from adding entries to the table.
    float ReadInput(int action, int) override
    {
        const auto found = values.find(action);
        return found != values.end() ? found->second : 0.0f;
    }
    void Update(float) override {}

    std::map<int, float> values;
};

class PlayerTest : public ::testing::Test
{
protected:
    PlayerTest()
    {
        InputController& input = InputController::Instance();
        // The controller keeps a plain pointer to this member, so the destructor has to unregister
        // it before the fixture's memory goes.
        input.inputMapper.insert(input.inputMapper.begin(), &mapper);
        input.enabled = true;
        // A steering camera another test left behind is gone with it.
        PlayerBaseState::playerControls.movementData.referenceCamera = nullptr;
        player = Player::CreatePlayer();
        // The index is the camera mode, so the names must stay in the order of Player::CameraMode.
        const char* names[Player::CAMERA_COUNT] = {"Default", "Combat", "Sensing", "Free", "ClimbUp",
                                                  "ClimbDown", "Symbols", "Interest", "Grabbed"};
        for (int mode = 0; mode < Player::CAMERA_COUNT; ++mode)
        {
            cameras[mode] = std::make_unique<Camera>();
            CameraManager::Instance().AddCamera(cameras[mode].get(), String(names[mode]));
        }
    }
    ~PlayerTest() override
    {
        // The player goes while the cameras still exist, since RegisterCamera may have given it
        // raw pointers to them.
        delete player;
        PlayerBaseState::playerControls.movementData.referenceCamera = nullptr;
        CameraManager& manager = CameraManager::Instance();
        for (auto& camera : cameras)
            manager.RemoveCamera(camera.get());
        manager.Reset();
        InputController& input = InputController::Instance();
        input.UnregisterInputMapper(&mapper);
        input.enabled = false;
        EnemyManager::Instance().activeEnemies.clear();
        Hud::Instance().Exit();
        ForceFeedback::Instance().ResetRumbles();
        ForceFeedback::Instance().rumbleConfigs.clear();
    }
    PlayerTest(const PlayerTest&) = delete;
    PlayerTest& operator=(const PlayerTest&) = delete;

    // Until this call a camera is known only to the camera manager, not registered with the player
    // for its mode.
    void RegisterCamera(Player::CameraMode mode) { player->SetCameraForMode(cameras[mode].get(), mode); }
    Camera* CameraOf(Player::CameraMode mode) const { return cameras[mode].get(); }
    void Step(float dt, int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
            player->Update(dt);
    }

    PlayerTestMapper mapper;
    Player* player = nullptr;
    std::unique_ptr<Camera> cameras[Player::CAMERA_COUNT];
};
