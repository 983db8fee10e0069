/*
 * Builds archives with ArchiveBuilder, puts them on the test disc and opens them through the
 * DataFileSystem singleton. Entries are then looked up by path and read back, with the archive
 * left on disc, loaded at once or loaded in the background. Other tests feed it damaged headers
 * and tables, fill its slots, or make the background read or the memory request fail. Since the
 * open archives belong to the singleton, several tests check the open count to show that a refused
 * archive holds no slot.
 */
#include "Library/File/ArchiveFormat.h"
#include "Library/File/DataFile.h"
#include "Library/File/DataFileSystem.h"
#include "Library/File/FileSystem.h"
#include "tests/Library/File/FakeDiscFile.h"
#include "tests/Library/File/FileLayerFixture.h"
#include "tests/Support/ReportCapture.h"
#include "tools/Builders/ArchiveBuilder.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using DFS = DataFileSystem;

// Sizes the string to the entry's length and then shrinks it to what Read delivered, so a short
// read shows up as a shorter text. The file must not be null.
std::string ReadText(DataFile* f)
{
    std::string s(f->Length(), '\0');
    s.resize(f->Read(s.data(), static_cast<unsigned>(s.size())));
    return s;
}

// Shared helpers for the archive tests. Entry takes ownership of the file that the lookup returns,
// and gives null when the path is not found.
class Archives : public FileLayerTest
{
protected:
    DFS& dfs = DFS::Instance();

    std::unique_ptr<DataFile> Entry(const char* path, const char* mode = "rb")
    {
        return std::unique_ptr<DataFile>(dfs.OpenFromDataFile(path, mode));
    }
    std::string Text(const char* path)
    {
        auto f = Entry(path);
        // The marker keeps a missing entry apart from one that exists but is empty.
        return f ? ReadText(f.get()) : std::string("<missing>");
    }
};

TEST_F(Archives, WrongMagicIsRefusedAndUsesNoSlot)
{
    ScopedReportCapture reports;
    ArchiveBuilder builder;
    builder.AddText("a.txt", "a");
    auto bytes = builder.Build();
    bytes[3] = 0x01;
    PutOnDisc("bad.dat", bytes);
    EXPECT_FALSE(dfs.Open("bad.dat", DFS::OM_LEAVE, DFS::MH_DEFAULT));
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "Error while reading datafile header: bad.dat\n"));
    EXPECT_EQ(dfs.GetOpenCount(), 0u);
    EXPECT_FALSE(dfs.Open("missing.dat", DFS::OM_LEAVE, DFS::MH_DEFAULT));
    // 40 bytes cannot hold the header, whose fields reach at least to offset 0x34 plus four bytes,
    // that is 56.
    PutOnDisc("short.dat", std::string(40, 'x'));
    EXPECT_FALSE(dfs.Open("short.dat", DFS::OM_SYNC, DFS::MH_DEFAULT));
    EXPECT_EQ(dfs.GetOpenCount(), 0u);
}

TEST_F(Archives, DamagedTablesAreRefusedAtOpen)
{
    ArchiveBuilder builder;
    builder.AddText("dir/one.txt", "first entry");
    builder.AddText("dir/two.txt", "second entry");
    std::vector<unsigned char> good;
    ArchiveBuilder::Layout layout;
    // The layout reports where the tables ended up, so the cases below can aim at single fields
    // without fixed offsets for the records.
    ASSERT_TRUE(builder.Build(good, nullptr, &layout));
    const unsigned rec = layout.entryTableOffset;
    struct Case
    {
        const char* what;
        unsigned offset;
        uint32_t value;
    };
    // Each case overwrites one 32-bit value. Offsets below 0x40 lie in the header, and those from
    // rec on lie in the first entry record: hash at 0, directory offset at 4, data offset at 8,
    // and the two lengths at 12 and 16. A first hash of 0xFFFFFFFF breaks the ascending order, and
    // a second length of 5 matches neither entry, as their texts are 11 and 12 bytes long.
    const Case cases[] = {
        {"tables past the end", 0x34, 0x7FFFFFF0},
        {"entry table past the end", 0x2C, 0xFFFFFF00},
        {"stride too small", 0x30, 12},
        {"more entries than the table holds", 0x24, 3},
        {"directory offset outside the path table", rec + 4, layout.pathTableSize},
        {"data offset outside the data area", rec + 8, layout.dataLength},
        {"data length past the data area", rec + 12, layout.dataLength + 1},
        {"offset and length wrapping round", rec + 8, 0xFFFFFFF0},
        {"two lengths for a stored entry", rec + 16, 5},
        {"unsorted hashes", rec, 0xFFFFFFFF},
    };
    for (const Case& c : cases)
    {
        ScopedReportCapture reports;
        // A fresh copy for each case, so exactly one value is wrong at a time.
        std::vector<unsigned char> bad = good;
        ArchiveFormat::WriteU32(&bad[c.offset], c.value);
        PutOnDisc("bad.dat", bad);
        // Both modes are tried, because the checks must hold whether the archive stays on disc or
        // is loaded whole.
        for (auto mode : {DFS::OM_LEAVE, DFS::OM_SYNC})
            EXPECT_FALSE(dfs.Open("bad.dat", mode, DFS::MH_DEFAULT)) << c.what;
        EXPECT_TRUE(reports.Contains(ReportLevel::Error, "Error while reading datafile header: bad.dat")) << c.what;
        EXPECT_EQ(dfs.GetOpenCount(), 0u) << c.what;
    }
    std::vector<unsigned char> unterminated = good;
    // The name starts 24 bytes into the record and may run to the end of the stride. Filling all
    // of that leaves no zero byte to end it.
    std::fill(unterminated.begin() + rec + 24, unterminated.begin() + rec + layout.entryStride, 'n');
    PutOnDisc("bad.dat", unterminated);
    EXPECT_FALSE(dfs.Open("bad.dat", DFS::OM_LEAVE, DFS::MH_DEFAULT)) << "name without terminator";
    // The unpatched bytes do open, which shows that the refusals above come from the patches and
    // not from the archive itself.
    PutOnDisc("good.dat", good);
    EXPECT_TRUE(dfs.Open("good.dat", DFS::OM_LEAVE, DFS::MH_DEFAULT));
}

