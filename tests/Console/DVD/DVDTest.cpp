/*
 * Checks disc access against a real temporary folder: path lookup, direct and queued reads,
 * priorities, cancelling and drive errors. File bytes follow their offsets, so the data read tells
 * where it came from. To fix an order of events, tests set a drive error, queue reads while it
 * holds them, then set DVD_STATE_END to let them go. Results arrive through the callback into
 * Completions or by polling the file's state. Disc root, drive state, clock and the current
 * collector are shared by the whole process, so the fixture sets up what tests need and winds it
 * down afterwards.
 */
#include "Console/DVD/DVD.h"
#include "Console/OS/OS.h"

#include "tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace std::chrono_literals;

constexpr auto kBound = 30s; // every wait in these tests ends by then, on a loaded host too

// Bytes 0, 1, 2, ... so that any offset shows in the data.
std::string Counting(size_t size)
{
    std::string text(size, '\0');
    // The pattern repeats after 256 bytes: in the 300-byte file offset 256 holds 0 again and the
    // last byte, 299, holds 43.
    for (size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>(i & 0xFF);
    return text;
}

// True means the read has ended, not that it succeeded: cancelled and failed reads count too, so
// callers check the state or the bytes afterwards. False means the time ran out.
bool WaitUntilSettled(const DVDFileInfo& file)
{
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    for (;;)
    {
        const int32_t state = DVDGetFileInfoStatus(&file);
        if (state == DVD_STATE_END || state == DVD_STATE_CANCELED || state == DVD_STATE_FATAL_ERROR)
            return true;
        // Looked at after the state, so a read that has settled by the deadline still counts.
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(100us);
    }
}

// Declared after a test's files and buffers: ends every read before they go,
// so that a wait that fails does not leave a read to land on a dead frame.
struct CancelReadsAtExit
{
    // A failed ASSERT returns from the test body at once; the destructor runs on that path too.
    ~CancelReadsAtExit()
    {
        DVDSetDriveStatus(DVD_STATE_END);
        DVDCancelAll();
    }
};

// Collects read callbacks: the command block's user data names the read.
struct Completions
{
    std::mutex mutex;
    std::condition_variable changed;
    // Filled under the lock in the order the callbacks run, which is the order the priority and
    // cancel tests compare.
    std::vector<std::pair<int, int32_t>> seen; // (tag, result)

    // The callback is a plain function pointer and carries no object, so it finds its collector
    // here. This must point to a live one while a read using the callback can still finish.
    static Completions* current;
    static void Callback(int32_t result, DVDFileInfo* file)
    {
        std::lock_guard<std::mutex> lock(current->mutex);
        // The user data is a small integer stored in the pointer's bits, never an address to
        // follow.
        current->seen.emplace_back(static_cast<int>(reinterpret_cast<intptr_t>(file->cb.userData)), result);
        current->changed.notify_all();
    }
    bool WaitFor(size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate also covers callbacks that ran before the wait began. More than count
        // passes as well, so a test that needs an exact number checks the size itself.
        return changed.wait_for(lock, kBound, [&] { return seen.size() >= count; });
    }
};
Completions* Completions::current = nullptr;

class DVDTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        disc.Write("root/wii/Sfx/projects/ZAV_01.fev", Counting(300));
        disc.Write("root/data/small.bin", Counting(40));
        // Lies beside the disc root, not in it: the target for the paths that try to climb out.
        disc.Write("secret.txt", "outside the disc");
        DVDSetRoot((disc.Path() / "root").c_str());
        DVDSetDriveStatus(DVD_STATE_END);
        Completions::current = &completions;
    }
    void TearDown() override
    {
        // Reads are ended before the collector is unhooked, because cancelling runs callbacks that
        // go through it. The folder and the collector are members and are destroyed after this.
        DVDSetDriveStatus(DVD_STATE_END);
        DVDCancelAll();
        Completions::current = nullptr;
        // A test stopped halfway must not leave the next on its clock.
        OSHostSetVirtualClockOwner(false);
        OSSetVirtualClock(false);
    }

    TempFolder disc;
    Completions completions;
};

