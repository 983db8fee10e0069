/*
 * Checks the table that ties animation ids to sequence names, then drives a controller on a small
 * model with clips built in memory. Setters such as SetLeaning and SetCautious set a target;
 * Update moves the current value towards it and turns it into the weight of an overlay tracker,
 * starting or stopping the tracker as needed. The tests read those trackers back. Asset manager,
 * animation system and Granny are shared, so the fixture starts them before the controller is made
 * and shuts them down after it is gone.
 */
#include "Game/Player/PlayerAnimationController.h"
#include "Game/Assets/AssetManager.h"
#include "Game/Player/Player.h"
#include "Library/AnimationSystem/AnimationLibrary.h"
#include "Library/AnimationSystem/AnimationSystem.h"
#include "Library/Graphics/Granny/AnimationTracker.h"
#include "Library/Graphics/Granny/Granny.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "tests/Support/AnimationDisc.h"
#include "tools/Builders/AnimationFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

using Controller = PlayerAnimationController;

// Several ids share a name: idle is 0 and 6, singing_bowl is 10 and 128. Going from id to name is
// exact, while going from name to id gives the lowest id, so a round trip may end on another id
// with the same sequence.
TEST(PlayerAnimationNames, EveryIdNamesItsSequenceAndNamesFindTheirFirstId)
{
    const struct
    {
        // The ids are plain numbers on purpose: if an enumerator is inserted or moved, the rows no
        // longer match, which names of enumerators wouldn't show.
        int id;
        const char* name;
    } rows[] = {{0, "idle"},
                {1, "walk"},
                {6, "idle"},
                {10, "singing_bowl"},
                {19, "balance_front_topple_left"},
                {62, "Mini_climb_fall_from_slide_left"},
                {108, "combat_hit1_wall"},
                {124, "combat_dance_get_pushed"},
                {128, "singing_bowl"},
                {141, "death"},
                {143, "singing_bowl_prepare"},
                {144, "singing_bowl_end_successful"},
                {145, ""},
                {146, ""}};
    for (const auto& row : rows)
        EXPECT_STREQ(Controller::GetAnimationName(static_cast<Controller::AnimationId>(row.id)), row.name)
            << row.id;
    for (int id = 0; id < Controller::ANIM_COUNT; ++id)
    {
        const char* name = Controller::animationNames[id];
        ASSERT_NE(*name, '\0') << id;
        const Controller::AnimationId found = Controller::GetAnimation(name);
        // A shared name leads to its first id, so id 6 gives 0, and the id found can't lie above
        // the one started from.
        EXPECT_LE(found, id);
        EXPECT_STREQ(Controller::animationNames[found], name);
    }
    EXPECT_EQ(Controller::GetAnimation("idle"), Controller::ANIM_IDLE);
    EXPECT_EQ(Controller::GetAnimation("singing_bowl"), Controller::ANIM_SINGING_BOWL_LOOP);
    EXPECT_EQ(Controller::GetAnimation("singing_bowl_prepare"), Controller::ANIM_SINGING_BOWL_PREPARE);
    // The comparison is case-sensitive. An empty name and a null pointer are answered with
    // ANIM_UNKNOWN as well, so a caller needn't check before asking.
    EXPECT_EQ(Controller::GetAnimation("Idle"), Controller::ANIM_UNKNOWN);
    EXPECT_EQ(Controller::GetAnimation(""), Controller::ANIM_UNKNOWN);
    EXPECT_EQ(Controller::GetAnimation(nullptr), Controller::ANIM_UNKNOWN);
    EXPECT_EQ(Controller::ANIM_UNKNOWN, 146);
    EXPECT_STREQ(Controller::GetOverlayAnimationName(Controller::OVERLAYANIM_WIND_LEAN_FORWARD),
                 "overlay_wind_fwd");
    EXPECT_STREQ(Controller::GetOverlayAnimationName(Controller::OVERLAYANIM_CAUTIOUS), "overlay_cautious");
    EXPECT_STREQ(Controller::GetOverlayAnimationName(Controller::OVERLAYANIM_UNKNOWN), "");
}

