/*
 * Runs an enemy's reactions to being struck, killed, frozen and grabbed, each as a state whose
 * Init sets timers and whose Update counts them down. The hit, freeze and grab states hand control
 * back through the enemy's CheckStartMove. Death is a sequence of its own: SetState does the entry
 * work of a phase, UpdateDeathEffect or UpdateRedeemEffect advances it by stateTimer, and at
 * STATE_DONE the enemy is deactivated. The flag withFinishingMoves selects both the sequence and
 * the particle effect, so it must not change while cloned particles are held.
 */
#include "Game/Enemy/EnemyStates/EnemyHitState.h"

#include "Game/Character/CharacterSoundController.h"
#include "Game/Enemy/Enemy.h"
#include "Game/Enemy/EnemyClassParameters.h"
#include "Game/Enemy/EnemyParameters.h"
#include "Game/Enemy/EnemySettings.h"
#include "Game/Enemy/EnemyStates/EnemyStateSounds.h"
#include "Game/Enemy/EnemyUtil.h"
#include "Game/Input/ForceFeedback.h"
#include "Game/Player/Player.h"
#include "Game/Player/PlayerSoundController.h"
#include "Game/VisualFx/VisualFxParameters.h"
#include "Library/Debug/Debug.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/GameElements/GeParticleSystem.h"
#include "Library/Math/Math.h"
#include "Library/ParticleSystem/Emitter/VectorEmitter.h"
#include "Library/ParticleSystem/Emitter/VectorEmitterFactory.h"
#include "Library/ParticleSystem/FastParticleSystem.h"
#include "Library/Sound/SoundEngine.h"
#include "Library/Util/TimeInfo.h"

#include <algorithm>
#include <cmath>

namespace
{
using HitAnim = EnemyAnimationController;

EnemyClassParameters* HitTuningOf(const Enemy* enemy)
{
    return EnemySettings::Instance().GetClassParameters(enemy);
}

// The effect parameters may be absent, in which case default-constructed ones stand in. These are
// static so that the returned reference stays valid.
const EnemyDeathFxParameters& DeathFx()
{
    static const EnemyDeathFxParameters defaults;
    const EnemyDeathFxParameters* fx = VisualFxParameters::Instance().enemyDeathFx;
    return fx != nullptr ? *fx : defaults;
}

// The knockback a boss takes whatever the shot asked; negative: the shot's own.
float BossKnockback(EnemySettings::EnemyType type)
{
    switch (type)
    {
    case EnemySettings::ENEMY_WALLBOSS:
    case EnemySettings::ENEMY_WALLBOSS2: return 5.0f;
    case EnemySettings::ENEMY_PASSBOSS: return 2.0f;
    case EnemySettings::ENEMY_SHADOWBOSS: return 0.0f;
    default: return -1.0f;
    }
}

bool IsWallBoss(EnemySettings::EnemyType type)
{
    return type == EnemySettings::ENEMY_WALLBOSS || type == EnemySettings::ENEMY_WALLBOSS2;
}

const Color RED_LIGHT(1.0f, 0.0f, 0.0f, 1.0f);
} // namespace

// A second hit during the same clip plays it again from the start instead of requesting what is
// already running. The force flag matters only on the request route.
void EnemyHitState::RestartOrRequest(HitAnim::AnimationId animation, bool force)
{
    EnemyAnimationController* animations = enemy->animationController;
    if (animations != nullptr && animations->IsAnimationPlaying(animation))
        animations->RestartAnimation(animation);
    else
        enemy->RequestAnimation(animation, force);
}

float EnemyHitState::DurationOf(HitAnim::AnimationId animation) const
{
    const EnemyAnimationController* animations = enemy->animationController;
    return animations != nullptr ? animations->GetScaledAnimationDuration(animation) : 0.0f;
}

