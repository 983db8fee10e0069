/*
 * Drives the rumble player on simulated controllers and checks the motor states, slots and reports
 * that come out. A test fills rumbleConfigs, plays a pattern by name, then moves a virtual clock
 * forward one alarm period at a time and reads the motor after each step. The rumble and the input
 * are singletons shared by the tests, so the fixture shuts them down and starts them afresh around
 * each one. One test runs on the real clock instead, with the alarm ticking beside the main
 * thread. The last tests feed the settings through an in-memory serializer to pin the keys, their
 * order and the handling of bad counts.
 */
#include "Game/Input/ForceFeedback.h"

#include "Console/OS/OS.h"
#include "Console/WPAD/WPADHost.h"
#include "Library/Input/wii/WiiInput.h"
#include "Library/Main/Serializer.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace
{

// `time` is the length of the whole pattern in seconds. Each entry of `sets` holds pulse, pause
// and the time that set lasts: {0.1, 0.1, 1.0} is 0.1 s on and 0.1 s off, repeated for 1 s.
RumbleConfig Pattern(const char* name, float time, std::vector<RumblePulsePause> sets)
{
    RumbleConfig config;
    config.name = name;
    config.time = time;
    config.pulseSet = std::move(sets);
    return config;
}

class ForceFeedbackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The virtual clock comes before the rumble is started, so that from then on time passes
        // only when Tick moves it.
        OSSetVirtualClock(true);
        WPADHostReset();
        // Exit before Init drops whatever an earlier test left in the singleton. It has to
        // tolerate a second call, as TearDown has usually called it already.
        input.Exit();
        input.Init();
        for (int i = 0; i < 4; ++i)
            WPADHostConnect(i);
        rumble.Exit();
        rumble.Enable(true);
        rumble.Init();
    }
    void TearDown() override
    {
        rumble.Exit();
        // A test may end with the rumble disabled, and the flag lives in the singleton, so it is
        // put back for the next test.
        rumble.Enable(true);
        input.Exit();
        WPADHostReset();
        OSSetVirtualClock(false);
    }
    // One alarm tick of the rumble.
    void Tick() { OSAdvanceVirtualClock(OSSecondsToTicks(ForceFeedback::updateFrequence)); }
    // The motor state of controller 0 after each of `ticks` ticks.
    std::vector<bool> Run(int ticks)
    {
        // Element i is the state after tick i + 1, so states[0] already includes 0.02 s of play.
        std::vector<bool> states;
        for (int i = 0; i < ticks; ++i)
        {
            Tick();
            states.push_back(WPADHostIsMotorOn(0));
        }
        return states;
    }
    // Lengths of the runs of equal states, starting with the first state.
    static std::vector<int> Runs(const std::vector<bool>& states)
    {
        // Only the lengths are kept: on, on, off, off, off, on gives {2, 3, 1}. Which state the
        // first run stands for has to be taken from states[0]. Empty input gives an empty result.
        std::vector<int> runs;
        for (size_t i = 0; i < states.size(); ++i)
        {
            // The i == 0 test must stay on the left of the ||, as it keeps states[i - 1] from
            // reading before the start.
            if (i == 0 || states[i] != states[i - 1])
                runs.push_back(0);
            ++runs.back();
        }
        return runs;
    }

    WiiInput& input = WiiInput::Instance();
    ForceFeedback& rumble = ForceFeedback::Instance();
};

// PatternsWithoutSetsOrWithoutAPeriodKeepTheMotorOff plays this default pattern by its name and
// relies on its 1 s length, so the two tests change together.
TEST_F(ForceFeedbackTest, InitGivesTheDefaultPatternAndFreeSlots)
{
    ASSERT_EQ(rumble.rumbleConfigs.size(), 1u);
    EXPECT_STREQ(rumble.rumbleConfigs[0].name.c_str(), "Unknown");
    ASSERT_EQ(rumble.rumbleConfigs[0].pulseSet.size(), 1u);
    EXPECT_FLOAT_EQ(rumble.rumbleConfigs[0].time, 1.0f);
    EXPECT_EQ(rumble.GetActiveRumbleCount(), 0);
    EXPECT_TRUE(rumble.IsInitialised());
}

