/*
 * Drives the one ZavMain instance through letterbox drawing, object creation by class name,
 * settings loading, and the set-up and exit of casts, cameras and player. Results are read back
 * from the singletons it works on: Render2d, CastManager, CameraManager and ShadowManager. These
 * outlive a single test, so fixtures and test ends put back what they changed. Global casts must
 * exist before cameras, and cameras before the player's cameras; the exit calls run in the
 * opposite order.
 */
#include "Game/ZavMain.h"

#include "Game/Camera/ChaseCameraController.h"
#include "Game/Camera/ThirdPersonCameraController.h"
#include "Game/Camera/SensingCameraController.h"
#include "Game/Enemy/Enemy.h"
#include "Game/GameSettings.h"
#include "Game/Player/Player.h"
#include "Library/Base/Object.h"
#include "Library/CommonSettings.h"
#include "Library/GameElements/GameElement.h"
#include "Library/Graphics/2d/Align2d.h"
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Graphics/Camera/PerspectiveController.h"
#include "Library/Graphics/Lighting/ShadowManager.h"
#include "Library/Main/Cast.h"
#include "Library/Main/CastManager.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Math.h"
#include "tests/Library/File/FileLayerFixture.h"
#include "tests/Support/ReportCapture.h"
#include "tools/Builders/BnsWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// A settings object with one key, creatable by class name.
class BootSetting : public Object
{
public:
    const char* GetClassName() const override { return "BootSetting"; }
    // The section and key names must match the text that PutText writes, or the value would not be
    // found on loading.
    void Serialize(Serializer* serializer, const char* name) override
    {
        serializer->Section("BootSetting", name);
        serializer->Update("value", &value);
        serializer->SectionEnd();
    }
    // The default of 1 differs from the 3 and 7 the tests put in files, so the value alone tells
    // which source was read, or that none was.
    int value = 1;
};

// Constructed during static initialisation, so the class name is known before the first test asks
// for it.
FactoryRegister<Object, BootSetting> registerBootSetting("BootSetting");

// ---- Letterbox -----------------------------------------------------------------------------

class LetterBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The screen size is static and outlasts the test, so it is kept here for TearDown.
        saved = Align2d::currentSize;
        // Takes away quads left by earlier drawing, so that the tests count only the bars.
        Render2d::Instance().TakeQuads();
    }
    void TearDown() override
    {
        Align2d::SetCurrentSize(saved.x, saved.y);
        // Sets the fixed value 16:9 rather than a saved one; the narrow-screen test relies on it
        // without setting it.
        CommonSettings::Instance().letterBoxAspect = 16.0f / 9.0f;
    }
    Vector2 saved;
};

// At 16:9 a width of 640 gives a picture 640 / (16/9) = 360 high. The remaining 480 - 360 = 120 is
// split into two bars of 60, and the lower one starts at 480 - 60 = 420.
TEST_F(LetterBoxTest, ANarrowScreenGetsBarsAboveAndBelow)
{
    Align2d::SetCurrentSize(640.0f, 480.0f);
    ZavMain::Instance().RenderLetterBox();
    const std::vector<Render2d::Quad> bars = Render2d::Instance().TakeQuads();
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_FLOAT_EQ(bars[0].rect.y, 0.0f);
    EXPECT_FLOAT_EQ(bars[0].rect.width, 640.0f);
    EXPECT_FLOAT_EQ(bars[0].rect.height, 60.0f);
    EXPECT_FLOAT_EQ(bars[1].rect.y, 420.0f);
    EXPECT_FLOAT_EQ(bars[1].rect.height, 60.0f);
    EXPECT_FLOAT_EQ(bars[0].color.alpha, Color::BLACK.alpha);
    EXPECT_FLOAT_EQ(bars[0].color.red, 0.0f);
}

