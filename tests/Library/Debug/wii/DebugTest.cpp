/*
 * Exercises the reporting functions and a few small debug and platform helpers. Fatal errors are
 * caught by ScopedFatalCapture, which lets FatalError return to the test, and ordinary reports by
 * ScopedReportCapture or by capturing stderr. The sink, the fatal hook, the error count and the
 * on-screen switch are shared by the whole process. Tests that change the sink, hook or switch
 * therefore put them back, and tests of the count compare it with its value beforehand.
 */
#include "Library/Debug/Debug.h"
#include "Library/Debug/DebugScreen.h"
#include "Console/OS/OS.h"
#include "Library/Debug/Cheats.h"
#include "Library/Debug/Version.h"
#include "Library/Platform/PlatformUtil.h"
#include "Library/Platform/StackWalker.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace
{

// Builds the tail that FatalError is expected to append, from the same Version strings, so the
// tests do not break when the build version changes.
std::string VersionLine()
{
    return std::string("\nVersion: ") + Version::buildVersion + " MASTER EU @ " + Version::buildDateTime +
           "\n";
}

bool EndsWith(const std::string& text, const std::string& tail)
{
    // The size test has to come first: with a shorter text the unsigned subtraction would wrap
    // round and compare would throw.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(FatalError, FormatsAppendsTheVersionLineAndStopsOnTheFatalScreen)
{
    ScopedFatalCapture fatal;
    const int errorsBefore = Debug::Instance().GetErrorCount();
    FatalError("Cannot load %s (%d)", "level.dat", 7);
    ASSERT_EQ(fatal.Count(), 1);
    const CapturedFatal f = fatal.Fatals()[0];
    EXPECT_EQ(f.message, "Cannot load level.dat (7)" + VersionLine());
    // White text on blue: the foreground is 255, 255, 255 with alpha 0, the background 0, 0, 255.
    EXPECT_EQ(f.fg[0], 255);
    EXPECT_EQ(f.fg[1], 255);
    EXPECT_EQ(f.fg[2], 255);
    EXPECT_EQ(f.fg[3], 0);
    EXPECT_EQ(f.bg[0], 0);
    EXPECT_EQ(f.bg[1], 0);
    EXPECT_EQ(f.bg[2], 255);
    EXPECT_EQ(Debug::Instance().GetErrorCount(), errorsBefore + 1); // the main thread counts it
}

TEST(FatalError, ALongMessageIsCutSoThatTheVersionLineStillFits)
{
    ScopedFatalCapture fatal;
    FatalError("%s", std::string(600, 'm').c_str());
    const std::string message = fatal.LastMessage();
    // One byte of the buffer is for the terminator. The full length together with the intact tail
    // shows that the run of m was shortened and not the version line.
    EXPECT_EQ(message.size(), static_cast<size_t>(FATAL_ERROR_BUFFER_SIZE - 1));
    EXPECT_TRUE(EndsWith(message, VersionLine()));
}

TEST(FatalError, OtherThreadsAreNotCounted)
{
    ScopedFatalCapture fatal;
    const int errorsBefore = Debug::Instance().GetErrorCount();
    // join makes sure the worker has finished reporting before the count is read.
    std::thread([] { FatalError("from a worker"); }).join();
    EXPECT_TRUE(fatal.Contains("from a worker"));
    EXPECT_EQ(Debug::Instance().GetErrorCount(), errorsBefore);
}

int g_hookCalls = 0;

// Stands in for the fatal screen and raises a second fatal error from inside the first. Without a
// guard in FatalError this would recurse without end.
void ReenteringHook(GXColor, GXColor, const char*)
{
    ++g_hookCalls;
    FatalError("while reporting"); // must return without output
}

TEST(FatalError, AFatalErrorWhileReportingOneIsIgnored)
{
    ScopedFatalCapture fatal; // restores the hook afterwards
    g_hookCalls = 0;
    OSFatalHook previous = OSSetFatalHook(&ReenteringHook);
    FatalError("first");
    // The capture's own hook goes back in here, so that the "after" report below reaches it.
    OSSetFatalHook(previous);
    // Exactly one call: the error raised inside the hook did not lead to the hook again.
    EXPECT_EQ(g_hookCalls, 1);
    FatalError("after");
    EXPECT_TRUE(fatal.Contains("after")); // the guard is cleared once the report returns
}

TEST(Reports, GoToTheInstalledSink)
{
    ScopedReportCapture reports;
    Error("e%d", 1);
    Warning("w%d", 2);
    Message("m%d", 3);
    OnScreenMessage("s%d", 4);
    const auto all = reports.Reports();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].level, ReportLevel::Error);
    EXPECT_EQ(all[0].text, "e1");
    EXPECT_EQ(all[1].level, ReportLevel::Warning);
    EXPECT_EQ(all[2].level, ReportLevel::Message);
    EXPECT_EQ(all[3].level, ReportLevel::OnScreen);
    EXPECT_EQ(all[3].text, "s4");
}

