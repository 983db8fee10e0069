// The water and ice techniques: their paths, stages and indirect matrices on
// the recording pipe, the Fresnel term in the vertex colours, the camera's
// shift of the ice's emboss, and the water's refraction on the software pipe.
#include "Game/VisualFx/Shaders/IceShader.h"
#include "Game/VisualFx/Shaders/WaterShader.h"
#include "Game/VisualFx/VisualFxParameters.h"
#include "Game/World/Level.h"
#include "Game/World/World.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Math/Math.h"
#include "Library/Util/TimeInfo.h"
#include "tests/Game/VisualFx/Shaders/wii/TechniqueFixture.h"

#include <cmath>

namespace
{

using namespace pixels;
using namespace techniques;
using R = RenderStates;

// Checks the water and ice techniques by the pipe state they record, the matrices they set, the
// vertex colours they write and the pixels they draw. The fixture owns a level, a set of local
// effect parameters and a camera, and lends their addresses to the singletons the shaders read, so
// TearDown has to take them back before the members die. Most tests set parameters, call Begin for
// render states and texture matrices, then PreRender for stages, registers and indirect matrices,
// and check that PostRender and End undo them. The Fresnel tests skip this path and call the
// water's static function on a small mesh, for which a camera must be active.
class WaterIceShaderTest : public TechniqueFixture
{
protected:
    // The techniques read the active level, the local parameters and the game time. With the time
    // at 0, the layers have not scrolled unless a test sets it.
    void SetUp() override
    {
        TechniqueFixture::SetUp();
        World::Instance().activeLevel = &level;
        TimeInfo::Instance().Reset();
        VisualFxParameters::Instance().localParameters = &local;
    }
    // The textures were locals of the test body and are gone by now, so their pointers are only
    // cleared, never followed. The base goes last because it destroys the techniques and the pipe.
    void TearDown() override
    {
        local.iceTexture1 = local.iceTexture2 = local.iceTexture3 = nullptr;
        VisualFxParameters::Instance().localParameters = nullptr;
        WaterShader::indirectTexture = nullptr;
        World::Instance().activeLevel = nullptr;
        TimeInfo::Instance().Reset();
        CameraManager::Instance().Reset();
        TechniqueFixture::TearDown();
    }
    // Reset comes first so that a test can call this more than once with the same camera at
    // another place. The camera looks along +z and is lent to the manager until TearDown resets
    // it.
    void ActivateCamera(const Vector3& position)
    {
        CameraManager& cameras = CameraManager::Instance();
        cameras.Reset();
        camera.position = position;
        camera.direction = Vector3(0.0f, 0.0f, 1.0f);
        cameras.AddCamera(&camera, String("water"));
        // A failed ASSERT leaves only this helper; the calling test is marked as failed but runs
        // on.
        ASSERT_TRUE(cameras.PushCameraAndSetActive(&camera, false, 0.0f, 0, 360.0f));
    }

