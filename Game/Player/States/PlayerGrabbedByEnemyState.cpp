/*
 * Runs a hold in which ghost and player fight over a power bar from 0 to 1. Init reads the
 * strengths, pairs the clips and sets up detectors and camera; Update then pins the two face to
 * face and moves the bar, which in turn drives the clip clock, the camera and the state. A full
 * bar leads from STATE_STRUGGLE straight to STATE_END; an empty one goes through
 * STATE_PREPARE_GRABBED and STATE_GRABBED, where the hit lands. STATE_END leaves the state and
 * deals the damage. AddHoldCamerasToCast has to run beforehand, or the hold plays without its own
 * camera.
 */
#include "Game/Player/States/PlayerGrabbedByEnemyState.h"

#include "Game/Enemy/Enemy.h"
#include "Game/Enemy/EnemyAnimationController.h"
#include "Game/Enemy/EnemyClassParameters.h"
#include "Game/Enemy/EnemySettings.h"
#include "Game/Enemy/EnemyUtil.h"
#include "Game/Character/CharacterSoundController.h"
#include "Game/Input/ForceFeedback.h"
#include "Game/Input/ShakeMotionInput.h"
#include "Game/Player/Player.h"
#include "Game/Player/PlayerAnimationController.h"
#include "Game/Player/PlayerStateSwitchInfo.h"
#include "Game/VisualFx/VisualFxSensing.h"
#include "Library/AnimationSystem/AnimationSystem.h"
#include "Library/Debug/Debug.h"
#include "Library/GameElements/CameraElement.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Graphics/Granny/AnimationTracker.h"
#include "Library/Main/CastManager.h"
#include "Library/Math/Math.h"
#include "Library/Math/Quaternion.h"
#include "Library/Math/Random.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{

constexpr int SOUND_ENEMY_SUCKING = 4;
constexpr int HOLD_CAMERA_IMPORTANCE = 60;
constexpr float HOLD_CAMERA_BLEND = 0.5f;

// Heading of a direction in the ground plane.
float Heading(const Vector3& direction)
{
    // Zero points along +Z and a quarter turn along +X, the same convention
    // HandleFacingsAndMovement uses when it builds a direction from sine and cosine.
    return std::atan2(direction.x, direction.z);
}

bool Near(float a, float b)
{
    // The bar is clamped to 0 and 1, so this small tolerance is enough to recognise its ends.
    return std::fabs(a - b) <= Math::FLOAT_EPSILON;
}

} // namespace

PlayerGrabbedByEnemyState::PlayerGrabbedByEnemyState() = default;

PlayerGrabbedByEnemyState::~PlayerGrabbedByEnemyState()
{
    // Both calls matter when the state is destroyed during a hold: the detectors are owned here,
    // and the animation system would otherwise keep a listener that no longer exists.
    DeleteShakeDetectors();
    AnimationSystem::Instance().UnregisterSyncListener(this);
}

Enemy* PlayerGrabbedByEnemyState::GetEnemy() const
{
    // The cast is unchecked, so the handle must only ever be given an Enemy. The result can be
    // null, which is why callers test it.
    return static_cast<Enemy*>(enemy.Get());
}

std::array<ShakeMotionInput**, 6> PlayerGrabbedByEnemyState::ShakeDetectors()
{
    // Hands out the addresses of the members, not their values, so that DeleteShakeDetectors can
    // set them to null through the same list the other loops use.
    return {&shakeMotionWrY, &shakeMotionNcY, &shakeMotionWrX, &shakeMotionNcX, &shakeMotionWrZ, &shakeMotionNcZ};
}

void PlayerGrabbedByEnemyState::DeleteShakeDetectors()
{
    for (ShakeMotionInput** detector : ShakeDetectors())
    {
        // Deleting null does nothing and each pointer is cleared afterwards, so Init, Exit and the
        // destructor can all call this in any order.
        delete *detector;
        *detector = nullptr;
    }
}

