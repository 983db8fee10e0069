// The preload file cache: read-ahead in queue order, lookups that drop what
// was overtaken, the intervals of its buffer, compressed entries inflated as
// they arrive, and the edges (full queue, full interval table, clearing while
// a read runs).
#include "Library/File/FileBuffer.h"

#include "Console/DVD/DVD.h"
#include "Library/File/DataFileSystem.h"
#include "Library/File/FileSystem.h"
#include "tests/Library/File/FileLayerFixture.h"
#include "tests/Library/Streaming/StreamingTestSupport.h"
#include "tests/Support/ReportCapture.h"
#include "tools/Builders/ArchiveBuilder.h"
#include "tools/Builders/ArchiveReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

// Reaches the interval table, which read-aheads alone cannot fill (at most 32
// files are active, so at most 65 intervals could ever be asked for).
struct FileBufferTestAccess
{
    static int Alloc(FileBuffer& cache, unsigned n)
    {
        // AllocInterval and FreeInterval are called directly here, so the lock is taken around
        // them. The result is the index of the interval in the table, or -1 when no free interval
        // is large enough.
        ScopedLock<CriticalSection> guard(cache.lock);
        return cache.AllocInterval(n);
    }
    static void Free(FileBuffer& cache, unsigned char* data)
    {
        ScopedLock<CriticalSection> guard(cache.lock);
        cache.FreeInterval(data);
    }
    // Returns a copy made under the lock, so the caller can look at it after the lock is released
    // and the table has changed.
    static FileBuffer::Interval At(FileBuffer& cache, int index)
    {
        ScopedLock<CriticalSection> guard(cache.lock);
        return cache.intervals[index];
    }
};

namespace
{

class FileBufferTest : public FileLayerTest
{
protected:
    void TearDown() override
    {
        // The cache is a single instance shared by all tests, so each one has to leave it shut
        // down. This happens before the base fixture takes down what lies beneath it. A test may
        // have called Exit already, so a second call has to be harmless.
        Cache().Exit();
        FileLayerTest::TearDown();
    }

    static FileBuffer& Cache() { return FileBuffer::Instance(); }

    void Put(const std::string& name, unsigned size, unsigned char seed)
    {
        // The content follows from size and seed alone, so a test can compute the expected bytes
        // again instead of keeping them.
        PutOnDisc(name, StreamingTest::Pattern(size, seed));
    }

    // Keeps the cache going until the condition holds (bounded).
    bool UpdateUntil(const std::function<bool()>& condition)
    {
        // The cache is updated before each check, so the condition sees the newest state. The
        // result is false if the condition never came true in time, which is why callers assert
        // it.
        return StreamingTest::WaitUntil(
            [&]
            {
                Cache().Update();
                return condition();
            });
    }
    bool AllRead(unsigned active)
    {
        // The count is the exact number of files the cache should hold, not the number added.
        // Files still waiting for room do not count, so this can succeed while names remain in the
        // queue.
        return UpdateUntil([&] { return Cache().GetActiveCount() == active && !Cache().IsFileBusy(); });
    }

    static std::vector<unsigned char> ReadAll(File* file)
    {
        std::vector<unsigned char> out(file->Length());
        // The vector is cut to the count really delivered, so a short read shows up as a
        // difference in size when it is compared.
        out.resize(file->Read(out.data(), static_cast<unsigned>(out.size())));
        return out;
    }
};

} // namespace

TEST_F(FileBufferTest, AskingForTheSecondOfThreeReadAheadFilesDeletesTheFirstAndKeepsTheThird)
{
    Put("a.bin", 10000, 1);
    Put("b.bin", 20000, 2);
    Put("c.bin", 30000, 3);
    Cache().Init(0x80000);
    Cache().Add("a.bin");
    Cache().Add("b.bin");
    Cache().Add("c.bin");
    ASSERT_TRUE(AllRead(3));
    EXPECT_EQ(Cache().GetQueueCount(), 0u);

    // Files are expected to be requested in the order they were added, so a request for b means
    // that a was passed over, while c may still be wanted.
    FileBufferFile* b = Cache().GetFile("b.bin");
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(Cache().IsActive("a.bin"));
    EXPECT_TRUE(Cache().IsActive("c.bin"));
    EXPECT_EQ(b->Length(), 20000u);
    EXPECT_EQ(ReadAll(b), StreamingTest::Pattern(20000, 2));
    // Handed out once: a second request does not get the same view again.
    EXPECT_EQ(Cache().GetFile("b.bin"), nullptr);
    FileSystem::Instance().Close(b);
    EXPECT_FALSE(Cache().IsActive("b.bin"));
    EXPECT_EQ(Cache().GetActiveCount(), 1u);
    // Only c still takes space: its 30000 bytes rounded up to a multiple of 32 are 938 * 32 =
    // 30016.
    EXPECT_EQ(Cache().GetFreeBytes(), 0x80000u - 30016u);
}

