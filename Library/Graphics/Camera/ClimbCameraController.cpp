/*
 * Blends a camera's view from a fixed start pose into a pose given relative to the climber.
 * SetTarget builds the climber's frame, SetSmoothInterpolation sets the blend's goal, and Update
 * mixes eye, up vector and look point.
 */
#include "Library/Graphics/Camera/ClimbCameraController.h"

#include "Library/Graphics/Camera/Camera.h"
#include "Library/Math/Math.h"

#include <algorithm>

namespace
{

Vector3 Lerp(const Vector3& a, const Vector3& b, float i)
{
    // The factor is not clamped: below 0 it extrapolates past a, so a = 1, b = 3, i = -1 gives -1.
    return a * (1.0f - i) + b * i;
}

} // namespace

void ClimbCameraController::SetTarget(const Vector3& point, const Vector3& look)
{
    // Dropping the height keeps the frame upright however far the climber looks up or down: a look
    // of (0, -3, 4) becomes (0, 0, 1).
    Vector3 direction(look.x, 0.0f, look.z);
    direction.Normalize();
    const Vector3 upAxis = Vector3::Y_AXIS;
    const Vector3 rightAxis = upAxis.UnitCrossProduct(direction);
    targetMatrix = Matrix4(rightAxis.x, rightAxis.y, rightAxis.z, 0.0f, upAxis.x, upAxis.y, upAxis.z, 0.0f,
                           direction.x, direction.y, direction.z, 0.0f, point.x, point.y, point.z, 1.0f);
}

void ClimbCameraController::SetSmoothInterpolation(float a, float b, float time)
{
    startInterpolation = interpolation;
    // For a = 4 and b = 1 the goal is 0.25; a zero a gives 0 instead of a division by zero.
    targetInterpolation = a != 0.0f ? Math::Clamp(b / a, 0.0f, 1.0f) : 0.0f;
    timer = 1.0f;
    interpolationTime = time;
}

void ClimbCameraController::Update(float deltaTime, Camera* camera)
{
    const Vector3 eyeInFrame = targetMatrix * position;
    const Vector3 targetInFrame = targetMatrix * target;
    if (timer > 0.0f)
    {
        timer = std::max(0.0f, timer - deltaTime);
        interpolation = startInterpolation * timer + targetInterpolation * (interpolationTime - timer);
        // The last step has been computed by now; -1 marks the blend as over.
        if (timer == 0.0f)
            timer = -1.0f;
    }
    const float i = interpolation;
    const Vector3 eye = Lerp(startPosition, eyeInFrame, i);
    const Vector3 upVector = Lerp(startUp, Vector3::Y_AXIS, i);
    const Vector3 lookPoint = Lerp(startTarget, targetInFrame, i);
    if (camera != nullptr)
        camera->viewMatrix.BuildLookAt(eye, lookPoint, upVector);
}