TEST_F(ForceFeedbackTest, APulseOfOneTenthTogglesTheMotorUntilThePatternEnds)
{
    rumble.rumbleConfigs = {Pattern("pulse", 1.0f, {{0.1f, 0.1f, 1.0f}})};
    rumble.PlayRumble("PULSE", 0, false); // names match without regard to case
    ASSERT_EQ(rumble.GetActiveRumbleCount(), 1);

    // 60 ticks are 1.2 s, so the states also cover 0.2 s after the pattern's end.
    const std::vector<bool> states = Run(60);
    ASSERT_TRUE(states[0]);
    const std::vector<int> runs = Runs(states);
    // On and off for about 0.1 s (5 ticks of 0.02 s) each, five times, then off.
    ASSERT_EQ(runs.size(), 10u);
    // The last run is left out because it joins the fifth pause to the ticks after the end, about
    // 15 in all. The others get one tick of slack either way, since summing 0.02 s in floats can
    // move an edge by a tick.
    for (size_t i = 0; i + 1 < runs.size(); ++i)
    {
        EXPECT_GE(runs[i], 4) << i;
        EXPECT_LE(runs[i], 6) << i;
    }
    EXPECT_FALSE(states.back());
    EXPECT_EQ(rumble.GetActiveRumbleCount(), 0);
    EXPECT_EQ(WPADHostGetMotorStartCount(0), 5u);
}

TEST_F(ForceFeedbackTest, TheSlotIsFreeOnceThePatternTimeHasPassed)
{
    rumble.rumbleConfigs = {Pattern("pulse", 1.0f, {{0.1f, 0.1f, 1.0f}})};
    rumble.PlayRumble("pulse", 0, false);
    // 49 ticks are 0.98 s, just short of the pattern's 1 s, and three more make 1.04 s. The gap
    // leaves room for rounding around tick 50.
    Run(49);
    EXPECT_EQ(rumble.GetActiveRumbleCount(), 1);
    Run(3);
    EXPECT_EQ(rumble.GetActiveRumbleCount(), 0);
}

TEST_F(ForceFeedbackTest, PlayingAnActivePatternAgainRestartsItsTimeInTheSameSlot)
{
    rumble.rumbleConfigs = {Pattern("loop", 1.0f, {{0.1f, 0.1f, 0.5f}, {0.2f, 0.0f, 0.5f}})};
    rumble.PlayRumble("loop", 0, true);
    Run(10);
    // Taken as a copy, because a reference into the slot would change along with the second play.
    const ActiveRumble before = rumble.GetActiveRumble(0);
    rumble.PlayRumble("loop", 0, false);
    EXPECT_EQ(rumble.GetActiveRumbleCount(), 1);
    const ActiveRumble after = rumble.GetActiveRumble(0);
    // The second play clears the pattern's total time and takes the new loop flag, but leaves the
    // place within the sets alone. The pulse rhythm goes on without a jump while the pattern's end
    // moves back.
    EXPECT_EQ(after.currentTime, 0.0f);
    EXPECT_FALSE(after.isLooped);
    EXPECT_EQ(after.currentSetTime, before.currentSetTime);
    EXPECT_EQ(after.currentPulseSet, before.currentPulseSet);
}

TEST_F(ForceFeedbackTest, ALoopedPatternRunsOnUntilStopped)
{
    rumble.rumbleConfigs = {Pattern("loop", 0.2f, {{0.1f, 0.1f, 1.0f}})};
    rumble.PlayRumble("loop", 0, true);
    // 100 ticks are 2 s, ten times the pattern's 0.2 s.
    Run(100);
    EXPECT_EQ(rumble.GetActiveRumbleCount(), 1);
    rumble.StopRumble("LOOP", 0);
    // The stop is checked after one more tick, so the test holds whether the slot is freed in the
    // call or by the alarm.
    Run(1);
    EXPECT_EQ(rumble.GetActiveRumbleCount(), 0);
    EXPECT_FALSE(WPADHostIsMotorOn(0));
}