TEST_F(FileBufferTest, ARequestForAQueuedFileNotYetReadDropsTheQueueUpToItAndMisses)
{
    Put("a.bin", 300000, 1);
    Put("b.bin", 300000, 2);
    Put("c.bin", 1000, 3);
    Cache().Init(0x80000);
    Cache().Add("a.bin");
    Cache().Add("b.bin"); // no room while a is held
    Cache().Add("c.bin");
    ASSERT_TRUE(AllRead(1));
    // After a, 524288 - 300000 = 224288 bytes are free. That is too little for b but plenty for c,
    // which waits all the same because the queue is read strictly in order.
    EXPECT_EQ(Cache().GetQueueCount(), 2u);

    EXPECT_EQ(Cache().GetFile("b.bin"), nullptr);
    EXPECT_EQ(Cache().GetQueueCount(), 1u);
    EXPECT_TRUE(Cache().IsQueued("c.bin"));
    EXPECT_FALSE(Cache().IsActive("a.bin")); // read ahead for nothing: discarded
    EXPECT_EQ(Cache().GetFreeBytes(), 0x80000u);
    // The file system reads b from the disc.
    std::vector<unsigned char> out(300000);
    EXPECT_EQ(FileSystem::Instance().OpenToMemory("b.bin", out.data(), 300000), 300000u);
    EXPECT_EQ(out, StreamingTest::Pattern(300000, 2));
    // With b out of the queue and a discarded, c is at the head and gets its turn. Reading b from
    // the disc in between must not have dropped it.
    ASSERT_TRUE(AllRead(1));
    EXPECT_TRUE(Cache().IsActive("c.bin"));
}

TEST_F(FileBufferTest, NamesAreQueuedInLowerCaseAndAMixedCaseRequestNeverHits)
{
    Put("Data/Model.bin", 5000, 4);
    Cache().Init(0x80000);
    Cache().Add("Data/Model.bin");
    ASSERT_TRUE(AllRead(1));
    EXPECT_TRUE(Cache().IsActive("data/model.bin"));
    // The name is compared as given, so the upper-case letters make this a miss. A miss on an
    // unknown name must leave the files already read ahead alone, which the next line checks.
    EXPECT_EQ(Cache().GetFile("Data/Model.bin"), nullptr);
    EXPECT_TRUE(Cache().IsActive("data/model.bin"));
    FileBufferFile* hit = Cache().GetFile("data/model.bin");
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(ReadAll(hit), StreamingTest::Pattern(5000, 4));
    FileSystem::Instance().Close(hit);
}

TEST_F(FileBufferTest, WithThreeFilesOf200KBIn512KBTheThirdWaitsUntilOneIsClosed)
{
    for (int i = 0; i < 3; ++i)
        Put("f" + std::to_string(i) + ".bin", 200 * 1024, static_cast<unsigned char>(i));
    Cache().Init(512 * 1024);
    for (int i = 0; i < 3; ++i)
        Cache().Add(("f" + std::to_string(i) + ".bin").c_str());
    // Two files take 409600 of the 524288 bytes, and the 114688 left are too few for a third of
    // 204800.
    ASSERT_TRUE(AllRead(2));
    EXPECT_TRUE(Cache().IsQueued("f2.bin"));
    FileBufferFile* first = Cache().GetFile("f0.bin");
    ASSERT_NE(first, nullptr);
    Cache().Update();
    EXPECT_TRUE(Cache().IsQueued("f2.bin")); // still held by its reader
    FileSystem::Instance().Close(first);     // frees its space and starts the next read
    ASSERT_TRUE(AllRead(2));
    EXPECT_TRUE(Cache().IsActive("f2.bin"));
    EXPECT_EQ(Cache().GetQueueCount(), 0u);
}

