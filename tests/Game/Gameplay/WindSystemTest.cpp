/*
 * Checks how the wind's strength comes about and what follows from it: pushing and damaging the
 * player, an ice vignette, a strong-wind sound and a quieter ambience. The strength is the
 * profile's base plus a gust from a fader, held within 0 and 1, unless a barrier supplies its own.
 * The tests set a profile or single values, step the wind in frames of an eighth of a second and
 * compare its members. The random generator, the ambience player and the static damage values of
 * the profiles are shared, so tests that depend on them seed or restore them. The sound tests at
 * the end also run the ambience engine, one frame after each wind update.
 */
#include "Game/Gameplay/WindSystem.h"

#include "Game/Player/Player.h"
#include "Game/Sound/AmbiencePlayer.h"
#include "Library/Graphics/2d/Align2d.h"
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Graphics/TextureManager.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/BinarySerializer.h"
#include "Library/Main/Cast.h"
#include "Library/Main/CastManager.h"
#include "Library/Math/Random.h"
#include "Library/Sound/SoundEvent.h"
#include "tests/Game/Sound/AmbienceFixture.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tools/Builders/BnsWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using SerializationTest::StringFile;

namespace
{

constexpr float WIND_STEP = 0.125f; // exact in binary: fades end on a frame

// The values come in the order of the profile's variables: base strength, minimum and maximum
// variance, minimum and maximum change time, minimum and maximum fade time. The vector must hold
// all of them, as the index is not checked.
void SetProfile(WindProfile& profile, std::vector<float> values, bool influence, bool damage)
{
    for (int i = 0; i < WindProfile::VARIABLE_COUNT; ++i)
        profile.variables[i] = values[static_cast<size_t>(i)];
    profile.influencePlayer = influence;
    profile.damagePlayer = damage;
}

// Each test gets a fresh wind, but the generator, the ambience factor and the list of drawn quads
// are shared. They are therefore brought to a known state first: a fixed seed makes gusts
// repeatable, and quads left by an earlier test would spoil the vignette counts.
class WindTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Random::Seed(1);
        AmbiencePlayer::Instance().windVolumeFactor.SetFade(1.0f);
        ::Render2d::Instance().TakeQuads();
    }
    void TearDown() override
    {
        // Ends the wind before its object goes. Most tests make no player, and deleting a null
        // pointer does nothing, so no check is needed below.
        wind.OnLevelExit();
        AmbiencePlayer::Instance().windVolumeFactor.SetFade(1.0f);
        delete Player::singletonPointer;
    }
    void Run(float seconds)
    {
        // The margin absorbs rounding, so Run(0.5f) makes four updates and not five.
        for (float t = 0.0f; t < seconds - 1e-4f; t += WIND_STEP)
            wind.Update(WIND_STEP);
    }
    // A steady wind of that strength: no gusts.
    void Steady(float strength)
    {
        wind.SetBaseStrength(strength);
        wind.Update(WIND_STEP);
    }

    WindSystem wind;
};

// Both limits are inclusive, which is why each is tried at the value and just below it. Strength
// alone does nothing: a profile flag, the strong-blow mechanic or a barrier must also allow the
// effect. A barrier pushes by itself but damages only if it was activated to do so.
TEST_F(WindTest, TheWindPushesFromExactlyTheInfluenceStrengthAndDamagesFromTheDamageStrength)
{
    EXPECT_FLOAT_EQ(wind.windInfluenceStrength, 0.8f);
    EXPECT_FLOAT_EQ(wind.windDamageStrength, 0.95f);
    struct Case
    {
        const char* what;
        float strength;
        bool influence, damage, mechanic, barrier, barrierDamages;
        bool pushes, damages;
    } const cases[] = {
        {"no flag at 0.8", 0.8f, false, false, false, false, false, false, false},
        {"influence at 0.8", 0.8f, true, false, false, false, false, true, false},
        {"influence just below 0.8", 0.7999f, true, false, false, false, false, false, false},
        {"influence at 0.95", 0.95f, true, false, false, false, false, true, false},
        {"damage at 0.95", 0.95f, false, true, false, false, false, false, true},
        {"damage and influence at 0.95", 0.95f, true, true, false, false, false, true, true},
        {"damage just below 0.95", 0.9499f, true, true, false, false, false, true, false},
        {"strong-blow mechanic at 0.95", 0.95f, false, false, true, false, false, true, true},
        {"barrier at 0.8", 0.8f, false, false, false, true, false, true, false},
        {"damaging barrier at 0.95", 0.95f, false, false, false, true, true, true, true},
        {"barrier at 0.95 that does not damage", 0.95f, false, false, false, true, false, true, false},
    };
    for (const Case& c : cases)
    {
        // A wind of its own for each case, so that no flag or barrier carries over into the next
        // one.
        WindSystem local;
        local.currentProfile.influencePlayer = c.influence;
        local.currentProfile.damagePlayer = c.damage;
        local.strongBlowMechanicActive = c.mechanic;
        local.preparesForStrongBlow = c.mechanic; // no calm: the strength stays as set
        // Keeps the next change of the gust far beyond the single update, so nothing alters the
        // strength under test.
        local.timeTillNextVarianceChange = 100.0f;
        if (c.barrier)
        {
            local.ActivateWindBarrier(c.barrierDamages);
            local.SetWindBarrierVariables(Vector2(1.0f, 0.0f), c.strength);
        }
        local.SetBaseStrength(c.strength);
        local.Update(WIND_STEP);
        // Confirms that the limits are compared with the intended strength. Otherwise a case that
        // expects no effect could pass merely because the wind was too weak.
        EXPECT_FLOAT_EQ(local.currentWindStrength, c.strength) << c.what;
        EXPECT_EQ(local.WindPushesPlayer(), c.pushes) << c.what;
        EXPECT_EQ(local.WindDamagesPlayer(), c.damages) << c.what;
        local.OnLevelExit();
    }
}

