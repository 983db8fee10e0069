// The demo disc that the build makes from data/demo reads as the game reads
// it: the settings of the "Global" cast from common/Settings/global.txt (the
// climbing cameras among them), the climb's ice axe and sounds, and level 1
// from its archives data/L01.dat and data/S01.dat. (The tests run in
// the build folder, where the disc is "demo_disc".)
#include "Game/GameElements/HealthShrine.h"
#include "Game/GameElements/PickItem.h"
#include "Game/GameElements/SmashableProp.h"
#include "Game/GameElements/Triggers/ClimbTrigger.h"
#include "Game/GameSettings.h"
#include "Game/Gameplay/WindSystem.h"
#include "Game/HUD/Hud.h"
#include "Game/HUD/HudLegend.h"
#include "Game/Input/ForceFeedback.h"
#include "Game/Text/GameText.h"
#include "Game/VisualFx/MultiParticleSystemEffects.h"
#include "Game/World/SectorGeometry.h"
#include "Game/World/StartPosition.h"
#include "Game/ZavMain.h"
#include "Library/CommonSettings.h"
#include "Library/GameElements/CameraElement.h"
#include "Library/GameElements/GeParticleSystem.h"
#include "Library/Graphics/3d/MaterialAttributesManager.h"
#include "Library/Graphics/3d/MeshAttributes.h"
#include "Library/Graphics/3d/MeshAttributesManager.h"
#include "Library/Graphics/3d/ModelAttributes.h"
#include "Library/Graphics/3d/ModelAttributesManager.h"
#include "Library/Graphics/BaseMaterial.h"
#include "Library/Graphics/ModelStreaming/GimgImporter.h"
#include "Library/Graphics/ModelStreaming/StreamingModel.h"
#include "Library/Graphics/Technique.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/ParticleSystem/FastParticleSystem.h"
#include "Library/Sound/SoundEngine.h"
#include "Library/Sound/SoundEvent.h"
#include "tests/Support/SoundTestSupport.h"
#include "tests/Game/World/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Points the disc root at the built demo disc and hands its settings files to AsciiSerializer,
// then checks the values and elements that arrive. Objects that a settings test owns, and the
// singletons it borrows, join a cast under the names the file uses before the parse, and leave it
// before the test ends. The level tests open the archives first, create casts with file paths and
// pass an element creator, so the parse builds the elements itself. Casts, attribute managers and
// techniques outlive a single test body, so TearDown clears them in a fixed order.
class DemoDiscTest : public FileLayerTest
{
protected:
    void SetUp() override
    {
        // This check stands before the base SetUp, so a skipped test has set nothing up. TearDown
        // relies on that.
        if (!std::filesystem::is_directory("demo_disc"))
            GTEST_SKIP() << "no demo disc in the working folder";
        FileLayerTest::SetUp();
        // The absolute path keeps the root valid even if the working folder changes later.
        DVDSetRoot(std::filesystem::absolute("demo_disc").string().c_str());
        GlobalSyncPoint::OnInit();
        // The paths of the game and of level 1.
        FileSystem& fs = FileSystem::Instance();
        // With these four, "<LP>\Settings\level.txt" stands for common/Level001/Settings/level.txt
        // and "<PLP>\Meshes\A.gimg" for wii/Level001/Meshes/A.gimg.
        fs.SetShortcut("<CP>", "common");
        fs.SetShortcut("<PP>", "wii");
        fs.SetShortcut("<LP>", "common/Level001");
        fs.SetShortcut("<PLP>", "wii/Level001");
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even when SetUp has skipped the test. Without this return the
        // base class would be torn down without having been set up.
        if (IsSkipped())
            return;
        CastManager& casts = CastManager::Instance();
        // A test creates only some of these casts, so each name is looked up before it is
        // destroyed. The level tests leave their casts to this loop.
        for (const char* name : {"Demo Global", "Level", "LevelSettings"})
            if (casts.GetCast(String(name)))
                casts.DestroyCast(String(name));
        // The casts are gone by now, and with them the attributes a level file created. Attributes
        // point at techniques, so the attribute managers are emptied before the techniques are
        // destroyed.
        MaterialAttributesManager::Instance().Reset();
        MeshAttributesManager::Instance().Reset();
        ModelAttributesManager::Instance().Reset();
        BaseAttributes::TechniqueItem::ResetForTests();
        Technique::DestroyAllTechniques();
        GlobalSyncPoint::OnInit();
        FileLayerTest::TearDown();
    }
};

