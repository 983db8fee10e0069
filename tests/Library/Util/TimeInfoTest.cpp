/*
 * Checks that running frames advance both the system and the game clock, while paused frames
 * advance the system clock alone and are not counted.
 */
#include "Library/Util/TimeInfo.h"

#include <gtest/gtest.h>

namespace
{

TEST(TimeInfo, RunningFramesAdvanceSystemAndGameTimes)
{
    TimeInfo t;
    t.Update(0.1f, false);
    t.Update(0.05f, false);
    EXPECT_FLOAT_EQ(t.systemDeltaTime, 0.05f);
    EXPECT_FLOAT_EQ(t.systemTotalTime, 0.15f);
    EXPECT_FLOAT_EQ(t.deltaTime, 0.05f);
    EXPECT_FLOAT_EQ(t.gameTime, 0.15f);
    EXPECT_FLOAT_EQ(t.totalTime, 0.15f);
    EXPECT_EQ(t.gameFrames, 2);
}

TEST(TimeInfo, PausedFramesKeepDeltaZeroAndTheGameTotalsFrozen)
{
    TimeInfo t;
    t.Update(0.1f, false);
    t.Update(0.2f, true);
    EXPECT_FLOAT_EQ(t.systemDeltaTime, 0.2f);
    // The paused 0.2 still joins the system total, 0.1 + 0.2 = 0.3, while the game totals stay at
    // 0.1.
    EXPECT_FLOAT_EQ(t.systemTotalTime, 0.3f);
    EXPECT_FLOAT_EQ(t.deltaTime, 0.0f);
    EXPECT_FLOAT_EQ(t.gameTime, 0.1f);
    EXPECT_FLOAT_EQ(t.totalTime, 0.1f);
    EXPECT_EQ(t.gameFrames, 1);
}

} // namespace
