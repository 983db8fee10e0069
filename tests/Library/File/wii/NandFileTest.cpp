/*
 * Exercises flash files, directories and the save banner on a temporary folder that stands in for
 * the console's flash. Errors are injected at two levels: a result code given back by a NAND call,
 * or a host error beneath it that has to come out as the matching result. An injection is armed
 * just before the call it is meant for. Most of the rules tested concern failure: which results
 * stop the program, and that a write takes the old file's place only when Close succeeds.
 */
#include "Library/File/wii/NandFile.h"
#include "Library/File/wii/NandFileSystem.h"

#include "Console/NAND/NAND.h"
#include "tests/Library/File/FileLayerFixture.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

class Flash : public FileLayerTest
{
protected:
    void SetUp() override
    {
        // The base has to run first: it points the flash at this test's folder, and Init already
        // works on that folder.
        FileLayerTest::SetUp();
        nfs.Init();
    }
    void TearDown() override
    {
        // Exit comes before the base teardown, while the flash state and the injected results of
        // this test are still in place.
        nfs.Exit();
        FileLayerTest::TearDown();
    }
    std::string Home()
    {
        char home[NandFileSystem::PATH_SIZE];
        EXPECT_TRUE(nfs.GetHomeDirectory(home));
        return home;
    }
    // This is the one shared instance, so a test that calls Init or Exit itself changes what
    // TearDown finds.
    NandFileSystem& nfs = NandFileSystem::Instance();
};

TEST_F(Flash, BlocksAndBannerSizes)
{
    // A block is 16384 bytes and a started block counts in full, so one byte more makes two.
    // Negative sizes need none.
    const std::pair<int, int> blocks[] = {{0, 0}, {1, 1}, {16384, 1}, {16385, 2}, {-5, 0}};
    for (const auto& [bytes, expected] : blocks)
        EXPECT_EQ(nfs.CalcBlocksNeeded(bytes), expected) << bytes;
    // Without icons the record takes 24736 bytes. Eight icons of 4608 bytes add 36864, which gives
    // 61600.
    EXPECT_EQ(nfs.GetBannerSize(0), 24736);
    EXPECT_EQ(nfs.GetBannerSize(8), 61600);
}

TEST_F(Flash, FilesOpenByModeAndKeepTheirBytes)
{
    const std::string path = Home() + "/save.dat";
    ASSERT_TRUE(nfs.CreateFile(path.c_str(), NandFileSystem::PERMISSION_OWNER_RW, 0));
    NandFile f;
    EXPECT_FALSE(f.Open(path.c_str(), "b")) << "neither read nor write";
    ASSERT_TRUE(f.Open(path.c_str(), "rw"));
    EXPECT_EQ(f.Write("hello flash", 11), 11u);
    EXPECT_EQ(f.Tell(), 11u);
    EXPECT_EQ(f.Length(), 11u);
    EXPECT_TRUE(f.Eof());
    f.Seek(6, File::SEEK_FROM_START);
    char out[16] = {};
    // Sixteen bytes are asked for but only five lie between position 6 and the end at 11. The
    // zeroed buffer terminates the text.
    EXPECT_EQ(f.Read(out, 16), 5u);
    EXPECT_STREQ(out, "flash");
    // The offset from the end is signed here: 11 - 5 = 6. A MemFile counts back from the end with
    // a positive offset instead, so callers cannot swap the two kinds of file blindly.
    f.Seek(static_cast<unsigned>(-5), File::SEEK_FROM_END);
    EXPECT_EQ(f.Tell(), 6u);
    f.Seek(static_cast<unsigned>(-3), File::SEEK_FROM_CURRENT);
    EXPECT_EQ(f.Tell(), 3u);
    EXPECT_TRUE(f.Close());

    NandFile writeOnly;
    ASSERT_TRUE(writeOnly.Open(path.c_str(), "w"));
    EXPECT_EQ(writeOnly.Read(out, 4), 0u) << "opened for writing only";
    EXPECT_EQ(writeOnly.GetLastResult(), 0) << "reads reset the last result";
    EXPECT_TRUE(writeOnly.Close());

    NandFile outside;
    EXPECT_FALSE(outside.Open("/../../etc/passwd", "r")) << "flash paths stay inside the flash folder";

    NandFile missing;
    EXPECT_FALSE(missing.Open((Home() + "/none.dat").c_str(), "r"));
    EXPECT_EQ(missing.GetLastResult(), NAND_RESULT_NOEXISTS);
}