void EnemyHitState::Init(StateSwitchParameters parameters)
{
    if (enemy->fader.GetValue() < 1.0f)
        Error("EnemyHitState of enemy %s, not fully faded in (%f)\n", enemy->GetName(),
              static_cast<double>(enemy->fader.GetValue()));
    // Set before the info is examined, so a switch without hit info still gives a stun of default
    // length and no knockback. Type and direction then keep the previous hit's values, but Update
    // ignores the direction while the speed is 0.
    stunTimer = DEFAULT_STUN_TIME;
    teleportOnEnd = true;
    hitBackPerSecond = 0.0f;
    const auto* info = dynamic_cast<const EnemyHitSwitchInfo*>(parameters.info);
    if (info == nullptr)
        return;
    hitType = info->hitType;
    // Height is dropped so that the blow moves the enemy horizontally only, and unit length makes
    // hitBackPerSecond a true speed.
    hitBackDirection = Vector3(info->knockbackDirection.x, 0.0f, info->knockbackDirection.z);
    hitBackDirection.Unitize(Math::FLOAT_EPSILON);
    float knockback = info->knockbackDistance;
    bool knocksBack = false;
    const EnemyClassParameters* tuning = HitTuningOf(enemy);
    const Vector3 at = enemy->GetPosition();
    // Only the ranged and melee cases set knocksBack; the others stun on the spot, whatever
    // distance the info carries.
    switch (hitType)
    {
    case HIT_TYPE_ONHIT_RANGED:
        stunTimer = tuning->GetFloat(PARAM_ON_HIT_RANGED_STUN_TIME);
        RestartOrRequest(HitAnim::ANIM_HIT_LIGHT, false);
        EnemyStateSounds::PlayAt(enemy->soundController, "en_hit_ranged", at);
        knocksBack = true;
        enemy->forcedActiveEnemy = true;
        break;
    case HIT_TYPE_ONHIT_MELEE:
        stunTimer = tuning->GetFloat(PARAM_ON_HIT_MELEE_STUN_TIME);
        StartAnimationWithTimeScale(HitAnim::ANIM_HIT_HEAVY, stunTimer);
        EnemyStateSounds::PlayAt(enemy->soundController, "en_hit_melee", at);
        knocksBack = true;
        enemy->forcedActiveEnemy = true;
        break;
    case HIT_TYPE_ONSYMBOLSRIPPED:
        stunTimer = tuning->GetFloat(PARAM_ON_SYMBOL_DESTROYED_STUN_TIME);
        StartAnimationWithTimeScale(HitAnim::ANIM_HIT_LIGHT, stunTimer);
        enemy->forcedActiveEnemy = true;
        break;
    case HIT_TYPE_ONSYMBOL_DESTROY:
        stunTimer = tuning->GetFloat(PARAM_ON_SYMBOL_DESTROYED_STUN_TIME);
        enemy->RequestAnimation(HitAnim::ANIM_WOUNDED, true);
        EnemyStateSounds::PlayAt(enemy->soundController, "en_symbol_destroyed", at);
        break;
    case HIT_TYPE_ONSTUN_PLAY_STUNNED:
        stunTimer = info->stunTime;
        RestartOrRequest(HitAnim::ANIM_STUNNED, true);
        EnemyStateSounds::PlayAt(enemy->soundController, "en_hit_ranged", at);
        break;
    case HIT_TYPE_ONSTUN_NO_ANIM: stunTimer = info->stunTime; break;
    case HIT_TYPE_ONSKILLINTERRUPTED: stunTimer = DEFAULT_STUN_TIME; break;
    case HIT_TYPE_LIGHTNING:
        stunTimer = DurationOf(HitAnim::ANIM_WOUNDED);
        RestartOrRequest(HitAnim::ANIM_WOUNDED, true);
        EnemyStateSounds::PlayAt(enemy->soundController, "en_symbol_destroyed", at);
        break;
    case HIT_TYPE_ONFINISHINGMOVE_STARTED:
        stunTimer = DurationOf(HitAnim::ANIM_WOUNDED);
        RestartOrRequest(HitAnim::ANIM_WOUNDED, false);
        break;
    case HIT_TYPE_WEAKSPOT_DESTROYED:
        stunTimer = DurationOf(HitAnim::ANIM_WEAKSPOT_DESTROYED);
        RestartOrRequest(HitAnim::ANIM_WEAKSPOT_DESTROYED, false);
        break;
    }
    if (knocksBack)
    {
        // A fixed boss distance replaces the shot's own, and 0 counts as fixed, so the shadow boss
        // is not pushed. Dividing by the stun time spreads the distance over it: 5 units in 0.5 s
        // is a speed of 10.
        const float boss = BossKnockback(enemy->GetType());
        if (boss >= 0.0f)
            knockback = boss;
        // A stun of no time would need an endless speed: such a hit has no knockback.
        hitBackPerSecond = stunTimer > 0.0f ? knockback / stunTimer : 0.0f;
    }
    teleportOnEnd = info->teleportOnEnd;
}

