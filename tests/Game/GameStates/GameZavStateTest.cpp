#include "Game/GameStates/GameZavState.h"

#include "Game/GameSettings.h"
#include "Library/Debug/CallTrace.h"

#include <gtest/gtest.h>

namespace
{

TEST(GameZavStateArchives, TheLevelNumberHasAtLeastTwoDigits)
{
    const struct
    {
        const char* prefix;
        unsigned level;
        const char* name;
    } cases[] = {{"L", 5, "data\\L05.dat"},   {"S", 5, "data\\S05.dat"},    {"L", 12, "data\\L12.dat"},
                 {"S", 12, "data\\S12.dat"},  {"L", 0, "data\\L00.dat"},    {"S", 123, "data\\S123.dat"}};
    for (const auto& c : cases)
        EXPECT_STREQ(GameZavState::GetDataFileName(c.prefix, c.level).c_str(), c.name) << c.prefix << c.level;
}

TEST(GameZavStateUpdate, WhilePausedOnlyTheWorldRunsAndUpdateReturnsFalse)
{
    GameZavState state;
    CallTrace::Clear();
    CallTrace::Enable(true);
    GameSettings::Instance().gamePaused = true;
    const bool result = state.Update(1.0f / 30.0f);
    GameSettings::Instance().gamePaused = false;
    CallTrace::Enable(false);
    EXPECT_FALSE(result);
    EXPECT_EQ(CallTrace::Count("Hud::Update"), 1);
    EXPECT_EQ(state.GetNoControllerCheckFrames(), GameZavState::NO_CONTROLLER_CHECK_FRAMES - 1);
    CallTrace::Clear();
}

} // namespace
