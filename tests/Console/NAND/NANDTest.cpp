/*
 * Checks the flash file calls against a temporary folder that serves as the flash root. Most tests
 * plant a file directly on disk, go through open, write and close, then read the disk again
 * without the library. The central rule is that written data becomes visible in the real file only
 * at a successful close; until then it lives in a private copy, and any failure keeps the previous
 * file. Injected results replace a library call's answer, while injected host errors strike the
 * system call beneath it. Background writes report through a callback on another thread, and the
 * last tests check the banner record byte by byte.
 */
#include "Console/NAND/NAND.h"

#include "tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The leading slash is cut off because joining an absolute path to a std::filesystem path would
// replace the temporary folder instead of extending it.
const std::string kHome = std::string(NAND_HOME_DIR).substr(1);

// Every test gets a new folder and points the library at it, which also creates the home
// directory. Injections are cleared afterwards, since one left unspent would hit the next test.
class NANDTest : public ::testing::Test
{
protected:
    void SetUp() override { NANDSetRoot(flash.String().c_str()); }
    void TearDown() override { NANDClearInjectedResults(); }

    // Writes a file into the home directory behind the library's back.
    void Put(const std::string& name, const std::string& contents)
    {
        flash.Write(kHome + "/" + name, contents);
    }
    std::string Get(const std::string& name) const { return flash.Read(kHome + "/" + name); }
    // Lists hidden names too, so a leftover private copy shows up. The order of a directory
    // listing is unspecified, so compare the result only when at most one name is expected.
    std::vector<std::string> HomeNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(flash.Path() / kHome))
            names.push_back(entry.path().filename().string());
        return names;
    }

    TempFolder flash;
};

// Makes one read of at most 256 bytes from the current position. An error gives an empty string,
// just as the end of the file does.
std::string ReadAll(NANDFileInfo& file)
{
    char buffer[256];
    const int32_t got = NANDRead(&file, buffer, sizeof buffer);
    return got >= 0 ? std::string(buffer, static_cast<size_t>(got)) : std::string();
}

TEST_F(NANDTest, HomeDirectoryExistsAndIsCurrent)
{
    EXPECT_TRUE(fs::is_directory(flash.Path() / kHome));
    char path[NAND_MAX_PATH] = {};
    ASSERT_EQ(NANDGetHomeDir(path), NAND_RESULT_OK);
    EXPECT_STREQ(path, NAND_HOME_DIR);
    ASSERT_EQ(NANDGetCurrentDir(path), NAND_RESULT_OK);
    EXPECT_STREQ(path, NAND_HOME_DIR);
}

TEST_F(NANDTest, CreatesWritesAndReadsBackAFile)
{
    NANDFileInfo file;
    EXPECT_EQ(NANDOpen("save.bin", &file, NAND_ACCESS_READ), NAND_RESULT_NOEXISTS);
    // Opening for writing does not create a file; only NANDCreate does.
    EXPECT_EQ(NANDOpen("save.bin", &file, NAND_ACCESS_WRITE), NAND_RESULT_NOEXISTS);
    ASSERT_EQ(NANDCreate("save.bin", NAND_PERM_OWNER_READ | NAND_PERM_OWNER_WRITE, 0), NAND_RESULT_OK);
    EXPECT_EQ(NANDCreate("save.bin", NAND_PERM_OWNER_READ | NAND_PERM_OWNER_WRITE, 0), NAND_RESULT_EXISTS);

    ASSERT_EQ(NANDOpen("save.bin", &file, NAND_ACCESS_RW), NAND_RESULT_OK);
    EXPECT_EQ(NANDWrite(&file, "hello flash", 11), 11);
    // Offset 6 is just past "hello ", so the read starts at "flash".
    ASSERT_EQ(NANDSeek(&file, 6, NAND_SEEK_SET), 6);
    EXPECT_EQ(ReadAll(file), "flash"); // a read-write handle sees its own writes
    ASSERT_EQ(NANDClose(&file), NAND_RESULT_OK);
    // A successful close clears impl, and that is how the second close further down is recognised
    // as invalid.
    EXPECT_EQ(file.impl, nullptr);
    EXPECT_EQ(Get("save.bin"), "hello flash");

    const std::string absolute = std::string(NAND_HOME_DIR) + "/save.bin";
    ASSERT_EQ(NANDOpen(absolute.c_str(), &file, NAND_ACCESS_READ), NAND_RESULT_OK);
    EXPECT_EQ(ReadAll(file), "hello flash");
    EXPECT_EQ(NANDClose(&file), NAND_RESULT_OK);
    EXPECT_EQ(NANDClose(&file), NAND_RESULT_INVALID);
}

// Opening for writing does not truncate: 2 new bytes over 8 old ones leave the last 6 in place. A
// caller that wants a shorter file cannot get it by writing less.
TEST_F(NANDTest, ShorterWriteKeepsTheOldTrailingBytes)
{
    Put("banner.bin", "ABCDEFGH");
    NANDFileInfo file;
    ASSERT_EQ(NANDOpen("banner.bin", &file, NAND_ACCESS_WRITE), NAND_RESULT_OK);
    EXPECT_EQ(NANDWrite(&file, "xy", 2), 2);
    ASSERT_EQ(NANDClose(&file), NAND_RESULT_OK);
    EXPECT_EQ(Get("banner.bin"), "xyCDEFGH");
}

