// The game's frame loop on the demo disc through level 1's camera flight:
// how fast level frames run on the software pipe (no pictures written), as a
// multiple of real time at 30 frames a second, and what the same flight
// costs on the recording pipe alone (what drawing the pixels costs).
//
// The game boots once a process and is never torn down, so the flight runs
// in a child process of this executable (the benchmark itself, selected by
// its name and told so in the environment); the parent reports what the
// child measured. Frames alternate between the two pipes, so both see the
// same stretch of the flight.

#include "bench/BenchSupport.h"

#include "Console/GX/GX.h"
#include "Console/Host/HostOptions.h"
#include "Console/SC/SC.h"
#include "Game/World/World.h"
#include "Game/wii/HostRun.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Main/wii/FrameLoop.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace
{

// Set in the child: where it writes what it measured.
constexpr const char* CHILD_ENV = "ZAV_DEMO_LEVEL_BENCH_RESULT";
constexpr double STEP = 1.0 / 30.0;
// Frames of each pipe: the flight takes about eight seconds.
constexpr int FRAME_PAIRS = 120;
constexpr int MAX_BOOT_FRAMES = 2000;

// The boot to level 1 and the flight; no pictures, no way back to the title.
constexpr const char* SCRIPT = "0.0 connect 0\n"
                               "0.0 nunchuk 0 on\n"
                               "2.0 tap 0 A\n"
                               "3.0 start 1\n"
                               "4.0 camera Flythrough\n"
                               "4.0 listener 0\n";

struct Measured
{
    int pairs = 0;
    double softwareSeconds = 0.0;  // all software frames
    double recordingSeconds = 0.0; // all recording frames
    double medianRatio = 0.0;      // software / recording, per pair
};

bool FlightShown()
{
    const CameraManager& cameras = CameraManager::Instance();
    const Camera* camera = cameras.GetActiveCamera(false);
    return World::Instance().activeLevel != nullptr && camera != nullptr &&
           std::strcmp(cameras.GetCameraId(camera), "Flythrough") == 0;
}

double TimedFrame(FrameLoop& loop, bool pixels, bool& running)
{
    GXHostSetPixels(pixels);
    const auto start = std::chrono::steady_clock::now();
    running = loop.RunFrame();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// In the child: the game in this process, booted on the recording pipe (the
// boot is not measured), then the flight a frame on each pipe in turn.
std::string RunFlight(const std::filesystem::path& work, Measured& measured)
{
    const std::string script = (work / "input.txt").string();
    const std::string flash = (work / "flash").string();
    std::ofstream(script) << SCRIPT;
    const char* argv[] = {"game",         "--disc", ZAV_DEMO_DISC, "--flash", flash.c_str(), "--fixed-dt",
                          "0.0333333", "--input", script.c_str()};
    const int argc = static_cast<int>(std::size(argv));
    HostOptions& options = GetHostOptions();
    std::string error;
    if (!ParseHostOptions(argc, argv, options, error) || !SCApplyHostOptions(options) ||
        !HostRun::Configure(options, error))
        return "host options: " + error;
    HostRun::Start();
    GXHostSetPixels(false);
    FrameLoop loop;
    loop.Start(static_cast<unsigned>(argc), argv);
    int boot = 0;
    while (!FlightShown())
    {
        if (!loop.RunFrame() || ++boot > MAX_BOOT_FRAMES)
            return "the flight did not start";
    }
    std::vector<double> ratios;
    bool running = true;
    for (int i = 0; i < FRAME_PAIRS && running; ++i)
    {
        // The order flips every pair.
        const bool softwareFirst = i % 2 == 0;
        const double first = TimedFrame(loop, softwareFirst, running);
        const double second = running ? TimedFrame(loop, !softwareFirst, running) : 0.0;
        const double software = softwareFirst ? first : second;
        const double recording = softwareFirst ? second : first;
        measured.softwareSeconds += software;
        measured.recordingSeconds += recording;
        ratios.push_back(software / std::max(recording, 1e-9));
        ++measured.pairs;
    }
    if (!FlightShown())
        return "the flight ended before the frames were measured";
    std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
    measured.medianRatio = ratios[ratios.size() / 2];
    return std::string();
}

// Runs this benchmark alone in a child process; false with the reason.
bool MeasureInChild(Measured& measured, std::string& error)
{
    const std::filesystem::path work =
        std::filesystem::temp_directory_path() / ("zav-demo-level-bench-" + std::to_string(::getpid()));
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work);
    const std::string resultFile = (work / "result.txt").string();
    const std::string log = (work / "child.log").string();

    std::vector<std::string> environment = {std::string(CHILD_ENV) + "=" + resultFile};
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (std::strncmp(*entry, CHILD_ENV, std::strlen(CHILD_ENV)) != 0)
            environment.push_back(*entry);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe";
    std::string filter = "--benchmark_filter=^DemoLevelFlight/";
    char* childArgv[] = {self.data(), filter.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, childArgv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        error = "the child did not run to its end (" + log + ")";
    std::ifstream result(resultFile);
    std::string reason;
    if (error.empty() &&
        !(result >> measured.pairs >> measured.softwareSeconds >> measured.recordingSeconds >> measured.medianRatio))
    {
        std::ifstream again(resultFile);
        std::getline(again, reason);
        error = "the child measured nothing: " + (reason.empty() ? log : reason);
    }
    if (error.empty())
        std::filesystem::remove_all(work);
    return error.empty();
}

void DemoLevelFlight(benchmark::State& state)
{
    if (const char* resultFile = std::getenv(CHILD_ENV))
    {
        // The child: measure, write, and end without tearing the game down.
        Measured measured;
        const std::string error = RunFlight(std::filesystem::path(resultFile).parent_path(), measured);
        std::ofstream out(resultFile);
        if (error.empty())
            out << measured.pairs << ' ' << measured.softwareSeconds << ' ' << measured.recordingSeconds << ' '
                << measured.medianRatio << '\n';
        else
            out << error << '\n';
        out.close();
        std::fflush(nullptr);
        std::_Exit(0);
    }
    Measured measured;
    std::string error;
    for (auto _ : state)
    {
        if (!MeasureInChild(measured, error))
        {
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime(measured.softwareSeconds / std::max(measured.pairs, 1));
    }
    const double softwareFps = measured.pairs / std::max(measured.softwareSeconds, 1e-9);
    const double recordingFps = measured.pairs / std::max(measured.recordingSeconds, 1e-9);
    state.counters["frames"] = measured.pairs;
    // Frames a second over 30: how many times faster than real time.
    state.counters["software_x_realtime"] = softwareFps * STEP;
    state.counters["recording_x_realtime"] = recordingFps * STEP;
    // Software / recording per frame pair (what drawing the pixels costs).
    state.counters["ratio"] = measured.medianRatio;
}

} // namespace

BENCHMARK(DemoLevelFlight)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
