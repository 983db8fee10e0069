// The beat control: strikes judged against a fixed beat with its window, the
// left gesture prompting each beat, and the tempo read from the remembered
// beats, smoothed, judged and decaying after a pause; the diagnostic overlay.
#include "Game/GameElements/Triggers/BeatControl.h"
#include "Game/HUD/Hud.h"
#include "Game/HUD/HudGesture.h"
#include "Game/VisualFx/VisualFxSensing.h"
#include "Library/Graphics/2d/Render2d.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// Runs the control's clock to the time in steps no longer than a quarter second.
void RunTo(BeatControl& control, float time)
{
    while (control.timer + 0.25f < time)
        control.Update(0.25f);
    control.Update(time - control.timer);
}

BeatControl OnTime()
{
    BeatControl control(BeatControl::MODE_BEAT_ON_TIME);
    control.Start(15, 0.3f);
    return control;
}

TEST(BeatControlTest, AStrikeCountsWithinItsBeatsWindowOnce)
{
    struct Case
    {
        float at;
        bool counts;
    };
    for (const Case& c : {Case{3.71f, true}, Case{4.29f, true}, Case{3.68f, false}, Case{4.32f, false}})
    {
        BeatControl control = OnTime();
        RunTo(control, c.at);
        control.OnBeat();
        EXPECT_EQ(control.isInRhythm, c.counts) << c.at;
    }

    BeatControl control = OnTime();
    RunTo(control, 3.8f);
    control.OnBeat();
    ASSERT_TRUE(control.isInRhythm);
    const BeatControl::BeatTime next = control.nextBeat;
    RunTo(control, 4.1f);
    control.OnBeat();
    EXPECT_TRUE(control.isInRhythm) << "a second strike in the window changes nothing";
    EXPECT_TRUE(control.lastBeat.used);
    EXPECT_FLOAT_EQ(control.lastBeat.time, next.time);
    EXPECT_FLOAT_EQ(control.nextBeat.time, 8.0f);
    EXPECT_FALSE(control.nextBeat.used);
}

TEST(BeatControlTest, ALateStrikeDropsTheRhythmAndSpoilsTheNextBeat)
{
    BeatControl control = OnTime();
    RunTo(control, 4.0f);
    control.OnBeat();
    ASSERT_TRUE(control.isInRhythm);
    RunTo(control, 5.0f);
    control.OnBeat();
    EXPECT_FALSE(control.isInRhythm);
    EXPECT_TRUE(control.nextBeat.used) << "the 8 s beat counts as struck";
    RunTo(control, 8.0f);
    control.OnBeat();
    EXPECT_FALSE(control.isInRhythm) << "it cannot be made up";
    RunTo(control, 12.1f);
    control.OnBeat();
    EXPECT_TRUE(control.isInRhythm);
}

TEST(BeatControlTest, AMissedBeatLapsesOnceItsWindowHasPassed)
{
    BeatControl control = OnTime();
    RunTo(control, 4.0f);
    control.OnBeat();
    RunTo(control, 8.2f);
    EXPECT_TRUE(control.isInRhythm) << "still within the 8 s window";
    RunTo(control, 8.4f);
    EXPECT_FALSE(control.isInRhythm);
}

// A beat struck early keeps the rhythm although the beat before it went
// unstruck; with a window wider than the gesture's last 0.35 s, the strike
// comes before that beat's gesture is settled.
TEST(BeatControlTest, AnEarlyStrikeIsNotLapsedByTheUnstruckBeatBeforeIt)
{
    BeatControl control(BeatControl::MODE_BEAT_ON_TIME);
    control.Start(15, 0.5f);
    RunTo(control, 3.55f);
    control.OnBeat();
    ASSERT_TRUE(control.isInRhythm);
    ASSERT_FALSE(control.lastBeat.used) << "the beat at 0";
    RunTo(control, 3.6f);
    EXPECT_TRUE(control.isInRhythm);
    RunTo(control, 4.4f);
    EXPECT_TRUE(control.isInRhythm) << "the struck beat is now the last";
}

