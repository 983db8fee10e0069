// The health shrine: what a press says without a stick or a wound, the
// texts of the burnt stick, the exact share a healing gives, when the prompt
// is offered, the stick in the hand, and a restored shrine's start.
#include "Game/GameElements/HealthShrine.h"
#include "Game/HUD/HudLegend.h"
#include "Library/GameElements/GeParticleSystem.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/Cast.h"
#include "Library/Main/CastManager.h"
#include "Library/Math/Math.h"
#include "Library/Math/Matrix4.h"
#include "tests/Game/GameElements/PickupFixture.h"
#include "tests/Game/GameElements/TriggerTestSupport.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/ReportCapture.h"

#include <cmath>
#include <string>

namespace
{

// A model that records its draws.
class DrawnShrinePart : public GrannyModel
{
public:
    void Update(float) override {}
    void Render() override { ++plain; }
    void Render(Technique*) override { ++lit; }
    int plain = 0;
    int lit = 0;
};

class HealthShrineTest : public PickupTest
{
protected:
    HealthShrineTest()
    {
        HealthShrine::OneTimeInit();
        shrine.SetName("Shrine");
        shrine.SetScale(Vector3(2, 2, 2));
        shrine.SetPosition(Vector3(0, 0, 1));
        shrine.OnEvent(GameEvent(GameEvent::TYPE_INIT));
        player->currentMaximumLife = 1.0f;
        player->currentLife = 0.2f;
    }
    ~HealthShrineTest() override
    {
        shrine.Reset();
        HealthShrine::OneTimeExit();
    }
    static void Hold(int sticks)
    {
        PlayerInventory::Instance().SetItemCount(PlayerInventory::ITEM_INCENSE_STICK, sticks, false);
    }
    // A frame in the trigger; the A-button of the frame before goes.
    void Tick(float dt = 0.1f)
    {
        ClearPrompt();
        shrine.Update(dt);
    }
    // Facing the shrine for one frame, then pressing in the next.
    void FaceAndPress()
    {
        Tick();
        Press(true);
        Tick();
        Press(false);
    }

