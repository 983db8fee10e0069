/*
 * Works out the play camera's view each frame as a chain: the look-at point, the untilted eye, the
 * tilted eye, the eye after camera effects, and last the eye pulled in toward the character.
 * Update runs these steps in a fixed order, and later ones read the members that earlier ones
 * wrote. currentPosition, currentDirection, currentTilt and currentOffsetToTarget carry over to
 * the next frame and are eased from there. Profiles act on the chain only through lapOffset.x,
 * lapOffset.y and minDistToTarget. Activation runs the same Update with long steps and no camera
 * until the eye has settled.
 */
#include "Game/Camera/ChaseCameraController.h"

#include "Game/Gameplay/NegativePlace.h"
#include "Game/Player/Player.h"
#include "Game/Player/PlayerStateMachine.h"
#include "Library/Debug/Debug.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Math.h"
#include "Library/Math/Matrix4.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ChaseCamera
{

constexpr float EPSILON = 1.1920929e-07f;
constexpr float HEIGHT_TOLERANCE = 0.02f;
constexpr float DISTANCE_TOLERANCE = 0.02f;
constexpr float DISTANCE_SETTLED = 0.2f;
// A swing starts above one degree of error and ends below a fifth of a degree. The gap keeps a
// swing that has just ended from starting again on a tiny turn.
constexpr float SWING_START_ANGLE = Math::DEG_TO_RAD;
constexpr float SWING_END_ANGLE = 0.2f * Math::DEG_TO_RAD;
constexpr float NEAREST_EYE = 0.4f;

Vector3 Horizontal(const Vector3& v)
{
    return Vector3(v.x, 0.0f, v.z);
}

// Without a player or a state machine the answer is false, so the automatic swing behind the
// target stays on.
bool InRemoteControl()
{
    const Player* player = Player::singletonPointer;
    return player != nullptr && player->stateMachine != nullptr &&
           player->stateMachine->currentState == PlayerStateMachine::STATE_REMOTECONTROL;
}

} // namespace ChaseCamera

// t is clamped, so the result stays between the two profiles. A follow distance going from 2.5 to
// 4.5 gives 3.0 at t = 0.25.
ChaseCameraController::Profile ChaseCameraController::Profile::Interpolate(const Profile& from, const Profile& to,
                                                                           float t)
{
    t = Math::Clamp(t, 0.0f, 1.0f);
    Profile p;
    p.offset = from.offset + (to.offset - from.offset) * t;
    return p;
}

void ChaseCameraController::Profile::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("Profile", name);
    serializer->Update("Offset", &offset);
    serializer->SectionEnd();
}

ChaseCameraController::ChaseCameraController(PerspectiveController* perspective) : perspectiveController(perspective)
{
    // CameraTilt itself starts with the automatic tilt on; under this controller it stays off
    // until EnableAutoTilt(true) is called.
    EnableAutoTilt(false);
    lapToEyeYOffsetFader.SetFade(lapToEyeYOffset);
}

// ---- Target and activation ---------------------------------------------------------------------

void ChaseCameraController::SetTarget(const Vector3& position, const Vector3& direction)
{
    // The target is the mean of the last ten positions, which takes jitter out of the motion but
    // trails steady movement by 4.5 calls. While the ring fills, only the slots written so far
    // count: after three calls the sum is divided by three. The direction is not smoothed.
    TargetRing& ring = targetPositionSmoother;
    ring.data[ring.writeIndex] = position;
    ring.writeIndex = (ring.writeIndex + 1) % ring.capacity;
    if (ring.count < ring.capacity)
        ++ring.count;
    Vector3 sum = Vector3::ZERO;
    for (int i = 0; i < ring.count; ++i)
        sum += ring.data[i];
    targetPosition = sum * (1.0f / static_cast<float>(ring.count));
    targetDirection = direction;
    targetSet = true;
}

