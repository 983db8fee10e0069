// The ghost, aura and blend techniques on the software pipe: the copy of
// the frame they mix over, its distortion, their constants within the
// pipe's registers, and their depth options.
#include "Game/VisualFx/Shaders/AuraShader.h"
#include "Game/VisualFx/Shaders/BlendShader.h"
#include "Game/VisualFx/Shaders/GhostShader.h"
#include "Game/VisualFx/VisualFxImageSpace.h"
#include "Game/VisualFx/VisualFxSensing.h"
#include "Library/Graphics/3d/AttributeStream.h"
#include "Library/Graphics/3d/Mesh.h"
#include "Library/Graphics/3d/VertexDescriptor.h"
#include "Library/Graphics/RenderTarget.h"
#include "Library/Graphics/Texture.h"
#include "Library/Graphics/wii/TextureHandle.h"
#include "tests/Game/VisualFx/Shaders/wii/TechniqueFixture.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace pixels;
using namespace techniques;
using R = RenderStates;

// Draws the ghost, aura and blend techniques over a known two-colour frame and checks both the
// pixels and the pipe state they leave. A test fetches a registered technique, feeds it a
// parameter text through Configure, then either draws a quad through Draw or calls Begin,
// PreRender, PostRender and End by hand to look at the state between the steps. The ghost's global
// factors and the sensing fade are shared by the whole process, so both SetUp and TearDown put
// them back to neutral. Tests that draw repeatedly repaint the frame first, because each draw
// mixes over what is already there.
class ScreenCopyShadersTest : public TechniqueFixture
{
protected:
    // The base comes first because PaintFrame draws through the graphics device and relies on the
    // screen camera the base sets.
    void SetUp() override
    {
        TechniqueFixture::SetUp();
        GhostShader::SetGlobalFactors(1.0f, 1.0f, 1.0f);
        VisualFxSensing::Instance().fadeAmount = 0.0f;
        PaintFrame();
    }
    // The shared factors go back to neutral before the base destroys the techniques and the pipe,
    // so the next test starts from known values.
    void TearDown() override
    {
        GhostShader::SetGlobalFactors(1.0f, 1.0f, 1.0f);
        VisualFxSensing::Instance().fadeAmount = 0.0f;
        TechniqueFixture::TearDown();
    }
    // The frame the techniques copy: black above row 228, white below, all
    // at the farthest depth.
    static void PaintFrame()
    {
        // The fill sets colour and depth together. The region painted afterwards changes the
        // colour only, so the lower half keeps the farthest depth too.
        GXHostFillEfb(BLACK, 0xFFFFFF);
        GraphicsManager& graphics = GraphicsManager::Instance();
        graphics.renderDevice->SetClearFlags(true, false);
        graphics.ColorRegion(IRect(0, HEIGHT / 2, WIDTH, HEIGHT / 2), Color::WHITE);
    }
    template <class T> T* Get(const char* name) { return GetTechnique<T>(name); }
    static void Draw(Technique& technique, Mesh& mesh, Texture* texture)
    {
        // The one-element list puts the texture at stage 0, where the techniques expect the
        // material's own texture.
        TechniqueFixture::Draw(technique, mesh, {texture});
    }
};

