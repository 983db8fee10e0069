/*
 * Tests a single sound event through the engine and the host-side kit. An event lives on with or
 * without a kit instance: each update decides from the listener's place whether it is real or
 * virtual, and a real one passes its volume, position, pitch and parameters to the instance. The
 * tests place the listener, run frames and compare the event's state with the instance the kit
 * lists. An instance needs a frame to appear and another to load before it sounds, which is why
 * checks on a voice follow two or more frames.
 */
#include "Library/Sound/SoundEvent.h"

#include "Library/Math/Math.h"
#include "tests/Library/Sound/SoundFixture.h"

#include <cmath>

namespace SoundTest
{
namespace
{

// Holds the events a test tracks and releases them before the base class tears the engine down. An
// event that a test releases or hands over itself must not be tracked, or it would be released
// twice.
class SoundEventTest : public SoundEngineTest
{
protected:
    // Creates and plays an event. A failed creation is recorded but null is still returned, since
    // a function with a result cannot use ASSERT; callers have to check before using it.
    SoundEvent* Started(const char* path)
    {
        SoundEvent* event = engine.CreateEvent(path, false);
        EXPECT_NE(event, nullptr);
        if (event)
            event->Play();
        return event;
    }
    void TearDown() override
    {
        // Taken by reference because ReleaseEvent nulls the pointer it is given; the list is left
        // holding nulls.
        for (SoundEvent*& event : events)
            engine.ReleaseEvent(event);
        SoundEngineTest::TearDown();
    }
    // Returns its argument, so that a creation can be wrapped in place.
    SoundEvent* Track(SoundEvent* event)
    {
        events.push_back(event);
        return event;
    }
    std::vector<SoundEvent*> events;
};

// Real (an instance) or virtual after a frame with the listener there.
bool RealWithListenerAt(SoundEngineTest& test, SoundEvent* event, const Vector3& at)
{
    SoundEngine::Instance().SetListenerPosition(at);
    // The host's clock and the engine move by the same 0.1 s, so that the kit's time and the
    // event's agree.
    OSAdvanceVirtualClock(OSSecondsToTicks(0.1));
    SoundEngine::Instance().Update(0.1f);
    (void)test;
    return event->IsReal();
}

// Moves the listener around an event at the origin. Probes of a case run in order on the same
// event, so they check the changes between real and virtual as well as the states.
TEST_F(SoundEventTest, ActivationShapesDecideRealOrVirtual)
{
    struct Probe
    {
        Vector3 listener;
        bool real;
    };
    struct Case
    {
        const char* what;
        const char* path;
        // Applied after Play but before the first frame, so the first decision already uses the
        // new shape.
        std::function<void(SoundEvent&)> shape;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        // Linear, max 20: activation within 1.3 x 20 = 26.
        {"sphere",
         "ZAV_01/Sfx/World/linear",
         [](SoundEvent&) {},
         {{Vector3(30, 0, 0), false}, {Vector3(25, 0, 0), true}, {Vector3(26.5f, 0, 0), false}}},
        {"cylinder",
         "ZAV_01/Sfx/World/linear",
         [](SoundEvent& e)
         {
             // The height counts upward from the event: y = -0.5 is below the cylinder, 1 is
             // inside, 3 is still in and 3.5 is above it, all of them 5 to the side.
             e.shape = SoundEvent::SHAPE_CYLINDER;
             e.cylinderHeight = 3.0f;
         },
         {{Vector3(5, -0.5f, 0), false},
          {Vector3(5, 1, 0), true},
          {Vector3(5, 3.5f, 0), false},
          {Vector3(5, 3, 0), true}}},
        // Facing +Z: never real behind, however near.
        {"half sphere",
         "ZAV_01/Sfx/World/linear",
         [](SoundEvent& e) { e.shape = SoundEvent::SHAPE_HALFSPHERE; },
         {{Vector3(0, 0, -1), false}, {Vector3(0, 0, 10), true}, {Vector3(0, 0, -0.5f), false}}},
        // Tipped a quarter turn about X to face +Y: above is in front.
        {"half sphere facing up",
         "ZAV_01/Sfx/World/linear",
         [](SoundEvent& e)
         {
             e.shape = SoundEvent::SHAPE_HALFSPHERE;
             // The last probe, (0, -4, 0.5), tells the two half spheres apart: it is in front of
             // an event facing +Z but below one facing +Y, so it passes only if the rotation is
             // used.
             e.SetRotation(Quaternion(Vector3(1, 0, 0), -Math::PI * 0.5f));
         },
         {{Vector3(0, 5, 0), true}, {Vector3(0, -5, 0), false}, {Vector3(0, -4, 0.5f), false}}},
        {"logarithmic",
         "ZAV_01/Sfx/World/log",
         [](SoundEvent&) {},
         {{Vector3(16, 0, 0), false}, {Vector3(14.9f, 0, 0), true}, {Vector3(15.1f, 0, 0), false}}},
    };
    for (const Case& c : cases)
    {
        SoundEvent* event = Track(Started(c.path));
        ASSERT_NE(event, nullptr) << c.what;
        c.shape(*event);
        for (const Probe& p : c.probes)
            EXPECT_EQ(RealWithListenerAt(*this, event, p.listener), p.real)
                << c.what << " at " << p.listener.x << "," << p.listener.y << "," << p.listener.z;
        // Stopped at once and given a frame, so that it no longer plays when the next case starts,
        // often with the same event.
        event->Stop(true);
        Frame();
    }
}

// A global, because the observer is a plain function that receives nothing but the line.
int g_shotStarts = 0;
// Compares the whole line, so other events and other messages about this one are not counted.
void CountShotStarts(const char* line)
{
    if (std::string(line) == "sound event ZAV_01/Sfx/World/shot started")
        ++g_shotStarts;
}

TEST_F(SoundEventTest, ALoopCountOfThreePlaysThreeTimesAndEndsAtOne)
{
    SoundEvent* event = Track(engine.CreateEvent("ZAV_01/Sfx/World/shot", true));
    ASSERT_NE(event, nullptr);
    event->SetLoopCount(3);
    event->Play();
    // Cleared after Play and still 3 at the end: the first start comes in a frame and not inside
    // Play.
    g_shotStarts = 0;
    SoundKitHost::SetObserver(CountShotStarts);
    int frames = 0;
    // The limit of 60 frames, 6 s, keeps an event that never ends from hanging the test; three
    // plays of one second need at least 30.
    for (; frames < 60 && event->IsPlaying(); ++frames)
        Frame(0.1f);
    SoundKitHost::SetObserver(nullptr);
    EXPECT_FALSE(event->IsPlaying());
    EXPECT_EQ(g_shotStarts, 3);
    EXPECT_GE(frames, 30); // three seconds of sound
    // The count runs down as the sound repeats and the last play leaves it at 1, not 0, so a
    // finished event does not hold its original 3.
    EXPECT_EQ(event->loopCount, 1);
}

TEST_F(SoundEventTest, FadeOutAloneStopsTheEvent)
{
    SoundEvent* event = Track(Started("ZAV_01/Sfx/World/linear"));
    ListenerAt(Vector3::ZERO);
    Frame();
    Frame();
    ASSERT_TRUE(event->IsReal());
    event->FadeOut(0.5f);
    // Four frames are 0.4 s of the 0.5 s fade, so the event must still play; the two frames
    // further down bring it to 0.6 s, past the end.
    for (int i = 0; i < 4; ++i)
        Frame();
    EXPECT_TRUE(event->IsPlaying());
    EXPECT_GT(event->GetFadeFactor(), 0.0f);
    const auto mid = SoundKitHost::Instances();
    ASSERT_NE(SoundKitHost::FindInstance(mid, event->GetInstance()), nullptr);
    // The voice gets the event's volume times the fade factor; the volume is 1 here, so the two
    // numbers are equal.
    EXPECT_NEAR(SoundKitHost::FindInstance(mid, event->GetInstance())->volume, event->GetFadeFactor(), 1e-5f);
    Frame();
    Frame();
    // No Stop was called: reaching the end of the fade stops the event and gives up its instance.
    EXPECT_FALSE(event->IsPlaying());
    EXPECT_FALSE(event->IsReal());
}

// Instances of the event whose voice still plays.
int Sounding(const char* path)
{
    int count = 0;
    for (const SoundKitInstance& instance : SoundKitHost::Instances())
        count += instance.path == path && (instance.state & FMOD_EVENT_STATE_PLAYING) ? 1 : 0;
    return count;
}

// A looping event faded out and handed to the engine, as a character's
// sound is stopped, ends whether it is heard or not: nothing of it plays
// when the listener comes near afterwards, and the event plays again.
TEST_F(SoundEventTest, AFadedLoopHandedToTheEngineEndsHeardOrNot)
{
    const char* path = "ZAV_01/Sfx/World/linear"; // loops; real within 26
    struct Case
    {
        const char* what;
        Vector3 listener;      // from its start to the end of the fade
        bool realBeforeTheFade;
    };
    // 5 is within the activation distance of 26 and 100 is far outside it, so the second case
    // fades an event that has no voice at all.
    const Case cases[] = {{"heard", Vector3(5, 0, 0), true}, {"out of hearing", Vector3(100, 0, 0), false}};
    for (const Case& c : cases)
    {
        ListenerAt(c.listener);
        // Not tracked, because the hand-over below gives the event to the engine.
        SoundEvent* event = Started(path);
        ASSERT_NE(event, nullptr) << c.what;
        for (int i = 0; i < 3; ++i)
            Frame();
        ASSERT_EQ(event->IsReal(), c.realBeforeTheFade) << c.what;
        ASSERT_EQ(Sounding(path), c.realBeforeTheFade ? 1 : 0) << c.what;
        event->FadeOut(2.0f);
        // From here the engine alone has to carry the fade on, end the event and delete it, with
        // or without an instance.
        engine.HandEventControlToSoundEngine(event);
        // 19 frames are 1.9 s of the 2 s fade, so the event is still registered; the two after
        // them reach 2.1 s and it must be gone.
        for (int i = 0; i < 19; ++i)
            Frame();
        EXPECT_TRUE(engine.IsSystemIDPlaying(LINEAR_ID)) << c.what << ": still fading";
        Frame();
        Frame();
        EXPECT_FALSE(engine.IsSystemIDPlaying(LINEAR_ID)) << c.what << ": the fade ended it";
        EXPECT_TRUE(engine.unmanagedEvents.empty()) << c.what;
        EXPECT_EQ(Sounding(path), 0) << c.what;
        // The listener moves to the event's own place, where a virtual event left playing would
        // turn real and be heard.
        ListenerAt(Vector3::ZERO);
        for (int i = 0; i < 3; ++i)
            Frame();
        EXPECT_EQ(Sounding(path), 0) << c.what << ": nothing wakes near the listener";

        // A new event on the same path, to show that the finished fade left nothing behind: the
        // voice must have the event's own volume and not the silence the other one ended in.
        SoundEvent* again = Started(path);
        ASSERT_NE(again, nullptr) << c.what;
        Frame();
        Frame();
        const std::vector<SoundKitInstance> all = SoundKitHost::Instances();
        const SoundKitInstance* voice = SoundKitHost::FindInstance(all, again->GetInstance());
        ASSERT_NE(voice, nullptr) << c.what;
        EXPECT_TRUE(voice->state & FMOD_EVENT_STATE_PLAYING) << c.what;
        EXPECT_FLOAT_EQ(voice->volume, again->volume) << c.what << ": at its own volume";
        EXPECT_EQ(Sounding(path), 1) << c.what;
        // Released by hand, as it is not tracked either; the frame lets the engine run an update
        // before the next case starts.
        engine.ReleaseEvent(again);
        Frame();
    }
}

// A fade-in from silence rises to the volume; one given while the event
// already sounds takes the share of its time that the voice is away from it.
TEST_F(SoundEventTest, AFadeInRisesToTheVolumeAndMidwayTakesOnlyTheShareLeft)
{
    SoundEvent* event = Track(engine.CreateEvent("ZAV_01/Sfx/World/linear", false));
    ASSERT_NE(event, nullptr);
    event->SetVolume(0.8f);
    ListenerAt(Vector3::ZERO);
    // FadeIn starts the event by itself, with no Play before it; wasStarted is set straight away,
    // while the factor begins at 0.
    event->FadeIn(1.0f, false);
    EXPECT_TRUE(event->wasStarted);
    EXPECT_FLOAT_EQ(event->GetFadeFactor(), 0.0f);
    EXPECT_FLOAT_EQ(event->GetVolume(), 0.8f); // no voice yet: the stored volume
    for (int i = 0; i < 5; ++i)
        Frame();
    ASSERT_TRUE(event->IsReal());
    const float factor = event->GetFadeFactor();
    // Loose bounds: the fade only has to be under way and not finished, so that the checks below
    // cannot pass with a factor of 0 or a completed fade.
    ASSERT_GT(factor, 0.2f);
    ASSERT_LT(factor, 0.6f);
    const auto all = SoundKitHost::Instances();
    ASSERT_NE(SoundKitHost::FindInstance(all, event->GetInstance()), nullptr);
    EXPECT_NEAR(SoundKitHost::FindInstance(all, event->GetInstance())->volume, 0.8f * factor, 1e-5f);
    EXPECT_NEAR(event->GetVolume(), 0.8f * factor, 1e-5f); // the voice's, mid-fade
    const float played = event->playTime;
    // Five frames of 0.1 s, counted from FadeIn.
    EXPECT_NEAR(played, 0.5f, 1e-4f);

    // Once the fade has arrived a quieter volume leaves the voice louder
    // than it; four seconds for the whole way, so 4 x (0.5 - 0.8 x 0.5) here.
    for (int i = 0; i < 6; ++i)
        Frame();
    ASSERT_NEAR(event->GetFadeFactor(), 0.8f, 1e-5f);
    event->SetVolume(0.5f);
    Frame();
    event->FadeIn(4.0f, false);
    Frame();
    // The shortened fade runs from 0.8 to 0.5 in 0.4 s. One frame of 0.1 s is a quarter of that,
    // so the factor falls by 0.075 to 0.725. Over the full 4 s it would have moved by 0.0075 only.
    EXPECT_NEAR(event->GetFadeFactor(), 0.8f - 0.3f * 0.1f / 0.4f, 1e-4f);
    // Six frames, then one after SetVolume and one after FadeIn make 0.8 s more, 1.3 s in all.
    // With false as its second argument FadeIn leaves the play time running.
    EXPECT_NEAR(event->playTime, played + 0.8f, 1e-4f); // not a new start

    // Restarting begins again from silence, and so does Play at full factor.
    event->FadeIn(1.0f, true);
    // With true the play time goes back to 0 at once, without waiting for a frame.
    EXPECT_EQ(event->playTime, 0.0f);
    EXPECT_FLOAT_EQ(event->GetFadeFactor(), 0.0f);
    Frame();
    EXPECT_GT(event->playTime, 0.0f);
    // Play drops the fade in progress: the factor jumps to 1 and does not climb from where it was.
    event->Play();
    EXPECT_EQ(event->playTime, 0.0f);
    EXPECT_FLOAT_EQ(event->GetFadeFactor(), 1.0f);
}

// Every value the game gives the event is the voice's, on all three axes,
// and the same values come back on the new voice after the engine restarts.
TEST_F(SoundEventTest, WhatTheGameSetsReachesTheVoiceAndOutlivesARestart)
{
    SoundEvent* event = Track(engine.CreateEvent("ZAV_01/Sfx/World/linear", false));
    ASSERT_NE(event, nullptr);
    // Three different numbers with mixed signs, so a swapped axis or a lost sign shows up.
    const Vector3 at(2.5f, -1.5f, 3.75f);
    event->SetVolume(0.37f);
    event->SetPitch(1.23f);
    event->SetPosition(at);
    // The activation distance, 22, is given apart from the maximum of 17; it decides real or
    // virtual and does not follow from the maximum here.
    event->Set3dAttributes(SoundEvent::ROLOFF_LOGARITHMIC, 1.5f, 17.0f, 22.0f);
    event->Play();
    ListenerAt(at + Vector3(1, 0, 0));
    // Runs against whatever instance the event has at the time, so the same checks serve before
    // and after the restart. A failed ASSERT leaves this lambda only; the test itself goes on.
    auto check = [&](const char* when)
    {
        Frame();
        Frame();
        ASSERT_TRUE(event->IsReal()) << when;
        const auto all = SoundKitHost::Instances();
        const SoundKitInstance* voice = SoundKitHost::FindInstance(all, event->GetInstance());
        ASSERT_NE(voice, nullptr) << when;
        EXPECT_FLOAT_EQ(voice->volume, 0.37f) << when;
        EXPECT_FLOAT_EQ(voice->pitch, 1.23f) << when;
        EXPECT_FLOAT_EQ(voice->position.x, 2.5f) << when;
        EXPECT_FLOAT_EQ(voice->position.y, -1.5f) << when;
        EXPECT_FLOAT_EQ(voice->position.z, 3.75f) << when;
        EXPECT_EQ(voice->rolloff, int32_t(FMOD_3D_LOGROLLOFF)) << when;
        EXPECT_FLOAT_EQ(voice->minDistance, 1.5f) << when;
        EXPECT_FLOAT_EQ(voice->maxDistance, 17.0f) << when;
        // The starting values differ from the expected ones, so a getter that writes nothing is
        // caught.
        int rolloff = -1;
        float minDistance = 0.0f;
        float maxDistance = 0.0f;
        // True asks for the values set on this event, false for those of the project, which
        // setting the event must not change.
        event->Get3dAttributes(rolloff, minDistance, maxDistance, true);
        EXPECT_EQ(rolloff, int(SoundEvent::ROLOFF_LOGARITHMIC)) << when;
        EXPECT_FLOAT_EQ(minDistance, 1.5f) << when;
        EXPECT_FLOAT_EQ(maxDistance, 17.0f) << when;
        EXPECT_FLOAT_EQ(event->activateDistance, 22.0f) << when;
        // The project's own values stay the project's.
        event->Get3dAttributes(rolloff, minDistance, maxDistance, false);
        EXPECT_EQ(rolloff, int(SoundEvent::ROLOFF_LINEAR)) << when;
        EXPECT_FLOAT_EQ(minDistance, 1.0f) << when;
        EXPECT_FLOAT_EQ(maxDistance, 20.0f) << when;
    };
    check("first voice");
    engine.ShutdownEngine();
    engine.RestartEngine();
    check("after a restart");
}

TEST_F(SoundEventTest, RectangleRolloffIsFullInsideTheFractionAndFallsToTheEdge)
{
    SoundEvent* event = Track(engine.CreateEvent("ZAV_01/Sfx/World/linear", false));
    event->shape = SoundEvent::SHAPE_RECTANGULAR;
    // Width 10, depth 4 and height 2 are half extents. The fractions give the part at full volume:
    // 10 x 0.8 = 8 along the width and 4 x 0.5 = 2 along the depth.
    event->SetRectangleRolloff(10.0f, 4.0f, 2.0f, 0.8f, 0.5f);
    float w, d, h, fw, fd;
    EXPECT_TRUE(event->GetRectangleRolloff(w, d, h, fw, fd));
    EXPECT_EQ(w, 10.0f);
    EXPECT_EQ(fd, 0.5f);
    // The fall is divided by the full-volume extent, 8 or 2, and not by the band that is left.
    // That is why the edge at 10 still gives 0.75, and the drop to 0 comes just outside it.
    const struct
    {
        Vector3 listener;
        float expected;
    } probes[] = {
        {Vector3(7.9f, 0, 0), 1.0f},   // within 80 % of the half width
        {Vector3(10.0f, 0, 0), 0.75f}, // the edge: 1 - (10 - 8) / 8
        {Vector3(10.5f, 0, 0), 0.0f},  // outside
        {Vector3(0, 0, 3.0f), 0.5f},   // depth: 1 - (3 - 2) / 2
    };
    for (const auto& p : probes)
    {
        ListenerAt(p.listener);
        // The distance passed in is 0 throughout, since this shape works from the listener's
        // position and not from the distance.
        EXPECT_NEAR(event->ComputeRolloffValue(0.0f), p.expected, 1e-5f)
            << p.listener.x << "," << p.listener.z;
    }
    // Within 10, 2 and 4 on all three axes; the next probe is near enough sideways but its height
    // of 2.5 exceeds 2.
    ListenerAt(Vector3(9.0f, 1.0f, 3.9f));
    EXPECT_TRUE(event->IsInsideRectangle());
    ListenerAt(Vector3(9.0f, 2.5f, 0));
    EXPECT_FALSE(event->IsInsideRectangle());

    // A fraction of 0: full inside, nothing outside, never below 0.
    event->SetRectangleRolloff(10.0f, 4.0f, 2.0f, 0.0f, 0.2f);
    // The fraction of 0 would make the divisor of the fall 10 x 0 = 0, so this axis does not fall
    // at all, and 9.9 is still at full volume.
    ListenerAt(Vector3(9.9f, 0, 0));
    EXPECT_FLOAT_EQ(event->ComputeRolloffValue(0.0f), 1.0f);
    // The depth keeps a real fraction, 4 x 0.2 = 0.8, and its fall works out at -2.875 this far
    // out, which would turn into a negative volume if it were not held.
    ListenerAt(Vector3(0, 0, 3.9f));
    EXPECT_FLOAT_EQ(event->ComputeRolloffValue(0.0f), 0.0f); // 1 - (3.9 - 0.8) / 0.8 < 0: held at 0
    // A depth fraction of 0 likewise: full volume all the way to the depth.
    event->SetRectangleRolloff(10.0f, 4.0f, 2.0f, 0.5f, 0.0f);
    ListenerAt(Vector3(0, 0, 3.9f));
    EXPECT_FLOAT_EQ(event->ComputeRolloffValue(0.0f), 1.0f);

    // Turned a quarter about Y and moved off the origin: the width runs along Z.
    event->SetRectangleRolloff(10.0f, 4.0f, 2.0f, 0.8f, 0.5f);
    // Listener positions from here on are in the world, so the offset comes off first: z = 7 is 7
    // - (-2) = 9 from the event and x = 6 is 6 - 3 = 3.
    event->SetPosition(Vector3(3.0f, -1.0f, -2.0f));
    event->SetRotation(Quaternion(Vector3(0, 1, 0), 1.5707964f));
    ListenerAt(Vector3(3.0f, -1.0f, 7.0f)); // 9 along the width: 1 - (9 - 8) / 8
    EXPECT_NEAR(event->ComputeRolloffValue(0.0f), 0.875f, 1e-5f);
    ListenerAt(Vector3(6.0f, -1.0f, -2.0f)); // 3 along the depth: 1 - (3 - 2) / 2
    EXPECT_NEAR(event->ComputeRolloffValue(0.0f), 0.5f, 1e-5f);
    ListenerAt(Vector3(8.0f, -1.0f, -2.0f)); // 5 along the depth: outside
    EXPECT_FLOAT_EQ(event->ComputeRolloffValue(0.0f), 0.0f);
    // Relative to the event this is 3.5 along the depth, 1.5 up and 8 along the width, inside 4, 2
    // and 10. Without the turn, the 8 would count as depth and lie outside.
    ListenerAt(Vector3(6.5f, 0.5f, 6.0f));
    EXPECT_TRUE(event->IsInsideRectangle());
    ListenerAt(Vector3(6.5f, 1.5f, 6.0f)); // 2.5 above: over the half height
    EXPECT_FALSE(event->IsInsideRectangle());
}

TEST_F(SoundEventTest, SphereRolloffWithEqualDistancesIsFullInsideAndNothingOutside)
{
    SoundEvent* event = Track(engine.CreateEvent("ZAV_01/Sfx/World/linear", false));
    // Minimum and maximum both 5 leave a range of 0 to divide by, so the result has to be chosen
    // directly: 1 at a distance of 4 and 0 at 5.1.
    event->Set3dAttributes(SoundEvent::ROLOFF_LINEAR, 5.0f, 5.0f, 6.5f);
    EXPECT_FLOAT_EQ(event->ComputeRolloffValue(4.0f), 1.0f);
    EXPECT_FLOAT_EQ(event->ComputeRolloffValue(5.1f), 0.0f);
    event->Set3dAttributes(SoundEvent::ROLOFF_LINEAR, 1.0f, 21.0f, 26.0f);
    // (21 - 11) / (21 - 1) = 0.5. At 30 the same formula gives -0.45, which is held at 0.
    EXPECT_FLOAT_EQ(event->ComputeRolloffValue(11.0f), 0.5f);
    EXPECT_FLOAT_EQ(event->ComputeRolloffValue(30.0f), 0.0f);
}

TEST_F(SoundEventTest, TheKitsRolloffCallbackAsksTheEvent)
{
    SoundEvent* event = Track(Started("ZAV_01/Sfx/World/linear"));
    ListenerAt(Vector3(11, 0, 0)); // (20 - 11) / (20 - 1)
    Frame();
    Frame();
    Frame();
    ASSERT_TRUE(event->IsReal());
    const auto all = SoundKitHost::Instances();
    const SoundKitInstance* instance = SoundKitHost::FindInstance(all, event->GetInstance());
    ASSERT_NE(instance, nullptr);
    // About 0.474. The kit calls the rolloff callback set when the engine starts, and that has to
    // find the event belonging to the instance and use its distances of 1 and 20.
    EXPECT_NEAR(instance->rolloffFactor, 9.0f / 19.0f, 1e-5f);
}

TEST_F(SoundEventTest, ParametersReachTheInstanceButNotAfterShutdown)
{
    SoundEvent* event = Track(Started("ZAV_01/Sfx/World/linear"));
    // Asked before any frame has run, so parameters are known without an instance.
    EXPECT_TRUE(event->ExistsParameter("speed"));
    EXPECT_FALSE(event->ExistsParameter("pitch"));
    // Set while there is no instance yet; the value is stored and passed on when the event becomes
    // real.
    event->SetParameter("speed", 4.0f);
    Frame();
    Frame();
    ASSERT_TRUE(event->IsReal());
    auto all = SoundKitHost::Instances();
    EXPECT_FLOAT_EQ(SoundKitHost::FindInstance(all, event->GetInstance())->parameters[0].second, 4.0f);
    event->Shutdown();
    event->SetParameter("speed", 9.0f);
    // The stored value is still 4, so after Shutdown the call changes neither an instance nor the
    // event's own copy.
    EXPECT_FLOAT_EQ(event->parameterValuePairs[0], 4.0f);
    EXPECT_EQ(event->GetName(), "");
}

TEST_F(SoundEventTest, AStolenInstanceIsForgottenWithoutFreeing)
{
    SoundEvent* event = Track(Started("ZAV_01/Sfx/World/shot"));
    Frame();
    ASSERT_TRUE(event->IsReal());
    // The kit takes the instance away on its own, as it may when an event plays too many times.
    ASSERT_TRUE(SoundKitHost::StealOldest("ZAV_01/Sfx/World/shot"));
    Frame();
    EXPECT_FALSE(event->IsReal());
    // The event just forgets the pointer. Queueing it would ask the kit to free an instance it has
    // already taken back.
    EXPECT_TRUE(engine.soundEventsToFree.empty());
    Frame(); // not marked virtual: no new instance
    EXPECT_FALSE(event->IsReal());
    EXPECT_EQ(SoundKitHost::InstanceCount("ZAV_01/Sfx/World/shot"), 0);
}

TEST_F(SoundEventTest, ManualPanFollowsTheSideOfTheListener)
{
    SoundEvent* event = Track(Started("ZAV_01/Sfx/World/linear"));
    event->manualPan = 1.0f;
    engine.SetListenerRotation(Vector3(0, 0, 1));
    ListenerAt(Vector3(10, 0, 0)); // the event to the listener's side
    Frame();
    Frame();
    Frame();
    ASSERT_TRUE(event->IsReal());
    const float pan = event->ComputePan();
    // The pan grows weaker with distance along the same 1 to 20 range: 0.9 x (1 - 10 / 19) is
    // about 0.426. Only the size is checked here; the sign is checked by moving the listener
    // across.
    EXPECT_NEAR(std::fabs(pan), 0.9f * (1.0f - 10.0f / 19.0f), 1e-4f);
    const auto all = SoundKitHost::Instances();
    EXPECT_NEAR(SoundKitHost::FindInstance(all, event->GetInstance())->pan, pan, 1e-4f);
    ListenerAt(Vector3(-10, 0, 0));
    // ComputePan reads the listener's position when called, so no frame is needed; the mirrored
    // position must give the same size with the opposite sign.
    EXPECT_NEAR(event->ComputePan(), -pan, 1e-4f);
}

TEST_F(SoundEventTest, ALoadingEventWhoseDiscWentIsLoadedAgain)
{
    SoundEvent* event = Track(Started("ZAV_01/Sfx/World/linear"));
    Frame(); // real, loading
    ASSERT_TRUE(event->loadingEvent);
    const int lookups = SoundKitHost::CallCount(SOUNDKIT_CALL_GET_EVENT_BY_ID);
    // The state query is how a loading event learns that its data is ready. An ejected answer
    // makes it look the event up again, once, and it stays real with the loading begun anew.
    SoundKitHost::FailNext(SOUNDKIT_CALL_EVENT_GET_STATE, 1, FMOD_ERR_FILE_DISKEJECTED);
    Frame();
    EXPECT_EQ(SoundKitHost::CallCount(SOUNDKIT_CALL_GET_EVENT_BY_ID), lookups + 1);
    EXPECT_TRUE(event->IsReal());
    EXPECT_TRUE(event->loadingEvent);

    // Going real while the disc is out leaves the event virtual.
    event->Stop(true);
    // Lets the stop take effect, so that Play has to fetch an instance again and meets the armed
    // failure.
    Frame();
    event->Play();
    SoundKitHost::FailNext(SOUNDKIT_CALL_GET_EVENT_BY_ID, 1, FMOD_ERR_FILE_DISKEJECTED);
    Frame();
    EXPECT_FALSE(event->IsReal());
    // No second Play: the event is still started and tries for an instance again on the next
    // update.
    Frame();
    EXPECT_TRUE(event->IsReal());
}

} // namespace
} // namespace SoundTest
