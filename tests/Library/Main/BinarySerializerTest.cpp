/*
 * Checks the binary object format in both directions: the exact bytes that writing gives, and what
 * reading does with good, odd and damaged input. Most reading tests build a file in memory with
 * BnsWriter, register stack objects in a Cast under the names the records carry, run
 * BinarySerializer::ParseBuffer over the bytes and then look at those objects. ScopedReportCapture
 * has to be alive during the parse for its reports to be checked afterwards. Tables of cases share
 * one loop and pass the case name to the assertions, so a failure tells which input caused it.
 */
#include "Library/Main/BinarySerializer.h"

#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/Cast.h"
#include "Library/Main/SerializerUtil.h"
#include "Library/Util/ByteStream.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/ReportCapture.h"
#include "tools/Builders/BnsWriter.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using namespace SerializationTest;

namespace
{

using Bytes = std::vector<unsigned char>;

// Joins the captured texts without separators, for use in failure messages.
std::string AllReports(const ScopedReportCapture& reports)
{
    std::string text;
    for (const CapturedReport& report : reports.Reports())
        text += report.text;
    return text;
}

// The bytes a writing serializer produces for one string value.
Bytes EncodeString(const char* text, BinarySerializer& writer)
{
    // Rewinding makes the written data start at this string, so one writer can encode several in
    // turn. The string pool is not reset by this, which is why a repeated text gets its earlier id
    // back.
    writer.GetStream()->SetPosition(0);
    String value(text);
    writer.Update("s", value);
    return Bytes(writer.GetWrittenData(), writer.GetWrittenData() + writer.GetWrittenLength());
}

// The first byte is a tag: 0 for the empty string, 255 for inline text closed by a NUL, or 1 for a
// single pool id in two bytes. "abcd" becomes id 0 and "other" id 1. Writing "abcd" again adds
// nothing, so the pool ends with two entries although three pooled strings were written.
TEST(BinarySerializer, StringsGoInlineBelowFourCharactersAndToThePoolFromFour)
{
    BinarySerializer writer(nullptr, true);
    EXPECT_EQ(EncodeString("", writer), (Bytes{0}));
    EXPECT_EQ(EncodeString("abc", writer), (Bytes{255, 'a', 'b', 'c', 0}));
    EXPECT_EQ(EncodeString("abcd", writer), (Bytes{1, 0, 0}));
    EXPECT_EQ(EncodeString("other", writer), (Bytes{1, 0, 1}));
    EXPECT_EQ(EncodeString("abcd", writer), (Bytes{1, 0, 0})); // the same text, the same id
    EXPECT_EQ(writer.GetStringPool().GetCount(), 2);
}

// A null key is enough here because the values carry no names. The high byte comes first, so
// 0x01020304 is written as 1, 2, 3, 4, and -2 in two's complement as FF FF FF FE. The four marker
// bytes DE AD 01 23 follow the last value.
TEST(BinarySerializer, ValuesAreBigEndianAndObjectsEndWithTheMarker)
{
    BinarySerializer writer(nullptr, true);
    Pair pair;
    pair.a = 0x01020304;
    pair.b = -2;
    writer.Update(nullptr, &pair);
    EXPECT_EQ(Bytes(writer.GetWrittenData(), writer.GetWrittenData() + writer.GetWrittenLength()),
              (Bytes{1, 2, 3, 4, 0xFF, 0xFF, 0xFF, 0xFE, 0xDE, 0xAD, 0x01, 0x23}));
}

// A hand-made record of one string value, read into a TestChild-like probe.
class StringProbe : public Object
{
public:
    const char* GetClassName() const override { return "StringProbe"; }
    void Serialize(Serializer* s, const char*) override { s->Update("text", text); }
    // Starts with a text that no case expects to read, so a string read as empty differs from one
    // that was never assigned.
    String text = "unchanged";
};

// One encoded string and the text it must decode to.
struct PoolCase
{
    const char* name;
    Bytes value; // after the pool ids 0 "Alpha", 1 "Beta", 2 "Gamma"
    const char* expected;
};

// A tag from 1 to 3 here is the number of two-byte ids that follow. In the first case the ids are
// 2, 0 and 1, giving "Gamma", "Alpha" and "Beta" in that order. An id outside the pool contributes
// no text but its two bytes are still consumed, so the end marker is found and the parse returns
// true.
TEST(BinarySerializer, PoolTagsJoinIdsAndInvalidIdsReadEmpty)
{
    const PoolCase cases[] = {
        {"tag 3 joins three ids in order", {3, 0, 2, 0, 0, 0, 1}, "GammaAlphaBeta"},
        {"tag 1 takes one id", {1, 0, 1}, "Beta"},
        {"an id at or above N reads empty", {1, 0, 9}, ""},
        {"an id of 32768 or more reads empty", {1, 0x80, 0x00}, ""},
        {"an invalid id inside a join is dropped", {2, 0xFF, 0xFF, 0, 0}, "Alpha"},
        {"tag 0 is empty", {0}, ""},
        {"tag 255 is inline", {255, 'h', 'i', 0}, "hi"},
    };
    for (const PoolCase& c : cases)
    {
        BnsWriter file;
        // Ids follow the order of adding, so these three must go in before the record, whose class
        // name also needs a pool entry.
        file.AddPoolString("Alpha");
        file.AddPoolString("Beta");
        file.AddPoolString("Gamma");
        Bytes values = c.value;
        // A raw record holds just the bytes given, so the test supplies the end marker itself.
        values.insert(values.end(), {0xDE, 0xAD, 0x01, 0x23});
        file.AddRawRecord("StringProbe", "probe", false, values);
        const Bytes bytes = file.Finish();

        StringProbe probe;
        Cast cast(String("Test"), String(""), Cast::GROUP_PERSISTENT);
        cast.AddMember(&probe, "probe", false, false);
        EXPECT_TRUE(BinarySerializer::ParseBuffer(bytes.data(), static_cast<int>(bytes.size()), "probe.bns",
                                                  &cast, nullptr))
            << c.name;
        EXPECT_STREQ(probe.text.c_str(), c.expected) << c.name;
        cast.Clear(false);
    }
}

// N counts the pool strings and M the bytes of their texts including each NUL, so "Pair" alone
// gives 1 and 5. One two-byte offset per string stands between the counts and the texts. The class
// is stored as a pool id, while the object's name is written out in the record header with its
// NUL.
TEST(BinarySerializer, FileLayoutIsPoolThenRecordHeadersAndValues)
{
    Pair pair;
    pair.a = 1;
    pair.b = 2;
    BnsWriter writer;
    writer.AddRecord(&pair, "Pair", "P", false);
    const Bytes bytes = writer.Finish();
    const Bytes expected = {0,   0,   0,   1, // N
                            0,   0,   0,   5, // M
                            0,   0,           // offset of "Pair"
                            'P', 'a', 'i', 'r', 0,
                            0,      // not dynamic
                            0,   0, // class id
                            'P', 0, // name
                            0,   0,   0,   1,   0, 0, 0, 2, 0xDE, 0xAD, 0x01, 0x23};
    EXPECT_EQ(bytes, expected);
}

// A cast with two default pairs, named as in the records of TwoPairs, plus a creator for dynamic
// records. Checks compare first and second with the values a file should have left in them.
struct FileFixture
{
    Cast cast{String("Test"), String(""), Cast::GROUP_PERSISTENT};
    Pair first;
    Pair second;
    RecordingCreator creator;