TEST_F(NANDTest, WriteThatIsNeverClosedLeavesTheOldFileIntact)
{
    Put("zav01.sav", "old contents");
    {
        NANDFileInfo file;
        ASSERT_EQ(NANDOpen("zav01.sav", &file, NAND_ACCESS_WRITE), NAND_RESULT_OK);
        EXPECT_EQ(NANDWrite(&file, "NEW!", 4), 4);
        EXPECT_EQ(Get("zav01.sav"), "old contents"); // nothing reaches the file before the close
    }                                                // the handle goes without a close, as in a crash
    EXPECT_EQ(Get("zav01.sav"), "old contents");
    // Dropping the handle leaves no private copy in the folder, so the leftover for the next check
    // has to be planted by hand.
    EXPECT_EQ(HomeNames(), std::vector<std::string>{"zav01.sav"});

    // The private copy a crashed run left behind goes at the next start.
    Put(".zav01.sav.1.1.nandtmp", "half written");
    ASSERT_EQ(NANDInit(), NAND_RESULT_OK);
    EXPECT_EQ(HomeNames(), std::vector<std::string>{"zav01.sav"});
}

// A power cut at any step of making a new file: the next start finds it
// absent or whole, never empty or half written.
TEST_F(NANDTest, PowerCutWhileCreatingLeavesTheFileAbsentOrWhole)
{
    const std::string save = "whole save";
    // The value counts the steps done before the cut: 0 is only the create, 1 adds the open, 2 the
    // write and 3 the close. Only after 3 may the file exist.
    for (int cutAfter = 0; cutAfter <= 3; ++cutAfter)
    {
        SCOPED_TRACE(cutAfter);
        NANDSetRoot(flash.String().c_str());
        // The result is not checked, because on the first pass there is nothing to delete. On
        // later passes it makes sure the create below does not find the name taken.
        NANDDelete("zav01.sav");
        ASSERT_EQ(NANDCreate("zav01.sav", NAND_PERM_OWNER_READ | NAND_PERM_OWNER_WRITE, 0), NAND_RESULT_OK);
        EXPECT_FALSE(fs::exists(flash.Path() / kHome / "zav01.sav")); // nothing in its place yet
        {
            NANDFileInfo file;
            if (cutAfter >= 1)
            {
                ASSERT_EQ(NANDOpen("zav01.sav", &file, NAND_ACCESS_WRITE), NAND_RESULT_OK);
            }
            if (cutAfter >= 2)
            {
                // The text "whole save" is 10 bytes long.
                ASSERT_EQ(NANDWrite(&file, save.data(), static_cast<uint32_t>(save.size())), 10);
            }
            if (cutAfter >= 3)
            {
                ASSERT_EQ(NANDClose(&file), NAND_RESULT_OK);
            }
        } // the cut: a handle still open is dropped without its close
        ASSERT_EQ(NANDInit(), NAND_RESULT_OK); // the next start
        if (cutAfter < 3)
            EXPECT_TRUE(HomeNames().empty());
        else
            EXPECT_EQ(Get("zav01.sav"), save);
    }
}

// Until its first close a created file is there for the library (empty,
// deletable, not creatable twice) and nowhere else.
TEST_F(NANDTest, CreatedFileIsEmptyForTheLibraryUntilWritten)
{
    ASSERT_EQ(NANDCreate("zav02.sav", 0, 0), NAND_RESULT_OK);
    EXPECT_EQ(NANDCreate("zav02.sav", 0, 0), NAND_RESULT_EXISTS);
    NANDFileInfo file;
    ASSERT_EQ(NANDOpen("zav02.sav", &file, NAND_ACCESS_READ), NAND_RESULT_OK);
    // Starts at a wrong value, so the 0 has to come from the call.
    uint32_t length = 99;
    EXPECT_EQ(NANDGetLength(&file, &length), NAND_RESULT_OK);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(NANDClose(&file), NAND_RESULT_OK);

    EXPECT_EQ(NANDDelete("zav02.sav"), NAND_RESULT_OK);
    EXPECT_EQ(NANDOpen("zav02.sav", &file, NAND_ACCESS_READ), NAND_RESULT_NOEXISTS);
    EXPECT_TRUE(HomeNames().empty());

    // A write that fails leaves a created file as absent as before.
    ASSERT_EQ(NANDCreate("zav02.sav", 0, 0), NAND_RESULT_OK);
    ASSERT_EQ(NANDOpen("zav02.sav", &file, NAND_ACCESS_WRITE), NAND_RESULT_OK);
    NANDInjectHostError(NANDHostCall::Write, ENOSPC, 1);
    EXPECT_EQ(NANDWrite(&file, "abc", 3), NAND_RESULT_NOSPACE);
    // One injected error fails both the write and the close. The name stays created for the
    // library, so the open below works without a second NANDCreate.
    EXPECT_EQ(NANDClose(&file), NAND_RESULT_NOSPACE);
    EXPECT_FALSE(fs::exists(flash.Path() / kHome / "zav02.sav"));
    ASSERT_EQ(NANDOpen("zav02.sav", &file, NAND_ACCESS_WRITE), NAND_RESULT_OK);
    EXPECT_EQ(NANDWrite(&file, "abc", 3), 3);
    EXPECT_EQ(NANDClose(&file), NAND_RESULT_OK);
    EXPECT_EQ(HomeNames(), std::vector<std::string>{"zav02.sav"});
    EXPECT_EQ(Get("zav02.sav"), "abc");
}