TEST_F(Flash, EmptyNameFailsWithoutAFlashCall)
{
    // The armed result would be used up by the first open that reaches the flash, and would then
    // show the screen and stop. Nothing of the kind happens, so the empty name was turned away
    // earlier. The unused injection is cleared by the fixture's teardown.
    NANDInjectResult(NANDCall::Open, NAND_RESULT_CORRUPT, 1);
    ScopedFatalCapture fatals;
    NandFile f;
    EXPECT_FALSE(f.Open("", "rw"));
    EXPECT_EQ(fatals.Count(), 0);
    EXPECT_EQ(Rendered(FatalErrorScreen::ERROR_NAND_CORRUPT), 0u);
}

TEST_F(Flash, DamagedFlashShowsItsScreenAndStops)
{
    const std::pair<int, FatalErrorScreen::ErrorType> cases[] = {
        {NAND_RESULT_CORRUPT, FatalErrorScreen::ERROR_NAND_CORRUPT},
        {NAND_RESULT_UNKNOWN, FatalErrorScreen::ERROR_NAND_UNKNOWN},
    };
    const std::string path = Home() + "/x.dat";
    ASSERT_TRUE(nfs.CreateFile(path.c_str(), NandFileSystem::PERMISSION_OWNER_RW, 0));
    for (const auto& [result, screen] : cases)
    {
        // The counters add up over the program's life, so they are cleared before each expectation
        // of exactly one.
        ResetScreen();
        ScopedFatalCapture fatals; // the way out: this hook returns
        NANDInjectResult(NANDCall::Open, result, 1);
        NandFile f;
        EXPECT_FALSE(f.Open(path.c_str(), "r"));
        EXPECT_EQ(Rendered(screen), 1u);
        EXPECT_EQ(fatals.Count(), 1) << "never returns on its own";
        ResetScreen();
        // The check also works without a file, and it counts in the same capture, which therefore
        // goes from 1 to 2.
        NandFile::CheckResult(result);
        EXPECT_EQ(Rendered(screen), 1u);
        EXPECT_EQ(fatals.Count(), 2);
    }
    ScopedFatalCapture fatals;
    // Zero, a positive count and ordinary failures such as -6 for an existing file are left to the
    // caller; only the two results above stop the program.
    for (long harmless : {0L, -1L, -6L, -12L, 25L})
        NandFile::CheckResult(harmless);
    EXPECT_EQ(fatals.Count(), 0);
}

TEST_F(Flash, BackgroundWriteSignalsItsEnd)
{
    const std::string path = Home() + "/async.dat";
    ASSERT_TRUE(nfs.CreateFile(path.c_str(), NandFileSystem::PERMISSION_OWNER_RW, 0));
    NandFile f;
    ASSERT_TRUE(f.Open(path.c_str(), "w"));
    // Static, because the buffer must stay valid until the background write has ended. The size
    // includes the terminator, so 26 bytes are written and compared.
    static const char text[] = "written in the background";
    f.WriteAsync(text, sizeof(text));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!f.IsAsyncWriteDone() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(f.IsAsyncWriteDone());
    EXPECT_EQ(f.GetAsyncWriteResult(), static_cast<int>(sizeof(text)));
    EXPECT_TRUE(f.Close());
    // The folder takes paths relative to its root, so the leading slash is dropped. The read comes
    // after Close, which puts the written file in place.
    EXPECT_EQ(flash.Read(path.substr(1)), std::string(text, sizeof(text)));
}

