// The climb's controls and moves: the stick chooses the direction, strokes of
// the hand whose turn it is drive fast climbing, and every frame of the climb
// core moves the player along the wall by the clips' root motion.
#include "Game/GameElements/Triggers/ClimbTrigger.h"

#include "Game/Player/Player.h"
#include "Game/Player/PlayerAnimationController.h"
#include "Game/VisualFx/ImageSpaceParameters.h"
#include "Game/VisualFx/ScreenFader.h"
#include "Game/VisualFx/VisualFxImageSpace.h"
#include "Library/Debug/RunAccount.h"
#include "Library/GameElements/CameraElement.h"
#include "Library/GameElements/GeParticleSystem.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannySkeleton.h"
#include "Library/Input/InputController.h"
#include "Library/Math/Math.h"
#include "Library/Math/Matrix4.h"
#include "Library/Math/Random.h"
#include "Library/ParticleSystem/Emitter/VectorEmitterFactory.h"
#include "Library/ParticleSystem/FastParticleSystem.h"
#include "Library/Sound/SoundEvent.h"

#include <algorithm>
#include <cmath>

namespace
{
using ClimbAnim = PlayerAnimationController;

// Without an accepted stroke or sideways command for this long the command rests.
constexpr float MOVES_GESTURE_RESET = 0.8f;
// Strokes of a rhythm follow each other within this time.
constexpr float MOVES_RHYTHM_TIME = 0.7f;
// A stroke is a Y acceleration at or below this value: -1.5 counts, -1.3 does not.
constexpr float MOVES_STROKE = -1.4f;
// The pick gesture needs the opposite sign to a stroke, so a reading that counts as a stroke
// cannot also pass as a pick.
constexpr float MOVES_PICK = 1.7f;
// Added per counted stroke and capped at 1. From zero, 28 strokes give 0.98 and the 29th reaches
// the cap.
constexpr float MOVES_FACTOR_STEP = 0.035f;
// Stick angles are measured from straight up, 0 to 180 degrees on either side. Under 60 is up,
// over 120 is down, and the band between them is sideways.
constexpr float MOVES_STICK_UP_DEGREES = 60.0f;
constexpr float MOVES_STICK_DOWN_DEGREES = 120.0f;
// Fast climbing on thin ice for this long breaks it.
constexpr float MOVES_ICE_BREAK_TIME = 2.0f;
constexpr float MOVES_TOP_FADE = 0.4f;

// Returns null both without a player and without a controller, so callers must test the result
// before they use it.
ClimbAnim* ClimbAnimations()
{
    Player* player = Player::singletonPointer;
    return player != nullptr ? player->animationController : nullptr;
}

// Answers false when there is no controller. The caller then goes on to PlayClimbAnimation, which
// does nothing in that case.
bool IsClimbStartAnimation(ClimbAnim::AnimationId first, ClimbAnim::AnimationId second)
{
    const ClimbAnim* animations = ClimbAnimations();
    if (animations == nullptr)
        return false;
    const ClimbAnim::AnimationId current = animations->GetCurrentStartAnimation();
    return current == first || current == second;
}

void PlayClimbAnimation(ClimbAnim::AnimationId id, bool force)
{
    if (ClimbAnim* animations = ClimbAnimations())
        animations->PlayAnimation(id, force);
}
} // namespace

// ---- Input -------------------------------------------------------------------------------------

void ClimbTrigger::UpdateInput(float dt)
{
    // In limbo neither the stored command nor gestureTimer changes, so both resume from where they
    // stood.
    if (currentState == STATE_LIMBO)
        return;
    UpdateWiiInput(dt);
    ClimbInput& input = conditionData.input;
    if (invertLeftRightInput && (input == CLIMB_LEFT || input == CLIMB_RIGHT))
        input = input == CLIMB_LEFT ? CLIMB_RIGHT : CLIMB_LEFT;
    if (invertUpDownInput && (input == CLIMB_UP || input == CLIMB_DOWN))
        input = input == CLIMB_UP ? CLIMB_DOWN : CLIMB_UP;
    // This has to come before the clearing below, and hasSentTutorialEvent keeps later fast
    // strokes from sending the event again.
    if (tutorialMode && conditionData.inputFastClimbing && !hasSentTutorialEvent)
    {
        SendSubActionEvent(SUBACTION_FIRST_FAST_STROKE);
        hasSentTutorialEvent = true;
    }
    // Centring the stick, pulling it down or pushing it sideways changes the command in
    // UpdateWiiInput but leaves the fast flag set. Clearing it here keeps fast climbing tied to
    // moving up.
    if (input != CLIMB_UP)
        conditionData.inputFastClimbing = false;
}

