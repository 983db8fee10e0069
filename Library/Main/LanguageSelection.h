#pragma once
// The game's language from the build region and the console's language code
// (1 English, 2 German, 3 French, 4 Spanish, 5 Italian, 6 Dutch, others for
// other languages). Dutch is never chosen: a Dutch console plays in English.

#include "Library/CommonSettings.h"

struct LanguageChoice
{
    CommonSettings::Language language = CommonSettings::LANGUAGE_ENGLISH;
    // Italian in Europe also switches the subtitles on.
    bool subtitlesOn = false;
};

LanguageChoice ChooseLanguage(CommonSettings::Region region, int consoleLanguage);
