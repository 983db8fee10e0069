// How a climb ends: the fall and the pick that stops it, the cliffhanger, the
// tutorial's second chance, the fatal fall with its black screen, and the
// normal end at the top or the foot of the wall with the outcome events.
#include "Game/GameElements/Triggers/ClimbTrigger.h"

#include "Game/HUD/Hud.h"
#include "Game/Physics/Physics.h"
#include "Game/Player/Player.h"
#include "Game/Player/PlayerAnimationController.h"
#include "Game/Player/Weapon/IcePick.h"
#include "Game/VisualFx/ImageSpaceParameters.h"
#include "Game/VisualFx/ScreenFader.h"
#include "Game/VisualFx/VisualFxImageSpace.h"
#include "Game/VisualFx/VisualFxSensing.h"
#include "Library/Debug/Debug.h"
#include "Library/GameElements/CameraElement.h"
#include "Library/GameElements/GeParticleSystem.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Math/Math.h"
#include "Library/Sound/SoundEngine.h"
#include "Library/Sound/SoundEvent.h"

#include <algorithm>
#include <cmath>

namespace
{
using ClimbEndAnim = PlayerAnimationController;

// Root motion counts this much while falling.
constexpr float ENDING_FALL_MOTION = 0.8f;
// Seconds after the slide in which a pick stops the fall.
constexpr float ENDING_PICK_WINDOW = 0.8f;
constexpr float ENDING_FATAL_FADE = 0.5f;
constexpr float ENDING_TOP_FADE_WAIT = 0.3f;
constexpr float ENDING_TOP_FADE_IN = 0.7f;
// A body on the ground is looked for this far below, then above, and put this high over it.
constexpr float ENDING_GROUND_SEARCH = 2.0f;
constexpr float ENDING_GROUND_KEEP = 0.3f;
// The settling at the end of SwitchFromContext runs inside a single frame: one step plus at most
// 101 more of 0.1 s, so up to 10.2 simulated seconds. The limit keeps a body that never comes to
// rest from hanging the game.
constexpr float ENDING_SETTLE_STEP = 0.1f;
constexpr int ENDING_SETTLE_LIMIT = 101;

// Null when there is no player or he has no animation controller, so callers must test the result
// before reading root motion from it.
ClimbEndAnim* EndingAnimations()
{
    Player* player = Player::singletonPointer;
    return player != nullptr ? player->animationController : nullptr;
}

void PlayEndingAnimation(ClimbEndAnim::AnimationId id, bool force)
{
    if (ClimbEndAnim* animations = EndingAnimations())
        animations->PlayAnimation(id, force);
}

void PlayClimbDeathSound()
{
    if (const Player* player = Player::singletonPointer)
        SoundEngine::Instance().PlayEvent(ClimbTrigger::DEATH_SOUND, player->GetPosition());
}

// Alpha 0 is black and 1 is the clear picture, so Fade(0, t) darkens and Fade(1, t) brings the
// scene back. The epsilon accepts a fade that stops a rounding error short of zero.
bool ClimbScreenIsBlack()
{
    return std::fabs(ScreenFader::Instance().GetAlpha()) <= ClimbTrigger::FADER_EPSILON;
}
} // namespace

