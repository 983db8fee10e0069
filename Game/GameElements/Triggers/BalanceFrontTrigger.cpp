/*
 * Runs the beam walk as a state machine that Update advances. Volume events arm startMinigame;
 * UpdateIdle then offers the prompt, SwitchToContext takes over the player, camera and listener,
 * and UpdateAction runs each frame until the target distance or a fall. A fall waits in
 * STATE_FINISH for the animation's sync point and the fade; both endings pass through
 * SwitchFromContext, which hands control back. The methods share imbalance, negative to the left
 * and positive to the right: input, wind and growth change it, and HandleAnimations turns it into
 * leaning, toppling or falling. Reset cuts a running game short.
 */
#include "Game/GameElements/Triggers/BalanceFrontTrigger.h"

#include "Game/GameElements/Triggers/MinigameSupport.h"
#include "Game/Gameplay/WindSystem.h"
#include "Game/HUD/Hud.h"
#include "Game/Player/Player.h"
#include "Game/Player/PlayerAnimationController.h"
#include "Library/AnimationSystem/AnimationSystem.h"
#include "Library/Debug/Debug.h"
#include "Library/Debug/RunAccount.h"
#include "Library/GameElements/CameraElement.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Graphics/Granny/AnimationTracker.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Input/InputController.h"
#include "Library/Main/CastManager.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Math.h"
#include "Library/Sound/SoundEngine.h"
#include "Library/Text/TextManager.h"

#include <cmath>

static FactoryRegister<GameElement, BalanceFrontTrigger> registerBalanceFrontTrigger("BalanceFrontTrigger");

namespace
{
constexpr float BALANCE_CAMERA_BLEND_TIME = 0.5f;
constexpr float HEAD_LEAN_PER_TILT = 60.0f;
// Beyond the limit the imbalance is held here while toppling.
constexpr float TOPPLE_LIMIT = 1.3f;
// Below 1, where toppling starts, so the clamp in UpdateAction leaves room for the wind and growth
// added later in the same update.
constexpr float SAFE_AREA_LIMIT = 0.9f;
// The remote level (no forward tilt) still moves the imbalance this much.
constexpr float STANDING_BALANCE_SHARE = 0.8f;
constexpr float TUTORIAL_SIDE_TILT = 0.35f;
// Compared with the pace, which is twice the tilt, so a tilt of 0.25 is enough.
constexpr float TUTORIAL_FORWARD_TILT = 0.5f;
constexpr float TUTORIAL_STEP_TIME = 2.0f;
constexpr float WIND_THRESHOLD = 0.6f;
constexpr float WIND_RANGE = 0.4f;

// Walking needs a tilt beyond this; once walking any tilt keeps the slowest pace.
constexpr float START_TILT = 0.2f;
constexpr float SLOWEST_PACE = 0.2f;

// The run account's line of the balance: a topple begun, a recovery, a fall.
void NoteBalance(const GameElement& beam, const char* what, float imbalance)
{
    RunAccount& account = RunAccount::Instance();
    if (account.IsEnabled())
        account.Note(String::Create("balance %s: %s, imbalance %.2f",
                                    beam.GetName() != nullptr ? beam.GetName() : "?", what,
                                    static_cast<double>(imbalance))
                         .c_str());
}

void StopTracker(AnimationTracker* tracker)
{
    if (tracker != nullptr && tracker->IsActive())
        tracker->Stop();
}

void RunTracker(AnimationTracker* tracker, float weight)
{
    if (tracker == nullptr)
        return;
    // HandleAnimations calls this each frame, so a track already running is only given its new
    // weight; starting it again would throw it back to its beginning.
    if (!tracker->IsActive())
    {
        tracker->StartForward();
        tracker->SetLoopCount(0);
    }
    tracker->SetWeight(weight);
}

void WeighTrack(AnimationTracker* track, float weight)
{
    if (track != nullptr)
        track->SetWeight(weight);
}
} // namespace

// ---- The camera ---------------------------------------------------------------------------------