// At an aspect of 2 a height of 400 gives a picture 800 wide. The remaining 200 is split into two
// bars of 100, so the right one starts at 900.
TEST_F(LetterBoxTest, AWideScreenGetsBarsLeftAndRight)
{
    Align2d::SetCurrentSize(1000.0f, 400.0f);
    CommonSettings::Instance().letterBoxAspect = 2.0f;
    ZavMain::Instance().RenderLetterBox();
    const std::vector<Render2d::Quad> bars = Render2d::Instance().TakeQuads();
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_FLOAT_EQ(bars[0].rect.x, 0.0f);
    EXPECT_FLOAT_EQ(bars[0].rect.width, 100.0f);
    EXPECT_FLOAT_EQ(bars[0].rect.height, 400.0f);
    EXPECT_FLOAT_EQ(bars[1].rect.x, 900.0f);
}

// ---- Objects by class name -----------------------------------------------------------------

class DynamicObjectTest : public ::testing::Test
{
protected:
    // Registered, so that numbered names look at its members.
    DynamicObjectTest()
        : cast(*CastManager::Instance().CreateCast(String("DynamicTest"), String(""), Cast::GROUP_GAMESTATE))
    {
    }
    // The manager owns the cast, so the reference in the fixture is dead after this call.
    void TearDown() override { CastManager::Instance().DestroyCast(String("DynamicTest")); }
    // A reference has to be bound in the constructor, which is why the cast is made there and not
    // in SetUp.
    Cast& cast;
    ZavMain& main = ZavMain::Instance();
};

// The leading "class " is dropped before the lookup. The new object is also entered in the given
// cast under the name passed in, with its member record marked as dynamic.
TEST_F(DynamicObjectTest, AClassWrittenWithItsPrefixIsTheSameClass)
{
    Object* plain = main.CreateDynamicObject(&cast, "BootSetting", "A");
    Object* prefixed = main.CreateDynamicObject(&cast, "class BootSetting", "B");
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(prefixed, nullptr);
    EXPECT_STREQ(prefixed->GetClassName(), "BootSetting");
    ASSERT_NE(cast.FindMember("B", 0), nullptr);
    EXPECT_EQ(cast.FindMember("B", 0)->object, prefixed);
    EXPECT_TRUE(cast.FindMember("B", 0)->dynamic);
}

// A null name and an empty one are treated alike. The first object is already a member when the
// second is made, so its number is taken and the second gets another.
TEST_F(DynamicObjectTest, AnUnnamedObjectGetsTheFirstFreeNumberedName)
{
    Object* first = main.CreateDynamicObject(&cast, "BootSetting", nullptr);
    Object* second = main.CreateDynamicObject(&cast, "BootSetting", "");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const std::string a = first->GetName();
    const std::string b = second->GetName();
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(a.rfind("BootSetting_", 0), 0u) << a;
    EXPECT_EQ(b.rfind("BootSetting_", 0), 0u) << b;
    EXPECT_NE(a, b);
}

// Prefix and name are joined with a bar. Members of the global casts, such as "Inventory|Player
// Inventory", have names of the same form.
TEST_F(DynamicObjectTest, APrefixGoesInFrontOfTheName)
{
    Object* object = main.CreateObject(&cast, "BootSetting", "Child", "Parent", true);
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(object->GetName(), "Parent|Child");
}

TEST_F(DynamicObjectTest, AnUnknownClassGivesNoObjectAndAReport)
{
    ScopedReportCapture reports;
    EXPECT_EQ(main.CreateDynamicObject(&cast, "NoSuchClass", "X"), nullptr);
    EXPECT_TRUE(reports.Contains("Could not create Dynamic Object\nclass=<NoSuchClass> name=<X>\n"));
    // A failed creation must not leave an empty member behind in the cast.
    EXPECT_EQ(cast.GetMemberCount(), 0u);
}

