// Particles: one frame of a 10,000-particle system (update, then the quads
// streamed to the recording pipe) per motion mode, against what one would
// write instead, a vector of structs that erases the dead and turns each quad
// with std::sin and std::cos; the fast sine against std::sin (time, and the
// largest error as a counter); half-precision conversion against the F16C
// instruction where the processor has it (speed only: it rounds to even).

#include "Console/GX/GX.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/RenderDevice.h"
#include "Library/Graphics/RenderStates.h"
#include "Library/Math/FastSin.h"
#include "Library/Math/Math.h"
#include "Library/Math/Matrix4.h"
#include "Library/Math/Random.h"
#include "Library/ParticleSystem/Emitter/FloatEmitterFactory.h"
#include "Library/ParticleSystem/Emitter/VectorEmitterFactory.h"
#include "Library/ParticleSystem/FastParticleSystem.h"
#include "Library/Util/Half.h"

#include "bench/BenchPipe.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// The intrinsics header exists only for x86, so on other processors the F16C benchmark at the end
// is not compiled at all.
#define ZAV_HAVE_F16C_INTRINSICS 1
#endif

namespace
{

// Sizes the pool, the burst that fills it and the items counted per frame, so both frame
// benchmarks report rates per particle on the same scale.
constexpr unsigned COUNT = 10000;

// Kept at namespace scope so that the wind hook can read it without a capture and after Fill has
// returned.
ParticleWind benchWind;

// A full pool of long-lived particles, behind the camera so that the pipe
// records them without filling pixels.
void Fill(FastParticleSystem& system, unsigned flags)
{
    benchWind.currentWindStrength = 0.6f;
    benchWind.direction = Vector2(1.0f, 0.0f);
    benchWind.windSpeedVector = Vector2(18.0f, 0.0f);
    // The hook is static, so it outlives the system it was set for; the benchmark clears it after
    // its timed loop.
    FastParticleSystem::readWind = [](ParticleWind& wind) { wind = benchWind; };
    system.numParticles = COUNT;
    system.emitterSpeed = 0.0f;
    system.SetFlag(flags, true);
    system.positionEmitter.Set(VectorEmitterFactory::CreateBoxEmitter(Vector3(0, 0, -50), Vector3(5, 5, 5)));
    system.velocityEmitter.Set(VectorEmitterFactory::CreateBoxEmitter(Vector3(0, 2, 0), Vector3(1, 1, 1)));
    system.angleEmitter.Set(FloatEmitterFactory::CreateLinearEmitter(0.0f, 3.0f));
    system.deltaAngleEmitter.Set(FloatEmitterFactory::CreateLinearEmitter(0.0f, 1.0f));
    system.sizeEmitter.Set(FloatEmitterFactory::CreateConstantEmitter(0.1f));
    system.lifeTimeEmitter.Set(FloatEmitterFactory::CreateConstantEmitter(1.0e6f));
    Color colors[4] = {Color::WHITE, Color::WHITE, Color::WHITE, Color::WHITE};
    system.Create(String(), colors, 0.1f, 0.1f);
    system.EmitParticles(COUNT, nullptr);
}

void BM_FastParticleSystemFrame(benchmark::State& state)
{
    // Indexed by the benchmark's argument, so the order here must match the DenseRange below and
    // the legend above it. The two "only" modes are modifiers added to the wind speed flag.
    const unsigned modes[] = {0, FastParticleSystem::FLAG_WIND_SPEED,
                              FastParticleSystem::FLAG_WIND_SPEED | FastParticleSystem::FLAG_WIND_STRENGTH_ONLY,
                              FastParticleSystem::FLAG_WIND_SPEED | FastParticleSystem::FLAG_WIND_DIRECTION_ONLY};
    RecordingPipe pipe;
    Random::Seed(1);
    FastParticleSystem system;
    Fill(system, modes[state.range(0)]);
    const Matrix4 view = Matrix4::IDENTITY;
    for (auto _ : state)
    {
        system.Update(1.0f / 60.0f);
        system.DoRenderFast(view, nullptr);
        GXHostTakePrimitives(); // the record of the calls stays small
    }
    FastParticleSystem::readWind = nullptr;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * COUNT);
}
// 0 gravity, 1 plain wind drift, 2 wind strength only, 3 wind direction only.
BENCHMARK(BM_FastParticleSystemFrame)->DenseRange(0, 3);

struct PlainParticle
{
    Vector3 position;
    Vector3 velocity;
    float life;
    float angle;
    float deltaAngle;
    // Distance from the centre to a corner, not the side: 0.1 gives a square with sides of about
    // 0.141.
    float size;
};

