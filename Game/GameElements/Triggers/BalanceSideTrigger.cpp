/*
 * Runs a ledge walk as a state machine that Update drives each frame. UpdateIdle offers the prompt
 * and starts the game, SwitchToContext takes over the player and camera, and UpdateBalanceMove
 * turns stick input and animation motion into progress along a line or spline. Notify sets flags
 * at animation sync points, and the states poll those flags to know when the start, stop and fall
 * animations are over. SwitchFromContext ends a walk at either end of the ledge, while
 * UpdateFinish ends one in which the player died. Both must undo what SwitchToContext set up: the
 * context state, the camera, the sync listener and the player's mini-game count.
 */
#include "Game/GameElements/Triggers/BalanceSideTrigger.h"

#include "Game/GameElements/Triggers/MinigameSupport.h"
#include "Game/HUD/Hud.h"
#include "Game/Physics/Physics.h"
#include "Game/Player/Player.h"
#include "Game/Player/PlayerAnimationController.h"
#include "Game/VisualFx/ScreenFader.h"
#include "Library/AnimationSystem/AnimationSystem.h"
#include "Library/Debug/Debug.h"
#include "Library/GameElements/CameraElement.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Input/InputController.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Math.h"
#include "Library/Math/Matrix3.h"
#include "Library/Math/Random.h"
#include "Library/Sound/SoundEngine.h"
#include "Library/Text/TextManager.h"

#include <cmath>

// Constructed during static initialisation, this registers the class under the same name that
// GetClassName returns.
static FactoryRegister<GameElement, BalanceSideTrigger> registerBalanceSideTrigger("BalanceSideTrigger");

namespace
{
// SnapToGround casts from a little above the point, so a point slightly sunk into the floor still
// finds it.
constexpr float SNAP_RAY_UP = 0.5f;
constexpr float SNAP_RAY_DOWN = 4.0f;
// Seconds between cracks: the fixed minimum plus a random share of the spread.
constexpr float CRACK_MIN_INTERVAL = 3.0f;
constexpr float CRACK_INTERVAL_SPREAD = 2.0f;

// SideAnimationId indexes this table with a SideAnimation, so the entries must stay in the order
// of that enum.
constexpr PlayerAnimationController::AnimationId RIGHT_SIDE_ANIMATIONS[BalanceSideTrigger::SIDE_ANIMATION_COUNT] = {
    PlayerAnimationController::ANIM_BALANCE_SIDE_RIGHT_START, PlayerAnimationController::ANIM_BALANCE_SIDE_RIGHT_IDLE,
    PlayerAnimationController::ANIM_BALANCE_SIDE_RIGHT_LOOP, PlayerAnimationController::ANIM_BALANCE_SIDE_RIGHT_LOOP_BACK,
    PlayerAnimationController::ANIM_BALANCE_SIDE_RIGHT_STOP, PlayerAnimationController::ANIM_BALANCE_SIDE_RIGHT_FALL};
// Same order as the right-hand table, so one index serves both sides.
constexpr PlayerAnimationController::AnimationId LEFT_SIDE_ANIMATIONS[BalanceSideTrigger::SIDE_ANIMATION_COUNT] = {
    PlayerAnimationController::ANIM_BALANCE_SIDE_LEFT_START, PlayerAnimationController::ANIM_BALANCE_SIDE_LEFT_IDLE,
    PlayerAnimationController::ANIM_BALANCE_SIDE_LEFT_LOOP, PlayerAnimationController::ANIM_BALANCE_SIDE_LEFT_LOOP_BACK,
    PlayerAnimationController::ANIM_BALANCE_SIDE_LEFT_STOP, PlayerAnimationController::ANIM_BALANCE_SIDE_LEFT_FALL};

// A positive angle turns +Z towards +X: (0, 0, 1) turned by 90 degrees gives (1, 0, 0). The y
// component passes through unchanged.
Vector3 TurnedAboutY(const Vector3& v, float angle)
{
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    return Vector3(v.x * c + v.z * s, v.y, -v.x * s + v.z * c);
}

// A zero vector comes back as zero instead of being divided by its length. A ledge whose start and
// target coincide therefore gets a zero direction, and a centred stick stays zero.
Vector3 Normalised(Vector3 v)
{
    if (v.SquaredLength() > 0.0f)
        v.Normalize();
    return v;
}
} // namespace

