#pragma once
// Named character sounds the enemy states play at a character's position.

#include "Game/Character/CharacterSoundController.h"
#include "Library/Math/Vector3.h"

#include <cstring>

namespace EnemyStateSounds
{
// -1 for a name that is no sound id.
inline int IdOf(const char* name)
{
    for (int id = 0; id < CharacterSoundController::SOUND_ID_COUNT; ++id)
        if (std::strcmp(CharacterSoundController::soundIdNames[id], name) == 0)
            return id;
    return -1;
}

// At full volume, not followed; nothing without a controller.
inline void PlayAt(CharacterSoundController* controller, const char* name, const Vector3& position)
{
    if (controller != nullptr)
        controller->PlaySoundWithoutControl(IdOf(name), position, 1.0f, false);
}
} // namespace EnemyStateSounds
