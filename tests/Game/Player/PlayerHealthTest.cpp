// The player's life: damage with its rumble, hits that start the hit
// reaction, deaths during other states, the maximum life that grows with the
// notes, and the cameras registered per mode.
#include "Game/GameElements/PlayerContextItem.h"
#include "Game/Player/PlayerInventory.h"
#include "Game/Player/PlayerStateSwitchInfo.h"
#include "Game/VisualFx/VisualFxSensing.h"
#include "Library/Graphics/Camera/PerspectiveController.h"
#include "Library/Math/Math.h"
#include "tests/Game/Player/PlayerFixture.h"

#include <string>
#include <vector>

namespace
{

using State = PlayerStateMachine;

// Notes what the player tells it, in order.
class RecordingItem : public PlayerContextItem
{
public:
    // Both callbacks write into the one list, so comparing it with {"action 3", "done 3"} checks
    // which calls came, their order and the action number each was given.
    void ControlledAction(int action) override { calls.push_back("action " + std::to_string(action)); }
    void ControlledActionDone(int action) override { calls.push_back("done " + std::to_string(action)); }
    std::vector<std::string> calls;
};

// The tests set the player's fields and states directly and then call one method, so a single rule
// can be checked without playing up to it. Requests show in the state machine's nextState and
// nextSwitchInfo; currentState follows only in an Update.
class PlayerHealthTest : public PlayerTest
{
protected:
    PlayerHealthTest()
    {
        // Each strength gets a config of its own name, so the name found in an active slot tells
        // which one the damage picked.
        for (const char* name : {"damage_low", "damage_medium", "damage_high"})
        {
            RumbleConfig config;
            config.name = name;
            config.pulseSet = {{0.1f, 0.1f, 1.0f}};
            config.time = 1.0f;
            ForceFeedback::Instance().rumbleConfigs.push_back(config);
        }
        // Half life equals the maximum without notes and survives the largest damage of the rumble
        // cases: 0.5 - 0.3 leaves 0.2.
        player->currentLife = 0.5f;
    }

