/*
 * Fills the tables of tunable values for enemies and passes them through a Serializer. For a class
 * of enemy, the constructor enters the default rows, InitializeValuesForType then overwrites what
 * differs for one type, and Serialize handles the table together with the symbol strings. Loading
 * a file has to come after the type's values, which would otherwise overwrite what was loaded. The
 * global and climber tables enter their defaults directly in their constructors, and the death
 * effects are plain members without a table.
 */
#include "Game/Enemy/EnemyClassParameters.h"

#include "Game/Enemy/EnemySettings.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Random.h"

#include <cstdio>

namespace
{

// Selects which overload of SetValue or AddParameter a row goes through, and so the type its slot
// gets.
enum RowType
{
    ROW_FLOAT,
    ROW_INT,
    ROW_BOOL,
};

// One default value for one slot. A single float field carries all three types, which keeps the
// rows uniform; AddRow converts it on entry.
struct Row
{
    // Index into the table, which the constructor sizes with TABLE_SIZE, so it has to stay below
    // that.
    int slot;
    const char* key; // null: only code sets the slot
    RowType type;
    // Whole numbers are written as 2.0f for 2, and switches as 0.0f for false or any other value
    // for true.
    float value;
};

// Every slot in slot order; PARAM_HOLD_RELOAD_TIME has none.
constexpr Row CLASS_ROWS[] = {
    {PARAM_TURN_ANGLE_PER_SECOND, "Turn angle per second", ROW_FLOAT, 70.0f},
    {PARAM_FADETIME, "Fade timer", ROW_FLOAT, 0.3f},
    {PARAM_ON_SYMBOL_DESTROYED_STUN_TIME, "stuntime onHit", ROW_FLOAT, 2.0f},
    {PARAM_ON_HIT_MELEE_STUN_TIME, "stuntime on melee hit", ROW_FLOAT, 0.7f},
    {PARAM_ON_HIT_RANGED_STUN_TIME, "stuntime on ranged hit", ROW_FLOAT, 0.7f},
    {PARAM_APPEAR_TIME, "teleport in time", ROW_FLOAT, 0.7f},
    {PARAM_RETREAT_TIME, "teleport out time", ROW_FLOAT, 0.7f},
    {PARAM_APPEAR_RAPID_TIME, "teleport rapid in time", ROW_FLOAT, 0.3f},
    {PARAM_RETREAT_RAPID_TIME, "teleport rapid out time", ROW_FLOAT, 0.3f},
    {PARAM_APPEAR_WALL_TIME, "teleport wall in time", ROW_FLOAT, 0.7f},
    {PARAM_RETREAT_WALL_TIME, "teleport wall out time", ROW_FLOAT, 0.7f},
    {PARAM_ON_SYMBOL_DESTROYED_PUSHED_AWAY_TIME, "on destroyed retreat time", ROW_FLOAT, 2.0f},
    {PARAM_HOOK_FREE_TRIUMPH_TIME, "hook free triumph time", ROW_FLOAT, 2.0f},
    {PARAM_RIP_FAIL_TRIUMPH_TIME, "rip fail triumph time", ROW_FLOAT, 2.0f},
    {PARAM_HEAD_HEIGHT, "head height", ROW_FLOAT, 1.7f},
    {PARAM_SPELL_INTERRUPTED, "spell interrupted time", ROW_FLOAT, 2.0f},
    {PARAM_SENSE_CYLINDER_YOFFSET, nullptr, ROW_FLOAT, 0.0f},
    {PARAM_SENSE_CYLINDER_HEIGHT, nullptr, ROW_FLOAT, 2.3f},
    {PARAM_SENSE_CYLINDER_RADIUS, nullptr, ROW_FLOAT, 0.3f},
    {PARAM_SOLID_DISTANCE, "solid distance", ROW_FLOAT, 5.0f},
    {PARAM_LIFE, "life energy", ROW_FLOAT, 1.9f},
    {PARAM_SYMBOL_THRESHOLD, "symbol appear threshold", ROW_FLOAT, 1.0f},
    {PARAM_TELEPORT_STAYHIDDEN_MIN_TIME, "Teleport stay hidden min Time", ROW_FLOAT, 0.0f},
    {PARAM_TELEPORT_STAYHIDDEN_MAX_TIME, "Teleport stay hidden max Time", ROW_FLOAT, 0.0f},
    {PARAM_TELEPORT_ENEMY_MIN_DISTANCE, "Teleport Enemy min Distance", ROW_FLOAT, 2.0f},
    {PARAM_TELEPORT_ENEMY_MAX_DISTANCE, "Teleport Enemy max Distance", ROW_FLOAT, 5.0f},
    {PARAM_PASSIVE_TELEPORTAWAY_DISTANCE, "Passive teleport dist", ROW_FLOAT, 4.0f},
    {PARAM_ATTACK_ZONE_MIN_DISTANCE, "attack zone min distance", ROW_FLOAT, 1.5f},
    {PARAM_ATTACK_ZONE_MAX_DISTANCE, "attack zone max distance", ROW_FLOAT, 3.5f},
    {PARAM_ATTACK_ZONE_MIN_PAUSE_TIME, "attack zone min pause time", ROW_FLOAT, 1.5f},
    {PARAM_ATTACK_ZONE_MAX_PAUSE_TIME, "attack zone max pause time", ROW_FLOAT, 2.0f},
    {PARAM_ATTACK_ZONE_CHANCE_TO_STRAFE, "attack zone chance to strafe", ROW_FLOAT, 0.3f},
    {PARAM_ATTACK_ZONE_STRAFE_TIME, "attack zone strafe time", ROW_FLOAT, 1.0f},
    {PARAM_ANIMATION_SPEED, "animation speed", ROW_FLOAT, 1.0f},
    {PARAM_ANIMATION_SPEED_PASSIVE, "anim speed passive", ROW_FLOAT, 0.8f},
    {PARAM_ANIM_SPEED_WHILE_GRABBED, "speed while grabbed", ROW_FLOAT, 0.7f},
    {PARAM_ANIMATION_SPEEDCHANGE_TIME, "speed change time", ROW_FLOAT, 0.5f},
    {PARAM_PLAYER_MOVE_CHECK_DISTANCE, "Player Move distance", ROW_FLOAT, 5.0f},
    {PARAM_PLAYER_MOVE_TO_ACTION_DISTANCE, "Player Moveto action distance", ROW_FLOAT, 2.5f},
    {PARAM_PLAYER_MOVE_AWAY_ACTION_DISTANCE, "Player Moveaway action distance", ROW_FLOAT, 4.5f},
    {PARAM_DAMAGE_UNTIL_DISAPPEAR, "Damage taken to flee", ROW_FLOAT, 0.3f},
    {PARAM_PLAYER_DAMAGE_UNTIL_DISAPPEAR, "Player damage until disappear", ROW_FLOAT, 0.5f},
    {PARAM_WALK_DIRECT_MAX_OFFSET_ANGLE, "walk direct max offset angle", ROW_FLOAT, 20.0f},
    {PARAM_WALK_DIRECT_ARCS_PER_SECOND, "walk direct arcs per sec", ROW_FLOAT, 1.0f},
    {PARAM_HOLD_PREPARE_TIME, "hold prepare time", ROW_FLOAT, 1.5f},
    {PARAM_HOLD_POWERBAR_START_VALUE, "hold powerbar(TM) start value", ROW_FLOAT, 0.5f},
    {PARAM_HOLD_STRENGTH, "hold strength", ROW_FLOAT, 0.2f},
    {PARAM_HOLD_START_DISTANCE, "hold start distance", ROW_FLOAT, 1.9f},
    {PARAM_HOLD_WIGGLED_OFF, "hold wiggle off time", ROW_FLOAT, 2.0f},
    {PARAM_HOLD_DAMAGE, "hold damage", ROW_FLOAT, 0.25f},
    {PARAM_HOLD_HIT_FREQUENCY, "hold hit frequency", ROW_FLOAT, 1.0f},
    {PARAM_HOLD_NECESSARY_PLAYER_DISTANCE, "hold necessary distance", ROW_FLOAT, 0.8f},
    {PARAM_QUICKMELEE_RANGE, "quickmelee range", ROW_FLOAT, 1.0f},
    {PARAM_QUICKMELEE_DAMAGE, "quickmelee damage", ROW_FLOAT, 0.1f},
    {PARAM_QUICKMELEE_PREHITTIME, "quickmelee prehit time", ROW_FLOAT, 0.2f},
    {PARAM_QUICKMELEE_HITTIME, "quickmelee hit time", ROW_FLOAT, 0.4f},
    {PARAM_PENETRATE_HIT_DISTANCE, "pl penetration hit distance", ROW_FLOAT, 0.4f},
    {PARAM_PENETRATE_DAMAGE_PER_SECOND, "pl penetration damage", ROW_FLOAT, 0.3f},
    {PARAM_MELEE_RANGE, "melee range", ROW_FLOAT, 2.0f},
    {PARAM_MELEE_HIT_RANGE, "melee hit range", ROW_FLOAT, 1.5f},
    {PARAM_MELEE_DAMAGE, "melee damage", ROW_FLOAT, 0.3f},
    {PARAM_MELEE_PREHITTIME, "melee prehit time", ROW_FLOAT, 1.0f},
    {PARAM_MELEE_HITTIME, "melee hit time", ROW_FLOAT, 0.5f},
    {PARAM_MELEE_POSTTIME, "melee post time", ROW_FLOAT, 0.5f},
    {PARAM_MELEE_MISSEDTIME, "melee missed time", ROW_FLOAT, 1.0f},
    {PARAM_MELEE_DAMAGE_FROM_BEHIND, "melee damage from behind", ROW_FLOAT, 0.15f},
    {PARAM_MELEE_NECESSARY_PLAYER_DISTANCE, "melee necessary player distance", ROW_FLOAT, 0.8f},
    {PARAM_TELEPORT_ATTACK_DISTANCE, "teleport attack distance", ROW_FLOAT, 2.5f},
    {PARAM_TELEPORT_ATTACK_HIDDEN_TIME, "teleport attack stay hidden", ROW_FLOAT, 0.5f},
    {PARAM_APPEAR_WAIT_RADIUS_INNER, "appear wait radius inner", ROW_FLOAT, 1.0f},
    {PARAM_APPEAR_WAIT_RADIUS_OUTER, "appear wait radius outer", ROW_FLOAT, 10.0f},
    {PARAM_APPEAR_WAIT_TIME_INNER, "appear wait timer inner", ROW_FLOAT, 2.0f},
    {PARAM_TELEPORT_START_Y_OFFSET, nullptr, ROW_FLOAT, 0.0f},
    {PARAM_ALWAYS_ACTIVE_BEHAVIOUR, nullptr, ROW_BOOL, 0.0f},
    {PARAM_MOVE_IN_AIR_MAXTIME, nullptr, ROW_FLOAT, 0.5f},
    {PARAM_IS_PHYSICAL, nullptr, ROW_BOOL, 0.0f},
    {PARAM_FARMER_MELEE_ATTACK_COUNT, "farmer melee attack count", ROW_INT, 2.0f},
    {PARAM_FARMER_HOLD_ATTACK_COUNT, "farmer hold attack count", ROW_INT, 1.0f},
    {PARAM_MONK_RANGED_ATTACK_COUNT, "monk ranged attack count", ROW_INT, 1.0f},
    {PARAM_MONK_DRIVEBY_ATTACK_COUNT, "monk driveby attack count", ROW_INT, 1.0f},
    {PARAM_KNOCKBACK_GUN, "knockback gun", ROW_FLOAT, 1.0f},
    {PARAM_KNOCKBACK_ROCKET, "knockback rocket", ROW_FLOAT, 1.5f},
    {PARAM_KNOCKBACK_SHOTGUN, "knockback shotgun", ROW_FLOAT, 1.5f},
    {PARAM_RANGED_ATTACK_DAMAGE, "ranged attack damage", ROW_FLOAT, 0.3f},
    {PARAM_RANGED_ATTACK_PREPARETIME, "ranged attack prepare time", ROW_FLOAT, 1.0f},
    {PARAM_RANGED_ATTACK_LAUNCHTIME, "ranged attack launch time", ROW_FLOAT, 1.0f},
    {PARAM_GRABBER_ATTACK_DAMAGE, "grabber damage", ROW_FLOAT, 0.3f},
    {PARAM_GRABBER_ATTACK_PREPARETIME, "grabber prepare time", ROW_FLOAT, 0.5f},
    {PARAM_GRABBER_ATTACK_LAUNCHDISTANCE, "grabber launch distance", ROW_FLOAT, 10.0f},
    {PARAM_GRABBER_ATTACK_PULLTIME, "grabber pull time", ROW_FLOAT, 1.0f},
    {PARAM_GRABBER_ATTACK_RETURNTIME, "grabber return time", ROW_FLOAT, 0.7f},
    {PARAM_DRIVEBY_DAMAGE, "driveby damage", ROW_FLOAT, 0.3f},
    {PARAM_DRIVEBY_HIT_RANGE, "driveby hit range", ROW_FLOAT, 0.7f},
    {PARAM_DRIVEBY_PREPARETIME, "driveby prepare time", ROW_FLOAT, 1.0f},
    {PARAM_DRIVEBY_DRIVE_OVER_TARGET_DISTANCE, "driveby over target distance", ROW_FLOAT, 3.0f},
    {PARAM_DRIVEBY_FINISHTIME, "driveby finish time", ROW_FLOAT, 2.0f},
    {PARAM_DRIVEBY_INVULNERABLE, nullptr, ROW_BOOL, 0.0f},
    {PARAM_PUSH_MAXRANGE, "push attack range", ROW_FLOAT, 5.0f},
    {PARAM_PUSH_DAMAGE, "push attack damage", ROW_FLOAT, 0.2f},
    {PARAM_MOVE_AMBIENCE_TIME, "move ambience time", ROW_FLOAT, 3.0f},
    {PARAM_FLY_Y_VELOCITY, "fly y velocity per second", ROW_FLOAT, 0.7f},
    {PARAM_FLY_Y_OFFSET, "fly y offset timer", ROW_FLOAT, 0.2f},
    {PARAM_STRAFE_SPEED_FACTOR, "strafe speed factor", ROW_FLOAT, 2.0f},
    {PARAM_STRAFE_SPEED_FACTOR_FAR, "strafe speed factor when far", ROW_FLOAT, 3.0f},
    {PARAM_STRAFE_SPEED_FACTOR_FAR_DIST, "strafe speed far distance", ROW_FLOAT, 30.0f},
    {PARAM_STRAFE_MIN_RADIUS, "strafe min radius", ROW_FLOAT, 20.0f},
    {PARAM_STRAFE_MAX_RADIUS, "strafe max radius", ROW_FLOAT, 25.0f},
    {PARAM_STRAFE_MIN_MOVEMENT, "strafe min movement", ROW_FLOAT, 24.0f},
    {PARAM_STRAFE_MAX_MOVEMENT, "strafe max movement", ROW_FLOAT, 50.0f},
    {PARAM_STRAFE_MIN_DIST_CENTER, "strafe min distance to center", ROW_FLOAT, 0.0f},
    {PARAM_STRAFE_MIN_DIST_CENTER_SPEED, "strafe speed for min distance to center", ROW_FLOAT, 2.0f},
    {PARAM_STRAFE_HEIGHT_BASE, "strafe base height to center", ROW_FLOAT, 2.0f},
    {PARAM_STRAFE_HEIGHT_VARIANCE, "strafe height variance to center", ROW_FLOAT, 1.5f},
    {PARAM_STRAFE_ENDING_MOVEMENT, "strafe movement when ending animation", ROW_FLOAT, 12.0f},
    {PARAM_STRAFE_THROUGH_POINTS_OFFSET, "strafe radius offset through points", ROW_FLOAT, 2.0f},
    {PARAM_SWOOP_ROTATE_SPEED_FACTOR, "swoop rotate speed factor", ROW_FLOAT, 3.0f},
    {PARAM_SWOOP_ROTATE_BEGIN_TIME, "swoop rotation adjust begin time", ROW_FLOAT, 1.8f},
    {PARAM_SWOOP_ROTATE_END_TIME, "swoop rotation adjust end time", ROW_FLOAT, 5.0f},
    {PARAM_SWOOP_MOVE_BEGIN_TIME, "swoop move adjust begin time", ROW_FLOAT, 2.7f},
    {PARAM_SWOOP_MOVE_END_TIME, "swoop move adjust end time", ROW_FLOAT, 5.0f},
    {PARAM_SWOOP_MOVE_TOTAL, "swoop total move distance in ani", ROW_FLOAT, 18.0f},
    {PARAM_SWOOP_HEIGHT_BEGIN_TIME, "swoop height adjust begin time", ROW_FLOAT, 3.5f},
    {PARAM_SWOOP_HEIGHT_END_TIME, "swoop height adjust end time", ROW_FLOAT, 5.0f},
    {PARAM_SWOOP_SAFE_OFFSET, "swoop target safe offset", ROW_FLOAT, 2.0f},
    {PARAM_WIND_ATTACK_TIME_BASE, "windattack base time", ROW_FLOAT, 5.0f},
    {PARAM_WIND_ATTACK_TIME_VARIANCE, "windattack time variance", ROW_FLOAT, 2.0f},
    {PARAM_LIGHTNING_HITRADIUS, "lightning attack hitradius", ROW_FLOAT, 2.0f},
    {PARAM_TIMEOUT_FOR_FINAL_KILL, "timeout for final kill", ROW_FLOAT, 15.0f},
    {PARAM_BLADES_DAMAGE, "blades damage", ROW_FLOAT, 0.2f},
    {PARAM_TILT_PLAYER_CAM_RESET, "tilt player cam for enemy reset", ROW_BOOL, 0.0f},
    {PARAM_TILT_PLAYER_CAM, "tilt player cam for enemy", ROW_BOOL, 0.0f},
    {PARAM_TILT_PLAYER_CAM_MAXANGLE, "tilt player cam max angle", ROW_FLOAT, 20.0f},
    {PARAM_INVISIBLE_WALKTHROUGH_DAMAGE, "invisible enemy walkthrough damage", ROW_FLOAT, 0.05f},
    {PARAM_INVISIBLE_WALKTHROUGH_DAMAGE_COOLDOWN, "invisible enemy damage cooldown", ROW_FLOAT, 3.0f},
};

// Enters one row by one of two routes. A row with a key is registered under that name; a row
// without one only has its slot filled. Both routes make the same conversions, so a new row type
// needs a case in each switch.
void AddRow(Parameters& table, const Row& row)
{
    // PARAM_SENSE_CYLINDER_HEIGHT takes this route: its slot gets 2.3 and no name is registered
    // for it.
    if (row.key == nullptr)
    {
        switch (row.type)
        {
        case ROW_FLOAT:
            table.SetValue(row.slot, row.value);
            break;
        case ROW_INT:
            // The cast picks the integer overload; passing the float as it is would store the
            // value as a float. It cuts off any fraction.
            table.SetValue(row.slot, static_cast<int>(row.value));
            break;
        case ROW_BOOL:
            // The comparison yields a real bool and so picks that overload: 0.0f for
            // PARAM_IS_PHYSICAL becomes false.
            table.SetValue(row.slot, row.value != 0.0f);
            break;
        }
        return;
    }
    // The table interns the key: every table naming a slot so shares one copy.
    const char* key = row.key;
    // Mind the argument order: AddParameter takes the value before the slot, SetValue the slot
    // before the value. For an integer row both are int, so the compiler would not notice a swap.
    switch (row.type)
    {
    case ROW_FLOAT:
        table.AddParameter(key, row.value, row.slot);
        break;
    case ROW_INT:
        // PARAM_FARMER_MELEE_ATTACK_COUNT arrives as 2.0f and is registered as the integer 2.
        table.AddParameter(key, static_cast<int>(row.value), row.slot);
        break;
    case ROW_BOOL:
        table.AddParameter(key, row.value != 0.0f, row.slot);
        break;
    }
}

// Sets the three slots together so that no type ends up with a cylinder mixed from two sources.
// Their rows have no key. A type that doesn't call this keeps the row defaults of offset 0, height
// 2.3 and radius 0.3.
void SenseCylinder(Parameters& table, float yOffset, float height, float radius)
{
    table.SetValue(PARAM_SENSE_CYLINDER_YOFFSET, yOffset);
    table.SetValue(PARAM_SENSE_CYLINDER_HEIGHT, height);
    table.SetValue(PARAM_SENSE_CYLINDER_RADIUS, radius);
}

// Turns on both switches, which are off by default, and replaces the default limit of 20. Types
// that want only part of this set the slots themselves.
void TiltCamera(Parameters& table, float maxAngle)
{
    table.SetValue(PARAM_TILT_PLAYER_CAM_RESET, true);
    table.SetValue(PARAM_TILT_PLAYER_CAM, true);
    table.SetValue(PARAM_TILT_PLAYER_CAM_MAXANGLE, maxAngle);
}

} // namespace

