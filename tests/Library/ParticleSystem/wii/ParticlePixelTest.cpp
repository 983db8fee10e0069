// Particles drawn on the software pipe: a live particle's quad shows its
// colour-table colour times its texture.
#include "Library/Graphics/Texture.h"
#include "Library/Graphics/wii/TextureHandle.h"
#include "Library/Math/Math.h"
#include "Library/ParticleSystem/Emitter/FloatEmitterFactory.h"
#include "Library/ParticleSystem/Emitter/VectorEmitterFactory.h"
#include "Library/ParticleSystem/FastParticleSystem.h"
#include "tests/Library/Graphics/wii/PixelFixture.h"

#include <cmath>
#include <vector>

namespace
{

using namespace pixels;

// Renders single particles through the software pipe and checks either the pixels that land in the
// frame or the vertices the draw call sent. The fixture feeds the system constant emitters and a
// one-colour texture, so an emitted particle has a known place, size and colour. A test emits
// first, then sets flags, orientation or multipliers, then renders. The pixel tests read the
// frame's centre, while the geometry tests drain the primitive log before a draw and collect it
// afterwards. Those settings take effect at render time, so one particle can serve several cases.
class ParticlePixelTest : public PixelFixture
{
protected:
    void SetUp() override
    {
        PixelFixture::SetUp();
        std::vector<uint8_t> texels;
        // The 64 texels are identical, so the expected colour does not depend on which one the
        // centre pixel samples.
        for (int i = 0; i < 8 * 8; ++i)
            texels.insert(texels.end(), {128, 255, 64, 255});
        ASSERT_TRUE(GXHostEncodeTexture(texels.data(), 8, 8, GX_TF_RGBA8, handle.buffer, handle.CalcTotalBytes()));
        texture.handle = &handle;
        // Straight ahead of the start-up camera, a particle 3 units from its centre to its corners.
        system.numParticles = 4;
        // Without gravity the particle has no pull away from its emitted position.
        system.gravity = Vector3::ZERO;
        system.lifeTimeEmitter.Set(FloatEmitterFactory::CreateConstantEmitter(10.0f));
        system.sizeEmitter.Set(FloatEmitterFactory::CreateConstantEmitter(3.0f));
        system.positionEmitter.Set(VectorEmitterFactory::CreatePointEmitter(Vector3(0.0f, 0.0f, 20.0f)));
        // The first entry differs from the white ones in green. Times the texture it gives green
        // 128, where a white entry would give 255, so the pixel shows which entry was used.
        Color colors[4] = {Color(1.0f, 0.5f, 1.0f, 1.0f), Color::WHITE, Color::WHITE, Color::WHITE};
        system.Create(String(), colors, 0.1f, 0.1f);
        texture.AddReference(); // the system's
        // The pointer is stored directly, which is why the reference is added by hand just before.
        system.texture = &texture;
        // The frame starts black, so a pixel that still reads BLACK afterwards was not drawn on.
        GXHostFillEfb(BLACK, 0xFFFFFF);
    }
    void TearDown() override
    {
        // The system goes first, while the texture it points to still has its handle.
        system.Destroy();
        texture.handle = nullptr; // the handle is the test's
        PixelFixture::TearDown();
    }

