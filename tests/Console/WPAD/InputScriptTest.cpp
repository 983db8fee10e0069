/*
 * Tests the timed input script from text to effect. Parse or Load turns lines into events sorted
 * by time, or refuses the script as a whole and lists the errors. ApplyDue then carries out the
 * events whose time has come and returns how many it applied: controller lines change the WPAD
 * host state, home-choice goes to HBM, and program commands go to the host hook. The hook and the
 * hold check are global, so the fixture clears them along with the controller state.
 */
#include "Console/WPAD/InputScript.h"

#include "Console/HBM/HBMHost.h"
#include "Console/VI/VI.h"
#include "Console/WPAD/KPAD.h"
#include "Console/WPAD/WPAD.h"
#include "Console/WPAD/WPADHost.h"

#include "tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

class InputScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Reset comes before KPADInit because it also undoes the initialisation, and reads deliver
        // nothing until the library is initialised.
        WPADHostReset();
        HBMHostReset();
        KPADInit();
    }
    void TearDown() override
    {
        // Both outlive the script object. Left in place, they would receive events from, or hold
        // up, the scripts of later tests.
        SetInputHostHook(nullptr);
        SetInputHoldCheck(nullptr);
        WPADHostReset();
        HBMHostReset();
    }

    // Does one frame's read and returns its newest sample, which KPADRead puts at index 0. The
    // array starts zeroed, so a read that delivers nothing gives an all-zero status. A call is not
    // a mere look: it uses up taps and moves the point from which press and release edges are
    // measured.
    KPADStatus ReadNewest(int32_t chan)
    {
        KPADStatus samples[KPAD_MAX_SAMPLES]{};
        KPADRead(chan, samples, KPAD_MAX_SAMPLES);
        return samples[0];
    }
};

TEST_F(InputScriptTest, ParsesEveryCommandAndOrdersByTime)
{
    InputScript script;
    // The lines are out of time order on purpose and mix in a comment, a blank line, a tab, a CRLF
    // ending and lower-case button names. Of the 14 lines, 12 make events.
    const char* text = "# a comment line\n"
                       "\n"
                       "2.5 tap 0 a Home   # any case\r\n"
                       "0 connect 1\n"
                       "0.0\tnunchuk 1 on\n"
                       "1 press 1 C z UP\n"
                       "1 release 1 UP\n"
                       "1.5 stick 1 -0.5 1\n"
                       "1.5 pointer 1 0.25 -1\n"
                       "1.5 pointer 1 off\n"
                       "3 accel 1 0 -1.5 16\n"
                       "3 nunchuk-accel 1 -16 0 0.5\n"
                       "4 home-choice 2\n"
                       "5 disconnect 1\n";
    ASSERT_TRUE(script.Parse(text, "run.txt")) << script.ErrorText();
    const auto& e = script.Events();
    ASSERT_EQ(e.size(), 12u);
    // The tap stands first in the text but sorts behind the events at 0, 1 and 1.5 seconds, so it
    // ends up at index 7.
    EXPECT_EQ(e[0].command, InputCommand::Connect);
    EXPECT_EQ(e[0].chan, 1);
    EXPECT_EQ(e[0].line, 4);
    EXPECT_EQ(e[1].command, InputCommand::Nunchuk);
    EXPECT_TRUE(e[1].on);
    EXPECT_EQ(e[2].command, InputCommand::Press);
    EXPECT_EQ(e[2].buttons, WPAD_BUTTON_C | WPAD_BUTTON_Z | WPAD_BUTTON_UP);
    EXPECT_EQ(e[3].command, InputCommand::Release); // same time: file order
    EXPECT_EQ(e[4].command, InputCommand::Stick);
    EXPECT_FLOAT_EQ(e[4].x, -0.5f);
    EXPECT_FLOAT_EQ(e[4].y, 1.0f);
    EXPECT_EQ(e[5].command, InputCommand::Pointer);
    EXPECT_EQ(e[6].command, InputCommand::PointerOff);
    EXPECT_EQ(e[7].command, InputCommand::Tap);
    // Several buttons on one line become a single event with a combined mask.
    EXPECT_EQ(e[7].buttons, WPAD_BUTTON_A | WPAD_BUTTON_HOME);
    EXPECT_DOUBLE_EQ(e[7].time, 2.5);
    EXPECT_EQ(e[8].command, InputCommand::Accel);
    EXPECT_FLOAT_EQ(e[8].z, 16.0f);
    EXPECT_EQ(e[9].command, InputCommand::NunchukAccel);
    EXPECT_EQ(e[10].command, InputCommand::HomeChoice);
    EXPECT_EQ(e[10].choice, 2);
    EXPECT_EQ(e[11].command, InputCommand::Disconnect);
}