TEST_F(FileBufferTest, ARestBelow1024BytesStaysWithTheFileALargerOneBecomesFree)
{
    struct Case
    {
        unsigned rest;
        unsigned expectedIntervals;
        unsigned expectedLength;
    };
    for (const Case& c : {Case{1000, 1, 8192 + 1000}, Case{2000, 2, 8192}})
    {
        SCOPED_TRACE(c.rest);
        Put("r.bin", 8192, 5);
        // The buffer is larger than the file by just the rest. With 1000 the file keeps all 9192
        // bytes as one interval and nothing is free; with 2000 the interval is split into 8192
        // used and 2000 free bytes.
        Cache().Init(8192 + c.rest);
        Cache().Add("r.bin");
        ASSERT_TRUE(AllRead(1));
        EXPECT_EQ(Cache().GetIntervalCount(), c.expectedIntervals);
        EXPECT_EQ(Cache().GetIntervalLength("r.bin"), c.expectedLength);
        EXPECT_EQ(Cache().GetFreeBytes(), 8192 + c.rest - c.expectedLength);
        // The next case needs a buffer of another size, so the cache is shut down before it is
        // initialised again.
        Cache().Exit();
    }
}

TEST_F(FileBufferTest, RemovingTheSecondOfFourQueuedNamesKeepsTheOthersInOrder)
{
    Put("big.bin", 300000, 1);
    for (const char* name : {"q1.bin", "q2.bin", "q3.bin", "q4.bin"})
        Put(name, 300000, 2);
    Cache().Init(0x80000);
    Cache().Add("big.bin");
    // big.bin leaves 224288 bytes, fewer than the 300000 of q1, so none of the four names added
    // next can leave the queue while the test inspects it.
    ASSERT_TRUE(AllRead(1));
    for (const char* name : {"q1.bin", "q2.bin", "q3.bin", "q4.bin"})
        Cache().Add(name);
    Cache().Remove("q2.bin");
    ASSERT_EQ(Cache().GetQueueCount(), 3u);
    EXPECT_STREQ(Cache().GetQueuedName(0).c_str(), "q1.bin");
    EXPECT_STREQ(Cache().GetQueuedName(1).c_str(), "q3.bin");
    EXPECT_STREQ(Cache().GetQueuedName(2).c_str(), "q4.bin");
    Cache().Remove("q1.bin"); // the head
    EXPECT_STREQ(Cache().GetQueuedName(0).c_str(), "q3.bin");
    EXPECT_EQ(Cache().GetQueueCount(), 2u);
}

TEST_F(FileBufferTest, RemovingFromAQueueThatWrapsAroundTheRingKeepsTheOthersInOrder)
{
    Put("big.bin", 0x80000, 1); // holds the whole buffer: nothing else is read ahead
    Put("q.bin", 1000, 2);
    std::vector<std::string> names;
    for (int i = 0; i < 70; ++i)
    {
        names.push_back("n" + std::to_string(100 + i) + ".bin");
        Put(names.back(), 1000 + i, 3);
    }
    Cache().Init(0x80000);
    Cache().Add("big.bin");
    ASSERT_TRUE(AllRead(1));
    // Walk the head of the ring near its end.
    for (unsigned i = 0; i < FileBuffer::QUEUE_SIZE - 20; ++i)
    {
        Cache().Add("q.bin");
        Cache().Remove("q.bin");
    }
    ASSERT_EQ(Cache().GetQueueCount(), 0u);
    // The head now stands about 20 slots before the end of the ring, so the first names fill those
    // slots and the other 50 or so continue at its start.
    for (const std::string& name : names)
        Cache().Add(name.c_str());
    ASSERT_EQ(Cache().GetQueueCount(), 70u);
    // One name near the head and one near the tail are removed, so entries have to close up on
    // both sides of the wrap.
    Cache().Remove(names[1].c_str());
    Cache().Remove(names[68].c_str());
    // Index 68 is erased before index 1, since erasing the lower one first would shift the higher
    // one.
    names.erase(names.begin() + 68);
    names.erase(names.begin() + 1);
    ASSERT_EQ(Cache().GetQueueCount(), 68u);
    for (unsigned i = 0; i < 68; ++i)
        EXPECT_STREQ(Cache().GetQueuedName(i).c_str(), names[i].c_str()) << i;
}

