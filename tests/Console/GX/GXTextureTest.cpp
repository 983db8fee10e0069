// The pipe's texel layouts: a whole level decoded at once reads what single
// texels read.

#include "Console/GX/GXTexture.h"

#include "Console/GX/GX.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Every format, at sizes of whole tiles, of part tiles both ways and of one
// texel: random bytes (the formats give every bit pattern a meaning), and for
// the colour-index formats palettes of each entry format with fewer entries
// than indices (the rest read 0).
TEST(GXTextureTest, ALevelDecodedAtOnceReadsAsItsTexelsOneByOne)
{
    struct Size
    {
        uint32_t w, h;
    };
    const Size sizes[] = {{8, 8}, {13, 10}, {1, 1}, {32, 4}};
    const uint32_t formats[] = {GX_TF_I4,    GX_CTF_R4,    GX_TF_I8,     GX_CTF_R8, GX_TF_IA4,
                                GX_TF_IA8,   GX_TF_RGB565, GX_TF_RGB5A3, GX_TF_RGBA8, GX_TF_CMPR,
                                GX_TF_C4,    GX_TF_C8,     GX_TF_C14X2};
    uint32_t seed = 7;
    auto next = [&seed] { return static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16); };
    std::vector<uint8_t> palette(2 * 200);
    for (uint8_t& b : palette)
        b = next();
    for (const uint32_t format : formats)
        for (const uint32_t paletteFormat : {uint32_t{GX_TL_IA8}, uint32_t{GX_TL_RGB565}, uint32_t{GX_TL_RGB5A3}})
        {
            const bool indexed = gx::IsPaletteFormat(format);
            if (!indexed && paletteFormat != GX_TL_IA8)
                continue;
            for (const Size& size : sizes)
            {
                SCOPED_TRACE(::testing::Message() << "format " << format << ", palette " << paletteFormat << ", "
                                                  << size.w << " x " << size.h);
                std::vector<uint8_t> bytes(gx::LevelBytes(size.w, size.h, format));
                ASSERT_FALSE(bytes.empty());
                for (uint8_t& b : bytes)
                    b = next();
                gx::TexImage image;
                image.data = bytes.data();
                image.bytes = static_cast<uint32_t>(bytes.size());
                image.width = size.w, image.height = size.h, image.format = format;
                if (indexed)
                {
                    image.palette = palette.data();
                    image.paletteEntries = 200;
                    image.paletteFormat = paletteFormat;
                }
                ASSERT_TRUE(gx::Decodable(image));
                std::vector<GXColor> level(static_cast<size_t>(size.w) * size.h, GXColor{1, 2, 3, 4});
                gx::DecodeLevel(image, level.data());
                int different = 0;
                for (uint32_t y = 0; y < size.h; ++y)
                    for (uint32_t x = 0; x < size.w; ++x)
                    {
                        const GXColor one = gx::FetchTexel(image, x, y), all = level[y * size.w + x];
                        different += one.r != all.r || one.g != all.g || one.b != all.b || one.a != all.a;
                    }
                EXPECT_EQ(different, 0);
            }
        }
}

