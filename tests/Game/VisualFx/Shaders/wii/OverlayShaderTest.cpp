// Decals and climb surfaces: the biased projection, their blend modes and
// fog, the depth bias the render queue reads, and the climb surface's
// weighing of two textures by the vertex colour on the software pipe.
#include "Game/VisualFx/Shaders/DecalShader.h"
#include "Game/World/Level.h"
#include "Game/World/World.h"
#include "Library/CommonSettings.h"
#include "Library/Graphics/3d/BaseAttributes.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Graphics/Camera/PerspectiveController.h"
#include "tests/Game/VisualFx/Shaders/wii/TechniqueFixture.h"
#include "tests/Support/ReportCapture.h"

#include <cmath>
#include <cstring>

namespace
{

using namespace pixels;
using namespace techniques;
using R = RenderStates;

// Drives the decal and climb shaders through Begin and End, with PreRender and PostRender in
// between where the GX stages matter, and checks the projection stack, the cached render states,
// the GX state and the drawn pixels. The fixture makes its own level and camera the active ones,
// so a test steers the shaders by writing to those members, to CommonSettings or to the shader's
// parameters before Begin. Cached states are read between Begin and End. Techniques are fetched by
// name and keep what is set on them, so a test sets the parameters it depends on first.
constexpr float OVERLAY_TEST_FOV = 1.0f;
constexpr float OVERLAY_TEST_NEAR = 0.5f;

// Owns the level, camera and perspective that the World and CameraManager singletons point at
// during a test. These members die with the fixture, so both singletons must let go of them in
// TearDown.
class OverlayShaderTest : public TechniqueFixture
{
protected:
    // The base fixture comes up first and goes down last. The letterbox settings are saved because
    // CommonSettings outlives the test and several tests overwrite them.
    void SetUp() override
    {
        TechniqueFixture::SetUp();
        World::Instance().activeLevel = &level;
        CommonSettings& settings = CommonSettings::Instance();
        savedLetterBox = settings.letterBox;
        savedLetterBoxAspect = settings.letterBoxAspect;
        CameraManager& cameras = CameraManager::Instance();
        cameras.Reset();
        camera.SetProjectionController(&perspective);
        cameras.AddCamera(&camera, String("overlay"));
        // The biased projection is built from the active camera, so a failed push has to stop the
        // test here instead of letting it measure some other camera.
        ASSERT_TRUE(cameras.PushCameraAndSetActive(&camera, false, 0.0f, 0, 360.0f));
    }
    void TearDown() override
    {
        CommonSettings& settings = CommonSettings::Instance();
        settings.letterBox = savedLetterBox;
        settings.letterBoxAspect = savedLetterBoxAspect;
        CameraManager::Instance().Reset();
        World::Instance().activeLevel = nullptr;
        TechniqueFixture::TearDown();
    }
    // The near distance and field of view of a left-handed perspective.
    static float NearOf(const Matrix4& m) { return -m.entry[14] / m.entry[10]; }
    // Entry 5 holds the cotangent of half the vertical angle, in radians. An angle of 1 gives 1 /
    // tan(0.5) = 1.830, and 2 * atan(1 / 1.830) leads back to 1. NearOf works the same way: entry
    // 10 is f / (f - n) and entry 14 is -n * f / (f - n), so their negated quotient is n.
    static float FovOf(const Matrix4& m) { return 2.0f * std::atan(1.0f / m.entry[5]); }

