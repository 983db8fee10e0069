/*
 * Checks how the state of simulated Wii remotes turns into the numbered actions the game reads. A
 * test sets buttons, stick, pointer or acceleration on the host, runs a frame so that first the
 * input and then the mapper take them in, and reads an action through the InputController. Pressed
 * and released edges last a single frame, so the number of frames between a change and a read is
 * part of each case. Tables of cases cover the plain buttons and the combinations, while separate
 * tests cover analogue values, the second controller, the debug panel and the repeat of held
 * directions.
 */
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
#include <initializer_list>
#include <vector>

namespace
{

// Puts a new mapper behind the shared InputController, with controller 0 connected and a nunchuk
// attached for the stick and the C and Z buttons. Tests that use controller 1 connect it
// themselves.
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
        // The controller was given a pointer to `mapper`, a member of this fixture, so the list
        // must be emptied before the fixture is destroyed or the pointer would dangle.
        controller.inputMapper.clear();
        controller.enabled = false;
        input.Exit();
        WPADHostReset();
    }
    // One frame in the main loop's order: controllers, mappers, then reads.
    void Frame(float dt = 1.0f / 30.0f)
    {
        // The input is updated first so that the mapper works from this frame's state rather than
        // the last one's. dt matters as well, since the repeat of held directions is timed by it.
        input.Update(dt);
        controller.Update(dt);
    }
    // An action the mapper does not know comes back as 0 here, the same as an idle one. A test
    // that must tell them apart calls mapper.ReadInput directly.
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

// 0x0800 shares a bit with 0x1F1F and 0x8000 does not. An empty mask matches nothing, even with
// all sixteen bits set.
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
    // After a single frame the buttons are both pressed and held, so a 1 here does not show which
    // of the two an action reads. EveryButtonActionReadsItsOwnButtonAndEdge settles that.
    WPADHostPress(0, GetParam().buttons);
    Frame();
    EXPECT_EQ(Read(GetParam().action), GetParam().expected)
        << "action " << GetParam().action << " buttons " << std::hex << GetParam().buttons;
}

// The zero cases matter as much as the ones: they show which buttons an action must ignore. Action
// 181 needs C and Z together, so C with UP gives 0, while UP added to the full pair does no harm.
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
    // The second frame ends the pressed edge while both buttons stay down, which separates pressed
    // actions from held ones.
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
    // The sentinel lies far outside the values an action returns, so that "not mine" differs from
    // a real 0. Actions 129, 130 and 170 do belong to the mapper and must therefore not give the
    // sentinel.
    EXPECT_EQ(mapper.ReadInput(1000, 0), InputMapper::NOT_FOUND);
    EXPECT_EQ(mapper.ReadInput(1000, 0), -999999.0f);
    EXPECT_EQ(Read(1000), 0.0f);
    // Known to the mapper, always 0.
    for (int action : {129, 130, 170})
        EXPECT_EQ(mapper.ReadInput(action, 0), 0.0f) << action;
}

TEST_F(MapperTest, DisabledInputReadsZero)
{
    WPADHostPress(0, WPAD_BUTTON_A);
    Frame();
    // Disabled after the frame has taken in the press, so the 0 shows that the flag is looked at
    // when reading and not just when updating.
    controller.enabled = false;
    EXPECT_EQ(Read(111), 0.0f);
}

TEST_F(MapperTest, StickIsReadThroughTheDeadZoneAndControllerMinusOneIsTheFirst)
{
    WPADHostSetStick(0, 0.55f, 0.05f);
    Frame();
    // 0.55 becomes 0.5 and 0.05 falls inside the dead zone, as in ScaleAxisTest. The pad number -1
    // stands for controller 0.
    EXPECT_NEAR(Read(82, -1), 0.5f, 1e-6f);
    EXPECT_EQ(Read(83, -1), 0.0f);
}

TEST_F(MapperTest, RollIsUndefinedWhileTheRemoteLiesFlat)
{
    WPADHostSetAccel(0, 0.03f, 0.03f, 1.0f);
    Frame();
    // -999 cannot be mistaken for a roll, as std::atan2 stays within -pi to pi. Lying flat, x and
    // y are both near 0 and the angle would be mostly noise.
    EXPECT_EQ(Read(171), -999.0f);
    WPADHostSetAccel(0, 1.0f, 0.0f, 0.0f);
    Frame();
    EXPECT_NEAR(Read(171), std::atan2(1.0f, 0.0f), 1e-6f);
}

