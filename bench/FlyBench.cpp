// Flies: one frame of 1,000 flies (moved towards their targets, steered and
// faded, then drawn as quads on the recording pipe) against a plain
// structure-of-arrays loop doing the same steps.

#include "BenchPipe.h"
#include "BenchSupport.h"
#include "Console/GX/GX.h"
#include "Game/GameElements/Fly/Fly.h"
#include "Game/GameElements/Fly/FlyManager.h"
#include "Game/GameElements/Fly/FlySphere.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Math/Math.h"
#include "Library/Math/Random.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{

// Times one frame of the engine's flies against a hand-written loop over plain arrays. The
// benchmark sets up a camera and the fly manager, brings the flies up with two untimed updates and
// a render, and only then builds the plain arrays. RunPair is then given two frames, each a 1/60 s
// step followed by drawing and by taking the recorded primitives. Both sides share the random
// generator and the GX state, so the engine must have rendered once before the plain loop draws.
constexpr int BENCH_FLIES = 1000;

// The same steps over plain arrays: heading towards the target, smoothed
// and jittered, the move, and four vertices per fly.
struct PlainFlies
{
    // Parallel arrays: index i is the same fly in each. The targets (tx, ty, tz) are set once and
    // stay put, and the heading (dx, dy, dz) starts as the unit vector along +z.
    std::vector<float> px, py, pz, dx, dy, dz, tx, ty, tz;
    std::vector<uint32_t> color;

    explicit PlainFlies(int n)
        : px(n), py(n), pz(n), dx(n, 0.0f), dy(n, 0.0f), dz(n, 1.0f), tx(n), ty(n), tz(n), color(n, 0xFFFFFFFFu)
    {
        for (int i = 0; i < n; ++i)
        {
            px[i] = Random::Unit();
            py[i] = Random::Unit();
            pz[i] = 3.0f + Random::Unit();
            tx[i] = Random::Unit();
            ty[i] = Random::Unit();
            tz[i] = 3.0f + Random::Unit();
        }
    }

    void Frame(float dt)
    {
        const size_t n = px.size();
        for (size_t i = 0; i < n; ++i)
        {
            float x = tx[i] - px[i], y = ty[i] - py[i], z = tz[i] - pz[i];
            // The small term keeps the root above zero: a fly exactly on its target gets a zero
            // direction instead of a division by zero.
            float inv = 1.0f / std::sqrt(x * x + y * y + z * z + 1e-12f);
            x = dx[i] * 0.5f + x * inv * 0.5f + (Random::Unit() - 0.5f) * 0.6f;
            y = dy[i] * 0.5f + y * inv * 0.5f + (Random::Unit() - 0.5f) * 0.6f;
            z = dz[i] * 0.5f + z * inv * 0.5f + (Random::Unit() - 0.5f) * 0.6f;
            // Blending and jitter change the heading's length, so it is made a unit vector again.
            // Each fly thus moves 0.6 units a second, or 0.01 in a 1/60 s frame.
            inv = 1.0f / std::sqrt(x * x + y * y + z * z + 1e-12f);
            dx[i] = x * inv;
            dy[i] = y * inv;
            dz[i] = z * inv;
            px[i] += dx[i] * 0.6f * dt;
            py[i] += dy[i] * 0.6f * dt;
            pz[i] += dz[i] * 0.6f * dt;
        }
        // The count must equal the vertices sent before GXEnd: 4,000 for 1,000 flies. It is 16
        // bits wide, so 16,383 flies is the most one call can hold.
        GXBegin(GX_QUADS, GX_VTXFMT1, static_cast<uint16_t>(4 * n));
        const float s = 0.02f;
        for (size_t i = 0; i < n; ++i)
        {
            GXPosition3f32(px[i] - s, py[i] + s, pz[i]);
            GXColor1u32(color[i]);
            GXTexCoord2f32(0.0f, 0.0f);
            GXPosition3f32(px[i] + s, py[i] + s, pz[i]);
            GXColor1u32(color[i]);
            GXTexCoord2f32(1.0f, 0.0f);
            GXPosition3f32(px[i] + s, py[i] - s, pz[i]);
            GXColor1u32(color[i]);
            GXTexCoord2f32(1.0f, 1.0f);
            GXPosition3f32(px[i] - s, py[i] - s, pz[i]);
            GXColor1u32(color[i]);
            GXTexCoord2f32(0.0f, 1.0f);
        }
        GXEnd();
    }
};

void BM_FliesFrameAgainstPlainArrays(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    RecordingPipe pipe;
    Random::Seed(1);
    Camera camera;
    Matrix4 view;
    // Looks from the origin along +z, which puts both sides' flies, around z = 3, in front of the
    // camera.
    view.BuildLookDir(Vector3::ZERO, Vector3::Z_AXIS, Vector3::Y_AXIS);
    camera.SetViewMatrix(view);
    CameraManager::Instance().AddCamera(&camera, String("FlyBenchCamera"));
    CameraManager::Instance().PushCameraAndSetActive(&camera, false, 0.0f, 0, 360.0f);
    FlyManager& flies = FlyManager::Instance();
    flies.Init();
    flies.SetToDefaultProperties();
    // A sphere of radius 1 asking for 1,000 flies.
    flies.properties.fliesPerCubicMeter = (BENCH_FLIES + 0.5f) / (4.0f / 3.0f * Math::PI);
    {
        FlySphere sphere;
        sphere.SetPosition(Vector3(0.0f, 0.0f, 3.0f));
        flies.Update(0.0f);
        flies.Update(1.0f); // all faded in
        PlainFlies plain(BENCH_FLIES);
        // The flies leave their vertex format set: the plain loop writes the same.
        flies.Render();
        GXHostTakePrimitives();
        RunPair(
            state,
            [&]
            {
                flies.Update(1.0f / 60.0f);
                flies.Render();
                GXHostTakePrimitives();
            },
            [&]
            {
                plain.Frame(1.0f / 60.0f);
                GXHostTakePrimitives();
            });
        // Counts the flies really active after the run, not the number asked for.
        state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * flies.GetNumActiveFlies());
    }
    flies.OnLevelExit();
    flies.SetToDefaultProperties();
    // The manager was given a pointer to this local camera, so it must be removed before the
    // function returns.
    CameraManager::Instance().RemoveCamera(&camera);
    CameraManager::Instance().Reset();
}
BENCHMARK(BM_FliesFrameAgainstPlainArrays);

} // namespace
