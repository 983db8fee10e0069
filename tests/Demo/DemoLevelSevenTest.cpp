// Level 7 run end to end: the title, a save slot's choices, the level select
// and level 7 started from it, the player in its court, the monk's fight (its
// orb, its rush prepared while the sensing view draws it in the enemy pass,
// the rush that sweeps through the player, the pick axe's killing strike into
// its second rush), the climber's (its grabbing beam parried by the pick
// axe's swing, the pick axe's killing strike), the pause menu's quit back to
// the title.
// Run twice side by side: the second run must draw the same pictures.

#include "tests/Demo/DemoRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>
#include <vector>

// Named, not anonymous: the demo tests build as one unit.
namespace LevelSeven
{

using namespace Demo;

constexpr int LEVEL_SEVEN_FRAMES = 1650;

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

// The facing the account gives the player in a picture's line, in degrees.
float FacingIn(const PlayerSeen& player)
{
    const size_t at = player.line.find("facing ");
    return at == std::string::npos ? -1000.0f : std::stof(player.line.substr(at + 7));
}

// Whether the player's facing (degrees about Y, 0 along +z) points within 90
// degrees of the way to the enemy.
bool Faces(const PlayerSeen& player, const EnemySeen& enemy)
{
    const float radians = FacingIn(player) * 3.14159265f / 180.0f;
    return std::sin(radians) * (enemy.x - player.x) + std::cos(radians) * (enemy.z - player.z) > 0.0f;
}

// The monk's fight, in this order: it fades in as the player comes near,
// shoots its orb, which strikes him for the class's "ranged attack damage"
// (0.1), prepares its rush with its sound and rushes through him, which
// knocks him back for its "driveby damage" (0.1); it keeps its distance,
// rushes again, and the pick axe's strike as it comes takes its whole life;
// it dies (event 6) and leaves the fight.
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
    "sound event ZAV_01/Sfx/enemies/monk/driveby_loop started",
    "enemy Monk01 dealt: driveby, damage 0.100, player life 0.400 -> 0.300",
    "player life 0.400 -> 0.300 of 0.500",
    "player state hit",
    "sound event ZAV_01/Sfx/enemies/monk/driveby_hit started",
    "enemy Monk01 state STATE_HOLD_DISTANCE",
    "enemy Monk01 state STATE_DRIVEBY",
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
    // The orb flew a while before it struck.
    EXPECT_GT(course[5]->seconds - course[4]->seconds, 0.5);
    // The first rush hit once, during its drive, and ended after it; the
    // second was struck while it still rushed, before it reached him.
    EXPECT_EQ(run.Find("enemy Monk01 state ", course[7]->seconds + 0.001), course[14]) << "one rush, then its distance";
    EXPECT_EQ(run.Find("enemy Monk01 dealt: ", course[10]->seconds + 0.001), nullptr) << "the first rush alone hit";
    EXPECT_EQ(run.Find("enemy Monk01 state ", course[15]->seconds + 0.001), course[19]) << "still rushing when struck";
    EXPECT_EQ(run.Find("enemy Monk01 event 6", course[18]->seconds + 0.001), nullptr) << "it died once";
    // The player aimed as the monk readied its first rush (which of the two
    // came first turns on the monk's own timing), and no more.
    const Event* aimed = run.Find("player state aiming", course[6]->seconds);
    ASSERT_NE(aimed, nullptr);
    EXPECT_LT(aimed->seconds, course[10]->seconds);
    EXPECT_EQ(run.Find("player state aiming", aimed->seconds + 0.001), nullptr);

