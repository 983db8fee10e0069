/*
 * Drives the video interface through its host-side state: mode settings, retrace counting, the
 * queue of frame buffers and the PNG writer. A mode passed to VIConfigure overrides what the host
 * setters chose, and a new buffer becomes current only after a flush followed by a retrace. Tests
 * that need many retraces, or only their effects, switch to the virtual clock so that they do not
 * wait in real time.
 */
#include "Console/VI/VI.h"

#include "Console/OS/OS.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

class VITest : public ::testing::Test
{
protected:
    void SetUp() override { VIHostReset(); }
    void TearDown() override
    {
        // The clock choice belongs to OS, not VI, so it is put back separately; left on, it would
        // change the timing of later tests.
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
    // Retraces fall on multiples of the period, so the wait must end at the next multiple. With a
    // period of 100 and a start at 250, that is (250 / 100 + 1) * 100 = 300. Only a lower bound is
    // checked, because the host may wake the thread later.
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

    // Progressive scan has no alternating fields, so the next field stays the same across a
    // retrace.
    mode.viTVmode = VI_TVMODE_EURGB60_PROG;
    VIConfigure(&mode);
    EXPECT_EQ(VIGetScanMode(), VI_PROGRESSIVE);
    EXPECT_EQ(VIGetNextField(), VI_FIELD_ABOVE);
    VIWaitForRetrace();
    EXPECT_EQ(VIGetNextField(), VI_FIELD_ABOVE);
}

TEST_F(VITest, TvModesAreFormatTimesFourPlusScan)
{
    // For example, PAL interlaced is 1 * 4 + 0 = 4, and EURGB60 progressive is 5 * 4 + 2 = 22.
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
    // Setting a buffer only queues it. The retrace below must not show it, since no flush has come
    // between.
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

// Decodes a PNG to RGBA bytes. On failure it returns an empty vector and leaves w and h as they
// were, so callers should set them first.
std::vector<uint8_t> ReadPng(const std::string& path, int& w, int& h)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return {};
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    // A row stride of 0 tells libpng that the rows are packed without padding, which matches the
    // size computed above.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return {};
    w = static_cast<int>(image.width);
    h = static_cast<int>(image.height);
    return pixels;
}

TEST_F(VITest, WritesAFrameAsPngThatReadsBackTheSame)
{
    // The process id keeps test runs at the same time from sharing a folder.
    const auto dir = std::filesystem::temp_directory_path() / ("vi_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "frame.png").string();
    const int w = 3, h = 2;
    std::vector<uint8_t> rgba(w * h * 4);
    // The 24 bytes all differ, even where the cast wraps (20 * 13 = 260 becomes 4), so swapped
    // channels, pixels or rows would show up.
    for (size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = static_cast<uint8_t>(i * 13);
    ASSERT_TRUE(VIWriteFrameToPNG(path.c_str(), rgba.data(), w, h));
    int rw = 0, rh = 0;
    EXPECT_EQ(ReadPng(path, rw, rh), rgba);
    EXPECT_EQ(rw, w);
    EXPECT_EQ(rh, h);

    // Zero width, null pixels and a missing parent folder are refused; the writer does not create
    // the folder.
    EXPECT_FALSE(VIWriteFrameToPNG(path.c_str(), rgba.data(), 0, h));
    EXPECT_FALSE(VIWriteFrameToPNG(path.c_str(), nullptr, w, h));
    EXPECT_FALSE(VIWriteFrameToPNG((dir / "missing" / "frame.png").string().c_str(), rgba.data(), w, h));
    std::filesystem::remove_all(dir);
}

} // namespace