// ---- Hold cameras -----------------------------------------------------------------------------

void PlayerGrabbedByEnemyState::AddHoldCamerasToCast()
{
    for (int i = 0; i < HOLD_CAMERA_COUNT; ++i)
    {
        // Filled slots are kept, so a repeated call neither leaks a camera nor adds it to the cast
        // twice.
        if (holdCameras[i])
            continue;
        const std::string name = "HoldCamera|HoldCameraElement_" + std::to_string(i);
        holdCameras[i] = new CameraElement();
        holdCameras[i]->SetName(name.c_str());
        CastManager::Instance().AddToCast("Global", holdCameras[i], name.c_str());
    }
}

void PlayerGrabbedByEnemyState::RemoveHoldCameras()
{
    for (CameraElement*& camera : holdCameras)
    {
        if (!camera)
            continue;
        // The camera leaves the cast before it is deleted, so the cast is not left with a dangling
        // pointer.
        CastManager::Instance().RemoveFromCast("Global", camera);
        delete camera;
        camera = nullptr;
    }
}

void PlayerGrabbedByEnemyState::ChooseCamera()
{
    int chosen = lastCamera;
    // Draws again until the result differs from the last camera, so two holds in a row look
    // different. The loop can only end if more than one index can be drawn, and the index must
    // stay inside holdCameras.
    while (chosen == lastCamera)
        chosen = Random::Int(0, HOLD_CAMERA_COUNT);
    lastCamera = chosen;
    holdCameraElement = holdCameras[chosen];
}

void PlayerGrabbedByEnemyState::SetUpCamera(float angle)
{
    if (!holdCameraElement || !player)
        return;
    CameraElement& element = *holdCameraElement;
    if (!element.GetCamera())
        element.Create();
    originalCameraPositions.clear();
    const Quaternion turn(Vector3::Y_AXIS, angle);
    for (unsigned i = 0; i < element.GetNumPositionableSubObjects(); ++i)
    {
        // The element's positions are authored as offsets from the player. Each one is saved
        // before it is overwritten with a world position: the offset turned by the player's
        // heading and added to where the player stands.
        originalCameraPositions.push_back(element.GetSubPosition(i));
        element.SetSubPosition(player->GetPosition() + turn.Rotate(originalCameraPositions.back()), i);
    }
    setCamera = true;
    element.SetActive(true);
    CameraManager::Instance().PushCameraAndSetActive(element.GetCamera(), true, HOLD_CAMERA_BLEND,
                                                     HOLD_CAMERA_IMPORTANCE, 360.0f, 0.0f, 0.0f);
}

void PlayerGrabbedByEnemyState::ResetCamera()
{
    if (holdCameraElement)
    {
        CameraElement& element = *holdCameraElement;
        if (element.GetCamera())
            CameraManager::Instance().PopCamera(element.GetCamera(), false, 0.0f, 360.0f, 0.0f, 0.0f);
        element.SetActive(false);
        // Puts the offsets back. Without this the next SetUpCamera would take old world positions
        // for offsets and place the camera far from the player.
        for (unsigned i = 0; i < originalCameraPositions.size(); ++i)
            element.SetSubPosition(originalCameraPositions[i], i);
    }
    originalCameraPositions.clear();
    holdCameraElement = nullptr;
    setCamera = false;
}

// ---- Entry and exit ---------------------------------------------------------------------------

