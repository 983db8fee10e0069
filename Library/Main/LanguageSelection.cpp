/*
 * Maps the build region and the console's language code to a choice that starts as English without
 * subtitles and changes only on a match.
 */
#include "Library/Main/LanguageSelection.h"

LanguageChoice ChooseLanguage(CommonSettings::Region region, int consoleLanguage)
{
    LanguageChoice choice;
    switch (region)
    {
    case CommonSettings::REGION_EUROPA:
        switch (consoleLanguage)
        {
        case 2:
            choice.language = CommonSettings::LANGUAGE_GERMAN;
            break;
        case 3:
            choice.language = CommonSettings::LANGUAGE_FRENCH;
            break;
        case 4:
            choice.language = CommonSettings::LANGUAGE_SPANISH;
            break;
        case 5:
            choice.language = CommonSettings::LANGUAGE_ITALIAN;
            choice.subtitlesOn = true;
            break;
        default:
            break;
        }
        break;
    case CommonSettings::REGION_AMERICA:
    case CommonSettings::REGION_JAPAN:
        // Codes 3 and 4 select other variants than in Europe: 3 gives LANGUAGE_CANADIAN here, not
        // LANGUAGE_FRENCH. Any other code, such as 2, stays English.
        if (consoleLanguage == 3)
            choice.language = CommonSettings::LANGUAGE_CANADIAN;
        else if (consoleLanguage == 4)
            choice.language = CommonSettings::LANGUAGE_MEXICAN;
        break;
    default: // the United Kingdom build is always English
        break;
    }
    return choice;
}