// The base is given the table's size before the rows go in, as each of them writes to a fixed
// slot. A slot without a row keeps whatever the base gave it.
EnemyClassParameters::EnemyClassParameters() : Parameters(TABLE_SIZE)
{
    for (const Row& row : CLASS_ROWS)
        AddRow(*this, row);
}

EnemyClassParameters::~EnemyClassParameters() = default;

// Writes only what differs for the type and does not first go back to the row defaults, so it
// expects a fresh table. Called for ENEMY_WALLBOSS and then for ENEMY_FARMER1, it would leave the
// boss's camera limit of 15 and its always active behaviour in place. At the end the start and
// dynamic values are made equal, copying from whichever set UsesDynamic says is in use.
void EnemyClassParameters::InitializeValuesForType(int type)
{
    switch (type)
    {
    case EnemySettings::ENEMY_FARMER1:
    case EnemySettings::ENEMY_FARMER2:
    case EnemySettings::ENEMY_FARMER3:
    case EnemySettings::ENEMY_FARMER4:
        // These cylinder numbers and the hold distance below repeat the row defaults, so on a
        // fresh table only PARAM_IS_PHYSICAL really changes for this group. Written out, they hold
        // even if the defaults are changed.
        SenseCylinder(*this, 0.0f, 2.3f, 0.3f);
        SetValue(PARAM_HOLD_START_DISTANCE, 1.9f);
        SetValue(PARAM_IS_PHYSICAL, true);
        break;
    case EnemySettings::ENEMY_MONK1:
    case EnemySettings::ENEMY_MONK2:
    case EnemySettings::ENEMY_MONK3:
    case EnemySettings::ENEMY_SEXTON:
        // The cylinder starts 0.1 higher than the default and keeps its height and radius.
        // PARAM_IS_PHYSICAL is not touched, so it stays false on a fresh table.
        SenseCylinder(*this, 0.1f, 2.3f, 0.3f);
        // Slightly more than twice the default of 1.9. The slot has a key, so unlike the cylinder
        // it can also be set by name.
        SetValue(PARAM_HOLD_START_DISTANCE, 4.0f);
        break;
    case EnemySettings::ENEMY_CLIMBER1:
    case EnemySettings::ENEMY_CLIMBER2:
    case EnemySettings::ENEMY_CLIMBER3:
        SenseCylinder(*this, 0.0f, 2.4f, 0.3f);
        SetValue(PARAM_HOLD_START_DISTANCE, 1.9f);
        // Doubles the default of 0.5; no other type changes this slot.
        SetValue(PARAM_MOVE_IN_AIR_MAXTIME, 1.0f);
        break;
    case EnemySettings::ENEMY_WALLBOSS:
    case EnemySettings::ENEMY_WALLBOSS2:
        // Height 5 and radius 1 against 2.3 and 0.3 by default, with the base raised by 0.5.
        SenseCylinder(*this, 0.5f, 5.0f, 1.0f);
        SetValue(PARAM_ALWAYS_ACTIVE_BEHAVIOUR, true);
        // Only this pair of types sets the slot; for all others it keeps the false from its row.
        // It has no key, so this is where to change it.
        SetValue(PARAM_DRIVEBY_INVULNERABLE, true);
        SetValue(PARAM_IS_PHYSICAL, true);
        TiltCamera(*this, 15.0f);
        break;
    case EnemySettings::ENEMY_SHADOWBOSS:
        SetValue(PARAM_ALWAYS_ACTIVE_BEHAVIOUR, true);
        // Replaces the default of 70. The slot is registered as "Turn angle per second", so this
        // is a starting value that can still be changed under that name.
        SetValue(PARAM_TURN_ANGLE_PER_SECOND, 120.0f);
        SenseCylinder(*this, 0.0f, 3.0f, 1.0f);
        SetValue(PARAM_IS_PHYSICAL, true);
        TiltCamera(*this, 15.0f);
        break;
    case EnemySettings::ENEMY_PASSBOSS:
        SenseCylinder(*this, 0.0f, 4.0f, 1.5f);
        // No other type moves this slot away from its default of 0. It has no key either, so the
        // number has to be changed here.
        SetValue(PARAM_TELEPORT_START_Y_OFFSET, -7.3f);
        SetValue(PARAM_ALWAYS_ACTIVE_BEHAVIOUR, true);
        SetValue(PARAM_IS_PHYSICAL, true);
        TiltCamera(*this, 15.0f);
        break;
    case EnemySettings::ENEMY_CAMPBOSS:
        SetValue(PARAM_ALWAYS_ACTIVE_BEHAVIOUR, true);
        SetValue(PARAM_IS_PHYSICAL, true);
        // Sets the angle alone, so TiltCamera would do too much here: both switches keep their
        // value, which is false on a fresh table. The cylinder also stays at the row defaults.
        SetValue(PARAM_TILT_PLAYER_CAM_MAXANGLE, 10.0f);
        break;
    case EnemySettings::ENEMY_SUMMITBOSS:
        SetValue(PARAM_ALWAYS_ACTIVE_BEHAVIOUR, true);
        // Switches the tilt on without naming an angle, so the limit stays at the default of 20.
        // PARAM_IS_PHYSICAL is left false on a fresh table, unlike for the other bosses in this
        // switch.
        SetValue(PARAM_TILT_PLAYER_CAM_RESET, true);
        SetValue(PARAM_TILT_PLAYER_CAM, true);
        break;
    // An unlisted type keeps the table as it is, but still goes through the copying below.
    default:
        break;
    }
    // The type's values are this table's own: the settings writer writes the
    // start values, so a value kept only as the dynamic one would be written
    // as the default and lost when the file is read back.
    if (UsesDynamic())
        CopyDynamicToStartValues();
    else
        CopyStartToDynamicValues();
}

