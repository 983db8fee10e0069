// CPU images, the reader by extension, TGA pictures and the packers.
#include "Library/Graphics/Image.h"
#include "Library/Graphics/ImageReader.h"
#include "Library/Graphics/TGALoader.h"
#include "Library/Graphics/TextureUtil.h"
#include "Library/Util/IRect.h"
#include "tools/Builders/ImageWriters.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TEST(ImageTest, CreateSizesBuffersByFormat)
{
    Image indexed;
    indexed.Create(16, 8, FORMAT_I8, false, PALETTEFORMAT_NONE);
    // An indexed image cannot do without a palette, so PALETTEFORMAT_NONE turns into R5G6B5: 256
    // entries of 2 bytes make 512.
    EXPECT_EQ(indexed.paletteFormat, PALETTEFORMAT_R5G6B5);
    EXPECT_EQ(indexed.paletteLength, 512u);
    EXPECT_NE(indexed.palette, nullptr);
    EXPECT_EQ(indexed.stride, 16);

    Image direct;
    direct.Create(10, 3, FORMAT_A8R8G8B8, true, PALETTEFORMAT_NONE);
    // Rows have no padding: 10 pixels of 4 bytes give 40, and 3 rows give 120.
    EXPECT_EQ(direct.stride, 40);
    EXPECT_EQ(direct.pixelLength, 120u);
    EXPECT_EQ(direct.palette, nullptr);

    Image floating;
    floating.Create(4, 4, FORMAT_FLOAT_R32, false, PALETTEFORMAT_NONE);
    // Create gives this format no pixel buffer, so a caller has to look at the pixels pointer
    // before writing.
    EXPECT_EQ(floating.pixels, nullptr);
}

TEST(ImageTest, ResizeKeepsTheRowsAndZeroFillsTheRest)
{
    Image image;
    image.Create(4, 2, FORMAT_L8, false, PALETTEFORMAT_NONE);
    for (int i = 0; i < 8; ++i)
        image.pixels[i] = static_cast<unsigned char>(i + 1);
    // The old image fills bytes 0 to 7. The added third row is bytes 8 to 11, which must read as
    // zero and not as leftover memory.
    image.Resize(4, 3);
    EXPECT_EQ(image.height, 3);
    EXPECT_EQ(image.pixels[7], 8);
    EXPECT_EQ(image.pixels[8], 0);
    EXPECT_EQ(image.pixels[11], 0);
}

TEST(ImageTest, ClonesDeepOrShared)
{
    Image image;
    image.Create(8, 4, FORMAT_I8, false, PALETTEFORMAT_R5G6B5);
    image.SetPacked(true);
    image.pixels[0] = 9;
    image.palette[0] = 7;
    // Both clones and the image are destroyed at the end of the test. The deep clone has buffers
    // of its own to free, while the shared one must leave its pointers to the image.
    std::unique_ptr<Image> deep(image.Clone(true));
    std::unique_ptr<Image> shallow(image.Clone(false));
    EXPECT_NE(deep->pixels, image.pixels);
    EXPECT_EQ(deep->pixels[0], 9);
    EXPECT_EQ(deep->palette[0], 7);
    EXPECT_TRUE(deep->IsPacked());
    EXPECT_EQ(shallow->pixels, image.pixels);
    EXPECT_EQ(shallow->palette, image.palette);
}

TEST(ImageTest, MemoryImageForgetsForeignMemory)
{
    unsigned char bytes[16] = {};
    MemoryImage image;
    // The pixels live on the stack, so Destroy may only drop the pointer, never free it. The
    // stride of 8 is 2 pixels of 4 bytes, and the size stays readable after Destroy.
    image.Set(2, 2, 8, FORMAT_A8R8G8B8, bytes, true, PALETTEFORMAT_NONE, nullptr);
    image.Destroy();
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(image.width, 2);
}