TEST_F(WindTest, ABarrierReplacesTheProfileWindWhileActive)
{
    wind.SetWindDirection(Vector2(1.0f, 0.0f));
    Steady(0.3f);
    EXPECT_FLOAT_EQ(wind.currentWindStrength, 0.3f);
    EXPECT_FLOAT_EQ(wind.windVector.x, 0.3f);
    EXPECT_EQ(wind.windDirectionAsVector3, Vector3::X_AXIS);

    wind.ActivateWindBarrier(false);
    // The direction has length 2 and is not normalised for the vectors: 2 * 0.5 gives a wind
    // vector of 1, and the speed is 30 times that. Only the three-dimensional direction becomes a
    // unit vector, with the second component along Z.
    wind.SetWindBarrierVariables(Vector2(0.0f, 2.0f), 0.5f);
    wind.Update(WIND_STEP);
    EXPECT_FLOAT_EQ(wind.currentWindStrength, 0.5f);
    EXPECT_FLOAT_EQ(wind.currentWindStrengthExp, std::pow(0.5f, WindSystem::E));
    EXPECT_FLOAT_EQ(wind.windVector.x, 0.0f);
    EXPECT_FLOAT_EQ(wind.windVector.y, 1.0f);
    EXPECT_FLOAT_EQ(wind.windSpeedVector.y, 30.0f);
    EXPECT_EQ(wind.windBarrierDirectionAsVector3, Vector3::Z_AXIS);

    // The strength is limited, the vectors take the barrier's own.
    wind.SetWindBarrierVariables(Vector2(0.0f, 1.0f), 1.5f);
    wind.Update(WIND_STEP);
    EXPECT_FLOAT_EQ(wind.currentWindStrength, 1.0f);
    EXPECT_FLOAT_EQ(wind.currentWindStrengthExp, 1.0f);
    EXPECT_FLOAT_EQ(wind.windVector.y, 1.5f);
    wind.SetWindBarrierVariables(Vector2(0.0f, 1.0f), -0.5f);
    wind.Update(WIND_STEP);
    EXPECT_FLOAT_EQ(wind.currentWindStrength, 0.0f);
    EXPECT_FLOAT_EQ(wind.currentWindStrengthExp, 0.0f);

    // The barrier did not touch the profile, so its base of 0.3 and its direction are back with
    // the next update.
    wind.DeactivateWindBarrier();
    wind.Update(WIND_STEP);
    EXPECT_FLOAT_EQ(wind.currentWindStrength, 0.3f);
    EXPECT_FLOAT_EQ(wind.windVector.x, 0.3f);
}

// A base of 0.9 and a gust of 0.5 would make 1.4. The fader keeps its full value, and only the
// resulting strength is held at 1.
TEST_F(WindTest, TheStrengthIsLimitedWhateverBasePlusGustGives)
{
    wind.SetBaseStrength(0.9f);
    // Equal minimum and maximum leave nothing to chance: the gust is 0.5 whatever number is drawn.
    // The change time of 10 s keeps a second gust out of the run.
    wind.SetVariance(0.5f, 0.5f);
    wind.SetChangeTime(10.0f, 10.0f);
    wind.SetFadeTime(0.25f, 0.25f);
    Run(0.5f);
    EXPECT_FLOAT_EQ(wind.sinFader.GetValue(), 0.5f);
    EXPECT_FLOAT_EQ(wind.currentWindStrength, 1.0f);
    // The setters limit what scripts ask.
    wind.SetBaseStrength(-1.0f);
    wind.SetVariance(-3.0f, 3.0f);
    wind.SetChangeTime(-1.0f, 2.0f);
    EXPECT_FLOAT_EQ(wind.currentProfile.variables[WindProfile::BASE_STRENGTH], 0.0f);
    EXPECT_FLOAT_EQ(wind.currentProfile.variables[WindProfile::MIN_VARIANCE], -1.0f);
    EXPECT_FLOAT_EQ(wind.currentProfile.variables[WindProfile::MAX_VARIANCE], 1.0f);
    EXPECT_FLOAT_EQ(wind.currentProfile.variables[WindProfile::MIN_CHANGE_TIME], 0.0f);
}

// With both change times at 0 the variance is ignored, although it is set here. That no number was
// drawn is shown by the generator: after ten seconds it still yields the first number of its seed.
TEST_F(WindTest, ChangeTimesBothZeroNeverGustAndDrawNothing)
{
    wind.SetBaseStrength(0.4f);
    wind.SetVariance(0.3f, 0.5f);
    wind.SetFadeTime(0.1f, 0.2f);
    wind.SetChangeTime(0.0f, 0.0f);
    Random::Seed(5);
    Run(10.0f);
    EXPECT_FLOAT_EQ(wind.currentWindStrength, 0.4f);
    const int next = Random::Int();
    Random::Seed(5);
    EXPECT_EQ(Random::Int(), next);
}

