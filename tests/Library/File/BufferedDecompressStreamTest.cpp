/*
 * Reads compressed data through BufferedDecompressStream and compares the result with the original
 * bytes. CompressedOnDisc packs the content and places it inside a FakeDiscFile, which logs its
 * reads as background or not. The tests thus check both what the caller receives and how the
 * stream fetches it. Others cover skipping, restarting, deletion during a read, and input that
 * ends too early.
 */
#include "Library/File/BufferedDecompressStream.h"

#include "Library/File/MemFile.h"
#include "tests/Support/ReportCapture.h"
#include "tests/Library/File/FakeDiscFile.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// `data` compressed and placed at `offset` in a disc file, with other bytes around it.
struct CompressedOnDisc
{
    std::vector<unsigned char> data;
    std::vector<unsigned char> packed;
    unsigned offset;
    std::unique_ptr<FakeDiscFile> disc;

    // Members are initialised in declaration order, so data is filled before packed is made from
    // it. Moving packed above data would compress an empty vector.
    CompressedOnDisc(std::vector<unsigned char> content, unsigned at, bool async = true, int level = 9)
        : data(std::move(content)), packed(Deflated(data, level)), offset(at)
    {
        // The filler bytes differ from each other, 0xEE before and 0xDD after. The 100 bytes
        // behind the data leave room for a read rounded up to 32, which overshoots by at most 31.
        std::vector<unsigned char> image(at, 0xEE);
        image.insert(image.end(), packed.begin(), packed.end());
        image.resize(image.size() + 100, 0xDD);
        disc = std::make_unique<FakeDiscFile>(image, async);
    }
    unsigned PackedSize() const { return static_cast<unsigned>(packed.size()); }
    unsigned Size() const { return static_cast<unsigned>(data.size()); }
};

TEST(BufferedDecompressStream, ReadingPastTheEndGivesExactlyTheLengthThenZero)
{
    for (bool async : {true, false})
    {
        CompressedOnDisc c(Pattern(5000), 64, async);
        BufferedDecompressStream stream(c.disc.get(), c.offset, c.PackedSize(), c.Size());
        std::vector<unsigned char> out(8000);
        // Asks for 8000 bytes of a 5000 byte entry; the count returned is what exists, not what
        // was asked for.
        EXPECT_EQ(stream.Read(out.data(), 8000), 5000u);
        out.resize(5000);
        EXPECT_EQ(out, c.data);
        EXPECT_EQ(stream.Read(out.data(), 100), 0u);
        EXPECT_TRUE(stream.IsAtEnd());
        EXPECT_EQ(stream.GetPosition(), 5000u);
    }
}

TEST(BufferedDecompressStream, SmallEntryTakesOneBackgroundReadRoundedTo32)
{
    CompressedOnDisc c(Pattern(20000), 96);
    // Makes sure the packed data fits into one 64 KB half, as the single read expected below
    // depends on it.
    ASSERT_LT(c.PackedSize(), 0x10000u);
    BufferedDecompressStream stream(c.disc.get(), c.offset, c.PackedSize(), c.Size());
    std::vector<unsigned char> out(c.Size());
    EXPECT_EQ(stream.Read(out.data(), c.Size()), c.Size());
    ASSERT_EQ(c.disc->reads.size(), 1u);
    EXPECT_TRUE(c.disc->reads[0].background);
    EXPECT_EQ(c.disc->reads[0].position, 96u);
    // Rounds up to a multiple of 32: 100 packed bytes would give 131 / 32 = 4, times 32 = 128.
    EXPECT_EQ(c.disc->reads[0].size, (c.PackedSize() + 31) / 32 * 32);
}