TEST_F(NANDTest, AccessModesLimitReadingAndWriting)
{
    Put("a.bin", "abc");
    NANDFileInfo reader;
    ASSERT_EQ(NANDOpen("a.bin", &reader, NAND_ACCESS_READ), NAND_RESULT_OK);
    EXPECT_EQ(NANDWrite(&reader, "z", 1), NAND_RESULT_ACCESS);
    // An info block that still holds an open handle is refused, so a second open cannot overwrite
    // impl and lose the first handle.
    EXPECT_EQ(NANDOpen("a.bin", &reader, NAND_ACCESS_READ), NAND_RESULT_INVALID); // still open
    NANDClose(&reader);

    NANDFileInfo writer;
    ASSERT_EQ(NANDOpen("a.bin", &writer, NAND_ACCESS_WRITE), NAND_RESULT_OK);
    char byte = 0;
    EXPECT_EQ(NANDRead(&writer, &byte, 1), NAND_RESULT_ACCESS);
    NANDClose(&writer);

    NANDFileInfo other;
    // Neither no access bits nor a value beyond the known modes is accepted. A failed open leaves
    // the block free, so the same one serves all four attempts.
    EXPECT_EQ(NANDOpen("a.bin", &other, 0), NAND_RESULT_INVALID);
    EXPECT_EQ(NANDOpen("a.bin", &other, 4), NAND_RESULT_INVALID);
    EXPECT_EQ(NANDOpen(NAND_HOME_DIR, &other, NAND_ACCESS_READ), NAND_RESULT_INVALID); // a directory
    EXPECT_EQ(NANDOpen("", &other, NAND_ACCESS_READ), NAND_RESULT_INVALID);
    // The write-only handle was closed without writing anything, and that keeps the contents as
    // they were.
    EXPECT_EQ(Get("a.bin"), "abc");
}

TEST_F(NANDTest, SeekTellAndLengthStayWithinTheFile)
{
    Put("ten.bin", "0123456789");
    NANDFileInfo file;
    ASSERT_EQ(NANDOpen("ten.bin", &file, NAND_ACCESS_RW), NAND_RESULT_OK);
    struct Step
    {
        int32_t offset, whence, expected;
    };
    // The steps build on each other: 4, then 4 + 3 = 7, then 10 - 2 = 8. The next three ask for
    // position 11, position -1 and an unknown origin; each fails without moving, which the last
    // step proves by still finding 8.
    const Step steps[] = {
        {4, NAND_SEEK_SET, 4},
        {3, NAND_SEEK_CUR, 7},
        {-2, NAND_SEEK_END, 8},
        {1, NAND_SEEK_END, NAND_RESULT_INVALID},
        {-1, NAND_SEEK_SET, NAND_RESULT_INVALID},
        {0, 7, NAND_RESULT_INVALID},
        {0, NAND_SEEK_CUR, 8},
    };
    for (const Step& step : steps)
        EXPECT_EQ(NANDSeek(&file, step.offset, step.whence), step.expected)
            << step.offset << "," << step.whence;
    uint32_t value = 0;
    ASSERT_EQ(NANDTell(&file, &value), NAND_RESULT_OK);
    EXPECT_EQ(value, 8u);
    // Reading the last 2 bytes moves the position from 8 to 10, the end, so the 5 bytes written
    // next bring the length to 15.
    EXPECT_EQ(ReadAll(file), "89");

    EXPECT_EQ(NANDWrite(&file, "ABCDE", 5), 5); // writing at the end grows the file
    ASSERT_EQ(NANDGetLength(&file, &value), NAND_RESULT_OK);
    EXPECT_EQ(value, 15u);
    ASSERT_EQ(NANDClose(&file), NAND_RESULT_OK);
    EXPECT_EQ(Get("ten.bin"), "0123456789ABCDE");
}

