#pragma once
// The summit boss's figure, written with the animation kit's writer onto a
// disc of the test's own where the game looks for it: the rig and the mesh
// the character table names for the summit boss and the library
// "SummitBoss" with every clip the boss and its states map, plus the two
// wound overlays. The figure faces +Z, its right side along +X.
//
// Mesh 0 is the body (spine, head, arms, claws); meshes 1 to 10 are the
// blades, each bound rigidly to its "bjSlice<N>end" bone, which hangs on
// "bjSlice<N>hub" a blade radius out from the hub; the hubs hang in a
// column under "bjLower5" (so they turn the ends about the vertical). The
// info bone "bjSliceControl" stands at (1, 1, 1): spin, reach and self turn
// of the blades are taken at full strength. The strafes carry root motion
// sideways (left along -X, right along +X), the swoop forwards along +Z and
// ends with the sync point "_E" shortly before its end.

#include "Game/Assets/AssetManager.h"
#include "Library/AnimationSystem/AnimationSystem.h"
#include "Library/Graphics/Granny/Granny.h"
#include "tests/Game/Enemy/ArenaFigures.h"
#include "tests/Support/AnimationDisc.h"
#include "tools/Builders/AnimationText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace SummitBossKit
{

constexpr int BLADES = 10;
constexpr float BLADE_RADIUS = 1.2f;
constexpr float STRAFE_SPEED = 2.0f;
constexpr float SWOOP_SECONDS = 3.0f;
constexpr float SWOOP_END_SYNC = 2.8f;
constexpr float SWOOP_TRAVEL = 6.0f;
// The body's colours, kept apart from the arena's and the other figures'.
constexpr float BODY_COLOUR[3] = {0.7f, 0.55f, 0.95f};
constexpr float BLADE_COLOUR[3] = {0.95f, 0.8f, 0.2f};
constexpr const char* MODEL = "SUMMITBOSS_V1_model";
constexpr const char* MESH = "SUMMITBOSS_V1_mesh";

// Where the ten blade ends sit round their hubs.
inline float BladeAngle(int blade)
{
    return 0.6283185f * static_cast<float>(blade);
}

inline std::string Rig()
{
    std::string text = R"(
skeleton SummitSkeleton
bone bjRoot at 0 0 0
bone bjSliceControl at 1 1 1 parent bjRoot
bone bjLower5 at 0 1.0 0 parent bjRoot
bone bjLower4 at 0 0.5 0 parent bjLower5
bone bjSpine2 at 0 0.8 0 parent bjLower4
bone bjSpine5 at 0 0.8 0 parent bjSpine2
bone bjHead at 0 0.8 0 parent bjSpine5
bone bjJaw at 0 -0.2 0.35 parent bjHead
bone bjRightBicep at 0.9 0 0 parent bjSpine5
bone bjRightForeArm at 0.5 -0.6 0.3 parent bjRightBicep
bone bjRightClaw at 0.1 -0.6 0.5 parent bjRightForeArm
bone bjLeftBicep at -0.9 0 0 parent bjSpine5
bone bjLeftForeArm at -0.5 -0.6 0.3 parent bjLeftBicep
bone bjLeftClaw at -0.1 -0.6 0.5 parent bjLeftForeArm
)";
    for (int i = 1; i <= BLADES; ++i)
    {
        const float a = BladeAngle(i - 1);
        text += "bone bjSlice" + std::to_string(i) + "hub at 0 " + std::to_string(-0.05f * static_cast<float>(i)) +
                " 0 parent bjLower5\n";
        text += "bone bjSlice" + std::to_string(i) + "end at " + std::to_string(BLADE_RADIUS * std::sin(a)) + " 0 " +
                std::to_string(BLADE_RADIUS * std::cos(a)) + " parent bjSlice" + std::to_string(i) + "hub\n";
    }
    auto colour = [](const float* c)
    { return std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]); };
    text += "material Body colour " + colour(BODY_COLOUR) + "\n";
    text += "material Blade colour " + colour(BLADE_COLOUR) + "\n";
    text += std::string("model ") + MODEL + " file Meshes/" + MODEL + "\n";
    text += std::string("model ") + MESH + " file Meshes/" + MESH + "\n";
    text += R"(box bjLower4 -0.4 -0.3 -0.3 0.4 0.5 0.3 material Body
