/*
 * Switches on the particle elements attached to one enemy and plays the animation that goes with
 * the chosen effect. Init collects the elements through their bone jointers, Update switches them
 * off when a one-off animation has ended, and Exit drops them. The list holds plain pointers to
 * elements that can be deleted meanwhile, so the state listens for deletions while the list has
 * entries.
 */
#include "Game/Enemy/EnemyStates/EnemyParticleTestingState.h"

#include "Game/Enemy/Enemy.h"
#include "Game/GameElements/ParticleBoneJointer.h"
#include "Library/GameElements/GeParticleSystem.h"
#include "Library/GameElements/GameElement.h"
#include "Library/Main/GameElementContainer.h"

#include <algorithm>

EnemyParticleTestingState::~EnemyParticleTestingState()
{
    StopListening();
}

EnemyAnimationController::AnimationId EnemyParticleTestingState::PreviewAnimation() const
{
    switch (state)
    {
    case STATE_DEATH:
        return EnemyAnimationController::ANIM_DEATH;
    case STATE_TELEPORT_IN:
        return EnemyAnimationController::ANIM_TELEPORT_IN;
    case STATE_TELEPORT_OUT:
        return EnemyAnimationController::ANIM_TELEPORT_OUT;
    default:
        return EnemyAnimationController::ANIM_IDLE;
    }
}

void EnemyParticleTestingState::Init(StateSwitchParameters)
{
    // Clears what an earlier entry left, so elements are not collected twice.
    Forget();
    const GameElementContainer& elements = GameElementContainer::Instance();
    for (unsigned i = 0; i < elements.GetGameElementsCount(); ++i)
    {
        const auto* jointer = dynamic_cast<const ParticleBoneJointer*>(elements.GetGameElement(i));
        if (jointer == nullptr)
            continue;
        GameElement* particles = jointer->GetParticleSystemElement();
        if (jointer->GetCharacterElement() == enemy && particles != nullptr)
            particleSystems.push_back(particles);
    }
    if (!particleSystems.empty())
        StartListening();
    ActivateParticles(true);
    enemy->RequestAnimation(PreviewAnimation(), true);
    timePassed = 0.0f;
}

bool EnemyParticleTestingState::Update(float dt)
{
    timePassed += dt;
    // Death and teleport effects end with their animation, or at once without an animation
    // controller. Other effects run until Exit.
    if ((state == STATE_DEATH || state == STATE_TELEPORT_IN || state == STATE_TELEPORT_OUT) &&
        (enemy->animationController == nullptr ||
         !enemy->animationController->IsAnimationPlaying(PreviewAnimation())))
        ActivateParticles(false);
    return EnemyBaseState::Update(dt);
}

void EnemyParticleTestingState::Exit(StateSwitchParameters)
{
    Forget();
}

void EnemyParticleTestingState::ActivateParticles(bool on)
{
    for (GameElement* element : particleSystems)
        element->SetActive(on);
}

void EnemyParticleTestingState::OnGameElementDeleted(GameElement* element)
{
    // The pointer must go before the element does, or a later ActivateParticles would call into a
    // deleted object.
    particleSystems.erase(std::remove(particleSystems.begin(), particleSystems.end(), element),
                          particleSystems.end());
    if (particleSystems.empty())
        StopListening();
}

void EnemyParticleTestingState::Forget()
{
    // Switching off needs the list, so it comes before the clear.
    ActivateParticles(false);
    particleSystems.clear();
    StopListening();
}