BalanceSideTrigger::BalanceSideTrigger() : spline(this, false, Vector3::ZERO, Vector3::Z_AXIS) {}

// The listener registration must not outlive the object, or a sync point could be reported to a
// destroyed trigger.
BalanceSideTrigger::~BalanceSideTrigger()
{
    SetSyncListener(false);
}

void BalanceSideTrigger::SetSyncListener(bool on)
{
    MinigameSupport::SetSyncListener(*this, isSyncListener, on);
}

int BalanceSideTrigger::SideAnimationId(SideAnimation animation) const
{
    return (useLeftSideAnims ? LEFT_SIDE_ANIMATIONS : RIGHT_SIDE_ANIMATIONS)[animation];
}

// Forces the animation, so calling this again with the same one restarts it. Call it on a change,
// not every frame.
void BalanceSideTrigger::PlaySideAnimation(SideAnimation animation)
{
    Player* player = Player::singletonPointer;
    if (player == nullptr || player->animationController == nullptr)
        return;
    const auto id = static_cast<PlayerAnimationController::AnimationId>(SideAnimationId(animation));
    player->animationController->PlayAnimation(id, true);
}

void BalanceSideTrigger::SendMinigameEvent(int code)
{
    MinigameSupport::SendEvent(*this, GameEvent::TYPE_MINIGAME_EVENT, code);
}

void BalanceSideTrigger::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("BalanceSideTrigger", name);
    TriggerElement::Serialize(serializer, name);
    serializer->Update("targetPosition", &targetPosition);
    serializer->Update("targetRotation", &targetRotation);
    serializer->Update("startPosition", &startPosition);
    serializer->Update("startRotation", &startRotation);
    serializer->Section("Camera", "Unknown");
    serializer->Update("camera", cameraGameElement);
    serializer->SectionEnd();
    serializer->Section("Balance Parameters", "Unknown");
    serializer->Update("useLeftSideAnims", &useLeftSideAnims);
    serializer->Update("Snap to ground", &snapToGround);
    serializer->Update("Use Spline", &useSpline);
    serializer->Update("Animation Speed", &playerAnimationSpeed);
    spline.Serialize(serializer, name);
    serializer->SectionEnd();
    serializer->Update("Random Crack sound", randomCrackSoundName);
    preloadModule.Serialize(serializer, name);
    serializer->SectionEnd();
    if (!serializer->IsReading())
        return;
    Destroy();
    if (Player::singletonPointer != nullptr)
        Create();
    // An exact zero counts as "not set", so the trigger's own position becomes the start of the
    // ledge. The identity rotation below is treated the same way.
    if (startPosition == Vector3::ZERO)
        startPosition = GetPosition();
    if (startRotation == Quaternion::IDENTITY)
        startRotation = GetRotation();
    // Must come after the spline has been read. UpdateIdle and UpdateBalanceMove divide by the arc
    // length, so a spline without length has to be switched off here. The negated comparison also
    // catches a length that is not a number.
    if (useSpline && !(spline.GetTotalArcLength() > 0.0f))
    {
        Warning("BalanceSideTrigger %s: \"Use Spline\" with a spline of length 0; the straight ledge is used\n",
                name != nullptr ? name : "");
        useSpline = false;
    }
}

void BalanceSideTrigger::SerializeSaveData(Serializer* serializer, const char* name)
{
    // Nothing of a running walk is saved: the section is empty, and loading puts the trigger back
    // to idle through Reset.
    if (serializer->IsReading())
        Reset();
    serializer->Section("BalanceSideTrigger", name);
    serializer->SectionEnd();
}

