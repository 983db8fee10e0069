/*
 * Plays pairs of sequences from one XML library on a model and checks, step by step, how the
 * system gets from one to the other. The fixture loads the library and Play asks for a sequence;
 * where the library declares a transition for the pair, the system returns that transition
 * instead. Step moves time on, the end fades in, and once the target is reached the system makes
 * the end the active sequence. The last two tests load small libraries of their own to follow a
 * group's speed through a fade. Expected numbers derive from the times in the XML, so both must
 * change together.
 */
#include "Library/AnimationSystem/AnimationTransition.h"

#include "Library/AnimationSystem/AnimationLibrary.h"
#include "Library/AnimationSystem/AnimationSystem.h"
#include "Library/Graphics/Granny/AnimationTracker.h"
#include "tests/Library/AnimationSystem/AnimationRig.h"
#include "tests/Support/ReportCapture.h"

#include <cmath>

namespace {

// The sync points of "walk" are out of time order on purpose, and "a" and "c" share 0.3 s: the
// sync path test needs both the earlier "b" and the tie. "lean" can be entered through the exact
// pair from "walk" or through the "*" chain. "death" to "walk" names a destination point that
// "walk" lacks, which the error test relies on.
const char* const TRANSITIONS = R"(
  <Animation name="idle" speed="1" mode="2" keep="true" fileName="[CP]/Anims/idle"/>
  <Animation name="walk" speed="1" mode="2" keep="true" fileName="[CP]/Anims/walk">
    <AnimationSyncPoint time="1" type="animSync" parameter="mid"/>
    <AnimationSyncPoint time="0.3" type="animSync" parameter="a"/>
    <AnimationSyncPoint time="0.1" type="animSync" parameter="b"/>
    <AnimationSyncPoint time="0.3" type="animSync" parameter="c"/>
  </Animation>
  <Animation name="run" speed="1" mode="0" keep="true" fileName="[CP]/Anims/run"/>
  <Animation name="death" speed="1" mode="2" keep="true" fileName="[CP]/Anims/death"/>
  <Animation name="lean" speed="1" mode="2" keep="true" fileName="[CP]/Anims/lean">
    <AnimationSyncPoint time="0.75" type="animSync" parameter="tip"/>
  </Animation>
  <Animation name="step" speed="1" mode="2" keep="true" fileName="[CP]/Anims/step"/>
  <AnimationTransitionCrossfade startSequenceName="idle" endSequenceName="walk" fadeStart="0.2" duration="0.5"/>
  <AnimationTransitionCrossfade startSequenceName="run" endSequenceName="idle" fadeStart="0.25" duration="0.25" syncPoint="_END_"/>
  <AnimationTransitionCrossfade startSequenceName="lean" endSequenceName="walk" duration="0.25" destinationSyncPoint="mid"/>
  <AnimationTransitionCrossfade startSequenceName="death" endSequenceName="walk" duration="0.25" destinationSyncPoint="nothing"/>
  <AnimationTransitionCrossfade startSequenceName="walk" endSequenceName="idle">
    <AnimationTransitionPath syncPoint="a" duration="0.25"/>
    <AnimationTransitionPath syncPoint="b" duration="0.5"/>
  </AnimationTransitionCrossfade>
  <AnimationTransitionCrossfade startSequenceName="walk" endSequenceName="run">
    <AnimationTransitionPath syncPoint="a" duration="0.25"/>
    <AnimationTransitionPath syncPoint="c" duration="0.5"/>
  </AnimationTransitionCrossfade>
  <AnimationTransitionCrossfade startSequenceName="step" endSequenceName="run" fadeStart="0.25"/>
  <AnimationTransitionCrossfade startSequenceName="walk" endSequenceName="lean" fadeStart="0.125" duration="0.25" syncPoint="a" destinationSyncPoint="tip"/>
  <AnimationTransitionChain startSequenceName="step" endSequenceName="walk" duration="0.25">
    <AnimationChainPart sequenceName="idle" duration="0.25"/>
    <AnimationChainPart sequenceName="run" duration="0.25"/>
    <AnimationChainPart sequenceName="death" duration="0.25"/>
  </AnimationTransitionChain>
  <AnimationTransitionChain startSequenceName="*" endSequenceName="lean" duration="0.25">
    <AnimationChainPart sequenceName="idle" duration="0.25"/>
  </AnimationTransitionChain>
  <AnimationTransitionChain startSequenceName="death" endSequenceName="step" duration="0.25"/>
)";