// A null cast stands for the cast registered as "Level". The first call needs that no such cast
// exists yet, so the test destroys its own at the end; otherwise a repeated run would find it and
// make the object.
TEST_F(DynamicObjectTest, WithoutACastTheObjectGoesToTheLevelCastOrIsNotMade)
{
    ScopedReportCapture reports;
    EXPECT_EQ(main.CreateDynamicObject(nullptr, "BootSetting", "Loose"), nullptr);
    Cast* level = CastManager::Instance().CreateCast(String("Level"), String(""), Cast::GROUP_GAMESTATE);
    ASSERT_NE(level, nullptr);
    EXPECT_NE(main.CreateDynamicObject(nullptr, "BootSetting", "InLevel"), nullptr);
    EXPECT_NE(level->FindMember("InLevel", 0), nullptr);
    CastManager::Instance().DestroyCast(String("Level"));
}

// ---- Settings files ------------------------------------------------------------------------

class LoadSettingsTest : public FileLayerTest
{
protected:
    // The shortcuts turn the cast's path "<CP>\\Settings\\boot.txt" into common/Settings/boot.txt,
    // where PutText writes, while <PP> leads to the wii folder that holds the binary form. The
    // base fixture is set up first because the files go through its layer.
    void SetUp() override
    {
        FileLayerTest::SetUp();
        FileSystem& fs = FileSystem::Instance();
        fs.Init();
        fs.SetShortcut("<PP>", "wii");
        fs.SetShortcut("<CP>", "common");
        fs.SetShortcut("<TP>", "Textures");
        cast.AddMember(&setting, "S", false, false);
    }
    void TearDown() override
    {
        // The setting is a plain member of the fixture and not the cast's to delete, so the cast
        // lets go of it before both are destroyed.
        cast.Clear(false);
        FileLayerTest::TearDown();
    }
    // The section carries the class name and the member name "S", the same pair under which SetUp
    // adds the setting to the cast.
    void PutText(int value)
    {
        PutOnDisc("common/Settings/boot.txt",
                  "OBJECT START\nclass type: \"BootSetting\"\n[BootSetting] \"S\"\n{\n"
                  "\"value\" " +
                      std::to_string(value) + "\n}\n\n");
    }
    void PutBinary(int value)
    {
        // A separate object is written, so the one under test keeps its default until LoadSettings
        // changes it.
        BootSetting written;
        written.value = value;
        BnsWriter writer;
        writer.AddRecord(&written, "BootSetting", "S", false);
        PutOnDisc("wii/Settings/boot.bns", writer.Finish());
    }

    BootSetting setting;
    Cast cast{String("Boot"), String("<CP>\\Settings\\boot.txt"), Cast::GROUP_PERSISTENT};
};

TEST_F(LoadSettingsTest, TheBinaryFormIsPreferred)
{
    PutText(3);
    PutBinary(7);
    ZavMain::Instance().LoadSettings(&cast);
    EXPECT_EQ(setting.value, 7);
}

// A missing binary file is an ordinary case and leads to the text file, whereas one that is
// present but does not parse is fatal.
TEST_F(LoadSettingsTest, WithoutTheBinaryFormTheTextFileIsRead)
{
    PutText(3);
    ZavMain::Instance().LoadSettings(&cast);
    EXPECT_EQ(setting.value, 3);
}

TEST_F(LoadSettingsTest, WithoutEitherFileTheDefaultsStay)
{
    ScopedReportCapture quiet;
    ZavMain::Instance().LoadSettings(&cast);
    EXPECT_EQ(setting.value, 1);
}

TEST_F(LoadSettingsTest, ACastWithoutAPathIsNotLoaded)
{
    PutText(3);
    Cast menu(String("Menu"), String(""), Cast::GROUP_PERSISTENT);
    menu.AddMember(&setting, "S", false, false);
    ZavMain::Instance().LoadSettings(&menu);
    // This local cast holds the fixture's setting too, so it is emptied before it goes out of
    // scope.
    menu.Clear(false);
    EXPECT_EQ(setting.value, 1);
}

