/*
 * Turns the stick into a clip and a target angle once per frame, in an order that matters. Update
 * runs the timers and the common step first, then the exits to wind, aiming and melee, each of
 * which ends the frame. Only after those is the stick read, filtered and turned into idling,
 * turning, walking, running, staggering or a stair step. Lock timers carried between frames hold
 * back sensing and melee and keep a run going. Slope, ground, health and oxygen choose between
 * clips, not directions.
 */
#include "Game/Player/States/PlayerMovementState.h"

#include "Game/Enemy/EnemyManager.h"
#include "Game/Gameplay/WindSystem.h"
#include "Game/HUD/Hud.h"
#include "Game/Physics/CharacterController/CharacterController.h"
#include "Game/Player/Player.h"
#include "Game/Player/Oxygen.h"
#include "Game/Player/PlayerFootstep.h"
#include "Game/Player/PlayerInventory.h"
#include "Game/Player/PlayerParameters.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Graphics/Camera/InterpolationController.h"
#include "Library/Math/Math.h"

#include <algorithm>
#include <cmath>

namespace PlayerMovementStep
{

constexpr float SLOPE_ANIMATION = 20.0f;      // degrees
// Without this limit a slope hovering around SLOPE_ANIMATION, say between 19 and 21 degrees, could
// swap the clip every few frames.
constexpr float SLOPE_CHANGE_TIME = 0.5f;     // a new slope is taken over at most this often
constexpr float SHARP_START_ANGLE = 40.0f;    // degrees of a turn on the spot that boosts running turns
constexpr float SHARP_START_IDLE_TIME = 0.55f;
constexpr float TURN_BOOST_TIME = 0.6f;
constexpr int FREE_CAMERA_IMPORTANCE = 50;

// Feeds notIdleSince. GetIdleAnimation can also return the hurt idle and the terrain shake loop,
// which do not count here, so the time runs on during them.
bool IsIdle(PlayerAnimationController::AnimationId id)
{
    return id == PlayerAnimationController::ANIM_IDLE || id == PlayerAnimationController::ANIM_IDLE_AWARE ||
           id == PlayerAnimationController::ANIM_IDLE_20_30_UP || id == PlayerAnimationController::ANIM_IDLE_20_30_DOWN;
}

// The engine's fast sine, good on -pi..pi.
float FastSin(float x)
{
    // A parabola through the zeros of the sine gives the first estimate, and the next line pulls
    // it closer to the true curve. There is no wrapping, so the caller must keep x within the
    // range.
    const float y = Math::FASTSIN_B * x + Math::FASTSIN_C * x * std::fabs(x);
    return Math::FASTSIN_P * (y * std::fabs(y) - y) + y;
}

} // namespace PlayerMovementStep

using namespace PlayerMovementStep;

// With v from 0 to 1 the sine's argument stays within 0 to pi, as FastSin needs. The factor is 5
// at v = 0, about 13 at v = 0.5 and 1 at v = 1, so a finished fade leaves the running rate
// unchanged.
float PlayerMovementState::TurnBoost(float v)
{
    return 5.0f - 4.0f * v + 10.0f * FastSin(Math::PI * v);
}

// Copies the tuning values into members that Update reads each frame. A changed parameter of this
// group has no effect until this runs again, and without a player the header's defaults stay.
void PlayerMovementState::OnParametersChanged()
{
    if (!player)
        return;
    const PlayerParameters& p = player->parameters;
    minXMove = p.GetFloat(PlayerParameters::PARAM_MIN_X_STICK_MOVEMENT);
    minYMove = p.GetFloat(PlayerParameters::PARAM_MIN_Y_STICK_MOVEMENT);
    minWalkFast = p.GetFloat(PlayerParameters::PARAM_WALK_FAST_MIN_MOVEMENT);
    rotationSpeed = p.GetFloat(PlayerParameters::PARAM_ROTATION_SPEED);
    rotationSpeedRunning = p.GetFloat(PlayerParameters::PARAM_ROTATION_SPEED_RUN);
}

