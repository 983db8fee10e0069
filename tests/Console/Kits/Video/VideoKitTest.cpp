/*
 * Exercises the video playback calls on small files built in memory and stored in a temporary disc
 * folder. SmallVideo describes the picture, WriteVideoFile turns it into bytes, the fixture's
 * Write puts them where BinkOpen looks, and VideoKitHost reports what playback did. Time moves
 * only when a test advances the virtual clock, so frame timing is exact. Clock, host state and
 * disc root are shared by the process, which is why the fixture sets them before each test and
 * resets the clock and the host state after it.
 */
#include "Console/Kits/Video/VideoKit.h"

#include "Console/DVD/DVD.h"
#include "Console/GX/GX.h"
#include "Console/Kits/Video/VideoKitHost.h"
#include "Console/OS/OS.h"
#include "tests/Support/TempFolder.h"
#include "tools/Builders/VideoFileWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

// Each frame is 8 x 4 opaque blue with a red rectangle over columns 2 to 4 and rows 1 to 2. The
// track ids 0 and 3 leave a gap, so an id cannot pass for an index.
VideoDesc SmallVideo(uint32_t frames)
{
    VideoDesc video;
    video.width = 8;
    video.height = 4;
    video.frameRate = 30;
    video.tracks = {{0, 1.0f}, {3, 1.0f}};
    for (uint32_t f = 0; f < frames; ++f)
    {
        VideoDesc::Frame frame;
        frame.background = 0x0000FFFF; // blue
        frame.rects.push_back({2, 1, 3, 2, 0xFF0000FF});
        video.frames.push_back(frame);
    }
    return video;
}

class VideoKitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        OSSetVirtualClock(true);
        VideoKitHost::Reset();
        DVDSetRoot(disc.String().c_str());
    }
    // Runs after a failed ASSERT too, so a test only has to store its handle in bink. The close
    // comes before the host state is reset and while the virtual clock is still on.
    void TearDown() override
    {
        if (bink)
            BinkClose(bink);
        VideoKitHost::Reset();
        OSSetVirtualClock(false);
    }

    void Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        disc.Write(name, std::string(bytes.begin(), bytes.end()));
        DVDSetRoot(disc.String().c_str()); // the lookup caches start again
    }

    TempFolder disc;
    BINK* bink = nullptr;
};