void ChaseCameraController::OnActivated(Camera*)
{
    DoActivate();
    // Once the loop in DoActivate has settled, both values hold already. They matter when it ran
    // out of steps: a swing would still be marked as running, with its speed factor raised to 1 by
    // the ten-second steps.
    isResetting = false;
    resettingSpeedFactor = 0.1f;
    gotActivatedThisFrame = true;
}

void ChaseCameraController::DoActivate()
{
    if (const Player* player = Player::singletonPointer)
    {
        SetTarget(player->GetPosition(), player->GetDirection());
        TargetRing& ring = targetPositionSmoother;
        // The newest entry lies just before writeIndex. Adding the capacity first keeps the
        // remainder from going negative: a writeIndex of 0 gives slot 9.
        const Vector3 newest = ring.data[(ring.writeIndex + ring.capacity - 1) % ring.capacity];
        targetPosition = newest;
        // Positions from before the activation would drag the mean back toward the old place for
        // the next nine calls, so they are all overwritten.
        for (Vector3& slot : ring.data)
            slot = newest;
        ring.count = ring.capacity;
    }
    // Both flags are raised so that the loop below runs at least once and ends only when angle and
    // distance have both settled. Each step also moves the height fader and a running profile
    // blend on by ten seconds.
    isMovingToAvgPoint = true;
    isResetting = true;
    TriggerCenterBehindPlayer();
    for (int step = 0; (isResetting || isMovingToAvgPoint) && step < MAX_ACTIVATION_STEPS; ++step)
    {
        Update(10.0f, nullptr);
        // The view direction follows the eye one step late: settled means no swing would start next frame.
        TriggerCenterBehindPlayer();
    }
    if (isResetting || isMovingToAvgPoint)
        Warning("ChaseCameraController: the camera did not settle in %d steps\n", MAX_ACTIVATION_STEPS);
    currentValuesSet = true;
}

void ChaseCameraController::TriggerCenterBehindPlayer()
{
    // The goal is refreshed even while a swing is running, so the swing follows a target that
    // keeps turning. This method only ever starts a swing; HandleReset ends it.
    resettingTargetAngle = Math::GetAngleY(targetDirection);
    const float difference = Math::GetAngleDifference(Math::GetAngleY(currentDirection), resettingTargetAngle);
    if (std::fabs(difference) > ChaseCamera::SWING_START_ANGLE)
        isResetting = true;
}

void ChaseCameraController::OnLevelExit()
{
    // Pushed profiles are dropped without a blend, and the stored ground normals are forgotten so
    // that the slope of the old level does not tilt the view in the next.
    ResetProfile();
    tilt.OnLevelExit();
    enemyTilt = 0.0f;
}

// ---- Per frame ---------------------------------------------------------------------------------

void ChaseCameraController::Update(float dt, Camera* camera)
{
    // The profile blend comes first because the look-at point and the follow distance read its
    // values. CalcLAP and UpdateTilt still see last frame's direction, tilt, eye and pull-in, as
    // those are renewed further down.
    HandleProfileAnimation(dt);
    currentLAP = CalcLAP();
    lapToEyeYOffsetFader.Update(dt);
    UpdateTilt(dt);
    UpdateCurrentData(dt, camera);
    HandleCollision(dt);
    ConvertCurrentToReal();

    Vector3 up = effectUp;
    NegativePlace& negative = NegativePlace::Instance();
    // The roll turns the up vector about the final view direction, so it has to come after
    // ConvertCurrentToReal.
    if (negative.isActive)
        up.RotateAbout(realDirection, negative.maxCameraTilt * negative.intensity.GetValue());
    if (camera != nullptr)
    {
        Matrix4 view;
        view.BuildLookDir(realPosition, realDirection, up);
        camera->SetViewMatrix(view);
    }
}

