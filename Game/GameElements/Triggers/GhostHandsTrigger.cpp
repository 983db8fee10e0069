/*
 * Drives a fixed pool of arm slots that share a few model instances. Reading the level data caps
 * the counts and rebuilds models, animation controls and slots; until then there are no slots and
 * nothing spawns. Update spawns into a free slot on a random timer, then UpdateHands moves and
 * ages the arms and tests them against the player's capsule. A touch sets playerGrabbed, which the
 * same Update turns into damage, followed by a cooldown that blocks further touches. Model index 0
 * is kept for the grabbing arm, and Render places each shared instance anew for every arm it
 * draws.
 */
#include "Game/GameElements/Triggers/GhostHandsTrigger.h"

#include "Game/Assets/AssetManager.h"
#include "Game/GameElements/Triggers/MinigameSupport.h"
#include "Game/Physics/CharacterController/CharacterController.h"
#include "Game/Physics/Physics.h"
#include "Game/Player/Player.h"
#include "Game/VisualFx/VisualFxSensing.h"
#include "Library/Debug/Debug.h"
#include "Library/Debug/RunAccount.h"
#include "Library/Graphics/Granny/AnimationTracker.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannyScene.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Capsule3d.h"
#include "Library/Math/Math.h"
#include "Library/Math/Matrix4.h"
#include "Library/Math/Random.h"

#include <algorithm>

static FactoryRegister<GameElement, GhostHandsTrigger> registerGhostHandsTrigger("GhostHandsTrigger");

GhostHandsTrigger::GhostHandsTrigger()
{
    // Set from the start, so spawning needs no trigger event first. The models are not made here
    // but in Create, after the data has been read.
    SetStatus(STATUS_ACTIVE, true);
}

GhostHandsTrigger::~GhostHandsTrigger()
{
    // The vectors hold raw owning pointers, so clearing them without this would leave the models
    // and controls undeleted.
    Destroy();
}

void GhostHandsTrigger::Create()
{
    if (handModelName.IsEmpty() || handAnimName.IsEmpty())
        return;
    AssetManager& assets = AssetManager::Instance();
    const String trackerName = GrannyScene::CreateTrackerName(handAnimName.c_str());
    // The bound is inclusive: 3 groups make 4 instances, index 0 for the grab and 1 to 3 for
    // spawned arms.
    for (int i = 0; i <= numHandModelGroups; ++i)
    {
        GrannyModel* model =
            assets.CreateGrannyModel(handModelName.c_str(), nullptr, GrannyScene::LOADFLAG_DEFAULT);
        // Without every instance no arm slot is made: nothing spawns.
        if (model == nullptr)
            return;
        handModelGroups.push_back(model);
        assets.LoadGrannyAnimation(handAnimName.c_str(), model, true);
        AnimationTracker* tracker = model->GetAnimationTracker(trackerName.c_str(), true);
        // A null is pushed when there is no tracker, so a control and its model keep the same
        // index in both vectors. Such an arm still spawns and is drawn, without a running clip.
        handModelGroupControls.push_back(tracker != nullptr ? new SimpleAnimationControl(tracker) : nullptr);
    }
    handSlots.resize(static_cast<size_t>(maxHands));
}

void GhostHandsTrigger::Destroy()
{
    // This points into handSlots, so it is dropped before the slots are.
    grabbedHand = nullptr;
    handSlots.clear();
    // The controls go first because each was built on a tracker obtained from its model.
    for (SimpleAnimationControl* control : handModelGroupControls)
        delete control;
    handModelGroupControls.clear();
    for (GrannyModel* model : handModelGroups)
        delete model;
    handModelGroups.clear();
}

void GhostHandsTrigger::Reset()
{
    TriggerElement::Reset();
    // A negative timer ends the arm without touching active: OpacityOf returns 0 for it at once,
    // and the next UpdateHands frees the slot before its touch tests.
    for (Hand& hand : handSlots)
        hand.timer = -1.0f;
}

void GhostHandsTrigger::Update(float deltaTime)
{
    TriggerElement::Update(deltaTime);
    // Only spawning depends on the active state. Arms already out are still updated below, so they
    // finish their life after the element is switched off.
    if (IsActive())
    {
        newHandSpawnTimer -= deltaTime;
        if (newHandSpawnTimer < 0.0f)
        {
            // The timer restarts also when every slot is busy.
            SpawnHand();
            // With the default times and a draw of 0.5 the next arm is due in 0.2 + 0.5 * 0.3 =
            // 0.35 seconds.
            newHandSpawnTimer = handSpawnMinTime + Random::Unit() * (handSpawnMaxTime - handSpawnMinTime);
        }
    }
    UpdateHands(deltaTime);
    NoteArmsOut();
    if (playerGrabbed)
        UpdatePlayerGrabbed(deltaTime);
}