    // Takes the first slot that holds a config, so the answer is clear only while a single rumble
    // runs; a test that starts several has to reset them in between. Returning std::string makes
    // the comparison with a literal go by text instead of by pointer.
    std::string ActiveRumble() const
    {
        const ForceFeedback& feedback = ForceFeedback::Instance();
        for (int slot = 0; slot < ForceFeedback::MAX_ACTIVE_RUMBLES; ++slot)
            if (const RumbleConfig* config = feedback.GetActiveRumble(slot).config)
                return config->name.c_str();
        return "";
    }
};

TEST_F(PlayerHealthTest, DamageRumblesByItsStrength)
{
    // The strength is five times the damage: 0.05 gives 0.25, 0.1 gives 0.5, 0.12 gives 0.6 and
    // 0.3 gives 1.5, cut to 1. The cases at 0.1 and 0.12 sit close on either side of the step from
    // medium to high.
    const struct
    {
        float damage;
        const char* rumble;
    } cases[] = {{0.05f, "damage_low"}, {0.1f, "damage_medium"}, {0.12f, "damage_high"}, {0.3f, "damage_high"}};
    for (const auto& c : cases)
    {
        // No time passes in the loop, so without the reset the rumble of the case before could
        // still hold the first slot and be read as the new one.
        ForceFeedback::Instance().ResetRumbles();
        player->currentLife = 0.5f;
        // Any value other than 0 would do; it shows that the damage itself sets the time back.
        player->timeSinceLastDamage = 7.0f;
        EXPECT_TRUE(player->ApplyDamage(c.damage, true, true)) << c.damage;
        EXPECT_EQ(ActiveRumble(), c.rumble) << c.damage;
        EXPECT_FLOAT_EQ(player->currentLife, 0.5f - c.damage);
        EXPECT_FLOAT_EQ(player->timeSinceLastDamage, 0.0f);
    }
    // Seen after the last case, 0.3, where the limit applies.
    EXPECT_FLOAT_EQ(VisualFxSensing::Instance().damageMaxIntensity, 1.0f) << "strength min(1, 5 x damage)";
}

TEST_F(PlayerHealthTest, ADeadlyDamageKillsOnlyWithItsFlagAndNotInAContextAction)
{
    // The third argument allows the damage to kill. Without it 0.5 - 0.6 stops at 0 instead of
    // going to -0.1, and the player stays alive with no life left.
    EXPECT_TRUE(player->ApplyDamage(0.6f, false, false));
    EXPECT_FLOAT_EQ(player->currentLife, 0.0f);
    EXPECT_TRUE(player->isAlive);

    // Life is already 0 here, so even 0.1 is deadly. The call returns false in this state although
    // isAlive stays true, so the result alone does not tell whether the player died.
    player->stateMachine->currentState = State::STATE_CONTEXTACTION;
    EXPECT_FALSE(player->ApplyDamage(0.1f, false, true));
    EXPECT_TRUE(player->isAlive) << "a context action goes on at life 0";

    player->stateMachine->currentState = State::STATE_MOVEMENT;
    EXPECT_FALSE(player->ApplyDamage(0.1f, false, true));
    EXPECT_FALSE(player->isAlive);
    // Death is only requested at this point; the state is entered by a later Update.
    EXPECT_EQ(player->stateMachine->nextState, State::STATE_DEATH);
}

TEST_F(PlayerHealthTest, NoDamageWhileItIsSwitchedOffOrSymbolsAreDestroyed)
{
    // The two methods report blocked damage differently: ApplyDamage returns true, as it does for
    // damage survived, while HitPlayer returns false because no hit reaction starts.
    player->parameters.SetValue(PlayerParameters::PARAM_CAN_TAKE_DAMAGE, false);
    EXPECT_TRUE(player->ApplyDamage(0.2f, true, true));
    EXPECT_FALSE(player->HitPlayer(Player::HITTYPE_MELEE_LIGHT, Vector3::X_AXIS, 0.2f));
    // Damage is allowed again, so that in the next two calls the state alone does the blocking.
    player->parameters.SetValue(PlayerParameters::PARAM_CAN_TAKE_DAMAGE, true);
    player->stateMachine->currentState = State::STATE_DESTROY_SYMBOLS;
    EXPECT_TRUE(player->ApplyDamage(0.2f, true, true));
    EXPECT_FALSE(player->HitPlayer(Player::HITTYPE_MELEE_LIGHT, Vector3::X_AXIS, 0.2f));
    player->stateMachine->currentState = State::STATE_MOVEMENT;
    // Checked once for all four calls; any one of them getting through would leave 0.3 or less.
    EXPECT_FLOAT_EQ(player->currentLife, 0.5f);
    EXPECT_EQ(ActiveRumble(), "");
}

// A second hit is not refused while the first waits in nextState. It replaces the record, but the
// life has already been lowered by each call: 0.5 - 0.1 - 0.15 = 0.25.
TEST_F(PlayerHealthTest, OfTwoHitsInAFrameTheLaterRecordWinsAndBothDamagesCount)
{
    EXPECT_TRUE(player->HitPlayer(Player::HITTYPE_MELEE_LIGHT, Vector3::X_AXIS, 0.1f));
    EXPECT_TRUE(player->HitPlayer(Player::HITTYPE_MELEE_HEAVY, Vector3::Z_AXIS, 0.15f));
    EXPECT_FLOAT_EQ(player->currentLife, 0.25f);
    ASSERT_EQ(player->stateMachine->nextState, State::STATE_HIT);
    // The cast gives null for a record of another type, and the assertion below then ends the test
    // before the fields are read.
    const auto* record = dynamic_cast<const PlayerHitSwitchInfo*>(player->stateMachine->nextSwitchInfo);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->hitType, Player::HITTYPE_MELEE_HEAVY);
    EXPECT_EQ(record->hitDirection, Vector3::Z_AXIS);
    EXPECT_FLOAT_EQ(record->damage, 0.15f);
}

