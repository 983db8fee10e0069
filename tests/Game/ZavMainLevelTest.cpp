/*
 * Checks how the game enters and leaves a level: the path shortcuts, the level's casts with the
 * files that fill them, and the order in which the systems take part. The tests put small setting
 * files on the test disc, each with one LevelProbe and its value, call ZavMain::OnLevelInit with a
 * level number and read the values back from the casts. The probe also notes, in static members
 * shared by the whole run, which level parameters were in place when the first probe was read. A
 * level that a test leaves active is exited by the fixture's TearDown.
 */
#include "Game/Enemy/Shield.h"
#include "Game/Player/Player.h"
#include "Game/Sound/LevelSoundSettings.h"
#include "Game/Sound/SoundListenerController.h"
#include "Game/World/World.h"
#include "Game/VisualFx/VisualFxImageSpace.h"
#include "Game/GameElements/IncenseStick.h"
#include "Game/Enemy/SummitBoss.h"
#include "Game/ZavMain.h"
#include "Game/GameElements/Fly/FlyManager.h"
#include "Library/Base/Object.h"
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

#include <span>
#include <utility>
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
        // Only reading counts. A probe that is being written to build a file would otherwise use
        // up the one-time note before the level starts to load.
        if (serializer->IsReading())
            NoteLevelParameters();
        serializer->Section("LevelProbe", name);
        // The same call reads and writes, so the text and binary forms share this one key.
        serializer->Update("value", &value);
        serializer->SectionEnd();
    }
    // The files of these tests carry 3, 4, 5 or 7, so a 1 found in a cast means that the object
    // was created but its value was not read.
    int value = 1;
    // Which level parameters were in their casts when the first probe loaded.
    static inline bool loadedOnce = false;
    // Entries have the form cast, bar, member. Member names can hold bars of their own, as in
    // "LevelSettings|VisualFx|ImageSpaceLocal", where the cast is only the part before the first
    // bar.
    static inline std::vector<std::string> parametersAtFirstLoad;

private:
    static void NoteLevelParameters()
    {
        if (loadedOnce)
            return;
        // Set before the look-up, so an empty list with the flag up means that a probe was read
        // and none of the parameters was there yet, while a flag still down means that no probe
        // was read at all.
        loadedOnce = true;
        for (const auto& [cast, member] : LEVEL_PARAMETERS)
        {
            Cast* in = CastManager::Instance().GetCast(String(cast));
            // A missing cast is passed over like a missing member; either way the entry is absent
            // from the list that the test compares.
            if (in != nullptr && in->FindMember(member, 0) != nullptr)
                parametersAtFirstLoad.push_back(std::string(cast) + "|" + member);
        }
    }
    // The notes follow the order of this table, and the test compares them as a whole list, so a
    // change here needs the same change there.
    static constexpr std::pair<const char*, const char*> LEVEL_PARAMETERS[] = {
        {"LevelSettings", "VisualFx|ImageSpaceLocal"},
        {"Level", "VisualFx|GlobalShaderParametersLocal"},
        {"Level", "IrradianceParameters"},
    };
};

// The loader creates probes by this name, so it must match the class type in PutText and the class
// name given to the writer in PutBinary.
FactoryRegister<Object, LevelProbe> registerLevelProbe("LevelProbe");

// File names without extension, in the order of the casts they fill. The test of the binary forms
// pairs the two lists by index, so the order matters. The cast "SaveGame" has no file here.
const std::vector<std::string> LEVEL_CAST_FILES = {"level",   "levelSettings", "scripting",  "particles",
                                                   "sounds",  "cameras",       "irradiance", "playerstorm"};