TEST_F(LoadSettingsTest, ABinaryFileThatDoesNotParseIsFatal)
{
    PutOnDisc("wii/Settings/boot.bns", std::string("not a settings file"));
    // The capture records the fatal error and lets the test run on after it, so the message can be
    // examined.
    ScopedFatalCapture fatals;
    ScopedReportCapture quiet;
    ZavMain::Instance().LoadSettings(&cast);
    ASSERT_EQ(fatals.Count(), 1);
    EXPECT_NE(fatals.LastMessage().find("Can't load binary settings file '"), std::string::npos);
    EXPECT_NE(fatals.LastMessage().find("boot.bns'.\nPlease run windows version first!"), std::string::npos);
}

// ---- Casts and cameras ---------------------------------------------------------------------

TEST(ZavMainCasts, TheEightPersistentCastsWithTheirMembers)
{
    ZavMain& main = ZavMain::Instance();
    // Must be paired with ExitGlobalCasts, since the casts are registered by name in a manager
    // that outlives the test.
    main.InitGlobalCasts();
    CastManager& casts = CastManager::Instance();
    for (const char* name :
         {"Misc", "Global", "EnemySettings", "Sound", "Effects", "Particle Presets", "Player", "Menu"})
    {
        Cast* cast = casts.GetCast(String(name));
        ASSERT_NE(cast, nullptr) << name;
        EXPECT_EQ(cast->GetGroup(), Cast::GROUP_PERSISTENT) << name;
    }
    Cast* global = casts.GetCast(String("Global"));
    EXPECT_STREQ(global->GetPath().c_str(), "<CP>\\Settings\\global.txt");
    for (const char* member :
         {"Game Settings", "Common Settings", "ForceFeedback", "Inventory|Player Inventory",
          "Inner Monologue", "Cutscene Player", "Music Player", "Ambience Player"})
        EXPECT_NE(global->FindMember(member, 0), nullptr) << member;
    // The member is the settings singleton itself and not a copy, so loading the cast changes the
    // values the game reads.
    EXPECT_EQ(global->FindMember("Game Settings", 0)->object, &GameSettings::Instance());
    EXPECT_NE(casts.GetCast(String("Misc"))->FindMember("SoundEngine", 0), nullptr);
    EXPECT_NE(casts.GetCast(String("EnemySettings"))->FindMember("Enemy|Enemy Settings", 0), nullptr);
    // An empty path makes LoadSettings skip the cast, as ACastWithoutAPathIsNotLoaded shows.
    EXPECT_TRUE(casts.GetCast(String("Menu"))->GetPath().IsEmpty());

    main.ExitGlobalCasts();
    EXPECT_EQ(casts.GetCast(String("Global")), nullptr);
    EXPECT_EQ(casts.GetCast(String("Menu")), nullptr);
}

// A concrete element that does nothing and is not an Enemy, used as the counterpart in the shadow
// test.
class PlainElement : public GameElement
{
public:
    const char* GetClassName() const override { return "PlainElement"; }
    void Render() override {}
    void Update(float) override {}
};

// ShadowManager asks a replaceable function whether an element is an enemy. With the active bit
// cleared on both, the enemy drops out and the plain element stays; setting the bit again brings
// the enemy back.
TEST(ZavMainShadows, OnlyEnemiesNeedTheActiveBitToCastAShadow)
{
    Enemy enemy;
    enemy.fader.SetFade(1.0f); // faded in: a hidden ghost casts nothing anyway
    PlainElement plain;
    EXPECT_TRUE(ZavMain::IsEnemyElement(&enemy));
    EXPECT_FALSE(ZavMain::IsEnemyElement(&plain));
    EXPECT_FALSE(ZavMain::IsEnemyElement(nullptr));
    // The hook is static, so the earlier function is kept and put back at the end for other tests.
    bool (*const saved)(const GameElement*) = ShadowManager::isEnemy;
    ShadowManager::isEnemy = &ZavMain::IsEnemyElement;
    enemy.ClearStatus(GameElement::STATUS_ACTIVE, true);
    plain.ClearStatus(GameElement::STATUS_ACTIVE, true);
    EXPECT_FALSE(ShadowManager::Instance().IsRendered(&enemy));
    EXPECT_TRUE(ShadowManager::Instance().IsRendered(&plain));
    enemy.SetStatus(GameElement::STATUS_ACTIVE, true);
    EXPECT_TRUE(ShadowManager::Instance().IsRendered(&enemy));
    ShadowManager::isEnemy = saved;
}