// The meshes of a GIMG file by their "model|mesh" names, each marked when
// one of its batches draws a texture.
std::map<std::string, bool> MeshesOfFile(const char* path)
{
    // A missing, empty or short file gives an empty map. The caller's loop then just adds nothing,
    // and its later checks on counts or names have to notice the gap.
    std::map<std::string, bool> meshes;
    FileSystem& fs = FileSystem::Instance();
    const unsigned length = fs.FileLength(path, true);
    EXPECT_GT(length, 0u) << path;
    // Whole aligned blocks, as the drive reads them.
    struct alignas(32) Block
    {
        unsigned char bytes[32];
    };
    // Rounds up to whole blocks: 32 bytes need (32 + 31) / 32 = 1 block, 33 bytes need 2. The
    // alignment comes from the element type, which the vector's allocation honours.
    std::vector<Block> image((length + 31) / 32);
    unsigned char* data = reinterpret_cast<unsigned char*>(image.data());
    // The read is offered the rounded buffer size, but it must deliver at least the file's own
    // length. For a file of 100 bytes that is 128 offered and 100 or more expected. The zero test
    // comes first because an empty vector has no storage to read into.
    if (length == 0 ||
        fs.OpenToMemory(path, data, static_cast<unsigned>(image.size() * sizeof(Block))) < length)
        return meshes;
    // Declared after the image, so it is destroyed before it. The buffer therefore outlives any
    // pointer into it that the import may leave in the model.
    StreamingModel model(path);
    EXPECT_TRUE(GimgImporter::Instance().InterpretMemoryAsModel(data, length, &model, "")) << path;
    // Only the direct children of the root model are walked, and the meshes are taken from them.
    for (const StreamingModel* child : model.children)
        for (StreamingMesh* mesh : child->meshes)
        {
            // One textured batch is enough, and later batches can't clear the mark. A batch
            // without a material counts as untextured, and a mesh without batches stays false.
            bool textured = false;
            for (unsigned b = 0; b < mesh->GetBatchCount(); ++b)
                textured = textured || (mesh->GetBatchMaterial(b) != nullptr &&
                                        mesh->GetBatchMaterial(b)->numReservedTextures > 0);
            // The key is a copy of the name, so the map stays valid after the model is destroyed.
            // If a name came twice, the later mesh's mark would replace the earlier one.
            meshes[mesh->GetName()] = textured;
        }
    return meshes;
}

