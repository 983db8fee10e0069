/*
 * Checks a settings object when freshly built, when written to a serializer, when filled from text
 * and after Exit. The write tests pass a RecordingSerializer and compare the calls it logged. The
 * read tests register the object in a Cast under the name the text uses, parse an in-memory file
 * with AsciiSerializer, empty the Cast and then look at the fields. Two further tests pin the
 * language strings per region and the parameter list that starts a level. Each test builds its own
 * objects, so none depends on another having run.
 */
#include "Library/CommonSettings.h"

#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/Cast.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/RecordingSerializer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

TEST(CommonSettings, DefaultsAreTheEngineDefaults)
{
    const CommonSettings s;
    EXPECT_STREQ(s.startState.c_str(), "MainMenuState");
    // ASSERT rather than EXPECT, because the next line indexes element 0 and must not run on an
    // empty list.
    ASSERT_EQ(s.startStateParams.size(), 1u);
    EXPECT_EQ(s.startStateParams[0], (GameState::ParamEntry{GameState::PARAM_LEVEL, 0}));
    EXPECT_TRUE(s.vsync);
    EXPECT_TRUE(s.letterBox);
    EXPECT_FLOAT_EQ(s.letterBoxAspect, 16.0f / 9.0f);
    EXPECT_EQ(s.timeSmoothing, 10);
    EXPECT_EQ(s.maxFps, 30);
    EXPECT_FLOAT_EQ(s.minGameElemDisplayDist, 300.0f);
    EXPECT_EQ(s.quality, 2);
    EXPECT_STREQ(s.projectPath.c_str(), "wii");
    EXPECT_STREQ(s.commonPath.c_str(), "common");
    // The default path keeps its <CP> and <TP> markers as plain text; nothing has replaced them at
    // construction.
    EXPECT_STREQ(s.fontTexturePath.c_str(), "<CP>\\misc\\fonts\\<TP>\\");
    EXPECT_FLOAT_EQ(s.gameSpeedFactor, 1.0f);
    EXPECT_FALSE(s.gameIsPaused);
    EXPECT_TRUE(s.physicsActive);
    EXPECT_FALSE(s.gameIsFixedFrameRate);
    EXPECT_FLOAT_EQ(s.maxDeltaTimeForAveraging, 0.3f);
    EXPECT_FLOAT_EQ(s.keyRepeatInitialDelay, 0.5f);
    EXPECT_FLOAT_EQ(s.keyRepeatInterval, 0.1f);
    EXPECT_FALSE(s.onScreenDisplayEnabled);
    EXPECT_TRUE(s.playVideos);
    EXPECT_FALSE(s.autoWalk);
    EXPECT_EQ(s.language, CommonSettings::LANGUAGE_ENGLISH);
    EXPECT_EQ(s.region, CommonSettings::REGION_AMERICA);
    EXPECT_TRUE(s.IsUsingSaveData());
}

TEST(CommonSettings, SerializeWritesOneSectionWithTheEightKeysInOrder)
{
    CommonSettings s;
    RecordingSerializer rec;
    s.Serialize(&rec, "Common Settings");
    // front() and back() below are undefined on an empty vector, so the test has to stop here if
    // nothing was recorded.
    ASSERT_FALSE(rec.calls.empty());
    EXPECT_EQ(rec.calls.front(), "section CommonSettings Common Settings");
    EXPECT_EQ(rec.calls.back(), "end");
    // The comparison covers order as well as content, so moving a key inside Serialize fails this
    // test even if the same eight keys are written.
    const std::vector<std::string> keys = {"minGameElemDisplayDist", "quality",
                                           "gameSpeedFactor",        "gameIsPaused",
                                           "physicsActive",          "gameIsFixedFrameRate",
                                           "keyRepeatInitialDelay",  "keyRepeatInterval"};
    EXPECT_EQ(rec.Keys(), keys);
    // The editor hint sits right before "quality".
    const std::vector<std::string>& c = rec.calls;
    // Index 0 is the section and index 1 the key minGameElemDisplayDist, which puts the hint at 2
    // and its key at 3. Keys() leaves the hint out, so its place has to be checked on the raw call
    // list.
    EXPECT_EQ(c[2], "hint combobox [Low][Medium][High]");
    EXPECT_EQ(c[3], "key quality");
}