TEST_F(FileBufferTest, FilesThatDoNotExistOrDoNotFitAreNotQueuedAndAFullQueueRefuses)
{
    ScopedReportCapture reports;
    Put("big.bin", 300000, 1);
    Put("q.bin", 300000, 2);
    // One byte more than the whole buffer, so it could not fit even if the cache were empty.
    Put("huge.bin", 0x80001, 3);
    Cache().Init(0x80000);
    Cache().Add("missing.bin");
    Cache().Add("huge.bin");
    EXPECT_EQ(Cache().GetQueueCount(), 0u);
    Cache().Add("big.bin");
    ASSERT_TRUE(AllRead(1));
    for (unsigned i = 0; i < FileBuffer::QUEUE_SIZE; ++i)
        Cache().Add("q.bin");
    // The ring holds at most QUEUE_SIZE - 1 names, so the last of these requests is refused with a
    // warning. Repeated requests for one name are not merged; each takes a slot of its own.
    EXPECT_EQ(Cache().GetQueueCount(), FileBuffer::QUEUE_SIZE - 1);
    EXPECT_TRUE(reports.Contains(ReportLevel::Warning, "the queue is full"));
}

TEST_F(FileBufferTest, WhenTheIntervalTableIsFullAnIntervalIsTakenWhole)
{
    // Room for exactly 64 intervals of 4096 bytes, which is also as many as the table can hold.
    Cache().Init(64 * 4096);
    FileBuffer& cache = Cache();
    // 63 splits fill the table: 63 used intervals of 4 KB and the rest.
    for (int i = 0; i < 63; ++i)
        ASSERT_EQ(FileBufferTestAccess::Alloc(cache, 4096), i);
    EXPECT_EQ(cache.GetIntervalCount(), 64u);
    // The rest is 4096 bytes; 2048 would leave 2048, enough to split.
    EXPECT_EQ(FileBufferTestAccess::Alloc(cache, 2048), 63);
    EXPECT_EQ(cache.GetIntervalCount(), 64u);
    EXPECT_EQ(FileBufferTestAccess::At(cache, 63).length, 4096u);
    // Every interval is in use now, so even the smallest request fails.
    EXPECT_EQ(FileBufferTestAccess::Alloc(cache, 32), -1);
    // Freeing joins neighbours again.
    for (int i = 63; i >= 0; --i)
        FileBufferTestAccess::Free(cache, FileBufferTestAccess::At(cache, i).data);
    // The loop frees from the highest index down because each join removes the entry behind the
    // freed one and leaves the lower indices as they were. Going up, the joins would shift the
    // entries still to be freed.
    EXPECT_EQ(cache.GetIntervalCount(), 1u);
    EXPECT_EQ(cache.GetFreeBytes(), 64u * 4096);
}

TEST_F(FileBufferTest, AStoredFileReadsAtMostItsOwnLength)
{
    Put("odd.bin", 1000, 6); // the disc delivers 1024
    Cache().Init(0x80000);
    Cache().Add("odd.bin");
    ASSERT_TRUE(AllRead(1));
    FileBufferFile* f = Cache().GetFile("odd.bin");
    ASSERT_NE(f, nullptr);
    // The filler shows whether anything is written behind the 1000 bytes of the file.
    std::vector<unsigned char> out(4096, 0xEE);
    EXPECT_EQ(f->Read(out.data(), 4096), 1000u);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 1000, StreamingTest::Pattern(1000, 6).begin()));
    // The 24 bytes of padding that came from the disc must not reach the reader.
    EXPECT_EQ(out[1000], 0xEE);
    FileSystem::Instance().Close(f);
}

