/*
 * Drives a hovering boss frame by frame and picks its next move. Update moves the figure first and
 * then, while the boss is active, counts the statues and turns changes in that count into hit
 * reactions and the healing flag. The decisions sit in the Check callbacks, which mostly lead to
 * AdvanceWallbossState; there behaviourState remembers the last step taken, and a step that cannot
 * be taken leaves it as it was. Idle, wait, flight and melee are decided here, the other
 * behaviours by the shared code of FlyingBoss.
 */
#include "Game/Enemy/Wallboss.h"

#include "Game/Character/CharacterManager.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Enemy/EnemyStates/EnemyStateSounds.h"
#include "Game/Enemy/EnemyUtil.h"
#include "Library/Debug/Debug.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannySkeleton.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"

#include <iterator>

static FactoryRegister<GameElement, Wallboss> registerWallboss("Wallboss");

namespace
{
using WallAnim = EnemyAnimationController;

// One id may list several clips, as ANIM_WALK and ANIM_MELEE_HEAVY do, and one clip may serve
// several ids: "hit_statue" stands for both the wound and the death.
const Enemy::AnimationName wallbossAnimations[] = {
    {WallAnim::ANIM_IDLE, "idle", 1.0f},
    {WallAnim::ANIM_WALK, "hover_move_loop1", 1.0f},
    {WallAnim::ANIM_WALK, "hover_move_loop2", 1.0f},
    {WallAnim::ANIM_WALK_BACKWARDS, "hover_move_back", 1.0f},
    {WallAnim::ANIM_WOUNDED, "hit_statue", 1.0f},
    {WallAnim::ANIM_DEATH, "hit_statue", 1.0f},
    {WallAnim::ANIM_HIT_LIGHT, "hit", 1.0f},
    {WallAnim::ANIM_HIT_HEAVY, "hit", 1.0f},
    {WallAnim::ANIM_MELEE_HEAVY, "attack_hands", 0.5f},
    {WallAnim::ANIM_MELEE_HEAVY, "attack_beak", 0.5f},
    {WallAnim::ANIM_SWEEP, "attack_sweep_long", 1.0f},
    {WallAnim::ANIM_TELEPORT_IN, "appear", 1.0f},
    {WallAnim::ANIM_TELEPORT_OUT, "disappear", 1.0f},
    {WallAnim::ANIM_FAST_TELEPORT_IN, "idle", 1.0f},
    {WallAnim::ANIM_FAST_TELEPORT_OUT, "idle", 1.0f},
    {WallAnim::ANIM_RECHARGE, "recharge_loop", 1.0f},
    {WallAnim::ANIM_RECHARGE_END, "recharge_stop", 1.0f},
};

// A character added before the end mark also needs a case in the switch in Serialize, or loading
// it reports an error and gives it the settings of ENEMY_WALLBOSS.
const int wallbossCharacters[] = {CHARACTER_ENEMY_WALLBOSS, CHARACTER_ENEMY_WALLBOSS_V2, CHARACTER_INVALID};

// Passed by position, so the values stand out of enum order: 5, 6, 7, 4. A swap here would still
// compile but mix up the shared behaviours.
constexpr FlyingBoss::Behaviours WALLBOSS_BEHAVIOURS = {Wallboss::STATE_INTERCEPT, Wallboss::STATE_TELEPORT_TO_RECHARGE,
                                                        Wallboss::STATE_RECHARGE, Wallboss::STATE_DRIVEBY};
} // namespace

std::span<const Enemy::AnimationName> Wallboss::AnimationNames()
{
    return wallbossAnimations;
}

Wallboss::Wallboss()
    : FlyingBoss(EnemySettings::ENEMY_WALLBOSS, ANIMATION_LIBRARY, STATUE_COUNT, WALLBOSS_BEHAVIOURS,
                 MultiParticleSystemEffects::EFFECT_WALLBOSS_BODY)
{
    characterType = CHARACTER_ENEMY_WALLBOSS;
    allowedCharacters = wallbossCharacters;
}

