// The software pipe's pixels: small scenes compared with pictures the tests
// work out themselves. Each check names its tolerance.

#include "Console/GX/GX.h"
#include "Console/GX/GXInternal.h"
#include "Console/GX/GXTexture.h"
#include "tools/Builders/TextureEncoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <set>
#include <utility>
#include <vector>

namespace {

struct Vertex
{
    float x, y, z;
    GXColor color;
    float s = 0, t = 0;
};

GXColor Pixel(uint32_t x, uint32_t y)
{
    GXColor c{};
    GXHostReadEfb(x, y, &c, nullptr);
    return c;
}

uint32_t Depth(uint32_t x, uint32_t y)
{
    uint32_t z = 0;
    GXHostReadEfb(x, y, nullptr, &z);
    return z;
}

bool Near(GXColor a, GXColor b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::string Describe(GXColor c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

class GXDrawTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GXHostReset();
        GXInit(fifo.data(), static_cast<uint32_t>(fifo.size()));
        GXHostSetFaultsQuiet(false);
        const float identity[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
        GXLoadPosMtxImm(identity, GX_PNMTX0);
        GXLoadNrmMtxImm(identity, GX_PNMTX0);
        GXSetCurrentMtx(GX_PNMTX0);
        Ortho();
        GXSetViewport(0, 0, 640, 480, 0, 1);
        GXSetScissor(0, 0, 640, 480);
        GXSetCullMode(GX_CULL_NONE);
        GXSetZMode(0, GX_ALWAYS, 0);
        // One stage showing the vertex colour, unlit.
        GXSetNumChans(1);
        GXSetChanCtrl(GX_COLOR0A0, 0, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
        GXSetNumTexGens(1);
        GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, 0, GX_PTIDENTITY);
        GXSetNumTevStages(1);
        VertexColorStage();
    }
    void TearDown() override { GXHostReset(); }

    static void VertexColorStage()
    {
        GXSetTevOrder(0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
        GXSetTevColorIn(0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC);
        GXSetTevAlphaIn(0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA);
        GXSetTevColorOp(0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV);
        GXSetTevAlphaOp(0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV);
    }

    // Map 0's texel times the vertex colour, colour and alpha alike.
    static void MapTimesColourStage()
    {
        GXSetTevOrder(0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
        GXSetTevColorIn(0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO);
        GXSetTevAlphaIn(0, GX_CA_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO);
    }

    static void TextureStage(GXTevColorArg colorD = GX_CC_TEXC, GXTevAlphaArg alphaD = GX_CA_TEXA)
    {
        GXSetTevOrder(0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
        GXSetTevColorIn(0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, colorD);
        GXSetTevAlphaIn(0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, alphaD);
    }

    // Pixels as units, y down, depth from z = -near (0) to -far (1).
    static void Ortho(float nearZ = 0.0f, float farZ = 2.0f)
    {
        const float m[4][4] = {{2.0f / 640, 0, 0, -1},
                               {0, -2.0f / 480, 0, 1},
                               {0, 0, -1.0f / (farZ - nearZ), -farZ / (farZ - nearZ)},
                               {0, 0, 0, 1}};
        GXSetProjection(m, GX_ORTHOGRAPHIC);
    }

    // A frustum over the whole 640 x 480 frame.
    static void Perspective(float fovY, float nearZ, float farZ)
    {
        const float cot = 1.0f / std::tan(fovY / 2);
        const float m[4][4] = {{cot * 480.0f / 640.0f, 0, 0, 0},
                               {0, cot, 0, 0},
                               {0, 0, -nearZ / (farZ - nearZ), -farZ * nearZ / (farZ - nearZ)},
                               {0, 0, -1, 0}};
        GXSetProjection(m, GX_PERSPECTIVE);
    }

    static void Draw(GXPrimitive type, const std::vector<Vertex>& vertices, bool textured = false)
    {
        GXClearVtxDesc();
        GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
        GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
        GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
        GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
        if (textured)
        {
            GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
            GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
        }
        GXBegin(type, GX_VTXFMT1, static_cast<uint16_t>(vertices.size()));
        for (const Vertex& v : vertices)
        {
            GXPosition3f32(v.x, v.y, v.z);
            GXColor4u8(v.color.r, v.color.g, v.color.b, v.color.a);
            if (textured)
                GXTexCoord2f32(v.s, v.t);
        }
        GXEnd();
    }

    // Stage id passes the one before's colour and alpha on unchanged:
    // draws through it take the general path.
    static void PassOnStage(uint32_t id)
    {
        GXSetTevOrder(id, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
        GXSetTevColorIn(id, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV);
        GXSetTevAlphaIn(id, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
        GXSetTevColorOp(id, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV);
        GXSetTevAlphaOp(id, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV);
    }

    // Way 0..3 of a span test: the wide spans and their loops on, the
    // loops off, the spans off, (all on); the frame a ramp of colours and
    // rising depths.
    static void StartSpanWay(int way)
    {
        GXHostSetWideSpans(way != 2);
        GXHostSetWideSpanLoops(way != 1);
        Ortho();
        GXSetNumTevStages(1);
        GXSetTevSwapMode(0, 0, 0);
        ColourRamp(true);
    }

    // A lone stage drawing map 0 as it is, tinted, or with its bytes
    // swapped; for way 3 of a span test passed on through a second stage,
    // which takes the general path.
    enum Stage
    {
        AS_IS,
        TINTED,
        SWAPPED,
    };
    static void MapStageOfWay(Stage stage, int way)
    {
        TextureStage();
        if (stage == TINTED)
        {
            GXSetTevColorIn(0, GX_CC_ZERO, GX_CC_KONST, GX_CC_TEXC, GX_CC_ZERO);
            GXSetTevKColor(0, GXColor{230, 180, 90, 255});
            GXSetTevKColorSel(0, GX_TEV_KCSEL_K0);
        }
        GXSetTevSwapModeTable(1, GX_CH_BLUE, GX_CH_RED, GX_CH_GREEN, GX_CH_ALPHA);
        GXSetTevSwapMode(0, 0, stage == SWAPPED ? 1 : 0);
        if (way == 3)
            PassOnStage(1);
        GXSetNumTevStages(way == 3 ? 2 : 1);
    }

    // A textured quad by its corners' x, y, z, s and t, a colour a corner.
    static void Quad(const GXColor (&corners)[4], const float (&at)[4][5])
    {
        std::vector<Vertex> vertices;
        for (int i = 0; i < 4; ++i)
            vertices.push_back(Vertex{at[i][0], at[i][1], at[i][2], corners[i], at[i][3], at[i][4]});
        Draw(GX_QUADS, vertices, true);
    }

    // Straight quads one to seventeen pixels wide, starting anywhere within
    // a step of four, their ends too.
    static void NarrowQuads(const GXColor (&corners)[4])
    {
        for (int width = 1; width <= 17; ++width)
        {
            const float x0 = 40.0f + 23.0f * static_cast<float>(width) + 0.25f * static_cast<float>(width % 4);
            const float x1 = x0 + static_cast<float>(width);
            Quad(corners, {{x0, 330, -1, 0.1f, 0.2f},
                           {x1, 330, -1, 0.9f, 0.2f},
                           {x1, 350, -1, 0.9f, 0.8f},
                           {x0, 350, -1, 0.1f, 0.8f}});
        }
    }

    // Quads one to nine pixels wide against the frame's left and right
    // edges: a span's last pixels stepped with others of the row.
    static void EdgeQuads(const GXColor (&corners)[4])
    {
        for (int width = 1; width <= 9; ++width)
        {
            const float y0 = 360.0f + 7.0f * static_cast<float>(width), y1 = y0 + 5.0f, w = static_cast<float>(width);
            for (const float x0 : {0.0f, 640.0f - w, 3.0f})
                Quad(corners, {{x0, y0, -1, 0.1f, 0.2f},
                               {x0 + w, y0, -1, 0.9f, 0.2f},
                               {x0 + w, y1, -1, 0.9f, 0.8f},
                               {x0, y1, -1, 0.1f, 0.8f}});
        }
    }

    // Quads across a ramp drawn at depths rising across the frame (see
    // the table tests): straight and turned, wide across the ramp's depths,
    // the narrow ones, and in perspective a floor receding, its rows every
    // width.
    static void SpanQuads(const GXColor (&corners)[4])
    {
        Quad(corners, {{5.3f, 7.1f, -0.4f, -0.3f, 0.1f},
                       {300.6f, 7.1f, -1.6f, 1.7f, 0.1f},
                       {300.6f, 230.2f, -1.6f, 1.7f, 2.2f},
                       {5.3f, 230.2f, -0.4f, -0.3f, 2.2f}});
        Quad(corners,
             {{400, 230, -0.5f, 0, 0}, {600, 300, -1.5f, 2, 0}, {530, 470, -1.5f, 2, 2}, {330, 400, -0.5f, 0, 2}});
        NarrowQuads(corners);
        Perspective(1.2f, 0.5f, 50.0f);
        Draw(GX_QUADS,
             {{-2, -1, -1, corners[0], 0, 0}, {2, -1, -1, corners[1], 3, 0}, {2, -1, -20, corners[2], 3, 9},
              {-2, -1, -20, corners[3], 0, 9}},
             true);
    }

    // The whole frame's colours and depths, appended.
    static void ReadFrame(std::vector<GXColor>& colours, std::vector<uint32_t>& depths)
    {
        for (uint32_t y = 0; y < 480; ++y)
            for (uint32_t x = 0; x < 640; ++x)
            {
                colours.push_back(Pixel(x, y));
                depths.push_back(Depth(x, y));
            }
    }

    // An axis-aligned screen rectangle as a quad (clockwise on screen).
    static void Rect(float x0, float y0, float x1, float y1, GXColor c, float z = -1.0f, float s0 = 0, float t0 = 0,
                     float s1 = 1, float t1 = 1, bool textured = false)
    {
        Draw(GX_QUADS,
             {{x0, y0, z, c, s0, t0}, {x1, y0, z, c, s1, t0}, {x1, y1, z, c, s1, t1}, {x0, y1, z, c, s0, t1}},
             textured);
    }

    // A texture in texture memory the test owns (registered with the pipe).
    void LoadTexture(std::vector<uint8_t>& texels, uint16_t w, uint16_t h, uint32_t format, GXTexWrapMode wrapS,
                     GXTexWrapMode wrapT, GXTexFilter filter = GX_NEAR, uint8_t mipmap = 0, float maxLod = 0,
                     float bias = 0)
    {
        GXHostRegisterMemory(texels.data(), static_cast<uint32_t>(texels.size()));
        GXTexObj obj;
        GXInitTexObj(&obj, texels.data(), w, h, static_cast<GXTexFmt>(format), wrapS, wrapT, mipmap);
        GXInitTexObjLOD(&obj, filter, filter == GX_NEAR_MIP_NEAR ? GX_NEAR : filter, 0, maxLod, bias, 0, 1,
                        GX_ANISO_1);
        GXLoadTexObj(&obj, GX_TEXMAP0);
    }

    // Map 0 (RGBA8, clamped, point-sampled) blended over by its texels'
    // alpha through one stage, or (stages 2) passed on through a second one,
    // which takes the general path.
    void BlendMapOver(std::vector<uint8_t>& texels, uint16_t w, uint16_t h, int stages)
    {
        LoadTexture(texels, w, h, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_NEAR);
        TextureStage();
        if (stages == 2)
            PassOnStage(1);
        GXSetNumTevStages(static_cast<uint8_t>(stages));
        GXSetBlendMode(GX_BM_BLEND, 4, 5, GX_LO_CLEAR);
    }

    // A floor through a frustum, a 32 x 32 map repeated 4 times across it
    // and 12 times into the distance.
    void TexturedFloor(std::vector<uint8_t>& texels)
    {
        Perspective(1.2f, 0.5f, 50.0f);
        LoadTexture(texels, 32, 32, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, GX_LINEAR);
        TextureStage();
        const GXColor black{0, 0, 0, 255};
        Draw(GX_QUADS,
             {{-3, -1, -1, black, 0, 0}, {3, -1, -1, black, 4, 0}, {3, -1, -30, black, 4, 12},
              {-3, -1, -30, black, 0, 12}},
             true);
    }

    static std::vector<uint8_t> Encode(const std::vector<uint8_t>& rgba, uint16_t w, uint16_t h, uint32_t format)
    {
        std::vector<uint8_t> out(GXGetTexBufferSize(w, h, format, 0, 0));
        EXPECT_TRUE(GXHostEncodeTexture(rgba.data(), w, h, format, out.data(), static_cast<uint32_t>(out.size())));
        return out;
    }

    // Maps of random texels for the tests of many stages, loaded as maps
    // 0, 1, ... in turn.
    struct StageMap
    {
        uint16_t w, h;
        uint32_t format;
        GXTexWrapMode wrap;
        GXTexFilter filter;
        std::vector<uint8_t> texels;
    };
    static void FillMaps(std::vector<StageMap>& maps, uint32_t seed)
    {
        for (StageMap& map : maps)
        {
            std::vector<uint8_t> rgba(static_cast<size_t>(map.w) * map.h * 4);
            for (uint8_t& byte : rgba)
                byte = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
            map.texels = Encode(rgba, map.w, map.h, map.format);
        }
    }
    static void LoadMaps(std::vector<StageMap>& maps)
    {
        for (size_t m = 0; m < maps.size(); ++m)
        {
            StageMap& map = maps[m];
            GXHostRegisterMemory(map.texels.data(), static_cast<uint32_t>(map.texels.size()));
            GXTexObj obj;
            GXInitTexObj(&obj, map.texels.data(), map.w, map.h, static_cast<GXTexFmt>(map.format), map.wrap, map.wrap,
                         0);
            GXInitTexObjLOD(&obj, map.filter, map.filter, 0, 0, 0, 0, 1, GX_ANISO_1);
            GXLoadTexObj(&obj, static_cast<GXTexMapID>(m));
        }
    }
    // The first six stages direct and unswapped again, one coordinate, no
    // indirect stage.
    static void PlainStages()
    {
        for (uint32_t id = 0; id < 6; ++id)
        {
            GXSetTevDirect(id);
            GXSetTevSwapMode(id, 0, 0);
        }
        GXSetNumIndStages(0);
        GXSetNumTexGens(1);
    }

    // A colour ramp over the whole frame at one depth, replacing what was
    // there; risingDepths: at depths rising across the frame, written.
    static void ColourRamp(bool risingDepths = false)
    {
        VertexColorStage();
        GXSetBlendMode(GX_BM_NONE, 1, 0, GX_LO_CLEAR);
        GXSetZMode(risingDepths ? 1 : 0, GX_ALWAYS, risingDepths ? 1 : 0);
        const float left = risingDepths ? -0.2f : -1.0f, right = risingDepths ? -1.8f : -1.0f;
        Draw(GX_QUADS, {{0, 0, left, GXColor{20, 200, 90, 255}},
                        {640, 0, right, GXColor{240, 30, 10, 255}},
                        {640, 480, right, GXColor{0, 60, 250, 255}},
                        {0, 480, left, GXColor{120, 120, 120, 255}}});
    }

    // The frame's top left w x h pixels, row by row.
    static std::vector<GXColor> Pixels(uint32_t w, uint32_t h)
    {
        std::vector<GXColor> pixels;
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                pixels.push_back(Pixel(x, y));
        return pixels;
    }

    static size_t Differing(const std::vector<GXColor>& a, const std::vector<GXColor>& b)
    {
        EXPECT_EQ(a.size(), b.size());
        size_t different = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            different += !Near(a[i], b[i], 0);
        return different;
    }

    std::vector<uint8_t> fifo = std::vector<uint8_t>(4096);
};

constexpr GXColor kRed{255, 0, 0, 255};
constexpr GXColor kBlack{0, 0, 0, 255};

// ---- Coverage ---------------------------------------------------------------------------

TEST_F(GXDrawTest, AFlatTriangleIsExactAndFollowsTheTopLeftRule)
{
    // Exact: flat colour, and the covered set of pixel centres.
    Draw(GX_TRIANGLES, {{4, 4, -1, kRed}, {36, 4, -1, kRed}, {4, 36, -1, kRed}});
    int wrong = 0;
    for (uint32_t y = 0; y < 48; ++y)
        for (uint32_t x = 0; x < 48; ++x)
        {
            const double cx = x + 0.5, cy = y + 0.5;
            const bool inside = cx > 4 && cy > 4 && cx + cy < 40; // no centre lies on an edge here
            wrong += !Near(Pixel(x, y), inside ? kRed : kBlack, 0);
        }
    EXPECT_EQ(wrong, 0);
}

// The recording pipe decodes and logs what it is sent and draws nothing.
TEST_F(GXDrawTest, WithPixelsOffTheQuadIsLoggedButNotDrawn)
{
    GXHostTakePrimitives();
    GXHostSetPixels(false);
    Rect(10, 20, 40, 60, kRed);
    GXHostSetPixels(true);
    EXPECT_EQ(GXHostTakePrimitives().size(), 1u);
    EXPECT_TRUE(Near(Pixel(20, 30), kBlack, 0)) << Describe(Pixel(20, 30));
    Rect(10, 20, 40, 60, kRed);
    EXPECT_TRUE(Near(Pixel(20, 30), kRed, 0)) << "drawn again once pixels are on";
}

TEST_F(GXDrawTest, TwoTrianglesSharingAnEdgeLightEachPixelOnce)
{
    // Exact: additive blending shows a pixel drawn twice as 200.
    GXSetBlendMode(GX_BM_BLEND, 1, 1, GX_LO_CLEAR);
    const GXColor c{100, 100, 100, 255};
    Draw(GX_TRIANGLES, {{0, 0, -1, c}, {32, 0, -1, c}, {32, 32, -1, c}, {0, 0, -1, c}, {32, 32, -1, c}, {0, 32, -1, c}});
    // And a diagonal through pixel centres the other way.
    Draw(GX_TRIANGLES,
         {{40, 0, -1, c}, {72, 0, -1, c}, {40, 32, -1, c}, {72, 0, -1, c}, {72, 32, -1, c}, {40, 32, -1, c}});
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 72; ++x)
        {
            const GXColor expected = x >= 32 && x < 40 ? kBlack : c;
            ASSERT_TRUE(Near(Pixel(x, y), expected, 0)) << x << ", " << y << ": " << Describe(Pixel(x, y));
        }
}

TEST_F(GXDrawTest, AQuadCoversExactlyItsPixelsAndIsCounted)
{
    // Exact: the 2D quad (10, 20, 30, 40) covers x 10-39 and y 20-59.
    GXClearPixMetric();
    Rect(10, 20, 40, 60, kRed);
    for (uint32_t y = 15; y < 65; ++y)
        for (uint32_t x = 5; x < 45; ++x)
        {
            const bool inside = x >= 10 && x <= 39 && y >= 20 && y <= 59;
            ASSERT_TRUE(Near(Pixel(x, y), inside ? kRed : kBlack, 0)) << x << ", " << y;
        }
    uint32_t topIn, topOut, bottomIn, bottomOut, colorIn, clocks;
    GXReadPixMetric(&topIn, &topOut, &bottomIn, &bottomOut, &colorIn, &clocks);
    EXPECT_EQ(colorIn, 1200u);
    GXClearPixMetric();
    Rect(0, 0, 10, 10, kRed);
    GXReadPixMetric(nullptr, nullptr, nullptr, nullptr, &colorIn, nullptr);
    EXPECT_EQ(colorIn, 100u);
}

// Corners are placed in sixteenths of a pixel, halves rounded away from
// zero: a right or bottom edge half a sixteenth past a pixel centre takes
// that pixel, one half a sixteenth short of it does not.
TEST_F(GXDrawTest, CornersHalfwayBetweenSixteenthsRoundAwayFromZero)
{
    // Exact: x and y on screen are the vertex's, in float and double alike.
    const float m[4][4] = {{1.0f / 256, 0, 0, -1}, {0, -1.0f / 256, 0, 1}, {0, 0, -0.5f, -1}, {0, 0, 0, 1}};
    GXSetProjection(m, GX_ORTHOGRAPHIC);
    GXSetViewport(0, 0, 512, 512, 0, 1);
    struct Case
    {
        float sixteenths; // the right and bottom edges
        int last;         // the last column and row drawn
    };
    for (const Case c : {Case{168.5f, 10}, Case{167.5f, 9}, Case{184.5f, 11}, Case{183.5f, 10}})
    {
        Rect(0, 0, 32, 32, kBlack);
        const float edge = c.sixteenths / 16;
        Rect(2, 2, edge, edge, kRed);
        for (int at = 1; at < 14; ++at)
        {
            const bool inside = at >= 2 && at <= c.last;
            EXPECT_TRUE(Near(Pixel(static_cast<uint32_t>(at), 4), inside ? kRed : kBlack, 0))
                << c.sixteenths << ": column " << at;
            EXPECT_TRUE(Near(Pixel(4, static_cast<uint32_t>(at)), inside ? kRed : kBlack, 0))
                << c.sixteenths << ": row " << at;
        }
    }
}

TEST_F(GXDrawTest, ACornerHalfwayBetweenSixteenthsOffTheFrameRoundsAwayFromZeroToo)
{
    // A long sliver whose first corner lies off the frame's left or top
    // (negative) or on it: the pixels its edges cover follow that corner
    // rounded to sixteenths away from zero, not toward it.
    const float m[4][4] = {{1.0f / 256, 0, 0, -1}, {0, -1.0f / 256, 0, 1}, {0, 0, -0.5f, -1}, {0, 0, 0, 1}};
    GXSetProjection(m, GX_ORTHOGRAPHIC);
    GXSetViewport(0, 0, 512, 512, 0, 1);
    struct Case
    {
        float x, y;           // the corner, in sixteenths (halfway)
        float awayX, awayY;   // rounded away from zero
        float towardX, towardY;
    };
    const Case cases[] = {
        {-160.5f, 1600.5f, -161, 1601, -160, 1600},
        {-1601.5f, -80.5f, -1602, -81, -1601, -80},
        {160.5f, 3200.5f, 161, 3201, 160, 3200},
    };
    const auto frame = [](float x, float y)
    {
        GXHostFillEfb(kBlack, 0xFFFFFF);
        Draw(GX_TRIANGLES, {{x / 16, y / 16, -1, kRed}, {500.3f, 140.2f, -1, kRed}, {500.3f, 170.9f, -1, kRed}});
        std::vector<GXColor> pixels;
        for (uint32_t row = 0; row < 512; ++row)
            for (uint32_t column = 0; column < 512; ++column)
                pixels.push_back(Pixel(column, row));
        return pixels;
    };
    const auto same = [](const std::vector<GXColor>& a, const std::vector<GXColor>& b)
    {
        for (size_t i = 0; i < a.size(); ++i)
            if (!Near(a[i], b[i], 0))
                return false;
        return true;
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.x);
        const std::vector<GXColor> drawn = frame(c.x, c.y);
        EXPECT_TRUE(same(drawn, frame(c.awayX, c.awayY)));
        EXPECT_FALSE(same(drawn, frame(c.towardX, c.towardY)));
    }
}

TEST_F(GXDrawTest, TrianglesOfOneDrawShadeEachAsWhenDrawnAlone)
{
    // A draw's triangles are set up one after another: what one of them
    // found (one colour throughout, a fixed w, the planes it read) must not
    // carry over to the next. Each case's triangles drawn as one primitive
    // must give the frame they give drawn one draw each.
    const GXColor red{250, 20, 10, 255}, green{10, 240, 30, 255}, blue{20, 40, 230, 255}, grey{90, 90, 90, 255};
    struct Case
    {
        const char* name;
        bool perspective, textured;
        std::vector<Vertex> vertices; // three a triangle
    };
    const Case cases[] = {
        {"one colour, then shaded",
         false,
         false,
         {{10, 10, -1, grey}, {200, 12, -1, grey}, {30, 150, -1, grey},
          {300, 20, -1, red}, {620, 60, -1, green}, {350, 300, -1, blue}}},
        {"shaded, then one colour, then shaded again",
         false,
         false,
         {{300, 20, -1, red}, {620, 60, -1, green}, {350, 300, -1, blue},
          {10, 10, -1, grey}, {200, 12, -1, grey}, {30, 150, -1, grey},
          {20, 300, -1, blue}, {250, 320, -1, red}, {60, 470, -1, green}}},
        {"facing the eye, then receding, then facing it",
         true,
         false,
         {{-3, 2, -5, red}, {-1, 2, -5, green}, {-3, 0.5f, -5, blue},
          {0.5f, 1, -2, red}, {3, 1, -9, green}, {1, -1.5f, -3, blue},
          {-3, -1, -6, grey}, {-1, -1, -6, grey}, {-2, -2.5f, -6, grey}}},
        {"mapped, one colour then shaded",
         false,
         true,
         {{10, 10, -1, grey, 0, 0}, {200, 12, -1, grey, 3, 0}, {30, 150, -1, grey, 0, 2},
          {300, 20, -1, red, 0.5f, 0.25f}, {620, 60, -1, green, 2, 1}, {350, 300, -1, blue, 1, 3}}},
    };
    // Any bytes: a 4 x 4 RGBA8 map's two tiles.
    const uint8_t texels[4 * 4 * 4] = {255, 0,   0,   255, 0,   255, 0,   255, 0,   0,   255, 255, 255, 255, 0,   255,
                                       0,   255, 255, 255, 255, 0,   255, 255, 40,  80,  120, 255, 200, 100, 50,  255,
                                       10,  20,  30,  255, 90,  60,  30,  255, 250, 250, 250, 255, 0,   0,   0,   255,
                                       128, 64,  32,  255, 32,  64,  128, 255, 64,  128, 32,  255, 7,   77,  177, 255};
    std::vector<uint8_t> tiles(texels, texels + sizeof texels);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.perspective)
            Perspective(1.2f, 0.5f, 20.0f);
        if (c.textured)
        {
            LoadTexture(tiles, 4, 4, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, GX_LINEAR);
            MapTimesColourStage();
        }
        std::vector<GXColor> frames[2];
        for (int together = 0; together < 2; ++together)
        {
            GXHostFillEfb(kBlack, 0xFFFFFF);
            if (together)
                Draw(GX_TRIANGLES, c.vertices, c.textured);
            else
                for (size_t i = 0; i + 2 < c.vertices.size(); i += 3)
                    Draw(GX_TRIANGLES, {c.vertices[i], c.vertices[i + 1], c.vertices[i + 2]}, c.textured);
            for (uint32_t y = 0; y < 480; ++y)
                for (uint32_t x = 0; x < 640; ++x)
                    frames[together].push_back(Pixel(x, y));
        }
        size_t different = 0, covered = 0;
        for (size_t i = 0; i < frames[0].size(); ++i)
        {
            different += !Near(frames[0][i], frames[1][i], 0);
            covered += !Near(frames[0][i], kBlack, 0);
        }
        EXPECT_EQ(different, 0u);
        EXPECT_GT(covered, 1000u);
        Ortho();
        VertexColorStage();
    }
}

TEST_F(GXDrawTest, CullingDropsTheFacesItNames)
{
    struct Case
    {
        GXCullMode mode;
        bool clockwiseDrawn, counterDrawn;
    };
    const Case cases[] = {{GX_CULL_NONE, true, true},
                          {GX_CULL_BACK, true, false},
                          {GX_CULL_FRONT, false, true},
                          {GX_CULL_ALL, false, false}};
    for (const Case& c : cases)
    {
        GXHostFillEfb(kBlack, 0xFFFFFF);
        GXSetCullMode(c.mode);
        // Clockwise on screen (y down) is the front.
        Draw(GX_TRIANGLES, {{0, 0, -1, kRed}, {16, 0, -1, kRed}, {0, 16, -1, kRed}});
        Draw(GX_TRIANGLES, {{20, 0, -1, kRed}, {20, 16, -1, kRed}, {36, 0, -1, kRed}});
        EXPECT_EQ(Near(Pixel(2, 2), kRed, 0), c.clockwiseDrawn) << c.mode;
        EXPECT_EQ(Near(Pixel(22, 2), kRed, 0), c.counterDrawn) << c.mode;
    }
}

TEST_F(GXDrawTest, GouraudColoursInterpolateWithinOne)
{
    // Within 1: interpolation rounds.
    const GXColor a{255, 0, 0, 255}, b{0, 255, 0, 255}, c{0, 0, 255, 255};
    Draw(GX_TRIANGLES, {{0, 0, -1, a}, {64, 0, -1, b}, {0, 64, -1, c}});
    int checked = 0;
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x + y < 63; ++x)
        {
            const double u = (x + 0.5) / 64, v = (y + 0.5) / 64, w = 1 - u - v;
            const GXColor expected{static_cast<uint8_t>(std::lround(w * 255)), static_cast<uint8_t>(std::lround(u * 255)),
                                   static_cast<uint8_t>(std::lround(v * 255)), 255};
            ASSERT_TRUE(Near(Pixel(x, y), expected, 1)) << x << ", " << y << ": " << Describe(Pixel(x, y));
            ++checked;
        }
    EXPECT_GT(checked, 1900);
}

TEST_F(GXDrawTest, ACheckerOnARecedingQuadMatchesARayCast)
{
    // At most 1% of the pixels off, all on checker edges (sampling at texel
    // borders): perspective-correct coordinates.
    const float fov = 1.0f;
    Perspective(fov, 1.0f, 100.0f);
    GXSetViewport(0, 0, 640, 480, 0, 1);
    std::vector<uint8_t> rgba(8 * 8 * 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            std::memset(&rgba[(y * 8 + x) * 4], ((x + y) & 1) ? 255 : 0, 4);
    std::vector<uint8_t> texels = Encode(rgba, 8, 8, GX_TF_I8);
    LoadTexture(texels, 8, 8, GX_TF_I8, GX_REPEAT, GX_REPEAT);
    TextureStage();
    // A floor below the eye, from 2 to 30 units away, 8 checker squares across.
    const GXColor w{255, 255, 255, 255};
    const float y = -1.0f, x0 = -4, x1 = 4, z0 = -2, z1 = -30;
    Draw(GX_QUADS, {{x0, y, z1, w, 0, 0}, {x1, y, z1, w, 1, 0}, {x1, y, z0, w, 1, 1}, {x0, y, z0, w, 0, 1}}, true);
    const double cot = 1.0 / std::tan(fov / 2);
    int compared = 0, off = 0;
    for (uint32_t py = 240; py < 480; py += 2)
        for (uint32_t px = 0; px < 640; px += 2)
        {
            // The ray through the pixel centre, met with the floor.
            const double ndx = (px + 0.5) / 320.0 - 1.0, ndy = 1.0 - (py + 0.5) / 240.0;
            const double dx = ndx / (cot * 480.0 / 640.0), dy = ndy / cot;
            if (dy >= 0)
                continue;
            const double t = y / dy; // along -z
            const double hx = dx * t, hz = -t;
            if (hx <= x0 || hx >= x1 || hz >= z0 || hz <= z1)
                continue;
            const double s = (hx - x0) / (x1 - x0), tt = (hz - z1) / (z0 - z1);
            const int cell = (static_cast<int>(std::floor(s * 8)) + static_cast<int>(std::floor(tt * 8))) & 1;
            ++compared;
            off += Pixel(px, py).r != (cell ? 255 : 0);
        }
    EXPECT_GT(compared, 5000);
    EXPECT_LE(off * 100, compared) << off << " of " << compared;
}

TEST_F(GXDrawTest, ATriangleThroughTheNearPlaneShowsOnlyItsFrontPart)
{
    Perspective(1.0f, 1.0f, 100.0f);
    GXSetViewport(0, 0, 640, 480, 0, 1);
    GXSetZMode(1, GX_LEQUAL, 1);
    // A floor from behind the eye to 10 units ahead.
    Draw(GX_TRIANGLES, {{-20, -1, 5, kRed}, {20, -1, 5, kRed}, {0, -1, -10, kRed}});
    const double cot = 1.0 / std::tan(0.5);
    int drawn = 0, wrong = 0;
    for (uint32_t py = 241; py < 480; ++py)
    {
        // The floor row's distance; nearer than the near plane is clipped.
        const double ndy = 1.0 - (py + 0.5) / 240.0;
        const double distance = -1.0 / (ndy / cot);
        const bool visible = Near(Pixel(320, py), kRed, 0);
        drawn += visible;
        if (distance < 0.98 || distance > 10.0)
            wrong += visible;
        else if (distance > 1.02 && distance < 9.0)
            wrong += !visible;
    }
    EXPECT_GT(drawn, 10);
    EXPECT_EQ(wrong, 0);
}

TEST_F(GXDrawTest, DepthRunsFromZeroAtTheNearPlaneToTheLargestAtTheFar)
{
    // Within 2 of 2^24: float rounding of the planes.
    Perspective(1.0f, 1.0f, 100.0f);
    GXSetZMode(1, GX_ALWAYS, 1);
    Draw(GX_QUADS, {{-0.1f, 0.1f, -1, kRed}, {0.1f, 0.1f, -1, kRed}, {0.1f, -0.1f, -1, kRed}, {-0.1f, -0.1f, -1, kRed}});
    EXPECT_LE(Depth(320, 240), 2u);
    Draw(GX_QUADS,
         {{-10, 10, -99.999f, kRed}, {10, 10, -99.999f, kRed}, {10, -10, -99.999f, kRed}, {-10, -10, -99.999f, kRed}});
    EXPECT_GE(Depth(320, 240), 0xFFFFFFu - 2);
}

TEST_F(GXDrawTest, WindowDepthIsOnePlusZOverWInTheViewportsRangePlusTheOffsetRounded)
{
    // Rounded to the nearest of 2^24 - 1 steps: within half a step, and
    // within one just behind the near plane, where the float clip
    // coordinates' last bits weigh a step. A quad on the far plane itself is
    // kept and reads the largest depth.
    const struct
    {
        const char* name;
        float nearZ, farZ, distance, rangeNear, rangeFar, offset;
        double tolerance;
    } cases[] = {
        {"on the far plane", 1.0f, 100.0f, 100.0f, 0, 1, 0, 0.0},
        {"on a far plane 200000 near planes away", 0.1f, 20000.0f, 20000.0f, 0, 1, 0, 0.0},
        {"a millionth behind the near plane", 1.0f, 100.0f, 1.000001f, 0, 1, 0, 1.0},
        {"a hundred-thousandth behind a near plane of 0.1", 0.1f, 20000.0f, 0.100001f, 0, 1, 0, 1.0},
        {"twice the near distance", 1.0f, 100.0f, 2.0f, 0, 1, 0, 0.5},
        {"in the upper half of the range", 1.0f, 100.0f, 2.0f, 0.5f, 1, 0, 0.5},
        {"moved back by a quarter", 1.0f, 100.0f, 2.0f, 0, 1, 0.25f, 0.5},
        {"moved past the largest", 1.0f, 100.0f, 100.0f, 0, 1, 0.5f, 0.0},
    };
    for (const auto& c : cases)
    {
        GXHostFillEfb(kBlack, 0x123456);
        Perspective(1.0f, c.nearZ, c.farZ);
        GXSetViewport(0, 0, 640, 480, c.rangeNear, c.rangeFar);
        GXSetZScaleOffset(1.0f, c.offset);
        GXSetZMode(1, GX_ALWAYS, 1);
        const float d = c.distance, s = d * 0.1f;
        Draw(GX_QUADS, {{-s, s, -d, kRed}, {s, s, -d, kRed}, {s, -s, -d, kRed}, {-s, -s, -d, kRed}});
        const double n = c.nearZ, f = c.farZ;
        const double unit = f / (f - n) * (1.0 - n / static_cast<double>(d));
        const double window = (c.rangeNear + unit * (c.rangeFar - c.rangeNear)) + c.offset;
        const double expected = std::min(window, 1.0) * 0xFFFFFF;
        EXPECT_TRUE(Near(Pixel(320, 240), kRed, 0)) << c.name << ": drawn, not clipped";
        EXPECT_NEAR(static_cast<double>(Depth(320, 240)), expected, c.tolerance) << c.name;
    }
    // Exact arithmetic: halfway through an orthographic range, moved back by
    // the float 0.15, is 10905189.85 steps, which rounds up.
    Ortho();
    GXSetViewport(0, 0, 640, 480, 0, 1);
    GXSetZScaleOffset(1.0f, 0.15f);
    Rect(0, 0, 8, 8, kRed);
    EXPECT_EQ(Depth(4, 4), 10905190u);
}

// ---- Per pixel ---------------------------------------------------------------------------

TEST_F(GXDrawTest, AlphaCompareKeepsAndDropsAndADroppedPixelWritesNoDepth)
{
    // Exact: flat colours and depths.
    GXSetAlphaCompare(GX_GEQUAL, 128, GX_AOP_AND, GX_ALWAYS, 0);
    GXSetZCompLoc(0);
    GXSetZMode(1, GX_ALWAYS, 1);
    Rect(0, 0, 8, 8, GXColor{255, 0, 0, 128});
    Rect(8, 0, 16, 8, GXColor{255, 0, 0, 127});
    EXPECT_TRUE(Near(Pixel(4, 4), kRed, 0));
    EXPECT_TRUE(Near(Pixel(12, 4), kBlack, 0));
    EXPECT_NEAR(Depth(4, 4), 0x800000, 1);
    EXPECT_EQ(Depth(12, 4), 0xFFFFFFu);
    // Before texturing, the depth is written whatever the alpha.
    GXSetZCompLoc(1);
    Rect(16, 0, 24, 8, GXColor{255, 0, 0, 127});
    EXPECT_NEAR(Depth(20, 4), 0x800000, 1);
}

TEST_F(GXDrawTest, EveryCompareFunctionKeepsBelowAtAndAboveTheReferenceAsNamed)
{
    struct Case
    {
        GXCompare function;
        bool below, at, above;
    };
    const Case cases[] = {
        {GX_NEVER, false, false, false},  {GX_LESS, true, false, false},   {GX_EQUAL, false, true, false},
        {GX_LEQUAL, true, true, false},   {GX_GREATER, false, false, true}, {GX_NEQUAL, true, false, true},
        {GX_GEQUAL, false, true, true},   {GX_ALWAYS, true, true, true},
    };
    int x = 0;
    for (const Case& c : cases)
    {
        GXSetAlphaCompare(c.function, 128, GX_AOP_AND, GX_ALWAYS, 0);
        const bool kept[3] = {c.below, c.at, c.above};
        for (int i = 0; i < 3; ++i, x += 2)
        {
            Rect(static_cast<float>(x), 0, static_cast<float>(x + 2), 2,
                 GXColor{255, 0, 0, static_cast<uint8_t>(127 + i)});
            EXPECT_TRUE(Near(Pixel(static_cast<uint32_t>(x), 1), kept[i] ? kRed : kBlack, 0))
                << "function " << c.function << ", alpha " << 127 + i;
        }
    }
}

TEST_F(GXDrawTest, DepthTestKeepsTheNearerSurface)
{
    GXSetZMode(1, GX_LEQUAL, 1);
    Rect(0, 0, 16, 16, GXColor{0, 255, 0, 255}, -0.5f);
    Rect(0, 0, 16, 16, kRed, -1.5f); // behind
    EXPECT_TRUE(Near(Pixel(8, 8), GXColor{0, 255, 0, 255}, 0));
    Rect(0, 0, 16, 16, kRed, -0.25f);
    EXPECT_TRUE(Near(Pixel(8, 8), kRed, 0));
}

TEST_F(GXDrawTest, BlendingModes)
{
    // Within 1: blending products round.
    struct Case
    {
        const char* name;
        GXBlendMode mode;
        uint8_t source, destination;
        GXColor src, dst, expected;
    };
    const Case cases[] = {
        {"source alpha over", GX_BM_BLEND, 4, 5, {255, 255, 255, 64}, {0, 0, 0, 255}, {64, 64, 64, 255}},
        {"additive", GX_BM_BLEND, 1, 1, {100, 50, 10, 255}, {100, 250, 10, 255}, {200, 255, 20, 255}},
        {"multiply by destination", GX_BM_BLEND, 2, 0, {128, 255, 0, 255}, {200, 100, 50, 255}, {100, 100, 0, 255}},
        {"subtract", GX_BM_SUBTRACT, 0, 0, {50, 200, 10, 255}, {200, 100, 10, 255}, {150, 0, 0, 255}},
        {"logic clear", GX_BM_LOGIC, 0, 0, {50, 200, 10, 255}, {200, 100, 10, 255}, {0, 0, 0, 255}},
    };
    for (const Case& c : cases)
    {
        GXSetBlendMode(GX_BM_NONE, 1, 0, GX_LO_CLEAR);
        Rect(0, 0, 4, 4, c.dst);
        GXSetBlendMode(c.mode, c.source, c.destination, GX_LO_CLEAR);
        Rect(0, 0, 4, 4, c.src);
        EXPECT_TRUE(Near(Pixel(1, 1), c.expected, 1)) << c.name << ": " << Describe(Pixel(1, 1));
    }
}

TEST_F(GXDrawTest, AnOpaqueOrClearSourceBlendsExactlyUnderEveryFactorPair)
{
    // Opaque and clear sources take a shorter way for some factor pairs; every
    // pair must still give what the blend sum gives, to the unit.
    const GXColor dst{200, 17, 99, 255};
    auto factor = [](uint8_t f, int other, int alpha) {
        const int table[8] = {0, 255, other, 255 - other, alpha, 255 - alpha, 255, 0};
        return table[f & 7];
    };
    for (uint8_t alpha : {uint8_t{0}, uint8_t{255}})
        for (uint8_t sf = 0; sf < 8; ++sf)
            for (uint8_t df = 0; df < 8; ++df)
            {
                const GXColor src{30, 250, 128, alpha};
                GXSetBlendMode(GX_BM_NONE, 1, 0, GX_LO_CLEAR);
                Rect(0, 0, 4, 4, dst);
                GXSetBlendMode(GX_BM_BLEND, sf, df, GX_LO_CLEAR);
                Rect(0, 0, 4, 4, src);
                const int c[3] = {src.r, src.g, src.b}, d[3] = {dst.r, dst.g, dst.b};
                int expected[3];
                for (int k = 0; k < 3; ++k)
                    expected[k] =
                        std::min((c[k] * factor(sf, d[k], alpha) + d[k] * factor(df, c[k], alpha) + 127) / 255, 255);
                const GXColor want{static_cast<uint8_t>(expected[0]), static_cast<uint8_t>(expected[1]),
                                   static_cast<uint8_t>(expected[2]), 255};
                EXPECT_TRUE(Near(Pixel(1, 1), want, 0)) << "alpha " << int{alpha} << " factors " << int{sf} << ", "
                                                        << int{df} << ": " << Describe(Pixel(1, 1));
            }
}

TEST_F(GXDrawTest, AWideFlatQuadBlendsEachPixelAsANarrowOneDoes)
{
    // Long spans of one colour blend by a table built from the destination;
    // 4-pixel quads blend pixel by pixel: over the same destinations both agree.
    struct Case
    {
        const char* name;
        GXBlendMode mode;
        uint8_t source, destination;
        uint8_t logic;
        GXColor src;
    };
    const Case cases[] = {
        {"source alpha over", GX_BM_BLEND, 4, 5, 0, {200, 30, 120, 77}},
        {"source plus destination times source", GX_BM_BLEND, 1, 2, 0, {40, 100, 10, 255}},
        {"subtract", GX_BM_SUBTRACT, 0, 0, 0, {50, 200, 10, 255}},
        {"logic xor", GX_BM_LOGIC, 0, 0, 6, {0x5A, 0xC3, 0x0F, 255}},
    };
    const GXColor left{0, 255, 77, 255}, right{255, 0, 77, 255};
    for (const Case& c : cases)
    {
        GXSetBlendMode(GX_BM_NONE, 1, 0, GX_LO_CLEAR);
        for (float y : {0.0f, 10.0f})
            Draw(GX_QUADS, {{0, y, -1, left}, {256, y, -1, right}, {256, y + 4, -1, right}, {0, y + 4, -1, left}});
        GXColor before[256];
        for (uint32_t x = 0; x < 256; ++x)
        {
            before[x] = Pixel(x, 1);
            ASSERT_TRUE(Near(before[x], Pixel(x, 11), 0)) << c.name << " at " << x;
        }
        GXSetBlendMode(c.mode, c.source, c.destination, static_cast<GXLogicOp>(c.logic));
        Rect(0, 0, 256, 4, c.src);
        for (float x = 0; x < 256; x += 4)
            Rect(x, 10, x + 4, 14, c.src);
        int changed = 0;
        for (uint32_t x = 0; x < 256; ++x)
        {
            EXPECT_TRUE(Near(Pixel(x, 1), Pixel(x, 11), 0))
                << c.name << " at " << x << ": " << Describe(Pixel(x, 1)) << " vs " << Describe(Pixel(x, 11));
            changed += !Near(Pixel(x, 1), before[x], 0);
        }
        EXPECT_GT(changed, 128) << c.name;
    }
}

TEST_F(GXDrawTest, EachTriangleOfADrawBlendsItsOwnFlatColour)
{
    // A draw's triangles share one shade; each blends by a table of its own
    // colour. Two bands of two colours in one draw against the same bands
    // drawn one draw each, over the same destinations.
    struct Case
    {
        const char* name;
        GXBlendMode mode;
        uint8_t source, destination;
        uint8_t logic;
        GXColor first, second;
    };
    const Case cases[] = {
        {"source alpha over", GX_BM_BLEND, 4, 5, 0, {200, 30, 120, 77}, {10, 220, 60, 160}},
        {"the first keeping every pixel", GX_BM_BLEND, 4, 5, 0, {200, 30, 120, 0}, {10, 220, 60, 200}},
        {"logic xor", GX_BM_LOGIC, 0, 0, 6, {0x5A, 0xC3, 0x0F, 255}, {0x0F, 0x5A, 0xC3, 255}},
        {"subtract", GX_BM_SUBTRACT, 0, 0, 0, {50, 200, 10, 255}, {0, 90, 0, 255}},
    };
    const GXColor left{0, 255, 77, 255}, right{255, 0, 77, 255};
    const auto band = [](float y, GXColor c)
    {
        return std::vector<Vertex>{{0, y, -1, c},   {256, y, -1, c},     {256, y + 8, -1, c},
                                   {0, y, -1, c},   {256, y + 8, -1, c}, {0, y + 8, -1, c}};
    };
    for (const Case& c : cases)
    {
        GXSetBlendMode(GX_BM_NONE, 1, 0, GX_LO_CLEAR);
        Draw(GX_QUADS, {{0, 0, -1, left}, {256, 0, -1, right}, {256, 40, -1, right}, {0, 40, -1, left}});
        GXSetBlendMode(c.mode, c.source, c.destination, static_cast<GXLogicOp>(c.logic));
        std::vector<Vertex> both = band(0, c.first);
        const std::vector<Vertex> second = band(8, c.second);
        both.insert(both.end(), second.begin(), second.end());
        Draw(GX_TRIANGLES, both);
        Draw(GX_TRIANGLES, band(20, c.first));
        Draw(GX_TRIANGLES, band(28, c.second));
        int changed = 0;
        for (uint32_t y = 0; y < 16; ++y)
            for (uint32_t x = 0; x < 256; ++x)
            {
                ASSERT_TRUE(Near(Pixel(x, y), Pixel(x, y + 20), 0))
                    << c.name << " at " << x << ", " << y << ": " << Describe(Pixel(x, y)) << " vs "
                    << Describe(Pixel(x, y + 20));
                changed += y >= 8 && !Near(Pixel(x, y), Pixel(x, 38), 0);
            }
        EXPECT_GT(changed, 1024) << c.name << ": the second band blends";
    }
}

TEST_F(GXDrawTest, TevAlphaSubtractOfTextureAndVertexAlphaBlendsAsAQuarter)
{
    // Within 1: the engine's alpha ADD subtracts: texture 192 - vertex 128 =
    // 64; white blended by that over black gives 64.
    std::vector<uint8_t> rgba(4 * 4 * 4, 255);
    for (size_t i = 3; i < rgba.size(); i += 4)
        rgba[i] = 192;
    std::vector<uint8_t> texels = Encode(rgba, 4, 4, GX_TF_RGBA8);
    LoadTexture(texels, 4, 4, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP);
    GXSetTevOrder(0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GXSetTevColorIn(0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
    GXSetTevAlphaIn(0, GX_CA_RASA, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
    GXSetTevAlphaOp(0, GX_TEV_SUB, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV);
    GXSetBlendMode(GX_BM_BLEND, 4, 5, GX_LO_CLEAR);
    Rect(0, 0, 8, 8, GXColor{255, 255, 255, 128}, -1, 0, 0, 1, 1, true);
    EXPECT_TRUE(Near(Pixel(4, 4), GXColor{64, 64, 64, 255}, 1)) << Describe(Pixel(4, 4));
}

TEST_F(GXDrawTest, TevModulateByTwoAndConstantsAndSwapTables)
{
    // Within 1: products.
    GXSetTevKColor(0, GXColor{128, 64, 32, 255});
    GXSetTevKColorSel(0, GX_TEV_KCSEL_K0);
    GXSetTevColorIn(0, GX_CC_ZERO, GX_CC_RASC, GX_CC_KONST, GX_CC_ZERO);
    GXSetTevColorOp(0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_2, 1, GX_TEVPREV);
    Rect(0, 0, 4, 4, GXColor{255, 255, 128, 255});
    EXPECT_TRUE(Near(Pixel(1, 1), GXColor{255, 128, 32, 255}, 1)) << Describe(Pixel(1, 1));
    // Swap table 1 reads red into every channel.
    VertexColorStage();
    GXSetTevSwapMode(0, 1, 0);
    Rect(0, 0, 4, 4, GXColor{200, 10, 20, 255});
    EXPECT_TRUE(Near(Pixel(1, 1), GXColor{200, 200, 200, 255}, 0));
}

// A stage's tables are kept per state: more states than a frame holds,
// drawn forwards and then backwards, each show their own constant.
TEST_F(GXDrawTest, ManyStageStatesDrawnInTurnEachShowTheirOwnConstant)
{
    // Within 1: nearly white times the constant.
    GXSetTevKColorSel(0, GX_TEV_KCSEL_K0);
    GXSetTevColorIn(0, GX_CC_ZERO, GX_CC_RASC, GX_CC_KONST, GX_CC_ZERO);
    constexpr int kStates = 40;
    const auto konst = [](int i)
    { return GXColor{static_cast<uint8_t>(10 + 6 * i), static_cast<uint8_t>(250 - 6 * i), static_cast<uint8_t>(3 * i), 255}; };
    for (const bool backwards : {false, true})
        for (int n = 0; n < kStates; ++n)
        {
            const int i = backwards ? kStates - 1 - n : n;
            GXSetTevKColor(0, konst(i));
            const float x = static_cast<float>(i % 8 * 10), y = static_cast<float>(i / 8 * 10 + 100 * backwards);
            // Colours that vary, however little: the stage's tables shade it.
            const GXColor white{255, 255, 255, 255}, nearly{254, 254, 254, 255};
            Draw(GX_QUADS, {{x, y, -1, white}, {x + 8, y, -1, nearly}, {x + 8, y + 8, -1, white}, {x, y + 8, -1, nearly}});
        }
    for (int i = 0; i < kStates; ++i)
    {
        const uint32_t x = static_cast<uint32_t>(i % 8 * 10 + 4), y = static_cast<uint32_t>(i / 8 * 10 + 4);
        EXPECT_TRUE(Near(Pixel(x, y), konst(i), 1)) << i << ": " << Describe(Pixel(x, y));
        EXPECT_TRUE(Near(Pixel(x, y + 100), konst(i), 1)) << i << " backwards: " << Describe(Pixel(x, y + 100));
    }
}

TEST_F(GXDrawTest, AQuadFacingALightShowsItsDiffuseColourAndFacingAwayOnlyAmbient)
{
    // Within 1: lighting products.
    Perspective(1.0f, 1.0f, 100.0f);
    GXLightObj light;
    GXInitLightColor(&light, GXColor{200, 100, 50, 255});
    GXInitLightPos(&light, 0, 0, 1.0e6f); // directional, behind the eye
    GXLoadLightObjImm(&light, GX_LIGHT0);
    GXSetChanCtrl(GX_COLOR0A0, 1, GX_SRC_REG, GX_SRC_REG, GX_LIGHT0, GX_DF_CLAMP, GX_AF_NONE);
    GXSetChanAmbColor(GX_COLOR0A0, GXColor{20, 20, 20, 255});
    GXSetChanMatColor(GX_COLOR0A0, GXColor{255, 255, 255, 255});
    for (const float nz : {1.0f, -1.0f})
    {
        GXClearVtxDesc();
        GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
        GXSetVtxDesc(GX_VA_NRM, GX_DIRECT);
        GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
        GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
        GXBegin(GX_QUADS, GX_VTXFMT1, 4);
        const float corners[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
        for (const auto& c : corners)
        {
            GXPosition3f32(c[0], c[1], -5);
            GXNormal3f32(0, 0, nz);
        }
        GXEnd();
        const GXColor expected = nz > 0 ? GXColor{220, 120, 70, 255} : GXColor{20, 20, 20, 255};
        EXPECT_TRUE(Near(Pixel(320, 240), expected, 1)) << nz << ": " << Describe(Pixel(320, 240));
    }
}

TEST_F(GXDrawTest, LinearFogAtHalfwayMixesHalf)
{
    // Within 2: the fog's own depth reconstruction.
    Perspective(1.0f, 5.0f, 10000.0f);
    GXSetFog(GX_FOG_PERSP_LIN, 10, 20, 5, 10000, GXColor{0, 0, 255, 255});
    Draw(GX_QUADS, {{-5, 5, -15, kRed}, {5, 5, -15, kRed}, {5, -5, -15, kRed}, {-5, -5, -15, kRed}});
    EXPECT_TRUE(Near(Pixel(320, 240), GXColor{128, 0, 128, 255}, 2)) << Describe(Pixel(320, 240));
}

// ---- Textures ----------------------------------------------------------------------------

TEST_F(GXDrawTest, OnePictureInEveryFormatDecodesAlike)
{
    // The builders' encoders write, the pipe's decoder reads back, within each
    // format's precision (4-bit: 17, 5-bit: 8, 6-bit: 4, 3-bit alpha: 36;
    // CMPR: flat 4 x 4 blocks, so 8).
    RgbaPicture picture(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            const int block = (y / 4) * 2 + x / 4; // CMPR keeps a flat block exact
            const int i = block * 16 + (y % 4) * 4 + x % 4;
            picture.Put(x, y, {static_cast<uint8_t>(i * 4), static_cast<uint8_t>(255 - i * 3),
                               static_cast<uint8_t>((i * 37) & 255), static_cast<uint8_t>(i < 32 ? 255 : 100)});
        }
    RgbaPicture flat(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            flat.Put(x, y, {static_cast<uint8_t>((y / 4) * 200), static_cast<uint8_t>((x / 4) * 160), 40, 255});
    struct Case
    {
        uint32_t format;
        int tolerance, alphaTolerance;
        bool intensity, alpha;
        const RgbaPicture* source;
    };
    const Case cases[] = {{GX_TF_I4, 17, 17, true, false, &picture},  {GX_TF_I8, 0, 0, true, false, &picture},
                          {GX_TF_IA4, 17, 17, true, true, &picture},  {GX_TF_IA8, 0, 0, true, true, &picture},
                          {GX_TF_RGB565, 8, 0, false, false, &picture}, {GX_TF_RGB5A3, 17, 36, false, true, &picture},
                          {GX_TF_RGBA8, 0, 0, false, true, &picture}, {GX_TF_CMPR, 8, 0, false, false, &flat}};
    for (const Case& c : cases)
    {
        const std::vector<uint8_t> texels = EncodeTexels(*c.source, c.format);
        ASSERT_EQ(texels.size(), GXGetTexBufferSize(8, 8, c.format, 0, 0));
        std::vector<uint8_t> out(8 * 8 * 4);
        ASSERT_TRUE(GXHostDecodeTexture(texels.data(), static_cast<uint32_t>(texels.size()), c.format, 8, 8, nullptr,
                                        0, 0, out.data()));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
            {
                const Rgba in = c.source->Get(x, y);
                const uint8_t* o = &out[(y * 8 + x) * 4];
                for (int k = 0; k < 3; ++k)
                    ASSERT_NEAR(o[k], c.intensity ? Intensity(in) : in[k], c.tolerance)
                        << std::hex << c.format << std::dec << " texel " << x << ", " << y;
                const int alpha = c.alpha ? in[3] : c.intensity ? o[0] : 255;
                ASSERT_NEAR(o[3], alpha, c.alphaTolerance) << std::hex << c.format << " texel " << x << ", " << y;
            }
        // One byte short is refused.
        EXPECT_FALSE(GXHostDecodeTexture(texels.data(), static_cast<uint32_t>(texels.size() - 1), c.format, 8, 8,
                                         nullptr, 0, 0, out.data()));
    }
    // Colour indices through palettes of each entry format.
    std::vector<uint16_t> indices(64);
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<uint16_t>(i % 3);
    const std::vector<Rgba> colours = {{255, 0, 0, 255}, {0, 255, 0, 255}, {40, 40, 40, 255}};
    for (const uint32_t ci : {uint32_t{GX_TF_C4}, uint32_t{GX_TF_C8}, uint32_t{GX_TF_C14X2}})
        for (const uint32_t tlut : {uint32_t{GX_TL_RGB565}, uint32_t{GX_TL_RGB5A3}})
        {
            const std::vector<uint8_t> texels = EncodeIndices(8, 8, indices, ci);
            const std::vector<uint8_t> palette = EncodePalette(colours, tlut);
            std::vector<uint8_t> out(8 * 8 * 4);
            ASSERT_TRUE(GXHostDecodeTexture(texels.data(), static_cast<uint32_t>(texels.size()), ci, 8, 8,
                                            palette.data(), tlut, 3, out.data()));
            for (size_t i = 0; i < 64; ++i)
                for (int k = 0; k < 3; ++k)
                    ASSERT_NEAR(out[i * 4 + k], colours[indices[i]][k], 8) << ci << " " << tlut << " texel " << i;
        }
}

TEST_F(GXDrawTest, CompressedBlocksAndPalettesDecode)
{
    // Exact: flat blocks and palette entries.
    std::vector<uint8_t> cmpr(32, 0);
    for (int block = 0; block < 4; ++block)
    {
        uint8_t* b = &cmpr[block * 8];
        // c0 red > c1 blue: index 0 red, 1 blue, 2 two thirds red, 3 one third.
        b[0] = 0xF8, b[1] = 0x00, b[2] = 0x00, b[3] = 0x1F;
        b[4] = 0x1B; // row 0: 0, 1, 2, 3
    }
    std::vector<uint8_t> out(8 * 8 * 4);
    ASSERT_TRUE(GXHostDecodeTexture(cmpr.data(), 32, GX_TF_CMPR, 8, 8, nullptr, 0, 0, out.data()));
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[1 * 4 + 2], 255);
    EXPECT_EQ(out[2 * 4], 170);
    EXPECT_EQ(out[3 * 4], 85);
    EXPECT_EQ(out[4 * 4], 255); // the top-right block starts again
    // c0 <= c1: index 3 is transparent black.
    cmpr[0] = 0x00, cmpr[1] = 0x1F, cmpr[2] = 0xF8, cmpr[3] = 0x00;
    ASSERT_TRUE(GXHostDecodeTexture(cmpr.data(), 32, GX_TF_CMPR, 8, 8, nullptr, 0, 0, out.data()));
    EXPECT_EQ(out[3 * 4 + 3], 0);

    const uint8_t palette[4] = {0xF8, 0x00, 0x07, 0xE0}; // RGB565 red, green
    std::vector<uint8_t> c8(32, 0);
    c8[1] = 1;
    ASSERT_TRUE(GXHostDecodeTexture(c8.data(), 32, GX_TF_C8, 8, 4, palette, GX_TL_RGB565, 2, out.data()));
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(out[4 + 1], 255);
    EXPECT_FALSE(GXHostDecodeTexture(c8.data(), 32, GX_TF_C8, 8, 4, nullptr, GX_TL_RGB565, 2, out.data()));
}

GXTlutRegion g_region;
GXTlutRegion* RegionOf(uint32_t) { return &g_region; }

// A map of one colour but one texel is not taken for a map of one colour,
// wherever that texel lies and however its texels are looked over.
TEST_F(GXDrawTest, AMapOfOneColourButOneTexelShowsThatTexelWhereverItLies)
{
    // Exact: each texel drawn as 8 x 8 pixels.
    for (const bool wide : {true, false})
        for (const int odd : {1, 8, 15, 16, 40, 63})
        {
            GXHostSetWideSpans(wide);
            std::vector<uint8_t> rgba(8 * 8 * 4);
            for (size_t i = 0; i < rgba.size(); i += 4)
                rgba[i] = 40, rgba[i + 1] = 80, rgba[i + 2] = 120, rgba[i + 3] = 255;
            rgba[4 * odd] = 200;
            std::vector<uint8_t> texels = Encode(rgba, 8, 8, GX_TF_RGBA8);
            LoadTexture(texels, 8, 8, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP);
            TextureStage();
            Rect(0, 0, 64, 64, kBlack, -1, 0, 0, 1, 1, true);
            for (int t = 0; t < 64; ++t)
            {
                const GXColor expected{static_cast<uint8_t>(t == odd ? 200 : 40), 80, 120, 255};
                const uint32_t x = static_cast<uint32_t>(t % 8 * 8 + 4), y = static_cast<uint32_t>(t / 8 * 8 + 4);
                EXPECT_TRUE(Near(Pixel(x, y), expected, 0)) << "odd texel " << odd << ", texel " << t << ", wide "
                                                            << wide << ": " << Describe(Pixel(x, y));
            }
        }
    GXHostSetWideSpans(true);
}

TEST_F(GXDrawTest, APalettedTextureDrawsThroughItsPaletteInTextureMemory)
{
    // Exact: C8 with RGB565 entry 0xF800 gives (255, 0, 0).
    GXInitTlutRegion(&g_region, 0xC0000, 16);
    GXSetTlutRegionCallback(RegionOf);
    const uint8_t palette[2] = {0xF8, 0x00};
    GXTlutObj tlut;
    GXInitTlutObj(&tlut, palette, GX_TL_RGB565, 1);
    GXLoadTlut(&tlut, 0);
    std::vector<uint8_t> texels(32, 0);
    GXHostRegisterMemory(texels.data(), 32);
    GXTexObj obj;
    GXInitTexObjCI(&obj, texels.data(), 8, 4, GX_TF_C8, GX_CLAMP, GX_CLAMP, 0, 0);
    GXInitTexObjLOD(&obj, GX_NEAR, GX_NEAR, 0, 0, 0, 0, 0, GX_ANISO_1);
    GXLoadTexObj(&obj, GX_TEXMAP0);
    TextureStage();
    Rect(0, 0, 8, 8, kBlack, -1, 0, 0, 1, 1, true);
    EXPECT_TRUE(Near(Pixel(3, 3), kRed, 0)) << Describe(Pixel(3, 3));
    GXSetTlutRegionCallback(nullptr);
}

TEST_F(GXDrawTest, WrapModesRepeatClampAndMirror)
{
    // Exact: point sampling of a 2 x 2 texture (red, green / blue, white) on
    // coordinates 0..2 over 16 pixels: each texel covers 4 pixels.
    std::vector<uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    std::vector<uint8_t> texels = Encode(rgba, 2, 2, GX_TF_RGBA8);
    TextureStage();
    const GXColor red{255, 0, 0, 255}, green{0, 255, 0, 255};
    struct Case
    {
        GXTexWrapMode mode;
        GXColor columns[4];
    };
    const Case cases[] = {{GX_REPEAT, {red, green, red, green}},
                          {GX_CLAMP, {red, green, green, green}},
                          {GX_MIRROR, {red, green, green, red}}};
    for (const Case& c : cases)
    {
        LoadTexture(texels, 2, 2, GX_TF_RGBA8, c.mode, c.mode);
        Rect(0, 0, 16, 16, kBlack, -1, 0, 0, 2, 2, true);
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(Near(Pixel(i * 4 + 2, 1), c.columns[i], 0)) << c.mode << " column " << i;
    }
}

TEST_F(GXDrawTest, ATextureNotAPowerOfTwoWideClampsUnderRepeat)
{
    // Exact: 100 x 64, left half red, right half green, on coordinates 0..2.
    std::vector<uint8_t> rgba(100 * 64 * 4);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 100; ++x)
        {
            uint8_t* p = &rgba[(y * 100 + x) * 4];
            p[0] = x < 50 ? 255 : 0, p[1] = x < 50 ? 0 : 255, p[2] = 0, p[3] = 255;
        }
    std::vector<uint8_t> texels = Encode(rgba, 100, 64, GX_TF_RGB565);
    LoadTexture(texels, 100, 64, GX_TF_RGB565, GX_REPEAT, GX_REPEAT);
    TextureStage();
    Rect(0, 0, 200, 64, kBlack, -1, 0, 0, 2, 1, true);
    EXPECT_TRUE(Near(Pixel(150, 10), GXColor{0, 255, 0, 255}, 0)); // repeat would show red
}

TEST_F(GXDrawTest, TexelsRewrittenInPlaceAreDrawnAsTheyNowAre)
{
    // Exact: a texture and a palette changed at the same address between two
    // large draws (large enough that the pipe decodes them whole) show the
    // new texels, with nothing said in between.
    std::vector<uint8_t> rgba(8 * 8 * 4, 255);
    for (size_t i = 0; i < rgba.size(); i += 4)
        rgba[i + 1] = rgba[i + 2] = 0;
    std::vector<uint8_t> texels = Encode(rgba, 8, 8, GX_TF_RGBA8);
    LoadTexture(texels, 8, 8, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP);
    TextureStage();
    Rect(0, 0, 64, 64, kBlack, -1, 0, 0, 1, 1, true);
    EXPECT_TRUE(Near(Pixel(30, 30), kRed, 0)) << Describe(Pixel(30, 30));
    for (size_t i = 0; i < rgba.size(); i += 4)
        rgba[i] = 0, rgba[i + 1] = 255;
    const std::vector<uint8_t> green = Encode(rgba, 8, 8, GX_TF_RGBA8);
    std::memcpy(texels.data(), green.data(), texels.size());
    Rect(0, 0, 64, 64, kBlack, -1, 0, 0, 1, 1, true);
    EXPECT_TRUE(Near(Pixel(30, 30), GXColor{0, 255, 0, 255}, 0)) << Describe(Pixel(30, 30));

    GXInitTlutRegion(&g_region, 0xC0000, 16);
    GXSetTlutRegionCallback(RegionOf);
    std::vector<uint8_t> indices(32, 0);
    GXHostRegisterMemory(indices.data(), 32);
    GXTexObj obj;
    GXInitTexObjCI(&obj, indices.data(), 8, 4, GX_TF_C8, GX_CLAMP, GX_CLAMP, 0, 0);
    GXInitTexObjLOD(&obj, GX_NEAR, GX_NEAR, 0, 0, 0, 0, 0, GX_ANISO_1);
    struct Entry
    {
        uint8_t rgb565[2];
        GXColor shown;
    };
    const Entry entries[] = {{{0xF8, 0x00}, kRed}, {{0x00, 0x1F}, GXColor{0, 0, 255, 255}}};
    for (const Entry& entry : entries)
    {
        GXTlutObj tlut;
        GXInitTlutObj(&tlut, entry.rgb565, GX_TL_RGB565, 1);
        GXLoadTlut(&tlut, 0);
        GXLoadTexObj(&obj, GX_TEXMAP0);
        Rect(0, 0, 64, 64, kBlack, -1, 0, 0, 1, 1, true);
        EXPECT_TRUE(Near(Pixel(30, 30), entry.shown, 0)) << Describe(Pixel(30, 30));
    }
    GXSetTlutRegionCallback(nullptr);
}

TEST_F(GXDrawTest, MipLevelsFollowTheScreenSizeAndTheBias)
{
    // Exact: a 64 x 64 texture on 16 x 16 pixels is LOD 2; bias -1 shows
    // level 1. Each level is one flat colour.
    const GXColor colours[7] = {{255, 0, 0, 255},   {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255},
                                {0, 255, 255, 255}, {255, 0, 255, 255}, {255, 255, 255, 255}};
    std::vector<uint8_t> texels;
    for (int level = 0, size = 64; size >= 1; ++level, size /= 2)
    {
        std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4);
        for (size_t i = 0; i < rgba.size(); i += 4)
            rgba[i] = colours[level].r, rgba[i + 1] = colours[level].g, rgba[i + 2] = colours[level].b, rgba[i + 3] = 255;
        const std::vector<uint8_t> one =
            Encode(rgba, static_cast<uint16_t>(size), static_cast<uint16_t>(size), GX_TF_RGBA8);
        texels.insert(texels.end(), one.begin(), one.end());
    }
    TextureStage();
    struct Case
    {
        float bias;
        int level;
    };
    for (const Case c : {Case{-1.0f, 1}, Case{0.0f, 2}})
    {
        LoadTexture(texels, 64, 64, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, GX_NEAR_MIP_NEAR, 1, 6, c.bias);
        Rect(0, 0, 16, 16, kBlack, -1, 0, 0, 1, 1, true);
        EXPECT_TRUE(Near(Pixel(8, 8), colours[c.level], 0)) << c.bias << ": " << Describe(Pixel(8, 8));
    }
}

TEST_F(GXDrawTest, ATextureOutsideTheMemoryHandedToThePipeIsRefused)
{
    std::vector<uint8_t> texels(32, 0xFF);
    GXTexObj obj;
    GXInitTexObj(&obj, texels.data(), 8, 4, GX_TF_I8, GX_CLAMP, GX_CLAMP, 0);
    GXLoadTexObj(&obj, GX_TEXMAP0);
    TextureStage();
    GXHostSetFaultsQuiet(true);
    const uint32_t errors = GXHostGetErrorCount();
    Rect(0, 0, 8, 8, kRed, -1, 0, 0, 1, 1, true);
    EXPECT_GT(GXHostGetErrorCount(), errors);
    EXPECT_TRUE(Near(Pixel(3, 3), kBlack, 0));
    // Registered but too short for an 8 x 8 texture: refused as well.
    GXHostRegisterMemory(texels.data(), 32);
    GXInitTexObj(&obj, texels.data(), 8, 8, GX_TF_I8, GX_CLAMP, GX_CLAMP, 0);
    GXLoadTexObj(&obj, GX_TEXMAP0);
    Rect(0, 0, 8, 8, kRed, -1, 0, 0, 1, 1, true);
    EXPECT_TRUE(Near(Pixel(3, 3), kBlack, 0));
}

TEST_F(GXDrawTest, AProjectedShadowMapDarkensOnlyUnderItsWhiteTexels)
{
    // Exact: a grey floor; an I8 map, white on its left half, projected
    // straight down the view by a projective 3 x 4 matrix from the position.
    Rect(0, 0, 32, 32, GXColor{200, 200, 200, 255});
    std::vector<uint8_t> rgba(8 * 8 * 4, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 4; ++x)
            std::memset(&rgba[(y * 8 + x) * 4], 255, 4);
    std::vector<uint8_t> texels = Encode(rgba, 8, 8, GX_TF_I8);
    LoadTexture(texels, 8, 8, GX_TF_I8, GX_CLAMP, GX_CLAMP);
    // s = x / 32, t = y / 32, q = 1 (from -z = 1).
    const float projector[3][4] = {{1.0f / 32, 0, 0, 0}, {0, 1.0f / 32, 0, 0}, {0, 0, -1, 0}};
    GXLoadTexMtxImm(projector, GX_TEXMTX0, GX_TG_MTX3x4);
    GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX3x4, GX_TG_POS, GX_TEXMTX0, 0, GX_PTIDENTITY);
    TextureStage();
    GXSetBlendMode(GX_BM_BLEND, 0, 5, GX_LO_CLEAR); // zero, inverse source alpha
    Rect(0, 0, 32, 32, kBlack);
    EXPECT_TRUE(Near(Pixel(4, 16), kBlack, 0)) << Describe(Pixel(4, 16));
    EXPECT_TRUE(Near(Pixel(24, 16), GXColor{200, 200, 200, 255}, 0)) << Describe(Pixel(24, 16));
}

// ---- Copies ------------------------------------------------------------------------------

TEST_F(GXDrawTest, AWholeFrameCopiedIntoRGBA8ReadsBackExact)
{
    for (uint32_t y = 0; y < 456; y += 57)
        Rect(0, static_cast<float>(y), 640, static_cast<float>(y + 57),
             GXColor{static_cast<uint8_t>(y / 2), static_cast<uint8_t>(255 - y / 2), 7, 255});
    std::vector<uint8_t> target(GXGetTexBufferSize(640, 456, GX_TF_RGBA8, 0, 0));
    GXHostRegisterMemory(target.data(), static_cast<uint32_t>(target.size()));
    GXSetTexCopySrc(0, 0, 640, 456);
    GXSetTexCopyDst(640, 456, GX_TF_RGBA8, 0);
    GXCopyTex(target.data(), 0);
    std::vector<uint8_t> out(640 * 456 * 4);
    ASSERT_TRUE(GXHostDecodeTexture(target.data(), static_cast<uint32_t>(target.size()), GX_TF_RGBA8, 640, 456,
                                    nullptr, 0, 0, out.data()));
    for (uint32_t y = 0; y < 456; y += 13)
        for (uint32_t x = 0; x < 640; x += 29)
        {
            const GXColor c = Pixel(x, y);
            const uint8_t* p = &out[(y * 640 + x) * 4];
            ASSERT_TRUE(p[0] == c.r && p[1] == c.g && p[2] == c.b && p[3] == 255) << x << ", " << y;
        }
}

TEST_F(GXDrawTest, ATextureCopyOnSeveralThreadsWritesTheBytesOfOne)
{
    // A large copy's tile rows are shared out among the drawing threads:
    // every format, whole or halved, from a rectangle off the tile grid,
    // must come out as one thread writes it.
    VertexColorStage();
    Draw(GX_QUADS, {{0, 0, -1, GXColor{20, 200, 90, 40}},
                    {640, 0, -1, GXColor{240, 30, 10, 255}},
                    {640, 480, -1, GXColor{0, 60, 250, 130}},
                    {0, 480, -1, GXColor{120, 120, 120, 0}}});
    for (uint32_t y = 0; y < 480; y += 37)
        Rect(static_cast<float>(y % 200), static_cast<float>(y), static_cast<float>(300 + y / 2),
             static_cast<float>(y + 11), GXColor{static_cast<uint8_t>(y / 2), 7, static_cast<uint8_t>(255 - y / 2), 255});
    const uint32_t formats[] = {GX_TF_RGBA8, GX_TF_RGB565, GX_TF_RGB5A3, GX_TF_I8, GX_TF_IA4, GX_TF_I4, GX_CTF_R8};
    for (const uint32_t format : formats)
        for (const bool half : {false, true})
        {
            const uint16_t w = 634, h = 470;
            const uint16_t outW = half ? w / 2 : w, outH = half ? h / 2 : h;
            std::vector<uint8_t> bytes[2];
            const int threadCounts[2] = {1, 3};
            for (int run = 0; run < 2; ++run)
            {
                GXHostSetThreads(threadCounts[run]);
                bytes[run].assign(GXGetTexBufferSize(outW, outH, format, 0, 0), 0xA5);
                GXHostRegisterMemory(bytes[run].data(), static_cast<uint32_t>(bytes[run].size()));
                GXSetTexCopySrc(3, 5, w, h);
                GXSetTexCopyDst(outW, outH, format, half);
                GXCopyTex(bytes[run].data(), 0);
            }
            GXHostSetThreads(0);
            EXPECT_EQ(bytes[0], bytes[1]) << "format 0x" << std::hex << format << (half ? ", halved" : "");
            EXPECT_NE(std::count(bytes[0].begin(), bytes[0].end(), uint8_t{0xA5}), static_cast<long>(bytes[0].size()))
                << "written";
        }
}

TEST_F(GXDrawTest, ATriangleCopiedIntoAnIntensityTargetAndTheSourceCleared)
{
    // Exact: white on black in I8 tiles of red; the copied area is cleared
    // (colour only where colour updates are on, depth where depth updates are).
    Draw(GX_TRIANGLES, {{0, 0, -1, GXColor{255, 255, 255, 255}}, {64, 0, -1, GXColor{255, 255, 255, 255}},
                        {0, 64, -1, GXColor{255, 255, 255, 255}}});
    std::vector<uint8_t> target(GXGetTexBufferSize(64, 64, GX_CTF_R8, 0, 0));
    GXHostRegisterMemory(target.data(), static_cast<uint32_t>(target.size()));
    GXSetCopyClear(GXColor{10, 20, 30, 255}, 0x123456);
    GXSetZMode(1, GX_ALWAYS, 1);
    GXSetTexCopySrc(0, 0, 64, 64);
    GXSetTexCopyDst(64, 64, GX_CTF_R8, 0);
    GXCopyTex(target.data(), 1);
    std::vector<uint8_t> out(64 * 64 * 4);
    ASSERT_TRUE(GXHostDecodeTexture(target.data(), static_cast<uint32_t>(target.size()), GX_TF_I8, 64, 64, nullptr,
                                    0, 0, out.data()));
    EXPECT_EQ(out[(5 * 64 + 5) * 4], 255);
    EXPECT_EQ(out[(60 * 64 + 60) * 4], 0);
    // Tiles: texel (8, 0) starts the second 32-byte tile.
    EXPECT_EQ(target[32], 255);
    EXPECT_TRUE(Near(Pixel(5, 5), GXColor{10, 20, 30, 255}, 0));
    EXPECT_EQ(Depth(5, 5), 0x123456u);
    EXPECT_TRUE(Near(Pixel(70, 5), kBlack, 0)); // outside the source
    GXSetColorUpdate(0);
    Rect(0, 0, 64, 64, kRed);
    GXCopyTex(target.data(), 1);
    EXPECT_EQ(Depth(5, 5), 0x123456u);
    EXPECT_TRUE(Near(Pixel(5, 5), GXColor{10, 20, 30, 255}, 0));
}

TEST_F(GXDrawTest, AClearLeavesItsDepthEverywhereItCoversWhateverWroteDepthsSinceTheLastClear)
{
    // Exact: the frame filled with one depth, then something between, then
    // the top left 64 x 64 cleared with that depth again.
    constexpr uint32_t kCleared = 0x000100;
    std::vector<uint8_t> target(GXGetTexBufferSize(64, 64, GX_TF_RGBA8, 0, 0));
    GXHostRegisterMemory(target.data(), static_cast<uint32_t>(target.size()));
    const auto clear = [&](uint16_t size, uint32_t depth) {
        GXSetZMode(0, GX_ALWAYS, 1);
        GXSetCopyClear(kBlack, depth);
        GXSetTexCopySrc(0, 0, size, size);
        GXSetTexCopyDst(size, size, GX_TF_RGBA8, 0);
        GXCopyTex(target.data(), 1);
    };
    // A 48 x 48 square at depth 0x7FFFFF (z = -1 of 0..-2) where the draw
    // compares and updates.
    const auto square = [](bool compare, bool update) {
        GXSetZMode(compare, GX_ALWAYS, update);
        Rect(0, 0, 48, 48, kRed);
    };
    struct Case
    {
        const char* between;
        void (*run)(const decltype(clear)&, const decltype(square)&);
        uint32_t outside; // the depth at (100, 100), beyond the cleared corner
    };
    const Case cases[] = {
        {"nothing", [](const auto&, const auto&) {}, kCleared},
        {"a draw that compares and updates depths", [](const auto&, const auto& sq) { sq(true, true); }, kCleared},
        {"a draw that compares without updating", [](const auto&, const auto& sq) { sq(true, false); }, kCleared},
        {"a draw that updates without comparing", [](const auto&, const auto& sq) { sq(false, true); }, kCleared},
        {"a draw, then a clear of a smaller corner",
         [](const auto& cl, const auto& sq) {
             sq(true, true);
             cl(16, kCleared);
         }, kCleared},
        {"a clear of a smaller corner with another depth", [](const auto& cl, const auto&) { cl(16, 0x222222); },
         kCleared},
        {"a fill of the frame with another depth", [](const auto&, const auto&) { GXHostFillEfb(kBlack, 0x333333); },
         0x333333u},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.between);
        GXHostFillEfb(kBlack, kCleared);
        c.run(clear, square);
        clear(64, kCleared);
        for (const uint32_t at : {0u, 5u, 15u, 16u, 40u, 47u, 63u})
            EXPECT_EQ(Depth(at, at), kCleared) << at;
        EXPECT_EQ(Depth(100, 100), c.outside);
    }
}

TEST_F(GXDrawTest, ACopyFilteredDownByTwoAveragesFourPixels)
{
    // 127 or 128: a 0/255 checker (over the first 64 columns) averaged 2 x 2.
    for (uint32_t y = 0; y < 456; ++y)
        for (uint32_t x = (y & 1) ^ 1; x < 64; x += 2)
            Rect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + 1), static_cast<float>(y + 1),
                 GXColor{255, 255, 255, 255});
    std::vector<uint8_t> target(GXGetTexBufferSize(320, 228, GX_TF_RGBA8, 0, 0));
    GXHostRegisterMemory(target.data(), static_cast<uint32_t>(target.size()));
    GXSetTexCopySrc(0, 0, 640, 456);
    GXSetTexCopyDst(320, 228, GX_TF_RGBA8, 1);
    GXCopyTex(target.data(), 0);
    std::vector<uint8_t> out(320 * 228 * 4);
    ASSERT_TRUE(GXHostDecodeTexture(target.data(), static_cast<uint32_t>(target.size()), GX_TF_RGBA8, 320, 228,
                                    nullptr, 0, 0, out.data()));
    for (uint32_t y = 0; y < 228; y += 7)
        for (uint32_t x = 0; x < 32; ++x)
        {
            const int v = out[(y * 320 + x) * 4];
            ASSERT_TRUE(v == 127 || v == 128) << x << ", " << y << ": " << v;
        }
}

TEST_F(GXDrawTest, ADisplayCopyFiltersAcrossAnEdgeAndRepeatsOnlyLinesOfTheSameTaps)
{
    // Exact: black above row 20, white from it; with the filter 8, 8, 10, 12,
    // 10, 8, 8 (16 / 64 on each neighbour) lines 19 and 20 mix the two and
    // every other line is plain, left to right.
    Rect(0, 20, 640, 456, GXColor{255, 255, 255, 255});
    std::vector<uint8_t> buffer(640 * 456 * 2);
    GXHostRegisterMemory(buffer.data(), static_cast<uint32_t>(buffer.size()));
    const uint8_t filter[7] = {8, 8, 10, 12, 10, 8, 8};
    GXSetCopyFilter(0, nullptr, 1, filter);
    GXSetDispCopySrc(0, 0, 640, 456);
    GXSetDispCopyYScale(1.0f);
    GXSetDispCopyDst(640, 456);
    GXCopyDisp(buffer.data(), 0);
    // Luma of a grey (studio range), after the filter's rounding.
    auto luma = [](int whiteWeight) {
        const int v = (255 * whiteWeight + 32) / 64;
        return 16 + ((66 * v + 129 * v + 25 * v + 128) >> 8);
    };
    const struct
    {
        uint32_t line;
        int whiteWeight;
    } lines[] = {{0, 0}, {18, 0}, {19, 16}, {20, 48}, {21, 64}, {455, 64}};
    for (const auto& l : lines)
        for (uint32_t x = 0; x < 640; x += 71)
            ASSERT_EQ(buffer[(l.line * 640 + x) * 2], luma(l.whiteWeight)) << "line " << l.line << ", x " << x;
}

// ---- Copies against pictures worked out here ---------------------------------------------

// The frame buffer as the copies read it: black outside.
struct Frame
{
    std::vector<GXColor> pixels = std::vector<GXColor>(640 * 480);
    GXColor At(uint32_t x, uint32_t y) const { return x < 640 && y < 480 ? pixels[y * 640 + x] : kBlack; }
};

class GXCopyTest : public GXDrawTest
{
protected:
    void TearDown() override
    {
        GXHostSetWideCopyLoops(true);
        GXHostSetWidestLanes(true);
        GXDrawTest::TearDown();
    }

