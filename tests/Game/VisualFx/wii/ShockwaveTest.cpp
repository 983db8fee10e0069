// The shock wave: its course with the defaults, the gradient by speed left
// (equal keys and no speed made safe), rim emission by radius and expected
// count, the closed strip with its seam at segment 0, mirrored texture
// addressing, reactivation, and gravity kept along the world's in a tilted
// ring.
#include "Game/VisualFx/Shockwave.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Math/Math.h"
#include "Library/Math/Quaternion.h"
#include "Library/Math/Random.h"
#include "Library/ParticleSystem/Emitter/FloatEmitterFactory.h"
#include "Library/ParticleSystem/Emitter/VectorEmitterFactory.h"
#include "Library/ParticleSystem/FastParticleSystem.h"
#include "tests/Library/Graphics/wii/PixelFixture.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/ReportCapture.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{

using SerializationTest::StringFile;

// Runs shock waves step by step and checks their motion, colours, particles and drawn strip.
// SetActive starts a wave; Update then slows it, widens the ring, turns the segments and emits
// particles, until the speed is used up and the wave goes inactive. Colour and emission are both
// looked up by the share of the initial speed that is left, so many cases set the current speed or
// radius by hand instead of waiting for it. Cases with particles first fill the wave's own system
// through GivePool.
class ShockwaveTest : public PixelFixture
{
protected:
    void SetUp() override
    {
        PixelFixture::SetUp();
        Random::Seed(11);
    }

    // A pool of particles that live long and stand still, without gravity.
    static void GivePool(Shockwave& wave, unsigned n)
    {
        FastParticleSystem& system = *wave.parameters.particleSystem;
        system.numParticles = n;
        // With no gravity, no velocity and a life of 100 s the particles stay where they were born
        // and outlast the test, so their number changes only by emission or clearing and their
        // positions can be checked.
        system.gravity = Vector3::ZERO;
        system.lifeTimeEmitter.Set(FloatEmitterFactory::CreateConstantEmitter(100.0f));
        system.velocityEmitter.Set(VectorEmitterFactory::CreatePointEmitter(Vector3::ZERO));
        Color colors[4] = {Color::WHITE, Color::WHITE, Color::WHITE, Color::WHITE};
        system.Create(String(), colors, 0.1f, 0.1f);
        // The system must not emit by itself, or the live count would no longer tell what the wave
        // emitted.
        system.SetFlag(FastParticleSystem::FLAG_AUTO_GENERATE, false);
        wave.parameters.spanParticles = true;
    }
    static unsigned Live(const Shockwave& wave) { return wave.parameters.particleSystem->CountLiveParticles(); }
};

TEST_F(ShockwaveTest, WithTheDefaultsTheWaveRunsOneSecondToRadius15FadingInAndOut)
{
    Shockwave wave;
    EXPECT_FALSE(wave.IsActive()) << "a new wave waits";
    wave.SetActive(true);
    const float dt = 0.01f;
    int updates = 0;
    // The bound on the updates ends the loop even if the wave never stops.
    while (wave.IsActive() && updates < 1000)
    {
        wave.Update(dt);
        ++updates;
    }
    EXPECT_NEAR(updates * dt, 1.0f, 0.025f);
    // The wave starts at radius 1 with speed 1 and loses 1 per second, so it travels 1 / 2 = 0.5
    // before it stands still.
    EXPECT_NEAR(wave.currentRadius, 1.5f, 0.02f);
    EXPECT_TRUE(wave.segments.empty());

    const struct
    {
        // The keys lie at 1, 0.66, 0.33 and 0 of the speed. 0.83 and 0.165 are halfway between two
        // of them, where alpha is halfway between 0 and 1.
        float speed, alpha;
    } keys[] = {{1.0f, 0.0f}, {0.83f, 0.5f}, {0.66f, 1.0f}, {0.5f, 1.0f}, {0.33f, 1.0f}, {0.165f, 0.5f}, {0.0f, 0.0f}};
    for (const auto& k : keys)
    {
        wave.currentRadialSpeed = k.speed;
        const Color c = wave.CalcCurrentColor();
        EXPECT_NEAR(c.alpha, k.alpha, 0.01f) << k.speed;
        EXPECT_FLOAT_EQ(c.red, 1.0f);
    }
}

