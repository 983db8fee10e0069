#pragma once
// The player's sounds with its footsteps. Least form until the sounds are
// built: nothing plays.

#include "Game/Character/CharacterSoundController.h"

class PlayerSoundController : public CharacterSoundController
{
public:
    void OnLevelExit() {}
};
