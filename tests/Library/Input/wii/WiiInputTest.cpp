/*
 * Tests WiiInput against a simulated controller library: a test sets the host's state, lets Update
 * read it for one or more frames, and checks what the getters say. The probe result of a frame
 * decides what happens to the stored readings: an answer replaces them, a busy controller clears
 * them but keeps the device type, a transferring one leaves them, and an absent one resets the
 * connection count while the last buttons stay. WiiInput is one process-wide instance, so the
 * fixture resets the host and reopens the input before a test and closes it afterwards.
 */
#include "Library/Input/wii/WiiInput.h"

#include "Console/WPAD/KPAD.h"
#include "Console/WPAD/WPAD.h"
#include "Console/WPAD/WPADHost.h"

#include <gtest/gtest.h>

namespace
{

constexpr float kFrame = 1.0f / 30.0f;

class WiiInputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WPADHostReset();
        input.Exit();
        input.Init();
    }
    void TearDown() override
    {
        input.Exit();
        WPADHostReset();
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            input.Update(kFrame);
    }

    WiiInput& input = WiiInput::Instance();
};

TEST_F(WiiInputTest, InitStartsTheLibraryWithAimingAndPointerParameters)
{
    EXPECT_TRUE(WPADHostIsInitialized());
    EXPECT_TRUE(WPADHostHasAllocator());
    EXPECT_EQ(input.GetMaxActiveControllers(), 4);
    for (int i = 0; i < 4; ++i)
    {
        float radius = 0.0f, sensitivity = 0.0f;
        KPADGetPosParam(i, &radius, &sensitivity);
        EXPECT_FLOAT_EQ(radius, 0.05f);
        EXPECT_FLOAT_EQ(sensitivity, 0.5f);
        EXPECT_TRUE(KPADIsEnableAimingMode(i));
        EXPECT_TRUE(input.IsDPDEnabled(i));
    }
    input.Exit();
    EXPECT_FALSE(WPADHostIsInitialized());
}

TEST_F(WiiInputTest, ButtonsAreHeldPressedAndReleasedOfTheNewestSample)
{
    WPADHostConnect(0);
    WPADHostPress(0, WPAD_BUTTON_A | WPAD_BUTTON_B);
    Frames(1);
    EXPECT_EQ(input.GetButtons(0), WPAD_BUTTON_A | WPAD_BUTTON_B);
    EXPECT_EQ(input.GetButtonsTriggered(0), WPAD_BUTTON_A | WPAD_BUTTON_B);
    // Triggered means held now but not in the frame before, so a button that stays down drops out
    // after one frame.
    Frames(1);
    EXPECT_EQ(input.GetButtonsTriggered(0), 0u);
    WPADHostRelease(0, WPAD_BUTTON_B);
    Frames(1);
    EXPECT_EQ(input.GetButtons(0), WPAD_BUTTON_A);
    EXPECT_EQ(input.GetButtonsReleased(0), WPAD_BUTTON_B);
}

// The count rises by one per answered frame and stops at 3, where the connection is done: 2 frames
// give 2, and 8 frames still give 3.
TEST_F(WiiInputTest, AConnectionCompletesAfterThreeFrames)
{
    WPADHostConnect(0);
    Frames(2);
    EXPECT_EQ(input.GetPadConnected(0), 2);
    EXPECT_FALSE(input.IsPadConnectionDone(0));
    Frames(1);
    EXPECT_TRUE(input.IsPadConnectionDone(0));
    Frames(5);
    EXPECT_EQ(input.GetPadConnected(0), 3);
}

TEST_F(WiiInputTest, AnAbsentControllerResetsItsConnectionAndLowersTheActiveCount)
{
    WPADHostConnect(0);
    WPADHostConnect(2);
    WPADHostPress(0, WPAD_BUTTON_A);
    Frames(3);
    EXPECT_EQ(input.GetActiveControllerCount(), 2);
    ASSERT_TRUE(input.IsPadConnectionDone(0));

    WPADHostDisconnect(0);
    Frames(1);
    EXPECT_EQ(input.GetProbeResultRaw(0), WPAD_ERR_NO_CONTROLLER);
    EXPECT_EQ(input.GetPadConnected(0), 0);
    EXPECT_EQ(input.GetActiveControllerCount(), 1);
    // The last readings stay.
    EXPECT_EQ(input.GetButtons(0), WPAD_BUTTON_A);
}

