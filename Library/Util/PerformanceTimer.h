#pragma once
// A plain record for timing work: a start tick count, the tick frequency (the
// console's bus clock divided by 4) and the last measured span. The ticks
// come from the system clock, not the frame clock: a timing runs on while the
// game is paused, and follows the virtual clock in tests.

#include "Library/Util/SystemTime.h"

#include <cstdint>

struct PerformanceTimer
{
    static constexpr int64_t TICKS_PER_SECOND = 60750000;

    int64_t startTime = 0;
    int64_t frequency = TICKS_PER_SECOND;
    int64_t deltaTime = 0; // ticks of the last measurement

    static int64_t GetTicks() { return SystemTime::Instance().GetTimeRaw(); }

    void Start() { startTime = GetTicks(); }
    // Seconds since Start; remembers the span.
    float GetElapsedSeconds()
    {
        deltaTime = GetTicks() - startTime;
        return static_cast<float>(static_cast<double>(deltaTime) / static_cast<double>(frequency));
    }
};
