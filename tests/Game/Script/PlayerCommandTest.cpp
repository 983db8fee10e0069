// The player commands: healing and damage, the oxygen supply, the recorder,
// blinking, sensing and the free camera, the sense mode and remote control.
#include "Game/GameElements/PlayerPosition.h"
#include "Game/GameElements/Triggers/TriggerElement.h"
#include "Game/Player/Oxygen.h"
#include "Game/Player/PlayerBlink.h"
#include "Game/Player/PlayerInventory.h"
#include "Game/Player/PlayerParameters.h"
#include "Game/Player/Recorder.h"
#include "Game/Player/States/PlayerBaseState.h"
#include "Game/Script/ScriptCommands/CommandSnapPlayerToPlayerPosition.h"
#include "Game/Script/ScriptCommands/PlayerCommands.h"
#include "Game/VisualFx/VisualFxSensing.h"
#include "tests/Game/Enemy/EnemyWorldFixture.h"
#include "tests/Game/Script/ScriptCommandFixtures.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

// Runs the command as the owner's script would.
ScriptCommand::CommandResult ScriptCommandTestRun(ScriptCommand& command, GameElement* owner)
{
    // The owner has to be active for the whole of Execute, since a parameter meaning "this
    // element" is resolved through it. The result is kept in a variable because the pop must come
    // before the return.
    Script::PushActive(nullptr, owner);
    const ScriptCommand::CommandResult result = command.Execute();
    Script::PopActive();
    return result;
}

// The commands act on the player and on several singletons that outlive a single test, so the
// fixture sets a known life beforehand and puts back the values the commands change.
class PlayerCommandTest : public EnemyWorld::EnemyWorldTest
{
protected:
    PlayerCommandTest()
    {
        inventory.Reset();
        // A life of 0.8 out of 1.0 leaves room in both directions, for healing as well as for
        // damage.
        player->currentMaximumLife = 1.0f;
        player->currentLife = 0.8f;
    }
    ~PlayerCommandTest() override
    {
        // These objects are shared by the whole test program; without the reset, a supply left
        // running or a changed recording time would leak into the next test. This body runs before
        // the base fixture is taken down.
        inventory.Reset();
        Oxygen::Instance().active = false;
        Oxygen::Instance().currentBottleFillPercentage = 1.0f;
        Recorder::Instance().showHud = false;
        Recorder::Instance().recordingTimeNecessary = 3.0f;
        VisualFxSensing::Instance().damageMaxIntensity = 0.0f;
    }

    // Bound before the constructor body runs, which is why that body can already use it.
    PlayerInventory& inventory = PlayerInventory::Instance();
};

TEST_F(PlayerCommandTest, HealSetsOrRaisesTheLifeWithoutDamageEffects)
{
    struct Case
    {
        // The amount is read according to the action; life and maximum are the state before the
        // run, and healed is the life expected after it.
        int action;
        float amount, life, maximum, healed;
    };
    // The percentage is a fraction of the maximum, not of the present life: 0.3 + 0.5 * 0.8 = 0.7.
    // The plain increase gives 0.5 + 0.1 = 0.6, and 0.8 + 1.0 is held at the maximum of 1.0. The
    // last row uses an unknown action, which finishes and leaves 0.3.
    const Case cases[] = {
        {CommandHealPlayer::ACTION_SET_TO, 0.2f, 0.8f, 1.0f, 0.2f},              // lowered, no damage
        {CommandHealPlayer::ACTION_INCREASE_BY, 1.0f, 0.8f, 1.0f, 1.0f},         // capped
        {CommandHealPlayer::ACTION_INCREASE_BY, 0.1f, 0.5f, 1.0f, 0.6f},         // added to the life
        {CommandHealPlayer::ACTION_INCREASE_BY_PERCENT, 0.5f, 0.3f, 0.8f, 0.7f}, // a share of the maximum
        {7, 0.5f, 0.3f, 0.8f, 0.3f},
    };
    for (const Case& c : cases)
    {
        player->currentLife = c.life;
        player->currentMaximumLife = c.maximum;
        // 5.0 serves as a marker: it has to be unchanged afterwards, even in the row that lowers
        // the life. The intensity is cleared for the same reason.
        player->timeSinceLastDamage = 5.0f;
        VisualFxSensing::Instance().damageMaxIntensity = 0.0f;
        CommandHealPlayer heal;
        heal.action.SetInt(c.action, ScriptParameter::TYPE_ENUMERATION);
        heal.amountToHeal.SetFloat(c.amount);
        EXPECT_EQ(heal.Execute(), ScriptCommand::COMMAND_FINISHED);
        EXPECT_FLOAT_EQ(player->currentLife, c.healed) << "action " << c.action;
        EXPECT_FLOAT_EQ(player->timeSinceLastDamage, 5.0f) << "no damage taken";
        EXPECT_FLOAT_EQ(VisualFxSensing::Instance().damageMaxIntensity, 0.0f) << "no damage effect";
        EXPECT_TRUE(player->isAlive);
    }
    // An amount without a usable type is caught by Validate, before the script runs.
    CommandHealPlayer unset;
    unset.amountToHeal.SetType(ScriptParameter::TYPE_NOTUSED);
    int field = 0;
    EXPECT_EQ(unset.Validate(nullptr, field), String("CL2|invalid value"));
}

