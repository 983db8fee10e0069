// The demo disc's farmer as the game loads it: the rig with the sense bone,
// the head and the ghost particles' bones, the skin, and the library
// "Farmer" with every sequence the farmer maps, played through the farmer's
// own animation requests; its walks move the rig forward, its turns end with
// "endAnim" and its heavy blow screams. (The tests run in the build folder,
// where the disc is "demo_disc".)
#include "Game/Assets/AssetManager.h"
#include "Game/Enemy/EnemySettings.h"
#include "Game/Enemy/Farmer.h"
#include "Library/AnimationSystem/Animation.h"
#include "Library/AnimationSystem/AnimationLibrary.h"
#include "Library/AnimationSystem/AnimationSyncPoint.h"
#include "Library/AnimationSystem/AnimationSystem.h"
#include "Library/Graphics/Granny/Granny.h"
#include "Library/Graphics/Granny/GrannyMeshTemplate.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannyScene.h"
#include "Library/Graphics/Granny/GrannySkeleton.h"
#include "Game/Enemy/EnemyParameters.h"
#include "Library/Math/Quaternion.h"
#include "tests/Support/AnimationDisc.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace
{
class DemoFarmerFigureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!disc.PutFolder("demo_disc/common/Characters/Enemies", "Data/Common/Characters/Enemies"))
            GTEST_SKIP() << "no demo disc in the working folder";
        AssetManager::Instance().Init();
        AnimationSystem::Instance().Init();
        EnemySettings::Instance().OneTimeInit();
    }
    void TearDown() override
    {
        if (IsSkipped())
            return;
        farmer.reset();
        ExitAnimationSystem();
        EnemySettings::Instance().OneTimeExit();
        Granny::Instance().UnloadAll();
        AssetManager::Instance().Exit();
    }
    // The farmer on the disc's rig with its library mapped.
    void MakeFarmer()
    {
        GrannyModel* rig =
            AssetManager::Instance().CreateGrannyModel("<CP>/Characters/Enemies/Meshes/ENMY_F01_V1_model.gr2", nullptr, 0);
        ASSERT_NE(rig, nullptr);
        farmer = std::make_unique<Farmer>();
        farmer->SetModel(rig, true);
        rig->EnableVda(true);
        farmer->animationController = new EnemyAnimationController(farmer.get(), Farmer::ANIMATION_LIBRARY);
        farmer->MapAnimations();
    }
    // The root's forward travel over the seconds of the running sequence.
    float Travel(float seconds)
    {
        GrannyModel* rig = farmer->GetModel();
        float travelled = 0.0f;
        for (float t = 0.0f; t < seconds; t += 1.0f / 30.0f)
        {
            rig->Update(1.0f / 30.0f);
            AnimationSystem::Instance().Update(1.0f / 30.0f);
            travelled += rig->GetVdaMotion().z;
        }
        return travelled;
    }

    AnimationDisc disc;
    std::unique_ptr<Farmer> farmer;
};

TEST_F(DemoFarmerFigureTest, TheRigHasTheSenseHeadAndParticleBonesAndTheSkinIsOneMesh)
{
    GrannyModel* rig =
        AssetManager::Instance().CreateGrannyModel("<CP>/Characters/Enemies/Meshes/ENMY_F01_V1_model.gr2", nullptr, 0);
    ASSERT_NE(rig, nullptr);
    ASSERT_NE(rig->GetSkeleton(), nullptr);
    for (const char* bone : {Farmer::SENSE_BONE, "bjHead", "bjLeftBicep", "bjRightBicep", "bjLeftHand", "bjRightHand",
                             "bjSpine1", "bjLeftCalf", "bjRightCalf", "bjLeftFoot", "bjRightFoot"})
        EXPECT_GE(rig->GetSkeleton()->FindBone(bone), 0) << bone;
    delete rig;

    GrannyFile* file = disc.globalScene->Load("<CP>/Characters/Enemies/Meshes/ENMY_F01_V1_mesh.gr2", nullptr, 0);
    ASSERT_NE(file, nullptr);
    std::vector<GrannyMeshTemplate*> meshes;
    disc.globalScene->GetMeshTemplates(file, meshes);
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_GT(meshes[0]->GetBoneBindingCount(), 10);
}

