// The software pipe's rasteriser and vector lanes: edges walked row to row,
// alpha ramps and overlays drawn again, spans and stages worked out in
// vector lanes and four pixels a step, against the general path.

#include "tests/Console/GX/GXDrawFixture.h"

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
