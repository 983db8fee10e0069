/*
 * Follows a character with an eye held at a fixed distance behind a look-at point, along a
 * direction made from a smoothed yaw and tilt. SetTarget only records where the character is;
 * Update eases the current values toward it, and only while the camera is in motion. Each step
 * computes the direction first and then the position, because the look-at box, the eye and the
 * wall test all build on the direction. The pull-in toward the character carries over between
 * steps. Activation skips the easing of yaw and position, but has no effect until a target has
 * been set.
 */
#include "Game/Camera/ThirdPersonCameraController.h"

#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/PerspectiveController.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Math.h"

#include <algorithm>
#include <cmath>

namespace ThirdPersonCamera
{

constexpr float SETTLED_ANGLE = 0.01f;
// Compared with a squared length, so the position counts as settled within 0.1 units.
constexpr float SETTLED_SQUARED_DISTANCE = 0.01f;
constexpr float SETTLED_PULL_IN = 0.1f;
constexpr float SETTLED_TILT = 0.01f;

} // namespace ThirdPersonCamera

void ThirdPersonCameraController::SetTarget(const Vector3& position, const Vector3& direction)
{
    targetPosition = position;
    targetDirection = direction;
    // The yaw is stored mirrored, as a full turn minus the angle; UpdateCurrentDirection negates
    // it again when it builds the forward axis.
    targetAngleY = Math::DOUBLE_PI - Math::GetAngleY(direction);
    targetSet = true;
}

void ThirdPersonCameraController::CalcLookAtPointBox(const Vector3& direction, const Vector3& position,
                                                     Box& box) const
{
    Vector3 forward(direction.x, 0.0f, direction.z);
    forward.Normalize();
    const Vector3 right = Vector3::Y_AXIS.UnitCrossProduct(forward);
    Vector3 lo = lookAtPointMin;
    Vector3 hi = lookAtPointMax;
    const float t = CameraTilt::CalcCheckTilt(currentTilt);
    // The sign of the tilt picks the shift and its size scales it: at -0.5 the box moves by half
    // of tiltUpShift, at 0.5 by half of tiltDownShift.
    const Vector3 shift = t < 0.0f ? tiltUpShift * -t : tiltDownShift * t;
    lo += shift;
    hi += shift;
    // The limits are offsets in the character's frame. The defaults, unshifted, give a centre 1.25
    // up and 1 forward, with half sizes of 1, 0.75 and 0.5.
    const Vector3 mid = (lo + hi) * 0.5f;
    const Vector3 centre = position + right * mid.x + Vector3::Y_AXIS * mid.y + forward * mid.z;
    const Matrix4 frame(right.x, right.y, right.z, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, forward.x, forward.y, forward.z, 0.0f,
                        centre.x, centre.y, centre.z, 1.0f);
    box.Set(frame, (hi - lo) * 0.5f);
}