bool EnemyHitState::Update(float dt)
{
    stunTimer -= dt;
    if (hitBackPerSecond > 0.0f)
    {
        // Wall bosses probe 3 units ahead, others 1. A blocked direction skips just this frame's
        // step, and the distance lost is not made up later.
        const float probe = IsWallBoss(enemy->GetType()) ? 3.0f : 1.0f;
        if (enemy->CanMoveInDirection(hitBackDirection, probe))
            enemy->SetPosition(enemy->GetPosition() + hitBackDirection * (hitBackPerSecond * dt));
    }
    // CheckAfterHitAction goes first and, when it returns true, nothing more is decided here.
    // Otherwise the enemy vanishes if its collected damage exceeds the limit (60 against 50, but
    // not 50 against 50) and moves on if not. A grabbed enemy does not vanish here, and its sum
    // stays for a later hit.
    if (stunTimer < 0.0f && !enemy->CheckAfterHitAction())
    {
        EnemyParameters& values = *enemy->parameters;
        if (values.GetFloat(ENEMY_PARAM_DAMAGE_TAKEN) > HitTuningOf(enemy)->GetFloat(PARAM_DAMAGE_UNTIL_DISAPPEAR) &&
            !enemy->grabbed)
        {
            values.SetValue(ENEMY_PARAM_DAMAGE_TAKEN, 0.0f);
            enemy->FadeOut(true, false, true);
        }
        else
            enemy->CheckStartMove();
    }
    return EnemyBaseState::Update(dt);
}

EnemyDeathState::~EnemyDeathState()
{
    ReleaseEffects(true);
}

// The flag picks between RemoveCloneWhenDone and RemoveClone. Emitter and list end up empty either
// way, so the calls from Update, Exit and the destructor can follow one another without a second
// release.
void EnemyDeathState::ReleaseEffects(bool whenDone)
{
    if (meshEmitter != nullptr)
    {
        VectorEmitterFactory::Delete(meshEmitter);
        meshEmitter = nullptr;
    }
    if (particleSystems.empty())
        return;
    MultiParticleSystemEffects& effects = MultiParticleSystemEffects::Instance();
    if (whenDone)
        effects.RemoveCloneWhenDone(particleSystems, GetEffect());
    else
        effects.RemoveClone(particleSystems, GetEffect());
    particleSystems.clear();
}

MultiParticleSystemEffects::Effects EnemyDeathState::GetEffect() const
{
    return withFinishingMoves ? MultiParticleSystemEffects::EFFECT_ENEMY_REDEEMED
                              : MultiParticleSystemEffects::EFFECT_ENEMY_DYING;
}

GeParticleSystem* EnemyDeathState::System(int index) const
{
    return index >= 0 && static_cast<size_t>(index) < particleSystems.size() ? particleSystems[static_cast<size_t>(index)]
                                                                             : nullptr;
}

void EnemyDeathState::Init(StateSwitchParameters parameters)
{
    // Comes before withFinishingMoves is assigned, because GetEffect must still name the effect
    // these clones were taken from.
    ReleaseEffects(true);
    const auto* info = dynamic_cast<const EnemyDeathStateSwitchInfo*>(parameters.info);
    withFinishingMoves = info != nullptr && info->withFinishingMoves;
    unloadSoundsTimer = UNLOAD_SOUNDS_TIME;
    EnemyStateSounds::PlayAt(enemy->soundController, "en_die", enemy->GetPosition());
    enemy->RequestAnimation(EnemyAnimationController::ANIM_DEATH, true);
    deathStateEventSent = false;
    std::fill(std::begin(redeemParticleTimer), std::end(redeemParticleTimer), 0.0f);
    std::fill(std::begin(deathParticleTimer), std::end(deathParticleTimer), 0.0f);
    spawnDeathParticlesTimer = 0.0f;
    spawnDeathParticlesTime = 1.5f;
    particleEmitterTime = 0.0f;
    MultiParticleSystemEffects::Instance().CloneEffect(particleSystems, GetEffect());
    if (GrannyModel* model = enemy->GetModel())
        meshEmitter = VectorEmitterFactory::CreateMeshEmitter(model);
    // SetState ignores a switch to the current phase. Without this reset, a death entered again
    // while still in its first phase would skip the entry work and keep the old stateTimer.
    state = STATE_IDLE;
    SetState(withFinishingMoves ? STATE_CRUMBLE : STATE_DEATH);
}

