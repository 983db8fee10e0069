#pragma once
// One enemy's own tuning table, with the values the enemy writes every frame
// for its states, and the wrapper that joins it with the preset it uses.

#include "Library/Util/Parameters.h"
#include "Library/Util/String.h"

class Enemy;
class EnemyParametersPresets;
class GameElement;
class Serializer;

// Slots of EnemyParameters; the value is the slot.
enum EnemyParameter
{
    ENEMY_PARAM_START_ON_ORIGIN = 0,
    ENEMY_PARAM_PASSIVE_BEHAVIOUR,
    ENEMY_PARAM_INVISIBLE,
    ENEMY_PARAM_RANDOM_APPEAR_TIME,
    ENEMY_PARAM_RANDOM_APPEAR_DURATION,
    ENEMY_PARAM_MAX_MOVE_DISTANCE,
    ENEMY_PARAM_AWARENESS_DISTANCE,
    ENEMY_PARAM_TELEPORT_MIN_DISTANCE,
    ENEMY_PARAM_TELEPORT_MAX_DISTANCE,
    ENEMY_PARAM_FADEIN_INSTANTLY,
    ENEMY_PARAM_ATTACHED_TO_PATH, // 10
    ENEMY_PARAM_USE_TELEPORT_PORTALS,
    ENEMY_PARAM_DAMAGE_TAKEN,
    ENEMY_PARAM_TELEPORT_TO_ORIGIN,
    ENEMY_PARAM_SUPPRESS_FADING_AND_TELEPORT,
    ENEMY_PARAM_SET_ACTIVE_THROUGH_SENSING,
    ENEMY_PARAM_ENABLE_MOVEMENT,
    ENEMY_PARAM_FORCED_SOLID,
    ENEMY_PARAM_PAUSE,
    ENEMY_PARAM_DISABLE_PHASE_STATE,
    ENEMY_PARAM_FORCE_TELEPORT_OUT, // 20
    ENEMY_PARAM_PLAYER_DISTANCE_SQR,
    ENEMY_PARAM_CENTER_DISTANCE_SQR,
    ENEMY_PARAM_PLAYER_CENTER_DISTANCE_SQR,
    ENEMY_PARAM_WAITING_ZONE_MIN,
    ENEMY_PARAM_MELEE_DAMAGE_DEALT,
    ENEMY_PARAM_DO_RECHARGE,
    ENEMY_PARAM_SUMMIT_STUCK_LOOP,
    ENEMY_PARAM_NO_TELEPORT_ON_FIRST_APPEAR,
};

class EnemyParameters : public Parameters
{
public:
    static constexpr int SLOT_COUNT = 32;

    explicit EnemyParameters(Enemy* owner);
    // Section "EnemyParameters"; after reading the owner hears of the change.
    void Serialize(Serializer* serializer, const char* name, bool dynamicValues) override;

    Enemy* enemy;
};

// An element's parameter table joined with the name of the preset it uses.
template <class P, class S>
class ParametersWithPresets
{
public:
    ParametersWithPresets(P* parameters_, GameElement* element) : parameters(parameters_), gameElement(element) {}
    virtual ~ParametersWithPresets()
    {
        S::Instance().UnregisterInstance(gameElement, this);
        delete parameters;
    }
    ParametersWithPresets(const ParametersWithPresets&) = delete;
    ParametersWithPresets& operator=(const ParametersWithPresets&) = delete;

    // Least form until presets are built: the own values, section "ParameterPresets".
    virtual void Serialize(Serializer* serializer, const char* name);

    P* parameters;
    GameElement* gameElement;
    String usePresetName;
};

template <>
void ParametersWithPresets<EnemyParameters, EnemyParametersPresets>::Serialize(Serializer* serializer, const char* name);
