// Environment effects: one frame of snow (8,192 flakes moved, faded and
// written to the recording pipe as point sprites) against a plain loop that
// writes those vertices and nothing else; a lightning bolt generated at 5
// iterations against a recursive midpoint subdivision that pushes into
// std::vector.

#include "BenchPipe.h"
#include "BenchSupport.h"
#include "Console/GX/GX.h"
#include "Game/Gameplay/SnowManager.h"
#include "Game/VisualFx/Lightning.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/RenderDevice.h"
#include "Library/Graphics/RenderStates.h"
#include "Library/Math/Random.h"
#include "Library/Math/Vector3.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace
{

constexpr int SNOW_POINTS = 8192;

// Two groups of 4,096 flakes, 4 buckets by 4 twist layers each.
void MakeSnow(SnowManager& snow)
{
    snow.numGroups = 2;
    snow.groups.resize(2);
    for (SnowManager::Group& group : snow.groups)
    {
        group.serExtentMin = group.currentExtendMin = Vector3(-10.0f, -10.0f, -10.0f);
        group.serExtentMax = group.currentExtendMax = Vector3(10.0f, 10.0f, 10.0f);
        group.numPoints = SNOW_POINTS / 2;
        group.numBuckets = 4;
        group.numTwistLayers = 4;
        group.pointSize = 2.0f;
        group.bucketScale = 0.2f;
    }
    snow.Create();
    snow.isActive = true;
}

struct PlainFlake
{
    Vector3 position;
    uint32_t color;
};

void BM_SnowFrameAgainstPlainVertexLoop(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    RecordingPipe pipe;
    Random::Seed(1);
    SnowManager snow;
    MakeSnow(snow);
    std::vector<PlainFlake> plain(SNOW_POINTS);
    for (PlainFlake& flake : plain)
        flake = {Vector3(Random::Unit(), Random::Unit(), Random::Unit()), 0xFFFFFFFFu};
    const Vector3 step(0.0f, -0.01f, 0.0f);
    // The snow leaves its vertex format set: the plain loop writes the same.
    snow.UpdateAndRender(1.0f / 60.0f);
    GXHostTakePrimitives();
    RunPair(
        state,
        [&]
        {
            snow.UpdateAndRender(1.0f / 60.0f);
            GXHostTakePrimitives();
        },
        [&]
        {
            GXBegin(GX_POINTS, GX_VTXFMT1, static_cast<uint16_t>(plain.size()));
            for (PlainFlake& flake : plain)
            {
                flake.position = flake.position + step;
                GXPosition3f32(flake.position.x, flake.position.y, flake.position.z);
                GXColor1u32(flake.color);
                GXTexCoord2u8(0, 0);
            }
            GXEnd();
            GXHostTakePrimitives();
        });
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * SNOW_POINTS);
}
BENCHMARK(BM_SnowFrameAgainstPlainVertexLoop);

// What one would write instead: split every segment at a displaced midpoint, recursively.
void Subdivide(const Vector3& a, const Vector3& b, int depth, std::vector<Vector3>& out)
{
    if (depth == 0)
    {
        out.push_back(b);
        return;
    }
    const Vector3 d = b - a;
    const Vector3 middle = a + d * 0.5f + Vector3(-d.y, d.x, 0.0f) * (0.06f * (2.0f * Random::Unit() - 1.0f));
    Subdivide(a, middle, depth - 1, out);
    Subdivide(middle, b, depth - 1, out);
}

void BM_LightningGenerateAgainstRecursiveSubdivision(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    Random::Seed(2);
    Lightning bolt;
    bolt.parameters.numIterations = 5;
    bolt.SetSubPosition(Vector3::ZERO, 0);
    bolt.SetSubPosition(Vector3(10.0f, 2.0f, 0.0f), 1);
    std::vector<Vector3> points;
    RunPair(
        state,
        [&]
        {
            bolt.Generate();
            benchmark::DoNotOptimize(bolt.segments.data());
        },
        [&]
        {
            points.clear();
            points.push_back(Vector3::ZERO);
            Subdivide(Vector3::ZERO, Vector3(10.0f, 2.0f, 0.0f), 5, points);
            benchmark::DoNotOptimize(points.data());
        });
}
BENCHMARK(BM_LightningGenerateAgainstRecursiveSubdivision);

} // namespace
