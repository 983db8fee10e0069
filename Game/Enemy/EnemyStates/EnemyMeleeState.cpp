/*
 * Runs two close attacks, a swing and a hold, which both report their outcome through
 * CheckAfterAttackAction. The swing strikes at one moment, when its preparation runs out, and then
 * passes through hit and post, or through missed. The hold waits out its preparation, checks the
 * player again, passes the player into the grabbed state and then stays until an event ends it.
 * Tuning comes from the enemy's class parameters, and player distances are read from its own
 * parameter table already squared.
 */
#include "Game/Enemy/EnemyStates/EnemyMeleeState.h"

#include "Game/Character/CharacterSoundController.h"
#include "Game/Enemy/Enemy.h"
#include "Game/Enemy/EnemyAccount.h"
#include "Game/Enemy/EnemyClassParameters.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Enemy/EnemyParameters.h"
#include "Game/Enemy/EnemySettings.h"
#include "Game/Enemy/EnemyStates/EnemyStateSounds.h"
#include "Game/Enemy/EnemyUtil.h"
#include "Game/Input/ForceFeedback.h"
#include "Game/Player/Player.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/GameElements/ScriptParameter.h"
#include "Library/Math/Math.h"
#include "Library/Sound/SoundEngine.h"

#include <cmath>

namespace
{
EnemyClassParameters* AttackTuningOf(const Enemy* enemy)
{
    return EnemySettings::Instance().GetClassParameters(enemy);
}

float PlayerDistanceSqrOf(const Enemy* enemy)
{
    return enemy->parameters->GetFloat(ENEMY_PARAM_PLAYER_DISTANCE_SQR);
}

bool PlayerInFront(const Enemy* enemy)
{
    return enemy->playerPositionRelative == Enemy::PLAYER_POSITION_IN_FRONT;
}

// A dead player is left alone: neither swung at nor seized.
bool PlayerDead()
{
    // No player at all counts as not dead, so callers that use the player still need a null check
    // of their own.
    const Player* player = Player::singletonPointer;
    return player != nullptr && !player->isAlive;
}

// Another active enemy in the state (any enemy for a null `except`).
bool ActiveEnemyIn(EnemyStateMachine::State state, const Enemy* except)
{
    for (const Enemy* other : EnemyManager::Instance().activeEnemies)
        if (other != except && other->GetCurrentState() == state)
            return true;
    return false;
}

// The bosses' swings quiet the ambience and music for a while.
float DuckHoldTime(EnemySettings::EnemyType type)
{
    // Zero stands for no ducking: Init calls the sound engine only for a time above zero.
    switch (type)
    {
    case EnemySettings::ENEMY_SHADOWBOSS:
    case EnemySettings::ENEMY_WALLBOSS:
    case EnemySettings::ENEMY_WALLBOSS2:
    case EnemySettings::ENEMY_PASSBOSS:
    case EnemySettings::ENEMY_CAMPBOSS: return 2.0f;
    case EnemySettings::ENEMY_SUMMITBOSS: return 4.0f;
    default: return 0.0f;
    }
}
} // namespace

bool EnemyMeleeState::CheckCanStart()
{
    if (enemy->debugTurnOffAttack || !enabled)
        return false;
    // For the grabber state nobody is excepted, so this enemy counts as well; for the hold only
    // the others do.
    if (PlayerDead() || ActiveEnemyIn(EnemyStateMachine::STATE_GRABBER, nullptr) ||
        ActiveEnemyIn(EnemyStateMachine::STATE_HOLD, enemy))
        return false;
    const float range = AttackTuningOf(enemy)->GetFloat(PARAM_MELEE_RANGE);
    return PlayerInFront(enemy) && PlayerDistanceSqrOf(enemy) < range * range;
}

void EnemyMeleeState::Init(StateSwitchParameters parameters)
{
    EnemyBaseState::Init(parameters);
    const EnemyClassParameters* tuning = AttackTuningOf(enemy);
    // Stretches the animation over the three phases of a swing that lands: 0.5, 0.2 and 0.8
    // seconds would make it last 1.5. The missed time is not part of the sum.
    StartAnimationWithTimeScale(EnemyAnimationController::ANIM_MELEE_HEAVY,
                                tuning->GetFloat(PARAM_MELEE_PREHITTIME) + tuning->GetFloat(PARAM_MELEE_HITTIME) +
                                    tuning->GetFloat(PARAM_MELEE_POSTTIME));
    // Passes 0.5 where the hold passes its frame time, so the turn gets half a second's worth at
    // once as the swing begins.
    if (const Player* player = Player::singletonPointer)
        EnemyUtil::FaceGhostToTarget(enemy, 0.5f, false, player->GetPosition());
    timer = tuning->GetFloat(PARAM_MELEE_PREHITTIME);
    subState = SUBSTATE_PREPARE;
    enemy->physicalTime += ATTACK_PHYSICAL_TIME;
    if (const float hold = DuckHoldTime(enemy->GetType()); hold > 0.0f)
        SoundEngine::Instance().DuckAmbienceMusicVolumeForTime(0.2f, hold);
    EnemyStateSounds::PlayAt(enemy->soundController, "en_melee", enemy->GetPosition());
    const auto* info = dynamic_cast<const EnemyMeleeSwitchInfo*>(parameters.info);
    // Without info of this type the swing counts as coming from the front and uses the plain melee
    // damage.
    hitFromBack = info != nullptr && info->hitFromBack;
}

