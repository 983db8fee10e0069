/*
 * Lays out enemy tuning mostly as numbered slots in Parameters tables, with ordinary members for
 * what has no slot. Three of the classes join Parameters, which gives access by slot, to Object,
 * and each pairs its table with an enum that names the slots. For a single enemy kind, the
 * defaults come first and InitializeValuesForType then lays that type's values over them. The
 * enums all start again at 0, so a slot number means something only together with its own class:
 * slot 4 is a stun time in one, an evasion offset in another and a waiting time in the third. The
 * death effect has no table, only floats with defaults.
 */
#pragma once
// The tuning shared by all enemies of one kind: a table of timings, ranges
// and damages per enemy type, the values shared by every enemy, the climbers'
// attack-pattern chances, and the timings of the death and redemption effect.

#include "Library/Base/Object.h"
#include "Library/Util/Parameters.h"
#include "Library/Util/String.h"

// Slots of EnemyClassParameters; the value is the slot.
enum EnemyClassParameter
{
    // Only this slot is numbered by hand and the rest count up from it, so a slot inserted in the
    // middle moves all later ones and puts the marks at 10, 20 and so on out of step. A new slot
    // after PARAM_FADETIME, for instance, would turn PARAM_LIFE from 20 into 21.
    PARAM_TURN_ANGLE_PER_SECOND = 0,
    PARAM_FADETIME,
    PARAM_ON_SYMBOL_DESTROYED_STUN_TIME,
    PARAM_ON_HIT_MELEE_STUN_TIME,
    PARAM_ON_HIT_RANGED_STUN_TIME,
    PARAM_APPEAR_TIME,
    PARAM_RETREAT_TIME,
    PARAM_APPEAR_RAPID_TIME,
    PARAM_RETREAT_RAPID_TIME,
    PARAM_APPEAR_WALL_TIME,
    PARAM_RETREAT_WALL_TIME, // 10
    PARAM_ON_SYMBOL_DESTROYED_PUSHED_AWAY_TIME,
    PARAM_HOOK_FREE_TRIUMPH_TIME,
    PARAM_RIP_FAIL_TRIUMPH_TIME,
    PARAM_HEAD_HEIGHT,
    PARAM_SPELL_INTERRUPTED,
    PARAM_SENSE_CYLINDER_YOFFSET,
    PARAM_SENSE_CYLINDER_HEIGHT,
    PARAM_SENSE_CYLINDER_RADIUS,
    PARAM_SOLID_DISTANCE,
    PARAM_LIFE, // 20
    PARAM_SYMBOL_THRESHOLD,
    PARAM_TELEPORT_STAYHIDDEN_MIN_TIME,
    PARAM_TELEPORT_STAYHIDDEN_MAX_TIME,
    PARAM_TELEPORT_ENEMY_MIN_DISTANCE,
    PARAM_TELEPORT_ENEMY_MAX_DISTANCE,
    PARAM_PASSIVE_TELEPORTAWAY_DISTANCE,
    PARAM_ATTACK_ZONE_MIN_DISTANCE,
    PARAM_ATTACK_ZONE_MAX_DISTANCE,
    PARAM_ATTACK_ZONE_MIN_PAUSE_TIME,
    PARAM_ATTACK_ZONE_MAX_PAUSE_TIME, // 30
    PARAM_ATTACK_ZONE_CHANCE_TO_STRAFE,
    PARAM_ATTACK_ZONE_STRAFE_TIME,
    PARAM_ANIMATION_SPEED,
    PARAM_ANIMATION_SPEED_PASSIVE,
    PARAM_ANIM_SPEED_WHILE_GRABBED,
    PARAM_ANIMATION_SPEEDCHANGE_TIME,
    PARAM_PLAYER_MOVE_CHECK_DISTANCE,
    PARAM_PLAYER_MOVE_TO_ACTION_DISTANCE,
    PARAM_PLAYER_MOVE_AWAY_ACTION_DISTANCE,
    PARAM_DAMAGE_UNTIL_DISAPPEAR, // 40
    PARAM_PLAYER_DAMAGE_UNTIL_DISAPPEAR,
    PARAM_WALK_DIRECT_MAX_OFFSET_ANGLE,
    PARAM_WALK_DIRECT_ARCS_PER_SECOND,
    PARAM_HOLD_PREPARE_TIME,
    PARAM_HOLD_POWERBAR_START_VALUE,
    PARAM_HOLD_STRENGTH,
    PARAM_HOLD_START_DISTANCE,
    PARAM_HOLD_RELOAD_TIME, // no slot: nothing reads it
    PARAM_HOLD_WIGGLED_OFF,
    PARAM_HOLD_DAMAGE, // 50
    PARAM_HOLD_HIT_FREQUENCY,
    PARAM_HOLD_NECESSARY_PLAYER_DISTANCE,
    PARAM_QUICKMELEE_RANGE,
    PARAM_QUICKMELEE_DAMAGE,
    PARAM_QUICKMELEE_PREHITTIME,
    PARAM_QUICKMELEE_HITTIME,
    PARAM_PENETRATE_HIT_DISTANCE,
    PARAM_PENETRATE_DAMAGE_PER_SECOND,
    PARAM_MELEE_RANGE,
    PARAM_MELEE_HIT_RANGE, // 60
    PARAM_MELEE_DAMAGE,
    PARAM_MELEE_PREHITTIME,
    PARAM_MELEE_HITTIME,
    PARAM_MELEE_POSTTIME,
    PARAM_MELEE_MISSEDTIME,
    PARAM_MELEE_DAMAGE_FROM_BEHIND,
    PARAM_MELEE_NECESSARY_PLAYER_DISTANCE,
    PARAM_TELEPORT_ATTACK_DISTANCE,
    PARAM_TELEPORT_ATTACK_HIDDEN_TIME,
    PARAM_APPEAR_WAIT_RADIUS_INNER, // 70
    PARAM_APPEAR_WAIT_RADIUS_OUTER,
    PARAM_APPEAR_WAIT_TIME_INNER,
    PARAM_TELEPORT_START_Y_OFFSET,
    PARAM_ALWAYS_ACTIVE_BEHAVIOUR,
    PARAM_MOVE_IN_AIR_MAXTIME,
    // The enum records no type for a slot, so code that reads one has to pick the accessor, such
    // as GetBool, that fits what the slot holds.
    PARAM_IS_PHYSICAL,
    PARAM_FARMER_MELEE_ATTACK_COUNT,
    PARAM_FARMER_HOLD_ATTACK_COUNT,
    PARAM_MONK_RANGED_ATTACK_COUNT,
    PARAM_MONK_DRIVEBY_ATTACK_COUNT, // 80
    PARAM_KNOCKBACK_GUN,
    PARAM_KNOCKBACK_ROCKET,
    PARAM_KNOCKBACK_SHOTGUN,
    PARAM_RANGED_ATTACK_DAMAGE,
    PARAM_RANGED_ATTACK_PREPARETIME,
    PARAM_RANGED_ATTACK_LAUNCHTIME,
    PARAM_GRABBER_ATTACK_DAMAGE,
    PARAM_GRABBER_ATTACK_PREPARETIME,
    PARAM_GRABBER_ATTACK_LAUNCHDISTANCE,
    PARAM_GRABBER_ATTACK_PULLTIME, // 90
    PARAM_GRABBER_ATTACK_RETURNTIME,
    PARAM_DRIVEBY_DAMAGE,
    PARAM_DRIVEBY_HIT_RANGE,
    PARAM_DRIVEBY_PREPARETIME,
    PARAM_DRIVEBY_DRIVE_OVER_TARGET_DISTANCE,
    PARAM_DRIVEBY_FINISHTIME,
    PARAM_DRIVEBY_INVULNERABLE,
    PARAM_PUSH_MAXRANGE,
    PARAM_PUSH_DAMAGE,
    PARAM_MOVE_AMBIENCE_TIME, // 100
    PARAM_FLY_Y_VELOCITY,
    PARAM_FLY_Y_OFFSET,
    PARAM_STRAFE_SPEED_FACTOR,
    PARAM_STRAFE_SPEED_FACTOR_FAR,
    PARAM_STRAFE_SPEED_FACTOR_FAR_DIST,
    PARAM_STRAFE_MIN_RADIUS,
    PARAM_STRAFE_MAX_RADIUS,
    PARAM_STRAFE_MIN_MOVEMENT,
    PARAM_STRAFE_MAX_MOVEMENT,
    PARAM_STRAFE_MIN_DIST_CENTER, // 110
    PARAM_STRAFE_MIN_DIST_CENTER_SPEED,
    PARAM_STRAFE_HEIGHT_BASE,
    PARAM_STRAFE_HEIGHT_VARIANCE,
    PARAM_STRAFE_ENDING_MOVEMENT,
    PARAM_STRAFE_THROUGH_POINTS_OFFSET,
    PARAM_SWOOP_ROTATE_SPEED_FACTOR,
    // Rotation, movement and height each have a begin and an end slot, but the pairs start at 117,
    // 119 and 122 because PARAM_SWOOP_MOVE_TOTAL sits in between, so they can't be walked with a
    // fixed step.
    PARAM_SWOOP_ROTATE_BEGIN_TIME,
    PARAM_SWOOP_ROTATE_END_TIME,
    PARAM_SWOOP_MOVE_BEGIN_TIME,
    PARAM_SWOOP_MOVE_END_TIME, // 120
    PARAM_SWOOP_MOVE_TOTAL,
    PARAM_SWOOP_HEIGHT_BEGIN_TIME,
    PARAM_SWOOP_HEIGHT_END_TIME,
    PARAM_SWOOP_SAFE_OFFSET,
    PARAM_WIND_ATTACK_TIME_BASE,
    PARAM_WIND_ATTACK_TIME_VARIANCE,
    PARAM_LIGHTNING_HITRADIUS,
    PARAM_TIMEOUT_FOR_FINAL_KILL,
    PARAM_BLADES_DAMAGE,
    PARAM_TILT_PLAYER_CAM_RESET, // 130
    PARAM_TILT_PLAYER_CAM,
    PARAM_TILT_PLAYER_CAM_MAXANGLE,
    PARAM_INVISIBLE_WALKTHROUGH_DAMAGE,
    PARAM_INVISIBLE_WALKTHROUGH_DAMAGE_COOLDOWN,
    // The number of slots, not a slot itself. New slots go above it so that it keeps counting
    // them; 25 more fit before it reaches the TABLE_SIZE of 160.
    PARAM_CLASS_COUNT, // 135
};

