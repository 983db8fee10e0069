/*
 * Checks how the asset manager decides which scene a model or animation file is loaded into and
 * when a loaded one is used again. The top of the asset type stack selects the global or the level
 * scene, and a level request also finds what the global scene holds, but not the other way round.
 * Models are instances that point at a template owned by a scene, and animations attached to a
 * template reach its later models too. The fixture puts small built files on a test disc and works
 * on the manager's singleton, so each test has to leave the stack and the scenes as it found them.
 */
#include "Game/Assets/AssetManager.h"

#include "Library/Graphics/Granny/AnimationTracker.h"
#include "Library/Graphics/Granny/Granny.h"
#include "Library/Graphics/Granny/GrannyAnimation.h"
#include "Library/Graphics/Granny/GrannyFile.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannyModelTemplate.h"
#include "tests/Support/AnimationDisc.h"
#include "tests/Support/ReportCapture.h"
#include "tools/Builders/AnimationFixtures.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class AssetManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        assets.Init(); // its global scene instead of the disc's
        disc.Put("Data/Common/Models/hero.gr2", AnimationFixtures::RigModel());
        disc.Put("Data/Common/Anims/walk.gr2", AnimationFixtures::RigWalk());
        disc.Put("Data/Wii/Anims/wave.grz", AnimationFixtures::RigWave());
    }
    void TearDown() override
    {
        // A failed ASSERT leaves a test early, perhaps with the global type still pushed; it is
        // popped here so the next test starts under the level type.
        while (assets.GetCurrentAssetType() != AssetManager::AT_LEVEL)
            assets.PopAssetType();
        // The tests' models are gone by now, as their unique_ptrs end with the test body, so the
        // templates are unloaded after their users.
        Granny::Instance().UnloadAll();
        assets.Exit();
    }

    AssetManager& assets = AssetManager::Instance();
    AnimationDisc disc;
};

TEST_F(AssetManagerTest, AGlobalFileAskedForWhileLoadingIntoTheLevelGivesAnInstanceOfTheGlobalTemplate)
{
    assets.PushAssetType(AssetManager::AT_GLOBAL);
    std::unique_ptr<GrannyModel> global(assets.CreateGrannyModel("<CP>/Models/hero.gr2", nullptr, 0));
    assets.PopAssetType();
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(global->GetModelTemplate()->originalFileName, "hero.gr2");
    // The answer is about the current type, which is the level again after the pop; the model
    // below still comes from the global scene, so the level's file count stays 0.
    EXPECT_TRUE(assets.LoadIntoLevelScene());
    std::unique_ptr<GrannyModel> level(assets.CreateGrannyModel("<CP>/Models/hero.gr2", nullptr, 0));
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->GetModelTemplate(), global->GetModelTemplate());
    EXPECT_EQ(Granny::Instance().GetFileCount(), 0);
    EXPECT_EQ(assets.GetGlobalScene()->GetFileCount(), 1);
    // Also found by its data path.
    EXPECT_EQ(assets.FindInScenes("Data/Common/Models/hero.gr2", false),
              assets.FindInScenes("<CP>/Models/hero.gr2", true));
}

TEST_F(AssetManagerTest, UnderTheGlobalTypeAFileOnlyInTheLevelSceneLoadsAgain)
{
    std::unique_ptr<GrannyModel> level(assets.CreateGrannyModel("<CP>/Models/hero.gr2", nullptr, 0));
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(Granny::Instance().GetFileCount(), 1);
    assets.PushAssetType(AssetManager::AT_GLOBAL);
    // Under the global type the level scene is not searched. A global model sharing a level
    // template would lose it when the level ends.
    EXPECT_EQ(assets.FindInScenes("<CP>/Models/hero.gr2", true), nullptr);
    std::unique_ptr<GrannyModel> global(assets.CreateGrannyModel("<CP>/Models/hero.gr2", nullptr, 0));
    assets.PopAssetType();
    ASSERT_NE(global, nullptr);
    EXPECT_NE(global->GetModelTemplate(), level->GetModelTemplate());
    EXPECT_EQ(assets.GetGlobalScene()->GetFileCount(), 1);
    // The level ends: its template goes, the global one stays.
    assets.OnLevelExit();
    EXPECT_EQ(Granny::Instance().GetFileCount(), 0);
    // The level's model outlives its template, and its pointer is cleared instead of left
    // dangling.
    EXPECT_EQ(level->GetModelTemplate(), nullptr);
    EXPECT_NE(global->GetModelTemplate(), nullptr);
}

