/*
 * Runs a boss fight in three stages. In stage 1 the boss cannot be hurt and must be lured into
 * striking its barriers; in stage 2 repeated hits stun it and open its weak spots; in stage 3 it
 * crouches, jumps and shoots. Update moves the stages on through SetStage, while the Check methods
 * call AdvanceState, which picks the next action from currentState within the stage. OnHit turns
 * hits into stuns, shots or flinches, and isStunned links it to the weak spots. The boss owns its
 * three shockwaves, its weapon and its collision object.
 */
#include "Game/Enemy/ShadowBoss.h"

#include "Game/Character/CharacterManager.h"
#include "Game/Character/CharacterSoundController.h"
#include "Game/Enemy/EnemyParameters.h"
#include "Game/Enemy/EnemyStates/EnemyJumpState.h"
#include "Game/Enemy/EnemyStates/EnemyMonkAttackStates.h"
#include "Game/Enemy/ShadowBossRangedWeapon.h"
#include "Game/Enemy/Shield.h"
#include "Game/GameElements/Barrier.h"
#include "Game/Physics/CharacterController/CharacterController.h"
#include "Game/Physics/CharacterController/CharacterShape.h"
#include "Game/Physics/CollisionObject.h"
#include "Game/Physics/Physics.h"
#include "Game/Player/Player.h"
#include "Game/VisualFx/ImageSpaceParameters.h"
#include "Game/VisualFx/Shockwave.h"
#include "Game/VisualFx/VisualFxImageSpace.h"
#include "Library/AnimationSystem/AnimationSyncPoint.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/GameElements/GeParticleSystem.h"
#include "Library/GameElements/ScriptParameter.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Math.h"
#include "Library/Math/Random.h"
#include "Library/Math/Ray.h"
#include "Library/Math/Sphere.h"
#include "Library/ParticleSystem/FastParticleSystem.h"
#include "Library/Util/Parameters.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

static FactoryRegister<GameElement, ShadowBoss> registerShadowBoss("ShadowBoss");

namespace
{
using ShadowAnim = EnemyAnimationController;

// The two hit ids begin on "wounded"; SetHitAnimations exchanges that for the crouched clip in
// stage 3. The light and the short melee share one clip.
const Enemy::AnimationName shadowBossAnimations[] = {
    {ShadowAnim::ANIM_IDLE, "stand", 1.0f},
    {ShadowAnim::ANIM_LOOK_LEFT, "lookLeft", 1.0f},
    {ShadowAnim::ANIM_LOOK_RIGHT, "lookRight", 1.0f},
    {ShadowAnim::ANIM_WALK, "walkLoop", 1.0f},
    {ShadowAnim::ANIM_TURN_LEFT_90, "turn90left", 1.0f},
    {ShadowAnim::ANIM_TURN_RIGHT_90, "turn90right", 1.0f},
    {ShadowAnim::ANIM_SHOOT_PREPARE, "attackRanged", 1.0f},
    {ShadowAnim::ANIM_SHOOT_LAUNCH, "attackControlLoop", 1.0f},
    {ShadowAnim::ANIM_MELEE_HEAVY, "attackMelee", 1.0f},
    {ShadowAnim::ANIM_MELEE_SHORT, "attackMeleeShort", 1.0f},
    {ShadowAnim::ANIM_MELEE_LIGHT, "attackMeleeShort", 1.0f},
    {ShadowAnim::ANIM_WOUNDED, "symbolDestroy01", 1.0f},
    {ShadowAnim::ANIM_HIT_HEAVY, "wounded", 1.0f},
    {ShadowAnim::ANIM_HIT_LIGHT, "wounded", 1.0f},
    {ShadowAnim::ANIM_TELEPORT_IN, "teleportIn", 1.0f},
    {ShadowAnim::ANIM_TELEPORT_OUT, "teleportOut", 1.0f},
    {ShadowAnim::ANIM_DEATH, "death", 1.0f},
    {ShadowAnim::ANIM_STUNNED, "stunnedLoop", 1.0f},
    {ShadowAnim::ANIM_WEAKSPOT_DESTROYED, "weakspotDestroy01", 1.0f},
    {ShadowAnim::ANIM_CROUCH_IDLE, "crouchIdle", 1.0f},
    {ShadowAnim::ANIM_CROUCH_JUMP_INNER_LEFT, "crouchInwardLeft", 1.0f},
    {ShadowAnim::ANIM_CROUCH_JUMP_INNER_RIGHT, "crouchInwardRight", 1.0f},
    {ShadowAnim::ANIM_CROUCH_JUMP_OUTER_LEFT, "crouchOutwardLeft", 1.0f},
    {ShadowAnim::ANIM_CROUCH_JUMP_OUTER_RIGHT, "crouchOutwardRight", 1.0f},
    {ShadowAnim::ANIM_CROUCH_ROAR, "crouchRoar", 1.0f},
    {ShadowAnim::ANIM_SHOOT_CROUCHED_PREPARE, "crouchAttackStart", 1.0f},
    {ShadowAnim::ANIM_SHOOT_CROUCHED_LAUNCH, "crouchAttackStop", 1.0f},
};

// These names must match the mapped clips exactly, since SetHitAnimations removes mappings by
// name; the first one repeats the name used in the table above.
constexpr const char* SHADOW_HIT_ANIMATION = "wounded";
constexpr const char* SHADOW_CROUCHED_HIT_ANIMATION = "crouchHit";

Shockwave* NewShadowWave()
{
    auto* wave = new Shockwave;
    // The boss runs and draws its waves itself.
    wave->SetStatus(GameElement::STATUS_SKIP_CONTAINER, true);
    return wave;
}

Quaternion ShadowTurnY(float degrees)
{
    return Quaternion(Vector3(0.0f, 1.0f, 0.0f), Math::ToRadians(degrees));
}

void ShakeShadowScreen(float value, float fadeTime)
{
    if (ImageSpaceParameters* parameters = VisualFxImageSpace::Instance().GetParameters())
    {
        // The first call sets the shake at once, the second lets it fade to zero over fadeTime.
        // Without the first there would be nothing to fade.
        parameters->SetScreenShake(value, 0.0f);
        parameters->SetScreenShake(0.0f, fadeTime);
    }
}

// Null covers three cases: an unset pointer, one that resolves to nothing, and one whose first
// element is not a particle system. The pointers are resolved at each use, so callers do not store
// the result across frames.
GeParticleSystem* ResolvedShadowParticles(const GameElementPointer& pointer)
{
    pointer.ResolveGameElements();
    return pointer.GetCount() > 0 ? dynamic_cast<GeParticleSystem*>(pointer.GetGameElement(0)) : nullptr;
}
} // namespace

