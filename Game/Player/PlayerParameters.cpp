/*
 * Fills the player's parameter table with defaults from a static list of rows, lets a serializer
 * replace the named ones, and turns some of them into the settings of the character controller.
 * The constructor runs first, so a value the data leaves out can fall back on its default. After a
 * read the existing player is told that values changed. Height and diameter are checked only when
 * the capsule is built, so the table itself may hold sizes that the controller never receives.
 */
#include "Game/Player/PlayerParameters.h"

#include "Game/Physics/CharacterController/CharacterController.h"
#include "Game/Player/Player.h"
#include "Library/Debug/Debug.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Math.h"

namespace PlayerParametersTable
{

// Decides whether the constructor stores a row's value as a float or as a bool.
enum RowType
{
    ROW_FLOAT,
    ROW_BOOL,
};

// One default of the table. Adding a parameter takes a slot constant in PlayerParameters and a row
// here; the constructor needs no change.
struct Row
{
    // Index into the table that the base class sizes with TABLE_SIZE, so it must stay below that.
    int slot;
    const char* key; // null: only code sets the slot, the file never holds it
    RowType type;
    // Holds switches too: 0 is false and anything else is true.
    float value;
};

// In degrees for reading only. The row multiplies it by pi / 180, so the table and the "Max Slope"
// key hold radians: 50 degrees become about 0.873.
constexpr float MAX_SLOPE_DEGREES = 50.0f;
// Used twice: as the table's default and as the replacement when the loaded sizes make no capsule.
// It must therefore pass the check in InitCharacterController together with DEFAULT_DIAMETER, as
// 1.74 and 0.35 do.
constexpr float DEFAULT_HEIGHT = 1.74f;
constexpr float DEFAULT_DIAMETER = 0.35f;
// Smallest height and smallest diameter accepted; the radius is compared with half of it, 0.005.
constexpr float MIN_CAPSULE_SIZE = 0.01f;

// Every filled slot in slot order.
constexpr Row ROWS[] = {
    {PlayerParameters::PARAM_HEIGHT, "Height", ROW_FLOAT, DEFAULT_HEIGHT},
    {PlayerParameters::PARAM_DIAMETER, "Diameter", ROW_FLOAT, DEFAULT_DIAMETER},
    {PlayerParameters::PARAM_MAX_SLOPE, "Max Slope", ROW_FLOAT, MAX_SLOPE_DEGREES* Math::PI / 180.0f},
    {PlayerParameters::PARAM_MIN_X_STICK_MOVEMENT, "Min X Stick Movement", ROW_FLOAT, 0.01f},
    {PlayerParameters::PARAM_MIN_Y_STICK_MOVEMENT, "Min Y Stick Movement", ROW_FLOAT, 0.2f},
    {PlayerParameters::PARAM_ROTATION_SPEED, "Rotation Speed", ROW_FLOAT, 6.5f},
    {PlayerParameters::PARAM_DECREASE_ENERGY_PER_SECOND_RUN, "Decrease Energy Per Second Run", ROW_FLOAT,
     0.000007f},
    {PlayerParameters::PARAM_INCREASE_ENERGY_PER_SECOND_IDLE, "Increase Energy Per Second Idle", ROW_FLOAT,
     0.1f},
    {PlayerParameters::PARAM_INCREASE_ENERGY_PER_SECOND_WALK, "Increase Energy Per Second Walk", ROW_FLOAT,
     0.05f},
    {PlayerParameters::PARAM_BREATHE_PER_RUN_SECOND, "Breathe Per Run Second", ROW_FLOAT, 0.5f},
    {PlayerParameters::PARAM_MINIMUM_ENERGY_TO_RUN, "Minimum Energy to Run", ROW_FLOAT, 0.2f},
    {PlayerParameters::PARAM_INTERNAL_CONSTANT_ONE, nullptr, ROW_FLOAT, 1.0f},
    {PlayerParameters::PARAM_INTERNAL_CONSTANT_ZERO, nullptr, ROW_FLOAT, 0.0f},
    {PlayerParameters::PARAM_CHARGE_TIME, "Charge time", ROW_FLOAT, 0.6f},
    {PlayerParameters::PARAM_LIFE_PER_SECOND_NOT_IN_COMBAT, "Increase Life Per Second not in combat",
     ROW_FLOAT, 0.01f},
    {PlayerParameters::PARAM_LIFE_PER_SECOND_IN_COMBAT, "Increase Life Per Second in combat", ROW_FLOAT,
     0.001f},
    {PlayerParameters::PARAM_HEARTBEATS_PER_SECOND, "Heartbeats Per Second", ROW_FLOAT, 0.0f},
    {PlayerParameters::PARAM_INTERNAL_SWITCH_17, nullptr, ROW_BOOL, 0.0f},
    {PlayerParameters::PARAM_INTERNAL_SWITCH_18, nullptr, ROW_BOOL, 0.0f},
    {PlayerParameters::PARAM_INTERNAL_SWITCH_19, nullptr, ROW_BOOL, 0.0f},
    {PlayerParameters::PARAM_ROTATION_SPEED_RUN, "Rotation Speed run", ROW_FLOAT, 7.5f},
    {PlayerParameters::PARAM_HIT_HEIGHT, "HitHeight", ROW_FLOAT, 1.5f},
    {PlayerParameters::PARAM_MAX_JUMPDOWN_HEIGHT, "Max Jumpdown Height", ROW_FLOAT, 1.0f},
    {PlayerParameters::PARAM_STEPHEIGHT_LOW, "Stepheight Low", ROW_FLOAT, 0.313f},
    {PlayerParameters::PARAM_STEPHEIGHT_HIGH, "Stepheight High", ROW_FLOAT, 0.838f},
    {PlayerParameters::PARAM_HURT_ANIMATION_THRESHOLD, "Threshold for Hurt Animation", ROW_FLOAT, 0.205f},
    {PlayerParameters::PARAM_MINIMUM_LIFE, "Minimum Life", ROW_FLOAT, 0.211f},
    {PlayerParameters::PARAM_RIP_SPEED, "Rip Speed", ROW_FLOAT, 1.0f},
    {PlayerParameters::PARAM_CAN_SHAKE_OFF, "Can shake off attacks", ROW_BOOL, 0.0f},
    {PlayerParameters::PARAM_CAN_COUNTERATTACK, "Can counterattack", ROW_BOOL, 0.0f},
    {PlayerParameters::PARAM_FULL_SENSING_ENABLED, "Full sensing mode enabled", ROW_BOOL, 0.0f},
    {PlayerParameters::PARAM_ROTATION_SPEED_FIX_CAM, "Rotation Speed Fix Cam", ROW_FLOAT, 80.0f},
    {PlayerParameters::PARAM_STEERING_DIR_SWITCH_THRESHOLD, "Steering Dir Switch Threshold", ROW_FLOAT, 0.9f},
    {PlayerParameters::PARAM_WALK_FAST_MIN_MOVEMENT, "Walk fast min movement", ROW_FLOAT, 0.7f},
    {PlayerParameters::PARAM_REDUCED_SENSING_DELAY, "Reduced Sensing delay", ROW_FLOAT, 1.0f},
    {PlayerParameters::PARAM_REDUCED_SENSING_FOV, "Reduced Sensing FoV", ROW_FLOAT, 0.5f},
    {PlayerParameters::PARAM_SENSING_CAMERA_LOCKED_INTERPOLATION, "Sensing Camera locked interpolation",
     ROW_FLOAT, 3.0f},
    {PlayerParameters::PARAM_SENSING_CAMERA_LOCKED_VERTICAL_INTERPOLATION,
     "Sensing Camera locked vertical interpolation", ROW_FLOAT, 0.05f},
    {PlayerParameters::PARAM_WALK_SPEED_FACTOR, "Walk speed factor", ROW_FLOAT, 0.5f},
    {PlayerParameters::PARAM_WALK_FAST_SPEED_FACTOR, "Walk fast speed factor", ROW_FLOAT, 1.0f},
    {PlayerParameters::PARAM_SPRINT_SPEED_FACTOR, "Sprint speed factor", ROW_FLOAT, 1.0f},
    {PlayerParameters::PARAM_WR_RIP_ACCEPT_PERCENTAGE, "WR Rip accept percentage", ROW_FLOAT, 0.8f},
    {PlayerParameters::PARAM_WR_WIGGLE_ACCEPT_PERCENTAGE, "WR Wiggle accept percentage", ROW_FLOAT, 0.8f},
    {PlayerParameters::PARAM_WR_WIPE_ACCEPT_PERCENTAGE, "WR Wipe accept percentage", ROW_FLOAT, 0.8f},
    {PlayerParameters::PARAM_WR_PUSH_ACCEPT_PERCENTAGE, "WR Push accept percentage", ROW_FLOAT, 0.8f},
    {PlayerParameters::PARAM_NC_WIPE_ACCEPT_PERCENTAGE, "NC Wipe accept percentage", ROW_FLOAT, 0.8f},
    {PlayerParameters::PARAM_NC_PUSH_ACCEPT_PERCENTAGE, "NC Push accept percentage", ROW_FLOAT, 0.8f},
    {PlayerParameters::PARAM_ICEPICK_LENGTH, "Icepick length", ROW_FLOAT, 1.5f},
    {PlayerParameters::PARAM_FIRST_MELEE_PREPARATION, nullptr, ROW_FLOAT, 0.25f},
    {PlayerParameters::PARAM_FIRST_MELEE_ACTION, nullptr, ROW_FLOAT, 0.29f},
    {PlayerParameters::PARAM_FIRST_MELEE_TIME, "First melee time", ROW_FLOAT, 1.5f},
    {PlayerParameters::PARAM_RIGHT_MELEE_PREPARATION, nullptr, ROW_FLOAT, 0.1f},
    {PlayerParameters::PARAM_RIGHT_MELEE_ACTION, nullptr, ROW_FLOAT, 0.56f},
    {PlayerParameters::PARAM_RIGHT_MELEE_TIME, "Right melee time", ROW_FLOAT, 1.8f},
    {PlayerParameters::PARAM_LEFT_MELEE_PREPARATION, nullptr, ROW_FLOAT, 0.1f},
    {PlayerParameters::PARAM_LEFT_MELEE_ACTION, nullptr, ROW_FLOAT, 0.56f},
    {PlayerParameters::PARAM_LEFT_MELEE_TIME, "Left melee time", ROW_FLOAT, 1.5f},
    {PlayerParameters::PARAM_RECOIL_TIME, "Recoil time", ROW_FLOAT, 0.8f},
    {PlayerParameters::PARAM_MELEE_TURN_ANGLE_PER_SECOND, "Melee turn angle psec", ROW_FLOAT, 180.0f},
    {PlayerParameters::PARAM_MELEE_KNOCKBACK_FIRST, "Melee knockback first", ROW_FLOAT, 1.5f},
    {PlayerParameters::PARAM_MELEE_KNOCKBACK_SECOND, "Melee knockback second", ROW_FLOAT, 2.0f},
    {PlayerParameters::PARAM_MELEE_KNOCKBACK_THIRD, "Melee knockback third", ROW_FLOAT, 2.5f},
    {PlayerParameters::PARAM_MELEE_RECOIL_TEST_ANGLE, "Melee recoil test angle", ROW_FLOAT, 20.0f},
    {PlayerParameters::PARAM_MELEE_DAMAGE_FIRST, "Melee damage first", ROW_FLOAT, 0.3f},
    {PlayerParameters::PARAM_MELEE_DAMAGE_SECOND, "Melee damage second", ROW_FLOAT, 0.3f},
    {PlayerParameters::PARAM_MELEE_DAMAGE_THIRD, "Melee damage third", ROW_FLOAT, 0.3f},
    {PlayerParameters::PARAM_SENSING_ENABLED, nullptr, ROW_BOOL, 1.0f},
    {PlayerParameters::PARAM_FREE_CAMERA_ENABLED, nullptr, ROW_BOOL, 1.0f},
    {PlayerParameters::PARAM_FORCED_AIMING, nullptr, ROW_BOOL, 0.0f},
    {PlayerParameters::PARAM_HOLD_PLAYER_STRENGTH, "Hold: Player Strength", ROW_FLOAT, 0.3f},
    {PlayerParameters::PARAM_RUNNING_ENABLED, "enable running", ROW_BOOL, 1.0f},
    {PlayerParameters::PARAM_WIND_MAXIMUM_DRAG, "Wind: Maximum drag", ROW_FLOAT, 1.0f},
    {PlayerParameters::PARAM_WIND_HARMFUL_DAMAGE, "Wind: Harmfull wind damage", ROW_FLOAT, 0.1f},
    {PlayerParameters::PARAM_MOVEMENT_ENABLED, "enable movement", ROW_BOOL, 1.0f},
    {PlayerParameters::PARAM_AIM_GAME_EVENTS_ENABLED, "aim game events enabled", ROW_BOOL, 0.0f},
    {PlayerParameters::PARAM_MELEE_ATTACK_ENABLED, "melee attack enabled", ROW_BOOL, 1.0f},
    {PlayerParameters::PARAM_DAMAGE_POWERUP_TIME, "damage powerup time", ROW_FLOAT, 25.0f},
    {PlayerParameters::PARAM_DAMAGE_POWERUP_FACTOR, "damage powerup factor", ROW_FLOAT, 3.0f},
    {PlayerParameters::PARAM_MAX_RIP_RANGE, "max rip range", ROW_FLOAT, 20.0f},
    {PlayerParameters::PARAM_CAN_TAKE_DAMAGE, "can take damage", ROW_BOOL, 1.0f},
    {PlayerParameters::PARAM_SHOW_RIP_SYMBOLS_ALWAYS, "show rip symbols always", ROW_BOOL, 0.0f},
};

// The capsule's resting gap over the ground, as a share of its height.
constexpr float KEEP_DISTANCE_PER_HEIGHT = 0.02f;
// For unit vectors a dot product of -0.95 means an angle of about 162 degrees, so nearly opposite
// directions.
constexpr float WALL_SLIDING_MIN_DOT = -0.95f;
// Both gravities point down along Y; the one for the air is five times as strong.
const Vector3 GROUND_GRAVITY(0.0f, -20.0f, 0.0f);
const Vector3 AIR_GRAVITY(0.0f, -100.0f, 0.0f);

} // namespace PlayerParametersTable

