/*
 * Runs the player figure: one Player object builds and owns its controllers, weapons and effects,
 * and steps them in a fixed order each frame. Behaviour is chosen by requesting states from its
 * state machine; damage, context actions and scripted control all go through the small Request
 * helper. Heading and steering live in static data of PlayerBaseState, so the angle and camera
 * methods here forward to it. Level entry, level exit, Reset and loading a save each bring the
 * same shared fields (life, weapon, controlled action, cameras) back to a known state, and their
 * order of calls matters.
 */
#include "Game/Player/Player.h"

#include "Game/Assets/AssetManager.h"
#include "Game/Camera/ChaseCameraController.h"
#include "Game/Character/CharacterManager.h"
#include "Game/GameElements/BoneEffects.h"
#include "Game/GameElements/PlayerContextItem.h"
#include "Game/HUD/Hud.h"
#include "Game/HUD/HudItems.h"
#include "Game/Gameplay/WindSystem.h"
#include "Game/Input/ForceFeedback.h"
#include "Game/Player/PlayerAnimationController.h"
#include "Game/Player/PlayerInventory.h"
#include "Game/Player/PlayerStateSwitchInfo.h"
#include "Game/Player/States/PlayerBaseState.h"
#include "Game/Physics/CharacterController/CharacterController.h"
#include "Game/Player/CameraRunEffect.h"
#include "Game/Player/PlayerBlink.h"
#include "Game/Player/PlayerConditionFeedback.h"
#include "Game/Player/PlayerFootstep.h"
#include "Game/Player/PlayerSoundController.h"
#include "Game/Player/Weapon/Grabber.h"
#include "Game/Player/Weapon/Gun.h"
#include "Game/Player/Weapon/IcePick.h"
#include "Game/Player/Weapon/PickAxe.h"
#include "Game/Player/Weapon/QuadDamageEffect.h"
#include "Game/Player/Weapon/Shotgun.h"
#include "Game/Player/Weapon/Zapper.h"
#include "Game/VisualFx/VisualFxSensing.h"
#include "Game/World/Level.h"
#include "Game/World/StartPosition.h"
#include "Game/World/World.h"
#include "Library/Main/Cast.h"
#include "Library/Main/CastManager.h"
#include "Library/Main/Serializer.h"
#include "Library/Debug/Debug.h"
#include "Library/Debug/RunAccount.h"
#include "Library/Base/NeverDestroyed.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Graphics/Camera/PerspectiveController.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannyScene.h"
#include "Library/Graphics/Granny/GrannySkeleton.h"
#include "Library/Graphics/RenderStates.h"
#include "Library/Graphics/StandardTechniques.h"
#include "Library/Math/Matrix3.h"
#include "Library/Math/Box.h"
#include "Library/Math/Matrix4.h"
#include "Library/Math/Plane.h"
#include "Library/Platform/Platform.h"
#include "Library/Math/Math.h"
#include "Library/File/Filename.h"
#include "Library/Util/TimeInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace PlayerElement
{

// A controlled action turns the player before it counts down.
constexpr float CONTROLLED_ACTION_MAX_ANGLE = 15.0f * Math::PI / 180.0f;
// A pickup target at least this far above the player takes the high pickup.
constexpr float PICKUP_HIGH_ABOVE = 0.5f;
// The time is what the whole rattle lasts; the ended time is what is still left when the item is
// told. With 1.4 and 1.0 the item hears ControlledAction 0.4 into the countdown and
// ControlledActionDone at its end.
constexpr float RATTLE_DOOR_TIME = 1.4f;
constexpr float RATTLE_DOOR_ENDED_TIME = 1.0f;
constexpr const char* MODEL_FILE = "<CP>/Characters/PC/Meshes/dravin_model.gr2";

// The state the machine is in now, as opposed to the one asked for. Without a state machine, as
// while the constructor is still building the parts, the answer is the movement state, so callers
// need no null check.
PlayerStateMachine::State Current(const Player& player)
{
    return player.stateMachine ? player.stateMachine->currentState : PlayerStateMachine::STATE_MOVEMENT;
}

// The state last asked for, which may not have begun yet. Checks that must notice a request made
// earlier in the same frame use this one instead of Current.
PlayerStateMachine::State Requested(const Player& player)
{
    return player.stateMachine ? player.stateMachine->nextState : PlayerStateMachine::STATE_MOVEMENT;
}

// Takes over info: it goes on to the state machine, or is deleted here when there is none. Callers
// can therefore pass a fresh object inline and must not use or delete it afterwards. Null is
// allowed for states that need no extra data.
void Request(Player& player, PlayerStateMachine::State state, PlayerStateSwitchInfo* info)
{
    if (player.stateMachine)
        player.stateMachine->SetState(state, info);
    else
        delete info;
}

} // namespace PlayerElement

using namespace PlayerElement;

// Hands back the one player, building it on the first call only. The model comes from the global
// assets because the player outlives levels; without a global scene the player is still built,
// with a null model, which is why the methods below test model before using it.
Player* Player::CreatePlayer()
{
    // Runs before the early return, so the static steering data is reset even when the player
    // already exists.
    PlayerBaseState::Reset();
    if (singletonPointer)
        return singletonPointer;
    BeginAllocGroup(ALLOCGROUP_PLAYER);
    AssetManager& assets = AssetManager::Instance();
    // The pushed asset type covers the model's creation only and has to be popped again on every
    // path, or later assets would be created under the global type.
    assets.PushAssetType(AssetManager::AT_GLOBAL);
    GrannyModel* playerModel = nullptr;
    if (assets.GetGlobalScene())
        playerModel = assets.CreateGrannyModel(MODEL_FILE, nullptr, GrannyScene::LOADFLAG_DEFAULT);
    assets.PopAssetType();
    EndAllocGroup();
    return new Player(playerModel);
}

// Builds the parts in dependency order: the model first, as the footsteps and the ice pick receive
// the pointer, then the controllers and weapons, then the state machine. The singleton pointer is
// set on the first line so that parts reaching for the player while they are built find it.
Player::Player(GrannyModel* playerModel) : RepositionableObject(this)
{
    singletonPointer = this;
    if (playerModel)
    {
        model = playerModel;
        model->EnableVda(true);
        model->SetScale(Vector3(1.0f, 1.0f, 1.0f));
    }
    ClearStatus(STATUS_RENDER_FRUSTUM_TEST | STATUS_UPDATE_FRUSTUM_TEST, true);
    soundController = new PlayerSoundController(this);
    characterController = new CharacterController(this, true);
    animationController = new PlayerAnimationController(this);
    conditionFeedback = new PlayerConditionFeedback(this);
    hitEffect = new HitEffect();
    CreateWeapons();
    stateMachine = new PlayerStateMachine(this);
    footsteps = new PlayerFootstep(model, this);
    runEffect = new CameraRunEffect();
    windEffects = new BoneEffects();
    // The player, the run effect and the blink are registered as cast members under fixed names.
    // The destructor takes out the same three again.
    if (Cast* cast = CastManager::Instance().GetCast(String("Player")))
    {
        cast->AddMember(this, "Player", false, false);
        cast->AddMember(runEffect, "Camera Run Effect", false, false);
        cast->AddMember(&PlayerBlink::Instance(), "Player Blink", false, false);
    }
    PlayerBlink::Instance().OneTimeInit();
    FindAttachmentBones();
}

// Fills the weapon slots. The slot names and the classes do not match one to one: the rocket
// launcher slot holds a Gun and the gun slot a Zapper. Go by the slot constant when looking for a
// weapon, not by the class name.
void Player::CreateWeapons()
{
    // Weapons and the ice pick live for the whole run.
    AssetManager& assets = AssetManager::Instance();
    // Read once and kept, so that the push and the pop below stay paired even if the global scene
    // were to change while the weapons are created.
    const bool global = assets.GetGlobalScene() != nullptr;
    if (global)
        assets.PushAssetType(AssetManager::AT_GLOBAL);
    rangedWeapons[WEAPON_PICK_AXE] = new PickAxe();
    rangedWeapons[WEAPON_ROCKET_LAUNCHER] = new Gun();
    rangedWeapons[WEAPON_GUN] = new Zapper();
    rangedWeapons[WEAPON_SHOTGUN] = new Shotgun();
    rangedWeapons[WEAPON_GRABBER] = new Grabber();
    icePick = new IcePick(model);
    quadDamageEffect = new QuadDamageEffect();
    if (global)
        assets.PopAssetType();
}

// Looks the bones up by name once and keeps their indices. They belong to the skeleton of the
// current model, so this runs again after every model change and after the settings are read. An
// index of -1 means the bone or the model is missing, and users must check for it.
void Player::FindAttachmentBones()
{
    const GrannySkeleton* skeleton = model ? model->GetSkeleton() : nullptr;
    for (int i = 0; i < ATTACHMENT_COUNT; ++i)
        attachmentBoneIndices[i] = skeleton ? skeleton->FindBone(ATTACHMENT_BONE_NAMES[i]) : -1;
    headBoneIndex = skeleton ? skeleton->FindBone("jHead") : -1;
    neckBoneIndex = skeleton ? skeleton->FindBone("jNeck") : -1;
}