std::span<const Enemy::AnimationName> ShadowBoss::AnimationNames()
{
    return shadowBossAnimations;
}

ShadowBoss::ShadowBoss() : WeakSpotEnemy(EnemySettings::ENEMY_SHADOWBOSS, ANIMATION_LIBRARY, SOUND_PRESET)
{
    characterType = CHARACTER_ENEMY_SHADOWBOSS;
    SetBoundingSphere(Sphere(Vector3::ZERO, BOUNDING_RADIUS));
    useNormalParticleEffect = false;
    // These are the states that the stage logic requests beyond those used from the base class:
    // shooting in stage 2, jumping and crouched shooting in stage 3, and the quick melee from
    // Update.
    stateMachine->CreateState(EnemyStateMachine::STATE_SHOOT, this);
    stateMachine->CreateState(EnemyStateMachine::STATE_QUICK_MELEE, this);
    stateMachine->CreateState(EnemyStateMachine::STATE_JUMP, this);
    stateMachine->CreateState(EnemyStateMachine::STATE_SHOOT_CROUCHED, this);
    // The waves are made before the weapon because the weapon's constructor takes
    // rangedAttackHitWave. The boss keeps ownership of that wave and deletes it itself.
    smashWave = NewShadowWave();
    landWave = NewShadowWave();
    rangedAttackHitWave = NewShadowWave();
    rangedWeapon = new ShadowBossRangedWeapon(this, rangedAttackHitWave);
}

ShadowBoss::~ShadowBoss()
{
    // The particle elements belong to the level and may outlive the boss, yet their systems hold
    // pointers to its emitters. Those have to be withdrawn while the emitters still exist.
    RemoveMeleeParticles();
    delete smashWave;
    delete landWave;
    delete rangedAttackHitWave;
    // The player may be gone already at the level's exit.
    if (const Player* player = Player::singletonPointer; player != nullptr &&
                                                         player->characterController != nullptr &&
                                                         player->characterController->GetShape())
        player->characterController->GetShape()->SetUserPlane(false, nullptr);
    delete rangedWeapon;
    DestroyCollision();
}

void ShadowBoss::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("ShadowBoss", name);
    Enemy::Serialize(serializer, name);
    for (int i = 0; i < NUM_BARRIERS; ++i)
    {
        // 24 characters are enough for any int: 7 for "Barrier", at most 11 for the number and 1
        // for the terminator make 19.
        char key[24];
        std::snprintf(key, sizeof key, "Barrier%d", i);
        serializer->Update(key, barrierPointers[i]);
    }
    SerializeWeakSpots(serializer);
    serializer->Update("Hit bone index", &hitBoneIdx);
    serializer->Update("Melee Particles", meleeParticleSystem1);
    serializer->Update("Melee Particles2", meleeParticleSystem2);
    serializer->Update("ShadowbossWeapon", rangedWeapon);
    serializer->Update("SmashWave", smashWave);
    serializer->Update("LandWave", landWave);
    serializer->Update("RangedAttackHitWave", rangedAttackHitWave);
    serializer->SectionEnd();
    // The settings below are for a boss that has just been read; writing must not change the
    // running one.
    if (!serializer->IsReading())
        return;
    // Only the weak spots are ever sensed; every teleport lands on the origin.
    canBeSensed = false;
    parameters->SetValue(ENEMY_PARAM_TELEPORT_TO_ORIGIN, true);
}

void ShadowBoss::SerializeSaveData(Serializer* serializer, const char* name)
{
    serializer->Section("ShadowBoss", name);
    Enemy::SerializeSaveData(serializer, name);
    serializer->SectionEnd();
    if (!serializer->IsReading())
        return;
    // The stage is not saved: a loaded boss fights from the start.
    firstTimeBarrierHit = false;
    // A boss loaded during stage 3 is still scaled up and mapped to the crouched hit clip. Reset
    // takes back both, along with the stage and the weak spots.
    Reset();
}

void ShadowBoss::Create()
{
    CreateFigure(ANIMATION_LIBRARY, SENSE_BONE, 1.0f, shadowBossAnimations);
    // Made again with every reading of the keys.
    DestroyCollision();
    // The box uses collisionRadius for both width and depth. KeepOutOfPlayer turns it towards the
    // player, so what meets the player is a flat side rather than a corner.
    collisionShape =
        PhysicsUtil::CreateCollisionShapeBox(Vector3(collisionRadius, collisionHeight, collisionRadius));
    collisionObject = PhysicsUtil::CreateCollisionObject(collisionShape);
    collisionObject->SetPosition(GetPosition());
    collisionShape->SetMargin(COLLISION_MARGIN);
    Physics::Instance().AddCollisionObject(collisionObject, false);
}

void ShadowBoss::Destroy()
{
    Enemy::Destroy();
    DestroyCollision();
}

void ShadowBoss::DestroyCollision()
{
    // The object leaves the physics world before it is deleted, and the shape goes last because
    // the object was built on it. Clearing both pointers lets Create, Destroy and the destructor
    // all call this without deleting twice.
    if (collisionObject != nullptr)
        Physics::Instance().RemoveCollisionObject(collisionObject);
    delete collisionObject;
    delete collisionShape;
    collisionObject = nullptr;
    collisionShape = nullptr;
}

EnemyRangedWeapon* ShadowBoss::GetRangedWeapon()
{
    return rangedWeapon;
}

void ShadowBoss::SetBigBossNear(bool on) const
{
    if (Player* player = Player::singletonPointer)
        player->SetBigBossNear(on);
}

