// The software pipe's comparison ops and indirect stages, by their pixels.

#include "Console/GX/GX.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

GXColor PixelAt(uint32_t x, uint32_t y)
{
    GXColor c{};
    GXHostReadEfb(x, y, &c, nullptr);
    return c;
}

std::string Text(GXColor c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

bool Same(GXColor a, GXColor b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// The frame buffer's first rows, pixel by pixel.
std::vector<GXColor> Rows(uint32_t rows)
{
    std::vector<GXColor> pixels;
    for (uint32_t y = 0; y < rows; ++y)
        for (uint32_t x = 0; x < 640; ++x)
            pixels.push_back(PixelAt(x, y));
    return pixels;
}

// Pixels of two reads of the same rows that differ.
size_t Differing(const std::vector<GXColor>& a, const std::vector<GXColor>& b)
{
    size_t differing = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        differing += !Same(a[i], b[i]);
    return differing;
}

class GXTevStagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GXHostReset();
        GXInit(fifo.data(), static_cast<uint32_t>(fifo.size()));
        const float identity[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
        GXLoadPosMtxImm(identity, GX_PNMTX0);
        GXSetCurrentMtx(GX_PNMTX0);
        const float ortho[4][4] = {{2.0f / 640, 0, 0, -1}, {0, -2.0f / 480, 0, 1}, {0, 0, -0.5f, -1}, {0, 0, 0, 1}};
        GXSetProjection(ortho, GX_ORTHOGRAPHIC);
        GXSetViewport(0, 0, 640, 480, 0, 1);
        GXSetScissor(0, 0, 640, 480);
        GXSetCullMode(GX_CULL_NONE);
        GXSetZMode(0, GX_ALWAYS, 0);
        GXSetNumChans(0);
        GXSetNumTexGens(1);
        GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, 0, GX_PTIDENTITY);
        GXSetNumTevStages(1);
        TexelStage(0);
    }
    void TearDown() override
    {
        GXHostSetMapSpans(true);
        GXHostSetWidestLanes(true);
        GXHostReset();
    }

    // Stage i shows the texel of map i read through coordinate 0.
    static void TexelStage(uint32_t stage, GXTexMapID map = GX_TEXMAP0)
    {
        GXSetTevOrder(stage, GX_TEXCOORD0, map, GX_COLOR_NULL);
        GXSetTevColorIn(stage, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
        GXSetTevAlphaIn(stage, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
        GXSetTevColorOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV);
        GXSetTevAlphaOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV);
    }

    // A bright pass's stages: map 0's texel through coordinate 0 kept where
    // above the threshold, then squared three times; the alpha the texel's,
    // then kept.
    static void BrightPassStages(GXColor threshold)
    {
        GXSetNumTevStages(4);
        GXSetTevOrder(0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
        for (uint32_t stage = 1; stage < 4; ++stage)
            GXSetTevOrder(stage, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
        GXSetTevColor(GX_TEVREG0, threshold);
        GXSetTevColorIn(0, GX_CC_TEXC, GX_CC_C0, GX_CC_TEXC, GX_CC_ZERO);
        GXSetTevColorOp(0, GX_TEV_COMP_RGB8_GT, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV);
        for (uint32_t stage = 1; stage < 4; ++stage)
        {
            GXSetTevColorIn(stage, GX_CC_ZERO, GX_CC_CPREV, GX_CC_CPREV, GX_CC_ZERO);
            GXSetTevColorOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV);
        }
        GXSetTevAlphaIn(0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
        for (uint32_t stage = 1; stage < 4; ++stage)
            GXSetTevAlphaIn(stage, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
        for (uint32_t stage = 0; stage < 4; ++stage)
            GXSetTevAlphaOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV);
    }

    // An RGBA8 texture of w x h texels given row by row, point sampled.
    void Load(std::vector<uint8_t>& memory, const std::vector<GXColor>& texels, uint16_t w, uint16_t h, GXTexMapID map,
              GXTexWrapMode wrap = GX_REPEAT)
    {
        std::vector<uint8_t> rgba;
        for (const GXColor& c : texels)
            rgba.insert(rgba.end(), {c.r, c.g, c.b, c.a});
        memory.assign(GXGetTexBufferSize(w, h, GX_TF_RGBA8, 0, 0), 0);
        ASSERT_TRUE(GXHostEncodeTexture(rgba.data(), w, h, GX_TF_RGBA8, memory.data(),
                                        static_cast<uint32_t>(memory.size())));
        GXHostRegisterMemory(memory.data(), static_cast<uint32_t>(memory.size()));
        GXTexObj obj;
        GXInitTexObj(&obj, memory.data(), w, h, GX_TF_RGBA8, wrap, wrap, 0);
        GXInitTexObjLOD(&obj, GX_NEAR, GX_NEAR, 0, 0, 0, 0, 0, GX_ANISO_1);
        GXLoadTexObj(&obj, map);
    }

    // An I8 map of w x h texels in memory the test owns (registered with
    // the pipe), texel i of level `level(i)`, or i x 97 mod `modulus`.
    template <class Level>
    static void GreyMap(std::vector<uint8_t>& memory, uint16_t w, uint16_t h, Level level)
    {
        std::vector<uint8_t> rgba;
        for (int i = 0; i < w * h; ++i)
        {
            const auto v = static_cast<uint8_t>(level(i));
            rgba.insert(rgba.end(), {v, v, v, 255});
        }
        memory.assign(GXGetTexBufferSize(w, h, GX_TF_I8, 0, 0), 0);
        ASSERT_TRUE(GXHostEncodeTexture(rgba.data(), w, h, GX_TF_I8, memory.data(),
                                        static_cast<uint32_t>(memory.size())));
        GXHostRegisterMemory(memory.data(), static_cast<uint32_t>(memory.size()));
    }
    static void GreyMap(std::vector<uint8_t>& memory, uint16_t w, uint16_t h, int modulus)
    {
        GreyMap(memory, w, h, [modulus](int i) { return i * 97 % modulus; });
    }

    // GreyMap's map loaded into map 0, clamped (or as `wrap` says) and
    // bilinear.
    template <class Level>
    static void LoadGreyMap(std::vector<uint8_t>& memory, uint16_t w, uint16_t h, Level level,
                            GXTexWrapMode wrap = GX_CLAMP)
    {
        GreyMap(memory, w, h, level);
        GXTexObj obj;
        GXInitTexObj(&obj, memory.data(), w, h, GX_TF_I8, wrap, wrap, 0);
        GXInitTexObjLOD(&obj, GX_LINEAR, GX_LINEAR, 0, 0, 0, 0, 0, GX_ANISO_1);
        GXLoadTexObj(&obj, GX_TEXMAP0);
    }

    // A w x h quad at the origin with coordinates 0..1; t the same down the
    // quad when given.
    static void Quad(float w, float h, std::optional<float> t = std::nullopt)
    {
        GXClearVtxDesc();
        GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
        GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
        GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
        GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
        GXBegin(GX_QUADS, GX_VTXFMT1, 4);
        const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (const auto& c : corners)
        {
            GXPosition3f32(c[0] * w, c[1] * h, -1);
            GXTexCoord2f32(c[0], t.value_or(c[1]));
        }
        GXEnd();
    }

    // Stage 0: map 0's texel x K0; stage 1: + the second map's texel x K1,
    // read through coordinate 1. The alpha map 0's (onto which stage 1
    // passes it on), or each stage's constant.
    static void TwoProducts(GXTexMapID second, bool texelAlpha)
    {
        GXSetNumTexGens(2);
        GXSetTexCoordGen2(static_cast<GXTexCoordID>(GX_TEXCOORD0 + 1), GX_TG_MTX2x4,
                          static_cast<GXTexGenSrc>(GX_TG_TEX0 + 1), GX_IDENTITY, 0, GX_PTIDENTITY);
        GXSetNumTevStages(2);
        GXSetTevKColor(0, GXColor{200, 120, 255, 255});
        GXSetTevKColor(1, GXColor{90, 255, 40, 255});
        for (uint32_t stage = 0; stage < 2; ++stage)
        {
            GXSetTevKColorSel(stage, static_cast<GXTevKColorSel>(GX_TEV_KCSEL_K0 + stage));
            GXSetTevOrder(stage, static_cast<GXTexCoordID>(GX_TEXCOORD0 + stage), stage == 0 ? GX_TEXMAP0 : second,
                          GX_COLOR_NULL);
            GXSetTevColorIn(stage, GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, stage == 0 ? GX_CC_ZERO : GX_CC_CPREV);
            GXSetTevColorOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV);
            GXSetTevAlphaIn(stage, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO,
                            !texelAlpha ? GX_CA_KONST : stage == 0 ? GX_CA_TEXA : GX_CA_APREV);
            GXSetTevAlphaOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV);
        }
    }

    // A quad by its corners' positions and two coordinate sets (x, y, s0,
    // t0, s1, t1 a corner).
    static void QuadOfTwoSets(const float (&corners)[4][6])
    {
        GXClearVtxDesc();
        GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
        GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
        GXSetVtxDesc(static_cast<GXAttr>(GX_VA_TEX0 + 1), GX_DIRECT);
        GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
        GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
        GXSetVtxAttrFmt(GX_VTXFMT1, static_cast<GXAttr>(GX_VA_TEX0 + 1), GX_TEX_ST, GX_F32, 0);
        GXBegin(GX_QUADS, GX_VTXFMT1, 4);
        for (const auto& c : corners)
        {
            GXPosition3f32(c[0], c[1], -1);
            GXTexCoord2f32(c[2], c[3]);
            GXTexCoord2f32(c[4], c[5]);
        }
        GXEnd();
    }

    // body() with the steps' 64-byte lanes on (where the processor has
    // them), then off.
    template <class Body>
    static void WithAndWithoutWidestLanes(Body&& body)
    {
        for (const bool widest : {true, false})
        {
            SCOPED_TRACE(widest ? "64-byte lanes" : "no 64-byte lanes");
            GXHostSetWidestLanes(widest);
            body();
        }
        GXHostSetWidestLanes(true);
    }

    // The frame's first rows after draw() over a cleared frame, with the
    // maps' spans (frames[0]) and pixel by pixel (frames[1]). The spans are
    // drawn with 64-byte lanes and without: both give frames[0].
    template <class Draw>
    static void BothWays(uint32_t rows, std::vector<GXColor> (&frames)[2], Draw&& draw)
    {
        std::vector<GXColor> narrower;
        for (int way = 0; way < 3; ++way)
        {
            GXHostSetMapSpans(way != 2);
            GXHostSetWidestLanes(way == 0);
            GXHostFillEfb(GXColor{40, 50, 60, 255}, 0xFFFFFF);
            draw();
            (way == 1 ? narrower : frames[way / 2]) = Rows(rows);
        }
        GXHostSetMapSpans(true);
        GXHostSetWidestLanes(true);
        EXPECT_EQ(Differing(narrower, frames[0]), 0u) << "the spans without 64-byte lanes";
    }

    static void SpansAndPixels(const float (&corners)[4][6], uint32_t rows, std::vector<GXColor> (&frames)[2])
    {
        BothWays(rows, frames, [&] { QuadOfTwoSets(corners); });
    }

    std::vector<uint8_t> fifo = std::vector<uint8_t>(4096);
};

