// The energy band: its sway, ribbons, particle pacing and fade, its
// settings, and the shapes a file may ask for that have no band.
#include "Game/Player/EnergyTransfer.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Math/Random.h"
#include "Library/ParticleSystem/FastParticleSystem.h"
#include "tests/Game/Player/EnergyTransferPool.h"
#include "tests/Library/Main/SerializationFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using SerializationTest::StringFile;

namespace
{

// Steps energy bands by hand and checks their spline nodes, ribbon vertices, particles and fade.
// StartRipping sets the two ends, each Update then moves the band on, StopRipping lets it fade,
// and BuildRibbons turns the current state into triangles. Tests that count particles call
// GiveBandPool first and seed the random generator. Straightness is measured by projecting a point
// onto the endless line through two others, which divides by their squared distance, so the two
// must differ; the test with both ends at one point compares nodes directly.
float DistanceFromLine(const Vector3& p, const Vector3& a, const Vector3& b)
{
    const Vector3 ab = b - a;
    const float t = (p - a).DotProduct(ab) / ab.SquaredLength();
    return (p - (a + ab * t)).Length();
}

// The ends are level and differ by (3, 0, 4), which makes the band 5 long and slanted to both the
// X and Z axes.
const Vector3 FROM(0.0f, 1.0f, 0.0f);
const Vector3 TO(3.0f, 1.0f, 4.0f);

TEST(EnergyTransfer, ATautOrTensedBandLiesStraightAtAnyTimeAndAFreeOneSways)
{
    enum Hold
    {
        FREE,
        TAUT,
        TENSED
    };
    for (const Hold hold : {FREE, TAUT, TENSED})
    {
        EnergyTransfer band;
        band.StartRipping(FROM, TO);
        if (hold == TAUT)
            band.Pull(0.0f);
        if (hold == TENSED)
            band.SetTension(1.0f, 0.0f);
        // The largest distance over all the frames is kept, because a swaying band may happen to
        // cross the line on the last one.
        float largest = 0.0f;
        for (int frame = 0; frame < 60; ++frame)
        {
            band.Update(1.0f / 30.0f);
            // Nodes 1 and 2 are the inner ones. Nodes 0 and 3 are the ends, which must stay
            // exactly where they were put even while the band sways.
            for (unsigned node = 1; node <= 2; ++node)
                largest = std::max(largest, DistanceFromLine(band.GetSpline().GetNodePosition(node), FROM, TO));
        }
        EXPECT_TRUE(band.GetSpline().GetNodePosition(0) == FROM);
        EXPECT_TRUE(band.GetSpline().GetNodePosition(3) == TO);
        if (hold == FREE)
            EXPECT_GT(largest, 0.1f) << "a free band sways";
        else
            EXPECT_LT(largest, 1e-5f) << "hold " << hold;
    }
}

TEST(EnergyTransfer, TwoSidesAreRibbonsAt0And90DegreesWideAtTheStartAndPointedAtTheEnd)
{
    EnergyTransfer band;
    band.radius = 0.5f;
    // Five segments give four quads, so one ribbon has 4 * 6 = 24 vertices.
    band.segments = 5;
    band.textureRepeat = 2.0f;
    band.SetPositions(Vector3::ZERO, Vector3(0.0f, 0.0f, 8.0f));
    // Held straight, the band lies along Z without sway, so the positions below can be worked out
    // by hand.
    band.Pull(0.0f);
    band.Update(0.0f);
    band.SetPositions(Vector3::ZERO, Vector3(0.0f, 0.0f, 8.0f));
    const Vector3 axis1 = Vector3::X_AXIS, axis2 = Vector3::Y_AXIS;
    std::vector<EnergyTransfer::RibbonVertex> vertices;
    for (const int sides : {1, 2})
    {
        band.sides = sides;
        band.BuildRibbons(axis1, axis2, vertices);
        // The same vector is used for both rounds: 24 vertices and then 48, not 72, shows that
        // BuildRibbons replaces the old content.
        ASSERT_EQ(vertices.size(), static_cast<size_t>(sides) * 4u * 6u) << sides;
        for (int s = 0; s < sides; ++s)
        {
            // Ribbon s: its first quad starts at the wide end, (k-1 +, k-1 -, k +).
            const EnergyTransfer::RibbonVertex* quad = &vertices[static_cast<size_t>(s) * 24u];
            const Vector3 across = quad[0].position - quad[1].position;
            // The wide end reaches 4 radii to either side, so with a radius of 0.5 it is 2 * 4 *
            // 0.5 = 4 across. The first ribbon spreads along the second axis, the other one along
            // the first.
            const Vector3 expected = (s == 0 ? axis2 : axis1) * (2.0f * 4.0f * 0.5f);
            EXPECT_NEAR((across - expected).Length(), 0.0f, 1e-5f) << "side " << s << " of " << sides;
            EXPECT_FLOAT_EQ(quad[0].v, 0.0f);
            EXPECT_FLOAT_EQ(quad[1].v, 1.0f);
            // The texture runs along the band: after one of four quads u is 2 * 1/4 = 0.5, and at
            // the far end it reaches the full repeat of 2.
            EXPECT_FLOAT_EQ(quad[2].u, 2.0f * 0.25f);
            // The last quad's last vertex is the pointed end: both sides meet.
            const EnergyTransfer::RibbonVertex* end = &vertices[static_cast<size_t>(s) * 24u + 18u];
            // Vertex 18 starts the fourth quad. Its vertices 2 and 5 are the two edges at the far
            // end, which come together in one point.
            EXPECT_NEAR((end[2].position - end[5].position).Length(), 0.0f, 1e-6f);
            EXPECT_FLOAT_EQ(end[5].u, 2.0f);
        }
    }
}

TEST(EnergyTransfer, ASpawnTimeOf10MsEmitsThreeParticlesInA30thOfASecondAndTheyStayOnTheBand)
{
    Random::Seed(7);
    EnergyTransfer band;
    GiveBandPool(band);
    band.Update(1.0f / 30.0f);
    EXPECT_EQ(band.CountParticlesInSlots(), 0) << "idle: nothing flows";
    band.StartRipping(FROM, TO);
    band.Update(1.0f / 30.0f);
    // A frame is 33.3 ms, so three particles are due and 3.3 ms carry over. After two frames 66.7
    // ms have passed and six are out; the third reaches 100 ms, where rounding decides between
    // nine and ten.
    EXPECT_EQ(band.CountParticlesInSlots(), 3);
    band.Update(1.0f / 30.0f);
    EXPECT_EQ(band.CountParticlesInSlots(), 6);
    band.Update(1.0f / 30.0f);
    // Every led particle lies on the band (snapped before the nodes moved
    // the last time, so within the sway of one frame).
    const FastParticle* pool = band.GetParticleSystem()->GetParticles();
    int onBand = 0;
    for (unsigned i = 0; i < band.GetParticleSystem()->GetNumParticles(); ++i)
    {
        // A slot whose timer has run out holds no live particle, and its position means nothing.
        if (pool[i].timer <= 0.0f)
            continue;
        const Vector3 p(pool[i].positionX, pool[i].positionY, pool[i].positionZ);
        const Vector3 nearest = band.GetSpline().GetPosition(band.GetSpline().GetClosestPointOnSpline(p));
        EXPECT_LT((p - nearest).Length(), 0.2f);
        ++onBand;
    }
    // The live particles in the pool and those the band keeps track of must agree, or the band
    // would have lost some or kept dead ones.
    EXPECT_EQ(onBand, band.CountParticlesInSlots());
    EXPECT_GE(onBand, 9) << "a tenth of a second: nine or ten";

    band.StopRipping();
    EXPECT_EQ(band.CountParticlesInSlots(), 0);
}

TEST(EnergyTransfer, AFullPoolOrNoSpawnTimeEmitsNothingAndEndsTheFrame)
{
    Random::Seed(7);
    EnergyTransfer band;
    GiveBandPool(band, 4);
    band.StartRipping(FROM, TO);
    // A whole second at 10 ms would call for 100 particles, but the pool of 4 stops it.
    band.Update(1.0f);
    EXPECT_EQ(band.CountParticlesInSlots(), 4) << "as many as the pool holds";
    EXPECT_EQ(band.GetParticleSystem()->CountLiveParticles(), 4u);
    // NaN needs its own case: comparisons with it are false, so a check for "zero or less" alone
    // would let it through to the pacing loop.
    for (const float spawnTime : {0.0f, -1.0f, std::nanf("")})
    {
        EnergyTransfer unpaced;
        GiveBandPool(unpaced, 4);
        unpaced.StartRipping(FROM, TO);
        unpaced.particleSpawnTime = spawnTime;
        unpaced.Update(1.0f / 30.0f); // would never end if every step subtracted 0
        EXPECT_EQ(unpaced.GetParticleSystem()->CountLiveParticles(), 0u) << spawnTime;
    }
}

TEST(EnergyTransfer, AfterStopRippingItIsDrawnUntilTheFaderSettles)
{
    EnergyTransfer band;
    EXPECT_FALSE(band.IsDrawn()) << "idle";
    band.StartRipping(FROM, TO);
    EXPECT_FLOAT_EQ(band.GetIntensity(), 1.0f) << "full at once";
    EXPECT_TRUE(band.IsDrawn());
    band.StopRipping();
    EXPECT_TRUE(band.IsDrawn());
    // Two steps pin down the fade: after 0.2 s the band is below half but still visible, after 0.4
    // s it is exactly 0. Drawing follows the fader and not the ripping state.
    band.Update(0.2f);
    EXPECT_LT(band.GetIntensity(), 0.5f);
    EXPECT_TRUE(band.IsDrawn()) << "still fading";
    band.Update(0.2f);
    EXPECT_FLOAT_EQ(band.GetIntensity(), 0.0f);
    EXPECT_FALSE(band.IsDrawn());
}

TEST(EnergyTransfer, FewerThanTwoSegmentsMakeNoRibbonAndEndsAtOnePointNoSwayNorNaN)
{
    EnergyTransfer band;
    band.StartRipping(FROM, TO);
    std::vector<EnergyTransfer::RibbonVertex> vertices;
    // A count of n makes n - 1 quads, so 1 leaves none. The negative count would become huge if it
    // were taken as unsigned.
    for (const int segments : {1, 0, -5})
    {
        band.segments = segments;
        band.BuildRibbons(Vector3::X_AXIS, Vector3::Y_AXIS, vertices);
        EXPECT_TRUE(vertices.empty()) << segments;
    }
    band.segments = 3;
    band.sides = 0;
    band.BuildRibbons(Vector3::X_AXIS, Vector3::Y_AXIS, vertices);
    EXPECT_TRUE(vertices.empty()) << "no sides";

    band.sides = 2;
    GiveBandPool(band);
    // With both ends at one point the band has no direction, and normalising a zero vector would
    // spread NaN into the nodes, ribbons and particles.
    band.StartRipping(FROM, FROM);
    for (int frame = 0; frame < 10; ++frame)
        band.Update(1.0f / 30.0f);
    for (unsigned node = 0; node < 4; ++node)
        EXPECT_TRUE(band.GetSpline().GetNodePosition(node) == FROM) << node;
    band.BuildRibbons(Vector3::X_AXIS, Vector3::Y_AXIS, vertices);
    // The ribbon is still built, only collapsed in length, so the check for finite positions has
    // vertices to look at.
    ASSERT_FALSE(vertices.empty());
    for (const EnergyTransfer::RibbonVertex& v : vertices)
        ASSERT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.position.y) && std::isfinite(v.position.z));
    const FastParticle* pool = band.GetParticleSystem()->GetParticles();
    // Looks at the whole pool, unused slots included, since a NaN in any of them is a failure
    // here.
    for (unsigned i = 0; i < band.GetParticleSystem()->GetNumParticles(); ++i)
        ASSERT_FALSE(std::isnan(pool[i].positionX) || std::isnan(pool[i].velocityX)) << i;
}