TEST_F(PlayerCommandTest, DamageOnThePlayerShowsItAndMayKillAndOnAnEnemyHitsItsLife)
{
    // No target is chosen, and the damage then goes to the player: 0.8 - 0.3 = 0.5.
    CommandInflictDamage damage;
    damage.amountOfDamage.SetFloat(0.3f);
    EXPECT_EQ(damage.Execute(), ScriptCommand::COMMAND_FINISHED);
    EXPECT_FLOAT_EQ(player->currentLife, 0.5f);
    EXPECT_FLOAT_EQ(VisualFxSensing::Instance().damageMaxIntensity, 1.0f) << "the damage effect shows";
    EXPECT_TRUE(player->isAlive);

    // 0.5 - 0.9 would be below zero, so the life is held at 0 and the player dies.
    damage.amountOfDamage.SetFloat(0.9f);
    EXPECT_EQ(damage.Execute(), ScriptCommand::COMMAND_FINISHED);
    EXPECT_FLOAT_EQ(player->currentLife, 0.0f);
    EXPECT_FALSE(player->isAlive) << "more than the life kills";
    // Death is only requested here: the state machine has not been updated, so the state is seen
    // in nextState.
    EXPECT_EQ(player->stateMachine->nextState, PlayerStateMachine::STATE_DEATH);

    Enemy* enemy = AddEnemy(Vector3(0, 0, 4));
    // A life of 2.0 instead of the enemy's own value makes the result exact: 2.0 - 0.5 = 1.5. That
    // 1.5 is then the reference for the steps below, none of which may lower it.
    enemy->maxLife = 2.0f;
    enemy->currentLife = 2.0f;
    damage.amountOfDamage.SetFloat(0.5f);
    damage.objectToDamage.SetGameElement(enemy);
    EXPECT_EQ(damage.Execute(), ScriptCommand::COMMAND_FINISHED);
    EXPECT_FLOAT_EQ(enemy->currentLife, 1.5f) << "life damage only";

    // Any other element, or a kind that names no single element, is left alone.
    ScriptTest::StateElement other("Crate");
    damage.objectToDamage.SetGameElement(&other);
    EXPECT_EQ(damage.Execute(), ScriptCommand::COMMAND_FINISHED);
    int field = 0;
    // Validate objects to the crate although Execute finishes quietly, so a wrong target is
    // noticed only through validation.
    EXPECT_EQ(damage.Validate(nullptr, field), String("CL2|not a rippable"));
    // A list does not count as a single element, even when it holds just one enemy.
    damage.objectToDamage.SetGameElements({enemy});
    EXPECT_EQ(damage.Execute(), ScriptCommand::COMMAND_FINISHED);
    EXPECT_FLOAT_EQ(enemy->currentLife, 1.5f);
    // The owner is itself an enemy here and still takes no damage: this command does not resolve
    // "this element" to the owner.
    damage.objectToDamage.SetType(ScriptParameter::TYPE_THISGAMEELEMENT);
    EXPECT_EQ(ScriptCommandTestRun(damage, enemy), ScriptCommand::COMMAND_FINISHED);
    EXPECT_FLOAT_EQ(enemy->currentLife, 1.5f);
}

