/*
 * Checks that the SC getters report the console settings as defaults, host options or host setters
 * leave them. The settings are shared by the whole process, so the fixture resets them before and
 * after a test. That lets a test count on the defaults when it starts.
 */
#include "Console/SC/SC.h"

#include "Console/Host/HostOptions.h"

#include <gtest/gtest.h>

namespace {

class SCTest : public ::testing::Test
{
protected:
    void SetUp() override { SCHostReset(); }
    void TearDown() override { SCHostReset(); }
};

TEST_F(SCTest, DefaultsAreEnglish4x3At60Hz)
{
    EXPECT_EQ(SCGetLanguage(), SC_LANGUAGE_ENGLISH);
    EXPECT_EQ(SCGetAspectRatio(), SC_ASPECT_RATIO_4x3);
    EXPECT_EQ(SCGetEuRgb60Mode(), 1);
    EXPECT_EQ(SCGetProgressiveMode(), 0);
}

TEST_F(SCTest, LanguageCodesMapToTheConsoleNumbers)
{
    // Matching ignores case (DE gives 2, like de) but needs the full two-letter code: "e" and
    // "eng" both give -1.
    const struct
    {
        const char* code;
        int language;
    } cases[] = {{"ja", 0}, {"en", 1}, {"de", 2}, {"fr", 3}, {"es", 4}, {"it", 5},
                 {"nl", 6}, {"DE", 2}, {"", -1},  {"e", -1},  {"eng", -1}, {"xx", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(SCLanguageFromCode(c.code), c.language) << "'" << c.code << "'";
    EXPECT_EQ(SCLanguageFromCode(nullptr), -1);
}

TEST_F(SCTest, HostOptionsSetLanguageAndWidescreen)
{
    HostOptions options;
    options.language = "it";
    options.widescreen = true;
    EXPECT_TRUE(SCApplyHostOptions(options));
    EXPECT_EQ(SCGetLanguage(), SC_LANGUAGE_ITALIAN);
    EXPECT_EQ(SCGetAspectRatio(), SC_ASPECT_RATIO_16x9);

    // A refused code does not stop the rest: the call returns false, yet the aspect ratio still
    // changes.
    options.language = "klingon";
    options.widescreen = false;
    EXPECT_FALSE(SCApplyHostOptions(options));
    EXPECT_EQ(SCGetLanguage(), SC_LANGUAGE_ITALIAN) << "an unknown code keeps the language";
    EXPECT_EQ(SCGetAspectRatio(), SC_ASPECT_RATIO_4x3);

    // An empty code means no request, so the call succeeds, unlike an unknown one.
    options.language.clear();
    EXPECT_TRUE(SCApplyHostOptions(options));
    EXPECT_EQ(SCGetLanguage(), SC_LANGUAGE_ITALIAN) << "no code keeps the language";
}

TEST_F(SCTest, HostSettersStoreFlags)
{
    SCHostSetLanguage(SC_LANGUAGE_DUTCH);
    SCHostSetEuRgb60Mode(0);
    SCHostSetProgressiveMode(1);
    EXPECT_EQ(SCGetLanguage(), SC_LANGUAGE_DUTCH);
    EXPECT_EQ(SCGetEuRgb60Mode(), 0);
    EXPECT_EQ(SCGetProgressiveMode(), 1);
}

} // namespace
