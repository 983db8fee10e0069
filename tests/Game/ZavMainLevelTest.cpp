#include "Game/Enemy/Shield.h"
#include "Game/Player/Player.h"
#include "Game/Sound/SoundListenerController.h"
#include "Game/World/World.h"
#include "Game/ZavMain.h"
#include "Library/Base/Object.h"
#include "Library/Debug/CallTrace.h"
#include "Library/File/FileSystem.h"
#include "Library/Main/Cast.h"
#include "Library/Main/CastManager.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Text/TextDisplay.h"
#include "Library/Threads/GlobalSyncPoint.h"
#include "tests/Library/File/FileLayerFixture.h"
#include "tests/Support/ReportCapture.h"
#include "tools/Builders/BnsWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// A level setting with one key, creatable by class name.
class LevelProbe : public Object
{
public:
    const char* GetClassName() const override { return "LevelProbe"; }
    void Serialize(Serializer* serializer, const char* name) override
    {
        serializer->Section("LevelProbe", name);
        serializer->Update("value", &value);
        serializer->SectionEnd();
    }
    int value = 1;
};

FactoryRegister<Object, LevelProbe> registerLevelProbe("LevelProbe");

const std::vector<std::string> LEVEL_CAST_FILES = {"level",   "levelSettings", "scripting",  "particles",
                                                   "sounds",  "cameras",       "irradiance", "playerstorm"};

class LevelStartTest : public FileLayerTest
{
protected:
    void SetUp() override
    {
        FileLayerTest::SetUp();
        FileSystem& fs = FileSystem::Instance();
        fs.Init();
        fs.SetShortcut("<PP>", "wii");
        fs.SetShortcut("<CP>", "common");
        CallTrace::Clear();
        CallTrace::Enable(true);
    }
    void TearDown() override
    {
        if (World::Instance().activeLevel != nullptr)
            ZavMain::Instance().OnLevelExit();
        GlobalSyncPoint::OnInit();
        CallTrace::Enable(false);
        CallTrace::Clear();
        FileLayerTest::TearDown();
    }
    void PutText(const std::string& folder, const std::string& file, int value)
    {
        PutOnDisc("common/" + folder + "/Settings/" + file + ".txt",
                  "DYNAMIC OBJECT START\nclass type: \"LevelProbe\"\n[LevelProbe] \"Probe\"\n{\n\"value\" " +
                      std::to_string(value) + "\n}\n\n");
    }
    void PutBinary(const std::string& folder, const std::string& file, int value)
    {
        LevelProbe written;
        written.value = value;
        BnsWriter writer;
        writer.AddRecord(&written, "LevelProbe", "Probe", true);
        PutOnDisc("wii/" + folder + "/Settings/" + file + ".bns", writer.Finish());
    }
    static std::vector<std::string> LevelCastNames()
    {
        std::vector<std::string> names;
        for (Cast* cast : CastManager::Instance().GetAllCasts())
            if (cast->GetGroup() == Cast::GROUP_GAMESTATE)
                names.emplace_back(cast->GetName().c_str());
        return names;
    }
    static int ProbeValue(const char* castName)
    {
        Cast* cast = CastManager::Instance().GetCast(String(castName));
        if (cast == nullptr)
            return -1;
        CastMember* member = cast->FindMember("Probe", 0);
        if (member == nullptr)
            return -2;
        return static_cast<LevelProbe*>(member->object)->value;
    }
};

TEST(LevelFolder, TheNumberHasAtLeastThreeDigits)
{
    const struct
    {
        unsigned level;
        const char* folder;
    } cases[] = {{0, "Level000"}, {7, "Level007"}, {12, "Level012"}, {100, "Level100"}, {1234, "Level1234"}};
    for (const auto& c : cases)
        EXPECT_STREQ(ZavMain::GetLevelFolder(c.level).c_str(), c.folder) << c.level;
}

