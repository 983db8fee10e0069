/*
 * Runs the player frame by frame while the wind pushes him. Update first decides whether the state
 * still applies, then lets HandleMovement turn the stick into clips and a target heading, and
 * UpdateWindAffection derive lean, drag and slowdown from the wind vector. Leaving on its own goes
 * through ExitWindAffection, which raises isLeaving; that keeps Update from steering the player
 * again until Init lowers it. Lean, speed factor and screen shake are kept outside this state, so
 * both Exit and ExitWindAffection put them back.
 */
#include "Game/Player/States/PlayerWindAffectionState.h"

#include "Game/Gameplay/WindSystem.h"
#include "Game/Physics/CharacterController/CharacterController.h"
#include "Game/Player/Player.h"
#include "Game/Player/PlayerParameters.h"
#include "Game/Player/States/PlayerMovementState.h"
#include "Game/VisualFx/ImageSpaceParameters.h"
#include "Game/VisualFx/VisualFxImageSpace.h"
#include "Game/VisualFx/VisualFxSensing.h"
#include "Library/Debug/Debug.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Math/Math.h"
#include "Library/Math/Vector2.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float WIND_SLOPE_ANIMATION = 20.0f;  // degrees
constexpr float WIND_SLOPE_CHANGE_TIME = 0.5f; // a new slope is taken over at most this often
constexpr float WIND_DAMAGE_VIGNETTE_TIME = 0.5f;

// Does nothing while there are no image space parameters. A value of 0 asks for no shake, reached
// over the given seconds.
void WindShake(float value, float seconds)
{
    if (ImageSpaceParameters* parameters = VisualFxImageSpace::Instance().GetParameters())
        parameters->SetScreenShake(value, seconds);
}
} // namespace

// Copies the tuning values into members, which the per-frame methods read. Without a player the
// members keep what they held, at first the defaults of the header.
void PlayerWindAffectionState::OnParametersChanged()
{
    if (!player)
        return;
    const PlayerParameters& p = player->parameters;
    minXMove = p.GetFloat(PlayerParameters::PARAM_MIN_X_STICK_MOVEMENT);
    minYMove = p.GetFloat(PlayerParameters::PARAM_MIN_Y_STICK_MOVEMENT);
    minWalkFast = p.GetFloat(PlayerParameters::PARAM_WALK_FAST_MIN_MOVEMENT);
    rotationSpeed = p.GetFloat(PlayerParameters::PARAM_ROTATION_SPEED);
    rotationSpeedRunning = p.GetFloat(PlayerParameters::PARAM_ROTATION_SPEED_RUN);
    maximumDrag = p.GetFloat(PlayerParameters::PARAM_WIND_MAXIMUM_DRAG);
}

void PlayerWindAffectionState::Init(StateSwitchParameters)
{
    // The dead zones and the drag as they are now.
    OnParametersChanged();
    stickFilter.Reset();
    // Left true from the last stay, this would make Update return before any steering or wind is
    // applied.
    isLeaving = false;
}

// Undoes what the state set on the player, also when the switch did not come through
// ExitWindAffection. The shake is ended with no fade here.
void PlayerWindAffectionState::Exit(StateSwitchParameters)
{
    if (!player)
        return;
    if (player->animationController)
        player->animationController->targetWindLean = Vector2::ZERO;
    player->speedFactor = 1.0f;
    WindShake(0.0f, 0.0f);
}

void PlayerWindAffectionState::ExitWindAffection()
{
    // Raised before the switch is asked for, so that an Update still running sees it and stops.
    isLeaving = true;
    WindShake(0.0f, SHAKE_FADE_TIME);
    if (!player)
        return;
    if (player->animationController)
        player->animationController->targetWindLean = Vector2::ZERO;
    player->speedFactor = 1.0f;
    Play(PlayerAnimationController::ANIM_IDLE, false);
    player->LeaveWindAffectionState(PlayerStateMachine::STATE_MOVEMENT);
}