// One refused script line and the reason expected for it, without the file and line prefix that
// the test adds.
struct BadLine
{
    const char* line;
    const char* message;
};

class InputScriptBadLine : public ::testing::TestWithParam<BadLine>
{
};

TEST_P(InputScriptBadLine, IsRefusedWithFileLineAndReason)
{
    InputScript script;
    // The bad line is the third, between valid ones. That fixes the prefix at "in.txt:3: " and
    // shows that one error discards the events of the good lines as well.
    const std::string text = std::string("0 connect 0\n# comment\n") + GetParam().line + "\n1 connect 1\n";
    EXPECT_FALSE(script.Parse(text, "in.txt"));
    EXPECT_TRUE(script.Events().empty());
    ASSERT_EQ(script.Errors().size(), 1u);
    EXPECT_EQ(script.Errors()[0], std::string("in.txt:3: ") + GetParam().message);
}

// Covers wrong argument counts, values just outside their range, and names that must match
// exactly. The levels 99999999999 and 99999999999999999999999 are too big for 32 and 64 bits, so a
// parser that let them wrap could accept them. The long tap line has 22 buttons after "1 tap 0",
// which makes 25 words, one over the limit of 24. Channel "01" is refused although its value would
// be in range.
INSTANTIATE_TEST_SUITE_P(
    Lines, InputScriptBadLine,
    ::testing::Values(
        BadLine{"x connect 0", "bad time 'x': expected seconds >= 0"},
        BadLine{"-1 connect 0", "bad time '-1': expected seconds >= 0"},
        BadLine{"nan connect 0", "bad time 'nan': expected seconds >= 0"},
        BadLine{"1", "missing command after the time"},
        BadLine{"1 jump 0", "unknown command 'jump'"},
        BadLine{"1 connect", "'connect' expects <chan>"},
        BadLine{"1 connect 0 1", "'connect' expects <chan>"},
        BadLine{"1 connect 4", "bad channel '4': expected 0-3"},
        BadLine{"1 disconnect 01", "bad channel '01': expected 0-3"},
        BadLine{"1 nunchuk 0 maybe", "expected on or off, got 'maybe'"},
        BadLine{"1 press 0", "'press' expects <chan> <button>..."},
        BadLine{"1 tap 0 A X", "unknown button 'X' (known: A B 1 2 PLUS MINUS HOME UP DOWN LEFT RIGHT C Z)"},
        BadLine{"1 stick 0 0.5", "'stick' expects <chan> <x> <y>"},
        BadLine{"1 stick 0 1.5 0", "value '1.5' out of range -1..1"},
        BadLine{"1 pointer 0 on", "'pointer' expects <chan> <x> <y> or <chan> off"},
        BadLine{"1 accel 0 0 0 17", "value '17' out of range -16..16"},
        BadLine{"1 nunchuk-accel 0 1 two 3", "bad number 'two'"},
        BadLine{"1 home-choice 3", "home-choice must be 0, 1 or 2, got '3'"},
        BadLine{"1 start", "'start' expects <level>"},
        BadLine{"1 start 1 2", "'start' expects <level>"},
        BadLine{"1 start one", "bad level 'one': expected 0-999"},
        BadLine{"1 subtitles", "'subtitles' expects on|off"},
        BadLine{"1 subtitles yes", "expected on or off, got 'yes'"},
        BadLine{"1 start -1", "bad level '-1': expected 0-999"},
        BadLine{"1 start 1000", "bad level '1000': expected 0-999"},
        BadLine{"0 start 99999999999", "bad level '99999999999': expected 0-999"},
        BadLine{"0 start 99999999999999999999999", "bad level '99999999999999999999999': expected 0-999"},
        BadLine{"1 tap 0 A B 1 2 PLUS MINUS HOME UP DOWN LEFT RIGHT C Z A B 1 2 PLUS MINUS HOME UP DOWN",
                "too many words (at most 24)"},
        BadLine{"1 title 1", "'title' expects no arguments"},
        BadLine{"1 camera", "'camera' expects <name>"},
        BadLine{"1 camera A B", "'camera' expects <name>"},
        BadLine{"1 camera cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc", "a camera name has at most 63 characters"},
        BadLine{"1 listener 2", "listener must be 0 or 1, got '2'"},
        BadLine{"1 listener", "'listener' expects 0|1"},
        BadLine{"1 shot", "'shot' expects <name>"},
        BadLine{"1 shot ../up", "bad picture name '../up': 1-63 of A-Z a-z 0-9 _ - . not starting with '.'"},
        BadLine{"1 shot a/b", "bad picture name 'a/b': 1-63 of A-Z a-z 0-9 _ - . not starting with '.'"},
        // The level's own scripts set the wind, the snow and the rift and start monologues.
        BadLine{"1 wind Wind 1 2 1 0", "unknown command 'wind'"}, BadLine{"1 snow on", "unknown command 'snow'"},
        BadLine{"1 rift 1 2", "unknown command 'rift'"}, BadLine{"1 monologue 95000", "unknown command 'monologue'"}));