    FileFixture()
    {
        cast.AddMember(&first, "First", false, false);
        cast.AddMember(&second, "Second", false, false);
    }
    // The cast is declared first and therefore destroyed last, after both pairs. Clearing it in
    // the destructor body happens while they still exist.
    ~FileFixture() { cast.Clear(true); }

    bool Read(const Bytes& bytes, const char* name = "test.bns")
    {
        return BinarySerializer::ParseBuffer(bytes.data(), static_cast<int>(bytes.size()), name, &cast,
                                             &creator);
    }
};

// Builds a file of two plain records in the order First, Second. Only a is set, so b keeps its
// default.
Bytes TwoPairs(int a1, int a2)
{
    Pair one, two;
    one.a = a1;
    two.a = a2;
    BnsWriter writer;
    writer.AddRecord(&one, "Pair", "First", false);
    writer.AddRecord(&two, "Pair", "Second", false);
    return writer.Finish();
}

// A single byte cannot hold another record header, and the reader must treat it as the end of the
// file: the parse succeeds and nothing is reported.
TEST(BinarySerializer, OneSpareTrailingByteIsIgnored)
{
    Bytes bytes = TwoPairs(5, 6);
    bytes.push_back(0x77);
    ScopedReportCapture reports;
    FileFixture f;
    EXPECT_TRUE(f.Read(bytes));
    EXPECT_EQ(f.first.a, 5);
    EXPECT_EQ(f.second.a, 6);
    EXPECT_EQ(reports.Count(), 0);
}

// The record uses the name of a member already in the cast. A plain record would fill that member;
// the dynamic flag sends it to the creator instead, and the cast then has two objects named First.
// The old one keeps b at 0 and the new one has 9.
TEST(BinarySerializer, DynamicRecordIsAlwaysCreatedAnew)
{
    Pair source;
    source.b = 9;
    BnsWriter writer;
    writer.AddRecord(&source, "Pair", "First", true);
    const Bytes bytes = writer.Finish();
    FileFixture f;
    EXPECT_TRUE(f.Read(bytes));
    ASSERT_EQ(f.creator.calls.size(), 1u);
    EXPECT_EQ(f.creator.calls[0], "Pair/First");
    EXPECT_EQ(f.first.b, 0); // the existing member is untouched
    Pair* created = FindPair(f.cast, "First", 1);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->b, 9);
}

