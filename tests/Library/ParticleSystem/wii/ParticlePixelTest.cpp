// Particles drawn on the software pipe: a live particle's quad shows its
// colour-table colour times its texture.
#include "Library/Graphics/Texture.h"
#include "Library/Graphics/wii/TextureHandle.h"
#include "Library/ParticleSystem/Emitter/FloatEmitterFactory.h"
#include "Library/ParticleSystem/Emitter/VectorEmitterFactory.h"
#include "Library/ParticleSystem/FastParticleSystem.h"
#include "tests/Library/Graphics/wii/PixelFixture.h"

#include <vector>

namespace
{

using namespace pixels;

class ParticlePixelTest : public PixelFixture
{
protected:
    void SetUp() override
    {
        PixelFixture::SetUp();
        std::vector<uint8_t> texels;
        for (int i = 0; i < 8 * 8; ++i)
            texels.insert(texels.end(), {128, 255, 64, 255});
        ASSERT_TRUE(GXHostEncodeTexture(texels.data(), 8, 8, GX_TF_RGBA8, handle.buffer, handle.CalcTotalBytes()));
        texture.handle = &handle;
        // Straight ahead of the start-up camera, a particle 3 units from its centre to its corners.
        system.numParticles = 4;
        system.gravity = Vector3::ZERO;
        system.lifeTimeEmitter.Set(FloatEmitterFactory::CreateConstantEmitter(10.0f));
        system.sizeEmitter.Set(FloatEmitterFactory::CreateConstantEmitter(3.0f));
        system.positionEmitter.Set(VectorEmitterFactory::CreatePointEmitter(Vector3(0.0f, 0.0f, 20.0f)));
        Color colors[4] = {Color(1.0f, 0.5f, 1.0f, 1.0f), Color::WHITE, Color::WHITE, Color::WHITE};
        system.Create(String(), colors, 0.1f, 0.1f);
        texture.AddReference(); // the system's
        system.texture = &texture;
        GXHostFillEfb(BLACK, 0xFFFFFF);
    }
    void TearDown() override
    {
        system.Destroy();
        texture.handle = nullptr; // the handle is the test's
        PixelFixture::TearDown();
    }

    TextureHandle handle{8, 8, FORMAT_A8R8G8B8, 1, true};
    Texture texture{"particle", 8, 8};
    FastParticleSystem system;
};

TEST_F(ParticlePixelTest, ALiveParticleShowsItsTableColourTimesItsTexture)
{
    ASSERT_NE(system.EmitParticles(1, nullptr), nullptr);
    system.Render(nullptr);
    // (255, 128, 255) x (128, 255, 64): within 2 for the pipe's 8-bit products.
    const GXColor expected{128, 128, 64, 255};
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
    system.SetFlag(FastParticleSystem::FLAG_PRESET, false);
    system.ClearParticles();
    system.DoRender(Matrix4::IDENTITY, nullptr);
    EXPECT_TRUE(Near(Pixel(WIDTH / 2, HEIGHT / 2), BLACK, 0));
}

TEST_F(ParticlePixelTest, AZeroAlphaMultiplierHidesTheParticle)
{
    ASSERT_NE(system.EmitParticles(1, nullptr), nullptr);
    system.SetAlphaMultiplier(true, 0.0f);
    system.Render(nullptr);
    EXPECT_TRUE(Near(Pixel(WIDTH / 2, HEIGHT / 2), BLACK, 0));
    system.SetAlphaMultiplier(false, 1.0f);
    system.Render(nullptr);
    EXPECT_FALSE(Near(Pixel(WIDTH / 2, HEIGHT / 2), BLACK, 0));
}

TEST_F(ParticlePixelTest, OrientationFourWithoutAParentKeepsTheMatrix)
{
    ASSERT_NE(system.EmitParticles(1, nullptr), nullptr);
    const Matrix3 kept(0, 0, 1, 0, 1, 0, -1, 0, 0);
    system.viewRotation = kept;
    system.particleOrientation = 4;
    system.Render(nullptr);
    EXPECT_EQ(system.viewRotation, kept);
    system.particleOrientation = 1;
    system.Render(nullptr);
    EXPECT_EQ(system.viewRotation, Matrix3(0, 1, 0, 0, 0, 1, 1, 0, 0));
}

} // namespace