TEST_F(FileBufferTest, TheFileSystemServesAReadAheadFileFromTheCacheAndInflatesCompressedEntries)
{
    ArchiveBuilder builder;
    // Three kinds of source follow: a compressed archive entry, a stored archive entry and a loose
    // file on the disc.
    ASSERT_TRUE(builder.Add("Data/packed.bin", StreamingTest::Pattern(100000, 7), true));
    ASSERT_TRUE(builder.Add("Data/plain.bin", StreamingTest::Pattern(3000, 8), false));
    PutOnDisc("a.dat", builder.Build());
    ASSERT_TRUE(
        DataFileSystem::Instance().Open("a.dat", DataFileSystem::OM_LEAVE, DataFileSystem::MH_DEFAULT));
    Put("disc.bin", 7000, 9);
    Cache().Init(0x80000);
    Cache().Add("data/packed.bin");
    Cache().Add("data/plain.bin");
    Cache().Add("disc.bin");
    ASSERT_TRUE(AllRead(3));
    // Gone from the disc: only the cache can deliver it now.
    std::filesystem::remove(disc.Path() / "disc.bin");
    DVDSetRoot(disc.String().c_str());

    FileSystem& fs = FileSystem::Instance();
    std::vector<unsigned char> packed(100000);
    EXPECT_EQ(fs.OpenToMemory("data/packed.bin", packed.data(), 100000), 100000u);
    EXPECT_EQ(packed, StreamingTest::Pattern(100000, 7));
    std::vector<unsigned char> plain(3000);
    EXPECT_EQ(fs.OpenToMemory("data/plain.bin", plain.data(), 3000), 3000u);
    EXPECT_EQ(plain, StreamingTest::Pattern(3000, 8));
    std::vector<unsigned char> fromDisc(7000);
    EXPECT_EQ(fs.OpenToMemory("disc.bin", fromDisc.data(), 7000), 7000u);
    EXPECT_EQ(fromDisc, StreamingTest::Pattern(7000, 9));
    // OpenToMemory opens, reads and closes in one call, so all three files have left the cache and
    // their space has come back.
    EXPECT_EQ(Cache().GetActiveCount(), 0u);
    EXPECT_EQ(Cache().GetFreeBytes(), 0x80000u);
}

TEST_F(FileBufferTest, AnEntryStoredAsZlibInflatesThroughTheCacheEvenWhenNotShorter)
{
    // Other tools compress whatever they are told: here the zlib stream is
    // not shorter than the content.
    std::vector<unsigned char> noise(40);
    // A fixed seed gives the same bytes on each run, and random bytes leave zlib nothing to
    // shorten.
    std::mt19937 random(31);
    for (unsigned char& byte : noise)
        byte = static_cast<unsigned char>(random());
    struct Case
    {
        const char* path;
        std::vector<unsigned char> content;
    };
    const Case cases[] = {{"data/one.bin", {0x5A}}, {"data/noise.bin", noise}};
    ArchiveBuilder builder;
    for (const Case& c : cases)
        ASSERT_TRUE(builder.Add(c.path, c.content, true));
    PutOnDisc("z.dat", builder.Build());
    DataFileSystem& archives = DataFileSystem::Instance();
    ASSERT_TRUE(archives.Open("z.dat", DataFileSystem::OM_LEAVE, DataFileSystem::MH_DEFAULT));
    Cache().Init(0x80000);
    FileSystem& fs = FileSystem::Instance();

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        const unsigned length = static_cast<unsigned>(c.content.size());
        // Makes sure the case is the intended one: the header and checksum of a zlib stream take 6
        // bytes by themselves, so a single byte of content has to grow. Whether an entry is
        // compressed can therefore not be told from its stored size being smaller.
        ASSERT_GE(archives.FileLength(c.path, false), length);
        std::vector<unsigned char> direct(length);
        // Read straight from the archive while the cache is still empty, as the reference for both
        // ways through the cache below.
        ASSERT_EQ(archives.OpenToMemory(c.path, direct.data(), length), length);
        ASSERT_EQ(direct, c.content);

        // Through the cache, as opened (small compressed files are copied)...
        Cache().Add(c.path);
        ASSERT_TRUE(AllRead(1));
        File* file = fs.Open(c.path, "rb");
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(ReadAll(file), direct);
        fs.Close(file);
        EXPECT_EQ(Cache().GetActiveCount(), 0u); // served by the cache

        // ...and as read into memory.
        Cache().Add(c.path);
        ASSERT_TRUE(AllRead(1));
        std::vector<unsigned char> cached(length);
        EXPECT_EQ(fs.OpenToMemory(c.path, cached.data(), length), length);
        EXPECT_EQ(cached, direct);
        EXPECT_EQ(Cache().GetActiveCount(), 0u);
    }
}

