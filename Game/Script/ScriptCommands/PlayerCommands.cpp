/*
 * Implements script commands that act on the player's life, flags and control state, and on the
 * oxygen, recorder and blink singletons. A command is registered under its class name, is filled
 * through Serialize, shows itself in the editor with GetItemString, and does its work in a single
 * Execute call. Commands that need the player look it up through Player::singletonPointer at that
 * moment and return COMMAND_FAILED when there is none; those that use only the other singletons
 * always finish. The action parameter holds a plain int that both selects the label and drives the
 * switch, so labels, enum and switch must agree. OnGameElementDeleted is handed on to the
 * parameters, since a parameter can refer to a game element.
 */
#include "Game/Script/ScriptCommands/PlayerCommands.h"

#include "Game/Enemy/Enemy.h"
#include "Game/Player/Oxygen.h"
#include "Game/Player/Player.h"
#include "Game/Player/PlayerBlink.h"
#include "Game/Player/PlayerParameters.h"
#include "Game/Player/Recorder.h"
#include "Game/Script/ScriptItemText.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Vector3.h"

#include <iterator>

// These static objects register the classes during static initialisation, before any script can
// ask for them. The string is typed by hand and equals the section name used in Serialize, so a
// renamed class needs both looked at.
static FactoryRegister<ScriptCommand, CommandHealPlayer> registerCommandHealPlayer("CommandHealPlayer");
static FactoryRegister<ScriptCommand, CommandInflictDamage>
    registerCommandInflictDamage("CommandInflictDamage");
static FactoryRegister<ScriptCommand, CommandControlOxygenBottle>
    registerCommandControlOxygenBottle("CommandControlOxygenBottle");
static FactoryRegister<ScriptCommand, CommandControlRecorder>
    registerCommandControlRecorder("CommandControlRecorder");
static FactoryRegister<ScriptCommand, CommandControlEyeBlink>
    registerCommandControlEyeBlink("CommandControlEyeBlink");
static FactoryRegister<ScriptCommand, CommandEnableSensing>
    registerCommandEnableSensing("CommandEnableSensing");
static FactoryRegister<ScriptCommand, CommandSenseMode> registerCommandSenseMode("CommandSenseMode");
static FactoryRegister<ScriptCommand, CommandPlayerSetRemoteControl>
    registerCommandPlayerSetRemoteControl("CommandPlayerSetRemoteControl");

namespace
{
// The label tables are indexed by the action's number, so their order must follow the enum of the
// command. A new action needs its label at the matching place.
const char* const HEAL_LABELS[] = {"set to", "increase by", "increase by percent"};
const char* const OXYGEN_LABELS[] = {"Pause", "Resume", "Set oxygen value to"};
const char* const RECORDER_LABELS[] = {"Show RecorderHud", "Hide RecorderHud", "Set necessary recording time",
                                       "Set recording"};
const char* const SENSING_LABELS[] = {"Enable Sensing",
                                      "Disable Sensing",
                                      "Enable Freecam",
                                      "Disable Freecam",
                                      "Enable Sensing and Freecam",
                                      "Disable Sensing and Freecam"};
// Shared by the sense mode and remote control commands. Index 0 is Enter, which matches the
// comparison with 0 in both Execute methods; swapping the two would make the editor show the
// opposite of what runs.
const char* const ENTER_LEAVE_LABELS[] = {"Enter", "Leave"};

// The player's run-time flag; false without a player.
bool SetPlayerFlag(int index, bool value)
{
    // The result tells whether a player was there to take the value, not what the flag holds:
    // setting a flag to false still returns true.
    Player* player = Player::singletonPointer;
    if (player == nullptr)
        return false;
    player->parameters.SetValue(index, value);
    return true;
}
} // namespace

// ---- CommandHealPlayer

CommandHealPlayer::CommandHealPlayer()
{
    // TYPE_ENUMERATION marks the int as a choice rather than a free number; the other commands
    // with a choice set it up the same way.
    action.SetInt(ACTION_SET_TO, ScriptParameter::TYPE_ENUMERATION);
    amountToHeal.SetFloat(1.0f);
}

void CommandHealPlayer::Serialize(Serializer* serializer, const char* name)
{
    // The base class writes its part inside this section and before the fields below. The other
    // Serialize methods keep the same order, and each Section is closed by its SectionEnd.
    serializer->Section("CommandHealPlayer", name);
    ScriptCommand::Serialize(serializer, name);
    serializer->Update("action", &action);
    serializer->Update("amountToHeal", &amountToHeal);
    serializer->SectionEnd();
}