TEST_F(Archives, CollidingNamesAreBothFound)
{
    std::string a, b;
    MakeCollidingNames("data/", ".txt", a, b);
    ArchiveBuilder builder;
    builder.AddText(a, "A");
    builder.AddText(b, "B");
    builder.AddText("data/other.txt", "O");
    PutOnDisc("c.dat", builder.Build());
    ASSERT_TRUE(dfs.Open("c.dat", DFS::OM_LEAVE, DFS::MH_DEFAULT));
    // A lookup that settled for the first record with a matching hash would return the wrong text
    // for one of these two names, so the names themselves have to be compared.
    EXPECT_EQ(Text(a.c_str()), "A");
    EXPECT_EQ(Text(b.c_str()), "B");
    EXPECT_EQ(Text("data/other.txt"), "O");
}

TEST_F(Archives, LookupIgnoresCaseAndDelimiterKindButNotTheDirectory)
{
    ArchiveBuilder builder;
    builder.AddText("Data/Common/Settings/misc.txt", "misc");
    builder.AddText("top.txt", "top");
    PutOnDisc("a.dat", builder.Build());
    ASSERT_TRUE(dfs.Open("a.dat", DFS::OM_LEAVE, DFS::MH_DEFAULT));
    EXPECT_EQ(Text("DATA\\common/SETTINGS\\Misc.TXT"), "misc");
    EXPECT_EQ(Text("TOP.txt"), "top");
    // One letter differs and the length is the same, so comparing the directory's length or the
    // file name alone would wrongly find this entry.
    EXPECT_EQ(Entry("Data/Common/Settinxs/misc.txt"), nullptr) << "another directory of the same length";
    EXPECT_EQ(Entry("Data/Common/misc.txt"), nullptr);
    // A leading slash is not stripped; the path has to match as it was stored.
    EXPECT_EQ(Entry("/top.txt"), nullptr);
    EXPECT_EQ(Entry("top.txt", "wb"), nullptr) << "archives are read-only";
    // Starts at a number that is no open archive, so the 0 checked below must have been written by
    // Find.
    unsigned archive = 99;
    const int index = dfs.Find("top.txt", archive);
    ASSERT_GE(index, 0);
    EXPECT_EQ(archive, 0u);
    EXPECT_STREQ(dfs.GetInfo(archive).Entry(static_cast<unsigned>(index)).Name(), "top.txt");
}

TEST_F(Archives, FindWithNoArchiveOpenIsMinusOne)
{
    unsigned archive = 7;
    EXPECT_EQ(dfs.Find("anything", archive), -1);
    // On a miss the output argument keeps its old value, so callers have to test the returned
    // index first.
    EXPECT_EQ(archive, 7u);
}