    // Noise, one texel a pixel, with flat bands (runs of equal rows); below
    // them black and flat rectangles not as wide as the frame (runs of
    // pieces of rows alike), a line through the flat one on one row (a
    // pair of rows whose first row is the pair's before it and whose
    // second is not) and stripes down it (rows alike, pixels not).
    Frame DrawPicture()
    {
        std::vector<uint8_t> rgba(64 * 64 * 4);
        uint32_t seed = 7;
        for (uint8_t& b : rgba)
            b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
        noise = Encode(rgba, 64, 64, GX_TF_RGBA8);
        LoadTexture(noise, 64, 64, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT);
        TextureStage(GX_CC_TEXC, GX_CA_TEXA);
        Rect(0, 0, 640, 480, GXColor{255, 255, 255, 255}, -1.0f, 0, 0, 10, 7.5f, true);
        VertexColorStage();
        Rect(0, 100, 640, 130, GXColor{200, 40, 90, 255});
        Rect(0, 300, 640, 301, GXColor{0, 255, 10, 255});
        Rect(37, 150, 333, 171, GXColor{0, 0, 0, 255});
        Rect(170, 180, 587, 260, GXColor{30, 60, 200, 255});
        Rect(250, 221, 411, 222, GXColor{250, 10, 10, 255});
        for (float x = 300; x < 560; x += 9)
            Rect(x, 240, x + 2, 260, GXColor{250, 250, 0, 255});
        Frame frame;
        for (uint32_t y = 0; y < 480; ++y)
            for (uint32_t x = 0; x < 640; ++x)
                frame.pixels[y * 640 + x] = Pixel(x, y);
        return frame;
    }

