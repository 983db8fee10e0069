#include "Console/VI/VI.h"

#include "Console/GX/GX.h"
#include "Console/OS/OS.h"
#include "tests/Support/TempFolder.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

class VITest : public ::testing::Test
{
protected:
    void SetUp() override { VIHostReset(); }
    void TearDown() override
    {
        VIHostReset();
        OSSetVirtualClock(false);
    }
};

TEST_F(VITest, RecordsTheShutdownSequence)
{
    VIInit();
    EXPECT_TRUE(VIIsInitialized());
    VISetBlack(false);
    EXPECT_FALSE(VIIsBlack());
    VISetBlack(true);
    VISetGamma(10);
    VIFlush();
    EXPECT_TRUE(VIIsBlack());
    EXPECT_EQ(VIGetGamma(), 10);
    EXPECT_EQ(VIGetFlushCount(), 1u);
}

TEST_F(VITest, RetracesCountWithoutWaitingOnTheVirtualClock)
{
    OSSetVirtualClock(true);
    const OSTime start = OSGetTime();
    for (int i = 0; i < 600; ++i) // ten seconds of retraces at 60 Hz
        VIWaitForRetrace();
    EXPECT_EQ(VIGetRetraceCount(), 600u);
    EXPECT_EQ(OSGetTime(), start);
}

TEST_F(VITest, RetraceOnTheHostClockWaitsForTheNextRetraceTime)
{
    const OSTime period = OS_TIMER_CLOCK / VIGetRefreshRate();
    const OSTime before = OSGetTime();
    VIWaitForRetrace();
    const OSTime after = OSGetTime();
    EXPECT_GE(after, (before / period + 1) * period);
    EXPECT_EQ(VIGetRetraceCount(), 1u);
}

TEST_F(VITest, TvFormatAndFieldsFollowTheConfiguredMode)
{
    EXPECT_EQ(VIGetTvFormat(), VI_TV_PAL);
    EXPECT_EQ(VIGetRefreshRate(), 50);
    VIHostSetTvFormat(VI_TV_NTSC);
    EXPECT_EQ(VIGetTvFormat(), VI_TV_NTSC);

    GXRenderModeObj mode{};
    mode.viTVmode = VI_TVMODE_EURGB60_INT;
    VIConfigure(&mode);
    EXPECT_TRUE(VIIsConfigured());
    EXPECT_EQ(VIGetTvFormat(), VI_TV_EURGB60);
    EXPECT_EQ(VIGetRefreshRate(), 60);
    OSSetVirtualClock(true);
    const VIField first = VIGetNextField();
    VIWaitForRetrace();
    EXPECT_NE(VIGetNextField(), first) << "interlaced fields alternate";

    mode.viTVmode = VI_TVMODE_EURGB60_PROG;
    VIConfigure(&mode);
    EXPECT_EQ(VIGetScanMode(), VI_PROGRESSIVE);
    EXPECT_EQ(VIGetNextField(), VI_FIELD_ABOVE);
    VIWaitForRetrace();
    EXPECT_EQ(VIGetNextField(), VI_FIELD_ABOVE);
}

TEST_F(VITest, TvModesAreFormatTimesFourPlusScan)
{
    EXPECT_EQ(VI_TVMODE_NTSC_INT, 0u);
    EXPECT_EQ(VI_TVMODE_NTSC_PROG, 2u);
    EXPECT_EQ(VI_TVMODE_PAL_INT, 4u);
    EXPECT_EQ(VI_TVMODE_EURGB60_INT, 20u);
    EXPECT_EQ(VI_TVMODE_EURGB60_PROG, 22u);
}

TEST_F(VITest, ScanModeAndCableComeFromTheHostUntilAModeIsConfigured)
{
    EXPECT_EQ(VIGetScanMode(), VI_INTERLACE);
    EXPECT_EQ(VIGetDTVStatus(), 0u);
    VIHostSetScanMode(VI_PROGRESSIVE);
    VIHostSetDTVStatus(1);
    EXPECT_EQ(VIGetScanMode(), VI_PROGRESSIVE);
    EXPECT_EQ(VIGetDTVStatus(), 1u);
    GXRenderModeObj mode{};
    mode.viTVmode = VI_TVMODE_NTSC_INT;
    VIConfigure(&mode);
    EXPECT_EQ(VIGetScanMode(), VI_INTERLACE) << "the configured mode decides";
}

TEST_F(VITest, AQueuedBufferIsShownFromTheRetraceAfterItsFlush)
{
    OSSetVirtualClock(true);
    int first = 0, second = 0;
    VISetNextFrameBuffer(&first);
    VIWaitForRetrace();
    EXPECT_EQ(VIGetCurrentFrameBuffer(), nullptr) << "not flushed yet";
    VIFlush();
    EXPECT_EQ(VIGetCurrentFrameBuffer(), nullptr) << "shown only from the next retrace";
    VIWaitForRetrace();
    EXPECT_EQ(VIGetCurrentFrameBuffer(), &first);
    VISetNextFrameBuffer(&second);
    EXPECT_EQ(VIGetNextFrameBuffer(), &second);
    VIFlush();
    VIWaitForRetrace();
    EXPECT_EQ(VIGetCurrentFrameBuffer(), &second);
}

