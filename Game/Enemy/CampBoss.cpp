/*
 * Runs a boss fight in three stages, chosen by the life left, each a small script over the enemy
 * state machine. CheckStartAttack and its sister methods call AdvanceCampBossState, which starts
 * the next enemy state and notes the script's step in currentState. Update counts down to the
 * minions' respawn, moves to the next stage, keeps the boss out of the player and drives the
 * lightning. The drawing code reads currentState as well, so an enemy state and its step have to
 * be changed together.
 */
#include "Game/Enemy/CampBoss.h"

#include "Game/Character/CharacterManager.h"
#include "Game/Enemy/EnemyClassParameters.h"
#include "Game/Enemy/EnemyParameters.h"
#include "Game/Enemy/EnemySettings.h"
#include "Game/Enemy/EnemyStates/EnemyCampBossStates.h"
#include "Game/Enemy/EnemyStates/EnemyPhaseStates.h"
#include "Game/Enemy/EnemyStates/EnemyStateSounds.h"
#include "Game/GameElements/IrradianceVolume.h"
#include "Game/Physics/CharacterController/CharacterController.h"
#include "Game/Physics/CollisionObject.h"
#include "Game/Physics/Physics.h"
#include "Game/Player/Player.h"
#include "Game/VisualFx/Shockwave.h"
#include "Library/AnimationSystem/AnimationSyncPoint.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/GameElements/ScriptParameter.h"
#include "Library/Graphics/3d/PropAttributes.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Lighting/Light.h"
#include "Library/Graphics/Technique.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Math.h"
#include "Library/Math/Quaternion.h"
#include "Library/Math/Random.h"
#include "Library/Math/Sphere.h"

static FactoryRegister<GameElement, CampBoss> registerCampBoss("CampBoss");

namespace
{
using CampAnim = EnemyAnimationController;
using M = EnemyStateMachine;

// Several ids share a clip: normal and fast teleports both use the jump clips, light and heavy
// hits both use "wounded", and the lightning attack uses the ranged one.
const Enemy::AnimationName campBossAnimations[] = {
    {CampAnim::ANIM_IDLE, "stand", 1.0f},
    {CampAnim::ANIM_MELEE_HEAVY, "attackMelee", 1.0f},
    {CampAnim::ANIM_RANGED_ATTACK_START, "attackRanged", 1.0f},
    {CampAnim::ANIM_STUN, "attackStun", 1.0f},
    {CampAnim::ANIM_LOOK_LEFT, "lookLeft", 1.0f},
    {CampAnim::ANIM_LOOK_RIGHT, "lookRight", 1.0f},
    {CampAnim::ANIM_TELEPORT_IN, "jumpIn", 1.0f},
    {CampAnim::ANIM_FAST_TELEPORT_IN, "jumpIn", 1.0f},
    {CampAnim::ANIM_TELEPORT_OUT, "jumpOut", 1.0f},
    {CampAnim::ANIM_FAST_TELEPORT_OUT, "jumpOut", 1.0f},
    {CampAnim::ANIM_WALK, "walk01", 1.0f},
    {CampAnim::ANIM_WALK_BACKWARDS, "walk_backwards", 1.0f},
    {CampAnim::ANIM_HIT_LIGHT, "wounded", 1.0f},
    {CampAnim::ANIM_HIT_HEAVY, "wounded", 1.0f},
    {CampAnim::ANIM_WOUNDED, "wounded", 1.0f},
    {CampAnim::ANIM_DEATH, "death", 1.0f},
    {CampAnim::ANIM_LIGHTNING_ATTACK, "attackRanged", 1.0f},
    {CampAnim::ANIM_RESPAWN_MINIONS, "lightningCharge", 1.0f},
};

Shockwave* NewCampRing()
{
    auto* ring = new Shockwave;
    // The boss runs and draws its rings itself.
    ring->SetStatus(GameElement::STATUS_SKIP_CONTAINER, true);
    return ring;
}

// Builds a new info for each switch; SetStage, which switches twice, asks for two instead of
// passing one twice.
EnemyIdleSwitchInfo* FacingIdle(float seconds)
{
    auto* info = new EnemyIdleSwitchInfo;
    info->idleTime = seconds;
    info->facePlayer = true;
    return info;
}
} // namespace

std::span<const Enemy::AnimationName> CampBoss::AnimationNames()
{
    return campBossAnimations;
}