TEST_F(LevelStartTest, TheLevelShortcutsNameTheLevelFolderUntilTheLevelIsLeft)
{
    ScopedReportCapture quiet;
    FileSystem& fs = FileSystem::Instance();
    ZavMain::Instance().OnLevelInit(7);
    EXPECT_STREQ(fs.DecodePath("<LP>\\x").c_str(), fs.DecodePath("common\\Level007\\x").c_str());
    EXPECT_STREQ(fs.DecodePath("<PLP>\\x").c_str(), fs.DecodePath("wii\\Level007\\x").c_str());
    EXPECT_EQ(World::Instance().currentLevelId, 7u);
    ZavMain::Instance().OnLevelExit();
    EXPECT_EQ(fs.DecodePath("<LP>\\x").Find("Level007"), -1);
    EXPECT_EQ(fs.DecodePath("<PLP>\\x").Find("Level007"), -1);
    EXPECT_EQ(World::Instance().activeLevel, nullptr);
}

TEST_F(LevelStartTest, TheLevelCastsAreCreatedInOrderAndDestroyedAtTheExit)
{
    ScopedReportCapture quiet;
    ZavMain::Instance().OnLevelInit(3);
    const std::vector<std::string> expected = {"Level",   "LevelSettings", "Scripting",   "Particles", "Sounds",
                                               "Cameras", "Irradiance",    "PlayerStorm", "SaveGame"};
    EXPECT_EQ(LevelCastNames(), expected);
    Cast* settings = CastManager::Instance().GetCast(String("LevelSettings"));
    ASSERT_NE(settings, nullptr);
    EXPECT_NE(settings->FindMember("Oxygen Bottle", 0), nullptr);
    ZavMain::Instance().OnLevelExit();
    EXPECT_TRUE(LevelCastNames().empty());
}

TEST_F(LevelStartTest, EachLevelCastPrefersItsBinaryFormInThePlatformLevelFolder)
{
    const char* casts[] = {"Level",  "LevelSettings", "Scripting",  "Particles",
                           "Sounds", "Cameras",       "Irradiance", "PlayerStorm"};
    for (size_t i = 0; i < LEVEL_CAST_FILES.size(); ++i)
    {
        PutText("Level012", LEVEL_CAST_FILES[i], 3);
        // Every second cast has a binary form too.
        if (i % 2 == 0)
            PutBinary("Level012", LEVEL_CAST_FILES[i], 7);
    }
    ScopedReportCapture quiet;
    ZavMain::Instance().OnLevelInit(12);
    for (size_t i = 0; i < LEVEL_CAST_FILES.size(); ++i)
        EXPECT_EQ(ProbeValue(casts[i]), i % 2 == 0 ? 7 : 3) << casts[i];
}

TEST_F(LevelStartTest, AMissingCamerasFileStillStartsTheLevel)
{
    for (const std::string& file : LEVEL_CAST_FILES)
        if (file != "cameras")
            PutText("Level005", file, 4);
    ScopedReportCapture reports;
    ZavMain::Instance().OnLevelInit(5);
    EXPECT_NE(World::Instance().activeLevel, nullptr);
    EXPECT_EQ(ProbeValue("Sounds"), 4);
    EXPECT_EQ(ProbeValue("Irradiance"), 4);
    EXPECT_EQ(ProbeValue("Cameras"), -2);
}

