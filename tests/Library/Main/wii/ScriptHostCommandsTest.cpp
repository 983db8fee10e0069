// The input script's host commands, through the hook the game executable
// registers, become deferred state switches.
#include "Library/Main/wii/ScriptHostCommands.h"

#include "Console/WPAD/InputScript.h"
#include "Library/Input/InputController.h"
#include "Library/Main/GameState.h"
#include "Library/Main/MainProgram.h"
#include "Library/Sound/SoundEngine.h"
#include "tests/Support/SoundTestSupport.h"

#include <gtest/gtest.h>

namespace
{

class ScriptHostCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MainProgram::Instance().ResetForTests();
        SetInputHostHook(RunScriptHostCommand);
    }
    void TearDown() override
    {
        SetInputHostHook(nullptr);
        MainProgram::Instance().ResetForTests();
        // A switch turns game input off and fades the loading-screen sound.
        InputController::Instance().enabled = inputWasEnabled;
    }

    bool inputWasEnabled = InputController::Instance().enabled;
    ScopedSoundEngine sound;
};

TEST_F(ScriptHostCommandsTest, StartSwitchesToTheLevelAndTitleBackToTheTitleScreen)
{
    InputScript script;
    ASSERT_TRUE(script.Parse("1 start 7\n2 title\n", "s.txt")) << script.ErrorText();
    const MainProgram& program = MainProgram::Instance();

    script.ApplyDue(1.0);
    EXPECT_STREQ(program.nextGame.c_str(), "GameZavState");
    EXPECT_EQ(program.nextParams, GameState::ParamEntry::CreateLevelStart(7));
    EXPECT_FLOAT_EQ(program.nextGameTimer, MainProgram::GAME_SWITCH_DELAY);

    script.ApplyDue(2.0);
    EXPECT_STREQ(program.nextGame.c_str(), "MainMenuState");
    EXPECT_TRUE(program.nextParams.empty());
    EXPECT_LT(program.nextGameTimer, 0.0f); // the title screen comes at the next update
}

} // namespace
