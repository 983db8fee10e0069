/*
 * Gives scripts a family of conditions with one life cycle: the constructor sets defaults,
 * Serialize loads or saves the parameters, GetItemString, StartInPlaceEditing and Validate serve
 * editing, and IsFulfilled gives the answer and updates any kept value. Copy() goes through the
 * copy constructor, so the kept value travels with the clone, except in
 * ConditionButtonPressedTime. The enumerators are held as integers in parameters that Serialize
 * stores, so renumbering them would change the meaning of existing scripts.
 */
#pragma once
// Script conditions on the player and the controller: the player's health, a
// ghost entity's health, the oxygen supply, the player's distance from the
// owner, how long the player stood still, an inventory item, and the buttons
// pressed, released or held. The crossing modes keep the value last seen;
// five of the classes save that state with the game. Without a player, those
// that read it answer false and keep their state.

#include "Game/Script/ScriptCondition.h"
#include "Library/GameElements/ScriptParameter.h"

// Tests the player's currentLife against healthValue. Its Compare() and Comparison values also
// serve ConditionGhostLife, so a change to either affects both classes.
class ConditionHealth : public ScriptCondition
{
public:
    enum Comparison
    {
        LOWER_THAN = 0,
        HIGHER_THAN = 1,
        EQUALS_TO = 2,
        // The two EVENT modes answer true only on the call that sees the threshold crossed; the
        // three above answer true on each call while the comparison holds.
        LOWER_THAN_EVENT = 3,
        HIGHER_THAN_EVENT = 4,
    };

    ConditionHealth();

    const char* GetClassName() const override { return "ConditionHealth"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    String GetItemString() const override;
    const char* GetConditionName() const override { return "Health condition"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script* script, int& errorField) const override;
    bool IsFulfilled(const GameEvent& event, GameElement* owner) override;
    ScriptCondition* Copy() const override { return new ConditionHealth(*this); }

    // The comparison of a health value v with the threshold t, given the value
    // l seen last (-1 before the first): the crossing modes fire once.
    static bool Compare(int comparison, float v, float t, float l);

    ScriptParameter healthValue;
    ScriptParameter healthCondition;
    // Life at the last call that found a player, and -1 before that.
    float lastValue = -1.0f;
};

// Works as ConditionHealth does, but on the life ratio of a chosen entity. Without a usable entity
// it goes on comparing with 1.0 instead of answering false.
class ConditionGhostLife : public ScriptCondition
{
public:
    ConditionGhostLife();

    const char* GetClassName() const override { return "ConditionGhostLife"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    String GetItemString() const override;
    const char* GetConditionName() const override { return "GhostEntity Health condition"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script* script, int& errorField) const override;
    bool IsFulfilled(const GameEvent& event, GameElement* owner) override;
    ScriptCondition* Copy() const override { return new ConditionGhostLife(*this); }

    // Life over maximum life of an enemy or rippable element; 1.0 for any
    // other element, none, or a maximum of 0.
    float GetLifeRatio() const;

    ScriptParameter healthValue;
    ScriptParameter healthCondition;
    ScriptParameter ghostEntity;
    // Last ratio seen. It is updated even when the entity is missing, and is then 1.0.
    float lastValue = -1.0f;
};

// Needs one call to take a baseline before it can hold in any mode, so a condition asked only once
// answers false.
class ConditionOxygenbottle : public ScriptCondition
{
public:
    enum Comparison
    {
        LOWER_OR_EQUAL = 0,
        LOWER_OR_EQUAL_EVENT = 1,
        HIGHER_OR_EQUAL = 2,
        HIGHER_OR_EQUAL_EVENT = 3,
    };

    ConditionOxygenbottle();

    const char* GetClassName() const override { return "ConditionOxygenbottle"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    String GetItemString() const override;
    const char* GetConditionName() const override { return "Oxygen bottle"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script* script, int& errorField) const override;
    bool IsFulfilled(const GameEvent& event, GameElement* owner) override;
    ScriptCondition* Copy() const override { return new ConditionOxygenbottle(*this); }
    // Back to the first-call state: the next IsFulfilled again only records the supply.
    void Reset() override { lastValue = -1.0f; }

    // Below 0 means that no supply has been recorded yet.
    float lastValue = -1.0f;
    ScriptParameter action;
    ScriptParameter value;
};

// Measures from the owner's position to the player's. A player exactly at the distance counts as
// inside.
class ConditionPlayerDistance : public ScriptCondition
{
public:
    enum Mode
    {
        INSIDE = 0,
        OUTSIDE = 1,
        // These three answer true only on the call that sees the boundary crossed: inwards,
        // outwards, or either way for TRIGGERED.
        INSIDE_TRIGGERED = 2,
        OUTSIDE_TRIGGERED = 3,
        TRIGGERED = 4,
    };

    ConditionPlayerDistance();