void BalanceFrontTrigger::AddCameraToCast()
{
    if (balanceFrontCamera != nullptr)
        return;
    balanceFrontCamera = new CameraElement();
    balanceFrontCamera->SetName(CAMERA_NAME);
    CastManager::Instance().AddToCast("Global", balanceFrontCamera, CAMERA_NAME);
}

void BalanceFrontTrigger::RemoveCamera()
{
    if (balanceFrontCamera == nullptr)
        return;
    // Taken out of the cast before the delete, so that the cast is not left with a dead pointer;
    // the null afterwards lets AddCameraToCast make a new one.
    CastManager::Instance().RemoveFromCast("Global", balanceFrontCamera);
    delete balanceFrontCamera;
    balanceFrontCamera = nullptr;
}

// ---- Element ------------------------------------------------------------------------------------

BalanceFrontTrigger::~BalanceFrontTrigger()
{
    SetSyncListener(false);
}

void BalanceFrontTrigger::SetSyncListener(bool on)
{
    MinigameSupport::SetSyncListener(*this, isSyncListener, on);
}

void BalanceFrontTrigger::SendEvent(GameEvent::Type type, int code)
{
    MinigameSupport::SendEvent(*this, type, code);
}

void BalanceFrontTrigger::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("BalanceTrigger", name);
    TriggerElement::Serialize(serializer, name);
    serializer->Update("targetPosition", &targetPosition);
    serializer->Update("targetRotation", &targetRotation);
    serializer->Section("Balance Parameters", "Unknown");
    serializer->Update("startMinImbalance", &startMinImbalance);
    serializer->Update("startMaxImbalance", &startMaxImbalance);
    serializer->Update("imbalanceGainRatio", &imbalanceGainRatio);
    serializer->Update("fadeOutTime", &fadeOutTime);
    serializer->Update("respawnDelay", &respawnDelay);
    // The two balance factors and the wind factor are static: a value read for one beam holds for
    // every beam.
    serializer->Update("wiiBalanceFactor", &wiiBalanceFactor);
    serializer->Update("windowsBalanceFactor", &windowsBalanceFactor);
    serializer->Update("speedFactor", &speedFactor);
    serializer->Update("Wind Factor", &windFactor);
    serializer->Update("Use Savegame", &shouldSaveAndLoad);
    serializer->Update("Tutorial Mode", &tutorialMode);
    serializer->Update("Safe Area Start", &safeAreaBeginning);
    serializer->Update("Safe Area End", &safeAreaEnd);
    serializer->Update("Wind ", &windDirection);
    serializer->SectionEnd();
    preloadModule.Serialize(serializer, name);
    serializer->SectionEnd();
}

void BalanceFrontTrigger::SetSubPosition(const Vector3& position, unsigned index)
{
    if (index == 1)
        targetPosition = position;
    else
        TriggerElement::SetSubPosition(position, index);
}

void BalanceFrontTrigger::SetSubRotation(const Quaternion& rotation, unsigned index)
{
    if (index == 1)
        targetRotation = rotation;
    else
        TriggerElement::SetSubRotation(rotation, index);
}

Vector3 BalanceFrontTrigger::GetSubPosition(unsigned index) const
{
    return index == 1 ? targetPosition : TriggerElement::GetSubPosition(index);
}

Quaternion BalanceFrontTrigger::GetSubRotation(unsigned index) const
{
    return index == 1 ? targetRotation : TriggerElement::GetSubRotation(index);
}

void BalanceFrontTrigger::Update(float deltaTime)
{
    TriggerShape::Update(deltaTime);
    if (startedContextAction)
        if (Player* player = Player::singletonPointer)
            MinigameSupport::ResetChaseCamera(player->GetCurrentCamera());
    preloadModule.Update(deltaTime);
    UpdateMachine(deltaTime);
}