    Level level;
    Camera camera;
    // Field of view, aspect, near and far distance, the same four values the test without a
    // controller passes to BuildPerspective.
    PerspectiveController perspective{OVERLAY_TEST_FOV, 1.0f, OVERLAY_TEST_NEAR, 1000.0f};
    bool savedLetterBox = true;
    float savedLetterBoxAspect = 1.0f;
};

TEST_F(OverlayShaderTest, TheBiasPushesTheNearPlaneOutAndEndTakesTheProjectionBack)
{
    // Letterboxing would widen the field of view, and FovOf has to match the unscaled angle here.
    CommonSettings::Instance().letterBox = false;
    DecalShader* decal = GetTechnique<DecalShader>("DecalShader");
    ASSERT_NE(decal, nullptr);
    GraphicsManager& graphics = GraphicsManager::Instance();
    // Taken before Begin, which puts the biased matrix on this stack; the same depth after End
    // shows that each push was matched by a pop.
    const size_t depth = graphics.GetStack(MATRIXSTACK_PROJECTION).size();
    // A factor of 10 moves the near plane from 0.5 to 0.508, eighty times the tolerance below,
    // while 0 must leave it at 0.5.
    for (const float factor : {10.0f, 0.0f})
    {
        decal->parameters.SetValue(OverlayShader::BIAS_FACTOR, factor);
        RenderStatesBuffer buffer;
        ASSERT_TRUE(decal->Begin(&buffer));
        const Matrix4 biased = graphics.GetMatrix(MATRIXSTACK_PROJECTION);
        EXPECT_NEAR(NearOf(biased), OVERLAY_TEST_NEAR + 0.0008f * factor, 1e-4f) << factor;
        EXPECT_NEAR(FovOf(biased), OVERLAY_TEST_FOV, 1e-5f);
        decal->End();
        EXPECT_EQ(graphics.GetStack(MATRIXSTACK_PROJECTION).size(), depth);
        buffer.Reset();
    }
}

TEST_F(OverlayShaderTest, ACameraWithoutAPerspectiveKeepsItsProjectionWithOnlyTheNearPlaneMoved)
{
    // Without a controller there are no perspective settings to rebuild from, so the bias has to
    // be worked into the camera's finished projectionMatrix.
    camera.SetProjectionController(nullptr);
    camera.projectionMatrix.BuildPerspective(OVERLAY_TEST_FOV, 1.0f, OVERLAY_TEST_NEAR, 1000.0f, true);
    const Matrix4 biased = DecalShader::BuildDepthBiasProj(0.008f);
    EXPECT_NEAR(NearOf(biased), OVERLAY_TEST_NEAR + 0.008f, 1e-4f);
    // Since 1 - entry 10 is -n / (f - n), dividing entry 14 by it cancels n and leaves f. The far
    // distance is thus recovered without knowing the moved near plane.
    EXPECT_NEAR(biased.entry[14] / (1.0f - biased.entry[10]), 1000.0f, 0.5f) << "the far plane stays";
    EXPECT_NEAR(FovOf(biased), OVERLAY_TEST_FOV, 1e-5f);
}

TEST_F(OverlayShaderTest, LetterboxingWidensTheViewByTheRatioOfTheAspects)
{
    CommonSettings& settings = CommonSettings::Instance();
    settings.letterBox = true;
    settings.letterBoxAspect = 1.78f;
    // The factor is the larger aspect over the smaller, so it does not drop below 1: 1.78 / 1.333
    // = 1.335 here, and 2.0 / 1.78 = 1.124 for the wider view in the next check.
    EXPECT_NEAR(DecalShader::LetterBoxFactor(4.0f / 3.0f), 1.335f, 1e-3f);
    EXPECT_NEAR(DecalShader::LetterBoxFactor(2.0f), 2.0f / 1.78f, 1e-5f) << "wider than the box";
    const GraphicsManager& graphics = GraphicsManager::Instance();
    const float aspect =
        static_cast<float>(graphics.GetWindowWidth()) / static_cast<float>(graphics.GetWindowHeight());
    // The factor multiplies the angle itself, not its tangent. A bias of 0 keeps the near plane
    // out of the comparison.
    EXPECT_NEAR(FovOf(DecalShader::BuildDepthBiasProj(0.0f)),
                OVERLAY_TEST_FOV * DecalShader::LetterBoxFactor(aspect), 1e-4f);
    settings.letterBox = false;
    EXPECT_EQ(DecalShader::LetterBoxFactor(4.0f / 3.0f), 1.0f);
    EXPECT_NEAR(FovOf(DecalShader::BuildDepthBiasProj(0.0f)), OVERLAY_TEST_FOV, 1e-4f);
}

TEST_F(OverlayShaderTest, TheDepthBiasComesFromTheMaterialsPackedParameters)
{
    const DecalShader decal;
    const ClimbShader climb;
    // Defaults are read from newly built shaders, because those returned by GetTechnique may carry
    // values set by another test. The casts give the two unrelated pointer types one common type
    // for the braced list.
    for (const Technique* fresh : {static_cast<const Technique*>(&decal), static_cast<const Technique*>(&climb)})
    {
        EXPECT_EQ(fresh->parameters.GetFloat(OverlayShader::BIAS_FACTOR), 1.0f);
        EXPECT_EQ(fresh->parameters.GetInt(OverlayShader::COLOR_BLEND), 1);
        EXPECT_FALSE(fresh->parameters.GetBool(OverlayShader::FOG));
        EXPECT_FALSE(fresh->parameters.GetBool(OverlayShader::CLAMP_U));
        EXPECT_FALSE(fresh->parameters.GetBool(OverlayShader::CLAMP_V));
    }
    EXPECT_FALSE(decal.parameters.GetBool(DecalShader::VERTEX_COLORS));
    EXPECT_TRUE(climb.parameters.GetBool(ClimbShader::VERTEX_ALPHA));
    for (const char* name : {"DecalShader", "ClimbShader"})
    {
        Technique* technique = Technique::GetTechnique(name);
        ASSERT_NE(technique, nullptr) << name;
        EXPECT_EQ(technique->priority, 1) << name;
        EXPECT_FALSE(technique->CanReceiveShadows()) << name;
        EXPECT_TRUE(technique->NeedsAlphaSorting()) << name;
        struct Case
        {
            const char* text;
            float bias;
        };
        // Text that names BiasFactor yields that value, and text that sets only ColorBlend falls
        // back to the default of 1. The bias is the plain factor, 3 and not 3 * 0.0008, which is
        // the distance the projection uses.
        for (const Case& c : {Case{"BiasFactor=3;", 3.0f}, Case{"ColorBlend=2;", 1.0f}, Case{"", 1.0f}})
        {
            std::vector<Parameters::Parameter> parsed;
            technique->parameters.ParseParameters(c.text, parsed);
            unsigned char* packed = BaseAttributes::CreateParameterArray(parsed);
            // Starts at a value none of the cases expects, so a call that leaves it untouched
            // fails the comparison.
            float bias = -1.0f;
            EXPECT_TRUE(technique->ChangesDepthBias(packed, bias));
            EXPECT_EQ(bias, c.bias) << name << " " << c.text;
            BaseAttributes::FreeParameterArray(packed);
            Parameters::DestroyParameters(parsed);
        }
    }
}

TEST_F(OverlayShaderTest, ColorBlendChoosesTheFactorsAndAnUnknownModeKeepsThePrevious)
{
    struct Case
    {
        const char* name;
        int mode;
        R::Blend source, destination;
    };
    // Modes 0 and 1 agree between the two shaders, but mode 2 differs: the decal adds its full
    // colour, while the climb surface scales it by source alpha first. Mode 3 is unknown to both.
    for (const Case& c : {Case{"DecalShader", 0, R::BLEND_SOURCEALPHA, R::BLEND_INVSOURCEALPHA},
                          Case{"DecalShader", 1, R::BLEND_ZERO, R::BLEND_SOURCECOLOR},
                          Case{"DecalShader", 2, R::BLEND_ONE, R::BLEND_ONE},
                          Case{"ClimbShader", 2, R::BLEND_SOURCEALPHA, R::BLEND_ONE},
                          Case{"ClimbShader", 0, R::BLEND_SOURCEALPHA, R::BLEND_INVSOURCEALPHA},
                          Case{"ClimbShader", 1, R::BLEND_ZERO, R::BLEND_SOURCECOLOR},
                          Case{"DecalShader", 3, R::BLEND_DESTINATIONALPHA, R::BLEND_INVDESTINATIONALPHA},
                          Case{"ClimbShader", 3, R::BLEND_DESTINATIONALPHA, R::BLEND_INVDESTINATIONALPHA}})
    {
        Technique* technique = Technique::GetTechnique(c.name);
        ASSERT_NE(technique, nullptr);
        technique->parameters.SetValue(OverlayShader::COLOR_BLEND, c.mode);
        // No known mode picks this pair of factors. Finding it after Begin shows that mode 3 wrote
        // neither factor, and finding another pair shows that modes 0 to 2 replaced both.
        RenderState source(R::SOURCE_BLEND, static_cast<int>(R::BLEND_DESTINATIONALPHA));
        RenderState destination(R::DESTINATION_BLEND, static_cast<int>(R::BLEND_INVDESTINATIONALPHA));
        // Created anew for each case, so a warning from one mode is not counted for the next.
        ScopedReportCapture reports;
        RenderStatesBuffer buffer;
        technique->Begin(&buffer);
        EXPECT_EQ(RenderStatesCache::Get(R::SOURCE_BLEND), static_cast<RsValue>(c.source))
            << c.name << " " << c.mode;
        EXPECT_EQ(RenderStatesCache::Get(R::DESTINATION_BLEND), static_cast<RsValue>(c.destination))
            << c.name << " " << c.mode;
        EXPECT_EQ(reports.Contains(ReportLevel::Warning, "Unknown decal blend mode!"), c.mode == 3)
            << c.mode;
        // Checked for the unknown mode as well: blending is on and depth writes are off whatever
        // the blend factors are.
        EXPECT_EQ(RenderStatesCache::Get(R::ALPHA_BLENDING), 1u);
        EXPECT_EQ(RenderStatesCache::Get(R::ZWRITE), 0u);
        technique->End();
        buffer.Reset();
    }
}

TEST_F(OverlayShaderTest, TheClampFlagsAddressEachDirectionAndTheClimbDetailIsAlwaysClamped)
{
    const RsValue clamp = static_cast<RsValue>(R::ADDRESS_CLAMP);
    const RsValue wrap = static_cast<RsValue>(R::ADDRESS_WRAP);
    struct Case
    {
        const char* parameters;
        RsValue u, v;
    };
    for (const Case& c : {Case{"Clamp U=true; Clamp V=false;", clamp, wrap},
                          Case{"Clamp U=false; Clamp V=true;", wrap, clamp},
                          Case{"Clamp U=true; Clamp V=true;", clamp, clamp},
                          Case{"Clamp U=false; Clamp V=false;", wrap, wrap}})
    {
        for (const char* name : {"DecalShader", "ClimbShader"})
        {
            Technique* technique = Technique::GetTechnique(name);
            ASSERT_NE(technique, nullptr);
            Configure(*technique, c.parameters);
            RenderStatesBuffer buffer;
            technique->Begin(&buffer);
            // The climb surface has two textures that follow the clamp flags, on stages 0 and 1,
            // and its detail texture on stage 2; the decal has only stage 0. The names are
            // compared by content because comparing the pointers would not be reliable.
            const unsigned char surfaces = std::strcmp(name, "ClimbShader") == 0 ? 2 : 1;
            for (unsigned char stage = 0; stage < surfaces; ++stage)
            {
                // The unary plus promotes the stage to int, so a failure message prints a number
                // and not a control character.
                EXPECT_EQ(RenderStatesCache::Get(R::SAMPLER_ADDRESSU, stage), c.u) << name << c.parameters << +stage;
                EXPECT_EQ(RenderStatesCache::Get(R::SAMPLER_ADDRESSV, stage), c.v) << name << c.parameters << +stage;
                EXPECT_EQ(RenderStatesCache::Get(R::SAMPLER_MAXANISOTROPY, stage), 4u) << name << +stage;
            }
            if (surfaces == 2)
            {
                // The case with both flags false is the telling one: stages 0 and 1 wrap while the
                // detail stage still clamps.
                EXPECT_EQ(RenderStatesCache::Get(R::SAMPLER_ADDRESSU, 2), clamp) << c.parameters;
                EXPECT_EQ(RenderStatesCache::Get(R::SAMPLER_ADDRESSV, 2), clamp) << c.parameters;
                EXPECT_EQ(RenderStatesCache::Get(R::SAMPLER_MAXANISOTROPY, 2), 1u);
            }
            technique->End();
            buffer.Reset();
        }
    }
}

TEST_F(OverlayShaderTest, ADecalModulatesByTheVertexColourOnlyWhenAsked)
{
    DecalShader* decal = GetTechnique<DecalShader>("DecalShader");
    ASSERT_NE(decal, nullptr);
    struct Case
    {
        const char* parameters;
        R::CombinerOperation op;
    };
    for (const Case& c : {Case{"VertexColors=true;", R::COMBINEROP_MODULATE},
                          Case{"VertexColors=false;", R::COMBINEROP_SELECTARG1}})
    {
        Configure(*decal, c.parameters);
        RenderStatesBuffer buffer;
        decal->Begin(&buffer);
        EXPECT_EQ(RenderStatesCache::Get(R::COMBINER_COLOROP, 0), static_cast<RsValue>(c.op)) << c.parameters;
        EXPECT_EQ(RenderStatesCache::Get(R::COMBINER_ALPHAOP, 0), static_cast<RsValue>(c.op)) << c.parameters;
        EXPECT_EQ(RenderStatesCache::Get(R::COMBINER_COLORARG1, 0), static_cast<RsValue>(R::COMBINERARG_TEXTURE));
        // SELECTARG1 ignores the second argument, so what the cache holds there matters only when
        // modulating.
        if (c.op == R::COMBINEROP_MODULATE)
        {
            EXPECT_EQ(RenderStatesCache::Get(R::COMBINER_COLORARG2, 0), static_cast<RsValue>(R::COMBINERARG_COLOR));
            EXPECT_EQ(RenderStatesCache::Get(R::COMBINER_ALPHAARG2, 0), static_cast<RsValue>(R::COMBINERARG_COLOR));
        }
        decal->End();
        buffer.Reset();
    }
}

TEST_F(OverlayShaderTest, FogOnlyWhereTheLevelUsesAndAllowsIt)
{
    struct Case
    {
        bool useFog, allowFog, fog;
        RsValue expected;
    };
    // Each of the first three cases switches off just one of the three conditions, and each alone
    // is enough to keep fog off. Only the last meets them all.
    for (const Case& c : {Case{false, true, true, 0}, Case{true, false, true, 0}, Case{true, true, false, 0},
                          Case{true, true, true, 1}})
    {
        level.useFog = c.useFog;
        level.allowFog = c.allowFog;
        for (const char* name : {"DecalShader", "ClimbShader"})
        {
            Technique* technique = Technique::GetTechnique(name);
            ASSERT_NE(technique, nullptr);
            Configure(*technique, c.fog ? "Fog=true;" : "Fog=false;"); // the name a material writes
            // Fog is on before Begin, so a cached 0 means the shader switched it off and did not
            // merely leave it alone.
            RenderState on(R::FOG, 1);
            RenderStatesBuffer buffer;
            technique->Begin(&buffer);
            EXPECT_EQ(RenderStatesCache::Get(R::FOG), c.expected) << name << c.useFog << c.allowFog << c.fog;
            technique->End();
            buffer.Reset();
        }
    }
}

TEST_F(OverlayShaderTest, AClimbSurfaceWeighsItsTexturesByTheVertexRedAndGreen)
{
    CommonSettings::Instance().letterBox = false;
    // The fixture's screen projection, which the bias leaves as it is.
    camera.SetProjectionController(nullptr);
    // With no controller the shader starts from this matrix, so the quad corners given below in
    // screen units land on the pixels that are read back.
    camera.projectionMatrix = GraphicsManager::Instance().GetMatrix(MATRIXSTACK_PROJECTION);
    ClimbShader* climb = GetTechnique<ClimbShader>("ClimbShader");
    ASSERT_NE(climb, nullptr);
    Configure(*climb, "ColorBlend=0; VertexAlpha=true;");
    TestTexture first(GXColor{200, 0, 0, 255});
    TestTexture second(GXColor{0, 0, 200, 255});
    TestTexture detail(GXColor{128, 128, 128, 255});
    // Black makes missing coverage show up, and the largest 24-bit depth lets the quads at 0.5
    // pass the depth test.
    GXHostFillEfb(BLACK, 0xFFFFFF);
    struct Case
    {
        uint32_t rgba;
        GXColor expected;
    };
    int x = 40;
    // Red weighs the first texture and green the second. In the last case both are 128, so each
    // texture counts 128 / 255 = 0.502 and 200 becomes about 100. The vertex alpha of 255 makes
    // the alpha blend of mode 0 cover the black completely.
    for (const Case& c :
         {Case{0xFF0000FFu, GXColor{200, 0, 0, 255}}, Case{0x00FF00FFu, GXColor{0, 0, 200, 255}},
          Case{0x808000FFu, GXColor{100, 0, 100, 255}}})
    {
        std::unique_ptr<Mesh> patch =
            BuildQuad(static_cast<float>(x), 100, static_cast<float>(x + 100), 200, 0.5f, c.rgba);
        Draw(*climb, *patch, {&first.texture, &second.texture, &detail.texture});
        EXPECT_TRUE(Near(Pixel(x + 50, 150), c.expected, 4))
            << std::hex << c.rgba << ": " << Describe(Pixel(x + 50, 150));
        // Quads are 100 wide and start 150 apart, so no case draws over another.
        x += 150;
    }
    EXPECT_EQ(GXHostGetState().tev[1].rasSwap, 0) << "the swaps given back to the cache";
    // Table 2 feeds green into the red slot and table 1 feeds red into the green slot, which is
    // how one vertex channel can weigh a texture's whole colour.
    EXPECT_EQ(GXHostGetState().swapTables[2][0], GX_CH_GREEN);
    EXPECT_EQ(GXHostGetState().swapTables[1][1], GX_CH_RED);
}

TEST_F(OverlayShaderTest, ACrossFadingClimbSurfaceTakesItsAlphaFromTheWeight)
{
    ClimbShader* climb = GetTechnique<ClimbShader>("ClimbShader");
    ASSERT_NE(climb, nullptr);
    struct Case
    {
        float weight;
        const char* parameters;
        bool weighted;
        int constantAlpha;    // of constant colour 2 when weighted
        GXTevAlphaArg opacity; // the weighted stage's c input, or the plain stage's d input
    };
    // The weight becomes a byte by truncation: 0.5 * 255 = 127.5 gives 127, and 0.999 * 255 =
    // 254.7 gives 254. At 0.9995 the surface already counts as fully faded in and takes the plain
    // stage, as it does in blend mode 1 even at a weight of 0.5.
    for (const Case& c : {Case{0.5f, "ColorBlend=0; VertexAlpha=true;", true, 127, GX_CA_RASA},
                          Case{0.999f, "ColorBlend=2; VertexAlpha=true;", true, 254, GX_CA_RASA},
                          Case{0.5f, "ColorBlend=0; VertexAlpha=false;", true, 127, GX_CA_KONST},
                          Case{0.5f, "ColorBlend=1; VertexAlpha=true;", false, 0, GX_CA_RASA},
                          Case{0.9995f, "ColorBlend=0; VertexAlpha=false;", false, 0, GX_CA_KONST},
                          Case{1.0f, "ColorBlend=0; VertexAlpha=true;", false, 0, GX_CA_RASA}})
    {
        Configure(*climb, c.parameters);
        climb->blendWeight = c.weight;
        RenderStatesBuffer buffer;
        climb->Begin(&buffer);
        // The GX stages are inspected between PreRender and PostRender, where a mesh would be
        // drawn.
        climb->PreRender(&buffer);
        const GXState& state = GXHostGetState();
        EXPECT_EQ(state.numTevStages, 3);
        // TEV inputs run a, b, c, d, and the stage mixes a and b by c before adding d. A weighted
        // stage has the constant in b, while a plain one passes the opacity straight through d.
        EXPECT_EQ(state.tev[2].alphaIn[1] == GX_CA_KONST, c.weighted) << c.weight << c.parameters;
        if (c.weighted)
        {
            EXPECT_EQ(static_cast<int>(state.kColors[2].a), c.constantAlpha) << c.weight;
            EXPECT_EQ(static_cast<int>(state.tev[2].alphaIn[2]), static_cast<int>(c.opacity)) << c.parameters;
        }
        else
        {
            EXPECT_EQ(static_cast<int>(state.tev[2].alphaIn[3]), static_cast<int>(c.opacity)) << c.parameters;
        }
        climb->PostRender();
        climb->End();
        buffer.Reset();
    }
    // The shader outlives this test, so the weight goes back to 1, which selects the plain stage,
    // whichever case ends the table.
    climb->blendWeight = 1.0f;
}

} // namespace
