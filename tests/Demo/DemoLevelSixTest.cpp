// Level 6 run end to end: the title, a save slot's choices, the level select
// and level 6 started from its "Level 6" button, the player in its yard, the
// truck run won by shaking both controllers, the pause menu's quit back to
// the title. Run twice side by side: the second run
// must draw the same pictures.

#include "tests/Demo/DemoRun.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

// Named, not anonymous: the demo tests build as one unit.
namespace LevelSix
{

using namespace Demo;

constexpr int LEVEL_SIX_FRAMES = 720;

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

// The truck run's course, in this order: the player walks into its box and is
// set on its start, held in the context action while he runs, the run
// succeeds at the path's end and control comes back.
const char* const TRUCK_COURSE[] = {
    "trigger Truck delivered 256 first",
    "mini-game Truck: event 8 value 0, player at (0.00, 0.00, -4.00)",
    "player state context action",
    "picture truck-run: player at (",
    "picture truck-run HUD panels shown: ",
    "mini-game Truck: event 8 value 3, player at (",
    "mini-game Truck: event 8 value 1, player at (",
    "player state movement",
};

// Shaking both controllers 8 times a second runs the path: the run animation
// carries the player up the yard, the shake gesture shows, and the last node
// wins the run well within its allowance.
void CheckTruckRun(const DemoRun& run)
{
    const std::vector<const Event*> events = FindInOrder(run, TRUCK_COURSE);
    ASSERT_EQ(events.size(), std::size(TRUCK_COURSE));
    EXPECT_EQ(run.Find("mini-game Truck: event 8 value 2"), nullptr) << "never failed";
    EXPECT_EQ(run.Find("mini-game Truck: event 8 value 0", events[1]->seconds + 0.01), nullptr) << "run once";
    EXPECT_LT(events[5]->seconds - events[1]->seconds, 4.0) << "the shaking ran, not walked, the path";

    PlayerSeen running, done;
    ASSERT_TRUE(PlayerIn(run, "truck-run", running));
    ASSERT_TRUE(PlayerIn(run, "truck-done", done));
    EXPECT_NE(running.line.find("state context action, sequences mini_running"), std::string::npos)
        << running.line;
    EXPECT_GT(running.z, -4.0f) << running.line;
    EXPECT_LT(running.z, 4.0f) << "short of the path's end: " << running.line;
    EXPECT_NEAR(running.x, 0.0f, 0.1f) << "on the path: " << running.line;
    EXPECT_GE(done.z, 4.0f) << "at the path's end: " << done.line;
    EXPECT_NE(done.line.find("state movement"), std::string::npos) << done.line;
    EXPECT_NE(events[4]->what.find("GestureRight"), std::string::npos) << events[4]->what;
    const Event* after = run.Find("picture truck-done HUD panels shown: ");
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->what.find("Gesture"), std::string::npos) << "the gesture gone: " << after->what;

    // The gesture's pale yellow arrow drawn on the right while he runs, gone after.
    const auto arrow = [](const uint8_t* rgb) { return rgb[0] > 200 && rgb[1] > 180 && rgb[0] - rgb[2] > 50; };
    Picture shaking, still;
    ASSERT_TRUE(ReadPicture(run.shots / "truck-run.png", shaking));
    ASSERT_TRUE(ReadPicture(run.shots / "truck-done.png", still));
    EXPECT_GT(CountPixels(shaking, arrow), 60) << "the shake gesture drawn";
    EXPECT_LT(CountPixels(still, arrow), 5) << "no gesture once the run is over";
}

// The pause menu's quit, then the title again with the level's casts gone.
const char* const QUIT_COURSE[] = {
    "menu PauseMenu shown",
    "menu item PauseMenu|quit sent OnQuitToMainMenu",
    "MainMenuState entered (level casts: 0)",
};

TEST(DemoLevelSixTest, TheLevelSelectStartsLevelSixAndItsMiniGamesArePlayed)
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

    CheckTruckRun(run);

    static const char* const STEPS[] = {"level-select", "level6-start", "truck-run", "truck-done",
                                        "level6-title"};
    ExpectEachPictureDiffers(run, STEPS);

    CheckSamePicturesAndClear(runs, {"level-select", "level6-start", "truck-run", "truck-done", "level6-title"});
}

} // namespace LevelSix
