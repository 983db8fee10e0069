// The demo's play-through from the title screen to the title again (title,
// save slots, new game, loading, level 1 walked, saved and paused, quit), every
// frame of it, as a multiple of real time at 30 frames a second: on the
// software pipe with its own number of drawing threads (goal: at least 10)
// and on the recording pipe, the game's logic alone (goal: at least 50);
// `ratio` is the goal over the multiple reached (at most 1: met).
// The menu, loading and level phases are reported apart, so that a miss
// shows where. Then the restart on the flash the play-through left (the
// saved game continued from the title screen, back to the title), timed the
// same way. Beside them: the frame in which the save point saved (the
// profile built and compressed, the flash write started) as a share of a
// frame at 30 a second (goal: under 0.5), and the restore of the save
// (`SerializeFromSaveData`) in milliseconds.
//
// BM_DemoLevelTwoFrame_vs_Budget: level 2 played from the level select to
// its end (the inventory, the pickups, the shrine, the save point, the gate)
// on the software pipe drawing on one thread: the mean of its level frames
// against the frame's budget at 30 frames a second (`ratio`, at most 1: met).
//
// The play-through runs in its own program (zav_demo_play: the game boots
// once a process, and runs with every allocation in the console heaps).

#include "bench/BenchSupport.h"
#include "bench/DemoFlightRun.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>

#ifdef ZAV_DEMO_PLAY_TIMED
namespace
{

constexpr double PLAY_STEP = 1.0 / 30.0;
// The phases as the measuring program writes them: menus, loading, the level.
constexpr int LEVEL_PHASE = 2;

struct PlayMeasured
{
    int frames = 0;
    double seconds = 0.0;
    int phaseFrames[3] = {};
    double phaseSeconds[3] = {};
    double saveFrameSeconds = 0.0;
    double restoreSeconds = 0.0;
};

// One run of the measuring program; false with the reason in `error`.
bool RunPlayProgram(const char* pipe, const std::string& flash, const char* script, PlayMeasured& out,
                    std::string& error)
{
    std::string text;
    if (!RunMeasuringProgram(ZAV_DEMO_PLAY, {pipe, flash, script}, text, error))
        return false;
    std::istringstream measured(text);
    measured >> out.frames >> out.seconds;
    for (int phase = 0; phase < 3; ++phase)
        measured >> out.phaseFrames[phase] >> out.phaseSeconds[phase];
    measured >> out.saveFrameSeconds >> out.restoreSeconds;
    if (!measured)
    {
        error = std::string("the ") + script + " run measured nothing: " + text;
        return false;
    }
    return true;
}

// How many times faster than real time each pipe should run the play-through.
double GoalTimesRealtime(const std::string& pipe)
{
    return pipe == "software" ? 10.0 : 50.0;
}

void DemoPlayThrough(benchmark::State& state, const char* pipe)
{
    const std::string flash =
        (std::filesystem::temp_directory_path() / ("zav-demo-play-flash-" + std::to_string(::getpid()))).string();
    PlayMeasured boot;
    PlayMeasured restart;
    for (auto _ : state)
    {
        std::string error;
        if (!RunPlayProgram(pipe, flash, "boot", boot, error) || !RunPlayProgram(pipe, flash, "restart", restart, error))
        {
            std::filesystem::remove_all(flash);
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime(boot.seconds / std::max(boot.frames, 1));
    }
    std::filesystem::remove_all(flash);
    // Game time over host time: how many times faster than real time.
    const auto realtime = [](int count, double spent) { return count * PLAY_STEP / std::max(spent, 1e-9); };
    state.counters["frames"] = boot.frames;
    const double reached = realtime(boot.frames, boot.seconds);
    state.counters["x_realtime"] = reached;
    state.counters["goal_x_realtime"] = GoalTimesRealtime(pipe);
    state.counters["ratio"] = GoalTimesRealtime(pipe) / std::max(reached, 1e-9);
    const char* const names[3] = {"menu_x_realtime", "loading_x_realtime", "level_x_realtime"};
    for (int phase = 0; phase < 3; ++phase)
        state.counters[names[phase]] = realtime(boot.phaseFrames[phase], boot.phaseSeconds[phase]);
    state.counters["restart_frames"] = restart.frames;
    state.counters["restart_x_realtime"] = realtime(restart.frames, restart.seconds);
    state.counters["save_frame_share"] = boot.saveFrameSeconds / PLAY_STEP;
    state.counters["restore_ms"] = restart.restoreSeconds * 1000.0;
}

void BM_DemoLevelTwoFrame_vs_Budget(benchmark::State& state)
{
    const std::string flash =
        (std::filesystem::temp_directory_path() / ("zav-demo-level2-flash-" + std::to_string(::getpid()))).string();
    PlayMeasured run;
    for (auto _ : state)
    {
        std::string error;
        if (!RunPlayProgram("software", flash, "level2", run, error))
        {
            std::filesystem::remove_all(flash);
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime(run.phaseSeconds[LEVEL_PHASE] / std::max(run.phaseFrames[LEVEL_PHASE], 1));
    }
    std::filesystem::remove_all(flash);
    const double frame = run.phaseSeconds[LEVEL_PHASE] / std::max(run.phaseFrames[LEVEL_PHASE], 1);
    state.counters["level_frames"] = run.phaseFrames[LEVEL_PHASE];
    state.counters["frame_ms"] = frame * 1000.0;
    state.counters["ref_ms"] = PLAY_STEP * 1000.0;
    state.counters["ratio"] = frame / PLAY_STEP;
}

} // namespace

BENCHMARK(BM_DemoLevelTwoFrame_vs_Budget)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DemoPlayThrough, software, "software")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DemoPlayThrough, recording, "recording")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
#endif
