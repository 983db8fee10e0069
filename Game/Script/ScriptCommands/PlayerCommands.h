/*
 * Declares eight commands that share one shape. Their settings sit in public ScriptParameter
 * fields, Serialize moves those settings to or from the data, GetItemString puts them into the
 * line of text for the script list, and Execute reports a CommandResult. No class adds a member
 * beyond these parameters, so each Copy can lean on the implicit copy constructor. IsFinished is
 * not overridden by any of them.
 */
#pragma once
// Script commands that act on the player: health and damage, the oxygen
// supply, the recorder, blinking, the sensing view and the free camera, the
// forced sense mode and remote control. None waits. (The inventory command
// and the snap to a player position have files of their own.)

#include "Game/Script/ScriptCommand.h"
#include "Library/GameElements/ScriptParameter.h"

// action decides how the single number in amountToHeal is to be taken, so the two belong together:
// the same 25 can be a new value, an addition or a percentage.
class CommandHealPlayer : public ScriptCommand
{
public:
    // The choice is kept in a ScriptParameter, not in a variable of this type, so the compiler
    // cannot check that a stored number is one of these three.
    enum Action
    {
        ACTION_SET_TO = 0,
        ACTION_INCREASE_BY = 1,
        ACTION_INCREASE_BY_PERCENT = 2,
    };

    CommandHealPlayer();

    const char* GetClassName() const override { return "CommandHealPlayer"; }
    void Serialize(Serializer* serializer, const char* name) override;
    String GetItemString() const override;
    const char* GetCommandName() const override { return "Heal Player"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script* script, int& errorField) const override;
    CommandResult Execute() override;
    void OnGameElementDeleted(GameElement* element) override;
    // Makes a new heap object that the receiver has to own. The implicit copy constructor copies
    // every member, so a parameter added to the class is copied without a change here.
    ScriptCommand* Copy() const override { return new CommandHealPlayer(*this); }

    ScriptParameter action;
    ScriptParameter amountToHeal;
};

// Carries its target as well as its amount, where CommandHealPlayer has no target field.
class CommandInflictDamage : public ScriptCommand
{
public:
    CommandInflictDamage();

    const char* GetClassName() const override { return "CommandInflictDamage"; }
    void Serialize(Serializer* serializer, const char* name) override;
    String GetItemString() const override;
    const char* GetCommandName() const override { return "Inflict Damage"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script* script, int& errorField) const override;
    CommandResult Execute() override;
    // Tells the command that an element is going away. This matters because objectToDamage can
    // refer to an element, and a reference kept past the deletion would dangle.
    void OnGameElementDeleted(GameElement* element) override;
    ScriptCommand* Copy() const override { return new CommandInflictDamage(*this); }

    ScriptParameter amountOfDamage;
    // The player or one element; an enemy takes it as life damage.
    ScriptParameter objectToDamage;
};

// value counts bottles, not percent: 2.5 stands for three bottles with the one in use half full.
// It belongs to ACTION_SET_VALUE; pausing and resuming need no number.
class CommandControlOxygenBottle : public ScriptCommand
{
public:
    enum Action
    {
        ACTION_PAUSE = 0,
        ACTION_RESUME = 1,
        ACTION_SET_VALUE = 2,
    };

    CommandControlOxygenBottle();

    const char* GetClassName() const override { return "CommandControlOxygenBottle"; }
    void Serialize(Serializer* serializer, const char* name) override;
    String GetItemString() const override;
    const char* GetCommandName() const override { return "Control Oxygen Bottle"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    // An empty string means there is nothing to report, so every combination of action and value
    // is accepted and the error field stays as the caller set it.
    String Validate(const Script*, int&) const override { return String(); }
    CommandResult Execute() override;
    void OnGameElementDeleted(GameElement* element) override;
    ScriptCommand* Copy() const override { return new CommandControlOxygenBottle(*this); }

    ScriptParameter action;
    // Bottles: the whole part rounded up, the fraction fills the one in use.
    ScriptParameter value;
};

// One time value stands beside four actions, so what the command needs filled in depends on the
// action chosen.
class CommandControlRecorder : public ScriptCommand
{
public:
    enum Action
    {
        ACTION_SHOW_HUD = 0,
        ACTION_HIDE_HUD = 1,
        ACTION_SET_TIME = 2,
        ACTION_RECORD = 3,
    };