void ShadowBoss::SetRootMotionExtraction(bool on)
{
    if (GrannyModel* body = GetModel())
        body->EnableVda(on);
}

void ShadowBoss::SetHitAnimations(const char* name)
{
    if (animationController == nullptr)
        return;
    // Either clip may be mapped at this point, depending on the stage, so both are removed from
    // both ids. Adding the new one without that would leave an id with two clips to choose from.
    for (const AnimationId id : {ShadowAnim::ANIM_HIT_HEAVY, ShadowAnim::ANIM_HIT_LIGHT})
    {
        animationController->RemoveAnimationMapping(id, SHADOW_HIT_ANIMATION);
        animationController->RemoveAnimationMapping(id, SHADOW_CROUCHED_HIT_ANIMATION);
    }
    for (const AnimationId id : {ShadowAnim::ANIM_HIT_HEAVY, ShadowAnim::ANIM_HIT_LIGHT})
        animationController->AddAnimationMapping(id, name, 1.0f);
}

// ---- Per frame ----------------------------------------------------------------------------

void ShadowBoss::Update(float dt)
{
    Enemy::Update(dt);
    if ((!debugSetAlwaysVisible && IsAwareOfPlayer()) || debugWalk)
        UseTranslationAndRotationFromAnim(false);
    // From here to the weapon's update, everything runs before the awareness check, so trails,
    // waves and a shot in flight carry on even when the boss is inactive or has lost the player.
    for (const GameElementPointer* pointer : {&meleeParticleSystem1, &meleeParticleSystem2})
        if (GeParticleSystem* element = ResolvedShadowParticles(*pointer))
            element->Update(dt);
    smashWave->Update(dt);
    landWave->Update(dt);
    rangedAttackHitWave->Update(dt);
    rangedWeapon->Update(dt);
    // Stage changes, the end of a stun and new attacks all lie beyond this point, so the fight
    // stands still while the boss is unaware of the player.
    if (!IsActive() || !IsAwareOfPlayer())
        return;
    // A jump may carry the boss through the player's place; pushing it back would stop the leap in
    // mid-air.
    if (GetCurrentState() != EnemyStateMachine::STATE_JUMP)
        KeepOutOfPlayer();
    // At most one stage change happens per frame. currentWeakSpot is an index that moves past the
    // last spot, so being equal to NUM_WEAK_SPOTS means that all of them are destroyed.
    if (currentStage == 1 && AllBarriersHit())
        SetStage(2);
    else if (currentStage == 2 && currentWeakSpot == NUM_WEAK_SPOTS)
        SetStage(3);
    // Weak spots are open just while the boss is stunned. This runs before the stun is ended
    // below, so they close one frame after it.
    EnableWeakSpots(isStunned);
    const bool inHit = IsInStage2Hit();
    // Acts on the one frame in which the boss leaves its stage 2 hit state. After a destroyed weak
    // spot isStunned is already false, so the event is still sent but the sound is not played.
    if (wasInHitState && !inHit)
    {
        OnEvent(GameEvent(GameEvent::TYPE_SHADOWBOSS_STUN_ENDED));
        if (isStunned)
        {
            isStunned = false;
            if (soundController != nullptr)
                soundController->PlaySound(SOUND_STUN_ENDED, false, 1.0f);
        }
    }
    // Stored after the comparison, so the next frame can notice the change; storing it earlier
    // would hide each ending.
    wasInHitState = inHit;
    yOffset = 0.0f;
    // Repeated every frame until the first barrier is struck, which sets firstTimeBarrierHit.
    // After that, this line no longer renews the setting.
    if (!firstTimeBarrierHit)
        SetBigBossNear(true);
    // Called each frame but effective once for the melee trail, since a flag guards it. It runs
    // ahead of UpdateMeleeParticles so that the elements are taken over before they are used.
    InitializeMeleeParticles();
    InitializeWeakSpotParticles();
    UpdateMeleeParticles(dt);
    UpdateWeakSpotParticles(dt);
    const EnemyStateMachine::State machineState = GetCurrentState();
    // A player who comes close while the boss idles or walks is struck at once. Setting
    // currentState to idle makes the stage's sequence begin anew after the blow, rather than
    // resume a look or walk that was cut short.
    if ((machineState == EnemyStateMachine::STATE_IDLE ||
         machineState == EnemyStateMachine::STATE_MOVE_DIRECT) &&
        stateMachine->CheckCanStart(EnemyStateMachine::STATE_QUICK_MELEE))
    {
        stateMachine->SetState(EnemyStateMachine::STATE_QUICK_MELEE, nullptr);
        currentState = STATE_IDLE;
    }
}

bool ShadowBoss::IsInStage2Hit() const
{
    // The stage is part of the test, so changing stage in the middle of a hit also counts as
    // leaving it.
    return GetCurrentState() == EnemyStateMachine::STATE_HIT && currentStage == 2;
}

void ShadowBoss::KeepOutOfPlayer()
{
    const Player* player = Player::singletonPointer;
    if (collisionObject == nullptr || player == nullptr)
        return;
    Vector3 toPlayer = player->GetPosition() - GetPosition();
    toPlayer.y = 0.0f;
    // With the player straight above or below, the level direction is zero and has no angle, so
    // the box keeps its last rotation.
    if (toPlayer.SquaredLength() > 0.0f)
        collisionObject->SetRotation(Quaternion(Vector3(0.0f, 1.0f, 0.0f), Math::GetAngleY(toPlayer)));
    // The collision object still holds the last accepted place. The boss's new place is tried on
    // it, and if that touches the player, both boss and object go back; otherwise the new place
    // becomes the accepted one.
    const Vector3 before = collisionObject->GetPosition();
    collisionObject->SetPosition(GetPosition());
    const CollisionObject* playerObject =
        player->characterController != nullptr ? player->characterController->GetCollisionObject() : nullptr;
    // With no player body to test against, the new place is accepted as it stands.
    if (playerObject == nullptr || !collisionObject->Intersects(playerObject))
        return;
    SetPosition(before);
    collisionObject->SetPosition(before);
}