// The base class must have its table of TABLE_SIZE slots before the loop stores into it. Slots
// that no row names keep what the base constructor gave them.
PlayerParameters::PlayerParameters() : Parameters(TABLE_SIZE)
{
    using namespace PlayerParametersTable;
    for (const Row& row : ROWS)
    {
        // Unnamed slots stay out of the file: SetValue leaves them unserialized.
        if (row.type == ROW_FLOAT)
        {
            // A named row is registered under its key, which is how the serializer finds it. A row
            // without a key only gets its value, and code reaches it by slot alone.
            if (row.key != nullptr)
                AddParameter(row.key, row.value, row.slot);
            else
                SetValue(row.slot, row.value);
        }
        else
        {
            // The comparison makes the argument a bool, so the slot is stored as a switch; passing
            // row.value itself would hand over a float.
            if (row.key != nullptr)
                AddParameter(row.key, row.value != 0.0f, row.slot);
            else
                SetValue(row.slot, row.value != 0.0f);
        }
    }
}

// Wraps the base class's data in a section of its own, so its keys cannot mix with those of the
// caller. The keepDynamic choice is passed on unchanged.
void PlayerParameters::Serialize(Serializer* serializer, const char* name, bool keepDynamic)
{
    serializer->Section("PlayerParameters", name);
    Parameters::Serialize(serializer, name, keepDynamic);
    serializer->SectionEnd();
    // Comes after the section has ended, when all values are in place, so the player does not act
    // on a half-read table. Writing changes nothing and sends no notice, and without a player
    // there is nobody to tell.
    if (serializer->IsReading() && Player::singletonPointer != nullptr)
        Player::singletonPointer->OnParametersChanged();
}