bool EnemyMeleeState::PlayerInReach() const
{
    const Player* player = Player::singletonPointer;
    if (player == nullptr)
        return false;
    const float distanceSqr = PlayerDistanceSqrOf(enemy);
    const float range = AttackTuningOf(enemy)->GetFloat(PARAM_MELEE_HIT_RANGE);
    // The first way to be hit: within the hit range and in front.
    if (distanceSqr < range * range && PlayerInFront(enemy))
        return true;
    if (distanceSqr >= BESIDE_RANGE * BESIDE_RANGE)
        return false;
    Vector3 toPlayer = player->GetPosition() - enemy->GetPosition();
    toPlayer.Unitize(Math::FLOAT_EPSILON);
    const Vector3 facing = enemy->GetRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f));
    // The second way, for a close player beside the enemy. The absolute value leaves out a cone of
    // 22.5 degrees round straight ahead and round straight behind: at 90 degrees the product is 0
    // and hits, at 170 it is about 0.98 against a limit of about 0.92 and misses.
    return std::fabs(facing.DotProduct(toPlayer)) < std::cos(Math::PI / 8.0f);
}

bool EnemyMeleeState::Update(float dt)
{
    if (!EnemyBaseState::Update(dt))
        return false;
    timer -= dt;
    enemy->physicalTime += dt;
    const EnemyClassParameters* tuning = AttackTuningOf(enemy);
    // One phase at most ends per Update. The next time is set and not added, so what the timer
    // overshot is dropped.
    if (timer <= 0.0f)
    {
        switch (subState)
        {
        case SUBSTATE_PREPARE:
            // Called before the reach test, so it runs for a swing that misses as well.
            enemy->OnAttackAction(EnemyStateMachine::STATE_MELEE);
            // A true answer also proves that there is a player, which the code below relies on
            // when it uses the pointer unchecked.
            if (PlayerInReach())
            {
                float damage = tuning->GetFloat(hitFromBack ? PARAM_MELEE_DAMAGE_FROM_BEHIND : PARAM_MELEE_DAMAGE);
                EnemyParameters& values = *enemy->parameters;
                // Adds the full damage, before the factor for the number of active enemies. The
                // player and the account get the scaled value.
                values.SetValue(ENEMY_PARAM_MELEE_DAMAGE_DEALT, values.GetFloat(ENEMY_PARAM_MELEE_DAMAGE_DEALT) + damage);
                const unsigned active = EnemyManager::Instance().GetActiveEnemyCount();
                if (active == 2)
                    damage *= TWO_ACTIVE_DAMAGE_FACTOR;
                else if (active > 2)
                    damage *= MORE_ACTIVE_DAMAGE_FACTOR;
                Player* player = Player::singletonPointer;
                Vector3 toPlayer = player->GetPosition() - enemy->GetPosition();
                toPlayer.Unitize(Math::FLOAT_EPSILON);
                // The monks' shot type, as the swing has always used.
                const float lifeBefore = player->currentLife;
                player->HitPlayer(Player::HITTYPE_MONK_RANGED, toPlayer, damage);
                // Needs the life from before HitPlayer as well as after, so lifeBefore has to be
                // read ahead of that call.
                EnemyAccount::HitDealt(*enemy, "melee", damage, lifeBefore, player->currentLife);
                subState = SUBSTATE_HIT;
                timer = tuning->GetFloat(PARAM_MELEE_HITTIME);
            }
            else
            {
                subState = SUBSTATE_MISSED;
                timer = tuning->GetFloat(PARAM_MELEE_MISSEDTIME);
            }
            break;
        case SUBSTATE_HIT:
            subState = SUBSTATE_POST;
            timer = tuning->GetFloat(PARAM_MELEE_POSTTIME);
            break;
        // Returns at once, because the enemy may have been given another state and the distance
        // keeping below belongs to this one.
        case SUBSTATE_POST: enemy->CheckAfterAttackAction(EnemyStateMachine::STATE_MELEE, true); return true;
        case SUBSTATE_MISSED: enemy->CheckAfterAttackAction(EnemyStateMachine::STATE_MELEE, false); return true;
        }
    }
    // The distance is kept only while preparing; from the frame of the strike on, the sub-state
    // has changed and the enemy is no longer moved here.
    if (subState == SUBSTATE_PREPARE)
        HoldNecesaryDistanceFromPlayer(dt, tuning->GetFloat(PARAM_MELEE_NECESSARY_PLAYER_DISTANCE), true);
    return true;
}

EnemyHoldState::~EnemyHoldState()
{
    // Stops the preparation sound for a state destroyed without Exit. It reads the enemy, which
    // must therefore outlive its state.
    const int prepare = EnemyStateSounds::IdOf("in_suck_prepare");
    if (enemy->soundController != nullptr && enemy->soundController->IsPlaying(prepare))
        enemy->soundController->StopSound(prepare, SOUND_FADE_TIME);
}

