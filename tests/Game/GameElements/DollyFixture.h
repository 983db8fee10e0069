#pragma once
// The dolly props' tests: kit models in code and a disc with them, a player
// standing at the origin, level text written from a dolly set up in code and
// read back (with keys replaced), and a floor for the ground snap.
//
// The figures (AnimationFixtures::Figure): the farmer's files (bones "bjRoot",
// "bjSpine", "bjHead" 2 m up), the player's ("jRoot", ..., "jLeftHand",
// "jRightWeaponBone"), and a model and mesh pair "<CP>/Props/prop_model.gr2"
// and "<CP>/Props/prop_mesh.gr2" ("pRoot", ...). Each has the clips
// "<CP>/Anims/<model>_idle.gr2" (1 s, still), "_turn" (2 s, the root turns
// 10 degrees to the left by 1 s and back by 2 s) and "_walk" (1 s, the root
// travels 2 m along +z). The path model "<CP>/Props/path.gr2" has bone 1
// "path_camera", which "<CP>/Props/path_anim.gr2" moves from the origin 4 m
// along +z over 2 s. The ice picks are one-triangle props.

#include "Game/Assets/AssetManager.h"
#include "Game/Character/CharacterManager.h"
#include "Game/GameElements/DollyProp.h"
#include "Game/Physics/Physics.h"
#include "Game/Physics/StaticTriangleMesh.h"
#include "Game/Player/Player.h"
#include "Library/AnimationSystem/AnimationSystem.h"
#include "Library/Graphics/Granny/Granny.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Lighting/ShadowManager.h"
#include "Library/Graphics/Technique.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Math/Math.h"
#include "tests/Game/GameElements/PropModels.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/AnimationDisc.h"
#include "tests/Support/ReportCapture.h"
#include "tools/Builders/AnimationFixtures.h"
#include "tools/Builders/ColbinWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace DollyModels
{

constexpr const char* FARMER_MODEL = "ENMY_F01_V1_model";
constexpr const char* PLAYER_MODEL = "dravin_model";
constexpr const char* PROP_MODEL = "prop_model";
constexpr float TURN_DEGREES = 10.0f;
constexpr float WALK_METRES = 2.0f;
constexpr float PATH_METRES = 4.0f;

inline AnimationFile::Content PathModel()
{
    AnimationFile::Content content;
    content.sourceName = "path.max";
    AnimationFile::Skeleton skeleton;
    skeleton.name = "PathSkeleton";
    skeleton.bones = {PropModels::PropBone("path_root", -1), PropModels::PropBone("path_camera", 0)};
    content.skeletons = {skeleton};
    AnimationFile::Model model;
    model.name = "PathRig";
    content.models = {model};
    return content;
}

inline AnimationFile::Content PathClip()
{
    AnimationFile::Content content;
    content.sourceName = "path_anim.max";
    AnimationFile::Animation animation;
    animation.name = "path_anim";
    animation.duration = 2.0f;
    animation.groups = {
        {"PathRig", {{"path_camera", {{0.0f, {0, 0, 0}}, {2.0f, {0, 0, PATH_METRES}}}, {}, {}}}}};
    content.animations = {animation};
    return content;
}

inline AnimationFile::Content Pick(const std::string& name)
{
    AnimationFile::Content content;
    content.sourceName = name + ".max";
    AnimationFile::Material steel;
    steel.name = "Steel";
    content.materials = {steel};
    AnimationFile::Skeleton skeleton;
    skeleton.name = name + "Skeleton";
    skeleton.bones = {PropModels::PropBone("pick", -1)};
    content.skeletons = {skeleton};
    content.meshes = {PropModels::Piece("Pick", "pick", {-0.05f, 0.0f, -0.05f}, {0.05f, 0.5f, 0.05f})};
    AnimationFile::Model model;
    model.name = name;
    model.meshes = {0};
    content.models = {model};
    return content;
}

inline std::string Anim(const std::string& model, const char* clip)
{
    return "<CP>/Anims/" + model + "_" + clip + ".gr2";
}

} // namespace DollyModels

class DollyTest : public ::testing::Test
{
protected:
    DollyTest()
    {
        using namespace DollyModels;
        AssetManager::Instance().Init();
        const struct
        {
            std::string folder;
            const char* model;
            const char* prefix;
            const char* mesh;
        } figures[] = {
            {"Data/Common/Characters/Enemies/Meshes/", FARMER_MODEL, "bj", "ENMY_F01_V1_mesh"},
            {"Data/Common/Characters/PC/Meshes/", PLAYER_MODEL, "j", "dravin_mesh"},
            {"Data/Common/Props/", PROP_MODEL, "p", "prop_mesh"},
        };
        for (const auto& figure : figures)
        {
            disc.Put(figure.folder + figure.model + ".gr2",
                     AnimationFixtures::Figure(figure.model, figure.prefix, false));
            disc.Put(figure.folder + figure.mesh + ".gr2",
                     AnimationFixtures::Figure(figure.model, figure.prefix, true));
            const std::string root = std::string(figure.prefix) + "Root";
            const std::string anims = std::string("Data/Common/Anims/") + figure.model;
            disc.Put(anims + "_idle.gr2",
                     AnimationFixtures::FigureClip(figure.model, root, "idle", 1.0f, 0.0f, 0.0f));
            disc.Put(anims + "_turn.gr2", AnimationFixtures::FigureClip(figure.model, root, "turn", 2.0f,
                                                                        Math::ToRadians(TURN_DEGREES), 0.0f));
            disc.Put(anims + "_walk.gr2",
                     AnimationFixtures::FigureClip(figure.model, root, "walk", 1.0f, 0.0f, WALK_METRES));
        }
        disc.Put("Data/Common/Props/path.gr2", PathModel());
        disc.Put("Data/Common/Props/path_anim.gr2", PathClip());
        disc.Put("Data/Wii/Props/Meshes/PRP_Iceaxe02.gr2", Pick("PRP_Iceaxe02"));
        disc.Put("Data/Wii/Props/Meshes/Weapon_Ice_Axe.gr2", Pick("Weapon_Ice_Axe"));
        CharacterManager::Instance().playerCharacter = CHARACTER_DRAVIN;
        hadTechniques = Technique::GetCreatedCount() > 0;
        playerBefore = Player::singletonPointer;
        Player::singletonPointer = &player;
        player.SetPosition(Vector3(0.0f, 0.0f, 20.0f));
        speedModeBefore = Parameters::isDynamicMode;
        Parameters::isDynamicMode = false;
    }
    ~DollyTest() override
    {
        made.clear();
        for (const std::unique_ptr<StaticTriangleMesh>& mesh : floors)
            Physics::Instance().RemoveStaticTriangleMesh(mesh.get());
        floors.clear();
        if (ownPhysics)
            Physics::Instance().Exit();
        ShadowManager::Instance().RemoveCaster(&player);
        Parameters::isDynamicMode = speedModeBefore;
        Player::singletonPointer = playerBefore;
        CharacterManager::Instance().Reset();
        Granny::Instance().UnloadAll();
        AssetManager::Instance().Exit();
        if (!hadTechniques)
            Technique::DestroyAllTechniques();
    }

