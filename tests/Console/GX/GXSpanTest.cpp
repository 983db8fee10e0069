// The software pipe's fast spans drawn against one pixel at a time and the
// general path: a single stage's tables, texel and channel stages, a map
// times a colour, maps drawn at their size, point-sampled pictures and
// flat colours, each lane width in turn.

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
        // steps, spans one by one, the general path, and several a step in
        // lanes no wider than 32 bytes.
        std::vector<GXColor> colours[5];
        std::vector<uint32_t> depths[5];
        std::vector<GXColor> ramp;
        for (const int way : {0, 1, 2, 3, 4})
        {
            const bool spans = way < 3 || way == 4;
            GXHostSetModulateSpans(spans);
            GXHostSetWideSpans(way < 2 || way == 4);
            GXHostSetWideSpanLoops(way != 1);
            GXHostSetWidestLanes(way != 4);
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
        GXHostSetWidestLanes(true);
        const char* const ways[] = {"several pixels a step", "several a step, baseline vector steps",
                                    "one by one", "", "several a step, lanes of 32 bytes"};
        for (const int way : {0, 1, 2, 4})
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
        // Several pixels a step, one by one, the general path, several a
        // step in lanes no wider than 32 bytes.
        std::vector<GXColor> colours[4];
        std::vector<uint32_t> depths[4];
        // The pixels through the top depth test and those reaching the colour.
        uint32_t counters[4][2] = {};
        for (const int way : {0, 1, 2, 3})
        {
            GXHostSetWideSpans(way == 0 || way == 3);
            GXHostSetWidestLanes(way != 3);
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
        GXHostSetWidestLanes(true);
        GXSetZCompLoc(1);
        for (const int way : {0, 1, 3})
        {
            size_t different = 0;
            for (size_t i = 0; i < colours[2].size(); ++i)
                different += !Near(colours[way][i], colours[2][i], 0) || depths[way][i] != depths[2][i];
            const char* name = way == 0   ? "four pixels a step"
                               : way == 1 ? "one by one"
                                          : "lanes of 32 bytes";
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
