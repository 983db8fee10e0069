// Level 7 run end to end: the title, a save slot's choices, the level select
// and level 7 started from it, the player in its court, the monk's fight (its
// orb, its rush prepared while the sensing view draws it in the enemy pass,
// the pick axe's killing strike), the climber's (its grabbing beam pulling
// the player, who breaks free, the pick axe's killing strike), the pause
// menu's quit back to the title.
// Run twice side by side: the second run must draw the same pictures.

#include "tests/Demo/DemoRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

// Named, not anonymous: the demo tests build as one unit.
namespace LevelSeven
{

using namespace Demo;

constexpr int LEVEL_SEVEN_FRAMES = 1400;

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

// The monk's fight, in this order: it fades in as the player comes near,
// shoots its orb, which strikes him for the class's "ranged attack damage"
// (0.1), prepares its rush with its sound, and the pick axe's strike as it
// rushes in takes its whole life; it dies (event 6) and leaves the fight.
const char* const MONK_COURSE[] = {
    "enemy Monk01 fading in at (",
    "enemy Monk01 state STATE_HOLD_DISTANCE",
    "enemy Monk01 state STATE_SHOOT",
    "sound event ZAV_01/Sfx/enemies/monk/orb_prepare started",
    "sound event ZAV_01/Sfx/enemies/monk/orb_fly started",
    "player life 0.500 -> 0.400 of 0.500",
    "sound event ZAV_01/Sfx/enemies/monk/orb_impact started",
    "enemy Monk01 state STATE_DRIVEBY",
    "sound event ZAV_01/Sfx/enemies/monk/driveby_start started",
    "player state melee",
    "enemy Monk01 hit: melee by PickAxe, damage 0.300, life 0.300 -> 0.000 of 0.300",
    "enemy Monk01 event 6",
    "enemy Monk01 state STATE_DEATH",
    "enemy Monk01 left the active enemies",
};

void CheckMonkFight(const DemoRun& run)
{
    const std::vector<const Event*> course = FindInOrder(run, MONK_COURSE);
    ASSERT_EQ(course.size(), std::size(MONK_COURSE));
    // The orb flew a while before it struck; the strike came during the rush.
    EXPECT_GT(course[5]->seconds - course[4]->seconds, 0.5);
    const Event* rush = course[7];
    EXPECT_EQ(run.Find("enemy Monk01 state ", rush->seconds + 0.001), course[12]) << "still rushing when struck";
    EXPECT_EQ(run.Find("enemy Monk01 event 6", course[11]->seconds + 0.001), nullptr) << "it died once";
    // The player aimed as the monk readied its rush (which of the two came
    // first turns on the monk's own timing), and struck after.
    const Event* aimed = run.Find("player state aiming", course[6]->seconds);
    ASSERT_NE(aimed, nullptr);
    EXPECT_LT(aimed->seconds, course[9]->seconds);

    EnemySeen appears, orb, sensing, dies;
    ASSERT_TRUE(EnemyIn(run, "monk-appears", "Monk01", appears));
    ASSERT_TRUE(EnemyIn(run, "monk-orb", "Monk01", orb));
    ASSERT_TRUE(EnemyIn(run, "monk-sensing", "Monk01", sensing));
    ASSERT_TRUE(EnemyIn(run, "monk-dies", "Monk01", dies));
    EXPECT_GT(appears.opacity, 0.9f) << appears.line;
    EXPECT_EQ(orb.state, "STATE_SHOOT") << orb.line;
    EXPECT_EQ(sensing.state, "STATE_DRIVEBY") << sensing.line;
    EXPECT_EQ(dies.state, "STATE_DEATH") << dies.line;
    EXPECT_FLOAT_EQ(dies.life, 0.0f) << dies.line;

    // In the sensing view the monk is drawn by the enemy pass, which alone
    // draws it through its ghost drawing steps (their debug-screen line);
    // outside it, it draws in the element pass and that line never comes.
    PlayerSeen aiming;
    ASSERT_TRUE(PlayerIn(run, "monk-sensing", aiming));
    EXPECT_EQ(aiming.state, "aiming") << aiming.line;
    int passDraws = 0;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);)
        passDraws += line == "screen: ---- Enemy Monk01 rendered";
    EXPECT_GT(passDraws, 10) << "the enemy pass drew the monk while the player aimed";
    EXPECT_LT(passDraws, 60) << "and only then (about 1.1 s of aiming)";
}

// The climber's fight, in this order: it fades in as the player comes near,
// phases aside, waits, and shoots its grabbing beam, whose pull strikes him
// for the class's "grabber damage" (0.1); his hit reaction ends while the
// beam still holds him (free again), it phases near and walks up, and the
// pick axe's strike takes its whole life; it dies and leaves the fight.
const char* const CLIMBER_COURSE[] = {
    "enemy Climber01 fading in at (",
    "enemy Climber01 state STATE_PHASE",
    "enemy Climber01 state STATE_IDLE",
    "enemy Climber01 state STATE_GRABBER",
    "sound event ZAV_01/Sfx/enemies/climber/grab started",
    "player life 0.400 -> 0.300 of 0.500",
    "player state hit",
    "player state movement",
    "enemy Climber01 state STATE_PHASE",
    "enemy Climber01 state STATE_MOVE_DIRECT",
    "player state melee",
    "enemy Climber01 hit: melee by PickAxe, damage 0.300, life 0.300 -> 0.000 of 0.300",
    "enemy Climber01 event 6",
    "enemy Climber01 state STATE_DEATH",
    "enemy Climber01 left the active enemies",
};

