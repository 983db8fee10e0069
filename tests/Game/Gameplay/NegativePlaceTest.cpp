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
#include "tests/Game/Enemy/EnemyTestSupport.h"
#include "tests/Game/Player/PlayerFixture.h"
#include "tests/Library/Main/SerializationFixtures.h"

#include <string>

namespace
{

using SerializationTest::StringFile;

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
    static void EndFlash()
    {
        for (int state = 0; state < 3; ++state)
            ScreenFader::Instance().Update(10.0f);
    }
    // Steps exact in binary, so that timers end on a step.
    void Run(float seconds, float dt = 0.125f)
    {
        for (float t = 0.0f; t < seconds - 1e-4f; t += dt)
            place.Update(dt);
    }

    NegativePlace place;
    SphereEnemy nearEnemy;
};

TEST_F(NegativePlaceTest, EnemiesNearTheCameraRaiseTheTotalByTheirDistance)
{
    const struct
    {
        float distance, total;
    } cases[] = {{1.5f, 1.0f}, {3.5f, 0.5f}, {5.0f, 0.0f}, {8.0f, 0.0f}};
    EnemyManager::Instance().activeEnemies = {&nearEnemy};
    for (const auto& c : cases)
    {
        place.Reset();
        nearEnemy.SetPosition(Vector3(c.distance, 7.0f, 0.0f)); // height does not count
        Run(0.625f); // the fade starts in the first frame's update
        EXPECT_NEAR(place.GetTotalIntensity(), c.total, 1e-4f) << c.distance;
        EXPECT_NEAR(AmbiencePlayer::Instance().negativePlaceVolumeFader.GetRequestedValue(), c.total * 0.25f, 1e-4f)
            << c.distance;
    }
    EXPECT_FALSE(place.isShadowRift);
}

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
    Run(1.125f);
    EXPECT_FALSE(place.isActive);
    EXPECT_FLOAT_EQ(place.activeTime, 0.0f);
}

TEST_F(NegativePlaceTest, ASecondRiftNeitherFlashesNorPausesTheWindAndTheEndResumesIt)
{
    WindSystem& wind = WindSystem::Instance();
    place.EnterShadowRift(1.0f, 0.5f);
    EXPECT_EQ(ScreenFader::Instance().GetFlashState(), FullScreenFader::FLASH_FADEIN);
    EXPECT_TRUE(wind.isPaused);
    EndFlash();
    wind.ResumeWind();
    place.EnterShadowRift(0.8f, 0.5f);
    EXPECT_EQ(ScreenFader::Instance().GetFlashState(), FullScreenFader::FLASH_NONE);
    EXPECT_FALSE(wind.isPaused);
    Run(0.5f);
    EXPECT_NEAR(place.intensity.GetValue(), 0.8f, 1e-4f) << "only the intensity changes";
    EXPECT_NEAR(VisualFxSensing::Instance().shadowSnowMinimum, 0.8f, 1e-4f);

    wind.PauseWind(0.0f);
    place.SetIntensity(0.0f, 0.0f);
    Run(0.125f);
    EXPECT_TRUE(place.isShadowRift) << "the frame that finds the total at 0 ends the effect";
    Run(0.125f);
    EXPECT_FALSE(place.isShadowRift);
    EXPECT_FALSE(wind.isPaused) << "leaving the rift resumes the wind";
    EXPECT_FLOAT_EQ(VisualFxSensing::Instance().shadowSnowMinimum, 0.0f);
}

TEST_F(NegativePlaceTest, ARiftHurtsAWalkingPlayerEvery15SecondsOnlyFromItsBase)
{
    player->currentLife = 1.0f;
    place.EnterShadowRift(1.0f, 0.0f);
    Run(1.5f);
    EXPECT_FLOAT_EQ(player->currentLife, 1.0f);
    Run(0.125f);
    EXPECT_NEAR(player->currentLife, 1.0f - 0.015f, 1e-5f) << "walking";
    Run(1.5f);
    EXPECT_NEAR(player->currentLife, 1.0f - 0.03f, 1e-5f);

    for (PlayerStateMachine::State busy : {PlayerStateMachine::STATE_AIMING, PlayerStateMachine::STATE_MELEE})
    {
        player->stateMachine->currentState = busy;
        const float life = player->currentLife;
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
    EXPECT_TRUE(place.isActive);
    EXPECT_FLOAT_EQ(player->currentLife, life);
}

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
