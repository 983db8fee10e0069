#pragma once
// The third-person view controller. Least form until the player cameras are built:
// it keeps the target it is given.

#include "Game/Camera/MovingReferenceController.h"
#include "Library/Math/Vector3.h"

class Camera;
class PerspectiveController;

class ThirdPersonCameraController : public MovingReferenceController
{
public:
    const char* GetClassName() const override { return "ThirdPersonCameraController"; }

    explicit ThirdPersonCameraController(PerspectiveController* perspective_) : perspective(perspective_) {}
    // Least form: writes no matrix.
    void Update(float, Camera*) override {}
    void SetTarget(const Vector3& position, const Vector3& direction) override
    {
        targetPosition = position;
        targetDirection = direction;
    }

    // Least form: steering follows the target's facing.
    const Vector3& GetStearingDirection() override { return targetDirection; }
    const Vector3& GetCurrentLookAtPoint() override { return targetPosition; }
    void ForceCameraReset() override {}

    PerspectiveController* perspective;
    Vector3 targetPosition = Vector3::ZERO;
    Vector3 targetDirection = Vector3::Z_AXIS;
};