TEST_F(InputScriptTest, ScriptOverTheLimitIsRefusedByName)
{
    InputScript script;
    // One byte over the limit, and nothing but newlines, so only the size can cause the refusal.
    // The message has no line number because it concerns the whole script.
    const std::string big(kMaxScriptBytes + 1, '\n');
    EXPECT_FALSE(script.Parse(big, "big.txt"));
    ASSERT_EQ(script.Errors().size(), 1u);
    EXPECT_EQ(script.Errors()[0], "big.txt: input script of 16777217 bytes is over the limit of 16777216");

    TempFolder folder;
    const std::filesystem::path path = folder.Write("huge.txt", "0 connect 0\n");
    // Grows the file past the limit without building the contents in memory. Its first line is
    // valid, so the error must come from the size.
    std::filesystem::resize_file(path, kMaxScriptBytes + 1);
    EXPECT_FALSE(script.Load(path.string()));
    ASSERT_EQ(script.Errors().size(), 1u);
    EXPECT_EQ(script.Errors()[0], path.string() + ": input script of 16777217 bytes is over the limit of 16777216");
    EXPECT_TRUE(script.Events().empty());

    // The same object can load again after a failure; the earlier errors do not stick.
    folder.Write("ok.txt", "0 connect 0\n1 title\n");
    EXPECT_TRUE(script.Load((folder.Path() / "ok.txt").string())) << script.ErrorText();
    EXPECT_EQ(script.Events().size(), 2u);
}

TEST_F(InputScriptTest, ReportsEveryBadLineAndCapsTheList)
{
    InputScript script;
    // Parsing goes on after an error, so both bad lines are reported in one run, with the valid
    // line between them left out of the list.
    EXPECT_FALSE(script.Parse("1 jump 0\n2 connect 0\n3 connect 9\n", "s.txt"));
    ASSERT_EQ(script.Errors().size(), 2u);
    EXPECT_EQ(script.ErrorText(), "s.txt:1: unknown command 'jump'\ns.txt:3: bad channel '9': expected 0-3\n");

    // The list stops at 20 errors and ends with a line that counts the rest: 25 bad lines give 20
    // + 1 = 21 entries, and 25 - 20 = 5 more.
    std::string many;
    for (int i = 0; i < 25; ++i)
        many += "1 fly 0\n";
    EXPECT_FALSE(script.Parse(many, "m.txt"));
    ASSERT_EQ(script.Errors().size(), 21u);
    EXPECT_EQ(script.Errors().back(), "m.txt: 5 more errors");
}

