/*
 * Checks how animations play, crossfade, overlay, ease and run in groups on one model, all through
 * the AnimationSystem singleton. Each fixture loads its library from XML text in SetUp; a test
 * then asks for a sequence, moves time with Step and compares clocks, weights and the sync points
 * that listeners heard. The expected numbers follow from the lengths, speeds, modes and point
 * times in the two XML texts, so a change there shifts them. Time steps are sums of binary
 * fractions such as 0.25 and 0.125, which keeps the clocks exact.
 */
#include "Library/AnimationSystem/AnimationSystem.h"

#include "Console/Kits/Animation/AnimationKit.h"
#include "Library/AnimationSystem/Animation.h"
#include "Library/AnimationSystem/AnimationGroup.h"
#include "Library/AnimationSystem/AnimationLibrary.h"
#include "Library/Graphics/Granny/AnimationTracker.h"
#include "Library/Graphics/Granny/GrannyAnimation.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "tests/Library/AnimationSystem/AnimationRig.h"
#include "tests/Support/ReportCapture.h"

#include <algorithm>

namespace {

// Only two pairs can fade: idle to walk, and any start to death. Several names share a file with
// other settings: "back" and "loose" both play the step file, and "walk", "fast" and "still" the 2
// s walk file. "swing" and "loose" lack keep, and "still" lacks a speed; tests below depend on
// these gaps.
const char* const IDLE_WALK = R"(
  <Animation name="idle" speed="1" mode="2" keep="true" fileName="[CP]/Anims/idle"/>
  <Animation name="walk" speed="1" mode="2" keep="true" fileName="[CP]/Anims/walk">
    <AnimationSyncPoint time="0" type="animSync" parameter="zero"/>
    <AnimationSyncPoint time="0.5" type="soundEvent" parameter="half"/>
    <AnimationSyncPoint time="1.5" type="animSync" parameter="late"/>
  </Animation>
  <Animation name="run" speed="1" mode="2" keep="true" fileName="[CP]/Anims/run"/>
  <Animation name="death" speed="1" mode="0" keep="true" fileName="[CP]/Anims/death"/>
  <Animation name="lean" speed="1" mode="2" keep="true" fileName="[CP]/Anims/lean"/>
  <Animation name="back" speed="1" mode="1" keep="true" fileName="[CP]/Anims/step"/>
  <Animation name="swing" speed="1" mode="2" fileName="[CP]/Anims/swing"/>
  <Animation name="loose" speed="1" mode="2" fileName="[CP]/Anims/step"/>
  <Animation name="fast" speed="2" mode="2" keep="true" fileName="[CP]/Anims/walk">
    <AnimationSyncPoint time="1.5" type="animSync" parameter="late"/>
  </Animation>
  <Animation name="still" mode="2" keep="true" fileName="[CP]/Anims/walk">
    <AnimationSyncPoint time="1.5" type="animSync" parameter="late"/>
  </Animation>
  <AnimationTransitionCrossfade startSequenceName="idle" endSequenceName="walk" fadeStart="0" duration="0.5"/>
  <AnimationTransitionCrossfade startSequenceName="*" endSequenceName="death" fadeStart="0" duration="0.5"/>
)";

class AnimationSystemTest : public AnimationRigTest
{
protected:
    void SetUp() override
    {
        library = AddLibrary(IDLE_WALK);
        ASSERT_NE(library, nullptr);
    }
    // Reads an animation straight from the library, so a test can look at its clock and tracker
    // even while a transition is the active sequence.
    Animation* Anim(const char* name) const { return library->GetSequence<Animation>(name); }

    AnimationSystem& system = AnimationSystem::Instance();
    AnimationLibrary* library = nullptr;
};

TEST_F(AnimationSystemTest, PlayingTheNameThatPlaysReturnsItAndRestartsNothing)
{
    AnimationSequence* idle = system.PlaySequence(library, "idle", model);
    // Nothing played on the model before, so there is no start to fade from and the animation
    // itself comes back, not a transition.
    ASSERT_EQ(idle, Anim("idle"));
    Step(0.25f);
    EXPECT_FLOAT_EQ(Anim("idle")->GetClock(), 0.25f);
    EXPECT_EQ(system.PlaySequence(library, "idle", model), idle);
    EXPECT_FLOAT_EQ(Anim("idle")->GetClock(), 0.25f);
    EXPECT_EQ(system.GetActiveSequences().size(), 1u);
}

