/*
 * Tests the archive builder in two ways: by reading header and record fields straight from the
 * bytes it makes, and by passing those bytes through ArchiveReader. The reader is tested in turn
 * with archives whose paths leave the target folder and with good archives damaged in one place.
 * Build's Layout gives the offsets that the byte checks start from, and TempFolder holds the files
 * of the tests that touch the disk.
 */
#include "tools/Builders/ArchiveBuilder.h"
#include "tools/Builders/ArchiveReader.h"

#include "Library/File/ArchiveFormat.h"
#include "tests/Support/TempFolder.h"
#include "Library/File/Filename.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace {

using ArchiveFormat::ReadU32;

std::vector<unsigned char> BytesOf(const std::string& s) { return {s.begin(), s.end()}; }

TEST(ArchiveBuilder, WritesHeaderTablesAndDataWhereTheReaderLooks)
{
    ArchiveBuilder builder;
    ASSERT_TRUE(builder.AddText("Data/Common/Settings/misc.txt", "hello"));
    ASSERT_TRUE(builder.AddText("top.txt", "at the top"));
    std::vector<unsigned char> bytes;
    ArchiveBuilder::Layout layout;
    ASSERT_TRUE(builder.Build(bytes, nullptr, &layout));

    EXPECT_EQ(ReadU32(&bytes[0x00]), 0xD2F17E00u);
    // Entry count at 0x24, entry table size in bytes at 0x2C, stride at 0x30 and path table size
    // at 0x34. Two records of 36 bytes make a table of 72.
    EXPECT_EQ(ReadU32(&bytes[0x24]), 2u);
    EXPECT_EQ(ReadU32(&bytes[0x30]), layout.entryStride);
    EXPECT_EQ(ReadU32(&bytes[0x2C]), 2 * layout.entryStride);
    EXPECT_EQ(ReadU32(&bytes[0x34]), layout.pathTableSize);
    // The longest name "misc.txt" needs 24 + 8 + 1 bytes, rounded to 4.
    EXPECT_EQ(layout.entryStride, 36u);
    // The 0x40 bytes of header, the path table and the entry table come first; the data follows
    // with no gap here.
    EXPECT_EQ(layout.dataStart, 0x40 + layout.pathTableSize + 2 * layout.entryStride);
    EXPECT_EQ(bytes.size(), layout.dataStart + layout.dataLength);

    // Path table: the empty top directory and the settings directory, written as given.
    const char* paths = reinterpret_cast<const char*>(&bytes[0x40]);
    EXPECT_STREQ(paths, "");
    // The empty directory takes up just its terminator, so the second string starts at offset 1.
    EXPECT_STREQ(paths + 1, "Data/Common/Settings/");

    // Records sorted by hash, each naming its directory, data and name.
    unsigned previous = 0;
    for (unsigned i = 0; i < 2; ++i)
    {
        const unsigned char* rec = &bytes[layout.entryTableOffset + i * layout.entryStride];
        const unsigned hash = ReadU32(rec);
        // Equal neighbours are allowed, because two different paths can have the same hash.
        EXPECT_GE(hash, previous);
        previous = hash;
        const std::string name(reinterpret_cast<const char*>(rec + 24));
        const std::string dir(paths + ReadU32(rec + 4));
        // The hash covers the directory and name joined, although the record stores only the name
        // and an offset into the path table.
        EXPECT_EQ(hash, Filename::CalcHash((dir + name).c_str()));
        const std::string content(reinterpret_cast<const char*>(&bytes[layout.dataStart + ReadU32(rec + 8)]),
                                  ReadU32(rec + 12));
        EXPECT_EQ(content, name == "misc.txt" ? "hello" : "at the top");
        EXPECT_EQ(ReadU32(rec + 16), ReadU32(rec + 12));
        EXPECT_EQ(ReadU32(rec + 20), 0u);
    }
}

TEST(ArchiveBuilder, PadsForBackgroundOpeningOnlyWhenAsked)
{
    for (bool padding : {true, false})
    {
        ArchiveBuilder::Options options;
        options.asyncPadding = padding;
        // Without gaps between entries the unpadded data length is the plain sum of the contents,
        // 3 + 7 = 10.
        options.dataAlignment = 1;
        ArchiveBuilder builder(options);
        builder.AddText("a/b.txt", "xyz");
        builder.AddText("a/c.txt", "1234567");
        std::vector<unsigned char> bytes;
        ArchiveBuilder::Layout layout;
        ASSERT_TRUE(builder.Build(bytes, nullptr, &layout));
        if (padding)
        {
            EXPECT_EQ(layout.dataStart % 32, 0u);
            EXPECT_EQ(layout.dataLength % 32, 0u);
        }
        else
        {
            EXPECT_EQ(layout.dataLength, 10u);
            EXPECT_EQ(layout.pathTableSize, 3u); // "a/" and its terminator
        }
    }
}

