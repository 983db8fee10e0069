/*
 * Runs a flock of animated models along an editable path and, on top of it, a button-press game
 * judged by where the flock is on that path. Update polls two parameters: one runs the flight, the
 * other asks the base class to start the game, whose steps arrive through the Begin and Update
 * overrides. The two halves meet in flyTimeCounter, which moves the birds, gates drawing and tells
 * UpdateAction how far the swarm has come; zero means no flight. Serialize reads the settings,
 * corrects them and then builds the birds, so corrections have to come before Create.
 */
#include "Game/GameElements/Triggers/GhostbirdTrigger.h"

#include "Game/Assets/AssetManager.h"
#include "Game/GameElements/Triggers/MinigameSupport.h"
#include "Game/Player/Player.h"
#include "Game/Player/PlayerAnimationController.h"
#include "Library/Debug/Debug.h"
#include "Library/Debug/RunAccount.h"
#include "Library/Graphics/Granny/AnimationTracker.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannyScene.h"
#include "Library/Graphics/RenderStates.h"
#include "Library/Graphics/StandardTechniques.h"
#include "Library/Input/InputController.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Math.h"
#include "Library/Math/Random.h"

#include <algorithm>
#include <cmath>

static FactoryRegister<GameElement, GhostbirdTrigger> registerGhostbirdTrigger("GhostbirdTrigger");

namespace
{
// Shared by the path point and the reach test in UpdateAction, so both aim at the same spot; if
// they differed, the swarm could pass the point without ever coming within REACH_DISTANCE of the
// target.
const Vector3 GHOSTBIRD_PLAYER_POINT_OFFSET(0.0f, GhostbirdTrigger::PLAYER_POINT_HEIGHT, 0.0f);

// The rotation that turns `from` onto `to` (both unit); none when they are parallel.
Quaternion GhostbirdTurnOnto(const Vector3& from, const Vector3& to)
{
    Vector3 axis;
    float angle = 0.0f;
    Math::AxisAngleFromVectorRotation(from, to, axis, angle);
    // Without a usable axis there is nothing to normalise: dividing by a near-zero length would
    // put invalid numbers into the bird's rotation.
    if (axis.SquaredLength() <= Math::FLOAT_EPSILON)
        return Quaternion::IDENTITY;
    axis.Normalize();
    return Quaternion(axis, angle);
}

} // namespace

GhostbirdTrigger::GhostbirdTrigger() : path(this, false, Vector3::ZERO, Vector3::Z_AXIS)
{
    // The game is started from Update through PARAM_START_ACTION, so the automatic start is turned
    // off here.
    setToStartPosition = false;
    startAutomatically = false;
    parameters.AddParameter("startBirdAnim", false, PARAM_START_BIRD_ANIM);
    parameters.AddParameter("startAction", false, PARAM_START_ACTION);
}

GhostbirdTrigger::~GhostbirdTrigger()
{
    // The base's destructor no longer reaches this class's Destroy.
    Destroy();
}

void GhostbirdTrigger::Create()
{
    QuicktimeEventWithGesture::Create();
    if (deferCreate || modelFile.IsEmpty() || animationFile.IsEmpty())
        return;
    AssetManager& assets = AssetManager::Instance();
    // The name is derived from the animation file, so it is the same for each model and is worked
    // out once before the loop.
    const String trackerName = GrannyScene::CreateTrackerName(animationFile.c_str());
    // Birds are appended without clearing the list, so Destroy has to run before a rebuild, as
    // Serialize does. A count of zero builds none.
    for (int i = 0; i < numModels; ++i)
    {
        GrannyModel* model =
            assets.CreateGrannyModel(modelFile.c_str(), nullptr, GrannyScene::LOADFLAG_DEFAULT);
        GrannyAnimation* animation =
            model != nullptr ? assets.LoadGrannyAnimation(animationFile.c_str(), model, true) : nullptr;
        AnimationTracker* tracker = nullptr;
        if (animation != nullptr)
        {
            // An existing tracker for the clip is reused; one is added only when the lookup finds
            // none.
            tracker = model->GetAnimationTracker(trackerName.c_str(), true);
            if (tracker == nullptr)
                tracker = model->AddAnimationTracker(animation);
        }
        if (tracker == nullptr)
        {
            // The birds built so far fly without this one and the rest.
            delete model;
            break;
        }
        Bird bird;
        bird.model = model;
        bird.animControl = new SimpleAnimationControl(tracker);
        birds.push_back(bird);
        // Each bird plays the same clip, so overwriting the value on every pass leaves the one
        // duration StartBirdMovement needs.
        animationDuration = tracker->GetLocalDuration();
    }
}

