// The demo's play-through from the title screen to the title again (title,
// save slots, new game, loading, level 1 walked and paused, quit), every
// frame of it, as a multiple of real time at 30 frames a second: on the
// software pipe with its own number of drawing threads (goal: at least 10)
// and on the recording pipe, the game's logic alone (goal: at least 50).
// The menu, loading and level phases are reported apart, so that a miss
// shows where.
//
// The play-through runs in its own program (zav_demo_play: the game boots
// once a process, and runs with every allocation in the console heaps).

#include "bench/BenchSupport.h"
#include "bench/DemoFlightRun.h"

#include <algorithm>
#include <sstream>
#include <string>

#ifdef ZAV_DEMO_PLAY_TIMED
namespace
{

constexpr double PLAY_STEP = 1.0 / 30.0;

void DemoPlayThrough(benchmark::State& state, const char* pipe)
{
    int frames = 0;
    double seconds = 0.0;
    int phaseFrames[3] = {};
    double phaseSeconds[3] = {};
    for (auto _ : state)
    {
        std::string text;
        std::string error;
        if (!RunMeasuringProgram(ZAV_DEMO_PLAY, {pipe}, text, error))
        {
            state.SkipWithError(error.c_str());
            return;
        }
        std::istringstream measured(text);
        measured >> frames >> seconds;
        for (int phase = 0; phase < 3; ++phase)
            measured >> phaseFrames[phase] >> phaseSeconds[phase];
        if (!measured)
        {
            state.SkipWithError(("the play-through measured nothing: " + text).c_str());
            return;
        }
        state.SetIterationTime(seconds / std::max(frames, 1));
    }
    // Game time over host time: how many times faster than real time.
    const auto realtime = [](int count, double spent) { return count * PLAY_STEP / std::max(spent, 1e-9); };
    state.counters["frames"] = frames;
    state.counters["x_realtime"] = realtime(frames, seconds);
    const char* const names[3] = {"menu_x_realtime", "loading_x_realtime", "level_x_realtime"};
    for (int phase = 0; phase < 3; ++phase)
        state.counters[names[phase]] = realtime(phaseFrames[phase], phaseSeconds[phase]);
}

} // namespace

BENCHMARK_CAPTURE(DemoPlayThrough, software, "software")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DemoPlayThrough, recording, "recording")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
#endif