TEST(BeatControlTest, TheLeftGestureShowsFromBeforeEachBeatAndGoesAfterIt)
{
    Hud& hud = Hud::Instance();
    hud.Init();
    BeatControl control = OnTime();
    RunTo(control, 3.25f);
    EXPECT_FALSE(hud.gestureLeftSide->IsShown()) << "0.75 s before";
    RunTo(control, 3.35f);
    EXPECT_TRUE(hud.gestureLeftSide->IsShown());
    EXPECT_EQ(hud.gestureLeftSide->type, GESTURETYPE_LEFT_PUNCH);
    EXPECT_FALSE(hud.gestureRightSide->IsShown());
    RunTo(control, 3.7f);
    EXPECT_TRUE(control.nextBeat.hudItemShown);
    RunTo(control, 4.25f);
    EXPECT_TRUE(hud.gestureLeftSide->IsShown()) << "0.25 s after";
    RunTo(control, 4.35f);
    EXPECT_FALSE(hud.gestureLeftSide->IsShown());
    EXPECT_FALSE(control.lastBeat.hudItemShown);
    hud.Exit();
}

// Turns at the rate for the seconds at 60 frames a second.
void Turn(BeatControl& control, float perMinute, float seconds)
{
    const float dt = 1.0f / 60.0f;
    const float interval = 60.0f / perMinute;
    float sinceBeat = 0.0f;
    for (float t = 0.0f; t < seconds; t += dt)
    {
        sinceBeat += dt;
        if (sinceBeat >= interval)
        {
            sinceBeat -= interval;
            control.OnBeat();
        }
        control.Update(dt);
    }
}

TEST(BeatControlTest, TheTempoCountsOnlyWhileItsReadingsLieWithinTheError)
{
    struct Case
    {
        float perMinute;
        int low, high;
        bool counts;
    };
    // The reading spans the oldest remembered beat to now, so it runs a little high.
    for (const Case& c : {Case{120.0f, 122, 130, true}, Case{125.0f, 128, 136, false}, Case{100.0f, 98, 112, false}})
    {
        BeatControl control(BeatControl::MODE_BPM);
        control.Start(120, 8.0f);
        Turn(control, c.perMinute, 12.0f);
        EXPECT_GE(control.smoothed, c.low) << c.perMinute;
        EXPECT_LE(control.smoothed, c.high) << c.perMinute;
        EXPECT_EQ(control.isInRhythm, c.counts) << c.perMinute;
    }
}

// One frame of a tempo control that comes to 1.9375 s: two remembered beats,
// the newer one 1/16 s ago, and the readings remembered before.
struct TempoFrame
{
    float oldestBeat;
    std::vector<BeatControl::Bpm> readings;
    float lastRound = 1.875f;
    int smoothedBefore = 0;
};

BeatControl RunTempoFrame(const TempoFrame& f)
{
    BeatControl control(BeatControl::MODE_BPM);
    control.Start(120, 8.0f);
    control.buffer.Push({f.oldestBeat, false, false});
    control.buffer.Push({1.875f, false, false});
    for (const BeatControl::Bpm& reading : f.readings)
        control.bpmBuffer.Push(reading);
    control.lastRoundTime = f.lastRound;
    control.smoothed = f.smoothedBefore;
    control.timer = 1.875f;
    control.Update(0.0625f);
    return control;
}

// Readings of two beats over the span to now, truncated: 120 / span; the
// band around 120 with an error of 8 is strict on both sides.
TEST(BeatControlTest, TheTempoBandIsStrictOnBothSides)
{
    const struct
    {
        float span;
        int reading;
        bool counts;
    } cases[] = {{1.07f, 112, false}, {1.0615f, 113, true}, {0.944f, 127, true}, {0.9375f, 128, false}};
    for (const auto& c : cases)
    {
        // Nine earlier readings of the same tempo: the mean is the reading.
        const std::vector<BeatControl::Bpm> same(9, BeatControl::Bpm{c.reading, 0.5f});
        const BeatControl control = RunTempoFrame({1.9375f - c.span, same});
        EXPECT_EQ(control.bpmBuffer.Newest().bpm, c.reading) << c.span;
        EXPECT_EQ(control.smoothed, c.reading) << c.span;
        EXPECT_EQ(control.isInRhythm, c.counts) << c.reading;
    }
}