TEST(PlayerAnimationNames, EveryIdAndEveryOverlayNamesItsOwnSequence)
{
    // The position in this list is the id. The order must follow the enumeration, and repeated
    // names such as idle have to stay repeated.
    const char* const names[] = {
        "idle", "walk", "walkBack", "run", "runBack", "stagger", "idle", "hit", "sucked", "singing_bowl_prepare",
        "singing_bowl", "singing_bowl_end_successful", "singing_bowl_end_unsuccessful", "rockfall_successful",
        "rockfall_unsuccessful", "balance_front_idle", "balance_front_loop", "balance_front_left_fall",
        "balance_front_right_fall", "balance_front_topple_left", "balance_front_topple_right",
        "balance_side_left_start", "balance_side_left_loop", "balance_side_left_loop_back", "balance_side_left_stop",
        "balance_side_left_idle", "balance_side_left_fall", "balance_side_right_start", "balance_side_right_loop",
        "balance_side_right_loop_back", "balance_side_right_stop", "balance_side_right_idle",
        "balance_side_right_fall", "climb_start", "climb_start_top", "climb_get_off_bottom", "climb_get_off_top",
        "climb_idle_left", "climb_idle_right", "climb_left_from_left", "climb_right_from_left",
        "climb_left_from_right", "climb_right_from_right", "climb_up_left", "climb_up_right", "climb_up_left_fast",
        "climb_up_right_fast", "climb_down_left", "climb_down_right", "climb_cliffhanger_loop", "climb_fall",
        "climb_impact", "climb_ladder_start_top", "climb_ladder_start_bottom", "climb_ladder_stop_top",
        "climb_ladder_stop_bottom", "climb_ladder_up_left", "climb_ladder_up_right", "climb_ladder_down_left",
        "climb_ladder_down_right", "climb_ladder_idle_left", "climb_ladder_idle_right",
        "Mini_climb_fall_from_slide_left", "Mini_climb_fall_from_slide_right", "slide_start", "slide",
        "slide_succesful", "terrain_walk_loop", "terrain_shake_start", "terrain_shake_loop", "terrain_shake_stop",
        "terrain_shake_crushed", "terrain_shake_jump_front", "terrain_shake_jump_back", "terrain_shake_jump_left",
        "terrain_shake_jump_right", "turn_left", "turn_right", "idle_20_30_up", "idle_20_30_down", "walk_up_20_30",
        "walk_down_20_30", "run_up_20_30", "run_down_20_30", "walk_hurt", "run_hurt", "walk_hurt_bwd",
        "run_hurt_bwd", "walk_snow", "walk_snow_bwd", "run_snow", "run_snow_bwd", "idle_hurt", "truck_jump_forward",
        "pickup_low", "pickup_high", "open_door", "walk_aware_loop", "combat_hook", "combat_hook_idle",
        "combat_idle", "combat_push_left", "combat_push_right", "combat_rip", "combat_sense_idle",
        "combat_melee_slash_first", "combat_melee_slash_left", "combat_melee_slash_right", "combat_hit1_wall",
        "combat_hit2_wall", "combat_hit3_wall", "combat_grabbed_get_pulled", "combat_grabbed_idle",
        "combat_grabbed_pull", "combat_grabbed_move", "combat_aiming_idle", "combat_aim_shoot", "rip_left_push",
        "rip_left_slice", "rip_right_push", "rip_right_slice", "struggleWinning", "struggleLosing",
        "combat_fall_back", "combat_dance_get_pushed", "get_hit_soft", "get_hit_hard", "get_hit_pushed",
        "singing_bowl", "mini_mantra_start_recording", "mini_mantra_recording_loop",
        "mini_mantra_end_recording_loop", "mini_running", "mini_jump_from_run", "mini_jump_from_stand",
        "mini_jump_land", "mini_skyburial_idle_passive", "mini_skyburial_idle_active", "mini_skyburial_evade",
        "mini_skyburial_hurt", "mini_skyburial_escape", "death", "idle_aware", "singing_bowl_prepare",
        "singing_bowl_end_successful",};
    // An id added without a name here, or the other way round, stops the build instead of shifting
    // the comparison.
    static_assert(sizeof(names) / sizeof(names[0]) == Controller::ANIM_COUNT);
    for (int id = 0; id < Controller::ANIM_COUNT; ++id)
        EXPECT_STREQ(Controller::GetAnimationName(static_cast<Controller::AnimationId>(id)), names[id]) << id;
    const char* const overlays[] = {"overlay_anim", "lean_left_overlay", "lean_right_overlay", "look_up_overlay", "look_down_overlay", "overlay_wind_left", "overlay_wind_right", "overlay_wind_fwd", "overlay_wind_bwd", "overlay_cautious", "", ""};
    // One more than OVERLAYANIM_UNKNOWN, because that value is checked too. The last two places
    // have no sequence and give an empty string, not null.
    static_assert(sizeof(overlays) / sizeof(overlays[0]) == Controller::OVERLAYANIM_UNKNOWN + 1);
    for (int overlay = 0; overlay <= Controller::OVERLAYANIM_UNKNOWN; ++overlay)
        EXPECT_STREQ(Controller::GetOverlayAnimationName(static_cast<Controller::OverlayAnimation>(overlay)),
                     overlays[overlay])
            << overlay;
}


