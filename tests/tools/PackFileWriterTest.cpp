/*
 * Checks that BuildPackFile and ReadPackFile agree on a 16-byte header followed by zlib data, and
 * that the reader refuses packs whose header and contents disagree.
 */
#include "tools/Builders/PackFileWriter.h"

#include "Library/File/ArchiveFormat.h"

#include <gtest/gtest.h>

namespace {

using ArchiveFormat::ReadU32;

TEST(PackFileWriter, WritesTheHeaderBeforeOneZlibStream)
{
    const std::vector<unsigned char> data(1000, 'p');
    const std::vector<unsigned char> pack = BuildPackFile(data);
    ASSERT_GE(pack.size(), 16u);
    EXPECT_EQ(ReadU32(&pack[0]), PackFileFormat::MAGIC);
    EXPECT_EQ(ReadU32(&pack[4]), PackFileFormat::METHOD_ZLIB);
    EXPECT_EQ(ReadU32(&pack[8]), 1000u);
    EXPECT_EQ(ReadU32(&pack[12]), pack.size() - 16);
    // A zlib stream with a 32 KB deflate window starts with 0x78.
    EXPECT_EQ(pack[16], 0x78);

    std::vector<unsigned char> back;
    ASSERT_TRUE(ReadPackFile(pack, back));
    EXPECT_EQ(back, data);
}

TEST(PackFileWriter, EmptyDataMakesAValidPack)
{
    // Starts filled, so the test fails if the reader leaves old contents in place.
    std::vector<unsigned char> back{1, 2, 3};
    ASSERT_TRUE(ReadPackFile(BuildPackFile({}), back));
    EXPECT_TRUE(back.empty());
}

TEST(PackFileWriter, ReaderRefusesTruncatedOrLyingPacks)
{
    const std::vector<unsigned char> pack = BuildPackFile(std::vector<unsigned char>(500, 'q'));
    std::vector<unsigned char> out;
    std::string error;
    // Ten bytes cannot hold the header; the next pack lacks the last stream byte, and the third
    // claims 501 bytes where the stream unpacks to 500.
    EXPECT_FALSE(ReadPackFile(std::vector<unsigned char>(pack.begin(), pack.begin() + 10), out, &error));
    EXPECT_FALSE(ReadPackFile(std::vector<unsigned char>(pack.begin(), pack.end() - 1), out, &error));
    std::vector<unsigned char> longer = pack;
    ArchiveFormat::WriteU32(&longer[8], 501);
    EXPECT_FALSE(ReadPackFile(longer, out, &error));
}

} // namespace