TEST(ImageReaderTest, TypesComeFromTheExtension)
{
    // Type 0 is the answer for null, for a name without a known extension and for a bare ".tga"
    // with nothing before the dot. Case does not matter, as A.TGA gives 1, and neither does the
    // extra character in f.tga2, which still gives 1.
    struct
    {
        const char* name;
        int type;
    } cases[] = {{"texture", 0}, {".tga", 0}, {"A.TGA", 1}, {"a.timg", 4}, {"b.Tpl", 5}, {"c.wii", 2},
                 {"d.pc", 3},    {"e.png", 0}, {"f.tga2", 1}, {"dir.v/name", 0}, {nullptr, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ImageReader::GetImageFormat(c.name), c.type) << (c.name ? c.name : "null");
}

// A 2 x 3 picture whose texel (x, y) is (x, y, 10, 200 + x).
TgaDesc Picture(int type, int depth, bool topLeft)
{
    TgaDesc desc;
    desc.type = type;
    desc.depth = depth;
    desc.width = 2;
    desc.height = 3;
    desc.topLeft = topLeft;
    // 24-bit texels and palette indices carry no alpha, so the header declares alpha bits for
    // 32-bit pictures alone.
    desc.alphaBits = depth == 32 ? 8 : 0;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x)
        {
            // An 8-bit picture numbers its texels row by row, so an index tells where it belongs:
            // texel (1, 2) is 2 * 2 + 1 = 5.
            if (depth == 8)
                desc.pixels.push_back(static_cast<uint8_t>(y * 2 + x));
            else
                desc.pixels.insert(desc.pixels.end(),
                                   {static_cast<uint8_t>(x), static_cast<uint8_t>(y), 10, static_cast<uint8_t>(200 + x)});
        }
    // Entry i is (10 * i, i, 5, 128), so entry 5 is (50, 5, 5, 128). Six entries cover the six
    // indices.
    if (depth == 8)
        for (int i = 0; i < 6; ++i)
            desc.colourMap.push_back({static_cast<uint8_t>(i * 10), static_cast<uint8_t>(i), 5, 128});
    return desc;
}

// Hands the loader a fresh copy and its exact byte count. A copy need not carry the spare capacity
// a vector may have after growing, so a read past the end is more likely to leave the allocation.
// A null result means the loader refused the file.
std::unique_ptr<Image> Read(const std::vector<uint8_t>& file)
{
    std::vector<uint8_t> exact(file);
    return std::unique_ptr<Image>(TGALoader::Instance().ReadImage(exact.data(), static_cast<unsigned>(exact.size())));
}

TEST(TgaTest, EveryTypeAndOriginComesBackTopRowFirstInArgb)
{
    // In TGA, type 2 is raw true colour and type 10 the same with run-length packets. Both must
    // decode to identical pixels.
    for (int type : {2, 10})
        for (int depth : {24, 32})
            for (bool topLeft : {false, true})
            {
                SCOPED_TRACE(::testing::Message() << "type " << type << " depth " << depth << " top-left " << topLeft);
                std::unique_ptr<Image> image = Read(BuildTga(Picture(type, depth, topLeft)));
                ASSERT_NE(image, nullptr);
                EXPECT_EQ(image->format, FORMAT_A8R8G8B8);
                EXPECT_FALSE(image->IsPacked());
                EXPECT_EQ(image->GetUseAlpha(), depth == 32);
                for (int y = 0; y < 3; ++y)
                    for (int x = 0; x < 2; ++x)
                    {
                        const unsigned char* p = image->pixels + y * image->stride + x * 4;
                        // Bytes lie in memory as A, R, G, B. Texel (1, 2) of a 32-bit picture
                        // reads 201, 1, 2, 10; from a 24-bit one the alpha is 255.
                        EXPECT_EQ(p[0], depth == 32 ? 200 + x : 255);
                        EXPECT_EQ(p[1], x);
                        EXPECT_EQ(p[2], y);
                        EXPECT_EQ(p[3], 10);
                    }
            }
}