TEST(ZavMainCameras, SevenCamerasShareOneProjectionAndJoinTheManagerAndTheCast)
{
    ZavMain& main = ZavMain::Instance();
    main.InitGlobalCasts();
    CameraManager& cameras = CameraManager::Instance();
    // Cameras may already be registered, so the test checks the growth by seven and the return to
    // this count.
    const size_t before = cameras.GetCameraCount();
    main.InitCameras();
    EXPECT_EQ(cameras.GetCameraCount(), before + 7);
    ASSERT_NE(main.perspectiveController, nullptr);
    // A quarter of pi is a field of view of 45 degrees, given in radians.
    EXPECT_FLOAT_EQ(main.perspectiveController->fov, Math::PI / 4.0f);
    EXPECT_FLOAT_EQ(main.perspectiveController->aspect, 1.333f);
    EXPECT_FLOAT_EQ(main.perspectiveController->nearClip, 0.1f);
    EXPECT_FLOAT_EQ(main.perspectiveController->farClip, 10000.0f);
    // The id in the camera manager and the camera's own name are separate: this one is
    // "PlayerCamera" to the manager but "ThirdPersonCamera" as an object.
    EXPECT_STREQ(cameras.GetCameraId(main.thirdPersonCamera), "PlayerCamera");
    EXPECT_STREQ(main.thirdPersonCamera->GetName(), "ThirdPersonCamera");
    EXPECT_STREQ(cameras.GetCameraId(main.climbDownCamera), "ClimbDownCamera");
    // The combat camera is driven by the chase controller.
    EXPECT_EQ(main.combatCamera->GetViewController(), main.thirdPersonController);
    EXPECT_EQ(main.sensingCamera->GetProjectionController(), main.perspectiveController);
    Cast* global = CastManager::Instance().GetCast(String("Global"));
    // The view controller's Object base is the member, named by the cast.
    const CameraController* combat = main.combatController;
    const CameraController* chase = main.thirdPersonController;
    EXPECT_EQ(global->FindMember("CombatCamera", 0)->object, combat);
    EXPECT_EQ(global->FindMember("PlayerCamera", 0)->object, chase);
    EXPECT_STREQ(combat->GetName(), "CombatCamera");
    // Game elements as well: the container updates the chase controller (a no-op) and skips the others.
    EXPECT_FALSE(main.thirdPersonController->HasStartStatus(GameElement::STATUS_SKIP_CONTAINER));
    for (const GameElement* element : {static_cast<const GameElement*>(main.combatController),
                                       static_cast<const GameElement*>(main.sensingController),
                                       static_cast<const GameElement*>(main.freeCameraController)})
    {
        EXPECT_TRUE(element->HasStatus(GameElement::STATUS_SKIP_CONTAINER));
        EXPECT_TRUE(element->HasStartStatus(GameElement::STATUS_SKIP_CONTAINER));
    }

    Player::CreatePlayer();
    // Hands the cameras to the player, so it comes after both InitCameras and CreatePlayer.
    main.InitPlayerCameras();
    EXPECT_EQ(Player::singletonPointer->GetCameraForMode(Player::CAMERA_COMBAT), main.combatCamera);
    main.ExitPlayer();
    EXPECT_EQ(Player::singletonPointer, nullptr);

    // The player, which refers to the cameras, is already gone. The Global cast must still exist,
    // because the cameras' members are taken out of it and the check below looks there; after
    // ExitGlobalCasts the pointer is dead.
    main.ExitCameras();
    EXPECT_EQ(cameras.GetCameraCount(), before);
    EXPECT_EQ(main.thirdPersonCamera, nullptr);
    EXPECT_EQ(global->FindMember("CombatCamera", 0), nullptr);
    main.ExitGlobalCasts();
}

} // namespace
