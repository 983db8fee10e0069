/*
 * Runs the flight, hits, recharge and effects common to two bosses as a small machine of behaviour
 * numbers laid over the enemy's own states. Hits and nearby statues set behaviourState and begin a
 * fade or a drive-by; AdvanceSharedBehaviour later reads that number and picks the next state. A
 * recharge passes from DoRecharge through the teleport event, which moves the boss, to the
 * recharge state, whose start event restores life. The derived boss supplies the numbers, the life
 * rule and the protection rule, and calls the protected steps. Creation has to come before
 * anything that uses bones, as their indices stay -1 until then.
 */
#include "Game/Enemy/FlyingBoss.h"

#include "Game/Enemy/EnemyParameters.h"
#include "Game/Enemy/EnemyParticleEffect.h"
#include "Game/Enemy/EnemyStates/EnemyStateSounds.h"
#include "Game/Enemy/EnemyUtil.h"
#include "Game/Enemy/Shield.h"
#include "Game/GameElements/RippableElement.h"
#include "Game/Physics/Physics.h"
#include "Game/Player/Player.h"
#include "Game/VisualFx/Shockwave.h"
#include "Library/Debug/Debug.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/GameElements/ScriptParameter.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannySkeleton.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Matrix4.h"
#include "Library/Math/Sphere.h"

#include <cmath>
#include <cstdio>

namespace
{
// The body particles: the tail's own, the feathers' the other.
const BoneEffectIndexMapping bossBodyBones[] = {
    {"bjTail4", 1},
    {"bjLeftFeather2Base", 0},
    {"bjLeftFeather4Base", 0},
    {"bjLeftFeather6Base", 0},
    {"bjRightFeather6Base", 0},
    {"bjRightFeather4Base", 0},
    {"bjRightFeather2Base", 0},
    {"", 0},
};

// The ground particles are these sub-effects of the body effect.
constexpr unsigned FIRST_GROUND_EFFECT = 2;

EnemyHoldDistanceSwitchInfo* BossAttackZoneHold()
{
    auto* info = new EnemyHoldDistanceSwitchInfo;
    info->holdDistanceType = EnemyHoldDistanceSwitchInfo::TYPE_ATTACK_ZONE;
    return info;
}

// The caller owns the ring. The boss deletes both of its rings in the destructor and updates and
// renders them by hand.
Shockwave* NewDustRing()
{
    auto* ring = new Shockwave;
    // The boss runs and draws its rings itself.
    ring->SetStatus(GameElement::STATUS_SKIP_CONTAINER, true);
    return ring;
}
} // namespace

// The number of statues is fixed here, and it decides how many statue keys SerializeBossKeys
// reads. The two extra states must exist before CountHitAndDriveBy or AdvanceSharedBehaviour can
// switch to them.
FlyingBoss::FlyingBoss(EnemySettings::EnemyType type_, const char* library, int statues,
                       const Behaviours& behaviours_, MultiParticleSystemEffects::Effects bodyEffectId_)
    : Enemy(type_, library, library), statuePointers(static_cast<size_t>(statues)), behaviours(behaviours_),
      bodyEffectId(bodyEffectId_)
{
    SetBoundingSphere(Sphere(Vector3::ZERO, BOUNDING_RADIUS));
    useNormalParticleEffect = false;
    stateMachine->CreateState(EnemyStateMachine::STATE_BOSSDRIVEBY, this);
    stateMachine->CreateState(EnemyStateMachine::STATE_RECHARGE, this);
    dustRing1 = NewDustRing();
    dustRing2 = NewDustRing();
}

FlyingBoss::~FlyingBoss()
{
    delete dustRing1;
    delete dustRing2;
    DestroyParticleFx();
}

void FlyingBoss::SerializeBossKeys(Serializer* serializer)
{
    serializer->Update("intercept statue distance", &interceptStatueDistance);
    serializer->Update("doDriveby player distance", &drivebyDistance);
    serializer->Update("Recharge health percent", &healthRechargeThresholdInPercent);
    serializer->Update("Recharge time", &rechargeTime);
    serializer->Update("Recharge end time", &rechargeEndTime);
    serializer->Update("Recharge point", rechargePoint);
    // One key for each pointer, counted from zero: two statues give "Statue0" and "Statue1".
    for (size_t i = 0; i < statuePointers.size(); ++i)
    {
        char key[16];
        std::snprintf(key, sizeof key, "Statue%d", static_cast<int>(i));
        serializer->Update(key, statuePointers[i]);
    }
    serializer->Update("Dustring1", dustRing1);
    serializer->Update("Dustring2", dustRing2);
}