void BM_PlainVectorParticlesFrame(benchmark::State& state)
{
    RecordingPipe pipe;
    Random::Seed(1);
    std::vector<PlainParticle> particles(COUNT);
    for (PlainParticle& p : particles)
    {
        p.position = Vector3(0, 0, -50);
        p.velocity = Vector3(0, 2, 0);
        // So large that a frame's 1/60 is less than half a float step at this magnitude (0.0625),
        // and the subtraction rounds back to 1.0e6. No particle dies, and each frame handles the
        // full COUNT.
        p.life = 1.0e6f;
        // Random start angle in hundredths of a radian, shifted to centre on zero: a draw of 314
        // gives about 0.
        p.angle = static_cast<float>(Random::Int(628)) / 100.0f - 3.14f;
        p.deltaAngle = 0.5f;
        p.size = 0.1f;
    }
    const Vector3 gravity(0.0f, -9.81f, 0.0f);
    for (auto _ : state)
    {
        const float dt = 1.0f / 60.0f;
        for (PlainParticle& p : particles)
        {
            p.life -= dt;
            // Position moves with the velocity from before this frame's gravity. In the first
            // frame y rises by 2/60, about 0.033, and only then does the velocity drop from 2 to
            // about 1.84.
            p.position += p.velocity * dt;
            p.velocity += gravity * dt;
            p.angle += p.deltaAngle * dt;
        }
        // Moves the survivors forward in their order and trims the tail. With nothing expiring,
        // the cost measured is the scan over every particle.
        particles.erase(std::remove_if(particles.begin(), particles.end(),
                                       [](const PlainParticle& p) { return p.life <= 0.0f; }),
                        particles.end());
        // The vertex count is 16 bits wide, and 65532 is the largest multiple of four that fits.
        // 10,000 particles need 40,000. The loop below does not apply this cap, so COUNT must stay
        // at or below 16,383 for the vertices sent to match the count announced.
        GXBegin(GX_QUADS, GX_VTXFMT1, static_cast<uint16_t>(std::min<size_t>(particles.size() * 4, 65532)));
        for (const PlainParticle& p : particles)
        {
            // One sine and cosine serve all four corners: b is a turned by 90 degrees, and the
            // other two are their negatives. At angle 0 and size 0.1 the corners are right, top,
            // left and bottom, in order around the square as a quad needs.
            const float s = std::sin(p.angle) * p.size;
            const float c = std::cos(p.angle) * p.size;
            const Vector3 a(c, s, 0.0f);
            const Vector3 b(-s, c, 0.0f);
            for (const Vector3& v : {p.position + a, p.position + b, p.position - a, p.position - b})
            {
                GXPosition3f32(v.x, v.y, v.z);
                GXColor4u8(255, 255, 255, 255);
                GXTexCoord2f32(0.0f, 0.0f);
            }
        }
        GXEnd();
        GXHostTakePrimitives();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * COUNT);
}
BENCHMARK(BM_PlainVectorParticlesFrame);

std::vector<float> Angles()
{
    std::vector<float> angles(4096);
    // Evenly spaced over one turn from -PI. Dividing by the size rather than size - 1 leaves out
    // +PI, which is the same angle as the first entry.
    for (size_t i = 0; i < angles.size(); ++i)
        angles[i] = -Math::PI + Math::DOUBLE_PI * static_cast<float>(i) / static_cast<float>(angles.size());
    return angles;
}

void BM_FastSin(benchmark::State& state)
{
    const std::vector<float> angles = Angles();
    // Measured before the timed loop so that std::sin adds nothing to the time; it covers only the
    // sampled angles.
    float largest = 0.0f;
    for (float a : angles)
        largest = std::max(largest, std::fabs(FastSin::Sin(a) - std::sin(a)));
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (float a : angles)
            sum += FastSin::Sin(a);
        // Summing makes every result count, and handing over the sum keeps the compiler from
        // dropping the loop.
        benchmark::DoNotOptimize(sum);
    }
    state.counters["largest error"] = largest;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(angles.size()));
}
BENCHMARK(BM_FastSin);

void BM_StdSin(benchmark::State& state)
{
    const std::vector<float> angles = Angles();
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (float a : angles)
            sum += std::sin(a);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(angles.size()));
}
BENCHMARK(BM_StdSin);

std::vector<float> HalfInputs()
{
    std::vector<float> values(4096);
    // Runs from -757.76 through 0 (at i = 2048) to about 757.39, well inside the half range of
    // 65504, so nothing overflows to infinity.
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = (static_cast<float>(i) - 2048.0f) * 0.37f;
    return values;
}

void BM_HalfRoundTrip(benchmark::State& state)
{
    const std::vector<float> values = HalfInputs();
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (float v : values)
            sum += HalfToFloat(FloatToHalf(v));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(values.size()));
}
BENCHMARK(BM_HalfRoundTrip);

#ifdef ZAV_HAVE_F16C_INTRINSICS
// The attribute enables F16C for this function alone, so the rest of the file still runs on
// processors without it. Unless the whole build enables F16C, the function is not inlined into its
// caller, and the time includes a call.
__attribute__((target("f16c"))) float F16CRoundTrip(float v)
{
    return _cvtsh_ss(_cvtss_sh(v, _MM_FROUND_TO_NEAREST_INT));
}

void BM_F16CRoundTrip(benchmark::State& state)
{
    // Must come before the first conversion, which would be an illegal instruction on a processor
    // without F16C.
    if (!__builtin_cpu_supports("f16c"))
    {
        state.SkipWithError("no F16C on this processor");
        return;
    }
    const std::vector<float> values = HalfInputs();
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (float v : values)
            sum += F16CRoundTrip(v);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(values.size()));
}
BENCHMARK(BM_F16CRoundTrip);
#endif

} // namespace
