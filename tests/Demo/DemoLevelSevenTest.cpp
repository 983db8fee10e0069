// Level 7 run end to end: the title, a save slot's choices, the level select
// and level 7 started from it, the player in its court, the pause menu's quit
// back to the title. Run twice side by side: the second run must draw the
// same pictures.

#include "tests/Demo/DemoRun.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

// Named, not anonymous: the demo tests build as one unit.
namespace LevelSeven
{

using namespace Demo;

constexpr int LEVEL_SEVEN_FRAMES = 900;

// The account's lines from the title to the level, in this order: the
// slot's "Level select", the level select's "Level 7" and its messages to
// the level-select logic, the switch, level 7 built and entered, the player
// at its start position.
const char* const LEVEL_SELECT_COURSE[] = {
    "menu SaveSlotMenu shown",
    "menu item SaveSlotMenu|levelSelect sent ShowMenu LevelSelectMenu",
    "menu LevelSelectMenu shown",
    "menu item LevelSelectMenu|level7 selected",
    "menu item LevelSelectMenu|level7 sent SetMode GameZavState;SetLevel 7;StartLevel",
    "switch GameZavState",
    "level 7 Level007 built with 1 sectors",
    "sector loaded A",
    "GameZavState entered (level casts: 9)",
    "player in sector A at (0.00, 0.03, -8.00)",
};

TEST(DemoLevelSevenTest, TheLevelSelectStartsLevelSevenAndItsGhostsAreFought)
{
    RunSetup setup;
    setup.flashFrom = ZAV_DEMO_FLASH;
    const RunPair runs = RunTwice("level7", DemoScript("level7.txt"), LEVEL_SEVEN_FRAMES, setup);
    const DemoRun& run = runs.run;
    SCOPED_TRACE(run.output);
    CheckRunsEnded(runs);

    const std::vector<const Event*> course = FindInOrder(run, LEVEL_SELECT_COURSE);
    ASSERT_EQ(course.size(), std::size(LEVEL_SELECT_COURSE));
    EXPECT_EQ(run.Find("level 1 "), nullptr) << "level 1 was never built";
    CheckMenuPicture(run, "level7-select");

    PlayerSeen start;
    ASSERT_TRUE(PlayerIn(run, "court-start", start));
    EXPECT_NEAR(start.z, -8.0f, 0.05f) << start.line;
    EXPECT_EQ(start.sector, "A") << start.line;
    EXPECT_TRUE(start.onView) << start.line;

    static const char* const STEPS[] = {"level7-select", "court-start", "level7-title"};
    ExpectEachPictureDiffers(run, STEPS);

    // The pause menu's quit leads back to the title, level 7's sound gone with it.
    const Event* quit = run.Find("menu item PauseMenu|quit sent OnQuitToMainMenu", course.back()->seconds);
    ASSERT_NE(quit, nullptr);
    EXPECT_NE(run.Find("sound event ZAV_01/music/MUS_LEVEL02 stopped", quit->seconds), nullptr);
    EXPECT_NE(run.Find("MainMenuState entered (level casts: 0)", quit->seconds), nullptr);

    CheckSamePicturesAndClear(runs, {"level7-select", "court-start", "level7-title"});
}

} // namespace LevelSeven