// Loads settings from text, writes them as binary and reads them into a second object. By the
// four-character rule "Ok" is stored inline and "levels/one.txt" in the pool, so both string forms
// are covered. The nested child checks that an object inside an object is restored too.
TEST(BinarySerializer, TextToObjectToBinaryToObjectRoundTripsEqual)
{
    const std::string text = "OBJECT START\n"
                             "class type: \"TestSettings\"\n"
                             "[TestSettings] \"S\"\n"
                             "{\n"
                             "\"count\" 31\n"
                             "\"speed\" 0.75\n"
                             "\"small\" -2.5\n"
                             "\"enabled\" 1\n"
                             "\"title\" \"Ok\"\n"
                             "\"path\" \"levels/one.txt\"\n"
                             "\"rect\" 1 2 3 4\n"
                             "\"color\" 0.5 0.5 0 1\n"
                             "\"m4\" 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n"
                             "class type: \"TestChild\"\n"
                             "[TestChild] \"child\"\n"
                             "{\n"
                             "\"depth\" 6\n"
                             "\"label\" \"deep label\"\n"
                             "}\n"
                             "}\n";
    TestSettings fromText;
    Cast textCast(String("Text"), String(""), Cast::GROUP_PERSISTENT);
    textCast.AddMember(&fromText, "S", false, false);
    StringFile file(text);
    AsciiSerializer::ParseOpenFile(&file, "settings.txt", &textCast, nullptr, nullptr);
    // Stops here if the text did not load, so a text problem is not mistaken for a binary one.
    ASSERT_EQ(fromText.count, 31);

    BnsWriter writer;
    writer.AddCast(&textCast);
    const Bytes bytes = writer.Finish();

    TestSettings fromBinary;
    // Cleared so that values left by the constructor cannot satisfy the checks below.
    fromBinary.count = fromBinary.child.depth = 0;
    Cast binaryCast(String("Binary"), String(""), Cast::GROUP_PERSISTENT);
    binaryCast.AddMember(&fromBinary, "S", false, false);
    EXPECT_TRUE(BinarySerializer::ParseBuffer(bytes.data(), static_cast<int>(bytes.size()), "s.bns",
                                              &binaryCast, nullptr));

    EXPECT_EQ(fromBinary.count, 31);
    // Exact comparison works because 0.75, 0.5 and the small whole numbers used here have exact
    // float forms.
    EXPECT_EQ(fromBinary.speed, 0.75f);
    EXPECT_EQ(fromBinary.small.data, fromText.small.data);
    EXPECT_TRUE(fromBinary.enabled);
    EXPECT_STREQ(fromBinary.title.c_str(), "Ok");
    EXPECT_STREQ(fromBinary.path.c_str(), "levels/one.txt");
    EXPECT_EQ(fromBinary.rect.width, 3.0f);
    EXPECT_EQ(fromBinary.color.green, 0.5f);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(fromBinary.m4.entry[i], static_cast<float>(i + 1));
    EXPECT_EQ(fromBinary.child.depth, 6);
    EXPECT_STREQ(fromBinary.child.label.c_str(), "deep label");
    textCast.Clear(false);
    binaryCast.Clear(false);
}

