// The text table: fields, quoting, variants, line ends and comments, misses.
#include "Library/Text/TextManager.h"

#include "Console/DVD/DVD.h"
#include "Library/File/FileSystem.h"
#include "tests/Support/ReportCapture.h"
#include "tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// The manager is one instance shared by the whole process, so it is emptied before and after each
// test. Otherwise ids loaded by one test would be found by the next.
class TextManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { manager.Exit(); }
    void TearDown() override { manager.Exit(); }
    void Add(const std::string& data) { manager.AddTextData(data.data(), static_cast<unsigned>(data.size())); }

    TextManager& manager = TextManager::Instance();
};

TEST_F(TextManagerTest, TheTextIsTheSecondFieldUnquoted)
{
    // Quotes around the field protect a ";" inside it, and a doubled quote gives one quote, with
    // or without the outer pair. In the fourth case the three quotes at the end are one doubled
    // quote and the closing one. The byte 0x01 is turned into ";". An id without text still counts
    // as present, with an empty text.
    const struct
    {
        const char* line;
        const char* text;
    } cases[] = {
        {"12;Hello;comment", "Hello"},
        {"12;\"a;b\";comment", "a;b"},
        {"12;say \"\"hi\"\";x", "say \"hi\""},
        {"12;\"say \"\"hi;\"\"\";x", "say \"hi;\""},
        {"12;one\x01two", "one;two"},
        {"12", ""},
        {"12;", ""},
        {"  12;blank before the id", "blank before the id"},
        {"+12;signed", "signed"},
    };
    for (const auto& c : cases)
    {
        // All cases use id 12, so the previous one is removed first.
        manager.Exit();
        Add(std::string(c.line) + "\r\n");
        EXPECT_STREQ(manager.GetText(12, 0), c.text) << c.line;
    }
}

TEST_F(TextManagerTest, LinesOfOneIdAreItsVariantsAndAMissReusesOneBuffer)
{
    // Variants are numbered in the order of their lines, and a line of another id in between does
    // not interrupt the count.
    Add("40;first\r\n7;other\r\n40;second\r\n40;third\r\n");
    EXPECT_STREQ(manager.GetText(40, 0), "first");
    EXPECT_STREQ(manager.GetText(40, 1), "second");
    EXPECT_STREQ(manager.GetText(40, 2), "third");
    EXPECT_TRUE(manager.HasText(40, 2));
    EXPECT_FALSE(manager.HasText(40, 3));
    const char* miss = manager.GetText(40, 3);
    EXPECT_STREQ(miss, "(#40)");
    const char* second = manager.GetText(-5, 0);
    // Both misses return the same address, so the second call has overwritten "(#40)". A caller
    // that wants to keep such a text must copy it before the next miss.
    EXPECT_EQ(second, miss);
    EXPECT_STREQ(second, "(#-5)");
    // A negative variant is a miss too, not an index before the first text.
    EXPECT_STREQ(manager.GetText(40, -1), "(#40)");
    EXPECT_FALSE(manager.HasText(41, 0));
}

TEST_F(TextManagerTest, CarriageReturnsEndLinesLineFeedsAreDropped)
{
    // The third table has empty lines between its entries and no line end after the last one,
    // which is still taken.
    const char* endings[] = {"1;a\r\n2;b\r\n", "1;a\r2;b\r", "1;a\r\r\n\n\r2;b"};
    for (const char* data : endings)
    {
        manager.Exit();
        Add(data);
        EXPECT_STREQ(manager.GetText(1, 0), "a") << data;
        EXPECT_STREQ(manager.GetText(2, 0), "b") << data;
    }
    manager.Exit();
    Add("1;a\n2;b\n");
    // Without the line feeds the data reads "1;a2;b": id 1, the text "a2" and a third field that
    // is ignored.
    EXPECT_STREQ(manager.GetText(1, 0), "a2");
    EXPECT_FALSE(manager.HasText(2, 0)) << "line feeds alone make one line";
}

TEST_F(TextManagerTest, CommentsAndLinesWithoutAnIdAreSkipped)
{
    Add("#5;comment\r\n# 6;comment\r\nabc;no id\r\n;no id\r\n8;kept\r\n");
    EXPECT_FALSE(manager.HasText(5, 0));
    EXPECT_FALSE(manager.HasText(6, 0));
    // The size shows that the skipped lines left no entry at all, not even an empty one.
    EXPECT_EQ(manager.text.size(), 1u);
    EXPECT_STREQ(manager.GetText(8, 0), "kept");
}

