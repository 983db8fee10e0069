/*
 * Builds packs with the writer tool and reads them back through PackFile, from memory and from the
 * test disc, then damages them to see that they are refused with a report. A pack is a 16-byte
 * header followed by a compressed stream; opening only attaches the data, and Decompress is where
 * the lengths in the header are tested against what is there.
 */
#include "Library/File/PackFile.h"

#include "Library/File/ArchiveFormat.h"
#include "tests/Library/File/FakeDiscFile.h"
#include "tests/Library/File/FileLayerFixture.h"
#include "tests/Support/ReportCapture.h"
#include "tools/Builders/PackFileWriter.h"

#include <gtest/gtest.h>

namespace {

class Packs : public FileLayerTest
{
};

TEST_F(Packs, RoundTripWithTheWriterFromMemory)
{
    const auto content = Pattern(70000, 21);
    const auto pack = BuildPackFile(content);
    PackFile p;
    // The pack is used where it lies, so the vector has to outlive every call on p.
    ASSERT_TRUE(p.OpenFromMemory(pack.data(), static_cast<unsigned>(pack.size())));
    const PackFile::Header h = p.GetHeader();
    EXPECT_EQ(h.magicWord, PackFileFormat::MAGIC);
    EXPECT_EQ(h.uncompressedLength, 70000u);
    EXPECT_EQ(h.compressedLength, pack.size() - 16);
    std::vector<unsigned char> out(h.uncompressedLength);
    ASSERT_TRUE(p.Decompress(out.data()));
    EXPECT_EQ(out, content);
    EXPECT_EQ(p.GetData(), pack.data()) << "used in place, not copied";
}

TEST_F(Packs, OpenFromFileSmallInPlaceLargeCopied)
{
    const auto small = Pattern(5000, 22);
    std::vector<unsigned char> large(600000);
    unsigned x = 5;
    // The top byte of a simple random sequence hardly compresses, which keeps this pack big enough
    // to differ from the small one.
    for (auto& b : large)
        b = static_cast<unsigned char>((x = x * 1664525u + 1013904223u) >> 24); // stays large packed
    PutOnDisc("anim/small.pak", BuildPackFile(small));
    PutOnDisc("anim/large.pak", BuildPackFile(large, 1));
    for (const auto& [path, content] : {std::make_pair("anim/small.pak", small), std::make_pair("anim/large.pak", large)})
    {
        PackFile p;
        ASSERT_TRUE(p.OpenFromFile(path)) << path;
        std::vector<unsigned char> out(p.GetHeader().uncompressedLength);
        ASSERT_TRUE(p.Decompress(out.data())) << path;
        EXPECT_EQ(out, content) << path;
        p.Close();
        EXPECT_EQ(p.GetData(), nullptr);
    }
    PackFile missing;
    EXPECT_FALSE(missing.OpenFromFile("anim/none.pak"));
}

TEST_F(Packs, DamagedPacksAreReportedNotOverrun)
{
    ScopedReportCapture reports;
    auto pack = BuildPackFile(Pattern(3000, 23));
    std::vector<unsigned char> out(3000);

    auto lying = pack;
    // Offset 12 holds the compressed length. The whole pack size is 16 more than the bytes behind
    // the header, so the claim runs past the end.
    ArchiveFormat::WriteU32(&lying[12], static_cast<uint32_t>(pack.size())); // past the end
    PackFile p;
    p.OpenFromMemory(lying.data(), static_cast<unsigned>(lying.size()));
    EXPECT_FALSE(p.Decompress(out.data()));

    auto cut = pack;
    cut.resize(pack.size() - 10);
    // The length is made to match the shortened pack, so the header is consistent and only the
    // stream itself, ending 10 bytes early, can give the damage away.
    ArchiveFormat::WriteU32(&cut[12], static_cast<uint32_t>(cut.size() - 16));
    p.OpenFromMemory(cut.data(), static_cast<unsigned>(cut.size()));
    EXPECT_FALSE(p.Decompress(out.data()));

    // Eight bytes cannot hold the 16-byte header, so the header reads as zeros instead of reaching
    // past the array.
    const unsigned char tiny[8] = {};
    p.OpenFromMemory(tiny, sizeof(tiny));
    EXPECT_FALSE(p.Decompress(out.data()));
    EXPECT_EQ(p.GetHeader().uncompressedLength, 0u);
    EXPECT_GE(reports.Count(ReportLevel::Error), 3);
}

TEST_F(Packs, ADamagedPackIsReportedWithItsNumbersAndClosingForgetsIt)
{
    ScopedReportCapture reports;
    const auto pack = BuildPackFile(Pattern(3000, 24));
    // One byte more than the content, because a pack below claims 3001 bytes and the buffer must
    // have room for whatever a header claims.
    std::vector<unsigned char> out(3001);
    PackFile p;

    auto lying = pack;
    ArchiveFormat::WriteU32(&lying[12], static_cast<uint32_t>(pack.size()));
    p.OpenFromMemory(lying.data(), static_cast<unsigned>(lying.size()));
    EXPECT_FALSE(p.Decompress(out.data()));
    const std::string past = "PackFile: compressed length " + std::to_string(pack.size()) +
                             " passes the end of the pack (" + std::to_string(pack.size() - 16) + " bytes)";
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, past.c_str())) << past;

    auto longer = pack; // claims one byte more than its stream holds
    ArchiveFormat::WriteU32(&longer[8], 3001);
    p.OpenFromMemory(longer.data(), static_cast<unsigned>(longer.size()));
    EXPECT_FALSE(p.Decompress(out.data()));
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "PackFile: the stream gives 3000 of 3001 bytes"));

    p.Close();
    EXPECT_EQ(p.GetData(), nullptr);
    EXPECT_EQ(p.GetSize(), 0u);
}

} // namespace