// Builds a file with one animation whose root bone moves along z from 0 to the duration, one unit
// a second. The duration is what the tests count on, for the overlay clocks and the scaled times.
AnimationFile::Content Clip(const char* name, float duration)
{
    AnimationFile::Content content;
    content.sourceName = std::string(name) + ".max";
    AnimationFile::Animation animation;
    animation.name = name;
    animation.duration = duration;
    AnimationFile::Track root{"root", {{0, {0, 0, 0}}, {duration, {0, 0, duration}}}, {}, {}};
    // The group carries the same name as the model attribute of the library in the fixture, Hero.
    animation.groups = {{"Hero", {root}}};
    content.animations = {animation};
    return content;
}

// The poses that have a tracker in the controller. overlay_anim, the first name in the table of
// overlays, isn't among them and gets no clip.
const char* const OVERLAYS[] = {"lean_left_overlay", "lean_right_overlay", "look_up_overlay",
                                "look_down_overlay", "overlay_wind_left",  "overlay_wind_right",
                                "overlay_wind_fwd",  "overlay_wind_bwd",   "overlay_cautious"};

// A player whose model the test gives.
class ModelPlayer : public Player
{
public:
    // The controller asks the player for its model, and this override hands it the test's. It
    // returns null until the fixture has loaded the model, so the controller has to be made after
    // that.
    GrannyModel* GetModel() override { return heroModel; }
    GrannyModel* heroModel = nullptr;
};

// Puts a model, a library and its clips on a disc in memory and makes a controller for them. The
// player's own controller is removed, so nothing but the test's controller works on the model.
class PlayerAnimationTest : public ::testing::Test
{
protected:
    PlayerAnimationTest()
    {
        // The test's own controller takes the place of the player's.
        delete player.animationController;
        // Cleared at once, as the pointer would otherwise lead to the controller just deleted.
        player.animationController = nullptr;
        AssetManager::Instance().Init();
        AnimationSystem::Instance().Init();
        disc.Put("Data/Common/Models/hero.gr2", AnimationFixtures::RigModel());
        // The bowl is the odd one out: its clip lasts 4 s and plays at speed 2, and it has two
        // sync points. Sequence and clip names may differ, as struggleWinning plays the clip win.
        // Sequences not listed, such as death, stand for ones the library lacks.
        std::string library =
            "<AnimationLibrary model=\"Hero\">\n"
            "<Animation name=\"idle\" speed=\"1\" mode=\"2\" fileName=\"[CP]/Anims/idle\"/>\n"
            "<Animation name=\"walk\" speed=\"1\" mode=\"2\" fileName=\"[CP]/Anims/walk\"/>\n"
            "<Animation name=\"singing_bowl\" speed=\"2\" mode=\"0\" keep=\"true\" fileName=\"[CP]/Anims/bowl\">\n"
            "<AnimationSyncPoint time=\"0.5\" type=\"animSync\" parameter=\"a\"/>\n"
            "<AnimationSyncPoint time=\"1.5\" type=\"animSync\" parameter=\"b\"/>\n"
            "</Animation>\n"
            "<Animation name=\"struggleWinning\" speed=\"1\" mode=\"2\" fileName=\"[CP]/Anims/win\"/>\n"
            "<Animation name=\"struggleLosing\" speed=\"1\" mode=\"2\" fileName=\"[CP]/Anims/lose\"/>\n";
        disc.Put("Data/Common/Anims/idle.gr2", Clip("idle", 1.0f));
        disc.Put("Data/Common/Anims/walk.gr2", Clip("walk", 2.0f));
        disc.Put("Data/Common/Anims/bowl.gr2", Clip("bowl", 4.0f));
        disc.Put("Data/Common/Anims/win.gr2", Clip("win", 1.0f));
        disc.Put("Data/Common/Anims/lose.gr2", Clip("lose", 1.0f));
        // Clip and library entry are made from the same name, so the entry's file name matches the
        // file put on the disc. The overlay clips last 2 s.
        for (const char* overlay : OVERLAYS)
        {
            library += std::string("<Animation name=\"") + overlay +
                       "\" speed=\"1\" mode=\"0\" fileName=\"[CP]/Anims/" + overlay + "\"/>\n";
            disc.Put(std::string("Data/Common/Anims/") + overlay + ".gr2", Clip(overlay, 2.0f));
        }
        library += "</AnimationLibrary>\n";
        // The library gets its name from the file, PC. It has to be on the disc before the
        // controller is made, because the controller looks for it in its constructor.
        disc.Put("Data/Common/Characters/PC/Libraries/PC.xml",
                 std::vector<uint8_t>(library.begin(), library.end()));
        // The model comes before the controller, which switches on the model's VDA when it is
        // made.
        player.heroModel = AssetManager::Instance().CreateGrannyModel("<CP>/Models/hero.gr2", nullptr, 0);
        controller = std::make_unique<Controller>(&player);
    }
    ~PlayerAnimationTest() override
    {
        // The controller goes first: on its way out it switches the model's VDA off and gives up
        // its library, so model and animation system must still be there. The model is deleted
        // before Granny unloads the files it was made from.
        controller.reset();
        ExitAnimationSystem();
        delete player.heroModel;
        Granny::Instance().UnloadAll();
        AssetManager::Instance().Exit();
    }

