/*
 * Tests the text form of objects in both directions. Reading goes through ParseOpenFile, which
 * matches the object blocks of an in-memory file to the members of a cast, or has a creator make
 * them, and lets the objects ask for their keys; some tests drive a reader directly with Section,
 * Update and SectionEnd. Written text is compared exactly and read back. Keys are searched from a
 * cursor that moves with the calls, so the order of calls matters where keys repeat or sections
 * nest. Cut or damaged input must be reported while the readable values are kept.
 */
#include "Library/Main/AsciiSerializer.h"

#include "Library/Main/Cast.h"
#include "Library/Math/Quaternion.h"
#include "Library/Math/Vector2.h"
#include "Library/Math/Vector3.h"
#include "Library/Math/Vector4.h"
#include "Library/Util/Color.h"
#include "Library/Util/FRect.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

using namespace SerializationTest;

namespace
{

// Reads text into a cast holding one Pair named "P" (unless the text creates
// it) and returns the cast's first Pair of that name.
struct PairCast
{
    Cast cast{String("Test"), String(""), Cast::GROUP_PERSISTENT};
    Pair pair;
    RecordingCreator creator;

    // Passing false leaves the cast empty, so that an object of the text has to come from the
    // creator; the pair member then takes no part.
    explicit PairCast(bool addMember = true)
    {
        if (addMember)
            cast.AddMember(&pair, "P", false, false);
    }
    // pair is declared after cast and so is destroyed before it; emptying the cast here keeps it
    // from listing a member that is gone.
    ~PairCast() { cast.Clear(true); }

