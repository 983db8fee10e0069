// The heaps across the demo's boot and its first state switches: the game
// run from the strap reminder through the title screen into level 1. The
// temporary heap holds only what a load needs while it runs, so each release
// finds it empty and gives it back; the title screen's menu sounds go
// before their project. A reset in the level (the host's SIGTERM) tears the
// program down without freeing a block made during one-time initialisation.

#include "tests/Demo/DemoRun.h"
#include "tests/Demo/GameProcess.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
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

// SIGTERM is the console's reset on the host: sent once level 1 is in (its
// picture written), the run ends with 0 after its summary and a teardown
// that frees nothing one-time initialisation made.
TEST(DemoHeap, AResetInTheLevelEndsWithItsSummaryAndFreesNoOneTimeBlock)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("zav-demo-reset-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "flash");
    std::ofstream(folder / "input.txt") << "0 connect 0\n0 nunchuk 0 on\n2 tap 0 A\n7.6 start 1\n12.1 shot in-level\n";
    using GameProcess::Quote;
    const std::string game = Quote(ZAV_GAME_BINARY) + " --disc " + Quote(ZAV_DEMO_DISC) + " --flash " +
                             Quote((folder / "flash").string()) + " --shots " + Quote((folder / "shots").string()) +
                             " --frames 5000 --fixed-dt 0.0333333 --draw-threads 2 --input " +
                             Quote((folder / "input.txt").string());
    const std::string out = Quote((folder / "out.txt").string());
    const std::string picture = Quote((folder / "shots" / "in-level.png").string());
    // The signal waits for the picture, not for a time: the game is then in the level.
    std::ofstream(folder / "run.sh") << game << " >" << out << " 2>&1 &\npid=$!\n"
                                     << "while [ ! -e " << picture << " ] && kill -0 $pid 2>/dev/null; do sleep 0.2; done\n"
                                     << "kill -TERM $pid\nwait $pid\necho \"status $?\"\ncat " << out << "\n";
    const GameProcess::Result result = GameProcess::Run("timeout 600 sh " + Quote((folder / "run.sh").string()));
    fs::remove_all(folder);
    const std::string& output = result.output;
    ASSERT_EQ(output.rfind("status ", 0), 0u) << output;
    EXPECT_EQ(output.substr(0, output.find('\n')), "status 0") << output;
    EXPECT_NE(output.find("state GameZavState"), std::string::npos) << "reset in the level\n" << output;
    EXPECT_NE(output.find("; the console was reset\n"), std::string::npos) << output;
    EXPECT_NE(output.find("game: account of the run"), std::string::npos) << output;
    EXPECT_EQ(output.find("frame limit reached"), std::string::npos) << output;
    for (const char* fault : {"Freeing memory", "runtime error", "AddressSanitizer", "LeakSanitizer"})
        EXPECT_EQ(output.find(fault), std::string::npos) << fault << ":\n" << LineStarting(output, fault);
}

} // namespace
