// The software pipe's copies and clears: texture and display copies read
// back against pictures worked out here, the copies' row loops of every
// lane width, and the clears (the screen clear's row fills included).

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
