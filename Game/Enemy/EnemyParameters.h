#pragma once
// The tuning table every enemy carries: where it starts, whether it is
// passive or invisible, how far it moves and teleports, and the values the
// enemy writes each frame for its states. A level either sets the values per
// enemy or names a preset of EnemyParametersPresets, whose values are then
// copied in; ParametersWithPresets joins a table with that name.

#include "Library/Util/Parameters.h"
#include "Library/Util/String.h"

class Enemy;
class GameElement;
class Serializer;

// Slots of EnemyParameters; the value is the slot. Unnamed slots never reach a file.
enum EnemyParameter
{
    ENEMY_PARAM_START_ON_ORIGIN = 0,
    ENEMY_PARAM_PASSIVE_BEHAVIOUR = 1,
    ENEMY_PARAM_INVISIBLE = 2,
    ENEMY_PARAM_RANDOM_APPEAR_TIME = 3,
    ENEMY_PARAM_RANDOM_APPEAR_DURATION = 4,
    ENEMY_PARAM_MAX_MOVE_DISTANCE = 5,
    ENEMY_PARAM_AWARENESS_DISTANCE = 6,
    ENEMY_PARAM_TELEPORT_MIN_DISTANCE = 7,
    ENEMY_PARAM_TELEPORT_MAX_DISTANCE = 8,
    ENEMY_PARAM_FADEIN_INSTANTLY = 9,
    ENEMY_PARAM_ATTACHED_TO_PATH = 10,
    ENEMY_PARAM_USE_TELEPORT_PORTALS = 11,
    ENEMY_PARAM_DAMAGE_TAKEN = 12,       // unnamed: damage taken by hits
    ENEMY_PARAM_TELEPORT_TO_ORIGIN = 13, // unnamed
    ENEMY_PARAM_SUPPRESS_FADING_AND_TELEPORT = 14,
    ENEMY_PARAM_SET_ACTIVE_THROUGH_SENSING = 15,
    ENEMY_PARAM_ENABLE_MOVEMENT = 16,
    ENEMY_PARAM_FORCED_SOLID = 17,
    ENEMY_PARAM_PAUSE = 18,
    ENEMY_PARAM_DISABLE_PHASE_STATE = 19,
    ENEMY_PARAM_FORCE_TELEPORT_OUT = 20,
    ENEMY_PARAM_PLAYER_DISTANCE_SQR = 21,        // unnamed, written every frame
    ENEMY_PARAM_CENTER_DISTANCE_SQR = 22,        // unnamed, written every frame
    ENEMY_PARAM_PLAYER_CENTER_DISTANCE_SQR = 23, // unnamed, written every frame
    ENEMY_PARAM_WAITING_ZONE_MIN = 24,           // unnamed
    ENEMY_PARAM_MELEE_DAMAGE_DEALT = 25,         // unnamed; also the waiting zone's maximum radius
    ENEMY_PARAM_DO_RECHARGE = 26,
    ENEMY_PARAM_SUMMIT_STUCK_LOOP = 27,
    ENEMY_PARAM_NO_TELEPORT_ON_FIRST_APPEAR = 28,
};

class EnemyParameters : public Parameters
{
public:
    static constexpr int SLOT_COUNT = 32;

    explicit EnemyParameters(Enemy* owner);

    // Section "EnemyParameters" around the table; after reading, the owner
    // (when there is one) takes the new values.
    void Serialize(Serializer* serializer, const char* name, bool keepDynamic) override;

    Enemy* enemy;
};

// An element's parameter table and the name of the preset it uses (empty or
// "none": its own values). Its owner registers it with the preset store; it
// leaves the store when deleted.
template <class P, class Presets> class ParametersWithPresets
{
public:
    // Takes ownership of the table.
    ParametersWithPresets(P* table, GameElement* element);
    virtual ~ParametersWithPresets();
    ParametersWithPresets(const ParametersWithPresets&) = delete;
    ParametersWithPresets& operator=(const ParametersWithPresets&) = delete;

    virtual void Serialize(Serializer* serializer, const char* name);

    P* GetParameters() const { return parameters; }
    // True when the name picks a preset of the store.
    static bool IsPresetName(const String& name);

    P* parameters;
    GameElement* gameElement;
    String usePresetName;
};

class EnemyParametersPresets;
using EnemyParametersWithPresets = ParametersWithPresets<EnemyParameters, EnemyParametersPresets>;
