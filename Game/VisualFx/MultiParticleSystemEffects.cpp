/*
 * Creates the game's shared particle systems, lets game code emit into them by effect and index,
 * and hands out clones of them. Each effect has a list of systems built from the tables below, and
 * a clone list keeps the order of its sources, which is how clones are later unlinked. On-demand
 * effects are standing sets of clones that are advanced and drawn from here; a level can replace
 * the wind blow sets with its own look. The expected order is Init, InitAfterLoading, then for
 * each level AddToLevelCast, OnLevelSettingsLoaded and OnLevelExit, and at the end Exit. Clones
 * must go before the systems they were made from.
 */
#include "Game/VisualFx/MultiParticleSystemEffects.h"

#include "Library/Debug/RunAccount.h"
#include "Library/GameElements/GeParticleSystem.h"
#include "Library/Main/Cast.h"
#include "Library/Main/CastManager.h"
#include "Library/Main/Serializer.h"
#include "Library/ParticleSystem/Emitter/VectorEmitter.h"
#include "Library/ParticleSystem/FastParticleSystem.h"
#include "Library/Platform/Platform.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Rows are found by enum value, so their order must follow the enum. A group is a name row ending
// in "|", its systems, and an empty closing row. The full name is prefix, group and system joined,
// as in "GlobalParticles|Gun|trail"; that keeps the "trail" of several weapons apart. The two
// teleport groups share a group name and differ in the system names only. The second column is a
// bone name, copied only for effects registered with bone names.
const MultiParticleSystemEffects::ParticleSystemName
    MultiParticleSystemEffects::particleSystemNames[MultiParticleSystemEffects::PS_COUNT] = {
    {"Barrier_ground|", ""}, // PS_BARRIER_GROUND_NAME
    {"ground_barrier_small", ""}, // PS_BARRIER_GROUND_1
    {"ground_barrier_cracks", ""}, // PS_BARRIER_GROUND_2
    {"ground_barrier_big", ""}, // PS_BARRIER_GROUND_3
    {"ground_barrier_monster", ""}, // PS_BARRIER_GROUND_4
    {"", ""}, // PS_BARRIER_GROUND_END
    {"Barrier_Air_2m|", ""}, // PS_BARRIER_AIR_2M_NAME
    {"air_barrier_2m_small", ""}, // PS_BARRIER_AIR_2M_1
    {"air_barrier_2m_big", ""}, // PS_BARRIER_AIR_2M_2
    {"air_barrier_2m_monster", ""}, // PS_BARRIER_AIR_2M_3
    {"", ""}, // PS_BARRIER_AIR_2M_END
    {"Barrier_Air_1m|", ""}, // PS_BARRIER_AIR_1M_NAME
    {"air_barrier_1m_small", ""}, // PS_BARRIER_AIR_1M_1
    {"air_barrier_1m_big", ""}, // PS_BARRIER_AIR_1M_2
    {"air_barrier_1m_monster", ""}, // PS_BARRIER_AIR_1M_3
    {"", ""}, // PS_BARRIER_AIR_1M_END
    {"Enemy_Sensing|", ""}, // PS_ENEMY_SENSING_NAME
    {"Small", ""}, // PS_ENEMY_SENSING_SMALL
    {"Medium", ""}, // PS_ENEMY_SENSING_MEDIUM
    {"Big", ""}, // PS_ENEMY_SENSING_BIG
    {"", ""}, // PS_ENEMY_SENSING_END
    {"Enemy_Normal|", ""}, // PS_ENEMY_NORMAL_NAME
    {"Small", ""}, // PS_ENEMY_NORMAL_SMALL
    {"Medium", ""}, // PS_ENEMY_NORMAL_MEDIUM
    {"Big", ""}, // PS_ENEMY_NORMAL_BIG
    {"", ""}, // PS_ENEMY_NORMAL_END
    {"Enemy_Teleport|", ""}, // PS_ENEMY_TELEPORT_IN_NAME
    {"Teleport In", ""}, // PS_ENEMY_TELEPORT_IN_0
    {"Teleport In1", ""}, // PS_ENEMY_TELEPORT_IN_1
    {"Teleport In2", ""}, // PS_ENEMY_TELEPORT_IN_2
    {"Teleport In3", ""}, // PS_ENEMY_TELEPORT_IN_3
    {"Teleport In Flash", ""}, // PS_ENEMY_TELEPORT_IN_FLASH
    {"", ""}, // PS_ENEMY_TELEPORT_IN_END
    {"Enemy_Teleport|", ""}, // PS_ENEMY_TELEPORT_OUT_NAME
    {"Teleport Out", ""}, // PS_ENEMY_TELEPORT_OUT_0
    {"Teleport Out1", ""}, // PS_ENEMY_TELEPORT_OUT_1
    {"Teleport Out2", ""}, // PS_ENEMY_TELEPORT_OUT_2
    {"Teleport Out3", ""}, // PS_ENEMY_TELEPORT_OUT_3
    {"Teleport Out Flash", ""}, // PS_ENEMY_TELEPORT_OUT_FLASH
    {"", ""}, // PS_ENEMY_TELEPORT_OUT_END
    {"Enemy_Hit|", ""}, // PS_ENEMY_HIT_NAME
    {"Hit", ""}, // PS_ENEMY_HIT_0
    {"", ""}, // PS_ENEMY_HIT_END
    {"Enemy_Dying|", ""}, // PS_ENEMY_DYING_NAME
    {"Breach", ""}, // PS_ENEMY_DYING_BREACH
    {"Glow", ""}, // PS_ENEMY_DYING_GLOW
    {"Aura", ""}, // PS_ENEMY_DYING_AURA
    {"Dust", ""}, // PS_ENEMY_DYING_DUST
    {"", ""}, // PS_ENEMY_DYING_END
    {"Enemy_Redeemed|", ""}, // PS_ENEMY_REDEEMED_NAME
    {"Ash 1", ""}, // PS_ENEMY_REDEEMED_ASH_0
    {"Ash 2", ""}, // PS_ENEMY_REDEEMED_ASH_1
    {"Red Aura", ""}, // PS_ENEMY_REDEEMED_AURA_RED
    {"ShockWave 1", ""}, // PS_ENEMY_REDEEMED_WAVE_0
    {"ShockWave 2", ""}, // PS_ENEMY_REDEEMED_WAVE_1
    {"White Aura", ""}, // PS_ENEMY_REDEEMED_AURA_WHITE
    {"", ""}, // PS_ENEMY_REDEEMED_END
    {"Windblow_big|", ""}, // PS_WINDBLOW_BIG_NAME
    {"windblow_big", ""}, // PS_WINDBLOW_BIG_0
    {"", ""}, // PS_WINDBLOW_BIG_END
    {"Windblow_V1|", ""}, // PS_WINDBLOW_V1_NAME
    {"winblow_v1", ""}, // PS_WINDBLOW_V1_0
    {"", ""}, // PS_WINDBLOW_V1_END
    {"Windblow_V2|", ""}, // PS_WINDBLOW_V2_NAME
    {"windblow_v2_1", ""}, // PS_WINDBLOW_V2_0
    {"windblow_v2_2", ""}, // PS_WINDBLOW_V2_1
    {"", ""}, // PS_WINDBLOW_V2_END
    {"Windblow_V3|", ""}, // PS_WINDBLOW_V3_NAME
    {"windblow_v3_1", ""}, // PS_WINDBLOW_V3_0
    {"windblow_v3_2", ""}, // PS_WINDBLOW_V3_1
    {"", ""}, // PS_WINDBLOW_V3_END
    {"Barrier_ground_hit_1|", ""}, // PS_BARRIER_GROUND_HIT1_NAME
    {"ground_barrier_hit_1_small", ""}, // PS_BARRIER_GROUND_HIT1_1
    {"ground_barrier_hit_1_cracks", ""}, // PS_BARRIER_GROUND_HIT1_2
    {"ground_barrier_hit_1_big", ""}, // PS_BARRIER_GROUND_HIT1_3
    {"ground_barrier_hit_1_monster", ""}, // PS_BARRIER_GROUND_HIT1_4
    {"", ""}, // PS_BARRIER_GROUND_HIT1_END
    {"Barrier_ground_hit_2|", ""}, // PS_BARRIER_GROUND_HIT2_NAME
    {"ground_barrier_hit_2_small", ""}, // PS_BARRIER_GROUND_HIT2_1
    {"ground_barrier_hit_2_cracks", ""}, // PS_BARRIER_GROUND_HIT2_2
    {"ground_barrier_hit_2_big", ""}, // PS_BARRIER_GROUND_HIT2_3
    {"ground_barrier_hit_2_monster", ""}, // PS_BARRIER_GROUND_HIT2_4
    {"", ""}, // PS_BARRIER_GROUND_HIT2_END
    {"Wallboss_body|", ""}, // PS_WALLBOSS_BODY_NAME
    {"feathers", ""}, // PS_WALLBOSS_BODY_FEATHERS
    {"dustwhirl", ""}, // PS_WALLBOSS_BODY_DUSTWHIRL
    {"ground", ""}, // PS_WALLBOSS_BODY_GROUND_0
    {"ground1", ""}, // PS_WALLBOSS_BODY_GROUND_1
    {"ground2", ""}, // PS_WALLBOSS_BODY_GROUND_2
    {"", ""}, // PS_WALLBOSS_BODY_END
    {"Weapon_shared|", ""}, // PS_WEAPON_SHARED_NAME
    {"charging", ""}, // PS_WEAPON_SHARED_CHARGING_0
    {"charging 2", ""}, // PS_WEAPON_SHARED_CHARGING_1
    {"charging powered", ""}, // PS_WEAPON_SHARED_POWER_CHARGING_0
    {"charging powered 2", ""}, // PS_WEAPON_SHARED_POWER_CHARGING_1
    {"charged", ""}, // PS_WEAPON_SHARED_CHARGED
    {"misfire", ""}, // PS_WEAPON_SHARED_MISFIRE
    {"", ""}, // PS_WEAPON_SHARED_END
    {"Gun|", ""}, // PS_GUN_NAME
    {"trail", ""}, // PS_GUN_TRAIL_0
    {"trail2", ""}, // PS_GUN_TRAIL_1
    {"hit", ""}, // PS_GUN_HIT_0
    {"hit2", ""}, // PS_GUN_HIT_1
    {"muzzle_flash", ""}, // PS_GUN_MUZZLE_FLASH
    {"glow", ""}, // PS_GUN_GLOW
    {"", ""}, // PS_GUN_END
    {"Shotgun|", ""}, // PS_SHOTGUN_NAME
    {"trail", ""}, // PS_SHOTGUN_TRAIL
    {"hit", ""}, // PS_SHOTGUN_HIT_0
    {"hit2", ""}, // PS_SHOTGUN_HIT_1
    {"muzzle_flash", ""}, // PS_SHOTGUN_MUZZLE_FLASH
    {"glow", ""}, // PS_SHOTGUN_GLOW
    {"", ""}, // PS_SHOTGUN_END
    {"Grabber|", ""}, // PS_GRABBER_NAME
    {"trail", ""}, // PS_GRABBER_TRAIL
    {"hit", ""}, // PS_GRABBER_HIT_0
    {"hit2", ""}, // PS_GRABBER_HIT_1
    {"muzzle_flash", ""}, // PS_GRABBER_MUZZLE_FLASH
    {"glow", ""}, // PS_GRABBER_GLOW
    {"", ""}, // PS_GRABBER_END
    {"Zapper|", ""}, // PS_ZAPPER_NAME
    {"trail", ""}, // PS_ZAPPER_TRAIL_0
    {"trail2", ""}, // PS_ZAPPER_TRAIL_1
    {"hit", ""}, // PS_ZAPPER_HIT_0
    {"hit2", ""}, // PS_ZAPPER_HIT_1
    {"muzzle_flash", ""}, // PS_ZAPPER_MUZZLE_FLASH
    {"glow", ""}, // PS_ZAPPER_GLOW_0
    {"glow2", ""}, // PS_ZAPPER_GLOW_1
    {"", ""}, // PS_ZAPPER_END
    {"Monk_shoot|", ""}, // PS_MONK_SHOOT_NAME
    {"Monk_shoot", ""}, // PS_MONK_SHOOT_0
    {"", ""}, // PS_MONK_SHOOT_END
    {"Monk_hit|", ""}, // PS_MONK_HIT_NAME
    {"Monk_hit", ""}, // PS_MONK_HIT_0
    {"", ""}, // PS_MONK_HIT_END
    {"Monk_prepare_shoot|", ""}, // PS_MONK_PREPARE_SHOOT_NAME
    {"Monk_prepare_shoot_0", "bjRightHand"}, // PS_MONK_PREPARE_SHOOT_0
    {"", ""}, // PS_MONK_PREPARE_SHOOT_END
    {"Monk2_shoot|", ""}, // PS_MONK2_SHOOT_NAME
    {"Monk2_shoot", ""}, // PS_MONK2_SHOOT_0
    {"", ""}, // PS_MONK2_SHOOT_END
    {"Monk3_shoot|", ""}, // PS_MONK3_SHOOT_NAME
    {"Monk3_shoot", ""}, // PS_MONK3_SHOOT_0
    {"", ""}, // PS_MONK3_SHOOT_END
    {"Player_hit|", ""}, // PS_PLAYER_HIT_NAME
    {"hit", ""}, // PS_PLAYER_HIT_0
    {"", ""}, // PS_PLAYER_HIT_END
    {"Player_heal|", ""}, // PS_PLAYER_HEAL_NAME
    {"heal", ""}, // PS_PLAYER_HEAL_0
    {"", ""}, // PS_PLAYER_HEAL_END
    {"Footsteps_snow|", ""}, // PS_FOOTSTEPS_SNOW_NAME
    {"footstep_snow", ""}, // PS_FOOTSTEPS_SNOW_1
    {"", ""}, // PS_FOOTSTEPS_SNOW_END
    {"Climbing|", ""}, // PS_CLIMBING_NAME
    {"ClimbEffect", ""}, // PS_CLIMBING_1
    {"", ""}, // PS_CLIMBING_END
    {"Rippable|", ""}, // PS_RIPPABLE_NAME
    {"Rippable", ""}, // PS_RIPPABLE_0
    {"", ""}, // PS_RIPPABLE_END
    {"Rippable_out_of_range|", ""}, // PS_RIPPABLE_OUT_OF_RANGE_NAME
    {"Rippable_our_of_range", ""}, // PS_RIPPABLE_OUT_OF_RANGE_0
    {"", ""}, // PS_RIPPABLE_OUT_OF_RANGE_END
    {"Passboss_body|", ""}, // PS_PASSBOSS_BODY_NAME
    {"feathers", ""}, // PS_PASSBOSS_BODY_FEATHERS
    {"dustwhirl", ""}, // PS_PASSBOSS_BODY_DUSTWHIRL
    {"ground", ""}, // PS_PASSBOSS_BODY_GROUND_0
    {"ground1", ""}, // PS_PASSBOSS_BODY_GROUND_1
    {"ground2", ""}, // PS_PASSBOSS_BODY_GROUND_2
    {"", ""}, // PS_PASSBOSS_BODY_END
};