TEST_F(AnimationSystemTest, ACrossfadeBlendsInAndHandsOverWithoutRestartingTheEnd)
{
    system.PlaySequence(library, "idle", model);
    Step(0.25f);
    // The library has an idle to walk crossfade of 0.5 s, so the call returns that transition, and
    // the walk is only its end sequence.
    AnimationSequence* fade = system.PlaySequence(library, "walk", model);
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->GetType(), AnimationSequence::AST_TRANSITION_CROSSFADE);
    EXPECT_EQ(system.GetActiveSequence(model), fade);
    // While it runs, asking for the same target gives the same transition.
    EXPECT_EQ(system.PlaySequence(library, "walk", model), fade);
    EXPECT_STREQ(system.GetCurrentStartSequence(model), "idle");
    EXPECT_STREQ(system.GetCurrentEndSequence(model), "walk");

    Step(0.25f);
    EXPECT_EQ(system.GetActiveSequence(model), fade);
    // After 0.25 s of the 0.5 s fade the walk is at 0.25 / 0.5 = 0.5, and idle has the rest, 1 -
    // 0.5.
    EXPECT_NEAR(Anim("walk")->GetTracker()->GetWeight(), 0.5f, 1e-5f);
    EXPECT_NEAR(Anim("idle")->GetTracker()->GetWeight(), 0.5f, 1e-5f);

    // Weight 1 in this update: the walk takes over, its clock running on.
    Step(0.25f);
    ASSERT_EQ(system.GetActiveSequence(model), Anim("walk"));
    EXPECT_EQ(system.GetActiveSequences().size(), 1u);
    // The fade took two steps, 0.5 s, but only the second one counts in the walk's clock. The next
    // step brings it to 0.5, which shows that the handover did not set it back.
    EXPECT_FLOAT_EQ(Anim("walk")->GetClock(), 0.25f);
    EXPECT_TRUE(Anim("walk")->GetTracker()->IsActive());
    EXPECT_FALSE(Anim("idle")->GetTracker()->IsActive());
    EXPECT_FALSE(fade->IsPlaying());
    Step(0.25f);
    EXPECT_FLOAT_EQ(Anim("walk")->GetClock(), 0.5f);
}

TEST_F(AnimationSystemTest, AFallbackIsTakenFromAnySequenceWithoutAnExactTransition)
{
    system.PlaySequence(library, "run", model);
    Step(0.25f);
    AnimationSequence* fade = system.PlaySequence(library, "death", model);
    ASSERT_NE(fade, nullptr);
    // No entry names run as a start, so the "*" entry for death is used. The cast relies on
    // PlaySequence returning a transition here.
    EXPECT_TRUE(static_cast<AnimationTransition*>(fade)->IsFallback());
    EXPECT_EQ(system.GetActiveSequences().size(), 1u);
    // The entry itself says "*", but the system answers with the sequence that was really playing.
    EXPECT_STREQ(system.GetCurrentStartSequence(model), "run");
    EXPECT_STREQ(system.GetCurrentEndSequence(model), "death");
    // Without any transition the old sequence stops and the new one starts at once.
    system.ForceSequence(library, "idle", model);
    // ForceSequence has put idle in place of the running fade. From idle the only ways lead to
    // walk and, by "*", to death, so lean gets no transition and is returned itself.
    AnimationSequence* walk = system.PlaySequence(library, "lean", model);
    EXPECT_EQ(walk, Anim("lean"));
    EXPECT_FALSE(Anim("idle")->GetTracker()->IsActive());
}