CampBoss::CampBoss() : Enemy(EnemySettings::ENEMY_CAMPBOSS, ANIMATION_LIBRARY, SOUND_PRESET)
{
    characterType = CHARACTER_ENEMY_CAMPBOSS;
    SetBoundingSphere(Sphere(Vector3::ZERO, BOUNDING_RADIUS));
    useNormalParticleEffect = false;
    // The scripts of the later stages switch to these three states, so they have to exist before
    // the first step is taken.
    stateMachine->CreateState(M::STATE_LIGHTNING, this);
    stateMachine->CreateState(M::STATE_PHASE, this);
    stateMachine->CreateState(M::STATE_RESPAWNMINIONS, this);
    lightningWave = NewCampRing();
    landWave = NewCampRing();
}

// The object leaves the physics world before it is deleted, and goes before the shape it was built
// on.
CampBoss::~CampBoss()
{
    delete lightningWave;
    delete landWave;
    RemoveCollisionFromWorld();
    delete collisionObject;
    delete collisionShape;
}

void CampBoss::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CampBoss", name);
    Enemy::Serialize(serializer, name);
    serializer->Update("First minion", firstMinion);
    serializer->Update("Second minion", secondMinion);
    serializer->Update("respawnTime", &respawnTime);
    serializer->Update("Lightning Shockwave", lightningWave);
    serializer->Update("Land Shockwave", landWave);
    lightningFx.Serialize(serializer, name);
    serializer->SectionEnd();
}

void CampBoss::SerializeSaveData(Serializer* serializer, const char* name)
{
    serializer->Section("CampBoss", name);
    Enemy::SerializeSaveData(serializer, name);
    serializer->Update("RespawnTime", &respawnTime);
    serializer->SectionEnd();
    // Only loading goes further. The script starts over at the first stage, and CheckForNextStage
    // then works the stage out again from the life.
    if (!serializer->IsReading())
        return;
    currentState = STATE_IDLE;
    currentStage = 0;
    respawnTimer = 0.0f;
}

void CampBoss::Create()
{
    CreateFigure(ANIMATION_LIBRARY, SENSE_BONE, MODEL_SCALE, campBossAnimations);
    // Create can run again after Destroy, which leaves the shape and the object alive; they are
    // built once and reused, and only their place in the world is renewed.
    if (collisionObject == nullptr)
    {
        collisionShape =
            PhysicsUtil::CreateCollisionShapeBox(Vector3(collisionRadius, collisionHeight, collisionRadius));
        collisionShape->SetMargin(COLLISION_MARGIN);
        collisionObject = PhysicsUtil::CreateCollisionObject(collisionShape);
    }
    collisionObject->SetPosition(GetPosition());
    if (!collisionInWorld)
    {
        Physics::Instance().AddCollisionObject(collisionObject, false);
        collisionInWorld = true;
    }
    // Each of the two later stages may call the minions back once; clearing the flags here grants
    // that again.
    climbersSpawnedInStage2 = false;
    climbersSpawnedInStage3 = false;
    // Despite its name the flag means that the first update has been done, so false makes the next
    // Update collect the minions.
    firstTimeUpdate = false;
    lightningFx.Init(this, RIGHT_HAND_BONE, LEFT_HAND_BONE,
                     EnemySettings::Instance().GetClassParameters(this)->GetFloat(PARAM_LIGHTNING_HITRADIUS));
}

// May be called repeatedly: both Destroy and the destructor come here, and the flag keeps the
// object from being removed twice.
void CampBoss::RemoveCollisionFromWorld()
{
    if (!collisionInWorld)
        return;
    Physics::Instance().RemoveCollisionObject(collisionObject);
    collisionInWorld = false;
}

void CampBoss::Destroy()
{
    RemoveCollisionFromWorld();
    lightningFx.Exit();
    Enemy::Destroy();
}

void CampBoss::Reset()
{
    Enemy::Reset();
    currentState = STATE_IDLE;
    currentStage = 0;
    respawnTimer = 0.0f;
}

void CampBoss::Hit(float physicalTimeToAdd, float damage, const Vector3& position, GhostEntityHitType hitType,
                   float strength, bool deathFlag)
{
    Enemy::Hit(physicalTimeToAdd, damage, position, hitType, strength, deathFlag);
}