// Each test gets a freshly loaded library but works on the one AnimationSystem instance. The
// sequences are looked up by name, so a name changed in the XML must also change in the tests.
class AnimationTransitionTest : public AnimationRigTest
{
protected:
    // The capture ends with this function, so it hides the reports made while loading but not
    // those of the test body. A library that fails to load stops the test here, before the body
    // could use the null pointer.
    void SetUp() override
    {
        ScopedReportCapture quiet; // the chain without parts
        library = AddLibrary(TRANSITIONS);
        ASSERT_NE(library, nullptr);
    }
    Animation* Anim(const char* name) const { return library->GetSequence<Animation>(name); }
    // The result is the transition when one applies, otherwise the named sequence itself. Tests
    // that cast it to a transition class depend on the pair being declared in the library, as
    // static_cast checks nothing at run time.
    AnimationSequence* Play(const char* name) { return system.PlaySequence(library, name, model); }

    AnimationSystem& system = AnimationSystem::Instance();
    AnimationLibrary* library = nullptr;
};

TEST_F(AnimationTransitionTest, ACrossfadeWaitsForItsFadeStartThenBlendsOverItsDuration)
{
    Play("idle");
    auto* fade = static_cast<AnimationTransitionCrossfade*>(Play("walk"));
    ASSERT_EQ(fade->GetType(), AnimationSequence::AST_TRANSITION_CROSSFADE);
    EXPECT_FALSE(Anim("walk")->IsPlaying());
    Step(0.1f);
    EXPECT_FALSE(Anim("walk")->IsPlaying());
    Step(0.1f); // 0.2 s: the end resumes
    EXPECT_TRUE(Anim("walk")->IsPlaying());
    EXPECT_FLOAT_EQ(fade->GetWeight(), 0.0f);
    EXPECT_STREQ(fade->GetPlayingSequenceName(), "idle");
    Step(0.25f); // 0.45 s
    // The weight is the time since the fade start over the duration: (0.45 - 0.2) / 0.5 = 0.5.
    EXPECT_NEAR(fade->GetWeight(), 0.5f, 1e-5f);
    EXPECT_FALSE(fade->ReachedTarget());
    Step(0.25f); // 0.7 s: the target is reached and handed over
    EXPECT_FLOAT_EQ(fade->GetWeight(), 1.0f);
    EXPECT_TRUE(fade->ReachedTarget());
    EXPECT_EQ(system.GetActiveSequence(model), Anim("walk"));
}

// With no duration there is nothing to blend over, so the weight jumps from 0 to 1 in the step
// that reaches the fade start of 0.25 s, and the hand-over happens in that same step.
TEST_F(AnimationTransitionTest, ACrossfadeWithoutDurationCompletesOnceItMayStart)
{
    Play("step");
    auto* fade = static_cast<AnimationTransitionCrossfade*>(Play("run"));
    Step(0.125f);
    EXPECT_FLOAT_EQ(fade->GetWeight(), 0.0f);
    Step(0.125f);
    EXPECT_FLOAT_EQ(fade->GetWeight(), 1.0f);
    EXPECT_EQ(system.GetActiveSequence(model), Anim("run"));
}

// With "_END_" the fade start counts from the moment the start sequence runs out. "run" has played
// 0.25 s of its 1 s when "idle" is asked for, so the fade may begin 0.75 + 0.25 = 1 s after the
// request. The steps below look at 0.5 s, 0.75 s and 1 s.
TEST_F(AnimationTransitionTest, TheEndSyncPointAddsTheStartsRemainingTime)
{
    Play("run"); // once, 1 s
    Step(0.25f);
    auto* fade = static_cast<AnimationTransitionCrossfade*>(Play("idle"));
    Step(0.5f);
    EXPECT_FALSE(fade->ShouldStartCrossfade()); // 0.25 + 0.75 left
    Step(0.25f);
    EXPECT_FALSE(fade->ShouldStartCrossfade());
    Step(0.25f);
    EXPECT_TRUE(fade->ShouldStartCrossfade());
}