    // Use it for poses whose tracker exists, since it returns a reference.
    // APoseWithoutItsTrackerIsSkipped clears the up tracker and therefore asks about the down pose
    // alone.
    AnimationTracker& Tracker(Controller::OverlayAnimation overlay)
    {
        AnimationTracker* tracker = controller->GetOverlayTracker(overlay);
        EXPECT_NE(tracker, nullptr) << overlay;
        return *tracker;
    }
    // Active says whether the pose plays at all. How strongly it shows is the tracker's weight,
    // which tests check on its own.
    bool Shows(Controller::OverlayAnimation overlay) { return Tracker(overlay).IsActive(); }

    AnimationDisc disc;
    ModelPlayer player;
    std::unique_ptr<Controller> controller;
};

TEST_F(PlayerAnimationTest, TheLibraryAndTheNineOverlayTrackersAreFound)
{
    ASSERT_NE(controller->GetLibrary(), nullptr);
    EXPECT_STREQ(controller->GetLibrary()->GetName(), "PC");
    EXPECT_TRUE(player.heroModel->IsVdaEnabled());
    // The loop starts at LEAN_LEFT because the overlay before it has no tracker. The trackers
    // exist from the start but stay inactive until a value calls for them.
    for (int overlay = Controller::OVERLAYANIM_LEAN_LEFT; overlay < Controller::OVERLAYANIM_COUNT; ++overlay)
        EXPECT_FALSE(Shows(static_cast<Controller::OverlayAnimation>(overlay)));
    EXPECT_STREQ(controller->overlayAnimationNamesArray[9], "overlay_cautious");
    EXPECT_STREQ(controller->overlayAnimationNamesArray[10], "");
    // Destroying the controller has to undo what making it did: the model's VDA is off again and
    // the library is gone from the animation system.
    controller.reset();
    EXPECT_FALSE(player.heroModel->IsVdaEnabled());
    EXPECT_EQ(AnimationSystem::Instance().GetLibrary("PC"), nullptr);
}

TEST_F(PlayerAnimationTest, LookingUpOrDownShowsAFifthOfTheValue)
{
    // The value is cut to 1. Without smoothing the current value jumps there and the pose shows
    // straight away, with no Update in between; its weight is 1 / 5 = 0.2.
    controller->SetLookUpDown(3.0f, false, 0.5f);
    EXPECT_FLOAT_EQ(controller->targetLookUpDown, 1.0f);
    EXPECT_FLOAT_EQ(controller->currentLookUpDown, 1.0f);
    EXPECT_TRUE(Shows(Controller::OVERLAYANIM_LOOK_UP));
    EXPECT_FLOAT_EQ(Tracker(Controller::OVERLAYANIM_LOOK_UP).GetWeight(), 0.2f);
    EXPECT_FALSE(Shows(Controller::OVERLAYANIM_LOOK_DOWN));

    // So small a value stops both poses instead of playing one at a weight of 0.008. The current
    // value still becomes 0.04, and the smooth move below starts from there.
    controller->SetLookUpDown(0.04f, false, 0.5f);
    EXPECT_FALSE(Shows(Controller::OVERLAYANIM_LOOK_UP));
    EXPECT_FALSE(Shows(Controller::OVERLAYANIM_LOOK_DOWN));

    // Smoothly down at 0.5 per second: half-way after a second.
    controller->SetLookUpDown(-1.0f, true, 0.5f);
    controller->Update(1.0f);
    // From 0.04 down by 0.5 * 1 s gives -0.46, and the weight is 0.46 / 5 = 0.092. The sign picks
    // the pose, the size gives the weight.
    EXPECT_NEAR(controller->currentLookUpDown, -0.46f, 1e-5f);
    EXPECT_TRUE(Shows(Controller::OVERLAYANIM_LOOK_DOWN));
    EXPECT_NEAR(Tracker(Controller::OVERLAYANIM_LOOK_DOWN).GetWeight(), 0.092f, 1e-5f);
    // A quarter second at 0.8 per second: a fifth of the way back.
    controller->SetLookUpDown(0.0f, true, 0.8f);
    controller->Update(0.25f);
    // The speed is a fixed amount per second, not a share of the distance left: 0.8 * 0.25 s =
    // 0.2, so -0.46 becomes -0.26.
    EXPECT_NEAR(controller->currentLookUpDown, -0.26f, 1e-5f);
}

