/*
 * Checks that a DataFile shows one archive entry as if it were a whole file, whether the entry is
 * stored, inflated while reading or held in memory. Most tests build an Entry, which lays the
 * entry's bytes between filler in a fake disc file, and then read through the DataFile its Open
 * returns. That DataFile keeps pointing at the fake disc inside the Entry, so the Entry has to be
 * declared first and outlive it.
 */
#include "Library/File/DataFile.h"

#include "Library/File/MemFile.h"
#include "tests/Support/ReportCapture.h"
#include "tests/Library/File/FakeDiscFile.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::vector<unsigned char> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// An archive-like disc file: 64 bytes of something else, then the entry, then more.
struct Entry
{
    // The order of these members matters: stored is built from content and disc from stored, and
    // C++ initialises members in the order they are declared.
    std::vector<unsigned char> content;
    std::vector<unsigned char> stored;
    bool compressed;
    FakeDiscFile disc;
    static constexpr unsigned OFFSET = 64;

    Entry(std::vector<unsigned char> c, bool compress)
        : content(std::move(c)), stored(compress ? Deflated(content) : content), compressed(compress),
          disc(Image(stored))
    {
    }
    static std::vector<unsigned char> Image(const std::vector<unsigned char>& stored)
    {
        // The filler before and after the entry differs from the test contents, so a wrong offset
        // shows up as H and a read running past the entry as T.
        std::vector<unsigned char> image(OFFSET, 'H');
        image.insert(image.end(), stored.begin(), stored.end());
        image.insert(image.end(), 200, 'T'); // the next entry
        return image;
    }
    DataFile* Open(bool inflate)
    {
        // The caller owns the result. The length passed after the stored size is the uncompressed
        // size only when inflating; otherwise a reader sees the stored bytes and both sizes are
        // equal.
        return new DataFile(&disc, false, false, OFFSET, static_cast<unsigned>(stored.size()),
                            inflate ? static_cast<unsigned>(content.size()) : static_cast<unsigned>(stored.size()),
                            compressed, inflate);
    }
};

TEST(DataFile, StoredReadPastTheEndReturnsOnlyTheRest)
{
    Entry e(Bytes("0123456789abcdefghijklmnopqrstuvwxyz0123"), false); // 40 bytes
    std::unique_ptr<DataFile> f(e.Open(false));
    unsigned char out[100];
    f->Seek(30, File::SEEK_FROM_START);
    // From offset 30 only 40 - 30 = 10 bytes are left, although the disc file itself goes on with
    // 200 more.
    EXPECT_EQ(f->Read(out, 100), 10u);
    EXPECT_EQ(std::string(out, out + 10), "uvwxyz0123");
    EXPECT_TRUE(f->Eof());
    EXPECT_EQ(f->Tell(), 40u);
    EXPECT_EQ(f->Read(out, 10), 0u);
    // A seek past the end stays at the end, and reads there deliver nothing.
    f->Seek(1000, File::SEEK_FROM_START);
    EXPECT_EQ(f->Tell(), 40u);
    EXPECT_EQ(f->Read(out, 64), 0u);
    EXPECT_EQ(f->Length(), 40u);
    EXPECT_EQ(f->GetAlignment(), 32u);
    EXPECT_EQ(f->Write(out, 4), 0u);
}

TEST(DataFile, StoredEntriesSeekTheirFileBeforeEachRead)
{
    Entry e(Bytes("first entry bytes"), false);
    std::unique_ptr<DataFile> f(e.Open(false));
    unsigned char out[5];
    ASSERT_EQ(f->Read(out, 5), 5u);
    e.disc.Seek(0, File::SEEK_FROM_START); // another entry of the archive moved the file
    // The disc file stands at 0 here instead of 64 + 5 = 69. Without a seek of its own the
    // DataFile would return five H bytes.
    ASSERT_EQ(f->Read(out, 5), 5u);
    EXPECT_EQ(std::string(out, out + 5), " entr");
}

TEST(DataFile, BackgroundReadIsTrimmedToTheEntry)
{
    Entry e(std::vector<unsigned char>(40, 'e'), false);
    std::unique_ptr<DataFile> f(e.Open(false));
    // The fake disc copies all 64 bytes asked for, 40 of the entry and 24 of the next one, so the
    // buffer needs room for the full request and not just for the entry.
    alignas(32) unsigned char out[64];
    ASSERT_TRUE(f->BeginRead(out, 64));
    EXPECT_EQ(f->EndRead(), 40u) << "the disc reports 64; the entry has 40";
    EXPECT_EQ(f->Tell(), 40u);
    EXPECT_TRUE(f->IsFinished());
}