// ---- Comparisons ------------------------------------------------------------------------

TEST_F(GXTevStagesTest, AComparisonKeepsCWhereItHoldsAndAddsNothingElsewhere)
{
    // Exact: out = d + (texel op register ? texel : 0). The texture's left
    // half holds the texel that passes, the right half the one that fails.
    struct Case
    {
        const char* name;
        GXTevOp op;
        GXColor reg;
        GXColor pass, fail;
        GXColor passOut, failOut; // failOut: what a per-channel op leaves
    };
    const Case cases[] = {
        {"RGB8 greater, channel by channel", GX_TEV_COMP_RGB8_GT, {100, 100, 100, 255}, {200, 101, 255, 255},
         {100, 90, 101, 255}, {200, 101, 255}, {0, 0, 101}},
        {"RGB8 equal", GX_TEV_COMP_RGB8_EQ, {100, 50, 0, 255}, {100, 50, 0, 255}, {100, 51, 1, 255}, {100, 50, 0},
         {100, 0, 0}},
        {"R8 greater decides by red for all", GX_TEV_COMP_R8_GT, {100, 255, 255, 255}, {101, 7, 9, 255},
         {100, 255, 255, 255}, {101, 7, 9}, {0, 0, 0}},
        {"GR16 greater: green outranks red", GX_TEV_COMP_GR16_GT, {0, 100, 0, 255}, {0, 101, 0, 255},
         {255, 99, 40, 255}, {0, 101, 0}, {0, 0, 0}},
        {"GR16 equal ignores blue", GX_TEV_COMP_GR16_EQ, {3, 4, 0, 255}, {3, 4, 200, 255}, {3, 5, 0, 255},
         {3, 4, 200}, {0, 0, 0}},
        {"BGR24 equal", GX_TEV_COMP_BGR24_EQ, {1, 2, 3, 255}, {1, 2, 3, 255}, {1, 2, 4, 255}, {1, 2, 3}, {0, 0, 0}},
        {"BGR24 greater: blue outranks the rest", GX_TEV_COMP_BGR24_GT, {255, 255, 9, 255}, {0, 0, 10, 255},
         {255, 255, 9, 255}, {0, 0, 10}, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GXHostFillEfb(GXColor{7, 7, 7, 255}, 0xFFFFFF);
        std::vector<uint8_t> memory;
        Load(memory, {c.pass, c.pass, c.fail, c.fail}, 4, 1, GX_TEXMAP0, GX_CLAMP);
        GXSetTevColor(GX_TEVREG0, c.reg);
        GXSetTevColorIn(0, GX_CC_TEXC, GX_CC_C0, GX_CC_TEXC, GX_CC_ZERO);
        GXSetTevColorOp(0, c.op, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV);
        Quad(16, 4);
        EXPECT_TRUE(Same(PixelAt(2, 1), c.passOut)) << Text(PixelAt(2, 1));
        EXPECT_TRUE(Same(PixelAt(13, 1), c.failOut)) << Text(PixelAt(13, 1));
        GXHostUnregisterMemory(memory.data());
    }
}

TEST_F(GXTevStagesTest, AComparisonAddsToDAndTheAlphaComparisonGatesTheAlpha)
{
    // d is added whatever the verdict; the alpha op's A8 compares alphas,
    // seen here through the alpha compare that keeps alpha above 100.
    std::vector<uint8_t> memory;
    Load(memory, {{50, 50, 50, 200}, {50, 50, 50, 90}}, 2, 1, GX_TEXMAP0, GX_CLAMP);
    GXSetTevColor(GX_TEVREG0, GXColor{40, 40, 40, 150});
    GXSetTevKColor(0, GXColor{10, 20, 30, 255});
    GXSetTevKColorSel(0, GX_TEV_KCSEL_K0);
    GXSetTevColorIn(0, GX_CC_TEXC, GX_CC_C0, GX_CC_TEXC, GX_CC_KONST);
    GXSetTevColorOp(0, GX_TEV_COMP_RGB8_GT, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV);
    GXSetTevAlphaIn(0, GX_CA_TEXA, GX_CA_A0, GX_CA_TEXA, GX_CA_ZERO);
    GXSetTevAlphaOp(0, GX_TEV_COMP_A8_GT, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV);
    GXSetAlphaCompare(GX_GREATER, 100, GX_AOP_AND, GX_ALWAYS, 0);
    GXHostFillEfb(GXColor{1, 2, 3, 255}, 0xFFFFFF);
    Quad(8, 2);
    EXPECT_TRUE(Same(PixelAt(1, 0), GXColor{60, 70, 80, 255})) << Text(PixelAt(1, 0));
    EXPECT_TRUE(Same(PixelAt(6, 0), GXColor{1, 2, 3, 255})) << "alpha 90 is not above 150: 0, dropped";
}

// ---- Indirect stages --------------------------------------------------------------------

// An 8 x 8 map whose texel (x, y) is (32 x, 32 y, 7): where a pixel sampled
// shows which texel it read.
std::vector<GXColor> Ramp()
{
    std::vector<GXColor> texels;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            texels.push_back(GXColor{static_cast<uint8_t>(32 * x), static_cast<uint8_t>(32 * y), 7, 255});
    return texels;
}

GXColor RampTexel(int x, int y)
{
    return GXColor{static_cast<uint8_t>(32 * (x & 7)), static_cast<uint8_t>(32 * (y & 7)), 7, 255};
}

// Pixels of a 64 x 64 quad over the ramp (8 pixels a texel) that do not show
// the texel expected(texelX, texelY) names.
template <typename Expected>
int WrongPixels(Expected expected)
{
    int wrong = 0;
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x)
        {
            const GXColor want = expected(static_cast<int>(x / 8), static_cast<int>(y / 8));
            wrong += !Same(PixelAt(x, y), want);
        }
    return wrong;
}

// Pixels of that quad that do not show the ramp moved by (dx, dy) texels.
int WrongShiftedPixels(double dx, double dy)
{
    int wrong = 0;
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x)
        {
            const int tx = static_cast<int>(std::floor((x + 0.5) / 8.0 + dx));
            const int ty = static_cast<int>(std::floor((y + 0.5) / 8.0 + dy));
            wrong += !Same(PixelAt(x, y), RampTexel(tx, ty));
        }
    return wrong;
}

TEST_F(GXTevStagesTest, AConstantOffsetMapShiftsTheMapByTheTexelsTheMatrixGives)
{
    // Exact: the offset map's red 130 and green 125, signed, are +2 and -3
    // (blue 0 is -128); the matrix and its exponent make texels of the ramp.
    struct Case
    {
        const char* name;
        float m[2][3];
        int8_t exponent;
        double dx, dy;
    };
    const Case cases[] = {
        {"identity", {{1, 0, 0}, {0, 1, 0}}, 0, 2, -3},
        {"a half doubled by the exponent", {{0.5f, 0, 0}, {0, 0.5f, 0}}, 1, 2, -3},
        {"twice, quartered: half a texel", {{2, 0, 0}, {0, 2, 0}}, -2, 1, -1.5},
        {"rows swapped", {{0, 1, 0}, {1, 0, 0}}, 0, -3, 2},
        {"blue through the third column", {{0, 0, 1.0f / 128}, {0, 0, 0}}, 0, -1, 0},
    };
    std::vector<uint8_t> ramp, offsets;
    Load(ramp, Ramp(), 8, 8, GX_TEXMAP0);
    Load(offsets, std::vector<GXColor>(16, GXColor{130, 125, 0, 255}), 4, 4, GX_TEXMAP1);
    GXSetNumIndStages(1);
    GXSetIndTexOrder(GX_INDTEXSTAGE0, GX_TEXCOORD0, GX_TEXMAP1);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GXSetIndTexMtx(GX_ITM_0, c.m, c.exponent);
        GXSetTevIndWarp(0, GX_INDTEXSTAGE0, 1, 0, GX_ITM_0);
        Quad(64, 64);
        EXPECT_EQ(WrongShiftedPixels(c.dx, c.dy), 0);
    }
    // Unsigned: 130 texels right, 125 down (modulo 8: 2 and 5).
    const float identity[2][3] = {{1, 0, 0}, {0, 1, 0}};
    GXSetIndTexMtx(GX_ITM_0, identity, 0);
    GXSetTevIndWarp(0, GX_INDTEXSTAGE0, 0, 0, GX_ITM_0);
    Quad(64, 64);
    EXPECT_EQ(WrongShiftedPixels(130, 125), 0);
    // Direct again: the ramp as it is.
    GXSetTevDirect(0);
    Quad(64, 64);
    EXPECT_EQ(WrongShiftedPixels(0, 0), 0);
}

TEST_F(GXTevStagesTest, TheCoordinateScaleReadsTheOffsetMapLarger)
{
    // Exact: the offset map's left half moves the ramp 2 texels, its right
    // half not at all. Unscaled the quad's right half is unmoved; at scale 2
    // the whole quad reads the map's left half.
    std::vector<uint8_t> ramp, offsets;
    Load(ramp, Ramp(), 8, 8, GX_TEXMAP0);
    std::vector<GXColor> halves;
    for (int i = 0; i < 16; ++i)
        halves.push_back(i % 4 < 2 ? GXColor{130, 128, 128, 255} : GXColor{128, 128, 128, 255});
    Load(offsets, halves, 4, 4, GX_TEXMAP1);
    const float identity[2][3] = {{1, 0, 0}, {0, 1, 0}};
    GXSetNumIndStages(1);
    GXSetIndTexOrder(GX_INDTEXSTAGE0, GX_TEXCOORD0, GX_TEXMAP1);
    GXSetIndTexMtx(GX_ITM_0, identity, 0);
    GXSetTevIndWarp(0, GX_INDTEXSTAGE0, 1, 0, GX_ITM_0);
    Quad(64, 64);
    EXPECT_EQ(WrongPixels([](int x, int y) { return RampTexel(x < 4 ? x + 2 : x, y); }), 0);
    GXSetIndTexCoordScale(GX_INDTEXSTAGE0, GX_ITS_2, GX_ITS_2);
    Quad(64, 64);
    EXPECT_EQ(WrongPixels([](int x, int y) { return RampTexel(x + 2, y); }), 0);
}