void FlyingBoss::SerializeBossSaveData(Serializer* serializer, const char* section, const char* name)
{
    serializer->Section(section, name);
    Enemy::SerializeSaveData(serializer, name);
    serializer->Update("NumDeadStatues", &numDeadStatues);
    serializer->SectionEnd();
    // Writing stops here, so saving leaves a running fight untouched. After reading, the decisions
    // start over from idle, with no statue barred and no hits counted.
    if (!serializer->IsReading())
        return;
    behaviourState = BEHAVIOUR_IDLE;
    lastStatueTeleportedTo = -1;
    hitCount = 0;
}

void FlyingBoss::CreateBossFigure(const char* library, std::span<const AnimationName> names)
{
    // The library name is released after every read; the class's own is fixed.
    animLibraryName = library;
    Enemy::Create();
    animLibraryName.Free();
    senseBoneIndex = -1;
    if (const GrannyModel* body = GetModel(); body != nullptr && body->GetSkeleton() != nullptr)
        senseBoneIndex = body->GetSkeleton()->FindBone(SENSE_BONE, -1);
    if (senseBoneIndex < 0)
        Warning("Enemy '%s': sense bone not found!\n", GetName());
    // Both indices name the same bone. When it is missing they are -1, and SenseBoneWorldPosition
    // falls back to the boss's own position.
    senseCylinderBoneIdx = senseBoneIndex;
    if (animationController == nullptr)
        return;
    for (const AnimationName& entry : names)
        animationController->AddAnimationMapping(entry.id, entry.name, entry.likelihood);
}

// Moves the shared behaviours one step on and returns true when it chose something. The behaviour
// numbers are values given at run time, which case labels can't take, hence the chain of ifs.
bool FlyingBoss::AdvanceSharedBehaviour()
{
    if (behaviourState == behaviours.driveby)
    {
        // If the hold-distance state can't start yet, the behaviour number stays as it is and the
        // next call tries again.
        if (!HoldDistance())
            return false;
        behaviourState = BEHAVIOUR_WAIT;
        return true;
    }
    if (behaviourState == behaviours.intercept)
    {
        // While the boss still holds its distance the approach waits; once that state has ended,
        // it flies straight at the player.
        if (GetCurrentState() == EnemyStateMachine::STATE_HOLD_DISTANCE)
            return false;
        SetState(EnemyStateMachine::STATE_MOVE_DIRECT, nullptr);
        behaviourState = BEHAVIOUR_FLY_TO_PLAYER;
        return true;
    }
    if (behaviourState == behaviours.teleportToRecharge)
    {
        rechargePoint.ResolveGameElements();
        GameElement* point = rechargePoint.GetCount() > 0 ? rechargePoint.GetGameElement(0) : nullptr;
        if (point == nullptr)
            return false;
        // The boss already stands at the point by now, because the teleport event moved it there.
        // The state also gets the point itself along with both times.
        auto* info = new EnemyRechargeSwitchInfo;
        info->rechargeTime = rechargeTime;
        info->endRechargeTime = rechargeEndTime;
        info->rechargePoint = point;
        SetState(EnemyStateMachine::STATE_RECHARGE, info);
        // Set together with the state, so that the next decision, taken once recharging is over,
        // lands in the branch below.
        behaviourState = behaviours.recharge;
        return true;
    }
    if (behaviourState == behaviours.recharge)
    {
        // Turns back on what the teleport event turned off for the recharge.
        if (GrannyModel* body = GetModel())
            body->EnableVda(true);
        FadeAway();
        behaviourState = BEHAVIOUR_IDLE;
        return true;
    }
    return false;
}

