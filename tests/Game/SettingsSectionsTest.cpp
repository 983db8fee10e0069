// Settings written by hand in the layout the game's files use: a class's
// section under the object's name, a plain group of keys inside it as
// [heading] "Unknown". Each is read whole: every value arrives and the
// reader leaves out no section.
#include "Game/Enemy/SummitBoss.h"
#include "Game/HUD/HudGesture.h"
#include "Game/Player/EnergyTransfer.h"
#include "Game/Player/PlayerInventory.h"
#include "Game/Text/GameText.h"
#include "Game/VisualFx/Shockwave.h"
#include "tests/Game/Enemy/SummitArena.h"
#include "tests/Support/SettingsBlock.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

// One class: the block read into a fresh object (or the one instance), and
// what must arrive.
struct SectionsCase
{
    // Put on the trace for each case, so that a failed check inside the lambda can be told apart
    // from the same kind of check in another case.
    const char* what;
    // Reads the block and checks the values; returns the reader's reports
    // of what it left out.
    std::function<std::vector<std::string>()> read;
};

// The lambdas return a value, and a fatal ASSERT from GoogleTest can only be used where the
// function returns void. So they check with EXPECT, carry on after a failure and still hand back
// the reader's reports.
const SectionsCase CASES[] = {
    {"the summit boss's particle settings",
     []
     {
         SummitBoss::ParticleSettings tuning;
         // The keys in the file differ from the member names, so the pairs below are what this
         // case fixes: "Max Emit" goes to maxNumBladeParticles and "Y Distance To Ground" to
         // smashWaveYOffset. Each of the four groups gives at least one value, so a group that is
         // passed over shows up in the checks as well as in the reports.
         auto unread = ReadSettingsBlock(
             tuning, "SummitBoss|ParticleSettings", "ParticleSettings",
             "[ParticleSettings] \"SummitBoss|ParticleSettings\"\n{\n"
             "[Blades Particles] \"Unknown\"\n{\n\"Max Emit\" 17\n\"Suckup Max Dist Y\" 2.5\n}\n"
             "[Wind Particles] \"Unknown\"\n{\n\"Blow Emit Number\" 32\n}\n"
             "[Smash Particles] \"Unknown\"\n{\n\"Emit Rate\" 8\n}\n"
             "[Smash Wave] \"Unknown\"\n{\n\"Y Distance To Ground\" 0.3\n}\n}\n");
         EXPECT_EQ(tuning.maxNumBladeParticles, 17);
         EXPECT_FLOAT_EQ(tuning.suckUpMaxDistY, 2.5f);
         EXPECT_EQ(tuning.windBlowParticlesEmitNumber, 32);
         EXPECT_FLOAT_EQ(tuning.smashEmitRate, 8.0f);
         EXPECT_FLOAT_EQ(tuning.smashWaveYOffset, 0.3f);
         return unread;
     }},
    {"the game texts' overlay window",
     []
     {
         GameText& texts = GameText::Instance();
         // The texts are one shared instance, so the window and the line height are copied before
         // the read and put back after the checks. A value added to the block needs the same
         // treatment, or it stays set for later tests.
         const FRect window = texts.gameTextWindow;
         const float lineHeight = texts.lineHeight;
         auto unread = ReadSettingsBlock(texts, "GameText", "GameText",
                                         "[GameText] \"GameText\"\n{\n[HudOverlayText] \"Unknown\"\n{\n"
                                         "\"left\" 12\n\"height\" 99\n\"line height\" 22\n}\n}\n");
         EXPECT_FLOAT_EQ(texts.gameTextWindow.x, 12.0f);
         EXPECT_FLOAT_EQ(texts.gameTextWindow.height, 99.0f);
         EXPECT_FLOAT_EQ(texts.lineHeight, 22.0f);
         texts.gameTextWindow = window;
         texts.lineHeight = lineHeight;
         return unread;
     }},
    {"a gesture's steps",
     []
     {
         GestureConfig gesture;
         // Steps are numbered from 1 in the file and from 0 in the vector: "Type 1" lands in
         // steps[0] and "Type 2" in steps[1]. "Count" gives the size, and the second step has no
         // time of its own in the block.
         auto unread = ReadSettingsBlock(gesture, "Wiggle", "GestureConfig",
                                         "[Gesture] \"Wiggle\"\n{\n\"Texture\" \"\"\n[Steps] \"Unknown\"\n{\n"
                                         "\"Count\" 2\n\"Type 1\" 1\n\"Time 1\" 0.25\n\"Type 2\" 2\n}\n}\n");
         EXPECT_EQ(gesture.steps.size(), 2u);
         // Guards the indexing below, since a failed EXPECT on the size does not leave the lambda.
         if (gesture.steps.size() == 2u)
         {
             EXPECT_EQ(gesture.steps[0].type, GestureStep::TYPE_BLANK);
             EXPECT_FLOAT_EQ(gesture.steps[0].time, 0.25f);
             EXPECT_EQ(gesture.steps[1].type, GestureStep::TYPE_DUMMY);
         }
         return unread;
     }},
    {"the energy band",
     []
     {
         EnergyTransfer band;
         // "Fade In Time" stands directly in the class's section and the other two keys in a group
         // inside it. The group's heading is the same word as the object's name, and the two must
         // not be confused.
         auto unread = ReadSettingsBlock(band, "Band", "EnergyTransfer",
                                         "[EnergyTransfer] \"Band\"\n{\n\"Fade In Time\" 2.5\n"
                                         "[Band] \"Unknown\"\n{\n\"Radius\" 0.05\n\"Sides\" 3\n}\n}\n");
         EXPECT_FLOAT_EQ(band.fadeInTime, 2.5f);
         EXPECT_FLOAT_EQ(band.radius, 0.05f);
         EXPECT_EQ(band.sides, 3);
         return unread;
     }},
    {"the shock wave's colours",
     []
     {
         Shockwave wave;
         // Here the numbers in the keys are used as indices unchanged: "Color 3" fills
         // gradient[3], whose green is the second of the four numbers, 0.5. "Radial Speed" comes
         // after the group has closed, so it arrives only if the reader goes back to the outer
         // section.
         auto unread = ReadSettingsBlock(wave, "Wave", "Shockwave",
                                         "[Shockwave] \"Wave\"\n{\n\"Start Radius\" 0.5\n"
                                         "[Colors] \"Unknown\"\n{\n\"Velocity for Color 2\" 7\n"
                                         "\"Color 3\" 0.25 0.5 0.75 1\n}\n\"Radial Speed\" 6\n}\n");
         EXPECT_FLOAT_EQ(wave.parameters.startRadius, 0.5f);
         EXPECT_FLOAT_EQ(wave.parameters.gradientVelocities[2], 7.0f);
         EXPECT_FLOAT_EQ(wave.parameters.gradient[3].green, 0.5f);
         EXPECT_FLOAT_EQ(wave.parameters.radialSpeed, 6.0f);
         return unread;
     }},
    {"the inventory's hovering and item placement",
     []
     {
         PlayerInventory& inventory = PlayerInventory::Instance();
         float xSpeed, xAmplitude, ySpeed, yAmplitude;
         // Fetches the old values for the restore at the end; of these four only yAmplitude is
         // needed, because the block changes no other hovering value.
         inventory.GetHoveringConfig(xSpeed, xAmplitude, ySpeed, yAmplitude);
         const PlayerInventory::ItemConfig first = inventory.GetItemConfig(1);
         // The first and last configs the block names are saved. The number in the heading is the
         // index itself, so MODEL_COUNT - 1 tests the upper end of the range.
         const PlayerInventory::ItemConfig last = inventory.GetItemConfig(PlayerInventory::MODEL_COUNT - 1);
         auto unread = ReadSettingsBlock(inventory, "Inventory|Player Inventory", "PlayerInventory",
                                         "[PlayerInventory] \"Inventory|Player Inventory\"\n{\n"
                                         "[Hovering] \"Unknown\"\n{\n\"Y Rot Ampl\" 0.5\n}\n"
                                         "[ItemConfig 1] \"Unknown\"\n{\n\"Scale\" 2 3 4\n}\n"
                                         "[ItemConfig " +
                                             std::to_string(PlayerInventory::MODEL_COUNT - 1) +
                                             "] \"Unknown\"\n{\n\"Offset\" 1 0 0\n}\n}\n");
         float ampl = 0.0f;
         // The new amplitude goes into a variable of its own. Reading it into yAmplitude would
         // overwrite the saved value, and the restore below would then keep 0.5.
         inventory.GetHoveringConfig(xSpeed, xAmplitude, ySpeed, ampl);
         EXPECT_FLOAT_EQ(ampl, 0.5f);
         EXPECT_FLOAT_EQ(inventory.GetItemConfig(1).scale.z, 4.0f);
         EXPECT_FLOAT_EQ(inventory.GetItemConfig(PlayerInventory::MODEL_COUNT - 1).offset.x, 1.0f);
         // The one instance keeps what it had for the tests after this one.
         inventory.modelRotYAmp = yAmplitude;
         inventory.itemConfigs[1] = first;
         inventory.itemConfigs[PlayerInventory::MODEL_COUNT - 1] = last;
         return unread;
     }},
};

