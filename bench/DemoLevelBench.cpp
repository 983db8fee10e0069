// The game's frame loop on the demo disc through level 1's camera flight:
// how fast level frames run on the software pipe (no pictures written), as a
// multiple of real time at 30 frames a second, and what the same flight
// costs on the recording pipe alone (what drawing the pixels costs).
//
// The flight runs in its own program (zav_demo_flight: the game boots once a
// process, and runs with every allocation in the console heaps); this
// benchmark starts it and reports what it measured.

#include "bench/BenchSupport.h"
#include "bench/DemoFlightRun.h"

#include <algorithm>
#include <string>

namespace
{

constexpr double STEP = 1.0 / 30.0;

void DemoLevelFlight(benchmark::State& state)
{
    DemoFlightResult measured;
    std::string error;
    for (auto _ : state)
    {
        if (!RunDemoFlight(static_cast<int>(state.range(0)), measured, error))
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
    // The processor's lanes the pipe chose (bytes) and the threads it drew
    // with: a frame's figure means little without them.
    state.counters["lane_bytes"] = measured.laneBytes;
    state.counters["draw_threads"] = measured.drawThreads;
    state.counters["cpu_per_frame_ms"] = 1e3 * measured.softwareCpuSeconds / std::max(measured.pairs, 1);
}

} // namespace

// threads:0 is the pipe's own choice (one thread), threads:4 four drawing
// threads, to see whether sharing a frame's pixels pays on this host.
BENCHMARK(DemoLevelFlight)
    ->ArgName("threads")
    ->Arg(0)
    ->Arg(4)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