// Gives the world position and turn of an attachment bone on fromModel. The index was looked up on
// the player's own skeleton, so fromModel needs the same bone order; an index outside its
// skeleton, a missing bone or a null model falls back to the player's position and rotation, so
// the outputs are set in every case.
void Player::GetAttachmentData(GrannyModel* fromModel, Attachment attachment, Vector3& at, Quaternion& turn) const
{
    const int bone = attachment >= 0 && attachment < ATTACHMENT_COUNT ? attachmentBoneIndices[attachment] : -1;
    const GrannySkeleton* skeleton = fromModel ? fromModel->GetSkeleton() : nullptr;
    if (skeleton == nullptr || bone < 0 || bone >= skeleton->GetBoneCount())
    {
        at = GetPosition();
        turn = GetRotation();
        return;
    }
    Matrix4 pose;
    fromModel->GetPosedBoneMatrix(bone, pose);
    const Quaternion modelTurn = fromModel->GetRotation();
    const Quaternion boneTurn(pose.GetRotation());
    // The pose is in the model's space.
    at = fromModel->GetPosition() + modelTurn * pose.GetTranslation();
    // Parent on the left: the bone's turn is applied inside the model's turn. Swapping the two
    // would turn the attachment wrongly as soon as the model is rotated.
    turn = modelTurn * boneTurn;
    if (attachment != ATTACHMENT_RIGHT_HAND)
        return;
    // The grip offset is measured in the hand bone's own axes, so it has to be added before the
    // two quarter turns change what those axes are. The quarter turns then apply in order, about
    // the hand's x and after that about the already turned y.
    at = at + turn * Vector3(0.091f, 0.014f, 0.0f);
    turn = turn * Quaternion(Vector3::X_AXIS, Math::HALF_PI) * Quaternion(Vector3::Y_AXIS, Math::HALF_PI);
}

// Only records the flash. Update lowers the strength by the frame time until it reaches 0, so a
// flash lasts 0.8 and a new one simply starts it over.
void Player::ShowMuzzleFlash(const Vector3& flashDirection, const Color& color)
{
    muzzleFlash = 0.8f;
    muzzleFlashDirection = flashDirection;
    muzzleFlashColor = color;
}

// Draws the ice pick and the current weapon with one shared matrix, taken from the weapon bone. A
// hidden ice pick hides the ranged weapon and its shots too, since both are drawn inside the same
// test.
void Player::RenderWeapon(Technique* technique)
{
    Vector3 at;
    Quaternion turn;
    GetAttachmentData(model, ATTACHMENT_WEAPON_BONE, at, turn);
    const Matrix4 matrix(at, turn);
    RenderStatesBuffer buffer;
    // Kept in a local so that Begin and End are called as a pair. The test looks at the remaining
    // time, not at isDamagePowerUpActive, which only decides whether that time runs down.
    const bool quadDamage = damagePowerUpTime > 0.0f && quadDamageEffect != nullptr;
    if (quadDamage)
        quadDamageEffect->Begin(&buffer);
    if (icePick && icePick->IsVisible())
    {
        if (GrannyModel* pick = icePick->GetModel())
        {
            pick->SetMatrix(matrix);
            pick->Render(technique);
        }
        if (RangedWeapon* weapon = GetCurrentRangedWeapon())
        {
            weapon->SetMatrix(matrix);
            weapon->Render(technique);
            weapon->RenderShots(technique);
        }
    }
    if (quadDamage)
        quadDamageEffect->End(&buffer);
    buffer.Reset();
}

// Serves both directions: the same calls write the settings or read them, depending on the
// serializer. Only the steps after the section's end are for reading alone, where the shadow data
// and the bone indices are brought up to date with what was read.
void Player::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("Player", name);
    parameters.Serialize(serializer, "Player Parameters", false);
    if (soundController)
        soundController->Serialize(serializer, "Sound Controller");
    if (footsteps)
        footsteps->Serialize(serializer, "Footsteps");
    serializer->Hint("popup", "");
    serializer->Update("Wind Effects", windEffects);
    serializer->Hint("popup", "");
    serializer->Update("Hit Effect", hitEffect);
    // Ties each settings key to its slot. The keys are part of the stored data, so renaming one
    // would lose the settings saved under the old name; the slot constants can change freely.
    static constexpr struct
    {
        const char* key;
        WeaponType slot;
    } WEAPON_KEYS[] = {{"Weapon Pick Axe", WEAPON_PICK_AXE},
                       {"Weapon Gun", WEAPON_GUN},
                       {"Weapon Rocket", WEAPON_ROCKET_LAUNCHER},
                       {"Weapon Shotgun", WEAPON_SHOTGUN},
                       {"Weapon Grabber", WEAPON_GRABBER}};
    for (const auto& weapon : WEAPON_KEYS)
        if (rangedWeapons[weapon.slot])
        {
            serializer->Hint("popup", "");
            serializer->Update(weapon.key, rangedWeapons[weapon.slot]);
        }
    serializer->Hint("popup", "");
    serializer->Update("QuadDamageEffect", quadDamageEffect);
    serializer->SectionEnd();
    if (!serializer->IsReading())
        return;
    // Reading can happen more than once, so the shadow data is created only the first time and
    // kept after that. UpdateShadowSphere does nothing until it exists.
    if (shadowData == nullptr)
        shadowData = new ShadowData();
    SetStatus(STATUS_CAST_SHADOW, true);
    UpdateShadowSphere();
    FindAttachmentBones();
}

// The cast entries go first, while the objects they point to still exist; the parts are deleted
// after that. Pointers set to null right after the delete let the null checks in this class, and
// the Current and Requested helpers, keep working while the remaining parts are torn down.
Player::~Player()
{
    if (Cast* cast = CastManager::Instance().FindCastFromObject(this))
        cast->RemoveMember(this);
    if (Cast* cast = CastManager::Instance().FindCastFromObject(runEffect))
        cast->RemoveMember(runEffect);
    if (Cast* cast = CastManager::Instance().FindCastFromObject(&PlayerBlink::Instance()))
        cast->RemoveMember(&PlayerBlink::Instance());
    delete runEffect;
    runEffect = nullptr;
    delete windEffects;
    windEffects = nullptr;
    delete characterController;
    delete stateMachine;
    stateMachine = nullptr;
    delete animationController;
    animationController = nullptr;
    delete soundController;
    soundController = nullptr;
    delete footsteps;
    footsteps = nullptr;
    delete conditionFeedback;
    conditionFeedback = nullptr;
    delete hitEffect;
    delete icePick;
    icePick = nullptr;
    delete quadDamageEffect;
    quadDamageEffect = nullptr;
    for (WeaponType slot : {WEAPON_PICK_AXE, WEAPON_GUN, WEAPON_ROCKET_LAUNCHER, WEAPON_GRABBER, WEAPON_SHOTGUN})
    {
        delete rangedWeapons[slot];
        rangedWeapons[slot] = nullptr;
    }
    // Clears the pointer only if it still names this object, so that CreatePlayer can build a new
    // player afterwards.
    if (singletonPointer == this)
        singletonPointer = nullptr;
}

// Passes edited parameters on to the parts that keep values derived from them. The controller is
// set up at the present position, so the player stays where it is.
void Player::OnParametersChanged()
{
    if (characterController)
        parameters.InitCharacterController(*characterController, GetPosition());
    if (stateMachine)
        stateMachine->OnParametersChanged();
}

// Asks the head to look at a point for this frame only. UpdateHeadLookAt uses up the request, so a
// caller has to repeat it every frame to hold the look; once it stops, the head fades back while
// still aimed at the last point. Requests are dropped while the sensing or the free camera is the
// active one.
void Player::Lookat(const Vector3& point)
{
    // The null test on the active camera matters: a mode without a camera gives null as well, and
    // two nulls would otherwise count as a match.
    const Camera* current = CameraManager::Instance().GetActiveCamera(false);
    if (current && (current == GetCameraForMode(CAMERA_SENSING) || current == GetCameraForMode(CAMERA_FREE)))
        return;
    playerLookAt = point;
    playerLookatSetThisFrame = true;
}

void Player::SetPosition(const Vector3& newPosition)
{
    position = newPosition;
    Character::SetPosition(newPosition);
}

void Player::SetRotation(const Quaternion& newRotation)
{
    rotation = newRotation;
    Character::SetRotation(newRotation);
}

// Replacing the model leaves two things pointing at the old one: the ice pick's pointer and the
// cached bone indices. Both are renewed here after the base class has made the swap.
void Player::SetModel(GrannyModel* newModel, bool deleteOld)
{
    if (newModel == model)
        return;
    Character::SetModel(newModel, deleteOld);
    if (model)
        model->EnableVda(true);
    if (icePick)
        icePick->playerModel = model;
    FindAttachmentBones();
}

float Player::GetOrientationAngleY() const
{
    // Rounding can push w slightly past 1, where acos gives no number, hence the clamp. A w of 1
    // gives 0 and a w of 0 gives pi.
    const float w = std::clamp(rotation.w, -1.0f, 1.0f);
    return 2.0f * std::acos(w);
}

