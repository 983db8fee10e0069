/*
 * Runs three boss states as small phase machines: Init sets the first phase and its countdown, and
 * Update lets the shared base work go first, takes dt off the countdown and steps to the next
 * phase once it runs out. After the last phase the boss is asked for its next move, so no state
 * here names its successor. The sweep also depends on UpdateCheckStartCondition being called
 * beforehand, because its start check reads the sight time gathered there. Events sent to the boss
 * mark the beginning and end of the sweep and of the recharge.
 */
#include "Game/Enemy/EnemyStates/EnemyBossStates.h"

#include "Game/Character/CharacterSoundController.h"
#include "Game/Enemy/Enemy.h"
#include "Game/Enemy/EnemyClassParameters.h"
#include "Game/Enemy/EnemyParameters.h"
#include "Game/Enemy/EnemySettings.h"
#include "Game/Enemy/EnemyStates/EnemyStateSounds.h"
#include "Game/Enemy/EnemyUtil.h"
#include "Game/Physics/Physics.h"
#include "Game/Player/Player.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Sound/SoundEngine.h"

namespace
{
float BossTuning(const Enemy* enemy, EnemyClassParameter which)
{
    return EnemySettings::Instance().GetClassParameters(enemy)->GetFloat(which);
}

// The value is a squared distance, so callers hold it against a squared range and need no square
// root.
float BossPlayerDistanceSqr(const Enemy* enemy)
{
    return enemy->parameters->GetFloat(ENEMY_PARAM_PLAYER_DISTANCE_SQR);
}

// Played through the controller so that it can be stopped.
void PlayKept(Enemy* enemy, const char* name)
{
    if (enemy->soundController != nullptr)
        enemy->soundController->PlaySound(EnemyStateSounds::IdOf(name), false, 1.0f);
}

void StopKept(Enemy* enemy, const char* name)
{
    constexpr float FADE = 0.5f;
    if (enemy->soundController != nullptr)
        enemy->soundController->StopSound(EnemyStateSounds::IdOf(name), FADE);
}

void SendToBoss(Enemy* enemy, GameEvent::Type type)
{
    enemy->OnEvent(GameEvent(type));
}
} // namespace

// ---- Drive-by -----------------------------------------------------------------------------------

EnemyBossDrivebyAttackState::EnemyBossDrivebyAttackState(Enemy* owner, EnemyStateMachine* machine)
    : EnemyBaseState(owner, machine)
{
    // A factor of 2.0 replaces the default 1.5 for this boss, so its sweep covers more ground with
    // the same animation.
    if (owner != nullptr && owner->GetType() == EnemySettings::ENEMY_PASSBOSS)
        animationStretchFactor = 2.0f;
}

bool EnemyBossDrivebyAttackState::CheckCanStart()
{
    if (!enabled || visibleTimer < MIN_VISIBLE_TIME)
        return false;
    // Both bounds are strict and compared squared: with the default ranges of 1 and 15, a player 5
    // away gives 25, which lies between 1 and 225.
    const float d2 = BossPlayerDistanceSqr(enemy);
    return minimumRange * minimumRange < d2 && d2 < maximumRange * maximumRange;
}

void EnemyBossDrivebyAttackState::UpdateCheckStartCondition(float dt)
{
    // One update without sight throws away all the time gathered so far.
    visibleTimer = enemy->playerVisible ? visibleTimer + dt : 0.0f;
}

void EnemyBossDrivebyAttackState::Init(StateSwitchParameters)
{
    timer = prepareTime;
    subState = SUBSTATE_PREPARE;
    // A single animation spans all three phases, 2.5 + 2.5 + 1.1 = 6.1 seconds by default, so
    // changing one phase time changes the speed of the whole animation.
    StartAnimationWithTimeScale(EnemyAnimationController::ANIM_SWEEP, prepareTime + attackTime + finishTime);
    enemy->physicalTime += PHYSICAL_TIME_ON_START;
    playerHit = false;
    // Only a starting value: each wind-up update replaces it with the boss's facing.
    flyDirection = Vector3::Z_AXIS;
    SoundEngine::Instance().DuckAmbienceMusicVolumeForTime(0.2f, 4.0f);
    PlayKept(enemy, "en_driveby_prepare");
    SendToBoss(enemy, GameEvent::TYPE_ENEMY_SWEEP_ATTACK_STARTED);
}

