/*
 * Sets the start-up defaults, passes the tunable ones through a Serializer and maps a language to
 * its codes. The three language lookups share one table and check the range before indexing it, so
 * a value outside the range gets an English code. Exit empties the strings and parameters while
 * the object itself lives on as a static.
 */
#include "Library/CommonSettings.h"

#include "Library/Main/Serializer.h"

namespace
{

// A new Language value needs a row at the same position, since the enum value is the index.
struct LanguageStrings
{
    const char* name;
    const char* shortName;
    const char* textTable;
};

// Indexed by CommonSettings::Language; the English text table depends on the
// region and is chosen by the caller.
const LanguageStrings LANGUAGE_STRINGS[CommonSettings::LANGUAGE_COUNT] = {
    {"english", "eng", "ENUK"},  {"german", "ger", "DE"},    {"french", "fre", "FR"},
    {"spanish", "span", "ES"},   {"italian", "ita", "IT"},   {"dutch", "dut", "DU"},
    {"canadian", "cnd", "FRCA"}, {"mexican", "mex", "ESMX"},
};

// LANGUAGE_COUNT is itself out of range: 7 is the last valid index.
bool IsKnownLanguage(CommonSettings::Language value)
{
    return value >= CommonSettings::LANGUAGE_ENGLISH && value < CommonSettings::LANGUAGE_COUNT;
}

} // namespace

CommonSettings::CommonSettings()
    : startState("MainMenuState"), startStateParams{{GameState::PARAM_LEVEL, 0}}, projectPath("wii"),
      commonPath("common"), fontTexturePath("<CP>\\misc\\fonts\\<TP>\\")
{
}

// The keys identify the values, so renaming one cuts it off from files written with the old key.
// Fields not listed here keep their defaults or what code assigns to them.
void CommonSettings::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CommonSettings", name);
    serializer->Update("minGameElemDisplayDist", &minGameElemDisplayDist);
    serializer->Hint("combobox [Low][Medium][High]", "");
    serializer->Update("quality", &quality);
    serializer->Update("gameSpeedFactor", &gameSpeedFactor);
    serializer->Update("gameIsPaused", &gameIsPaused);
    serializer->Update("physicsActive", &physicsActive);
    serializer->Update("gameIsFixedFrameRate", &gameIsFixedFrameRate);
    serializer->Update("keyRepeatInitialDelay", &keyRepeatInitialDelay);
    serializer->Update("keyRepeatInterval", &keyRepeatInterval);
    serializer->SectionEnd();
}

void CommonSettings::SerializeSaveData(Serializer* serializer, const char* name)
{
    serializer->Section("CommonSettings", name);
    serializer->SectionEnd();
}

const char* CommonSettings::GetLanguageString(Language value)
{
    return IsKnownLanguage(value) ? LANGUAGE_STRINGS[value].name : "english";
}

const char* CommonSettings::GetLanguageShortString(Language value)
{
    return IsKnownLanguage(value) ? LANGUAGE_STRINGS[value].shortName : "eng";
}

const char* CommonSettings::GetLanguageStringDSV(Language value) const
{
    if (!IsKnownLanguage(value))
        return "eng";
    // Only America gets "ENUS"; English in the other regions, Japan included, falls through to
    // "ENUK" from the table.
    if (value == LANGUAGE_ENGLISH && region == REGION_AMERICA)
        return "ENUS";
    return LANGUAGE_STRINGS[value].textTable;
}

// The numeric settings, language and region keep their values, and the language lookups still work
// because their table is constant.
void CommonSettings::Exit()
{
    startState.Free();
    projectPath.Free();
    commonPath.Free();
    fontTexturePath.Free();
    startStateParams.clear();
}