// The order of the draws decides which random number ends up in which value, so changing it would
// change every seeded sequence. The test draws three numbers itself, seeds again and expects the
// wind to use them in this order.
TEST_F(WindTest, AVarianceChangeDrawsFadeTimeThenVarianceThenChangeTime)
{
    wind.SetBaseStrength(0.2f);
    wind.SetVariance(0.1f, 0.3f);
    wind.SetChangeTime(2.0f, 4.0f);
    wind.SetFadeTime(0.5f, 1.5f);
    Random::Seed(42);
    int drawn[3];
    for (int& d : drawn)
        d = Random::Int();
    // Brings a drawn integer into the range 0 to 1. A value of 0.5 would mean a fade time of 1.0
    // s, a variance of 0.2 and a change time of 3.0 s.
    auto unit = [&](int i) { return static_cast<float>(drawn[i]) * Random::INV_RAND_MAX_FLOAT; };
    const float fadeTime = 0.5f + 1.0f * unit(0);
    const float variance = 0.1f + 0.2f * unit(1);
    const float changeTime = 2.0f + 2.0f * unit(2);
    Random::Seed(42);
    // The timer starts at 0, so even a step of no length draws a change. Nothing is taken off the
    // new time, which can therefore be compared directly.
    wind.Update(0.0f);
    EXPECT_FLOAT_EQ(wind.timeTillNextVarianceChange, changeTime);
    const Fader& gust = wind.sinFader.GetFader();
    EXPECT_FLOAT_EQ(gust.GetRequestedValue(), variance);
    // The fade rate is per second. It starts from a gust of 0, so it is the whole variance divided
    // by the fade time.
    EXPECT_FLOAT_EQ(gust.GetDeltaFade(), variance / fadeTime);

    // The next change comes once the time has run down, not before.
    Random::Seed(42);
    // One hundredth of a second remains on the timer, so no draw may have happened, and the next
    // number is still the first of the seed.
    wind.Update(changeTime - 0.01f);
    EXPECT_EQ(Random::Int(), drawn[0]);
}

// Each value moves at its own steady rate so that all arrive together. After one of the two
// seconds the base is at 0.25 of 0.5 and the maximum change time at 4 of 8. A value that is
// already right gets a rate of 0.
TEST_F(WindTest, AProfileFadeReachesEachValueAtItsEndAndLeavesEqualValuesAlone)
{
    SetProfile(*wind.GetProfile(WindSystem::PROFILE_WIND_2), {0.5f, -0.2f, 0.0f, 4.0f, 8.0f, 1.0f, 2.0f}, true,
               false);
    wind.SetFadeTime(1.0f, 1.0f); // equal to the profile's minimum
    wind.FadeToProfile(WindSystem::PROFILE_WIND_2, 2.0f);
    EXPECT_EQ(wind.deltaFadeValues[WindProfile::MIN_FADE_TIME], 0.0f);
    EXPECT_TRUE(wind.currentProfile.influencePlayer); // the flags at once
    EXPECT_STREQ(wind.GetProfileName(), "Wind 2");
    Run(1.0f);
    EXPECT_FLOAT_EQ(wind.currentProfile.variables[WindProfile::BASE_STRENGTH], 0.25f);
    EXPECT_FLOAT_EQ(wind.currentProfile.variables[WindProfile::MAX_CHANGE_TIME], 4.0f);
    // The fade stays switched on until the values have arrived. At the end they must equal the
    // profile's own, and the rates must be cleared.
    EXPECT_TRUE(wind.shouldFade);
    Run(1.0f);
    const WindProfile& requested = *wind.GetProfile(WindSystem::PROFILE_WIND_2);
    for (int i = 0; i < WindProfile::VARIABLE_COUNT; ++i)
    {
        EXPECT_FLOAT_EQ(wind.currentProfile.variables[i], requested.variables[i]) << i;
        EXPECT_EQ(wind.deltaFadeValues[i], 0.0f) << i;
    }
    EXPECT_FALSE(wind.shouldFade);
}

// The call itself changes no value; the base is still 0 right after it. With a step of 0 no rate
// could move anything, so the update has to take the values over directly.
TEST_F(WindTest, AFadeOfNoTimeTakesTheValuesAtTheNextUpdateEvenOfNoTime)
{
    SetProfile(*wind.GetProfile(WindSystem::PROFILE_WIND_3), {0.7f, 0.1f, 0.2f, 0.0f, 0.0f, 0.0f, 0.0f}, false,
               false);
    wind.FadeToProfile(WindSystem::PROFILE_WIND_3, 0.0f);
    EXPECT_FLOAT_EQ(wind.currentProfile.variables[WindProfile::BASE_STRENGTH], 0.0f);
    wind.Update(0.0f);
    for (int i = 0; i < WindProfile::VARIABLE_COUNT; ++i)
        EXPECT_FLOAT_EQ(wind.currentProfile.variables[i], wind.GetProfile(2)->variables[i]) << i;
    EXPECT_FALSE(wind.shouldFade);
    EXPECT_FLOAT_EQ(wind.currentWindStrength, 0.7f);
}

