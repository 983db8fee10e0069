/*
 * Drives a GameSettings object through its setters and serializer and compares the outcome with
 * its fields and with the singletons behind it: the video gamma, rumble, the sound categories and
 * the inner monologue. Pauses come from three sources, the menu, a cutscene and a system message,
 * which are set and cleared separately while rumble and sound answer to them together.
 * Serialization is checked twice, as a round trip through text and as the list of sections and
 * keys requested. The singletons outlive a test, so a pause left set would carry over into the
 * next one.
 */
#include "Game/GameSettings.h"

#include "Console/VI/VI.h"
#include "Game/Input/ForceFeedback.h"
#include "Game/Player/InnerMonologue.h"
#include "Console/DVD/DVD.h"
#include "Console/Kits/Sound/SoundKitHost.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Sound/SoundEngine.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/SoundTestSupport.h"
#include "tests/Support/TempFolder.h"
#include "tests/Support/RecordingSerializer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

class GameSettingsTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The settings object is new for each test, but rumble and sound state live outside it.
        // GoogleTest runs TearDown after a failed ASSERT too, so the three pauses are released
        // even when a test stops halfway.
        settings.SetGamePaused(false, false);
        settings.SetGamePausedBecauseofCutscene(false, false);
        settings.SetGamePausedBecauseOfSystemMessage(false);
    }
    GameSettings settings;
};

TEST_F(GameSettingsTest, DefaultsAndTheNeutralGamma)
{
    EXPECT_FLOAT_EQ(settings.gammaValue, 0.5f);
    EXPECT_FLOAT_EQ(settings.cameraSpeedDistortionFactor, 0.2f);
    EXPECT_FLOAT_EQ(settings.cameraSpeedDistortionMaxSpeed, 200.0f);
    EXPECT_EQ(settings.activeProfile, -1);
    EXPECT_TRUE(settings.doControllerCheck);
    EXPECT_TRUE(settings.doNunchuckCheck);
    EXPECT_FLOAT_EQ(settings.voVolumeFactor, 0.7f);
    EXPECT_FALSE(settings.showSubtitles);
    EXPECT_TRUE(settings.IsUsingSaveData());
    EXPECT_EQ(GameSettings::gammaValues[0], 3);
    EXPECT_EQ(GameSettings::gammaValues[7], 10);
    EXPECT_EQ(GameSettings::gammaValues[13], 16);
}

TEST_F(GameSettingsTest, EverySettingIsReadBackIntoItsOwnField)
{
    // Member pointers let one table drive both the writing and the checking loop. The nine values
    // differ from one another, so two keys stored into each other's fields would fail the
    // comparison.
    const struct
    {
        const char* key;
        float GameSettings::*field;
        float value;
    } fields[] = {{"cameraSpeedDistortionFactor", &GameSettings::cameraSpeedDistortionFactor, 0.35f},
                  {"cameraSpeedDistortionMinSpeed", &GameSettings::cameraSpeedDistortionMinSpeed, 12.5f},
                  {"cameraSpeedDistortionMaxSpeed", &GameSettings::cameraSpeedDistortionMaxSpeed, 275.0f},
                  {"cameraSpeedDistortionPower", &GameSettings::cameraSpeedDistortionPower, 1.75f},
                  {"cameraDistortionSmoothing", &GameSettings::cameraDistortionSmoothing, 0.45f},
                  {"ambience vol while sensing", &GameSettings::ambienceVolumeWhileSensing, 0.15f},
                  {"music vol wile hooking", &GameSettings::musicVolumeWhileHooking, 0.55f},
                  {"ambience and music name while cutscne", &GameSettings::volumeDuringCutscene, 0.65f},
                  {"vo volume factor", &GameSettings::voVolumeFactor, 0.85f}};
    GameSettings written;
    for (const auto& f : fields)
    {
        // A value equal to the default would pass even if its key were never written or read.
        ASSERT_NE(written.*f.field, f.value) << f.key << ": not the default";
        written.*f.field = f.value;
    }
    SerializationTest::StringFile file;
    {
        AsciiSerializer writer(&file, true);
        written.Serialize(&writer, "Game Settings");
    }
    SerializationTest::StringFile text(file.text);
    AsciiSerializer reader(&text, false);
    // The fixture's settings still hold their defaults here, so a match with the table must come
    // from the text.
    settings.Serialize(&reader, "Game Settings");
    for (const auto& f : fields)
        EXPECT_FLOAT_EQ(settings.*f.field, f.value) << f.key;
}

