#pragma once
// The third-person view controller. Least form until the player cameras are built:
// it keeps the target it is given.

#include "Library/Graphics/Camera/CameraController.h"
#include "Library/Math/Vector3.h"

class Camera;
class PerspectiveController;

class ThirdPersonCameraController : public CameraController
{
public:
    const char* GetClassName() const override { return "ThirdPersonCameraController"; }

    explicit ThirdPersonCameraController(PerspectiveController* perspective_) : perspective(perspective_) {}
    // Least form: writes no matrix.
    void Update(float, Camera*) override {}
    void SetTarget(const Vector3& position, const Vector3& direction)
    {
        targetPosition = position;
        targetDirection = direction;
    }

    PerspectiveController* perspective;
    Vector3 targetPosition = Vector3::ZERO;
    Vector3 targetDirection = Vector3::Z_AXIS;
};