TEST_F(ForceFeedbackTest, AnEleventhPatternIsRefused)
{
    rumble.rumbleConfigs.clear();
    // Eleven patterns may be known at once; the limit of ten is on those playing.
    for (int i = 0; i < 11; ++i)
        rumble.rumbleConfigs.push_back(
            Pattern(("p" + std::to_string(i)).c_str(), 1.0f, {{0.1f, 0.1f, 1.0f}}));
    ScopedReportCapture reports;
    for (int i = 0; i < 10; ++i)
        rumble.PlayRumble(("p" + std::to_string(i)).c_str(), 0, false);
    EXPECT_EQ(reports.Count(), 0);
    rumble.PlayRumble("p10", 0, false);
    EXPECT_EQ(rumble.GetActiveRumbleCount(), 10);
    EXPECT_EQ(reports.Texts(ReportLevel::Warning),
              std::vector<std::string>{"RumbleConfig buffer is full!!\n"});
}

TEST_F(ForceFeedbackTest, AnUnknownNameOnlyWarns)
{
    ScopedReportCapture reports;
    rumble.PlayRumble("nope", 0, false);
    EXPECT_EQ(reports.Texts(ReportLevel::Warning),
              std::vector<std::string>{"RumbleConfig 'nope' not found!\n"});
    EXPECT_EQ(rumble.GetActiveRumbleCount(), 0);
}

TEST_F(ForceFeedbackTest, SingularRumbleDoesNotRestartAnActivePattern)
{
    rumble.rumbleConfigs = {Pattern("hover", 1.0f, {{0.1f, 0.1f, 1.0f}})};
    rumble.PlaySingularRumble("hover", 0, false);
    Run(5);
    rumble.PlaySingularRumble("hover", 0, false);
    // Five ticks bring the time to about 0.1 s. A restart would have put it back to 0, as a plain
    // PlayRumble does.
    EXPECT_GT(rumble.GetActiveRumble(0).currentTime, 0.09f);
}

// The motors are started through the input, with no pattern playing, and no tick runs before the
// checks. Enable(false) itself must therefore stop them, even though no pattern switched them on.
TEST_F(ForceFeedbackTest, DisablingStopsAllFourMotorsAtOnce)
{
    for (int i = 0; i < 4; ++i)
        input.StartMotor(i, 10.0f);
    rumble.Enable(false);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(WPADHostIsMotorOn(i)) << i;
    EXPECT_FALSE(rumble.IsEnabled());
}

// Enabling does not start the motor by itself; a change of the recorded state does. With ticks of
// 0.02 s the pulse lasts until about tick 7 and the pause until about tick 15. The rumble is
// disabled after tick 2 and enabled after tick 3, so the rest of that pulse passes with the motor
// off.
TEST_F(ForceFeedbackTest, AfterReEnablingTheMotorReturnsOnlyWhenTheWantedStateChanges)
{
    // On for 0.15 s, off for 0.15 s.
    rumble.rumbleConfigs = {Pattern("long", 10.0f, {{0.15f, 0.15f, 10.0f}})};
    rumble.PlayRumble("long", 0, true);
    Run(2);
    ASSERT_TRUE(WPADHostIsMotorOn(0));
    rumble.Enable(false);
    EXPECT_FALSE(WPADHostIsMotorOn(0));
    Run(1);
    EXPECT_FALSE(WPADHostIsMotorOn(0)); // the patterns run on, the motor stays off
    rumble.Enable(true);
    // Still inside the same pulse: the recorded state is "on", so nothing switches.
    Run(1);
    EXPECT_FALSE(WPADHostIsMotorOn(0));
    // GetRumbleStatus gives the state the patterns ask for, so it is true here although the motor
    // is off.
    EXPECT_TRUE(rumble.GetRumbleStatus(0));
    // Only one player: any other reads as off.
    EXPECT_FALSE(rumble.GetRumbleStatus(1));
    EXPECT_FALSE(rumble.GetRumbleStatus(-1));
    for (bool on : Run(4))
        EXPECT_FALSE(on);
    // The pause records "off"; the next pulse switches the motor on again.
    const std::vector<bool> states = Run(9);
    // These are ticks 9 to 17, or 0.18 s to 0.34 s: the rest of the pause, then the pulse due at
    // 0.30 s.
    EXPECT_EQ(Runs(states).size(), 2u);
    EXPECT_FALSE(states.front());
    EXPECT_TRUE(states.back());
}