String CommandHealPlayer::GetItemString() const
{
    String text = GetActiveBoxString();
    text += " Heal Player - ";
    text += ScriptItemText::ChoiceField(HEAL_LABELS, action.GetInt());
    text += " ";
    text += ScriptItemText::Field(amountToHeal);
    return text;
}

bool CommandHealPlayer::StartInPlaceEditing(int& fieldIndex, bool onlyAsk)
{
    // The last argument is the number of fields open to editing: here the action and the amount.
    return PassInPlaceEditing(fieldIndex, onlyAsk, 2);
}

String CommandHealPlayer::Validate(const Script*, int&) const
{
    // The amount is tested first, so an unset amount is reported even if the action is wrong too.
    // The number in the prefix follows the field's place in the item text: CL1 for the action, CL2
    // for the amount. errorField is not written.
    if (amountToHeal.GetType() == ScriptParameter::TYPE_NOTUSED)
        return String("CL2|invalid value");
    return ScriptItemText::Check(action, "CL1|");
}

ScriptCommand::CommandResult CommandHealPlayer::Execute()
{
    Player* player = Player::singletonPointer;
    if (player == nullptr)
        return COMMAND_FAILED;
    // All actions are turned into a target life first, and only the difference goes to Heal. With
    // a life of 80, setting to 30 calls Heal(-50), while increasing by 30 gives a target of 110
    // and calls Heal(30).
    const float life = player->currentLife;
    const float amount = amountToHeal.GetFloat();
    float target = life;
    switch (action.GetInt())
    {
    case ACTION_SET_TO:
        target = amount;
        break;
    case ACTION_INCREASE_BY:
        target = life + amount;
        break;
    case ACTION_INCREASE_BY_PERCENT:
        // The amount is a fraction of the maximum life, not of the current life and not a number
        // up to 100. With a life of 40, a maximum of 200 and an amount of 0.25 the target is 40 +
        // 50 = 90; the default amount of 1 adds a whole maximum.
        target = life + player->currentMaximumLife * amount;
        break;
    // An unknown action keeps the target at the current life, so Heal is called with 0 and the
    // command still finishes.
    default:
        break;
    }
    // A target below the life lowers it without any effect of damage.
    player->Heal(target - life);
    return COMMAND_FINISHED;
}

void CommandHealPlayer::OnGameElementDeleted(GameElement* element)
{
    action.OnGameElementDeleted(element);
    amountToHeal.OnGameElementDeleted(element);
}

// ---- CommandInflictDamage

CommandInflictDamage::CommandInflictDamage()
{
    amountOfDamage.SetFloat(1.0f);
    // A new command aims at the player, so it works without an element being picked.
    objectToDamage.SetType(ScriptParameter::TYPE_PLAYERGAMEELEMENT);
}

void CommandInflictDamage::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CommandInflictDamage", name);
    ScriptCommand::Serialize(serializer, name);
    // The keys differ from the field names. Data is stored under these keys, so bringing them in
    // line with the fields would lose the values of scripts already saved.
    serializer->Update("FadeToValue", &amountOfDamage);
    serializer->Update("ObjectToFade", &objectToDamage);
    serializer->SectionEnd();
}

String CommandInflictDamage::GetItemString() const
{
    String text = GetActiveBoxString();
    text += "Inflict damage ";
    text += ScriptItemText::Field(amountOfDamage);
    text += " on ";
    text += ScriptItemText::Field(objectToDamage, ScriptItemText::TYPE_TOOLTIP);
    return text;
}

bool CommandInflictDamage::StartInPlaceEditing(int& fieldIndex, bool onlyAsk)
{
    return PassInPlaceEditing(fieldIndex, onlyAsk, 2);
}

String CommandInflictDamage::Validate(const Script*, int&) const
{
    // dynamic_cast gives null for a null pointer as well, so a parameter of this kind without an
    // element is reported here too. Other kinds, the player among them, go on to the general
    // check.
    if (GetKind(objectToDamage) == ScriptParameter::TYPE_GAMEELEMENT &&
        dynamic_cast<GhostEntity*>(objectToDamage.GetGameElement()) == nullptr)
        return String("CL2|not a rippable");
    return ScriptItemText::Check(objectToDamage, "CL2|");
}