TEST(BufferedDecompressStream, LargeEntryReadsHalvesInTurn)
{
    // Barely compressible data, so the stored stream spans several 64 KB halves.
    std::vector<unsigned char> noise(300000);
    // A fixed seed gives the same noise in each run. The unsigned arithmetic wraps by definition,
    // and the top byte of each step is used.
    unsigned x = 7;
    for (auto& b : noise)
        b = static_cast<unsigned char>((x = x * 1664525u + 1013904223u) >> 24);
    CompressedOnDisc c(noise, 32, true, 1);
    // More than 262144 packed bytes need at least five reads of 64 KB, so both halves are refilled
    // more than once.
    ASSERT_GT(c.PackedSize(), 4 * 0x10000u);
    BufferedDecompressStream stream(c.disc.get(), c.offset, c.PackedSize(), c.Size());
    std::vector<unsigned char> out(c.Size());
    unsigned got = 0;
    while (got < c.Size())
    {
        // 10007 does not divide 65536, so the caller's requests and the buffer boundaries do not
        // line up.
        const unsigned n = stream.Read(out.data() + got, std::min(10007u, c.Size() - got));
        // A zero here would otherwise keep the loop going for ever.
        ASSERT_GT(n, 0u);
        got += n;
    }
    EXPECT_EQ(out, c.data);
    // Each read has to start where the one before it ended, which rules out gaps, overlaps and
    // repeats. Only the total is rounded up to 32.
    unsigned expectedPosition = c.offset;
    for (const auto& r : c.disc->reads)
    {
        EXPECT_TRUE(r.background);
        EXPECT_EQ(r.position, expectedPosition);
        EXPECT_LE(r.size, 0x10000u);
        expectedPosition += r.size;
    }
    EXPECT_EQ(expectedPosition, c.offset + (c.PackedSize() + 31) / 32 * 32);
}

TEST(BufferedDecompressStream, SynchronousSourceReads128KBAtATime)
{
    std::vector<unsigned char> noise(400000);
    unsigned x = 3;
    for (auto& b : noise)
        b = static_cast<unsigned char>((x = x * 1664525u + 1013904223u) >> 24);
    const std::vector<unsigned char> packed = Deflated(noise, 1);
    // OpenMemory gets a non-const copy, as packed is const. The copy is declared before the file
    // and the stream and so outlives both.
    std::vector<unsigned char> image = packed;
    MemFile mem;
    mem.OpenMemory(image.data(), static_cast<int>(image.size()), nullptr);
    BufferedDecompressStream stream(&mem, 0, static_cast<unsigned>(packed.size()), 400000);
    std::vector<unsigned char> out(400000);
    EXPECT_EQ(stream.Read(out.data(), 400000), 400000u);
    EXPECT_EQ(out, noise);
}

// Records the size of each read, to show how Skip steps.
class RecordingStream : public BufferedDecompressStream
{
public:
    using BufferedDecompressStream::BufferedDecompressStream;
    // Skip reaches this override through the virtual call, which is how its steps become visible.
    unsigned Read(void* dst, unsigned n) override
    {
        sizes.push_back(n);
        return BufferedDecompressStream::Read(dst, n);
    }
    std::vector<unsigned> sizes;
};

TEST(BufferedDecompressStream, SkipReadsIn65536ByteSteps)
{
    CompressedOnDisc c(Pattern(250000), 0);
    RecordingStream stream(c.disc.get(), c.offset, c.PackedSize(), c.Size());
    EXPECT_TRUE(stream.Skip(0));
    EXPECT_TRUE(stream.sizes.empty());
    // Neither building the stream nor skipping nothing touches the disc.
    EXPECT_TRUE(c.disc->reads.empty());
    EXPECT_TRUE(stream.Skip(200000));
    // Three full steps make 196608 bytes, and 200000 - 196608 leaves 3392 for the last.
    EXPECT_EQ(stream.sizes, (std::vector<unsigned>{65536, 65536, 65536, 3392}));
    EXPECT_EQ(stream.GetPosition(), 200000u);
    unsigned char next[4];
    // The qualified call goes past the override, so this read is not added to sizes.
    EXPECT_EQ(stream.BufferedDecompressStream::Read(next, 4), 4u);
    EXPECT_EQ(0, std::memcmp(next, c.data.data() + 200000, 4));
}