void ShadowBoss::Render()
{
    Enemy::Render();
    // The sensing view's enemy pass draws no rings, and the player sensing puts the boss in it.
    if (IsInEnemyPass())
        return;
    smashWave->Render();
    landWave->Render();
    rangedAttackHitWave->Render();
}

void ShadowBoss::DoRender()
{
    WeakSpotEnemy::DoRender();
    RenderMeleeParticles();
    rangedWeapon->Render();
}

// ---- Stages and decisions -----------------------------------------------------------------

const char* ShadowBoss::GetBehaviourName() const
{
    // Idle begins every stage, so it is named with the stage; the others belong to one.
    static constexpr const char* IDLE[] = {"1 idle", "2 idle", "3 idle"};
    // Indexed by currentState, so the order has to follow the state values. Slot 0 is empty
    // because idle is answered from IDLE, and the range check turns values past the end into "?".
    static constexpr const char* NAMES[] = {nullptr,
                                            "1 look at player",
                                            "1 walk to player",
                                            "1 melee",
                                            "1 teleport to origin",
                                            "2 look at player",
                                            "2 shoot",
                                            "2 stunned",
                                            "2 melee",
                                            "3 jump frenzy",
                                            "3 shoot crouched"};
    if (currentState == STATE_IDLE)
        return currentStage >= 1 && currentStage <= 3 ? IDLE[currentStage - 1] : "?";
    return currentState > STATE_IDLE && currentState < static_cast<int>(std::size(NAMES)) ? NAMES[currentState]
                                                                                           : "?";
}

void ShadowBoss::SetStage(int stage)
{
    ScriptParameter newStage;
    newStage.SetInt(stage);
    // The cast yields null if another kind of state is registered for shooting; the stage change
    // then goes ahead without altering how the boss faces its target.
    auto* shoot =
        dynamic_cast<EnemyShootState*>(stateMachine->GetStateImplementation(EnemyStateMachine::STATE_SHOOT));
    if (stage == 2)
    {
        if (shoot != nullptr)
            shoot->facingToTargetEnabled = true;
        hitCounterStage2 = 0;
        // The stage is stored before the event goes out, so a listener that asks the boss already
        // finds the new one. Stage 3 does the same.
        currentStage = 2;
        OnEvent(GameEvent(GameEvent::TYPE_ENEMY_BOSS_STAGE_CHANGE, newStage));
        SetRootMotionExtraction(true);
        // The boss leaves by fading, and since every teleport lands on the origin, stage 2 is
        // fought from there.
        FadeOut(true, true, true);
    }
    else if (stage == 3)
    {
        if (shoot != nullptr)
            shoot->facingToTargetEnabled = false;
        // From now on the boss crouches, so flinches need the crouched clip. This and the scale
        // below last until Reset undoes them.
        SetHitAnimations(SHADOW_CROUCHED_HIT_ANIMATION);
        // The boss is placed directly rather than by a teleport, and then faded in at the fixed
        // place and angle of this stage.
        SetPosition(STAGE3_POSITION);
        SetRotation(ShadowTurnY(STAGE3_ANGLE));
        parameters->SetValue(ENEMY_PARAM_SUPPRESS_FADING_AND_TELEPORT, true);
        FadeIn();
        // Idle is the entry of each stage's sequence: from it, AdvanceStage3 requests the first
        // jump. A value left over from stage 2 would match none of its cases.
        currentState = STATE_IDLE;
        // Stage 3 starts on restored life. In the earlier stages OnHit refilled it after each hit,
        // but from here on damage lasts.
        RestoreHealth(RESTORED_LIFE);
        currentStage = 3;
        OnEvent(GameEvent(GameEvent::TYPE_ENEMY_BOSS_STAGE_CHANGE, newStage));
        if (GrannyModel* body = GetModel())
            body->SetScale(Vector3(STAGE3_SCALE, STAGE3_SCALE, STAGE3_SCALE));
        SetRootMotionExtraction(true);
    }
    // Stages 2 and 3 have stored this already; the line matters for other numbers, which change
    // the stage without any event or effect.
    currentStage = stage;
}

bool ShadowBoss::AdvanceState(int stage)
{
    switch (stage)
    {
    // Stage 0 claims success without requesting anything, so the boss just stays in its state.
    // Unknown stages report false.
    case 0:
        return true;
    case 1:
        return AdvanceStage1();
    case 2:
        return AdvanceStage2();
    case 3:
        return AdvanceStage3();
    default:
        return false;
    }
}

void ShadowBoss::RequestLook(float seconds, bool restart)
{
    auto* info = new EnemyIdleSwitchInfo;
    info->idleTime = seconds;
    info->facePlayer = true;
    // A plain request is for following another state; the restart is for a boss that may already
    // be idle and whose look should begin again with its full time, as at the start of stage 2.
    if (restart)
        stateMachine->SetStateAndRestartIfCurrentState(EnemyStateMachine::STATE_IDLE, info);
    else
        stateMachine->SetState(EnemyStateMachine::STATE_IDLE, info);
}

// Leaves currentState to the caller, because stages 1 and 2 record a melee under different values.
bool ShadowBoss::MeleeIfPossible()
{
    if (!stateMachine->CheckCanStart(EnemyStateMachine::STATE_MELEE))
        return false;
    stateMachine->SetState(EnemyStateMachine::STATE_MELEE, nullptr);
    return true;
}

bool ShadowBoss::AdvanceStage1()
{
    // The cycle is look, then strike if the player is in reach or else walk, then strike on
    // arrival and walk again. A blow that lands leaves the cycle through CheckAfterAttackAction
    // and returns to the look after a teleport.
    switch (currentState)
    {
    case STATE_IDLE:
    case STATE1_TELEPORT_TO_ORIGIN:
        RequestLook(LOOK_TIME, false);
        currentState = STATE1_LOOKAT_PLAYER;
        return true;
    case STATE1_LOOKAT_PLAYER:
        if (MeleeIfPossible())
        {
            currentState = STATE1_MELEE_ATTACK_PLAYER;
            return true;
        }
        stateMachine->SetState(EnemyStateMachine::STATE_MOVE_DIRECT, nullptr);
        currentState = STATE1_WALK_TO_PLAYER;
        return true;
    case STATE1_WALK_TO_PLAYER:
        // Out of reach, nothing is requested and false is returned, so the walk already under way
        // continues.
        if (!MeleeIfPossible())
            return false;
        currentState = STATE1_MELEE_ATTACK_PLAYER;
        return true;
    case STATE1_MELEE_ATTACK_PLAYER:
        stateMachine->SetState(EnemyStateMachine::STATE_MOVE_DIRECT, nullptr);
        currentState = STATE1_WALK_TO_PLAYER;
        return true;
    default:
        return false;
    }
}