void ClimbTrigger::UpdateWiiInput(float dt)
{
    ClimbConditionData& data = conditionData;
    gestureTimer += dt;
    // The reset takes the whole frame, and the controller is read again on the next one. Holding
    // the stick down does not restart the timer, so a held down command yields one idle frame each
    // time the timer runs out.
    if (gestureTimer > MOVES_GESTURE_RESET)
    {
        data.inputFastClimbing = false;
        data.input = CLIMB_IDLE;
        gestureTimer = 0.0f;
        return;
    }
    InputController& controller = InputController::Instance();
    controller.ReadInput(INPUT_REMOTE_ACCEL_X, 0);
    const float remoteY = controller.ReadInput(INPUT_REMOTE_ACCEL_Y, 0);
    // While a pick is awaited, stick and strokes are ignored. A reading under the threshold leaves
    // the last command in place until the timer above rests it.
    if (data.isWaitingForPickGesture)
    {
        if (remoteY >= MOVES_PICK)
            data.input = CLIMB_PICK;
        return;
    }
    controller.ReadInput(INPUT_NUNCHUK_ACCEL_X, 0);
    const float nunchukY = controller.ReadInput(INPUT_NUNCHUK_ACCEL_Y, 0);
    const float stickX = controller.ReadInput(INPUT_STICK_X, 0);
    const float stickY = controller.ReadInput(INPUT_STICK_Y, 0);
    // Besides meaning idle, this exit keeps the length below from being zero, which the angle
    // divides by. The timer and the stroke marks stay as they are.
    if (stickX == 0.0f && stickY == 0.0f)
    {
        data.input = CLIMB_IDLE;
        return;
    }
    const float length = std::sqrt(stickX * stickX + stickY * stickY);
    // The clamp keeps a rounding error just past 1 from turning acos into NaN. A stick at (0.5,
    // 0.5) gives 0.707 and so 45 degrees, which is up; (1, 0) gives 90 degrees, which is sideways.
    const float angle = std::acos(Math::Clamp(stickY / length, -1.0f, 1.0f)) * 180.0f / Math::PI;
    if (angle < MOVES_STICK_UP_DEGREES)
    {
        // The Wii Remote strikes while the side is RIGHT, the Nunchuk while it is LEFT.
        const bool rightHand = currentAnimationSide == RIGHT;
        if ((rightHand ? remoteY : nunchukY) <= MOVES_STROKE)
        {
            // On a ladder a stroke still commands up at once, but it neither marks a hand nor
            // raises the speed.
            if (!ladderClimb)
            {
                // Fast climbing needs a mark from the other hand. With no marks set and the factor
                // at 0, a right stroke only marks its hand; the left stroke after it finds that
                // mark, turns fast climbing on and lifts the factor to 0.035; the next right
                // stroke makes it 0.07.
                if (rightHand ? firstFastInputGivenLeft : firstFastInputGivenRight)
                {
                    data.inputFastClimbing = true;
                    speedClimbInputFactor = std::min(1.0f, speedClimbInputFactor + MOVES_FACTOR_STEP);
                }
                // Every stroke marks its hand, so that each further stroke of
                // the rhythm, of either hand, adds to the speed.
                (rightHand ? firstFastInputGivenRight : firstFastInputGivenLeft) = true;
            }
            data.input = CLIMB_UP;
            gestureTimer = 0.0f;
        }
        else if (gestureTimer == 0.0f || gestureTimer > MOVES_RHYTHM_TIME)
        {
            // The rhythm is lost, but a stick held up still climbs at normal pace. Since 0.7 is
            // below the 0.8 of the full reset, this branch normally runs first and restarts the
            // timer, so the up command does not drop to idle. Only a frame long enough to jump
            // past both limits lets the reset win.
            firstFastInputGivenLeft = false;
            firstFastInputGivenRight = false;
            speedClimbInputFactor = 0.0f;
            data.inputFastClimbing = false;
            data.input = CLIMB_UP;
            gestureTimer = 0.0f;
        }
        // Between strokes, with the timer running but not past 0.7, nothing has been written, so
        // the previous command stays in force.
        return;
    }
    if (angle > MOVES_STICK_DOWN_DEGREES)
    {
        data.input = CLIMB_DOWN;
        return;
    }
    // Restarting the timer in both branches lets a sideways command last as long as the stick is
    // held.
    if (stickX > 0.0f)
    {
        data.input = CLIMB_RIGHT;
        gestureTimer = 0.0f;
    }
    else if (stickX < 0.0f)
    {
        data.input = CLIMB_LEFT;
        gestureTimer = 0.0f;
    }
}