// The two remotes get different values, so an answer taken from controller 1 would show: action
// 140 would read -0.25 instead of 0.75.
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
    // referenceSize is static and shared with other tests, so it is saved and put back by hand.
    // The checks in between use EXPECT because a failing ASSERT would leave the function before
    // the restore.
    const Vector2 saved = Align2d::referenceSize;
    Align2d::referenceSize.Set(640.0f, 480.0f);
    WPADHostSetPointer(0, 0.5f, -0.5f);
    Frame();
    // The pointer runs from -1 to 1 on each axis: (0.5 + 1) / 2 * 640 = 480 and (-0.5 + 1) / 2 *
    // 480 = 120. The vertical axis is not flipped.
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
    // Actions 47 and 48 read the negative and the positive half of the same stick axis, so a stick
    // pushed left gives -0.5 on one and 0 on the other.
    EXPECT_NEAR(Read(47, 1), -0.5f, 1e-6f);
    EXPECT_EQ(Read(48, 1), 0.0f);
    EXPECT_NEAR(Read(46, 1), 0.5f, 1e-6f);
    // Raw pointer value, not converted to the reference screen as action 89 is for the main
    // layout.
    EXPECT_FLOAT_EQ(Read(42, 1), -0.25f);
}

TEST_F(MapperTest, WhileTheDebugPanelShowsOnlyItsOwnKeysAnswer)
{
    WPADHostPress(0, WPAD_BUTTON_B);
    Frame();
    // B was pressed a frame earlier and is still down, so this frame has B held and HOME newly
    // pressed, the pair that action 20 needs.
    WPADHostPress(0, WPAD_BUTTON_HOME);
    Frame();
    Cheats::Instance().isVisible = true;
    EXPECT_EQ(Read(128), 0.0f);
    EXPECT_EQ(Read(20), 1.0f);
    // No frame runs between these reads, so the panel's visibility is looked at on each read and
    // the HOME press is still there once the panel is hidden.
    Cheats::Instance().isVisible = false;
    EXPECT_EQ(Read(128), 1.0f);
}

// Frames of 10 ms; returns the times at which the action read 1.
std::vector<float> RepeatTimes(const std::function<float()>& read, const std::function<void()>& frame,
                               float seconds)
{
    std::vector<float> times;
    // Adding 0.5 rounds to the nearest whole number; without it a quotient just below 100 would be
    // cut to 99 frames.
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
    // The bounds below are worked out from these two settings, so the test stops here if they
    // differ.
    ASSERT_FLOAT_EQ(settings.keyRepeatInitialDelay, 0.5f);
    ASSERT_FLOAT_EQ(settings.keyRepeatInterval, 0.1f);
    WPADHostPress(0, WPAD_BUTTON_UP);
    const std::vector<float> times =
        RepeatTimes([this] { return Read(112); }, [this] { Frame(0.01f); }, 1.0f);
    // Each wait may run up to two frames long. At the slowest the readings come at 0, 0.52, 0.64,
    // 0.76 and 0.88 s, which is still five within the second.
    ASSERT_GE(times.size(), 5u);
    EXPECT_EQ(times[0], 0.0f);
    EXPECT_GT(times[1], 0.5f - 1e-4f);
    EXPECT_LE(times[1], 0.52f + 1e-4f);
    // A repeat may come late by the frame grid but not early; the 1e-4 just absorbs float
    // rounding.
    for (size_t i = 2; i < times.size(); ++i)
    {
        EXPECT_GT(times[i] - times[i - 1], 0.1f - 1e-4f) << i;
        EXPECT_LE(times[i] - times[i - 1], 0.12f + 1e-4f) << i;
    }
}

