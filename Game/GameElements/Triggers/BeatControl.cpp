/*
 * Times a player's strikes against a beat and keeps the verdict in `isInRhythm`. Start sets the
 * interval and tolerance, OnBeat takes in a strike, and Update moves the clock that strikes are
 * stamped with, so a strike carries the time of the latest Update. The mode fixed at construction
 * decides which of the two judgements runs: one compares strikes with a pair of beats that slides
 * forward, the other averages a measured tempo. Nothing is judged until Start gets a positive bpm,
 * and Reset stops it again.
 */
#include "Game/GameElements/Triggers/BeatControl.h"

#include "Game/HUD/Hud.h"
#include "Game/VisualFx/VisualFxSensing.h"
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Math/Vector2.h"
#include "Library/Util/Color.h"
#include "Library/Util/FRect.h"

#include <algorithm>
#include <cmath>

namespace
{
// Seconds without a beat, in beats, after which the tempo decays.
constexpr float TEMPO_DECAY_BEATS = 2.0f;
// Beats per minute taken off in one update for each second of silence.
constexpr float TEMPO_DECAY_RATE = 10.0f;
constexpr float TEMPO_READING_INTERVAL = 0.15f;

bool WithinBeatWindow(float at, float beat, float error)
{
    return at >= beat - error && at <= beat + error;
}
} // namespace

// The tolerance has the unit of the mode: seconds around a beat, or beats per minute around the
// target tempo. At 120 bpm the interval is 60 / 120 = 0.5 s, so the first pair of beats lies at 0
// and 0.5.
void BeatControl::Start(int bpm, float error)
{
    allowedError = error;
    timer = 0.0f;
    timeBetweenBeats = bpm > 0 ? 60.0f / static_cast<float>(bpm) : 0.0f;
    isInRhythm = false;
    shouldRun = bpm > 0;
    if (myMode == MODE_BPM)
    {
        beatsPerMinute = static_cast<float>(bpm);
        lastRoundTime = 0.0f;
        smoothed = 0;
    }
    else
    {
        lastBeat = {0.0f, false, false};
        nextBeat = {timeBetweenBeats, false, false};
    }
}

void BeatControl::OnBeat()
{
    if (!shouldRun)
        return;
    if (myMode == MODE_BEAT_ON_TIME)
        OnBeatOnTime();
    else
    {
        lastRoundTime = timer;
        buffer.Push({timer, false, false});
    }
}

void BeatControl::OnBeatOnTime()
{
    // With beats at 0 and 0.5 and an error of 0.1, a strike at 0.08 belongs to the first, one at
    // 0.45 to the second and one at 0.2 to neither. Where windows overlap the earlier beat wins.
    BeatTime* struck = nullptr;
    if (WithinBeatWindow(timer, lastBeat.time, allowedError))
        struck = &lastBeat;
    else if (WithinBeatWindow(timer, nextBeat.time, allowedError))
        struck = &nextBeat;
    if (struck != nullptr)
    {
        // A further strike on a used beat changes nothing, neither for better nor for worse.
        if (!struck->used)
        {
            struck->used = true;
            isInRhythm = true;
        }
        return;
    }
    // With beats at 0 and 0.5, a miss at 0.2 is nearer the first and uses up the second as well; a
    // miss at 0.3 is nearer the second, which can still be struck.
    isInRhythm = false;
    // A late strike cannot be made up with the next beat.
    if (std::fabs(timer - lastBeat.time) < std::fabs(timer - nextBeat.time))
        nextBeat.used = true;
}

void BeatControl::Update(float dt)
{
    if (!shouldRun)
        return;
    if (myMode == MODE_BEAT_ON_TIME)
        UpdateOnTime(dt);
    else
        UpdateTempo(dt);
}

void BeatControl::UpdateOnTime(float dt)
{
    timer += dt;
    // A beat counts as missed only once its window has closed, and not if the next one was already
    // struck early.
    if (!lastBeat.used && timer > lastBeat.time + allowedError && !nextBeat.used)
        isInRhythm = false;
    if (timer > nextBeat.time)
    {
        // The copy carries `hudItemShown` along, which is how the hiding below learns that this
        // beat's gesture is still up.
        lastBeat = nextBeat;
        nextBeat.time += timeBetweenBeats;
        nextBeat.used = false;
        nextBeat.hudItemShown = false;
    }
    Hud& hud = Hud::Instance();
    // The gesture is requested again on each update until 0.35 s before the beat, when the flag
    // ends it.
    if (!nextBeat.hudItemShown && timer >= nextBeat.time - GESTURE_LEAD_TIME)
    {
        hud.ShowGesture(GESTURETYPE_LEFT_PUNCH, false);
        if (timer >= nextBeat.time - GESTURE_LAST_TIME)
            nextBeat.hudItemShown = true;
    }
    if (lastBeat.hudItemShown && timer >= lastBeat.time + GESTURE_HIDE_TIME)
    {
        hud.HideGesture(false);
        lastBeat.hudItemShown = false;
    }
}