void GhostbirdTrigger::Destroy()
{
    QuicktimeEventWithGesture::Destroy();
    for (Bird& bird : birds)
    {
        // The control was built on a tracker obtained from the model, so it goes before the model
        // does.
        delete bird.animControl;
        delete bird.model;
    }
    // Emptying the list keeps a later call, such as the destructor's, from deleting the same
    // pointers again.
    birds.clear();
}

void GhostbirdTrigger::Reset()
{
    QuicktimeEventWithGesture::Reset();
    // Both requests are withdrawn, so one still pending does not start a flight or game right
    // after the reset. Clearing quickActionDone also lifts the block in IsStartBlocked.
    parameters.SetValue(PARAM_START_BIRD_ANIM, false);
    parameters.SetValue(PARAM_START_ACTION, false);
    quickActionDone = false;
    // A flight cut short would otherwise stay drawn where it stopped.
    flyTimeCounter = 0.0f;
}

void GhostbirdTrigger::Update(float deltaTime)
{
    QuicktimeEventWithGesture::Update(deltaTime);
    // The request is cleared only once TryStart accepts it; a refused start is tried again on the
    // next update.
    if (parameters.GetBool(PARAM_START_ACTION) && TryStart())
        parameters.SetValue(PARAM_START_ACTION, false);
    if (parameters.GetBool(PARAM_START_BIRD_ANIM))
    {
        // A zero counter marks the first frame of a flight. Later frames skip the set-up, which
        // would otherwise draw new random values and make the birds jump.
        if (flyTimeCounter == 0.0f && !IsStartBlocked())
            StartBirdMovement();
        UpdateBirdMovement(deltaTime);
    }
}

void GhostbirdTrigger::MovePlayerPointToPlayer()
{
    // A player at (2, 0, 5) puts the point at (2, 1.5, 5). Without a player the point stays where
    // it was.
    if (const Player* player = Player::singletonPointer)
        path.SetPoint(static_cast<unsigned>(splineIndexPointForPlayer),
                      player->GetPosition() + GHOSTBIRD_PLAYER_POINT_OFFSET);
}

void GhostbirdTrigger::ReportFlight(const char* what) const
{
    RunAccount& account = RunAccount::Instance();
    // The text is built only when the account is on. A null name becomes an empty string because
    // %s must not be given a null pointer.
    if (account.IsEnabled())
        account.Note(String::Create("ghost birds %s: %s", GetName() != nullptr ? GetName() : "", what).c_str());
}

void GhostbirdTrigger::StartBirdMovement()
{
    ReportFlight(String::Create("%u fly their path in %.1f s%s", static_cast<unsigned>(birds.size()), flyTime,
                                onlyFlyby ? ", past" : "")
                     .c_str());
    flyTimeCounter = 0.0f;
    for (Bird& bird : birds)
    {
        if (bird.animControl == nullptr)
            continue;
        // The timer seeds both the sideways swing and the clip's phase, and the angle picks the
        // direction of the swing around the path. Random values per bird keep the flock from
        // moving in step.
        bird.timer = Random::Unit() * Math::DOUBLE_PI;
        bird.angle = Random::Unit() * Math::DOUBLE_PI;
        // The clip loops: its phase at the timer.
        bird.animControl->SetSpeed(1.0f + 0.5f * Random::Unit());
        bird.animControl->SetLoopCount(0);
        // A timer of 3.0 with a clip of 2.0 s starts the clip at 1.0 s. The test avoids fmod by
        // zero, which would give NaN.
        bird.animControl->Start(animationDuration > 0.0f ? std::fmod(bird.timer, animationDuration) : 0.0f);
        // Used twice in UpdateBirdMovement: as a delay in seconds along the path and as a distance
        // behind the path position.
        bird.zOffset = Random::Unit() * maxFloatBack;
        bird.sinStretchFactor =
            minSinStretchFactor + Random::Unit() * (maxSinStretchFactor - minSinStretchFactor);
    }
}