    std::vector<uint8_t> noise;
};

int Clamp255(int v) { return std::clamp(v, 0, 255); }

// The copies' row loops: the wide build with 64-byte lanes and with 32-byte
// ones, and the baseline build.
struct CopyLoops
{
    const char* name;
    bool wide, widest;
};
constexpr CopyLoops kCopyLoops[] = {
    {", widest loops", true, true}, {", wide loops", true, false}, {", baseline loops", false, false}};

void UseCopyLoops(const CopyLoops& loops)
{
    GXHostSetWideCopyLoops(loops.wide);
    GXHostSetWidestLanes(loops.widest);
}

struct DisplayCopyCase
{
    const char* name;
    uint16_t src[4];
    uint16_t stride, lines; // lines 0: the source height scaled
    float scale;
    uint8_t filter[7];
};

// The display copy pixel by pixel: each line's source row (scaled, the
// nearest), the three rows around it weighed and divided with rounding, then
// Y'CbCr 4:2:2 of pixel pairs. Untouched bytes keep fill.
std::vector<uint8_t> ReferenceDisplayCopy(const Frame& frame, const DisplayCopyCase& c, uint8_t fill)
{
    const uint32_t lines = c.lines ? c.lines : static_cast<uint32_t>(c.src[3] * c.scale + 0.5f);
    const uint32_t width = std::min<uint32_t>(c.src[2], c.stride) & ~1u;
    int weights[3] = {c.filter[0] + c.filter[1], c.filter[2] + c.filter[3] + c.filter[4], c.filter[5] + c.filter[6]};
    if (weights[0] + weights[1] + weights[2] == 0)
        weights[1] = 64;
    const int total = weights[0] + weights[1] + weights[2];
    const int rows = std::max<int>(c.src[3], 1);
    std::vector<uint8_t> out(static_cast<size_t>(c.stride) * lines * 2, fill);
    for (uint32_t line = 0; line < lines; ++line)
    {
        const int centre = std::min(static_cast<int>((line + 0.5f) / c.scale), rows - 1);
        std::vector<int> rgb(width * 3);
        for (uint32_t x = 0; x < width; ++x)
            for (int k = 0; k < 3; ++k)
            {
                int sum = total / 2;
                for (int t = 0; t < 3; ++t)
                {
                    const GXColor p = frame.At(c.src[0] + x, c.src[1] + std::clamp(centre + t - 1, 0, rows - 1));
                    sum += (k == 0 ? p.r : k == 1 ? p.g : p.b) * weights[t];
                }
                rgb[x * 3 + k] = sum / total;
            }
        uint8_t* row = &out[static_cast<size_t>(line) * c.stride * 2];
        for (uint32_t x = 0; x < width; x += 2)
        {
            int y[2], cb = 0, cr = 0;
            for (int i = 0; i < 2; ++i)
            {
                const int r = rgb[(x + i) * 3], g = rgb[(x + i) * 3 + 1], b = rgb[(x + i) * 3 + 2];
                y[i] = Clamp255(16 + static_cast<int>(std::floor((66 * r + 129 * g + 25 * b + 128) / 256.0)));
                cb += 128 + static_cast<int>(std::floor((-38 * r - 74 * g + 112 * b + 128) / 256.0));
                cr += 128 + static_cast<int>(std::floor((112 * r - 94 * g - 18 * b + 128) / 256.0));
            }
            row[x * 2] = static_cast<uint8_t>(y[0]);
            row[x * 2 + 1] = static_cast<uint8_t>(Clamp255((cb + 1) / 2));
            row[x * 2 + 2] = static_cast<uint8_t>(y[1]);
            row[x * 2 + 3] = static_cast<uint8_t>(Clamp255((cr + 1) / 2));
        }
    }
    return out;
}

TEST_F(GXCopyTest, DisplayCopiesMatchThePictureWorkedOutPixelByPixel)
{
    const Frame frame = DrawPicture();
    const DisplayCopyCase cases[] = {
        {"a level frame to PAL lines", {0, 0, 640, 456}, 640, 542, 542.0f / 456.0f, {8, 8, 10, 12, 10, 8, 8}},
        {"odd width, offset, no neighbours", {3, 95, 301, 60}, 320, 0, 1.0f, {0, 0, 21, 22, 21, 0, 0}},
        {"a total of 28, shrunk", {0, 90, 128, 50}, 128, 0, 0.75f, {1, 2, 3, 4, 5, 6, 7}},
        {"a total of 512", {10, 280, 64, 40}, 64, 0, 1.0f, {128, 128, 64, 64, 128, 0, 0}},
        {"every tap 255, doubled", {0, 120, 66, 30}, 70, 0, 2.0f, {255, 255, 255, 255, 255, 255, 255}},
        {"past the right and bottom edges", {600, 400, 100, 120}, 104, 0, 1.3f, {8, 8, 10, 12, 10, 8, 8}},
        {"no filter, fewer lines than scaled", {0, 0, 32, 200}, 32, 150, 1.19f, {0, 0, 0, 0, 0, 0, 0}},
        {"a total of 128, one line above most", {0, 90, 70, 60}, 70, 0, 1.0f, {63, 63, 1, 0, 0, 0, 1}},
        {"a total of 2, the lines around alone", {8, 280, 96, 40}, 96, 0, 1.5f, {1, 0, 0, 0, 0, 0, 1}},
        {"a total of 128, the line at 127", {32, 100, 160, 40}, 160, 0, 1.0f, {0, 0, 100, 27, 0, 0, 1}},
        {"a weight of 128, from the line above", {0, 280, 64, 30}, 64, 0, 1.0f, {64, 64, 0, 0, 0, 0, 0}},
        {"one, two, one over 16", {4, 96, 130, 44}, 130, 0, 1.19f, {2, 2, 2, 4, 2, 2, 2}},
        {"one, two, one over 512", {0, 270, 96, 40}, 96, 0, 1.0f, {64, 64, 100, 56, 100, 64, 64}},
        {"the lines around alike, the line 62 of 64", {6, 92, 100, 40}, 100, 0, 1.0f, {1, 0, 20, 21, 21, 0, 1}},
    };
    // Every build of the copies' row loops must match.
    for (const CopyLoops& loops : kCopyLoops)
        for (const DisplayCopyCase& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + loops.name);
            UseCopyLoops(loops);
            const std::vector<uint8_t> expected = ReferenceDisplayCopy(frame, c, 0xA5);
            std::vector<uint8_t> buffer(expected.size(), 0xA5);
            GXHostRegisterMemory(buffer.data(), static_cast<uint32_t>(buffer.size()));
            GXSetCopyFilter(0, nullptr, 1, c.filter);
            GXSetDispCopySrc(c.src[0], c.src[1], c.src[2], c.src[3]);
            GXSetDispCopyYScale(c.scale);
            GXSetDispCopyDst(c.stride, c.lines);
            GXCopyDisp(buffer.data(), 0);
            GXHostUnregisterMemory(buffer.data());
            size_t first = 0;
            while (first < buffer.size() && buffer[first] == expected[first])
                ++first;
            EXPECT_EQ(first, buffer.size()) << "first difference at line " << first / (c.stride * 2u) << ", byte "
                                            << first % (c.stride * 2u);
        }
}

TEST_F(GXCopyTest, ADisplayCopyReadsBeforeItClears)
{
    const Frame frame = DrawPicture();
    const DisplayCopyCase c{"", {16, 16, 64, 64}, 64, 0, 1.0f, {8, 8, 10, 12, 10, 8, 8}};
    const std::vector<uint8_t> expected = ReferenceDisplayCopy(frame, c, 0);
    std::vector<uint8_t> buffer(expected.size());
    GXHostRegisterMemory(buffer.data(), static_cast<uint32_t>(buffer.size()));
    GXSetCopyFilter(0, nullptr, 1, c.filter);
    GXSetDispCopySrc(16, 16, 64, 64);
    GXSetDispCopyYScale(1.0f);
    GXSetDispCopyDst(64, 0);
    GXSetCopyClear(GXColor{1, 2, 3, 255}, 0x10);
    GXCopyDisp(buffer.data(), 1);
    EXPECT_TRUE(buffer == expected);
    EXPECT_TRUE(Near(Pixel(16, 16), GXColor{1, 2, 3, 255}, 0) && Near(Pixel(79, 79), GXColor{1, 2, 3, 255}, 0));
    EXPECT_TRUE(Near(Pixel(80, 80), frame.At(80, 80), 0)); // outside the source
}

// The game's screen clear: a display copy of the frame that clears it. Its
// rows are as wide as the buffer, filled as one run of pixels from the start
// of a row: the first row of the copy, or of a thread's share of a large
// clear. Every fill from a row other than the first must clear exactly its
// rows, and the copy read before must not change.
TEST_F(GXCopyTest, TheScreenClearFillsEveryRowOnAnyNumberOfThreads)
{
    const struct
    {
        const char* name;
        uint16_t rect[4];
    } cases[] = {
        {"the whole screen", {0, 0, 640, 480}},
        {"the screen below its top rows", {0, 24, 640, 456}},
        {"the screen from its second row", {0, 1, 640, 479}},
    };
    const GXColor clearColor{40, 7, 180, 255};
    const uint32_t clearDepth = 0xA1B2C3;
    for (const int threads : {1, 2, 3, 8})
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(threads) + " drawing threads");
            GXHostSetThreads(threads);
            const Frame frame = DrawPicture();
            const DisplayCopyCase copy{"", {c.rect[0], c.rect[1], c.rect[2], c.rect[3]}, 640, 0, 1.0f,
                                       {0, 0, 21, 22, 21, 0, 0}};
            const std::vector<uint8_t> expected = ReferenceDisplayCopy(frame, copy, 0);
            std::vector<uint8_t> buffer(expected.size());
            GXHostRegisterMemory(buffer.data(), static_cast<uint32_t>(buffer.size()));
            GXSetCopyFilter(0, nullptr, 1, copy.filter);
            GXSetDispCopySrc(c.rect[0], c.rect[1], c.rect[2], c.rect[3]);
            GXSetDispCopyYScale(1.0f);
            GXSetDispCopyDst(640, 0);
            GXSetZMode(1, GX_ALWAYS, 1);
            GXSetCopyClear(clearColor, clearDepth);
            GXCopyDisp(buffer.data(), 1);
            GXHostUnregisterMemory(buffer.data());
            EXPECT_TRUE(buffer == expected);
            int wrongInside = 0, wrongOutside = 0;
            for (uint32_t y = 0; y < 480; ++y)
                for (uint32_t x = 0; x < 640; ++x)
                {
                    const bool inside = y >= c.rect[1];
                    const bool right = inside ? Near(Pixel(x, y), clearColor, 0) && Depth(x, y) == clearDepth
                                              : Near(Pixel(x, y), frame.pixels[y * 640 + x], 0);
                    (inside ? wrongInside : wrongOutside) += !right;
                }
            EXPECT_EQ(wrongInside, 0);
            EXPECT_EQ(wrongOutside, 0);
        }
    GXHostSetThreads(0);
}

TEST_F(GXCopyTest, AbsurdVerticalScalesCountSaneLinesAndWriteOnlyWhatFits)
{
    DrawPicture();
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        float scale;
        uint32_t lines;
    } cases[] = {{1.5f, 90}, {1e30f, 16777216}, {inf, 16777216}, {std::nanf(""), 60}, {-2.0f, 60}, {1e-30f, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.scale);
        GXSetDispCopySrc(0, 0, 64, 60);
        EXPECT_EQ(GXSetDispCopyYScale(c.scale), c.lines);
        GXSetDispCopyDst(64, 0);
        // Room for 90 lines: every case but the huge ones fits.
        std::vector<uint8_t> buffer(64 * 2 * 90, 0xA5);
        GXHostRegisterMemory(buffer.data(), static_cast<uint32_t>(buffer.size()));
        GXCopyDisp(buffer.data(), 0);
        GXHostUnregisterMemory(buffer.data());
        // The lines it makes are written, nothing after them.
        const size_t end = c.lines > 90 ? 0 : c.lines * 64 * 2;
        const auto untouched = [&](size_t from, size_t to)
        { return static_cast<size_t>(std::count(buffer.begin() + from, buffer.begin() + to, 0xA5)); };
        EXPECT_EQ(untouched(end, buffer.size()), buffer.size() - end);
        if (end > 0)
        {
            EXPECT_LT(untouched(0, end), end / 2);
        }
    }
    GXSetDispCopyYScale(1.0f);
}

// A copy's clear fills its rectangle of the frame buffer with the clear
// colour and depth, rows as wide as the buffer as one run: every pixel
// inside takes them, every pixel outside keeps its own, whether the fills
// go several pixels a step or one.
TEST_F(GXCopyTest, AClearFillsItsRectangleAndNothingElse)
{
    const Frame frame = DrawPicture();
    std::vector<uint32_t> depths(640 * 480);
    for (uint32_t y = 0; y < 480; ++y)
        for (uint32_t x = 0; x < 640; ++x)
            depths[y * 640 + x] = Depth(x, y);
    const struct
    {
        const char* name;
        uint16_t rect[4];
    } cases[] = {
        {"the whole buffer", {0, 0, 640, 480}},
        {"rows as wide as the buffer", {0, 7, 640, 33}},
        {"one row as wide as the buffer", {0, 100, 640, 1}},
        {"the last rows, past the bottom edge", {0, 470, 640, 30}},
        {"a rectangle", {5, 9, 77, 13}},
        {"past the right and bottom edges", {600, 450, 100, 100}},
        {"one column", {3, 3, 1, 40}},
        {"all but the first column", {1, 200, 639, 5}},
        {"the last pixel", {639, 479, 1, 1}},
        // A first row's fill ends in every place of a store's bytes.
        {"rows of 16 pixels", {5, 16, 16, 3}},
        {"rows of 17 pixels", {7, 21, 17, 2}},
        {"rows of 33 pixels", {11, 61, 33, 2}},
        {"rows of 63 pixels", {100, 20, 63, 2}},
        {"rows of 64 pixels", {200, 30, 64, 2}},
        {"rows of 65 pixels", {300, 40, 65, 2}},
        {"rows of 129 pixels", {10, 50, 129, 2}},
        {"rows of 191 pixels", {20, 60, 191, 2}},
        {"rows of 234 pixels", {401, 70, 234, 2}},
    };
    const GXColor clearColor{9, 200, 77, 255};
    const uint32_t clearDepth = 0x5A5A5A;
    std::vector<uint8_t> target(GXGetTexBufferSize(640, 480, GX_TF_RGBA8, 0, 0));
    GXHostRegisterMemory(target.data(), static_cast<uint32_t>(target.size()));
    // Way 0: the wide steps with 64-byte lanes (where the processor has
    // them), 1: without, 2: pixel by pixel.
    for (const int way : {0, 1, 2})
        for (const auto& c : cases)
        {
            const bool wide = way < 2;
            SCOPED_TRACE(std::string(c.name) +
                         (way == 0 ? ", 64-byte lanes" : way == 1 ? ", 32-byte lanes" : ", pixel by pixel"));
            // The picture and its depths back.
            for (uint32_t y = 0; y < 480; ++y)
                for (uint32_t x = 0; x < 640; ++x)
                    gx::EfbSet(x, y, &frame.pixels[y * 640 + x], &depths[y * 640 + x]);
            GXHostSetWideSpanLoops(wide);
            GXHostSetWidestLanes(way == 0);
            GXSetZMode(1, GX_ALWAYS, 1);
            GXSetCopyClear(clearColor, clearDepth);
            GXSetTexCopySrc(c.rect[0], c.rect[1], c.rect[2], c.rect[3]);
            GXSetTexCopyDst(c.rect[2], c.rect[3], GX_TF_RGBA8, 0);
            GXCopyTex(target.data(), 1);
            int wrongInside = 0, wrongOutside = 0;
            for (uint32_t y = 0; y < 480; ++y)
                for (uint32_t x = 0; x < 640; ++x)
                {
                    const bool inside =
                        x >= c.rect[0] && x < c.rect[0] + c.rect[2] && y >= c.rect[1] && y < c.rect[1] + c.rect[3];
                    const GXColor p = Pixel(x, y);
                    const GXColor want = inside ? clearColor : frame.pixels[y * 640 + x];
                    const uint32_t wantDepth = inside ? clearDepth : depths[y * 640 + x];
                    const bool right = Near(p, want, 0) && Depth(x, y) == wantDepth;
                    (inside ? wrongInside : wrongOutside) += !right;
                }
            EXPECT_EQ(wrongInside, 0);
            EXPECT_EQ(wrongOutside, 0);
        }
    GXHostSetWideSpanLoops(true);
    GXHostSetWidestLanes(true);
    GXHostUnregisterMemory(target.data());
}

struct TextureCopyCase
{
    const char* name;
    uint16_t src[4];
    uint32_t format;
    bool half;
};

TEST_F(GXCopyTest, TextureCopiesMatchThePictureWorkedOutTexelByTexel)
{
    const Frame frame = DrawPicture();
    const TextureCopyCase cases[] = {
        {"I4 halved", {0, 90, 64, 64}, GX_TF_I4, true},
        {"I8, odd size", {5, 95, 37, 21}, GX_TF_I8, false},
        {"IA4 halved, odd size", {1, 2, 30, 18}, GX_TF_IA4, true},
        {"IA8", {100, 290, 16, 16}, GX_TF_IA8, false},
        {"RGB565 halved past the edges", {620, 470, 44, 30}, GX_TF_RGB565, true},
        {"RGB5A3", {9, 9, 13, 7}, GX_TF_RGB5A3, false},
        {"RGBA8 halved", {33, 120, 24, 24}, GX_TF_RGBA8, true},
        {"R4 past the right edge", {630, 0, 20, 8}, GX_CTF_R4, false},
        {"R8 halved", {0, 0, 128, 128}, GX_CTF_R8, true},
        {"RGBA8, odd size and offset", {7, 13, 45, 23}, GX_TF_RGBA8, false},
        {"RGBA8 halved, odd source, past the bottom edge", {3, 461, 45, 30}, GX_TF_RGBA8, true},
        {"RGBA8 halved, the whole frame", {0, 0, 640, 480}, GX_TF_RGBA8, true},
        {"RGB565, odd size and offset", {11, 201, 30, 10}, GX_TF_RGB565, false},
        {"RGB565, many tile rows", {0, 0, 640, 64}, GX_TF_RGB565, false},
        {"RGB565 halved, odd size", {1, 3, 38, 14}, GX_TF_RGB565, true},
        {"RGB565 halved, four tiles a step", {2, 10, 400, 12}, GX_TF_RGB565, true},
        {"RGB565 halved, steps of eight, four, two and one tiles, and a texel",
         {3, 20, 126, 10},
         GX_TF_RGB565,
         true},
        {"RGBA8, eight tiles a step", {5, 200, 300, 9}, GX_TF_RGBA8, false},
        {"R8 past the right edge", {610, 50, 45, 13}, GX_CTF_R8, false},
        {"R8 halved, odd size", {9, 17, 50, 26}, GX_CTF_R8, true},
        {"R8 halved, four tiles a step and more", {2, 40, 90, 20}, GX_CTF_R8, true},
        {"RGBA8, one texel", {100, 100, 1, 1}, GX_TF_RGBA8, false},
        {"RGB565, whole tiles across, a part of one down", {20, 30, 16, 6}, GX_TF_RGB565, false},
        {"RGB565 halved over rows alike in pieces", {0, 140, 640, 130}, GX_TF_RGB565, true},
        {"RGBA8 over rows alike in pieces", {8, 140, 600, 130}, GX_TF_RGBA8, false},
        {"R8 over black pieces of rows", {3, 140, 632, 40}, GX_CTF_R8, false},
        {"R8 halved, steps of eight, four and one tiles, and texels", {1, 30, 214, 12}, GX_CTF_R8, true},
        {"R8, steps of eight, four and one tiles, and texels", {5, 60, 107, 9}, GX_CTF_R8, false},
        {"R8 over a black piece ending in a step's last pixels", {162, 150, 200, 16}, GX_CTF_R8, false},
    };
    for (const TextureCopyCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int n = c.half ? 2 : 1, w = c.src[2] / n, h = c.src[3] / n;
        // Each texel: its pixel or the rounded mean of four; grey by the
        // pipe's weights for intensity; alpha one. Encoded by the builders
        // (R4 and R8 keep red, in the layouts of I4 and I8).
        const bool intensity = c.format == GX_TF_I4 || c.format == GX_TF_I8 || c.format == GX_TF_IA4 ||
                               c.format == GX_TF_IA8;
        const bool red = c.format == GX_CTF_R4 || c.format == GX_CTF_R8;
        RgbaPicture picture(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                int sum[3] = {0, 0, 0};
                for (int j = 0; j < n; ++j)
                    for (int i = 0; i < n; ++i)
                    {
                        const GXColor p = frame.At(c.src[0] + x * n + i, c.src[1] + y * n + j);
                        sum[0] += p.r, sum[1] += p.g, sum[2] += p.b;
                    }
                int v[3];
                for (int k = 0; k < 3; ++k)
                    v[k] = (sum[k] + n * n / 2) / (n * n);
                if (intensity)
                    v[0] = v[1] = v[2] = (77 * v[0] + 150 * v[1] + 29 * v[2] + 128) >> 8;
                if (red)
                    v[1] = v[2] = v[0];
                picture.Put(x, y, {static_cast<uint8_t>(v[0]), static_cast<uint8_t>(v[1]), static_cast<uint8_t>(v[2]), 255});
            }
        const uint32_t layout = c.format == GX_CTF_R4 ? GX_TF_I4 : c.format == GX_CTF_R8 ? GX_TF_I8 : c.format;
        const std::vector<uint8_t> expected = EncodeTexels(picture, layout);
        for (const CopyLoops& loops : kCopyLoops)
        {
            SCOPED_TRACE(loops.name);
            UseCopyLoops(loops);
            // Texels past the picture's edges must be written as zero too.
            std::vector<uint8_t> target(
                GXGetTexBufferSize(static_cast<uint16_t>(w), static_cast<uint16_t>(h), c.format, 0, 0), 0xA5);
            ASSERT_EQ(target.size(), expected.size());
            GXHostRegisterMemory(target.data(), static_cast<uint32_t>(target.size()));
            GXSetTexCopySrc(c.src[0], c.src[1], c.src[2], c.src[3]);
            GXSetTexCopyDst(static_cast<uint16_t>(w), static_cast<uint16_t>(h), c.format, c.half);
            GXCopyTex(target.data(), 0);
            GXHostUnregisterMemory(target.data());
            EXPECT_TRUE(target == expected);
        }
    }
}

