// The default technique on the software pipe: which blend technique a
// material's parameters choose, cross-fades, the alpha test, and textures
// whose palette is split over two device textures.
#include "Game/VisualFx/DefaultTechnique.h"
#include "Library/Graphics/3d/AttributeStream.h"
#include "Library/Graphics/3d/Mesh.h"
#include "Library/Graphics/3d/VertexDescriptor.h"
#include "Library/Graphics/Texture.h"
#include "Library/Graphics/wii/TextureHandle.h"
#include "tests/Library/Graphics/wii/PixelFixture.h"

#include <memory>
#include <vector>

namespace
{

using namespace pixels;
using R = RenderStates;

// The member order and sizes must match the descriptor in BuildQuad, since the vertices are handed
// over as raw memory: three floats, one 32-bit colour, then two pairs of floats, 32 bytes in all.
struct TexturedVertex
{
    float x, y, z;
    uint32_t rgba;
    float u0, v0, u1, v1;
};

// A 64 x 64 pixel quad at (8, 8) with both coordinate sets spanning the
// textures once; reversed, it turns its back to the camera.
std::unique_ptr<Mesh> BuildQuad(uint32_t rgba, bool reversed = false)
{
    GraphicsManager& graphics = GraphicsManager::Instance();
    VertexDescriptor descriptor;
    // Added in the order of TexturedVertex's members. The two texture entries are the two
    // coordinate pairs, u0 v0 first.
    descriptor.Add(ATTRIBUTEUSAGE_POSITION, ATTRIBUTETYPE_FLOAT, 3, 0, 0);
    descriptor.Add(ATTRIBUTEUSAGE_COLOR, ATTRIBUTETYPE_U32, 1, 0, 0);
    descriptor.Add(ATTRIBUTEUSAGE_TEXTURE, ATTRIBUTETYPE_FLOAT, 2, 0, 0);
    descriptor.Add(ATTRIBUTEUSAGE_TEXTURE, ATTRIBUTETYPE_FLOAT, 2, 0, 0);
    const std::vector<TexturedVertex> vertices = {{8, 8, 0.5f, rgba, 0, 0, 0, 0},
                                                  {72, 8, 0.5f, rgba, 1, 0, 1, 0},
                                                  {72, 72, 0.5f, rgba, 1, 1, 1, 1},
                                                  {8, 72, 0.5f, rgba, 0, 1, 0, 1}};
    // Two triangles share the diagonal from corner 0 to corner 2. The reversed list swaps the last
    // two corners of each, 0 1 2 becoming 0 2 1, so it covers the same pixels with the opposite
    // winding.
    const std::vector<uint16_t> indices =
        reversed ? std::vector<uint16_t>{0, 2, 1, 0, 3, 2} : std::vector<uint16_t>{0, 1, 2, 0, 2, 3};
    VertexUnit* unit = graphics.CreateVertexUnit(descriptor, 4);
    unit->Fill(vertices.data(), descriptor, 0, 4, LOCKFLAG_SAFE);
    AttributeStream* stream = graphics.CreateIndexStream(ATTRIBUTETYPE_U16, 6);
    stream->Fill(indices.data(), AttributeDescription(ATTRIBUTEUSAGE_INDEX, ATTRIBUTETYPE_U16, 1, 0), 0, 6,
                 LOCKFLAG_SAFE);
    auto mesh = std::make_unique<Mesh>(unit, stream);
    mesh->AddBatch(0, 0, 4, 0, 2, nullptr, false, nullptr, PRIMITIVETYPE_TRIANGLELIST, true);
    return mesh;
}

// A device texture of the test's own over a picture (RGBA bytes, rows top first).
struct TestTexture
{
    // The two formats must describe the same layout: format sizes the handle's buffer, and
    // gxFormat tells the encoder how to fill it. The picture must hold w x h texels of four bytes
    // each.
    TestTexture(int w, int h, ImageFormat format, uint32_t gxFormat, const std::vector<uint8_t>& rgba)
        : handle(w, h, format, 1, true), texture("test", w, h)
    {
        // EXPECT rather than ASSERT, because a fatal assertion returns from the function, which a
        // constructor does not allow.
        EXPECT_TRUE(GXHostEncodeTexture(rgba.data(), static_cast<uint16_t>(w), static_cast<uint16_t>(h), gxFormat,
                                        handle.buffer, handle.CalcTotalBytes()));
        // The texture only points at the handle beside it in this struct; both have to live as
        // long as anything draws with them.
        texture.handle = &handle;
        texture.useAlpha = true;
    }
    // Both pointers are cleared before the members are destroyed, so the Texture goes without a
    // handle. The additional one may belong to another TestTexture, as in SplitTexture.
    ~TestTexture() { texture.handle = texture.additionalHandle = nullptr; }
    TextureHandle handle;
    Texture texture;
};

// Repeats the given texels until the picture is full, so one colour fills it. Two colours in a 2 x
// 2 picture give columns: texels 0 and 2 take the first, 1 and 3 the second. The list must not be
// empty, since its size is the divisor.
std::vector<uint8_t> Picture(int w, int h, const std::vector<GXColor>& texels)
{
    std::vector<uint8_t> rgba;
    for (int i = 0; i < w * h; ++i)
    {
        const GXColor c = texels[static_cast<size_t>(i) % texels.size()];
        rgba.insert(rgba.end(), {c.r, c.g, c.b, c.a});
    }
    return rgba;
}

// A 4 x 4 picture of four 2 x 2 blocks (left to right, top to bottom):
// sampled at a block's centre, filtering and wrapping change nothing.
std::vector<uint8_t> Blocks(const std::vector<GXColor>& four)
{
    std::vector<GXColor> texels;
    // Integer division picks the block: x = 3, y = 1 gives 0 + 1, the top right one, and x = 0, y
    // = 2 gives 2, the bottom left one. The 16 texels fill the picture exactly, so Picture repeats
    // nothing.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            texels.push_back(four[static_cast<size_t>(y / 2 * 2 + x / 2)]);
    return Picture(4, 4, texels);
}

// A texture split as a 32-bit palette would be: red as the intensity and
// green as the alpha of one half, blue and alpha of the other.
struct SplitTexture
{
    // Both halves come from the same four texels, so they line up texel for texel.
    explicit SplitTexture(const std::vector<GXColor>& texels)
        : rg(4, 4, FORMAT_LA8, GX_TF_IA8, Halves(texels, true)), ba(4, 4, FORMAT_LA8, GX_TF_IA8, Halves(texels, false))
    {
        // Only the first half's texture is drawn with; it reaches the second through this pointer.
        // The second half is declared last and so destroyed first, after which the first half's
        // destructor just clears the pointer without following it.
        rg.texture.additionalHandle = &ba.handle;
    }
    static std::vector<uint8_t> Halves(const std::vector<GXColor>& texels, bool redGreen)
    {
        std::vector<GXColor> half;
        // The texel (120, 30, 70, 255) becomes (120, 0, 0, 30) in one half and (70, 0, 0, 255) in
        // the other. The intensity travels in the red channel, and green and blue stay zero.
        for (const GXColor& c : texels)
            half.push_back(redGreen ? GXColor{c.r, 0, 0, c.g} : GXColor{c.b, 0, 0, c.a});
        return Blocks(half);
    }
    // The pointer is into this object, so the SplitTexture must outlive the draw.
    Texture* Get() { return &rg.texture; }
    TestTexture rg;
    TestTexture ba;
};

class DefaultTechniqueTest : public PixelFixture
{
protected:
    void SetUp() override
    {
        PixelFixture::SetUp();
        // Lets the tests give vertices in pixels with y running down. The view turns y over and
        // shifts the origin to the middle, so (0, 0) lands at (-WIDTH / 2, HEIGHT / 2), the top
        // left corner of the orthogonal projection.
        Matrix4 view = Matrix4::CreateScale(1.0f, -1.0f, 1.0f);
        view.SetTranslation(-WIDTH / 2.0f, HEIGHT / 2.0f, 0.0f);
        Matrix4 projection;
        projection.BuildOrthogonal(static_cast<float>(WIDTH), static_cast<float>(HEIGHT), 0.0f, 1.0f);
        SetCamera(Matrix4::IDENTITY, view, projection);
        // The cast gives null if the name is not registered or belongs to another class. The
        // assertion then stops the set-up before a test uses the pointer.
        technique = dynamic_cast<DefaultTechnique*>(Technique::GetTechnique("DefaultTechnique"));
        ASSERT_NE(technique, nullptr) << "registered by its class name";
        GXHostFillEfb(BLACK, 0xFFFFFF);
    }
    void TearDown() override
    {
        // The techniques go first, while what the base fixture set up still stands.
        Technique::DestroyAllTechniques();
        PixelFixture::TearDown();
    }

