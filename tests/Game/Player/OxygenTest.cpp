/*
 * Runs the oxygen supply in quarter-second steps and checks how the open bottle drains, how the
 * next one is opened, when the player is hurt and when the gauge shows. The number of bottles
 * comes from the player's inventory, while the fill of the open one and the damage timer belong to
 * the supply. Setup puts the level's choice into effect, Update then drains, and settings and
 * saves go through Serialize and SerializeSaveData. Supply, inventory, HUD and game settings are
 * shared by the tests, so a test that changes them has to put them back.
 */
#include "Game/Player/Oxygen.h"
#include "Game/GameSettings.h"
#include "Game/HUD/Hud.h"
#include "Game/HUD/HudItems.h"
#include "Game/Player/PlayerInventory.h"
#include "Library/Main/AsciiSerializer.h"
#include "tests/Game/Player/PlayerFixture.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/SettingsBlock.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using SerializationTest::StringFile;

namespace
{

class OxygenTest : public PlayerTest
{
protected:
    // The order matters. Defaults clears the level's switch, so the switch is set after it, and
    // Setup comes last because it reads the switch: it hands out the first bottle and shows the
    // gauge.
    OxygenTest()
    {
        PlayerInventory::Instance().Reset();
        Defaults();
        oxygen.Init();
        oxygen.useOxygenBottleInThisLevel = true;
        oxygen.Setup();
    }
    // Cleans up for the next user of the singletons. The pause flag is cleared here as well, so a
    // test that leaves early can't leave the game paused.
    ~OxygenTest() override
    {
        PlayerInventory::Instance().Reset();
        GameSettings::Instance().gamePaused = false;
        Defaults();
    }
    void Defaults()
    {
        oxygen.active = false;
        oxygen.useOxygenBottleInThisLevel = false;
        oxygen.oneBottleLastsTime = 120.0f;
        oxygen.currentBottleFillPercentage = 1.0f;
        oxygen.damagePerSecond = 0.1f;
        oxygen.damageTimer = 0.0f;
    }

    int Bottles() const { return oxygen.GetNumberofBottles(); }
    // Whole seconds in quarter steps, exact in binary.
    void Run(float seconds)
    {
        // The cast drops a part step: 0.75 s gives three updates, while 0.2 s would give none.
        for (int i = 0; i < static_cast<int>(seconds * 4.0f); ++i)
            oxygen.Update(0.25f);
    }
    // The keys are pasted between the braces as they are, so a caller ends each of them with a
    // line break.
    void ReadSettings(const std::string& keys)
    {
        StringFile file("[Oxygen] \"Oxygen Bottle\"\n{\n" + keys + "}\n\n");
        AsciiSerializer reader(&file, false);
        oxygen.Serialize(&reader, "Oxygen Bottle");
    }

