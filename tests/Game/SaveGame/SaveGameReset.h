#pragma once
// The save-game manager as the program starts it: no slots read, no status,
// counters at zero, its file system made afresh.

#include "Game/SaveGame/SaveGameManager.h"

inline void ResetSaveGames()
{
    SaveGameManager& saves = SaveGameManager::Instance();
    saves.Exit();
    for (ProfileInfo& profile : saves.profiles)
        profile.Reset();
    saves.currentProfile = -1;
    saves.status = SaveGameManager::STATUS_OK;
    saves.blocksNeeded = 0;
    saves.profileToUse = -1;
    saves.isLoadingFromSaveData = false;
    saves.virtualTimeStamp = 0;
    saves.Init();
}