void GhostbirdTrigger::UpdateBirdMovement(float dt)
{
    // Advanced before the birds are placed, so Render and GetPosition see a running flight from
    // its first frame with a non-zero dt.
    flyTimeCounter += dt;
    // Only a game's approach bends the path: its start took the designed
    // point's backup and its end puts it back. A flight alone keeps it.
    if (GetState() == STATE_ACTION && !onlyFlyby)
        MovePlayerPointToPlayer();
    // A path of one point has no direction: the birds keep facing along Z.
    const bool hasDirection = path.GetNodeCount() >= 2;
    for (Bird& bird : birds)
    {
        if (bird.model == nullptr)
            continue;
        // With a flyTime of 6, a counter of 3.0 and a zOffset of 0.06 give t = 0.49. In the first
        // moments t can be slightly negative for a bird that trails.
        const float t = (flyTimeCounter - bird.zOffset) / flyTime;
        Vector3 v = Vector3::Z_AXIS;
        const Vector3 p = path.GetPosition(t, hasDirection ? &v : nullptr);
        // The bird is turned in two steps: yaw about the vertical first, then the remaining tilt
        // onto the path direction. One direct turn from Z onto v could roll the bird sideways on a
        // path that both turns and climbs.
        Quaternion q(Vector3::Y_AXIS, Math::GetAngleY(v));
        q = GhostbirdTurnOnto(q * Vector3::Z_AXIS, v) * q;
        bird.timer += dt;
        // The stretch factor slows the swing: at 4 a six-second flight covers 1.5 radians of the
        // sine, at 8 only 0.75. The sine stays within -1 and 1, so maxPathDistance bounds the
        // swing to either side.
        const float s = std::sin(bird.timer / bird.sinStretchFactor);
        const Quaternion aroundPath(v, bird.angle);
        // The swing is laid out along the bird's own up axis, with zOffset behind it, and then
        // turned about the path direction by the bird's angle. That angle is fixed for the flight,
        // so each bird swings to and fro along its own line through the path.
        const Vector3 offset = aroundPath * (q * Vector3(0.0f, maxPathDistance * s, -bird.zOffset));
        const Vector3 w = Quaternion(Vector3::Z_AXIS, bird.angle) * Vector3::Y_AXIS;
        // The bird banks by the sideways part of its swing direction. That part lies between -1
        // and 1, so the roll stays within a third of a radian, about 19 degrees; a bird with angle
        // 0 swings straight up and down and does not bank.
        q = q * Quaternion(Vector3::Z_AXIS, -w.x / 3.0f);
        bird.model->SetPosition(p + offset);
        bird.model->SetRotation(q);
        bird.model->Update(dt);
    }
    if (flyTimeCounter > flyTime)
    {
        // The counter and the parameter go back together: with the parameter still set, the zero
        // counter would begin another flight on the next update.
        flyTimeCounter = 0.0f;
        parameters.SetValue(PARAM_START_BIRD_ANIM, false);
        ReportFlight("the flight is over");
    }
}

float GhostbirdTrigger::OpacityAt(float distance) const
{
    // With radii 6 and 10 and an opacity of 0.7, a bird 8 away has a fade of 0.5 and an alpha of
    // 0.35; at 6 or nearer it has 0.7, at 10 or beyond 0. An inner radius larger than the outer
    // reverses the fade. Equal radii would divide by zero, which RefuseBadSettings rules out for
    // settings read from a file.
    const float fade = Math::Clamp(
        1.0f - (distance - fadeinInnerRadius) / (fadeinOuterRadius - fadeinInnerRadius), 0.0f, 1.0f);
    const float alpha = fade * opacity;
    // Never more than full, and a broken opacity draws nothing.
    return alpha > 0.0f ? std::min(alpha, 1.0f) : 0.0f;
}