unsigned BalanceSideTrigger::GetNumPositionableSubObjects() const
{
    // Index 0 belongs to the base class, 1 is the target, 2 is the start, and spline points follow
    // from 3. A spline of 4 points gives 7 sub-objects.
    return static_cast<unsigned>(numBasePositions) + (useSpline ? spline.GetPointCount() : 0u);
}

void BalanceSideTrigger::SetSubPosition(const Vector3& position, unsigned index)
{
    // Indices 1 and 2 must be tested before the spline range, which leaves 0 for the base class.
    // Index 5, for example, sets spline point 5 - 3 = 2.
    if (index == 1)
        targetPosition = position;
    else if (index == 2)
        startPosition = position;
    else if (index >= static_cast<unsigned>(numBasePositions))
        spline.SetPoint(index - static_cast<unsigned>(numBasePositions), position);
    else
        TriggerElement::SetSubPosition(position, index);
}

void BalanceSideTrigger::SetSubRotation(const Quaternion& rotation, unsigned index)
{
    // Spline points carry no rotation, so an index from 3 up is ignored here and reads back as
    // identity in GetSubRotation.
    if (index == 1)
        targetRotation = rotation;
    else if (index == 2)
        startRotation = rotation;
    else if (index < static_cast<unsigned>(numBasePositions))
        TriggerElement::SetSubRotation(rotation, index);
}

Vector3 BalanceSideTrigger::GetSubPosition(unsigned index) const
{
    if (index == 1)
        return targetPosition;
    if (index == 2)
        return startPosition;
    if (index >= static_cast<unsigned>(numBasePositions))
        return spline.GetPoint(index - static_cast<unsigned>(numBasePositions));
    return TriggerElement::GetSubPosition(index);
}

Quaternion BalanceSideTrigger::GetSubRotation(unsigned index) const
{
    if (index == 1)
        return targetRotation;
    if (index == 2)
        return startRotation;
    if (index >= static_cast<unsigned>(numBasePositions))
        return Quaternion::IDENTITY;
    return TriggerElement::GetSubRotation(index);
}

// With the point at height 10 the ray runs from 10.5 down to 6. Without a hit, with snapping off
// or before physics is initialised, the position is returned unchanged.
Vector3 BalanceSideTrigger::SnapToGround(const Vector3& position) const
{
    Physics& physics = Physics::Instance();
    if (!snapToGround || !physics.IsInitialized())
        return position;
    RaycastResult hit;
    if (physics.FindFirstIntersection(position + Vector3(0.0f, SNAP_RAY_UP, 0.0f),
                                      position - Vector3(0.0f, SNAP_RAY_DOWN, 0.0f), hit,
                                      Physics::COLLISION_FILTER_STATIC))
        return hit.collisionPoint;
    return position;
}

// The yaw is given both as the player's angle and as a rotation built from it, so the two agree
// after the move.
void BalanceSideTrigger::PlacePlayer(const Vector3& at, float yaw)
{
    Player* player = Player::singletonPointer;
    if (player == nullptr)
        return;
    player->ForcePosition(at);
    player->ForceAngleY(yaw);
    Matrix3 turn;
    turn.BuildRotationY(yaw);
    player->SetRotation(Quaternion(turn));
}

// Here playerRotation is an offset from the tangent, a quarter turn left or right, and not a world
// angle as it is on a straight ledge.
void BalanceSideTrigger::TurnAlongSpline(float parameter)
{
    Player* player = Player::singletonPointer;
    if (player == nullptr)
        return;
    Vector3 tangent;
    spline.GetPosition(parameter, &tangent);
    const Vector3 look = Normalised(TurnedAboutY(tangent, playerRotation));
    Matrix3 orientation;
    // Right and up are derived from the look vector so that the three axes stay perpendicular. For
    // a look along +Z, Y x Z gives +X as right and Z x X gives +Y as up.
    const Vector3 right = Vector3::Y_AXIS.UnitCrossProduct(look);
    orientation.SetRightVector(right);
    orientation.SetUpVector(look.UnitCrossProduct(right));
    orientation.SetLookVector(look);
    player->SetRotation(Quaternion(orientation));
    player->ForceAngleY(Math::GetAngleY(look));
}

