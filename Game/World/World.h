#pragma once
// The world holds the one loaded level and the sky dome. Least form until the
// world is built: the active level, the loaded level's number and its display
// name, and the one-time set-up calls the game makes.

#include "Library/Base/Singleton.h"
#include "Library/Util/String.h"

class Level;

class World : public Singleton<World>
{
public:
    // The level number of "no level loaded".
    static constexpr unsigned emptyLevelId = 0xFFFFFFFFu;

    void Init();
    void Exit();
    // The display name of a level (text 60000 + its number).
    String GetLevelText(unsigned levelId) const;
    // The resource manager could not place streaming data: frees what it can.
    void OnStreamingAllocFailed();

    // The loaded level, null when none.
    Level* activeLevel = nullptr;
    unsigned currentLevelId = emptyLevelId;
};