void GhostbirdTrigger::Render()
{
    const Player* player = Player::singletonPointer;
    // Opacity is measured from the player, so nothing is drawn without one.
    if (flyTimeCounter <= 0.0f || player == nullptr)
        return;
    RenderStatesBuffer depth;
    ZTechnique depthTest;
    // Nearer scenery still hides the birds, but they write no depth themselves, so one translucent
    // bird does not cut a hole in another drawn after it.
    depthTest.zBuffering = true;
    depthTest.zWrite = false;
    depthTest.Begin(&depth);
    for (const Bird& bird : birds)
        if (bird.model != nullptr)
            MinigameSupport::RenderTranslucent(
                *bird.model, OpacityAt((player->GetPosition() - bird.model->GetPosition()).Length()));
    depthTest.End();
    depth.Reset();
}

Vector3 GhostbirdTrigger::GetPosition() const
{
    // During a flight the element reports the first bird's place, so callers asking for its
    // position follow the swarm and not the placed trigger.
    if (flyTimeCounter > 0.0f && !birds.empty() && birds.front().model != nullptr)
        return birds.front().model->GetPosition();
    return QuicktimeEventWithGesture::GetPosition();
}

void GhostbirdTrigger::UpdatePrepare(float)
{
    SetState(STATE_ACTION);
}

void GhostbirdTrigger::BeginAction()
{
    QuicktimeEventWithGesture::BeginAction();
    // The designed point is saved before it is moved; in the other order the backup would hold the
    // player's position and UpdateFinish could not restore the path.
    backupPointPosition = path.GetPoint(static_cast<unsigned>(splineIndexPointForPlayer));
    if (!onlyFlyby)
        MovePlayerPointToPlayer();
    succesful = false;
    numTimesAPressed = 0;
}

void GhostbirdTrigger::UpdateAction(float)
{
    if (InputController::Instance().ReadInput(MinigameSupport::INPUT_A_PRESSED, 0) != 0.0f)
    {
        // Each call with a non-zero reading adds one. Once the count reaches numTimesANecessary,
        // success stays set until the next BeginAction.
        ++numTimesAPressed;
        if (numTimesAPressed >= numTimesANecessary)
            succesful = true;
    }
    const Player* player = Player::singletonPointer;
    if (player == nullptr)
        return;
    // The reach test uses the bare path position, without any bird's delay or swing, so the moment
    // of impact does not depend on the random values of the flight.
    const Vector3 swarm = path.GetPosition(flyTimeCounter / flyTime);
    const Vector3 target = player->GetPosition() + GHOSTBIRD_PLAYER_POINT_OFFSET;
    if ((swarm - target).SquaredLength() < REACH_DISTANCE * REACH_DISTANCE && GetState() == STATE_ACTION)
        SetState(STATE_FINISH);
}

void GhostbirdTrigger::BeginFinish()
{
    Player* player = Player::singletonPointer;
    if (player != nullptr)
        player->EnterContextActionState(true);
    QuicktimeEventWithGesture::BeginFinish();
    if (player != nullptr)
    {
        // The outcome is settled here: presses after this point no longer count, and damage is
        // applied only on failure.
        if (!succesful)
            player->ApplyDamage(damage, true, true);
        if (player->animationController != nullptr)
            player->animationController->PlayAnimation(
                succesful ? PlayerAnimationController::ANIM_TERRAIN_SHAKE_JUMP_LEFT
                          : PlayerAnimationController::ANIM_ROCKFALL_UNSUCCESSFUL,
                true);
    }
    finishTimer = 0.0f;
}

void GhostbirdTrigger::UpdateFinish(float dt)
{
    finishTimer += dt;
    // The finish lasts until the timer passes FINISH_TIME; everything below therefore runs once,
    // as the state is left.
    if (finishTimer <= FINISH_TIME)
        return;
    SetState(STATE_SWITCHFROMCONTEXT);
    if (Player* player = Player::singletonPointer)
        player->LeaveContextActionState(PlayerStateMachine::STATE_MOVEMENT);
    // Matches the condition in BeginAction: a flyby never moved the point there, so there is
    // nothing to put back.
    if (!onlyFlyby)
        path.SetPoint(static_cast<unsigned>(splineIndexPointForPlayer), backupPointPosition);
}

unsigned GhostbirdTrigger::GetNumPositionableSubObjects() const
{
    return GetNumPathSubObjects(path);
}

void GhostbirdTrigger::SetSubPosition(const Vector3& position, unsigned index)
{
    SetPathSubPosition(path, position, index);
}

