#pragma once
// The view controller of the sensing, free and grabbed cameras. Least form until the player cameras are
// built: it keeps the target it is given.

#include "Library/Graphics/Camera/CameraController.h"
#include "Library/Math/Vector3.h"

class Camera;
class PerspectiveController;

class SensingCameraController : public CameraController
{
public:
    const char* GetClassName() const override { return "SensingCameraController"; }

    explicit SensingCameraController(PerspectiveController* perspective_) : perspective(perspective_) {}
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