TEST_F(MapperTest, TheStickRepeatsLikeTheButtonsAndSharesTheirTimer)
{
    // A frame with the stick at rest comes first, so that the next one sees it rise. The raw 0.6
    // becomes about 0.556 after the dead zone, just over the threshold.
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
    // Up and left change in the same frame: the stick leaves up as it goes left. By now 0.32 s
    // have passed since the up press, so a timer that was not restarted would fire about 0.18 s
    // later, inside the 49 silent frames below.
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
    // These two frames bring the wait to 0.51 s, just past the initial delay of 0.5 s.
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

constexpr uint32_t ALL_BUTTONS = 0xFF1F; // every button bit the controller has

// Held includes the frame of the press, so a held action reads 1 in both frames while the button
// is down; the other two read 1 for one frame.
enum class Edge
{
    Pressed,
    Held,
    Released,
};

struct EdgeCase
{
    int action;
    uint32_t button;
    Edge edge;
    int pad;
};

// Readings of one action over: the button pressed, held a frame, let go,
// then every other button pressed and held.
std::vector<float> EdgeReadings(const std::function<void()>& frame, const std::function<float()>& read,
                                int pad, uint32_t button)
{
    // Gives six readings, one per frame. The last three belong to the other buttons being pressed,
    // held and released, and show that the action ignores them.
    std::vector<float> readings;
    WPADHostPress(pad, button);
    frame();
    readings.push_back(read());
    frame();
    readings.push_back(read());
    WPADHostRelease(pad, button);
    frame();
    readings.push_back(read());
    WPADHostPress(pad, ALL_BUTTONS & ~button);
    frame();
    readings.push_back(read());
    frame();
    readings.push_back(read());
    // Leaves the pad with no button down, so the next case starts clean; the release edges are
    // gone by its first frame.
    WPADHostRelease(pad, ALL_BUTTONS);
    frame();
    readings.push_back(read());
    return readings;
}

std::vector<EdgeCase> Cases(int pad, uint32_t button, Edge edge, std::initializer_list<int> actions)
{
    std::vector<EdgeCase> cases;
    for (int action : actions)
        cases.push_back({action, button, edge, pad});
    return cases;
}

// Each case must match all six readings, so an action wired to the wrong button or edge fails.
// Actions that need two buttons or that repeat do not fit this pattern and have tests of their
// own. Actions 21 to 26 are read here with the panel hidden, so they answer in that state too.
TEST_F(MapperTest, EveryButtonActionReadsItsOwnButtonAndEdge)
{
    constexpr Edge P = Edge::Pressed, H = Edge::Held, R = Edge::Released;
    const std::vector<std::vector<EdgeCase>> groups = {
        // Main layout.
        Cases(0, WPAD_BUTTON_A, P, {105, 106, 111, 116, 117, 118, 123, 139, 152}),
        Cases(0, WPAD_BUTTON_A, H, {146}),
        Cases(0, WPAD_BUTTON_A, R, {119}),
        Cases(0, WPAD_BUTTON_B, P, {91, 92, 120, 153}),
        Cases(0, WPAD_BUTTON_B, H, {93, 101, 107, 147}),
        Cases(0, WPAD_BUTTON_B, R, {108, 154}),
        Cases(0, WPAD_BUTTON_C, P, {88, 132, 176}),
        Cases(0, WPAD_BUTTON_C, H, {86, 87, 110, 175}),
        Cases(0, WPAD_BUTTON_Z, P, {85, 178}),
        Cases(0, WPAD_BUTTON_Z, H, {84, 177}),
        Cases(0, WPAD_BUTTON_Z, R, {179}),
        Cases(0, WPAD_BUTTON_1, P, {127, 160}),
        Cases(0, WPAD_BUTTON_1, H, {159}),
        Cases(0, WPAD_BUTTON_2, P, {162}),
        Cases(0, WPAD_BUTTON_2, H, {161}),
        Cases(0, WPAD_BUTTON_PLUS, P, {138, 164, 191}),
        Cases(0, WPAD_BUTTON_PLUS, H, {163}),
        Cases(0, WPAD_BUTTON_MINUS, P, {124, 126, 166}),
        Cases(0, WPAD_BUTTON_MINUS, H, {165}),
        Cases(0, WPAD_BUTTON_HOME, P, {128}),
        Cases(0, WPAD_BUTTON_UP, P, {155}),
        Cases(0, WPAD_BUTTON_UP, H, {97, 134, 148}),
        Cases(0, WPAD_BUTTON_DOWN, P, {156}),
        Cases(0, WPAD_BUTTON_DOWN, H, {109, 133, 135, 149}),
        Cases(0, WPAD_BUTTON_LEFT, P, {104, 158}),
        Cases(0, WPAD_BUTTON_LEFT, H, {95, 136, 151}),
        Cases(0, WPAD_BUTTON_RIGHT, P, {103, 157}),
        Cases(0, WPAD_BUTTON_RIGHT, H, {96, 137, 150}),
        // The debug-switch panel's keys.
        Cases(0, WPAD_BUTTON_B, P, {21}),
        Cases(0, WPAD_BUTTON_A, P, {22}),
        Cases(0, WPAD_BUTTON_UP, P, {23}),
        Cases(0, WPAD_BUTTON_DOWN, P, {24}),
        Cases(0, WPAD_BUTTON_LEFT, P, {25}),
        Cases(0, WPAD_BUTTON_RIGHT, P, {26}),
        // The second controller's layout.
        Cases(1, WPAD_BUTTON_1, P, {33}),
        Cases(1, WPAD_BUTTON_2, P, {34}),
        Cases(1, WPAD_BUTTON_UP, H, {37}),
        Cases(1, WPAD_BUTTON_DOWN, H, {38}),
        Cases(1, WPAD_BUTTON_B, H, {41}),
        Cases(1, WPAD_BUTTON_A, P, {44}),
        Cases(1, WPAD_BUTTON_C, P, {57, 73}),
        Cases(1, WPAD_BUTTON_Z, P, {58, 74}),
        Cases(1, WPAD_BUTTON_MINUS, P, {75}),
        Cases(1, WPAD_BUTTON_PLUS, P, {76}),
    };
    WPADHostConnect(1);
    WPADHostAttachNunchuk(1, true);
    // One idle frame lets the input take in the newly connected controller before the first case
    // presses a button.
    Frame();
    for (const std::vector<EdgeCase>& group : groups)
    {
        for (const EdgeCase& c : group)
        {
            const std::vector<float> expected = c.edge == Edge::Pressed ? std::vector<float>{1, 0, 0, 0, 0, 0}
                                                : c.edge == Edge::Held  ? std::vector<float>{1, 1, 0, 0, 0, 0}
                                                                       : std::vector<float>{0, 0, 1, 0, 0, 0};
            EXPECT_EQ(
                EdgeReadings([this] { Frame(); }, [&] { return Read(c.action, c.pad); }, c.pad, c.button),
                expected)
                << "action " << c.action << " pad " << c.pad;
        }
    }
}

// Two steps are needed because the order counts: buttons in `held` are past their pressed edge by
// the time of the read, while those in `pressed` are on it. A 0 in either means no button in that
// step.
struct ComboCase
{
    int action;
    uint32_t held;    // held from the frame before
    uint32_t pressed; // pressed in the frame read
    float expected;
};

class SecondControllerCombos : public MapperTest, public ::testing::WithParamInterface<ComboCase>
{
};

TEST_P(SecondControllerCombos, ReadTheirButtonsTogether)
{
    WPADHostConnect(1);
    WPADHostAttachNunchuk(1, true);
    WPADHostPress(1, GetParam().held);
    Frame();
    WPADHostPress(1, GetParam().pressed);
    Frame();
    EXPECT_EQ(Read(GetParam().action, 1), GetParam().expected)
        << "action " << GetParam().action << " held " << std::hex << GetParam().held << " pressed "
        << GetParam().pressed;
}

// Actions 35 and 36 take a new press of LEFT or RIGHT and give 0 while B is held. Actions 39, 40,
// 78 and 79 want B held with their own button. For action 20 the order decides: HOME pressed while
// B is held gives 1, B pressed while HOME is held gives 0.
INSTANTIATE_TEST_SUITE_P(
    Actions, SecondControllerCombos,
    ::testing::Values(
        ComboCase{35, 0, WPAD_BUTTON_LEFT, 1}, ComboCase{35, WPAD_BUTTON_B, WPAD_BUTTON_LEFT, 0},
        ComboCase{35, WPAD_BUTTON_LEFT, 0, 0}, ComboCase{35, 0, WPAD_BUTTON_RIGHT, 0},
        ComboCase{36, 0, WPAD_BUTTON_RIGHT, 1}, ComboCase{36, WPAD_BUTTON_B, WPAD_BUTTON_RIGHT, 0},
        ComboCase{36, 0, WPAD_BUTTON_LEFT, 0}, ComboCase{39, WPAD_BUTTON_B | WPAD_BUTTON_RIGHT, 0, 1},
        ComboCase{39, WPAD_BUTTON_B, 0, 0}, ComboCase{39, WPAD_BUTTON_RIGHT, 0, 0},
        ComboCase{39, WPAD_BUTTON_B | WPAD_BUTTON_LEFT, 0, 0},
        ComboCase{40, WPAD_BUTTON_B | WPAD_BUTTON_LEFT, 0, 1}, ComboCase{40, WPAD_BUTTON_LEFT, 0, 0},
        ComboCase{40, WPAD_BUTTON_B | WPAD_BUTTON_RIGHT, 0, 0},
        ComboCase{78, WPAD_BUTTON_B | WPAD_BUTTON_PLUS, 0, 1}, ComboCase{78, WPAD_BUTTON_PLUS, 0, 0},
        ComboCase{78, WPAD_BUTTON_B | WPAD_BUTTON_MINUS, 0, 0},
        ComboCase{79, WPAD_BUTTON_B | WPAD_BUTTON_MINUS, 0, 1}, ComboCase{79, WPAD_BUTTON_MINUS, 0, 0},
        ComboCase{79, WPAD_BUTTON_B | WPAD_BUTTON_PLUS, 0, 0},
        // The panel's own keys answer for the controller asked.
        ComboCase{20, WPAD_BUTTON_B, WPAD_BUTTON_HOME, 1}, ComboCase{20, 0, WPAD_BUTTON_HOME, 0},
        ComboCase{20, WPAD_BUTTON_HOME, WPAD_BUTTON_B, 0}, ComboCase{22, 0, WPAD_BUTTON_A, 1}));

TEST_F(MapperTest, TheSecondControllerReadsItsStickWholeAndByHalvesAndItsPointerRaw)
{
    WPADHostConnect(1);
    WPADHostAttachNunchuk(1, true);
    WPADHostSetStick(0, 0.9f, 0.9f); // the first controller's stick is not read
    WPADHostSetPointer(0, 0.9f, 0.9f);
    // The last two columns follow the dead zone formula: 0.775 gives 0.675 / 0.9 = 0.75, 0.325
    // gives 0.25 and 0.28 gives 0.2. The signs vary between rows so that both halves of each axis
    // get a turn.
    const struct
    {
        float stickX, stickY, pointerX, pointerY;
        float x, y; // after the dead zone
    } rows[] = {{-0.55f, 0.775f, -0.25f, 0.625f, -0.5f, 0.75f},
                {0.325f, -0.55f, 0.375f, -0.125f, 0.25f, -0.5f},
                {-0.28f, 0.28f, 0.125f, -0.375f, -0.2f, 0.2f}}; // small halves count too
    for (const auto& row : rows)
    {
        WPADHostSetStick(1, row.stickX, row.stickY);
        WPADHostSetPointer(1, row.pointerX, row.pointerY);
        Frame();
        // Adds the row's stick x to failure messages, as the checks are the same for each row.
        SCOPED_TRACE(row.stickX);
        EXPECT_NEAR(Read(59, 1), row.x, 1e-6f);
        EXPECT_NEAR(Read(60, 1), row.y, 1e-6f);
        // The half the stick is not pushed towards must read 0. The values stay signed, so the
        // negative half gives -0.5 and not 0.5.
        EXPECT_NEAR(Read(45, 1), row.y < 0 ? row.y : 0.0f, 1e-6f);
        EXPECT_NEAR(Read(46, 1), row.y > 0 ? row.y : 0.0f, 1e-6f);
        EXPECT_NEAR(Read(47, 1), row.x < 0 ? row.x : 0.0f, 1e-6f);
        EXPECT_NEAR(Read(48, 1), row.x > 0 ? row.x : 0.0f, 1e-6f);
        EXPECT_FLOAT_EQ(Read(42, 1), row.pointerX);
        EXPECT_FLOAT_EQ(Read(43, 1), row.pointerY);
    }
}

} // namespace