TEST_F(NANDTest, PathsStayInsideTheFlashFolder)
{
    flash.Write("outside/secret.txt", "not flash");
    // The root moves one level down, so "outside" becomes a real sibling that an escaping path
    // could reach.
    NANDSetRoot((flash.Path() / "nand").c_str());
    const fs::path home = flash.Path() / "nand" / kHome;
    fs::create_symlink(flash.Path() / "outside" / "secret.txt", home / "link.txt");
    fs::create_directory_symlink(flash.Path() / "outside", home / "linkdir");

    NANDFileInfo file;
    // One slash plus NAND_MAX_PATH letters exceeds the limit whatever its value.
    const std::string tooLong = "/" + std::string(NAND_MAX_PATH, 'a');
    // These are refused for their spelling, before it matters whether a target exists: parent and
    // current-directory parts, a backslash, the name ending kept for private copies, and excess
    // length. Paths that are well spelled but lead through a symbolic link give NAND_RESULT_ACCESS
    // instead, as checked below.
    for (const std::string& path : {std::string("../secret.txt"), std::string("/../outside/secret.txt"),
                                    std::string("/title/../../outside/secret.txt"), std::string("a\\b"),
                                    std::string("./x"), std::string(".x.nandtmp"), tooLong})
    {
        EXPECT_EQ(NANDOpen(path.c_str(), &file, NAND_ACCESS_READ), NAND_RESULT_INVALID) << path;
        EXPECT_EQ(NANDCreate(path.c_str(), 0, 0), NAND_RESULT_INVALID) << path;
    }
    EXPECT_EQ(NANDOpen("link.txt", &file, NAND_ACCESS_READ), NAND_RESULT_ACCESS);
    EXPECT_EQ(NANDDelete("link.txt"), NAND_RESULT_ACCESS);
    EXPECT_EQ(NANDChangeDir("linkdir"), NAND_RESULT_ACCESS);
    EXPECT_EQ(NANDCreate("linkdir/new.txt", 0, 0), NAND_RESULT_ACCESS);
    // Looks at the link's target, because a create that followed the link would have put the file
    // there.
    EXPECT_FALSE(fs::exists(flash.Path() / "outside" / "new.txt"));
    EXPECT_EQ(flash.Read("outside/secret.txt"), "not flash");
}

TEST_F(NANDTest, ChangeDirectoryMovesRelativePaths)
{
    ASSERT_EQ(NANDChangeDir("/title"), NAND_RESULT_OK);
    char path[NAND_MAX_PATH] = {};
    NANDGetCurrentDir(path);
    EXPECT_STREQ(path, "/title");
    ASSERT_EQ(NANDCreate("note.txt", 0, 0), NAND_RESULT_OK);
    NANDFileInfo note;
    ASSERT_EQ(NANDOpen("/title/note.txt", &note, NAND_ACCESS_WRITE), NAND_RESULT_OK);
    // Opening and closing without a write is enough to turn a created file into a real, empty one.
    // NANDCreate alone would leave nothing for the disk check below.
    ASSERT_EQ(NANDClose(&note), NAND_RESULT_OK);
    EXPECT_TRUE(fs::is_regular_file(flash.Path() / "title" / "note.txt"));

    // An absent name and a name that is a plain file give different errors, and neither changes
    // the current directory, which is still "/title" afterwards.
    EXPECT_EQ(NANDChangeDir("missing"), NAND_RESULT_NOEXISTS);
    EXPECT_EQ(NANDChangeDir("note.txt"), NAND_RESULT_INVALID);
    EXPECT_EQ(NANDCreate("missing/x.txt", 0, 0), NAND_RESULT_NOEXISTS);
    NANDGetCurrentDir(path);
    EXPECT_STREQ(path, "/title");
    ASSERT_EQ(NANDChangeDir(NAND_HOME_DIR), NAND_RESULT_OK);
    NANDGetCurrentDir(path);
    EXPECT_STREQ(path, NAND_HOME_DIR);
}

TEST_F(NANDTest, DeletesFilesAndFoldersButNotTheHomeOrAbove)
{
    Put("zav02.sav", "x");
    Put("sub/inner.bin", "y");
    EXPECT_EQ(NANDDelete("zav02.sav"), NAND_RESULT_OK);
    EXPECT_EQ(NANDDelete("zav02.sav"), NAND_RESULT_NOEXISTS);
    // Deleting a folder takes its contents along; it need not be empty.
    EXPECT_EQ(NANDDelete("sub"), NAND_RESULT_OK);
    EXPECT_TRUE(HomeNames().empty());
    // The home directory and the folders on the way to it are refused, since losing any of them
    // would take every save with it.
    for (const char* path : {"/", "/title", "/title/00010000", NAND_HOME_DIR})
        EXPECT_EQ(NANDDelete(path), NAND_RESULT_ACCESS) << path;
    EXPECT_TRUE(fs::is_directory(flash.Path() / kHome));
}