void PlayerGrabbedByEnemyState::Init(StateSwitchParameters parameters)
{
    // Stays false on every early return below. Update then stops after the common step, and Exit
    // skips undoing the camera, fade and clips that were not set up.
    initSuccessfull = false;
    const auto* info = dynamic_cast<const PlayerGrabbedByEnemySwitchInfo*>(parameters.info);
    enemy = info ? static_cast<GhostEntity*>(info->enemy) : nullptr;
    tutorialMode = info && info->tutorialMode;
    Enemy* ghost = GetEnemy();
    if (!ghost || !player)
    {
        if (player)
            player->LeaveGrabbedByEnemyState(PlayerStateMachine::STATE_MOVEMENT);
        return;
    }

    if (const EnemyClassParameters* table = EnemySettings::Instance().GetClassParameters(ghost))
    {
        damage = table->GetFloat(PARAM_HOLD_DAMAGE);
        enemyAttackFrequency = table->GetFloat(PARAM_HOLD_HIT_FREQUENCY);
        originalEnemyStrenght = enemyStrength = table->GetFloat(PARAM_HOLD_STRENGTH);
        playerEnemyPowerBar = table->GetFloat(PARAM_HOLD_POWERBAR_START_VALUE);
    }
    playerStrength = player->parameters.GetFloat(PlayerParameters::PARAM_HOLD_PLAYER_STRENGTH);
    if (tutorialMode)
    {
        // Replaces the strengths and the starting bar from the table, so this must follow the
        // reads above. Damage and hit frequency still come from the table.
        originalEnemyStrenght = enemyStrength = 0.1f;
        playerEnemyPowerBar = 0.5f;
        playerStrength = 0.35f;
    }

    // Needs the bar's starting value, which decides the first pair of clips. On failure it has
    // already asked the player to leave, so there is nothing more to do here.
    if (!SetUpAnimations())
        return;

    EnemyUtil::FaceGhostToTarget(ghost, 0.0f, true, player->GetPosition());
    // Holds the ghost's own movement at zero while this state places it; Exit puts the factor back
    // to 1.
    ghost->movementFactor = 0.0f;

    DeleteShakeDetectors();
    shakeMotionWrY = new ShakeMotionInput(ShakeMotionInput::AXIS_Y, ShakeMotionInput::CONTROLLER_WIIMOTE);
    shakeMotionNcY = new ShakeMotionInput(ShakeMotionInput::AXIS_Y, ShakeMotionInput::CONTROLLER_NUNCHUK);
    shakeMotionWrX = new ShakeMotionInput(ShakeMotionInput::AXIS_X, ShakeMotionInput::CONTROLLER_WIIMOTE);
    shakeMotionNcX = new ShakeMotionInput(ShakeMotionInput::AXIS_X, ShakeMotionInput::CONTROLLER_NUNCHUK);
    shakeMotionWrZ = new ShakeMotionInput(ShakeMotionInput::AXIS_Z, ShakeMotionInput::CONTROLLER_WIIMOTE);
    shakeMotionNcZ = new ShakeMotionInput(ShakeMotionInput::AXIS_Z, ShakeMotionInput::CONTROLLER_NUNCHUK);
    for (ShakeMotionInput** detector : ShakeDetectors())
    {
        (*detector)->Start();
        (*detector)->SetThreshold(SHAKE_THRESHOLD);
    }

    // A step of zero time puts both in place before the first frame and gives the heading by which
    // the camera offsets are turned.
    const float angle = HandleFacingsAndMovement(0.0f);
    // A camera still held from before must be reset first, since ChooseCamera replaces the pointer
    // and the saved offsets belong to the old element.
    if (holdCameraElement)
        ResetCamera();
    ChooseCamera();
    SetUpCamera(angle);

    timer = 0.0f;
    // Starting at zero makes the first frame of STATE_GRABBED land the hit without a further wait.
    enemyAttackTimer = 0.0f;
    enenmyStrenghtGainTimer = 0.0f;
    // All three values start equal, so the first UpdatePowerBar sees no jump and no crossing of
    // the border that did not happen.
    lastFramePowerBarValue = powerBarTargetValue = playerEnemyPowerBar;
    animationEnded = finishAnimationEnded = playerHasBeenHitOnce = false;

    VisualFxSensing& sensing = VisualFxSensing::Instance();
    sensing.enableManualFading = true;
    sensing.Fade(VisualFxSensing::FADE_IN);
    currentState = STATE_STRUGGLE;
    AnimationSystem::Instance().RegisterSyncListener(this);
    ForceFeedback::Instance().PlayRumble("Suck", 0, false);
    initSuccessfull = true;
}

