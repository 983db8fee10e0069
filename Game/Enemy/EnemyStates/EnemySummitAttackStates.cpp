/*
 * Runs two boss attacks: a wind that first draws air towards the boss and then blows at the
 * player, and a claw smash that leaves the boss stuck for a while. Each is set up in Init and
 * driven in Update by a sub-state and a countdown timer. The wind state turns the time since the
 * blow began into a direction and strength for the shared wind system, and gives the barrier up in
 * Exit. The smash state tracks the claw tip and tests the path it covered since the last frame
 * against the player and the ground. Both announce their stages as events on the enemy.
 */
#include "Game/Enemy/EnemyStates/EnemySummitAttackStates.h"

#include "Game/Character/CharacterSoundController.h"
#include "Game/Enemy/Enemy.h"
#include "Game/Enemy/EnemyClassParameters.h"
#include "Game/Enemy/EnemyParameters.h"
#include "Game/Enemy/EnemySettings.h"
#include "Game/Enemy/EnemyStates/EnemyStateSounds.h"
#include "Game/Enemy/EnemyStates/SummitStateSupport.h"
#include "Game/Enemy/EnemyUtil.h"
#include "Game/Enemy/SummitBoss.h"
#include "Game/Gameplay/WindSystem.h"
#include "Game/Physics/CharacterController/CharacterController.h"
#include "Game/Physics/Physics.h"
#include "Game/Player/Player.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/GameElements/ScriptParameter.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannySkeleton.h"
#include "Library/Math/AABB.h"
#include "Library/Math/Math.h"
#include "Library/Math/Matrix4.h"
#include "Library/Math/Quaternion.h"
#include "Library/Math/Random.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
void SendSummitFloat(Enemy* enemy, GameEvent::Type type, float value)
{
    ScriptParameter parameter;
    parameter.SetFloat(value);
    enemy->OnEvent(GameEvent(type, parameter));
}
} // namespace

// ---- Wind blow ----------------------------------------------------------------------------------

void EnemyWindblowState::Init(StateSwitchParameters parameters)
{
    EnemyBaseState::Init(parameters);
    subState = SUBSTATE_TURNING;
    timer = FIRST_FACING_TEST;
    totalTime = 0.0f;
    // With a random number from 0 to 1 the last factors span -1 to 1, so a base of 6 and a
    // variance of 2 give 4 to 8 seconds.
    attackTime = SummitStates::Tuning(enemy, PARAM_WIND_ATTACK_TIME_BASE) +
                 SummitStates::Tuning(enemy, PARAM_WIND_ATTACK_TIME_VARIANCE) * 2.0f * (Random::Unit() - 0.5f);
    // Has to be read before StartBlowing activates the barrier: UpdateWindVars blends from this
    // wind and back to it.
    const WindSystem& wind = WindSystem::Instance();
    originalWindStrength = wind.currentWindStrength;
    originalWindDirection = wind.windBarrierActive ? wind.windBarrierDirection : wind.direction;
}

bool EnemyWindblowState::FacesPlayer() const
{
    const Player* player = Player::singletonPointer;
    if (player == nullptr)
        return false;
    Vector3 toPlayer = player->GetPosition() - enemy->GetPosition();
    toPlayer.y = 0.0f;
    // A player straight above or below has no horizontal direction. Counting that as faced lets
    // the attack begin instead of testing a meaningless angle.
    if (toPlayer.SquaredLength() <= Math::FLOAT_EPSILON)
        return true;
    const float off = Math::GetAngleDifference(enemy->GetOrientationAngleY(), Math::GetAngleY(toPlayer));
    return std::fabs(off) < FACING_TOLERANCE * Math::DEG_TO_RAD;
}

void EnemyWindblowState::StartBlowing()
{
    // Both clocks start here and not in Init, because the turn before it can take any length of
    // time. The timer counts the preparation down while totalTime counts up through all later
    // phases.
    timer = prepareTime;
    totalTime = 0.0f;
    enemy->RequestAnimation(EnemyAnimationController::ANIM_WINDBLOW, false);
    SummitStates::StartSound(enemy, "en_wind_attack");
    SendSummitFloat(enemy, GameEvent::TYPE_SUMMITBOSS_WINDATTACK_START, attackTime);
    WindSystem::Instance().ActivateWindBarrier(true);
    subState = SUBSTATE_PREPARE;
}

