/*
 * Runs a floating enemy that attacks by shooting or by a drive-by rush and otherwise holds its
 * distance. The Check methods decide what comes next: StartAttack chooses by the player's distance
 * and by nextAttack, and falls back to holding or approaching when no attack can start. Update
 * drifts the body along a sine wobble, advances the weapon and fades a lean towards the current
 * movement, which Render and DoRender apply just for drawing. The monk owns its weapon: Create
 * makes it, Destroy and the destructor delete it, so it is null before Create.
 */
#include "Game/Enemy/Monk.h"

#include "Game/Character/CharacterManager.h"
#include "Game/Character/CharacterSoundController.h"
#include "Game/Enemy/EnemyClassParameters.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Enemy/EnemyParameters.h"
#include "Game/Enemy/EnemySettings.h"
#include "Game/Enemy/MonkRangedWeapon.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Math.h"
#include "Library/Math/Quaternion.h"
#include "Library/Math/Random.h"

#include <algorithm>
#include <cmath>

static FactoryRegister<GameElement, Monk> registerMonk("Monk");

namespace
{
using MonkAnim = EnemyAnimationController;

// Ids may share a clip: mo_special01 serves five of them, from ANIM_RIP_SPEED to ANIM_MELEE_LIGHT,
// so replacing that clip changes the shot's preparation and the light melee alike.
const Enemy::AnimationName monkAnimations[] = {
    {MonkAnim::ANIM_IDLE, "mo_float", 1.0f},
    {MonkAnim::ANIM_WALK, "mo_hover", 1.0f},
    {MonkAnim::ANIM_HOOK_WALK, "mo_hover", 1.0f},
    {MonkAnim::ANIM_TURN_LEFT_90, "mo_hover90Left", 1.0f},
    {MonkAnim::ANIM_TURN_RIGHT_90, "mo_hover90Right", 1.0f},
    {MonkAnim::ANIM_TURN_180, "mo_hover180", 1.0f},
    {MonkAnim::ANIM_DEATH, "mo_death", 1.0f},
    {MonkAnim::ANIM_WALK_BACKWARDS, "mo_hover_backwards", 1.0f},
    {MonkAnim::ANIM_RIP_SPEED, "mo_special01", 1.0f},
    {MonkAnim::ANIM_SHOOT_PREPARE, "mo_special01", 1.0f},
    {MonkAnim::ANIM_DRIVEBY_PREPARE, "mo_special01", 1.0f},
    {MonkAnim::ANIM_DRIVEBY_FINISH, "mo_special01", 1.0f},
    {MonkAnim::ANIM_MELEE_LIGHT, "mo_special01", 1.0f},
    {MonkAnim::ANIM_TRIUMPH, "mo_special02", 1.0f},
    {MonkAnim::ANIM_SHOOT_LAUNCH, "mo_special02", 1.0f},
    {MonkAnim::ANIM_MELEE_HEAVY, "mo_special02", 1.0f},
    {MonkAnim::ANIM_DRIVEBY_DRIVE, "mo_hover_driveby", 1.0f},
    {MonkAnim::ANIM_TELEPORT_IN, "mo_teleportIn", 1.0f},
    {MonkAnim::ANIM_TELEPORT_OUT, "mo_teleportOut", 1.0f},
    {MonkAnim::ANIM_WOUNDED, "mo_wounded01", 1.0f},
    {MonkAnim::ANIM_HIT_LIGHT, "mo_wounded01", 1.0f},
    {MonkAnim::ANIM_HIT_HEAVY, "mo_wounded01", 1.0f},
    {MonkAnim::ANIM_DODGE_AIM_RIGHT, "mo_hoverRight", 1.0f},
    {MonkAnim::ANIM_DODGE_AIM_LEFT, "mo_hoverLeft", 1.0f},
};

const int monkCharacters[] = {
    CHARACTER_ENEMY_MONK1,   CHARACTER_ENEMY_MONK2,  CHARACTER_ENEMY_MONK3,
    CHARACTER_ENEMY_MONK1_A, CHARACTER_ENEMY_SEXTON, CHARACTER_INVALID,
};

// The first attack is a drive-by with these odds.
constexpr float FIRST_DRIVEBY_CHANCE = 0.5f;

// Builds a new object for each request, because the callers pass it on with the state change and
// keep no pointer to it.
EnemyHoldDistanceSwitchInfo* AttackZoneHold()
{
    auto* info = new EnemyHoldDistanceSwitchInfo;
    info->holdDistanceType = EnemyHoldDistanceSwitchInfo::TYPE_ATTACK_ZONE;
    return info;
}
} // namespace