TEST(TgaTest, ColourMappedPicturesGiveIndicesAndAnRgbaPalette)
{
    // Types 1 and 9 are the colour-mapped kinds, raw and run-length packed.
    for (int type : {1, 9})
        for (int entryBits : {24, 32})
        {
            SCOPED_TRACE(::testing::Message() << "type " << type << " entries " << entryBits);
            TgaDesc desc = Picture(type, 8, false);
            desc.mapEntryBits = entryBits;
            std::unique_ptr<Image> image = Read(BuildTga(desc));
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(image->format, FORMAT_I8);
            EXPECT_EQ(image->paletteFormat, PALETTEFORMAT_A8R8G8B8);
            EXPECT_EQ(image->pixels[0], 0);
            // The picture is stored bottom row first, so index 5 ends up last only if the loader
            // turned the rows around.
            EXPECT_EQ(image->pixels[5], 5) << "rows top first";
            // Palette entries are laid out R, G, B, A, unlike the pixels of an A8R8G8B8 image,
            // which start with A. Map entries of 24 bits have no alpha and get 255.
            const unsigned char* entry = image->palette + 5 * 4;
            EXPECT_EQ(entry[0], 50);
            EXPECT_EQ(entry[1], 5);
            EXPECT_EQ(entry[2], 5);
            EXPECT_EQ(entry[3], entryBits == 32 ? 128 : 255);
        }
}

TEST(TgaTest, AlphaBitsZeroMeansOpaque)
{
    TgaDesc desc = Picture(2, 32, true);
    // The texels still hold 200 and 201 in their fourth byte. Only the header's alpha bit count
    // says to ignore them.
    desc.alphaBits = 0;
    std::unique_ptr<Image> image = Read(BuildTga(desc));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->pixels[0], 255);
}

TEST(TgaTest, ARunPastTheLastPixelStopsThere)
{
    // One run packet of 128 pixels for a 2 x 2 picture.
    std::vector<uint8_t> file = BuildTga(Picture(10, 24, true));
    // Keeps just the 18-byte TGA header. Bytes 12 and 14 are the low bytes of width and height.
    file.resize(18);
    file[12] = 2, file[14] = 2;
    // 0xFF is a run packet: the top bit marks a run and the low seven bits give 127 + 1 = 128
    // pixels. The colour follows as B, G, R, so red is 3.
    file.insert(file.end(), {0xFF, 1, 2, 3});
    std::unique_ptr<Image> image = Read(file);
    ASSERT_NE(image, nullptr);
    // Bytes 12 to 15 are the fourth and last pixel. The run must fill it and then stop, with 124
    // repeats left over.
    EXPECT_EQ(image->pixels[12], 255);
    EXPECT_EQ(image->pixels[13], 3);
}

TEST(TgaTest, RefusesWhatItCannotRead)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> file;
    };
    std::vector<Case> cases;
    {
        TgaDesc desc = Picture(1, 8, false);
        desc.mapEntryBits = 16;
        cases.push_back({"16-bit map entries", BuildTga(desc)});
    }
    {
        TgaDesc desc = Picture(1, 8, false);
        // Indices are single bytes, so a map can use 256 entries at most; 257 is one too many.
        desc.colourMap.resize(257);
        cases.push_back({"257 map entries", BuildTga(desc)});
    }
    {
        TgaDesc desc = Picture(2, 24, false);
        desc.depth = 16;
        cases.push_back({"16-bit true colour", BuildTga(desc)});
    }
    {
        TgaDesc desc = Picture(2, 24, false);
        desc.type = 3;
        cases.push_back({"grey type", BuildTga(desc)});
    }
    // Cuts a valid file of each type at every length, from empty to one byte short, so the header,
    // colour map, raw texels and packets all get truncated somewhere. Odd types are the
    // colour-mapped ones and take 8 bits, even ones 32.
    for (int type : {1, 2, 9, 10})
    {
        const std::vector<uint8_t> whole = BuildTga(Picture(type, type % 2 ? 8 : 32, false));
        for (size_t cut = 0; cut < whole.size(); ++cut)
            cases.push_back({"cut", std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut))});
    }
    for (const Case& c : cases)
        EXPECT_EQ(Read(c.file), nullptr) << c.what << " (" << c.file.size() << " bytes)";
}

