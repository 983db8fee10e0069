#include "Library/Main/SerializerUtil.h"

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

} // namespace
