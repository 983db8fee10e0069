/*
 * Checks the line-based settings reader and the helpers that move values between text, byte
 * streams and math types. Settings are loaded from text through a memory file and then asked for
 * by key, by section or by line index. The stream tests write values into a local buffer, limit a
 * reader to the bytes written and read them back in the same order, since a stream carries no type
 * marks. Stored bytes are also compared directly, so that a writer and a reader sharing the same
 * mistake would still be noticed.
 */
#include "Library/Util/Settings.h"

#include "Library/File/MemFile.h"
#include "Library/Math/AABB.h"
#include "Library/Math/Matrix3.h"
#include "Library/Math/Matrix4.h"
#include "Library/Math/Quaternion.h"
#include "Library/Math/Vector2.h"
#include "Library/Math/Vector3.h"
#include "Library/Math/Vector4.h"
#include "Library/Util/ByteStream.h"
#include "Library/Util/Color.h"
#include "Library/Util/FRect.h"
#include "Library/Util/StreamingUtil.h"
#include "tests/Support/ReportCapture.h"
#include "tools/Builders/KeyFileWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

// The byte buffer and the file both end with this function, so the returned Settings must not
// depend on either. The length is passed explicitly because the vector has no terminating zero.
Settings FromText(const std::string& text)
{
    // Read the way a file is read: through a memory file.
    std::vector<unsigned char> bytes(text.begin(), text.end());
    MemFile file;
    file.OpenMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr);
    Settings settings;
    settings.LoadFromFile(&file);
    return settings;
}

TEST(Settings, KeysCompareWithoutRegardToCase)
{
    KeyFileWriter writer;
    writer.Key("spacingX", 2).Key("name", "normal").Key("bold", 1);
    Settings settings = FromText(writer.GetText());
    EXPECT_EQ(settings.GetFloat("SPACINGX", nullptr), 2.0f);
    EXPECT_STREQ(settings.GetString("Name", nullptr).c_str(), "normal");
    EXPECT_TRUE(settings.GetBool("BOLD", nullptr));
    // A key has to match as a whole; being the start of "spacingX" is not enough.
    EXPECT_FALSE(settings.HasLine("spacing", nullptr));
    String line;
    ASSERT_TRUE(settings.GetLine(line, "spacingx", nullptr));
    EXPECT_STREQ(line.c_str(), "spacingX 2"); // the whole line, unchanged
}

// One lookup of the key "inner", which lies in section A. A null section means that the whole file
// is searched.
struct SectionCase
{
    const char* section;
    bool found;
};

TEST(Settings, SectionFilterFindsKeysOnlyInsideTheirSection)
{
    KeyFileWriter writer;
    writer.Key("outside", 1)
        .BeginSection("A")
        .Key("inner", 5)
        .EndSection()
        .BeginSection("B")
        .Key("other", 6)
        .EndSection();
    Settings settings = FromText(writer.GetText());
    // "a" shows that section names ignore case as well. "B" exists but does not contain the key,
    // so the search must stop at the end of that section.
    const SectionCase cases[] = {{nullptr, true}, {"A", true}, {"a", true}, {"B", false}};
    for (const SectionCase& c : cases)
        EXPECT_EQ(settings.HasLine("inner", c.section), c.found) << (c.section ? c.section : "no section");
    // The reverse case: a key that stands before any section is not found when one is named.
    EXPECT_FALSE(settings.HasLine("outside", "A"));
}

// Indentation turns "#shown" into an ordinary key, with the hash as part of its name. The lines
// holding just a tab or nothing must not keep "plain" from being found.
TEST(Settings, OnlyAHashInTheFirstColumnIsAComment)
{
    Settings settings = FromText("#hidden 1\n  #shown 2\n\t\n\nplain 3\n");
    EXPECT_FALSE(settings.HasLine("#hidden", nullptr));
    EXPECT_TRUE(settings.HasLine("#shown", nullptr));
    EXPECT_EQ(settings.GetFloat("#shown", nullptr), 2.0f);
    EXPECT_EQ(settings.GetFloat("plain", nullptr), 3.0f);
}

