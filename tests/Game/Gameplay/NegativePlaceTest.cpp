// The shadow-rift place: enemies near the camera raise the total, the
// scripted base fades in and out, a rift flashes and pauses the wind once,
// hurts a walking player at its interval only from the scripted base, feeds
// the ambience and the sensing view, resumes the wind when it ends, and
// keeps its state in the save data.
#include "Game/Gameplay/NegativePlace.h"
#include "Game/Gameplay/WindSystem.h"
#include "Game/VisualFx/ScreenFader.h"
#include "Game/VisualFx/VisualFxSensing.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Sound/MusicPlayer.h"
#include "tests/Game/Enemy/EnemyTestSupport.h"
#include "tests/Game/Player/PlayerFixture.h"
#include "tests/Library/Main/SerializationFixtures.h"

#include <string>

namespace
{

using SerializationTest::StringFile;

// The wind, the ambience, the sensing view and the screen fader are singletons that live on from
// one test to the next, so the fixture puts them back to neutral both before and after each test.
// The place itself is an own object, and the tests read and set its members directly.
class NegativePlaceTest : public PlayerTest
{
protected:
    NegativePlaceTest()
    {
        place.Reset();
        WindSystem::Instance().ResumeWind();
        AmbiencePlayer::Instance().negativePlaceVolumeFader.SetFade(0.0f);
        EndFlash();
    }
    ~NegativePlaceTest() override
    {
        WindSystem::Instance().ResumeWind();
        AmbiencePlayer::Instance().negativePlaceVolumeFader.SetFade(0.0f);
        VisualFxSensing& sensing = VisualFxSensing::Instance();
        sensing.noiseMinimum = sensing.vignetteMinimum = sensing.desaturationMinimum = 0.0f;
        sensing.ghostEffectMinimum = sensing.shadowSnowMinimum = 0.0f;
        sensing.desaturationTint = Color::WHITE;
        EndFlash();
    }
    // Three long steps are enough to bring a running flash to its end: the second-rift test calls
    // this and can then tell from FLASH_NONE that no new flash was started.
    static void EndFlash()
    {
        for (int state = 0; state < 3; ++state)
            ScreenFader::Instance().Update(10.0f);
    }
    // Steps exact in binary, so that timers end on a step.
    void Run(float seconds, float dt = 0.125f)
    {
        // The small margin keeps a rounding error in t from adding a frame. Run(0.625f) therefore
        // makes exactly five updates of 0.125 s.
        for (float t = 0.0f; t < seconds - 1e-4f; t += dt)
            place.Update(dt);
    }

