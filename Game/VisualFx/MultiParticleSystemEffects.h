#pragma once
// The shared effects: 34 named effects, each a list of particle elements whose
// settings come from the cast "Effects". Game code emits into them by effect
// and index, clones whole effects for objects that need their own copy,
// hands clone sets back to die with their last particle, and draws nine
// on-demand clone sets at any transform. A level may give the wind-blow
// effects a look of its own: their on-demand copies then run in that level
// alone, and every other level keeps the shared look (and its random draws)
// untouched.

#include "Library/Base/Object.h"
#include "Library/Base/Singleton.h"
#include "Library/Math/Quaternion.h"
#include "Library/Math/Vector3.h"
#include "Library/Util/String.h"

#include <vector>

class GeParticleSystem;
class VectorEmitter;

class MultiParticleSystemEffects : public Singleton<MultiParticleSystemEffects>, public Object
{
public:
    enum Effects : int
    {
        EFFECT_BARRIER_GROUND = 0,
        EFFECT_BARRIER_AIR_2M = 1,
        EFFECT_BARRIER_AIR_1M = 2,
        EFFECT_ENEMY_SENSING = 3,
        EFFECT_ENEMY_NORMAL = 4,
        EFFECT_ENEMY_TELEPORT_IN = 5,
        EFFECT_ENEMY_TELEPORT_OUT = 6,
        EFFECT_ENEMY_HIT = 7,
        EFFECT_ENEMY_DYING = 8,
        EFFECT_ENEMY_REDEEMED = 9,
        EFFECT_CLIMBING = 10,
        EFFECT_WINDBLOW_BIG = 11,
        EFFECT_WINDBLOW_V1 = 12,
        EFFECT_WINDBLOW_V2 = 13,
        EFFECT_WINDBLOW_V3 = 14,
        EFFECT_BARRIER_GROUND_HIT1 = 15,
        EFFECT_BARRIER_GROUND_HIT2 = 16,
        EFFECT_WALLBOSS_BODY = 17,
        EFFECT_PLAYER_HIT = 18,
        EFFECT_PLAYER_HEAL = 19,
        EFFECT_FOOTSTEPS_SNOW = 20,
        EFFECT_WEAPON_SHARED = 21,
        EFFECT_GUN = 22,
        EFFECT_SHOTGUN = 23,
        EFFECT_GRABBER = 24,
        EFFECT_ZAPPER = 25,
        EFFECT_MONK_SHOOT = 26,
        EFFECT_MONK_HIT = 27,
        EFFECT_MONK_PREPARE_SHOOT = 28,
        EFFECT_MONK2_SHOOT = 29,
        EFFECT_MONK3_SHOOT = 30,
        EFFECT_RIPPABLE = 31,
        EFFECT_RIPPABLE_OUT_OF_RANGE = 32,
        EFFECT_PASSBOSS_BODY = 33,
        EFFECT_COUNT = 34,
    };