// Death is checked first, then the stick is read, then the machine runs, so the states work with
// this frame's input.
void BalanceSideTrigger::Update(float deltaTime)
{
    TriggerShape::Update(deltaTime);
    preloadModule.Update(deltaTime);
    preloadModule.SetPosition(GetPosition());
    Player* player = Player::singletonPointer;
    if (startedContextAction && player != nullptr)
    {
        // Life stays at zero while the fall plays out, so playerDied keeps the fall and its sound
        // from starting again each frame. SwitchToContext clears it for the next game.
        if (player->currentLife <= 0.0f && !playerDied)
        {
            player->speedFactor = originalAnimationSpeed;
            PlaySideAnimation(SIDE_FALL);
            SoundEngine::Instance().PlayEvent(DEATH_SOUND, Vector3::ZERO);
            SetState(STATE_FINISH);
            playerDied = true;
        }
        UpdateInput();
    }
    UpdateMachine(deltaTime);
}

void BalanceSideTrigger::OnEvent(const GameEvent& event)
{
    switch (event.type)
    {
    case GameEvent::TYPE_INIT:
        if (Player* player = Player::singletonPointer)
            RegisterNotify(this, player);
        break;
    // Being inside the volume keeps the request to start alive, but not while a walk is running.
    // Event types without a case of their own withdraw it in the default branch.
    case GameEvent::TYPE_TRIGGERINSIDE:
        if (!startedContextAction)
            startMinigame = true;
        break;
    case GameEvent::TYPE_TRIGGERCROSSED_FRONT:
        break;
    default:
        startMinigame = false;
        break;
    }
    TriggerElement::OnEvent(event);
}

// Only records that an animation has ended; the state change follows when the machine next
// updates. PREPARE waits for "balanceStart", SWITCHFROMCONTEXT for "balanceStop" and FINISH for
// "finish". The strings must match the parameters of the sync points in the animations.
void BalanceSideTrigger::Notify(AnimationSyncPoint* syncPoint, AnimationSyncPointInfo*)
{
    if (syncPoint == nullptr || syncPoint->GetType() != AnimationSyncPoint::ASPT_FINISH_SPECIAL_ANIMATION)
        return;
    if (syncPoint->ParameterEquals("balanceStart"))
        balanceStartEnded = true;
    else if (syncPoint->ParameterEquals("finish"))
        finishAnimationEnded = true;
    else if (syncPoint->ParameterEquals("balanceStop"))
        balanceStopEnded = true;
}

// The pop depends on the element being active, so calling this again after a release does not pop
// a second time. The camera pointer is dropped in every case, since it is not owned here.
void BalanceSideTrigger::ReleaseCamera()
{
    if (CameraElement* camera = ResolveCameraElement(cameraGameElement))
        if (camera->active)
        {
            camera->SetActive(false);
            if (Camera* view = camera->GetCamera())
                CameraManager::Instance().PopCamera(view, false, 0.0f, MinigameSupport::CAMERA_MAX_ANGLE, 0.0f,
                                                    0.0f);
        }
    currentBalanceCamera = nullptr;
}

// Takes back the increment made in SwitchToContext. The count lives on the player, and the test
// keeps it from going below zero.
void BalanceSideTrigger::LeaveMinigame()
{
    if (Player* player = Player::singletonPointer)
        if (player->isInMinigame > 0)
            --player->isInMinigame;
}

void BalanceSideTrigger::Reset()
{
    TriggerElement::Reset();
    // A walk cut short has to give back the player, camera and listener here, because neither
    // SwitchFromContext nor UpdateFinish will run for it.
    if (startedContextAction)
    {
        startedContextAction = startMinigame = movedBack = false;
        SetSyncListener(false);
        ReleaseCamera();
        if (Player* player = Player::singletonPointer)
        {
            player->LeaveContextActionState(PlayerStateMachine::STATE_MOVEMENT);
            player->speedFactor = 1.0f;
        }
        // The game's count goes with it, or the player would stay in a mini-game.
        LeaveMinigame();
        SetState(STATE_IDLE);
    }
    balanceStartEnded = false;
    hasLockedWindBlowTrigger = false;
}

