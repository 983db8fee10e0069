// The draws the pipe queues on more than one drawing thread: a frame of many
// draws the same byte for byte on one thread, queued on several and drawn
// one by one, and everything that reads or fills the frame buffer, the pixel
// counters or a palette sees the draws sent before it.

#include "Console/GX/GX.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace gx_draw_queue_test
{

struct QueueVertex
{
    float x, y, z;
    GXColor color;
    float s = 0, t = 0;
};

GXColor QueuePixel(uint32_t x, uint32_t y)
{
    GXColor c{};
    GXHostReadEfb(x, y, &c, nullptr);
    return c;
}

bool Same(GXColor a, GXColor b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

std::string Text(GXColor c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

GXTlutRegion g_queueRegion;
GXTlutRegion* QueueRegionOf(uint32_t) { return &g_queueRegion; }

class GXDrawQueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GXHostReset();
        GXInit(fifo.data(), static_cast<uint32_t>(fifo.size()));
        GXHostSetFaultsQuiet(false);
        const float identity[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
        GXLoadPosMtxImm(identity, GX_PNMTX0);
        GXSetCurrentMtx(GX_PNMTX0);
        // Pixels as units, y down, depth from z = 0 (0) to -2 (1).
        const float m[4][4] = {{2.0f / 640, 0, 0, -1}, {0, -2.0f / 480, 0, 1}, {0, 0, -0.5f, -1}, {0, 0, 0, 1}};
        GXSetProjection(m, GX_ORTHOGRAPHIC);
        GXSetViewport(0, 0, 640, 480, 0, 1);
        GXSetScissor(0, 0, 640, 480);
        GXSetCullMode(GX_CULL_NONE);
        GXSetZMode(0, GX_ALWAYS, 0);
        GXSetNumChans(1);
        GXSetChanCtrl(GX_COLOR0A0, 0, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
        GXSetNumTexGens(1);
        GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, 0, GX_PTIDENTITY);
        GXSetNumTevStages(1);
        ColourStage();
    }
    void TearDown() override
    {
        GXHostSetThreads(0);
        GXHostSetDrawQueue(false);
        GXSetTlutRegionCallback(nullptr);
        GXHostReset();
    }

    static void ColourStage()
    {
        GXSetTevOrder(0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
        GXSetTevColorIn(0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC);
        GXSetTevAlphaIn(0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA);
        GXSetTevColorOp(0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV);
        GXSetTevAlphaOp(0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV);
    }

    // Map 0's texel times register C0 (which each draw sets anew: a table
    // of the stage for each), its alpha as it is.
    static void TexelTimesRegisterStage(GXColor c0)
    {
        GXSetTevOrder(0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
        GXSetTevColorIn(0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_C0, GX_CC_ZERO);
        GXSetTevAlphaIn(0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
        GXSetTevColor(GX_TEVREG0, c0);
    }

    static void Draw(GXPrimitive type, const std::vector<QueueVertex>& vertices, bool textured = false)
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
        for (const QueueVertex& v : vertices)
        {
            GXPosition3f32(v.x, v.y, v.z);
            GXColor4u8(v.color.r, v.color.g, v.color.b, v.color.a);
            if (textured)
                GXTexCoord2f32(v.s, v.t);
        }
        GXEnd();
    }

    static void Rect(float x0, float y0, float x1, float y1, GXColor c, bool textured = false, float z = -1.0f)
    {
        Draw(GX_QUADS, {{x0, y0, z, c, 0, 0}, {x1, y0, z, c, 1, 0}, {x1, y1, z, c, 1, 1}, {x0, y1, z, c, 0, 1}},
             textured);
    }

    // An 8 x 8 RGBA8 map of varied texels as map 0, point-sampled.
    void LoadMap()
    {
        std::vector<uint8_t> rgba(8 * 8 * 4);
        for (size_t i = 0; i < 64; ++i)
        {
            rgba[4 * i] = static_cast<uint8_t>(30 * i), rgba[4 * i + 1] = static_cast<uint8_t>(255 - 3 * i);
            rgba[4 * i + 2] = static_cast<uint8_t>(7 * i), rgba[4 * i + 3] = static_cast<uint8_t>(128 + i);
        }
        map.assign(GXGetTexBufferSize(8, 8, GX_TF_RGBA8, 0, 0), 0);
        ASSERT_TRUE(GXHostEncodeTexture(rgba.data(), 8, 8, GX_TF_RGBA8, map.data(), static_cast<uint32_t>(map.size())));
        GXHostRegisterMemory(map.data(), static_cast<uint32_t>(map.size()));
        GXTexObj obj;
        GXInitTexObj(&obj, map.data(), 8, 8, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, 0);
        GXInitTexObjLOD(&obj, GX_NEAR, GX_NEAR, 0, 0, 0, 0, 0, GX_ANISO_1);
        GXLoadTexObj(&obj, GX_TEXMAP0);
    }

    // A frame of many draws whose order shows: depth-tested triangles of
    // vertex colours across the bands, blended ones over them, forty
    // textured quads each with a stage table of its own (more than the
    // pipe keeps built), slivers and specks, and a blend across the frame.
    void DrawScene()
    {
        GXHostFillEfb(GXColor{0, 0, 0, 255}, 0xFFFFFF);
        GXClearPixMetric();
        GXSetZMode(1, GX_LEQUAL, 1);
        ColourStage();
        for (int i = 0; i < 30; ++i)
        {
            const float x = static_cast<float>(i * 19 % 600), y = static_cast<float>(i * 37 % 440);
            const GXColor a{static_cast<uint8_t>(i * 8), static_cast<uint8_t>(255 - i * 8), 90, 255};
            const GXColor b{200, static_cast<uint8_t>(i * 5), static_cast<uint8_t>(i * 8), 255};
            Draw(GX_TRIANGLES, {{x, y, -0.3f - 0.05f * static_cast<float>(i % 7), a},
                                {x + 150.5f, y + 20.25f, -1.5f, b},
                                {x + 40.75f, y + 170.5f, -0.9f, a}});
        }
        GXSetBlendMode(GX_BM_BLEND, 4, 5, GX_LO_CLEAR); // source alpha, one less it
        GXSetZMode(1, GX_LEQUAL, 0);
        for (int i = 0; i < 12; ++i)
        {
            const float x = static_cast<float>(i * 47 % 560);
            const GXColor c{static_cast<uint8_t>(i * 20), 40, static_cast<uint8_t>(250 - i * 20),
                            static_cast<uint8_t>(60 + i * 15)};
            Draw(GX_TRIANGLES, {{x, 0, -0.2f, c}, {x + 80, 240, -0.2f, c}, {x - 30, 479, -0.2f, c}});
        }
        LoadMap();
        GXSetZMode(0, GX_ALWAYS, 0);
        for (int i = 0; i < 40; ++i)
        {
            TexelTimesRegisterStage(GXColor{static_cast<uint8_t>(255 - 6 * i), static_cast<uint8_t>(6 * i),
                                            static_cast<uint8_t>(100 + i), 255});
            const float x = static_cast<float>(i % 8 * 78 + 3), y = static_cast<float>(i / 8 * 90 + 11);
            Rect(x, y, x + 70.5f, y + 60.5f, GXColor{255, 255, 255, 255}, true);
        }
        ColourStage();
        for (int i = 0; i < 20; ++i)
        {
            const float x = static_cast<float>(i * 31 % 630), y = static_cast<float>(i * 23 % 470);
            const GXColor c{255, static_cast<uint8_t>(i * 12), 0, 200};
            Draw(GX_TRIANGLES, {{x, y, -0.1f, c}, {x + 2.5f, y + 0.5f, -0.1f, c}, {x + 0.5f, y + 3.5f, -0.1f, c}});
            Draw(GX_TRIANGLES, {{x, y + 5, -0.1f, c}, {x + 300, y + 5.4f, -0.1f, c}, {x, y + 6.2f, -0.1f, c}});
        }
        Rect(0, 0, 640, 480, GXColor{20, 60, 200, 50});
        GXSetBlendMode(GX_BM_NONE, 1, 0, GX_LO_CLEAR);
    }

    struct Frame
    {
        std::vector<GXColor> colours;
        std::vector<uint32_t> depths;
        uint32_t counters[5] = {};
    };

    Frame ReadBack()
    {
        Frame frame;
        GXReadPixMetric(&frame.counters[0], &frame.counters[1], &frame.counters[2], &frame.counters[3],
                        &frame.counters[4], nullptr);
        for (uint32_t y = 0; y < 480; ++y)
            for (uint32_t x = 0; x < 640; ++x)
            {
                GXColor c{};
                uint32_t z = 0;
                GXHostReadEfb(x, y, &c, &z);
                frame.colours.push_back(c);
                frame.depths.push_back(z);
            }
        return frame;
    }

    std::vector<uint8_t> fifo = std::vector<uint8_t>(64 * 1024);
    std::vector<uint8_t> map;
};

TEST_F(GXDrawQueueTest, AFrameOfManyDrawsIsTheSameOnOneThreadQueuedOrDrawnOneByOne)
{
    struct Way
    {
        int threads;
        bool queue;
    };
    const Way ways[] = {{1, true}, {2, true}, {4, true}, {7, true}, {4, false}};
    std::vector<Frame> frames;
    for (const Way& way : ways)
    {
        GXHostSetThreads(way.threads);
        GXHostSetDrawQueue(way.queue);
        DrawScene();
        frames.push_back(ReadBack());
    }
    size_t lit = 0;
    for (const GXColor& c : frames[0].colours)
        lit += !Same(c, GXColor{0, 0, 0, 255});
    EXPECT_GT(lit, 640u * 480u / 2) << "the scene covers the frame";
    EXPECT_GT(frames[0].counters[4], 640u * 480u) << "pixels reached the colour stage";
    for (size_t w = 1; w < frames.size(); ++w)
    {
        size_t different = 0;
        for (size_t i = 0; i < frames[0].colours.size(); ++i)
            different += !Same(frames[0].colours[i], frames[w].colours[i]) || frames[0].depths[i] != frames[w].depths[i];
        EXPECT_EQ(different, 0u) << ways[w].threads << " threads, queue " << ways[w].queue;
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(frames[0].counters[k], frames[w].counters[k])
                << ways[w].threads << " threads, queue " << ways[w].queue << ", counter " << k;
    }
}

TEST_F(GXDrawQueueTest, WhatReadsOrFillsTheFrameSeesTheDrawsSentBeforeIt)
{
    GXHostSetThreads(4);
    GXHostSetDrawQueue(true);
    const GXColor red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, black{0, 0, 0, 255};

    // A pixel read after a draw, and again after the next.
    Rect(10, 10, 200, 200, red);
    EXPECT_TRUE(Same(QueuePixel(100, 100), red)) << Text(QueuePixel(100, 100));
    Rect(50, 50, 150, 150, green);
    EXPECT_TRUE(Same(QueuePixel(100, 100), green)) << Text(QueuePixel(100, 100));

    // The counters count the draws before they are read, and not those
    // before they were cleared.
    GXClearPixMetric();
    Rect(0, 0, 100, 40, blue);
    uint32_t colorIn = 0;
    GXReadPixMetric(nullptr, nullptr, nullptr, nullptr, &colorIn, nullptr);
    EXPECT_EQ(colorIn, 100u * 40u);
    Rect(0, 300, 100, 340, blue);
    GXClearPixMetric();
    GXReadPixMetric(nullptr, nullptr, nullptr, nullptr, &colorIn, nullptr);
    EXPECT_EQ(colorIn, 0u);

    // A fill after a draw covers it.
    Rect(300, 300, 400, 400, red);
    GXHostFillEfb(black, 0xFFFFFF);
    EXPECT_TRUE(Same(QueuePixel(350, 350), black)) << Text(QueuePixel(350, 350));

    // A copy takes the draws before it: red copied as 8-bit red.
    Rect(0, 0, 64, 64, red);
    std::vector<uint8_t> copy(GXGetTexBufferSize(64, 64, GX_CTF_R8, 0, 0), 0);
    GXHostRegisterMemory(copy.data(), static_cast<uint32_t>(copy.size()));
    GXSetTexCopySrc(0, 0, 64, 64);
    GXSetTexCopyDst(64, 64, GX_CTF_R8, 0);
    GXCopyTex(copy.data(), 0);
    EXPECT_EQ(copy[0], 255);
    EXPECT_EQ(copy[copy.size() - 1], 255);
    GXHostUnregisterMemory(copy.data());

    // A palette loaded over the one a queued draw reads leaves that draw
    // as it was: red through the first, green through the second.
    GXInitTlutRegion(&g_queueRegion, 0xC0000, 16);
    GXSetTlutRegionCallback(QueueRegionOf);
    const uint8_t reds[2] = {0xF8, 0x00}, greens[2] = {0x07, 0xE0};
    GXTlutObj tlut;
    GXInitTlutObj(&tlut, reds, GX_TL_RGB565, 1);
    GXLoadTlut(&tlut, 0);
    std::vector<uint8_t> texels(32, 0);
    GXHostRegisterMemory(texels.data(), 32);
    GXTexObj obj;
    GXInitTexObjCI(&obj, texels.data(), 8, 4, GX_TF_C8, GX_CLAMP, GX_CLAMP, 0, 0);
    GXInitTexObjLOD(&obj, GX_NEAR, GX_NEAR, 0, 0, 0, 0, 0, GX_ANISO_1);
    GXLoadTexObj(&obj, GX_TEXMAP0);
    GXSetTevOrder(0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GXSetTevColorIn(0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
    GXSetTevAlphaIn(0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
    // A second stage passing the first's colour on: the general path, which
    // reads the map's texels as it fills the pixels.
    GXSetTevOrder(1, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
    GXSetTevColorIn(1, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV);
    GXSetTevAlphaIn(1, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
    GXSetTevColorOp(1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV);
    GXSetTevAlphaOp(1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV);
    GXSetNumTevStages(2);
    Rect(0, 0, 32, 32, black, true);
    GXInitTlutObj(&tlut, greens, GX_TL_RGB565, 1);
    GXLoadTlut(&tlut, 0);
    Rect(0, 100, 32, 132, black, true);
    EXPECT_TRUE(Same(QueuePixel(16, 16), red)) << Text(QueuePixel(16, 16));
    EXPECT_TRUE(Same(QueuePixel(16, 116), green)) << Text(QueuePixel(16, 116));
}

} // namespace gx_draw_queue_test
