// A particle element drawn on the software pipe, in its pass or queued for another.
#include "Library/GameElements/GeParticleSystem.h"

#include "Library/Graphics/Texture.h"
#include "Library/Graphics/wii/TextureHandle.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/ParticleSystem/Emitter/FloatEmitterFactory.h"
#include "Library/ParticleSystem/Emitter/VectorEmitterFactory.h"
#include "Library/ParticleSystem/FastParticleSystem.h"
#include "tests/Library/GameElements/ParticleHooks.h"
#include "tests/Library/Graphics/wii/PixelFixture.h"

#include <vector>

namespace
{

using namespace pixels;


// Draws one white particle over a cleared black frame in each test, so the centre pixel alone
// tells whether the element rendered and how strongly. The tests steer Render through shared
// values in ParticleHooks (fade amount, pass flag, queue), which SetUp installs and TearDown
// removes.
class GeParticleSystemDrawTest : public PixelFixture
{
protected:
    void SetUp() override
    {
        PixelFixture::SetUp();
        ParticleHooks::Install();
        // Every byte is 255, so the texture adds no tint and the grey that is drawn depends on the
        // alpha alone.
        std::vector<uint8_t> white(8 * 8 * 4, 255);
        ASSERT_TRUE(GXHostEncodeTexture(white.data(), 8, 8, GX_TF_RGBA8, handle.buffer, handle.CalcTotalBytes()));
        texture.handle = &handle;
        // One white particle straight ahead of the start-up camera.
        FastParticleSystem* s = element.GetParticleSystem();
        s->numParticles = 4;
        // Zero gravity and constant emitters give the same particle in each run.
        s->gravity = Vector3::ZERO;
        s->lifeTimeEmitter.Set(FloatEmitterFactory::CreateConstantEmitter(10.0f));
        s->sizeEmitter.Set(FloatEmitterFactory::CreateConstantEmitter(3.0f));
        s->positionEmitter.Set(VectorEmitterFactory::CreatePointEmitter(Vector3(0.0f, 0.0f, 20.0f)));
        Color colors[4] = {Color::WHITE, Color::WHITE, Color::WHITE, Color::WHITE};
        s->Create(String(), colors, 0.1f, 0.1f);
        texture.AddReference(); // the system's
        s->texture = &texture;
        s->EmitParticles(1, nullptr);
        // Cleared last, with the 24-bit depth at its maximum, so a centre pixel that isn't black
        // later comes from the test's own Render.
        GXHostFillEfb(BLACK, 0xFFFFFF);
    }
    void TearDown() override
    {
        // The system goes first, while its texture and the hooks are still in place.
        element.GetParticleSystem()->Destroy();
        texture.handle = nullptr; // the handle is the test's
        ParticleHooks::Remove();
        PixelFixture::TearDown();
    }

    // Tolerance 0 counts the slightest change from black. The result stays true after a draw until
    // the frame is filled again.
    static bool Drawn() { return !Near(Pixel(WIDTH / 2, HEIGHT / 2), BLACK, 0); }

    TextureHandle handle{8, 8, FORMAT_A8R8G8B8, 1, true};
    Texture texture{"particle", 8, 8};
    GeParticleSystem element;
};

TEST_F(GeParticleSystemDrawTest, SenseModeAlphaDrawsNothingWhileTheSensingViewIsOut)
{
    element.useSenseModeAlpha = true;
    element.Render();
    EXPECT_FALSE(Drawn());
    ParticleHooks::fadeAmount = 0.5f;
    element.Render();
    EXPECT_TRUE(Drawn());
    FastParticleSystem* s = element.GetParticleSystem();
    EXPECT_TRUE(s->HasFlag(FastParticleSystem::FLAG_ALPHA_MULTIPLIER));
    EXPECT_EQ(s->alphaMultiplier.ToFloat(), 0.5f);
    // Half the white over black.
    EXPECT_TRUE(Near(Pixel(WIDTH / 2, HEIGHT / 2), GXColor{127, 127, 127, 255}, 2))
        << Describe(Pixel(WIDTH / 2, HEIGHT / 2));
    // Barely in the sensing view: barely visible, but drawn.
    GXHostFillEfb(BLACK, 0xFFFFFF);
    ParticleHooks::fadeAmount = 0.125f;
    element.Render();
    EXPECT_EQ(s->alphaMultiplier.ToFloat(), 0.125f);
    // 0.125 x 255 is about 31.9, hence 32. The refill before this draw matters, as the 127 grey of
    // the first would otherwise lie under it.
    EXPECT_TRUE(Near(Pixel(WIDTH / 2, HEIGHT / 2), GXColor{32, 32, 32, 255}, 2))
        << Describe(Pixel(WIDTH / 2, HEIGHT / 2));
}

TEST_F(GeParticleSystemDrawTest, ANonNormalModeQueuesOnceAndDrawsInItsPass)
{
    element.renderMode = GeParticleSystem::RENDER_AFTER_DESATURATION;
    element.Render();
    // Asserted rather than expected, because the next lines index the first entry.
    ASSERT_EQ(ParticleHooks::queued.size(), 1u);
    EXPECT_EQ(ParticleHooks::queued[0].element, &element);
    EXPECT_EQ(ParticleHooks::queued[0].mode, GeParticleSystem::RENDER_AFTER_DESATURATION);
    EXPECT_FALSE(Drawn());
    // The pass comes back with its flag set: the element draws instead of queueing again.
    ParticleHooks::inEnemyPass = true;
    element.Render();
    // The mode is unchanged and the queue still holds one entry, so it was the pass flag that
    // switched Render from queueing to drawing.
    EXPECT_EQ(ParticleHooks::queued.size(), 1u);
    EXPECT_TRUE(Drawn());
}

} // namespace
