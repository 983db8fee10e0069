/*
 * Checks how animation requests of an enemy reach the animation system and how bones are posed on
 * top of the result, using a small rig, four clips and a library text placed on a test disc. A
 * controller loads its own library instance, maps animation ids to weighted sequence names, picks
 * a name for a request and starts that sequence on the enemy's model. The bone tests build on the
 * same fixture: they play the idle clip, step by zero seconds to get a fresh pose, let a
 * BoneAnimator change it and read the bones back. Asset manager, animation system, settings and
 * random generator are shared by the whole process, so tests set them up and take them down in a
 * fixed order.
 */
#include "Game/Assets/AssetManager.h"
#include "Game/Enemy/BoneAnimator.h"
#include "tests/Game/Enemy/EnemyTestSupport.h"
#include "Game/Enemy/EnemyAnimationController.h"
#include "Game/Enemy/EnemySettings.h"
#include "Library/Math/Sphere.h"
#include "Game/Enemy/EnemyUtil.h"
#include "Library/Math/Quaternion.h"
#include "Library/AnimationSystem/Animation.h"
#include "Library/AnimationSystem/AnimationLibrary.h"
#include "Library/AnimationSystem/AnimationSystem.h"
#include "Library/Graphics/Granny/Granny.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannySkeleton.h"
#include "Library/Math/Math.h"
#include "Library/Math/Matrix4.h"
#include "Library/Math/Random.h"
#include "tests/Support/AnimationDisc.h"
#include "tests/Support/ReportCapture.h"
#include "tools/Builders/AnimationFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>

namespace
{

using Id = EnemyAnimationController::AnimationId;

// Builds a clip whose root goes from the origin to z = duration in `duration` seconds, so it
// travels one unit per second: the 2 s walk ends at z = 2, the 1 s run at z = 1.
AnimationFile::Content RootMove(const char* name, float duration)
{
    AnimationFile::Content content;
    content.sourceName = std::string(name) + ".max";
    AnimationFile::Animation animation;
    animation.name = name;
    animation.duration = duration;
    AnimationFile::Track root{"root", {{0, {0, 0, 0}}, {duration, {0, 0, duration}}}, {}, {}};
    // The group carries the same name, "Hero", as the model attribute of the library text.
    animation.groups = {{"Hero", {root}}};
    content.animations = {animation};
    return content;
}

// The animations hold, walk and idle at 1 s and 2 s; "farmer" has two walks,
// the hold winning clip, a group and no losing clip.
const char* const FARMER = R"(<AnimationLibrary model="Hero">
  <Animation name="idle" speed="1" mode="2" keep="true" fileName="[CP]/Anims/idle"/>
  <Animation name="walk_a" speed="1" mode="2" keep="true" fileName="[CP]/Anims/walk"/>
  <Animation name="walk_b" speed="1" mode="2" keep="true" fileName="[CP]/Anims/run"/>
  <Animation name="hold_win" speed="2" mode="2" keep="true" fileName="[CP]/Anims/hold"/>
  <AnimationGroup name="mix">
    <AnimationGroupPart sequenceName="idle" weight="0.5" active="TRUE"/>
    <AnimationGroupPart sequenceName="walk_a" weight="0.5" active="TRUE"/>
  </AnimationGroup>
</AnimationLibrary>
)";

// Holds one enemy on the test rig and owns the controllers a test makes for it, so that their
// lifetime can be ended before the animation system goes.
class EnemyAnimationTest : public ::testing::Test
{
protected:
    EnemyAnimationTest()
    {
        AssetManager::Instance().Init();
        AnimationSystem::Instance().Init();
        disc.Put("Data/Common/Models/hero.gr2", AnimationFixtures::RigModel());
        disc.Put("Data/Common/Anims/idle.gr2", RootMove("idle", 1.0f));
        disc.Put("Data/Common/Anims/walk.gr2", RootMove("walk", 2.0f));
        disc.Put("Data/Common/Anims/run.gr2", RootMove("run", 1.0f));
        disc.Put("Data/Common/Anims/hold.gr2", RootMove("hold", 1.0f));
        const std::string farmer = FARMER;
        disc.Put("Data/Common/Characters/Enemies/Libraries/farmer.xml",
                 std::vector<uint8_t>(farmer.begin(), farmer.end()));
        // The same text under a second name, so a monk library differs from a farmer one in its
        // name alone.
        disc.Put("Data/Common/Characters/Enemies/Libraries/monk.xml",
                 std::vector<uint8_t>(farmer.begin(), farmer.end()));
        // The rig has to be on the disc before this load.
        enemy.SetModel(AssetManager::Instance().CreateGrannyModel("<CP>/Models/hero.gr2", nullptr, 0), false);
        // This counter is static and outlives a test; without the reset the numbers in the library
        // names would depend on which tests ran before.
        EnemyAnimationController::farmerLibraryCount = 1;
        // A fixed seed makes the variant draws the same from run to run.
        Random::Seed(11);
    }
    ~EnemyAnimationTest() override
    {
        // Members are destroyed after this body has run, which would be too late for the
        // controllers: their libraries belong to the animation system that is shut down on the
        // next line. The enemy likewise lets go of its model before Granny unloads.
        controllers.clear();
        ExitAnimationSystem();
        enemy.SetModel(nullptr, true);
        Granny::Instance().UnloadAll();
        AssetManager::Instance().Exit();
    }