TEST_F(GXTevStagesTest, AddPreviousSumsTwoStagesOffsetsAndWrapToZeroReplacesTheCoordinate)
{
    // Exact. Stage 0 reads the ramp shifted by (+2, 0); stage 1 replaces its
    // own coordinate by its offset (0, +3) and adds stage 0's coordinate:
    // the ramp shifted by (+2, +3). Alone, wrap to 0 reads one texel.
    std::vector<uint8_t> ramp, first, second;
    Load(ramp, Ramp(), 8, 8, GX_TEXMAP0);
    Load(first, std::vector<GXColor>(16, GXColor{130, 128, 128, 255}), 4, 4, GX_TEXMAP1);
    Load(second, std::vector<GXColor>(16, GXColor{128, 131, 128, 255}), 4, 4, GX_TEXMAP2);
    const float identity[2][3] = {{1, 0, 0}, {0, 1, 0}};
    GXSetNumIndStages(2);
    GXSetIndTexOrder(GX_INDTEXSTAGE0, GX_TEXCOORD0, GX_TEXMAP1);
    GXSetIndTexOrder(GX_INDTEXSTAGE1, GX_TEXCOORD0, GX_TEXMAP2);
    GXSetIndTexMtx(GX_ITM_0, identity, 0);
    GXSetIndTexMtx(GX_ITM_1, identity, 0);
    GXSetNumTevStages(2);
    TexelStage(1);
    GXSetTevIndWarp(0, GX_INDTEXSTAGE0, 1, 0, GX_ITM_0);
    GXSetTevIndirect(1, GX_INDTEXSTAGE1, GX_ITF_8, GX_ITB_STU, GX_ITM_1, GX_ITW_0, GX_ITW_0, 1, 0, GX_ITBA_OFF);
    Quad(64, 64);
    EXPECT_EQ(WrongPixels([](int x, int y) { return RampTexel(x + 2, y + 3); }), 0);

    GXSetTevIndirect(1, GX_INDTEXSTAGE1, GX_ITF_8, GX_ITB_STU, GX_ITM_1, GX_ITW_0, GX_ITW_0, 0, 0, GX_ITBA_OFF);
    Quad(64, 64);
    EXPECT_EQ(WrongPixels([](int, int) { return RampTexel(0, 3); }), 0);
    // Wrapping at 16 texels leaves an 8-texel map's coordinate as it was.
    GXSetTevIndirect(1, GX_INDTEXSTAGE1, GX_ITF_8, GX_ITB_STU, GX_ITM_1, GX_ITW_16, GX_ITW_16, 0, 0, GX_ITBA_OFF);
    Quad(64, 64);
    EXPECT_EQ(WrongPixels([](int x, int y) { return RampTexel(x, y + 3); }), 0);
}

TEST_F(GXTevStagesTest, TheBumpAlphaChannelsReadTheHighBitsOfTheChosenOffset)
{
    // Exact: red 0xAB green 0x5F. 8 bits keep 0xA8 of red; 5 bits keep 0x40
    // of green (0x5F & 0xE0); normalised they spread over 0..255.
    struct Case
    {
        GXChannelID channel;
        GXIndTexFormat format;
        GXIndTexAlphaSel select;
        int expected;
    };
    const Case cases[] = {
        {GX_ALPHA_BUMP, GX_ITF_8, GX_ITBA_S, 0xA8},
        {GX_ALPHA_BUMPN, GX_ITF_8, GX_ITBA_S, (0xA8 * 255 + 124) / 248},
        {GX_ALPHA_BUMP, GX_ITF_5, GX_ITBA_T, 0x40},
        {GX_ALPHA_BUMPN, GX_ITF_5, GX_ITBA_T, (0x40 * 255 + 112) / 224},
        {GX_ALPHA_BUMP, GX_ITF_8, GX_ITBA_OFF, 0},
    };
    std::vector<uint8_t> offsets;
    Load(offsets, std::vector<GXColor>(16, GXColor{0xAB, 0x5F, 0, 255}), 4, 4, GX_TEXMAP1);
    GXSetNumIndStages(1);
    GXSetIndTexOrder(GX_INDTEXSTAGE0, GX_TEXCOORD0, GX_TEXMAP1);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        GXSetTevOrder(0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, c.channel);
        GXSetTevColorIn(0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC);
        GXSetTevIndirect(0, GX_INDTEXSTAGE0, c.format, GX_ITB_NONE, GX_ITM_OFF, GX_ITW_OFF, GX_ITW_OFF, 0, 0,
                         c.select);
        Quad(8, 8);
        const uint8_t v = static_cast<uint8_t>(c.expected);
        EXPECT_TRUE(Same(PixelAt(3, 3), GXColor{v, v, v, 255})) << Text(PixelAt(3, 3));
    }
}

TEST_F(GXTevStagesTest, OutOfRangeIndirectSettingsAreRefusedAndDirectClearsThem)
{
    const uint32_t faults = GXHostGetErrorCount();
    GXHostSetFaultsQuiet(true);
    GXSetTevIndirect(0, GX_INDTEXSTAGE0, static_cast<GXIndTexFormat>(9), GX_ITB_NONE, GX_ITM_0, GX_ITW_OFF,
                     GX_ITW_OFF, 0, 0, GX_ITBA_OFF);
    const float m[2][3] = {};
    GXSetIndTexMtx(static_cast<GXIndTexMtxID>(4), m, 0);
    GXSetIndTexOrder(static_cast<GXIndTexStageID>(4), GX_TEXCOORD0, GX_TEXMAP0);
    GXHostSetFaultsQuiet(false);
    EXPECT_EQ(GXHostGetErrorCount(), faults + 3);
    EXPECT_TRUE(GXHostGetState().tev[0].direct);

    GXSetTevIndirect(2, GX_INDTEXSTAGE1, GX_ITF_4, GX_ITB_ST, GX_ITM_2, GX_ITW_0, GX_ITW_32, 1, 0, GX_ITBA_U);
    const GXTevStageState& st = GXHostGetState().tev[2];
    EXPECT_FALSE(st.direct);
    EXPECT_EQ(st.indMatrix, GX_ITM_2);
    EXPECT_TRUE(st.indAddPrevious);
    GXSetTevDirect(2);
    EXPECT_TRUE(st.direct);
    EXPECT_EQ(st.indMatrix, GX_ITM_OFF);
    EXPECT_EQ(st.indWrapS, GX_ITW_OFF);
    EXPECT_FALSE(st.indAddPrevious);
    EXPECT_EQ(st.indAlpha, GX_ITBA_OFF);
}

// ---- Draws of texels alone ---------------------------------------------------------------

