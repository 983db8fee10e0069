// The software pipe's drawing tests' fixture: the pipe reset and set up for
// small scenes, the draws and stages the tests build them from, and reads of
// the frame buffer's pixels. One type for every test file of the pipe's
// drawing (GXDrawTest.cpp, GXCopyTest.cpp, GXSpanTest.cpp, GXLanesTest.cpp).
#pragma once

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
#include <string>
#include <utility>
#include <vector>

struct Vertex
{
    float x, y, z;
    GXColor color;
    float s = 0, t = 0;
};

inline GXColor Pixel(uint32_t x, uint32_t y)
{
    GXColor c{};
    GXHostReadEfb(x, y, &c, nullptr);
    return c;
}

inline uint32_t Depth(uint32_t x, uint32_t y)
{
    uint32_t z = 0;
    GXHostReadEfb(x, y, nullptr, &z);
    return z;
}

inline bool Near(GXColor a, GXColor b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

inline std::string Describe(GXColor c)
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