void GhostHandsTrigger::NoteArmsOut()
{
    const bool out = std::any_of(handSlots.begin(), handSlots.end(), [](const Hand& hand) { return hand.active; });
    if (out == armsOut)
        return;
    // Stored before the account is asked, so an account enabled while arms are out gets no late
    // note about them.
    armsOut = out;
    RunAccount& account = RunAccount::Instance();
    if (account.IsEnabled())
        account.Note(String::Create("ghost hands %s: %s", GetName() != nullptr ? GetName() : "?",
                                    out ? "arms reaching out" : "every arm gone")
                         .c_str());
}

bool GhostHandsTrigger::SpawnHand()
{
    // Slots are reused, so every field of Hand has to be set again below; a stale distance would
    // make the new arm start already stretched.
    const auto free =
        std::find_if(handSlots.begin(), handSlots.end(), [](const Hand& hand) { return !hand.active; });
    if (free == handSlots.end())
        return false;
    Hand& hand = *free;
    // A random point of the box's back face.
    const Vector3 s = GetScale();
    const float u1 = Random::Unit();
    const float u2 = Random::Unit();
    // The scale serves as a half extent: with s.x = 3 and u1 = 0.25, x is 2 * 3 * -0.25 = -1.5,
    // within -3 to 3. The z of -s.z is the back face, and arms reach from there towards positive
    // Z.
    const Vector3 local(2.0f * s.x * (u1 - 0.5f), 2.0f * s.y * (u2 - 0.5f), -s.z);
    const Quaternion rotation = GetRotation();
    Vector3 root = GetPosition() + rotation * local;
    if (projectStartPositionToWall)
    {
        // The ray runs along the element's own negative Z and meets static geometry alone. Without
        // a hit the root stays on the box's face.
        RaycastResult hit;
        if (Physics::Instance().FindFirstIntersection(
                root, root + rotation * Vector3(0.0f, 0.0f, -WALL_PROJECTION_DISTANCE), hit,
                Physics::COLLISION_FILTER_STATIC))
            root = hit.collisionPoint;
    }
    hand.active = true;
    hand.rootPosition = root;
    // The range starts at 1 to leave index 0 to the grab. If there are no groups, the index has no
    // model: the arm then lives out its time undrawn and can't grab, because ModelOf returns null
    // for it.
    hand.modelIndex = Random::Int(1, static_cast<int>(handModelGroups.size()));
    hand.timer = handLifeTime;
    hand.grabbedPlayer = false;
    hand.rotation = Random::Unit() * Math::DOUBLE_PI;
    hand.distance = 0.0f;
    const size_t index = static_cast<size_t>(hand.modelIndex);
    SimpleAnimationControl* control =
        index < handModelGroupControls.size() ? handModelGroupControls[index] : nullptr;
    // Arms sharing an instance share its clip, so a clip already playing is left alone; restarting
    // it would make the arms already out jump. A new arm joins at the clip's current time.
    if (control != nullptr && !control->IsPlaying())
    {
        control->SetSpeed(handAnimSpeed);
        control->SetLoopCount(0);
        control->SetWeight(1.0f);
        control->Start(0.0f);
    }
    return true;
}

GrannyModel* GhostHandsTrigger::ModelOf(const Hand& hand) const
{
    const size_t index = static_cast<size_t>(hand.modelIndex);
    return hand.modelIndex >= 0 && index < handModelGroups.size() ? handModelGroups[index] : nullptr;
}

Vector3 GhostHandsTrigger::ReachPoint(const Hand& hand) const
{
    // The arm moves along the element's turned Z axis, from the root on the back face into the
    // box.
    return hand.rootPosition + GetRotation() * Vector3(0.0f, 0.0f, startDistanceOffset + hand.distance);
}

// The roll acts before the element's rotation and leaves the Z axis in place, so it changes how
// the arm is turned but not where it reaches.
Quaternion GhostHandsTrigger::HandRotation(const Hand& hand) const
{
    // Rolled about the element's own Z axis.
    return GetRotation() * Quaternion(Vector3::Z_AXIS, hand.rotation);
}

// The pose belongs to the shared instance, so arms with the same model differ here by root,
// distance and roll alone.
Vector3 GhostHandsTrigger::ReachTip(const Hand& hand, const GrannyModel& model) const
{
    // The posed bone in model space, placed as the arm is drawn.
    Matrix4 bone;
    model.GetPosedBoneMatrix(REACH_TIP_BONE, bone);
    return ReachPoint(hand) + HandRotation(hand) * bone.GetTranslation();
}