    Level level;
    VisualFxParameters::LocalParameters local;
    Camera camera;
};

TEST_F(WaterIceShaderTest, TheRefractFactorChoosesThePathAndItsStages)
{
    WaterShader* water = GetTechnique<WaterShader>("WaterShader");
    ASSERT_NE(water, nullptr);
    struct Case
    {
        const char* parameters;
        bool skydome;
        bool refraction;
        int stages, coordinateSets;
        float skyMatrix; // indirect matrix 0 of the path
    };
    const float nan = std::nanf("");
    // Zero or a negative factor takes the path without refraction, a positive one the path with
    // it. The matrix holds the magnitude over 128, held to 255 without refraction and to 254 with
    // it: -300 gives 255 / 128, 1000 gives 254 / 128. With refraction there are 4 stages, one more
    // for a skydome and one more for BlendRefract, so 4 + 1 + 1 = 6 in the fourth case.
    for (const Case& c : {Case{"RefractFactor=0;", true, false, 5, 3, 0.0f},
                          Case{"RefractFactor=-50;", true, false, 5, 3, 50.0f / 128.0f},
                          Case{"RefractFactor=-300;", true, false, 5, 3, 255.0f / 128.0f},
                          Case{"RefractFactor=1000;", true, true, 6, 4, 254.0f / 128.0f},
                          Case{"RefractFactor=50;", false, true, 5, 4, 50.0f / 128.0f},
                          Case{"RefractFactor=50; BlendRefract=false;", true, true, 5, 4, 50.0f / 128.0f},
                          Case{"RefractFactor=50; BlendRefract=false;", false, true, 4, 4, 50.0f / 128.0f},
                          Case{"", true, false, 5, 3, 0.0f}})
    {
        // The registered technique keeps its values from case to case, so both parameters are set
        // first. Otherwise a text naming only RefractFactor would inherit BlendRefract=false from
        // an earlier case.
        Configure(*water, "RefractFactor=50; BlendRefract=true;");
        Configure(*water, c.parameters);
        // The empty text marks the NaN case, whose value is set directly as a number.
        if (*c.parameters == 0)
            water->parameters.SetValue(WaterShader::REFRACT_FACTOR, nan); // passes every clamp: read as 0
        level.waterParameters.skydomeAvailable = c.skydome;
        RenderStatesBuffer buffer;
        ASSERT_TRUE(water->Begin(&buffer));
        // Only the refraction path blends with the frame; neither path writes depth.
        EXPECT_EQ(RenderStatesCache::Get(R::ALPHA_BLENDING), c.refraction ? 1u : 0u) << c.parameters;
        EXPECT_EQ(RenderStatesCache::Get(R::ZWRITE), 0u);
        // The path is settled by now, but stages, coordinate sets and indirect matrices reach the
        // pipe only in PreRender.
        water->PreRender(&buffer);
        const GXState& state = GXHostGetState();
        EXPECT_EQ(water->UsesRefraction(), c.refraction) << c.parameters;
        EXPECT_EQ(state.numTevStages, c.stages) << c.parameters << " sky " << c.skydome;
        EXPECT_EQ(state.numTexGens, c.coordinateSets) << c.parameters;
        // Refraction needs one indirect stage; the path without it uses two.
        EXPECT_EQ(state.numIndStages, c.refraction ? 1 : 2) << c.parameters;
        EXPECT_NEAR(state.indMatrices[0].m[0][0], c.skyMatrix, 1e-6f) << c.parameters;
        EXPECT_NEAR(state.indMatrices[0].m[1][1], c.skyMatrix, 1e-6f) << c.parameters;
        EXPECT_EQ(state.indStages[0].map, 3u) << "the bump texture";
        water->PostRender();
        EXPECT_EQ(GXHostGetState().numIndStages, 0) << "given back";
        // Six is the largest number of stages among the cases, so the loop reaches each stage that
        // any path may have changed.
        for (int stage = 0; stage < 6; ++stage)
        {
            EXPECT_TRUE(GXHostGetState().tev[stage].direct) << stage;
            EXPECT_EQ(GXHostGetState().tev[stage].rasSwap, 0) << stage;
        }
        water->End();
        buffer.Reset();
    }
}

TEST_F(WaterIceShaderTest, TheLightmapFactorIsTakenByItsMagnitude)
{
    WaterShader* water = GetTechnique<WaterShader>("WaterShader");
    ASSERT_NE(water, nullptr);
    // A RefractFactor of 0 chooses the path with two indirect stages. Matrix 1 then carries the
    // lightmap's factor: |-64| / 128 = 0.5.
    Configure(*water, "RefractFactor=0; RefractFactorLM=-64;");
    RenderStatesBuffer buffer;
    water->Begin(&buffer);
    water->PreRender(&buffer);
    EXPECT_NEAR(GXHostGetState().indMatrices[1].m[0][0], 0.5f, 1e-6f);
    EXPECT_FALSE(GXHostGetState().tev[1].direct) << "the lightmap wobbles with the bump";
    water->PostRender();
    water->End();
    buffer.Reset();
}

TEST_F(WaterIceShaderTest, AnEmptyRefractTextureNameLeavesTheIndirectTextureNull)
{
    level.waterParameters.waterRefractTexture = "";
    WaterShader::Init();
    EXPECT_EQ(WaterShader::indirectTexture, nullptr);
    // Exit is called with nothing loaded here and has to cope with the null pointer.
    WaterShader::Exit();
    EXPECT_EQ(WaterShader::indirectTexture, nullptr);
}

TEST_F(WaterIceShaderTest, TheLayersScrollWithGameTime)
{
    WaterShader* water = GetTechnique<WaterShader>("WaterShader");
    ASSERT_NE(water, nullptr);
    // With Lightmaps off, both layers scroll by their direction times the game time.
    Configure(*water, "Dir0=0/0.2; Dir1=0.5/0; Lightmaps=false;");
    // Time is set by hand so the offsets are exact: 0.2 x 5 = 1.0 for layer 0 and 0.5 x 5 = 2.5
    // for layer 1. Neither is wrapped back into 0..1.
    TimeInfo::Instance().gameTime = 5.0f;
    RenderStatesBuffer buffer;
    water->Begin(&buffer);
    // The offset of a texture matrix is in its row 3: element 0 moves s, element 1 moves t.
    const Matrix4& layer0 = device.textureMatrices[0];
    EXPECT_NEAR(layer0[3][0], 0.0f, 1e-6f);
    EXPECT_NEAR(layer0[3][1], 1.0f, 1e-6f);
    EXPECT_NEAR(device.textureMatrices[1][3][0], 2.5f, 1e-6f);
    water->End();
    EXPECT_EQ(device.textureMatrices[0][3][1], 0.0f) << "End puts the layers back";
    buffer.Reset();

    // With Lightmaps on, layer 1 swings instead of scrolling: sin(time x speed) x size in s, with
    // speed 1 and size 0.5, and cos(time x speed) x size in t, with speed 2 and size 0.25.
    Configure(*water, "Lightmaps=true; WaveSize=0.5/0.25; WaveSpeed=1/2;");
    water->Begin(&buffer);
    EXPECT_NEAR(device.textureMatrices[1][3][0], std::sin(5.0f) * 0.5f, 1e-5f) << "the lightmap wobbles";
    EXPECT_NEAR(device.textureMatrices[1][3][1], std::cos(10.0f) * 0.25f, 1e-5f);
    // The lightmap covers the surface once, so its edge is clamped and the wobble does not bring
    // in the opposite side.
    EXPECT_EQ(RenderStatesCache::Get(R::SAMPLER_ADDRESSU, 1), static_cast<RsValue>(R::ADDRESS_CLAMP));
    water->End();
    buffer.Reset();
}

// A strip of vertices with colour (0, 0, 0, alpha); the Fresnel update writes red.
class FresnelMesh
{
public:
    // Positions go in one vertex at a time. The index stream is created but never filled, because
    // the mesh is only read and recoloured, not drawn.
    FresnelMesh(const std::vector<Vector3>& positions, uint8_t alpha)
    {
        VertexDescriptor descriptor;
        descriptor.Add(ATTRIBUTEUSAGE_POSITION, ATTRIBUTETYPE_FLOAT, 3, 0, 0);
        descriptor.Add(ATTRIBUTEUSAGE_COLOR, ATTRIBUTETYPE_U32, 1, 0, 0);
        count = static_cast<int>(positions.size());
        VertexUnit* unit = GraphicsManager::Instance().CreateVertexUnit(descriptor, count);
        AttributeStream* indices = GraphicsManager::Instance().CreateIndexStream(ATTRIBUTETYPE_U16, 3);
        mesh = std::make_unique<Mesh>(unit, indices);
        for (int v = 0; v < count; ++v)
            unit->GetVertexStream(ATTRIBUTEUSAGE_POSITION, 0)
                ->Fill(&positions[static_cast<size_t>(v)], Position(), v, 1, LOCKFLAG_SAFE);
        Clear(alpha);
    }
    // Position and Colour must match the descriptor in the constructor, since Fill and Extract
    // read and write the streams by them.
    static AttributeDescription Position()
    {
        return AttributeDescription(ATTRIBUTEUSAGE_POSITION, ATTRIBUTETYPE_FLOAT, 3, 0);
    }
    static AttributeDescription Colour()
    {
        return AttributeDescription(ATTRIBUTEUSAGE_COLOR, ATTRIBUTETYPE_U32, 1, 0);
    }
    // Also used between calls to wipe the red that the last Fresnel update wrote.
    void Clear(uint8_t alpha)
    {
        for (int v = 0; v < count; ++v)
        {
            // The colour is one number with red in the top byte and alpha in the lowest, so the
            // plain alpha value means black with that alpha.
            const uint32_t c = alpha;
            mesh->GetVertexUnit()
                ->GetVertexStream(ATTRIBUTEUSAGE_COLOR, 0)
                ->Fill(&c, Colour(), v, 1, LOCKFLAG_SAFE);
        }
    }
    // Callers take red with a shift by 24 and alpha with the mask 0xFF.
    uint32_t ColourOf(int v) const
    {
        uint32_t c = 0;
        mesh->GetVertexUnit()->GetVertexStream(ATTRIBUTEUSAGE_COLOR, 0)->Extract(&c, Colour(), v, 1);
        return c;
    }
    std::unique_ptr<Mesh> mesh;
    int count = 0;
};

TEST_F(WaterIceShaderTest, TheFresnelUpdateTouchesOneVertexInEachStepAndWraps)
{
    // The camera is 10 above the strip. The bias of 0.2 gives every updated vertex a red of at
    // least 51, so a red that isn't 0 marks a touched vertex.
    ActivateCamera(Vector3(0.0f, 10.0f, 0.0f));
    std::vector<Vector3> positions;
    for (int v = 0; v < 10; ++v)
        positions.emplace_back(static_cast<float>(v), 0.0f, 0.0f);
    FresnelMesh strip(positions, 255);
    struct Case
    {
        unsigned step;
        std::vector<std::vector<int>> touched; // per call
    };
    // With step 4 the calls begin at vertex 0, 1, 2, 3 and then 0 again, each taking every fourth
    // vertex: 0, 4, 8, then 1, 5, 9. Four calls cover all ten vertices.
    for (const Case& c : {Case{4, {{0, 4, 8}, {1, 5, 9}, {2, 6}, {3, 7}, {0, 4, 8}}},
                          Case{0, {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}}})
    {
        // The function moves this start on by itself, so the same variable must be passed to each
        // call of a case.
        unsigned start = 0;
        for (const std::vector<int>& expected : c.touched)
        {
            // Clearing before each call leaves only the vertices of this call marked.
            strip.Clear(255);
            WaterShader::CalcFresnelInVertexColor(strip.mesh.get(), start, c.step, 0.5f, 0.2f, 255);
            std::vector<int> touched;
            for (int v = 0; v < strip.count; ++v)
                if ((strip.ColourOf(v) >> 24) != 0)
                    touched.push_back(v);
            EXPECT_EQ(touched, expected) << "step " << c.step << " (0 reads as 1)";
        }
    }
}

TEST_F(WaterIceShaderTest, TheFresnelTermGrowsTowardsGrazingAnglesAndAlphaStaysBelowTheCap)
{
    // From above the first vertex; the second lies far off at the same
    // height as the third's eye line.
    ActivateCamera(Vector3(0.0f, 10.0f, 0.0f));
    // The alpha of 250 lies above the cap of 200 used below, so the update has to lower it.
    FresnelMesh below({Vector3(0.0f, 0.0f, 0.0f)}, 250);
    // With step 1 each call covers all vertices and the start returns to 0, so one variable serves
    // both meshes.
    unsigned start = 0;
    WaterShader::CalcFresnelInVertexColor(below.mesh.get(), start, 1, 0.5f, 0.2f, 200);
    // Looking straight down, the angle term vanishes and the bias alone is left: 255 x 0.2 = 51.
    EXPECT_EQ(below.ColourOf(0) >> 24, static_cast<uint32_t>(255 * 0.2f)) << "straight below: the bias";
    EXPECT_EQ(below.ColourOf(0) & 0xFFu, 200u) << "alpha held to the cap";

    ActivateCamera(Vector3(0.0f, 0.0f, 0.0f));
    // Both vertices are level with the eye, so the view runs along the surface and the term
    // reaches its full size: 255 x (0.5 + 0.2) = 178.5, cut to 178.
    FresnelMesh grazing({Vector3(10.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 10.0f)}, 100);
    WaterShader::CalcFresnelInVertexColor(grazing.mesh.get(), start, 1, 0.5f, 0.2f, 200);
    EXPECT_EQ(grazing.ColourOf(0) >> 24, static_cast<uint32_t>(255 * 0.7f)) << "grazing: scale + bias";
    EXPECT_EQ(grazing.ColourOf(0) & 0xFFu, 100u) << "an alpha below the cap stays";
    // Scale and bias add up to 1 here, the top of the range: red must reach 255 and not spill over
    // into a wrapped byte.
    WaterShader::CalcFresnelInVertexColor(grazing.mesh.get(), start, 1, 0.9796f, 0.0204f, 200);
    EXPECT_EQ(grazing.ColourOf(1) >> 24, 255u) << "within 0..1";
    // 1 / sqrt(4) = 0.5; the wide tolerance allows for an approximation.
    EXPECT_NEAR(WaterShader::FastInverseSqrt(4.0f), 0.5f, 1e-3f);
}

TEST_F(WaterIceShaderTest, TheFloorUnderThePoolShowsThroughShiftedWhereTheBumpSays)
{
    // Stripes 64 pixels wide: white from x 0, black from 64, white from 128...
    GXHostFillEfb(BLACK, 0xFFFFFF);
    GraphicsManager& graphics = GraphicsManager::Instance();
    graphics.renderDevice->SetClearFlags(true, false);
    // Each pass paints 64 white pixels and leaves the next 64 black.
    for (int x = 0; x < WIDTH; x += 128)
        graphics.ColorRegion(IRect(x, 0, 64, HEIGHT), Color::WHITE);
    // Saved before any water is drawn, as the reference for the unshifted case.
    const std::vector<GXColor> floor = Frame();
    level.waterParameters.skydomeAvailable = false;
    WaterShader* water = GetTechnique<WaterShader>("WaterShader");
    ASSERT_NE(water, nullptr);
    // Without a skydome and without BlendRefract this is the shortest path, four stages, so the
    // refracted copy is what shows.
    Configure(*water, "RefractFactor=50; BlendRefract=false;");
    TestTexture layer(GXColor{0, 0, 255, 255});
    std::unique_ptr<Mesh> pool = BuildQuad(40, 100, 600, 300, 0.5f, 0x00000000u); // no Fresnel, no layers

    // 128 is the middle of the bump's range and means no offset.
    TestTexture flat(GXColor{128, 128, 128, 255});
    WaterShader::indirectTexture = &flat.texture;
    Draw(*water, *pool, {&layer.texture, &layer.texture});
    // Column 100 lies in the black stripe from 64 to 127.
    EXPECT_TRUE(Near(Pixel(100, 200), floor[200 * WIDTH + 100], 8))
        << "unshifted: " << Describe(Pixel(100, 200));
    EXPECT_TRUE(Near(Pixel(30, 200), floor[200 * WIDTH + 30], 0)) << "outside the pool";

    // +64 in s: 64 x 50 / 128 = 25 texels of the half-size copy, 50 pixels.
    for (int x = 0; x < WIDTH; x += 128)
        graphics.ColorRegion(IRect(x, 0, 64, HEIGHT), Color::WHITE);
    // The first draw changed the floor, so it is painted again. One black stripe is enough, as
    // only columns 30 and 100 are looked at and column 100 reads from the white stripe next to it.
    graphics.ColorRegion(IRect(64, 0, 64, HEIGHT), Color::BLACK);
    TestTexture right(GXColor{192, 128, 128, 255});
    WaterShader::indirectTexture = &right.texture;
    Draw(*water, *pool, {&layer.texture, &layer.texture});
    // Column 100 reads column 150, inside the white stripe from 128 to 191.
    EXPECT_TRUE(Near(Pixel(100, 200), WHITE, 8))
        << "reads 50 pixels further right: " << Describe(Pixel(100, 200));
    EXPECT_TRUE(Near(Pixel(30, 200), WHITE, 0));
}

TEST_F(WaterIceShaderTest, IceReflectionAmountFillsItsRegisterWithinRange)
{
    IceShader* ice = GetTechnique<IceShader>("IceShader");
    ASSERT_NE(ice, nullptr);
    struct Case
    {
        float amount;
        uint8_t value;
    };
    // The amount is clamped to 0..1 and scaled by 255: 0.3 gives 76.5, cut to 76. NaN passes
    // simple comparisons and must come out as 0.
    for (const Case& c :
         {Case{0.3f, 76}, Case{0.0f, 0}, Case{2.0f, 255}, Case{-1.0f, 0}, Case{std::nanf(""), 0}})
    {
        ice->parameters.SetValue(IceShader::REFLECTION_AMOUNT, c.amount);
        RenderStatesBuffer buffer;
        ice->Begin(&buffer);
        ice->PreRender(&buffer);
        const GXColor c0 = GXHostGetState().tevRegisters[GX_TEVREG0];
        EXPECT_EQ(c0.r, c.value) << c.amount;
        EXPECT_EQ(c0.a, c.value) << c.amount;
        // The numbers of stages do not depend on the amount; even without reflection all five
        // stages and three indirect stages are set.
        EXPECT_EQ(GXHostGetState().numTevStages, 5);
        EXPECT_EQ(GXHostGetState().numIndStages, 3);
        ice->PostRender();
        EXPECT_EQ(GXHostGetState().numIndStages, 0);
        EXPECT_EQ(GXHostGetState().tevRegisters[GX_TEVREG0].r, 255) << "the register given back";
        ice->End();
        buffer.Reset();
    }
}

TEST_F(WaterIceShaderTest, IceWithoutBumpinessNeitherDisplacesNorEmbosses)
{
    IceShader* ice = GetTechnique<IceShader>("IceShader");
    ASSERT_NE(ice, nullptr);
    // The value 0 must leave both matrices without effect, while 0.3 shows that the parameter
    // arrives unscaled.
    for (const float bumpiness : {0.0f, 0.3f})
    {
        ice->parameters.SetValue(IceShader::BUMPINESS, bumpiness);
        RenderStatesBuffer buffer;
        ice->Begin(&buffer);
        ice->PreRender(&buffer);
        const GXState& state = GXHostGetState();
        EXPECT_EQ(state.indMatrices[0].m[0][0], bumpiness);
        // Matrix 1 is the negative of matrix 0, so the two lookups move in opposite directions.
        // For 0 this is -0.0, which compares equal to 0.
        EXPECT_EQ(state.indMatrices[1].m[1][1], -bumpiness);
        EXPECT_EQ(state.indMatrices[0].exponent, 1);
        // Never set by this test, so 0.6 is the default; it must not change with the bumpiness.
        EXPECT_NEAR(state.indMatrices[2].m[0][0], 0.6f, 1e-6f) << "Refraction_Amount";
        EXPECT_TRUE(state.tev[1].indAddPrevious) << "the emboss: the difference of two places";
        ice->PostRender();
        buffer.Reset();
    }
}

TEST_F(WaterIceShaderTest, TheEmbossShiftFollowsTheCamerasTurnNotItsPlace)
{
    IceShader* ice = GetTechnique<IceShader>("IceShader");
    ASSERT_NE(ice, nullptr);
    GraphicsManager& graphics = GraphicsManager::Instance();
    struct Case
    {
        Matrix4 view;
        Vector3 shift;
    };
    // Only a translation: the shift must come out as it does for the identity view.
    Matrix4 moved = Matrix4::IDENTITY;
    moved.SetTranslation(5.0f, -3.0f, 20.0f);
    Matrix4 turnedAndMoved = Matrix4::CreateRotationY(Math::HALF_PI);
    turnedAndMoved.SetTranslation(5.0f, -3.0f, 20.0f);
    const float s = IceShader::VIEW_SHIFT;
    // The sign is read from the rotation matrix itself, so the test does not depend on which way a
    // positive angle turns.
    const float sign = Matrix4::CreateRotationY(Math::HALF_PI)[0][2] > 0.0f ? 1.0f : -1.0f;
    // The unturned view shifts along x; a quarter turn moves the whole shift into y. Each turn
    // appears with and without a translation, and the pair must agree.
    for (const Case& c : {Case{Matrix4::IDENTITY, Vector3(s, 0, 0)}, Case{moved, Vector3(s, 0, 0)},
                          Case{Matrix4::CreateRotationY(Math::HALF_PI), Vector3(0, sign * s, 0)},
                          Case{turnedAndMoved, Vector3(0, sign * s, 0)}})
    {
        // Begin takes the view from the matrix stack, so it has to be set before.
        graphics.SetMatrix(c.view, MATRIXSTACK_VIEW);
        RenderStatesBuffer buffer;
        ice->Begin(&buffer);
        EXPECT_NEAR(IceShader::viewShift.x, c.shift.x, 1e-5f);
        EXPECT_NEAR(IceShader::viewShift.y, c.shift.y, 1e-5f);
        EXPECT_EQ(IceShader::viewShift.z, 0.0f);
        // The same shift must also be in the translation row of the matrix that offsets the
        // emboss.
        EXPECT_NEAR(IceShader::offsetMatrix[3][0], c.shift.x, 1e-5f);
        buffer.Reset();
    }
}

TEST_F(WaterIceShaderTest, IceWithoutReflectionShowsTheIceTimesTheMaterialsTexture)
{
    TestTexture ice3(GXColor{200, 100, 50, 0});
    TestTexture white(WHITE);
    // The neutral bump offsets nothing, so the flat ice colour is expected unchanged.
    TestTexture bump(GXColor{128, 128, 128, 255});
    local.iceTexture1 = &bump.texture;
    local.iceTexture2 = &bump.texture;
    local.iceTexture3 = &ice3.texture;
    IceShader* ice = GetTechnique<IceShader>("IceShader");
    ASSERT_NE(ice, nullptr);
    // With no reflection the result is the third ice texture times the material's: (200, 100, 50)
    // x white stays (200, 100, 50).
    Configure(*ice, "Reflection_Amount=0;");
    GXHostFillEfb(BLACK, 0xFFFFFF);
    std::unique_ptr<Mesh> quad = BuildQuad(100, 100, 300, 200, 0.5f, 0xFFFFFFFFu);
    // Draw numbers the stages by position, so the three nulls put the white texture at stage 3.
    Draw(*ice, *quad, {nullptr, nullptr, nullptr, &white.texture});
    EXPECT_TRUE(Near(Pixel(200, 150), GXColor{200, 100, 50, 255}, 3)) << Describe(Pixel(200, 150));
}

} // namespace
