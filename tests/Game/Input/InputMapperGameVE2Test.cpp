#include "Game/Input/wii/InputMapperGameVE2.h"

#include "Console/WPAD/WPAD.h"
#include "Console/WPAD/WPADHost.h"
#include "Library/CommonSettings.h"
#include "Library/Debug/Cheats.h"
#include "Library/Graphics/2d/Align2d.h"
#include "Library/Input/InputController.h"
#include "Library/Input/wii/WiiInput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{

class MapperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WPADHostReset();
        input.Exit();
        input.Init();
        WPADHostConnect(0);
        WPADHostAttachNunchuk(0, true);
        controller.inputMapper.clear();
        controller.RegisterInputMapper(&mapper);
        controller.enabled = true;
        Cheats::Instance().isVisible = false;
    }
    void TearDown() override
    {
        Cheats::Instance().isVisible = false;
        controller.inputMapper.clear();
        controller.enabled = false;
        input.Exit();
        WPADHostReset();
    }
    // One frame in the main loop's order: controllers, mappers, then reads.
    void Frame(float dt = 1.0f / 30.0f)
    {
        input.Update(dt);
        controller.Update(dt);
    }
    float Read(int action, int pad = 0) { return controller.ReadInput(action, pad); }

    WiiInput& input = WiiInput::Instance();
    InputController& controller = InputController::Instance();
    InputMapperGameVE2 mapper;
};

struct AxisCase
{
    float value;
    float expected;
};

class ScaleAxisTest : public ::testing::TestWithParam<AxisCase>
{
};

