/*
 * Checks Fader, which moves a value to a target at a fixed rate per second, and SinFader, which
 * eases the same way along a sine. FadeTo sets target and rate, and Update advances by the seconds
 * passed.
 */
#include "Library/Util/Fader.h"
#include "Library/Util/SinFader.h"

#include <gtest/gtest.h>

namespace
{

TEST(Fader, AFadeStopsExactlyAtItsTargetEvenWhenTheLastStepOvershoots)
{
    Fader fader(0.0f);
    fader.FadeTo(0.5f, 2.0f);
    EXPECT_FLOAT_EQ(fader.GetDeltaFade(), 0.25f);
    // At 0.25 per second, 2.1 s would give 0.525; the value stops at exactly 0.5.
    for (int i = 0; i < 7; ++i) // 7 x 0.3 s overshoots two seconds
        fader.Update(0.3f);
    EXPECT_EQ(fader.GetValue(), 0.5f);
    EXPECT_FALSE(fader.IsFading());
    fader.FadeTo(0.0f, 1.0f); // downwards too
    fader.Update(0.7f);
    // The first step leaves 0.15; the second would reach -0.2 and stops at 0.
    fader.Update(0.7f);
    EXPECT_EQ(fader.GetValue(), 0.0f);
}

TEST(Fader, AZeroTimeSetsTheValueAtOnce)
{
    Fader fader(0.0f);
    fader.FadeTo(0.5f, 0.0f);
    EXPECT_EQ(fader.GetValue(), 0.5f);
    EXPECT_FALSE(fader.IsFading());
}

TEST(Fader, AskingAgainForTheSameTargetDoesNotRestartTheFade)
{
    Fader fader(0.0f);
    fader.FadeTo(1.0f, 4.0f);
    for (int i = 0; i < 3; ++i)
    {
        fader.Update(1.0f);
        // A restart after the first second would spread the remaining 0.75 over four seconds and
        // lower the rate to 0.1875.
        fader.FadeTo(1.0f, 4.0f);
    }
    EXPECT_FLOAT_EQ(fader.GetValue(), 0.75f);
    EXPECT_FLOAT_EQ(fader.GetDeltaFade(), 0.25f);
}

TEST(Fader, ResetReadsOne)
{
    Fader fader(0.3f);
    fader.FadeTo(0.0f, 1.0f);
    // Reset ends the fade with the value at 1, but the requested value stays at 0.
    fader.Reset();
    EXPECT_EQ(fader.GetValue(), 1.0f);
    EXPECT_EQ(fader.GetRequestedValue(), 0.0f);
    EXPECT_FALSE(fader.IsFading());
}

TEST(SinFader, ASineFadeIsHalfWayAtHalfTimeAndEndsOnTheTarget)
{
    SinFader fader;
    EXPECT_EQ(fader.GetFader().GetValue(), 1.0f); // a new one sits at 1.0
    fader.SetFade(0.0f);
    fader.FadeTo(1.0f, 1.0f);
    fader.Update(0.25f);
    EXPECT_LT(fader.GetValue(), 0.25f); // eased in
    fader.Update(0.25f);
    EXPECT_NEAR(fader.GetValue(), 0.5f, 1e-6f);
    fader.Update(0.25f);
    EXPECT_GT(fader.GetValue(), 0.75f);
    fader.Update(0.25f);
    EXPECT_EQ(fader.GetValue(), 1.0f);
}

} // namespace
