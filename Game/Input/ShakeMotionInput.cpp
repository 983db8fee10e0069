/*
 * Update watches one acceleration axis for the next peak in the awaited direction. Each peak
 * stores its value and the seconds since the previous peak in a ring, then flips the direction
 * awaited. GetInputsPerSecond walks the ring backward from the newest peak, adding up those gaps
 * until they cover a second. The constructor leaves the counter stopped, so Start has to run
 * before Update does anything.
 */
#include "Game/Input/ShakeMotionInput.h"

#include "Library/Input/InputController.h"

#include <algorithm>

namespace
{

constexpr int ACTION_WIIMOTE_ACCEL_X = 167;
constexpr int ACTION_WIIMOTE_ACCEL_Y = 168;
constexpr int ACTION_WIIMOTE_ACCEL_Z = 169;
constexpr int ACTION_NUNCHUK_ACCEL_X = 172;
constexpr int ACTION_NUNCHUK_ACCEL_Y = 173;
constexpr int ACTION_NUNCHUK_ACCEL_Z = 174;

} // namespace

ShakeMotionInput::ShakeMotionInput(MotionAxis axis, Controller controller)
    : inputId(SelectInputId(axis, controller))
{
    ResetRing();
}

int ShakeMotionInput::SelectInputId(MotionAxis axis, Controller controller)
{
    switch (controller)
    {
    case CONTROLLER_WIIMOTE:
        return axis == AXIS_X   ? ACTION_WIIMOTE_ACCEL_X
               : axis == AXIS_Z ? ACTION_WIIMOTE_ACCEL_Z
                                : ACTION_WIIMOTE_ACCEL_Y;
    case CONTROLLER_NUNCHUK:
        return axis == AXIS_X   ? ACTION_NUNCHUK_ACCEL_X
               : axis == AXIS_Z ? ACTION_NUNCHUK_ACCEL_Z
                                : ACTION_NUNCHUK_ACCEL_Y;
    }
    return ACTION_WIIMOTE_ACCEL_Y;
}

void ShakeMotionInput::ResetRing()
{
    for (int i = 0; i < RING_SIZE; ++i)
    {
        timeValues[i] = 0.0f;
        timestamps[i] = NO_PEAK_TIME;
    }
    currentSample = 0;
}

void ShakeMotionInput::Start()
{
    isRunning = true;
    // Old gaps would otherwise be counted as shakes of the new run.
    ResetRing();
    timer = 0.0f;
}

void ShakeMotionInput::Stop()
{
    isRunning = false;
}

void ShakeMotionInput::Pause(bool pause)
{
    isPaused = pause;
}

void ShakeMotionInput::SetThreshold(float value)
{
    threshold = value;
}

void ShakeMotionInput::Update(float dt)
{
    if (!isRunning)
        return;
    // The timer runs even while paused, so a pause lengthens the gap to the next peak and the
    // reported rate falls.
    timer += dt;
    if (isPaused)
        return;

    const float value = InputController::Instance().ReadInput(inputId, 0);
    // currentSample is the slot to be overwritten next, so it holds the oldest value, or 0 in the
    // first round: with a threshold of 2 the first upward peak needs a reading above 2.
    const float reference = timeValues[currentSample];
    const bool peak = lastPeekUp ? value + threshold < reference : value - threshold > reference;
    if (!peak)
        return;
    // Stores the gap since the previous peak, not a point in time; the timer then restarts for the
    // next gap.
    timestamps[currentSample] = timer;
    timeValues[currentSample] = value;
    timer = 0.0f;
    lastPeekUp = !lastPeekUp;
    currentSample = (currentSample + 1) % RING_SIZE;
}

bool ShakeMotionInput::GetInputsPerSecond(float& out) const
{
    out = 0.0f;
    // The time since the newest peak counts too, so the rate decays once shaking stops. With timer
    // 0.3 and gaps 0.4 and 0.5, t goes 0.3, 0.7, 1.2 and the result is 2.
    float t = timer;
    int slot = (currentSample + RING_SIZE - 1) % RING_SIZE;
    float lapStart = t;
    int inLap = 0;
    while (t < 1.0f)
    {
        // A slot no peak has reached since Start counts no shake.
        if (timestamps[slot] >= NO_PEAK_TIME)
            break;
        t += timestamps[slot];
        out += 1.0f;
        slot = (slot + RING_SIZE - 1) % RING_SIZE;
        // Fast shaking goes round the ring more than once; a lap that adds no
        // time (peaks without time between them) would never end.
        if (++inLap == RING_SIZE)
        {
            if (!(t > lapStart))
                break;
            lapStart = t;
            inLap = 0;
        }
    }
    return true;
}

float ShakeMotionInput::GetSmallerInputsPerSecond(const ShakeMotionInput* first, const ShakeMotionInput* second)
{
    float a = 0.0f;
    float b = 0.0f;
    if (first != nullptr)
        first->GetInputsPerSecond(a);
    if (second != nullptr)
        second->GetInputsPerSecond(b);
    return std::min(a, b);
}