void BeatControl::UpdateTempo(float dt)
{
    timer += dt;
    isInRhythm = true;
    int reading = 0;
    // Four beats with the oldest 2 s ago read 60 * 4 / 2 = 120. Time must have passed since the
    // oldest, or this would divide by zero.
    if (buffer.size > 1 && timer > buffer.Oldest().time)
        reading = static_cast<int>(60.0f * static_cast<float>(buffer.size) / (timer - buffer.Oldest().time));
    if (buffer.size == 0)
        isInRhythm = false;
    if (bpmBuffer.size == 0)
        bpmBuffer.Push({reading, timer});
    else if (timer - bpmBuffer.Newest().time > TEMPO_READING_INTERVAL)
    {
        bpmBuffer.Push({reading, timer});
        int sum = 0;
        for (int k = 0; k < bpmBuffer.size; ++k)
            sum += bpmBuffer.At(k).bpm;
        smoothed = sum / bpmBuffer.size;
    }
    // At 120 bpm this starts after 1 s of silence. At 1.2 s each update takes off 12, until the
    // next reading replaces the value with the mean again.
    if (timer - lastRoundTime > TEMPO_DECAY_BEATS * timeBetweenBeats)
    {
        smoothed -= static_cast<int>(TEMPO_DECAY_RATE * (timer - lastRoundTime));
        if (smoothed < 0)
            smoothed = 0;
    }
    if (isInRhythm)
        isInRhythm = beatsPerMinute - allowedError < static_cast<float>(smoothed) &&
                     static_cast<float>(smoothed) < beatsPerMinute + allowedError;
}

// Interval and tolerance survive, but the control stays idle until the next Start. The screen
// effect is cleared only if manual fading was on.
void BeatControl::Reset()
{
    timer = 0.0f;
    lastBeat = {-1.0f, false, false};
    nextBeat = {-1.0f, false, false};
    smoothed = 0;
    lastRoundTime = 0.0f;
    isInRhythm = false;
    shouldRun = false;
    buffer.Clear();
    bpmBuffer.Clear();
    VisualFxSensing& sensing = VisualFxSensing::Instance();
    if (sensing.enableManualFading)
    {
        sensing.SetFadeAmount(0.0f);
        sensing.enableManualFading = false;
    }
}

void BeatControl::Render2d() const
{
    if (!debugRender2d || !shouldRun)
        return;
    if (myMode == MODE_BEAT_ON_TIME)
        RenderOnTime();
    else
        RenderTempo();
}

void BeatControl::RenderOnTime() const
{
    const float span = nextBeat.time - lastBeat.time;
    if (span <= 0.0f)
        return;
    ::Render2d& render = ::Render2d::Instance();
    const float x = OVERLAY_X;
    const float y = OVERLAY_ON_TIME_Y;
    // Maps a time to the bar and pins it to the ends: with beats at 0 and 0.5, 0.25 lands at 50 +
    // 100 * 0.5 = 100. The outer halves of both windows are thereby cut off.
    auto at = [&](float time) { return x + OVERLAY_WIDTH * std::clamp((time - lastBeat.time) / span, 0.0f, 1.0f); };
    render.RenderBox(FRect(x, y, OVERLAY_WIDTH, OVERLAY_HEIGHT), Color::BLACK, true);
    for (const BeatTime* beat : {&lastBeat, &nextBeat})
    {
        const float from = at(beat->time - allowedError);
        const float to = at(beat->time + allowedError);
        render.RenderBox(FRect(from, y, to - from, OVERLAY_HEIGHT), beat->used ? Color::GREEN : Color::RED, true);
    }
    render.RenderBox(FRect(x, y, OVERLAY_WIDTH, OVERLAY_HEIGHT), Color::WHITE, false);
    const float now = at(timer);
    render.RenderLine(Vector2(now, y - 2.0f), Vector2(now, y + OVERLAY_HEIGHT + 2.0f), Color::WHITE, 1.0f);
}

void BeatControl::RenderTempo() const
{
    ::Render2d& render = ::Render2d::Instance();
    const float x = OVERLAY_X;
    const float y = OVERLAY_TEMPO_Y;
    auto at = [&](float bpm) { return x + OVERLAY_WIDTH * std::clamp(bpm / OVERLAY_TEMPO_SPAN, 0.0f, 1.0f); };
    render.RenderBox(FRect(x, y, OVERLAY_WIDTH, OVERLAY_HEIGHT), Color::BLACK, true);
    const float from = at(beatsPerMinute - allowedError);
    const float to = at(beatsPerMinute + allowedError);
    render.RenderBox(FRect(from, y, to - from, OVERLAY_HEIGHT), Color::WHITE, true);
    const float measured = at(static_cast<float>(smoothed));
    render.RenderBox(FRect(measured - 1.0f, y - 2.0f, 2.0f, OVERLAY_HEIGHT + 4.0f),
                     isInRhythm ? Color::GREEN : Color::RED, true);
}
