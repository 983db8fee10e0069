// The two screen faders: the flash's states and timing, what each draws over
// the picture on the software pipe.
#include "Game/VisualFx/ScreenFader.h"
#include "Game/VisualFx/ScriptableScreenFader.h"
#include "tests/Library/Graphics/wii/PixelFixture.h"

#include <cfloat>
#include <utility>

namespace
{

using namespace pixels;

// Drives the two full screen faders and reads back their opacity, flash state, quads and pixels.
// Alpha is the picture's visibility: 1 is clear and 0 fully covered. Update moves fades and
// flashes on, and Render2d draws what they have come to. Both faders are singletons shared with
// other tests, so each test starts from clear faders and leaves them clear at its end.
class ScreenFaderTest : public PixelFixture
{
protected:
    void SetUp() override
    {
        PixelFixture::SetUp();
        fader.SetAlpha(1.0f);
        scriptable.SetAlpha(1.0f);
        scriptable.SetFadeColor(Color::BLACK);
    }
    void TearDown() override
    {
        // The singletons outlive the test: leave them clear and without a flash.
        fader.SetAlpha(1.0f);
        // A flash moves on by at most one state per update, because the time left over is dropped.
        // One long step would not end it, so the loop steps until it is over.
        while (fader.GetFlashState() != FullScreenFader::FLASH_NONE)
            fader.Update(1.0f);
        scriptable.SetAlpha(1.0f);
        PixelFixture::TearDown();
    }
    // The primitives one draw of the fader sent.
    template <class F> size_t QuadsOf(F& f)
    {
        GXHostTakePrimitives();
        f.Render2d();
        return GXHostTakePrimitives().size();
    }