bool ShadowBoss::AdvanceStage2()
{
    // Stage 2 alternates a look with an attack: a melee if the player is in reach, otherwise a
    // shot. The boss does not walk after the player here.
    switch (currentState)
    {
    case STATE_IDLE:
        RequestLook(LOOK_TIME, true);
        currentState = STATE2_LOOKAT_PLAYER;
        return true;
    case STATE2_LOOKAT_PLAYER:
        // An attack follows at once, so the hits taken while waiting no longer count towards a
        // forced shot.
        hitCounterWithoutDoingAttack = 0;
        if (MeleeIfPossible())
        {
            currentState = STATE2_MELEE_ATTACK_PLAYER;
            return true;
        }
        stateMachine->SetState(EnemyStateMachine::STATE_SHOOT, nullptr);
        currentState = STATE2_SHOOT_AT_PLAYER;
        return true;
    case STATE2_SHOOT_AT_PLAYER:
        // The look after a shot has its own length; the look after a melee uses the ordinary
        // LOOK_TIME.
        RequestLook(LOOK_TIME_AFTER_SHOT, false);
        currentState = STATE2_LOOKAT_PLAYER;
        return true;
    case STATE2_MELEE_ATTACK_PLAYER:
        RequestLook(LOOK_TIME, false);
        currentState = STATE2_LOOKAT_PLAYER;
        return true;
    default:
        return false;
    }
}

bool ShadowBoss::AdvanceStage3()
{
    switch (currentState)
    {
    case STATE_IDLE:
        SetState(EnemyStateMachine::STATE_JUMP, nullptr);
        currentState = STATE3_JUMP_FRENZY;
        return true;
    case STATE3_JUMP_FRENZY:
        // Half of the draws end the frenzy: 0.3 asks for a crouched shot, while 0.7 changes
        // nothing and the boss remains in the jump frenzy.
        if (Random::Unit() < 0.5f)
        {
            SetState(EnemyStateMachine::STATE_SHOOT_CROUCHED, nullptr);
            currentState = STATE3_SHOOT_AT_PLAYER;
        }
        return true;
    case STATE3_SHOOT_AT_PLAYER:
        SetState(EnemyStateMachine::STATE_JUMP, nullptr);
        currentState = STATE3_JUMP_FRENZY;
        return false;
    default:
        return false;
    }
}

bool ShadowBoss::CheckAfterAttackAction(EnemyStateMachine::State ended, bool hitPlayer)
{
    // A blow that lands in stage 1 sends the boss away, which gives the player room. A miss goes
    // on to AdvanceState, where the boss walks after the player again.
    if (currentStage == 1 && ended == EnemyStateMachine::STATE_MELEE && hitPlayer)
    {
        // Set before the fade, so that the first decision after it begins with a look at the
        // player.
        currentState = STATE1_TELEPORT_TO_ORIGIN;
        FadeOut(true, true, true);
        return true;
    }
    return AdvanceState(currentStage);
}

bool ShadowBoss::CheckAfterHitAction()
{
    // OnHit may have switched this off for a stage 2 hit, and the following states need it on
    // again.
    SetRootMotionExtraction(true);
    switch (currentStage)
    {
    case 1:
    {
        auto* info = new EnemyIdleSwitchInfo;
        info->idleTime = LOOK_TIME;
        info->facePlayer = true;
        SetState(EnemyStateMachine::STATE_IDLE, info);
        currentState = STATE1_LOOKAT_PLAYER;
        return true;
    }
    case 2:
        // A hit that ended in a stun or a destroyed weak spot completes a round, and the boss
        // retreats to the origin. After any other hit it stays and looks at the player.
        if ((animationController != nullptr &&
             animationController->IsAnimationPlaying(ShadowAnim::ANIM_WEAKSPOT_DESTROYED)) ||
            isStunned)
            FadeOut(true, true, true);
        else
        {
            RequestLook(LOOK_TIME, false);
            currentState = STATE2_LOOKAT_PLAYER;
        }
        return true;
    case 3:
        // In stage 3 a hit is answered with a jump, whatever the boss was doing before; the state
        // is recorded as part of the frenzy, so a crouched shot may follow it.
        currentState = STATE3_JUMP_FRENZY;
        SetState(EnemyStateMachine::STATE_JUMP, nullptr);
        return true;
    default:
        return false;
    }
}

void ShadowBoss::OnAttackAction(EnemyStateMachine::State state)
{
    // Barriers are tested just for stage 1 blows. Since breaking them is what leads to stage 2, a
    // melee in a later stage has no effect on them.
    if (currentStage == 1 && state == EnemyStateMachine::STATE_MELEE)
        CheckRunIntoBarrier();
}

void ShadowBoss::OnWeakSpotDeath(WeakSpot* spot)
{
    // Cleared here rather than at the end of the hit, so Update recognises a stun that ended
    // through a destroyed spot and leaves out its stun-ended sound.
    isStunned = false;
    if (soundController != nullptr)
        soundController->PlaySoundWithoutControl(SOUND_WEAKSPOT_DESTROYED, GetPosition(), 1.0f, false);
    WeakSpotEnemy::OnWeakSpotDeath(spot);
}

void ShadowBoss::OnDeath(bool deathFlag)
{
    SetBigBossNear(false);
    WeakSpotEnemy::OnDeath(deathFlag);
}

// ---- Hits ---------------------------------------------------------------------------------