// One waiting state serves three purposes. Whoever enters STATE_LIMBO must set limboUse first,
// since it alone decides what is waited for and which state follows.
void ClimbTrigger::UpdateLimbo(float dt)
{
    ClimbConditionData& data = conditionData;
    switch (limboUse)
    {
    // No fade is started here. The darkening must already be under way, or the climb stays in this
    // state.
    case LIMBO_SWITCH_FADE:
        if (ClimbScreenIsBlack())
            SetState(STATE_SWITCHFROMCONTEXT);
        break;
    case LIMBO_BEFORE_FALL:
        // Passes through in a single update. Both flags are cleared before the slide clip starts,
        // so that the toFallEnded tested by UpdateFalling belongs to this slide and not to an
        // earlier fall.
        oneStepEnded = false;
        toFallEnded = false;
        RequestScreenShake(0.0f, 2.0f);
        data.isWaitingForPickGesture = true;
        data.isFalling = true;
        data.inputFastClimbing = false;
        PlayEndingAnimation(currentAnimationSide == LEFT ? ClimbEndAnim::ANIM_CLIMB_SLIDE_DOWN_LEFT
                                                         : ClimbEndAnim::ANIM_CLIMB_SLIDE_DOWN_RIGHT,
                            false);
        SetState(STATE_CLIMB_FALLING);
        break;
    case LIMBO_TUTORIAL_FADE:
        limboTimer += dt;
        if (limboTimer > timeInLimbo)
        {
            // The restart point lies beyond the distance at which CheckMinigameFinished reports a
            // climb back: with the default settings 2.0 against 1.7 going down, 1.0 against 0.2
            // going up. A restart at zero would count as having gone back at once.
            climbedDistance = climbDown ? Vector3(0.0f, -2.0f, 0.0f) : Vector3(0.0f, 1.0f, 0.0f);
            ScreenFader::Instance().Fade(1.0f, 1.0f);
            shouldSendTutorialEvent = true;
            SetState(STATE_CLIMB_CORE);
        }
        break;
    }
}

// Opens a fresh rescue attempt. timeToSave is overwritten with 0.8 on every fall, so its default
// of 1.0 has no effect on the window UpdateFalling measures.
void ClimbTrigger::PrepareFalling()
{
    saveTimer = 0.0f;
    PlaceByRootMotion(ENDING_FALL_MOTION, nullptr);
    hasSafedHimself = false;
    currentMovementDirection = CLIMB_IDLE;
    timeToSave = ENDING_PICK_WINDOW;
    Hud::Instance().ShowGesture(GESTURETYPE_RESCUE, true);
}

// Tests for a landing first, then runs the pick window once the slide clip has ended. A pick is
// only remembered; the rescue comes when the window closes. With a stroke at 0.3 s the body keeps
// falling until 0.8 s, and reaching the ground at 0.5 s is still a landing.
void ClimbTrigger::UpdateFalling(float dt)
{
    ClimbConditionData& data = conditionData;
    // toFallEnded stays set for the whole window, so the fall clip is requested again on each
    // update, without force.
    if (toFallEnded)
        PlayEndingAnimation(ClimbEndAnim::ANIM_CLIMB_FALL, false);
    Player* player = Player::singletonPointer;
    // PlaceByRootMotion writes the frame only on success. Starting from the player's own rotation
    // gives the direction test below usable axes when no placement is found.
    Matrix3 frame = player != nullptr ? player->GetRotation().BuildMatrix() : Matrix3::IDENTITY;
    PlaceByRootMotion(ENDING_FALL_MOTION, &frame);
    // hasBeenSavedOnce is set as the chance is used, so the next missed fall takes the fatal
    // branch.
    const bool tutorialChance = tutorialMode && !hasBeenSavedOnce;
    auto secondChance = [&]()
    {
        ScreenFader::Instance().Fade(0.0f, 0.0f);
        hasBeenSavedOnce = true;
        data.isFalling = false;
        data.isWaitingForPickGesture = false;
        limboUse = LIMBO_TUTORIAL_FADE;
        SetState(STATE_LIMBO);
    };
    // Either test means the wall offers no further way down. This comes before the pick window, so
    // a remembered stroke does not help once the body has arrived.
    if (HasHitGround() ||
        !CanClimbDirection(frame.GetUpVector(), frame.GetRightVector(), frame.GetLookVector(), CLIMB_DOWN))
    {
        if (tutorialChance)
            secondChance();
        else
        {
            PlayEndingAnimation(ClimbEndAnim::ANIM_CLIMB_IMPACT, true);
            PlayClimbDeathSound();
            SetState(STATE_FINISH);
        }
        return;
    }
    // While the slide clip still plays the window has not opened, and strokes made now are not
    // counted.
    if (!toFallEnded)
        return;
    if (saveTimer < timeToSave)
    {
        saveTimer += dt;
        if (data.input == CLIMB_PICK && canSafeHimself)
            hasSafedHimself = true;
        return;
    }
    if (hasSafedHimself)
    {
        PlayEndingAnimation(ClimbEndAnim::ANIM_CLIMB_CLIFFHANGER_LOOP, false);
        // The stroke is used up here, so that it is not still standing as input when the next
        // state begins.
        data.input = CLIMB_IDLE;
        data.isFalling = false;
        toFallEnded = false;
        SetState(STATE_CLIMB_CLIFFHANGER);
        return;
    }
    toFallEnded = false;
    if (tutorialChance)
        secondChance();
    else
    {
        PlayClimbDeathSound();
        SetState(STATE_FINISH);
    }
}

