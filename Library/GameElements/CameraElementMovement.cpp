// What a camera element does each frame while its camera is in use: ramp its
// travel speed, fade its field of view, move and aim its view controller by
// its mode, roll the view and add its sway. Only controller values are
// written; the camera manager turns them into the view later in the frame.

#include "Library/GameElements/CameraElement.h"

#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraPathController.h"
#include "Library/Graphics/Camera/CameraPathLookAtController.h"
#include "Library/Graphics/Camera/CameraSurroundings.h"
#include "Library/Graphics/Camera/LookAtController.h"
#include "Library/Graphics/Camera/LookDirController.h"
#include "Library/Graphics/Camera/PerspectiveController.h"
#include "Library/Math/Math.h"
#include "Library/Math/Matrix3.h"

#include <algorithm>
#include <cmath>

namespace
{

// The vector comes in by value, so the caller's own copy keeps its length.
Vector3 NormalizedCopy(Vector3 v)
{
    v.Normalize();
    return v;
}

// The up vector rolled by `roll` about `axis`, after a turn by `turn` about the vertical.
Vector3 RolledUp(const Vector3& axis, float roll, float turn)
{
    // Expects the roll in radians; the callers convert from degrees first.
    return (Quaternion(axis, roll) * Quaternion(Vector3::Y_AXIS, turn)) * Vector3::Y_AXIS;
}

// The slowest a camera that eases out creeps until it arrives.
constexpr float CREEP_SPEED = 0.01f;
// The orbit's anchor above the player.
constexpr float ORBIT_PLAYER_HEIGHT = 1.8f;

} // namespace

// Ramps the travel speed as a trapezoid: up while easeIn is set, down once a movement method has
// cleared it. With a speed of 4, an ease-in time of 2 and frames of 0.5, each frame adds 4 * 0.5 /
// 2 = 1, so full speed comes after four frames. Easing out stops at the creep speed and not at 0,
// because a camera halted by rounding just short of its goal would not arrive.
void CameraElement::UpdateCurrentAnimationSpeed(float deltaTime)
{
    const float speed = GetAnimationSpeed();
    float& v = currentAnimationSpeed;
    if (easeInTime < Math::FLOAT_EPSILON)
    {
        // This case is tested before easeIn, so without an ease-in time the speed stays at its
        // full value and the ease-out time does not slow it. A negative speed counts as 0.
        v = std::max(speed, 0.0f);
    }
    else if (easeIn)
    {
        // A speed already above the parameter is left alone here, so lowering the parameter during
        // travel does not brake the camera.
        if (v < speed)
            v = std::min(v + speed * deltaTime / easeInTime, speed);
    }
    else if (v > 0.0f)
    {
        // No ease-out time: down to the creep at once.
        v = easeOutTime > 0.0f ? std::max(v - speed * deltaTime / easeOutTime, CREEP_SPEED) : CREEP_SPEED;
    }
}

// Copies the fader's value to the controller, or, during an eased fade, bends its progress into a
// half cosine that starts and ends gently. From 1.0 to 0.6 with the fader at 0.9, left is 0.75 and
// the result is about 0.941: the view lags behind the fader early on, meets it halfway and
// overtakes it after that.
void CameraElement::UpdateFov(float deltaTime)
{
    // Advances before the controller is checked, so a running fade keeps its time even while there
    // is no perspective controller.
    fovFader.Update(deltaTime);
    if (perspectiveController == nullptr)
        return;
    if (!easeFovStarted)
    {
        perspectiveController->fov = fovFader.GetValue();
        return;
    }
    const float start = startEaseFadeValue;
    const float goal = fovFader.GetRequestedValue();
    const float span = goal - start;
    // The part still to go; nothing when the fade has no span.
    const float left = span != 0.0f ? (goal - fovFader.GetValue()) / span : 0.0f;
    perspectiveController->fov = start + span * (1.0f - std::cos(Math::PI * (1.0f - left))) * 0.5f;
    // Cleared only after this frame's eased value is written; from the next frame on the fader's
    // value is used directly.
    if (!fovFader.IsFading())
        easeFovStarted = false;
}

