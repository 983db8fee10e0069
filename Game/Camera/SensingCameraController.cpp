/*
 * Places a close camera by sampling two splines, one for the eye and one for the look-at point, at
 * a single shared factor from 0 to 1. The splines are stored in the player's frame, and the matrix
 * built by SetTarget carries their points into world space. Update first turns the sticks into a
 * new factor and a new player yaw, then tests the line of sight and slides the eye toward a raised
 * point above the player. That pull-in is kept between frames so that it can ease off gradually.
 * Whoever changes spline nodes has to rebuild the splines before the next update samples them.
 */
#include "Game/Camera/SensingCameraController.h"

#include "Game/GameSettings.h"
#include "Game/Player/Player.h"
#include "Game/Player/PlayerAnimationController.h"
#include "Game/Player/States/PlayerBaseState.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Graphics/Camera/PerspectiveController.h"
#include "Library/Input/InputController.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Math.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace SensingCamera
{

// A hit closer than this counts as this far away, so geometry right at the player cannot draw the
// eye all the way in.
constexpr float NEAREST_EYE = 0.4f;
// Largest vertical part of a unit view direction that still counts as level, a slope of about
// three degrees.
constexpr float LEVEL_VIEW = 0.05f;
constexpr float LOOK_SPEED = 10.0f;
constexpr int CONTROLLER = 0;

// The eye moved toward the raised player point by the pull-in.
Vector3 PullIn(const Vector3& eye, const Vector3& raised, float offset)
{
    // The offset is a length, not a fraction: with the eye 5 units from the raised point, an
    // offset of 2 leaves it 3 units away.
    Vector3 toRaised = raised - eye;
    toRaised.Normalize();
    return eye + toRaised * offset;
}

float ReadStick(int action)
{
    return Math::Clamp(InputController::Instance().ReadInput(action, CONTROLLER), -1.0f, 1.0f);
}

} // namespace SensingCamera

SensingCameraController::SensingCameraController(PerspectiveController* perspective)
    : perspectiveController(perspective)
{
    SetStatus(STATUS_SKIP_CONTAINER, true);
    SetDefaultSplines();
}

void SensingCameraController::SetDefaultSplines()
{
    // Factor 0: the eye low looking up; 1: high looking down.
    static constexpr float eyeHeights[NODE_COUNT] = {0.5f, 1.0f, 1.8f, 2.0f, 2.2f};
    // Emptied first, so that a repeated call ends with NODE_COUNT nodes again.
    positionSpline.Clear();
    targetSpline.Clear();
    for (unsigned i = 0; i < NODE_COUNT; ++i)
    {
        positionSpline.AddNode(Vector3(0.2f, eyeHeights[i], -0.5f));
        // The look-at heights run through the same table backwards. At node 0 the eye is at 0.5
        // and looks at 2.2, at node 2 both are at 1.8, and at node 4 the eye at 2.2 looks down at
        // 0.5.
        targetSpline.AddNode(Vector3(0.2f, eyeHeights[NODE_COUNT - 1 - i], 1.0f));
    }
    OnSplineDataChanged();
}

void SensingCameraController::OnSplineDataChanged()
{
    // A nonuniform spline depends on the spacing of its nodes, so the distances are brought up to
    // date before the curve is built.
    positionSpline.RecomputeDistances();
    positionSpline.BuildSpline();
    targetSpline.RecomputeDistances();
    targetSpline.BuildSpline();
}

void SensingCameraController::SetTarget(const Vector3& position, const Vector3& direction)
{
    // Dropping the height keeps the frame upright however steep the direction is. The direction
    // needs a horizontal part, or no forward axis remains.
    Vector3 forward(direction.x, 0.0f, direction.z);
    forward.Normalize();
    const Vector3 right = Vector3::Y_AXIS.UnitCrossProduct(forward);
    // The rows are right, up, forward and position. A local point (0.2, 1.8, -0.5) therefore lies
    // 0.2 to the right of the target, 1.8 above it and 0.5 behind it.
    targetMatrix = Matrix4(right.x, right.y, right.z, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, forward.x, forward.y, forward.z,
                           0.0f, position.x, position.y, position.z, 1.0f);
}

Vector3 SensingCameraController::PlayerPosition() const
{
    if (const Player* player = Player::singletonPointer)
        return player->GetPosition();
    return targetMatrix.GetTranslation();
}

// ---- Per frame ---------------------------------------------------------------------------------