void ThirdPersonCameraController::Update(float dt, Camera* camera)
{
    Box characterBox;
    CalcLookAtPointBox(targetDirection, targetPosition, characterBox);
    const Vector3 centre = characterBox.matrix.GetTranslation();
    // Covers a camera activated before its first target: it snaps into place here rather than
    // gliding in from the origin.
    if (targetSet && !currentValuesSet)
        DoActivate(dt);

    // Leaving the box starts the motion, but coming back inside does not end it. Only the settled
    // tests below do, so the camera doesn't stop and start at the edge of the box.
    if (!currentLAPBox.IsInside(centre) || isMoving)
    {
        isMoving = true;
        currentAngleY = Math::InterpolateAngle(currentAngleY, targetAngleY, rotationAnimationSpeed * dt);
        currentTargetPosition =
            Math::InterpolatePosition(currentTargetPosition, targetPosition, positionAnimationSpeed * dt);
        // tilt.Update runs later, inside UpdateCurrentDirection, so the target tilt followed here
        // dates from the previous pass.
        currentTilt = Math::InterpolateAngle(currentTilt, tilt.targetTilt, tiltAnimationSpeed * dt);
        UpdateCurrentDirection(dt);
        UpdateCurrentPosition(dt);
        // The yaw compares wrapped: the turn's interpolation may leave it a full turn from the target.
        const bool turned = std::fabs(Math::GetAngleDifference(currentAngleY, targetAngleY)) <
                            ThirdPersonCamera::SETTLED_ANGLE;
        const bool followed =
            (targetPosition - currentTargetPosition).SquaredLength() < ThirdPersonCamera::SETTLED_SQUARED_DISTANCE;
        // A camera still pulled in by more than this keeps updating, because the pull-in is eased
        // off only in UpdateCurrentPosition.
        const bool released = std::fabs(currentOffsetToTarget) < ThirdPersonCamera::SETTLED_PULL_IN;
        const bool tilted = Math::GetAngleDifference(currentTilt, tilt.groundTilt) < ThirdPersonCamera::SETTLED_TILT;
        if (turned && followed && released && tilted)
            isMoving = false;
    }

    if (camera != nullptr)
    {
        Matrix4 view;
        view.BuildLookDir(currentPosition, currentDirection, Vector3::Y_AXIS);
        camera->SetViewMatrix(view);
    }
}

void ThirdPersonCameraController::UpdateCurrentDirection(float dt)
{
    // Pitch by the tilt in the camera's own frame, then turn to the yaw.
    const auto turn = [this](Vector3 v) {
        // The default offset (0, 2, -5), negated, gives a view forward and slightly down. The
        // pitch comes before the yaw so that it turns about the camera's own sideways axis.
        v.Normalize();
        v.RotateAbout(Vector3::X_AXIS, currentTilt);
        const Vector3 forward = Math::GetDirectionFromAngleY(-currentAngleY);
        const Vector3 right = Vector3::Y_AXIS.UnitCrossProduct(forward);
        return right * v.x + Vector3::Y_AXIS * v.y + forward * v.z;
    };
    currentDirection = turn(-lookAtPointOffset);
    Vector3 steering = -lookAtPointOffset;
    steering.Normalize();
    // Without the sideways part, an offset to one side of the character does not skew the steering
    // direction.
    steering.x = 0.0f;
    currentStearingDirection = turn(steering);
    // currentPosition is still the eye of the previous pass here, since the position is computed
    // after the direction.
    tilt.Update(dt, CameraTilt::GetPlayerGroundNormal(), targetDirection, currentDirection,
                currentOffsetToTarget, intersection, currentPosition, currentTargetPosition, intersectionOffsetEye,
                intersectionOffsetTarget, slopeDownTiltWeight, slopeUpTiltWeight);
}

Vector3 ThirdPersonCameraController::CalcCurrentPosition() const
{
    // The unobstructed eye lies straight back from the look-at point. The pull-in then moves it
    // toward the raised target, not along the view line.
    const Vector3 p = currentLAP - currentDirection * distToLAP;
    const Vector3 raised = currentTargetPosition + Vector3(0.0f, intersectionOffsetTarget, 0.0f);
    Vector3 toRaised = raised - p;
    toRaised.Normalize();
    return p + toRaised * currentOffsetToTarget;
}

float ThirdPersonCameraController::GetCurrentDistanceToTarget() const
{
    const Vector3 raised = currentTargetPosition + Vector3(0.0f, intersectionOffsetTarget, 0.0f);
    return (raised - currentPosition).Length();
}

bool ThirdPersonCameraController::TestEye(float& distance) const
{
    // Tests currentPosition as it stands, so the caller has to refresh that field after changing
    // the pull-in.
    RaycastResult result;
    return intersection.Intersects(result, distance, currentTargetPosition, intersectionOffsetTarget, currentPosition,
                                   intersectionRayOffset, currentLAP, distToLAP, currentDirection);
}