TEST_F(InputScriptTest, LoadNamesAMissingFile)
{
    InputScript script;
    EXPECT_FALSE(script.Load("no/such/input.txt"));
    ASSERT_EQ(script.Errors().size(), 1u);
    // A file that cannot be opened has no line to point at, so the message carries just the path.
    EXPECT_EQ(script.Errors()[0], "no/such/input.txt: cannot open input script");
}

TEST_F(InputScriptTest, LoadReadsAFile)
{
    const std::string path = ::testing::TempDir() + "input_script_test.txt";
    {
        // The inner scope closes the stream, which writes out its buffer before Load opens the
        // file.
        std::ofstream out(path);
        out << "0 connect 0\n0.5 press 0 B\n0.5 bogus\n";
    }
    InputScript script;
    EXPECT_FALSE(script.Load(path));
    ASSERT_EQ(script.Errors().size(), 1u);
    EXPECT_EQ(script.Errors()[0], path + ":3: unknown command 'bogus'");
    {
        // Opening the stream again empties the file, so the bad third line is gone.
        std::ofstream out(path);
        out << "0 connect 0\n0.5 press 0 B\n";
    }
    EXPECT_TRUE(script.Load(path)) << script.ErrorText();
    EXPECT_EQ(script.Events().size(), 2u);
    std::remove(path.c_str());
}

TEST_F(InputScriptTest, EventsApplyWhenTheirTimeIsReached)
{
    InputScript script;
    ASSERT_TRUE(script.Parse("0 connect 0\n"
                             "1.0 press 0 A\n"
                             "1.0 stick 0 0 1\n"
                             "1.0 nunchuk 0 on\n"
                             "2.0 release 0 A\n"
                             "2.0 pointer 0 0.5 0.5\n"
                             "3.0 accel 0 1 2 3\n"
                             "4.0 home-choice 1\n"
                             "5.0 disconnect 0\n",
                             "t.txt"));
    // Asking for the next time does not apply the event; the connect is still pending for the call
    // below.
    EXPECT_DOUBLE_EQ(script.NextEventTime(), 0.0);
    EXPECT_EQ(script.ApplyDue(0.5), 1u);
    EXPECT_TRUE(WPADHostIsConnected(0));
    EXPECT_EQ(WPADHostGetHeld(0), 0u);
    EXPECT_DOUBLE_EQ(script.NextEventTime(), 1.0);

    // An event is due when its time equals the given time, so the three lines at 1.0 apply now.
    EXPECT_EQ(script.ApplyDue(1.0), 3u);
    // This read is needed for the later check too: it records A as held, and without it the
    // release at 2.0 would give no edge.
    KPADStatus s = ReadNewest(0);
    EXPECT_EQ(s.hold, WPAD_BUTTON_A);
    EXPECT_FLOAT_EQ(s.nunchuk.stick.y, 1.0f);

    EXPECT_EQ(script.ApplyDue(1.99), 0u);
    // The same step with the time in ticks: two events at 2.0 and one at 3.0.
    EXPECT_EQ(script.ApplyDueTicks(OSSecondsToTicks(3.0)), 3u);
    s = ReadNewest(0);
    EXPECT_EQ(s.release, WPAD_BUTTON_A);
    EXPECT_GT(s.dpdValid, 0);
    EXPECT_FLOAT_EQ(s.acc.y, 2.0f);

    EXPECT_FALSE(HBMHostHasPendingChoice());
    // A late call catches up on everything left, here the home-choice at 4.0 and the disconnect at
    // 5.0.
    EXPECT_EQ(script.ApplyDue(100.0), 2u);
    EXPECT_TRUE(HBMHostHasPendingChoice());
    EXPECT_FALSE(WPADHostIsConnected(0));
    EXPECT_TRUE(script.IsFinished());
    // A negative time means that no event is left, which cannot be confused with a real one since
    // script times are never below 0.
    EXPECT_LT(script.NextEventTime(), 0.0);

    // Rewind goes back to the first event without parsing again, so the connect at 0 brings back
    // the controller that the script had dropped.
    script.Rewind();
    EXPECT_EQ(script.ApplyDue(0.0), 1u);
    EXPECT_TRUE(WPADHostIsConnected(0));
}