namespace
{

using MPSE = MultiParticleSystemEffects;

// Ties an effect to its range of rows in particleSystemNames and to the room reserved for each of
// its systems. A count of 0 means that no reservation is made.
struct EffectEntry
{
    MPSE::Effects effect;
    // The row with the group's name; the first system is the row after it.
    MPSE::ParticleSystems group;
    // The group's closing row, exclusive: PS_GUN_NAME to PS_GUN_END encloses the six gun systems.
    MPSE::ParticleSystems end;
    // Room for emitters, reserved in both the position and the velocity emitter of each system.
    unsigned emitters;
    // Clones each system of the effect gets room for, not a total for the effect: with 32, all
    // four dying systems reserve 32.
    unsigned clones;
    unsigned secondaryParents;
};

// Indexed by effect.
const EffectEntry effectTable[MPSE::EFFECT_COUNT] = {
    {MPSE::EFFECT_BARRIER_GROUND, MPSE::PS_BARRIER_GROUND_NAME, MPSE::PS_BARRIER_GROUND_END, 0, 0, 0},
    {MPSE::EFFECT_BARRIER_AIR_2M, MPSE::PS_BARRIER_AIR_2M_NAME, MPSE::PS_BARRIER_AIR_2M_END, 0, 0, 0},
    {MPSE::EFFECT_BARRIER_AIR_1M, MPSE::PS_BARRIER_AIR_1M_NAME, MPSE::PS_BARRIER_AIR_1M_END, 0, 0, 0},
    {MPSE::EFFECT_ENEMY_SENSING, MPSE::PS_ENEMY_SENSING_NAME, MPSE::PS_ENEMY_SENSING_END, 0, 0, 0},
    {MPSE::EFFECT_ENEMY_NORMAL, MPSE::PS_ENEMY_NORMAL_NAME, MPSE::PS_ENEMY_NORMAL_END, 0, 0, 0},
    {MPSE::EFFECT_ENEMY_TELEPORT_IN, MPSE::PS_ENEMY_TELEPORT_IN_NAME, MPSE::PS_ENEMY_TELEPORT_IN_END, 0, 16, 0},
    {MPSE::EFFECT_ENEMY_TELEPORT_OUT, MPSE::PS_ENEMY_TELEPORT_OUT_NAME, MPSE::PS_ENEMY_TELEPORT_OUT_END, 0, 16, 0},
    {MPSE::EFFECT_ENEMY_HIT, MPSE::PS_ENEMY_HIT_NAME, MPSE::PS_ENEMY_HIT_END, 0, 0, 0},
    {MPSE::EFFECT_ENEMY_DYING, MPSE::PS_ENEMY_DYING_NAME, MPSE::PS_ENEMY_DYING_END, 0, 32, 0},
    {MPSE::EFFECT_ENEMY_REDEEMED, MPSE::PS_ENEMY_REDEEMED_NAME, MPSE::PS_ENEMY_REDEEMED_END, 0, 32, 0},
    {MPSE::EFFECT_CLIMBING, MPSE::PS_CLIMBING_NAME, MPSE::PS_CLIMBING_END, 0, 32, 0},
    {MPSE::EFFECT_WINDBLOW_BIG, MPSE::PS_WINDBLOW_BIG_NAME, MPSE::PS_WINDBLOW_BIG_END, 0, 16, 0},
    {MPSE::EFFECT_WINDBLOW_V1, MPSE::PS_WINDBLOW_V1_NAME, MPSE::PS_WINDBLOW_V1_END, 0, 16, 0},
    {MPSE::EFFECT_WINDBLOW_V2, MPSE::PS_WINDBLOW_V2_NAME, MPSE::PS_WINDBLOW_V2_END, 0, 16, 0},
    {MPSE::EFFECT_WINDBLOW_V3, MPSE::PS_WINDBLOW_V3_NAME, MPSE::PS_WINDBLOW_V3_END, 0, 16, 0},
    {MPSE::EFFECT_BARRIER_GROUND_HIT1, MPSE::PS_BARRIER_GROUND_HIT1_NAME, MPSE::PS_BARRIER_GROUND_HIT1_END, 0, 0, 0},
    {MPSE::EFFECT_BARRIER_GROUND_HIT2, MPSE::PS_BARRIER_GROUND_HIT2_NAME, MPSE::PS_BARRIER_GROUND_HIT2_END, 0, 0, 0},
    {MPSE::EFFECT_WALLBOSS_BODY, MPSE::PS_WALLBOSS_BODY_NAME, MPSE::PS_WALLBOSS_BODY_END, 0, 0, 0},
    {MPSE::EFFECT_PLAYER_HIT, MPSE::PS_PLAYER_HIT_NAME, MPSE::PS_PLAYER_HIT_END, 0, 0, 0},
    {MPSE::EFFECT_PLAYER_HEAL, MPSE::PS_PLAYER_HEAL_NAME, MPSE::PS_PLAYER_HEAL_END, 0, 0, 0},
    {MPSE::EFFECT_FOOTSTEPS_SNOW, MPSE::PS_FOOTSTEPS_SNOW_NAME, MPSE::PS_FOOTSTEPS_SNOW_END, 0, 0, 0},
    {MPSE::EFFECT_WEAPON_SHARED, MPSE::PS_WEAPON_SHARED_NAME, MPSE::PS_WEAPON_SHARED_END, 0, 0, 0},
    {MPSE::EFFECT_GUN, MPSE::PS_GUN_NAME, MPSE::PS_GUN_END, 0, 0, 0},
    {MPSE::EFFECT_SHOTGUN, MPSE::PS_SHOTGUN_NAME, MPSE::PS_SHOTGUN_END, 0, 0, 0},
    {MPSE::EFFECT_GRABBER, MPSE::PS_GRABBER_NAME, MPSE::PS_GRABBER_END, 0, 0, 0},
    {MPSE::EFFECT_ZAPPER, MPSE::PS_ZAPPER_NAME, MPSE::PS_ZAPPER_END, 0, 0, 0},
    {MPSE::EFFECT_MONK_SHOOT, MPSE::PS_MONK_SHOOT_NAME, MPSE::PS_MONK_SHOOT_END, 4, 4, 4},
    {MPSE::EFFECT_MONK_HIT, MPSE::PS_MONK_HIT_NAME, MPSE::PS_MONK_HIT_END, 4, 4, 4},
    {MPSE::EFFECT_MONK_PREPARE_SHOOT, MPSE::PS_MONK_PREPARE_SHOOT_NAME, MPSE::PS_MONK_PREPARE_SHOOT_END, 4, 0, 0},
    {MPSE::EFFECT_MONK2_SHOOT, MPSE::PS_MONK2_SHOOT_NAME, MPSE::PS_MONK2_SHOOT_END, 4, 4, 4},
    {MPSE::EFFECT_MONK3_SHOOT, MPSE::PS_MONK3_SHOOT_NAME, MPSE::PS_MONK3_SHOOT_END, 4, 4, 4},
    {MPSE::EFFECT_RIPPABLE, MPSE::PS_RIPPABLE_NAME, MPSE::PS_RIPPABLE_END, 0, 0, 0},
    {MPSE::EFFECT_RIPPABLE_OUT_OF_RANGE, MPSE::PS_RIPPABLE_OUT_OF_RANGE_NAME, MPSE::PS_RIPPABLE_OUT_OF_RANGE_END, 0, 0, 0},
    {MPSE::EFFECT_PASSBOSS_BODY, MPSE::PS_PASSBOSS_BODY_NAME, MPSE::PS_PASSBOSS_BODY_END, 0, 0, 0},
};

// The order of registration at start-up.
const MPSE::Effects initOrder[MPSE::EFFECT_COUNT] = {
    MPSE::EFFECT_BARRIER_GROUND,      MPSE::EFFECT_BARRIER_AIR_2M,     MPSE::EFFECT_BARRIER_AIR_1M,
    MPSE::EFFECT_CLIMBING,            MPSE::EFFECT_WINDBLOW_BIG,       MPSE::EFFECT_WINDBLOW_V1,
    MPSE::EFFECT_WINDBLOW_V2,         MPSE::EFFECT_WINDBLOW_V3,        MPSE::EFFECT_BARRIER_GROUND_HIT1,
    MPSE::EFFECT_BARRIER_GROUND_HIT2, MPSE::EFFECT_WEAPON_SHARED,      MPSE::EFFECT_GUN,
    MPSE::EFFECT_SHOTGUN,             MPSE::EFFECT_GRABBER,            MPSE::EFFECT_ZAPPER,
    MPSE::EFFECT_MONK_SHOOT,          MPSE::EFFECT_MONK2_SHOOT,        MPSE::EFFECT_MONK3_SHOOT,
    MPSE::EFFECT_MONK_HIT,            MPSE::EFFECT_ENEMY_HIT,          MPSE::EFFECT_ENEMY_DYING,
    MPSE::EFFECT_ENEMY_REDEEMED,      MPSE::EFFECT_PLAYER_HIT,         MPSE::EFFECT_PLAYER_HEAL,
    MPSE::EFFECT_FOOTSTEPS_SNOW,      MPSE::EFFECT_MONK_PREPARE_SHOOT, MPSE::EFFECT_ENEMY_SENSING,
    MPSE::EFFECT_ENEMY_NORMAL,        MPSE::EFFECT_RIPPABLE,           MPSE::EFFECT_RIPPABLE_OUT_OF_RANGE,
    MPSE::EFFECT_WALLBOSS_BODY,       MPSE::EFFECT_PASSBOSS_BODY,      MPSE::EFFECT_ENEMY_TELEPORT_IN,
    MPSE::EFFECT_ENEMY_TELEPORT_OUT,
};

// Pairs an on-demand slot with the shared effect its copies are made from. The two enums are
// separate, so neither value can stand in for the other.
struct OnDemandEntry
{
    MPSE::OnDemandEffects onDemand;
    MPSE::Effects effect;
};

// Prepared in this order after the settings are read.
const OnDemandEntry onDemandOrder[MPSE::ON_DEMAND_COUNT] = {
    {MPSE::ON_DEMAND_BARRIER_GROUND, MPSE::EFFECT_BARRIER_GROUND},
    {MPSE::ON_DEMAND_BARRIER_AIR_1M, MPSE::EFFECT_BARRIER_AIR_1M},
    {MPSE::ON_DEMAND_BARRIER_AIR_2M, MPSE::EFFECT_BARRIER_AIR_2M},
    {MPSE::ON_DEMAND_BARRIER_GROUND_HIT1, MPSE::EFFECT_BARRIER_GROUND_HIT1},
    {MPSE::ON_DEMAND_BARRIER_GROUND_HIT2, MPSE::EFFECT_BARRIER_GROUND_HIT2},
    {MPSE::ON_DEMAND_WINDBLOW_BIG, MPSE::EFFECT_WINDBLOW_BIG},
    {MPSE::ON_DEMAND_WINDBLOW_V1, MPSE::EFFECT_WINDBLOW_V1},
    {MPSE::ON_DEMAND_WINDBLOW_V2, MPSE::EFFECT_WINDBLOW_V2},
    {MPSE::ON_DEMAND_WINDBLOW_V3, MPSE::EFFECT_WINDBLOW_V3},
};

// The element container does not draw on-demand copies; they emit all the time.
void ShowOnlyOnDemand(const std::vector<GeParticleSystem*>& copies)
{
    // Invisible keeps the copies out of ordinary drawing, as RenderOnDemandEffect draws them by
    // hand; active is set explicitly because the shared sources have been deactivated before they
    // are cloned.
    for (GeParticleSystem* copy : copies)
    {
        copy->SetVisible(false);
        copy->SetActive(true);
    }
}

// A range test, so the wind blow values must stay next to each other in the enum, with BIG first
// and V3 last.
bool IsWindBlow(MPSE::OnDemandEffects onDemand)
{
    return onDemand >= MPSE::ON_DEMAND_WINDBLOW_BIG && onDemand <= MPSE::ON_DEMAND_WINDBLOW_V3;
}

// Looked up anew at each call instead of being kept. The result can be null, and both users go on
// without the cast then.
Cast* EffectsCast()
{
    return CastManager::Instance().GetCast(String("Effects"));
}

// Null entries count as dead, and so does an empty list; a set without systems is therefore
// dropped at the next Update.
bool AllDead(const std::vector<GeParticleSystem*>& systems)
{
    for (GeParticleSystem* element : systems)
        if (element != nullptr && element->GetParticleSystem()->GetActiveParticles() != 0)
            return false;
    return true;
}

} // namespace