TEST_F(AssetManagerTest, AnimationsAreAttachedOnceAndLeftPackedOnlyWhenPacked)
{
    std::unique_ptr<GrannyModel> model(assets.CreateGrannyModel("<CP>/Models/hero.gr2", nullptr, 0));
    ASSERT_NE(model, nullptr);
    // A plain file asked to stay packed loads fully.
    GrannyAnimation* walk = assets.LoadGrannyAnimation("<CP>/Anims/walk.gr2", model.get(), true);
    ASSERT_NE(walk, nullptr);
    EXPECT_FALSE(walk->IsCreatedAtRuntime());
    EXPECT_NE(walk->GetGrannyAnimation(), nullptr);
    // One tracker per attached animation; asking for the same file again must return the same
    // object and add no second tracker.
    ASSERT_EQ(model->GetAnimationTrackerCount(), 1u);
    // Again: nothing changes.
    EXPECT_EQ(assets.LoadGrannyAnimation("<CP>/Anims/walk.gr2", model.get(), true), walk);
    EXPECT_EQ(model->GetAnimationTrackerCount(), 1u);
    EXPECT_EQ(model->GetModelTemplate()->GetAnimations().size(), 1u);
    // A packed file stays packed until played.
    GrannyAnimation* wave = assets.LoadGrannyAnimation("<CP>/Anims/wave.gr2", model.get(), true);
    // The request names wave.gr2 while the disc holds only wave.grz in the platform's own folder,
    // so the lookup covers the packed form as well.
    ASSERT_NE(wave, nullptr);
    EXPECT_TRUE(wave->IsCreatedAtRuntime());
    EXPECT_EQ(wave->GetGrannyAnimation(), nullptr);
    AnimationTracker* tracker = model->GetAnimationTracker("wave", false);
    ASSERT_NE(tracker, nullptr);
    // Starting the tracker is what unpacks the animation: its data is null before this call and
    // there after it.
    tracker->StartForward();
    EXPECT_NE(wave->GetGrannyAnimation(), nullptr);
    // A second model of the template gets trackers of both.
    std::unique_ptr<GrannyModel> second(assets.CreateGrannyModel("<CP>/Models/hero.gr2", nullptr, 0));
    // Nothing was loaded for this model; both trackers come from the animations kept on the shared
    // template.
    EXPECT_EQ(second->GetAnimationTrackerCount(), 2u);
}

TEST_F(AssetManagerTest, MissingFilesAndFilesWithoutContentGiveNothing)
{
    ScopedReportCapture reports;
    EXPECT_EQ(assets.CreateGrannyModel(nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(assets.CreateGrannyModel("<CP>/Models/nobody.gr2", nullptr, 0), nullptr);
    // The file exists and loads, but it holds only an animation, so the answer is null just as for
    // a missing file.
    EXPECT_EQ(assets.CreateGrannyModel("<CP>/Anims/walk.gr2", nullptr, 0), nullptr); // no model in it
    EXPECT_EQ(assets.LoadGrannyAnimation("<CP>/Anims/jump.gr2", nullptr, false), nullptr);
    EXPECT_TRUE(reports.Contains(ReportLevel::Warning, "Animation '<CP>/Anims/jump.gr2' not found!\n"));
    EXPECT_EQ(assets.LoadGrannyAnimation("<CP>/Models/hero.gr2", nullptr, false), nullptr);
    EXPECT_TRUE(reports.Contains(ReportLevel::Warning, "File '<CP>/Models/hero.gr2' does not contain any animations!\n"));
}

TEST_F(AssetManagerTest, TexturePathsAreTheTexturesFoldersOneAndTwoLevelsUpThenTheExtraOnes)
{
    // The folder M holding the file is dropped: its parent A/B gives the first path and A the
    // second. The extra list is appended as it stands, with <CP> not expanded, and a null list
    // leaves no trailing semicolon.
    EXPECT_EQ(assets.BuildTexturePaths("<CP>/A/B/M/x.gr2", "<CP>/Extra"),
              "Data/Common/A/B/Textures;Data/Common/A/Textures;<CP>/Extra");
    EXPECT_EQ(assets.BuildTexturePaths("<CP>/A/B/M/x.gr2", nullptr), "Data/Common/A/B/Textures;Data/Common/A/Textures");
}

TEST_F(AssetManagerTest, TheAssetTypeStackHoldsTheBaseAndSevenPushes)
{
    ScopedReportCapture reports;
    // The base entry cannot be popped: the call reports an error and the level type stays.
    assets.PopAssetType();
    EXPECT_EQ(reports.Count(ReportLevel::Error), 1);
    EXPECT_EQ(assets.GetCurrentAssetType(), AssetManager::AT_LEVEL);
    // Seven pushes fill the eight entries. The last, i = 6, is even and so pushes the global type;
    // the refused push below asks for the level type, so the top shows whether it got in.
    for (int i = 0; i < 7; ++i)
        assets.PushAssetType(i % 2 == 0 ? AssetManager::AT_GLOBAL : AssetManager::AT_LEVEL);
    EXPECT_EQ(assets.GetCurrentAssetType(), AssetManager::AT_GLOBAL);
    assets.PushAssetType(AssetManager::AT_LEVEL); // a ninth entry
    EXPECT_EQ(reports.Count(ReportLevel::Error), 2);
    EXPECT_EQ(assets.GetCurrentAssetType(), AssetManager::AT_GLOBAL);
    for (int i = 0; i < 7; ++i)
        assets.PopAssetType();
    EXPECT_EQ(assets.GetCurrentAssetType(), AssetManager::AT_LEVEL);
    EXPECT_EQ(reports.Count(ReportLevel::Error), 2);
}

TEST_F(AssetManagerTest, AModelWithTheMeshesOfASecondFile)
{
    AnimationFile::Content hat = AnimationFixtures::RigModel();
    hat.meshes.erase(hat.meshes.begin()); // only the hat
    // The mesh list has one entry left, so the model's index list must be renumbered to point at
    // 0.
    hat.models[0].meshes = {0};
    hat.models[0].name = "HatOnly";
    disc.Put("Data/Common/Models/hat.gr2", hat);
    std::unique_ptr<GrannyModel> model(
        assets.CreateGrannyModelMesh("<CP>/Models/hero.gr2", "<CP>/Models/hat.gr2", nullptr, 0));
    ASSERT_NE(model, nullptr);
    // Two meshes from the first file and one from the second, which is appended as index 2. A
    // search for "Hat" finds the first file's hat at index 1.
    ASSERT_EQ(model->meshes.size(), 3u);
    EXPECT_EQ(model->FindGrannyMesh("Hat"), 1);
    EXPECT_EQ(model->GetRenderOrder().size(), 3u);
    EXPECT_EQ(model->meshes[2].boneIndex, 2); // the second file's hat on this head
}

} // namespace
