// Level 5 again, for the ghost hands behind its start and the sky burial:
// the title, a save slot's choices, the level select and level 5 started
// from it; the player turned about to the yard's south wall walks into the
// box against it, which wakes the arms; they come out of the wall, one grabs
// and hurts him, and after he backs out of the box no more come and the last
// fade. Then the wall's script starts the sky burial: he is held at its far
// site under the monk's dagger, a stage without shaking ends in a stab that
// hurts him, a stage of shaking both controllers in one he dodges, and the
// escape lets him go on the site's ground; the pause menu's quit back to the
// title. Run twice side by side: the second run must draw the same pictures.

#include "tests/Demo/DemoRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

// Level 5's way in from the title, as its first script takes it.
namespace LevelFive
{
extern const char* const LEVEL_SELECT_COURSE[10];
}

// Named, not anonymous: the demo tests are compiled as one unit.
namespace LevelFiveB
{

using LevelFive::LEVEL_SELECT_COURSE;

using namespace Demo;

constexpr int LEVEL_FIVE_B_FRAMES = 1160;


// The arms, in this order: asleep until the player walks into their box,
// whose script wakes them; out of the wall, one touches him and costs him
// the wall's "grab damage" (0.1) with the damage overlay; he backs out of the
// box, whose script puts them to sleep, and the last fade.
const char* const HANDS_COURSE[] = {
    "picture yard-south: frame",
    "trigger HandsWall delivered 256 first",
    "script HandsWall on 256 runs CommandActivate",
    "ghost hands HandsWall: arms reaching out",
    "ghost hands HandsWall: an arm grabbed the player, damage 0.100, life 0.500 -> 0.400",
    "player life 0.500 -> 0.400 of 0.500",
    "picture hands-grab: frame",
    "trigger HandsWall delivered 257 first",
    "script HandsWall on 257 runs CommandActivate",
    "picture hands-leave: frame",
    "ghost hands HandsWall: every arm gone",
    "picture hands-gone: frame",
};

void CheckHands(const DemoRun& run)
{
    EXPECT_EQ(run.Find("ghost hands "), run.Find("ghost hands HandsWall: arms reaching out"))
        << "no arm before he walked into the box";
    const std::vector<const Event*> course = FindInOrder(run, HANDS_COURSE);
    ASSERT_EQ(course.size(), std::size(HANDS_COURSE));
    EXPECT_EQ(course[1]->seconds, course[3]->seconds) << "the arms woke as he came in";

    // Every grab, a cooldown's 2 s apart, while he stood within their reach
    // and none after he left the box; each took 0.1 of his life.
    std::vector<const Event*> grabs;
    for (const Event* grab = run.Find("ghost hands HandsWall: an arm grabbed"); grab != nullptr;
         grab = run.Find("ghost hands HandsWall: an arm grabbed", grab->seconds + 0.001))
        grabs.push_back(grab);
    ASSERT_GE(grabs.size(), 1u);
    for (size_t i = 1; i < grabs.size(); ++i)
        EXPECT_GE(grabs[i]->seconds - grabs[i - 1]->seconds, 2.0 - 0.034) << grabs[i]->what;
    EXPECT_LT(grabs.back()->seconds, course[7]->seconds) << "no grab once out of the box";
    const float lifeAfter = 0.5f - 0.1f * static_cast<float>(grabs.size());
    EXPECT_NEAR(PlayerLifeIn(run, "hands-gone"), lifeAfter, 0.006f);
    // The last arm faded within its 2 s of life after the last came out.
    EXPECT_LT(course[10]->seconds - course[7]->seconds, 2.0 + 0.3 + 0.1);

    // Before: facing the wall, nothing out. Grabbed: at the wall. Then away from it.
    PlayerSeen south, grabbed, left;
    ASSERT_TRUE(PlayerIn(run, "yard-south", south));
    ASSERT_TRUE(PlayerIn(run, "hands-grab", grabbed));
    ASSERT_TRUE(PlayerIn(run, "hands-leave", left));
    EXPECT_LT(grabbed.z, -9.0f) << grabbed.line;
    EXPECT_GT(left.z, -8.5f) << "out of the box (z -10 to -8.5): " << left.line;
    EXPECT_EQ(grabbed.state, "movement") << grabbed.line;

    // The arms drawn: from where he left the box until the last faded he
    // stood still, so that what tells those two pictures apart is the arms.
    PlayerSeen still;
    ASSERT_TRUE(PlayerIn(run, "hands-gone", still));
    EXPECT_FLOAT_EQ(still.x, left.x) << still.line;
    EXPECT_FLOAT_EQ(still.z, left.z) << still.line;
}

// The sky burial, in this order: the wall's script starts it 4 s after he
// left; he is taken to the site and held (context action), the monk rises
// (event 8 value 0), the first stage begins (0x1000); without shaking its
// stab hits (0x1003) and the scene pauses (0x1001) as the stab's damage is
// taken; its script resumes it, the second stage begins, shaking both
// controllers he dodges its stab (0x1002), which reaches the escape count:
// the scene ends (0x1004) and lets him go.
const char* const BURIAL_COURSE[] = {
    "script HandsWall on 257 runs CommandWait",
    "script HandsWall on 257 runs CommandSetParameter",
    "mini-game SkyBurial: event 8 value 0, player at (-1035.93, -633.73, -1344.28)",
    "player state context action",
    "picture burial-start: frame",
    "mini-game SkyBurial: event 23 value 4096, player at (-1035.93, -633.73, -1344.28)",
    "mini-game SkyBurial: event 23 value 4099,",
    "picture burial-stab: frame",
    "mini-game SkyBurial: event 23 value 4097,",
    "player life ",
    "script SkyBurial on 23 runs CommandSetParameter",
    "mini-game SkyBurial: event 23 value 4096,",
    "picture burial-shake: frame",
    "mini-game SkyBurial: event 23 value 4098,",
    "picture burial-evade: frame",
    "mini-game SkyBurial: event 23 value 4100,",
    "player state movement",
    "picture burial-done: frame",
};

void CheckBurial(const DemoRun& run)
{
    const Event* gone = run.Find("ghost hands HandsWall: every arm gone");
    ASSERT_NE(gone, nullptr);
    const Event* left = run.Find("trigger HandsWall delivered 257 first");
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(run.Find("mini-game SkyBurial: "), run.Find("mini-game SkyBurial: ", left->seconds))
        << "nothing of the burial before he left the wall";
    const std::vector<const Event*> course = FindInOrder(run, BURIAL_COURSE, left->seconds);
    ASSERT_EQ(course.size(), std::size(BURIAL_COURSE));
    EXPECT_NEAR(course[2]->seconds - left->seconds, 4.0, 0.05) << "started 4 s after he left";

    // One stab hit: a quarter of the life he had when the scene began, and
    // 0.01; the dodged one cost nothing.
    const float start = PlayerLifeIn(run, "hands-gone");
    char hurt[64];
    std::snprintf(hurt, sizeof hurt, "player life %.3f -> %.3f of 0.500", static_cast<double>(start),
                  static_cast<double>(start - (start * 0.25f + 0.01f)));
    EXPECT_EQ(course[9]->what, hurt);
    EXPECT_EQ(run.Find("player life ", course[9]->seconds + 0.001), nullptr) << "no more hurt after";
    // The pause lasted the script's second, and there was one pause.
    EXPECT_NEAR(course[11]->seconds - course[8]->seconds, 1.0, 0.1);
    EXPECT_EQ(run.Find("mini-game SkyBurial: event 23 value 4097", course[8]->seconds + 0.001), nullptr);

    // Held at the site through the scene, the shake gesture shown while he
    // shook; let go on its ground.
    PlayerSeen stab, shake, done;
    ASSERT_TRUE(PlayerIn(run, "burial-stab", stab));
    ASSERT_TRUE(PlayerIn(run, "burial-shake", shake));
    ASSERT_TRUE(PlayerIn(run, "burial-done", done));
    EXPECT_EQ(stab.state, "context action") << stab.line;
    EXPECT_NE(stab.line.find("sequences mini_skyburial_hurt"), std::string::npos) << stab.line;
    EXPECT_NE(shake.line.find("sequences mini_skyburial_idle_active"), std::string::npos) << shake.line;
    const Event* hud = run.Find("picture burial-shake HUD panels shown: ");
    ASSERT_NE(hud, nullptr);
    EXPECT_NE(hud->what.find("GestureRight (880, 360, 64 x 64) alpha 1.00"), std::string::npos) << hud->what;
    EXPECT_EQ(done.state, "movement") << done.line;
    EXPECT_NEAR(done.x, -1035.93f, 0.01f) << done.line;
    EXPECT_NEAR(done.y, -633.73f, 0.05f) << "on the site's ground: " << done.line;
    EXPECT_NEAR(done.z, -1344.28f, 0.01f) << done.line;
}

TEST(DemoLevelFiveBTest, TheGhostHandsBehindLevelFivesStartGrabAndLetGo)
{
    const RunPair runs = RunScriptTwice("level5b", "level5b.txt", LEVEL_FIVE_B_FRAMES);
    const DemoRun& run = runs.run;
    SCOPED_TRACE(run.output);

    const std::vector<const Event*> course = CheckLevelSelected(run, LEVEL_SELECT_COURSE, "level5b-select");
    ASSERT_EQ(course.size(), std::size(LEVEL_SELECT_COURSE));
    CheckHands(run);
    CheckBurial(run);

    static const char* const STEPS[] = {"yard-south",   "hands-grab",   "hands-leave",  "hands-gone",
                                        "burial-start", "burial-stab",  "burial-shake", "burial-evade",
                                        "burial-done",  "level5b-title"};
    ExpectEachPictureDiffers(run, STEPS);

    const Event* quit = run.Find("menu item PauseMenu|quit sent OnQuitToMainMenu", course.back()->seconds);
    ASSERT_NE(quit, nullptr);
    EXPECT_NE(run.Find("MainMenuState entered (level casts: 0)", quit->seconds), nullptr);

    static const char* const PICTURES[] = {"level5b-select", "yard-south",   "hands-grab",   "hands-leave",
                                           "hands-gone",     "burial-start", "burial-stab",  "burial-shake",
                                           "burial-evade",   "burial-done",  "level5b-title"};
    CheckSamePicturesAndClear(runs, PICTURES);
}

} // namespace LevelFiveB
