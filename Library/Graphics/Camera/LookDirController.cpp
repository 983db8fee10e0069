/*
 * Derives a view matrix from a target point, an angle and an offset. Each update moves the target
 * toward its goal, then eases the angle, then computes the eye from both, so a changed setting
 * reaches the matrix only at the next update.
 */
#include "Library/Graphics/Camera/LookDirController.h"

#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/SmoothedTarget.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Math.h"
#include "Library/Math/Matrix3.h"

void LookDirController::SetTargetPosition(const Vector3& point)
{
    smoothing.SetGoal(point, targetPosition);
}

void LookDirController::SetSmoothMovement(bool smooth, float maxPerSecond)
{
    smoothing.SetSmoothMovement(smooth, maxPerSecond);
}

void LookDirController::SetSmoothMovementEnabled(bool enabled)
{
    smoothing.SetEnabled(enabled);
}

void LookDirController::OnActivated(Camera*)
{
    smoothing.OnActivated();
}

void LookDirController::Update(float deltaTime, Camera* camera)
{
    smoothing.Follow(targetPosition, deltaTime);
    angleY = Math::InterpolateAngle(angleY, targetAngleY, angleInterpolationSpeed);

    Matrix3 turn;
    // The quarter turn is part of the convention for angleY: at angle 0 the default offset (5,
    // 1.5, 0) lands on the Z axis, 5 away, still 1.5 up.
    turn.FromAxisAngle(Vector3::Y_AXIS, angleY + Math::HALF_PI);
    const Vector3 lookPoint = targetPosition + targetOffset;
    position = lookPoint + turn * cameraOffset;
    Vector3 direction = lookPoint - position;
    // A copy goes to the effects, so the configured vector carries nothing over into the next
    // frame.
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
    smoothing.Serialize(serializer);
    serializer->SectionEnd();
}