// Loading by force must also cancel a fade already under way, or its rates would go on changing
// the loaded values. Deactivating fades the base to 0 first and only then clears the flags, the
// direction and the profile name.
TEST_F(WindTest, ForceLoadingStopsTheFadesAndDeactivatingShutsDownAfterItsFade)
{
    SetProfile(*wind.GetProfile(WindSystem::PROFILE_HAZARDOUS_WIND), {0.9f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
               true, true);
    wind.SetWindDirection(Vector2(0.0f, 1.0f));
    wind.FadeToProfile(WindSystem::PROFILE_HAZARDOUS_WIND, 4.0f);
    wind.ForceLoadProfile(WindSystem::PROFILE_HAZARDOUS_WIND);
    for (float delta : wind.deltaFadeValues)
        EXPECT_EQ(delta, 0.0f);
    wind.Update(WIND_STEP);
    EXPECT_FLOAT_EQ(wind.currentWindStrength, 0.9f);
    EXPECT_TRUE(wind.WindPushesPlayer());

    wind.Deactivate(1.0f);
    Run(0.5f);
    // Halfway through the one-second fade, half of 0.9 is left. The profile has no variance, so
    // the strength is the base alone.
    EXPECT_NEAR(wind.currentWindStrength, 0.45f, 1e-5f);
    EXPECT_TRUE(wind.currentProfile.influencePlayer); // until the shut-down
    Run(0.5f);
    EXPECT_FLOAT_EQ(wind.currentWindStrength, 0.0f);
    EXPECT_FALSE(wind.currentProfile.influencePlayer);
    EXPECT_EQ(wind.windDirectionAsVector3, Vector3::ZERO);
    EXPECT_STREQ(wind.GetProfileName(), "none");
}

// The gust of 0.1 on a base of 0.6 gives 0.7 before the pause. The pause then takes the strength
// down over its 2 s and stops the drawing of gusts, so the change timer runs out and stays at 0.
TEST_F(WindTest, APauseTakesTheStrengthToZeroAndHoldsTheGustsUntilResumed)
{
    wind.SetBaseStrength(0.6f);
    wind.SetVariance(0.1f, 0.1f);
    wind.SetChangeTime(1.0f, 1.0f);
    wind.SetFadeTime(0.25f, 0.25f);
    Run(0.5f);
    EXPECT_FLOAT_EQ(wind.currentWindStrength, 0.7f);

    wind.PauseWind(2.0f);
    Run(1.0f);
    EXPECT_GT(wind.currentWindStrength, 0.0f);
    EXPECT_LT(wind.currentWindStrength, 0.7f);
    Run(1.0f);
    EXPECT_FLOAT_EQ(wind.currentWindStrength, 0.0f);
    // Seeding here makes the check further down possible: if the five paused seconds drew a gust,
    // the generator would no longer be at the first number of this seed.
    Random::Seed(9);
    Run(5.0f);
    EXPECT_FLOAT_EQ(wind.currentWindStrength, 0.0f);
    EXPECT_EQ(wind.timeTillNextVarianceChange, 0.0f);
    const int next = Random::Int();
    Random::Seed(9);
    EXPECT_EQ(Random::Int(), next); // no gust drawn while paused

    wind.ResumeWind();
    // The timer stood at 0, so the first update after the pause draws a new gust. Its fade of 0.25
    // s takes the two frames that follow.
    wind.Update(WIND_STEP);
    EXPECT_FLOAT_EQ(wind.timeTillNextVarianceChange, 1.0f);
    Run(0.25f);
    EXPECT_FLOAT_EQ(wind.currentWindStrength, 0.7f);
}

// The mechanic runs in steps: the first update starts the calm and turns the ambience down, the
// strength drops to 0, and about a second later the after-blow profile takes over. That profile
// damages the player, since even its weakest gust lies above the damage strength.
TEST_F(WindTest, TheStrongBlowCalmsThenBlowsWithTheAfterBlowValues)
{
    wind.SetBaseStrength(0.5f);
    wind.strongBlowMechanicActive = true;
    wind.Update(WIND_STEP);
    EXPECT_TRUE(wind.preparesForStrongBlow);
    EXPECT_FLOAT_EQ(AmbiencePlayer::Instance().windVolumeFactor.GetRequestedValue(), 0.1f);
    Run(0.125f);
    EXPECT_FLOAT_EQ(wind.currentWindStrength, 0.0f); // the calm
    Run(1.0f);
    EXPECT_TRUE(wind.strongBlowProfileInUse);
    EXPECT_FALSE(wind.preparesForStrongBlow);
    EXPECT_NEAR(wind.timeTillNextVarianceChange, 360.0f, WIND_STEP); // and one frame gone
    Run(1.0f);
    // The after-blow base is 0.95 and its variance lies between 0.01 and 0.04, so the strength
    // must be between 0.96 and 0.99. The tiny margins allow for rounding.
    EXPECT_GE(wind.currentWindStrength, 0.95f + 0.01f - 1e-6f);
    EXPECT_LE(wind.currentWindStrength, 0.95f + 0.04f + 1e-6f);
    EXPECT_TRUE(wind.WindDamagesPlayer());

    // Switched off: back to the profile within a second.
    wind.strongBlowMechanicActive = false;
    wind.Update(WIND_STEP);
    EXPECT_FALSE(wind.strongBlowProfileInUse);
}

// The vignette's full opacity is 0.7, and its fade of half a second takes four frames, so each
// frame adds or removes 0.175. A draw before the fader moves explains the first 0 on the way in
// and the first 0.7 on the way out.
TEST_F(WindTest, TheIceVignetteFollowsTheStrengthAndFadesOutOverHalfASecond)
{
    wind.currentProfile.influencePlayer = true;
    Steady(0.5f);
    wind.Render2d();
    EXPECT_TRUE(::Render2d::Instance().TakeQuads().empty()); // below the influence strength

    // Counted before the first draw, so that the check after six frames can tell one request from
    // a request in every frame.
    const size_t requestsBefore = TextureManager::Instance().requests.size();
    wind.SetBaseStrength(1.0f);
    std::vector<float> alphas;
    for (int frame = 0; frame < 6; ++frame)
    {
        wind.Update(WIND_STEP);
        wind.Render2d();
        const std::vector<::Render2d::Quad> quads = ::Render2d::Instance().TakeQuads();
        ASSERT_EQ(quads.size(), 1u) << frame;
        EXPECT_EQ(quads[0].rect.width, Align2d::fullscreenRect.width);
        EXPECT_EQ(quads[0].rect.height, Align2d::fullscreenRect.height);
        alphas.push_back(quads[0].color.alpha);
    }
    // The fader starts at the first draw, its value drawn before the update moves it.
    const std::vector<float> fadingIn = {0.0f, 0.25f * 0.7f, 0.5f * 0.7f, 0.75f * 0.7f, 0.7f, 0.7f};
    for (size_t i = 0; i < alphas.size(); ++i)
        EXPECT_NEAR(alphas[i], fadingIn[i], 1e-6f) << i;
    const auto& requests = TextureManager::Instance().requests;
    ASSERT_EQ(requests.size(), requestsBefore + 1); // loaded once
    EXPECT_STREQ(requests.back().fileName.c_str(), "<CP>\\Hud\\Textures\\playerdamage_ice.tga");

    // The wind drops and the profile no longer touches the player: drawn while the fader lasts.
    wind.currentProfile.influencePlayer = false;
    wind.SetBaseStrength(0.0f);
    alphas.clear();
    for (int frame = 0; frame < 6; ++frame)
    {
        wind.Update(WIND_STEP);
        wind.Render2d();
        // Frames without a quad add nothing to the list. Six frames are run, but only four alphas
        // are expected, since drawing stops once the fader has reached 0.
        for (const ::Render2d::Quad& quad : ::Render2d::Instance().TakeQuads())
            alphas.push_back(quad.color.alpha);
    }
    const std::vector<float> fadingOut = {0.7f, 0.75f * 0.7f, 0.5f * 0.7f, 0.25f * 0.7f};
    // The length has to be right before the loop below uses it to index the expected values.
    ASSERT_EQ(alphas.size(), fadingOut.size());
    for (size_t i = 0; i < alphas.size(); ++i)
        EXPECT_NEAR(alphas[i], fadingOut[i], 1e-6f) << i;
}

// Writing and reading use the same method of the wind, and the serializer's second argument
// chooses: true writes, false reads. The wind is therefore taken as a plain reference even for
// saving.
std::string SaveText(WindSystem& wind)
{
    StringFile file;
    AsciiSerializer writer(&file, true);
    wind.SerializeSaveData(&writer, "WindSystem");
    return file.text;
}

void LoadText(WindSystem& wind, const std::string& text)
{
    StringFile file(text);
    AsciiSerializer reader(&file, false);
    wind.SerializeSaveData(&reader, "WindSystem");
}

// The pause is saved before a single update has run, with its fade of one second still ahead. The
// loaded wind does not repeat that fade but is at strength 0 in its first frame.
TEST_F(WindTest, SaveDataRoundTripsAndAPausedWindComesBackPaused)
{
    wind.SetBaseStrength(0.6f);
    wind.SetVariance(-0.1f, 0.2f);
    wind.SetChangeTime(1.0f, 2.0f);
    wind.SetFadeTime(0.5f, 0.75f);
    wind.currentProfile.damagePlayer = true;
    wind.strongBlowProfile.variables[WindProfile::BASE_STRENGTH] = 0.9f;
    // A direction that is not of unit length shows that it is saved as given: the stored y stays
    // -3, while the three-dimensional direction derived after loading has length 1.
    wind.SetWindDirection(Vector2(0.0f, -3.0f));
    wind.strongBlowMechanicActive = true;
    wind.strongWindVolumeFactor.SetFade(0.4f);
    wind.PauseWind(1.0f);
    const std::string text = SaveText(wind);
    EXPECT_NE(text.find("[WindSystem] \"WindSystem\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"strongWindFaderRequested\""), std::string::npos) << text;

    WindSystem loaded;
    LoadText(loaded, text);
    for (int i = 0; i < WindProfile::VARIABLE_COUNT; ++i)
        EXPECT_FLOAT_EQ(loaded.currentProfile.variables[i], wind.currentProfile.variables[i]) << i;
    EXPECT_TRUE(loaded.currentProfile.damagePlayer);
    EXPECT_FALSE(loaded.currentProfile.influencePlayer);
    EXPECT_FLOAT_EQ(loaded.strongBlowProfile.variables[WindProfile::BASE_STRENGTH], 0.9f);
    EXPECT_TRUE(loaded.strongBlowMechanicActive);
    EXPECT_TRUE(loaded.isPaused);
    EXPECT_FLOAT_EQ(loaded.direction.y, -3.0f);
    EXPECT_EQ(loaded.windDirectionAsVector3, -Vector3::Z_AXIS);
    EXPECT_FLOAT_EQ(loaded.strongWindVolumeFactor.GetValue(), 0.4f);
    // Saving the loaded wind again must give the same text. This also covers saved values that are
    // not compared one by one above.
    EXPECT_EQ(SaveText(loaded), text);
    loaded.Update(WIND_STEP);
    EXPECT_FLOAT_EQ(loaded.currentWindStrength, 0.0f); // paused at once
    loaded.OnLevelExit();

    // Not paused: a gust is drawn at once.
    wind.ResumeWind();
    WindSystem running;
    LoadText(running, SaveText(wind));
    EXPECT_FALSE(running.isPaused);
    // No update has run on this wind, so a timer above 0 can only come from loading. The saved
    // change times of 1 to 2 s make sure that the drawn time is above 0.
    EXPECT_GT(running.timeTillNextVarianceChange, 0.0f);
    running.OnLevelExit();
}

// Values from a file go through the same limits as those from scripts: a variance of 3 becomes 1
// and a fade time of -2 becomes 0. A key that is missing, such as the damage flag here, leaves its
// member alone.
TEST_F(WindTest, ProfilesReadTheirKeysLimitedAndKeepValuesThatAreNotNumbers)
{
    // The damage is a static member, so reading any profile changes it for all of them. It is kept
    // here and put back, or later tests would run with 0.25.
    const float damageBefore = WindProfile::damage;
    WindProfile profile;
    const std::string text = "[WindProfile] \"Wind 1\"\n{\n\"Base Strength\" 0.600000\n\"Minimum Variance\" nan\n"
                             "\"Maximum Variance\" 3.0\n\"Min fade time\" -2.0\n\"Max fade time\" 2.500000\n"
                             "\"Influence Player\" 1\n\"Damage\" 0.250000\n}\n";
    // Set before reading, so that the test can tell a kept value from one replaced by a default
    // when the text says nan.
    profile.variables[WindProfile::MIN_VARIANCE] = -0.1f;
    StringFile file(text);
    AsciiSerializer reader(&file, false);
    profile.Serialize(&reader, "Wind 1");
    EXPECT_FLOAT_EQ(profile.variables[WindProfile::BASE_STRENGTH], 0.6f);
    EXPECT_FLOAT_EQ(profile.variables[WindProfile::MIN_VARIANCE], -0.1f);
    EXPECT_FLOAT_EQ(profile.variables[WindProfile::MAX_FADE_TIME], 2.5f);
    EXPECT_FLOAT_EQ(profile.variables[WindProfile::MAX_VARIANCE], 1.0f); // limited as the setters limit
    EXPECT_FLOAT_EQ(profile.variables[WindProfile::MIN_FADE_TIME], 0.0f);
    EXPECT_TRUE(profile.influencePlayer);
    EXPECT_FALSE(profile.damagePlayer);
    EXPECT_FLOAT_EQ(WindProfile::damage, 0.25f); // shared by every profile
    WindProfile::damage = damageBefore;

    // The after-blow profile's own defaults.
    const WindProfile& blow = wind.strongBlowProfile;
    EXPECT_FLOAT_EQ(blow.variables[WindProfile::BASE_STRENGTH], 0.95f);
    EXPECT_FLOAT_EQ(blow.variables[WindProfile::MAX_CHANGE_TIME], 3.0f);
    EXPECT_TRUE(blow.influencePlayer && blow.damagePlayer);
}

// All seven numbers differ and the two flags are opposite, so no two keys can be swapped
// unnoticed. Damage and its frequency are static and have to be restored at the end.
TEST_F(WindTest, EachProfileKeyReadsIntoItsOwnValue)
{
    const float damageBefore = WindProfile::damage;
    const float frequencyBefore = WindProfile::damageFrequency;
    WindProfile profile;
    const std::string text =
        "[WindProfile] \"Wind 2\"\n{\n\"Base Strength\" 0.125\n\"Minimum Variance\" -0.25\n"
        "\"Maximum Variance\" 0.375\n\"Min Time between variance changes\" 1.5\n"
        "\"Max Time between variance changes\" 2.75\n\"Min fade time\" 0.625\n"
        "\"Max fade time\" 3.25\n\"Influence Player\" 0\n\"Damage Player\" 1\n"
        "\"Damage\" 0.0625\n\"Damage frequency\" 4.5\n}\n";
    StringFile file(text);
    AsciiSerializer reader(&file, false);
    profile.Serialize(&reader, "Wind 2");
    const float expected[WindProfile::VARIABLE_COUNT] = {0.125f, -0.25f, 0.375f, 1.5f, 2.75f, 0.625f, 3.25f};
    for (int i = 0; i < WindProfile::VARIABLE_COUNT; ++i)
        EXPECT_FLOAT_EQ(profile.variables[i], expected[i]) << i;
    EXPECT_FALSE(profile.influencePlayer);
    EXPECT_TRUE(profile.damagePlayer);
    EXPECT_FLOAT_EQ(WindProfile::damage, 0.0625f);
    EXPECT_FLOAT_EQ(WindProfile::damageFrequency, 4.5f);
    WindProfile::damage = damageBefore;
    WindProfile::damageFrequency = frequencyBefore;
}

// The wind is first filled with settings, a barrier and a running mechanic, so that the zeros
// after OnLevelExit come from the shut-down and not from a new object.
TEST_F(WindTest, TheBaseStrengthIsLimitedAndAShutDownClearsTheWholeWind)
{
    wind.SetBaseStrength(1.5f);
    EXPECT_FLOAT_EQ(wind.currentProfile.variables[WindProfile::BASE_STRENGTH], 1.0f);
    wind.SetBaseStrength(-0.5f);
    EXPECT_FLOAT_EQ(wind.currentProfile.variables[WindProfile::BASE_STRENGTH], 0.0f);

    wind.SetBaseStrength(0.6f);
    wind.SetWindDirection(Vector2(0.0f, 1.0f));
    wind.currentProfile.influencePlayer = true;
    wind.strongBlowMechanicActive = true;
    wind.strongBlowProfileInUse = true;
    wind.timeTillNextVarianceChange = 2.0f;
    wind.ActivateWindBarrier(true);
    wind.SetWindBarrierVariables(Vector2(1.0f, 0.0f), 0.7f);
    // One frame derives strength, speed and direction from the settings, which gives the shut-down
    // these values to clear as well.
    wind.Update(WIND_STEP);
    wind.OnLevelExit();
    EXPECT_FLOAT_EQ(wind.currentProfile.variables[WindProfile::BASE_STRENGTH], 0.0f);
    EXPECT_FALSE(wind.currentProfile.influencePlayer);
    EXPECT_FALSE(wind.strongBlowMechanicActive);
    EXPECT_FALSE(wind.strongBlowProfileInUse);
    EXPECT_FLOAT_EQ(wind.timeTillNextVarianceChange, 0.0f);
    EXPECT_FALSE(wind.windBarrierActive);
    EXPECT_FALSE(wind.windBarrierDamages);
    EXPECT_FLOAT_EQ(wind.windBarrierStrength, 0.0f);
    EXPECT_EQ(wind.windBarrierDirectionAsVector3, Vector3::ZERO);
    EXPECT_FLOAT_EQ(wind.currentWindStrength, 0.0f);
    EXPECT_EQ(wind.windSpeedVector, Vector2(0.0f, 0.0f));
    EXPECT_EQ(wind.windDirectionAsVector3, Vector3::ZERO);
    EXPECT_FLOAT_EQ(wind.sinFader.GetValue(), 0.0f);
    EXPECT_FLOAT_EQ(wind.vignetteFader.GetValue(), 0.0f);
}

// Init makes the wind and its profiles findable by name in the Global cast. The faders are set
// above 0 beforehand, so that their 0 afterwards is Init's doing.
TEST_F(WindTest, InitJoinsTheGlobalCastUnderItsNamesAndStartsCalm)
{
    CastManager& casts = CastManager::Instance();
    Cast* cast = casts.GetCast(String("Global"));
    // Another test may already have made the Global cast. Only a cast created here is destroyed at
    // the end; otherwise just the added members are taken out.
    const bool made = cast == nullptr;
    if (made)
        cast = casts.CreateCast(String("Global"), String(""), Cast::GROUP_PERSISTENT);
    wind.vignetteFader.SetFade(0.5f);
    wind.sinFader.SetFade(0.3f);
    wind.Init();
    EXPECT_TRUE(wind.isInitialized);
    EXPECT_EQ(wind.vignetteFader.GetValue(), 0.0f);
    EXPECT_EQ(wind.sinFader.GetValue(), 0.0f);
    // The names have two parts, group and member. The after-blow profile is listed apart because
    // it is not one of the indexed profiles that the loop below adds.
    std::vector<std::pair<std::string, Object*>> members = {
        {"WindProfiles|After Blow", &wind.strongBlowProfile}, {"WindSystem|WindSystem", &wind}};
    for (int i = 0; i < WindSystem::PROFILE_COUNT; ++i)
        members.emplace_back(std::string("WindProfiles|") + WindSystem::windProfileNames[i],
                             wind.GetProfile(i));
    for (const auto& [name, object] : members)
    {
        CastMember* member = cast->FindMember(name.c_str(), 0);
        ASSERT_NE(member, nullptr) << name;
        EXPECT_EQ(member->object, object) << name;
    }
    // The cast holds pointers into the fixture's wind, which ends with this test, so they must be
    // removed before the cast is used again.
    for (const auto& member : members)
        cast->RemoveMember(member.second);
    if (made)
        casts.DestroyCast(String("Global"));
}

// A profile is written as a binary record under its cast name and read back through a cast that
// holds the stored profiles. The name alone connects the record with the profile it fills.
TEST_F(WindTest, BinarySettingsFillTheStoredProfilesByName)
{
    Cast cast(String("Global"), String(""), Cast::GROUP_PERSISTENT);
    WindProfile source;
    SetProfile(source, {0.85f, 0.0f, 0.1f, 1.0f, 2.0f, 0.5f, 1.0f}, true, false);
    BnsWriter writer;
    writer.AddRecord(&source, "WindProfile", "WindProfiles|Moving Wind", false);
    const std::vector<unsigned char> bytes = writer.Finish();

    EXPECT_EQ(WindSystem::FindProfile("Moving Wind"), WindSystem::PROFILE_MOVING_WIND);
    // The after-blow profile has a name in the cast but no index, so the search gives -1. An index
    // outside the stored profiles gives null.
    EXPECT_EQ(WindSystem::FindProfile("After Blow"), -1);
    EXPECT_EQ(wind.GetProfile(5), nullptr);
    // Joined by hand here: the cast of this test is not the manager's.
    for (int i = 0; i < WindSystem::PROFILE_COUNT; ++i)
        cast.AddMember(wind.GetProfile(i),
                       (std::string("WindProfiles|") + WindSystem::windProfileNames[i]).c_str(), false, false);
    ASSERT_TRUE(BinarySerializer::ParseBuffer(bytes.data(), static_cast<int>(bytes.size()), "wind.bns", &cast,
                                              nullptr));
    const WindProfile& moving = *wind.GetProfile(WindSystem::PROFILE_MOVING_WIND);
    EXPECT_FLOAT_EQ(moving.variables[WindProfile::BASE_STRENGTH], 0.85f);
    EXPECT_TRUE(moving.influencePlayer);
    // The profiles are parts of the fixture's wind and not the cast's property, so the cast has to
    // let go of them before it ends.
    cast.Clear(false);
}

// ---- The strong-wind sound ----------------------------------------------------------

class WindSoundTest : public SoundTest::AmbienceEngineTest
{
protected:
    void TearDown() override
    {
        wind.OnLevelExit();
        delete Player::singletonPointer;
        SoundTest::AmbienceEngineTest::TearDown();
    }
    // The wind comes first, so the volumes and factors it sets are in place when the ambience runs
    // the same frame.
    void WindFrame(float dt = WIND_STEP)
    {
        wind.Update(dt);
        Frame(dt);
    }
    static constexpr const char* EVENT = "ZAV_01/streams/strongwind";

    WindSystem wind;
};

// The sound needs no profile flag, only the strength: nothing is created at 0.7999, and at 0.8 it
// plays. The limit is the one from which the wind can push the player.
TEST_F(WindSoundTest, TheStrongWindSoundStartsAtExactlyTheInfluenceStrength)
{
    wind.SetBaseStrength(0.7999f);
    WindFrame();
    EXPECT_EQ(wind.strongWindSound, nullptr);
    EXPECT_EQ(Live(EVENT), 0);
    wind.SetBaseStrength(0.8f);
    WindFrame();
    ASSERT_NE(wind.strongWindSound, nullptr);
    EXPECT_TRUE(wind.strongWindSound->IsPlaying());
    // Two seconds at the same strength must keep the one sound going and not start another in each
    // frame.
    for (int i = 0; i < 16; ++i)
        WindFrame();
    EXPECT_EQ(Sounding(EVENT), 1);

    // Below it the sound fades out and the ambience comes back.
    AmbiencePlayer::Instance().windVolumeFactor.SetFade(0.25f);
    wind.SetBaseStrength(0.5f);
    WindFrame();
    EXPECT_FLOAT_EQ(AmbiencePlayer::Instance().windVolumeFactor.GetRequestedValue(), 1.0f);
    // Three seconds give the fade-out time to finish. The sound object itself may remain until the
    // level ends, which is why the pointer is checked only after OnLevelExit.
    for (int i = 0; i < 24; ++i)
        WindFrame();
    EXPECT_EQ(Sounding(EVENT), 0);
    wind.OnLevelExit();
    EXPECT_EQ(wind.strongWindSound, nullptr);
}

// The first five seconds bring the sound to its full volume. It is then lowered from outside, and
// the wind must raise it gradually and not jump.
TEST_F(WindSoundTest, ALoweredSoundRampsBackToFullOverASecond)
{
    wind.SetBaseStrength(1.0f);
    for (int i = 0; i < 40; ++i)
        WindFrame();
    ASSERT_NE(wind.strongWindSound, nullptr);
    wind.strongWindSound->SetVolume(0.5f);
    WindFrame(); // the ramp starts over from there
    // Up by a half per second, an eighth of a second a frame.
    const float ramp[] = {0.5f, 0.5625f, 0.625f, 0.6875f};
    // Half the volume is missing and is made up over one second, so each frame adds 0.5 * 0.125 =
    // 0.0625. The first frame checked still shows the starting volume.
    for (float expected : ramp)
    {
        WindFrame();
        EXPECT_NEAR(wind.strongWindSound->volume, expected, 1e-4f);
    }
}

// Protection is counted, as zones can overlap: after two entries and one leave the player is still
// protected. Both the drop to 0.3 and the return to full volume take a single frame, unlike the
// ramp in the test before.
TEST_F(WindSoundTest, ProtectionCapsTheSoundAtThreeTenthsAndLeavingJumpsBackToFull)
{
    Player* player = Player::CreatePlayer();
    wind.currentProfile.influencePlayer = true;
    wind.SetBaseStrength(1.0f);
    for (int i = 0; i < 40; ++i)
        WindFrame();
    ASSERT_NE(wind.strongWindSound, nullptr);
    EXPECT_NEAR(wind.strongWindSound->volume, 1.0f, 0.01f);
    // Full wind: the ambience goes down to 1 - x (x = 0.9).
    EXPECT_NEAR(AmbiencePlayer::Instance().windVolumeFactor.GetValue(), 0.1f, 1e-6f);

    player->EnterWindProtection();
    player->EnterWindProtection();
    player->LeaveWindProtection();
    WindFrame();
    EXPECT_FLOAT_EQ(wind.strongWindSound->volume, 0.3f);
    EXPECT_TRUE(wind.playerWasInProtection);
    // One entry is left, so the first call ends the protection. The second is one too many, and
    // the count must stay at 0, or the next entry would not protect.
    player->LeaveWindProtection();
    player->LeaveWindProtection(); // never below 0
    EXPECT_FALSE(player->IsProtectedFromWind());
    WindFrame();
    EXPECT_FLOAT_EQ(wind.strongWindSound->volume, 1.0f);
    EXPECT_FALSE(wind.playerWasInProtection);
}

// The given volume is limited to 1 and then serves as the upper bound of the sound. With the flag
// set, full wind leaves the ambience at 1.0, where it would otherwise go down to 0.1.
TEST_F(WindSoundTest, KeepingTheAmbienceCapsTheSoundAtItsOwnVolume)
{
    wind.SetDontChangeAmbience(true, 1.5f);
    EXPECT_FLOAT_EQ(wind.dynamicWindSoundVolume, 1.0f);
    wind.SetDontChangeAmbience(true, 0.6f);
    wind.SetBaseStrength(1.0f);
    for (int i = 0; i < 16; ++i)
        WindFrame();
    ASSERT_NE(wind.strongWindSound, nullptr);
    EXPECT_FLOAT_EQ(wind.strongWindSound->volume, 0.6f);
    EXPECT_FLOAT_EQ(AmbiencePlayer::Instance().windVolumeFactor.GetValue(), 1.0f);
    // The setting belongs to the level, so leaving the level has to clear it.
    wind.OnLevelExit();
    EXPECT_FALSE(wind.dontChangeAbmience);
}

} // namespace