// Returns whether the event was handled. Going by the calls here, a walk passes from idle through
// the switch and PREPARE, then alternates between BALANCE_IDLE and BALANCE_MOVE until an end of
// the ledge is reached. Update enters FINISH from outside this method when the player dies.
bool BalanceSideTrigger::States(StateMachineEvent event, unsigned state, float dt)
{
    if (event == STATEMACHINE_EVENT_FIRST_UPDATE)
    {
        SetState(STATE_IDLE);
        return true;
    }
    const bool enter = event == STATEMACHINE_EVENT_ENTER;
    const bool update = event == STATEMACHINE_EVENT_UPDATE;
    switch (state)
    {
    case STATE_IDLE:
        if (update)
            UpdateIdle();
        return update;
    case STATE_SWITCHTOCONTEXT:
        if (update)
            SwitchToContext();
        return update;
    // The start animation is played once on entry, and its sync point releases the state.
    case STATE_PREPARE:
        if (enter)
            PlaySideAnimation(SIDE_START);
        else if (update && balanceStartEnded)
            SetState(STATE_BALANCE_IDLE);
        return enter || update;
    case STATE_BALANCE_IDLE:
        if (enter)
            PlaySideAnimation(SIDE_IDLE);
        else if (update && accelerationInput != 0.0f)
            SetState(STATE_BALANCE_MOVE);
        return enter || update;
    case STATE_BALANCE_MOVE:
        if (update)
            UpdateBalanceMove(dt);
        return update;
    // Entering needs no work, because Update has already started the fall animation.
    case STATE_FINISH:
        if (update)
            UpdateFinish(dt);
        return update;
    case STATE_SWITCHFROMCONTEXT:
        if (enter)
            PrepareSwitchFromContext();
        else if (update)
            SwitchFromContext();
        return enter || update;
    default:
        return false;
    }
}

// The prompt is requested on each update in which the player is inside, faces along the ledge, may
// start a mini-game and is not already in a context action. The button is read only under those
// same conditions.
void BalanceSideTrigger::UpdateIdle()
{
    Player* player = Player::singletonPointer;
    if (player != nullptr && startMinigame &&
        MinigameSupport::IsFacing(player->GetDirection(), targetPosition - GetPosition()) &&
        player->IsAllowedToStartMinigame() &&
        player->stateMachine->currentState != PlayerStateMachine::STATE_CONTEXTACTION)
    {
        Hud::Instance().DisplayAButton(TextManager::Instance().GetText(PROMPT_TEXT_ID, 0), 0.0f, false);
        if (InputController::Instance().ReadInput(MinigameSupport::INPUT_A_PRESSED, 0) != 0.0f)
        {
            if (useSpline)
            {
                // Converts a distance into a spline parameter: 0.1 on a spline of length 20 gives
                // 0.005. Starting above 0 matters, since UpdateBalanceMove takes a parameter of
                // exactly 0 as having gone back off the start.
                playerPositionOnSpline = SPLINE_START_DISTANCE / spline.GetTotalArcLength();
                player->ForcePosition(SnapToGround(spline.GetPosition(playerPositionOnSpline)));
            }
            else
                player->ForcePosition(GetPosition() - SPLINE_START_DISTANCE * Normalised(targetPosition - startPosition));
            SetState(STATE_SWITCHTOCONTEXT);
        }
    }
    // Handled on an idle update, after SwitchFromContext has released the balance camera, so that
    // the camera active by then is the one reset.
    if (switchedFromContext)
    {
        MinigameSupport::ResetChaseCamera(CameraManager::Instance().GetActiveCamera(true));
        switchedFromContext = false;
    }
}

