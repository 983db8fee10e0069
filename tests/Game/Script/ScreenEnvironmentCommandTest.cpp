// Script commands that change the screen and the surroundings: cinematic
// bars with the sound under them, fades of the screen, the game speed and
// elements, image-space effects and the environment.

#include "Game/GameSettings.h"
#include "Game/HUD/Hud.h"
#include "Game/Gameplay/FogProfileHandler.h"
#include "Game/Gameplay/GameSpeedFactor.h"
#include "Game/Gameplay/NegativePlace.h"
#include "Game/Gameplay/SnowManager.h"
#include "Game/Gameplay/WindSystem.h"
#include "Game/Script/ScriptCommands/CommandChangeEnvironment.h"
#include "Game/Script/ScriptCommands/CommandCinematic.h"
#include "Game/Script/ScriptCommands/CommandFadeTo.h"
#include "Game/Script/ScriptCommands/CommandSetVisualFX.h"
#include "Game/Sound/AmbiencePlayer.h"
#include "Game/VisualFx/ImageSpaceParameters.h"
#include "Game/VisualFx/ScriptableScreenFader.h"
#include "Game/VisualFx/VisualFxImageSpace.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Sound/MusicPlayer.h"
#include "Library/Util/Fader.h"
#include "tests/Game/Script/ScriptCommandFixtures.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

using namespace ScriptTest;
using SerializationTest::StringFile;

namespace
{

// Differs from full volume and from the 0.1, 0.2, 0.3 and 0.7 used below, so a fader that ends at
// 0.4 can only have taken its target from the game settings.
constexpr float CUTSCENE_VOLUME = 0.4f;

// An element whose fader the fade command drives.
class FadingElement : public StateElement
{
public:
    using StateElement::StateElement;
    // Hands out the element's own fader, so a test can read through the member what a command
    // changed through the pointer.
    Fader* GetFader() override { return &fader; }
    // Starts at 1.0, so an element that no command reached can be told from one faded to 0.0.
    Fader fader{1.0f};
};

// The commands act on singletons that outlive a single test. The fixture therefore saves the
// settings it can't assume, puts the rest into a known state before and after each test, and lets
// the tests step the faders by hand instead of running the game.
class ScreenEnvironmentTest : public ScriptCommandTest
{
protected:
    void SetUp() override
    {
        ScriptCommandTest::SetUp();
        // The saves must come before the assignments at the end of SetUp, which overwrite the
        // cutscene volume and the wind direction. Snow and sway are saved for the tests that
        // change them.
        savedCutsceneVolume = GameSettings::Instance().volumeDuringCutscene;
        savedDirection = WindSystem::Instance().direction;
        savedSnow = SnowManager::Instance().isActive;
        savedSway = CameraManager::Instance().cameraAffectedByWind;
        ResetServices();
        GameSettings::Instance().volumeDuringCutscene = CUTSCENE_VOLUME;
        WindSystem::Instance().SetWindDirection(Vector2(1.0f, 0.0f));
    }
    void TearDown() override
    {
        // Resets once more on the way out, because tests here leave fades, colours, bars or the
        // negative place switched on, and the next test would start with them.
        ResetServices();
        GameSettings::Instance().volumeDuringCutscene = savedCutsceneVolume;
        WindSystem::Instance().SetWindDirection(savedDirection);
        SnowManager::Instance().isActive = savedSnow;
        CameraManager::Instance().cameraAffectedByWind = savedSway;
        ScriptCommandTest::TearDown();
    }

    // What the commands change, as the game starts it.
    static void ResetServices()
    {
        ResetSoundFactors();
        WindSystem& wind = WindSystem::Instance();
        wind.ResumeWind();
        wind.strongBlowMechanicActive = false;
        ScriptableScreenFader::Instance().SetFadeColor(Color::BLACK);
        // Alpha counts the other way round from what one might expect: 1.0 is a clear screen and
        // 0.0 one fully covered by the fade colour.
        ScriptableScreenFader::Instance().SetAlpha(1.0f);
        GameSpeedFactor::Instance().Reset();
        NegativePlace::Instance().Reset();
        // The bars in hold the player still in later tests.
        Hud::Instance().cinematicBarsFader.SetFade(0.0f);
        Hud::Instance().areCinematicBarsVisible = false;
    }