void Wallboss::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("Wallboss", name);
    Enemy::Serialize(serializer, name);
    serializer->Update("Max height for ground effect", &maxHeightForGroundEffect);
    serializer->Update("Lowest bone name", lowestBoneName);
    SerializeBossKeys(serializer);
    serializer->SectionEnd();
    if (!serializer->IsReading())
        return;
    // A bone named in the data replaces the one the figure found.
    if (!lowestBoneName.IsEmpty())
        FindLowestBone();
    // The settings type is derived from the character on every read, so the two cannot disagree
    // after loading; an unknown character still ends up with a valid type.
    switch (characterType)
    {
    case CHARACTER_ENEMY_WALLBOSS: type = EnemySettings::ENEMY_WALLBOSS; break;
    case CHARACTER_ENEMY_WALLBOSS_V2: type = EnemySettings::ENEMY_WALLBOSS2; break;
    default:
        Error("illegal wallboss charactertype");
        type = EnemySettings::ENEMY_WALLBOSS;
        break;
    }
}

void Wallboss::SerializeSaveData(Serializer* serializer, const char* name)
{
    SerializeBossSaveData(serializer, "Wallboss", name);
}

void Wallboss::Create()
{
    CreateBossFigure(ANIMATION_LIBRARY, wallbossAnimations);
    // Covers a bone name that was read before the figure existed; Serialize covers one read later.
    if (!lowestBoneName.IsEmpty())
        FindLowestBone();
}

const char* Wallboss::GetBehaviourName() const
{
    // Indexed by WallbossState, so the order must follow the enum: 5 gives "intercept". A value
    // outside 0 to 7 gives "?".
    static constexpr const char* NAMES[] = {"idle",     "wait",      "fly to player",        "melee",
                                            "drive-by", "intercept", "teleport to recharge", "recharge"};
    return behaviourState >= 0 && behaviourState < static_cast<int>(std::size(NAMES)) ? NAMES[behaviourState] : "?";
}

void Wallboss::Update(float dt)
{
    Drift(dt);
    Enemy::Update(dt);
    RootMotionOff();
    // This call also runs for an inactive boss; the one with true follows only past the activity
    // test.
    UpdateBodyEffect(dt, false);
    KeepPlayerOut();
    UpdateDustRings(dt);
    if (!IsActive())
        return;
    UpdateBodyEffect(dt, true);
    HandleGroundEffect(dt);
    const StatueCount statues = CountStatues();
    ReactToStatues(statues);
    // Must follow ReactToStatues, which brings numDeadStatues up to date. With 3 existing statues,
    // 2 dead ones leave healing on and 3 switch it off; with none existing it is off. The flag
    // also feeds ProtectsRippableState.
    canHeal = statues.existing > 0 && numDeadStatues < statues.existing;
    InterceptAtStatues();
    if (GetCurrentState() == EnemyStateMachine::STATE_MOVE_DIRECT)
        DoRecharge();
}

bool Wallboss::MayReactToStatue() const
{
    const State running = GetCurrentState();
    return CanBeHit() && running != EnemyStateMachine::STATE_RECHARGE && running != EnemyStateMachine::STATE_FADE &&
           running != EnemyStateMachine::STATE_TELEPORT;
}

void Wallboss::Reel(EnemyHitType hitType)
{
    EnemyStateSounds::PlayAt(soundController, "en_hurt", GetPosition());
    auto* info = new EnemyHitSwitchInfo;
    info->hitType = hitType;
    info->teleportOnEnd = false;
    info->stunTime = STATUE_STUN_TIME;
    info->fadeOutImmediately = false;
    info->interruptedSkillType = -1;
    info->knockbackDirection = Vector3::ZERO;
    info->knockbackDistance = 0.0f;
    SetState(EnemyStateMachine::STATE_HIT, info);
}