bool EnemyWindblowState::Update(float dt)
{
    if (!EnemyBaseState::Update(dt))
        return false;
    timer -= dt;
    if (subState != SUBSTATE_TURNING)
        totalTime += dt;
    if (timer <= 0.0f)
    {
        switch (subState)
        {
        case SUBSTATE_TURNING:
            // While the player is not yet faced the interval is added to the timer, so the part of
            // a frame it overran is not lost and the tests keep their pace.
            if (FacesPlayer())
                StartBlowing();
            else
                timer += FACING_TEST_INTERVAL;
            break;
        case SUBSTATE_PREPARE:
            subState = SUBSTATE_ATTACK;
            timer = attackTime;
            break;
        case SUBSTATE_ATTACK:
            subState = SUBSTATE_FINISHING;
            enemy->RequestAnimation(EnemyAnimationController::ANIM_IDLE, true);
            enemy->OnEvent(GameEvent(GameEvent::TYPE_SUMMITBOSS_WINDATTACK_END));
            SummitStates::StopSound(enemy, "en_wind_attack", SOUND_FADE_TIME);
            break;
        default: break;
        }
    }
    // Works on the sub-state the switch above may just have set, so a new phase acts in the same
    // frame.
    switch (subState)
    {
    case SUBSTATE_TURNING:
    case SUBSTATE_PREPARE:
        if (const Player* player = Player::singletonPointer)
            EnemyUtil::FaceGhostToTarget(enemy, TURN_RATE * dt, false, player->GetPosition());
        break;
    // Sends the seconds left, counting down from the attackTime that went out with the start
    // event.
    case SUBSTATE_ATTACK: SendSummitFloat(enemy, GameEvent::TYPE_SUMMITBOSS_WINDATTACK_UPDATE, timer); break;
    case SUBSTATE_FINISHING:
        // The next move waits until the idle clip has actually taken over from the blowing one.
        if (enemy->animationController != nullptr &&
            enemy->animationController->GetCurrentStartAnimation() == EnemyAnimationController::ANIM_IDLE)
            enemy->CheckStartMove();
        break;
    }
    if (subState != SUBSTATE_TURNING)
        UpdateWindVars();
    return true;
}

// Maps totalTime to a share between the earlier wind (0) and the boss's wind (1). The suction
// rises and falls, then the blow rises, holds through the attack and fades. With suckTime 1,
// silenceStopTime 2 and prepareTime 4, time 0.5 gives suck 0.5, time 1.5 gives suck 0.5 again and
// time 3 gives blow 0.5. The three times must rise in that order, or a phase is skipped.
void EnemyWindblowState::UpdateWindVars()
{
    const Player* player = Player::singletonPointer;
    Vector3 toPlayer = player != nullptr ? player->GetPosition() - enemy->GetPosition() : Vector3::ZERO;
    toPlayer.y = 0.0f;
    toPlayer.Normalize();

    const float t = totalTime;
    float suck = 0.0f;
    float blow = 0.0f;
    float value = 0.0f;
    if (t < suckTime)
        value = suck = t / suckTime;
    else if (t < silenceStopTime)
        value = suck = 1.0f - (t - suckTime) / (silenceStopTime - suckTime);
    else if (t < prepareTime)
        value = blow = (t - silenceStopTime) / (prepareTime - silenceStopTime);
    else if (subState == SUBSTATE_ATTACK)
        value = blow = 1.0f;
    else
        value = blow = 1.0f - (t - prepareTime - attackTime) / BLOW_FADE_TIME;
    // The finishing phase can outlast BLOW_FADE_TIME, which drives the fade below zero; the clamp
    // then leaves just the earlier wind.
    value = std::clamp(value, 0.0f, 1.0f);

    Vector2 direction =
        Vector2(toPlayer.x, toPlayer.z) * value + originalWindDirection * (1.0f - value);
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y);
    // Opposite winds can cancel out halfway through the blend, and a zero vector must not be
    // divided by its length.
    if (length > Math::FLOAT_EPSILON)
        direction /= length;
    // While it sucks, the air flows towards the boss.
    if (t < silenceStopTime)
        direction = -direction;
    // The strength moves from its earlier value to 1: an earlier 0.4 at a share of 0.5 gives 0.2 +
    // 0.5 = 0.7.
    WindSystem::Instance().SetWindBarrierVariables(direction, originalWindStrength * (1.0f - value) + value);
    currentSuckStrength = std::clamp(suck, 0.0f, 1.0f);
    currentBlowStrength = std::clamp(blow, 0.0f, 1.0f);
}

