// What happens to an enemy when it is hit, stunned, grabbed, released,
// ripped or killed: its state requests, the game events for its scripts, the
// sounds, rumbles, particles and flash of those moments, the incense stick it
// may leave, and its fade requests.
#include "Game/Enemy/Enemy.h"

#include "Game/Character/CharacterSoundController.h"
#include "Game/Enemy/EnemyAccount.h"
#include "Game/Enemy/EnemyClassParameters.h"
#include "Game/Enemy/EnemyParameters.h"
#include "Game/Enemy/EnemyRangedWeapon.h"
#include "Game/Enemy/EnemyStateSwitchInfo.h"
#include "Game/Enemy/EnemyUtil.h"
#include "Game/GameElements/IncenseStick.h"
#include "Game/Input/ForceFeedback.h"
#include "Game/Player/Player.h"
#include "Game/Player/PlayerSoundController.h"
#include "Game/VisualFx/MultiParticleSystemEffects.h"
#include "Game/VisualFx/ScreenFader.h"
#include "Library/Debug/Debug.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/Util/Color.h"

namespace EnemyHitValues
{
// Loaded into cannotBeSensedTimer by each hit that OnHit accepts, whatever its type.
constexpr float CANNOT_BE_SENSED_AFTER_HIT = 2.2f;
constexpr float FLASH_ALPHA = 0.8f;
constexpr float HIT_PARTICLES_PER_DAMAGE = 5.0f;
constexpr float HIT_PARTICLE_SPEED = 2.0f;
// Stands in for a world position in Play; no sound played through it is tied to the place of the
// enemy.
const Vector3 UNPOSITIONED(100000.0f, 100000.0f, 100000.0f);
constexpr float SUCKING_FADE_TIME = 0.5f;

// The values are passed as plain ints to the sound controllers, so they must keep matching the ids
// known there and can't be renumbered freely.
enum SoundId : int
{
    SOUND_SUCKING = 4,
    SOUND_HOOKED_INTERRUPTED = 8,
    SOUND_SYMBOL_RIPPED = 10,
    SOUND_SYMBOL_DESTROYED = 11,
    SOUND_REDEEMED = 13,
    SOUND_DIE = 14,
    SOUND_MATERIALIZE = 67,
    SOUND_DEMATERIALIZE = 68,
};

// Never yields null: a type without parameters gets one shared default-built set. That set is
// static, so the returned reference stays valid after the call.
const EnemyClassParameters& TuningOf(const Enemy* enemy)
{
    static const EnemyClassParameters fallback;
    const EnemyClassParameters* parameters = EnemySettings::Instance().GetClassParameters(enemy->GetType());
    return parameters != nullptr ? *parameters : fallback;
}

// A character without a sound controller stays silent, which spares the callers a null check of
// the controller.
void Play(CharacterSoundController* sounds, int id)
{
    if (sounds != nullptr)
        sounds->PlaySoundWithoutControl(id, UNPOSITIONED, 1.0f, false);
}

// The unit vector from the player to the enemy.
Vector3 AwayFromPlayer(const Enemy* enemy)
{
    Vector3 away = Player::singletonPointer != nullptr
                       ? enemy->GetPosition() - Player::singletonPointer->GetPosition()
                       : Vector3::ZERO;
    away.Normalize();
    return away;
}
} // namespace EnemyHitValues

// Brackets the base class's hit with lifeBeforeHit, so that code running inside it, such as OnHit,
// and the account afterwards can still learn the life the enemy had before the damage.
void Enemy::Hit(float physicalTimeToAdd, float damage, const Vector3& position, GhostEntityHitType hitType,
                float strength, bool deathFlag)
{
    parameters->SetValue(ENEMY_PARAM_DAMAGE_TAKEN, parameters->GetFloat(ENEMY_PARAM_DAMAGE_TAKEN) + damage);
    lifeBeforeHit = currentLife;
    GhostEntity::Hit(physicalTimeToAdd, damage, position, hitType, strength, deathFlag);
    EnemyAccount::HitTaken(*this, hitType, damage, lifeBeforeHit);
    // A negative value means that no hit is in progress. OnHit tests for >= 0, so a life of
    // exactly 0 still counts as a recorded value.
    lifeBeforeHit = -1.0f;
}

