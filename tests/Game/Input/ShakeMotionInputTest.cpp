/*
 * Checks how shakes are counted from a stream of motion readings, with no device attached. A stub
 * mapper registered with the shared InputController answers with whatever value the test sets;
 * Feed sets a value, runs one Update for it and reads the timer to see whether a peak was found.
 * The rate tests then ask how many peaks lie within the last second. An input has to be started
 * before it reads anything.
 */
#include "Game/Input/ShakeMotionInput.h"

#include "Library/Input/InputController.h"
#include "Library/Input/InputMapper.h"

#include <gtest/gtest.h>

namespace
{

// Answers every action with the value the test sets; remembers the action asked.
class ValueMapper : public InputMapper
{
public:
    bool StartInput(const char*) override { return false; }
    bool StopInput(const char*) override { return false; }
    float ReadInput(int action, int) override
    {
        lastAction = action;
        return value;
    }
    void Update(float) override {}

    float value = 0.0f;
    // -1 means that no action has been asked for, which the pause test relies on.
    int lastAction = -1;
};

class ShakeMotionInputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        controller.inputMapper.clear();
        controller.RegisterInputMapper(&mapper);
        controller.enabled = true;
    }
    void TearDown() override
    {
        // The controller is a singleton and outlives the fixture, so it must not keep a pointer to
        // the mapper member that dies with it.
        controller.inputMapper.clear();
        controller.enabled = false;
    }
    // Feeds the values one frame each; returns the number of peaks found.
    int Feed(ShakeMotionInput& shake, std::initializer_list<float> values, float dt = 0.05f)
    {
        int peaks = 0;
        for (float v : values)
        {
            mapper.value = v;
            shake.Update(dt);
            // A peak sets the timer back to 0 and any other frame adds dt, so 0 after a frame
            // means a peak. This holds only for dt above 0; the tests that pass 0 ignore the
            // result.
            peaks += shake.GetTimer() == 0.0f ? 1 : 0;
        }
        return peaks;
    }

    InputController& controller = InputController::Instance();
    ValueMapper mapper;
};

// Plain ints, so that the table can also hold values outside the two enums.
struct IdCase
{
    int axis;
    int controller;
    int action;
};

class ShakeInputId : public ::testing::TestWithParam<IdCase>
{
};

TEST_P(ShakeInputId, AxisAndControllerChooseTheAction)
{
    const ShakeMotionInput shake(static_cast<ShakeMotionInput::MotionAxis>(GetParam().axis),
                                 static_cast<ShakeMotionInput::Controller>(GetParam().controller));
    EXPECT_EQ(shake.GetInputId(), GetParam().action);
}

// The last three rows are out of range: axis 7 answers like axis 1 on either controller, and
// controller 5 gives 168 even with axis 0.
INSTANTIATE_TEST_SUITE_P(Table, ShakeInputId,
                         ::testing::Values(IdCase{0, 0, 167}, IdCase{1, 0, 168}, IdCase{2, 0, 169},
                                           IdCase{0, 1, 172}, IdCase{1, 1, 173}, IdCase{2, 1, 174},
                                           IdCase{7, 0, 168}, IdCase{7, 1, 173}, IdCase{0, 5, 168}));

TEST_F(ShakeMotionInputTest, SwingsOfThreeGAreOnePeakEachAndSwingsOfOneGNone)
{
    ShakeMotionInput shake(ShakeMotionInput::AXIS_Y, ShakeMotionInput::CONTROLLER_WIIMOTE);
    shake.Start();
    EXPECT_EQ(Feed(shake, {1, -1, 1, -1, 1, -1, 1, -1}), 0);
    // Twenty swings go round the ring of fifteen more than once.
    int peaks = 0;
    for (int i = 0; i < 20; ++i)
        peaks += Feed(shake, {3, -3});
    EXPECT_EQ(peaks, 40);
    EXPECT_EQ(mapper.lastAction, 168);
}

TEST_F(ShakeMotionInputTest, InTheFirstSecondOnlyRealPeaksCount)
{
    ShakeMotionInput shake(ShakeMotionInput::AXIS_X, ShakeMotionInput::CONTROLLER_NUNCHUK);
    shake.Start();
    // Starts at a value no rate can have, so the 0 expected below must have been written by the
    // call.
    float rate = -1.0f;
    EXPECT_TRUE(shake.GetInputsPerSecond(rate));
    EXPECT_EQ(rate, 0.0f) << "no shake yet";
    Feed(shake, {0, 0, 0, 0, 0}, 0.1f);
    shake.GetInputsPerSecond(rate);
    EXPECT_EQ(rate, 0.0f);
    // Two peaks 0.2 s apart within the first second are two shakes, not three.
    EXPECT_EQ(Feed(shake, {3, 0, -3}, 0.1f), 2);
    shake.GetInputsPerSecond(rate);
    EXPECT_EQ(rate, 2.0f);
}

TEST_F(ShakeMotionInputTest, TheRateCountsThePeaksOfTheLastSecond)
{
    ShakeMotionInput shake(ShakeMotionInput::AXIS_Y, ShakeMotionInput::CONTROLLER_WIIMOTE);
    shake.Start();
    // A peak every 0.25 s: four of them fall within the last second.
    EXPECT_EQ(Feed(shake, {3, -3, 3, -3, 3, -3}, 0.25f), 6);
    float rate = 0.0f;
    shake.GetInputsPerSecond(rate);
    // The peaks fall at 0.25 s to 1.5 s. Those at 0.75, 1.0, 1.25 and 1.5 count; the one at 0.5 is
    // exactly a second old and does not.
    EXPECT_EQ(rate, 4.0f);
}