// Takes the player over in a single update. Everything the later states rely on, from the ledge
// values to the cleared flags, must be ready before PREPARE is entered.
void BalanceSideTrigger::SwitchToContext()
{
    Player* player = Player::singletonPointer;
    InputController& input = InputController::Instance();
    if (player != nullptr)
        player->EnterContextActionState(false);
    CameraElement* cameraElement = ResolveCameraElement(cameraGameElement);
    if (cameraElement != nullptr && cameraElement->GetCamera() != nullptr)
    {
        cameraElement->SetActive(true);
        CameraManager::Instance().PushCameraAndSetActive(cameraElement->GetCamera(), false, 0.0f, 0,
                                                         MinigameSupport::CAMERA_MAX_ANGLE, 0.0f, 0.0f);
        currentBalanceCamera = cameraElement->GetCamera();
        // The same push can mean another direction through the new camera. The stick is remembered
        // so that UpdateInput can keep the player going forward until it is moved.
        shouldSwitchInput = true;
        initialInput = Vector3(input.ReadInput(MinigameSupport::INPUT_STICK_X, 0), 0.0f,
                               input.ReadInput(MinigameSupport::INPUT_STICK_Y, 0));
    }
    else
    {
        // Without a camera of its own the walk uses the player's current one. The view does not
        // change, so no held input has to be carried over.
        currentBalanceCamera = player != nullptr ? player->GetCurrentCamera() : nullptr;
        shouldSwitchInput = false;
    }
    const Vector3 ledge = targetPosition - startPosition;
    // This is the squared length: a ledge of 6 stores 36. UpdateBalanceMove compares it with
    // another squared length and takes the root where it needs a real distance.
    distanceToTarget = ledge.SquaredLength();
    rotationToTarget = Math::GetAngleY(ledge);
    movementDirection = Normalised(ledge);
    // A quarter turn from the walking direction, positive for the left-hand animations and
    // negative for the right-hand ones.
    playerRotation = (useLeftSideAnims ? 0.5f : -0.5f) * Math::PI;
    if (useSpline)
        TurnAlongSpline(playerPositionOnSpline);
    else
    {
        // On a straight ledge the offset becomes a world yaw: a ledge at 30 degrees with left-hand
        // animations gives 120.
        playerRotation += rotationToTarget;
        PlacePlayer(startPosition, playerRotation);
        positionVector = Vector3::ZERO;
    }
    SetSyncListener(true);
    startedContextAction = true;
    if (player != nullptr)
    {
        // Kept so that Update can put it back when the player dies.
        originalAnimationSpeed = player->speedFactor;
        player->speedFactor = playerAnimationSpeed;
    }
    // A flag left over from an earlier walk would let PREPARE or the ending skip its animation.
    balanceStartEnded = balanceStopEnded = finishAnimationEnded = playerDied = false;
    SendMinigameEvent(MinigameSupport::MINIGAME_STARTED);
    if (player != nullptr)
        ++player->isInMinigame;
    SetState(STATE_PREPARE);
}

// Leaves the result in accelerationInput, from -1 for fully back to 1 for fully forward along the
// ledge.
void BalanceSideTrigger::UpdateInput()
{
    InputController& input = InputController::Instance();
    Vector3 stick(input.ReadInput(MinigameSupport::INPUT_STICK_X, 0), 0.0f,
                  input.ReadInput(MinigameSupport::INPUT_STICK_Y, 0));
    if (shouldSwitchInput)
    {
        // Directions only: a half-pushed stick the same way is the same direction.
        const float cosine = Normalised(stick).DotProduct(Normalised(initialInput));
        // Rounding can push the cosine of two unit vectors just past 1, where acos returns NaN.
        const float angle = std::acos(Math::Clamp(cosine, -1.0f, 1.0f));
        // A stick held straight up at the camera change may drift 30 degrees and still count as
        // held, but 50 degrees or a release ends that. Once cleared, the flag stays off for the
        // rest of the walk.
        if (stick.Length() <= STICK_DEAD_ZONE || angle > KEEP_INPUT_ANGLE * Math::PI / 180.0f)
            shouldSwitchInput = false;
        else
        {
            // Full speed forward, whatever the stick's strength or its direction through the new
            // camera.
            accelerationInput = 1.0f;
            return;
        }
    }
    // The stick is measured against the straight line from start to target, even when the player
    // follows a spline.
    const Vector3 along = Normalised(targetPosition - startPosition);
    if (currentBalanceCamera != nullptr)
    {
        // Only the horizontal part of the view counts. A camera looking straight down leaves a
        // zero vector, and the stick is then used unturned.
        const Vector3 view = Normalised(Vector3(currentBalanceCamera->direction.x, 0.0f, currentBalanceCamera->direction.z));
        if (view.SquaredLength() > 0.0f)
        {
            const float angle = std::acos(Math::Clamp(view.DotProduct(Vector3::Z_AXIS), -1.0f, 1.0f));
            // acos gives no sign, so the cross product supplies it. For a view along +X the
            // product points down and the angle stays +90 degrees, which turns a stick pushed up,
            // (0, 0, 1), into +X, away from the camera.
            stick = TurnedAboutY(stick, view.UnitCrossProduct(Vector3::Z_AXIS).y > 0.0f ? -angle : angle);
        }
    }
    // A stick at full strength 60 degrees off the ledge gives 0.5. The clamp covers sticks whose
    // diagonal is longer than 1.
    accelerationInput = Math::Clamp(stick.DotProduct(along), -1.0f, 1.0f);
}