box bjSpine2 -0.5 0 -0.35 0.5 0.8 0.35 material Body
box bjSpine5 -0.6 0 -0.35 0.6 0.8 0.35 material Body
box bjHead -0.3 0 -0.3 0.3 0.6 0.4 material Body
box bjRightBicep 0 -0.6 -0.15 0.5 0.1 0.15 material Body
box bjRightForeArm -0.1 -0.6 -0.1 0.15 0 0.5 material Body
box bjRightClaw -0.15 -0.1 0 0.15 0.1 2.0 material Body
box bjLeftBicep -0.5 -0.6 -0.15 0 0.1 0.15 material Body
box bjLeftForeArm -0.15 -0.6 -0.1 0.1 0 0.5 material Body
box bjLeftClaw -0.15 -0.1 0 0.15 0.1 1.5 material Body
)";
    // One model per blade: its mesh becomes mesh i of the boss's (see Disc).
    for (int i = 1; i <= BLADES; ++i)
        text += "model blade" + std::to_string(i) + " file Blades/blade" + std::to_string(i) + "\nbox bjSlice" +
                std::to_string(i) + "end -0.3 -0.04 -0.3 0.3 0.04 0.3 material Blade\n";
    return text;
}

struct Clip
{
    const char* name;
    float duration;
    bool loop;
    std::string keys;
    std::string sync = {};
};

inline std::vector<Clip> Clips()
{
    const std::string still = "key bjRoot 0 position 0 0 0\n";
    auto travel = [](float x, float z, float seconds)
    {
        return "key bjRoot 0 position 0 0 0\nkey bjRoot " + std::to_string(seconds) + " position " +
               std::to_string(x) + " 0 " + std::to_string(z) + "\n";
    };
    auto swing = [](const char* bone, float seconds, float degrees)
    {
        return std::string("key ") + bone + " 0 turn 1 0 0 0\nkey " + bone + " " + std::to_string(seconds * 0.5f) +
               " turn 1 0 0 " + std::to_string(degrees) + "\nkey " + bone + " " + std::to_string(seconds) +
               " turn 1 0 0 0\n";
    };
    return {
        {"idle", 2.0f, true, swing("bjSpine2", 2.0f, 4.0f)},
        {"strafeLeftLoop", 1.0f, true, travel(-STRAFE_SPEED, 0.0f, 1.0f)},
        {"strafeRightLoop", 1.0f, true, travel(STRAFE_SPEED, 0.0f, 1.0f)},
        {"swoop", SWOOP_SECONDS, false, travel(0.0f, SWOOP_TRAVEL, SWOOP_SECONDS),
         "<AnimationSyncPoint time=\"" + std::to_string(SWOOP_END_SYNC) + "\" type=\"animSync\" parameter=\"_E\"/>"},
        {"windAttack", 3.5f, false, swing("bjHead", 3.5f, -20.0f)},
        {"smashAttack", 1.5f, false, swing("bjRightBicep", 1.5f, 80.0f)},
        {"smashStop", 1.0f, false, still},
        {"smashStuck", 1.0f, false, still},
        {"smashStuckFree", 1.0f, false, swing("bjRightBicep", 1.0f, -30.0f)},
        {"stuckAttacked", 1.0f, false, swing("bjSpine5", 1.0f, -15.0f)},
        {"rangedStart", 1.0f, false, swing("bjLeftBicep", 1.0f, -60.0f)},
        {"rangedHold", 1.0f, true, still},
        {"rangedAttack", 1.5f, false, swing("bjRightBicep", 1.5f, -60.0f)},
        {"recoverLoop", 2.0f, true, swing("bjSpine2", 2.0f, 30.0f)},
        {"scream", 2.0f, false, swing("bjHead", 2.0f, -30.0f)},
        {"recoverStop", 2.0f, false, swing("bjSpine2", 2.0f, 15.0f)},
        {"woundedLeft", 0.6f, false, swing("bjLeftBicep", 0.6f, 20.0f)},
        {"woundedRight", 0.6f, false, swing("bjRightBicep", 0.6f, 20.0f)},
    };
}