TEST_F(ShockwaveTest, EachEdgePulsesOnItsOwnPhaseAndTheColourAndEmissionFollowTheirKeysOnTheWay)
{
    Shockwave wave;
    wave.parameters.minSegmentWidth = 1.0f;
    wave.parameters.maxSegmentWidth = 3.0f; // pulse 1, half band 2
    wave.parameters.angularSpeed = 1.0f;
    wave.SetActive(true);
    wave.Update(0.01f);
    ASSERT_EQ(wave.segments.size(), 10u);
    wave.currentRadius = 5.0f;
    Shockwave::Segment& s = wave.segments[0];
    const struct
    {
        float angle, inner, outer;
        Vector3 innerPoint, outerPoint;
    } edges[] = {
        {0.0f, 0.5f, 0.0f, Vector3(4.0f, 0.0f, 0.0f), Vector3(7.0f, 0.0f, 0.0f)},
        {Math::PI / 2.0f, 0.0f, 0.5f, Vector3(0.0f, 0.0f, 3.0f), Vector3(0.0f, 0.0f, 8.0f)},
    };
    for (const auto& e : edges)
    {
        s.angle = e.angle;
        s.offsetTimeInner = e.inner;
        s.offsetTimeOuter = e.outer;
        Vector3 inner, outer;
        wave.CalcSegmentsPositions(0, inner, outer);
        for (int axis = 0; axis < 3; ++axis)
        {
            EXPECT_NEAR(inner[axis], e.innerPoint[axis], 1e-5f) << e.angle << " inner " << axis;
            EXPECT_NEAR(outer[axis], e.outerPoint[axis], 1e-5f) << e.angle << " outer " << axis;
        }
    }
    // The inner edge would come to 1 - 2 = -1, on the far side of the centre, so it is held at 0.
    // The outer is still in full pulse at 1 + 2 + 1 = 4.
    wave.currentRadius = 1.0f;
    Vector3 inner, outer;
    wave.CalcSegmentsPositions(0, inner, outer);
    EXPECT_FLOAT_EQ(inner.z, 0.0f) << "the inner edge stops at the centre";
    EXPECT_NEAR(outer.z, 4.0f, 1e-5f);

    // A quarter second on: the phases wrap past 1 and the spin past a full turn.
    s.offsetTimeInner = 0.9f;
    s.offsetTimeOuter = 0.2f;
    s.angle = 2.0f * Math::PI - 0.2f;
    // The phases go from 0.9 to 1.15, which wraps to 0.15, and from 0.2 to 0.45. The angle passes
    // a full turn by 0.05 and wraps too.
    wave.Update(0.25f);
    EXPECT_NEAR(s.offsetTimeInner, 0.15f, 1e-5f);
    EXPECT_NEAR(s.offsetTimeOuter, 0.45f, 1e-5f);
    EXPECT_NEAR(s.angle, 0.05f, 1e-5f);

    // Colour and emission on their way between the keys, by the share of the
    // initial speed left.
    wave.parameters.radialSpeed = 2.0f;
    wave.parameters.gradient[0] = Color(1.0f, 0.0f, 0.0f, 0.0f);
    wave.parameters.gradient[1] = Color(0.0f, 1.0f, 0.0f, 1.0f);
    wave.parameters.gradient[2] = Color(0.0f, 0.0f, 1.0f, 1.0f);
    wave.parameters.gradient[3] = Color(1.0f, 1.0f, 1.0f, 0.0f);
    const float factors[4] = {0.2f, 0.4f, 0.6f, 0.8f};
    std::copy(factors, factors + 4, wave.parameters.emitFactors);
    const struct
    {
        float left;
        Color color;
        float emit;
    } keys[] = {
        {1.0f, Color(1.0f, 0.0f, 0.0f, 0.0f), 0.2f},   {0.83f, Color(0.5f, 0.5f, 0.0f, 0.5f), 0.3f},
        {0.495f, Color(0.0f, 0.5f, 0.5f, 1.0f), 0.5f}, {0.165f, Color(0.5f, 0.5f, 1.0f, 0.5f), 0.7f},
        {0.0f, Color(1.0f, 1.0f, 1.0f, 0.0f), 0.8f},
    };
    for (const auto& k : keys)
    {
        wave.currentRadialSpeed = 2.0f * k.left;
        const Color c = wave.CalcCurrentColor();
        EXPECT_NEAR(c.red, k.color.red, 1e-4f) << k.left;
        EXPECT_NEAR(c.green, k.color.green, 1e-4f) << k.left;
        EXPECT_NEAR(c.blue, k.color.blue, 1e-4f) << k.left;
        EXPECT_NEAR(c.alpha, k.color.alpha, 1e-4f) << k.left;
        EXPECT_NEAR(wave.CalcCurrentEmitFactor(), k.emit, 1e-4f) << k.left;
    }
}

