#pragma once
// What every benchmark shares: the memory state it runs in, set up and torn
// down by the benchmark itself, and fair pairs that time our code and its
// reference alternately in one run and report their ratio as a counter.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

// The engine's allocation settings for the length of one benchmark: the
// calling thread's heap hint and the one-time-initialisation flag, restored
// on exit. Blocks a benchmark leaves in the string heap are reported.
class BenchMemory
{
public:
    enum Setup
    {
        // Engine strings and containers from host memory (hint "MEM1" with
        // operator new not routed), outside one-time initialisation.
        HOST,
        // The game's memory set-up during one-time initialisation: the
        // allocation routing in place, the system hint, strings in the string
        // heap.
        GAME_OTI,
    };

    explicit BenchMemory(Setup setup);
    ~BenchMemory();
    BenchMemory(const BenchMemory&) = delete;
    BenchMemory& operator=(const BenchMemory&) = delete;

private:
    bool wasInOTI;
    unsigned stringBlocks;
};

// Times ours and the reference alternately, each run once per iteration (the
// order flips every iteration). The reported time is ours; the counter
// "ratio" is the median of ours / reference over the iterations, and
// "ref_ms" the reference's median time.
template <class Ours, class Reference>
void RunPair(benchmark::State& state, Ours&& ours, Reference&& reference)
{
    using Clock = std::chrono::steady_clock;
    auto time = [](auto& run)
    {
        const auto start = Clock::now();
        run();
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    std::vector<double> ratios;
    std::vector<double> references;
    bool referenceFirst = false;
    for (auto _ : state)
    {
        double oursSeconds;
        double referenceSeconds;
        if (referenceFirst)
        {
            referenceSeconds = time(reference);
            oursSeconds = time(ours);
        }
        else
        {
            oursSeconds = time(ours);
            referenceSeconds = time(reference);
        }
        referenceFirst = !referenceFirst;
        state.SetIterationTime(oursSeconds);
        ratios.push_back(oursSeconds / std::max(referenceSeconds, 1e-9));
        references.push_back(referenceSeconds);
    }
    auto median = [](std::vector<double>& values)
    {
        if (values.empty())
            return 0.0;
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        return values[values.size() / 2];
    };
    state.counters["ratio"] = median(ratios);
    state.counters["ref_ms"] = median(references) * 1e3;
}

// For work whose reference is a time: a budget (a frame), or a reference that
// cannot run beside ours and was timed apart. Times ours each iteration;
// "ratio" is the median of its time / the reference, and "ref_ms" the
// reference.
template <class Ours> void RunAgainstBudget(benchmark::State& state, double budgetSeconds, Ours&& ours)
{
    using Clock = std::chrono::steady_clock;
    std::vector<double> ratios;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        ours();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        ratios.push_back(seconds / budgetSeconds);
    }
    double median = 0.0;
    if (!ratios.empty())
    {
        std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
        median = ratios[ratios.size() / 2];
    }
    state.counters["ratio"] = median;
    state.counters["ref_ms"] = budgetSeconds * 1e3;
}

// The executable's allocations, counted only while switched on (the bench
// executable replaces operator new).
void BenchCountAllocations(bool on);
long BenchAllocationCount();

// The demo disc built beside this executable (build/<preset>/demo_disc for
// build/<preset>/bin/zav_bench), whatever the working folder; else a
// "demo_disc" in the working folder; else empty.
std::string BenchDemoDisc();

// A fair pair is registered with manual time (ours only).
#define BENCHMARK_PAIR(function) BENCHMARK(function)->UseManualTime()
