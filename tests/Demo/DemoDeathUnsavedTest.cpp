// A death before any save: on a new slot, level 4 through the level select,
// the player stands still until the camp boss and its climbers kill him.
// The slot holds no game yet, so the death screen's "Load last save" plays
// the level again from its start, as a new game enters it: no flash-error
// screen, no error line, the game goes on.

#include "tests/Demo/DemoRun.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace
{

using namespace Demo;

constexpr int UNSAVED_FRAMES = 2760;

// From the level select to the death screen's choice and the level built
// again: the whole course in its order.
const char* const UNSAVED_COURSE[] = {
    "menu item SaveSlotSelectionMenu|HelperGroup|Profile0 sent SelectProfile 0",
    "menu item LevelSelectMenu|level4 sent SetMode GameZavState;SetLevel 4;StartLevel",
    "level 4 Level004 built with 1 sectors",
    "player in sector A at (-13.50, 0.03, -13.50)",
    "enemy CampBoss fading in at (",
    "player state death",
    "menu DeathMenu shown",
    "menu item DeathMenu|loadLast selected",
    "menu item DeathMenu|loadLast sent LoadLastSave",
    "restart of level 4 from its start",
    "switch GameZavState",
    "player state movement",
    "level 4 Level004 built with 1 sectors",
    "enemy CampBoss fading in at (",
};

const char* const UNSAVED_PICTURES[] = {"level-select", "unsaved-start", "unsaved-menu", "unsaved-again"};

TEST(DemoDeathUnsavedTest, ADeathBeforeAnySavePlaysTheLevelAgainFromItsStart)
{
    const RunPair runs = RunScriptTwice("death-unsaved", "death-unsaved.txt", UNSAVED_FRAMES);
    const DemoRun& run = runs.run;
    SCOPED_TRACE(run.output);
    const std::vector<const Event*> course = FindInOrder(run, UNSAVED_COURSE);
    ASSERT_EQ(course.size(), std::size(UNSAVED_COURSE));
    CheckMenuPicture(run, "level-select");
    const Event* death = course[5];
    const Event* chosen = course[8];

    // Nothing was ever saved: the slot held no game when he died, and the
    // choice loaded nothing and reported no fault.
    EXPECT_EQ(run.Find("save zav"), nullptr) << "no save before the death";
    EXPECT_EQ(run.Find("load zav"), nullptr) << "no game to load";
    EXPECT_EQ(run.Find("menu FileSystemError"), nullptr) << "no flash error";
    EXPECT_EQ(run.Find("player state death", death->seconds + 0.01), nullptr) << "he died once";

    // He stood still: the blows alone took his life, all of it.
    EXPECT_EQ(run.Find("enemy CampBoss hit: "), nullptr) << "he never struck";
    std::vector<LifeStep> falls = LifeSteps(run, "player life ", false);
    ASSERT_FALSE(falls.empty());
    const LifeStep* last = nullptr;
    for (const LifeStep& fall : falls)
        if (fall.seconds <= death->seconds)
            last = &fall;
    ASSERT_NE(last, nullptr);
    EXPECT_LE(last->after, 0.0f) << "the blows took all his life";

    // The choices' picture, faded in before the choice.
    const Event* menu = PictureNote(run, "unsaved-menu");
    ASSERT_NE(menu, nullptr);
    EXPECT_GT(menu->seconds, course[6]->seconds + 1.0) << "the choices faded in";
    EXPECT_LT(menu->seconds, chosen->seconds);
    CheckMenuPicture(run, "unsaved-menu");

    // The level again from its start: at the start position with his whole
    // life, the pick axe the level's start gives him again, the boss rising
    // again at its first stage with its life full.
    CheckPlayerStart(run, "unsaved-start", -13.5f);
    CheckPlayerStart(run, "unsaved-again", -13.5f);
    EXPECT_FLOAT_EQ(PlayerLifeIn(run, "unsaved-start"), 0.5f);
    EXPECT_FLOAT_EQ(PlayerLifeIn(run, "unsaved-again"), 0.5f) << "his whole life again";
    const Event* again = PictureNote(run, "unsaved-again");
    ASSERT_NE(again, nullptr);
    EXPECT_GT(again->seconds, course[12]->seconds);
    EnemySeen boss;
    ASSERT_TRUE(EnemyIn(run, "unsaved-again", "CampBoss", boss));
    EXPECT_FLOAT_EQ(boss.life, boss.maxLife) << boss.line;
    EXPECT_NE(run.Find("script StartArea on 17 runs CommandSetInventoryItem", chosen->seconds), nullptr)
        << "the level's start ran again";

    ExpectEachPictureDiffers(run, UNSAVED_PICTURES);
    CheckSamePicturesAndClear(runs, UNSAVED_PICTURES);
}

} // namespace