// Indexes start at 0 after the SECTION line and skip comments and empty lines, so "B 2" is index
// 1. Index 2 fails because ENDSECTION closes the count before "C 3". An index of -1 gives the
// SECTION line itself.
TEST(Settings, LinesOfASectionAreCountedByIndex)
{
    Settings settings = FromText("SECTION Chars\n# comment\nA 1\n\nB 2\nENDSECTION\nC 3\n");
    String line;
    ASSERT_TRUE(settings.GetLine(line, "Chars", 0));
    EXPECT_STREQ(line.c_str(), "A 1");
    ASSERT_TRUE(settings.GetLine(line, "Chars", 1));
    EXPECT_STREQ(line.c_str(), "B 2");
    EXPECT_FALSE(settings.GetLine(line, "Chars", 2));
    ASSERT_TRUE(settings.GetLine(line, "Chars", -1));
    EXPECT_STREQ(line.c_str(), "SECTION Chars");
}

// A SECTION without a name is reported, but the lines after it are still loaded. A key without a
// value reads as an empty string, and a missing key reads as 0.
TEST(Settings, MissingValuesAndNamelessSectionsAreSafe)
{
    // The report is raised while the text is loaded, so the capture has to come first.
    ScopedReportCapture reports;
    Settings settings = FromText("SECTION\nlonely\n");
    EXPECT_TRUE(settings.HasLine("lonely", nullptr));
    EXPECT_STREQ(settings.GetString("lonely", nullptr).c_str(), "");
    EXPECT_EQ(settings.GetFloat("missing", nullptr), 0.0f);
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "Section defined without name"));
}

// The first line has 302 characters, 300 for the key plus " 1", and is split once at LINE_LIMIT.
// Together with "next 2" that makes three lines. The line after the split must still be read
// properly, with its CR LF ending.
TEST(Settings, LongLinesContinueAsFurtherLines)
{
    const std::string longKey(300, 'k');
    Settings settings = FromText(longKey + " 1\r\nnext 2\r\n");
    ASSERT_EQ(settings.GetLines().size(), 3u);
    EXPECT_EQ(settings.GetLines()[0].Length(), Settings::LINE_LIMIT);
    EXPECT_EQ(settings.GetFloat("next", nullptr), 2.0f);
}

TEST(StreamingUtil, StringToVector3ReportsWhetherAllThreeNumbersWereRead)
{
    // Starts as true, so that the false below must have been written by the call.
    bool ok = true;
    Vector3 v = StreamingUtil::StringToVector3(String("1/2"), &ok);
    EXPECT_FALSE(ok);
    // Numbers found before the text ran out are still delivered; the missing z is 0.
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(v.y, 2.0f);
    EXPECT_EQ(v.z, 0.0f);
    v = StreamingUtil::StringToVector3(String("1/2/3"), &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(v.z, 3.0f);
}

// The last argument of the number writers differs between the calls, yet the bytes are big-endian
// either way. The sizes are 2 + 4 + 4 for the numbers, 3 for "hi" with its NUL and 1 for the null
// string, which is stored as an empty one: 14 bytes in all.
TEST(StreamingUtil, WritersStoreBigEndianAndStringsWithTheirNul)
{
    unsigned char bytes[32] = {};
    ByteStream stream(bytes, sizeof(bytes), false);
    StreamingUtil::WriteU16(&stream, 0x1234, true);
    StreamingUtil::WriteU32(&stream, 0x01020304u, false);
    StreamingUtil::WriteFloat(&stream, 1.0f, true);
    StreamingUtil::WriteStr(&stream, "hi");
    StreamingUtil::WriteStr(&stream, nullptr);
    // 1.0f has the bit pattern 0x3F800000, hence the bytes 3F 80 00 00.
    const std::vector<unsigned char> expected = {0x12, 0x34, 1, 2, 3, 4, 0x3F, 0x80, 0, 0, 'h', 'i', 0, 0};
    EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + stream.GetPosition()), expected);

    // Limited to the 14 bytes written, not the 32 of the buffer, so that reading on past the last
    // string counts as an overrun.
    ByteStream reader(bytes, stream.GetPosition(), false);
    // Passes the three numbers, 2 + 4 + 4 bytes, and lands on the 'h'.
    reader.Skip(10);
    EXPECT_STREQ(StreamingUtil::ParseString(&reader).c_str(), "hi");
    EXPECT_STREQ(StreamingUtil::ParseString(&reader).c_str(), "");
    EXPECT_FALSE(reader.HasOverrun());
    // Both strings are used up. Reaching the end exactly was no overrun; this further read returns
    // an empty string and sets the flag.
    EXPECT_STREQ(StreamingUtil::ParseString(&reader).c_str(), "");
    EXPECT_TRUE(reader.HasOverrun());
}