TEST_F(PlayerHealthTest, AHitInRemoteControlOnlyDamagesWithAWarning)
{
    player->stateMachine->currentState = State::STATE_REMOTECONTROL;
    // The requested state is set as well, so that the check after the hit can tell an untouched
    // request from a hit reaction.
    player->stateMachine->nextState = State::STATE_REMOTECONTROL;
    ScopedReportCapture reports;
    EXPECT_FALSE(player->HitPlayer(Player::HITTYPE_MELEE_LIGHT, Vector3::X_AXIS, 0.1f));
    EXPECT_TRUE(reports.Contains(ReportLevel::Warning, "Player was hit in remotecontrol or contextAction state\n"));
    // The false result means no reaction, not no damage: 0.5 - 0.1 is still taken off.
    EXPECT_FLOAT_EQ(player->currentLife, 0.4f);
    EXPECT_EQ(player->stateMachine->nextState, State::STATE_REMOTECONTROL) << "no hit reaction";
    // A deadly one there kills at once.
    EXPECT_FALSE(player->HitPlayer(Player::HITTYPE_MELEE_LIGHT, Vector3::X_AXIS, 0.5f));
    // Only 0.4 is left against a damage of 0.5. Unlike the hit reaction, the death request does
    // replace the remote control.
    EXPECT_FALSE(player->isAlive);
    EXPECT_EQ(player->stateMachine->nextState, State::STATE_DEATH);
}

TEST_F(PlayerHealthTest, ADeathMarkedDuringARequestedContextActionFollowsAfterIt)
{
    player->EnterContextActionState(true);
    // Setting the flag by hand marks the death without requesting the state, which leaves it to
    // Update to notice it.
    player->isAlive = false;
    EXPECT_EQ(player->stateMachine->nextState, State::STATE_CONTEXTACTION) << "no death request yet";
    // A step of zero seconds still carries out the requested state switch, so the test moves on
    // frame by frame without any timer running.
    player->Update(0.0f);
    EXPECT_EQ(player->stateMachine->currentState, State::STATE_CONTEXTACTION);
    EXPECT_EQ(player->stateMachine->nextState, State::STATE_CONTEXTACTION) << "still no death request";
    // Once the action hands over to movement the player requests the death,
    // entered next frame.
    player->LeaveContextActionState(State::STATE_MOVEMENT);
    // This one Update both enters movement and, now that the context action is over, finds the
    // player dead and requests the death.
    player->Update(0.0f);
    EXPECT_EQ(player->stateMachine->currentState, State::STATE_MOVEMENT);
    EXPECT_EQ(player->stateMachine->nextState, State::STATE_DEATH);
    player->Update(0.0f);
    EXPECT_EQ(player->stateMachine->currentState, State::STATE_DEATH);
}

TEST_F(PlayerHealthTest, HealingStopsAtTheMaximumAndSaysSoWhenTheMaximumCappedIt)
{
    // The result is true only if the sum goes past the maximum, as 0.25 + 0.5 = 0.75 does against
    // 0.5. All values are exact binary fractions, so rounding can't tip the row that lands right
    // on the maximum.
    const struct
    {
        float life;
        float amount;
        float healed;
        bool capped;
    } rows[] = {{0.25f, 0.125f, 0.375f, false},
                {0.25f, 0.25f, 0.5f, false}, // lands exactly on the maximum: nothing was cut off
                {0.25f, 0.5f, 0.5f, true},
                {0.5f, 0.125f, 0.5f, true}, // at the maximum already
                {0.5f, 0.0f, 0.5f, false}};
    for (const auto& row : rows)
    {
        // Heal changes the life, so each row sets its own start.
        player->currentMaximumLife = 0.5f;
        player->currentLife = row.life;
        EXPECT_EQ(player->Heal(row.amount), row.capped) << row.life << " + " << row.amount;
        EXPECT_FLOAT_EQ(player->currentLife, row.healed) << row.life << " + " << row.amount;
    }
    EXPECT_FALSE(player->IsWounded());
}