void PlayerGrabbedByEnemyState::Exit(StateSwitchParameters)
{
    Enemy* ghost = GetEnemy();
    PlayIdle();
    if (ghost && ghost->animationController)
        ghost->animationController->PlayAnimation(EnemyAnimationController::ANIM_IDLE, false);
    if (ghost && ghost->soundController && ghost->soundController->IsPlaying(SOUND_ENEMY_SUCKING))
        ghost->soundController->StopSound(SOUND_ENEMY_SUCKING, 0.5f);
    // Done outside the success check, as are the idle clips and the events to the ghost, so these
    // also run after a failed entry.
    AnimationSystem::Instance().UnregisterSyncListener(this);
    if (initSuccessfull)
    {
        // UpdateStruggle doubles the speed of this clip, so the normal speed is restored here for
        // its next use.
        if (ghost && ghost->animationController)
            ghost->animationController->SetAnimationSpeedForAnimationId(EnemyAnimationController::ANIM_HOLD_SUCK_START,
                                                                        1.0f);
        SetScreenShake(0.0f, 0.0f);
        ResetCamera();
        VisualFxSensing& sensing = VisualFxSensing::Instance();
        sensing.Fade(VisualFxSensing::FADE_OUT);
        sensing.enableManualFading = false;
        if (ghost)
            ghost->movementFactor = 1.0f;
        // Stops whichever clips were paired and drops the pointers to their trackers, which this
        // state borrows and does not delete.
        for (AnimationPairs* pair : {&enemyWinningAnimations, &playerWinningAnimations})
        {
            for (AnimationTracker* tracker : {pair->enemyAnimation, pair->playerAnimation})
                if (tracker)
                    tracker->Stop();
            *pair = AnimationPairs();
        }
        DeleteShakeDetectors();
    }
    if (ghost)
    {
        ghost->SendEventToCurrentState(EnemyStateEvent());
        if (auto* element = dynamic_cast<GameElement*>(static_cast<GhostEntity*>(ghost)))
            element->OnEvent(GameEvent(GameEvent::TYPE_ENEMY_SUCK_ENDED));
    }
    initSuccessfull = false;
}

void PlayerGrabbedByEnemyState::OnParametersChanged()
{
    if (player)
        playerStrength = player->parameters.GetFloat(PlayerParameters::PARAM_HOLD_PLAYER_STRENGTH);
}

void PlayerGrabbedByEnemyState::Notify(AnimationSyncPoint* syncPoint, AnimationSyncPointInfo*)
{
    // The "endAnim" mark in a clip is what lets Update move from STATE_PREPARE_GRABBED to
    // STATE_GRABBED.
    if (syncPoint && syncPoint->GetType() == AnimationSyncPoint::ASPT_ANIMATION_SYNC &&
        syncPoint->ParameterEquals("endAnim"))
        prepareAnimFinished = animationEnded = true;
}

// ---- Per frame --------------------------------------------------------------------------------