// Looks at the first element alone and returns null when there is none or when it is not an Enemy.
Enemy* CampBoss::Resolve(const GameElementPointer& pointer)
{
    pointer.ResolveGameElements();
    return pointer.GetCount() > 0 ? dynamic_cast<Enemy*>(pointer.GetGameElement(0)) : nullptr;
}

EnemyRespawnMinionsState* CampBoss::GetRespawnState() const
{
    return dynamic_cast<EnemyRespawnMinionsState*>(stateMachine->GetStateImplementation(M::STATE_RESPAWNMINIONS));
}

// Minions that do not resolve are left out, so the respawn state receives a list of none, one or
// two.
void CampBoss::CollectMinions()
{
    std::vector<Enemy*> minions;
    for (const GameElementPointer* pointer : {&firstMinion, &secondMinion})
        if (Enemy* minion = Resolve(*pointer))
            minions.push_back(minion);
    if (EnemyRespawnMinionsState* respawn = GetRespawnState())
        respawn->SetMinions(minions);
}

// With no minions linked the answer is false, the same as when both are dead.
bool CampBoss::IsMinionAlive() const
{
    for (const GameElementPointer* pointer : {&firstMinion, &secondMinion})
        if (const Enemy* minion = Resolve(*pointer); minion != nullptr && minion->IsAlive())
            return true;
    return false;
}

// The countdown starts when no minion lives, none is running and no earlier permission is waiting.
// With a respawnTime of 10 it gives permission after 10 seconds, and a minion that comes alive
// meanwhile does not stop it.
void CampBoss::CountDownToRespawn(float dt)
{
    if (!canRespawnEnemies && respawnTimer <= 0.0f && !IsMinionAlive())
        respawnTimer = respawnTime;
    if (respawnTimer > 0.0f)
    {
        respawnTimer -= dt;
        // The permission stays until the second stage spends it, and while it stands no new
        // countdown begins.
        if (respawnTimer <= 0.0f)
            canRespawnEnemies = true;
    }
}

void CampBoss::Update(float dt)
{
    if (!firstTimeUpdate)
    {
        firstTimeUpdate = true;
        CollectMinions();
    }
    CountDownToRespawn(dt);
    // Both rings run ahead of the early return below, so one already spreading goes on when the
    // boss is inactive or has lost the player.
    lightningWave->Update(dt);
    landWave->Update(dt);
    Enemy::Update(dt);
    if ((!debugSetAlwaysVisible && IsAwareOfPlayer()) || debugWalk)
        UseTranslationAndRotationFromAnim(false);
    if (!IsActive() || !IsAwareOfPlayer())
        return;
    CheckForNextStage();
    KeepOutOfPlayer();
    UpdateLightningFx(dt);
}

void CampBoss::KeepOutOfPlayer()
{
    const Player* player = Player::singletonPointer;
    if (collisionObject == nullptr || player == nullptr)
        return;
    Vector3 toPlayer = player->GetPosition() - GetPosition();
    // Without the height difference the box turns about the vertical axis only.
    toPlayer.y = 0.0f;
    collisionObject->SetRotation(Quaternion(Vector3::Y_AXIS, Math::GetAngleY(toPlayer)));
    // The box still has the position of the last call, or of Create, and so remembers where the
    // boss stood before this frame's movement.
    const Vector3 before = collisionObject->GetPosition();
    collisionObject->SetPosition(GetPosition());
    const CollisionObject* body =
        player->characterController != nullptr ? player->characterController->GetCollisionObject() : nullptr;
    // The box is tried at the new place first. On overlap both boss and box go back, so that they
    // stay together and the next call starts from the same spot.
    if (body != nullptr && collisionObject->Intersects(body))
    {
        SetPosition(before);
        collisionObject->SetPosition(before);
    }
}

// The target is the lightning state's own aim while that state runs, otherwise the player, and the
// boss's own position when there is no player.
void CampBoss::UpdateLightningFx(float dt)
{
    const auto* lightning = GetCurrentState() == M::STATE_LIGHTNING
                                ? dynamic_cast<const EnemyLightningState*>(stateMachine->state)
                                : nullptr;
    const bool strike = lightning != nullptr && lightning->strikeTime > EFFECT_STRIKE_TIME;
    Vector3 target = GetPosition();
    if (lightning != nullptr)
        target = lightning->aimPosition;
    else if (const Player* player = Player::singletonPointer)
        target = player->GetPosition();
    // Follows the script's step and not the enemy state, so the effect lasts until the script
    // moves on. Death is tested separately because it does not change currentState.
    const bool active = currentState == STATE3_LIGHTNING && GetCurrentState() != M::STATE_DEATH;
    lightningFx.Update(dt, active, strike, target);
}