TEST_F(DVDTest, LooksUpEverySpellingOfAFileWithoutRegardToCaseOrSlash)
{
    const int32_t entrynum = DVDConvertPathToEntrynum("/wii/Sfx/projects/ZAV_01.fev");
    ASSERT_GE(entrynum, 0);
    for (const char* spelling : {"wii/sfx/projects/zav_01.fev", "\\WII\\SFX\\PROJECTS\\ZAV_01.FEV",
                                 "/wii\\sfx//projects/./Zav_01.Fev"})
        EXPECT_EQ(DVDConvertPathToEntrynum(spelling), entrynum) << spelling;

    DVDFileInfo file;
    ASSERT_TRUE(DVDOpen("wii/sfx/PROJECTS/zav_01.FEV", &file));
    EXPECT_EQ(file.length, 300u);
    unsigned char bytes[32] = {};
    // 32 bytes from offset 64: the pattern gives 64 first and 64 + 31 = 95 last.
    EXPECT_EQ(DVDRead(&file, bytes, 32, 64), 32);
    EXPECT_EQ(bytes[0], 64);
    EXPECT_EQ(bytes[31], 95);
    EXPECT_TRUE(DVDClose(&file));
    // A record closes once; closing it again reports failure.
    EXPECT_FALSE(DVDClose(&file));
}

TEST_F(DVDTest, TellsFoldersFromFilesAndMissingNames)
{
    const int32_t root = DVDConvertPathToEntrynum("/");
    ASSERT_GE(root, 0);
    EXPECT_TRUE(DVDEntrynumIsDirectory(root));
    EXPECT_TRUE(DVDEntrynumIsDirectory(DVDConvertPathToEntrynum("WII/sfx")));
    EXPECT_FALSE(DVDEntrynumIsDirectory(DVDConvertPathToEntrynum("data/small.bin")));
    EXPECT_EQ(DVDConvertPathToEntrynum("data/missing.bin"), -1);
    // A file in the middle of a path is not taken for a folder.
    EXPECT_EQ(DVDConvertPathToEntrynum("data/small.bin/more"), -1);
    EXPECT_EQ(DVDConvertPathToEntrynum(nullptr), -1);

    DVDFileInfo file;
    EXPECT_FALSE(DVDOpen("wii", &file)); // a folder is not opened
    EXPECT_FALSE(DVDOpen("data/missing.bin", &file));
    EXPECT_EQ(file.host, nullptr);
}

TEST_F(DVDTest, RefusesEveryPathThatLeavesTheDisc)
{
    namespace fs = std::filesystem;
    const fs::path root = disc.Path() / "root";
    // Points to the folder that holds the root, so outside/secret.txt names a real file that lies
    // off the disc.
    fs::create_directory_symlink(disc.Path(), root / "outside");
    fs::create_symlink(disc.Path() / "secret.txt", root / "secret-link.txt");
    fs::create_symlink("data/small.bin", root / "inside-link.bin"); // stays on the disc
    // Set again now that the links exist, so the lookups do not rest on the folder as it was
    // before.
    DVDSetRoot(root.c_str());

    const std::string hostSecret = (disc.Path() / "secret.txt").string();
    // "wii/../data/small.bin" would end on a file of the disc and is refused all the same: a step
    // up is not followed even where it stays inside. The last path is the host's own absolute one.
    for (const std::string& path :
         {std::string("../secret.txt"), std::string("/../secret.txt"), std::string("wii/../../secret.txt"),
          std::string("..\\secret.txt"), std::string("wii/../data/small.bin"),
          std::string("outside/secret.txt"), std::string("secret-link.txt"), hostSecret})
    {
        ::testing::internal::CaptureStderr();
        // Standard error is captured across both the lookup and the open, so the message may come
        // from either.
        EXPECT_EQ(DVDConvertPathToEntrynum(path.c_str()), -1) << path;
        DVDFileInfo file;
        EXPECT_FALSE(DVDOpen(path.c_str(), &file)) << path;
        const std::string said = ::testing::internal::GetCapturedStderr();
        // A link is named as one leading out; a path that climbs out is no file of the disc.
        const bool link = path == "outside/secret.txt" || path == "secret-link.txt";
        // Compares in both directions: the link message must appear for the two links and must be
        // absent for the other paths.
        EXPECT_EQ(said.find("DVD: '" + path + "' is a link leading outside the disc folder") != std::string::npos,
                  link)
            << path << ": " << said;
    }
    DVDFileInfo file;
    ASSERT_TRUE(DVDOpen("inside-link.bin", &file));
    // 40 is the length of the target, so the link was followed.
    EXPECT_EQ(file.length, 40u);
    DVDClose(&file);
}

