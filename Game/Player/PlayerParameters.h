#pragma once
// The player's tuning table: every value the player, its states, weapons and
// cameras read, by slot, at the moment of use. Named slots are the keys of
// the player settings; unnamed ones are switches and constants only code sets.

#include "Library/Util/Parameters.h"

class CharacterController;
class Player;
class Vector3;

class PlayerParameters : public Parameters
{
public:
    // Slots; the value is the slot.
    enum Slot
    {
        PARAM_HEIGHT = 0,
        PARAM_DIAMETER = 1,
        PARAM_MAX_SLOPE = 2, // radians
        PARAM_MIN_X_STICK_MOVEMENT = 3,
        PARAM_MIN_Y_STICK_MOVEMENT = 4,
        PARAM_ROTATION_SPEED = 5,
        PARAM_DECREASE_ENERGY_PER_SECOND_RUN = 6,
        PARAM_INCREASE_ENERGY_PER_SECOND_IDLE = 7,
        PARAM_INCREASE_ENERGY_PER_SECOND_WALK = 8,
        PARAM_BREATHE_PER_RUN_SECOND = 9,
        PARAM_MINIMUM_ENERGY_TO_RUN = 10,
        PARAM_INTERNAL_CONSTANT_ONE = 11,
        PARAM_INTERNAL_CONSTANT_ZERO = 12,
        PARAM_CHARGE_TIME = 13,
        PARAM_LIFE_PER_SECOND_NOT_IN_COMBAT = 14,
        PARAM_LIFE_PER_SECOND_IN_COMBAT = 15,
        PARAM_HEARTBEATS_PER_SECOND = 16,
        PARAM_INTERNAL_SWITCH_17 = 17,
        PARAM_INTERNAL_SWITCH_18 = 18,
        PARAM_INTERNAL_SWITCH_19 = 19,
        PARAM_ROTATION_SPEED_RUN = 20,
        PARAM_HIT_HEIGHT = 21,
        PARAM_MAX_JUMPDOWN_HEIGHT = 22,
        PARAM_STEPHEIGHT_LOW = 23,
        PARAM_STEPHEIGHT_HIGH = 24,
        PARAM_HURT_ANIMATION_THRESHOLD = 25,
        PARAM_MINIMUM_LIFE = 26,
        PARAM_RIP_SPEED = 27,
        PARAM_CAN_SHAKE_OFF = 28,
        PARAM_CAN_COUNTERATTACK = 29,
        PARAM_FULL_SENSING_ENABLED = 30,
        PARAM_ROTATION_SPEED_FIX_CAM = 31,
        PARAM_STEERING_DIR_SWITCH_THRESHOLD = 32,
        PARAM_WALK_FAST_MIN_MOVEMENT = 33,
        // 34 is empty.
        PARAM_REDUCED_SENSING_DELAY = 35,
        PARAM_REDUCED_SENSING_FOV = 36,
        PARAM_SENSING_CAMERA_LOCKED_INTERPOLATION = 37,
        PARAM_SENSING_CAMERA_LOCKED_VERTICAL_INTERPOLATION = 38,
        PARAM_WALK_SPEED_FACTOR = 39,
        PARAM_WALK_FAST_SPEED_FACTOR = 40,
        PARAM_SPRINT_SPEED_FACTOR = 41,
        PARAM_WR_RIP_ACCEPT_PERCENTAGE = 42,
        PARAM_WR_WIGGLE_ACCEPT_PERCENTAGE = 43,
        PARAM_WR_WIPE_ACCEPT_PERCENTAGE = 44,
        PARAM_WR_PUSH_ACCEPT_PERCENTAGE = 45,
        PARAM_NC_WIPE_ACCEPT_PERCENTAGE = 46,
        PARAM_NC_PUSH_ACCEPT_PERCENTAGE = 47,
        PARAM_ICEPICK_LENGTH = 48,
        // A strike's preparation and action, as fractions of its length.
        PARAM_FIRST_MELEE_PREPARATION = 49,
        PARAM_FIRST_MELEE_ACTION = 50,
        PARAM_FIRST_MELEE_TIME = 51,
        PARAM_RIGHT_MELEE_PREPARATION = 52,
        PARAM_RIGHT_MELEE_ACTION = 53,
        PARAM_RIGHT_MELEE_TIME = 54,
        PARAM_LEFT_MELEE_PREPARATION = 55,
        PARAM_LEFT_MELEE_ACTION = 56,
        PARAM_LEFT_MELEE_TIME = 57,
        PARAM_RECOIL_TIME = 58,
        PARAM_MELEE_TURN_ANGLE_PER_SECOND = 59,
        PARAM_MELEE_KNOCKBACK_FIRST = 60,
        PARAM_MELEE_KNOCKBACK_SECOND = 61,
        PARAM_MELEE_KNOCKBACK_THIRD = 62,
        PARAM_MELEE_RECOIL_TEST_ANGLE = 63,
        PARAM_MELEE_DAMAGE_FIRST = 64,
        PARAM_MELEE_DAMAGE_SECOND = 65,
        PARAM_MELEE_DAMAGE_THIRD = 66,
        PARAM_SENSING_ENABLED = 67,
        PARAM_FREE_CAMERA_ENABLED = 68,
        PARAM_FORCED_AIMING = 69,
        PARAM_HOLD_PLAYER_STRENGTH = 70,
        PARAM_RUNNING_ENABLED = 71,
        PARAM_WIND_MAXIMUM_DRAG = 72,
        PARAM_WIND_HARMFUL_DAMAGE = 73,
        PARAM_MOVEMENT_ENABLED = 74,
        PARAM_AIM_GAME_EVENTS_ENABLED = 75,
        PARAM_MELEE_ATTACK_ENABLED = 76,
        PARAM_DAMAGE_POWERUP_TIME = 77,
        PARAM_DAMAGE_POWERUP_FACTOR = 78,
        PARAM_MAX_RIP_RANGE = 79,
        PARAM_CAN_TAKE_DAMAGE = 80,
        PARAM_SHOW_RIP_SYMBOLS_ALWAYS = 81,
        // 82 to 95 are empty.
    };

    static constexpr int TABLE_SIZE = 96;

    PlayerParameters();

    // Section "PlayerParameters" around the table; after reading, the player
    // takes the new values (its capsule first).
    void Serialize(Serializer* serializer, const char* name, bool keepDynamic) override;

    // Rebuilds the capsule from the table, standing at position.
    void InitCharacterController(CharacterController& controller, const Vector3& position) const;
};
