// Textures by name from a disc: sharing, the platform's TIMG files used in
// place, the placeholder, device sizes, locks and moves.
#include "Console/DVD/DVD.h"
#include "Library/File/FileSystem.h"
#include "Library/Graphics/ImageReader.h"
#include "Library/Graphics/PaletteManager.h"
#include "Library/Graphics/RenderTarget.h"
#include "Library/Graphics/Texture.h"
#include "Library/Graphics/TextureManager.h"
#include "Library/Graphics/wii/PaletteHandle.h"
#include "Library/Graphics/wii/TextureHandle.h"
#include "Library/Memory/Heap.h"
#include "Library/Util/IRect.h"
#include "tests/Library/Graphics/wii/GraphicsFixture.h"
#include "tests/Support/ReportCapture.h"
#include "tests/Support/TempFolder.h"
#include "tools/Builders/ImageWriters.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <thread>

namespace {

// Each test works on a temporary folder that stands in for the disc and on the one TextureManager
// instance. Because that instance outlives a single test, SetUp and TearDown bracket it with Init
// and Exit, and a test gives back the references it took.
class TextureManagerTest : public GraphicsFixture
{
protected:
    // The order matters: the base fixture comes first, then the disc root and the path shortcuts,
    // and the manager's Init last, so that by then names can already be resolved against the disc.
    // TearDown undoes this in reverse.
    void SetUp() override
    {
        GraphicsFixture::SetUp();
        DVDSetRoot(disc.String().c_str());
        FileSystem::Instance().SetShortcut("<CP>", "Data/Common");
        FileSystem::Instance().SetShortcut("<PP>", "Data/Wii");
        manager.Init();
    }
    void TearDown() override
    {
        manager.Exit();
        FileSystem::Instance().Exit();
        GraphicsFixture::TearDown();
    }
    // Writes one file under the disc folder and names the root again, so a file added in the
    // middle of a test is in place when the root was last set. Tests use this to compare the
    // results before and after a file appears.
    void Put(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        disc.Write(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        DVDSetRoot(disc.String().c_str());
    }
    // Fixes the arguments most tests don't care about: one level, high priority, the second
    // memory. With platform set, a common name may be swapped for the platform's TIMG; with
    // missing set, a failed load gives the placeholder instead of null. A texture returned carries
    // a reference that the caller must remove.
    Texture* Load(const char* name, bool platform = true, bool missing = true)
    {
        return manager.Load(name, 1, false, platform, missing, REQUEST_PRIORITY_HIGH, HEAPHINT_MEM2, -1, 7);
    }
    // Builds a picture whose bytes are all 90, four to a texel. A check for 90 therefore holds for
    // any channel of any texel and says nothing about channel or tile order; tests that need order
    // build their own pixels.
    static std::vector<uint8_t> Tga(int w, int h)
    {
        TgaDesc desc;
        desc.width = w;
        desc.height = h;
        desc.pixels.assign(static_cast<size_t>(w * h * 4), 90);
        return BuildTga(desc);
    }
    // An unchecked downcast from the general handle to the platform's, so that tests can look at
    // the device buffer and the GX object. It is meant for a texture that has a handle; for one
    // without, the result is null and must not be followed.
    static const TextureHandle* Handle(const Texture* texture) { return static_cast<const TextureHandle*>(texture->handle); }

    TempFolder disc;
    TextureManager& manager = TextureManager::Instance();
};

TEST_F(TextureManagerTest, OneNameInEitherCaseIsOneTextureWithTwoReferences)
{
    Put("Data/Common/Menu/a.tga", Tga(8, 4));
    // Platform lookup is off, so the name stays that of the TGA and only the letter case differs
    // between the two loads.
    Texture* first = Load("Data/Common/Menu/a.tga", false);
    Texture* second = Load("DATA/Common/MENU/A.TGA", false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    // Each load adds a reference even when it finds the texture already listed, so two loads need
    // two removals.
    EXPECT_EQ(first->GetReferenceCount(), 2);
    EXPECT_EQ(first->width, 8);
    EXPECT_EQ(first->format, FORMAT_A8R8G8B8);
    EXPECT_EQ(first->GetState(), RESOURCE_STATE_READY);
    // Packed into the device texture: the first tile's (A, R) pairs.
    EXPECT_EQ(Handle(first)->buffer[0], 90);
    EXPECT_EQ(Handle(first)->buffer[1], 90);
    first->RemoveReference();
    second->RemoveReference();
    EXPECT_EQ(manager.FindIndex("data/common/menu/a.tga"), -1) << "the last reference unlists it";
}

TEST_F(TextureManagerTest, ColourMappedPicturesBecomeDirectColour)
{
    // A 4x4 picture with one index byte per texel and a map of two entries, given as red, green,
    // blue, alpha. Texel 0 uses entry 0, texel 1 entry 1 and texel 2 the index 7, which the map
    // doesn't have.
    TgaDesc desc;
    desc.type = 1;
    desc.depth = 8;
    desc.width = 4;
    desc.height = 4;
    desc.colourMap = {{10, 20, 30, 40}, {50, 60, 70, 80}};
    desc.pixels.assign(16, 1);
    desc.pixels[0] = 0; // the top-left texel
    desc.pixels[2] = 7; // past the map: nothing is read for it
    Put("Data/Common/mapped.tga", BuildTga(desc));
    Texture* texture = Load("Data/Common/mapped.tga", false);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->format, FORMAT_A8R8G8B8);
    // A 32-bit tile holds 4x4 texels in 64 bytes: 32 bytes of alpha and red pairs, then 32 of
    // green and blue pairs. Texel n of the first row is thus at 2n and 32 + 2n, so entry 0 (10,
    // 20, 30, 40) shows as 40, 10 at bytes 0 and 1 and 20, 30 at bytes 32 and 33.
    const unsigned char* tile = Handle(texture)->buffer;
    EXPECT_EQ(std::vector<int>({tile[0], tile[1], tile[32], tile[33]}), std::vector<int>({40, 10, 20, 30}));
    EXPECT_EQ(std::vector<int>({tile[2], tile[3], tile[34], tile[35]}), std::vector<int>({80, 50, 60, 70}));
    // An index past the map gives a texel of zeros in all four channels, alpha included.
    EXPECT_EQ(std::vector<int>({tile[4], tile[5], tile[36], tile[37]}), std::vector<int>({0, 0, 0, 0}));
    texture->RemoveReference();
}

TEST_F(TextureManagerTest, CommonNamesLoadThePlatformsTimgWhenItExists)
{
    Put("Data/Common/Menu/Textures/splashScreen.tga", Tga(4, 4));
    // With only the TGA on the disc, the shortcut is expanded and the common path is kept.
    EXPECT_STREQ(manager.GetDataPath("<CP>/Menu/Textures/splashScreen.tga").c_str(), "Data/Common/Menu/Textures/splashScreen.tga");
    TimgDesc desc;
    desc.groups = {{TimgImageOf(RgbaPicture(8, 8, {255, 0, 0, 255}), FORMAT_A8R8G8B8, false)}};
    Put("Data/Wii/Menu/Textures/splashScreen.timg", BuildTimg(desc));
    // Once the TIMG exists, the same request leads to it: folder and extension are replaced, and
    // the folder comes out in lower case while the rest keeps its spelling. The texture's own
    // name, checked below, is in lower case throughout.
    EXPECT_STREQ(manager.GetDataPath("<CP>/Menu/Textures/splashScreen.tga").c_str(), "data/wii/Menu/Textures/splashScreen.timg");
    Texture* texture = Load("<CP>/Menu/Textures/splashScreen.tga");
    ASSERT_NE(texture, nullptr);
    EXPECT_STREQ(texture->GetName(), "data/wii/menu/textures/splashscreen.timg");
    // The TIMG is 8 wide and the TGA 4, so the width tells which of the two files was read.
    EXPECT_EQ(texture->width, 8);
    ASSERT_NE(texture->memoryBuffer, nullptr);
    EXPECT_EQ(Handle(texture)->texObj.image, texture->memoryBuffer + texture->pixelOffset) << "used in place";
    // GX takes texture data only from addresses that are multiples of 32, so pixels used in place
    // need an offset in the file that is a multiple of 32 too.
    EXPECT_EQ(texture->pixelOffset % 32, 0u);
    texture->RemoveReference();
}

TEST_F(TextureManagerTest, AMissingTimgGivesThePlaceholderWithAWarning)
{
    Texture* placeholder = manager.missingTexture;
    ASSERT_NE(placeholder, nullptr);
    // The count is taken as a baseline, since the placeholder is already referenced before this
    // test asks for it. The failed load must add exactly one, which the caller then removes as for
    // any other texture.
    const int references = placeholder->GetReferenceCount();
    ScopedReportCapture reports;
    Texture* texture = Load("Data/Wii/none.timg", false);
    EXPECT_EQ(texture, placeholder);
    EXPECT_EQ(placeholder->GetReferenceCount(), references + 1);
    ASSERT_FALSE(reports.Texts(ReportLevel::Warning).empty());
    EXPECT_EQ(reports.Texts(ReportLevel::Warning).back(),
              "Failed to detect filesize of image 'data/wii/none.timg', using default texture instead!\n");
    // The first tile's 32 bytes of alpha and red are full and its 32 bytes of green and blue are
    // zero, which makes the placeholder opaque red.
    const unsigned char* texels = Handle(placeholder)->buffer;
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(texels[i], i < 32 ? 0xFF : 0x00) << i;
    texture->RemoveReference();
    // With the missing flag off, the same name gives null, and there is no reference to remove.
    EXPECT_EQ(Load("Data/Wii/none.timg", false, false), nullptr);
}

// The record of asked-for names is trimmed once it is full, far into a long
// session. A name kept in the string heap would be freed by that trim, and
// the names recorded during one-time initialisation lie in the heap's one-time
// block: the record keeps its names elsewhere.
TEST_F(TextureManagerTest, TheRecordOfNamesTakesNoStringHeapBlockAndKeepsTheLatestWhenTrimmed)
{
    ScopedReportCapture reports; // each missing file warns
    Heap& strings = *String::GetHeap();
    unsigned blocksBefore = 0, freeBytes = 0, largest = 0;
    strings.GetStatistics(blocksBefore, freeBytes, largest);
    // Derived from the limit, so the loop overruns the record and forces at least one trim
    // whatever the limit is.
    const size_t asked = TextureManager::MAX_RECORDED + 40;
    // The fixed parts of the name take 19 characters, which leaves room for 12 digits and the
    // terminator.
    char name[32];
    // The first names are asked for during one-time initialisation, where a
    // string takes a block of the heap's own that the heap means to keep for
    // good; the record's trim would let them go in play. Strings take the
    // string heap under any hint but the first memory's.
    PushHint(HEAPHINT_MEM2);
    // The old value is kept so that it can be put back after the first 40 names. Nothing in
    // between leaves the test early, so the flag can't stay set for later tests.
    const bool wasInOneTimeInit = String::isInOTI.exchange(true);
    for (size_t i = 0; i < asked; ++i)
    {
        // The first 40 names have now been recorded under one-time initialisation. They are
        // checked here, in the middle of the loop, because the later trim may drop them from the
        // record and with them the evidence.
        if (i == 40)
        {
            String::isInOTI = wasInOneTimeInit;
            for (const TextureManager::LoadRequest& request : manager.requests)
                EXPECT_FALSE(strings.Contains(request.fileName.c_str()))
                    << request.fileName.c_str() << " is in the string heap";
        }
        std::snprintf(name, sizeof name, "Data/Wii/none-%zu.timg", i);
        EXPECT_EQ(Load(name, false, false), nullptr);
    }
    PopHint();
    unsigned blocksAfter = 0;
    // Only the number of blocks is compared; the other two results are written because the call
    // asks for them. An unchanged count shows that neither the recording nor the trim left blocks
    // behind or freed any that were there before.
    strings.GetStatistics(blocksAfter, freeBytes, largest);
    EXPECT_EQ(blocksAfter, blocksBefore) << "the record holds string heap blocks";
    ASSERT_LE(manager.requests.size(), TextureManager::MAX_RECORDED);
    // The trim must leave more than half of the limit, so it may not simply empty the record.
    ASSERT_GT(manager.requests.size(), TextureManager::MAX_RECORDED / 2);
    std::snprintf(name, sizeof name, "Data/Wii/none-%zu.timg", asked - 1);
    // The last name asked for is at the back of the record, in the spelling it was asked with and
    // not in lower case.
    EXPECT_STREQ(manager.requests.back().fileName.c_str(), name);
}

TEST_F(TextureManagerTest, ATimgBlockIsRoundedToThirtyTwoBytes)
{
    TimgDesc desc;
    TimgImageDesc image = TimgImageOf(RgbaPicture(8, 4), FORMAT_L8, false);
    desc.groups = {{image}};
    desc.padCount = 35; // pixels at 64, 32 of them
    std::vector<uint8_t> file = BuildTimg(desc);
    // The pixels end at 64 + 32 = 96, so four bytes of padding make a file of 100 bytes, which is
    // no multiple of 32. The next multiple is 128, the length expected below.
    file.resize(100, 0);
    Put("Data/Wii/hundred.timg", file);
    Texture* texture = Load("Data/Wii/hundred.timg", false);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetLength(), 128u);
    EXPECT_EQ(texture->format, FORMAT_L8);
    texture->RemoveReference();
}

TEST_F(TextureManagerTest, DeviceSizesAndLevels)
{
    // A request of 0 asks for the full chain, which stops when the shorter side reaches 1: 64x32,
    // 32x16, 16x8, 8x4, 4x2 and 2x1 are six levels. Sides are raised to powers of two only when
    // there is more than one level: 100x60 becomes 128x64 with two levels but keeps its size with
    // one.
    struct
    {
        int width, height, request, levels, deviceWidth, deviceHeight;
    } cases[] = {{64, 32, 3, 3, 64, 32}, {64, 32, 0, 6, 64, 32}, {100, 60, 2, 2, 128, 64}, {100, 60, 1, 1, 100, 60}};
    for (const auto& c : cases)
    {
        Texture* texture = manager.Create(c.width, c.height, FORMAT_A8R8G8B8, c.request);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->mipLevels, c.levels) << c.width << " " << c.request;
        EXPECT_EQ(texture->width, c.deviceWidth);
        EXPECT_EQ(texture->height, c.deviceHeight);
        texture->RemoveReference();
    }
    // The shorter side is 1 from the start, so the full chain is a single level however long the
    // other side is.
    EXPECT_EQ(TextureManager::CalcMipLevels(1, 256, 0), 1);
    ScopedReportCapture reports;
    // A format that can't be used or converted gives null and a single error report, unlike a
    // missing file, which gives a warning.
    EXPECT_EQ(manager.Create(4, 4, FORMAT_DXT3, 1), nullptr) << "neither supported nor convertible";
    EXPECT_EQ(reports.Count(ReportLevel::Error), 1);
}