TEST_F(PlayerCommandTest, OxygenPausesResumesAndSetsBottles)
{
    Oxygen& oxygen = Oxygen::Instance();
    CommandControlOxygenBottle command;
    // Resuming and pausing switch the active flag and leave the number of bottles alone.
    command.action.SetInt(CommandControlOxygenBottle::ACTION_RESUME, ScriptParameter::TYPE_ENUMERATION);
    EXPECT_EQ(command.Execute(), ScriptCommand::COMMAND_FINISHED);
    EXPECT_TRUE(oxygen.active);
    command.action.SetInt(CommandControlOxygenBottle::ACTION_PAUSE, ScriptParameter::TYPE_ENUMERATION);
    command.Execute();
    EXPECT_FALSE(oxygen.active);
    EXPECT_EQ(oxygen.GetNumberofBottles(), 0) << "pausing sets no bottles";

    // An unknown choice neither resumes nor sets the value.
    command.action.SetInt(3, ScriptParameter::TYPE_ENUMERATION);
    // A value that would give bottles if it were applied, so the zero below proves that it was
    // ignored.
    command.value.SetFloat(2.0f);
    EXPECT_EQ(command.Execute(), ScriptCommand::COMMAND_FINISHED);
    EXPECT_FALSE(oxygen.active);
    EXPECT_EQ(oxygen.GetNumberofBottles(), 0);

    struct Case
    {
        float value;
        int bottles;
        float fill;
    };
    // The value counts bottles, the last of which may be partly full. The number is rounded up and
    // the fraction becomes the fill of the current one: 2.5 is three bottles with the current one
    // half full. Zero gives no bottle and no fill.
    const Case cases[] = {{0.3f, 1, 0.3f}, {2.5f, 3, 0.5f}, {0.0f, 0, 0.0f}};
    command.action.SetInt(CommandControlOxygenBottle::ACTION_SET_VALUE, ScriptParameter::TYPE_ENUMERATION);
    // The cases run on the same supply without a reset, so each value must replace the one before.
    // If 2.5 were added to 0.3, the fill would be 0.8 and not 0.5.
    for (const Case& c : cases)
    {
        command.value.SetFloat(c.value);
        EXPECT_EQ(command.Execute(), ScriptCommand::COMMAND_FINISHED);
        EXPECT_EQ(oxygen.GetNumberofBottles(), c.bottles) << c.value;
        // Splitting off the fraction may round, hence the small tolerance.
        EXPECT_NEAR(oxygen.currentBottleFillPercentage, c.fill, 1e-6f) << c.value;
    }
}

TEST_F(PlayerCommandTest, RecorderAndBlinkTakeTheirOrders)
{
    Recorder& recorder = Recorder::Instance();
    CommandControlRecorder command;
    // Without a chosen action the command shows the display.
    command.Execute();
    EXPECT_TRUE(recorder.showHud);
    command.action.SetInt(CommandControlRecorder::ACTION_HIDE_HUD, ScriptParameter::TYPE_ENUMERATION);
    command.Execute();
    EXPECT_FALSE(recorder.showHud);
    command.action.SetInt(CommandControlRecorder::ACTION_SET_TIME, ScriptParameter::TYPE_ENUMERATION);
    command.necessaryRecordingTime.SetFloat(4.5f);
    EXPECT_EQ(command.Execute(), ScriptCommand::COMMAND_FINISHED);
    EXPECT_FLOAT_EQ(recorder.recordingTimeNecessary, 4.5f);
    EXPECT_FALSE(recorder.recording) << "setting the time does not record";

    // An unknown choice leaves the recorder as it is.
    recorder.showHud = true;
    command.action.SetInt(4, ScriptParameter::TYPE_ENUMERATION);
    // Differs from the 4.5 set before, so a time taken over by the unknown action would be seen.
    command.necessaryRecordingTime.SetFloat(8.25f);
    EXPECT_EQ(command.Execute(), ScriptCommand::COMMAND_FINISHED);
    EXPECT_TRUE(recorder.showHud);
    EXPECT_FLOAT_EQ(recorder.recordingTimeNecessary, 4.5f);
    EXPECT_FALSE(recorder.recording);

    // The command still carries 8.25, but recording does not read it: the necessary time stays at
    // 4.5.
    command.action.SetInt(CommandControlRecorder::ACTION_RECORD, ScriptParameter::TYPE_ENUMERATION);
    EXPECT_EQ(command.Execute(), ScriptCommand::COMMAND_FINISHED);
    EXPECT_TRUE(recorder.recording);
    EXPECT_EQ(recorder.currentStage, Recorder::STAGE_START) << "the player holds the recorder up";
    EXPECT_TRUE(recorder.showHud);
    EXPECT_FLOAT_EQ(recorder.recordingTimeNecessary, 4.5f);
    // The recorder is shared, and the fixture puts back only its display and time. The recording
    // and its stages have to be ended here, or later tests would begin in the middle of a
    // recording.
    recorder.Exit();
    recorder.recording = false;
    recorder.currentStage = Recorder::STAGE_IDLE;
    recorder.requestedStage = Recorder::STAGE_IDLE;

    PlayerBlink& blink = PlayerBlink::Instance();
    // The next blink is due at 11, so moving it to 40 is a real delay, counted from the present
    // time of 10 and not from the blink that was due.
    blink.totalTime = 10.0f;
    blink.nextBlinkTime = 11.0f;
    CommandControlEyeBlink eyes;
    EXPECT_EQ(eyes.Execute(), ScriptCommand::COMMAND_FINISHED);
    EXPECT_FLOAT_EQ(blink.nextBlinkTime, 40.0f) << "30 s from now";
    eyes.duration.SetFloat(45.5f);
    eyes.Execute();
    EXPECT_FLOAT_EQ(blink.nextBlinkTime, 55.5f) << "the duration is read";
    eyes.duration.SetFloat(0.0f);
    // The clock is moved on to 60, so that a duration of 0 taken literally would give 60. The
    // unchanged 55.5 shows that nothing was written.
    blink.totalTime = 60.0f;
    eyes.Execute();
    EXPECT_FLOAT_EQ(blink.nextBlinkTime, 55.5f) << "0 does nothing";
    // The fixture does not restore these two values, so they are cleared here.
    blink.totalTime = 0.0f;
    blink.nextBlinkTime = 0.0f;
}