void CampBoss::CheckForNextStage()
{
    const State running = GetCurrentState();
    // A stage change forces the idle state, so it waits until a blow, fade or teleport is over.
    // The last test also keeps the division below from a zero maxLife.
    if (running == M::STATE_MELEE || running == M::STATE_FADE || running == M::STATE_TELEPORT || maxLife <= 0.0f)
        return;
    const float life = currentLife / maxLife;
    // One stage per call: a hit that takes the life below both limits gives stage 1 now and stage
    // 2 on a later update. The stage does not drop here if the life rises again.
    if (currentStage == 0 && life < SECOND_STAGE_LIFE)
        SetStage(1);
    else if (currentStage == 1 && life < THIRD_STAGE_LIFE)
        SetStage(2);
}

void CampBoss::SetStage(int stage)
{
    if (stage == 1 || stage == 2)
    {
        const float idle = stage == 1 ? 1.0f : 0.0f;
        // Each stage knows only its own steps and STATE_IDLE. A step left over from the old stage
        // would fall into the new one's default branch, and the script would stand still.
        currentState = STATE_IDLE;
        SetState(M::STATE_IDLE, FacingIdle(idle));
        stateMachine->SetStateAndRestartIfCurrentState(M::STATE_IDLE, FacingIdle(idle));
        currentStage = stage;
        ScriptParameter shown;
        // The event counts stages from one: entering stage 1 reports 2, entering stage 2 reports
        // 3.
        shown.SetInt(stage + 1);
        OnEvent(GameEvent(GameEvent::TYPE_ENEMY_BOSS_STAGE_CHANGE, shown));
    }
    currentStage = stage;
}

// Squared, so compare it with squared ranges only.
float CampBoss::PlayerDistanceSqr() const
{
    return parameters->GetFloat(ENEMY_PARAM_PLAYER_DISTANCE_SQR);
}

bool CampBoss::MayStartMelee() const
{
    return stateMachine->CheckCanStart(M::STATE_MELEE);
}

void CampBoss::RestartIdle(float seconds)
{
    stateMachine->SetStateAndRestartIfCurrentState(M::STATE_IDLE, FacingIdle(seconds));
}

void CampBoss::HoldDistance()
{
    auto* info = new EnemyHoldDistanceSwitchInfo;
    info->holdDistanceType = EnemyHoldDistanceSwitchInfo::TYPE_ATTACK_ZONE;
    SetState(M::STATE_HOLD_DISTANCE, info);
}

void CampBoss::PhaseCloser()
{
    auto* info = new EnemyPhaseSwitchInfo;
    info->type = EnemyPhaseState::MOVE_TO_PLAYER;
    info->targetDistance = PHASE_TARGET_DISTANCE;
    SetState(M::STATE_PHASE, info);
}

void CampBoss::FadeAway()
{
    FadeOut(true, false, true);
}

// A null ring sends no switch info at all. The caller must also set currentState to
// STATE3_LIGHTNING, because the effect's update, the drawing before the model and the light sample
// all depend on it.
void CampBoss::StrikeLightning(Shockwave* impactRing)
{
    EnemyLightningSwitchInfo* info = nullptr;
    if (impactRing != nullptr)
    {
        info = new EnemyLightningSwitchInfo;
        info->hitShockwave = impactRing;
    }
    SetState(M::STATE_LIGHTNING, info);
    lightningFx.OnStart();
}

bool CampBoss::AdvanceCampBossState()
{
    switch (currentStage)
    {
    case 0: return AdvanceStage0();
    case 1: return AdvanceStage1();
    case 2: return AdvanceStage2();
    default: return false;
    }
}