// The range check for effect values in one place: anything outside 0 to EFFECT_COUNT - 1 gives
// null, which the emitting, cloning and reserving methods turn into doing nothing.
MultiParticleSystemEffects::EffectData* MultiParticleSystemEffects::Data(Effects effect)
{
    if (effect < 0 || effect >= EFFECT_COUNT)
        return nullptr;
    return &multiParticleSystemEffects[effect];
}

// Registers each effect and makes its reservations, which have to come after AddEffectToCast
// because they walk the systems it has just created. EFFECT_MONK_SHOOT, for example, gets room for
// 4 emitters, 4 clones and 4 secondary parents in its one system.
void MultiParticleSystemEffects::Init()
{
    // Up to 256 sets can wait for their end before the list has to allocate again during play.
    clonesToRemove.reserve(256);
    isInLevel = false;
    // Must be set before the loop, since every system name built there starts with it.
    prefix = "GlobalParticles|";
    for (Effects effect : initOrder)
    {
        const EffectEntry& entry = effectTable[effect];
        // Only EFFECT_MONK_PREPARE_SHOOT keeps the bone names of its rows.
        AddEffectToCast(effect, entry.group, entry.end, effect == EFFECT_MONK_PREPARE_SHOOT);
        if (entry.emitters > 0 && effect != EFFECT_MONK_PREPARE_SHOOT)
            ReserveEmitters(effect, entry.emitters);
        if (entry.clones > 0)
            ReserveClones(effect, entry.clones);
        if (entry.secondaryParents > 0)
            ReserveSecondaryParents(effect, entry.secondaryParents);
    }
    // The emitters of this effect are left out of the loop and reserved here, once all the effects
    // are registered.
    ReserveEmitters(EFFECT_MONK_PREPARE_SHOOT, effectTable[EFFECT_MONK_PREPARE_SHOOT].emitters);
}