void BalanceFrontTrigger::OnEvent(const GameEvent& event)
{
    switch (event.type)
    {
    case GameEvent::TYPE_INIT:
        if (Player* player = Player::singletonPointer)
            RegisterNotify(this, player);
        break;
    case GameEvent::TYPE_TRIGGERENTER:
        startMinigame = true;
        break;
    case GameEvent::TYPE_TRIGGERINSIDE:
        // After a fall startMinigame is cleared while the player may still be in the volume, where
        // no new enter event would come; being inside arms it again. A running game is left alone.
        if (!startedContextAction && !startMinigame)
            startMinigame = true;
        break;
    case GameEvent::TYPE_TRIGGERLEAVE:
        // UpdateAction does not look at this flag, so walking out of the volume along the beam
        // does not end a running game.
        startMinigame = false;
        break;
    default:
        break;
    }
    TriggerElement::OnEvent(event);
}

void BalanceFrontTrigger::Notify(AnimationSyncPoint* syncPoint, AnimationSyncPointInfo*)
{
    // The fall's end is known only from this sync point: without a "finish" the beam stays in
    // STATE_FINISH until Reset.
    if (syncPoint == nullptr || syncPoint->GetType() != AnimationSyncPoint::ASPT_FINISH_SPECIAL_ANIMATION)
        return;
    if (syncPoint->ParameterEquals("prepare"))
        prepareAnimationEnded = true;
    else if (syncPoint->ParameterEquals("finish"))
        finishAnimationEnded = true;
}

void BalanceFrontTrigger::PopCamera(bool interpolate)
{
    if (balanceFrontCamera == nullptr)
        return;
    if (Camera* camera = balanceFrontCamera->GetCamera())
        CameraManager::Instance().PopCamera(camera, interpolate, interpolate ? BALANCE_CAMERA_BLEND_TIME : 0.0f,
                                            MinigameSupport::CAMERA_MAX_ANGLE, 0.0f, 0.0f);
    balanceFrontCamera->SetActive(false);
}

void BalanceFrontTrigger::LeaveMinigame()
{
    // Gives back the one count SwitchToContext added, and stops at 0 so that a surplus call cannot
    // make it negative.
    if (Player* player = Player::singletonPointer)
        if (player->isInMinigame > 0)
            --player->isInMinigame;
}

void BalanceFrontTrigger::Reset()
{
    TriggerElement::Reset();
    if (startedContextAction)
    {
        startedContextAction = false;
        SetSyncListener(false);
        if (Player* player = Player::singletonPointer)
        {
            player->LeaveContextActionState(PlayerStateMachine::STATE_MOVEMENT);
            player->EnableFootsteps(true, true);
        }
        succeeded = false;
        PopCamera(false);
        // The game's count goes with it, or the player would stay in a mini-game.
        LeaveMinigame();
        SetState(STATE_IDLE);
    }
    // Cleared even when no game runs: a "finish" left from an earlier fall would let the next one
    // skip its animation.
    prepareAnimationEnded = false;
    finishAnimationEnded = false;
    imbalance = 0.0f;
}

bool BalanceFrontTrigger::States(StateMachineEvent event, unsigned state, float dt)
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
        if (enter)
            SwitchToContext();
        return enter;
    case STATE_PREPARE:
        if (update)
            SetState(STATE_ACTION);
        return update;
    case STATE_ACTION:
        if (enter)
            BeginAction();
        else if (update)
            UpdateAction(dt);
        return enter || update;
    case STATE_FINISH:
        if (update)
            UpdateFinish(dt);
        return update;
    case STATE_SWITCHFROMCONTEXT:
        if (enter)
            SwitchFromContext();
        return enter;
    default:
        return false;
    }
}

// ---- The game -----------------------------------------------------------------------------------

bool BalanceFrontTrigger::IsPlayerFacingTarget() const
{
    const Player* player = Player::singletonPointer;
    // Measured along the line from the volume to the target, not from the player, so where he
    // stands in the volume does not matter.
    return player != nullptr && MinigameSupport::IsFacing(player->GetDirection(), targetPosition - GetPosition());
}