void PlayerWindAffectionState::Update(float dt)
{
    if (!player)
        return;
    const WindSystem& wind = WindSystem::Instance();
    if (player->IsProtectedFromWind())
    {
        WindShake(0.0f, 0.0f);
        ExitWindAffection();
    }
    const float strength = wind.currentWindStrength;
    if (strength >= SHAKE_STRENGTH)
        WindShake(strength, 0.0f);
    else
        WindShake(0.0f, SHAKE_FADE_TIME);
    // Also reached right after the shelter case above. Going on would let UpdateWindAffection set
    // again the lean and speed factor that ExitWindAffection has just put back.
    if (isLeaving)
        return;
    if (!wind.WindPushesPlayer() || enemyActiveNoWindblow)
    {
        ExitWindAffection();
        return;
    }
    PlayerBaseState::Update(dt);
    HandleMovement(dt);
    UpdateWindAffection(dt);
    // Cold wind: the profile's damage spread over its period; no period, no damage.
    if (wind.WindDamagesPlayer() && WindProfile::damageFrequency > 0.0f)
    {
        // Scaling by dt makes the loss independent of the frame rate: damage 10 with a period of 2
        // s costs 0.1 in a frame of 0.02 s, so 10 after 100 such frames.
        player->ApplyDamage(WindProfile::damage * dt / WindProfile::damageFrequency, false, true);
        VisualFxSensing::Instance().ShowDamageEffect(1.0f, WIND_DAMAGE_VIGNETTE_TIME, VisualFxSensing::DAMAGE_ICE);
    }
}

void PlayerWindAffectionState::UpdateWindAffection(float dt)
{
    const WindSystem& wind = WindSystem::Instance();
    // The lean goes against the wind, hence the reversed vector. Its x and y stand for the world's
    // x and z.
    Vector2 w(-wind.windVector.x, -wind.windVector.y);
    const float length = w.GetLength();
    if (length > 0.0f)
        w = w * (1.0f / length);
    // A vector of length 0.75 gives (0.75 - 0.55) / 0.4 = 0.5, so half the drag. At 0.55 or less s
    // is 0, which removes both drag and lean.
    const float s = Math::Clamp((length - LEAN_START) / LEAN_RANGE, 0.0f, 1.0f);
    w = w * s;

    Vector3 own(w.x, 0.0f, w.y);
    // Turning by the negative heading brings the world direction into the player's own frame, so
    // the lean stays right whichever way he faces.
    own.RotateY(-player->GetCurrentAngleY());
    Vector2 lean(own.x, own.z);
    const float leanLength = lean.GetLength();
    // The length is set anew, so s no longer matters except when it is 0: the lean is either
    // LEAN_LENGTH long or nothing. The test also avoids dividing by zero.
    lean = leanLength > 0.0f ? lean * (LEAN_LENGTH / leanLength) : Vector2::ZERO;

    // An active barrier replaces the wind's direction for the drag only; the lean above still
    // follows the wind vector.
    const Vector3& along = wind.windBarrierActive ? wind.windBarrierDirectionAsVector3 : wind.windDirectionAsVector3;
    // Already a displacement for this frame: s 0.5, maximumDrag 1 and dt 0.02 move the player by
    // 0.01 of the direction vector.
    drag = along * (s * maximumDrag * dt);
    if (player->characterController)
        player->characterController->Move(drag);
    if (player->animationController)
        player->animationController->targetWindLean = lean;
    player->speedFactor = SPEED_FACTOR;
}

