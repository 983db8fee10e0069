#pragma once
// Script commands on ghost entities (enemies and rippable elements) and the
// shield effect: switch rippable symbols, pass a message or drop the health
// below the symbols' threshold; give an enemy life back and respawn it; place
// a shield impact facing the player or the active camera. None waits.

#include "Game/Script/ScriptCommand.h"
#include "Library/GameElements/ScriptParameter.h"

class GhostEntity;

class CommandControlGhostEntity : public ScriptCommand
{
public:
    enum Action
    {
        ACTION_DISABLE_SENSING = 0,
        ACTION_ENABLE_SENSING = 1,
        ACTION_SEND_MESSAGE = 2,
        ACTION_HEALTH_UNDER_THRESHOLD = 3,
    };

    CommandControlGhostEntity();

    const char* GetClassName() const override { return "CommandControlGhostEntity"; }
    void Serialize(Serializer* serializer, const char* name) override;
    String GetItemString() const override;
    const char* GetCommandName() const override { return "GhostEntity Control"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script* script, int& errorField) const override;
    CommandResult Execute() override;
    void OnGameElementDeleted(GameElement* element) override;
    ScriptCommand* Copy() const override { return new CommandControlGhostEntity(*this); }

    // The owner or one element; null when it is no enemy or rippable element.
    GhostEntity* GetTarget() const;

    ScriptParameter action;
    ScriptParameter ghostEntity;
    ScriptParameter message;
};

class CommandRestoreEnemySymbols : public ScriptCommand
{
public:
    CommandRestoreEnemySymbols();

    const char* GetClassName() const override { return "CommandRestoreEnemySymbols"; }
    void Serialize(Serializer* serializer, const char* name) override;
    String GetItemString() const override;
    const char* GetCommandName() const override { return "Restore Enemy Symbols"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script* script, int& errorField) const override;
    CommandResult Execute() override;
    void OnGameElementDeleted(GameElement* element) override;
    ScriptCommand* Copy() const override { return new CommandRestoreEnemySymbols(*this); }

    ScriptParameter enemy;
    // Life to give back, as an int or a float.
    ScriptParameter numSymbols;
    ScriptParameter respawnIfDead;
};

class CommandShowShield : public ScriptCommand
{
public:
    enum Direction
    {
        DIRECTION_PLAYER = 0,
        DIRECTION_ACTIVE_CAMERA = 1,
    };

    CommandShowShield();

    const char* GetClassName() const override { return "CommandShowShield"; }
    void Serialize(Serializer* serializer, const char* name) override;
    String GetItemString() const override;
    const char* GetCommandName() const override { return "Show Shield Effect"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script* script, int& errorField) const override;
    CommandResult Execute() override;
    void OnGameElementDeleted(GameElement* element) override;
    ScriptCommand* Copy() const override { return new CommandShowShield(*this); }

    ScriptParameter positionElement;
    ScriptParameter direction;
    ScriptParameter scale;
    ScriptParameter impactTime;
    ScriptParameter offsetX;
    ScriptParameter offsetY;
    ScriptParameter offsetZ;
};