TEST_F(TextureManagerTest, ASecondLockGivesNullAndALockOutsideTheLevelToo)
{
    Texture* texture = manager.Create(8, 8, FORMAT_A8R8G8B8, 1);
    ASSERT_NE(texture, nullptr);
    // The rectangle is position and size, not two corners: 4 + 8 = 12 lies past the level's 8 in
    // both directions. The next two locks go past one edge at a time, so each bound is tested
    // alone.
    EXPECT_EQ(texture->Lock(IRect(4, 4, 8, 8), LOCKFLAG_SAFE, 0), nullptr);
    EXPECT_EQ(texture->Lock(IRect(4, 0, 8, 8), LOCKFLAG_SAFE, 0), nullptr) << "past the right edge";
    EXPECT_EQ(texture->Lock(IRect(0, 4, 8, 8), LOCKFLAG_SAFE, 0), nullptr) << "past the bottom edge";
    // A corner lock reaches from the corner to the end of the level: 3 rows
    // of 32 bytes and 2 texels of 4 in.
    Image* corner = texture->Lock(IRect(2, 3, 4, 4), LOCKFLAG_SAFE, 0);
    ASSERT_NE(corner, nullptr);
    // Three rows of 32 bytes and two texels of 4 bytes give 3 * 32 + 2 * 4 = 104. The stride stays
    // that of the whole level, so rows are stepped as in a full lock, and the length is what
    // remains of the level's 256 bytes: 152.
    EXPECT_EQ(corner->pixels, Handle(texture)->buffer + 104);
    EXPECT_EQ(corner->stride, 32);
    EXPECT_EQ(corner->pixelLength, 256u - 104u);
    // The lock has to be given back first; otherwise the null expected next could come from the
    // lock still held and not from the level that doesn't exist.
    texture->Unlock();
    EXPECT_EQ(texture->Lock(IRect(), LOCKFLAG_SAFE, 1), nullptr);
    // An empty rectangle locks the whole level, and the image handed out counts as packed because
    // it is the device's own tiled memory.
    Image* locked = texture->Lock(IRect(), LOCKFLAG_SAFE, 0);
    ASSERT_NE(locked, nullptr);
    EXPECT_TRUE(locked->IsPacked());
    EXPECT_EQ(texture->Lock(IRect(), LOCKFLAG_SAFE, 0), nullptr);
    texture->Unlock();
    // A refused second lock doesn't disturb the first: after one unlock the texture can be locked
    // again.
    EXPECT_NE(texture->Lock(IRect(), LOCKFLAG_SAFE, 0), nullptr);
    texture->Unlock();
    texture->RemoveReference();
}