TEST_F(DemoDiscTest, TheGlobalSettingsAndTheRumblePatternRead)
{
    // Objects of their own, each with values the file must replace.
    GameSettings game;
    game.voVolumeFactor = -1.0f;
    game.cameraSpeedDistortionMaxSpeed = -1.0f;
    CommonSettings common;
    common.quality = -1;
    common.keyRepeatInterval = -1.0f;
    ForceFeedback rumble;
    WindSystem wind;
    wind.strongBlowProfile.variables[WindProfile::BASE_STRENGTH] = -1.0f;
    Cast* cast = CastManager::Instance().CreateCast(String("Demo Global"), String(""), Cast::GROUP_GAMESTATE);
    // No element creator is passed to the parse below, so the objects must already be in the cast
    // under the names the file uses.
    cast->AddMember(&game, "Game Settings", false, false);
    cast->AddMember(&common, "Common Settings", false, false);
    cast->AddMember(&rumble, "ForceFeedback", false, false);
    // The loop covers the indexed profiles. The after-blow profile is a separate field outside
    // PROFILE_COUNT, so it is added on its own and must be removed on its own too.
    for (int i = 0; i < WindSystem::PROFILE_COUNT; ++i)
        cast->AddMember(wind.GetProfile(i), (std::string("WindProfiles|") + WindSystem::windProfileNames[i]).c_str(),
                        false, false);
    cast->AddMember(&wind.strongBlowProfile, "WindProfiles|After Blow", false, false);

    AsciiSerializer::ParseFile("<CP>\\Settings\\global.txt", cast, nullptr, nullptr);
    EXPECT_FLOAT_EQ(game.voVolumeFactor, 0.7f);
    EXPECT_FLOAT_EQ(game.cameraSpeedDistortionMaxSpeed, 200.0f);
    EXPECT_EQ(common.quality, 2);
    EXPECT_FLOAT_EQ(common.keyRepeatInterval, 0.1f);
    // An assertion rather than an expectation, because the lines below index into the list.
    ASSERT_EQ(rumble.rumbleConfigs.size(), 14u);
    EXPECT_STREQ(rumble.rumbleConfigs[1].name.c_str(), "Screenshake") << "the screen shake's pattern";
    // Every pattern the game plays by name is there.
    for (const char* name : {"damage_low", "damage_medium", "damage_high", "Screenshake", "sensing", "MenuHover",
                             "symbol_destroyed_1", "hooked", "unhooked", "grabbed_enemy", "icepick_recoil", "Suck",
                             "suck_release", "enemy_explosion"})
        EXPECT_TRUE(std::any_of(rumble.rumbleConfigs.begin(), rumble.rumbleConfigs.end(),
                                [&](const RumbleConfig& config) { return config.name == name; }))
            << name;
    const RumbleConfig& pattern = rumble.rumbleConfigs[0];
    EXPECT_STREQ(pattern.name.c_str(), "damage_low");
    EXPECT_FLOAT_EQ(pattern.time, 0.4f);
    // The single pulse set's time equals the whole pattern's time, 0.4. The size is asserted first
    // because the next lines read element 0.
    ASSERT_EQ(pattern.pulseSet.size(), 1u);
    EXPECT_FLOAT_EQ(pattern.pulseSet[0].pulse, 0.1f);
    EXPECT_FLOAT_EQ(pattern.pulseSet[0].pause, 0.1f);
    EXPECT_FLOAT_EQ(pattern.pulseSet[0].time, 0.4f);
    // The five wind profiles and the after-blow profile; the script blows "Wind 1".
    const WindProfile& first = *wind.GetProfile(WindSystem::PROFILE_WIND_1);
    EXPECT_FLOAT_EQ(first.variables[WindProfile::BASE_STRENGTH], 0.45f);
    EXPECT_FLOAT_EQ(first.variables[WindProfile::MAX_CHANGE_TIME], 3.0f);
    EXPECT_FALSE(first.influencePlayer);
    const WindProfile& hazardous = *wind.GetProfile(WindSystem::PROFILE_HAZARDOUS_WIND);
    EXPECT_TRUE(hazardous.influencePlayer && hazardous.damagePlayer);
    EXPECT_FLOAT_EQ(wind.strongBlowProfile.variables[WindProfile::BASE_STRENGTH], 0.95f);
    // These objects are locals that end with the test body, while the cast lives on until
    // TearDown. Left inside, they would be dangling members when the cast is destroyed.
    for (Object* member : std::vector<Object*>{&game, &common, &rumble})
        cast->RemoveMember(member);
    for (int i = 0; i < WindSystem::PROFILE_COUNT; ++i)
        cast->RemoveMember(wind.GetProfile(i));
    cast->RemoveMember(&wind.strongBlowProfile);

    // The disc check reads the sound project.
    EXPECT_TRUE(FileSystem::Instance().FileExists("<PP>\\Sfx\\projects\\ZAV_01.fev", true));
}