TEST_F(Archives, CompressedEntryReadsInflatedOrRaw)
{
    const std::vector<unsigned char> content = Pattern(90000, 12);
    ArchiveBuilder builder;
    builder.Add("z/data.bin", content, true);
    PutOnDisc("z.dat", builder.Build());
    for (auto mode : {DFS::OM_LEAVE, DFS::OM_SYNC, DFS::OM_ASYNC})
    {
        ASSERT_TRUE(dfs.Open("z.dat", mode, DFS::MH_DEFAULT)) << mode;
        auto inflated = Entry("z/data.bin", "rb");
        ASSERT_TRUE(inflated);
        EXPECT_EQ(inflated->Length(), 90000u);
        // Larger than the entry, to show that the read stops at 90000 by itself.
        std::vector<unsigned char> out(100000);
        EXPECT_EQ(inflated->Read(out.data(), 100000), 90000u) << "exactly the length";
        EXPECT_EQ(inflated->Read(out.data(), 100000), 0u) << "then nothing";
        out.resize(90000);
        EXPECT_EQ(out, content);
        // "rc" hands out the stored bytes without inflating them, so Length() is the packed size
        // here, while "rb" above reported 90000.
        auto raw = Entry("z/data.bin", "rc");
        ASSERT_TRUE(raw);
        EXPECT_FALSE(raw->IsInflated());
        std::vector<unsigned char> stored(raw->Length());
        EXPECT_EQ(raw->Read(stored.data(), raw->Length()), raw->Length());
        EXPECT_EQ(stored, Deflated(content));
        // The flag chooses between the inflated length and the stored one.
        EXPECT_EQ(dfs.FileLength("z/data.bin", true), 90000u);
        EXPECT_EQ(dfs.FileLength("z/data.bin", false), raw->Length());
        // Both files are released before the archive they read from is closed.
        inflated.reset();
        raw.reset();
        EXPECT_TRUE(dfs.Close("z.dat"));
    }
}

TEST_F(Archives, InMemoryArchivesAreSearchedFirst)
{
    ArchiveBuilder onDisc, inMemory;
    onDisc.AddText("x.txt", "disc");
    inMemory.AddText("x.txt", "memory");
    PutOnDisc("disc.dat", onDisc.Build());
    PutOnDisc("memory.dat", inMemory.Build());
    // The disc archive is opened first, so a search in plain order of opening would return "disc".
    ASSERT_TRUE(dfs.Open("disc.dat", DFS::OM_LEAVE, DFS::MH_DEFAULT));
    ASSERT_TRUE(dfs.Open("memory.dat", DFS::OM_SYNC, DFS::MH_MEM2));
    EXPECT_EQ(Text("x.txt"), "memory");
    auto f = Entry("x.txt");
    EXPECT_TRUE(f->IsInMemory());
}

TEST_F(Archives, BackgroundArchiveEntryAtTheEndWaitsForItsBytes)
{
    ArchiveBuilder builder;
    // One megabyte of filler gives the background read enough to do that the small entry may not
    // have arrived when it is asked for.
    builder.Add("bulk.bin", std::vector<unsigned char>(1 << 20, 0xB1));
    builder.Add("zz/last.bin", Pattern(5000, 14));
    std::vector<unsigned char> bytes;
    ArchiveBuilder::Layout layout;
    ASSERT_TRUE(builder.Build(bytes, nullptr, &layout));
    PutOnDisc("async.dat", bytes);
    ASSERT_TRUE(dfs.Open("async.dat", DFS::OM_ASYNC, DFS::MH_MEM1));
    // Opened at once: the entry is only handed out when its bytes are in.
    auto f = Entry("zz/last.bin");
    ASSERT_TRUE(f);
    std::vector<unsigned char> out(5000);
    ASSERT_EQ(f->Read(out.data(), 5000), 5000u);
    EXPECT_EQ(out, Pattern(5000, 14));
    f.reset();
    EXPECT_TRUE(dfs.Close("async.dat"));
}

TEST_F(Archives, BackgroundArchiveWaitEndsWhenTheReadFails)
{
    // The drive holds the background read back, and it is cancelled: opening
    // an entry must give up with a report instead of waiting for ever. (If the
    // read got through before the cancel, the entry arrives intact instead.)
    ScopedReportCapture reports;
    ArchiveBuilder builder;
    builder.Add("bulk.bin", std::vector<unsigned char>(4 << 20, 0xB2));
    builder.Add("zz/last.bin", Pattern(100, 16));
    PutOnDisc("async.dat", builder.Build());
    ASSERT_TRUE(dfs.Open("async.dat", DFS::OM_ASYNC, DFS::MH_DEFAULT));
    DVDCancelAll();
    // Either outcome is accepted, since it depends on whether the read or the cancel came first.
    // What must not happen is a wait without end or an entry with wrong bytes.
    auto f = Entry("zz/last.bin");
    if (f)
    {
        std::vector<unsigned char> out(100);
        ASSERT_EQ(f->Read(out.data(), 100), 100u);
        EXPECT_EQ(out, Pattern(100, 16));
    }
    else
    {
        EXPECT_TRUE(reports.Contains(ReportLevel::Error, "ended before zz/last.bin arrived"));
    }
    f.reset();
    EXPECT_TRUE(dfs.Close("async.dat"));
}

