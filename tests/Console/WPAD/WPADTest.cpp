/*
 * Tests the emulated controllers from both ends: WPADHost calls play the part of the hardware, and
 * WPAD and KPAD calls are what the program uses. A KPADRead turns the current host state, or
 * samples queued beforehand, into statuses with the newest first, and measures button edges
 * against the read before. Reads therefore change state, and their number and order matter in
 * these tests. Nothing answers until KPADInit has run, which the fixture does after a reset.
 */
#include "Console/WPAD/KPAD.h"
#include "Console/WPAD/WPAD.h"
#include "Console/WPAD/WPADHost.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

class WPADTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WPADHostReset();
        KPADInit();
    }
    void TearDown() override { WPADHostReset(); }

    // One frame's read of channel `chan`: how many samples and the newest.
    int32_t Read(int32_t chan, KPADStatus& newest)
    {
        // Zeroed so that `newest` becomes an empty status, not leftovers, when the read delivers
        // no sample.
        KPADStatus samples[KPAD_MAX_SAMPLES]{};
        const int32_t n = KPADRead(chan, samples, KPAD_MAX_SAMPLES);
        newest = samples[0];
        return n;
    }
};

TEST_F(WPADTest, ProbeReportsConnectionDeviceAndTransientStates)
{
    uint32_t type = 0;
    // With no controller the probe still writes the type, so a caller does not keep a stale one.
    EXPECT_EQ(WPADProbe(0, &type), WPAD_ERR_NO_CONTROLLER);
    EXPECT_EQ(type, WPAD_DEV_NOT_FOUND);

    WPADHostConnect(0);
    EXPECT_EQ(WPADProbe(0, &type), WPAD_ERR_NONE);
    EXPECT_EQ(type, WPAD_DEV_CORE);
    WPADHostAttachNunchuk(0, true);
    EXPECT_EQ(WPADProbe(0, &type), WPAD_ERR_NONE);
    EXPECT_EQ(type, WPAD_DEV_NUNCHUK);

    // Busy for two probes, then connected again; the type stays known.
    WPADHostForceProbeResult(0, WPAD_ERR_BUSY, 2);
    EXPECT_EQ(WPADProbe(0, &type), WPAD_ERR_BUSY);
    EXPECT_EQ(type, WPAD_DEV_NUNCHUK);
    EXPECT_EQ(WPADProbe(0, &type), WPAD_ERR_BUSY);
    EXPECT_EQ(WPADProbe(0, &type), WPAD_ERR_NONE);

    // A count of -1 keeps the forced result until it is changed, and a count of 0 ends it at once.
    WPADHostForceProbeResult(0, WPAD_ERR_TRANSFER, -1);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(WPADProbe(0, nullptr), WPAD_ERR_TRANSFER);
    WPADHostForceProbeResult(0, WPAD_ERR_TRANSFER, 0);
    EXPECT_EQ(WPADProbe(0, nullptr), WPAD_ERR_NONE);

    // Valid channels are 0 to 3; these two are the nearest values outside.
    EXPECT_EQ(WPADProbe(4, &type), WPAD_ERR_INVALID);
    EXPECT_EQ(WPADProbe(-1, &type), WPAD_ERR_INVALID);
}

TEST_F(WPADTest, NothingAnswersBeforeTheLibraryIsInitialised)
{
    // Undoes the KPADInit of the fixture. The connection made next is remembered, so once the
    // library is initialised the controller answers without a second connect.
    WPADHostReset();
    WPADHostConnect(0);
    KPADStatus s{};
    EXPECT_EQ(WPADProbe(0, nullptr), WPAD_ERR_NO_CONTROLLER);
    EXPECT_EQ(Read(0, s), 0);
    KPADInit();
    EXPECT_EQ(WPADProbe(0, nullptr), WPAD_ERR_NONE);
    EXPECT_EQ(Read(0, s), 1);
}