// Gathers the settings in a local struct and hands them over in one Init call at the end. The
// method is const: a size replaced below goes to the controller only, the table keeps the loaded
// one, and the next call warns again.
void PlayerParameters::InitCharacterController(CharacterController& controller, const Vector3& position) const
{
    using namespace PlayerParametersTable;
    CharacterController::InitParams params;
    params.maxSlopeRadians = GetFloat(PARAM_MAX_SLOPE);
    params.height = GetFloat(PARAM_HEIGHT);
    // The table holds a diameter, the controller wants a radius: 0.35 becomes 0.175.
    params.radius = 0.5f * GetFloat(PARAM_DIAMETER);
    // Written as a negated "all good" test so that a NaN is caught too: each comparison with it is
    // false, which makes the whole condition true. A height of 0.3 with a diameter of 0.35 fails
    // the last part, while a height equal to the diameter still passes as a sphere.
    if (!(params.height >= MIN_CAPSULE_SIZE && params.radius >= 0.5f * MIN_CAPSULE_SIZE &&
          params.height >= 2.0f * params.radius))
    {
        // A capsule needs a positive radius and room for both caps.
        Warning("PlayerParameters: \"Height\" %g and \"Diameter\" %g make no capsule; the capsule takes %g "
                "and %g\n",
                params.height, 2.0f * params.radius, DEFAULT_HEIGHT, DEFAULT_DIAMETER);
        // Both sizes are replaced even if only one was bad, because a default paired with a loaded
        // value could again leave the height below the diameter.
        params.height = DEFAULT_HEIGHT;
        params.radius = 0.5f * DEFAULT_DIAMETER;
    }
    params.startPos = position;
    params.gravity = GROUND_GRAVITY;
    params.airGravity = AIR_GRAVITY;
    params.maxJumpDown = GetFloat(PARAM_MAX_JUMPDOWN_HEIGHT);
    // Computed after the size check, so it follows the height really used: 0.02 * 1.74 gives a gap
    // of about 0.035.
    params.keepDistance = KEEP_DISTANCE_PER_HEIGHT * params.height;
    params.stairHeightLow = GetFloat(PARAM_STEPHEIGHT_LOW);
    params.stairHeightHigh = GetFloat(PARAM_STEPHEIGHT_HIGH);
    params.wallSlidingMinDot = WALL_SLIDING_MIN_DOT;
    // Must stay last, since fields set after this call would not be part of what Init receives.
    controller.Init(params);
}
