#pragma once
// The smoothing of the frame time: a ring of the last frame-time samples whose
// mean is the step of a frame. Every slot starts at 1/30 s; a sample at or
// above the averaging limit (a hitch, a loading pause) is not stored, so a
// long stall never produces a huge step afterwards. Allocated once; nothing
// is allocated per frame.

class FrameTimeRing
{
public:
    static constexpr float SEED_STEP = 1.0f / 30.0f;

    // A size below 1 is taken as 1.
    FrameTimeRing(int size, float maxDeltaTimeForAveraging);
    ~FrameTimeRing();
    FrameTimeRing(const FrameTimeRing&) = delete;
    FrameTimeRing& operator=(const FrameTimeRing&) = delete;

    // Stores the sample unless it reaches the averaging limit; true if stored.
    bool AddSample(float seconds);
    // The mean of the stored samples; slot 0 for a ring of one; the seed
    // before any sample was stored.
    float GetStep() const;

    unsigned GetSize() const { return size; }
    unsigned GetCount() const { return count; }

private:
    float* samples;
    unsigned size;
    unsigned writeIndex = 0;
    unsigned count = 0;
    float maxDelta;
};