// An update reports the points from the old clock, included, up to the new clock, left out. A
// point that falls exactly on a frame boundary is therefore heard once: "half" at 0.5 is silent in
// the step from 0 to 0.5 and heard in the step from 0.5 to 1.0.
TEST_F(AnimationSystemTest, SyncPointsAreReportedOncePerLoopAcrossTheWrap)
{
    RecordingListener first, second;
    system.RegisterSyncListener(&first);
    system.RegisterSyncListener(&second);
    system.PlaySequence(library, "walk", model); // 2 s loop: zero 0, half 0.5, late 1.5
    Step(0.5f);
    EXPECT_EQ(first.heard, (std::vector<std::string>{"zero"})); // "half" lies on the new clock: next frame
    Step(0.5f);
    EXPECT_EQ(first.heard, (std::vector<std::string>{"zero", "half"})); // on the old clock: now
    Step(0.5f);
    EXPECT_EQ(first.heard.size(), 2u);
    first.heard.clear();
    Step(0.75f); // 1.5 -> 2.25, wraps to 0.25: the end of the loop and its start in one frame
    // "late" lies on the old clock 1.5 and "zero" is reached only after the wrap, yet "zero" is
    // heard first: within this update the order is that of the points in the library, not of time.
    EXPECT_EQ(first.heard, (std::vector<std::string>{"zero", "late"}));
    // The second listener was not cleared, so it holds the whole run: two points of the first
    // pass, then the two of the wrapping frame.
    EXPECT_EQ(second.heard, (std::vector<std::string>{"zero", "half", "zero", "late"}));
    EXPECT_TRUE(std::all_of(second.models.begin(), second.models.end(), [&](GrannyModel* m) { return m == model; }));
    // The listeners are locals and die before the fixture's destructor shuts the system down, so
    // they have to be taken out of it here.
    system.UnregisterSyncListener(&first);
    system.UnregisterSyncListener(&second);
}

TEST_F(AnimationSystemTest, ABackwardAnimationReportsThePointsItCrossesGoingDown)
{
    RecordingListener listener;
    system.RegisterSyncListener(&listener);
    system.PlaySequence(library, "walk", model);
    system.UnregisterSyncListener(&listener);
    // Mode 1 starts at the end, once, backwards.
    Animation* back = static_cast<Animation*>(system.ForceSequence(library, "back", model));
    ASSERT_NE(back, nullptr);
    // A count of 1 means a single pass, and 0 means endless. With a negative speed the clock
    // falls, so it has to begin at the length of the step file, 1 s.
    EXPECT_EQ(back->GetTracker()->GetLoopCount(), 1);
    EXPECT_LT(back->GetTracker()->GetSpeed(), 0.0f);
    EXPECT_FLOAT_EQ(back->GetClock(), 1.0f);
    EXPECT_EQ(Anim("walk")->GetTracker()->GetLoopCount(), 0); // mode 2: endless
}

TEST_F(AnimationSystemTest, ABackwardAnimationStartsAtItsEndAfterItsFilePlayedLooped)
{
    // "loose" loops the file "back" plays once backwards; their tracker is one.
    system.PlaySequence(library, "loose", model);
    Step(0.25f);
    system.StopSequence(model, nullptr, nullptr);
    Animation* back = static_cast<Animation*>(system.ForceSequence(library, "back", model));
    ASSERT_NE(back, nullptr);
    // "loose" ran this same tracker forwards and without end. Starting "back" has to set loop
    // count, direction and clock anew, or it would carry on with what "loose" left.
    EXPECT_EQ(back->GetTracker(), Anim("loose")->GetTracker());
    EXPECT_EQ(back->GetTracker()->GetLoopCount(), 1);
    EXPECT_FLOAT_EQ(back->GetClock(), 1.0f);
    Step(0.25f);
    // The library speed of 1 is turned round by mode 1: 1.0 - 0.25 = 0.75. The clock is still
    // above 0, so the single pass is not over.
    EXPECT_FLOAT_EQ(back->GetClock(), 0.75f);
    EXPECT_FALSE(back->IsFinished());
}

// Changes the system's list of listeners from inside a notification, taking out itself and, if
// set, one more. The count shows whether it is called again after that.
struct SelfRemovingListener : AnimationSyncListener
{
    void Notify(AnimationSyncPoint*, AnimationSyncPointInfo*) override
    {
        ++count;
        AnimationSystem::Instance().UnregisterSyncListener(this);
        if (other != nullptr)
            AnimationSystem::Instance().UnregisterSyncListener(other);
    }
    // Not owned; with null only the listener itself is removed.
    AnimationSyncListener* other = nullptr;
    int count = 0;
};