TEST_F(WiiInputTest, ABusyControllerReadsNothingButKeepsItsDeviceType)
{
    WPADHostConnect(0);
    WPADHostAttachNunchuk(0, true);
    WPADHostPress(0, WPAD_BUTTON_A);
    WPADHostSetAccel(0, 0.5f, -1.0f, 0.25f);
    WPADHostSetStick(0, 0.5f, 0.5f);
    Frames(2);
    ASSERT_EQ(input.GetButtons(0), WPAD_BUTTON_A);

    // The busy result is forced for one probe, after two good frames have brought the connection
    // count to 2, where it must stay.
    WPADHostForceProbeResult(0, WPAD_ERR_BUSY, 1);
    Frames(1);
    EXPECT_EQ(input.GetProbeResultRaw(0), WPAD_ERR_BUSY);
    const KPADStatus* newest = input.GetKPADStatusRaw(0, 0);
    ASSERT_NE(newest, nullptr);
    EXPECT_EQ(newest->devType, WPAD_DEV_NUNCHUK);
    EXPECT_EQ(newest->hold, 0u);
    EXPECT_EQ(newest->acc.y, 0.0f);
    EXPECT_EQ(input.GetButtons(0), 0u);
    // A busy frame is not counted as an answer, nor as an absence.
    EXPECT_EQ(input.GetPadConnected(0), 2);
}

TEST_F(WiiInputTest, ATransferringControllerKeepsEverything)
{
    WPADHostConnect(0);
    WPADHostPress(0, WPAD_BUTTON_A);
    Frames(1);
    WPADHostForceProbeResult(0, WPAD_ERR_TRANSFER, 1);
    Frames(1);
    EXPECT_EQ(input.GetProbeResultRaw(0), WPAD_ERR_TRANSFER);
    EXPECT_EQ(input.GetButtons(0), WPAD_BUTTON_A);
    EXPECT_EQ(input.GetPadConnected(0), 1);
}

// With a limit of 1, controller 0 fits and controller 1 is cut off in the frame that first sees
// it. The disconnect counts show that this was done once, and to that controller alone.
TEST_F(WiiInputTest, ControllersBeyondTheActiveLimitAreDisconnectedAsTheyConnect)
{
    input.SetMaxActiveControllers(1);
    WPADHostConnect(0);
    WPADHostConnect(1);
    Frames(1);
    EXPECT_TRUE(WPADHostIsConnected(0));
    EXPECT_FALSE(WPADHostIsConnected(1));
    EXPECT_EQ(WPADHostGetDisconnectCount(1), 1u);
    EXPECT_EQ(WPADHostGetDisconnectCount(0), 0u);
}

TEST_F(WiiInputTest, PointerAndStickKeepThisAndThePreviousFrame)
{
    WPADHostConnect(0);
    WPADHostAttachNunchuk(0, true);
    WPADHostSetPointer(0, 0.5f, -0.25f);
    WPADHostSetStick(0, 0.25f, 0.75f);
    Frames(1);
    WPADHostSetPointer(0, 0.25f, 0.25f);
    WPADHostSetStick(0, -0.5f, 0.0f);
    Frames(1);

    float x = 0.0f, y = 0.0f;
    input.GetAimPosition(0, x, y);
    EXPECT_FLOAT_EQ(x, 0.25f);
    EXPECT_FLOAT_EQ(y, 0.25f);
    // The delta is the previous position less the current one: 0.5 - 0.25 = 0.25 for x and -0.25 -
    // 0.25 = -0.5 for y.
    input.GetAimDelta(0, x, y);
    EXPECT_FLOAT_EQ(x, 0.25f);
    EXPECT_FLOAT_EQ(y, -0.5f);
    input.GetStickPosition(0, x, y);
    EXPECT_FLOAT_EQ(x, -0.5f);
    EXPECT_FLOAT_EQ(y, 0.0f);
    input.GetStickLastPosition(0, x, y);
    EXPECT_FLOAT_EQ(x, 0.25f);
    EXPECT_FLOAT_EQ(y, 0.75f);
}