TEST(ArchiveBuilder, AlignsEveryEntryFromTheFileStart)
{
    ArchiveBuilder builder;
    // The sizes are 1, 14, 27, 40 and 53. None is a multiple of 32, so an entry placed directly
    // after another would be misaligned.
    for (int i = 0; i < 5; ++i)
        builder.AddText("d/f" + std::to_string(i), std::string(static_cast<size_t>(i * 13 + 1), 'q'));
    std::vector<unsigned char> bytes;
    ArchiveBuilder::Layout layout;
    ASSERT_TRUE(builder.Build(bytes, nullptr, &layout));
    ArchiveReader reader;
    ASSERT_TRUE(reader.Parse(bytes));
    // Data offsets count from the start of the data area, but the alignment holds for the position
    // in the file, so dataStart is added before the check.
    for (const auto& e : reader.Entries())
        EXPECT_EQ((layout.dataStart + e.dataOffset) % 32, 0u) << e.path;
}

TEST(ArchiveBuilder, CompressedEntriesRoundTripWithBothLengths)
{
    ArchiveBuilder builder;
    // A run of one letter shrinks far below 100 bytes, which makes the stored and unpacked lengths
    // easy to tell apart.
    const std::string text(5000, 'k');
    builder.AddText("data/k.txt", text, true);
    builder.AddText("data/plain.txt", "plain");
    const std::vector<unsigned char> bytes = builder.Build();
    ArchiveReader reader;
    std::string error;
    ASSERT_TRUE(reader.Parse(bytes, &error)) << error;
    ASSERT_EQ(reader.Entries().size(), 2u);
    for (const auto& e : reader.Entries())
    {
        std::vector<unsigned char> out;
        ASSERT_TRUE(reader.Extract(e, out, true, &error)) << error;
        if (e.path == "data/k.txt")
        {
            EXPECT_TRUE(e.IsCompressed());
            EXPECT_EQ(e.uncompressedLength, 5000u);
            EXPECT_LT(e.dataLength, 100u);
            EXPECT_EQ(out, BytesOf(text));
            std::vector<unsigned char> raw;
            // With false, Extract hands back the stored bytes without unpacking them, so the size
            // is dataLength and not 5000.
            ASSERT_TRUE(reader.Extract(e, raw, false));
            EXPECT_EQ(raw.size(), e.dataLength);
            EXPECT_EQ(raw[0], 0x78); // a zlib stream
        }
        else
        {
            EXPECT_FALSE(e.IsCompressed());
            EXPECT_EQ(out, BytesOf("plain"));
        }
    }
}

TEST(ArchiveBuilder, OutputDoesNotDependOnTheOrderOfAddition)
{
    ArchiveBuilder a, b;
    a.AddText("x/1.txt", "one");
    a.AddText("y/2.txt", "two", true);
    a.AddText("3.txt", "three");
    b.AddText("3.txt", "three");
    b.AddText("y/2.txt", "two", true);
    b.AddText("x/1.txt", "one");
    EXPECT_EQ(a.Build(), b.Build());
    // Build must not use up or change the builder: a second call gives the same bytes.
    EXPECT_EQ(a.Build(), a.Build());
}

TEST(ArchiveBuilder, RefusesDuplicatesAndNamelessPaths)
{
    ArchiveBuilder builder;
    EXPECT_TRUE(builder.AddText("Data/Levels/A.txt", "1"));
    // The same path as before once case and slash direction are ignored, so it counts as a
    // duplicate.
    EXPECT_FALSE(builder.AddText("data\\levels\\a.TXT", "2"));
    // A directory with no file name after the slash is refused just like an empty path.
    EXPECT_FALSE(builder.AddText("data/", "3"));
    EXPECT_FALSE(builder.AddText("", "4"));
    EXPECT_EQ(builder.EntryCount(), 1u);
}

TEST(ArchiveBuilder, ReportsAStrideTooSmallForAName)
{
    ArchiveBuilder::Options options;
    // A record is 24 bytes plus the name and its terminator. "abc" needs 24 + 3 + 1 = 28 and just
    // fits; "abcd" needs 29.
    options.entryStride = 28;
    ArchiveBuilder builder(options);
    builder.AddText("abc", "fits in 28");
    std::vector<unsigned char> bytes;
    std::string error;
    EXPECT_TRUE(builder.Build(bytes, &error));
    builder.AddText("abcd", "does not");
    EXPECT_FALSE(builder.Build(bytes, &error));
    EXPECT_NE(error.find("stride 28"), std::string::npos) << error;
}

TEST(ArchiveBuilder, CollidingNamesShareAHashAndBothAreStored)
{
    std::string a, b;
    // The checks below first make sure that the two names differ and really collide; otherwise the
    // rest of the test would prove nothing.
    MakeCollidingNames("data/", ".txt", a, b);
    EXPECT_NE(a, b);
    EXPECT_EQ(a.size(), b.size());
    EXPECT_EQ(Filename::CalcHash(a.c_str()), Filename::CalcHash(b.c_str()));
    ArchiveBuilder builder;
    builder.AddText(a, "A");
    builder.AddText(b, "B");
    const auto bytes = builder.Build();
    ArchiveReader reader;
    ASSERT_TRUE(reader.Parse(bytes));
    ASSERT_EQ(reader.Entries().size(), 2u);
    // Both entries survive with one hash, so a hash alone does not identify an entry.
    EXPECT_EQ(reader.Entries()[0].hash, reader.Entries()[1].hash);
}