TEST(CommonSettings, SaveDataIsAnEmptySection)
{
    CommonSettings s;
    RecordingSerializer rec;
    s.SerializeSaveData(&rec, "Common Settings");
    // The whole list is compared, so a single key added to the save data section would make this
    // fail.
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"section CommonSettings Common Settings", "end"}));
}

TEST(CommonSettings, FileNamingOnlyQualityChangesOnlyQuality)
{
    CommonSettings s;
    s.maxFps = 25; // not serialized: must survive
    Cast cast(String("Global"), String(""), Cast::GROUP_PERSISTENT);
    // The member is registered under the same name that the section line of the text carries,
    // "Common Settings".
    cast.AddMember(&s, "Common Settings", false, false);
    // The text names one key, with the value 0. The default quality is 2, so a file that was not
    // applied cannot pass for one that was.
    SerializationTest::StringFile file("OBJECT START\nclass type: \"CommonSettings\"\n"
                                       "[CommonSettings] \"Common Settings\"\n{\n\"quality\" 0\n}\n\n");
    AsciiSerializer::ParseOpenFile(&file, "global.txt", &cast, nullptr, nullptr);
    // The Cast was given a pointer to a stack object. The checks after this call also show that s
    // keeps its parsed values once the Cast has let go of it.
    cast.Clear(false);

    const CommonSettings defaults;
    EXPECT_EQ(s.quality, 0);
    EXPECT_FLOAT_EQ(s.minGameElemDisplayDist, defaults.minGameElemDisplayDist);
    EXPECT_FLOAT_EQ(s.gameSpeedFactor, defaults.gameSpeedFactor);
    EXPECT_EQ(s.gameIsPaused, defaults.gameIsPaused);
    EXPECT_EQ(s.physicsActive, defaults.physicsActive);
    EXPECT_EQ(s.gameIsFixedFrameRate, defaults.gameIsFixedFrameRate);
    EXPECT_FLOAT_EQ(s.keyRepeatInitialDelay, defaults.keyRepeatInitialDelay);
    EXPECT_FLOAT_EQ(s.keyRepeatInterval, defaults.keyRepeatInterval);
    // 25 differs from the default of 30, so this also catches a parse that first resets the object
    // to its defaults.
    EXPECT_EQ(s.maxFps, 25);
}

TEST(CommonSettings, EveryKeyOfTheFileReachesItsOwnField)
{
    CommonSettings s;
    const CommonSettings defaults;
    Cast cast(String("Global"), String(""), Cast::GROUP_PERSISTENT);
    cast.AddMember(&s, "Common Settings", false, false);
    // Each value differs from its default, for instance 450 against 300, 0.75 against 1 and
    // physicsActive 0 against true. A key that is dropped on the way therefore shows up as a
    // failed check.
    SerializationTest::StringFile file(
        "OBJECT START\nclass type: \"CommonSettings\"\n[CommonSettings] \"Common Settings\"\n{\n"
        "\"minGameElemDisplayDist\" 450\n\"quality\" 1\n\"gameSpeedFactor\" 0.75\n\"gameIsPaused\" 1\n"
        "\"physicsActive\" 0\n\"gameIsFixedFrameRate\" 1\n\"keyRepeatInitialDelay\" 0.35\n"
        "\"keyRepeatInterval\" 0.05\n}\n\n");
    AsciiSerializer::ParseOpenFile(&file, "global.txt", &cast, nullptr, nullptr);
    cast.Clear(false);
    EXPECT_FLOAT_EQ(s.minGameElemDisplayDist, 450.0f);
    EXPECT_EQ(s.quality, 1);
    EXPECT_FLOAT_EQ(s.gameSpeedFactor, 0.75f);
    EXPECT_TRUE(s.gameIsPaused);
    EXPECT_FALSE(s.physicsActive);
    EXPECT_TRUE(s.gameIsFixedFrameRate);
    EXPECT_FLOAT_EQ(s.keyRepeatInitialDelay, 0.35f);
    EXPECT_FLOAT_EQ(s.keyRepeatInterval, 0.05f);
    EXPECT_EQ(s.onScreenDisplayEnabled, defaults.onScreenDisplayEnabled) << "not a key of the file";
}

