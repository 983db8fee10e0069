// The TIMG container read in place, and what it refuses.
#include "Library/Graphics/Image.h"
#include "Library/Graphics/ImageReader.h"
#include "Library/Graphics/TimgLoader.h"
#include "tests/Support/ReportCapture.h"
#include "tools/Builders/ImageWriters.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Builds TIMG files in memory from descriptions, parses them and checks the images or the refusal.
// A test fills a TimgDesc, mostly with images from Raw, BuildTimg turns it into bytes, and
// Interpret hands these to the loader and collects the result here. The parsed images point into
// those bytes, so the byte vector must outlive them and keep its storage. Refused files must give
// no images and a report with the file's name, while ImageReader is checked to return a copy that
// needs no file.
struct Parsed
{
    bool ok = false;
    // Starts at -1 so that a count the loader did not write differs from a count of 0.
    int groups = -1;
    std::vector<std::unique_ptr<Image>> images;
};

// Parses an exact-size copy, so that a read past the end is caught.
Parsed Interpret(std::vector<uint8_t>& bytes, const char* name = "test.timg")
{
    Parsed result;
    std::vector<Image*> images;
    result.ok = TimgLoader::Instance().InterpretImages(bytes.data(), static_cast<unsigned>(bytes.size()), images,
                                                       result.groups, name);
    // The loader hands out plain pointers; from here the result owns the Image objects, though not
    // the pixels they point to.
    for (Image* image : images)
        result.images.emplace_back(image);
    return result;
}

TimgImageDesc Raw(uint32_t width, uint32_t height, uint8_t format, size_t pixelBytes, bool packed = true)
{
    TimgImageDesc image;
    image.width = width;
    image.height = height;
    image.stride = width;
    image.format = format;
    image.packed = packed;
    // The byte count is given apart from width and height, so a test can choose sizes that do not
    // follow from them. The fill 0x5A is what the ReadImage test looks for later.
    image.pixels.assign(pixelBytes, 0x5A);
    return image;
}

TEST(TimgLoaderTest, VersionOneNumbersFormatsAndPalettesDifferently)
{
    for (int version : {1, 2})
    {
        TimgDesc desc;
        desc.version = version;
        // The same codes, 2 and 3, are written for both versions. 32 bytes are exactly 4 x 4
        // pixels of 16 bits and more than enough at 4 bits, so one size suits both readings.
        TimgImageDesc image = Raw(4, 4, 2, 32);
        image.paletteFormat = 3;
        desc.groups = {{image}};
        std::vector<uint8_t> file = BuildTimg(desc);
        Parsed parsed = Interpret(file);
        ASSERT_TRUE(parsed.ok) << "version " << version;
        ASSERT_EQ(parsed.images.size(), 1u);
        const Image& got = *parsed.images[0];
        EXPECT_EQ(got.format, version == 1 ? FORMAT_R5G6B5 : FORMAT_I4);
        EXPECT_EQ(got.paletteFormat, version == 1 ? PALETTEFORMAT_NONE : PALETTEFORMAT_R5G6B5);
        // No palette bytes were written and no earlier image has any to share, so the pointer is
        // null even where version 2 names a palette format.
        EXPECT_EQ(got.palette, nullptr);
        EXPECT_TRUE(got.IsPacked());
    }
}

TEST(TimgLoaderTest, GroupsGiveEveryLevelAndTheCompanionsTopLevelLast)
{
    TimgDesc desc;
    desc.version = 3;
    // The sizes are width x height x 4: 1024, 256 and 64 bytes. The second group has one L8 image
    // of 8 x 4 x 1 = 32 bytes, so 3 + 1 = 4 images come out and the companion has index 3.
    desc.groups = {{Raw(16, 16, FORMAT_A8R8G8B8, 1024), Raw(8, 8, FORMAT_A8R8G8B8, 256), Raw(4, 4, FORMAT_A8R8G8B8, 64)},
                   {Raw(8, 4, FORMAT_L8, 32)}};
    // A fill other than 0x5A shows that the companion's pixels are not those of a level of the
    // first group.
    desc.groups[1][0].pixels.assign(32, 0xC3);
    std::vector<uint8_t> file = BuildTimg(desc);
    Parsed parsed = Interpret(file);
    ASSERT_TRUE(parsed.ok);
    EXPECT_EQ(parsed.groups, 2);
    ASSERT_EQ(parsed.images.size(), 4u);
    EXPECT_EQ(parsed.images[1]->width, 8);
    EXPECT_EQ(parsed.images[2]->width, 4);
    const Image& companion = *parsed.images[3];
    EXPECT_EQ(companion.format, FORMAT_L8);
    EXPECT_EQ(companion.width, 8);
    EXPECT_EQ(companion.pixels[0], 0xC3);
    EXPECT_EQ(companion.pixels + 32, file.data() + file.size()) << "the last pixels end the file";
    // Levels lie one after the other from the top level.
    EXPECT_EQ(parsed.images[1]->pixels, parsed.images[0]->pixels + 1024);
    // The alignment is measured from the start of the file, since a vector promises no 32-byte
    // alignment of its own address.
    EXPECT_EQ((parsed.images[0]->pixels - file.data()) % 32, 0);
}