TEST_F(PlayerCommandTest, SensingFreeCameraAndSenseModeSetThePlayersFlags)
{
    auto flag = [this](int index) { return player->parameters.GetBool(index); };
    // Each choice from both flags off and from both on: sensing, then the free camera.
    const struct
    {
        // Both starting points are needed. From off alone, an action that wrongly clears the other
        // flag would go unnoticed; from on alone, one that wrongly sets it would. Disabling
        // sensing, for example, must keep the free camera on if it was on. Action 6 is unknown and
        // keeps both flags.
        int action;
        bool fromOff[2], fromOn[2];
    } cases[] = {
        {CommandEnableSensing::ACTION_ENABLE_SENSING, {true, false}, {true, true}},
        {CommandEnableSensing::ACTION_DISABLE_SENSING, {false, false}, {false, true}},
        {CommandEnableSensing::ACTION_ENABLE_FREECAM, {false, true}, {true, true}},
        {CommandEnableSensing::ACTION_DISABLE_FREECAM, {false, false}, {true, false}},
        {CommandEnableSensing::ACTION_ENABLE_BOTH, {true, true}, {true, true}},
        {CommandEnableSensing::ACTION_DISABLE_BOTH, {false, false}, {false, false}},
        {6, {false, false}, {true, true}},
    };
    for (const auto& c : cases)
        for (const bool on : {false, true})
        {
            player->parameters.SetValue(PlayerParameters::PARAM_SENSING_ENABLED, on);
            player->parameters.SetValue(PlayerParameters::PARAM_FREE_CAMERA_ENABLED, on);
            CommandEnableSensing sensing;
            sensing.action.SetInt(c.action, ScriptParameter::TYPE_ENUMERATION);
            EXPECT_EQ(sensing.Execute(), ScriptCommand::COMMAND_FINISHED);
            const bool* expected = on ? c.fromOn : c.fromOff;
            EXPECT_EQ(flag(PlayerParameters::PARAM_SENSING_ENABLED), expected[0])
                << c.action << " from " << on;
            EXPECT_EQ(flag(PlayerParameters::PARAM_FREE_CAMERA_ENABLED), expected[1])
                << c.action << " from " << on;
        }

    // Without a chosen value the command switches forced aiming on.
    CommandSenseMode mode;
    EXPECT_EQ(mode.Execute(), ScriptCommand::COMMAND_FINISHED);
    EXPECT_TRUE(flag(PlayerParameters::PARAM_FORCED_AIMING));
    // An unknown value switches the mode off here, whereas CommandEnableSensing ignores an unknown
    // action.
    mode.activateOrDeactivate.SetInt(3, ScriptParameter::TYPE_ENUMERATION);
    mode.Execute();
    EXPECT_FALSE(flag(PlayerParameters::PARAM_FORCED_AIMING)) << "any other value leaves";
}