void GhostHandsTrigger::UpdateHands(float dt)
{
    // Each instance is advanced once, not once per arm, or a shared clip would run faster with
    // more arms out. It also comes before the touch tests, which read the posed bone.
    for (GrannyModel* model : handModelGroups)
        model->Update(dt);
    for (Hand& hand : handSlots)
    {
        if (!hand.active || hand.grabbedPlayer)
            continue;
        // The limit is tested before the step, so the last step may pass it: at 0.8 per second and
        // a dt of 0.3 the distance goes 0.24, 0.48 and then stops, past the default 0.4.
        if (hand.distance < maxHandDistance)
            hand.distance += handMoveSpeed * dt;
        hand.timer -= dt;
        if (hand.timer < 0.0f)
            hand.active = false;
    }
    if (grabCooldownTimer > 0.0f)
        grabCooldownTimer -= dt;
    const Player* player = Player::singletonPointer;
    // The arms above have already moved and aged, so these conditions suspend touching and nothing
    // else.
    if (grabCooldownTimer > 0.0f || !canGrabPlayer || player == nullptr ||
        player->characterController == nullptr)
        return;
    // A local copy, so the thinner radius applies to this test and leaves the character
    // controller's capsule as it was.
    Capsule3d capsule = player->characterController->GetCharacterCapsule();
    capsule.Radius() = GRAB_CAPSULE_RADIUS;
    for (Hand& hand : handSlots)
    {
        const GrannyModel* model = ModelOf(hand);
        if (!hand.active || hand.grabbedPlayer || model == nullptr)
            continue;
        const Vector3 from = ReachPoint(hand);
        // The segment takes a start and a vector, not two end points, hence the subtraction.
        if (!Capsule3d::TestIntersection(Distance::Segment3{from, ReachTip(hand, *model) - from}, capsule))
            continue;
        hand.grabbedPlayer = true;
        // Several arms may touch in the same pass. Each is marked, but the first one starts the
        // grab, so the damage is dealt once.
        if (!playerGrabbed)
        {
            grabbedHand = &hand;
            StartPlayerGrabbed();
        }
        // The grabbing arm takes the grab's model once its clip is far enough.
        const SimpleAnimationControl* control = handModelGroupControls[static_cast<size_t>(hand.modelIndex)];
        // The control's index is in range because ModelOf found a model and the two vectors grow
        // in pairs. Model 0 was started at grabAnimSwitchTime, so an arm whose clip has reached
        // 0.8 changes over near the same pose, while one at 0.5 keeps its own instance.
        if (hand.modelIndex != 0 && control != nullptr && control->GetLocalTime() >= grabAnimSwitchTime)
            hand.modelIndex = 0;
    }
}

void GhostHandsTrigger::StartPlayerGrabbed()
{
    // Set before the early return, so a grab without an animation still deals its damage.
    playerGrabbed = true;
    if (handModelGroupControls.empty() || handModelGroupControls.front() == nullptr)
        return;
    SimpleAnimationControl* grab = handModelGroupControls.front();
    // Speed 0 holds the grab's clip at its start time until UpdatePlayerGrabbed gives it the
    // normal speed.
    grab->SetSpeed(0.0f);
    grab->SetLoopCount(0);
    grab->SetWeight(1.0f);
    grab->Start(grabAnimSwitchTime);
}

// Carries out the whole grab in one call: damage, the overlay, the clip released, then
// ExitPlayerGrabbed. Update calls it right after UpdateHands, so touch and damage fall in the same
// frame.
void GhostHandsTrigger::UpdatePlayerGrabbed(float)
{
    if (!grabFinished)
    {
        if (Player* player = Player::singletonPointer)
        {
            // Read before the damage so that the note can show life on both sides of it.
            const float lifeBefore = player->currentLife;
            player->ApplyDamage(grabDamage, true, true);
            RunAccount& account = RunAccount::Instance();
            if (account.IsEnabled())
                account.Note(String::Create("ghost hands %s: an arm grabbed the player, damage %.3f, life %.3f -> %.3f",
                                            GetName() != nullptr ? GetName() : "?", static_cast<double>(grabDamage),
                                            static_cast<double>(lifeBefore), static_cast<double>(player->currentLife))
                                 .c_str());
        }
        VisualFxSensing::Instance().ShowDamageEffect(GRAB_EFFECT_INTENSITY, GRAB_EFFECT_SECONDS,
                                                     VisualFxSensing::DAMAGE_NORMAL);
        grabFinished = true;
        if (!handModelGroupControls.empty() && handModelGroupControls.front() != nullptr)
            handModelGroupControls.front()->SetSpeed(handAnimSpeed);
    }
    ExitPlayerGrabbed();
}