void EnemyBossDrivebyAttackState::LeaveOnObstacleAhead()
{
    const Vector3 from = enemy->GetPosition() + Vector3(0.0f, OBSTACLE_TEST_HEIGHT, 0.0f);
    const Vector3 to = from + enemy->GetRotation().Rotate(Vector3(0.0f, 0.0f, OBSTACLE_TEST_LENGTH));
    RaycastResult hit;
    // Only static geometry is tested, so the player standing ahead does not count as an obstacle.
    // The caller has already moved on to the drive phase, and the rest of its update still runs
    // after this call.
    if (Physics::Instance().FindFirstIntersection(from, to, hit, Physics::COLLISION_FILTER_STATIC))
        enemy->CheckStartMove();
}

void EnemyBossDrivebyAttackState::HurtPlayerInReach()
{
    Player* player = Player::singletonPointer;
    // The flag allows one hit per sweep; Init clears it, and the finish passes it on to the choice
    // of the next action.
    if (playerHit || player == nullptr)
        return;
    Vector3 toPlayer = player->GetPosition() - enemy->GetPosition();
    // Height is dropped, so only the horizontal distance decides whether the sweep reaches the
    // player.
    toPlayer.y = 0.0f;
    // The length is held against the squared reach: the sweep hurts only very close.
    const float reach = BossTuning(enemy, PARAM_DRIVEBY_HIT_RANGE);
    if (toPlayer.Length() < reach * reach)
    {
        playerHit = true;
        player->HitPlayer(Player::HITTYPE_MONK_DRIVEBY, flyDirection, BossTuning(enemy, PARAM_DRIVEBY_DAMAGE));
        PlayKept(enemy, "en_driveby_hit");
    }
}

bool EnemyBossDrivebyAttackState::Update(float dt)
{
    if (!EnemyBaseState::Update(dt))
        return false;
    timer -= dt;
    enemy->physicalTime += dt;
    // Adds the part of the animation's motion beyond its normal size, turned into the boss's
    // facing: a factor of 1.5 adds half of the frame's motion, 2.0 adds all of it once more. A
    // factor of 1 or less adds nothing.
    if (animationStretchFactor > 1.0f)
        if (const GrannyModel* body = enemy->GetModel())
            enemy->SetPosition(enemy->GetPosition() +
                               enemy->GetRotation().Rotate(body->GetVdaMotion() * (animationStretchFactor - 1.0f)));
    // At most one phase ends per update, and the new countdown is set afresh, so any overshoot is
    // dropped. In the finish phase the countdown stays expired, so the boss is asked again each
    // update until it leaves this state.
    if (timer <= 0.0f)
    {
        switch (subState)
        {
        case SUBSTATE_PREPARE:
            timer = attackTime;
            subState = SUBSTATE_DRIVE;
            LeaveOnObstacleAhead();
            break;
        case SUBSTATE_DRIVE:
            StopKept(enemy, "en_driveby_drive");
            subState = SUBSTATE_FINISH;
            timer = finishTime;
            break;
        default: enemy->CheckAfterAttackAction(EnemyStateMachine::STATE_BOSSDRIVEBY, playerHit); break;
        }
    }
    if (subState == SUBSTATE_PREPARE)
    {
        // With the default wind-up of 2.5 seconds, bosses of other types hold their heading for
        // the first 1.5 seconds and turn only after that.
        if (enemy->GetType() == EnemySettings::ENEMY_PASSBOSS || timer < LATE_TURN_TIME)
        {
            const Player* player = Player::singletonPointer;
            if (player != nullptr)
                EnemyUtil::FaceGhostToTarget(enemy, PREPARE_TURN_RATE * dt, false, player->GetPosition());
        }
        // Stored during the wind-up only, so the direction handed to the hit stays that of the
        // last wind-up update, even if the boss turns while driving.
        flyDirection = enemy->GetRotation().Rotate(Vector3::Z_AXIS);
    }
    else if (subState == SUBSTATE_DRIVE)
        HurtPlayerInReach();
    return true;
}

// The state can be left in any phase, so the sound is stopped here as well, and the ended event
// matches the started event from Init.
void EnemyBossDrivebyAttackState::Exit(StateSwitchParameters)
{
    StopKept(enemy, "en_driveby_drive");
    SendToBoss(enemy, GameEvent::TYPE_ENEMY_SWEEP_ATTACK_ENDED);
}

// ---- Push ---------------------------------------------------------------------------------------