// Lowers the model by the keep distance, draws, and puts it back. The weapon follows because
// RenderWeapon asks the model for its bone position in between. Without the second SetPosition,
// code that reads the model after drawing would find it below the player. In the shadow pass the
// hit effect and the state's own drawing are left out.
void Player::Render()
{
    // The capsule floats its keep distance above the ground; the figure is drawn on it.
    const float keep = characterController ? characterController->GetKeepDistance() : 0.0f;
    const Vector3 at = GetPosition();
    if (model)
        model->SetPosition(at - Vector3(0.0f, keep, 0.0f));
    if (hitEffect && !HasStatus(STATUS_RENDERING_SHADOW))
        hitEffect->Render();
    RenderPlayer(1.0f);
    if (model)
        model->SetPosition(at);
    if (stateMachine && !HasStatus(STATUS_RENDERING_SHADOW))
        stateMachine->Render();
}

// Draws the figure and, outside the shadow pass, its weapon with the same technique. An alpha of 1
// or more passes null, which leaves the normal techniques in use; 0 or less draws nothing at all.
void Player::RenderPlayer(float alpha)
{
    if (!IsVisible() || model == nullptr || alpha <= 0.0f)
        return;
    // Below 1 (a reflection fading) the figure and its weapon are blended in
    // by that much rather than drawn whole.
    static NeverDestroyed<AlphaFadeTechnique> fade;
    fade.Get().blendWeight = alpha;
    Technique* technique = alpha < 1.0f ? &fade.Get() : nullptr;
    Character::Render(technique);
    if (!HasStatus(STATUS_RENDERING_SHADOW))
        RenderWeapon(technique);
}

// One frame of the player. Character::Update comes first, and the head look, the blink and the
// wind then change the model on top of it; the state machine and the remaining parts follow.
// Moving a step that touches the bones ahead of Character::Update would let the new pose overwrite
// it.
void Player::Update(float dt)
{
    UpdateMaxHealth();
    maxHealthFader.Update(dt);
    // The destroy-symbols state slows the world down; the player keeps real speed.
    if (Current(*this) == PlayerStateMachine::STATE_DESTROY_SYMBOLS)
        dt = TimeInfo::Instance().deltaTime;
    // From here on dt is the player's time, which in the destroy-symbols state is the frame's
    // deltaTime and not the value passed in. The health fader above still ran on the passed value.
    PlayerBlink& blink = PlayerBlink::Instance();
    blink.Update(dt);
    positionLastFrame = GetPosition();
    // Counts the unbroken time in the movement state; each frame in another state sets it back to
    // 0. Walking about does not reset it here.
    if (Current(*this) == PlayerStateMachine::STATE_MOVEMENT)
        playerStandingTimer += dt;
    else
        playerStandingTimer = 0.0f;
    UpdateShadowSphere();
    // Taken before Character::Update and compared after the state machine has run, so
    // movementVectorThisFrame holds the whole frame's displacement whichever of the steps in
    // between caused it.
    const Vector3 before = GetPosition();
    Character::Update(dt);
    UpdateHeadLookAt(dt);
    if (model)
    {
        blink.UpdateModel(model);
        // The listed bones shiver with the wind on top of the pose.
        const float wind = WindSystem::Instance().currentWindStrength;
        if (windEffects)
        {
            if (wind > WIND_EFFECTS_STRENGTH + Math::FLOAT_EPSILON)
                windEffects->Apply(model, wind, true);
            else
                windEffects->bonesMoved.clear();
        }
        UpdateWindLoop(wind);
    }
    if (stateMachine)
        stateMachine->Update(dt);
    if (soundController)
        soundController->Update(dt);
    if (conditionFeedback)
        conditionFeedback->Update(dt);
    if (footsteps)
        footsteps->Update(dt);
    if (animationController)
        animationController->Update(dt);
    movementVectorThisFrame = GetPosition() - before;
    // A timer of 0 or below means no timed action is running. Reset and loading store -1 for that
    // reason.
    if (controlledActionTimer > 0.0f)
        UpdateControlledAction(dt);
    timeSinceLastDamage += dt;
    if (isDamagePowerUpActive && damagePowerUpTime > 0.0f)
        damagePowerUpTime = std::max(0.0f, damagePowerUpTime - dt);
    UpdatePowerUpHum();
    // Weapons stand still while the player is disabled or hidden. Otherwise every slot is updated,
    // not just the current one, and isActive tells a weapon whether it is the one in hand.
    if (IsEnabled() && IsVisible())
        for (int slot = 0; slot < WEAPON_COUNT; ++slot)
            if (RangedWeapon* weapon = rangedWeapons[slot])
            {
                weapon->isActive = slot == activeWeaponIndex;
                weapon->Update(dt);
            }
    if (icePick)
        icePick->Update(dt);
    if (hitEffect)
        hitEffect->Update(dt);
    if (quadDamageEffect)
        quadDamageEffect->Update(dt);
    muzzleFlash = std::max(0.0f, muzzleFlash - dt);
    if (model && runEffect)
    {
        // Speed is the animation's motion this frame divided by the time it took: a motion of 0.1
        // in a frame of 0.02 gives 5. A frame with no time gives 0 and avoids the division by
        // zero.
        runEffect->playerSpeed = dt > 0.0f ? model->GetVdaMotion().Length() / dt : 0.0f;
        runEffect->Update(dt);
    }
    // A death marked during a hit reaction or a context action follows once that state hands over.
    const PlayerStateMachine::State next = Requested(*this);
    if (!isAlive && next != PlayerStateMachine::STATE_HIT && next != PlayerStateMachine::STATE_DEATH &&
        next != PlayerStateMachine::STATE_CONTEXTACTION)
        KillPlayer(true);
}

// Keeps the wind loop in step with the wind strength. At or below the threshold a playing loop is
// faded out; above it the loop is started once and then only its volume changes. With a distance
// factor of 0.5 and a wind of 1.5 the volume is 0.75, and it never passes 1.
void Player::UpdateWindLoop(float wind)
{
    if (!soundController)
        return;
    if (wind <= WIND_EFFECTS_STRENGTH + Math::FLOAT_EPSILON)
    {
        if (soundController->IsPlaying(SOUND_WIND))
            soundController->StopSound(SOUND_WIND, LOOP_STOP_FADE);
        return;
    }
    // Starts silent; the next frames give it the wind's strength.
    if (!soundController->IsPlaying(SOUND_WIND))
        soundController->PlaySound(SOUND_WIND, true, 0.0f);
    else
        soundController->SetVolumeOfSoundIfPlaying(
            SOUND_WIND, Math::Clamp(soundController->playerDistanceVolumeFactor * wind, 0.0f, 1.0f));
}

// The hum needs both remaining power-up time and a visible ice pick, the same pair of conditions
// under which RenderWeapon draws the effect. Losing either one fades the loop out.
void Player::UpdatePowerUpHum()
{
    if (!soundController)
        return;
    if (damagePowerUpTime > 0.0f && icePick && icePick->IsVisible())
        soundController->PlaySound(SOUND_DAMAGE_POWER_UP, true, DAMAGE_POWER_UP_VOLUME);
    else if (soundController->IsPlaying(SOUND_DAMAGE_POWER_UP))
        soundController->StopSound(SOUND_DAMAGE_POWER_UP, LOOP_STOP_FADE);
}

// Turns the offset of the bounding sphere with the player and adds a tenth to its radius as
// margin, so a radius of 1 becomes 1.1. It depends on the rotation and is therefore redone every
// frame.
void Player::UpdateShadowSphere()
{
    if (shadowData == nullptr)
        return;
    shadowData->shadowSphere.Set(rotation * boundingSphere.position, 1.1f * boundingSphere.radius);
}

// Takes the base class's box and moves it by half its direction vector, leaving the axes as they
// are. With a direction vector of (0, 0, 4) the box moves by 2 along z.
Box Player::CalcShadowBox(const Vector3& lightDir) const
{
    Box box = GameElement::CalcShadowBox(lightDir);
    const Vector3 centre = box.matrix.GetTranslation() + box.matrix.GetDir() * 0.5f;
    box.matrix.SetTranslation(centre.x, centre.y, centre.z);
    return box;
}

// Builds an upright plane facing along the horizontal part of the light direction. Returns false
// and leaves plane untouched when the light is nearly vertical, where that horizontal part is too
// short to give a steady normal.
bool Player::GetShadowClipPlane(Plane& plane, const Vector3& lightDir) const
{
    // Straight from above nothing lies behind the player.
    if (std::fabs(lightDir.y) > 0.98f)
        return false;
    Vector3 normal(lightDir.x, 0.0f, lightDir.z);
    normal.Normalize();
    // The plane stands 0.4 back from the player's position, against the normal. For a player at
    // the origin and light along +x it passes through (-0.4, 0, 0) with a distance term of 0.4,
    // which puts the player's position on the positive side.
    const Vector3 through = GetPosition() - normal * 0.4f;
    plane.Set(normal.x, normal.y, normal.z, -normal.DotProduct(through));
    return true;
}