std::span<const Enemy::AnimationName> Monk::AnimationNames()
{
    return monkAnimations;
}

Monk::Monk() : Enemy(EnemySettings::ENEMY_MONK1, ANIMATION_LIBRARY, SOUND_PRESET)
{
    characterType = CHARACTER_ENEMY_MONK1;
    allowedCharacters = monkCharacters;
    symbolCount = 1;
    maxLife = 2.0f;
    physicalTimePerSecond = 0.3f;
    // The draw affects just the opening attack: 0.3 plans a drive-by, while 0.5 or more leaves the
    // default STATE_SHOOT. Once an attack has started, SetNextStandardAttack puts the plan back to
    // shooting.
    if (Random::Unit() < FIRST_DRIVEBY_CHANCE)
        nextAttack = EnemyStateMachine::STATE_DRIVEBY;
    stateMachine->CreateState(EnemyStateMachine::STATE_SHOOT, this);
    stateMachine->CreateState(EnemyStateMachine::STATE_DRIVEBY, this);
    stateMachine->CreateState(EnemyStateMachine::STATE_DODGE_AIM, this);
}

Monk::~Monk()
{
    DeleteWeapon();
}

// The pointer is cleared so that Destroy followed by the destructor deletes the weapon once, and
// so that the null checks in Update, Render and SerializeSaveData hold.
void Monk::DeleteWeapon()
{
    delete rangedWeapon;
    rangedWeapon = nullptr;
}

void Monk::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("Monk", name);
    Enemy::Serialize(serializer, name);
    serializer->SectionEnd();
    // A random phase keeps monks that are read together from bobbing in step.
    if (serializer->IsReading())
        flyOffsetTimer = WOBBLE_PHASE_RANGE * Random::Unit();
}

void Monk::SerializeSaveData(Serializer* serializer, const char* name)
{
    serializer->Section("Monk", name);
    Enemy::SerializeSaveData(serializer, name);
    serializer->SectionEnd();
    // A flight is not carried over a load: Reset drops the orb's particles and stops its looping
    // sound. Before Create there is no weapon to reset.
    if (serializer->IsReading() && rangedWeapon != nullptr)
        rangedWeapon->Reset();
}

void Monk::Create()
{
    // Create can run on a monk that already has a weapon; without this the old one would leak.
    DeleteWeapon();
    CreateFigure(ANIMATION_LIBRARY, SENSE_BONE, MODEL_SCALE, monkAnimations);
    rangedWeapon = new MonkRangedWeapon(this);
}

void Monk::Destroy()
{
    // The weapon goes before the base class is torn down, since its destructor still reaches
    // through this monk to the sound controller.
    DeleteWeapon();
    Enemy::Destroy();
}

EnemyRangedWeapon* Monk::GetRangedWeapon()
{
    return rangedWeapon;
}

