// The chase camera on the demo level's collision (built from its geometry
// source as the demo data are): one frame of it (tilt with the obstacle test,
// the swing back behind the player, the four-ray collision with the look
// behind the eye) while the player circles through the wall between sectors A
// and B, turning more than the swing's threshold every frame, so that the wall
// stands between it and the eye after each crossing; against the 1/30 s
// frame. And what the four corner rays cost: the camera's four-ray segment
// test against one ray over the same segments.
//
// The demo's walls carry no ground, and the camera looks through surfaces
// the player cannot walk on; here every surface gets the floor's ground, so
// the walls stop the camera and every hit goes through the whole test.
//
// Counters: ratio (ours / reference), ref_ms; pulled_in_frames, the share of
// frames in which a wall pulled the eye in.

#include "Game/Camera/CameraIntersection.h"
#include "Game/Camera/ChaseCameraController.h"
#include "Game/Physics/Physics.h"
#include "Library/Debug/Debug.h"
#include "Library/Math/Math.h"

#include "bench/BenchSupport.h"
#include "bench/DemoCollision.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr float CAMERA_FRAME = 1.0f / 30.0f;
// The walk: a circle of this radius around the centre, once in this many frames.
constexpr float WALK_RADIUS = 7.0f;
const Vector3 WALK_CENTRE(0.0f, 0.0f, 10.0f);
constexpr int WALK_FRAMES = 240;
constexpr int SEGMENTS = 240;

// The player on the walk at a frame: its position and facing (the tangent).
void WalkAt(int frame, Vector3& position, Vector3& direction)
{
    const float angle = Math::DOUBLE_PI * static_cast<float>(frame % WALK_FRAMES) / WALK_FRAMES;
    position = WALK_CENTRE + Vector3(std::cos(angle), 0.0f, std::sin(angle)) * WALK_RADIUS;
    direction = Vector3(-std::sin(angle), 0.0f, std::cos(angle));
}

// The demo's chase camera settings (data/demo/disc/common/Settings/global.txt).
void DemoSettings(ChaseCameraController& chase)
{
    chase.defaultProfile.offset = Vector3(0.0f, 1.4f, 3.0f);
    chase.lapOffset.z = 1.0f;
    chase.lapToEyeYOffset = 0.8f;
    chase.lapToEyeYOffsetFader.SetFade(0.8f);
    chase.ResetProfile();
    chase.EnableAutoTilt(true);
}

void BM_ChaseCameraFrame(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    DemoCollision scene;
    if (!scene.mesh)
    {
        state.SkipWithError("the demo level's collision did not build");
        return;
    }
    ChaseCameraController chase(nullptr);
    DemoSettings(chase);
    Vector3 position, direction;
    WalkAt(0, position, direction);
    chase.SetTarget(position, direction);
    chase.OnActivated(nullptr);
    int frame = 0;
    int pulled = 0;
    RunAgainstBudget(state, CAMERA_FRAME,
                     [&]
                     {
                         WalkAt(++frame, position, direction);
                         chase.SetTarget(position, direction);
                         chase.Update(CAMERA_FRAME, nullptr);
                         pulled += chase.currentOffsetToTarget > 0.0f ? 1 : 0;
                     });
    benchmark::DoNotOptimize(chase.realPosition);
    state.counters["pulled_in_frames"] = frame > 0 ? static_cast<double>(pulled) / frame : 0.0;
}
BENCHMARK(BM_ChaseCameraFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_CameraFourRaysAgainstOneRay(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    DemoCollision scene;
    if (!scene.mesh)
    {
        state.SkipWithError("the demo level's collision did not build");
        return;
    }
    // From the raised player on the walk to an eye 3 m behind it and 1.2 m higher.
    struct Segment
    {
        Vector3 from;
        Vector3 to;
    };
    std::vector<Segment> segments;
    for (int i = 0; i < SEGMENTS; ++i)
    {
        Vector3 position, direction;
        WalkAt(i * WALK_FRAMES / SEGMENTS, position, direction);
        const Vector3 raised = position + Vector3(0.0f, 1.8f, 0.0f);
        segments.push_back({raised, raised - direction * 3.0f + Vector3(0.0f, 1.2f, 0.0f)});
    }
    CameraIntersection intersection;
    int hits = 0;
    const auto run = [&](bool singleRay)
    {
        for (const Segment& segment : segments)
        {
            RaycastResult result;
            float distance = 0.0f;
            hits += intersection.Intersects(segment.from, segment.to, false, singleRay, result, distance, 0.2f,
                                            segment.from, 0.0f, segment.to)
                        ? 1
                        : 0;
        }
    };
    RunPair(state, [&] { run(false); }, [&] { run(true); });
    benchmark::DoNotOptimize(hits);
    state.counters["segments"] = SEGMENTS;
}
BENCHMARK(BM_CameraFourRaysAgainstOneRay)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