// A copy into a picture the sampler has read before hands the texture cache
// the texels it writes: they must be what decoding its bytes gives, and a
// write into the bytes after the copy must be seen.
TEST_F(GXCopyTest, TexelsACopyHandsTheCacheAreItsBytesDecodedAndAWriteAfterItIsSeen)
{
    DrawPicture();
    const TextureCopyCase cases[] = {
        {"R8", {0, 0, 64, 32}, GX_CTF_R8, false},
        {"R8 halved, odd size", {9, 17, 50, 26}, GX_CTF_R8, true},
        {"R8 past the right edge", {610, 50, 45, 13}, GX_CTF_R8, false},
        {"R8 halved, four tiles a step and more", {2, 40, 90, 20}, GX_CTF_R8, true},
        {"RGBA8, odd size and offset", {7, 13, 45, 23}, GX_TF_RGBA8, false},
        {"RGBA8 halved", {33, 120, 24, 24}, GX_TF_RGBA8, true},
        {"RGB565, many tile rows", {0, 0, 640, 64}, GX_TF_RGB565, false},
        {"RGB565 halved, odd size", {1, 3, 38, 14}, GX_TF_RGB565, true},
        {"RGB565, odd size and offset", {11, 201, 30, 10}, GX_TF_RGB565, false},
        {"RGB565 halved, four tiles a step", {2, 10, 400, 12}, GX_TF_RGB565, true},
        {"RGB565 halved, steps of eight, four, two and one tiles, and a texel",
         {3, 20, 126, 10},
         GX_TF_RGB565,
         true},
        {"RGBA8, eight tiles a step", {5, 200, 300, 9}, GX_TF_RGBA8, false},
        {"RGB565 halved over rows alike in pieces", {0, 140, 640, 130}, GX_TF_RGB565, true},
        {"RGBA8 over rows alike in pieces", {8, 140, 600, 130}, GX_TF_RGBA8, false},
        {"R8 over black pieces of rows", {3, 140, 632, 40}, GX_CTF_R8, false},
        {"R8 halved, steps of eight, four and one tiles, and texels", {1, 30, 214, 12}, GX_CTF_R8, true},
        {"R8, steps of eight, four and one tiles, and texels", {5, 60, 107, 9}, GX_CTF_R8, false},
        {"R8 over a black piece ending in a step's last pixels", {162, 150, 200, 16}, GX_CTF_R8, false},
    };
    // With 64-byte lanes and with 32-byte ones.
    for (const bool widest : {true, false})
        for (const TextureCopyCase& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (widest ? ", widest loops" : ", wide loops"));
            GXHostSetWidestLanes(widest);
            const int n = c.half ? 2 : 1;
            const uint16_t w = static_cast<uint16_t>(c.src[2] / n), h = static_cast<uint16_t>(c.src[3] / n);
            std::vector<uint8_t> target(GXGetTexBufferSize(w, h, c.format, 0, 0), 0xA5);
            GXHostRegisterMemory(target.data(), static_cast<uint32_t>(target.size()));
            gx::TexImage image;
            image.data = target.data();
            image.bytes = static_cast<uint32_t>(target.size());
            image.width = w, image.height = h;
            image.format = c.format == GX_CTF_R8 ? GX_TF_I8 : c.format;
            const auto decoded = [&]
            {
                std::vector<GXColor> texels(static_cast<size_t>(w) * h);
                gx::DecodeLevel(image, texels.data());
                return texels;
            };
            const auto different = [&](const gx::TexelVector& served, const std::vector<GXColor>& expected)
            {
                int count = 0;
                for (size_t i = 0; i < expected.size(); ++i)
                    count += std::memcmp(&served[i], &expected[i], 4) != 0;
                return count;
            };
            const auto copy = [&](int dx, int dy)
            {
                GXSetTexCopySrc(static_cast<uint16_t>(c.src[0] + dx), static_cast<uint16_t>(c.src[1] + dy),
                                c.src[2], c.src[3]);
                GXSetTexCopyDst(w, h, c.format, c.half);
                GXCopyTex(target.data(), 0);
            };
            // Read once (the cache holds the picture), then copied anew from
            // other pixels (a column over and rows away: flat or black pieces
            // of rows read where there were others): the second copy's texels
            // come from the copy.
            copy(1, c.src[1] + c.src[3] + 100 <= 480 ? 100 : -100);
            EXPECT_EQ(different(*gx::DecodedTexels(image), decoded()), 0);
            copy(0, 0);
            EXPECT_EQ(different(*gx::DecodedTexels(image), decoded()), 0) << "as the copy handed them";
            // Bytes written after the copy: the first, one in the middle and the
            // last (the first always shows; the others may lie past the picture).
            int shown = 0;
            for (const size_t at : {size_t{0}, target.size() / 2 + 3, target.size() - 1})
            {
                SCOPED_TRACE(at);
                copy(0, 0);
                const std::vector<GXColor> before = decoded();
                target[at] ^= 0x5A;
                const std::vector<GXColor> after = decoded();
                shown += std::memcmp(before.data(), after.data(), before.size() * 4) != 0;
                EXPECT_EQ(different(*gx::DecodedTexels(image), after), 0) << "stale texels served";
            }
            EXPECT_GE(shown, 1);
            GXHostUnregisterMemory(target.data());
        }
}

// A copy whose pixels did not change since the last copy there leaves the
// bytes as they are, where they are as that copy wrote them: every copy must
// leave what a copy into bytes of another picture leaves, with the pixels
// and the copies as they were, a pixel changed at the rectangle's first,
// last and middle places, a byte of the picture written, another rectangle
// and the same pixels again.
TEST_F(GXCopyTest, ACopyOfPixelsUnchangedSinceTheLastOneThereLeavesTheBytesAsACopyWritesThem)
{
    DrawPicture();
    const TextureCopyCase cases[] = {
        {"RGB565 halved", {0, 0, 640, 456}, GX_TF_RGB565, true},
        {"R8 at an offset", {13, 21, 128, 64}, GX_CTF_R8, false},
        {"RGBA8 past the right edge", {600, 50, 64, 16}, GX_TF_RGBA8, false},
    };
    for (const TextureCopyCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int n = c.half ? 2 : 1;
        const uint16_t w = static_cast<uint16_t>(c.src[2] / n), h = static_cast<uint16_t>(c.src[3] / n);
        const size_t size = GXGetTexBufferSize(w, h, c.format, 0, 0);
        std::vector<uint8_t> target(size, 0), fresh(size);
        GXHostRegisterMemory(target.data(), static_cast<uint32_t>(size));
        GXHostRegisterMemory(fresh.data(), static_cast<uint32_t>(size));
        uint16_t src[4] = {c.src[0], c.src[1], c.src[2], c.src[3]};
        uint8_t garbage = 0x11;
        const auto copy = [&](std::vector<uint8_t>& into)
        {
            GXSetTexCopySrc(src[0], src[1], src[2], src[3]);
            GXSetTexCopyDst(w, h, c.format, c.half);
            GXCopyTex(into.data(), 0);
        };
        // Copied into the picture three times (the last ones from pixels
        // alike), against a copy into bytes it cannot have left as they are.
        const auto copies = [&](const char* step)
        {
            SCOPED_TRACE(step);
            std::fill(fresh.begin(), fresh.end(), garbage += 0x22);
            copy(fresh);
            for (int k = 0; k < 3; ++k)
            {
                copy(target);
                EXPECT_TRUE(target == fresh) << "copy " << k;
            }
        };
        const auto changePixel = [&](int x, int y)
        {
            const GXColor before = Pixel(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
            VertexColorStage();
            Rect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + 1), static_cast<float>(y + 1),
                 GXColor{static_cast<uint8_t>(before.r ^ 0x80), 7, static_cast<uint8_t>(255 - garbage), 255});
            EXPECT_NE(Pixel(static_cast<uint32_t>(x), static_cast<uint32_t>(y)).r, before.r) << "not drawn";
        };
        copies("as they are");
        const int right = std::min(src[0] + src[2], 640) - 1, bottom = src[1] + src[3] - 1;
        changePixel(src[0], src[1]);
        copies("the first pixel changed");
        changePixel(right, bottom);
        copies("the last pixel changed");
        changePixel((src[0] + right) / 2, (src[1] + bottom) / 2);
        copies("a pixel in the middle changed");
        for (const size_t at : {size_t{0}, size / 2 + 1, size - 1})
        {
            target[at] ^= 0x5A;
            copies("a byte of the picture written");
        }
        src[0] = static_cast<uint16_t>(src[0] + 2);
        copies("another rectangle");
        src[0] = static_cast<uint16_t>(src[0] - 2);
        copies("the first rectangle again");
        GXHostUnregisterMemory(target.data());
        GXHostUnregisterMemory(fresh.data());
    }
}

} // namespace