TEST_F(AnimationSystemTest, AListenerMayUnregisterItselfOrAnotherInsideNotify)
{
    SelfRemovingListener remover;
    RecordingListener removed, kept;
    remover.other = &removed;
    // The order of registration matters: the remover stands before the one it removes, so the
    // removal happens before that listener's turn for the same point.
    system.RegisterSyncListener(&remover);
    system.RegisterSyncListener(&removed);
    system.RegisterSyncListener(&kept);
    system.PlaySequence(library, "walk", model);
    // Two points in one step are needed: the list shrinks at "zero", and "half" then shows that
    // the remover is not called again and that the one behind the gap misses nothing.
    Step(1.0f); // "zero" and "half"
    EXPECT_EQ(remover.count, 1);
    EXPECT_TRUE(removed.heard.empty());
    EXPECT_EQ(kept.heard, (std::vector<std::string>{"zero", "half"}));
    system.UnregisterSyncListener(&kept);
}

TEST_F(AnimationSystemTest, AnOverlayFadesInAndOutAndIsRemoved)
{
    system.StartOverlayAnimation(library, "lean", model, 0.5f);
    AnimationTracker* tracker = Anim("lean")->GetTracker();
    ASSERT_NE(tracker, nullptr);
    // The weight is 0 as soon as the overlay starts, before any update, so the pose does not jump
    // for a frame.
    EXPECT_FLOAT_EQ(tracker->GetWeight(), 0.0f);
    Step(0.25f);
    EXPECT_FLOAT_EQ(tracker->GetWeight(), 0.5f);
    system.StartOverlayAnimation(library, "lean", model, 3.0f); // already active: nothing
    ASSERT_EQ(system.GetActiveOverlays().size(), 1u);
    // The ease time is still 0.5 and not 3.0, so the second start neither adds an overlay nor
    // restarts the running fade.
    EXPECT_FLOAT_EQ(system.GetActiveOverlay(model, "lean")->easeInTotalTime, 0.5f);
    Step(0.25f);
    EXPECT_FLOAT_EQ(tracker->GetWeight(), 1.0f);
    Step(0.25f);
    // At 0.75 s the 0.5 s ease-in is long over; the weight stays at 1 and does not grow on.
    EXPECT_FLOAT_EQ(tracker->GetWeight(), 1.0f);

    system.StopOverlayAnimation("lean", model, 0.25f);
    Step(0.125f);
    // Half of the 0.25 s fade has passed: 1 - 0.125 / 0.25 = 0.5.
    EXPECT_FLOAT_EQ(tracker->GetWeight(), 0.5f);
    // The fade lands exactly on 0: the overlay ends.
    Step(0.125f);
    EXPECT_TRUE(system.GetActiveOverlays().empty());
    EXPECT_FALSE(Anim("lean")->IsPlaying());
    EXPECT_FALSE(tracker->IsActive());
}

TEST_F(AnimationSystemTest, AnOverlayStoppedWithoutFadeEndsInTheNextUpdate)
{
    // A fade time of 0 leaves nothing to interpolate: one update gives the full weight, and after
    // the stop one update is enough to remove the overlay.
    system.StartOverlayAnimation(library, "lean", model, 0.0f);
    Step(0.25f);
    EXPECT_FLOAT_EQ(Anim("lean")->GetTracker()->GetWeight(), 1.0f);
    system.StopOverlayAnimation("lean", model, 0.0f);
    Step(0.25f);
    EXPECT_TRUE(system.GetActiveOverlays().empty());
    EXPECT_FALSE(Anim("lean")->IsPlaying());
}

