/*
 * Checks how a reset or power request turns into an orderly exit, and what the crash and panic
 * screens say. The callbacks just raise flags; DoResetOrShutdown reads them later, runs the
 * shutdown sequence and leaves the program. ScopedExitCapture and ScopedFatalCapture record the
 * exits and fatal screens, so the test goes on and can look at them. The flags, the video state,
 * the locked cache and rumble are global, so the fixture sets them before a test and clears up
 * most of them after it.
 */
#include "Library/Main/wii/MainWii.h"

#include "Console/OS/OS.h"
#include "Console/VI/VI.h"
#include "Game/Input/ForceFeedback.h"
#include "Library/Debug/Version.h"
#include "Library/Sound/SoundEngine.h"
#include "tests/Support/SoundTestSupport.h"
#include "tests/Support/ReportCapture.h"
#include "tests/Support/wii/ExitCapture.h"

#include <gtest/gtest.h>

#include <optional>

#include <cstdint>
#include <string>

namespace
{

class MainWiiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClearResetAndPowerRequests();
        VIHostReset();
        // Picture visible, locked cache on and sound running are the opposite of what the shutdown
        // leaves behind, so the later checks cannot pass by accident.
        VIInit();
        VISetBlack(false);
        LCEnable();
        sound.emplace(true);
        ForceFeedback::Instance().Enable(true);
    }
    void TearDown() override
    {
        ClearResetAndPowerRequests();
        sound.reset();
        ForceFeedback::Instance().Enable(true);
        VIHostReset();
    }

    // Both counts must be taken right before the call under test, because the sequence is expected
    // to add exactly one flush and one retrace to them.
    void ExpectShutdownSequenceRan(uint32_t flushesBefore, uint32_t retracesBefore)
    {
        EXPECT_TRUE(VIIsBlack());
        EXPECT_EQ(VIGetGamma(), 10);
        EXPECT_EQ(VIGetFlushCount(), flushesBefore + 1);
        EXPECT_EQ(VIGetRetraceCount(), retracesBefore + 1);
        EXPECT_FALSE(LCIsEnabled());
        EXPECT_FLOAT_EQ(SoundEngine::Instance().masterVolume.GetValue(), 0.0f);
    }

    // Optional, so that a test can replace the engine halfway: emplace destroys the old one before
    // it builds the new one.
    std::optional<ScopedSoundEngine> sound;
};

TEST_F(MainWiiTest, CallbacksOnlyReportAndSetTheirFlag)
{
    ScopedReportCapture reports;
    ScopedExitCapture exits;
    EXPECT_FALSE(IsResetRequested());
    EXPECT_FALSE(IsShutDownRequested());
    ResetCallback();
    EXPECT_TRUE(IsResetRequested());
    EXPECT_FALSE(IsShutDownRequested());
    PowerCallback();
    EXPECT_TRUE(IsShutDownRequested());
    EXPECT_TRUE(reports.Contains("ResetCallback\n"));
    EXPECT_TRUE(reports.Contains("PowerCallback\n"));
    // The callbacks must not exit or touch the picture themselves; that work waits for
    // DoResetOrShutdown.
    EXPECT_EQ(exits.Count(), 0);
    EXPECT_FALSE(VIIsBlack());
}

TEST_F(MainWiiTest, DoResetOrShutdownWithoutARequestDoesNothing)
{
    ScopedExitCapture exits;
    const uint32_t flushes = VIGetFlushCount();
    DoResetOrShutdown();
    EXPECT_EQ(exits.Count(), 0);
    // An unchanged flush count shows that the sequence was not even started.
    EXPECT_EQ(VIGetFlushCount(), flushes);
    EXPECT_TRUE(ForceFeedback::Instance().IsEnabled());
}

// Which requests are pending, and the one exit they must lead to.
struct RequestCase
{
    bool reset;
    bool power;
    OSExitKind kind;
};

TEST_F(MainWiiTest, DoResetOrShutdownRestartsOnResetElsePowersOff)
{
    // With both requests pending the reset wins, so the last case restarts.
    const RequestCase cases[] = {
        {true, false, OSExitKind::Restart},
        {false, true, OSExitKind::Shutdown},
        {true, true, OSExitKind::Restart},
    };
    for (const RequestCase& c : cases)
    {
        // The round before left the screen black, the volume at 0 and rumble off, so the starting
        // state is built again.
        SetUp();
        ScopedExitCapture exits;
        if (c.reset)
            ResetCallback();
        if (c.power)
            PowerCallback();
        const uint32_t flushes = VIGetFlushCount();
        const uint32_t retraces = VIGetRetraceCount();
        DoResetOrShutdown();
        ExpectShutdownSequenceRan(flushes, retraces);
        EXPECT_FALSE(ForceFeedback::Instance().IsEnabled());
        // Stops the test before Exits()[0] would read from an empty list.
        ASSERT_EQ(exits.Count(), 1);
        EXPECT_EQ(exits.Exits()[0].kind, c.kind);
    }
}