// The notes share out the upper half of the life evenly: three of nine add 0.5 x 3/9, which makes
// 0.667. The fade there takes 2.9 seconds.
TEST_F(PlayerHealthTest, ThreeOfTheNineNotesRaiseTheMaximumTo0667Over29Seconds)
{
    std::vector<int> notes;
    PlayerInventory::GetItemIds(PlayerInventory::ITEM_TYPE_BOOK_4_NOTE, notes);
    // Guards the indexing below and fixes the nine that the expected third is worked out from.
    ASSERT_EQ(notes.size(), 9u);
    for (int i = 0; i < 3; ++i)
        PlayerInventory::Instance().AddItem(notes[static_cast<size_t>(i)], 1, false);
    // This Update notices the new notes and starts the fade, with no time spent on it yet.
    player->Update(0.0f);
    EXPECT_FLOAT_EQ(player->currentMaximumLife, 0.5f) << "fading, not there at once";
    // 1.45 is half of 2.9, so half of the gain is there: 0.5 + 0.0833 = 0.583.
    Step(1.45f);
    EXPECT_NEAR(player->maxHealthFader.GetValue(), 0.5f + 0.5f * (1.0f / 6.0f), 1e-4f) << "half way";
    // At 2.85 seconds the fade must still be short of its end; the 0.05 below completes it.
    Step(1.4f);
    EXPECT_LT(player->maxHealthFader.GetValue(), 0.5f + 0.5f / 3.0f);
    Step(0.05f);
    // One more frame without time lets currentMaximumLife take over the fader's end value before
    // it is checked.
    Step(0.0f);
    EXPECT_NEAR(player->currentMaximumLife, 0.5f + 0.5f / 3.0f, 1e-4f);
    // Shrinking applies at once.
    PlayerInventory::Instance().Reset();
    player->Update(0.0f);
    EXPECT_FLOAT_EQ(player->currentMaximumLife, 0.5f);
}

TEST_F(PlayerHealthTest, PushingAModeWithoutACameraReportsIt)
{
    ScopedReportCapture reports;
    player->PushCamera(Player::CAMERA_SYMBOLS_RIPPED, false, 0.0f, 50);
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "camera not found\n"));
    // Drops the error of the push, so that the count below belongs to the pop alone.
    reports.Clear();
    player->PopCamera(Player::CAMERA_SYMBOLS_RIPPED, false, 0.0f);
    EXPECT_EQ(reports.Count(), 0) << "a pop goes silently";
    EXPECT_TRUE(player->IsCameraActive(Player::CAMERA_SYMBOLS_RIPPED)) << "no camera: counts as active";
}

TEST_F(PlayerHealthTest, ModeCamerasGoOnTheStackAndSteerOnlyAfterAnotherPlayerCamera)
{
    RegisterCamera(Player::CAMERA_DEFAULT);
    RegisterCamera(Player::CAMERA_COMBAT);
    Camera level;
    CameraManager::Instance().AddCamera(&level, String("LevelCam"));
    player->PushCamera(Player::CAMERA_DEFAULT, false, 0.0f, 10);
    EXPECT_TRUE(player->IsCameraActive(Player::CAMERA_DEFAULT));
    EXPECT_FALSE(player->IsCameraActive(Player::CAMERA_COMBAT));
    EXPECT_EQ(player->GetCurrentCamera(), CameraOf(Player::CAMERA_DEFAULT));
    EXPECT_TRUE(player->IsRegisteredCameraActive());

    // With the level camera active, no player camera is. The combat camera pushed next therefore
    // goes on the stack, but GetCurrentCamera keeps naming the default one.
    CameraManager::Instance().PushCameraAndSetActive(&level, false, 0.0f, 40, 360.0f);
    EXPECT_FALSE(player->IsRegisteredCameraActive());
    player->PushCamera(Player::CAMERA_COMBAT, false, 0.0f, 50);
    EXPECT_EQ(player->GetCurrentCamera(), CameraOf(Player::CAMERA_DEFAULT)) << "a level camera was active";
    player->PopCamera(Player::CAMERA_COMBAT, false, 0.0f);
    // The level camera is a local object, so it has to leave both the stack and the manager before
    // the test ends, or a pointer to it could outlive it.
    CameraManager::Instance().PopCamera(&level, false, 0.0f, 360.0f);
    CameraManager::Instance().RemoveCamera(&level);
}

