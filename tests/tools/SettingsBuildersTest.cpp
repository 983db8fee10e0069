/*
 * Checks three writers against exact output: BinXmlCompiler, KeyFileWriter and BnsWriter. The
 * first two results are also loaded by the library's own readers, BinaryXml and Settings, so
 * writer and reader are held to the same format.
 */
#include "tools/Builders/BinXmlCompiler.h"
#include "tools/Builders/BnsWriter.h"
#include "tools/Builders/KeyFileWriter.h"

#include "Library/Util/Settings.h"
#include "Library/Xml/BinaryXml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<unsigned char>;

TEST(BinXmlCompiler, LaysOutHeadersAttributesChildrenAndTexts)
{
    Bytes bytes;
    ASSERT_TRUE(BinXmlCompiler::CompileText("<r k='v'><a/><b/></r>", bytes));
    // Text offsets count from the start of their own node: the first child begins at 16, so its
    // name offset 12 leads to byte 28. The second child starts at 16 + 22 = 38.
    const Bytes expected = {
        // root: name at 31, value at 33, 2 children, 1 attribute, no sibling
        0,
        31,
        0,
        33,
        0,
        2,
        0,
        1,
        0,
        0,
        0,
        0,
        0,
        34,
        0,
        36, // attribute k = v
        // first child at 16, right after the attribute entries; a leaf keeps its
        // texts right after its header; the next sibling is 22 bytes on
        0,
        12,
        0,
        14,
        0,
        0,
        0,
        0,
        0,
        22,
        0,
        0,
        'a',
        0,
        0,
        // the root's texts follow its first child
        'r',
        0,
        0,
        'k',
        0,
        'v',
        0,
        // second child at 38
        0,
        12,
        0,
        14,
        0,
        0,
        0,
        0,
        0,
        0,
        0,
        0,
        'b',
        0,
        0,
    };
    EXPECT_EQ(bytes, expected);
    BinaryXml document;
    ASSERT_TRUE(document.ReadFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size())));
    const BinaryXmlNode root = document.GetRoot();
    EXPECT_STREQ(root.GetAttributeValue("k", ""), "v");
    EXPECT_STREQ(root.GetChild(1).GetNodeName(), "b");
}

TEST(BinXmlCompiler, RefusesAnEmptyDocument)
{
    Bytes bytes;
    std::string error;
    EXPECT_FALSE(BinXmlCompiler::CompileText("no elements here", bytes, &error));
    EXPECT_EQ(error, "no element");
}

TEST(KeyFileWriter, WritesLinesTheSettingsReaderReadsBack)
{
    KeyFileWriter writer;
    writer.Comment("font description")
        .Key("size", 12)
        .BeginSection("Chars")
        .Key("A", std::vector<std::string>{"1", "2"})
        .EndSection();
    EXPECT_EQ(writer.GetText(), "# font description\r\nsize 12\r\nSECTION Chars\r\nA 1 2\r\nENDSECTION\r\n");
    Settings settings;
    settings.LoadFromText(writer.GetText().c_str());
    EXPECT_EQ(settings.GetFloat("size", nullptr), 12.0f);
    // The lookup uses lower case for names written as A and Chars, so it has to ignore case.
    EXPECT_TRUE(settings.HasLine("a", "chars"));
    // Text after # must not count as a key.
    EXPECT_FALSE(settings.HasLine("font", nullptr));
}

TEST(BnsWriter, WritesThePoolEvenWithoutRecords)
{
    BnsWriter writer;
    writer.AddPoolString("Alpha");
    // The 6 is the five letters of Alpha plus the closing zero byte. No record was added, yet
    // Finish must still write the string.
    EXPECT_EQ(writer.Finish(), (Bytes{0, 0, 0, 1, 0, 0, 0, 6, 0, 0, 'A', 'l', 'p', 'h', 'a', 0}));
}

} // namespace