    ScreenFader& fader = ScreenFader::Instance();
    ScriptableScreenFader& scriptable = ScriptableScreenFader::Instance();
};

TEST_F(ScreenFaderTest, AClearFaderDrawsNothingAndTheSmallestCoverDrawsAQuad)
{
    EXPECT_EQ(QuadsOf(fader), 0u);
    fader.SetAlpha(0.999f);
    EXPECT_EQ(QuadsOf(fader), 1u);
    // Half the epsilon below 1 is still a float of its own, just under 1. That no quad is sent
    // shows the test for clear has a tolerance and is not plain equality.
    fader.SetAlpha(1.0f - FLT_EPSILON / 2.0f);
    EXPECT_EQ(QuadsOf(fader), 0u) << "within the float epsilon of clear";
}

TEST_F(ScreenFaderTest, AFadeMovesTheVisibilityOverItsTime)
{
    fader.Fade(0.0f, 2.0f);
    fader.Update(0.5f);
    EXPECT_FLOAT_EQ(fader.GetAlpha(), 0.75f);
    fader.Update(2.0f);
    EXPECT_FLOAT_EQ(fader.GetAlpha(), 0.0f);
    fader.Fade(1.0f, 0.0f);
    EXPECT_FLOAT_EQ(fader.GetAlpha(), 1.0f) << "no time: at once";
}

TEST_F(ScreenFaderTest, AFlashRisesStaysAndFallsEachStateStartingAtItsFullLength)
{
    fader.DoScreenFlash(0.5f, 0.25f, 1.0f, Color(1.0f, 1.0f, 1.0f, 0.6f));
    EXPECT_EQ(fader.GetFlashState(), FullScreenFader::FLASH_FADEIN);
    fader.Update(0.25f);
    EXPECT_NEAR(fader.GetFlashOpacity(), 0.3f, 1e-6f);
    fader.Update(0.3f); // past the rise: the overshoot is dropped
    EXPECT_EQ(fader.GetFlashState(), FullScreenFader::FLASH_STAY);
    EXPECT_FLOAT_EQ(fader.GetFlashOpacity(), 0.6f);
    fader.Update(0.2f);
    EXPECT_EQ(fader.GetFlashState(), FullScreenFader::FLASH_STAY);
    fader.Update(0.1f);
    EXPECT_EQ(fader.GetFlashState(), FullScreenFader::FLASH_FADEOUT);
    // The fall starts with its full second however far the stay was overrun, so half a second
    // leaves half of 0.6.
    fader.Update(0.5f);
    EXPECT_NEAR(fader.GetFlashOpacity(), 0.3f, 1e-6f);
    fader.Update(0.6f);
    EXPECT_EQ(fader.GetFlashState(), FullScreenFader::FLASH_NONE);
    EXPECT_FLOAT_EQ(fader.GetFlashOpacity(), 0.0f);
    EXPECT_EQ(QuadsOf(fader), 0u);
}

TEST_F(ScreenFaderTest, AFlashStateLastsUntilItsTimerFallsBelowZero)
{
    fader.DoScreenFlash(0.5f, 0.25f, 0.125f, Color(1.0f, 1.0f, 1.0f, 0.6f));
    fader.Update(0.5f); // down to zero, not below
    EXPECT_EQ(fader.GetFlashState(), FullScreenFader::FLASH_FADEIN);
    fader.Update(0.001f);
    EXPECT_EQ(fader.GetFlashState(), FullScreenFader::FLASH_STAY);
    fader.Update(0.25f);
    EXPECT_EQ(fader.GetFlashState(), FullScreenFader::FLASH_STAY);
    fader.Update(0.001f);
    EXPECT_EQ(fader.GetFlashState(), FullScreenFader::FLASH_FADEOUT);
    fader.Update(0.125f);
    EXPECT_EQ(fader.GetFlashState(), FullScreenFader::FLASH_FADEOUT);
    // The quad depends on the flash's state and not on its opacity, so it is sent until the state
    // is back at none.
    EXPECT_EQ(QuadsOf(fader), 1u); // the flash quad, even at no opacity
    fader.Update(0.001f);
    EXPECT_EQ(fader.GetFlashState(), FullScreenFader::FLASH_NONE);
}

TEST_F(ScreenFaderTest, AFlashWithoutARiseIsFullAtOnceAndStaysFromTheNextUpdate)
{
    fader.DoScreenFlash(0.0f, 0.2f, 0.4f, Color(1.0f, 0.0f, 0.0f, 0.8f));
    EXPECT_FLOAT_EQ(fader.GetFlashOpacity(), 0.8f);
    EXPECT_EQ(fader.GetFlashState(), FullScreenFader::FLASH_FADEIN);
    fader.Update(1.0f / 30.0f);
    EXPECT_EQ(fader.GetFlashState(), FullScreenFader::FLASH_STAY);
}

TEST_F(ScreenFaderTest, AWhiteFlashShowsOverABlackFade)
{
    // The picture starts in a colour that is neither black nor white, so both results must come
    // from the fader. The white read later also shows that the flash is drawn after the fade.
    GXHostFillEfb(GXColor{40, 80, 120, 255}, 0xFFFFFF);
    fader.SetAlpha(0.0f);
    fader.Render2d();
    EXPECT_TRUE(Near(Pixel(WIDTH / 2, HEIGHT / 2), BLACK, 0)) << Describe(Pixel(WIDTH / 2, HEIGHT / 2));
    fader.DoScreenFlash(0.0f, 1.0f, 1.0f, Color(1.0f, 1.0f, 1.0f, 1.0f));
    fader.Render2d();
    for (const auto& [x, y] : {std::pair{2, 2}, std::pair{WIDTH / 2, HEIGHT / 2}, std::pair{WIDTH - 3, HEIGHT - 3}})
        EXPECT_TRUE(Near(Pixel(x, y), WHITE, 0)) << x << ", " << y << ": " << Describe(Pixel(x, y));
}

TEST_F(ScreenFaderTest, TheScriptedFaderCoversInItsColourAndNeverFlashes)
{
    GXHostFillEfb(BLACK, 0xFFFFFF);
    scriptable.SetFadeColor(Color(0.0f, 1.0f, 0.0f, 1.0f));
    scriptable.SetAlpha(0.0f);
    scriptable.Render2d();
    EXPECT_TRUE(Near(Pixel(WIDTH / 2, HEIGHT / 2), (GXColor{0, 255, 0, 255}), 0))
        << Describe(Pixel(WIDTH / 2, HEIGHT / 2));
    // A quarter clear: three quarters of the colour over the picture.
    GXHostFillEfb(BLACK, 0xFFFFFF);
    scriptable.SetAlpha(0.25f);
    scriptable.Render2d();
    // Three quarters of 255 is 191.25; the tolerance of 2 allows for rounding in the blend.
    EXPECT_TRUE(Near(Pixel(WIDTH / 2, HEIGHT / 2), (GXColor{0, 191, 0, 255}), 2))
        << Describe(Pixel(WIDTH / 2, HEIGHT / 2));
    EXPECT_EQ(scriptable.GetFlashState(), FullScreenFader::FLASH_NONE);
}

} // namespace
