#include "Library/Graphics/Camera/LookDirController.h"

#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/SmoothedTarget.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Math.h"
#include "Library/Math/Matrix3.h"

void LookDirController::SetTargetPosition(const Vector3& point)
{
    SmoothedTarget::SetGoal(point, smoothenTargetMovement, justGotActivated, counter, targetPosition,
                            interpolationTarget);
}

void LookDirController::SetSmoothMovement(bool smooth, float maxPerSecond)
{
    smoothenTargetMovement = smooth;
    maxTargetMovementPerSecond = maxPerSecond;
}

void LookDirController::SetSmoothMovementEnabled(bool enabled)
{
    smoothenTargetMovement = enabled;
    justGotActivated = enabled;
}

void LookDirController::OnActivated(Camera*)
{
    justGotActivated = true;
}

void LookDirController::Update(float deltaTime, Camera* camera)
{
    if (smoothenTargetMovement)
        SmoothedTarget::Follow(targetPosition, interpolationTarget, maxTargetMovementPerSecond, deltaTime);
    angleY = Math::InterpolateAngle(angleY, targetAngleY, angleInterpolationSpeed);

    Matrix3 turn;
    turn.FromAxisAngle(Vector3::Y_AXIS, angleY + Math::HALF_PI);
    const Vector3 lookPoint = targetPosition + targetOffset;
    position = lookPoint + turn * cameraOffset;
    Vector3 direction = lookPoint - position;
    Vector3 upVector = up;
    if (camera == nullptr)
        return;
    camera->ApplyCameraEffects(position, upVector, direction);
    camera->viewMatrix.BuildLookDir(position, direction, upVector);
}

void LookDirController::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("LookDirController", name);
    serializer->Update("Target Offset", &targetOffset);
    serializer->Update("Camera Offset", &cameraOffset);
    serializer->Update("Angle Speed", &angleInterpolationSpeed);
    serializer->Update("Up", &up);
    serializer->Update("Smoothen Target Movement", &smoothenTargetMovement);
    serializer->Update("Maximum target movement per second", &maxTargetMovementPerSecond);
    serializer->SectionEnd();
}