// Gives each test a disc with two roots: <CP> is "common", where PutText writes, and <PP> is
// "wii", where PutBinary writes. Tests add their files first and start the level afterwards.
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
        // Static members outlive a test; without the reset, the note of an earlier test would
        // block the one of this test.
        LevelProbe::loadedOnce = false;
        LevelProbe::parametersAtFirstLoad.clear();
    }
    void TearDown() override
    {
        // Covers tests that end inside their level, on purpose or through a failed assertion.
        // After a test that has left its level the pointer is null, so the exit steps do not run a
        // second time.
        if (World::Instance().activeLevel != nullptr)
            ZavMain::Instance().OnLevelExit();
        // Leaving a level calls GlobalSyncPoint::OnExit, so the sync point is set up again for the
        // next test.
        GlobalSyncPoint::OnInit();
        FileLayerTest::TearDown();
    }
    // Writes the text form: a start line, the class to create, then the section that
    // LevelProbe::Serialize reads. With the value 3 the key line is "value" 3. The object is
    // called "Probe", the name that ProbeValue looks up.
    void PutText(const std::string& folder, const std::string& file, int value)
    {
        PutOnDisc("common/" + folder + "/Settings/" + file + ".txt",
                  "DYNAMIC OBJECT START\nclass type: \"LevelProbe\"\n[LevelProbe] \"Probe\"\n{\n\"value\" " +
                      std::to_string(value) + "\n}\n\n");
    }
    // Writes the binary form by passing a real probe to the writer, so the record follows
    // LevelProbe::Serialize and no bytes are laid out by hand.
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
        // Keeps the manager's own order, which lets a test check the order of creation. The group
        // filter leaves out casts that do not belong to a level.
        for (Cast* cast : CastManager::Instance().GetAllCasts())
            if (cast->GetGroup() == Cast::GROUP_GAMESTATE)
                names.emplace_back(cast->GetName().c_str());
        return names;
    }
    // Returns -1 when the cast does not exist and -2 when it exists without a probe. No file
    // carries a negative value, so a failed check tells which of the two happened.
    static int ProbeValue(const char* castName)
    {
        Cast* cast = CastManager::Instance().GetCast(String(castName));
        if (cast == nullptr)
            return -1;
        CastMember* member = cast->FindMember("Probe", 0);
        if (member == nullptr)
            return -2;
        // The cast is unchecked: an object called "Probe" in a level cast has to be a LevelProbe.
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
    // Both sides go through DecodePath, so the check does not depend on how the file system writes
    // roots and separators.
    EXPECT_STREQ(fs.DecodePath("<LP>\\x").c_str(), fs.DecodePath("common\\Level007\\x").c_str());
    EXPECT_STREQ(fs.DecodePath("<PLP>\\x").c_str(), fs.DecodePath("wii\\Level007\\x").c_str());
    EXPECT_EQ(World::Instance().currentLevelId, 7u);
    ZavMain::Instance().OnLevelExit();
    // Find gives -1 when the text is absent. What the shortcuts decode to after the exit is left
    // open; only the level's folder must be gone.
    EXPECT_EQ(fs.DecodePath("<LP>\\x").Find("Level007"), -1);
    EXPECT_EQ(fs.DecodePath("<PLP>\\x").Find("Level007"), -1);
    EXPECT_EQ(World::Instance().activeLevel, nullptr);
}

TEST_F(LevelStartTest, TheLevelCastsAreCreatedInOrderAndDestroyedAtTheExit)
{
    ScopedReportCapture quiet;
    ZavMain::Instance().OnLevelInit(3);
    // The first eight casts have setting files; "SaveGame" comes last and is filled by code.
    const std::vector<std::string> expected = {"Level",   "LevelSettings", "Scripting",   "Particles", "Sounds",
                                               "Cameras", "Irradiance",    "PlayerStorm", "SaveGame"};
    EXPECT_EQ(LevelCastNames(), expected);
    Cast* settings = CastManager::Instance().GetCast(String("LevelSettings"));
    ASSERT_NE(settings, nullptr);
    // No file was put on this disc, so the bottle can only come from the level start itself.
    EXPECT_NE(settings->FindMember("Oxygen Bottle", 0), nullptr);
    ZavMain::Instance().OnLevelExit();
    EXPECT_TRUE(LevelCastNames().empty());
}