    // The vector owns the controller through a pointer, so the returned address stays good when
    // later calls make the vector grow, up to the moment the entry is popped or cleared.
    EnemyAnimationController* Make(const char* library = "farmer")
    {
        controllers.push_back(std::make_unique<EnemyAnimationController>(&enemy, library));
        return controllers.back().get();
    }
    // The two walks share the weight evenly and add up to 1, so a draw falls on one or the other.
    EnemyAnimationController* Farmer()
    {
        EnemyAnimationController* controller = Make();
        controller->AddAnimationMapping(EnemyAnimationController::ANIM_IDLE, "idle", 1.0f);
        controller->AddAnimationMapping(EnemyAnimationController::ANIM_WALK, "walk_a", 0.5f);
        controller->AddAnimationMapping(EnemyAnimationController::ANIM_WALK, "walk_b", 0.5f);
        return controller;
    }
    // Seeds the generator so that its next draw, as a fraction, is above `above`.
    static void SeedForDrawAbove(float above)
    {
        // The loop ends only when a seed fits, so `above` has to stay clear of 1; the largest
        // value used here is 0.6 + 4 * 0.05 = 0.8.
        for (int seed = 1;; ++seed)
        {
            Random::Seed(seed);
            if (static_cast<float>(Random::Int()) * Random::INV_RAND_MAX_FLOAT > above)
            {
                // Looking at the draw has used it up; seeding again puts it back for the code
                // under test.
                Random::Seed(seed);
                return;
            }
        }
    }
    // Advances the model and then the animation system. A step of zero seconds moves no clock but
    // rebuilds the pose, which throws away what a test posed by hand.
    void Step(float dt)
    {
        enemy.GetModel()->Update(dt);
        AnimationSystem::Instance().Update(dt);
    }

    AnimationDisc disc;
    SphereEnemy enemy;
    std::vector<std::unique_ptr<EnemyAnimationController>> controllers;
};

// The number goes up with each controller whatever its library is called, so the monk after two
// farmers gets 3 and not 1.
TEST_F(EnemyAnimationTest, EachControllerGetsALibraryInstanceNumberedAcrossTheRun)
{
    EXPECT_STREQ(Make("farmer")->GetLibrary()->GetName(), "farmer1");
    EXPECT_STREQ(Make("farmer")->GetLibrary()->GetName(), "farmer2");
    EXPECT_STREQ(Make("monk")->GetLibrary()->GetName(), "monk3");
    EXPECT_EQ(AnimationSystem::Instance().GetLibraries().size(), 3u);
    EXPECT_NE(controllers[0]->GetLibrary()->GetSequence<Animation>("walk_a"), nullptr);
    // Destroying the monk's controller takes its library out of the animation system.
    controllers.pop_back();
    EXPECT_EQ(AnimationSystem::Instance().GetLibraries().size(), 2u);
}

// The weights are compared as running sums, 0.3 and 0.6, so a draw above 0.6 matches neither walk
// and falls back to the first.
TEST_F(EnemyAnimationTest, ADrawAboveEveryWeightSumPlaysTheFirstVariant)
{
    EnemyAnimationController* controller = Make();
    controller->AddAnimationMapping(EnemyAnimationController::ANIM_WALK, "walk_a", 0.3f);
    controller->AddAnimationMapping(EnemyAnimationController::ANIM_WALK, "walk_b", 0.3f);
    for (int i = 0; i < 5; ++i)
    {
        SeedForDrawAbove(0.6f + 0.05f * static_cast<float>(i));
        EXPECT_STREQ(controller->GetAnimationName(EnemyAnimationController::ANIM_WALK), "walk_a");
    }
    // A draw below 0.3 also gives the first, one between 0.3 and 0.6 the second.
    std::set<std::string> names;
    // Follows on from the last seed set above, so the 200 draws are the same in each run.
    for (int i = 0; i < 200; ++i)
        names.insert(controller->GetAnimationName(EnemyAnimationController::ANIM_WALK));
    EXPECT_EQ(names, (std::set<std::string>{"walk_a", "walk_b"}));
}

TEST_F(EnemyAnimationTest, ARepeatedRequestKeepsItsVariantAndAnotherIdBetweenDrawsAnew)
{
    EnemyAnimationController* controller = Farmer();
    ASSERT_TRUE(controller->PlayAnimation(EnemyAnimationController::ANIM_WALK, false));
    const std::string first = controller->GetCurrentAnimationName();
    // With two even variants, a fresh draw per request would keep the same name 20 times running
    // about once in a million.
    for (int i = 0; i < 20; ++i)
    {
        ASSERT_TRUE(controller->PlayAnimation(EnemyAnimationController::ANIM_WALK, false));
        EXPECT_EQ(controller->GetCurrentAnimationName(), first);
    }
    // The animation system has to agree with the name the controller remembers.
    EXPECT_STREQ(AnimationSystem::Instance().GetCurrentEndSequence(enemy.GetModel()), first.c_str());
    std::set<std::string> chosen;
    for (int i = 0; i < 40; ++i)
    {
        // Going through the idle is what makes the following walk request draw again; over 40
        // rounds both walks turn up.
        controller->PlayAnimation(EnemyAnimationController::ANIM_IDLE, true);
        EXPECT_EQ(controller->GetCurrentAnimationId(), EnemyAnimationController::ANIM_IDLE);
        controller->PlayAnimation(EnemyAnimationController::ANIM_WALK, true);
        chosen.insert(controller->GetCurrentAnimationName());
    }
    EXPECT_EQ(chosen.size(), 2u);
    EXPECT_EQ(controller->GetCurrentEndAnimation(), EnemyAnimationController::ANIM_WALK);
    // Stopping clears both sides: the model has no active sequence and the controller no longer
    // names an id.
    controller->StopCurrentAnimation();
    EXPECT_EQ(AnimationSystem::Instance().GetActiveSequence(enemy.GetModel()), nullptr);
    EXPECT_EQ(controller->GetCurrentStartAnimation(), EnemyAnimationController::ANIM_UNKNOWN);
}