// Does the entry work of a phase, then restarts stateTimer; time overshot in the previous phase is
// dropped. Phases without entry work fall to the default case and only get the fresh timer.
void EnemyDeathState::SetState(State next)
{
    if (next == state)
        return;
    const EnemyDeathFxParameters& fx = DeathFx();
    const Player* player = Player::singletonPointer;
    switch (next)
    {
    case STATE_CRUMBLE:
    {
        // The ash direction starts from the player's heading, turned by the first symbol: 'a' or
        // no symbol subtracts ASH_SIDE_DEGREES, 'c' adds it, and anything else leaves the heading
        // straight. With a positive crumbleGravityFactor, the minus sign makes the ash drift
        // against that direction.
        float angle = player != nullptr ? player->GetCurrentAngleY() : 0.0f;
        const String& symbols = enemy->symbolString;
        const char first = symbols.Length() > 0 ? symbols[0] : '\0';
        if (first == 'a' || first == '\0')
            angle -= ASH_SIDE_DEGREES * Math::PI / 180.0f;
        else if (first == 'c')
            angle += ASH_SIDE_DEGREES * Math::PI / 180.0f;
        const Vector3 blow = Math::GetDirectionFromAngleY(angle) * -fx.crumbleGravityFactor;
        for (const int ash : {RE_ASH_0, RE_ASH_1, RE_AURA_RED})
            if (GeParticleSystem* element = System(ash))
                if (FastParticleSystem* system = element->GetParticleSystem())
                {
                    // The red aura starts without pull; during STATE_DISAPPEAR, UpdateRedeemEffect
                    // turns its gravity towards the player, afresh each frame so that it follows a
                    // player who moves.
                    system->gravity = ash == RE_AURA_RED ? Vector3::ZERO : blow;
                    system->emitterTime = 0.0f;
                }
        redeemParticleTimer[RE_ASH_0] = redeemParticleTimer[RE_ASH_1] = redeemParticleTimer[RE_AURA_RED] = 0.0f;
        SoundEngine::Instance().DuckAmbienceMusicVolumeForTime(0.2f, 2.0f);
        // The model has faded by half the crumble time, just when UpdateRedeemEffect brings in the
        // red light and the red aura: with a crumble time of 2 s, both meet at 1 s.
        enemy->fader.FadeTo(0.0f, fx.crumbleTime * 0.5f);
        break;
    }
    case STATE_DISAPPEAR:
    {
        if (player != nullptr)
            EnemyStateSounds::PlayAt(player->soundController, "pl_shoot_hit", SoundEngine::Instance().listenerPosition);
        EnemyUtil::ShakeScreenFrom(SHAKE_STRENGTH, SHAKE_DECAY_TIME);
        ForceFeedback::Instance().PlayRumble("enemy_explosion", 0, false);
        const Vector3 at = enemy->GetEntityPosition();
        // The waves burst from their own emitter, shifted to the enemy, while the white aura comes
        // off the mesh and ignores the position. With no model there is no mesh emitter, and the
        // aura is emitted the same way as the waves.
        EmitAllParticles(System(RE_WAVE_0), nullptr, at);
        EmitAllParticles(System(RE_WAVE_1), nullptr, at);
        EmitAllParticles(System(RE_AURA_WHITE), meshEmitter, at);
        break;
    }
    case STATE_DONE:
        enemy->lightOverrideColor = Color::WHITE;
        enemy->lightOverrideFactor = 0.0f;
        break;
    case STATE_GLOW: enemy->fader.SetFade(0.0f); break;
    default: break;
    }
    stateTimer = 0.0f;
    state = next;
}

bool EnemyDeathState::Update(float dt)
{
    // Sent from the first Update, when Init has finished, and only once per death because Init
    // alone clears the flag.
    if (!deathStateEventSent)
    {
        deathStateEventSent = true;
        enemy->OnEvent(GameEvent(GameEvent::TYPE_ENEMY_DEAD));
    }
    if (enemy->IsActive())
    {
        stateTimer += dt;
        const bool done = withFinishingMoves ? UpdateRedeemEffect(dt) : UpdateDeathEffect(dt);
        if (done)
        {
            enemy->SetActive(false);
            enemy->fadedIn = false;
            enemy->OnEvent(GameEvent(GameEvent::TYPE_ENEMY_DEATH_ANIM_FINISHED));
            ReleaseEffects(true);
        }
    }
    // True only in the frame where the timer crosses zero: 0.05 with a dt of 0.1 fires, and the
    // next frame starts at -0.05 and does not. It stands outside the IsActive branch, so the
    // countdown does not depend on the effect still running.
    if (unloadSoundsTimer >= 0.0f && unloadSoundsTimer - dt < 0.0f && enemy->soundController != nullptr)
        enemy->soundController->Deactivate();
    unloadSoundsTimer -= dt;
    return EnemyBaseState::Update(dt);
}

