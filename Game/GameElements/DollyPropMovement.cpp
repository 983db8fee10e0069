// How a dolly moves along its path, eases its speed, snaps to the ground,
// faces, and turns its head toward what it looks at.
#include "Game/GameElements/DollyProp.h"

#include "Game/Assets/AssetManager.h"
#include "Game/Physics/Physics.h"
#include "Game/Player/Player.h"
#include "Library/Debug/Debug.h"
#include "Library/Graphics/Granny/AnimationTracker.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannyScene.h"
#include "Library/Graphics/Granny/GrannySkeleton.h"
#include "Library/Math/Math.h"
#include "Library/Math/Matrix3.h"
#include "Library/Math/Matrix4.h"

#include <algorithm>
#include <cmath>

namespace
{
// Without a player this gives the world origin, so the modes that follow the player then settle
// around targetOffset plus the reference offset instead of stopping.
Vector3 DollyPlayerPosition()
{
    return Player::singletonPointer != nullptr ? Player::singletonPointer->GetPosition() : Vector3::ZERO;
}

bool IsDollySplineMode(int mode)
{
    return mode == DollyProp::MOVEMENT_SPLINE || mode == DollyProp::MOVEMENT_SPLINE_LOOKAT;
}

bool IsDollyAnimationMode(int mode)
{
    return mode == DollyProp::MOVEMENT_ANIMATION || mode == DollyProp::MOVEMENT_ANIMATION_LOOKAT;
}

// The direction turned about y by the angle.
Vector3 DollyTurnedAboutY(const Vector3& direction, float angle)
{
    return Quaternion(Vector3::Y_AXIS, angle) * direction;
}
} // namespace

// Starts a run from the beginning: the pass count, eased speed and gathered yaw go back to zero,
// and the dolly is put at its start position. In the spline modes it stands there until the first
// UpdateMovement places it on the curve.
void DollyProp::InitializeMovement()
{
    currentLoopCount = 0;
    currentMovingSpeed = 0.0f;
    offsetRotation = 0.0f;
    // The offset shifts the whole path by how far the player is from the reference point. With the
    // player at (12, 0, 5) and the point at (10, 0, 5), everything moves by (2, 0, 0).
    referenceOffset = useReferencePoint ? DollyPlayerPosition() - referencePoint : Vector3::ZERO;
    if (IsDollyAnimationMode(movementMode))
    {
        delete pathModel;
        pathModel = nullptr;
        // The tracker is obtained from the path model, so its pointer must be dropped along with
        // that model. UpdateMovement reads null as having no path to play.
        pathAnimationTracker = nullptr;
        pathModel = AssetManager::Instance().CreateGrannyModel(pathModelFilename.c_str(), nullptr,
                                                               GrannyScene::LOADFLAG_IGNORE_TEXTURES);
        if (pathAnimationFilename.IsEmpty())
            Error("DollyProp <%s> uses MOVEMENT_ANIMATION mode, but has no animation set!\n",
                  NameForReports());
        else if (pathModel != nullptr)
            AssetManager::Instance().LoadGrannyAnimation(pathAnimationFilename.c_str(), pathModel, true);
        StartPathMovement();
    }
    if (movementMode == MOVEMENT_FOLLOW_POSITION || IsDollySplineMode(movementMode))
        coveredDistance = 0.0f;
    SetPosition(SnapToGround(startPosition + referenceOffset));
}

// Starts the path animation and records where bone 1 stands in its first pose. UpdateMovement
// subtracts that position, so only the bone's travel counts and the path may be authored anywhere.
void DollyProp::StartPathMovement()
{
    if (!IsDollyAnimationMode(movementMode) || pathModel == nullptr ||
        pathModel->GetAnimationTrackerCount() == 0)
        return;
    pathAnimationTracker = pathModel->GetAnimationTracker(0u);
    if (!pathAnimationTracker->EnsureGrannyControl())
    {
        // A null tracker makes UpdateMovement leave the dolly where it is in the animation modes.
        pathAnimationTracker = nullptr;
        return;
    }
    // InitializeMovement has just zeroed this speed; UpdateMovement hands over the current one on
    // each update.
    pathAnimationTracker->SetSpeed(currentMovingSpeed);
    pathAnimationTracker->SetLoopCount(moveLoopCount);
    pathAnimationTracker->Start(0.0f);
    // An update of zero length poses the model at the start, which must happen before the bone is
    // read below.
    pathModel->Update(0.0f);
    Matrix4 bone;
    pathModel->GetPosedBoneMatrix(1, bone);
    pathCameraStartOffset = bone.GetTranslation();
}