// Turns a hit into a STATE_HIT request, then sets the sensing timer and the flash and tells the
// scripts. The two early returns skip all of that, and they come before the switch info is
// allocated, so a refused hit leaves nothing behind.
void Enemy::OnHit(GhostEntityHitType hitType, float damage, float strength, const Vector3& position)
{
    using namespace EnemyHitValues;
    if (!CanBeHit())
    {
        Message("OnHit -but enemy cannot be hit\n");
        return;
    }
    if (GetCurrentState() == EnemyStateMachine::STATE_BOSSDRIVEBY)
        return;
    const bool melee = hitType == HITTYPE_MELEE;
    const bool ranged = hitType == HITTYPE_RANGED;
    Player* player = Player::singletonPointer;
    // Only direct hits turn the enemy towards the player; damage-only and symbol hits leave its
    // facing alone, and so does the shadow boss for every hit.
    if ((melee || ranged) && GetType() != EnemySettings::ENEMY_SHADOWBOSS && player != nullptr)
        EnemyUtil::FaceGhostToTarget(this, 0.0f, true, player->GetPosition());
    auto* info = new EnemyHitSwitchInfo;
    switch (hitType)
    {
    // Sets the hit type alone; the other fields keep the defaults of EnemyHitSwitchInfo.
    case HITTYPE_DAMAGE_ONLY:
        info->hitType = HIT_TYPE_ONSTUN_NO_ANIM;
        break;
    case HITTYPE_MELEE:
        info->hitType = HIT_TYPE_ONHIT_MELEE;
        info->teleportOnEnd = false;
        // Melee takes its knockback from the caller's strength. The ranged case ignores strength
        // and uses the tuning of this enemy's class.
        info->knockbackDistance = strength;
        info->knockbackDirection = AwayFromPlayer(this);
        break;
    case HITTYPE_RANGED:
    {
        const EnemyClassParameters& tuning = TuningOf(this);
        // Stays 0 without a player or with a weapon other than the three below. The weapon is the
        // one active when the hit lands.
        float knockback = 0.0f;
        if (player != nullptr)
        {
            if (player->activeWeaponIndex == Player::WEAPON_GUN)
                knockback = tuning.GetFloat(PARAM_KNOCKBACK_GUN);
            else if (player->activeWeaponIndex == Player::WEAPON_ROCKET_LAUNCHER)
                knockback = tuning.GetFloat(PARAM_KNOCKBACK_ROCKET);
            else if (player->activeWeaponIndex == Player::WEAPON_SHOTGUN)
                knockback = tuning.GetFloat(PARAM_KNOCKBACK_SHOTGUN);
        }
        info->knockbackDistance = knockback;
        info->hitType = HIT_TYPE_ONHIT_RANGED;
        info->teleportOnEnd = false;
        info->knockbackDirection = AwayFromPlayer(this);
        SpawnHitParticles(hitType, position, damage);
        break;
    }
    // Shares its reaction with every hit type that has no case of its own.
    case HITTYPE_SYMBOL_DESTROYED:
    default:
        info->hitType = HIT_TYPE_ONSYMBOL_DESTROY;
        break;
    }
    // The result is not looked at: the timer, the flash and the events below follow even when the
    // state request is turned down.
    SetState(EnemyStateMachine::STATE_HIT, info);
    cannotBeSensedTimer = CANNOT_BE_SENSED_AFTER_HIT;
    hitFlash = 1.0f;

    // Inside Hit this is the life before the damage; when OnHit is called on its own, the current
    // life has to serve.
    const float before = lifeBeforeHit >= 0.0f ? lifeBeforeHit : currentLife;
    ScriptParameter symbols;
    // Scales the symbols by the life before the hit and cuts off the fraction: 3 symbols at 50 of
    // 100 life give 1.5, sent as 1. A maxLife of 0 sends 0 instead of dividing by it.
    symbols.SetInt(maxLife > 0.0f ? static_cast<int>(static_cast<float>(symbolCount) * before / maxLife) : 0);
    // Scripts get the general events first, then one for melee or ranged. The first carries the
    // symbol number, the others the current life.
    OnEvent(GameEvent(GameEvent::TYPE_ENEMY_HIT, symbols));
    ScriptParameter life;
    life.SetFloat(currentLife);
    OnEvent(GameEvent(GameEvent::TYPE_GHOSTENTITY_HIT, life));
    if (melee)
        OnEvent(GameEvent(GameEvent::TYPE_HIT_MELEE, life));
    else if (ranged)
        OnEvent(GameEvent(GameEvent::TYPE_HIT_RANGED, life));
}