TEST(DataFile, InflatedEntryReadsItsUncompressedBytes)
{
    Entry e(Pattern(70000), true);
    std::unique_ptr<DataFile> f(e.Open(true));
    EXPECT_TRUE(f->IsInflated());
    EXPECT_EQ(f->Length(), 70000u);
    std::vector<unsigned char> out(80000);
    // Asking for more than the entry holds makes the end of the compressed stream, not the
    // request, stop the read.
    EXPECT_EQ(f->Read(out.data(), 80000), 70000u);
    out.resize(70000);
    EXPECT_EQ(out, e.content);
    EXPECT_TRUE(f->Eof());
    EXPECT_EQ(f->Tell(), 70000u);
    EXPECT_FALSE(f->BeginRead(out.data(), 32)) << "inflated entries do not read in the background";
}

TEST(DataFile, SeekingBackInAnInflatedEntryWarnsAndRestarts)
{
    ScopedReportCapture reports;
    Entry e(Pattern(5000), true);
    std::unique_ptr<DataFile> f(e.Open(true));
    unsigned char out[100];
    ASSERT_EQ(f->Read(out, 100), 100u);
    f->Seek(1000, File::SEEK_FROM_START); // forward: skips
    EXPECT_EQ(reports.Count(), 0);
    EXPECT_EQ(f->Tell(), 1000u);
    f->Seek(0, File::SEEK_FROM_START);
    EXPECT_TRUE(reports.Contains(ReportLevel::Warning, "Seeking backwards in compressed file: slow\n"));
    EXPECT_EQ(f->Tell(), 0u);
    ASSERT_EQ(f->Read(out, 100), 100u);
    EXPECT_TRUE(std::equal(out, out + 100, e.content.begin()));
    // The position is 100 after the read above, so ten further is 110, counted in uncompressed
    // bytes.
    f->Seek(10, File::SEEK_FROM_CURRENT);
    ASSERT_EQ(f->Read(out, 1), 1u);
    EXPECT_EQ(out[0], e.content[110]);
    f->Seek(123, File::SEEK_FROM_END); // to the end; the offset is not used
    EXPECT_EQ(f->Tell(), 5000u);
    EXPECT_TRUE(f->Eof());
}

TEST(DataFile, InflatedGetStringKeepsTheFirstCharacterOfEachLine)
{
    struct Case
    {
        std::string text;
        // Expected result of repeated GetString calls. A \r\n or \n\r pair ends one line, while
        // the same character twice ends two. A line longer than three characters comes in pieces,
        // and one that fills the buffer exactly is not followed by an extra empty line.
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"ab\ncd\nef", {"ab", "cd", "ef"}},
        {"ab\r\ncd\r\nef\r\n", {"ab", "cd", "ef"}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\n\rb\r\rc", {"a", "b", "", "c"}},
        {"abcdefg\nh", {"abc", "def", "g", "h"}},
        {"abc\r\nd", {"abc", "d"}},
    };
    for (const Case& c : cases)
    {
        Entry e(Bytes(c.text), true);
        std::unique_ptr<DataFile> f(e.Open(true));
        std::vector<std::string> lines;
        char buffer[4]; // room for three characters
        // The guard ends the loop if Eof is never reported; the longest case needs four calls.
        for (int guard = 0; !f->Eof() && guard < 20; ++guard)
            lines.emplace_back(f->GetString(buffer, sizeof(buffer)));
        EXPECT_EQ(lines, c.lines) << c.text;
    }
}

TEST(DataFile, HeldByteCountsInTellAndReads)
{
    Entry e(Bytes("ab\ncd"), true);
    std::unique_ptr<DataFile> f(e.Open(true));
    char line[16];
    EXPECT_STREQ(f->GetString(line, sizeof(line)), "ab");
    EXPECT_EQ(f->Tell(), 3u) << "c was read ahead but not delivered";
    EXPECT_FALSE(f->Eof());
    char rest[8] = {};
    // The held c has to come first and d from the stream after it, so 1 + 1 = 2 bytes arrive.
    EXPECT_EQ(f->Read(rest, 8), 2u);
    EXPECT_STREQ(rest, "cd");
}

TEST(DataFile, EntryOverItsOwnMemFileOwnsAndClosesIt)
{
    std::vector<unsigned char> content = Bytes("in memory");
    auto* mem = new MemFile;
    mem->OpenMemory(content.data(), static_cast<int>(content.size()), nullptr);
    DataFile f(mem, true, true, 0, 9, 9, false, false);
    EXPECT_TRUE(f.IsInMemory());
    char out[16] = {};
    EXPECT_EQ(f.Read(out, 16), 9u);
    EXPECT_STREQ(out, "in memory");
    EXPECT_TRUE(f.Close()); // deletes the MemFile: the leak checker watches
    // The underlying file no longer exists after Close, so a read has to return 0 without reaching
    // for it.
    EXPECT_EQ(f.Read(out, 4), 0u);
}

TEST(DataFile, SharedDiscFileIsNotClosedByTheEntry)
{
    Entry e(Bytes("shared"), false);
    {
        // The inner scope lets both the explicit Close and the destructor run before the close
        // count is checked.
        std::unique_ptr<DataFile> f(e.Open(false));
        f->Close();
    }
    EXPECT_EQ(e.disc.closeCount, 0);
}

} // namespace