    enum ParticleSystems : int
    {
        PS_BARRIER_GROUND_NAME = 0,
        PS_BARRIER_GROUND_1 = 1,
        PS_BARRIER_GROUND_2 = 2,
        PS_BARRIER_GROUND_3 = 3,
        PS_BARRIER_GROUND_4 = 4,
        PS_BARRIER_GROUND_END = 5,
        PS_BARRIER_AIR_2M_NAME = 6,
        PS_BARRIER_AIR_2M_1 = 7,
        PS_BARRIER_AIR_2M_2 = 8,
        PS_BARRIER_AIR_2M_3 = 9,
        PS_BARRIER_AIR_2M_END = 10,
        PS_BARRIER_AIR_1M_NAME = 11,
        PS_BARRIER_AIR_1M_1 = 12,
        PS_BARRIER_AIR_1M_2 = 13,
        PS_BARRIER_AIR_1M_3 = 14,
        PS_BARRIER_AIR_1M_END = 15,
        PS_ENEMY_SENSING_NAME = 16,
        PS_ENEMY_SENSING_SMALL = 17,
        PS_ENEMY_SENSING_MEDIUM = 18,
        PS_ENEMY_SENSING_BIG = 19,
        PS_ENEMY_SENSING_END = 20,
        PS_ENEMY_NORMAL_NAME = 21,
        PS_ENEMY_NORMAL_SMALL = 22,
        PS_ENEMY_NORMAL_MEDIUM = 23,
        PS_ENEMY_NORMAL_BIG = 24,
        PS_ENEMY_NORMAL_END = 25,
        PS_ENEMY_TELEPORT_IN_NAME = 26,
        PS_ENEMY_TELEPORT_IN_0 = 27,
        PS_ENEMY_TELEPORT_IN_1 = 28,
        PS_ENEMY_TELEPORT_IN_2 = 29,
        PS_ENEMY_TELEPORT_IN_3 = 30,
        PS_ENEMY_TELEPORT_IN_FLASH = 31,
        PS_ENEMY_TELEPORT_IN_END = 32,
        PS_ENEMY_TELEPORT_OUT_NAME = 33,
        PS_ENEMY_TELEPORT_OUT_0 = 34,
        PS_ENEMY_TELEPORT_OUT_1 = 35,
        PS_ENEMY_TELEPORT_OUT_2 = 36,
        PS_ENEMY_TELEPORT_OUT_3 = 37,
        PS_ENEMY_TELEPORT_OUT_FLASH = 38,
        PS_ENEMY_TELEPORT_OUT_END = 39,
        PS_ENEMY_HIT_NAME = 40,
        PS_ENEMY_HIT_0 = 41,
        PS_ENEMY_HIT_END = 42,
        PS_ENEMY_DYING_NAME = 43,
        PS_ENEMY_DYING_BREACH = 44,
        PS_ENEMY_DYING_GLOW = 45,
        PS_ENEMY_DYING_AURA = 46,
        PS_ENEMY_DYING_DUST = 47,
        PS_ENEMY_DYING_END = 48,
        PS_ENEMY_REDEEMED_NAME = 49,
        PS_ENEMY_REDEEMED_ASH_0 = 50,
        PS_ENEMY_REDEEMED_ASH_1 = 51,
        PS_ENEMY_REDEEMED_AURA_RED = 52,
        PS_ENEMY_REDEEMED_WAVE_0 = 53,
        PS_ENEMY_REDEEMED_WAVE_1 = 54,
        PS_ENEMY_REDEEMED_AURA_WHITE = 55,
        PS_ENEMY_REDEEMED_END = 56,
        PS_WINDBLOW_BIG_NAME = 57,
        PS_WINDBLOW_BIG_0 = 58,
        PS_WINDBLOW_BIG_END = 59,
        PS_WINDBLOW_V1_NAME = 60,
        PS_WINDBLOW_V1_0 = 61,
        PS_WINDBLOW_V1_END = 62,
        PS_WINDBLOW_V2_NAME = 63,
        PS_WINDBLOW_V2_0 = 64,
        PS_WINDBLOW_V2_1 = 65,
        PS_WINDBLOW_V2_END = 66,
        PS_WINDBLOW_V3_NAME = 67,
        PS_WINDBLOW_V3_0 = 68,
        PS_WINDBLOW_V3_1 = 69,
        PS_WINDBLOW_V3_END = 70,
        PS_BARRIER_GROUND_HIT1_NAME = 71,
        PS_BARRIER_GROUND_HIT1_1 = 72,
        PS_BARRIER_GROUND_HIT1_2 = 73,
        PS_BARRIER_GROUND_HIT1_3 = 74,
        PS_BARRIER_GROUND_HIT1_4 = 75,
        PS_BARRIER_GROUND_HIT1_END = 76,
        PS_BARRIER_GROUND_HIT2_NAME = 77,
        PS_BARRIER_GROUND_HIT2_1 = 78,
        PS_BARRIER_GROUND_HIT2_2 = 79,
        PS_BARRIER_GROUND_HIT2_3 = 80,
        PS_BARRIER_GROUND_HIT2_4 = 81,
        PS_BARRIER_GROUND_HIT2_END = 82,
        PS_WALLBOSS_BODY_NAME = 83,
        PS_WALLBOSS_BODY_FEATHERS = 84,
        PS_WALLBOSS_BODY_DUSTWHIRL = 85,
        PS_WALLBOSS_BODY_GROUND_0 = 86,
        PS_WALLBOSS_BODY_GROUND_1 = 87,
        PS_WALLBOSS_BODY_GROUND_2 = 88,
        PS_WALLBOSS_BODY_END = 89,
        PS_WEAPON_SHARED_NAME = 90,
        PS_WEAPON_SHARED_CHARGING_0 = 91,
        PS_WEAPON_SHARED_CHARGING_1 = 92,
        PS_WEAPON_SHARED_POWER_CHARGING_0 = 93,
        PS_WEAPON_SHARED_POWER_CHARGING_1 = 94,
        PS_WEAPON_SHARED_CHARGED = 95,
        PS_WEAPON_SHARED_MISFIRE = 96,
        PS_WEAPON_SHARED_END = 97,
        PS_GUN_NAME = 98,
        PS_GUN_TRAIL_0 = 99,
        PS_GUN_TRAIL_1 = 100,
        PS_GUN_HIT_0 = 101,
        PS_GUN_HIT_1 = 102,
        PS_GUN_MUZZLE_FLASH = 103,
        PS_GUN_GLOW = 104,
        PS_GUN_END = 105,
        PS_SHOTGUN_NAME = 106,
        PS_SHOTGUN_TRAIL = 107,
        PS_SHOTGUN_HIT_0 = 108,
        PS_SHOTGUN_HIT_1 = 109,
        PS_SHOTGUN_MUZZLE_FLASH = 110,
        PS_SHOTGUN_GLOW = 111,
        PS_SHOTGUN_END = 112,
        PS_GRABBER_NAME = 113,
        PS_GRABBER_TRAIL = 114,
        PS_GRABBER_HIT_0 = 115,
        PS_GRABBER_HIT_1 = 116,
        PS_GRABBER_MUZZLE_FLASH = 117,
        PS_GRABBER_GLOW = 118,
        PS_GRABBER_END = 119,
        PS_ZAPPER_NAME = 120,
        PS_ZAPPER_TRAIL_0 = 121,
        PS_ZAPPER_TRAIL_1 = 122,
        PS_ZAPPER_HIT_0 = 123,
        PS_ZAPPER_HIT_1 = 124,
        PS_ZAPPER_MUZZLE_FLASH = 125,
        PS_ZAPPER_GLOW_0 = 126,
        PS_ZAPPER_GLOW_1 = 127,
        PS_ZAPPER_END = 128,
        PS_MONK_SHOOT_NAME = 129,
        PS_MONK_SHOOT_0 = 130,
        PS_MONK_SHOOT_END = 131,
        PS_MONK_HIT_NAME = 132,
        PS_MONK_HIT_0 = 133,
        PS_MONK_HIT_END = 134,
        PS_MONK_PREPARE_SHOOT_NAME = 135,
        PS_MONK_PREPARE_SHOOT_0 = 136,
        PS_MONK_PREPARE_SHOOT_END = 137,
        PS_MONK2_SHOOT_NAME = 138,
        PS_MONK2_SHOOT_0 = 139,
        PS_MONK2_SHOOT_END = 140,
        PS_MONK3_SHOOT_NAME = 141,
        PS_MONK3_SHOOT_0 = 142,
        PS_MONK3_SHOOT_END = 143,
        PS_PLAYER_HIT_NAME = 144,
        PS_PLAYER_HIT_0 = 145,
        PS_PLAYER_HIT_END = 146,
        PS_PLAYER_HEAL_NAME = 147,
        PS_PLAYER_HEAL_0 = 148,
        PS_PLAYER_HEAL_END = 149,
        PS_FOOTSTEPS_SNOW_NAME = 150,
        PS_FOOTSTEPS_SNOW_1 = 151,
        PS_FOOTSTEPS_SNOW_END = 152,
        PS_CLIMBING_NAME = 153,
        PS_CLIMBING_1 = 154,
        PS_CLIMBING_END = 155,
        PS_RIPPABLE_NAME = 156,
        PS_RIPPABLE_0 = 157,
        PS_RIPPABLE_END = 158,
        PS_RIPPABLE_OUT_OF_RANGE_NAME = 159,
        PS_RIPPABLE_OUT_OF_RANGE_0 = 160,
        PS_RIPPABLE_OUT_OF_RANGE_END = 161,
        PS_PASSBOSS_BODY_NAME = 162,
        PS_PASSBOSS_BODY_FEATHERS = 163,
        PS_PASSBOSS_BODY_DUSTWHIRL = 164,
        PS_PASSBOSS_BODY_GROUND_0 = 165,
        PS_PASSBOSS_BODY_GROUND_1 = 166,
        PS_PASSBOSS_BODY_GROUND_2 = 167,
        PS_PASSBOSS_BODY_END = 168,
        PS_COUNT = 169,
    };