TEST_F(TextureManagerTest, AfterAMoveBothDeviceTexturesPointAtTheNewMemory)
{
    // In a version 3 file the second group becomes the additional handle, with pixels of its own
    // at another offset in the same block.
    TimgDesc desc;
    desc.version = 3;
    desc.groups = {{TimgImageOf(RgbaPicture(8, 8), FORMAT_A8R8G8B8, false)}, {TimgImageOf(RgbaPicture(8, 4), FORMAT_L8, false)}};
    const std::vector<uint8_t> file = BuildTimg(desc);
    Put("Data/Wii/pair.timg", file);
    Texture* texture = Load("Data/Wii/pair.timg", false);
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(texture->additionalHandle, nullptr);
    EXPECT_NE(texture->additionalPixelOffset, texture->pixelOffset);
    // The new block is aligned to 32 bytes, as GX needs for texture data, and must be deleted with
    // the same alignment.
    unsigned char* moved = static_cast<unsigned char*>(::operator new[](file.size(), std::align_val_t(32)));
    std::memcpy(moved, file.data(), file.size());
    // Set by hand, because a load leaves it false. It says that the device textures already point
    // into the block, so the move has only to point them at the new address.
    texture->dataWasSet = true;
    texture->OnMemoryMoved(moved);
    EXPECT_EQ(Handle(texture)->texObj.image, moved + texture->pixelOffset);
    EXPECT_EQ(static_cast<const TextureHandle*>(texture->additionalHandle)->texObj.image, moved + texture->additionalPixelOffset);
    // The texture goes before the block, because its device textures still point into it. The
    // block belongs to the test, which frees it.
    texture->RemoveReference();
    ::operator delete[](moved, std::align_val_t(32));
}