TEST_F(NANDTest, InjectedResultsReplaceTheNextCalls)
{
    Put("a.bin", "abc");
    NANDFileInfo file;
    // The count says how many calls are replaced: two opens fail, the third is real. A replaced
    // open leaves impl null, so the same block can be used again.
    NANDInjectResult(NANDCall::Open, NAND_RESULT_UNKNOWN, 2);
    EXPECT_EQ(NANDOpen("a.bin", &file, NAND_ACCESS_READ), NAND_RESULT_UNKNOWN);
    EXPECT_EQ(NANDOpen("a.bin", &file, NAND_ACCESS_READ), NAND_RESULT_UNKNOWN);
    EXPECT_EQ(file.impl, nullptr);
    ASSERT_EQ(NANDOpen("a.bin", &file, NAND_ACCESS_READ), NAND_RESULT_OK);

    char bytes[3] = {'-', '-', '-'};
    NANDInjectResult(NANDCall::Read, NAND_RESULT_CORRUPT, 1);
    EXPECT_EQ(NANDRead(&file, bytes, 3), NAND_RESULT_CORRUPT);
    EXPECT_EQ(bytes[0], '-');
    // The replaced read touched neither the buffer nor the position, so this one still starts at
    // the first byte.
    EXPECT_EQ(NANDRead(&file, bytes, 3), 3);
    EXPECT_EQ(bytes[0], 'a');
    NANDClose(&file);

    // One injected failure for each directory-level call, then the real answer.
    char path[NAND_MAX_PATH];
    uint32_t answer = 0;
    // The lambdas capture nothing, so they convert to plain function pointers; the buffers they
    // need come in as arguments.
    struct Case
    {
        NANDCall call;
        int32_t (*run)(char*, uint32_t*);
    };
    // The order matters: the real create must leave b.bin for the real delete. The second calls
    // also prove that a replaced call does nothing, as a create that had worked would now give
    // NAND_RESULT_EXISTS.
    const Case cases[] = {
        {NANDCall::Create, [](char*, uint32_t*) { return NANDCreate("b.bin", 0, 0); }},
        {NANDCall::Delete, [](char*, uint32_t*) { return NANDDelete("b.bin"); }},
        {NANDCall::ChangeDir, [](char*, uint32_t*) { return NANDChangeDir(NAND_HOME_DIR); }},
        {NANDCall::GetCurrentDir, [](char* p, uint32_t*) { return NANDGetCurrentDir(p); }},
        {NANDCall::GetHomeDir, [](char* p, uint32_t*) { return NANDGetHomeDir(p); }},
        {NANDCall::Check, [](char*, uint32_t* a) { return NANDCheck(1, 1, a); }},
    };
    for (const Case& c : cases)
    {
        NANDInjectResult(c.call, NAND_RESULT_UNKNOWN, 1);
        EXPECT_EQ(c.run(path, &answer), NAND_RESULT_UNKNOWN) << static_cast<int>(c.call);
        EXPECT_EQ(c.run(path, &answer), NAND_RESULT_OK) << static_cast<int>(c.call);
    }
}

// Gathers background-write callbacks.
struct WriteDone
{
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int32_t> results;
    std::thread::id thread;

    // Runs on the library's thread and finds its object through the block's user data, so
    // NANDSetUserData must come before the write. Notifying under the lock means WaitFor cannot
    // return for this result until the callback has let go of the mutex.
    static void Callback(int32_t result, NANDCommandBlock* block)
    {
        auto* self = static_cast<WriteDone*>(NANDGetUserData(block));
        std::lock_guard<std::mutex> lock(self->mutex);
        self->results.push_back(result);
        self->thread = std::this_thread::get_id();
        self->changed.notify_all();
    }
    // Waits for a total, not for a signal, so results that came before the call count and spurious
    // wake-ups do no harm. After 5 seconds it returns false instead of hanging the run.
    bool WaitFor(size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, 5s, [&] { return results.size() >= count; });
    }
};

TEST_F(NANDTest, BackgroundWriteCallsBackWithTheCount)
{
    Put("zav03.sav", "0000000000");
    WriteDone done;
    NANDCommandBlock block;
    NANDSetUserData(&block, &done);
    NANDFileInfo file;
    ASSERT_EQ(NANDOpen("zav03.sav", &file, NAND_ACCESS_WRITE), NAND_RESULT_OK);
    // Static storage keeps the bytes valid however late the background thread reads them. The 25
    // bytes leave out the terminating zero and cover all 10 old ones.
    static const char kData[] = "written in the background";
    ASSERT_EQ(NANDWriteAsync(&file, kData, 25, &WriteDone::Callback, &block), NAND_RESULT_OK);
    ASSERT_TRUE(done.WaitFor(1));
    EXPECT_EQ(done.results[0], 25);
    EXPECT_NE(done.thread, std::this_thread::get_id());
    ASSERT_EQ(NANDClose(&file), NAND_RESULT_OK);
    EXPECT_EQ(Get("zav03.sav"), "written in the background");
}

TEST_F(NANDTest, CloseWaitsForQueuedBackgroundWrites)
{
    Put("zav04.sav", "");
    WriteDone done;
    NANDCommandBlock block;
    NANDSetUserData(&block, &done);
    NANDFileInfo file;
    ASSERT_EQ(NANDOpen("zav04.sav", &file, NAND_ACCESS_WRITE), NAND_RESULT_OK);
    // Large enough that the worker is still busy when the close comes.
    const std::string first(4 << 20, 'a');
    ASSERT_EQ(NANDWriteAsync(&file, first.data(), static_cast<uint32_t>(first.size()), &WriteDone::Callback,
                             &block),
              NAND_RESULT_OK);
    // No offset is given, so the second write must land behind the first: the queue keeps its
    // order. Both share one block, and each still calls back.
    ASSERT_EQ(NANDWriteAsync(&file, "second", 6, &WriteDone::Callback, &block), NAND_RESULT_OK);
    ASSERT_EQ(NANDClose(&file), NAND_RESULT_OK);
    EXPECT_EQ(Get("zav04.sav"), first + "second");
    // Checked after the close, so the callbacks get their own time limit and the test does not
    // depend on whether they run before NANDClose returns.
    EXPECT_TRUE(done.WaitFor(2));
}