void BalanceSideTrigger::UpdateBalanceMove(float dt)
{
    Player* player = Player::singletonPointer;
    // Counts down only while the player moves. It starts at 0, so the first movement of the first
    // walk brings a crack straight away.
    randomCrackTimer -= dt;
    if (randomCrackTimer < 0.0f)
    {
        SoundEngine::Instance().PlayEvent(randomCrackSoundName.c_str(),
                                          player != nullptr ? player->GetPosition() : GetPosition());
        randomCrackTimer = CRACK_MIN_INTERVAL + CRACK_INTERVAL_SPREAD * Random::Unit();
    }
    if (accelerationInput == 0.0f)
    {
        SetState(STATE_BALANCE_IDLE);
        return;
    }
    const float sign = accelerationInput > 0.0f ? 1.0f : -1.0f;
    const SideAnimation loop = sign > 0.0f ? SIDE_LOOP : SIDE_LOOP_BACK;
    PlayerAnimationController* animations = player != nullptr ? player->animationController : nullptr;
    if (animations != nullptr)
    {
        // Forced, it would start again every frame: only a change of direction plays it.
        if (animations->GetCurrentStartAnimation() != SideAnimationId(loop))
            PlaySideAnimation(loop);
        // Speed is controlled through the animation: a half-pushed stick plays it at half rate,
        // and the step below is taken from its motion.
        animations->SetAnimationSpeed(std::fabs(accelerationInput));
    }
    // The distance covered comes from the animation's own movement, which keeps the feet in step
    // with the ground. Without an animation controller the player does not advance.
    const float step = animations != nullptr ? animations->GetFrameMotion().Length() : 0.0f;
    if (useSpline)
    {
        // A step of 0.05 on a spline of length 10 changes the parameter by 0.005. The clamp lets a
        // backward step land on exactly 0, which the equality test below depends on.
        playerPositionOnSpline =
            Math::Clamp(playerPositionOnSpline + sign * step / spline.GetTotalArcLength(), 0.0f, 1.0f);
        if (player != nullptr)
            player->ForcePosition(SnapToGround(spline.GetPosition(playerPositionOnSpline)));
        TurnAlongSpline(playerPositionOnSpline);
        // On a spline of length 20 this is reached 0.02 before the end.
        if (playerPositionOnSpline >= SPLINE_END)
        {
            movedBack = false;
            SetState(STATE_SWITCHFROMCONTEXT);
        }
        else if (playerPositionOnSpline == 0.0f)
        {
            movedBack = true;
            SetState(STATE_SWITCHFROMCONTEXT);
        }
        return;
    }
    // An offset from startPosition that grows by signed steps. The position is rebuilt from it
    // each frame, without the ground snapping used on a spline.
    positionVector += sign * step * movementDirection;
    if (player != nullptr)
        player->ForcePosition(startPosition + positionVector);
    const Vector3 at = player != nullptr ? player->GetPosition() : startPosition + positionVector;
    // Both sides are squared: on a ledge of 6 the walk succeeds once the offset reaches 36. If
    // start and target coincide, it succeeds on the first moving update.
    if (positionVector.SquaredLength() >= distanceToTarget)
    {
        movedBack = false;
        SetState(STATE_SWITCHFROMCONTEXT);
    }
    // The margin is a distance: added to the squared length it would be far too small on a long ledge.
    else if ((at - targetPosition).Length() > std::sqrt(distanceToTarget) + BACK_MARGIN)
    {
        // On a ledge of 6 this needs the player to be more than 6.1 from the target.
        movedBack = true;
        SetState(STATE_SWITCHFROMCONTEXT);
    }
}

