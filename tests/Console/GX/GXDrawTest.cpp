// The software pipe's pixels: small scenes compared with pictures the tests
// work out themselves. Each check names its tolerance. Here: coverage and
// corners, the per-pixel stages, blending, depth and fog, the texture
// formats and sampling, and a frame drawn on several threads. The copies
// and clears are in GXCopyTest.cpp, the fast spans against the general
// path in GXSpanTest.cpp, the edge walk, alpha ramps and vector lanes in
// GXLanesTest.cpp.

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

namespace {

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

} // namespace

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