Vector3 ChaseCameraController::ApplyXOffset(const Vector3& point, const Vector3& direction) const
{
    // The side vector is horizontal and of unit length. RemoveXOffset undoes this exactly only
    // when given the same direction and an unchanged lapOffset.x.
    return point + Vector3::Y_AXIS.UnitCrossProduct(direction) * lapOffset.x;
}

Vector3 ChaseCameraController::RemoveXOffset(const Vector3& point, const Vector3& direction) const
{
    return point - Vector3::Y_AXIS.UnitCrossProduct(direction) * lapOffset.x;
}

Vector3 ChaseCameraController::CalcLAP() const
{
    const float yaw = Math::GetAngleY(currentDirection);
    // The side offset is left out here: it shifts the eye instead, so that the view moves sideways
    // without turning.
    Vector3 v(0.0f, lapOffset.y, lapOffset.z);
    // The tilt becomes a share of half a turn and scales one of two shifts. With the default
    // shifts, t = -0.1 moves the point by 0.33 up and 0.2 back, and t = 0.1 moves it by 0.1 down
    // and 0.2 back.
    const float t = CameraTilt::CalcCheckTilt(currentTilt + enemyTilt);
    if (t < 0.0f)
        v = v - tiltUpShift * t;
    else
        v = v + tiltDownShift * t;
    const Vector3 forward = Math::GetDirectionFromAngleY(yaw);
    const Vector3 side = Vector3::Y_AXIS.UnitCrossProduct(forward);
    return targetPosition + side * v.x + Vector3::Y_AXIS * v.y + forward * v.z;
}

void ChaseCameraController::UpdateTilt(float dt)
{
    tilt.Update(dt, CameraTilt::GetPlayerGroundNormal(), targetDirection, currentDirection, currentOffsetToTarget, intersection,
                currentPosition, targetPosition, intersectionOffsetEye, intersectionOffsetTarget, slopeDownTiltWeight,
                slopeUpTiltWeight);
    currentTilt = Math::InterpolateAngle(currentTilt, tilt.targetTilt, tiltAnimationSpeed * dt);
}

void ChaseCameraController::UpdateCurrentData(float dt, Camera* camera)
{
    // The height is eased on its own, apart from the horizontal distance below. Inside the
    // tolerance the eye is left alone, so small changes in the ground do not move it.
    const float wantedHeight = currentLAP.y + lapToEyeYOffsetFader.GetValue();
    if (std::fabs(currentPosition.y - wantedHeight) > ChaseCamera::HEIGHT_TOLERANCE)
        currentPosition.y = Math::InterpolateCoord(currentPosition.y, wantedHeight, positionAnimationSpeed.x * dt);

    HandleReset(dt);

    // The stored eye includes the side offset. It is taken off before measuring, or the offset
    // would count as part of the follow distance.
    currentPosition = RemoveXOffset(currentPosition, currentDirection);
    Vector3 flat = ChaseCamera::Horizontal(currentPosition - targetPosition);
    const float dist = flat.Length();
    const float error = std::fabs(dist - minDistToTarget);
    if (error > ChaseCamera::DISTANCE_TOLERANCE || isMovingToAvgPoint)
    {
        if (dist <= Math::FLOAT_EPSILON)
        {
            // An eye straight above the target has no way out: it starts behind the facing.
            flat = -ChaseCamera::Horizontal(targetDirection);
            // A facing that is vertical or still zero has no horizontal part either; the fixed
            // axis keeps Normalize from being given a zero vector.
            if (flat.Length() <= Math::FLOAT_EPSILON)
                flat = -Vector3::Z_AXIS;
        }
        flat.Normalize();
        const Vector3 goal = targetPosition + flat * minDistToTarget;
        // The pull grows with the error but never drops below 0.5, so the last stretch does not
        // crawl. At a wanted distance of 2.5, an eye 4 away moves with factor 1.5 and one 2.6 away
        // with 0.5.
        const float k = error > 0.5f ? error : 0.5f;
        const Vector3 moved = Math::InterpolatePosition(currentPosition, goal, positionAnimationSpeed * (dt * k));
        currentPosition.x = moved.x;
        currentPosition.z = moved.z;
        // The flag uses the error from before this move, so it clears one update after the eye has
        // come within 0.2. While it is set, the eye keeps moving even inside the distance
        // tolerance.
        isMovingToAvgPoint = error >= ChaseCamera::DISTANCE_SETTLED;
    }

    // The eye is swung around the look-at point at an unchanged distance. The result goes to
    // tiltPosition while currentPosition stays untilted; otherwise the pitch would add up frame
    // after frame.
    const Vector3 toLAP = currentLAP - currentPosition;
    const float len = toLAP.Length();
    Vector3 d = toLAP;
    d.Normalize();
    d.RotateAbout(Vector3::Y_AXIS.CrossProduct(d), currentTilt + enemyTilt);
    tiltPosition = currentLAP - d * len;

    effectUp = Vector3::Y_AXIS;
    effectPosition = tiltPosition;
    effectDirection = currentDirection;
    if (camera != nullptr)
        camera->ApplyCameraEffects(effectPosition, effectUp, effectDirection);

    // The direction is rebuilt from the effect position, so position and up vector are what carry
    // an effect onward. currentDirection is taken from tiltPosition instead, which keeps effects
    // out of the yaw that the next frame starts from.
    effectDirection = currentLAP - effectPosition;
    effectDirection.Normalize();
    currentDirection = currentLAP - tiltPosition;
    currentDirection.Normalize();

    currentPosition = ApplyXOffset(currentPosition, effectDirection);
    effectPosition = ApplyXOffset(effectPosition, effectDirection);
    tiltPosition = ApplyXOffset(tiltPosition, effectDirection);
}