TEST_F(DemoDiscTest, TheHudAndItsGameTextsTakeTheirSettings)
{
    Hud& hud = Hud::Instance();
    // Init runs before the parse so that the file's values are laid over the ones it sets. That is
    // why the context message, which the file leaves out, can still be checked for its own y of
    // 400.
    hud.Init();
    GameText& texts = GameText::Instance();
    Cast* cast = CastManager::Instance().CreateCast(String("Demo Global"), String(""), Cast::GROUP_GAMESTATE);
    cast->AddMember(&hud, "Hud", false, false);
    cast->AddMember(&texts, "GameText", false, false);
    AsciiSerializer::ParseFile("<CP>\\Settings\\global.txt", cast, nullptr, nullptr);
    EXPECT_FLOAT_EQ(hud.buttonA->textRect.y, 510.0f) << "the prompt moved under the context line";
    EXPECT_FLOAT_EQ(hud.buttonA->instructionRectangle.x, 255.0f);
    EXPECT_FLOAT_EQ(hud.contextMessage->textRect.y, 400.0f) << "a panel the file leaves out keeps its place";
    EXPECT_FLOAT_EQ(hud.maxCharactersPerSecondFastForward, 500.0f);
    EXPECT_STREQ(texts.gameTextFontName.c_str(), "normal");
    EXPECT_EQ(texts.slots.size(), 9u);
    EXPECT_FLOAT_EQ(texts.warningColor.green, 0.2f);
    // Both are singletons that the cast merely borrows, so they leave it before their Exit and
    // before TearDown destroys it.
    cast->RemoveMember(&hud);
    cast->RemoveMember(&texts);
    hud.Exit();
    texts.Exit();
    // The parse changed this colour in a singleton that later tests share, so it is put back by
    // hand after Exit.
    texts.warningColor = Color::RED;
}