ScriptCommand::CommandResult CommandInflictDamage::Execute()
{
    const float damage = amountOfDamage.GetFloat();
    const int kind = GetKind(objectToDamage);
    // Only this branch can fail. An enemy target needs no player, so the lookup is kept inside it.
    if (kind == ScriptParameter::TYPE_PLAYERGAMEELEMENT)
    {
        Player* player = Player::singletonPointer;
        if (player == nullptr)
            return COMMAND_FAILED;
        player->ApplyDamage(damage, true, true);
        return COMMAND_FINISHED;
    }
    // Only a parameter that names one element has one; other kinds are left alone.
    if (kind == ScriptParameter::TYPE_GAMEELEMENT)
        if (auto* enemy = dynamic_cast<Enemy*>(objectToDamage.GetGameElement()))
            enemy->Hit(0.0f, damage, Vector3::ZERO, GhostEntity::HITTYPE_DAMAGE_ONLY, 0.0f, false);
    return COMMAND_FINISHED;
}

void CommandInflictDamage::OnGameElementDeleted(GameElement* element)
{
    amountOfDamage.OnGameElementDeleted(element);
    objectToDamage.OnGameElementDeleted(element);
}

// ---- CommandControlOxygenBottle

CommandControlOxygenBottle::CommandControlOxygenBottle()
{
    action.SetInt(ACTION_PAUSE, ScriptParameter::TYPE_ENUMERATION);
    value.SetFloat(1.0f);
}

void CommandControlOxygenBottle::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CommandControlOxygenBottle", name);
    ScriptCommand::Serialize(serializer, name);
    serializer->Update("action", &action);
    serializer->Update("value", &value);
    serializer->SectionEnd();
}

String CommandControlOxygenBottle::GetItemString() const
{
    String text = GetActiveBoxString();
    text += ScriptItemText::ChoiceField(OXYGEN_LABELS, action.GetInt());
    text += " oxygen bottle usage";
    // The value is shown only for the action that uses it, and StartInPlaceEditing opens it under
    // the same condition.
    if (action.GetInt() == ACTION_SET_VALUE)
    {
        text += "to ";
        text += ScriptItemText::Field(value);
        text += " bottles";
    }
    return text;
}

bool CommandControlOxygenBottle::StartInPlaceEditing(int& fieldIndex, bool onlyAsk)
{
    // With pause or resume only the action can be edited. The value is kept and serialized all the
    // same, so it is back when the action is switched to setting again.
    return PassInPlaceEditing(fieldIndex, onlyAsk, action.GetInt() == ACTION_SET_VALUE ? 2 : 1);
}

ScriptCommand::CommandResult CommandControlOxygenBottle::Execute()
{
    Oxygen& oxygen = Oxygen::Instance();
    switch (action.GetInt())
    {
    case ACTION_PAUSE:
        // Pause and resume only flip this switch; the bottle count is left as it is, so a resume
        // goes on from the same count.
        oxygen.active = false;
        break;
    case ACTION_RESUME:
        oxygen.active = true;
        break;
    case ACTION_SET_VALUE:
        oxygen.SetBottleCountTo(value.GetFloat());
        break;
    default:
        break;
    }
    return COMMAND_FINISHED;
}

void CommandControlOxygenBottle::OnGameElementDeleted(GameElement* element)
{
    action.OnGameElementDeleted(element);
    value.OnGameElementDeleted(element);
}

// ---- CommandControlRecorder

CommandControlRecorder::CommandControlRecorder()
{
    action.SetInt(ACTION_SHOW_HUD, ScriptParameter::TYPE_ENUMERATION);
    necessaryRecordingTime.SetFloat(0.0f);
}

void CommandControlRecorder::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CommandControlRecorder", name);
    ScriptCommand::Serialize(serializer, name);
    serializer->Update("action", &action);
    serializer->Update("recordingTime", &necessaryRecordingTime);
    serializer->SectionEnd();
}

String CommandControlRecorder::GetItemString() const
{
    String text = GetActiveBoxString();
    text += ScriptItemText::ChoiceField(RECORDER_LABELS, action.GetInt());
    if (action.GetInt() == ACTION_SET_TIME)
    {
        text += " to ";
        text += ScriptItemText::Field(necessaryRecordingTime);
    }
    return text;
}

bool CommandControlRecorder::StartInPlaceEditing(int& fieldIndex, bool onlyAsk)
{
    // The time is the second field only for ACTION_SET_TIME; this must match the condition in
    // GetItemString, or a field could be edited that is not shown.
    return PassInPlaceEditing(fieldIndex, onlyAsk, action.GetInt() == ACTION_SET_TIME ? 2 : 1);
}