TEST_F(AnimationTransitionTest, ADestinationSyncPointStartsTheEndThere)
{
    Play("lean");
    Play("walk");
    // The clock is placed at "mid" as soon as the transition is played, before a step has run.
    EXPECT_FLOAT_EQ(Anim("walk")->GetPlayTime(), 1.0f);
    Step(0.125f);
    EXPECT_FLOAT_EQ(Anim("walk")->GetClock(), 1.0f); // resumed at the point in this frame
    Step(0.125f);
    EXPECT_FLOAT_EQ(Anim("walk")->GetClock(), 1.125f);

    // Forced, so that "death" is the plain start of the next request, whose transition names the
    // missing point. The capture has to exist before Play, since the error is reported during that
    // call.
    system.ForceSequence(library, "death", model);
    ScopedReportCapture reports;
    Play("walk");
    EXPECT_TRUE(reports.Contains(ReportLevel::Error,
                                 "Couldn't find sync point of type <animSync> with parameter <nothing>!"));
}

TEST_F(AnimationTransitionTest, TheStartsSyncPointDelaysTheFadeAndTheEndsSetsItsClock)
{
    Play("walk"); // "a" at 0.3 s
    auto* fade = static_cast<AnimationTransitionCrossfade*>(Play("lean"));
    // The "*" chain into "lean" would also fit here. The crossfade declared for exactly this pair
    // is chosen over it.
    ASSERT_EQ(fade->GetType(), AnimationSequence::AST_TRANSITION_CROSSFADE);
    EXPECT_FLOAT_EQ(Anim("lean")->GetPlayTime(), 0.75f); // at "tip"
    // 0.3 s until "a", then the fade start of 0.125 s.
    Step(0.125f, 3);
    EXPECT_FALSE(fade->ShouldStartCrossfade());
    EXPECT_FALSE(Anim("lean")->IsPlaying());
    Step(0.125f); // 0.5 s
    EXPECT_TRUE(fade->ShouldStartCrossfade());
    EXPECT_TRUE(Anim("lean")->IsPlaying());
    Step(0.125f); // 0.625 s: 0.2 s into the blend of 0.25 s
    // The blend is timed from 0.3 + 0.125 = 0.425 s and not from the 0.5 s step that first noticed
    // it: (0.625 - 0.425) / 0.25 = 0.8. Counting from that step would give 0.5 and make the fade
    // depend on the frame rate.
    EXPECT_NEAR(fade->GetWeight(), 0.8f, 1e-5f);
    EXPECT_NEAR(Anim("lean")->GetTracker()->GetWeight(), 0.8f, 1e-5f);
    // The two trackers share the blend, so the start holds what the end has not yet taken: 1 -
    // 0.8.
    EXPECT_NEAR(Anim("walk")->GetTracker()->GetWeight(), 0.2f, 1e-5f);
    EXPECT_FALSE(fade->ReachedTarget());
    Step(0.25f); // past the end of the blend: the weight stops at 1
    EXPECT_FLOAT_EQ(fade->GetWeight(), 1.0f);
    EXPECT_EQ(system.GetActiveSequence(model), Anim("lean"));
}

