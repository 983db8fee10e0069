// The feedback commands: rumble patterns by name, and the HUD's gesture
// hints by side.

#include "Game/HUD/Hud.h"
#include "Game/Input/ForceFeedback.h"
#include "Game/Script/ScriptCommands/CommandGestureDisplay.h"
#include "Game/Script/ScriptCommands/CommandRumble.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

namespace
{

// Runs the rumble and gesture commands against the shared ForceFeedback and Hud instances and
// reads the outcome from their state. Each test starts with "buzz" as the one registered pattern
// and a HUD that has been initialised; the two helpers build a fresh command, fill in its
// parameters and expect a single Execute to finish it. Rumbles move on only when a test calls
// DoUpdate itself, so playing time is counted in steps of 0.05. Both instances outlive a test,
// which is why teardown clears the rumbles, the patterns and the HUD again.
class FeedbackCommandTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RumbleConfig buzz;
        buzz.name = String("buzz");
        buzz.time = 0.4f;
        buzz.pulseSet.push_back(RumblePulsePause{0.1f, 0.1f, 0.4f});
        // Assignment replaces the whole list, so no other pattern name can be found during a test.
        rumble.rumbleConfigs = {buzz};
        Hud::Instance().Init();
    }
    void TearDown() override
    {
        rumble.ResetRumbles();
        rumble.rumbleConfigs.clear();
        Hud::Instance().Exit();
    }
    void Rumble(CommandRumble::Action action, const char* name)
    {
        CommandRumble command;
        command.action.SetInt(action, ScriptParameter::TYPE_ENUMERATION);
        command.rumbleName.SetString(name);
        EXPECT_EQ(command.Execute(), ScriptCommand::COMMAND_FINISHED);
    }
    // A showOrHide of 0 shows the hint and other values hide it; side 1 is the right one and other
    // sides mean the left.
    void Gesture(int showOrHide, int side, int gesture)
    {
        CommandGestureDisplay command;
        command.showOrHide.SetInt(showOrHide, ScriptParameter::TYPE_ENUMERATION);
        command.leftOrRightHud.SetInt(side, ScriptParameter::TYPE_ENUMERATION);
        command.gestureType.SetInt(gesture, ScriptParameter::TYPE_ENUMERATION);
        EXPECT_EQ(command.Execute(), ScriptCommand::COMMAND_FINISHED);
    }

    ForceFeedback& rumble = ForceFeedback::Instance();
};

TEST_F(FeedbackCommandTest, ALoopedRumbleRunsUntilItsStop)
{
    Rumble(CommandRumble::ACTION_STOP, "buzz");
    EXPECT_EQ(rumble.GetActiveRumbleCount(), 0) << "stopping what does not play does nothing";
    Rumble(CommandRumble::ACTION_START_AND_LOOP, "buzz");
    ASSERT_EQ(rumble.GetActiveRumbleCount(), 1);
    EXPECT_TRUE(rumble.GetActiveRumble(0).isLooped);
    // 20 ticks of 0.05 make 1.0, well past the pattern's time of 0.4, so a rumble that did not
    // loop would be gone by now.
    for (int tick = 0; tick < 20; ++tick)
        rumble.DoUpdate(0.05f);
    EXPECT_EQ(rumble.GetActiveRumbleCount(), 1) << "past its length it loops";
    Rumble(CommandRumble::ACTION_STOP, "buzz");
    // The stopped rumble gets one update before it is counted, so the test does not demand that it
    // vanish within Execute.
    rumble.DoUpdate(0.05f);
    EXPECT_EQ(rumble.GetActiveRumbleCount(), 0);
}

// "Play" runs the pattern once on the first controller; another name or an
// unknown choice leaves it alone.
TEST_F(FeedbackCommandTest, APlayedRumbleRunsOnceOnTheFirstController)
{
    Rumble(CommandRumble::ACTION_PLAY, "buzz");
    ASSERT_EQ(rumble.GetActiveRumbleCount(), 1);
    EXPECT_FALSE(rumble.GetActiveRumble(0).isLooped);
    EXPECT_EQ(rumble.GetActiveRumble(0).player, 0);
    Rumble(CommandRumble::ACTION_STOP, "hum");
    CommandRumble unknown;
    unknown.action.SetInt(3, ScriptParameter::TYPE_ENUMERATION);
    // The name matches the rumble that is playing, so a choice wrongly treated as a stop would end
    // it.
    unknown.rumbleName.SetString("buzz");
    EXPECT_EQ(unknown.Execute(), ScriptCommand::COMMAND_FINISHED);
    rumble.DoUpdate(0.05f);
    ASSERT_EQ(rumble.GetActiveRumbleCount(), 1) << "neither another name nor an unknown choice stops it";
    EXPECT_FALSE(rumble.GetActiveRumble(0).isLooped);
    // Together with the update above this is 11 ticks, or 0.55, past the 0.4 of the pattern.
    for (int tick = 0; tick < 10; ++tick)
        rumble.DoUpdate(0.05f);
    EXPECT_EQ(rumble.GetActiveRumbleCount(), 0) << "past its length it ends";

    // Run again now that nothing plays: the first run showed that the choice stops nothing, this
    // one that it starts nothing.
    unknown.action.SetInt(3, ScriptParameter::TYPE_ENUMERATION);
    unknown.Execute();
    EXPECT_EQ(rumble.GetActiveRumbleCount(), 0) << "an unknown choice plays nothing";
}

TEST_F(FeedbackCommandTest, TheDefaultNamePlaysNothingWithoutItsPattern)
{
    ScopedReportCapture reports;
    CommandRumble command;
    // No parameter is set, so the command looks for its default name, which SetUp does not
    // register.
    command.Execute();
    EXPECT_TRUE(reports.Contains("RumbleConfig 'Unknown' not found!\n"));
    EXPECT_EQ(rumble.GetActiveRumbleCount(), 0);
}

TEST_F(FeedbackCommandTest, GestureHintsAreShownAndHiddenBySide)
{
    Hud& hud = Hud::Instance();
    Gesture(0, 2, GESTURETYPE_WIGGLE);
    EXPECT_TRUE(hud.gestureLeftSide->isVisible) << "any side but 1 is the left";
    EXPECT_EQ(hud.gestureLeftSide->type, GESTURETYPE_WIGGLE);
    Gesture(0, 1, GESTURETYPE_RIP);
    EXPECT_TRUE(hud.gestureRightSide->isVisible);
    EXPECT_EQ(hud.gestureRightSide->type, GESTURETYPE_RIP);
    EXPECT_EQ(hud.gestureLeftSide->type, GESTURETYPE_WIGGLE) << "the left one keeps its hint";
    // The hide passes RIP while the left side holds WIGGLE, so a hide that also wrote the type
    // would be noticed.
    Gesture(1, 0, GESTURETYPE_RIP);
    EXPECT_TRUE(hud.gestureLeftSide->shouldFadeOut);
    EXPECT_FALSE(hud.gestureRightSide->shouldFadeOut) << "the right one stays";
    EXPECT_EQ(hud.gestureLeftSide->type, GESTURETYPE_WIGGLE) << "hiding shows no hint";
    Gesture(3, 1, 0); // any value but 0 hides
    EXPECT_TRUE(hud.gestureRightSide->shouldFadeOut);
    EXPECT_EQ(hud.gestureRightSide->type, GESTURETYPE_RIP);
}

} // namespace
