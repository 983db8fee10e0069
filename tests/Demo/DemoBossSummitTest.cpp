// The summit boss of level 9 fought by its own script from the title through
// the level select: the account's course of the fight (its stages and moves
// in order, whatever it chooses between them, the player's life, the music),
// the wind's shelter holding through the blow, a picture of each step, each
// new, and the run twice side by side drawing the same pictures.

#include "tests/Demo/DemoRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

namespace
{

using namespace Demo;

constexpr int SUMMIT_FRAMES = 1620;
const std::string STAGE = "enemy SummitBoss stage ";

// From the level select to the summit: level 9 built and entered, the boss's
// own music taking over the fight and the boss screaming in its first stage.
const char* const SUMMIT_ARRIVAL[] = {
    "menu LevelSelectMenu shown",
    "menu item LevelSelectMenu|level9 sent SetMode GameZavState;SetLevel 9;StartLevel",
    "switch GameZavState",
    "music switch to ZAV_01/music/MUS_LEVEL09",
    "enemy SummitBoss event 22 (1)",
    "level 9 Level009 built with 1 sectors",
    "sector loaded A",
    "music switch to ZAV_01/music/MUS_BOSS_SUMMIT",
    "player in sector A at (0.00, 0.03, -14.00)",
    "enemy SummitBoss fading in at (0.00, 3.00, 4.00)",
};

// The boss's course, its stage lines only: the scream, the second stage its
// script starts, its strafes about the player and its attack (the strafe to
// the sweep's start, the wind, the strafe through the free shelters, the
// swoop). How many random strafes come first is its own choice.
const char* const SUMMIT_STAGES[] = {
    "enemy SummitBoss stage 1 scream, life 1.000 of 1.000",
    "enemy SummitBoss stage 1 idle",
    "enemy SummitBoss stage 2 idle",
    "enemy SummitBoss stage 2 random strafe",
    "enemy SummitBoss stage 2 strafe to sweep start",
    "enemy SummitBoss stage 2 wind blow",
    "enemy SummitBoss stage 2 strafe through free spots",
    "enemy SummitBoss stage 2 swoop",
    "enemy SummitBoss stage 2 idle",
};

// The pictures after their steps (each taken well after the line).
struct PictureAfter
{
    const char* picture;
    const char* line;
};
const PictureAfter SUMMIT_AFTER[] = {
    {"summit-stage2", "enemy SummitBoss stage 2 random strafe"},
    {"summit-wind", "enemy SummitBoss event 265"},
    {"summit-swoop", "enemy SummitBoss stage 2 swoop"},
};

const char* const SUMMIT_PICTURES[] = {"summit-start", "summit-stage2", "summit-wind", "summit-swoop", "summit-title"};

TEST(DemoBossSummitTest, SummitBossScreamsThenStrafesBlowsItsWindAndSwoopsWhileThePlayerShelters)
{
    const RunPair runs = RunScriptTwice("boss-summit", "boss-summit.txt", SUMMIT_FRAMES);
    const DemoRun& run = runs.run;
    SCOPED_TRACE(run.output);

    const std::vector<const Event*> arrival = FindInOrder(run, SUMMIT_ARRIVAL);
    ASSERT_EQ(arrival.size(), std::size(SUMMIT_ARRIVAL));
    CheckMenuPicture(run, "level-select");

    // The stage lines alone, in their order.
    DemoRun stages;
    for (const Event& event : run.events)
        if (event.what.compare(0, STAGE.size(), STAGE) == 0)
            stages.events.push_back(event);
    const std::vector<const Event*> course = FindInOrder(stages, SUMMIT_STAGES);
    ASSERT_EQ(course.size(), std::size(SUMMIT_STAGES));
    // Its second stage comes when the player walks into the summit, not before.
    const Event* walkedIn = run.Find("script SummitArea on 256 runs CommandControlGhostEntity");
    ASSERT_NE(walkedIn, nullptr);
    const Event* second = run.Find("enemy SummitBoss event 22 (2)");
    ASSERT_NE(second, nullptr);
    EXPECT_NEAR(second->seconds, walkedIn->seconds, 0.001);
    EXPECT_LT(run.Find(STAGE + "1 idle")->seconds, second->seconds) << "the scream ran its course first";

    // The wind: it starts and ends (its events), and the player, in the
    // shelter before it starts, stays sheltered through it and loses nothing.
    const Event* blowStart = run.Find("enemy SummitBoss event 265", course[5]->seconds);
    ASSERT_NE(blowStart, nullptr);
    const Event* blowEnd = run.Find("enemy SummitBoss event 267", blowStart->seconds);
    ASSERT_NE(blowEnd, nullptr);
    const Event* sheltered = run.Find("wind safe zone Spot 3: the player sheltered");
    ASSERT_NE(sheltered, nullptr);
    EXPECT_LT(sheltered->seconds, blowStart->seconds);
    const Event* unsheltered = run.Find("wind safe zone Spot 3: the player no longer sheltered", sheltered->seconds);
    EXPECT_TRUE(unsheltered == nullptr || unsheltered->seconds > blowEnd->seconds)
        << "he left the shelter at " << unsheltered->seconds << " s";
    const Event* woundInWind = run.Find("player life ", blowStart->seconds);
    EXPECT_TRUE(woundInWind == nullptr || woundInWind->seconds > blowEnd->seconds) << woundInWind->what;

    // What the boss dealt him (blades or swoop), each from his life before;
    // he lives to the end.
    float life = 0.5f;
    for (const Event& event : run.events)
    {
        float before = 0.0f, after = 0.0f, of = 0.0f;
        if (std::sscanf(event.what.c_str(), "player life %f -> %f of %f", &before, &after, &of) != 3)
            continue;
        EXPECT_NEAR(before, life, 0.001f) << event.what;
        EXPECT_LT(after, before) << event.what;
        life = after;
    }
    EXPECT_GT(life, 0.0f) << "alive at the end";
    EXPECT_EQ(run.Find("player state death"), nullptr) << "he died";

    // The way back to the title.
    const char* const BACK[] = {"menu item PauseMenu|quit sent OnQuitToMainMenu",
                                "MainMenuState entered (level casts: 0)"};
    EXPECT_EQ(FindInOrder(run, BACK, course.back()->seconds).size(), std::size(BACK));

    // The pictures: the boss hovering as it screams, then each step after its line.
    EnemySeen boss;
    ASSERT_TRUE(EnemyIn(run, "summit-start", "SummitBoss", boss));
    EXPECT_EQ(boss.state, "STATE_ANIMATION") << boss.line;
    EXPECT_NEAR(boss.y, 3.0f, 0.01f) << "2 over its origin";
    EXPECT_NEAR(boss.life, 1.0f, 0.001f) << boss.line;
    for (const PictureAfter& after : SUMMIT_AFTER)
    {
        const Event* note = PictureNote(run, after.picture);
        ASSERT_NE(note, nullptr) << after.picture;
        const Event* line = run.Find(after.line);
        ASSERT_NE(line, nullptr) << after.line;
        EXPECT_GT(note->seconds, line->seconds) << after.picture << " before " << after.line;
    }

    ExpectEachPictureDiffers(run, SUMMIT_PICTURES);
    CheckSamePicturesAndClear(runs, {"level-select", "summit-start", "summit-stage2", "summit-wind", "summit-swoop",
                                     "summit-title"});
}

} // namespace