void DollyProp::UpdateCurrentMovingSpeed(float dt)
{
    const float v = GetMovingSpeed();
    if (easeInTime < Math::FLOAT_EPSILON)
    {
        if (!easeWhenSettingMovingSpeed)
            currentMovingSpeed = v;
        else if (currentMovingSpeed < v)
            currentMovingSpeed = std::min(v, currentMovingSpeed + dt * easeSpeed);
        else if (currentMovingSpeed > v)
            currentMovingSpeed = std::max(v, currentMovingSpeed - dt * easeSpeed);
    }
    // A rise over no time is a jump.
    const auto rise = [&]()
    {
        // With an ease-in time the speed climbs by an equal share per second: for v = 2 and 0.5
        // seconds, a step of 0.1 seconds adds 0.4, so full speed takes five steps. A speed already
        // at or above v is left alone.
        if (currentMovingSpeed >= v)
            return;
        currentMovingSpeed =
            easeInTime < Math::FLOAT_EPSILON ? v : std::min(v, currentMovingSpeed + v * dt / easeInTime);
    };
    if (!IsDollySplineMode(movementMode))
    {
        rise();
        return;
    }
    // Slowing evenly from v to zero over easeOutTime covers v * 0.5 * easeOutTime, so braking
    // begins that far from the end: 2 units for v = 4 and one second. The distance restarts with
    // each pass, so a pass that will wrap brakes too.
    const float remaining = spline.GetTotalArcLength() - coveredDistance;
    // Without an ease-out there is no braking zone.
    if (easeOutTime >= Math::FLOAT_EPSILON && remaining <= v * 0.5f * easeOutTime)
    {
        currentMovingSpeed -= v * dt / easeOutTime;
        // The lower bound is applied last and so wins; without it the dolly could come to rest
        // just short of the end.
        currentMovingSpeed = std::max(MIN_BRAKING_SPEED, std::min(currentMovingSpeed, v));
        return;
    }
    rise();
}

// A moveLoopCount of 0 repeats forever; otherwise the pass that reaches the count ends at the full
// length. With length 10 and count 2, a distance of 10.4 first wraps to 0.4, and the next overrun
// stays at 10. Later calls keep clamping there.
void DollyProp::ApplyLoopRule(float length)
{
    if (coveredDistance <= length)
        return;
    if (moveLoopCount != 0)
    {
        ++currentLoopCount;
        if (currentLoopCount >= moveLoopCount)
        {
            coveredDistance = length;
            return;
        }
    }
    // A path without length has no range to wrap in, so the distance is simply zeroed.
    coveredDistance = length > 0.0f ? Math::Wrap(coveredDistance, 0.0f, length) : 0.0f;
}