void EnemyWindblowState::Exit(StateSwitchParameters parameters)
{
    // A blow cut short (a stage switch, a hit) would leave its howl looping.
    SummitStates::StopSound(enemy, "en_wind_attack", SOUND_FADE_TIME);
    // Counterpart of the activation in StartBlowing; being here, it also lifts the barrier when
    // the blow is interrupted.
    WindSystem::Instance().DeactivateWindBarrier();
    EnemyBaseState::Exit(parameters);
}

// ---- Smash melee --------------------------------------------------------------------------------

EnemySmashMeleeState::EnemySmashMeleeState(Enemy* owner, EnemyStateMachine* machine) : EnemyBaseState(owner, machine)
{
    // The angle by which the claw lands beside the boss's facing. UpdatePosAndRot turns its aim
    // back by the same amount.
    clawHitDeltaAngle = Math::ShiftAngle(Math::GetAngleY(clawHitOffset));
}

bool EnemySmashMeleeState::CheckCanStart()
{
    return enabled && enemy->parameters->GetFloat(ENEMY_PARAM_PLAYER_DISTANCE_SQR) < smashMeleeRange * smashMeleeRange;
}

void EnemySmashMeleeState::Init(StateSwitchParameters parameters)
{
    EnemyBaseState::Init(parameters);
    enemy->RequestAnimation(EnemyAnimationController::ANIM_SMASH_ATTACK, false);
    subState = SUBSTATE_ATTACK;
    timer = SummitStates::ClipLength(enemy, EnemyAnimationController::ANIM_SMASH_ATTACK);
    hitPlayer = hitGround = false;
    const GrannyModel* body = enemy->GetModel();
    clawBoneIndex = body != nullptr && body->GetSkeleton() != nullptr ? body->GetSkeleton()->FindBone(CLAW_BONE, -1)
                                                                       : -1;
    // Needs clawBoneIndex from just above, which is -1 when there is no skeleton or no such bone.
    CalcClawTip();
    // Both ends of the first sweep are the same point. Otherwise it would stretch from where the
    // previous smash ended and could report a hit along the way.
    lastClawTip = clawTip;
    movingTime = stuckTime = shakeTime = 0.0f;
    doShake = false;
    numStuckLoops = enemy->parameters->GetInt(ENEMY_PARAM_SUMMIT_STUCK_LOOP);
    SummitStates::FireFar(enemy, "en_smash_attack");
    enemy->OnEvent(GameEvent(GameEvent::TYPE_SUMMITBOSS_MELEEATTACK_START));
}

// Carries a fixed point from the claw bone's space through the posed bone into model space, then
// by the enemy's rotation and position into the world. Without a model the fixed point is used as
// if it were already in model space.
void EnemySmashMeleeState::CalcClawTip()
{
    static const Vector3 TIP_IN_CLAW(0.1f, 0.0f, 2.15f);
    Vector3 tip = TIP_IN_CLAW;
    if (const GrannyModel* body = enemy->GetModel())
    {
        Matrix4 posed;
        body->GetPosedBoneMatrix(clawBoneIndex, posed);
        tip = posed * TIP_IN_CLAW;
    }
    clawTip = enemy->GetPosition() + enemy->GetRotation().Rotate(tip);
}