// A NaN or an infinity in the file leaves the target's value as it was and gives a warning, not a
// failed parse. The defaults 1.5 for speed and 1 for v3.x therefore remain. For v3 only the middle
// component is bad, yet the good 4 is not taken over either. The rejected bytes are still
// consumed, so rect is read from the right place.
TEST(BinarySerializer, NumbersThatAreNotFiniteKeepTheValueAndNameTheKey)
{
    TestSettings written;
    written.count = 9;
    written.speed = std::numeric_limits<float>::quiet_NaN();
    written.v3 = Vector3(4.0f, std::numeric_limits<float>::infinity(), 6.0f);
    written.rect = FRect(1.0f, 2.0f, 3.0f, 4.0f);
    Cast writtenCast(String("Written"), String(""), Cast::GROUP_PERSISTENT);
    writtenCast.AddMember(&written, "S", false, false);
    BnsWriter writer;
    writer.AddCast(&writtenCast);
    const Bytes bytes = writer.Finish();

    TestSettings read;
    Cast readCast(String("Read"), String(""), Cast::GROUP_PERSISTENT);
    readCast.AddMember(&read, "S", false, false);
    // Begins after the writing, so the warnings checked below come from the read.
    ScopedReportCapture reports;
    EXPECT_TRUE(BinarySerializer::ParseBuffer(bytes.data(), static_cast<int>(bytes.size()), "s.bns", &readCast,
                                              nullptr));
    EXPECT_EQ(read.count, 9);
    EXPECT_EQ(read.speed, 1.5f);
    EXPECT_EQ(read.v3.x, 1.0f) << "one bad component keeps the whole value";
    EXPECT_EQ(read.rect.width, 3.0f) << "what follows still reads";
    EXPECT_TRUE(reports.Contains(ReportLevel::Warning, "\"speed\" is not a number")) << AllReports(reports);
    EXPECT_TRUE(reports.Contains(ReportLevel::Warning, "\"v3\" is not a number")) << AllReports(reports);
    writtenCast.Clear(false);
    readCast.Clear(false);
}

// A damaged file, the state it must leave behind and a part of the error text it must cause.
struct FaultCase
{
    const char* name;
    Bytes bytes;
    int firstA;  // what the first object holds afterwards
    int secondA; // what the second object holds afterwards
    const char* report;
};

// Drops bytes from the end. The count must not exceed the size, since the unsigned subtraction
// would wrap to a huge length.
Bytes Truncated(Bytes bytes, size_t drop)
{
    bytes.resize(bytes.size() - drop);
    return bytes;
}

// Counts from 1, so 1 is the last byte; 0 would index past the end.
Bytes WithByte(Bytes bytes, size_t fromEnd, unsigned char value)
{
    bytes[bytes.size() - fromEnd] = value;
    return bytes;
}

// Reading has no rollback: whatever was stored before the fault stays. Each fault makes the parse
// return false and reports an error.
TEST(BinarySerializer, CorruptFilesStopWithAReportAndKeepWhatWasRead)
{
    const Bytes good = TwoPairs(5, 6);
    // The second record is the last 4 + 1 + 2 + 7 + 12 bytes.
    Pair ghost;
    BnsWriter unknown;
    unknown.AddRecord(&ghost, "Pair", "Ghost", false);
    Pair after;
    after.a = 8;
    unknown.AddRecord(&after, "Pair", "First", false);
    BnsWriter noCreator;
    noCreator.AddRecord(&ghost, "Nothing", "Made", true);
    noCreator.AddRecord(&after, "Pair", "First", false);

    // Values and marker take 12 bytes. Dropping 10 leaves two bytes of the second a, so it stays
    // 0; dropping 2 cuts only the marker, so a is already 6. Dropping 16 also removes the last
    // four bytes of "Second" with its NUL, leaving "Sec". In the two "not found" files a valid
    // record for First with a = 8 comes after the bad one, and firstA of 0 shows that it is not
    // reached.
    const FaultCase cases[] = {
        {"a record cut inside its values", Truncated(good, 10), 5, 0,
         "test.bns' is truncated or corrupt in object Second"},
        {"a record cut inside its end marker", Truncated(good, 2), 5, 6, "in object Second"},
        {"a wrong end marker", WithByte(good, 1, 0x24), 5, 6, "in object Second"},
        {"a record cut inside its name", Truncated(good, 12 + 4), 5, 0, "ends inside the name"},
        {"a plain record naming no member stops the file", unknown.Finish(), 0, 0,
         "Object Ghost (Pair, dynamic: 0) not found"},
        {"a dynamic record that cannot be created stops the file", noCreator.Finish(), 0, 0,
         "Object Made (Nothing, dynamic: 1) not found"},
        {"a pool that promises more bytes than there are", Bytes{0, 0, 0, 9, 0, 0, 0, 1}, 0, 0,
         "has no valid string pool"},
        {"a pool text without its final NUL", Bytes{0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 'a', 'b'}, 0, 0,
         "has no valid string pool"},
        {"an empty file", Bytes{}, 0, 0, "has no valid string pool"},
    };
    for (const FaultCase& c : cases)
    {
        ScopedReportCapture reports;
        FileFixture f;
        EXPECT_FALSE(f.Read(c.bytes)) << c.name;
        EXPECT_EQ(f.first.a, c.firstA) << c.name;
        EXPECT_EQ(f.second.a, c.secondA) << c.name;
        EXPECT_TRUE(reports.Contains(ReportLevel::Error, c.report)) << c.name << ": " << AllReports(reports);
    }
}