// ---- Moves -------------------------------------------------------------------------------------

void ClimbTrigger::StartMovementAnimation(ClimbInput move, bool fast)
{
    const bool right = currentAnimationSide == RIGHT;
    const AnimationSide flipped = right ? LEFT : RIGHT;
    if (ladderClimb)
    {
        switch (move)
        {
        case CLIMB_IDLE:
            // UpdateClimbCore asks for idle on each frame the player rests, so the clip is
            // requested only if neither idle variant is already current.
            if (!IsClimbStartAnimation(ClimbAnim::ANIM_CLIMB_LADDER_IDLE_LEFT, ClimbAnim::ANIM_CLIMB_LADDER_IDLE_RIGHT))
                PlayClimbAnimation(right ? ClimbAnim::ANIM_CLIMB_LADDER_IDLE_LEFT : ClimbAnim::ANIM_CLIMB_LADDER_IDLE_RIGHT,
                                   false);
            break;
        case CLIMB_UP:
            PlayClimbAnimation(right ? ClimbAnim::ANIM_CLIMB_LADDER_UP_LEFT : ClimbAnim::ANIM_CLIMB_LADDER_UP_RIGHT, false);
            currentAnimationSide = flipped;
            break;
        case CLIMB_DOWN:
            PlayClimbAnimation(right ? ClimbAnim::ANIM_CLIMB_LADDER_DOWN_LEFT : ClimbAnim::ANIM_CLIMB_LADDER_DOWN_RIGHT, false);
            currentAnimationSide = flipped;
            break;
        // Ladders have no sideways clips, so left and right end here along with the pick.
        default:
            return;
        }
        currentMovementDirection = move;
        return;
    }
    switch (move)
    {
    case CLIMB_IDLE:
        if (!IsClimbStartAnimation(ClimbAnim::ANIM_CLIMB_IDLE_LEFT, ClimbAnim::ANIM_CLIMB_IDLE_RIGHT))
            PlayClimbAnimation(right ? ClimbAnim::ANIM_CLIMB_IDLE_LEFT : ClimbAnim::ANIM_CLIMB_IDLE_RIGHT, false);
        break;
    case CLIMB_UP:
        if (fast)
        {
            PlayClimbAnimation(right ? ClimbAnim::ANIM_CLIMB_UP_LEFT_FAST : ClimbAnim::ANIM_CLIMB_UP_RIGHT_FAST, false);
            // The logged animation speed uses the same formula as UpdateClimbConditionParameters.
            // A null name is replaced because it must not reach %s.
            if (RunAccount::Instance().IsEnabled())
                RunAccount::Instance().Note(
                    String::Create("climb %s: fast step, speed factor %.3f, animation speed %.3f",
                                   GetName() != nullptr ? GetName() : "?", speedClimbInputFactor,
                                   speedClimbBaseSpeed + speedClimbMaxSpeedBonus * speedClimbInputFactor)
                        .c_str());
        }
        else
            PlayClimbAnimation(right ? ClimbAnim::ANIM_CLIMB_UP_LEFT : ClimbAnim::ANIM_CLIMB_UP_RIGHT, false);
        currentAnimationSide = flipped;
        break;
    case CLIMB_DOWN:
        // Fast clips exist for up alone. UpdateInput drops the fast flag for other commands, so
        // this guards against a caller that passes both.
        if (fast)
            return;
        PlayClimbAnimation(right ? ClimbAnim::ANIM_CLIMB_DOWN_LEFT : ClimbAnim::ANIM_CLIMB_DOWN_RIGHT, false);
        currentAnimationSide = flipped;
        break;
    case CLIMB_LEFT:
        if (fast)
            return;
        // Sideways clips are forced, unlike the up, down and idle ones. The side is not flipped,
        // so the same hand keeps its turn after a sideways step.
        PlayClimbAnimation(right ? ClimbAnim::ANIM_CLIMB_LEFT_FROM_LEFT : ClimbAnim::ANIM_CLIMB_LEFT_FROM_RIGHT, true);
        break;
    case CLIMB_RIGHT:
        if (fast)
            return;
        PlayClimbAnimation(right ? ClimbAnim::ANIM_CLIMB_RIGHT_FROM_LEFT : ClimbAnim::ANIM_CLIMB_RIGHT_FROM_RIGHT, true);
        break;
    default:
        return;
    }
    currentMovementDirection = move;
}