    // A dolly set up by the callback, written as level text, the text changed
    // by the edits (key, new value) and read into a new dolly of the name, as
    // a level loads it (the cast gives the name before the element reads).
    template <class Dolly = DollyProp, class Setup>
    Dolly* Read(Setup setup, const std::vector<std::pair<std::string, std::string>>& edits = {},
                const char* name = nullptr)
    {
        DollyProp written;
        setup(written);
        std::string text = Write(written);
        for (const auto& [key, value] : edits)
        {
            const size_t at = text.find("\"" + key + "\"");
            EXPECT_NE(at, std::string::npos) << key;
            if (at == std::string::npos)
                continue;
            const size_t end = text.find('\n', at);
            text.replace(at, end - at, "\"" + key + "\" " + value);
        }
        made.push_back(std::make_unique<Dolly>());
        ReadText(*made.back(), text, name);
        return static_cast<Dolly*>(made.back().get());
    }
    static std::string Write(DollyProp& dolly)
    {
        SerializationTest::StringFile out;
        AsciiSerializer writer(&out, true);
        dolly.Serialize(&writer, "Dolly");
        return out.text;
    }
    static void ReadText(DollyProp& dolly, const std::string& text, const char* name = nullptr)
    {
        dolly.SetName(name);
        SerializationTest::StringFile in(text);
        AsciiSerializer reader(&in, false);
        dolly.Serialize(&reader, "Dolly");
    }
    // A dolly of the model and mesh pair, moving by the mode, its first animation the clip.
    DollyProp* Prop(int mode, const char* clip = "idle")
    {
        return Read(
            [&](DollyProp& dolly)
            {
                dolly.modelName = "<CP>/Props/prop_model.gr2";
                dolly.meshName = "<CP>/Props/prop_mesh.gr2";
                dolly.movementMode = mode;
                SetAnimation(dolly, 0, DollyModels::Anim(DollyModels::PROP_MODEL, clip).c_str(), 0);
            });
    }
    static void SetAnimation(DollyProp& dolly, size_t index, const char* name, int loops)
    {
        if (dolly.animation.size() <= index)
            dolly.animation.resize(index + 1);
        dolly.animationsCount = static_cast<int>(dolly.animation.size());
        AnimationSystem::ReleaseName(dolly.animation[index].name);
        dolly.animation[index].name = AnimationSystem::GetName(name);
        dolly.animation[index].loopCount = loops;
    }
    // A straight spline through the points (the dolly at the first).
    static void LaySpline(DollyProp& dolly, const std::vector<Vector3>& points)
    {
        dolly.spline.forceLinear = true;
        dolly.spline.RemovePoints(static_cast<int>(dolly.spline.GetNodeCount()));
        if (points.empty())
            return;
        dolly.SetPosition(points[0]);
        dolly.spline.AddPoints(static_cast<int>(points.size()));
        for (size_t i = 0; i < points.size(); ++i)
            dolly.spline.SetPoint(static_cast<unsigned>(i), points[i]);
    }
    // Static collision: a floor at the height, 20 m square round the origin.
    void AddFloor(float height)
    {
        if (!Physics::Instance().IsInitialized())
        {
            Physics::Instance().Init();
            ownPhysics = true;
        }
        ColbinMesh mesh;
        mesh.AddFloor(-10.0f, -10.0f, 10.0f, 10.0f, height);
        const std::vector<uint8_t> file = BuildColbin(mesh, {});
        floors.push_back(std::make_unique<StaticTriangleMesh>(file.data(), file.size(), "dolly-test.colbin"));
        Physics::Instance().AddStaticTriangleMesh(floors.back().get());
    }
    static void Run(DollyProp& dolly, float dt, int frames)
    {
        for (int i = 0; i < frames; ++i)
            dolly.Update(dt);
    }

    AnimationDisc disc;
    Player player;
    std::vector<std::unique_ptr<DollyProp>> made;
    std::vector<std::unique_ptr<StaticTriangleMesh>> floors;
    Player* playerBefore = nullptr;
    bool hadTechniques = false;
    bool ownPhysics = false;
    bool speedModeBefore = false;
};