// Both bases bring a GetName, and a call by that name would be ambiguous without the two using
// declarations for it below.
class EnemyClassParameters : public Parameters, public Object
{
public:
    static constexpr int TABLE_SIZE = 160;
    static constexpr int SYMBOL_STRING_COUNT = 5;

    EnemyClassParameters();
    ~EnemyClassParameters() override;
    // Copying is ruled out, so code that shares a set has to pass it by reference or pointer.
    EnemyClassParameters(const EnemyClassParameters&) = delete;
    EnemyClassParameters& operator=(const EnemyClassParameters&) = delete;

    const char* GetClassName() const override { return "EnemyClassParameters"; }
    // Declaring Serialize here hides the overloads of that name in Parameters, and the using
    // declaration after it makes them callable again on this type.
    void Serialize(Serializer* serializer, const char* name) override;
    using Parameters::Serialize;
    // A slot's key, and the object's own name.
    using Parameters::GetName;
    using Object::GetName;

    // The values of one enemy type over the defaults; types from ENEMY_COUNT
    // on change nothing.
    void InitializeValuesForType(int type);

    // One of the five strings at random, never the index of the last call;
    // "" for a string that holds nothing.
    const char* GetRandomSymbolString();

    // From here on the values are members outside the table, so access by slot does not reach
    // them.
    int numSymbols = 2;
    int highestSymbol = 3;
    String senseboneName;
    String symbolStrings[SYMBOL_STRING_COUNT];
    // Remembers the index to avoid on the next pick. The start value of -1 matches none of the
    // indices 0 to 4, so at first no string is ruled out.
    int lastRandomSymbolStringIndex = -1;
};