void FlyingBoss::Render()
{
    Enemy::Render();
    // The shadow pass draws the body alone, without the dust rings.
    if (HasStatus(STATUS_RENDERING_SHADOW))
        return;
    dustRing1->Render();
    dustRing2->Render();
}

void FlyingBoss::Reset()
{
    behaviourState = BEHAVIOUR_IDLE;
    lastStatueTeleportedTo = -1;
    hitCount = 0;
    Enemy::Reset();
}

void FlyingBoss::OnEvent(const GameEvent& event)
{
    Enemy::OnEvent(event);
    switch (event.type)
    {
    case GameEvent::TYPE_INIT:
        DestroyParticleFx();
        CreateParticleFx();
        // Needs no null test, since the effect was created on the line before.
        bodyEffect->Activate();
        break;
    case GameEvent::TYPE_ENEMY_RECHARGE_STARTED: currentLife = RechargedLife(); break;
    case GameEvent::TYPE_ENEMY_TELEPORT:
        // Other fades teleport too, such as the one at a statue. Only a fade begun by DoRecharge
        // may put the boss on the recharge point, which is why DoRecharge sets the behaviour
        // number before it fades.
        if (behaviourState != behaviours.teleportToRecharge)
            break;
        rechargePoint.ResolveGameElements();
        if (rechargePoint.GetCount() > 0)
            if (const GameElement* point = rechargePoint.GetGameElement(0))
                SetPosition(point->GetPosition());
        if (GrannyModel* body = GetModel())
            body->EnableVda(false);
        break;
    default: break;
    }
}

// The index must lie within statuePointers; it isn't checked. The result is null when the pointer
// finds nothing or finds an element of another type, so callers have to test it.
RippableElement* FlyingBoss::GetStatue(int index) const
{
    const GameElementPointer& pointer = statuePointers[static_cast<size_t>(index)];
    pointer.ResolveGameElements();
    if (pointer.GetCount() == 0)
        return nullptr;
    return dynamic_cast<RippableElement*>(pointer.GetGameElement(0));
}

// Pointers without a statue are left out of both counts. With three pointers, one empty, one
// statue at life 0 and one alive, existing is 2 and dead is 1. Ripped symbols count only on a
// statue that still lives.
FlyingBoss::StatueCount FlyingBoss::CountStatues() const
{
    StatueCount count;
    for (int i = 0; i < static_cast<int>(statuePointers.size()); ++i)
    {
        const RippableElement* statue = GetStatue(i);
        if (statue == nullptr)
            continue;
        ++count.existing;
        if (statue->currentLife <= 0.0f)
            ++count.dead;
        else if (statue->symbolsRipped)
            count.livingRipped = true;
    }
    return count;
}

bool FlyingBoss::DoRecharge()
{
    if (!parameters->GetBool(ENEMY_PARAM_DO_RECHARGE))
        return false;
    // Only these three behaviours may be interrupted. A boss already teleporting, recharging,
    // intercepting or in a drive-by isn't sent off again.
    const bool deciding = behaviourState == BEHAVIOUR_IDLE || behaviourState == BEHAVIOUR_WAIT ||
                          behaviourState == BEHAVIOUR_FLY_TO_PLAYER;
    // The threshold is a fraction despite its name: at 0.7, a life of 65 out of 100 starts the
    // recharge and 75 doesn't. Testing maxLife first keeps the division from a zero.
    if (!deciding || !canHeal || maxLife <= 0.0f || currentLife / maxLife >= healthRechargeThresholdInPercent)
        return false;
    behaviourState = behaviours.teleportToRecharge;
    FadeOutToAttackDistance(true);
    return true;
}

bool FlyingBoss::IsPaused() const
{
    return parameters->GetBool(ENEMY_PARAM_PAUSE);
}