TEST_F(ShakeMotionInputTest, RatesAboveTheRingSizeCountEveryPeakOfTheLastSecond)
{
    for (int perSecond : {16, 30})
    {
        SCOPED_TRACE(perSecond);
        ShakeMotionInput shake(ShakeMotionInput::AXIS_Y, ShakeMotionInput::CONTROLLER_WIIMOTE);
        shake.Start();
        // Two seconds of peaks, so the first second has to drop out of the count again.
        for (int i = 0; i < 2 * perSecond; ++i)
            ASSERT_EQ(Feed(shake, {i % 2 ? -3.0f : 3.0f}, 1.0f / static_cast<float>(perSecond)), 1);
        float rate = 0.0f;
        shake.GetInputsPerSecond(rate);
        EXPECT_EQ(rate, static_cast<float>(perSecond));
    }
}

TEST_F(ShakeMotionInputTest, AFullRingOfPeaksWithoutTimeStillEndsTheCount)
{
    ShakeMotionInput shake(ShakeMotionInput::AXIS_Y, ShakeMotionInput::CONTROLLER_WIIMOTE);
    shake.Start();
    for (int i = 0; i < 15; ++i)
        Feed(shake, {i % 2 ? -3.0f : 3.0f}, 0.0f);
    float rate = 0.0f;
    shake.GetInputsPerSecond(rate);
    // The ages of these peaks add up to 0 and never reach a second, so the count must end after
    // one lap of the ring.
    EXPECT_EQ(rate, 15.0f);
}

TEST_F(ShakeMotionInputTest, AFullRingWithoutTimeAfterAQuietFrameIsCountedOnce)
{
    ShakeMotionInput shake(ShakeMotionInput::AXIS_Y, ShakeMotionInput::CONTROLLER_WIIMOTE);
    shake.Start();
    // The fifteenth value is 3, so the 3 fed afterwards is no new swing and only lets time pass.
    for (int i = 0; i < 15; ++i)
        Feed(shake, {i % 2 ? -3.0f : 3.0f}, 0.0f);
    // The time since the last peak starts the count: the lap adds nothing to it.
    EXPECT_EQ(Feed(shake, {3.0f}, 0.1f), 0);
    float rate = 0.0f;
    shake.GetInputsPerSecond(rate);
    EXPECT_EQ(rate, 15.0f);
}

TEST_F(ShakeMotionInputTest, TwoHandsShakeAtTheSlowerOnesRateAndAMissingOneAtNone)
{
    ShakeMotionInput fast(ShakeMotionInput::AXIS_Y, ShakeMotionInput::CONTROLLER_WIIMOTE);
    ShakeMotionInput slow(ShakeMotionInput::AXIS_X, ShakeMotionInput::CONTROLLER_NUNCHUK);
    fast.Start();
    slow.Start();
    // Four peaks a second against two.
    Feed(fast, {3, -3, 3, -3, 3, -3}, 0.25f);
    // Both inputs read the same mapper, but each Feed advances only the input it is given.
    Feed(slow, {3, -3, 3, -3}, 0.5f);
    EXPECT_EQ(ShakeMotionInput::GetSmallerInputsPerSecond(&fast, &slow), 2.0f);
    EXPECT_EQ(ShakeMotionInput::GetSmallerInputsPerSecond(&slow, &fast), 2.0f);
    // A missing hand counts as rate 0, which is then the smaller of the two.
    EXPECT_EQ(ShakeMotionInput::GetSmallerInputsPerSecond(nullptr, &fast), 0.0f);
    EXPECT_EQ(ShakeMotionInput::GetSmallerInputsPerSecond(&fast, nullptr), 0.0f);
    EXPECT_EQ(ShakeMotionInput::GetSmallerInputsPerSecond(nullptr, nullptr), 0.0f);
}

TEST_F(ShakeMotionInputTest, PausedOrStoppedInputReadsNothing)
{
    ShakeMotionInput shake(ShakeMotionInput::AXIS_Y, ShakeMotionInput::CONTROLLER_WIIMOTE);
    Feed(shake, {3, -3}); // not started
    EXPECT_EQ(mapper.lastAction, -1);
    EXPECT_EQ(shake.GetTimer(), 0.0f);

    shake.Start();
    shake.Pause(true);
    Feed(shake, {3, -3});
    EXPECT_EQ(mapper.lastAction, -1);
    EXPECT_FLOAT_EQ(shake.GetTimer(), 0.1f); // the timer runs on
    shake.Pause(false);
    EXPECT_EQ(Feed(shake, {3}), 1);

    shake.Stop();
    // The frame after the pause set this, so it is reset to show that a stopped input asks for
    // nothing.
    mapper.lastAction = -1;
    Feed(shake, {-3});
    EXPECT_EQ(mapper.lastAction, -1);
    EXPECT_FALSE(shake.IsRunning());
}

TEST_F(ShakeMotionInputTest, AHigherThresholdNeedsWiderSwings)
{
    ShakeMotionInput shake(ShakeMotionInput::AXIS_Y, ShakeMotionInput::CONTROLLER_WIIMOTE);
    // Set before Start, which must leave the threshold as it is.
    shake.SetThreshold(4.0f);
    shake.Start();
    // The readings lie 6 apart, more than the threshold of 4, and still give no peak: the
    // threshold is not held against the plain difference of two frames.
    EXPECT_EQ(Feed(shake, {3, -3}), 0);
    EXPECT_EQ(Feed(shake, {5, -5}), 2);
}

} // namespace