TEST_F(ScreenCopyShadersTest, TheThreeAreRegisteredSortedAndKnowTheirParameters)
{
    for (const char* name : {"GhostShader", "AuraShader", "BlendShader"})
    {
        Technique* technique = Technique::GetTechnique(name);
        ASSERT_NE(technique, nullptr) << name;
        EXPECT_TRUE(technique->NeedsAlphaSorting()) << name;
        EXPECT_GE(technique->parameters.FindParameterByName("DistortFactor"), 0) << name;
    }
    BlendShader* blend = Get<BlendShader>("BlendShader");
    ASSERT_NE(blend, nullptr);
    // The position of a name in this list is the index the technique must give it. The loop's
    // bound of 7 is written by hand, so a name added here is compared only once the bound grows
    // with it.
    const char* names[] = {"Color", "DistortFactor", "MaxOpacity", "ZTest", "ZWrite", "Desaturation", "Alpha Test"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(blend->parameters.FindParameterByName(names[i]), i) << names[i];
    // The default opacity is the byte 128, so 128 / 255 = 0.50196 and not exactly one half.
    EXPECT_NEAR(blend->parameters.GetColor(BlendShader::COLOR).alpha, 128.0f / 255.0f, 1e-6f);
    AuraShader* aura = Get<AuraShader>("AuraShader");
    ASSERT_NE(aura, nullptr);
    EXPECT_EQ(aura->parameters.FindParameterByName("Opacity"), AuraShader::OPACITY);
    GhostShader* ghost = Get<GhostShader>("GhostShader");
    ASSERT_NE(ghost, nullptr);
    // Compares addresses: the ghost must hand out its own light, not a copy or a shared one.
    EXPECT_EQ(ghost->GetLight(), &ghost->light);
    // A new instance shows the constructor's defaults, whatever the registered one has been given.
    const GhostShader fresh;
    const Color color = fresh.parameters.GetColor(GhostShader::COLOR);
    EXPECT_EQ(color.red, 1.0f);
    EXPECT_EQ(color.green, 1.0f);
    EXPECT_EQ(color.blue, 1.0f);
    EXPECT_NEAR(color.alpha, 128.0f / 255.0f, 1e-6f) << "half opaque";
}

TEST_F(ScreenCopyShadersTest, ComputeFactorsFollowTheFadeAndTheSensingView)
{
    struct Case
    {
        float fade, sensing, alpha, second;
    };
    // The second factor is 0.6 of the first: 0.9 x 0.6 = 0.54 and 0.4 x 0.6 = 0.24. With a full
    // fade the sensing view adds nothing; it counts only in the case where the fade is 0.
    for (const Case& c : {Case{1.0f, 0.0f, 0.9f, 0.54f}, Case{1.0f, 1.0f, 0.9f, 0.54f}, Case{0.0f, 1.0f, 0.4f, 0.24f},
                          Case{0.0f, 0.0f, 0.0f, 0.0f}})
    {
        VisualFxSensing::Instance().fadeAmount = c.sensing;
        // The start value -1 is outside every expected result, so a factor left unwritten fails
        // the check.
        float alpha = -1.0f, second = -1.0f;
        GhostShader::ComputeFactors(c.fade, alpha, second);
        EXPECT_NEAR(alpha, c.alpha, 1e-6f) << c.fade << " " << c.sensing;
        EXPECT_NEAR(second, c.second, 1e-6f) << c.fade << " " << c.sensing;
    }
    float color = 0, alpha = 0, distort = 0;
    // Three different values show up any mix-up in the order. All are exact in binary, which
    // allows the comparisons without a tolerance.
    GhostShader::SetGlobalFactors(0.5f, 0.25f, 2.0f);
    GhostShader::GetGlobalFactors(color, alpha, distort);
    EXPECT_EQ(color, 0.5f);
    EXPECT_EQ(alpha, 0.25f);
    EXPECT_EQ(distort, 2.0f);
}

TEST_F(ScreenCopyShadersTest, ADistortionNeedsATextureAndAFactorAboveZeroAndIsKeptBelowOne)
{
    // A factor that is too large wraps instead of being clamped: 1.5 - 0.999 = 0.501, while 0.5
    // passes unchanged.
    EXPECT_NEAR(ScreenCopyShader::DistortionMultiplier(1.5f), 0.501f, 1e-6f);
    EXPECT_NEAR(ScreenCopyShader::DistortionMultiplier(0.5f), 0.5f, 1e-6f);
    TestTexture white(WHITE);
    TestTexture offsets(GXColor{128, 255, 128, 255});
    std::unique_ptr<Mesh> quad = BuildQuad(100, 100, 300, 300, 0.5f, 0xFFFFFFFFu);
    BlendShader* blend = Get<BlendShader>("BlendShader");
    ASSERT_NE(blend, nullptr);
    struct Case
    {
        const char* parameters;
        Texture* distortion;
        float multiplier;
    };
    // The first case has both a texture and a factor; each of the others lacks one of them and
    // must end with a multiplier of 0.
    for (const Case& c : {Case{"DistortFactor=1.5;", &offsets.texture, 0.501f}, Case{"DistortFactor=0;", &offsets.texture, 0.0f},
                          Case{"DistortFactor=1.5;", nullptr, 0.0f}})
    {
        Configure(*blend, c.parameters);
        blend->distortionTexture = c.distortion;
        RenderStatesBuffer buffer;
        ASSERT_TRUE(blend->Begin(&buffer));
        buffer.Set(R::TEXTURE, &white.texture, 0);
        // PreRender works out the multiplier and sets up the indirect stage, so the state is read
        // between it and PostRender.
        blend->PreRender(&buffer);
        EXPECT_NEAR(blend->currentDistortion, c.multiplier, 1e-6f) << c.parameters;
        EXPECT_EQ(GXHostGetState().numIndStages, c.multiplier > 0.0f ? 1 : 0) << c.parameters;
        // Stage 1 reads its texture through the indirect offset only while there is a distortion;
        // otherwise it must stay direct.
        EXPECT_EQ(GXHostGetState().tev[1].direct, c.multiplier == 0.0f) << c.parameters;
        blend->PostRender();
        // An indirect stage left on would bend the textures of whatever material is drawn next.
        EXPECT_EQ(GXHostGetState().numIndStages, 0) << "taken back";
        EXPECT_TRUE(GXHostGetState().tev[1].direct);
        blend->End();
        buffer.Reset();
    }
    // The registered technique outlives this test's local texture, so the pointer must not stay
    // behind.
    blend->distortionTexture = nullptr;
}

TEST_F(ScreenCopyShadersTest, AGhostWithoutOpacityShowsOnlyTheCopyOfTheFrameShiftedWhereTheDistortionSays)
{
    TestTexture white(WHITE);
    TestTexture down(GXColor{128, 255, 128, 255}); // t 127 above the middle: the copy read further down
    GhostShader* ghost = Get<GhostShader>("GhostShader");
    ASSERT_NE(ghost, nullptr);
    // 0.998 lies just below the point where the factor wraps, which gives nearly the largest shift
    // there is.
    Configure(*ghost, "Color=FF0000FF; MaxOpacity=1; DistortFactor=0.998;");
    std::unique_ptr<Mesh> quad = BuildQuad(100, 150, 540, 300, 0.5f, 0xFF0000FFu);
    const std::vector<GXColor> before = Frame();

    // Opaque, it shows its own lit colour over the white.
    Draw(*ghost, *quad, &white.texture);
    // Row 260 is in the white half, so a pixel that differs from the saved frame can only come
    // from the ghost.
    EXPECT_FALSE(Near(Pixel(320, 260), before[260 * WIDTH + 320], 8)) << "the ghost covers: " << Describe(Pixel(320, 260));

    // Without opacity: the alpha reference is 0 and every pixel is the copy.
    PaintFrame();
    // The global alpha factor of 0 cancels the material's MaxOpacity of 1, and the distortion
    // factor of 0 rules out a shift.
    GhostShader::SetGlobalFactors(1.0f, 0.0f, 0.0f);
    RenderStatesBuffer buffer;
    ASSERT_TRUE(ghost->Begin(&buffer));
    buffer.Set(R::TEXTURE, &white.texture, 0);
    ghost->PreRender(&buffer);
    EXPECT_EQ(GXHostGetState().alphaRef0, 0);
    EXPECT_EQ(ghost->currentDistortion, 0.0f) << "no global distortion texture";
    ghost->PostRender();
    ghost->End();
    buffer.Reset();
    Draw(*ghost, *quad, &white.texture);
    int differing = 0;
    // Samples every third row and seventh column of the quad, which crosses the edge at row 228
    // and so covers both colours.
    for (int y = 150; y < 300; y += 3)
        for (int x = 100; x < 540; x += 7)
            if (std::abs(y - HEIGHT / 2) > 2) // the half-size copy blurs the edge
                differing += !Near(Pixel(x, y), before[static_cast<size_t>(y * WIDTH + x)], 8);
    EXPECT_EQ(differing, 0) << "only the copy of the frame, within 8 (a half-size 16-bit copy)";

    // With the distortion: rows just above the edge read below it.
    PaintFrame();
    GhostShader::SetGlobalFactors(1.0f, 0.0f, 1.0f);
    ghost->distortionTexture = &down.texture;
    // Written out instead of calling Draw, because the test's distortion texture has to be set
    // between Begin and the render.
    RenderStatesBuffer shifted;
    ghost->Begin(&shifted);
    ghost->distortionTexture = &down.texture; // Begin takes the global one; the test's instead
    shifted.Set(R::TEXTURE, &white.texture, 0);
    quad->Render(ghost);
    ghost->End();
    shifted.Reset();
    // Row 218 reads about row 223, still above the edge at 228, so it stays black.
    EXPECT_TRUE(Near(Pixel(320, 218), BLACK, 8)) << "beyond the shift: " << Describe(Pixel(320, 218));
    EXPECT_GT(ghost->currentDistortion, 0.99f);
    // Row 225 reads about row 230, past the edge, and so turns bright.
    const GXColor above = Pixel(320, HEIGHT / 2 - 3);
    EXPECT_GT(above.r, 128) << "read 2.5 rows of the copy (5 of the frame) further down: " << Describe(above);
    EXPECT_TRUE(Near(Pixel(320, 180), BLACK, 8)) << "far from the edge the shift changes nothing";
}

TEST_F(ScreenCopyShadersTest, AGhostOverGreyLetsTheFrameThroughByOneMinusItsOpacity)
{
    // Without lights the ghost's own colour is black: what remains is the copy
    // of the frame behind it, weighed by the opacity's complement.
    constexpr GXColor GREY{128, 128, 128, 255};
    TestTexture white(WHITE);
    GhostShader* ghost = Get<GhostShader>("GhostShader");
    ASSERT_NE(ghost, nullptr);
    std::unique_ptr<Mesh> quad = BuildQuad(100, 100, 540, 380, 0.5f, 0xFF0000FFu);
    for (const float opacity : {0.25f, 0.5f, 1.0f})
    {
        // The frame is filled again for each opacity, since the ghost of the round before would
        // otherwise be in the copy.
        GXHostFillEfb(GREY, 0xFFFFFF);
        Configure(*ghost, ("Color=FF0000FF; DistortFactor=0; MaxOpacity=" + std::to_string(opacity) + ";").c_str());
        Draw(*ghost, *quad, &white.texture);
        // 128 x 0.75 = 96 for an opacity of 0.25, 64 for 0.5 and 0 for a fully opaque ghost.
        const auto expected = static_cast<uint8_t>(GREY.r * (1.0f - opacity));
        // The tolerance of 5 takes up the rounding of the 16-bit copy. Outside the quad nothing is
        // drawn, so the grey there must match exactly.
        EXPECT_TRUE(Near(Pixel(320, 240), GXColor{expected, expected, expected, 255}, 5))
            << opacity << ": " << Describe(Pixel(320, 240));
        EXPECT_TRUE(Near(Pixel(50, 50), GREY, 0)) << "outside the ghost: " << Describe(Pixel(50, 50));
    }
}

TEST_F(ScreenCopyShadersTest, ConstantsAreKeptWithinTheirRegisters)
{
    TestTexture white(WHITE);
    AuraShader* aura = Get<AuraShader>("AuraShader");
    GhostShader* ghost = Get<GhostShader>("GhostShader");
    ASSERT_TRUE(aura != nullptr && ghost != nullptr);
    struct AuraCase
    {
        const char* parameters;
        uint8_t alpha;
    };
    // The opacity is clamped to 0..1 and then scaled: 0.5 x 255 = 127.5 is cut to 127. Unclamped,
    // 1.5 would give 382, which a byte would hold as 126.
    for (const AuraCase& c : {AuraCase{"Opacity=1.5;", 255}, AuraCase{"Opacity=-1;", 0}, AuraCase{"Opacity=0.5;", 127}})
    {
        Configure(*aura, c.parameters);
        RenderStatesBuffer buffer;
        aura->Begin(&buffer);
        aura->PreRender(&buffer);
        EXPECT_EQ(GXHostGetState().tevRegisters[GX_TEVREG0].a, c.alpha) << c.parameters;
        aura->PostRender();
        buffer.Reset();
    }
    struct GhostCase
    {
        float maxOpacity;
        uint8_t reference;
    };
    // NaN compares false with both bounds, so a plain pair of comparisons would let it through; it
    // must read as 0.
    for (const GhostCase& c : {GhostCase{3.0f, 255}, GhostCase{-2.0f, 0}, GhostCase{std::nanf(""), 0}, GhostCase{0.5f, 127}})
    {
        Configure(*ghost, "Color=FFFFFFFF;");
        // Set as a number and not as text, so NaN can be passed like the other values.
        ghost->parameters.SetValue(GhostShader::MAX_OPACITY, c.maxOpacity);
        RenderStatesBuffer buffer;
        ghost->Begin(&buffer);
        ghost->PreRender(&buffer);
        EXPECT_EQ(GXHostGetState().alphaRef0, c.reference) << c.maxOpacity;
        ghost->PostRender();
        ghost->End();
        buffer.Reset();
    }
}

TEST_F(ScreenCopyShadersTest, TheGlobalGhostFactorsHoldFromBeginToEndOnly)
{
    GhostShader* ghost = Get<GhostShader>("GhostShader");
    ASSERT_NE(ghost, nullptr);
    Configure(*ghost, "Color=FFFFFFFF; MaxOpacity=1;");
    // The material has full opacity, so the values checked below come from these factors alone.
    GhostShader::SetGlobalFactors(0.8f, 0.5f, 2.0f);
    RenderStatesBuffer buffer;
    ghost->Begin(&buffer);
    EXPECT_FLOAT_EQ(ghost->colorFactor, 0.2f) << "a quarter of the global colour factor";
    EXPECT_FLOAT_EQ(ghost->alphaFactor, 0.5f);
    EXPECT_FLOAT_EQ(ghost->distortFactor, 2.0f);
    ghost->PreRender(&buffer);
    EXPECT_EQ(GXHostGetState().alphaRef0, 127) << "255 x 0.5";
    ghost->PostRender();
    ghost->End();
    buffer.Reset();
    // After End the members hold what global factors of 1 would give: a quarter for the colour and
    // 1 for the others.
    EXPECT_FLOAT_EQ(ghost->colorFactor, 0.25f);
    EXPECT_FLOAT_EQ(ghost->alphaFactor, 1.0f);
    EXPECT_FLOAT_EQ(ghost->distortFactor, 1.0f);

    // A material drawn next without a Begin of its own takes none of them.
    RenderStatesBuffer next;
    // The global alpha factor is still 0.5 here. A reference of 255 shows that PreRender uses the
    // members End has put back and does not read the global values itself.
    ghost->PreRender(&next);
    EXPECT_EQ(GXHostGetState().alphaRef0, 255);
    ghost->PostRender();
    next.Reset();
    GhostShader::SetGlobalFactors(1.0f, 1.0f, 1.0f);
}

TEST_F(ScreenCopyShadersTest, ABlendMaterialWithoutDepthWritesHidesNothingDrawnAfterIt)
{
    TestTexture white(WHITE);
    BlendShader* blend = Get<BlendShader>("BlendShader");
    ASSERT_NE(blend, nullptr);
    // The smaller depth is the nearer one: the white quad at 0.25 lies in front of the blue one at
    // 0.75.
    std::unique_ptr<Mesh> front = BuildQuad(100, 100, 300, 200, 0.25f, 0xFFFFFFFFu);
    std::unique_ptr<Mesh> behind = BuildQuad(100, 100, 300, 200, 0.75f, 0x0000FFFFu);
    for (const bool zWrite : {true, false})
    {
        // Repainting also resets the depth, so the second round does not inherit what the first
        // one wrote.
        PaintFrame();
        Configure(*blend, zWrite ? "ZWrite=true; Color=FFFFFFFF;" : "ZWrite=false; Color=FFFFFFFF;");
        Draw(*blend, *front, &white.texture);
        // Row 150 is in the black half of the frame, so white here proves that the blend quad was
        // drawn.
        EXPECT_TRUE(Near(Pixel(200, 150), WHITE, 2)) << "opaque white: " << Describe(Pixel(200, 150));
        {
            RenderState culling(R::CULLING, 0);
            // Without a technique the quad shows its plain vertex colour, blue. The depth test
            // alone decides whether it appears.
            behind->Render(nullptr);
        }
        const GXColor blue{0, 0, 255, 255};
        // One comparison covers both rounds: with depth writes the blue quad is rejected and white
        // stays, without them blue replaces it.
        EXPECT_EQ(Near(Pixel(200, 150), blue, 0), !zWrite) << "ZWrite " << zWrite << ": " << Describe(Pixel(200, 150));
    }
}

} // namespace