TEST_F(ForceFeedbackTest, TheMotorIsOnWhileEitherOfTwoPatternsWantsIt)
{
    // "early" pulses first; "late" waits through a silent first set and pulses right after.
    rumble.rumbleConfigs = {Pattern("early", 1.0f, {{0.1f, 0.3f, 1.0f}}),
                            Pattern("late", 1.0f, {{0.0f, 0.0f, 0.08f}, {0.1f, 0.3f, 1.0f}})};
    rumble.PlayRumble("early", 0, false);
    rumble.PlayRumble("late", 0, false);
    // "early" is on until 0.1 s and "late" from 0.08 s to 0.18 s, so together they cover these 8
    // ticks (0.16 s) without a gap.
    const std::vector<bool> states = Run(8);
    for (size_t i = 0; i < states.size(); ++i)
        EXPECT_TRUE(states[i]) << i;
    // A second start would mean that the motor was switched off and on again at the handover
    // between the patterns.
    EXPECT_EQ(WPADHostGetMotorStartCount(0), 1u);
}

TEST_F(ForceFeedbackTest, PatternsWithoutSetsOrWithoutAPeriodKeepTheMotorOff)
{
    rumble.rumbleConfigs.push_back(Pattern("empty", 0.5f, {}));
    // A zero period and a set of zero length are inputs on which taking a phase or stepping to the
    // next set could divide by zero or loop without end.
    rumble.rumbleConfigs.push_back(Pattern("zero", 0.5f, {{0.0f, 0.0f, 0.1f}, {0.0f, 0.0f, 0.0f}}));
    rumble.PlayRumble("Unknown", 0, false); // Init's default pattern: one all-zero set
    rumble.PlayRumble("empty", 0, false);
    rumble.PlayRumble("zero", 0, true);
    for (bool on : Run(30))
        EXPECT_FALSE(on);
    // After 0.6 s the 0.5 s pattern is over, while "Unknown" with its 1 s and the looped "zero"
    // remain. After 1.2 s "Unknown" is over as well.
    EXPECT_EQ(rumble.GetActiveRumbleCount(), 2); // "empty" has ended
    for (bool on : Run(30))
        EXPECT_FALSE(on);
    EXPECT_EQ(rumble.GetActiveRumbleCount(), 1); // only the looped one runs on
    rumble.StopRumble("zero", 0);
    Run(1);
    EXPECT_EQ(rumble.GetActiveRumbleCount(), 0);
}

TEST_F(ForceFeedbackTest, ResetFreesEverySlotAndStopsTheMotor)
{
    rumble.rumbleConfigs = {Pattern("a", 5.0f, {{1.0f, 0.0f, 5.0f}})};
    rumble.PlayRumble("a", 0, true);
    Run(1);
    ASSERT_TRUE(WPADHostIsMotorOn(0));
    rumble.ResetRumbles();
    // No tick comes between the reset and these checks, so the call has to stop the motor itself.
    EXPECT_EQ(rumble.GetActiveRumbleCount(), 0);
    EXPECT_FALSE(WPADHostIsMotorOn(0));
}