Vector3 GhostbirdTrigger::GetSubPosition(unsigned index) const
{
    return GetPathSubPosition(path, index);
}

void GhostbirdTrigger::SetSubRotation(const Quaternion& rotation, unsigned)
{
    // The path's points carry no rotation of their own, so any index turns the whole element.
    SetRotation(rotation);
}

Quaternion GhostbirdTrigger::GetSubRotation(unsigned) const
{
    return GetRotation();
}

void GhostbirdTrigger::RefuseBadSettings(const char* name, float oldOuter, float oldInner, float oldFlyTime)
{
    const char* element = name != nullptr ? name : "";
    // Written as a negated comparison so that NaN, for which each comparison is false, is refused
    // as well. Both radii go back together because the rule concerns their difference.
    if (!(std::fabs(fadeinOuterRadius - fadeinInnerRadius) > Math::FLOAT_EPSILON))
    {
        Warning(
            "GhostbirdTrigger %s: \"Fade in outer radius\" %g must differ from \"Fade in inner radius\" %g; "
            "both refused\n",
            element, static_cast<double>(fadeinOuterRadius), static_cast<double>(fadeinInnerRadius));
        fadeinOuterRadius = oldOuter;
        fadeinInnerRadius = oldInner;
    }
    if (!(flyTime > 0.0f))
    {
        Warning("GhostbirdTrigger %s: \"Fly duration\" %g must be above 0; refused\n", element,
                static_cast<double>(flyTime));
        flyTime = oldFlyTime;
    }
    if (numModels < 0 || numModels > MAX_BIRDS)
    {
        // The count is clamped instead of refused: 50 becomes 32 and -3 becomes 0. The warning
        // comes before the assignment so that it still shows the value that was read.
        const int capped = numModels < 0 ? 0 : MAX_BIRDS;
        Warning("GhostbirdTrigger %s: \"Model Count\" %d is outside 0 to %d; %d birds are built\n", element,
                numModels, MAX_BIRDS, capped);
        numModels = capped;
    }
}

void GhostbirdTrigger::Serialize(Serializer* serializer, const char* name)
{
    // Kept from before the read, so that a refused value falls back to the last one in force.
    const float oldOuter = fadeinOuterRadius;
    const float oldInner = fadeinInnerRadius;
    const float oldFlyTime = flyTime;
    serializer->Section("GhostbirdTrigger", name);
    // The swarm is built once, when its own keys are read too.
    deferCreate = true;
    QuicktimeEventWithGesture::Serialize(serializer, name);
    deferCreate = false;
    serializer->Section("GhostbirdSetting", "Unknown");
    serializer->Update("Fade in outer radius", &fadeinOuterRadius);
    serializer->Update("Fade in inner radius", &fadeinInnerRadius);
    serializer->Update("Fly duration", &flyTime);
    serializer->Update("Model Count", &numModels);
    serializer->Update("Opacity", &opacity);
    serializer->Update("spline index for player", &splineIndexPointForPlayer);
    serializer->Update("num times a necessary", &numTimesANecessary);
    serializer->Update("max path distance", &maxPathDistance);
    serializer->Update("max z offset", &maxFloatBack);
    serializer->Update("damage", &damage);
    serializer->Update("No Real action", &onlyFlyby);
    serializer->SectionEnd();
    path.Serialize(serializer, name);
    serializer->SectionEnd();
    if (!serializer->IsReading())
        return;
    // Has to precede Create, which builds numModels birds, and any flight, which divides by
    // flyTime.
    RefuseBadSettings(name, oldOuter, oldInner, oldFlyTime);
    Sphere sphere = GetBoundingSphere();
    sphere.radius = BOUNDING_RADIUS;
    SetBoundingSphere(sphere);
    Destroy();
    Create();
    modelFile.Free();
    animationFile.Free();
}

void GhostbirdTrigger::SerializeSaveData(Serializer* serializer, const char* name)
{
    serializer->Section("GhostbirdTrigger", name);
    // Goes straight to TriggerElement and writes quickActionDone here, so save data added to
    // QuicktimeEventWithGesture would not pass through this call.
    TriggerElement::SerializeSaveData(serializer, name);
    serializer->Update("quickActionDone", &quickActionDone);
    serializer->SectionEnd();
}
