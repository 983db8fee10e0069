/*
 * Drives a disc file reader against files that each test puts on a fake disc and against a drive
 * status the tests set by hand. The reads split into two paths, a direct one for aligned requests
 * and a buffered one for the rest, and the tests tell them apart by the returned count, by
 * warnings, or by changing the disc between two reads. The drive tests put the drive into an
 * error, arrange for it to clear after some screens were rendered, and then make the call that
 * waits. That order matters, because the waiting call returns once the status changes.
 */
#include "Library/File/wii/StdFile.h"

#include "Console/DVD/DVD.h"
#include "Library/Main/LoadingScreen.h"
#include "tests/Library/File/FakeDiscFile.h"
#include "tests/Library/File/FileLayerFixture.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

class DiscFile : public FileLayerTest
{
protected:
    // Overwrites bytes of a disc file behind the disc's back, to see whether a read reaches it.
    void Scribble(const std::string& path, unsigned offset, const std::string& bytes)
    {
        // Opening with both in and out keeps the existing contents, so bytes outside the written
        // range stay. It creates no file, so PutOnDisc has to come first. The stream closes on
        // return, and the new bytes are then there for the next disc read.
        std::fstream f(disc.Path() / path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(offset);
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
};

TEST_F(DiscFile, OpensOnlyNamedFilesForReading)
{
    PutOnDisc("a.txt", "abc");
    StdFile f;
    // With no disc in the drive, any drive check made by the two refused calls would render the
    // screen counted below.
    DVDSetDriveStatus(DVD_STATE_NO_DISK);
    EXPECT_FALSE(f.Open("", "rb"));
    EXPECT_FALSE(f.Open("a.txt", "wb"));
    EXPECT_EQ(Rendered(FatalErrorScreen::ERROR_DVD_NO_DISC), 0u) << "refused without asking the drive";
    // The drive is well again here, so the next refusal comes from the missing file and not from
    // the drive.
    DVDSetDriveStatus(DVD_STATE_END);
    EXPECT_FALSE(f.Open("b.txt", "rb"));
    // The file was stored as a.txt, so the lookup must ignore case.
    ASSERT_TRUE(f.Open("A.TXT", "r"));
    EXPECT_TRUE(f.IsValid());
    EXPECT_EQ(f.Length(), 3u);
    EXPECT_EQ(f.GetAlignment(), 32u);
    EXPECT_EQ(f.Write("x", 1), 0u);
    EXPECT_TRUE(StdFile::Exists("a.txt"));
    EXPECT_FALSE(StdFile::Exists("b.txt"));
    EXPECT_TRUE(f.Close());
    EXPECT_FALSE(f.IsValid());
}

TEST_F(DiscFile, ShortFileReadsGiveWhatIsThereOnTheBufferedPath)
{
    PutOnDisc("forty.bin", Pattern(40, 2));
    StdFile f;
    ASSERT_TRUE(f.Open("forty.bin", "rb"));
    // The buffer is aligned, but 100 is not a multiple of 32, and that sends the read through the
    // buffer. This path cuts the count to what is left: 40 of 100, then 0.
    alignas(32) unsigned char out[128];
    EXPECT_EQ(f.Read(out, 100), 40u);
    EXPECT_EQ(f.Tell(), 40u);
    EXPECT_TRUE(f.Eof());
    EXPECT_EQ(f.Read(out, 100), 0u) << "nothing past the end";
    EXPECT_TRUE(std::equal(out, out + 40, Pattern(40, 2).begin()));
}

TEST_F(DiscFile, SeekCountsFromTheStartTheCursorOrTheEnd)
{
    const std::vector<unsigned char> bytes = Pattern(100, 5);
    PutOnDisc("hundred.bin", bytes);
    StdFile f;
    ASSERT_TRUE(f.Open("hundred.bin", "rb"));
    struct Case
    {
        int offset;
        int mode;
        unsigned position; // where the four bytes are read
    };
    // The cases run in order on one file, and each read of four bytes moves the start of the next.
    // 30 + 4 + 6 gives 40, the end gives 100 - 10 = 90, and 90 + 4 - 20 gives 74.
    const Case cases[] = {
        {30, File::SEEK_FROM_START, 30},
        {6, File::SEEK_FROM_CURRENT, 40}, // after the four bytes at 30
        {-10, File::SEEK_FROM_END, 90},
        {-20, File::SEEK_FROM_CURRENT, 74},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.position);
        // A negative offset wraps in the cast: with 32 bits, -20 becomes 4294967276, and adding
        // that to 94 wraps round to 74.
        f.Seek(static_cast<unsigned>(c.offset), c.mode);
        EXPECT_EQ(f.Tell(), c.position);
        unsigned char out[4] = {};
        ASSERT_EQ(f.Read(out, 4), 4u);
        EXPECT_TRUE(std::equal(out, out + 4, bytes.begin() + c.position));
    }
}

TEST_F(DiscFile, DirectReadsReportTheCountAskedAndCallersTrim)
{
    PutOnDisc("forty.bin", Pattern(40, 2));
    StdFile f;
    ASSERT_TRUE(f.Open("forty.bin", "rb"));
    alignas(32) unsigned char out[64];
    ASSERT_TRUE(f.BeginRead(out, 64));
    // Unlike the buffered path, the direct one does not cut the count at the end of the file. A
    // caller that needs the true size must compare with Length(), here 40, and the position also
    // ends beyond it.
    EXPECT_EQ(f.EndRead(), 64u);
    EXPECT_EQ(f.Tell(), 64u);
    EXPECT_EQ(f.EndRead(), 64u) << "a second EndRead does not move the position again";
    EXPECT_EQ(f.Tell(), 64u);
    // The array is not initialised, so this zero must have been written by the read.
    EXPECT_EQ(out[40], 0) << "the bytes past the end are zero";
}

TEST_F(DiscFile, AlignedReadsGoDirectAndOthersThroughTheBuffer)
{
    PutOnDisc("data.bin", Pattern(1000, 3));
    const auto data = Pattern(1000, 3);
    StdFile f;
    ASSERT_TRUE(f.Open("data.bin", "rb"));
    alignas(32) unsigned char out[64];
    {
        // Each half has its own capture, so the warning of the slow read cannot be counted in the
        // fast one.
        ScopedReportCapture reports;
        // A position of 4, a 32-byte aligned buffer and a size of 64 are enough for the direct
        // path. The position needs no 32-byte alignment.
        f.Seek(4, File::SEEK_FROM_START);
        EXPECT_EQ(f.Read(out, 64), 64u);
        EXPECT_EQ(reports.Count(ReportLevel::Warning), 0);
        EXPECT_TRUE(std::equal(out, out + 64, data.begin() + 4));
    }
    {
        ScopedReportCapture reports;
        f.Seek(2, File::SEEK_FROM_START);
        EXPECT_EQ(f.Read(out, 64), 64u);
        EXPECT_TRUE(reports.Contains(ReportLevel::Warning, "Slow Path: "));
        EXPECT_TRUE(std::equal(out, out + 64, data.begin() + 2));
        // The read moved the position to 2 + 64 = 66, which is no multiple of 4, so even the
        // aligned buffer is refused.
        EXPECT_FALSE(f.CanReadAsync(out, 64));
        EXPECT_FALSE(f.CanReadAsync(out + 1, 64));
        f.Seek(8, File::SEEK_FROM_START);
        EXPECT_TRUE(f.CanReadAsync(out, 64));
        // The position and the buffer are good here; 48 fails because it is not a multiple of 32.
        EXPECT_FALSE(f.CanReadAsync(out, 48));
    }
}

TEST_F(DiscFile, TwoReadsInsideOneWindowCostOneDiscRead)
{
    PutOnDisc("win.bin", std::string(200000, 'o'));
    StdFile f;
    ASSERT_TRUE(f.Open("win.bin", "rb"));
    char out[10];
    f.Seek(100, File::SEEK_FROM_START);
    ASSERT_EQ(f.ReadSync(out, 10), 10u);
    Scribble("win.bin", 0, std::string(200000, 'n')); // a new disc read would see this
    // The first read at 100 filled the buffer, and 5000 to 5010 still lies inside its 16384 bytes,
    // so the old letters must come back.
    f.Seek(5000, File::SEEK_FROM_START);
    ASSERT_EQ(f.ReadSync(out, 10), 10u);
    EXPECT_EQ(std::string(out, 10), std::string(10, 'o')) << "served from the 16 KB buffer";
    f.Seek(100000, File::SEEK_FROM_START);
    ASSERT_EQ(f.ReadSync(out, 10), 10u);
    EXPECT_EQ(std::string(out, 10), std::string(10, 'n')) << "outside the window: read again";
}

TEST_F(DiscFile, SeekWaitsForARunningRead)
{
    PutOnDisc("s.bin", Pattern(4096, 4));
    StdFile f;
    ASSERT_TRUE(f.Open("s.bin", "rb"));
    alignas(32) unsigned char out[2048];
    ASSERT_TRUE(f.BeginRead(out, 2048));
    // 2048 from the read plus 10 from the seek give 2058. The data must still be that from offset
    // 0, so the seek may not disturb the running read.
    f.Seek(10, File::SEEK_FROM_CURRENT);
    EXPECT_TRUE(f.IsFinished());
    EXPECT_EQ(f.Tell(), 2058u) << "the read moved the position before the seek";
    EXPECT_TRUE(std::equal(out, out + 2048, Pattern(4096, 4).begin()));
    EXPECT_EQ(f.GetBytesRead(), 2048u);
}

struct DriveCase
{
    int32_t state;
    FatalErrorScreen::ErrorType screen;
};
const DriveCase kDriveCases[] = {
    {DVD_STATE_NO_DISK, FatalErrorScreen::ERROR_DVD_NO_DISC},
    {DVD_STATE_WRONG_DISK, FatalErrorScreen::ERROR_DVD_WRONG_DISC},
    {DVD_STATE_RETRY, FatalErrorScreen::ERROR_DVD_RETRY},
    {DVD_STATE_FATAL_ERROR, FatalErrorScreen::ERROR_DVD_FATAL},
};

TEST_F(DiscFile, DriveErrorsShowTheirScreenUntilCleared)
{
    for (const DriveCase& c : kDriveCases)
    {
        // Clears the counts, so the screen of the previous case is back at 0 for the loop over the
        // other screens.
        ResetScreen();
        EXPECT_TRUE(StdFile::IsDvdError(c.state));
        DVDSetDriveStatus(c.state);
        // Set up before the check, which blocks until the status changes. Without it nothing would
        // end the wait.
        WhenThen([&] { return Rendered(c.screen) >= 3; }, [] { DVDSetDriveStatus(DVD_STATE_END); });
        // False means that there was an error, although it has cleared by the time the call
        // returns. The second call below finds the drive well and gives true.
        EXPECT_FALSE(StdFile::CheckDvdDrive(false));
        Finish();
        EXPECT_GE(Rendered(c.screen), 3u) << c.state;
        for (int other = 0; other < FatalErrorScreen::ERROR_COUNT; ++other)
        {
            if (other != c.screen)
            {
                EXPECT_EQ(Rendered(static_cast<FatalErrorScreen::ErrorType>(other)), 0u) << c.state;
            }
        }
        EXPECT_TRUE(StdFile::CheckDvdDrive(false));
    }
    EXPECT_FALSE(StdFile::IsDvdError(DVD_STATE_BUSY));
    EXPECT_FALSE(StdFile::HandleDvdError(DVD_STATE_END, false));
}

TEST_F(DiscFile, AReadDuringADriveErrorCompletesOnceTheErrorClears)
{
    PutOnDisc("r.bin", Pattern(512, 5));
    StdFile f;
    ASSERT_TRUE(f.Open("r.bin", "rb"));
    alignas(32) unsigned char out[512];
    DVDSetDriveStatus(DVD_STATE_NO_DISK);
    WhenThen([] { return Rendered(FatalErrorScreen::ERROR_DVD_NO_DISC) >= 2; },
             [] { DVDSetDriveStatus(DVD_STATE_END); });
    // The caller sees nothing of the error: the read waits behind the screen and then delivers the
    // full count.
    EXPECT_EQ(f.Read(out, 512), 512u);
    Finish();
    EXPECT_TRUE(std::equal(out, out + 512, Pattern(512, 5).begin()));
}

TEST_F(DiscFile, ACancelledBackgroundReadCountsAsFinishedWithNothing)
{
    ScopedReportCapture reports;
    PutOnDisc("c.bin", Pattern(256, 6));
    StdFile f;
    ASSERT_TRUE(f.Open("c.bin", "rb"));
    alignas(32) unsigned char out[256];
    DVDSetDriveStatus(DVD_STATE_RETRY); // the read waits in the queue
    ASSERT_TRUE(f.BeginRead(out, 256));
    // The cancel must come while the drive is still in error, otherwise the read could finish
    // first.
    DVDCancelAll();
    DVDSetDriveStatus(DVD_STATE_END);
    EXPECT_EQ(f.GetBytesRead(), 0u);
    EXPECT_TRUE(f.IsFinished());
    // A failed read gives 0 and not the count asked, which sets it apart from a direct read past
    // the end.
    EXPECT_EQ(f.EndRead(), 0u);
    EXPECT_TRUE(f.HasReadFailed());
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "Disc read failed"));
    // The file reads on afterwards.
    f.Seek(0, File::SEEK_FROM_START);
    EXPECT_EQ(f.Read(out, 256), 256u);
    // The failure flag belongs to the latest read, so a good one clears it.
    EXPECT_FALSE(f.HasReadFailed());
}

