#pragma once
// Counts shakes along one acceleration axis of the Wii Remote or the Nunchuk:
// a peak is a swing of more than `threshold` g against the value recorded
// fifteen peaks earlier, alternating upward and downward. Reports how many
// peaks fell into the last second.

class ShakeMotionInput
{
public:
    enum MotionAxis
    {
        AXIS_X = 0,
        AXIS_Y = 1,
        AXIS_Z = 2,
    };
    enum Controller
    {
        CONTROLLER_WIIMOTE = 0,
        CONTROLLER_NUNCHUK = 1,
    };

    static constexpr int RING_SIZE = 15;
    static constexpr float DEFAULT_THRESHOLD = 2.0f;
    // Time of a ring slot that never received a peak: ends the count.
    static constexpr float NO_PEAK_TIME = 999.0f;

    ShakeMotionInput(MotionAxis axis, Controller controller);

    void Start();
    void Stop();
    void Pause(bool pause);
    void SetThreshold(float value);
    void Update(float dt);
    // Peaks within the last second; always returns true.
    bool GetInputsPerSecond(float& out) const;
    // The smaller rate of two counters (a missing one counts 0): games that
    // need both controllers shaken.
    static float GetSmallerInputsPerSecond(const ShakeMotionInput* first, const ShakeMotionInput* second);

    // The action number this input reads.
    int GetInputId() const { return inputId; }
    bool IsRunning() const { return isRunning; }
    float GetTimer() const { return timer; }

private:
    static int SelectInputId(MotionAxis axis, Controller controller);
    void ResetRing();

    float timeValues[RING_SIZE];
    float timestamps[RING_SIZE];
    int currentSample = 0;
    int inputId = 0;
    float timer = 0.0f;
    float threshold = DEFAULT_THRESHOLD;
    bool lastPeekUp = false;
    bool isRunning = false;
    bool isPaused = false;
};