TEST(EnergyTransfer, SettingsReadTheBandSectionAndUnknownCountsStayBounded)
{
    // The band's look sits in a nested [Band] section inside the [EnergyTransfer] one, whose name
    // must match the one passed to Serialize.
    const std::string text =
        "[EnergyTransfer] \"band\"\n{\n\"Fade In Time\" 2.5\n\"Particle Spawn Time\" 0.02\n"
        "[Band] \"Unknown\"\n{\n\"Texture\" \"\"\n\"Texture Repeat\" 3\n\"Radius\" 0.05\n"
        "\"Sides\" 3\n\"Segments\" 2000000000\n\"Color\" 0 1 0 1\n\"Damage color\" 0 0 1 1\n}\n}\n";
    EnergyTransfer band;
    StringFile file(text);
    AsciiSerializer reader(&file, false);
    band.Serialize(&reader, "band");
    EXPECT_FLOAT_EQ(band.fadeInTime, 2.5f);
    EXPECT_FLOAT_EQ(band.particleSpawnTime, 0.02f);
    EXPECT_FLOAT_EQ(band.textureRepeat, 3.0f);
    EXPECT_FLOAT_EQ(band.radius, 0.05f);
    EXPECT_EQ(band.sides, 3);
    // The count is kept as the file gives it; the limit applies only when the ribbons are built.
    EXPECT_EQ(band.segments, 2000000000);
    EXPECT_FLOAT_EQ(band.color.green, 1.0f);
    EXPECT_FLOAT_EQ(band.doDamageColor.blue, 1.0f);
    band.StartRipping(FROM, TO);
    std::vector<EnergyTransfer::RibbonVertex> vertices;
    band.BuildRibbons(Vector3::X_AXIS, Vector3::Y_AXIS, vertices);
    // Three sides of at most 1024 quads make 18432 vertices. Uncapped, one side would need about
    // 12 billion, more than a 32-bit count can hold.
    EXPECT_LE(vertices.size(), 3u * 1024u * 6u) << "a huge count is capped, not allocated";
}

} // namespace
