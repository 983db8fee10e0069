// Level 5 run end to end: the title, a save slot's choices, the level select
// and level 5 started from it, then its mini-games one after the other up
// the yard: the beam walked with the remote's tilts (a topple and its
// recovery on the way), the ledge edged along with the stick, the rockfall
// dodged with A in its window, and the wind's strong blow, which catches the
// player in the open until the lee of the boulder shelters him; the pause
// menu's quit back to the title. Run twice side by side: the second run must
// draw the same pictures.

#include "tests/Demo/DemoRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

// Named, not anonymous: the demo tests are compiled as one unit.
namespace LevelFive
{

using namespace Demo;

constexpr int LEVEL_FIVE_FRAMES = 1350;
constexpr size_t LEVEL_SELECT_STEPS = 10;

// The account's lines from the title to the level, in this order: the slot's
// "Level select", the level select's "Level 5" and its message to the
// level-select logic, the switch, level 5 built and entered, the player at
// its start position. Level 5's second script takes the same way in.
extern const char* const LEVEL_SELECT_COURSE[LEVEL_SELECT_STEPS];
const char* const LEVEL_SELECT_COURSE[LEVEL_SELECT_STEPS] = {
    "menu SaveSlotMenu shown",
    "menu item SaveSlotMenu|levelSelect sent ShowMenu LevelSelectMenu",
    "menu LevelSelectMenu shown",
    "menu item LevelSelectMenu|level5 selected",
    "menu item LevelSelectMenu|level5 sent SetMode GameZavState;SetLevel 5;StartLevel",
    "switch GameZavState",
    "level 5 Level005 built with 1 sectors",
    "sector loaded A",
    "GameZavState entered (level casts: 9)",
    "player in sector A at (0.00, 0.03, -8.00)",
};

// The beam: started behind its own camera, a topple to the right and the
// recovery from it while the player stands, then the north end reached and
// the player handed back there.
const char* const BEAM_COURSE[] = {
    "picture beam-prompt HUD panels shown: ButtonA",
    "camera BalanceFrontCamera|BalanceFrontCamera blend",
    "mini-game Beam: event 8 value 0, player at (0.00, 0.00, -6.50)",
    "player state context action",
    "picture beam-walk: frame",
    "balance Beam: toppling to the right",
    "picture beam-topple: frame",
    "balance Beam: recovered",
    "picture beam-recovered: frame",
    "mini-game Beam: event 8 value 3, player at (0.00, 0.00, -1.00)",
    "mini-game Beam: event 8 value 1, player at (0.00, 0.00, -1.00)",
    "player state movement",
    "picture beam-crossed: frame",
};

// The ledge: side on to the rock from its start, edged along to its end.
const char* const LEDGE_COURSE[] = {
    "picture ledge-prompt HUD panels shown: ButtonA",
    "mini-game Ledge: event 8 value 0, player at (-0.30, 0.00, 1.20)",
    "player state context action",
    "picture ledge-start: frame",
    "picture ledge-edging: frame",
    "mini-game Ledge: event 8 value 3, player at (-0.30, 0.00, 4.80)",
    "mini-game Ledge: event 8 value 1, player at (-0.30, 0.00, 4.80)",
    "player state movement",
    "picture ledge-crossed: frame",
};

// The rockfall: held at its place while the rocks fall, A in the window,
// the dodge, the player set down beyond it.
const char* const ROCKFALL_COURSE[] = {
    "script Rockfall on 256 runs CommandSetParameter",
    "mini-game Rockfall: event 8 value 0, player at (0.00, 0.00, 9.50)",
    "player state context action",
    "picture rockfall-falling: frame",
    "picture rockfall-prompt HUD panels shown: ButtonA",
    "rockfall Rockfall: the window closed after 1 of 1 presses: avoided",
    "picture rockfall-dodge: frame",
    "mini-game Rockfall: event 8 value 3, player at (0.00, 0.00, 11.90)",
    "mini-game Rockfall: event 8 value 1, player at (0.00, 0.00, 11.90)",
    "player state movement",
    "picture rockfall-done: frame",
};

// The wind: its blow begun by the level's script, the player caught in the
// open, then sheltered in the boulder's lee.
const char* const WIND_COURSE[] = {
    "script WindStart on 256 runs CommandChangeEnvironment",
    "picture wind-calm: frame",
    "player state wind affection",
    "sound event ZAV_01/streams/strongwind started",
    "picture wind-blow: frame",
    "wind safe zone Shelter: the player sheltered, protection count 1",
    "player state movement",
    "picture wind-sheltered: frame",
};

// What a picture's account says after `key` in the player's line ("sequences ").
std::string PlayerWord(const DemoRun& run, const std::string& picture, const std::string& key)
{
    PlayerSeen seen;
    if (!PlayerIn(run, picture, seen))
        return "";
    const size_t at = seen.line.find(key);
    if (at == std::string::npos)
        return "";
    const size_t end = seen.line.find(',', at);
    return seen.line.substr(at + key.size(),
                            end == std::string::npos ? std::string::npos : end - at - key.size());
}

float LifeIn(const DemoRun& run, const std::string& picture)
{
    const std::string life = PlayerWord(run, picture, ", life ");
    float value = -1.0f;
    return std::sscanf(life.c_str(), "%f", &value) == 1 ? value : -1.0f;
}

void CheckBeam(const DemoRun& run)
{
    ASSERT_EQ(FindInOrder(run, BEAM_COURSE).size(), std::size(BEAM_COURSE));
    EXPECT_EQ(run.Find("balance Beam: fell"), nullptr) << "no fall";
    EXPECT_EQ(run.Find("mini-game Beam: event 8 value 2"), nullptr) << "no failure";
    const Event* prompt = run.Find("picture beam-prompt HUD panels shown: ");
    ASSERT_NE(prompt, nullptr);
    EXPECT_NE(prompt->what.find("text \"Walk\""), std::string::npos) << prompt->what;
    const Event* walk = PictureNote(run, "beam-walk");
    ASSERT_NE(walk, nullptr);
    EXPECT_NE(walk->what.find("camera BalanceFrontCamera|BalanceFrontCamera at"), std::string::npos)
        << walk->what;
    PlayerSeen walking, toppling, recovered;
    ASSERT_TRUE(PlayerIn(run, "beam-walk", walking));
    ASSERT_TRUE(PlayerIn(run, "beam-topple", toppling));
    ASSERT_TRUE(PlayerIn(run, "beam-recovered", recovered));
    EXPECT_GT(walking.z, -6.0f) << "walked some way along it: " << walking.line;
    EXPECT_LT(recovered.z, -1.5f) << "short of its end: " << recovered.line;
    EXPECT_NEAR(walking.x, 0.0f, 0.01f) << "on the beam: " << walking.line;
    EXPECT_EQ(PlayerWord(run, "beam-walk", "sequences "), "balance_front_loop");
    EXPECT_EQ(PlayerWord(run, "beam-topple", "sequences "), "balance_front_topple_right");
    EXPECT_EQ(PlayerWord(run, "beam-recovered", "sequences "), "balance_front_idle");
    EXPECT_FLOAT_EQ(toppling.z, recovered.z) << "standing while he recovers";
}

void CheckLedge(const DemoRun& run)
{
    ASSERT_EQ(FindInOrder(run, LEDGE_COURSE).size(), std::size(LEDGE_COURSE));
    EXPECT_EQ(run.Find("mini-game Ledge: event 8 value 2"), nullptr) << "he did not go back";
    PlayerSeen start, edging;
    ASSERT_TRUE(PlayerIn(run, "ledge-start", start));
    ASSERT_TRUE(PlayerIn(run, "ledge-edging", edging));
    EXPECT_EQ(PlayerWord(run, "ledge-start", "facing "), "270.0 degrees") << "side on to the rock";
    EXPECT_EQ(PlayerWord(run, "ledge-edging", "sequences "), "balance_side_right_loop");
    EXPECT_GT(edging.z, start.z + 0.5f) << edging.line;
    EXPECT_LT(edging.z, 4.8f) << edging.line;
    EXPECT_NEAR(edging.x, -0.3f, 0.01f) << "along the ledge's line: " << edging.line;
}

void CheckRockfall(const DemoRun& run)
{
    ASSERT_EQ(FindInOrder(run, ROCKFALL_COURSE).size(), std::size(ROCKFALL_COURSE));
    const Event* prompt = run.Find("picture rockfall-prompt HUD panels shown: ");
    ASSERT_NE(prompt, nullptr);
    EXPECT_NE(prompt->what.find("text \"Jump\""), std::string::npos) << prompt->what;
    EXPECT_EQ(PlayerWord(run, "rockfall-dodge", "sequences "), "rockfall_successful");
    EXPECT_EQ(run.Find("mini-game Rockfall: event 8 value 2"), nullptr) << "not hit";
    EXPECT_FLOAT_EQ(LifeIn(run, "rockfall-done"), 0.5f) << "unhurt";
}

void CheckWind(const DemoRun& run)
{
    const std::vector<const Event*> course = FindInOrder(run, WIND_COURSE);
    ASSERT_EQ(course.size(), std::size(WIND_COURSE));
    const Event* calm = PictureNote(run, "wind-calm");
    const Event* blow = PictureNote(run, "wind-blow");
    const Event* sheltered = PictureNote(run, "wind-sheltered");
    ASSERT_NE(calm, nullptr);
    ASSERT_NE(blow, nullptr);
    ASSERT_NE(sheltered, nullptr);
    EXPECT_LT(WindIn(*calm), 0.8f) << calm->what;
    EXPECT_GE(WindIn(*blow), 0.8f) << blow->what;
    EXPECT_GE(WindIn(*sheltered), 0.8f) << "still blowing: " << sheltered->what;
    EXPECT_EQ(PlayerWord(run, "wind-blow", "state "), "wind affection");
    EXPECT_EQ(PlayerWord(run, "wind-sheltered", "state "), "movement");
    // The open took some life; the lee takes none.
    EXPECT_FLOAT_EQ(LifeIn(run, "wind-calm"), 0.5f);
    EXPECT_LT(LifeIn(run, "wind-blow"), 0.5f);
    const double shelter = course[5]->seconds;
    float lastLife = -1.0f;
    for (const Event& event : run.events)
    {
        float before = 0.0f, after = 0.0f, most = 0.0f;
        if (std::sscanf(event.what.c_str(), "player life %f -> %f of %f", &before, &after, &most) != 3)
            continue;
        if (event.seconds <= shelter)
            lastLife = after;
        else
            ADD_FAILURE() << "no blow in the lee: " << event.what;
    }
    EXPECT_GT(lastLife, 0.0f);
    // The picture's line gives the life to two places.
    EXPECT_NEAR(LifeIn(run, "wind-sheltered"), lastLife, 0.006f);
    EXPECT_EQ(run.Find("wind safe zone Shelter: the player no longer sheltered", shelter), nullptr)
        << "he stays in the lee";
}

TEST(DemoLevelFiveTest, TheLevelSelectStartsLevelFiveAndItsMiniGamesArePlayed)
{
    const RunPair runs = RunScriptTwice("level5", "level5.txt", LEVEL_FIVE_FRAMES);
    const DemoRun& run = runs.run;
    SCOPED_TRACE(run.output);

    const std::vector<const Event*> course = CheckLevelSelected(run, LEVEL_SELECT_COURSE, "level5-select");
    ASSERT_EQ(course.size(), std::size(LEVEL_SELECT_COURSE));

    CheckPlayerStart(run, "yard-start", -8.0f);
    Picture first;
    ASSERT_TRUE(ReadPicture(run.shots / "yard-start.png", first));
    EXPECT_GT(CountDiffering(first), first.width * first.height / 4)
        << "the yard is drawn, not a plain frame";

    CheckBeam(run);
    CheckLedge(run);
    CheckRockfall(run);
    CheckWind(run);

    // Each step of the level shows something new.
    static const char* const STEPS[] = {
        "yard-start",       "beam-prompt",     "beam-walk",      "beam-topple",   "beam-recovered",
        "beam-crossed",     "ledge-prompt",    "ledge-start",    "ledge-edging",  "ledge-crossed",
        "rockfall-falling", "rockfall-prompt", "rockfall-dodge", "rockfall-done", "wind-calm",
        "wind-blow",        "wind-sheltered",  "level5-title"};
    ExpectEachPictureDiffers(run, STEPS);

    // The pause menu's quit leads back to the title.
    const Event* quit = run.Find("menu item PauseMenu|quit sent OnQuitToMainMenu", course.back()->seconds);
    ASSERT_NE(quit, nullptr);
    EXPECT_NE(run.Find("MainMenuState entered (level casts: 0)", quit->seconds), nullptr);

    CheckSamePicturesAndClear(runs, {"level5-select", "yard-start", "beam-prompt", "beam-walk", "beam-topple",
                                     "beam-recovered", "beam-crossed", "ledge-prompt", "ledge-start",
                                     "ledge-edging", "ledge-crossed", "rockfall-falling", "rockfall-prompt",
                                     "rockfall-dodge", "rockfall-done", "wind-calm", "wind-blow",
                                     "wind-sheltered", "level5-title"});
}

} // namespace LevelFive