TEST_F(WPADTest, ReadDuringBusyProbeDeliversNothing)
{
    WPADHostConnect(1);
    WPADHostForceProbeResult(1, WPAD_ERR_BUSY, 1);
    KPADStatus s{};
    // This probe uses up the one forced result, yet the read after it stays empty. Samples come
    // back after the next probe succeeds.
    ASSERT_EQ(WPADProbe(1, nullptr), WPAD_ERR_BUSY);
    EXPECT_EQ(Read(1, s), 0);
    ASSERT_EQ(WPADProbe(1, nullptr), WPAD_ERR_NONE);
    EXPECT_EQ(Read(1, s), 1);
}

TEST_F(WPADTest, PressedAndReleasedAreEdgesBetweenReads)
{
    WPADHostConnect(0);
    KPADStatus s{};
    WPADHostPress(0, WPAD_BUTTON_A | WPAD_BUTTON_UP);
    ASSERT_EQ(Read(0, s), 1);
    EXPECT_EQ(s.hold, WPAD_BUTTON_A | WPAD_BUTTON_UP);
    EXPECT_EQ(s.trigger, WPAD_BUTTON_A | WPAD_BUTTON_UP);
    EXPECT_EQ(s.release, 0u);

    // Nothing changed since the last read, so the buttons are still held but are no longer newly
    // pressed.
    Read(0, s);
    EXPECT_EQ(s.hold, WPAD_BUTTON_A | WPAD_BUTTON_UP);
    EXPECT_EQ(s.trigger, 0u);

    // Both changes fall between two reads and show up in the same sample. UP stays held and
    // appears in neither edge.
    WPADHostRelease(0, WPAD_BUTTON_A);
    WPADHostPress(0, WPAD_BUTTON_B);
    Read(0, s);
    EXPECT_EQ(s.hold, WPAD_BUTTON_B | WPAD_BUTTON_UP);
    EXPECT_EQ(s.trigger, WPAD_BUTTON_B);
    EXPECT_EQ(s.release, WPAD_BUTTON_A);

    Read(0, s);
    EXPECT_EQ(s.release, 0u);
}

TEST_F(WPADTest, TapIsHeldForExactlyOneRead)
{
    WPADHostConnect(0);
    KPADStatus s{};
    WPADHostTap(0, WPAD_BUTTON_HOME);
    // The tap counts as held until a read has picked it up; looking at the held state does not use
    // it up.
    EXPECT_EQ(WPADHostGetHeld(0), WPAD_BUTTON_HOME);
    Read(0, s);
    EXPECT_EQ(s.trigger, WPAD_BUTTON_HOME);
    EXPECT_EQ(s.hold, WPAD_BUTTON_HOME);
    Read(0, s);
    EXPECT_EQ(s.hold, 0u);
    EXPECT_EQ(s.release, WPAD_BUTTON_HOME);
}

TEST_F(WPADTest, ButtonEdgesOfTheFirstReadAfterAReconnectStartFromNothing)
{
    WPADHostConnect(0);
    KPADStatus s{};
    WPADHostPress(0, WPAD_BUTTON_A);
    Read(0, s);
    WPADHostDisconnect(0);
    WPADHostConnect(0);
    // A was held at the last read before the disconnect. If that state were carried over, this
    // read would report A as released.
    WPADHostPress(0, WPAD_BUTTON_B);
    Read(0, s);
    EXPECT_EQ(s.hold, WPAD_BUTTON_B);
    EXPECT_EQ(s.trigger, WPAD_BUTTON_B);
    EXPECT_EQ(s.release, 0u);
}