// Creates one system for each row strictly between group and end and appends it to the effect's
// list. Nothing is cleared first, so an effect is to be registered once; a second call would add
// its systems again.
void MultiParticleSystemEffects::AddEffectToCast(Effects effect, ParticleSystems group, ParticleSystems end,
                                                 bool withBoneNames)
{
    EffectData* data = Data(effect);
    // The end may equal PS_COUNT because it is exclusive. An empty or reversed range creates
    // nothing.
    if (data == nullptr || group < 0 || end > PS_COUNT || group >= end)
        return;
    Cast* cast = EffectsCast();
    for (int i = group + 1; i < end; ++i)
    {
        // The systems and the lists live for the run; only the name is built
        // on the temporary heap (the cast keeps its own copy).
        auto* element = new GeParticleSystem();
        PushHint(HEAPHINT_MEM1_TEMP);
        const String name = String::Create("%s%s%s", prefix.c_str(), particleSystemNames[group].name,
                                           particleSystemNames[i].name);
        // Popped before the cast and the lists allocate, so that what they keep does not land on
        // the temporary heap.
        PopHint();
        // Without the cast the system is still named and listed, so emitting and cloning by effect
        // work the same.
        if (cast != nullptr)
            cast->AddMember(element, name.c_str(), false, false);
        else
            element->SetName(name.c_str());
        element->ClearStatus(GeParticleSystem::FRUSTUM_TESTS, true);
        // The place in this list is the index that EmitSingleEffect and GetParticleSystem take:
        // row minus group minus 1. PS_GUN_HIT_0 is the third row after the group's name, hence
        // index 2.
        data->particleSystems.push_back(element);
        // Appended in step with the systems, so that bone name i belongs to system i.
        if (withBoneNames)
            data->boneNames.push_back(String(particleSystemNames[i].boneName));
    }
}