void ChaseCameraController::HandleReset(float dt)
{
    // Remote control only stops new swings from starting; one already running goes on to its last
    // goal angle.
    if (!ChaseCamera::InRemoteControl())
        TriggerCenterBehindPlayer();
    if (!isResetting)
        return;
    // This step uses the old factor, which then climbs to 1. With the defaults at 60 frames a
    // second, the first step is 0.1 * 6 / 60 + 0.01 = 0.02, and the factor goes from 0.1 to 0.125.
    // The added 0.01 keeps a swing moving even at factor zero.
    const float old = resettingSpeedFactor;
    resettingSpeedFactor = std::min(1.0f, old + dt * resettingAccel);
    const float step = std::min(1.0f, old * dt * resetSpeed + 0.01f);
    const float yaw = Math::InterpolateAngle(Math::GetAngleY(currentDirection), resettingTargetAngle, step);

    Vector3 eye = RemoveXOffset(currentPosition, currentDirection);
    // The swing keeps the eye's present horizontal distance and its height; closing in on the
    // follow distance is left to UpdateCurrentData.
    const float distance = ChaseCamera::Horizontal(eye - targetPosition).Length();
    const Vector3 behind = targetPosition - Math::GetDirectionFromAngleY(yaw) * distance;
    eye.x = behind.x;
    eye.z = behind.z;
    if (std::fabs(Math::GetAngleDifference(yaw, resettingTargetAngle)) < ChaseCamera::SWING_END_ANGLE)
    {
        isResetting = false;
        resettingSpeedFactor = 0.1f;
    }
    currentPosition = ApplyXOffset(eye, currentDirection);
}

