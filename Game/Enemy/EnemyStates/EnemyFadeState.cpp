/*
 * Plays an enemy's appearance or disappearance and then picks the state that follows. Init chooses
 * the direction from the switch info, InitFadeIn or InitFadeOut sets the first timer, and Update
 * runs through STATE_ANIMATION and STATE_FADING until ChooseNextState hands over to teleport, idle
 * or movement. The fadeIn flag ties the parts together: it selects the particle effect, the moment
 * of the flash and the direction of the swirl. Because cloned particles are returned under the
 * effect that fadeIn names, they must be released before the flag changes.
 */
#include "Game/Enemy/EnemyStates/EnemyFadeState.h"
#include "Game/Enemy/EnemyStates/EnemyStateSounds.h"

#include "Game/Character/CharacterSoundController.h"
#include "Game/Enemy/Enemy.h"
#include "Game/Enemy/EnemyClassParameters.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Enemy/EnemyParameters.h"
#include "Game/Enemy/EnemyPath.h"
#include "Game/Enemy/EnemySettings.h"
#include "Game/Enemy/EnemyUtil.h"
#include "Game/Player/Player.h"
#include "Game/Player/PlayerSoundController.h"
#include "Library/Debug/Debug.h"
#include "Library/GameElements/GeParticleSystem.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Math/Math.h"
#include "Library/ParticleSystem/Emitter/VectorEmitter.h"
#include "Library/ParticleSystem/Emitter/VectorEmitterFactory.h"
#include "Library/ParticleSystem/FastParticleSystem.h"

#include <algorithm>
#include <cmath>

namespace
{
using AnimId = EnemyAnimationController::AnimationId;

EnemyClassParameters* FadeTuningOf(const Enemy* enemy)
{
    return EnemySettings::Instance().GetClassParameters(enemy);
}

bool IsFadeOut(FadeOption option)
{
    return option == FADE_OUT || option == FADE_OUT_WALL || option == FADE_OUT_ATTACK;
}
} // namespace

EnemyFadeState::~EnemyFadeState()
{
    ReleaseParticles();
}

// Leaves the emitter null and the particle list empty, so Init, Exit and the destructor can each
// call it without releasing anything twice.
void EnemyFadeState::ReleaseParticles()
{
    if (emitter != nullptr)
    {
        VectorEmitterFactory::Delete(emitter);
        emitter = nullptr;
    }
    if (!particles.empty())
        MultiParticleSystemEffects::Instance().RemoveCloneWhenDone(particles, GetEffect());
    particles.clear();
}

MultiParticleSystemEffects::Effects EnemyFadeState::GetEffect() const
{
    return fadeIn ? MultiParticleSystemEffects::EFFECT_ENEMY_TELEPORT_IN
                  : MultiParticleSystemEffects::EFFECT_ENEMY_TELEPORT_OUT;
}

void EnemyFadeState::Init(StateSwitchParameters parameters)
{
    // Either flag skips animation, particles and flash; the next Update makes the enemy opaque and
    // starts it moving. The first-appearance flag is cleared here and so covers one fade, while
    // the suppress flag stays set. The other members keep old values, which Update does not read
    // on this route.
    EnemyParameters& values = *enemy->parameters;
    if (values.GetBool(ENEMY_PARAM_SUPPRESS_FADING_AND_TELEPORT) || values.GetBool(ENEMY_PARAM_NO_TELEPORT_ON_FIRST_APPEAR))
    {
        currentState = STATE_INSTANT_FADE;
        values.SetValue(ENEMY_PARAM_NO_TELEPORT_ON_FIRST_APPEAR, false);
        return;
    }
    const auto* info = dynamic_cast<const EnemyFadeSwitchInfo*>(parameters.info);
    const EnemyFadeSwitchInfo fallback;
    if (info == nullptr)
        info = &fallback;
    // Has to come before fadeIn is assigned below, or clones left from a previous fade would go
    // back under the wrong effect.
    ReleaseParticles();
    useTeleportAnims = info->useTeleportAnim;
    currentState = STATE_ANIMATION;
    fadeMode = info->fademode;
    if (IsFadeOut(fadeMode))
    {
        EnemyManager::Instance().ChangeActiveEnemy(enemy);
        enemy->forcedActiveEnemy = true;
        useAttackRange = info->useAttackRange;
        teleportInFrontOfPlayer = info->teleportInFrontOfPlayer;
        fadeIn = false;
        InitFadeOut(fadeMode);
        enemy->fadedIn = false;
    }
    else
    {
        enemy->fadedIn = true;
        fadeIn = true;
        // The hit state compares this sum with a limit to decide whether the enemy vanishes, so an
        // appearance starts counting afresh.
        values.SetValue(ENEMY_PARAM_DAMAGE_TAKEN, 0.0f);
        if (values.GetBool(ENEMY_PARAM_FADEIN_INSTANTLY))
        {
            currentState = STATE_FINISHED;
            timer = 0.0f;
            enemy->fader.SetFade(1.0f);
            enemy->CheckStartMove();
            if (const Player* player = Player::singletonPointer)
                EnemyUtil::FaceGhostToTarget(enemy, 0.0f, true, player->GetPosition());
        }
        else
            InitFadeIn(fadeMode);
    }
    teleportOnFadeOut = info->teleportOnFadeOut;
    teleportToOrigin = info->teleportToOrigin;
    MultiParticleSystemEffects::Instance().CloneEffect(particles, GetEffect());
    emitter = VectorEmitterFactory::CreateCircleEmitter(enemy->GetPosition(), 0.0f);
    emitterTime = 0.0f;
    particlesEmitted = false;
}

