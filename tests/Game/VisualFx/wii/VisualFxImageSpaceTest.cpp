// The image-space chain on the software pipe: its targets in the full-screen
// target's memory, what it copies and draws, the shake rumble, and the
// pixels of the bright pass, the desaturation and the bloom.
#include "Game/Cutscene/CutscenePlayer.h"
#include "Game/Input/ForceFeedback.h"
#include "Game/VisualFx/VisualFxImageSpace.h"
#include "Library/Graphics/RenderTarget.h"
#include "Library/Graphics/Texture.h"
#include "Library/Graphics/wii/TextureHandle.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Math/Random.h"
#include "Library/Util/FRect.h"
#include "Library/Util/IRect.h"
#include "tests/Library/Graphics/wii/PixelFixture.h"
#include "tests/Library/Main/SerializationFixtures.h"

#include <cmath>
#include <limits>
#include <vector>

namespace
{

using namespace pixels;

const unsigned char* BufferOf(const RenderTarget* target)
{
    const Texture* texture = target ? target->GetTexture() : nullptr;
    return texture ? static_cast<const TextureHandle*>(texture->handle)->buffer : nullptr;
}

class VisualFxImageSpaceTest : public PixelFixture
{
protected:
    void SetUp() override
    {
        PixelFixture::SetUp();
        fx.Init();
        fx.CreateRenderTargets();
        params = fx.GetParameters();
        ASSERT_NE(params, nullptr);
        // A level without bloom, no shake or blur.
        *params->local = ImageSpaceParameters::LocalParameters();
        params->global->maxShakeStrength = 0.0f;
        params->global->maxShakeOpacity = 1.0f;
        fx.ResetFaders();
        fx.saturation = Color::WHITE;
        fx.screenOffset = Vector2(0.0f, 0.0f);
        CutscenePlayer::Instance().state = CutscenePlayer::STATE_IDLE;
    }
    void TearDown() override
    {
        CutscenePlayer::Instance().state = CutscenePlayer::STATE_IDLE;
        ForceFeedback::Instance().ResetRumbles();
        ForceFeedback::Instance().rumbleConfigs.clear();
        fx.rumbleTurnedOn = fx.isShaking = false;
        fx.DestroyRenderTargets();
        fx.Exit();
        PixelFixture::TearDown();
    }

    // The frame drawn flat in one colour, the copy log emptied.
    static void FlatFrame(GXColor color)
    {
        GXHostFillEfb(color, 0xFFFFFF);
        GXHostTakeCopies();
    }

    // A rectangle of the frame in one opaque colour.
    static void Rect(float x, float y, float w, float h, const Color& color)
    {
        ::Render2d::Instance().RenderQuad(FRect(x, y, w, h), color);
    }

    // The chain inside the main program's 2D pass.
    void RunChain()
    {
        ::Render2d& render2d = ::Render2d::Instance();
        render2d.Begin(true);
        fx.Render2d();
        render2d.End();
    }