TEST(CommonSettings, FileCannotReachTheFieldsItDoesNotSerialize)
{
    CommonSettings s;
    Cast cast(String("Global"), String(""), Cast::GROUP_PERSISTENT);
    cast.AddMember(&s, "Common Settings", false, false);
    // The two keys that Serialize does not know come first, one with a number and one with a
    // quoted string. The parser has to step over both kinds of value and still apply
    // gameSpeedFactor after them.
    SerializationTest::StringFile file(
        "OBJECT START\nclass type: \"CommonSettings\"\n"
        "[CommonSettings] \"Common Settings\"\n{\n\"maxFps\" 5\n\"startState\" \"X\"\n"
        "\"gameSpeedFactor\" 0.5\n}\n\n");
    AsciiSerializer::ParseOpenFile(&file, "global.txt", &cast, nullptr, nullptr);
    cast.Clear(false);
    EXPECT_EQ(s.maxFps, 30);
    EXPECT_STREQ(s.startState.c_str(), "MainMenuState");
    EXPECT_FLOAT_EQ(s.gameSpeedFactor, 0.5f);
}

// One row of expected strings. The language is a plain int so that the table can also hold numbers
// outside the named languages, such as -1.
struct LanguageStringCase
{
    int language;
    const char* name;
    const char* shortName;
    const char* textTableUk;
    const char* textTableAmerica;
};

TEST(CommonSettings, LanguageStringsPerLanguageAndRegion)
{
    // Only language 0 has a text table name that depends on the region, ENUK or ENUS. The rows 8,
    // 9 and -1 pin the fallback: the names are those of English, but the text table name is "eng"
    // and not ENUK or ENUS.
    const LanguageStringCase cases[] = {
        {0, "english", "eng", "ENUK", "ENUS"},  {1, "german", "ger", "DE", "DE"},
        {2, "french", "fre", "FR", "FR"},       {3, "spanish", "span", "ES", "ES"},
        {4, "italian", "ita", "IT", "IT"},      {5, "dutch", "dut", "DU", "DU"},
        {6, "canadian", "cnd", "FRCA", "FRCA"}, {7, "mexican", "mex", "ESMX", "ESMX"},
        {8, "english", "eng", "eng", "eng"},    {9, "english", "eng", "eng", "eng"},
        {-1, "english", "eng", "eng", "eng"},
    };
    CommonSettings s;
    for (const LanguageStringCase& c : cases)
    {
        const auto language = static_cast<CommonSettings::Language>(c.language);
        // The language number is appended to each check because the loop would otherwise not tell
        // which row failed.
        EXPECT_STREQ(CommonSettings::GetLanguageString(language), c.name) << c.language;
        EXPECT_STREQ(CommonSettings::GetLanguageShortString(language), c.shortName) << c.language;
        // GetLanguageStringDSV reads the region from the object, so it is set before each call;
        // the two functions above are static and take only the language.
        s.region = CommonSettings::REGION_UNITED_KINGDOM;
        EXPECT_STREQ(s.GetLanguageStringDSV(language), c.textTableUk) << c.language;
        // Europe shares the column of the United Kingdom, so language 0 gives ENUK here too.
        s.region = CommonSettings::REGION_EUROPA;
        EXPECT_STREQ(s.GetLanguageStringDSV(language), c.textTableUk) << c.language;
        s.region = CommonSettings::REGION_AMERICA;
        EXPECT_STREQ(s.GetLanguageStringDSV(language), c.textTableAmerica) << c.language;
    }
}

TEST(CommonSettings, ExitReleasesTheStringsAndTheStartParameters)
{
    CommonSettings s;
    s.Exit();
    EXPECT_TRUE(s.startState.IsEmpty());
    EXPECT_TRUE(s.projectPath.IsEmpty());
    EXPECT_TRUE(s.commonPath.IsEmpty());
    EXPECT_TRUE(s.fontTexturePath.IsEmpty());
    EXPECT_TRUE(s.startStateParams.empty());
}

TEST(GameStateParamEntry, LevelStartIsOneLevelEntry)
{
    const std::vector<GameState::ParamEntry> params = GameState::ParamEntry::CreateLevelStart(5);
    // Stops the test before params[0] is read from an empty list.
    ASSERT_EQ(params.size(), 1u);
    EXPECT_EQ(params[0].name, GameState::PARAM_LEVEL);
    EXPECT_EQ(params[0].value, 5);
}

} // namespace
