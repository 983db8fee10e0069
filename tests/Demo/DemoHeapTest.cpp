// The heaps across the demo's boot and its first state switches: the game
// run from the strap reminder through the title screen into level 1. The
// temporary heap holds only what a load needs while it runs, so each release
// finds it empty and gives it back; the title screen's menu sounds go
// before their project.

#include "tests/Demo/DemoRun.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using namespace Demo;

// The frames of boot.txt up to a little after level 1 is entered.
constexpr int FRAMES_INTO_THE_LEVEL = 400;

// The game's line that starts with `prefix`, or "" if there is none.
std::string LineStarting(const std::string& output, const std::string& prefix)
{
    const size_t at = output.find(prefix);
    if (at == std::string::npos)
        return "";
    return output.substr(at, output.find('\n', at) - at);
}

TEST(DemoHeap, TheTemporaryHeapIsEmptyAndReleasedAtTheBootAndAtEachSwitch)
{
    const DemoRun run = RunDemo("heap", DemoScript("boot.txt"), FRAMES_INTO_THE_LEVEL);
    ASSERT_EQ(run.exitCode, 0) << run.output;

    // The boot's release (the end of the main program's Init) and the first
    // frame of each state, after the switch released the heap again.
    const std::string boot = LineStarting(run.output, "game: boot done");
    EXPECT_NE(boot.find("temporary heap 0 bytes"), std::string::npos) << boot;
    for (const char* state : {"MainMenuState", "GameZavState"})
    {
        const size_t at = run.output.find(std::string(": state ") + state);
        ASSERT_NE(at, std::string::npos) << state << " was not entered\n" << run.output;
        const std::string entered = run.output.substr(at, run.output.find('\n', at) - at);
        EXPECT_NE(entered.find("temporary heap 0 bytes"), std::string::npos) << entered;
    }

    for (const char* message : {"the temporary heap still holds", "live block", "destroyed but loaded data existing"})
        EXPECT_EQ(run.output.find(message), std::string::npos)
            << message << ":\n" << LineStarting(run.output, message);
}

} // namespace
