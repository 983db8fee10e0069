/*
 * Runs a shaking minigame in which the rate of two motion inputs sets how fast the player's
 * animation moves them along a spline. SwitchToContext takes the controls, the prepare state
 * passes straight on to the action state, and UpdateAction then steers, measures the shaking, sets
 * the animation speed and moves the player each frame. Passing path nodes comes back as events:
 * OnEvent marks the win at the last node, and UpdateAction turns that mark, or too much slow time,
 * into the finish state. BeginFinish reports the result and SwitchFromContext returns the
 * controls. The paused and force_start parameters are polled once per update.
 */
#include "Game/GameElements/Triggers/TruckQuickTrigger.h"

#include "Game/HUD/Hud.h"
#include "Game/Input/ShakeMotionInput.h"
#include "Game/Physics/Physics.h"
#include "Game/Player/Player.h"
#include "Game/Player/PlayerAnimationController.h"
#include "Library/AnimationSystem/AnimationLibrary.h"
#include "Library/AnimationSystem/AnimationSequence.h"
#include "Library/AnimationSystem/AnimationSyncPoint.h"
#include "Library/AnimationSystem/AnimationSystem.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Math.h"

#include <algorithm>
#include <cstring>

static FactoryRegister<GameElement, TruckQuickTrigger> registerTruckQuickTrigger("TruckQuickTrigger");

namespace
{
constexpr const char* TRUCK_PLAYER_LIBRARY = "PC";

// A sequence of the player's library, or null.
AnimationSequence* TruckPlayerSequence(const char* name)
{
    // The name can come straight from GetCurrentStartSequence, so null is answered here before any
    // lookup.
    if (name == nullptr)
        return nullptr;
    const AnimationLibrary* library = AnimationSystem::Instance().GetLibrary(TRUCK_PLAYER_LIBRARY);
    return library != nullptr ? library->GetSequence<AnimationSequence>(name) : nullptr;
}

void TruckPlayAnimation(Player& player, PlayerAnimationController::AnimationId id, bool force)
{
    if (player.animationController != nullptr)
        player.animationController->PlayAnimation(id, force);
}

} // namespace

TruckQuickTrigger::TruckQuickTrigger()
    : shakeMotionWR(std::make_unique<ShakeMotionInput>(ShakeMotionInput::AXIS_Y, ShakeMotionInput::CONTROLLER_WIIMOTE)),
      shakeMotionNC(std::make_unique<ShakeMotionInput>(ShakeMotionInput::AXIS_Y, ShakeMotionInput::CONTROLLER_NUNCHUK)),
      spline(this, false, Vector3::ZERO, Vector3::Z_AXIS)
{
    // The ids must match the Parameter enum, since the rest of the class reads and sets the values
    // by id.
    parameters.AddParameter("paused", false, PARAM_PAUSED);
    parameters.AddParameter("force_start", false, PARAM_FORCE_START);
}

TruckQuickTrigger::~TruckQuickTrigger()
{
    HideShakeGesture();
}

void TruckQuickTrigger::Update(float deltaTime)
{
    // The base goes first, so an action update in this frame still sees wasPaused as the previous
    // frame left it; UpdateAction relies on that.
    QuicktimeEventWithGesture::Update(deltaTime);
    CheckParamsChanged();
}

void TruckQuickTrigger::CheckParamsChanged()
{
    const bool paused = IsPaused();
    // Only a change of the parameter acts. Keeping the speed again in a later paused frame would
    // store the 0 set here, and the run would resume standing still.
    if (paused != wasPaused)
    {
        wasPaused = paused;
        Player* player = Player::singletonPointer;
        AnimationSequence* current =
            player != nullptr ? TruckPlayerSequence(AnimationSystem::Instance().GetCurrentStartSequence(player->GetModel()))
                              : nullptr;
        if (current != nullptr)
        {
            if (paused)
            {
                backupSpeed = current->GetSpeed();
                current->SetSpeed(0.0f);
            }
            else
            {
                current->SetSpeed(backupSpeed);
            }
        }
    }
    // Cleared whether or not TryStart began a run, so that one request makes one attempt instead
    // of one per frame.
    if (parameters.GetBool(PARAM_FORCE_START))
    {
        TryStart();
        parameters.SetValue(PARAM_FORCE_START, false);
    }
}