// The tempo is the truncated mean of every remembered reading with the new
// one, taken only more than 0.15 s after the newest; more than two beats
// (1 s at 120) after the last beat it falls by 10 per second since that beat.
TEST(BeatControlTest, TheTempoIsTheMeanOfTheReadingsAndDecaysByTheTimeSinceTheLastBeat)
{
    // No beat at all never counts, even where the band takes in a tempo of 0.
    BeatControl still(BeatControl::MODE_BPM);
    still.Start(10, 20.0f);
    still.Update(0.25f);
    EXPECT_EQ(still.smoothed, 0);
    EXPECT_FALSE(still.isInRhythm) << "no beats";
    still.OnBeat();
    still.Update(0.25f);
    EXPECT_TRUE(still.isInRhythm) << "one beat: a tempo of 0, within 10 +- 20";

    const std::vector<BeatControl::Bpm> earlier = {{100, 1.0f}, {110, 1.5f}, {121, 1.75f}};
    BeatControl control = RunTempoFrame({1.0f, earlier});
    EXPECT_EQ(control.bpmBuffer.size, 4);
    EXPECT_EQ(control.smoothed, (100 + 110 + 121 + 128) / 4);
    EXPECT_TRUE(control.isInRhythm) << "114";

    const struct
    {
        const char* what;
        float newestReading;
        float lastRound;
        int smoothed;
        int readings;
    } cases[] = {
        {"0.125 s after the newest reading: none taken", 1.8125f, 1.875f, 90, 1},
        {"0.1875 s after it: taken, the mean of both", 1.75f, 1.875f, (100 + 128) / 2, 2},
        {"exactly two beats after the last: no decay", 1.8125f, 0.9375f, 90, 1},
        {"1.5 s after the last beat: 15 less", 1.8125f, 0.4375f, 75, 1},
        {"9.5 s after it: not below 0", 1.8125f, -7.5625f, 0, 1},
    };
    for (const auto& c : cases)
    {
        control = RunTempoFrame({1.0f, {{100, c.newestReading}}, c.lastRound, 90});
        EXPECT_EQ(control.smoothed, c.smoothed) << c.what;
        EXPECT_EQ(control.bpmBuffer.size, c.readings) << c.what;
    }
}

TEST(BeatControlTest, OneBeatOrNoneNeverCountsAndAPauseDecaysTheTempo)
{
    BeatControl none(BeatControl::MODE_BPM);
    none.Start(120, 8.0f);
    Turn(none, 0.001f, 3.0f);
    EXPECT_FALSE(none.isInRhythm);
    EXPECT_EQ(none.smoothed, 0);

    BeatControl one(BeatControl::MODE_BPM);
    one.Start(120, 8.0f);
    one.OnBeat();
    Turn(one, 0.001f, 0.5f);
    EXPECT_FALSE(one.isInRhythm);
    EXPECT_EQ(one.smoothed, 0) << "one beat gives no reading";

    BeatControl paused(BeatControl::MODE_BPM);
    paused.Start(120, 8.0f);
    Turn(paused, 120.0f, 8.0f);
    paused.OnBeat();
    Turn(paused, 0.001f, 0.9f);
    EXPECT_GT(paused.smoothed, 100) << "no decay within two beats";
    Turn(paused, 0.001f, 1.6f);
    int sum = 0;
    for (int k = 0; k < paused.bpmBuffer.size; ++k)
        sum += paused.bpmBuffer.At(k).bpm;
    EXPECT_LT(paused.smoothed, sum / paused.bpmBuffer.size - 15) << "below the readings' mean";
    EXPECT_FALSE(paused.isInRhythm);
}