    // Members are destroyed in reverse order: the system, then the texture, then the handle. Keep
    // this order, since each one is pointed to by the next.
    TextureHandle handle{8, 8, FORMAT_A8R8G8B8, 1, true};
    Texture texture{"particle", 8, 8};
    FastParticleSystem system;
};

TEST_F(ParticlePixelTest, ALiveParticleShowsItsTableColourTimesItsTexture)
{
    // The assertion ends the test if no particle was handed out, since an empty frame would say
    // nothing about colour.
    ASSERT_NE(system.EmitParticles(1, nullptr), nullptr);
    system.Render(nullptr);
    // (255, 128, 255) x (128, 255, 64): within 2 for the pipe's 8-bit products.
    const GXColor expected{128, 128, 64, 255};
    // Per channel: red 255 * 128 / 255 = 128, green 128 * 255 / 255 = 128, blue 255 * 64 / 255 =
    // 64.
    EXPECT_TRUE(Near(Pixel(WIDTH / 2, HEIGHT / 2), expected, 2)) << Describe(Pixel(WIDTH / 2, HEIGHT / 2));
    // The quad is a diamond whose corners lie 3 units out: a frame corner stays clear.
    EXPECT_TRUE(Near(Pixel(2, 2), BLACK, 0));
}

TEST_F(ParticlePixelTest, APresetOrAnEmptyPoolDrawsNothing)
{
    ASSERT_NE(system.EmitParticles(1, nullptr), nullptr);
    system.SetFlag(FastParticleSystem::FLAG_PRESET, true);
    system.Render(nullptr);
    EXPECT_TRUE(Near(Pixel(WIDTH / 2, HEIGHT / 2), BLACK, 0));
    // The flag is cleared again so that the empty pool is the one reason left for the second black
    // pixel.
    system.SetFlag(FastParticleSystem::FLAG_PRESET, false);
    system.ClearParticles();
    // The pool case goes straight to DoRender, whereas the preset case went through Render.
    system.DoRender(Matrix4::IDENTITY, nullptr);
    EXPECT_TRUE(Near(Pixel(WIDTH / 2, HEIGHT / 2), BLACK, 0));
}

TEST_F(ParticlePixelTest, AZeroAlphaMultiplierHidesTheParticle)
{
    ASSERT_NE(system.EmitParticles(1, nullptr), nullptr);
    // The hidden case has to come first: the frame is not cleared between the two draws, so a
    // visible particle would leave its colour behind.
    system.SetAlphaMultiplier(true, 0.0f);
    system.Render(nullptr);
    EXPECT_TRUE(Near(Pixel(WIDTH / 2, HEIGHT / 2), BLACK, 0));
    // The same particle now shows, which proves that the multiplier hid it and not a missing
    // particle.
    system.SetAlphaMultiplier(false, 1.0f);
    system.Render(nullptr);
    EXPECT_FALSE(Near(Pixel(WIDTH / 2, HEIGHT / 2), BLACK, 0));
}

TEST_F(ParticlePixelTest, OrientationFourWithoutAParentKeepsTheMatrix)
{
    ASSERT_NE(system.EmitParticles(1, nullptr), nullptr);
    // Any matrix would do here as long as it differs from the one orientation 1 writes below.
    const Matrix3 kept(0, 0, 1, 0, 1, 0, -1, 0, 0);
    system.viewRotation = kept;
    system.particleOrientation = 4;
    system.Render(nullptr);
    EXPECT_EQ(system.viewRotation, kept);
    system.particleOrientation = 1;
    system.Render(nullptr);
    // The first three numbers are the Y axis and the next three the Z axis, the same right and up
    // that the fixed orientation test lists for 1.
    EXPECT_EQ(system.viewRotation, Matrix3(0, 1, 0, 0, 0, 1, 1, 0, 0));
}

// The corners of the quads one draw sent.
std::vector<GXVertexRecord> QuadCorners()
{
    std::vector<GXVertexRecord> corners;
    for (const GXPrimitiveRecord& primitive : GXHostTakePrimitives())
        corners.insert(corners.end(), primitive.vertices.begin(), primitive.vertices.end());
    return corners;
}

::testing::AssertionResult At(const GXVertexRecord& v, const Vector3& expected)
{
    // The tolerance absorbs the small residue that a float quarter turn leaves in the sine and
    // cosine.
    if (std::fabs(v.position[0] - expected.x) > 1e-3f || std::fabs(v.position[1] - expected.y) > 1e-3f ||
        std::fabs(v.position[2] - expected.z) > 1e-3f)
        return ::testing::AssertionFailure()
               << "(" << v.position[0] << ", " << v.position[1] << ", " << v.position[2] << ") is not ("
               << expected.x << ", " << expected.y << ", " << expected.z << ")";
    return ::testing::AssertionSuccess();
}

TEST_F(ParticlePixelTest, EachFixedOrientationLaysTheTurnedQuadInItsOwnPlane)
{
    // A quarter turn: the first corner lies along the up row, the second
    // against the right row.
    system.angleEmitter.Set(FloatEmitterFactory::CreateConstantEmitter(Math::PI / 2.0f));
    const Vector3 p(0.0f, 0.0f, 20.0f);
    struct Case
    {
        unsigned orientation;
        Vector3 right, up;
    };
    const Case cases[] = {{1, Vector3::Y_AXIS, Vector3::Z_AXIS},
                          {2, Vector3::Z_AXIS, Vector3::X_AXIS},
                          {3, Vector3::Y_AXIS, Vector3::X_AXIS}};
    ASSERT_NE(system.EmitParticles(1, nullptr), nullptr);
    for (const Case& c : cases)
    {
        system.particleOrientation = c.orientation;
        GXHostTakePrimitives();
        system.Render(nullptr);
        const std::vector<GXVertexRecord> corners = QuadCorners();
        ASSERT_EQ(corners.size(), 4u) << c.orientation;
        // For orientation 1, with up along Z, the four corners are (0, 0, 23), (0, -3, 20), (0, 0,
        // 17) and (0, 3, 20).
        EXPECT_TRUE(At(corners[0], p + c.up * 3.0f)) << c.orientation;
        EXPECT_TRUE(At(corners[1], p - c.right * 3.0f)) << c.orientation;
        EXPECT_TRUE(At(corners[2], p - c.up * 3.0f)) << c.orientation;
        EXPECT_TRUE(At(corners[3], p + c.right * 3.0f)) << c.orientation;
        // The coordinates belong to the corner's index, so the picture turns with the quad. They
        // compare exactly because 0 and 1 have exact float values.
        const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(corners[static_cast<size_t>(i)].texCoord[0][0], uv[i][0]) << i;
            EXPECT_EQ(corners[static_cast<size_t>(i)].texCoord[0][1], uv[i][1]) << i;
        }
    }
}