bool EnemyHoldState::CheckCanStart()
{
    if (enemy->debugTurnOffAttack || !enabled)
        return false;
    if (PlayerDead() || ActiveEnemyIn(EnemyStateMachine::STATE_HOLD, enemy))
        return false;
    const float start = AttackTuningOf(enemy)->GetFloat(PARAM_HOLD_START_DISTANCE);
    // Facing is not asked for here. Update demands it later, after the preparation has given the
    // enemy time to turn.
    return PlayerDistanceSqrOf(enemy) < start * start;
}

void EnemyHoldState::Init(StateSwitchParameters parameters)
{
    EnemyBaseState::Init(parameters);
    const auto* info = dynamic_cast<const EnemyHoldStateSwitchInfo*>(parameters.info);
    tutorialMode = info != nullptr && info->tutorialMode;
    // The tutorial skips the preparation and its animation, so the first Update already tries to
    // seize the player.
    if (tutorialMode)
        timer = 0.0f;
    else
    {
        timer = AttackTuningOf(enemy)->GetFloat(PARAM_HOLD_PREPARE_TIME);
        enemy->RequestAnimation(EnemyAnimationController::ANIM_SUCK_START, false);
    }
    EnemyStateSounds::PlayAt(enemy->soundController, "en_suck_hurt_player", enemy->GetPosition());
    hasStartedHoldState = false;
    enemy->physicalTime += HOLD_PHYSICAL_TIME;
    const Player* player = Player::singletonPointer;
    // The life that OnEvent compares with to tell whether the hold did harm. The 1.0 only fills
    // the field when there is no player.
    playerStartHealth = player != nullptr ? player->currentLife : 1.0f;
    if (enemy->soundController != nullptr)
        enemy->soundController->PlaySound(EnemyStateSounds::IdOf("in_suck_prepare"), false, 1.0f);
}

void EnemyHoldState::FaceAndKeepDistance(float dt)
{
    if (const Player* player = Player::singletonPointer)
        EnemyUtil::FaceGhostToTarget(enemy, dt, false, player->GetPosition());
    HoldNecesaryDistanceFromPlayer(dt, AttackTuningOf(enemy)->GetFloat(PARAM_HOLD_NECESSARY_PLAYER_DISTANCE), true);
}

bool EnemyHoldState::Update(float dt)
{
    enemy->physicalTime += dt;
    // The frame that uses up the timer still returns here, so the attempt to seize comes one
    // Update later.
    if (timer > 0.0f)
    {
        FaceAndKeepDistance(dt);
        timer -= dt;
        return true;
    }
    // Once the player is held, Update has nothing more to decide; OnEvent finishes the hold.
    if (hasStartedHoldState)
        return true;
    FaceAndKeepDistance(dt);
    Player* player = Player::singletonPointer;
    const float start = AttackTuningOf(enemy)->GetFloat(PARAM_HOLD_START_DISTANCE);
    // Distance is tested again because the player may have moved since CheckCanStart. Out of
    // range, not in front or gone, the attack ends as failed.
    if (player != nullptr && PlayerDistanceSqrOf(enemy) < start * start && PlayerInFront(enemy))
    {
        ScriptParameter first;
        first.SetInt(0);
        enemy->OnEvent(GameEvent(GameEvent::TYPE_ENEMY_SKILL_STARTED, first));
        if (enemy->soundController != nullptr)
            enemy->soundController->PlaySound(EnemyStateSounds::IdOf("en_sucking"), false, 1.0f);
        player->EnterGrabbedByEnemyState(enemy, tutorialMode);
        // Keeps later frames from sending the start event and seizing the player a second time.
        hasStartedHoldState = true;
    }
    else
        enemy->CheckAfterAttackAction(EnemyStateMachine::STATE_HOLD, false);
    return true;
}

void EnemyHoldState::OnEvent(const EnemyStateEvent& event)
{
    // Only code 0 ends the hold; other codes are ignored.
    if (event.code != 0)
        return;
    const Player* player = Player::singletonPointer;
    // Success means that the player lost life since Init: from 1.0 to 0.8 is true, while an
    // unchanged life or no player is false.
    const bool hurt = player != nullptr && player->currentLife < playerStartHealth;
    enemy->CheckAfterAttackAction(EnemyStateMachine::STATE_HOLD, hurt);
}

void EnemyHoldState::Exit(StateSwitchParameters parameters)
{
    CharacterSoundController* sounds = enemy->soundController;
    if (sounds != nullptr)
        sounds->StopSound(EnemyStateSounds::IdOf("in_suck_prepare"), SOUND_FADE_TIME);
    EnemyBaseState::Exit(parameters);
    // Not tied to hasStartedHoldState, so the rumble is also asked for when the hold never caught
    // the player.
    ForceFeedback::Instance().PlayRumble("suck_release", 0, false);
    const int hurting = EnemyStateSounds::IdOf("en_suck_hurt_player");
    if (sounds != nullptr && sounds->IsPlaying(hurting))
        sounds->StopSound(hurting, SOUND_FADE_TIME);
}