// The background write's own result is kept; one that cannot start has ended
// at once with its result, so that nobody waits for it.
TEST_F(Flash, ABackgroundWriteKeepsItsResult)
{
    const std::string path = Home() + "/async.dat";
    ASSERT_TRUE(nfs.CreateFile(path.c_str(), NandFileSystem::PERMISSION_OWNER_RW, 0));
    NandFile f;
    ASSERT_TRUE(f.Open(path.c_str(), "w"));
    // This failure strikes at the end of the write, so WriteAsync still returns the full count and
    // the error shows only after waiting.
    NANDInjectResult(NANDCall::WriteAsyncDone, NAND_RESULT_NOSPACE, 1);
    EXPECT_EQ(f.WriteAsync("lost", 4), 4u) << "started";
    f.WaitAsyncWrite();
    EXPECT_TRUE(f.IsAsyncWriteDone());
    EXPECT_EQ(f.GetAsyncWriteResult(), NAND_RESULT_NOSPACE);
    // This one strikes at the start: nothing is under way, so the count is 0 and the write must
    // already be marked as done, or a waiting caller would hang.
    NANDInjectResult(NANDCall::WriteAsync, NAND_RESULT_ACCESS, 1);
    EXPECT_EQ(f.WriteAsync("lost", 4), 0u);
    EXPECT_TRUE(f.IsAsyncWriteDone());
    EXPECT_EQ(f.GetAsyncWriteResult(), NAND_RESULT_ACCESS);
    EXPECT_FALSE(f.Close()) << "the failed write keeps the old file";
}

// A save over a full flash: Write reports nothing written, and neither Close
// nor the destructor puts the half-written file in place of the old one.
TEST_F(Flash, FailedWriteIsReportedAndNeverCommitted)
{
    const std::string path = Home() + "/full.dat";
    ASSERT_TRUE(nfs.CreateFile(path.c_str(), NandFileSystem::PERMISSION_OWNER_RW, 0));
    const std::string old(16384, 'o');
    flash.Write(path.substr(1), old);
    const std::string fresh(24576, 'n');
    // The first pass closes the file by hand and the second leaves it to the destructor at the end
    // of the inner scope. The old content is compared after that scope, when both ways have
    // finished.
    for (const bool closeByHand : {true, false})
    {
        {
            NandFile f;
            ASSERT_TRUE(f.Open(path.c_str(), "w"));
            EXPECT_EQ(f.Write(fresh.data(), 8192), 8192u);
            NANDInjectHostError(NANDHostCall::Write, ENOSPC, 1);
            // The 8192 bytes before it went through, so the file is half written when the space
            // runs out.
            EXPECT_EQ(f.Write(fresh.data() + 8192, 16384), 0u);
            if (closeByHand)
            {
                // Close reports the failure but still lets go of the file, so it is not valid
                // afterwards and needs no second Close.
                EXPECT_FALSE(f.Close());
                EXPECT_EQ(f.GetLastResult(), NAND_RESULT_NOSPACE);
                EXPECT_FALSE(f.IsValid());
            }
        }
        EXPECT_EQ(flash.Read(path.substr(1)), old) << closeByHand;
    }

    // The flash fails to make the file durable: the same.
    NandFile f;
    ASSERT_TRUE(f.Open(path.c_str(), "w"));
    EXPECT_EQ(f.Write(fresh.data(), 24576), 24576u);
    // All the bytes were accepted this time, so only the return value of Close tells the caller
    // that the save was lost.
    NANDInjectHostError(NANDHostCall::Sync, ENOSPC, 1);
    EXPECT_FALSE(f.Close());
    EXPECT_EQ(f.GetLastResult(), NAND_RESULT_NOSPACE);
    EXPECT_EQ(flash.Read(path.substr(1)), old);
}

TEST_F(Flash, UnusableFlashFolderIsReportedAtInit)
{
    // SetUp has already initialised the system, so it is shut down first to let Init meet the
    // injected error.
    nfs.Exit();
    NANDInjectHostError(NANDHostCall::Create, EROFS, 1);
    ScopedReportCapture reports;
    nfs.Init();
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "internal flash cannot be used"));
    EXPECT_EQ(nfs.GetLastResult(), 0);
}