// The cache finds a texture by a checksum of its bytes and palette, worked
// out several lanes a step where the processor has them: the same sum as the
// plain steps (a texture looked up both ways is found once), and a byte
// changed anywhere (the first, at the ends and starts of the pieces each set
// of lanes takes, of a block of all of them and of two blocks taken in one
// step, in a last block cut short, the last; a palette's bytes past its last
// whole piece and word) is seen either way.
TEST(GXTextureTest, TheCacheSeesEveryChangedByteWithWideStepsOrWithout)
{
    const struct
    {
        uint32_t height;
        std::vector<size_t> places; // in the texels' bytes
    } sizes[] = {
        // 192 bytes: a block cut short.
        {12, {0, 31, 32, 97, 127, 128, 159, 160, 191}},
        // 640 bytes: two blocks and a part.
        {40, {0, 127, 128, 255, 256, 300, 383, 384, 511, 512, 543, 544, 600, 639}},
        // 448 bytes: one block and a part.
        {28, {0, 63, 64, 191, 192, 255, 256, 319, 320, 383, 384, 447}},
        // 1344 bytes: five blocks and a piece.
        {84, {0, 255, 256, 767, 768, 1023, 1024, 1279, 1280, 1311, 1312, 1343}},
    };
    for (const auto& size : sizes)
    {
        SCOPED_TRACE(size.height);
        uint32_t seed = 11;
        auto next = [&seed] { return static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16); };
        std::vector<uint8_t> bytes(gx::LevelBytes(16, size.height, GX_TF_C8)), palette(2 * 13);
        ASSERT_EQ(bytes.size(), size.places.back() + 1);
        for (uint8_t& b : bytes)
            b = next() % 13;
        for (uint8_t& b : palette)
            b = next();
        gx::TexImage image;
        image.data = bytes.data();
        image.bytes = static_cast<uint32_t>(bytes.size());
        image.width = 16, image.height = size.height, image.format = GX_TF_C8;
        image.palette = palette.data(), image.paletteEntries = 13, image.paletteFormat = GX_TL_RGB565;
        const auto matches = [&](const gx::TexelVector& served)
        {
            std::vector<GXColor> level(served.size());
            gx::DecodeLevel(image, level.data());
            return std::memcmp(served.data(), level.data(), level.size() * 4) == 0;
        };
        // The steps of 64-byte lanes, of 32-byte ones and the plain ones.
        const struct
        {
            const char* name;
            bool wide, widest;
        } ways[] = {{"widest", true, true}, {"wide", true, false}, {"plain", false, false}};
        const auto use = [](const auto& way)
        {
            gx::SetWideEncoding(way.wide);
            GXHostSetWidestLanes(way.widest);
        };
        use(ways[0]);
        const auto widest = gx::DecodedTexels(image);
        for (const auto& way : ways)
        {
            use(way);
            EXPECT_EQ(gx::DecodedTexels(image).get(), widest.get()) << "the sums differ " << way.name;
        }
        struct Place
        {
            std::vector<uint8_t>* in;
            size_t at;
        };
        std::vector<Place> places{{&palette, 17}, {&palette, 25}};
        for (const size_t at : size.places)
            places.push_back({&bytes, at});
        for (const Place& place : places)
            for (const auto& way : ways)
            {
                SCOPED_TRACE(::testing::Message() << (place.in == &bytes ? "texels" : "palette") << " byte "
                                                  << place.at << ", " << way.name);
                use(way);
                (*place.in)[place.at] ^= 0x0C; // another index below 13, or another colour
                EXPECT_TRUE(matches(*gx::DecodedTexels(image)));
                (*place.in)[place.at] ^= 0x0C;
                EXPECT_TRUE(matches(*gx::DecodedTexels(image)));
            }
        use(ways[0]);
    }
}

// The checksum itself, at every length up to a block and a part, and at
// lengths of several blocks with and without a part: the same sum every way
// (64-byte lanes, 32-byte ones, the plain steps), from any alignment, and a
// sum that changes with any one bit of any byte changed.
TEST(GXTextureTest, TheChecksumIsTheSameEveryWayAndSeesAnyByteChanged)
{
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 300; ++n)
        lengths.push_back(n);
    for (const size_t n : {511, 512, 513, 543, 767, 768, 800, 1055, 1344, 1367})
        lengths.push_back(n);
    uint32_t seed = 5;
    std::vector<uint8_t> bytes(1367 + 3);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
    const struct
    {
        const char* name;
        bool wide, widest;
    } ways[] = {{"widest", true, true}, {"wide", true, false}, {"plain", false, false}};
    const auto sum = [](const auto& way, const uint8_t* p, size_t n)
    {
        gx::SetWideEncoding(way.wide);
        GXHostSetWidestLanes(way.widest);
        return gx::BytesChecksum(p, n);
    };
    for (const size_t n : lengths)
    {
        uint8_t* p = bytes.data() + n % 4;
        SCOPED_TRACE(::testing::Message() << n << " bytes");
        const uint64_t first = sum(ways[0], p, n);
        for (const auto& way : ways)
            EXPECT_EQ(sum(way, p, n), first) << way.name;
        for (size_t at = 0; at < n; ++at)
        {
            const uint8_t bit = static_cast<uint8_t>(1u << (at * 5 % 8));
            p[at] ^= bit;
            for (const auto& way : ways)
                ASSERT_NE(sum(way, p, n), first) << "byte " << at << " " << way.name;
            p[at] ^= bit;
        }
    }
    gx::SetWideEncoding(true);
    GXHostSetWidestLanes(true);
}

