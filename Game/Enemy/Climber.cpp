/*
 * Runs the climber's fight as a loop of steps laid over the enemy state machine. attackPattern
 * remembers the step last requested, and the Check... hooks lead to code that reads it, requests
 * the next state and stores the new step. Keep the state request and the attackPattern change
 * together, because the next decision rests on that field and barely looks at the running state. A
 * usual round phases away, waits, then grabs or phases near, walks up, strikes and phases away
 * again. Hits can break in at any step and set the pattern to a phase.
 */
#include "Game/Enemy/Climber.h"

#include "Game/Character/CharacterManager.h"
#include "Game/Character/CharacterSoundController.h"
#include "Game/Enemy/EnemyClassParameters.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Enemy/EnemyParameters.h"
#include "Game/Enemy/EnemySettings.h"
#include "Game/Enemy/EnemyStates/EnemyPhaseStates.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Random.h"

#include <algorithm>

static FactoryRegister<GameElement, Climber> registerClimber("Climber");

namespace
{
using ClimberAnim = EnemyAnimationController;

// An id may have several rows and a clip may serve several ids: ANIM_WALK has six rows, while
// special01 covers four ids. Renaming a clip therefore means changing every row that uses it.
const Enemy::AnimationName climberAnimations[] = {
    {ClimberAnim::ANIM_IDLE, "stand", 1.0f},
    {ClimberAnim::ANIM_SUCK_START, "attackStart", 1.0f},
    {ClimberAnim::ANIM_GRABBER_PREPARE, "attackStart", 1.0f},
    {ClimberAnim::ANIM_SUCK, "attackLoop", 1.0f},
    {ClimberAnim::ANIM_GRABBER_LAUNCH, "attackLoop", 1.0f},
    {ClimberAnim::ANIM_SUCK_STOP, "attackStop", 1.0f},
    {ClimberAnim::ANIM_GRABBER_PULL, "attackStop", 1.0f},
    {ClimberAnim::ANIM_GRABBER_RETURN, "attackStop", 1.0f},
    {ClimberAnim::ANIM_WOUNDED, "wounded01", 1.0f},
    {ClimberAnim::ANIM_HOOK_DAMAGE, "wounded01", 1.0f},
    {ClimberAnim::ANIM_WALK, "walk01", 1.0f},
    {ClimberAnim::ANIM_WALK, "walk03", 0.15f},
    {ClimberAnim::ANIM_WALK, "twitch01", 0.05f},
    {ClimberAnim::ANIM_WALK, "twitch02", 0.05f},
    {ClimberAnim::ANIM_WALK, "snap01", 0.05f},
    {ClimberAnim::ANIM_WALK, "snap02", 0.05f},
    {ClimberAnim::ANIM_TURN_LEFT_90, "walk90Left", 1.0f},
    {ClimberAnim::ANIM_TURN_RIGHT_90, "walk90Right", 1.0f},
    {ClimberAnim::ANIM_TURN_180, "walk180", 1.0f},
    {ClimberAnim::ANIM_WALK_BACKWARDS, "walk02", 1.0f},
    {ClimberAnim::ANIM_DEATH, "death", 1.0f},
    {ClimberAnim::ANIM_PUSH, "special01", 1.0f},
    {ClimberAnim::ANIM_RIP_SPEED, "special01", 1.0f},
    {ClimberAnim::ANIM_SUSPENSE_DISAPPEAR, "special01", 1.0f},
    {ClimberAnim::ANIM_MELEE_LIGHT, "special01", 1.0f},
    {ClimberAnim::ANIM_STUN, "special02", 1.0f},
    {ClimberAnim::ANIM_TRIUMPH, "special02", 1.0f},
    {ClimberAnim::ANIM_SUSPENSE_APPEAR, "teleportIn", 1.0f},
    {ClimberAnim::ANIM_TELEPORT_IN, "teleportIn", 1.0f},
    {ClimberAnim::ANIM_TELEPORT_OUT, "teleportOut", 1.0f},
    {ClimberAnim::ANIM_FLEE, "teleportOut", 1.0f},
    {ClimberAnim::ANIM_FAST_TELEPORT_OUT, "teleportOut", 1.0f},
    {ClimberAnim::ANIM_FAST_TELEPORT_IN, "teleportOut", 1.0f},
    {ClimberAnim::ANIM_WALL_ENTER, "teleportOut", 1.0f},
    {ClimberAnim::ANIM_WALL_LEAVE, "teleportOut", 1.0f},
    {ClimberAnim::ANIM_MATERIALIZE, "teleportOut", 1.0f},
    {ClimberAnim::ANIM_DEMATERIALIZE, "teleportOut", 1.0f},
    {ClimberAnim::ANIM_MELEE_HEAVY, "meleeHeavy", 1.0f},
    {ClimberAnim::ANIM_HIT_LIGHT, "knockback_light", 1.0f},
    {ClimberAnim::ANIM_HIT_HEAVY, "knockback_heavy", 1.0f},
};

// CHARACTER_INVALID closes the list, which is handed over with no count beside it, so new
// characters go before it.
const int climberCharacters[] = {CHARACTER_ENEMY_CLIMBER1, CHARACTER_ENEMY_CLIMBER2, CHARACTER_INVALID};

// Odds a turn's end hands over to a taunt instead of the walk.
constexpr float CLIMBER_TAUNT_AFTER_TURN = 0.05f;
} // namespace

