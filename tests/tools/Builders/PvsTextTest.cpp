/*
 * Checks the text form of a level's visibility sets at three points: the records the parser hands
 * to the writer, what the game's PVS answers after loading the built bytes, and the message for a
 * line that is refused. Text goes through ParsePvsText into a PvsWriter, whose Build gives the
 * bytes for PVS::OnDataLoaded. A refused text must leave the writer empty.
 */
#include "tools/Builders/PvsText.h"

#include "Game/PVS/PVS.h"
#include "tools/Builders/PvsWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

TEST(PvsTextTest, DeclarationsAndStatementsBecomeNameAndSetRecords)
{
    // The text mixes in what the parser has to tolerate: a line of comment, a comment after a
    // statement, a blank line, a CR LF ending and a quoted name with a space.
    const char* text = "# three rooms in a row\n"
                       "sector A \"Room B\"\n"
                       "sector C\r\n"
                       "portal Door   # A to B\n"
                       "\n"
                       "A sees \"Room B\" through Door\n"
                       "\"Room B\" preloads C\n"
                       "A sees C\n";
    PvsWriter writer;
    std::vector<std::string> errors;
    ASSERT_TRUE(ParsePvsText(text, "l.txt", writer, errors)) << errors[0];

    using Names = std::vector<std::pair<std::string, uint32_t>>;
    // Sectors and portals draw ids from one sequence that starts at 1, so Door, declared after
    // three sectors, gets 4.
    EXPECT_EQ(writer.Names(), (Names{{"A", 1}, {"Room B", 2}, {"C", 3}, {"Door", 4}}));
    // One set a sector, in the order of first use; entries in line order.
    ASSERT_EQ(writer.Sets().size(), 2u);
    // Both "A sees" lines land in this set although a line for Room B stands between them. C
    // starts no statement, so three sectors give two sets.
    const PvsWriter::SetRecord& a = writer.Sets()[0];
    EXPECT_EQ(a.sectorId, 1u);
    ASSERT_EQ(a.entries.size(), 2u);
    EXPECT_EQ(a.entries[0].targetId, 2u);
    EXPECT_EQ(a.entries[0].portalId, 4u);
    EXPECT_EQ(a.entries[0].flags, PvsWriter::FLAG_VISIBLE | PvsWriter::FLAG_PORTAL);
    EXPECT_EQ(a.entries[1].targetId, 3u);
    // Ids start at 1, which leaves 0 free to mean that no portal was named.
    EXPECT_EQ(a.entries[1].portalId, 0u);
    EXPECT_EQ(a.entries[1].flags, PvsWriter::FLAG_VISIBLE);
    const PvsWriter::SetRecord& b = writer.Sets()[1];
    EXPECT_EQ(b.sectorId, 2u);
    ASSERT_EQ(b.entries.size(), 1u);
    EXPECT_EQ(b.entries[0].targetId, 3u);
    EXPECT_EQ(b.entries[0].flags, PvsWriter::FLAG_PRELOAD);
}

TEST(PvsTextTest, TheGameReadsTheBuiltFileAsWritten)
{
    PvsWriter writer;
    std::vector<std::string> errors;
    ASSERT_TRUE(ParsePvsText("sector A B C\nportal Door\nA sees B through Door\nB preloads C\n", "l.txt",
                             writer, errors));
    std::vector<uint8_t> bytes = writer.Build();
    PVS pvs;
    pvs.OnDataLoaded(bytes.data(), static_cast<unsigned>(bytes.size()));
    EXPECT_TRUE(pvs.IsVisible("A", "B"));
    // A preload does not make a sector visible: C is in the preload set of B and yet not seen from
    // it.
    EXPECT_FALSE(pvs.IsVisible("B", "C"));
    std::vector<const char*> portals;
    pvs.GetPortals("A", pvs.GetID("B"), portals);
    ASSERT_EQ(portals.size(), 1u);
    EXPECT_STREQ(portals[0], "Door");
    std::vector<unsigned> preload;
    pvs.GetPreloadSet("B", preload);
    EXPECT_EQ(preload, std::vector<unsigned>{pvs.GetID("C")});
}

// The message is all that follows the "v.txt:3: " prefix, compared in full.
struct BadLine
{
    const char* line;
    const char* message;
};

class PvsTextBadLine : public ::testing::TestWithParam<BadLine>
{
};

TEST_P(PvsTextBadLine, IsRefusedWithFileLineAndReason)
{
    const std::string text = std::string("sector A B\nportal Door\n") + GetParam().line + "\nA sees B\n";
    PvsWriter writer;
    std::vector<std::string> errors;
    EXPECT_FALSE(ParsePvsText(text, "v.txt", writer, errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], std::string("v.txt:3: ") + GetParam().message);
    EXPECT_TRUE(writer.Names().empty());
    EXPECT_TRUE(writer.Sets().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Lines, PvsTextBadLine,
    ::testing::Values(
        BadLine{"sector", "'sector' expects one or more names"},
        BadLine{"portal C A", "'A' is already declared on line 1"},
        BadLine{"sector \"C", "unterminated quoted name"}, BadLine{"sector \"\"", "empty name"},
        BadLine{"A sees X", "unknown name 'X' (declare it with 'sector' or 'portal')"},
        BadLine{"A sees Door", "'Door' is a portal, not a sector"},
        BadLine{"Door preloads A", "'Door' is a portal, not a sector"},
        BadLine{"A sees B through A", "'A' is a sector, not a portal"},
        BadLine{"A sees B via Door",
                "expected 'sector NAME...', 'portal NAME...', 'FROM sees TARGET [through PORTAL]' or "
                "'FROM preloads TARGET'"},
        BadLine{"A preloads B through Door",
                "expected 'sector NAME...', 'portal NAME...', 'FROM sees TARGET [through PORTAL]' or "
                "'FROM preloads TARGET'"}));

} // namespace