// The textures a frame reads in turn (a level's small maps, the copies'
// pictures) stay in the cache from frame to frame: read again, each is
// served as it was decoded, not decoded anew; only past the cache's bounds
// does the first one read go.
TEST(GXTextureTest, TheTexturesAFrameReadsInTurnAreServedAgainAsDecoded)
{
    const struct
    {
        size_t textures;
        bool kept;
    } cases[] = {{1, true}, {16, true}, {24, true}, {32, true}, {33, false}, {48, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.textures);
        std::vector<std::vector<uint8_t>> bytes(c.textures, std::vector<uint8_t>(gx::LevelBytes(4, 4, GX_TF_RGBA8)));
        std::vector<gx::TexImage> images(c.textures);
        std::vector<std::shared_ptr<const gx::TexelVector>> first(c.textures);
        for (size_t i = 0; i < c.textures; ++i)
        {
            std::fill(bytes[i].begin(), bytes[i].end(), static_cast<uint8_t>(i + 1));
            images[i].data = bytes[i].data();
            images[i].bytes = static_cast<uint32_t>(bytes[i].size());
            images[i].width = 4, images[i].height = 4, images[i].format = GX_TF_RGBA8;
            // Held, so that texels decoded anew could not take their place.
            first[i] = gx::DecodedTexels(images[i]);
        }
        for (size_t round = 0; round < 2; ++round)
        {
            size_t kept = 0;
            for (size_t i = 0; i < c.textures; ++i)
            {
                const auto again = gx::DecodedTexels(images[i]);
                EXPECT_EQ(again->front().r, static_cast<uint8_t>(i + 1));
                kept += again == first[i];
                first[i] = again;
            }
            EXPECT_EQ(kept == c.textures, c.kept) << "round " << round << ": " << kept << " served as decoded";
        }
    }
}

// A copy hands the cache the texels it writes where draws read those of the
// last copies to that picture, or the picture itself: a picture taking
// several copies a frame (the passes of a blur), some of them read through
// texels and some not, gets them for every copy, also once its entry has
// left the cache; one whose copies go unread stops getting them after four
// and gets them again once a draw reads the picture.
TEST(GXTextureTest, ACopyHandsTheCacheItsTexelsWhereDrawsReadThoseOfTheLastCopiesThere)
{
    alignas(32) static uint8_t target[32];
    gx::TexImage image;
    image.data = target;
    image.bytes = sizeof target;
    image.width = 8, image.height = 4, image.format = GX_TF_I8;
    ASSERT_EQ(gx::LevelBytes(8, 4, GX_TF_I8), sizeof target);
    uint8_t value = 0;
    // A copy (new bytes), read by a draw or not; whether it was handed texels.
    const auto copy = [&](bool read)
    {
        std::shared_ptr<gx::TexelVector> texels = gx::TexelsForCopy(image);
        std::memset(target, ++value, sizeof target);
        if (texels)
        {
            gx::DecodeLevel(image, texels->data());
            gx::OfferCopiedTexels(image, texels, gx::BytesChecksum(target, sizeof target));
        }
        if (read)
        {
            const auto served = gx::DecodedTexels(image);
            EXPECT_EQ(served->front().r, value);
            // Served as handed in (the lookup's sum is the one they were
            // kept under), not decoded again.
            if (texels)
            {
                EXPECT_EQ(served.get(), texels.get());
            }
        }
        return texels != nullptr;
    };
    struct Step
    {
        const char* name;
        bool read, handed;
    };
    const Step steps[] = {
        {"the first copy: no draw has read the picture", true, false},
        {"the picture read", true, true},
        {"a copy read", false, true},
        // Frames of three passes, the last one unread.
        {"a frame's first pass after an unread one", true, true},
        {"second pass", true, true},
        {"third pass, unread", false, true},
        {"the next frame's first pass", true, true},
        {"second pass", true, true},
        {"third pass, unread", false, true},
        // Copies no draw reads.
        {"unread", false, true},
        {"twice unread", false, true},
        {"three times unread", false, true},
        {"four times unread", false, false},
        {"and after", false, false},
        {"read again", true, false},
        {"after the picture was read", true, true},
    };
    for (const Step& step : steps)
        EXPECT_EQ(copy(step.read), step.handed) << step.name;
    // Its entry dropped as more pictures than the cache keeps are looked up.
    std::vector<std::vector<uint8_t>> others(48, std::vector<uint8_t>(32));
    for (size_t i = 0; i < others.size(); ++i)
    {
        gx::TexImage other = image;
        std::fill(others[i].begin(), others[i].end(), static_cast<uint8_t>(i));
        other.data = others[i].data();
        gx::DecodedTexels(other);
    }
    EXPECT_TRUE(copy(true)) << "an entry dropped from the cache";
}

} // namespace