// A block that moves before the device textures were pointed into it is read
// again where it now lies, each texture at its own offset; while the texture
// is not ready a move changes nothing.
TEST_F(TextureManagerTest, ABlockMovedBeforeItWasUsedIsReadAgainWhereItLies)
{
    TimgDesc desc;
    desc.version = 3;
    desc.groups = {{TimgImageOf(RgbaPicture(8, 8), FORMAT_A8R8G8B8, false)},
                   {TimgImageOf(RgbaPicture(8, 4), FORMAT_L8, false)}};
    const std::vector<uint8_t> file = BuildTimg(desc);
    Put("Data/Wii/again.timg", file);
    Texture* texture = Load("Data/Wii/again.timg", false);
    ASSERT_NE(texture, nullptr);
    // Both offsets are kept from the load, so that the values found after the block is read again
    // can be compared with them.
    const unsigned pixels = texture->pixelOffset, companion = texture->additionalPixelOffset;
    ASSERT_NE(pixels, companion);
    const size_t length = texture->GetLength();
    ASSERT_GE(length, file.size());
    // Makes an aligned copy of the file as long as the texture's block. That length is rounded up
    // and can exceed the file, so the rest is zeroed and no uninitialised bytes are read.
    auto block = [&]
    {
        unsigned char* bytes = static_cast<unsigned char*>(::operator new[](length, std::align_val_t(32)));
        std::memset(bytes, 0, length);
        std::memcpy(bytes, file.data(), file.size());
        return bytes;
    };
    // Two blocks at different addresses make it possible to tell which of the two moves took
    // effect.
    unsigned char* first = block();
    unsigned char* second = block();
    // While the load is pending, the move must neither set the flag nor point the device texture
    // into the first block.
    texture->SetState(RESOURCE_STATE_LOAD_PENDING);
    texture->OnMemoryMoved(first);
    EXPECT_FALSE(texture->dataWasSet) << "not ready: left alone";
    EXPECT_NE(Handle(texture)->texObj.image, first + pixels);
    texture->SetState(RESOURCE_STATE_READY);
    texture->OnMemoryMoved(second);
    EXPECT_TRUE(texture->dataWasSet);
    // The offsets are relative to the block, so reading the same bytes at another address gives
    // the same values; only the pointers change.
    EXPECT_EQ(texture->pixelOffset, pixels);
    EXPECT_EQ(texture->additionalPixelOffset, companion);
    EXPECT_EQ(Handle(texture)->texObj.image, second + pixels);
    ASSERT_NE(texture->additionalHandle, nullptr);
    EXPECT_EQ(static_cast<const TextureHandle*>(texture->additionalHandle)->texObj.image, second + companion);
    texture->RemoveReference();
    ::operator delete[](first, std::align_val_t(32));
    ::operator delete[](second, std::align_val_t(32));
}

