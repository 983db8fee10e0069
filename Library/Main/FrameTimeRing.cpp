/*
 * Averages recent frame times over a fixed ring, overwriting the oldest sample once it is full.
 */
#include "Library/Main/FrameTimeRing.h"

FrameTimeRing::FrameTimeRing(int size_, float maxDeltaTimeForAveraging)
    : size(size_ < 1 ? 1u : static_cast<unsigned>(size_)), maxDelta(maxDeltaTimeForAveraging)
{
    samples = new float[size];
    for (unsigned i = 0; i < size; ++i)
        samples[i] = SEED_STEP;
}

FrameTimeRing::~FrameTimeRing()
{
    delete[] samples;
}

bool FrameTimeRing::AddSample(float seconds)
{
    // Negated so that NaN, which compares false, is rejected too.
    if (!(seconds < maxDelta))
        return false;
    samples[writeIndex] = seconds;
    writeIndex = writeIndex + 1 == size ? 0 : writeIndex + 1;
    if (count < size)
        ++count;
    return true;
}

float FrameTimeRing::GetStep() const
{
    if (size <= 1)
        return samples[0];
    if (count == 0)
        return SEED_STEP;
    float sum = 0.0f;
    // Slots fill from 0 up, so the first count slots are the stored ones.
    for (unsigned i = 0; i < count; ++i)
        sum += samples[i];
    return sum / static_cast<float>(count);
}