TEST_F(EnemyAnimationTest, MappingsAreCopiedAndRemovedByIdAndName)
{
    using A = EnemyAnimationController;
    EnemyAnimationController* controller = Make();
    {
        std::string name = "walk_a";
        controller->AddAnimationMapping(A::ANIM_WALK, name.c_str(), 1.0f);
        name = "garbage"; // the caller's text changes or goes
    }
    EXPECT_STREQ(controller->GetAnimationName(A::ANIM_WALK), "walk_a");
    EXPECT_TRUE(controller->AddAnimationMapping(A::ANIM_IDLE, "idle", 1.0f));
    // One sequence may serve several ids, so "walk_a" now belongs to the walk and to the idle.
    EXPECT_TRUE(controller->AddAnimationMapping(A::ANIM_IDLE, "walk_a", 0.0f)); // the same animation for another id
    EXPECT_EQ(controller->GetAnimation("idle"), A::ANIM_IDLE);
    // Removal needs the id and the name to match as a pair; a wrong id leaves both owners of
    // "walk_a" as they are.
    EXPECT_FALSE(controller->RemoveAnimationMapping(A::ANIM_TURN_180, "walk_a")) << "not this id's";
    EXPECT_TRUE(controller->RemoveAnimationMapping(A::ANIM_IDLE, "walk_a"));
    EXPECT_TRUE(controller->HasAnimation(A::ANIM_WALK)) << "the walk keeps its own";
    EXPECT_STREQ(controller->GetAnimationName(A::ANIM_WALK), "walk_a");
    EXPECT_STREQ(controller->GetAnimationName(A::ANIM_IDLE), "idle");
    EXPECT_TRUE(controller->RemoveAnimationMapping(A::ANIM_WALK, "walk_a"));
    // With its last name gone, the id counts as not mapped, and a second removal reports failure.
    EXPECT_FALSE(controller->HasAnimation(A::ANIM_WALK));
    EXPECT_FALSE(controller->RemoveAnimationMapping(A::ANIM_WALK, "walk_a"));
    EXPECT_EQ(controller->GetAnimation("walk_a"), A::ANIM_UNKNOWN);
}

// An enemy whose model is not there yet: its controller plays, stops and
// holds nothing, and does not fail.
TEST_F(EnemyAnimationTest, AnEnemyWithoutAModelHoldsAndStopsNothing)
{
    SphereEnemy bare;
    ASSERT_EQ(bare.GetModel(), nullptr);
    EnemyAnimationController controller(&bare, "farmer");
    // Both hold clips are mapped, so the false result below comes from the absent model and not
    // from an absent clip.
    controller.AddAnimationMapping(EnemyAnimationController::ANIM_HOLD_WINNING, "hold_win", 1.0f);
    controller.AddAnimationMapping(EnemyAnimationController::ANIM_HOLD_LOSING, "idle", 1.0f);
    std::vector<AnimationTracker*> trackers;
    EXPECT_FALSE(controller.GetHoldAnimations(trackers));
    EXPECT_TRUE(trackers.empty());
    controller.StopCurrentAnimation();
    EXPECT_EQ(controller.GetCurrentStartAnimation(), EnemyAnimationController::ANIM_UNKNOWN);
    // A current name is a null pointer when nothing plays, whereas GetAnimationName gives an empty
    // text for an id without a mapping.
    EXPECT_EQ(controller.GetCurrentEndAnimationName(), nullptr);
}

TEST_F(EnemyAnimationTest, IdsFromUnknownOnAreNeverMapped)
{
    EnemyAnimationController* controller = Make();
    // These calls must leave no trace: the loop below finds the ids as empty as the walk, a valid
    // id that was simply not mapped here.
    for (int id : {int(EnemyAnimationController::ANIM_UNKNOWN), 96, 500})
        controller->AddAnimationMapping(static_cast<Id>(id), "idle", 1.0f);
    for (int id : {int(EnemyAnimationController::ANIM_UNKNOWN), 96, 500, int(EnemyAnimationController::ANIM_WALK)})
    {
        SCOPED_TRACE(id);
        EXPECT_FALSE(controller->HasAnimation(static_cast<Id>(id)));
        EXPECT_STREQ(controller->GetAnimationName(static_cast<Id>(id)), "");
        // A refused request also leaves the current animation alone, which the last two checks
        // confirm.
        EXPECT_FALSE(controller->PlayAnimation(static_cast<Id>(id), false));
        EXPECT_FLOAT_EQ(controller->GetScaledAnimationDuration(static_cast<Id>(id)), 0.0f);
        EXPECT_FALSE(controller->IsAnimationPlaying(static_cast<Id>(id)));
    }
    EXPECT_EQ(controller->GetCurrentAnimationId(), EnemyAnimationController::ANIM_UNKNOWN);
    EXPECT_EQ(controller->GetCurrentAnimationName(), nullptr);
}