TEST_F(ShockwaveTest, NoSpeedNegativeDecelerationAndEqualKeysGiveSafeColours)
{
    Shockwave wave;
    // With no initial speed the share left would be zero over zero, so colour and emission fall
    // back to white and 0.
    wave.parameters.radialSpeed = 0.0f;
    wave.currentRadialSpeed = 0.0f;
    EXPECT_EQ(wave.CalcCurrentColor(), Color::WHITE) << "speed 0: white";
    EXPECT_FLOAT_EQ(wave.CalcCurrentEmitFactor(), 0.0f);

    wave.parameters.radialSpeed = 1.0f;
    wave.parameters.radialAcceleration = -1.0f;
    wave.SetActive(true);
    // Three seconds of negative deceleration raise the speed from 1 to about 4, far above the
    // highest key. Outside the keys the same white and zero emission apply.
    for (int i = 0; i < 300; ++i)
        wave.Update(0.01f);
    EXPECT_TRUE(wave.IsActive()) << "a negative deceleration never stops";
    EXPECT_EQ(wave.CalcCurrentColor(), Color::WHITE);
    EXPECT_FLOAT_EQ(wave.CalcCurrentEmitFactor(), 0.0f);

    wave.parameters.radialAcceleration = 0.0f;
    wave.currentRadialSpeed = 1.0f;
    wave.Update(1.0f);
    EXPECT_TRUE(wave.IsActive()) << "nor does none";

    // Keys of one speed take the first of them.
    Shockwave same;
    // Equal keys leave no distance to blend over, and dividing by it would fail; the first key's
    // colour is taken as it is.
    for (float& v : same.parameters.gradientVelocities)
        v = 0.5f;
    same.parameters.gradient[0] = Color(1.0f, 0.0f, 0.0f, 1.0f);
    same.currentRadialSpeed = 0.5f;
    EXPECT_EQ(same.CalcCurrentColor(), Color(1.0f, 0.0f, 0.0f, 1.0f));
}

TEST_F(ShockwaveTest, ParticlesComeAboveTheMinimumRadiusAndBelowAMaximumUnlessItIsNegative)
{
    const struct
    {
        float minimum, maximum;
        // One update brings the radius to 1 + 0.1 x 0.9 = 1.09. That is above the minimum of 1 but
        // not 5, and below the maximum of 3 but not 0.5; -1 stands for no maximum.
        bool emits;
    } cases[] = {{0.0f, -1.0f, true}, {5.0f, -1.0f, false}, {1.0f, -1.0f, true}, {0.0f, 0.5f, false},
                 {0.0f, 3.0f, true}};
    for (const auto& c : cases)
    {
        Shockwave wave;
        GivePool(wave, 64);
        wave.parameters.minRadiusParticles = c.minimum;
        wave.parameters.maxRadiusParticles = c.maximum;
        wave.parameters.particleEmitRate = 100.0f;
        wave.SetActive(true);
        wave.Update(0.1f); // radius 1.09 at a speed of 0.9
        EXPECT_EQ(Live(wave) > 0, c.emits) << c.minimum << " " << c.maximum;
    }
}