TEST_F(Flash, DirectoriesAndFreeSpace)
{
    char current[NandFileSystem::PATH_SIZE];
    ASSERT_TRUE(nfs.GetCurrentDirectory(current));
    EXPECT_EQ(std::string(current), Home());
    EXPECT_TRUE(nfs.CreateFile("rel.dat", NandFileSystem::PERMISSION_OWNER_RW, 0));
    EXPECT_FALSE(nfs.CreateFile("rel.dat", NandFileSystem::PERMISSION_OWNER_RW, 0));
    EXPECT_EQ(nfs.GetLastResult(), NAND_RESULT_EXISTS);
    EXPECT_TRUE(nfs.Delete("rel.dat"));
    EXPECT_FALSE(nfs.Delete("rel.dat"));
    EXPECT_FALSE(nfs.ChangeDirectory("/no/such/dir"));
    NANDSetFreeSpace(10, 5);
    // The start value 99 shows that the answer is really written. The call succeeds in both cases:
    // 4 fits into 10 and 20 does not, and only the answer tells them apart, so checking the return
    // value alone is not enough.
    unsigned long answer = 99;
    EXPECT_TRUE(nfs.CheckFreeBlocks(4, 1, answer));
    EXPECT_EQ(answer, 0u);
    EXPECT_TRUE(nfs.CheckFreeBlocks(20, 1, answer));
    EXPECT_EQ(answer, NAND_CHECK_HOME_NO_SPACE);
}

std::vector<unsigned char> Filled(size_t n, unsigned char value) { return std::vector<unsigned char>(n, value); }

TEST_F(Flash, BannerIsBuiltAndWrittenOverAnOldOne)
{
    const std::string name = Home() + "/banner.bin";
    char fileName[NandFileSystem::PATH_SIZE];
    ASSERT_TRUE(nfs.GetBannerFileName(fileName));
    EXPECT_EQ(std::string(fileName), name);
    EXPECT_FALSE(nfs.HasBanner());
    // An older, longer banner file.
    ASSERT_TRUE(nfs.CreateFile(name.c_str(), NandFileSystem::PERMISSION_OWNER_RW, 0));
    {
        NandFile old;
        ASSERT_TRUE(old.Open(name.c_str(), "w"));
        // Longer than the new record and filled with a byte used nowhere else, so whatever the
        // banner leaves untouched can be recognised.
        const auto junk = Filled(40000, 0xEE);
        ASSERT_EQ(old.Write(junk.data(), 40000), 40000u);
        ASSERT_TRUE(old.Close());
    }
    EXPECT_TRUE(nfs.HasBanner());

    nfs.InitBanner(NandFileSystem::BANNER_FLAG_ANIM_LOOP, "Title of the game", "Subtitle");
    auto texture = Filled(NandFileSystem::BANNER_TEXTURE_SIZE, 0x11);
    nfs.SetBannerTexture(texture.data());
    auto icon0 = Filled(NandFileSystem::BANNER_ICON_SIZE, 0x21);
    auto icon1 = Filled(NandFileSystem::BANNER_ICON_SIZE, 0x22);
    unsigned char* icons[] = {icon0.data(), icon1.data()};
    NandFileSystem::BannerIconSpeed speeds[] = {NandFileSystem::BANNER_ICON_SPEED_SLOW,
                                                NandFileSystem::BANNER_ICON_SPEED_FAST};
    nfs.SetBannerIcons(2, icons, speeds);
    EXPECT_EQ(NANDBannerGetIconSpeed(nfs.GetBanner(), 0), 3u);
    EXPECT_EQ(NANDBannerGetIconSpeed(nfs.GetBanner(), 1), 1u);
    // Two icons fill slots 0 and 1; the zero speed in the slot behind them ends the animation.
    EXPECT_EQ(NANDBannerGetIconSpeed(nfs.GetBanner(), 2), 0u);
    EXPECT_EQ(NANDBannerGetCommentChar(nfs.GetBanner(), 0, 0), u'T');
    EXPECT_EQ(NANDBannerGetCommentChar(nfs.GetBanner(), 1, 7), u'e');

    EXPECT_TRUE(nfs.SaveBanner()) << "the existing file (-6) is accepted";
    const std::string written = flash.Read(name.substr(1));
    ASSERT_EQ(written.size(), 40000u) << "bytes past the new record stay";
    EXPECT_EQ(static_cast<unsigned char>(written[160]), 0x11);
    // The icons follow the texture at 24736, each 4608 bytes long. The second starts at 29344 and
    // the record ends at 33952, where the old filler must still stand.
    EXPECT_EQ(static_cast<unsigned char>(written[24736]), 0x21);
    EXPECT_EQ(static_cast<unsigned char>(written[24736 + 4608]), 0x22);
    EXPECT_EQ(static_cast<unsigned char>(written[24736 + 2 * 4608]), 0xEE);
    EXPECT_EQ(std::memcmp(written.data(), nfs.GetBanner(), 32), 0);
    EXPECT_TRUE(nfs.HasBanner());
}

