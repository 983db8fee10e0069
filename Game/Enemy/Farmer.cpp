#include "Game/Enemy/Farmer.h"

#include "Game/Character/CharacterManager.h"
#include "Game/Character/CharacterSoundController.h"
#include "Game/Enemy/EnemyClassParameters.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Enemy/EnemyParameters.h"
#include "Game/Enemy/EnemySettings.h"
#include "Library/AnimationSystem/AnimationSyncPoint.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Debug/Debug.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/GameElements/ScriptParameter.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannySkeleton.h"
#include "Library/Main/Serializer.h"

#include <cstring>

static FactoryRegister<GameElement, Farmer> registerFarmer("Farmer");

namespace
{
using FarmerAnim = EnemyAnimationController;

const Farmer::AnimationName farmerAnimations[] = {
    {FarmerAnim::ANIM_IDLE, "stand", 1.0f},
    {FarmerAnim::ANIM_SUCK_START, "attackStart", 1.0f},
    {FarmerAnim::ANIM_SUCK, "attackLoop", 1.0f},
    {FarmerAnim::ANIM_SUCK_STOP, "attackStop", 1.0f},
    {FarmerAnim::ANIM_WALK, "walkGroup01", 0.7f},
    {FarmerAnim::ANIM_WALK, "walk03", 0.05f},
    {FarmerAnim::ANIM_TURN_LEFT_90, "walk90left", 1.0f},
    {FarmerAnim::ANIM_TURN_RIGHT_90, "walk90right", 1.0f},
    {FarmerAnim::ANIM_TURN_180, "walk180", 1.0f},
    {FarmerAnim::ANIM_WALK_BACKWARDS, "walk_backwards", 1.0f},
    {FarmerAnim::ANIM_TELEPORT_IN, "teleportIn", 1.0f},
    {FarmerAnim::ANIM_FAST_TELEPORT_IN, "teleportIn", 1.0f},
    {FarmerAnim::ANIM_TELEPORT_OUT, "teleportOut", 1.0f},
    {FarmerAnim::ANIM_FLEE, "teleportOut", 1.0f},
    {FarmerAnim::ANIM_FAST_TELEPORT_OUT, "teleportOut", 1.0f},
    {FarmerAnim::ANIM_WALL_ENTER, "teleportOut", 1.0f},
    {FarmerAnim::ANIM_WALL_LEAVE, "teleportOut", 1.0f},
    {FarmerAnim::ANIM_MATERIALIZE, "teleportOut", 1.0f},
    {FarmerAnim::ANIM_DEMATERIALIZE, "teleportOut", 1.0f},
    {FarmerAnim::ANIM_MELEE_LIGHT, "meleeLight", 1.0f},
    {FarmerAnim::ANIM_MELEE_HEAVY, "meleeHeavy", 1.0f},
    {FarmerAnim::ANIM_WOUNDED, "wounded01", 1.0f},
    {FarmerAnim::ANIM_HOOK_WALK, "hookWalk", 1.0f},
    {FarmerAnim::ANIM_HOOK_DAMAGE, "hookDamage", 1.0f},
    {FarmerAnim::ANIM_DEATH, "death", 1.0f},
    {FarmerAnim::ANIM_HIT_LIGHT, "knockBackLight", 1.0f},
    {FarmerAnim::ANIM_HIT_HEAVY, "knockBackHeavy", 1.0f},
    {FarmerAnim::ANIM_YANK_ON_PLAYER, "shakenOff01", 1.0f},
    {FarmerAnim::ANIM_HOLD_WINNING, "holdWinning", 1.0f},
    {FarmerAnim::ANIM_HOLD_LOSING, "holdLosing", 1.0f},
    {FarmerAnim::ANIM_HOLD_SUCK_START, "holdSuckStart", 1.0f},
    {FarmerAnim::ANIM_HOLD_SUCK_LEFT, "holdSuckLeft", 1.0f},
    {FarmerAnim::ANIM_HOLD_SUCK_RIGHT, "holdSuckRight", 1.0f},
    {FarmerAnim::ANIM_HOLD_SUCK_LEFT_TO_RIGHT, "holdSuckLeftToRight", 1.0f},
    {FarmerAnim::ANIM_HOLD_SUCK_RIGHT_TO_LEFT, "holdSuckRightToLeft", 1.0f},
    {FarmerAnim::ANIM_HOLD_LOST, "holdLost", 1.0f},
};

const int farmerCharacters[] = {
    CHARACTER_ENEMY_FARMER1, CHARACTER_ENEMY_FARMER1_V2,
    CHARACTER_ENEMY_FARMER1_V3, CHARACTER_ENEMY_FARMER2,
    CHARACTER_ENEMY_FARMER1_V4, CHARACTER_INVALID,
};

// Hold visible time that lets every hold attack through.
constexpr float ALWAYS_VISIBLE_ENOUGH = 1e10f;
// Odds a turn's end hands over to a taunt instead of the walk.
constexpr float TAUNT_AFTER_TURN = 0.05f;
} // namespace