TEST_F(EnemyAnimationTest, SpeedsOfOneIdAndOfAll)
{
    EnemyAnimationController* controller = Farmer();
    // Mapping does not ask whether the library has the sequence; the gap shows up when the name is
    // used.
    controller->AddAnimationMapping(EnemyAnimationController::ANIM_DEATH, "missing", 1.0f);
    AnimationLibrary* library = controller->GetLibrary();
    {
        ScopedReportCapture reports;
        // The speed goes to both variants of the walk. Beyond 100 there is a warning, yet the
        // value is still set.
        controller->SetAnimationSpeedForAnimationId(EnemyAnimationController::ANIM_WALK, 150.0f);
        EXPECT_TRUE(reports.Contains(ReportLevel::Warning, "illegal speed?\n"));
        EXPECT_FLOAT_EQ(library->GetSequence<Animation>("walk_a")->GetSpeed(), 150.0f);
        EXPECT_FLOAT_EQ(library->GetSequence<Animation>("walk_b")->GetSpeed(), 150.0f);
        reports.Clear();
        // A name the library lacks gives an error instead of a speed change.
        controller->SetAnimationSpeedForAnimationId(EnemyAnimationController::ANIM_DEATH, 2.0f);
        EXPECT_TRUE(reports.Contains(ReportLevel::Error, "Trying to set speed of animation thats not existing: missing\n"));
        reports.Clear();
        // The limits themselves, 100 and -100, pass without a warning; -100.5 is just outside and
        // is reported but set.
        controller->SetAnimationSpeedForAnimationId(EnemyAnimationController::ANIM_IDLE, 100.0f);
        controller->SetAnimationSpeedForAnimationId(EnemyAnimationController::ANIM_IDLE, -100.0f);
        EXPECT_FALSE(reports.Contains("illegal speed?"));
        controller->SetAnimationSpeedForAnimationId(EnemyAnimationController::ANIM_IDLE, -100.5f);
        EXPECT_TRUE(reports.Contains(ReportLevel::Warning, "illegal speed?\n"));
        EXPECT_FLOAT_EQ(library->GetSequence<Animation>("idle")->GetSpeed(), -100.5f);
    }
    // Back to 1, so that the 0.5 expected further down can come only from the call for all
    // animations.
    controller->SetAnimationSpeedForAnimationId(EnemyAnimationController::ANIM_WALK, 1.0f);
    controller->SetAnimationSpeedForAnimationId(EnemyAnimationController::ANIM_IDLE, 1.0f);
    controller->PlayAnimation(EnemyAnimationController::ANIM_IDLE, true);
    // The playing clip changes at once, while the speed is remembered for clips started later.
    controller->SetAnimationSpeedForAllAnimations(0.5f);
    EXPECT_FLOAT_EQ(library->GetSequence<Animation>("idle")->GetSpeed(), 0.5f);
    // Not playing: it gets the speed when it starts.
    EXPECT_FLOAT_EQ(library->GetSequence<Animation>("walk_a")->GetSpeed(), 1.0f);
    controller->PlayAnimation(EnemyAnimationController::ANIM_WALK, true);
    // Either walk may have been drawn, so the sequence is looked up by the name now playing.
    EXPECT_FLOAT_EQ(library->GetSequence<Animation>(controller->GetCurrentAnimationName())->GetSpeed(), 0.5f);
}

// A scaled duration is the clip's length divided by its speed: the idle lasts 1 / 1 = 1 s, the
// winning hold 1 / 2 = 0.5 s.
TEST_F(EnemyAnimationTest, DurationsPlayingAndRestarting)
{
    EnemyAnimationController* controller = Farmer();
    controller->AddAnimationMapping(EnemyAnimationController::ANIM_HOLD_WINNING, "hold_win", 1.0f);
    // "mix" is an animation group, which the lookup of a plain animation does not find.
    controller->AddAnimationMapping(EnemyAnimationController::ANIM_SWEEP, "mix", 1.0f);
    // A sequence of another kind lasts 0.
    EXPECT_FLOAT_EQ(controller->GetScaledAnimationDuration(EnemyAnimationController::ANIM_SWEEP), 0.0f);
    EXPECT_FLOAT_EQ(controller->GetScaledAnimationDuration(EnemyAnimationController::ANIM_IDLE), 1.0f);
    EXPECT_FLOAT_EQ(controller->GetScaledAnimationDuration(EnemyAnimationController::ANIM_HOLD_WINNING), 0.5f);

    EXPECT_FALSE(controller->IsAnimationPlaying(EnemyAnimationController::ANIM_IDLE));
    // Restarting works on a playing clip and does not start one that stands still.
    EXPECT_FALSE(controller->RestartAnimation(EnemyAnimationController::ANIM_IDLE));
    controller->PlayAnimation(EnemyAnimationController::ANIM_IDLE, true);
    // Moves the clock away from zero, so that the zero after the restart means something.
    Step(0.25f);
    EXPECT_TRUE(controller->IsAnimationPlaying(EnemyAnimationController::ANIM_IDLE));
    Animation* idle = controller->GetLibrary()->GetSequence<Animation>("idle");
    EXPECT_GT(idle->GetClock(), 0.2f);
    EXPECT_TRUE(controller->RestartAnimation(EnemyAnimationController::ANIM_IDLE));
    EXPECT_FLOAT_EQ(idle->GetClock(), 0.0f);

    // A variant the library lacks neither plays, restarts nor lasts.
    controller->AddAnimationMapping(EnemyAnimationController::ANIM_DEATH, "missing", 1.0f);
    EXPECT_FALSE(controller->IsAnimationPlaying(EnemyAnimationController::ANIM_DEATH));
    EXPECT_FALSE(controller->RestartAnimation(EnemyAnimationController::ANIM_DEATH));
    EXPECT_FLOAT_EQ(controller->GetScaledAnimationDuration(EnemyAnimationController::ANIM_DEATH), 0.0f);
}

