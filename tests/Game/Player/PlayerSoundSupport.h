#pragma once
// Gives the player's sound ids the events of a test sound project.

#include "Game/Player/Player.h"
#include "Game/Player/PlayerSoundController.h"
#include "Game/Sound/SoundPresets.h"

#include <initializer_list>
#include <utility>

// Pairs of (sound id, event id); the setting must outlive the player's use of it.
inline void ApplyPlayerSounds(Player& player, SoundSetting& setting,
                              std::initializer_list<std::pair<int, int>> idsAndEvents)
{
    for (const auto& [id, event] : idsAndEvents)
    {
        SoundSetting::CategoryNamePair pair;
        pair.category = id;
        pair.eventId = event;
        setting.events.push_back(pair);
    }
    setting.numEvents = static_cast<int>(setting.events.size());
    player.soundController->ApplySoundSetting(&setting);
}