TEST_F(DVDTest, AsyncReadCompletesWithTheBytesAndTheCount)
{
    DVDFileInfo file;
    ASSERT_TRUE(DVDOpen("/wii/Sfx/projects/ZAV_01.fev", &file));
    alignas(32) unsigned char bytes[64];
    std::memset(bytes, 0xAA, sizeof bytes);
    file.cb.userData = reinterpret_cast<void*>(intptr_t{7});
    CancelReadsAtExit cancelAtExit;
    ASSERT_TRUE(DVDReadAsyncPrio(&file, bytes, 64, 128, &Completions::Callback, 2));
    ASSERT_TRUE(completions.WaitFor(1));
    EXPECT_EQ(completions.seen[0], std::make_pair(7, int32_t{64}));
    EXPECT_EQ(DVDGetCommandBlockStatus(&file.cb), DVD_STATE_END);
    EXPECT_EQ(DVDGetTransferredSize(&file.cb), 64u);
    // Offsets 128 to 191 stay below 256, so the expected values do not wrap.
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(bytes[i], 128 + i) << i;

    // Without a callback the owner polls the block.
    ASSERT_TRUE(DVDReadAsyncPrio(&file, bytes, 32, 0, nullptr, 1));
    ASSERT_TRUE(WaitUntilSettled(file));
    EXPECT_EQ(DVDGetCommandBlockStatus(&file.cb), DVD_STATE_END);
    // The first read left 128 + 5 = 133 here, so 5 shows that the second one wrote the buffer.
    EXPECT_EQ(bytes[5], 5);
    EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_END);
    DVDClose(&file);
}

// A repeatable run's drive takes no time: the read is done when the call
// returns; a drive error still holds it in the queue.
TEST_F(DVDTest, WithAnOwnedVirtualClockAnIdleDriveReadsBeforeTheCallReturns)
{
    OSSetVirtualClock(true);
    OSHostSetVirtualClockOwner(true);
    DVDFileInfo file;
    ASSERT_TRUE(DVDOpen("data/small.bin", &file));
    unsigned char bytes[16] = {};
    file.cb.userData = reinterpret_cast<void*>(intptr_t{3});
    CancelReadsAtExit cancelAtExit;
    ASSERT_TRUE(DVDReadAsyncPrio(&file, bytes, 16, 4, &Completions::Callback, 2));
    EXPECT_EQ(DVDGetCommandBlockStatus(&file.cb), DVD_STATE_END);
    // There is no WaitFor before this on purpose: waiting would hide a callback that came late.
    ASSERT_EQ(completions.seen.size(), 1u) << "the callback ran before the call returned";
    EXPECT_EQ(completions.seen[0], std::make_pair(3, int32_t{16}));
    EXPECT_EQ(bytes[0], 4);

    ASSERT_TRUE(DVDSetDriveStatus(DVD_STATE_RETRY));
    ASSERT_TRUE(DVDReadAsyncPrio(&file, bytes, 16, 0, nullptr, 2));
    EXPECT_EQ(DVDGetCommandBlockStatus(&file.cb), DVD_STATE_RETRY);
    ASSERT_TRUE(DVDSetDriveStatus(DVD_STATE_END));
    ASSERT_TRUE(WaitUntilSettled(file));
    // The first read put 4 here, so 0 shows that the held read was served once the error was
    // cleared.
    EXPECT_EQ(bytes[0], 0);
    OSHostSetVirtualClockOwner(false);
    OSSetVirtualClock(false);
    DVDClose(&file);
}

TEST_F(DVDTest, ServesReadsByPriorityThenInOrderOfArrival)
{
    // The drive error holds the queue while it fills, so the order is fixed.
    ASSERT_TRUE(DVDSetDriveStatus(DVD_STATE_RETRY));
    // Priorities 1 and 2 occur twice, which lets the order of arrival decide between equals.
    const int32_t priorities[] = {3, 1, 2, 1, 0, 2};
    constexpr int kCount = 6;
    DVDFileInfo files[kCount];
    unsigned char buffers[kCount][32];
    CancelReadsAtExit cancelAtExit;
    for (int i = 0; i < kCount; ++i)
    {
        ASSERT_TRUE(DVDOpen("data/small.bin", &files[i]));
        files[i].cb.userData = reinterpret_cast<void*>(intptr_t{i});
        ASSERT_TRUE(DVDReadAsyncPrio(&files[i], buffers[i], 32, 0, &Completions::Callback, priorities[i]));
        EXPECT_EQ(DVDGetCommandBlockStatus(&files[i].cb), DVD_STATE_RETRY);
    }
    ASSERT_TRUE(DVDSetDriveStatus(DVD_STATE_END));
    ASSERT_TRUE(completions.WaitFor(kCount));
    std::vector<int> order;
    for (const auto& [tag, result] : completions.seen)
    {
        order.push_back(tag);
        EXPECT_EQ(result, 32);
    }
    // Lower numbers go first: priority 0 is tag 4, priority 1 tags 1 and 3, priority 2 tags 2 and
    // 5, priority 3 tag 0.
    EXPECT_EQ(order, (std::vector<int>{4, 1, 3, 2, 5, 0}));
    for (DVDFileInfo& file : files)
        DVDClose(&file);
}

