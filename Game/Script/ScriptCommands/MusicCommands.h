/*
 * Declares script commands whose settings are ScriptParameter fields and whose work is done in
 * Execute. IsFinished is a constant true, so a command counts as done whatever Execute started,
 * and a fade has to run on without it. The music, combat music and ambience commands share one
 * pattern: a numbered action, an event name, and a static list of event names common to all
 * instances of the class. These three declare their own copy constructor and delete assignment, so
 * a duplicate is made through Copy, which returns a new object as a bare pointer. The other three
 * have no action field, and their Copy is defined outside the class.
 */
#pragma once
// The sound bed of a level from scripts: music (switch, stop, volume, pitch,
// the music player's special mode), combat music, the first ambience slot,
// the master volume, the reverb preset and where the 3D listener hears
// from. None waits.

#include "Game/Script/ScriptCommand.h"
#include "Library/GameElements/ScriptParameter.h"
#include "Library/Util/String.h"

#include <vector>

class CommandChangeMusic : public ScriptCommand
{
public:
    // The numbers are written out, so moving a line changes nothing, but renumbering changes what
    // a stored number means. The first five match CommandChangeAmbience; ACTION_LEAVE_SPECIAL
    // exists only here.
    enum Action
    {
        ACTION_NOTHING = 0,
        ACTION_STOP = 1,
        ACTION_SWITCH = 2,
        ACTION_VOLUME = 3,
        ACTION_PITCH = 4,
        ACTION_LEAVE_SPECIAL = 5,
    };

    CommandChangeMusic();
    // Declared by hand, so the compiler does not copy the members by itself: a new field must also
    // be handled in this constructor's definition, or a command made by Copy will not carry it.
    CommandChangeMusic(const CommandChangeMusic& other);
    CommandChangeMusic& operator=(const CommandChangeMusic&) = delete;

    const char* GetClassName() const override { return "CommandChangeMusic"; }
    void Serialize(Serializer* serializer, const char* name) override;
    String GetItemString() const override;
    const char* GetCommandName() const override { return "Music Change"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script* script, int& errorField) const override;
    CommandResult Execute() override;
    bool IsFinished() override { return true; }
    void OnGameElementDeleted(GameElement*) override {}
    ScriptCommand* Copy() const override { return new CommandChangeMusic(*this); }
    // Can be const and still change eventNames, because a static member is not part of the object.
    void BuildAllEventNames() const;

    // The editor's choice of music events.
    static std::vector<String> eventNames;

    ScriptParameter action;
    ScriptParameter musicEventName;
    ScriptParameter specialMusic;
    // One field for both ACTION_VOLUME and ACTION_PITCH; the chosen action decides how the number
    // is to be read.
    ScriptParameter value;
    ScriptParameter fadeTime;
};

class CommandChangeCombatMusic : public ScriptCommand
{
public:
    enum Action
    {
        // Zero is a real action here, unlike in the music and ambience commands, where zero is
        // ACTION_NOTHING.
        ACTION_SET = 0,
        ACTION_RESET = 1,
    };

    CommandChangeCombatMusic();
    CommandChangeCombatMusic(const CommandChangeCombatMusic& other);
    CommandChangeCombatMusic& operator=(const CommandChangeCombatMusic&) = delete;

    const char* GetClassName() const override { return "CommandChangeCombatMusic"; }
    void Serialize(Serializer* serializer, const char* name) override;
    String GetItemString() const override;
    const char* GetCommandName() const override { return "Combat Music Change"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    // Returns a default String without looking at the fields and leaves errorField as it was, so a
    // wrong event name is not reported from here.
    String Validate(const Script*, int&) const override { return String(); }
    CommandResult Execute() override;
    bool IsFinished() override { return true; }
    void OnGameElementDeleted(GameElement*) override {}
    ScriptCommand* Copy() const override { return new CommandChangeCombatMusic(*this); }
    void BuildAllEventNames() const;

    // Separate from the lists of the same name in the music and ambience classes; filling one does
    // not fill the others.
    static std::vector<String> eventNames;

    ScriptParameter action;
    ScriptParameter combatMusicEventName;
};

class CommandChangeAmbience : public ScriptCommand
{
public:
    // The same numbers as the first five music actions, yet a distinct type, so a change to one
    // enum does not reach the other.
    enum Action
    {
        ACTION_NOTHING = 0,
        ACTION_STOP = 1,
        ACTION_SWITCH = 2,
        ACTION_VOLUME = 3,
        ACTION_PITCH = 4,
    };

    CommandChangeAmbience();
    CommandChangeAmbience(const CommandChangeAmbience& other);
    CommandChangeAmbience& operator=(const CommandChangeAmbience&) = delete;

    const char* GetClassName() const override { return "CommandChangeAmbience"; }
    void Serialize(Serializer* serializer, const char* name) override;
    String GetItemString() const override;
    const char* GetCommandName() const override { return "Ambience Change"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script* script, int& errorField) const override;
    CommandResult Execute() override;
    bool IsFinished() override { return true; }
    void OnGameElementDeleted(GameElement*) override {}
    ScriptCommand* Copy() const override { return new CommandChangeAmbience(*this); }
    void BuildAllEventNames() const;

    static std::vector<String> eventNames;

    ScriptParameter action;
    ScriptParameter ambienceEventName;
    ScriptParameter value;
    ScriptParameter fadeTime;
};

// Has no action to choose: a run concerns the volume and its fade time only. StartInPlaceEditing
// is not overridden, so the behaviour of ScriptCommand applies.
class CommandChangeMasterVolume : public ScriptCommand
{
public:
    CommandChangeMasterVolume();

    const char* GetClassName() const override { return "CommandChangeMasterVolume"; }
    void Serialize(Serializer* serializer, const char* name) override;
    String GetItemString() const override;
    const char* GetCommandName() const override { return "Master Volume Change"; }
    String Validate(const Script*, int&) const override { return String(); }
    CommandResult Execute() override;
    bool IsFinished() override { return true; }
    void OnGameElementDeleted(GameElement*) override {}
    ScriptCommand* Copy() const override;

    ScriptParameter volume;
    ScriptParameter fadeTime;
};

class CommandChangeReverb : public ScriptCommand
{
public:
    CommandChangeReverb();

    const char* GetClassName() const override { return "CommandChangeReverb"; }
    void Serialize(Serializer* serializer, const char* name) override;
    String GetItemString() const override;
    const char* GetCommandName() const override { return "Reverb Change"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script* script, int& errorField) const override;
    CommandResult Execute() override;
    bool IsFinished() override { return true; }
    void OnGameElementDeleted(GameElement*) override {}
    ScriptCommand* Copy() const override;

    ScriptParameter reverbName;
    ScriptParameter reverbAmount;
    // Kept and shown; the reverb changes at once.
    ScriptParameter fadeTime;
};

// Like the master volume command, this one keeps the in-place editing of ScriptCommand, but it has
// a Validate of its own.
class CommandChangeListener : public ScriptCommand
{
public:
    CommandChangeListener();

    const char* GetClassName() const override { return "CommandChangeListener"; }
    void Serialize(Serializer* serializer, const char* name) override;
    String GetItemString() const override;
    const char* GetCommandName() const override { return "Listener Change"; }
    String Validate(const Script* script, int& errorField) const override;
    CommandResult Execute() override;
    bool IsFinished() override { return true; }
    void OnGameElementDeleted(GameElement*) override {}
    ScriptCommand* Copy() const override;

    // A SoundListenerController::ListenerType value.
    ScriptParameter newListener;
    ScriptParameter listenerGameElement;
};