void EnemyFadeState::InitFadeIn(FadeOption option)
{
    const Player* player = Player::singletonPointer;
    const EnemyPath* path = enemy->enemyPath;
    if (path != nullptr && enemy->parameters->GetBool(ENEMY_PARAM_ATTACHED_TO_PATH))
    {
        const int nearest = path->GetNearestPathPoint(enemy->GetPosition());
        if (nearest >= 0)
            EnemyUtil::FaceGhostToTarget(enemy, 0.0f, true, path->GetSubPosition(static_cast<unsigned>(nearest)));
    }
    else if (player != nullptr)
        EnemyUtil::FaceGhostToTarget(enemy, 0.0f, true, player->GetPosition());
    const EnemyClassParameters* tuning = FadeTuningOf(enemy);
    enemy->yOffset = 0.0f;
    if (const GrannyModel* model = enemy->GetModel(); model != nullptr && model->IsVdaEnabled())
        enemy->SetPosition(enemy->GetPosition() + Vector3(0.0f, tuning->GetFloat(PARAM_TELEPORT_START_Y_OFFSET), 0.0f));
    if (enemy->fader.GetRequestedValue() == 0.0f)
    {
        EnemyStateSounds::PlayAt(enemy->soundController, "en_approach", enemy->GetPosition());
        if (player != nullptr)
            EnemyStateSounds::PlayAt(player->soundController, "in_ghost_appearance", player->GetPosition());
    }
    const float fadeTime = enemy->GetFadeTime();
    if (useTeleportAnims)
    {
        AnimId animation = EnemyAnimationController::ANIM_TELEPORT_IN;
        float time = tuning->GetFloat(PARAM_RETREAT_TIME);
        if (option == FADE_IN_WALL)
            animation = EnemyAnimationController::ANIM_WALL_LEAVE;
        else if (option == FADE_IN_ATTACK)
        {
            animation = EnemyAnimationController::ANIM_FAST_TELEPORT_IN;
            time = tuning->GetFloat(PARAM_RETREAT_RAPID_TIME);
        }
        StartAnimationWithTimeScale(animation, time);
        // The animation phase stops short by the fade time because STATE_FADING fills the rest:
        // 1.0 s of animation with a 0.3 s fade gives 0.7 s here and 0.3 s there. If the fade is
        // longer than the animation, the clamp to 0 makes the next Update go straight to
        // STATE_FADING.
        timer = std::max(time - fadeTime, 0.0f);
    }
    else
    {
        enemy->fader.FadeTo(1.0f, fadeTime);
        timer = fadeTime;
    }
}