// Turns the per-frame look requests into a smooth weight. A request fades the weight towards 1, a
// frame without one fades it towards 0, and sensing drops it to 0 at once and discards the
// request. The sideways lean has its own fader, so the head may need posing even when the look
// weight is 0.
void Player::UpdateHeadLookAt(float dt)
{
    lookatInterpolation.Update(dt);
    if (IsSensing())
    {
        lookatInterpolation.SetFade(0.0f);
        playerLookatSetThisFrame = false;
    }
    else if (playerLookatSetThisFrame)
    {
        lookatInterpolation.FadeTo(1.0f, LOOKAT_FADE_IN);
        playerLookatSetThisFrame = false;
    }
    else
    {
        lookatInterpolation.FadeTo(0.0f, LOOKAT_FADE_OUT);
    }
    headLeanInterpolation.Update(dt);
    if (lookatInterpolation.GetValue() > 0.0f || headLeanInterpolation.GetValue() != 0.0f)
        PoseHeadBoneToLookAt(playerLookAt);
}

// Turns the head bone towards point by the current look weight, then adds the lean, shared between
// head and neck. It edits the local pose that the animation has just produced and needs valid head
// and neck bones; otherwise it leaves the pose alone.
void Player::PoseHeadBoneToLookAt(const Vector3& point)
{
    const GrannySkeleton* skeleton = model ? model->GetSkeleton() : nullptr;
    const int bones = skeleton ? skeleton->GetBoneCount() : 0;
    if (headBoneIndex < 0 || headBoneIndex >= bones || neckBoneIndex < 0 || neckBoneIndex >= bones)
        return;
    // A pose no animation sampled this frame would take the turn again on top of the last.
    if (!model->AreAnimationsActive())
        return;
    Quaternion headTurn;
    if (!GetLocalBoneTurn(headBoneIndex, headTurn))
        return;
    Matrix4 head;
    model->GetPosedBoneMatrix(headBoneIndex, head);
    Vector3 forward = head.GetDir();
    // The point is moved into the model's space and measured from the head, so that it can be
    // compared with the head's own forward direction from the posed matrix.
    Vector3 toPoint = model->GetRotation().Inverse() * (point - model->GetPosition()) - head.GetTranslation();
    const float weight = Math::Clamp(lookatInterpolation.GetValue(), 0.0f, 1.0f);
    // A zero weight skips the turn but not the lean further down. The length tests keep a zero
    // vector, such as a point lying exactly at the head, from being normalised.
    if (weight > 0.0f && forward.SquaredLength() > Math::FLOAT_EPSILON && toPoint.SquaredLength() > Math::FLOAT_EPSILON)
    {
        forward.Normalize();
        toPoint.Normalize();
        // In the model's space the body faces along z.
        Vector3 wanted = forward * (1.0f - weight) + toPoint * weight;
        if (wanted.SquaredLength() > Math::FLOAT_EPSILON)
        {
            wanted.Normalize();
            const float limit = MAX_HEAD_TURN_DEGREES * Math::DEG_TO_RAD;
            // Pitch and yaw are limited separately, and the direction is rebuilt from them. A
            // point straight to the side, (1, 0, 0), has a yaw of 90 degrees; with a smaller limit
            // the head stops at the limit and still faces that side. The inner clamp keeps
            // rounding from handing asin a value beyond 1.
            const float pitch = Math::Clamp(std::asin(Math::Clamp(wanted.y, -1.0f, 1.0f)), -limit, limit);
            const float yaw = Math::Clamp(std::atan2(wanted.x, wanted.z), -limit, limit);
            wanted = Vector3(std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch));
            const Vector3 axis = forward.CrossProduct(wanted);
            // For unit vectors the cross product's length is the sine and the dot product the
            // cosine, so atan2 gives the angle accurately for very small turns too. A vanishing
            // axis means there is nothing to turn, and normalising it would fail.
            const float angle = std::atan2(axis.Length(), forward.DotProduct(wanted));
            if (axis.SquaredLength() > Math::FLOAT_EPSILON * Math::FLOAT_EPSILON)
            {
                // The turn is wanted in the model's space; the local pose holds it under the parent's.
                Quaternion parentTurn;
                const int parent = skeleton->GetBoneParent(headBoneIndex);
                if (parent >= 0)
                {
                    Matrix4 parentPose;
                    model->GetPosedBoneMatrix(parent, parentPose);
                    parentTurn = Quaternion(parentPose.GetRotation());
                }
                Vector3 unitAxis = axis;
                unitAxis.Normalize();
                // Expressing the axis in the parent's space makes the local turn act, once the
                // parent's turn is applied on top, like the wanted turn in the model's space. It
                // is multiplied on the left so that it comes after the animated head turn.
                const Quaternion localTurn(parentTurn.Inverse() * unitAxis, angle);
                headTurn = localTurn * headTurn;
            }
        }
    }
    // The head takes two thirds of the lean and the neck one third: 30 degrees become 20 at the
    // head and 10 at the neck, which carries the head along.
    const float lean = headLeanInterpolation.GetValue() * Math::DEG_TO_RAD;
    if (lean != 0.0f)
    {
        headTurn = headTurn * Quaternion(Vector3::Z_AXIS, lean * 2.0f / 3.0f);
        Quaternion neckTurn;
        if (GetLocalBoneTurn(neckBoneIndex, neckTurn))
            SetLocalBoneTurn(neckBoneIndex, neckTurn * Quaternion(Vector3::Z_AXIS, lean / 3.0f));
    }
    SetLocalBoneTurn(headBoneIndex, headTurn);
    // Only local turns were changed so far. The world pose is rebuilt from them, so that bone
    // matrices read later this frame, the weapon bone's among them, match the new local pose.
    model->UpdateWorldPose();
}

// Returns the player to its starting condition without rebuilding any part. It runs on its own and
// at the end of OnLevelExit. The stack of context actions is not touched here; OnLevelExit empties
// it before calling this.
void Player::Reset()
{
    // The player outlives levels: it was told once that it is initialised.
    const bool initialised = HasStatus(STATUS_INITIALIZED);
    GameElement::Reset();
    if (initialised)
        SetStatus(STATUS_INITIALIZED, false);
    if (stateMachine)
        stateMachine->Reset();
    PlayerBaseState::ForgetCombatMusic();
    speedFactor = 1.0f;
    controlledAction = CONTROLLED_NOT_ACTIVE;
    controlledActionTimer = -1.0f;
    controlledActionEndedTime = -1.0f;
    controlledActionEndedSent = true;
    lockedByTrigger = false;
    shouldUnlock = false;
    isInMinigame = 0;
    muzzleFlash = 0.0f;
    playerStandingTimer = 0.0f;
    isAlive = true;
    parameters.CopyStartToDynamicValues();
    if (conditionFeedback)
        conditionFeedback->Reset();
    if (soundController)
        soundController->StopAllSounds();
    if (animationController)
        animationController->ResetWindLean();
    if (footsteps)
    {
        footsteps->SetModel(model);
        footsteps->Reset();
    }
    headLeanInterpolation.SetFade(0.0f);
    // Comes after the dynamic values are restored and sets the maximum without a fade, so the
    // health bar does not grow slowly at the start of a level.
    ApplyMaxHealthNow();
    ResetModeCameras();
}

// Resets each mode's camera while keeping the run effect on those that had it. Whether it was
// there is read before the reset, and only then is it added again, so a camera that never had it
// does not gain it.
void Player::ResetModeCameras()
{
    for (Camera* camera : cameras)
    {
        if (!camera)
            continue;
        const std::vector<CameraEffect*>& effects = camera->GetCameraEffects();
        const bool running = runEffect && std::find(effects.begin(), effects.end(), runEffect) != effects.end();
        camera->Reset();
        if (running)
            camera->AddCameraEffect(runEffect);
    }
}