TEST_F(DemoFarmerFigureTest, EveryMappedSequencePlaysThroughTheFarmersRequests)
{
    MakeFarmer();
    ASSERT_NE(farmer->animationController->GetLibrary(), nullptr);
    for (const Farmer::AnimationName& entry : Farmer::AnimationNames())
    {
        EXPECT_NE(farmer->animationController->GetLibrary()->GetSequence<Animation>(entry.name), nullptr)
            << entry.name;
        ASSERT_TRUE(farmer->RequestAnimation(entry.id, true));
        EXPECT_EQ(farmer->currentAnim, entry.id);
        Travel(0.1f);
        // The walk draws one of its two names.
        const char* playing = AnimationSystem::Instance().GetCurrentStartSequence(farmer->GetModel());
        ASSERT_NE(playing, nullptr) << entry.name;
        bool mapped = false;
        for (const Farmer::AnimationName& other : Farmer::AnimationNames())
            mapped = mapped || (other.id == entry.id && std::strcmp(other.name, playing) == 0);
        EXPECT_TRUE(mapped) << entry.name << " plays " << playing;
    }
}

TEST_F(DemoFarmerFigureTest, WalksGoForwardTurnsEndWithEndAnimAndTheHeavyBlowScreams)
{
    MakeFarmer();
    AnimationLibrary* library = farmer->animationController->GetLibrary();
    ASSERT_NE(library, nullptr);
    for (const char* walk : {"walkGroup01", "walk03", "hookWalk"})
    {
        ASSERT_NE(AnimationSystem::Instance().ForceSequence(library, walk, farmer->GetModel()), nullptr) << walk;
        EXPECT_GT(Travel(1.0f), 0.5f) << walk;
    }
    for (const char* turn : {"walk90left", "walk90right", "walk180"})
    {
        const auto* sequence = library->GetSequence<Animation>(turn);
        ASSERT_NE(sequence, nullptr) << turn;
        EXPECT_NE(sequence->GetSyncPoint(AnimationSyncPoint::ASPT_ANIMATION_SYNC, "endAnim"), nullptr) << turn;
    }
    const auto* blow = library->GetSequence<Animation>("meleeHeavy");
    ASSERT_NE(blow, nullptr);
    EXPECT_NE(blow->GetSyncPoint(AnimationSyncPoint::ASPT_SOUND_EVENT, "scream"), nullptr);
}
// While aware of the player (unless the debug switch keeps it always
// visible), or while the debug walk is on, the farmer goes by its walk's root
// motion along its facing; otherwise it stays where it stands. (Paused, the
// enemy's own update leaves out everything else.)
TEST_F(DemoFarmerFigureTest, TheFarmerGoesByItsWalksRootMotionWhileAwareOfThePlayerOrWalkingForDebugging)
{
    struct Case
    {
        bool aware;
        bool alwaysVisible;
        bool debugWalk;
        bool moves;
    };
    const Case cases[] = {{true, false, false, true}, {false, false, false, false}, {true, true, false, false},
                          {false, false, true, true}, {false, true, true, true}};
    const Quaternion turn(Vector3::Y_AXIS, 0.5f * 3.14159265f); // facing +x
    for (const Case& c : cases)
    {
        MakeFarmer();
        farmer->SetStatus(GameElement::STATUS_ACTIVE | GameElement::STATUS_ENABLED, true);
        farmer->parameters->SetValue(ENEMY_PARAM_PAUSE, true);
        const float reach = farmer->parameters->GetFloat(ENEMY_PARAM_MAX_MOVE_DISTANCE);
        farmer->parameters->SetValue(ENEMY_PARAM_PLAYER_CENTER_DISTANCE_SQR,
                                     (c.aware ? 0.9f : 1.1f) * reach * reach);
        farmer->debugSetAlwaysVisible = c.alwaysVisible;
        farmer->debugWalk = c.debugWalk;
        const Vector3 start(2.0f, 0.0f, 3.0f);
        farmer->SetPosition(start);
        farmer->SetRotation(turn);
        ASSERT_NE(AnimationSystem::Instance().ForceSequence(farmer->animationController->GetLibrary(), "walk03",
                                                            farmer->GetModel()),
                  nullptr);
        float travelled = 0.0f;
        for (int frame = 0; frame < 30; ++frame)
        {
            travelled += Travel(1.0f / 30.0f);
            farmer->Update(1.0f / 30.0f);
        }
        ASSERT_GT(travelled, 0.3f);
        const Vector3 moved = farmer->GetPosition() - start;
        const std::string which = std::string(c.aware ? "aware" : "unaware") + (c.alwaysVisible ? ", always visible" : "") +
                                  (c.debugWalk ? ", debug walk" : "");
        EXPECT_NEAR(moved.x, c.moves ? travelled : 0.0f, 1e-3f) << which;
        EXPECT_NEAR(moved.z, 0.0f, 1e-3f) << which;
        EXPECT_EQ(farmer->yOffset, 0.0f) << which;
    }
}