TEST_F(NANDTest, InjectedBackgroundResultsReachTheCallback)
{
    Put("zav05.sav", "kept");
    WriteDone done;
    NANDCommandBlock block;
    NANDSetUserData(&block, &done);
    NANDFileInfo file;
    ASSERT_EQ(NANDOpen("zav05.sav", &file, NAND_ACCESS_WRITE), NAND_RESULT_OK);

    // Replaces the immediate answer: the write is never queued and its callback never runs, which
    // is why the list further down holds exactly one result.
    NANDInjectResult(NANDCall::WriteAsync, NAND_RESULT_ACCESS, 1);
    EXPECT_EQ(NANDWriteAsync(&file, "lost", 4, &WriteDone::Callback, &block), NAND_RESULT_ACCESS);

    // Here the call itself succeeds and only the result handed to the callback is replaced. It
    // counts as a failed write, so the close fails and the old contents stay.
    NANDInjectResult(NANDCall::WriteAsyncDone, NAND_RESULT_UNKNOWN, 1);
    ASSERT_EQ(NANDWriteAsync(&file, "lost", 4, &WriteDone::Callback, &block), NAND_RESULT_OK);
    ASSERT_TRUE(done.WaitFor(1));
    EXPECT_EQ(done.results, std::vector<int32_t>{NAND_RESULT_UNKNOWN});
    EXPECT_EQ(NANDClose(&file), NAND_RESULT_UNKNOWN) << "a failed write fails its close";
    EXPECT_EQ(Get("zav05.sav"), "kept");
}

// A save over an older, shorter one: the case that must never leave a mix.
const std::string kOldSave(16384, 'o');
// 24 KiB over 16 KiB of another letter: any mix or cut shows in a plain comparison. The size also
// lies above the 20 KiB limit used by the full-flash test.
const std::string kNewSave(24576, 'n');

TEST_F(NANDTest, FailedWriteOrSyncKeepsThePreviousFileAndFailsTheClose)
{
    struct Case
    {
        NANDHostCall call;
        int error;
        int32_t expected;
    };
    const Case cases[] = {
        {NANDHostCall::Write, ENOSPC, NAND_RESULT_NOSPACE}, {NANDHostCall::Write, EFBIG, NAND_RESULT_NOSPACE},
        {NANDHostCall::Write, EIO, NAND_RESULT_UNKNOWN},    {NANDHostCall::Sync, ENOSPC, NAND_RESULT_NOSPACE},
        {NANDHostCall::Sync, EIO, NAND_RESULT_UNKNOWN},
    };
    for (const Case& c : cases)
    {
        // Shows call and errno as one number on failure: a call with enum value 1 and error 28
        // reads 1028.
        SCOPED_TRACE(static_cast<int>(c.call) * 1000 + c.error);
        Put("zav06.sav", kOldSave);
        NANDFileInfo file;
        ASSERT_EQ(NANDOpen("zav06.sav", &file, NAND_ACCESS_RW), NAND_RESULT_OK);
        // Injected only after the open, because opening an existing file for writing makes host
        // writes of its own and would use up the error.
        NANDInjectHostError(c.call, c.error, 1);
        const int32_t first = NANDWrite(&file, kNewSave.data(), 8192);
        const int32_t second = NANDWrite(&file, kNewSave.data() + 8192, 16384);
        // A failed host write shows at once and sticks, although only one error was injected. A
        // failed sync goes unseen by both writes and surfaces at the close, so the result of
        // NANDClose is the one that tells whether a save is stored.
        if (c.call == NANDHostCall::Write)
        {
            EXPECT_EQ(first, c.expected);
            EXPECT_EQ(second, c.expected) << "nothing more reaches a failed file";
        }
        else
        {
            EXPECT_EQ(first, 8192);
            EXPECT_EQ(second, 16384);
        }
        EXPECT_EQ(NANDClose(&file), c.expected);
        EXPECT_EQ(file.impl, nullptr);
        EXPECT_EQ(Get("zav06.sav"), kOldSave);
        EXPECT_EQ(HomeNames(), std::vector<std::string>{"zav06.sav"}) << "the private copy goes at once";
        // Drops an error that was not used up, so it cannot fail the next case's open.
        NANDClearInjectedResults();
    }
}

TEST_F(NANDTest, FailedBackgroundWriteFailsTheClose)
{
    Put("zav07.sav", kOldSave);
    WriteDone done;
    NANDCommandBlock block;
    NANDSetUserData(&block, &done);
    NANDFileInfo file;
    ASSERT_EQ(NANDOpen("zav07.sav", &file, NAND_ACCESS_WRITE), NAND_RESULT_OK);
    // The error strikes on the background thread, after the call has already answered OK. It
    // therefore reaches the caller twice: through the callback and again from the close.
    NANDInjectHostError(NANDHostCall::Write, ENOSPC, 1);
    ASSERT_EQ(NANDWriteAsync(&file, kNewSave.data(), static_cast<uint32_t>(kNewSave.size()), &WriteDone::Callback,
                             &block),
              NAND_RESULT_OK);
    ASSERT_TRUE(done.WaitFor(1));
    EXPECT_EQ(done.results, std::vector<int32_t>{NAND_RESULT_NOSPACE});
    EXPECT_EQ(NANDClose(&file), NAND_RESULT_NOSPACE);
    EXPECT_EQ(Get("zav07.sav"), kOldSave);
    EXPECT_EQ(HomeNames(), std::vector<std::string>{"zav07.sav"});
}