// Draws until the index differs from the last one, so the same entry never comes twice in a row.
// This needs at least two entries, or the loop could not end after the first call. Two entries
// with the same text still count as different.
const char* EnemyClassParameters::GetRandomSymbolString()
{
    int index;
    // If the last index was 1 and the draws are 1, 1 and 0, the first two are thrown away and
    // entry 0 is returned.
    do
        index = Random::Int(SYMBOL_STRING_COUNT);
    while (index == lastRandomSymbolStringIndex);
    // Kept in the table, not with the caller, so everyone who draws from the same table shares one
    // history.
    lastRandomSymbolStringIndex = index;
    return symbolStrings[index].c_str();
}

// The order of the calls sets the layout of the section: table values first, then the two symbol
// numbers, then the strings. The keys are names in the data, so renaming one means that data saved
// under the old name no longer matches.
void EnemyClassParameters::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("EnemyClassParameters", name);
    // Called between Section and SectionEnd so that the table's values land in the same section as
    // the symbols.
    Parameters::Serialize(serializer, name, false);
    serializer->Update("SymbolCount", &numSymbols);
    serializer->Update("Highest Symbol", &highestSymbol);
    for (int i = 0; i < SYMBOL_STRING_COUNT; ++i)
    {
        // Large enough for any int: "symbol" takes 6 characters, the longest number 11 with its
        // sign, and the terminator 1, which makes 18.
        char key[24];
        // The keys count from 0, as the array does: symbol0, symbol1 and so on.
        std::snprintf(key, sizeof(key), "symbol%d", i);
        serializer->Update(key, symbolStrings[i]);
    }
    serializer->SectionEnd();
}