// One round is wait, close in, strike, fade away and wait again. None of the steps here involves
// minions or lightning.
bool CampBoss::AdvanceStage0()
{
    switch (currentState)
    {
    case STATE_IDLE:
        RestartIdle(1.0f);
        currentState = STATE1_WAIT;
        return true;
    case STATE1_WAIT:
        // Near the player the boss walks up; from farther off it fades out and comes back at
        // attack distance.
        if (PlayerDistanceSqr() < WALK_UP_RANGE_SQR)
        {
            SetState(M::STATE_MOVE_DIRECT, nullptr);
            currentState = STATE1_MOVE_CLOSER;
        }
        else
        {
            FadeOutToAttackDistance(true);
            currentState = STATE1_TELEPORT_TO_PLAYER;
        }
        return true;
    case STATE1_MOVE_CLOSER:
        // Leaving currentState as it is lets the boss walk on, and the same question is asked at
        // the next call.
        if (!MayStartMelee())
            return false;
        SetState(M::STATE_MELEE, nullptr);
        currentState = STATE1_MELEE;
        return true;
    case STATE1_TELEPORT_TO_PLAYER:
        // After the teleport it strikes at once if it may, and otherwise walks the rest of the
        // way.
        if (MayStartMelee())
        {
            SetState(M::STATE_MELEE, nullptr);
            currentState = STATE1_MELEE;
        }
        else
        {
            SetState(M::STATE_MOVE_DIRECT, nullptr);
            currentState = STATE1_MOVE_CLOSER;
        }
        return true;
    case STATE1_MELEE:
        FadeAway();
        currentState = STATE1_TELEPORT_AWAY_FROM_PLAYER;
        return true;
    case STATE1_TELEPORT_AWAY_FROM_PLAYER:
        RestartIdle(2.0f);
        currentState = STATE1_WAIT;
        return true;
    default: return false;
    }
}

// Holding distance is the hub of this stage: from there the boss calls its minions, backs off
// while one lives, or closes in by phasing, walking and striking.
bool CampBoss::AdvanceStage1()
{
    switch (currentState)
    {
    case STATE_IDLE:
    case STATE2_RESPAWN_MINIONS:
        HoldDistance();
        currentState = STATE2_HOLD_DISTANCE;
        return true;
    case STATE2_HOLD_DISTANCE:
        // Needs the countdown's permission, the stage's one unused call and the state machine's
        // consent; if one is missing, the choice falls to the checks below.
        if (canRespawnEnemies && !climbersSpawnedInStage2 && stateMachine->CheckCanStart(M::STATE_RESPAWNMINIONS))
        {
            climbersSpawnedInStage2 = true;
            // Spending the permission lets a new countdown start once the minions are dead again.
            canRespawnEnemies = false;
            SetState(M::STATE_RESPAWNMINIONS, nullptr);
            currentState = STATE2_RESPAWN_MINIONS;
            return true;
        }
        if (IsMinionAlive())
        {
            FadeAway();
            currentState = STATE2_TELEPORT_AWAY_FROM_PLAYER;
            return false;
        }
        PhaseCloser();
        currentState = STATE2_PHAZE_CLOSER;
        return true;
    case STATE2_PHAZE_CLOSER:
        SetState(M::STATE_MOVE_DIRECT, nullptr);
        currentState = STATE2_WALK_CLOSER;
        return true;
    case STATE2_WALK_CLOSER:
        if (!MayStartMelee())
            return false;
        SetState(M::STATE_MELEE, nullptr);
        currentState = STATE2_MELEE;
        return true;
    case STATE2_MELEE:
        FadeAway();
        currentState = STATE2_TELEPORT_AWAY_FROM_PLAYER;
        return true;
    case STATE2_TELEPORT_AWAY_FROM_PLAYER:
        // While a minion lives the boss goes back to holding distance; alone, it does so half the
        // time and closes in the other half.
        if (Random::Unit() < 0.5f || IsMinionAlive())
        {
            HoldDistance();
            currentState = STATE2_HOLD_DISTANCE;
        }
        else
        {
            PhaseCloser();
            currentState = STATE2_PHAZE_CLOSER;
        }
        return true;
    default: return false;
    }
}