TEST_F(PlayerAnimationTest, LeaningShowsTheSquareOfHalfTheLean)
{
    controller->SetLeaning(0.5f);
    controller->Update(0.1f);
    // The lean moves by 3 a second, so 0.1 s gives 0.3. The next step would reach 0.6 but stops at
    // the target, 0.5.
    EXPECT_FLOAT_EQ(controller->currentLean, 0.3f);
    controller->Update(0.1f);
    EXPECT_FLOAT_EQ(controller->currentLean, 0.5f);
    EXPECT_TRUE(Shows(Controller::OVERLAYANIM_LEAN_RIGHT));
    // (0.5 / 2) squared is 0.0625. The square keeps small leans faint.
    EXPECT_FLOAT_EQ(Tracker(Controller::OVERLAYANIM_LEAN_RIGHT).GetWeight(), 0.0625f);
    EXPECT_FALSE(Shows(Controller::OVERLAYANIM_LEAN_LEFT));

    controller->SetLeaning(-2.0f);
    controller->Update(1.0f);
    EXPECT_FLOAT_EQ(controller->currentLean, -2.0f);
    EXPECT_TRUE(Shows(Controller::OVERLAYANIM_LEAN_LEFT));
    // The lean itself goes to -2, but for the weight it counts as 1 at the most: (1 / 2) squared
    // is 0.25, where an uncut -2 would give 1.
    EXPECT_FLOAT_EQ(Tracker(Controller::OVERLAYANIM_LEAN_LEFT).GetWeight(), 0.25f);
    EXPECT_FALSE(Shows(Controller::OVERLAYANIM_LEAN_RIGHT));

    controller->SetLeaning(0.0f);
    // Back at 0 neither side has a share, and both poses have to stop, not just the one that was
    // showing.
    controller->Update(1.0f);
    EXPECT_FALSE(Shows(Controller::OVERLAYANIM_LEAN_LEFT));
    EXPECT_FALSE(Shows(Controller::OVERLAYANIM_LEAN_RIGHT));
}

TEST_F(PlayerAnimationTest, ASidewaysWindLeanShowsOneSideAndStopsTheOther)
{
    controller->targetWindLean = Vector2(-0.75f, 0.0f);
    // The wind lean moves by 2 a second, so one second is enough for 0.75. Unlike the ordinary
    // lean, its size is the weight, with no halving or squaring.
    controller->Update(1.0f);
    EXPECT_TRUE(Shows(Controller::OVERLAYANIM_WIND_LEAN_LEFT));
    EXPECT_FLOAT_EQ(Tracker(Controller::OVERLAYANIM_WIND_LEAN_LEFT).GetWeight(), 0.75f);
    EXPECT_FALSE(Shows(Controller::OVERLAYANIM_WIND_LEAN_RIGHT));
    controller->targetWindLean = Vector2(0.5f, 0.0f);
    // The way from -0.75 to 0.5 is 1.25, still within one second. The update that passes through 0
    // has to stop the left pose as it starts the right one.
    controller->Update(1.0f);
    EXPECT_TRUE(Shows(Controller::OVERLAYANIM_WIND_LEAN_RIGHT));
    EXPECT_FLOAT_EQ(Tracker(Controller::OVERLAYANIM_WIND_LEAN_RIGHT).GetWeight(), 0.5f);
    EXPECT_FALSE(Shows(Controller::OVERLAYANIM_WIND_LEAN_LEFT));
}