void PlayerMovementState::Init(StateSwitchParameters parameters)
{
    stickFilter.Reset();
    canMeleeTimer = 0.0f;
    // Coming from a strike that met no wall, the next one has to wait out MELEE_LOCK_TIME. After a
    // wall hit the timer stays 0 and the player may strike again at once. The flag is cleared
    // below so that it counts for one entry only.
    if (parameters.state == PlayerStateMachine::STATE_MELEE && !hitWall)
    {
        canMeleeTimer = MELEE_LOCK_TIME;
        canRunAgainTimer = MIN_RUN_TIME;
    }
    hitWall = false;
    // Keeps a sensing button that is still held from throwing the player straight back into
    // aiming.
    if (parameters.state == PlayerStateMachine::STATE_AIMING)
        canSenseAgainTimer = SENSE_LOCK_TIME;
    // Sets the fader to rest at 1, where TurnBoost gives 1, so a boost cut off by leaving the
    // state does not carry over.
    rotationSpeedFader.SetFade(1.0f);
    rotationSpeedFader.FadeTo(1.0f, 0.0f);
    notIdleSince = 0.0f;
}

// Undoes what Update may have left on the player: the pushed camera, the leaning and the stair
// step. The free camera has to be popped here because Update, which otherwise does it, no longer
// runs.
void PlayerMovementState::Exit(StateSwitchParameters)
{
    if (freeCamActive)
        ExitFreeCamera();
    freeCamActive = false;
    isStairStepping = false;
    if (player && player->animationController)
    {
        player->animationController->SetLeaning(0.0f);
        player->animationController->ResetWindLean();
    }
    if (player)
        player->ResetSensingFov();
}

void PlayerMovementState::EnterFreeCamera()
{
    if (player)
        player->PushCamera(Player::CAMERA_FREE, false, 1.0f, FREE_CAMERA_IMPORTANCE);
}

// Must pair with one EnterFreeCamera; freeCamActive, kept by the callers, guards against popping
// twice. The look up and down is also led back to 0, since the free camera no longer steers it.
void PlayerMovementState::ExitFreeCamera()
{
    if (!player)
        return;
    player->PopCamera(Player::CAMERA_FREE, false, 1.0f);
    if (player->animationController)
        player->animationController->SetLookUpDown(0.0f, true, 1.0f);
}

// Read anew on each Update that gets this far, so a script can switch running on or off at any
// time. Without a player running is off.
void PlayerMovementState::UpdateFitness(float)
{
    runEnabled = player && player->parameters.GetBool(PlayerParameters::PARAM_RUNNING_ENABLED);
}

// Projects the facing direction onto the ground plane and returns the angle of the result in
// degrees, positive uphill. On a 30 degree slope it gives 30 facing up, -30 facing down and 0
// facing across.
float PlayerMovementState::CalculatePlayerDirectionSlope() const
{
    if (!player || !player->characterController)
        return 0.0f;
    const Vector3 normal = player->characterController->GetGroundInfo().normal;
    Vector3 along = playerDirection - normal * playerDirection.DotProduct(normal);
    const float length = std::sqrt(along.DotProduct(along));
    // Facing straight along the normal leaves nothing to normalize, and dividing by that length
    // would spoil the angle.
    if (length <= Math::FLOAT_EPSILON)
        return 0.0f;
    along = along * (1.0f / length);
    // Rounding can push the component slightly past 1, for which asin returns no number.
    return Math::ToDegrees(std::asin(std::clamp(along.y, -1.0f, 1.0f)));
}

bool PlayerMovementState::IsOnSnow() const
{
    if (!player || !player->characterController || !player->footsteps)
        return false;
    return player->characterController->IsOnGround() &&
           player->footsteps->FindDominantGroundType() == GameSettings::GROUND_SNOW_DEEP;
}

bool PlayerMovementState::IsOutOfOxygen() const
{
    return Oxygen::Instance().IsOutOfOxygen();
}