class EnemyGlobalParameters : public Parameters, public Object
{
public:
    enum Slot
    {
        HIT_ANIMATION_DELAY = 0,
        SYMBOLS_RIPPED_ANIMATION_DELAY,
        MIN_DISTANCE_BETWEEN_ENEMIES,
        // A cosine falls as its angle grows, so raising this value narrows the angle: 0.5 belongs
        // to 60 degrees, 0.87 to about 30.
        COS_ANGLE_FREE_PATH_ACTIVE_ENEMY,
        EVASION_OFFSET,
        FINISHING_MOVE_FREEZE_TIME,
    };
    static constexpr int TABLE_SIZE = 32;

    EnemyGlobalParameters();
    const char* GetClassName() const override { return "EnemyGlobalParameters"; }
    void Serialize(Serializer* serializer, const char* name) override;
    using Parameters::Serialize;
    // A slot's key, and the object's own name.
    using Parameters::GetName;
    using Object::GetName;
};

class ClimberParameters : public Parameters, public Object
{
public:
    enum Slot
    {
        // The three chances come first and the three waiting times after them, in the same enemy
        // order, so a waiting time lies three slots after its chance: enemy 2 has slots 1 and 4.
        ENEMY1_GRABBER_CHANCE = 0,
        ENEMY2_GRABBER_CHANCE,
        ENEMY3_GRABBER_CHANCE,
        ENEMY1_WAIT_FOR_ATTACK_TIME,
        ENEMY2_WAIT_FOR_ATTACK_TIME,
        ENEMY3_WAIT_FOR_ATTACK_TIME,
    };
    static constexpr int TABLE_SIZE = 32;

    ClimberParameters();
    const char* GetClassName() const override { return "ClimberParameters"; }
    void Serialize(Serializer* serializer, const char* name) override;
    using Parameters::Serialize;
    // A slot's key, and the object's own name.
    using Parameters::GetName;
    using Object::GetName;
};

class EnemyDeathFxParameters : public Object
{
public:
    const char* GetClassName() const override { return "EnemyDeathFxParameters"; }
    void Serialize(Serializer* serializer, const char* name) override;

    // With no constructor declared, these initialisers are the only defaults, and they hold until
    // Serialize or other code replaces them.
    float deathGravityMax = 40.0f;
    float crumbleTime = 2.0f;
    float disappearTime = 2.0f;
    float crumbleGravityFactor = 2.0f;
    float playerAttraction = 10.0f;
    // Not in the settings: only code sets them.
    float breachTime = 1.0f;
    float glowTime = 0.5f;
    float dissolveTime = 3.0f;
};