TEST_F(PlayerAnimationTest, AForwardWindLeanReachesFullWeightAtHalfItsClip)
{
    controller->targetWindLean = Vector2(0.0f, 1.0f);
    // 2 a second for 0.25 s gives 0.5, half the lean and so half the weight.
    controller->Update(0.25f);
    EXPECT_FLOAT_EQ(controller->currentWindLean.y, 0.5f);
    EXPECT_FLOAT_EQ(Tracker(Controller::OVERLAYANIM_WIND_LEAN_FORWARD).GetWeight(), 0.5f);
    controller->Update(0.25f);
    EXPECT_FLOAT_EQ(controller->currentWindLean.y, 1.0f);
    AnimationTracker& forward = Tracker(Controller::OVERLAYANIM_WIND_LEAN_FORWARD);
    EXPECT_TRUE(forward.IsActive());
    EXPECT_FLOAT_EQ(forward.GetWeight(), 1.0f);
    // Wind poses are held at a point of their clip. For the forward one that is the middle, 1 s
    // into a clip of 2 s, while the others use the end, as the checks below show.
    EXPECT_FLOAT_EQ(forward.GetLocalClock(), 0.5f * forward.GetLocalDuration());
    EXPECT_FALSE(Shows(Controller::OVERLAYANIM_WIND_LEAN_BACK));
    EXPECT_FALSE(Shows(Controller::OVERLAYANIM_WIND_LEAN_LEFT));

    // Sideways and back poses show at the end of their clips.
    controller->targetWindLean = Vector2(-0.6f, -0.8f);
    // Ten seconds is far more than the way needs, so this single update lands on the target. The
    // two parts of the lean are weighed apart: 0.6 for the left pose and 0.8 for the back pose.
    controller->Update(10.0f);
    AnimationTracker& back = Tracker(Controller::OVERLAYANIM_WIND_LEAN_BACK);
    EXPECT_FALSE(forward.IsActive());
    EXPECT_FLOAT_EQ(back.GetWeight(), 0.8f);
    EXPECT_FLOAT_EQ(back.GetLocalClock(), back.GetLocalDuration());
    EXPECT_FLOAT_EQ(Tracker(Controller::OVERLAYANIM_WIND_LEAN_LEFT).GetWeight(), 0.6f);
    EXPECT_FALSE(Shows(Controller::OVERLAYANIM_WIND_LEAN_RIGHT));

    // To the right alone: the left and both forward and back poses stop.
    controller->targetWindLean = Vector2(0.7f, 0.0f);
    controller->Update(10.0f);
    AnimationTracker& right = Tracker(Controller::OVERLAYANIM_WIND_LEAN_RIGHT);
    EXPECT_TRUE(right.IsActive());
    EXPECT_FLOAT_EQ(right.GetWeight(), 0.7f);
    EXPECT_FLOAT_EQ(right.GetLocalClock(), right.GetLocalDuration());
    EXPECT_FALSE(Shows(Controller::OVERLAYANIM_WIND_LEAN_LEFT));
    EXPECT_FALSE(back.IsActive());
    EXPECT_FALSE(forward.IsActive());

    // Takes effect without an Update: the lean is 0 and the pose has stopped. The update below
    // would bring the lean back if the target of 0.7 had been kept.
    controller->ResetWindLean();
    EXPECT_FLOAT_EQ(controller->currentWindLean.GetLength(), 0.0f);
    EXPECT_FALSE(right.IsActive());
    EXPECT_FALSE(Shows(Controller::OVERLAYANIM_WIND_LEAN_LEFT));
    controller->Update(10.0f);
    EXPECT_FLOAT_EQ(controller->currentWindLean.GetLength(), 0.0f) << "the target went too";
    EXPECT_FALSE(right.IsActive());
}

// From a lean back and to the left straight into a forward lean: the back
// and left poses stop, the forward one shows.
TEST_F(PlayerAnimationTest, TurningFromBackLeftToForwardStopsTheBackAndSidePoses)
{
    controller->targetWindLean = Vector2(-0.6f, -0.8f);
    controller->Update(10.0f);
    ASSERT_TRUE(Shows(Controller::OVERLAYANIM_WIND_LEAN_BACK));
    ASSERT_TRUE(Shows(Controller::OVERLAYANIM_WIND_LEAN_LEFT));
    controller->targetWindLean = Vector2(0.0f, 1.0f);
    // One update covers the whole way, with no step in which the lean rests at 0. The old poses
    // therefore have to be stopped in the same update that starts the new one.
    controller->Update(10.0f);
    EXPECT_TRUE(Shows(Controller::OVERLAYANIM_WIND_LEAN_FORWARD));
    EXPECT_FALSE(Shows(Controller::OVERLAYANIM_WIND_LEAN_BACK));
    EXPECT_FALSE(Shows(Controller::OVERLAYANIM_WIND_LEAN_LEFT));
    EXPECT_FALSE(Shows(Controller::OVERLAYANIM_WIND_LEAN_RIGHT));
}

// A pose whose clip the library lacks is skipped, not shown.
TEST_F(PlayerAnimationTest, APoseWithoutItsTrackerIsSkipped)
{
    // Clearing the pointer gives the controller what it has when the library lacks the clip.
    controller->upTracker = nullptr;
    controller->SetLookUpDown(3.0f, false, 0.5f);
    // The value still moves although no pose can show it, so the look's state doesn't depend on
    // which clips exist.
    EXPECT_FLOAT_EQ(controller->currentLookUpDown, 1.0f);
    EXPECT_FALSE(Shows(Controller::OVERLAYANIM_LOOK_DOWN));
}