// Refreshes the distance to the target, lets the mode write its controller and rolls the view
// last. A missing player, target or controller skips the mode's step, and the controller keeps its
// former values. The movement methods only clear easeIn, so an ease-out once begun is not undone
// by them.
void CameraElement::UpdateMovement(float deltaTime)
{
    const Vector3 element = GetPosition();
    targetDistance = element - targetPosition;
    // Taken before the switch: with local coordinates it depends on the look point the controllers
    // still hold from earlier, not on the one set below.
    const Vector3 offset = GetTransformedTargetObject();
    const CameraSurroundings& surroundings = CameraSurroundings::Get();
    const GameElement* player = surroundings.GetPlayer();
    const GameElement* target = Resolve(targetObject);
    // Braking evenly from full speed to 0 covers half of speed times time: a speed of 6 and an
    // ease-out time of 2 need a distance of 6. Slowing must begin when that much is left.
    const float easeOutDistance = GetAnimationSpeed() * 0.5f * easeOutTime;

    switch (cameraMode)
    {
    case CAMMODE_FIXED:
        if (lookDirController != nullptr)
        {
            lookDirController->SetTargetPosition(targetPosition);
            // Target plus this offset gives back the element's position, so the camera stands
            // where it was placed.
            lookDirController->cameraOffset = element - targetPosition;
        }
        break;
    case CAMMODE_FOLLOW_OBJECT:
    case CAMMODE_FOLLOW_OBJECT_ROTATED:
    case CAMMODE_FOLLOW_PLAYER:
    case CAMMODE_FOLLOW_PLAYER_ROTATED:
    {
        const bool followsPlayer = cameraMode == CAMMODE_FOLLOW_PLAYER || cameraMode == CAMMODE_FOLLOW_PLAYER_ROTATED;
        const GameElement* followed = followsPlayer ? player : target;
        if (followed == nullptr || lookDirController == nullptr)
            break;
        const bool rotated = cameraMode == CAMMODE_FOLLOW_OBJECT_ROTATED || cameraMode == CAMMODE_FOLLOW_PLAYER_ROTATED;
        lookDirController->SetTargetPosition(followed->GetPosition());
        // The rotated modes turn the placed distance with the followed element, so the camera
        // keeps to the same side of it; the others keep the distance in world axes.
        lookDirController->cameraOffset = rotated ? followed->GetRotation() * targetDistance : targetDistance;
        lookDirController->targetOffset = offset;
        break;
    }
    case CAMMODE_LOOKAT_OBJECT:
        if (target != nullptr && lookAtController != nullptr)
            lookAtController->SetTarget(target->GetPosition() + offset);
        break;
    case CAMMODE_LOOKAT_PLAYER:
        if (player != nullptr && lookAtController != nullptr)
            lookAtController->SetTarget(player->GetPosition() + offset);
        break;
    case CAMMODE_ANIMATION:
        if (pathController != nullptr)
        {
            pathController->SetSpeed(currentAnimationSpeed);
            if (pathController->GetDurationLeft() < easeOutDistance)
                easeIn = false;
        }
        break;
    case CAMMODE_ANIMATION_LOOKAT_PLAYER:
        if (pathLookatController != nullptr)
        {
            pathLookatController->SetSpeed(currentAnimationSpeed);
            if (player != nullptr)
                pathLookatController->SetTargetPosition(player->GetPosition() + offset);
            if (pathLookatController->GetDurationLeft() < easeOutDistance)
                easeIn = false;
        }
        break;
    case CAMMODE_LINEAR:
    case CAMMODE_LINEAR_PARALLEL:
        UpdateStraightLine(deltaTime);
        break;
    case CAMMODE_ORBIT_PLAYER:
    case CAMMODE_ORBIT_OBJECT:
        UpdateOrbit();
        break;
    default:
        if (IsSplineMode(cameraMode))
            UpdateSplineMovement(deltaTime);
        break;
    }
    // Must follow the switch, because the roll axis of the look-at controller comes from the
    // target just set there.
    ApplyRoll(upAngleOffsetFader.GetValue());
}

// Writes the look-direction controller's position, offset and angles on every call, but the up
// vectors only for a roll that differs from 0. Takes degrees, as the fader holds them.
void CameraElement::ApplyRoll(float degrees)
{
    const Vector3 element = GetPosition();
    const bool rolled = std::fabs(degrees) > Math::FLOAT_EPSILON;
    const float roll = Math::ToRadians(degrees);
    // Every controller the element has, also one left from an earlier mode.
    if (lookDirController != nullptr)
    {
        // Replaces the offset the follow modes wrote. It is worked out again because, with local
        // coordinates, the new target position can change it.
        lookDirController->targetOffset = GetTransformedTargetObject();
        lookDirController->position = element;
        lookDirController->targetAngleY = -Math::HALF_PI;
        lookDirController->angleInterpolationSpeed = 1.0f;
        if (rolled)
            lookDirController->up = RolledUp(NormalizedCopy(element - targetPosition), roll, lookDirController->angleY);
    }
    if (lookAtController != nullptr && rolled)
    {
        // Points from the target back to the eye, against the line of sight. Reversing it would
        // reverse the sense of the roll.
        const Vector3 d = NormalizedCopy(element - lookAtController->target);
        lookAtController->up = RolledUp(d, roll, Math::GetAngleY(d));
    }
}

