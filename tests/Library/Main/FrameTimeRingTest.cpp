/*
 * Checks a ring of recent frame times whose step is the mean of the stored samples, or a seed of
 * 1/30 while there are none. Samples at or above the limit given to the constructor are refused.
 */
#include "Library/Main/FrameTimeRing.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

TEST(FrameTimeRing, StepIsTheSeedBeforeAnySample)
{
    FrameTimeRing ring(10, 0.3f);
    EXPECT_FLOAT_EQ(ring.GetStep(), 1.0f / 30.0f);
    EXPECT_EQ(ring.GetCount(), 0u);
}

TEST(FrameTimeRing, SampleAtOrAboveTheLimitIsNeverStored)
{
    FrameTimeRing ring(10, 0.3f);
    EXPECT_TRUE(ring.AddSample(0.05f));
    EXPECT_FALSE(ring.AddSample(0.4f));
    EXPECT_TRUE(ring.AddSample(0.05f));
    // Had 0.4 been stored, the mean would be 0.5 / 3, about 0.167.
    EXPECT_FLOAT_EQ(ring.GetStep(), 0.05f);
    EXPECT_FALSE(ring.AddSample(0.3f)); // the limit itself is a hitch
    // NaN compares false with everything, so a plain "at or above the limit" test would let it in
    // and spoil the mean.
    EXPECT_FALSE(ring.AddSample(std::nanf("")));
    EXPECT_EQ(ring.GetCount(), 2u);
}

TEST(FrameTimeRing, FirstTinySampleIsTheFirstStep)
{
    FrameTimeRing ring(10, 0.3f);
    ring.AddSample(0.001f);
    EXPECT_FLOAT_EQ(ring.GetStep(), 0.001f);
}

TEST(FrameTimeRing, MeanCoversOnlyTheStoredSamplesThenTheWholeRing)
{
    FrameTimeRing ring(4, 0.3f);
    ring.AddSample(0.01f);
    ring.AddSample(0.03f);
    // 0.04 over the two stored samples, not over the four places.
    EXPECT_FLOAT_EQ(ring.GetStep(), 0.02f);
    for (int i = 0; i < 6; ++i)
        ring.AddSample(0.1f); // wraps: the old samples are overwritten
    EXPECT_EQ(ring.GetCount(), 4u);
    EXPECT_FLOAT_EQ(ring.GetStep(), 0.1f);
}

TEST(FrameTimeRing, RingOfOneGivesTheLastSampleOrTheSeed)
{
    for (int size : {1, 0, -3}) // sizes below 1 are taken as 1
    {
        FrameTimeRing ring(size, 0.3f);
        EXPECT_EQ(ring.GetSize(), 1u);
        EXPECT_FLOAT_EQ(ring.GetStep(), 1.0f / 30.0f);
        ring.AddSample(0.02f);
        ring.AddSample(0.07f);
        EXPECT_FLOAT_EQ(ring.GetStep(), 0.07f);
    }
}

} // namespace