    const char* GetClassName() const override { return "ConditionPlayerDistance"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    String GetItemString() const override;
    const char* GetConditionName() const override { return "Player Distance"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script* script, int& errorField) const override;
    bool IsFulfilled(const GameEvent& event, GameElement* owner) override;
    ScriptCondition* Copy() const override { return new ConditionPlayerDistance(*this); }

    ScriptParameter type;
    ScriptParameter distance;
    // Square of the distance at the last call that had both a player and an owner, in the same
    // unit as distance times distance.
    float lastSquaredDistance = 1.0f;
};

// Compares the player's own standing timer with a limit, so several of these conditions can watch
// one wait with different limits.
class ConditionPlayerStanding : public ScriptCondition
{
public:
    enum Mode
    {
        // When the standing time equals the limit exactly, neither UNDER nor OVER holds, while
        // TRIGGERED can already fire.
        UNDER = 0,
        TRIGGERED = 1,
        OVER = 2,
    };

    ConditionPlayerStanding();

    const char* GetClassName() const override { return "ConditionPlayerStanding"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    String GetItemString() const override;
    const char* GetConditionName() const override { return "Player standing"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script* script, int& errorField) const override;
    bool IsFulfilled(const GameEvent& event, GameElement* owner) override;
    ScriptCondition* Copy() const override { return new ConditionPlayerStanding(*this); }
    void Reset() override { timer = 0.0f; }

    ScriptParameter action;
    ScriptParameter seconds;
    // The player's standing time as seen at the last call, not a clock that this class runs.
    float timer = 0.0f;
};

// The only class here that keeps nothing between calls, so it has no save data and no Reset().
class ConditionInventoryItem : public ScriptCondition
{
public:
    ConditionInventoryItem();

    const char* GetClassName() const override { return "ConditionInventoryItem"; }
    void Serialize(Serializer* serializer, const char* name) override;
    String GetItemString() const override;
    const char* GetConditionName() const override { return "Has Inventory Item"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script* script, int& errorField) const override;
    bool IsFulfilled(const GameEvent& event, GameElement* owner) override;
    ScriptCondition* Copy() const override { return new ConditionInventoryItem(*this); }

    ScriptParameter inventoryItem;
};

// Besides the button, this needs an enabled owner and a living player; otherwise no mode holds.
class ConditionButtonPressed : public ScriptCondition
{
public:
    enum Button
    {
        A_HELD = 0,
        SENSING_HELD = 1,
        A_TRIGGERED = 2,
        SENSING_TRIGGERED = 3,
        // The release modes for A, Z and C must first see the button down in one call and then up
        // in a later one, so they cannot fire on the first call.
        A_RELEASED = 4,
        SENSING_RELEASED = 5,
        Z_HELD = 6,
        Z_TRIGGERED = 7,
        Z_RELEASED = 8,
        C_HELD = 9,
        C_TRIGGERED = 10,
        C_RELEASED = 11,
        MELEE_RELEASED = 12,
        INVENTORY_TRIGGERED = 13,
        FREELOOK_TRIGGERED = 14,
    };

    ConditionButtonPressed();

    const char* GetClassName() const override { return "ConditionButtonPressed"; }
    void Serialize(Serializer* serializer, const char* name) override;
    String GetItemString() const override;
    const char* GetConditionName() const override { return "Button Pressed"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script* script, int& errorField) const override;
    bool IsFulfilled(const GameEvent& event, GameElement* owner) override;
    ScriptCondition* Copy() const override { return new ConditionButtonPressed(*this); }

    ScriptParameter whichButton;
    // State at the last call, used by the sensing modes and the A, Z and C release modes. It is
    // not in the save data, so after loading a release of A counts only once the condition has
    // seen A down again.
    bool wasPressed = false;
};

// Measures how long A or the sensing button is held without a break. It does not look at the
// owner, and a player only has to exist, not be alive.
class ConditionButtonPressedTime : public ScriptCondition
{
public:
    enum Button
    {
        A_HELD = 0,
        SENSING_HELD = 1,
        // The ONCE modes answer true a single time per hold, when the time is passed; the two
        // above go on answering true until the button is let go.
        A_HELD_ONCE = 2,
        SENSING_HELD_ONCE = 3,
    };

    ConditionButtonPressedTime();
    // The copy starts its hold afresh.
    ConditionButtonPressedTime(const ConditionButtonPressedTime& other);
    // A default assignment would bring the running timer along, which the copy constructor leaves
    // out.
    ConditionButtonPressedTime& operator=(const ConditionButtonPressedTime&) = delete;

    const char* GetClassName() const override { return "ConditionButtonPressedTime"; }
    void Serialize(Serializer* serializer, const char* name) override;
    String GetItemString() const override;
    const char* GetConditionName() const override { return "Button Pressed For Time"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script* script, int& errorField) const override;
    bool IsFulfilled(const GameEvent& event, GameElement* owner) override;
    ScriptCondition* Copy() const override { return new ConditionButtonPressedTime(*this); }

    ScriptParameter whichButton;
    ScriptParameter time;
    // Length of the present hold, set to 0 by a call that sees the button up. It is not saved with
    // the game.
    float timer = 0.0f;
};