void EnemyFadeState::InitFadeOut(FadeOption option)
{
    const EnemyClassParameters* tuning = FadeTuningOf(enemy);
    if (useTeleportAnims)
    {
        AnimId animation = EnemyAnimationController::ANIM_TELEPORT_OUT;
        float time = tuning->GetFloat(PARAM_RETREAT_TIME);
        if (option == FADE_OUT_WALL)
        {
            animation = EnemyAnimationController::ANIM_WALL_ENTER;
            time = tuning->GetFloat(PARAM_RETREAT_WALL_TIME);
        }
        else if (option == FADE_OUT_ATTACK)
        {
            animation = EnemyAnimationController::ANIM_FAST_TELEPORT_OUT;
            time = tuning->GetFloat(PARAM_RETREAT_RAPID_TIME);
        }
        StartAnimationWithTimeScale(animation, time);
        timer = std::max(time - enemy->GetFadeTime(), 0.0f);
    }
    else
    {
        enemy->fader.FadeTo(0.0f, enemy->GetFadeTime());
        timer = 0.0f;
    }
    if (std::fabs(enemy->fader.GetRequestedValue()) <= Math::FLOAT_EPSILON)
        EnemyStateSounds::PlayAt(enemy->soundController, "en_retreat", enemy->GetPosition());
}

// Gives the longest wait inside the inner radius, none from the outer radius on, and a straight
// line between. With inner 2, outer 6 and a longest wait of 4 s, a distance of 3 gives 4 * (1 -
// 1/4) = 3 s.
float EnemyFadeState::GetAppearWait() const
{
    const EnemyClassParameters* tuning = FadeTuningOf(enemy);
    const float inner = tuning->GetFloat(PARAM_APPEAR_WAIT_RADIUS_INNER);
    const float outer = tuning->GetFloat(PARAM_APPEAR_WAIT_RADIUS_OUTER);
    const float longest = tuning->GetFloat(PARAM_APPEAR_WAIT_TIME_INNER);
    const float distance = std::sqrt(std::max(enemy->parameters->GetFloat(ENEMY_PARAM_PLAYER_DISTANCE_SQR), 0.0f));
    if (distance < inner)
        return longest;
    if (distance < outer && outer > inner)
        return longest * (1.0f - (distance - inner) / (outer - inner));
    return 0.0f;
}

// The order of the tests is a priority: a vanished enemy whose player centre distance exceeds its
// reach goes idle even if a teleport was requested; then come the teleport, the wait and, last,
// moving.
void EnemyFadeState::ChooseNextState()
{
    const float reach = enemy->parameters->GetFloat(ENEMY_PARAM_MAX_MOVE_DISTANCE);
    if (!fadeIn && enemy->parameters->GetFloat(ENEMY_PARAM_PLAYER_CENTER_DISTANCE_SQR) > reach * reach)
    {
        enemy->SetState(EnemyStateMachine::STATE_IDLE, nullptr);
        return;
    }
    if (teleportOnFadeOut)
    {
        auto* info = new EnemyTeleportSwitchInfo;
        info->stayInAttackRange = useAttackRange;
        info->teleportInFrontOfPlayer = teleportInFrontOfPlayer;
        info->teleportToOrigin = teleportToOrigin;
        enemy->SetState(EnemyStateMachine::STATE_TELEPORT, info);
        return;
    }
    // The attack-range option cancels the pause. Init assigns useAttackRange for fade-outs only,
    // so a fade-in sees the value left by this object's last fade-out.
    const float wait = GetAppearWait();
    if (wait > 0.0f && !useAttackRange)
    {
        auto* info = new EnemyIdleSwitchInfo;
        info->idleTime = wait;
        info->facePlayer = true;
        enemy->SetState(EnemyStateMachine::STATE_IDLE, info);
    }
    else
        enemy->CheckStartMove();
}

bool EnemyFadeState::Update(float dt)
{
    if (currentState == STATE_INSTANT_FADE)
    {
        enemy->fader.SetFade(1.0f);
        enemy->fadedIn = true;
        enemy->CheckStartMove();
        return true;
    }
    timer -= dt;
    switch (currentState)
    {
    case STATE_ANIMATION:
        if (timer <= 0.0f)
        {
            // A disappearing enemy flashes and is hidden before the swirl, while an appearing one
            // flashes and turns opaque after it, so the flash covers the moment the model goes or
            // comes.
            if (!fadeIn)
            {
                DoFlash();
                enemy->fader.SetFade(0.0f);
            }
            timer = enemy->GetFadeTime();
            currentState = STATE_FADING;
        }
        break;
    case STATE_FADING:
        if (timer > 0.0f)
            UpdateParticles(dt);
        else
        {
            currentState = STATE_FINISHED;
            if (fadeIn)
            {
                DoFlash();
                enemy->fader.SetFade(1.0f);
            }
            ChooseNextState();
        }
        break;
    case STATE_FINISHED: enemy->CheckStartMove(); break;
    case STATE_INSTANT_FADE: break;
    }
    return EnemyBaseState::Update(dt);
}