// Levels below the first come from files named by the path and the level
// number ("m.tga1", "m.tga2"), as many as the request allows and exist.
TEST_F(TextureManagerTest, LowerLevelsComeFromFilesNamedByThePathAndTheLevelNumber)
{
    // Each level is filled with one value of its own, 10 times the level number plus one, so a
    // single byte shows which file it came from.
    const auto picture = [](int size, uint8_t value)
    {
        TgaDesc desc;
        desc.width = desc.height = size;
        desc.pixels.assign(static_cast<size_t>(size * size * 4), value);
        return BuildTga(desc);
    };
    Put("Data/Common/m.tga", picture(16, 10));
    Put("Data/Common/m.tga1", picture(8, 20));
    Put("Data/Common/m.tga2", picture(4, 30));
    const struct
    {
        // A 16x16 picture could have five levels, but a request of 0 ends at three, because only
        // two files for lower levels exist.
        int request, levels;
    } cases[] = {{1, 1}, {2, 2}, {0, 3}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.request);
        Texture* texture = manager.Load("Data/Common/m.tga", c.request, false, false, true, REQUEST_PRIORITY_HIGH,
                                        HEAPHINT_MEM2, -1, 7);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->mipLevels, c.levels);
        const TextureHandle* handle = Handle(texture);
        for (int level = 0; level < c.levels; ++level)
        {
            int w = 0, h = 0;
            // Gives the byte offset of a level in the buffer and writes that level's width and
            // height to the last two arguments. For level 2 the size is 16 >> 2 = 4 and the byte
            // found there is 30.
            const uint32_t offset = handle->LevelOffset(level, w, h);
            EXPECT_EQ(w, 16 >> level);
            EXPECT_EQ(handle->buffer[offset], 10 * (level + 1)) << "level " << level;
        }
        // Removing the last reference unlists the texture, so the next case loads it again with
        // its own request and doesn't find this one by name.
        texture->RemoveReference();
    }
}