// The shared systems are deactivated first, so they give particles only when an Emit method asks
// for them. The on-demand copies are cloned afterwards and switched on separately.
void MultiParticleSystemEffects::InitAfterLoading()
{
    for (EffectData& data : multiParticleSystemEffects)
        for (GeParticleSystem* element : data.particleSystems)
            element->SetActive(false);
    for (const OnDemandEntry& entry : onDemandOrder)
        PrepareOnDemandEffect(entry.onDemand, entry.effect);
}

// Fills a slot with fresh copies of a shared effect after disposing of what it held, including
// copies parked while a level's look was in use. On the first call the lists are empty and nothing
// is removed.
void MultiParticleSystemEffects::PrepareOnDemandEffect(OnDemandEffects onDemand, Effects effect)
{
    if (onDemand < 0 || onDemand >= ON_DEMAND_COUNT)
        return;
    Effect& target = onDemandEffects[onDemand];
    LevelLook& look = levelLooks[onDemand];
    // The sources have to be determined while inUse and effectType still describe the old copies;
    // changing either first would unlink them from the wrong systems.
    RemoveClones(target.particleSystems, OnDemandSources(onDemand));
    // Parked copies come from the shared effect, never from the level's systems, so the slot's old
    // effect type finds their sources.
    if (look.inUse)
        RemoveClone(look.parked, target.effectType);
    look.inUse = false;
    CloneEffect(target.particleSystems, effect);
    ShowOnlyOnDemand(target.particleSystems);
    // Written last, since both removals above depend on the previous value.
    target.effectType = effect;
}