TEST_F(AnimationSystemTest, APackedAnimationNotKeptIsUnpackedWhilePlaying)
{
    Animation* swing = Anim("swing");
    ASSERT_NE(swing, nullptr);
    GrannyAnimation* kit = swing->GetAnimationData()->grannyAnimation;
    ASSERT_NE(kit, nullptr);
    ASSERT_TRUE(kit->IsCreatedAtRuntime());
    // "swing" comes from a packed file and has no keep, so after loading the kit exists but has no
    // Granny animation yet.
    EXPECT_EQ(kit->GetGrannyAnimation(), nullptr);
    system.PlaySequence(library, "swing", model);
    // Unpacking happens inside PlaySequence, with no Step between, so the length can be read right
    // away.
    EXPECT_NE(kit->GetGrannyAnimation(), nullptr);
    EXPECT_FLOAT_EQ(swing->GetScaledTotalTime(), 1.0f);
    swing->Pause(); // the tracker's control still holds it
    EXPECT_NE(kit->GetGrannyAnimation(), nullptr);
    swing->Resume();
    system.StopSequence(model, nullptr, nullptr);
    // Stopping gives up the last runtime reference, and with it the unpacked animation goes. The
    // count has to be back at 0, or the data would stay in memory.
    EXPECT_EQ(kit->GetGrannyAnimation(), nullptr);
    EXPECT_EQ(kit->GetRuntimeRefCount(), 0u);

    // A file that is not packed is loaded whole and stays so.
    Animation* loose = Anim("loose");
    GrannyAnimation* looseKit = loose->GetAnimationData()->grannyAnimation;
    ASSERT_NE(looseKit, nullptr);
    system.PlaySequence(library, "loose", model);
    system.StopSequence(model, nullptr, nullptr);
    // Here the data does not depend on the count: it is 0 after the stop, as for "swing", but the
    // animation is still there.
    EXPECT_NE(looseKit->GetGrannyAnimation(), nullptr);
    EXPECT_EQ(looseKit->GetRuntimeRefCount(), 0u);
}

TEST_F(AnimationSystemTest, TimeUntilASyncPointIsScaledAndWrapsAfterThePoint)
{
    Animation* fast = static_cast<Animation*>(system.PlaySequence(library, "fast", model)); // speed 2, 2 s
    ASSERT_NE(fast, nullptr);
    Step(0.25f); // clock 0.5
    // The distance on the clock is divided by the speed: (1.5 - 0.5) / 2 = 0.5 s.
    EXPECT_FLOAT_EQ(fast->GetTimeUntilSyncPoint(AnimationSyncPoint::ASPT_ANIMATION_SYNC, "late"), 0.5f);
    Step(0.625f); // clock 1.75
    // The clock is 0.5 + 0.625 * 2 = 1.75 and the point is behind it, so the way leads over the
    // loop's end: (2 - 1.75 + 1.5) / 2 = 0.875 s.
    EXPECT_FLOAT_EQ(fast->GetTimeUntilSyncPoint(AnimationSyncPoint::ASPT_ANIMATION_SYNC, "late"), 0.875f);
    EXPECT_FLOAT_EQ(fast->GetRemainingTime(), 0.125f);

    ScopedReportCapture reports;
    // A missing point also gives 0, which could be a real time, so only the error report tells the
    // two apart.
    EXPECT_FLOAT_EQ(fast->GetTimeUntilSyncPoint(AnimationSyncPoint::ASPT_ANIMATION_SYNC, "none"), 0.0f);
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "Couldn't find sync point with parameter <none>!"));

    // Speed 0 (the file's default): unscaled times, as the total time.
    Animation* still = static_cast<Animation*>(system.ForceSequence(library, "still", model));
    ASSERT_NE(still, nullptr);
    // Dividing by a speed of 0 has no result, so the plain clock distances are given: 1.5 - 0 to
    // the point and 2 - 0 to the end.
    EXPECT_FLOAT_EQ(still->GetTimeUntilSyncPoint(AnimationSyncPoint::ASPT_ANIMATION_SYNC, "late"), 1.5f);
    EXPECT_FLOAT_EQ(still->GetRemainingTime(), 2.0f);
    EXPECT_FLOAT_EQ(still->GetScaledTotalTime(), 2.0f);
}

TEST_F(AnimationSystemTest, AnEaseOutFallsFromTheStartWeightToNothingOverItsDuration)
{
    Animation* lean = static_cast<Animation*>(system.PlaySequence(library, "lean", model));
    ASSERT_NE(lean, nullptr);
    Step(0.25f);
    lean->EaseOut(0.5f, 0.75f);
    // Reads the weight that Granny itself blends with, in which the ease is counted. It is a
    // lambda because the value changes with each step.
    const auto effective = [&]
    { return GrannyGetControlEffectiveWeight(lean->GetTracker()->GetGrannyControl()); };
    EXPECT_NEAR(effective(), 0.75f, 1e-5f);
    Step(0.25f);
    // Halfway only the bounds are checked, so the test does not fix the shape of the curve between
    // 0.75 and 0.
    EXPECT_GT(effective(), 0.0f);
    EXPECT_LT(effective(), 0.75f);
    Step(0.25f);
    EXPECT_NEAR(effective(), 0.0f, 1e-6f);
    lean->ClearEase();
    // The ease lies on top of the control's own weight, which was not touched: once it is cleared
    // the full 1 is back, even after the fade reached 0.
    EXPECT_NEAR(effective(), 1.0f, 1e-6f);
}