void GhostHandsTrigger::ExitPlayerGrabbed()
{
    grabFinished = false;
    playerGrabbed = false;
    grabbedHand = nullptr;
    // UpdateHands counts this down and skips the touch tests while it is above zero. With a
    // cooldown time of 0 an arm still touching can grab again on the next Update.
    grabCooldownTimer = grabCooldownTime;
    // Marks are cleared on every slot, since more than one arm may have touched; a marked arm
    // would neither move nor age.
    for (Hand& hand : handSlots)
        hand.grabbedPlayer = false;
}

float GhostHandsTrigger::OpacityOf(const Hand& hand) const
{
    if (hand.timer < 0.0f)
        return 0.0f;
    // With the defaults, a timer of 1.75 means an age of 0.25 and an opacity of 0.5 * 0.25 / 0.5 =
    // 0.25; at 1.0 it is the full 0.5, and at 0.25 it is back to 0.25.
    const float age = handLifeTime - hand.timer;
    float alpha = opacity;
    // A fade time of 0 can't divide by zero: no age or timer of zero or more is below it, so its
    // branch isn't taken. In a life too short for both fades, the fade in comes first.
    if (age < fadeInTime)
        alpha = opacity * age / fadeInTime;
    else if (hand.timer < fadeOutTime)
        alpha = opacity * hand.timer / fadeOutTime;
    // Never more than full, and a broken opacity draws nothing.
    return alpha > 0.0f ? std::min(alpha, 1.0f) : 0.0f;
}

void GhostHandsTrigger::Render()
{
    TriggerElement::Render();
    for (const Hand& hand : handSlots)
    {
        GrannyModel* model = ModelOf(hand);
        if (!hand.active || model == nullptr)
            continue;
        // Arms that share an instance draw it in turn, each at its own place.
        model->SetPosition(ReachPoint(hand));
        // Uses the same placement as ReachTip, so what is drawn matches what is tested for touch.
        model->SetRotation(HandRotation(hand));
        MinigameSupport::RenderTranslucent(*model, OpacityOf(hand));
    }
}

void GhostHandsTrigger::CapCounts(const char* name)
{
    const char* element = name != nullptr ? name : "";
    // The table holds pointers to the members, so a capped value is written straight back into the
    // element.
    const struct
    {
        const char* key;
        int* value;
        int most;
    } counts[] = {{"max hands", &maxHands, MAX_HANDS},
                  {"num hand model groups", &numHandModelGroups, MAX_HAND_MODEL_GROUPS}};
    for (const auto& count : counts)
    {
        if (*count.value >= 0 && *count.value <= count.most)
            continue;
        // A maximum of 100 hands becomes 64, and -5 becomes 0. The lower bound matters because
        // Create casts maxHands to an unsigned size, where a negative count would turn into a huge
        // one.
        const int capped = *count.value < 0 ? 0 : count.most;
        Warning("GhostHandsTrigger %s: \"%s\" %d is outside 0 to %d; %d taken\n", element, count.key,
                *count.value, count.most, capped);
        *count.value = capped;
    }
}

void GhostHandsTrigger::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("GhostHandsTrigger", name);
    TriggerElement::Serialize(serializer, name);
    serializer->Hint("Hand model", AssetManager::GRANNY_FILE_HINT);
    serializer->Update("Hand model", handModelName);
    serializer->Update("num hand model groups", &numHandModelGroups);
    serializer->Hint("Hand animation", AssetManager::GRANNY_FILE_HINT);
    serializer->Update("Hand animation", handAnimName);
    serializer->Update("lifetime", &handLifeTime);
    serializer->Update("min speed", &handMinSpeed);
    serializer->Update("max speed", &handMaxSpeed);
    serializer->Update("spawn min time", &handSpawnMinTime);
    serializer->Update("spawn max time", &handSpawnMaxTime);
    serializer->Update("max hands", &maxHands);
    serializer->Update("project to wall", &projectStartPositionToWall);
    serializer->Update("anim speed", &handAnimSpeed);
    serializer->Update("can grab player", &canGrabPlayer);
    // The inner section closes after the cooldown, so the opacity, fade and reach settings belong
    // to the outer one.
    serializer->Section("Grab Settings", "Unknown");
    serializer->Update("grab hand offset", &grabPointHandOffset);
    serializer->Update("num wiggles", &numWigglesNecessary);
    serializer->Update("grab damage", &grabDamage);
    serializer->Update("cooldown time", &grabCooldownTime);
    serializer->SectionEnd();
    serializer->Update("opacity", &opacity);
    serializer->Update("fade in time", &fadeInTime);
    serializer->Update("fade out time", &fadeOutTime);
    serializer->Update("max move distance", &maxHandDistance);
    serializer->SectionEnd();
    // Writing leaves the running arms alone; a read goes on to replace them.
    if (!serializer->IsReading())
        return;
    // The order matters: the counts are capped before Create sizes anything from them, and Destroy
    // empties the vectors first because Create appends to them.
    CapCounts(name);
    Destroy();
    Create();
}