TEST_F(EnemyAnimationTest, HoldTrackersNeedTheWinningAndTheLosingClip)
{
    EnemyAnimationController* controller = Farmer();
    std::vector<AnimationTracker*> trackers;
    EXPECT_FALSE(controller->GetHoldAnimations(trackers));
    EXPECT_TRUE(trackers.empty());
    // Room for two trackers is made even when the call fails.
    EXPECT_GE(trackers.capacity(), 2u);

    controller->AddAnimationMapping(EnemyAnimationController::ANIM_HOLD_WINNING, "hold_win", 1.0f);
    // False does not mean that the list is empty: the winning tracker is already in it, so a
    // caller has to go by the result and not by the size.
    EXPECT_FALSE(controller->GetHoldAnimations(trackers));
    ASSERT_EQ(trackers.size(), 1u);
    // The model knows the tracker by the clip, "hold", and not by the library's sequence name,
    // "hold_win".
    EXPECT_EQ(trackers[0], enemy.GetModel()->GetAnimationTracker("hold", true));
    EXPECT_NE(trackers[0], nullptr);

    // Emptied, so that the size below counts this call alone. The winning tracker comes first, the
    // losing one second.
    trackers.clear();
    controller->AddAnimationMapping(EnemyAnimationController::ANIM_HOLD_LOSING, "idle", 1.0f);
    EXPECT_TRUE(controller->GetHoldAnimations(trackers));
    ASSERT_EQ(trackers.size(), 2u);
    EXPECT_EQ(trackers[1], enemy.GetModel()->GetAnimationTracker("idle", true));
}

// ---- Bone animator ----------------------------------------------------------------------

class BoneAnimatorTest : public EnemyAnimationTest
{
protected:
    // Bones are posed over an animated pose: the model plays its idle (the
    // root stays at the origin at time 0).
    void SetUp() override
    {
        // The controller lives on in the fixture's vector, so the idle keeps playing through the
        // test.
        Farmer()->PlayAnimation(EnemyAnimationController::ANIM_IDLE, true);
        Step(0.0f);
        ASSERT_TRUE(enemy.GetModel()->WasAnimated());
    }
    // Gives the bone's place in the current pose. The name has to be one the rig has, as the index
    // found goes on unchecked.
    Vector3 Posed(const char* bone) const
    {
        Matrix4 matrix;
        enemy.GetModel()->GetPosedBoneMatrix(enemy.GetModel()->GetSkeleton()->FindBone(bone), matrix);
        return matrix.GetTranslation();
    }
};

// The angle grows by multiplier * 2 pi * seconds: 1 * 2 pi * 0.5 = pi after the first half second
// and 2 pi after the second, not wrapped back to zero. The fixed speed of 3 is stored but has no
// part in this value.
TEST_F(BoneAnimatorTest, TurningWithoutAnInfoBoneAddsTurnsPerSecond)
{
    BoneAnimator animator(enemy.GetModel());
    // The head swings about the line from the spine towards the root (the Y axis).
    const unsigned index = animator.AddAnimatedBone("head", "spine", nullptr, 1.0f, BoneAnimator::MODE_ROTATE,
                                                    BoneAnimator::INFOBONE_TRANSLATE_X, 3.0f);
    ASSERT_EQ(index, 0u);
    BoneAnimator::AnimInfo* info = animator.GetAnimatedBone(index);
    ASSERT_NE(info, nullptr);
    // No info bone name was given, hence no index.
    EXPECT_EQ(info->infoBoneIdx, -1);
    EXPECT_FLOAT_EQ(info->fixedSpeed, 3.0f);
    animator.Update(0.5f);
    EXPECT_NEAR(info->currentValue, Math::PI, 1e-5f);
    animator.Update(0.5f);
    EXPECT_NEAR(info->currentValue, 2.0f * Math::PI, 1e-5f);
    // An index past the last entry gives null, however far past it is.
    EXPECT_EQ(animator.GetAnimatedBone(1), nullptr);
    EXPECT_EQ(animator.GetAnimatedBone(1000), nullptr);
}

TEST_F(BoneAnimatorTest, PushingTakesTheInfoBoneCoordinateTimesTheMultiplier)
{
    // The head's rest translation is (0, 2, 0): c = 2 along Y.
    BoneAnimator animator(enemy.GetModel());
    animator.AddAnimatedBone("head", "spine", "head", 0.5f, BoneAnimator::MODE_TRANSLATE_AXIS,
                             BoneAnimator::INFOBONE_TRANSLATE_Y, 0.0f);
    BoneAnimator::AnimInfo* info = animator.GetAnimatedBone(0);
    // The push is 2 * 0.5 = 1 for either step length, since with an info bone the time does not
    // enter into it.
    for (float dt : {0.1f, 0.7f})
    {
        // Builds the pose afresh; otherwise the second push would start from a head already raised
        // to 3.
        Step(0.0f);
        animator.Update(dt);
        EXPECT_FLOAT_EQ(info->currentValue, 1.0f);
    }
    // Pushed away from the root along the spine: one unit up.
    EXPECT_NEAR(Posed("head").y, 3.0f, 1e-5f);
}