void TruckQuickTrigger::SwitchToContext()
{
    QuicktimeEventWithGesture::SwitchToContext();
    if (Player* player = Player::singletonPointer)
        player->EnterContextActionState(false);
    // A path end reached in an earlier run must not finish this one in its first frame.
    shouldFinish = false;
}

void TruckQuickTrigger::BeginPrepare()
{
    prepareAnimationEnded = false;
}

void TruckQuickTrigger::UpdatePrepare(float)
{
    SetState(STATE_ACTION);
}

void TruckQuickTrigger::BeginAction()
{
    // No legend: the shake gesture shows what to do.
    runTimer = 0.0f;
    succesful = false;
    // The serialized limits are copied to working values here, so a change to them takes effect
    // with the next run.
    necessaryInputsPerSecond = firstPartNecessaryInputsPerSecond;
    maximumTimeBelowNecessaryInputs = firstPartMaximumTimeBelowNecessaryInputs;
    belowNecessaryInputsTimer = 0.0f;
    for (ShakeMotionInput* shake : {shakeMotionWR.get(), shakeMotionNC.get()})
    {
        shake->Start();
        shake->Pause(false);
    }
    oldT = 0.0f;
}

void TruckQuickTrigger::HideShakeGesture()
{
    // The flag says that this trigger put the gesture up. Without it, a reset or destruction would
    // also hide a gesture shown by something else.
    if (!shakeLegendAdded)
        return;
    Hud::Instance().HideGesture(true);
    shakeLegendAdded = false;
}

void TruckQuickTrigger::UpdateAction(float dt)
{
    const bool paused = IsPaused();
    if (!paused && !shakeLegendAdded)
    {
        Hud::Instance().ShowGesture(GESTURETYPE_WIGGLE, true);
        shakeLegendAdded = true;
    }
    if (paused)
    {
        HideShakeGesture();
        // Held at 0 only once the speed before the pause was kept (the pause
        // is seen after this frame's run), so that resuming gets that back.
        if (Player* player = Player::singletonPointer)
            if (player->animationController != nullptr && wasPaused)
                player->animationController->SetAnimationSpeed(0.0f);
        return;
    }
    Player* player = Player::singletonPointer;
    const float length = spline.GetTotalArcLength();
    // Steer divides by the length, so a path without length gets neither steering nor node events.
    if (player != nullptr && length > 0.0f)
    {
        const float s = spline.GetClosestPointOnSpline(player->GetPosition());
        Steer(*player, s, length);
        // The spline position s runs from 0 to 1, while oldT and d are distances along the path.
        // With a length of 40 and s at 0.25, d is 10; if oldT was 8, the nodes between 8 and 10
        // are reported.
        const float d = s * length;
        // Walking back must neither lose progress nor report passed nodes again.
        if (d > oldT)
        {
            spline.TriggerPathNodeEvent(oldT, d);
            oldT = d;
        }
    }
    shakeMotionWR->Update(dt);
    shakeMotionNC->Update(dt);
    runTimer += dt;
    // The smaller of the two rates counts, so shaking one controller hard does not make up for
    // holding the other still.
    const float rate = ShakeMotionInput::GetSmallerInputsPerSecond(shakeMotionWR.get(), shakeMotionNC.get());
    // The timer is not set back when the rate recovers. With a limit of 2 seconds, slow spells of
    // 1.2 and 0.9 seconds lose the run even with fast shaking between them.
    if (rate < necessaryInputsPerSecond)
        belowNecessaryInputsTimer += dt;
    bool walking = false;
    speed = SpeedForRate(rate, walking);
    if (player != nullptr)
        TruckPlayAnimation(*player, walking ? PlayerAnimationController::ANIM_WALK
                                            : PlayerAnimationController::ANIM_MINIGAME_RUNNING,
                           false);
    // The speed is set on the library's sequence itself, not on the player, so it outlasts the
    // run; BeginFinish puts the running sequence back to 1.
    if (AnimationSequence* sequence = TruckPlayerSequence(walking ? "walk" : "mini_running"))
        sequence->SetSpeed(speed);
    if (belowNecessaryInputsTimer > maximumTimeBelowNecessaryInputs)
    {
        succesful = false;
        SetState(STATE_FINISH);
    }
    if (shouldFinish)
        SetState(STATE_FINISH);
    // Comes after the steering, so the motion follows this frame's heading. It also runs in the
    // frame that asks for the finish.
    if (player != nullptr)
        Move(*player);
}

