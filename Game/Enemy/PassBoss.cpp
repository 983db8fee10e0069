/*
 * Steers a hovering boss that alternates blows and shoves and heals from statues.
 * AdvancePassBossState is the one decision step behind the start, move, after-attack and hit-zone
 * checks; it reads behaviourState, requests a machine state and records the new behaviour, leaving
 * drive-by, intercept and recharge to FlyingBoss. Update counts the statues each frame, and the
 * healing flag and RechargedLife depend on that count.
 */
#include "Game/Enemy/PassBoss.h"

#include "Game/Character/CharacterManager.h"
#include "Game/Enemy/EnemyParameters.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Random.h"

#include <iterator>

static FactoryRegister<GameElement, PassBoss> registerPassBoss("PassBoss");

namespace
{
using PassAnim = EnemyAnimationController;

// The fast teleport ids share their clips with the ordinary ones, and the wounded and both hit ids
// share hit_spell.
const Enemy::AnimationName passBossAnimations[] = {
    {PassAnim::ANIM_IDLE, "hover", 1.0f},
    {PassAnim::ANIM_WALK, "move", 1.0f},
    {PassAnim::ANIM_WALK_BACKWARDS, "move_backwards", 1.0f},
    {PassAnim::ANIM_WOUNDED, "hit_spell", 1.0f},
    {PassAnim::ANIM_HIT_LIGHT, "hit_spell", 1.0f},
    {PassAnim::ANIM_HIT_HEAVY, "hit_spell", 1.0f},
    {PassAnim::ANIM_DEATH, "hit_statue", 1.0f},
    {PassAnim::ANIM_MELEE_HEAVY, "attack_melee", 1.0f},
    {PassAnim::ANIM_SWEEP, "attack_sweep", 1.0f},
    {PassAnim::ANIM_TELEPORT_IN, "teleport_appear", 1.0f},
    {PassAnim::ANIM_FAST_TELEPORT_IN, "teleport_appear", 1.0f},
    {PassAnim::ANIM_TELEPORT_OUT, "teleport_disappear", 1.0f},
    {PassAnim::ANIM_FAST_TELEPORT_OUT, "teleport_disappear", 1.0f},
    {PassAnim::ANIM_PUSH, "attack_push", 1.0f},
    {PassAnim::ANIM_RECHARGE, "recharge_loop", 1.0f},
    {PassAnim::ANIM_RECHARGE_END, "recharge_stop", 1.0f},
};

// Hands this boss's own state numbers to the shared code, which can then set behaviourState
// without knowing the enum. The order is positional and must match the fields of Behaviours.
constexpr FlyingBoss::Behaviours PASS_BOSS_BEHAVIOURS = {PassBoss::STATE_INTERCEPT, PassBoss::STATE_TELEPORT_TO_RECHARGE,
                                                         PassBoss::STATE_RECHARGE, PassBoss::STATE_DRIVEBY};
} // namespace

std::span<const Enemy::AnimationName> PassBoss::AnimationNames()
{
    return passBossAnimations;
}

PassBoss::PassBoss()
    : FlyingBoss(EnemySettings::ENEMY_PASSBOSS, ANIMATION_LIBRARY, STATUE_COUNT, PASS_BOSS_BEHAVIOURS,
                 MultiParticleSystemEffects::EFFECT_PASSBOSS_BODY)
{
    characterType = CHARACTER_ENEMY_PASSBOSS;
    clearHitsOnDriveBy = true;
    // AdvancePassBossState asks the machine for STATE_PUSH, so that state has to be created here.
    stateMachine->CreateState(EnemyStateMachine::STATE_PUSH, this);
}

void PassBoss::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("PassBoss", name);
    Enemy::Serialize(serializer, name);
    SerializeBossKeys(serializer);
    serializer->SectionEnd();
}

void PassBoss::SerializeSaveData(Serializer* serializer, const char* name)
{
    SerializeBossSaveData(serializer, "PassBoss", name);
}

void PassBoss::Create()
{
    CreateBossFigure(ANIMATION_LIBRARY, passBossAnimations);
    // The wall boss's ground particles rise under this boss's tail too.
    if (!lowestBoneName.IsEmpty())
        FindLowestBone();
}

void PassBoss::Update(float dt)
{
    Drift(dt);
    Enemy::Update(dt);
    RootMotionOff();
    KeepPlayerOut();
    // The statues are counted before InterceptAtStatues and DoRecharge run, so that they work with
    // this frame's numbers.
    const StatueCount statues = CountStatues();
    numDeadStatues = statues.dead;
    // With no statues, or with 5 of 5 dead, there is nothing to heal from; with 3 of 5 dead
    // healing is still possible.
    canHeal = statues.existing > 0 && numDeadStatues < statues.existing;
    InterceptAtStatues();
    UpdateBodyEffect(dt, true);
    HandleGroundEffect(dt);
    // A running fade keeps its own vertical offset; in other states it is cleared.
    if (GetCurrentState() != EnemyStateMachine::STATE_FADE)
        yOffset = 0.0f;
    UpdateDustRings(dt);
    // A recharge can begin just while the boss is flying directly, not in the middle of an attack
    // or a hit.
    if (GetCurrentState() == EnemyStateMachine::STATE_MOVE_DIRECT)
        DoRecharge();
}