TEST(StreamingUtil, ValueTypesRoundTripThroughAStream)
{
    unsigned char bytes[256] = {};
    ByteStream stream(bytes, sizeof(bytes), false);
    Matrix4 m;
    for (int i = 0; i < 16; ++i)
        m.entry[i] = static_cast<float>(i);
    StreamingUtil::WriteVector3(&stream, Vector3(1.0f, 2.0f, 3.0f), true);
    StreamingUtil::WriteColor(&stream, Color(0.5f, 0.25f, 0.0f, 1.0f), true);
    StreamingUtil::WriteMatrix4(&stream, m, true);
    ByteStream reader(bytes, stream.GetPosition(), false);
    EXPECT_EQ(StreamingUtil::ReadVector3(&reader).z, 3.0f);
    EXPECT_EQ(StreamingUtil::ReadColor(&reader).green, 0.25f);
    EXPECT_EQ(StreamingUtil::ReadMatrix4(&reader).entry[15], 15.0f);
    // Nothing left over means that the readers together took exactly what was written: 12 + 16 +
    // 64 bytes.
    EXPECT_EQ(reader.GetBytesLeft(), 0);
}

// The big-endian floats of a stream's bytes.
std::vector<float> StoredFloats(const unsigned char* bytes, int count)
{
    std::vector<float> out;
    for (int i = 0; i < count; ++i)
    {
        const unsigned char* b = bytes + 4 * i;
        // Shifting builds the number the same way on any machine: 3F 80 00 00 becomes 0x3F800000,
        // which is 1.0f. The casts come first because a byte would otherwise be promoted to a
        // signed int, which the shift by 24 could overflow.
        const uint32_t bits = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
        float value;
        // Copies the bits as they are; a plain conversion would turn the integer's value into a
        // float.
        std::memcpy(&value, &bits, 4);
        out.push_back(value);
    }
    return out;
}