// The limit counts characters without the closing NUL: exactly MAX_SERIALIZED_STRING is accepted
// and one more is refused. A refused string leaves the target text untouched and ends the parse
// with an error naming the object.
TEST(BinarySerializer, AnInlineStringWithoutItsNulOrOverTheLimitStopsTheRead)
{
    struct Case
    {
        const char* name;
        Bytes value;
        bool read;
        size_t expectedLength; // of the text read, when read
    };
    Bytes atLimit = {255};
    atLimit.insert(atLimit.end(), MAX_SERIALIZED_STRING, 'x');
    atLimit.push_back(0);
    Bytes overLimit = {255};
    overLimit.insert(overLimit.end(), MAX_SERIALIZED_STRING + 1, 'y');
    overLimit.push_back(0);
    const Case cases[] = {
        {"the text runs to the end of the file", {255, 'h', 'i'}, false, 0},
        {"the text has the most characters a string may have", atLimit, true, MAX_SERIALIZED_STRING},
        {"the text has one character more", overLimit, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BnsWriter file;
        Bytes values = c.value;
        // Only a string that can be read gets an end marker after it. This keeps the unterminated
        // case ending directly after its last character.
        if (c.read)
            values.insert(values.end(), {0xDE, 0xAD, 0x01, 0x23});
        file.AddRawRecord("StringProbe", "probe", false, values);
        const Bytes bytes = file.Finish();
        StringProbe probe;
        Cast cast(String("Test"), String(""), Cast::GROUP_PERSISTENT);
        cast.AddMember(&probe, "probe", false, false);
        ScopedReportCapture reports;
        EXPECT_EQ(BinarySerializer::ParseBuffer(bytes.data(), static_cast<int>(bytes.size()), "probe.bns", &cast,
                                                nullptr),
                  c.read);
        if (c.read)
        {
            EXPECT_EQ(static_cast<size_t>(probe.text.Length()), c.expectedLength);
        }
        else
        {
            EXPECT_STREQ(probe.text.c_str(), "unchanged");
            EXPECT_TRUE(reports.Contains(ReportLevel::Error, "'probe.bns' is truncated or corrupt in object probe"))
                << AllReports(reports);
        }
        cast.Clear(false);
    }
}

// Writes about 400 bytes more than the first buffer holds. With a buffer of 1024, for example,
// that would be 356 floats or 1424 bytes. Reading back the last float checks a value written after
// the buffer had to grow.
TEST(BinarySerializer, WriterGrowsPastItsFirstBuffer)
{
    BinarySerializer writer(nullptr, true);
    const int floats = BinarySerializer::INITIAL_WRITE_BUFFER / 4 + 100;
    for (int i = 0; i < floats; ++i)
    {
        float value = static_cast<float>(i);
        writer.Update("f", &value);
    }
    ASSERT_EQ(writer.GetWrittenLength(), floats * 4);
    ByteStream check(const_cast<unsigned char*>(writer.GetWrittenData()), writer.GetWrittenLength(), false);
    check.Skip(static_cast<unsigned>((floats - 1) * 4));
    EXPECT_EQ(check.ReadFloat(), static_cast<float>(floats - 1));
}

TEST(BinarySerializer, FlushWritesTheValuesToTheFile)
{
    // Declared outside the inner block because the writer uses it until its own destruction.
    StringFile file;
    {
        BinarySerializer writer(&file, true);
        int value = 0x41424344;
        // No flush is called here. The bytes are checked only after the block has ended and the
        // writer is destroyed. With the high byte first, 0x41 to 0x44 come out as "ABCD" rather
        // than "DCBA".
        writer.Update("v", &value);
    }
    EXPECT_EQ(file.text, "ABCD");
}

// Code shared by the text and binary forms can ask a serializer which one it is. The binary form
// answers a section type query with an empty string.
TEST(BinarySerializer, AnswersAsTheBinaryForm)
{
    BinarySerializer writer(nullptr, true);
    EXPECT_TRUE(writer.IsBinary());
    EXPECT_TRUE(writer.IsWriting());
    EXPECT_FALSE(writer.IsReading());
    EXPECT_STREQ(writer.GetSectionType("x").c_str(), "");
}

} // namespace