TEST_F(DVDTest, DriveErrorStatesHoldReadsUntilCleared)
{
    for (const int32_t error :
         {DVD_STATE_FATAL_ERROR, DVD_STATE_NO_DISK, DVD_STATE_WRONG_DISK, DVD_STATE_RETRY})
    {
        DVDFileInfo file;
        ASSERT_TRUE(DVDOpen("data/small.bin", &file));
        ASSERT_TRUE(DVDSetDriveStatus(error));
        unsigned char bytes[32];
        std::memset(bytes, 0xAA, sizeof bytes);
        CancelReadsAtExit cancelAtExit;
        ASSERT_TRUE(DVDReadAsyncPrio(&file, bytes, 32, 0, nullptr, 2));
        // A read that was served would show END here; a held one shows the drive's error.
        std::this_thread::sleep_for(20ms);
        EXPECT_EQ(DVDGetDriveStatus(), error);
        EXPECT_EQ(DVDGetCommandBlockStatus(&file.cb), error);
        // The block itself is still waiting; the error that the status call returns is the
        // drive's, shown in its place.
        EXPECT_EQ(file.cb.state.load(), DVD_STATE_WAITING);
        EXPECT_EQ(bytes[1], 0xAA);

        ASSERT_TRUE(DVDSetDriveStatus(DVD_STATE_END));
        ASSERT_TRUE(WaitUntilSettled(file));
        EXPECT_EQ(DVDGetCommandBlockStatus(&file.cb), DVD_STATE_END) << error;
        // Byte 1 is tested because its value, 1, differs from both the 0xAA fill and a zeroed
        // buffer.
        EXPECT_EQ(bytes[1], 1);
        DVDClose(&file);
    }
    EXPECT_FALSE(DVDSetDriveStatus(3)); // not a state tests may set
    EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_END);
}

TEST_F(DVDTest, SynchronousReadWaitsOutADriveError)
{
    DVDFileInfo file;
    ASSERT_TRUE(DVDOpen("data/small.bin", &file));
    ASSERT_TRUE(DVDSetDriveStatus(DVD_STATE_NO_DISK));
    unsigned char bytes[32] = {};
    int32_t result = 0;
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::thread reader(
        [&]
        {
            // Reads without holding the mutex, since the main thread needs it for its timed wait
            // while this call is blocked.
            const int32_t got = DVDRead(&file, bytes, 32, 8);
            std::lock_guard<std::mutex> lock(mutex);
            result = got;
            finished = true;
            done.notify_all();
        });
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The wait has to time out: the read may not return while the drive reports no disc.
        EXPECT_FALSE(done.wait_for(lock, 20ms, [&] { return finished; }));
    }
    DVDSetDriveStatus(DVD_STATE_END);
    {
        std::unique_lock<std::mutex> lock(mutex);
        // EXPECT, not ASSERT: an early return would skip the join, and destroying a joinable
        // thread ends the process.
        EXPECT_TRUE(done.wait_for(lock, kBound, [&] { return finished; }));
    }
    reader.join();
    EXPECT_EQ(result, 32);
    EXPECT_EQ(bytes[0], 8);
    DVDClose(&file);
}