// Rows become the pipe's tiles: 4x4 of 16-bit texels, 8x4 of indices; a
// picture already packed goes in byte for byte. Every texel has its own
// value, so a tile taken from the wrong place shows.
TEST_F(TextureManagerTest, FillTilesRowsByFormatAndCopiesPackedPicturesAsTheyAre)
{
    const struct
    {
        const char* what;
        ImageFormat format;
        // The texel size and tile width serve only the cases given in rows. A packed case is
        // compared byte by byte, so its tile width, and for DXT1 its texel size, can be 0.
        int width, height, bytesPerTexel, tileWidth;
        bool packed;
    } cases[] = {{"R5G6B5 rows", FORMAT_R5G6B5, 8, 4, 2, 4, false},
                 {"RGB5A3 rows", FORMAT_RGB5A3, 8, 4, 2, 4, false},
                 {"I8 rows", FORMAT_I8, 16, 4, 1, 8, false},
                 {"packed DXT1", FORMAT_DXT1, 8, 8, 0, 0, true},
                 {"packed L8", FORMAT_L8, 8, 4, 1, 0, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Image image;
        image.Create(c.width, c.height, c.format, false, PALETTEFORMAT_NONE);
        image.SetPacked(c.packed);
        // The largest picture here has 64 bytes, so the values 1 to 64 don't wrap and no two bytes
        // are alike.
        for (unsigned i = 0; i < image.pixelLength; ++i)
            image.pixels[i] = static_cast<unsigned char>(i + 1);
        Texture* texture = manager.Create(c.width, c.height, c.format, 1);
        ASSERT_NE(texture, nullptr);
        ASSERT_EQ(texture->format, c.format);
        texture->Fill(image, 0, IRect(), 0, 0);
        std::vector<int> expected;
        // For rows the expected bytes are gathered tile by tile, four rows each, from left to
        // right. In the 8x4 R5G6B5 case a tile is 32 bytes, so byte 32 of the result is the start
        // of texel 4 in row 0: source byte 8, with the value 9.
        if (c.packed)
            for (unsigned i = 0; i < image.pixelLength; ++i)
                expected.push_back(image.pixels[i]);
        else
            for (int tileX = 0; tileX < c.width; tileX += c.tileWidth)
                for (int y = 0; y < 4; ++y)
                    for (int x = tileX; x < tileX + c.tileWidth; ++x)
                        for (int b = 0; b < c.bytesPerTexel; ++b)
                            expected.push_back(image.pixels[(y * c.width + x) * c.bytesPerTexel + b]);
        const unsigned char* buffer = Handle(texture)->buffer;
        EXPECT_EQ(std::vector<int>(buffer, buffer + expected.size()), expected);
        EXPECT_EQ(texture->lockedImage, nullptr) << "unlocked after the fill";
        texture->RemoveReference();
    }
}

// A fill names its level: the level before it keeps what it held, and an
// indexed picture's palette goes with level 0 only.
TEST_F(TextureManagerTest, FillWritesTheLevelItIsGivenAndLevelZeroBringsThePalette)
{
    Texture* texture = manager.Create(16, 8, FORMAT_I8, 2);
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(texture->mipLevels, 2);
    Image top, half;
    top.Create(16, 8, FORMAT_I8, false, PALETTEFORMAT_R5G6B5);
    half.Create(8, 4, FORMAT_I8, false, PALETTEFORMAT_R5G6B5);
    // Both levels and both palettes get different contents, so a write to the wrong level or a
    // palette taken from the wrong picture shows in the bytes.
    std::memset(top.pixels, 0x11, top.pixelLength);
    std::memset(half.pixels, 0x22, half.pixelLength);
    for (unsigned i = 0; i < top.paletteLength; ++i)
        top.palette[i] = static_cast<unsigned char>(0x30 + i % 7);
    std::memset(half.palette, 0x77, half.paletteLength);
    texture->Fill(top, 0, IRect(), 0, 0);
    const TextureHandle* handle = Handle(texture);
    const int slot = handle->lut;
    ASSERT_GE(slot, 0) << "level 0 sets the palette";
    // The second picture has a palette too, so the unchanged slot shows that it was ignored and
    // not merely absent.
    texture->Fill(half, 1, IRect(), 0, 0);
    EXPECT_EQ(handle->lut, slot) << "level 1 leaves the palette";
    int w = 0, h = 0;
    const uint32_t second = handle->LevelOffset(1, w, h);
    // Level 0 takes 16 * 8 = 128 bytes at one byte a texel, so level 1 starts there and takes 8 *
    // 4 = 32. The counts below cover both levels in full.
    ASSERT_EQ(second, 128u);
    EXPECT_EQ(std::count(handle->buffer, handle->buffer + second, 0x11), 128);
    EXPECT_EQ(std::count(handle->buffer + second, handle->buffer + second + 32, 0x22), 32);
    uint8_t loaded[4] = {};
    // The palette is read back from texture memory, not from the handle. Its first bytes follow
    // 0x30 + i % 7, whereas 0x77 would mean that level 1 had loaded its own over it.
    ASSERT_TRUE(GXHostReadTmem(PaletteManager::GetRegionAddress(slot), loaded, 4));
    EXPECT_EQ(std::vector<int>(loaded, loaded + 4), std::vector<int>({0x30, 0x31, 0x32, 0x33}));
    texture->RemoveReference();
}

// A picture in a format the device lacks reaches a direct-colour texture
// through the conversion of its format: 5 bits a channel widened by three.
TEST_F(TextureManagerTest, FillWidensFiveBitColourIntoTheDirectTextureThatStandsForIt)
{
    Texture* texture = manager.Create(4, 4, FORMAT_R5G5B5, 1);
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(texture->format, FORMAT_A8R8G8B8) << "the device's stand-in";
    Image image;
    image.Create(4, 4, FORMAT_R5G5B5, false, PALETTEFORMAT_NONE);
    image.SetPacked(true); // taken as it is
    std::memset(image.pixels, 0, image.pixelLength);
    // The fields hold 3, 17 and 29 from the lowest bits up, which gives 0x7623, stored as the
    // bytes 0x76 and 0x23.
    const unsigned first = 3 | (17 << 5) | (29 << 10); // the console's byte order: high byte first
    image.pixels[0] = static_cast<unsigned char>(first >> 8);
    image.pixels[1] = static_cast<unsigned char>(first & 0xFF);
    texture->Fill(image, 0, IRect(), 0, 0);
    const unsigned char* buffer = Handle(texture)->buffer;
    // The channels come out from the lowest field up, followed by full alpha: 24, 136, 232, 255.
    // The low three bits stay zero and are not filled from the high ones, so 29 gives 232 and not
    // 239. The next texel is zero in the source and becomes 0, 0, 0, 255.
    EXPECT_EQ(std::vector<int>(buffer, buffer + 8), std::vector<int>({3 << 3, 17 << 3, 29 << 3, 255, 0, 0, 0, 255}));
    texture->RemoveReference();
}

// An indexed TIMG used in place: one RGB565 table goes to the texture whole;
// two IA8 tables go the first to the texture, the second to a companion over
// the same pixels.
TEST_F(TextureManagerTest, AnIndexedTimgWithTwoTablesGetsACompanionOverTheSamePixels)
{
    // A table has 256 entries of two bytes, 512 bytes in all, so 1024 bytes of IA8 palette are two
    // tables one after the other.
    const struct
    {
        const char* what;
        uint8_t paletteFormat;
        size_t paletteBytes;
        uint32_t tableFormat;
    } cases[] = {{"one table", PALETTEFORMAT_R5G6B5, 512, GX_TL_RGB565},
                 {"two tables", PALETTEFORMAT_IA8, 1024, GX_TL_IA8}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        TimgImageDesc image;
        image.width = 8;
        image.height = 4;
        image.stride = 8;
        image.format = FORMAT_I8;
        image.paletteFormat = c.paletteFormat;
        image.pixels.assign(32, 5);
        image.palette.resize(c.paletteBytes);
        // The first table holds values from 0x40 up and the second from 0x90 up, so the bytes read
        // back tell the tables apart. The second one starts with 0x92, 0x90, as 512 % 3 is 2.
        for (size_t i = 0; i < image.palette.size(); ++i)
            image.palette[i] = static_cast<uint8_t>(i < 512 ? 0x40 + i % 5 : 0x90 + i % 3);
        TimgDesc desc;
        desc.groups = {{image}};
        const std::string path = std::string("Data/Wii/") + c.what + ".timg";
        Put(path, BuildTimg(desc));
        Texture* texture = Load(path.c_str(), false);
        ASSERT_NE(texture, nullptr);
        const TextureHandle* main = Handle(texture);
        EXPECT_EQ(main->texObj.image, texture->memoryBuffer + texture->pixelOffset);
        // Ends the test if no palette was set, because the slot is used below to look up an entry
        // and an address.
        ASSERT_GE(main->lut, 0);
        EXPECT_EQ(PaletteManager::Instance().GetEntry(main->lut).handle->lutObj.format, c.tableFormat);
        uint8_t first[2] = {};
        ASSERT_TRUE(GXHostReadTmem(PaletteManager::GetRegionAddress(main->lut), first, 2));
        EXPECT_EQ(std::vector<int>({first[0], first[1]}), std::vector<int>({image.palette[0], image.palette[1]}));
        if (c.paletteBytes == 512)
        {
            EXPECT_EQ(texture->additionalHandle, nullptr);
            texture->RemoveReference();
            continue;
        }
        ASSERT_NE(texture->additionalHandle, nullptr);
        const TextureHandle* companion = static_cast<const TextureHandle*>(texture->additionalHandle);
        EXPECT_EQ(companion->texObj.image, main->texObj.image);
        EXPECT_EQ(companion->width, 8);
        EXPECT_EQ(companion->format, FORMAT_I8);
        ASSERT_GE(companion->lut, 0);
        // The two textures are used over the same pixels, so each needs its table in a slot of its
        // own; a shared slot would hold only one of them.
        EXPECT_NE(companion->lut, main->lut);
        uint8_t second[2] = {};
        ASSERT_TRUE(GXHostReadTmem(PaletteManager::GetRegionAddress(companion->lut), second, 2));
        EXPECT_EQ(std::vector<int>({second[0], second[1]}),
                  std::vector<int>({image.palette[512], image.palette[513]}));
        texture->RemoveReference();
    }
}

// Bytes the resource system read for a texture: a name ending in ".timg"
// in any case is a TIMG, any other a picture by its extension, and bytes
// that do not parse under that name leave the texture failed.
TEST_F(TextureManagerTest, BytesReadForATextureAreParsedByTheEndOfItsName)
{
    TimgDesc timg;
    timg.groups = {{TimgImageOf(RgbaPicture(8, 4, {0, 0, 255, 255}), FORMAT_L8, false)}};
    const std::vector<uint8_t> timgBytes = BuildTimg(timg);
    const std::vector<uint8_t> tgaBytes = Tga(4, 8);
    const int blue = Intensity({0, 0, 255, 255});
    const struct
    {
        const char* name;
        // A reference to the vectors built above, which must outlive the table. Each case copies
        // the bytes before passing them on.
        const std::vector<uint8_t>& bytes;
        bool ready;
        int width, height;
        ImageFormat format;
        int firstTexel;
    } cases[] = {{"data/wii/lake.TIMG", timgBytes, true, 8, 4, FORMAT_L8, blue},
                 {"data/wii/lake.timg", timgBytes, true, 8, 4, FORMAT_L8, blue},
                 {"data/wii/lake.tga", tgaBytes, true, 4, 8, FORMAT_A8R8G8B8, 90},
                 {"data/wii/lake.tga", timgBytes, false, 0, 0, FORMAT_A8R8G8B8, 0},
                 {"data/wii/lake.xtimg", timgBytes, false, 0, 0, FORMAT_A8R8G8B8, 0}};
    // The refused cases are TIMG bytes under a TGA name and under \".xtimg\", which ends in the
    // same letters but lacks the dot before them.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Made directly and not through the manager, so that the test can play the part of the
        // resource system: name the texture, mark it pending, then hand over the bytes.
        Texture* texture = new Texture;
        texture->SetName(c.name);
        texture->SetState(RESOURCE_STATE_LOAD_PENDING);
        std::vector<uint8_t> bytes = c.bytes;
        texture->OnDataLoaded(bytes.data(), static_cast<unsigned>(bytes.size()));
        EXPECT_EQ(texture->GetState() == RESOURCE_STATE_LOADING_ERROR, !c.ready);
        // A failed parse leaves no handle behind, so the sizes and the buffer are looked at only
        // for the cases that succeed.
        EXPECT_EQ(texture->handle != nullptr, c.ready);
        EXPECT_FALSE(texture->dataWasSet) << "the bytes were copied, not used in place";
        if (c.ready)
        {
            EXPECT_EQ(texture->width, c.width);
            EXPECT_EQ(texture->height, c.height);
            EXPECT_EQ(texture->format, c.format);
            EXPECT_NE(Handle(texture)->buffer, bytes.data());
            EXPECT_EQ(Handle(texture)->buffer[0], c.firstTexel);
        }
        texture->RemoveReference();
    }
}