    // Kept apart from ResetServices so that loops over cases can bring just the three volumes back
    // to full between two cases. SetFade puts the value there at once, without an Update.
    static void ResetSoundFactors()
    {
        AmbiencePlayer::Instance().cutsceneVolumeFactor.SetFade(1.0f);
        MusicPlayer::Instance().cutsceneVolumeFactor.SetFade(1.0f);
        WindSystem::Instance().strongWindVolumeFactor.SetFade(1.0f);
    }

    // The three factors after the seconds have passed.
    struct Volumes
    {
        float ambience;
        float music;
        float wind;
    };
    // Steps the three faders and then reads them. The time adds up over calls: two calls with 1.0f
    // end a fade of 2 s, the first showing its middle and the second its end.
    static Volumes After(float seconds)
    {
        Fader& ambience = AmbiencePlayer::Instance().cutsceneVolumeFactor;
        Fader& music = MusicPlayer::Instance().cutsceneVolumeFactor;
        Fader& wind = WindSystem::Instance().strongWindVolumeFactor;
        // The command sets up the fades but time does not pass by itself here, so without this
        // step the values would stay where they started.
        for (Fader* fader : {&ambience, &music, &wind})
            fader->Update(seconds);
        // The order must match the members of Volumes, since all three are plain floats and a swap
        // would still compile.
        return {ambience.GetValue(), music.GetValue(), wind.GetValue()};
    }