Farmer::Farmer() : Enemy(EnemySettings::ENEMY_FARMER1, ANIMATION_LIBRARY, SOUND_PRESET)
{
    characterType = CHARACTER_ENEMY_FARMER1;
    allowedCharacters = farmerCharacters;
    maxLife = 1.0f;
    physicalTimePerSecond = 0.1f;
    symbolCount = 1;
}

void Farmer::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("Farmer", name);
    Enemy::Serialize(serializer, name);
    serializer->Hint("tooltip", "time in x seconds in which the ghost has to be visible to allow hold attack");
    serializer->Update("hold visible time", &lastVisibleTimeForHoldAttack);
    serializer->Update("use hold attack only", &useHoldAttackOnly);
    serializer->SectionEnd();
    nextAttack = EnemyStateMachine::STATE_MELEE;
    attackCounter = 0;
}

void Farmer::Update(float dt)
{
    Enemy::Update(dt);
    if ((!debugSetAlwaysVisible && IsAwareOfPlayer()) || debugWalk)
        UseTranslationAndRotationFromAnim(false);
    yOffset = 0.0f;
    if (parameters->GetBool(ENEMY_PARAM_FORCE_TELEPORT_OUT) && !stateMachine->IsInAttackState() &&
        GetCurrentState() != EnemyStateMachine::STATE_HIT)
    {
        parameters->SetValue(ENEMY_PARAM_FORCE_TELEPORT_OUT, false);
        FadeOut(true, false, true);
    }
}

bool Farmer::RequestAnimation(AnimationId id, bool force)
{
    return PlayAsCurrentAnimation(id, force);
}

void Farmer::Notify(AnimationSyncPoint* syncPoint, AnimationSyncPointInfo* info)
{
    if (syncPoint == nullptr || info == nullptr || info->model == nullptr || info->model != GetModel())
        return;
    Enemy::Notify(syncPoint, info);
    const char* parameter = syncPoint->GetParameter() != nullptr ? syncPoint->GetParameter() : "";
    if (syncPoint->GetType() == AnimationSyncPoint::ASPT_SOUND_EVENT && std::strcmp(parameter, "scream") == 0)
    {
        if (soundController != nullptr)
            soundController->PlaySoundWithoutControl(SOUND_SCREAM, GetPosition(), 1.0f, false);
    }
    else if (IsTurnEnd(syncPoint, info, "endAnim") && !ShouldTaunt(TAUNT_AFTER_TURN))
        RequestAnimation(FarmerAnim::ANIM_WALK, false);
}

void Farmer::Create()
{
    CreateFigure(ANIMATION_LIBRARY, SENSE_BONE, MODEL_SCALE, farmerAnimations);
}

std::span<const Farmer::AnimationName> Farmer::AnimationNames()
{
    return farmerAnimations;
}

void Farmer::MapAnimations()
{
    for (const AnimationName& entry : farmerAnimations)
        animationController->AddAnimationMapping(entry.id, entry.name, entry.likelihood);
}

void Farmer::Destroy()
{
    Enemy::Destroy();
}

bool Farmer::TakenTooMuchDamage() const
{
    const float limit = EnemySettings::Instance().GetClassParameters(this)->GetFloat(PARAM_DAMAGE_UNTIL_DISAPPEAR);
    return parameters->GetFloat(ENEMY_PARAM_DAMAGE_TAKEN) > limit &&
           !parameters->GetBool(ENEMY_PARAM_SUPPRESS_FADING_AND_TELEPORT);
}

void Farmer::OnHit(GhostEntityHitType hitType, float damage, float strength, const Vector3& position)
{
    if (!TakenTooMuchDamage())
    {
        Enemy::OnHit(hitType, damage, strength, position);
        return;
    }
    SpawnHitParticles(hitType, position, damage);
    RequestAnimation(FarmerAnim::ANIM_HIT_HEAVY, false);
    if (soundController != nullptr)
        soundController->PlaySoundWithoutControl(SOUND_FLEE, GetPosition(), 1.0f, false);
    parameters->SetValue(ENEMY_PARAM_DAMAGE_TAKEN, 0.0f);
    FadeOut(true, false, false);
}

EnemyHoldStateSwitchInfo* Farmer::MakeHoldInfo() const
{
    if (!useHoldAttackOnly)
        return nullptr;
    auto* info = new EnemyHoldStateSwitchInfo;
    info->tutorialMode = true;
    return info;
}