TEST_F(DemoDiscTest, LevelOneReadsFromItsArchives)
{
    DataFileSystem& archives = DataFileSystem::Instance();
    // Everything below reads from these two archives, so a failed open ends the test at once.
    ASSERT_TRUE(archives.Open("data\\L01.dat", DataFileSystem::OM_SYNC, DataFileSystem::MH_DEFAULT));
    ASSERT_TRUE(archives.Open("data\\S01.dat", DataFileSystem::OM_LEAVE, DataFileSystem::MH_DEFAULT));
    CastManager& casts = CastManager::Instance();
    // The paths given to the two casts are fetched again with GetPath for the parses below, which
    // run only once LoadLevel has provided the active level.
    Cast* levelCast =
        casts.CreateCast(String("Level"), String("<LP>\\Settings\\level.txt"), Cast::GROUP_GAMESTATE);
    Cast* settingsCast = casts.CreateCast(String("LevelSettings"),
                                          String("<LP>\\Settings\\levelSettings.txt"), Cast::GROUP_GAMESTATE);
    World& world = World::Instance();
    Physics::Instance().Init(); // the level settings load the collision file into it
    world.LoadLevel(1); // reads the visibility file
    Level* level = world.activeLevel;
    ASSERT_NE(level, nullptr);
    // Unlike the global settings, the level files describe elements that don't exist yet, so the
    // parse needs a creator to make them.
    WorldTest::ElementCreator creator;
    AsciiSerializer::ParseFile(levelCast->GetPath().c_str(), levelCast, &creator, nullptr);
    AsciiSerializer::ParseFile(settingsCast->GetPath().c_str(), settingsCast, &creator, nullptr);
    // Called only after both files are parsed, so the level's elements and its settings are
    // complete by then.
    world.OnLevelSettingsLoaded();

    ASSERT_EQ(level->sectors.size(), 3u);
    EXPECT_STREQ(level->sectors[0]->GetName(), "A");
    EXPECT_STREQ(level->sectors[1]->GetName(), "B");
    EXPECT_STREQ(level->sectors[2]->GetName(), "C");
    ASSERT_EQ(level->portals.size(), 1u);
    EXPECT_STREQ(level->portals[0]->GetName(), "Door AB");
    EXPECT_FLOAT_EQ(level->backgroundColor.blue, 0.25f);
    EXPECT_STREQ(level->startPosition->GetStartSector().c_str(), "A");
    // The start point agrees with the floor table below, where z -4 also lies in sector A.
    EXPECT_FLOAT_EQ(level->startPosition->GetPosition().z, -4.0f);

    // The collision file's floors name the sector under a point by a ray down.
    std::vector<String> models;
    level->GetCollisionModels(models);
    EXPECT_EQ(models.size(), 3u);
    // The points bracket the borders: z 29 is still B and z 31 is C, z 49 is still C and z 51 has
    // no floor, so no sector is expected there.
    const struct
    {
        float z;
        const char* sector;
    } under[] = {{-9.0f, "A"}, {-4.0f, "A"}, {0.0f, "A"}, {11.0f, "B"}, {29.0f, "B"}, {31.0f, "C"}, {49.0f, "C"},
                 {51.0f, nullptr}};
    for (const auto& point : under)
    {
        const Sector* sector = level->GetSectorFromPosition(Vector3(0.0f, 2.5f, point.z));
        // EXPECT_STREQ treats two null pointers as equal and a null against a string as a failure,
        // so the last row needs no case of its own.
        EXPECT_STREQ(sector != nullptr ? sector->GetName() : nullptr, point.sector) << "z " << point.z;
    }

    PVS& pvs = *level->pvs;
    EXPECT_TRUE(pvs.IsVisible("A", "B"));
    std::vector<const char*> portals;
    pvs.GetPortals("A", pvs.GetID("B"), portals);
    ASSERT_EQ(portals.size(), 1u);
    EXPECT_STREQ(portals[0], "Door AB");
    std::vector<unsigned> preload;
    pvs.GetPreloadSet("B", preload);
    // The comparison includes the order: C must come before A in the preload set of B.
    EXPECT_EQ(preload, (std::vector<unsigned>{pvs.GetID("C"), pvs.GetID("A")}));
    EXPECT_TRUE(pvs.IsVisible("B", "C")) << "the flight looks on from B into C";
    // Visibility does not carry over: A sees B and B sees C, yet A must not see C.
    EXPECT_FALSE(pvs.IsVisible("A", "C"));

    EXPECT_TRUE(FileSystem::Instance().FileExists("<LP>\\Sectors\\README.txt", true)); // in S01.dat
    // The level's drawn world: the texture index in L01.dat (read at start-up),
    // each sector's meshes and the textures in S01.dat (streamed with the sectors).
    for (const char* file : {"<PLP>\\Meshes\\gimgtimg.str", "<PLP>\\Meshes\\A.gimg", "<PLP>\\Meshes\\B.gimg",
                             "<PLP>\\Meshes\\C.gimg", "<PLP>\\Textures\\floor.timg", "<PLP>\\Textures\\wall.timg",
                             "<PLP>\\Textures\\column.timg"})
        EXPECT_TRUE(FileSystem::Instance().FileExists(file, true)) << file;
    // Each sector streams its file through its geometry element.
    for (const char* sector : {"A", "B", "C"})
    {
        // The name is built per sector, for example "A|Geometry". A missing member and a member of
        // another type both end as null, which the assertion below catches.
        const CastMember* member = levelCast->FindMember(String::Create("%s|Geometry", sector).c_str(), 0);
        const SectorGeometry* geometry = member != nullptr ? dynamic_cast<const SectorGeometry*>(member->object) : nullptr;
        ASSERT_NE(geometry, nullptr) << sector;
        const String gimg = geometry->GetGimgFile().GetString();
        EXPECT_TRUE(FileSystem::Instance().FileExists(gimg.c_str(), true)) << gimg.c_str();
    }
    // Closing one archive shows where each file came from. A.gimg must vanish, which also proves
    // that the earlier check did not find it as a loose file, while the texture index must still
    // be found.
    archives.Close("data\\S01.dat");
    EXPECT_TRUE(FileSystem::Instance().FileExists("<PLP>\\Meshes\\gimgtimg.str", true)) << "in L01.dat";
    EXPECT_FALSE(FileSystem::Instance().FileExists("<PLP>\\Meshes\\A.gimg", true)) << "in S01.dat only";
    // Undone in reverse: the world's members leave the casts while the level still exists, then
    // the level goes, and physics, which took the collision file, goes last.
    world.RemoveCastMembers();
    world.UnloadLevel();
    Physics::Instance().Exit();
}