TEST_F(WPADTest, QueuedSamplesArriveNewestFirstAtMostSixteenPerRead)
{
    WPADHostConnect(0);
    WPADHostAttachNunchuk(0, true);
    // Sample i carries i * 0.1, so a value tells its place in the queue. The first read takes 0 to
    // 15 and leaves 16 to 19; the read of three then has 18 as its newest (1.8), and 19 (1.9) is
    // left for the last.
    for (int i = 0; i < 20; ++i)
        WPADHostQueueSample(0, {static_cast<float>(i) * 0.1f, 0, 0}, {0, static_cast<float>(i) * 0.1f, 0});
    KPADStatus samples[KPAD_MAX_SAMPLES]{};
    ASSERT_EQ(KPADRead(0, samples, KPAD_MAX_SAMPLES), 16);
    EXPECT_FLOAT_EQ(samples[0].acc.x, 1.5f);  // the 16th queued
    EXPECT_FLOAT_EQ(samples[15].acc.x, 0.0f); // the first queued
    EXPECT_FLOAT_EQ(samples[0].nunchuk.acc.y, 1.5f);

    // A smaller buffer takes fewer; the rest waits.
    ASSERT_EQ(KPADRead(0, samples, 3), 3);
    EXPECT_FLOAT_EQ(samples[0].acc.x, 1.8f);
    ASSERT_EQ(KPADRead(0, samples, KPAD_MAX_SAMPLES), 1);
    EXPECT_FLOAT_EQ(samples[0].acc.x, 1.9f);

    // Queue empty: back to the set acceleration, samples per read as set.
    WPADHostSetAccel(0, 0.5f, -1.0f, 2.0f);
    WPADHostSetSamplesPerRead(4);
    ASSERT_EQ(KPADRead(0, samples, KPAD_MAX_SAMPLES), 4);
    EXPECT_FLOAT_EQ(samples[3].acc.z, 2.0f);
    // A setting above the buffer size is cut to 16 samples.
    WPADHostSetSamplesPerRead(100);
    EXPECT_EQ(KPADRead(0, samples, KPAD_MAX_SAMPLES), 16);
}

TEST_F(WPADTest, NunchukPartsAndFormatFollowTheAttachment)
{
    WPADHostConnect(0);
    // The Nunchuk values are set before one is attached. They are kept but hidden, and appear once
    // it is attached.
    WPADHostSetStick(0, 0.5f, -2.0f);
    WPADHostSetNunchukAccel(0, 1.0f, 2.0f, 3.0f);
    WPADHostSetAccel(0, 0.1f, 0.2f, 0.3f);
    WPADHostPress(0, WPAD_BUTTON_C | WPAD_BUTTON_Z | WPAD_BUTTON_A);
    KPADStatus s{};

    Read(0, s);
    EXPECT_EQ(s.devType, WPAD_DEV_CORE);
    EXPECT_EQ(s.dataFormat, WPAD_FMT_CORE_ACC_DPD);
    EXPECT_EQ(s.hold, WPAD_BUTTON_A); // C and Z need the Nunchuk
    EXPECT_FLOAT_EQ(s.nunchuk.stick.x, 0.0f);
    EXPECT_FLOAT_EQ(s.acc.y, 0.2f);

    WPADHostAttachNunchuk(0, true);
    Read(0, s);
    EXPECT_EQ(s.devType, WPAD_DEV_NUNCHUK);
    EXPECT_EQ(s.dataFormat, WPAD_FMT_NUNCHUK_ACC_DPD);
    // C and Z were pressed long before, but this is the first read that can see them, so they
    // count as new. A was already visible and gives no edge.
    EXPECT_EQ(s.trigger, WPAD_BUTTON_C | WPAD_BUTTON_Z);
    EXPECT_FLOAT_EQ(s.nunchuk.stick.x, 0.5f);
    EXPECT_FLOAT_EQ(s.nunchuk.stick.y, -1.0f); // clamped
    EXPECT_FLOAT_EQ(s.nunchuk.acc.z, 3.0f);

    // The program asks for the core format, but with a Nunchuk attached the samples report the
    // matching Nunchuk format. After it is detached, the core format shows again.
    EXPECT_EQ(WPADSetDataFormat(0, WPAD_FMT_CORE_ACC), WPAD_ERR_NONE);
    Read(0, s);
    EXPECT_EQ(s.dataFormat, WPAD_FMT_NUNCHUK_ACC);
    EXPECT_EQ(WPADSetDataFormat(0, 6), WPAD_ERR_INVALID);

    WPADHostAttachNunchuk(0, false);
    Read(0, s);
    EXPECT_EQ(s.dataFormat, WPAD_FMT_CORE_ACC);
    // Detaching hides C and Z again, which reads as a release though the host still holds them
    // down.
    EXPECT_EQ(s.release, WPAD_BUTTON_C | WPAD_BUTTON_Z);
}