// Sets the speed of the fast clips, then runs the thin ice: fast climbing on dangerous terrain
// builds up fastClimbTimer, sound and shaking until the ice breaks and the climb goes to limbo.
void ClimbTrigger::UpdateClimbConditionParameters(float dt)
{
    ClimbConditionData& data = conditionData;
    ClimbAnim* animations = ClimbAnimations();
    // Repeated each frame, so a stroke that lands in mid-step speeds up the clip already playing.
    // Factor 0 gives the base speed, factor 1 the base plus the full bonus.
    if (data.inputFastClimbing && animations != nullptr &&
        (animations->IsAnimationPlaying(ClimbAnim::ANIM_CLIMB_UP_LEFT_FAST) ||
         animations->IsAnimationPlaying(ClimbAnim::ANIM_CLIMB_UP_RIGHT_FAST)))
        animations->SetAnimationSpeed(speedClimbBaseSpeed + speedClimbMaxSpeedBonus * speedClimbInputFactor);
    if (!data.dangerousTerrain)
    {
        if (rumbleSound != nullptr && rumbleSound->IsPlaying())
            rumbleSound->Stop(true);
        return;
    }
    // Slowing down starts the count again, so the two seconds to a break must be unbroken. The
    // zero shake request lets the picture settle, unless a stronger request is already pending.
    if (!data.inputFastClimbing)
    {
        if (rumbleSound != nullptr)
            rumbleSound->SetVolume(0.3f);
        RequestScreenShake(0.0f, 1.0f);
        fastClimbTimer = 0.0f;
        return;
    }
    if (rumbleSound != nullptr)
    {
        if (!rumbleSound->IsPlaying())
            rumbleSound->Play();
        if (const Player* player = Player::singletonPointer)
            rumbleSound->SetPosition(player->GetPosition());
    }
    // Tested before this frame's time is added, so the break comes one frame after the limit is
    // reached: with steps of 0.5, four frames gather 2.0 and the fifth breaks the ice.
    if (fastClimbTimer >= MOVES_ICE_BREAK_TIME)
    {
        if (rumbleSound != nullptr)
            rumbleSound->FadeOut(5.0f);
        fastClimbTimer = 0.0f;
        // Tells UpdateClimbCore, which called this, to give up the rest of its frame; otherwise it
        // would go on placing the player and starting steps after the state has changed.
        data.stateChanged = true;
        limboUse = LIMBO_BEFORE_FALL;
        RequestScreenShake(1.0f, 0.3f);
        SetState(STATE_LIMBO);
        return;
    }
    RequestScreenShake(0.7f, 0.3f);
    fastClimbTimer += dt;
    // The sound swells with the danger: 0.4 seconds gives 0.2, raised to the floor of 0.3; 1.2
    // seconds gives 0.6; full volume is reached at 2 seconds, when the ice is due to break.
    if (rumbleSound != nullptr)
        rumbleSound->SetVolume(Math::Clamp(0.5f * fastClimbTimer, 0.3f, 1.0f));
}

// Turns climbedDistance, held in the climb's own axes, into a world point and puts the player on
// the wall there. If no wall is found it returns false, moves nothing and leaves frame as the
// caller filled it.
bool ClimbTrigger::PlaceAtClimbedDistance(Matrix3* frame)
{
    ClimbPositionData placement;
    if (!ComputePlayerPosition(climbCenterPosition + climbCenterRotation * climbedDistance, placement, true))
        return false;
    if (Player* player = Player::singletonPointer)
    {
        player->SetRotation(placement.rotation);
        player->ForcePosition(placement.position);
    }
    if (frame != nullptr)
        *frame = placement.rotation.BuildMatrix();
    return true;
}