// Each value is different, so swapped components or types cannot go unnoticed. One pass stores 2 +
// 4 + 4 + 4 + 9 = 23 floats; two passes and the six floats of the box make 52 floats, or 208
// bytes.
TEST(StreamingUtil, EveryValueTypeStoresItsFloatsInTheTablesOrderAndReadsThemBack)
{
    unsigned char bytes[512] = {};
    ByteStream stream(bytes, sizeof(bytes), false);
    Matrix3 m3;
    for (int i = 0; i < 9; ++i)
        m3.entry[i] = 20.0f + static_cast<float>(i);
    FRect rect;
    rect.x = 11.0f;
    rect.y = -12.0f;
    rect.width = 13.0f;
    rect.height = 14.5f;
    Quaternion q;
    q.x = 0.125f;
    q.y = -0.25f;
    q.z = 0.5f;
    q.w = 0.75f;
    // Both settings must produce the same bytes, which is why the expected list below simply
    // repeats its first half.
    for (bool machineOrder : {true, false})
    {
        StreamingUtil::WriteVector2(&stream, Vector2(1.5f, -2.5f), machineOrder);
        StreamingUtil::WriteVector4(&stream, Vector4(3.0f, 4.0f, -5.0f, 6.0f), machineOrder);
        StreamingUtil::WriteQuaternion(&stream, q, machineOrder);
        StreamingUtil::WriteFRect(&stream, rect, machineOrder);
        StreamingUtil::WriteMatrix3(&stream, m3, machineOrder);
    }
    // An AABB is read as two Vector3: minimum, then maximum.
    StreamingUtil::WriteVector3(&stream, Vector3(-7.0f, -8.0f, -9.0f), true);
    StreamingUtil::WriteVector3(&stream, Vector3(7.5f, 8.5f, 9.5f), false);

    // The order in the stream is x, y, z, w for the quaternion and x, y, width, height for the
    // rectangle; the matrix follows entry by entry from 20 to 28.
    const std::vector<float> once = {1.5f,   -2.5f,  3.0f,  4.0f,  -5.0f, 6.0f,  0.125f, -0.25f,
                                     0.5f,   0.75f,  11.0f, -12.0f, 13.0f, 14.5f, 20.0f,  21.0f,
                                     22.0f,  23.0f,  24.0f, 25.0f, 26.0f, 27.0f, 28.0f};
    std::vector<float> expected = once;
    expected.insert(expected.end(), once.begin(), once.end());
    for (float f : {-7.0f, -8.0f, -9.0f, 7.5f, 8.5f, 9.5f})
        expected.push_back(f);
    // The size has to be right first, as the comparison below decodes exactly this many floats
    // from the buffer.
    ASSERT_EQ(stream.GetPosition(), static_cast<int>(expected.size()) * 4);
    EXPECT_EQ(StoredFloats(bytes, static_cast<int>(expected.size())), expected);

    ByteStream reader(bytes, stream.GetPosition(), false);
    // Reads follow the order of the writes, once for each machineOrder setting; the readers are
    // given no such setting.
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass);
        const Vector2 v2 = StreamingUtil::ReadVector2(&reader);
        EXPECT_EQ(std::vector<float>({v2.x, v2.y}), std::vector<float>({1.5f, -2.5f}));
        const Vector4 v4 = StreamingUtil::ReadVector4(&reader);
        EXPECT_EQ(std::vector<float>({v4.x, v4.y, v4.z, v4.w}), std::vector<float>({3.0f, 4.0f, -5.0f, 6.0f}));
        const Quaternion rq = StreamingUtil::ReadQuaternion(&reader);
        EXPECT_EQ(std::vector<float>({rq.x, rq.y, rq.z, rq.w}), std::vector<float>({0.125f, -0.25f, 0.5f, 0.75f}));
        const FRect r = StreamingUtil::ReadFRect(&reader);
        EXPECT_EQ(std::vector<float>({r.x, r.y, r.width, r.height}),
                  std::vector<float>({11.0f, -12.0f, 13.0f, 14.5f}));
        const Matrix3 rm = StreamingUtil::ReadMatrix3(&reader);
        EXPECT_EQ(std::vector<float>(rm.entry, rm.entry + 9), std::vector<float>(m3.entry, m3.entry + 9));
    }
    // Has to come after both passes, because the box was written last.
    const AABB box = StreamingUtil::ReadAABB(&reader);
    EXPECT_EQ(std::vector<float>({box.minVertex.x, box.minVertex.y, box.minVertex.z}),
              std::vector<float>({-7.0f, -8.0f, -9.0f}));
    EXPECT_EQ(std::vector<float>({box.maxVertex.x, box.maxVertex.y, box.maxVertex.z}),
              std::vector<float>({7.5f, 8.5f, 9.5f}));
    EXPECT_EQ(reader.GetBytesLeft(), 0);
    EXPECT_FALSE(reader.HasOverrun());
}

TEST(StreamingUtil, VectorsFromTextTakeEachNumberInTurn)
{
    const Vector2 v2 = StreamingUtil::StringToVector2(String("1.5/-2.25"));
    EXPECT_EQ(v2.x, 1.5f);
    EXPECT_EQ(v2.y, -2.25f);
    const Vector4 v4 = StreamingUtil::StringToVector4(String("4/-5.5/6.25/7"));
    EXPECT_EQ(std::vector<float>({v4.x, v4.y, v4.z, v4.w}), std::vector<float>({4.0f, -5.5f, 6.25f, 7.0f}));
    // Numbers that are missing keep the default vector's.
    const Vector4 shortText = StreamingUtil::StringToVector4(String("8/9"));
    // Compared with a default-constructed vector, so the test does not fix what those defaults
    // are.
    const Vector4 none;
    EXPECT_EQ(shortText.x, 8.0f);
    EXPECT_EQ(shortText.y, 9.0f);
    EXPECT_EQ(shortText.z, none.z);
    EXPECT_EQ(shortText.w, none.w);
}

} // namespace