// Tracks the player only for the first AIM_TIME seconds. After that the direction is fixed, so a
// player who moves aside late can escape the claw.
void EnemySmashMeleeState::UpdatePosAndRot(float dt)
{
    movingTime += dt;
    const Player* player = Player::singletonPointer;
    if (movingTime >= AIM_TIME || player == nullptr)
        return;
    const Vector3 at = enemy->GetPosition();
    const Vector3 toPlayer = player->GetPosition() - at;
    // The claw, not the face, points at the player.
    const Vector3 aim = Quaternion(Vector3::Y_AXIS, -clawHitDeltaAngle).Rotate(toPlayer);
    EnemyUtil::FaceGhostToTarget(enemy, dt, false, at + aim);
    // A player nearer than the claw's landing point would be overshot, so the boss backs away
    // while aiming.
    if (toPlayer.Length() < clawHitOffset.Length())
    {
        const Vector3 facing = Math::GetDirectionFromAngleY(enemy->GetOrientationAngleY());
        // The sine makes the retreat swell and ebb: it stands still at 0 seconds, is fastest at
        // 0.5 and stands still again at 1.
        enemy->SetPosition(enemy->GetPosition() -
                           facing * (BACK_OFF_SPEED * std::fabs(std::sin(movingTime * Math::PI)) * dt));
    }
}

// Called when the current clip's time is up. The loop count drops on entering the stuck phase and
// on each repeat, so 3 plays the stuck clip three times: 2 left on entry, then 1, then 0, then
// free. A count of 0 or 1 still plays it once. Breaking free and being attacked both end in the
// choice of the next move.
void EnemySmashMeleeState::NextAnimation()
{
    switch (subState)
    {
    case SUBSTATE_ATTACK:
        subState = SUBSTATE_STUCK;
        --numStuckLoops;
        enemy->RequestAnimation(EnemyAnimationController::ANIM_SMASH_STUCK, true);
        timer = SummitStates::ClipLength(enemy, EnemyAnimationController::ANIM_SMASH_STUCK);
        enemy->OnEvent(GameEvent(GameEvent::TYPE_SUMMITBOSS_MELEEATTACK_GOT_STUCK));
        SummitStates::FireFar(enemy, "en_smash_stuck");
        break;
    case SUBSTATE_STUCK:
        if (numStuckLoops <= 0)
        {
            subState = SUBSTATE_STUCK_FREE;
            enemy->RequestAnimation(EnemyAnimationController::ANIM_SMASH_STUCK_FREE, false);
            timer = SummitStates::ClipLength(enemy, EnemyAnimationController::ANIM_SMASH_STUCK_FREE);
            enemy->OnEvent(GameEvent(GameEvent::TYPE_SUMMITBOSS_MELEEATTACK_GOT_FREE));
            SummitStates::FireFar(enemy, "en_smash_stuck_free");
        }
        else
        {
            --numStuckLoops;
            timer = SummitStates::ClipLength(enemy, EnemyAnimationController::ANIM_SMASH_STUCK);
            SummitStates::FireFar(enemy, "en_smash_stuck");
        }
        break;
    default: enemy->CheckStartMove(); break;
    }
}

void EnemySmashMeleeState::TestPlayerHit(float dt)
{
    Player* player = Player::singletonPointer;
    if (hitPlayer || player == nullptr || dt <= 0.0f)
        return;
    // Only a swinging claw hurts; one that is nearly at rest may touch the player without effect.
    // A tip that moved 0.5 in 0.02 seconds has a speed of 25. The test on dt above keeps this
    // division valid.
    if ((clawTip - lastClawTip).Length() / dt <= MIN_HIT_SPEED)
        return;
    const Vector3 at = player->GetPosition();
    const AABB box(Vector3(at.x - hitRadius, at.y, at.z - hitRadius),
                   Vector3(at.x + hitRadius, at.y + hitHeight, at.z + hitRadius));
    // Tests the whole segment since the last frame, as a fast claw could otherwise jump across the
    // box between two frames.
    if (!box.Intersects(lastClawTip, clawTip))
        return;
    playerHitPoint = clawTip;
    playerHitNormal = clawTip - lastClawTip;
    playerHitNormal.Normalize();
    // Limits the smash to one hit on the player; Init clears it for the next.
    hitPlayer = true;
    player->HitPlayer(Player::HITTYPE_SMASH_ATTACK, -playerHitNormal,
                      SummitBoss::GetPlayerDamage(enemy, Player::HITTYPE_SMASH_ATTACK));
    enemy->OnEvent(GameEvent(GameEvent::TYPE_SUMMITBOSS_MELEEATTACK_HIT_PLAYER));
}