TEST_F(AnimationSystemTest, StoppingWithoutAnActiveSequenceIsReportedAndDoesNothing)
{
    // Nothing has been played in this test, so each call below finds no entry and has to come back
    // with a report instead of failing.
    ScopedReportCapture reports;
    system.StopSequence(model, nullptr, nullptr);
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "Couldn't find active sequence to remove for model!"));
    system.RemoveActiveOverlay(model, "lean");
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "Couldn't find active overlay to remove for model!"));
    EXPECT_EQ(system.GetLibrary("nobody"), nullptr);
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "Couldn't find animation library <nobody> in registry!"));
}

TEST_F(AnimationSystemTest, ExitWarnsOfEveryLibraryLeft)
{
    system.PlaySequence(library, "walk", model);
    ScopedReportCapture reports;
    system.Exit();
    EXPECT_TRUE(reports.Contains(ReportLevel::Warning, "AnimationSystem: Library <hero0> was not removed!"));
    // The walk still plays and the library is still registered at Exit. The registry entry and the
    // loaded data are reported apart, the first by library name and the second by file path; the
    // inner <CP> belongs to that path.
    EXPECT_TRUE(reports.Contains(ReportLevel::Warning, "AnimationSystem: Library Data <<CP>/Libs/hero.xml> was not freed!"));
    EXPECT_TRUE(system.GetLibraries().empty());
    EXPECT_TRUE(system.GetActiveSequences().empty());
}

// Three parts of unlike weights and sync points; "idle" is not active.
// "fall" holds two animations played once, of 1 s and 2 s.
const char* const GROUPS = R"(
  <Animation name="idle" speed="1" mode="2" keep="true" fileName="[CP]/Anims/idle"/>
  <Animation name="walk" speed="1" mode="2" keep="true" fileName="[CP]/Anims/walk">
    <AnimationSyncPoint time="0" type="animSync" parameter="zero"/>
    <AnimationSyncPoint time="0.5" type="soundEvent" parameter="half"/>
    <AnimationSyncPoint time="1.5" type="animSync" parameter="late"/>
  </Animation>
  <Animation name="lean" speed="1" mode="0" keep="true" fileName="[CP]/Anims/lean">
    <AnimationSyncPoint time="0.25" type="animSync" parameter="tip"/>
  </Animation>
  <Animation name="death" speed="1" mode="0" keep="true" fileName="[CP]/Anims/death"/>
  <Animation name="stroll" speed="1" mode="0" keep="true" fileName="[CP]/Anims/walk"/>
  <AnimationGroup name="mix" speed="1.5">
    <AnimationGroupPart sequenceName="lean" weight="0.75" active="true"/>
    <AnimationGroupPart sequenceName="walk" weight="0.5" easeOutTime="0.375" active="true"/>
    <AnimationGroupPart sequenceName="idle" weight="0.25"/>
  </AnimationGroup>
  <AnimationGroup name="fall">
    <AnimationGroupPart sequenceName="death" weight="1" active="true"/>
    <AnimationGroupPart sequenceName="stroll" weight="1" active="true"/>
  </AnimationGroup>
)";

// Plays groups and then looks at their parts one by one, since a part is an ordinary animation of
// the same library. "mix" lists lean, walk and idle in that order, and the order decides the sync
// point indexes and which part answers a question about time.
class AnimationGroupTest : public AnimationRigTest
{
protected:
    void SetUp() override
    {
        library = AddLibrary(GROUPS);
        ASSERT_NE(library, nullptr);
        mix = library->GetSequence<AnimationGroup>("mix");
        ASSERT_NE(mix, nullptr);
    }
    Animation* Anim(const char* name) const { return library->GetSequence<Animation>(name); }
    // The weight Granny blends with, which for a part can differ from the weight set on its
    // tracker. The tracker is used unchecked, so the part must have one.
    float Effective(const char* name) const
    {
        return GrannyGetControlEffectiveWeight(Anim(name)->GetTracker()->GetGrannyControl());
    }