TEST(BufferedDecompressStream, RestartDeliversTheFirstBytesAgain)
{
    CompressedOnDisc c(Pattern(100000), 32);
    BufferedDecompressStream stream(c.disc.get(), c.offset, c.PackedSize(), c.Size());
    std::vector<unsigned char> out(70000);
    ASSERT_EQ(stream.Read(out.data(), 70000), 70000u);
    // 70000 bytes have been delivered by now, so the stream must drop its decompression state and
    // go back to the start of the packed data.
    stream.Restart();
    EXPECT_EQ(stream.GetPosition(), 0u);
    std::vector<unsigned char> again(100);
    ASSERT_EQ(stream.Read(again.data(), 100), 100u);
    EXPECT_TRUE(std::equal(again.begin(), again.end(), c.data.begin()));
}

TEST(BufferedDecompressStream, DeletingMidReadEndsTheBackgroundReadFirst)
{
    std::vector<unsigned char> noise(200000);
    unsigned x = 11;
    for (auto& b : noise)
        b = static_cast<unsigned char>((x = x * 1664525u + 1013904223u) >> 24);
    CompressedOnDisc c(noise, 0, true, 1);
    // Created with new so that the test picks the moment of destruction while the disc object
    // lives on and can be asked afterwards.
    auto* stream = new BufferedDecompressStream(c.disc.get(), c.offset, c.PackedSize(), c.Size());
    unsigned char some[1000];
    ASSERT_EQ(stream->Read(some, sizeof(some)), sizeof(some));
    ASSERT_TRUE(c.disc->pending) << "the next half is being read";
    delete stream;
    EXPECT_FALSE(c.disc->pending);
}

TEST(BufferedDecompressStream, StreamCutShortEndsWithAnErrorInsteadOfWaiting)
{
    ScopedReportCapture reports;
    for (bool async : {true, false})
    {
        CompressedOnDisc c(Pattern(50000), 0, async);
        const unsigned cut = c.PackedSize() / 2;
        // The stream is told the shortened packed length but the full unpacked size, so the input
        // runs out before the promised output is complete.
        BufferedDecompressStream stream(c.disc.get(), c.offset, cut, c.Size());
        std::vector<unsigned char> out(c.Size());
        const unsigned got = stream.Read(out.data(), c.Size());
        EXPECT_LT(got, c.Size());
        EXPECT_TRUE(stream.IsAtEnd());
        // After the failure a further read returns zero at once instead of asking for more input.
        EXPECT_EQ(stream.Read(out.data(), 10), 0u);
    }
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "compressed data is damaged (inflate"));
}

TEST(BufferedDecompressStream, EmptyStoredStreamReadsNothing)
{
    FakeDiscFile disc(std::vector<unsigned char>(64, 0));
    BufferedDecompressStream stream(&disc, 0, 0, 0);
    unsigned char out[8];
    EXPECT_EQ(stream.Read(out, 8), 0u);
}

TEST(BufferedDecompressStream, AFileEndingBeforeItsCompressedLengthStopsWithAShortReadReport)
{
    // A memory file delivers only the bytes it has (the disc would pad).
    CompressedOnDisc c(Pattern(50000), 0, false);
    // Here the stream is told the full packed length and the file itself holds only half of it,
    // unlike the cut stream above, where the given length was already short.
    const unsigned kept = c.PackedSize() / 2;
    std::vector<unsigned char> half(c.packed.begin(), c.packed.begin() + kept);
    MemFile file;
    ASSERT_TRUE(file.OpenMemory(half.data(), static_cast<int>(half.size()), nullptr));
    ScopedReportCapture reports;
    BufferedDecompressStream stream(&file, 0, c.PackedSize(), c.Size());
    std::vector<unsigned char> out(c.Size());
    const unsigned got = stream.Read(out.data(), c.Size());
    EXPECT_LT(got, c.Size());
    // What was unpacked before the input ran out is still correct data.
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + got, c.data.begin()));
    EXPECT_TRUE(stream.IsAtEnd());
    EXPECT_EQ(stream.Read(out.data(), 10), 0u);
    const std::string report = "BufferedDecompressStream: short read of compressed data (" + std::to_string(kept) +
                               " of " + std::to_string(c.PackedSize()) + ")";
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, report.c_str())) << report;
}

} // namespace