// Prepares the player for a level: looks, weapons, cameras and sounds. The level number decides
// the figure and which weapons are handed out. Life is set only at level 0; later levels carry on
// with the life the player has.
void Player::OnLevelInit(unsigned level)
{
    if (level == 0)
    {
        currentLife = START_LIFE;
        ShowLifeOnHealthBar(false);
    }
    // The number chosen is cast to CharacterType and decides which meshes the model gets below.
    // Levels 1 to 7 and those from 13 on share the last value.
    if (level == 0)
        characterType = 23;
    else if (level >= 8 && level <= 10)
        characterType = 26;
    else if (level == 11 || level == 12)
        characterType = 27;
    else
        characterType = 25;
    CharacterManager& characters = CharacterManager::Instance();
    characters.playerCharacter = static_cast<CharacterType>(characterType);
    lockedByTrigger = false;
    shouldUnlock = false;
    if (model)
    {
        BeginAllocGroup(ALLOCGROUP_PLAYER);
        characters.CreateMeshes(CHARACTER_PLAYER, model);
        model->UpdateRenderOrder();
        ComputeBoundingVolumes();
        EndAllocGroup();
    }
    playerStandingTimer = 0.0f;
    SetEnabled(true);
    SetVisible(true);

    PlayerInventory& inventory = PlayerInventory::Instance();
    // A count of 0 only for a held item: the inventory reports any other.
    for (WeaponType early : {WEAPON_PICK_AXE, WEAPON_ROCKET_LAUNCHER})
        if (level >= 2 || inventory.GetItemCount(WEAPON_ITEMS[early]) != 0)
            inventory.SetItemCount(WEAPON_ITEMS[early], level >= 2 ? 1 : 0, false);
    // Weapons are put into the inventory before one is selected, because SetCurrentWeaponType
    // refuses a weapon whose item is not held.
    if (level >= 5)
        inventory.SetItemCount(WEAPON_ITEMS[WEAPON_GUN], 1, false);
    if (level >= 8)
        inventory.SetItemCount(WEAPON_ITEMS[WEAPON_SHOTGUN], 1, false);
    // Levels 0 and 1 start with the pick axe. Later a ranged weapon chosen earlier is kept if its
    // item is still held; otherwise the rocket launcher slot is taken, whose item was given above
    // for every level from 2 on. A player entering level 3 with the pick axe in hand thus changes
    // to that slot.
    if (level <= 1)
        SetCurrentWeaponType(WEAPON_PICK_AXE);
    else if (activeWeaponIndex != WEAPON_PICK_AXE && inventory.HasItem(WEAPON_ITEMS[activeWeaponIndex]))
        SetCurrentWeaponType(activeWeaponIndex);
    else
        SetCurrentWeaponType(WEAPON_ROCKET_LAUNCHER);
    isDamagePowerUpActive = false;
    damagePowerUpTime = 0.0f;
    ResetModeCameras();
    // One camera may serve both modes: it takes the run effect once.
    for (CameraMode mode : {CAMERA_DEFAULT, CAMERA_COMBAT})
        if (cameras[mode] && runEffect &&
            std::find(cameras[mode]->GetCameraEffects().begin(), cameras[mode]->GetCameraEffects().end(),
                      runEffect) == cameras[mode]->GetCameraEffects().end())
            cameras[mode]->AddCameraEffect(runEffect);
    // A height a script gave the chase camera in the level before does not carry over.
    if (cameras[CAMERA_DEFAULT])
        if (auto* chase = dynamic_cast<ChaseCameraController*>(cameras[CAMERA_DEFAULT]->GetViewController()))
            chase->lapToEyeYOffsetFader.SetFade(chase->lapToEyeYOffset);
    if (animationController)
        animationController->PlayAnimation(PlayerAnimationController::ANIM_IDLE, false);
    PlayerBlink::Instance().OnLevelInit();
    if (soundController)
        soundController->Activate();
}

void Player::RenderFootsteps()
{
    if (footsteps && !HasStatus(STATUS_RENDERING_SHADOW))
        footsteps->Render();
}

void Player::EnableFootsteps(bool makeFootsteps, bool playSounds)
{
    if (footsteps)
        footsteps->EnableFootsteps(makeFootsteps, playSounds);
}

// Makes a weapon the current one. An index out of range or a weapon whose item is not held changes
// nothing, so the old weapon stays; the pick axe alone is accepted without its item. Whether the
// weapon is empowered is worked out here only, so gaining the empowering item later has no effect
// through this path until the weapon is selected again.
void Player::SetCurrentWeaponType(WeaponType type)
{
    if (type < 0 || type >= WEAPON_COUNT)
        return;
    const PlayerInventory& inventory = PlayerInventory::Instance();
    if (type != WEAPON_PICK_AXE && !inventory.HasItem(WEAPON_ITEMS[type]))
        return;
    activeWeaponIndex = type;
    weaponEmpowered = EMPOWERING_ITEMS[type] != 0 && inventory.HasItem(EMPOWERING_ITEMS[type]);
    if (icePick)
        icePick->SetVisible(icePick->IsAvailable());
    if (rangedWeapons[type])
        rangedWeapons[type]->isEmpowered = weaponEmpowered;
    // Every weapon gives up its attack control, the newly chosen one included, so no attack
    // carries over the change.
    for (int slot = 0; slot < WEAPON_COUNT; ++slot)
        if (RangedWeapon* weapon = rangedWeapons[slot])
        {
            weapon->isActive = slot == type;
            weapon->EndAttackControl();
        }
}

// Undoes what OnLevelInit set up and drops everything tied to the level, then ends with a full
// Reset. The weapons hear of the exit last.
void Player::OnLevelExit()
{
    if (runEffect)
    {
        runEffect->OnLevelExit();
        // The run effect has to come off before the Reset below, whose ResetModeCameras puts it
        // back on each camera that still carries it.
        for (CameraMode mode : {CAMERA_COMBAT, CAMERA_DEFAULT})
            if (cameras[mode])
                cameras[mode]->RemoveCameraEffect(runEffect);
    }
    PlayerBlink::Instance().OnLevelExit();
    if (windEffects)
        windEffects->DestroySkeletonCache();
    // Each call removes one entry, so the loop ends, and the last one requests the movement state.
    // Nested actions left on the stack would otherwise come back in the next level.
    while (!contextActions.empty())
        LeaveContextActionState(PlayerStateMachine::STATE_MOVEMENT);
    lockedByTrigger = false;
    shouldUnlock = false;
    // The meshes belong to the level's figure and are created anew by OnLevelInit; the model
    // itself stays.
    if (model)
        model->ClearMeshes(true);
    if (footsteps)
    {
        footsteps->SetModel(model);
        footsteps->Reset();
    }
    if (soundController)
        soundController->OnLevelExit();
    if (animationController)
        animationController->OnLevelExit();
    SetVisible(true);
    if (stateMachine)
        stateMachine->Reset();
    collectedSymbols = String();
    SetBigBossNear(false);
    // Paired with Activate at the end of OnLevelInit.
    if (soundController)
        soundController->Deactivate();
    Reset();
    for (WeaponType slot : {WEAPON_PICK_AXE, WEAPON_GUN, WEAPON_ROCKET_LAUNCHER, WEAPON_SHOTGUN, WEAPON_GRABBER})
        if (rangedWeapons[slot])
            rangedWeapons[slot]->OnLevelExit();
}

// Puts the player on the level's start position, facing as the start position says, and lets it
// settle on the ground. Without an active level it stays where it is and faces angle 0.
// StoreStartPosition is called before the settling, so it sees the placed position and not the one
// on the ground.
void Player::SetToLevelStart()
{
    const Level* level = World::Instance().activeLevel;
    const Vector3 start = level ? level->GetLevelStartPosition() : GetPosition();
    ForcePosition(start);
    ForceAngleY(level && level->startPosition ? level->startPosition->GetRotationY() : 0.0f);
    StoreStartPosition();
    if (!characterController || !characterController->IsInit())
        return;
    // Steps the controller with no movement of its own until it reports ground. The limit on steps
    // keeps a start position with no floor below it from looping for ever; that case is reported
    // as an error and ends the method.
    for (int step = 0; !characterController->IsOnGround(); ++step)
    {
        if (step >= MAX_GROUND_STEPS)
        {
            Error("Player can't reach ground from startposition");
            return;
        }
        characterController->Update(0.1f, Vector3::ZERO);
    }
    RunAccount& account = RunAccount::Instance();
    if (account.IsEnabled())
    {
        const Vector3 at = GetPosition();
        char line[128];
        std::snprintf(line, sizeof line, "player stands on ground at (%.2f, %.2f, %.2f)", at.x, at.y, at.z);
        account.Note(line);
        NoteWeapons();
    }
}

// Writes one line for each filled weapon slot and one for the ice pick to the run account. The
// strings built inside each call live until the whole statement has finished, so the character
// pointers taken from them stay valid for Note.
void Player::NoteWeapons() const
{
    RunAccount& account = RunAccount::Instance();
    for (int slot = 0; slot < WEAPON_COUNT; ++slot)
        if (const RangedWeapon* weapon = rangedWeapons[slot])
            account.Note(String::Create("weapon slot %d%s %s", slot, slot == activeWeaponIndex ? " (current)" : "",
                                        weapon->Describe().c_str())
                             .c_str());
    if (icePick)
        account.Note(String::Create("ice pick: model %s, %s, %s",
                                    icePick->GetModel() ? Filename::GetFilenameNoPath(IcePick::MODEL_FILE).c_str()
                                                        : "none",
                                    icePick->IsAvailable() ? "available" : "not available",
                                    icePick->IsVisible() ? "shown" : "hidden")
                         .c_str());
}

// A one-line account of the player for logs: position, state, running animation sequences, life
// and heading. It only reads.
String Player::Describe() const
{
    const Vector3 at = GetPosition();
    String text = String::Create("at (%.2f, %.2f, %.2f), state %s, sequences", static_cast<double>(at.x),
                                 static_cast<double>(at.y), static_cast<double>(at.z),
                                 PlayerStateMachine::GetStateName(Current(*this)));
    // Some ids share a sequence name: each name once.
    std::vector<std::string> playing;
    if (animationController)
        for (int id = 0; id < PlayerAnimationController::ANIM_COUNT; ++id)
        {
            const auto animation = static_cast<PlayerAnimationController::AnimationId>(id);
            const char* sequence = PlayerAnimationController::GetAnimationName(animation);
            // The search compares the text of the names, not their addresses, so equal names from
            // different ids are recognised as the same sequence.
            if (animationController->IsAnimationPlaying(animation) &&
                std::find(playing.begin(), playing.end(), sequence) == playing.end())
                playing.emplace_back(sequence);
        }
    for (const std::string& sequence : playing)
    {
        text += " ";
        text += sequence.c_str();
    }
    if (playing.empty())
        text += " none";
    // The heading, 0 along +z and growing towards +x, as the input scripts steer by it.
    text += String::Create(", life %.2f of %.2f, facing %.1f degrees", static_cast<double>(currentLife),
                           static_cast<double>(currentMaximumLife),
                           static_cast<double>(GetCurrentAngleY() * 180.0f / Math::PI));
    return text;
}