// climbedDistance is the master value and the player's position is derived from it. Whatever
// shifts the player during the climb must change climbedDistance, or the next placement undoes it.
bool ClimbTrigger::PlaceByRootMotion(float motionScale, Matrix3* frame)
{
    if (const ClimbAnim* animations = ClimbAnimations())
        climbedDistance += motionScale * animations->GetFrameMotion();
    return PlaceAtClimbedDistance(frame);
}

void ClimbTrigger::UpdateClimbCore(float dt)
{
    ClimbConditionData& data = conditionData;
    UpdateClimbConditionParameters(dt);
    if (data.stateChanged)
    {
        data.stateChanged = false;
        return;
    }
    Player* player = Player::singletonPointer;
    // The player's present rotation is the fallback for the direction tests below, should the
    // placement find no wall.
    Matrix3 frame = player != nullptr ? player->GetRotation().BuildMatrix() : Matrix3::IDENTITY;
    PlaceByRootMotion(1.0f, &frame);
    const Vector3 up = frame.GetUpVector();
    const Vector3 right = frame.GetRightVector();
    const Vector3 look = frame.GetLookVector();

    if (shouldSendTutorialEvent && ScreenFader::Instance().GetAlpha() == 1.0f && tutorialMode && !hasSentFallEvent)
    {
        SendSubActionEvent(SUBACTION_BACK_ON_WALL);
        hasSentFallEvent = true;
        shouldSendTutorialEvent = false;
    }

    // A move is tested on each frame it runs, not just at its start, so an obstacle halfway
    // through a step stops it. Switching to idle also resets currentMovementDirection, which keeps
    // this test from repeating while the player rests.
    bool blocked = false;
    if (currentMovementDirection != CLIMB_IDLE && !CanClimbDirection(up, right, look, currentMovementDirection))
    {
        StartMovementAnimation(CLIMB_IDLE, data.inputFastClimbing);
        blocked = true;
    }

    if (isIdle && toIdleEnded)
    {
        switch (data.input)
        {
        case CLIMB_LEFT:
        case CLIMB_RIGHT:
            if (!allowSidewaysClimbing)
                break;
            [[fallthrough]];
        case CLIMB_UP:
        case CLIMB_DOWN:
            if (CanClimbDirection(up, right, look, data.input))
            {
                // idleEnded has to be cleared together with isIdle; left set, the check further
                // down would make the player idle again in this same frame, with his step just
                // begun.
                StartMovementAnimation(data.input, data.inputFastClimbing);
                isIdle = false;
                idleEnded = false;
            }
            break;
        case CLIMB_IDLE:
            StartMovementAnimation(CLIMB_IDLE, data.inputFastClimbing);
            isIdle = true;
            break;
        default:
            break;
        }
        // Clearing the active flag after the pop makes this happen once, at the first frame the
        // player is ready for commands.
        if (cliffhangerCam != nullptr && cliffhangerCam->active)
        {
            CameraManager::Instance().PopCamera(cliffhangerCam->GetCamera(), false, 0.0f, CAMERA_MAX_ANGLE,
                                                0.0f, 0.0f);
            cliffhangerCam->SetActive(false);
        }
    }
    else if (oneStepEnded || blocked)
    {
        if (!ladderClimb && particleSystemAmbience != nullptr)
            HandleParticleEffect();
        if (snapPositionAndChangeCam)
        {
            // The two thresholds lie snapLength apart to match the jump. With start 4 and length
            // 2, reaching 4.1 moves the player to 6.1, which is not below 6, so he is not thrown
            // back; climbing down to 5.9 returns him to 3.9.
            if (!hasSnappedUp && climbedDistance.y > snapStartHeight)
            {
                ChangeCamAndSnapPlayer(true);
                hasSnappedUp = true;
            }
            else if (hasSnappedUp && climbedDistance.y < snapStartHeight + snapLength)
            {
                ChangeCamAndSnapPlayer(false);
                hasSnappedUp = false;
            }
        }
        isIdle = true;
        idleEnded = false;
        oneStepEnded = false;
    }
    if (idleEnded)
    {
        isIdle = true;
        idleEnded = false;
    }

    // Comes before the finish test, so a player whose life runs out on the frame he would finish
    // still falls.
    if (player != nullptr && player->currentLife <= 0.0f)
    {
        canSafeHimself = false;
        limboUse = LIMBO_BEFORE_FALL;
        SetState(STATE_LIMBO);
    }
    else if (CheckMinigameFinished())
    {
        // Which outcome means the top depends on the direction: succeeding when climbing up,
        // turning back when climbing down. An end at the top fades and passes through limbo; any
        // other end switches from the context directly.
        const bool endsAtTop = climbDown ? wentBack : succeeded;
        if (endsAtTop)
        {
            ScreenFader::Instance().Fade(0.0f, MOVES_TOP_FADE);
            limboUse = LIMBO_SWITCH_FADE;
            SetState(STATE_LIMBO);
        }
        else
        {
            SetState(STATE_SWITCHFROMCONTEXT);
        }
    }
}