void ThirdPersonCameraController::UpdateCurrentPosition(float dt)
{
    // This box uses the camera's own direction and followed position, while Update builds the
    // character's box from the target values. The gap between the two is what sets the camera
    // moving.
    CalcLookAtPointBox(currentDirection, currentTargetPosition, currentLAPBox);
    currentLAP = currentLAPBox.matrix.GetTranslation();
    currentPosition = CalcCurrentPosition();

    float distance = 0.0f;
    const bool blocked = TestEye(distance);
    const float maxDistance = intersection.GetMaxDistanceToTarget(currentTargetPosition, intersectionOffsetTarget,
                                                                  currentLAP, distToLAP, currentDirection);
    // A block takes effect at once, without easing. With a maximum of 5 and a hit at 2 the pull-in
    // becomes 3; minDistToTarget limits how close the eye may come.
    if (blocked)
        currentOffsetToTarget = maxDistance - std::max(distance, minDistToTarget);
    else
    {
        // Easing out starts from the eye's present distance and adds at most the reset speed times
        // dt.
        const float d = std::min({GetCurrentDistanceToTarget() + dt * resetSpeedAfterCollision, distance, maxDistance});
        const float old = currentOffsetToTarget;
        currentOffsetToTarget = maxDistance - d;
        currentPosition = CalcCurrentPosition();
        float again = 0.0f;
        // The step outward would run into something, so the former pull-in is restored.
        if (TestEye(again))
            currentOffsetToTarget = old;
    }
    // Computed again because either branch may have changed the pull-in since the last time.
    currentPosition = CalcCurrentPosition();
}

void ThirdPersonCameraController::DoActivate(float dt)
{
    if (!targetSet)
        return;
    distToLAP = lookAtPointOffset.Length();
    // Starts with no pull-in; UpdateCurrentPosition below brings it back at once if a wall is in
    // the way.
    currentOffsetToTarget = 0.0f;
    currentAngleY = targetAngleY;
    currentTargetPosition = targetPosition;
    UpdateCurrentDirection(dt);
    UpdateCurrentPosition(dt);
    currentPosition = CalcCurrentPosition();
    currentValuesSet = true;
}

void ThirdPersonCameraController::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("ThirdPersonCameraController", name);
    serializer->Update("Camera Position", &lookAtPointOffset);
    serializer->Update("Min Distance to Target", &minDistToTarget);
    serializer->Update("Reset Speed after Collision", &resetSpeedAfterCollision);
    serializer->Update("Min Distance for AutoTilt", &minDistForTilt);
    serializer->Update("Walking Down Tilt Factor", &slopeDownTiltWeight);
    serializer->Update("Walking Up Tilt Factor", &slopeUpTiltWeight);
    serializer->Update("Tilt Up shift", &tiltUpShift);
    serializer->Update("Tilt Down shift", &tiltDownShift);
    serializer->Update("LookAtPoint Min Offset", &lookAtPointMin);
    serializer->Update("LookAtPoint Max Offset", &lookAtPointMax);
    serializer->Update("Intersection Ray Offset", &intersectionRayOffset);
    serializer->Section("Collision AutoTilt", "Unknown");
    serializer->Update("RayOrigin Eye Offset", &intersectionOffsetEye);
    serializer->Update("RayOrigin LAP Offset", &intersectionOffsetTarget);
    serializer->Update("Enable AutoTilt", &tilt.autoTiltEnabled);
    serializer->SectionEnd();
    serializer->Section("Camera Animations", "Unknown");
    serializer->Update("Position", &positionAnimationSpeed);
    serializer->Update("Rotation", &rotationAnimationSpeed);
    serializer->Update("Tilt", &tiltAnimationSpeed);
    serializer->SectionEnd();
    // The shared projection settings are nested inside this camera's section, so they must come
    // before its SectionEnd.
    if (perspectiveController != nullptr)
        perspectiveController->Serialize(serializer, "Unknown");
    serializer->SectionEnd();
    // The distance is derived from the offset and not stored; the default offset gives about 5.39.
    if (serializer->IsReading())
        distToLAP = lookAtPointOffset.Length();
}