TEST(ArchiveBuilder, PacksAFolderSortedWithPrefixAndExtractsItBack)
{
    TempFolder tmp;
    const auto src = tmp.Path() / "src";
    std::filesystem::create_directories(src / "Common" / "Settings");
    WriteHostFile((src / "top.txt").string(), BytesOf("top"));
    WriteHostFile((src / "Common" / "Settings" / "misc.txt").string(), BytesOf(std::string(3000, 'm')));
    WriteHostFile((src / "Common" / "tiny.bin").string(), BytesOf("t"));

    ArchiveBuilder builder;
    std::string error;
    // "data" is put in front of each packed path, and true asks for compression, which is kept
    // only where it makes the file smaller.
    ASSERT_TRUE(builder.AddFolder(src.string(), "data", true, &error)) << error;
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(builder.Build(bytes, &error)) << error;
    ArchiveReader reader;
    ASSERT_TRUE(reader.Parse(bytes, &error)) << error;
    // Keyed by path, so the comparison does not depend on the hash order of the entries.
    std::map<std::string, bool> compressed;
    for (const auto& e : reader.Entries())
        compressed[e.path] = e.IsCompressed();
    const std::map<std::string, bool> expected = {
        {"data/Common/Settings/misc.txt", true}, // compression pays
        {"data/Common/tiny.bin", false},         // it would not
        {"data/top.txt", false}};
    EXPECT_EQ(compressed, expected);

    ASSERT_TRUE(reader.ExtractAll((tmp.Path() / "out").string(), &error)) << error;
    std::vector<unsigned char> back;
    ASSERT_TRUE(ReadHostFile((tmp.Path() / "out" / "data" / "Common" / "Settings" / "misc.txt").string(), back));
    EXPECT_EQ(back, BytesOf(std::string(3000, 'm')));
}

TEST(ArchiveReader, RefusesToExtractOutsideTheFolder)
{
    TempFolder tmp;
    // A step up, an absolute path, a path that goes down one level and up two, and a step up
    // written with a backslash.
    for (const char* path : {"../escape.txt", "/abs.txt", "a/../../escape.txt", "..\\x.txt"})
    {
        ArchiveBuilder builder;
        builder.AddText("ok.txt", "fine");
        builder.AddText(path, "bad");
        const auto bytes = builder.Build();
        ArchiveReader reader;
        ASSERT_TRUE(reader.Parse(bytes));
        std::string error;
        EXPECT_FALSE(reader.ExtractAll((tmp.Path() / "out").string(), &error)) << path;
        // The harmless entry must be absent too: every path has to be checked before the first
        // file is written, whatever the order of the entries.
        EXPECT_FALSE(std::filesystem::exists(tmp.Path() / "out" / "ok.txt")) << "wrote before refusing";
    }
    // This is where "../escape.txt" would land when extracted into "out".
    EXPECT_FALSE(std::filesystem::exists(tmp.Path() / "escape.txt"));
}

TEST(ArchiveReader, RefusesDamagedArchives)
{
    ArchiveBuilder builder;
    builder.AddText("dir/name.txt", "content");
    std::vector<unsigned char> good;
    ArchiveBuilder::Layout layout;
    ASSERT_TRUE(builder.Build(good, nullptr, &layout));
    const unsigned rec = layout.entryTableOffset;
    struct Case
    {
        const char* what;
        unsigned offset;
        uint32_t value;
    };
    // Each case overwrites one 32-bit word in a copy of the good archive, so a single field is
    // wrong at a time. The archive has one entry, so a count of 2 already runs past its table, and
    // dataLength + 1 is one byte too many.
    const Case cases[] = {
        {"magic", 0x00, 0xD2F17E01u},
        {"entry count past the table", 0x24, 2},
        {"stride below a record", 0x30, 8},
        {"path table past the end", 0x34, 0x10000},
        {"directory offset outside the path table", rec + 4, 0x1000},
        {"data past the data area", rec + 12, layout.dataLength + 1},
        {"stored lengths that differ", rec + 16, 1},
    };
    for (const Case& c : cases)
    {
        std::vector<unsigned char> bad = good;
        ArchiveFormat::WriteU32(&bad[c.offset], c.value);
        ArchiveReader reader;
        std::string error;
        EXPECT_FALSE(reader.Parse(bad, &error)) << c.what;
    }
    std::vector<unsigned char> unterminated = good;
    // Fills the name field up to the end of the record, padding included, so that no zero byte is
    // left to end the name.
    std::fill(unterminated.begin() + rec + 24, unterminated.begin() + rec + layout.entryStride, 'n');
    ArchiveReader reader;
    EXPECT_FALSE(reader.Parse(unterminated)) << "name without terminator";
    // The untouched archive still parses, so the refusals above come from the damage and not from
    // the base.
    EXPECT_TRUE(reader.Parse(good));
}

} // namespace