void PassBoss::Notify(AnimationSyncPoint* syncPoint, AnimationSyncPointInfo* info)
{
    if (!IsOwnSyncPoint(info))
        return;
    Enemy::Notify(syncPoint, info);
    using A = EnemyAnimationController;
    // A sync point of the boss's own model during a walk or turn asks for the walk again, so that
    // a finished turn flows into it.
    if (currentAnim == A::ANIM_WALK || currentAnim == A::ANIM_TURN_LEFT_90 || currentAnim == A::ANIM_TURN_RIGHT_90 ||
        currentAnim == A::ANIM_TURN_180)
        RequestAnimation(A::ANIM_WALK, false);
    if (IsWingBeat(syncPoint))
        OnWingBeat(true);
}

const char* PassBoss::GetBehaviourName() const
{
    // The names are indexed by behaviourState, so their order must follow PassBossState from 0 to
    // 8. The range check answers "?" for other values.
    static constexpr const char* NAMES[] = {"idle",      "wait",      "fly to player",        "melee",   "push",
                                            "drive-by", "intercept", "teleport to recharge", "recharge"};
    return behaviourState >= 0 && behaviourState < static_cast<int>(std::size(NAMES)) ? NAMES[behaviourState] : "?";
}

float PassBoss::RechargedLife() const
{
    // With 2 of the 5 statues dead, living is 0.6 and the result is 0.8 of maxLife; with all five
    // dead it is 0.5. The divisor stays five even if the level holds fewer statues.
    const float living = 1.0f - static_cast<float>(numDeadStatues) / static_cast<float>(STATUE_COUNT);
    return maxLife * (0.5f + 0.5f * living);
}

bool PassBoss::ProtectsRippableState() const
{
    return parameters->GetBool(ENEMY_PARAM_DO_RECHARGE);
}

bool PassBoss::CheckAfterHitAction()
{
    if (parameters->GetFloat(ENEMY_PARAM_PLAYER_DISTANCE_SQR) > drivebyDistance * drivebyDistance &&
        stateMachine->CheckCanStart(EnemyStateMachine::STATE_BOSSDRIVEBY))
    {
        // The behaviour is recorded with the request, so the next decision continues from the
        // drive-by in AdvanceSharedBehaviour. A player nearer than drivebyDistance leads to the
        // fade check instead.
        behaviourState = STATE_DRIVEBY;
        SetState(EnemyStateMachine::STATE_BOSSDRIVEBY, nullptr);
        return true;
    }
    FadeAwayAfterThirdHit();
    return true;
}

bool PassBoss::AdvancePassBossState()
{
    using M = EnemyStateMachine;
    switch (behaviourState)
    {
    case STATE_IDLE:
    case STATE_MELEE:
    case STATE_PUSH:
        // If holding the distance cannot start, behaviourState stays as it is and the next call
        // tries again.
        if (!HoldDistance())
            return false;
        behaviourState = STATE_WAIT;
        return true;
    case STATE_WAIT:
        // The near attack is drawn now but carried out on arrival. nextNearAttack starts as
        // STATE_PUSH, so the first draw gives melee whatever the random number; after a melee, 0.7
        // gives a push.
        SetState(M::STATE_MOVE_DIRECT, nullptr);
        // A shove never follows a shove.
        nextNearAttack = Random::Unit() < MELEE_CHANCE || nextNearAttack == STATE_PUSH ? STATE_MELEE : STATE_PUSH;
        behaviourState = STATE_FLY_TO_PLAYER;
        return true;
    case STATE_FLY_TO_PLAYER:
        if (nextNearAttack == STATE_MELEE && stateMachine->CheckCanStart(M::STATE_MELEE))
        {
            SetState(M::STATE_MELEE, nullptr);
            behaviourState = STATE_MELEE;
            return true;
        }
        if (nextNearAttack == STATE_PUSH && stateMachine->CheckCanStart(M::STATE_PUSH))
        {
            SetState(M::STATE_PUSH, nullptr);
            behaviourState = STATE_PUSH;
            return true;
        }
        // Neither attack is possible yet: the boss flies on with the same planned attack, and
        // false reports that nothing was requested.
        return false;
    default: return AdvanceSharedBehaviour();
    }
}