// Resume must not simply wake both sequences. Before the fade start the end has not begun, and
// waking it then would let it run ahead of its fade. The first pause falls at 0.125 s, ahead of
// the 0.2 s start, the second at 0.25 s, after it, when both sequences have to stop and go on
// together.
TEST_F(AnimationTransitionTest, APausedCrossfadeResumesItsEndOnlyOnceTheFadeMayStart)
{
    Play("idle");
    auto* fade = static_cast<AnimationTransitionCrossfade*>(Play("walk")); // fade start 0.2 s
    Step(0.125f);
    fade->Pause();
    EXPECT_FALSE(fade->IsPlaying());
    EXPECT_FALSE(Anim("idle")->IsPlaying());
    EXPECT_FALSE(Anim("walk")->IsPlaying());
    fade->Resume(); // before the fade start: only the start runs on
    EXPECT_TRUE(fade->IsPlaying());
    EXPECT_TRUE(Anim("idle")->IsPlaying());
    EXPECT_FALSE(Anim("walk")->IsPlaying());
    Step(0.125f);
    ASSERT_TRUE(Anim("walk")->IsPlaying());
    fade->Pause();
    EXPECT_FALSE(Anim("idle")->IsPlaying());
    EXPECT_FALSE(Anim("walk")->IsPlaying());
    fade->Resume();
    EXPECT_TRUE(Anim("idle")->IsPlaying());
    EXPECT_TRUE(Anim("walk")->IsPlaying());
    // Stopped, it stops both of its sequences.
    system.StopSequence(model, nullptr, nullptr);
    EXPECT_FALSE(Anim("idle")->GetTracker()->IsActive());
    EXPECT_FALSE(Anim("walk")->GetTracker()->IsActive());
}

TEST_F(AnimationTransitionTest, ALibraryMadeResolvingGivesItsCrossfadesTheirSequencesAtOnce)
{
    // Made without resolving: a crossfade learns its sequences when it plays.
    AnimationTransition* fade = library->GetTransition("idle", "walk");
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->GetStartSequence(), nullptr);
    library->Init(true);
    // Looked up again after Init instead of reusing the earlier pointer, so the check is on what
    // the library holds now.
    fade = library->GetTransition("idle", "walk");
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->GetStartSequence(), Anim("idle"));
    EXPECT_EQ(fade->GetEndSequence(), Anim("walk"));
}

// With several paths, the crossfade picks the one whose sync point comes up first in the start
// sequence, not the one listed first. "walk" has just begun, so "b" at 0.1 s beats "a" at 0.3 s
// although it is the second path.
TEST_F(AnimationTransitionTest, TheSyncPathReachedSoonestTimesTheCrossfade)
{
    Play("walk"); // a at 0.3, b at 0.1, c at 0.3
    auto* toIdle = static_cast<AnimationTransitionCrossfade*>(Play("idle"));
    ASSERT_TRUE(toIdle->HasSyncPaths());
    EXPECT_EQ(toIdle->GetCurrentSyncPath(), &static_cast<const AnimationTransitionCrossfade::StaticData*>(
                                                   toIdle->GetStaticData())->syncPaths[1]);
    // "idle" to "walk" has a crossfade of its own, so Play would return that one here. Forcing
    // puts "walk" on directly as the start for the next request.
    system.ForceSequence(library, "walk", model);
    auto* toRun = static_cast<AnimationTransitionCrossfade*>(Play("run"));
    // Equal times: the first path.
    EXPECT_EQ(toRun->GetCurrentSyncPath(), &static_cast<const AnimationTransitionCrossfade::StaticData*>(
                                                  toRun->GetStaticData())->syncPaths[0]);
}

