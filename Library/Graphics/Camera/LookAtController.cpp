#include "Library/Graphics/Camera/LookAtController.h"

#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/SmoothedTarget.h"
#include "Library/Main/Serializer.h"

void LookAtController::SetTarget(const Vector3& point)
{
    SmoothedTarget::SetGoal(point, smoothenTargetMovement, justGotActivated, counter, target, interpolationTarget);
}

void LookAtController::SetSmoothMovement(bool smooth, float maxPerSecond)
{
    smoothenTargetMovement = smooth;
    maxTargetMovementPerSecond = maxPerSecond;
}

void LookAtController::SetSmoothMovementEnabled(bool enabled)
{
    smoothenTargetMovement = enabled;
    justGotActivated = enabled;
}

void LookAtController::OnActivated(Camera*)
{
    justGotActivated = true;
}

void LookAtController::Update(float deltaTime, Camera* camera)
{
    if (smoothenTargetMovement)
        SmoothedTarget::Follow(target, interpolationTarget, maxTargetMovementPerSecond, deltaTime);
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
    serializer->Update("Smoothen Target Movement", &smoothenTargetMovement);
    serializer->Update("Maximum target movement per second", &maxTargetMovementPerSecond);
    serializer->SectionEnd();
}
