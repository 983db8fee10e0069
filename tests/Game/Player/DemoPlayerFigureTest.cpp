// The demo disc's player figure as the game loads it: the rig with the bones
// the player looks up, the skin of outfit 25, and the library "PC" with every
// sequence the movement state plays and all overlays; walking moves the rig
// along +Z by its root track; the climbing clips carry their root motion and
// the sync points the climb waits for. (The tests run in the build folder,
// where the disc is "demo_disc".)
#include "Game/Assets/AssetManager.h"
#include "Game/GameElements/BoneEffects.h"
#include "Game/Player/PlayerAnimationController.h"
#include "Library/AnimationSystem/Animation.h"
#include "Library/AnimationSystem/AnimationLibrary.h"
#include "Library/AnimationSystem/AnimationSyncPoint.h"
#include "Library/AnimationSystem/AnimationSystem.h"
#include "Library/Graphics/Granny/Granny.h"
#include "Library/Graphics/Granny/GrannyFile.h"
#include "Library/Graphics/Granny/GrannyMeshTemplate.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannyScene.h"
#include "Library/Graphics/Granny/GrannySkeleton.h"
#include "Library/Main/AsciiSerializer.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/AnimationDisc.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace
{

// Loads the player's real files through the asset and animation systems and checks that the names,
// bones and motion the game depends on are there. SetUp mounts the character folder so that the
// <CP> paths resolve, then starts the asset manager before the animation system; TearDown takes
// them down the other way round. Without the disc folder the tests are skipped and neither system
// is started. Tests that need a rig store it in the shared model pointer, so it is deleted even
// when an ASSERT ends the test early.
class DemoPlayerFigureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp, so the Init calls below are not reached when the folder
        // is missing.
        if (!disc.PutFolder("demo_disc/common/Characters/PC", "Data/Common/Characters/PC"))
            GTEST_SKIP() << "no demo disc in the working folder";
        AssetManager::Instance().Init();
        AnimationSystem::Instance().Init();
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown after a skip in SetUp too, and then there is nothing started to
        // shut down.
        if (IsSkipped())
            return;
        // The order matters: the animation system goes first, while the model it may be playing on
        // still exists, then the model, then the Granny files, and the asset manager last.
        ExitAnimationSystem();
        delete model;
        Granny::Instance().UnloadAll();
        AssetManager::Instance().Exit();
    }

    AnimationDisc disc;
    // Owned by the fixture. It stays null in tests that create no rig, and deleting null does
    // nothing.
    GrannyModel* model = nullptr;
};

TEST_F(DemoPlayerFigureTest, TheRigHasThePlayersBonesAndTheLibraryEverySequence)
{
    model = AssetManager::Instance().CreateGrannyModel("<CP>/Characters/PC/Meshes/dravin_model.gr2", nullptr, 0);
    ASSERT_NE(model, nullptr);
    ASSERT_NE(model->GetSkeleton(), nullptr);
    // FindBone answers a negative number for an unknown name, and index 0 is a valid bone.
    for (const char* bone : {"jHead", "jNeck", "jRightHand", "jRightWeaponBone", "jSpine4", "jLeftFoot", "jRightFoot",
                             "jRightEyeTop", "jRightEyeBottom", "jLeftEyeTop", "jLeftEyeBottom"})
        EXPECT_GE(model->GetSkeleton()->FindBone(bone), 0) << bone;

    AnimationLibrary* library =
        AnimationSystem::Instance().AddLibrary("<CP>/Characters/PC/Libraries/PC.xml", "PC", true);
    ASSERT_NE(library, nullptr);
    for (const char* name :
         {"idle", "walk", "walkBack", "run", "stagger", "turn_left", "turn_right", "idle_20_30_up", "idle_20_30_down",
          "walk_up_20_30", "walk_down_20_30", "run_up_20_30", "run_down_20_30", "walk_hurt", "run_hurt",
          "walk_hurt_bwd", "walk_snow", "walk_snow_bwd", "run_snow", "idle_hurt", "terrain_shake_loop", "idle_aware",
          "overlay_anim", "lean_left_overlay", "lean_right_overlay", "look_up_overlay", "look_down_overlay",
          "overlay_wind_left", "overlay_wind_right", "overlay_wind_fwd", "overlay_wind_bwd", "overlay_cautious",
          "pickup_low", "pickup_high", "open_door", "singing_bowl_prepare", "singing_bowl", "singing_bowl_end_successful"})
    {
        EXPECT_NE(library->GetSequence<Animation>(name), nullptr) << name;
    }

    // With this on, the root's movement during a step can be read from GetVdaMotion, which the
    // loop below adds up.
    model->EnableVda(true);
    ASSERT_NE(AnimationSystem::Instance().ForceSequence(library, "walk", model), nullptr);
    float travelled = 0.0f;
    // Thirty steps of 1/30 s make one second, so the sum can be compared directly with a speed.
    // One step is about 0.047 units, so the tolerance of 0.1 allows for roughly two steps lost at
    // the start.
    for (int frame = 0; frame < 30; ++frame)
    {
        model->Update(1.0f / 30.0f);
        AnimationSystem::Instance().Update(1.0f / 30.0f);
        travelled += model->GetVdaMotion().z;
        // Checked on each frame rather than on the sum, where drifts to the left and right could
        // cancel out.
        EXPECT_NEAR(model->GetVdaMotion().x, 0.0f, 1e-4f);
    }
    EXPECT_NEAR(travelled, 1.4f, 0.1f); // the walk's 1.4 units a second
}