// Shifts the climbed distance and swaps the cameras. The shift stands even when a camera is
// missing, and the player himself moves at the next placement.
void ClimbTrigger::ChangeCamAndSnapPlayer(bool up)
{
    climbedDistance.y += up ? snapLength : -snapLength;
    CameraElement* primary = ResolveCameraElement(cameraGameElement);
    CameraElement* secondary = ResolveCameraElement(secondaryCameraGameElement);
    if (primary == nullptr || secondary == nullptr)
        return;
    CameraElement* to = up ? secondary : primary;
    CameraElement* from = up ? primary : secondary;
    CameraManager& cameras = CameraManager::Instance();
    // The new camera is pushed before the old one is popped, so one of the two stays on the stack
    // throughout.
    to->SetActive(true);
    cameras.PushCameraAndSetActive(to->GetCamera(), false, 0.0f, 0, CAMERA_MAX_ANGLE, 0.0f, 0.0f);
    from->SetActive(false);
    cameras.PopCamera(from->GetCamera(), false, 0.0f, CAMERA_MAX_ANGLE, 0.0f, 0.0f);
    secondaryCameraPushed = up;
}

// ---- Snow bits and shaking ---------------------------------------------------------------------

Vector3 ClimbTrigger::GetPosedBonePosition(int bone) const
{
    const Player* player = Player::singletonPointer;
    GrannyModel* model = player != nullptr ? const_cast<Player*>(player)->GetModel() : nullptr;
    const GrannySkeleton* skeleton = model != nullptr ? model->GetSkeleton() : nullptr;
    // Without a usable bone the player's position stands in, and without a player the trigger's
    // own.
    if (skeleton == nullptr || bone < 0 || bone >= skeleton->GetBoneCount())
        return player != nullptr ? player->GetPosition() : GetPosition();
    Matrix4 pose;
    model->GetPosedBoneMatrix(bone, pose);
    const Vector3 scale = model->GetScale();
    const Vector3 local = pose.GetTranslation();
    // Scale applies along the model's axes, so it must come before the rotation, and the world
    // position is added last.
    return model->GetPosition() + model->GetRotation() * Vector3(local.x * scale.x, local.y * scale.y, local.z * scale.z);
}

void ClimbTrigger::HandleParticleEffect()
{
    // With draws spread evenly from 0 to 1, about four calls in ten go on to add snow; the next
    // draw picks the foot.
    if (Random::Unit() <= 0.6f)
        return;
    const int foot = Random::Unit() > 0.5f ? leftFootIndex : rightFootIndex;
    FastParticleSystem* system = particleSystemAmbience != nullptr ? particleSystemAmbience->GetParticleSystem() : nullptr;
    // A negative foot index must stop here, because GetPosedBonePosition would answer it with the
    // player's position and the snow would appear there.
    if (foot < 0 || system == nullptr)
        return;
    system->positionEmitter.Add(VectorEmitterFactory::CreatePointEmitter(GetPosedBonePosition(foot)));
}

void ClimbTrigger::RequestScreenShake(float strength, float fadeTime)
{
    if (strength < screenShake)
        return;
    screenShake = strength;
    screenShakeFadeTime = fadeTime;
    screenShakeRequested = true;
}

void ClimbTrigger::SetScreenShake()
{
    if (!screenShakeRequested)
        return;
    if (ImageSpaceParameters* parameters = VisualFxImageSpace::Instance().GetParameters())
        parameters->SetScreenShake(screenShake, screenShakeFadeTime);
    // The resting value lies below 0 so that a request of strength 0, which calms the picture, is
    // still accepted.
    screenShake = -1.0f;
    screenShakeFadeTime = 0.0f;
    screenShakeRequested = false;
}