std::span<const Enemy::AnimationName> Climber::AnimationNames()
{
    // The span only views the table, which has static storage and so outlives any caller.
    return climberAnimations;
}

Climber::Climber() : Enemy(EnemySettings::ENEMY_CLIMBER1, ANIMATION_LIBRARY, SOUND_PRESET)
{
    characterType = CHARACTER_ENEMY_CLIMBER1;
    allowedCharacters = climberCharacters;
    symbolCount = 1;
    maxLife = 1.5f;
    physicalTimePerSecond = 0.4f;
    // The pattern requests these two states itself, so they are created before any step can run.
    stateMachine->CreateState(EnemyStateMachine::STATE_PHASE, this);
    stateMachine->CreateState(EnemyStateMachine::STATE_GRABBER, this);
}

void Climber::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("Climber", name);
    // The base data nests inside the Climber section. The pattern step is not written here.
    Enemy::Serialize(serializer, name);
    serializer->SectionEnd();
}

void Climber::Create()
{
    CreateFigure(ANIMATION_LIBRARY, SENSE_BONE, MODEL_SCALE, climberAnimations);
}

void Climber::Update(float dt)
{
    Enemy::Update(dt);
    // Placed after the base update so that it has the last word in this call.
    // debugSetAlwaysVisible blocks only the awareness half of the test; debugWalk forces the call
    // regardless.
    if ((!debugSetAlwaysVisible && IsAwareOfPlayer()) || debugWalk)
        UseTranslationAndRotationFromAnim(false);
}

void Climber::Notify(AnimationSyncPoint* syncPoint, AnimationSyncPointInfo* info)
{
    // Sync points of another model stop here, before the base class sees them.
    if (syncPoint == nullptr || info == nullptr || info->model == nullptr || info->model != GetModel())
        return;
    Enemy::Notify(syncPoint, info);
    // The taunt chance is tested only once a turn has ended, thanks to the short circuit. At 0.05
    // about one turn in twenty skips the walk request.
    if (IsTurnEnd(syncPoint, info, "endAnim") && !ShouldTaunt(CLIMBER_TAUNT_AFTER_TURN))
        RequestAnimation(ClimberAnim::ANIM_WALK, false);
}

// Leaves attackPattern alone, so each caller sets it right after the call. The restarting request
// matters when a phase is already running, as when OnHit breaks into one: the new direction and
// distance must still take effect.
void Climber::Phase(int type, float distance)
{
    auto* info = new EnemyPhaseSwitchInfo;
    info->type = type;
    info->targetDistance = distance;
    stateMachine->SetStateAndRestartIfCurrentState(EnemyStateMachine::STATE_PHASE, info);
}