// Moves the eye from the element toward the destination. The element marks the start of the line
// and stays put, while interpolatedPosition carries the progress from frame to frame.
void CameraElement::UpdateStraightLine(float deltaTime)
{
    if (lookAtController == nullptr)
        return;
    const Vector3 element = GetPosition();
    lookAtController->SetTarget(targetPosition);
    const Vector3 toDestination = linearDestinationPosition - element;
    const float length = toDestination.Length();
    Vector3 q = linearDestinationPosition;
    // A line of no length: the eye is at its destination.
    if (length > Math::FLOAT_EPSILON)
    {
        // Dividing by the length makes the step depend on speed alone: on a line of 10, a speed of
        // 2 and a frame of 0.5 give a tenth of the line, which is 1 unit.
        q = interpolatedPosition + toDestination * (deltaTime * currentAnimationSpeed / length);
        if ((q - element).Length() > length)
            q = linearDestinationPosition; // no overshoot
    }
    interpolatedPosition = q;
    lookAtController->position = q;
    // The look point moves along with the eye, so the viewing direction stays as placed; this
    // replaces the fixed target set above.
    if (cameraMode == CAMMODE_LINEAR_PARALLEL)
        lookAtController->SetTarget(q + (targetPosition - element));
    // What is left is the whole line less the way from its start. The comparison includes
    // equality, so without an ease-out time easeIn is still cleared on arrival.
    if (length - (q - element).Length() <= GetAnimationSpeed() * 0.5f * easeOutTime)
        easeIn = false;
}

