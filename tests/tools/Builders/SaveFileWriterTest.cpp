/*
 * Builds a save file with one profile and one object, has Describe turn it back into text, and
 * then damages copies of it to see that Describe names the fault. A second test builds banner
 * pictures from text and checks the size of their texel data through the TPL calls.
 */
#include "tools/Builders/SaveFileWriter.h"
#include "tools/Builders/TplText.h"

#include "Console/GX/TPL.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(SaveFileWriter, DescribesAWholeProfileAndNamesWhatIsWrongWithADamagedOne)
{
    SaveFileWriter writer;
    writer.Profile(SaveFileWriter::ProfileText(true, 7, 3, 1, 2, 3, 0.5f));
    writer.Object(SaveFileWriter::ObjectText("SaveGame", "Thing", "Thing", "Stick1", {"\"Value\" 5"}));
    const std::vector<unsigned char> file = writer.Build();
    ASSERT_EQ(file.size(), 81888u);
    std::string text;
    std::string error;
    ASSERT_TRUE(SaveFileWriter::Describe(file, text, error)) << error;
    // Searching backwards from position 0 can match only at the start, so this tests a prefix. The
    // profile is record 0 and is not counted among the object records, hence 1 for two records.
    EXPECT_EQ(text.rfind("check word 0, object records 1\n-- record 0 (", 0), 0u) << text;
    EXPECT_NE(text.find("\"Level\" 3\n"), std::string::npos);
    EXPECT_NE(text.find("-- record 1 ("), std::string::npos);

    // A count of 2 makes Describe look for a record 2 after the profile and the one object, where
    // the stream has ended. Byte 81887 is the last of the 81888, well past the stream, so it has
    // to be zero.
    const struct
    {
        const char* what;
        void (*spoil)(SaveFileWriter&);
        const char* says;
    } cases[] = {
        {"word 0", [](SaveFileWriter& w) { w.word0 = 1; }, "the check word is not 0"},
        {"N", [](SaveFileWriter& w) { w.count = 2; }, "record 2: the stream ends before its header"},
        {"L", [](SaveFileWriter& w) { w.records[1].length = 9000; }, "record 1: check word 0, length 9000"},
        {"tail", [](SaveFileWriter& w) { w.flipByte = 81887; }, "bytes after the stream are not zero"},
    };
    for (const auto& c : cases)
    {
        // Damage goes into a fresh copy, so the faults do not add up and the error belongs to one
        // case.
        SaveFileWriter spoiled = writer;
        c.spoil(spoiled);
        EXPECT_FALSE(SaveFileWriter::Describe(spoiled.Build(), text, error)) << c.what;
        EXPECT_EQ(error, c.says) << c.what;
    }
    EXPECT_FALSE(SaveFileWriter::Describe(std::vector<unsigned char>(100), text, error));
}

TEST(SaveFileWriter, TheBannerPicturesHaveTheSizesTheBannerTakes)
{
    // Both sizes come to two bytes a texel: 192 * 64 * 2 = 24576 and 48 * 48 * 2 = 4608.
    const std::pair<const char*, uint32_t> pictures[] = {{"size 192 64\nfill 1E3C78FF\n", 24576},
                                                         {"size 48 48\nrect 8 8 32 32 F0E6C8FF\n", 4608}};
    for (const auto& [text, bytes] : pictures)
    {
        std::vector<uint8_t> file;
        std::vector<std::string> errors;
        ASSERT_TRUE(BuildTplFromText(text, "banner.txt", file, errors));
        TPLPalette palette;
        ASSERT_TRUE(TPLBind(&palette, file.data(), static_cast<uint32_t>(file.size())));
        ASSERT_NE(TPLGet(&palette, 0), nullptr);
        EXPECT_EQ(TPLGet(&palette, 0)->textureHeader->dataSize, bytes) << text;
    }
    std::vector<uint8_t> file;
    std::vector<std::string> errors;
    EXPECT_FALSE(BuildTplFromText("fill 00000000\n", "bad.txt", file, errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "bad.txt:1: size must come first");
}

} // namespace