TEST_F(NANDTest, OpenForWritingReportsWhyThePrivateCopyFailed)
{
    Put("zav08.sav", kOldSave);
    // Paired by index with the expected results below. The last entry fails a write during the
    // open itself, where the old contents are copied so that unwritten bytes survive.
    const std::pair<NANDHostCall, int> faults[] = {{NANDHostCall::Create, EACCES}, {NANDHostCall::Create, EROFS},
                                                   {NANDHostCall::Create, ENOSPC}, {NANDHostCall::Write, ENOSPC}};
    const int32_t expected[] = {NAND_RESULT_ACCESS, NAND_RESULT_ACCESS, NAND_RESULT_NOSPACE, NAND_RESULT_NOSPACE};
    for (size_t i = 0; i < std::size(faults); ++i)
    {
        NANDInjectHostError(faults[i].first, faults[i].second, 1);
        NANDFileInfo file;
        EXPECT_EQ(NANDOpen("zav08.sav", &file, NAND_ACCESS_RW), expected[i]) << i;
        EXPECT_EQ(file.impl, nullptr);
        EXPECT_EQ(HomeNames(), std::vector<std::string>{"zav08.sav"}) << i;
    }
    // Making a new file also creates something on the host, so a full disk is reported here and
    // not only at the first write.
    NANDInjectHostError(NANDHostCall::Create, ENOSPC, 1);
    EXPECT_EQ(NANDCreate("zav09.sav", 0, 0), NAND_RESULT_NOSPACE);
    EXPECT_EQ(Get("zav08.sav"), kOldSave);
}

TEST_F(NANDTest, InjectedCloseFailureStillDropsTheHandleAndItsCopy)
{
    Put("zav10.sav", "old");
    NANDFileInfo file;
    ASSERT_EQ(NANDOpen("zav10.sav", &file, NAND_ACCESS_WRITE), NAND_RESULT_OK);
    ASSERT_EQ(NANDWrite(&file, "new", 3), 3);
    // The caller cannot try the close again: the handle is gone despite the error, the private
    // copy with "new" is discarded and the old file stays.
    NANDInjectResult(NANDCall::Close, NAND_RESULT_UNKNOWN, 1);
    EXPECT_EQ(NANDClose(&file), NAND_RESULT_UNKNOWN);
    EXPECT_EQ(file.impl, nullptr);
    EXPECT_EQ(Get("zav10.sav"), "old");
    EXPECT_EQ(HomeNames(), std::vector<std::string>{"zav10.sav"});
}

TEST_F(NANDTest, InitReportsAFolderThatCannotBeCreatedOrWritten)
{
    ASSERT_EQ(NANDInit(), NAND_RESULT_OK);
    // NANDInit creates a file on the host even when the folder exists, so a read-only disk is
    // noticed at the start and not at the first save.
    NANDInjectHostError(NANDHostCall::Create, EROFS, 1);
    EXPECT_EQ(NANDInit(), NAND_RESULT_ACCESS);
    flash.Write("plain", "a file, not a folder");
    // A root beneath a plain file can never be created. Pointing back to the good folder
    // afterwards shows that the failure does not stick.
    NANDSetRoot((flash.Path() / "plain" / "nand").c_str());
    EXPECT_EQ(NANDInit(), NAND_RESULT_NOEXISTS);
    NANDSetRoot(flash.String().c_str());
    EXPECT_EQ(NANDInit(), NAND_RESULT_OK);
}

// A real full flash: a child process whose files may not grow past 20 KiB
// saves 24 KiB over a 16 KiB file. Its exit status carries what it saw.
TEST_F(NANDTest, SaveOverTheFileSizeLimitKeepsThePreviousFile)
{
    Put("zav11.sav", kOldSave);
    // The limit belongs to a process and, once its hard value is lowered, cannot be raised again
    // without privilege, so it is set in a child to spare the other tests.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // The process starts with the signal's default (ending it); the
        // stand-in's set-up turns it into a full flash.
        std::signal(SIGXFSZ, SIG_DFL);
        // 20480 bytes lies between the two saves: the private copy of the 16384 old bytes fits, so
        // the open works, but the 24576 new ones cross the limit inside the write.
        const rlimit limit = {20480, 20480};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(10);
        if (NANDInit() != NAND_RESULT_OK)
            _exit(14);
        NANDFileInfo file;
        if (NANDOpen("zav11.sav", &file, NAND_ACCESS_WRITE) != NAND_RESULT_OK)
            _exit(11);
        if (NANDWrite(&file, kNewSave.data(), static_cast<uint32_t>(kNewSave.size())) != NAND_RESULT_NOSPACE)
            _exit(12);
        if (NANDClose(&file) != NAND_RESULT_NOSPACE)
            _exit(13);
        // Every path of the child has to end in _exit. Returning would let it run the remaining
        // tests as a second process, and failed expectations in it would not reach the parent.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Fails if a signal ended the child, as the file size signal does when nothing handles it.
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10 setrlimit, 11 open, 12 write, 13 close, 14 init";
    EXPECT_EQ(Get("zav11.sav"), kOldSave);
    EXPECT_EQ(HomeNames(), std::vector<std::string>{"zav11.sav"});
}