// Each call gives the key, the default and the slot, with the slot numbers belonging to this
// class, so they can't be mixed with those of the class parameters.
EnemyGlobalParameters::EnemyGlobalParameters() : Parameters(TABLE_SIZE)
{
    AddParameter("hit animation delay", 0.3f, HIT_ANIMATION_DELAY);
    AddParameter("symbols ripped animation delay", 0.3f, SYMBOLS_RIPPED_ANIMATION_DELAY);
    AddParameter("Minimum distance between enemies", 4.0f, MIN_DISTANCE_BETWEEN_ENEMIES);
    // The value is a cosine, so a larger number means a narrower angle: 0.2 is about 78.5 degrees,
    // and 1 would be 0 degrees.
    AddParameter("Cos Angle of free path of active enemy", 0.2f,
                 COS_ANGLE_FREE_PATH_ACTIVE_ENEMY);
    AddParameter("Evasion offset", 0.8f, EVASION_OFFSET);
    // The float suffix matters even for a whole number: a plain 3 would pick the integer overload
    // and register the value with another type.
    AddParameter("finishing move freeze time", 3.0f, FINISHING_MOVE_FREEZE_TIME);
}

// Only the section name differs from the other tables; all values lie in the base table, so there
// is nothing to add after it.
void EnemyGlobalParameters::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("EnemyGlobalParameters", name);
    Parameters::Serialize(serializer, name, false);
    serializer->SectionEnd();
}