bool EnemyDeathState::UpdateDeathEffect(float dt)
{
    const EnemyDeathFxParameters& fx = DeathFx();
    switch (state)
    {
    case STATE_DEATH:
        EmitDeathParticles(DE_BREACH, meshEmitter, dt);
        if (stateTimer > fx.breachTime)
            SetState(STATE_GLOW);
        break;
    case STATE_GLOW:
        EmitDeathParticles(DE_GLOW, meshEmitter, dt);
        enemy->lightOverrideColor = Color::WHITE;
        // Ramps from 0 to 1 over the glow: 0.5 s into a 2 s glow gives 0.25. A glow time of 0
        // means full light at once instead of a division by zero.
        enemy->lightOverrideFactor = fx.glowTime > 0.0f ? Math::Clamp(stateTimer / fx.glowTime, 0.0f, 1.0f) : 1.0f;
        if (stateTimer > fx.glowTime)
            SetState(STATE_DISSOLVE);
        break;
    case STATE_DISSOLVE:
        if (stateTimer < fx.dissolveTime * 0.5f)
            EmitDeathParticles(DE_AURA, meshEmitter, dt);
        // The dust keeps its leftover through the return value: the stored carry plus dt goes in,
        // and what comes back is kept for the next frame.
        if (System(DE_DUST) != nullptr)
            deathParticleTimer[DE_DUST] = MultiParticleSystemEffects::Instance().EmitSingleEffectWithDeltaTime(
                MultiParticleSystemEffects::EFFECT_ENEMY_DYING, DE_DUST, enemy->GetPosition(),
                deathParticleTimer[DE_DUST] + dt, nullptr);
        if (stateTimer > fx.dissolveTime)
            SetState(STATE_DONE);
        break;
    default: break;
    }
    return state == STATE_DONE;
}

bool EnemyDeathState::UpdateRedeemEffect(float dt)
{
    const EnemyDeathFxParameters& fx = DeathFx();
    switch (state)
    {
    case STATE_CRUMBLE:
    {
        EmitRedeemParticles(RE_ASH_0, meshEmitter, dt);
        EmitRedeemParticles(RE_ASH_1, meshEmitter, dt);
        const float half = fx.crumbleTime * 0.5f;
        if (stateTimer > half)
        {
            enemy->lightOverrideColor = RED_LIGHT;
            // The ramp covers the second half only: with a crumble time of 2 s, a stateTimer of
            // 1.5 gives (1.5 - 1) / 1 = 0.5.
            enemy->lightOverrideFactor = half > 0.0f ? Math::Clamp((stateTimer - half) / half, 0.0f, 1.0f) : 1.0f;
            EmitRedeemParticles(RE_AURA_RED, meshEmitter, dt);
        }
        if (stateTimer > fx.crumbleTime)
            SetState(STATE_DISAPPEAR);
        break;
    }
    case STATE_DISAPPEAR:
    {
        if (GeParticleSystem* element = System(RE_AURA_RED))
            if (FastParticleSystem* system = element->GetParticleSystem())
                if (const Player* player = Player::singletonPointer)
                {
                    Vector3 toPlayer = player->GetPosition() - enemy->GetEntityPosition();
                    toPlayer.Unitize(Math::FLOAT_EPSILON);
                    system->gravity = toPlayer * fx.playerAttraction;
                }
        if (stateTimer < fx.disappearTime * 0.5f)
        {
            const float k = fx.disappearTime > 0.0f ? 0.5f * stateTimer / fx.disappearTime : 0.0f;
            enemy->lightOverrideColor = RED_LIGHT * (1.0f - k) + Color::WHITE * k;
            enemy->lightOverrideFactor = 1.0f;
        }
        if (stateTimer > fx.disappearTime)
            SetState(STATE_DONE);
        break;
    }
    default: break;
    }
    return state == STATE_DONE;
}

// Turns a rate into whole particles and keeps the fraction for the next frame. At 30 per second
// and a dt of 0.05, 1.5 are due: 1 goes out and 0.5 stays, so the next frame reaches 2.0 and emits
// 2. Without the carry, a rate below one per frame would never emit anything.
void EnemyDeathState::EmitWithCarry(int index, float& carry, VectorEmitter* from, float dt)
{
    GeParticleSystem* element = System(index);
    FastParticleSystem* system = element != nullptr ? element->GetParticleSystem() : nullptr;
    if (system == nullptr)
        return;
    carry += dt * system->emitterSpeed * system->emitterSpeedFactor.ToFloat();
    const float whole = std::floor(carry);
    if (whole >= 1.0f)
        system->EmitParticles(static_cast<unsigned>(whole), from);
    carry -= whole;
}