TEST_F(VideoKitTest, BadFilesAreRefusedWithTheFileAndTheReason)
{
    const std::vector<uint8_t> good = WriteVideoFile(SmallVideo(2));
    // Offsets: the header's fields, the two tracks at 32, the frame table at 48.
    struct Case
    {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* reason;
    };
    // Stores big-endian, the byte order of the file's fields.
    auto put32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
        b[at] = uint8_t(v >> 24), b[at + 1] = uint8_t(v >> 16), b[at + 2] = uint8_t(v >> 8), b[at + 3] = uint8_t(v);
    };
    // Each entry damages one field of a good file. Track entries take 8 bytes, so the second id
    // sits at 40; frame entries are offset then size, so frame 1's size sits at 60. Frame 0's data
    // starts at 64: background, rectangle count at 68, first x at 72. Offset 0xFFFFFFF0 plus the
    // 20 bytes of frame 0 would wrap to 4 in 32 bits, so a wrapped sum would look valid.
    const Case cases[] = {
        {"short", [](std::vector<uint8_t>& b) { b.resize(20); }, "not a video file"},
        {"magic", [](std::vector<uint8_t>& b) { b[0] = 'X'; }, "not a video file"},
        {"version", [](std::vector<uint8_t>& b) { b[5] = 2; }, "version 2 unknown"},
        {"width", [&](std::vector<uint8_t>& b) { put32(b, 8, 0); }, "size 0 x 4 out of range"},
        {"height", [&](std::vector<uint8_t>& b) { put32(b, 12, 1025); }, "size 8 x 1025 out of range"},
        {"frames", [&](std::vector<uint8_t>& b) { put32(b, 16, 0); }, "frame count 0 out of range"},
        {"rate", [&](std::vector<uint8_t>& b) { put32(b, 24, 0); }, "frame rate 30/0"},
        {"tracks", [&](std::vector<uint8_t>& b) { put32(b, 28, 9); }, "track count 9 out of range"},
        {"table", [&](std::vector<uint8_t>& b) { put32(b, 16, 90000); }, "tables past the end of the file"},
        {"same track", [&](std::vector<uint8_t>& b) { put32(b, 40, 0); }, "track id 0 twice"},
        {"frame offset", [&](std::vector<uint8_t>& b) { put32(b, 48, 0xFFFFFFF0u); }, "frame 0 lies outside the file"},
        {"frame size", [&](std::vector<uint8_t>& b) { put32(b, 60, 0x7FFFFFFFu); }, "frame 1 lies outside the file"},
        {"rect count", [&](std::vector<uint8_t>& b) { put32(b, 68, 2); }, "frame 0 has 2 rectangles in 20 bytes"},
        {"rect place", [&](std::vector<uint8_t>& b) { b[72] = 0, b[73] = 7; }, "frame 0 has a rectangle outside the picture"},
    };
    for (const Case& c : cases)
    {
        // A fresh copy for each case, so damage never adds up and the reason belongs to one field.
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        Write("bad.bik", bytes);
        EXPECT_EQ(BinkOpen("bad.bik", 0), nullptr) << c.what;
        EXPECT_EQ(std::string(BinkGetError()), std::string("bad.bik: ") + c.reason) << c.what;
    }
    EXPECT_EQ(BinkOpen("absent.bik", 0), nullptr);
    EXPECT_EQ(std::string(BinkGetError()), "absent.bik: file not found");
    // Refused opens must not leave a video counted as open.
    EXPECT_EQ(VideoKitHost::OpenVideos(), 0);
}

TEST_F(VideoKitTest, FramesFallDueOnTheClockAndPausedTimeDoesNotCount)
{
    Write("v.bik", WriteVideoFile(SmallVideo(10)));
    bink = BinkOpen("v.bik", 0);
    ASSERT_NE(bink, nullptr) << BinkGetError();
    EXPECT_FALSE(BinkWait(bink)) << "frame 0 is due at the open";
    BinkDoFrame(bink);
    BinkNextFrame(bink);
    EXPECT_TRUE(BinkWait(bink));
    // BinkWait answers true while the current frame is not yet due. Frame 1 is due at 1/30 s, and
    // this stops halfway there.
    OSAdvanceVirtualClock(OSSecondsToTicks(0.5 / 30));
    EXPECT_TRUE(BinkWait(bink));
    BinkPause(bink, 1);
    OSAdvanceVirtualClock(OSSecondsToTicks(1.0));
    EXPECT_TRUE(BinkWait(bink)) << "paused";
    BinkPause(bink, 0);
    EXPECT_TRUE(BinkWait(bink)) << "the paused second does not count";
    // Counted time is now 0.5 + 0.6 = 1.1 frame times: frame 1 is due, frame 2 is not, so nothing
    // needs skipping. The next step makes it 2.1.
    OSAdvanceVirtualClock(OSSecondsToTicks(0.6 / 30));
    EXPECT_FALSE(BinkWait(bink));
    EXPECT_FALSE(BinkShouldSkip(bink));
    OSAdvanceVirtualClock(OSSecondsToTicks(1.0 / 30));
    EXPECT_TRUE(BinkShouldSkip(bink)) << "frame 2 is due too";
    BinkGoto(bink, 5, 1);
    EXPECT_EQ(bink->FrameNum, 5u);
    EXPECT_FALSE(BinkWait(bink)) << "the goal of a goto is due at once";
    EXPECT_FALSE(BinkShouldSkip(bink));
}

