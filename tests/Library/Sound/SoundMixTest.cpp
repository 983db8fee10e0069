/*
 * Checks how the sound engine turns its volume factors, pauses, reverb presets, areas and listener
 * values into what the sound kit receives. A test changes the engine through its setters or by
 * writing its faders directly, lets time pass with Frame, and reads the outcome back through
 * SoundKitHost. Fades move only as frames pass, so the frame lengths in a test are part of its
 * arithmetic. Some state lies outside the engine, such as the RunAccount singleton and the Wii
 * Remote speaker volume, and the tests that change it put it back at their end.
 */
#include "Library/Sound/SoundEngine.h"

#include "Console/WPAD/WPADHost.h"
#include "Library/Debug/RunAccount.h"
#include "Library/GameElements/SoundElement.h"
#include "Library/Main/GameElementContainer.h"
#include "tests/Library/Sound/SoundFixture.h"
#include "tests/Support/ReportCapture.h"

namespace SoundTest
{
namespace
{

using SoundMixTest = SoundEngineTest;

TEST_F(SoundMixTest, CategoryVolumesAreTheProductsOfTheirFactors)
{
    // The engine is handed the address of this local, not its value, so the variable has to
    // outlive the engine's use of it.
    float inventory = 0.5f;
    engine.SetInventoryVolumeFactorSource(&inventory);
    engine.SetMasterVolume(0.8f, 0.0f); // at once
    EXPECT_NEAR(SoundKitHost::CategoryVolume("master"), 0.9f * 0.8f, 1e-6f);
    // From here on the factors are written straight into the members, so the kit is checked only
    // after ApplyAllStoredVolumes has multiplied them out and sent them.
    engine.debugMasterVolumeFactor = 0.5f;
    engine.loadingScreenFactor.SetFade(0.5f);
    engine.gameSoundFactor.SetFade(0.8f);
    engine.voMasterVolumeFactor.SetFade(0.5f);
    engine.musicUserVolume.SetFade(0.25f);
    engine.sfxUserVolume.SetFade(0.75f);
    engine.duckAmbienceMusicVolumeFactor.SetFade(0.2f);
    engine.categoryVolumes[SoundEngine::CATEGORY_GUI].SetFade(0.6f);
    engine.ApplyAllStoredVolumes();
    // With these factors master comes to 0.18, music to 0.01, ambience to 0.03, sfx and level_sfx
    // to 0.15, vo to 0.3 and GUI to 0.45. Music and ambience share the ducking factor 0.2 and
    // differ only in the user volume, 0.25 against 0.75. GUI takes just its own fade and the sfx
    // user volume.
    EXPECT_NEAR(SoundKitHost::CategoryVolume("master"), 0.9f * 0.8f * 0.5f * 0.5f, 1e-6f);
    EXPECT_NEAR(SoundKitHost::CategoryVolume("music"), 0.2f * 0.8f * 0.5f * 0.5f * 0.25f, 1e-6f);
    EXPECT_NEAR(SoundKitHost::CategoryVolume("ambience"), 0.2f * 0.8f * 0.5f * 0.5f * 0.75f, 1e-6f);
    EXPECT_NEAR(SoundKitHost::CategoryVolume("sfx"), 0.8f * 0.5f * 0.5f * 0.75f, 1e-6f);
    EXPECT_NEAR(SoundKitHost::CategoryVolume("vo"), 0.8f * 0.5f * 0.75f, 1e-6f);
    EXPECT_NEAR(SoundKitHost::CategoryVolume("GUI"), 0.6f * 0.75f, 1e-6f);
    EXPECT_NEAR(SoundKitHost::CategoryVolume("level_sfx"), 0.8f * 0.5f * 0.5f * 0.75f, 1e-6f);
    // Detaches the engine from the local before the local goes out of scope.
    engine.SetInventoryVolumeFactorSource(nullptr);
}

TEST_F(SoundMixTest, MasterVolumeFadesOverTheNextUpdatesAndUserCategoriesBeyondOneDoNothing)
{
    Frame(0.0f);
    engine.SetMasterVolume(0.0f, 1.0f);
    // Starting a fade of one second changes nothing yet; the value moves with the updates.
    // Halfway, the volume is 0.9 * 0.5 = 0.45, and GetMasterVolume includes the 0.9 as well.
    EXPECT_NEAR(SoundKitHost::CategoryVolume("master"), 0.9f, 1e-6f);
    Frame(0.5f);
    EXPECT_NEAR(SoundKitHost::CategoryVolume("master"), 0.45f, 1e-5f);
    EXPECT_NEAR(engine.GetMasterVolume(), 0.45f, 1e-5f);
    Frame(0.5f);
    EXPECT_NEAR(SoundKitHost::CategoryVolume("master"), 0.0f, 1e-6f);

    // The fade time is 0, so an accepted call would show at once. Both user volumes staying at 1
    // proves that the value 2 was ignored.
    engine.SetUserCategoryVolume(static_cast<SoundEngine::UserCategoryVolume>(2), 0.1f, 0.0f);
    EXPECT_FLOAT_EQ(engine.musicUserVolume.GetValue(), 1.0f);
    EXPECT_FLOAT_EQ(engine.sfxUserVolume.GetValue(), 1.0f);
}

TEST_F(SoundMixTest, DisableUntilUpdateLastsOneUpdateUnlessEverythingWasPaused)
{
    // The call silences the kit immediately, by pausing the master group and category and setting
    // the group's volume to 0. The next frame undoes it.
    engine.DisableUntilUpdate();
    EXPECT_TRUE(SoundKitHost::MasterGroupPaused());
    EXPECT_FLOAT_EQ(SoundKitHost::MasterGroupVolume(), 0.0f);
    EXPECT_TRUE(SoundKitHost::CategoryPaused("master"));
    Frame();
    EXPECT_FALSE(engine.disableUntilUpdate);
    EXPECT_FALSE(SoundKitHost::MasterGroupPaused());
    EXPECT_FLOAT_EQ(SoundKitHost::MasterGroupVolume(), 1.0f);

    // Here PauseAll comes between the disable and the update. The update still clears the flag,
    // but it must not resume a group that PauseAll wants paused; only PauseAll(false) does that.
    engine.DisableUntilUpdate();
    engine.PauseAll(true);
    Frame();
    EXPECT_FALSE(engine.disableUntilUpdate);
    EXPECT_TRUE(SoundKitHost::MasterGroupPaused());
    EXPECT_TRUE(engine.allPaused);
    engine.PauseAll(false);
    EXPECT_FALSE(SoundKitHost::CategoryPaused("master"));
}

TEST_F(SoundMixTest, ReverbBlendsFromNoneAndAnUnknownPresetKeepsTheOldOne)
{
    // An amount of 0.25 takes a quarter of big_cave and three quarters of none, so Room is -7500 -
    // 250 = -7750.
    ASSERT_TRUE(engine.SetReverb("big_cave", 0.25f));
    const FMOD_REVERB_PROPERTIES r = SoundKitHost::Reverb();
    // none: room -10000, reflections -10000, reverb -10000, decay 1.0; big_cave: -1000, -500, 200, 4.5
    EXPECT_EQ(r.Room, -7750);
    // Reflections come to -7500 - 125 = -7625 and Reverb to -7500 + 50 = -7450, while the float
    // DecayTime comes to 0.75 + 1.125 = 1.875.
    EXPECT_EQ(r.Reflections, static_cast<int>(-10000 * 0.75f + -500 * 0.25f));
    EXPECT_EQ(r.Reverb, static_cast<int>(-10000 * 0.75f + 200 * 0.25f));
    EXPECT_FLOAT_EQ(r.DecayTime, 1.0f * 0.75f + 4.5f * 0.25f);
    EXPECT_EQ(r.RoomHF, 0); // not blended: the named preset's
    ScopedReportCapture quiet;
    // The amount differs from the 0.25 in force, so a failed call that stored its arguments before
    // looking up the preset would be noticed.
    EXPECT_FALSE(engine.SetReverb("small_room", 1.0f));
    EXPECT_EQ(engine.currentReverb, "big_cave");
    EXPECT_FLOAT_EQ(engine.currentReverbAmount, 0.25f);
    EXPECT_EQ(SoundKitHost::Reverb().Room, -7750);
}

TEST_F(SoundMixTest, EveryBlendedReverbFieldTakesItsOwnShareOfTheNamedPreset)
{
    FMOD_REVERB_PROPERTIES none = {};
    FMOD_REVERB_PROPERTIES cave = {};
    // Both presets are read from the kit, so the expected blend follows the preset data instead of
    // repeating its numbers here.
    ASSERT_EQ(engine.eventSystem->getReverbPreset("none", &none), FMOD_OK);
    ASSERT_EQ(engine.eventSystem->getReverbPreset("big_cave", &cave), FMOD_OK);
    ASSERT_TRUE(engine.SetReverb("big_cave", 0.25f));
    const FMOD_REVERB_PROPERTIES r = SoundKitHost::Reverb();
    // Pointers to members let one loop check the float fields one by one, and the text names the
    // field that failed.
    const struct
    {
        const char* what;
        float FMOD_REVERB_PROPERTIES::*field;
    } fields[] = {{"decay time", &FMOD_REVERB_PROPERTIES::DecayTime},
                  {"decay HF ratio", &FMOD_REVERB_PROPERTIES::DecayHFRatio},
                  {"reflections delay", &FMOD_REVERB_PROPERTIES::ReflectionsDelay},
                  {"reverb delay", &FMOD_REVERB_PROPERTIES::ReverbDelay},
                  {"diffusion", &FMOD_REVERB_PROPERTIES::Diffusion},
                  {"density", &FMOD_REVERB_PROPERTIES::Density}};
    for (const auto& f : fields)
    {
        // If both presets held the same value, any blend amount would give that value and the
        // check below would prove nothing.
        ASSERT_NE(none.*f.field, cave.*f.field) << f.what << ": the presets must differ here";
        EXPECT_NEAR(r.*f.field, none.*f.field * 0.75f + cave.*f.field * 0.25f, 1e-5f) << f.what;
    }
}

TEST_F(SoundMixTest, EachUserVolumeMovesOnlyItsOwnCategoriesOverItsTime)
{
    const struct
    {
        SoundEngine::UserCategoryVolume category;
        // The fader that should move and the one that should stay at 1 are named per case, so one
        // loop covers both directions.
        Fader SoundEngine::*own;
        Fader SoundEngine::*other;
        const char* heard;
    } cases[] = {{SoundEngine::USER_CATEGORY_MUSIC, &SoundEngine::musicUserVolume, &SoundEngine::sfxUserVolume, "music"},
                 {SoundEngine::USER_CATEGORY_SFX, &SoundEngine::sfxUserVolume, &SoundEngine::musicUserVolume, "sfx"}};
    for (const auto& c : cases)
    {
        // The fade runs from 1 to 0.3 over 2 s, so after 1 s it stands at 1 - 0.7 / 2 = 0.65. The
        // loop ends by setting the fader back to 1, because the next case expects it there as its
        // other volume.
        engine.SetUserCategoryVolume(c.category, 0.3f, 2.0f);
        Frame(1.0f);
        EXPECT_NEAR((engine.*c.own).GetValue(), 0.65f, 1e-5f) << c.heard << ": half way over 2 s";
        EXPECT_FLOAT_EQ((engine.*c.other).GetValue(), 1.0f) << c.heard;
        Frame(1.0f);
        EXPECT_NEAR((engine.*c.own).GetValue(), 0.3f, 1e-5f) << c.heard;
        EXPECT_NEAR(SoundKitHost::CategoryVolume(c.heard), 0.3f, 1e-5f) << c.heard;
        (engine.*c.own).SetFade(1.0f);
    }
}

TEST_F(SoundMixTest, TheRunAccountNamesEachAreaAndCallsAnyOtherUnknown)
{
    // The account is one shared instance. It is emptied before recording so that earlier events
    // don't count, and switched off and emptied again afterwards.
    RunAccount& account = RunAccount::Instance();
    account.Reset();
    account.Enable(true);
    engine.SetArea(AREA_EXTERIOR);
    engine.SetArea(AREA_EXTERIOR); // no change, no line
    engine.SetArea(AREA_INTERIOR);
    // The value 3 is none of the named areas, yet it is a change of area and so still gets a line.
    engine.SetArea(static_cast<LevelArea>(3));
    engine.SetArea(AREA_BOTH);
    account.Enable(false);
    std::vector<std::string> lines;
    // The account may hold other kinds of events, so only those that begin with "sound area" are
    // compared.
    for (const RunAccount::Event& event : account.GetEvents())
        if (event.what.rfind("sound area", 0) == 0)
            lines.push_back(event.what);
    account.Reset();
    const std::vector<std::string> wanted = {"sound area exterior", "sound area interior", "sound area unknown",
                                             "sound area both"};
    EXPECT_EQ(lines, wanted);
}

TEST_F(SoundMixTest, TheGamePauseSparesMasterAndMenus)
{
    // Pausing the game stops five categories but leaves master running, since menu sounds in GUI
    // must still be heard.
    engine.PauseGameCategories(true);
    for (const char* name : {"music", "ambience", "sfx", "vo", "level_sfx"})
        EXPECT_TRUE(SoundKitHost::CategoryPaused(name)) << name;
    EXPECT_FALSE(SoundKitHost::CategoryPaused("master"));
    EXPECT_FALSE(SoundKitHost::CategoryPaused("GUI"));
    engine.PauseGameCategories(false);
    EXPECT_FALSE(SoundKitHost::CategoryPaused("sfx"));
}

TEST_F(SoundMixTest, DuckingHoldsThenReturnsOverOneSecond)
{
    engine.DuckAmbienceMusicVolumeForTime(0.5f, 1.0f);
    // The timer covers the fade down and the hold together: 0.5 + 1.0 = 1.5 s.
    EXPECT_FLOAT_EQ(engine.stayAmbienceMusicDuckedTimer, 1.5f);
    Frame(0.5f);
    EXPECT_NEAR(engine.duckAmbienceMusicVolumeFactor.GetValue(), 0.2f, 1e-6f);
    Frame(0.5f);
    Frame(0.5f); // fade plus hold have passed: back to 1 over 1 s
    // The return begins in the update that uses up the 1.5 s, so the factor still reads 0.2 there.
    // The next half second brings it to 0.2 + 0.8 / 2 = 0.6, and the one after that to 1.
    EXPECT_NEAR(engine.duckAmbienceMusicVolumeFactor.GetValue(), 0.2f, 1e-6f);
    Frame(0.5f);
    EXPECT_NEAR(engine.duckAmbienceMusicVolumeFactor.GetValue(), 0.6f, 1e-5f);
    Frame(0.5f);
    EXPECT_NEAR(engine.duckAmbienceMusicVolumeFactor.GetValue(), 1.0f, 1e-6f);
    EXPECT_NEAR(SoundKitHost::CategoryVolume("music"), 1.0f, 1e-6f);
}

TEST_F(SoundMixTest, TheSpeakerClosesAboutFourSecondsAfterTheLastRoutedEventAndNeverOpensWithoutVolume)
{
    WPADHostSetSpeakerVolume(0);
    engine.OpenWiiRemoteSpeaker(3.0f);
    EXPECT_FLOAT_EQ(engine.wiiRemoteSpeakerTimeout, 0.0f); // volume 0
    // With the speaker volume at 0 the event is still created; only the speaker stays shut.
    EXPECT_EQ(engine.CreateFmodEvent("ZAV_01/Sfx/World/remote", false) != nullptr, true);
    Frame();
    EXPECT_FALSE(engine.wiiRemoteSpearkerOn);
    EXPECT_EQ(SoundKitHost::SpeakerCommand(0), -1);

    WPADHostSetSpeakerVolume(64);
    engine.PlayEvent("ZAV_01/Sfx/World/remote", Vector3::ZERO); // 0.5 s on the Wii Remote
    // Holds the time of the last frame with the speaker on. The start value of -1 lets the
    // ASSERT_GT below catch a speaker that never opened, and the 100 frames cover 10 s, well past
    // the expected closing.
    float lastOn = -1.0f;
    float elapsed = 0.0f;
    for (int i = 0; i < 100; ++i)
    {
        Frame(0.1f);
        elapsed += 0.1f;
        if (engine.wiiRemoteSpearkerOn)
            lastOn = elapsed;
    }
    ASSERT_GT(lastOn, 0.0f);
    EXPECT_EQ(SoundKitHost::SpeakerCommand(3), FMOD_WII_CONTROLLER_SPEAKER_OFF);
    EXPECT_TRUE(engine.wiiRemoteEvent.empty());
    // Sounding about 0.6 s, its entry held 2 s, the speaker held open 2 s.
    EXPECT_NEAR(lastOn, 0.6f + 4.0f, 0.35f);
    // The volume is set through a free function and is not part of the engine, so it is put back
    // to 0 for the tests that follow.
    WPADHostSetSpeakerVolume(0);
}

TEST_F(SoundMixTest, TheAreaReachesEverySoundElementAndTheListenerTheKit)
{
    // The element is never passed to the engine, so SetArea has to find it by itself. An exterior
    // element must fade towards 0 when the area becomes interior.
    SoundElement2D element;
    element.type = AREA_EXTERIOR;
    engine.SetArea(AREA_INTERIOR);
    EXPECT_EQ(engine.area, AREA_INTERIOR);
    EXPECT_FLOAT_EQ(element.typeVolumeFader.GetRequestedValue(), 0.0f);
    EXPECT_TRUE(element.typeVolumeFader.IsFading());

    engine.SetListenerPosition(Vector3(1, 2, 3));
    engine.SetListenerRotation(Vector3(0, 0, -1));
    engine.SetListenerVelocity(Vector3(4, 0, 0));
    EXPECT_FLOAT_EQ(SoundKitHost::ListenerPosition().y, 2.0f);
    EXPECT_FLOAT_EQ(SoundKitHost::ListenerForward().z, -1.0f);
    EXPECT_FLOAT_EQ(SoundKitHost::ListenerVelocity().x, 4.0f);

    // Each setter hands the kit all three, every axis, keeping the other two.
    const Vector3 position(-1.5f, 2.5f, 7.0f);
    // The test vectors differ from those set before and from each other, so a stale, swapped or
    // dropped component shows up. The forward vector has length 1, as 0.36 + 0.64 = 1.
    const Vector3 velocity(0.25f, -3.0f, 5.5f);
    const Vector3 forward(0.6f, 0, -0.8f);
    auto expectSent = [](const char* after, const Vector3& p, const Vector3& v, const Vector3& f)
    {
        const struct
        {
            const char* what;
            FMOD_VECTOR got;
            Vector3 expected;
        } sent[] = {{"position", SoundKitHost::ListenerPosition(), p},
                    {"velocity", SoundKitHost::ListenerVelocity(), v},
                    {"forward", SoundKitHost::ListenerForward(), f}};
        for (const auto& s : sent)
        {
            EXPECT_FLOAT_EQ(s.got.x, s.expected.x) << after << ": " << s.what;
            EXPECT_FLOAT_EQ(s.got.y, s.expected.y) << after << ": " << s.what;
            EXPECT_FLOAT_EQ(s.got.z, s.expected.z) << after << ": " << s.what;
        }
    };
    engine.SetListenerPosition(position);
    // The velocity and direction expected here are still the ones set above; each later check
    // replaces one more of them.
    expectSent("position", position, Vector3(4, 0, 0), Vector3(0, 0, -1));
    engine.SetListenerVelocity(velocity);
    expectSent("velocity", position, velocity, Vector3(0, 0, -1));
    engine.SetListenerRotation(forward);
    expectSent("rotation", position, velocity, forward);
}

} // namespace
} // namespace SoundTest