void Farmer::HoldDistance()
{
    auto* info = new EnemyHoldDistanceSwitchInfo;
    info->holdDistanceType = EnemyHoldDistanceSwitchInfo::TYPE_ATTACK_ZONE;
    SetState(EnemyStateMachine::STATE_HOLD_DISTANCE, info);
}

bool Farmer::CheckStartAttack()
{
    if (useHoldAttackOnly)
    {
        nextAttack = EnemyStateMachine::STATE_HOLD;
        lastVisibleTimeForHoldAttack = ALWAYS_VISIBLE_ENOUGH;
    }
    for (const Enemy* other : EnemyManager::Instance().activeEnemies)
        if (other->GetCurrentState() == EnemyStateMachine::STATE_GRABBER ||
            other->GetCurrentState() == EnemyStateMachine::STATE_HOLD)
        {
            HoldDistance();
            return false;
        }
    if (nextAttack == EnemyStateMachine::STATE_HOLD)
    {
        if (lastVisibleTime < lastVisibleTimeForHoldAttack && stateMachine->CheckCanStart(EnemyStateMachine::STATE_HOLD))
        {
            SetNextStandardAttack();
            SetState(EnemyStateMachine::STATE_HOLD, MakeHoldInfo());
            return true;
        }
        if (lastVisibleTime >= lastVisibleTimeForHoldAttack &&
            stateMachine->CheckCanStart(EnemyStateMachine::STATE_MELEE))
        {
            auto* info = new EnemyMeleeSwitchInfo;
            info->hitFromBack = true;
            SetState(EnemyStateMachine::STATE_MELEE, info);
            return true;
        }
        return false;
    }
    if (nextAttack == EnemyStateMachine::STATE_MELEE && stateMachine->CheckCanStart(EnemyStateMachine::STATE_MELEE))
    {
        SetNextStandardAttack();
        SetState(EnemyStateMachine::STATE_MELEE, nullptr);
        return true;
    }
    return false;
}

void Farmer::SetNextStandardAttack()
{
    ++attackCounter;
    const EnemyClassParameters* tuning = EnemySettings::Instance().GetClassParameters(this);
    const int melees = tuning->GetInt(PARAM_FARMER_MELEE_ATTACK_COUNT);
    const int holds = tuning->GetInt(PARAM_FARMER_HOLD_ATTACK_COUNT);
    if (nextAttack == EnemyStateMachine::STATE_MELEE && attackCounter >= melees)
    {
        if (holds >= 1)
            nextAttack = EnemyStateMachine::STATE_HOLD;
        attackCounter = 0;
    }
    else if (nextAttack == EnemyStateMachine::STATE_HOLD && attackCounter >= holds)
    {
        if (melees >= 1)
            nextAttack = EnemyStateMachine::STATE_MELEE;
        attackCounter = 0;
    }
}

bool Farmer::CheckStartMove()
{
    if (enemyPath != nullptr && parameters->GetBool(ENEMY_PARAM_ATTACHED_TO_PATH))
    {
        SetState(EnemyStateMachine::STATE_WANDERAROUND, nullptr);
        return true;
    }
    if (EnemyManager::Instance().GetActiveEnemy() != this &&
        stateMachine->CheckCanStart(EnemyStateMachine::STATE_MOVE_PASSIVE))
    {
        SetState(EnemyStateMachine::STATE_MOVE_PASSIVE, nullptr);
        return true;
    }
    if (stateMachine->CheckCanStart(EnemyStateMachine::STATE_MOVE_DIRECT))
    {
        SetState(EnemyStateMachine::STATE_MOVE_DIRECT, nullptr);
        return true;
    }
    return false;
}

bool Farmer::CheckAfterHitAction()
{
    if (TakenTooMuchDamage())
        FadeOut(true, false, true);
    else
        CheckStartMove();
    return true;
}

bool Farmer::CheckAfterAttackAction(State, bool succeeded)
{
    if (tutorialMode)
    {
        if (succeeded)
        {
            stateMachine->SetStateAndRestartIfCurrentState(EnemyStateMachine::STATE_HOLD, MakeHoldInfo());
            return true;
        }
        ScriptParameter failed;
        failed.SetInt(TUTORIAL_HOLD_FAILED);
        OnEvent(GameEvent(GameEvent::TYPE_MINIGAME_SUBACTION_EVENT, failed));
    }
    const float limit = EnemySettings::Instance().GetClassParameters(this)->GetFloat(PARAM_PLAYER_DAMAGE_UNTIL_DISAPPEAR);
    if (parameters->GetFloat(ENEMY_PARAM_MELEE_DAMAGE_DEALT) > limit)
    {
        parameters->SetValue(ENEMY_PARAM_MELEE_DAMAGE_DEALT, 0.0f);
        FadeOut(true, false, true);
    }
    else
        HoldDistance();
    return true;
}

bool Farmer::CheckAdvanceToHitZone()
{
    return CheckStartMove();
}