float TruckQuickTrigger::SpeedForRate(float rate, bool& walking) const
{
    // With the default values a rate of 4 gives 0.5 + 0.125 * 4 = 1.0, a run. A rate of 2 gives
    // 0.75, which is below the walk limit, so the walk plays at 1.05. From a rate of 12 on, the
    // run stays at 2.0.
    const float run = std::min(minPlayerSpeed + maxPlayerSpeedFactor * rate, maxPlayerSpeed);
    walking = run < WALK_SPEED_LIMIT;
    return walking ? run + WALK_SPEED_BOOST : run;
}

void TruckQuickTrigger::Steer(Player& player, float s, float length)
{
    // The lookahead is a distance and is turned into a share of the path: on a length of 20 it is
    // 0.1, so from s = 0.5 the player heads for 0.6. Over the last 2 units the heading is left as
    // it is.
    const float ahead = std::min(s + STEERING_LOOKAHEAD / length, 1.0f);
    if (ahead >= 1.0f)
        return;
    Vector3 toward = spline.GetPosition(ahead) - player.GetPosition();
    // A target at the player's own position gives no direction and could not be normalized.
    if (toward.SquaredLength() <= Math::FLOAT_EPSILON)
        return;
    toward.Normalize();
    const float yaw = Math::GetAngleY(toward);
    player.ForceAngleY(yaw);
    player.SetRotation(Quaternion(Vector3::Y_AXIS, yaw));
}

void TruckQuickTrigger::Move(Player& player)
{
    // The animation's own motion carries the player, which is why changing the sequence speed
    // changes the running speed. Without a controller the player stays in place.
    const Vector3 motion =
        player.animationController != nullptr ? player.animationController->GetFrameMotion() : Vector3::ZERO;
    Vector3 at = player.GetPosition() + player.GetRotation() * motion;
    const Vector3 up(0.0f, GROUND_RAY_HALF_LENGTH, 0.0f);
    RaycastResult hit;
    // The ray runs from one unit above the new position to one unit below it, so the player
    // follows slopes and steps within that range. When nothing static is hit, the height from the
    // motion stays.
    if (Physics::Instance().FindFirstIntersection(at + up, at - up, hit, Physics::COLLISION_FILTER_STATIC))
        at = hit.collisionPoint;
    player.ForcePosition(at);
}

void TruckQuickTrigger::OnEvent(const GameEvent& event)
{
    QuicktimeEventWithGesture::OnEvent(event);
    // The last node is the one whose number equals the node count: on a path of 5 nodes, only a
    // parameter of 5 wins.
    if (event.type == GameEvent::TYPE_PATH_NODE_REACHED &&
        event.parameter.GetInt() == static_cast<int>(spline.GetNodeCount()))
    {
        // Only a mark: UpdateAction changes the state itself, after the rest of its frame's work.
        shouldFinish = true;
        if (forceIdleOnFinish)
            if (Player* player = Player::singletonPointer)
                TruckPlayAnimation(*player, PlayerAnimationController::ANIM_IDLE, true);
        succesful = true;
    }
}

