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
#include "tests/Library/Graphics/wii/PixelFixture.h"

#include <cmath>
#include <memory>
#include <vector>

namespace
{

using namespace pixels;
using R = RenderStates;

struct ScreenVertex
{
    float x, y, z;
    uint32_t rgba;
    float u, v;
};

// A quad over the screen rectangle at a depth, its coordinates spanning 0..1.
std::unique_ptr<Mesh> BuildScreenQuad(float x0, float y0, float x1, float y1, float z, uint32_t rgba)
{
    GraphicsManager& graphics = GraphicsManager::Instance();
    VertexDescriptor descriptor;
    descriptor.Add(ATTRIBUTEUSAGE_POSITION, ATTRIBUTETYPE_FLOAT, 3, 0, 0);
    descriptor.Add(ATTRIBUTEUSAGE_COLOR, ATTRIBUTETYPE_U32, 1, 0, 0);
    descriptor.Add(ATTRIBUTEUSAGE_TEXTURE, ATTRIBUTETYPE_FLOAT, 2, 0, 0);
    const std::vector<ScreenVertex> vertices = {
        {x0, y0, z, rgba, 0, 0}, {x1, y0, z, rgba, 1, 0}, {x1, y1, z, rgba, 1, 1}, {x0, y1, z, rgba, 0, 1}};
    const std::vector<uint16_t> indices = {0, 1, 2, 0, 2, 3};
    VertexUnit* unit = graphics.CreateVertexUnit(descriptor, 4);
    unit->Fill(vertices.data(), descriptor, 0, 4, LOCKFLAG_SAFE);
    AttributeStream* stream = graphics.CreateIndexStream(ATTRIBUTETYPE_U16, 6);
    stream->Fill(indices.data(), AttributeDescription(ATTRIBUTEUSAGE_INDEX, ATTRIBUTETYPE_U16, 1, 0), 0, 6,
                 LOCKFLAG_SAFE);
    auto mesh = std::make_unique<Mesh>(unit, stream);
    mesh->AddBatch(0, 0, 4, 0, 2, nullptr, false, nullptr, PRIMITIVETYPE_TRIANGLELIST, true);
    return mesh;
}

// A flat RGBA8 texture of the test's own.
struct FlatTexture
{
    explicit FlatTexture(GXColor colour) : handle(8, 8, FORMAT_A8R8G8B8, 1, true), texture("flat", 8, 8)
    {
        std::vector<uint8_t> rgba;
        for (int i = 0; i < 64; ++i)
            rgba.insert(rgba.end(), {colour.r, colour.g, colour.b, colour.a});
        EXPECT_TRUE(GXHostEncodeTexture(rgba.data(), 8, 8, GX_TF_RGBA8, handle.buffer, handle.CalcTotalBytes()));
        texture.handle = &handle;
    }
    ~FlatTexture() { texture.handle = nullptr; }
    TextureHandle handle;
    Texture texture;
};

class ScreenCopyShadersTest : public PixelFixture
{
protected:
    void SetUp() override
    {
        PixelFixture::SetUp();
        Matrix4 view = Matrix4::CreateScale(1.0f, -1.0f, 1.0f);
        view.SetTranslation(-WIDTH / 2.0f, HEIGHT / 2.0f, 0.0f);
        Matrix4 projection;
        projection.BuildOrthogonal(static_cast<float>(WIDTH), static_cast<float>(HEIGHT), 0.0f, 1.0f);
        SetCamera(Matrix4::IDENTITY, view, projection);
        VisualFxImageSpace& imageSpace = VisualFxImageSpace::Instance();
        imageSpace.CreateRenderTargets();
        if (imageSpace.waterRefractionTarget == nullptr)
        {
            refraction.Create(WIDTH / 2, HEIGHT / 2, FORMAT_R5G6B5);
            imageSpace.waterRefractionTarget = &refraction;
        }
        GhostShader::SetGlobalFactors(1.0f, 1.0f, 1.0f);
        VisualFxSensing::Instance().fadeAmount = 0.0f;
        PaintFrame();
    }
    void TearDown() override
    {
        VisualFxImageSpace& imageSpace = VisualFxImageSpace::Instance();
        if (imageSpace.waterRefractionTarget == &refraction)
            imageSpace.waterRefractionTarget = nullptr;
        imageSpace.DestroyRenderTargets();
        refraction.Destroy();
        GhostShader::SetGlobalFactors(1.0f, 1.0f, 1.0f);
        VisualFxSensing::Instance().fadeAmount = 0.0f;
        Technique::DestroyAllTechniques();
        PixelFixture::TearDown();
    }
    // The frame the techniques copy: black above row 228, white below, all
    // at the farthest depth.
    static void PaintFrame()
    {
        GXHostFillEfb(BLACK, 0xFFFFFF);
        GraphicsManager& graphics = GraphicsManager::Instance();
        graphics.renderDevice->SetClearFlags(true, false);
        graphics.ColorRegion(IRect(0, HEIGHT / 2, WIDTH, HEIGHT / 2), Color::WHITE);
    }