TEST_F(WPADTest, PointerIsValidOnScreenWithSensingOnAndKeepsItsLastPosition)
{
    WPADHostConnect(2);
    KPADStatus s{};
    Read(2, s);
    EXPECT_EQ(s.dpdValid, 0); // off screen at start

    WPADHostSetPointer(2, 0.25f, -0.5f);
    Read(2, s);
    EXPECT_GT(s.dpdValid, 0);
    EXPECT_FLOAT_EQ(s.pos.x, 0.25f);
    EXPECT_FLOAT_EQ(s.pos.y, -0.5f);

    // With sensing off, the new position 0.9 is not delivered and the sample repeats the last
    // valid one, 0.25.
    KPADDisableDPD(2);
    EXPECT_FALSE(WPADIsDpdEnabled(2));
    WPADHostSetPointer(2, 0.9f, 0.9f);
    Read(2, s);
    EXPECT_EQ(s.dpdValid, 0);
    EXPECT_FLOAT_EQ(s.pos.x, 0.25f);

    KPADEnableDPD(2);
    // Sensing is on again but the pointer is off the screen, so the position is still the old
    // 0.25.
    WPADHostSetPointerOff(2);
    Read(2, s);
    EXPECT_EQ(s.dpdValid, 0);
    EXPECT_FLOAT_EQ(s.pos.x, 0.25f);
}

TEST_F(WPADTest, AimingModeAndPointerParametersAreKept)
{
    // No controller is connected on this channel; the settings are kept without one.
    KPADEnableAimingMode(3);
    KPADSetPosParam(3, 0.05f, 0.5f);
    float radius = 0, sensitivity = 0;
    KPADGetPosParam(3, &radius, &sensitivity);
    EXPECT_TRUE(KPADIsEnableAimingMode(3));
    EXPECT_FLOAT_EQ(radius, 0.05f);
    EXPECT_FLOAT_EQ(sensitivity, 0.5f);
    KPADDisableAimingMode(3);
    EXPECT_FALSE(KPADIsEnableAimingMode(3));
}

TEST_F(WPADTest, EachMotorRunsOnlyOnAConnectedControllerAndStopsWithIt)
{
    WPADHostConnect(0);
    WPADHostConnect(1);
    WPADControlMotor(0, WPAD_MOTOR_RUMBLE);
    // Starting a motor that already runs is not a new start, so the count below is 1.
    WPADControlMotor(0, WPAD_MOTOR_RUMBLE);
    WPADControlMotor(3, WPAD_MOTOR_RUMBLE); // nobody there
    EXPECT_TRUE(WPADHostIsMotorOn(0));
    EXPECT_FALSE(WPADHostIsMotorOn(1));
    EXPECT_FALSE(WPADHostIsMotorOn(3));
    EXPECT_EQ(WPADHostGetMotorStartCount(0), 1u);

    WPADControlMotor(0, WPAD_MOTOR_STOP);
    EXPECT_FALSE(WPADHostIsMotorOn(0));
    WPADControlMotor(1, WPAD_MOTOR_RUMBLE);
    WPADHostDisconnect(1);
    EXPECT_FALSE(WPADHostIsMotorOn(1));
}

int32_t gCallbackChan = -9;
int32_t gCallbackReason = -9;
int gCallbackCalls = 0;

