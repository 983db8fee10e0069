// The video player over the video kit stand-in and the software pipe: sound
// tracks and volumes, the picture's place, playing in time, disc read errors
// and the handles' lifetime.
#include "Game/Bink/BinkPlayer.h"

#include "Console/DVD/DVD.h"
#include "Console/Kits/Video/VideoKit.h"
#include "Console/Kits/Video/VideoKitHost.h"
#include "Console/SC/SC.h"
#include "Game/GameSettings.h"
#include "Game/VisualFx/VisualFxImageSpace.h"
#include "Library/CommonSettings.h"
#include "Library/Graphics/2d/Align2d.h"
#include "Library/Graphics/RenderTarget.h"
#include "Library/Main/LoadingScreen.h"
#include "Library/Platform/Platform.h"
#include "tests/Library/Graphics/wii/PixelFixture.h"
#include "tests/Support/ReportCapture.h"
#include "tests/Support/TempFolder.h"
#include "tools/Builders/VideoFileWriter.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace
{

// A video of that size: grey with a red block in its top-left corner.
VideoDesc GreyVideo(uint32_t frames, uint32_t width, uint32_t height)
{
    VideoDesc video;
    video.width = width;
    video.height = height;
    video.frameRate = 30;
    // Six tracks, numbered 0 to 5, so that each track the language table can choose exists in the
    // file.
    for (uint32_t track = 0; track < 6; ++track)
        video.tracks.push_back({track, 2.0f});
    VideoDesc::Frame frame;
    // Colours are written as red, green, blue, alpha, one byte each: opaque grey, then opaque red
    // for the block.
    frame.background = 0x808080FF;
    frame.rects.push_back({0, 0, 16, 16, 0xFF0000FF});
    video.frames.assign(frames, frame);
    return video;
}

void ExpectRect(const FRect& r, float x, float y, float w, float h)
{
    EXPECT_FLOAT_EQ(r.x, x);
    EXPECT_FLOAT_EQ(r.y, y);
    EXPECT_FLOAT_EQ(r.width, w);
    EXPECT_FLOAT_EQ(r.height, h);
}

// Runs the player's singleton against test files, with the settings it reads saved before and put
// back after each test, since they are shared with the other tests in the program.
class BinkPlayerTest : public PixelFixture
{
protected:
    void SetUp() override
    {
        PixelFixture::SetUp();
        VideoKitHost::Reset();
        const std::vector<uint8_t> wide = WriteVideoFile(GreyVideo(60, 640, 360));
        disc.Write("Videos/clip.bik", std::string(wide.begin(), wide.end()));
        // Where only the course of time counts: quicker to decode.
        const std::vector<uint8_t> small = WriteVideoFile(GreyVideo(60, 64, 36));
        disc.Write("Videos/small.bik", std::string(small.begin(), small.end()));
        DVDSetRoot(disc.String().c_str());
        savedLanguage = CommonSettings::Instance().language;
        savedMusic = GameSettings::Instance().volumeMusic;
        savedFullscreen = Align2d::fullscreenRect;
        savedAllowVideos = LoadingScreen::Instance().allowVideos;
        LoadingScreen::Instance().allowVideos = true;
        GameSettings::Instance().volumeMusic = 1.0f;
        CommonSettings::Instance().language = CommonSettings::LANGUAGE_ENGLISH;
        // The image space effects and their render targets are up before the player and go down
        // after it.
        fx.Init();
        fx.CreateRenderTargets();
        player.Init();
        player.isMuted = false;
    }
    void TearDown() override
    {
        while (!player.activeHandles.empty())
        {
            // ReleaseBinkFile takes the pointer by reference and sets it to null, so it gets a
            // local copy and not the list's own element. Each release takes the handle off the
            // list, which ends the loop.
            BinkHandle* handle = player.activeHandles.front();
            player.ReleaseBinkFile(handle);
        }
        player.Exit();
        player.isMuted = false;
        fx.DestroyRenderTargets();
        fx.Exit();
        CommonSettings::Instance().language = savedLanguage;
        GameSettings::Instance().volumeMusic = savedMusic;
        Align2d::fullscreenRect = savedFullscreen;
        LoadingScreen::Instance().allowVideos = savedAllowVideos;
        // FrameBuffer480 changes the frame buffer's size, so the pixel fixture's own size is put
        // back for the tests that follow.
        GraphicsManager::Instance().GetFramebufferRenderTarget()->SetSize(pixels::WIDTH, pixels::HEIGHT);
        VideoKitHost::Reset();
        PixelFixture::TearDown();
    }

    // EXPECT does not end the test, so callers assert the handle again before using it.
    BinkHandle* Open(const char* path = "Videos/clip.bik")
    {
        BinkHandle* handle = player.OpenBinkFile(path);
        EXPECT_NE(handle, nullptr);
        return handle;
    }

    // One display frame of `seconds`: the clock, the player's update, its drawing.
    void Frame(double seconds, bool draw = true)
    {
        // The clock moves before Update, so the player sees the new time. The quads queued so far
        // are then thrown away, and a later TakeQuads returns only what Render added.
        OSAdvanceVirtualClock(OSSecondsToTicks(seconds));
        player.Update(float(seconds));
        ::Render2d::Instance().TakeQuads();
        if (draw)
            player.Render();
    }

    // A 640 x 480 frame buffer, as the console's in 4:3.
    static void FrameBuffer480()
    {
        // The size of the target and the rectangle for full-screen drawing are set together, so
        // that the expected positions below are in the same 640 by 480 units.
        GraphicsManager::Instance().GetFramebufferRenderTarget()->SetSize(640, 480);
        Align2d::fullscreenRect = FRect(0.0f, 0.0f, 640.0f, 480.0f);
    }

    TempFolder disc;
    BinkPlayer& player = BinkPlayer::Instance();
    VisualFxImageSpace& fx = VisualFxImageSpace::Instance();
    CommonSettings::Language savedLanguage = CommonSettings::LANGUAGE_ENGLISH;
    float savedMusic = 1.0f;
    FRect savedFullscreen;
    bool savedAllowVideos = true;
};

TEST_F(BinkPlayerTest, TheSoundTrackFollowsTheLanguage)
{
    // Several languages share track 0; the others have one each.
    const std::pair<CommonSettings::Language, int> cases[] = {
        {CommonSettings::LANGUAGE_ENGLISH, 0}, {CommonSettings::LANGUAGE_ITALIAN, 0},
        {CommonSettings::LANGUAGE_DUTCH, 0},   {CommonSettings::LANGUAGE_GERMAN, 1},
        {CommonSettings::LANGUAGE_FRENCH, 2},  {CommonSettings::LANGUAGE_SPANISH, 3},
        {CommonSettings::LANGUAGE_CANADIAN, 4}, {CommonSettings::LANGUAGE_MEXICAN, 5},
    };
    for (const auto& [language, track] : cases)
    {
        // The track is chosen while the file is opened, so the language is set first and each
        // round opens and releases its own handle.
        CommonSettings::Instance().language = language;
        BinkHandle* handle = Open();
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(VideoKitHost::Track(handle->binkHandle), track) << language;
        // 32768 is the kit's full volume, reached with the music setting at 1.0.
        EXPECT_EQ(VideoKitHost::Volume(handle->binkHandle, uint32_t(track)), 32768) << language;
        EXPECT_TRUE(player.ReleaseBinkFile(handle));
    }
    // Both values are from the last open of the loop and are compared exactly: a change in how the
    // player opens files shows here.
    EXPECT_EQ(VideoKitHost::Settings().lastOpenFlags, 18891776u);
    EXPECT_EQ(VideoKitHost::Settings().lastOpenIoSize, 409648u);
}

TEST_F(BinkPlayerTest, TheVolumeFollowsTheMusicAndTheMute)
{
    // Half the music volume gives 0.5 * 32768 = 16384. Unmuting has to come back to this value and
    // not to full volume.
    GameSettings::Instance().volumeMusic = 0.5f;
    BinkHandle* handle = Open();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(VideoKitHost::Volume(handle->binkHandle, 0), 16384);
    player.MuteAllAudio(true);
    EXPECT_EQ(VideoKitHost::Volume(handle->binkHandle, 0), 0);
    player.MuteAllAudio(false);
    EXPECT_EQ(VideoKitHost::Volume(handle->binkHandle, 0), 16384);
    // Pausing the player has to reach the kit's own handle of the open video.
    player.Pause(true);
    EXPECT_TRUE(VideoKitHost::IsPaused(handle->binkHandle));
    player.Pause(false);
    EXPECT_FALSE(VideoKitHost::IsPaused(handle->binkHandle));
}

TEST_F(BinkPlayerTest, TheFrameIsCentredWithBarsIn4By3AndStretchedInWideScreen)
{
    FrameBuffer480();
    BinkHandle* handle = Open();
    ASSERT_NE(handle, nullptr);
    Frame(0.0);
    ASSERT_TRUE(player.hasRendered);
    std::vector<Render2d::Quad> quads = ::Render2d::Instance().TakeQuads();
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_NE(quads[0].texture, nullptr);
    // The picture is 360 rows high in a frame of 480, which leaves (480 - 360) / 2 = 60 above and
    // below. The texture has 368 rows and would reach down to 428.
    ExpectRect(quads[0].rect, 0.0f, 60.0f, 640.0f, 368.0f); // unscaled; the 8 rows below are black
    ExpectRect(quads[1].rect, 0.0f, 0.0f, 640.0f, 60.0f);
    // The lower bar starts at 60 + 360 = 420 and comes after the picture in the list, so it covers
    // the texture's 8 spare rows.
    ExpectRect(quads[2].rect, 0.0f, 420.0f, 640.0f, 60.0f);
    ExpectRect(handle->area, 0.0f, 60.0f, 640.0f, 360.0f);
    for (size_t i = 1; i < 3; ++i)
    {
        EXPECT_EQ(quads[i].texture, nullptr);
        EXPECT_EQ(quads[i].color.red + quads[i].color.green + quads[i].color.blue, 0.0f);
        EXPECT_EQ(quads[i].color.alpha, 1.0f);
    }
    // The picture reaches the pixels: black bar, the red block, the grey.
    EXPECT_TRUE(pixels::Near(pixels::Pixel(320, 30), pixels::BLACK, 8)) << pixels::Describe(pixels::Pixel(320, 30));
    // Row 64 is 4 rows below the picture's top edge at 60, inside the 16 by 16 red block.
    EXPECT_TRUE(pixels::Near(pixels::Pixel(4, 64), GXColor{255, 0, 0, 255}, 8)) << pixels::Describe(pixels::Pixel(4, 64));
    EXPECT_TRUE(pixels::Near(pixels::Pixel(320, 200), GXColor{128, 128, 128, 255}, 8))
        << pixels::Describe(pixels::Pixel(320, 200));

    // The frame buffer keeps its 640 by 480 size in wide screen; the picture is stretched over all
    // of it, as the television widens it again.
    SCHostSetAspectRatio(SC_ASPECT_RATIO_16x9);
    handle->SetAlpha(0.5f);
    Frame(1.0 / 30);
    quads = ::Render2d::Instance().TakeQuads();
    ASSERT_EQ(quads.size(), 1u) << "no bars";
    ExpectRect(handle->area, 0.0f, 0.0f, 640.0f, 480.0f);
    EXPECT_EQ(quads[0].rect.y, 0.0f);
    // The scale is 480 / 360, so the quad with its 368 rows is about 490.7 high and its spare rows
    // fall below the frame.
    EXPECT_FLOAT_EQ(quads[0].rect.height * 360.0f / 368.0f, 480.0f) << "the picture's rows fill the frame";
    // The alpha of 0.5 arrives as a whole byte step, 128 of 255.
    EXPECT_FLOAT_EQ(quads[0].color.alpha, 128.0f / 255.0f);
}

TEST_F(BinkPlayerTest, AVideoPlaysInOrderAndEndsOnTime)
{
    BinkHandle* handle = Open("Videos/small.bik");
    ASSERT_NE(handle, nullptr);
    double seconds = 0.0;
    // 60 frames at 30 per second last 2 seconds. The limit of 3 makes a video that does not end
    // fail the test instead of hanging it.
    while (!handle->HasEnded() && seconds < 3.0)
    {
        // Steps of half a video frame: the player has to wait for the time of the next frame
        // instead of decoding one per update.
        Frame(1.0 / 60, false);
        seconds += 1.0 / 60;
    }
    EXPECT_TRUE(handle->HasEnded());
    EXPECT_LE(seconds, 2.0);
    const std::vector<uint32_t>& decoded = VideoKitHost::DecodedFrames();
    // Sorted and without equal neighbours means strictly rising. Gaps are allowed, so a skipped
    // frame does not fail this.
    EXPECT_TRUE(std::is_sorted(decoded.begin(), decoded.end()));
    EXPECT_EQ(std::adjacent_find(decoded.begin(), decoded.end()), decoded.end()) << "no frame twice";
    // Frames count from 0 to 59. Reaching 59 is the end, so 58 is the last one decoded.
    EXPECT_EQ(decoded.back(), 58u) << "the last frame counts as the end";
    EXPECT_FLOAT_EQ(handle->GetFrameRate(), 30.0f);
}

TEST_F(BinkPlayerTest, AReadErrorMutesReopensAndGoesOnFromTheFrameBefore)
{
    BinkHandle* handle = Open("Videos/small.bik");
    ASSERT_NE(handle, nullptr);
    VideoKitHost::SetReadErrorAtFrame(40);
    while (handle->GetCurrentFrameNumber() < 39)
        Frame(1.0 / 30, false);
    // Remembers how many frames were decoded so far, to look later only at those from the error
    // on.
    const size_t before = VideoKitHost::DecodedFrames().size();
    Frame(1.0 / 30, false); // decodes 39, reaches 40: the error
    // One open by the test and one by the player after the error.
    EXPECT_EQ(VideoKitHost::OpenCount(), 2) << "reopened";
    EXPECT_EQ(VideoKitHost::Volume(handle->binkHandle, 0), 0) << "muted while the disc was checked";
    EXPECT_EQ(handle->GetCurrentFrameNumber(), 39);
    Frame(1.0 / 30, false);
    const std::vector<uint32_t> after(VideoKitHost::DecodedFrames().begin() + long(before),
                                      VideoKitHost::DecodedFrames().end());
    // Frame 39 is decoded once before the error and once more after the reopened video has gone
    // back to it; then 40, which failed before, reads.
    EXPECT_EQ(after, (std::vector<uint32_t>{39, 39, 40}));
    EXPECT_EQ(VideoKitHost::Volume(handle->binkHandle, 0), 32768) << "unmuted once frames read again";
    // The same BinkHandle stays on the list through the reopening, so a caller's pointer to it
    // remains usable.
    EXPECT_EQ(player.activeHandles, std::vector<BinkHandle*>{handle});
}

TEST_F(BinkPlayerTest, OpeningRetriesADiscThatDoesNotReadButNotAMissingFile)
{
    // Three failed opens in a row have to stay hidden from the caller, who still gets a handle.
    VideoKitHost::FailNextOpens(3);
    BinkHandle* handle = Open();
    ASSERT_NE(handle, nullptr);
    EXPECT_TRUE(player.isPlaying);

    ScopedReportCapture reports;
    EXPECT_EQ(player.OpenBinkFile("Videos/absent.bik"), nullptr);
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "Opening bink file Videos/absent.bik failed"));
    disc.Write("Videos/broken.bik", "not a video at all, but long enough to read");
    // The root is set again once the new file is in place, the same order as in SetUp.
    DVDSetRoot(disc.String().c_str());
    EXPECT_EQ(player.OpenBinkFile("Videos/broken.bik"), nullptr) << "a file that is not a video ends the tries";
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "Opening bink file Videos/broken.bik failed (Videos/broken.bik: "))
        << "the kit's reason is kept";
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "Videos/absent.bik failed (Videos/absent.bik: file not found)"));
    // The two failed opens leave nothing on the list; the one entry is the handle opened first.
    EXPECT_EQ(player.activeHandles.size(), 1u);
}