TEST_F(DiscFile, DummyReadCheckIsSkippedWhileTheDriveIsWell)
{
    // No file is put on the disc in this test, so true has to come without a successful dummy
    // read.
    EXPECT_TRUE(StdFile::CheckDvdDriveWithDummyIO(StdFile::DUMMY_IO_FILENAME, false, false));
}

TEST_F(DiscFile, DummyReadCheckWaitsOutADriveError)
{
    PutOnDisc("wii/Sfx/projects/ZAV_01.fev", std::string(64, 'f'));
    DVDSetDriveStatus(DVD_STATE_WRONG_DISK);
    WhenThen([] { return Rendered(FatalErrorScreen::ERROR_DVD_WRONG_DISC) >= 2; },
             [] { DVDSetDriveStatus(DVD_STATE_END); });
    // As with CheckDvdDrive, false reports that an error was met, even though it was waited out.
    EXPECT_FALSE(StdFile::CheckDvdDriveWithDummyIO(StdFile::DUMMY_IO_FILENAME, false, false));
    Finish();
    EXPECT_GE(Rendered(FatalErrorScreen::ERROR_DVD_WRONG_DISC), 2u);
}

TEST_F(DiscFile, DummyReadCheckWithScreenKeepsAScreenshotAndAllowsVideosAfter)
{
    PutOnDisc("wii/Sfx/projects/ZAV_01.fev", std::string(64, 'f'));
    LoadingScreen::Instance().allowVideos = true;
    // No drive error is set here, yet the result is false: with the last argument true the check
    // is not skipped as it is in the test with a well drive.
    EXPECT_FALSE(StdFile::CheckDvdDriveWithDummyIO(StdFile::DUMMY_IO_FILENAME, false, true));
    EXPECT_TRUE(LoadingScreen::Instance().allowVideos);
}

} // namespace