TEST(TextureUtilTest, PackersWriteThePipeTiles)
{
    // 8 x 4 indices: one tile, rows in order.
    Image indices;
    indices.Create(8, 4, FORMAT_I8, false, PALETTEFORMAT_NONE);
    for (int i = 0; i < 32; ++i)
        indices.pixels[i] = static_cast<unsigned char>(i);
    Image packedIndices;
    packedIndices.Create(8, 4, FORMAT_I8, false, PALETTEFORMAT_NONE);
    TextureUtil::PackI8(indices, packedIndices);
    EXPECT_TRUE(packedIndices.IsPacked());
    // The tile is as wide as the image, so index 9, row 1 and column 1, keeps its place.
    EXPECT_EQ(packedIndices.pixels[9], 9);

    // 8 x 4 A8R8G8B8: two tiles of 64 bytes, (A, R) pairs then (G, B) pairs.
    Image argb;
    argb.Create(8, 4, FORMAT_A8R8G8B8, true, PALETTEFORMAT_NONE);
    for (int p = 0; p < 32; ++p)
        for (int k = 0; k < 4; ++k)
            argb.pixels[p * 4 + k] = static_cast<unsigned char>(p * 4 + k);
    Image packed;
    packed.Create(8, 4, FORMAT_A8R8G8B8, true, PALETTEFORMAT_NONE);
    TextureUtil::PackRGB8(argb, packed);
    // The pixel is number 13, so its bytes start at 52 in the source. Column 5 is column 1 of the
    // second 4 x 4 tile, and row 1 makes it texel 1 * 4 + 1 = 5. A therefore lands at 64 + 10 = 74
    // and G, in the tile's second half, at 64 + 32 + 10 = 106.
    const int pixel = 1 * 8 + 5; // row 1, column 5: second tile, texel 5
    EXPECT_EQ(packed.pixels[64 + 5 * 2], argb.pixels[pixel * 4]);         // A
    EXPECT_EQ(packed.pixels[64 + 5 * 2 + 1], argb.pixels[pixel * 4 + 1]); // R
    EXPECT_EQ(packed.pixels[64 + 32 + 5 * 2], argb.pixels[pixel * 4 + 2]);
    EXPECT_EQ(packed.pixels[64 + 32 + 5 * 2 + 1], argb.pixels[pixel * 4 + 3]);

    // 4 x 4 R5G6B5: 16 pixels in row order.
    Image rgb;
    rgb.Create(4, 4, FORMAT_R5G6B5, false, PALETTEFORMAT_NONE);
    for (int i = 0; i < 32; ++i)
        rgb.pixels[i] = static_cast<unsigned char>(100 + i);
    Image packedRgb;
    packedRgb.Create(4, 4, FORMAT_R5G6B5, false, PALETTEFORMAT_NONE);
    TextureUtil::PackR5G6B5(rgb, packedRgb);
    // One tile as wide as the image leaves the pixel order alone, and equal bytes show that the
    // two bytes of a pixel are not swapped either.
    EXPECT_EQ(std::vector<uint8_t>(packedRgb.pixels, packedRgb.pixels + 32), std::vector<uint8_t>(rgb.pixels, rgb.pixels + 32));
}

TEST(TextureUtilTest, APackIntoATooSmallDestinationWritesNothing)
{
    Image source;
    source.Create(8, 8, FORMAT_A8R8G8B8, true, PALETTEFORMAT_NONE);
    Image small;
    small.Create(4, 4, FORMAT_A8R8G8B8, true, PALETTEFORMAT_NONE);
    // A marker to show that the pack was refused as a whole: the source needs 256 bytes, the
    // destination has 64.
    small.pixels[0] = 0x42;
    TextureUtil::PackRGB8(source, small);
    EXPECT_FALSE(small.IsPacked());
    EXPECT_EQ(small.pixels[0], 0x42);
    // Sizes round up to whole tiles: 5 x 3 becomes 8 x 4, which is two tiles of 32 bytes. DXT1
    // spends 8 bytes on a 4 x 4 block, so 8 x 8 takes 32. Three mip levels of 64 x 32 add up to
    // 2048 + 512 + 128 pixels, or 10752 bytes.
    EXPECT_EQ(TextureUtil::CalcPackedSize(5, 3, FORMAT_R5G6B5), 2u * 32u);
    EXPECT_EQ(TextureUtil::CalcPackedSize(8, 8, FORMAT_DXT1), 32u);
    EXPECT_EQ(TextureUtil::CalcPackedSize(64, 32, FORMAT_A8R8G8B8, 3), (64u * 32 + 32 * 16 + 16 * 8) * 4);
}