    void Read(const std::string& text)
    {
        StringFile file(text);
        AsciiSerializer::ParseOpenFile(&file, "pair.txt", &cast, &creator, nullptr);
    }
};

TEST(AsciiSerializer, KeysOutOfCallOrderReadTheSame)
{
    const char* texts[] = {
        "OBJECT START\nclass type: \"Pair\"\n[Pair] \"P\"\n{\n\"a\" 11\n\"b\" 22\n}\n\n",
        "OBJECT START\nclass type: \"Pair\"\n[Pair] \"P\"\n{\n\"b\" 22\n\"a\" 11\n}\n\n",
    };
    for (const char* text : texts)
    {
        PairCast c;
        c.Read(text);
        EXPECT_EQ(c.pair.a, 11) << text;
        EXPECT_EQ(c.pair.b, 22) << text;
    }
}

// A serializer over one block with direct access to its key search.
class BlockReader : public AsciiSerializer
{
public:
    explicit BlockReader(StringFile* file) : AsciiSerializer(file, false) {}
    using AsciiSerializer::FindKey;
};

struct SearchCase
{
    const char* name;
    const char* block;
    std::vector<std::string> calls; // "S:type:name", "E", or a key to read
    std::vector<int> expected;      // per key read: the value found, or -1 for "kept"
};

// Runs the calls against a block, reading each key as an int (default -1).
std::vector<int> RunCalls(const SearchCase& c)
{
    // One reader serves the whole list of calls, so the cursor left by one call decides what the
    // next one finds.
    StringFile file(c.block);
    BlockReader reader(&file);
    std::vector<int> got;
    for (const std::string& call : c.calls)
    {
        if (call.rfind("S:", 0) == 0)
        {
            // The search starts behind the prefix: for "S:T:o" it finds the colon at 3, so the
            // type is "T" and the name "o". A type with a colon in it cannot be expressed.
            const size_t colon = call.find(':', 2);
            reader.Section(call.substr(2, colon - 2).c_str(), call.substr(colon + 1).c_str());
        }
        else if (call == "E")
        {
            reader.SectionEnd();
        }
        else
        {
            // A key that is not found leaves the variable as it is, so -1 comes out as the mark
            // for a kept value; the blocks must not use -1 themselves.
            int value = -1;
            reader.Update(call.c_str(), &value);
            got.push_back(value);
        }
    }
    return got;
}

// A key at the cursor is taken first; otherwise the search goes back to the start of the open
// section's run of lines. With k 1, x 5, k 2, reading x leaves the cursor on the second k, so k
// gives 2. With y 6 added behind them and read first, the cursor is past both, and the earlier k
// gives 1.
TEST(AsciiSerializer, KeySearchFollowsTheCursorRunRule)
{
    // In the unterminated block "b" is the last line and the scan stops before it, so the first
    // read keeps -1. Reading "a" then moves the cursor onto "b", where the look at the cursor
    // finds it and gives 2. After a section that cannot be opened, keys read as kept until the
    // matching "E", and reading then goes on in the outer section. Tabs followed by spaces hide a
    // line, while spaces followed by a tab do not.
    const SearchCase cases[] = {
        {"duplicate key: the one at the cursor wins",
         "[T] \"o\"\n{\n\"k\" 1\n\"x\" 5\n\"k\" 2\n}\n",
         {"S:T:o", "x", "k"},
         {5, 2}},
        {"duplicate key: away from the cursor the first of the run wins",
         "[T] \"o\"\n{\n\"k\" 1\n\"x\" 5\n\"k\" 2\n\"y\" 6\n}\n",
         {"S:T:o", "y", "k"},
         {6, 1}},
        {"an outer key is not taken from a nested section the reader did not open",
         "[T] \"o\"\n{\n[Inner] \"Unknown\"\n{\n\"k\" 7\n}\n\"k\" 3\n}\n",
         {"S:T:o", "k"},
         {3}},
        {"the keys after a section nobody opens are found in step",
         "[T] \"o\"\n{\n\"a\" 1\n[Inner] \"Unknown\"\n{\n\"k\" 7\n\"z\" 9\n}\n\"k\" 3\n\"z\" 8\n}\n",
         {"S:T:o", "a", "k", "z"},
         {1, 3, 8}},
        {"a section inside a section nobody opens is not found from outside",
         "[T] \"o\"\n{\n[Inner] \"Unknown\"\n{\n[G] \"g\"\n{\n\"k\" 7\n}\n}\n\"after\" 4\n}\n",
         {"S:T:o", "S:G:g", "k", "E", "after"},
         {-1, 4}},
        {"the table's last line is never examined by the scan",
         "[T] \"o\"\n{\n\"a\" 1\n\"b\" 2\n", // unterminated: "b" is the last line
         {"S:T:o", "b", "a", "b"},
         {-1, 1, 2}},
        {"a section of another name is skipped whole",
         "[T] \"o\"\n{\n[Group] \"Other\"\n{\n\"k\" 9\n}\n\"after\" 4\n}\n",
         {"S:T:o", "S:Group:Unknown", "k", "E", "after"},
         {-1, 4}},
        {"a section of another type is skipped whole",
         "[T] \"o\"\n{\n[Other] \"Unknown\"\n{\n\"k\" 9\n}\n\"after\" 4\n}\n",
         {"S:T:o", "S:Group:Unknown", "k", "E", "after"},
         {-1, 4}},
        {"a missing key keeps the default", "[T] \"o\"\n{\n\"a\" 1\n}\n", {"S:T:o", "missing", "a"}, {-1, 1}},
        {"lines indented with tabs then spaces are ignored",
         "[T] \"o\"\n{\n\t  \"a\" 1\n  \t\"b\" 2\n}\n",
         {"S:T:o", "a", "b"},
         {-1, 2}},
    };
    for (const SearchCase& c : cases)
        EXPECT_EQ(RunCalls(c), c.expected) << c.name;
}

TEST(AsciiSerializer, ValuesParseAsTheirKinds)
{
    const std::string text = "OBJECT START\n"
                             "class type: \"TestSettings\"\n"
                             "[TestSettings] \"S\"\n"
                             "{\n"
                             "\"count\" -12\n"
                             "\"speed\" 2.25\n"
                             "\"small\" 0.25\n"
                             "\"enabled\" 3\n"
                             "\"title\" \"say \"hi\" now\"\n"
                             "\"path\" \"a/b.txt\"\n"
                             "[camera distortion] \"Unknown\"\n"
                             "{\n"
                             "\"v2\" 5 6\n"
                             "\"v3\" 7\n"
                             "}\n"
                             "\"color\" 0.1 0.2 0.3\n"
                             "\"m3\" 1 2 3 4 5 6 7 8 9\n"
                             "class type: \"TestChild\"\n"
                             "[TestChild] \"child\"\n"
                             "{\n"
                             "\"depth\" 4\n"
                             "}\n"
                             "}\n";
    Cast cast(String("Test"), String(""), Cast::GROUP_PERSISTENT);
    TestSettings settings;
    cast.AddMember(&settings, "S", false, false);
    StringFile file(text);
    AsciiSerializer::ParseOpenFile(&file, "values.txt", &cast, nullptr, nullptr);

    EXPECT_EQ(settings.count, -12);
    EXPECT_FLOAT_EQ(settings.speed, 2.25f);
    // Halves are compared by their stored bits, against the same conversion of 0.25.
    EXPECT_EQ(settings.small.data, half::FromFloat(0.25f).data);
    EXPECT_TRUE(settings.enabled);
    EXPECT_STREQ(settings.title.c_str(), "say \"hi\" now"); // ends at the line's last quote
    EXPECT_STREQ(settings.path.c_str(), "a/b.txt");
    EXPECT_EQ(settings.v2.x, 5.0f);
    EXPECT_EQ(settings.v2.y, 6.0f);
    EXPECT_EQ(settings.v3.x, 7.0f);
    EXPECT_EQ(settings.v3.y, 2.0f); // not in the text: kept
    EXPECT_FLOAT_EQ(settings.color.red, 0.1f);
    EXPECT_FLOAT_EQ(settings.color.blue, 0.3f);
    EXPECT_EQ(settings.color.alpha, 1.0f); // three numbers: alpha kept
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(settings.m3.entry[i], static_cast<float>(i + 1));
    EXPECT_EQ(settings.child.depth, 4);
    EXPECT_STREQ(settings.child.label.c_str(), "child");
    // settings was declared after the cast and is destroyed before it, so the cast lets go of it
    // first.
    cast.Clear(false);
}

TEST(AsciiSerializer, LinesAreCutAsTheLineReaderCutsThem)
{
    // Three characters of key and the limit less three spaces make a line of exactly the limit. In
    // the second case "b" 7 follows without a line end and is read as a line of its own; in the
    // third, the "\r\n" behind it closes that line instead of counting as an empty one.
    const std::string overlong = "\"x\"" + std::string(AsciiSerializer::BLOCK_LINE_LIMIT - 3, ' ');
    struct Case
    {
        const char* name;
        std::string text;
        int a;
        int b;
    };
    // The doubled \r in the first text is two line ends with an empty line between them. In the
    // last text one object gets two blocks, the second without a final line end; a comes from the
    // first and b from the second.
    const Case cases[] = {
        {"\\r\\n and \\n\\r end a line as one, a lone \\r as well",
         "OBJECT START\r\nclass type: \"Pair\"\r[Pair] \"P\"\n\r{\r\n\"a\" 1\r\r\"b\" 2\n}\n", 1, 2},
        {"a line over the limit goes on as the next line", "OBJECT START\nclass type: \"Pair\"\n[Pair] \"P\"\n{\n" +
                                                                overlong + "\"b\" 7\n\"a\" 6\n}\n",
         6, 7},
        {"a line of the limit takes its own line end",
         "OBJECT START\nclass type: \"Pair\"\n[Pair] \"P\"\n{\n" + overlong + "\r\n\"a\" 4\n}\n", 4, -1},
        {"the next block starts right behind the last",
         "OBJECT START\nclass type: \"Pair\"\n[Pair] \"P\"\n{\n\"a\" 8\n}\nOBJECT START\nclass type: "
         "\"Pair\"\n[Pair] \"P\"\n{\n\"b\" 9\n}",
         8, 9},
    };
    for (const Case& c : cases)
    {
        PairCast read;
        // Starting from -1 tells a key that was not read, such as b in the third case, from one
        // read as 0.
        read.pair.a = -1;
        read.pair.b = -1;
        read.Read(c.text);
        EXPECT_EQ(read.pair.a, c.a) << c.name;
        EXPECT_EQ(read.pair.b, c.b) << c.name;
    }

    // A section whose type holds a quote: type and name overlap on the line.
    StringFile file("[T\"x] \"y\"\n{\n}\n");
    AsciiSerializer reader(&file, false);
    // The type runs to the closing bracket and the name from the first quote to the next one, so
    // the line gives the type T"x and the name "x] ", which share the x and its place.
    EXPECT_STREQ(reader.GetSectionType("x] ").c_str(), "T\"x");
}

TEST(AsciiSerializer, NumbersReadAsTheCLibraryReadsThem)
{
    // 0x1p-2 is hexadecimal for 1 times 2 to the power of -2, or 0.25; -2e1 is -20 and 0x10 is 16.
    // In ".5x 7" the .5 is taken and the x ends the reading, so 7 does not reach alpha. "junk" in
    // the same way leaves the ninth matrix entry at its default.
    const std::string text = "OBJECT START\nclass type: \"TestSettings\"\n[TestSettings] \"S\"\n{\n"
                             "\"speed\" +1.5\n\"small\" 0x1p-2\n\"color\" -2e1 0x10 .5x 7\n"
                             "\"m3\" +1 0x2 3e0 4 5. 6 7 8 junk\n}\n";
    Cast cast(String("Test"), String(""), Cast::GROUP_PERSISTENT);
    TestSettings settings;
    cast.AddMember(&settings, "S", false, false);
    StringFile file(text);
    AsciiSerializer::ParseOpenFile(&file, "numbers.txt", &cast, nullptr, nullptr);

    EXPECT_EQ(settings.speed, 1.5f);
    EXPECT_EQ(settings.small.data, half::FromFloat(0.25f).data);
    EXPECT_EQ(settings.color.red, -20.0f);
    EXPECT_EQ(settings.color.green, 16.0f);
    EXPECT_EQ(settings.color.blue, 0.5f);
    EXPECT_EQ(settings.color.alpha, 1.0f) << "reading stops at the text after .5";
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(settings.m3.entry[i], static_cast<float>(i + 1)) << i;
    EXPECT_EQ(settings.m3.entry[8], 1.0f) << "a token that is no number keeps its entry";
    cast.Clear(false);
}

// A value is stored as a whole or not at all: in v2 the 5 is finite, but 1e999 overflows to
// infinity, so x keeps its 1 as well. v3 in the same section is finite and is read, which leaves
// four warnings, for speed, small, v2 and color.
TEST(AsciiSerializer, NumbersThatAreNotFiniteKeepTheValueAndNameTheKey)
{
    const std::string text = "OBJECT START\n"
                             "class type: \"TestSettings\"\n"
                             "[TestSettings] \"S\"\n"
                             "{\n"
                             "\"speed\" nan\n"
                             "\"small\" inf\n"
                             "[camera distortion] \"Unknown\"\n"
                             "{\n"
                             "\"v2\" 5 1e999\n"
                             "\"v3\" 8 9 10\n"
                             "}\n"
                             "\"color\" 0.1 -inf 0.3 1\n"
                             "}\n";
    Cast cast(String("Test"), String(""), Cast::GROUP_PERSISTENT);
    TestSettings settings;
    cast.AddMember(&settings, "S", false, false);
    StringFile file(text);
    ScopedReportCapture reports;
    AsciiSerializer::ParseOpenFile(&file, "values.txt", &cast, nullptr, nullptr);

    EXPECT_EQ(settings.speed, 1.5f);
    EXPECT_EQ(settings.small.data, half::FromFloat(0.5f).data);
    EXPECT_EQ(settings.v2.x, 1.0f) << "one bad component keeps the whole value";
    EXPECT_EQ(settings.v2.y, 2.0f);
    EXPECT_EQ(settings.v3.z, 10.0f) << "finite values still read";
    EXPECT_EQ(settings.color.red, 0.25f);
    EXPECT_EQ(reports.Count(ReportLevel::Warning), 4);
    for (const char* line : {"\"speed\" nan is not a number", "\"small\" inf is not a number",
                             "\"v2\" 5 1e999 is not a number", "\"color\" 0.1 -inf 0.3 1 is not a number"})
        EXPECT_TRUE(reports.Contains(ReportLevel::Warning, line)) << line;
    cast.Clear(false);
}

TEST(AsciiSerializer, TextWithoutAnObjectIsNamedAsNoSettingsFile)
{
    // The number is the count of warnings. Text that holds no object is named once; an empty file,
    // or one of comments and blank lines alone, passes silently.
    const std::pair<const char*, int> cases[] = {
        {"these are\nnot settings\n", 1}, {"", 0}, {"# only a comment\n\n   \n", 0}};
    for (const auto& [text, warnings] : cases)
    {
        ScopedReportCapture reports;
        PairCast c;
        c.Read(text);
        EXPECT_EQ(reports.Count(ReportLevel::Warning), warnings) << text;
        EXPECT_EQ(reports.Contains(ReportLevel::Warning, "'pair.txt' is not a settings file"), warnings > 0);
    }
}

// A file cut inside an object, or a line whose bytes are damaged, is named
// with the file and the line; what the object's readable lines say is kept.
TEST(AsciiSerializer, CutOrDamagedLinesAreNamedWithTheirLineNumber)
{
    const std::string second = "# comment\n\nOBJECT START\nclass type: \"Pair\"\n[Pair] \"P\"\n{\n";
    // 4294967295 is 2^32 - 1 and too large for an int, so a stays 0 instead of wrapping to -1.
    // -2147483649 is one below the smallest int and is refused, while -2147483648 is accepted for
    // b. A faulty line costs its own key alone; the other key is still read.
    const struct
    {
        const char* what;
        std::string text;
        const char* warning; // empty: none
        int a;
        int b;
    } cases[] = {
        {"whole", second + "\"a\" 4\n\"b\" 6\n}\n", "", 4, 6},
        {"cut inside the object", second + "\"a\" 4\n", "'pair.txt' ends at line 7 with 1 section of an object", 4,
         0},
        // 0x22 with one bit flipped
        {"a flipped quote", second + "\"a\" 4\nbb\" 6\n}\n", "'pair.txt', line 8: \"bb\" 6\" is neither a key", 4, 0},
        {"a count no int holds", second + "\"a\" 4294967295\n\"b\" 6\n}\n",
         "'pair.txt': \"a\" 4294967295 is out of the range of a whole number; the value stays", 0, 6},
        {"below the smallest int", second + "\"a\" -2147483649\n\"b\" -2147483648\n}\n",
         "\"a\" -2147483649 is out of the range", 0, INT_MIN},
        {"a key without its closing quote", second + "\"a 4\n\"b\" 6\n}\n",
         "'pair.txt', line 7: the key \"a 4 has no closing quote", 0, 6},
        // 'b' (0x62) with one bit flipped
        {"a key no reader asks for", second + "\"a\" 4\n\"c\" 6\n}\n",
         "'pair.txt', line 8: object 'P' reads no key \"c\"; it is left out", 4, 0},
        {"a section no reader opens, reported without its keys",
         second + "[Extra] \"E\"\n{\n\"a\" 9\n}\n\"a\" 4\n}\n",
         "'pair.txt', line 7: object 'P' reads no section \"E\"; it is left out", 4, 0},
    };
    for (const auto& c : cases)
    {
        ScopedReportCapture reports;
        PairCast pair;
        pair.Read(c.text);
        EXPECT_EQ(pair.pair.a, c.a) << c.what;
        EXPECT_EQ(pair.pair.b, c.b) << c.what;
        if (*c.warning == 0)
        {
            EXPECT_EQ(reports.Count(), 0) << c.what;
        }
        else
        {
            // Exactly one, so that the damage does not set off more warnings about the rest of the
            // object.
            EXPECT_EQ(reports.Count(ReportLevel::Warning), 1) << c.what;
            EXPECT_TRUE(reports.Contains(ReportLevel::Warning, c.warning)) << c.what;
        }
    }
}

// Our settings files end every line: a file that ends inside a line, or
// inside an object's header, was cut, and the objects after the cut are
// lost. Each cut is named once, with the file and the line, and what was
// read before it is kept.
TEST(AsciiSerializer, FileCutInsideALineOrAnObjectsHeaderIsNamed)
{
    // Lines 1-7 the plain object P, 8 a comment, 9-14 the dynamic object "New".
    const std::string whole = "# first\nOBJECT START\nclass type: \"Pair\"\n[Pair] \"P\"\n{\n\"a\" 4\n}\n"
                              "# ------------------------------------------------ New\n"
                              "DYNAMIC OBJECT START\nclass type: \"Pair\"\n[Pair] \"New\"\n{\n\"b\" 8\n}\n";
    // The text up to the end of `line` (from 1) less `less` characters.
    auto upTo = [&](int line, size_t less) {
        size_t end = 0;
        for (int i = 0; i < line; ++i)
            end = whole.find('\n', end) + 1;
        return whole.substr(0, end - less);
    };
    // Line ends take two characters here, which is why the cut inside the last closing line
    // removes two from this text and one from the plain one.
    std::string crlf;
    for (char c : whole)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const struct
    {
        const char* what;
        std::string text;
        const char* warning; // empty: none
        bool created;        // "New" was made
        int b;               // its "b"
    } cases[] = {
        {"whole", whole, "", true, 8},
        {"whole, CR LF", crlf, "", true, 8},
        {"inside the comment after a closed object", upTo(8, 30),
         "AsciiSerializer: 'pair.txt' ends inside line 8 (no line end): the file is cut", false, 0},
        {"after an object's closing brace, before its line end", upTo(7, 1),
         "AsciiSerializer: 'pair.txt' ends inside line 7 (no line end): the file is cut", false, 0},
        {"inside the last object's closing line", whole.substr(0, whole.size() - 1),
         "AsciiSerializer: 'pair.txt' ends inside line 14 (no line end): the file is cut", true, 8},
        {"inside the last object's closing line, CR LF", crlf.substr(0, crlf.size() - 2),
         "'pair.txt' ends inside line 14 (no line end)", true, 8},
        {"after the class line", upTo(10, 0),
         "AsciiSerializer: 'pair.txt' ends at line 10 inside the header of an object (class Pair), before its "
         "block: the file is cut; the object is left out",
         false, 0},
        {"inside the class line's end", upTo(10, 1), "'pair.txt' ends at line 10 inside the header of an object", false,
         0},
        {"after the header's first line", upTo(9, 0),
         "'pair.txt' ends at line 9 inside the header of an object, before its block", false, 0},
        {"after the name line", upTo(11, 0), "'pair.txt' ends at line 11 with 1 section of an object still open",
         true, 0},
        {"inside the name line", upTo(11, 1), "'pair.txt' ends at line 11 with 1 section of an object still open",
         true, 0},
    };
    for (const auto& c : cases)
    {
        ScopedReportCapture reports;
        PairCast pair;
        pair.Read(c.text);
        // The shortest cut ends right after P's closing brace, so P has been read in full in all
        // the cases.
        EXPECT_EQ(pair.pair.a, 4) << c.what;
        const Pair* created = FindPair(pair.cast, "New");
        EXPECT_EQ(created != nullptr, c.created) << c.what;
        EXPECT_EQ(pair.creator.calls.size(), c.created ? 1u : 0u) << c.what << ": never an object without a name";
        if (created != nullptr)
        {
            EXPECT_EQ(created->b, c.b) << c.what;
        }
        if (*c.warning == 0)
        {
            EXPECT_EQ(reports.Count(), 0) << c.what;
        }
        else
        {
            EXPECT_EQ(reports.Count(ReportLevel::Warning), 1) << c.what;
            EXPECT_TRUE(reports.Contains(ReportLevel::Warning, c.warning)) << c.what;
        }
    }
}

// A dynamic block has an object created when the cast has no member of that name. Here "P" is
// already there, so the block is read into it, the creator is not asked and the member count stays
// one.
TEST(AsciiSerializer, DynamicBlockOnAnExistingMemberReadsIntoIt)
{
    PairCast c;
    c.Read("DYNAMIC OBJECT START\nclass type: \"Pair\"\n[Pair] \"P\"\n{\n\"a\" 5\n}\n");
    EXPECT_EQ(c.pair.a, 5);
    EXPECT_TRUE(c.creator.calls.empty());
    EXPECT_EQ(c.cast.GetMemberCount(), 1u);
}

TEST(AsciiSerializer, DynamicBlockCreatesTheObjectThroughTheCreatorOrTheDelegate)
{
    const std::string text = "DYNAMIC OBJECT START\nclass type: \"Pair\"\n[Pair] \"New\"\n{\n\"b\" 8\n}\n";
    for (bool useDelegate : {false, true})
    {
        PairCast c(false);
        StringFile file(text);
        // The delegate is bound to the same creator, so both ways record their calls in one list
        // and can be checked alike. In each pass one of the two arguments is null.
        AsciiSerializer::CreateDelegate delegate(&c.creator, &RecordingCreator::Create);
        AsciiSerializer::ParseOpenFile(&file, "new.txt", &c.cast, useDelegate ? nullptr : &c.creator,
                                       useDelegate ? &delegate : nullptr);
        ASSERT_EQ(c.creator.calls.size(), 1u);
        EXPECT_EQ(c.creator.calls[0], "Pair/New");
        Pair* created = FindPair(c.cast, "New");
        ASSERT_NE(created, nullptr);
        EXPECT_EQ(created->b, 8);
    }
}

// A plain block, unlike a dynamic one, does not create a missing object, even with a creator at
// hand. The reader must still find the end of the skipped block, since the block of P behind it
// has to be read and give 2.
TEST(AsciiSerializer, UnknownPlainMemberIsSkippedWithAReportAndReadingGoesOn)
{
    ScopedReportCapture reports;
    PairCast c;
    c.Read("OBJECT START\nclass type: \"Pair\"\n[Pair] \"Ghost\"\n{\n\"a\" 1\n}\n\n"
           "OBJECT START\nclass type: \"Pair\"\n[Pair] \"P\"\n{\n\"a\" 2\n}\n");
    EXPECT_EQ(c.pair.a, 2);
    EXPECT_TRUE(c.creator.calls.empty());
    EXPECT_EQ(reports.Count(), 1);
    EXPECT_TRUE(reports.Contains(ReportLevel::Warning, "'pair.txt', line 1: the block of object 'Ghost' (class Pair) "
                                                       "has no object to read it into; it is left out"));
}

TEST(AsciiSerializer, HeaderOnTheLastLineEndsReading)
{
    PairCast c;
    // The dynamic header has no line end and nothing behind it. P, complete before it, keeps its
    // 3, and the creator is not asked for an object without class or name.
    c.Read("OBJECT START\nclass type: \"Pair\"\n[Pair] \"P\"\n{\n\"a\" 3\n}\nDYNAMIC OBJECT START");
    EXPECT_EQ(c.pair.a, 3);
    EXPECT_TRUE(c.creator.calls.empty());
}

TEST(AsciiSerializer, GetSectionTypeAnswersAtTheCursorWithoutMoving)
{
    StringFile file("[Outer] \"o\"\n{\n[Poly] \"inner\"\n{\n}\n}\n");
    AsciiSerializer reader(&file, false);
    reader.Section("Outer", "o");
    // Once Outer is open, the cursor stands on the section line of "inner", and the name is
    // compared there. Another name gives an empty string. As the cursor stays at 1, a caller can
    // learn the type first and open the section afterwards.
    EXPECT_STREQ(reader.GetSectionType("inner").c_str(), "Poly");
    EXPECT_STREQ(reader.GetSectionType("other").c_str(), "");
    EXPECT_EQ(reader.GetCursor(), 1);
}

TEST(AsciiSerializer, WriterLinesAreExact)
{
    Pair pair;
    pair.a = 4;
    pair.b = -1;
    StringFile file;
    {
        // The writer's life ends with this block, before the text is compared, so the comparison
        // sees its finished output.
        AsciiSerializer writer(&file, true);
        // An object writes a class line, its section, and an empty line behind the closing brace,
        // while a plain value takes one line. Floats have six decimals, a bool is 0 or 1, and
        // strings look the same by reference and by pointer.
        writer.Update("P", &pair);
        float f = 0.5f;
        writer.Update("f", &f);
        bool flag = true;
        writer.Update("flag", &flag);
        String text("hello");
        writer.Update("s", text);
        String empty;
        writer.Update("e", &empty);
        Vector2 v(1.0f, 2.0f);
        writer.Update("v", &v);
    }
    EXPECT_EQ(file.text, "class type: \"Pair\"\n"
                         "[Pair] \"P\"\n"
                         "{\n"
                         "\"a\" 4\n"
                         "\"b\" -1\n"
                         "}\n\n"
                         "\"f\" 0.500000\n"
                         "\"flag\" 1\n"
                         "\"s\" \"hello\"\n"
                         "\"e\" \"\"\n"
                         "\"v\" 1.000000 2.000000\n");
}

TEST(AsciiSerializer, WrittenCastReadsBackEqual)
{
    TestSettings original;
    // The numbers used here are ones that both a float and six decimals hold exactly, such as
    // 0.125, so the values can be compared for equality after the trip through text.
    original.count = 99;
    original.speed = -3.5f;
    original.small = half::FromFloat(0.125f);
    original.enabled = true;
    original.title = "a title";
    original.path = "p";
    original.v2 = Vector2(-1.0f, 0.5f);
    original.v4 = Vector4(4.0f, 3.0f, 2.0f, 1.0f);
    original.rect = FRect(1.0f, 2.0f, 3.0f, 4.0f);
    original.color = Color(0.5f, 0.25f, 0.125f, 0.75f);
    original.rotation = Quaternion(0.5f, 0.5f, 0.5f, 0.5f);
    for (int i = 0; i < 16; ++i)
        original.m4.entry[i] = static_cast<float>(i) * 0.5f;
    original.child.depth = 42;
    original.child.label = "inner";
    Cast source(String("Out"), String(""), Cast::GROUP_PERSISTENT);
    source.AddMember(&original, "Main|Settings", false, false);
    StringFile file;
    AsciiSerializer::WriteCast(&file, &source);
    EXPECT_NE(
        file.text.find("# ------------------------------------------------ Main|Settings\nOBJECT START\n"),
        std::string::npos);

    TestSettings copy;
    Cast target(String("In"), String(""), Cast::GROUP_PERSISTENT);
    target.AddMember(&copy, "Main|Settings", false, false);
    // Reading starts at pos, which must go back to the beginning of the text just written.
    file.pos = 0;
    AsciiSerializer::ParseOpenFile(&file, "roundtrip.txt", &target, nullptr, nullptr);
    EXPECT_EQ(copy.count, 99);
    EXPECT_EQ(copy.speed, -3.5f);
    EXPECT_EQ(copy.small.data, original.small.data);
    EXPECT_TRUE(copy.enabled);
    EXPECT_STREQ(copy.title.c_str(), "a title");
    EXPECT_EQ(copy.v2.x, -1.0f);
    EXPECT_EQ(copy.v4.w, 1.0f);
    EXPECT_EQ(copy.rect.height, 4.0f);
    EXPECT_EQ(copy.color.alpha, 0.75f);
    EXPECT_EQ(copy.rotation.x, 0.5f);
    EXPECT_EQ(copy.m4.entry[15], 7.5f);
    EXPECT_EQ(copy.child.depth, 42);
    EXPECT_STREQ(copy.child.label.c_str(), "inner");
    source.Clear(false);
    target.Clear(false);
}

TEST(AsciiSerializer, NameHashRotatesAndTakesSignedCharacters)
{
    EXPECT_EQ(AsciiSerializer::CalcNameHash(""), 0u);
    EXPECT_EQ(AsciiSerializer::CalcNameHash("a"), 0x61u);
    // The hash so far moves up seven bits before the next character is mixed in by exclusive or:
    // 0x61 becomes 0x3080, and with 0x62 that gives 0x30E2. Two characters are too few for bits to
    // come round from the top.
    EXPECT_EQ(AsciiSerializer::CalcNameHash("ab"), (0x61u << 7) ^ 0x62u);
    // A character above 127 flips the upper 24 bits too.
    EXPECT_EQ(AsciiSerializer::CalcNameHash("\xE9"), 0xFFFFFFE9u);
}

// One value of each kind, with components that all differ.
struct Kinds
{
    int i = -7;
    half h = half::FromFloat(0.25f);
    bool off = false;
    String text = "a b";
    Vector3 v3 = Vector3(1.0f, 2.0f, 3.0f);
    Vector4 v4 = Vector4(1.0f, 2.0f, 3.0f, 4.0f);
    FRect rect = FRect(5.0f, 6.0f, 7.0f, 8.0f);
    // 0.1 and its like have no exact binary form, but their six decimals are read back to the
    // nearest float, which is the same one, so the comparison can be exact.
    Quaternion q = Quaternion(0.1f, 0.2f, 0.3f, 0.4f);
    Color color = Color(0.5f, 0.25f, 0.125f, 0.75f);
    Matrix3 m3 = Matrix3(1, 2, 3, 4, 5, 6, 7, 8, 9);
    Matrix4 m4;