// Tells which list the slot's present copies were cloned from: the level's own systems while its
// look is in use, otherwise the shared ones. RemoveClones pairs copies and sources by index, so
// the answer has to match exactly. The slot must be in range; it is not checked here.
const std::vector<GeParticleSystem*>* MultiParticleSystemEffects::OnDemandSources(OnDemandEffects onDemand)
{
    if (levelLooks[onDemand].inUse)
        return &levelLooks[onDemand].systems;
    EffectData* data = Data(onDemandEffects[onDemand].effectType);
    return data != nullptr ? &data->particleSystems : nullptr;
}

// Adds a level's own counterparts of the wind blow systems to the "Particles" cast, under the same
// full names as the shared ones. Whether the level gives them any content is decided later, in
// OnLevelSettingsLoaded. Without that cast the lists stay empty and the shared look remains.
void MultiParticleSystemEffects::AddToLevelCast()
{
    ReleaseLevelLooks(); // a level left without its exit
    Cast* cast = CastManager::Instance().GetCast(String("Particles"));
    if (cast == nullptr)
        return;
    for (const OnDemandEntry& entry : onDemandOrder)
    {
        if (!IsWindBlow(entry.onDemand))
            continue;
        const EffectData* data = Data(entry.effect);
        for (const GeParticleSystem* shared : data->particleSystems)
        {
            auto* element = new GeParticleSystem();
            cast->AddMember(element, shared->GetName(), false, false);
            element->ClearStatus(GeParticleSystem::FRUSTUM_TESTS, true);
            // Kept in the order of the shared list; the look's copies will follow the same order.
            levelLooks[entry.onDemand].systems.push_back(element);
        }
    }
}

// Switches a wind blow slot to the level's own systems if the level has filled them. The shared
// copies are parked rather than deleted, so that ReleaseLevelLooks can put them back without
// cloning again.
void MultiParticleSystemEffects::OnLevelSettingsLoaded()
{
    for (const OnDemandEntry& entry : onDemandOrder)
    {
        LevelLook& look = levelLooks[entry.onDemand];
        bool given = false;
        for (GeParticleSystem* element : look.systems)
        {
            // Like the shared systems, they emit only through their copies.
            element->SetActive(false);
            // One system with particles is enough for the whole set to count as given; V2, with
            // two systems, is replaced completely even if just one of them has any.
            given = given || element->GetParticleSystem()->GetNumParticles() > 0;
        }
        // With the look already in use, a second pass would park the level's copies in place of
        // the shared ones. Slots without level systems also leave here.
        if (!given || look.inUse)
            continue;
        Effect& target = onDemandEffects[entry.onDemand];
        // The parked list is empty whenever no look is in use, so the swap leaves the slot empty.
        // That matters because CloneSystems forgets the old pointers without deleting them. Parked
        // copies are neither updated nor drawn.
        look.parked.swap(target.particleSystems);
        CloneSystems(target.particleSystems, look.systems);
        ShowOnlyOnDemand(target.particleSystems);
        // From here on OnDemandSources answers with the level's systems, so this may be set only
        // once the slot holds their copies.
        look.inUse = true;
        RunAccount& account = RunAccount::Instance();
        if (account.IsEnabled())
        {
            const size_t n = look.systems.size();
            // The group's name without its closing "|".
            const char* group = particleSystemNames[effectTable[entry.effect].group].name;
            // For "Windblow_V2|", 12 characters long, this gives 11 and the note reads "wind blow
            // Windblow_V2: the level's own look, 2 systems". The precision in "%.*s" has to be an
            // int, hence the cast.
            const int length = static_cast<int>(std::strlen(group)) - 1;
            account.Note(String::Create("wind blow %.*s: the level's own look, %u system%s", length, group,
                                        static_cast<unsigned>(n), n == 1 ? "" : "s")
                             .c_str());
        }
    }
}

// Undoes AddToLevelCast and OnLevelSettingsLoaded. The level's copies go first, while their
// sources still exist, then the shared copies return to the slot, and last the level's systems are
// deleted. With no look in use and empty lists it changes nothing, so it can be called at any of
// these points.
void MultiParticleSystemEffects::ReleaseLevelLooks()
{
    for (const OnDemandEntry& entry : onDemandOrder)
    {
        LevelLook& look = levelLooks[entry.onDemand];
        if (look.inUse)
        {
            Effect& target = onDemandEffects[entry.onDemand];
            RemoveClones(target.particleSystems, &look.systems);
            // RemoveClones has just emptied the slot, so this swap also leaves the parked list
            // empty for the next level.
            target.particleSystems.swap(look.parked);
            look.inUse = false;
        }
        // The level's casts are gone by now, or go without deleting these.
        CastManager& casts = CastManager::Instance();
        for (GeParticleSystem* element : look.systems)
        {
            // Taken out before the delete, so that a cast still present keeps no pointer to a
            // deleted system.
            casts.RemoveFromCast("Particles", element);
            delete element;
        }
        look.systems.clear();
    }
}

void MultiParticleSystemEffects::OnLevelInit()
{
    isInLevel = true;
}

// The on-demand sets outlive the level: Reset leaves them alone, and ReleaseLevelLooks brings the
// shared copies back into the wind blow slots.
void MultiParticleSystemEffects::OnLevelExit()
{
    Reset();
    ReleaseLevelLooks();
    isInLevel = false;
}

// Deletes the sets waiting for their end at once, live particles or not, and empties the shared
// systems. The on-demand copies and clones still held by callers are not touched.
void MultiParticleSystemEffects::Reset()
{
    for (Effect& set : clonesToRemove)
        RemoveClone(set.particleSystems, set.effectType);
    clonesToRemove.clear();
    for (EffectData& data : multiParticleSystemEffects)
        for (GeParticleSystem* element : data.particleSystems)
            element->GetParticleSystem()->ClearParticles();
}