String CommandControlRecorder::Validate(const Script*, int&) const
{
    // Only the action is checked; the recording time passes whatever it holds.
    return ScriptItemText::Check(action, "CL1|");
}

ScriptCommand::CommandResult CommandControlRecorder::Execute()
{
    Recorder& recorder = Recorder::Instance();
    switch (action.GetInt())
    {
    case ACTION_SHOW_HUD:
        recorder.showHud = true;
        break;
    case ACTION_HIDE_HUD:
        recorder.showHud = false;
        break;
    case ACTION_SET_TIME:
        // Sets the time only. Showing the HUD and recording are separate actions, so a script that
        // wants several of them needs one command for each.
        recorder.SetRecordingTime(necessaryRecordingTime.GetFloat());
        break;
    case ACTION_RECORD:
        recorder.Recording();
        break;
    default:
        break;
    }
    return COMMAND_FINISHED;
}

void CommandControlRecorder::OnGameElementDeleted(GameElement* element)
{
    action.OnGameElementDeleted(element);
    necessaryRecordingTime.OnGameElementDeleted(element);
}

// ---- CommandControlEyeBlink

CommandControlEyeBlink::CommandControlEyeBlink()
{
    duration.SetFloat(30.0f);
}

void CommandControlEyeBlink::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CommandControlEyeBlink", name);
    ScriptCommand::Serialize(serializer, name);
    // The stored key is T, not the field name; scripts already saved depend on it.
    serializer->Update("T", &duration);
    serializer->SectionEnd();
}

String CommandControlEyeBlink::GetItemString() const
{
    String text = GetActiveBoxString();
    text += "Disable eye blink for the next ";
    text += ScriptItemText::Field(duration);
    text += " seconds";
    return text;
}

bool CommandControlEyeBlink::StartInPlaceEditing(int& fieldIndex, bool onlyAsk)
{
    return PassInPlaceEditing(fieldIndex, onlyAsk, 1);
}

String CommandControlEyeBlink::Validate(const Script*, int&) const
{
    return ScriptItemText::Check(duration, "CL1|");
}

ScriptCommand::CommandResult CommandControlEyeBlink::Execute()
{
    // The duration, in seconds according to the item text, is handed over and the command finishes
    // at once. The script therefore goes on while blinking is still disabled.
    PlayerBlink::Instance().DisableBlinking(duration.GetFloat());
    return COMMAND_FINISHED;
}

void CommandControlEyeBlink::OnGameElementDeleted(GameElement* element)
{
    duration.OnGameElementDeleted(element);
}

// ---- CommandEnableSensing

CommandEnableSensing::CommandEnableSensing()
{
    action.SetInt(ACTION_ENABLE_SENSING, ScriptParameter::TYPE_ENUMERATION);
}

void CommandEnableSensing::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CommandEnableSensing", name);
    ScriptCommand::Serialize(serializer, name);
    serializer->Update("action", &action);
    serializer->SectionEnd();
}

String CommandEnableSensing::GetItemString() const
{
    return GetActiveBoxString() + ScriptItemText::ChoiceField(SENSING_LABELS, action.GetInt());
}

bool CommandEnableSensing::StartInPlaceEditing(int& fieldIndex, bool onlyAsk)
{
    return PassInPlaceEditing(fieldIndex, onlyAsk, 1);
}

String CommandEnableSensing::Validate(const Script*, int&) const
{
    return ScriptItemText::Check(action, "CL1|");
}

ScriptCommand::CommandResult CommandEnableSensing::Execute()
{
    // Checked once for all actions, which is why the results of SetPlayerFlag below can be
    // ignored. Without a player even an unknown action fails; with one it changes nothing and
    // finishes.
    if (Player::singletonPointer == nullptr)
        return COMMAND_FAILED;
    // Sensing and the free camera are two independent flags. An action for one leaves the other as
    // it was: after ACTION_ENABLE_BOTH, ACTION_DISABLE_SENSING still leaves the free camera
    // enabled.
    constexpr int SENSING = PlayerParameters::PARAM_SENSING_ENABLED;
    constexpr int FREE_CAMERA = PlayerParameters::PARAM_FREE_CAMERA_ENABLED;
    switch (action.GetInt())
    {
    case ACTION_ENABLE_SENSING:
        SetPlayerFlag(SENSING, true);
        break;
    case ACTION_DISABLE_SENSING:
        SetPlayerFlag(SENSING, false);
        break;
    case ACTION_ENABLE_FREECAM:
        SetPlayerFlag(FREE_CAMERA, true);
        break;
    case ACTION_DISABLE_FREECAM:
        SetPlayerFlag(FREE_CAMERA, false);
        break;
    case ACTION_ENABLE_BOTH:
        SetPlayerFlag(SENSING, true);
        SetPlayerFlag(FREE_CAMERA, true);
        break;
    case ACTION_DISABLE_BOTH:
        SetPlayerFlag(SENSING, false);
        SetPlayerFlag(FREE_CAMERA, false);
        break;
    default:
        break;
    }
    return COMMAND_FINISHED;
}