    Kinds()
    {
        for (int e = 0; e < 16; ++e)
            m4.entry[e] = static_cast<float>(e);
    }
    // One method serves both directions: the serializer decides whether Update writes the value or
    // replaces it. The section is opened here directly, so no class line comes before it in the
    // text.
    void Serialize(Serializer& s)
    {
        s.Section("Kinds", "k");
        s.Update("i", &i);
        s.Update("h", &h);
        s.Update("off", &off);
        s.Update("sp", &text);
        s.Update("v3", &v3);
        s.Update("v4", &v4);
        s.Update("rect", &rect);
        s.Update("q", &q);
        s.Update("color", &color);
        s.Update("m3", &m3);
        s.Update("m4", &m4);
        s.SectionEnd();
    }
};

TEST(AsciiSerializer, WriterLinesOfEveryKindAreExactAndReadBack)
{
    StringFile file;
    {
        AsciiSerializer writer(&file, true);
        Kinds written;
        written.Serialize(writer);
        // While writing, the answer is empty even for the section that was just written.
        EXPECT_STREQ(writer.GetSectionType("k").c_str(), "");
    }
    EXPECT_EQ(file.text, "[Kinds] \"k\"\n"
                         "{\n"
                         "\"i\" -7\n"
                         "\"h\" 0.250000\n"
                         "\"off\" 0\n"
                         "\"sp\" \"a b\"\n"
                         "\"v3\" 1.000000 2.000000 3.000000\n"
                         "\"v4\" 1.000000 2.000000 3.000000 4.000000\n"
                         "\"rect\" 5.000000 6.000000 7.000000 8.000000\n"
                         "\"q\" 0.100000 0.200000 0.300000 0.400000\n"
                         "\"color\" 0.500000 0.250000 0.125000 0.750000\n"
                         "\"m3\" 1.000000 2.000000 3.000000 4.000000 5.000000 6.000000 7.000000 8.000000 "
                         "9.000000\n"
                         "\"m4\" 0.000000 1.000000 2.000000 3.000000 4.000000 5.000000 6.000000 7.000000 "
                         "8.000000 9.000000 10.000000 11.000000 12.000000 13.000000 14.000000 15.000000\n"
                         "}\n\n");

    Kinds read;
    // The members are wiped first, with off set to true because the written value is false, so
    // that a key the reader missed shows up in the comparison.
    read.i = 0;
    read.h = half::FromFloat(0.0f);
    read.off = true;
    read.text = "";
    read.v3 = Vector3::ZERO;
    read.v4 = Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    read.rect = FRect(0.0f, 0.0f, 0.0f, 0.0f);
    read.q = Quaternion(0.0f, 0.0f, 0.0f, 0.0f);
    read.color = Color(0.0f, 0.0f, 0.0f, 0.0f);
    read.m3 = Matrix3();
    read.m4 = Matrix4();
    file.pos = 0;
    AsciiSerializer reader(&file, false);
    read.Serialize(reader);
    const Kinds expected;
    EXPECT_EQ(read.i, expected.i);
    EXPECT_EQ(read.h.data, expected.h.data);
    EXPECT_FALSE(read.off);
    EXPECT_STREQ(read.text.c_str(), "a b");
    const float got[] = {read.v3.x, read.v3.y, read.v3.z, read.v4.x, read.v4.y, read.v4.z, read.v4.w,
                         read.rect.x, read.rect.y, read.rect.width, read.rect.height, read.q.x, read.q.y,
                         read.q.z, read.q.w, read.color.red, read.color.green, read.color.blue, read.color.alpha};
    const float want[] = {1, 2, 3, 1, 2, 3, 4, 5, 6, 7, 8, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.25f, 0.125f, 0.75f};
    for (size_t k = 0; k < sizeof(want) / sizeof(want[0]); ++k)
        EXPECT_EQ(got[k], want[k]) << "component " << k;
    for (int e = 0; e < 9; ++e)
        EXPECT_EQ(read.m3.entry[e], expected.m3.entry[e]) << "m3 entry " << e;
    for (int e = 0; e < 16; ++e)
        EXPECT_EQ(read.m4.entry[e], expected.m4.entry[e]) << "m4 entry " << e;
}

TEST(AsciiSerializer, ValueTextsReadAsTheCLibraryWould)
{
    struct Case
    {
        const char* line; // the value text after the key
        int asInt;
        float asFloat;
        bool asBool;
    };
    // Whole numbers and bools stop at the decimal point: -3.75 gives the int -3, and 0.5 gives 0
    // and therefore false, though the float is 0.5. Text without a number stores zero instead of
    // keeping the old value, as the line with none shows.
    const Case cases[] = {
        {"  +7", 7, 7.0f, true},
        {" -3.75", -3, -3.75f, true},
        {" 0", 0, 0.0f, false},
        {" 0.5", 0, 0.5f, false}, // atoi stops at the point
        {" none", 0, 0.0f, false},
        {" 12abc", 12, 12.0f, true},
    };
    for (const Case& c : cases)
    {
        const std::string block = std::string("[T] \"o\"\n{\n\"i\"") + c.line + "\n\"f\"" + c.line + "\n\"b\"" +
                                  c.line + "\n}\n";
        StringFile file(block);
        AsciiSerializer reader(&file, false);
        int i = 99;
        float f = 99.0f;
        // Starting from the opposite of the expected bool, and from 99 for the numbers, means that
        // a key left unread fails the test.
        bool b = !c.asBool;
        reader.Section("T", "o");
        reader.Update("i", &i);
        reader.Update("f", &f);
        reader.Update("b", &b);
        EXPECT_EQ(i, c.asInt) << c.line;
        EXPECT_EQ(f, c.asFloat) << c.line;
        EXPECT_EQ(b, c.asBool) << c.line;
    }
}

// A line with more numbers than the value has components: each component
// takes its own number in order, and the rest are left alone.
TEST(AsciiSerializer, ALineWithMoreNumbersThanTheValueHasFillsEachComponentInOrder)
{
    const std::string numbers = " 1.5 -2.25 3.75 -4.5 5.125 6.5\n";
    StringFile file("[T] \"o\"\n{\n\"v2\"" + numbers + "\"v3\"" + numbers + "\"v4\"" + numbers + "\"rect\"" + numbers +
                    "\"color\"" + numbers + "\"quat\"" + numbers + "}\n");
    AsciiSerializer reader(&file, false);
    reader.Section("T", "o");
    Vector2 v2(9, 9);
    Vector3 v3(9, 9, 9);
    Vector4 v4(9, 9, 9, 9);
    FRect rect{9, 9, 9, 9};
    Color color(0.0f, 0.0f, 0.0f, 0.0f);
    Quaternion quat(9, 9, 9, 9);
    reader.Update("v2", &v2);
    reader.Update("v3", &v3);
    reader.Update("v4", &v4);
    reader.Update("rect", &rect);
    reader.Update("color", &color);
    reader.Update("quat", &quat);
    // Every line starts with the same four numbers, so values of two or three components are
    // checked against the front of this list.
    const float expected[] = {1.5f, -2.25f, 3.75f, -4.5f};
    const struct
    {
        const char* what;
        std::vector<float> read;
    } cases[] = {
        {"Vector2", {v2.x, v2.y}},
        {"Vector3", {v3.x, v3.y, v3.z}},
        {"Vector4", {v4.x, v4.y, v4.z, v4.w}},
        {"FRect", {rect.x, rect.y, rect.width, rect.height}},
        {"Color", {color.red, color.green, color.blue, color.alpha}},
        {"Quaternion", {quat.x, quat.y, quat.z, quat.w}},
    };
    for (const auto& c : cases)
        for (size_t i = 0; i < c.read.size(); ++i)
            EXPECT_EQ(c.read[i], expected[i]) << c.what << " component " << i;
}

TEST(AsciiSerializer, StringsByReferenceEndAtTheLastQuoteByPointerAtTheLineEnd)
{
    // The read by pointer starts behind the opening quote and drops the last character of the
    // line, where the closing quote would be: x" tail becomes x" tai. The read by reference looks
    // for the last quote on the line, so the tail is left off.
    StringFile file("[T] \"o\"\n{\n\"r\" \"x\" tail\n\"p\" \"x\" tail\n\"e\" \"\"\n\"n\" bare\n\"q\" \"\n}\n");
    AsciiSerializer reader(&file, false);
    reader.Section("T", "o");
    String byReference("kept");
    String byPointer("kept");
    String empty("kept");
    String bare("kept");
    reader.Update("r", byReference);
    reader.Update("p", &byPointer);
    reader.Update("e", empty);
    reader.Update("n", bare);
    EXPECT_STREQ(byReference.c_str(), "x");
    EXPECT_STREQ(byPointer.c_str(), "x\" tai"); // literal, less the last character
    EXPECT_STREQ(empty.c_str(), "");
    EXPECT_STREQ(bare.c_str(), "kept"); // no quote: the string stays
    // A damaged line of one quote: by pointer, nothing lies before the end.
    String lone("kept");
    reader.Update("q", &lone);
    EXPECT_STREQ(lone.c_str(), "");
}

TEST(AsciiSerializer, SectionsSkippedTwoDeepComeBackAtTheirEnd)
{
    // In the first case Missing is not found, so Y, asked for inside it, is not opened either, and
    // two ends are needed before z reads as 5. In the third case z has moved the cursor behind X,
    // yet opening X goes back for it, and k, which stands before X, is found after X is closed.
    const SearchCase cases[] = {
        {"a missing section and one inside it are skipped until the outer one closes",
         "[T] \"o\"\n{\n\"a\" 1\n[X] \"x\"\n{\n[Y] \"y\"\n{\n\"q\" 7\n}\n}\n\"z\" 5\n}\n",
         {"S:T:o", "S:Missing:m", "S:Y:y", "z", "E", "z", "E", "z", "a"},
         {-1, -1, 5, 1}},
        {"a found section inside a found one: the end moves past its closing line",
         "[T] \"o\"\n{\n[X] \"x\"\n{\n\"k\" 7\n\"j\" 8\n}\n\"k\" 3\n\"z\" 5\n}\n",
         {"S:T:o", "S:X:x", "k", "E", "k", "z"},
         {7, 3, 5}},
        {"keys of a section read before its start are taken at the outer level",
         "[T] \"o\"\n{\n\"k\" 3\n[X] \"x\"\n{\n\"j\" 8\n}\n\"z\" 5\n}\n",
         {"S:T:o", "z", "S:X:x", "j", "E", "k"},
         {5, 8, 3}},
    };
    for (const SearchCase& c : cases)
        EXPECT_EQ(RunCalls(c), c.expected) << c.name;

    // The cursor stands on the line after the closing brace of the section.
    StringFile file("[T] \"o\"\n{\n[X] \"x\"\n{\n\"k\" 7\n\"j\" 8\n}\n\"z\" 5\n}\n");
    AsciiSerializer reader(&file, false);
    EXPECT_STREQ(reader.GetSectionType("o").c_str(), "T"); // the outermost section at the first line
    reader.Section("T", "o");
    // Opening braces take no place in the line table: [T] is 0, [X] 1, k 2, j 3, the closing brace
    // 4 and z 5.
    EXPECT_EQ(reader.GetCursor(), 1);
    reader.Section("X", "x");
    EXPECT_EQ(reader.GetCursor(), 2);
    // No key of X was read, so the end itself has to step from 2 over both keys and the brace.
    reader.SectionEnd();
    EXPECT_EQ(reader.GetCursor(), 5);
}

TEST(AsciiSerializer, ALineAcrossTheEndOfTheFirstReadIsReadWhole)
{
    // The block is read in pieces of 1024 bytes and more: a key line near the
    // file's end that starts before that mark and ends after it is one line.
    const std::string head = "[Pair] \"P\"\n{\n";
    // The key line has 11 bytes with its line end. From 1000 or 1012 it ends before byte 1024,
    // from 1018 or 1023 it spans the mark, and from 1024 or 1025 it lies wholly behind it.
    for (size_t start : {1000u, 1012u, 1018u, 1023u, 1024u, 1025u})
    {
        // The head takes 13 bytes, and two comment lines fill the space up to start: 501 bytes in
        // the first, the rest in the second. A single line could exceed the line limit and be
        // split.
        const size_t filler = start - head.size();
        const std::string first = "#" + std::string(499, 'x') + "\n";
        const std::string second = "#" + std::string(filler - first.size() - 2, 'y') + "\n";
        const std::string text = head + first + second + "\"a\" 123456\n}\n";
        ASSERT_EQ(text.find("\"a\""), start);
        StringFile file(text);
        AsciiSerializer reader(&file, false);
        int a = -1;
        reader.Section("Pair", "P");
        reader.Update("a", &a);
        EXPECT_EQ(a, 123456) << "key line at " << start;
        EXPECT_EQ(file.pos, text.size()) << "key line at " << start;
    }
}

TEST(AsciiSerializer, ALineOfTheLimitEndingAtTheEndOfAReadTakesItsOwnLineEnd)
{
    // The block is read in pieces of 1024 and then 2048 bytes: the ignored
    // line of 999 characters ends at the second piece's end, its "\r\n"
    // follows in the third. The lines after it keep their numbers.
    const std::string header = "OBJECT START\n";
    const std::string head = "class type: \"Pair\"\n[Pair] \"P\"\n{\n";
    const std::string filler = "#" + std::string(679, 'f') + "\n";
    const std::string limit = "#" + std::string(AsciiSerializer::BLOCK_LINE_LIMIT - 1, 'l');
    std::string text = header + head + filler + filler;
    // The pieces are counted from the class line, behind the 13 bytes of the header, so the first
    // two, of 1024 and 2048 bytes, end at offset 13 + 3072 = 3085.
    const size_t end = header.size() + 3072;
    // This makes the limit line end at that offset: 1407 bytes are there so far, the limit line
    // takes 999, and the '#' and the line end are the 2, which leaves 677 characters.
    text += "#" + std::string(end - limit.size() - text.size() - 2, 'g') + "\n";
    text += limit + "\r\n\"a\" 5\n\"x\" 1\n}\n";
    ASSERT_EQ(text.find(limit) + limit.size(), end);

    ScopedReportCapture reports;
    PairCast c;
    c.Read(text);
    EXPECT_EQ(c.pair.a, 5);
    EXPECT_EQ(reports.Count(), 1);
    EXPECT_TRUE(reports.Contains(ReportLevel::Warning, "'pair.txt', line 10: object 'P' reads no key \"x\""));
}

} // namespace