float SensingCameraController::HandleSmoothDeadZone(float deadZone, float value) const
{
    if (std::fabs(value) < deadZone)
        return 0.0f;
    if (!useSmoothDeadZone)
        return value;
    // A dead zone of the whole range leaves nothing to rescale.
    if (deadZone >= 1.0f)
        return 0.0f;
    // Rescaling makes the response start from zero at the edge instead of jumping. With a dead
    // zone of 0.5, a value of 0.5 gives 0, 0.75 gives 0.5 and -1 gives -1.
    return value > 0.0f ? (value - deadZone) / (1.0f - deadZone) : (value + deadZone) / (1.0f - deadZone);
}

void SensingCameraController::Update(float dt, Camera* camera)
{
    // The factor has to be moved before UpdateCamera samples the splines, or the view would trail
    // the stick by a frame.
    UpdateXAngle(dt);
    UpdateYAngle(dt);
    UpdateCamera(dt, camera);
    // Another camera may be the active one while this controller updates; it must not steer the
    // player's head then.
    if (camera != nullptr && CameraManager::Instance().GetActiveCamera(false) == camera)
        UpdatePlayerLookAt();
}

void SensingCameraController::UpdateXAngle(float dt)
{
    // The factor is held while this is set, but UpdateCamera still runs, so the collision handling
    // goes on.
    if (PlayerBaseState::grabbedRippable)
        return;
    const float sign = GameSettings::Instance().invertY ? 1.0f : -1.0f;
    const float stick = SensingCamera::ReadStick(PlayerBaseState::ACTION_STICK_Y) * sign;
    const float v = HandleSmoothDeadZone(deadZoneY, stick);
    // At speed 1, a stick value of 0.5 over 0.02 seconds moves the factor from 0.5 to 0.51. The
    // clamp stops it at the ends of the paths.
    currentSplineFactor = Math::Clamp(currentSplineFactor + ySpeedFactor * v * dt, 0.0f, 1.0f);
}

void SensingCameraController::UpdateYAngle(float dt)
{
    if (PlayerBaseState::grabbedRippable)
        return;
    Player* player = Player::singletonPointer;
    if (player == nullptr)
        return;
    const float v = HandleSmoothDeadZone(deadZoneX, SensingCamera::ReadStick(PlayerBaseState::ACTION_STICK_X));
    // A wider picture turns proportionally faster; without a perspective controller the turn is
    // unscaled.
    const float aspect = perspectiveController != nullptr ? perspectiveController->aspect : 1.0f;
    const float yaw = player->GetCurrentAngleY() + xSpeedFactor * (v * dt) * aspect;
    player->ForceAngleY(Math::Wrap(yaw, 0.0f, Math::DOUBLE_PI));
}

void SensingCameraController::UpdateCamera(float dt, Camera* camera)
{
    const Vector3 eye = targetMatrix * positionSpline.GetPosition(currentSplineFactor);
    const Vector3 lap = targetMatrix * targetSpline.GetPosition(currentSplineFactor);
    const Vector3 p = PlayerPosition();
    const Vector3 raised = p + Vector3(0.0f, intersectionOffsetTarget, 0.0f);
    // Where the eye stood with the previous frame's pull-in, which is the starting point for
    // easing back out.
    const Vector3 pulled = SensingCamera::PullIn(eye, raised, currentOffsetToTarget);
    Vector3 dir = lap - eye;
    const float length = dir.Length();
    dir.Normalize();

    RaycastResult result;
    float distance = 0.0f;
    const bool blocked = intersection.Intersects(result, distance, p, intersectionOffsetTarget, eye,
                                                 intersectionRayOffset, lap, length, dir);
    // The pull-in is what remains of this distance once the wanted eye distance is taken off. With
    // a maximum of 3 and a hit at 1 it becomes 2; a hit at 0.2 is raised to 0.4 and gives 2.6.
    const float maxDistance = intersection.GetMaxDistanceToTarget(p, intersectionOffsetTarget, lap, length, dir);
    if (blocked)
        currentOffsetToTarget = maxDistance - std::max(distance, SensingCamera::NEAREST_EYE);
    else
    {
        // With a clear view the eye backs away by at most the reset speed times dt: from 1 unit at
        // speed 1 over 0.02 seconds to 1.02. The minimum also takes in distance, so this relies on
        // Intersects setting it even when it reports no block.
        const float d =
            std::min({(raised - pulled).Length() + dt * resetSpeedAfterCollision, distance, maxDistance});
        const float old = currentOffsetToTarget;
        currentOffsetToTarget = maxDistance - d;
        float again = 0.0f;
        // The eased position is tested as well. If it would be blocked, the old pull-in stays,
        // which keeps the eye from swinging in and out beside a wall.
        if (intersection.Intersects(result, again, p, intersectionOffsetTarget,
                                    SensingCamera::PullIn(eye, raised, currentOffsetToTarget), intersectionRayOffset,
                                    lap, length, dir))
            currentOffsetToTarget = old;
    }

    currentPosition = SensingCamera::PullIn(eye, raised, currentOffsetToTarget);
    currentLookAtPoint = lap;
    if (camera != nullptr)
    {
        Matrix4 view;
        view.BuildLookAt(currentPosition, lap, Vector3::Y_AXIS);
        camera->SetViewMatrix(view);
    }
}