// The spine leant to (0.25, 1, 0.5): each coordinate of the info bone has its
// own value, and the axis from the root through the spine leans on all three.
TEST_F(BoneAnimatorTest, EachCoordinateOfTheInfoBoneDrivesTheTurnAndThePushAlongTheLeaningAxis)
{
    GrannyModel* model = enemy.GetModel();
    const int spine = model->GetSkeleton()->FindBone("spine");
    const Vector3 leant(0.25f, 1.0f, 0.5f);
    // The three values of c differ, so reading the wrong coordinate gives a wrong amount.
    struct Case
    {
        BoneAnimator::InfoboneCoordinate coordinate;
        float c;
    };
    const Case cases[] = {{BoneAnimator::INFOBONE_TRANSLATE_X, 0.25f},
                          {BoneAnimator::INFOBONE_TRANSLATE_Y, 1.0f},
                          {BoneAnimator::INFOBONE_TRANSLATE_Z, 0.5f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.coordinate);
        // Both animators take their amount from the spine, once as a turn and once as a push, and
        // are tried one after the other from the same pose.
        BoneAnimator turning(model);
        turning.AddAnimatedBone("head", "spine", "spine", 2.0f, BoneAnimator::MODE_ROTATE, c.coordinate, 0.0f);
        BoneAnimator pushing(model);
        pushing.AddAnimatedBone("head", "spine", "spine", 3.0f, BoneAnimator::MODE_TRANSLATE_AXIS, c.coordinate,
                                0.0f);

        Step(0.0f);
        // The lean has to follow the step, which would otherwise overwrite it, and come before the
        // head is read as the starting point.
        model->PoseBone(spine, Matrix4(leant, Quaternion::IDENTITY));
        const Vector3 head = Posed("head");
        pushing.Update(0.5f);
        // For c = 0.25 the push is 3 * 0.25 = 0.75, although the step is half a second: the time
        // plays no part.
        EXPECT_NEAR(pushing.GetAnimatedBone(0)->currentValue, 3.0f * c.c, 1e-5f);
        Vector3 axis = leant;
        // Made one unit long, so that the distance moved equals the value alone.
        axis.Normalize();
        const Vector3 pushed = head + axis * (3.0f * c.c);
        const Vector3 at = Posed("head");
        EXPECT_NEAR(at.x, pushed.x, 1e-4f);
        EXPECT_NEAR(at.y, pushed.y, 1e-4f);
        EXPECT_NEAR(at.z, pushed.z, 1e-4f);

        // The push has moved the head, so the pose is rebuilt and the spine leant again before the
        // turn.
        Step(0.0f);
        model->PoseBone(spine, Matrix4(leant, Quaternion::IDENTITY));
        turning.Update(0.5f);
        EXPECT_NEAR(turning.GetAnimatedBone(0)->currentValue, 2.0f * Math::PI * c.c, 1e-5f);
    }

    // The root is a bone like any other: pushed along the spine-to-head axis.
    BoneAnimator root(model);
    // The head's height of 2 times 0.5 lifts the root from the origin to y = 1.
    root.AddAnimatedBone("root", "head", "head", 0.5f, BoneAnimator::MODE_TRANSLATE_AXIS,
                         BoneAnimator::INFOBONE_TRANSLATE_Y, 0.0f);
    Step(0.0f);
    root.Update(0.1f);
    EXPECT_NEAR(Posed("root").y, 1.0f, 1e-5f);

    // The axis bone gives the direction, the info bone only the amount: the
    // root pushed along the leant spine by the head's height times 0.5.
    BoneAnimator along(model);
    along.AddAnimatedBone("root", "spine", "head", 0.5f, BoneAnimator::MODE_TRANSLATE_AXIS,
                          BoneAnimator::INFOBONE_TRANSLATE_Y, 0.0f);
    Step(0.0f);
    model->PoseBone(spine, Matrix4(leant, Quaternion::IDENTITY));
    along.Update(0.1f);
    Vector3 spineAxis = leant;
    spineAxis.Normalize();
    // The amount is again 2 * 0.5 = 1, so the root, starting at the origin, ends exactly at the
    // tip of the unit axis.
    const Vector3 rootAt = Posed("root");
    EXPECT_NEAR(rootAt.x, spineAxis.x, 1e-4f);
    EXPECT_NEAR(rootAt.y, spineAxis.y, 1e-4f);
    EXPECT_NEAR(rootAt.z, spineAxis.z, 1e-4f);

    // A push without an info bone moves nothing; its value is the multiplier times the step.
    BoneAnimator undriven(model);
    undriven.AddAnimatedBone("head", "spine", nullptr, 0.75f, BoneAnimator::MODE_TRANSLATE_AXIS,
                             BoneAnimator::INFOBONE_TRANSLATE_Y, 0.0f);
    Step(0.0f);
    const Vector3 still = Posed("head");
    undriven.Update(0.4f);
    // The multiplier times the step is 0.75 * 0.4 = 0.3; the value is kept although the pose stays
    // as it was.
    EXPECT_FLOAT_EQ(undriven.GetAnimatedBone(0)->currentValue, 0.3f);
    EXPECT_FLOAT_EQ(undriven.GetAnimatedBone(0)->fixedSpeed, 0.0f);
    EXPECT_EQ(Posed("head"), still);

    // Half a turn about the line through the root and the spine mirrors the head across it.
    BoneAnimator half(model);
    half.AddAnimatedBone("head", "spine", nullptr, 0.5f, BoneAnimator::MODE_ROTATE,
                         BoneAnimator::INFOBONE_TRANSLATE_X, 0.0f);
    Step(0.0f);
    model->PoseBone(spine, Matrix4(leant, Quaternion::IDENTITY));
    const Vector3 head = Posed("head");
    half.Update(1.0f);
    // The foot of the head on the line through the origin. The division by the squared length is
    // needed because the leant vector is longer than one unit: 0.0625 + 1 + 0.25 = 1.3125.
    const Vector3 onLine = leant * (head.DotProduct(leant) / leant.SquaredLength());
    const Vector3 mirrored = onLine * 2.0f - head;
    const Vector3 at = Posed("head");
    EXPECT_NEAR(at.x, mirrored.x, 1e-4f);
    EXPECT_NEAR(at.y, mirrored.y, 1e-4f);
    EXPECT_NEAR(at.z, mirrored.z, 1e-4f);
}