void EnemySmashMeleeState::TestGroundHit()
{
    if (hitGround)
        return;
    std::vector<RaycastResult> hits;
    // The level's own ground and rocks are static geometry: without them the
    // claw would never meet the ground in a level.
    const auto ground =
        static_cast<Physics::CollisionFilterMask>(Physics::COLLISION_FILTER_DEFAULT | Physics::COLLISION_FILTER_STATIC);
    if (!Physics::Instance().FindAllIntersections(lastClawTip, clawTip, hits, true, ground))
        return;
    const Player* player = Player::singletonPointer;
    const CharacterController* own = player != nullptr ? player->characterController : nullptr;
    for (const RaycastResult& hit : hits)
    {
        // The sweep can also meet the player's own collision body, which must not count as ground.
        if (own != nullptr && own->IsCharacter(hit.object))
            continue;
        hitGround = true;
        groundHitPosition = hit.collisionPoint;
        enemy->OnEvent(GameEvent(GameEvent::TYPE_SUMMITBOSS_MELEEATTACK_HIT_GROUND));
        EnemyUtil::ShakeScreenTo(GROUND_SHAKE, 0.0f);
        // Update counts this down in every sub-state, so the shake carries on when the attack clip
        // ends and the boss is stuck.
        shakeTime = GROUND_SHAKE_TIME;
        doShake = true;
        return;
    }
}

bool EnemySmashMeleeState::Update(float dt)
{
    if (!EnemyBaseState::Update(dt))
        return false;
    timer -= dt;
    if (doShake)
    {
        shakeTime -= dt;
        if (shakeTime <= 0.0f)
        {
            doShake = false;
            EnemyUtil::ShakeScreenTo(0.0f, SHAKE_FADE_TIME);
        }
    }
    // Comes before the claw tests, so the frame that ends the attack clip no longer hits anything.
    if (timer <= 0.0f)
        NextAnimation();
    if (subState == SUBSTATE_ATTACK)
    {
        CalcClawTip();
        UpdatePosAndRot(dt);
        TestPlayerHit(dt);
        TestGroundHit();
        // Must stay last: both hit tests need the previous tip as the start of their sweep.
        lastClawTip = clawTip;
    }
    else if (subState == SUBSTATE_STUCK)
        stuckTime += dt;
    return true;
}

// A hit while stuck cuts the remaining loops short, since the attacked clip leads straight to the
// next move. Further hits during that clip only play the sound and do not restart it.
void EnemySmashMeleeState::OnHitWhileStuck()
{
    if (subState == SUBSTATE_STUCK)
    {
        enemy->RequestAnimation(EnemyAnimationController::ANIM_SMASH_STUCK_ATTACKED, false);
        subState = SUBSTATE_STUCK_ATTACKED;
        timer = SummitStates::ClipLength(enemy, EnemyAnimationController::ANIM_SMASH_STUCK_ATTACKED);
    }
    SummitStates::FireFar(enemy, "en_stuck_attacked");
}

// The position is written even when the result is false. Init does not reset it, so it may then
// belong to an earlier smash; test the result first.
bool EnemySmashMeleeState::HasHitGround(Vector3& position) const
{
    position = groundHitPosition;
    return hitGround;
}

void EnemySmashMeleeState::Exit(StateSwitchParameters parameters)
{
    // The state can end before shakeTime has run out, and Update would then no longer be there to
    // fade the shake.
    EnemyUtil::ShakeScreenTo(0.0f, 0.0f);
    EnemyBaseState::Exit(parameters);
}