void CommandEnableSensing::OnGameElementDeleted(GameElement* element)
{
    action.OnGameElementDeleted(element);
}

// ---- CommandSenseMode

CommandSenseMode::CommandSenseMode()
{
    activateOrDeactivate.SetInt(0, ScriptParameter::TYPE_ENUMERATION);
}

void CommandSenseMode::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CommandSenseMode", name);
    ScriptCommand::Serialize(serializer, name);
    serializer->Update("activateOrDeactivate", &activateOrDeactivate);
    serializer->SectionEnd();
}

String CommandSenseMode::GetItemString() const
{
    String text = GetActiveBoxString();
    text += " ";
    text += ScriptItemText::ChoiceField(ENTER_LEAVE_LABELS, activateOrDeactivate.GetInt());
    text += " sense mode";
    return text;
}

bool CommandSenseMode::StartInPlaceEditing(int& fieldIndex, bool onlyAsk)
{
    return PassInPlaceEditing(fieldIndex, onlyAsk, 1);
}

ScriptCommand::CommandResult CommandSenseMode::Execute()
{
    // Only 0 enters; any other number leaves. The flag written is the forced aiming one, not the
    // sensing flag that CommandEnableSensing controls, so the two commands do not undo each other.
    const bool enter = activateOrDeactivate.GetInt() == 0;
    // No separate player check is needed, as SetPlayerFlag returns false exactly when there is no
    // player.
    return SetPlayerFlag(PlayerParameters::PARAM_FORCED_AIMING, enter) ? COMMAND_FINISHED : COMMAND_FAILED;
}

void CommandSenseMode::OnGameElementDeleted(GameElement* element)
{
    activateOrDeactivate.OnGameElementDeleted(element);
}

// ---- CommandPlayerSetRemoteControl

CommandPlayerSetRemoteControl::CommandPlayerSetRemoteControl()
{
    // 0 stands for Enter, so a new command takes the player into the remote state until the choice
    // is changed.
    setRemoteState.SetInt(0, ScriptParameter::TYPE_ENUMERATION);
}

void CommandPlayerSetRemoteControl::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CommandPlayerSetRemoteControl", name);
    ScriptCommand::Serialize(serializer, name);
    serializer->Update("setRemoteState", &setRemoteState);
    serializer->SectionEnd();
}

String CommandPlayerSetRemoteControl::GetItemString() const
{
    String text = GetActiveBoxString();
    text += ScriptItemText::ChoiceField(ENTER_LEAVE_LABELS, setRemoteState.GetInt());
    text += " player remote state";
    return text;
}

bool CommandPlayerSetRemoteControl::StartInPlaceEditing(int& fieldIndex, bool onlyAsk)
{
    return PassInPlaceEditing(fieldIndex, onlyAsk, 1);
}

ScriptCommand::CommandResult CommandPlayerSetRemoteControl::Execute()
{
    Player* player = Player::singletonPointer;
    if (player == nullptr)
        return COMMAND_FAILED;
    // As in CommandSenseMode, any number but 0 counts as Leave. Leaving must name a state to go on
    // with, and this is always STATE_MOVEMENT, not the state the player had before entering.
    if (setRemoteState.GetInt() == 0)
        player->EnterRemoteControlState(true);
    else
        player->LeaveRemoteControlState(PlayerStateMachine::STATE_MOVEMENT);
    return COMMAND_FINISHED;
}

void CommandPlayerSetRemoteControl::OnGameElementDeleted(GameElement* element)
{
    // A further ScriptParameter in one of these commands needs its own call here, or it will not
    // hear that its element is gone.
    setRemoteState.OnGameElementDeleted(element);
}
