// Baked irradiance: the files of a region, lookups by point and by sphere,
// the light set-up for lit draws and the props' baked colour.
#include "Game/GameElements/IrradianceHelper.h"
#include "Game/GameElements/IrradianceVolume.h"
#include "Library/File/FileSystem.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Graphics/Lighting/Light.h"
#include "Library/Math/Sphere.h"
#include "tests/Library/File/FileLayerFixture.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/ReportCapture.h"
#include "tools/Builders/IrradianceText.h"
#include "tools/Builders/IrradianceWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace IrradianceTests
{

// The floor on each channel of a looked-up colour under the default settings, about 0.0392. A
// stored 0 therefore comes back as this value, not as black.
constexpr float MIN_LUMINANCE = 10.0f / 255.0f;

// A world-aligned grid centred on the origin, box half size `half` on every axis.
IrradianceWriter Region(std::array<uint32_t, 3> counts, float half, const std::array<float, 3>& centre = {0, 0, 0})
{
    // The grid's origin and the box centre are separate values in the writer, so both are set to
    // the same point. The spacing stays at the writer's 1 on each axis, and the probes are left to
    // the caller.
    IrradianceWriter region;
    region.counts = counts;
    region.origin = centre;
    region.SetBoxCentre(centre[0], centre[1], centre[2]);
    region.extent = {half, half, half};
    return region;
}

// Fills a one-colour grid: palette entry 1 = the colour.
IrradianceWriter Uniform(uint8_t r, uint8_t g, uint8_t b, float half, const std::array<float, 3>& centre = {0, 0, 0})
{
    // 27 probes reaching one unit from the centre, all of one colour. Interpolation cannot change
    // the result, so the tests using this grid see only the box test, the blending and the floor.
    IrradianceWriter region = Region({3, 3, 3}, half, centre);
    region.SetColor(1, r, g, b);
    region.Fill(1);
    return region;
}

// The tolerance of 1e-4 is far below one step of an 8-bit channel (about 0.0039), so a colour off
// by one palette step fails.
void ExpectColor(const Color& actual, const Color& expected, const char* what)
{
    EXPECT_NEAR(actual.red, expected.red, 1e-4f) << what;
    EXPECT_NEAR(actual.green, expected.green, 1e-4f) << what;
    EXPECT_NEAR(actual.blue, expected.blue, 1e-4f) << what;
    EXPECT_NEAR(actual.alpha, expected.alpha, 1e-4f) << what;
}

// Lookups are static and search the living volumes, and the settings are shared by all of them. A
// volume or setting left over from one test would answer in the next, so both are cleared.
class IrradianceVolumeTest : public ::testing::Test
{
protected:
    void SetUp() override { IrradianceVolume::GetIrradianceParameters().Reset(); }
    void TearDown() override
    {
        volumes.clear();
        IrradianceVolume::GetIrradianceParameters().Reset();
    }

    // Builds both files in memory and loads them. The reference stays good when later calls grow
    // the vector, since each volume has its own heap allocation; it ends with TearDown. The check
    // is an EXPECT because a function returning a value cannot use ASSERT.
    IrradianceVolume& Add(const IrradianceWriter& region)
    {
        volumes.push_back(std::make_unique<IrradianceVolume>());
        const std::vector<uint8_t> pci = region.BuildPci();
        const std::vector<uint8_t> irv = region.BuildIrv();
        EXPECT_TRUE(volumes.back()->Load(pci.data(), pci.size(), irv.data(), irv.size(), "test.pci"));
        return *volumes.back();
    }

    // Owns the volumes in the order of their construction, which is also the order of precedence
    // where boxes overlap.
    std::vector<std::unique_ptr<IrradianceVolume>> volumes;
};

TEST_F(IrradianceVolumeTest, WithVolumesOffPointsAreScaledAndClampedAndSpheresTakeTheStoredColour)
{
    Add(Uniform(255, 0, 0, 5.0f));
    IrradianceVolume::IrradianceParameters& settings = IrradianceVolume::GetIrradianceParameters();
    // One channel for each outcome of a point lookup at contrast 1.5: 0.6 becomes 0.9, 0.01
    // becomes 0.015 and is raised to the floor, 0.9 becomes 1.35 and is cut to 1. The alpha of 0.5
    // comes back as 1.
    settings.standardColor = Color(0.6f, 0.01f, 0.9f, 0.5f);
    settings.globalContrast = 1.5f;
    for (const bool useVolumes : {false, true})
    {
        settings.useVolumes = useVolumes;
        const Vector3 outside(20.0f, 0.0f, 0.0f);
        ExpectColor(IrradianceVolume::GetIrradiance(outside), Color(0.9f, MIN_LUMINANCE, 1.0f, 1.0f), "point");
        // The sphere lookup hands the standard colour back as stored: no contrast, no floor, no
        // cut, and its alpha kept.
        ExpectColor(IrradianceVolume::GetIrradiance(Sphere(outside, 1.0f)), Color(0.6f, 0.01f, 0.9f, 0.5f),
                    "sphere");
    }
    // Now from inside the red volume: with volumes off its probes must not show in either kind of
    // lookup.
    settings.useVolumes = false;
    ExpectColor(IrradianceVolume::GetIrradiance(Vector3::ZERO), Color(0.9f, MIN_LUMINANCE, 1.0f, 1.0f),
                "inside a volume, volumes off");
    ExpectColor(IrradianceVolume::GetIrradiance(Sphere(Vector3::ZERO, 1.0f)), Color(0.6f, 0.01f, 0.9f, 0.5f),
                "inside a volume, volumes off");
}

TEST_F(IrradianceVolumeTest, OfTwoOverlappingVolumesTheFirstConstructedAnswers)
{
    Add(Uniform(255, 0, 0, 5.0f));
    // The boxes span x from -5 to 5 and from -3 to 7, so x = 1 lies in both and x = 6 only in this
    // one.
    Add(Uniform(0, 0, 255, 5.0f, {2, 0, 0}));
    ExpectColor(IrradianceVolume::GetIrradiance(Vector3(1.0f, 0.0f, 0.0f)), Color(1.0f, MIN_LUMINANCE, MIN_LUMINANCE),
                "both hold the point");
    ExpectColor(IrradianceVolume::GetIrradiance(Sphere(Vector3(1.0f, 0.0f, 0.0f), 1.0f)),
                Color(1.0f, MIN_LUMINANCE, MIN_LUMINANCE), "both hold the centre");
    ExpectColor(IrradianceVolume::GetIrradiance(Vector3(6.0f, 0.0f, 0.0f)), Color(MIN_LUMINANCE, MIN_LUMINANCE, 1.0f),
                "only the second");
}

TEST_F(IrradianceVolumeTest, AFacePointIsOutsideForPointsButInsideForSpheres)
{
    IrradianceVolume& volume = Add(Uniform(0, 255, 0, 2.0f));
    // Exactly on the face at x = 2, where the distance to the box is 0. The point test wants a
    // distance below 0, while the sphere lookup takes 0 as inside.
    const Vector3 face(2.0f, 0.5f, 0.0f);
    EXPECT_FALSE(volume.IsInside(face));
    EXPECT_FLOAT_EQ(volume.GetMaxDistance(face), 0.0f);
    ExpectColor(IrradianceVolume::GetIrradiance(face), Color::WHITE, "point on the face: outside");
    ExpectColor(IrradianceVolume::GetIrradiance(Sphere(face, 0.5f)), Color(MIN_LUMINANCE, 1.0f, MIN_LUMINANCE),
                "sphere centred on the face: inside");
    EXPECT_TRUE(volume.IsInside(Vector3(1.99f, 0.5f, 0.0f)));
}

TEST_F(IrradianceVolumeTest, ASphereNearOneVolumeBlendsTheOutsideColourByDistance)
{
    Add(Uniform(0, 0, 0, 2.0f));
    IrradianceVolume::GetIrradianceParameters().standardColor = Color(1.0f, 1.0f, 1.0f, 1.0f);
    struct Case
    {
        float distance;
        float radius;
    };
    // The distance 0.001 checks that the colour does not jump at the face: the outside weight
    // there is only 0.00025.
    for (const Case& c : {Case{1.0f, 4.0f}, Case{0.001f, 4.0f}, Case{3.0f, 4.0f}})
    {
        const Color got = IrradianceVolume::GetIrradiance(Sphere(Vector3(2.0f + c.distance, 0.0f, 0.0f), c.radius));
        const float w = c.distance / c.radius;
        // The black volume enters the blend already raised to the floor. At distance 1 and radius
        // 4, w is 0.25 and the result is 0.25 + 0.0392 * 0.75, about 0.279; a floor applied after
        // the blend would give 0.25.
        const float expected = w + MIN_LUMINANCE * (1.0f - w);
        EXPECT_NEAR(got.red, expected, 1e-4f) << c.distance;
        EXPECT_NEAR(got.blue, expected, 1e-4f) << c.distance;
    }
    // The centre is 5 from the face, more than the radius of 4, so the volume has no part in it.
    ExpectColor(IrradianceVolume::GetIrradiance(Sphere(Vector3(7.0f, 0.0f, 0.0f), 4.0f)), Color::WHITE,
                "beyond the radius: the outside colour");
}

TEST_F(IrradianceVolumeTest, TwoNearbyVolumesWeighTheNearerMore)
{
    // The boxes end at x = -1 and begin at x = 1; a sphere of radius 2 at -0.5 reaches both.
    Add(Uniform(255, 0, 0, 2.0f, {-3, 0, 0}));
    Add(Uniform(0, 0, 255, 2.0f, {3, 0, 0}));
    // 0.5 from the first, 1.5 from the second: w = 0.5 / 2 on the second.
    const Color got = IrradianceVolume::GetIrradiance(Sphere(Vector3(-0.5f, 0.0f, 0.0f), 2.0f));
    // The red volume gives 1 at three quarters and the blue one its floor at one quarter, about
    // 0.760 in all. Blue is the mirror case, about 0.279.
    EXPECT_NEAR(got.red, 0.75f + 0.25f * MIN_LUMINANCE, 1e-4f);
    EXPECT_NEAR(got.blue, 0.75f * MIN_LUMINANCE + 0.25f, 1e-4f);
}

TEST_F(IrradianceVolumeTest, ABlackProbeGivesTheMinimumLuminance)
{
    Add(Uniform(0, 0, 0, 2.0f));
    ExpectColor(IrradianceVolume::GetIrradiance(Vector3::ZERO), Color(MIN_LUMINANCE, MIN_LUMINANCE, MIN_LUMINANCE),
                "black probes");
}

// Along x: probes of grey 0, 102 and 255 (a count of 2 stored: three used).
// The box reaches past the grid, so points beyond the last layer are inside.
TEST_F(IrradianceVolumeTest, ProbesInterpolateAlongTheAxesAndTheLastLayerHoldsBeyondTheGrid)
{
    // The grid uses 2 * (count / 2) + 1 probes on an axis, in whole numbers: a count of 2 gives 3
    // and a count of 1 gives 1.
    IrradianceWriter region = Region({2, 1, 1}, 10.0f);
    region.SetColor(0, 0, 0, 0);
    region.SetColor(1, 102, 102, 102);
    region.SetColor(2, 255, 255, 255);
    // In grid order from the corner, so greys 0, 0.4 and 1 stand at x = -1, 0 and 1.
    region.probes = {0, 1, 2};
    IrradianceVolume& volume = Add(region);
    EXPECT_EQ(volume.numPointsXBy2, 1u);
    // The corner lies half the count times the spacing from the origin: 0 - 1 * 1 along x, and no
    // step on the axes with a single probe.
    EXPECT_EQ(volume.cornerPoint, Vector3(-1.0f, 0.0f, 0.0f));
    struct Case
    {
        float x;
        float grey;
    };
    // At -0.5 the value is halfway from 0 to 0.4, at 0.5 halfway from 0.4 to 1. Only at -1 does
    // the floor show. Past x = 1 the last probe's 1.0 holds.
    for (const Case& c : {Case{-1.0f, MIN_LUMINANCE}, Case{-0.5f, 0.2f}, Case{0.0f, 0.4f}, Case{0.5f, 0.7f},
                          Case{1.0f, 1.0f}, Case{1.7f, 1.0f}, Case{9.0f, 1.0f}})
        EXPECT_NEAR(IrradianceVolume::GetIrradiance(Vector3(c.x, 0.0f, 0.0f)).red, c.grey, 1e-4f) << c.x;
    // The contrasts scale and clamp.
    volume.contrast = 2.0f;
    // The sample of 0.4 times the volume's contrast of 2.
    EXPECT_NEAR(IrradianceVolume::GetIrradiance(Vector3(0.0f, 0.0f, 0.0f)).red, 0.8f, 1e-4f);
    IrradianceVolume::GetIrradianceParameters().globalContrast = 2.0f;
    // Both contrasts multiply: 0.4 * 2 * 2 is 1.6, cut to 1.
    EXPECT_NEAR(IrradianceVolume::GetIrradiance(Vector3(0.0f, 0.0f, 0.0f)).red, 1.0f, 1e-4f);
}

// A turned grid off the origin with its own count and spacing on each axis:
// every field of the header is kept, and a lookup interpolates each axis by
// its own fraction (x, then z, then y), folds a point behind the corner
// back onto the grid and holds the last layer beyond the far faces.
TEST_F(IrradianceVolumeTest, EachAxisOfATurnedGridKeepsItsOwnCountSpacingAndFraction)
{
    // With the default floor, dark probes would come back brighter than the interpolation worked
    // out below.
    IrradianceVolume::GetIrradianceParameters().minimumLuminance = 0.0f;
    // The even count of 4 is kept as stored but uses 5 probes. The half size of 0 is only a
    // filler, replaced through extent below.
    IrradianceWriter region = Region({3, 4, 7}, 0.0f, {5, -3, 8});
    region.SetTurn(30.0f);
    region.SetBoxCentre(5, -3, 8);
    // Much larger than the grid, which reaches 1, 1 and 6 from its origin, so points past the last
    // probes are still inside the box.
    region.extent = {20.0f, 15.0f, 25.0f};
    region.spacing = {1.0f, 0.5f, 2.0f};
    // Sizes 3, 5 and 7: probe p = x + 3 (y + 5 z) takes palette entry p, red
    // rising evenly with p, blue not.
    constexpr int SX = 3, SY = 5, SZ = 7;
    // The last p is 104, so red ends at 208 and green at 42 and neither leaves a byte. Blue jumps
    // about through the 37, so a wrong probe shows even where red and green would nearly agree.
    for (int p = 0; p < SX * SY * SZ; ++p)
    {
        region.probes.push_back(static_cast<uint8_t>(p));
        region.SetColor(p, static_cast<uint8_t>(2 * p), static_cast<uint8_t>(250 - 2 * p),
                        static_cast<uint8_t>((p * 37) % 256));
    }
    IrradianceVolume& volume = Add(region);
    EXPECT_EQ(volume.numPoints, 105u);
    EXPECT_EQ(volume.numPointsX, 3u);
    EXPECT_EQ(volume.numPointsY, 4u);
    EXPECT_EQ(volume.numPointsZ, 7u);
    EXPECT_EQ(volume.numPointsXBy2, 1u);
    EXPECT_EQ(volume.numPointsYBy2, 2u);
    EXPECT_EQ(volume.numPointsZBy2, 3u);
    EXPECT_EQ(volume.origin, Vector3(5, -3, 8));
    EXPECT_EQ(volume.samplingDistance, Vector3(1.0f, 0.5f, 2.0f));
    EXPECT_EQ(volume.boxExtent, Vector3(20.0f, 15.0f, 25.0f));
    EXPECT_EQ(volume.GetPosition(), Vector3(5, -3, 8));
    const Vector3 ax(region.axisX[0], region.axisX[1], region.axisX[2]);
    const Vector3 ay(region.axisY[0], region.axisY[1], region.axisY[2]);
    const Vector3 az(region.axisZ[0], region.axisZ[1], region.axisZ[2]);
    EXPECT_EQ(volume.axisX, ax);
    EXPECT_EQ(volume.axisY, ay);
    EXPECT_EQ(volume.axisZ, az);
    // Half count times spacing on each turned axis: 1 * 1, 2 * 0.5 and 3 * 2.
    const Vector3 corner = Vector3(5, -3, 8) - ax * 1.0f - ay * 1.0f - az * 6.0f;
    EXPECT_NEAR((volume.cornerPoint - corner).Length(), 0.0f, 1e-5f);

    // The expected colour by hand, at grid coordinates (in probes) g.
    const auto probe = [](int x, int y, int z)
    {
        const int p = x + SX * (y + SY * z);
        return Color(2 * p / 255.0f, (250 - 2 * p) / 255.0f, ((p * 37) % 256) / 255.0f, 1.0f);
    };
    // A second, independent interpolation to check against. For each axis it finds the lower and
    // upper probe and the fraction between them, then sums the eight surrounding probes by weight.
    const auto expected = [&](float gx, float gy, float gz)
    {
        const int sizes[3] = {SX, SY, SZ};
        // Folds a point behind the corner onto the grid: -0.4 reads like 0.4.
        const float g[3] = {std::fabs(gx), std::fabs(gy), std::fabs(gz)};
        int lo[3], hi[3];
        float t[3];
        for (int a = 0; a < 3; ++a)
        {
            // Cut at the size, not at the last index. At y = 5.75 this gives 5, so the fraction is
            // 0 and the next line takes layer 4.
            const float f = std::min(g[a], static_cast<float>(sizes[a]));
            lo[a] = std::min(static_cast<int>(f), sizes[a] - 1);
            t[a] = f - std::floor(f);
            // The last layer has no neighbour. Taking it twice keeps the index within the grid and
            // lets its colour hold: at z = 6.8 the fraction of 0.8 blends layer 6 with itself.
            hi[a] = lo[a] == sizes[a] - 1 ? lo[a] : lo[a] + 1;
        }
        Color sum(0, 0, 0, 0);
        float red = 0, green = 0, blue = 0;
        for (int c = 0; c < 8; ++c)
        {
            // The bits of c pick one of the eight corners: bit 0 for x, bit 1 for y, bit 2 for z.
            // For c = 5 that is upper x, lower y and upper z.
            const int x = c & 1 ? hi[0] : lo[0], y = c & 2 ? hi[1] : lo[1], z = c & 4 ? hi[2] : lo[2];
            // The weight is the product of the three axis shares, with the fraction for the upper
            // probe and the rest for the lower. The eight weights add up to 1.
            const float w = (c & 1 ? t[0] : 1 - t[0]) * (c & 2 ? t[1] : 1 - t[1]) * (c & 4 ? t[2] : 1 - t[2]);
            const Color p = probe(x, y, z);
            red += w * p.red;
            green += w * p.green;
            blue += w * p.blue;
        }
        return Color(red, green, blue, 1.0f);
    };
    const struct
    {
        float gx, gy, gz;
        const char* what;
    } cases[] = {
        {0.25f, 1.6f, 4.45f, "inside"},
        {1.75f, 3.2f, 0.5f, "inside, other fractions"},
        {1.5f, 0.3f, 5.9f, "near the far z layer"},
        {-0.4f, 2.5f, 3.25f, "behind the corner along x: folded back"},
        {0.6f, -1.3f, 2.5f, "behind the corner along y"},
        {1.2f, 5.75f, 6.8f, "beyond the far y face, within the last z layer"},
        {2.5f, 1.5f, 7.5f, "beyond the far x and z faces"},
    };
    for (const auto& c : cases)
    {
        // From probe units to the world: each coordinate times the spacing of its axis (1, 0.5 and
        // 2) along the turned axis from the corner.
        const Vector3 at = corner + ax * c.gx + ay * (0.5f * c.gy) + az * (2.0f * c.gz);
        // An outside point would be answered with the standard colour, and the comparisons below
        // would then say nothing about the interpolation.
        ASSERT_TRUE(volume.IsInside(at)) << c.what;
        const Color got = IrradianceVolume::GetIrradiance(at);
        const Color want = expected(c.gx, c.gy, c.gz);
        EXPECT_NEAR(got.red, want.red, 2e-4f) << c.what;
        EXPECT_NEAR(got.green, want.green, 2e-4f) << c.what;
        EXPECT_NEAR(got.blue, want.blue, 2e-4f) << c.what;
    }
}

// The box test and the distance to the box measure in the box's own turned
// frame off the origin, on every axis, each against its own half size.
TEST_F(IrradianceVolumeTest, TheBoxIsMeasuredInItsOwnFrameOnEveryAxis)
{
    IrradianceWriter region = Uniform(0, 255, 0, 1.0f, {4, -2, 7});
    region.SetTurn(30.0f);
    region.SetBoxCentre(4, -2, 7);
    // Three different half sizes, so measuring an axis against another axis's size fails.
    region.extent = {1.0f, 2.0f, 3.0f};
    IrradianceVolume& volume = Add(region);
    const Vector3 centre(4, -2, 7);
    const Vector3 axes[3] = {Vector3(region.axisX[0], region.axisX[1], region.axisX[2]),
                             Vector3(region.axisY[0], region.axisY[1], region.axisY[2]),
                             Vector3(region.axisZ[0], region.axisZ[1], region.axisZ[2])};
    const float extent[3] = {1.0f, 2.0f, 3.0f};
    EXPECT_TRUE(volume.IsInside(centre));
    // The result is the greatest of the distances along the axes, negative inside: -1, -2 and -3
    // at the centre give -1.
    EXPECT_FLOAT_EQ(volume.GetMaxDistance(centre), -1.0f) << "the nearest face, along x";
    for (int a = 0; a < 3; ++a)
        for (const float sign : {1.0f, -1.0f})
        {
            SCOPED_TRACE(testing::Message() << "axis " << a << " side " << sign);
            // Only one axis is left at a time. The other two coordinates stay at the centre, where
            // their distances are negative and cannot decide the result.
            const Vector3 inside = centre + axes[a] * (sign * (extent[a] - 0.05f));
            const Vector3 outside = centre + axes[a] * (sign * (extent[a] + 0.25f));
            EXPECT_TRUE(volume.IsInside(inside));
            EXPECT_FALSE(volume.IsInside(outside));
            EXPECT_NEAR(volume.GetMaxDistance(inside), -0.05f, 1e-4f);
            EXPECT_NEAR(volume.GetMaxDistance(outside), 0.25f, 1e-4f);
            // A sphere of radius 1 just outside: a quarter of the outside colour.
            const Color blended = IrradianceVolume::GetIrradiance(Sphere(outside, 1.0f));
            // 0.25 outside at radius 1 gives white a weight of 0.25 against the volume's floor in
            // red. Green is 1 on both sides, so the blend leaves it alone.
            EXPECT_NEAR(blended.red, 0.25f + 0.75f * MIN_LUMINANCE, 1e-4f);
            EXPECT_NEAR(blended.green, 1.0f, 1e-4f);
        }
}

TEST_F(IrradianceVolumeTest, TheLightTakesTheAmbientTimesTheColourAlongTheSettingsDirection)
{
    Light light;
    const Color colour(1.0f, 0.5f, 0.25f, 1.0f);
    IrradianceVolume::GetIrradianceParameters().ambientColor = Color(0.5f, 0.5f, 1.0f, 0.75f);
    // Without a given ambient the settings' one is multiplied channel by channel with the colour,
    // alpha included: 0.5 * 1, 0.5 * 0.5, 1 * 0.25 and 0.75 * 1.
    IrradianceVolume::ConfigureLight(light, colour, nullptr);
    EXPECT_TRUE(light.enabled);
    EXPECT_EQ(light.type, Light::LIGHTTYPE_DIRECTIONAL);
    EXPECT_EQ(light.diffuse, colour);
    ExpectColor(light.ambient, Color(0.5f, 0.25f, 0.25f, 0.75f), "settings' ambient");
    // The direction after a reset of the settings has length 1 and points down at 45 degrees
    // towards positive x.
    const float s = std::sqrt(0.5f);
    EXPECT_NEAR(light.direction.x, s, 1e-3f);
    EXPECT_NEAR(light.direction.y, -s, 1e-3f);
    EXPECT_NEAR(light.direction.z, 0.0f, 1e-6f);

    // A given ambient replaces the settings' one instead of adding to it: 0.2 * 1, 0.4 * 0.5 and 1
    // * 0.25. The 0.5, 0.5, 1 set above no longer counts.
    const Color given(0.2f, 0.4f, 1.0f, 1.0f);
    IrradianceVolume::ConfigureLight(light, colour, &given);
    ExpectColor(light.ambient, Color(0.2f, 0.2f, 0.25f, 1.0f), "given ambient");
}

// A helper's keys: the override and the colour read back into their own
// fields; the editor is told when the override changed, and to hide the
// colour while it does not override.
TEST_F(IrradianceVolumeTest, AHelpersKeysReadIntoItsOverrideAndColourWithTheEditorsHints)
{
    // Keeps each hint with its key in the order given, so that missing, extra and misplaced hints
    // all fail the comparison.
    class HintedReader : public AsciiSerializer
    {
    public:
        explicit HintedReader(File* file) : AsciiSerializer(file, false) {}
        void Hint(const char* name, const char* hint) override { hints.push_back(std::string(name) + ": " + hint); }
        std::vector<std::string> hints;
    };
    // The four pairs of written and earlier override. "changed" is due when the two differ, "hide"
    // when the value read is false, so the last case expects no hint at all.
    const struct
    {
        bool written;
        Color colour;
        bool before;
        std::vector<std::string> hints;
    } cases[] = {
        {true, Color(0.1f, 0.2f, 0.3f, 0.4f), false, {"Override: changed"}},
        {false, Color(0.6f, 0.7f, 0.8f, 0.9f), true, {"Override: changed", "Color: hide"}},
        {false, Color(0.5f, 0.25f, 0.75f, 1.0f), false, {"Color: hide"}},
        {true, Color(0.9f, 0.8f, 0.7f, 0.6f), true, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.written << " over " << c.before);
        IrradianceHelper source(nullptr);
        source.overrideIrradiance = c.written;
        source.color = c.colour;
        SerializationTest::StringFile file;
        {
            // The inner scope ends the writer before the text is looked at or read back.
            AsciiSerializer writer(&file, true);
            source.Serialize(&writer, "Prop");
        }
        EXPECT_NE(file.text.find("[Irradiance]"), std::string::npos) << file.text;
        IrradianceHelper read(nullptr);
        read.overrideIrradiance = c.before;
        // None of the cases writes white, so a colour key that is not read shows up.
        read.color = Color::WHITE;
        SerializationTest::StringFile input(file.text);
        HintedReader reader(&input);
        read.Serialize(&reader, "Prop");
        EXPECT_EQ(read.overrideIrradiance, c.written);
        // Holds for the hidden cases too: the hint is only for the editor and does not keep the
        // colour from being read.
        ExpectColor(read.color, c.colour, "colour");
        EXPECT_EQ(reader.hints, c.hints);
    }
}

TEST_F(IrradianceVolumeTest, PropsBakeTheirColourUnlessOverridden)
{
    Add(Uniform(255, 0, 0, 2.0f));
    IrradianceHelper helper(nullptr);
    EXPECT_EQ(helper.color, Color::WHITE);
    helper.BakeIrradiance(Vector3::ZERO);
    ExpectColor(helper.color, Color(1.0f, MIN_LUMINANCE, MIN_LUMINANCE), "baked");
    // With the override set, a second bake at the same point must leave the colour set by hand,
    // which differs from the baked red in each of its three channels.
    helper.overrideIrradiance = true;
    helper.color = Color(0.1f, 0.2f, 0.3f, 1.0f);
    helper.BakeIrradiance(Vector3::ZERO);
    ExpectColor(helper.color, Color(0.1f, 0.2f, 0.3f, 1.0f), "overridden");
}

// ---- Faulty files: the volume stays without probes and says which file ----

TEST_F(IrradianceVolumeTest, FaultyFilesLeaveTheVolumeWithoutLookups)
{
    // Each faulty file starts from this one or a small grid and has one thing wrong, so the
    // expected message can only come from that fault.
    const IrradianceWriter good = Uniform(255, 255, 255, 2.0f);
    struct Case
    {
        const char* what;
        std::vector<uint8_t> pci;
        std::vector<uint8_t> irv;
        // A piece of the error that must be reported.
        const char* message;
        // The file the error has to name: the .pci for a faulty header or grid, the .irv when the
        // probe data is too short.
        const char* file;
    };
    const std::vector<uint8_t> pci = good.BuildPci();
    const std::vector<uint8_t> irv = good.BuildIrv();
    IrradianceWriter tooFew = good;
    tooFew.storedCount = 26; // the grid needs 27
    IrradianceWriter evenTooFew = Region({2, 2, 2}, 2.0f);
    // The stored eight match the counts, but each count of 2 uses 3 probes, so the grid needs 27.
    evenTooFew.probes.assign(8, 0); // 2 x 2 x 2 stored, 3 x 3 x 3 used
    IrradianceWriter flat = good;
    flat.spacing[1] = 0.0f;
    IrradianceWriter backwards = good;
    backwards.spacing[2] = -1.0f;
    IrradianceWriter backwardsX = good;
    backwardsX.spacing[0] = -0.5f;
    IrradianceWriter notANumber = good;
    // Not a number compares false with everything, so a check for "zero or below" alone would let
    // it pass.
    notANumber.spacing[0] = std::numeric_limits<float>::quiet_NaN();
    IrradianceWriter endless = good;
    // Infinity is above 0 and also gets past a check of the sign.
    endless.spacing[0] = std::numeric_limits<float>::infinity();
    IrradianceWriter greedy = good;
    // The header's own count is enough for the grid of 27; only a comparison with the size of the
    // .irv finds that the probes are not there.
    greedy.storedCount = 1000000;
    const std::vector<Case> cases = {
        {"header cut short", std::vector<uint8_t>(pci.begin(), pci.end() - 1), irv, "too few", "region.pci"},
        {"no header", {}, irv, "too few", "region.pci"},
        {"grid larger than the probes stored", tooFew.BuildPci(), irv, "needs more than the 26", "region.pci"},
        {"even counts need one more", evenTooFew.BuildPci(), evenTooFew.BuildIrv(), "3 x 3 x 3", "region.pci"},
        {"spacing 0", flat.BuildPci(), irv, "spacing", "region.pci"},
        {"spacing below 0", backwards.BuildPci(), irv, "spacing", "region.pci"},
        {"spacing below 0 along x", backwardsX.BuildPci(), irv, "spacing (-0.5, 1, 1)", "region.pci"},
        {"spacing not a number", notANumber.BuildPci(), irv, "spacing", "region.pci"},
        {"spacing infinite", endless.BuildPci(), irv, "spacing", "region.pci"},
        {"palette cut short", pci, std::vector<uint8_t>(irv.begin(), irv.end() - 1), "too few", "region.irv"},
        {"more probes than the file holds", greedy.BuildPci(), irv, "too few", "region.irv"},
    };
    for (const Case& c : cases)
    {
        IrradianceVolume volume;
        // New for each case, so an error from an earlier one cannot satisfy the checks.
        ScopedReportCapture reports;
        // The case without a header is passed as a null pointer with size 0.
        EXPECT_FALSE(volume.Load(c.pci.empty() ? nullptr : c.pci.data(), c.pci.size(), c.irv.data(), c.irv.size(),
                                 "Data/region.pci"))
            << c.what;
        EXPECT_FALSE(volume.HasProbes()) << c.what;
        EXPECT_TRUE(reports.Contains(ReportLevel::Error, c.message)) << c.what;
        EXPECT_TRUE(reports.Contains(ReportLevel::Error, c.file)) << c.what;
        ExpectColor(IrradianceVolume::GetIrradiance(Vector3::ZERO), Color::WHITE, c.what);
        ExpectColor(IrradianceVolume::GetIrradiance(Sphere(Vector3::ZERO, 1.0f)), Color::WHITE, c.what);
    }
}

// ---- The level's files on the disc ----

class IrradianceDiscTest : public FileLayerTest
{
protected:
    // The base set-up goes first, since the shortcut and the files of the tests rest on its file
    // layer; TearDown undoes things in the opposite order.
    void SetUp() override
    {
        FileLayerTest::SetUp();
        // Points the level's folder at the place where Put writes.
        FileSystem::Instance().SetShortcut("<LP>", "Data/Common/Level001");
        IrradianceVolume::GetIrradianceParameters().Reset();
    }
    void TearDown() override
    {
        IrradianceVolume::GetIrradianceParameters().Reset();
        FileLayerTest::TearDown();
    }

    // Writes a region's two files under one name. cutIrv drops that many bytes from the end of the
    // .irv; it must not exceed the file's size, or the unsigned subtraction wraps round.
    void Put(const char* name, const IrradianceWriter& region, size_t cutIrv = 0)
    {
        const std::vector<uint8_t> pci = region.BuildPci();
        std::vector<uint8_t> irv = region.BuildIrv();
        irv.resize(irv.size() - cutIrv);
        const std::string folder = std::string("Data/Common/Level001/IrradianceVolumes/") + name;
        PutOnDisc(folder + ".pci", std::vector<unsigned char>(pci.begin(), pci.end()));
        PutOnDisc(folder + ".irv", std::vector<unsigned char>(irv.begin(), irv.end()));
    }
};

TEST_F(IrradianceDiscTest, ResetReadsTheFilesOfTheElementsName)
{
    IrradianceWriter region;
    std::vector<std::string> errors;
    ASSERT_TRUE(ParseIrradianceText("grid 3 1 3 spacing 2 2 2 at 0 1 20 turn 90\n"
                                    "box at 0 1 20 size 3 2 3\n"
                                    "color 1 255 128 0\n"
                                    "probes 1 1 1\n",
                                    "SectorB.txt", region, errors))
        << (errors.empty() ? "" : errors[0]);
    Put("SectorB", region);
    // The same region with the last byte of its .irv missing.
    Put("Short", region, 1);

    IrradianceVolume volume;
    // The part after the bar is the file name: this element reads SectorB.pci and SectorB.irv.
    volume.SetName("Irradiance|SectorB");
    IrradianceVolume absent;
    absent.SetName("Irradiance|Nowhere");
    IrradianceVolume cut;
    cut.SetName("Irradiance|Short");
    ScopedReportCapture reports;
    // Reads the files of every living volume. One that fails must not stop the rest: the missing
    // file of the second still leaves the third to be read and reported.
    IrradianceVolume::ResetAllVolumes();
    ASSERT_TRUE(volume.HasProbes());
    // The element was given no position here; it takes the one in the file.
    EXPECT_EQ(volume.GetPosition(), Vector3(0.0f, 1.0f, 20.0f));
    EXPECT_FALSE(absent.HasProbes());
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "Nowhere.pci"));
    EXPECT_FALSE(cut.HasProbes());
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "Short.irv"));
    // The first row of probes (listed) is orange, the rest (filled) palette 0, black.
    const Color first = IrradianceVolume::GetIrradiance(volume.cornerPoint);
    EXPECT_NEAR(first.green, 128.0f / 255.0f, 1e-4f);
    // The grid's centre is the probe at x 1, z 1, index 1 + 3 * 1 = 4, past the three listed ones.
    // Its black comes back as the floor.
    const Color filled = IrradianceVolume::GetIrradiance(Vector3(0.0f, 1.0f, 20.0f));
    EXPECT_NEAR(filled.green, MIN_LUMINANCE, 1e-4f);
}

} // namespace IrradianceTests