TEST_F(GXDrawTest, OneStageDrawsExactlyAsWhenAStagePassingItOnFollows)
{
    // A lone textured stage reading no channel colour is shaded from tables
    // of the texel (and as one colour when every texel is alike), as is one
    // reading a channel colour that is the same everywhere (tables for that
    // colour), a lone
    // untextured one (or one reading a map of one colour) reading a channel
    // colour from tables of that colour, and as one colour when that colour
    // is the same everywhere;
    // with a second stage that passes the first one's result on, every pixel
    // takes the general path. Both must give the same frame buffer, byte for
    // byte.
    struct Case
    {
        const char* name;
        uint32_t format;
        GXTexFilter filter;
        GXTexWrapMode wrap;
        bool uniform;
        GXTevColorArg color[4];
        GXTevAlphaArg alpha[4];
        GXTevOp op;
        GXTevScale scale;
        uint8_t clamp;
        uint8_t swap; // table 1 reads blue, red, green, alpha
        GXCompare alphaCompare;
        uint8_t alphaRef;
        GXBlendMode blend;
        uint8_t source, destination;
        bool perspective;
        GXCompare depth;
        bool channel = false; // the stage reads the vertex colour, no map
        bool oneColour = false; // every vertex the first one's colour
    };
    constexpr GXTevColorArg C0 = GX_CC_ZERO, TC = GX_CC_TEXC, KC = GX_CC_KONST, R1 = GX_CC_C1, HF = GX_CC_HALF,
                            RC = GX_CC_RASC;
    constexpr GXTevAlphaArg A0 = GX_CA_ZERO, TA = GX_CA_TEXA, KA = GX_CA_KONST, RA = GX_CA_RASA;
    const Case cases[] = {
        {"texture times tint, blended over, perspective", GX_TF_RGBA8, GX_LINEAR, GX_REPEAT, false, {C0, KC, TC, C0},
         {A0, KA, TA, A0}, GX_TEV_ADD, GX_CS_SCALE_1, 1, 0, GX_ALWAYS, 0, GX_BM_BLEND, 4, 5, true, GX_LEQUAL},
        {"nearest, clamped, replaced", GX_TF_RGBA8, GX_NEAR, GX_CLAMP, false, {C0, C0, C0, TC}, {A0, A0, A0, TA},
         GX_TEV_ADD, GX_CS_SCALE_1, 1, 0, GX_ALWAYS, 0, GX_BM_NONE, 0, 0, false, GX_ALWAYS},
        {"intensity added (a blur pass)", GX_TF_I8, GX_LINEAR, GX_MIRROR, false, {C0, C0, C0, TC}, {A0, A0, A0, KA},
         GX_TEV_ADD, GX_CS_SCALE_1, 1, 0, GX_ALWAYS, 0, GX_BM_BLEND, 4, 1, false, GX_ALWAYS},
        {"swapped channels, alpha compared", GX_TF_RGBA8, GX_LINEAR, GX_REPEAT, false, {C0, C0, C0, TC},
         {A0, A0, A0, TA}, GX_TEV_ADD, GX_CS_SCALE_1, 1, 1, GX_GREATER, 100, GX_BM_NONE, 0, 0, true, GX_LESS},
        {"lerp to a register, subtracted, doubled, unclamped", GX_TF_RGBA8, GX_LINEAR, GX_REPEAT, false,
         {TC, R1, HF, KC}, {A0, TA, KA, A0}, GX_TEV_SUB, GX_CS_SCALE_2, 0, 0, GX_ALWAYS, 0, GX_BM_BLEND, 4, 5, true,
         GX_LEQUAL},
        {"one colour, blended over", GX_TF_RGBA8, GX_LINEAR, GX_REPEAT, true, {C0, KC, TC, C0}, {A0, KA, TA, A0},
         GX_TEV_ADD, GX_CS_SCALE_1, 1, 0, GX_ALWAYS, 0, GX_BM_BLEND, 4, 5, true, GX_LEQUAL},
        {"one colour, added", GX_TF_I8, GX_LINEAR, GX_CLAMP, true, {C0, C0, C0, TC}, {A0, A0, A0, KA}, GX_TEV_ADD,
         GX_CS_SCALE_1, 1, 0, GX_ALWAYS, 0, GX_BM_BLEND, 4, 1, false, GX_ALWAYS},
        {"vertex colour times tint, blended over, perspective", GX_TF_RGBA8, GX_LINEAR, GX_REPEAT, false,
         {C0, KC, RC, C0}, {A0, KA, RA, A0}, GX_TEV_ADD, GX_CS_SCALE_1, 1, 0, GX_ALWAYS, 0, GX_BM_BLEND, 4, 5, true,
         GX_LEQUAL, true},
        {"vertex colour swapped, alpha compared", GX_TF_RGBA8, GX_LINEAR, GX_REPEAT, false, {C0, C0, C0, RC},
         {A0, A0, A0, RA}, GX_TEV_ADD, GX_CS_SCALE_1, 1, 1, GX_GREATER, 100, GX_BM_NONE, 0, 0, false, GX_ALWAYS, true},
        {"vertex colour times a map of one colour, blended over", GX_TF_RGBA8, GX_LINEAR, GX_REPEAT, true,
         {C0, TC, RC, C0}, {A0, TA, RA, A0}, GX_TEV_ADD, GX_CS_SCALE_1, 1, 0, GX_ALWAYS, 0, GX_BM_BLEND, 4, 5, false,
         GX_ALWAYS},
        {"one vertex colour times a map of one colour, blended over", GX_TF_RGBA8, GX_LINEAR, GX_REPEAT, true,
         {C0, TC, RC, C0}, {A0, TA, RA, A0}, GX_TEV_ADD, GX_CS_SCALE_1, 1, 0, GX_ALWAYS, 0, GX_BM_BLEND, 4, 5, false,
         GX_ALWAYS, false, true},
        {"one vertex colour times a map of one colour, depth tested, alpha compared", GX_TF_RGBA8, GX_NEAR, GX_CLAMP,
         true, {C0, TC, RC, C0}, {A0, TA, RA, A0}, GX_TEV_ADD, GX_CS_SCALE_1, 1, 0, GX_GREATER, 10, GX_BM_BLEND, 4, 5,
         false, GX_GREATER, false, true},
        {"texture times one vertex colour, blended over", GX_TF_RGBA8, GX_LINEAR, GX_REPEAT, false, {C0, TC, RC, C0},
         {A0, TA, RA, A0}, GX_TEV_ADD, GX_CS_SCALE_1, 1, 0, GX_ALWAYS, 0, GX_BM_BLEND, 4, 5, false, GX_ALWAYS, false,
         true},
        {"texture swapped plus one vertex colour, clamped, alpha compared", GX_TF_RGBA8, GX_NEAR, GX_CLAMP, false,
         {TC, C0, C0, RC}, {TA, A0, A0, RA}, GX_TEV_ADD, GX_CS_SCALE_1, 1, 1, GX_GREATER, 100, GX_BM_NONE, 0, 0, false,
         GX_GREATER, false, true},
        {"intensity times one vertex colour, added", GX_TF_I8, GX_LINEAR, GX_MIRROR, false, {C0, TC, RC, C0},
         {A0, A0, A0, RA}, GX_TEV_ADD, GX_CS_SCALE_1, 1, 0, GX_ALWAYS, 0, GX_BM_BLEND, 4, 1, false, GX_ALWAYS, false,
         true},
    };
    constexpr uint16_t kSize = 16;
    for (const Case& c : cases)
    {
        uint32_t seed = 12345;
        std::vector<uint8_t> rgba(kSize * kSize * 4);
        for (size_t i = 0; i < rgba.size(); ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            rgba[i] = c.uniform ? static_cast<uint8_t>(i % 4 == 3 ? 140 : 60 + 50 * (i % 4)) : static_cast<uint8_t>(seed >> 24);
        }
        std::vector<uint8_t> texels = Encode(rgba, kSize, kSize, c.format);
        std::vector<GXColor> frames[2];
        for (int stages = 1; stages <= 2; ++stages)
        {
            // The same background and depths each time over the whole
            // frame: a colour ramp at depths rising across it.
            GXSetNumTevStages(1);
            VertexColorStage();
            GXSetTevSwapMode(0, 0, 0);
            GXSetBlendMode(GX_BM_NONE, 1, 0, GX_LO_CLEAR);
            GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
            GXSetZMode(1, GX_ALWAYS, 1);
            Ortho();
            Draw(GX_QUADS, {{0, 0, -0.2f, GXColor{20, 200, 90, 255}},
                            {640, 0, -1.8f, GXColor{240, 30, 10, 255}},
                            {640, 480, -1.8f, GXColor{0, 60, 250, 255}},
                            {0, 480, -0.2f, GXColor{120, 120, 120, 255}}});

            LoadTexture(texels, kSize, kSize, c.format, c.wrap, c.wrap, c.filter);
            TextureStage();
            GXSetTevColorIn(0, c.color[0], c.color[1], c.color[2], c.color[3]);
            GXSetTevAlphaIn(0, c.alpha[0], c.alpha[1], c.alpha[2], c.alpha[3]);
            GXSetTevColorOp(0, c.op, GX_TB_ZERO, c.scale, c.clamp, GX_TEVPREV);
            GXSetTevAlphaOp(0, c.op, GX_TB_ZERO, c.scale, c.clamp, GX_TEVPREV);
            GXSetTevKColor(0, GXColor{230, 180, 90, 200});
            GXSetTevKColorSel(0, GX_TEV_KCSEL_K0);
            GXSetTevKAlphaSel(0, GX_TEV_KASEL_K0_A);
            GXSetTevColor(GX_TEVREG1, GXColor{10, 250, 128, 64});
            GXSetTevSwapModeTable(1, GX_CH_BLUE, GX_CH_RED, GX_CH_GREEN, GX_CH_ALPHA);
            GXSetTevSwapMode(0, c.channel ? c.swap : 0, c.channel ? 0 : c.swap);
            if (c.channel)
                GXSetTevOrder(0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
            if (stages == 2)
            {
                PassOnStage(1);
            }
            GXSetNumTevStages(static_cast<uint8_t>(stages));
            GXSetAlphaCompare(c.alphaCompare, c.alphaRef, GX_AOP_AND, GX_ALWAYS, 0);
            GXSetBlendMode(c.blend, c.source, c.destination, GX_LO_CLEAR);
            GXSetZMode(c.depth != GX_ALWAYS, c.depth, 1);
            if (c.perspective)
            {
                // A floor receding from the camera, the texture repeated along it.
                Perspective(1.2f, 0.5f, 50.0f);
                Draw(GX_QUADS,
                     {{-2, -1, -1, GXColor{250, 10, 40, 30}, 0, 0}, {2, -1, -1, GXColor{20, 240, 90, 250}, 3, 0},
                      {2, -1, -20, GXColor{0, 30, 255, 140}, 3, 9}, {-2, -1, -20, GXColor{200, 200, 0, 90}, 0, 9}},
                     true);
            }
            else
            {
                const GXColor first{250, 10, 40, 30};
                Draw(GX_QUADS,
                     {{5.3f, 7.1f, -1, first, -0.3f, 0.1f},
                      {180.6f, 7.1f, -1, c.oneColour ? first : GXColor{20, 240, 90, 250}, 1.7f, 0.1f},
                      {180.6f, 170.2f, -1, c.oneColour ? first : GXColor{0, 30, 255, 140}, 1.7f, 2.2f},
                      {5.3f, 170.2f, -1, c.oneColour ? first : GXColor{200, 200, 0, 90}, -0.3f, 2.2f}},
                     true);
            }
            std::vector<GXColor>& frame = frames[stages - 1];
            for (uint32_t y = 0; y < 480; ++y)
                for (uint32_t x = 0; x < 640; ++x)
                    frame.push_back(Pixel(x, y));
        }
        size_t differing = 0;
        for (size_t i = 0; i < frames[0].size(); ++i)
            differing += !Near(frames[0][i], frames[1][i], 0);
        EXPECT_EQ(differing, 0u) << c.name;
    }
}

// A map too large to be looked over when its draw is set up (an image
// pass's copy of a corner of the frame) is looked over for a triangle that
// reads much of it: one alpha in every texel, opaque, lets its spans replace
// under a blend by the source alpha. Against the general path (a second
// stage passing the first one's result on, pixel by pixel): a map of one
// alpha and one whose single texel differs, each drawn 1:1 over a ramp as a
// large quad and as a small triangle.
TEST_F(GXDrawTest, ALargeMapOfOneAlphaDrawsTheSameBySpansAsPixelByPixel)
{
    constexpr uint16_t kWidth = 320, kHeight = 240;
    for (const bool oneAlpha : {true, false})
    {
        SCOPED_TRACE(oneAlpha ? "one alpha" : "one texel's alpha differs");
        std::vector<uint8_t> rgba(size_t{kWidth} * kHeight * 4);
        uint32_t seed = 99;
        for (size_t i = 0; i < rgba.size(); ++i)
            rgba[i] = i % 4 == 3 ? 255 : static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
        if (!oneAlpha)
            rgba[(size_t{kWidth} * 200 + 170) * 4 + 3] = 40;
        std::vector<uint8_t> texels = Encode(rgba, kWidth, kHeight, GX_TF_RGBA8);
        std::vector<GXColor> frames[2];
        for (int stages = 1; stages <= 2; ++stages)
        {
            GXHostSetMapSpans(stages == 1);
            Ortho();
            ColourRamp();
            BlendMapOver(texels, kWidth, kHeight, stages);
            const GXColor white{255, 255, 255, 255};
            Rect(20, 30, 20 + kWidth, 30 + kHeight, white, -1.0f, 0, 0, 1, 1, true);
            Draw(GX_TRIANGLES, {{400, 300, -1, white, 0.4f, 0.7f}, {440, 300, -1, white, 0.6f, 0.7f},
                                {400, 340, -1, white, 0.4f, 0.9f}},
                 true);
            std::vector<uint32_t> depths;
            ReadFrame(frames[stages - 1], depths);
        }
        GXHostUnregisterMemory(texels.data());
        GXHostSetMapSpans(true);
        size_t differing = 0;
        for (size_t i = 0; i < frames[0].size(); ++i)
            differing += !Near(frames[0][i], frames[1][i], 0);
        EXPECT_EQ(differing, 0u);
        // The map was drawn: a pixel of it over the ramp.
        const GXColor at = frames[0][size_t{640} * 130 + 120];
        const uint8_t* texel = &rgba[(size_t{kWidth} * 100 + 100) * 4];
        EXPECT_TRUE(at.r == texel[0] && at.g == texel[1] && at.b == texel[2]);
    }
}

TEST_F(GXDrawTest, AMapWhoseBytesChangeInPlaceDrawsEachTimeAsPixelByPixel)
{
    // Whether a small map is one colour, or of one alpha, is kept from draw
    // to draw under what its texels are decoded from. The same bytes
    // written over between draws (a copy target each frame): one colour,
    // then one texel's colour apart, one texel's alpha apart, one colour
    // again and another one; each draw, 1:1 and blended over by the
    // texel's alpha, must be what the general path draws, drawn over the
    // same frame one after another.
    constexpr uint16_t kWidth = 64, kHeight = 32;
    struct Content
    {
        const char* name;
        uint8_t grey, alpha;
        int odd;             // the texel apart, or -1
        uint8_t oddGrey, oddAlpha;
    };
    const Content contents[] = {
        {"one colour", 120, 255, -1, 0, 0},
        {"one texel's colour apart", 120, 255, 700, 30, 255},
        {"one texel's alpha apart", 120, 255, 1500, 120, 40},
        {"one colour again", 120, 255, -1, 0, 0},
        {"another colour, half clear", 200, 128, -1, 0, 0},
    };
    std::vector<uint8_t> texels = Encode(std::vector<uint8_t>(size_t{kWidth} * kHeight * 4), kWidth, kHeight,
                                         GX_TF_RGBA8);
    std::vector<GXColor> frames[2][std::size(contents)];
    for (int stages = 1; stages <= 2; ++stages)
    {
        Ortho();
        ColourRamp();
        for (size_t k = 0; k < std::size(contents); ++k)
        {
            const Content& c = contents[k];
            std::vector<uint8_t> rgba(size_t{kWidth} * kHeight * 4);
            for (size_t i = 0; i < rgba.size(); i += 4)
            {
                const bool odd = static_cast<int>(i / 4) == c.odd;
                rgba[i] = rgba[i + 1] = rgba[i + 2] = odd ? c.oddGrey : c.grey;
                rgba[i + 3] = odd ? c.oddAlpha : c.alpha;
            }
            const std::vector<uint8_t> bytes = Encode(rgba, kWidth, kHeight, GX_TF_RGBA8);
            std::copy(bytes.begin(), bytes.end(), texels.begin());
            BlendMapOver(texels, kWidth, kHeight, stages);
            GXSetZMode(0, GX_ALWAYS, 0);
            const float x = 30.0f + 70.0f * static_cast<float>(k);
            Rect(x, 40, x + kWidth, 40 + kHeight, GXColor{255, 255, 255, 255}, -1.0f, 0, 0, 1, 1, true);
            std::vector<uint32_t> depths;
            ReadFrame(frames[stages - 1][k], depths);
        }
    }
    GXHostUnregisterMemory(texels.data());
    for (size_t k = 0; k < std::size(contents); ++k)
    {
        SCOPED_TRACE(contents[k].name);
        EXPECT_EQ(Differing(frames[0][k], frames[1][k]), 0u);
    }
    // The texel apart shows, its pixel unlike the one beside it.
    const GXColor odd = frames[0][2][size_t{640} * (40 + 1500 / kWidth) + 170 + 1500 % kWidth];
    const GXColor even = frames[0][2][size_t{640} * (40 + 1500 / kWidth) + 171 + 1500 % kWidth];
    EXPECT_FALSE(Near(odd, even, 0));
}

TEST_F(GXDrawTest, ATextureTimesAVertexColourDrawsTheSameBySpansAsPixelByPixel)
{
    // A lone stage multiplying the texel by the vertex colour samples the
    // map along each span and multiplies; switched off, the same draws take
    // the general path. Colours and depths must be the same byte for byte:
    // quads straight on screen (rows read two texel rows) and turned,
    // magnified past the map's edges, one colour or a colour per corner, and
    // small ones, whatever the blending and filtering.
    struct Case
    {
        const char* name;
        GXTexFilter filter;
        GXTexWrapMode wrap;
        uint16_t w, h; // sizes not a power of two clamp
        bool colourTexelFirst, alphaTexelFirst; // the lerp's b: the texel, or the colour
        bool oneColour;
        GXBlendMode blend;
        uint8_t source, destination, logic;
        uint8_t swap; // table 1 reads blue, red, green, alpha; on the texel, then on the colour
        GXCompare alphaCompare;
        GXCompare depth;
        bool white = false; // the one colour white: the product is the texel
        bool cutOut = false; // texels in blocks of two by two, clear, opaque or between
        bool opaqueMap = false; // every texel's alpha 255
        bool keepDepth = false; // the depth tested, not written (particles)
    };
    const Case cases[] = {
        {"blended over, one colour (a menu panel)", GX_LINEAR, GX_CLAMP, 16, 8, true, true, true, GX_BM_BLEND,
         4, 5, 0, 0, GX_ALWAYS, GX_ALWAYS},
        {"blended over, a colour per corner", GX_LINEAR, GX_CLAMP, 16, 8, true, true, false, GX_BM_BLEND, 4,
         5, 0, 0, GX_ALWAYS, GX_ALWAYS},
        {"colour times texel, repeated, added", GX_LINEAR, GX_REPEAT, 16, 8, false, false, false, GX_BM_BLEND,
         4, 1, 0, 0, GX_ALWAYS, GX_ALWAYS},
        {"mixed orders, mirrored, point sampled, replaced", GX_NEAR, GX_MIRROR, 8, 16, true, false, true,
         GX_BM_NONE, 0, 0, 0, 0, GX_ALWAYS, GX_LEQUAL},
        {"not a power of two, the destination colour as a factor", GX_LINEAR, GX_REPEAT, 12, 10, false, true,
         false, GX_BM_BLEND, 2, 1, 0, 0, GX_ALWAYS, GX_ALWAYS},
        {"texel swapped, alpha compared, depth tested", GX_LINEAR, GX_REPEAT, 16, 16, true, true, false,
         GX_BM_BLEND, 4, 5, 0, 1, GX_GREATER, GX_LESS},
        {"colour swapped, exclusive or", GX_NEAR, GX_CLAMP, 16, 8, true, true, true, GX_BM_LOGIC, 0, 0, 6, 2,
         GX_ALWAYS, GX_ALWAYS},
        {"subtracted", GX_LINEAR, GX_MIRROR, 16, 8, false, true, false, GX_BM_SUBTRACT, 0, 0, 0, 0, GX_ALWAYS,
         GX_ALWAYS},
        // One colour, no depth test, any alpha passing: spans four pixels a
        // step, whatever the factors allow.
        {"one colour, colour times texel, blended over", GX_LINEAR, GX_CLAMP, 16, 8, false, false, true,
         GX_BM_BLEND, 4, 5, 0, 0, GX_ALWAYS, GX_ALWAYS},
        {"one colour, mixed orders, repeated, replaced", GX_LINEAR, GX_REPEAT, 16, 8, true, false, true,
         GX_BM_NONE, 0, 0, 0, 0, GX_ALWAYS, GX_ALWAYS},
        {"one colour, point sampled, blended under", GX_NEAR, GX_MIRROR, 8, 16, false, true, true,
         GX_BM_BLEND, 5, 4, 0, 0, GX_ALWAYS, GX_ALWAYS},
        // Past the edge a mirrored map's columns read their texels the other
        // way round; a map one texel wide reads the same one twice.
        {"one colour, mirrored, blended over", GX_LINEAR, GX_MIRROR, 16, 8, true, true, true, GX_BM_BLEND, 4,
         5, 0, 0, GX_ALWAYS, GX_ALWAYS},
        {"one colour, mirrored, replaced", GX_LINEAR, GX_MIRROR, 12, 10, false, false, true, GX_BM_NONE, 0, 0,
         0, 0, GX_ALWAYS, GX_ALWAYS},
        {"one colour, two texels wide, repeated", GX_LINEAR, GX_REPEAT, 2, 8, true, true, true, GX_BM_BLEND, 4,
         5, 0, 0, GX_ALWAYS, GX_ALWAYS},
        {"one colour, one texel wide, clamped", GX_LINEAR, GX_CLAMP, 1, 8, true, true, true, GX_BM_BLEND, 4, 5,
         0, 0, GX_ALWAYS, GX_ALWAYS},
        {"one colour, the source alone", GX_LINEAR, GX_REPEAT, 16, 16, true, true, true, GX_BM_BLEND, 1, 0, 0,
         0, GX_ALWAYS, GX_ALWAYS},
        {"one colour, the destination times the alpha", GX_LINEAR, GX_CLAMP, 12, 10, true, true, true,
         GX_BM_BLEND, 0, 4, 0, 0, GX_ALWAYS, GX_ALWAYS},
        {"one colour, destination alpha factors", GX_LINEAR, GX_CLAMP, 16, 8, true, true, true, GX_BM_BLEND,
         6, 7, 0, 0, GX_ALWAYS, GX_ALWAYS},
        {"one colour, added", GX_LINEAR, GX_CLAMP, 16, 8, true, true, true, GX_BM_BLEND, 4, 1, 0, 0, GX_ALWAYS,
         GX_ALWAYS},
        {"one colour, texel swapped (one by one)", GX_LINEAR, GX_CLAMP, 16, 8, true, true, true, GX_BM_BLEND,
         4, 5, 0, 1, GX_ALWAYS, GX_ALWAYS},
        {"one colour, colour swapped", GX_LINEAR, GX_CLAMP, 16, 8, true, true, true, GX_BM_BLEND, 4, 5, 0, 2,
         GX_ALWAYS, GX_ALWAYS},
        {"one colour, alpha compared (one by one)", GX_LINEAR, GX_CLAMP, 16, 8, true, true, true, GX_BM_BLEND,
         4, 5, 0, 0, GX_GREATER, GX_ALWAYS},
        {"one colour, depth tested", GX_LINEAR, GX_CLAMP, 16, 8, true, true, true, GX_BM_BLEND, 4, 5, 0, 0,
         GX_ALWAYS, GX_GEQUAL},
        // Depth tested, a colour per corner, any alpha passing: four pixels
        // a step too, those failing the test kept.
        {"a colour per corner, depth tested and kept, blended over", GX_LINEAR, GX_REPEAT, 16, 16, false, false,
         false, GX_BM_BLEND, 4, 5, 0, 0, GX_ALWAYS, GX_LEQUAL, false, false, false, true},
        {"a colour per corner, depth tested and kept, added", GX_LINEAR, GX_REPEAT, 16, 16, false, false, false,
         GX_BM_BLEND, 4, 1, 0, 0, GX_ALWAYS, GX_LEQUAL, false, false, false, true},
        {"a colour per corner, mixed orders, depth tested, replaced", GX_LINEAR, GX_CLAMP, 12, 10, true, false,
         false, GX_BM_NONE, 0, 0, 0, 0, GX_ALWAYS, GX_GREATER},
        {"a colour per corner, colour swapped (one by one)", GX_LINEAR, GX_REPEAT, 16, 8, false, false, false,
         GX_BM_BLEND, 4, 5, 0, 2, GX_ALWAYS, GX_LEQUAL},
        // Four pixels all clear keep the destination, all opaque take the
        // colour, without blending; the rest blend.
        {"white, cut out, blended over (a glyph)", GX_LINEAR, GX_CLAMP, 16, 8, true, true, true, GX_BM_BLEND, 4,
         5, 0, 0, GX_ALWAYS, GX_ALWAYS, true, true},
        {"white, colour times texel, replaced", GX_LINEAR, GX_REPEAT, 16, 8, false, false, true, GX_BM_NONE, 0,
         0, 0, 0, GX_ALWAYS, GX_ALWAYS, true, false},
        {"white, mixed orders, destination alpha factors", GX_LINEAR, GX_MIRROR, 12, 10, true, false, true,
         GX_BM_BLEND, 6, 7, 0, 0, GX_ALWAYS, GX_ALWAYS, true, true},
        {"cut out, colour times texel, blended over", GX_LINEAR, GX_REPEAT, 16, 8, false, true, true,
         GX_BM_BLEND, 4, 5, 0, 0, GX_ALWAYS, GX_ALWAYS, false, true},
        {"cut out, the source alone", GX_NEAR, GX_CLAMP, 16, 16, true, true, true, GX_BM_BLEND, 1, 0, 0, 0,
         GX_ALWAYS, GX_ALWAYS, false, true},
        {"white, cut out, the destination times the alpha", GX_LINEAR, GX_CLAMP, 12, 10, true, true, true,
         GX_BM_BLEND, 0, 4, 0, 0, GX_ALWAYS, GX_ALWAYS, true, true},
        {"white, cut out, alpha compared (one by one)", GX_LINEAR, GX_CLAMP, 16, 8, true, true, true, GX_BM_BLEND,
         4, 5, 0, 0, GX_GREATER, GX_ALWAYS, true, true},
        // Opaque texels under an opaque colour, blended over: the colour
        // replaces; other factors still blend.
        {"white, opaque map, blended over (a picture)", GX_LINEAR, GX_CLAMP, 16, 8, true, true, true, GX_BM_BLEND,
         4, 5, 0, 0, GX_ALWAYS, GX_ALWAYS, true, false, true},
        {"white, opaque map, repeated, colour times texel", GX_LINEAR, GX_REPEAT, 12, 10, false, false, true,
         GX_BM_BLEND, 4, 5, 0, 0, GX_ALWAYS, GX_ALWAYS, true, false, true},
        {"white, opaque map, one and one less the alpha", GX_LINEAR, GX_CLAMP, 16, 8, true, true, true,
         GX_BM_BLEND, 1, 5, 0, 0, GX_ALWAYS, GX_ALWAYS, true, false, true},
        {"opaque map, a translucent colour, blended over", GX_LINEAR, GX_MIRROR, 16, 8, true, true, true,
         GX_BM_BLEND, 4, 5, 0, 0, GX_ALWAYS, GX_ALWAYS, false, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        uint32_t seed = 777;
        std::vector<uint8_t> rgba(static_cast<size_t>(c.w) * c.h * 4);
        for (uint8_t& byte : rgba)
            byte = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
        for (size_t i = 0; c.cutOut && i < rgba.size() / 4; ++i)
        {
            const size_t block = i % c.w / 2 + i / c.w / 2 * 7;
            rgba[4 * i + 3] = block % 3 == 0 ? 0 : block % 3 == 1 ? 255 : rgba[4 * i + 3];
        }
        for (size_t i = 0; c.opaqueMap && i < rgba.size() / 4; ++i)
            rgba[4 * i + 3] = 255;
        std::vector<uint8_t> texels = Encode(rgba, c.w, c.h, GX_TF_RGBA8);
        // Spans several pixels a step, the same with the baseline's vector
        // steps, spans one by one, the general path.
        std::vector<GXColor> colours[4];
        std::vector<uint32_t> depths[4];
        std::vector<GXColor> ramp;
        for (const int way : {0, 1, 2, 3})
        {
            const bool spans = way < 3;
            GXHostSetModulateSpans(spans);
            GXHostSetWideSpans(way < 2);
            GXHostSetWideSpanLoops(way != 1);
            // The same background and depths each time: a colour ramp at
            // depths rising across the frame.
            Ortho();
            GXSetNumTevStages(1);
            VertexColorStage();
            GXSetTevSwapMode(0, 0, 0);
            GXSetBlendMode(GX_BM_NONE, 1, 0, GX_LO_CLEAR);
            GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
            GXSetZMode(1, GX_ALWAYS, 1);
            Draw(GX_QUADS, {{0, 0, -0.2f, GXColor{20, 200, 90, 255}},
                            {640, 0, -1.8f, GXColor{240, 30, 10, 255}},
                            {640, 480, -1.8f, GXColor{0, 60, 250, 255}},
                            {0, 480, -0.2f, GXColor{120, 120, 120, 255}}});
            for (uint32_t y = 0; way == 0 && y < 480; ++y)
                for (uint32_t x = 0; x < 640; ++x)
                    ramp.push_back(Pixel(x, y));

            LoadTexture(texels, c.w, c.h, GX_TF_RGBA8, c.wrap, c.wrap, c.filter);
            GXSetTevOrder(0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
            GXSetTevColorIn(0, GX_CC_ZERO, c.colourTexelFirst ? GX_CC_TEXC : GX_CC_RASC,
                            c.colourTexelFirst ? GX_CC_RASC : GX_CC_TEXC, GX_CC_ZERO);
            GXSetTevAlphaIn(0, GX_CA_ZERO, c.alphaTexelFirst ? GX_CA_TEXA : GX_CA_RASA,
                            c.alphaTexelFirst ? GX_CA_RASA : GX_CA_TEXA, GX_CA_ZERO);
            GXSetTevSwapModeTable(1, GX_CH_BLUE, GX_CH_RED, GX_CH_GREEN, GX_CH_ALPHA);
            GXSetTevSwapMode(0, c.swap == 2 ? 1 : 0, c.swap == 1 ? 1 : 0);
            GXSetAlphaCompare(c.alphaCompare, 90, GX_AOP_AND, GX_ALWAYS, 0);
            GXSetBlendMode(c.blend, c.source, c.destination, static_cast<GXLogicOp>(c.logic));
            GXSetZMode(c.depth != GX_ALWAYS, c.depth, !c.keepDepth);
            // Quads by their corners' x, y, z, s and t, one colour or one a
            // corner.
            const GXColor first = c.white ? GXColor{255, 255, 255, 255} : GXColor{250, 10, 40, 200};
            const GXColor corners[4] = {first, c.oneColour ? first : GXColor{20, 240, 90, 250},
                                        c.oneColour ? first : GXColor{0, 30, 255, 140},
                                        c.oneColour ? first : GXColor{200, 200, 0, 90}};
            const auto quad = [&corners](const float (&at)[4][5]) { Quad(corners, at); };
            // Straight, magnified past the map's edges; turned, both
            // coordinates changing along a row; small (a glyph, say).
            quad({{5.3f, 7.1f, -1, -0.3f, 0.1f},
                  {300.6f, 7.1f, -1, 1.7f, 0.1f},
                  {300.6f, 230.2f, -1, 1.7f, 2.2f},
                  {5.3f, 230.2f, -1, -0.3f, 2.2f}});
            quad({{400, 230, -0.5f, 0, 0}, {600, 300, -1.5f, 2, 0}, {530, 470, -1.5f, 2, 2}, {330, 400, -0.5f, 0, 2}});
            quad({{20, 300, -1, 0.25f, 0.25f}, {31, 300, -1, 0.75f, 0.25f}, {31, 317, -1, 0.75f, 0.75f},
                  {20, 317, -1, 0.25f, 0.75f}});
            NarrowQuads(corners);
            // Narrower than the map, across its left and its right edge:
            // columns that wrap.
            for (const float s0 : {-0.12f, 0.86f})
            {
                const float x0 = s0 < 0 ? 60.5f : 80.25f, x1 = x0 + 9;
                quad({{x0, 360, -1, s0, 0.2f},
                      {x1, 360, -1, s0 + 0.27f, 0.2f},
                      {x1, 372, -1, s0 + 0.27f, 0.8f},
                      {x0, 372, -1, s0, 0.8f}});
            }
            // In perspective, q changing along each row: a floor receding
            // through the ramp's depths.
            Perspective(1.2f, 0.5f, 50.0f);
            Draw(GX_QUADS,
                 {{-2, -1, -1, corners[0], 0, 0}, {2, -1, -1, corners[1], 3, 0}, {2, -1, -20, corners[2], 3, 9},
                  {-2, -1, -20, corners[3], 0, 9}},
                 true);
            ReadFrame(colours[way], depths[way]);
        }
        GXHostSetModulateSpans(true);
        GXHostSetWideSpans(true);
        GXHostSetWideSpanLoops(true);
        const char* const ways[] = {"several pixels a step", "several a step, baseline vector steps", "one by one"};
        for (const int way : {0, 1, 2})
        {
            size_t different = 0;
            for (size_t i = 0; i < colours[3].size(); ++i)
                different += !Near(colours[way][i], colours[3][i], 0) || depths[way][i] != depths[3][i];
            EXPECT_EQ(different, 0u) << ways[way];
        }
        // The quads changed much of the ramp.
        size_t changed = 0;
        for (size_t i = 0; i < colours[0].size(); ++i)
            changed += !Near(colours[0][i], ramp[i], 0);
        EXPECT_GT(changed, 10000u);
    }
}

TEST_F(GXDrawTest, AMapTimesAColourFollowsEveryChangeOfTheAlphaCompare)
{
    // The alpha compare's verdicts by alpha are kept from draw to draw
    // while the compare stays; each draw below changes one of its five
    // settings, and must drop exactly the pixels the general path drops.
    struct Compare
    {
        GXCompare first;
        uint8_t firstRef;
        GXAlphaOp op;
        GXCompare second;
        uint8_t secondRef;
    };
    const Compare compares[] = {
        {GX_GREATER, 90, GX_AOP_AND, GX_ALWAYS, 0},     {GX_GREATER, 160, GX_AOP_AND, GX_ALWAYS, 0},
        {GX_LESS, 160, GX_AOP_AND, GX_ALWAYS, 0},       {GX_LESS, 160, GX_AOP_OR, GX_ALWAYS, 0},
        {GX_LESS, 160, GX_AOP_OR, GX_GREATER, 0},       {GX_LESS, 160, GX_AOP_OR, GX_GREATER, 200},
        {GX_LESS, 160, GX_AOP_XOR, GX_GREATER, 200},    {GX_LESS, 160, GX_AOP_XOR, GX_LEQUAL, 200},
        {GX_ALWAYS, 160, GX_AOP_XOR, GX_LEQUAL, 200},
    };
    constexpr uint16_t kSize = 16;
    std::vector<uint8_t> rgba(kSize * kSize * 4);
    uint32_t seed = 99;
    for (uint8_t& byte : rgba)
        byte = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
    std::vector<uint8_t> texels = Encode(rgba, kSize, kSize, GX_TF_RGBA8);
    std::vector<GXColor> frames[2];
    for (const int way : {0, 1})
    {
        // The map's spans, then the general path.
        GXHostSetModulateSpans(way == 0);
        GXHostFillEfb(kBlack, 0xFFFFFF);
        LoadTexture(texels, kSize, kSize, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, GX_LINEAR);
        MapTimesColourStage();
        GXSetBlendMode(GX_BM_BLEND, 4, 5, GX_LO_CLEAR);
        const GXColor white{255, 255, 255, 255};
        const GXColor corners[4] = {white, white, white, white};
        for (size_t i = 0; i < std::size(compares); ++i)
        {
            const Compare& c = compares[i];
            GXSetAlphaCompare(c.first, c.firstRef, c.op, c.second, c.secondRef);
            const float x0 = 10.0f + 70.0f * static_cast<float>(i), x1 = x0 + 64;
            Quad(corners, {{x0, 20, -1, 0, 0}, {x1, 20, -1, 4, 0}, {x1, 84, -1, 4, 4}, {x0, 84, -1, 0, 4}});
        }
        frames[way] = Pixels(640, 100);
    }
    GXHostSetModulateSpans(true);
    EXPECT_EQ(Differing(frames[0], frames[1]), 0u);
    // Each compare dropped some pixels and kept others.
    for (size_t i = 0; i + 1 < std::size(compares); ++i)
    {
        size_t kept = 0;
        for (uint32_t y = 20; y < 84; ++y)
            for (uint32_t x = 0; x < 64; ++x)
                kept += !Near(frames[1][y * 640 + 10 + 70 * i + x], kBlack, 0);
        EXPECT_GT(kept, 0u) << "compare " << i;
        EXPECT_LT(kept, 64u * 64u) << "compare " << i;
    }
}

TEST_F(GXDrawTest, ATableStageBlendsTheSameFourPixelsAStepAsOneByOneAndAsTheGeneralPath)
{
    // A lone stage shaded from tables of its texel or of its channel colour
    // blends four pixels a step where the factors allow (or replaces, with
    // no blend), each pixel's colour and verdicts worked out first (a map's
    // samples eight a step where the processor has the lanes, no depth is
    // compared and every alpha passes); switched
    // off, the same spans go one by one, and with a second stage passing the
    // first one's result on, every pixel takes the general path. All three
    // must give the same colours, depths and pixel counts, byte for byte: rows one to
    // seventeen pixels wide starting and ending anywhere within a step,
    // under every blend, an alpha compare and depth tests before and after
    // the stage.
    struct Case
    {
        const char* name;
        bool channel; // the stage reads the vertex colour (a colour per corner), no map
        GXBlendMode blend;
        uint8_t source, destination, logic;
        GXCompare alphaCompare;
        GXCompare depth;
        bool depthFirst = true; // the depth test before the stage
        bool alphaOnly = false; // the corners' colours alike but their alphas
        bool alphaAsIs = false; // the register's alpha 255: the stage's alpha is the vertex alpha
        bool alphaKonst = false; // an opaque map, the stage's alpha the constant's: the same everywhere
        bool depthUpdate = true;
        bool clamped = false; // the map clamped, not repeated
        bool point = false; // point sampled, not bilinear
        bool colourAsIs = false; // the texel's colour as it is, its alpha tinted
        bool mirrored = false; // the map mirrored, not repeated
    };
    const Case cases[] = {
        {"texel, blended over", false, GX_BM_BLEND, 4, 5, 0, GX_ALWAYS, GX_ALWAYS},
        {"texel, clamped, blended over, depth tested (a shadow)", false, GX_BM_BLEND, 4, 5, 0, GX_ALWAYS, GX_LEQUAL,
         true, false, false, false, true, true},
        {"texel, clamped, added", false, GX_BM_BLEND, 4, 1, 0, GX_ALWAYS, GX_ALWAYS, true, false, false, false, true,
         true},
        {"texel, point sampled, clamped, blended over, depth tested", false, GX_BM_BLEND, 4, 5, 0, GX_ALWAYS,
         GX_LEQUAL, true, false, false, false, true, true, true},
        {"texel, point sampled, repeated, added", false, GX_BM_BLEND, 4, 1, 0, GX_ALWAYS, GX_ALWAYS, true, false,
         false, false, true, false, true},
        {"texel, blended over, depth tested", false, GX_BM_BLEND, 4, 5, 0, GX_ALWAYS, GX_LEQUAL},
        {"texel, added (a blur pass)", false, GX_BM_BLEND, 4, 1, 0, GX_ALWAYS, GX_ALWAYS},
        {"texel, one and one", false, GX_BM_BLEND, 1, 1, 0, GX_ALWAYS, GX_ALWAYS},
        {"texel, blended under", false, GX_BM_BLEND, 5, 4, 0, GX_ALWAYS, GX_ALWAYS},
        {"texel, the source alone", false, GX_BM_BLEND, 1, 0, 0, GX_ALWAYS, GX_ALWAYS},
        {"texel, the destination times the alpha", false, GX_BM_BLEND, 0, 4, 0, GX_ALWAYS, GX_ALWAYS},
        {"texel, destination alpha factors", false, GX_BM_BLEND, 6, 7, 0, GX_ALWAYS, GX_ALWAYS},
        {"texel, the destination colour as a factor (one by one)", false, GX_BM_BLEND, 2, 1, 0, GX_ALWAYS,
         GX_ALWAYS},
        {"texel, alpha compared, depth tested after", false, GX_BM_BLEND, 4, 5, 0, GX_GREATER, GX_LESS, false},
        {"texel, replaced, alpha compared, depth tested", false, GX_BM_NONE, 0, 0, 0, GX_GREATER, GX_LEQUAL},
        {"texel, subtracted (one by one)", false, GX_BM_SUBTRACT, 0, 0, 0, GX_ALWAYS, GX_ALWAYS},
        {"texel, exclusive or (one by one)", false, GX_BM_LOGIC, 0, 0, 6, GX_ALWAYS, GX_ALWAYS},
        {"channel, blended over (a vignette)", true, GX_BM_BLEND, 4, 5, 0, GX_ALWAYS, GX_ALWAYS},
        {"channel, added", true, GX_BM_BLEND, 4, 1, 0, GX_ALWAYS, GX_ALWAYS},
        {"channel, alpha compared, depth tested", true, GX_BM_BLEND, 4, 5, 0, GX_GREATER, GX_GEQUAL},
        {"channel, replaced, depth tested after", true, GX_BM_NONE, 0, 0, 0, GX_ALWAYS, GX_LESS, false},
        {"channel, only its alpha varying, blended over (a vignette)", true, GX_BM_BLEND, 4, 5, 0, GX_ALWAYS,
         GX_ALWAYS, true, true},
        {"channel, only its alpha varying, alpha compared", true, GX_BM_BLEND, 4, 1, 0, GX_GREATER, GX_ALWAYS, true,
         true},
        {"channel, only its alpha varying and taken as it is, blended over", true, GX_BM_BLEND, 4, 5, 0, GX_ALWAYS,
         GX_ALWAYS, true, true, true},
        {"channel, only its alpha varying and taken as it is, added", true, GX_BM_BLEND, 4, 1, 0, GX_ALWAYS,
         GX_ALWAYS, true, true, true},
        {"channel, only its alpha varying and taken as it is, replaced", true, GX_BM_NONE, 0, 0, 0, GX_ALWAYS,
         GX_ALWAYS, true, true, true},
        {"channel, only its alpha varying and taken as it is, depth tested", true, GX_BM_BLEND, 4, 5, 0, GX_ALWAYS,
         GX_LEQUAL, true, true, true},
        // One alpha everywhere, replaced: the span's depth tests go first.
        {"texel, one alpha, replaced, depth tested", false, GX_BM_NONE, 0, 0, 0, GX_ALWAYS, GX_LEQUAL, true, false,
         false, true},
        {"texel, one alpha, replaced, depth tested after", false, GX_BM_NONE, 0, 0, 0, GX_ALWAYS, GX_LESS, false,
         false, false, true},
        {"texel, one alpha, replaced, greater or equal, depths kept", false, GX_BM_NONE, 0, 0, 0, GX_ALWAYS,
         GX_GEQUAL, true, false, false, true, false},
        {"texel, one alpha, replaced, equal", false, GX_BM_NONE, 0, 0, 0, GX_ALWAYS, GX_EQUAL, true, false, false,
         true},
        {"texel, one alpha, blended over, not equal", false, GX_BM_BLEND, 4, 5, 0, GX_ALWAYS, GX_NEQUAL,
         true, false, false, true},
        // Eight samples a step where the processor has the lanes.
        {"texel as it is, clamped, blended over (a shadow map)", false, GX_BM_BLEND, 4, 5, 0, GX_ALWAYS, GX_ALWAYS,
         true, false, false, false, true, true, false, true},
        {"texel as it is, repeated, added", false, GX_BM_BLEND, 4, 1, 0, GX_ALWAYS, GX_ALWAYS, true, false, false,
         false, true, false, false, true},
        {"texel, mirrored, blended over", false, GX_BM_BLEND, 4, 5, 0, GX_ALWAYS, GX_ALWAYS, true, false, false,
         false, true, false, false, false, true},
        // One alpha from the constant whatever the texel: no look-ups.
        {"texel as it is, the constant's alpha, clamped, added (a blur pass)", false, GX_BM_BLEND, 4, 1, 0,
         GX_ALWAYS, GX_ALWAYS, true, false, false, true, true, true, false, true},
        {"texel as it is, the constant's alpha, repeated, blended over", false, GX_BM_BLEND, 4, 5, 0, GX_ALWAYS,
         GX_ALWAYS, true, false, false, true, true, false, false, true},
        {"texel tinted, the constant's alpha, clamped, added", false, GX_BM_BLEND, 4, 1, 0, GX_ALWAYS, GX_ALWAYS,
         true, false, false, true, true, true},
    };
    constexpr uint16_t kSize = 16;
    std::vector<uint8_t> rgba(kSize * kSize * 4);
    uint32_t seed = 4242;
    for (uint8_t& byte : rgba)
        byte = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
    // Some texels clear and some opaque: four pixels at a time take both.
    for (size_t i = 0; i < rgba.size() / 4; i += 5)
        rgba[4 * i + 3] = i % 2 == 0 ? 0 : 255;
    std::vector<uint8_t> texels = Encode(rgba, kSize, kSize, GX_TF_RGBA8);
    for (size_t i = 3; i < rgba.size(); i += 4)
        rgba[i] = 255;
    std::vector<uint8_t> opaque = Encode(rgba, kSize, kSize, GX_TF_RGBA8);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Several pixels a step, one by one, the general path.
        std::vector<GXColor> colours[3];
        std::vector<uint32_t> depths[3];
        // The pixels through the top depth test and those reaching the colour.
        uint32_t counters[3][2] = {};
        for (const int way : {0, 1, 2})
        {
            GXHostSetWideSpans(way == 0);
            // The same background and depths each time: a colour ramp at
            // depths rising across the frame.
            Ortho();
            GXSetNumTevStages(1);
            VertexColorStage();
            GXSetTevSwapMode(0, 0, 0);
            GXSetBlendMode(GX_BM_NONE, 1, 0, GX_LO_CLEAR);
            GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
            GXSetZMode(1, GX_ALWAYS, 1);
            GXSetZCompLoc(1);
            Draw(GX_QUADS, {{0, 0, -0.2f, GXColor{20, 200, 90, 255}},
                            {640, 0, -1.8f, GXColor{240, 30, 10, 255}},
                            {640, 480, -1.8f, GXColor{0, 60, 250, 255}},
                            {0, 480, -0.2f, GXColor{120, 120, 120, 255}}});

            const GXTexWrapMode wrap = c.clamped ? GX_CLAMP : c.mirrored ? GX_MIRROR : GX_REPEAT;
            LoadTexture(c.alphaKonst ? opaque : texels, kSize, kSize, GX_TF_RGBA8, wrap, wrap,
                        c.point ? GX_NEAR : GX_LINEAR);
            TextureStage();
            // The texel times a tint, or the vertex colour times a register.
            GXSetTevColorIn(0, GX_CC_ZERO, c.channel ? GX_CC_RASC : GX_CC_KONST,
                            c.channel ? GX_CC_C1 : GX_CC_TEXC, GX_CC_ZERO);
            GXSetTevAlphaIn(0, GX_CA_ZERO, c.channel ? GX_CA_RASA : GX_CA_KONST, c.channel ? GX_CA_A1 : GX_CA_TEXA,
                            GX_CA_ZERO);
            if (c.alphaKonst)
                GXSetTevAlphaIn(0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST);
            if (c.colourAsIs)
                GXSetTevColorIn(0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
            GXSetTevKColor(0, GXColor{230, 180, 90, 200});
            GXSetTevKColorSel(0, GX_TEV_KCSEL_K0);
            GXSetTevKAlphaSel(0, GX_TEV_KASEL_K0_A);
            GXSetTevColor(GX_TEVREG1, GXColor{250, 128, 64, static_cast<uint8_t>(c.alphaAsIs ? 255 : 230)});
            if (c.channel)
                GXSetTevOrder(0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
            if (way == 2)
            {
                PassOnStage(1);
            }
            GXSetNumTevStages(way == 2 ? 2 : 1);
            GXSetAlphaCompare(c.alphaCompare, 90, GX_AOP_AND, GX_ALWAYS, 0);
            GXSetBlendMode(c.blend, c.source, c.destination, static_cast<GXLogicOp>(c.logic));
            GXSetZMode(c.depth != GX_ALWAYS, c.depth, c.depthUpdate ? 1 : 0);
            GXSetZCompLoc(c.depthFirst ? 1 : 0);
            GXColor corners[4] = {GXColor{250, 10, 40, 0}, GXColor{20, 240, 90, 250}, GXColor{0, 30, 255, 140},
                                  GXColor{200, 200, 0, 255}};
            for (GXColor& corner : corners)
                if (c.alphaOnly)
                    corner = GXColor{90, 0, 255, corner.a};
            GXClearPixMetric();
            SpanQuads(corners);
            GXReadPixMetric(&counters[way][0], nullptr, nullptr, nullptr, &counters[way][1], nullptr);
            ReadFrame(colours[way], depths[way]);
        }
        GXHostSetWideSpans(true);
        GXSetZCompLoc(1);
        for (const int way : {0, 1})
        {
            size_t different = 0;
            for (size_t i = 0; i < colours[2].size(); ++i)
                different += !Near(colours[way][i], colours[2][i], 0) || depths[way][i] != depths[2][i];
            const char* name = way == 0 ? "four pixels a step" : "one by one";
            EXPECT_EQ(different, 0u) << name;
            EXPECT_EQ(counters[way][0], counters[2][0]) << name;
            EXPECT_EQ(counters[way][1], counters[2][1]) << name;
        }
    }
}

TEST_F(GXDrawTest, AVertexColourStageDrawsEightPixelsAStepAsOneByOneAndAsTheGeneralPath)
{
    // A lone stage showing the vertex colour as it is, every alpha passing
    // and the alpha one constant (or no blend), goes eight pixels a step:
    // the colours from the planes, the depth tests and the blend in lanes.
    // Switched off, the same spans go one by one; with a second stage
    // passing the first one's result on, every pixel takes the general
    // path; with 64-byte lanes (where the processor has them) it goes
    // sixteen a step, without them eight. All must give the same colours,
    // depths and pixel counts:
    // in perspective (w varying along the rows) and not, spans of one to
    // seventeen pixels anywhere, and of one to nine at the frame's left and
    // right edges. The last cases miss a condition and must fall back.
    struct Case
    {
        const char* name;
        GXBlendMode blend;
        uint8_t source, destination;
        GXCompare depth;
        bool depthFirst = true;
        bool depthUpdate = true;
        bool vertexAlpha = false; // the stage's alpha the vertex alpha, not the constant's
        GXCompare alphaCompare = GX_ALWAYS;
        bool swapped = false; // the colour's bytes swapped on their way in
    };
    const Case cases[] = {
        {"blended over, depth tested", GX_BM_BLEND, 4, 5, GX_LEQUAL},
        {"added, depth tested after", GX_BM_BLEND, 4, 1, GX_LEQUAL, false},
        {"one and one, depths kept", GX_BM_BLEND, 1, 1, GX_LEQUAL, true, false},
        {"blended under, greater", GX_BM_BLEND, 5, 4, GX_GREATER},
        {"blended over, not equal, no depth written", GX_BM_BLEND, 4, 5, GX_NEQUAL, true, false},
        {"blended over, no depth compare", GX_BM_BLEND, 4, 5, GX_ALWAYS},
        {"replaced, the vertex alpha, depth tested", GX_BM_NONE, 0, 0, GX_LEQUAL, true, true, true},
        {"replaced, less, tested after", GX_BM_NONE, 0, 0, GX_LESS, false, true, true},
        // Falling back: the alpha varies, is compared, the bytes are
        // swapped, the blend subtracts.
        {"blended over, the vertex alpha", GX_BM_BLEND, 4, 5, GX_LEQUAL, true, true, true},
        {"blended over, alpha compared", GX_BM_BLEND, 4, 5, GX_LEQUAL, true, true, true, GX_GREATER},
        {"blended over, swapped", GX_BM_BLEND, 4, 5, GX_LEQUAL, true, true, false, GX_ALWAYS, true},
        {"subtracted", GX_BM_SUBTRACT, 0, 0, GX_LEQUAL},
    };
    const float fov = 1.2f, cot = 1.0f / std::tan(fov / 2);
    // A screen rectangle in perspective, its left side at depth zl and its
    // right at zr (clipped by the frame where it lies past it).
    const auto screenQuad = [&](const GXColor (&corners)[4], float x0, float y0, float x1, float y1, float zl,
                                float zr)
    {
        const auto at = [&](float x, float y, float z, GXColor c)
        { return Vertex{(x / 320 - 1) * -z / (cot * 0.75f), (1 - y / 240) * -z / cot, z, c}; };
        Draw(GX_QUADS, {at(x0, y0, zl, corners[0]), at(x1, y0, zr, corners[1]), at(x1, y1, zr, corners[2]),
                        at(x0, y1, zl, corners[3])});
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // In the widest lanes, one by one, the general path, eight a step.
        std::vector<GXColor> colours[4];
        std::vector<uint32_t> depths[4];
        // The pixels rasterised, through the top depth test, reaching the colour.
        uint32_t counters[4][3] = {};
        for (const int way : {0, 1, 2, 3})
        {
            GXHostSetWidestLanes(way != 3);
            StartSpanWay(way == 1 ? 2 : 0);
            VertexColorStage();
            if (!c.vertexAlpha)
                GXSetTevAlphaIn(0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST);
            GXSetTevKColor(0, GXColor{230, 180, 90, 170});
            GXSetTevKAlphaSel(0, GX_TEV_KASEL_K0_A);
            GXSetTevSwapModeTable(1, GX_CH_BLUE, GX_CH_RED, GX_CH_GREEN, GX_CH_ALPHA);
            GXSetTevSwapMode(0, c.swapped ? 1 : 0, 0);
            if (way == 2)
                PassOnStage(1);
            GXSetNumTevStages(way == 2 ? 2 : 1);
            GXSetAlphaCompare(c.alphaCompare, 90, GX_AOP_AND, GX_ALWAYS, 0);
            GXSetBlendMode(c.blend, c.source, c.destination, GX_LO_CLEAR);
            GXSetZMode(c.depth != GX_ALWAYS, c.depth, c.depthUpdate ? 1 : 0);
            GXSetZCompLoc(c.depthFirst ? 1 : 0);
            const GXColor corners[4] = {GXColor{250, 10, 40, 0}, GXColor{20, 240, 90, 250},
                                        GXColor{0, 30, 255, 140}, GXColor{200, 200, 0, 255}};
            GXClearPixMetric();
            SpanQuads(corners);
            Perspective(fov, 0.5f, 50.0f);
            // Wide across the ramp's depths, then narrow ones at the edges.
            screenQuad(corners, 30.3f, 20.6f, 610.2f, 120.4f, -0.8f, -6.0f);
            for (int width = 1; width <= 9; ++width)
            {
                const float y = 130.0f + 12.0f * static_cast<float>(width);
                screenQuad(corners, -7.0f, y, static_cast<float>(width), y + 9.0f, -1.0f, -3.0f);
                screenQuad(corners, 640.0f - static_cast<float>(width), y, 650.0f, y + 9.0f, -3.0f, -1.0f);
                // Not at an edge, starting anywhere in a step of eight.
                const float x = 200.0f + 37.0f * static_cast<float>(width);
                screenQuad(corners, x, y, x + static_cast<float>(width), y + 9.0f, -0.9f, -1.2f);
            }
            GXReadPixMetric(&counters[way][0], &counters[way][1], nullptr, &counters[way][2], nullptr, nullptr);
            ReadFrame(colours[way], depths[way]);
        }
        GXHostSetWidestLanes(true);
        GXHostSetWideSpans(true);
        GXHostSetWideSpanLoops(true);
        GXSetZCompLoc(1);
        GXSetTevSwapMode(0, 0, 0);
        for (const int way : {0, 1, 3})
        {
            size_t different = 0;
            for (size_t i = 0; i < colours[2].size(); ++i)
                different += !Near(colours[way][i], colours[2][i], 0) || depths[way][i] != depths[2][i];
            const char* name = way == 0 ? "in the widest lanes" : way == 1 ? "one by one" : "eight pixels a step";
            EXPECT_EQ(different, 0u) << name;
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(counters[way][k], counters[2][k]) << name << ", counter " << k;
        }
        // The frame drawn over: the test compares more than the ramp.
        EXPECT_GT(counters[2][2], 20000u);
    }
}

TEST_F(GXDrawTest, AMapDrawnAtItsSizeAndShiftedBlendsItsRowsAsSampledPixelByPixel)
{
    // A blur pass draws its map at its size, shifted by a constant, its
    // colours as they are weighed by one alpha, over or onto the frame:
    // every row of pixels then reads one pair of the map's rows and columns
    // one after another with one weight, which the span loads side by side
    // instead of working out each pixel's coordinates (and keeps the
    // columns from row to row). Against the same spans sampled from each
    // pixel's coordinates eight a step, one by one, and through the
    // general path: colours, depths and the pixel counts byte for byte,
    // shifted by nothing, half a texel, a sixteenth and whole texels, maps
    // clamped and repeated, a size not a power of two, spans of one to
    // forty pixels, and a depth compare with pixels failing (left to the
    // other spans). Each case draws three taps, the last one again over a
    // map of another width right after it (the columns kept for the one
    // must not serve the other) and over the map rewritten in place, then
    // narrow spans. Intensity maps, whose
    // taps added on go a byte a pixel, 32 pixels a step: runs of one step
    // and several with ends of one to 31 pixels after them.
    struct Case
    {
        const char* name;
        uint16_t w, h;
        GXTexWrapMode wrap;
        float shiftS, shiftT; // texels
        uint8_t destination;  // the blend's factor: 1 adds, 5 blends over
        GXCompare depth;      // GX_NEVER: no depth compare
        GXTexFmt format = GX_TF_RGBA8;
    };
    const Case cases[] = {
        {"clamped, not shifted, added", 64, 32, GX_CLAMP, 0, 0, 1, GX_NEVER},
        {"clamped, half a texel both ways, added", 64, 32, GX_CLAMP, 0.5f, 0.5f, 1, GX_NEVER},
        {"clamped, a sixteenth across, blended over", 64, 32, GX_CLAMP, 0.0625f, 0.5f, 5, GX_NEVER},
        {"clamped, two and a half texels left, added", 64, 32, GX_CLAMP, -2.5f, 0.5f, 1, GX_NEVER},
        {"clamped, three texels down, a sixteenth across", 64, 32, GX_CLAMP, 0.0625f, 3.0f, 1, GX_NEVER},
        {"repeated, two texels right, added", 64, 32, GX_REPEAT, 2.0f, 0.5f, 1, GX_NEVER},
        {"repeated, a sixteenth, a quarter up, blended over", 32, 64, GX_REPEAT, 0.0625f, -1.25f, 5, GX_NEVER},
        {"clamped, 40 by 24, half a texel", 40, 24, GX_CLAMP, 0.5f, 0.5f, 1, GX_NEVER},
        {"clamped, 40 by 24, whole texels", 40, 24, GX_CLAMP, 1.0f, -2.0f, 5, GX_NEVER},
        {"clamped, depth compared, pixels failing", 64, 32, GX_CLAMP, 0.5f, 0.5f, 1, GX_LEQUAL},
        {"intensity, 100 by 24, half a texel, added", 100, 24, GX_CLAMP, 0.5f, 0.5f, 1, GX_NEVER, GX_TF_I8},
        {"intensity, 100 by 24, half a texel, blended over", 100, 24, GX_CLAMP, 0.5f, 0.5f, 5, GX_NEVER, GX_TF_I8},
        {"intensity and alpha, two and a half texels left, added", 64, 32, GX_CLAMP, -2.5f, 0.5f, 1, GX_NEVER,
         GX_TF_IA8},
        {"intensity in four bits, repeated, half a texel up, added", 64, 32, GX_REPEAT, 0.5f, -0.5f, 1, GX_NEVER,
         GX_TF_I4},
        {"intensity, 72 by 16, a sixteenth across, added", 72, 16, GX_CLAMP, 0.0625f, 0.5f, 1, GX_NEVER, GX_TF_I8},
        // Runs of 64 pixels and more, with ends of one to 63 after them.
        {"intensity, 200 by 8, half a texel, added", 200, 8, GX_CLAMP, 0.5f, 0.5f, 1, GX_NEVER, GX_TF_I8},
        {"intensity, 136 by 8, half a texel left, added", 136, 8, GX_CLAMP, -0.5f, 0.5f, 1, GX_NEVER, GX_TF_I8},
    };
    const auto mapOf = [](uint16_t w, uint16_t h, uint32_t seed, GXTexFmt format)
    {
        std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
        for (uint8_t& byte : rgba)
            byte = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
        return Encode(rgba, w, h, format);
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> map = mapOf(c.w, c.h, 99, c.format),
                             other = mapOf(static_cast<uint16_t>(c.w / 2), c.h, 7, c.format);
        const float w = c.w, h = c.h;
        // A quad of pixels (x, y) + (width, height) reading the map from
        // texel (s, t) on, a texel a pixel, shifted by (ds, dt).
        const auto quad = [&](float x, float y, float width, float height, float s, float t, float ds, float dt)
        {
            const GXColor white{255, 255, 255, 255};
            const float s0 = (s + ds) / w, t0 = (t + dt) / h, s1 = (s + ds + width) / w, t1 = (t + dt + height) / h;
            Quad({white, white, white, white}, {{x, y, -1, s0, t0},
                                                {x + width, y, -1, s1, t0},
                                                {x + width, y + height, -1, s1, t1},
                                                {x, y + height, -1, s0, t1}});
        };
        // Runs with 64-byte lanes (where the processor has them) and
        // without, runs off, the samples' steps off, one by one, the
        // general path.
        std::vector<GXColor> colours[5];
        std::vector<uint32_t> depths[5];
        uint32_t counters[5][2] = {};
        for (const int way : {0, 1, 2, 3, 4})
        {
            GXHostSetWidestLanes(way == 0);
            GXHostSetFootprintRuns(way != 2);
            GXHostSetWideSpans(way != 3);
            Ortho();
            GXSetNumTevStages(1);
            GXSetTevSwapMode(0, 0, 0);
            ColourRamp(true);
            LoadTexture(map, c.w, c.h, c.format, c.wrap, c.wrap, GX_LINEAR);
            TextureStage(GX_CC_TEXC, GX_CA_KONST);
            GXSetTevKColor(0, GXColor{0, 0, 0, 91});
            GXSetTevKAlphaSel(0, GX_TEV_KASEL_K0_A);
            if (way == 4)
                PassOnStage(1);
            GXSetNumTevStages(way == 4 ? 2 : 1);
            GXSetBlendMode(GX_BM_BLEND, 4, c.destination, GX_LO_CLEAR);
            GXSetZMode(c.depth != GX_NEVER, c.depth, 0);
            GXClearPixMetric();
            // Three taps of the whole map, as a blur draws them.
            for (const float tap : {0.0f, -2.0f, 2.0f})
                quad(100, 20, w, h, 0, 0, c.shiftS + tap, c.shiftT);
            // The last tap again over the narrower map: the same planes.
            LoadTexture(other, static_cast<uint16_t>(c.w / 2), c.h, c.format, c.wrap, c.wrap, GX_LINEAR);
            quad(100, 20, w, h, 0, 0, c.shiftS + 2.0f, c.shiftT);
            // And over the map's own bytes rewritten where they lie: nothing
            // kept of the map as it was may serve it.
            for (uint8_t& byte : map)
                byte = static_cast<uint8_t>(~byte);
            LoadTexture(map, c.w, c.h, c.format, c.wrap, c.wrap, GX_LINEAR);
            quad(100, 20, w, h, 0, 0, c.shiftS - 2.0f, c.shiftT);
            for (uint8_t& byte : map)
                byte = static_cast<uint8_t>(~byte);
            LoadTexture(map, c.w, c.h, c.format, c.wrap, c.wrap, GX_LINEAR);
            // Spans one to forty pixels wide, starting anywhere within a step.
            for (int width = 1; width <= 40; ++width)
                quad(static_cast<float>(8 + (width - 1) % 10 * 62 + width % 3),
                     static_cast<float>(200 + (width - 1) / 10 * 5), static_cast<float>(width), 4, 5, 3, c.shiftS,
                     c.shiftT);
            // And against the frame's edges, where a step of eight from a
            // span's first pixel would reach past the row.
            for (int width = 1; width <= 12; ++width)
                for (const float x : {0.0f, 640.0f - static_cast<float>(width), 635.0f - static_cast<float>(width)})
                    quad(x, static_cast<float>(230 + 5 * width), static_cast<float>(width), 4, 5, 3, c.shiftS,
                         c.shiftT);
            GXReadPixMetric(&counters[way][0], nullptr, nullptr, nullptr, &counters[way][1], nullptr);
            ReadFrame(colours[way], depths[way]);
        }
        GXHostSetWidestLanes(true);
        GXHostSetFootprintRuns(true);
        GXHostSetWideSpans(true);
        const char* const names[] = {"rows of texels, 64-byte lanes", "rows of texels", "sampled eight a step",
                                     "one by one"};
        for (const int way : {0, 1, 2, 3})
        {
            size_t different = 0;
            for (size_t i = 0; i < colours[4].size(); ++i)
                different += !Near(colours[way][i], colours[4][i], 0) || depths[way][i] != depths[4][i];
            EXPECT_EQ(different, 0u) << names[way];
            EXPECT_EQ(counters[way][0], counters[4][0]) << names[way];
            EXPECT_EQ(counters[way][1], counters[4][1]) << names[way];
        }
    }
}

TEST_F(GXDrawTest, AReplacingTexelSpanSamplesFourPixelsAStepAsOneByOneAndAsTheGeneralPath)
{
    // A lone stage replacing the frame's colour with an opaque map's
    // samples reads four pixels' samples a step (eight where the processor
    // has the lanes and the map repeats or is point sampled): their
    // coordinates, texels and weights at once, four samples each of one
    // colour taken as it is, the last pixels of a span through a step over
    // its last four (eight). Against the same spans with the steps off, one
    // by one, and through the general path: colours, depths and the pixel
    // counts byte for byte, over rows one to seventeen pixels wide starting
    // and ending anywhere within a step, against the frame's edges, and
    // wide ones in perspective (a floor, a wall), every
    // wrap, both filters, sizes not powers of two, depth tests before and
    // after the stage, a map drawn as it is, tinted, or its bytes swapped,
    // the wall over many repeats of the map, a texel of it, or its
    // coordinates past the sampler's bounds; and straight quads whose
    // samples fall on texel centres, or a hair short of the next ones.
    // Sixteen pixels a step where the processor has 64-byte lanes, and
    // eight with them off: rows one to 33 pixels wide (a span's end in
    // every lane of a first or second step), against the frame's right
    // edge, a quad whose q, projected from its positions, is exactly 0
    // at a column of pixel centres, and steps whose footprints wrap from
    // the map's last column to its first at each lane in turn, on rows
    // wrapping from its last row to its first.
    struct Case
    {
        const char* name;
        GXTexWrapMode wrapS, wrapT;
        uint16_t w, h;
        bool blocky; // texels alike in two by two blocks: many samples read one colour
        GXTexFilter filter;
        GXCompare depth; // GX_NEVER: no depth compare
        bool depthFirst = true;
        bool depthUpdate = true;
        Stage stage = AS_IS;
        bool blended = false; // blended over, the map opaque: still replaced
        float wallScale = 1.0f; // the wall's coordinates times this
        float wallOffset = 0.0f; // then this added
    };
    const Case cases[] = {
        {"repeating, blocks, depth tested", GX_REPEAT, GX_REPEAT, 16, 16, true, GX_LINEAR, GX_LEQUAL},
        {"repeating, no depth compare", GX_REPEAT, GX_REPEAT, 16, 16, false, GX_LINEAR, GX_NEVER},
        {"repeating, depth tested after", GX_REPEAT, GX_REPEAT, 16, 16, false, GX_LINEAR, GX_LESS, false},
        {"repeating, blocks, greater or equal, depths kept", GX_REPEAT, GX_REPEAT, 16, 16, true, GX_LINEAR,
         GX_GEQUAL, true, false},
        {"repeating, blocks, equal", GX_REPEAT, GX_REPEAT, 16, 16, true, GX_LINEAR, GX_EQUAL},
        {"repeating, a map two texels by four", GX_REPEAT, GX_REPEAT, 2, 4, false, GX_LINEAR, GX_LEQUAL},
        {"repeating, blocks, tinted", GX_REPEAT, GX_REPEAT, 16, 16, true, GX_LINEAR, GX_LEQUAL, true, true, TINTED},
        {"repeating, swapped", GX_REPEAT, GX_REPEAT, 16, 16, false, GX_LINEAR, GX_LEQUAL, true, true, SWAPPED},
        {"repeating, blocks, blended over", GX_REPEAT, GX_REPEAT, 16, 16, true, GX_LINEAR, GX_LEQUAL, true, true,
         AS_IS, true},
        {"clamped, not a power of two", GX_CLAMP, GX_CLAMP, 12, 10, true, GX_LINEAR, GX_LEQUAL},
        {"clamped, depth tested after", GX_CLAMP, GX_CLAMP, 16, 16, false, GX_LINEAR, GX_LESS, false},
        {"mirrored", GX_MIRROR, GX_MIRROR, 16, 16, true, GX_LINEAR, GX_LEQUAL},
        {"repeating across, clamped down", GX_REPEAT, GX_CLAMP, 16, 16, false, GX_LINEAR, GX_LEQUAL},
        {"repeating, point sampled", GX_REPEAT, GX_REPEAT, 16, 16, true, GX_NEAR, GX_LEQUAL},
        // Eight pixels a step where the processor has the lanes: wider than
        // high, greater, not equal, always, tinted with the depths kept.
        {"repeating, a map 64 by 8, greater", GX_REPEAT, GX_REPEAT, 64, 8, false, GX_LINEAR, GX_GREATER},
        {"repeating, a map 8 by 32, not equal, depths kept", GX_REPEAT, GX_REPEAT, 8, 32, false, GX_LINEAR,
         GX_NEQUAL, true, false},
        {"repeating, always, tinted, depths kept", GX_REPEAT, GX_REPEAT, 32, 32, false, GX_LINEAR, GX_ALWAYS, true,
         false, TINTED},
        {"repeating, a map one texel wide", GX_REPEAT, GX_REPEAT, 1, 16, false, GX_LINEAR, GX_LEQUAL},
        {"clamped, point sampled, about a texel a pixel", GX_CLAMP, GX_CLAMP, 148, 20, false, GX_NEAR, GX_LEQUAL},
        {"mirrored, point sampled, tinted, depth tested after", GX_MIRROR, GX_MIRROR, 16, 16, false, GX_NEAR, GX_LESS,
         false, true, TINTED},
        {"clamped, point sampled, no depth compare", GX_CLAMP, GX_REPEAT, 12, 8, false, GX_NEAR, GX_NEVER},
        // The wall a fraction of a texel across, or its coordinates from
        // below a million to past it (where the sampler holds them).
        {"repeating, the wall a texel across", GX_REPEAT, GX_REPEAT, 64, 64, false, GX_LINEAR, GX_LEQUAL, true, true,
         AS_IS, false, 0.002f},
        {"repeating, the wall's coordinates across a million", GX_REPEAT, GX_REPEAT, 16, 16, false, GX_LINEAR,
         GX_NEVER, true, true, AS_IS, false, 1.0f, 999995.0f},
        {"repeating, the wall's coordinates across minus a million, tinted", GX_REPEAT, GX_REPEAT, 32, 8, false,
         GX_LINEAR, GX_NEVER, true, true, TINTED, false, 1.0f, -1000005.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> rgba(static_cast<size_t>(c.w) * c.h * 4);
        uint32_t seed = 77;
        for (uint16_t ty = 0; ty < c.h; ++ty)
            for (uint16_t tx = 0; tx < c.w; ++tx)
            {
                uint8_t* texel = &rgba[(static_cast<size_t>(ty) * c.w + tx) * 4];
                if (c.blocky && (tx % 2 != 0 || ty % 2 != 0))
                {
                    // The block's first texel.
                    std::memcpy(texel, &rgba[(static_cast<size_t>(ty / 2 * 2) * c.w + tx / 2 * 2) * 4], 4);
                    continue;
                }
                for (int k = 0; k < 3; ++k)
                    texel[k] = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
                texel[3] = 255;
            }
        std::vector<uint8_t> texels = Encode(rgba, c.w, c.h, GX_TF_RGBA8);
        // Four pixels a step, their samples' places worked out pixel by
        // pixel (the steps' loops off), one by one, the general path; the
        // first again without 64-byte lanes.
        std::vector<GXColor> colours[5];
        std::vector<uint32_t> depths[5];
        // The pixels through the top depth test and those reaching the colour.
        uint32_t counters[5][2] = {};
        for (const int way : {0, 1, 2, 3, 4})
        {
            StartSpanWay(way == 4 ? 0 : way);
            GXHostSetWidestLanes(way != 4);
            LoadTexture(texels, c.w, c.h, GX_TF_RGBA8, c.wrapS, c.wrapT, c.filter);
            MapStageOfWay(c.stage, way);
            GXSetBlendMode(c.blended ? GX_BM_BLEND : GX_BM_NONE, 4, 5, GX_LO_CLEAR);
            GXSetZMode(c.depth != GX_NEVER, c.depth, c.depthUpdate ? 1 : 0);
            GXSetZCompLoc(c.depthFirst ? 1 : 0);
            const GXColor white{255, 255, 255, 255};
            GXClearPixMetric();
            SpanQuads({white, white, white, white});
            // The frame's edges in pixels again (SpanQuads ends in
            // perspective).
            Ortho();
            EdgeQuads({white, white, white, white});
            for (int width = 1; width <= 33; ++width)
            {
                // Rows of every width to 33, then against the right edge.
                const float w = static_cast<float>(width),
                            x0 = width <= 16 ? 4.0f + 39.0f * (w - 1) : 4.0f + 37.0f * (w - 17);
                const float y0 = width <= 16 ? 244.0f : 256.0f;
                for (const auto& [left, top] : {std::pair{x0 + 0.25f * static_cast<float>(width % 4), y0},
                                                std::pair{640.0f - w, 270.0f + 3.0f * (w - 1)}})
                    Quad({white, white, white, white}, {{left, top, -1, 0.1f, 0.2f},
                                                        {left + w, top, -1, 0.9f, 0.2f},
                                                        {left + w, top + 3, -1, 0.9f, 0.8f},
                                                        {left, top + 3, -1, 0.1f, 0.8f}});
            }
            // s = x / 7 + y / 5, t = y / 9, q = x - 200.5 from the
            // positions: 0 at the centres of column 200, 1/q infinite.
            const float projector[3][4] = {
                {1.0f / 7, 1.0f / 5, 0, 0}, {0, 1.0f / 9, 0, 0}, {1, 0, 0, -200.5f}};
            GXLoadTexMtxImm(projector, GX_TEXMTX0, GX_TG_MTX3x4);
            GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX3x4, GX_TG_POS, GX_TEXMTX0, 0, GX_PTIDENTITY);
            Rect(150, 100, 260, 140, white, -1);
            GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, 0, GX_PTIDENTITY);
            // Texel centres on pixel centres (every weight 0), then a hair
            // short of the next ones' (every weight 256): samples that each
            // take one texel of a row.
            for (const float past : {0.0f, 1023.0f / 1024.0f})
            {
                const float x0 = past == 0 ? 320.0f : 400.0f, size = 64;
                const float s0 = past / c.w, t0 = past / c.h;
                Rect(x0, 20, x0 + size, 20 + size, white, -1, s0, t0, s0 + size / c.w, t0 + size / c.h, true);
            }
            // A wall receding to the right: q changes along each row, and
            // the rows end at the frame's right edge.
            Perspective(1.2f, 0.5f, 50.0f);
            const float k = c.wallScale, o = c.wallOffset;
            Draw(GX_QUADS,
                 {{-0.3f, -0.6f, -1.2f, white, o, o},
                  {4, -0.6f, -30, white, o + 11 * k, o},
                  {4, 0.9f, -30, white, o + 11 * k, o + 3 * k},
                  {-0.3f, 0.9f, -1.2f, white, o, o + 3 * k}},
                 true);
            // Steps of sixteen pixels (and two of eight) whose footprints
            // wrap from the map's last column to its first at each lane in
            // turn, on rows whose footprints wrap from its last row to its
            // first, the map a little magnified (16 pixels over 12.8
            // texels).
            Ortho();
            for (int lane = 0; lane < 16; ++lane)
            {
                const float scale = 1.25f, x0 = 16.0f * static_cast<float>(lane + 1), y0 = 444.0f;
                const float s0 = (static_cast<float>(c.w) - 0.25f - (static_cast<float>(lane) + 0.5f) / scale) / c.w;
                const float t0 = (static_cast<float>(c.h) - 0.25f - 1.5f / scale) / c.h;
                Rect(x0, y0, x0 + 16, y0 + 4, white, -1, s0, t0, s0 + 16 / scale / c.w, t0 + 4 / scale / c.h, true);
            }
            GXReadPixMetric(&counters[way][0], nullptr, nullptr, nullptr, &counters[way][1], nullptr);
            ReadFrame(colours[way], depths[way]);
        }
        GXHostSetWideSpans(true);
        GXHostSetWideSpanLoops(true);
        GXHostSetWidestLanes(true);
        GXSetZCompLoc(1);
        for (const int way : {0, 1, 2, 4})
        {
            size_t different = 0;
            for (size_t i = 0; i < colours[3].size(); ++i)
                different += !Near(colours[way][i], colours[3][i], 0) || depths[way][i] != depths[3][i];
            const char* name = way == 0   ? "four pixels a step"
                               : way == 1 ? "loops off"
                               : way == 2 ? "one by one"
                                          : "without 64-byte lanes";
            EXPECT_EQ(different, 0u) << name;
            EXPECT_EQ(counters[way][0], counters[3][0]) << name;
            EXPECT_EQ(counters[way][1], counters[3][1]) << name;
        }
    }
}

TEST_F(GXDrawTest, APointSampledPictureDrawnBackRowByRowIsTheSameAsThroughTheGeneralPath)
{
    // A lone stage replacing the frame's colour with a point-sampled map on
    // an axis-aligned rectangle (a picture put back where it was copied
    // from) takes each row's texels by the columns its samples read, kept
    // from row to row, and a row of the map's own bytes at once where the
    // columns follow one another. Against the same rectangles with the
    // steps off, through the texel span, and through the general path:
    // colours and depths byte for byte, over rectangles at the map's size,
    // shifted by parts of a pixel, magnified and minified, one to seventeen
    // pixels wide, every wrap, the map tinted, its bytes swapped, blended
    // over while opaque, and depth tested (which the rows leave alone); and
    // the pixels counted alike (a triangle's rows are drawn together).
    struct Case
    {
        const char* name;
        GXTexWrapMode wrap;
        uint16_t w, h;
        float shift; // the rectangles' corners moved by this part of a pixel
        float scale; // pixels a texel
        Stage stage = AS_IS;
        bool blended = false;
        bool depth = false;
    };
    const Case cases[] = {
        {"at its size", GX_CLAMP, 40, 24, 0.0f, 1.0f},
        {"at its size, moved a third of a pixel", GX_CLAMP, 40, 24, 0.33f, 1.0f},
        {"magnified, not a power of two", GX_CLAMP, 20, 12, 0.0f, 2.5f},
        {"minified, repeating", GX_REPEAT, 32, 16, 0.1f, 0.7f},
        {"past its edges, mirrored", GX_MIRROR, 16, 16, 0.0f, 1.0f},
        {"tinted", GX_CLAMP, 40, 24, 0.0f, 1.0f, TINTED},
        {"swapped", GX_CLAMP, 40, 24, 0.0f, 1.0f, SWAPPED},
        {"blended over, opaque", GX_CLAMP, 40, 24, 0.0f, 1.0f, AS_IS, true},
        {"depth tested", GX_CLAMP, 40, 24, 0.0f, 1.0f, AS_IS, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> rgba(static_cast<size_t>(c.w) * c.h * 4);
        uint32_t seed = 91;
        for (size_t i = 0; i < rgba.size(); ++i)
            rgba[i] = i % 4 == 3 ? 255 : static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
        std::vector<uint8_t> texels = Encode(rgba, c.w, c.h, GX_TF_RGBA8);
        // Rows a step, the steps' loops off, the texel span, the general path.
        std::vector<GXColor> colours[4];
        std::vector<uint32_t> depths[4];
        uint32_t counters[4][2] = {};
        for (const int way : {0, 1, 2, 3})
        {
            StartSpanWay(way);
            GXClearPixMetric();
            LoadTexture(texels, c.w, c.h, GX_TF_RGBA8, c.wrap, c.wrap, GX_NEAR);
            MapStageOfWay(c.stage, way);
            GXSetBlendMode(c.blended ? GX_BM_BLEND : GX_BM_NONE, 4, 5, GX_LO_CLEAR);
            GXSetZMode(c.depth, GX_LEQUAL, 1);
            const GXColor white{255, 255, 255, 255};
            // The map over the frame's corner, and again past its edges.
            const float w = c.w * c.scale, h = c.h * c.scale, d = c.shift;
            Rect(d, d, w + d, h + d, white, -1.0f, 0, 0, 1, 1, true);
            Rect(300 + d, 200 + d, 300 + 2 * w + d, 200 + 2 * h + d, white, -1.0f, -0.5f, -0.5f, 1.5f, 1.5f,
                 true);
            // Narrow ones, one to seventeen pixels wide.
            for (int k = 1; k <= 17; ++k)
            {
                const float x = 20.0f * static_cast<float>(k) + d, y = 400 + d;
                Rect(x, y, x + static_cast<float>(k), y + 30, white, -1.0f, 0.1f, 0, 0.1f + k / w, 30 / h,
                     true);
            }
            GXReadPixMetric(&counters[way][0], nullptr, nullptr, nullptr, &counters[way][1], nullptr);
            ReadFrame(colours[way], depths[way]);
        }
        GXHostSetWideSpans(true);
        GXHostSetWideSpanLoops(true);
        for (const int way : {0, 1, 2})
        {
            size_t different = 0;
            for (size_t i = 0; i < colours[3].size(); ++i)
                different += !Near(colours[way][i], colours[3][i], 0) || depths[way][i] != depths[3][i];
            const char* name = way == 0 ? "rows a step" : way == 1 ? "loops off" : "texel span";
            EXPECT_EQ(different, 0u) << name;
            EXPECT_EQ(counters[way][0], counters[3][0]) << name;
            EXPECT_EQ(counters[way][1], counters[3][1]) << name;
        }
        EXPECT_GT(counters[3][1], 1000u);
        // The map's first texel at the frame's corner (which the depth test keeps).
        if (c.stage == AS_IS && c.shift == 0 && !c.depth)
        {
            EXPECT_TRUE(Near(colours[0][0], GXColor{rgba[0], rgba[1], rgba[2], 255}, 0));
        }
    }
}

TEST_F(GXDrawTest, AFlatColourReplacingDepthTestedPixelsTestsEightAndFourPixelsAStepAsOneByOne)
{
    // One colour replacing the frame's, depth tested: the span's tests go
    // eight (where the processor has the lanes) or four pixels a step and
    // the colour is written over the step at once where all pass; with every
    // pixel passing, the colours and depths are filled in wide steps.
    // Against the same spans one by one: colours, depths and the pixel
    // counters alike, over rows 1 to 300 pixels wide starting and ending
    // anywhere within a step, each compare, before and after the stage,
    // depths kept or not, colour updates off, no depth test.
    struct Case
    {
        const char* name;
        GXCompare depth;
        bool depthFirst = true;
        bool depthUpdate = true;
        bool blended = false; // an opaque colour blended over: still replaced
        bool colourUpdate = true;
        bool depthOn = true;
    };
    const Case cases[] = {
        {"less or equal", GX_LEQUAL},
        {"less, tested after", GX_LESS, false},
        {"greater or equal, depths kept", GX_GEQUAL, true, false},
        {"equal", GX_EQUAL},
        {"not equal, blended over", GX_NEQUAL, true, true, true},
        {"always, tested after", GX_ALWAYS, false},
        {"never", GX_NEVER},
        {"less or equal, colour updates off", GX_LEQUAL, true, true, false, false},
        {"no depth test", GX_LEQUAL, true, true, false, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Eight a step with 64-byte lanes (where the processor has them) and
        // without, four a step, one by one.
        std::vector<GXColor> colours[4];
        std::vector<uint32_t> depths[4];
        uint32_t counters[4][3] = {};
        for (const int way : {0, 1, 2, 3})
        {
            GXHostSetWideSpans(way < 3);
            GXHostSetWideSpanLoops(way < 2);
            GXHostSetWidestLanes(way == 0);
            Ortho();
            GXSetColorUpdate(1);
            GXSetZCompLoc(1);
            ColourRamp(true);
            GXClearPixMetric();
            GXSetBlendMode(c.blended ? GX_BM_BLEND : GX_BM_NONE, 4, 5, GX_LO_CLEAR);
            GXSetColorUpdate(c.colourUpdate ? 1 : 0);
            GXSetZMode(c.depthOn ? 1 : 0, c.depth, c.depthUpdate ? 1 : 0);
            GXSetZCompLoc(c.depthFirst ? 1 : 0);
            const GXColor colour{200, 70, 140, 255};
            SpanQuads({colour, colour, colour, colour});
            // Rows of one depth, 20 to 146 pixels wide from anywhere within
            // a pixel: the fills' steps and the tails after them.
            Ortho();
            for (int k = 0; k < 19; ++k)
                Rect(3.0f + 0.37f * static_cast<float>(k % 5), 232.0f + 5.0f * static_cast<float>(k),
                     23.0f + 7.0f * static_cast<float>(k), 236.0f + 5.0f * static_cast<float>(k), colour);
            GXReadPixMetric(&counters[way][0], nullptr, &counters[way][1], nullptr, &counters[way][2], nullptr);
            GXSetColorUpdate(1);
            ReadFrame(colours[way], depths[way]);
        }
        GXHostSetWideSpans(true);
        GXHostSetWideSpanLoops(true);
        GXHostSetWidestLanes(true);
        GXSetZCompLoc(1);
        for (const int way : {0, 1, 2})
        {
            SCOPED_TRACE(way == 0 ? "eight a step, 64-byte lanes" : way == 1 ? "eight a step" : "four a step");
            size_t different = 0;
            for (size_t i = 0; i < colours[3].size(); ++i)
                different += !Near(colours[way][i], colours[3][i], 0) || depths[way][i] != depths[3][i];
            EXPECT_EQ(different, 0u);
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(counters[way][k], counters[3][k]) << "counter " << k;
        }
        EXPECT_GT(counters[3][0], 0u);
    }
}

TEST_F(GXDrawTest, StagesWorkedOutInVectorLanesMatchThemChannelByChannel)
{
    // The stages work out a stage's three colour channels and its alpha
    // side by side in vector lanes; switched off, channel by channel. Three
    // stages of every input, operation, bias, scale, clamp, output register,
    // constant and swap table, drawn by vertex colours over a map (the
    // general path, per pixel), must give the same pixels byte for byte.
    // Cases are drawn from a fixed sequence: every setting comes up many
    // times, together with the others.
    uint32_t seed = 2024;
    const auto next = [&seed](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    std::vector<uint8_t> rgba(16 * 16 * 4);
    for (uint8_t& byte : rgba)
        byte = static_cast<uint8_t>(next(256));
    std::vector<uint8_t> texels = Encode(rgba, 16, 16, GX_TF_RGBA8);
    const auto colour = [&next]() {
        return GXColor{static_cast<uint8_t>(next(256)), static_cast<uint8_t>(next(256)),
                       static_cast<uint8_t>(next(256)), static_cast<uint8_t>(next(256))};
    };
    const GXTevOp ops[] = {GX_TEV_ADD, GX_TEV_SUB, GX_TEV_ADD, GX_TEV_SUB, GX_TEV_COMP_R8_GT, GX_TEV_COMP_RGB8_EQ};
    std::set<uint32_t> shown;
    for (int run = 0; run < 60; ++run)
    {
        SCOPED_TRACE(testing::Message() << "case " << run);
        // One case's settings, the same both ways.
        struct Stage
        {
            uint8_t colorIn[4], alphaIn[4], colorOp, alphaOp, colorBias, alphaBias, colorScale, alphaScale;
            uint8_t colorClamp, alphaClamp, colorOut, alphaOut, kColor, kAlpha, rasSwap, texSwap;
        } stages[3];
        // Comparisons now and then: those stages go channel by channel
        // both ways.
        const bool compares = run % 8 == 7;
        for (Stage& st : stages)
        {
            for (int j = 0; j < 4; ++j)
                st.colorIn[j] = static_cast<uint8_t>(next(16)), st.alphaIn[j] = static_cast<uint8_t>(next(8));
            st.colorOp = ops[next(compares ? 6 : 4)], st.alphaOp = ops[next(compares ? 6 : 4)];
            st.colorBias = static_cast<uint8_t>(next(3)), st.alphaBias = static_cast<uint8_t>(next(3));
            st.colorScale = static_cast<uint8_t>(next(4)), st.alphaScale = static_cast<uint8_t>(next(4));
            st.colorClamp = static_cast<uint8_t>(next(2)), st.alphaClamp = static_cast<uint8_t>(next(2));
            st.colorOut = static_cast<uint8_t>(next(4)), st.alphaOut = static_cast<uint8_t>(next(4));
            st.kColor = static_cast<uint8_t>(next(2) ? next(8) : 0x0C + next(20));
            st.kAlpha = static_cast<uint8_t>(next(2) ? next(8) : 0x10 + next(16));
            st.rasSwap = static_cast<uint8_t>(next(4)), st.texSwap = static_cast<uint8_t>(next(4));
        }
        GXColor registers[4], konst[4], corners[4];
        for (GXColor& c : registers)
            c = colour();
        for (GXColor& c : konst)
            c = colour();
        for (GXColor& c : corners)
            c = colour();
        uint8_t swapTables[4][4];
        for (auto& table : swapTables)
            for (uint8_t& channel : table)
                channel = static_cast<uint8_t>(next(4));
        std::vector<GXColor> frames[2];
        for (const bool lanes : {true, false})
        {
            GXHostSetWideSpanLoops(lanes);
            // The same background each way: one plain stage.
            GXSetNumTevStages(1);
            GXSetTevSwapMode(0, 0, 0);
            GXSetTevSwapModeTable(0, GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA);
            ColourRamp();
            LoadTexture(texels, 16, 16, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, GX_LINEAR);
            GXSetNumTevStages(3);
            for (uint32_t i = 0; i < 3; ++i)
            {
                const Stage& st = stages[i];
                GXSetTevOrder(i, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
                GXSetTevColorIn(i, static_cast<GXTevColorArg>(st.colorIn[0]), static_cast<GXTevColorArg>(st.colorIn[1]),
                                static_cast<GXTevColorArg>(st.colorIn[2]), static_cast<GXTevColorArg>(st.colorIn[3]));
                GXSetTevAlphaIn(i, static_cast<GXTevAlphaArg>(st.alphaIn[0]), static_cast<GXTevAlphaArg>(st.alphaIn[1]),
                                static_cast<GXTevAlphaArg>(st.alphaIn[2]), static_cast<GXTevAlphaArg>(st.alphaIn[3]));
                GXSetTevColorOp(i, static_cast<GXTevOp>(st.colorOp), static_cast<GXTevBias>(st.colorBias),
                                static_cast<GXTevScale>(st.colorScale), st.colorClamp,
                                static_cast<GXTevRegID>(st.colorOut));
                GXSetTevAlphaOp(i, static_cast<GXTevOp>(st.alphaOp), static_cast<GXTevBias>(st.alphaBias),
                                static_cast<GXTevScale>(st.alphaScale), st.alphaClamp,
                                static_cast<GXTevRegID>(st.alphaOut));
                GXSetTevKColorSel(i, static_cast<GXTevKColorSel>(st.kColor));
                GXSetTevKAlphaSel(i, static_cast<GXTevKAlphaSel>(st.kAlpha));
                GXSetTevSwapMode(i, st.rasSwap, st.texSwap);
            }
            for (uint32_t t = 0; t < 4; ++t)
                GXSetTevSwapModeTable(t, static_cast<GXTevColorChan>(swapTables[t][0]),
                                      static_cast<GXTevColorChan>(swapTables[t][1]),
                                      static_cast<GXTevColorChan>(swapTables[t][2]),
                                      static_cast<GXTevColorChan>(swapTables[t][3]));
            for (uint32_t r = 0; r < 4; ++r)
            {
                GXSetTevColor(static_cast<GXTevRegID>(r), registers[r]);
                GXSetTevKColor(r, konst[r]);
            }
            Draw(GX_QUADS,
                 {{20.5f, 10.25f, -1, corners[0], -0.2f, 0.1f},
                  {180.25f, 10.25f, -1, corners[1], 1.3f, 0.1f},
                  {180.25f, 90.5f, -1, corners[2], 1.3f, 1.7f},
                  {20.5f, 90.5f, -1, corners[3], -0.2f, 1.7f}},
                 true);
            frames[lanes ? 0 : 1] = Pixels(200, 100);
        }
        GXHostSetWideSpanLoops(true);
        EXPECT_EQ(Differing(frames[0], frames[1]), 0u);
        for (const GXColor& c : frames[0])
            shown.insert(static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 | c.b);
    }
    // The cases between them showed a great many colours.
    EXPECT_GT(shown.size(), 20000u);
}

TEST_F(GXDrawTest, AFlatColourBlendsTheSameSixteenPixelsAStepAsOneByOne)
{
    // Quads of one colour blended over a ramp, rows wide enough to take
    // sixteen pixels a step where the factors allow, their starts and ends
    // anywhere within a step; switched off, the same rows go one by one.
    struct Case
    {
        GXBlendMode mode;
        uint8_t source, destination, logic;
    };
    const Case cases[] = {{GX_BM_BLEND, 4, 5, 0}, {GX_BM_BLEND, 5, 4, 0}, {GX_BM_BLEND, 1, 0, 0},
                          {GX_BM_BLEND, 0, 1, 0}, {GX_BM_BLEND, 6, 7, 0}, {GX_BM_BLEND, 4, 1, 0},
                          {GX_BM_BLEND, 1, 1, 0}, {GX_BM_BLEND, 2, 3, 0}, {GX_BM_SUBTRACT, 0, 0, 0},
                          {GX_BM_LOGIC, 0, 0, 6}, {GX_BM_NONE, 0, 0, 0}};
    const uint8_t alphas[] = {0, 1, 128, 254, 255};
    for (const Case& c : cases)
        for (const uint8_t alpha : alphas)
        {
            SCOPED_TRACE(testing::Message() << "mode " << int{c.mode} << ", factors " << int{c.source} << " "
                                            << int{c.destination} << ", alpha " << int{alpha});
            std::vector<GXColor> frames[2];
            for (const bool wide : {true, false})
            {
                GXHostSetWideSpans(wide);
                ColourRamp();
                GXSetBlendMode(c.mode, c.source, c.destination, static_cast<GXLogicOp>(c.logic));
                const GXColor colour{200, 90, 30, alpha};
                // Widths about a step of sixteen and across the frame.
                const float widths[] = {63.5f, 64.25f, 65, 79, 80.5f, 81, 97.75f, 203, 639.5f};
                float y = 2.0f;
                for (const float width : widths)
                {
                    const float x0 = 640.0f - width - 0.3f * y / 10.0f;
                    Draw(GX_QUADS, {{x0, y, -1, colour},
                                    {x0 + width, y, -1, colour},
                                    {x0 + width, y + 40, -1, colour},
                                    {x0, y + 40, -1, colour}});
                    y += 52.0f;
                }
                frames[wide ? 0 : 1] = Pixels(640, 480);
            }
            GXHostSetWideSpans(true);
            EXPECT_EQ(Differing(frames[0], frames[1]), 0u);
        }
}

TEST_F(GXDrawTest, AMapReadAGlyphAtATimeShowsItsBytesAsTheyAreAtEachDraw)
{
    // A large map times a vertex colour, read a few texels a draw (a font's
    // page, a glyph a quad): the pipe keeps it decoded between draws and must
    // still show what its bytes hold at each draw, here rewritten between
    // draws of the same quad, inside the texels it reads and outside them.
    // Larger than a map checked whole for being one colour.
    constexpr uint16_t kWide = 512, kHigh = 256;
    std::vector<uint8_t> rgba(static_cast<size_t>(kWide) * kHigh * 4);
    uint32_t seed = 4242;
    const auto fill = [&](uint32_t x0, uint32_t y0, uint32_t w, uint32_t h)
    {
        for (uint32_t y = y0; y < y0 + h; ++y)
            for (uint32_t x = x0; x < x0 + w; ++x)
                for (int k = 0; k < 4; ++k)
                    rgba[(static_cast<size_t>(y) * kWide + x) * 4 + static_cast<size_t>(k)] =
                        static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
    };
    std::vector<GXColor> frames[2];
    for (const bool spans : {true, false})
    {
        GXHostSetModulateSpans(spans);
        seed = 4242;
        fill(0, 0, kWide, kHigh);
        std::vector<uint8_t> texels = Encode(rgba, kWide, kHigh, GX_TF_RGBA8);
        ColourRamp();
        LoadTexture(texels, kWide, kHigh, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_LINEAR);
        MapTimesColourStage();
        GXSetBlendMode(GX_BM_BLEND, 4, 5, GX_LO_CLEAR);
        const GXColor colour{250, 200, 100, 230};
        // Glyph-sized quads at (s, t), twelve by sixteen texels of the map.
        const auto glyph = [&](float x, float y, float s, float t)
        {
            const float s1 = s + 12.0f / kWide, t1 = t + 16.0f / kHigh;
            Draw(GX_QUADS,
                 {{x, y, -1, colour, s, t},
                  {x + 12, y, -1, colour, s1, t},
                  {x + 12, y + 16, -1, colour, s1, t1},
                  {x, y + 16, -1, colour, s, t1}},
                 true);
        };
        // The map rewritten where it lies.
        const auto rewrite = [&](uint32_t x0, uint32_t y0, uint32_t w, uint32_t h)
        {
            fill(x0, y0, w, h);
            const std::vector<uint8_t> changed = Encode(rgba, kWide, kHigh, GX_TF_RGBA8);
            std::copy(changed.begin(), changed.end(), texels.begin());
        };
        glyph(10, 10, 0.5f, 0.25f);
        glyph(30, 10, 0.125f, 0.75f);
        // The first glyph's texels rewritten, then a tile far from both.
        rewrite(256, 64, 12, 16);
        glyph(10, 40, 0.5f, 0.25f);
        glyph(30, 40, 0.125f, 0.75f);
        rewrite(400, 200, 8, 8);
        glyph(10, 70, 0.5f, 0.25f);
        glyph(30, 70, 400.0f / kWide, 200.0f / kHigh);
        frames[spans ? 0 : 1] = Pixels(60, 100);
    }
    GXHostSetModulateSpans(true);
    EXPECT_EQ(Differing(frames[0], frames[1]), 0u);
    // The rewritten texels show: the first glyph differs from its first draw.
    size_t rewritten = 0;
    for (uint32_t y = 10; y < 26; ++y)
        for (uint32_t x = 10; x < 22; ++x)
            rewritten += !Near(frames[0][y * 60 + x], frames[0][(y + 30) * 60 + x], 0);
    EXPECT_GT(rewritten, 100u);
}

TEST_F(GXDrawTest, EdgesWalkedRowToRowCoverThePixelsTheirDivisionsGive)
{
    // Each row's span comes from the edges stepped by their slopes (in
    // vector lanes with the wide loops on, one edge at a time with them
    // off); switched off, from a division per edge and row. The covered
    // pixels (their colours, depths and counts) must be the same on one
    // thread and on several (whose bands restart the walk): edges steep and
    // flat, leaning either way, horizontal ones (which bound the rows
    // alone), vertices between pixel centres and on them, thin slivers,
    // edges through pixel centres (the top-left rule), spans starting and
    // ending anywhere, and triangles reaching past the frame.
    struct Case
    {
        const char* name;
        float x[3], y[3];
    };
    const Case cases[] = {
        {"steep, leaning right", {100.3f, 104.9f, 90.2f}, {10.1f, 470.6f, 300.4f}},
        {"steep, leaning left", {300.7f, 280.1f, 320.55f}, {5.25f, 460.8f, 250.0f}},
        {"flat, long and low", {2.2f, 637.9f, 320.4f}, {200.3f, 207.7f, 213.1f}},
        {"vertices on pixel centres", {10.5f, 200.5f, 10.5f}, {20.5f, 20.5f, 210.5f}},
        {"vertices on pixel corners", {40, 240, 140}, {100, 130, 400}},
        {"a thin sliver, two pixels across at most", {50.1f, 600.3f, 52.0f}, {30.2f, 420.9f, 31.7f}},
        {"a needle, nearly upright", {321.01f, 321.4f, 320.8f}, {0.3f, 479.6f, 479.9f}},
        {"sixteenths of a pixel off the centres", {77.5625f, 412.4375f, 200.5f}, {33.5f, 35.5625f, 401.4375f}},
        {"past every side of the frame", {-300.3f, 900.6f, 310.2f}, {-200.1f, 50.9f, 900.7f}},
        {"small, inside one pixel's row", {500.2f, 509.9f, 503.3f}, {100.3f, 100.6f, 100.9f}},
        {"horizontal edges through pixel centres, past the sides", {-50.0f, 700.0f, 320.3f},
         {240.5f, 240.5f, 16.5f}},
        {"a horizontal edge on a band's first row, below", {30.2f, 610.7f, 300.1f}, {47.7f, 32.5f, 32.5f}},
        {"a horizontal edge past the top", {100.4f, 400.2f, 250.6f}, {-30.0f, -30.0f, 200.3f}},
    };
    constexpr int kRuns = 6;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<GXColor> colours[kRuns];
        std::vector<uint32_t> depths[kRuns];
        uint32_t counters[kRuns][5] = {};
        for (int run = 0; run < kRuns; ++run)
        {
            // Runs 0, 1, 2: in lanes, by divisions, one edge at a time; on
            // one thread, then on three.
            GXHostSetEdgeWalk(run % 3 != 1);
            GXHostSetWideSpanLoops(run % 3 != 2);
            GXHostSetThreads(run < 3 ? 1 : 3);
            GXHostFillEfb(kBlack, 0xFFFFFF);
            GXClearPixMetric();
            GXSetZMode(1, GX_LEQUAL, 1);
            // Both windings: culling is off, and each vertex order names
            // other edges first.
            Draw(GX_TRIANGLES, {{c.x[0], c.y[0], -0.3f, GXColor{250, 20, 10, 255}},
                                {c.x[1], c.y[1], -1.2f, GXColor{10, 240, 30, 255}},
                                {c.x[2], c.y[2], -1.9f, GXColor{20, 40, 230, 255}}});
            Draw(GX_TRIANGLES, {{c.x[2] + 3.3f, c.y[2] + 1.1f, -0.5f, GXColor{200, 200, 0, 255}},
                                {c.x[1] + 3.3f, c.y[1] + 1.1f, -0.5f, GXColor{0, 200, 200, 255}},
                                {c.x[0] + 3.3f, c.y[0] + 1.1f, -0.5f, GXColor{200, 0, 200, 255}}});
            GXReadPixMetric(&counters[run][0], &counters[run][1], &counters[run][2], &counters[run][3],
                            &counters[run][4], nullptr);
            for (uint32_t y = 0; y < 480; ++y)
                for (uint32_t x = 0; x < 640; ++x)
                {
                    colours[run].push_back(Pixel(x, y));
                    depths[run].push_back(Depth(x, y));
                }
            // The first triangle alone: each way counts as rasterised the
            // pixels it colours, no more and no fewer.
            GXHostFillEfb(kBlack, 0xFFFFFF);
            GXClearPixMetric();
            Draw(GX_TRIANGLES, {{c.x[0], c.y[0], -0.3f, GXColor{250, 20, 10, 255}},
                                {c.x[1], c.y[1], -1.2f, GXColor{10, 240, 30, 255}},
                                {c.x[2], c.y[2], -1.9f, GXColor{20, 40, 230, 255}}});
            uint32_t rasterised = 0;
            GXReadPixMetric(&rasterised, nullptr, nullptr, nullptr, nullptr, nullptr);
            uint32_t coloured = 0;
            for (uint32_t y = 0; y < 480; ++y)
                for (uint32_t x = 0; x < 640; ++x)
                    coloured += !Near(Pixel(x, y), kBlack, 0);
            EXPECT_EQ(rasterised, coloured) << "run " << run;
        }
        GXHostSetEdgeWalk(true);
        GXHostSetWideSpanLoops(true);
        GXHostSetThreads(0);
        for (int run = 1; run < kRuns; ++run)
        {
            size_t different = 0;
            for (size_t i = 0; i < colours[0].size(); ++i)
                different += !Near(colours[0][i], colours[run][i], 0) || depths[0][i] != depths[run][i];
            EXPECT_EQ(different, 0u) << "run " << run;
            for (int k = 0; k < 5; ++k)
                EXPECT_EQ(counters[0][k], counters[run][k]) << "run " << run << ", counter " << k;
        }
        size_t covered = 0;
        for (const GXColor& colour : colours[0])
            covered += !Near(colour, kBlack, 0);
        EXPECT_GT(covered, 0u);
    }
}

TEST_F(GXDrawTest, AnAlphaRampBlendsTheSameRowByRowAsFourAStepAndAsTheGeneralPath)
{
    // A triangle of one colour whose alpha alone varies, through a lone
    // stage taking the vertex colour as it is, blended over the frame with
    // no depth test (a vignette's strips): its rows go straight from the
    // edge walk to steps of sixteen or eight pixels; with the wide loops
    // off, through the span four pixels a step; with the wide spans off,
    // pixel by pixel; with a second stage passing the first one's result
    // on, through the general path. All must give the same colours and
    // pixel counts, byte for byte, on one thread and on several: slivers,
    // wide triangles, spans of one to forty pixels starting anywhere, edges
    // past the frame's sides and through pixel centres, both windings; a
    // black tint over the source (the blend worked out from a and 255 - a,
    // pixels beside a span riding with alpha 0) and w other than 1 (the
    // alphas clamped and times w in the lanes).
    struct Case
    {
        const char* name;
        float x[3], y[3];
        GXBlendMode blend;
        uint8_t source, destination;
        GXColor tint = {190, 40, 230, 0};
        uint8_t alphas[3] = {0, 230, 140};
        // Drawn in a frustum, x and y in view space at this depth.
        float depth = 0.0f;
    };
    const GXColor black{0, 0, 0, 0};
    const Case cases[] = {
        {"a vignette's strip, long and thin", {250.3f, -120.4f, -90.6f}, {190.7f, -80.2f, -120.9f}, GX_BM_BLEND, 4, 5},
        {"wide, its spans hundreds of pixels", {5.2f, 630.7f, 300.4f}, {20.3f, 60.1f, 300.8f}, GX_BM_BLEND, 4, 5},
        {"spans of one to forty pixels", {100.25f, 140.5f, 100.75f}, {100.5f, 140.5f, 140.5f}, GX_BM_BLEND, 4, 5},
        {"spans of one to forty pixels, added", {300.6f, 340.1f, 300.3f}, {50.2f, 90.7f, 90.9f}, GX_BM_BLEND, 4, 1},
        {"spans of one to forty pixels, replacing", {500.1f, 540.8f, 500.6f}, {300.3f, 340.2f, 340.6f}, GX_BM_NONE,
         0, 0},
        {"a thin sliver", {50.1f, 600.3f, 52.0f}, {30.2f, 420.9f, 31.7f}, GX_BM_BLEND, 4, 5},
        {"past the left and right sides", {-40.3f, 700.6f, 320.1f}, {200.2f, 210.9f, 260.4f}, GX_BM_BLEND, 4, 5},
        {"narrow at the right side", {630.2f, 660.1f, 633.3f}, {100.3f, 110.2f, 140.8f}, GX_BM_BLEND, 4, 5},
        {"narrow at the left side", {-5.2f, 3.7f, -2.2f}, {300.1f, 305.2f, 340.6f}, GX_BM_BLEND, 4, 1},
        {"vertices on pixel centres", {10.5f, 200.5f, 10.5f}, {20.5f, 20.5f, 210.5f}, GX_BM_BLEND, 4, 5},
        {"past the top and the bottom", {200.2f, 260.7f, 230.3f}, {-50.5f, 530.1f, 240.2f}, GX_BM_BLEND, 4, 5},
        {"black and faint, spans of one to forty pixels", {100.25f, 140.5f, 100.75f}, {100.5f, 140.5f, 140.5f},
         GX_BM_BLEND, 4, 5, black, {0, 25, 11}},
        {"black, a strip past the sides and the top", {-20.3f, 660.4f, 330.2f}, {-10.2f, 30.6f, 250.1f}, GX_BM_BLEND, 4,
         5, black, {30, 0, 200}},
        {"black, narrow at the right side", {630.2f, 660.1f, 633.3f}, {100.3f, 110.2f, 140.8f}, GX_BM_BLEND, 4, 5,
         black, {255, 0, 90}},
        {"tinted, the source's inverse over", {20.4f, 600.2f, 200.7f}, {300.2f, 330.9f, 470.3f}, GX_BM_BLEND, 5, 4},
        {"w other than 1, spans of every length", {-1.2f, 1.9f, 0.3f}, {-0.4f, 0.9f, 1.4f}, GX_BM_BLEND, 4, 5,
         {190, 40, 230, 0}, {0, 230, 140}, -2.5f},
        {"w other than 1, black, past the sides", {-3.1f, 2.9f, 0.2f}, {-1.1f, -0.2f, 1.3f}, GX_BM_BLEND, 4, 5, black,
         {40, 0, 255}, -2.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        constexpr int kWays = 5;
        std::vector<GXColor> colours[kWays];
        std::vector<uint32_t> depths[kWays];
        uint32_t counters[kWays][5] = {};
        for (int way = 0; way < kWays; ++way)
        {
            // Ways 0..3 as StartSpanWay's; way 4 as way 0 on three threads.
            StartSpanWay(way % 4);
            if (c.depth != 0.0f)
                Perspective(1.2f, 0.5f, 50.0f);
            GXHostSetThreads(way == 4 ? 3 : 1);
            VertexColorStage();
            if (way == 3)
                PassOnStage(1);
            GXSetNumTevStages(way == 3 ? 2 : 1);
            GXSetBlendMode(c.blend, c.source, c.destination, GX_LO_CLEAR);
            GXSetZMode(0, GX_ALWAYS, 0);
            GXClearPixMetric();
            // Both windings: the second, shifted, names its vertices the
            // other way round.
            std::vector<Vertex> forward, backward;
            const float z = c.depth != 0.0f ? c.depth : -1.0f, shift = c.depth != 0.0f ? 0.03f : 1.0f;
            for (int i = 0; i < 3; ++i)
            {
                GXColor colour = c.tint;
                colour.a = c.alphas[i];
                forward.push_back(Vertex{c.x[i], c.y[i], z, colour});
                backward.insert(backward.begin(), Vertex{c.x[i] + 7.3f * shift, c.y[i] + 2.6f * shift, z, colour});
            }
            Draw(GX_TRIANGLES, forward);
            Draw(GX_TRIANGLES, backward);
            GXReadPixMetric(&counters[way][0], &counters[way][1], &counters[way][2], &counters[way][3],
                            &counters[way][4], nullptr);
            ReadFrame(colours[way], depths[way]);
        }
        GXHostSetWideSpans(true);
        GXHostSetWideSpanLoops(true);
        GXHostSetThreads(0);
        for (const int way : {0, 1, 2, 4})
        {
            EXPECT_EQ(Differing(colours[way], colours[3]), 0u) << "way " << way;
            for (int k = 0; k < 5; ++k)
                EXPECT_EQ(counters[way][k], counters[3][k]) << "way " << way << ", counter " << k;
        }
        // The triangles cover pixels, and blend them.
        EXPECT_GT(counters[3][4], 0u);
    }
}

TEST_F(GXDrawTest, AnAlphaRampDrawnAgainOrChangedInOneThingBlendsAsTheGeneralPath)
{
    // A vignette's strips are drawn the same frame after frame, and the
    // alphas of their spans are kept from draw to draw. Each case draws
    // triangles one after another over the frame, each after one that
    // differs from it in one thing alone (its alphas, its place, its tint,
    // the threads sharing its rows) or not at all; the wide spans must
    // blend every draw as the general path does, byte for byte. And a draw
    // kept whole drawn again after ramps over the whole frame have filled
    // more memos than are kept, so that its own are dropped.
    struct Shot
    {
        std::vector<Vertex> vertices;
        int threads = 1;
        GXPrimitive type = GX_QUADS;
    };
    const GXColor black{0, 0, 0, 0}, tint{190, 40, 230, 0};
    const auto triangle = [](float dx, float dy, GXColor colour, uint8_t a0, uint8_t a1, uint8_t a2)
    {
        GXColor c[3] = {colour, colour, colour};
        c[0].a = a0, c[1].a = a1, c[2].a = a2;
        return std::vector<Vertex>{
            {40.3f + dx, 30.6f + dy, -1, c[0]}, {610.2f + dx, 90.1f + dy, -1, c[1]}, {250.7f + dx, 450.4f + dy, -1, c[2]}};
    };
    // A ring of 64 strips from an ellipse about the centre to past the
    // frame's corners, alpha 0 inside and 170 outside, as quads.
    std::vector<Vertex> ring;
    for (int i = 0; i < 64; ++i)
    {
        const auto at = [](int k, float rx, float ry)
        {
            const float angle = 6.2831853f * static_cast<float>(k) / 64 - 3.1415927f;
            return std::pair<float, float>(320 + std::cos(angle) * rx, 240 + std::sin(angle) * ry);
        };
        const std::pair<float, float> corners[4] = {at(i, 95, 70), at(i, 452.5f, 339.4f), at(i + 1, 452.5f, 339.4f),
                                                    at(i + 1, 95, 70)};
        const uint8_t alphas[4] = {0, 170, 170, 0};
        for (int k = 0; k < 4; ++k)
            ring.push_back(Vertex{corners[k].first, corners[k].second, -1, GXColor{0, 0, 0, alphas[k]}});
    }
    // Two triangles over each other (kept whole, their runs not merged),
    // then ramps each over the whole frame, every one its own alphas.
    std::vector<Vertex> twice = triangle(0, 0, tint, 0, 200, 90);
    twice.insert(twice.end(), twice.begin(), twice.end());
    std::vector<Shot> dropped = {{twice, 1, GX_TRIANGLES}, {twice, 1, GX_TRIANGLES}};
    for (int k = 0; k < 12; ++k)
    {
        GXColor c[3] = {black, black, black};
        c[0].a = static_cast<uint8_t>(1 + 3 * k), c[1].a = 40, c[2].a = static_cast<uint8_t>(20 + k);
        dropped.push_back(Shot{{{-700.5f, -600.2f, -1, c[0]}, {2100.3f, -10.7f, -1, c[1]}, {-20.4f, 2200.6f, -1, c[2]}},
                               1,
                               GX_TRIANGLES});
    }
    dropped.push_back(Shot{twice, 1, GX_TRIANGLES});
    struct Case
    {
        const char* name;
        std::vector<Shot> shots;
    };
    const Case cases[] = {
        {"a vignette's ring of strips, drawn twice", {{ring}, {ring}}},
        {"the same triangle again", {{triangle(0, 0, black, 0, 200, 90)}, {triangle(0, 0, black, 0, 200, 90)}}},
        {"other alphas", {{triangle(0, 0, black, 0, 200, 90)}, {triangle(0, 0, black, 30, 90, 250)}}},
        {"moved by whole pixels, one alpha throughout",
         {{triangle(0, 0, black, 120, 120, 120)}, {triangle(16, 3, black, 120, 120, 120)}}},
        {"tinted, then black", {{triangle(0, 0, tint, 0, 200, 90)}, {triangle(0, 0, black, 0, 200, 90)}}},
        {"black, then tinted", {{triangle(0, 0, black, 0, 200, 90)}, {triangle(0, 0, tint, 0, 200, 90)}}},
        {"on one thread, then on three", {{triangle(0, 0, black, 0, 200, 90)}, {triangle(0, 0, black, 0, 200, 90), 3}}},
        {"on three threads, then on one", {{triangle(0, 0, tint, 0, 200, 90), 3}, {triangle(0, 0, tint, 0, 200, 90)}}},
        {"a draw kept whole, again once its memos are dropped", dropped},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<GXColor> colours[2];
        std::vector<uint32_t> depths[2];
        uint32_t counters[2][5] = {};
        for (const int way : {0, 3})
        {
            const int at = way == 0 ? 0 : 1;
            StartSpanWay(way);
            VertexColorStage();
            if (way == 3)
                PassOnStage(1);
            GXSetNumTevStages(way == 3 ? 2 : 1);
            GXSetBlendMode(GX_BM_BLEND, 4, 5, GX_LO_CLEAR);
            GXSetZMode(0, GX_ALWAYS, 0);
            GXClearPixMetric();
            for (const Shot& shot : c.shots)
            {
                GXHostSetThreads(shot.threads);
                Draw(shot.vertices.size() == 3 ? GX_TRIANGLES : shot.type, shot.vertices);
            }
            GXReadPixMetric(&counters[at][0], &counters[at][1], &counters[at][2], &counters[at][3], &counters[at][4],
                            nullptr);
            ReadFrame(colours[at], depths[at]);
        }
        GXHostSetWideSpans(true);
        GXHostSetWideSpanLoops(true);
        GXHostSetThreads(0);
        EXPECT_EQ(Differing(colours[0], colours[1]), 0u);
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(counters[0][k], counters[1][k]) << "counter " << k;
        EXPECT_GT(counters[1][4], 0u);
    }
}

TEST_F(GXDrawTest, AnAlphaRampDrawnAgainAfterAChangeToAnythingItReadsBlendsAsTheGeneralPath)
{
    // An overlay's quad (a vertex colour times a map of one colour, its
    // alphas rising across it, blended over) drawn again as it was blends
    // the runs kept for the whole draw. Each case draws it twice, then once
    // after one change to what the draw reads; each draw must blend as the
    // general path does, and the change must show.
    const std::vector<uint8_t> whiteBytes = Encode(std::vector<uint8_t>(8 * 8 * 4, 255), 8, 8, GX_TF_RGBA8);
    std::vector<uint8_t> white = whiteBytes, red(8 * 8 * 4, 255);
    for (size_t i = 0; i < red.size(); i += 4)
        red[i + 1] = red[i + 2] = 0;
    red = Encode(red, 8, 8, GX_TF_RGBA8);
    GXHostRegisterMemory(white.data(), static_cast<uint32_t>(white.size()));
    GXHostRegisterMemory(red.data(), static_cast<uint32_t>(red.size()));
    const auto load = [](std::vector<uint8_t>& texels)
    {
        GXTexObj obj;
        GXInitTexObj(&obj, texels.data(), 8, 8, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, 0);
        GXInitTexObjLOD(&obj, GX_NEAR, GX_NEAR, 0, 0, 0, 0, 1, GX_ANISO_1);
        GXLoadTexObj(&obj, GX_TEXMAP0);
    };
    const GXColor tint{190, 40, 230, 0};
    const auto quad = [](GXColor colour, uint8_t inner, uint8_t outer, float dx, float dy)
    {
        GXColor c[4] = {colour, colour, colour, colour};
        c[0].a = c[3].a = inner, c[1].a = c[2].a = outer;
        return std::vector<Vertex>{{130.2f + dx, 60.7f + dy, -1, c[0], 0, 0},
                                   {600.4f + dx, 20.3f + dy, -1, c[1], 1, 0},
                                   {520.8f + dx, 430.1f + dy, -1, c[2], 1, 1},
                                   {90.6f + dx, 300.9f + dy, -1, c[3], 0, 1}};
    };
    const std::vector<Vertex> drawn = quad(tint, 0, 210, 0, 0);
    static const float moved[3][4] = {{1, 0, 0, 7}, {0, 1, 0, -5}, {0, 0, 1, 0}};
    static const float identity[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    static constexpr uint32_t kFourthSlot = 9; // matrix ids go in threes
    const auto light = [](GXColor colour)
    {
        GXLightObj obj;
        GXInitLightColor(&obj, colour);
        GXInitLightPos(&obj, 0, 0, 1.0e6f);
        GXLoadLightObjImm(&obj, GX_LIGHT0);
    };
    struct Case
    {
        const char* name;
        std::function<void()> before; // every draw of the case
        std::function<void()> change; // the last one's
        std::vector<Vertex> last;
    };
    const std::function<void()> none = [] {};
    const Case cases[] = {
        {"its alphas", none, none, quad(tint, 30, 150, 0, 0)},
        {"its place", none, none, quad(tint, 0, 210, 3, 1)},
        {"its colour", none, none, quad(GXColor{20, 220, 90, 0}, 0, 210, 0, 0)},
        {"the viewport", none, [] { GXSetViewport(10, 20, 600, 440, 0, 1); }, drawn},
        {"the scissor", none, [] { GXSetScissor(0, 0, 320, 400); }, drawn},
        {"the position matrix", none, [] { GXLoadPosMtxImm(moved, GX_PNMTX0); }, drawn},
        {"the current matrix", [] { GXLoadPosMtxImm(moved, kFourthSlot); }, [] { GXSetCurrentMtx(kFourthSlot); }, drawn},
        {"the projection", none,
         [] {
             const float m[4][4] = {{2.0f / 600, 0, 0, -1}, {0, -2.0f / 480, 0, 1}, {0, 0, -0.5f, -1}, {0, 0, 0, 1}};
             GXSetProjection(m, GX_ORTHOGRAPHIC);
         },
         drawn},
        {"the blend", none, [] { GXSetBlendMode(GX_BM_BLEND, 4, 1, GX_LO_CLEAR); }, drawn},
        {"the stage's scale", none, [] { GXSetTevColorOp(0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_2, 1, GX_TEVPREV); },
         drawn},
        {"the swap table", none, [] { GXSetTevSwapModeTable(0, GX_CH_BLUE, GX_CH_RED, GX_CH_GREEN, GX_CH_ALPHA); },
         drawn},
        {"a register the stage adds", none, [] { GXSetTevColor(GX_TEVREG0, GXColor{60, 0, 30, 0}); }, drawn},
        {"the map's bytes", none, [&] { std::fill(white.begin(), white.end(), uint8_t{140}); }, drawn},
        {"another map", none, [&] { load(red); }, drawn},
        {"the channel's material", none,
         [] {
             GXSetChanCtrl(GX_COLOR0A0, 0, GX_SRC_REG, GX_SRC_REG, 0, GX_DF_NONE, GX_AF_NONE);
             GXSetChanMatColor(GX_COLOR0A0, GXColor{200, 100, 50, 120});
         },
         drawn},
        {"a light the channel is lit by",
         [&] {
             light(GXColor{255, 255, 255, 255});
             GXSetChanCtrl(GX_COLOR0A0, 1, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT0, GX_DF_NONE, GX_AF_NONE);
             GXSetChanAmbColor(GX_COLOR0A0, GXColor{0, 0, 0, 0});
         },
         [&] { light(GXColor{120, 255, 60, 255}); }, drawn},
        {"the alpha compare", none, [] { GXSetAlphaCompare(GX_GREATER, 100, GX_AOP_AND, GX_ALWAYS, 0); }, drawn},
        {"colour updates", none, [] { GXSetColorUpdate(0); }, drawn},
        {"the cull mode", none, [] { GXSetCullMode(GX_CULL_ALL); }, drawn},
    };
    // A draw is kept whole where its rows are drawn on one thread.
    GXHostSetThreads(1);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The frame and the draw's state set up anew for each shot.
        const auto shot = [&](bool wide, bool changed)
        {
            GXHostSetWideSpans(true);
            GXSetViewport(0, 0, 640, 480, 0, 1);
            GXSetScissor(0, 0, 640, 480);
            Ortho();
            GXLoadPosMtxImm(identity, GX_PNMTX0);
            GXSetCurrentMtx(GX_PNMTX0);
            GXSetChanCtrl(GX_COLOR0A0, 0, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
            GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
            GXSetColorUpdate(1);
            GXSetCullMode(GX_CULL_NONE);
            GXSetTevSwapModeTable(0, GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA);
            GXSetTevSwapMode(0, 0, 0);
            GXSetTevColor(GX_TEVREG0, GXColor{0, 0, 0, 0});
            ColourRamp();
            white = whiteBytes;
            load(white);
            GXSetTevOrder(0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
            GXSetTevColorIn(0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_C0);
            GXSetTevAlphaIn(0, GX_CA_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO);
            GXSetTevColorOp(0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV);
            GXSetBlendMode(GX_BM_BLEND, 4, 5, GX_LO_CLEAR); // source alpha over
            c.before();
            if (changed)
                c.change();
            GXHostSetWideSpans(wide);
            Draw(GX_QUADS, changed ? c.last : drawn, true);
            GXHostSetWideSpans(true);
            std::vector<GXColor> colours;
            std::vector<uint32_t> depths;
            ReadFrame(colours, depths);
            return colours;
        };
        const std::vector<GXColor> general = shot(false, false);
        for (int time = 1; time <= 2; ++time)
            EXPECT_EQ(Differing(shot(true, false), general), 0u) << "drawn as it was, time " << time;
        const std::vector<GXColor> changed = shot(true, true);
        const std::vector<GXColor> changedGeneral = shot(false, true);
        EXPECT_EQ(Differing(changed, changedGeneral), 0u);
        EXPECT_GT(Differing(changedGeneral, general), 0u) << "the change does not show";
    }
    GXHostSetThreads(0);
    GXHostUnregisterMemory(white.data());
    GXHostUnregisterMemory(red.data());
}

TEST_F(GXDrawTest, AnOverlayDrawnAgainBlendsItsTrianglesRunsTogetherAsTheGeneralPath)
{
    // A draw kept whole blends its triangles' kept runs together, where the
    // triangles take one blend and one colour: runs that meet on a row (a
    // quad's two triangles, a fan's) share their bytes' steps. Each draw,
    // drawn three times over the frame, must blend as the general path does
    // every time: black and tinted (whose runs must keep each byte's
    // channel), rows crossed by several triangles, the frame's first and
    // last bytes, and triangles that overlap (a quad folded over, a
    // triangle twice in one draw), their pixels blended twice (not
    // together).
    const GXColor black{0, 0, 0, 0}, tint{190, 40, 230, 0};
    const auto quad = [](GXColor colour, float x0, float y0, float x1, float y1, uint8_t inner, uint8_t outer)
    {
        GXColor c[4] = {colour, colour, colour, colour};
        c[0].a = c[3].a = inner, c[1].a = c[2].a = outer;
        return std::vector<Vertex>{{x0, y0 + 3.3f, -1, c[0]}, {x1, y0, -1, c[1]}, {x1 - 7.1f, y1, -1, c[2]},
                                   {x0 + 2.6f, y1 - 1.7f, -1, c[3]}};
    };
    // A fan about (320, 240): its triangles meet on most rows.
    const auto fan = [](GXColor colour)
    {
        std::vector<Vertex> v{{320.4f, 240.6f, -1, GXColor{colour.r, colour.g, colour.b, 10}}};
        for (int k = 0; k <= 8; ++k)
        {
            const float angle = 6.2831853f * static_cast<float>(k) / 8;
            v.push_back(Vertex{320 + std::cos(angle) * 250.3f, 240 + std::sin(angle) * 190.7f, -1,
                               GXColor{colour.r, colour.g, colour.b, static_cast<uint8_t>(120 + 15 * k)}});
        }
        return v;
    };
    const std::vector<Vertex> once = {
        {40.3f, 30.6f, -1, GXColor{0, 0, 0, 0}}, {610.2f, 90.1f, -1, GXColor{0, 0, 0, 200}},
        {250.7f, 450.4f, -1, GXColor{0, 0, 0, 90}}};
    std::vector<Vertex> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    struct Case
    {
        const char* name;
        GXPrimitive type;
        std::vector<Vertex> vertices;
    };
    const Case cases[] = {
        {"a black quad", GX_QUADS, quad(black, 60.2f, 40.7f, 590.3f, 420.1f, 0, 230)},
        {"a tinted quad", GX_QUADS, quad(tint, 60.2f, 40.7f, 590.3f, 420.1f, 0, 230)},
        {"a black fan", GX_TRIANGLEFAN, fan(black)},
        {"a tinted fan", GX_TRIANGLEFAN, fan(tint)},
        {"a quad over the frame's first bytes", GX_QUADS, quad(tint, -5.0f, -5.0f, 70.4f, 33.2f, 40, 250)},
        {"a quad over the frame's last bytes", GX_QUADS, quad(black, 601.3f, 430.8f, 660.0f, 490.0f, 40, 250)},
        {"a narrow quad", GX_QUADS, quad(black, 300.2f, 100.4f, 318.9f, 380.6f, 0, 255)},
        {"a narrow quad folded over (its triangles overlap)", GX_QUADS,
         quad(black, 300.2f, 100.4f, 309.9f, 380.6f, 0, 255)},
        {"a triangle twice in one draw", GX_TRIANGLES, twice},
    };
    GXHostSetThreads(1);
    // Each case with the 64-byte lanes (where the processor has them) and
    // without.
    for (const bool widest : {true, false})
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(widest ? "64-byte lanes" : "32-byte lanes");
        GXHostSetWidestLanes(widest);
        const auto shot = [&](bool wide)
        {
            GXHostSetWideSpans(true);
            Ortho();
            ColourRamp();
            VertexColorStage();
            GXSetBlendMode(GX_BM_BLEND, 4, 5, GX_LO_CLEAR);
            GXSetZMode(0, GX_ALWAYS, 0);
            GXHostSetWideSpans(wide);
            Draw(c.type, c.vertices);
            GXHostSetWideSpans(true);
            std::vector<GXColor> colours;
            std::vector<uint32_t> depths;
            ReadFrame(colours, depths);
            return colours;
        };
        const std::vector<GXColor> general = shot(false);
        for (int time = 1; time <= 3; ++time)
            EXPECT_EQ(Differing(shot(true), general), 0u) << "time " << time;
        // The draw blended the frame.
        GXSetBlendMode(GX_BM_NONE, 1, 0, GX_LO_CLEAR);
        ColourRamp();
        std::vector<GXColor> bare;
        std::vector<uint32_t> depths;
        ReadFrame(bare, depths);
        EXPECT_GT(Differing(bare, general), 0u);
    }
    GXHostSetWidestLanes(true);
    GXHostSetThreads(0);
}

TEST_F(GXDrawTest, SpansWorkedOutInVectorLanesMatchThemPixelByPixel)
{
    // Depths and channel colours along a span are worked out several pixels
    // a step; switched off, one at a time. Colours and depths must be the
    // same byte for byte: w changing across the span (perspective) and fixed
    // (orthographic), the vertex colours through the channel stage and maps
    // repeated, clamped and mirrored through the texel stage, spans of one
    // pixel and up starting and ending on odd and even columns.
    std::vector<uint8_t> rgba(32 * 32 * 4);
    uint32_t seed = 4242;
    for (uint8_t& byte : rgba)
        byte = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
    std::vector<uint8_t> texels = Encode(rgba, 32, 32, GX_TF_RGBA8);
    std::vector<GXColor> colours[2];
    std::vector<uint32_t> depths[2];
    for (const bool wide : {true, false})
    {
        GXHostSetWideSpanLoops(wide);
        GXHostFillEfb(kBlack, 0xFFFFFF);
        GXSetZMode(1, GX_LEQUAL, 1);
        VertexColorStage();
        // Narrow triangles from 1 to 6 pixels across, at odd and even
        // columns, depth rising along them.
        for (int i = 0; i < 12; ++i)
        {
            const float x = 20.0f + 13.0f * static_cast<float>(i) + 0.5f * static_cast<float>(i % 2);
            const float width = 1.0f + static_cast<float>(i / 2);
            Draw(GX_TRIANGLES, {{x, 10, -0.1f, GXColor{250, 10, 10, 255}},
                                {x + width, 12, -1.9f, GXColor{10, 250, 10, 255}},
                                {x + 0.3f, 60, -1.0f, GXColor{10, 10, 250, 255}}});
        }
        // Through the frustum: a textured floor, then a fan of Gouraud
        // triangles over it, some of it behind.
        TexturedFloor(texels);
        // Walls clamping and mirroring the map, their coordinates reaching
        // past it on every side.
        LoadTexture(texels, 32, 32, GX_TF_RGBA8, GX_CLAMP, GX_MIRROR, GX_LINEAR);
        Draw(GX_QUADS,
             {{-3, -1, -2, kBlack, -0.7f, -1.3f}, {-3, 2, -2, kBlack, -0.7f, 2.2f}, {-3, 2, -12, kBlack, 1.6f, 2.2f},
              {-3, -1, -12, kBlack, 1.6f, -1.3f}},
             true);
        LoadTexture(texels, 32, 32, GX_TF_RGBA8, GX_MIRROR, GX_CLAMP, GX_LINEAR);
        Draw(GX_QUADS,
             {{3, -1, -12, kBlack, -2.1f, 1.4f}, {3, 2, -12, kBlack, -2.1f, -0.6f}, {3, 2, -2, kBlack, 0.9f, -0.6f},
              {3, -1, -2, kBlack, 0.9f, 1.4f}},
             true);
        VertexColorStage();
        std::vector<Vertex> fan = {{0, -0.5f, -4, GXColor{255, 255, 255, 255}}};
        for (int i = 0; i <= 24; ++i)
        {
            const float angle = 0.26f * static_cast<float>(i);
            fan.push_back(Vertex{3 * std::cos(angle), 2.5f * std::sin(angle) - 0.5f, -2 - 0.4f * static_cast<float>(i),
                                 GXColor{static_cast<uint8_t>(10 * i), 90, static_cast<uint8_t>(250 - 10 * i), 255}});
        }
        Draw(GX_TRIANGLEFAN, fan);
        Ortho();
        for (uint32_t y = 0; y < 480; ++y)
            for (uint32_t x = 0; x < 640; ++x)
            {
                colours[wide ? 0 : 1].push_back(Pixel(x, y));
                depths[wide ? 0 : 1].push_back(Depth(x, y));
            }
    }
    GXHostSetWideSpanLoops(true);
    size_t different = 0, drawn = 0;
    for (size_t i = 0; i < colours[0].size(); ++i)
    {
        different += !Near(colours[0][i], colours[1][i], 0) || depths[0][i] != depths[1][i];
        drawn += depths[0][i] != 0xFFFFFFu;
    }
    EXPECT_EQ(different, 0u);
    EXPECT_GT(drawn, 100000u);
}

TEST_F(GXDrawTest, ManyStagesWithAnIndirectMapAreTheSameThroughTheSpansLookUpsAndSampleBySample)
{
    // The general path's span looks its maps up once and filters and mixes
    // in vector lanes; switched off, each sample goes through the map's own
    // look-up and the stages one channel at a time. A water's six stages:
    // two repeated layers, a clamped map of no power of two shifted by an
    // indirect map, a point-sampled one, swapped texels and channel colours,
    // blended over a ramp at rising depths. The pixels must be the same
    // byte for byte.
    std::vector<StageMap> maps = {{8, 8, GX_TF_RGBA8, GX_REPEAT, GX_LINEAR, {}},
                                  {16, 8, GX_TF_RGBA8, GX_REPEAT, GX_LINEAR, {}},
                                  {12, 10, GX_TF_RGB565, GX_CLAMP, GX_LINEAR, {}},
                                  {8, 8, GX_TF_RGBA8, GX_REPEAT, GX_LINEAR, {}},
                                  {10, 6, GX_TF_RGBA8, GX_CLAMP, GX_NEAR, {}}};
    FillMaps(maps, 9090);
    const auto stage = [](uint32_t id, GXTexCoordID coord, GXTexMapID map, GXChannelID channel,
                          const GXTevColorArg (&colour)[4], GXTevAlphaArg alphaD, GXTevRegID out) {
        GXSetTevOrder(id, coord, map, channel);
        GXSetTevColorIn(id, colour[0], colour[1], colour[2], colour[3]);
        GXSetTevAlphaIn(id, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, alphaD);
        GXSetTevColorOp(id, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, out);
        GXSetTevAlphaOp(id, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV);
    };
    const GXTexCoordID second = static_cast<GXTexCoordID>(1);
    std::vector<GXColor> colours[2];
    std::vector<uint32_t> depths[2];
    for (const bool wide : {true, false})
    {
        GXHostSetWideSpans(wide);
        GXHostSetWideSpanLoops(wide);
        Ortho();
        GXSetNumTevStages(1);
        GXSetNumIndStages(0);
        GXSetBlendMode(GX_BM_NONE, 1, 0, GX_LO_CLEAR);
        ColourRamp(true);
        LoadMaps(maps);
        GXSetNumTexGens(2);
        GXSetTexCoordGen2(second, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, 0, GX_PTIDENTITY);
        GXSetNumIndStages(1);
        GXSetIndTexOrder(GX_INDTEXSTAGE0, GX_TEXCOORD0, GX_TEXMAP3);
        GXSetIndTexCoordScale(GX_INDTEXSTAGE0, GX_ITS_2, GX_ITS_2);
        const float offsets[2][3] = {{0.03f, 0, 0}, {0, 0.05f, 0}};
        GXSetIndTexMtx(GX_ITM_0, offsets, 0);
        GXSetTevSwapModeTable(1, GX_CH_RED, GX_CH_RED, GX_CH_RED, GX_CH_ALPHA);
        GXSetTevSwapModeTable(2, GX_CH_GREEN, GX_CH_BLUE, GX_CH_RED, GX_CH_ALPHA);
        GXSetNumTevStages(6);
        stage(0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC}, GX_CA_TEXA,
              GX_TEVPREV);
        stage(1, second, GX_TEXMAP1, GX_COLOR_NULL, {GX_CC_TEXC, GX_CC_CPREV, GX_CC_HALF, GX_CC_ZERO},
              GX_CA_APREV, GX_TEVREG0);
        GXSetTevSwapMode(1, 0, 2);
        stage(2, GX_TEXCOORD0, GX_TEXMAP2, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC},
              GX_CA_KONST, GX_TEVREG2);
        GXSetTevIndWarp(2, GX_INDTEXSTAGE0, 1, 0, GX_ITM_0);
        stage(3, GX_TEXCOORD0, GX_TEXMAP2, GX_COLOR0A0, {GX_CC_TEXC, GX_CC_C2, GX_CC_RASA, GX_CC_ZERO}, GX_CA_APREV,
              GX_TEVREG1);
        stage(4, second, GX_TEXMAP4, GX_COLOR0A0, {GX_CC_C1, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO}, GX_CA_APREV,
              GX_TEVPREV);
        GXSetTevIndWarp(4, GX_INDTEXSTAGE0, 1, 0, GX_ITM_0);
        GXSetTevSwapMode(4, 1, 0);
        stage(5, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0, {GX_CC_CPREV, GX_CC_C0, GX_CC_RASA, GX_CC_ZERO},
              GX_CA_RASA, GX_TEVPREV);
        GXSetBlendMode(GX_BM_BLEND, 4, 5, GX_LO_CLEAR); // over, by the source alpha
        GXSetZMode(1, GX_LEQUAL, 0);
        SpanQuads({GXColor{250, 10, 40, 200}, GXColor{20, 240, 90, 250}, GXColor{0, 30, 255, 140},
                   GXColor{200, 200, 0, 90}});
        ReadFrame(colours[wide ? 0 : 1], depths[wide ? 0 : 1]);
        PlainStages();
    }
    GXHostSetWideSpans(true);
    GXHostSetWideSpanLoops(true);
    size_t different = 0, changed = 0;
    for (size_t i = 0; i < colours[0].size(); ++i)
        different += !Near(colours[0][i], colours[1][i], 0) || depths[0][i] != depths[1][i];
    // The quads cover a good part of the frame.
    std::vector<GXColor> ramp;
    std::vector<uint32_t> rampDepths;
    Ortho();
    GXSetNumTevStages(1);
    GXSetBlendMode(GX_BM_NONE, 1, 0, GX_LO_CLEAR);
    ColourRamp(true);
    ReadFrame(ramp, rampDepths);
    for (size_t i = 0; i < ramp.size(); ++i)
        changed += !Near(ramp[i], colours[0][i], 0);
    EXPECT_EQ(different, 0u);
    EXPECT_GT(changed, 40000u);
}

TEST_F(GXDrawTest, StagesWorkedOutFourPixelsAStepMatchThePixelLoop)
{
    // Spans of the general path work several pixels a step through the whole
    // set-up (each pixel's w and colours, the coordinates, the indirect
    // offsets, each map's footprints and weights, the stages in lanes);
    // switched off, a pixel at a time; the water's steps go sixteen pixels
    // at a time in 64-byte lanes where the processor has them, eight with
    // those lanes turned off. Each set-up of the table is drawn over a ramp
    // at rising depths, straight on (w fixed) and in perspective, in spans
    // from one pixel wide: the colours, depths and pixel counters must be
    // the same byte for byte each way.
    std::vector<StageMap> maps = {
        {8, 8, GX_TF_RGBA8, GX_REPEAT, GX_LINEAR, {}},   {16, 8, GX_TF_RGBA8, GX_REPEAT, GX_LINEAR, {}},
        {12, 10, GX_TF_RGB565, GX_CLAMP, GX_LINEAR, {}}, {8, 8, GX_TF_RGBA8, GX_REPEAT, GX_LINEAR, {}},
        {10, 6, GX_TF_RGBA8, GX_CLAMP, GX_NEAR, {}},     {16, 16, GX_TF_RGBA8, GX_MIRROR, GX_LINEAR, {}},
        {14, 10, GX_TF_RGBA8, GX_CLAMP, GX_LINEAR, {}}};
    FillMaps(maps, 5151);
    // Stage id: its order, colour and alpha inputs, and both operations.
    struct Op
    {
        GXTevOp op = GX_TEV_ADD;
        GXTevBias bias = GX_TB_ZERO;
        GXTevScale scale = GX_CS_SCALE_1;
        uint8_t clamp = 1;
        GXTevRegID out = GX_TEVPREV;
    };
    const auto stage = [](uint32_t id, GXTexCoordID coord, GXTexMapID map, GXChannelID channel,
                          const GXTevColorArg (&colour)[4], const GXTevAlphaArg (&alpha)[4], Op colourOp = {},
                          Op alphaOp = {}) {
        GXSetTevOrder(id, coord, map, channel);
        GXSetTevColorIn(id, colour[0], colour[1], colour[2], colour[3]);
        GXSetTevAlphaIn(id, alpha[0], alpha[1], alpha[2], alpha[3]);
        GXSetTevColorOp(id, colourOp.op, colourOp.bias, colourOp.scale, colourOp.clamp, colourOp.out);
        GXSetTevAlphaOp(id, alphaOp.op, alphaOp.bias, alphaOp.scale, alphaOp.clamp, alphaOp.out);
    };
    const GXTexCoordID layer = static_cast<GXTexCoordID>(1), screen = static_cast<GXTexCoordID>(2),
                       sky = static_cast<GXTexCoordID>(3);
    using Stages = void (*)(decltype(stage)&);
    struct Case
    {
        const char* name;
        Stages stages;
        uint8_t blend[2]; // source and destination factors; none: no blend
        bool blends;
        bool early;       // depth compared before the stages
        uint8_t zUpdate;
        GXCompare z = GX_LEQUAL;
        void (*change)() = nullptr; // after the stages: one setting changed
    };
    // The game's water, whose shape of stages has steps of its own: the bump
    // map at the first layer's coordinates, the two layers (their q the
    // same), the frame behind shifted by the bump and faded by the vertex
    // alpha, the sky (a clamped map) shifted alike and mixed by the vertex
    // red through a swap table, the layers over it by the vertex alpha.
    // Changed in any one setting that shape is made of, the draw must not
    // take those steps: every change below must still match the pixel loop.
    const Stages water = [](decltype(stage)& set) {
        GXSetNumIndStages(1);
        GXSetIndTexOrder(GX_INDTEXSTAGE0, GX_TEXCOORD0, GX_TEXMAP3);
        GXSetIndTexCoordScale(GX_INDTEXSTAGE0, GX_ITS_2, GX_ITS_2);
        const float m[2][3] = {{0.39f, 0, 0}, {0, 0.39f, 0}};
        GXSetIndTexMtx(GX_ITM_0, m, 0);
        GXSetTevSwapModeTable(1, GX_CH_RED, GX_CH_RED, GX_CH_RED, GX_CH_ALPHA);
        const float layers[2][3][4] = {
            {{0.02f, 0.01f, 0.3f, 0.1f}, {-0.01f, 0.03f, 0.2f, 0.4f}, {0.001f, 0.002f, -0.2f, 0.6f}},
            {{-0.015f, 0.02f, 0.1f, 0.3f}, {0.025f, 0.005f, -0.3f, 0.2f}, {0.001f, 0.002f, -0.2f, 0.6f}}};
        const float skyward[3][4] = {{0.3f, -0.1f, 0.05f, 0.5f}, {0.04f, 0.35f, 0.1f, 0.5f}, {0, 0, -0.12f, 0.4f}};
        GXLoadTexMtxImm(layers[0], GX_TEXMTX0 + 6, GX_TG_MTX3x4);
        GXLoadTexMtxImm(layers[1], GX_TEXMTX0 + 9, GX_TG_MTX3x4);
        GXLoadTexMtxImm(skyward, GX_TEXMTX0 + 12, GX_TG_MTX3x4);
        GXSetNumTexGens(4);
        GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX3x4, GX_TG_POS, GX_TEXMTX0 + 6, 0, GX_PTIDENTITY);
        GXSetTexCoordGen2(layer, GX_TG_MTX3x4, GX_TG_POS, GX_TEXMTX0 + 9, 0, GX_PTIDENTITY);
        GXSetTexCoordGen2(sky, GX_TG_MTX3x4, GX_TG_POS, GX_TEXMTX0 + 12, 0, GX_PTIDENTITY);
        GXSetNumTevStages(6);
        set(0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC},
            {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA});
        set(1, layer, GX_TEXMAP1, GX_COLOR_NULL, {GX_CC_TEXC, GX_CC_CPREV, GX_CC_HALF, GX_CC_ZERO},
            {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV}, Op{.out = GX_TEVREG0});
        set(2, screen, GX_TEXMAP2, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC},
            {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST}, Op{.out = GX_TEVREG2});
        GXSetTevIndWarp(2, GX_INDTEXSTAGE0, 1, 0, GX_ITM_0);
        set(3, screen, GX_TEXMAP2, GX_COLOR0A0, {GX_CC_TEXC, GX_CC_C2, GX_CC_RASA, GX_CC_ZERO},
            {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV}, Op{.out = GX_TEVREG1});
        set(4, sky, GX_TEXMAP6, GX_COLOR0A0, {GX_CC_C1, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO},
            {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV});
        GXSetTevIndWarp(4, GX_INDTEXSTAGE0, 1, 0, GX_ITM_0);
        GXSetTevSwapMode(4, 1, 0);
        set(5, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0, {GX_CC_CPREV, GX_CC_C0, GX_CC_RASA, GX_CC_ZERO},
            {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST});
        for (uint32_t id = 0; id < 6; ++id)
            GXSetTevKAlphaSel(id, GX_TEV_KASEL_1);
    };
    const auto waterChanged = [water](const char* name, void (*change)()) {
        return Case{name, water, {4, 5}, true, true, 0, GX_LEQUAL, change};
    };
    const Case cases[] = {
        {"a water: two layers, the frame behind and the sky shifted by a bump map, projected coordinates",
         [](decltype(stage)& set) {
             GXSetNumIndStages(1);
             GXSetIndTexOrder(GX_INDTEXSTAGE0, GX_TEXCOORD0, GX_TEXMAP3);
             GXSetIndTexCoordScale(GX_INDTEXSTAGE0, GX_ITS_2, GX_ITS_2);
             const float m[2][3] = {{0.03f, 0, 0}, {0, 0.05f, 0}};
             GXSetIndTexMtx(GX_ITM_0, m, 0);
             GXSetTevSwapModeTable(1, GX_CH_RED, GX_CH_RED, GX_CH_RED, GX_CH_ALPHA);
             GXSetNumTevStages(6);
             set(0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC},
                 {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA});
             set(1, layer, GX_TEXMAP1, GX_COLOR_NULL, {GX_CC_TEXC, GX_CC_CPREV, GX_CC_HALF, GX_CC_ZERO},
                 {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV}, Op{.out = GX_TEVREG0});
             set(2, screen, GX_TEXMAP2, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC},
                 {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST}, Op{.out = GX_TEVREG2});
             GXSetTevIndWarp(2, GX_INDTEXSTAGE0, 1, 0, GX_ITM_0);
             set(3, screen, GX_TEXMAP2, GX_COLOR0A0, {GX_CC_TEXC, GX_CC_C2, GX_CC_RASA, GX_CC_ZERO},
                 {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV}, Op{.out = GX_TEVREG1});
             set(4, screen, GX_TEXMAP5, GX_COLOR0A0, {GX_CC_C1, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO},
                 {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV});
             GXSetTevIndWarp(4, GX_INDTEXSTAGE0, 1, 0, GX_ITM_0);
             GXSetTevSwapMode(4, 1, 0);
             set(5, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0, {GX_CC_CPREV, GX_CC_C0, GX_CC_RASA, GX_CC_ZERO},
                 {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA});
         },
         {4, 5}, true, true, 0},
        // Drawn right after the water: its stages' settings are worked out
        // once a draw, so none of the last draw's may be left over.
        {"the water again: its bump at a coordinate no stage reads, another matrix, swap table and constant",
         [](decltype(stage)& set) {
             GXSetNumIndStages(1);
             GXSetIndTexOrder(GX_INDTEXSTAGE0, layer, GX_TEXMAP5);
             GXSetIndTexCoordScale(GX_INDTEXSTAGE0, GX_ITS_1, GX_ITS_4);
             const float m[2][3] = {{0, 0.06f, -0.02f}, {0.04f, 0, 0.01f}};
             GXSetIndTexMtx(GX_ITM_1, m, 1);
             GXSetTevSwapModeTable(1, GX_CH_GREEN, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA);
             GXSetTevKColor(2, GXColor{90, 180, 20, 60});
             GXSetNumTevStages(6);
             set(0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC},
                 {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA});
             set(1, GX_TEXCOORD0, GX_TEXMAP1, GX_COLOR_NULL, {GX_CC_TEXC, GX_CC_CPREV, GX_CC_HALF, GX_CC_ZERO},
                 {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV}, Op{.out = GX_TEVREG0});
             set(2, screen, GX_TEXMAP2, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC},
                 {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST}, Op{.out = GX_TEVREG2});
             GXSetTevKAlphaSel(2, static_cast<GXTevKAlphaSel>(GX_TEV_KASEL_K0_A + 2));
             GXSetTevIndWarp(2, GX_INDTEXSTAGE0, 1, 0, GX_ITM_1);
             set(3, screen, GX_TEXMAP2, GX_COLOR0A0, {GX_CC_TEXC, GX_CC_C2, GX_CC_RASA, GX_CC_ZERO},
                 {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV}, Op{.out = GX_TEVREG1});
             GXSetTevSwapMode(3, 0, 1);
             set(4, screen, GX_TEXMAP4, GX_COLOR0A0, {GX_CC_C1, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO},
                 {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV});
             GXSetTevIndWarp(4, GX_INDTEXSTAGE0, 1, 0, GX_ITM_1);
             GXSetTevSwapMode(4, 1, 0);
             set(5, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0, {GX_CC_CPREV, GX_CC_C0, GX_CC_RASA, GX_CC_ZERO},
                 {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST});
             GXSetTevKAlphaSel(5, static_cast<GXTevKAlphaSel>(GX_TEV_KASEL_K0_A + 2));
         },
         {4, 5}, true, true, 0},
        {"two indirect stages: wrapped, scaled, added to the stage before, bump alphas read",
         [](decltype(stage)& set) {
             GXSetNumIndStages(2);
             GXSetIndTexOrder(GX_INDTEXSTAGE0, GX_TEXCOORD0, GX_TEXMAP3);
             GXSetIndTexCoordScale(GX_INDTEXSTAGE0, GX_ITS_2, GX_ITS_1);
             GXSetIndTexOrder(GX_INDTEXSTAGE1, layer, GX_TEXMAP5);
             GXSetIndTexCoordScale(GX_INDTEXSTAGE1, GX_ITS_1, GX_ITS_2);
             const float m0[2][3] = {{0.4f, -0.2f, 0.1f}, {0.15f, 0.3f, -0.25f}};
             const float m1[2][3] = {{-0.35f, 0.05f, 0.2f}, {0.1f, -0.45f, 0.3f}};
             GXSetIndTexMtx(GX_ITM_0, m0, 1);
             GXSetIndTexMtx(GX_ITM_1, m1, -2);
             GXSetNumTevStages(4);
             set(0, GX_TEXCOORD0, GX_TEXMAP0, GX_ALPHA_BUMP, {GX_CC_TEXC, GX_CC_RASC, GX_CC_HALF, GX_CC_ZERO},
                 {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA});
             GXSetTevIndirect(0, GX_INDTEXSTAGE0, GX_ITF_8, GX_ITB_STU, GX_ITM_0, GX_ITW_16, GX_ITW_0, 0, 0, GX_ITBA_S);
             set(1, layer, GX_TEXMAP4, GX_ALPHA_BUMPN, {GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASA, GX_CC_CPREV},
                 {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV});
             GXSetTevIndirect(1, GX_INDTEXSTAGE1, GX_ITF_5, GX_ITB_ST, GX_ITM_1, GX_ITW_OFF, GX_ITW_32, 1, 0, GX_ITBA_T);
             set(2, screen, GX_TEXMAP2, GX_COLOR0A0, {GX_CC_CPREV, GX_CC_TEXC, GX_CC_RASA, GX_CC_ZERO},
                 {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV});
             GXSetTevIndirect(2, GX_INDTEXSTAGE0, GX_ITF_4, GX_ITB_S, GX_ITM_1, GX_ITW_64, GX_ITW_OFF, 1, 0,
                              GX_ITBA_OFF);
             set(3, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0, {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV},
                 {GX_CA_ZERO, GX_CA_RASA, GX_CA_APREV, GX_CA_ZERO});
         },
         {1, 1}, true, false, 1},
        {"subtracted, biased, scaled and unclamped stages, constants, the alpha compared",
         [](decltype(stage)& set) {
             GXSetNumIndStages(0);
             GXSetTevKColor(0, GXColor{200, 30, 90, 170});
             GXSetTevKColorSel(1, GX_TEV_KCSEL_K0);
             GXSetTevKAlphaSel(1, GX_TEV_KASEL_K0_A);
             GXSetTevColor(GX_TEVREG1, GXColor{10, 250, 60, 40});
             GXSetNumTevStages(3);
             set(0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0, {GX_CC_TEXC, GX_CC_RASC, GX_CC_TEXA, GX_CC_C1},
                 {GX_CA_TEXA, GX_CA_RASA, GX_CA_TEXA, GX_CA_A1},
                 Op{GX_TEV_SUB, GX_TB_ADDHALF, GX_CS_SCALE_2, 0, GX_TEVREG0},
                 Op{GX_TEV_ADD, GX_TB_SUBHALF, GX_CS_SCALE_4, 0, GX_TEVREG0});
             set(1, screen, GX_TEXMAP5, GX_COLOR0A0, {GX_CC_C0, GX_CC_KONST, GX_CC_TEXC, GX_CC_RASC},
                 {GX_CA_A0, GX_CA_KONST, GX_CA_TEXA, GX_CA_ZERO}, Op{GX_TEV_ADD, GX_TB_SUBHALF, GX_CS_DIVIDE_2, 0},
                 Op{GX_TEV_SUB, GX_TB_ADDHALF, GX_CS_DIVIDE_2, 0});
             set(2, layer, GX_TEXMAP1, GX_COLOR0A0, {GX_CC_CPREV, GX_CC_A0, GX_CC_TEXC, GX_CC_ZERO},
                 {GX_CA_APREV, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO}, Op{.scale = GX_CS_SCALE_4});
             GXSetAlphaCompare(GX_GREATER, 60, GX_AOP_AND, GX_LESS, 230);
         },
         {0, 0}, false, true, 1},
        {"an opaque water: its last stage's alpha one, so the blend replaces; depths written where nearer or level",
         [](decltype(stage)& set) {
             GXSetNumIndStages(1);
             GXSetIndTexOrder(GX_INDTEXSTAGE0, layer, GX_TEXMAP3);
             GXSetIndTexCoordScale(GX_INDTEXSTAGE0, GX_ITS_1, GX_ITS_2);
             const float m[2][3] = {{0, 0.04f, 0}, {0.02f, 0, -0.03f}};
             GXSetIndTexMtx(GX_ITM_0, m, 1);
             GXSetNumTevStages(4);
             set(0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC},
                 {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA});
             set(1, screen, GX_TEXMAP2, GX_COLOR0A0, {GX_CC_CPREV, GX_CC_TEXC, GX_CC_RASA, GX_CC_ZERO},
                 {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV}, Op{.out = GX_TEVREG1});
             GXSetTevIndWarp(1, GX_INDTEXSTAGE0, 1, 0, GX_ITM_0);
             set(2, layer, GX_TEXMAP1, GX_COLOR0A0, {GX_CC_C1, GX_CC_TEXC, GX_CC_HALF, GX_CC_ZERO},
                 {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV});
             set(3, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0, {GX_CC_CPREV, GX_CC_RASC, GX_CC_ONE, GX_CC_ZERO},
                 {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST});
             GXSetTevKAlphaSel(3, GX_TEV_KASEL_1);
         },
         {4, 5}, true, true, 1, GX_GEQUAL},
        {"point-sampled and mirrored maps, swapped texels and colours, blended by colour",
         [](decltype(stage)& set) {
             GXSetNumIndStages(0);
             GXSetTevSwapModeTable(2, GX_CH_GREEN, GX_CH_BLUE, GX_CH_RED, GX_CH_ALPHA);
             GXSetTevSwapModeTable(3, GX_CH_ALPHA, GX_CH_RED, GX_CH_RED, GX_CH_GREEN);
             GXSetNumTevStages(2);
             set(0, GX_TEXCOORD0, GX_TEXMAP4, GX_COLOR0A0, {GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO},
                 {GX_CA_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO});
             GXSetTevSwapMode(0, 3, 2);
             set(1, screen, GX_TEXMAP5, GX_COLOR0A0, {GX_CC_CPREV, GX_CC_TEXC, GX_CC_RASA, GX_CC_ZERO},
                 {GX_CA_APREV, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA});
             GXSetTevSwapMode(1, 2, 3);
             GXSetAlphaCompare(GX_GEQUAL, 40, GX_AOP_OR, GX_NEVER, 0);
         },
         {2, 1}, true, false, 0},
        {"the water", water, {4, 5}, true, true, 0},
        waterChanged("the water, its last alpha a constant below one: blended",
                     [] {
                         GXSetTevKColor(0, GXColor{30, 60, 90, 100});
                         GXSetTevKAlphaSel(5, GX_TEV_KASEL_K0_A);
                     }),
        waterChanged("the water, the second layer's q its own",
                     [] {
                         const float second[3][4] = {
                             {-0.015f, 0.02f, 0.1f, 0.3f}, {0.025f, 0.005f, -0.3f, 0.2f}, {0.003f, 0.001f, -0.25f, 0.5f}};
                         GXLoadTexMtxImm(second, GX_TEXMTX0 + 9, GX_TG_MTX3x4);
                     }),
        waterChanged("the water, the layers weighed by one",
                     [] { GXSetTevColorIn(1, GX_CC_TEXC, GX_CC_CPREV, GX_CC_ONE, GX_CC_ZERO); }),
        waterChanged("the water, the frame behind faded by the vertex colour",
                     [] { GXSetTevColorIn(3, GX_CC_TEXC, GX_CC_C2, GX_CC_RASC, GX_CC_ZERO); }),
        waterChanged("the water, its alpha the vertex alpha",
                     [] { GXSetTevAlphaIn(5, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA); }),
        waterChanged("the water, the frame behind into another register",
                     [] { GXSetTevColorOp(2, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVREG1); }),
        waterChanged("the water, the layers' alpha to a register",
                     [] { GXSetTevAlphaOp(1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVREG2); }),
        waterChanged("the water, the sky mixed by the vertex green",
                     [] { GXSetTevSwapModeTable(1, GX_CH_GREEN, GX_CH_GREEN, GX_CH_GREEN, GX_CH_ALPHA); }),
        waterChanged("the water, the first layer's texels swapped",
                     [] {
                         GXSetTevSwapModeTable(2, GX_CH_GREEN, GX_CH_BLUE, GX_CH_RED, GX_CH_ALPHA);
                         GXSetTevSwapMode(0, 0, 2);
                     }),
        waterChanged("the water, the frame behind scaled by two",
                     [] { GXSetTevColorOp(2, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_2, 1, GX_TEVREG2); }),
        waterChanged("the water, the frame behind less half",
                     [] { GXSetTevColorOp(2, GX_TEV_ADD, GX_TB_SUBHALF, GX_CS_SCALE_1, 1, GX_TEVREG2); }),
        waterChanged("the water, the fade subtracted",
                     [] { GXSetTevColorOp(3, GX_TEV_SUB, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVREG1); }),
        waterChanged("the water, the sky's mix unclamped",
                     [] { GXSetTevColorOp(4, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 0, GX_TEVPREV); }),
        waterChanged("the water, the sky at the screen's coordinates",
                     [] { GXSetTevOrder(4, screen, GX_TEXMAP6, GX_COLOR0A0); }),
        waterChanged("the water, the sky a repeating map",
                     [] { GXSetTevOrder(4, sky, GX_TEXMAP1, GX_COLOR0A0); }),
        waterChanged("the water, the sky point-sampled",
                     [] { GXSetTevOrder(4, sky, GX_TEXMAP4, GX_COLOR0A0); }),
        waterChanged("the water, the fade's frame a map of powers of two",
                     [] { GXSetTevOrder(3, screen, GX_TEXMAP5, GX_COLOR0A0); }),
        waterChanged("the water, the fade's frame shifted too",
                     [] { GXSetTevIndWarp(3, GX_INDTEXSTAGE0, 1, 0, GX_ITM_0); }),
        waterChanged("the water, the offsets turned",
                     [] {
                         const float m[2][3] = {{0.39f, 0.1f, 0}, {0, 0.39f, 0}};
                         GXSetIndTexMtx(GX_ITM_0, m, 0);
                     }),
        waterChanged("the water, the frame behind's offsets five bits, biased along s",
                     [] {
                         GXSetTevIndirect(2, GX_INDTEXSTAGE0, GX_ITF_5, GX_ITB_S, GX_ITM_0, GX_ITW_OFF, GX_ITW_OFF, 0, 0,
                                          GX_ITBA_OFF);
                     }),
        waterChanged("the water, the sky's coordinate wrapped",
                     [] {
                         GXSetTevIndirect(4, GX_INDTEXSTAGE0, GX_ITF_8, GX_ITB_STU, GX_ITM_0, GX_ITW_16, GX_ITW_OFF, 0,
                                          0, GX_ITBA_OFF);
                     }),
        waterChanged("the water, the bump at the second layer's coordinates",
                     [] { GXSetIndTexOrder(GX_INDTEXSTAGE0, layer, GX_TEXMAP3); }),
        waterChanged("the water, the bump point-sampled",
                     [] { GXSetIndTexOrder(GX_INDTEXSTAGE0, GX_TEXCOORD0, GX_TEXMAP4); }),
        // Still the water's shape: each repeating map's sizes its own.
        waterChanged("the water, the bump map as wide as the second layer, that layer square",
                     [] {
                         GXSetIndTexOrder(GX_INDTEXSTAGE0, GX_TEXCOORD0, GX_TEXMAP1);
                         GXSetTevOrder(1, static_cast<GXTexCoordID>(1), GX_TEXMAP3, GX_COLOR_NULL);
                     }),
        waterChanged("the water, its last stage reading no channel",
                     [] { GXSetTevOrder(5, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL); }),
        waterChanged("the water, a seventh stage passing it on",
                     [] {
                         GXSetNumTevStages(7);
                         GXSetTevOrder(6, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
                         GXSetTevColorIn(6, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV);
                         GXSetTevAlphaIn(6, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA);
                         GXSetTevColorOp(6, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV);
                         GXSetTevAlphaOp(6, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV);
                     }),
        waterChanged("the water, a second indirect stage",
                     [] {
                         GXSetNumIndStages(2);
                         GXSetIndTexOrder(GX_INDTEXSTAGE1, GX_TEXCOORD0, GX_TEXMAP0);
                         GXSetIndTexCoordScale(GX_INDTEXSTAGE1, GX_ITS_1, GX_ITS_1);
                     }),
    };
    for (const Case& c : cases)
    {

        SCOPED_TRACE(c.name);
        // Runs: the pixel loop, the spans, the spans without 64-byte lanes.
        std::vector<GXColor> colours[3];
        std::vector<uint32_t> depths[3];
        uint32_t counters[3][5] = {};
        for (int run = 0; run < 3; ++run)
        {
            GXHostSetWideSpans(run != 0);
            GXHostSetWideSpanLoops(run != 0);
            GXHostSetWidestLanes(run != 2);
            Ortho();
            GXSetNumTevStages(1);
            GXSetNumIndStages(0);
            GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
            GXSetZCompLoc(1);
            ColourRamp(true);
            LoadMaps(maps);
            // The layer: the map's coordinates turned and stretched; the
            // screen: projected from the positions, q varying with depth.
            const float turned[3][4] = {{1.3f, 0.6f, 0, 0.2f}, {-0.5f, 1.7f, 0, 0.1f}, {0, 0, 1, 0}};
            const float projected[3][4] = {{0.35f, 0.05f, 0.1f, 0.5f}, {0.02f, -0.3f, 0.08f, 0.5f}, {0, 0, -0.1f, 0.5f}};
            GXLoadTexMtxImm(turned, GX_TEXMTX0, GX_TG_MTX2x4);
            GXLoadTexMtxImm(projected, GX_TEXMTX0 + 3, GX_TG_MTX3x4);
            GXSetNumTexGens(3);
            GXSetTexCoordGen2(layer, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX0, 0, GX_PTIDENTITY);
            GXSetTexCoordGen2(screen, GX_TG_MTX3x4, GX_TG_POS, GX_TEXMTX0 + 3, 0, GX_PTIDENTITY);
            c.stages(stage);
            if (c.change)
                c.change();
            GXSetZCompLoc(c.early ? 1 : 0);
            if (c.blends)
                GXSetBlendMode(GX_BM_BLEND, c.blend[0], c.blend[1], GX_LO_CLEAR);
            GXSetZMode(1, c.z, c.zUpdate);
            GXClearPixMetric();
            SpanQuads({GXColor{250, 10, 40, 200}, GXColor{20, 240, 90, 250}, GXColor{0, 30, 255, 140},
                       GXColor{200, 200, 0, 90}});
            GXReadPixMetric(&counters[run][0], &counters[run][1], &counters[run][2], &counters[run][3],
                            &counters[run][4], nullptr);
            ReadFrame(colours[run], depths[run]);
            PlainStages();
        }
        GXHostSetWideSpans(true);
        GXHostSetWideSpanLoops(true);
        GXHostSetWidestLanes(true);
        for (int run = 1; run < 3; ++run)
        {
            SCOPED_TRACE(run == 1 ? "the spans" : "the spans without 64-byte lanes");
            size_t different = 0;
            for (size_t i = 0; i < colours[0].size(); ++i)
                different += !Near(colours[0][i], colours[run][i], 0) || depths[0][i] != depths[run][i];
            EXPECT_EQ(different, 0u);
            for (int k = 0; k < 5; ++k)
                EXPECT_EQ(counters[0][k], counters[run][k]) << "counter " << k;
        }
        // The draw shows: the quads change a good part of the ramp.
        std::vector<GXColor> ramp;
        std::vector<uint32_t> rampDepths;
        Ortho();
        GXSetNumTevStages(1);
        GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
        GXSetZCompLoc(1);
        ColourRamp(true);
        ReadFrame(ramp, rampDepths);
        size_t changed = 0;
        for (size_t i = 0; i < ramp.size(); ++i)
            changed += !Near(ramp[i], colours[0][i], 0);
        EXPECT_GT(changed, 30000u);
    }
}

