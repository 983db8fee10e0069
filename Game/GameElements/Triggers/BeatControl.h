#pragma once
// Judges whether the player keeps a rhythm with a controller. Beat on time:
// strikes must fall within a window around a fixed beat, prompted by the
// HUD's left gesture. Tempo: each reported beat is remembered, and the beats
// per minute over the remembered span are smoothed and compared with the
// target.

class BeatControl
{
public:
    enum BeatMode
    {
        MODE_BEAT_ON_TIME = 0,
        MODE_BPM = 1,
    };

    static constexpr int RING_SIZE = 10;
    // Seconds before a beat from which its gesture is shown, when it is
    // shown the last time, and after the beat when it goes.
    static constexpr float GESTURE_LEAD_TIME = 0.7f;
    static constexpr float GESTURE_LAST_TIME = 0.35f;
    static constexpr float GESTURE_HIDE_TIME = 0.3f;

    struct BeatTime
    {
        float time = -1.0f;
        bool used = true;
        bool hudItemShown = false;
    };

    struct Bpm
    {
        int bpm = 0;
        float time = 0.0f;
    };

    template <class T> struct RingBuffer
    {
        T data[RING_SIZE] = {};
        int size = 0;
        int start = 0;

        // Into a full ring the oldest entry makes room.
        void Push(const T& value)
        {
            if (size < RING_SIZE)
                data[(start + size++) % RING_SIZE] = value;
            else
            {
                data[start] = value;
                start = (start + 1) % RING_SIZE;
            }
        }
        const T& At(int k) const { return data[(start + k) % RING_SIZE]; }
        const T& Oldest() const { return At(0); }
        const T& Newest() const { return At(size - 1); }
        void Clear() { size = start = 0; }
    };

    explicit BeatControl(BeatMode mode) : myMode(mode) {}

    // A bpm of 0 or below is refused by the owner; here it would stop nothing.
    void Start(int bpm, float error);
    void OnBeat();
    void Update(float dt);
    void Reset();
    // A diagnostic overlay of the timing while the control runs: beat on
    // time shows the span from the last beat to the next with both windows
    // (green once struck) and now; tempo shows the target band and the
    // measured tempo (green in rhythm, red out of it). Only with
    // `debugRender2d`, which play never sets.
    void Render2d() const;

    static inline bool debugRender2d = false;
    // Where the overlays sit on screen (the ritual's progress bar lies below).
    static constexpr float OVERLAY_X = 50.0f;
    static constexpr float OVERLAY_ON_TIME_Y = 100.0f;
    static constexpr float OVERLAY_TEMPO_Y = 118.0f;
    static constexpr float OVERLAY_WIDTH = 100.0f;
    static constexpr float OVERLAY_HEIGHT = 10.0f;
    // The tempo overlay spans 0 to this many beats per minute.
    static constexpr float OVERLAY_TEMPO_SPAN = 200.0f;

    float timer = 0.0f;
    BeatTime lastBeat;
    BeatTime nextBeat;
    BeatMode myMode;
    int smoothed = 0;
    float timeBetweenBeats = 0.0f;
    float beatsPerMinute = 0.0f;
    float allowedError = 0.1f;
    float lastRoundTime = 0.0f;
    bool isInRhythm = false;
    bool shouldRun = false;
    RingBuffer<BeatTime> buffer;
    RingBuffer<Bpm> bpmBuffer;

private:
    void OnBeatOnTime();
    void UpdateOnTime(float dt);
    void UpdateTempo(float dt);
    void RenderOnTime() const;
    void RenderTempo() const;
};