    enum OnDemandEffects : int
    {
        ON_DEMAND_BARRIER_GROUND = 0,
        ON_DEMAND_BARRIER_AIR_2M = 1,
        ON_DEMAND_BARRIER_AIR_1M = 2,
        ON_DEMAND_BARRIER_GROUND_HIT1 = 3,
        ON_DEMAND_BARRIER_GROUND_HIT2 = 4,
        ON_DEMAND_WINDBLOW_BIG = 5,
        ON_DEMAND_WINDBLOW_V1 = 6,
        ON_DEMAND_WINDBLOW_V2 = 7,
        ON_DEMAND_WINDBLOW_V3 = 8,
        ON_DEMAND_COUNT = 9,
    };

    struct ParticleSystemName
    {
        const char* name;
        const char* boneName;
    };
    // Group entries end in "|"; end entries are empty.
    static const ParticleSystemName particleSystemNames[PS_COUNT];

    struct EffectData
    {
        std::vector<GeParticleSystem*> particleSystems; // owned
        std::vector<String> boneNames;
    };
    struct Effect
    {
        std::vector<GeParticleSystem*> particleSystems;
        Effects effectType = EFFECT_BARRIER_GROUND;
    };

    // Exit frees the effects: at program end the element container may be gone first.
    MultiParticleSystemEffects() = default;