void BalanceFrontTrigger::UpdateIdle()
{
    Player* player = Player::singletonPointer;
    // The button is read only after all these tests, so pressing A without the prompt starts
    // nothing. A player already in a context action is refused, so this game cannot start on top
    // of another.
    if (!startMinigame || player == nullptr || !player->IsAllowedToStartMinigame() || !IsPlayerFacingTarget() ||
        player->stateMachine->currentState == PlayerStateMachine::STATE_CONTEXTACTION)
        return;
    Hud::Instance().DisplayAButton(TextManager::Instance().GetText(PROMPT_TEXT_ID, 0), 0.0f, false);
    if (InputController::Instance().ReadInput(MinigameSupport::INPUT_A_PRESSED, 0) != 0.0f)
        SetState(STATE_SWITCHTOCONTEXT);
}

void BalanceFrontTrigger::LookUpTrackers()
{
    // Looked up at each start, because the tracks belong to the model the player has at that
    // moment; playerModel must be set first.
    balanceLeft = MinigameSupport::FindTrack(playerModel, "Mini_balance_front_left");
    balanceRight = MinigameSupport::FindTrack(playerModel, "Mini_balance_front_right");
    balanceLeftIdle = MinigameSupport::FindTrack(playerModel, "Mini_balance_front_idle_left");
    balanceRightIdle = MinigameSupport::FindTrack(playerModel, "Mini_balance_front_idle_right");
    loopTrack = MinigameSupport::FindTrack(playerModel, "Mini_balance_front_loop");
    idleTrack = MinigameSupport::FindTrack(playerModel, "Mini_balance_front_idle");
}

void BalanceFrontTrigger::StopTrackers()
{
    StopTracker(balanceLeft);
    StopTracker(balanceRight);
    StopTracker(balanceLeftIdle);
    StopTracker(balanceRightIdle);
}

void BalanceFrontTrigger::SwitchToContext()
{
    Player* player = Player::singletonPointer;
    startedContextAction = true;
    // Success is assumed from the start; UpdateFinish takes it back after a fall, so reaching the
    // target needs no assignment.
    succeeded = true;
    if (player != nullptr)
    {
        player->EnterContextActionState(true);
        player->EnableFootsteps(false, true);
    }
    const Vector3 toTarget = targetPosition - GetPosition();
    // The squared length: a target 10 units away gives 100. UpdateAction compares it with another
    // square, which keeps the order and saves the root.
    distanceToTarget = toTarget.SquaredLength();
    rotationToTarget = Math::GetAngleY(toTarget);
    imbalance = 0.0f;
    playerModel = player != nullptr ? player->GetModel() : nullptr;
    LookUpTrackers();
    toppleTimer = 0.0f;
    oldInput = 0.0f;
    if (player != nullptr)
    {
        // Standing exactly on the volume's position, the player starts with a walked distance of
        // 0, since UpdateAction measures from that point.
        player->ForcePosition(GetPosition());
        player->ForceAngleY(rotationToTarget);
    }
    SetSyncListener(true);
    if (balanceFrontCamera != nullptr)
    {
        if (balanceFrontCamera->GetCamera() == nullptr)
            balanceFrontCamera->Create();
        balanceFrontCamera->SetActive(true);
        if (Camera* camera = balanceFrontCamera->GetCamera())
            CameraManager::Instance().PushCameraAndSetActive(camera, true, BALANCE_CAMERA_BLEND_TIME, 0,
                                                             MinigameSupport::CAMERA_MAX_ANGLE, 0.0f, 0.0f);
    }
    SendEvent(GameEvent::TYPE_MINIGAME_EVENT, MinigameSupport::MINIGAME_STARTED);
    tutorialTimer = 1.0f;
    hasSentLeftRightEvent = hasSentNeutralEvent = hasSentForwardEvent = false;
    SetState(STATE_ACTION);
    if (player != nullptr)
        ++player->isInMinigame;
}

void BalanceFrontTrigger::BeginAction()
{
    if (Player* player = Player::singletonPointer)
        if (player->animationController != nullptr)
            player->animationController->PlayAnimation(PlayerAnimationController::ANIM_IDLE, false);
    if (imbalance >= 0.0f)
    {
        RunTracker(balanceRight, imbalance);
        wasLastImbalanceLeft = false;
    }
    else
    {
        RunTracker(balanceLeft, -imbalance);
        wasLastImbalanceLeft = true;
    }
}