    Oxygen& oxygen = Oxygen::Instance();
};

TEST_F(OxygenTest, ABottleLasts120SecondsThenDamageComesEverySecond)
{
    ASSERT_EQ(Bottles(), 1) << "the level hands out the first bottle";
    EXPECT_TRUE(oxygen.GetHudItem()->IsShown());
    const float life = player->currentLife;
    int frames = 0;
    // 120 s are 480 steps, and the limit of 1000 keeps a supply that doesn't drain from hanging
    // the test.
    while (Bottles() > 0 && frames < 1000)
    {
        oxygen.Update(0.25f);
        ++frames;
    }
    // One step of tolerance is allowed, as the fill is a float and the bottle may run dry a step
    // early or late.
    EXPECT_NEAR(frames * 0.25f, 120.0f, 0.25f);
    EXPECT_TRUE(oxygen.IsOutOfOxygen());
    Run(0.75f);
    EXPECT_FLOAT_EQ(player->currentLife, life) << "1 s of grace";
    Run(0.25f);
    // The damage comes in lumps: nothing for 0.75 s, then the full 0.1 when the timer reaches one
    // second. The next lump, a second later, brings the loss to 0.2.
    EXPECT_FLOAT_EQ(player->currentLife, life - 0.1f) << "1 s after the bottle emptied";
    Run(0.75f);
    EXPECT_FLOAT_EQ(player->currentLife, life - 0.1f);
    Run(0.25f);
    EXPECT_FLOAT_EQ(player->currentLife, life - 0.2f);

    // A new bottle ends the damage and opens at once.
    PlayerInventory::Instance().AddItem(PlayerInventory::ITEM_OXYGENBOTTLE, 1, true);
    // Two seconds would bring two more lumps if the new bottle didn't stop the damage.
    Run(2.0f);
    EXPECT_FLOAT_EQ(player->currentLife, life - 0.2f);
    EXPECT_FALSE(oxygen.IsOutOfOxygen());
    // The cleared timer means that running out again starts with a full second of grace.
    EXPECT_FLOAT_EQ(oxygen.damageTimer, 0.0f);
}

TEST_F(OxygenTest, AnEmptyBottleLeavesAndTheNextOpensInTheSameFrame)
{
    // A whole count leaves the fill at 0 with three bottles in hand. The first update reads that
    // as no bottle opened yet and fills one without taking a bottle away.
    oxygen.SetBottleCountTo(3.0f);
    oxygen.Update(0.25f);
    EXPECT_EQ(Bottles(), 3);
    EXPECT_NEAR(oxygen.currentBottleFillPercentage, 1.0f, 1e-6f) << "a whole count opens a full bottle";
    // A step of 0.25 s uses 0.25 / 120, about 0.0021, of a bottle. 0.001 is less than that, so
    // this one update empties the bottle, takes it away and opens the next.
    oxygen.currentBottleFillPercentage = 0.001f;
    oxygen.Update(0.25f);
    EXPECT_EQ(Bottles(), 2);
    EXPECT_GT(oxygen.currentBottleFillPercentage, 0.99f);
}

TEST_F(OxygenTest, SetBottleCountToCountsTheFractionAsABottle)
{
    // The count is the amount rounded up and the fill is its fraction: 1.5 gives two bottles, the
    // open one half full. Negative amounts and NaN give nothing, and a huge amount stops at
    // MAX_BOTTLES.
    const struct
    {
        float amount;
        int bottles;
        float fill;
    } cases[] = {{1.5f, 2, 0.5f},
                 {2.0f, 2, 0.0f},
                 {0.3f, 1, 0.3f},
                 {0.0f, 0, 0.0f},
                 // Script values are outside input.
                 {-2.5f, 0, 0.0f},
                 {std::numeric_limits<float>::quiet_NaN(), 0, 0.0f},
                 {1e30f, Oxygen::MAX_BOTTLES, 0.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.amount);
        oxygen.SetBottleCountTo(c.amount);
        EXPECT_EQ(Bottles(), c.bottles);
        EXPECT_NEAR(oxygen.currentBottleFillPercentage, c.fill, 1e-6f);
    }
}

TEST_F(OxygenTest, NothingDrainsWhilePausedOrBeforeThePlayerRuns)
{
    GameSettings::Instance().gamePaused = true;
    // Ten seconds would take about 0.083 off the fill, far more than the comparison forgives.
    Run(10.0f);
    EXPECT_FLOAT_EQ(oxygen.currentBottleFillPercentage, 1.0f);
    GameSettings::Instance().gamePaused = false;

    PlayerBaseState* running = player->stateMachine->state;
    // Without a state the player doesn't run yet. The state is put back before the check, so the
    // rest of the test and the fixture's end find the player as it was.
    player->stateMachine->state = nullptr;
    Run(10.0f);
    player->stateMachine->state = running;
    EXPECT_FLOAT_EQ(oxygen.currentBottleFillPercentage, 1.0f);

    // A level without bottles: the gauge fades out and nobody runs out.
    oxygen.useOxygenBottleInThisLevel = false;
    oxygen.Setup();
    // An empty fill and an empty inventory would count as out of oxygen in a level that uses
    // bottles. The five seconds leave time for the gauge to fade.
    oxygen.currentBottleFillPercentage = 0.0f;
    PlayerInventory::Instance().Reset();
    Run(5.0f);
    EXPECT_FALSE(oxygen.GetHudItem()->IsShown());
    EXPECT_FALSE(oxygen.IsOutOfOxygen());
    EXPECT_FLOAT_EQ(oxygen.currentBottleFillPercentage, 0.0f);
}

TEST_F(OxygenTest, WithoutItsHudItemTheSupplyStopsForTheLevel)
{
    // The supply looks for its gauge while updating. It switches itself off before draining, so
    // the fill stays at 1 through all four steps.
    Hud::Instance().DestroyItem(Oxygen::HUD_ITEM_NAME);
    Run(1.0f);
    EXPECT_FALSE(oxygen.active);
    EXPECT_FLOAT_EQ(oxygen.currentBottleFillPercentage, 1.0f);
    // The next level's settings bring it back.
    oxygen.Setup();
    EXPECT_TRUE(oxygen.active);
    ASSERT_NE(oxygen.GetHudItem(), nullptr);
    // Leaving the level hides the gauge but keeps the item, which can still be asked for
    // afterwards.
    oxygen.OnLevelExit();
    EXPECT_FALSE(oxygen.GetHudItem()->IsShown());
}

TEST_F(OxygenTest, TheSettingsSwitchTheSupplyAndRefuseABottleTimeOfZeroOrLess)
{
    // Switches the supply off and takes the first bottle away, so that what follows can come from
    // the settings alone: reading them starts the supply, hands out a bottle and shows the gauge
    // without a call to Setup.
    oxygen.useOxygenBottleInThisLevel = false;
    oxygen.Setup();
    PlayerInventory::Instance().Reset();
    ReadSettings("\"Use Oxygene Bottle\" 1\n\"One Bottle Time\" 60.0\n\"Damage per second\" 0.2\n");
    EXPECT_TRUE(oxygen.active);
    EXPECT_EQ(Bottles(), 1);
    EXPECT_FLOAT_EQ(oxygen.oneBottleLastsTime, 60.0f);
    EXPECT_FLOAT_EQ(oxygen.damagePerSecond, 0.2f);
    EXPECT_TRUE(oxygen.GetHudItem()->IsShown());

    for (const char* time : {"0.0", "-3.0"})
    {
        SCOPED_TRACE(time);
        ScopedReportCapture reports;
        // A refused time leaves the 60 s read before in force. With 0 taken over, the next update
        // would divide its step by zero, which is why the fill is checked to be finite.
        ReadSettings(std::string("\"Use Oxygene Bottle\" 1\n\"One Bottle Time\" ") + time + "\n");
        EXPECT_TRUE(reports.Contains(ReportLevel::Warning, "\"One Bottle Time\""));
        EXPECT_FLOAT_EQ(oxygen.oneBottleLastsTime, 60.0f);
        oxygen.Update(0.25f);
        EXPECT_TRUE(std::isfinite(oxygen.currentBottleFillPercentage));
    }

    ReadSettings("\"Use Oxygene Bottle\" 0\n");
    EXPECT_FALSE(oxygen.active);
    EXPECT_FALSE(oxygen.GetHudItem()->IsShown());
}

TEST_F(OxygenTest, TheGaugeSettingsTravelInsideTheOxygenSection)
{
    auto* gauge = dynamic_cast<HudOxygenBottle*>(oxygen.GetHudItem());
    ASSERT_NE(gauge, nullptr);
    // The HUD outlives the test: its gauge gets its values back.
    struct Restore
    {
        // This member has to stay first: members are set in the order they are declared, and the
        // initial values below read through it.
        HudOxygenBottle* gauge;
        float start = gauge->oxygenStartAngle, border = gauge->oxygenBorderAngle, end = gauge->oxygenEndAngle,
              offsetY = gauge->offsetY;
        Vector2 offset = gauge->offset;
        ~Restore()
        {
            gauge->oxygenStartAngle = start;
            gauge->oxygenBorderAngle = border;
            gauge->oxygenEndAngle = end;
            gauge->offsetY = offsetY;
            gauge->offset = offset;
        }
    } restore{gauge};
    EXPECT_FLOAT_EQ(gauge->oxygenStartAngle, -27.9f);
    EXPECT_FLOAT_EQ(gauge->oxygenEndAngle, 209.4f);

    // Read as the level's settings file is: nothing of it is left out.
    const std::vector<std::string> unread =
        ReadSettingsBlock(oxygen, "Oxygen Bottle", "Oxygen",
                          "[Oxygen] \"Oxygen Bottle\"\n{\n\"Use Oxygene Bottle\" 1\n"
                          "[Oxygen Hud] \"Unknown\"\n{\n"
                          "class type: \"HudOxygenBottle\"\n"
                          "[Oxygen Bottle Hud] \"Oxygen Bottle Hud\"\n{\n"
                          "\"Position\" 0.3 -0.5\n\"Y Offset\" 12\n\"Start Angle\" 10\n\"Border Angle\" 4\n"
                          "\"EndAngle\" 150\n}\n}\n}\n");
    // The message is evaluated when the check fails, and then the list has an element for front to
    // return.
    EXPECT_TRUE(unread.empty()) << unread.front();
    EXPECT_FLOAT_EQ(gauge->oxygenStartAngle, 10.0f);
    EXPECT_FLOAT_EQ(gauge->oxygenEndAngle, 150.0f);
    EXPECT_FLOAT_EQ(gauge->oxygenBorderAngle, 4.0f);
    EXPECT_FLOAT_EQ(gauge->offsetY, 12.0f);
    EXPECT_FLOAT_EQ(gauge->offset.x, 0.3f);
    EXPECT_FLOAT_EQ(gauge->offset.y, -0.5f);
    EXPECT_TRUE(oxygen.active) << "the supply's own keys still read";

    // Written settings keep the gauge's, in the same place.
    StringFile written;
    {
        // The inner block ends the writer before its text is looked at.
        AsciiSerializer writer(&written, true);
        oxygen.Serialize(&writer, "Oxygen Bottle");
    }
    const std::string hud = "[Oxygen Hud] \"Unknown\"\n{\nclass type: \"HudOxygenBottle\"\n"
                            "[Oxygen Bottle Hud] \"Oxygen Bottle Hud\"\n{\n";
    EXPECT_NE(written.text.find(hud), std::string::npos) << written.text;
    // The angles go back to their old values first, so the 10 and 150 checked below can only come
    // from the text just written.
    gauge->oxygenStartAngle = restore.start;
    gauge->oxygenEndAngle = restore.end;
    StringFile read(written.text);
    AsciiSerializer reader(&read, false);
    oxygen.Serialize(&reader, "Oxygen Bottle");
    EXPECT_FLOAT_EQ(gauge->oxygenStartAngle, 10.0f);
    EXPECT_FLOAT_EQ(gauge->oxygenEndAngle, 150.0f);
}

TEST_F(OxygenTest, ReadingTheSettingsWithoutTheGaugeMakesItFirstAndFillsIt)
{
    // With the item gone, the gauge's section has nothing to read into unless the supply makes the
    // item first. If it didn't, the gauge's keys would end up in the unread list.
    Hud::Instance().DestroyItem(Oxygen::HUD_ITEM_NAME);
    ASSERT_EQ(oxygen.GetHudItem(), nullptr);
    const std::vector<std::string> unread =
        ReadSettingsBlock(oxygen, "Oxygen Bottle", "Oxygen",
                          "[Oxygen] \"Oxygen Bottle\"\n{\n\"Use Oxygene Bottle\" 1\n"
                          "[Oxygen Hud] \"Unknown\"\n{\n"
                          "class type: \"HudOxygenBottle\"\n"
                          "[Oxygen Bottle Hud] \"Oxygen Bottle Hud\"\n{\n"
                          "\"Position\" 0.3 -0.5\n\"Y Offset\" 12\n\"Start Angle\" 10\n\"Border Angle\" 4\n"
                          "\"EndAngle\" 150\n}\n}\n}\n");
    EXPECT_TRUE(unread.empty()) << (unread.empty() ? std::string() : unread.front());
    auto* gauge = dynamic_cast<HudOxygenBottle*>(oxygen.GetHudItem());
    ASSERT_NE(gauge, nullptr) << "made before its settings are read";
    EXPECT_FLOAT_EQ(gauge->oxygenStartAngle, 10.0f);
    EXPECT_FLOAT_EQ(gauge->offsetY, 12.0f);
    // A fresh gauge for the tests after.
    Hud::Instance().DestroyItem(Oxygen::HUD_ITEM_NAME);
    oxygen.Setup();
}

TEST_F(OxygenTest, ASaveRestoresTheFillAndClearsTheDamageTimer)
{
    // 0.375 is exact in binary, so the trip through text doesn't blur the comparison.
    oxygen.currentBottleFillPercentage = 0.375f;
    StringFile written;
    {
        AsciiSerializer writer(&written, true);
        oxygen.SerializeSaveData(&writer, "Oxygen Bottle");
    }
    oxygen.currentBottleFillPercentage = 1.0f;
    // Both values are changed before reading. The fill has to come back from the save, while the
    // timer isn't restored to 0.5 but cleared, which gives a loaded game its full second of grace.
    oxygen.damageTimer = 0.5f;
    StringFile read(written.text);
    AsciiSerializer reader(&read, false);
    oxygen.SerializeSaveData(&reader, "Oxygen Bottle");
    EXPECT_FLOAT_EQ(oxygen.currentBottleFillPercentage, 0.375f);
    EXPECT_FLOAT_EQ(oxygen.damageTimer, 0.0f);

    // Flash contents are outside input.
    StringFile bad("[Oxygen] \"Oxygen Bottle\"\n{\n\"currentBottleFillPercentage\" 7.5\n}\n\n");
    AsciiSerializer badReader(&bad, false);
    oxygen.SerializeSaveData(&badReader, "Oxygen Bottle");
    // A fill above a full bottle is cut to 1, so 7.5 in the save doesn't give several bottles'
    // worth of oxygen.
    EXPECT_FLOAT_EQ(oxygen.currentBottleFillPercentage, 1.0f);
}

} // namespace