TEST_F(GXDrawTest, AFrameDrawnOnSeveralThreadsIsTheFrameDrawnOnOne)
{
    // Rows are shared out among the drawing threads; each pixel is still
    // drawn by one of them in the order sent. Colours, depths and the pixel
    // counters must not depend on how many there are.
    struct Frame
    {
        std::vector<GXColor> colors;
        std::vector<uint32_t> depths;
        uint32_t counters[5] = {};
    };
    std::vector<uint8_t> rgba(32 * 32 * 4);
    uint32_t seed = 99;
    for (uint8_t& byte : rgba)
        byte = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
    std::vector<uint8_t> texels = Encode(rgba, 32, 32, GX_TF_RGBA8);
    Frame frames[2];
    const int threadCounts[2] = {1, 3};
    for (int run = 0; run < 2; ++run)
    {
        GXHostSetThreads(threadCounts[run]);
        GXClearPixMetric();
        Ortho();
        GXSetZMode(1, GX_ALWAYS, 1);
        GXSetBlendMode(GX_BM_NONE, 1, 0, GX_LO_CLEAR);
        VertexColorStage();
        Draw(GX_QUADS, {{0, 0, -0.2f, GXColor{20, 200, 90, 255}},
                        {640, 0, -1.8f, GXColor{240, 30, 10, 255}},
                        {640, 480, -1.8f, GXColor{0, 60, 250, 255}},
                        {0, 480, -0.2f, GXColor{120, 120, 120, 255}}});
        // A textured floor through the texel stage, then a fan of Gouraud
        // triangles blended over it through the general path, each across
        // many bands of rows.
        GXSetZMode(1, GX_LEQUAL, 1);
        TexturedFloor(texels);
        VertexColorStage();
        GXSetBlendMode(GX_BM_BLEND, 4, 5, GX_LO_CLEAR);
        std::vector<Vertex> fan = {{0, 0, -4, GXColor{255, 255, 255, 128}}};
        for (int i = 0; i <= 24; ++i)
        {
            const float angle = 0.26f * static_cast<float>(i);
            fan.push_back(Vertex{3 * std::cos(angle), 2.5f * std::sin(angle), -4 - 0.1f * static_cast<float>(i),
                                 GXColor{static_cast<uint8_t>(10 * i), 90, static_cast<uint8_t>(250 - 10 * i),
                                         static_cast<uint8_t>(40 + 8 * i)}});
        }
        Draw(GX_TRIANGLEFAN, fan);
        GXReadPixMetric(&frames[run].counters[0], &frames[run].counters[1], &frames[run].counters[2],
                        &frames[run].counters[3], &frames[run].counters[4], nullptr);
        for (uint32_t y = 0; y < 480; ++y)
            for (uint32_t x = 0; x < 640; ++x)
            {
                frames[run].colors.push_back(Pixel(x, y));
                frames[run].depths.push_back(Depth(x, y));
            }
        GXSetBlendMode(GX_BM_NONE, 1, 0, GX_LO_CLEAR);
    }
    GXHostSetThreads(0);
    size_t differing = 0;
    for (size_t i = 0; i < frames[0].colors.size(); ++i)
        differing += !Near(frames[0].colors[i], frames[1].colors[i], 0) || frames[0].depths[i] != frames[1].depths[i];
    EXPECT_EQ(differing, 0u);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(frames[0].counters[k], frames[1].counters[k]) << "counter " << k;
    EXPECT_GT(frames[0].counters[4], 640u * 480u);
}