TEST_F(VideoKitTest, AFramePaintsTheRegisteredBufferAsTheFileSays)
{
    Write("v.bik", WriteVideoFile(SmallVideo(1)));
    bink = BinkOpen("v.bik", 0);
    ASSERT_NE(bink, nullptr);
    BINKFRAMEBUFFERS buffers;
    BinkGetFrameBuffersInfo(bink, &buffers);
    ASSERT_EQ(buffers.TotalFrames, 1);
    EXPECT_EQ(buffers.Width, 8u);
    EXPECT_EQ(buffers.Height, 12u) << "8 rows below the picture";
    // The filler differs from every expected colour, so pixels that were never painted show up,
    // also in the black rows.
    std::vector<uint8_t> plane(buffers.PlaneBytes, 0xAB);
    buffers.Frames[0].Buffer = plane.data();
    buffers.Frames[0].BufferBytes = uint32_t(plane.size());
    BinkRegisterFrameBuffers(bink, &buffers);
    BinkDoFrame(bink);
    EXPECT_EQ(VideoKitHost::FrameShown(bink), 0);
    std::vector<uint8_t> rgba(8 * 12 * 4);
    ASSERT_TRUE(GXHostDecodeTexture(plane.data(), uint32_t(plane.size()), buffers.Frames[0].BufferFormat, 8, 12,
                                    nullptr, 0, 0, rgba.data()));
    // Packs a decoded pixel as 0xRRGGBB and drops its alpha.
    auto at = [&](int x, int y) {
        const uint8_t* p = &rgba[size_t(y * 8 + x) * 4];
        return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    };
    EXPECT_EQ(at(0, 0), 0x0000FFu);
    // The two red points are opposite corners of the rectangle: x runs from 2 to 2 + 3 - 1 = 4 and
    // y from 1 to 2. Column 5 is the first one past it.
    EXPECT_EQ(at(2, 1), 0xFF0000u);
    EXPECT_EQ(at(4, 2), 0xFF0000u);
    EXPECT_EQ(at(5, 2), 0x0000FFu);
    EXPECT_EQ(at(7, 8), 0x000000u) << "the rows below the picture are black";

    // A buffer too small is left alone.
    std::vector<uint8_t> small(16, 0xAB);
    buffers.Frames[0].Buffer = small.data();
    buffers.Frames[0].BufferBytes = uint32_t(small.size());
    BinkRegisterFrameBuffers(bink, &buffers);
    BinkDoFrame(bink);
    EXPECT_EQ(small, std::vector<uint8_t>(16, 0xAB));
}

TEST_F(VideoKitTest, TracksVolumesFaultsAndTheDecodeLog)
{
    Write("v.bik", WriteVideoFile(SmallVideo(5)));
    // Chosen before the open and named by id, not index. The choice outlasts the failed open
    // below, since the second open still gets track 3.
    const uint32_t track = 3;
    BinkSetSoundTrack(1, &track);
    VideoKitHost::FailNextOpens(1);
    EXPECT_EQ(BinkOpen("v.bik", BINKSNDTRACK), nullptr);
    EXPECT_EQ(std::string(BinkGetError()), "v.bik: read error");
    bink = BinkOpen("v.bik", BINKSNDTRACK);
    ASSERT_NE(bink, nullptr);
    EXPECT_EQ(VideoKitHost::Track(bink), 3);
    // -1 stands both for a volume that was never set and for a track the file lacks.
    EXPECT_EQ(VideoKitHost::Volume(bink, 3), -1);
    BinkSetVolume(bink, 3, 16384);
    EXPECT_EQ(VideoKitHost::Volume(bink, 3), 16384);
    EXPECT_EQ(VideoKitHost::Volume(bink, 7), -1) << "no such track";

    VideoKitHost::SetReadErrorAtFrame(2);
    // The read error at frame 2 is only flagged: decoding goes on, so the log still holds frames 2
    // and 3. Four steps from frame 0 end on index 4, which is not decoded.
    for (int i = 0; i < 4; ++i)
    {
        BinkDoFrame(bink);
        BinkNextFrame(bink);
    }
    EXPECT_EQ(bink->ReadError, 1);
    EXPECT_EQ(bink->FrameNum, 4u) << "the last frame is not passed";
    EXPECT_EQ(VideoKitHost::DecodedFrames(), (std::vector<uint32_t>{0, 1, 2, 3}));
}

} // namespace