TEST_F(DVDTest, ReadPastTheEndIsZeroFilledAndCountedInFull)
{
    DVDFileInfo file;
    ASSERT_TRUE(DVDOpen("data/small.bin", &file));
    ASSERT_EQ(file.length, 40u);
    unsigned char bytes[64];
    std::memset(bytes, 0xAA, sizeof bytes);
    // The file has 40 bytes, so 0 to 39 come from it and the other 24 are zeros, yet the full 64
    // are reported.
    EXPECT_EQ(DVDRead(&file, bytes, 64, 0), 64);
    EXPECT_EQ(DVDGetTransferredSize(&file.cb), 64u);
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(bytes[i], i);
    for (int i = 40; i < 64; ++i)
        ASSERT_EQ(bytes[i], 0) << i;

    std::memset(bytes, 0xAA, sizeof bytes);
    EXPECT_EQ(DVDRead(&file, bytes, 32, 96), 32); // wholly beyond the end
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ(bytes[i], 0) << i;
    // The byte just after the 32 asked for keeps its fill: zeroing stops at the requested length.
    EXPECT_EQ(bytes[32], 0xAA);
    DVDClose(&file);
}

TEST_F(DVDTest, CancelAllAndCloseCancelQueuedReads)
{
    // With the drive in error no read can be served before it is cancelled.
    ASSERT_TRUE(DVDSetDriveStatus(DVD_STATE_NO_DISK));
    DVDFileInfo files[3];
    unsigned char bytes[3][32];
    std::memset(bytes, 0xAA, sizeof bytes);
    CancelReadsAtExit cancelAtExit;
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(DVDOpen("data/small.bin", &files[i]));
        files[i].cb.userData = reinterpret_cast<void*>(intptr_t{i});
        ASSERT_TRUE(DVDReadAsyncPrio(&files[i], bytes[i], 32, 0, &Completions::Callback, 2));
    }
    ASSERT_TRUE(DVDClose(&files[2])); // close cancels its own read
    EXPECT_EQ(DVDCancelAll(), 0);
    ASSERT_TRUE(completions.WaitFor(3));
    for (const auto& seen : completions.seen)
        EXPECT_EQ(seen.second, DVD_RESULT_CANCELED);
    // File 2 was closed before DVDCancelAll, so its callback comes first although it was queued
    // last.
    EXPECT_EQ(completions.seen[0].first, 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(DVDGetCommandBlockStatus(&files[i].cb), DVD_STATE_CANCELED);

    DVDSetDriveStatus(DVD_STATE_END);
    EXPECT_EQ(DVDRead(&files[0], bytes[0], 32, 0), 32); // the record is usable again
    EXPECT_EQ(bytes[1][0], 0xAA);                       // the cancelled read never wrote
    // Still three: the direct read above adds no callback, and no cancelled read reports twice.
    EXPECT_EQ(completions.seen.size(), 3u);
    DVDClose(&files[0]);
    DVDClose(&files[1]);
}

TEST_F(DVDTest, RefusesReadsThatCannotBeQueued)
{
    DVDFileInfo closed;
    unsigned char bytes[32];
    CancelReadsAtExit cancelAtExit;
    // The record was never opened. The queued form answers false, the direct form with an error
    // code in place of a byte count.
    EXPECT_FALSE(DVDReadAsyncPrio(&closed, bytes, 32, 0, nullptr, 2));
    EXPECT_EQ(DVDRead(&closed, bytes, 32, 0), DVD_RESULT_FATAL_ERROR);

    DVDFileInfo file;
    ASSERT_TRUE(DVDOpen("data/small.bin", &file));
    // -1 and 4 lie just outside the accepted priorities, 0 to 3.
    EXPECT_FALSE(DVDReadAsyncPrio(&file, bytes, 32, 0, nullptr, -1));
    EXPECT_FALSE(DVDReadAsyncPrio(&file, bytes, 32, 0, nullptr, 4));
    EXPECT_FALSE(DVDReadAsyncPrio(&file, nullptr, 32, 0, nullptr, 2));

    // One read at a time per record.
    DVDSetDriveStatus(DVD_STATE_RETRY);
    // The drive error keeps this read in the queue, so the record is certain to be busy when the
    // next call tries it.
    ASSERT_TRUE(DVDReadAsyncPrio(&file, bytes, 32, 0, nullptr, 2));
    EXPECT_FALSE(DVDReadAsyncPrio(&file, bytes, 32, 0, nullptr, 2));
    DVDSetDriveStatus(DVD_STATE_END);
    ASSERT_TRUE(WaitUntilSettled(file));
    // The refused second request left the first one undisturbed: it still ends normally.
    EXPECT_EQ(DVDGetCommandBlockStatus(&file.cb), DVD_STATE_END);
    DVDClose(&file);
}

} // namespace