TEST_F(DemoDiscTest, TheRenderAttributesNameTheMeshesOfTheSectorFilesAndEveryTexturedMeshHasATechnique)
{
    DataFileSystem& archives = DataFileSystem::Instance();
    ASSERT_TRUE(archives.Open("data\\L01.dat", DataFileSystem::OM_SYNC, DataFileSystem::MH_DEFAULT));
    ASSERT_TRUE(archives.Open("data\\S01.dat", DataFileSystem::OM_LEAVE, DataFileSystem::MH_DEFAULT));
    Cast* levelCast = CastManager::Instance().CreateCast(String("Level"), String("<LP>\\Settings\\level.txt"),
                                                         Cast::GROUP_GAMESTATE);
    // Read as the game reads it, render attributes included.
    AsciiSerializer::ParseFile(levelCast->GetPath().c_str(), levelCast, &ZavMain::Instance(), nullptr);

    // Each geometry element's models and meshes, by "<element>|<model>" and
    // "<element>|<model>|<mesh>".
    std::set<std::string> models;
    std::map<std::string, bool> textured;
    unsigned elements = 0;
    for (unsigned i = 0; i < levelCast->GetMemberCount(); ++i)
        if (const auto* geometry = dynamic_cast<const SectorGeometry*>(levelCast->GetMember(i)->object))
        {
            ++elements;
            const std::string element = geometry->GetName();
            for (const auto& [mesh, hasTexture] : MeshesOfFile(geometry->GetGimgFile().GetString().c_str()))
            {
                // For an element E and a mesh "m|n" this records "E|m" here and "E|m|n" in the
                // line below. A name without a bar would be taken whole, since substr then runs to
                // the end.
                models.insert(element + "|" + mesh.substr(0, mesh.find('|')));
                textured[element + "|" + mesh] = hasTexture;
            }
        }
    // Guards the later loops: with too few geometry elements, their name checks would have too
    // little to compare against.
    ASSERT_EQ(elements, 3u);

    // A name that misses its model or mesh leaves that mesh without the technique it gives.
    std::map<std::string, bool> hasTechnique;
    unsigned attributes = 0;
    for (unsigned i = 0; i < levelCast->GetMemberCount(); ++i)
    {
        const Object* object = levelCast->GetMember(i)->object;
        const auto* model = dynamic_cast<const ModelAttributes*>(object);
        const auto* mesh = dynamic_cast<const MeshAttributes*>(object);
        // The cast also holds sectors, geometry and other elements, which have no part in this
        // check.
        if (model == nullptr && mesh == nullptr)
            continue;
        ++attributes;
        const std::string name = object->GetName();
        if (mesh != nullptr)
            EXPECT_TRUE(textured.count(name))
                << "the mesh attributes '" << name << "' name no mesh of a sector file";
        else
            EXPECT_TRUE(models.count(name))
                << "the model attributes '" << name << "' name no model of a sector file";
        // The two pointer types differ, so one side is cast to the shared base to give the
        // conditional a common type.
        const BaseAttributes* attributesOf =
            mesh != nullptr ? static_cast<const BaseAttributes*>(mesh) : model;
        hasTechnique[name] = attributesOf->GetTechnique() != nullptr;
    }
    // Without a count above zero, a file with no render attributes would pass the name checks
    // unexamined. The count of textured meshes below does the same for its loop.
    EXPECT_GT(attributes, 0u);
    // The render queue takes the mesh's technique, else its model's.
    unsigned texturedMeshes = 0;
    for (const auto& [mesh, hasTexture] : textured)
    {
        if (!hasTexture)
            continue;
        ++texturedMeshes;
        // Cuts at the last bar, so "E|m|n" gives "E|m", the key of the model's attributes. Cutting
        // at the first bar would go wrong, as element names can contain bars themselves.
        const std::string model = mesh.substr(0, mesh.rfind('|'));
        // Indexing the map with an unknown name adds it as false, so a mesh or model without
        // attributes simply counts as having no technique.
        EXPECT_TRUE(hasTechnique[mesh] || hasTechnique[model])
            << "the textured mesh '" << mesh << "' has no technique: it would show its vertex colours only";
    }
    EXPECT_GT(texturedMeshes, 0u);
}

