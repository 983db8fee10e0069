// The bosses of level 4 fought to their deaths, each by its own script from
// the title through the level select: the account's course of the fight
// (each stage entered in order, the boss's life and the player's, the music
// switches), a picture of each stage and of the death, each new, and the
// run twice side by side drawing the same pictures.

#include "tests/Demo/DemoRun.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace
{

using namespace Demo;

constexpr int CAMP_FRAMES = 1300;

// From the level select to the camp ground: level 4 built and entered, the
// boss rising at its far side and the fight's music taking over.
const char* const CAMP_ARRIVAL[] = {
    "menu LevelSelectMenu shown",
    "menu item LevelSelectMenu|level4 sent SetMode GameZavState;SetLevel 4;StartLevel",
    "switch GameZavState",
    "music switch to ZAV_01/music/MUS_LEVEL04",
    "level 4 Level004 built with 1 sectors",
    "sector loaded A",
    "enemy CampBoss joined the active enemies",
    "player in sector A at (0.00, 0.03, -8.00)",
    "enemy CampBoss fading in at (0.00, 0.00, 4.00)",
    "sound event ZAV_01/music/Combat_Music_NEW_2 started",
};

// The fight, in this order: two strikes of the pick axe take the boss into
// its second and third stages (the stage change it tells its scripts), a
// third brings it low; it calls the lightning down (its preparation's event)
// and the bolt costs the player a tenth of his life; the killing strike, its
// death, and the level's music again.
const char* const CAMP_FIGHT[] = {
    "enemy CampBoss state STATE_MELEE",
    "enemy CampBoss hit: melee by PickAxe, damage 0.300, life 1.000 -> 0.700 of 1.000",
    "enemy CampBoss event 22 (2)",
    "enemy CampBoss hit: melee by PickAxe, damage 0.300, life 0.700 -> 0.400 of 1.000",
    "enemy CampBoss event 22 (3)",
    "enemy CampBoss state STATE_HOLD_DISTANCE",
    "enemy CampBoss hit: melee by PickAxe, damage 0.300, life 0.400 -> 0.100 of 1.000",
    "enemy CampBoss event 46",
    "enemy CampBoss state STATE_LIGHTNING",
    "player life 0.500 -> 0.400 of 0.500",
    "enemy CampBoss state STATE_HOLD_DISTANCE",
    "enemy CampBoss hit: melee by PickAxe, damage 0.300, life 0.100 -> 0.000 of 1.000",
    "enemy CampBoss state STATE_DEATH",
    "enemy CampBoss left the active enemies",
    "music switch to MUS_LEVEL04",
    "menu item PauseMenu|quit sent OnQuitToMainMenu",
    "MainMenuState entered (level casts: 0)",
};

// What each picture of the fight shows of the boss: its state and life.
struct BossPicture
{
    const char* name;
    const char* state;
    float life;
};
const BossPicture CAMP_PICTURES[] = {
    {"camp-start", "STATE_IDLE", 1.0f},          {"camp-stage2", "STATE_IDLE", 0.7f},
    {"camp-stage3", "STATE_HOLD_DISTANCE", 0.4f}, {"camp-lightning", "STATE_LIGHTNING", 0.1f},
    {"camp-strike", "STATE_LIGHTNING", 0.1f},     {"camp-death", "STATE_DEATH", 0.0f},
};

TEST(DemoBossTwoTest, CampBossIsFoughtThroughItsStagesToItsDeath)
{
    RunSetup setup;
    setup.flashFrom = ZAV_DEMO_FLASH;
    const RunPair runs = RunTwice("boss-camp", DemoScript("boss-camp.txt"), CAMP_FRAMES, setup);
    const DemoRun& run = runs.run;
    SCOPED_TRACE(run.output);
    CheckRunsEnded(runs);

    const std::vector<const Event*> arrival = FindInOrder(run, CAMP_ARRIVAL);
    ASSERT_EQ(arrival.size(), std::size(CAMP_ARRIVAL));
    CheckMenuPicture(run, "level-select");
    const std::vector<const Event*> fight = FindInOrder(run, CAMP_FIGHT, arrival.back()->seconds);
    ASSERT_EQ(fight.size(), std::size(CAMP_FIGHT));

    // Each stage is entered once, and the boss dies once.
    for (const char* once : {"enemy CampBoss event 22 (2)", "enemy CampBoss event 22 (3)",
                             "enemy CampBoss state STATE_DEATH"})
    {
        const Event* first = run.Find(once);
        ASSERT_NE(first, nullptr) << once;
        EXPECT_EQ(run.Find(once, first->seconds + 0.01), nullptr) << once << " twice";
    }
    // The lightning is its third stage's: it comes after the stage change.
    EXPECT_GT(run.Find("enemy CampBoss state STATE_LIGHTNING")->seconds,
              run.Find("enemy CampBoss event 22 (3)")->seconds);
    for (const BossPicture& shot : CAMP_PICTURES)
    {
        SCOPED_TRACE(shot.name);
        EnemySeen boss;
        ASSERT_TRUE(EnemyIn(run, shot.name, "CampBoss", boss));
        EXPECT_EQ(boss.state, shot.state) << boss.line;
        EXPECT_NEAR(boss.life, shot.life, 0.001f) << boss.line;
        EXPECT_NEAR(boss.maxLife, 1.0f, 0.001f) << boss.line;
    }
    EXPECT_NEAR(PlayerLifeIn(run, "camp-start"), 0.5f, 0.001f);
    EXPECT_NEAR(PlayerLifeIn(run, "camp-strike"), 0.4f, 0.001f) << "the bolt struck him";
    EXPECT_GT(PlayerLifeIn(run, "camp-death"), 0.0f) << "alive at the end";

    // The strike's flash whitens the view; the other pictures show the ground.
    Picture strike, lightning;
    ASSERT_TRUE(ReadPicture(run.shots / "camp-strike.png", strike));
    ASSERT_TRUE(ReadPicture(run.shots / "camp-lightning.png", lightning));
    const ViewRows rows = FindViewRows(strike);
    const int viewArea = strike.width * (rows.bottom - rows.top);
    EXPECT_GT(CountBright(strike, 0, rows.top, strike.width, rows.bottom, 240), viewArea * 9 / 10) << "the flash";
    EXPECT_LT(CountBright(lightning, 0, rows.top, lightning.width, rows.bottom, 240), viewArea / 2);

    static const char* const STEPS[] = {"camp-start",  "camp-stage2", "camp-stage3", "camp-lightning",
                                        "camp-strike", "camp-death",  "camp-title"};
    ExpectEachPictureDiffers(run, STEPS);
    CheckSamePicturesAndClear(runs, {"level-select", "camp-start", "camp-stage2", "camp-stage3", "camp-lightning",
                                     "camp-strike", "camp-death", "camp-title"});
}

} // namespace
