/*
 * Checks how a console region and a console language number together give the game's language and
 * the subtitle setting. A table of cases goes through ChooseLanguage, then a sweep over regions
 * and numbers confirms that one language never comes out.
 */
#include "Library/Main/LanguageSelection.h"

#include <gtest/gtest.h>

namespace
{

struct LanguageCase
{
    CommonSettings::Region region;
    int consoleLanguage;
    CommonSettings::Language language;
    bool subtitlesOn;
};

TEST(LanguageSelection, RegionAndConsoleLanguageGiveTheGameLanguage)
{
    using CS = CommonSettings;
    // The same number can mean different things by region: 3 gives French in Europa but Canadian
    // in America and Japan. The Italian row is the one that expects subtitles.
    const LanguageCase cases[] = {
        {CS::REGION_EUROPA, 1, CS::LANGUAGE_ENGLISH, false},
        {CS::REGION_EUROPA, 2, CS::LANGUAGE_GERMAN, false},
        {CS::REGION_EUROPA, 3, CS::LANGUAGE_FRENCH, false},
        {CS::REGION_EUROPA, 4, CS::LANGUAGE_SPANISH, false},
        {CS::REGION_EUROPA, 5, CS::LANGUAGE_ITALIAN, true},
        {CS::REGION_EUROPA, 6, CS::LANGUAGE_ENGLISH, false}, // Dutch plays in English
        {CS::REGION_EUROPA, 0, CS::LANGUAGE_ENGLISH, false},
        {CS::REGION_UNITED_KINGDOM, 2, CS::LANGUAGE_ENGLISH, false},
        {CS::REGION_UNITED_KINGDOM, 5, CS::LANGUAGE_ENGLISH, false},
        {CS::REGION_AMERICA, 1, CS::LANGUAGE_ENGLISH, false},
        {CS::REGION_AMERICA, 3, CS::LANGUAGE_CANADIAN, false},
        {CS::REGION_AMERICA, 4, CS::LANGUAGE_MEXICAN, false},
        {CS::REGION_AMERICA, 2, CS::LANGUAGE_ENGLISH, false},
        {CS::REGION_JAPAN, 3, CS::LANGUAGE_CANADIAN, false},
        {CS::REGION_JAPAN, 0, CS::LANGUAGE_ENGLISH, false},
    };
    for (const LanguageCase& c : cases)
    {
        const LanguageChoice choice = ChooseLanguage(c.region, c.consoleLanguage);
        // The message names the inputs, since in a loop the failing line alone would not tell
        // which row was wrong.
        EXPECT_EQ(choice.language, c.language) << "region " << c.region << " language " << c.consoleLanguage;
        EXPECT_EQ(choice.subtitlesOn, c.subtitlesOn)
            << "region " << c.region << " language " << c.consoleLanguage;
    }
}

TEST(LanguageSelection, DutchIsNeverChosen)
{
    // Numbers 7 to 9 have no row in the table above, so the sweep also covers values beyond the
    // listed ones.
    for (int region = 0; region < CommonSettings::REGION_COUNT; ++region)
        for (int language = 0; language < 10; ++language)
            EXPECT_NE(ChooseLanguage(static_cast<CommonSettings::Region>(region), language).language,
                      CommonSettings::LANGUAGE_DUTCH);
}

} // namespace
