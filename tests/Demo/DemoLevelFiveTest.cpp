// Level 5 run end to end: the title, a save slot's choices, the level select
// and level 5 started from it, the player at the south end of its yard, the
// pause menu's quit back to the title. Run twice side by side: the second
// run must draw the same pictures.

#include "tests/Demo/DemoRun.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

// Named, not anonymous: the demo tests are compiled as one unit.
namespace LevelFive
{

using namespace Demo;

constexpr int LEVEL_FIVE_FRAMES = 500;

// The account's lines from the title to the level, in this order: the slot's
// "Level select", the level select's "Level 5" and its message to the
// level-select logic, the switch, level 5 built and entered, the player at
// its start position.
const char* const LEVEL_SELECT_COURSE[] = {
    "menu SaveSlotMenu shown",
    "menu item SaveSlotMenu|levelSelect sent ShowMenu LevelSelectMenu",
    "menu LevelSelectMenu shown",
    "menu item LevelSelectMenu|level5 selected",
    "menu item LevelSelectMenu|level5 sent SetMode GameZavState;SetLevel 5;StartLevel",
    "switch GameZavState",
    "level 5 Level005 built with 1 sectors",
    "sector loaded A",
    "GameZavState entered (level casts: 9)",
    "player in sector A at (0.00, 0.03, -8.00)",
};

TEST(DemoLevelFiveTest, TheLevelSelectStartsLevelFiveAndItsMiniGamesArePlayed)
{
    RunSetup setup;
    setup.flashFrom = ZAV_DEMO_FLASH;
    const RunPair runs = RunTwice("level5", DemoScript("level5.txt"), LEVEL_FIVE_FRAMES, setup);
    const DemoRun& run = runs.run;
    SCOPED_TRACE(run.output);
    CheckRunsEnded(runs);

    const std::vector<const Event*> course = FindInOrder(run, LEVEL_SELECT_COURSE);
    ASSERT_EQ(course.size(), std::size(LEVEL_SELECT_COURSE));
    EXPECT_EQ(run.Find("level 1 "), nullptr) << "level 1 was never built";
    CheckMenuPicture(run, "level5-select");

    PlayerSeen start;
    ASSERT_TRUE(PlayerIn(run, "yard-start", start));
    EXPECT_NEAR(start.z, -8.0f, 0.05f) << start.line;
    EXPECT_EQ(start.sector, "A") << start.line;
    EXPECT_TRUE(start.onView) << start.line;
    Picture first;
    ASSERT_TRUE(ReadPicture(run.shots / "yard-start.png", first));
    EXPECT_GT(CountDiffering(first), first.width * first.height / 4)
        << "the yard is drawn, not a plain frame";

    // Each step of the level shows something new.
    static const char* const STEPS[] = {"yard-start", "level5-title"};
    ExpectEachPictureDiffers(run, STEPS);

    // The pause menu's quit leads back to the title.
    const Event* quit = run.Find("menu item PauseMenu|quit sent OnQuitToMainMenu", course.back()->seconds);
    ASSERT_NE(quit, nullptr);
    EXPECT_NE(run.Find("MainMenuState entered (level casts: 0)", quit->seconds), nullptr);

    CheckSamePicturesAndClear(runs, {"level5-select", "yard-start", "level5-title"});
}

} // namespace LevelFive