// The order counts: the player moves by the animation chosen in the last update, the goal test
// ends the game before input is read, and the imbalance takes tilt, clamp and wind before
// HandleAnimations adds growth and judges it. The forward value moves nobody directly: it sets the
// speed of the walk loop, whose root motion carries the player.
void BalanceFrontTrigger::UpdateAction(float dt)
{
    Player* player = Player::singletonPointer;
    if (player != nullptr)
        MinigameSupport::MoveByRootMotion(*player, rotationToTarget, dt);
    const float walked = player != nullptr ? (player->GetPosition() - GetPosition()).SquaredLength() : 0.0f;
    if (walked >= distanceToTarget)
    {
        StopTracker(balanceLeft);
        StopTracker(balanceRight);
        SetState(STATE_SWITCHFROMCONTEXT);
        return;
    }
    float forward = 0.0f;
    float side = 0.0f;
    HandleInputWii(dt, forward, side);
    // Both sides are squares, so the safe area fractions apply to squares too: on a beam of 10
    // units a safeAreaBeginning of 0.25 gives 25, which is 5 units walked. The defaults 0 and 1
    // never clamp, since reaching the full distance has already returned.
    if (walked < distanceToTarget * safeAreaBeginning || walked > distanceToTarget * safeAreaEnd)
        imbalance = Math::Clamp(imbalance, -SAFE_AREA_LIMIT, SAFE_AREA_LIMIT);
    if (forward <= 0.0f)
        wasInNeutralOnce = true;
    if (tutorialMode)
        HandleTutorial(dt, forward, side);
    else if (!wasInNeutralOnce)
        forward = 0.0f;
    // A player without life left cannot keep his balance: apart from tilt and wind, 0.1 becomes
    // 0.2, 0.4, 0.8 and 1.6 in four updates. Coming after the clamp, the doubling also works in
    // the safe area, where 0.9 becomes 1.8.
    if (player != nullptr && player->currentLife <= 0.0f)
        imbalance *= 2.0f;
    HandleWind(dt);
    HandleAnimations(forward, dt);
}

void BalanceFrontTrigger::HandleInputWii(float dt, float& forward, float& side)
{
    InputController& input = InputController::Instance();
    const float tilt = input.ReadInput(MinigameSupport::INPUT_REMOTE_ACCELERATION_Z, 0);
    // Starting needs more tilt than going on, so a tilt wavering around 0.2 does not switch
    // between walking and standing. A tilt of 0.1 gives 0 from a stand but 0.2 when already
    // walking; 0.3 gives 0.6, and 0.5 full pace.
    const float threshold = oldInput > 0.0f ? 0.0f : START_TILT;
    forward = tilt > threshold ? Math::Clamp(2.0f * tilt, SLOWEST_PACE, 1.0f) : 0.0f;
    // Kept before HandleTutorial or UpdateAction may set forward to 0, so the lower threshold
    // follows the remote and not the actual walk.
    oldInput = forward;
    side = input.ReadInput(MinigameSupport::INPUT_REMOTE_ACCELERATION_X, 0);
    if (Player* player = Player::singletonPointer)
        player->LeanHeadSideways(HEAD_LEAN_PER_TILT * side);
    // A positive side moves the imbalance to the left. With factor 8 and side 0.1, pace 0.5 moves
    // it by 0.4 a second and standing by 0.64, so at a slow walk the remote corrects less than at
    // a stand.
    imbalance -= dt * side * wiiBalanceFactor * (forward > 0.0f ? forward : STANDING_BALANCE_SHARE);
}

