#pragma once
// Shared pieces of the camera tests: a view controller that writes a fixed
// look and records its activations, a stand-in for the game's player and wind,
// and matrix comparisons.

#include "Library/GameElements/GameElement.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraController.h"
#include "Library/Graphics/Camera/CameraSurroundings.h"
#include "Library/Math/Matrix4.h"
#include "Library/Math/Vector3.h"

#include <gtest/gtest.h>

#include <vector>

namespace CameraTest
{

// Looks from `eye` along `look`.
class FixedViewController : public CameraController
{
public:
    FixedViewController(const Vector3& eye_, const Vector3& look_) : eye(eye_), look(look_) {}

    void Update(float, Camera* camera) override
    {
        ++updates;
        if (camera != nullptr)
            camera->viewMatrix.BuildLookDir(eye, look, Vector3::Y_AXIS);
    }
    void OnActivated(Camera* previous) override { activatedAfter.push_back(previous); }

    Vector3 eye;
    Vector3 look;
    int updates = 0;
    std::vector<Camera*> activatedAfter;
};

// A camera with its own fixed-view controller.
struct ViewCamera
{
    ViewCamera(const char* name, const Vector3& eye, const Vector3& look) : controller(eye, look)
    {
        camera.SetName(name);
        camera.SetViewController(&controller);
    }
    FixedViewController controller;
    Camera camera;
};

class StandInPlayer : public GameElement
{
public:
    const char* GetClassName() const override { return "StandInPlayer"; }
    void Render() override {}
    void Update(float) override {}
};

// The player and wind the cameras read, set by the test; registered for its lifetime.
class StandInSurroundings : public CameraSurroundings
{
public:
    StandInSurroundings() : previous(Set(this)) {}
    ~StandInSurroundings() override { Set(previous); }
    StandInSurroundings(const StandInSurroundings&) = delete;
    StandInSurroundings& operator=(const StandInSurroundings&) = delete;

    GameElement* GetPlayer() const override { return player; }
    Vector3 GetPlayerMovementThisFrame() const override { return movement; }
    bool IsPlayerSensing() const override { return sensing; }
    Wind GetWind() const override { return wind; }

    GameElement* player = nullptr;
    Vector3 movement = Vector3::ZERO;
    bool sensing = false;
    Wind wind;

private:
    const CameraSurroundings* previous;
};

inline void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

inline void ExpectNear(const Matrix4& actual, const Matrix4& expected, float tolerance = 1e-4f)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual.entry[i], expected.entry[i], tolerance) << "entry " << i;
}

} // namespace CameraTest