TEST_F(ShockwaveTest, AFractionalCountEmitsItsWholePartAndOneMoreByChanceAndAHugeOneEndsWithThePool)
{
    Shockwave wave;
    GivePool(wave, 4096);
    wave.currentRadius = 2.0f;
    int extra = 0;
    const int trials = 2000;
    for (int i = 0; i < trials; ++i)
    {
        const unsigned before = Live(wave);
        wave.EmitParticles(2.4f);
        const unsigned made = Live(wave) - before;
        ASSERT_TRUE(made == 2 || made == 3) << made;
        extra += made == 3;
        // A call can need three free particles. Emptying the pool well before its 4096 keeps a
        // full pool from cutting a call short and spoiling the count.
        if (Live(wave) > 4000)
            wave.parameters.particleSystem->ClearParticles();
    }
    // The part after the point, 0.4, is the chance of one particle more, so over many calls the
    // mean comes out at the 2.4 asked for.
    EXPECT_NEAR(static_cast<float>(extra) / trials, 0.4f, 0.06f);

    wave.parameters.particleSystem->ClearParticles();
    wave.EmitParticles(1.0e-8f);
    EXPECT_EQ(Live(wave), 0u) << "at or below the epsilon none";
    // A count this large fits no integer type, so it has to be limited to the pool before it is
    // used as one.
    wave.EmitParticles(1.0e30f);
    EXPECT_EQ(Live(wave), 4096u) << "the pool, and no more";

    // Born on the circle half the minimum width outside the centre line.
    wave.parameters.particleSystem->ClearParticles();
    wave.EmitParticles(1.0f);
    const FastParticle& p = wave.parameters.particleSystem->GetParticles()[0];
    EXPECT_NEAR(std::hypot(p.positionX, p.positionZ), 2.5f, 1e-4f);
}

TEST_F(ShockwaveTest, TheStripClosesOnSegment0WithTheFullTextureScaleAndMirrorsWhenAsked)
{
    Shockwave wave;
    wave.parameters.numSegments = 8;
    wave.parameters.textureScaleU = 3.0f;
    wave.parameters.mirrorTextureU = true;
    wave.SetActive(true);
    wave.Update(0.1f);
    GXHostTakePrimitives();
    wave.Render();
    GXPrimitiveRecords drawn = GXHostTakePrimitives();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].type, GX_TRIANGLESTRIP);
    // Eight segments give an inner and an outer vertex each, and segment 0 comes once more: 2 x 9
    // = 18. It must be repeated because the seam needs two texture positions in one place, 0 where
    // the strip starts and the full scale of 3 where it ends.
    ASSERT_EQ(drawn[0].vertices.size(), 18u) << "2 (n + 1)";
    const GXVertexRecord* v = drawn[0].vertices.data();
    for (int k = 0; k < 2; ++k)
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_FLOAT_EQ(v[16 + k].position[axis], v[k].position[axis]) << "segment 0 again";
    EXPECT_FLOAT_EQ(v[16].texCoord[0][0], 3.0f);
    EXPECT_FLOAT_EQ(v[16].texCoord[0][1], 1.0f) << "inner edge at TextureScale V";
    EXPECT_FLOAT_EQ(v[17].texCoord[0][1], 0.0f);
    EXPECT_EQ(GXHostGetState().texMaps[0].wrapS, GX_MIRROR) << "mirrored while drawn";

    wave.parameters.numSegments = 100000;
    // The limit is applied on reading, and it is reported, so the file asks for the same number
    // that was just put into the field.
    StringFile file("[Shockwave] \"Wave\"\n{\n\"Num Segments\" 100000\n}\n");
    AsciiSerializer reader(&file, false);
    ScopedReportCapture reports;
    wave.Serialize(&reader, "Wave");
    EXPECT_EQ(wave.parameters.numSegments, Shockwave::MAX_SEGMENTS);
    EXPECT_TRUE(reports.Contains("limit"));
}