TEST_P(ScaleAxisTest, DeadZoneOfOneTenth)
{
    EXPECT_NEAR(InputMapperGameVE2::ScaleAxis(GetParam().value, 0.1f), GetParam().expected, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Values, ScaleAxisTest,
                         ::testing::Values(AxisCase{0.05f, 0.0f}, AxisCase{-0.05f, 0.0f},
                                           AxisCase{0.55f, 0.5f}, AxisCase{-0.55f, -0.5f},
                                           AxisCase{1.0f, 1.0f}, AxisCase{-1.0f, -1.0f},
                                           AxisCase{0.1f, 0.0f}));

TEST(InputMapperGameVE2Static, AnyButtonPressedNeedsAMask)
{
    EXPECT_FALSE(InputMapperGameVE2::IsAnyButtonPressed(0xFFFF, 0));
    EXPECT_TRUE(InputMapperGameVE2::IsAnyButtonPressed(0x0800, 0x1F1F));
    EXPECT_FALSE(InputMapperGameVE2::IsAnyButtonPressed(0x8000, 0x1F1F));
}

struct ButtonCase
{
    int action;
    uint32_t buttons; // pressed in the frame the action is read
    float expected;
};

class MainLayoutButtons : public MapperTest, public ::testing::WithParamInterface<ButtonCase>
{
};

TEST_P(MainLayoutButtons, ReadPressedButtons)
{
    WPADHostPress(0, GetParam().buttons);
    Frame();
    EXPECT_EQ(Read(GetParam().action), GetParam().expected)
        << "action " << GetParam().action << " buttons " << std::hex << GetParam().buttons;
}

INSTANTIATE_TEST_SUITE_P(
    Actions, MainLayoutButtons,
    ::testing::Values(ButtonCase{111, WPAD_BUTTON_A, 1}, ButtonCase{105, WPAD_BUTTON_A, 1},
                      ButtonCase{105, WPAD_BUTTON_B, 0}, ButtonCase{128, WPAD_BUTTON_HOME, 1},
                      ButtonCase{128, WPAD_BUTTON_A, 0}, ButtonCase{127, WPAD_BUTTON_1, 1},
                      ButtonCase{127, WPAD_BUTTON_2, 0}, ButtonCase{191, WPAD_BUTTON_PLUS, 1},
                      ButtonCase{192, WPAD_BUTTON_PLUS, 1}, ButtonCase{192, WPAD_BUTTON_MINUS, 1},
                      ButtonCase{192, WPAD_BUTTON_A, 1}, ButtonCase{192, WPAD_BUTTON_B, 1},
                      ButtonCase{192, WPAD_BUTTON_1, 1}, ButtonCase{192, WPAD_BUTTON_2, 1},
                      ButtonCase{192, WPAD_BUTTON_UP, 0}, ButtonCase{192, WPAD_BUTTON_C, 0},
                      ButtonCase{125, WPAD_BUTTON_UP, 1}, ButtonCase{125, WPAD_BUTTON_MINUS, 1},
                      ButtonCase{125, WPAD_BUTTON_HOME, 0}, ButtonCase{125, WPAD_BUTTON_Z, 0},
                      ButtonCase{85, WPAD_BUTTON_Z, 1}, ButtonCase{88, WPAD_BUTTON_C, 1},
                      ButtonCase{181, WPAD_BUTTON_C | WPAD_BUTTON_Z | WPAD_BUTTON_UP, 1},
                      ButtonCase{181, WPAD_BUTTON_C | WPAD_BUTTON_UP, 0},
                      ButtonCase{30, WPAD_BUTTON_A | WPAD_BUTTON_LEFT, 1}, ButtonCase{129, WPAD_BUTTON_A, 0},
                      ButtonCase{180, WPAD_BUTTON_A, 0}));

TEST_F(MapperTest, HeldAndReleasedButtonsReadTheirOwnEdges)
{
    WPADHostPress(0, WPAD_BUTTON_A | WPAD_BUTTON_B);
    Frame();
    Frame();
    EXPECT_EQ(Read(111), 0.0f); // no longer pressed
    EXPECT_EQ(Read(146), 1.0f); // A held
    EXPECT_EQ(Read(93), 1.0f);  // B held
    WPADHostRelease(0, WPAD_BUTTON_B);
    Frame();
    EXPECT_EQ(Read(108), 1.0f); // B released
    EXPECT_EQ(Read(93), 0.0f);
}

TEST_F(MapperTest, UnknownActionsAreNotFoundByTheMapperAndZeroThroughTheController)
{
    Frame();
    EXPECT_EQ(mapper.ReadInput(1000, 0), InputMapper::NOT_FOUND);
    EXPECT_EQ(mapper.ReadInput(1000, 0), -999999.0f);
    EXPECT_EQ(Read(1000), 0.0f);
}

TEST_F(MapperTest, DisabledInputReadsZero)
{
    WPADHostPress(0, WPAD_BUTTON_A);
    Frame();
    controller.enabled = false;
    EXPECT_EQ(Read(111), 0.0f);
}

TEST_F(MapperTest, StickIsReadThroughTheDeadZoneAndControllerMinusOneIsTheFirst)
{
    WPADHostSetStick(0, 0.55f, 0.05f);
    Frame();
    EXPECT_NEAR(Read(82, -1), 0.5f, 1e-6f);
    EXPECT_EQ(Read(83, -1), 0.0f);
}

TEST_F(MapperTest, RollIsUndefinedWhileTheRemoteLiesFlat)
{
    WPADHostSetAccel(0, 0.03f, 0.03f, 1.0f);
    Frame();
    EXPECT_EQ(Read(171), -999.0f);
    WPADHostSetAccel(0, 1.0f, 0.0f, 0.0f);
    Frame();
    EXPECT_NEAR(Read(171), std::atan2(1.0f, 0.0f), 1e-6f);
}

TEST_F(MapperTest, AccelerationsComeFromControllerZeroForEveryController)
{
    WPADHostConnect(1);
    WPADHostSetAccel(0, 0.75f, -2.0f, 0.5f);
    WPADHostSetAccel(1, -0.25f, 0.0f, 0.0f);
    WPADHostSetNunchukAccel(0, 0.0f, 1.5f, 0.0f);
    Frame();
    EXPECT_FLOAT_EQ(Read(140, 1), 0.75f);
    EXPECT_FLOAT_EQ(Read(168, 1), -2.0f);
    EXPECT_FLOAT_EQ(Read(144, 1), 1.5f);
    EXPECT_EQ(Read(94), 1.0f); // shaken down below -1.8 g
}

TEST_F(MapperTest, PointerIsConvertedToTheReferenceScreen)
{
    const Vector2 saved = Align2d::referenceSize;
    Align2d::referenceSize.Set(640.0f, 480.0f);
    WPADHostSetPointer(0, 0.5f, -0.5f);
    Frame();
    EXPECT_FLOAT_EQ(Read(89), 480.0f);
    EXPECT_FLOAT_EQ(Read(122), 120.0f);
    Align2d::referenceSize = saved;
}

TEST_F(MapperTest, TheSecondControllerHasItsOwnLayoutAndFallsBackToTheMainOne)
{
    WPADHostConnect(1);
    WPADHostAttachNunchuk(1, true);
    WPADHostPress(1, WPAD_BUTTON_1 | WPAD_BUTTON_A);
    WPADHostSetStick(1, -0.55f, 0.55f);
    WPADHostSetPointer(1, -0.25f, 0.5f);
    Frame();
    EXPECT_EQ(Read(33, 1), 1.0f);
    EXPECT_EQ(Read(33, 0), 0.0f);  // not an action of the first controller
    EXPECT_EQ(Read(111, 1), 1.0f); // main layout with the second controller's buttons
    EXPECT_EQ(Read(111, 0), 0.0f);
    EXPECT_NEAR(Read(47, 1), -0.5f, 1e-6f);
    EXPECT_EQ(Read(48, 1), 0.0f);
    EXPECT_NEAR(Read(46, 1), 0.5f, 1e-6f);
    EXPECT_FLOAT_EQ(Read(42, 1), -0.25f);
}

TEST_F(MapperTest, WhileTheDebugPanelShowsOnlyItsOwnKeysAnswer)
{
    WPADHostPress(0, WPAD_BUTTON_B);
    Frame();
    WPADHostPress(0, WPAD_BUTTON_HOME);
    Frame();
    Cheats::Instance().isVisible = true;
    EXPECT_EQ(Read(128), 0.0f);
    EXPECT_EQ(Read(20), 1.0f);
    Cheats::Instance().isVisible = false;
    EXPECT_EQ(Read(128), 1.0f);
}

// Frames of 10 ms; returns the times at which the action read 1.
std::vector<float> RepeatTimes(const std::function<float()>& read, const std::function<void()>& frame,
                               float seconds)
{
    std::vector<float> times;
    const int frames = static_cast<int>(seconds / 0.01f + 0.5f);
    for (int f = 0; f < frames; ++f)
    {
        frame();
        if (read() == 1.0f)
            times.push_back(f * 0.01f);
    }
    return times;
}

TEST_F(MapperTest, AHeldDirectionRepeatsAfterTheInitialDelayAndThenEveryInterval)
{
    const CommonSettings& settings = CommonSettings::Instance();
    ASSERT_FLOAT_EQ(settings.keyRepeatInitialDelay, 0.5f);
    ASSERT_FLOAT_EQ(settings.keyRepeatInterval, 0.1f);
    WPADHostPress(0, WPAD_BUTTON_UP);
    const std::vector<float> times =
        RepeatTimes([this] { return Read(112); }, [this] { Frame(0.01f); }, 1.0f);
    ASSERT_GE(times.size(), 5u);
    EXPECT_EQ(times[0], 0.0f);
    EXPECT_GT(times[1], 0.5f - 1e-4f);
    EXPECT_LE(times[1], 0.52f + 1e-4f);
    for (size_t i = 2; i < times.size(); ++i)
    {
        EXPECT_GT(times[i] - times[i - 1], 0.1f - 1e-4f) << i;
        EXPECT_LE(times[i] - times[i - 1], 0.12f + 1e-4f) << i;
    }
}

TEST_F(MapperTest, TheStickRepeatsLikeTheButtonsAndSharesTheirTimer)
{
    Frame(0.01f);
    // Rising above 0.5 (after the dead zone) is a press.
    WPADHostSetStick(0, 0.0f, 0.6f);
    Frame(0.01f);
    EXPECT_EQ(Read(112), 1.0f);
    Frame(0.01f);
    EXPECT_EQ(Read(112), 0.0f);

    // 0.3 s later the stick goes left: a press of its own, which restarts the shared timer.
    for (int f = 0; f < 30; ++f)
    {
        Frame(0.01f);
        EXPECT_EQ(Read(112), 0.0f) << f;
    }
    WPADHostSetStick(0, -0.6f, 0.0f);
    Frame(0.01f);
    EXPECT_EQ(Read(114), 1.0f);
    // Held left: nothing for the initial delay, counted from the left press.
    for (int f = 0; f < 49; ++f)
    {
        Frame(0.01f);
        EXPECT_EQ(Read(114), 0.0f) << f;
        EXPECT_EQ(Read(115), 0.0f) << f;
    }
    Frame(0.01f);
    Frame(0.01f);
    EXPECT_EQ(Read(114), 1.0f);

    // Down and right are read likewise.
    WPADHostSetStick(0, 0.0f, -0.6f);
    Frame(0.01f);
    EXPECT_EQ(Read(113), 1.0f);
    WPADHostSetStick(0, 0.6f, 0.0f);
    Frame(0.01f);
    EXPECT_EQ(Read(115), 1.0f);
}

} // namespace