// Three parts between two ends make four crossfades of 0.25 s: step to idle, idle to run, run to
// death, death to walk. Each step of the loop completes one and begins the next, so part 1 is
// already the fade into "run" and the fade into "idle" is not seen here.
TEST_F(AnimationTransitionTest, AChainPlaysACrossfadePerStepAndReachesItsTargetOnlyAtTheLast)
{
    Play("step");
    auto* chain = static_cast<AnimationTransitionChain*>(Play("walk"));
    ASSERT_EQ(chain->GetType(), AnimationSequence::AST_TRANSITION_CHAIN);
    // The name is built from the two ends of the chain, not from its parts.
    EXPECT_STREQ(chain->GetName(), "ch_step_walk");
    const char* expectedEnds[] = {"run", "death", "walk"};
    for (int part = 1; part <= 3; ++part)
    {
        Step(0.25f);
        // The system must keep the chain active while its inner crossfades finish; handing over at
        // the first of them would leave the model in "idle".
        ASSERT_EQ(system.GetActiveSequence(model), chain) << part;
        EXPECT_EQ(chain->GetCurrentPart(), part);
        EXPECT_STREQ(chain->GetCurrentTransition().GetEndSequence()->GetName(), expectedEnds[part - 1]);
        // The step's crossfade has just begun: its start whole, its end silent.
        EXPECT_FLOAT_EQ(Anim(expectedEnds[part - 1])->GetTracker()->GetWeight(), 0.0f);
        EXPECT_FLOAT_EQ(static_cast<Animation*>(chain->GetCurrentTransition().GetStartSequence())
                            ->GetTracker()
                            ->GetWeight(),
                        1.0f);
        EXPECT_FALSE(chain->ReachedTarget());
    }
    Step(0.25f); // the fourth crossfade has blended in
    EXPECT_TRUE(chain->ReachedTarget());
    EXPECT_EQ(system.GetActiveSequence(model), Anim("walk"));
    EXPECT_TRUE(Anim("walk")->GetTracker()->IsActive());
    EXPECT_FALSE(Anim("death")->GetTracker()->IsActive());
}

// No transition is declared from "run" to "lean", so the "*" chain is used, and it takes the
// playing sequence as its start in place of the wildcard. Two crossfades follow, run to idle and
// idle to lean, which is why two steps of 0.25 s complete it.
TEST_F(AnimationTransitionTest, AFallbackChainStartsFromWhateverPlays)
{
    Play("run");
    AnimationSequence* chain = Play("lean");
    ASSERT_EQ(chain->GetType(), AnimationSequence::AST_TRANSITION_CHAIN);
    ASSERT_NE(chain->GetStartSequence(), nullptr);
    EXPECT_STREQ(chain->GetStartSequence()->GetName(), "run");
    // Even while the chain is still heading for "idle", the end reported is the final one.
    EXPECT_STREQ(system.GetCurrentEndSequence(model), "lean");
    Step(0.25f, 2);
    EXPECT_EQ(system.GetActiveSequence(model), Anim("lean"));
}

// An empty part list leaves a single crossfade over the chain's own duration of 0.25 s, so the
// chain is still active at 0.125 s and has handed over at 0.25 s.
TEST_F(AnimationTransitionTest, AChainWithoutPartsCrossfadesStraightIntoItsEnd)
{
    Play("death");
    AnimationSequence* chain = Play("step");
    ASSERT_EQ(chain->GetType(), AnimationSequence::AST_TRANSITION_CHAIN);
    Step(0.125f);
    EXPECT_EQ(system.GetActiveSequence(model), chain);
    Step(0.125f);
    EXPECT_EQ(system.GetActiveSequence(model), Anim("step"));
}

using AnimationGroupSpeedTest = AnimationRigTest;