// Holds one chance and one waiting time for each of three enemies, numbered in the keys. Along
// that numbering the chance halves, from 0.4 to 0.2 to 0.1, while the waiting time grows by 0.5 at
// each step.
ClimberParameters::ClimberParameters() : Parameters(TABLE_SIZE)
{
    AddParameter("Enemy1 do grabber chance", 0.4f, ENEMY1_GRABBER_CHANCE);
    AddParameter("Enemy2 do grabber chance", 0.2f, ENEMY2_GRABBER_CHANCE);
    AddParameter("Enemy3 do grabber chance", 0.1f, ENEMY3_GRABBER_CHANCE);
    AddParameter("Enemy1 wait for attack time", 0.5f, ENEMY1_WAIT_FOR_ATTACK_TIME);
    AddParameter("Enemy2 wait for attack time", 1.0f, ENEMY2_WAIT_FOR_ATTACK_TIME);
    AddParameter("Enemy3 wait for attack time", 1.5f, ENEMY3_WAIT_FOR_ATTACK_TIME);
}

void ClimberParameters::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("ClimberParameters", name);
    Parameters::Serialize(serializer, name, false);
    serializer->SectionEnd();
}

// Passes the members on directly, without a Parameters table, so a new value needs both a member
// and an Update call here. The two groups are nested sections inside an outer one, and each
// Section has to be matched by its own SectionEnd.
void EnemyDeathFxParameters::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("EnemyDeathFxParameters", name);
    serializer->Section("Death", name);
    serializer->Update("Gravity Max", &deathGravityMax);
    // Closes "Death" before "Redemption" opens; without it the second group would be nested inside
    // the first instead of standing beside it.
    serializer->SectionEnd();
    serializer->Section("Redemption", name);
    serializer->Update("crumble time", &crumbleTime);
    serializer->Update("crumble gravity factor", &crumbleGravityFactor);
    serializer->Update("disappear time", &disappearTime);
    serializer->Update("player attraction", &playerAttraction);
    serializer->SectionEnd();
    // Closes the outer section, after the call above has closed "Redemption".
    serializer->SectionEnd();
}
