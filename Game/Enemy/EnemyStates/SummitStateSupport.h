#pragma once
// What the summit boss's states share: the boss's class tuning, the length
// of a clip, and its sounds, fired where distance does not matter or started
// so that they can be stopped.

#include "Game/Character/CharacterSoundController.h"
#include "Game/Enemy/Enemy.h"
#include "Game/Enemy/EnemyClassParameters.h"
#include "Game/Enemy/EnemySettings.h"
#include "Game/Enemy/EnemyStates/EnemyStateSounds.h"
#include "Game/Enemy/EnemyUtil.h"
#include "Game/Enemy/SummitBoss.h"

namespace SummitStates
{
inline float Tuning(const Enemy* enemy, EnemyClassParameter which)
{
    const EnemyClassParameters* parameters = EnemySettings::Instance().GetClassParameters(enemy);
    return parameters != nullptr ? parameters->GetFloat(which) : 0.0f;
}

// The clip's length at its speed; 0 without a figure.
inline float ClipLength(const Enemy* enemy, EnemyAnimationController::AnimationId id)
{
    return enemy->animationController != nullptr ? enemy->animationController->GetScaledAnimationDuration(id) : 0.0f;
}

inline void FireFar(Enemy* enemy, const char* sound)
{
    EnemyStateSounds::PlayAt(enemy->soundController, sound, SummitBoss::FAR_POSITION);
}

inline void StartSound(Enemy* enemy, const char* sound)
{
    if (enemy->soundController != nullptr)
        enemy->soundController->PlaySound(EnemyStateSounds::IdOf(sound), false, 1.0f);
}

// Fades a started sound out.
inline void StopSound(Enemy* enemy, const char* sound, float fadeTime)
{
    if (enemy->soundController != nullptr)
        enemy->soundController->StopSound(EnemyStateSounds::IdOf(sound), fadeTime);
}
} // namespace SummitStates