struct GammaCase
{
    float value;
    int code;
};

TEST_F(GameSettingsTest, GammaValueSelectsTheTruncatedClampedCode)
{
    // The codes fit an index of value * 14, truncated and held within 0 to 13. 0.49 gives 6.86,
    // index 6 and code 9; 0.5 gives exactly 7 and code 10; 1.0 gives 14, held at 13 for code 16;
    // -0.5 is held at 0 for code 3.
    const GammaCase cases[] = {{1.0f, 16}, {0.5f, 10}, {0.0f, 3}, {0.999f, 16},
                               {0.49f, 9}, {-0.5f, 3}, {2.0f, 16}};
    for (const GammaCase& c : cases)
    {
        settings.SetGammaValue(c.value);
        // The field keeps the requested value unclamped: after 2.0 it reads 2.0, while the code is
        // that of 1.0.
        EXPECT_FLOAT_EQ(settings.gammaValue, c.value);
        EXPECT_EQ(VIGetGamma(), c.code) << c.value;
    }
}

TEST_F(GameSettingsTest, AnyPauseSwitchesRumbleOff)
{
    ForceFeedback& rumble = ForceFeedback::Instance();
    settings.SetGamePaused(true, false);
    EXPECT_FALSE(rumble.IsEnabled());
    settings.SetGamePaused(false, false);
    EXPECT_TRUE(rumble.IsEnabled());
    settings.SetGamePausedBecauseOfSystemMessage(true);
    EXPECT_FALSE(rumble.IsEnabled());
    settings.SetGamePausedBecauseOfSystemMessage(false);
    // With a cutscene pause active, clearing the menu pause keeps rumble off.
    settings.SetGamePausedBecauseofCutscene(true, false);
    settings.SetGamePaused(true, false);
    settings.SetGamePaused(false, false);
    EXPECT_FALSE(rumble.IsEnabled());
    settings.SetGamePausedBecauseofCutscene(false, false);
    EXPECT_TRUE(rumble.IsEnabled());
}

TEST_F(GameSettingsTest, SoundPauseFollowsThePauseSoundFlagsAndAlwaysTheSystemMessage)
{
    // The folder is declared before the engine, so it is destroyed after it and the project files
    // outlast the running engine.
    TempFolder disc;
    WriteTestSoundProject(disc);
    DVDSetRoot(disc.String().c_str());
    ScopedSoundEngine running;
    ASSERT_TRUE(SoundEngine::Instance().AddSoundProject("ZAV_01.fev", false));
    // The game's categories pause together; the menus' keep playing.
    auto paused = []() {
        // The result speaks for sfx and music at once, since the lambda itself checks that they
        // agree and that GUI is playing.
        const bool sfx = SoundKitHost::CategoryPaused("sfx");
        EXPECT_EQ(SoundKitHost::CategoryPaused("music"), sfx);
        EXPECT_FALSE(SoundKitHost::CategoryPaused("GUI"));
        return sfx;
    };
    settings.SetGamePaused(true, false);
    EXPECT_FALSE(paused());
    settings.SetGamePaused(true, true);
    EXPECT_TRUE(paused());
    EXPECT_TRUE(InnerMonologue::Instance().isPaused);
    settings.SetGamePaused(false, true); // unpausing always clears the sound pause
    EXPECT_FALSE(settings.gamePausedSound);
    EXPECT_FALSE(paused());
    // The system message call has no sound flag: setting it pauses the sound just as
    // SetGamePaused(true, true) does.
    settings.SetGamePausedBecauseOfSystemMessage(true);
    EXPECT_TRUE(paused());
    EXPECT_TRUE(InnerMonologue::Instance().isPaused);
    settings.SetGamePausedBecauseOfSystemMessage(false);
    settings.SetGamePausedBecauseofCutscene(true, true);
    EXPECT_TRUE(settings.gameSoundPausedBecauseOfCutscene);
    settings.SetGamePausedBecauseofCutscene(false, true);
    EXPECT_FALSE(settings.gameSoundPausedBecauseOfCutscene);
    EXPECT_FALSE(paused());
}

