#pragma once
// The registry of numbered debug switches: all off in this build, and the
// on-screen switch panel never shows.

#include "Library/Base/Singleton.h"

#include <utility>
#include <vector>

enum CheatGroup
{
    CHEAT_GROUP_GAMEPLAY = 0,
    CHEAT_GROUP_TEMP = 1,
    CHEAT_GROUP_GFX = 2,
    CHEAT_GROUP_DEBUG = 3,
    CHEAT_GROUP_PERFORMANCE = 4,
    CHEAT_GROUP_SOUND = 5,
    CHEAT_GROUP_MARKETING = 6,
    CHEAT_GROUP_TESTER_HELPER = 7,
    CHEAT_GROUP_COUNT = 8,
};

class Cheats : public Singleton<Cheats>
{
public:
    bool CheckCheat(int cheat) const;
    void Update(float dt);
    void SetVisible(bool visible);
    void CleanUp();

    bool isVisible = false;
    float screenPosX = 0.0f;
    float screenPosY = 0.0f;
    int selectedCheat = 0;
    int selectedGroup = 0;
    std::vector<std::pair<int, float>> activatedCheatsTimer;
};