// Entry point of the pattern, used for the first step and to start over. It retreats to 5 rather
// than the 4.5 used later in the loop.
void Climber::ChooseNewPattern()
{
    auto* info = new EnemyPhaseSwitchInfo;
    info->type = EnemyPhaseState::MOVE_AWAY_FROM_PLAYER;
    info->targetDistance = FIRST_PHASE_AWAY;
    SetState(EnemyStateMachine::STATE_PHASE, info);
    attackPattern = ATTACK_PHASE_AWAY;
}

void Climber::AfterPhase()
{
    EnemyManager& manager = EnemyManager::Instance();
    // The parameter is a squared distance. Ending a near phase at 2.5 gives 6.25, below 12.25, so
    // the climber walks up; ending a retreat at 4.5 gives 20.25, so it waits. An active enemy in
    // the lightning state makes it wait even when close.
    if (parameters->GetFloat(ENEMY_PARAM_PLAYER_DISTANCE_SQR) < WALK_UP_RANGE_SQR &&
        !manager.IsActiveEnemyInState(EnemyStateMachine::STATE_LIGHTNING))
    {
        SetState(EnemyStateMachine::STATE_MOVE_DIRECT, nullptr);
        attackPattern = ATTACK_WALK_TO_PLAYER;
        return;
    }
    const ClimberParameters* tuning = EnemySettings::Instance().GetClimberParameters(GetType());
    const unsigned active = manager.GetActiveEnemyCount();
    const int slot = active == 2   ? ClimberParameters::ENEMY2_WAIT_FOR_ATTACK_TIME
                     : active == 3 ? ClimberParameters::ENEMY3_WAIT_FOR_ATTACK_TIME
                                   : ClimberParameters::ENEMY1_WAIT_FOR_ATTACK_TIME;
    auto* info = new EnemyIdleSwitchInfo;
    // Without tuning the wait has zero length, but the step is still passed through.
    info->idleTime = tuning != nullptr ? tuning->GetFloat(slot) : 0.0f;
    info->facePlayer = true;
    stateMachine->SetStateAndRestartIfCurrentState(EnemyStateMachine::STATE_IDLE, info);
    // This value lets CheckStartMove tell the planned wait from an ordinary idle, which would
    // restart the pattern.
    attackPattern = ATTACK_WAIT_BEFORE_HIT;
}

// Backs off while an active enemy is grabbing or holding, otherwise strikes if melee may start.
// The last branch keeps attackPattern at ATTACK_WALK_TO_PLAYER, so the next advance tests all this
// again.
void Climber::WalkingUp()
{
    EnemyManager& manager = EnemyManager::Instance();
    if (manager.IsActiveEnemyInState(EnemyStateMachine::STATE_GRABBER) ||
        manager.IsActiveEnemyInState(EnemyStateMachine::STATE_HOLD))
    {
        Phase(EnemyPhaseState::MOVE_AWAY_FROM_PLAYER, PHASE_AWAY);
        attackPattern = ATTACK_PHASE_AWAY;
    }
    else if (stateMachine->CheckCanStart(EnemyStateMachine::STATE_MELEE))
    {
        SetState(EnemyStateMachine::STATE_MELEE, nullptr);
        attackPattern = ATTACK_MELEE;
    }
    else
        SetState(EnemyStateMachine::STATE_MOVE_DIRECT, nullptr);
}

void Climber::AfterWaiting()
{
    EnemyManager& manager = EnemyManager::Instance();
    const ClimberParameters* tuning = EnemySettings::Instance().GetClimberParameters(GetType());
    const unsigned active = manager.GetActiveEnemyCount();
    const int slot = active == 2  ? ClimberParameters::ENEMY2_GRABBER_CHANCE
                     : active > 2 ? ClimberParameters::ENEMY3_GRABBER_CHANCE
                                  : ClimberParameters::ENEMY1_GRABBER_CHANCE;
    float chance = tuning != nullptr ? tuning->GetFloat(slot) : 0.0f;
    // A camp boss among the active enemies rules out the beam: with a chance of 0 the strict
    // comparison below cannot succeed, and the climber phases near instead.
    if (std::any_of(manager.activeEnemies.begin(), manager.activeEnemies.end(),
                    [](const Enemy* other) { return other->GetType() == EnemySettings::ENEMY_CAMPBOSS; }))
        chance = 0.0f;
    const float r = Random::Unit();
    if (r < chance && stateMachine->CheckCanStart(EnemyStateMachine::STATE_GRABBER))
    {
        SetState(EnemyStateMachine::STATE_GRABBER, nullptr);
        attackPattern = ATTACK_GRABBER;
        return;
    }
    Phase(EnemyPhaseState::MOVE_TO_PLAYER, PHASE_NEAR);
    attackPattern = ATTACK_PHASE_NEAR;
}