void Enemy::SpawnHitParticles(GhostEntityHitType, const Vector3& position, float damage)
{
    // The spray leaves the enemy's centre through the point of impact, flattened to the
    // horizontal: an offset of (3, 2, 0) becomes (1, 0, 0) and is emitted as (2, 0, 0). A damage
    // of 3 asks for an amount of 15.
    Vector3 outwards = position - GetPosition();
    outwards.y = 0.0f;
    outwards.Normalize();
    MultiParticleSystemEffects::Instance().EmitEffect(MultiParticleSystemEffects::EFFECT_ENEMY_HIT, position,
                                                      EnemyHitValues::HIT_PARTICLES_PER_DAMAGE * damage,
                                                      nullptr, outwards * EnemyHitValues::HIT_PARTICLE_SPEED);
}

// deathFlag separates two endings. With it, a running shot is interrupted, the player's controller
// plays the sound and the death state gets a switch info; without it, the enemy's own controller
// plays and the info stays null. The flash, the hit effects and the incense stick are common to
// both.
void Enemy::OnDeath(bool deathFlag)
{
    using namespace EnemyHitValues;
    if (deathFlag)
        if (EnemyRangedWeapon* weapon = GetRangedWeapon())
            weapon->InterruptShot();
    ScreenFader::Instance().DoScreenFlash(0.0f, 0.1f, 0.2f, Color(1.0f, 1.0f, 1.0f, FLASH_ALPHA));
    Player* player = Player::singletonPointer;
    if (deathFlag)
    {
        if (player != nullptr)
            Play(player->soundController, SOUND_REDEEMED);
    }
    else
    {
        Play(soundController, SOUND_DIE);
    }
    // The sucking sound would otherwise play on past the death, so it is faded out for either
    // ending.
    if (soundController != nullptr)
        soundController->StopSound(SOUND_SUCKING, SUCKING_FADE_TIME);
    EnemyDeathStateSwitchInfo* info = nullptr;
    if (deathFlag)
    {
        info = new EnemyDeathStateSwitchInfo;
        // The camp boss still gets an info on a flagged death, but with finishing moves turned
        // off.
        info->withFinishingMoves = GetType() != EnemySettings::ENEMY_CAMPBOSS;
    }
    SetState(EnemyStateMachine::STATE_DEATH, info);
    PlayHitEffects(1, 'a');
    // ShouldSpawnStick is asked only for enemies allowed to drop one. The stick goes to the last
    // legal position, which need not be where the enemy died.
    if (dropIncenseStick && IncenseStick::ShouldSpawnStick())
        IncenseStick::Spawn(lastLegalPosition);
}

// Symbols 0 to 3 all give the same sound and rumble; any other number gives neither. OnDeath
// passes 1 to get the effect once.
void Enemy::PlayHitEffects(int symbol, char)
{
    if (symbol < 0 || symbol > 3)
        return;
    EnemyHitValues::Play(soundController, EnemyHitValues::SOUND_SYMBOL_DESTROYED);
    ForceFeedback::Instance().PlayRumble("symbol_destroyed_1", 0, false);
}

void Enemy::OnGrabbed()
{
    ForceFeedback::Instance().PlayRumble("hooked", 0, false);
    // The rumble comes with every grab, but a dead enemy or one unaware of the player keeps its
    // state.
    if (IsAlive() && IsAwareOfPlayer())
        SetState(EnemyStateMachine::STATE_GRABBED, nullptr);
}

void Enemy::OnReleased()
{
    EnemyHitValues::Play(soundController, EnemyHitValues::SOUND_HOOKED_INTERRUPTED);
    ForceFeedback::Instance().PlayRumble("unhooked", 0, false);
}