// Advances one step: the speed is eased first, then the model's motion and yaw for the step are
// read, and the mode decides which of them move and turn the dolly.
void DollyProp::UpdateMovement(float dt)
{
    if (model == nullptr)
        return;
    const float v = GetMovingSpeed();
    UpdateCurrentMovingSpeed(dt);
    const Vector3& motion = model->GetVdaMotion();
    const float m = motion.Length();
    float yaw = Math::GetAngleY(model->GetVdaRotation().GetLookVector());
    if (useYRootAnimation)
        yRootOffset += motion.y;
    // Brings the yaw into the half turn either side of zero, so a small turn back counts as -10
    // degrees rather than 350 and the sum below does not grow by full turns.
    if (yaw > Math::PI)
        yaw -= Math::DOUBLE_PI;
    // The total is gathered in all modes, but only the path animation and the path-aligned facing
    // use it; RotateWithAnimation takes just this step's yaw.
    offsetRotation += yaw;
    if (useReferencePoint && permanentUpdateOfReferenceOffset)
        referenceOffset = DollyPlayerPosition() - referencePoint;
    const bool animSpeed = parameters.GetBool(PARAM_USE_ANIM_MOVING_SPEED);

    switch (movementMode)
    {
    case MOVEMENT_FIX:
    {
        const GrannySkeleton* skeleton = model->GetSkeleton();
        if (skeleton != nullptr && skeleton->GetBoneCount() > 1 && GetTrackerCount() > 0 &&
            model->AreAnimationsActive())
        {
            // The dolly stays put here, but a playing animation changes its pose, so the bounds
            // are taken anew from the model.
            model->ComputeBoundingSphere();
            SetBoundingSphere(model->GetBoundingSphere());
        }
        break;
    }
    case MOVEMENT_FOLLOW_POSITION:
    {
        // The step is either the length of the animation's own motion or the full speed v times
        // dt, not the eased speed.
        coveredDistance += animSpeed ? m : dt * v;
        Vector3 direction = targetPosition - startPosition;
        const float length = direction.Length();
        ApplyLoopRule(length);
        // A target on the start: nowhere to go.
        if (length <= Math::FLOAT_EPSILON)
            break;
        direction /= length;
        SetPosition(startPosition + direction * coveredDistance + referenceOffset);
        if (orientateWithPath)
            OrientateWithPathDirection(direction);
        else
            RotateWithAnimation(yaw);
        break;
    }
    case MOVEMENT_FOLLOW_PLAYER_POSITION:
        SetPosition(DollyPlayerPosition() + targetOffset + referenceOffset);
        break;
    case MOVEMENT_FOLLOW_PLAYER_ANGLE:
        LookAtPlayer();
        break;
    case MOVEMENT_FOLLOW_PLAYER_POSITION_AND_ANGLE:
        SetPosition(DollyPlayerPosition() + targetOffset + referenceOffset);
        // Facing is worked out from the dolly's own position, so it must follow the move.
        LookAtPlayer();
        break;
    case MOVEMENT_ANIMATION:
    case MOVEMENT_ANIMATION_LOOKAT:
    {
        if (pathModel == nullptr || pathAnimationTracker == nullptr)
            break;
        pathAnimationTracker->SetSpeed(currentMovingSpeed);
        pathModel->Update(dt);
        Matrix4 bone;
        pathModel->GetPosedBoneMatrix(1, bone);
        // If the bone began at (3, 1, 0) and is now at (5, 1, 0), a dolly starting at (10, 0, 0)
        // stands at (12, 0, 0), plus the reference offset.
        SetPosition(bone.GetTranslation() - pathCameraStartOffset + startPosition + referenceOffset);
        if (movementMode == MOVEMENT_ANIMATION)
            SetRotation(Quaternion(Vector3::Y_AXIS, offsetRotation) * Quaternion(bone.GetRotation()));
        else
            LookAtPlayer();
        break;
    }
    case MOVEMENT_SPLINE:
    case MOVEMENT_SPLINE_LOOKAT:
    {
        const float previous = coveredDistance;
        coveredDistance += animSpeed ? m : dt * currentMovingSpeed;
        const float length = spline.GetTotalArcLength();
        if (length <= 0.0f)
        {
            if (movementMode == MOVEMENT_SPLINE_LOOKAT)
                LookAtPlayer();
            break;
        }
        ApplyLoopRule(length);
        // Called after the loop rule, so on a wrap the second distance is smaller than the first,
        // such as 9.8 and then 0.3 on a spline of length 10.
        spline.TriggerPathNodeEvent(previous, coveredDistance);
        Vector3 tangent = Vector3::ZERO;
        // The spline takes a fraction of its length; the loop rule has already kept it from
        // exceeding 1, and the zero length was ruled out above.
        const Vector3 point = spline.GetPosition(coveredDistance / length, &tangent);
        SetPosition(SnapToGround(point + referenceOffset));
        if (movementMode == MOVEMENT_SPLINE_LOOKAT)
            LookAtPlayer();
        else if (orientateWithPath)
            OrientateWithPathDirection(tangent);
        else
            RotateWithAnimation(yaw);
        break;
    }
    default:
        break;
    }
}