TEST_F(ShockwaveTest, EveryKeyIsReadIntoItsOwnFieldAndThreeSegmentsAreTheLeastRing)
{
    Shockwave wave;
    StringFile file("[Shockwave] \"Wave\"\n{\n\"Num Segments\" 3\n\"Min Segment Width\" 0.5\n"
                    "\"Max Segment Width\" 2.5\n\"TextureScale U\" 4\n\"TextureScale V\" 2\n"
                    "\"Mirror Texture U\" 0\n\"Mirror Texture V\" 1\n\"Start Radius\" 3\n"
                    "[Colors] \"Unknown\"\n{\n\"Velocity for Color 0\" 0.9\n\"Color 0\" 0.1 0.2 0.3 0.4\n"
                    "\"Velocity for Color 1\" 0.6\n\"Color 1\" 0.5 0.6 0.7 0.8\n"
                    "\"Velocity for Color 2\" 0.3\n\"Color 2\" 0.9 0.8 0.7 0.6\n"
                    "\"Velocity for Color 3\" 0.1\n\"Color 3\" 0.5 0.4 0.3 0.2\n}\n"
                    "\"Render Additive\" 0\n\"Z Test\" 0\n\"Z Write\" 1\n\"Radial Speed\" 2\n"
                    "\"Radial Acceleration\" 4\n\"Angular Speed\" 0.5\n\"Span Particles\" 1\n"
                    "\"Min Radius for Particles\" 0.25\n\"Max Radius for Particles\" 6\n"
                    "\"Particle Emit Rate\" 30\n\"Emit Factor 0\" 0.1\n\"Emit Factor 1\" 0.2\n"
                    "\"Emit Factor 2\" 0.3\n\"Emit Factor 3\" 0.4\n}\n");
    AsciiSerializer reader(&file, false);
    wave.Serialize(&reader, "Wave");
    const Shockwave::Parameters& p = wave.parameters;
    EXPECT_EQ(p.numSegments, 3);
    const struct
    {
        const char* key;
        float read, expected;
    } floats[] = {
        {"Min Segment Width", p.minSegmentWidth, 0.5f},
        {"Max Segment Width", p.maxSegmentWidth, 2.5f},
        {"TextureScale U", p.textureScaleU, 4.0f},
        {"TextureScale V", p.textureScaleV, 2.0f},
        {"Start Radius", p.startRadius, 3.0f},
        {"Velocity for Color 0", p.gradientVelocities[0], 0.9f},
        {"Velocity for Color 1", p.gradientVelocities[1], 0.6f},
        {"Velocity for Color 2", p.gradientVelocities[2], 0.3f},
        {"Velocity for Color 3", p.gradientVelocities[3], 0.1f},
        {"Radial Speed", p.radialSpeed, 2.0f},
        {"Radial Acceleration", p.radialAcceleration, 4.0f},
        {"Angular Speed", p.angularSpeed, 0.5f},
        {"Min Radius for Particles", p.minRadiusParticles, 0.25f},
        {"Max Radius for Particles", p.maxRadiusParticles, 6.0f},
        {"Particle Emit Rate", p.particleEmitRate, 30.0f},
        {"Emit Factor 0", p.emitFactors[0], 0.1f},
        {"Emit Factor 1", p.emitFactors[1], 0.2f},
        {"Emit Factor 2", p.emitFactors[2], 0.3f},
        {"Emit Factor 3", p.emitFactors[3], 0.4f},
    };
    for (const auto& f : floats)
        EXPECT_FLOAT_EQ(f.read, f.expected) << f.key;
    EXPECT_EQ(p.gradient[0], Color(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(p.gradient[1], Color(0.5f, 0.6f, 0.7f, 0.8f));
    EXPECT_EQ(p.gradient[2], Color(0.9f, 0.8f, 0.7f, 0.6f));
    EXPECT_EQ(p.gradient[3], Color(0.5f, 0.4f, 0.3f, 0.2f));
    EXPECT_FALSE(p.mirrorTextureU);
    EXPECT_TRUE(p.mirrorTextureV);
    EXPECT_FALSE(p.renderAdditive);
    EXPECT_FALSE(p.zTest);
    EXPECT_TRUE(p.zWrite);
    EXPECT_TRUE(p.spanParticles);
    // Reading makes the segments too; neither an activation nor an update is needed first.
    EXPECT_EQ(wave.segments.size(), 3u) << "three segments still make a ring";

    wave.parameters.numSegments = 2;
    wave.Generate();
    EXPECT_TRUE(wave.segments.empty()) << "two do not";
}

TEST_F(ShockwaveTest, ReactivatingARunningWaveDoesNothingAndAfterItsEndRestartsFromTheStartRadius)
{
    Shockwave wave;
    wave.parameters.startRadius = 2.0f;
    wave.SetActive(true);
    for (int i = 0; i < 50; ++i)
        wave.Update(0.01f);
    const float radius = wave.currentRadius;
    // Starting a wave that is already running must not take it back to its start radius, so the
    // next update has to go on from the radius reached.
    wave.SetActive(true);
    wave.Update(0.01f);
    EXPECT_GT(wave.currentRadius, radius) << "goes on growing";
    while (wave.IsActive())
        wave.Update(0.01f);
    wave.Update(0.01f);
    wave.SetActive(true);
    wave.Update(0.01f);
    // The speed drops before the radius grows: after one step of 0.01 it is 0.99, and the radius
    // is 2 + 0.01 x 0.99 = 2.0099. In the other order it would be 2.01.
    EXPECT_NEAR(wave.currentRadius, 2.0f + 0.01f * (1.0f - 0.01f), 1e-4f) << "from the start radius";
    EXPECT_EQ(wave.segments.size(), 10u);
}

TEST_F(ShockwaveTest, ATiltedRingKeepsItsParticlesFallingAlongTheWorldsGravity)
{
    Shockwave wave;
    // The particles' gravity as their settings give it.
    wave.originalGravity = Vector3(0.0f, -9.81f, 0.0f);
    StringFile file("[Shockwave] \"Wave\"\n{\n\"Span Particles\" 1\n}\n");
    AsciiSerializer reader(&file, false);
    wave.Serialize(&reader, "Wave");
    // Taken after the reading, so that the comparison uses the gravity the wave holds once its
    // settings are in.
    const Vector3 world = wave.originalGravity;
    EXPECT_LT(world.y, 0.0f);
    Quaternion tilt;
    tilt.FromAxisAngle(Vector3::X_AXIS, Math::PI / 2.0f);
    wave.SetRotation(tilt);
    // The wave keeps gravity in the ring's own frame, so turning it by the ring's rotation must
    // give the world's back. With a quarter turn about x, a downward pull lies along the ring's z,
    // and a gravity left unturned would fail here.
    const Vector3 back = tilt * wave.gravity;
    EXPECT_NEAR(back.x, world.x, 1e-4f);
    EXPECT_NEAR(back.y, world.y, 1e-4f);
    EXPECT_NEAR(back.z, world.z, 1e-4f);
    wave.Update(0.01f);
    EXPECT_EQ(wave.parameters.particleSystem->gravity, wave.gravity) << "the system falls in the ring's frame";

    StringFile out;
    AsciiSerializer writer(&out, true);
    wave.Serialize(&writer, "Wave");
    EXPECT_EQ(wave.parameters.particleSystem->gravity, wave.gravity) << "the local gravity comes back after writing";
}

} // namespace
