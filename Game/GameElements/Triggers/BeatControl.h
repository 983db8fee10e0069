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
};