    template <class T> T* Get(const char* name)
    {
        T* technique = dynamic_cast<T*>(Technique::GetTechnique(name));
        EXPECT_NE(technique, nullptr) << name << " registered by its class name";
        return technique;
    }
    static void Configure(Technique& technique, const char* text)
    {
        std::vector<Parameters::Parameter> parsed;
        technique.parameters.ParseParameters(text, parsed);
        for (const Parameters::Parameter& one : parsed)
            technique.parameters.SetParameter(&one, Parameters::FORCE_VALUE_IN_USE);
        Parameters::DestroyParameters(parsed);
    }
    // A material's batch: Begin, its texture, the draw, End.
    static void Draw(Technique& technique, Mesh& mesh, Texture* texture)
    {
        RenderStatesBuffer buffer;
        ASSERT_TRUE(technique.Begin(&buffer));
        buffer.Set(R::TEXTURE, texture, 0);
        mesh.Render(&technique);
        technique.End();
        buffer.Reset();
    }

    // The refraction copy, when the image space makes none.
    RenderTarget refraction;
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
    const char* names[] = {"Color", "DistortFactor", "MaxOpacity", "ZTest", "ZWrite", "Desaturation", "Alpha Test"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(blend->parameters.FindParameterByName(names[i]), i) << names[i];
    EXPECT_NEAR(blend->parameters.GetColor(BlendShader::COLOR).alpha, 128.0f / 255.0f, 1e-6f);
    AuraShader* aura = Get<AuraShader>("AuraShader");
    ASSERT_NE(aura, nullptr);
    EXPECT_EQ(aura->parameters.FindParameterByName("Opacity"), AuraShader::OPACITY);
    GhostShader* ghost = Get<GhostShader>("GhostShader");
    ASSERT_NE(ghost, nullptr);
    EXPECT_EQ(ghost->GetLight(), &ghost->light);
}

TEST_F(ScreenCopyShadersTest, ComputeFactorsFollowTheFadeAndTheSensingView)
{
    struct Case
    {
        float fade, sensing, alpha, second;
    };
    for (const Case& c : {Case{1.0f, 0.0f, 0.9f, 0.54f}, Case{1.0f, 1.0f, 0.9f, 0.54f}, Case{0.0f, 1.0f, 0.4f, 0.24f},
                          Case{0.0f, 0.0f, 0.0f, 0.0f}})
    {
        VisualFxSensing::Instance().fadeAmount = c.sensing;
        float alpha = -1.0f, second = -1.0f;
        GhostShader::ComputeFactors(c.fade, alpha, second);
        EXPECT_NEAR(alpha, c.alpha, 1e-6f) << c.fade << " " << c.sensing;
        EXPECT_NEAR(second, c.second, 1e-6f) << c.fade << " " << c.sensing;
    }
    float color = 0, alpha = 0, distort = 0;
    GhostShader::SetGlobalFactors(0.5f, 0.25f, 2.0f);
    GhostShader::GetGlobalFactors(color, alpha, distort);
    EXPECT_EQ(color, 0.5f);
    EXPECT_EQ(alpha, 0.25f);
    EXPECT_EQ(distort, 2.0f);
}

TEST_F(ScreenCopyShadersTest, ADistortionNeedsATextureAndAFactorAboveZeroAndIsKeptBelowOne)
{
    EXPECT_NEAR(ScreenCopyShader::DistortionMultiplier(1.5f), 0.501f, 1e-6f);
    EXPECT_NEAR(ScreenCopyShader::DistortionMultiplier(0.5f), 0.5f, 1e-6f);
    FlatTexture white(WHITE);
    FlatTexture offsets(GXColor{128, 255, 128, 255});
    std::unique_ptr<Mesh> quad = BuildScreenQuad(100, 100, 300, 300, 0.5f, 0xFFFFFFFFu);
    BlendShader* blend = Get<BlendShader>("BlendShader");
    ASSERT_NE(blend, nullptr);
    struct Case
    {
        const char* parameters;
        Texture* distortion;
        float multiplier;
    };
    for (const Case& c : {Case{"DistortFactor=1.5;", &offsets.texture, 0.501f}, Case{"DistortFactor=0;", &offsets.texture, 0.0f},
                          Case{"DistortFactor=1.5;", nullptr, 0.0f}})
    {
        Configure(*blend, c.parameters);
        blend->distortionTexture = c.distortion;
        RenderStatesBuffer buffer;
        ASSERT_TRUE(blend->Begin(&buffer));
        buffer.Set(R::TEXTURE, &white.texture, 0);
        blend->PreRender(&buffer);
        EXPECT_NEAR(blend->currentDistortion, c.multiplier, 1e-6f) << c.parameters;
        EXPECT_EQ(GXHostGetState().numIndStages, c.multiplier > 0.0f ? 1 : 0) << c.parameters;
        EXPECT_EQ(GXHostGetState().tev[1].direct, c.multiplier == 0.0f) << c.parameters;
        blend->PostRender();
        EXPECT_EQ(GXHostGetState().numIndStages, 0) << "taken back";
        EXPECT_TRUE(GXHostGetState().tev[1].direct);
        blend->End();
        buffer.Reset();
    }
    blend->distortionTexture = nullptr;
}

TEST_F(ScreenCopyShadersTest, AGhostWithoutOpacityShowsOnlyTheCopyOfTheFrameShiftedWhereTheDistortionSays)
{
    FlatTexture white(WHITE);
    FlatTexture down(GXColor{128, 255, 128, 255}); // t 127 above the middle: the copy read further down
    GhostShader* ghost = Get<GhostShader>("GhostShader");
    ASSERT_NE(ghost, nullptr);
    Configure(*ghost, "Color=FF0000FF; MaxOpacity=1; DistortFactor=0.998;");
    std::unique_ptr<Mesh> quad = BuildScreenQuad(100, 150, 540, 300, 0.5f, 0xFF0000FFu);
    const std::vector<GXColor> before = Frame();

    // Opaque, it shows its own lit colour over the white.
    Draw(*ghost, *quad, &white.texture);
    EXPECT_FALSE(Near(Pixel(320, 260), before[260 * WIDTH + 320], 8)) << "the ghost covers: " << Describe(Pixel(320, 260));

    // Without opacity: the alpha reference is 0 and every pixel is the copy.
    PaintFrame();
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
    for (int y = 150; y < 300; y += 3)
        for (int x = 100; x < 540; x += 7)
            if (std::abs(y - HEIGHT / 2) > 2) // the half-size copy blurs the edge
                differing += !Near(Pixel(x, y), before[static_cast<size_t>(y * WIDTH + x)], 8);
    EXPECT_EQ(differing, 0) << "only the copy of the frame, within 8 (a half-size 16-bit copy)";

    // With the distortion: rows just above the edge read below it.
    PaintFrame();
    GhostShader::SetGlobalFactors(1.0f, 0.0f, 1.0f);
    ghost->distortionTexture = &down.texture;
    RenderStatesBuffer shifted;
    ghost->Begin(&shifted);
    ghost->distortionTexture = &down.texture; // Begin takes the global one; the test's instead
    shifted.Set(R::TEXTURE, &white.texture, 0);
    quad->Render(ghost);
    ghost->End();
    shifted.Reset();
    EXPECT_TRUE(Near(Pixel(320, 218), BLACK, 8)) << "beyond the shift: " << Describe(Pixel(320, 218));
    EXPECT_GT(ghost->currentDistortion, 0.99f);
    const GXColor above = Pixel(320, HEIGHT / 2 - 3);
    EXPECT_GT(above.r, 128) << "read 2.5 rows of the copy (5 of the frame) further down: " << Describe(above);
    EXPECT_TRUE(Near(Pixel(320, 180), BLACK, 8)) << "far from the edge the shift changes nothing";
}

TEST_F(ScreenCopyShadersTest, ConstantsAreKeptWithinTheirRegisters)
{
    FlatTexture white(WHITE);
    AuraShader* aura = Get<AuraShader>("AuraShader");
    GhostShader* ghost = Get<GhostShader>("GhostShader");
    ASSERT_TRUE(aura != nullptr && ghost != nullptr);
    struct AuraCase
    {
        const char* parameters;
        uint8_t alpha;
    };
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
    for (const GhostCase& c : {GhostCase{3.0f, 255}, GhostCase{-2.0f, 0}, GhostCase{std::nanf(""), 0}, GhostCase{0.5f, 127}})
    {
        Configure(*ghost, "Color=FFFFFFFF;");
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

TEST_F(ScreenCopyShadersTest, ABlendMaterialWithoutDepthWritesHidesNothingDrawnAfterIt)
{
    FlatTexture white(WHITE);
    BlendShader* blend = Get<BlendShader>("BlendShader");
    ASSERT_NE(blend, nullptr);
    std::unique_ptr<Mesh> front = BuildScreenQuad(100, 100, 300, 200, 0.25f, 0xFFFFFFFFu);
    std::unique_ptr<Mesh> behind = BuildScreenQuad(100, 100, 300, 200, 0.75f, 0x0000FFFFu);
    for (const bool zWrite : {true, false})
    {
        PaintFrame();
        Configure(*blend, zWrite ? "ZWrite=true; Color=FFFFFFFF;" : "ZWrite=false; Color=FFFFFFFF;");
        Draw(*blend, *front, &white.texture);
        EXPECT_TRUE(Near(Pixel(200, 150), WHITE, 2)) << "opaque white: " << Describe(Pixel(200, 150));
        {
            RenderState culling(R::CULLING, 0);
            behind->Render(nullptr);
        }
        const GXColor blue{0, 0, 255, 255};
        EXPECT_EQ(Near(Pixel(200, 150), blue, 0), !zWrite) << "ZWrite " << zWrite << ": " << Describe(Pixel(200, 150));
    }
}

} // namespace