namespace {

TEST_F(GXDrawTest, APointSpriteSpansItsTextureOnlyOnCoordinatesWithOffsetsEnabled)
{
    // A 2 x 2 texture of four grey levels on a 16-pixel point at (100, 100).
    std::vector<uint8_t> rgba(2 * 2 * 4);
    const uint8_t levels[4] = {40, 100, 160, 220};
    for (int i = 0; i < 4; ++i)
        std::memset(&rgba[static_cast<size_t>(i) * 4], levels[i], 4);
    std::vector<uint8_t> texels = Encode(rgba, 2, 2, GX_TF_I8);
    LoadTexture(texels, 2, 2, GX_TF_I8, GX_CLAMP, GX_CLAMP);
    TextureStage();
    GXSetPointSize(16 * 6, GX_TO_ONE);
    const GXColor white{255, 255, 255, 255};
    const uint32_t corners[4][2] = {{94, 94}, {105, 94}, {94, 105}, {105, 105}};

    GXEnableTexOffsets(GX_TEXCOORD0, 0, 1);
    EXPECT_TRUE(GXHostGetState().pointTexOffsetEnabled[0]);
    EXPECT_FALSE(GXHostGetState().lineTexOffsetEnabled[0]);
    Draw(GX_POINTS, {{100.0f, 100.0f, -1.0f, white, 0.0f, 0.0f}}, true);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Pixel(corners[i][0], corners[i][1]).r, levels[i]) << "offsets on, quarter " << i;

    GXEnableTexOffsets(GX_TEXCOORD0, 0, 0);
    EXPECT_FALSE(GXHostGetState().pointTexOffsetEnabled[0]);
    Draw(GX_POINTS, {{100.0f, 100.0f, -1.0f, white, 0.0f, 0.0f}}, true);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Pixel(corners[i][0], corners[i][1]).r, levels[0]) << "offsets off, quarter " << i;
}

} // namespace