    VisualFxImageSpace& fx = VisualFxImageSpace::Instance();
    ImageSpaceParameters* params = nullptr;
};

TEST_F(VisualFxImageSpaceTest, TheInsideTargetsFollowOneAnotherAtTheirTiledSizes)
{
    // 640 x 456: the quarter's 114 rows and the eighth's 57 take whole tiles
    // of 4 rows (116 and 60), so the targets after them start later than
    // width x height x bytes would put them.
    ASSERT_TRUE(fx.areRenderTargetsCreated);
    const unsigned char* base = BufferOf(fx.fullScreenTarget);
    ASSERT_NE(base, nullptr);
    struct Case
    {
        const RenderTarget* target;
        ptrdiff_t offset;
        int width, height;
    };
    const Case cases[] = {
        {fx.luminanceTarget, 0, 320, 228},       {fx.bloomTarget, 72960, 320, 228},
        {fx.bloomTarget2, 145920, 160, 114},     {fx.bloomTarget3, 164480, 80, 57},
        {fx.waterRefractionTarget, 169280, 320, 228}, {fx.skydomeTarget, 315200, 320, 228},
        {fx.halfScreenTarget, 461120, 320, 228},
    };
    for (const Case& c : cases)
    {
        ASSERT_NE(BufferOf(c.target), nullptr) << c.offset;
        EXPECT_EQ(BufferOf(c.target) - base, c.offset);
        EXPECT_EQ(c.target->GetWidth(), c.width);
        EXPECT_EQ(c.target->GetHeight(), c.height);
    }
    // The motion-blur copy has memory of its own.
    const unsigned char* blur = BufferOf(fx.motionBlurTarget);
    ASSERT_NE(blur, nullptr);
    EXPECT_TRUE(blur < base || blur >= base + 640 * 456 * 4);
    EXPECT_EQ(fx.motionBlurTarget->GetTexture()->format, FORMAT_R5G6B5);

    // Once destroyed, the chain and the sky copy have nothing to copy into.
    fx.DestroyRenderTargets();
    EXPECT_FALSE(fx.areRenderTargetsCreated);
    EXPECT_EQ(fx.fullScreenTarget, nullptr);
    FlatFrame(GXColor{10, 20, 30, 255});
    RunChain();
    fx.OnBackgroundRendered();
    EXPECT_TRUE(GXHostTakeCopies().empty());
}

TEST_F(VisualFxImageSpaceTest, WithEveryFaderAtZeroTheFrameStillGoesToTheBlurCopyAndTheHdrPassRuns)
{
    const RenderTarget* const targets[] = {fx.motionBlurTarget, fx.luminanceTarget, fx.halfScreenTarget,
                                           fx.bloomTarget,      fx.bloomTarget2,    fx.bloomTarget3};
    auto copiesInto = [&] {
        const GXCopyRecords copies = GXHostTakeCopies();
        std::vector<int> counts;
        for (const RenderTarget* target : targets)
        {
            int n = 0;
            for (const GXCopyRecord& copy : copies)
                n += !copy.display && copy.destination == BufferOf(target);
            counts.push_back(n);
        }
        return counts;
    };
    FlatFrame(GXColor{10, 20, 30, 255});
    RunChain();
    // The blur copy and the HDR pass's grey copy; with every bloom level at
    // strength 0 nothing of the bloom would show, and its passes are left out.
    EXPECT_EQ(copiesInto(), (std::vector<int>{1, 1, 0, 0, 0, 0}));

    // One level with strength: the corner saved (no shake), each level
    // filled and blurred.
    params->local->bloomColor2 = Color(1.0f, 1.0f, 1.0f, 0.5f);
    fx.ResetFaders();
    FlatFrame(GXColor{10, 20, 30, 255});
    RunChain();
    EXPECT_EQ(copiesInto(), (std::vector<int>{1, 1, 1, 2, 2, 2}));

    params->local->enableHDR = false;
    FlatFrame(GXColor{10, 20, 30, 255});
    RunChain();
    const GXCopyRecords without = GXHostTakeCopies();
    ASSERT_EQ(without.size(), 1u) << "only the blur copy";
    EXPECT_EQ(without[0].destination, BufferOf(fx.motionBlurTarget));
}

TEST_F(VisualFxImageSpaceTest, ReadingEitherSettingsBlockPutsTheBloomFadersAtTheLevelsAlphasAtOnce)
{
    SerializationTest::StringFile level(
        "[LocalParameters] \"L\"\n{\n[HDR] \"L\"\n{\n\"Inner bloom color\" 1 1 1 0.4\n"
        "\"Middle bloom color\" 1 1 1 0.8\n\"Outer bloom color\" 1 1 1 0.6\n}\n}\n");
    {
        AsciiSerializer reader(&level, false);
        params->local->Serialize(&reader, "L");
    }
    Fader* faders[3] = {&fx.bloomAlpha1, &fx.bloomAlpha2, &fx.bloomAlpha3};
    const float alphas[3] = {0.4f, 0.8f, 0.6f};
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(faders[i]->GetValue(), alphas[i]) << "level block, bloom " << i + 1;
    // Moved meanwhile, they are put back by the global block too.
    for (Fader* fader : faders)
        fader->SetFade(0.0f);
    SerializationTest::StringFile global("[GlobalParameters] \"G\"\n{\n}\n");
    {
        AsciiSerializer reader(&global, false);
        params->global->Serialize(&reader, "G");
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(faders[i]->GetValue(), alphas[i]) << "global block, bloom " << i + 1;
}

TEST_F(VisualFxImageSpaceTest, APlayingVideoSkipsTheChainAndTheSkyCopy)
{
    CutscenePlayer::Instance().state = CutscenePlayer::STATE_PLAY_VIDEO;
    FlatFrame(GXColor{10, 20, 30, 255});
    GXHostTakePrimitives();
    RunChain();
    fx.OnBackgroundRendered();
    EXPECT_TRUE(GXHostTakeCopies().empty());
    EXPECT_TRUE(GXHostTakePrimitives().empty());
    CutscenePlayer::Instance().state = CutscenePlayer::STATE_IDLE;
    fx.OnBackgroundRendered();
    const GXCopyRecords sky = GXHostTakeCopies();
    ASSERT_EQ(sky.size(), 1u);
    EXPECT_EQ(sky[0].destination, BufferOf(fx.skydomeTarget));
    EXPECT_TRUE(sky[0].mipmap) << "at half size";
}

TEST_F(VisualFxImageSpaceTest, AFullyOpaqueShakeReplacesTheFrameWithTheShiftedCopy)
{
    // White left of x = 320, black right of it; a shake of 8 pixels to the
    // right moves the edge to 328. Half opacity mixes the two halves there;
    // opacity 0 draws nothing. Within 8: the copy is at half size.
    params->local->enableHDR = false;
    params->global->maxShakeStrength = 8.0f;
    params->local->shakeStrength.SetFade(8.0f);
    struct Case
    {
        float opacity;
        int expected; // at x = 324
    };
    for (const Case& c : {Case{1.0f, 255}, Case{0.5f, 128}, Case{0.0f, 0}})
    {
        SCOPED_TRACE(c.opacity);
        GXHostFillEfb(BLACK, 0xFFFFFF);
        Rect(0.0f, 0.0f, 320.0f, static_cast<float>(HEIGHT), Color::WHITE);
        params->local->shakeOpacity.SetFade(c.opacity);
        fx.screenOffset = Vector2(1.0f, 0.0f);
        RunChain();
        const GXColor at = Pixel(324, HEIGHT / 2);
        EXPECT_NEAR(at.r, c.expected, 8) << Describe(at);
        EXPECT_TRUE(Near(Pixel(400, HEIGHT / 2), BLACK, 0)) << Describe(Pixel(400, HEIGHT / 2));
        EXPECT_TRUE(Near(Pixel(200, HEIGHT / 2), WHITE, 0)) << Describe(Pixel(200, HEIGHT / 2));
    }
}

TEST_F(VisualFxImageSpaceTest, AShakeRunsTheRumbleHalfASecondOnAndHalfToOneAndAHalfOff)
{
    RumbleConfig config;
    config.name = "Screenshake";
    config.pulseSet = {{0.1f, 0.1f, 1.0f}};
    config.time = 1.0f;
    ForceFeedback::Instance().rumbleConfigs.push_back(config);
    params->global->maxShakeStrength = 2.0f;
    params->local->shakeStrength.SetFade(1.0f); // opacity 0: nothing drawn, the rumble all the same
    auto offTimes = [&](int seed) {
        Random::Seed(seed);
        fx.rumbleTurnedOn = fx.isShaking = false;
        std::vector<float> off;
        const float dt = 0.05f;
        bool was = false;
        float onFor = 0.0f;
        for (int frame = 0; frame < 200; ++frame)
        {
            fx.Update(dt);
            EXPECT_TRUE(fx.rumbleTurnedOn);
            if (fx.isShaking)
                onFor += dt;
            if (was && !fx.isShaking)
            {
                EXPECT_NEAR(onFor, 0.525f, 0.06f) << "on for 0.5 s (within a frame's step)";
                onFor = 0.0f;
                off.push_back(fx.screenShakeTimer);
            }
            was = fx.isShaking;
        }
        return off;
    };
    const std::vector<float> first = offTimes(11);
    ASSERT_GE(first.size(), 4u);
    for (float t : first)
    {
        EXPECT_GE(t, 0.5f);
        EXPECT_LE(t, 1.2f);
    }
    EXPECT_EQ(offTimes(11), first) << "seeded: the same pauses";
    EXPECT_GT(ForceFeedback::Instance().GetActiveRumbleCount(), 0);
    // No shake: the rumble stops.
    params->local->shakeStrength.SetFade(0.0f);
    fx.Update(0.05f);
    EXPECT_FALSE(fx.rumbleTurnedOn);
    GXHostFillEfb(BLACK, 0xFFFFFF);
}

TEST_F(VisualFxImageSpaceTest, EachFrameTheShakeDirectionTakesTwoFreshNumbersXFirst)
{
    for (int frame = 0; frame < 2; ++frame)
    {
        Random::Seed(20 + frame);
        const float r1 = Random::Unit();
        const float r2 = Random::Unit();
        ASSERT_NE(r1, r2);
        Random::Seed(20 + frame);
        fx.Update(0.05f);
        EXPECT_FLOAT_EQ(fx.screenOffset.x, 2.0f * (r1 - 0.5f)) << frame;
        EXPECT_FLOAT_EQ(fx.screenOffset.y, 2.0f * (r2 - 0.5f)) << frame;
    }
}

// The chain's copies in order, each from its own rectangle and halved only
// where it shrinks, none clearing what it copies: the third bloom level is
// filled from the second's corner, not the first's. The blur passes draw
// each level at its size with taps of half, one and a half and two of its
// texels; the composite weighs each level by its own colour and strength.
TEST_F(VisualFxImageSpaceTest, EachBloomLevelIsFilledFromTheOneBeforeAndBlurredAtItsOwnTexels)
{
    params->local->bloomColor1 = Color(1.0f, 0.5f, 0.25f, 0.8f);
    params->local->bloomColor2 = Color(0.2f, 0.6f, 1.0f, 0.5f);
    params->local->bloomColor3 = Color(1.0f, 1.0f, 0.0f, 0.25f);
    fx.ResetFaders();
    FlatFrame(GXColor{10, 20, 30, 255});
    GXHostTakePrimitives();
    RunChain();
    struct Copy
    {
        const RenderTarget* target;
        uint16_t width, height;
        bool halved;
    };
    const Copy expected[] = {
        {fx.motionBlurTarget, 640, 456, true}, {fx.luminanceTarget, 640, 456, true},
        {fx.halfScreenTarget, 320, 228, false}, {fx.bloomTarget, 320, 228, false},
        {fx.bloomTarget, 320, 228, false},      {fx.bloomTarget2, 320, 228, true},
        {fx.bloomTarget2, 160, 114, false},     {fx.bloomTarget3, 160, 114, true},
        {fx.bloomTarget3, 80, 57, false},
    };
    const GXCopyRecords copies = GXHostTakeCopies();
    ASSERT_EQ(copies.size(), std::size(expected));
    for (size_t i = 0; i < copies.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(copies[i].destination, BufferOf(expected[i].target));
        EXPECT_EQ(copies[i].source[0], 0);
        EXPECT_EQ(copies[i].source[1], 0);
        EXPECT_EQ(copies[i].source[2], expected[i].width);
        EXPECT_EQ(copies[i].source[3], expected[i].height);
        EXPECT_EQ(copies[i].mipmap, expected[i].halved);
        EXPECT_FALSE(copies[i].clear);
    }

    // The blurred quads: four taps a corner, about the corner's own place.
    struct Blur
    {
        float width, height, texels;
    };
    const Blur blurs[] = {{320, 228, 0.5f}, {160, 114, 1.5f}, {80, 57, 2.0f}};
    std::vector<GXPrimitiveRecord> blurred;
    for (const GXPrimitiveRecord& primitive : GXHostTakePrimitives())
        if (primitive.vertices.size() == 4 && primitive.vertices[0].texCoord[0][0] < 0.0f)
            blurred.push_back(primitive);
    ASSERT_EQ(blurred.size(), 3u);
    for (size_t level = 0; level < 3; ++level)
    {
        SCOPED_TRACE(level);
        const Blur& b = blurs[level];
        const float du = b.texels / b.width, dv = b.texels / b.height;
        const GXVertexRecord& far = blurred[level].vertices[2];
        EXPECT_FLOAT_EQ(far.position[0], b.width);
        EXPECT_FLOAT_EQ(far.position[1], b.height);
        const GXVertexRecord& origin = blurred[level].vertices[0];
        const float taps[4][2] = {{-du, -dv}, {du, -dv}, {du, dv}, {-du, dv}};
        for (int tap = 0; tap < 4; ++tap)
        {
            EXPECT_NEAR(origin.texCoord[tap][0], taps[tap][0], 1e-6f) << tap;
            EXPECT_NEAR(origin.texCoord[tap][1], taps[tap][1], 1e-6f) << tap;
        }
    }

    // A red frame is all bright: each level alone adds its colour times its
    // strength to the green and blue the frame lacks.
    const Color colours[3] = {params->local->bloomColor1, params->local->bloomColor2, params->local->bloomColor3};
    const GXColor added[3] = {{255, 102, 51, 255}, {255, 76, 127, 255}, {255, 63, 0, 255}};
    for (int level = 0; level < 3; ++level)
    {
        Color* bloom[3] = {&params->local->bloomColor1, &params->local->bloomColor2, &params->local->bloomColor3};
        for (int other = 0; other < 3; ++other)
        {
            *bloom[other] = colours[other];
            if (other != level)
                bloom[other]->alpha = 0.0f;
        }
        fx.ResetFaders();
        FlatFrame(GXColor{255, 0, 0, 255});
        RunChain();
        EXPECT_TRUE(Near(Pixel(500, 400), added[level], 1)) << level << ": " << Describe(Pixel(500, 400));
    }
}

TEST_F(VisualFxImageSpaceTest, TheBrightPassKeepsWhatIsAboveTheThresholdRaisedToTheEighth)
{
    // Grey 200 at threshold 100/255: (200/255)^8 = 0.143, 36 within 2; grey
    // 90 is below: black. A threshold above 1 from a file is 255 in the
    // register, not a wrapped value: even white stays black.
    struct Case
    {
        float threshold;
        int left, right;     // the frame's grey left and right of x = 320
        int leftOut, rightOut; // in the corner, at x = 80 and 240
        int tolerance;
    };
    const Case cases[] = {
        {100.0f / 255.0f, 200, 90, 36, 0, 2},
        {2.0f, 255, 255, 0, 0, 0},
        {std::numeric_limits<float>::quiet_NaN(), 255, 0, 255, 0, 0}, // NaN as 0: all but black passes
        {0.0f, 255, 0, 255, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.threshold);
        const auto grey = [](int v) { return GXColor{uint8_t(v), uint8_t(v), uint8_t(v), 255}; };
        GXHostFillEfb(grey(c.right), 0xFFFFFF);
        const float left = static_cast<float>(c.left) / 255.0f;
        Rect(0.0f, 0.0f, 320.0f, static_cast<float>(HEIGHT), Color(left, left, left, 1.0f));
        params->local->bloomThreshold = c.threshold;
        GraphicsManager::Instance().CopyToRenderTarget(fx.luminanceTarget, IRect(0, 0, WIDTH, HEIGHT),
                                                       Vector2(0.0f, 0.0f), false, false, Color::WHITE);
        // As the chain draws it: unblended.
        ::Render2d::Instance().Begin(true);
        RenderStatesBuffer unblended;
        unblended.Set(RenderStates::ALPHA_BLENDING, 0);
        fx.HdrBrightPass();
        unblended.Reset();
        ::Render2d::Instance().End();
        EXPECT_TRUE(Near(Pixel(80, 100), grey(c.leftOut), c.tolerance)) << Describe(Pixel(80, 100));
        EXPECT_TRUE(Near(Pixel(240, 100), grey(c.rightOut), c.tolerance)) << Describe(Pixel(240, 100));
    }
}

TEST_F(VisualFxImageSpaceTest, SaturationMixesTheTintedGreyOfRedIntoTheFrame)
{
    // The grey copy keeps red: (200, 100, 50) is grey 200, tinted by (1,
    // 0.5, 1) and kept 0: (200, 100, 200), within 2, the corner too. Alpha 1
    // skips the draw: the frame exactly as it was.
    struct Case
    {
        Color saturation;
        GXColor expected;
        int tolerance;
    };
    const Case cases[] = {
        {Color(1.0f, 0.5f, 1.0f, 0.0f), {200, 100, 200, 255}, 2},
        {Color(1.0f, 0.5f, 1.0f, 1.0f), {200, 100, 50, 255}, 0},
        {Color(1.0f, 1.0f, 1.0f, 0.5f), {200, 150, 125, 255}, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Describe(c.expected));
        FlatFrame(GXColor{200, 100, 50, 255});
        fx.saturation = c.saturation;
        RunChain();
        for (const auto& [x, y] : {std::pair{500, 400}, std::pair{100, 100}})
            EXPECT_TRUE(Near(Pixel(x, y), c.expected, c.tolerance)) << x << ", " << y << ": " << Describe(Pixel(x, y));
    }
}

TEST_F(VisualFxImageSpaceTest, TheCornerComesBackAsItWasAndBloomOnlyAdds)
{
    // A picture with detail in the corner and a bright patch outside it.
    // The corner's patches are dim in red (the grey the bright pass reads).
    auto draw = [] {
        GXHostFillEfb(GXColor{30, 40, 50, 255}, 0xFFFFFF);
        Rect(20.0f, 20.0f, 60.0f, 30.0f, Color(0.35f, 0.2f, 0.1f, 1.0f));
        Rect(150.0f, 90.0f, 17.0f, 41.0f, Color(0.1f, 0.7f, 0.3f, 1.0f));
        Rect(400.0f, 300.0f, 64.0f, 64.0f, Color::WHITE);
        GXHostTakeCopies();
    };
    draw();
    const std::vector<GXColor> before = Frame();
    RunChain();
    const std::vector<GXColor> plain = Frame();
    size_t changed = 0;
    for (size_t i = 0; i < before.size(); ++i)
        changed += !Near(before[i], plain[i], 0);
    EXPECT_EQ(changed, 0u) << "bloom alphas 0 add nothing; the corner is restored exactly";

    params->local->bloomColor1 = Color(1.0f, 1.0f, 1.0f, 1.0f);
    params->local->bloomColor3 = Color(1.0f, 0.0f, 0.0f, 1.0f);
    fx.ResetFaders();
    draw();
    RunChain();
    const std::vector<GXColor> bloomed = Frame();
    size_t darker = 0, brighter = 0;
    for (size_t i = 0; i < before.size(); ++i)
    {
        darker += bloomed[i].r < before[i].r || bloomed[i].g < before[i].g || bloomed[i].b < before[i].b;
        brighter += bloomed[i].r > before[i].r;
    }
    EXPECT_EQ(darker, 0u) << "bloom only adds";
    EXPECT_GT(brighter, 64u * 64u) << "around the white patch";
    // Far from the patch nothing bright: the corner's detail as it was.
    EXPECT_TRUE(Near(Pixel(40, 30), before[30 * WIDTH + 40], 0)) << Describe(Pixel(40, 30));
    EXPECT_TRUE(Near(Pixel(158, 100), before[100 * WIDTH + 158], 0)) << Describe(Pixel(158, 100));
    // Just outside the patch the outer level (red) reaches further than the inner.
    const GXColor edge = Pixel(400 + 64 + 12, 332);
    EXPECT_GT(edge.r, before[332 * WIDTH + 476].r) << Describe(edge);
}

} // namespace