void PlayerGrabbedByEnemyState::Update(float dt)
{
    PlayerBaseState::Update(dt);
    if (!initSuccessfull)
        return;
    Enemy* ghost = GetEnemy();
    // The ghost can die or vanish in the middle of a hold, and nothing below would then have a
    // partner to work with.
    if (!ghost || !ghost->IsAlive())
    {
        player->LeaveGrabbedByEnemyState(PlayerStateMachine::STATE_MOVEMENT);
        return;
    }
    for (ShakeMotionInput** detector : ShakeDetectors())
        (*detector)->Update(dt);
    if (currentState != STATE_END)
        HandleFacingsAndMovement(dt);
    // The bar is frozen once the ghost has won, so late shaking cannot undo the grab. Camera and
    // enemy strength stand still with it.
    if (currentState != STATE_PREPARE_GRABBED && currentState != STATE_GRABBED)
    {
        UpdatePowerBar(dt);
        if (holdCameraElement)
        {
            // The bar is used directly as the place on the camera path, so the view slides as the
            // struggle shifts: a bar of 0.25 gives a spline time of 0.25.
            holdCameraElement->timeOnSpline = std::clamp(playerEnemyPowerBar, 0.0f, 1.0f);
            holdCameraElement->Update(dt);
        }
        UpdateAdjustEnemyStrength(dt);
    }
    switch (currentState)
    {
    case STATE_STRUGGLE:
        timer += dt;
        UpdateStruggle();
        break;
    case STATE_PREPARE_GRABBED:
        if (animationEnded)
        {
            animationEnded = false;
            if (ghost->animationController)
                ghost->animationController->PlayAnimation(EnemyAnimationController::ANIM_HOLD_SUCK_RIGHT, true);
            currentState = STATE_GRABBED;
        }
        break;
    case STATE_GRABBED:
        timer += dt;
        UpdateGrabbed(dt);
        break;
    // A state set to STATE_END during this switch is acted on in the next update, not in the same
    // one.
    case STATE_END: UpdateEnd(); break;
    case STATE_IDLE: break;
    }
}

float PlayerGrabbedByEnemyState::GetPlayerShakeFactor() const
{
    float remote = 0.0f;
    float nunchuk = 0.0f;
    if (shakeMotionWrY)
        shakeMotionWrY->GetInputsPerSecond(remote);
    if (shakeMotionNcY)
        shakeMotionNcY->GetInputsPerSecond(nunchuk);
    // All or nothing, judged by the slower hand. With a limit of 4 shakes per second, 6 on the
    // remote and 2 on the nunchuk give 0, while 5 and 4 give 1. Only the two Y detectors count.
    return std::min(remote, nunchuk) >= maxShakesPerSecond ? 1.0f : 0.0f;
}

void PlayerGrabbedByEnemyState::UpdatePowerBar(float dt)
{
    // Random drift of up to half a bar per second either way makes the struggle waver. It is left
    // out at zero, so chance alone cannot lift an empty bar.
    if (powerBarTargetValue > 0.0f)
        powerBarTargetValue += dt * (Random::Unit() - 0.5f);
    const float shake = GetPlayerShakeFactor();
    // With the tutorial's starting strengths of 0.35 and 0.1, full shaking gains about 0.5 to 0.56
    // per second and no shaking loses 0.14 to 0.2, before drift.
    powerBarTargetValue += 2.0f * (playerStrength * shake - enemyStrength * (0.7f + 0.3f * Random::Unit())) * dt;
    powerBarTargetValue = std::clamp(powerBarTargetValue, 0.0f, 1.0f);
    if (!Near(playerEnemyPowerBar, powerBarTargetValue))
    {
        const float step = powerBarMaxChangePerSecond * dt;
        const float gap = powerBarTargetValue - playerEnemyPowerBar;
        // The visible bar follows its target at a limited speed. With a step of 0.02, a gap of
        // 0.05 moves it by 0.02 and a gap of 0.01 by just 0.01, so it lands on the target without
        // overshooting.
        playerEnemyPowerBar += std::clamp(gap, -step, step);
    }
    // Swaps the clips only when the bar changes sides. A bar exactly on the border counts as the
    // player's side, as it does in SetUpAnimations.
    if ((lastFramePowerBarValue < powerBarBorder) != (playerEnemyPowerBar < powerBarBorder))
        FlipCurrentAnimationPairs();
    lastFramePowerBarValue = playerEnemyPowerBar;
}