void Player::SetBigBossNear(bool near)
{
    bigBossNear = near;
    if (animationController)
        animationController->SetCautious(near ? 0.5f : 0.0f);
}

// Sets the target of the lean; UpdateHeadLookAt and PoseHeadBoneToLookAt apply it every frame. A
// request for 45 degrees is cut to 30. The lean holds until another call changes it, so the caller
// has to ask for 0 to straighten the head; Reset also clears it at once.
void Player::LeanHeadSideways(float degrees)
{
    static constexpr float MAX_HEAD_LEAN = 30.0f;
    static constexpr float HEAD_LEAN_TIME = 0.3f;
    headLeanInterpolation.FadeTo(Math::Clamp(degrees, -MAX_HEAD_LEAN, MAX_HEAD_LEAN), HEAD_LEAN_TIME);
}

// Moves the player at once, without collision steps. The character controller keeps a position of
// its own and must be told as well, or its next update would carry on from the old place.
void Player::ForcePosition(const Vector3& at)
{
    if (characterController && characterController->IsInit())
        characterController->ForcePosition(at);
    SetPosition(at);
}

// Turns the player at once, where SetTargetAngleY only sets the angle to turn towards. The
// direction is copied afterwards because it is derived from the new angle.
void Player::ForceAngleY(float angle)
{
    PlayerBaseState::ForceAngleY(angle);
    direction = PlayerBaseState::playerDirection;
}

void Player::SetTargetAngleY(float angle)
{
    PlayerBaseState::SetTargetAngleY(angle);
}

float Player::GetTargetAngleY() const
{
    return PlayerBaseState::targetPlayerAngle;
}

float Player::GetCurrentAngleY() const
{
    return PlayerBaseState::currentPlayerAngle;
}

// Sets the maximum life without the fade that UpdateMaxHealth gives a rise. Fader and current
// value are written together; if only one were set, the next UpdateMaxHealth would bring the other
// value back.
void Player::ApplyMaxHealthNow()
{
    const float maximum = MaximumLife();
    maxHealthFader.SetFade(maximum);
    currentMaximumLife = maximum;
}

// Reads or writes the player's part of a save with one list of calls. Each value goes through a
// local that starts with the present state: writing stores it, reading replaces it, and only
// reading then applies the locals. A new value needs all three places: the local, the Update call
// and the assignment under IsReading.
void Player::SerializeSaveData(Serializer* serializer, const char* name)
{
    serializer->Section("Player", name);
    bool visible = IsVisible();
    bool enabled = IsEnabled();
    serializer->Update("isVisible", &visible);
    serializer->Update("isEnable", &enabled);

    // Earlier builds named this group after its heading.
    serializer->SectionOrEarlier("Player parameters", "Unknown", "Player parameters", "Player parameters");
    float ripSpeed = parameters.GetFloat(PlayerParameters::PARAM_RIP_SPEED);
    bool canShakeOff = parameters.GetBool(PlayerParameters::PARAM_CAN_SHAKE_OFF);
    bool canCounterattack = parameters.GetBool(PlayerParameters::PARAM_CAN_COUNTERATTACK);
    bool fullSensing = parameters.GetBool(PlayerParameters::PARAM_FULL_SENSING_ENABLED);
    bool sensingEnabled = parameters.GetBool(PlayerParameters::PARAM_SENSING_ENABLED);
    bool runningEnabled = parameters.GetBool(PlayerParameters::PARAM_RUNNING_ENABLED);
    int weapon = activeWeaponIndex;
    float walkSlow = parameters.GetFloat(PlayerParameters::PARAM_WALK_SPEED_FACTOR);
    float walkFast = parameters.GetFloat(PlayerParameters::PARAM_WALK_FAST_SPEED_FACTOR);
    bool hasPickAxe = PlayerInventory::Instance().HasItem(WEAPON_ITEMS[WEAPON_PICK_AXE]);
    float life = currentLife;
    serializer->Update("currentLife", &life);
    serializer->Update("ripSpeed", &ripSpeed);
    serializer->Update("canShakeOff", &canShakeOff);
    serializer->Update("canCounterattack", &canCounterattack);
    serializer->Update("fullSensingEnabled", &fullSensing);
    serializer->Update("sensingEnabled", &sensingEnabled);
    serializer->Update("runningEnabled", &runningEnabled);
    serializer->Update("activeWeaponIndex", &weapon);
    serializer->Update("walkSlowSpeed", &walkSlow);
    serializer->Update("walkFastSpeed", &walkFast);
    serializer->Update("hasPickAxe", &hasPickAxe);
    serializer->SectionEnd();

    // Earlier builds named this group after its heading.
    serializer->SectionOrEarlier("Player Cameras", "Unknown", "Player Cameras", "Player Cameras");
    // Modes without a camera are left out. The mode number is part of the key, so reordering the
    // camera modes would attach saved data to the wrong camera.
    for (int mode = 0; mode < CAMERA_COUNT; ++mode)
        if (cameras[mode])
        {
            char key[32];
            std::snprintf(key, sizeof key, "PlayerCam %d", mode);
            serializer->Update(key, cameras[mode]);
        }
    serializer->SectionEnd();

    if (serializer->IsReading())
    {
        parameters.SetValue(PlayerParameters::PARAM_RIP_SPEED, ripSpeed);
        parameters.SetValue(PlayerParameters::PARAM_CAN_SHAKE_OFF, canShakeOff);
        parameters.SetValue(PlayerParameters::PARAM_CAN_COUNTERATTACK, canCounterattack);
        parameters.SetValue(PlayerParameters::PARAM_FULL_SENSING_ENABLED, fullSensing);
        parameters.SetValue(PlayerParameters::PARAM_SENSING_ENABLED, sensingEnabled);
        parameters.SetValue(PlayerParameters::PARAM_RUNNING_ENABLED, runningEnabled);
        parameters.SetValue(PlayerParameters::PARAM_WALK_SPEED_FACTOR, walkSlow);
        parameters.SetValue(PlayerParameters::PARAM_WALK_FAST_SPEED_FACTOR, walkFast);
        SetVisible(visible);
        SetEnabled(enabled);
        if (stateMachine)
            stateMachine->SetState(PlayerStateMachine::STATE_MOVEMENT, nullptr);
        if (animationController)
            animationController->PlayAnimation(PlayerAnimationController::ANIM_IDLE, true);
        // A save never brings the player back below the minimum life, nor a
        // damaged file a life that is not a number or above the maximum.
        const float minimum = parameters.GetFloat(PlayerParameters::PARAM_MINIMUM_LIFE);
        // The order of the comparison matters: one with a value that is not a number is false, so
        // such a life becomes the minimum. With a minimum of 0.2 and a maximum of 0.5, a stored
        // 0.05 loads as 0.2 and a stored 9 as 0.5. The upper limit comes last because
        // ApplyMaxHealthNow has to work it out first.
        currentLife = life >= minimum ? life : minimum;
        ApplyMaxHealthNow();
        currentLife = std::min(currentLife, currentMaximumLife);
        ShowLifeOnHealthBar(false);
        if (soundController)
            soundController->StopAllSounds();
        controlledAction = CONTROLLED_NOT_ACTIVE;
        controlledActionTimer = -1.0f;
        controlledActionEndedTime = -1.0f;
        controlledActionEndedSent = true;
        // The stored index is checked before the cast. A weapon that the inventory does not hold
        // is still refused by SetCurrentWeaponType, so the inventory should be loaded before the
        // player.
        if (weapon >= 0 && weapon < WEAPON_COUNT)
            SetCurrentWeaponType(static_cast<WeaponType>(weapon));
        isInMinigame = 0;
        // Comes after SetCurrentWeaponType, which sets the ice pick's visibility from its
        // availability; here the saved flag has the last word.
        if (icePick)
            icePick->SetVisible(hasPickAxe);
        isAlive = true;
        isDamagePowerUpActive = false;
        damagePowerUpTime = 0.0f;
        for (WeaponType slot : {WEAPON_ROCKET_LAUNCHER, WEAPON_GUN, WEAPON_SHOTGUN, WEAPON_GRABBER})
            if (rangedWeapons[slot])
                rangedWeapons[slot]->Reset();
    }
    serializer->SectionEnd();
}

// Marks the snap for the current frame and the next one, so code that runs before or after this
// call in the frame order can still see it. Called in frame 100, HasSnapped is true in frames 100
// and 101 and false from 102 on.
void Player::SetSnapped()
{
    snappingFrameId = TimeInfo::Instance().gameFrames + 1;
}

bool Player::HasSnapped() const
{
    return snappingFrameId >= TimeInfo::Instance().gameFrames;
}