TEST_F(DemoDiscTest, TheClimbsCamerasIceAxeAndSoundsAreOnTheDisc)
{
    // The three cameras the game adds to the cast take their settings from the file.
    CameraElement cameras[3];
    Cast* cast = CastManager::Instance().CreateCast(String("Demo Global"), String(""), Cast::GROUP_GAMESTATE);
    for (int i = 0; i < 3; ++i)
        cast->AddMember(&cameras[i], ClimbTrigger::CAMERA_NAMES[i], false, false);
    AsciiSerializer::ParseFile("<CP>\\Settings\\global.txt", cast, nullptr, nullptr);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(cameras[i].cameraMode, CameraElement::CAMMODE_FOLLOW_PLAYER_ROTATED) << ClimbTrigger::CAMERA_NAMES[i];
        EXPECT_NE(cameras[i].GetPosition(), Vector3::ZERO) << ClimbTrigger::CAMERA_NAMES[i];
        cast->RemoveMember(&cameras[i]);
    }
    // Still valid after the removal above, because the cast only borrowed the cameras and the test
    // owns them.
    EXPECT_FLOAT_EQ(cameras[2].targetOffset.y, 1.6f) << "the cliffhanger camera looks up at him";

    EXPECT_TRUE(FileSystem::Instance().FileExists("<PP>\\Props\\Meshes\\PRP_Iceaxe02.gr2", true));

    // Declared ahead of everything that uses the engine, so it is the last of these locals to be
    // destroyed.
    ScopedSoundEngine sound(true);
    SoundEngine& engine = SoundEngine::Instance();
    ASSERT_TRUE(engine.AddSoundProject("ZAV_01.fev", false));
    // Built without any level data, so the sound names checked are the ones a new trigger starts
    // with.
    ClimbTrigger climb;
    for (const char* path :
         {climb.iceBitsSoundName.c_str(), climb.icePickName.c_str(), climb.icePickHardName.c_str(), climb.stepName.c_str(),
          ClimbTrigger::RUMBLE_SOUND, ClimbTrigger::DEATH_SOUND})
    {
        SoundEvent* event = engine.CreateEvent(path, false);
        // An expectation lets the loop go on, so one run reports every missing sound. The null
        // test then keeps a missing event from being released.
        EXPECT_NE(event, nullptr) << path;
        if (event != nullptr)
            engine.ReleaseEvent(event);
    }
}

TEST_F(DemoDiscTest, ThePropsSparklesTheShrinesSmokeAndTheirSoundsAreOnTheDisc)
{
    // The members the game adds at start-up take their systems from the files.
    GeParticleSystem pick, stick, smoke;
    Cast* effects = CastManager::Instance().CreateCast(String("Demo Effects"), String(""), Cast::GROUP_GAMESTATE);
    effects->AddMember(&pick, "ParticleFxPresets|PickItem", false, false);
    effects->AddMember(&stick, "ParticleFxPresets|IncenseStick", false, false);
    AsciiSerializer::ParseFile("<CP>\\Settings\\effects.txt", effects, nullptr, nullptr);
    Cast* global = CastManager::Instance().CreateCast(String("Demo Global"), String(""), Cast::GROUP_GAMESTATE);
    global->AddMember(&smoke, HealthShrine::SMOKE_NAME, false, false);
    AsciiSerializer::ParseFile("<CP>\\Settings\\global.txt", global, nullptr, nullptr);
    // The first two systems come from effects.txt and the smoke from global.txt. A different pool
    // size in either file needs a change here too.
    const std::pair<GeParticleSystem*, unsigned> pools[] = {{&pick, 24u}, {&stick, 24u}, {&smoke, 60u}};
    for (const auto& [system, count] : pools)
        EXPECT_EQ(system->GetParticleSystem()->GetNumParticles(), count) << system->GetName();
    EXPECT_NE(pick.GetParticleSystem()->GetPresetInfo(), nullptr) << "pickups rebuild the sparkle's look from it";
    // The three systems are locals, so they leave their casts before the test body ends.
    effects->RemoveMember(&pick);
    effects->RemoveMember(&stick);
    global->RemoveMember(&smoke);

    ScopedSoundEngine sound(true);
    SoundEngine& engine = SoundEngine::Instance();
    ASSERT_TRUE(engine.AddSoundProject("ZAV_01.fev", false));
    for (const char* path : {PickItem::PICKUP_SFX, SmashableProp::soundName, HealthShrine::musicName})
    {
        SoundEvent* event = engine.CreateEvent(path, false);
        EXPECT_NE(event, nullptr) << path;
        if (event != nullptr)
            engine.ReleaseEvent(event);
    }
}