TEST_F(ForceFeedbackTest, DisableUntilUpdateLastsOneFrame)
{
    rumble.DisableUntilUpdate();
    EXPECT_FALSE(rumble.IsEnabled());
    EXPECT_TRUE(rumble.IsDisabledUntilUpdate());
    // The per-frame Update lifts the block, so the caller needs no matching Enable(true).
    rumble.Update(0.03f);
    EXPECT_TRUE(rumble.IsEnabled());
    EXPECT_FALSE(rumble.IsDisabledUntilUpdate());
}

TEST_F(ForceFeedbackTest, ExitStopsTheTicks)
{
    rumble.rumbleConfigs = {Pattern("a", 5.0f, {{1.0f, 0.0f, 5.0f}})};
    rumble.PlayRumble("a", 0, true);
    rumble.Exit();
    // No tick ran before Exit, so the motor has not started yet. If the alarm and the slot
    // outlived Exit, the first of these ticks would switch it on.
    Run(5);
    EXPECT_FALSE(WPADHostIsMotorOn(0));
    EXPECT_EQ(rumble.GetActiveRumbleCount(), 0);
    EXPECT_TRUE(rumble.rumbleConfigs.empty());
}

// The main thread plays and stops while the alarm ticks on the host clock.
TEST(ForceFeedbackThreads, PlayingWhileTheAlarmTicksIsSafe)
{
    // The fixture is not used because it would freeze the clock, so its steps are done by hand
    // here.
    OSSetVirtualClock(false);
    WPADHostReset();
    WiiInput& input = WiiInput::Instance();
    input.Exit();
    input.Init();
    WPADHostConnect(0);
    ForceFeedback& rumble = ForceFeedback::Instance();
    rumble.Exit();
    rumble.Init();
    rumble.rumbleConfigs = {Pattern("a", 0.05f, {{0.01f, 0.01f, 0.05f}}), Pattern("b", 0.03f, {})};
    const OSTime until = OSGetTime() + OSMillisecondsToTicks(200);
    int rounds = 0;
    // Runs for 200 ms and for at least 100 rounds, whichever takes longer. The minimum makes a
    // slow machine still reach the reset of round 50 and the disabling of round 70.
    while (OSGetTime() < until || rounds < 100)
    {
        rumble.PlayRumble(rounds % 2 ? "a" : "b", 0, rounds % 3 == 0);
        rumble.StopRumble("a", 0);
        if (rounds % 50 == 0)
            rumble.ResetRumbles();
        if (rounds % 70 == 0)
        {
            rumble.Enable(false);
            rumble.Enable(true);
        }
        ++rounds;
        std::this_thread::yield();
    }
    // The rumble goes first, so that no alarm tick can switch the motor on after the check or use
    // the input once it is shut down.
    rumble.Exit();
    EXPECT_FALSE(WPADHostIsMotorOn(0));
    input.Exit();
    WPADHostReset();
}

} // namespace

namespace
{

// Serves reads from a table of key texts and records every call, in order.
class KeyTableSerializer : public Serializer
{
public:
    // False reads from `values`, true stores into it. For int, float and String a key absent from
    // the table leaves the caller's variable as it was, so a test need list only the keys it cares
    // about. The other types are just recorded in `calls`.
    explicit KeyTableSerializer(bool writing_) : writing(writing_) {}