void PlayerGrabbedByEnemyState::UpdateAdjustEnemyStrength(float dt)
{
    if (playerHasBeenHitOnce)
    {
        // Once a hit has landed, strength gained during the struggle is dropped back to the value
        // from entry.
        enemyStrength = std::min(enemyStrength, originalEnemyStrenght);
        return;
    }
    // Until then the ghost grows stronger by a fixed amount after each full interval, so a long
    // struggle gets harder to win.
    enenmyStrenghtGainTimer += dt;
    if (enenmyStrenghtGainTimer >= STRENGTH_GAIN_TIME)
    {
        enenmyStrenghtGainTimer = 0.0f;
        enemyStrength += STRENGTH_GAIN;
    }
}

void PlayerGrabbedByEnemyState::UpdateStruggle()
{
    UpdateAnimations();
    // Both ends are tested on the visible bar, not its target, so the outcome waits until the bar
    // on show has arrived.
    if (Near(playerEnemyPowerBar, 0.0f))
    {
        grabbedTimer = 0.0f;
        prepareAnimFinished = false;
        if (Enemy* ghost = GetEnemy(); ghost && ghost->animationController)
        {
            ghost->animationController->PlayAnimation(EnemyAnimationController::ANIM_HOLD_SUCK_START, true);
            ghost->animationController->SetAnimationSpeedForAnimationId(EnemyAnimationController::ANIM_HOLD_SUCK_START,
                                                                        2.0f);
        }
        currentState = STATE_PREPARE_GRABBED;
    }
    else if (Near(playerEnemyPowerBar, 1.0f))
        currentState = STATE_END;
}

void PlayerGrabbedByEnemyState::UpdateGrabbed(float dt)
{
    enemyAttackTimer -= dt;
    grabbedTimer += dt;
    if (enemyAttackTimer > 0.0f)
    {
        SetScreenShake(0.0f, 1.0f);
        return;
    }
    playerHasBeenHitOnce = true;
    // Adds the damage to a running value kept in the ghost's own parameters. The player's life is
    // not touched until UpdateEnd.
    if (Enemy* ghost = GetEnemy())
        if (Parameters* values = ghost->GetParameters())
            values->SetValue(BITE_PARAMETER, values->GetFloat(BITE_PARAMETER) + damage);
    SetScreenShake(1.0f, 0.0f);
    enemyAttackTimer = enemyAttackFrequency;
    currentState = STATE_END;
}

void PlayerGrabbedByEnemyState::UpdateEnd()
{
    // Exit leaves playerHasBeenHitOnce, tutorialMode and damage alone, so they can still be read
    // after this call. A player who won the struggle was not hit and takes no damage.
    player->LeaveGrabbedByEnemyState(PlayerStateMachine::STATE_MOVEMENT);
    if (!playerHasBeenHitOnce)
        return;
    if (tutorialMode)
        player->ApplyDamage(damage, true, true);
    else
        player->HitPlayer(Player::HITTYPE_SUCKED, -GetPlayerDirection(), damage);
}

float PlayerGrabbedByEnemyState::HandleFacingsAndMovement(float dt)
{
    Enemy* ghost = GetEnemy();
    if (!ghost || !player)
        return 0.0f;
    const float angle = ghost->GetOrientationAngleY();
    const Vector3 facing(std::sin(angle), 0.0f, std::cos(angle));
    const float heading = Heading(-facing);
    player->ForceAngleY(heading);
    if (player->characterController)
        player->characterController->Update(dt, Vector3::ZERO);
    // The player is the anchor and the ghost is moved to fit. For a ghost angle of 0 the ghost
    // looks along +Z and stands at the player's position less the distance in Z, while the player
    // is turned to look along -Z.
    ghost->SetEntityBasePosition(player->GetPosition() - facing * distance);
    EnemyUtil::FaceGhostToTarget(ghost, 0.0f, true, player->GetPosition());
    return heading;
}

// ---- Paired clips -----------------------------------------------------------------------------