TEST_F(LevelStartTest, OnlyTheSummitLevelMakesTheSummitBossEffectsInItsParticlesCast)
{
    ScopedReportCapture quiet;
    const char* members[] = {"SummitBoss|ParticleSettings",  "SummitBoss|BladesSnowParticles",
                             "SummitBoss|WindSuckParticles", "SummitBoss|WindBlowParticles",
                             "SummitBoss|SmashParticles",    "SummitBoss|SmashWave",
                             "SummitBoss|LightningWave"};
    // Level 12 is the summit and 3 stands for the others. The comparison below demands that each
    // member is present in level 12 and equally that it is absent in level 3.
    for (const unsigned level : {3u, 12u})
    {
        ZavMain::Instance().OnLevelInit(level);
        // Looked up again in each round, because the exit destroys the level's casts and a pointer
        // from the round before would dangle.
        Cast* particles = CastManager::Instance().GetCast(String("Particles"));
        ASSERT_NE(particles, nullptr);
        for (const char* member : members)
            EXPECT_EQ(particles->FindMember(member, 0) != nullptr, level == 12) << level << " " << member;
        ZavMain::Instance().OnLevelExit();
        // The shared effects lived in the "Particles" cast, which is gone now; a static pointer
        // left set would refer to a destroyed object.
        EXPECT_EQ(SummitBoss::particleSettings, nullptr);
        EXPECT_EQ(SummitBoss::lightningWave, nullptr);
    }
}