// The case is the step just finished, not the one to start. A grab leads in to the player, a blow
// leads away, and both kinds of phase share AfterPhase, where distance decides.
void Climber::AdvancePattern()
{
    switch (attackPattern)
    {
    case ATTACK_IDLE: ChooseNewPattern(); break;
    case ATTACK_GRABBER:
        Phase(EnemyPhaseState::MOVE_TO_PLAYER, PHASE_NEAR);
        attackPattern = ATTACK_PHASE_NEAR;
        break;
    case ATTACK_MELEE:
        Phase(EnemyPhaseState::MOVE_AWAY_FROM_PLAYER, PHASE_AWAY);
        attackPattern = ATTACK_PHASE_AWAY;
        break;
    case ATTACK_PHASE_AWAY:
    case ATTACK_PHASE_NEAR: AfterPhase(); break;
    case ATTACK_WALK_TO_PLAYER: WalkingUp(); break;
    case ATTACK_WAIT_BEFORE_HIT: AfterWaiting(); break;
    }
}

bool Climber::CheckStartAttack()
{
    AdvancePattern();
    // Every branch of the pattern requests some state, so the answer is always true.
    return true;
}

// Which state ended and whether it succeeded are ignored; attackPattern alone decides. A blow that
// failed is followed by the same retreat as one that landed.
bool Climber::CheckAfterAttackAction(State, bool)
{
    AdvancePattern();
    return true;
}

bool Climber::CheckAfterHitAction()
{
    InterruptPattern();
    return true;
}

bool Climber::CheckStartMove()
{
    // A climber attached to a path wanders along it and leaves the pattern where it stood.
    if (enemyPath != nullptr && parameters->GetBool(ENEMY_PARAM_ATTACHED_TO_PATH))
    {
        SetState(EnemyStateMachine::STATE_WANDERAROUND, nullptr);
        return true;
    }
    const State running = GetCurrentState();
    // An idle outside the planned wait, or a fade, belongs to no step, so the pattern starts over.
    // An idle with ATTACK_WAIT_BEFORE_HIT goes on to AfterWaiting.
    if ((running == EnemyStateMachine::STATE_IDLE && attackPattern != ATTACK_WAIT_BEFORE_HIT) ||
        running == EnemyStateMachine::STATE_FADE)
        ChooseNewPattern();
    else
        AdvancePattern();
    return true;
}

// Damage up to and including the limit gets the base reaction. Above it the base call is skipped:
// the climber shows particles, plays its escape sound and phases to the player, whatever step it
// was in.
void Climber::OnHit(GhostEntityHitType hitType, float damage, float strength, const Vector3& position)
{
    const float limit = EnemySettings::Instance().GetClassParameters(this)->GetFloat(PARAM_DAMAGE_UNTIL_DISAPPEAR);
    if (parameters->GetFloat(ENEMY_PARAM_DAMAGE_TAKEN) <= limit)
    {
        Enemy::OnHit(hitType, damage, strength, position);
        return;
    }
    SpawnHitParticles(hitType, position, damage);
    if (soundController != nullptr)
        soundController->PlaySoundWithoutControl(SOUND_ESCAPE, GetPosition(), 1.0f, false);
    // Starts the count afresh; otherwise the next hit would still find the total above the limit
    // and trigger another escape.
    parameters->SetValue(ENEMY_PARAM_DAMAGE_TAKEN, 0.0f);
    Phase(EnemyPhaseState::MOVE_TO_PLAYER, PHASE_NEAR);
    attackPattern = ATTACK_PHASE_NEAR;
}