// A view over part of another target: no memory of its own, its texels the
// parent's from the offset on; listed and ready; refused without a parent
// texture.
TEST_F(TextureManagerTest, ARenderTargetViewShowsItsParentsMemoryFromTheOffset)
{
    RenderTarget parent;
    parent.Create(64, 32, FORMAT_A8R8G8B8);
    ASSERT_NE(parent.GetTexture(), nullptr);
    // The view needs 16 * 8 * 2 = 256 bytes, and the parent has 64 * 32 * 4 = 8192, so the bytes
    // from 256 to 511 lie inside it. Its format may differ from the parent's, since only the
    // memory is shared.
    Texture* view = manager.CreateRenderTarget(16, 8, FORMAT_R5G6B5, &parent, 256);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->width, 16);
    EXPECT_EQ(view->height, 8);
    EXPECT_EQ(view->format, FORMAT_R5G6B5);
    EXPECT_TRUE(view->useAlpha);
    EXPECT_EQ(view->GetState(), RESOURCE_STATE_READY);
    EXPECT_GE(manager.FindIndex(view), 0);
    EXPECT_EQ(Handle(view)->buffer, Handle(parent.GetTexture())->buffer + 256);
    EXPECT_EQ(parent.GetTexture()->width, 64) << "the parent keeps its own size";
    EXPECT_EQ(parent.GetTexture()->format, FORMAT_A8R8G8B8);
    // The view is released while the parent still exists, because its buffer points into the
    // parent's memory.
    view->RemoveReference();
    // A target on which Create was never called has no texture to share, and is refused just like
    // a null parent.
    RenderTarget bare;
    EXPECT_EQ(manager.CreateRenderTarget(16, 8, FORMAT_R5G6B5, &bare, 0), nullptr) << "a parent without a texture";
    EXPECT_EQ(manager.CreateRenderTarget(16, 8, FORMAT_R5G6B5, nullptr, 0), nullptr);
}