TEST_F(DemoPlayerFigureTest, TheSkinOfOutfit25IsOneColouredSkinnedMesh)
{
    // Loaded through the scene as a plain file, without creating a model, because only its mesh
    // templates are examined.
    GrannyFile* file = disc.globalScene->Load("<CP>/Characters/PC/Meshes/dravin_mesh.gr2", nullptr, 0);
    ASSERT_NE(file, nullptr);
    std::vector<GrannyMeshTemplate*> meshes;
    disc.globalScene->GetMeshTemplates(file, meshes);
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_STREQ(meshes[0]->GetName(), "dravin_mesh");
    // A mesh fixed to the rig as a rigid part would need few bindings; more than ten shows that it
    // is skinned across the skeleton.
    EXPECT_GT(meshes[0]->GetBoneBindingCount(), 10);
}

TEST_F(DemoPlayerFigureTest, TheClimbingClipsMoveTheRootAndCarryTheClimbsSyncPoints)
{
    using A = PlayerAnimationController;
    model = AssetManager::Instance().CreateGrannyModel("<CP>/Characters/PC/Meshes/dravin_model.gr2", nullptr, 0);
    ASSERT_NE(model, nullptr);
    AnimationLibrary* library =
        AnimationSystem::Instance().AddLibrary("<CP>/Characters/PC/Libraries/PC.xml", "PC", true);
    ASSERT_NE(library, nullptr);
    std::set<std::string> parameters;
    // Walks the ids as numbers, so the climbing animations must stay contiguous in the enum
    // between these two. An unrelated id added in between would be tested as a climbing clip.
    for (int id = A::ANIM_CLIMB_START_BOTTOM; id <= A::ANIM_CLIMB_SLIDE_DOWN_RIGHT; ++id)
    {
        const char* name = A::GetAnimationName(static_cast<A::AnimationId>(id));
        const Animation* animation = library->GetSequence<Animation>(name);
        ASSERT_NE(animation, nullptr) << name;
        for (const AnimationSyncPoint* point : animation->GetAnimationData()->syncPoints)
        {
            EXPECT_EQ(point->GetType(), AnimationSyncPoint::ASPT_FINISH_SPECIAL_ANIMATION) << name;
            // The set merges repeats from all the clips. The comparison below is exact, so a
            // parameter that is missing, renamed or new fails it, but it does not tell which clip
            // carries which.
            parameters.insert(point->GetParameter());
        }
    }
    EXPECT_EQ(parameters, (std::set<std::string>{"prepare", "oneStep", "toFallEnded", "cliffhangerEnded", "toIdle",
                                                 "idleEnded", "finish"}));

    // A step up the wall lifts the root.
    model->EnableVda(true);
    ASSERT_NE(AnimationSystem::Instance().ForceSequence(library, A::GetAnimationName(A::ANIM_CLIMB_UP_LEFT), model),
              nullptr);
    float climbed = 0.0f;
    // Half a second of climbing. Only the upward part is added up, and the bound is loose: it
    // proves that the root rises, not how fast.
    for (int frame = 0; frame < 15; ++frame)
    {
        model->Update(1.0f / 30.0f);
        AnimationSystem::Instance().Update(1.0f / 30.0f);
        climbed += model->GetVdaMotion().y;
    }
    EXPECT_GT(climbed, 0.1f);
}

TEST_F(DemoPlayerFigureTest, ThePlayersWindEffectsMoveThreeBonesOfTheRig)
{
    // Read straight from the disc folder, relative to the working directory, and not through the
    // mounted path.
    std::ifstream in("demo_disc/common/Settings/player.txt");
    ASSERT_TRUE(in.good());
    const std::string settings{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const size_t start = settings.find("[BoneEffects] \"Wind Effects\"");
    ASSERT_NE(start, std::string::npos);
    // The section ends at the first closing brace that stands alone at the start of a line, so a
    // nested block closed in the same column would cut it short.
    const size_t end = settings.find("\n}\n", start);
    ASSERT_NE(end, std::string::npos);
    // The 3 takes in the newline, the brace and the newline that were searched for: with start 100
    // and end 300 the length is 203, covering characters 100 to 302.
    SerializationTest::StringFile file(settings.substr(start, end + 3 - start));
    AsciiSerializer reader(&file, false);
    BoneEffects wind;
    wind.Serialize(&reader, "Wind Effects");
    ASSERT_EQ(wind.effects.size(), 3u);

    model = AssetManager::Instance().CreateGrannyModel("<CP>/Characters/PC/Meshes/dravin_model.gr2", nullptr, 0);
    ASSERT_NE(model, nullptr);
    for (const BoneEffects::EffectInfo& effect : wind.effects)
    {
        // Stricter than the bone check in the first test: here index 0 fails as well as a name
        // that is not found.
        EXPECT_GT(model->GetSkeleton()->FindBone(effect.boneName.c_str()), 0) << effect.boneName.c_str();
        EXPECT_GT(effect.effect.Length(), 0.0f) << effect.boneName.c_str();
    }
}

} // namespace