// Global so that RecordHostEvent, which is handed only the event, can reach it. It keeps its
// contents between tests, so a test clears it before it sets the hook.
std::vector<InputEvent> g_hostEvents;

void RecordHostEvent(const InputEvent& event)
{
    g_hostEvents.push_back(event);
}

TEST_F(InputScriptTest, HostCommandsGoToTheHostHookInTimeOrder)
{
    // The text puts title before the two start lines, so the order in which the hook is called
    // proves the sorting.
    InputScript script;
    ASSERT_TRUE(script.Parse("0 connect 0\n"
                             "3.0 title\n"
                             "1.0 start 12   # level 12\n"
                             "2.0 start 0\n"
                             "4.0 camera Flythrough\n"
                             "4.0 listener 0\n"
                             "8.0 subtitles on\n",
                             "h.txt"))
        << script.ErrorText();
    g_hostEvents.clear();
    SetInputHostHook(RecordHostEvent);
    // Two events apply but the hook sees one: the connect goes to the controller state, not to the
    // program.
    EXPECT_EQ(script.ApplyDue(1.0), 2u);
    ASSERT_EQ(g_hostEvents.size(), 1u);
    EXPECT_EQ(g_hostEvents[0].command, InputCommand::Start);
    EXPECT_EQ(g_hostEvents[0].level, 12);
    EXPECT_EQ(g_hostEvents[0].line, 3);
    EXPECT_EQ(script.ApplyDue(3.0), 2u);
    ASSERT_EQ(g_hostEvents.size(), 3u);
    EXPECT_EQ(g_hostEvents[1].command, InputCommand::Start);
    EXPECT_EQ(g_hostEvents[1].level, 0);
    EXPECT_EQ(g_hostEvents[2].command, InputCommand::Title);
    EXPECT_EQ(script.ApplyDue(4.0), 2u);
    ASSERT_EQ(g_hostEvents.size(), 5u);
    EXPECT_EQ(g_hostEvents[3].command, InputCommand::Camera);
    EXPECT_STREQ(g_hostEvents[3].name, "Flythrough");
    EXPECT_EQ(g_hostEvents[4].command, InputCommand::Listener);
    EXPECT_EQ(g_hostEvents[4].choice, 0);
    EXPECT_EQ(script.ApplyDue(8.0), 1u);
    ASSERT_EQ(g_hostEvents.size(), 6u);
    EXPECT_EQ(g_hostEvents[5].command, InputCommand::Subtitles);
    EXPECT_TRUE(g_hostEvents[5].on);
    // The controllers are not touched by host commands.
    EXPECT_EQ(WPADHostGetHeld(0), 0u);

    // Without a hook they are dropped, and the script goes on.
    SetInputHostHook(nullptr);
    script.Rewind();
    // Dropped events still count as applied, so the result is the full 7, while the record stays
    // at 6.
    EXPECT_EQ(script.ApplyDue(8.0), 7u);
    EXPECT_EQ(g_hostEvents.size(), 6u);
}

// Plays the part of a program that is busy: the hook sets it on a camera event and the hold check
// reports it.
bool g_held = false;