TEST_F(TextManagerTest, ALaterTableReplacesOnlyItsOwnIds)
{
    Add("1;one\r\n1;uno\r\n2;two\r\n");
    // Within one table lines with the same id add up, but the first table's "one" and "uno" are
    // both dropped when the second brings id 1.
    Add("1;eins\r\n3;drei\r\n");
    EXPECT_STREQ(manager.GetText(1, 0), "eins");
    EXPECT_FALSE(manager.HasText(1, 1)) << "every variant of a replaced id goes";
    EXPECT_STREQ(manager.GetText(2, 0), "two");
    EXPECT_STREQ(manager.GetText(3, 0), "drei");
}

TEST_F(TextManagerTest, OverlongLinesAreCutNeverWrittenPast)
{
    const std::string longText(20000, 'x');
    Add("9;" + longText + ";tail\r\n10;after\r\n");
    // The id and the ";" take 2 characters of the limit, which leaves LINE_LIMIT - 2 for the text.
    EXPECT_EQ(std::string(manager.GetText(9, 0)), std::string(TextManager::LINE_LIMIT - 2, 'x'))
        << "the line is cut to its limit, the text with it";
    // The rest of the long line is skipped up to its line end, so it is not mistaken for a new
    // line.
    EXPECT_STREQ(manager.GetText(10, 0), "after");
    manager.Exit();
    Add("9;\"" + longText + "\x01\"\r\n");
    // The opening quote takes one more character. The 0x01 and the closing quote lie beyond the
    // cut, so the text ends without them.
    EXPECT_EQ(std::string(manager.GetText(9, 0)).size(), static_cast<size_t>(TextManager::LINE_LIMIT - 3));
}

TEST_F(TextManagerTest, AnIdPastTheIntegerRangeSaturates)
{
    Add("99999999999;big\r\n-99999999999;small\r\n");
    EXPECT_STREQ(manager.GetText(0x7FFFFFFF, 0), "big");
    // The smallest integer is written as a subtraction because 2147483648 does not fit in an int.
    EXPECT_STREQ(manager.GetText(-0x7FFFFFFF - 1, 0), "small");
    manager.Exit();
    // These ids are exactly one past either limit, where a range check that is off by one would
    // fail.
    Add("2147483648;just over\r\n-2147483649;just under\r\n");
    EXPECT_STREQ(manager.GetText(0x7FFFFFFF, 0), "just over");
    EXPECT_STREQ(manager.GetText(-0x7FFFFFFF - 1, 0), "just under");
}

// A table file cut short or with damaged lines: each is named with the file
// and its line; the readable texts still come.
TEST_F(TextManagerTest, DamagedLinesOfATableFileAreNamedWithTheFileAndTheLine)
{
    TempFolder disc;
    // Line 6 holds a form feed, line 8 a NUL byte.
    disc.Write("text.csv", "# texts\r\n10;Ten;\r\nx1;Eleven;\r\n\r\n12 Twelve\r\n14;Four\x0cteen;\r\n15q0;Fifteen;\r\n"
                           "16;Six" +
                               std::string(1, '\0') + "teen;\r\n13;Thirt");
    DVDSetRoot(disc.String().c_str());
    {
        ScopedReportCapture reports;
        ASSERT_TRUE(manager.AddTextFile("text.csv"));
        FileSystem::Instance().Exit();
        int named = 0;
        for (const std::string& text : reports.Texts(ReportLevel::Warning))
            named += text.find("'text.csv'") != std::string::npos ? 1 : 0;
        // Six lines are damaged. The comment, the intact line and the empty line give no warning,
        // yet they count in the line numbers.
        EXPECT_EQ(named, 6);
        // The form feed report is matched up to its line end, so the words "and ends there" may
        // follow just for the NUL byte, which really cuts the text.
        for (const char* report :
             {"'text.csv', line 3 does not start with a text id",
              "'text.csv', line 5: text 12 has no ';' before its text",
              "'text.csv', line 6 holds the control byte 0x0c: its text is damaged\n",
              "'text.csv', line 7: other characters follow the text id 15 before its ';': it is read as text 15",
              "'text.csv', line 8 holds the control byte 0x00: its text is damaged and ends there",
              "'text.csv' ends inside line 9 (no line end): the file is cut"})
            EXPECT_TRUE(reports.Contains(ReportLevel::Warning, report)) << report;
    }
    EXPECT_STREQ(manager.GetText(10, 0), "Ten");
    EXPECT_STREQ(manager.GetText(12, 0), "");
    // The last line is stored although its line end is missing; the warning does not discard what
    // was read.
    EXPECT_STREQ(manager.GetText(13, 0), "Thirt");
    EXPECT_STREQ(manager.GetText(15, 0), "Fifteen");
    EXPECT_STREQ(manager.GetText(16, 0), "Six");

    ScopedReportCapture direct;
    Add("x1;Eleven;");
    EXPECT_EQ(direct.Count(), 0) << "data given directly names no file";
}

} // namespace