TEST_F(LevelStartTest, EachLevelCastPrefersItsBinaryFormInThePlatformLevelFolder)
{
    // Must keep the order of LEVEL_CAST_FILES, since the loops use one index for both.
    const char* casts[] = {"Level",  "LevelSettings", "Scripting",  "Particles",
                           "Sounds", "Cameras",       "Irradiance", "PlayerStorm"};
    for (size_t i = 0; i < LEVEL_CAST_FILES.size(); ++i)
    {
        // The text form carries 3 and the binary form 7, so the value alone tells which file was
        // read. Indices 0, 2, 4 and 6 ("Level", "Scripting", "Sounds", "Irradiance") have both
        // forms and must give 7; the other four have only the text and must give 3.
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
    // "Sounds" comes before "Cameras" in the order of the casts and "Irradiance" after it, so the
    // two checks show that loading goes on past the gap.
    EXPECT_EQ(ProbeValue("Sounds"), 4);
    EXPECT_EQ(ProbeValue("Irradiance"), 4);
    // -2 and not -1: the cast is created even though no file fills it.
    EXPECT_EQ(ProbeValue("Cameras"), -2);
}

// The steps' names, in the table's order.
std::vector<std::string> StepNames(std::span<const ZavMain::Step> steps)
{
    std::vector<std::string> names;
    for (const ZavMain::Step& step : steps)
        names.push_back(step.name);
    return names;
}

TEST_F(LevelStartTest, TheSystemsEnterAndLeaveTheLevelInTheirOrder)
{
    ScopedReportCapture quiet;
    for (const std::string& file : LEVEL_CAST_FILES)
        PutText("Level002", file, 5);
    // Made before the level starts, since the steps include Player::OnLevelInit and
    // Player::SetToLevelStart. The test owns the player and deletes it only after the exit steps,
    // which include Player::OnLevelExit.
    Player* player = Player::CreatePlayer();
    SoundListenerController& listener = SoundListenerController::Instance();
    // Puts the listener in a state that the level start has to undo: afterwards it follows the
    // player by type and holds no element.
    listener.SetListener(SoundListenerController::LISTENER_DIRECT_POSITION, player);
    VisualFxImageSpace::Instance().Init(); // one-time: owns the image-space settings
    ZavMain::Instance().OnLevelInit(2);
    EXPECT_EQ(listener.type, SoundListenerController::LISTENER_PLAYER);
    EXPECT_EQ(listener.listenerElement, nullptr);
    // The order carries dependencies. The shortcuts are set before anything reads from the level's
    // folders, and the casts exist before World::LoadLevel adds its members to them.
    // ZavMain::LoadAllSettings comes after the steps that add objects to the casts, so that the
    // files find them there, and the OnLevelSettingsLoaded steps work on the loaded values.
    const std::vector<std::string> enter = {"SoundListenerController::Init",
                                            "MusicPlayer::Reset",
                                            "ZavMain::SetLevelShortcuts",
                                            "FileBuffer::OnLevelInit",
                                            "VisualFxSensing::OnLevelInit",
                                            "MultiParticleSystemEffects::OnLevelInit",
                                            "VisualFxParameters::OnLevelInit",
                                            "Player::OnLevelInit",
                                            "ZavMain::InitLevelCasts",
                                            "ShadowManager::OnLevelInit",
                                            "World::LoadLevel",
                                            "StreamingModelManager::OnLevelInit",
                                            "FlyManager::OnLevelInit",
                                            "SnowManager::OnLevelInit",
                                            "LevelSoundSettings::Init",
                                            "VisualFxSpells::OnStartup",
                                            "ParticleFxPresets::OnStartup",
                                            "InnerMonologue::OnLevelInit",
                                            "Hud::OnLevelInit",
                                            "EnemyRendering::OnLevelInit",
                                            "PrayerFlags::OnLevelInit",
                                            "HealthShrine::OnLevelInit",
                                            "SummitBoss::OnLevelInit",
                                            "GameSpeedFactor::OnLevelInit",
                                            "ZavMain::LoadAllSettings",
                                            "MultiParticleSystemEffects::OnLevelSettingsLoaded",
                                            "IrradianceVolume::ResetAllVolumes",
                                            "IncenseStick::OnLevelInit",
                                            "World::OnLevelSettingsLoaded",
                                            "ZavMain::CheckScripts",
                                            "Player::SetToLevelStart",
                                            "ThirdPersonController::ForceCameraReset"};
    // Compares the table of steps, not a trace of calls, so a step that is added, renamed or moved
    // needs the same change in the list above. The checks that follow look at what the steps did.
    EXPECT_EQ(StepNames(ZavMain::GetLevelInitSteps()), enter);
    // The level is in, its settings loaded, its shadows and sound settings up.
    EXPECT_NE(World::Instance().activeLevel, nullptr);
    EXPECT_EQ(ProbeValue("Level"), 5);
    EXPECT_TRUE(LevelSoundSettings::Instance().isInit);
    // Level parameters join the casts after these exist and before they load.
    ASSERT_TRUE(LevelProbe::loadedOnce);
    // An exact comparison: all three parameters must have been in their casts before the first
    // setting file was read.
    EXPECT_EQ(LevelProbe::parametersAtFirstLoad,
              (std::vector<std::string>{"LevelSettings|VisualFx|ImageSpaceLocal",
                                        "Level|VisualFx|GlobalShaderParametersLocal", "Level|IrradianceParameters"}));
    // The built ones are there.
    CastManager& casts = CastManager::Instance();
    ASSERT_NE(casts.GetCast(String("LevelSettings")), nullptr);
    EXPECT_NE(casts.GetCast(String("LevelSettings"))->FindMember("VisualFx|ImageSpaceLocal", 0), nullptr);
    // The level's settings tune the flies.
    EXPECT_NE(casts.GetCast(String("LevelSettings"))->FindMember("FlyManager", 0), nullptr);
    ASSERT_NE(casts.GetCast(String("Level")), nullptr);
    EXPECT_NE(casts.GetCast(String("Level"))->FindMember("VisualFx|GlobalShaderParametersLocal", 0), nullptr);
    // Only the summit level makes the summit boss's shared effects.
    ASSERT_NE(casts.GetCast(String("Particles")), nullptr);
    EXPECT_EQ(casts.GetCast(String("Particles"))->FindMember("SummitBoss|ParticleSettings", 0), nullptr);
    EXPECT_EQ(SummitBoss::bladesParticles, nullptr);
    // The level's droppable incense sticks wait hidden in "SaveGame".
    ASSERT_NE(casts.GetCast(String("SaveGame")), nullptr);
    for (const char* stick : {"IncenseStick|Spawnable01", "IncenseStick|Spawnable08"})
        EXPECT_NE(casts.GetCast(String("SaveGame"))->FindMember(stick, 0), nullptr) << stick;
    Shield& shield = Shield::Instance();
    {
        ScopedReportCapture noMesh; // this disc has no shield mesh
        shield.Init();
    }
    // Gives the exit something to clear. The count is checked to be 1 here, so the 0 after the
    // exit shows that the impact was ended and not that it was never added.
    shield.AddImpact(Vector3::ZERO, Vector3::Z_AXIS, Vector3::ONE, 5.0f, Color::WHITE);
    ASSERT_EQ(shield.GetActiveImpacts(), 1);
    // Leaves the text display changed in two ways, a scale of 3 and one pushed style. The reset
    // must undo both, giving a scale of 1 and a depth of 0.
    TextDisplay::Instance().fontStyle.scaleX = 3.0f;
    TextDisplay::Instance().PushStyle();
    ZavMain::Instance().OnLevelExit();
    EXPECT_TRUE(IncenseStick::spawnableSticks.empty()) << "the pool goes with the level";
    EXPECT_TRUE(FlyManager::Instance().GetFlies().empty()) << "the flies go with the level";
    // Leaving the level ends every shield flash.
    EXPECT_EQ(shield.GetActiveImpacts(), 0);
    // The level's exit only resets the shield; the Init above was this test's own call, so the
    // matching Exit is too.
    shield.Exit();
    // The text display is reset after the level's data are gone.
    EXPECT_EQ(TextDisplay::Instance().fontStyle.scaleX, 1.0f);
    EXPECT_EQ(TextDisplay::Instance().GetStyleDepth(), 0);
    EXPECT_EQ(listener.type, SoundListenerController::LISTENER_ACTIVE_CAMERA);
    // World::RemoveCastMembers stands before ZavMain::ExitLevelCasts, so the world's objects leave
    // the casts before these are destroyed, and World::UnloadLevel drops the level only later.
    // GlobalSyncPoint::OnExit comes before the resources are flushed and the casts go.
    // Hud::OnLevelExit is listed twice, once on each side of ZavMain::ExitLevelCasts, and both
    // entries are expected.
    const std::vector<std::string> leave = {"SoundListenerController::Exit",
                                            "GameElementContainer::CleanUsedGameElements",
                                            "LiveMovePro::EndAutomaticClassification",
                                            "GameSpeedFactor::OnLevelExit",
                                            "PlayerInventory::ClearMissions",
                                            "Recorder::OnLevelExit",
                                            "SummitBoss::OnLevelExit",
                                            "HealthShrine::OnLevelExit",
                                            "PrayerFlags::OnLevelExit",
                                            "IncenseStick::OnLevelExit",
                                            "Shield::Reset",
                                            "Lightning::OnLevelExit",
                                            "NegativePlace::Reset",
                                            "CharacterManager::Reset",
                                            "LevelSoundSettings::Exit",
                                            "AmbiencePlayer::OnLevelExit",
                                            "MusicPlayer::Reset",
                                            "CutscenePlayer::Reset",
                                            "WindSystem::OnLevelExit",
                                            "InnerMonologue::OnLevelExit",
                                            "FlyManager::OnLevelExit",
                                            "SnowManager::OnLevelExit",
                                            "Player::OnLevelExit",
                                            "ThirdPersonController::OnLevelExit",
                                            "Hud::OnLevelExit",
                                            "VisualFxParameters::OnLevelExit",
                                            "VisualFxSensing::OnLevelExit",
                                            "World::RemoveCastMembers",
                                            "ShadowManager::OnLevelExit",
                                            "EnemyManager::Reset",
                                            "GlobalSyncPoint::OnExit",
                                            "ResourceManager::Flush",
                                            "ZavMain::ExitLevelCasts",
                                            "MultiParticleSystemEffects::OnLevelExit",
                                            "AnimationSystem::OnLevelExit",
                                            "Hud::OnLevelExit",
                                            "AssetManager::OnLevelExit",
                                            "World::UnloadLevel",
                                            "OcclusionCulling::OnLevelExit",
                                            "RenderQueue::OnLevelExit",
                                            "GameText::Clear",
                                            "TextDisplay::Reset",
                                            "Debug::ClearWatches",
                                            "MaterialAttributesManager::Reset",
                                            "MeshAttributesManager::Reset",
                                            "ModelAttributesManager::Reset",
                                            "BaseAttributes::OnLevelExit",
                                            "ZavMain::RemoveLevelShortcuts",
                                            "StreamingModelManager::OnLevelExit",
                                            "FileBuffer::OnLevelExit",
                                            "ForceFeedback::ResetRumbles",
                                            "EnemyRendering::OnLevelExit"};
    EXPECT_EQ(StepNames(ZavMain::GetLevelExitSteps()), leave);
    // The level and its casts are gone, the loader was stopped, the sound settings are down.
    EXPECT_EQ(World::Instance().activeLevel, nullptr);
    EXPECT_TRUE(LevelCastNames().empty());
    EXPECT_FALSE(LevelSoundSettings::Instance().isInit);
    // Must be read before TearDown, which calls GlobalSyncPoint::OnInit again.
    EXPECT_TRUE(GlobalSyncPoint::OnExitCalled());
    delete player;
}

} // namespace