void SensingCameraController::UpdatePlayerLookAt()
{
    const Player* player = Player::singletonPointer;
    // Maps factor 0 to 1, 0.5 to 0 and 1 to -1, so the head looks up when the eye is low.
    if (player != nullptr && player->animationController != nullptr)
        player->animationController->SetLookUpDown(-(2.0f * currentSplineFactor - 1.0f), true,
                                                   SensingCamera::LOOK_SPEED);
}

void SensingCameraController::OnActivated(Camera* camera)
{
    currentSplineFactor = 0.5f;
    const Player* player = Player::singletonPointer;
    if (player == nullptr || !player->IsRegisteredCamera(camera))
        return;
    // Searches for the factor at which the view is level. An upward view raises the factor, which
    // on the default paths lifts the eye and lowers the look-at point: a vertical part of 0.4
    // moves 0.5 to 0.7.
    for (int step = 0; step < MAX_LEVEL_SEARCH_STEPS; ++step)
    {
        Vector3 view = targetSpline.GetPosition(currentSplineFactor) - positionSpline.GetPosition(currentSplineFactor);
        view.Normalize();
        if (std::fabs(view.y) <= SensingCamera::LEVEL_VIEW)
            break;
        currentSplineFactor += 0.5f * view.y;
        // Beyond an end of the paths there is nothing left to search, so the nearest end is taken.
        if (currentSplineFactor > 1.0f || currentSplineFactor < 0.0f)
        {
            currentSplineFactor = Math::Clamp(currentSplineFactor, 0.0f, 1.0f);
            break;
        }
    }
}

// ---- Editor ------------------------------------------------------------------------------------

void SensingCameraController::SetSubPosition(const Vector3& position, unsigned index)
{
    if (index >= 2 * NODE_COUNT)
        return;
    Matrix4 toLocal;
    if (!targetMatrix.TryInverse(toLocal))
        return;
    RoundedNonuniformSpline& spline = index < NODE_COUNT ? positionSpline : targetSpline;
    // Index 7, for example, is node 2 of the look-at spline.
    const unsigned node = index % NODE_COUNT;
    if (node >= spline.GetNodeCount())
        return;
    spline.SetNode(node, toLocal * position);
    spline.RecomputeDistances();
    spline.BuildSpline();
}

Vector3 SensingCameraController::GetSubPosition(unsigned index) const
{
    if (index >= 2 * NODE_COUNT)
        return Vector3::ZERO;
    const RoundedNonuniformSpline& spline = index < NODE_COUNT ? positionSpline : targetSpline;
    const unsigned node = index % NODE_COUNT;
    return node < spline.GetNodeCount() ? targetMatrix * spline.GetNodePosition(node) : Vector3::ZERO;
}

// ---- Settings ----------------------------------------------------------------------------------

void SensingCameraController::SerializeSpline(Serializer* serializer, const char* section,
                                              RoundedNonuniformSpline& spline)
{
    serializer->Section(section, "Unknown");
    const bool reading = serializer->IsReading();
    // The node count is not stored; reading fills as many nodes as the spline already holds.
    for (unsigned i = 0; i < spline.GetNodeCount(); ++i)
    {
        char key[16];
        std::snprintf(key, sizeof key, "Pos %u", i);
        // A node whose key is missing goes to the origin.
        Vector3 node = reading ? Vector3::ZERO : spline.GetNodePosition(i);
        serializer->Update(key, &node);
        if (reading)
            spline.SetNode(i, node);
    }
    serializer->SectionEnd();
}

void SensingCameraController::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("SensingCameraController", name);
    serializer->Update("X-Speed Factor", &xSpeedFactor);
    serializer->Update("Y-Speed Factor", &ySpeedFactor);
    serializer->Update("DeadZone X", &deadZoneX);
    serializer->Update("DeadZone Y", &deadZoneY);
    serializer->Update("Player Y Intersection Offset", &intersectionOffsetTarget);
    serializer->Update("Coll Ray Offsets", &intersectionRayOffset);
    serializer->Update("Coll Reset Speed", &resetSpeedAfterCollision);
    SerializeSpline(serializer, "Positions", positionSpline);
    SerializeSpline(serializer, "Targets", targetSpline);
    serializer->SectionEnd();
    // SetNode changed only the nodes, so the curves are rebuilt once both splines have been read.
    if (serializer->IsReading())
        OnSplineDataChanged();
}