// Stages that read nothing but texels and constants are shaded span by span
// from the decoded maps; the pixels are those the general way gives, for
// maps filtered or not, repeating or clamped, read along the rows or across
// them, blended or not.
TEST_F(GXTevStagesTest, TexelOnlyStagesShadeTheSamePixelsBySpansAsPixelByPixel)
{
    // An RGBA8 map of 8 x 8 that repeats, an I8 map of 16 x 4 that clamps.
    std::vector<GXColor> colours, greys;
    for (int i = 0; i < 64; ++i)
        colours.push_back(GXColor{static_cast<uint8_t>(i * 37 % 256), static_cast<uint8_t>(i * 91 % 256),
                                  static_cast<uint8_t>(255 - i * 13 % 256), static_cast<uint8_t>(i * 53 % 256)});
    for (int i = 0; i < 64; ++i)
    {
        const uint8_t g = static_cast<uint8_t>(i * 71 % 256);
        greys.push_back(GXColor{g, g, g, g});
    }
    std::vector<uint8_t> colourMemory, greyMemory;
    Load(colourMemory, colours, 8, 8, GX_TEXMAP0, GX_REPEAT);
    std::vector<uint8_t> rgba;
    for (const GXColor& c : greys)
        rgba.insert(rgba.end(), {c.r, c.g, c.b, c.a});
    greyMemory.assign(GXGetTexBufferSize(16, 4, GX_TF_I8, 0, 0), 0);
    ASSERT_TRUE(GXHostEncodeTexture(rgba.data(), 16, 4, GX_TF_I8, greyMemory.data(),
                                    static_cast<uint32_t>(greyMemory.size())));
    GXHostRegisterMemory(greyMemory.data(), static_cast<uint32_t>(greyMemory.size()));
    auto filter = [&](GXTexFilter colourFilter, GXTexFilter greyFilter) {
        GXTexObj obj;
        GXInitTexObj(&obj, colourMemory.data(), 8, 8, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, 0);
        GXInitTexObjLOD(&obj, colourFilter, colourFilter, 0, 0, 0, 0, 0, GX_ANISO_1);
        GXLoadTexObj(&obj, GX_TEXMAP0);
        GXInitTexObj(&obj, greyMemory.data(), 16, 4, GX_TF_I8, GX_CLAMP, GX_CLAMP, 0);
        GXInitTexObjLOD(&obj, greyFilter, greyFilter, 0, 0, 0, 0, 0, GX_ANISO_1);
        GXLoadTexObj(&obj, GX_TEXMAP1);
    };
    // Stage 0: colour texel x K0; stage 1: + grey texel x K1 (coordinate 1),
    // alpha from the colour map.
    TwoProducts(GX_TEXMAP1, true);
    // Along the rows, magnified past the maps' edges; and turned, so that
    // both coordinates change along a row.
    const float straight[4][6] = {{10.5f, 7.25f, -0.3f, -0.2f, -0.1f, 0.0f},
                                  {330.5f, 7.25f, 1.4f, -0.2f, 1.2f, 0.0f},
                                  {330.5f, 215.0f, 1.4f, 1.7f, 1.2f, 1.0f},
                                  {10.5f, 215.0f, -0.3f, 1.7f, -0.1f, 1.0f}};
    const float turned[4][6] = {{400.0f, 230.0f, 0.0f, 0.0f, 0.0f, 0.0f},
                                {600.0f, 300.0f, 2.0f, 0.0f, 1.0f, 0.0f},
                                {530.0f, 470.0f, 2.0f, 2.0f, 1.0f, 1.0f},
                                {330.0f, 400.0f, 0.0f, 2.0f, 0.0f, 1.0f}};
    struct Case
    {
        const char* name;
        GXTexFilter colourFilter, greyFilter;
        bool additive;
        // The alpha a constant: the stages only add up the texels' products
        // (saturating where both are bright).
        bool constantAlpha = false;
        // The colour map's products zero: black is added wherever the grey
        // map's texel is black, which leaves the destination as it was.
        bool greyAlone = false;
    };
    const Case cases[] = {{"bilinear, replacing", GX_LINEAR, GX_LINEAR, false},
                          {"bilinear, added", GX_LINEAR, GX_LINEAR, true},
                          {"one map point sampled, added", GX_LINEAR, GX_NEAR, true},
                          {"a sum of products, replacing", GX_LINEAR, GX_LINEAR, false, true},
                          {"a sum of products, one map point sampled, added", GX_LINEAR, GX_NEAR, true, true},
                          {"black added where the grey map is black", GX_LINEAR, GX_NEAR, true, true, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GXSetTevAlphaIn(0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, c.constantAlpha ? GX_CA_KONST : GX_CA_TEXA);
        GXSetTevKColor(0, c.greyAlone ? GXColor{0, 0, 0, 255} : GXColor{200, 120, 255, 255});
        std::vector<GXColor> frames[2];
        for (bool spans : {true, false})
        {
            GXHostSetMapSpans(spans);
            GXHostFillEfb(GXColor{40, 50, 60, 255}, 0xFFFFFF);
            filter(c.colourFilter, c.greyFilter);
            GXSetBlendMode(c.additive ? GX_BM_BLEND : GX_BM_NONE, 1, c.additive ? 1 : 0, GX_LO_CLEAR);
            QuadOfTwoSets(straight);
            QuadOfTwoSets(turned);
            for (uint32_t y = 0; y < 480; ++y)
                for (uint32_t x = 0; x < 640; ++x)
                    frames[spans ? 0 : 1].push_back(PixelAt(x, y));
        }
        GXHostSetMapSpans(true);
        size_t different = 0;
        for (size_t i = 0; i < frames[0].size(); ++i)
            different += !Same(frames[0][i], frames[1][i]);
        EXPECT_EQ(different, 0u);
        // Something was drawn, and not one colour.
        EXPECT_FALSE(Same(frames[0][100 * 640 + 100], GXColor{40, 50, 60, 255}));
        EXPECT_FALSE(Same(frames[0][100 * 640 + 100], frames[0][101 * 640 + 131]));
        if (c.greyAlone)
        {
            // The grey map's black texel (its first) is read at the straight
            // quad's top left: the background shows there.
            EXPECT_TRUE(Same(frames[0][12 * 640 + 14], GXColor{40, 50, 60, 255}));
        }
    }
    GXHostUnregisterMemory(greyMemory.data());
    GXHostUnregisterMemory(colourMemory.data());
}

// A draw that adds up its maps' products (as a bloom adds its levels) is
// worked sixteen pixels a step where it can: spans of every width from 1 to
// 17 starting anywhere, and a long one, give the pixels the general way
// gives, with the vector steps and without, over a ramp. Grey maps (a
// bloom's levels), black over whole columns, take steps of their own.
TEST_F(GXTevStagesTest, SumsOfMapsShadeTheSamePixelsInVectorStepsAsPixelByPixel)
{
    std::vector<GXColor> repeating, clamped, ramp;
    for (int i = 0; i < 64; ++i)
        repeating.push_back(GXColor{static_cast<uint8_t>(i * 37 % 256), static_cast<uint8_t>(i * 91 % 256),
                                    static_cast<uint8_t>(255 - i * 13 % 256), 255});
    for (int i = 0; i < 16; ++i)
        clamped.push_back(GXColor{static_cast<uint8_t>(255 - i * 17), static_cast<uint8_t>(i * 29 % 256),
                                  static_cast<uint8_t>(i * 61 % 256), 255});
    for (int i = 0; i < 64; ++i)
        ramp.push_back(GXColor{static_cast<uint8_t>(i * 4), static_cast<uint8_t>(255 - i * 4),
                               static_cast<uint8_t>(60 + i * 2), 255});
    std::vector<uint8_t> repeatingMemory, clampedMemory, rampMemory;
    Load(repeatingMemory, repeating, 8, 8, GX_TEXMAP0, GX_REPEAT);
    Load(clampedMemory, clamped, 4, 4, GX_TEXMAP1, GX_CLAMP);
    Load(rampMemory, ramp, 64, 1, GX_TEXMAP2, GX_CLAMP);
    // The grey maps: the colour maps' red, the repeating one four times as
    // wide and black in its first twelve columns, the clamped one black in
    // its left half.
    std::vector<uint8_t> greyRepeatingMemory, greyClampedMemory;
    for (const auto& [memory, texels, w, h] :
         {std::tuple{&greyRepeatingMemory, &repeating, 32, 8}, std::tuple{&greyClampedMemory, &clamped, 4, 4}})
    {
        std::vector<uint8_t> rgba;
        const int side = h;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const bool black = w == 32 ? x < 12 : x < 2;
                const uint8_t v = black ? 0 : (*texels)[static_cast<size_t>(y * side + x % side)].r;
                rgba.insert(rgba.end(), {v, v, v, 255});
            }
        const auto mw = static_cast<uint16_t>(w), mh = static_cast<uint16_t>(h);
        memory->assign(GXGetTexBufferSize(mw, mh, GX_TF_I8, 0, 0), 0);
        ASSERT_TRUE(GXHostEncodeTexture(rgba.data(), mw, mh, GX_TF_I8, memory->data(),
                                        static_cast<uint32_t>(memory->size())));
        GXHostRegisterMemory(memory->data(), static_cast<uint32_t>(memory->size()));
    }
    auto loadMaps = [&](bool grey)
    {
        for (const auto& [memory, w, h, wrap, map] :
             {std::tuple{grey ? &greyRepeatingMemory : &repeatingMemory, grey ? 32 : 8, 8, GX_REPEAT, GX_TEXMAP0},
              std::tuple{grey ? &greyClampedMemory : &clampedMemory, 4, 4, GX_CLAMP, GX_TEXMAP1}})
        {
            GXTexObj obj;
            GXInitTexObj(&obj, memory->data(), static_cast<uint16_t>(w), static_cast<uint16_t>(h),
                         grey ? GX_TF_I8 : GX_TF_RGBA8, wrap, wrap, 0);
            GXInitTexObjLOD(&obj, GX_LINEAR, GX_LINEAR, 0, 0, 0, 0, 0, GX_ANISO_1);
            GXLoadTexObj(&obj, map);
        }
    };
    // A quad from x0 to x1 (whole pixels) and rows y0 to y1, its
    // coordinate sets apart, each map magnified past its edges.
    auto quad = [](float x0, float x1, float y0, float y1, int sets, float stretch) {
        GXClearVtxDesc();
        GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
        GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
        for (int i = 0; i < sets; ++i)
        {
            GXSetVtxDesc(static_cast<GXAttr>(GX_VA_TEX0 + i), GX_DIRECT);
            GXSetVtxAttrFmt(GX_VTXFMT1, static_cast<GXAttr>(GX_VA_TEX0 + i), GX_TEX_ST, GX_F32, 0);
        }
        GXBegin(GX_QUADS, GX_VTXFMT1, 4);
        const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (const auto& c : corners)
        {
            GXPosition3f32(x0 + c[0] * (x1 - x0), y0 + c[1] * (y1 - y0), -1);
            for (int i = 0; i < sets; ++i)
                GXTexCoord2f32(-0.3f + c[0] * stretch * (1.7f + 0.4f * static_cast<float>(i)) + x0 / 97.0f,
                               -0.2f + c[1] * 1.9f - 0.1f * static_cast<float>(i));
        }
        GXEnd();
    };
    // The ramp across the frame, replacing it.
    auto drawRamp = [&] {
        GXSetNumTexGens(1);
        GXSetNumTevStages(1);
        TexelStage(0, GX_TEXMAP2);
        GXSetBlendMode(GX_BM_NONE, 1, 0, GX_LO_CLEAR);
        Quad(640, 480, 0.5f);
    };
    // Three stages: the repeating map, the clamped one, the repeating one
    // again through its own coordinate, each times its constant; the alpha a
    // constant. Or a blur's: four taps added unclamped, halved, and halved
    // again by a fifth stage that reads no map.
    // restart: the third stage adds nothing onto the two before, its own
    // product alone. second, clampSecond: the second stage's scale and
    // clamp (a blur's past what a stage can hold, or clamped below it).
    auto sumStages = [](uint8_t alpha, bool blur, bool restart, GXTevScale second, bool clampSecond) {
        const uint32_t taps = blur ? 4 : 3;
        GXSetNumTexGens(static_cast<uint8_t>(taps));
        GXSetNumTevStages(static_cast<uint8_t>(taps + (blur ? 1 : 0)));
        const GXColor konst[3] = {{200, 120, 255, alpha}, {90, 255, 40, 255}, {128, 30, 200, 255}};
        const GXTexMapID maps[4] = {GX_TEXMAP0, GX_TEXMAP1, GX_TEXMAP0, GX_TEXMAP1};
        for (uint32_t i = 0; i < taps; ++i)
        {
            const auto coord = static_cast<GXTexCoordID>(GX_TEXCOORD0 + i);
            GXSetTexCoordGen2(coord, GX_TG_MTX2x4, static_cast<GXTexGenSrc>(GX_TG_TEX0 + i), GX_IDENTITY, 0,
                              GX_PTIDENTITY);
            if (i < 3)
                GXSetTevKColor(i, konst[i]);
            GXSetTevKColorSel(i, static_cast<GXTevKColorSel>(GX_TEV_KCSEL_K0 + i % 3));
            GXSetTevKAlphaSel(i, GX_TEV_KASEL_K0_A);
            GXSetTevOrder(i, coord, maps[i], GX_COLOR_NULL);
            GXSetTevColorIn(i, GX_CC_ZERO, GX_CC_TEXC, blur ? GX_CC_ONE : GX_CC_KONST,
                            i == 0 || (restart && i == 2) ? GX_CC_ZERO : GX_CC_CPREV);
            const GXTevScale scale = blur && i == 3 ? GX_CS_DIVIDE_2 : i == 1 ? second : GX_CS_SCALE_1;
            GXSetTevColorOp(i, GX_TEV_ADD, GX_TB_ZERO, scale, blur ? (i == 1 && clampSecond ? 1 : 0) : 1, GX_TEVPREV);
            GXSetTevAlphaIn(i, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, i == 0 ? GX_CA_KONST : GX_CA_APREV);
            GXSetTevAlphaOp(i, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV);
        }
        if (blur)
        {
            GXSetTevOrder(4, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
            GXSetTevColorIn(4, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV);
            GXSetTevColorOp(4, GX_TEV_ADD, GX_TB_ZERO, GX_CS_DIVIDE_2, 1, GX_TEVPREV);
            GXSetTevAlphaIn(4, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
            GXSetTevAlphaOp(4, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV);
        }
    };
    struct Case
    {
        const char* name;
        GXBlendMode mode;
        // Factors: 0 zero, 1 one, 4 the source alpha, 5 its inverse.
        uint8_t source, destination;
        uint8_t alpha;
        bool blur = false, restart = false;
        // The maps' coordinates across the quads times this: above 1 along
        // the long quad, minified.
        float stretch = 1.0f;
        GXTevScale second = GX_CS_SCALE_1;
        bool clampSecond = false;
    };
    const Case cases[] = {{"added onto the ramp", GX_BM_BLEND, 1, 1, 255},
                          {"replacing", GX_BM_NONE, 1, 0, 255},
                          {"over the ramp by the source alpha", GX_BM_BLEND, 4, 5, 77},
                          {"subtracted from the ramp", GX_BM_SUBTRACT, 1, 1, 255},
                          {"a blur, replacing", GX_BM_NONE, 1, 0, 255, true},
                          {"a blur, added onto the ramp", GX_BM_BLEND, 1, 1, 255, true},
                          {"the last stage starting again, added", GX_BM_BLEND, 1, 1, 255, false, true},
                          {"minified, added", GX_BM_BLEND, 1, 1, 255, false, false, 17.0f},
                          {"a blur scaled four times past a stage's range, replacing", GX_BM_NONE, 1, 0, 255, true,
                           false, 1.0f, GX_CS_SCALE_4},
                          {"a blur scaled twice and clamped, added", GX_BM_BLEND, 1, 1, 255, true, false, 1.0f,
                           GX_CS_SCALE_2, true},
                          {"a blur clamped at its second stage, replacing", GX_BM_NONE, 1, 0, 255, true, false,
                           1.0f, GX_CS_SCALE_1, true},
                          {"a blur halved at its second stage too, replacing", GX_BM_NONE, 1, 0, 255, true, false,
                           1.0f, GX_CS_DIVIDE_2},
                          {"a blur whose third stage starts again, replacing", GX_BM_NONE, 1, 0, 255, true, true}};
    for (const Case& c : cases)
        for (const bool grey : {false, true})
            WithAndWithoutWidestLanes([&]
            {
                SCOPED_TRACE(c.name);
                SCOPED_TRACE(grey ? "grey maps" : "colour maps");
                loadMaps(grey);
                // Spans, in vector steps and not; pixel by pixel; the ramp alone.
                std::vector<GXColor> frames[4];
                for (int way = 0; way < 4; ++way)
                {
                    GXHostSetMapSpans(way < 2);
                    GXHostSetWideSpanLoops(way == 0);
                    GXHostFillEfb(GXColor{40, 50, 60, 255}, 0xFFFFFF);
                    drawRamp();
                    if (way < 3)
                    {
                        sumStages(c.alpha, c.blur, c.restart, c.second, c.clampSecond);
                        GXSetBlendMode(c.mode, c.source, c.destination, GX_LO_CLEAR);
                        for (int w = 1; w <= 17; ++w)
                        {
                            const float x0 = 5.0f + 33.0f * static_cast<float>(w - 1);
                            quad(x0, x0 + static_cast<float>(w), 20, 60, 4, c.stretch);
                        }
                        quad(13, 626, 100, 140, 4, c.stretch);
                        // To the frame's right edge, from an odd column.
                        quad(7, 640, 144, 156, 4, c.stretch);
                    }
                    frames[way] = Rows(160);
                }
                GXHostSetMapSpans(true);
                GXHostSetWideSpanLoops(true);
                const size_t wide = Differing(frames[0], frames[2]), plain = Differing(frames[1], frames[2]),
                             drawn = Differing(frames[2], frames[3]);
                EXPECT_EQ(wide, 0u);
                EXPECT_EQ(plain, 0u);
                // Every quad changed the ramp: 17 rows of 40 narrow ones' pixels,
                // and the long one's, less a few where the sum leaves it alone (and
                // where the grey maps are black, for a sum added or subtracted).
                EXPECT_GT(drawn, (153u + 613u) * 40u * (grey ? 4u : 9u) / 10u);
            });
    GXHostUnregisterMemory(greyRepeatingMemory.data());
    GXHostUnregisterMemory(greyClampedMemory.data());
    GXHostUnregisterMemory(rampMemory.data());
    GXHostUnregisterMemory(clampedMemory.data());
    GXHostUnregisterMemory(repeatingMemory.data());
}

TEST_F(GXTevStagesTest, ManyTexelStagesOfEveryOpShadeTheSamePixelsBySpansAsPixelByPixel)
{
    // One RGBA8 map of 8 x 8 that repeats, read by every stage through its
    // own coordinate (shifted taps, as a blur reads them).
    std::vector<GXColor> colours;
    for (int i = 0; i < 64; ++i)
        colours.push_back(GXColor{static_cast<uint8_t>(i * 37 % 256), static_cast<uint8_t>(i * 91 % 256),
                                  static_cast<uint8_t>(255 - i * 13 % 256), static_cast<uint8_t>(i * 53 % 256)});
    std::vector<uint8_t> memory;
    Load(memory, colours, 8, 8, GX_TEXMAP0, GX_REPEAT);
    GXTexObj obj;
    GXInitTexObj(&obj, memory.data(), 8, 8, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, 0);
    GXInitTexObjLOD(&obj, GX_LINEAR, GX_LINEAR, 0, 0, 0, 0, 0, GX_ANISO_1);
    GXLoadTexObj(&obj, GX_TEXMAP0);
    GXSetTevColor(GX_TEVREG0, GXColor{30, 200, 90, 160});
    GXSetTevColor(GX_TEVREG1, GXColor{250, 5, 128, 40});
    GXSetTevKColor(0, GXColor{200, 120, 255, 77});
    GXSetTevKColor(1, GXColor{90, 255, 40, 210});
    // Stage programs drawn from a seed: every colour and alpha input, op,
    // bias, scale, clamp and output register, no comparisons.
    uint32_t seed = 0;
    auto pick = [&seed](uint32_t n) { return ((seed = seed * 1103515245u + 12345u) >> 16) % n; };
    struct Case
    {
        uint32_t seed;
        int stages;
        bool blended;
    };
    const Case cases[] = {{1, 6, false}, {2, 8, true}, {3, 5, false}, {4, 7, true}, {5, 2, false}, {6, 3, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "seed " << c.seed);
        seed = c.seed;
        const int stages = c.stages;
        GXSetNumTexGens(static_cast<uint8_t>(stages));
        GXSetNumTevStages(static_cast<uint8_t>(stages));
        for (int i = 0; i < stages; ++i)
        {
            const auto stage = static_cast<uint32_t>(i);
            const auto coord = static_cast<GXTexCoordID>(GX_TEXCOORD0 + i);
            GXSetTexCoordGen2(coord, GX_TG_MTX2x4, static_cast<GXTexGenSrc>(GX_TG_TEX0 + i), GX_IDENTITY, 0,
                              GX_PTIDENTITY);
            GXSetTevOrder(stage, coord, GX_TEXMAP0, GX_COLOR_NULL);
            GXSetTevKColorSel(stage, static_cast<GXTevKColorSel>(GX_TEV_KCSEL_K0 + pick(2)));
            GXSetTevKAlphaSel(stage, static_cast<GXTevKAlphaSel>(GX_TEV_KASEL_K0_A + pick(2)));
            auto colourIn = [&] {
                const GXTevColorArg args[] = {GX_CC_CPREV, GX_CC_APREV, GX_CC_C0,  GX_CC_A0,   GX_CC_C1,
                                              GX_CC_A1,    GX_CC_TEXC,  GX_CC_TEXA, GX_CC_ONE, GX_CC_HALF,
                                              GX_CC_KONST, GX_CC_ZERO,  GX_CC_TEXC, GX_CC_TEXA};
                return args[pick(static_cast<uint32_t>(std::size(args)))];
            };
            auto alphaIn = [&] {
                const GXTevAlphaArg args[] = {GX_CA_APREV, GX_CA_A0, GX_CA_A1, GX_CA_TEXA, GX_CA_KONST, GX_CA_ZERO,
                                              GX_CA_TEXA};
                return args[pick(static_cast<uint32_t>(std::size(args)))];
            };
            const GXTevColorArg ca = colourIn(), cb = colourIn(), cc = colourIn(), cd = colourIn();
            GXSetTevColorIn(stage, ca, cb, cc, cd);
            const GXTevAlphaArg aa = alphaIn(), ab = alphaIn(), ac = alphaIn(), ad = alphaIn();
            GXSetTevAlphaIn(stage, aa, ab, ac, ad);
            const auto out = static_cast<GXTevRegID>(pick(4));
            GXSetTevColorOp(stage, static_cast<GXTevOp>(pick(2)), static_cast<GXTevBias>(pick(3)),
                            static_cast<GXTevScale>(pick(4)), static_cast<uint8_t>(pick(2)), out);
            GXSetTevAlphaOp(stage, static_cast<GXTevOp>(pick(2)), static_cast<GXTevBias>(pick(3)),
                            static_cast<GXTevScale>(pick(4)), static_cast<uint8_t>(pick(2)), out);
        }
        // The last stage averages what the others left with its texel, so
        // that the picture varies whatever they saturated.
        const auto last = static_cast<uint32_t>(stages - 1);
        GXSetTevColorIn(last, GX_CC_CPREV, GX_CC_TEXC, GX_CC_HALF, GX_CC_ZERO);
        GXSetTevAlphaIn(last, GX_CA_APREV, GX_CA_TEXA, GX_CA_KONST, GX_CA_ZERO);
        GXSetTevKAlphaSel(last, GX_TEV_KASEL_K0_A); // 77: nearly a third the texel's
        GXSetTevColorOp(last, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV);
        GXSetTevAlphaOp(last, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV);
        std::vector<GXColor> frames[2];
        for (bool spans : {true, false})
        {
            GXHostSetMapSpans(spans);
            GXHostFillEfb(GXColor{40, 50, 60, 255}, 0xFFFFFF);
            // Source alpha and its inverse (factors 4 and 5).
            GXSetBlendMode(c.blended ? GX_BM_BLEND : GX_BM_NONE, 4, 5, GX_LO_CLEAR);
            GXClearVtxDesc();
            GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
            for (int i = 0; i < stages; ++i)
            {
                GXSetVtxDesc(static_cast<GXAttr>(GX_VA_TEX0 + i), GX_DIRECT);
                GXSetVtxAttrFmt(GX_VTXFMT1, static_cast<GXAttr>(GX_VA_TEX0 + i), GX_TEX_ST, GX_F32, 0);
            }
            GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
            GXBegin(GX_QUADS, GX_VTXFMT1, 4);
            const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (const auto& corner : corners)
            {
                GXPosition3f32(20.0f + corner[0] * 500.0f, 10.0f + corner[1] * 300.0f, -1);
                for (int i = 0; i < stages; ++i)
                    GXTexCoord2f32(corner[0] * 3.0f + 0.07f * static_cast<float>(i),
                                   corner[1] * 2.0f - 0.05f * static_cast<float>(i));
            }
            GXEnd();
            for (uint32_t y = 0; y < 480; ++y)
                for (uint32_t x = 0; x < 640; ++x)
                    frames[spans ? 0 : 1].push_back(PixelAt(x, y));
        }
        GXHostSetMapSpans(true);
        size_t different = 0, drawn = 0;
        for (size_t i = 0; i < frames[0].size(); ++i)
        {
            different += !Same(frames[0][i], frames[1][i]);
            drawn += !Same(frames[0][i], GXColor{40, 50, 60, 255});
        }
        EXPECT_EQ(different, 0u);
        // The program changed pixels, and not to one colour.
        EXPECT_GT(drawn, 1000u);
        EXPECT_FALSE(Same(frames[0][100 * 640 + 100], frames[0][101 * 640 + 131]));
    }
    GXHostUnregisterMemory(memory.data());
}

} // namespace

// A grey map read bilinearly by a sum of two taps (as a bloom's levels are
// read) at every scale from minified to far magnified, clamped and repeating:
// the spans, with their steps of eight and sixteen pixels and without, give
// what the pixels give one by one. Eight pixels read up to eight columns
// from about a texel a pixel on, up to sixteen from about two, and more
// beyond, which the steps leave to the pixel loop. Magnified bands whose
// ends fall anywhere in a block of sixteen pixels, or short of one, and
// one reading past the map's right edge, try the sixteen-pixel steps' ends
// (and the 64-byte lanes' steps of thirty-two); added to the frame and taken
// from it.
TEST_F(GXTevStagesTest, AGreyMapAtAnyScaleShadesTheSamePixelsEightAStepAsPixelByPixel)
{
    constexpr uint16_t kWidth = 64, kHeight = 4;
    // Neighbours far apart: a column read from the wrong place shows.
    std::vector<uint8_t> memory;
    GreyMap(memory, kWidth, kHeight, 251);
    TwoProducts(GX_TEXMAP0, false);
    // Rows y0..y0 + 12 from x left to right, s running from s0 over
    // `texels` texels of the map (the second tap a third of a texel on), t
    // down the map's rows.
    auto band = [](float y0, float s0, float texels, float left = 3.0f, float right = 619.0f) {
        const float s1 = s0 + texels / kWidth, tap = 1.0f / (3.0f * kWidth);
        const float corners[4][6] = {{left, y0, s0, 0.0f, s0 + tap, 0.0f},
                                     {right, y0, s1, 0.0f, s1 + tap, 0.0f},
                                     {right, y0 + 12.0f, s1, 1.0f, s1 + tap, 1.0f},
                                     {left, y0 + 12.0f, s0, 1.0f, s0 + tap, 1.0f}};
        QuadOfTwoSets(corners);
    };
    // Magnified bands: left, right, s0, texels.
    const float ends[][4] = {{0.0f, 640.0f, 0.6f, 200.0f}, {17.0f, 49.0f, -0.1f, 12.0f}, {15.0f, 33.0f, 0.2f, 9.0f},
                             {16.0f, 32.0f, 0.3f, 7.0f},   {31.0f, 48.0f, 0.1f, 6.0f},   {33.0f, 47.0f, 0.4f, 5.0f},
                             {8.0f, 600.0f, 0.05f, 230.0f}, {1.0f, 639.0f, 0.45f, 36.0f}};
    // Texels across the 616 pixels: minified to about two texels a pixel, a
    // texel a pixel and about it, and magnified up to a bloom level's
    // sixteen pixels a texel.
    const float scales[] = {1300.0f, 1170.0f, 900.0f, 616.0f, 600.0f, 560.0f, 540.0f, 300.0f, 80.0f, 38.5f};
    for (const GXBlendMode blend : {GX_BM_BLEND, GX_BM_SUBTRACT})
    {
        for (GXTexWrapMode wrap : {GX_CLAMP, GX_REPEAT})
            WithAndWithoutWidestLanes([&]
            {
                SCOPED_TRACE(wrap == GX_CLAMP ? "clamped" : "repeating");
                SCOPED_TRACE(blend == GX_BM_BLEND ? "added" : "taken away");
                GXSetBlendMode(blend, 1, 1, GX_LO_CLEAR);
                GXTexObj obj;
                GXInitTexObj(&obj, memory.data(), kWidth, kHeight, GX_TF_I8, wrap, wrap, 0);
                GXInitTexObjLOD(&obj, GX_LINEAR, GX_LINEAR, 0, 0, 0, 0, 0, GX_ANISO_1);
                GXLoadTexObj(&obj, GX_TEXMAP0);
                std::vector<GXColor> frames[3];
                for (int way = 0; way < 3; ++way)
                {
                    GXHostSetMapSpans(way < 2);
                    GXHostSetWideSpanLoops(way == 0);
                    GXHostFillEfb(GXColor{40, 50, 60, 255}, 0xFFFFFF);
                    for (size_t i = 0; i < std::size(scales); ++i)
                        band(4.0f + 16.0f * static_cast<float>(i), -0.1f, scales[i]);
                    for (size_t i = 0; i < std::size(ends); ++i)
                        band(168.0f + 16.0f * static_cast<float>(i), ends[i][2], ends[i][3], ends[i][0], ends[i][1]);
                    frames[way] = Rows(static_cast<uint32_t>(168 + 16 * std::size(ends)));
                }
                GXHostSetMapSpans(true);
                GXHostSetWideSpanLoops(true);
                EXPECT_EQ(Differing(frames[0], frames[2]), 0u);
                EXPECT_EQ(Differing(frames[1], frames[2]), 0u);
                // Most of the bands' pixels change.
                EXPECT_GT(Differing(frames[2], std::vector<GXColor>(frames[2].size(), GXColor{40, 50, 60, 255})), std::size(scales) * 12u * 616u * 3u / 4u);
            });
    }
    GXHostUnregisterMemory(memory.data());
}

// A quad's two triangles read their maps through planes of their own where
// its corners' coordinates are not those of a parallelogram: the maps a
// triangle's spans sample, kept from span to span, never serve the next
// triangle through the first one's planes. Each table row moves one corner's
// coordinates (the quad's last, in the second triangle alone), or runs the
// second set's t down the quad at another slope from the same value at the
// frame's top (two taps of one map whose rows differ but for the planes'
// row terms); the spans give what the pixels give one by one.
TEST_F(GXTevStagesTest, ATrianglesMapsServeTheNextTriangleOnlyThroughTheSamePlanes)
{
    constexpr uint16_t kWidth = 64, kHeight = 16;
    std::vector<uint8_t> memory;
    LoadGreyMap(memory, kWidth, kHeight, 251);
    TwoProducts(GX_TEXMAP0, false);
    GXSetBlendMode(GX_BM_BLEND, 1, 1, GX_LO_CLEAR);
    struct Case
    {
        const char* name;
        // The last corner's s and t, both sets; the second set's t, the
        // first's times this.
        float s, t, slope = 1.0f;
    };
    const Case cases[] = {{"a parallelogram", 0.0f, 1.0f},
                          {"t moved", 0.0f, 0.4f},
                          {"s moved", 0.3f, 1.0f},
                          {"the second t at half the slope", 0.0f, 1.0f, 0.5f},
                          {"the second t steeper, t moved", 0.0f, 0.7f, 1.25f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // From the frame's top: t is 0 there in both sets.
        const float k = c.slope;
        const float corners[4][6] = {{5, 0, 0, 0, 0.01f, 0},
                                     {405, 0, 1, 0, 1.01f, 0},
                                     {405, 100, 1, 1, 1.01f, k},
                                     {5, 100, c.s, c.t, c.s + 0.01f, c.t * k}};
        std::vector<GXColor> frames[2];
        SpansAndPixels(corners, 110, frames);
        EXPECT_EQ(Differing(frames[0], frames[1]), 0u);
        const std::vector<GXColor> background(frames[1].size(), GXColor{40, 50, 60, 255});
        EXPECT_GT(Differing(frames[1], background), 400u * 100u * 3u / 4u);
    }
    GXHostUnregisterMemory(memory.data());
}

// A sum of two taps of a grey map whose top rows are black, magnified down
// the frame, added: a span passes over its pixels only where both rows it
// reads are black, not where the row below is not (rows of pixels between
// the last black row and the first that is not, at every weight). With s
// the same down each column (the chain's rows) and with s running down the
// rows too (the pixels' own way), the spans give what the pixels give one
// by one, and the rows below the black ones add something.
TEST_F(GXTevStagesTest, AGreyChainPassesOverSpansOnlyWhereBothRowsReadAreBlack)
{
    constexpr uint16_t kWidth = 64, kHeight = 16, kBlackRows = 6;
    std::vector<uint8_t> memory;
    LoadGreyMap(memory, kWidth, kHeight, [](int i) { return i < kBlackRows * kWidth ? 0 : 1 + i * 97 % 250; });
    TwoProducts(GX_TEXMAP0, false);
    GXSetBlendMode(GX_BM_BLEND, 1, 1, GX_LO_CLEAR);
    struct Case
    {
        const char* name;
        // How far s runs on down the quad.
        float shear;
    };
    const Case cases[] = {{"s the same down each column", 0.0f}, {"s running down the rows", 0.3f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const float corners[4][6] = {{20, 0, 0, 0, 0.01f, 0},
                                     {420, 0, 1, 0, 1.01f, 0},
                                     {420, 320, 1 + c.shear, 1, 1.01f + c.shear, 1},
                                     {20, 320, c.shear, 1, 0.01f + c.shear, 1}};
        std::vector<GXColor> frames[2];
        SpansAndPixels(corners, 330, frames);
        EXPECT_EQ(Differing(frames[0], frames[1]), 0u);
        // The rows of pixels (twenty a texel) that read the last black row
        // and the one below it, the second weighed a half or more: all of
        // them add something.
        const uint32_t from = kBlackRows * 20, to = kBlackRows * 20 + 10;
        size_t added = 0;
        for (uint32_t y = from; y < to; ++y)
            for (uint32_t x = 40; x < 400; ++x)
                added += !Same(frames[1][y * 640 + x], GXColor{40, 50, 60, 255});
        EXPECT_EQ(added, static_cast<size_t>(to - from) * 360u);
    }
    GXHostUnregisterMemory(memory.data());
}

// A blur pass: a grey map drawn at its own size through four taps half a
// texel and more from each pixel's centre, added and halved twice. Each tap
// reads its two columns at one offset from the pixel with one weight all
// along a row (but at the clamped edges): the spans take such runs from the
// weighed rows shifted, and give what the pixels give one by one, and count
// the same pixels. The map's first rows are black (whole spans that read
// only black, which an added blur leaves alone), its left columns too
// (steps that read only black); its other texels vary from texel to texel.
// Drawn magnified down the frame as well.
TEST_F(GXTevStagesTest, ABlursTapsAtOneOffsetShadeTheSamePixelsAsPixelByPixel)
{
    constexpr uint16_t kHeight = 9;
    GXSetNumChans(0);
    GXSetNumTexGens(4);
    GXSetNumTevStages(5);
    for (uint32_t i = 0; i < 4; ++i)
    {
        const auto coord = static_cast<GXTexCoordID>(GX_TEXCOORD0 + i);
        GXSetTexCoordGen2(coord, GX_TG_MTX2x4, static_cast<GXTexGenSrc>(GX_TG_TEX0 + i), GX_IDENTITY, 0,
                          GX_PTIDENTITY);
        GXSetTevOrder(i, coord, GX_TEXMAP0, GX_COLOR_NULL);
        GXSetTevColorIn(i, GX_CC_ZERO, GX_CC_TEXC, GX_CC_ONE, i == 0 ? GX_CC_ZERO : GX_CC_CPREV);
        GXSetTevColorOp(i, GX_TEV_ADD, GX_TB_ZERO, i == 3 ? GX_CS_DIVIDE_2 : GX_CS_SCALE_1, 0, GX_TEVPREV);
        GXSetTevAlphaIn(i, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO);
        GXSetTevAlphaOp(i, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV);
    }
    GXSetTevOrder(4, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
    GXSetTevColorIn(4, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV);
    GXSetTevColorOp(4, GX_TEV_ADD, GX_TB_ZERO, GX_CS_DIVIDE_2, 1, GX_TEVPREV);
    GXSetTevAlphaIn(4, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO);
    GXSetTevAlphaOp(4, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV);
    // The map, mapWidth texels wide, over width x height pixels from x0, y0,
    // the taps `tap` texels apart each way.
    uint16_t mapWidth = 0;
    auto blur = [&mapWidth](float x0, float y0, float tap, float width, float height) {
        GXClearVtxDesc();
        GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
        GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
        for (int i = 0; i < 4; ++i)
        {
            GXSetVtxDesc(static_cast<GXAttr>(GX_VA_TEX0 + i), GX_DIRECT);
            GXSetVtxAttrFmt(GX_VTXFMT1, static_cast<GXAttr>(GX_VA_TEX0 + i), GX_TEX_ST, GX_F32, 0);
        }
        const float du = tap / mapWidth, dv = tap / kHeight;
        const float signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        GXBegin(GX_QUADS, GX_VTXFMT1, 4);
        const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (const auto& c : corners)
        {
            GXPosition3f32(x0 + c[0] * width, y0 + c[1] * height, -1);
            for (const auto& sign : signs)
                GXTexCoord2f32(c[0] + sign[0] * du, c[1] + sign[1] * dv);
        }
        GXEnd();
    };
    // At the map's size, and slightly shrunk and stretched (the columns
    // then step by one at most pixels but the weights drift); taps up to
    // fifteen pixels apart and sixteen, against the frame's right edge (a
    // tap's columns some pixels on are past it) and short of it.
    // Widths less the map's: 0 at its size.
    struct Band
    {
        float tap, less = 0, height = kHeight, x = -1;
    };
    const Band bands[] = {{0.5f},
                          {1.5f},
                          {2.0f},
                          {0.37f},
                          {0.5f, 6},
                          {1.5f, -8},
                          {0.5f, 0, 4 * kHeight},
                          {3.5f, 0, kHeight, 0},
                          {7.5f, 0, kHeight, 5},
                          {8.0f, 0, kHeight, 9}};
    // A clamped map, and a repeating one: its taps past an edge read the
    // other edge's columns, so a span's ends read columns far apart.
    struct Map
    {
        GXTexWrapMode wrap;
        uint16_t width;
    };
    for (const Map map : {Map{GX_CLAMP, 203}, Map{GX_REPEAT, 256}})
    for (const bool added : {false, true})
        WithAndWithoutWidestLanes([&]
        {
            SCOPED_TRACE(map.wrap == GX_CLAMP ? "clamped" : "repeating");
            SCOPED_TRACE(added ? "added" : "replacing");
            mapWidth = map.width;
            std::vector<uint8_t> memory;
            LoadGreyMap(
                memory, mapWidth, kHeight, [&](int i) { return i % mapWidth < 40 || i < 3 * mapWidth ? 0 : i * 97 % 251; },
                map.wrap);
            std::vector<GXColor> frames[3];
            uint32_t counted[3][2] = {};
            for (int way = 0; way < 3; ++way)
            {
                GXHostSetMapSpans(way < 2);
                GXHostSetWideSpanLoops(way == 0);
                GXHostFillEfb(GXColor{40, 50, 60, 255}, 0xFFFFFF);
                GXSetBlendMode(added ? GX_BM_BLEND : GX_BM_NONE, 1, 1, GX_LO_CLEAR);
                GXClearPixMetric();
                for (size_t i = 0; i < std::size(bands); ++i)
                    blur(bands[i].x >= 0 ? 640.0f - mapWidth - bands[i].x : 3.0f + 71.0f * static_cast<float>(i),
                         2.0f + 12.0f * static_cast<float>(i), bands[i].tap, mapWidth - bands[i].less,
                         bands[i].height);
                GXReadPixMetric(&counted[way][0], nullptr, nullptr, nullptr, &counted[way][1], nullptr);
                frames[way] = Rows(130);
            }
            for (int way = 0; way < 2; ++way)
            {
                EXPECT_EQ(counted[way][0], counted[2][0]);
                EXPECT_EQ(counted[way][1], counted[2][1]);
            }
            GXHostSetMapSpans(true);
            GXHostSetWideSpanLoops(true);
            EXPECT_EQ(Differing(frames[0], frames[2]), 0u);
            EXPECT_EQ(Differing(frames[1], frames[2]), 0u);
            // All but the black texels' pixels change.
            const std::vector<GXColor> background(frames[2].size(), GXColor{40, 50, 60, 255});
            EXPECT_GT(Differing(frames[2], background), std::size(bands) * (kHeight - 4u) * (203u - 48u) * 9u / 10u);
            GXHostUnregisterMemory(memory.data());
        });
}

// Stages reading one grey map and constants alone (a bright pass: the texel
// kept above a threshold, then squared three times) give each pixel a
// function of the texel's one byte: worked out for every byte once a draw
// has shaded enough pixels. A quad large enough for that, and a small one
// drawn before it that is not, magnified past the map's clamped edges, give
// the pixels the general way gives; replacing, and blended with the alpha
// compared.
TEST_F(GXTevStagesTest, AGreyMapsStagesShadeTheSamePixelsByTheTexelsByteAsPixelByPixel)
{
    constexpr uint16_t kSide = 16;
    std::vector<uint8_t> memory;
    LoadGreyMap(memory, kSide, kSide, 256);
    BrightPassStages(GXColor{90, 140, 60, 255});
    for (const bool blended : {false, true})
    {
        SCOPED_TRACE(blended ? "blended, alpha compared" : "replacing");
        std::vector<GXColor> frames[2];
        BothWays(160, frames,
                 [&]
                 {
                     GXSetBlendMode(blended ? GX_BM_BLEND : GX_BM_NONE, 4, 5, GX_LO_CLEAR);
                     GXSetAlphaCompare(blended ? GX_GREATER : GX_ALWAYS, 60, GX_AOP_AND, GX_ALWAYS, 0);
                     const float small[4][6] = {{300, 10, 0.1f, 0.1f, 0, 0}, {330, 10, 0.9f, 0.1f, 0, 0},
                                                {330, 30, 0.9f, 0.9f, 0, 0}, {300, 30, 0.1f, 0.9f, 0, 0}};
                     const float large[4][6] = {{3, 40, -0.2f, -0.1f, 0, 0}, {291, 40, 1.3f, -0.1f, 0, 0},
                                                {291, 150, 1.3f, 1.2f, 0, 0}, {3, 150, -0.2f, 1.2f, 0, 0}};
                     QuadOfTwoSets(small);
                     QuadOfTwoSets(large);
                 });
        EXPECT_EQ(Differing(frames[0], frames[1]), 0u);
        // The threshold leaves some texels black, the others bright.
        const std::vector<GXColor> background(frames[1].size(), GXColor{40, 50, 60, 255});
        EXPECT_GT(Differing(frames[1], background), 288u * 110u / 2u);
        GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    }
    GXHostUnregisterMemory(memory.data());
}

// A bright pass drawn at its map's size (each pixel on its own texel's
// centre, the bilinear sample the texel's byte) takes each pixel's bytes
// from the draw's outputs by byte straight from the map's row, once the draw
// has shaded enough pixels to work them out. Shifted or stretched off the
// texels' centres, or blended, it is sampled as before. Every way gives the
// pixels and the counts the general way gives.
TEST_F(GXTevStagesTest, AGreyMapAtItsSizeShadesTheSamePixelsFromItsRowsAsPixelByPixel)
{
    constexpr uint16_t kWidth = 128, kHeight = 48;
    std::vector<uint8_t> memory;
    LoadGreyMap(memory, kWidth, kHeight, 256);
    BrightPassStages(GXColor{70, 70, 70, 255});
    struct Case
    {
        const char* name;
        // Pixels across and down, and where the coordinates start, in texels.
        float width, height, s0, t0;
        bool blended;
    };
    const Case cases[] = {{"at its size", kWidth, kHeight, 0, 0, false},
                          {"a quarter texel across", kWidth, kHeight, 0.25f, 0, false},
                          {"a quarter texel down", kWidth, kHeight, 0, 0.25f, false},
                          {"one pixel wider", kWidth + 1.0f, kHeight, 0, 0, false},
                          {"blended", kWidth, kHeight, 0, 0, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<GXColor> frames[3];
        uint32_t counted[3][2] = {};
        for (int way = 0; way < 3; ++way)
        {
            GXHostSetMapSpans(way < 2);
            GXHostSetWideSpans(way == 0);
            GXHostFillEfb(GXColor{40, 50, 60, 255}, 0xFFFFFF);
            GXSetBlendMode(c.blended ? GX_BM_BLEND : GX_BM_NONE, 4, 5, GX_LO_CLEAR);
            GXClearPixMetric();
            const float s0 = c.s0 / kWidth, t0 = c.t0 / kHeight;
            const float corners[4][6] = {{5, 7, s0, t0, 0, 0},
                                         {5 + c.width, 7, s0 + 1, t0, 0, 0},
                                         {5 + c.width, 7 + c.height, s0 + 1, t0 + 1, 0, 0},
                                         {5, 7 + c.height, s0, t0 + 1, 0, 0}};
            QuadOfTwoSets(corners);
            GXReadPixMetric(&counted[way][0], nullptr, nullptr, nullptr, &counted[way][1], nullptr);
            frames[way] = Rows(64);
        }
        GXHostSetMapSpans(true);
        GXHostSetWideSpans(true);
        for (int way = 0; way < 2; ++way)
        {
            EXPECT_EQ(Differing(frames[way], frames[2]), 0u) << "way " << way;
            EXPECT_EQ(counted[way][0], counted[2][0]) << "way " << way;
            EXPECT_EQ(counted[way][1], counted[2][1]) << "way " << way;
        }
        // The threshold leaves some texels black, the others bright.
        const std::vector<GXColor> background(frames[2].size(), GXColor{40, 50, 60, 255});
        EXPECT_GT(Differing(frames[2], background), kWidth * kHeight * 9u / 10u);
    }
    GXHostUnregisterMemory(memory.data());
}

// A draw of one grey map keeps its outputs by the texel's byte for the
// draws after it whose stages, registers, alpha compare and blend are all
// the same (a bright pass frame after frame), which take them from their
// first span. A second draw that differs from the first in any one of them
// gives the pixels the general way gives; so does one the same, and one too
// small to work the outputs out itself.
TEST_F(GXTevStagesTest, AGreyMapsOutputsKeptFromADrawBeforeServeOnlyDrawsOfTheSameStages)
{
    constexpr uint16_t kWidth = 128, kHeight = 48;
    std::vector<uint8_t> memory;
    LoadGreyMap(memory, kWidth, kHeight, 256);
    // The first draw's settings, then those of the second: `second` changes
    // one of them (nothing for the first draw).
    auto settings = [](bool second, int change) {
        BrightPassStages(GXColor{70, 70, 70, 255});
        GXSetTevKColor(0, GXColor{30, 60, 90, 255});
        GXSetTevKColorSel(1, GX_TEV_KCSEL_K0);
        GXSetTevColorIn(1, GX_CC_ZERO, GX_CC_CPREV, GX_CC_CPREV, change == 5 ? GX_CC_ZERO : GX_CC_KONST);
        GXSetBlendMode(GX_BM_NONE, 1, 0, GX_LO_CLEAR);
        GXSetAlphaCompare(change == 4 ? GX_GREATER : GX_ALWAYS, 140, GX_AOP_AND, GX_ALWAYS, 0);
        if (!second)
            return;
        switch (change)
        {
        case 1:
            GXSetTevColor(GX_TEVREG0, GXColor{150, 150, 150, 255});
            break;
        case 2:
            GXSetTevColorOp(2, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_2, 1, GX_TEVPREV);
            break;
        case 3:
            GXSetTevKColor(0, GXColor{200, 10, 120, 255});
            break;
        case 4:
            GXSetTevAlphaIn(0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST);
            GXSetTevKAlphaSel(0, GX_TEV_KASEL_K0_A);
            break;
        case 6:
            GXSetBlendMode(GX_BM_BLEND, 1, 1, GX_LO_CLEAR);
            break;
        case 7:
            GXSetAlphaCompare(GX_LESS, 100, GX_AOP_AND, GX_ALWAYS, 0);
            break;
        default:
            break;
        }
    };
    struct Case
    {
        const char* name;
        int change;
        // The second draw's pixels across (its height the map's).
        float width = kWidth;
    };
    // Case 5 drops the constant from both draws, case 4 compares the alpha
    // in both (the texel's, then the constant's); the others keep it.
    const Case cases[] = {{"the same stages", 0},
                          {"the same stages, a draw too small to work them out", 0, 40},
                          {"another register", 1},
                          {"another scale", 2},
                          {"another constant", 3},
                          {"the alpha compared from a constant", 4},
                          {"no constant", 5},
                          {"added", 6},
                          {"another alpha compare", 7}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<GXColor> frames[2];
        BothWays(64, frames,
                 [&]
                 {
                     for (const bool second : {false, true})
                     {
                         settings(second, c.change);
                         const float x = second ? 300.0f : 5.0f, width = second ? c.width : kWidth;
                         const float corners[4][6] = {{x, 7, 0, 0, 0, 0},
                                                      {x + width, 7, width / kWidth, 0, 0, 0},
                                                      {x + width, 7 + kHeight, width / kWidth, 1, 0, 0},
                                                      {x, 7 + kHeight, 0, 1, 0, 0}};
                         QuadOfTwoSets(corners);
                     }
                 });
        GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
        EXPECT_EQ(Differing(frames[0], frames[1]), 0u);
        // Both draws show: the texels above the threshold brighten.
        const std::vector<GXColor> background(frames[1].size(), GXColor{40, 50, 60, 255});
        EXPECT_GT(Differing(frames[1], background), kWidth * kHeight / 2u);
    }
    GXHostUnregisterMemory(memory.data());
}

// The image passes keep a grey map's weighed rows, samples and black rows
// from span to span within a draw. A draw over the same place, through the
// same coordinates and stages, after the map's bytes changed in place, reads
// the new bytes: a blur at the map's size (whole, and over a few rows, whose
// samples all stay kept), its levels added magnified, and a bright pass at
// its size, each twice over two maps' bytes, give what the general way gives
// for the second.
TEST_F(GXTevStagesTest, ImagePassesDrawnAgainOverChangedTexelsShadeTheNewTexels)
{
    constexpr uint16_t kWidth = 96, kHeight = 64;
    // Two contents: the second black in its upper half (rows the first has
    // bright), the first black in its left quarter.
    auto content = [](int which) {
        std::vector<uint8_t> rgba;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                const bool black = which == 0 ? x < kWidth / 4 : y < kHeight / 2;
                const auto v = static_cast<uint8_t>(black ? 0 : (x * 37 + y * 11 + which * 101) % 251 + 4);
                rgba.insert(rgba.end(), {v, v, v, 255});
            }
        return rgba;
    };
    std::vector<uint8_t> memory(GXGetTexBufferSize(kWidth, kHeight, GX_TF_I8, 0, 0), 0);
    GXHostRegisterMemory(memory.data(), static_cast<uint32_t>(memory.size()));
    auto load = [&](int which) {
        const std::vector<uint8_t> rgba = content(which);
        ASSERT_TRUE(GXHostEncodeTexture(rgba.data(), kWidth, kHeight, GX_TF_I8, memory.data(),
                                        static_cast<uint32_t>(memory.size())));
        GXInvalidateTexAll();
        GXTexObj obj;
        GXInitTexObj(&obj, memory.data(), kWidth, kHeight, GX_TF_I8, GX_CLAMP, GX_CLAMP, 0);
        GXInitTexObjLOD(&obj, GX_LINEAR, GX_LINEAR, 0, 0, 0, 0, 0, GX_ANISO_1);
        for (int map = 0; map < 3; ++map)
            GXLoadTexObj(&obj, static_cast<GXTexMapID>(GX_TEXMAP0 + map));
    };
    enum class Pass
    {
        Blur,
        Levels,
        Bright
    };
    // The pass's stages, blend and quad (with `taps` coordinate sets) over
    // the map's rows from t0 to t1 (parts of its height).
    auto draw = [](Pass pass, float t0, float t1) {
        const uint32_t taps = pass == Pass::Blur ? 4 : pass == Pass::Levels ? 3 : 1;
        GXSetNumTexGens(static_cast<uint8_t>(taps));
        GXSetNumTevStages(static_cast<uint8_t>(pass == Pass::Levels ? 3 : pass == Pass::Blur ? 5 : 4));
        for (uint32_t i = 0; i < taps; ++i)
        {
            const auto coord = static_cast<GXTexCoordID>(GX_TEXCOORD0 + i);
            GXSetTexCoordGen2(coord, GX_TG_MTX2x4, static_cast<GXTexGenSrc>(GX_TG_TEX0 + i), GX_IDENTITY, 0,
                              GX_PTIDENTITY);
        }
        for (uint32_t i = 0; i < 5; ++i)
        {
            GXSetTevAlphaIn(i, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO);
            GXSetTevAlphaOp(i, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV);
        }
        if (pass == Pass::Bright)
        {
            GXSetTevOrder(0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
            GXSetTevColor(GX_TEVREG0, GXColor{90, 90, 90, 255});
            GXSetTevColorIn(0, GX_CC_TEXC, GX_CC_C0, GX_CC_TEXC, GX_CC_ZERO);
            GXSetTevColorOp(0, GX_TEV_COMP_RGB8_GT, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV);
            for (uint32_t stage = 1; stage < 4; ++stage)
            {
                GXSetTevOrder(stage, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
                GXSetTevColorIn(stage, GX_CC_ZERO, GX_CC_CPREV, GX_CC_CPREV, GX_CC_ZERO);
                GXSetTevColorOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV);
            }
            GXSetBlendMode(GX_BM_NONE, 1, 0, GX_LO_CLEAR);
        }
        else
        {
            const GXColor konst[3] = {{200, 120, 255, 255}, {90, 255, 40, 255}, {128, 30, 200, 255}};
            for (uint32_t i = 0; i < taps; ++i)
            {
                const bool blur = pass == Pass::Blur;
                if (!blur)
                {
                    GXSetTevKColor(i, konst[i]);
                    GXSetTevKColorSel(i, static_cast<GXTevKColorSel>(GX_TEV_KCSEL_K0 + i));
                }
                GXSetTevOrder(i, static_cast<GXTexCoordID>(GX_TEXCOORD0 + i),
                              static_cast<GXTexMapID>(blur ? GX_TEXMAP0 : GX_TEXMAP0 + i), GX_COLOR_NULL);
                GXSetTevColorIn(i, GX_CC_ZERO, GX_CC_TEXC, blur ? GX_CC_ONE : GX_CC_KONST,
                                i == 0 ? GX_CC_ZERO : GX_CC_CPREV);
                GXSetTevColorOp(i, GX_TEV_ADD, GX_TB_ZERO, blur && i == 3 ? GX_CS_DIVIDE_2 : GX_CS_SCALE_1,
                                blur ? 0 : 1, GX_TEVPREV);
            }
            if (pass == Pass::Blur)
            {
                GXSetTevOrder(4, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
                GXSetTevColorIn(4, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV);
                GXSetTevColorOp(4, GX_TEV_ADD, GX_TB_ZERO, GX_CS_DIVIDE_2, 1, GX_TEVPREV);
            }
            // Blurs replace; the levels add.
            GXSetBlendMode(pass == Pass::Blur ? GX_BM_NONE : GX_BM_BLEND, 1, 1, GX_LO_CLEAR);
        }
        // The blur at the map's size, its taps half a texel off; the levels
        // magnified 2, 4 and 8 times down and across over 384 x 256 pixels.
        const bool levels = pass == Pass::Levels;
        const float width = levels ? 4.0f * kWidth : kWidth, height = (levels ? 4.0f : 1.0f) * kHeight * (t1 - t0);
        GXClearVtxDesc();
        GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
        GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
        for (uint32_t i = 0; i < taps; ++i)
        {
            GXSetVtxDesc(static_cast<GXAttr>(GX_VA_TEX0 + i), GX_DIRECT);
            GXSetVtxAttrFmt(GX_VTXFMT1, static_cast<GXAttr>(GX_VA_TEX0 + i), GX_TEX_ST, GX_F32, 0);
        }
        const float signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        GXBegin(GX_QUADS, GX_VTXFMT1, 4);
        for (const auto& c : corners)
        {
            GXPosition3f32(8 + c[0] * width, 4 + c[1] * height, -1);
            for (uint32_t i = 0; i < taps; ++i)
            {
                // Level i covers the map's first 1 / 2^i (as a bloom's
                // smaller levels fill a corner of theirs).
                const float part = levels ? 1.0f / static_cast<float>(1 << i) : 1.0f;
                const float tap = pass == Pass::Blur ? 0.5f : 0.0f;
                GXTexCoord2f32(c[0] * part + signs[i][0] * tap / kWidth,
                               (t0 + c[1] * (t1 - t0)) * part + signs[i][1] * tap / kHeight);
            }
        }
        GXEnd();
    };
    struct Case
    {
        const char* name;
        Pass pass;
        float t0, t1;
    };
    const Case cases[] = {{"blur", Pass::Blur, 0, 1},
                          {"blur over four rows", Pass::Blur, 30.0f / kHeight, 34.0f / kHeight},
                          {"levels", Pass::Levels, 0, 1},
                          {"bright pass", Pass::Bright, 0, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<GXColor> frames[2];
        BothWays(264, frames,
                 [&]
                 {
                     load(0);
                     draw(c.pass, c.t0, c.t1);
                     GXHostFillEfb(GXColor{40, 50, 60, 255}, 0xFFFFFF);
                     load(1);
                     draw(c.pass, c.t0, c.t1);
                 });
        EXPECT_EQ(Differing(frames[0], frames[1]), 0u);
        // The second map's bright half shows.
        const std::vector<GXColor> background(frames[1].size(), GXColor{40, 50, 60, 255});
        EXPECT_GT(Differing(frames[1], background), static_cast<size_t>(kWidth * kHeight * (c.t1 - c.t0) / 4));
    }
    GXHostUnregisterMemory(memory.data());
}