// The kit's memory comes from the second bank only while that bank has more
// than the request and 1024 bytes to spare; at exactly that much it comes
// from main memory. Either way aligned to 32 bytes.
TEST(BinkMemory, TheSecondBankServesOnlyWhileItHasMoreThanAKilobyteToSpare)
{
    unsigned blocks2 = 0, free2 = 0, largest2 = 0, blocks1 = 0, free1 = 0, largest1 = 0;
    GetMemoryStatistics(HEAPHINT_MEM2, blocks2, free2, largest2);
    ASSERT_GT(largest2, 1u << 20);
    PushHint(HEAPHINT_MEM2);
    // Nearly fills the second bank, so that main memory has the larger block and can take the
    // request that the second bank turns away.
    void* filler = MemoryAllocAligned(largest2 - (256u << 10), 32); // leaves the bank about 256 KB
    PopHint();
    ASSERT_NE(filler, nullptr);
    // The counts are taken after the filler, so blocks2 already includes it.
    GetMemoryStatistics(HEAPHINT_MEM2, blocks2, free2, largest2);
    GetMemoryStatistics(HEAPHINT_MEM1, blocks1, free1, largest1);
    ASSERT_GT(largest1, free2);

    // The request plus 1024 equals the free bytes exactly, which is not more than enough. With
    // 262144 bytes free it would ask for 261120.
    void* atTheEdge = BinkPlayer::MemAlloc(free2 - 1024);
    ASSERT_NE(atTheEdge, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(atTheEdge) % 32, 0u);
    unsigned blocks = 0, freeBytes = 0, largest = 0;
    GetMemoryStatistics(HEAPHINT_MEM1, blocks, freeBytes, largest);
    EXPECT_EQ(blocks, blocks1 + 1) << "main memory serves a request that leaves 1024 bytes";
    GetMemoryStatistics(HEAPHINT_MEM2, blocks, freeBytes, largest);
    EXPECT_EQ(blocks, blocks2);
    // Freed before the next allocation, so that the second bank's count can again be compared with
    // blocks2.
    BinkPlayer::MemFree(atTheEdge);

    void* small = BinkPlayer::MemAlloc(4096);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(small) % 32, 0u);
    GetMemoryStatistics(HEAPHINT_MEM2, blocks, freeBytes, largest);
    EXPECT_EQ(blocks, blocks2 + 1) << "the second bank serves what leaves it room";
    BinkPlayer::MemFree(small);
    MemoryFree(filler);
}

TEST_F(BinkPlayerTest, ReleasingAHandleThatIsNotOpenAnswersFalse)
{
    BinkHandle* handle = Open();
    ASSERT_NE(handle, nullptr);
    // A handle made by hand, which the player did not open and does not have on its list.
    BinkHandle stranger(nullptr, nullptr, "x");
    BinkHandle* other = &stranger;
    EXPECT_FALSE(player.ReleaseBinkFile(other));
    // A refused release leaves the caller's pointer alone; only a successful one sets it to null,
    // as checked below.
    EXPECT_EQ(other, &stranger);
    EXPECT_TRUE(player.isPlaying);
    EXPECT_TRUE(player.ReleaseBinkFile(handle));
    EXPECT_EQ(handle, nullptr);
    EXPECT_FALSE(player.isPlaying);
    // The kit's video is closed along with the player's handle.
    EXPECT_EQ(VideoKitHost::OpenVideos(), 0);
}

} // namespace