TEST_F(ParticlePixelTest, AnOverrideMovesTheQuadAndTheOpacityFactorScalesAlphaOrColourByTheBlend)
{
    system.particleOrientation = 1;
    FastParticle* p = system.EmitParticles(1, nullptr);
    ASSERT_NE(p, nullptr);
    const uint32_t born = system.GetParticleColor(*p);
    const Quaternion turn(Vector3::Y_AXIS, Math::PI / 2.0f);
    const Vector3 shift(5.0f, 6.0f, -7.0f);
    system.SetTransformationOverride(true, shift, turn);
    GXHostTakePrimitives();
    system.Render(nullptr);
    std::vector<GXVertexRecord> corners = QuadCorners();
    ASSERT_EQ(corners.size(), 4u);
    // The turn acts on the position about the origin and the shift is added afterwards; the other
    // order would turn the shift too.
    const Vector3 centre = turn * Vector3(0.0f, 0.0f, 20.0f) + shift;
    // Corners 0 and 2 lie along Y, which is the turn's own axis, so they follow the centre without
    // being turned themselves.
    EXPECT_TRUE(At(corners[0], centre + Vector3::Y_AXIS * 3.0f));
    EXPECT_TRUE(At(corners[2], centre - Vector3::Y_AXIS * 3.0f));
    EXPECT_EQ(corners[0].color[0], born) << "no opacity factor asked for";
    system.SetTransformationOverride(false, shift, turn);

    struct Case
    {
        int blendSrc;
        bool multiplier;
        bool windAlpha;
        // Alpha is the lowest byte and fractions are cut off: 255 * 0.25 = 63.75 gives 3F, 127 *
        // 0.25 = 31.75 gives 1F, and 255 * 0.75 * 0.5 = 95.6 gives 5F. Source alpha blending
        // scales the alpha, BLEND_ONE the three colours.
        uint32_t expected;
    };
    // "Color 1" is (255, 127, 255, 255); the factor is 0.25, or 0.75 times a
    // wind of 0.5 with the wind driving the opacity.
    const Case cases[] = {
        {RenderStates::BLEND_SOURCEALPHA, true, false, 0xFF7FFF3Fu},
        {RenderStates::BLEND_ONE, true, false, 0x3F1F3FFFu},
        {RenderStates::BLEND_SOURCEALPHA, false, true, 0xFF7FFF5Fu},
        {RenderStates::BLEND_SOURCEALPHA, false, false, 0xFF7FFFFFu},
    };
    FastParticleSystem::readWind = [](ParticleWind& wind) { wind.currentWindStrengthExp = 0.5f; };
    for (const Case& c : cases)
    {
        system.blendSrc = c.blendSrc;
        // The last case passes 0.75 with both switches off and expects full alpha: the value alone
        // has no effect.
        system.SetAlphaMultiplier(c.multiplier, c.multiplier ? 0.25f : 0.75f);
        system.SetFlag(FastParticleSystem::FLAG_WIND_ALPHA, c.windAlpha);
        GXHostTakePrimitives();
        system.Render(nullptr);
        corners = QuadCorners();
        ASSERT_EQ(corners.size(), 4u);
        for (const GXVertexRecord& corner : corners)
            EXPECT_EQ(corner.color[0], c.expected)
                << std::hex << corner.color[0] << " " << c.blendSrc << c.multiplier << c.windAlpha;
    }
    // The hook is static and shared by every system, so it is put back for later tests.
    FastParticleSystem::readWind = nullptr;
}

} // namespace
