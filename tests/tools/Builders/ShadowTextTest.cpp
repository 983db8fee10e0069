// The text form of a level's shadow boxes: what each line becomes, what the
// game reads back from the built file, and how bad lines are refused.
#include "tools/Builders/ShadowText.h"

#include "Library/Graphics/Lighting/ShadowBox.h"
#include "Library/Graphics/Lighting/ShadowManager.h"
#include "tests/Support/ReportCapture.h"
#include "tools/Builders/ShadowSeeds.h"
#include "tools/Builders/ShadowWriter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// ShadowManager is a singleton, so its boxes would pass from one test to the next; OnLevelExit
// runs both before and after a test to prevent that. Read stands in for the game loading a level's
// shadow file.
class ShadowTextTest : public ::testing::Test
{
protected:
    void SetUp() override { manager.OnLevelExit(); }
    void TearDown() override { manager.OnLevelExit(); }
    // The bytes are taken by value, which gives the manager a writable buffer of its own. An empty
    // vector may return any pointer from data(), so nullptr is passed for it explicitly, with a
    // size of 0.
    void Read(std::vector<uint8_t> bytes)
    {
        manager.OnDataLoaded(bytes.empty() ? nullptr : bytes.data(), static_cast<unsigned>(bytes.size()));
    }

    ShadowManager& manager = ShadowManager::Instance();
};

TEST_F(ShadowTextTest, TheGameReadsTheBuiltFileAsWritten)
{
    // The first box sets colour and border and leaves the rest to the defaults; the second sets
    // turn, direction, samples and blur. Between them the optional words are all read back.
    ShadowWriter writer;
    std::vector<std::string> errors;
    ASSERT_TRUE(ParseShadowText("# two boxes\n"
                                "box \"Cave mouth\" at 0 2 10 size 4 3 2 color 0 0 0.5 0.6 border 0.5\n"
                                "\n"
                                "box Hall at 1 1 0 size 8 2 8 turn 90 direction 1 -1 0 samples 5 blur 2 # lit\n",
                                "l.txt", writer, errors))
        << (errors.empty() ? "" : errors[0]);
    Read(writer.Build());
    ASSERT_EQ(manager.GetShadowBoxes().size(), 2u);
    const ShadowBox& cave = *manager.GetShadowBoxes()[0];
    EXPECT_STREQ(cave.name.c_str(), "Cave mouth");
    // The position sits in row 3 of the matrix, so [3][2] is the z of "at 0 2 10".
    EXPECT_EQ(cave.matrix[3][2], 10.0f);
    EXPECT_EQ(cave.scale, Vector3(4.0f, 3.0f, 2.0f));
    EXPECT_FLOAT_EQ(cave.color.blue, 0.5f);
    EXPECT_FLOAT_EQ(cave.color.alpha, 0.6f);
    EXPECT_EQ(cave.border, 0.5f);
    // Left out: the defaults.
    EXPECT_EQ(cave.direction, Vector3(0.0f, -1.0f, 0.0f));
    EXPECT_EQ(cave.samples, 3u);
    EXPECT_EQ(cave.blurFactor, 1.0f);
    // With no turn given the x axis keeps its direction.
    EXPECT_EQ(cave.matrix[0][0], 1.0f);

    const ShadowBox& hall = *manager.GetShadowBoxes()[1];
    EXPECT_STREQ(hall.name.c_str(), "Hall");
    EXPECT_EQ(hall.samples, 5u);
    EXPECT_EQ(hall.blurFactor, 2.0f);
    EXPECT_EQ(hall.direction, Vector3(1.0f, -1.0f, 0.0f));
    // Turned a quarter: its x axis runs along -z; (1, 1, 7.5) lies inside.
    EXPECT_NEAR(hall.matrix[0][2], -1.0f, 1e-6f);
    // The size is measured from the centre and is not a full width: z 7.5 is within 8 of the
    // centre at 0, while y 3.5 is 2.5 above the centre at 1, beyond the 2 allowed. Both x and z
    // have size 8, so the quarter turn does not change either answer.
    EXPECT_TRUE(hall.box.IsInside(Vector3(1.0f, 1.0f, 7.5f)));
    EXPECT_FALSE(hall.box.IsInside(Vector3(1.0f, 3.5f, 0.0f)));
}