// A camera line that waits holds the lines after it, a shot line among them.
TEST_F(InputScriptTest, WhileTheProgramHoldsTheScriptTheLinesAfterTheWaitingOneWait)
{
    InputScript script;
    ASSERT_TRUE(script.Parse("1.0 camera Flythrough\n"
                             "1.0 listener 0\n"
                             "2.0 shot level-a\n",
                             "w.txt"))
        << script.ErrorText();
    g_hostEvents.clear();
    SetInputHostHook(
        [](const InputEvent& event)
        {
            RecordHostEvent(event);
            // Any other command clears the flag, so the listener does not hold back the shot after
            // it.
            g_held = event.command == InputCommand::Camera;
        });
    SetInputHoldCheck([] { return g_held; });
    // The hold is looked at between events, not just once per call; otherwise the listener line at
    // the same time would slip through.
    EXPECT_EQ(script.ApplyDue(5.0), 1u) << "the camera line holds its neighbour of equal time";
    EXPECT_EQ(script.ApplyDue(6.0), 0u);
    // Once the hold ends, the next call applies the overdue lines together, still in their order.
    g_held = false;
    EXPECT_EQ(script.ApplyDue(6.0), 2u);
    ASSERT_EQ(g_hostEvents.size(), 3u);
    EXPECT_EQ(g_hostEvents[1].command, InputCommand::Listener);
    EXPECT_EQ(g_hostEvents[2].command, InputCommand::Shot) << "with a hook, the program takes the shot";
    EXPECT_STREQ(g_hostEvents[2].name, "level-a");
    EXPECT_TRUE(script.IsFinished());
}

TEST_F(InputScriptTest, TapReadsAsOnePressFrame)
{
    InputScript script;
    ASSERT_TRUE(script.Parse("0 connect 0\n0.1 tap 0 A\n", "t.txt"));
    // Only the connect is due here, so the read below shows no buttons before the tap.
    script.ApplyDue(0.0);
    EXPECT_EQ(ReadNewest(0).trigger, 0u);
    script.ApplyDue(0.1);
    const KPADStatus first = ReadNewest(0);
    EXPECT_EQ(first.trigger, WPAD_BUTTON_A);
    // The first read used up the tap, so this one sees the button gone and reports the release
    // with no release line in the script.
    const KPADStatus second = ReadNewest(0);
    EXPECT_EQ(second.hold, 0u);
    EXPECT_EQ(second.release, WPAD_BUTTON_A);
}

TEST(InputButtonNames, MapToTheControllerBits)
{
    EXPECT_EQ(InputButtonFromName("A"), WPAD_BUTTON_A);
    EXPECT_EQ(InputButtonFromName("minus"), WPAD_BUTTON_MINUS);
    EXPECT_EQ(InputButtonFromName("1"), WPAD_BUTTON_1);
    EXPECT_EQ(InputButtonFromName("2"), WPAD_BUTTON_2);
    EXPECT_EQ(InputButtonFromName("Right"), WPAD_BUTTON_RIGHT);
    // The whole name has to match. A result of 0 means that no button was found.
    EXPECT_EQ(InputButtonFromName("AA"), 0u);
    EXPECT_EQ(InputButtonFromName(""), 0u);
}

TEST_F(InputScriptTest, AShotLineAsksTheVideoInterfaceForAPicture)
{
    TempFolder folder;
    // The fixture does not reset VI, so this test does it here and again at its end.
    VIHostReset();
    VIHostSetShotsFolder(folder.String().c_str());
    GXRenderModeObj mode{};
    mode.fbWidth = 16, mode.efbHeight = 2, mode.xfbHeight = 2;
    VIConfigure(&mode);
    // Room for 16 by 2 pixels at two bytes each, 64 bytes. VI is given only a pointer, so the
    // buffer has to stay alive through the flush.
    std::vector<uint8_t> buffer(16 * 2 * 2, 0x80);
    VISetNextFrameBuffer(buffer.data());
    InputScript script;
    ASSERT_TRUE(script.Parse("1.5 shot title-screen_1\n", "s.txt")) << script.ErrorText();
    // No hook is set, so the shot goes to VI rather than to the program. The flush after it comes
    // before the check, and the file takes the script's name plus ".png".
    script.ApplyDue(2.0);
    VIFlush();
    const std::vector<std::string> written = VIHostShotsWritten();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0], (folder.Path() / "title-screen_1.png").string());
    VIHostReset();
}

} // namespace