// The figure's disc, with the asset manager and the animation system started
// on it; everything is unloaded and stopped when it goes.
class Disc
{
public:
    Disc()
    {
        std::string text = Rig();
        std::string library = std::string("<AnimationLibrary model=\"") + MODEL + "\">\n";
        for (const Clip& clip : Clips())
        {
            text += std::string("clip ") + clip.name + " duration " + std::to_string(clip.duration) +
                    " file Animations/SummitBoss/" + clip.name + "\n" + clip.keys;
            library += std::string("  <Animation name=\"") + clip.name + "\" speed=\"1\" mode=\"" +
                       (clip.loop ? "2" : "0") + "\" keep=\"true\" fileName=\"[CP]/Characters/Enemies/Animations/" +
                       "SummitBoss/" + clip.name + ".gr2\"";
            library += clip.sync.empty() ? "/>\n" : ">\n    " + clip.sync + "\n  </Animation>\n";
        }
        library += "</AnimationLibrary>\n";
        AnimationText figure;
        std::vector<std::string> errors;
        EXPECT_TRUE(ParseAnimationText(text, "summitboss.txt", figure, errors))
            << (errors.empty() ? "" : errors.front());
        AnimationFile::Content* body = nullptr;
        std::vector<const AnimationFile::Content*> blades;
        for (AnimationText::File& file : figure.files)
        {
            if (file.name.rfind("Blades/", 0) == 0)
                blades.push_back(&file.content);
            else if (file.name == std::string("Meshes/") + MESH + ".gr2")
                body = &file.content;
        }
        EXPECT_NE(body, nullptr);
        EXPECT_EQ(blades.size(), static_cast<size_t>(BLADES));
        if (body != nullptr)
            for (const AnimationFile::Content* blade : blades)
                AppendMesh(*body, *blade);
        for (const AnimationText::File& file : figure.files)
            if (file.name.rfind("Blades/", 0) != 0)
                disc.Put("Data/Common/Characters/Enemies/" + file.name, file.content);
        disc.Put("Data/Common/Characters/Enemies/Libraries/SummitBoss.xml",
                 std::vector<uint8_t>(library.begin(), library.end()));
        AssetManager::Instance().Init();
        AnimationSystem::Instance().Init();
        librariesBefore = AnimationSystem::Instance().GetLibraries();
    }
    ~Disc() { Arena::UnloadFigures(librariesBefore); }
    Disc(const Disc&) = delete;
    Disc& operator=(const Disc&) = delete;

private:
    // The blade file's one mesh joins the body's model as its next mesh, with its material.
    static void AppendMesh(AnimationFile::Content& body, const AnimationFile::Content& blade)
    {
        if (blade.meshes.empty() || body.models.empty())
            return;
        AnimationFile::Mesh mesh = blade.meshes.front();
        for (int& material : mesh.materials)
        {
            body.materials.push_back(blade.materials[static_cast<size_t>(material)]);
            material = static_cast<int>(body.materials.size() - 1);
        }
        body.meshes.push_back(mesh);
        body.models.front().meshes.push_back(static_cast<int>(body.meshes.size() - 1));
    }

    AnimationDisc disc;
    std::vector<AnimationLibrary*> librariesBefore;
};

} // namespace SummitBossKit
