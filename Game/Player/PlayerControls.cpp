/*
 * Converts the stick into a world direction, a signed turn and the flags for turning on the spot
 * or walking backwards. UpdateMovements takes its forward axis from CalcReferenceDirection, builds
 * the wished direction and compares it with the player's target angle to fill movementData.
 * SwitchCamera changes the reference and can open a blend from the last wished direction; Update
 * advances the blend's time and UpdateMovements applies it. Separately, the stick stored at a
 * visual camera switch is the base for the steering threshold.
 */
#include "Game/Player/PlayerControls.h"

#include "Game/Camera/MovingReferenceController.h"
#include "Game/Player/Player.h"
#include "Game/Player/PlayerParameters.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Input/InputController.h"
#include "Library/Math/Math.h"

#include <algorithm>
#include <cmath>

namespace PlayerControlsLimits
{

// Stay in a turn on the spot within this angle; start one beyond the walk angle.
const float MIN_TURNING_MOTION_ANGLE = Math::ToRadians(30.0f);
const float MIN_TURNING_MOTION_ANGLE_WALK = Math::ToRadians(75.0f);

Vector3 Flattened(Vector3 v)
{
    v.y = 0.0f;
    v.Normalize();
    return v;
}

} // namespace PlayerControlsLimits

void PlayerControls::SwitchCamera(Camera* camera, bool smoothTransition, float duration)
{
    movementData.referenceCamera = camera;
    // A controller of another type casts to null, and CalcReferenceDirection then falls back to
    // the camera itself.
    referenceController =
        camera != nullptr ? dynamic_cast<MovingReferenceController*>(camera->GetViewController()) : nullptr;
    // The offset was built up for the previous camera's pivot and means nothing for the new one.
    cameraPositionOffset = Vector3::ZERO;
    transitionState.transitionTime = 0.0f;
    if (smoothTransition)
    {
        transitionState.isInTransition = true;
        transitionState.transitionDuration = duration;
        transitionState.transitionStartAngle = Math::GetAngleY(lastMovingDirection);
    }
    else
    {
        transitionState.isInTransition = false;
        transitionState.transitionDuration = 0.0f;
        transitionState.transitionStartAngle = 0.0f;
    }
}

void PlayerControls::Update(float dt)
{
    if (!transitionState.isInTransition)
        return;
    transitionState.transitionTime += dt;
    if (transitionState.transitionTime >= transitionState.transitionDuration)
    {
        transitionState.isInTransition = false;
        transitionState.transitionTime = 0.0f;
        transitionState.transitionDuration = 0.0f;
        transitionState.transitionStartAngle = 0.0f;
    }
}

Vector3 PlayerControls::CalcReferenceDirection()
{
    using PlayerControlsLimits::Flattened;
    Camera* camera = movementData.referenceCamera;
    const Player* player = Player::singletonPointer;
    Vector3 reference = Vector3::Z_AXIS;
    if (referenceController != nullptr)
    {
        reference = referenceController->GetStearingDirection();
    }
    else if (camera != nullptr && (player == nullptr || player->IsRegisteredCamera(camera)))
    {
        reference = camera->direction;
    }
    else if (camera != nullptr)
    {
        // A level camera: steer away from a pivot at the camera.
        const Vector3 playerPosition = player->GetPosition();
        // The branch before this one takes a null player, so player can be used here.
        Vector3 pivot = camera->position + cameraPositionOffset;
        Vector3 toPlayer = playerPosition - pivot;
        toPlayer.y = 0.0f;
        if (toPlayer.Length() < PIVOT_MIN_DISTANCE)
        {
            // Right below the camera the direction would spin: step the pivot back.
            cameraPositionOffset -= camera->direction;
            // The offset is kept between calls: the pivot moves back one more step in each call
            // that finds the player too close, and stays there until SwitchCamera clears it.
            pivot = camera->position + cameraPositionOffset;
        }
        reference = playerPosition - pivot;
    }
    reference = Flattened(reference);
    // A vertical or empty reference leaves no direction on the ground.
    if (reference.SquaredLength() < 0.5f)
        reference = Vector3::Z_AXIS;
    return reference;
}