TEST_F(PlayerCommandTest, RemoteControlIsAskedOfThePlayersStateMachine)
{
    // Without a chosen value the command asks for remote control. Only nextState is checked, as
    // the state machine is not updated in between.
    CommandPlayerSetRemoteControl command;
    EXPECT_EQ(command.Execute(), ScriptCommand::COMMAND_FINISHED);
    EXPECT_EQ(player->stateMachine->nextState, PlayerStateMachine::STATE_REMOTECONTROL);
    command.setRemoteState.SetInt(1, ScriptParameter::TYPE_ENUMERATION);
    command.Execute();
    EXPECT_EQ(player->stateMachine->nextState, PlayerStateMachine::STATE_MOVEMENT);
    // Asks for remote control again, so that the change to movement made by the unknown value 4
    // can be seen. If this step failed, the last check would pass without proving anything, hence
    // the assertion.
    command.setRemoteState.SetInt(0, ScriptParameter::TYPE_ENUMERATION);
    command.Execute();
    ASSERT_EQ(player->stateMachine->nextState, PlayerStateMachine::STATE_REMOTECONTROL);
    command.setRemoteState.SetInt(4, ScriptParameter::TYPE_ENUMERATION);
    EXPECT_EQ(command.Execute(), ScriptCommand::COMMAND_FINISHED);
    EXPECT_EQ(player->stateMachine->nextState, PlayerStateMachine::STATE_MOVEMENT)
        << "any other value leaves";
}

TEST_F(PlayerCommandTest, ASnapToATriggerFailsAndTheScriptGoesOn)
{
    PlayerBaseState::playerControls.movementData.referenceCamera = nullptr;
    player->SetPosition(Vector3(1, 0, 1));
    TriggerElement trigger;
    trigger.SetName("Gate");
    trigger.SetPosition(Vector3(9, 0, 9));
    // The journal is shared between tests, so older entries must go before its contents are
    // compared as a whole.
    ScriptTest::Journal::Clear();
    Script script;
    auto* snap = new CommandSnapPlayerToPlayerPosition();
    snap->snapToPlayerPosition.SetGameElement(&trigger);
    script.AddCommand(snap);
    // Stands behind the failing snap and writes "exec 7" to the journal, which shows whether the
    // script got past the failure.
    script.AddCommand(new ScriptTest::TestCommand(7, ScriptCommand::COMMAND_FINISHED));
    ScriptTest::StateElement owner("Owner");
    script.Execute(&owner);
    EXPECT_EQ(ScriptTest::Journal::entries, std::vector<std::string>{"exec 7"}) << "the next command runs";
    EXPECT_EQ(player->GetPosition(), Vector3(1, 0, 1));
    // Run directly, the command gives the result that the script run does not pass on.
    EXPECT_EQ(snap->Execute(), ScriptCommand::COMMAND_FAILED);
    int field = 0;
    EXPECT_EQ(snap->Validate(nullptr, field), String("CL1|'Gate' is not a PlayerPosition"));

    PlayerPosition spot;
    spot.SetPosition(Vector3(4, 0, -2));
    // The same command succeeds once its target is of the right class, and the player takes over
    // the position of the spot.
    snap->snapToPlayerPosition.SetGameElement(&spot);
    EXPECT_EQ(snap->Execute(), ScriptCommand::COMMAND_FINISHED);
    EXPECT_EQ(player->GetPosition(), Vector3(4, 0, -2));
    EXPECT_EQ(snap->Validate(nullptr, field), String());
    // A missing target and one of the wrong class both fail when run, but Validate words them
    // differently, so the cause can be told apart.
    snap->snapToPlayerPosition.SetGameElement(nullptr);
    EXPECT_EQ(snap->Validate(nullptr, field), String("CL1|You need to select a PlayerPosition"));
    EXPECT_EQ(snap->Execute(), ScriptCommand::COMMAND_FAILED);
    ScriptTest::Journal::Clear();
    // This static pointer must not keep the address of spot, which is a local and ends with this
    // test.
    PlayerPosition::recentlySwitchedToPlayerPosition = nullptr;
}

// Commands that need the player fail without one and change nothing.
TEST(PlayerCommandsWithoutPlayer, FailOrFinishUnchanged)
{
    // No fixture is used here, so this relies on earlier tests having cleared the global pointer.
    // If a player were left, the commands would act on it and the checks below would mean nothing.
    ASSERT_EQ(Player::singletonPointer, nullptr);
    CommandHealPlayer heal;
    CommandInflictDamage damage;
    CommandEnableSensing sensing;
    CommandSenseMode mode;
    CommandPlayerSetRemoteControl remote;
    // The commands keep their defaults; that matters for the damage, whose default target is the
    // player. The list names its element type because pointers to five different classes give no
    // common type to deduce.
    for (ScriptCommand* command :
         std::initializer_list<ScriptCommand*>{&heal, &damage, &sensing, &mode, &remote})
        EXPECT_EQ(command->Execute(), ScriptCommand::COMMAND_FAILED) << command->GetClassName();
}

} // namespace
