// The summit boss as heard on the arena's sound project: the strafe loop of
// stage 2 heard far, the scream from the edge of hearing, the hurt voice
// and the recovery.
#include "Game/Character/CharacterSoundController.h"
#include "Library/Sound/SoundEngine.h"
#include "Library/Sound/SoundEvent.h"
#include "tests/Game/Enemy/SummitArena.h"

#include <gtest/gtest.h>

namespace
{
class SummitBossSoundTest : public SummitArena
{
protected:
    void SetUp() override
    {
        StartSummitSounds();
        boss = SpawnBoss(Vector3(0.0f, 3.0f, 10.0f), false);
        ASSERT_NE(boss->soundController, nullptr);
        boss->soundController->Activate();
    }
    void Frame()
    {
        boss->soundController->Update(DT);
        SoundTest::SoundFrame(DT);
    }
    static std::vector<SoundKitInstance> Playing(int id) { return Arena::Sounds::Playing("SummitBoss", id); }

    RecordingSummitBoss* boss = nullptr;
};

TEST_F(SummitBossSoundTest, Stage2StartsTheStrafeLoopHeardAHundredAwayAndWokenAt130)
{
    boss->SetStage(2);
    Frame();
    const std::vector<SoundKitInstance> strafe = Playing(SummitBoss::SOUND_STRAFE);
    ASSERT_EQ(strafe.size(), 1u);
    EXPECT_FLOAT_EQ(strafe[0].maxDistance, 100.0f);
    SoundEvent* event = boss->soundController->GetSoundEvent(SummitBoss::SOUND_STRAFE);
    ASSERT_NE(event, nullptr);
    EXPECT_FLOAT_EQ(event->activateDistance, 130.0f);
    // It follows the boss.
    boss->SetPosition(Vector3(4.0f, 3.0f, 10.0f));
    BossFrame(boss);
    Frame();
    EXPECT_NEAR(Playing(SummitBoss::SOUND_STRAFE)[0].position.x, 4.0f, 1e-4f);
}

TEST_F(SummitBossSoundTest, AFarScreamSoundsThirtyFromTheListenerTowardsTheBoss)
{
    SoundEngine::Instance().listenerPosition = Vector3::ZERO;
    boss->SetPosition(Vector3(0.0f, 0.0f, 100.0f));
    boss->OnScriptMessage(String("scream"));
    const SoundEvent* scream = boss->soundController->GetSoundEvent(SummitBoss::SOUND_SCREAM);
    ASSERT_NE(scream, nullptr);
    EXPECT_NEAR(scream->position.z, 30.0f, 1e-3f);
    EXPECT_NEAR(scream->position.x, 0.0f, 1e-3f);
    EXPECT_EQ(boss->GetPosition(), Vector3(0.0f, 0.0f, 100.0f)) << "put back";
}

TEST_F(SummitBossSoundTest, AHitInStage2SoundsHurtAndTheRecoveryItsStop)
{
    boss->SetStage(2);
    boss->Hit(0.1f, 0.1f, boss->GetPosition(), GhostEntity::HITTYPE_RANGED, 0.0f, false);
    Frame();
    EXPECT_EQ(Playing(SummitBoss::SOUND_HURT).size(), 1u);
    boss->SetStage(4);
    boss->AdvanceBossState();
    Frame();
    EXPECT_EQ(Playing(SummitBoss::SOUND_RECOVER_STOP).size(), 1u);
}
} // namespace