// Made as the game makes it, on the disc's rig: the sense bone (and the
// sense cylinder's) is "bjSpine3", the figure a little larger than its file
// on every axis, and the farmer's clips are mapped.
TEST_F(DemoFarmerFigureTest, MadeOnTheRigTheFarmerSensesOnItsSpineAndStandsLarger)
{
    farmer = std::make_unique<Farmer>();
    farmer->SetName("rigged");
    ScopedReportCapture reports;
    farmer->Create();
    ASSERT_NE(farmer->GetModel(), nullptr);
    EXPECT_FALSE(reports.Contains(ReportLevel::Warning, "Enemy 'rigged': sense bone not found!"));
    const int spine = farmer->GetModel()->GetSkeleton()->FindBone("bjSpine3", -1);
    ASSERT_GE(spine, 0);
    EXPECT_EQ(farmer->senseBoneIndex, spine);
    EXPECT_EQ(farmer->senseCylinderBoneIdx, spine);
    EXPECT_NE(farmer->GetModel()->GetSkeleton()->FindBone("bjSpine2", -1), spine);
    const Vector3 scale = farmer->GetModel()->GetScale();
    EXPECT_FLOAT_EQ(scale.x, 1.15f);
    EXPECT_FLOAT_EQ(scale.y, 1.15f);
    EXPECT_FLOAT_EQ(scale.z, 1.15f);
    ASSERT_NE(farmer->animationController, nullptr);
    for (const Farmer::AnimationName& entry : Farmer::AnimationNames())
        EXPECT_TRUE(farmer->animationController->HasAnimation(entry.id)) << entry.name;
}
// The end of a turn hands over to the walk; the same sync point in any other
// clip changes nothing, and neither does another sync point in a turn.
TEST_F(DemoFarmerFigureTest, OnlyATurnsEndHandsOverToTheWalk)
{
    using A = EnemyAnimationController;
    MakeFarmer();
    AnimationSyncPointInfo info;
    info.model = farmer->GetModel();
    AnimationSyncPoint endAnim(AnimationSyncPoint::ASPT_ANIMATION_SYNC, 0.9f, "endAnim");
    AnimationSyncPoint other(AnimationSyncPoint::ASPT_ANIMATION_SYNC, 0.9f, "land");
    struct Case
    {
        A::AnimationId playing;
        AnimationSyncPoint* point;
        A::AnimationId after;
    };
    const Case cases[] = {
        {A::ANIM_TURN_LEFT_90, &endAnim, A::ANIM_WALK}, {A::ANIM_TURN_RIGHT_90, &endAnim, A::ANIM_WALK},
        {A::ANIM_TURN_180, &endAnim, A::ANIM_WALK},     {A::ANIM_MELEE_LIGHT, &endAnim, A::ANIM_MELEE_LIGHT},
        {A::ANIM_IDLE, &endAnim, A::ANIM_IDLE},         {A::ANIM_TURN_LEFT_90, &other, A::ANIM_TURN_LEFT_90},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(farmer->RequestAnimation(c.playing, true));
        Travel(0.1f);
        farmer->Notify(c.point, &info);
        EXPECT_EQ(farmer->currentAnim, c.after) << c.playing << " " << c.point->GetParameter();
    }
}
} // namespace