    NegativePlace place;
    SphereEnemy nearEnemy;
};

// One enemy alone supplies the total here, with no scripted base. At 1.5 units it counts in full,
// at 3.5 by half, and from 5 units outward not at all.
TEST_F(NegativePlaceTest, EnemiesNearTheCameraRaiseTheTotalByTheirDistance)
{
    const struct
    {
        float distance, total;
    } cases[] = {{1.5f, 1.0f}, {3.5f, 0.5f}, {5.0f, 0.0f}, {8.0f, 0.0f}};
    EnemyManager::Instance().activeEnemies = {&nearEnemy};
    for (const auto& c : cases)
    {
        // Without the reset the enemy fade of the case before would still be running, and the next
        // distance would be measured on top of it.
        place.Reset();
        nearEnemy.SetPosition(Vector3(c.distance, 7.0f, 0.0f)); // height does not count
        Run(0.625f); // the fade starts in the first frame's update
        EXPECT_NEAR(place.GetTotalIntensity(), c.total, 1e-4f) << c.distance;
        // The requested value is read because nothing here updates the ambience player, so its
        // fader would not have moved yet. The ambience gets a quarter of the total: 0.5 asks for
        // 0.125.
        EXPECT_NEAR(AmbiencePlayer::Instance().negativePlaceVolumeFader.GetRequestedValue(), c.total * 0.25f, 1e-4f)
            << c.distance;
    }
    // Enemies raise the intensity, but only a call to EnterShadowRift makes the place a rift.
    EXPECT_FALSE(place.isShadowRift);
}

// The base fades linearly: 0.5 over 2 s stands at 0.25 after one second. The same holds on the way
// out, so the place is still active one second into the fade to 0.
TEST_F(NegativePlaceTest, TheScriptedBaseIsActiveAtOnceFadesInAndTurnsOffWhenTheTotalIsZero)
{
    place.SetIntensity(0.5f, 2.0f);
    EXPECT_TRUE(place.isActive) << "in the same frame";
    Run(1.0f);
    EXPECT_NEAR(place.intensity.GetValue(), 0.25f, 1e-4f);
    Run(1.0f);
    EXPECT_NEAR(place.intensity.GetValue(), 0.5f, 1e-4f);
    EXPECT_NEAR(VisualFxSensing::Instance().desaturationMinimum, 0.5f * place.maxDesaturation, 1e-4f);
    place.SetIntensity(0.0f, 2.0f);
    Run(1.0f);
    EXPECT_TRUE(place.isActive);
    // One second completes the fade. The extra frame is needed because the total is first found at
    // 0 in one update and the place is switched off in the following one.
    Run(1.125f);
    EXPECT_FALSE(place.isActive);
    EXPECT_FLOAT_EQ(place.activeTime, 0.0f);
}

// Entering a rift while already in one must change only the intensity. Leaving it has to undo what
// the first entry did to the wind and the sensing view.
TEST_F(NegativePlaceTest, ASecondRiftNeitherFlashesNorPausesTheWindAndTheEndResumesIt)
{
    WindSystem& wind = WindSystem::Instance();
    place.EnterShadowRift(1.0f, 0.5f);
    EXPECT_EQ(ScreenFader::Instance().GetFlashState(), FullScreenFader::FLASH_FADEIN);
    EXPECT_TRUE(wind.isPaused);
    // The flash and the pause of the first entry are cleared away by hand, so that whatever shows
    // after the second call can only come from that call.
    EndFlash();
    wind.ResumeWind();
    place.EnterShadowRift(0.8f, 0.5f);
    EXPECT_EQ(ScreenFader::Instance().GetFlashState(), FullScreenFader::FLASH_NONE);
    EXPECT_FALSE(wind.isPaused);
    Run(0.5f);
    EXPECT_NEAR(place.intensity.GetValue(), 0.8f, 1e-4f) << "only the intensity changes";
    EXPECT_NEAR(VisualFxSensing::Instance().shadowSnowMinimum, 0.8f, 1e-4f);

    // The wind was resumed by hand above, so it has to be paused again for the end of the rift to
    // have something to resume.
    wind.PauseWind(0.0f);
    place.SetIntensity(0.0f, 0.0f);
    Run(0.125f);
    EXPECT_TRUE(place.isShadowRift) << "the frame that finds the total at 0 ends the effect";
    Run(0.125f);
    EXPECT_FALSE(place.isShadowRift);
    EXPECT_FALSE(wind.isPaused) << "leaving the rift resumes the wind";
    EXPECT_FLOAT_EQ(VisualFxSensing::Instance().shadowSnowMinimum, 0.0f);
}

// With the default settings a hit costs 0.015 of life and falls due once more than 1.5 s have
// passed. The rift is entered at full strength over no time, so the first hit is not weakened by a
// fade.
TEST_F(NegativePlaceTest, ARiftHurtsAWalkingPlayerEvery15SecondsOnlyFromItsBase)
{
    player->currentLife = 1.0f;
    place.EnterShadowRift(1.0f, 0.0f);
    Run(1.5f);
    EXPECT_FLOAT_EQ(player->currentLife, 1.0f);
    Run(0.125f);
    EXPECT_NEAR(player->currentLife, 1.0f - 0.015f, 1e-5f) << "walking";
    // The first hit came in the 13th frame and the second must come by the 25th. The part of a
    // frame by which the first interval was overrun must not delay the next hit.
    Run(1.5f);
    EXPECT_NEAR(player->currentLife, 1.0f - 0.03f, 1e-5f);

    for (PlayerStateMachine::State busy : {PlayerStateMachine::STATE_AIMING, PlayerStateMachine::STATE_MELEE})
    {
        player->stateMachine->currentState = busy;
        const float life = player->currentLife;
        // Three seconds are two whole damage intervals, so a hit that ignored the player's state
        // would show in the life.
        Run(3.0f);
        EXPECT_FLOAT_EQ(player->currentLife, life) << PlayerStateMachine::GetStateName(busy);
    }
    player->stateMachine->currentState = PlayerStateMachine::STATE_MOVEMENT;

    // Enemies alone make a rift no stronger than its base.
    place.Reset();
    place.EnterShadowRift(0.0f, 0.0f);
    EnemyManager::Instance().activeEnemies = {&nearEnemy};
    const float life = player->currentLife;
    Run(3.0f);
    // Shows that the place really was in force during the run. The life stays the same because the
    // damage is scaled by the scripted base, which is 0 here, and not by the total.
    EXPECT_TRUE(place.isActive);
    EXPECT_FLOAT_EQ(player->currentLife, life);
}

// The maxima all differ, so a minimum scaled by another effect's maximum would give a wrong
// number. The same intensity is then tried as a rift, which adds the ghost effect, the snow and
// the tint.
TEST_F(NegativePlaceTest, TheTotalSetsEachSensingMinimumByItsOwnMaximumAndARiftTintsTheDesaturation)
{
    place.maxNoiseIntensity = 0.3f;
    place.maxVignetteIntensity = 0.7f;
    place.maxDesaturation = 0.45f;
    place.shadowRiftTint = Color(0.2f, 0.6f, 1.0f, 1.0f);
    VisualFxSensing& sensing = VisualFxSensing::Instance();
    // Any value above 0 will do. It lets the test see that an active place sets the time back to 0
    // in its update.
    player->timeSinceLastDamage = 5.0f;
    place.SetIntensity(0.8f, 0.0f);
    Run(0.25f);
    EXPECT_NEAR(sensing.noiseMinimum, 0.8f * 0.3f, 1e-5f);
    EXPECT_NEAR(sensing.vignetteMinimum, 0.8f * 0.7f, 1e-5f);
    EXPECT_NEAR(sensing.desaturationMinimum, 0.8f * 0.45f, 1e-5f);
    EXPECT_EQ(sensing.ghostEffectMinimum, 0.0f) << "outside a rift";
    EXPECT_EQ(sensing.desaturationTint, Color::WHITE);
    EXPECT_EQ(sensing.shadowSnowMinimum, 0.0f);
    EXPECT_EQ(player->timeSinceLastDamage, 0.0f) << "no healing while it weighs on the player";
    EXPECT_NEAR(place.activeTime, 0.25f, 1e-6f) << "active from the call on";

    place.EnterShadowRift(0.8f, 0.0f);
    Run(0.125f);
    EXPECT_NEAR(sensing.ghostEffectMinimum, 0.8f, 1e-5f);
    // The tint is mixed with white by the total: 0.8 of the tint's red plus the remaining 0.2 of
    // white gives 0.2 * 0.8 + 0.2 = 0.36.
    EXPECT_NEAR(sensing.desaturationTint.red, 0.2f * 0.8f + 0.2f, 1e-5f);
    EXPECT_NEAR(sensing.desaturationTint.green, 0.6f * 0.8f + 0.2f, 1e-5f);
    EXPECT_NEAR(sensing.desaturationTint.blue, 1.0f, 1e-5f);
    EXPECT_NEAR(sensing.shadowSnowMinimum, 0.8f, 1e-5f);
    // Turning a place that is already active into a rift does not restart its time: 0.25 s from
    // before plus one frame of 0.125 s.
    EXPECT_NEAR(place.activeTime, 0.375f, 1e-6f);
}

// State, enabled and visible must all allow the hit. The last two cases use the movement state,
// which is hurt otherwise, so that only the one flag can be what prevents it.
TEST_F(NegativePlaceTest, ARiftHurtsInTheHitMovementContextActionAndWindStatesOfAnEnabledVisiblePlayerOnly)
{
    struct Case
    {
        PlayerStateMachine::State state;
        bool enabled;
        bool visible;
        bool hurt;
    };
    const Case cases[] = {
        {PlayerStateMachine::STATE_HIT, true, true, true},
        {PlayerStateMachine::STATE_MOVEMENT, true, true, true},
        {PlayerStateMachine::STATE_CONTEXTACTION, true, true, true},
        {PlayerStateMachine::STATE_WIND_AFFECTION, true, true, true},
        {PlayerStateMachine::STATE_AIMING, true, true, false},
        {PlayerStateMachine::STATE_MOVEMENT, false, true, false},
        {PlayerStateMachine::STATE_MOVEMENT, true, false, false},
    };
    for (const Case& c : cases)
    {
        place.Reset();
        place.maxDamage = 0.04f;
        place.damageTime = 0.5f;
        player->currentLife = 1.0f;
        player->SetEnabled(c.enabled);
        player->SetVisible(c.visible);
        player->stateMachine->currentState = c.state;
        place.EnterShadowRift(0.75f, 0.0f);
        // Four frames bring the timer to exactly 0.5 s, the damage time. The comparison is strict,
        // so the hit comes only with the fifth frame.
        Run(0.5f);
        EXPECT_FLOAT_EQ(player->currentLife, 1.0f) << c.state << " not before the damage time is exceeded";
        Run(0.125f);
        // The hit is the maximum damage times the base: 0.04 * 0.75 = 0.03, which leaves 0.97 of
        // the life.
        EXPECT_NEAR(player->currentLife, c.hurt ? 1.0f - 0.04f * 0.75f : 1.0f, 1e-5f)
            << c.state << " " << c.enabled << c.visible;
        // The rift is ended and one frame runs without it before the next case enters a rift of
        // its own.
        place.Reset();
        Run(0.125f);
    }
    // The last case leaves the player invisible, so the flags and the state are put back by hand.
    player->SetEnabled(true);
    player->SetVisible(true);
    player->stateMachine->currentState = PlayerStateMachine::STATE_MOVEMENT;
}

// The limit applies both to what a script asks for and to the sum. The base of 0.75 and an enemy
// at 1.5 units, worth 1.0 on its own, would add up to 1.75 but give 1.
TEST_F(NegativePlaceTest, EveryIntensityIsHeldWithinZeroAndOneAndAResetClearsAllThree)
{
    place.SetIntensity(1.5f, 0.0f);
    EXPECT_FLOAT_EQ(place.intensity.GetValue(), 1.0f);
    place.SetIntensity(0.75f, 0.0f);
    nearEnemy.SetPosition(Vector3(1.5f, 0.0f, 0.0f));
    EnemyManager::Instance().activeEnemies = {&nearEnemy};
    Run(0.625f);
    EXPECT_FLOAT_EQ(place.GetTotalIntensity(), 1.0f) << "base and enemies together";
    EXPECT_FLOAT_EQ(VisualFxSensing::Instance().noiseMinimum, place.maxNoiseIntensity);
    EnemyManager::Instance().activeEnemies.clear();

    // No enemy in this test raises the penetration part, so it is set directly to give the reset
    // something to clear.
    place.enemyPenetrationAdditionalIntensity.SetFade(0.7f);
    place.isShadowRift = true;
    place.Reset();
    EXPECT_EQ(place.intensity.GetValue(), 0.0f);
    EXPECT_EQ(place.enemyAdditionalIntensity.GetValue(), 0.0f);
    EXPECT_EQ(place.enemyPenetrationAdditionalIntensity.GetValue(), 0.0f);
    EXPECT_EQ(place.GetTotalIntensity(), 0.0f);
    EXPECT_FALSE(place.isShadowRift);
    place.SetIntensity(-0.5f, 0.0f);
    Run(0.125f);
    EXPECT_FALSE(place.isActive);
}

// The music factor is asked for 0 as soon as the total is above 0, however small, and for 1 in the
// very frame in which the total is back at 0.
TEST_F(NegativePlaceTest, TheMusicGivesWayWhileTheTotalIsAboveZero)
{
    MusicPlayer& music = MusicPlayer::Instance();
    place.Update(0.125f);
    EXPECT_EQ(music.negativePlaceFactor.GetRequestedValue(), 1.0f);
    place.SetIntensity(0.25f, 0.0f);
    place.Update(0.125f);
    EXPECT_EQ(music.negativePlaceFactor.GetRequestedValue(), 0.0f);
    place.SetIntensity(0.0f, 0.0f);
    place.Update(0.125f);
    EXPECT_EQ(music.negativePlaceFactor.GetRequestedValue(), 1.0f);
    // The music player is shared with other tests, and the fixture does not restore this factor.
    music.negativePlaceFactor.SetFade(1.0f);
}

TEST_F(NegativePlaceTest, EnteringARiftPausesTheWindOverItsSeconds)
{
    WindSystem& wind = WindSystem::Instance();
    wind.SetBaseStrength(0.6f);
    wind.sinFader.SetFade(0.0f);
    place.EnterShadowRift(0.4f, 2.0f);
    wind.sinFader.Update(1.0f);
    // Halfway through the 2 s the bounds are kept wide, so the test does not depend on the exact
    // shape of the fade.
    EXPECT_GT(wind.sinFader.GetValue(), -0.5f) << "still on its way down";
    EXPECT_LT(wind.sinFader.GetValue(), -0.1f);
    wind.sinFader.Update(1.25f);
    EXPECT_NEAR(wind.sinFader.GetValue(), -0.6f, 1e-4f) << "the base strength taken away";
    wind.SetBaseStrength(0.0f);
    wind.sinFader.SetFade(0.0f);
}

// The life of 0.01 is less than one hit of 0.015, so the hit has to stop at 0 and end the player's
// life. The damage view gets five times the hit: 0.075.
TEST_F(NegativePlaceTest, ARiftsDamageShowsTheHitAndCanKillAndNoPlayerTakesNone)
{
    player->currentLife = 0.01f;
    VisualFxSensing::Instance().damageIntensity = 0.0f;
    place.EnterShadowRift(1.0f, 0.0f);
    Run(1.625f);
    EXPECT_FLOAT_EQ(player->currentLife, 0.0f);
    EXPECT_FALSE(player->isAlive);
    EXPECT_NEAR(VisualFxSensing::Instance().damageIntensity, 5.0f * 0.015f, 1e-5f);
    VisualFxSensing::Instance().damageIntensity = 0.0f;
    player->isAlive = true;
    player->currentLife = 1.0f;

    Player* kept = Player::singletonPointer;
    // The rift is still running, and 3 s cover two hits. The update has to cope with a null
    // player. The pointer is put back before the check, so that the teardown finds the player
    // again.
    Player::singletonPointer = nullptr;
    Run(3.0f);
    Player::singletonPointer = kept;
    EXPECT_FLOAT_EQ(player->currentLife, 1.0f);
}

// Each number differs from the others within its section, so a key read into a neighbouring member
// is noticed. The flash settings sit in a section of their own inside the rift section.
TEST_F(NegativePlaceTest, EachSettingsKeyReadsIntoItsOwnMember)
{
    StringFile file("[NegativePlace] \"NegativePlaces\"\n{\n"
                    "[General] \"Unknown\"\n{\n\"CameraTilt\" 0.125\n\"Noise Intensity\" 0.375\n"
                    "\"Vignette Intensity\" 0.625\n\"Max Desaturation\" 0.875\n}\n"
                    "[ShadowRift] \"Unknown\"\n{\n[Flash] \"Unknown\"\n{\n\"Color\" 0.25 0.5 0.75 0.5\n"
                    "\"Fade In Time\" 0.2\n\"Stay Time\" 0.3\n\"Fade Out Time\" 0.4\n}\n"
                    "\"Color Tint\" 0.1 0.2 0.3 0.9\n\"Damage\" 0.06\n\"Damage Time\" 2.5\n}\n}\n");
    AsciiSerializer reader(&file, false);
    NegativePlace read;
    read.Serialize(&reader, "NegativePlaces");
    EXPECT_FLOAT_EQ(read.maxCameraTilt, 0.125f);
    EXPECT_FLOAT_EQ(read.maxNoiseIntensity, 0.375f);
    EXPECT_FLOAT_EQ(read.maxVignetteIntensity, 0.625f);
    EXPECT_FLOAT_EQ(read.maxDesaturation, 0.875f);
    EXPECT_EQ(read.flashColor, Color(0.25f, 0.5f, 0.75f, 0.5f));
    EXPECT_FLOAT_EQ(read.flashFadeInTime, 0.2f);
    EXPECT_FLOAT_EQ(read.flashStayTime, 0.3f);
    EXPECT_FLOAT_EQ(read.flashFadeOutTime, 0.4f);
    EXPECT_EQ(read.shadowRiftTint, Color(0.1f, 0.2f, 0.3f, 0.9f));
    EXPECT_FLOAT_EQ(read.maxDamage, 0.06f);
    EXPECT_FLOAT_EQ(read.damageTime, 2.5f);

    // The entry flash is the one the settings give: up to the colour's
    // alpha over the fade-in time.
    read.EnterShadowRift(1.0f, 0.0f);
    ScreenFader& fader = ScreenFader::Instance();
    // Half of the 0.2 s fade-in gives half of the colour's alpha: 0.5 * 0.5 = 0.25. The next 0.15
    // s carry the flash past the fade-in and into its stay time.
    fader.Update(0.1f);
    EXPECT_NEAR(fader.GetFlashOpacity(), 0.25f, 1e-5f);
    fader.Update(0.15f);
    EXPECT_EQ(fader.GetFlashState(), FullScreenFader::FLASH_STAY);
    WindSystem::Instance().ResumeWind();
}

// The save is taken in the middle of a fade, one second into two. Both the current value and the
// requested 0.6 have to come back, or the loaded place could not go on fading.
TEST_F(NegativePlaceTest, SaveDataKeepsTheBaseTheRiftAndTheActiveTime)
{
    place.EnterShadowRift(0.6f, 2.0f);
    Run(1.0f);
    StringFile file;
    AsciiSerializer writer(&file, true);
    place.SerializeSaveData(&writer, "NegativePlaces");
    for (const char* key : {"Intensity", "IsShadowRift", "ActiveTime"})
        EXPECT_NE(file.text.find(key), std::string::npos) << key << "\n" << file.text;

    NegativePlace loaded;
    // A leftover from before loading. The enemy part is not among the values expected in the save,
    // so it has to go back to 0 when reading starts.
    loaded.enemyAdditionalIntensity.SetFade(0.4f);
    StringFile in(file.text);
    AsciiSerializer reader(&in, false);
    loaded.SerializeSaveData(&reader, "NegativePlaces");
    EXPECT_FLOAT_EQ(loaded.intensity.GetValue(), place.intensity.GetValue());
    EXPECT_FLOAT_EQ(loaded.intensity.GetRequestedValue(), 0.6f);
    EXPECT_TRUE(loaded.isShadowRift);
    EXPECT_FLOAT_EQ(loaded.activeTime, place.activeTime);
    EXPECT_FLOAT_EQ(loaded.enemyAdditionalIntensity.GetValue(), 0.0f) << "reset before reading";
}

} // namespace