// Tests whether the element's bounding sphere touches a sphere of the given radius around the
// player. Squared distances avoid a root: with radius 2 and bounds of 1, an offset of up to 3
// counts, compared as 9. The distance is measured to the element's position, not to the centre of
// its bounds.
bool Player::IsInRange(GameElement* element, float radius) const
{
    if (!element)
        return false;
    const Sphere bounds = element->GetBoundingSphere();
    const Vector3 offset = element->GetPosition() - GetPosition();
    const float reach = radius + bounds.radius;
    return offset.DotProduct(offset) <= reach * reach;
}

// Carries out an unlock that was only marked before, so the lock stays in force until this is
// called. Without a mark it does nothing.
void Player::CheckUnlock()
{
    if (!shouldUnlock)
        return;
    lockedByTrigger = false;
    shouldUnlock = false;
}

bool Player::IsAllowedToStartMinigame() const
{
    const PlayerStateMachine::State state = Current(*this);
    return isAllowedToStartMinigame && !lockedByTrigger &&
           (state == PlayerStateMachine::STATE_MOVEMENT || state == PlayerStateMachine::STATE_REMOTECONTROL);
}

// ---- Life and damage --------------------------------------------------------------------------

void Player::ShowLifeOnHealthBar(bool animate) const
{
    if (HudPlayerStatus* bar = Hud::Instance().GetHealthBar())
        bar->BarValueChanged(currentLife, animate);
}

// Takes life away and returns false only when the damage was allowed to kill and did. Damage that
// is ignored, because the player cannot take any or is destroying symbols, returns true. With
// canKill false the life may reach 0 and the result is still true; the caller then has to deal
// with the death.
bool Player::ApplyDamage(float damage, bool showEffect, bool canKill)
{
    if (!parameters.GetBool(PlayerParameters::PARAM_CAN_TAKE_DAMAGE) ||
        Current(*this) == PlayerStateMachine::STATE_DESTROY_SYMBOLS)
        return true;
    if (damage > 0.0f)
    {
        // Strength grows five times as fast as damage and is full from 0.2 on. A damage of 0.05
        // gives 0.25 and the low rumble, 0.1 gives 0.5 and the medium one, 0.12 the high one.
        const float strength = std::min(1.0f, 5.0f * damage);
        if (showEffect)
            VisualFxSensing::Instance().ShowDamageEffect(strength, 0.1f, VisualFxSensing::DAMAGE_NORMAL);
        // A strength within rounding of a step counts as the step (0.12 x 5 is 0.6).
        const float rounded = strength + Math::FLOAT_EPSILON;
        const char* rumble = rounded < 0.3f ? "damage_low" : (rounded < 0.6f ? "damage_medium" : "damage_high");
        ForceFeedback::Instance().PlayRumble(rumble, 0, false);
    }
    currentLife = std::max(0.0f, currentLife - damage);
    timeSinceLastDamage = 0.0f;
    ShowLifeOnHealthBar(true);
    if (canKill && currentLife <= 0.0f)
    {
        // During a context action the result is still false, but the player is not marked dead and
        // no state is requested, so the action is not broken off.
        if (Current(*this) != PlayerStateMachine::STATE_CONTEXTACTION)
        {
            isAlive = false;
            Request(*this, PlayerStateMachine::STATE_DEATH, nullptr);
        }
        return false;
    }
    return true;
}

// Handles a blow that makes the player react. The result is false when the player takes no damage
// or is in a remote-controlled or context action state, where no hit reaction is played, and true
// otherwise, a player already dead or dying included.
bool Player::HitPlayer(HitType type, const Vector3& hitDirection, float damage)
{
    const PlayerStateMachine::State state = Current(*this);
    if (!parameters.GetBool(PlayerParameters::PARAM_CAN_TAKE_DAMAGE) ||
        state == PlayerStateMachine::STATE_DESTROY_SYMBOLS)
        return false;
    if (!isAlive)
        return true;
    if (state == PlayerStateMachine::STATE_REMOTECONTROL || state == PlayerStateMachine::STATE_CONTEXTACTION)
    {
        Warning("Player was hit in remotecontrol or contextAction state\n");
        ApplyDamage(damage, true, true);
        return false;
    }
    if (Requested(*this) == PlayerStateMachine::STATE_DEATH)
        return true;
    auto* info = new PlayerHitSwitchInfo(type, hitDirection, damage);
    // Damage is applied without the right to kill, so that the hit reaction is requested and not
    // the death state. If the life is used up, the player is only marked dead below, and Update
    // starts the death once the hit state is no longer the requested one.
    ApplyDamage(damage, true, false);
    Request(*this, PlayerStateMachine::STATE_HIT, info);
    if (currentLife <= Math::FLOAT_EPSILON)
        isAlive = false;
    return true;
}

// Adds life up to the present maximum and returns true when part of the amount was cut off. With a
// maximum of 1, healing 0.2 at 0.9 returns true, while healing 0.1 at 0.5 returns false.
bool Player::Heal(float amount)
{
    currentLife += amount;
    bool capped = false;
    if (currentLife > currentMaximumLife)
    {
        currentLife = currentMaximumLife;
        capped = true;
    }
    ShowLifeOnHealthBar(true);
    return capped;
}

bool Player::IsWounded() const
{
    return std::fabs(currentLife - currentMaximumLife) > Math::FLOAT_EPSILON;
}

// Requests the death state unless the player is already in it, so repeated calls do not restart
// the death. It does not set isAlive itself.
void Player::KillPlayer(bool playDeathAnimation)
{
    if (Current(*this) == PlayerStateMachine::STATE_DEATH)
        return;
    Request(*this, PlayerStateMachine::STATE_DEATH, new PlayerDeathStateSwitchInfo(playDeathAnimation));
}

// Tells whether the player is marked dead and asks for the death state if so. During a context
// action it still returns true but leaves the state alone.
bool Player::CheckDeath()
{
    if (isAlive)
        return false;
    if (Current(*this) != PlayerStateMachine::STATE_CONTEXTACTION)
        Request(*this, PlayerStateMachine::STATE_DEATH, nullptr);
    return true;
}

// The maximum grows in a straight line from START_LIFE to 1 with the share of book notes held. If
// START_LIFE were 0.5, 4 notes of 10 would give 0.5 + 0.5 x 0.4 = 0.7. With no notes defined it is
// START_LIFE, which also avoids dividing by zero.
float Player::MaximumLife() const
{
    const PlayerInventory& inventory = PlayerInventory::Instance();
    const int total = PlayerInventory::GetItemIdCount(PlayerInventory::ITEM_TYPE_BOOK_4_NOTE);
    if (total <= 0)
        return START_LIFE;
    const int held = inventory.GetItemIdInInventoryCount(PlayerInventory::ITEM_TYPE_BOOK_4_NOTE);
    return START_LIFE + (1.0f - START_LIFE) * static_cast<float>(held) / static_cast<float>(total);
}

// Follows the inventory every frame: a higher maximum is faded in, a lower one takes effect at
// once. currentMaximumLife is the faded value, so the cap that Heal uses rises gradually as well.
void Player::UpdateMaxHealth()
{
    const float maximum = MaximumLife();
    if (maximum > maxHealthFader.GetValue())
        maxHealthFader.FadeTo(maximum, MAX_LIFE_FADE_TIME);
    else if (maximum < maxHealthFader.GetValue())
    {
        maxHealthFader.SetFade(maximum);
        maxHealthFader.FadeTo(maximum, 0.0f);
    }
    currentMaximumLife = maxHealthFader.GetValue();
}

// Sensing follows from the state, or is forced on by the parameter that always shows the rip
// symbols. While it is on, the head does not follow look requests.
bool Player::IsSensing() const
{
    const PlayerStateMachine::State state = Current(*this);
    return state == PlayerStateMachine::STATE_GRABBED_ENEMY || state == PlayerStateMachine::STATE_DESTROY_SYMBOLS ||
           state == PlayerStateMachine::STATE_AIMING ||
           parameters.GetBool(PlayerParameters::PARAM_SHOW_RIP_SYMBOLS_ALWAYS);
}

// ---- Cameras by mode --------------------------------------------------------------------------

void Player::SetCameraForMode(Camera* camera, CameraMode mode)
{
    if (mode < 0 || mode >= CAMERA_COUNT)
        return;
    cameras[mode] = camera;
    if (mode == CAMERA_SENSING && camera)
        if (auto* perspective = dynamic_cast<PerspectiveController*>(camera->GetProjectionController()))
            originalSensingFov = perspective->setFov;
}

Camera* Player::GetCameraForMode(CameraMode mode) const
{
    return mode >= 0 && mode < CAMERA_COUNT ? cameras[mode] : nullptr;
}

// The null test is needed because modes without a camera hold null, and the search would find one
// of those.
bool Player::IsRegisteredCamera(const Camera* camera) const
{
    if (!camera)
        return false;
    return std::find(std::begin(cameras), std::end(cameras), camera) != std::end(cameras);
}

bool Player::IsRegisteredCameraActive() const
{
    return IsRegisteredCamera(CameraManager::Instance().GetActiveCamera(false));
}