// Pictures by name go to the loader of their extension; a TPL given as bytes
// is read from the file its name gives, not from the bytes.
TEST_F(TextureManagerTest, ImageReaderPicksTheLoaderByExtensionAndReadsATplFromItsFile)
{
    TimgDesc timg;
    timg.groups = {{TimgImageOf(RgbaPicture(8, 4), FORMAT_L8, false)}};
    TplImageDesc tpl;
    tpl.width = 16;
    tpl.height = 8;
    tpl.format = GX_TF_CMPR;
    tpl.texels = EncodeTexels(RgbaPicture(16, 8, {0, 255, 0, 255}), GX_TF_CMPR);
    Put("Data/Common/p.tga", Tga(4, 12));
    Put("Data/Wii/p.timg", BuildTimg(timg));
    Put("Data/Wii/p.tpl", BuildTpl({tpl}));
    // The bytes are a valid TGA, so the refusal can only come from the extension.
    Put("Data/Wii/p.wii", Tga(4, 12));
    const struct
    {
        const char* name;
        int width, height;
        // CMPR, the pipe's compressed format, is reported as DXT1. A width of 0 marks the case in
        // which no picture is expected.
        ImageFormat format;
    } cases[] = {{"Data/Common/p.tga", 4, 12, FORMAT_A8R8G8B8},
                 {"Data/Wii/p.timg", 8, 4, FORMAT_L8},
                 {"Data/Wii/p.tpl", 16, 8, FORMAT_DXT1},
                 {"Data/Wii/p.wii", 0, 0, FORMAT_NONE}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The caller owns the image that is returned, hence the unique_ptr here and below.
        std::unique_ptr<Image> image(ImageReader::Instance().ReadImage(c.name));
        if (c.width == 0)
        {
            EXPECT_EQ(image, nullptr) << "no reader for the extension";
            continue;
        }
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width, c.width);
        EXPECT_EQ(image->height, c.height);
        EXPECT_EQ(image->format, c.format);
    }
    // A 4x4 picture, unlike any on the disc, so the size of the result shows whether the bytes or
    // the file were read.
    std::vector<uint8_t> other = Tga(4, 4);
    std::unique_ptr<Image> fromFile(
        ImageReader::Instance().ReadImage(other.data(), static_cast<unsigned>(other.size()), "Data/Wii/p.tpl"));
    ASSERT_NE(fromFile, nullptr);
    EXPECT_EQ(fromFile->width, 16) << "the file's picture, not the bytes'";
    EXPECT_EQ(fromFile->format, FORMAT_DXT1);
    // The same bytes under a TGA name give their own height of 4, and no file of this name was put
    // on the disc.
    std::unique_ptr<Image> fromBytes(
        ImageReader::Instance().ReadImage(other.data(), static_cast<unsigned>(other.size()), "Data/Wii/p.tga"));
    ASSERT_NE(fromBytes, nullptr);
    EXPECT_EQ(fromBytes->height, 4) << "a TGA is read from the bytes";
}

TEST_F(TextureManagerTest, PicturesAskedForOffTheMainThreadGiveThePlaceholder)
{
    Put("Data/Common/b.tga", Tga(4, 4));
    Texture* texture = nullptr;
    // The file exists, so the placeholder can only be due to the calling thread. The join comes
    // before the result is read, which keeps the two threads from touching the variable at the
    // same time.
    std::thread loader([&] { texture = Load("Data/Common/b.tga", false); });
    loader.join();
    EXPECT_EQ(texture, manager.missingTexture);
    // The placeholder handed to the other thread carries a reference like any other result, and it
    // is removed here on the main thread.
    if (texture)
        texture->RemoveReference();
}

} // namespace
