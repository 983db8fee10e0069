#pragma once
// Single sounds and voice lines from scripts: an event played once or a
// drawn number of times, preloads, placed sound elements steered, the
// player's footstep override for one ground and pace, and a line of the
// inner monologue (the only one that can make its script wait).

#include "Game/Script/ScriptCommand.h"
#include "Library/GameElements/ScriptParameter.h"
#include "Library/Util/String.h"

#include <vector>

class SoundEvent;

class CommandPlaySfx : public ScriptCommand
{
public:
    CommandPlaySfx();
    CommandPlaySfx(const CommandPlaySfx& other);
    CommandPlaySfx& operator=(const CommandPlaySfx&) = delete;
    ~CommandPlaySfx() override;

    const char* GetClassName() const override { return "CommandPlaySfx"; }
    void Serialize(Serializer* serializer, const char* name) override;
    String GetItemString() const override;
    const char* GetCommandName() const override { return "Play Sound Event"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script*, int&) const override { return String(); }
    CommandResult Execute() override;
    void OnGameElementDeleted(GameElement*) override {}
    ScriptCommand* Copy() const override { return new CommandPlaySfx(*this); }
    void BuildAllEventNames() const;
    void BuildAllGroupNames() const;

    // The loop count a run draws: a uniform draw from min to max when both
    // are above 0, else -1 (repeat until stopped).
    int DrawLoopCount() const;
    // With loadOnInit, has the engine keep the event preloaded.
    void PreloadOnInit();

    ScriptParameter soundId;
    ScriptParameter loadOnInit;
    mutable std::vector<String> groupNames;
    mutable std::vector<String> eventNames;
    // Nothing fills it in the game; released when it holds an event.
    SoundEvent* loadedSoundEvent = nullptr;
    // With loadOnInit, the id the engine keeps preloaded for this command
    // from the time it is read (-1: none); cancelled with the command.
    int preloadedId = -1;
    ScriptParameter groupName;
    ScriptParameter minLoopCount;
    ScriptParameter maxLoopCount;
    ScriptParameter volume;
    ScriptParameter playAtListenerPosition;
};

class CommandPreloadSfx : public ScriptCommand
{
public:
    enum Action
    {
        ACTION_PRELOAD = 0,
        ACTION_RELEASE = 1,
    };

    CommandPreloadSfx();
    CommandPreloadSfx(const CommandPreloadSfx& other);
    CommandPreloadSfx& operator=(const CommandPreloadSfx&) = delete;

    const char* GetClassName() const override { return "CommandPreloadSfx"; }
    void Serialize(Serializer* serializer, const char* name) override;
    String GetItemString() const override;
    const char* GetCommandName() const override { return "Prepare Sound Event"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script*, int&) const override { return String(); }
    CommandResult Execute() override;
    void OnGameElementDeleted(GameElement*) override {}
    ScriptCommand* Copy() const override { return new CommandPreloadSfx(*this); }
    void BuildAllEventNames() const;
    void BuildAllGroupNames() const;

    ScriptParameter action;
    ScriptParameter soundId;
    mutable std::vector<String> groupNames;
    mutable std::vector<String> eventNames;
    ScriptParameter groupName;
};

class CommandControlSoundElement : public ScriptCommand
{
public:
    enum Action
    {
        ACTION_START = 0,
        ACTION_STOP = 1,
        ACTION_FADE_IN = 2,
        ACTION_FADE_OUT = 3,
        ACTION_VOLUME = 4,
        ACTION_PITCH = 5,
        ACTION_KEY_OFF = 6,
    };

    CommandControlSoundElement();

    const char* GetClassName() const override { return "CommandControlSoundElement"; }
    void Serialize(Serializer* serializer, const char* name) override;
    String GetItemString() const override;
    const char* GetCommandName() const override { return "Sound Element Control"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script* script, int& errorField) const override;
    CommandResult Execute() override;
    bool IsFinished() override { return true; }
    void OnGameElementDeleted(GameElement*) override {}
    ScriptCommand* Copy() const override;

    // Also the target of Set Volume and Set Pitch.
    ScriptParameter timesPlayed;
    ScriptParameter soundElement;
    ScriptParameter action;
    // Not stored: always 1.0 in the game.
    ScriptParameter fadeTime;

private:
    int CountShownFields() const;
};

class CommandSetFootstepSound : public ScriptCommand
{
public:
    enum Choice
    {
        SET_TO_SPECIAL = 0,
        SET_TO_DEFAULT = 1,
    };

    CommandSetFootstepSound();

    const char* GetClassName() const override { return "CommandSetFootstepSound"; }
    void Serialize(Serializer* serializer, const char* name) override;
    String GetItemString() const override;
    const char* GetCommandName() const override { return "Footstep Sound Change"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script*, int&) const override { return String(); }
    CommandResult Execute() override;
    void OnGameElementDeleted(GameElement*) override {}
    ScriptCommand* Copy() const override;
    void BuildAllEventNames() const;

    static std::vector<String> eventNames;

    ScriptParameter setToSpecial;
    ScriptParameter footstepName;
    // A GameSettings::GroundType value 0..7.
    ScriptParameter groundType;
    ScriptParameter running;
};

class CommandInnerMonologue : public ScriptCommand
{
public:
    CommandInnerMonologue();

    const char* GetClassName() const override { return "CommandInnerMonologue"; }
    void Serialize(Serializer* serializer, const char* name) override;
    String GetItemString() const override;
    const char* GetCommandName() const override { return "Inner Monologue"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script* script, int& errorField) const override;
    CommandResult Execute() override;
    bool IsFinished() override;
    void OnGameElementDeleted(GameElement*) override {}
    ScriptCommand* Copy() const override;

    ScriptParameter monologueNumber;
    ScriptParameter waitUntilFinished;
    ScriptParameter volumeDucking;
    ScriptParameter onlyPlayIfNonePlaying;
};