// Handles at most one piece of news per frame, a changed death count before a ripping. Update
// calls it with the same count it uses for healing.
void Wallboss::ReactToStatues(const StatueCount& statues)
{
    // Tests for a difference, not an increase, so a count that drops also lands here.
    if (statues.dead != numDeadStatues)
    {
        // A statue died, or a saved count was restored: the ripping waits for the next frame.
        if (MayReactToStatue())
        {
            currentAnim = EnemyAnimationController::ANIM_WOUNDED;
            RequestAnimation(EnemyAnimationController::ANIM_WOUNDED, false);
            Reel(HIT_TYPE_ONSTUN_NO_ANIM);
        }
        // Taken over even when the boss may not react: a statue that dies during a teleport causes
        // no late stun.
        numDeadStatues = statues.dead;
        return;
    }
    if (!statues.livingRipped)
    {
        statueRipped = false;
        return;
    }
    // The flag makes one ripping cause one reaction. When the boss may not react now, the flag
    // stays false, so the ripping is tried again next frame, unlike a death.
    if (statueRipped || !MayReactToStatue())
        return;
    currentAnim = EnemyAnimationController::ANIM_WOUNDED;
    statueRipped = true;
    Reel(HIT_TYPE_ONSYMBOLSRIPPED);
}

void Wallboss::Notify(AnimationSyncPoint* syncPoint, AnimationSyncPointInfo* info)
{
    if (!IsOwnSyncPoint(info))
        return;
    // A wing beat is still passed on to Enemy::Notify afterwards. While the game is paused
    // OnWingBeat is told so by false, not skipped.
    if (IsWingBeat(syncPoint))
        OnWingBeat(!IsPaused());
    Enemy::Notify(syncPoint, info);
}

bool Wallboss::CheckAfterHitAction()
{
    if (!DoRecharge())
        FadeAwayAfterThirdHit();
    return true;
}

bool Wallboss::CheckAfterAttackAction(State ended, bool)
{
    if (ended == EnemyStateMachine::STATE_BOSSDRIVEBY)
    {
        const Vector3 at = GetPosition();
        float ground = 0.0f;
        // Missing ground counts like ground that is too near. At height 5.0, ground at 4.5 leaves
        // 0.5, less than 0.8, and the boss fades away; ground at 4.0 leaves 1.0 and it goes on
        // deciding.
        if (!EnemyUtil::GetGroundHeight(at, ground, DRIVEBY_GROUND_SEARCH_UP, this) ||
            at.y - ground < MIN_HEIGHT_AFTER_DRIVEBY)
        {
            behaviourState = STATE_IDLE;
            FadeAway();
            return true;
        }
    }
    return AdvanceWallbossState();
}

bool Wallboss::AdvanceWallbossState()
{
    using M = EnemyStateMachine;
    switch (behaviourState)
    {
    case STATE_IDLE:
    case STATE_MELEE:
        // If no distance can be held, behaviourState stays, and the next call tries the same step
        // again.
        if (!HoldDistance())
            return false;
        behaviourState = STATE_WAIT;
        return true;
    case STATE_WAIT:
        SetState(M::STATE_MOVE_DIRECT, nullptr);
        behaviourState = STATE_FLY_TO_PLAYER;
        return true;
    case STATE_FLY_TO_PLAYER:
    {
        if (GetCurrentState() != M::STATE_MOVE_DIRECT)
        {
            SetState(M::STATE_MOVE_DIRECT, nullptr);
            return false;
        }
        const EnemyManager& manager = EnemyManager::Instance();
        // The boss itself is in STATE_MOVE_DIRECT here, so the enemy found is another one. It then
        // keeps its distance; if HoldDistance refuses, it goes on to try its own melee.
        if ((manager.IsActiveEnemyInState(M::STATE_MELEE) || manager.IsActiveEnemyInState(M::STATE_HOLD)) &&
            HoldDistance())
        {
            behaviourState = STATE_WAIT;
            return true;
        }
        if (!stateMachine->CheckCanStart(M::STATE_MELEE))
            return false;
        SetState(M::STATE_MELEE, nullptr);
        behaviourState = STATE_MELEE;
        return true;
    }
    default: return AdvanceSharedBehaviour();
    }
}