// The enum value is both the system's index within the cloned effect and its carry slot, so the
// enum order has to match the effect's.
void EnemyDeathState::EmitDeathParticles(DeathParticles which, VectorEmitter* from, float dt)
{
    EmitWithCarry(which, deathParticleTimer[which], from, dt);
}

void EnemyDeathState::EmitRedeemParticles(RedeemParticles which, VectorEmitter* from, float dt)
{
    EmitWithCarry(which, redeemParticleTimer[which], from, dt);
}

void EnemyDeathState::EmitAllParticles(GeParticleSystem* element, VectorEmitter* from, const Vector3& position)
{
    FastParticleSystem* system = element != nullptr ? element->GetParticleSystem() : nullptr;
    if (system == nullptr)
        return;
    system->SetPosition(Vector3::ZERO);
    if (from != nullptr)
    {
        system->EmitParticles(system->GetNumParticles(), from);
        return;
    }
    VectorEmitter* first = system->positionEmitter.Get(0);
    // The emitter is shifted for this burst and then restored, or the shifts would add up from
    // burst to burst.
    const Vector3 was = first != nullptr ? first->GetPosition() : Vector3::ZERO;
    if (first != nullptr)
        first->SetPosition(was + position);
    system->EmitParticles(system->GetNumParticles(), nullptr);
    if (first != nullptr)
        first->SetPosition(was);
}

// Leaving the state removes remaining effects at once, unlike the other release calls. After a
// finished sequence nothing is left to release.
void EnemyDeathState::Exit(StateSwitchParameters)
{
    ReleaseEffects(false);
}

void EnemyFreezedState::Init(StateSwitchParameters parameters)
{
    EnemyBaseState::Init(parameters);
    timer = EnemySettings::Instance().GetGlobalParameters()->GetFloat(EnemyGlobalParameters::FINISHING_MOVE_FREEZE_TIME);
    enemy->speedMultiplier.FadeTo(FROZEN_SPEED, SPEED_FADE_TIME);
}

bool EnemyFreezedState::Update(float dt)
{
    if (!EnemyBaseState::Update(dt))
        return false;
    // Game time, not the enemy's slowed time: the freeze lasts as long however slow the enemy is.
    timer -= TimeInfo::Instance().deltaTime;
    if (timer <= 0.0f)
        enemy->CheckStartMove();
    return true;
}

// Restoring the speed here rather than when the timer ends covers the other ways out of the state
// too, such as a death during the freeze.
void EnemyFreezedState::Exit(StateSwitchParameters parameters)
{
    EnemyBaseState::Exit(parameters);
    enemy->speedMultiplier.FadeTo(1.0f, SPEED_FADE_TIME);
}

void EnemyGrabbedState::Init(StateSwitchParameters parameters)
{
    EnemyBaseState::Init(parameters);
    yankTimer = 0.0f;
    yanking = false;
    enemy->physicalTime += GRAB_PHYSICAL_TIME;
    const EnemyAnimationController* animations = enemy->animationController;
    firstHitTimer = animations != nullptr ? animations->GetScaledAnimationDuration(HitAnim::ANIM_HIT_LIGHT) : 0.0f;
    enemy->RequestAnimation(HitAnim::ANIM_HIT_LIGHT, false);
}

bool EnemyGrabbedState::Update(float dt)
{
    if (!EnemyBaseState::Update(dt))
        return false;
    enemy->physicalTime += dt;
    // The enemy neither attacks nor moves until the light hit has played. Because 0 still passes
    // this test, even a duration of 0 holds it for one Update.
    if (firstHitTimer >= 0.0f)
    {
        firstHitTimer -= dt;
        return true;
    }
    // A yank comes before everything else; otherwise an attack is tried first, and only if none
    // starts does the enemy move towards the player.
    if (yanking)
        UpdateYank(dt);
    else if (!enemy->CheckStartAttack())
    {
        if (const Player* player = Player::singletonPointer)
            enemy->RequestMove(dt, player->GetPosition());
        enemy->CheckStartMove();
    }
    return true;
}

void EnemyGrabbedState::UpdateYank(float dt)
{
    yankTimer -= dt;
    if (yankTimer <= 0.0f)
        yanking = false;
}