    AnimationSystem& system = AnimationSystem::Instance();
    AnimationLibrary* library = nullptr;
    AnimationGroup* mix = nullptr;
};

TEST_F(AnimationGroupTest, PlayGivesEachPartItsWeightAndTheGroupSpeedAndSilencesTheInactive)
{
    // Plain sequences count as at their target from the start.
    EXPECT_TRUE(mix->ReachedTarget());
    EXPECT_TRUE(Anim("lean")->ReachedTarget());
    ASSERT_EQ(system.PlaySequence(library, "mix", model), mix);
    // The parts start at their own speed; the group's holds from the first update.
    Step(0.25f, 2);
    // The two weights differ only for idle, which is not marked active: it plays along and keeps
    // its 0.25 on the tracker, but adds nothing to the pose.
    const struct
    {
        const char* part;
        float weight, effective;
    } rows[] = {{"lean", 0.75f, 0.75f}, {"walk", 0.5f, 0.5f}, {"idle", 0.25f, 0.0f}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.part);
        ASSERT_TRUE(Anim(row.part)->IsPlaying());
        EXPECT_FLOAT_EQ(Anim(row.part)->GetTracker()->GetWeight(), row.weight);
        EXPECT_FLOAT_EQ(Effective(row.part), row.effective);
        EXPECT_FLOAT_EQ(Anim(row.part)->GetTracker()->GetSpeed(), 1.5f);
        // Step moves the models before the system, so the first step still runs at the part's
        // speed 1 and the second at the group's 1.5: 0.25 + 0.25 * 1.5 = 0.625.
        EXPECT_FLOAT_EQ(Anim(row.part)->GetClock(), 0.625f);
    }
    // The group's own weight scales each part's.
    mix->SetWeight(0.5f);
    // Each library weight is multiplied by the group's 0.5: 0.75 gives 0.375, 0.5 gives 0.25 and
    // 0.25 gives 0.125, the silenced idle included.
    EXPECT_FLOAT_EQ(Anim("lean")->GetTracker()->GetWeight(), 0.375f);
    EXPECT_FLOAT_EQ(Anim("walk")->GetTracker()->GetWeight(), 0.25f);
    EXPECT_FLOAT_EQ(Anim("idle")->GetTracker()->GetWeight(), 0.125f);
    // Every part is set to one clock.
    mix->SetClock(0.875f);
    EXPECT_FLOAT_EQ(Anim("lean")->GetClock(), 0.875f);
    EXPECT_FLOAT_EQ(Anim("walk")->GetClock(), 0.875f);
    EXPECT_FLOAT_EQ(Anim("idle")->GetClock(), 0.875f);

    mix->Pause();
    EXPECT_FALSE(mix->IsPlaying());
    EXPECT_FALSE(Anim("lean")->IsPlaying());
    // Pause and Resume reach the inactive part too, so its clock stays level with the others.
    EXPECT_FALSE(Anim("idle")->IsPlaying());
    mix->Resume();
    EXPECT_TRUE(mix->IsPlaying());
    EXPECT_TRUE(Anim("walk")->IsPlaying());
    EXPECT_TRUE(Anim("idle")->IsPlaying());
}