void Monk::Update(float dt)
{
    if (IsActive() && IsEnabled())
    {
        flyOffsetTimer += dt;
        // The three sines run at different rates, so the path does not repeat quickly. At t = 0
        // the offset is about (0, 0.09, 0.14).
        const float t = flyOffsetTimer;
        const State running = GetCurrentState();
        // Shooting, rushing and dying need a steady body, so the wobble stops there. The timer
        // keeps running, and the drift resumes at whatever phase it has reached.
        if (running == EnemyStateMachine::STATE_SHOOT || running == EnemyStateMachine::STATE_DRIVEBY ||
            running == EnemyStateMachine::STATE_DEATH)
            flyOffset = Vector3::ZERO;
        else
            flyOffset = Vector3(0.7f * std::sin(t), 0.3f * std::sin(1.2f * t + 0.3f), 0.7f * std::sin(0.9f * t + 0.2f));
        yOffset = 0.0f;
        // flyOffset acts as a velocity, not a place: at its sideways peak of 0.7, a frame of 0.02
        // s moves the monk 0.014.
        SetPosition(GetPosition() + flyOffset * dt);
    }
    // This stands outside the active check, so a launched orb keeps flying while its monk is
    // inactive or disabled.
    if (rangedWeapon != nullptr)
        rangedWeapon->Update(dt);
    Enemy::Update(dt);
    if ((!debugSetAlwaysVisible && IsAwareOfPlayer()) || debugWalk)
        UseTranslationAndRotationFromAnim(false);

    // The movement is turned into the monk's own frame, so the lean depends on where it moves
    // relative to where it faces.
    const Vector3 local = GetRotation().Inverse().Rotate(movementPerSecond);
    const float speed = local.Length();
    // A speed of 3 leans the body 12 degrees; a speed of 8 is clamped to 5 and gives 20.
    leanAmount.FadeTo(LEAN_DEGREES_PER_SPEED * std::clamp(speed, 0.0f, LEAN_MAX_SPEED) * Math::DEG_TO_RAD,
                      LEAN_FADE_TIME);
    // Near standstill the direction means little, and at zero the division would fail, so the old
    // angle stays while the amount fades out.
    if (speed > LEAN_TURN_MIN_SPEED)
        leanAngle.FadeTo(Math::GetAngleY(local * (1.0f / speed)), LEAN_FADE_TIME);
    leanAmount.Update(dt);
    leanAngle.Update(dt);
}

// The tilt axis is the X axis turned about Y by the lean angle, so an angle of 0 tilts about plain
// X and other angles tip the body towards its movement.
Quaternion Monk::LeanedRotation() const
{
    const Vector3 axis = Quaternion(Vector3::Y_AXIS, leanAngle.GetValue()).Rotate(Vector3::X_AXIS);
    return Quaternion(axis, leanAmount.GetValue()) * GetRotation();
}

void Monk::Render()
{
    // The upright rotation is restored after drawing because Update and the weapon's hand offset
    // read GetRotation and must not see the lean.
    const Quaternion upright = GetRotation();
    SetRotation(LeanedRotation());
    Enemy::Render();
    if (rangedWeapon != nullptr)
        rangedWeapon->Render();
    SetRotation(upright);
}

void Monk::DoRender()
{
    const Quaternion upright = GetRotation();
    SetRotation(LeanedRotation());
    Enemy::DoRender();
    SetRotation(upright);
}

void Monk::Notify(AnimationSyncPoint* syncPoint, AnimationSyncPointInfo* info)
{
    // Sync points of other models are dropped here, so that a foreign animation cannot end this
    // monk's turn.
    if (syncPoint == nullptr || info == nullptr || info->model == nullptr || info->model != GetModel())
        return;
    Enemy::Notify(syncPoint, info);
    if (IsTurnEnd(syncPoint, info, "animEnd"))
        RequestAnimation(MonkAnim::ANIM_WALK, false);
}

// The comparison is strict: with a limit of 3, damage of exactly 3 is still tolerated and 3.5 is
// not.
bool Monk::TakenTooMuchDamage() const
{
    const float limit = EnemySettings::Instance().GetClassParameters(this)->GetFloat(PARAM_DAMAGE_UNTIL_DISAPPEAR);
    return parameters->GetFloat(ENEMY_PARAM_DAMAGE_TAKEN) > limit;
}

void Monk::OnHit(GhostEntityHitType hitType, float damage, float strength, const Vector3& position)
{
    // A rush is not broken off by hits: they show particles but do not reach Enemy::OnHit.
    if (GetCurrentState() == EnemyStateMachine::STATE_DRIVEBY)
    {
        SpawnHitParticles(hitType, position, damage);
        return;
    }
    if (TakenTooMuchDamage() && stateMachine->CheckCanStart(EnemyStateMachine::STATE_DRIVEBY))
    {
        SpawnHitParticles(hitType, position, damage);
        if (soundController != nullptr)
            soundController->PlaySoundWithoutControl(SOUND_STRIKE_BACK, GetPosition(), 1.0f, false);
        // The count is cleared before the rush; otherwise the next hit after it would trigger
        // another strike back at once.
        parameters->SetValue(ENEMY_PARAM_DAMAGE_TAKEN, 0.0f);
        SetNextStandardAttack();
        SetState(EnemyStateMachine::STATE_DRIVEBY, nullptr);
        return;
    }
    Enemy::OnHit(hitType, damage, strength, position);
}