void EnemyFadeState::UpdateParticles(float dt)
{
    // Wall fades have no swirl. The size test makes each index up to FLASH_SYSTEM valid, so the
    // loops below can use the four swirl entries without checking again.
    if (emitter == nullptr || particles.size() <= FLASH_SYSTEM || fadeMode == FADE_OUT_WALL || fadeMode == FADE_IN_WALL)
        return;
    const Vector3 centre = enemy->GetEntityPosition();
    // The cast holds because Init creates the emitter with CreateCircleEmitter.
    auto* circle = static_cast<CircleEmitter*>(emitter);
    circle->SetRadius(fadeIn ? SWIRL_RADIUS_IN : SWIRL_RADIUS_OUT);
    if (!particlesEmitted)
    {
        circle->SetPosition(centre);
        circle->filled = true;
        circle->height = SWIRL_HEIGHT;
        for (unsigned i = 0; i < SWIRL_SYSTEMS; ++i)
            if (FastParticleSystem* system = particles[i]->GetParticleSystem())
                system->EmitParticles(system->GetNumParticles(), emitter);
        particlesEmitted = true;
    }
    for (unsigned i = 0; i < SWIRL_SYSTEMS; ++i)
    {
        FastParticleSystem* system = particles[i]->GetParticleSystem();
        if (system == nullptr || system->particles == nullptr)
            continue;
        for (unsigned p = 0; p < system->GetNumParticles(); ++p)
        {
            FastParticle& particle = system->particles[p];
            if (particle.timer <= 0.0f)
                continue;
            const float dx = particle.positionX - centre.x;
            const float dz = particle.positionZ - centre.z;
            if (fadeIn)
            {
                // The pull grows with distance, like a spring towards the centre: at 2 units out
                // and a dt of 0.1, the velocity changes by 2 * 4 * 0.1 = 0.8 inwards.
                particle.velocityX += dx * (-SWIRL_PULL * dt);
                particle.velocityZ += dz * (-SWIRL_PULL * dt);
            }
            else
            {
                // Dividing by the length makes the push equally strong at any distance: 20 * 0.1 =
                // 2 outwards for a dt of 0.1. A particle exactly on the axis has no direction and
                // is left alone, which also avoids dividing by zero.
                const float length = std::sqrt(dx * dx + dz * dz);
                if (length > 0.0f)
                {
                    particle.velocityX += dx / length * SWIRL_PUSH * dt;
                    particle.velocityZ += dz / length * SWIRL_PUSH * dt;
                }
            }
        }
    }
}

void EnemyFadeState::DoFlash()
{
    if (particles.size() <= FLASH_SYSTEM)
        return;
    FastParticleSystem* system = particles[FLASH_SYSTEM]->GetParticleSystem();
    if (system == nullptr)
        return;
    VectorEmitter* first = system->positionEmitter.Get(0);
    if (first == nullptr)
    {
        system->EmitParticles(system->GetNumParticles(), nullptr);
        return;
    }
    // The emitter's own position serves as an offset from the enemy, so it is moved for this burst
    // and put back. Without the restore the shifts would add up: offset 1 with the enemy at 5
    // emits at 6, and the next flash would emit at 11.
    const Vector3 was = first->GetPosition();
    first->SetPosition(was + enemy->GetEntityPosition());
    system->EmitParticles(system->GetNumParticles(), nullptr);
    first->SetPosition(was);
}

void EnemyFadeState::Exit(StateSwitchParameters parameters)
{
    ReleaseParticles();
    // A hit can cut a fade short, and without this the enemy would take it while still half
    // visible. Other following states get no such correction, so a teleport after a fade-out keeps
    // the enemy hidden.
    if (parameters.state == EnemyStateMachine::STATE_HIT && (!enemy->fadedIn || enemy->fader.GetValue() < 0.8f))
    {
        Error("HIT WHILE FADING!\n");
        enemy->fadedIn = true;
        enemy->fader.FadeTo(1.0f, HIT_APPEAR_TIME);
    }
}