// Chooses one clip per frame from stick, slope, health and ground, and sets the target heading.
// Standing still, walking back and turning on the spot each return early, so the forward step is
// tried only when none of them applies.
void PlayerWindAffectionState::HandleMovement(float dt)
{
    const PlayerParameters& parameters = player->parameters;
    PlayerAnimationController* animations = player->animationController;
    float x = 0.0f;
    float y = 0.0f;
    bool running = false;
    // In free camera or forced aiming the stick goes into the filter as centred and the run button
    // is ignored.
    if (!GetInputFreeCam() && !parameters.GetBool(PlayerParameters::PARAM_FORCED_AIMING))
    {
        x = GetInputMovementX();
        y = GetInputMovementY();
        running = GetInputRunning();
        // This mode lasts only while the stick is at rest; otherwise the stick's length replaces
        // it below. With minWalkFast 0.7, a stick of (0.3, 0.4) has length 0.5 and walks slowly.
        if (running)
            movementMode = MOVEMENT_RUN;
    }

    FilterStick(dt, minXMove, minYMove, stickFilter, x, y);

    const float slope = CalculatePlayerDirectionSlope();
    lastSlopeChangeTime += dt;
    // Holding the slope stops the clips from flipping back and forth on ground near the limit. The
    // timer runs on while nothing changes, so after a long steady stretch a new slope is taken at
    // once.
    if (slope != lastSlope && lastSlopeChangeTime > WIND_SLOPE_CHANGE_TIME)
    {
        lastSlope = slope;
        lastSlopeChangeTime = 0.0f;
    }
    const bool hurt = player->currentLife <= parameters.GetFloat(PlayerParameters::PARAM_HURT_ANIMATION_THRESHOLD);
    Camera* active = CameraManager::Instance().GetActiveCamera(true);

    if (x == 0.0f && y == 0.0f)
    {
        if (animations)
            animations->SetLeaning(0.0f);
        Play(GetIdleAnimation(lastSlope, hurt), false);
        // At rest a newly active camera is taken over directly; with the stick held, only once the
        // steering threshold is triggered.
        if (active != GetCamera())
            SetCamera(active, false);
        return;
    }

    // In the wind the run button picks only the run animation and turn rate.
    movementMode = std::sqrt(x * x + y * y) >= minWalkFast ? MOVEMENT_WALK_FAST : MOVEMENT_WALK_SLOW;
    if (playerControls.IsSteeringThresholdTriggered(x, y) && active != GetCamera())
        SetCamera(active, true);

    bool turning = false;
    bool walkingBack = false;
    float turn = 0.0f;
    Vector3 direction = Vector3::Z_AXIS;
    EvaluateInputMovement(x, y, running, true, turning, walkingBack, turn, direction);
    if (walkingBack)
        running = false;

    // The controller finds a chasm while the step is tried.
    const auto chasm = []() { return player->characterController && player->characterController->shouldStagger; };
    if (walkingBack)
    {
        if (CanMoveBackward())
        {
            isStaggering = false;
            Play(GetWalkBackAnimation(lastSlope, hurt), false);
            // The heading is measured from the z axis towards x: direction (0, 0, 1) gives 0 and
            // (1, 0, 0) gives a quarter turn.
            SetTargetAngleY(std::atan2(direction.x, direction.z));
        }
        else if (chasm())
        {
            isStaggering = true;
            OnScreenMessage("Player is facing chasm\n");
            Play(PlayerAnimationController::ANIM_STAGGER, true);
        }
        else
        {
            isStaggering = false;
            OnScreenMessage("Player can't walk, stopping him.");
            Play(GetIdleAnimation(lastSlope, hurt), false);
        }
        return;
    }

    // The wind halves the walking turn rate.
    turn *= dt * (running ? rotationSpeedRunning : rotationSpeed * 0.5f);
    // Turning on the spot returns before CanMoveForward, so no step is tried.
    if (turning && player->IsRegisteredCameraActive())
    {
        if (running)
            Play(GetRunAnimation(lastSlope, hurt), false);
        else
            Play(turn < 0.0f ? PlayerAnimationController::ANIM_TURN_LEFT : PlayerAnimationController::ANIM_TURN_RIGHT,
                 false);
        if (turn != 0.0f)
            SetTargetAngleY(GetAngleY() + turn);
        return;
    }
    bool isStair = false;
    Stair stair;
    if (CanMoveForward(isStair, stair))
    {
        isStaggering = false;
        Play(running ? GetRunAnimation(lastSlope, hurt) : GetWalkAnimation(lastSlope, hurt), false);
    }
    else if (chasm())
    {
        isStaggering = true;
        OnScreenMessage("Player is facing chasm\n");
        Play(PlayerAnimationController::ANIM_STAGGER, true);
    }
    else
    {
        isStaggering = false;
        // A stair also makes CanMoveForward fail, but it is climbed instead of stopping the
        // player.
        if (isStair)
            StartStairStepping(stair);
        else
        {
            OnScreenMessage("Player can't walk, stopping him.");
            Play(GetIdleAnimation(lastSlope, hurt), false);
        }
    }
    // Applied even when the step was blocked, so the player can steer away from an obstacle.
    // Doubling cancels the halved walking rate: 2 * 0.5 * 6.5 is the full 6.5, while running turns
    // at twice its own rate.
    if (turn != 0.0f)
        SetTargetAngleY(GetAngleY() + 2.0f * turn);
}