// Works in five steps: advance coveredDistance by the mode's rule, limit the change if smoothing
// is on, place the eye on the spline, aim it, and check whether braking must start. Distances are
// arc lengths, and the splines are sampled by fraction, so s is divided by the length first.
void CameraElement::UpdateSplineMovement(float deltaTime)
{
    if (lookAtController == nullptr)
        return;
    const CameraSurroundings& surroundings = CameraSurroundings::Get();
    const GameElement* player = surroundings.GetPlayer();
    const GameElement* target = Resolve(targetObject);
    const int m = cameraMode;
    float length = spline.GetTotalArcLength();
    // Kept from before the advance, so that the path node events can be given the stretch between
    // the old and the new place.
    const float old = coveredDistance;

    float speed = currentAnimationSpeed;
    if (cameraSpeedRelativeToSplinePointDensity)
    {
        // The speed is faded toward that of the current arc, because a direct change would jerk
        // the camera at each arc border. It replaces the eased travel speed for this step.
        currentSplineSpeedWithPointDensity.Update(deltaTime);
        currentSplineSpeedWithPointDensity.FadeTo(
            DensitySpeed(static_cast<unsigned>(spline.DetermineArcIndex(coveredDistance))), 1.0f);
        speed = currentSplineSpeedWithPointDensity.GetValue();
    }

    // With no time passed, the nearest-point searches are skipped and the camera holds its place.
    const bool moved = std::fabs(deltaTime) > Math::FLOAT_EPSILON;
    switch (m)
    {
    case CAMMODE_SPLINE_AXIS_LOOKAT_PLAYER:
    case CAMMODE_SPLINE_AXIS_TARGET_SPLINE:
    {
        // As far as the player moves along the axis.
        const Vector3 axis = NormalizedCopy(referenceAxisEnd - referenceAxisStart);
        const Vector3 movement = surroundings.GetPlayerMovementThisFrame();
        // The movement is already that of one frame, so there is no deltaTime here, and speed acts
        // as a factor. A player going 0.2 along the axis at speed 1.5 moves the camera 0.3; going
        // back moves it back, and going sideways leaves it still.
        coveredDistance += speed * axis.DotProduct(NormalizedCopy(movement)) * movement.Length();
        break;
    }
    case CAMMODE_REFERENCE_SPLINE:
        if (moved && player != nullptr)
            coveredDistance = length * referenceSpline.GetClosestPointOnSpline(player->GetPosition());
        break;
    case CAMMODE_SPLINE_NEAREST_OBJECT:
        if (moved && target != nullptr)
            coveredDistance = length * spline.GetClosestPointOnSpline(target->GetPosition());
        break;
    case CAMMODE_SPLINE_FRACTION:
        coveredDistance = length * timeOnSpline;
        break;
    default:
        coveredDistance += deltaTime * speed;
        break;
    }

    if (IsSmoothMovementOn())
    {
        float& actual = actualCoveredDistance;
        // The farthest the camera may go this frame. With a limit of 3 and a frame of 0.1 the step
        // is 0.3: a wish to go from 4 to 5 ends at 4.3. The result is written back to
        // coveredDistance too, so modes that add to it build up no backlog.
        const float step = maxMovementPerSecond * deltaTime;
        if (coveredDistance > actual)
        {
            if (coveredDistance - actual > step)
            {
                actual += step;
                coveredDistance = actual;
            }
            else
            {
                actual = coveredDistance;
            }
        }
        else if (actual - coveredDistance > step)
        {
            actual -= step;
            coveredDistance = actual;
        }
        else
        {
            actual = coveredDistance;
        }
    }

    // Only this copy is clamped; coveredDistance itself may run past the ends.
    float s = Math::Clamp(coveredDistance, 0.0f, length);
    // Without a camera path of some length, the element's own heading and position serve as view
    // and eye.
    Vector3 forward = Math::GetDirectionFromAngleY(Math::GetAngleY(GetRotation()));
    Vector3 eye = GetPosition();
    const bool targetSplineModes =
        m == CAMMODE_SPLINE_AXIS_TARGET_SPLINE || m == CAMMODE_REFERENCE_SPLINE || m == CAMMODE_SPLINE_TARGET_SPLINE;
    // A camera without a path can stand still and sweep its gaze along the target spline. That
    // spline then supplies the length, and s is clamped again because the first clamp against 0
    // gave 0.
    if (length <= 0.0f && targetSplineModes)
    {
        length = animatedTargetPositionSpline.GetTotalArcLength();
        s = Math::Clamp(coveredDistance, 0.0f, length);
    }
    else if (length > 0.0f)
    {
        spline.TriggerPathNodeEvent(old, s);
        // Also overwrites forward with the path's direction at this point.
        eye = spline.GetPosition(s / length, &forward);
    }
    lookAtController->position = eye;
    const float fraction = length > 0.0f ? s / length : 0.0f;
    const float targetLength = animatedTargetPositionSpline.GetTotalArcLength();

    switch (m)
    {
    case CAMMODE_SPLINE:
        lookAtController->SetTarget(eye + forward);
        break;
    case CAMMODE_SPLINE_LOOKAT_PLAYER:
    case CAMMODE_SPLINE_AXIS_LOOKAT_PLAYER:
    case CAMMODE_SPLINE_NEAREST_OBJECT:
        // The spline modes add targetOffset as it is, in world axes, whatever
        // useLocalCoordinatesForOffset says.
        if (player != nullptr)
            lookAtController->SetTarget(player->GetPosition() + targetOffset);
        break;
    case CAMMODE_SPLINE_LOOKAT_POINT:
        // The look point keeps its placed offset to the path's first point.
        lookAtController->SetTarget(useTargetPointAsOffset ? eye + targetPosition - spline.GetPoint(0)
                                                           : targetPosition);
        break;
    case CAMMODE_SPLINE_LOOKAT_OBJECT:
        if (target != nullptr)
            lookAtController->SetTarget(target->GetPosition() + targetOffset);
        break;
    case CAMMODE_SPLINE_AXIS_TARGET_SPLINE:
    case CAMMODE_REFERENCE_SPLINE:
        if (length > 0.0f && targetLength > 0.0f)
            lookAtController->SetTarget(animatedTargetPositionSpline.GetPosition(fraction) + targetOffset);
        else
            lookAtController->SetTarget(eye + forward);
        break;
    case CAMMODE_SPLINE_TARGET_SPLINE:
    case CAMMODE_SPLINE_FRACTION:
        // Eye and look point use the same fraction of their splines, so both reach the end
        // together even if the lengths differ.
        lookAtController->SetTarget(animatedTargetPositionSpline.GetPosition(fraction) + targetOffset);
        break;
    default:
        break;
    }
    // Strictly less: without an ease-out time the right side is 0, and s does not exceed the
    // length, so easeIn stays set.
    if (length - s < GetAnimationSpeed() * 0.5f * easeOutTime)
        easeIn = false;
}

