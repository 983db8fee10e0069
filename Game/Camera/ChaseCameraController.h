#pragma once
// The view controller that follows the player. Least form until the player cameras are built:
// it keeps the target it is given.

#include "Game/Camera/MovingReferenceController.h"
#include "Library/Debug/CallTrace.h"
#include "Library/Math/Vector3.h"

class Camera;
class PerspectiveController;

class ChaseCameraController : public MovingReferenceController
{
public:
    const char* GetClassName() const override { return "ChaseCameraController"; }

    explicit ChaseCameraController(PerspectiveController* perspective_) : perspective(perspective_) {}
    // Least form: writes no matrix.
    void Update(float, Camera*) override {}
    void SetTarget(const Vector3& position, const Vector3& direction) override
    {
        targetPosition = position;
        targetDirection = direction;
    }
    void OnActivated(Camera*) override { CallTrace::Record("ChaseCameraController::OnActivated"); }
    void ForceCameraReset() override { CallTrace::Record("ChaseCameraController::ForceCameraReset"); }
    // Least form: steering follows the target's facing.
    const Vector3& GetStearingDirection() override { return targetDirection; }
    const Vector3& GetCurrentLookAtPoint() override { return targetPosition; }
    void OnLevelExit() { CallTrace::Record("ChaseCameraController::OnLevelExit"); }

    PerspectiveController* perspective;
    Vector3 targetPosition = Vector3::ZERO;
    Vector3 targetDirection = Vector3::Z_AXIS;
    bool gotActivatedThisFrame = false;
};