    const char* GetClassName() const override { return "MultiParticleSystemEffects"; }
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    bool IsUsingSaveData() const override { return true; }

    void Init();
    void InitAfterLoading();
    void Exit();
    void OnLevelInit();
    void OnLevelExit();
    // Before the level's casts load: the wind-blow systems join its
    // "Particles" cast, named as the shared ones, for the level to fill.
    void AddToLevelCast();
    // After they load: the wind-blow effects the level filled draw their
    // on-demand copies from the level's look until the level is left.
    void OnLevelSettingsLoaded();
    void Reset();
    void Update(float dt);

    void AddEffectToCast(Effects effect, ParticleSystems group, ParticleSystems end, bool withBoneNames);
    void PrepareOnDemandEffect(OnDemandEffects onDemand, Effects effect);
    void RenderOnDemandEffect(OnDemandEffects onDemand, const Vector3& position, const Quaternion& rotation,
                              float alpha);
    void ActivateOnDemandEffect(OnDemandEffects onDemand, bool active);

    void GetEffect(std::vector<GeParticleSystem*>& systems, Effects effect);
    // Null outside the effect.
    GeParticleSystem* GetParticleSystem(Effects effect, unsigned i);
    const std::vector<String>& GetBoneNames(Effects effect);
    void EmitEffect(Effects effect, const Vector3& offset, float factor = 1.0f, VectorEmitter* emitter = nullptr,
                    Vector3 velocity = Vector3::ZERO);
    void EmitSingleEffect(Effects effect, unsigned i, const Vector3& offset, float factor,
                          VectorEmitter* emitter, Vector3 velocity);
    // The time not yet spent on a whole particle: callers add the next
    // frame's time to it.
    float EmitSingleEffectWithDeltaTime(Effects effect, unsigned i, const Vector3& offset, float dt,
                                        VectorEmitter* emitter);
    // The caller owns the clones.
    void CloneEffect(std::vector<GeParticleSystem*>& clones, Effects effect);
    void RemoveClone(std::vector<GeParticleSystem*>& clones, Effects effect);
    void RemoveCloneWhenDone(std::vector<GeParticleSystem*>& clones, Effects effect);
    void ReserveEmitters(Effects effect, unsigned count);
    void ReserveClones(Effects effect, unsigned count);
    void ReserveSecondaryParents(Effects effect, unsigned count);

    bool IsInLevel() const { return isInLevel; }
    size_t GetQueuedCloneSetCount() const { return clonesToRemove.size(); }
    const Effect& GetOnDemandEffect(OnDemandEffects onDemand) const { return onDemandEffects[onDemand]; }
    // The level's own systems of a wind-blow on-demand effect (empty outside a level).
    const std::vector<GeParticleSystem*>& GetLevelLook(OnDemandEffects onDemand) const
    {
        return levelLooks[onDemand].systems;
    }

private:
    struct LevelLook
    {
        std::vector<GeParticleSystem*> systems; // owned
        // The shared look's copies, made at start-up, wait here while the
        // level's are in use: blocks of the one-time set-up are never freed.
        std::vector<GeParticleSystem*> parked;
        bool inUse = false; // the on-demand copies are its clones
    };

    // The copies' sources: the level's look while it is in use, else the effect's.
    const std::vector<GeParticleSystem*>* OnDemandSources(OnDemandEffects onDemand);
    void ReleaseLevelLooks();
    static void CloneSystems(std::vector<GeParticleSystem*>& clones, const std::vector<GeParticleSystem*>& sources);
    // Sources may be null: the clones are only deleted.
    static void RemoveClones(std::vector<GeParticleSystem*>& clones, const std::vector<GeParticleSystem*>* sources);

    // Null for an effect outside the table.
    EffectData* Data(Effects effect);
    // Emits n particles into one system as the effect table does.
    static void Emit(GeParticleSystem* element, unsigned n, const Vector3& offset, VectorEmitter* emitter);

    EffectData multiParticleSystemEffects[EFFECT_COUNT];
    Effect onDemandEffects[ON_DEMAND_COUNT];
    LevelLook levelLooks[ON_DEMAND_COUNT]; // the wind blows' only
    std::vector<Effect> clonesToRemove;
    String prefix;
    bool isInLevel = false;
};