TEST(BeatControlTest, AResetStopsEverythingAndEndsTheSensingViewsManualFading)
{
    VisualFxSensing& sensing = VisualFxSensing::Instance();
    BeatControl control(BeatControl::MODE_BPM);
    control.Start(120, 8.0f);
    Turn(control, 120.0f, 6.0f);
    sensing.enableManualFading = true;
    sensing.SetFadeAmount(0.5f);
    control.Reset();
    EXPECT_FALSE(control.shouldRun);
    EXPECT_FALSE(control.isInRhythm);
    EXPECT_EQ(control.smoothed, 0);
    EXPECT_EQ(control.buffer.size, 0);
    EXPECT_EQ(control.bpmBuffer.size, 0);
    EXPECT_FALSE(sensing.enableManualFading);
    EXPECT_EQ(sensing.fadeAmount, 0.0f);
    control.Update(1.0f);
    EXPECT_EQ(control.timer, 0.0f) << "stopped";
}

// The overlay is drawn only while switched on and running: beat on time as
// the span between the beats with their windows, tempo as the target band
// and the measured tempo.
TEST(BeatControlTest, TheOverlayDrawsOnlyWhenSwitchedOnAndRunning)
{
    struct SwitchedOff
    {
        ~SwitchedOff() { BeatControl::debugRender2d = false; }
    } switchedOffAfterwards;
    Render2d& render = Render2d::Instance();
    render.TakeQuads();
    BeatControl stopped(BeatControl::MODE_BPM);
    BeatControl onTime = OnTime();
    RunTo(onTime, 3.8f);
    onTime.OnBeat();
    BeatControl tempo(BeatControl::MODE_BPM);
    tempo.Start(120, 8.0f);
    Turn(tempo, 120.0f, 6.0f);
    ASSERT_TRUE(tempo.isInRhythm);
    onTime.Render2d();
    tempo.Render2d();
    EXPECT_TRUE(render.TakeQuads().empty()) << "off in play";

    BeatControl::debugRender2d = true;
    stopped.Render2d();
    EXPECT_TRUE(render.TakeQuads().empty()) << "nothing before a start";
    onTime.Render2d();
    std::vector<Render2d::Quad> quads = render.TakeQuads();
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_EQ(quads[0].rect.x, BeatControl::OVERLAY_X);
    EXPECT_EQ(quads[0].rect.y, BeatControl::OVERLAY_ON_TIME_Y);
    EXPECT_EQ(quads[0].color, Color::BLACK);
    EXPECT_EQ(quads[1].color, Color::RED) << "the beat at 0 went unstruck";
    EXPECT_EQ(quads[2].color, Color::GREEN) << "the beat at 4 was struck";
    EXPECT_NEAR(quads[2].rect.x, BeatControl::OVERLAY_X + 100.0f * 3.7f / 4.0f, 1e-3f);
    EXPECT_NEAR(quads[2].rect.width, 100.0f * 0.3f / 4.0f, 1e-3f) << "clipped at the next beat";

    tempo.Render2d();
    quads = render.TakeQuads();
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_EQ(quads[0].rect.y, BeatControl::OVERLAY_TEMPO_Y);
    EXPECT_EQ(quads[1].color, Color::WHITE);
    EXPECT_FLOAT_EQ(quads[1].rect.x, BeatControl::OVERLAY_X + 100.0f * 112.0f / 200.0f);
    EXPECT_FLOAT_EQ(quads[1].rect.width, 100.0f * 16.0f / 200.0f);
    EXPECT_EQ(quads[2].color, Color::GREEN) << "in rhythm";
    EXPECT_NEAR(quads[2].rect.x + 1.0f, BeatControl::OVERLAY_X + 100.0f * tempo.smoothed / 200.0f, 1e-3f);
    Turn(tempo, 0.001f, 3.0f);
    tempo.Render2d();
    quads = render.TakeQuads();
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_EQ(quads[2].color, Color::RED) << "the tempo lost";
}

} // namespace