TEST_F(GameSettingsTest, ControllerCheckIsOffDuringACutscenePause)
{
    EXPECT_TRUE(settings.DoControllerCheck());
    settings.SetGamePausedBecauseofCutscene(true, false);
    EXPECT_FALSE(settings.DoControllerCheck());
    settings.SetGamePausedBecauseofCutscene(false, false);
    settings.doControllerCheck = false;
    EXPECT_FALSE(settings.DoControllerCheck());
}

TEST_F(GameSettingsTest, VolumesGoToTheSoundCategories)
{
    settings.SetVolumeSfx(0.25f);
    settings.SetVolumeMusic(0.75f);
    EXPECT_FLOAT_EQ(SoundEngine::Instance().sfxUserVolume.GetValue(), 0.25f);
    EXPECT_FLOAT_EQ(SoundEngine::Instance().musicUserVolume.GetValue(), 0.75f);
    EXPECT_FLOAT_EQ(settings.volumeSfx, 0.25f);
    EXPECT_FLOAT_EQ(settings.volumeMusic, 0.75f);
}

TEST_F(GameSettingsTest, KeysAreSpelledAsTheFilesSpellThem)
{
    RecordingSerializer rec;
    settings.Serialize(&rec, "Game Settings");
    // The comparison covers order and nesting as well as spelling. Odd spellings such as 'wile'
    // and 'cutscne' belong to the file format: a corrected key would no longer match text that
    // uses the old one.
    const std::vector<std::string> expected = {
        "section GameSettings Game Settings",
        "section camera distortion Unknown",
        "key cameraSpeedDistortionFactor",
        "key cameraSpeedDistortionMinSpeed",
        "key cameraSpeedDistortionMaxSpeed",
        "key cameraSpeedDistortionPower",
        "key cameraDistortionSmoothing",
        "end",
        "section SoundSettings Unknown",
        "key ambience vol while sensing",
        "key music vol wile hooking",
        "key ambience and music name while cutscne",
        "key vo volume factor",
        "end",
        "end",
    };
    EXPECT_EQ(rec.calls, expected);

    RecordingSerializer save;
    // Save data gets the outer section and no key, so none of these values travels with a saved
    // game.
    settings.SerializeSaveData(&save, "Game Settings");
    EXPECT_EQ(save.calls, (std::vector<std::string>{"section GameSettings Game Settings", "end"}));
}

TEST_F(GameSettingsTest, GroundTypeNames)
{
    const char* const expected[] = {"carpet",    "mud",          "wood", "gravel", "stone",
                                    "snow_deep", "snow_compact", "ice",  "count",  "undefined"};
    // The bound is inclusive: ten names for indices 0 to 9, with 'count' at 8 between ice and
    // undefined. A new ground type needs a new entry in expected, or this loop reads past its end.
    for (int i = 0; i <= GameSettings::GROUND_UNDEFINED; ++i)
        EXPECT_STREQ(GameSettings::groundTypeToName[i], expected[i]);
    EXPECT_EQ(GameSettings::GROUND_ICE, 7);
    EXPECT_EQ(GameSettings::GROUND_UNDEFINED, 9);
}

} // namespace