    bool IsWriting() override { return writing; }
    void Update(const char* name, Object*) override { calls.push_back(std::string("object ") + name); }
    void Update(const char* name, GameElementPointer&) override { calls.push_back(name); }
    void Update(const char* name, int* value) override { Value(name, value, nullptr); }
    void Update(const char* name, float* value) override { Value(name, value, nullptr); }
    void Update(const char* name, half*) override { calls.push_back(name); }
    void Update(const char* name, bool*) override { calls.push_back(name); }
    void Update(const char* name, String& value) override
    {
        calls.push_back(name);
        if (writing)
            values[name] = value.c_str();
        else if (values.count(name))
            value = values[name].c_str();
    }
    void Update(const char* name, String* value) override { Update(name, *value); }
    void Update(const char* name, Vector3*) override { calls.push_back(name); }
    void Update(const char* name, FRect*) override { calls.push_back(name); }
    void Update(const char* name, Vector2*) override { calls.push_back(name); }
    void Update(const char* name, Vector4*) override { calls.push_back(name); }
    void Update(const char* name, Color*) override { calls.push_back(name); }
    void Update(const char* name, Quaternion*) override { calls.push_back(name); }
    void Update(const char* name, Matrix3*) override { calls.push_back(name); }
    void Update(const char* name, Matrix4*) override { calls.push_back(name); }
    void Section(const char* type, const char* name) override
    {
        // Adding a null pointer to a std::string is undefined behaviour, so a null section name
        // becomes empty text.
        calls.push_back(std::string("[") + type + "] " + (name ? name : ""));
    }
    void SectionEnd() override { calls.push_back("end"); }
    void Hint(const char* name, const char* hint) override
    {
        calls.push_back(std::string("hint ") + name + hint);
    }