void ClimbTrigger::PrepareCliffhanger()
{
    currentMovementDirection = CLIMB_IDLE;
    PlaceByRootMotion(1.0f, nullptr);
    if (tutorialMode && !hasSentCliffhangerEvent)
    {
        SendSubActionEvent(SUBACTION_FIRST_CLIFFHANGER);
        hasSentCliffhangerEvent = true;
    }
}

// Holds the player in the hanging clip until cliffhangerEnded is raised, then hands him back to
// the normal climb.
void ClimbTrigger::UpdateCliffhanger(float)
{
    // The camera's active flag doubles as the mark that it has been pushed, which keeps it from
    // being pushed on every update. It is not popped on leaving this state; both endings do that
    // through PopCliffhangerCamera.
    if (cliffhangerCam != nullptr && !cliffhangerCam->active)
    {
        cliffhangerCam->SetActive(true);
        CameraManager::Instance().PushCameraAndSetActive(cliffhangerCam->GetCamera(), false, 0.0f, 0,
                                                         CAMERA_MAX_ANGLE, 0.0f, 0.0f);
    }
    PlaceByRootMotion(1.0f, nullptr);
    if (!cliffhangerEnded)
        return;
    // Consumed here, so that a later cliffhanger waits for the end of its own clip.
    cliffhangerEnded = false;
    oneStepEnded = false;
    currentAnimationSide = RIGHT;
    conditionData.isWaitingForPickGesture = false;
    toIdleEnded = true;
    SetState(STATE_CLIMB_CORE);
}

