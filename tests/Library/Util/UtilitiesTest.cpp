/*
 * Tests a handful of small helpers that do not depend on each other: colours, rectangles, a
 * one-dimensional animation, the random number generator's seeding and the system clock. Colour
 * checks go through ExpectColor, which compares the four channels one by one. The animation tests
 * call StartAnimation once and then Update in fixed steps, watching speed, direction and the
 * finished flag until the target is reached. Their loops have an upper limit on steps, so an
 * animation that never ends fails a check and does not hang the run.
 */
#include "Library/Util/Accelerated1DAnimation.h"
#include "Library/Util/Color.h"
#include "Library/Util/FRect.h"
#include "Library/Util/IRect.h"
#include "Library/Util/MersenneTwister.h"
#include "Library/Util/SystemTime.h"

#include <gtest/gtest.h>

namespace
{

void ExpectColor(const Color& c, float r, float g, float b, float a)
{
    EXPECT_FLOAT_EQ(c.red, r);
    EXPECT_FLOAT_EQ(c.green, g);
    EXPECT_FLOAT_EQ(c.blue, b);
    EXPECT_FLOAT_EQ(c.alpha, a);
}

TEST(Color, ConstructionFromFloatsAndBytes)
{
    ExpectColor(Color(), 0, 0, 0, 1);
    ExpectColor(Color(0.5f, 0.25f, 0.125f), 0.5f, 0.25f, 0.125f, 1);
    // Whole-number arguments choose the byte version, which divides by 255, while float arguments
    // are taken as they are. Alpha is 1 when left out, and 51 / 255 gives 0.2.
    ExpectColor(Color(255, 128, 0), 1, 128.0f / 255.0f, 0, 1);
    ExpectColor(Color(0, 0, 0, 51), 0, 0, 0, 0.2f);
    Color c(0.1f, 0.2f, 0.3f, 0.4f);
    c.Set(255, 0, 255);
    // Setting three bytes leaves alpha at its earlier 0.4.
    ExpectColor(c, 1, 0, 1, 0.4f);
    c.Set(0, 0, 0, 255);
    ExpectColor(c, 0, 0, 0, 1);
    c.SetAlpha(51);
    EXPECT_FLOAT_EQ(c.alpha, 0.2f);
    c.SetAlpha(0.75f);
    EXPECT_FLOAT_EQ(c.alpha, 0.75f);
}

TEST(Color, NamedConstants)
{
    ExpectColor(Color::WHITE, 1, 1, 1, 1);
    ExpectColor(Color::BLACK, 0, 0, 0, 1);
    ExpectColor(Color::RED, 1, 0, 0, 1);
    ExpectColor(Color::GREEN, 0, 1, 0, 1);
    ExpectColor(Color::BLUE, 0, 0, 1, 1);
    ExpectColor(Color::YELLOW, 1, 1, 0, 1);
    ExpectColor(Color::MAGENTA, 1, 0, 1, 1);
    ExpectColor(Color::CYAN, 0, 1, 1, 1);
}

TEST(Color, ArithmeticClampsEachChannel)
{
    EXPECT_EQ(Color::RED + Color::GREEN, Color::YELLOW);
    EXPECT_EQ(Color::WHITE * 2.0f, Color::WHITE);
    Color c = Color::WHITE;
    c *= -1.0f;
    // Alpha is scaled and clamped like the colours, so it ends at 0 as well.
    ExpectColor(c, 0, 0, 0, 0);
    c += Color(0.25f, 0.5f, 0.75f, 1.0f);
    ExpectColor(c, 0.25f, 0.5f, 0.75f, 1.0f);
    Color d(0.0f, 0.5f, 1.0f, 1.0f);
    d.Clamp(0.25f, 0.75f);
    ExpectColor(d, 0.25f, 0.5f, 0.75f, 0.75f);
    Color e(0.5f, 0.5f, 0.5f, 0.5f);
    e.Clamp(0.8f, 0.2f); // the lower bound wins
    ExpectColor(e, 0.8f, 0.8f, 0.8f, 0.8f);
}

TEST(Color, LuminanceAndDesaturation)
{
    EXPECT_FLOAT_EQ(ColorUtil::GetLuminance(Color::WHITE), 0.212670997f + 0.715160012f + 0.0721689984f);
    Color red = Color::RED;
    ColorUtil::Desaturate(red, 1.0f);
    // Full desaturation puts the luminance into the three colour channels; for pure red that is
    // just the red weight.
    ExpectColor(red, 0.212671f, 0.212671f, 0.212671f, 1);
    Color kept(0.1f, 0.2f, 0.3f, 0.5f);
    ColorUtil::Desaturate(kept, 0.0f);
    ExpectColor(kept, 0.1f, 0.2f, 0.3f, 0.5f);
}

// Every channel its own value, so that a channel read or weighed as another shows.
TEST(Color, EachChannelKeepsItsOwnValue)
{
    Color c;
    c.Set(0.1f, 0.2f, 0.3f, 0.4f);
    ExpectColor(c, 0.1f, 0.2f, 0.3f, 0.4f);
    ExpectColor(c * 2.0f, 0.2f, 0.4f, 0.6f, 0.8f);
    // Tripling alpha gives 1.2, which is cut to 1, while blue at 0.9 stays below the limit.
    ExpectColor(c * 3.0f, 0.3f, 0.6f, 0.90000004f, 1.0f);
    ExpectColor(c + Color(0.05f, 0.3f, 0.6f, 0.7f), 0.15f, 0.5f, 0.90000004f, 1.0f);
    Color sum = c;
    sum += Color(0.5f, 0.0f, 0.25f, 0.125f);
    ExpectColor(sum, 0.6f, 0.2f, 0.55f, 0.525f);
    Color scaled = c;
    scaled *= 0.5f;
    ExpectColor(scaled, 0.05f, 0.1f, 0.15f, 0.2f);

    EXPECT_FLOAT_EQ(ColorUtil::GetLuminance(Color::RED), 0.212670997f);
    EXPECT_FLOAT_EQ(ColorUtil::GetLuminance(Color::GREEN), 0.715160012f);
    EXPECT_FLOAT_EQ(ColorUtil::GetLuminance(Color::BLUE), 0.0721689984f);
    // 0.1 * 0.21267 + 0.2 * 0.71516 + 0.3 * 0.07217 = 0.18595; alpha plays no part.
    EXPECT_FLOAT_EQ(ColorUtil::GetLuminance(Color(0.1f, 0.2f, 0.3f, 0.0f)), 0.1859498f);
    // A quarter of the way to the grey of luminance 0.5004978; alpha stays.
    Color partly(0.2f, 0.6f, 0.4f, 0.9f);
    ColorUtil::Desaturate(partly, 0.25f);
    // Red moves from 0.2 by a quarter of 0.3004978, which gives 0.27512445.
    ExpectColor(partly, 0.27512445f, 0.57512445f, 0.42512445f, 0.9f);

    // Bounds the wrong way round: every channel, below or above both, takes the lower bound.
    Color inverted(0.5f, 0.9f, 0.1f, 0.85f);
    inverted.Clamp(0.8f, 0.2f);
    ExpectColor(inverted, 0.8f, 0.8f, 0.8f, 0.8f);
}

TEST(FRect, Intersections)
{
    struct Case
    {
        FRect a, b, expected;
    };
    // Rectangles are x, y, width, height. Touching edges still count as a meeting and give a strip
    // of width 0 at x = 10, whereas a gap gives the zero rectangle. In the last case the second
    // one spans y from -8 to -3 and so ends above the first.
    const Case cases[] = {{{0, 0, 10, 10}, {5, 5, 10, 10}, {5, 5, 5, 5}},
                          {{0, 0, 10, 10}, {10, 0, 5, 5}, {10, 0, 0, 5}},
                          {{0, 0, 10, 10}, {11, 0, 5, 5}, {0, 0, 0, 0}},
                          {{0, 0, 10, 10}, {2, 2, 2, 2}, {2, 2, 2, 2}},
                          {{0, 0, 10, 10}, {0, -8, 10, 5}, {0, 0, 0, 0}}};
    for (const Case& c : cases)
    {
        const FRect r = FRect::Intersection(c.a, c.b);
        EXPECT_FLOAT_EQ(r.x, c.expected.x);
        EXPECT_FLOAT_EQ(r.y, c.expected.y);
        EXPECT_FLOAT_EQ(r.width, c.expected.width);
        EXPECT_FLOAT_EQ(r.height, c.expected.height);
    }
    const IRect i(1, 2, 3, 4);
    EXPECT_EQ(i.x + i.y + i.width + i.height, 10);
}

TEST(Accelerated1DAnimation, AccelerateCruiseBrakeAndLandExactlyOnTheTarget)
{
    Accelerated1DAnimation a;
    a.StartAnimation(0.0f, 10.0f, 1.0f, 4.0f, 2.0f, true);
    EXPECT_TRUE(a.isAnimating);
    const float dt = 0.01f;
    float fullSpeedAt = -1.0f, fullSpeedDistance = -1.0f;
    int finishedSteps = 0;
    float previous = 0.0f;
    // The loop goes on while hasFinished is set, because one more Update is needed to clear it;
    // that is how the flag is shown to last a single step.
    for (int step = 1; step <= 2000 && (a.isAnimating || a.hasFinished); ++step)
    {
        a.Update(dt);
        EXPECT_GE(a.currentValue, previous);
        previous = a.currentValue;
        if (fullSpeedAt < 0 && a.currentAnimationAcceleration == 0.0f)
        {
            fullSpeedAt = step * dt;
            fullSpeedDistance = a.accDist;
        }
        if (a.hasFinished)
            ++finishedSteps;
    }
    // From speed 1 to 4 at an acceleration of 2 takes (4 - 1) / 2 = 1.5 seconds and (16 - 1) / (2
    // * 2) = 3.75 units.
    EXPECT_NEAR(fullSpeedAt, 1.5f, 0.02f);
    EXPECT_NEAR(fullSpeedDistance, 3.75f, 0.05f);
    EXPECT_EQ(a.currentValue, 10.0f);
    EXPECT_EQ(finishedSteps, 1);
    EXPECT_FALSE(a.hasFinished);
    EXPECT_NEAR(a.currentAnimationSpeed, 1.0f, 0.05f); // arrives at about the minimum speed
}

TEST(Accelerated1DAnimation, AnAnimationThatNeverReachesFullSpeedBrakesFromHalfWay)
{
    Accelerated1DAnimation a;
    a.StartAnimation(10.0f, 8.0f, 0.5f, 100.0f, 1.0f, true);
    EXPECT_EQ(a.animationDirection, -1.0f);
    bool braked = false;
    for (int step = 0; step < 5000 && a.isAnimating; ++step)
    {
        a.Update(0.01f);
        if (a.currentAnimationAcceleration < 0.0f)
        {
            braked = true;
            // Half way from 10 to 8 is 9. The speed there is about 1.5, so one step of 0.01 covers
            // some 0.015, and the margin of 0.02 allows for braking that begins one step off.
            EXPECT_LE(a.currentValue, 9.0f + 0.02f);
        }
    }
    EXPECT_TRUE(braked);
    EXPECT_EQ(a.currentValue, 8.0f);
}

// Off the origin and downward: the distance of the speed-up is measured from
// the start, the direction comes from the target, and the arrival, whose
// braking step undershoots, leaves the minimum speed.
TEST(Accelerated1DAnimation, DistancesDirectionAndFloorComeFromTheirOwnValues)
{
    Accelerated1DAnimation up;
    up.StartAnimation(20.0f, 27.0f, 1.0f, 4.0f, 3.0f, true);
    EXPECT_EQ(up.animationDirection, 1.0f);
    float fullSpeedDistance = -1.0f;
    for (int step = 0; step < 200 && up.isAnimating; ++step)
    {
        up.Update(0.1f);
        if (fullSpeedDistance < 0 && up.currentAnimationAcceleration == 0.0f)
            fullSpeedDistance = up.accDist;
        EXPECT_GE(up.currentAnimationSpeed, 1.0f);
    }
    // The exact distance is (16 - 1) / (2 * 3) = 2.5; steps of 0.1 seconds overshoot it, hence a
    // range and not one value.
    EXPECT_GT(fullSpeedDistance, 2.5f); // 1 to 4 units a second at 3 a second squared
    EXPECT_LT(fullSpeedDistance, 3.0f);
    EXPECT_EQ(up.currentValue, 27.0f);
    // This loop stops as soon as the animation ends, so the flag has not yet been cleared by
    // another Update.
    EXPECT_TRUE(up.hasFinished);
    EXPECT_EQ(up.currentAnimationSpeed, 1.0f);

    Accelerated1DAnimation down;
    down.StartAnimation(0.0f, -5.0f, 0.5f, 3.0f, 2.0f, true);
    EXPECT_EQ(down.animationDirection, -1.0f);
    for (int step = 0; step < 1000 && down.isAnimating; ++step)
        down.Update(0.05f);
    EXPECT_EQ(down.currentValue, -5.0f);
}

TEST(Accelerated1DAnimation, StartEqualToTargetStaysIdle)
{
    Accelerated1DAnimation a;
    EXPECT_TRUE(a.breakAllowed);
    a.StartAnimation(3.0f, 3.0f, 1.0f, 2.0f, 1.0f, true);
    // With no distance to cover, nothing starts, and so no finish is signalled later either.
    EXPECT_FALSE(a.isAnimating);
    a.Update(0.1f);
    EXPECT_FALSE(a.hasFinished);
    EXPECT_EQ(a.currentValue, 3.0f);
}

TEST(MersenneTwister, SeedFillsTheStateAsMT19937)
{
    MersenneTwister::Seed(5489);
    EXPECT_EQ(MersenneTwister::state[0], 5489u);
    // The second word follows from the seed: 1812433253 * 5489 + 1, kept to 32 bits, is
    // 1301868182. The shift of the seed by 30 adds nothing, as 5489 is too small.
    EXPECT_EQ(MersenneTwister::state[1], 1301868182u);
    EXPECT_EQ(MersenneTwister::p, 624);
}

TEST(SystemTime, TheRawClockMovesForward)
{
    const int64_t a = SystemTime::Instance().GetTimeRaw();
    const int64_t b = SystemTime::Instance().GetTimeRaw();
    // Two readings in a row may fall on the same tick, so equal values are allowed.
    EXPECT_GE(b, a);
}

} // namespace