// The first match wins: a poor condition outranks snow, and snow outranks the slope. Exactly 20
// degrees still counts as level, because the comparisons are strict.
PlayerAnimationController::AnimationId PlayerMovementState::GetRunAnimation(float slope, bool hurt) const
{
    if (hurt || IsOutOfOxygen())
        return PlayerAnimationController::ANIM_RUN_HURT;
    if (IsOnSnow())
        return PlayerAnimationController::ANIM_RUN_SNOW;
    if (slope > SLOPE_ANIMATION)
        return PlayerAnimationController::ANIM_RUN_20_30_UP;
    if (slope < -SLOPE_ANIMATION)
        return PlayerAnimationController::ANIM_RUN_20_30_DOWN;
    return PlayerAnimationController::ANIM_RUN;
}

PlayerAnimationController::AnimationId PlayerMovementState::GetWalkAnimation(float slope, bool hurt) const
{
    if (hurt || IsOutOfOxygen())
        return PlayerAnimationController::ANIM_WALK_HURT;
    if (IsOnSnow())
        return PlayerAnimationController::ANIM_WALK_SNOW;
    if (slope > SLOPE_ANIMATION)
        return PlayerAnimationController::ANIM_WALK_20_30_UP;
    if (slope < -SLOPE_ANIMATION)
        return PlayerAnimationController::ANIM_WALK_20_30_DOWN;
    return PlayerAnimationController::ANIM_WALK;
}

// Here snow outranks being hurt, the reverse of the forward clips, and the slope plays no part.
PlayerAnimationController::AnimationId PlayerMovementState::GetWalkBackAnimation(float, bool hurt) const
{
    if (IsOnSnow())
        return PlayerAnimationController::ANIM_WALK_SNOW_BACK;
    if (hurt)
        return PlayerAnimationController::ANIM_WALK_HURT_BACK;
    return PlayerAnimationController::ANIM_WALK_BACK;
}

// A player who may not move shakes, whatever the health or the slope. A big boss nearby hides the
// slope variants but not the hurt one.
PlayerAnimationController::AnimationId PlayerMovementState::GetIdleAnimation(float slope, bool hurt) const
{
    if (player && !player->canMove)
        return PlayerAnimationController::ANIM_TERRAIN_SHAKE_LOOP;
    if (hurt)
        return PlayerAnimationController::ANIM_IDLE_HURT;
    if (player && player->bigBossNear)
        return PlayerAnimationController::ANIM_IDLE_AWARE;
    if (slope > SLOPE_ANIMATION)
        return PlayerAnimationController::ANIM_IDLE_20_30_UP;
    if (slope < -SLOPE_ANIMATION)
        return PlayerAnimationController::ANIM_IDLE_20_30_DOWN;
    return PlayerAnimationController::ANIM_IDLE;
}

void PlayerMovementState::Play(PlayerAnimationController::AnimationId animation, bool force) const
{
    if (player && player->animationController)
        player->animationController->PlayAnimation(animation, force);
}