// With a sense bone an enemy's sense cylinder stands under the bone: its
// posed place scaled by the model's scale, turned and moved with the enemy;
// the height stays the enemy's own.
TEST_F(BoneAnimatorTest, ASenseBoneGivesTheSenseCylinderItsXAndZ)
{
    // The settings are shared, and another test may have loaded them already. Only the one who
    // loads them here releases them at the end.
    const bool ownSettings = EnemySettings::Instance().GetClassParameters(EnemySettings::ENEMY_MONK1) == nullptr;
    if (ownSettings)
        EnemySettings::Instance().OneTimeInit();
    GrannyModel* model = enemy.GetModel();
    enemy.type = EnemySettings::ENEMY_MONK1; // cylinder 0.1 up, 2.3 tall, radius 0.3
    enemy.SetPosition(Vector3(4, 1, 6));
    enemy.SetRotation(Quaternion(Vector3::Y_AXIS, Math::HALF_PI)); // its forward, +z, along +x
    // A different factor for x and z, so that a skipped or swapped scale puts the cylinder
    // somewhere else.
    model->SetScale(Vector3(2, 1, 3));
    const int spine = model->GetSkeleton()->FindBone("spine");
    model->PoseBone(spine, Matrix4(Vector3(0.5f, 1, 0.25f), Quaternion::IDENTITY));
    enemy.senseCylinderBoneIdx = spine;
    // The bone at (1, 1, 0.75) once scaled; turned, 0.75 along +x and 1 along -z.
    struct Case
    {
        Vector3 centre;
        bool hit;
    };
    // From the enemy at x = 4, z = 6 the turned and scaled offset (0.75, -1) leads to (4.75, 5).
    // Leaving out the turn gives the offset (1, 0.75) and so (5, 6.75); leaving out the scale
    // gives (0.25, -0.5) and so (4.25, 5.5). Both lie further from the true axis than the two
    // radii together, 0.3 + 0.1, so they miss.
    const Case cases[] = {
        {{4.75f, 2.25f, 5.0f}, true},  // under the bone, at the cylinder's middle height
        {{4.0f, 2.25f, 6.0f}, false},  // the enemy's own place
        {{5.0f, 2.25f, 6.75f}, false}, // the bone not turned
        {{4.25f, 2.25f, 5.5f}, false}, // the bone not scaled
        {{4.75f, 3.0f, 5.0f}, false},  // the height stays the enemy's
    };
    for (const Case& c : cases)
        EXPECT_EQ(EnemyUtil::SphereIntersectsEnemy(Sphere(c.centre, 0.1f), &enemy), c.hit)
            << c.centre.x << " " << c.centre.y << " " << c.centre.z;
    Vector3 hit;
    // The segment shares the axis's x and runs along z, so it goes through the middle and enters
    // at 5 - 0.3 = 4.7.
    EXPECT_TRUE(EnemyUtil::SegmentIntersectsRippable(Vector3(4.75f, 2.0f, 2.0f), Vector3(4.75f, 2.0f, 8.0f),
                                                     &enemy, &hit));
    EXPECT_NEAR(hit.z, 4.7f, 1e-4f) << "entering the cylinder of radius 0.3 round the bone";

    // The type goes back to unknown before the settings that hold its parameters can be released.
    enemy.senseCylinderBoneIdx = -1;
    model->SetScale(Vector3(1, 1, 1));
    enemy.type = EnemySettings::ENEMY_UNKNOWN;
    if (ownSettings)
        EnemySettings::Instance().OneTimeExit();
}

// Two faulty entries give two errors in an update, one for the bone the rig lacks and one for the
// axis bone without a parent. The texts pile up in the capture, so the second update makes four.
TEST_F(BoneAnimatorTest, AMissingBoneIsReportedEachUpdateAndNothingIsPosed)
{
    BoneAnimator animator(enemy.GetModel());
    animator.AddAnimatedBone("tail", "spine", nullptr, 1.0f, BoneAnimator::MODE_ROTATE,
                             BoneAnimator::INFOBONE_TRANSLATE_X, 0.0f);
    // The root has no parent: no axis.
    animator.AddAnimatedBone("head", "root", nullptr, 1.0f, BoneAnimator::MODE_ROTATE,
                             BoneAnimator::INFOBONE_TRANSLATE_X, 0.0f);
    const Vector3 head = Posed("head");
    Matrix4 before;
    // Taken before the updates, because the head's place alone would not show a turn about a line
    // it lies on.
    enemy.GetModel()->GetPosedBoneMatrix(enemy.GetModel()->GetSkeleton()->FindBone("head"), before);
    ScopedReportCapture reports;
    animator.Update(0.25f);
    EXPECT_EQ(reports.Texts(ReportLevel::Error),
              std::vector<std::string>(2, "EnemyUtil::RotateBone: illegal boneIndex\n"));
    animator.Update(0.25f);
    EXPECT_EQ(reports.Texts(ReportLevel::Error),
              std::vector<std::string>(4, "EnemyUtil::RotateBone: illegal boneIndex\n"));
    EXPECT_EQ(Posed("head"), head);
    // Not turned either (the head lies on the line it would have turned about).
    Matrix4 after;
    enemy.GetModel()->GetPosedBoneMatrix(enemy.GetModel()->GetSkeleton()->FindBone("head"), after);
    const Vector3 right = after.GetRotation().GetRightVector();
    const Vector3 rightBefore = before.GetRotation().GetRightVector();
    EXPECT_NEAR(right.x, rightBefore.x, 1e-5f);
    EXPECT_NEAR(right.y, rightBefore.y, 1e-5f);
    EXPECT_NEAR(right.z, rightBefore.z, 1e-5f);
}