std::vector<uint8_t> ReadPng(const std::string& path, int& w, int& h)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return {};
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return {};
    w = static_cast<int>(image.width);
    h = static_cast<int>(image.height);
    return pixels;
}

TEST_F(VITest, WritesAFrameAsPngThatReadsBackTheSame)
{
    const auto dir = std::filesystem::temp_directory_path() / ("vi_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "frame.png").string();
    const int w = 3, h = 2;
    std::vector<uint8_t> rgba(w * h * 4);
    for (size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = static_cast<uint8_t>(i * 13);
    ASSERT_TRUE(VIWriteFrameToPNG(path.c_str(), rgba.data(), w, h));
    int rw = 0, rh = 0;
    EXPECT_EQ(ReadPng(path, rw, rh), rgba);
    EXPECT_EQ(rw, w);
    EXPECT_EQ(rh, h);

    EXPECT_FALSE(VIWriteFrameToPNG(path.c_str(), rgba.data(), 0, h));
    EXPECT_FALSE(VIWriteFrameToPNG(path.c_str(), nullptr, w, h));
    EXPECT_FALSE(VIWriteFrameToPNG((dir / "missing" / "frame.png").string().c_str(), rgba.data(), w, h));
    std::filesystem::remove_all(dir);
}

// A frame presented as the device does in PAL: the display copy scales 456
// lines to 542 through the vertical filter into Y'CbCr, and a requested
// picture of the next flushed buffer is that colour (within 3).
TEST_F(VITest, AFlatFramePresentedInPalBecomesAPictureOfThatColour)
{
    GXHostReset();
    std::vector<uint8_t> fifo(4096);
    GXInit(fifo.data(), static_cast<uint32_t>(fifo.size()));
    const GXColor colour{200, 120, 30, 255};
    GXHostFillEfb(colour, 0xFFFFFF);
    std::vector<uint8_t> buffer(640 * 542 * 2);
    GXHostRegisterMemory(buffer.data(), static_cast<uint32_t>(buffer.size()));
    const uint8_t filter[7] = {8, 8, 10, 12, 10, 8, 8};
    GXSetCopyFilter(0, nullptr, 1, filter);
    GXSetDispCopySrc(0, 0, 640, 456);
    const uint32_t lines = GXSetDispCopyYScale(GXGetYScaleFactor(456, 542));
    EXPECT_EQ(lines, 542u);
    GXSetDispCopyDst(640, static_cast<uint16_t>(lines));
    GXSetCopyClear(GXColor{0, 0, 0, 255}, 0xFFFFFF);
    GXCopyDisp(buffer.data(), 1);
    GXColor cleared{};
    GXHostReadEfb(10, 10, &cleared, nullptr);
    EXPECT_EQ(cleared.r, 0); // cleared after the copy

    GXRenderModeObj pal{};
    pal.viTVmode = VI_TVMODE_PAL_INT;
    pal.fbWidth = 640, pal.efbHeight = 456, pal.xfbHeight = 542;
    VIConfigure(&pal);
    TempFolder folder;
    VIHostSetShotsFolder(folder.String().c_str());
    EXPECT_FALSE(VIHostRequestShot("../escape"));
    EXPECT_FALSE(VIHostRequestShot(".hidden"));
    ASSERT_TRUE(VIHostRequestShot("pal_frame"));
    VISetNextFrameBuffer(buffer.data());
    VIFlush();
    VIFlush(); // one request, one picture
    const std::vector<std::string> written = VIHostShotsWritten();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0], (folder.Path() / "pal_frame.png").string());
    int w = 0, h = 0;
    const std::vector<uint8_t> rgba = ReadPng(written[0], w, h);
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 542);
    int off = 0;
    for (size_t i = 0; i < rgba.size(); i += 4)
        off += std::abs(rgba[i] - colour.r) > 3 || std::abs(rgba[i + 1] - colour.g) > 3 ||
               std::abs(rgba[i + 2] - colour.b) > 3;
    EXPECT_EQ(off, 0);
    GXHostReset();
}

// Shot requests come from the input script's thread as well as the drawing
// thread's flushes (ThreadSanitizer).
TEST_F(VITest, ShotRequestsAreSafeFromAnyThread)
{
    std::vector<uint8_t> buffer(16 * 2 * 2);
    GXRenderModeObj mode{};
    mode.fbWidth = 16, mode.efbHeight = 2, mode.xfbHeight = 2;
    VIConfigure(&mode);
    TempFolder folder;
    VIHostSetShotsFolder(folder.String().c_str());
    VISetNextFrameBuffer(buffer.data());
    std::thread requester([] {
        for (int i = 0; i < 20; ++i)
            VIHostRequestShot(("shot" + std::to_string(i)).c_str());
    });
    for (int i = 0; i < 40; ++i)
        VIFlush();
    requester.join();
    for (int i = 0; i < 20; ++i)
        VIFlush();
    EXPECT_EQ(VIHostShotsWritten().size(), 20u);
}

} // namespace