TEST_F(Archives, ClosingTheFirstOfThreeLeavesTwo)
{
    // Each archive holds an entry of its own, so the lookups below show exactly which archives can
    // still be searched.
    for (const char* name : {"a", "b", "c"})
    {
        ArchiveBuilder builder;
        builder.AddText(std::string(name) + "/only.txt", name);
        PutOnDisc(std::string(name) + ".dat", builder.Build());
        ASSERT_TRUE(dfs.Open((std::string(name) + ".dat").c_str(), DFS::OM_SYNC, DFS::MH_DEFAULT));
    }
    EXPECT_TRUE(dfs.Close("a.dat"));
    EXPECT_EQ(dfs.GetOpenCount(), 2u);
    EXPECT_FALSE(dfs.IsOpen("a.dat"));
    EXPECT_EQ(Entry("a/only.txt"), nullptr);
    // The other two must remain reachable after the first one has gone, even if closing it moves
    // them to other slots.
    EXPECT_EQ(Text("b/only.txt"), "b");
    EXPECT_EQ(Text("c/only.txt"), "c");
    // Closing an archive that is no longer open returns false and leaves the rest alone.
    EXPECT_FALSE(dfs.Close("a.dat"));
    EXPECT_TRUE(dfs.Close("c.dat"));
    EXPECT_TRUE(dfs.Close("b.dat"));
    EXPECT_EQ(dfs.GetOpenCount(), 0u);
}

TEST_F(Archives, ASeventeenthArchiveIsRefused)
{
    ScopedReportCapture reports;
    ArchiveBuilder builder;
    builder.AddText("f.txt", "f");
    const auto bytes = builder.Build();
    // Seventeen files are written, n0 to n16, but the next loop opens only the first sixteen. The
    // last one is there to be refused for want of a slot and not because it is missing.
    for (int i = 0; i <= 16; ++i)
        PutOnDisc("n" + std::to_string(i) + ".dat", bytes);
    for (int i = 0; i < 16; ++i)
        ASSERT_TRUE(dfs.Open(("n" + std::to_string(i) + ".dat").c_str(), DFS::OM_LEAVE, DFS::MH_DEFAULT)) << i;
    EXPECT_FALSE(dfs.Open("n16.dat", DFS::OM_LEAVE, DFS::MH_DEFAULT));
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "all 16 archive slots are in use"));
    EXPECT_EQ(dfs.GetOpenCount(), 16u);
    // Exit releases all sixteen at once, without a Close for each.
    EXPECT_TRUE(dfs.Exit());
    EXPECT_EQ(dfs.GetOpenCount(), 0u);
}

TEST_F(Archives, StreamingMemoryWithoutResourceHeapsFailsTheOpenExceptForArchivesLeftOnDisc)
{
    ScopedReportCapture reports;
    ArchiveBuilder builder;
    builder.AddText("s.txt", "s");
    PutOnDisc("s.dat", builder.Build());
    EXPECT_FALSE(dfs.Open("s.dat", DFS::OM_ASYNC, DFS::MH_STREAMING));
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "no room in resource heap 0"));
    EXPECT_EQ(dfs.GetOpenCount(), 0u);
    // The same memory choice succeeds here, as an archive left on disc does not ask the streaming
    // heap for room.
    EXPECT_TRUE(dfs.Open("s.dat", DFS::OM_LEAVE, DFS::MH_STREAMING));
}

TEST_F(Archives, StoredEntryReadsAndEndsLikeAFile)
{
    ArchiveBuilder builder;
    builder.AddText("t/lines.txt", "one\r\ntwo\nthree");
    builder.AddText("t/next.txt", "NEXT");
    PutOnDisc("t.dat", builder.Build());
    ASSERT_TRUE(dfs.Open("t.dat", DFS::OM_LEAVE, DFS::MH_DEFAULT));
    auto f = Entry("t/lines.txt");
    char line[32];
    // Both line endings are removed from the result, the pair \r\n as well as the single \n, and
    // the last line needs none.
    EXPECT_STREQ(f->GetString(line, sizeof(line)), "one");
    EXPECT_STREQ(f->GetString(line, sizeof(line)), "two");
    EXPECT_STREQ(f->GetString(line, sizeof(line)), "three");
    EXPECT_TRUE(f->Eof());
    char all[64];
    f->Seek(0, File::SEEK_FROM_START);
    // The text is 3 + 2 + 3 + 1 + 5 = 14 bytes, counting the line ends. The request for 64 would
    // run into the neighbouring entry if the end were not enforced.
    EXPECT_EQ(f->Read(all, sizeof(all)), 14u) << "not a byte of the next entry";
    char buffer[8];
    // Returns the number of bytes copied, so 0 stands for an entry that was not found.
    EXPECT_EQ(dfs.OpenToMemory("t/next.txt", buffer, sizeof(buffer)), 4u);
    EXPECT_EQ(dfs.OpenToMemory("t/none.txt", buffer, sizeof(buffer)), 0u);
}

} // namespace
