// The summit boss of level 9 fought to its death by its own script from the
// title through the level select: the account's course of the fight (its
// stages and moves in order, whatever it chooses between them, its weak
// spots, its life and the player's, the music), the wind's shelter holding
// through the blow, a picture of each stage and of the death, each new, and
// the run twice side by side drawing the same pictures.

#include "tests/Demo/DemoRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

namespace
{

using namespace Demo;

constexpr int SUMMIT_FRAMES = 2310;
const std::string STAGE = "enemy SummitBoss stage ";
constexpr float BOSS_LIFE = 1.6f;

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
// the sweep's start, the wind); the third stage at its origin, where its
// lightning strikes at the player afar and its claw smashes at him near;
// its collapse. How many strafes and smashes come is its own choice.
const char* const SUMMIT_STAGES[] = {
    "enemy SummitBoss stage 1 scream, life 1.600 of 1.600",
    "enemy SummitBoss stage 1 idle",
    "enemy SummitBoss stage 2 idle",
    "enemy SummitBoss stage 2 random strafe",
    "enemy SummitBoss stage 2 strafe to sweep start",
    "enemy SummitBoss stage 2 wind blow",
    "enemy SummitBoss stage 3 idle",
    "enemy SummitBoss stage 3 lightning",
    "enemy SummitBoss stage 3 smash",
    "enemy SummitBoss stage 4 dead, life 0.000 of 1.600",
};

// The fight's turns as the boss tells its scripts (stage changes 22, the
// wind 265, weak spots 26 and all three gone 278, its death 6), its script
// ending the fight, the level's music again, and the way back to the title.
const char* const SUMMIT_TURNS[] = {
    "enemy SummitBoss event 22 (2)",
    "enemy SummitBoss event 265",
    "enemy SummitBoss event 22 (3)",
    "enemy SummitBoss event 26 (1)",
    "enemy SummitBoss event 26 (2)",
    "enemy SummitBoss event 26 (3)",
    "enemy SummitBoss event 278",
    "enemy SummitBoss event 22 (4)",
    "enemy SummitBoss event 6",
    "element SummitBoss disabled by a script",
    "enemy SummitBoss left the active enemies",
    "music switch to MUS_LEVEL09",
    "menu item PauseMenu|quit sent OnQuitToMainMenu",
    "MainMenuState entered (level casts: 0)",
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
    {"summit-stage3", "enemy SummitBoss event 22 (3)"},
    {"summit-death", "enemy SummitBoss event 22 (4)"},
};

const char* const SUMMIT_PICTURES[] = {"summit-start", "summit-stage2", "summit-wind",
                                       "summit-stage3", "summit-death", "summit-title"};

TEST(DemoBossSummitTest, SummitBossIsShotThroughItsStagesToItsDeathWhileThePlayerShelters)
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
    const std::vector<const Event*> turns = FindInOrder(run, SUMMIT_TURNS, arrival.back()->seconds);
    ASSERT_EQ(turns.size(), std::size(SUMMIT_TURNS));
    // Each stage begins once: walking back over the summit's line starts nothing.
    for (const char* once : {"enemy SummitBoss event 22 (2)", "enemy SummitBoss event 22 (3)",
                             "enemy SummitBoss event 22 (4)"})
        EXPECT_EQ(run.Find(once, run.Find(once)->seconds + 0.01), nullptr) << once << " twice";
    // Its second stage comes when the player walks into the summit, not before.
    const Event* walkedIn = run.Find("script SummitArea on 256 runs CommandControlGhostEntity");
    ASSERT_NE(walkedIn, nullptr);
    EXPECT_NEAR(turns[0]->seconds, walkedIn->seconds, 0.001);
    EXPECT_LT(run.Find(STAGE + "1 idle")->seconds, turns[0]->seconds) << "the scream ran its course first";

    // Every shot that hurt it takes its damage off the life the last one
    // left, down to nothing. The third stage comes after a hit has taken it
    // to half; none hurts it there until its third weak spot is gone; the
    // last hit kills it and its fourth stage comes with it.
    const std::vector<LifeStep> hits = LifeSteps(run, "enemy SummitBoss hit: ranged by Zapper, ", true);
    ASSERT_FALSE(hits.empty());
    ExpectLifeChain(hits, BOSS_LIFE);
    EXPECT_NEAR(hits.back().after, 0.0f, 0.001f);
    const double third = turns[2]->seconds;
    const double spotsGone = turns[6]->seconds;
    for (const LifeStep& hit : hits)
    {
        SCOPED_TRACE(testing::Message() << "the hit at " << hit.seconds << " s");
        EXPECT_FALSE(hit.seconds > third && hit.seconds < spotsGone) << "the third stage before its spots are gone";
    }
    const Event* halved = nullptr;
    for (const LifeStep& hit : hits)
        if (halved == nullptr && hit.after <= 0.5f * BOSS_LIFE)
            halved = run.Find("enemy SummitBoss hit: ranged by Zapper, ", hit.seconds);
    ASSERT_NE(halved, nullptr);
    EXPECT_LT(halved->seconds, third);
    EXPECT_NEAR(hits.back().seconds, turns[7]->seconds, 0.001) << "its fourth stage comes with the last hit";
    // Five seconds into its collapse it tells its script it is dead, which
    // ends the fight three seconds later.
    EXPECT_NEAR(turns[8]->seconds - turns[7]->seconds, 5.0, 0.1);
    EXPECT_NEAR(turns[9]->seconds - turns[8]->seconds, 3.0, 0.1);

    // The wind: it starts and ends (its events), and the player, in the
    // shelter before it starts, stays sheltered through it and loses nothing.
    const Event* blowStart = turns[1];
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

    // What the boss dealt him (blades, lightning or claw), each from his life
    // before; he lives to the end.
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

    // The pictures: the boss hovering as it screams, blowing at its start of
    // the sweep, collapsed; each step's picture after its line.
    EnemySeen boss;
    ASSERT_TRUE(EnemyIn(run, "summit-start", "SummitBoss", boss));
    EXPECT_EQ(boss.state, "STATE_ANIMATION") << boss.line;
    EXPECT_NEAR(boss.y, 3.0f, 0.01f) << "2 over its origin";
    EXPECT_NEAR(boss.life, BOSS_LIFE, 0.001f) << boss.line;
    ASSERT_TRUE(EnemyIn(run, "summit-wind", "SummitBoss", boss));
    EXPECT_EQ(boss.state, "STATE_WINDBLOW") << boss.line;
    EXPECT_LT(boss.life, BOSS_LIFE) << "shot as it blows";
    ASSERT_TRUE(EnemyIn(run, "summit-death", "SummitBoss", boss));
    EXPECT_EQ(boss.state, "STATE_SUMMIT_DEATH") << boss.line;
    EXPECT_LT(PictureNote(run, "summit-death")->seconds, turns[9]->seconds) << "before its script ends the fight";
    for (const PictureAfter& after : SUMMIT_AFTER)
    {
        const Event* note = PictureNote(run, after.picture);
        ASSERT_NE(note, nullptr) << after.picture;
        const Event* line = run.Find(after.line);
        ASSERT_NE(line, nullptr) << after.line;
        EXPECT_GT(note->seconds, line->seconds) << after.picture << " before " << after.line;
    }

    ExpectEachPictureDiffers(run, SUMMIT_PICTURES);
    CheckSamePicturesAndClear(runs, {"level-select", "summit-start", "summit-stage2", "summit-wind", "summit-stage3",
                                     "summit-death", "summit-title"});
}

} // namespace
