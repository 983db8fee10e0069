// Level 6 run end to end: the title, a save slot's choices, the level select
// and level 6 started from its "Level 6" button, the player in its yard, the
// pause menu's quit back to the title. Run twice side by side: the second run
// must draw the same pictures.

#include "tests/Demo/DemoRun.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

// Named, not anonymous: the demo tests build as one unit.
namespace LevelSix
{

using namespace Demo;

constexpr int LEVEL_SIX_FRAMES = 560;

// The account's lines from the title to the level, in this order: the slot's
// "Level select", the level select's "Level 6" and its message to the
// level-select logic, the switch, level 6 built and entered, the player at its
// start position.
const char* const LEVEL_SELECT_COURSE[] = {
    "menu SaveSlotMenu shown",
    "menu item SaveSlotMenu|levelSelect sent ShowMenu LevelSelectMenu",
    "menu LevelSelectMenu shown",
    "menu item LevelSelectMenu|level6 selected",
    "menu item LevelSelectMenu|level6 sent SetMode GameZavState;SetLevel 6;StartLevel",
    "switch GameZavState",
    "level 6 Level006 built with 1 sectors",
    "sector loaded A",
    "GameZavState entered (level casts: ",
    "player in sector A at (0.00, 0.03, -6.00)",
};

// The pause menu's quit, then the title again with the level's casts gone.
const char* const QUIT_COURSE[] = {
    "menu PauseMenu shown",
    "menu item PauseMenu|quit sent OnQuitToMainMenu",
    "MainMenuState entered (level casts: 0)",
};

TEST(DemoLevelSixTest, TheLevelSelectStartsLevelSixAndItsQuitLeadsToTheTitle)
{
    RunSetup setup;
    setup.flashFrom = ZAV_DEMO_FLASH;
    const RunPair runs = RunTwice("level6", DemoScript("level6.txt"), LEVEL_SIX_FRAMES, setup);
    const DemoRun& run = runs.run;
    SCOPED_TRACE(run.output);
    CheckRunsEnded(runs);

    const std::vector<const Event*> course = FindInOrder(run, LEVEL_SELECT_COURSE);
    ASSERT_EQ(course.size(), std::size(LEVEL_SELECT_COURSE));
    EXPECT_EQ(run.Find("level 1 "), nullptr) << "level 1 was never built";
    CheckMenuPicture(run, "level-select");

    PlayerSeen start;
    ASSERT_TRUE(PlayerIn(run, "level6-start", start));
    EXPECT_EQ(start.sector, "A") << start.line;
    EXPECT_NEAR(start.z, -6.0f, 0.05f) << start.line;
    EXPECT_TRUE(start.onView) << start.line;

    EXPECT_EQ(FindInOrder(run, QUIT_COURSE, course.back()->seconds).size(), std::size(QUIT_COURSE));

    static const char* const STEPS[] = {"level-select", "level6-start", "level6-title"};
    ExpectEachPictureDiffers(run, STEPS);

    CheckSamePicturesAndClear(runs, {"level-select", "level6-start", "level6-title"});
}

} // namespace LevelSix