// The fatal ending. The body goes on falling or lies on the ground while the screen darkens; once
// it has been black for longer than respawnDelay, the whole climb is torn down in one update and
// the player is respawned and killed. This path does not go through SwitchFromContext, so
// everything that one gives back must be considered here too.
void ClimbTrigger::UpdateFinish(float dt)
{
    ScreenFader& fader = ScreenFader::Instance();
    fader.Fade(0.0f, ENDING_FATAL_FADE);
    Player* player = Player::singletonPointer;
    if (ClimbScreenIsBlack())
    {
        if (stayBlackTimer <= respawnDelay)
            stayBlackTimer += dt;
        else
        {
            stayBlackTimer = 0.0f;
            fader.Fade(1.0f, 1.0f);
            if (player != nullptr)
            {
                // The respawn uses the trigger's own placement, not startPosition, which serves
                // the return to the top of a downward climb.
                player->ForcePosition(GetPosition());
                player->ForceAngleY(Math::GetAngleY(GetRotation()));
            }
            succeeded = false;
            UnregisterSyncListener();
            SetParticleCloneActive(false);
            SendMinigameEvent(MINIGAME_FAILED);
            SendMinigameEvent(MINIGAME_ENDED);
            preloadModule.Deactivate(true);
            startedQuickAction = false;
            climbedDistance = Vector3::ZERO;
            if (useStandartCamera)
                PopClimbCamera();
            else
                ReleasePrimaryCamera();
            // A snap's camera is given back here as at a normal end.
            if (secondaryCameraPushed)
                ReleaseSecondaryCamera();
            PopCliffhangerCamera(true);
            if (player != nullptr)
            {
                // isInMinigame is a counter, lowered here for the fatal ending and in
                // PrepareSwitchFromContext for the normal one. The clamp keeps it from going below
                // zero.
                player->isInMinigame = std::max(0, player->isInMinigame - 1);
                player->EnableFootsteps(true, true);
                if (player->icePick != nullptr)
                    player->icePick->SetVisible(false);
                player->LeaveContextActionState(PlayerStateMachine::STATE_MOVEMENT);
            }
            DeleteIcePick();
            RestoreWindFlag();
            if (player != nullptr)
                player->KillPlayer(false);
            SetState(STATE_IDLE);
            // The respawn placement stands; the body is not moved again this frame.
            return;
        }
    }
    if (player == nullptr)
        return;
    ClimbPositionData placement;
    Matrix3 frame = player->GetRotation().BuildMatrix();
    if (ComputePlayerPosition(climbCenterPosition + climbCenterRotation * climbedDistance, placement, true))
        frame = placement.rotation.BuildMatrix();
    ClimbEndAnim* animations = EndingAnimations();
    // Unlike UpdateFalling, the motion is used unscaled here. It is read before the impact clip is
    // requested below.
    const Vector3 motion = animations != nullptr ? animations->GetFrameMotion() : Vector3::ZERO;
    if (HasHitGround() ||
        !CanClimbDirection(frame.GetUpVector(), frame.GetRightVector(), frame.GetLookVector(), CLIMB_DOWN))
    {
        PlayEndingAnimation(ClimbEndAnim::ANIM_CLIMB_IMPACT, false);
        // Only the turn about the vertical axis is kept, so the body drops the tilt it had against
        // the wall.
        Matrix3 yaw;
        yaw.BuildRotationY(player->GetCurrentAngleY());
        player->SetRotation(Quaternion(yaw));
        const Vector3 at = player->GetPosition();
        const Vector3 keep(0.0f, ENDING_GROUND_KEEP, 0.0f);
        const Vector3 search(0.0f, ENDING_GROUND_SEARCH, 0.0f);
        RaycastResult hit;
        Physics& physics = Physics::Instance();
        // Down is tried first; the upward ray finds the surface for a body that has sunk below it.
        // Ground hit at height 3.0 puts the player at 3.3. Only when both rays miss does the
        // character controller move him.
        if (physics.FindFirstIntersection(at, at - search, hit, Physics::COLLISION_FILTER_STATIC) ||
            physics.FindFirstIntersection(at, at + search, hit, Physics::COLLISION_FILTER_STATIC))
            player->ForcePosition(hit.collisionPoint + keep);
        else if (player->characterController != nullptr)
            player->characterController->Update(dt, motion);
        return;
    }
    climbedDistance += motion;
    PlaceAtClimbedDistance(nullptr);
}

// Returns true once the climb is over and leaves the outcome in succeeded and wentBack. With
// triggeredFinish the zones alone decide, the finish zone before the back zone, and the flag acted
// on is cleared; otherwise heights decide.
bool ClimbTrigger::CheckMinigameFinished()
{
    if (triggeredFinish)
    {
        if (climbedIntoFinishTrigger)
        {
            climbedIntoFinishTrigger = false;
            succeeded = true;
            return true;
        }
        if (climbedIntoBackTrigger)
        {
            climbedIntoBackTrigger = false;
            succeeded = false;
            wentBack = true;
            return true;
        }
        return false;
    }
    const Player* player = Player::singletonPointer;
    const float offHeight = std::fabs(climbCenterPosition.y - (player != nullptr ? player->GetPosition().y : 0.0f));
    const float climbed = std::fabs(climbedDistance.y);
    // Upwards, the player's height is added to the end distance. With targetHeight 10,
    // playerHeight 1.8 and the default 0.2, the climb succeeds once he is more than 8.0 from the
    // centre; downwards, with the default 0.3, beyond 9.7.
    const float arrival = climbDown ? climbDownEndDistance : climbUpEndDistance + playerHeight;
    if (targetHeight < arrival + offHeight)
    {
        succeeded = true;
        return true;
    }
    if (climbed < (climbDown ? climbDownBackEndDistance : climbUpBackEndDistance))
    {
        succeeded = false;
        wentBack = true;
        return true;
    }
    return false;
}