    CommandControlRecorder();

    const char* GetClassName() const override { return "CommandControlRecorder"; }
    void Serialize(Serializer* serializer, const char* name) override;
    String GetItemString() const override;
    // Just the readable label. It may differ from the class name, which GetClassName returns
    // separately, so rewording this text leaves that identifier alone.
    const char* GetCommandName() const override { return "Recorder"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script* script, int& errorField) const override;
    CommandResult Execute() override;
    void OnGameElementDeleted(GameElement* element) override;
    ScriptCommand* Copy() const override { return new CommandControlRecorder(*this); }

    ScriptParameter action;
    ScriptParameter necessaryRecordingTime;
};

// There is no on/off choice here: duration is the only setting, so all that a script can ask of
// blinking has to be expressed by that number.
class CommandControlEyeBlink : public ScriptCommand
{
public:
    CommandControlEyeBlink();

    const char* GetClassName() const override { return "CommandControlEyeBlink"; }
    void Serialize(Serializer* serializer, const char* name) override;
    String GetItemString() const override;
    const char* GetCommandName() const override { return "Control Eye Blinking"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script* script, int& errorField) const override;
    CommandResult Execute() override;
    void OnGameElementDeleted(GameElement* element) override;
    ScriptCommand* Copy() const override { return new CommandControlEyeBlink(*this); }

    ScriptParameter duration;
};

class CommandEnableSensing : public ScriptCommand
{
public:
    // The values run in pairs, the even one enabling and the odd one disabling: 0 and 1 for
    // sensing, 2 and 3 for the free camera, 4 and 5 for both at once. A new action should keep the
    // pairs intact.
    enum Action
    {
        ACTION_ENABLE_SENSING = 0,
        ACTION_DISABLE_SENSING = 1,
        ACTION_ENABLE_FREECAM = 2,
        ACTION_DISABLE_FREECAM = 3,
        ACTION_ENABLE_BOTH = 4,
        ACTION_DISABLE_BOTH = 5,
    };

    CommandEnableSensing();

    const char* GetClassName() const override { return "CommandEnableSensing"; }
    void Serialize(Serializer* serializer, const char* name) override;
    String GetItemString() const override;
    const char* GetCommandName() const override { return "Sensing and Freecam"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script* script, int& errorField) const override;
    CommandResult Execute() override;
    void OnGameElementDeleted(GameElement* element) override;
    ScriptCommand* Copy() const override { return new CommandEnableSensing(*this); }

    ScriptParameter action;
};

// Zero means enter, the reverse of a C++ bool: a true stored as 1 would leave the mode. Keep this
// in mind when setting the parameter from code.
class CommandSenseMode : public ScriptCommand
{
public:
    CommandSenseMode();

    const char* GetClassName() const override { return "CommandSenseMode"; }
    void Serialize(Serializer* serializer, const char* name) override;
    String GetItemString() const override;
    const char* GetCommandName() const override { return "SenseMode Enter/Leave"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script*, int&) const override { return String(); }
    CommandResult Execute() override;
    void OnGameElementDeleted(GameElement* element) override;
    ScriptCommand* Copy() const override { return new CommandSenseMode(*this); }

    // 0 enters (forces aiming), any other value leaves.
    ScriptParameter activateOrDeactivate;
};

// Uses the same zero-enters convention as CommandSenseMode. The class has no field for an earlier
// state, so leaving remote control takes a command of its own with a nonzero value.
class CommandPlayerSetRemoteControl : public ScriptCommand
{
public:
    CommandPlayerSetRemoteControl();

    const char* GetClassName() const override { return "CommandPlayerSetRemoteControl"; }
    void Serialize(Serializer* serializer, const char* name) override;
    String GetItemString() const override;
    const char* GetCommandName() const override { return "Player Remote-Control"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script*, int&) const override { return String(); }
    CommandResult Execute() override;
    void OnGameElementDeleted(GameElement* element) override;
    ScriptCommand* Copy() const override { return new CommandPlayerSetRemoteControl(*this); }

    // 0 enters the remote-control state, any other value leaves it.
    ScriptParameter setRemoteState;
};
