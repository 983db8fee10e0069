// Level 2's ghost world and the inventory's items, a run of their own beside
// level 2's: from the title through the level select into level 2, the
// player turned west, where nothing shows until he senses; then a spirit
// stupa and a carved stone fade in, he rips the stone's symbol and destroys
// it with a sweep of the Wii Remote, and the stone dies and is gone while
// the stupa stays until the sensing ends. Then the inventory's items page:
// the grid with the pictures of what he holds, the prayer bell's page with
// its text and its model rocking; the pause menu's quit leads to the title.
// Run twice side by side: the second run must draw the same pictures.

#include "tests/Demo/DemoRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace LevelTwoB
{

using namespace Demo;

constexpr int LEVEL_TWO_B_FRAMES = 1080;

const char* const LEVEL_SELECT_COURSE[] = {
    "menu SaveSlotMenu shown",
    "menu item SaveSlotMenu|levelSelect sent ShowMenu LevelSelectMenu",
    "menu LevelSelectMenu shown",
    "menu item LevelSelectMenu|level2 selected",
    "menu item LevelSelectMenu|level2 sent SetMode GameZavState;SetLevel 2;StartLevel",
    "switch GameZavState",
    "level 2 Level002 built with 1 sectors",
    "sector loaded A",
    "GameZavState entered (level casts: 9)",
    "player in sector A at (0.00, 0.03, -6.00)",
};

// Sensing, the rip and its end, in this order. The rip leaves the aiming
// state and with it the sensing view, so both fade out while the game stands
// almost still; C still held, the view comes back without the dead stone.
const char* const GHOST_COURSE[] = {
    "picture west-plain: ",
    "player state aiming",
    "sensible SpiritStupa faded in",
    "sensible SpiritStone faded in",
    "picture sensing: ",
    "rippable SpiritStone: symbols \"a\" ripped",
    "player state destroy symbols",
    "picture rip-symbol: ",
    "rippable SpiritStone dead",
    "player state movement",
    "player state aiming",
    "sensible SpiritStupa faded in",
    "picture stone-ripped: ",
    "player state movement",
    "sensible SpiritStupa faded out",
    "picture sensing-ended: ",
};

// The inventory's items page, in this order.
const char* const ITEMS_COURSE[] = {
    "menu Inventory shown",
    "menu item Inventory|MainButtonGroup|Items|ItemsButtonImage sent OnMainButtonConfirmed Items",
    "menu item Inventory|ItemsScreen|ItemsBackground|Item01|ItemImage01 selected",
    "picture inventory-items: ",
    "menu item Inventory|ItemsScreen|ItemsBackground|Item01|ItemImage01 sent OnItemConfirm 01",
    "picture inventory-bell: ",
    "picture inventory-bell-turned: ",
    "menu Inventory closed",
};

// The ghost world's deep blue, unlike the pale blue-grey sky.
bool SpiritBlue(const uint8_t* p)
{
    return p[2] > 120 && p[2] > p[0] + 50 && p[2] > p[1] + 30;
}

// The bottle's bright blue, unlike the panel's deep field.
bool BottleBlue(const uint8_t* p)
{
    return p[2] > 180 && p[0] < 140;
}

// The bell's bronze, in its picture and its model.
bool Bronze(const uint8_t* p)
{
    return p[0] > 170 && p[1] > 110 && p[1] < 210 && p[2] < 100;
}

Picture Shot(const DemoRun& run, const char* name)
{
    Picture picture;
    EXPECT_TRUE(ReadPicture(run.shots / (std::string(name) + ".png"), picture)) << name;
    return picture;
}

void CheckGhostWorld(const DemoRun& run)
{
    const std::vector<const Event*> events = FindInOrder(run, GHOST_COURSE);
    ASSERT_EQ(events.size(), std::size(GHOST_COURSE));
    // The first fade in and the last fade out take the elements' fade time,
    // 1 s, after the sensing starts and ends.
    EXPECT_NEAR(events[2]->seconds - events[1]->seconds, 1.0, 0.1);
    EXPECT_NEAR(events[14]->seconds - events[13]->seconds, 1.0, 0.1);
    // A rippable element dies 0.7 s after its last symbol and 0.5 s more,
    // in the unscaled time of the slowed game.
    EXPECT_GT(events[8]->seconds - events[5]->seconds, 1.2);
    EXPECT_EQ(run.Find("sensible SpiritStone faded in", events[8]->seconds), nullptr) << "dead, it stays gone";
    EXPECT_EQ(run.Find("rippable SpiritStupa"), nullptr) << "the stupa is only sensed";
    EXPECT_EQ(run.Find("rippable SpiritStone dead", events[8]->seconds + 0.01), nullptr) << "it dies once";

    // The rip's symbol on the HUD, faded in.
    const Event* hud = run.Find("picture rip-symbol HUD panels shown: ");
    ASSERT_NE(hud, nullptr);
    const size_t at = hud->what.find("collectedSymbols");
    ASSERT_NE(at, std::string::npos) << hud->what;
    float alpha = 0.0f;
    ASSERT_EQ(std::sscanf(hud->what.c_str() + hud->what.find("alpha", at), "alpha %f", &alpha), 1) << hud->what;
    EXPECT_GT(alpha, 0.9f) << hud->what;

    // The ghost world's blue only while he senses: both things, then the
    // stupa alone once the stone is gone, then nothing. Seen over his
    // shoulder the two fill more than the stupa alone ever does.
    const struct
    {
        const char* name;
        int least;
        int most;
    } pictures[] = {{"west-plain", 0, 20},   {"sensing", 5500, 1000000},   {"stone-ripped", 1000, 5000},
                    {"sensing-ended", 0, 20}};
    for (const auto& seen : pictures)
    {
        const Picture picture = Shot(run, seen.name);
        const int blue = CountIn(picture, PixelRect{330, 0, picture.width, picture.height}, SpiritBlue);
        EXPECT_GE(blue, seen.least) << seen.name;
        EXPECT_LE(blue, seen.most) << seen.name;
    }
}

void CheckItemsPage(const DemoRun& run)
{
    const std::vector<const Event*> events = FindInOrder(run, ITEMS_COURSE);
    ASSERT_EQ(events.size(), std::size(ITEMS_COURSE));
    EXPECT_NE(run.Find("script StartArea on 17 runs CommandSetInventoryItem"), nullptr);
    for (const char* name : {"inventory-items", "inventory-bell", "inventory-bell-turned"})
        CheckMenuPicture(run, name);
    // The grid's first slot shows the bell's picture, the second the bottle's,
    // where the placeholders stood.
    const Picture grid = Shot(run, "inventory-items");
    EXPECT_GT(CountIn(grid, PixelRect{80, 95, 150, 175}, Bronze), 120) << "the bell's picture";
    EXPECT_GT(CountIn(grid, PixelRect{80, 175, 150, 250}, BottleBlue), 150) << "the bottle's picture";
    // The bell's page: its model at the right, rocking between the two pictures.
    const Picture bell = Shot(run, "inventory-bell");
    const Picture turned = Shot(run, "inventory-bell-turned");
    EXPECT_GT(CountIn(bell, PixelRect{400, 100, 560, 320}, Bronze), 5000) << "the bell's model";
    EXPECT_EQ(CountIn(grid, PixelRect{400, 100, 560, 320}, Bronze), 0) << "no model on the grid";
    int moved = 0;
    for (int y = 100; y < 320; ++y)
        for (int x = 400; x < 560; ++x)
            if (Bronze(bell.At(x, y)) != Bronze(turned.At(x, y)))
                ++moved;
    EXPECT_GT(moved, 40) << "the model rocks";
    // Its text is one page: no page counter under it.
    EXPECT_LT(CountBright(bell, 190, 335, 260, 365), 20) << "no page counter";
}

TEST(DemoLevelTwoBTest, TheGhostWorldIsSensedAndRippedAndTheItemsShowTheirPictures)
{
    const RunPair runs = RunScriptTwice("level2b", "level2b.txt", LEVEL_TWO_B_FRAMES);
    const DemoRun& run = runs.run;
    SCOPED_TRACE(run.output);

    const std::vector<const Event*> course = CheckLevelSelected(run, LEVEL_SELECT_COURSE, "level2b-select");
    ASSERT_EQ(course.size(), std::size(LEVEL_SELECT_COURSE));
    CheckPlayerStart(run, "west-start", -6.0f);

    static const char* const STEPS[] = {"level2b-select", "west-start",      "west-plain",       "sensing",
                                        "rip-symbol",     "stone-ripped",    "sensing-ended",    "inventory-items",
                                        "inventory-bell", "level2b-title"};
    ExpectEachPictureDiffers(run, STEPS);
    CheckGhostWorld(run);
    CheckItemsPage(run);

    const Event* quit = run.Find("menu item PauseMenu|quit sent OnQuitToMainMenu", course.back()->seconds);
    ASSERT_NE(quit, nullptr);
    EXPECT_NE(run.Find("MainMenuState entered (level casts: 0)", quit->seconds), nullptr);

    CheckSamePicturesAndClear(runs, {"level2b-select", "west-start", "west-plain", "sensing", "rip-symbol",
                                     "stone-ripped", "sensing-ended", "inventory-items", "inventory-bell",
                                     "inventory-bell-turned", "level2b-title"});
}

} // namespace LevelTwoB