// Casts a ray from the lowest bone along that bone's own direction, not straight down, and emits
// where it meets static geometry within maxHeightForGroundEffect. No hit means no particles this
// frame.
void FlyingBoss::HandleGroundEffect(float dt)
{
    const GrannyModel* body = GetModel();
    if (lowestBoneIndex < 0 || body == nullptr || !IsAwareOfPlayer() || IsPaused())
        return;
    Matrix4 posed;
    body->GetPosedBoneMatrix(lowestBoneIndex, posed);
    const Vector3 start = GetPosition() + GetRotation().Rotate(posed.GetTranslation());
    Vector3 along = GetRotation().Rotate(posed.GetDir());
    along.Normalize();
    RaycastResult ground;
    if (!Physics::Instance().FindFirstIntersection(start, start + along * maxHeightForGroundEffect, ground,
                                                   Physics::COLLISION_FILTER_STATIC))
        return;
    // Each of the three sub-effects keeps the time its last emission returned and adds it to the
    // next dt, so the emission rate doesn't depend on the frame length.
    for (unsigned k = 0; k < 3; ++k)
        groundEffectEmitterTime[k] = MultiParticleSystemEffects::Instance().EmitSingleEffectWithDeltaTime(
            bodyEffectId, FIRST_GROUND_EFFECT + k, ground.collisionPoint, dt + groundEffectEmitterTime[k], nullptr);
}

// Call it once the model exists. Without a skeleton or the bone the index stays -1, and
// HandleGroundEffect then does nothing.
void FlyingBoss::FindLowestBone()
{
    lowestBoneIndex = -1;
    if (const GrannyModel* body = GetModel(); body != nullptr && body->GetSkeleton() != nullptr)
        lowestBoneIndex = body->GetSkeleton()->FindBone(lowestBoneName.c_str(), -1);
    if (lowestBoneIndex < 0)
        Warning("Enemy '%s': lowest bone not found!\n", GetName());
    lowestBoneName.Free();
}

void FlyingBoss::CreateParticleFx()
{
    // A repeated call replaces the old effect instead of leaking it.
    DestroyParticleFx();
    bodyEffect = new EnemyParticleEffect(bodyEffectId, bossBodyBones, this);
}

void FlyingBoss::DestroyParticleFx()
{
    delete bodyEffect;
    // UpdateBodyEffect tests this pointer, and a second destroy then deletes null, which does
    // nothing.
    bodyEffect = nullptr;
}

bool FlyingBoss::HoldDistance()
{
    if (!stateMachine->CheckCanStart(EnemyStateMachine::STATE_HOLD_DISTANCE))
        return false;
    RequestHoldDistance();
    return true;
}

void FlyingBoss::RequestHoldDistance()
{
    SetState(EnemyStateMachine::STATE_HOLD_DISTANCE, BossAttackZoneHold());
}

void FlyingBoss::FadeAway()
{
    FadeOut(true, false, true);
}

// flyOffset is a velocity, not a displacement: at amplitude 0.7 and a dt of 0.02 the boss moves at
// most 0.014 along each axis. The different factors and phases keep the axes out of step. The
// timer runs on even in the states that stand still, so the wave resumes further along.
void FlyingBoss::Drift(float dt)
{
    flyOffsetTimer += dt;
    const float t = flyOffsetTimer;
    switch (GetCurrentState())
    {
    case EnemyStateMachine::STATE_DRIVEBY:
    case EnemyStateMachine::STATE_DEATH:
    case EnemyStateMachine::STATE_MELEE:
    case EnemyStateMachine::STATE_BOSSDRIVEBY:
    case EnemyStateMachine::STATE_RECHARGE: flyOffset = Vector3::ZERO; break;
    default:
        flyOffset = Vector3(std::sin(t), std::sin(0.7f * t + 0.3f), std::sin(0.9f * t + 0.2f)) * DRIFT_AMPLITUDE;
        break;
    }
    SetPosition(GetPosition() + flyOffset * dt);
}

void FlyingBoss::RootMotionOff()
{
    // Only ever switches root motion off; nothing here switches it back on. debugWalk does so even
    // when the boss isn't aware of the player.
    if ((!debugSetAlwaysVisible && IsAwareOfPlayer()) || debugWalk)
        UseTranslationAndRotationFromAnim(false);
}

Vector3 FlyingBoss::SenseBoneWorldPosition() const
{
    const GrannyModel* body = GetModel();
    if (body == nullptr || senseCylinderBoneIdx < 0)
        return GetPosition();
    Matrix4 posed;
    body->GetPosedBoneMatrix(senseCylinderBoneIdx, posed);
    const Vector3 scale = body->GetScale();
    const Vector3 local = posed.GetTranslation();
    // The bone's place is in model space, so it is scaled first, then turned, then moved to the
    // boss.
    return GetPosition() + GetRotation().Rotate(Vector3(local.x * scale.x, local.y * scale.y, local.z * scale.z));
}