void PlayerMovementState::Update(float dt)
{
    if (!player)
        return;
    const PlayerParameters& parameters = player->parameters;
    PlayerAnimationController* animations = player->animationController;
    CameraManager& cameras = CameraManager::Instance();

    if (canMeleeTimer >= 0.0f)
        canMeleeTimer -= dt;
    PlayerBaseState::Update(dt);
    rotationSpeedFader.Update(dt);

    // Measures how long ago the idle clip was left; the sharp start below uses it to tell a run
    // begun from standing from one already under way.
    if (animations && IsIdle(animations->GetCurrentEndAnimation()))
        notIdleSince = 0.0f;
    else
        notIdleSince += dt;

    const WindSystem& wind = WindSystem::Instance();
    if ((wind.WindPushesPlayer() || wind.WindDamagesPlayer()) && !player->IsProtectedFromWind() &&
        !enemyActiveNoWindblow)
    {
        // The frame ends here, as after the other state changes below, so that no movement clip is
        // started over those of the next state.
        player->EnterWindAffectionState();
        return;
    }

    const bool cinematic = Hud::Instance().areCinematicBarsVisible;
    const bool freeCamButton = GetInputFreeCam();
    // Sensing outranks the free camera, and cinematic bars block both. As soon as one condition
    // fails the other branch takes the camera back, so it lasts only while the button is held.
    if (freeCamButton && !GetInputSensing() && parameters.GetBool(PlayerParameters::PARAM_FREE_CAMERA_ENABLED) &&
        !cinematic)
    {
        if (!freeCamActive)
        {
            EnterFreeCamera();
            freeCamActive = true;
        }
    }
    else if (freeCamActive)
    {
        ExitFreeCamera();
        freeCamActive = false;
    }

    if (canSenseAgainTimer > 0.0f)
        canSenseAgainTimer -= dt;

    const bool forcedAiming = parameters.GetBool(PlayerParameters::PARAM_FORCED_AIMING);
    // Aiming and melee both need a weapon. Without one, forced aiming does not change the state,
    // but it still keeps the stick from being read further down.
    if (PlayerInventory::Instance().HasWeapon())
    {
        if ((GetInputSensing() && parameters.GetBool(PlayerParameters::PARAM_SENSING_ENABLED) && !cinematic &&
             canSenseAgainTimer <= 0.0f) ||
            forcedAiming)
        {
            stateMachine->SetState(PlayerStateMachine::STATE_AIMING, nullptr);
            return;
        }
        // Both timers must have run out, so a run that has just begun also holds melee back for
        // MIN_RUN_TIME.
        if (GetInputMelee() && canMeleeTimer <= 0.0f && canRunAgainTimer <= 0.0f)
        {
            stateMachine->SetState(PlayerStateMachine::STATE_MELEE, nullptr);
            return;
        }
    }

    UpdateFitness(dt);

    Camera* active = cameras.GetActiveCamera(true);
    // The filter's history belongs to the stick as seen under the previous camera, so it starts
    // afresh with a new one.
    if (active != oldCamera)
    {
        stickFilter.Reset();
        oldCamera = active;
    }

    if (canRunAgainTimer > 0.0f)
        canRunAgainTimer -= dt;

    // A stair step or a stagger plays to its end without new input; reading the stick here would
    // replace its clip.
    if (!isStairStepping && !isStaggering)
    {
        float x = 0.0f;
        float y = 0.0f;
        bool running = false;
        if (!freeCamButton && !forcedAiming && player->canMove)
        {
            x = GetInputMovementX();
            y = GetInputMovementY();
            // The timer stands in for the button: a tap of one frame still runs for about 0.3
            // seconds, as it is set when the mode changes to running.
            running = runEnabled && (GetInputRunning() || canRunAgainTimer > 0.0f);
            if (running && (canRunAgainTimer <= 0.0f || movementMode == MOVEMENT_RUN))
            {
                if (movementMode != MOVEMENT_RUN)
                    canRunAgainTimer = MIN_RUN_TIME;
                movementMode = MOVEMENT_RUN;
            }
        }

        // Runs even when the input was held at 0 above, so the filter sees the stick as released
        // rather than missing a stretch of time.
        FilterStick(dt, minXMove, minYMove, stickFilter, x, y);

        const float slope = CalculatePlayerDirectionSlope();
        lastSlopeChangeTime += dt;
        if (slope != lastSlope && lastSlopeChangeTime > SLOPE_CHANGE_TIME)
        {
            lastSlope = slope;
            lastSlopeChangeTime = 0.0f;
        }
        const bool hurt = player->currentLife <= parameters.GetFloat(PlayerParameters::PARAM_HURT_ANIMATION_THRESHOLD);

        if (x == 0.0f && y == 0.0f)
        {
            if (animations)
                animations->SetLeaning(0.0f);
            Play(GetIdleAnimation(lastSlope, hurt), false);
            // With the stick at rest a new camera is taken over at once. While it is held, the
            // branch below waits for the steering threshold, so a cut does not change the
            // reference under a steady stick.
            if (active != GetCamera())
                SetCamera(active, false);
        }
        else
        {
            if (!running)
                movementMode = std::sqrt(x * x + y * y) >= minWalkFast ? MOVEMENT_WALK_FAST : MOVEMENT_WALK_SLOW;
            if (playerControls.IsSteeringThresholdTriggered(x, y) && active != GetCamera())
                SetCamera(active, true);

            bool turning = false;
            bool walkingBack = false;
            float turn = 0.0f;
            Vector3 direction = Vector3::Z_AXIS;
            // Fills the four values passed in: whether this is a turn on the spot or a walk
            // backward, the angle still to turn and the direction to go.
            EvaluateInputMovement(x, y, running, true, turning, walkingBack, turn, direction);
            if (walkingBack)
                running = false;
            if (!turning)
                player->playerStandingTimer = 0.0f;
            if (animations)
                animations->SetLeaning(running && !walkingBack ? x : 0.0f);

            float rate = rotationSpeed;
            if (running)
            {
                const PlayerControls::MovementData& data = playerControls.movementData;
                // A sharp turn soon after idling restarts the boost. The check on the fader keeps
                // one in progress from being set back to 0 each frame, which would hold it at its
                // start.
                if (data.isTurningMotion && std::fabs(data.deltaAngleNormalized) > Math::ToRadians(SHARP_START_ANGLE) &&
                    notIdleSince < SHARP_START_IDLE_TIME && !rotationSpeedFader.IsFading())
                {
                    rotationSpeedFader.SetFade(0.0f);
                    rotationSpeedFader.FadeTo(1.0f, TURN_BOOST_TIME);
                }
                // The camera blend is moved on by twice the frame time during the boost, to keep
                // up with the faster turn.
                if (rotationSpeedFader.IsFading())
                    if (InterpolationController* blend = cameras.GetAnimationController())
                        blend->Update(2.0f * dt, nullptr);
                rate = rotationSpeedRunning * TurnBoost(rotationSpeedFader.GetValue());
            }
            // Takes only this frame's share of the turn. At a rate of 6.5 and 1/60 second that is
            // about 0.11, so 90 degrees give nearly 10. Once the product reaches 1 the whole turn
            // is taken, which prevents overshooting.
            if (dt * rate < 1.0f)
                turn *= dt * rate;

            const bool playerCamera = player->IsRegisteredCameraActive();
            if (walkingBack)
            {
                if (CanMoveBackward())
                {
                    isStaggering = false;
                    Play(GetWalkBackAnimation(lastSlope, hurt), false);
                    // An absolute angle, unlike the relative turns below: direction (0, 0, 1)
                    // gives 0 and (1, 0, 0) gives 90 degrees, in radians.
                    SetTargetAngleY(std::atan2(direction.x, direction.z));
                }
                else if (player->characterController && player->characterController->shouldStagger)
                {
                    isStaggering = true;
                    Play(PlayerAnimationController::ANIM_STAGGER, true);
                }
                else
                {
                    isStaggering = false;
                    Play(GetIdleAnimation(lastSlope, hurt), false);
                }
            }
            else if (turning && playerCamera)
            {
                if (running)
                    Play(GetRunAnimation(lastSlope, hurt), false);
                else
                    Play(turn < 0.0f ? PlayerAnimationController::ANIM_TURN_LEFT
                                     : PlayerAnimationController::ANIM_TURN_RIGHT,
                         false);
                if (turn != 0.0f)
                    SetTargetAngleY(currentPlayerAngle + turn);
            }
            else
            {
                bool isStair = false;
                Stair stair;
                // When the way is blocked this also tells whether a stair is the reason and
                // describes it. Staggering is checked before the stair, so it wins if both apply.
                if (CanMoveForward(isStair, stair))
                {
                    isStaggering = false;
                    Play(running ? GetRunAnimation(lastSlope, hurt) : GetWalkAnimation(lastSlope, hurt), false);
                }
                else if (player->characterController && player->characterController->shouldStagger)
                {
                    isStaggering = true;
                    Play(PlayerAnimationController::ANIM_STAGGER, true);
                }
                else
                {
                    isStaggering = false;
                    if (isStair)
                        StartStairStepping(stair);
                    else
                        Play(GetIdleAnimation(lastSlope, hurt), false);
                }
                // Applied even when the way is blocked, so the player can turn away from a wall.
                if (turn != 0.0f)
                    SetTargetAngleY(currentPlayerAngle + turn);
            }
        }
    }
    HandleWeaponChange();
}