bool PlayerGrabbedByEnemyState::SetUpAnimations()
{
    Enemy* ghost = GetEnemy();
    std::vector<AnimationTracker*> enemyTrackers;
    if (!ghost || !ghost->animationController || !ghost->animationController->GetHoldAnimations(enemyTrackers) ||
        enemyTrackers.size() < 2)
    {
        Error("%s", HOLD_ANIMS_MISSING);
        player->LeaveGrabbedByEnemyState(PlayerStateMachine::STATE_MOVEMENT);
        return false;
    }
    std::vector<AnimationTracker*> playerTrackers;
    if (player->animationController)
        player->animationController->GetHoldAnimations(playerTrackers);
    // The ghost must supply both clips, but the player's may be missing: the list is filled up
    // with null, and the code that uses the trackers tests for it.
    playerTrackers.resize(2, nullptr);
    // The lists are joined crosswise, since one side's winning clip belongs with the other side's
    // losing clip.
    enemyWinningAnimations = {enemyTrackers[0], playerTrackers[1], EnemyAnimationController::ANIM_HOLD_WINNING,
                              PlayerAnimationController::ANIM_COMBAT_HOLD_LOSING, ANIM_PAIR_ENEMY_WINNING};
    playerWinningAnimations = {enemyTrackers[1], playerTrackers[0], EnemyAnimationController::ANIM_HOLD_LOSING,
                               PlayerAnimationController::ANIM_COMBAT_HOLD_WINNING, ANIM_PAIR_PLAYER_WINNING};
    currentAnimationPair =
        playerEnemyPowerBar < powerBarBorder ? &enemyWinningAnimations : &playerWinningAnimations;
    StartCurrentPair();
    return true;
}

void PlayerGrabbedByEnemyState::StartCurrentPair()
{
    AnimationPairs& pair = *currentAnimationPair;
    if (player->animationController && pair.playerAnimationId >= 0)
        player->animationController->PlayAnimation(
            static_cast<PlayerAnimationController::AnimationId>(pair.playerAnimationId), true);
    if (Enemy* ghost = GetEnemy(); ghost && ghost->animationController && pair.enemyAnimationId >= 0)
        ghost->animationController->PlayAnimation(
            static_cast<EnemyAnimationController::AnimationId>(pair.enemyAnimationId), true);
    // Sets the clock at once, so the new clips begin at the pose that matches the bar.
    UpdateAnimations();
}

float PlayerGrabbedByEnemyState::CalculateCurrentAnimClock() const
{
    const AnimationPairs& pair = *currentAnimationPair;
    if (pair.type == ANIM_PAIR_GRABBED || !pair.enemyAnimation)
        return 0.0f;
    pair.enemyAnimation->EnsureGrannyControl();
    if (pair.playerAnimation)
        pair.playerAnimation->EnsureGrannyControl();
    // The clock measures how far the bar is from the border, not elapsed time. With a border of
    // 0.5, a bar of 0.25 and a clip of 2 seconds, it is 0.25 / 0.5 * 2 = 1 second. On the border
    // it is 0, so both pairs meet at their first pose. The border must not be zero.
    return std::fabs(playerEnemyPowerBar - powerBarBorder) / powerBarBorder * pair.enemyAnimation->GetLocalDuration();
}

void PlayerGrabbedByEnemyState::UpdateAnimations()
{
    // One clock, scaled by the enemy clip's length, goes to both trackers, which keeps the two
    // bodies in step.
    const float clock = CalculateCurrentAnimClock();
    for (AnimationTracker* tracker : {currentAnimationPair->enemyAnimation, currentAnimationPair->playerAnimation})
        if (tracker)
            tracker->SetLocalClock(clock);
}

void PlayerGrabbedByEnemyState::FlipCurrentAnimationPairs()
{
    // The old pair is stopped before the pointer moves, because afterwards it names the other
    // pair.
    for (AnimationTracker* tracker : {currentAnimationPair->enemyAnimation, currentAnimationPair->playerAnimation})
        if (tracker)
            tracker->Stop();
    currentAnimationPair = currentAnimationPair == &enemyWinningAnimations ? &playerWinningAnimations
                                                                          : &enemyWinningAnimations;
    StartCurrentPair();
}
