// Level 2 run end to end: the title, a save slot's choices, the level select
// and level 2 started from it, the player walking up its yard, the pause
// menu's quit back to the title. Run twice side by side: the second run must
// draw the same pictures.

#include "tests/Demo/DemoRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace
{

using namespace Demo;

constexpr int LEVEL_TWO_FRAMES = 700;

// The account's lines from the title to the level, in this order: the slot's
// "Level select", the level select's "Level 2" and its messages to the
// level-select logic, the switch, level 2 built and entered, the player at
// its start position.
const char* const LEVEL_SELECT_COURSE[] = {
    "menu SaveSlotMenu shown",
    "menu item SaveSlotMenu|levelSelect selected",
    "menu item SaveSlotMenu|levelSelect sent ShowMenu LevelSelectMenu",
    "menu LevelSelectMenu shown",
    "menu item LevelSelectMenu|level1 selected",
    "menu item LevelSelectMenu|level2 selected",
    "menu item LevelSelectMenu|level2 sent SetMode GameZavState;SetLevel 2;StartLevel",
    "switch GameZavState",
    "music switch to ZAV_01/music/MUS_LEVEL02",
    "level 2 Level002 built with 1 sectors",
    "sector loaded A",
    "GameZavState entered (level casts: 9)",
    "player in sector A at (0.00, 0.03, -6.00)",
    "sound event ZAV_01/level02/AMB_LEVEL02 started",
};

TEST(DemoLevelTwoTest, TheLevelSelectStartsLevelTwoAndItsYardIsWalked)
{
    RunSetup setup;
    setup.flashFrom = ZAV_DEMO_FLASH;
    const RunPair runs = RunTwice("level2", DemoScript("level2.txt"), LEVEL_TWO_FRAMES, setup);
    const DemoRun& run = runs.run;
    SCOPED_TRACE(run.output);
    CheckRunsEnded(runs);

    double at = 0.0;
    for (const char* line : LEVEL_SELECT_COURSE)
    {
        const Event* event = run.Find(line, at);
        ASSERT_NE(event, nullptr) << "after " << at << " s: " << line;
        at = event->seconds;
    }
    EXPECT_EQ(run.Find("menu item SaveSlotMenu|newGame sent"), nullptr) << "the level select, not a new game";
    EXPECT_EQ(run.Find("level 1 "), nullptr) << "level 1 was never built";
    CheckMenuPicture(run, "level-select");

    // Up the yard: the player walked along +z from his start, stayed in A,
    // and the yard's pictures show it.
    PlayerSeen start, walked;
    ASSERT_TRUE(PlayerIn(run, "yard-start", start));
    ASSERT_TRUE(PlayerIn(run, "yard-walk", walked));
    EXPECT_NEAR(start.z, -6.0f, 0.05f) << start.line;
    EXPECT_GT(walked.z, start.z + 2.0f) << walked.line;
    EXPECT_LT(walked.z, 6.0f) << "short of the block: " << walked.line;
    for (const PlayerSeen* seen : {&start, &walked})
    {
        EXPECT_EQ(seen->sector, "A") << seen->line;
        EXPECT_TRUE(seen->onView) << seen->line;
    }
    Picture first, second;
    ASSERT_TRUE(ReadPicture(run.shots / "yard-start.png", first));
    ASSERT_TRUE(ReadPicture(run.shots / "yard-walk.png", second));
    EXPECT_GT(CountDiffering(first), first.width * first.height / 4)
        << "the yard is drawn, not a plain frame";
    EXPECT_GT(CountDiffering(second, &first), second.width * second.height / 20) << "the walk moved the view";

    // Level 2's sound goes with it when the pause menu's quit leads to the title.
    const Event* quit = run.Find("menu item PauseMenu|quit sent OnQuitToMainMenu", at);
    ASSERT_NE(quit, nullptr);
    for (const char* event : {"ZAV_01/music/MUS_LEVEL02", "ZAV_01/level02/AMB_LEVEL02"})
        EXPECT_NE(run.Find(std::string("sound event ") + event + " stopped", quit->seconds), nullptr)
            << event;
    EXPECT_NE(run.Find("MainMenuState entered (level casts: 0)", quit->seconds), nullptr);
    Picture title;
    EXPECT_TRUE(ReadPicture(run.shots / "level2-title.png", title));

    CheckSamePicturesAndClear(runs, {"level-select", "yard-start", "yard-walk", "level2-title"});
}

} // namespace