// Advances the on-demand copies and deletes each waiting set as soon as none of its systems has an
// active particle.
void MultiParticleSystemEffects::Update(float dt)
{
    for (Effect& onDemand : onDemandEffects)
        for (GeParticleSystem* clone : onDemand.particleSystems)
            clone->Update(dt);
    // The index moves on only when a set stays. If the second of three is erased, the third slides
    // to index 1 and is checked in the next round; advancing as well would skip it.
    for (size_t i = 0; i < clonesToRemove.size();)
    {
        if (AllDead(clonesToRemove[i].particleSystems))
        {
            RemoveClone(clonesToRemove[i].particleSystems, clonesToRemove[i].effectType);
            clonesToRemove.erase(clonesToRemove.begin() + static_cast<std::ptrdiff_t>(i));
        }
        else
        {
            ++i;
        }
    }
}

// Draws a slot's copies at a place and with an alpha chosen by the caller. Both are set just for
// this draw and withdrawn after it, so the same copies can be drawn at several places in turn.
void MultiParticleSystemEffects::RenderOnDemandEffect(OnDemandEffects onDemand, const Vector3& position,
                                                      const Quaternion& rotation, float alpha)
{
    if (onDemand < 0 || onDemand >= ON_DEMAND_COUNT)
        return;
    for (GeParticleSystem* clone : onDemandEffects[onDemand].particleSystems)
    {
        FastParticleSystem* system = clone->GetParticleSystem();
        system->SetAlphaMultiplier(true, alpha);
        system->SetTransformationOverride(true, position, rotation);
        system->Render(nullptr);
        // The draw goes straight to the particle system, past the element, so the element has to
        // be told of it.
        clone->NoteDrawn();
        // The multiplier goes back to 0 and the override is switched off, so neither value carries
        // over to a later draw.
        system->SetAlphaMultiplier(true, 0.0f);
        system->SetTransformationOverride(false, Vector3::ZERO, Quaternion::IDENTITY);
    }
}

// Affects the copies now in the slot. A set cloned anew, by PrepareOnDemandEffect or for a level's
// look, starts out active whatever was chosen here before.
void MultiParticleSystemEffects::ActivateOnDemandEffect(OnDemandEffects onDemand, bool active)
{
    if (onDemand < 0 || onDemand >= ON_DEMAND_COUNT)
        return;
    for (GeParticleSystem* clone : onDemandEffects[onDemand].particleSystems)
        clone->SetActive(active);
}

// The caller gets its own list but not the systems, which stay owned here and must not be deleted.
// Earlier contents are replaced; an unknown effect gives an empty list.
void MultiParticleSystemEffects::GetEffect(std::vector<GeParticleSystem*>& systems, Effects effect)
{
    EffectData* data = Data(effect);
    if (data == nullptr)
    {
        systems.clear();
        return;
    }
    systems = data->particleSystems;
}

GeParticleSystem* MultiParticleSystemEffects::GetParticleSystem(Effects effect, unsigned i)
{
    EffectData* data = Data(effect);
    if (data == nullptr || i >= data->particleSystems.size())
        return nullptr;
    return data->particleSystems[i];
}

// Returned by reference, so an unknown effect needs an empty list that outlives the call; the
// static one serves for that. Effects registered without bone names give an empty list too.
const std::vector<String>& MultiParticleSystemEffects::GetBoneNames(Effects effect)
{
    static const std::vector<String> none;
    EffectData* data = Data(effect);
    return data != nullptr ? data->boneNames : none;
}

// Emits n particles in one of two ways. A given emitter is used as it is and the offset is
// ignored; otherwise the system's own first position emitter is moved by the offset for the length
// of the call. A system without such an emitter emits nothing.
void MultiParticleSystemEffects::Emit(GeParticleSystem* element, unsigned n, const Vector3& offset,
                                      VectorEmitter* emitter)
{
    FastParticleSystem* system = element->GetParticleSystem();
    if (emitter != nullptr)
    {
        system->EmitParticles(n, emitter);
        return;
    }
    VectorEmitter* main = system->positionEmitter.Get(0);
    if (main == nullptr)
        return;
    // With home (0, 1, 0) and offset (5, 0, 0) the particles start from (5, 1, 0). Putting home
    // back afterwards keeps the offsets of successive calls from adding up.
    const Vector3 home = main->GetPosition();
    main->SetPosition(home + offset);
    system->EmitParticles(n, nullptr);
    main->SetPosition(home);
}

// Passes the same arguments to each system of the effect. The count is worked out per system from
// its own emitterSpeed, so one factor keeps the proportions between them.
void MultiParticleSystemEffects::EmitEffect(Effects effect, const Vector3& offset, float factor,
                                            VectorEmitter* emitter, Vector3 velocity)
{
    EffectData* data = Data(effect);
    if (data == nullptr)
        return;
    for (unsigned i = 0; i < data->particleSystems.size(); ++i)
        EmitSingleEffect(effect, i, offset, factor, emitter, velocity);
}

void MultiParticleSystemEffects::EmitSingleEffect(Effects effect, unsigned i, const Vector3& offset, float factor,
                                                  VectorEmitter* emitter, Vector3 velocity)
{
    GeParticleSystem* element = GetParticleSystem(effect, i);
    if (element == nullptr)
        return;
    FastParticleSystem* system = element->GetParticleSystem();
    // The factor acts as seconds of emission: at an emitterSpeed of 40, a factor of 0.5 gives 20
    // particles. The fraction is cut off, so 0.01 gives 0.4 and thus none, and a product that is
    // zero or negative also gives none.
    const float wanted = factor * system->emitterSpeed;
    // A count beyond any pool is no use (and would not fit).
    const unsigned n = wanted > 0.0f ? static_cast<unsigned>(std::min(wanted, 65536.0f)) : 0;
    Emit(element, n, offset, emitter);
    // The extra velocity is written directly into the particle pool, so there has to be one; a
    // zero velocity saves the walk through it.
    if (velocity == Vector3::ZERO || !system->HasPool())
        return;
    FastParticle* particles = system->particles;
    for (unsigned k = 0; k < system->GetNumParticles(); ++k)
    {
        // The loop runs over the whole pool, not over a list of live particles; a slot whose timer
        // has run out is passed over.
        if (particles[k].timer <= 0.0f)
            continue;
        particles[k].velocityX += velocity.x;
        particles[k].velocityY += velocity.y;
        particles[k].velocityZ += velocity.z;
    }
}