// The hold step tries its choices in a fixed order: call the minions, back off while one lives,
// walk up to a near player, and strike with lightning from afar.
bool CampBoss::AdvanceStage2()
{
    switch (currentState)
    {
    case STATE_IDLE:
    case STATE3_RESPAWN_MINIONS:
    case STATE3_LIGHTNING:
        HoldDistance();
        currentState = STATE3_HOLD_DISTANCE;
        return true;
    case STATE3_HOLD_DISTANCE:
        // Unlike the stage before, this does not ask for canRespawnEnemies, so the minions can
        // return without waiting for the countdown.
        if (!climbersSpawnedInStage3 && stateMachine->CheckCanStart(M::STATE_RESPAWNMINIONS))
        {
            climbersSpawnedInStage3 = true;
            SetState(M::STATE_RESPAWNMINIONS, nullptr);
            currentState = STATE3_RESPAWN_MINIONS;
        }
        else if (IsMinionAlive())
        {
            FadeAway();
            currentState = STATE3_TELEPORT_AWAY_FROM_PLAYER;
        }
        else if (PlayerDistanceSqr() < STRIKE_MIN_RANGE_SQR)
        {
            SetState(M::STATE_MOVE_DIRECT, nullptr);
            currentState = STATE3_MOVE_CLOSER;
        }
        else
        {
            // Struck from the hold step, the lightning gets the ring for its impact; the strike
            // after a teleport passes none.
            StrikeLightning(lightningWave);
            currentState = STATE3_LIGHTNING;
        }
        return true;
    case STATE3_MOVE_CLOSER:
        if (!MayStartMelee())
            return false;
        SetState(M::STATE_MELEE, nullptr);
        currentState = STATE3_MELEE;
        return true;
    case STATE3_MELEE:
        FadeAway();
        currentState = STATE3_TELEPORT_AWAY_FROM_PLAYER;
        return true;
    case STATE3_TELEPORT_AWAY_FROM_PLAYER:
        if (Random::Unit() < 0.5f)
        {
            HoldDistance();
            currentState = STATE3_HOLD_DISTANCE;
        }
        else
        {
            StrikeLightning(nullptr);
            currentState = STATE3_LIGHTNING;
        }
        return true;
    default: return false;
    }
}

bool CampBoss::CheckStartAttack()
{
    // The script has already started whatever comes next, so the result is false whichever step it
    // took. The three methods below work the same way.
    AdvanceCampBossState();
    return false;
}

bool CampBoss::CheckStartMove()
{
    AdvanceCampBossState();
    return false;
}

bool CampBoss::CheckAfterAttackAction(State, bool)
{
    AdvanceCampBossState();
    return false;
}

bool CampBoss::CheckAdvanceToHitZone()
{
    AdvanceCampBossState();
    return false;
}

// After a hit the second stage phases closer half the time, and the third answers with lightning
// half the time if the player is far enough away. In the remaining cases, and throughout the first
// stage, the boss fades away.
bool CampBoss::CheckAfterHitAction()
{
    switch (currentStage)
    {
    case 1:
        if (Random::Unit() < 0.5f)
        {
            PhaseCloser();
            currentState = STATE2_PHAZE_CLOSER;
            return true;
        }
        break;
    case 2:
        if (PlayerDistanceSqr() > STRIKE_AFTER_HIT_RANGE_SQR && Random::Unit() < 0.5f)
        {
            StrikeLightning(lightningWave);
            currentState = STATE3_LIGHTNING;
            return true;
        }
        break;
    default: break;
    }
    FadeAway();
    // From STATE_IDLE the next call starts the stage's script from its beginning, wherever the hit
    // broke it off.
    currentState = STATE_IDLE;
    return true;
}

void CampBoss::OnHit(GhostEntityHitType hitType, float damage, float strength, const Vector3& position)
{
    const State running = GetCurrentState();
    // In these two states a hit shows its particles but does not reach Enemy::OnHit, so the
    // reaction there cannot cut the summoning or the strike short.
    if (running == M::STATE_RESPAWNMINIONS || running == M::STATE_LIGHTNING)
    {
        SpawnHitParticles(hitType, position, damage);
        return;
    }
    Enemy::OnHit(hitType, damage, strength, position);
}

void CampBoss::OnDeath(bool deathFlag)
{
    Enemy::OnDeath(deathFlag);
    // Death can come in the middle of a strike, with currentState still at STATE3_LIGHTNING, so
    // the effect is ended here explicitly.
    lightningFx.Interrupt();
}