    // The parameters a material gives, over the defaults.
    void Configure(const char* text)
    {
        // The technique keeps its parameters between calls, so every value is put back before the
        // text is applied. Without this, an AlphaTest=true from one call would still hold in the
        // next one, which names only Lightmaps.
        Parameters& p = technique->parameters;
        p.SetValue(DefaultTechnique::VERTEX_COLOR_LIGHTING, false);
        p.SetValue(DefaultTechnique::LIGHTMAPS, true);
        p.SetValue(DefaultTechnique::ALPHA_TEST, false);
        p.SetValue(DefaultTechnique::SINGLE_TEX_CLAMP, true);
        p.SetValue(DefaultTechnique::BACKFACE_CULL, true);
        std::vector<Parameters::Parameter> parsed;
        p.ParseParameters(text, parsed);
        // Applied after the defaults, so what the text names wins and the rest keeps the values
        // above.
        for (const Parameters::Parameter& one : parsed)
            p.SetParameter(&one, Parameters::FORCE_VALUE_IN_USE);
        // The parsed entries are needed only until their values are set.
        Parameters::DestroyParameters(parsed);
    }

    // Draws the quad as the render queue draws a material's batch.
    void Draw(Mesh& mesh, Texture* texture0, Texture* texture1, float weight = 1.0f)
    {
        RenderStatesBuffer buffer;
        // Set before Begin and returned to 1 after the draw, so a faded draw does not carry over.
        // The split palette test relies on this: it calls Begin itself without setting a weight.
        technique->blendWeight = weight;
        ASSERT_TRUE(technique->Begin(&buffer));
        // The textures go in through the buffer that Begin was given, after Begin and before the
        // mesh renders. Stage 0 takes the material's texture and stage 1 the lightmap, which may
        // be null.
        buffer.Set(R::TEXTURE, texture0, 0);
        buffer.Set(R::TEXTURE, texture1, 1);
        mesh.Render(technique);
        technique->End();
        buffer.Reset();
        technique->blendWeight = 1.0f;
    }