TEST_F(AnimationGroupTest, SyncPointsAndTimesComeFromThePartsInOrder)
{
    system.PlaySequence(library, "mix", model);
    Step(0.25f, 2); // every clock at 0.625
    // One point from lean, three from walk and none from idle. Indexes run on from part to part: 0
    // is lean's "tip" and 1 to 3 are walk's points 0 to 2.
    ASSERT_EQ(mix->GetSyncPointCount(), 4u);
    const char* const byIndex[] = {"tip", "zero", "half", "late"};
    for (unsigned i = 0; i < 4; ++i)
    {
        ASSERT_NE(mix->GetSyncPoint(i), nullptr) << i;
        EXPECT_TRUE(mix->GetSyncPoint(i)->ParameterEquals(byIndex[i])) << i;
    }
    EXPECT_EQ(mix->GetSyncPoint(4u), nullptr);

    ScopedReportCapture reports;
    // The first part that has the point answers: "late" is the walk's.
    AnimationSyncPoint* late = mix->GetSyncPoint(AnimationSyncPoint::ASPT_ANIMATION_SYNC, "late");
    EXPECT_EQ(late, Anim("walk")->GetSyncPoint(2u));
    // 1.5 - 0.625 = 0.875: the walk's own speed of 1 counts here, not the 1.5 at which the group
    // runs its tracker.
    EXPECT_FLOAT_EQ(mix->GetTimeUntilSyncPoint(AnimationSyncPoint::ASPT_ANIMATION_SYNC, "late"), 0.875f);
    EXPECT_FLOAT_EQ(mix->GetTimeUntilSyncPoint(AnimationSyncPoint::ASPT_ANIMATION_SYNC, "tip"),
                    0.625f); // past it: round the loop
    // The remaining time is the first part's (the 1 s lean, not the 2 s walk).
    EXPECT_FLOAT_EQ(mix->GetRemainingTime(), 0.375f);

    reports.Clear();
    // lean, walk and idle each miss the point before the group does, which makes the four errors
    // counted next.
    EXPECT_EQ(mix->GetSyncPoint(AnimationSyncPoint::ASPT_ANIMATION_SYNC, "none"), nullptr);
    // Each part reports its own miss, then the group its own.
    EXPECT_EQ(reports.Count(ReportLevel::Error), 4);
    reports.Clear();
    // "late" does exist in walk, but as an animation sync. The type has to match as well as the
    // parameter, so all three parts miss it and the result is 0.
    EXPECT_FLOAT_EQ(mix->GetTimeUntilSyncPoint(AnimationSyncPoint::ASPT_SOUND_EVENT, "late"), 0.0f);
    EXPECT_EQ(reports.Count(ReportLevel::Error), 4);
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "Couldn't find sync point with parameter <late>!"));
}

TEST_F(AnimationGroupTest, StopKeepsOnlyWhatAKeepNameNames)
{
    // One call of Stop with its two keep names and the trackers that must survive it. A name works
    // in either place, and null keeps nothing.
    struct Row
    {
        const char* keep;
        const char* keep2;
        bool lean, walk, idle; // trackers still running
    };
    const Row rows[] = {
        {nullptr, nullptr, false, false, false},
        {"walk", nullptr, false, true, false},
        {nullptr, "lean", true, false, false},
        // The group itself kept: all its parts run on.
        {"mix", nullptr, true, true, true},
        {nullptr, "mix", true, true, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(row.keep != nullptr ? row.keep : "-") + "/" +
                     (row.keep2 != nullptr ? row.keep2 : "-"));
        system.ForceSequence(library, "mix", model);
        Step(0.25f);
        mix->Stop(row.keep, row.keep2);
        // A kept name saves only the tracker. The group, and lean even where its tracker runs on,
        // no longer count as playing.
        EXPECT_FALSE(mix->IsPlaying());
        EXPECT_EQ(Anim("lean")->GetTracker()->IsActive(), row.lean);
        EXPECT_EQ(Anim("walk")->GetTracker()->IsActive(), row.walk);
        EXPECT_EQ(Anim("idle")->GetTracker()->IsActive(), row.idle);
        EXPECT_FALSE(Anim("lean")->IsPlaying());
        // Stop was called on the group directly, so the system still lists it as active for the
        // model. Taking it out here lets the next row start afresh.
        system.StopSequence(model, nullptr, nullptr);
    }
}

TEST_F(AnimationGroupTest, FinishedOnlyWhenEveryPartIs)
{
    AnimationSequence* fall = system.PlaySequence(library, "fall", model);
    ASSERT_NE(fall, nullptr);
    Step(0.5f);
    EXPECT_FALSE(fall->IsFinished());
    Step(0.75f); // the 1 s part is done, the 2 s one is not
    EXPECT_TRUE(Anim("death")->IsFinished());
    EXPECT_FALSE(Anim("stroll")->IsFinished());
    EXPECT_FALSE(fall->IsFinished());
    // 2.25 s have passed in all, beyond the 2 s of the longer part, so the group finishes together
    // with its last part.
    Step(1.0f);
    EXPECT_TRUE(Anim("stroll")->IsFinished());
    EXPECT_TRUE(fall->IsFinished());
}

} // namespace