TEST_F(PlayerHealthTest, ARattledDoorTurnsThePlayerFirstThenCallsTheItemAtOneSecondLeftAndAtTheEnd)
{
    // The player keeps a bare pointer to the item until the action ends, so the item has to live
    // at least that long.
    RecordingItem door;
    player->SetPosition(Vector3::ZERO);
    const Vector3 ahead(0.0f, 1.0f, 5.0f);
    // From the origin the target lies straight along z, so the angle to turn to is 0 and the
    // angles forced below are the player's error in degrees.
    ASSERT_TRUE(player->DoContextAction(Player::CONTROLLED_RATTLE_DOOR, ahead, &door));
    EXPECT_FLOAT_EQ(player->controlledActionTimer, 1.4f);
    // This is the time left at which the item is called, not the time passed: the call comes 0.4
    // seconds after the timer starts to run.
    EXPECT_FLOAT_EQ(player->controlledActionEndedTime, 1.0f);
    EXPECT_EQ(player->controlledAction, Player::CONTROLLED_RATTLE_DOOR);
    EXPECT_EQ(player->contextControlItem, &door);
    EXPECT_EQ(player->stateMachine->nextState, State::STATE_CONTEXTACTION);
    EXPECT_TRUE(player->IsInControlledAction());
    // A second one while it runs is refused and changes nothing.
    RecordingItem other;
    EXPECT_FALSE(player->DoContextAction(Player::CONTROLLED_OPEN_DOOR, Vector3(9, 0, 0), &other));
    EXPECT_EQ(player->controlledAction, Player::CONTROLLED_RATTLE_DOOR);
    EXPECT_EQ(player->contextControlItem, &door);
    EXPECT_EQ(player->controlledActionTarget, ahead);

    // Sixteen degrees off the target the timers wait and the player turns to it.
    player->ForceAngleY(16.0f * Math::DEG_TO_RAD);
    // The 0.3 seconds are not counted, since the limit for running lies between the 14 and 16
    // degrees tried here.
    player->Update(0.3f);
    EXPECT_FLOAT_EQ(player->controlledActionTimer, 1.4f);
    EXPECT_NEAR(player->GetTargetAngleY(), 0.0f, 1e-5f);
    // Fourteen degrees off they run.
    player->ForceAngleY(-14.0f * Math::DEG_TO_RAD);
    // The other side is tried this time, so the limit holds for the size of the angle. From here
    // the timer goes 1.4, 1.1, 0.8, 0.5, 0.2 and -0.1.
    player->Update(0.3f);
    EXPECT_NEAR(player->controlledActionTimer, 1.1f, 1e-5f);
    EXPECT_TRUE(door.calls.empty()) << "one second left is not yet crossed";
    player->Update(0.3f);
    // The step from 1.1 to 0.8 crosses the 1.0 mark. The two steps after it stay below the mark
    // and must not call the item again.
    EXPECT_EQ(door.calls, std::vector<std::string>{"action 3"});
    player->Update(0.3f);
    player->Update(0.3f);
    EXPECT_EQ(door.calls.size(), 1u);
    EXPECT_TRUE(player->IsInControlledAction());
    player->Update(0.3f);
    // The extra parentheses keep the macro from taking the comma inside the braces as one between
    // its arguments.
    EXPECT_EQ(door.calls, (std::vector<std::string>{"action 3", "done 3"}));
    EXPECT_TRUE(player->controlledActionEndedSent);
    EXPECT_EQ(player->controlledAction, Player::CONTROLLED_NOT_ACTIVE);
    EXPECT_EQ(player->contextControlItem, nullptr);
    EXPECT_EQ(player->stateMachine->nextState, State::STATE_MOVEMENT);
    EXPECT_FALSE(player->IsInControlledAction());
    EXPECT_TRUE(other.calls.empty());
}