// The callback is given only the channel and the reason, so its record is kept in globals, and a
// test has to clear the call count first.
void RecordConnect(int32_t chan, int32_t reason)
{
    gCallbackChan = chan;
    gCallbackReason = reason;
    ++gCallbackCalls;
}

TEST_F(WPADTest, ProgramDisconnectDropsTheControllerAndTellsTheCallback)
{
    gCallbackCalls = 0;
    // The setter returns the callback it replaces: null here, and RecordConnect in the last line,
    // which also removes it.
    EXPECT_EQ(WPADSetConnectCallback(1, RecordConnect), nullptr);
    WPADHostConnect(1);
    EXPECT_EQ(gCallbackCalls, 1);
    EXPECT_EQ(gCallbackReason, WPAD_CONNECTED);

    // The callback runs within the call, so its record can be checked right away.
    WPADDisconnect(1);
    EXPECT_EQ(WPADProbe(1, nullptr), WPAD_ERR_NO_CONTROLLER);
    EXPECT_EQ(WPADHostGetDisconnectCount(1), 1u);
    EXPECT_EQ(gCallbackCalls, 2);
    EXPECT_EQ(gCallbackChan, 1);
    EXPECT_EQ(gCallbackReason, WPAD_DISCONNECTED);

    // Only the host brings it back.
    EXPECT_EQ(WPADProbe(1, nullptr), WPAD_ERR_NO_CONTROLLER);
    WPADHostConnect(1);
    EXPECT_EQ(WPADProbe(1, nullptr), WPAD_ERR_NONE);
    EXPECT_EQ(WPADSetConnectCallback(1, nullptr), RecordConnect);
}

TEST_F(WPADTest, SpeakerSettingsAndAllocatorAreReported)
{
    EXPECT_EQ(WPADGetSpeakerVolume(), 127);
    // A request of 200 still reads back as 127.
    WPADHostSetSpeakerVolume(200);
    EXPECT_EQ(WPADGetSpeakerVolume(), 127);
    WPADHostSetSpeakerVolume(64);
    EXPECT_EQ(WPADGetSpeakerVolume(), 64);
    EXPECT_TRUE(WPADIsSpeakerEnabled(2));
    WPADHostSetSpeakerEnabled(2, false);
    EXPECT_FALSE(WPADIsSpeakerEnabled(2));

    EXPECT_FALSE(WPADHostHasAllocator());
    WPADRegisterAllocator([](uint32_t) -> void* { return nullptr; }, [](void*) -> int32_t { return 1; });
    EXPECT_TRUE(WPADHostHasAllocator());
}

TEST_F(WPADTest, MotorSwitchesFromAnotherThreadWhileTheMainThreadReads)
{
    WPADHostConnect(0);
    std::thread alarm([] {
        // Even steps start the motor and odd ones stop it, so 2000 steps make 1000 starts, and
        // step 1999 leaves it stopped.
        for (int i = 0; i < 2000; ++i)
            WPADControlMotor(0, (i % 2) ? WPAD_MOTOR_STOP : WPAD_MOTOR_RUMBLE);
    });
    KPADStatus s{};
    for (int i = 0; i < 2000; ++i)
    {
        WPADProbe(0, nullptr);
        Read(0, s);
    }
    // The checks wait for the thread to end; before that, the count and the motor state could
    // still change.
    alarm.join();
    EXPECT_FALSE(WPADHostIsMotorOn(0));
    EXPECT_EQ(WPADHostGetMotorStartCount(0), 1000u);
}

TEST_F(WPADTest, BadArgumentsReadNothing)
{
    WPADHostConnect(0);
    KPADStatus s{};
    // A null buffer, no room, a channel out of range and a channel without a controller give 0
    // samples, not an error code.
    EXPECT_EQ(KPADRead(0, nullptr, 16), 0);
    EXPECT_EQ(KPADRead(0, &s, 0), 0);
    EXPECT_EQ(KPADRead(7, &s, 1), 0);
    EXPECT_EQ(KPADRead(1, &s, 1), 0); // not connected
}

} // namespace