void ShadowBoss::Hit(float physicalTimeToAdd, float damage, const Vector3& position,
                     GhostEntityHitType hitType, float strength, bool deathFlag)
{
    // In stage 1 the hit stops at the shield: the base class does not see it, so neither damage
    // nor a flinch results.
    if (currentStage == 1)
    {
        OnInvulnerableHit(hitType, position);
        return;
    }
    Enemy::Hit(physicalTimeToAdd, damage, position, hitType, strength, deathFlag);
}

void ShadowBoss::OnInvulnerableHit(GhostEntityHitType, const Vector3& position)
{
    const Player* player = Player::singletonPointer;
    // The normal runs level from the player to the struck point. Without a player, the boss's own
    // position serves as the start.
    Vector3 normal = position - (player != nullptr ? player->GetPosition() : GetPosition());
    normal.y = 0.0f;
    normal.Normalize();
    Shield::Instance().AddImpact(position, normal, Vector3(1.0f, 1.0f, 1.0f), SHIELD_IMPACT_TIME,
                                 Color::WHITE);
}

bool ShadowBoss::CanBeHit() const
{
    // A stunned boss takes no hits on its body; the weak spots, which Update opens during the
    // stun, are the targets then.
    return !isStunned && Enemy::CanBeHit();
}

void ShadowBoss::OnHit(GhostEntityHitType hitType, float damage, float strength, const Vector3& position)
{
    (void)strength;
    // Life is refilled on each hit in the first two stages, so they cannot be won by damage.
    // Progress comes from barriers in stage 1 and from the hit count and weak spots in stage 2.
    if (currentStage == 1 || currentStage == 2)
        RestoreHealth(RESTORED_LIFE);
    if (currentStage == 2)
    {
        // Two counts run side by side: one over the whole stage towards the stun, one since the
        // last attack towards a forced shot. The stun is tested first and wins when both are due.
        ++hitCounterStage2;
        ++hitCounterWithoutDoingAttack;
        // With necessaryHitsBeforeStunned at 5, the fifth hit stuns. The count restarts at zero,
        // so the next stun needs the full number again.
        if (hitCounterStage2 >= necessaryHitsBeforeStunned)
        {
            SpawnHitParticles(hitType, position, damage);
            hitCounterStage2 = 0;
            StunEnemy(STUN_TIME, false);
            return;
        }
        // This comparison is strict, unlike the one above: with a limit of 2, the third hit forces
        // the shot. It keeps a player from holding the boss down with steady hits.
        if (hitCounterWithoutDoingAttack > HITS_BEFORE_SHOOTING)
        {
            // A shot already in progress is dropped first, because the same weapon is about to be
            // used for the new one.
            rangedWeapon->InterruptShot();
            SpawnHitParticles(hitType, position, damage);
            currentState = STATE2_SHOOT_AT_PLAYER;
            stateMachine->SetState(EnemyStateMachine::STATE_SHOOT, nullptr);
            hitCounterWithoutDoingAttack = 0;
            return;
        }
        SetRootMotionExtraction(false);
    }
    const EnemyStateMachine::State running = GetCurrentState();
    if (running == EnemyStateMachine::STATE_MELEE || running == EnemyStateMachine::STATE_SHOOT ||
        running == EnemyStateMachine::STATE_SHOOT_CROUCHED || currentStage == 1 || currentStage == 2)
    {
        // No flinching during its attacks or before the third stage.
        if (currentStage != 1)
            SpawnHitParticles(hitType, position, damage);
        return;
    }
    if (running == EnemyStateMachine::STATE_JUMP)
    {
        auto* jump = dynamic_cast<EnemyJumpState*>(
            stateMachine->GetStateImplementation(EnemyStateMachine::STATE_JUMP));
        // While the jump does not allow a hit state, it deals with the hit itself through its own
        // OnHit. When it does allow one, the code goes on to the ordinary flinch below.
        if (jump != nullptr && !jump->CanDoHitState())
        {
            SpawnHitParticles(hitType, position, damage);
            jump->OnHit();
            return;
        }
    }
    // A flinch that is running is not started again, so quick hits cannot freeze the boss in its
    // first frames.
    if (running == EnemyStateMachine::STATE_HIT)
    {
        SpawnHitParticles(hitType, position, damage);
        return;
    }
    // The strength is passed as zero, whatever the caller gave.
    Enemy::OnHit(hitType, damage, 0.0f, position);
}

void ShadowBoss::StunEnemy(float seconds, bool playStunned)
{
    isStunned = true;
    // Until the first weak spot is gone, the given time is replaced by ENDLESS_STUN_TIME, so a new
    // player has time to find it. Later stuns last as long as asked.
    if (currentWeakSpot == 0)
        seconds = ENDLESS_STUN_TIME;
    RequestAnimation(ShadowAnim::ANIM_STUNNED, false);
    if (soundController != nullptr)
        soundController->PlaySound(SOUND_STUN_STARTED, false, 1.0f);
    OnEvent(GameEvent(GameEvent::TYPE_SHADOWBOSS_STUN_STARTED));
    // The shot has to go before the stun, or an orb being prepared or flying would continue while
    // the boss stands helpless.
    rangedWeapon->InterruptShot();
    Enemy::StunEnemy(seconds, playStunned);
}

bool ShadowBoss::CanBeSensed(const Ray& ray) const
{
    if (!IsActive() || !canBeSensed)
        return false;
    // During these states the boss is resting, teleporting, fading or dying and cannot be picked
    // out, even if canBeSensed is on.
    switch (GetCurrentState())
    {
    case EnemyStateMachine::STATE_IDLE:
    case EnemyStateMachine::STATE_TELEPORT:
    case EnemyStateMachine::STATE_FADE:
    case EnemyStateMachine::STATE_DEATH:
        return false;
    default:
        break;
    }
    RaycastResult wall;
    // The sight line ends 1.5 above the boss's position rather than at its base, where the floor
    // could block it. Static geometry in between hides the boss.
    if (Physics::Instance().FindFirstIntersection(ray.origin, GetPosition() + Vector3(0.0f, 1.5f, 0.0f), wall,
                                                  Physics::COLLISION_FILTER_STATIC))
        return false;
    return WeakSpotEnemy::CanBeSensed(ray);
}