    EnemySeen appears, orb, sensing, rushing, dies;
    ASSERT_TRUE(EnemyIn(run, "monk-appears", "Monk01", appears));
    ASSERT_TRUE(EnemyIn(run, "monk-orb", "Monk01", orb));
    ASSERT_TRUE(EnemyIn(run, "monk-sensing", "Monk01", sensing));
    ASSERT_TRUE(EnemyIn(run, "monk-rush-hit", "Monk01", rushing));
    ASSERT_TRUE(EnemyIn(run, "monk-dies", "Monk01", dies));
    EXPECT_GT(appears.opacity, 0.9f) << appears.line;
    EXPECT_EQ(orb.state, "STATE_SHOOT") << orb.line;
    EXPECT_EQ(sensing.state, "STATE_DRIVEBY") << sensing.line;
    EXPECT_EQ(dies.state, "STATE_DEATH") << dies.line;
    EXPECT_FLOAT_EQ(dies.life, 0.0f) << dies.line;

    // The hit's picture: the monk swept past him (now behind him, towards
    // the camera at the court's south end), he reels, his life down.
    PlayerSeen hit, struck;
    ASSERT_TRUE(PlayerIn(run, "monk-rush-hit", hit));
    const Event* hitNote = PictureNote(run, "monk-rush-hit");
    ASSERT_NE(hitNote, nullptr);
    EXPECT_GT(hitNote->seconds, course[10]->seconds);
    EXPECT_LT(hitNote->seconds, course[14]->seconds);
    EXPECT_EQ(rushing.state, "STATE_DRIVEBY") << rushing.line;
    EXPECT_LT(rushing.z, hit.z - 0.5f) << "passed through him: " << rushing.line;
    EXPECT_EQ(hit.state, "hit") << hit.line;
    EXPECT_NE(hit.line.find("life 0.30 of 0.50"), std::string::npos) << hit.line;
    // Turned about to face the second rush, he struck it.
    ASSERT_TRUE(PlayerIn(run, "monk-dies", struck));
    EXPECT_TRUE(Faces(struck, dies)) << struck.line << " / " << dies.line;

    // In the sensing view the monk is drawn by the enemy pass, which alone
    // draws it through its ghost drawing steps; outside it, it draws in the
    // element pass. The account says when that pass began and stopped
    // drawing it: only while the player aimed, the sensing picture inside.
    PlayerSeen aiming;
    ASSERT_TRUE(PlayerIn(run, "monk-sensing", aiming));
    EXPECT_EQ(aiming.state, "aiming") << aiming.line;
    CheckOverTheShoulder(run, "monk-sensing");
    const Event* sensingNote = PictureNote(run, "monk-sensing");
    ASSERT_NE(sensingNote, nullptr);
    const Event* aimEnds = run.Find("player state ", aimed->seconds + 0.001);
    ASSERT_NE(aimEnds, nullptr);
    double passSeconds = 0.0;
    bool sensingDrawn = false;
    for (const Event* drawn = run.Find("enemy Monk01 drawn by the enemy pass"); drawn != nullptr;
         drawn = run.Find("enemy Monk01 drawn by the enemy pass", drawn->seconds + 0.001))
    {
        const Event* stopped = run.Find("enemy Monk01 no longer drawn by the enemy pass", drawn->seconds);
        ASSERT_NE(stopped, nullptr) << "the pass stops drawing it before the run ends";
        EXPECT_GE(drawn->seconds, aimed->seconds) << "not before he aimed";
        EXPECT_LE(stopped->seconds, aimEnds->seconds + 0.1) << "nor after";
        passSeconds += stopped->seconds - drawn->seconds;
        sensingDrawn = sensingDrawn || (drawn->seconds <= sensingNote->seconds && sensingNote->seconds <= stopped->seconds);
    }
    EXPECT_TRUE(sensingDrawn) << "the enemy pass drew the monk in the sensing picture";
    EXPECT_GT(passSeconds, 10 / 30.0) << "the enemy pass drew the monk while the player aimed";
    EXPECT_LT(passSeconds, 60 / 30.0) << "and only then (about 1.1 s of aiming)";
    EXPECT_EQ(run.output.find("screen: "), std::string::npos) << "the debug screen's lines stay out of the output";
}