TEST(TextureUtilTest, CopyImageAppliesTheRectangleAndTheOffsetOnceAndClips)
{
    Image source;
    source.Create(4, 4, FORMAT_L8, false, PALETTEFORMAT_NONE);
    for (int i = 0; i < 16; ++i)
        source.pixels[i] = static_cast<unsigned char>(i);
    Image destination;
    destination.Create(4, 4, FORMAT_L8, false, PALETTEFORMAT_NONE);
    // Source values run from 0 to 15, so 0xEE marks a byte the copy did not touch.
    std::fill(destination.pixels, destination.pixels + 16, 0xEE);
    // Takes the 2 x 2 block at (1, 2) to (2, 3). Its first row is 2 * 4 + 1 = 9 and 10; its
    // second, 13 and 14, would need row 4 of a destination with rows 0 to 3.
    TextureUtil::CopyImage(source, destination, IRect(1, 2, 2, 2), 2, 3);
    EXPECT_EQ(destination.pixels[3 * 4 + 2], 9);  // source (1, 2)
    EXPECT_EQ(destination.pixels[3 * 4 + 3], 10); // source (2, 2)
    EXPECT_EQ(destination.pixels[2 * 4 + 2], 0xEE) << "nothing above the offset";
    // The second source row would land below the destination: it is cut off.
    int changed = 0;
    for (int i = 0; i < 16; ++i)
        changed += destination.pixels[i] != 0xEE;
    EXPECT_EQ(changed, 2);

    Image whole;
    whole.Create(4, 4, FORMAT_L8, false, PALETTEFORMAT_NONE);
    source.SetPacked(true);
    // A default rectangle stands for the whole image, and the packed mark travels along with the
    // pixels.
    TextureUtil::CopyImage(source, whole, IRect(), 0, 0);
    EXPECT_EQ(whole.pixels[15], 15);
    EXPECT_TRUE(whole.IsPacked());
}

TEST(TextureUtilTest, ConversionsToDirectColour)
{
    Image indexed;
    indexed.Create(2, 1, FORMAT_I8, false, PALETTEFORMAT_A8R8G8B8);
    indexed.pixels[0] = 1;
    indexed.pixels[1] = 255;
    // Palette byte i holds i modulo 256. Entry 1 starts at byte 4 and entry 255 ends at byte 1023,
    // so the second pixel also proves that indices are read as unsigned.
    for (unsigned i = 0; i < 1024; ++i)
        indexed.palette[i] = static_cast<unsigned char>(i);
    Image direct;
    direct.Create(2, 1, FORMAT_A8R8G8B8, true, PALETTEFORMAT_NONE);
    TextureUtil::ConvertI8ToDirect(indexed, direct);
    EXPECT_EQ(direct.pixels[0], 4);
    EXPECT_EQ(direct.pixels[7], static_cast<unsigned char>(1023));

    Image rgb5;
    rgb5.Create(1, 1, FORMAT_R5G5B5, false, PALETTEFORMAT_NONE);
    rgb5.pixels[0] = 0x7C, rgb5.pixels[1] = 0x21; // v = 0x7C21: low 1, middle 1, high 31
    TextureUtil::ConvertRGB5ToDirect(rgb5, direct);
    // Each five-bit part is shifted up by three without filling the low bits: 1 becomes 8 and 31
    // becomes 248, not 255. The low part comes out first, and the alpha, absent from the source,
    // is 255.
    EXPECT_EQ(direct.pixels[0], 8);
    EXPECT_EQ(direct.pixels[1], 8);
    EXPECT_EQ(direct.pixels[2], 248);
    EXPECT_EQ(direct.pixels[3], 255);

    Image rgb5a3;
    rgb5a3.Create(1, 1, FORMAT_RGB5A3, false, PALETTEFORMAT_NONE);
    rgb5a3.pixels[0] = 0x9F, rgb5a3.pixels[1] = 0x3C;
    TextureUtil::ConvertRGB5A3ToDirect(rgb5a3, direct);
    // The value 0x9F3C has the digits 9, F, 3 and C. The 9, C and 3 move up four bits to give
    // 0x90, 0xC0 and 0x30, while F contributes three bits: 7 * 32 = 0xE0.
    EXPECT_EQ(direct.pixels[0], 0x90);
    EXPECT_EQ(direct.pixels[1], 0xC0);
    EXPECT_EQ(direct.pixels[2], 0x30);
    EXPECT_EQ(direct.pixels[3], 0xE0);
}

} // namespace