// Puts the eye on the line from the target through the anchor and looks at the target, so that the
// camera swings round as either one moves. A fixed relative position replaces all this and needs
// no target. Without a target otherwise, the controller keeps its last values.
void CameraElement::UpdateOrbit()
{
    if (lookAtController == nullptr)
        return;
    const GameElement* player = CameraSurroundings::Get().GetPlayer();
    const GameElement* centre = Resolve(orientThroughGE);
    Vector3 base;
    Vector3 anchor;
    if (cameraMode == CAMMODE_ORBIT_PLAYER)
    {
        if (player == nullptr)
            return;
        base = player->GetPosition();
        anchor = base + Vector3(0.0f, ORBIT_PLAYER_HEIGHT, 0.0f);
    }
    else
    {
        base = centre != nullptr ? centre->GetPosition() : Vector3::ZERO;
        anchor = base + orientThroughGEOffset;
    }

    if (orientThroughGEUseRelativePosition)
    {
        Vector3 u = -orientThroughGERelativePosition;
        const float l = u.Length();
        if (l > Math::FLOAT_EPSILON)
            u = u / l;
        if (centre != nullptr)
            u = centre->GetRotation() * u;
        // Both minus signs cancel, so the eye stands at the anchor plus the relative position
        // turned by the centre element. For (0, 0, 3) that is 3 units along the element's own Z
        // axis.
        lookAtController->position = anchor - u * l;
        lookAtController->SetTarget(anchor);
        return;
    }

    const GameElement* target = Resolve(targetObject);
    const Vector3 offset = GetTransformedTargetObject();
    Vector3 k = otpPlayerOffset;
    if (useLocalCoordinatesForOffset && target != nullptr)
    {
        // Uses the eye position still in the controller from before, flattened to the ground
        // plane, to turn the offset with the camera's heading.
        Vector3 h = lookAtController->position - (target->GetPosition() + offset);
        h.y = 0.0f;
        h.Normalize();
        k = Math::MatrixFromVectorRotation(h) * k;
    }
    if (target == nullptr)
        return;
    const Vector3 g = target->GetPosition();
    Vector3 f = NormalizedCopy(anchor + k - g);
    const Vector3 element = GetPosition();
    // The distance between the element and its target position, as placed, is the orbit's radius.
    const float distance = (element - targetPosition).Length();
    const Vector3 attachedBase = useTargetPointAsOffset ? base : g;
    Vector3 position;
    if (useCameraPositionAsOffset)
    {
        f.y = 0.0f;
        f.Normalize();
        // The fixed angle takes its height from the placement. An element at (0, 3, 4) from its
        // target has a distance of 5 and a direction with y 0.6, so the eye is 5 away horizontally
        // and 3 up.
        const Vector3 height(0.0f, NormalizedCopy(element - targetPosition).y, 0.0f);
        position = attachedBase + (f + height) * distance;
    }
    else
    {
        position = useTargetPointAsOffset ? base + f * distance + targetOffset : g + f * distance;
    }
    // A player offset takes precedence over both positions above; the offset itself is already
    // part of the direction f.
    if (!otpPlayerOffset.Equals(Vector3::ZERO, 0.001f))
        position = attachedBase + f * distance + targetOffset;
    lookAtController->position = position;
    lookAtController->SetTarget(g + offset);
}