void BalanceFrontTrigger::HandleTutorial(float dt, float& forward, float side)
{
    // One step at a time, each sending its event once per game. In this first step forward is
    // forced to 0, so the player stands until he tilts sideways far enough, and the neutral flag
    // is kept down so that an early level reading does not count for the second step.
    if (!hasSentLeftRightEvent)
    {
        if (std::fabs(side) >= TUTORIAL_SIDE_TILT)
        {
            SendEvent(GameEvent::TYPE_MINIGAME_SUBACTION_EVENT, TUTORIAL_TILTED_SIDEWAYS);
            hasSentLeftRightEvent = true;
        }
        wasInNeutralOnce = false;
        forward = 0.0f;
        tutorialTimer = TUTORIAL_STEP_TIME;
    }
    else if (!hasSentNeutralEvent)
    {
        // For two seconds the flag that UpdateAction raises is lowered again, so the remote must
        // be level after the wait, not during it.
        if (tutorialTimer > 0.0f)
        {
            tutorialTimer -= dt;
            wasInNeutralOnce = false;
        }
        else if (wasInNeutralOnce)
        {
            SendEvent(GameEvent::TYPE_MINIGAME_SUBACTION_EVENT, TUTORIAL_HELD_LEVEL);
            hasSentNeutralEvent = true;
            tutorialTimer = TUTORIAL_STEP_TIME;
        }
    }
    else if (!hasSentForwardEvent)
    {
        if (tutorialTimer > 0.0f)
            tutorialTimer -= dt;
        else if (forward >= TUTORIAL_FORWARD_TILT)
        {
            SendEvent(GameEvent::TYPE_MINIGAME_SUBACTION_EVENT, TUTORIAL_TILTED_FORWARD);
            hasSentForwardEvent = true;
        }
    }
}

void BalanceFrontTrigger::HandleWind(float dt)
{
    // 2 means no wind, 0 pushes to the right and any other value to the left.
    if (windDirection == 2)
        return;
    const float strength = WindSystem::Instance().currentWindStrength;
    // Strength 0.8 with windFactor 0.25 gives 0.2 / 0.4 * 0.25 = 0.125 a second; from strength 1.0
    // on the push stays at 0.25. The clamp keeps weak wind from pushing backwards.
    const float push = Math::Clamp(strength - WIND_THRESHOLD, 0.0f, WIND_RANGE) / WIND_RANGE * windFactor;
    imbalance += windDirection == 0 ? push * dt : -push * dt;
}