// Sorts the ending into foot or top and starts its stop clip; SwitchFromContext then waits for
// that clip and finishes the cleanup. At the top the climb cameras are given back now, at the foot
// only after the clip.
void ClimbTrigger::PrepareSwitchFromContext()
{
    Player* player = Player::singletonPointer;
    if (player != nullptr)
        player->isInMinigame = std::max(0, player->isInMinigame - 1);
    VisualFxSensing::Instance().Fade(VisualFxSensing::FADE_OUT);
    if (rumbleSound != nullptr)
    {
        rumbleSound->FadeOut(1.0f);
        // The fading sound is handed over to the sound engine, so the pointer must be dropped and
        // not used again.
        SoundEngine::Instance().HandEventControlToSoundEngine(rumbleSound);
        rumbleSound = nullptr;
    }
    // A downward climb ends at the foot when it is completed, an upward one when the player went
    // back. The other two cases end at the top.
    const bool footEnding = climbDown ? !wentBack : wentBack;
    if (footEnding)
    {
        endsAtUpPosition = false;
        if (conditionData.isFalling)
            conditionData.isFalling = false;
        else
            PlayEndingAnimation(ladderClimb ? ClimbEndAnim::ANIM_CLIMB_LADDER_STOP_BOTTOM : ClimbEndAnim::ANIM_CLIMB_STOP_BOTTOM,
                                true);
        return;
    }
    endsAtUpPosition = true;
    if (useStandartCamera)
        PopClimbCamera();
    else
    {
        ReleaseSecondaryCamera();
        ReleasePrimaryCamera();
    }
    if (CameraElement* camera = ResolveCameraElement(topCamera))
    {
        camera->SetActive(true);
        CameraManager::Instance().PushCameraAndSetActive(camera->GetCamera(), false, 0.0f, 0, CAMERA_MAX_ANGLE,
                                                         0.0f, 0.0f);
    }
    if (player != nullptr)
    {
        // At the top, success means an upward climb reached its target. Failure means a downward
        // climb returned to where it began, hence startPosition.
        if (succeeded)
        {
            player->ForcePosition(targetPosition);
            player->SetRotation(targetRotation);
            player->ForceAngleY(Math::GetAngleY(targetRotation));
        }
        else
        {
            player->ForcePosition(startPosition);
            player->ForceAngleY(Math::GetAngleY(lookVector));
        }
    }
    // Clearing this lets the climbDown test in SwitchFromContext turn the player along lookVector
    // after a return to the top as well.
    if (!succeeded)
        wentBack = false;
    faderTimer = 0.0f;
    PlayEndingAnimation(ladderClimb ? ClimbEndAnim::ANIM_CLIMB_LADDER_STOP_TOP : ClimbEndAnim::ANIM_CLIMB_STOP_TOP, true);
}