// The climber's fight, in this order: it fades in as the player comes near,
// phases aside, waits, and shoots its grabbing beam; the player swings the
// pick axe facing it as the tip arrives and parries it (no pull, no damage);
// it phases near, walks up, and the pick axe's strike takes its whole life;
// it dies and leaves the fight.
const char* const CLIMBER_COURSE[] = {
    "enemy Climber01 fading in at (",
    "enemy Climber01 state STATE_PHASE",
    "enemy Climber01 state STATE_IDLE",
    "enemy Climber01 state STATE_GRABBER",
    "sound event ZAV_01/Sfx/enemies/climber/grab started",
    "player state melee",
    "enemy Climber01 parried: grab",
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
    const Event* joined = run.Find("enemy Climber01 joined the active enemies");
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(joined, run.Find("enemy Climber01 joined the active enemies", monkGone->seconds))
        << "the climber comes after the monk's fight";
    const std::vector<const Event*> course = FindInOrder(run, CLIMBER_COURSE, monkGone->seconds);
    ASSERT_EQ(course.size(), std::size(CLIMBER_COURSE));
    // Parried in the launch: the grab went straight on to its return, no
    // state of the player's between, and the beam never pulled or hurt him.
    EXPECT_EQ(run.Find("enemy Climber01 state ", course[3]->seconds + 0.001), course[7]);
    EXPECT_EQ(run.Find("player state ", course[5]->seconds + 0.001), run.Find("player state ", course[7]->seconds))
        << "still swinging as the tip came";
    EXPECT_EQ(run.Find("enemy Climber01 dealt: "), nullptr) << "neither the beam nor a blow hurt him";
    EXPECT_EQ(run.Find("player life ", joined->seconds), nullptr) << "his life untouched by the climber";
    EXPECT_EQ(run.Find("enemy Climber01 event 6", course[11]->seconds + 0.001), nullptr) << "it died once";

    // The parry's picture: after the parry, he still in his swing, facing it.
    const Event* parryNote = PictureNote(run, "climber-parry");
    ASSERT_NE(parryNote, nullptr);
    EXPECT_GT(parryNote->seconds, course[6]->seconds);
    PlayerSeen parrying;
    EnemySeen grabber, dies;
    ASSERT_TRUE(PlayerIn(run, "climber-parry", parrying));
    ASSERT_TRUE(EnemyIn(run, "climber-parry", "Climber01", grabber));
    ASSERT_TRUE(EnemyIn(run, "climber-dies", "Climber01", dies));
    EXPECT_EQ(parrying.state, "melee") << parrying.line;
    EXPECT_TRUE(Faces(parrying, grabber)) << parrying.line << " / " << grabber.line;
    EXPECT_NE(parrying.line.find("life 0.30 of 0.50"), std::string::npos) << parrying.line;
    EXPECT_EQ(dies.state, "STATE_DEATH") << dies.line;
    EXPECT_FLOAT_EQ(dies.life, 0.0f) << dies.line;
    EXPECT_GT(dies.opacity, 0.0f) << "still in its glow: " << dies.line;
}

TEST(DemoLevelSevenTest, TheLevelSelectStartsLevelSevenAndItsGhostsAreFought)
{
    const RunPair runs = RunScriptTwice("level7", "level7.txt", LEVEL_SEVEN_FRAMES);
    const DemoRun& run = runs.run;
    SCOPED_TRACE(run.output);

    const std::vector<const Event*> course = CheckLevelSelected(run, LEVEL_SELECT_COURSE, "level7-select");
    ASSERT_EQ(course.size(), std::size(LEVEL_SELECT_COURSE));

    CheckPlayerStart(run, "court-start", -8.0f);

    static const char* const STEPS[] = {"level7-select",   "court-start",   "monk-appears", "monk-orb",
                                        "monk-sensing",    "monk-rush-hit", "monk-dies",    "climber-appears",
                                        "climber-parry",   "climber-dies",  "level7-title"};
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

    CheckSamePicturesAndClear(runs, STEPS);
}

} // namespace LevelSeven