// Only static geometry counts, and a miss returns the point unchanged. For a point at height 2 the
// ray runs from 2.5 down to -2, so a floor at 1.2 is found but one at 3 is not.
Vector3 DollyProp::SnapToGround(const Vector3& point)
{
    if (!parameters.GetBool(PARAM_SNAP_TO_GROUND))
        return point;
    RaycastResult hit;
    if (Physics::Instance().FindFirstIntersection(point + Vector3(0.0f, SNAP_ABOVE, 0.0f),
                                                  point - Vector3(0.0f, SNAP_BELOW, 0.0f), hit,
                                                  Physics::COLLISION_FILTER_STATIC))
        return hit.collisionPoint;
    return point;
}

// Only the angle about y is used, so the dolly stays upright however high or low the player is.
// This replaces the whole rotation.
void DollyProp::LookAtPlayer()
{
    Player* player = Player::singletonPointer;
    if (player == nullptr)
        return;
    Vector3 direction = player->GetPosition() - GetPosition();
    // The player on the dolly: no direction to face.
    if (direction.SquaredLength() <= Math::FLOAT_EPSILON)
        return;
    direction.Normalize();
    SetRotation(Quaternion(Vector3::Y_AXIS, Math::GetAngleY(direction)));
}

// Adds to the present rotation, so it must run once per step with that step's yaw alone.
void DollyProp::RotateWithAnimation(float yaw)
{
    SetRotation(Quaternion(Vector3::Y_AXIS, yaw) * GetRotation());
}

// Sets the facing outright from the path's angle plus all yaw gathered so far: 90 and 15 degrees
// give 105. A direction of no length keeps the last facing.
void DollyProp::OrientateWithPathDirection(const Vector3& direction)
{
    if (direction.SquaredLength() <= Math::FLOAT_EPSILON)
        return;
    Vector3 d = direction;
    d.Normalize();
    SetRotation(Quaternion(Vector3::Y_AXIS, Math::GetAngleY(d) + offsetRotation));
}

// Finds the direction from the bone to the target in world space, limits its sideways turn, then
// converts it back through the dolly's rotation and the parent bone before blending it in.
void DollyProp::LookatPosition(int boneIndex, const Vector3& target, float weight, float roll)
{
    const GrannySkeleton* skeleton = model != nullptr ? model->GetSkeleton() : nullptr;
    if (skeleton == nullptr || boneIndex < 0 || boneIndex >= skeleton->GetBoneCount())
        return;
    model->UpdateWorldPose();
    Matrix4 bone;
    model->GetPosedBoneMatrix(boneIndex, bone);
    // The posed bones turn with the dolly: its turn places the head too.
    const Quaternion rotation = GetRotation();
    Vector3 t = target - (rotation * bone.GetTranslation() + GetPosition());
    // A target on the head bone: no direction to turn to.
    if (t.SquaredLength() <= Math::FLOAT_EPSILON)
        return;
    t.Normalize();
    Vector3 f = rotation * bone.GetDir();
    if (f.SquaredLength() <= Math::FLOAT_EPSILON)
        return;
    f.Normalize();
    const float delta = Math::GetAngleDifference(Math::GetAngleY(f), Math::GetAngleY(t));
    if (delta > MAX_HEAD_TURN || delta < -MAX_HEAD_TURN)
    {
        // A target 100 degrees to the side is replaced by the bone's facing turned 60 degrees.
        // Only x and z are taken over, so the target's height still tilts the head.
        const Vector3 limit = DollyTurnedAboutY(f, delta > 0.0f ? MAX_HEAD_TURN : -MAX_HEAD_TURN);
        t.x = limit.x;
        t.z = limit.z;
        t.Normalize();
    }
    // Bone matrices do not include the dolly's rotation, so it is taken out again here.
    Matrix3 r = Math::MatrixFromVectorRotation(rotation.Inverse() * t);
    if (std::fabs(roll) > Math::FLOAT_EPSILON)
        r = Matrix3::CreateRotationZ(roll) * r;
    const int parent = skeleton->GetBoneParent(boneIndex);
    if (parent >= 0)
    {
        Matrix4 parentBone;
        model->GetPosedBoneMatrix(parent, parentBone);
        // The blend works on the bone's local orientation, so the parent's rotation is removed;
        // the transpose of a rotation matrix is its inverse.
        r = r * parentBone.GetRotation().Transposed();
    }
    BlendBoneOrientation(boneIndex, Quaternion(r), weight);
}
