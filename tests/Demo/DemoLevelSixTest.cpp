// Level 6 run end to end: the title, a save slot's choices, the level select
// and level 6 started from its "Level 6" button, the player in its yard, the
// truck run won by shaking both controllers, the pause menu's quit back to
// the title. Run twice side by side: the second run
// must draw the same pictures.

#include "tests/Demo/DemoLevelSix.h"
#include "tests/Demo/DemoRun.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

// Named, not anonymous: the demo tests build as one unit.
namespace LevelSix
{

using namespace Demo;

constexpr int LEVEL_SIX_FRAMES = 1200;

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

// The shadow ritual's course, in this order: its A prompt where the truck run
// ended, A starts it, the pictures of its beats and of its miss, the progress
// held at 90 % until the cycle ends, the ritual won and over.
const char* const RITUAL_COURSE[] = {
    "picture ritual-prompt HUD panels shown: ButtonA",
    "mini-game Shadow: event 8 value 0, player at (",
    "player state context action",
    "picture ritual-beats HUD panels shown: ",
    "picture ritual-miss HUD panels shown: ",
    "shadow ritual Shadow: made it: the progress held until the cycle ends",
    "mini-game Shadow: event 8 value 3, player at (",
    "mini-game Shadow: event 8 value 1, player at (",
    "player state movement",
    "picture ritual-won HUD panels shown: ",
};

// The progress the account gives after a strike in rhythm; -1 if none.
float ProgressIn(const Event& event)
{
    float progress = -1.0f, needed = 0.0f;
    return std::sscanf(event.what.c_str(), "shadow ritual Shadow: in rhythm, progress %f of %f", &progress,
                       &needed) == 2
               ? progress
               : -1.0f;
}

// Strikes on the beat raise the progress, the strike off it and the beat it
// spoils add nothing; the world darkens with the progress and clears once
// the ritual is won.
void CheckShadowRitual(const DemoRun& run)
{
    const std::vector<const Event*> events = FindInOrder(run, RITUAL_COURSE);
    ASSERT_EQ(events.size(), std::size(RITUAL_COURSE));
    EXPECT_NE(events[0]->what.find("text \"Pray\""), std::string::npos) << events[0]->what;
    // Each strike on the ritual's clock, within a frame or two of the script's
    // time: on the beats at 2, 4, 6, 12 and 14 s, off them at 9 s.
    std::vector<const Event*> struck;
    for (const Event& event : run.events)
        if (event.what.starts_with("shadow ritual Shadow: Nunchuk struck at "))
            struck.push_back(&event);
    const struct
    {
        float at;
        bool onTheBeat;
    } strikes[] = {{2.0f, true}, {4.0f, true}, {6.0f, true}, {9.0f, false}, {12.0f, true}, {14.0f, true}};
    ASSERT_EQ(struck.size(), std::size(strikes));
    for (size_t i = 0; i < std::size(strikes); ++i)
    {
        const std::string& what = struck[i]->what;
        float at = 0.0f;
        ASSERT_EQ(std::sscanf(what.c_str(), "shadow ritual Shadow: Nunchuk struck at %f", &at), 1) << what;
        EXPECT_NEAR(at, strikes[i].at, 0.1f) << what;
        EXPECT_NE(what.find(strikes[i].onTheBeat ? ", on the beat" : ", off the beat"), std::string::npos) << what;
    }
    EXPECT_GT(struck[0]->seconds, events[1]->seconds);
    EXPECT_LT(struck[2]->seconds, events[4]->seconds) << "the beats' picture before the miss";
    EXPECT_GT(struck[3]->seconds, events[3]->seconds);
    EXPECT_LT(struck[3]->seconds, events[4]->seconds) << "the miss before its picture";
    EXPECT_EQ(run.Find("mini-game Shadow: event 8 value 2"), nullptr) << "never failed";
    // The turning remote comes into rhythm before the strikes count.
    const Event* turning = run.Find("shadow ritual Shadow: the Wii Remote in rhythm at ", events[1]->seconds);
    ASSERT_NE(turning, nullptr);
    EXPECT_LT(turning->seconds, struck[1]->seconds);
    // The progress after each strike: rising with the beats, standing still
    // from the miss until the beats are kept again.
    std::vector<std::pair<double, float>> progress;
    for (const Event& event : run.events)
        if (ProgressIn(event) >= 0.0f)
            progress.emplace_back(event.seconds, ProgressIn(event));
    ASSERT_GE(progress.size(), 4u);
    for (size_t i = 1; i < progress.size(); ++i)
        EXPECT_GT(progress[i].second, progress[i - 1].second) << "at " << progress[i].first << " s";
    for (const auto& [seconds, value] : progress)
        EXPECT_FALSE(seconds > struck[3]->seconds - 0.5 && seconds < struck[4]->seconds - 0.01)
            << "no progress from the miss to the next beat kept: " << value << " at " << seconds << " s";
    EXPECT_GE(progress.back().second, 0.9f * 7.0f) << "90 % of the time needed";

    // The view darkens as the progress grows; the won ritual clears it.
    Picture prompt, beats, miss, won;
    ASSERT_TRUE(ReadPicture(run.shots / "ritual-prompt.png", prompt));
    ASSERT_TRUE(ReadPicture(run.shots / "ritual-beats.png", beats));
    ASSERT_TRUE(ReadPicture(run.shots / "ritual-miss.png", miss));
    ASSERT_TRUE(ReadPicture(run.shots / "ritual-won.png", won));
    const auto light = [](const uint8_t* rgb) { return rgb[0] + rgb[1] + rgb[2] > 450; };
    const int open = CountPixels(prompt, light);
    EXPECT_GT(open, prompt.width * prompt.height / 5) << "the yard's snow in daylight";
    EXPECT_LT(CountPixels(beats, light), open / 2) << "darker with the progress";
    EXPECT_LT(CountPixels(miss, light), CountPixels(beats, light) + 50) << "no lighter after the miss";
    EXPECT_GT(CountPixels(won, light), open * 3 / 4) << "the screen clear once won";
    // The Wii Remote's turn shown on the right, the Nunchuk's strike on the left.
    EXPECT_NE(events[3]->what.find("GestureRight (880, 360, 64 x 64) alpha 1.00"), std::string::npos)
        << events[3]->what;
    EXPECT_NE(events[4]->what.find("GestureLeft (80, 360, 64 x 64)"), std::string::npos) << events[4]->what;
}


TEST(DemoLevelSixTest, TheLevelSelectStartsLevelSixAndItsMiniGamesArePlayed)
{
    const RunPair runs = RunScriptTwice("level6", "level6.txt", LEVEL_SIX_FRAMES);
    const DemoRun& run = runs.run;
    SCOPED_TRACE(run.output);

    const std::vector<const Event*> course = CheckLevelSelected(run, LevelSixCourse::LEVEL_SELECT_COURSE, "level-select");
    ASSERT_EQ(course.size(), std::size(LevelSixCourse::LEVEL_SELECT_COURSE));

    CheckPlayerStart(run, "level6-start", -6.0f);

    EXPECT_EQ(FindInOrder(run, LevelSixCourse::QUIT_COURSE, course.back()->seconds).size(), std::size(LevelSixCourse::QUIT_COURSE));

    CheckTruckRun(run);
    CheckShadowRitual(run);

    static const char* const STEPS[] = {"level-select", "level6-start", "truck-run",  "truck-done",
                                        "ritual-beats", "ritual-won",   "level6-title"};
    ExpectEachPictureDiffers(run, STEPS);

    CheckSamePicturesAndClear(runs, {"level-select", "level6-start", "truck-run", "truck-done", "ritual-prompt",
                                     "ritual-beats", "ritual-miss", "ritual-won", "level6-title"});
}

} // namespace LevelSix