// Measures from the sense bone, not from the boss's origin, and pushes the boss rather than the
// player. It is skipped during a boss drive-by, so that attack can pass through the player.
void FlyingBoss::KeepPlayerOut()
{
    const Player* player = Player::singletonPointer;
    if (player == nullptr || GetCurrentState() == EnemyStateMachine::STATE_BOSSDRIVEBY)
        return;
    const Vector3 at = GetPosition();
    const Vector3 bone = SenseBoneWorldPosition();
    const Vector3 playerAt = player->GetPosition();
    Vector3 boneOffset = at - bone;
    boneOffset.y = 0.0f;
    Vector3 fromPlayer = bone - playerAt;
    fromPlayer.y = 0.0f;
    if (fromPlayer.Length() >= collisionRadius)
        return;
    // Puts the bone on the circle around the player, then adds the way from bone to origin. With
    // the player at x 0, the bone at 0.8, the boss at 1.0 and a radius of 1.2, the boss goes to
    // 1.2 + 0.2 = 1.4. Height stays as it was.
    Vector3 moved = playerAt + EnemyUtil::UnitOrFacing(fromPlayer, this) * collisionRadius + boneOffset;
    moved.y = at.y;
    SetPosition(moved);
}

void FlyingBoss::UpdateBodyEffect(float dt, bool emit)
{
    if (bodyEffect == nullptr)
        return;
    // Switching on and off happens even without emit; only the update below depends on it and on
    // the boss being more than half faded in.
    const bool wanted = IsAwareOfPlayer() && !IsPaused();
    if (bodyEffect->IsActive() != wanted)
        bodyEffect->SetActive(wanted);
    if (emit && fader.GetValue() > 0.5f)
        bodyEffect->Update(dt);
}

void FlyingBoss::UpdateDustRings(float dt)
{
    dustRing1->Update(dt);
    dustRing2->Update(dt);
}

void FlyingBoss::InterceptAtStatues()
{
    const Player* player = Player::singletonPointer;
    if (player == nullptr || (behaviourState != BEHAVIOUR_WAIT && behaviourState != BEHAVIOUR_FLY_TO_PLAYER))
        return;
    // Distances are compared squared: a reach of 5 becomes 25.
    const float reach = interceptStatueDistance * interceptStatueDistance;
    for (int i = 0; i < static_cast<int>(statuePointers.size()); ++i)
    {
        const RippableElement* statue = GetStatue(i);
        // The statue used last is passed over, so standing beside it doesn't bring the boss back
        // again and again. Another statue, a reset or a load lifts that.
        if (statue == nullptr || statue->currentLife <= 0.0f || i == lastStatueTeleportedTo)
            continue;
        if ((player->GetPosition() - statue->GetEntityBasePosition()).SquaredLength() >= reach)
            continue;
        lastStatueTeleportedTo = i;
        FadeOutToAttackDistance(true);
        behaviourState = behaviours.intercept;
        // The first match in pointer order wins, not the nearest statue.
        return;
    }
}

void FlyingBoss::AbsorbHit(const Vector3& position)
{
    const Player* player = Player::singletonPointer;
    // Without a player the direction is taken from the boss's own position instead.
    Vector3 normal = position - (player != nullptr ? player->GetPosition() : GetPosition());
    normal.y = 0.0f;
    normal.Normalize();
    Shield::Instance().AddImpact(position, normal, Vector3(1.0f, 1.0f, 1.0f), SHIELD_FLASH_TIME, Color::WHITE);
}

