// Irradiance lookups, which every lit prop, character and enemy makes each
// frame: 10,000 point and 10,000 sphere queries over a level of four volumes
// against the same points sampled trilinearly from a plain float-RGB grid of
// the region that holds them. The goal is well above a million queries a
// second ("queries_per_s").

#include "Game/GameElements/IrradianceVolume.h"
#include "Library/Math/Random.h"
#include "Library/Math/Sphere.h"
#include "tools/Builders/IrradianceWriter.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace
{

constexpr int QUERY_COUNT = 10000;
constexpr int REGIONS = 4;
constexpr uint32_t GRID = 9;
constexpr float SPACING = 2.0f;
constexpr float HALF = SPACING * (GRID - 1) / 2.0f;

// Four regions in a row along x, each a 9 x 9 x 9 grid of random colours.
struct IrradianceLevel
{
    IrradianceLevel()
    {
        Random::Seed(7);
        for (int r = 0; r < REGIONS; ++r)
        {
            IrradianceWriter region;
            region.counts = {GRID, GRID, GRID};
            region.spacing = {SPACING, SPACING, SPACING};
            const float centre = static_cast<float>(r) * 2.0f * HALF + HALF;
            region.origin = {centre, 0.0f, 0.0f};
            region.SetBoxCentre(centre, 0.0f, 0.0f);
            region.extent = {HALF, HALF, HALF};
            for (int i = 0; i < 256; ++i)
                region.SetColor(i, static_cast<uint8_t>(Random::Int(256)), static_cast<uint8_t>(Random::Int(256)),
                                static_cast<uint8_t>(Random::Int(256)));
            for (uint64_t p = 0; p < region.ProbesNeeded(); ++p)
                region.probes.push_back(static_cast<uint8_t>(Random::Int(256)));
            const std::vector<uint8_t> pci = region.BuildPci();
            const std::vector<uint8_t> irv = region.BuildIrv();
            volumes.push_back(std::make_unique<IrradianceVolume>());
            volumes.back()->Load(pci.data(), pci.size(), irv.data(), irv.size(), "bench.pci");
            // The reference: the last region as plain float colours.
            if (r == REGIONS - 1)
            {
                corner = centre - HALF;
                for (uint8_t index : region.probes)
                    for (int c = 0; c < 3; ++c)
                        grid.push_back(region.palette[3 * index + c] / 255.0f);
            }
        }
        // All in the last region, the one the point query reaches last.
        for (int i = 0; i < QUERY_COUNT; ++i)
            points.emplace_back(corner + Random::Unit() * 2.0f * HALF * 0.999f, (Random::Unit() - 0.5f) * 2.0f * HALF * 0.999f,
                                (Random::Unit() - 0.5f) * 2.0f * HALF * 0.999f);
    }

    // Trilinear over the float grid.
    std::array<float, 3> Sample(const Vector3& p) const
    {
        const float f[3] = {(p.x - corner) / SPACING, (p.y + HALF) / SPACING, (p.z + HALF) / SPACING};
        int i[3];
        float t[3];
        for (int a = 0; a < 3; ++a)
        {
            const float clamped = std::fmin(std::fmax(f[a], 0.0f), static_cast<float>(GRID - 1));
            i[a] = std::min(static_cast<int>(clamped), static_cast<int>(GRID) - 2);
            t[a] = clamped - static_cast<float>(i[a]);
        }
        std::array<float, 3> out = {};
        for (int corner8 = 0; corner8 < 8; ++corner8)
        {
            const int dx = corner8 & 1, dy = (corner8 >> 1) & 1, dz = (corner8 >> 2) & 1;
            const float w = (dx ? t[0] : 1 - t[0]) * (dy ? t[1] : 1 - t[1]) * (dz ? t[2] : 1 - t[2]);
            const size_t at = 3 * static_cast<size_t>((i[0] + dx) + GRID * ((i[1] + dy) + GRID * (i[2] + dz)));
            for (int c = 0; c < 3; ++c)
                out[c] += w * grid[at + c];
        }
        return out;
    }

    std::vector<std::unique_ptr<IrradianceVolume>> volumes;
    std::vector<float> grid;
    std::vector<Vector3> points;
    float corner = 0.0f;
};

template <class Query> void RunIrradiancePair(benchmark::State& state, Query&& query)
{
    BenchMemory memory(BenchMemory::HOST);
    IrradianceVolume::GetIrradianceParameters().Reset();
    IrradianceLevel level;
    float sink = 0.0f;
    RunPair(
        state,
        [&] {
            for (const Vector3& p : level.points)
                sink += query(p);
        },
        [&] {
            for (const Vector3& p : level.points)
                sink += level.Sample(p)[0];
        });
    benchmark::DoNotOptimize(sink);
    state.counters["queries_per_s"] =
        benchmark::Counter(static_cast<double>(QUERY_COUNT), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_IrradiancePointQueries(benchmark::State& state)
{
    RunIrradiancePair(state, [](const Vector3& p) { return IrradianceVolume::GetIrradiance(p).red; });
}
BENCHMARK_PAIR(BM_IrradiancePointQueries);

void BM_IrradianceSphereQueries(benchmark::State& state)
{
    RunIrradiancePair(state, [](const Vector3& p) { return IrradianceVolume::GetIrradiance(Sphere(p, 1.0f)).red; });
}
BENCHMARK_PAIR(BM_IrradianceSphereQueries);

} // namespace