    // The initial values of the saved fields don't matter to a test, as SetUp overwrites them
    // before TearDown reads them.
    float savedCutsceneVolume = 0.5f;
    Vector2 savedDirection;
    bool savedSnow = false;
    bool savedSway = false;
};

// ---- Cinematic bars ----

TEST_F(ScreenEnvironmentTest, BarsLowerAndRestoreTheSoundAsTheirSettingsSay)
{
    struct Case
    {
        const char* what;
        int fadeType;
        // A negative number stands for a boolean of that truth (-1 true, -2 false).
        float ambience;
        // Coded like the ambience: zero or more is stored as a number, below zero as a boolean.
        float music;
        // Where the volumes stand once the whole fade is over, not the values right after the
        // command has run.
        Volumes expected;
    };
    // The wind has no setting of its own. On fading in it follows the ambience, to 0.3 when that
    // is stored as 0.3 and staying at 1.0 when the ambience is not lowered; on fading out it
    // returns to 1.0 even where the ambience goes to its stored 0.3.
    const Case cases[] = {
        {"in with defaults", CommandCinematic::FADE_IN, -1, -1, {CUTSCENE_VOLUME, CUTSCENE_VOLUME, CUTSCENE_VOLUME}},
        {"out with defaults", CommandCinematic::FADE_OUT, -1, -1, {1.0f, 1.0f, 1.0f}},
        {"in, ambience stored as 0.3", CommandCinematic::FADE_IN, 0.3f, -1, {0.3f, CUTSCENE_VOLUME, 0.3f}},
        {"out, ambience stored as 0.3", CommandCinematic::FADE_OUT, 0.3f, -1, {0.3f, 1.0f, 1.0f}},
        {"in, nothing lowered", CommandCinematic::FADE_IN, -2, -2, {1.0f, 1.0f, 1.0f}},
        {"in, music stored as 0.7", CommandCinematic::FADE_IN, -2, 0.7f, {1.0f, 0.7f, 1.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ResetSoundFactors();
        // Start from the other end, so that every fade has a way to go.
        if (c.fadeType == CommandCinematic::FADE_OUT)
        {
            AmbiencePlayer::Instance().cutsceneVolumeFactor.SetFade(0.1f);
            MusicPlayer::Instance().cutsceneVolumeFactor.SetFade(0.1f);
            WindSystem::Instance().strongWindVolumeFactor.SetFade(0.1f);
        }
        CommandCinematic cinematic;
        cinematic.fadeType.SetInt(c.fadeType, ScriptParameter::TYPE_ENUMERATION);
        // Stores the value with the type it stands for, since the command treats a boolean and a
        // number differently. True means the volume from the game settings when fading in, a
        // number is itself the target. Comparing with -1.0f exactly is fine because the table
        // holds that very value.
        const auto setting = [](ScriptParameter& parameter, float value)
        {
            if (value < 0.0f)
                parameter.SetBool(value == -1.0f);
            else
                parameter.SetFloat(value);
        };
        setting(cinematic.fadeAmbience, c.ambience);
        setting(cinematic.fadeMusic, c.music);
        // The command finishes at once and leaves the fades running; a script does not wait the 2
        // s for them.
        EXPECT_EQ(RunAs(cinematic, nullptr), ScriptCommand::COMMAND_FINISHED);
        // These two calls must stay in this order, as the second goes on from where the first
        // stopped.
        const Volumes halfWay = After(1.0f);
        const Volumes done = After(1.0f);
        EXPECT_FLOAT_EQ(done.ambience, c.expected.ambience);
        EXPECT_FLOAT_EQ(done.music, c.expected.music);
        EXPECT_FLOAT_EQ(done.wind, c.expected.wind);
        // Over the default 2 s: half way after one.
        const float from = c.fadeType == CommandCinematic::FADE_OUT ? 0.1f : 1.0f;
        EXPECT_NEAR(halfWay.ambience, (from + c.expected.ambience) / 2.0f, 1e-5f);
    }
    CommandCinematic negative;
    // A real negative number, which the table above can't express because its setter turns
    // anything below zero into a boolean.
    negative.fadeMusic.SetFloat(-0.5f);
    int field = 0;
    EXPECT_STREQ(negative.Validate(nullptr, field).c_str(), "CL4|value smaller than zero is illegal");
}

// ---- Fades ----

TEST_F(ScreenEnvironmentTest, TheScreenFadesToTheChosenColourAndBackToClear)
{
    CommandFadeTo toWhite;
    toWhite.objectToFade.SetInt(CommandFadeTo::TARGET_SCREEN, ScriptParameter::TYPE_ENUMERATION);
    toWhite.fadeColor.SetInt(1, ScriptParameter::TYPE_ENUMERATION);
    // Zero alpha means fully covered, so this fades the screen out to the colour.
    toWhite.fadeToValue.SetFloat(0.0f);
    toWhite.fadeToTime.SetFloat(0.5f);
    ScriptableScreenFader& screen = ScriptableScreenFader::Instance();
    EXPECT_EQ(RunAs(toWhite, nullptr), ScriptCommand::COMMAND_FINISHED);
    // The colour is in force as soon as the command has run, before the alpha has moved at all.
    EXPECT_EQ(screen.GetFadeColor(), Color::WHITE);
    // From 1.0 to 0.0 in 0.5 s, so a quarter of a second leaves 0.5.
    screen.Update(0.25f);
    EXPECT_NEAR(screen.GetAlpha(), 0.5f, 1e-5f);
    screen.Update(0.25f);
    EXPECT_FLOAT_EQ(screen.GetAlpha(), 0.0f) << "fully white";

    CommandFadeTo clear;
    clear.objectToFade.SetInt(CommandFadeTo::TARGET_SCREEN, ScriptParameter::TYPE_ENUMERATION);
    clear.fadeToValue.SetFloat(1.0f);
    // With no fade time the new alpha must be readable straight after the command, without an
    // Update of the fader.
    clear.fadeToTime.SetFloat(0.0f);
    clear.fadeColor.SetInt(1, ScriptParameter::TYPE_ENUMERATION);
    RunAs(clear, nullptr);
    EXPECT_FLOAT_EQ(screen.GetAlpha(), 1.0f);
    EXPECT_EQ(screen.GetFadeColor(), Color::WHITE) << "the colour stays for later fades";

    CommandFadeTo speed;
    speed.objectToFade.SetInt(CommandFadeTo::TARGET_GAME_SPEED, ScriptParameter::TYPE_ENUMERATION);
    speed.fadeToValue.SetFloat(0.25f);
    speed.fadeToTime.SetFloat(0.0f);
    RunAs(speed, nullptr);
    // The factor is read after an update; a step of zero seconds lets the new value take effect
    // without any time passing.
    GameSpeedFactor::Instance().Update(0.0f);
    EXPECT_FLOAT_EQ(GameSpeedFactor::Instance().GetFactor(), 0.25f);
}

TEST_F(ScreenEnvironmentTest, BarsHalfCoveringCountAsIn)
{
    struct Case
    {
        float coverage;
        float volume;
    };
    // The limit is inclusive: 0.5 lowers the sound as bars fading in would, 0.49 restores it as
    // bars fading out would.
    for (const Case& c : {Case{0.5f, CUTSCENE_VOLUME}, Case{0.49f, 1.0f}, Case{1.0f, CUTSCENE_VOLUME}})
    {
        SCOPED_TRACE(c.coverage);
        ResetSoundFactors();
        // Lies below both expected volumes, so the ambience has a way to go in every case. Music
        // and wind start at 1.0 and don't move in the 0.49 case.
        AmbiencePlayer::Instance().cutsceneVolumeFactor.SetFade(0.2f);
        CommandFadeTo bars;
        bars.objectToFade.SetInt(CommandFadeTo::TARGET_CINEMATIC_BARS, ScriptParameter::TYPE_ENUMERATION);
        bars.fadeToValue.SetFloat(c.coverage);
        bars.fadeToTime.SetFloat(0.1f);
        EXPECT_EQ(RunAs(bars, nullptr), ScriptCommand::COMMAND_FINISHED);
        // Half covered bars give (0.2 + 0.4) / 2 = 0.3 after one second, 0.49 gives (0.2 + 1.0) /
        // 2 = 0.6. With the 0.1 s of the bars the fade would already have reached 0.4 or 1.0.
        EXPECT_NEAR(After(1.0f).ambience, (0.2f + c.volume) / 2.0f, 1e-5f) << "over 2 s, not the bars' time";
        const Volumes done = After(1.0f);
        EXPECT_FLOAT_EQ(done.ambience, c.volume);
        EXPECT_FLOAT_EQ(done.music, c.volume);
        EXPECT_FLOAT_EQ(done.wind, c.volume);
    }
}

TEST_F(ScreenEnvironmentTest, AnElementWithoutAFaderStopsTheFadeThere)
{
    FadingElement first("First");
    StateElement plain("Plain");
    FadingElement third("Third");
    CommandFadeTo fade;
    // The element without a fader stands in the middle, so the test sees both what happened before
    // it and what did not happen after it.
    fade.objectToFade.SetGameElements({&first, &plain, &third});
    fade.fadeToValue.SetFloat(0.0f);
    fade.fadeToTime.SetFloat(0.0f);
    int field = 0;
    EXPECT_STREQ(fade.Validate(nullptr, field).c_str(), "CL3|'Plain' is not fade-able");
    EXPECT_EQ(RunAs(fade, nullptr), ScriptCommand::COMMAND_FAILED);
    // The failure does not undo earlier work: the first element stays faded, while the third is
    // never reached and keeps its 1.0.
    EXPECT_FLOAT_EQ(first.fader.GetValue(), 0.0f);
    EXPECT_FLOAT_EQ(third.fader.GetValue(), 1.0f);

    // The owner by default.
    CommandFadeTo own;
    // No object is set here, so the fade goes to the element that RunAs is given as owner.
    own.fadeToValue.SetFloat(0.5f);
    own.fadeToTime.SetFloat(0.0f);
    EXPECT_EQ(RunAs(own, &third), ScriptCommand::COMMAND_FINISHED);
    EXPECT_FLOAT_EQ(third.fader.GetValue(), 0.5f);
}

TEST_F(ScreenEnvironmentTest, ReadingAnObsoleteFogTargetWarns)
{
    struct Case
    {
        int target;
        const char* warning;
    };
    // The screen target is the counter-check, a target still in use that must be read back without
    // a warning.
    for (const Case& c : {Case{CommandFadeTo::TARGET_FOG_START, "Fog-Start fading does not work anymore"},
                          Case{CommandFadeTo::TARGET_FOG_END, "Fog-End fading does not work anymore"},
                          Case{CommandFadeTo::TARGET_SCREEN, nullptr}})
    {
        CommandFadeTo stored;
        stored.objectToFade.SetInt(c.target, ScriptParameter::TYPE_ENUMERATION);
        StringFile file;
        // Covers writing as well as reading. The count of zero checked between the two shows that
        // a warning found later came from reading.
        ScopedReportCapture reports;
        {
            // The second argument chooses the direction, true for writing and false for reading.
            AsciiSerializer writer(&file, true);
            stored.Serialize(&writer, "Command");
        }
        EXPECT_EQ(reports.Count(ReportLevel::Warning), 0) << "writing does not warn";
        CommandFadeTo read;
        {
            // A second file made from the written text, so reading starts at its beginning.
            StringFile input(file.text);
            AsciiSerializer reader(&input, false);
            read.Serialize(&reader, "Command");
        }
        // The obsolete target is reported but kept as stored, and running the command still
        // finishes instead of failing.
        EXPECT_EQ(read.objectToFade.GetInt(), c.target);
        if (c.warning != nullptr)
            EXPECT_TRUE(reports.Contains(ReportLevel::Warning, c.warning)) << c.target;
        else
            EXPECT_EQ(reports.Count(ReportLevel::Warning), 0);
        EXPECT_EQ(RunAs(read, nullptr), ScriptCommand::COMMAND_FINISHED);
    }
}

// ---- Visual effects ----

TEST_F(ScreenEnvironmentTest, VisualEffectsDriveTheImageSpaceAndTheCameraSway)
{
    VisualFxImageSpace& imageSpace = VisualFxImageSpace::Instance();
    // Remembered before Init, because afterwards there is no telling whether the parameters were
    // there already or exist for this test alone.
    const bool hadParameters = imageSpace.GetParameters() != nullptr;
    imageSpace.Init();
    ImageSpaceParameters& parameters = *imageSpace.GetParameters();
    // One maximum above 1.0 and one below, so a strength scaled by the wrong one, or not scaled at
    // all, gives a different result.
    parameters.global->maxShakeStrength = 2.0f;
    parameters.global->maxShakeOpacity = 0.5f;
    struct Case
    {
        int type;
        float strength;
        Fader* fader;
        float requested;
    };
    ImageSpaceParameters::LocalParameters& local = *parameters.local;
    // The first type drives two faders and so has a row for each: strength 0.5 asks for 0.5 * 2.0
    // = 1.0 shake strength and 0.5 * 0.5 = 0.25 shake opacity. The other types pass their strength
    // on unscaled.
    const Case cases[] = {
        {CommandSetVisualFX::FX_SCREENSHAKE_MAX_VALUES, 0.5f, &local.shakeStrength, 1.0f},
        {CommandSetVisualFX::FX_SCREENSHAKE_MAX_VALUES, 0.5f, &local.shakeOpacity, 0.25f},
        {CommandSetVisualFX::FX_SCREENSHAKE_STRENGTH, 0.7f, &local.shakeStrength, 0.7f},
        {CommandSetVisualFX::FX_MOTION_BLUR, 0.6f, &local.motionBlurIntensity, 0.6f},
        {CommandSetVisualFX::FX_SCREENSHAKE_OPACITY, 0.3f, &local.shakeOpacity, 0.3f},
    };
    for (const Case& c : cases)
    {
        // Starting at zero makes the value half way through the fade exactly half of the requested
        // one, such as 0.125 for the opacity of 0.25.
        c.fader->SetFade(0.0f);
        CommandSetVisualFX fx;
        fx.fxType.SetInt(c.type, ScriptParameter::TYPE_ENUMERATION);
        fx.fxStrength.SetFloat(c.strength);
        fx.fadeTime.SetFloat(1.0f);
        EXPECT_EQ(RunAs(fx, nullptr), ScriptCommand::COMMAND_FINISHED);
        EXPECT_FLOAT_EQ(c.fader->GetRequestedValue(), c.requested) << c.type;
        c.fader->Update(0.5f);
        EXPECT_NEAR(c.fader->GetValue(), c.requested / 2.0f, 1e-5f) << "over the fade time: " << c.type;
    }
    // The sway is a switch stored as a number: only the full 1.0 among these turns it on, and
    // 0.999 counts as off.
    for (const auto& [strength, sway] : {std::pair{0.999f, false}, std::pair{1.0f, true}, std::pair{0.0f, false}})
    {
        CommandSetVisualFX wind;
        wind.fxType.SetInt(CommandSetVisualFX::FX_CAMERA_WIND_AFFECTION, ScriptParameter::TYPE_ENUMERATION);
        wind.fxStrength.SetFloat(strength);
        // Set to the opposite first, so the check can't pass unless the command writes the flag.
        CameraManager::Instance().cameraAffectedByWind = !sway;
        RunAs(wind, nullptr);
        EXPECT_EQ(CameraManager::Instance().cameraAffectedByWind, sway) << strength;
        int field = 0;
        // Validation objects to the value in between, although running the command accepts it and
        // switches the sway off.
        EXPECT_EQ(wind.Validate(nullptr, field).IsEmpty(), strength != 0.999f) << strength;
    }
    // Takes down only what this test brought up, leaving parameters that existed before in place.
    if (!hadParameters)
        imageSpace.Exit();
}

// ---- Environment ----

CommandChangeEnvironment Environment(int type, float first, float second)
{
    // The profile and boolean parameters keep their defaults; tests of the types that read them
    // set them on the returned command.
    CommandChangeEnvironment command;
    command.cmdType.SetInt(type, ScriptParameter::TYPE_ENUMERATION);
    command.value1.SetFloat(first);
    command.value2.SetFloat(second);
    return command;
}

TEST_F(ScreenEnvironmentTest, TheWindTurnsPausesAndBlowsAsTold)
{
    WindSystem& wind = WindSystem::Instance();
    // A vector of length 5, so the command has to normalise it to 3 / 5 = 0.6 and 4 / 5 = 0.8.
    CommandChangeEnvironment direction = Environment(CommandChangeEnvironment::SET_WIND_DIRECTION, 3.0f, 4.0f);
    EXPECT_EQ(RunAs(direction, nullptr), ScriptCommand::COMMAND_FINISHED);
    EXPECT_NEAR(wind.direction.x, 0.6f, 1e-6f);
    EXPECT_NEAR(wind.direction.y, 0.8f, 1e-6f);
    int field = 0;
    // Validation judges the raw numbers and rejects the 3.0 even though running the command copes
    // with it.
    EXPECT_STREQ(direction.Validate(nullptr, field).c_str(),
                 "CL2|Vector must be normalized, can't have an absolute X Value greater that 1.0f");
    // A vector of length zero can't be normalised, so the command has to leave the former
    // direction alone.
    CommandChangeEnvironment none = Environment(CommandChangeEnvironment::SET_WIND_DIRECTION, 0.0f, 0.0f);
    RunAs(none, nullptr);
    EXPECT_NEAR(wind.direction.x, 0.6f, 1e-6f) << "no direction: the wind keeps its own";
    EXPECT_NEAR(wind.direction.y, 0.8f, 1e-6f);

    struct Case
    {
        float value;
        bool paused;
    };
    // Each value that resumes the wind comes after one that pauses it, so both 0.5 and 0.0 are
    // seen to change something. The 0.5 resumes like 0.0, but validation objects to it.
    for (const Case& c : {Case{1.0f, true}, Case{0.5f, false}, Case{1.0f, true}, Case{0.0f, false}})
    {
        CommandChangeEnvironment pause = Environment(CommandChangeEnvironment::PAUSE_WIND, c.value, 2.0f);
        RunAs(pause, nullptr);
        EXPECT_EQ(wind.isPaused, c.paused) << c.value;
        EXPECT_EQ(pause.Validate(nullptr, field).IsEmpty(), c.value != 0.5f) << c.value;
    }
    for (const Case& c : {Case{1.0f, true}, Case{0.99f, false}})
    {
        CommandChangeEnvironment blow = Environment(CommandChangeEnvironment::USE_STRONG_BLOW, c.value, 0.0f);
        RunAs(blow, nullptr);
        // The field of the shared Case holds the expected state of the strong blow here, not a
        // pause. Only the full 1.0 of the two values turns it on.
        EXPECT_EQ(wind.strongBlowMechanicActive, c.paused) << c.value;
    }
}

// Each wind setting goes to its own value of the wind in force; a stored
// profile is loaded whole or faded to, and the wind fades out for good.
TEST_F(ScreenEnvironmentTest, EachWindSettingReachesItsOwnValue)
{
    using C = CommandChangeEnvironment;
    using V = WindProfile;
    WindSystem& wind = WindSystem::Instance();
    // This test writes straight into the live wind and one of its stored profiles, which the
    // fixture does not save, so it keeps copies and puts them back at its end.
    WindProfile keptCurrent, keptStored, keptRequested;
    keptCurrent.CopyValues(wind.currentProfile);
    keptStored.CopyValues(wind.windProfiles[2]);
    keptRequested.CopyValues(wind.requestedProfile);
    const float keptVolume = wind.dynamicWindSoundVolume;
    const bool keptLoaded = wind.profileLoaded;

    // The base strength takes only the first number; its upper index of -1 matches no variable, so
    // the 0.9 must not turn up anywhere.
    const struct
    {
        int type;
        float first, second;
        int lower, upper; // the variables set, -1 for none
    } setters[] = {{C::SET_STRENGTH, 0.35f, 0.9f, V::BASE_STRENGTH, -1},
                   {C::SET_VARIANCE, -0.4f, 0.7f, V::MIN_VARIANCE, V::MAX_VARIANCE},
                   {C::SET_VARIANCE_CHANGE_TIME, 2.5f, 6.0f, V::MIN_CHANGE_TIME, V::MAX_CHANGE_TIME},
                   {C::SET_VARIANCE_FADE_TIME, 0.75f, 1.25f, V::MIN_FADE_TIME, V::MAX_FADE_TIME}};
    for (const auto& c : setters)
    {
        SCOPED_TRACE(c.type);
        // A marker that none of the rows uses, so a setter that writes to a wrong variable is
        // noticed as well as one that misses its own.
        for (float& value : wind.currentProfile.variables)
            value = 0.125f;
        CommandChangeEnvironment command = Environment(c.type, c.first, c.second);
        EXPECT_EQ(RunAs(command, nullptr), ScriptCommand::COMMAND_FINISHED);
        for (int v = 0; v < V::VARIABLE_COUNT; ++v)
        {
            // For the variance this expects -0.4 in the minimum, 0.7 in the maximum and the marker
            // 0.125 in the rest.
            const float expected = v == c.lower ? c.first : v == c.upper ? c.second : 0.125f;
            EXPECT_FLOAT_EQ(wind.currentProfile.variables[v], expected) << "variable " << v;
        }
    }

    // No value occurs twice, so variables swapped while copying would show.
    const float stored[V::VARIABLE_COUNT] = {0.6f, -0.2f, 0.3f, 1.5f, 4.5f, 0.5f, 2.0f};
    std::copy(std::begin(stored), std::end(stored), wind.windProfiles[2].variables);
    CommandChangeEnvironment load = Environment(C::FORCE_LOAD_PROFILE, 0.0f, 0.0f);
    load.profiles.SetInt(2, ScriptParameter::TYPE_ENUMERATION);
    RunAs(load, nullptr);
    for (int v = 0; v < V::VARIABLE_COUNT; ++v)
        EXPECT_FLOAT_EQ(wind.currentProfile.variables[v], stored[v]) << "loaded variable " << v;
    EXPECT_FALSE(wind.shouldFade);

    // Brings the markers back, because the load has just put the same stored values into the
    // current profile and would hide a fade that jumps to its end at once.
    for (float& value : wind.currentProfile.variables)
        value = 0.125f;
    // Here the first number is the time of the fade in seconds, and the profile comes from its own
    // parameter.
    CommandChangeEnvironment fade = Environment(C::FADE_TO_PROFILE, 3.0f, 0.0f);
    fade.profiles.SetInt(2, ScriptParameter::TYPE_ENUMERATION);
    RunAs(fade, nullptr);
    EXPECT_TRUE(wind.shouldFade);
    EXPECT_FLOAT_EQ(wind.fadeProfileTime, 3.0f);
    for (int v = 0; v < V::VARIABLE_COUNT; ++v)
    {
        // The command only sets the target. The wind is not updated in this test, so the current
        // profile must still hold its markers.
        EXPECT_FLOAT_EQ(wind.requestedProfile.variables[v], stored[v]) << "faded-to variable " << v;
        EXPECT_FLOAT_EQ(wind.currentProfile.variables[v], 0.125f) << "not yet " << v;
    }

    // Clears what the fade before has left and switches the strong blow on, so the checks below
    // can only be met by the deactivation itself.
    wind.shouldFade = false;
    wind.strongBlowMechanicActive = true;
    CommandChangeEnvironment off = Environment(C::DEACTIVATE_WIND, 1.5f, 0.0f);
    RunAs(off, nullptr);
    EXPECT_TRUE(wind.shouldFade);
    EXPECT_TRUE(wind.shutdownCompletelyAfterFade);
    EXPECT_FLOAT_EQ(wind.fadeProfileTime, 1.5f);
    EXPECT_FALSE(wind.strongBlowMechanicActive);
    for (int v = 0; v < V::VARIABLE_COUNT; ++v)
        EXPECT_FLOAT_EQ(wind.requestedProfile.variables[v], 0.0f) << "towards no wind " << v;

    // One command carries two settings: the number is the volume of the wind sound, the boolean
    // decides whether the ambience is left alone.
    CommandChangeEnvironment ambience = Environment(C::WIND_KEEPS_AMBIENCE, 0.6f, 0.0f);
    ambience.boolValue.SetBool(true);
    RunAs(ambience, nullptr);
    EXPECT_TRUE(wind.dontChangeAbmience);
    EXPECT_FLOAT_EQ(wind.dynamicWindSoundVolume, 0.6f);
    ambience.boolValue.SetBool(false);
    RunAs(ambience, nullptr);
    EXPECT_FALSE(wind.dontChangeAbmience);

    // The pending fade and its shutdown have to go too, not just the profiles, or they would be
    // carried into later tests.
    wind.shouldFade = false;
    wind.shutdownCompletelyAfterFade = false;
    wind.fadeProfileTime = 0.0f;
    std::fill(std::begin(wind.deltaFadeValues), std::end(wind.deltaFadeValues), 0.0f);
    wind.currentProfile.CopyValues(keptCurrent);
    wind.windProfiles[2].CopyValues(keptStored);
    wind.requestedProfile.CopyValues(keptRequested);
    wind.dynamicWindSoundVolume = keptVolume;
    wind.profileLoaded = keptLoaded;
}

TEST_F(ScreenEnvironmentTest, SwitchesSetSnowSlowMotionAndTheNegativePlace)
{
    // On comes before off, so the second round has something to switch off and both switches end
    // in the off state.
    for (const bool on : {true, false})
    {
        CommandChangeEnvironment snow = Environment(CommandChangeEnvironment::ACTIVATE_SNOW, 0.0f, 0.0f);
        snow.boolValue.SetBool(on);
        RunAs(snow, nullptr);
        EXPECT_EQ(SnowManager::Instance().isActive, on);
        CommandChangeEnvironment slow = Environment(CommandChangeEnvironment::ENABLE_SLOW_MOTION, 0.0f, 0.0f);
        slow.boolValue.SetBool(on);
        RunAs(slow, nullptr);
        EXPECT_EQ(GameSpeedFactor::Instance().slowMotionEnabled, on);
    }
    CommandChangeEnvironment negative = Environment(CommandChangeEnvironment::SET_NEGATIVE_PLACE, 0.8f, 0.0f);
    RunAs(negative, nullptr);
    EXPECT_TRUE(NegativePlace::Instance().isActive);
    // The intensity is there right after the command, without an update of its fader.
    EXPECT_FLOAT_EQ(NegativePlace::Instance().intensity.GetValue(), 0.8f);
}

TEST_F(ScreenEnvironmentTest, FogProfilesAreChosenByTheTruncatedNumber)
{
    FogProfileHandler& profiles = *level.fogProfileHandler;
    // Valid numbers are 0 to 2, which makes the 3.0 used further down the first one beyond the
    // end.
    profiles.SetNumberOfProfiles(3);
    profiles.GetProfile(1)->fogStartWii = 11.0f;
    profiles.GetProfile(2)->fogStartWii = 22.0f;
    // Truncated, 1.9 chooses profile 1 and its 11.0; rounding would choose profile 2 and ask for
    // 22.0.
    CommandChangeEnvironment fog = Environment(CommandChangeEnvironment::FADE_TO_FOG_PROFILE, 1.9f, 0.0f);
    EXPECT_EQ(RunAs(fog, nullptr), ScriptCommand::COMMAND_FINISHED);
    // Reads the requested value, as the fade has only been started and not stepped.
    EXPECT_FLOAT_EQ(level.fogStartFader.GetRequestedValue(), 11.0f);
    int field = 0;
    EXPECT_TRUE(fog.Validate(nullptr, field).IsEmpty());
    CommandChangeEnvironment beyond = Environment(CommandChangeEnvironment::FADE_TO_FOG_PROFILE, 3.0f, 0.0f);
    EXPECT_STREQ(beyond.Validate(nullptr, field).c_str(), "CL2|Profile does not exist!");
    {
        // A scope of its own, so the error expected here stays out of the later capture that must
        // remain empty.
        ScopedReportCapture reports;
        RunAs(beyond, nullptr);
        EXPECT_TRUE(reports.Contains(ReportLevel::Error, "Invalid Fog Profile chosen"));
    }
    EXPECT_FLOAT_EQ(level.fogStartFader.GetRequestedValue(), 11.0f) << "unchanged";

    // Without a level the command does nothing.
    World::Instance().activeLevel = nullptr;
    // Uses the same valid command as above, so the missing level is the only difference; it must
    // finish without a report of any kind.
    ScopedReportCapture reports;
    EXPECT_EQ(RunAs(fog, nullptr), ScriptCommand::COMMAND_FINISHED);
    EXPECT_EQ(reports.Count(), 0);
}

} // namespace