TEST_F(FileBufferTest, ADamagedCompressedEntryIsNamedWhenItIsInflated)
{
    ArchiveBuilder builder;
    ASSERT_TRUE(builder.AddText("data/broken.txt", std::string(300, 'b'), true));
    std::vector<unsigned char> bytes = builder.Build();
    ArchiveReader reader;
    ASSERT_TRUE(reader.Parse(bytes));
    ASSERT_EQ(reader.Entries().size(), 1u);
    // This is the first byte of the entry's zlib stream. Its low four bits name the compression
    // method and have to be 8 for deflate, so a zero is rejected at once.
    bytes[reader.DataStart() + reader.Entries()[0].dataOffset] = 0x00; // no zlib header any more
    PutOnDisc("z.dat", bytes);
    ASSERT_TRUE(DataFileSystem::Instance().Open("z.dat", DataFileSystem::OM_LEAVE, DataFileSystem::MH_DEFAULT));
    Cache().Init(0x80000);
    Cache().Add("data/broken.txt");
    // Reading ahead succeeds in spite of the damage; the file still counts as active.
    ASSERT_TRUE(AllRead(1));

    // Capturing starts only after the read-ahead, so the messages checked below have to come from
    // opening the file.
    ScopedReportCapture reports;
    FileSystem& fs = FileSystem::Instance();
    File* file = fs.Open("data/broken.txt", "rb");
    // The damage does not make Open return null. A caller gets a file it has to close, and learns
    // of the failure only from the reports.
    ASSERT_NE(file, nullptr);
    fs.Close(file);
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "FileBufferFile: data/broken.txt: compressed data is damaged"));
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "FileSystem: data/broken.txt: short read"));
}

TEST_F(FileBufferTest, ACompressedEntryCanBeReadBeforeItsBackgroundReadHasEnded)
{
    ArchiveBuilder builder;
    ASSERT_TRUE(builder.Add("Data/slow.bin", StreamingTest::Pattern(200000, 3), true));
    PutOnDisc("s.dat", builder.Build());
    ASSERT_TRUE(
        DataFileSystem::Instance().Open("s.dat", DataFileSystem::OM_LEAVE, DataFileSystem::MH_DEFAULT));
    Cache().Init(0x80000);
    // The drive holds every read: the entry is requested before its bytes come.
    DVDSetDriveStatus(DVD_STATE_NO_DISK);
    Cache().Add("data/slow.bin");
    // Add has started the read by itself, since no Update was called in between.
    ASSERT_TRUE(Cache().IsActive("data/slow.bin"));
    FileBufferFile* f = Cache().GetFile("data/slow.bin");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->IsCompressed());
    std::vector<unsigned char> out(200000);
    unsigned got = 0;
    // Read has to block until the background read is done. It runs on a second thread so that this
    // one stays free to bring the drive back.
    std::thread reader([&] { got = f->Read(out.data(), 200000); });
    // Gives the reader time to get into Read while the drive is still held. Should it start later,
    // the result is the same but the waiting is not exercised.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    DVDSetDriveStatus(DVD_STATE_END);
    // The thread writes got and out without a lock, so they may be looked at only after the join.
    reader.join();
    EXPECT_EQ(got, 200000u);
    EXPECT_EQ(out, StreamingTest::Pattern(200000, 3));
    FileSystem::Instance().Close(f);
}

TEST_F(FileBufferTest, ClearWaitsForTheRunningReadBeforeItsSpaceIsUsedAgain)
{
    Put("held.bin", 100000, 1);
    Cache().Init(0x80000);
    // The read stays queued while the drive reports an error; waiting for it
    // on the main thread shows the error screen until the drive is back.
    DVDSetDriveStatus(DVD_STATE_NO_DISK);
    // This has to be arranged before Clear, which blocks this thread: once the error screen has
    // been rendered twice, the drive is brought back and the wait can end.
    WhenThen([] { return Rendered(FatalErrorScreen::ERROR_DVD_NO_DISC) >= 2; },
             [] { DVDSetDriveStatus(DVD_STATE_END); });
    Cache().Add("held.bin");
    ASSERT_TRUE(Cache().IsActive("held.bin"));
    Cache().Clear();
    // Clear returned only after the drive came back and the read ended.
    const int32_t driveAfterClear = DVDGetDriveStatus();
    Finish();
    EXPECT_EQ(driveAfterClear, DVD_STATE_END);
    EXPECT_GE(Rendered(FatalErrorScreen::ERROR_DVD_NO_DISC), 2u);
    EXPECT_EQ(Cache().GetActiveCount(), 0u);
    EXPECT_EQ(Cache().GetFreeBytes(), 0x80000u);
}