// True when the mode's camera is anywhere on the camera stack, not only on top. A mode without a
// camera also counts as active, so code waiting for it is not held up.
bool Player::IsCameraActive(CameraMode mode) const
{
    const Camera* camera = GetCameraForMode(mode);
    return !camera || CameraManager::Instance().IsCameraOnStack(camera);
}

void Player::PushCamera(CameraMode mode, bool blend, float time, int importance)
{
    Camera* camera = GetCameraForMode(mode);
    if (!camera)
    {
        Error("camera not found\n");
        return;
    }
    PushCamera(camera, blend, time, importance);
}

void Player::PopCamera(CameraMode mode, bool blend, float time)
{
    if (Camera* camera = GetCameraForMode(mode))
        PopCamera(camera, blend, time);
}

// The active camera is read before the push, as the push changes it. Steering moves to the new
// camera only when both the old and the new one belong to the player's modes, or when there was no
// old one.
void Player::PushCamera(Camera* camera, bool blend, float time, int importance)
{
    CameraManager& manager = CameraManager::Instance();
    const Camera* before = manager.GetActiveCamera(false);
    manager.PushCameraAndSetActive(camera, blend, time, importance, 360.0f, 0.0f, 0.0f);
    // A level camera keeps the steering until the stick re-bases it.
    if ((!before || IsRegisteredCamera(before)) && IsRegisteredCamera(camera))
        PlayerBaseState::SetCamera(camera, false);
}

// The mirror of PushCamera: steering goes to the uncovered camera only if the popped view and the
// one below it are both registered. After the pop the old pointer is only compared, never
// followed.
void Player::PopCamera(Camera* camera, bool blend, float time)
{
    CameraManager& manager = CameraManager::Instance();
    const Camera* before = manager.GetActiveCamera(false);
    manager.PopCamera(camera, blend, time, 360.0f, 0.0f, 0.0f);
    Camera* after = manager.GetActiveCamera(false);
    if (IsRegisteredCamera(before) && IsRegisteredCamera(after))
        PlayerBaseState::SetCamera(after, false);
}

Camera* Player::GetCurrentCamera() const
{
    return PlayerBaseState::GetCamera();
}

void Player::OnVisualCameraSwitched()
{
    PlayerBaseState::OnVisualCameraSwitched();
}

void Player::ResetSensingFov()
{
    if (Camera* camera = GetCameraForMode(CAMERA_SENSING))
        if (auto* perspective = dynamic_cast<PerspectiveController*>(camera->GetProjectionController()))
            perspective->setFov = originalSensingFov;
}

// ---- State requests ---------------------------------------------------------------------------

void Player::EnterContextActionState(bool enableUpdate)
{
    contextActions.push_back({enableUpdate});
    Request(*this, PlayerStateMachine::STATE_CONTEXTACTION, new PlayerContextActionSwitchInfo(enableUpdate));
}

// Removes the innermost action. If another lies beneath, the state is requested again with that
// one's flag, and next is ignored; only the last Leave goes on to next. After entering with true
// and then false, the first Leave returns to true and the second requests next.
void Player::LeaveContextActionState(PlayerStateMachine::State next)
{
    if (!contextActions.empty())
        contextActions.pop_back();
    if (!contextActions.empty())
        Request(*this, PlayerStateMachine::STATE_CONTEXTACTION,
                new PlayerContextActionSwitchInfo(contextActions.back().enableUpdate));
    else
        Request(*this, next, nullptr);
}

void Player::EnterRemoteControlState(bool playIdle)
{
    Request(*this, PlayerStateMachine::STATE_REMOTECONTROL, new PlayerRemoteControlSwitchInfo(playIdle));
}

void Player::LeaveRemoteControlState(PlayerStateMachine::State next)
{
    Request(*this, next, nullptr);
}

void Player::EnterWindAffectionState()
{
    Request(*this, PlayerStateMachine::STATE_WIND_AFFECTION, nullptr);
}

void Player::LeaveWindAffectionState(PlayerStateMachine::State next)
{
    Request(*this, next, nullptr);
}

void Player::EnterGrabbedByEnemyState(Enemy* enemy, bool tutorialMode)
{
    Request(*this, PlayerStateMachine::STATE_GRABBED_BY_ENEMY, new PlayerGrabbedByEnemySwitchInfo(enemy, tutorialMode));
}

void Player::LeaveGrabbedByEnemyState(PlayerStateMachine::State next)
{
    Request(*this, next, nullptr);
}

// Takes over info in the same way as Request does.
void Player::EnterDestroySymbolsState(PlayerStateDestroySwitchInfo* info)
{
    Request(*this, PlayerStateMachine::STATE_DESTROY_SYMBOLS, info);
}

// ---- Controlled context actions ---------------------------------------------------------------

bool Player::DoContextAction(ContextControlledAction action, Vector3 target, PlayerContextItem* item)
{
    if (IsInControlledAction())
        return false;
    controlledActionTarget = target;
    controlledAction = action;
    contextControlItem = item;
    controlledActionEndedSent = false;
    EnterControlledAction();
    PlayerAnimationController::AnimationId animation = PlayerAnimationController::ANIM_UNKNOWN;
    // The choice goes by height above the player's position: a target 0.4 higher takes the low
    // pickup, one 0.5 higher the high one.
    if (action == CONTROLLED_PICKUP_ITEM)
        animation = target.y - GetPosition().y < PICKUP_HIGH_ABOVE ? PlayerAnimationController::ANIM_PICKUP_ITEM_LOW
                                                                   : PlayerAnimationController::ANIM_PICKUP_ITEM_HIGH;
    else if (action == CONTROLLED_OPEN_DOOR || action == CONTROLLED_UNLOCK_DOOR || action == CONTROLLED_RATTLE_DOOR)
        animation = PlayerAnimationController::ANIM_OPEN_DOOR;
    // Other actions have no animation and so start no timer. The context action state then lasts
    // until it is left from elsewhere, since Update only ends timed actions.
    if (animation == PlayerAnimationController::ANIM_UNKNOWN)
        return true;
    if (animationController)
        animationController->PlayAnimation(animation, false);
    if (action == CONTROLLED_RATTLE_DOOR)
    {
        controlledActionTimer = RATTLE_DOOR_TIME;
        controlledActionEndedTime = RATTLE_DOOR_ENDED_TIME;
    }
    else
    {
        // The timer runs downwards, so the moment of contact is turned into the time still left.
        // With a duration of 2 and contact at 0.5, the item is told when 1.5 remains.
        const float duration = animationController ? animationController->GetScaledAnimationDuration(animation) : 0.0f;
        const float contact = animationController ? animationController->GetSyncPointTime(animation, 0) : 0.0f;
        controlledActionTimer = duration;
        controlledActionEndedTime = duration - contact;
    }
    return true;
}

// Runs a timed action in two phases. Until the player faces the target to within the allowed angle
// it only steers and the timer stands still; after that the timer counts down, telling the item
// once at the contact point and once at the end.
void Player::UpdateControlledAction(float dt)
{
    const Vector3 toTarget = controlledActionTarget - GetPosition();
    const float targetAngle = std::atan2(toTarget.x, toTarget.z);
    // The remainder brings the difference into the range from -pi to pi. Headings of 179 and -179
    // degrees thus differ by 2 degrees and not by 358, and the player does not turn the long way
    // round.
    if (std::fabs(std::remainder(targetAngle - PlayerBaseState::currentPlayerAngle, 2.0f * Math::PI)) >
        CONTROLLED_ACTION_MAX_ANGLE)
    {
        PlayerBaseState::SetTargetAngleY(targetAngle);
        return;
    }
    // Holds only in the one frame in which the countdown passes the contact time. With 1.5 as
    // contact time and steps of 0.1, a timer of 1.55 fires, as 1.45 lies below; in the next frame
    // the timer is already under 1.5.
    if (!controlledActionEndedSent && controlledActionTimer >= controlledActionEndedTime &&
        controlledActionEndedTime > controlledActionTimer - dt && contextControlItem)
        contextControlItem->ControlledAction(controlledAction);
    controlledActionTimer -= dt;
    if (controlledActionTimer <= 0.0f)
    {
        // The item is told before LeaveControlledAction, which clears the pointer and the action
        // passed here.
        if (contextControlItem)
            contextControlItem->ControlledActionDone(controlledAction);
        controlledActionEndedSent = true;
        LeaveControlledAction();
    }
}

// Looks at the requested state, so an action counts as running from the moment it is asked for,
// and a second one in the same frame is refused.
bool Player::IsInControlledAction() const
{
    const PlayerStateMachine::State next = Requested(*this);
    return controlledActionTimer > Math::FLOAT_EPSILON || next == PlayerStateMachine::STATE_REMOTECONTROL ||
           next == PlayerStateMachine::STATE_CONTEXTACTION;
}

void Player::EnterControlledAction()
{
    EnterContextActionState(true);
}

// Removes only this action's entry, so a context action that was already running beneath it is
// resumed rather than ended.
void Player::LeaveControlledAction()
{
    LeaveContextActionState(PlayerStateMachine::STATE_MOVEMENT);
    controlledAction = CONTROLLED_NOT_ACTIVE;
    contextControlItem = nullptr;
}
