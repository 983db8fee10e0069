/*
 * Puts the shared singletons that flies depend on into a known state when a test starts and cleans
 * them up when it ends. Tests then add spheres, move the camera and drive the manager by hand.
 */
#pragma once
// The fly manager with its defaults, started, an active camera at the
// origin looking along +Z, no player and a seeded generator; the manager is
// emptied again afterwards.

#include "Game/GameElements/Fly/Fly.h"
#include "Game/GameElements/Fly/FlyManager.h"
#include "Game/GameElements/Fly/FlySphere.h"
#include "Game/Player/Player.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Math/Random.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// Not a gtest fixture by itself: a test class inherits it together with ::testing::Test, as
// FlyManagerTest does.
class FlyFixture
{
protected:
    FlyFixture()
    {
        FlyManager& manager = FlyManager::Instance();
        // Clears what an earlier test may have left in the singleton before it starts afresh.
        manager.Exit();
        manager.SetToDefaultProperties();
        manager.Init();
        savedPlayer = Player::singletonPointer;
        Player::singletonPointer = nullptr;
        camera = std::make_unique<Camera>();
        CameraManager::Instance().AddCamera(camera.get(), String("FlyTestCamera"));
        CameraManager::Instance().PushCameraAndSetActive(camera.get(), false, 0.0f, 10, 0.0f);
        PlaceCamera(Vector3::ZERO, Vector3::Z_AXIS);
        Random::Seed(5);
    }
    ~FlyFixture()
    {
        // Spheres go first, while the manager they are registered with is still running.
        spheres.clear();
        FlyManager& manager = FlyManager::Instance();
        manager.Exit();
        manager.SetToDefaultProperties();
        Player::singletonPointer = savedPlayer;
        // The camera is unregistered here because the member is freed only after this body ends.
        CameraManager::Instance().RemoveCamera(camera.get());
        CameraManager::Instance().Reset();
    }
    void PlaceCamera(const Vector3& at, const Vector3& direction)
    {
        Matrix4 view;
        view.BuildLookDir(at, direction, Vector3::Y_AXIS);
        camera->SetViewMatrix(view);
    }
    FlySphere& AddSphere(const Vector3& centre, float radius, float density = 1.0f)
    {
        // Separate allocations keep returned references valid as the vector grows.
        spheres.push_back(std::make_unique<FlySphere>());
        FlySphere& sphere = *spheres.back();
        sphere.SetPosition(centre);
        sphere.SetScale(Vector3(radius, radius, radius));
        sphere.density = density;
        return sphere;
    }
    static FlyManager& Manager() { return FlyManager::Instance(); }

    std::unique_ptr<Camera> camera;
    std::vector<std::unique_ptr<FlySphere>> spheres;
    Player* savedPlayer = nullptr;
};