void ChaseCameraController::HandleCollision(float dt)
{
    if (!targetSet)
        return;
    const float eyeDistance = (currentLAP - effectPosition).Length();
    RaycastResult result;
    float hitDistance = 0.0f;
    intersection.Intersects(result, hitDistance, targetPosition, intersectionOffsetTarget, effectPosition,
                            intersectionRayOffset, currentLAP, eyeDistance, effectDirection);
    // The eye is not pulled closer than this for a hit, however near the obstacle is.
    if (hitDistance < ChaseCamera::NEAREST_EYE)
        hitDistance = ChaseCamera::NEAREST_EYE;
    const float maxDistance = intersection.GetMaxDistanceToTarget(targetPosition, intersectionOffsetTarget, currentLAP,
                                                                  eyeDistance, effectDirection);
    const float allowed = std::min(hitDistance, maxDistance);
    // currentOffsetToTarget stores how far the eye is pulled in, so d is the distance it was left
    // at, measured against this frame's maximum.
    float d = maxDistance - currentOffsetToTarget;
    // Pulling in happens at once, since easing would leave the eye behind the obstacle for some
    // frames. With a maximum of 3 and a hit at 1.2, the offset becomes 1.8 and the later release
    // starts from 1.2.
    if (d > allowed)
    {
        currentResetSpeed = 0.0f;
        currentOffsetToTarget = maxDistance - allowed;
        // The release starts from where the eye was pulled to: counted from
        // the distance before the pull-in, a first pull-in would leave no
        // span and the release would run at full speed from the wall.
        resetStartDistance = allowed;
        return;
    }
    const float span = maxDistance - resetStartDistance;
    float speed = resetSpeedAfterCollision;
    if (std::fabs(span) >= ChaseCamera::EPSILON)
    {
        // The release speed rises to the middle of the way and falls again. From 1.2 to 3 with the
        // default speeds, it is 0.4 at both ends, 0.7 at 1.65 and 1.0 at 2.1. Without a span there
        // is nothing to ramp over and the full speed applies.
        float p = Math::Clamp((d - resetStartDistance) / span, 0.0f, 1.0f);
        if (p > 0.5f)
            p = 1.0f - p;
        speed = minResetSpeedAfterCollision + 2.0f * p * (resetSpeedAfterCollision - minResetSpeedAfterCollision);
    }
    currentResetSpeed = speed;
    d += dt * speed;
    // The release stops at the allowed distance, so a long step cannot carry the eye past it.
    currentOffsetToTarget = d < allowed ? maxDistance - d : maxDistance - allowed;
}

void ChaseCameraController::ConvertCurrentToReal()
{
    if (intersection.collisionDetectionEnabled)
    {
        // The eye slides toward the same raised point on the character that HandleCollision hands
        // to the intersection test.
        Vector3 toTarget = targetPosition + Vector3(0.0f, intersectionOffsetTarget, 0.0f) - effectPosition;
        toTarget.Normalize();
        realPosition = effectPosition + toTarget * currentOffsetToTarget;
    }
    else
        realPosition = effectPosition;
    // The look-at point has no side offset, so the direction is measured from the eye without it;
    // otherwise the view would turn inward.
    realDirection = currentLAP - RemoveXOffset(realPosition, effectDirection);
    realDirection.Normalize();
}

// ---- Profiles ----------------------------------------------------------------------------------

void ChaseCameraController::PushProfile(const Profile& profile, float time)
{
    if (numProfiles >= MAX_PROFILES)
    {
        Warning("ChaseCameraController: %d camera profiles are pushed already; this one is left out\n", numProfiles);
        return;
    }
    profileStack[numProfiles++] = profile;
    endProfile = profile;
    ApplyProfile(time);
}

void ChaseCameraController::PopProfile(float time)
{
    if (numProfiles > 0)
        --numProfiles;
    // The profile now on top becomes the goal, or the default one when the stack is empty.
    endProfile = numProfiles > 0 ? profileStack[numProfiles - 1] : defaultProfile;
    ApplyProfile(time);
}

void ChaseCameraController::ApplyProfile(float time)
{
    // A time of practically zero also cancels a running blend, which would otherwise overwrite the
    // new values on the next update.
    if (time <= ChaseCamera::EPSILON)
    {
        profileAnimator.isAnimating = false;
        profileAnimator.hasFinished = false;
        ProfileToValues(endProfile);
        startProfile = endProfile;
        return;
    }
    // The blend starts from the live values, not from the previous goal. If a blend from 2.5 to 4
    // is interrupted at 3.1, the next one starts at 3.1 without a jump.
    startProfile = ValuesToProfile();
    StartProfileAnimation(time);
}