// On the way to a lean each side pose weighs the lean reached, not the one aimed at.
TEST_F(PlayerAnimationTest, ASidePoseWeighsTheWindLeanReachedSoFar)
{
    struct Case
    {
        float target;
        Controller::OverlayAnimation shown;
        Controller::OverlayAnimation stopped;
    };
    for (const Case& c : {Case{-1.0f, Controller::OVERLAYANIM_WIND_LEAN_LEFT, Controller::OVERLAYANIM_WIND_LEAN_RIGHT},
                          Case{1.0f, Controller::OVERLAYANIM_WIND_LEAN_RIGHT, Controller::OVERLAYANIM_WIND_LEAN_LEFT}})
    {
        // Starts both passes from 0. Without it the second pass would begin at -0.5 and end at 0
        // after its quarter second, with no pose showing.
        controller->ResetWindLean();
        controller->targetWindLean = Vector2(c.target, 0.0f);
        controller->Update(0.25f); // 2 a second: half-way
        EXPECT_FLOAT_EQ(controller->currentWindLean.x, 0.5f * c.target) << c.target;
        EXPECT_TRUE(Shows(c.shown)) << c.target;
        // Half of the way to -1 or 1 is reached, so the weight is 0.5. Taking the target instead
        // would show the full pose at once.
        EXPECT_FLOAT_EQ(Tracker(c.shown).GetWeight(), 0.5f) << c.target;
        EXPECT_FALSE(Shows(c.stopped)) << c.target;
    }
}

// An overlay a script starts plays on the hero until the script stops it,
// fading out over the time it is given.
TEST_F(PlayerAnimationTest, AnOverlayStartedPlaysUntilStoppedWithItsFade)
{
    AnimationSystem& animations = AnimationSystem::Instance();
    controller->StartOverlayAnimation(Controller::OVERLAYANIM_LOOK_UP, 0.0f);
    // The animation system keeps a started overlay under its model and sequence name. That is
    // separate from the poses that Update weighs, so it is looked up there and not through
    // Tracker.
    AnimationSystem::OverlaySequence* overlay = animations.GetActiveOverlay(player.heroModel, "look_up_overlay");
    ASSERT_NE(overlay, nullptr);
    EXPECT_FALSE(overlay->stopping);
    EXPECT_EQ(animations.GetActiveOverlay(player.heroModel, "look_down_overlay"), nullptr);
    controller->StopOverlayAnimation(Controller::OVERLAYANIM_LOOK_UP, 0.35f);
    // Stopping marks the overlay and notes its fade but doesn't take it away yet, so the pointer
    // found before can still be read here.
    EXPECT_TRUE(overlay->stopping);
    EXPECT_FLOAT_EQ(overlay->easeOutTotalTime, 0.35f);
}

TEST_F(PlayerAnimationTest, TheCautiousPoseFadesOverASecond)
{
    controller->SetCautious(1.0f);
    controller->Update(0.5f);
    EXPECT_FLOAT_EQ(Tracker(Controller::OVERLAYANIM_CAUTIOUS).GetWeight(), 0.5f);
    controller->Update(0.5f);
    EXPECT_FLOAT_EQ(Tracker(Controller::OVERLAYANIM_CAUTIOUS).GetWeight(), 1.0f);
    controller->SetCautious(0.0f);
    controller->Update(0.5f);
    // Half-way through the fade the pose still plays. It is stopped once the weight has come down
    // to 0, after the full second.
    EXPECT_TRUE(Shows(Controller::OVERLAYANIM_CAUTIOUS));
    controller->Update(0.5f);
    EXPECT_FALSE(Shows(Controller::OVERLAYANIM_CAUTIOUS));
}