// Each enter puts its flag on a stack and each leave takes one off. Leaving the inner entry,
// false, requests the context action again with the outer one's true; the state passed to a leave
// counts only when the last entry goes.
TEST_F(PlayerHealthTest, ContextActionsStackAndEachLeaveHandsTheNextTopItsOwnFlag)
{
    player->EnterContextActionState(true);
    player->EnterContextActionState(false);
    const auto* record = dynamic_cast<const PlayerContextActionSwitchInfo*>(player->stateMachine->nextSwitchInfo);
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(record->enableUpdate);
    player->LeaveContextActionState(State::STATE_AIMING);
    EXPECT_EQ(player->stateMachine->nextState, State::STATE_CONTEXTACTION) << "one entry is still open";
    // Read anew, because the leave has put a new request in place and the earlier pointer may no
    // longer be valid.
    record = dynamic_cast<const PlayerContextActionSwitchInfo*>(player->stateMachine->nextSwitchInfo);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->enableUpdate);
    player->LeaveContextActionState(State::STATE_AIMING);
    EXPECT_EQ(player->stateMachine->nextState, State::STATE_AIMING);
    EXPECT_EQ(player->stateMachine->nextSwitchInfo, nullptr);

    // The other requests carry their records.
    player->EnterRemoteControlState(true);
    EXPECT_EQ(player->stateMachine->nextState, State::STATE_REMOTECONTROL);
    const auto* remote = dynamic_cast<const PlayerRemoteControlSwitchInfo*>(player->stateMachine->nextSwitchInfo);
    ASSERT_NE(remote, nullptr);
    EXPECT_TRUE(remote->playIdle);
    EXPECT_TRUE(player->IsInControlledAction()) << "remote control is requested";
    player->LeaveRemoteControlState(State::STATE_MELEE);
    EXPECT_EQ(player->stateMachine->nextState, State::STATE_MELEE);
    // The request for remote control was enough to count as a controlled action, and replacing it
    // is enough to end that.
    EXPECT_FALSE(player->IsInControlledAction());
    player->EnterWindAffectionState();
    EXPECT_EQ(player->stateMachine->nextState, State::STATE_WIND_AFFECTION);
    player->LeaveWindAffectionState(State::STATE_HIT);
    EXPECT_EQ(player->stateMachine->nextState, State::STATE_HIT);
    player->EnterGrabbedByEnemyState(nullptr, true);
    EXPECT_EQ(player->stateMachine->nextState, State::STATE_GRABBED_BY_ENEMY);
    const auto* grab = dynamic_cast<const PlayerGrabbedByEnemySwitchInfo*>(player->stateMachine->nextSwitchInfo);
    ASSERT_NE(grab, nullptr);
    EXPECT_TRUE(grab->tutorialMode);
    player->LeaveGrabbedByEnemyState(State::STATE_DESTROY_SYMBOLS);
    EXPECT_EQ(player->stateMachine->nextState, State::STATE_DESTROY_SYMBOLS);
}

TEST_F(PlayerHealthTest, AKillCarriesItsAnimationFlagAndACheckRequestsDeathOutsideAContextAction)
{
    player->KillPlayer(false);
    ASSERT_EQ(player->stateMachine->nextState, State::STATE_DEATH);
    const auto* record = dynamic_cast<const PlayerDeathStateSwitchInfo*>(player->stateMachine->nextSwitchInfo);
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(record->playDeathAnimation);
    // Takes the death request back, so that the checks below start from a known nextState.
    player->stateMachine->SetState(State::STATE_MOVEMENT, nullptr);

    // KillPlayer has requested the death but not cleared isAlive, and CheckDeath goes by that
    // flag.
    EXPECT_FALSE(player->CheckDeath()) << "alive";
    EXPECT_EQ(player->stateMachine->nextState, State::STATE_MOVEMENT);
    player->isAlive = false;
    player->stateMachine->currentState = State::STATE_CONTEXTACTION;
    // The result says that the player is dead, not that the death was requested: in a context
    // action it is true while nextState stays as it was.
    EXPECT_TRUE(player->CheckDeath());
    EXPECT_EQ(player->stateMachine->nextState, State::STATE_MOVEMENT) << "no death during a context action";
    player->stateMachine->currentState = State::STATE_HIT;
    EXPECT_TRUE(player->CheckDeath());
    EXPECT_EQ(player->stateMachine->nextState, State::STATE_DEATH);
    player->stateMachine->currentState = State::STATE_MOVEMENT;
    player->isAlive = true;
}