// Without a movement state the ground counts as level.
float PlayerWindAffectionState::CalculatePlayerDirectionSlope() const
{
    // The same ground slope under the facing direction as when walking.
    return stateMachine && stateMachine->movementState ? stateMachine->movementState->CalculatePlayerDirectionSlope()
                                                       : 0.0f;
}

bool PlayerWindAffectionState::IsOnSnow() const
{
    // Deep snow is told the same way as when walking.
    return stateMachine && stateMachine->movementState && stateMachine->movementState->IsOnSnow();
}

// The order of the tests is the priority: snow, then hurt, then slope. A slope of exactly 20
// degrees either way still gets the flat clip.
PlayerAnimationController::AnimationId PlayerWindAffectionState::GetRunAnimation(float slope, bool hurt) const
{
    if (IsOnSnow())
        return PlayerAnimationController::ANIM_RUN_SNOW;
    if (hurt)
        return PlayerAnimationController::ANIM_RUN_HURT;
    if (slope > WIND_SLOPE_ANIMATION)
        return PlayerAnimationController::ANIM_RUN_20_30_UP;
    if (slope < -WIND_SLOPE_ANIMATION)
        return PlayerAnimationController::ANIM_RUN_20_30_DOWN;
    return PlayerAnimationController::ANIM_RUN;
}

PlayerAnimationController::AnimationId PlayerWindAffectionState::GetWalkAnimation(float slope, bool hurt) const
{
    if (IsOnSnow())
        return PlayerAnimationController::ANIM_WALK_SNOW;
    if (hurt)
        return PlayerAnimationController::ANIM_WALK_HURT;
    if (slope > WIND_SLOPE_ANIMATION)
        return PlayerAnimationController::ANIM_WALK_20_30_UP;
    if (slope < -WIND_SLOPE_ANIMATION)
        return PlayerAnimationController::ANIM_WALK_20_30_DOWN;
    return PlayerAnimationController::ANIM_WALK;
}

// The slope is ignored, as walking back has no clips for it here.
PlayerAnimationController::AnimationId PlayerWindAffectionState::GetWalkBackAnimation(float, bool hurt) const
{
    if (IsOnSnow())
        return PlayerAnimationController::ANIM_WALK_SNOW_BACK;
    if (hurt)
        return PlayerAnimationController::ANIM_WALK_HURT_BACK;
    return PlayerAnimationController::ANIM_WALK_BACK;
}

// Unlike the moving clips, idling does not look at snow.
PlayerAnimationController::AnimationId PlayerWindAffectionState::GetIdleAnimation(float slope, bool hurt) const
{
    if (hurt)
        return PlayerAnimationController::ANIM_IDLE_HURT;
    if (slope > WIND_SLOPE_ANIMATION)
        return PlayerAnimationController::ANIM_IDLE_20_30_UP;
    if (slope < -WIND_SLOPE_ANIMATION)
        return PlayerAnimationController::ANIM_IDLE_20_30_DOWN;
    return PlayerAnimationController::ANIM_IDLE;
}

// HandleMovement forces only the stagger clip.
void PlayerWindAffectionState::Play(PlayerAnimationController::AnimationId animation, bool force) const
{
    if (player && player->animationController)
        player->animationController->PlayAnimation(animation, force);
}