TEST_F(Flash, HasBannerIsFalseOnlyWhenTheFileIsMissing)
{
    EXPECT_FALSE(nfs.HasBanner());
    nfs.InitBanner(NandFileSystem::BANNER_FLAG_NOTCOPY, "t", "s");
    ASSERT_TRUE(nfs.SaveBanner());
    // The injection lasts for one open only: the first call below meets the access error, the
    // second opens the file normally.
    NANDInjectResult(NANDCall::Open, NAND_RESULT_ACCESS, 1);
    EXPECT_TRUE(nfs.HasBanner()) << "present but unreadable still counts";
    EXPECT_TRUE(nfs.HasBanner());
}

TEST_F(Flash, BadBannerIconsAreRefusedAndNoIconsEndTheAnimationAtOnce)
{
    EXPECT_TRUE(nfs.IsInitialised());
    nfs.InitBanner(NandFileSystem::BANNER_FLAG_ANIM_BOUNCE, "t", "s");
    auto icon = Filled(NandFileSystem::BANNER_ICON_SIZE, 0x31);
    // There is one slot more than the maximum, filled like the others, so the case with nine icons
    // is refused for its count and not for a null entry.
    unsigned char* icons[NandFileSystem::BANNER_ICON_MAX + 1] = {};
    NandFileSystem::BannerIconSpeed speeds[NandFileSystem::BANNER_ICON_MAX + 1] = {};
    for (int i = 0; i <= NandFileSystem::BANNER_ICON_MAX; ++i)
    {
        icons[i] = icon.data();
        speeds[i] = NandFileSystem::BANNER_ICON_SPEED_NORMAL;
    }
    // One valid icon at normal speed is the state that the refused calls must leave as it is:
    // count 1 and speed 2.
    nfs.SetBannerIcons(1, icons, speeds);
    ASSERT_EQ(nfs.GetBannerIconCount(), 1);
    struct Case
    {
        const char* name;
        int count;
        bool withIcons;
        bool withSpeeds;
    };
    const Case refused[] = {
        {"a negative count", -1, true, true},
        {"more than eight", NandFileSystem::BANNER_ICON_MAX + 1, true, true},
        {"icons missing", 2, false, true},
        {"speeds missing", 2, true, false},
    };
    for (const Case& c : refused)
    {
        SCOPED_TRACE(c.name);
        ScopedReportCapture reports;
        nfs.SetBannerIcons(c.count, c.withIcons ? icons : nullptr, c.withSpeeds ? speeds : nullptr);
        EXPECT_TRUE(reports.Contains(ReportLevel::Error, "NandFileSystem::SetBannerIcons: bad icons"));
        EXPECT_EQ(nfs.GetBannerIconCount(), 1);
        EXPECT_EQ(NANDBannerGetIconSpeed(nfs.GetBanner(), 0), 2u);
    }
    // No icons need no arrays: the first slot ends the animation.
    ScopedReportCapture quiet;
    nfs.SetBannerIcons(0, nullptr, nullptr);
    EXPECT_EQ(quiet.Count(ReportLevel::Error), 0);
    EXPECT_EQ(nfs.GetBannerIconCount(), 0);
    EXPECT_EQ(NANDBannerGetIconSpeed(nfs.GetBanner(), 0), 0u);
    // Exit also takes the banner away, so a pointer from GetBanner must not be kept beyond it.
    // Init then restores the state that TearDown expects.
    nfs.Exit();
    EXPECT_FALSE(nfs.IsInitialised());
    EXPECT_EQ(nfs.GetBanner(), nullptr);
    nfs.Init();
}

} // namespace