TEST(TimgLoaderTest, APaletteOfSizeZeroSharesTheFilesFirstPalette)
{
    TimgDesc desc;
    TimgImageDesc first = Raw(8, 4, FORMAT_I8, 32);
    first.paletteFormat = PALETTEFORMAT_R5G6B5;
    // 512 bytes are 256 entries of 2 bytes, one for each value of an 8-bit index.
    first.palette.assign(512, 0x11);
    TimgImageDesc second = Raw(4, 2, FORMAT_I8, 32);
    // The second image names a palette format but gets no palette bytes, which makes its palette
    // size zero.
    second.paletteFormat = PALETTEFORMAT_R5G6B5;
    desc.groups = {{first, second}};
    std::vector<uint8_t> file = BuildTimg(desc);
    Parsed parsed = Interpret(file);
    ASSERT_TRUE(parsed.ok);
    ASSERT_EQ(parsed.images.size(), 2u);
    ASSERT_NE(parsed.images[0]->palette, nullptr);
    EXPECT_EQ(parsed.images[1]->palette, parsed.images[0]->palette);
    EXPECT_EQ(parsed.images[0]->paletteLength, 512u + 16u) << "the identity bytes travel with the palette";
    EXPECT_EQ(parsed.images[1]->paletteLength, 512u + 16u);
}

TEST(TimgLoaderTest, PixelDataIsPaddedToThirtyTwoBytes)
{
    // Unpacked rows: 8 x 5 bytes is 40, 8 x 8 is 64.
    TimgDesc desc;
    desc.groups = {{Raw(8, 5, FORMAT_L8, 40, false), Raw(8, 8, FORMAT_L8, 64, false), Raw(8, 1, FORMAT_L8, 8, false)}};
    std::vector<uint8_t> file = BuildTimg(desc);
    Parsed parsed = Interpret(file);
    ASSERT_TRUE(parsed.ok);
    // 40 bytes are rounded up to 64, so 24 bytes of padding follow; the 64 bytes of the next image
    // are already a multiple of 32 and get none.
    EXPECT_EQ(parsed.images[1]->pixels - parsed.images[0]->pixels, 40 + 24);
    EXPECT_EQ(parsed.images[2]->pixels - parsed.images[1]->pixels, 64);
    EXPECT_FALSE(parsed.images[0]->IsPacked());
    EXPECT_EQ(parsed.images[0]->stride, 8);
}

