#pragma once
// The view controller of the climbing cameras: its position and target are
// offsets in a frame that follows the climber, and the view blends from a
// start pose into that frame as the climb advances.

#include "Library/Graphics/Camera/LookAtController.h"
#include "Library/Math/Matrix4.h"

class ClimbCameraController : public LookAtController
{
public:
    const char* GetClassName() const override { return "ClimbCameraController"; }

    // No effects and no smoothing.
    void Update(float deltaTime, Camera* camera) override;

    using LookAtController::SetTarget;
    // The climber's position and look vector make the target frame.
    void SetTarget(const Vector3& position, const Vector3& look);
    // Blends the interpolation to clamp(b / a, 0, 1) over the time.
    void SetSmoothInterpolation(float a, float b, float time);

    Vector3 startPosition = Vector3::ZERO;
    Vector3 startUp = Vector3::Y_AXIS;
    Vector3 startTarget = Vector3::ZERO;
    Matrix4 targetMatrix;
    // -1 until the first blend: the pose is then mirrored through the start.
    float interpolation = -1.0f;
    float startInterpolation = 0.0f;
    float targetInterpolation = 0.0f;
    // -1: no blend runs.
    float timer = -1.0f;
    float interpolationTime = 0.0f;
};
