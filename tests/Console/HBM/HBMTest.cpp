/*
 * Drives the menu through its public calls and reads back what it recorded through the HBMHost
 * functions. That record is shared by the whole process, so the fixture resets it around each
 * test. A choice set by the host stays pending until HBMCalc takes it from an open menu;
 * HBMGetSelectBtnNum then reports the same button. Creating has to come before initializing.
 */
#include "Console/HBM/HBM.h"
#include "Console/HBM/HBMHost.h"
#include "Console/WPAD/KPAD.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class HBMTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HBMHostReset();
        info.mem = work.data();
        info.memSize = static_cast<uint32_t>(work.size());
        info.language = 1;
        info.frameDelta = 1.0f;
    }
    // Runs before the members are destroyed, so the menu is reset while the memory that info.mem
    // points to still exists.
    void TearDown() override { HBMHostReset(); }

    void Open()
    {
        HBMCreate(&info);
        HBMInit();
    }

    std::vector<uint8_t> work = std::vector<uint8_t>(HBM_MIN_MEM_SIZE);
    HBMDataInfo info{};
    HBMControllerData pads{};
};

TEST_F(HBMTest, OpenMenuReportsNothingUntilTheChoiceAndThenKeepsIt)
{
    Open();
    EXPECT_TRUE(HBMHostIsInitialized());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(HBMCalc(&pads), HBM_SELECT_NULL);
    HBMHostSetChoice(2);
    EXPECT_EQ(HBMCalc(&pads), HBM_SELECT_BTN2);
    EXPECT_EQ(HBMCalc(&pads), HBM_SELECT_BTN2);
    EXPECT_EQ(HBMGetSelectBtnNum(), HBM_SELECT_BTN2);
    EXPECT_FALSE(HBMHostHasPendingChoice());

    // Opened again: nothing chosen.
    HBMInit();
    EXPECT_EQ(HBMCalc(&pads), HBM_SELECT_NULL);
    // Three calls before the choice, two after it and one after reopening; HBMInit does not
    // restart the count.
    EXPECT_EQ(HBMHostGetCalcCount(), 6u);
}

TEST_F(HBMTest, AChoiceMadeBeforeTheMenuOpensWaitsForIt)
{
    HBMHostSetChoice(0);
    // 7 names no button, so the pending 0 stays and is what the menu returns once open.
    HBMHostSetChoice(7); // ignored
    EXPECT_EQ(HBMCalc(&pads), HBM_SELECT_NULL); // no menu: not taken
    EXPECT_TRUE(HBMHostHasPendingChoice());
    Open();
    EXPECT_EQ(HBMCalc(&pads), HBM_SELECT_HOMEBTN);
}

TEST_F(HBMTest, BlackOutClosesTheMenuAsBackToTheGame)
{
    Open();
    HBMStartBlackOut();
    EXPECT_TRUE(HBMHostIsBlackingOut());
    HBMHostSetChoice(1); // ignored while fading
    // Starting at 1 leaves one call out: the first HBM_BLACKOUT_FRAMES - 1 calls report nothing
    // and the next one closes the menu.
    for (int i = 1; i < HBM_BLACKOUT_FRAMES; ++i)
        ASSERT_EQ(HBMCalc(&pads), HBM_SELECT_NULL) << i;
    EXPECT_EQ(HBMCalc(&pads), HBM_SELECT_HOMEBTN);
}

TEST_F(HBMTest, CreateNeedsWorkingMemoryButNoFiles)
{
    HBMDataInfo small = info;
    small.memSize = HBM_MIN_MEM_SIZE - 1;
    HBMCreate(&small);
    EXPECT_FALSE(HBMHostIsCreated());
    HBMCreate(nullptr);
    EXPECT_FALSE(HBMHostIsCreated());
    HBMInit();
    EXPECT_FALSE(HBMHostIsInitialized());

    HBMCreate(&info); // all file buffers null: a data root without the menu's files
    EXPECT_TRUE(HBMHostIsCreated());
    EXPECT_EQ(HBMHostGetDataInfo().memSize, HBM_MIN_MEM_SIZE);
    // The two refused calls above do not count as creations.
    EXPECT_EQ(HBMHostGetCreateCount(), 1u);
}

TEST_F(HBMTest, SoundsBelongToTheMenu)
{
    uint8_t data[16]{};
    uint8_t buffer[32]{};
    HBMCreateSound(data, buffer, sizeof buffer);
    EXPECT_FALSE(HBMHostIsSoundCreated()); // no menu yet
    Open();
    HBMCreateSound(data, buffer, sizeof buffer);
    EXPECT_TRUE(HBMHostIsSoundCreated());
    HBMUpdateSound();
    EXPECT_EQ(HBMHostGetSoundUpdateCount(), 1u);
    HBMDeleteSound();
    EXPECT_FALSE(HBMHostIsSoundCreated());
    // Made a second time so that HBMDelete, without HBMDeleteSound, has a sound to take down with
    // the menu.
    HBMCreateSound(data, buffer, sizeof buffer);
    HBMDelete();
    EXPECT_FALSE(HBMHostIsSoundCreated());
    EXPECT_FALSE(HBMHostIsCreated());
}

TEST_F(HBMTest, CalcRecordsTheControllersAndDrawCountsFrames)
{
    Open();
    KPADStatus sample{};
    pads.pads[1].status = &sample;
    pads.pads[1].posX = 0.5f;
    pads.pads[1].posY = -0.25f;
    HBMCalc(&pads);
    const HBMControllerData seen = HBMHostGetLastControllers();
    // Compares the address, not the contents: the record holds the pointer it was given.
    EXPECT_EQ(seen.pads[1].status, &sample);
    EXPECT_FLOAT_EQ(seen.pads[1].posX, 0.5f);
    EXPECT_EQ(seen.pads[0].status, nullptr);
    HBMDraw();
    HBMDraw();
    EXPECT_EQ(HBMHostGetDrawCount(), 2u);
    HBMSetAdjustFlag(true);
    EXPECT_TRUE(HBMHostGetAdjustFlag());
}

} // namespace