TEST_F(LevelStartTest, TheSystemsEnterAndLeaveTheLevelInTheirOrder)
{
    ScopedReportCapture quiet;
    Player* player = Player::CreatePlayer();
    SoundListenerController& listener = SoundListenerController::Instance();
    listener.SetListener(SoundListenerController::LISTENER_DIRECT_POSITION, player);
    ZavMain::Instance().OnLevelInit(2);
    EXPECT_EQ(listener.type, SoundListenerController::LISTENER_PLAYER);
    EXPECT_EQ(listener.listenerElement, nullptr);
    const char* enter[] = {"MusicPlayer::Reset",
                           "VisualFxSensing::OnLevelInit",
                           "Player::OnLevelInit",
                           "ZavMain::InitLevelCasts",
                           "ShadowManager::OnLevelInit",
                           "StreamingModelManager::OnLevelInit",
                           "Hud::OnLevelInit",
                           "EnemyRendering::OnLevelInit",
                           "PrayerFlags::OnLevelInit",
                           "SummitBoss::OnLevelInit",
                           "ZavMain::LoadSettings",
                           "IrradianceVolume::ResetAllVolumes",
                           "IncenseStick::OnLevelInit",
                           "Player::SetToLevelStart",
                           "Player::PushCamera"};
    int at = -1;
    for (const char* call : enter)
    {
        const int found = CallTrace::Find(call, at + 1);
        EXPECT_GT(found, at) << call;
        at = found;
    }
    // Level parameters join the casts after these exist and before they load.
    const int castsMade = CallTrace::Find("ZavMain::InitLevelCasts", 0);
    const int castsLoaded = CallTrace::Find("ZavMain::LoadSettings", castsMade + 1);
    for (const char* call :
         {"ImageSpaceParameters::AddToLevelCast", "VisualFxSensing::AddToLevelCast",
          "VisualFxParameters::AddToLevelCast", "IrradianceVolume::AddParametersToLevelCast"})
    {
        const int found = CallTrace::Find(call, castsMade + 1);
        EXPECT_GT(found, castsMade) << call;
        EXPECT_LT(found, castsLoaded) << call;
    }
    Shield& shield = Shield::Instance();
    {
        ScopedReportCapture noMesh; // this disc has no shield mesh
        shield.Init();
    }
    shield.AddImpact(Vector3::ZERO, Vector3::Z_AXIS, Vector3::ONE, 5.0f, Color::WHITE);
    ASSERT_EQ(shield.GetActiveImpacts(), 1);
    CallTrace::Clear();
    TextDisplay::Instance().fontStyle.scaleX = 3.0f;
    TextDisplay::Instance().PushStyle();
    ZavMain::Instance().OnLevelExit();
    // Leaving the level ends every shield flash.
    EXPECT_EQ(shield.GetActiveImpacts(), 0);
    shield.Exit();
    // The text display is reset after the level's data are gone.
    EXPECT_EQ(TextDisplay::Instance().fontStyle.scaleX, 1.0f);
    EXPECT_EQ(TextDisplay::Instance().GetStyleDepth(), 0);
    EXPECT_EQ(listener.type, SoundListenerController::LISTENER_ACTIVE_CAMERA);
    const char* leave[] = {"Recorder::OnLevelExit",
                           "SummitBoss::OnLevelExit",
                           "PrayerFlags::OnLevelExit",
                           "IncenseStick::OnLevelExit",
                           "Lightning::OnLevelExit",
                           "CutscenePlayer::Reset",
                           "Player::OnLevelExit",
                           "Hud::OnLevelExit",
                           "VisualFxSensing::OnLevelExit",
                           "ShadowManager::OnLevelExit",
                           "EnemyManager::Reset",
                           "ZavMain::ExitLevelCasts",
                           "AnimationSystem::OnLevelExit",
                           "Hud::OnLevelExit",
                           "AssetManager::OnLevelExit",
                           "OcclusionCulling::OnLevelExit",
                           "RenderQueue::OnLevelExit",
                           "GameText::Clear",
                           "MaterialAttributesManager::Reset",
                           "MeshAttributesManager::Reset",
                           "ModelAttributesManager::Reset",
                           "BaseAttributes::OnLevelExit",
                           "StreamingModelManager::OnLevelExit",
                           "EnemyRendering::OnLevelExit"};
    at = -1;
    for (const char* call : leave)
    {
        const int found = CallTrace::Find(call, at + 1);
        EXPECT_GT(found, at) << call;
        at = found;
    }
    EXPECT_TRUE(GlobalSyncPoint::OnExitCalled());
    delete player;
}

} // namespace