TEST_F(NANDTest, CheckReportsWhatDoesNotFit)
{
    uint32_t answer = 0xFF;
    // Without a limit set, any request fits. The answer starts at 0xFF so that the 0 must have
    // been written by the call.
    ASSERT_EQ(NANDCheck(28, 7, &answer), NAND_RESULT_OK);
    EXPECT_EQ(answer, 0u);
    // An exact fit is still accepted. One more in the first number gives the space answer, one
    // more in the second the inode answer; the call's own result is separate from both.
    NANDSetFreeSpace(28, 7);
    NANDCheck(28, 7, &answer);
    EXPECT_EQ(answer, 0u);
    NANDCheck(29, 7, &answer);
    EXPECT_EQ(answer, NAND_CHECK_HOME_NO_SPACE);
    NANDCheck(1, 8, &answer);
    EXPECT_EQ(answer, NAND_CHECK_HOME_NO_INODES);
    NANDSetRoot(flash.String().c_str()); // a fresh start lifts the limits
    NANDCheck(29, 8, &answer);
    EXPECT_EQ(answer, 0u);
}

// Pins the layout as stored: 32 bytes of header, 2 texts of 32 two-byte characters (128), a
// picture of 24576 and up to 8 icons of 4608 each. So 160 + 24576 = 24736 without icons, 29344
// with one and 61600 with eight. A changed field or padding would make existing banners
// unreadable.
TEST(NANDBanner, SizesMatchTheRecordLayout)
{
    EXPECT_EQ(sizeof(NANDBanner), 61600u);
    EXPECT_EQ(NANDBannerSize(0), 24736u);
    EXPECT_EQ(NANDBannerSize(1), 29344u);
    EXPECT_EQ(NANDBannerSize(8), 61600u);
    EXPECT_EQ(offsetof(NANDBanner, flag), 4u);
    EXPECT_EQ(offsetof(NANDBanner, iconSpeed), 8u);
    EXPECT_EQ(offsetof(NANDBanner, comment), 32u);
    EXPECT_EQ(offsetof(NANDBanner, bannerTexture), 160u);
    EXPECT_EQ(offsetof(NANDBanner, iconTexture), 24736u);
}

TEST(NANDBanner, InitWritesSignatureFlagAndTextsBigEndian)
{
    auto banner = std::make_unique<NANDBanner>();
    // Fills the record with a nonzero pattern, so every zero found later was written by
    // NANDInitBanner.
    std::memset(banner.get(), 0xCD, sizeof(NANDBanner));
    const std::u16string longTitle(40, u'T');
    NANDInitBanner(banner.get(), 0x10, longTitle.c_str(), u"Sub\u00e9");

    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(banner.get());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 4), "BANR");
    EXPECT_EQ(NANDBannerGetSignature(banner.get()), NAND_BANNER_SIGNATURE);
    // The flag is 4 bytes at offset 4, so its lowest byte comes last, at 7.
    EXPECT_EQ(bytes[7], 0x10);
    EXPECT_EQ(NANDBannerGetFlag(banner.get()), 0x10u);
    // Index 31 is the last of the title's 32 places. A title this long has no terminating zero,
    // and a reader must stop at the count.
    EXPECT_EQ(NANDBannerGetCommentChar(banner.get(), 0, 31), u'T'); // cut at 32 characters
    EXPECT_EQ(bytes[32], 0x00);
    EXPECT_EQ(bytes[33], 'T');
    EXPECT_EQ(NANDBannerGetCommentChar(banner.get(), 1, 3), u'\u00e9');
    EXPECT_EQ(NANDBannerGetCommentChar(banner.get(), 1, 4), 0);
    // The second text starts at 32 + 32 * 2 = 96, and its character 3 lies 6 bytes further, high
    // byte first.
    EXPECT_EQ(bytes[96 + 6], 0x00);
    EXPECT_EQ(bytes[96 + 7], 0xE9);
    for (size_t i = 160; i < sizeof(NANDBanner); ++i)
        ASSERT_EQ(bytes[i], 0) << i; // pictures cleared

    // Each icon owns 2 bits of one 16-bit value: 3 + (2 << 2) + (1 << 14) = 0x400B, stored high
    // byte first.
    NANDBannerSetIconSpeed(banner.get(), 0, 3);
    NANDBannerSetIconSpeed(banner.get(), 1, 2);
    NANDBannerSetIconSpeed(banner.get(), 7, 1);
    EXPECT_EQ(bytes[8], 0x40); // icon 7 in bits 14-15
    EXPECT_EQ(bytes[9], 0x0B); // icon 1 = 2 in bits 2-3, icon 0 = 3 in bits 0-1
    EXPECT_EQ(NANDBannerGetIconSpeed(banner.get(), 1), 2u);
    EXPECT_EQ(NANDBannerGetIconSpeed(banner.get(), 2), 0u);
    // Setting 0 over 3 shows that the setter clears the old bits first and leaves icon 1 alone:
    // 0x0B becomes 0x08.
    NANDBannerSetIconSpeed(banner.get(), 0, 0);
    EXPECT_EQ(bytes[9], 0x08);
}

} // namespace