void Enemy::OnSymbolsRipped()
{
    EnemyHitValues::Play(soundController, EnemyHitValues::SOUND_SYMBOL_RIPPED);
}

void Enemy::OnRippable()
{
    OnEvent(GameEvent(GameEvent::TYPE_GHOSTENTITY_RIPPABLE));
}

void Enemy::OnGetPhysical()
{
    EnemyHitValues::Play(soundController, EnemyHitValues::SOUND_MATERIALIZE);
}

void Enemy::OnGetSpiritual()
{
    EnemyHitValues::Play(soundController, EnemyHitValues::SOUND_DEMATERIALIZE);
}

// Holds the enemy in the hit state with a stun time of 1 and no teleport afterwards. It asks
// through SetState, unlike StunEnemy, and raises no hit events.
void Enemy::FinishingMoveStarted()
{
    if (!CanBeHit() || GetCurrentState() == EnemyStateMachine::STATE_RECHARGE)
        return;
    auto* info = new EnemyHitSwitchInfo;
    info->hitType = HIT_TYPE_ONFINISHINGMOVE_STARTED;
    info->teleportOnEnd = false;
    info->stunTime = 1.0f;
    SetState(EnemyStateMachine::STATE_HIT, info);
}

void Enemy::StunEnemy(float seconds, bool playStunned)
{
    // An enemy whose fader stands at exactly 0 is put back on its origin first, so the stun plays
    // there.
    if (fader.GetValue() == 0.0f)
        SetPosition(origin);
    // CanBeHit is not consulted here, and a second stun restarts the state with its own time.
    auto* info = new EnemyHitSwitchInfo;
    info->hitType = playStunned ? HIT_TYPE_ONSTUN_PLAY_STUNNED : HIT_TYPE_ONSTUN_NO_ANIM;
    info->teleportOnEnd = true;
    info->stunTime = seconds;
    // Straight to the machine: a passive enemy is stunned all the same.
    stateMachine->SetStateAndRestartIfCurrentState(EnemyStateMachine::STATE_HIT, info);
}

float Enemy::GetFadeTime() const
{
    return EnemyHitValues::TuningOf(this).GetFloat(PARAM_FADETIME);
}

// Common gate of all the fade calls below. It refuses while the fader is locked or a fade is
// already running, and refuses a fade-out in the death state, where a fade-in is still let
// through. True means that the state machine took the request; the wrappers drop this result.
bool Enemy::RequestFade(FadeOption mode, bool teleportOnFadeOut, bool teleportToOrigin, bool useTeleportAnim,
                        bool teleportInFrontOfPlayer, bool useAttackRange)
{
    const State state = GetCurrentState();
    const bool fadingOut = mode == FADE_OUT || mode == FADE_OUT_ATTACK;
    if (faderLocked || state == EnemyStateMachine::STATE_FADE ||
        (fadingOut && state == EnemyStateMachine::STATE_DEATH))
        return false;
    auto* info = new EnemyFadeSwitchInfo;
    info->fademode = mode;
    info->teleportOnFadeOut = teleportOnFadeOut;
    info->teleportToOrigin = teleportToOrigin;
    info->useTeleportAnim = useTeleportAnim;
    info->teleportInFrontOfPlayer = teleportInFrontOfPlayer;
    info->useAttackRange = useAttackRange;
    return SetState(EnemyStateMachine::STATE_FADE, info);
}

void Enemy::FadeIn()
{
    RequestFade(FADE_IN, false, false, true, false, false);
}

void Enemy::FadeInAttack()
{
    RequestFade(FADE_IN_ATTACK, false, false, true, false, false);
}

void Enemy::FadeOut(bool teleportOnFadeOut, bool teleportToOrigin, bool useTeleportAnim)
{
    RequestFade(FADE_OUT, teleportOnFadeOut, teleportToOrigin, useTeleportAnim, false, false);
}

void Enemy::FadeOutToAttackDistance(bool teleportInFrontOfPlayer)
{
    // Teleports once faded out, not to the origin but by the attack range, with the teleport
    // animation.
    RequestFade(FADE_OUT_ATTACK, true, false, true, teleportInFrontOfPlayer, true);
}
