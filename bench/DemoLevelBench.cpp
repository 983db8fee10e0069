// The game's frame loop on the demo disc through level 1's camera flight:
// how fast level frames run on the software pipe (no pictures written), as a
// multiple of real time at 30 frames a second, and what the same flight
// costs on the recording pipe alone (what drawing the pixels costs).
//
// The flight runs in its own program (zav_demo_flight: the game boots once a
// process, and runs with every allocation in the console heaps); this
// benchmark starts it and reports what it measured.

#include "bench/BenchSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace
{

constexpr double STEP = 1.0 / 30.0;

struct Measured
{
    int pairs = 0;
    double softwareSeconds = 0.0;  // all software frames
    double recordingSeconds = 0.0; // all recording frames
    double medianRatio = 0.0;      // software / recording, per pair
};

// Runs the flight program with the pipe drawing on that many threads (0:
// its own choice); false with the reason.
bool MeasureFlight(int threads, Measured& measured, std::string& error)
{
    const std::filesystem::path work =
        std::filesystem::temp_directory_path() / ("zav-demo-level-bench-" + std::to_string(::getpid()));
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work);
    const std::string resultFile = (work / "result.txt").string();
    const std::string log = (work / "child.log").string();

    std::string program = ZAV_DEMO_FLIGHT;
    std::string resultArg = resultFile;
    std::string threadsArg = std::to_string(threads);
    char* childArgv[] = {program.data(), resultArg.data(), threadsArg.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, childArgv, environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        error = "the flight did not run to its end (" + log + ")";
    std::ifstream result(resultFile);
    std::string reason;
    if (error.empty() &&
        !(result >> measured.pairs >> measured.softwareSeconds >> measured.recordingSeconds >> measured.medianRatio))
    {
        std::ifstream again(resultFile);
        std::getline(again, reason);
        error = "the flight measured nothing: " + (reason.empty() ? log : reason);
    }
    if (error.empty())
        std::filesystem::remove_all(work);
    return error.empty();
}

void DemoLevelFlight(benchmark::State& state)
{
    Measured measured;
    std::string error;
    for (auto _ : state)
    {
        if (!MeasureFlight(static_cast<int>(state.range(0)), measured, error))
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

// threads:0 is the pipe's own choice (one fewer than the host's cores, at
// most 8), threads:1 one thread alone.
BENCHMARK(DemoLevelFlight)
    ->ArgName("threads")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