TEST(TimgLoaderTest, RefusesBadFilesNamingThem)
{
    // Each case starts from a fresh valid file of 4 x 4 x 4 = 64 pixel bytes and spoils one thing,
    // so the refusal can be tied to that.
    const auto valid = []
    {
        TimgDesc desc;
        desc.groups = {{Raw(4, 4, FORMAT_A8R8G8B8, 64)}};
        return desc;
    };
    struct Case
    {
        const char* what;
        std::vector<uint8_t> file;
    };
    std::vector<Case> cases;
    for (uint32_t magic : {0xAEFE0000u, 0xAEFE0004u})
    {
        std::vector<uint8_t> file = BuildTimg(valid());
        // The cast keeps the low byte, 0x00 or 0x04, just outside the versions 1 to 3 used in
        // these tests.
        file[3] = static_cast<uint8_t>(magic);
        cases.push_back({"wrong magic", file});
    }
    {
        TimgDesc desc = valid();
        desc.version = 3;
        desc.groups.clear();
        cases.push_back({"no groups", BuildTimg(desc)});
    }
    {
        TimgDesc desc = valid();
        desc.groups = {{}};
        cases.push_back({"empty group", BuildTimg(desc)});
    }
    {
        TimgDesc desc = valid();
        desc.version = 3;
        // 20 + 13 = 33: each group is below that number by itself, so it is the sum over all
        // groups that must be checked.
        desc.groups = {std::vector<TimgImageDesc>(20, Raw(4, 4, FORMAT_A8R8G8B8, 64)),
                       std::vector<TimgImageDesc>(13, Raw(4, 4, FORMAT_A8R8G8B8, 64))};
        cases.push_back({"33 images", BuildTimg(desc)});
    }
    {
        TimgDesc desc = valid();
        desc.groups[0][0].pixelSizeOverride = 32;
        cases.push_back({"too few pixels for the size", BuildTimg(desc)});
    }
    {
        TimgDesc desc = valid();
        // The largest signed 32-bit value: adding an offset to it in that type would overflow, so
        // the bounds check has to hold for such sizes too.
        desc.groups[0][0].pixelSizeOverride = 0x7FFFFFFF;
        cases.push_back({"pixels past the end", BuildTimg(desc)});
    }
    {
        TimgDesc desc = valid();
        desc.groups[0][0].format = 15; // floating point: no storage
        cases.push_back({"format without storage", BuildTimg(desc)});
    }
    // Version 1 numbers its formats differently, so an unknown code is tried in both numberings.
    for (int version : {1, 2})
    {
        TimgDesc desc = valid();
        desc.version = version;
        desc.groups[0][0].format = 45; // no such format (found by fuzzing)
        cases.push_back({"unknown format code", BuildTimg(desc)});
    }
    {
        TimgDesc desc = valid();
        desc.groups[0][0].paletteFormat = 9;
        cases.push_back({"unknown palette format code", BuildTimg(desc)});
    }
    {
        TimgDesc desc = valid();
        // An image without width needs 0 bytes, so comparing sizes cannot refuse it.
        desc.groups[0][0].width = 0;
        cases.push_back({"no width", BuildTimg(desc)});
    }
    for (Case& c : cases)
    {
        ScopedReportCapture capture;
        Parsed parsed = Interpret(c.file, "Menu/bad.timg");
        EXPECT_FALSE(parsed.ok) << c.what;
        EXPECT_TRUE(parsed.images.empty()) << c.what;
        // Stops the test when nothing was reported, because the next line reads the first report.
        ASSERT_FALSE(capture.Reports().empty()) << c.what;
        EXPECT_NE(capture.Reports()[0].text.find("Menu/bad.timg"), std::string::npos) << c.what;
    }
}

TEST(TimgLoaderTest, EveryCutOfAValidFileIsRefusedWithoutReadingPastIt)
{
    TimgDesc desc;
    desc.version = 3;
    TimgImageDesc indexed = Raw(8, 4, FORMAT_I8, 32);
    indexed.paletteFormat = PALETTEFORMAT_R5G6B5;
    indexed.palette.assign(512, 3);
    desc.groups = {{indexed, Raw(4, 2, FORMAT_I8, 32)}, {Raw(4, 4, FORMAT_R5G6B5, 32)}};
    const std::vector<uint8_t> file = BuildTimg(desc);
    ScopedReportCapture capture;
    // The last image's padding may be missing; everything before its last byte may not.
    const size_t lastPixelEnd = file.size();
    // The cut at 0 passes an empty vector, whose data pointer may be null.
    for (size_t cut = 0; cut < lastPixelEnd; ++cut)
    {
        std::vector<uint8_t> part(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_FALSE(Interpret(part).ok) << "cut at " << cut;
    }
    // Interpret takes a vector it may change, so the constant file is copied. That the whole file
    // loads shows that the refusals came from the cuts.
    std::vector<uint8_t> whole = file;
    EXPECT_TRUE(Interpret(whole).ok);
}

TEST(TimgLoaderTest, ReadImageGivesAnOwnedCopyOfTheFirstImage)
{
    TimgDesc desc;
    desc.groups = {{Raw(4, 4, FORMAT_A8R8G8B8, 64), Raw(2, 2, FORMAT_A8R8G8B8, 64)}};
    std::vector<uint8_t> file = BuildTimg(desc);
    std::unique_ptr<Image> image(ImageReader::Instance().ReadImage(file.data(), static_cast<unsigned>(file.size()), "a.TIMG"));
    ASSERT_NE(image, nullptr);
    file.assign(file.size(), 0); // the copy does not point into the file
    EXPECT_EQ(image->width, 4);
    // A pointer into the file would read 0 here, since the file has been overwritten in place.
    EXPECT_EQ(image->pixels[0], 0x5A);
    EXPECT_TRUE(image->IsPacked());
}

} // namespace