void CampBoss::Notify(AnimationSyncPoint* syncPoint, AnimationSyncPointInfo* info)
{
    // Points of other models are not the boss's.
    if (syncPoint == nullptr || info == nullptr || info->model != GetModel())
        return;
    Enemy::Notify(syncPoint, info);
    const bool walking = currentAnim == CampAnim::ANIM_WALK || currentAnim == CampAnim::ANIM_TURN_RIGHT_90 ||
                         currentAnim == CampAnim::ANIM_TURN_LEFT_90 || currentAnim == CampAnim::ANIM_TURN_180;
    // Reached by every sync point of the boss's own model, not just steps and landings. Unless a
    // taunt is due, a walk goes on and a turn leads into the walk.
    if (walking && !ShouldTaunt(TAUNT_CHANCE))
        RequestAnimation(CampAnim::ANIM_WALK, false);
    if (syncPoint->GetType() == AnimationSyncPoint::ASPT_SOUND_EVENT && syncPoint->ParameterEquals("step"))
        EnemyStateSounds::PlayAt(soundController, "en_stomp", GetPosition());
    // The clip marks the moment of landing, so the ring starts with the touchdown and not with the
    // teleport state. It is lifted a little above the boss's position.
    if (syncPoint->GetType() == AnimationSyncPoint::ASPT_ANIMATION_SYNC && syncPoint->ParameterEquals("land"))
    {
        landWave->SetPosition(GetPosition() + Vector3(0.0f, LAND_RING_LIFT, 0.0f));
        landWave->SetActive(true);
    }
}

// Render uses this to decide whether to draw the effects around Enemy::Render. DoRender draws them
// without asking, so the enemy pass is ruled out here.
bool CampBoss::DrawsItselfNow() const
{
    return !parameters->GetBool(ENEMY_PARAM_PAUSE) && IsToBeRendered() && !IsInEnemyPass() &&
           !HasStatus(STATUS_RENDERING_SHADOW);
}

void CampBoss::Render()
{
    // Asked once and kept, so that the parts before and after Enemy::Render follow the same
    // answer.
    const bool itself = DrawsItselfNow();
    if (itself && currentState == STATE3_LIGHTNING)
        lightningFx.PreRender();
    Enemy::Render();
    if (itself)
        RenderEffects();
}

void CampBoss::DoRender()
{
    if (currentState == STATE3_LIGHTNING)
        lightningFx.PreRender();
    DoRenderModel();
    RenderEffects();
}

void CampBoss::RenderEffects()
{
    lightningFx.Render();
    lightningWave->Render();
    landWave->Render();
}

void CampBoss::DoRenderModel()
{
    // The light is sampled one bounding radius above the boss's position: with a radius of 3, at a
    // point 3 units up.
    Color sample = IrradianceVolume::GetIrradiance(GetPosition() + Vector3::Y_AXIS * GetBoundingSphere().radius);
    // Must come before the sample is used, since both the ambient and the diffuse colour below are
    // made from it.
    if (currentState == STATE3_LIGHTNING)
        lightningFx.ModulateIrradiance(sample);
    Technique* technique = propAttributes != nullptr ? propAttributes->GetTechnique() : nullptr;
    if (technique != nullptr && model != nullptr)
    {
        propAttributes->SetParametersToTechnique(technique);
        const int colour = technique->parameters.FindParameterByName("Color");
        // The fader goes into the alpha, which is how the model fades; a technique without a
        // "Color" parameter is left as it is.
        if (colour >= 0)
            technique->parameters.SetValue(colour, Color(1.0f, 1.0f, 1.0f, fader.GetValue()));
        if (Light* light = technique->GetLight())
        {
            const IrradianceVolume::IrradianceParameters& settings = IrradianceVolume::GetIrradianceParameters();
            // A copy, so bending the direction for the lightning leaves the shared settings
            // untouched. It is normalised afterwards because the change may alter its length.
            Vector3 direction = settings.normalisedLightDirection;
            lightningFx.ModulateLightDir(direction);
            direction.Normalize();
            Color ambient = settings.ambientColor;
            // Ambient is scaled channel by channel, so 0.5 under a sample of 0.8 gives 0.4, while
            // the diffuse light takes the sample as it is.
            ambient.red *= sample.red;
            ambient.green *= sample.green;
            ambient.blue *= sample.blue;
            light->direction = direction;
            light->SetAmbient(ambient);
            light->SetDiffuse(sample);
            light->SetType(Light::LIGHTTYPE_DIRECTIONAL);
            light->Enable(true);
        }
        PropAttributes::RenderModel(model, technique, false);
    }
    // Outside the block above, so the running state still draws its own part when there is no
    // technique or model.
    stateMachine->Render();
}
