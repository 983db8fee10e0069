#include "Library/Main/SerializerUtil.h"

#include "Library/Util/Color.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

namespace
{

// The number readers of the text and XML forms: a number that is not finite
// keeps the whole value and names the key; other numbers read as before.
TEST(SerializerUtil, NumbersThatAreNotFiniteKeepTheValueAndNameTheKey)
{
    struct Case
    {
        const char* text;
        bool comma;
        float expected[3];
        bool reported;
    };
    const Case cases[] = {
        {"4 5 6", false, {4, 5, 6}, false},    {"4 x 6", false, {4, 2, 6}, false},
        {"4 nan 6", false, {1, 2, 3}, true},   {"inf", false, {1, 2, 3}, true},
        {"4,5,6", true, {4, 5, 6}, false},     {"4,5", true, {4, 5, 3}, false},
        {"4,-inf,6", true, {1, 2, 3}, true},   {"1e999,0,0", true, {1, 2, 3}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        float values[3] = {1, 2, 3};
        ScopedReportCapture reports;
        if (c.comma)
            ParseCommaFloats("offset", c.text, values, 3);
        else
            ParseFloatsSplit("offset", c.text, " \t", values, 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(values[i], c.expected[i]) << i;
        EXPECT_EQ(reports.Contains(ReportLevel::Warning, std::string("\"offset\" ") + c.text + " is not a number"),
                  c.reported);
    }
}

// The comma forms of the XML attributes: blanks before a number are skipped,
// not before a comma; signs, exponents and hexadecimal read as in the C
// library; the first text that is not a number, or not a comma where one
// stands, ends the reading and the rest keeps its value.
TEST(SerializerUtil, CommaFormsReadTheirNumbers)
{
    struct Case
    {
        const char* text;
        float expected[4];
    };
    const Case floats[] = {
        {"1.5,-2,3e2,4", {1.5f, -2, 300, 4}},
        {" +1, \t.5,\n-0.25e1,0x10", {1, 0.5f, -2.5f, 16}},
        {"7,8", {7, 8, 3, 4}},
        {"7 ,8,9,10", {7, 2, 3, 4}},
        {"7,,9,10", {7, 2, 3, 4}},
        {"7,x,9,10", {7, 2, 3, 4}},
        {"5px,6,7,8", {5, 2, 3, 4}},
        {"", {1, 2, 3, 4}},
        {"-,1", {1, 2, 3, 4}},
        {"1,2,3,4,5", {1, 2, 3, 4}},
    };
    for (const Case& c : floats)
    {
        SCOPED_TRACE(c.text);
        float values[4] = {1, 2, 3, 4};
        ParseCommaFloats("k", c.text, values, 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(values[i], c.expected[i]) << i;
    }
    float pair[2] = {1, 2};
    ParseCommaFloats("k", "9,8,7", pair, 2);
    EXPECT_EQ(pair[0], 9.0f);
    EXPECT_EQ(pair[1], 8.0f);

    const Case colors[] = {
        {"255,0,51,102", {1, 0, 0.2f, 0.4f}},
        {" +255, -0,\t51,  102", {1, 0, 0.2f, 0.4f}},
        {"255,0", {1, 0, 0.5f, 0.5f}},
        {"255.9,0,0,0", {1, 0.5f, 0.5f, 0.5f}},
        {"a,0,0,0", {0.5f, 0.5f, 0.5f, 0.5f}},
        {"+-5,0,0,0", {0.5f, 0.5f, 0.5f, 0.5f}},
        {"0,99999999999,0,0", {0, 2147483647.0f / 255.0f, 0, 0}},
        {"255 ,0,0,0", {1, 0.5f, 0.5f, 0.5f}},
    };
    for (const Case& c : colors)
    {
        SCOPED_TRACE(c.text);
        Color color(0.5f, 0.5f, 0.5f, 0.5f);
        ParseColorInts(c.text, &color);
        EXPECT_FLOAT_EQ(color.red, c.expected[0]);
        EXPECT_FLOAT_EQ(color.green, c.expected[1]);
        EXPECT_FLOAT_EQ(color.blue, c.expected[2]);
        EXPECT_FLOAT_EQ(color.alpha, c.expected[3]);
    }
}

} // namespace