void CheckClimberFight(const DemoRun& run)
{
    const Event* monkGone = run.Find("enemy Monk01 left the active enemies");
    ASSERT_NE(monkGone, nullptr);
    EXPECT_EQ(run.Find("enemy Climber01 joined the active enemies"),
              run.Find("enemy Climber01 joined the active enemies", monkGone->seconds))
        << "the climber comes after the monk's fight";
    const std::vector<const Event*> course = FindInOrder(run, CLIMBER_COURSE, monkGone->seconds);
    ASSERT_EQ(course.size(), std::size(CLIMBER_COURSE));
    // Free again while the beam still holds: the grab state outlasts his hit reaction.
    EXPECT_LT(course[7]->seconds, course[8]->seconds);
    EXPECT_EQ(run.Find("enemy Climber01 event 6", course[12]->seconds + 0.001), nullptr) << "it died once";

    // The pull: caught, the player is pulled towards the climber, his grabbed
    // sequence playing; then he moves on his own while it still grabs.
    PlayerSeen before, pulled, free;
    ASSERT_TRUE(PlayerIn(run, "climber-appears", before));
    ASSERT_TRUE(PlayerIn(run, "climber-pull", pulled));
    ASSERT_TRUE(PlayerIn(run, "climber-free", free));
    EnemySeen grabbing, holding, dies;
    ASSERT_TRUE(EnemyIn(run, "climber-pull", "Climber01", grabbing));
    ASSERT_TRUE(EnemyIn(run, "climber-free", "Climber01", holding));
    ASSERT_TRUE(EnemyIn(run, "climber-dies", "Climber01", dies));
    EXPECT_EQ(grabbing.state, "STATE_GRABBER") << grabbing.line;
    EXPECT_EQ(pulled.state, "hit") << pulled.line;
    EXPECT_NE(pulled.line.find("sequences combat_grabbed_get_pulled"), std::string::npos) << pulled.line;
    const auto distance = [&](const PlayerSeen& player)
    { return std::hypot(grabbing.x - player.x, grabbing.z - player.z); };
    EXPECT_LT(distance(pulled), distance(before) - 0.3f) << "pulled towards it: " << before.line << " / " << pulled.line;
    EXPECT_EQ(free.state, "movement") << free.line;
    EXPECT_EQ(holding.state, "STATE_GRABBER") << holding.line;
    EXPECT_EQ(dies.state, "STATE_DEATH") << dies.line;
    EXPECT_FLOAT_EQ(dies.life, 0.0f) << dies.line;
}

TEST(DemoLevelSevenTest, TheLevelSelectStartsLevelSevenAndItsGhostsAreFought)
{
    const RunPair runs = RunScriptTwice("level7", "level7.txt", LEVEL_SEVEN_FRAMES);
    const DemoRun& run = runs.run;
    SCOPED_TRACE(run.output);

    const std::vector<const Event*> course = CheckLevelSelected(run, LEVEL_SELECT_COURSE, "level7-select");
    ASSERT_EQ(course.size(), std::size(LEVEL_SELECT_COURSE));

    CheckPlayerStart(run, "court-start", -8.0f);

    static const char* const STEPS[] = {"level7-select", "court-start",  "monk-appears", "monk-orb",
                                        "monk-sensing",  "monk-dies",    "climber-appears", "climber-pull",
                                        "climber-free",  "climber-dies", "level7-title"};
    ExpectEachPictureDiffers(run, STEPS);
    CheckMonkFight(run);
    CheckClimberFight(run);

    // The monk, aware of the player from the start, brings the combat music
    // (the climber another); the pause menu's quit leads back to the title,
    // the music gone with it.
    const Event* joined = run.Find("enemy Monk01 joined the active enemies");
    ASSERT_NE(joined, nullptr);
    EXPECT_NE(run.Find("music switch to ZAV_01/music/Combat_Music_NEW_3", joined->seconds), nullptr);
    const Event* quit = run.Find("menu item PauseMenu|quit sent OnQuitToMainMenu", course.back()->seconds);
    ASSERT_NE(quit, nullptr);
    EXPECT_NE(run.Find("sound event ZAV_01/music/Combat_Music_NEW stopped", quit->seconds), nullptr);
    EXPECT_NE(run.Find("MainMenuState entered (level casts: 0)", quit->seconds), nullptr);

    CheckSamePicturesAndClear(runs, {"level7-select", "court-start", "monk-appears", "monk-orb", "monk-sensing",
                                     "monk-dies", "climber-appears", "climber-pull", "climber-free", "climber-dies",
                                     "level7-title"});
}

} // namespace LevelSeven
