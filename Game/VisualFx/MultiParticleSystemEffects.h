#pragma once
// Effects made of several particle systems. Least form until the particle
// effects are built.

#include "Library/Base/Singleton.h"
#include "Library/Debug/CallTrace.h"

class Vector3;
class VectorEmitter;

class MultiParticleSystemEffects : public Singleton<MultiParticleSystemEffects>
{
public:
    enum Effects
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

    void Init() { CallTrace::Record("MultiParticleSystemEffects::Init"); }
    void InitAfterLoading() { CallTrace::Record("MultiParticleSystemEffects::InitAfterLoading"); }
    void Exit() { CallTrace::Record("MultiParticleSystemEffects::Exit"); }
    void OnLevelInit() { CallTrace::Record("MultiParticleSystemEffects::OnLevelInit"); }
    void OnLevelExit() { CallTrace::Record("MultiParticleSystemEffects::OnLevelExit"); }
    void Update(float) { CallTrace::Record("MultiParticleSystemEffects::Update"); }
    // Least form: no effect has particle systems yet, so nothing is emitted and no time is carried.
    float EmitSingleEffectWithDeltaTime(Effects, unsigned, const Vector3&, float, VectorEmitter*) { return 0.0f; }
};