TEST(Reports, WithoutASinkEachGoesToStandardErrorOnALineOfItsOwn)
{
    ReportSink sink;
    void* user;
    GetReportSink(sink, user);
    // A null sink selects the stderr path. The old sink is put back before the check, so a failing
    // comparison cannot leave it uninstalled.
    SetReportSink(nullptr, nullptr);
    testing::internal::CaptureStderr();
    Error("one");
    Error("two\n");
    Warning("three %d", 3);
    Message("%s", "");
    const std::string written = testing::internal::GetCapturedStderr();
    SetReportSink(sink, user);
    // A newline is added only where the text lacks one, so "two\n" does not leave a blank line.
    // Errors and warnings carry a prefix, messages do not.
    EXPECT_EQ(written, "error: one\nerror: two\nwarning: three 3\n\n");
}

// Without a debug screen its lines are noise in a run's output: they reach
// stderr only when asked for, and a sink gets them either way.
TEST(Reports, TheDebugScreensLinesReachStandardErrorOnlyWhenAsked)
{
    ReportSink sink;
    void* user;
    GetReportSink(sink, user);
    SetReportSink(nullptr, nullptr);
    ASSERT_FALSE(AreOnScreenMessagesShown()) << "off unless asked for";
    testing::internal::CaptureStderr();
    OnScreenMessage("---- Enemy %s rendered\n", "Monk01");
    Message("between");
    ShowOnScreenMessages(true);
    OnScreenMessage("shown %d", 2);
    // Switched off again at once, both to test that and because the setting outlives this test.
    ShowOnScreenMessages(false);
    OnScreenMessage("hidden again");
    const std::string written = testing::internal::GetCapturedStderr();
    SetReportSink(sink, user);
    EXPECT_EQ(written, "between\nscreen: shown 2\n");

    ScopedReportCapture reports;
    // The switch is off at this point, so the sink's copy does not depend on it.
    OnScreenMessage("to the sink");
    EXPECT_TRUE(reports.Contains(ReportLevel::OnScreen, "to the sink"));
}

TEST(Reports, ANestedCaptureHandsTheSinkBackWhenItEnds)
{
    ScopedReportCapture outer;
    {
        ScopedReportCapture inner;
        Warning("inner");
        EXPECT_EQ(inner.Count(), 1);
    }
    Warning("outer");
    // One report, not two: the warning raised inside the block went to the inner capture alone.
    EXPECT_EQ(outer.Count(), 1);
    EXPECT_TRUE(outer.Contains("outer"));
}

TEST(Debug, CountsErrorsAndIgnoresTheRest)
{
    Debug& debug = Debug::Instance();
    const int before = debug.GetErrorCount();
    debug.Error("x");
    debug.ClearWatches();
    debug.AddSoundDebugMessage("y");
    EXPECT_EQ(debug.GetErrorCount(), before + 1);
}

TEST(Cheats, AreAllOffAndThePanelNeverShows)
{
    Cheats& cheats = Cheats::Instance();
    // The range runs past both ends on purpose: a negative number must also give false rather than
    // index anything.
    for (int cheat = -1; cheat < 200; ++cheat)
        EXPECT_FALSE(cheats.CheckCheat(cheat));
    cheats.SetVisible(true);
    cheats.Update(0.1f);
    EXPECT_FALSE(cheats.isVisible);
    // An entry is pushed directly into the list, since no cheat can be activated; otherwise
    // CleanUp would have nothing to empty.
    cheats.activatedCheatsTimer.push_back({3, 1.0f});
    cheats.CleanUp();
    EXPECT_TRUE(cheats.activatedCheatsTimer.empty());
}

TEST(PlatformUtil, FixEndianReversesTheBytes)
{
    EXPECT_EQ(FixEndian(static_cast<uint16_t>(0x1234)), 0x3412);
    EXPECT_EQ(FixEndian(static_cast<uint32_t>(0x12345678u)), 0x78563412u);
    char text[8] = "abc";
    StackWalker::Print(text, "", sizeof(text));
    EXPECT_STREQ(text, "abc");
}

} // namespace