// While some active enemy shoots or rushes, this monk waits its turn. The hold is restarted even
// if it is already running, whereas the approach is a plain request.
void Monk::KeepDistanceOrApproach()
{
    EnemyManager& manager = EnemyManager::Instance();
    if (manager.IsActiveEnemyInState(EnemyStateMachine::STATE_SHOOT) ||
        manager.IsActiveEnemyInState(EnemyStateMachine::STATE_DRIVEBY))
        stateMachine->SetStateAndRestartIfCurrentState(EnemyStateMachine::STATE_HOLD_DISTANCE, AttackZoneHold());
    else
        SetState(EnemyStateMachine::STATE_MOVE_DIRECT, nullptr);
}

// Reports true even when no attack began, because StartAttack has then already requested holding
// or approaching.
bool Monk::CheckStartAttack()
{
    StartAttack();
    return true;
}

bool Monk::StartAttack()
{
    // In close range nextAttack is not consulted: at 3 m the square is 9, below 12.25, so a
    // drive-by is tried and a shot is not.
    if (parameters->GetFloat(ENEMY_PARAM_PLAYER_DISTANCE_SQR) < CLOSE_RANGE_SQR)
    {
        if (stateMachine->CheckCanStart(EnemyStateMachine::STATE_DRIVEBY))
        {
            SetNextStandardAttack();
            SetState(EnemyStateMachine::STATE_DRIVEBY, nullptr);
            return true;
        }
        KeepDistanceOrApproach();
        return false;
    }
    // The plan is copied first because SetNextStandardAttack overwrites nextAttack; reading it
    // afterwards would turn a planned drive-by into a shot.
    const State attack = nextAttack;
    if ((attack == EnemyStateMachine::STATE_SHOOT || attack == EnemyStateMachine::STATE_DRIVEBY) &&
        stateMachine->CheckCanStart(attack))
    {
        SetNextStandardAttack();
        SetState(attack, nullptr);
        return true;
    }
    KeepDistanceOrApproach();
    return false;
}

void Monk::SetNextStandardAttack()
{
    nextAttack = EnemyStateMachine::STATE_SHOOT;
    ++attackCounter;
}

bool Monk::CheckStartMove()
{
    // A path takes precedence over the player: an attached monk wanders along it instead of
    // holding its distance.
    if (enemyPath != nullptr && parameters->GetBool(ENEMY_PARAM_ATTACHED_TO_PATH))
    {
        SetState(EnemyStateMachine::STATE_WANDERAROUND, nullptr);
        return true;
    }
    if (stateMachine->CheckCanStart(EnemyStateMachine::STATE_HOLD_DISTANCE))
    {
        SetState(EnemyStateMachine::STATE_HOLD_DISTANCE, AttackZoneHold());
        return true;
    }
    return false;
}

bool Monk::CheckAfterHitAction()
{
    // The damage is still over the limit here when OnHit could not start its counter-rush, which
    // would have cleared the count. The monk then fades away instead.
    if (TakenTooMuchDamage())
        FadeOut(true, false, true);
    else
        CheckStartMove();
    return true;
}

bool Monk::CheckAfterAttackAction(State, bool)
{
    const float limit =
        EnemySettings::Instance().GetClassParameters(this)->GetFloat(PARAM_PLAYER_DAMAGE_UNTIL_DISAPPEAR);
    if (parameters->GetFloat(ENEMY_PARAM_MELEE_DAMAGE_DEALT) > limit)
    {
        // Clearing the dealt damage makes each fade need a full new amount; otherwise every later
        // attack would end in one.
        parameters->SetValue(ENEMY_PARAM_MELEE_DAMAGE_DEALT, 0.0f);
        FadeOut(true, false, true);
    }
    else
        SetState(EnemyStateMachine::STATE_HOLD_DISTANCE, AttackZoneHold());
    return true;
}

bool Monk::CheckAdvanceToHitZone()
{
    // Only a started attack ends the search; the fallback's request may
    // still give way to keeping the distance.
    return StartAttack() || CheckStartMove();
}