    HealthShrine shrine;
};

TEST_F(HealthShrineTest, APressWithoutAStickOrAWoundOnlySaysSo)
{
    struct Case
    {
        int sticks;
        float life;
        const char* text;
    };
    for (const Case c : {Case{0, 0.2f, "No stick left"}, Case{1, 1.0f, "Not wounded"}})
    {
        Hold(c.sticks);
        player->currentLife = c.life;
        FaceAndPress();
        EXPECT_STREQ(Hud::Instance().contextText->GetText(), c.text);
        EXPECT_EQ(shrine.GetState(), HealthShrine::STATE_IDLE);
        EXPECT_EQ(PlayerInventory::Instance().GetItemCount(PlayerInventory::ITEM_INCENSE_STICK), c.sticks);
        Hud::Instance().EndContextTextDisplay();
        Hud::Instance().Update(0.0f);
    }
}

TEST_F(HealthShrineTest, TheBurntStickTellsWhatIsLeft)
{
    struct Case
    {
        int sticks;
        const char* text;
    };
    for (const Case c : {Case{1, "No stick left"}, Case{2, "Your first stick: 1"}, Case{4, "Sticks: 3"}})
    {
        Hold(c.sticks);
        FaceAndPress();
        ASSERT_EQ(shrine.GetState(), HealthShrine::STATE_HEALING) << c.sticks;
        EXPECT_STREQ(Hud::Instance().godText->GetText(), c.text);
        EXPECT_EQ(PlayerInventory::Instance().GetItemCount(PlayerInventory::ITEM_INCENSE_STICK), c.sticks - 1);
        shrine.Reset();
        shrine.OnEvent(GameEvent(GameEvent::TYPE_INIT)); // the reset emptied the registry
        Frame(0.0f, 2);
    }
}

TEST_F(HealthShrineTest, AHealingGivesExactlyItsShareWhenTheFramesOvershoot)
{
    // The shared tuning starts at 5 s of healing, a fifth of the maximum
    // life, then 3 s before the shrine is ready again.
    EXPECT_FLOAT_EQ(HealthShrine::globalSettings->healingTime, 5.0f);
    EXPECT_FLOAT_EQ(HealthShrine::globalSettings->healingFactor, 0.2f);
    EXPECT_FLOAT_EQ(HealthShrine::globalSettings->afterHealingTime, 3.0f);
    player->currentMaximumLife = 2.0f;
    player->currentLife = 0.5f;
    Hold(1);
    shrine.SetState(HealthShrine::STATE_HEALING);
    for (int frame = 0; frame < 16; ++frame) // 4.8 s
        shrine.Update(0.3f);
    EXPECT_EQ(shrine.GetState(), HealthShrine::STATE_HEALING);
    EXPECT_NEAR(player->currentLife, 0.5f + 0.4f * 4.8f / 5.0f, 1e-5f) << "healing in step with the time";
    shrine.Update(0.3f); // 5.1 s
    EXPECT_EQ(shrine.GetState(), HealthShrine::STATE_AFTER_HEALING);
    EXPECT_NEAR(player->currentLife, 0.9f, 1e-5f);
    for (int frame = 0; frame < 12; ++frame) // 3.0 s
        shrine.Update(0.25f);
    EXPECT_EQ(shrine.GetState(), HealthShrine::STATE_AFTER_HEALING);
    shrine.Update(0.25f);
    EXPECT_EQ(shrine.GetState(), HealthShrine::STATE_IDLE) << "ready again after 3 s";
    EXPECT_NEAR(player->currentLife, 0.9f, 1e-5f);
}

TEST_F(HealthShrineTest, AHealingTimeOfZeroHealsTheShareAtOnceAndSaysSo)
{
    ScopedReportCapture reports;
    HealthShrine::globalSettings->healingTime = 0.0f;
    Hold(1);
    shrine.SetState(HealthShrine::STATE_HEALING);
    shrine.Update(0.1f);
    EXPECT_NEAR(player->currentLife, 0.4f, 1e-5f);
    EXPECT_EQ(shrine.GetState(), HealthShrine::STATE_AFTER_HEALING);
    EXPECT_TRUE(reports.Contains(ReportLevel::Warning, "\"Healing Time\""));
}

TEST_F(HealthShrineTest, ThePromptFollowsTheFacingByAFrameAndRestsWhileHealing)
{
    player->direction = Vector3::X_AXIS; // looking past the shrine
    Tick();
    player->direction = Vector3::Z_AXIS;
    Tick();
    EXPECT_EQ(Prompt(), "") << "turned this frame";
    Tick();
    EXPECT_EQ(Prompt(), "Burn a stick");

    Hold(1);
    Press(true);
    Tick();
    Press(false);
    ASSERT_EQ(shrine.GetState(), HealthShrine::STATE_HEALING);
    Frame(0.0f);
    Tick();
    EXPECT_EQ(Prompt(), "") << "healing";
    shrine.Update(HealthShrine::globalSettings->healingTime);
    ASSERT_EQ(shrine.GetState(), HealthShrine::STATE_AFTER_HEALING);
    Frame(0.0f, 2);
    Tick();
    Tick();
    EXPECT_EQ(Prompt(), "Burn a stick") << "after the healing";
    shrine.Update(HealthShrine::globalSettings->afterHealingTime + 0.1f);
    EXPECT_EQ(shrine.GetState(), HealthShrine::STATE_IDLE);
}

// The player must face the shrine by more than a tenth to be offered it.
TEST_F(HealthShrineTest, ThePromptNeedsAFacingAboveATenth)
{
    for (const float dot : {0.09f, 0.12f})
    {
        player->direction = Vector3(std::sqrt(1.0f - dot * dot), 0.0f, dot);
        Tick();
        Tick();
        EXPECT_EQ(Prompt(), dot > 0.1f ? "Burn a stick" : "") << dot;
    }
    // Offered frame by frame: it does not linger once the shrine stops asking.
    EXPECT_FLOAT_EQ(Hud::Instance().buttonATimeToShow, 0.0f);
}

// With a global cast the shared tuning and smoke are its members by their
// names, so the level's files reach them; the exit takes them out again.
TEST_F(HealthShrineTest, TheSharedTuningAndSmokeAreNamedMembersOfTheGlobalCast)
{
    HealthShrine::OneTimeExit();
    CastManager& casts = CastManager::Instance();
    const bool madeGlobal = casts.GetCast(String("Global")) == nullptr;
    Cast* global = madeGlobal ? casts.CreateCast(String("Global"), String(""), Cast::GROUP_PERSISTENT)
                              : casts.GetCast(String("Global"));
    HealthShrine::OneTimeInit();
    const CastMember* settings = global->FindMember("HealthShrine|Settings", 0);
    const CastMember* smoke = global->FindMember("HealthShrine|Smoke", 0);
    ASSERT_NE(settings, nullptr);
    ASSERT_NE(smoke, nullptr);
    EXPECT_EQ(settings->object, HealthShrine::globalSettings);
    EXPECT_EQ(smoke->object, HealthShrine::smokeParticles);
    HealthShrine::OneTimeExit();
    EXPECT_EQ(global->FindMember("HealthShrine|Settings", 0), nullptr);
    EXPECT_EQ(global->FindMember("HealthShrine|Smoke", 0), nullptr);
    if (madeGlobal)
        casts.DestroyCast(String("Global"));
    HealthShrine::OneTimeInit(); // the fixture's
}

// A healing holds the player and lights the smoke; a reset that cuts it
// short passes through the after-healing: the player goes free, the smoke
// goes out.
TEST_F(HealthShrineTest, AResetCuttingAHealingShortLetsThePlayerGoAndPutsTheSmokeOut)
{
    Hold(1);
    shrine.SetState(HealthShrine::STATE_HEALING);
    Frame(0.0f);
    EXPECT_EQ(Current(), PlayerStateMachine::STATE_REMOTECONTROL);
    EXPECT_TRUE(HealthShrine::smokeParticles->IsActive());
    shrine.Update(1.0f);
    shrine.Reset();
    Frame(0.0f);
    EXPECT_EQ(shrine.GetState(), HealthShrine::STATE_IDLE);
    EXPECT_EQ(Current(), PlayerStateMachine::STATE_MOVEMENT);
    EXPECT_FALSE(HealthShrine::smokeParticles->IsActive());
}

TEST_F(HealthShrineTest, TheStickSitsOffsetAndTurnedHalfAroundInTheWeaponBonesFrame)
{
    const Matrix4 bone(Vector3(1, 2, 3), Quaternion(Vector3::Y_AXIS, Math::HALF_PI));
    const Matrix4 stick = HealthShrine::StickMatrix(bone);
    // The offset, turned half around, then carried by the bone.
    const Vector3 expected = bone * Vector3(0.04f, 0.0f, 0.1f);
    EXPECT_NEAR((stick.GetTranslation() - expected).Length(), 0.0f, 1e-5f);
    const Vector3 forward = stick * Vector3::Z_AXIS - stick.GetTranslation();
    const Vector3 boneForward = bone * Vector3::Z_AXIS - bone.GetTranslation();
    EXPECT_NEAR((forward + boneForward).Length(), 0.0f, 1e-5f) << "facing against the bone";
}

// The shrine is drawn once with its technique and the stick with it only
// while healing; nothing goes into a shadow map. While the shrine is busy
// the smoke and the stick ride on the player's weapon bone.
TEST_F(HealthShrineTest, TheStickIsDrawnOnlyWhileHealingOnTheWeaponBone)
{
    auto* drawnShrine = new DrawnShrinePart();
    shrine.model = drawnShrine; // the shrine's from here on
    auto* drawnStick = new DrawnShrinePart();
    delete HealthShrine::stickModel;
    HealthShrine::stickModel = drawnStick; // freed by the one-time exit
    Hold(1);
    struct Case
    {
        HealthShrine::State state;
        bool shadow;
        int shrineDraws;
        int stickDraws;
    };
    const Case cases[] = {{HealthShrine::STATE_IDLE, false, 1, 0},
                          {HealthShrine::STATE_HEALING, false, 1, 1},
                          {HealthShrine::STATE_HEALING, true, 0, 0},
                          {HealthShrine::STATE_AFTER_HEALING, false, 1, 0}};
    for (const Case& c : cases)
    {
        shrine.SetState(c.state);
        drawnShrine->lit = drawnShrine->plain = drawnStick->lit = drawnStick->plain = 0;
        if (c.shadow)
            shrine.SetStatus(GameElement::STATUS_RENDERING_SHADOW, false);
        shrine.Render();
        shrine.ClearStatus(GameElement::STATUS_RENDERING_SHADOW, false);
        EXPECT_EQ(drawnShrine->lit, c.shrineDraws) << c.state << " " << c.shadow;
        EXPECT_EQ(drawnShrine->plain, 0);
        EXPECT_EQ(drawnStick->lit, c.stickDraws) << c.state << " " << c.shadow;
        if (c.state != HealthShrine::STATE_HEALING || c.shadow)
            continue;
        Vector3 at;
        Quaternion turn;
        player->GetAttachmentData(player->GetModel(), Player::ATTACHMENT_WEAPON_BONE, at, turn);
        ASSERT_GT(at.Length(), 0.1f) << "the bone stands off the origin";
        EXPECT_EQ(HealthShrine::smokeParticles->GetPosition(), at);
        const Matrix4 expected = HealthShrine::StickMatrix(Matrix4(at, turn));
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                EXPECT_FLOAT_EQ(drawnStick->GetMatrix()[r][k], expected[r][k]);
    }
}

TEST_F(HealthShrineTest, ARestoredShrineDoesNotRegisterThePlayerTwice)
{
    const TriggerTest::BinarySave save = TriggerTest::BinarySave::Make(
        [&](BinarySerializer& writer) { shrine.SerializeSaveData(&writer, "Shrine"); });
    HealthShrine restored;
    restored.SetName("Shrine");
    restored.SetScale(Vector3(2, 2, 2));
    EXPECT_TRUE(save.Load([&](BinarySerializer& reader) { restored.SerializeSaveData(&reader, "Shrine"); }));
    restored.OnEvent(GameEvent(GameEvent::TYPE_INIT));
    ASSERT_EQ(restored.GetRegistry().size(), 1u);
    EXPECT_EQ(restored.GetRegistry()[0].elements.size(), 1u);
    EXPECT_FALSE(restored.isSerializingFromSaveGame);
    EXPECT_FALSE(restored.lockRegistration);
}

// The level keys come back in their own fields; the model stands at the
// offset (not turned with the shrine) and takes its own turn before the
// shrine's.
TEST_F(HealthShrineTest, TheLevelKeysFillTheirFieldsAndPlaceTheModelByOffsetAndTurn)
{
    SerializationTest::StringFile file;
    {
        HealthShrine source;
        source.color = Color(0.3f, 0.5f, 0.7f, 1.0f);
        source.modelFileName = String("<CP>/Props/Meshes/PRP_Bell_L0.gr2");
        source.modelOffset = Vector3(0.5f, -0.25f, 1.0f);
        source.modelRotation = Quaternion(Vector3::X_AXIS, 0.3f);
        source.SetPosition(Vector3(4, 1, -2));
        source.SetRotation(Quaternion(Vector3::Y_AXIS, 1.1f));
        AsciiSerializer writer(&file, true);
        source.Serialize(&writer, "Other");
    }
    for (const char* key : {"[HealthShrine]", "\"Color\"", "\"Model\"", "\"Model Offset\"", "\"Model Rotation\""})
        EXPECT_NE(file.text.find(key), std::string::npos) << key;
    HealthShrine read;
    SerializationTest::StringFile text(file.text);
    AsciiSerializer reader(&text, false);
    read.Serialize(&reader, "Other");
    EXPECT_EQ(read.color, Color(0.3f, 0.5f, 0.7f, 1.0f));
    EXPECT_EQ(read.modelOffset, Vector3(0.5f, -0.25f, 1.0f));
    EXPECT_NEAR(std::fabs(read.modelRotation.DotProduct(Quaternion(Vector3::X_AXIS, 0.3f))), 1.0f, 1e-6f);
    ASSERT_NE(read.GetModel(), nullptr);
    EXPECT_LT((read.GetModel()->GetPosition() - Vector3(4.5f, 0.75f, -1.0f)).Length(), 1e-5f);
    const Quaternion turn = Quaternion(Vector3::X_AXIS, 0.3f) * Quaternion(Vector3::Y_AXIS, 1.1f);
    EXPECT_NEAR(std::fabs(read.GetModel()->GetRotation().DotProduct(turn)), 1.0f, 1e-5f);
    read.SetPosition(Vector3(-1, 2, 0.5f));
    EXPECT_LT((read.GetModel()->GetPosition() - Vector3(-0.5f, 1.75f, 1.5f)).Length(), 1e-5f);
}

// The shared tuning reads each of its three keys into its own field.
TEST_F(HealthShrineTest, TheSharedTuningReadsEachKeyIntoItsOwnField)
{
    SerializationTest::StringFile file;
    HealthShrineSettings& settings = *HealthShrine::globalSettings;
    settings.healingTime = 4.5f;
    settings.healingFactor = 0.35f;
    settings.afterHealingTime = 2.25f;
    {
        AsciiSerializer writer(&file, true);
        settings.Serialize(&writer, "Settings");
    }
    settings.healingTime = settings.healingFactor = settings.afterHealingTime = 1.0f;
    SerializationTest::StringFile text(file.text);
    AsciiSerializer reader(&text, false);
    settings.Serialize(&reader, "Settings");
    EXPECT_FLOAT_EQ(settings.healingTime, 4.5f);
    EXPECT_FLOAT_EQ(settings.healingFactor, 0.35f);
    EXPECT_FLOAT_EQ(settings.afterHealingTime, 2.25f);
    for (const char* key : {"[HealthShrineSettings]", "\"Healing Time\"", "\"Healing Factor\"", "\"After Healing Time\""})
        EXPECT_NE(file.text.find(key), std::string::npos) << key;
}

} // namespace