// Entries run in the order they were added, and a later one works on the pose the earlier one
// left. Had the turn started from the clip's pose, the head would be back at y = 2.
TEST_F(BoneAnimatorTest, ASecondEntryOnABoneStartsFromTheFirstsPose)
{
    BoneAnimator animator(enemy.GetModel());
    animator.AddAnimatedBone("head", "spine", "head", 0.5f, BoneAnimator::MODE_TRANSLATE_AXIS,
                             BoneAnimator::INFOBONE_TRANSLATE_Y, 0.0f);
    // A quarter turn in the one second of the update: 0.25 * 2 pi * 1 = pi / 2.
    animator.AddAnimatedBone("head", "head", nullptr, 0.25f, BoneAnimator::MODE_ROTATE,
                             BoneAnimator::INFOBONE_TRANSLATE_X, 0.0f);
    animator.Update(1.0f);
    // Pushed one unit up first, then turned a quarter about the head-spine
    // line, which the pushed head lies on: its place stays, its frame turns.
    const Vector3 head = Posed("head");
    EXPECT_NEAR(head.y, 3.0f, 1e-5f);
    Matrix4 after;
    enemy.GetModel()->GetPosedBoneMatrix(enemy.GetModel()->GetSkeleton()->FindBone("head"), after);
    // A quarter turn about the vertical takes the right vector from x to z; the sign depends on
    // the turning direction and is left open.
    EXPECT_NEAR(std::fabs(after.GetRotation().GetRightVector().z), 1.0f, 1e-5f);
}

// The clip's root motion, scaled by the movement factor, carries the enemy
// along its facing; its rise lifts the enemy and its offset, or for the wall
// and pass bosses the enemy twice over.
TEST_F(EnemyAnimationTest, TheRootMotionCarriesTheEnemyAlongItsFacingAndLiftsItsOffsetOrABossItself)
{
    const bool ownSettings = EnemySettings::Instance().GetClassParameters(EnemySettings::ENEMY_FARMER1) == nullptr;
    if (ownSettings)
        EnemySettings::Instance().OneTimeInit();
    AnimationFile::Content rising = RootMove("hold", 1.0f);
    rising.animations[0].groups[0].tracks[0].positions = {{0, {0, 0, 0}}, {1.0f, {0, 0.5f, 1.0f}}};
    // Replaces the fixture's flat clip, and has to do so before a controller is made and its
    // library reads the file.
    disc.Put("Data/Common/Anims/hold.gr2", rising);
    EnemyAnimationController* controller = Make();
    controller->AddAnimationMapping(EnemyAnimationController::ANIM_WALK, "hold_win", 1.0f);
    ASSERT_TRUE(controller->PlayAnimation(EnemyAnimationController::ANIM_WALK, true));
    // Switched on before the step, so that the step's root motion is there to read.
    enemy.GetModel()->EnableVda(true);
    Step(0.25f);
    // The motion is read from the model instead of being worked out, and the positions below are
    // derived from it. The two lower bounds make sure that there is a forward and an upward part
    // to tell apart.
    const Vector3 clip = enemy.GetModel()->GetVdaMotion();
    ASSERT_GT(clip.z, 0.1f);
    ASSERT_GT(clip.y, 0.05f);
    // The factor is the movementFactor given to the enemy below.
    const Vector3 motion = clip * 1.5f;
    struct Case
    {
        EnemySettings::EnemyType type;
        bool liftsItself;
    };
    const Case cases[] = {{EnemySettings::ENEMY_FARMER1, false},
                          {EnemySettings::ENEMY_MONK1, false},
                          {EnemySettings::ENEMY_WALLBOSS, true},
                          {EnemySettings::ENEMY_WALLBOSS2, true},
                          {EnemySettings::ENEMY_PASSBOSS, true}};
    for (const Case& c : cases)
    {
        // Place, offset and facing are set afresh for each type, because applying the motion
        // changes them. No step lies between, so the types receive the same clip motion.
        enemy.type = c.type;
        enemy.movementFactor = 1.5f;
        enemy.yOffset = 0.25f;
        enemy.SetPosition(Vector3(1.0f, 2.0f, 3.0f));
        enemy.SetRotation(Quaternion(Vector3(0, 1, 0), Math::HALF_PI)); // facing +x
        enemy.UseTranslationAndRotationFromAnim(true);
        const Vector3 at = enemy.GetPosition();
        // A quarter turn about y takes the clip's +z to +x and its +x to -z, so x gains motion.z
        // and z loses motion.x.
        EXPECT_NEAR(at.x, 1.0f + motion.z, 1e-4f) << c.type << ": forward is along its facing";
        EXPECT_NEAR(at.z, 3.0f - motion.x, 1e-4f) << c.type;
        // With a rise of m, a farmer goes from 2 to 2 + m and its offset from 0.25 to 0.25 + m; a
        // wall boss goes to 2 + 2m and keeps the offset of 0.25.
        EXPECT_NEAR(at.y, 2.0f + motion.y * (c.liftsItself ? 2.0f : 1.0f), 1e-4f) << c.type;
        EXPECT_NEAR(enemy.yOffset, 0.25f + (c.liftsItself ? 0.0f : motion.y), 1e-4f) << c.type;
        EXPECT_NEAR(enemy.GetOrientationAngleY(), Math::HALF_PI, 1e-4f) << c.type << ": the rotation kept";
    }
    // As above, the type is taken back before the settings may go.
    enemy.type = EnemySettings::ENEMY_UNKNOWN;
    enemy.movementFactor = 1.0f;
    if (ownSettings)
        EnemySettings::Instance().OneTimeExit();
}

} // namespace