// Adds a periodic shift and tilt on top of what the movement wrote, so it has to come after
// UpdateMovement, which would overwrite the cameraOffset of the fixed and follow modes. The path
// controllers receive no sway.
void CameraElement::UpdateWavering(float deltaTime)
{
    if (waverSpeed == Vector3::ZERO || camera == nullptr)
        return;
    waverTimer += deltaTime;
    const Vector3 phase = waverSpeed * waverTimer;
    // With the timer at 0 the sines give 0 and the cosine 1, so the sway starts at its full
    // vertical extent.
    Vector3 o(waverExtent.x * std::sin(phase.x), waverExtent.y * std::cos(phase.y), waverExtent.z * std::sin(phase.z));
    const Matrix3 rotation = camera->viewMatrix.GetRotation();
    const Vector3 element = GetPosition();
    if (waverExtent.x > 0.0f)
    {
        // Dividing by the extent leaves the plain sine, so the tilt stays within waverTiltMax and
        // follows the sideways shift. The check above keeps the divisor from being 0.
        const float tilt = waverTiltMax * o.x / waverExtent.x;
        // The roll is added again because the up vector set below replaces the one from ApplyRoll.
        const float angle = tilt + Math::ToRadians(upAngleOffsetFader.GetValue());
        if (lookDirController != nullptr)
        {
            lookDirController->up = RolledUp(NormalizedCopy(element - targetPosition), angle, lookDirController->angleY);
        }
        else if (lookAtController != nullptr)
        {
            // Runs from the element to the target, opposite to the direction in ApplyRoll, hence
            // the negative angle below. Only the heading is used, not the pitch.
            const Vector3 d = NormalizedCopy(lookAtController->target - element);
            lookAtController->up =
                (Quaternion(Vector3::Y_AXIS, Math::GetAngleY(d)) * Quaternion(Vector3::Z_AXIS, -angle)) *
                Vector3::Y_AXIS;
        }
    }
    // Comes after the tilt, which needs the sideways share in the sway's own axes.
    o = rotation * o;
    if (lookDirController != nullptr)
    {
        lookDirController->cameraOffset += o;
    }
    else if (lookAtController != nullptr)
    {
        lookAtController->position += o;
        // Eye and look point shift by the same amount, so the sway does not turn the line of
        // sight.
        lookAtController->SetTarget(lookAtController->target + o);
    }
}

// Starts from the placed target position, which also stands in when the object or player is
// missing, and adds the offset at the end. Callers must check the result: out is written even when
// false is returned.
bool CameraElement::ComputeTargetPosition(Vector3& out)
{
    out = targetPosition;
    const GameElement* player = CameraSurroundings::Get().GetPlayer();
    switch (cameraMode)
    {
    case CAMMODE_FOLLOW_OBJECT:
    case CAMMODE_LOOKAT_OBJECT:
    case CAMMODE_SPLINE_LOOKAT_OBJECT:
    case CAMMODE_FOLLOW_OBJECT_ROTATED:
    case CAMMODE_SPLINE_AXIS_LOOKAT_PLAYER:
    case CAMMODE_SPLINE_NEAREST_OBJECT:
        if (const GameElement* target = Resolve(targetObject))
            out = target->GetPosition();
        break;
    case CAMMODE_FOLLOW_PLAYER:
    case CAMMODE_LOOKAT_PLAYER:
    case CAMMODE_FOLLOW_PLAYER_ROTATED:
    case CAMMODE_ANIMATION_LOOKAT_PLAYER:
    case CAMMODE_SPLINE_LOOKAT_PLAYER:
        if (player != nullptr)
            out = player->GetPosition();
        break;
    case CAMMODE_SPLINE_AXIS_TARGET_SPLINE:
    case CAMMODE_REFERENCE_SPLINE:
    case CAMMODE_SPLINE_TARGET_SPLINE:
        // A spline without nodes has no first point to read, so there is no look point.
        if (animatedTargetPositionSpline.GetNodeCount() == 0)
            return false;
        out = animatedTargetPositionSpline.GetPoint(0);
        break;
    case CAMMODE_SPLINE_FRACTION:
        if (animatedTargetPositionSpline.GetNodeCount() == 0)
            return false;
        out = animatedTargetPositionSpline.GetPosition(timeOnSpline);
        break;
    case CAMMODE_LINEAR_PARALLEL:
    case CAMMODE_SPLINE:
    case CAMMODE_ORBIT_PLAYER:
    case CAMMODE_ORBIT_OBJECT:
        return false;
    default:
        break;
    }
    out += GetTransformedTargetObject();
    return true;
}

// With local coordinates the offset is turned to the direction from the element to the current
// look point. The result depends on the controllers, so it can change within a frame once a new
// target is set.
Vector3 CameraElement::GetTransformedTargetObject() const
{
    if (!useLocalCoordinatesForOffset)
        return targetOffset;
    // Each later controller's look point replaces the earlier one's.
    Vector3 lookPoint = Vector3::ZERO;
    if (lookDirController != nullptr)
        lookPoint = lookDirController->targetPosition;
    if (lookAtController != nullptr)
        lookPoint = lookAtController->target;
    if (pathController != nullptr)
        lookPoint = pathController->rotation * Vector3::Z_AXIS;
    if (pathLookatController != nullptr)
        lookPoint = pathLookatController->targetPosition;
    return Math::MatrixFromVectorRotation(NormalizedCopy(lookPoint - GetPosition())) * targetOffset;
}