// ---- Barriers -----------------------------------------------------------------------------

DestructableBarrier* ShadowBoss::GetBarrier(int slot) const
{
    // A bad slot, an unset pointer and an element of another class all give null, so callers need
    // just one check.
    if (slot < 0 || slot >= NUM_BARRIERS)
        return nullptr;
    const GameElementPointer& pointer = barrierPointers[slot];
    pointer.ResolveGameElements();
    return pointer.GetCount() > 0 ? dynamic_cast<DestructableBarrier*>(pointer.GetGameElement(0)) : nullptr;
}

bool ShadowBoss::AllBarriersHit() const
{
    // Empty slots are skipped, so a level may set fewer barriers than NUM_BARRIERS. If none is
    // set, the answer is true straight away.
    for (int i = 0; i < NUM_BARRIERS; ++i)
        if (const DestructableBarrier* barrier = GetBarrier(i); barrier != nullptr && barrier->hitCount < 1)
            return false;
    return true;
}

void ShadowBoss::HitBarrier(DestructableBarrier* barrier, bool struck)
{
    // Only the first hit on a barrier counts. This lets a blow near broken barriers include them
    // among its neighbours without hitting them twice.
    if (barrier->hitCount != 0)
        return;
    barrier->OnHit();
    if (barrier->IsDestroyed())
    {
        // A destroyed barrier must stop blocking, or its remains would still be in the way.
        barrier->GetParameters()->SetValue(Barrier::PARAM_BLOCKING, false);
    }
    else if (struck && soundController != nullptr)
        soundController->PlaySoundWithoutControl(SOUND_BARRIER_HIT, GetPosition(), 1.0f, false);
}

bool ShadowBoss::CheckRunIntoBarrier()
{
    // The trail shows on every swing that gets here, whether or not a barrier is in front.
    if (ResolvedShadowParticles(meleeParticleSystem1) != nullptr)
        AddMeleeParticles();
    const Vector3 from = GetPosition();
    // The direction keeps its length, as the swing always measured it.
    const Ray ray(from, GetRotation().Rotate(Vector3(0.0f, 0.0f, BARRIER_RAY_AHEAD)), BARRIER_RAY_LENGTH,
                  false);
    for (int i = 0; i < NUM_BARRIERS; ++i)
    {
        DestructableBarrier* barrier = GetBarrier(i);
        if (barrier == nullptr || !barrier->IsEnabled())
            continue;
        Vector3 point;
        // The ray may find a barrier farther off, so the point must also lie within BARRIER_REACH;
        // both sides are squared to spare a root.
        if (!barrier->Pick(ray, point) || (point - from).SquaredLength() >= BARRIER_REACH * BARRIER_REACH)
            continue;
        ShakeShadowScreen(BARRIER_SHAKE, BARRIER_SHAKE_TIME);
        firstTimeBarrierHit = true;
        HitBarrier(barrier, true);
        // Its two nearest neighbours break with it; the first found wins a tie.
        DestructableBarrier* nearest[2] = {nullptr, nullptr};
        // Keeps the two smallest squared distances in one pass. For 9, 4 and 6 the pair goes from
        // 9 alone to 4 and 9, then to 4 and 6. Barriers already hit take part too, so a later blow
        // may break fewer than three.
        float nearestDistance[2] = {0.0f, 0.0f};
        for (int k = 0; k < NUM_BARRIERS; ++k)
        {
            DestructableBarrier* other = k != i ? GetBarrier(k) : nullptr;
            if (other == nullptr)
                continue;
            const float d = (other->GetPosition() - barrier->GetPosition()).SquaredLength();
            if (nearest[0] == nullptr || d < nearestDistance[0])
            {
                nearest[1] = nearest[0];
                nearestDistance[1] = nearestDistance[0];
                nearest[0] = other;
                nearestDistance[0] = d;
            }
            else if (nearest[1] == nullptr || d < nearestDistance[1])
            {
                nearest[1] = other;
                nearestDistance[1] = d;
            }
        }
        for (DestructableBarrier* neighbour : nearest)
            if (neighbour != nullptr)
                HitBarrier(neighbour, false);
        // One swing strikes one barrier directly: the first in slot order that is enabled and in
        // reach.
        return true;
    }
    return false;
}

// ---- Melee trail --------------------------------------------------------------------------

void ShadowBoss::InitializeMeleeParticles()
{
    // The elements are taken over once; the flag spares the later frames the lookup.
    if (meleeParticlesInitialized)
        return;
    meleeParticlesInitialized = true;
    for (const GameElementPointer* pointer : {&meleeParticleSystem1, &meleeParticleSystem2})
        TakeOverParticleElement(ResolvedShadowParticles(*pointer));
}

void ShadowBoss::AddMeleeParticles()
{
    const Vector3 at = GetPosition() + GetRotation().Rotate(Vector3(0.0f, 0.0f, MELEE_TRAIL_AHEAD));
    for (int i = 0; i < NUM_MELEE_EMITTERS; ++i)
    {
        meleeParticleEmitter[i].SetPosition(at);
        // The emitters form a fan about the boss's facing in steps of 60 degrees: the first at
        // -90, the next at -30, then 30.
        meleeParticleEmitter[i].SetRotation(ShadowTurnY(-90.0f + 60.0f * static_cast<float>(i)) *
                                            GetRotation());
    }
    for (const GameElementPointer* pointer : {&meleeParticleSystem1, &meleeParticleSystem2})
    {
        GeParticleSystem* element = ResolvedShadowParticles(*pointer);
        FastParticleSystem* system = element != nullptr ? element->GetParticleSystem() : nullptr;
        if (system == nullptr)
            continue;
        element->SetActive(true);
        for (EnemyParticleEmitter& anchor : meleeParticleEmitter)
        {
            RenderObject* parent = &anchor;
            // An emitter may still be attached from a swing whose trail has not run out; removing
            // it first keeps it from being registered twice.
            system->RemoveSecondaryParent(parent);
            system->AddSecondaryParent(parent);
            // Both flags make the particles follow each emitter's heading; without them the fan's
            // directions would have no effect.
            system->SetFlag(
                FastParticleSystem::FLAG_ROTATE_POSITION | FastParticleSystem::FLAG_ROTATE_VELOCITY, true);
            system->positionEmitter.CloneAndAddEmitter(parent);
            system->velocityEmitter.CloneAndAddEmitter(parent);
        }
    }
    meleeParticleTimer = MELEE_TRAIL_TIME;
}