TEST_F(MainWiiTest, ShutdownLeavesTheMasterVolumeAloneWhenSoundIsNotRunning)
{
    // Replaces the running engine of SetUp with one that is not running; its volume must stay at 1
    // while the rest of the shutdown still happens.
    sound.emplace(false);
    RunShutdownSequence();
    EXPECT_FLOAT_EQ(SoundEngine::Instance().masterVolume.GetValue(), 1.0f);
    EXPECT_TRUE(VIIsBlack());
}

TEST_F(MainWiiTest, ReturnToDataManagerRunsTheShutdownButLeavesRumbleAlone)
{
    ScopedExitCapture exits;
    const uint32_t flushes = VIGetFlushCount();
    const uint32_t retraces = VIGetRetraceCount();
    ReturnToDataManager();
    ExpectShutdownSequenceRan(flushes, retraces);
    // DoResetOrShutdown turns rumble off, whereas this way out does not.
    EXPECT_TRUE(ForceFeedback::Instance().IsEnabled());
    ASSERT_EQ(exits.Count(), 1);
    EXPECT_EQ(exits.Exits()[0].kind, OSExitKind::ReturnToDataManager);
}

TEST_F(MainWiiTest, CrashReportListsReturnAddressesUntilTheChainEnds)
{
    char text[4096];
    // A zero ends the chain, so the address behind it is not printed although the count of 4
    // includes it. 0xFFFFFFFF below ends it in the same way.
    const uintptr_t chain[] = {0x80001000, 0x80002000, 0, 0x80003000};
    FormatCrashReport(text, sizeof(text), chain, 4);
    EXPECT_EQ(std::string(text), "0x80001000  0x80002000  ");
    const uintptr_t ended[] = {0x80001000, 0xFFFFFFFF, 0x80003000};
    FormatCrashReport(text, sizeof(text), ended, 3);
    EXPECT_EQ(std::string(text), "0x80001000  ");

    uintptr_t many[20];
    // None of these values is an end mark, so nothing but the frame limit can stop the list.
    for (int i = 0; i < 20; ++i)
        many[i] = 0x80000000u + static_cast<uintptr_t>(i + 1);
    FormatCrashReport(text, sizeof(text), many, 20);
    // An entry is ten characters and two spaces, 12 in all, so 16 of the 20 frames give 192
    // characters.
    EXPECT_EQ(std::string(text).size(), 16u * 12u); // at most 16 frames
}

TEST_F(MainWiiTest, ErrorHandlerShowsTheReportWhiteOnBlue)
{
    ScopedFatalCapture fatals;
    const uintptr_t chain[] = {0x80001000, 0};
    ErrorHandler(2, chain, 2);
    ASSERT_EQ(fatals.Count(), 1);
    const CapturedFatal fatal = fatals.Fatals()[0];
    EXPECT_EQ(fatal.message, "0x80001000  ");
    // Sampled components: red of the text is full, and the background has full blue and no red.
    EXPECT_EQ(fatal.fg[0], 255);
    EXPECT_EQ(fatal.bg[2], 255);
    EXPECT_EQ(fatal.bg[0], 0);
}

TEST_F(MainWiiTest, PanicReportNamesThePlaceAndTheVersion)
{
    char text[4096];
    FormatPanicReport(text, sizeof(text), "Heap.cpp", 42, "bad block 7");
    const std::string report(text);
    // The fixed part of the report, up to the column titles of the stack list; the rows after it
    // are not compared as a whole.
    const std::string head = std::string("bad block 7 in \"Heap.cpp\" on line 42.\n Version: ") +
                             Version::buildVersion + " MASTER EU @ " + Version::buildDateTime +
                             "\n\nAddress:    Back Chain LR Save\n";
    EXPECT_EQ(report.substr(0, head.size()), head);
    // A row holds address, back chain and saved LR. The first two are zero here, and the third is
    // left open by ending the search text after its 0x.
    EXPECT_NE(report.find("0x00000000: 0x00000000 0x"), std::string::npos);

    ScopedFatalCapture fatals;
    // The screen must show the same head as the formatter, which ties the two functions together.
    ShowPanicScreen("Heap.cpp", 42, "bad block 7");
    ASSERT_EQ(fatals.Count(), 1);
    EXPECT_EQ(fatals.LastMessage().substr(0, head.size()), head);
}

} // namespace