void BalanceFrontTrigger::HandleAnimations(float forward, float dt)
{
    Player* player = Player::singletonPointer;
    PlayerAnimationController* animations = player != nullptr ? player->animationController : nullptr;
    auto play = [animations](PlayerAnimationController::AnimationId id)
    {
        if (animations != nullptr)
            animations->PlayAnimation(id, false);
    };
    // Beyond 1 neither is played, so they do not replace the topple animation chosen further down.
    if (std::fabs(imbalance) <= 1.0f)
    {
        if (forward > 0.0f)
        {
            play(PlayerAnimationController::ANIM_BALANCE_FRONT_LOOP);
            if (animations != nullptr)
                animations->SetAnimationSpeed(forward);
        }
        else
            play(PlayerAnimationController::ANIM_BALANCE_FRONT_IDLE);
    }
    // Perfect balance has no side to lean to, and growth multiplies the imbalance, so from 0 only
    // tilt or wind can start a drift.
    if (imbalance == 0.0f)
    {
        StopTrackers();
        return;
    }
    const bool right = imbalance > 0.0f;
    // Growth is in proportion to the imbalance: at 0.4 and ratio 0.5 it adds 0.2 a second, at 0.8
    // twice that. Standing still stops it, which gives the player time to correct.
    if (forward > 0.0f)
        imbalance += dt * imbalance * imbalanceGainRatio;
    const float v = std::fabs(imbalance);
    AnimationTracker* lean = right ? balanceRight : balanceLeft;
    AnimationTracker* leanIdle = right ? balanceRightIdle : balanceLeftIdle;
    if (v <= 1.0f)
    {
        if (toppleTimer > 0.0f)
            NoteBalance(*this, "recovered", imbalance);
        // Coming back within the limit clears the whole timer, so the topple time must pass in one
        // stretch.
        toppleTimer = 0.0f;
        StopTracker(right ? balanceLeft : balanceRight);
        StopTracker(right ? balanceLeftIdle : balanceRightIdle);
        if (forward > 0.0f)
        {
            StopTracker(leanIdle);
            RunTracker(lean, v);
            if (right)
                WeighTrack(loopTrack, 1.0f - v);
        }
        else
        {
            StopTracker(lean);
            RunTracker(leanIdle, v);
            if (right)
                WeighTrack(idleTrack, 1.0f - v);
        }
    }
    else if (toppleTimer <= toppleTime)
    {
        if (toppleTimer == 0.0f)
            NoteBalance(*this, right ? "toppling to the right" : "toppling to the left", imbalance);
        toppleTimer += dt;
        // Held at 1.3, the imbalance cannot run away while he topples: from there a side tilt of
        // 0.5 at a stand brings it back to 1 in about a tenth of a second at factor 8.
        imbalance = right ? std::fmin(imbalance, TOPPLE_LIMIT) : std::fmax(imbalance, -TOPPLE_LIMIT);
        StopTracker(lean);
        StopTracker(leanIdle);
        play(right ? PlayerAnimationController::ANIM_BALANCE_FRONT_RIGHT_TOPPLE
                   : PlayerAnimationController::ANIM_BALANCE_FRONT_LEFT_TOPPLE);
    }
    else
    {
        NoteBalance(*this, right ? "fell to the right" : "fell to the left", imbalance);
        if (player != nullptr)
            player->LeanHeadSideways(0.0f);
        StopTrackers();
        play(right ? PlayerAnimationController::ANIM_BALANCE_FRONT_RIGHT_FALL
                   : PlayerAnimationController::ANIM_BALANCE_FRONT_LEFT_FALL);
        SoundEngine::Instance().PlayEvent(FALL_SOUND, player != nullptr ? player->GetPosition() : GetPosition());
        SetState(STATE_FINISH);
    }
}

void BalanceFrontTrigger::UpdateFinish(float dt)
{
    // The test stops at its first part until the animation has ended, so the fade does not begin
    // during the fall.
    if (!finishAnimationEnded || !MinigameSupport::FadeOutAndHold(fadeOutTime, respawnDelay, stayBlackTimer, dt))
        return;
    succeeded = false;
    SetState(STATE_SWITCHFROMCONTEXT);
}

void BalanceFrontTrigger::SwitchFromContext()
{
    Player* player = Player::singletonPointer;
    StopTrackers();
    if (player != nullptr)
        player->LeanHeadSideways(0.0f);
    SetSyncListener(false);
    if (player != nullptr)
    {
        // After a fall he is left where he is, to be killed below.
        if (succeeded)
        {
            player->ForcePosition(targetPosition);
            player->ForceAngleY(Math::GetAngleY(targetRotation));
        }
        if (player->animationController != nullptr)
            player->animationController->PlayAnimation(PlayerAnimationController::ANIM_IDLE, false);
    }
    preloadModule.Deactivate(false);
    if (player != nullptr)
    {
        player->EnableFootsteps(true, true);
        player->LeaveContextActionState(PlayerStateMachine::STATE_MOVEMENT);
    }
    startedContextAction = prepareAnimationEnded = finishAnimationEnded = false;
    imbalance = 0.0f;
    PopCamera(succeeded);
    SendEvent(GameEvent::TYPE_MINIGAME_EVENT,
              succeeded ? MinigameSupport::MINIGAME_SUCCEEDED : MinigameSupport::MINIGAME_FAILED);
    SendEvent(GameEvent::TYPE_MINIGAME_EVENT, MinigameSupport::MINIGAME_ENDED);
    if (!succeeded)
    {
        // Death comes after the context is left and the events are sent, so the player is out of
        // the mini-game's control by then.
        if (player != nullptr)
            player->KillPlayer(false);
        startMinigame = false;
    }
    LeaveMinigame();
    SetState(STATE_IDLE);
}