void PlayerControls::UpdateMovements(float x, float y)
{
    using namespace PlayerControlsLimits;
    const Player* player = Player::singletonPointer;

    const Vector3 forward = CalcReferenceDirection();
    // With forward along Z this gives X, so a positive stick x steers along positive X.
    Vector3 right = Vector3::Y_AXIS.CrossProduct(forward);
    right.Normalize();
    Vector3 desired = right * x + forward * y;
    desired.Normalize();

    if (transitionState.isInTransition && transitionState.transitionDuration > 0.0f)
    {
        // Halfway through a blend from 0 to 90 degrees the wished direction lies at 45. The
        // duration test above keeps this from dividing by zero.
        const float t = transitionState.transitionTime / transitionState.transitionDuration;
        desired = Math::GetDirectionFromAngleY(
            Math::InterpolateAngle(transitionState.transitionStartAngle, Math::GetAngleY(desired), t));
    }

    const Vector3 facing = Math::GetDirectionFromAngleY(player != nullptr ? player->GetTargetAngleY() : 0.0f);
    // Rounding can push the dot product of two unit vectors just past 1, where the acos below
    // would return NaN.
    movementData.directionalComponent = Math::Clamp(facing.DotProduct(desired), -1.0f, 1.0f);

    const bool playerCameraActive = player != nullptr && player->IsRegisteredCameraActive();
    if (movementData.directionalComponent < WALK_BACK_DIRECTIONAL_COMPONENT && playerCameraActive)
    {
        // Keep facing away from the stick and walk backwards.
        movementData.isWalkingBack = true;
        // Built from the stick and the reference, not from the blended direction: a stick of (0,
        // -1) yields plain forward, so the player faces ahead while moving back.
        movementData.direction =
            -(right * Math::Clamp(x, -WALK_BACK_MAX_SIDEWAYS, WALK_BACK_MAX_SIDEWAYS)) - forward * y;
    }
    else
    {
        movementData.isWalkingBack = false;
        movementData.direction = desired;
    }
    movementData.direction.Normalize();

    const float strength = std::sqrt(x * x + y * y);
    // The sign of the cross product's y tells the side: facing Z and wishing for X gives +1.
    const float side = facing.CrossProduct(desired).y < 0.0f ? -1.0f : 1.0f;

    // Uses the flag from the previous call, so a turn starts beyond 75 degrees and lasts until the
    // angle is within 30. One shared limit would make it flicker. Cosine falls as the angle grows,
    // hence the less-than below.
    const float threshold =
        std::cos(movementData.isTurningMotion ? MIN_TURNING_MOTION_ANGLE : MIN_TURNING_MOTION_ANGLE_WALK);
    movementData.isTurningMotion =
        movementData.directionalComponent < threshold && playerCameraActive && !movementData.isWalkingBack;

    // A wish 90 degrees to the side is 1.57 radians, capped to 0.8; a half-pushed stick then makes
    // deltaAngle 0.4.
    movementData.deltaAngleNormalized =
        side * std::min(std::acos(movementData.directionalComponent), MAX_DELTA_ANGLE);
    movementData.deltaAngle = movementData.deltaAngleNormalized * strength;
    movementData.movementX = x;
    movementData.movementY = y;
    // Stores the blended direction, so a camera switch in the middle of a blend starts from the
    // current steering without a jump.
    lastMovingDirection = desired;
}

void PlayerControls::OnVisualCameraSwitched()
{
    cameraSwitchSteeringDir = GetStickPosition(true);
}

bool PlayerControls::IsSteeringThresholdTriggered(float x, float y) const
{
    Vector2 stick(x, y);
    stick.Normalize();
    float threshold = 0.9f;
    if (const Player* player = Player::singletonPointer)
        threshold =
            player->parameters.GetFloat(PlayerParameters::PARAM_STEERING_DIR_SWITCH_THRESHOLD, threshold);
    // Between unit vectors this is the cosine of the angle, so the default 0.9 triggers once the
    // stick has turned by about 26 degrees.
    return stick.DotProduct(cameraSwitchSteeringDir) < threshold;
}

Vector2 PlayerControls::GetStickPosition(bool normalize)
{
    InputController& input = InputController::Instance();
    Vector2 stick(input.ReadInput(ACTION_STICK_X, 0), input.ReadInput(ACTION_STICK_Y, 0));
    if (normalize)
        stick.Normalize();
    return stick;
}