void ShadowBoss::UpdateMeleeParticles(float dt)
{
    // A negative timer means that no trail is running. Crossing below zero further down removes
    // the emitters once, after which this check ends the work.
    if (meleeParticleTimer < 0.0f)
        return;
    moveForwardTimer -= dt;
    // Emitters advance in fixed steps, each along its own heading, so the fan widens as it goes. A
    // long frame still makes one step, because the timer restarts at its full value.
    if (moveForwardTimer < 0.0f)
    {
        moveForwardTimer = MELEE_TRAIL_STEP_TIME;
        for (EnemyParticleEmitter& anchor : meleeParticleEmitter)
            anchor.SetPosition(anchor.GetPosition() +
                               anchor.GetRotation().Rotate(Vector3(0.0f, 0.0f, MELEE_TRAIL_STEP)));
    }
    meleeParticleTimer -= dt;
    if (meleeParticleTimer < 0.0f)
        RemoveMeleeParticles();
}

void ShadowBoss::RemoveMeleeParticles()
{
    for (const GameElementPointer* pointer : {&meleeParticleSystem1, &meleeParticleSystem2})
    {
        // A deleted element has left its pointer.
        if (pointer->GetCount() == 0)
            continue;
        auto* element = dynamic_cast<GeParticleSystem*>(pointer->GetGameElement(0));
        if (element == nullptr)
            continue;
        // Switching the element off comes first, then the emitters are withdrawn, so the system
        // keeps no pointer into this boss. The pointer is not resolved here, because this also
        // runs from the destructor.
        element->SetActive(false);
        if (FastParticleSystem* system = element->GetParticleSystem())
            for (const EnemyParticleEmitter& anchor : meleeParticleEmitter)
                system->RemoveSecondaryParent(&anchor);
    }
}

void ShadowBoss::RenderMeleeParticles()
{
    for (const GameElementPointer* pointer : {&meleeParticleSystem1, &meleeParticleSystem2})
        if (GeParticleSystem* element = ResolvedShadowParticles(*pointer))
            element->Render();
}

// ---- Animation sync points ----------------------------------------------------------------

void ShadowBoss::Notify(AnimationSyncPoint* syncPoint, AnimationSyncPointInfo* info)
{
    // Just the boss's own body may trigger what follows; sync points from other models would
    // otherwise set off its waves and stomps.
    if (info == nullptr || info->model == nullptr || info->model != GetModel())
        return;
    Enemy::Notify(syncPoint, info);
    if (currentAnim == ShadowAnim::ANIM_WALK || currentAnim == ShadowAnim::ANIM_TURN_RIGHT_90 ||
        currentAnim == ShadowAnim::ANIM_TURN_LEFT_90 || currentAnim == ShadowAnim::ANIM_TURN_180)
        PlayAsCurrentAnimation(ShadowAnim::ANIM_WALK, false);
    // An unaware boss still walks and turns, but makes no stomps or waves.
    if (syncPoint == nullptr || !IsAwareOfPlayer())
        return;
    const AnimationSyncPoint::Type type = syncPoint->GetType();
    if (type == AnimationSyncPoint::ASPT_SOUND_EVENT && syncPoint->ParameterEquals("stomp"))
        HandleStomp();
    else if (type == AnimationSyncPoint::ASPT_ANIMATION_SYNC && syncPoint->ParameterEquals("land"))
    {
        // WAVE_LIFT raises the ring a little so that it does not lie in the floor.
        landWave->SetPosition(GetPosition() + Vector3(0.0f, WAVE_LIFT, 0.0f));
        landWave->SetActive(true);
    }
    else if (type == AnimationSyncPoint::ASPT_ANIMATION_SYNC && syncPoint->ParameterEquals("smash"))
    {
        // The smash lands half a unit to the side and one unit ahead, so that offset turns with
        // the boss, while the lift is added afterwards and stays vertical.
        smashWave->SetPosition(GetPosition() + GetRotation().Rotate(Vector3(0.5f, 0.0f, 1.0f)) +
                               Vector3(0.0f, WAVE_LIFT, 0.0f));
        smashWave->SetActive(true);
    }
}

void ShadowBoss::HandleStomp()
{
    const Player* player = Player::singletonPointer;
    // The shake falls off evenly with distance: 1 at the boss, 0.5 at half of STOMP_RANGE, 0 from
    // there outwards at full range. A missing player is treated as standing at the range's edge,
    // which gives no shake.
    const float distance = player != nullptr ? (GetPosition() - player->GetPosition()).Length() : STOMP_RANGE;
    ShakeShadowScreen(std::max(0.0f, 1.0f - distance / STOMP_RANGE), STOMP_SHAKE_TIME);
    if (soundController != nullptr)
        soundController->PlaySoundWithoutControl(SOUND_STOMP, GetPosition(), 1.0f, false);
}

// ---- Lifecycle ----------------------------------------------------------------------------

void ShadowBoss::Reset()
{
    Enemy::Reset();
    firstTimeBarrierHit = false;
    currentStage = 1;
    SetBigBossNear(false);
    // Together with stage 1, idle makes the next decision start with a look at the player.
    currentState = STATE_IDLE;
    if (GrannyModel* body = GetModel())
        body->SetScale(Vector3(1.0f, 1.0f, 1.0f));
    // Restores what stage 2 used up, since currentWeakSpot also decides about the endless first
    // stun and the step to stage 3.
    ResetWeakSpots();
    SetRootMotionExtraction(true);
    // Stage 3 left the crouched clip on the hit ids; a boss that stands again needs the upright
    // one.
    SetHitAnimations(SHADOW_HIT_ANIMATION);
}
