// Level 6's ambience end to end: the level started from the level select, the
// sky dome over the yard and a line of prayer flags, seen
// again 2 s on and with the camera turned west, then the pause menu's quit
// back to the title. Run twice side by side: the second run must draw the same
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

constexpr int AMBIENCE_FRAMES = 700;

// What the level's data built, in the order the casts are read: the sky's
// outer and middle layers (the middle named in another case; the inner left
// empty), the flags with a flag on each of the pole's nine flag bones and
// eight key frames of flutter.
const char* const AMBIENCE_BUILT[] = {
    "sky dome <CP>\\Props\\Meshes\\PRP_Sky.gr2: outer SkyOuter, middle skyclouds, inner none",
    "prayer flags Flags: <CP>\\Props\\Meshes\\PRP_PrayerFlags.gr2, 9 flag bones, 8 key frames of "
    "<CP>\\Props\\Meshes\\PRP_PrayerFlag.gr2",
    "GameZavState entered (level casts: ",
};


const char* const STEPS[] = {"level-select", "ambience-start", "ambience-later", "ambience-west", "ambience-title"};

// The sky dome's pale blue above the walls, its white clouds, and the
// flags' yellow and green cloth (no other thing in the yard has them).
bool SkyBlue(const uint8_t* rgb) { return rgb[2] > 170 && rgb[2] > rgb[0] + 70 && rgb[1] > 100; }
bool FlagYellow(const uint8_t* rgb) { return rgb[0] > 140 && rgb[1] > 130 && rgb[2] < 90; }
bool FlagGreen(const uint8_t* rgb) { return rgb[1] > rgb[0] + 15 && rgb[1] > rgb[2] + 15; }

void CheckSkyAndFlags(const DemoRun& run)
{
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
    EXPECT_GT(CountDiffering(later, &start), 300) << "the clouds moved";
}

TEST(DemoLevelSixAmbienceTest, TheSkyAndTheFlagsShowInLevelSix)
{
    const RunPair runs = RunScriptTwice("level6b", "level6b.txt", AMBIENCE_FRAMES);
    const DemoRun& run = runs.run;
    SCOPED_TRACE(run.output);

    const std::vector<const Event*> course = CheckLevelSelected(run, LevelSixCourse::LEVEL_SELECT_COURSE, "level-select");
    ASSERT_EQ(course.size(), std::size(LevelSixCourse::LEVEL_SELECT_COURSE));
    CheckPlayerStart(run, "ambience-start", -6.0f);
    EXPECT_EQ(FindInOrder(run, AMBIENCE_BUILT).size(), std::size(AMBIENCE_BUILT));
    EXPECT_EQ(FindInOrder(run, LevelSixCourse::QUIT_COURSE, course.back()->seconds).size(), std::size(LevelSixCourse::QUIT_COURSE));

    CheckSkyAndFlags(run);

    ExpectEachPictureDiffers(run, STEPS);
    CheckSamePicturesAndClear(runs, STEPS);
}

} // namespace LevelSixAmbience
