// The input script's clock in a run of the game: a level line holds the
// script until the level has run it, and the clock stands still meanwhile,
// so every later line shifts by the wait; a level line given while no level
// is running is dropped and holds nothing.
#include "Game/wii/HostRun.h"
#include "Game/GameStates/LevelHostCommands.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace
{

// What the fake program saw: each host line's name (a shot's) or command, with its frame.
struct Seen
{
    std::string line;
    int frame;
    bool operator==(const Seen&) const = default;
};
void PrintTo(const Seen& seen, std::ostream* out)
{
    *out << seen.line << " in frame " << seen.frame;
}

std::vector<Seen> g_seen;
int g_frame = 0;
bool g_levelRunning = false;
// Frames the fake level takes, after the frame a level line came, to run it.
int g_levelWait = 0;
int g_levelCountdown = 0;

bool IsHeld()
{
    return HostRun::HoldForLevelCommands(LevelHostCommands::Instance(), g_levelRunning);
}

void Program(const InputEvent& event)
{
    if (event.command == InputCommand::Camera)
    {
        LevelHostCommands::Instance().QueueCamera(event.name);
        g_levelCountdown = g_levelWait;
    }
    g_seen.push_back({event.command == InputCommand::Camera ? "camera" : event.name, g_frame});
}

// The level's frame, after the host's: it runs the waiting commands once ready.
void LevelFrame()
{
    LevelHostCommands& commands = LevelHostCommands::Instance();
    if (commands.PendingCount() == 0)
        return;
    if (g_levelCountdown == 0)
        commands.Clear();
    else
        --g_levelCountdown;
}

class HostRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_seen.clear();
        SetInputHostHook(Program);
        SetInputHoldCheck(IsHeld);
    }
    void TearDown() override
    {
        SetInputHostHook(nullptr);
        SetInputHoldCheck(nullptr);
        LevelHostCommands::Instance().Clear();
    }
};

TEST_F(HostRunTest, ALevelLineHoldsTheScriptClockAndShiftsTheLaterLinesByItsWait)
{
    const struct
    {
        const char* what;
        bool levelRunning;
        int levelWait;
        std::vector<Seen> seen;
    } cases[] = {
        {"no level: the camera line is dropped and holds nothing",
         false,
         0,
         {{"camera", 5}, {"b", 5}, {"c", 10}}},
        {"the level runs it in the frame it came: one frame's wait",
         true,
         0,
         {{"camera", 5}, {"b", 6}, {"c", 11}}},
        {"the level waits two frames more", true, 2, {{"camera", 5}, {"b", 8}, {"c", 13}}},
    };
    // Frames of a tenth of a second, from 1000 seconds on the OS clock.
    const OSTime step = OSSecondsToTicks(0.1);
    const OSTime start = OSSecondsToTicks(1000.0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        g_seen.clear();
        g_levelRunning = c.levelRunning;
        g_levelWait = c.levelWait;
        InputScript script;
        ASSERT_TRUE(script.Parse("0.5 camera Flythrough\n"
                                 "0.5 shot b\n" // waits behind the camera line
                                 "1.0 shot c\n",
                                 "script.txt"))
            << script.ErrorText();
        HostRun::ScriptClock clock;
        clock.Start(start);
        for (g_frame = 0; g_frame < 20 && !script.IsFinished(); ++g_frame)
        {
            clock.Frame(script, start + g_frame * step, IsHeld);
            LevelFrame();
        }
        EXPECT_EQ(g_seen, c.seen);
        EXPECT_EQ(LevelHostCommands::Instance().PendingCount(), 0u);
    }
}

} // namespace
