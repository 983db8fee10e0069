// Level 6's ambience end to end: the level started from the level select, the
// sky dome over the yard, a line of prayer flags, a gust of wind and a flock
// of vultures, seen again 2 s on and with the camera turned west; the player
// walks under the vultures, they take off and ghost birds fly past him; then
// the pause menu's quit back to the title. Run twice side by side: the second run must draw the same
// pictures.

#include "tests/Demo/DemoLevelSix.h"
#include "tests/Demo/DemoRun.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

// Named, not anonymous: the demo tests build as one unit.
namespace LevelSixAmbience
{

using namespace Demo;

constexpr int AMBIENCE_FRAMES = 810;

// What the level's data built, in the order the casts are read: the sky's
// outer and middle layers (the middle named in another case; the inner left
// empty), the flags with a flag on each of the pole's nine flag bones and
// eight key frames of flutter, the flock of five round its spot, and the
// gust's wind-blow effect with the level's own look (no other level runs it).
const char* const AMBIENCE_BUILT[] = {
    "sky dome <CP>\\Props\\Meshes\\PRP_Sky.gr2: outer SkyOuter, middle skyclouds, inner none",
    "prayer flags Flags: <CP>\\Props\\Meshes\\PRP_PrayerFlags.gr2, 9 flag bones, 8 key frames of "
    "<CP>\\Props\\Meshes\\PRP_PrayerFlag.gr2",
    "birds Vultures: 5 circle (-4.0, 2.2, -1.0)",
    "wind blow Windblow_V1: the level's own look, 1 system",
    "GameZavState entered (level casts: ",
};

// The walk west under the flock: the box's script sends it to a spot 20
// above the box and starts the ghost birds' flight past, after the turned
// view and before the next picture; the flight is over before the pause.
const char* const TAKE_OFF[] = {
    "picture ambience-west: player at ",
    "trigger BirdsNear delivered 256 first",
    "birds Vultures: 5 take off for (-4.0, 20.0, -5.0)",
    "ghost birds GhostBirds: 4 fly their path in 2.4 s, past",
    "picture birds-off: player at ",
    "ghost birds GhostBirds: the flight is over",
    "menu PauseMenu shown",
};


const char* const STEPS[] = {"level-select",  "ambience-start", "ambience-later",
                             "ambience-west", "birds-off",      "ambience-title"};

// The gust's streaks in a picture: how many live and their mean x; false if
// the wind's system was not drawn.
bool GustIn(const DemoRun& run, const std::string& shot, unsigned& live, float& meanX)
{
    const Event* drawn = run.Find("picture " + shot + ": particle systems drawn (live particles): ");
    if (drawn == nullptr)
        return false;
    const std::string name = "GlobalParticles|Windblow_V1|winblow_v1 ";
    const size_t at = drawn->what.find(name);
    if (at == std::string::npos)
        return false;
    float y = 0.0f, z = 0.0f;
    return std::sscanf(drawn->what.c_str() + at + name.size(), "%u at (%f, %f, %f)", &live, &meanX, &y, &z) == 4;
}

// The sky dome's pale blue above the walls, its white clouds, and the
// flags' yellow and green cloth (no other thing in the yard has them).
bool SkyBlue(const uint8_t* rgb) { return rgb[2] > 170 && rgb[2] > rgb[0] + 70 && rgb[1] > 100; }
bool FlagYellow(const uint8_t* rgb) { return rgb[0] > 140 && rgb[1] > 130 && rgb[2] < 90; }
bool FlagGreen(const uint8_t* rgb) { return rgb[1] > rgb[0] + 15 && rgb[1] > rgb[2] + 15; }
// The vultures' dark brown plumage; the walls are grey, the poles lighter,
// the bars black (the player's hair and boots are the only other such brown).
bool Plumage(const uint8_t* rgb)
{
    return rgb[0] >= 15 && rgb[0] < 80 && rgb[1] < 65 && rgb[2] < 55 && rgb[0] > rgb[2];
}
// The ghost birds' misty blue-white, seen through over the wall: bluer than
// the snow, paler than the sky.
bool GhostMist(const uint8_t* rgb) { return rgb[1] >= rgb[0] + 15 && rgb[2] >= 215 && rgb[1] >= 190; }

void CheckSkyFlagsAndGust(const DemoRun& run)
{
    // Always on, the gust blows its streaks west from the east wall (x 4) in
    // both still views; turned west, the camera no longer sees it.
    unsigned live = 0;
    float meanX = 0.0f;
    for (const char* shot : {"ambience-start", "ambience-later"})
    {
        ASSERT_TRUE(GustIn(run, shot, live, meanX)) << shot;
        EXPECT_GT(live, 20u) << shot;
        EXPECT_LT(meanX, 3.0f) << "carried west of the wall: " << shot;
    }
    EXPECT_FALSE(GustIn(run, "ambience-west", live, meanX)) << "out of view";

    Picture start, later, west;
    ASSERT_TRUE(ReadPicture(run.shots / "ambience-start.png", start));
    ASSERT_TRUE(ReadPicture(run.shots / "ambience-later.png", later));
    ASSERT_TRUE(ReadPicture(run.shots / "ambience-west.png", west));
    // The level's clear colour is grey-blue; the dome's blue covers the sky.
    const int sky = CountPixels(start, SkyBlue);
    EXPECT_GT(sky, start.width * start.height / 10) << "the dome drawn over the walls";
    EXPECT_GT(CountPixels(west, SkyBlue), start.width * start.height / 10) << "the dome round the turned camera";
    // The flags hang in a row: several of each table colour over the yard.
    EXPECT_GT(CountPixels(start, FlagYellow), 40);
    EXPECT_GT(CountPixels(start, FlagGreen), 20);
    // Standing still, the view changes by the dome's turn.
    EXPECT_GT(CountDiffering(later, &start), 300) << "the clouds and the streaks moved";
}

// The flock wheels in the west view; once it has taken off the same sky is
// empty of it.
void CheckTheFlock(const DemoRun& run)
{
    Picture start, west, off;
    ASSERT_TRUE(ReadPicture(run.shots / "ambience-start.png", start));
    ASSERT_TRUE(ReadPicture(run.shots / "ambience-west.png", west));
    ASSERT_TRUE(ReadPicture(run.shots / "birds-off.png", off));
    const int wheeling = CountPixels(west, Plumage);
    EXPECT_GT(CountPixels(start, Plumage), 3000) << "at the left of the first view";
    EXPECT_GT(wheeling, 4000) << "ahead of the turned view";
    EXPECT_LT(CountPixels(off, Plumage), wheeling / 5) << "gone up out of the view";
    EXPECT_GT(CountPixels(off, GhostMist), 800) << "the ghost birds flying past";
    EXPECT_LT(CountPixels(west, GhostMist), 200) << "not yet flying";
}

TEST(DemoLevelSixAmbienceTest, TheSkyTheFlagsTheGustTheVulturesAndTheGhostBirdsShowInLevelSix)
{
    const RunPair runs = RunScriptTwice("level6b", "level6b.txt", AMBIENCE_FRAMES);
    const DemoRun& run = runs.run;
    SCOPED_TRACE(run.output);

    const std::vector<const Event*> course = CheckLevelSelected(run, LevelSixCourse::LEVEL_SELECT_COURSE, "level-select");
    ASSERT_EQ(course.size(), std::size(LevelSixCourse::LEVEL_SELECT_COURSE));
    CheckPlayerStart(run, "ambience-start", -6.0f);
    EXPECT_EQ(FindInOrder(run, AMBIENCE_BUILT).size(), std::size(AMBIENCE_BUILT));
    EXPECT_EQ(FindInOrder(run, LevelSixCourse::QUIT_COURSE, course.back()->seconds).size(), std::size(LevelSixCourse::QUIT_COURSE));

    EXPECT_EQ(FindInOrder(run, TAKE_OFF).size(), std::size(TAKE_OFF));

    CheckSkyFlagsAndGust(run);
    CheckTheFlock(run);

    ExpectEachPictureDiffers(run, STEPS);
    CheckSamePicturesAndClear(runs, STEPS);
}

} // namespace LevelSixAmbience