TEST_F(WiiInputTest, WithoutNunchukTheStickAndItsAccelerationReadZero)
{
    WPADHostConnect(0);
    WPADHostAttachNunchuk(0, true);
    WPADHostSetStick(0, 0.5f, 0.5f);
    WPADHostSetNunchukAccel(0, 1.0f, 2.0f, 3.0f);
    Frames(1);
    // The nines show that the getters write zeros once the Nunchuk is gone, instead of leaving the
    // variables as they are.
    float x = 9.0f, y = 9.0f, z = 9.0f;
    input.GetNunchukAcceleration(0, x, y, z);
    EXPECT_FLOAT_EQ(y, 2.0f);

    WPADHostAttachNunchuk(0, false);
    Frames(1);
    input.GetNunchukAcceleration(0, x, y, z);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    EXPECT_EQ(z, 0.0f);
    input.GetStickPosition(0, x, y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
}

TEST_F(WiiInputTest, RawSamplesAreBoundedByControllerAndSampleIndex)
{
    WPADHostConnect(0);
    WPADHostSetSamplesPerRead(4);
    Frames(1);
    EXPECT_EQ(input.GetReadCount(0), 4);
    EXPECT_NE(input.GetKPADStatusRaw(0, 0), nullptr);
    // The bounds are 4 controllers and 16 samples, not what was read: sample 15 of the unconnected
    // controller 3 has an address, although even controller 0 received just four samples.
    EXPECT_NE(input.GetKPADStatusRaw(3, 15), nullptr);
    EXPECT_EQ(input.GetKPADStatusRaw(0, 16), nullptr);
    EXPECT_EQ(input.GetKPADStatusRaw(0, -1), nullptr);
    EXPECT_EQ(input.GetKPADStatusRaw(4, 0), nullptr);
    EXPECT_EQ(input.GetKPADStatusRaw(-1, 0), nullptr);
}

TEST_F(WiiInputTest, TheMotorRunsForItsTimeAndStopsOnce)
{
    WPADHostConnect(0);
    input.StartMotor(0, 0.05f);
    EXPECT_TRUE(WPADHostIsMotorOn(0));
    // Starting a motor that already runs does not reach the library again, so the start count
    // stays 1.
    input.StartMotor(0, 0.05f);
    EXPECT_EQ(WPADHostGetMotorStartCount(0), 1u);
    // Two updates of 0.03 s make 0.06 s, past the 0.05 s asked for; after the first, 0.02 s
    // remain.
    input.Update(0.03f);
    EXPECT_TRUE(input.IsMotorStarted(0));
    input.Update(0.03f);
    EXPECT_FALSE(input.IsMotorStarted(0));
    EXPECT_FALSE(WPADHostIsMotorOn(0));

    // Ten seconds are far from over, so it is StopMotor that ends the run and clears the remaining
    // time.
    input.StartMotor(0, 10.0f);
    input.StopMotor(0);
    EXPECT_FALSE(WPADHostIsMotorOn(0));
    EXPECT_EQ(input.GetMotorRunningTime(0), 0.0f);
}

TEST_F(WiiInputTest, PointerSensingSwitchesOnlyOnChange)
{
    WPADHostConnect(1);
    input.EnableDPD(1, false);
    EXPECT_FALSE(WPADIsDpdEnabled(1));
    EXPECT_FALSE(input.IsDPDEnabled(1));
    input.EnableDPD(1, true);
    EXPECT_TRUE(WPADIsDpdEnabled(1));
}

TEST_F(WiiInputTest, SpeakerVolumeIsTheSettingOver127)
{
    WPADHostSetSpeakerVolume(127);
    EXPECT_FLOAT_EQ(input.GetSpeakerVolume(), 1.0f);
    WPADHostSetSpeakerVolume(0);
    EXPECT_FLOAT_EQ(input.GetSpeakerVolume(), 0.0f);
    WPADHostSetSpeakerEnabled(2, false);
    EXPECT_FALSE(input.IsSpeakerEnabled(2));
    EXPECT_TRUE(input.IsSpeakerEnabled(1));
}

TEST_F(WiiInputTest, BadControllerIndicesReadNothing)
{
    // A bad index leaves the output variables untouched, unlike a missing Nunchuk, which makes
    // them zero.
    float x = 7.0f, y = 7.0f, z = 7.0f;
    input.GetAcceleration(4, x, y, z);
    input.GetAimPosition(-1, x, y);
    EXPECT_EQ(x, 7.0f);
    EXPECT_EQ(input.GetButtons(4), 0u);
    EXPECT_FALSE(input.IsPadConnectionDone(-1));
    input.StartMotor(5, 1.0f);
    EXPECT_FALSE(input.IsMotorStarted(5));
}

} // namespace
