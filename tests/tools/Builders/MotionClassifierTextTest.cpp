// The text form of a motion classifier: gestures with their samples, the
// reject distance, and bad lines refused with their line numbers.
#include "tools/Builders/MotionClassifierText.h"

#include <gtest/gtest.h>

namespace
{

// A sample belongs to the gesture named last before it. Ids are taken from the text and may leave
// gaps, as 0 and 7 do here.
TEST(MotionClassifierText, GesturesTakeTheSamplesThatFollowThem)
{
    MotionClassifierDesc desc;
    std::vector<std::string> errors;
    ASSERT_TRUE(ParseMotionClassifierText("reject 1.5\ngesture 0 push  # forward\nsample 0 0 -1\nsample 0 -2 -1\n"
                                          "gesture 7 \"side wipe\"\nsample 1 0 0\n",
                                          "c.txt", desc, errors));
    EXPECT_FLOAT_EQ(desc.rejectDistance, 1.5f);
    ASSERT_EQ(desc.gestures.size(), 2u);
    EXPECT_EQ(desc.gestures[0].id, 0);
    EXPECT_EQ(desc.gestures[0].name, "push");
    ASSERT_EQ(desc.gestures[0].samples.size(), 2u);
    // The second sample's y, which shows that the three numbers stay in x, y, z order.
    EXPECT_FLOAT_EQ(desc.gestures[0].samples[1][1], -2.0f);
    EXPECT_EQ(desc.gestures[1].id, 7);
    EXPECT_EQ(desc.gestures[1].name, "side wipe");
    EXPECT_EQ(desc.gestures[1].samples.size(), 1u);
    EXPECT_FALSE(WriteMotionClassifier(desc).empty());
}

TEST(MotionClassifierText, BadLinesAreReportedWithTheirLineNumbers)
{
    // Each text is paired with its first message. A gesture without samples is noticed only at the
    // next 'gesture' line, so that line's number is reported; for the last gesture it is noticed
    // at the end of the text, and the message has no number.
    const std::pair<const char*, const char*> cases[] = {
        {"sample 0 0 0\n", "c.txt:1: a sample before the first gesture"},
        {"gesture 0 a\nsample 0 0 0\ngesture 0 b\nsample 0 0 0\n", "c.txt:3: gesture 0 given twice"},
        {"gesture 0 a\ngesture 1 b\nsample 0 0 0\n", "c.txt:2: the gesture before has no samples"},
        {"gesture 70000 a\n", "c.txt:1: expected 'gesture ID NAME' with ID 0 to 65535"},
        {"gesture 1.5 a\n", "c.txt:1: expected 'gesture ID NAME' with ID 0 to 65535"},
        {"gesture 0 a\nsample 0 0 0\nreject 1\n", "c.txt:3: 'reject' after the first gesture"},
        {"reject -1\n", "c.txt:1: expected 'reject D' with D at least 0"},
        {"gesture 0 a\nsample 0 x 0\n", "c.txt:2: expected 'sample X Y Z'"},
        {"gesture 0 a\n", "c.txt: the last gesture has no samples"},
        {"# nothing\n", "c.txt: no gestures"},
        {"shake\n", "c.txt:1: unknown statement 'shake'"},
    };
    for (const auto& [text, error] : cases)
    {
        MotionClassifierDesc desc;
        // A value that no case contains, so any write to the output would show up in the last
        // check, also when a bad line follows good ones.
        desc.rejectDistance = 9.0f;
        std::vector<std::string> errors;
        EXPECT_FALSE(ParseMotionClassifierText(text, "c.txt", desc, errors)) << text;
        ASSERT_FALSE(errors.empty()) << text;
        // Only the first message is compared, so a text may lead to further ones.
        EXPECT_EQ(errors[0], error);
        EXPECT_FLOAT_EQ(desc.rejectDistance, 9.0f) << "the output is left alone";
    }
}

} // namespace