TEST_F(ShadowTextTest, TheSeedsReadWithoutFaultOrAreRefused)
{
    ScopedReportCapture reports;
    for (const NamedBlob& seed : MakeShadowSeeds())
    {
        // Reports and boxes of the seed before are dropped first. Otherwise the error count of 1
        // and the empty list expected of cut.shadow would depend on the order of the seeds.
        reports.Clear();
        manager.DestroyShadowBoxes();
        Read(std::vector<uint8_t>(seed.second.begin(), seed.second.end()));
        if (seed.first == "level.shadow")
        {
            ASSERT_EQ(manager.GetShadowBoxes().size(), 2u);
            EXPECT_EQ(manager.GetShadowBoxes()[1]->samples, 0u); // NaN samples
        }
        if (seed.first == "cut.shadow")
        {
            // A file that ends too early must leave no box behind, not even one read in part, and
            // must be reported once.
            EXPECT_TRUE(manager.GetShadowBoxes().empty());
            EXPECT_EQ(reports.Count(ReportLevel::Error), 1);
        }
    }
}

// The message is all that follows "s.txt:3: ", so a case fails on any change of wording.
struct ShadowBadLine
{
    const char* line;
    const char* message;
};

class ShadowTextBadLine : public ::testing::TestWithParam<ShadowBadLine>
{
};

TEST_P(ShadowTextBadLine, IsRefusedWithFileLineAndReason)
{
    // A good box and a blank line come first, which puts the bad line at 3 and shows that blank
    // lines are counted. Box A is valid, but the writer must not receive it when a later line is
    // refused.
    const std::string text = std::string("box A at 0 0 0 size 1 1 1\n\n") + GetParam().line + "\n";
    ShadowWriter writer;
    std::vector<std::string> errors;
    EXPECT_FALSE(ParseShadowText(text, "s.txt", writer, errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], std::string("s.txt:3: ") + GetParam().message);
    EXPECT_TRUE(writer.Boxes().empty());
}

// "nan" and "1e99" count as no number at all: the second is beyond the range of a float, about
// 3.4e38. In contrast, 2.5 and -1 are valid numbers, so samples refuses them with its own message.
// "at 0 0 size" fails because the next word arrives after two numbers.
INSTANTIATE_TEST_SUITE_P(
    Lines, ShadowTextBadLine,
    ::testing::Values(
        ShadowBadLine{"cube A at 0 0 0 size 1 1 1",
                "expected 'box NAME at X Y Z size X Y Z [turn D] [color R G B A] [direction X Y Z] [border F] "
                "[samples N] [blur F]'"},
        ShadowBadLine{"box B at 0 0 size 1 1 1", "'at' takes 3 numbers"},
        ShadowBadLine{"box B at 0 0 0 size 1 1 x", "'size' takes 3 numbers"},
        ShadowBadLine{"box B at 0 0 0 size 1 1 1 border nan", "'border' takes 1 number"},
        ShadowBadLine{"box B at 0 0 0 size 1 1 1 blur 1e99", "'blur' takes 1 number"},
        ShadowBadLine{"box B at 0 0 0", "a box needs 'at X Y Z' and 'size X Y Z'"},
        ShadowBadLine{"box B at 0 0 0 size 1 1 1 at 1 1 1", "'at' given twice"},
        ShadowBadLine{"box B at 0 0 0 size 1 1 1 glow 2", "unknown word 'glow'"},
        ShadowBadLine{"box B at 0 0 0 size 1 1 1 \"x\"", "unexpected name 'x'"},
        ShadowBadLine{"box B at 0 0 0 size 1 1 1 samples 2.5", "'samples' takes a whole number of 0 or more"},
        ShadowBadLine{"box B at 0 0 0 size 1 1 1 samples -1", "'samples' takes a whole number of 0 or more"},
        ShadowBadLine{"box \"B at 0 0 0 size 1 1 1", "unterminated quoted name"}));

} // namespace
