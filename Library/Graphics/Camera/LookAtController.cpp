/*
 * Aims a camera from a position at a target point that may trail behind the point it was given.
 * SetTarget passes the new goal to the smoothing, and Update lets the target follow it, applies
 * the camera's effects and writes the view matrix.
 */
#include "Library/Graphics/Camera/LookAtController.h"

#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/SmoothedTarget.h"
#include "Library/Main/Serializer.h"

void LookAtController::SetTarget(const Vector3& point)
{
    smoothing.SetGoal(point, target);
}

void LookAtController::SetSmoothMovement(bool smooth, float maxPerSecond)
{
    smoothing.SetSmoothMovement(smooth, maxPerSecond);
}

void LookAtController::SetSmoothMovementEnabled(bool enabled)
{
    smoothing.SetEnabled(enabled);
}

void LookAtController::OnActivated(Camera*)
{
    smoothing.OnActivated();
}

void LookAtController::Update(float deltaTime, Camera* camera)
{
    // Runs before the direction is taken and before the camera test, so the target advances even
    // without a camera.
    smoothing.Follow(target, deltaTime);
    // The direction is fixed before the effects run, so an effect that shifts only the eye moves
    // the view sideways without aiming it at the target again.
    Vector3 direction = target - position;
    direction.Normalize();
    Vector3 eye = position;
    Vector3 upVector = up;
    if (camera == nullptr)
        return;
    // The effects shake this frame's view only, not the controller.
    camera->ApplyCameraEffects(eye, upVector, direction);
    camera->viewMatrix.BuildLookDir(eye, direction, upVector);
}

void LookAtController::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("LookAtController", name);
    serializer->Update("Position", &position);
    serializer->Update("Up", &up);
    serializer->Update("Target", &target);
    smoothing.Serialize(serializer);
    serializer->SectionEnd();
}