void ChaseCameraController::ResetProfile()
{
    numProfiles = 0;
    startProfile = defaultProfile;
    endProfile = defaultProfile;
    profileAnimator.isAnimating = false;
    profileAnimator.hasFinished = false;
    ProfileToValues(defaultProfile);
}

void ChaseCameraController::StartProfileAnimation(float time)
{
    // Speeding up for half the time and braking for the other half has to cover a distance of 1,
    // which gives 1 / half². For a time of 1 that is an acceleration of 4 and a peak speed of 2,
    // with 0.5 covered in each half.
    const float half = time / 2.0f;
    const float acceleration = half > 0.0f ? 1.0f / (half * half) : 1.0f;
    profileAnimator.StartAnimation(0.0f, 1.0f, 0.0f, acceleration * half, acceleration, true);
}

void ChaseCameraController::HandleProfileAnimation(float dt)
{
    if (!profileAnimator.isAnimating)
        return;
    profileAnimator.Update(dt);
    if (profileAnimator.hasFinished)
    {
        // The goal is written as it stands, so no rounding from the interpolation remains.
        ProfileToValues(endProfile);
        startProfile = endProfile;
    }
    else
        ProfileToValues(Profile::Interpolate(startProfile, endProfile, profileAnimator.currentValue));
}

void ChaseCameraController::ProfileToValues(const Profile& profile)
{
    // lapOffset.z belongs to no profile and is left as it is.
    lapOffset.x = profile.offset.x;
    lapOffset.y = profile.offset.y;
    minDistToTarget = profile.offset.z;
}

ChaseCameraController::Profile ChaseCameraController::ValuesToProfile() const
{
    Profile profile;
    profile.offset = Vector3(lapOffset.x, lapOffset.y, minDistToTarget);
    return profile;
}

// ---- Settings and save data --------------------------------------------------------------------