// Emits at the system's own rate and returns the time not yet turned into particles, which the
// caller can add to its next dt. At a rate of 40, a dt of 0.06 wants 2.4 particles: 2 are emitted
// and 0.06 - 2/40 = 0.01 comes back. Without such a system the whole dt is returned.
float MultiParticleSystemEffects::EmitSingleEffectWithDeltaTime(Effects effect, unsigned i, const Vector3& offset,
                                                                float dt, VectorEmitter* emitter)
{
    GeParticleSystem* element = GetParticleSystem(effect, i);
    if (element == nullptr)
        return dt;
    const float rate = element->GetParticleSystem()->emitterSpeed;
    const float wanted = dt * rate;
    const unsigned n = wanted > 0.0f ? static_cast<unsigned>(std::min(wanted, 65536.0f)) : 0;
    // Time too short for one particle is handed back whole, so it can build up: 0.02 at a rate of
    // 40 is only 0.8. A rate of 0 also ends here, before the division below.
    if (n == 0)
        return dt;
    Emit(element, n, offset, emitter);
    return dt - static_cast<float>(n) / rate;
}

// Gives the caller one clone for each system of the effect; an unknown effect leaves the list
// empty. The clones belong to the caller, who returns them through RemoveClone or
// RemoveCloneWhenDone with the same effect.
void MultiParticleSystemEffects::CloneEffect(std::vector<GeParticleSystem*>& clones, Effects effect)
{
    clones.clear();
    if (EffectData* data = Data(effect))
        CloneSystems(clones, data->particleSystems);
}

// Clone i is always made from source i, and RemoveClones relies on this to find the source again.
// The list must not be reordered or thinned out in between.
void MultiParticleSystemEffects::CloneSystems(std::vector<GeParticleSystem*>& clones,
                                              const std::vector<GeParticleSystem*>& sources)
{
    // Drops the pointers only. Clones still in the list have to be removed beforehand, or nothing
    // would delete them.
    clones.clear();
    for (GeParticleSystem* element : sources)
    {
        GeParticleSystem* clone = element->Clone();
        clone->ClearStatus(GeParticleSystem::FRUSTUM_TESTS, true);
        // Named after its source, so that the run account tells whose particles it draws.
        clone->SetName(element->GetName());
        clones.push_back(clone);
    }
}

// The effect must be the one the clones were made from, since it supplies the sources they are
// unlinked from.
void MultiParticleSystemEffects::RemoveClone(std::vector<GeParticleSystem*>& clones, Effects effect)
{
    EffectData* data = Data(effect);
    RemoveClones(clones, data != nullptr ? &data->particleSystems : nullptr);
}

// Unlinks each clone from the source at the same index, deletes it and empties the list. The
// sources must still exist at this point.
void MultiParticleSystemEffects::RemoveClones(std::vector<GeParticleSystem*>& clones,
                                              const std::vector<GeParticleSystem*>* sources)
{
    // Unlinking comes before the delete, so that the source's list is not left with a pointer to a
    // deleted clone.
    for (size_t i = 0; i < clones.size(); ++i)
    {
        // A clone without a source in the effect is only deleted.
        if (sources != nullptr && i < sources->size())
            (*sources)[i]->RemoveFromList(clones[i]);
        delete clones[i];
    }
    clones.clear();
}

// Takes over the clones and lets their last particles run out: Update deletes the set once none is
// active, while Reset deletes it at once. The set waits as long as any particle is active, so
// emission should have ended.
void MultiParticleSystemEffects::RemoveCloneWhenDone(std::vector<GeParticleSystem*>& clones, Effects effect)
{
    Effect set;
    set.effectType = effect;
    // The new set starts empty, so the swap hands the caller an empty list and ownership passes
    // without copying.
    set.particleSystems.swap(clones);
    clonesToRemove.push_back(std::move(set));
}

// Position and velocity emitters are reserved alike for every system of the effect, so the effect
// has to be registered first.
void MultiParticleSystemEffects::ReserveEmitters(Effects effect, unsigned count)
{
    if (EffectData* data = Data(effect))
        for (GeParticleSystem* element : data->particleSystems)
        {
            element->GetParticleSystem()->positionEmitter.Reserve(count);
            element->GetParticleSystem()->velocityEmitter.Reserve(count);
        }
}

// The room is made in each source system, as every source keeps track of its own clones.
void MultiParticleSystemEffects::ReserveClones(Effects effect, unsigned count)
{
    if (EffectData* data = Data(effect))
        for (GeParticleSystem* element : data->particleSystems)
            element->ReserveClones(count);
}

void MultiParticleSystemEffects::ReserveSecondaryParents(Effects effect, unsigned count)
{
    if (EffectData* data = Data(effect))
        for (GeParticleSystem* element : data->particleSystems)
            element->GetParticleSystem()->ReserveSecondaryParents(count);
}

// Saves no state: the section is opened and closed empty, in the same way for reading and writing.
// Loading clears the shared particles and the waiting clones, so effects from before the load do
// not carry on into the restored game.
void MultiParticleSystemEffects::SerializeSaveData(Serializer* serializer, const char* name)
{
    serializer->Section("MultiParticleSystemEffects", name);
    serializer->SectionEnd();
    if (serializer->IsReading())
        Reset();
}

// Takes everything down in the reverse order of dependence: waiting clones, level looks, on-demand
// copies and finally the shared systems, because unlinking a clone needs its source.
void MultiParticleSystemEffects::Exit()
{
    Reset();
    // Assigning a new vector gives back the storage reserved in Init; clear alone would keep it.
    clonesToRemove = std::vector<Effect>();
    prefix = String();
    // Must precede the loop below: it puts the shared copies back into the wind blow slots, so
    // that each slot's effectType names the true sources of what it holds.
    ReleaseLevelLooks();
    for (Effect& onDemand : onDemandEffects)
        RemoveClone(onDemand.particleSystems, onDemand.effectType);
    Cast* cast = EffectsCast();
    for (EffectData& data : multiParticleSystemEffects)
    {
        for (GeParticleSystem* element : data.particleSystems)
        {
            // Taken out of the cast before the delete, so that it keeps no pointer to the system.
            if (cast != nullptr)
                cast->RemoveMember(element);
            delete element;
        }
        // Emptied along with the bone names, so that the two lists stay in step and no deleted
        // system can be reached by index.
        data.particleSystems.clear();
        data.boneNames.clear();
    }
}