void TruckQuickTrigger::BeginFinish()
{
    HideShakeGesture();
    shakeMotionWR->Stop();
    shakeMotionNC->Stop();
    // The result was settled before this state began, by OnEvent for a win or by UpdateAction for
    // a loss.
    SendMinigameEvent(succesful ? MINIGAME_SUCCEEDED : MINIGAME_FAILED);
    finishAnimationEnded = false;
    AnimationSequence* running = TruckPlayerSequence("mini_running");
    if (running != nullptr && running->IsPlaying())
        running->SetSpeed(1.0f);
}

void TruckQuickTrigger::UpdateFinish(float)
{
    // A pause also holds the hand-back of the controls until the run is resumed.
    if (!IsPaused())
        SetState(STATE_SWITCHFROMCONTEXT);
}

void TruckQuickTrigger::SwitchFromContext()
{
    QuicktimeEventWithGesture::SwitchFromContext();
    if (Player* player = Player::singletonPointer)
        player->LeaveContextActionState(PlayerStateMachine::STATE_MOVEMENT);
}

void TruckQuickTrigger::Notify(AnimationSyncPoint* syncPoint, AnimationSyncPointInfo*)
{
    // The parameter is checked for null first because strcmp must not be given a null pointer.
    if (syncPoint == nullptr || syncPoint->GetType() != AnimationSyncPoint::ASPT_FINISH_SPECIAL_ANIMATION ||
        syncPoint->GetParameter() == nullptr)
        return;
    if (std::strcmp(syncPoint->GetParameter(), "prepare") == 0)
        prepareAnimationEnded = true;
    else if (std::strcmp(syncPoint->GetParameter(), "finish") == 0)
        finishAnimationEnded = true;
}

void TruckQuickTrigger::Reset()
{
    QuicktimeEventWithGesture::Reset();
    ResetRun();
}

void TruckQuickTrigger::ResetRun()
{
    oldT = 0.0f;
    parameters.SetValue(PARAM_PAUSED, false);
    parameters.SetValue(PARAM_FORCE_START, false);
    // Cleared together with the parameter, so that the next check sees no change and leaves the
    // animation speed alone.
    wasPaused = false;
    // Outside the idle state the player may still be held in the context action, so the controls
    // are given back here.
    if (GetState() != STATE_IDLE)
        SwitchFromContext();
    HideShakeGesture();
}

void TruckQuickTrigger::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("TruckQuickTrigger", name);
    serializer->Update("max Time below Inputs", &firstPartMaximumTimeBelowNecessaryInputs);
    serializer->Update("necessary Inputs per second", &firstPartNecessaryInputsPerSecond);
    spline.Serialize(serializer, name);
    serializer->Update("minPlayerSpeed", &minPlayerSpeed);
    serializer->Update("player speed factor", &maxPlayerSpeedFactor);
    serializer->Update("maxPlayerSpeed", &maxPlayerSpeed);
    serializer->Update("Force idle on finish", &forceIdleOnFinish);
    QuicktimeEventWithGesture::Serialize(serializer, name);
    serializer->SectionEnd();
}

void TruckQuickTrigger::SerializeSaveData(Serializer* serializer, const char* name)
{
    serializer->Section("TruckQuickTrigger", name);
    QuicktimeEventWithGesture::SerializeSaveData(serializer, name);
    serializer->SectionEnd();
    // Runs after the base has read its data, because ResetRun acts on the state found at that
    // point. Writing a save must not disturb a run in progress.
    if (serializer->IsReading())
        ResetRun();
}

unsigned TruckQuickTrigger::GetNumPositionableSubObjects() const
{
    // Count, setter and getter must all use the same spline, since the count bounds the indices of
    // the other two.
    return GetNumPathSubObjects(spline);
}

void TruckQuickTrigger::SetSubPosition(const Vector3& position, unsigned index)
{
    SetPathSubPosition(spline, position, index);
}

Vector3 TruckQuickTrigger::GetSubPosition(unsigned index) const
{
    return GetPathSubPosition(spline, index);
}