TEST(SettingsSections, EachClassReadsItsGroupsWhole)
{
    for (const SectionsCase& c : CASES)
    {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> unread = c.read();
        // front() is evaluated only when the check fails, which means the list has an entry; on an
        // empty list it would be undefined.
        EXPECT_TRUE(unread.empty()) << unread.front();
    }
}

// Kept apart from the table because the boss is spawned through the arena fixture rather than made
// as a plain local object.
class SummitBossSectionsTest : public SummitArena
{
};

TEST_F(SummitBossSectionsTest, TheBossReadsItsSafeSpotsIdleTimesAndWeakSpotsWhole)
{
    RecordingSummitBoss* boss = SpawnBoss(Vector3(0.0f, 3.0f, 10.0f), false);
    boss->SetName("Summit");
    // "Spot 2" counts from 1 and fills safeSpots[1], while "Element0" counts from 0. The weak
    // spots group is empty on purpose: a group without keys must also be read without a report.
    const std::vector<std::string> unread = ReadSettingsBlock(
        *boss, "Summit", "SummitBoss",
        "[SummitBoss] \"Summit\"\n{\n\"Attack Prop\" 0.25\n"
        "[SafeSpots] \"Unknown\"\n{\n[GameElementPointer] \"Spot 2\"\n{\n"
        "\"GameElementsCount\" 1\n\"Element0\" \"Ledge\"\n}\n}\n"
        "[Idle Times] \"Unknown\"\n{\n\"Random Strafe Base\" 4.5\n\"After Sweep Variance\" 0.125\n}\n"
        "[Weak Spots] \"Unknown\"\n{\n}\n}\n");
    EXPECT_TRUE(unread.empty()) << unread.front();
    EXPECT_FLOAT_EQ(boss->attackProp, 0.25f);
    // The element's name is looked up among the unresolved names, so "Ledge" need not exist in the
    // arena. The two ASSERTs stop the test before a null pointer or a missing entry is used.
    const std::vector<String>* spot = boss->safeSpots[1].GetUnresolvedNames();
    ASSERT_NE(spot, nullptr);
    ASSERT_EQ(spot->size(), 1u);
    EXPECT_STREQ((*spot)[0].c_str(), "Ledge");
    EXPECT_FLOAT_EQ(boss->randomStrafeIdleTimeBase, 4.5f);
    EXPECT_FLOAT_EQ(boss->afterSweepIdleTimeVariance, 0.125f);
}

} // namespace