TEST_F(DemoDiscTest, TheEnemiesTheClimbsAndTheSymbolsSharedEffectsHaveTheirSystems)
{
    // The systems the game registers at start-up, read from the file: each
    // with its pool; the fade's swirl and flash, the hit, the shock waves and
    // the white aura are emitted by the game alone, the climb's bits by
    // their own spots.
    using MPSE = MultiParticleSystemEffects;
    CastManager& casts = CastManager::Instance();
    // The cast may already exist in this process. The test then uses it as it is, and at the end
    // destroys it only if it created it here.
    const bool ownCast = casts.GetCast(String("Effects")) == nullptr;
    if (ownCast)
        casts.CreateCast(String("Effects"), String("<CP>\\Settings\\effects.txt"), Cast::GROUP_PERSISTENT);
    MPSE& effects = MPSE::Instance();
    // Init must come before the parse, which passes no creator and so can only fill systems that
    // are already registered.
    effects.Init();
    AsciiSerializer::ParseFile("<CP>\\Settings\\effects.txt", casts.GetCast(String("Effects")), nullptr, nullptr);
    const struct
    {
        MPSE::Effects effect;
        size_t systems;
        bool emitsByItself;
    } expected[] = {{MPSE::EFFECT_ENEMY_SENSING, 3, false},   {MPSE::EFFECT_ENEMY_NORMAL, 3, false},
                    {MPSE::EFFECT_ENEMY_TELEPORT_IN, 5, false}, {MPSE::EFFECT_ENEMY_TELEPORT_OUT, 5, false},
                    {MPSE::EFFECT_ENEMY_HIT, 1, false},        {MPSE::EFFECT_ENEMY_DYING, 4, false},
                    {MPSE::EFFECT_ENEMY_REDEEMED, 6, false},   {MPSE::EFFECT_CLIMBING, 1, true},
                    {MPSE::EFFECT_RIPPABLE, 1, false},         {MPSE::EFFECT_RIPPABLE_OUT_OF_RANGE, 1, false}};
    for (const auto& e : expected)
    {
        std::vector<GeParticleSystem*> systems;
        effects.GetEffect(systems, e.effect);
        // The number of systems is asserted first, since an empty or short list would let the loop
        // below pass with too little checked.
        ASSERT_EQ(systems.size(), e.systems) << e.effect;
        for (GeParticleSystem* element : systems)
        {
            const FastParticleSystem* system = element->GetParticleSystem();
            EXPECT_TRUE(system->HasPool()) << element->GetName();
            EXPECT_GT(system->GetNumParticles(), 0u) << element->GetName();
            EXPECT_EQ(system->HasFlag(FastParticleSystem::FLAG_AUTO_GENERATE), e.emitsByItself) << element->GetName();
        }
    }
    // The swirl's layers are emitted whole; the sensing look and the dying
    // phases by the second.
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_EQ(effects.GetParticleSystem(MPSE::EFFECT_ENEMY_TELEPORT_IN, i)->GetParticleSystem()->emitterSpeed, 0.0f);
    // This covers all four systems of the dying effect, whereas the loop above takes only the
    // first four of the five that the teleport-in effect has.
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_GT(effects.GetParticleSystem(MPSE::EFFECT_ENEMY_DYING, i)->GetParticleSystem()->emitterSpeed, 0.0f);
    // Exit runs while the cast still exists, and only then is the cast destroyed.
    effects.Exit();
    if (ownCast)
        casts.DestroyCast(String("Effects"));
}

} // namespace