// Runs once on entry. The stop animation started here carries the sync point that
// SwitchFromContext waits for, while the mini-game count is lowered without waiting.
void BalanceSideTrigger::PrepareSwitchFromContext()
{
    PlaySideAnimation(SIDE_STOP);
    LeaveMinigame();
}

// Called on each update, but does nothing until the stop animation has reported its end.
void BalanceSideTrigger::SwitchFromContext()
{
    if (!balanceStopEnded)
        return;
    Player* player = Player::singletonPointer;
    startMinigame = false;
    SetSyncListener(false);
    if (player != nullptr && player->animationController != nullptr)
        player->animationController->PlayAnimation(PlayerAnimationController::ANIM_IDLE, true);
    preloadModule.Deactivate(false);
    if (movedBack)
    {
        // The player goes behind the start, away from the target. With the start at z = 0 and the
        // target at z = 6 that is z = -0.2, before snapping, and he faces the way the trigger
        // itself does.
        PlacePlayer(SnapToGround(startPosition + STEP_OFF_DISTANCE * Normalised(startPosition - targetPosition)),
                    Math::GetAngleY(GetRotation()));
        SendMinigameEvent(MinigameSupport::MINIGAME_FAILED);
    }
    else
    {
        PlacePlayer(SnapToGround(targetPosition), Math::GetAngleY(targetRotation));
        SendMinigameEvent(MinigameSupport::MINIGAME_SUCCEEDED);
    }
    // Follows the success or failure event, so a listener knows the outcome before it hears of the
    // end.
    SendMinigameEvent(MinigameSupport::MINIGAME_ENDED);
    movedBack = false;
    if (player != nullptr)
        player->LeaveContextActionState(PlayerStateMachine::STATE_MOVEMENT);
    ReleaseCamera();
    // Tells UpdateIdle to reset the chase camera.
    switchedFromContext = true;
    // From here on Update neither reads the stick nor checks for death on this trigger's behalf.
    startedContextAction = false;
    if (player != nullptr)
        player->speedFactor = 1.0f;
    SetState(STATE_IDLE);
}

// Waits first for the fall animation and then for the fade to reach 0, returning early each time.
// The clean-up below therefore happens while the screen is faded out.
void BalanceSideTrigger::UpdateFinish(float)
{
    if (!finishAnimationEnded)
        return;
    ScreenFader& fader = ScreenFader::Instance();
    fader.Fade(0.0f, fadeOutTime);
    if (fader.GetAlpha() != 0.0f)
        return;
    stayBlackTimer = 0.0f;
    fader.Fade(1.0f, 1.0f);
    startMinigame = false;
    SetSyncListener(false);
    Player* player = Player::singletonPointer;
    if (player != nullptr)
        player->LeaveContextActionState(PlayerStateMachine::STATE_MOVEMENT);
    ReleaseCamera();
    startedContextAction = false;
    finishAnimationEnded = false;
    // The count would otherwise stay raised after a death.
    LeaveMinigame();
    // Comes after the context state and camera are released, so the player dies as an ordinary
    // player and not as one still held by the ledge.
    if (player != nullptr)
        player->KillPlayer(false);
    SetState(STATE_IDLE);
}