// A part's speed is its own speed times the group's, here 1 * 2, so a quarter second moves its
// clock by 0.5 s. The same must hold before, during and after a crossfade; losing the factor in
// one of them would show as a jump in pace.
TEST_F(AnimationGroupSpeedTest, AGroupRunsItsPartsAtItsSpeedPlayedDirectlyOrThroughACrossfade)
{
    AnimationLibrary* library = AddLibrary(R"(
  <Animation name="idle" speed="1" mode="2" keep="true" fileName="[CP]/Anims/idle"/>
  <Animation name="stride" speed="1" mode="2" keep="true" fileName="[CP]/Anims/walk"/>
  <AnimationGroup name="hurry" speed="2">
    <AnimationGroupPart sequenceName="stride" weight="1" active="true"/>
  </AnimationGroup>
  <AnimationTransitionCrossfade startSequenceName="idle" endSequenceName="hurry" duration="1"/>
)");
    ASSERT_NE(library, nullptr);
    AnimationSystem& system = AnimationSystem::Instance();
    Animation* stride = library->GetSequence<Animation>("stride");
    AnimationSequence* hurry = library->GetSequence<AnimationSequence>("hurry");
    // The part's clock over a quarter second (the walk lasts 2 s and loops).
    const auto advance = [&]
    {
        const float before = stride->GetClock();
        Step(0.25f);
        // Adding the length before fmod keeps the difference right when the clock wraps: from 1.75
        // to 0.25 it gives -1.5 + 2 = 0.5, and without a wrap 0.5 + 2 is reduced to 0.5 again.
        return std::fmod(stride->GetClock() - before + 2.0f, 2.0f);
    };

    ASSERT_EQ(system.PlaySequence(library, "hurry", model), hurry);
    Step(0.25f);
    EXPECT_FLOAT_EQ(advance(), 0.5f) << "played directly";
    EXPECT_FLOAT_EQ(stride->GetTracker()->GetSpeed(), 2.0f) << "played directly";

    system.ForceSequence(library, "idle", model);
    Step(0.25f);
    AnimationSequence* fade = system.PlaySequence(library, "hurry", model);
    ASSERT_EQ(fade->GetType(), AnimationSequence::AST_TRANSITION_CROSSFADE);
    // One step passes before measuring, because a crossfade's end can keep its clock in the frame
    // that resumes it.
    Step(0.25f);
    EXPECT_FLOAT_EQ(advance(), 0.5f) << "during the crossfade";
    EXPECT_FLOAT_EQ(stride->GetTracker()->GetSpeed(), 2.0f) << "during the crossfade";
    Step(0.25f, 2);
    ASSERT_EQ(system.GetActiveSequence(model), hurry);
    EXPECT_FLOAT_EQ(advance(), 0.5f) << "after the hand-over";
    EXPECT_FLOAT_EQ(stride->GetTracker()->GetSpeed(), 2.0f) << "after the hand-over";
}

TEST_F(AnimationGroupSpeedTest, ACrossfadeHandsOverToAGroupWithoutRestartingItsPartsAndAtASteadySpeed)
{
    AnimationLibrary* library = AddLibrary(R"(
  <Animation name="idle" speed="1" mode="2" keep="true" fileName="[CP]/Anims/idle"/>
  <Animation name="stride" speed="1" mode="2" keep="true" fileName="[CP]/Anims/walk"/>
  <AnimationGroup name="hurry" speed="2">
    <AnimationGroupPart sequenceName="stride" weight="1" active="true"/>
  </AnimationGroup>
  <AnimationTransitionCrossfade startSequenceName="idle" endSequenceName="hurry" duration="1"/>
)");
    ASSERT_NE(library, nullptr);
    AnimationSystem& system = AnimationSystem::Instance();
    Animation* stride = library->GetSequence<Animation>("stride");
    AnimationSequence* hurry = library->GetSequence<AnimationSequence>("hurry");
    system.ForceSequence(library, "idle", model);
    Step(0.25f);
    AnimationSequence* fade = system.PlaySequence(library, "hurry", model);
    ASSERT_EQ(fade->GetType(), AnimationSequence::AST_TRANSITION_CROSSFADE);
    // Set on the transition, not on the group, so the speed has to be passed down to the part. It
    // does not stretch the blend: the hand-over below still comes after four steps, 1 s in all.
    fade->SetSpeed(0.5f);
    // The group's speed 2 at half the transition's speed, the same every frame.
    for (int frame = 0; frame < 3; ++frame)
    {
        Step(0.25f);
        EXPECT_FLOAT_EQ(stride->GetTracker()->GetSpeed(), 1.0f) << "frame " << frame;
    }
    const float before = stride->GetClock();
    // Three steps at speed 1 give 0.75 s, less up to one frame for the resume. A part restarted
    // along the way would fall below this.
    EXPECT_GE(before, 0.5f) << "running since the fade began";
    Step(0.25f);
    ASSERT_EQ(system.GetActiveSequence(model), hurry) << "handed over";
    EXPECT_NEAR(stride->GetClock(), before + 0.25f, 1e-4f) << "the part goes on from where it was";
    const float handedOver = stride->GetClock();
    Step(0.25f);
    // The part keeps the pace it had in the fade, 0.25 s per step; a return to the group's plain
    // speed of 2 would move it by 0.5 s.
    EXPECT_NEAR(stride->GetClock(), handedOver + 0.25f, 1e-4f);
}

} // namespace