TEST_F(PlayerAnimationTest, ABigBossNearBlendsTheCautiousPoseToHalfAndBack)
{
    // The player passes the news on to its animation controller, which the fixture took away, so
    // the test lends it its own.
    player.animationController = controller.get();
    player.SetBigBossNear(true);
    EXPECT_TRUE(player.IsBigBossNear());
    controller->Update(0.5f);
    // The target is 0.5 and the blend takes a second, so after half of it the weight is 0.25.
    EXPECT_FLOAT_EQ(Tracker(Controller::OVERLAYANIM_CAUTIOUS).GetWeight(), 0.25f);
    controller->Update(0.5f);
    EXPECT_FLOAT_EQ(Tracker(Controller::OVERLAYANIM_CAUTIOUS).GetWeight(), 0.5f);
    // Told again every frame, the blend stays where it is.
    player.SetBigBossNear(true);
    controller->Update(0.5f);
    // The blend was finished when the call came again. Starting over from 0 would show 0.25 here,
    // and blending further would go past 0.5.
    EXPECT_FLOAT_EQ(Tracker(Controller::OVERLAYANIM_CAUTIOUS).GetWeight(), 0.5f);

    player.SetBigBossNear(false);
    EXPECT_FALSE(player.IsBigBossNear());
    controller->Update(0.5f);
    // The way back from 0.5 also takes a second. At the speed of a full fade, 1 a second, the pose
    // would already be gone by now.
    EXPECT_TRUE(Shows(Controller::OVERLAYANIM_CAUTIOUS));
    controller->Update(0.5f);
    EXPECT_FALSE(Shows(Controller::OVERLAYANIM_CAUTIOUS));
    // The controller belongs to the fixture's unique_ptr, so the loan ends here; otherwise the
    // player would be left holding a pointer to a destroyed controller.
    player.animationController = nullptr;
}

TEST_F(PlayerAnimationTest, SequencesPlayByIdAndAnswerTheirTimes)
{
    // Nothing has been played yet, and the answer to that is ANIM_UNKNOWN, not an error or id 0,
    // which would be idle.
    EXPECT_EQ(controller->GetCurrentEndAnimation(), Controller::ANIM_UNKNOWN);
    ASSERT_NE(controller->PlayAnimation(Controller::ANIM_WALK, true), nullptr);
    EXPECT_EQ(controller->GetCurrentEndAnimation(), Controller::ANIM_WALK);
    EXPECT_EQ(controller->GetCurrentStartAnimation(), Controller::ANIM_WALK);
    EXPECT_TRUE(controller->IsAnimationPlaying(Controller::ANIM_WALK));
    EXPECT_TRUE(controller->RestartAnimation(Controller::ANIM_WALK));
    EXPECT_FALSE(controller->IsAnimationPlaying(Controller::ANIM_IDLE));
    // Restarting works on a sequence that is playing. For idle, which the library has but nothing
    // started, it reports failure and doesn't start it.
    EXPECT_FALSE(controller->RestartAnimation(Controller::ANIM_IDLE));

    // The bowl runs 4 s at speed 2; its two sync points at 0.5 and 1.5.
    EXPECT_FLOAT_EQ(controller->GetScaledAnimationDuration(Controller::ANIM_SINGING_BOWL_LOOP), 2.0f);
    // The times come back as the library gives them, not divided by the speed. An index past the
    // last point gives the scaled duration, 4 / 2 = 2, so a caller waiting for it waits until the
    // end, and a negative one gives 0.
    EXPECT_FLOAT_EQ(controller->GetSyncPointTime(Controller::ANIM_SINGING_BOWL_LOOP, 1), 1.5f);
    EXPECT_FLOAT_EQ(controller->GetSyncPointTime(Controller::ANIM_SINGING_BOWL_LOOP, 5), 2.0f);
    EXPECT_FLOAT_EQ(controller->GetSyncPointTime(Controller::ANIM_SINGING_BOWL_LOOP, -1), 0.0f);
    // The library lacks the sequence.
    EXPECT_EQ(controller->GetScaledAnimationDuration(Controller::ANIM_DEATH), 0.0f);
    EXPECT_EQ(controller->GetSyncPointTime(Controller::ANIM_DEATH, 0), 0.0f);
    EXPECT_FALSE(controller->IsAnimationPlaying(Controller::ANIM_UNKNOWN));

    std::vector<AnimationTracker*> hold;
    // The two struggle sequences come back with the winning one first. The trackers answer with
    // the names of their clips, win and lose, not with the sequence names.
    EXPECT_TRUE(controller->GetHoldAnimations(hold));
    ASSERT_EQ(hold.size(), 2u);
    EXPECT_STREQ(hold[0]->GetName(), "win");
    EXPECT_STREQ(hold[1]->GetName(), "lose");

    controller->SetCautious(1.0f);
    controller->SetLeaning(1.0f);
    // One second brings both the cautious pose and the lean to their targets, so there is
    // something for the level's end to stop.
    controller->Update(1.0f);
    // Stops the sequences and the poses at once, with no Update after it. The cautious factor is
    // set to 0 as well, or the pose would come back with the next update.
    controller->OnLevelExit();
    EXPECT_FALSE(Shows(Controller::OVERLAYANIM_CAUTIOUS));
    EXPECT_FALSE(Shows(Controller::OVERLAYANIM_LEAN_RIGHT));
    EXPECT_EQ(controller->cautiousFactor.GetValue(), 0.0f);
    EXPECT_FALSE(controller->IsAnimationPlaying(Controller::ANIM_WALK));
}

} // namespace