TEST_F(PlayerHealthTest, TheSensingStatesAndTheAlwaysShownSymbolsCountAsSensing)
{
    const struct
    {
        State::State state;
        bool sensing;
    } rows[] = {{State::STATE_GRABBED_ENEMY, true}, {State::STATE_DESTROY_SYMBOLS, true},
                {State::STATE_AIMING, true},        {State::STATE_MOVEMENT, false},
                {State::STATE_MELEE, false},        {State::STATE_GRABBED_BY_ENEMY, false}};
    for (const auto& row : rows)
    {
        player->stateMachine->currentState = row.state;
        EXPECT_EQ(player->IsSensing(), row.sensing) << row.state;
    }
    // The last row left a state that does not count as sensing, so the parameter alone makes the
    // difference here.
    player->parameters.SetValue(PlayerParameters::PARAM_SHOW_RIP_SYMBOLS_ALWAYS, true);
    EXPECT_TRUE(player->IsSensing()) << "in melee with the symbols always shown";
    player->stateMachine->currentState = State::STATE_MOVEMENT;
}

TEST_F(PlayerHealthTest, TheSensingCamerasFieldOfViewAtRegistrationComesBackOnReset)
{
    // The two cameras get different fields of view, so a value taken from the wrong one would
    // show.
    PerspectiveController sensingView(0.9f, 1.5f, 0.1f, 500.0f);
    PerspectiveController defaultView(1.2f, 1.5f, 0.1f, 500.0f);
    // The controllers have to be in place before the cameras are registered, because registering
    // the sensing camera is what stores its field of view.
    CameraOf(Player::CAMERA_SENSING)->SetProjectionController(&sensingView);
    CameraOf(Player::CAMERA_DEFAULT)->SetProjectionController(&defaultView);
    RegisterCamera(Player::CAMERA_DEFAULT);
    RegisterCamera(Player::CAMERA_SENSING);
    EXPECT_FLOAT_EQ(player->originalSensingFov, 0.9f) << "the sensing camera's, not another mode's";
    // Both views are changed, to show that the reset restores the sensing camera and leaves the
    // default one at 0.7.
    sensingView.setFov = 0.4f;
    defaultView.setFov = 0.7f;
    player->ResetSensingFov();
    EXPECT_FLOAT_EQ(sensingView.setFov, 0.9f);
    EXPECT_FLOAT_EQ(defaultView.setFov, 0.7f);
    EXPECT_EQ(player->GetCameraForMode(Player::CAMERA_SENSING), CameraOf(Player::CAMERA_SENSING));
    EXPECT_TRUE(player->IsRegisteredCamera(CameraOf(Player::CAMERA_SENSING)));
    EXPECT_FALSE(player->IsRegisteredCamera(CameraOf(Player::CAMERA_FREE)));
    // A mode past the last one registers nothing (nor writes past the table).
    player->SetCameraForMode(CameraOf(Player::CAMERA_FREE), Player::CAMERA_COUNT);
    EXPECT_FALSE(player->IsRegisteredCamera(CameraOf(Player::CAMERA_FREE)));
    EXPECT_EQ(player->GetCameraForMode(Player::CAMERA_COUNT), nullptr);
    EXPECT_FLOAT_EQ(player->originalSensingFov, 0.9f);
    // The controllers are locals of this test while the cameras belong to the fixture, so they are
    // detached before they are destroyed.
    CameraOf(Player::CAMERA_SENSING)->SetProjectionController(nullptr);
    CameraOf(Player::CAMERA_DEFAULT)->SetProjectionController(nullptr);
}

} // namespace