    DefaultTechnique* technique = nullptr;
};

TEST_F(DefaultTechniqueTest, LightmapsWinOverVertexColoursWhichWinOverTheTextureAlone)
{
    const GXColor green{0, 200, 0, 255};
    TestTexture texture(2, 2, FORMAT_A8R8G8B8, GX_TF_RGBA8, Picture(2, 2, {green}));
    TestTexture lightmap(2, 2, FORMAT_A8R8G8B8, GX_TF_RGBA8, Picture(2, 2, {GXColor{64, 64, 64, 255}}));
    // Opaque red, while the texture is pure green. A product of the two would be black, so the
    // colour on screen tells which source was used.
    std::unique_ptr<Mesh> quad = BuildQuad(0xFF0000FFu);
    struct Case
    {
        const char* parameters;
        int used;
        GXColor expected;
    };
    // The first case turns both flags on and the lightmap still wins. The second must turn
    // Lightmaps off by name, because Configure sets it to true. The third leaves vertex colours at
    // their default of false and shows the texture's 200 as it is, without doubling.
    const Case cases[] = {
        {"Lightmaps=true; VertexColorLighting=true;", DefaultTechnique::USED_LIGHTMAP, GXColor{0, 100, 0, 255}},
        {"Lightmaps=false; VertexColorLighting=true;", DefaultTechnique::USED_VERTEX_COLOR, GXColor{255, 0, 0, 255}},
        {"Lightmaps=false;", DefaultTechnique::USED_TEXTURE_ONLY, green},
    };
    for (const Case& c : cases)
    {
        Configure(c.parameters);
        // Each case starts from black, so a draw that fails cannot pass on the colour left by the
        // one before.
        GXHostFillEfb(BLACK, 0xFFFFFF);
        Draw(*quad, &texture.texture, &lightmap.texture);
        EXPECT_EQ(technique->usedTechnique, c.used) << c.parameters;
        // Texture x lightmap x 2: 200 x 64 / 255 x 2 is 100.
        EXPECT_TRUE(Near(Pixel(40, 40), c.expected, 2)) << c.parameters << " within 2: " << Describe(Pixel(40, 40));
    }
}

TEST_F(DefaultTechniqueTest, AHalfWeightBlendsAndAWeightAbove0999DrawsOpaque)
{
    TestTexture white(2, 2, FORMAT_A8R8G8B8, GX_TF_RGBA8, Picture(2, 2, {WHITE}));
    std::unique_ptr<Mesh> quad = BuildQuad(0xFFFFFFFFu);
    struct Case
    {
        const char* parameters;
        float weight;
        int grey;
    };
    // White over black makes the grey equal to the weight: 255 x 0.5 is 127.5, within the
    // tolerance of 127. The last case repeats the half weight with vertex colours, which are white
    // here and give the same grey.
    for (const Case& c : {Case{"Lightmaps=false;", 0.5f, 127}, Case{"Lightmaps=false;", 0.9995f, 255},
                          Case{"Lightmaps=false;", 1.0f, 255}, Case{"Lightmaps=false; VertexColorLighting=true;", 0.5f, 127}})
    {
        Configure(c.parameters);
        GXHostFillEfb(BLACK, 0xFFFFFF);
        Draw(*quad, &white.texture, nullptr, c.weight);
        // GXColor's channels are bytes, and an int variable inside braces would be a narrowing
        // error.
        const uint8_t g = static_cast<uint8_t>(c.grey);
        EXPECT_TRUE(Near(Pixel(40, 40), GXColor{g, g, g, 255}, 2))
            << c.parameters << " weight " << c.weight << " within 2: " << Describe(Pixel(40, 40));
    }
}

TEST_F(DefaultTechniqueTest, TheAlphaTestKeepsAlpha128AndDropsAlpha127)
{
    // Left column alpha 127, right column 128; the colours are white.
    TestTexture texture(2, 2, FORMAT_A8R8G8B8, GX_TF_RGBA8,
                        Picture(2, 2, {GXColor{255, 255, 255, 127}, GXColor{255, 255, 255, 128}}));
    std::unique_ptr<Mesh> quad = BuildQuad(0xFFFFFFFFu);
    Configure("Lightmaps=false; AlphaTest=true;");
    Draw(*quad, &texture.texture, nullptr);
    // Pixel 20 lies at u = (20 - 8) / 64 = 0.1875, in the left texel, and pixel 60 at 0.8125, in
    // the right one. No tolerance is needed: a dropped pixel keeps the exact fill colour.
    EXPECT_TRUE(Near(Pixel(20, 40), BLACK, 0)) << "dropped: " << Describe(Pixel(20, 40));
    // The kept pixel is full white although its alpha is only 128, so passing the test does not
    // also blend it.
    EXPECT_TRUE(Near(Pixel(60, 40), WHITE, 0)) << "kept: " << Describe(Pixel(60, 40));

    GXHostFillEfb(BLACK, 0xFFFFFF);
    // Configure puts the alpha test back to off. The same alpha of 127 is now drawn, and at full
    // white, which shows that the test alone had removed it.
    Configure("Lightmaps=false;");
    Draw(*quad, &texture.texture, nullptr);
    EXPECT_TRUE(Near(Pixel(20, 40), WHITE, 0)) << "no test: " << Describe(Pixel(20, 40));
}

TEST_F(DefaultTechniqueTest, WithoutBackfaceCullingBothSidesAreDrawn)
{
    TestTexture white(2, 2, FORMAT_A8R8G8B8, GX_TF_RGBA8, Picture(2, 2, {WHITE}));
    std::unique_ptr<Mesh> front = BuildQuad(0xFFFFFFFFu);
    std::unique_ptr<Mesh> back = BuildQuad(0xFFFFFFFFu, true);
    Configure("Lightmaps=false;");
    // Both windings are drawn with no fill in between, so the pixel is white if at least one of
    // them is shown.
    Draw(*front, &white.texture, nullptr);
    Draw(*back, &white.texture, nullptr);
    const GXColor culled = Pixel(40, 40);
    GXHostFillEfb(BLACK, 0xFFFFFF);
    // Culling is now off, and each winding is drawn alone over black, so neither can hide that the
    // other is missing.
    Configure("Lightmaps=false; BackfaceCull=false;");
    Draw(*front, &white.texture, nullptr);
    const GXColor frontShown = Pixel(40, 40);
    GXHostFillEfb(BLACK, 0xFFFFFF);
    Draw(*back, &white.texture, nullptr);
    EXPECT_TRUE(Near(frontShown, WHITE, 0));
    EXPECT_TRUE(Near(Pixel(40, 40), WHITE, 0)) << "the back side too";
    // With culling one of the two windings is not drawn: drawing only that
    // one leaves black.
    GXHostFillEfb(BLACK, 0xFFFFFF);
    Configure("Lightmaps=false;");
    Draw(*back, &white.texture, nullptr);
    const GXColor backCulled = Pixel(40, 40);
    GXHostFillEfb(BLACK, 0xFFFFFF);
    Draw(*front, &white.texture, nullptr);
    // Compares two truth values: exactly one of the pixels must have stayed black. The test does
    // not fix which winding is the front, only that the two are treated differently.
    EXPECT_NE(Near(backCulled, BLACK, 0), Near(Pixel(40, 40), BLACK, 0)) << "one winding culled";
    EXPECT_TRUE(Near(culled, WHITE, 0));
}

TEST_F(DefaultTechniqueTest, ASplitPaletteTextureShowsTheColoursOfTheUnsplitOne)
{
    // Four texels that differ in every channel; at most 127 so that the
    // doubling without a lightmap stays in range.
    const std::vector<GXColor> texels = {GXColor{120, 30, 70, 255}, GXColor{10, 100, 40, 255},
                                         GXColor{60, 90, 127, 255}, GXColor{100, 5, 20, 255}};
    // The same picture unsplit, in full 32-bit colour; drawing it gives the reference that the
    // split versions are held against.
    TestTexture whole(4, 4, FORMAT_A8R8G8B8, GX_TF_RGBA8, Blocks(texels));
    SplitTexture split(texels);
    // A lightmap of 128 leaves the colour almost as it is: 120 x 128 / 255 x 2 is about 120.5. The
    // expected colours can therefore be the texels themselves.
    TestTexture lightmap(2, 2, FORMAT_A8R8G8B8, GX_TF_RGBA8, Picture(2, 2, {GXColor{128, 128, 128, 255}}));
    // A grey lightmap split too: its first half alone gives its grey.
    const GXColor grey{128, 128, 128, 255};
    SplitTexture splitLightmap({grey, grey, grey, grey});
    std::unique_ptr<Mesh> quad = BuildQuad(0xFFFFFFFFu);
    Configure("");
    // Each block covers 32 x 32 pixels of the quad, so the centres lie at 8 + 16 = 24 and 8 + 48 =
    // 56. They are listed in the order of the texels, so one index serves both.
    const int centres[4][2] = {{24, 24}, {56, 24}, {24, 56}, {56, 56}};
    struct Case
    {
        const char* what;
        Texture* first;
        Texture* second;
        int numStages;
        int rgMap;
        Texture* unsplitSecond; // drawn with the unsplit texture for the colours expected
    };
    // A second texture makes three stages and none makes two, the extra one holding the blue and
    // alpha half. When both textures are split the count stays at three, with the red and green
    // half at 0. When only the lightmap is split, that half is at 1.
    for (const Case& c : {Case{"with a lightmap", split.Get(), &lightmap.texture, 3, 0, &lightmap.texture},
                          Case{"without a lightmap", split.Get(), nullptr, 2, 0, nullptr},
                          Case{"with a split lightmap", split.Get(), splitLightmap.Get(), 3, 0, &lightmap.texture},
                          Case{"only the lightmap split", &whole.texture, splitLightmap.Get(), 3, 1, &lightmap.texture}})
    {
        GXHostFillEfb(BLACK, 0xFFFFFF);
        // Drawn first, with the second texture in its unsplit form, and read back before the next
        // fill wipes it.
        Draw(*quad, &whole.texture, c.unsplitSecond);
        EXPECT_FALSE(technique->current32BitPalette);
        std::vector<GXColor> expected;
        for (const auto& at : centres)
            expected.push_back(Pixel(at[0], at[1]));
        GXHostFillEfb(BLACK, 0xFFFFFF);
        RenderStatesBuffer buffer;
        // The steps of Draw are written out here so that the technique's fields can be read
        // between PreRender and PostRender.
        ASSERT_TRUE(technique->Begin(&buffer));
        buffer.Set(R::TEXTURE, c.first, 0);
        buffer.Set(R::TEXTURE, c.second, 1);
        // Comes after the textures are set, because the stage layout checked below depends on
        // which of them are split.
        technique->PreRender(&buffer);
        EXPECT_TRUE(technique->current32BitPalette) << c.what;
        EXPECT_EQ(technique->numStagesToReset, c.numStages) << c.what;
        EXPECT_EQ(technique->currentRGStage, c.rgMap) << c.what;
        EXPECT_EQ(technique->currentBAStage, c.numStages - 1) << "the second half follows the last texture";
        // Returns the stage count to 0, so the real draw that follows does not start from the
        // state set up for the checks.
        technique->PostRender();
        EXPECT_EQ(technique->numStagesToReset, 0);
        quad->Render(technique);
        technique->End();
        buffer.Reset();
        for (size_t i = 0; i < 4; ++i)
        {
            // Checked twice: within 1 of what the unsplit texture showed, and within 2 of the
            // colour worked out from the texel. The second check catches an error that both ways
            // of drawing share.
            const GXColor shown = Pixel(centres[i][0], centres[i][1]);
            EXPECT_TRUE(Near(shown, expected[i], 1))
                << c.what << " texel " << i << " within 1: " << Describe(shown) << " against " << Describe(expected[i]);
            const GXColor exact = texels[i];
            // For the third texel, (60, 90, 127) becomes (120, 180, 254) when doubled, which still
            // fits a byte. With a second texture the lightmap of 128 cancels the doubling.
            const int scale = c.second != nullptr ? 1 : 2; // without a lightmap the colour is doubled
            EXPECT_TRUE(Near(shown, GXColor{static_cast<uint8_t>(exact.r * scale), static_cast<uint8_t>(exact.g * scale),
                                            static_cast<uint8_t>(exact.b * scale), 255}, 2))
                << c.what << " texel " << i << " within 2: " << Describe(shown);
        }
    }

    // The unsplit texture drawn after the split one shows as before: the
    // pipe's stages were put back.
    GXHostFillEfb(BLACK, 0xFFFFFF);
    // The last case left a split lightmap behind. Stages still set up for it would change this
    // colour, which should be the first texel's.
    Draw(*quad, &whole.texture, &lightmap.texture);
    const GXColor after = Pixel(24, 24);
    EXPECT_TRUE(Near(after, GXColor{120, 30, 70, 255}, 2)) << "within 2: " << Describe(after);
}

} // namespace