    bool writing;
    std::map<std::string, std::string> values;
    std::vector<std::string> calls;

private:
    // std::stoi and std::stof throw on text that is not a number, so a table entry for a number
    // key must be numeric.
    void Value(const char* name, int* value, const char*)
    {
        calls.push_back(name);
        if (writing)
            values[name] = std::to_string(*value);
        else if (values.count(name))
            *value = std::stoi(values[name]);
    }
    void Value(const char* name, float* value, const char*)
    {
        calls.push_back(name);
        if (writing)
        {
            char text[32];
            // %g keeps six significant digits: 0.1f becomes "0.1" and reads back as the same
            // float, while a value that needs more digits would come back changed.
            std::snprintf(text, sizeof(text), "%g", static_cast<double>(*value));
            values[name] = text;
        }
        else if (values.count(name))
        {
            *value = std::stof(values[name]);
        }
    }
};

// The spaces belong to the keys: two before a pattern number and one between the underscore and a
// set number, both counted from 1. With other spacing the lookup would miss and the field would
// silently keep its old value.
TEST_F(ForceFeedbackTest, SettingsKeysAreReadAsSpelled)
{
    KeyTableSerializer reader(false);
    reader.values = {
        {"Count", "2"},          {"name  1", "damage_low"}, {"Num Sets  1", "2"},   {"pulse  1_ 1", "0.1"},
        {"pause  1_ 1", "0.2"},  {"time  1_ 1", "0.5"},     {"pulse  1_ 2", "0.3"}, {"pause  1_ 2", "0"},
        {"time  1_ 2", "0.25"},  {"time  1", "0.75"},       {"name  2", "Suck"},    {"Num Sets  2", "1"},
        {"pulse  2_ 1", "0.05"}, {"pause  2_ 1", "0.05"},   {"time  2_ 1", "1"},    {"time  2", "2"}};
    rumble.rumbleConfigs = {Pattern("a", 5.0f, {{1.0f, 0.0f, 5.0f}})};
    rumble.PlayRumble("a", 0, true);
    rumble.Serialize(&reader, "Rumble Settings");

    EXPECT_EQ(rumble.GetActiveRumbleCount(), 0); // reading frees every slot first
    // The list pins the order too: a pattern's own time comes after the keys of all its sets, and
    // a hint follows each count. The table itself would not notice a change of order.
    EXPECT_EQ(reader.calls, (std::vector<std::string>{"[Rumble] Rumble Settings",
                                                      "Count",
                                                      "hint changed",
                                                      "name  1",
                                                      "Num Sets  1",
                                                      "hint changed",
                                                      "pulse  1_ 1",
                                                      "pause  1_ 1",
                                                      "time  1_ 1",
                                                      "pulse  1_ 2",
                                                      "pause  1_ 2",
                                                      "time  1_ 2",
                                                      "time  1",
                                                      "name  2",
                                                      "Num Sets  2",
                                                      "hint changed",
                                                      "pulse  2_ 1",
                                                      "pause  2_ 1",
                                                      "time  2_ 1",
                                                      "time  2",
                                                      "end"}));
    ASSERT_EQ(rumble.rumbleConfigs.size(), 2u);
    const RumbleConfig& first = rumble.rumbleConfigs[0];
    EXPECT_STREQ(first.name.c_str(), "damage_low");
    ASSERT_EQ(first.pulseSet.size(), 2u);
    EXPECT_FLOAT_EQ(first.pulseSet[0].pause, 0.2f);
    EXPECT_FLOAT_EQ(first.pulseSet[1].pulse, 0.3f);
    EXPECT_FLOAT_EQ(first.pulseSet[1].time, 0.25f);
    EXPECT_FLOAT_EQ(first.time, 0.75f);
    EXPECT_STREQ(rumble.rumbleConfigs[1].name.c_str(), "Suck");
    EXPECT_FLOAT_EQ(rumble.rumbleConfigs[1].time, 2.0f);
}

TEST_F(ForceFeedbackTest, WritingStoresTheSameKeysItReads)
{
    rumble.rumbleConfigs = {Pattern("hooked", 0.5f, {{0.1f, 0.1f, 0.5f}})};
    KeyTableSerializer writer(true);
    rumble.Serialize(&writer, "Rumble");
    // operator[] adds empty text for an absent key, so a key spelled differently shows up as a
    // failed comparison.
    EXPECT_EQ(writer.values["Count"], "1");
    EXPECT_EQ(writer.values["name  1"], "hooked");
    EXPECT_EQ(writer.values["Num Sets  1"], "1");
    EXPECT_EQ(writer.values["time  1"], "0.5");

    // Emptied so that the values checked below can come only from the keys just written.
    rumble.rumbleConfigs.clear();
    KeyTableSerializer reader(false);
    reader.values = writer.values;
    rumble.Serialize(&reader, "Rumble");
    ASSERT_EQ(rumble.rumbleConfigs.size(), 1u);
    EXPECT_STREQ(rumble.rumbleConfigs[0].name.c_str(), "hooked");
    EXPECT_FLOAT_EQ(rumble.rumbleConfigs[0].pulseSet[0].pulse, 0.1f);
}

TEST_F(ForceFeedbackTest, CountsOutOfRangeAreRefused)
{
    KeyTableSerializer reader(false);
    // Init has left one pattern in the list, so the empty list below shows that a refused count
    // also clears the old content.
    reader.values = {{"Count", "-5"}};
    ScopedReportCapture reports;
    rumble.Serialize(&reader, "Rumble");
    EXPECT_TRUE(rumble.rumbleConfigs.empty());
    EXPECT_EQ(reports.Count(ReportLevel::Warning), 1);

    reader.values = {{"Count", "1"}, {"Num Sets  1", "100000000"}};
    rumble.Serialize(&reader, "Rumble");
    ASSERT_EQ(rumble.rumbleConfigs.size(), 1u);
    // Just the upper bound is checked: a count of 100000000 must not turn into that many allocated
    // sets.
    EXPECT_LE(rumble.rumbleConfigs[0].pulseSet.size(), 1024u);
}

TEST_F(ForceFeedbackTest, ReadingSaveDataResetsTheRumbles)
{
    rumble.rumbleConfigs = {Pattern("a", 5.0f, {{1.0f, 0.0f, 5.0f}})};
    rumble.PlayRumble("a", 0, true);
    KeyTableSerializer reader(false);
    rumble.SerializeSaveData(&reader, "Save");
    // The section opens and closes with no keys between, yet reading it still frees the slots.
    EXPECT_EQ(reader.calls, (std::vector<std::string>{"[ForceFeedback] Save", "end"}));
    EXPECT_EQ(rumble.GetActiveRumbleCount(), 0);
    EXPECT_TRUE(rumble.IsUsingSaveData());
}

} // namespace