void ChaseCameraController::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("ChaseCameraController", name);

    serializer->Section("Positions", "Unknown");
    // x and y come from the default profile, because the live lapOffset may hold those of a pushed
    // profile or a blend. Only z is read from the live value.
    Vector3 lap(defaultProfile.offset.x, defaultProfile.offset.y, lapOffset.z);
    serializer->Update("LAP Offset", &lap);
    serializer->Hint("LAP Offset", "");
    serializer->Update("LAP To Eye Y Offset", &lapToEyeYOffset);
    serializer->Hint("LAP To Eye Y Offset", "");
    serializer->Update("Distance to Character", &defaultProfile.offset.z);
    serializer->Hint("Distance to Character", "");
    defaultProfile.offset.x = lap.x;
    defaultProfile.offset.y = lap.y;
    lapOffset.z = lap.z;
    serializer->SectionEnd();

    struct FloatKey
    {
        const char* key;
        float* value;
    };
    serializer->Section("Speeds", "Unknown");
    serializer->Update("Positions Animation Speed", &positionAnimationSpeed);
    serializer->Hint("Positions Animation Speed", "");
    for (const FloatKey& key : {FloatKey{"Rotation Reset Speed", &resetSpeed},
                                FloatKey{"Rotation Reset Acceleration", &resettingAccel},
                                FloatKey{"Intersection Reset Speed", &resetSpeedAfterCollision},
                                FloatKey{"Min Intersection Reset Speed", &minResetSpeedAfterCollision},
                                FloatKey{"Tilt Speed", &tiltAnimationSpeed}})
    {
        serializer->Update(key.key, key.value);
        serializer->Hint(key.key, "");
    }
    serializer->SectionEnd();

    serializer->Section("Intersection_Tilt", "Unknown");
    // The up weight is stored under the down weight's name, right after it.
    for (const FloatKey& key : {FloatKey{"Y-Offset character ray", &intersectionOffsetTarget},
                                FloatKey{"Y-Offset eye ray", &intersectionOffsetEye},
                                FloatKey{"Ray distances", &intersectionRayOffset},
                                FloatKey{"Tilt min distance", &minDistForTilt},
                                FloatKey{"Slope Down Tilt Weight", &slopeDownTiltWeight},
                                FloatKey{"Slope Down Tilt Weight", &slopeUpTiltWeight}})
    {
        serializer->Update(key.key, key.value);
        serializer->Hint(key.key, "");
    }
    serializer->Update("LAP shift down", &tiltDownShift);
    serializer->Hint("LAP shift down", "");
    serializer->Update("LAP shift up", &tiltUpShift);
    serializer->Hint("LAP shift up", "");
    serializer->SectionEnd();

    serializer->Section("AutoCenter", "Unknown");
    for (const FloatKey& key : {FloatKey{"Forward center sector angle", &sectorBorderAngle0},
                                FloatKey{"Backward center sector angle", &sectorBorderAngle1},
                                FloatKey{"Auto Recenter Time", &autoCenterTime},
                                FloatKey{"Stick Angle Diff for Recenter", &resetCenterAngleDiff},
                                FloatKey{"Stick Min Amplitude for Autocenter", &minStickMoveForCenter}})
    {
        serializer->Update(key.key, key.value);
        const bool angle = key.value != &autoCenterTime && key.value != &minStickMoveForCenter;
        serializer->Hint(key.key, angle ? "angle" : "");
    }
    serializer->SectionEnd();

    serializer->SectionEnd();

    if (serializer->IsReading())
    {
        lapToEyeYOffsetFader.SetFade(lapToEyeYOffset);
        // New defaults take effect at once only when no profile is pushed; otherwise they wait
        // until the stack has been popped empty.
        if (numProfiles == 0)
            ResetProfile();
    }
}

void ChaseCameraController::SerializeSaveData(Serializer* serializer, const char* name)
{
    serializer->Section("ChaseCameraController", name);
    lapToEyeYOffsetFader.Serialize(serializer, "LapToEyeYOffset");
    const bool reading = serializer->IsReading();
    int count = numProfiles;
    serializer->Update("NumProfiles", &count);
    if (reading)
    {
        // Reading replaces the stack. It is emptied first, then the stored profiles are pushed in
        // their old order, so the last one ends up active.
        while (numProfiles > 0)
            PopProfile(0.0f);
        if (count < 0 || count > MAX_PROFILES)
        {
            Warning("ChaseCameraController: save data names %d camera profiles; at most %d are read\n", count,
                    MAX_PROFILES);
            // The count must fit the stack before the loop uses it: -1 becomes 0, and 12 becomes
            // 8.
            count = count < 0 ? 0 : MAX_PROFILES;
        }
    }
    for (int i = 0; i < count; ++i)
    {
        char heading[24];
        std::snprintf(heading, sizeof heading, "Profile%d", i);
        Profile profile = reading ? Profile() : profileStack[i];
        // Earlier builds wrote the profile's own section alone, named after
        // the group's heading.
        if (reading && !serializer->HasSection(heading, "Unknown") && serializer->HasSection("Profile", heading))
        {
            profile.Serialize(serializer, heading);
        }
        else
        {
            serializer->Section(heading, "Unknown");
            profile.Serialize(serializer, reading && serializer->HasSection("Profile", heading) ? heading : "Unknown");
            serializer->SectionEnd();
        }
        if (reading)
            PushProfile(profile, 0.0f);
    }
    serializer->SectionEnd();
    if (reading)
    {
        // This has to follow the pushes, because the activation settles the eye at the follow
        // distance the restored profiles have set.
        tilt.OnLevelExit();
        OnActivated(nullptr);
    }
}
