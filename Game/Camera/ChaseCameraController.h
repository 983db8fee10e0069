#pragma once
// The view controller that follows the player. Least form until the player cameras are built:
// it keeps the target it is given.

#include "Library/Debug/CallTrace.h"
#include "Library/Graphics/Camera/CameraController.h"
#include "Library/Math/Vector3.h"

class Camera;
class PerspectiveController;

class ChaseCameraController : public CameraController
{
public:
    const char* GetClassName() const override { return "ChaseCameraController"; }

    explicit ChaseCameraController(PerspectiveController* perspective_) : perspective(perspective_) {}
    // Least form: writes no matrix.
    void Update(float, Camera*) override {}
    void SetTarget(const Vector3& position, const Vector3& direction)
    {
        targetPosition = position;
        targetDirection = direction;
    }
    void OnActivated(Camera*) override { CallTrace::Record("ChaseCameraController::OnActivated"); }
    void ForceCameraReset() { CallTrace::Record("ChaseCameraController::ForceCameraReset"); }
    void OnLevelExit() { CallTrace::Record("ChaseCameraController::OnLevelExit"); }

    PerspectiveController* perspective;
    Vector3 targetPosition = Vector3::ZERO;
    Vector3 targetDirection = Vector3::Z_AXIS;
    bool gotActivatedThisFrame = false;
};