// Repeats its first block until finishAnimationEnded is raised, then does the remaining teardown
// once and returns to STATE_IDLE.
void ClimbTrigger::SwitchFromContext(float dt)
{
    Player* player = Player::singletonPointer;
    if (!finishAnimationEnded)
    {
        if (!endsAtUpPosition)
        {
            ClimbEndAnim* animations = EndingAnimations();
            if (player != nullptr && player->characterController != nullptr && animations != nullptr)
            {
                // Root motion is turned into the direction of the climb and goes through the
                // character controller, so the step away from the wall respects collision.
                const Quaternion yaw(Vector3::Y_AXIS, Math::GetAngleY(lookVector));
                player->characterController->Update(dt, yaw * animations->GetFrameMotion());
            }
        }
        else if (faderTimer > ENDING_TOP_FADE_WAIT)
            ScreenFader::Instance().Fade(1.0f, ENDING_TOP_FADE_IN);
        else
            faderTimer += dt;
        return;
    }
    PopCliffhangerCamera(true);
    if (climbDown && !wentBack && player != nullptr)
        player->ForceAngleY(Math::GetAngleY(lookVector));
    UnregisterSyncListener();
    SetParticleCloneActive(false);
    // Taken before succeeded is reset on the next line, because the event is sent only at the very
    // end.
    const int outcome = succeeded ? MINIGAME_SUCCEEDED : MINIGAME_FAILED;
    succeeded = false;
    preloadModule.Deactivate(true);
    startedQuickAction = false;
    finishAnimationEnded = false;
    climbedDistance = Vector3::ZERO;
    CameraManager& cameras = CameraManager::Instance();
    if (!endsAtUpPosition)
    {
        if (useStandartCamera)
            PopClimbCamera();
        else
        {
            ReleaseSecondaryCamera();
            ReleasePrimaryCamera();
        }
    }
    else if (CameraElement* camera = ResolveCameraElement(topCamera))
    {
        camera->SetActive(false);
        cameras.PopCamera(camera->GetCamera(), topCameraAnimatedTransition, 1.0f, CAMERA_MAX_ANGLE, 0.0f, 0.0f);
    }
    RemoveParticleClone();
    if (player != nullptr)
    {
        player->EnableFootsteps(true, true);
        player->speedFactor = 1.0f;
    }
    RequestScreenShake(0.0f, 0.0f);
    if (ImageSpaceParameters* parameters = VisualFxImageSpace::Instance().GetParameters())
        parameters->SetScreenShake(0.0f, 1.0f);
    VisualFxSensing::Instance().Fade(VisualFxSensing::FADE_OUT);
    PlayEndingAnimation(ClimbEndAnim::ANIM_IDLE, false);
    if (!ladderClimb)
    {
        if (player != nullptr && player->icePick != nullptr)
            player->icePick->SetVisible(false);
        DeleteIcePick();
    }
    if (player != nullptr && player->characterController != nullptr)
    {
        CharacterController& controller = *player->characterController;
        // Moves the body one step without input and reports whether it changed place. The camera
        // is advanced with it, so that it does not lag behind the settled player.
        auto step = [&]()
        {
            const Vector3 before = player->GetPosition();
            controller.Update(ENDING_SETTLE_STEP, Vector3::ZERO);
            if (Camera* camera = cameras.GetActiveCamera(false))
                camera->Update(ENDING_SETTLE_STEP);
            return before != player->GetPosition();
        };
        bool moved = step();
        int steps = 0;
        // Standing on the ground is not enough: the body must also have stayed put for a whole
        // step, so one still sliding is carried on.
        while ((!controller.IsOnGround() || moved) && steps < ENDING_SETTLE_LIMIT)
        {
            moved = step();
            ++steps;
        }
        if (steps >= ENDING_SETTLE_LIMIT)
            Error("%s: Player can't reach ground from %s position", GetName(), climbDown ? "start" : "target");
    }
    if (player != nullptr)
        player->LeaveContextActionState(PlayerStateMachine::STATE_MOVEMENT);
    RestoreWindFlag();
    hasSnappedUp = climbDown;
    // The outcome goes out before MINIGAME_ENDED, the same order as in the fatal ending.
    SendMinigameEvent(outcome);
    SendMinigameEvent(MINIGAME_ENDED);
    SetState(STATE_IDLE);
}