bool EnemyPushState::CheckCanStart()
{
    const float range = BossTuning(enemy, PARAM_PUSH_MAXRANGE);
    return enabled && BossPlayerDistanceSqr(enemy) < range * range;
}

void EnemyPushState::Init(StateSwitchParameters parameters)
{
    EnemyBaseState::Init(parameters);
    subState = SUBSTATE_PREPARE;
    timer = prepareTime;
    SoundEngine::Instance().DuckAmbienceMusicVolumeForTime(0.2f, 3.0f);
    // Stretched over both phases, 1.0 + 0.7 = 1.7 seconds by default, so the shove falls where the
    // wind-up ends.
    StartAnimationWithTimeScale(EnemyAnimationController::ANIM_PUSH, prepareTime + attackTime);
    EnemyStateSounds::PlayAt(enemy->soundController, "en_push", enemy->GetPosition());
}

bool EnemyPushState::Update(float dt)
{
    if (!EnemyBaseState::Update(dt))
        return false;
    Player* player = Player::singletonPointer;
    timer -= dt;
    if (timer <= 0.0f)
    {
        if (subState == SUBSTATE_PREPARE)
        {
            subState = SUBSTATE_ATTACK;
            const float range = BossTuning(enemy, PARAM_PUSH_MAXRANGE);
            // The range is checked again because the player had the whole wind-up to step away or
            // get out of the front. A miss still plays out the attack phase.
            if (player != nullptr && BossPlayerDistanceSqr(enemy) < range * range &&
                enemy->playerPositionRelative == Enemy::PLAYER_POSITION_IN_FRONT)
            {
                const Vector3 away = EnemyUtil::UnitOrFacing(player->GetPosition() - enemy->GetPosition(), enemy);
                player->HitPlayer(Player::HITTYPE_PUSHED, away, BossTuning(enemy, PARAM_PUSH_DAMAGE));
            }
            timer = attackTime;
        }
        else
            enemy->CheckStartMove();
    }
    // Turning stops once the shove has been dealt; the boss keeps its heading for the rest of the
    // attack.
    if (subState == SUBSTATE_PREPARE && player != nullptr)
        EnemyUtil::FaceGhostToTarget(enemy, dt, false, player->GetPosition());
    return true;
}

// ---- Recharge -----------------------------------------------------------------------------------

void EnemyRechargeState::Init(StateSwitchParameters parameters)
{
    EnemyBaseState::Init(parameters);
    subState = SUBSTATE_FLY_TO_RECHARGE;
    // Zero lets the first update leave this phase at once.
    timer = 0.0f;
    const EnemyRechargeSwitchInfo defaults;
    // A null info or a record of another type both give null here, and the defaults are used. The
    // times are copied below, so the record need not outlive Init.
    const auto* given = dynamic_cast<const EnemyRechargeSwitchInfo*>(parameters.info);
    const EnemyRechargeSwitchInfo& info = given != nullptr ? *given : defaults;
    rechargeTime = info.rechargeTime;
    endRechargeTime = info.endRechargeTime;
    SendToBoss(enemy, GameEvent::TYPE_ENEMY_RECHARGE_PREPARE);
}

bool EnemyRechargeState::Update(float dt)
{
    if (!EnemyBaseState::Update(dt))
        return false;
    timer -= dt;
    if (timer <= 0.0f)
    {
        switch (subState)
        {
        case SUBSTATE_FLY_TO_RECHARGE:
            // The teleport placed the boss already: this lasts one frame.
            timer = rechargeTime;
            subState = SUBSTATE_RECHARGE;
            enemy->RequestAnimation(EnemyAnimationController::ANIM_RECHARGE, false);
            PlayKept(enemy, "en_recharge");
            SendToBoss(enemy, GameEvent::TYPE_ENEMY_RECHARGE_STARTED);
            break;
        case SUBSTATE_RECHARGE:
            timer = endRechargeTime;
            subState = SUBSTATE_END_RECHARGE;
            StartAnimationWithTimeScale(EnemyAnimationController::ANIM_RECHARGE_END, endRechargeTime);
            break;
        default: SendToBoss(enemy, GameEvent::TYPE_ENEMY_RECHARGE_ENDED); break;
        }
    }
    // The ended event above has gone out by now, so the boss learns that the healing is over
    // before it chooses its next move.
    if (subState == SUBSTATE_END_RECHARGE && timer < 0.0f)
        enemy->CheckStartMove();
    return true;
}