bool FlyingBoss::CountHitAndDriveBy(GhostEntityHitType hitType, float damage, const Vector3& position)
{
    ++hitCount;
    // The third hit is the first that can start a drive-by. If the player is too near or the state
    // can't start, the count still stands, so a later hit may do it. At a distance of 10, a player
    // 12 away passes with 144 against 100.
    if (hitCount <= 2 ||
        parameters->GetFloat(ENEMY_PARAM_PLAYER_DISTANCE_SQR) <= drivebyDistance * drivebyDistance ||
        !stateMachine->CheckCanStart(EnemyStateMachine::STATE_BOSSDRIVEBY))
        return false;
    // OnHit returns after a drive-by without calling the enemy's reaction, so the hit particles
    // are spawned here.
    SpawnHitParticles(hitType, position, damage);
    behaviourState = behaviours.driveby;
    SetState(EnemyStateMachine::STATE_BOSSDRIVEBY, nullptr);
    return true;
}

// Hits one and two leave the boss waiting at a distance; the third fades it out and sets the count
// to 0 for the next round.
void FlyingBoss::FadeAwayAfterThirdHit()
{
    ++hitCount;
    if (hitCount > 2)
    {
        FadeAway();
        behaviourState = BEHAVIOUR_IDLE;
        hitCount = 0;
        return;
    }
    behaviourState = BEHAVIOUR_WAIT;
    RequestHoldDistance();
}

bool FlyingBoss::IsOwnSyncPoint(const AnimationSyncPointInfo* info) const
{
    // The null test matters: without it, a boss with no model would match a sync point with no
    // model.
    return IsAwareOfPlayer() && info != nullptr && info->model != nullptr && info->model == GetModel();
}

bool FlyingBoss::IsWingBeat(const AnimationSyncPoint* syncPoint) const
{
    return syncPoint != nullptr && syncPoint->GetType() == AnimationSyncPoint::ASPT_SOUND_EVENT &&
           syncPoint->ParameterEquals("wing");
}

void FlyingBoss::Hit(float physicalTimeToAdd, float damage, const Vector3& position, GhostEntityHitType hitType,
                     float strength, bool deathFlag)
{
    // The damage is dropped whole, not cut to fit. With life 30, threshold 25 and damage 10 the
    // result would be 20, so the boss loses nothing, yet the hit still goes on to the enemy's
    // handling.
    if (ProtectsRippableState() && currentLife - damage < symbolsVisibleLifeThreshold)
        damage = 0.0f;
    if (IsShielded())
    {
        AbsorbHit(position);
        return;
    }
    Enemy::Hit(physicalTimeToAdd, damage, position, hitType, strength, deathFlag);
}

// Picks one reaction in order of rank: none while shielded, then the recharge, then the drive-by,
// and the enemy's ordinary reaction last. A hit that starts a recharge isn't counted.
void FlyingBoss::OnHit(GhostEntityHitType hitType, float damage, float strength, const Vector3& position)
{
    if (IsShielded())
        return;
    if (DoRecharge())
    {
        // The enemy's reaction is skipped on this path, so the hit event with the current life is
        // raised by hand.
        ScriptParameter life;
        life.SetFloat(currentLife);
        OnEvent(GameEvent(GameEvent::TYPE_GHOSTENTITY_HIT, life));
        return;
    }
    if (CountHitAndDriveBy(hitType, damage, position))
    {
        if (clearHitsOnDriveBy)
            hitCount = 0;
        return;
    }
    Enemy::OnHit(hitType, damage, strength, position);
}

// The stomp sounds on every call; dust also needs raiseDust, a boss more than half faded in and
// ground close below. With the boss at 3.6 over ground at 3.0 the gap is 0.6, under the limit of
// 1, and the ring lies at 3.2.
void FlyingBoss::OnWingBeat(bool raiseDust)
{
    EnemyStateSounds::PlayAt(soundController, "en_stomp", GetPosition());
    const Vector3 at = GetPosition();
    float ground = 0.0f;
    if (!raiseDust || fader.GetValue() <= 0.5f || !EnemyUtil::GetGroundHeight(at, ground, 1.0f, this) ||
        at.y - ground >= WING_DUST_MAX_HEIGHT)
        return;
    // The two rings take turns, so a new beat doesn't restart the ring of the beat before it.
    Shockwave* ring = currentDustRing1 ? dustRing1 : dustRing2;
    ring->SetPosition(Vector3(at.x, ground + WING_DUST_LIFT, at.z));
    ring->SetActive(true);
    currentDustRing1 = !currentDustRing1;
}
