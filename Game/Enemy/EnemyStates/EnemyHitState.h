/*
 * Declares four enemy states with one shape: Init takes the switch parameters, Update takes the
 * time step, and the death and near-stop states also have an Exit of their own. Progress is kept
 * in public timers and flags of the state object, not of the enemy. The death state carries the
 * most: an enum value with a timer says where it stands, and two further enums index its arrays of
 * particle timers.
 */
#pragma once
// The states an enemy is put into by what happens to it: the reaction to a
// hit or stun with knockback, the death (plain, or the redemption after the
// finishing gestures), the near-stop during a finishing move, and being held
// physical on the player's hook.

#include "Game/Enemy/EnemyStates/EnemyBaseState.h"
#include "Game/VisualFx/MultiParticleSystemEffects.h"
#include "Library/Math/Vector3.h"

#include <vector>

// Pointers are the only use of these types here, so naming them is enough. Code that deletes a
// VectorEmitter needs its full definition, or its destructor may not run.
class GeParticleSystem;
class VectorEmitter;

class EnemyHitState : public EnemyBaseState
{
public:
    // Stun time of the reactions that have none of their own.
    static constexpr float DEFAULT_STUN_TIME = 1.1f;

    using EnemyBaseState::EnemyBaseState;
    const char* GetStateName() const override { return "EnemyHitState"; }
    void Init(StateSwitchParameters parameters) override;
    bool Update(float dt) override;

    float stunTimer = 0.0f;
    bool teleportOnEnd = true;
    EnemyHitType hitType = HIT_TYPE_ONSTUN_NO_ANIM;
    Vector3 hitBackDirection = Vector3::ZERO;
    float hitBackPerSecond = 0.0f;
    EnemyAnimationController::AnimationId hitAnim = EnemyAnimationController::ANIM_UNKNOWN;
    float playAnimTimer = -1.0f;

private:
    void RestartOrRequest(EnemyAnimationController::AnimationId animation, bool force);
    float DurationOf(EnemyAnimationController::AnimationId animation) const;
};

class EnemyDeathState : public EnemyBaseState
{
public:
    // The numbers do not sort the steps by progress: STATE_DONE is 3, so a test such as state >=
    // STATE_DONE would also take in death, glow and dissolve. Compare for equality.
    enum State
    {
        STATE_IDLE = 0,
        STATE_CRUMBLE = 1,
        STATE_DISAPPEAR = 2,
        STATE_DONE = 3,
        STATE_DEATH = 4,
        STATE_GLOW = 5,
        STATE_DISSOLVE = 6,
        STATE_COUNT = 7,
    };
    enum RedeemParticles
    {
        RE_ASH_0 = 0,
        RE_ASH_1 = 1,
        RE_AURA_RED = 2,
        RE_WAVE_0 = 3,
        RE_WAVE_1 = 4,
        RE_AURA_WHITE = 5,
        // Sizes redeemParticleTimer, so it has to stay last and the values before it have to run
        // from 0 without gaps. DE_COUNT does the same for deathParticleTimer.
        RE_COUNT = 6,
    };
    enum DeathParticles
    {
        DE_BREACH = 0,
        DE_GLOW = 1,
        DE_AURA = 2,
        DE_DUST = 3,
        DE_COUNT = 4,
    };
    static constexpr float UNLOAD_SOUNDS_TIME = 5.0f;
    // Degrees the redemption ash blows off the player's facing.
    static constexpr float ASH_SIDE_DEGREES = 45.0f;
    static constexpr float SHAKE_STRENGTH = 10.0f;
    static constexpr float SHAKE_DECAY_TIME = 2.0f;

    using EnemyBaseState::EnemyBaseState;
    // The state owns meshEmitter through a raw pointer, which a destructor supplied by the
    // language would not free.
    ~EnemyDeathState() override;
    const char* GetStateName() const override { return "EnemyDeathState"; }
    void Init(StateSwitchParameters parameters) override;
    bool Update(float dt) override;
    void Exit(StateSwitchParameters parameters) override;

    void SetState(State next);
    bool UpdateDeathEffect(float dt);
    bool UpdateRedeemEffect(float dt);
    void EmitDeathParticles(DeathParticles which, VectorEmitter* from, float dt);
    void EmitRedeemParticles(RedeemParticles which, VectorEmitter* from, float dt);
    void EmitAllParticles(GeParticleSystem* system, VectorEmitter* from, const Vector3& position);
    MultiParticleSystemEffects::Effects GetEffect() const;
    // The clone of the system, or null when the effect has fewer systems.
    GeParticleSystem* System(int index) const;

    State state = STATE_IDLE;
    float stateTimer = 0.0f;
    float redeemParticleTimer[RE_COUNT] = {};
    float deathParticleTimer[DE_COUNT] = {};
    float spawnDeathParticlesTimer = 0.0f;
    float spawnDeathParticlesTime = 1.5f;
    float particleEmitterTime = 0.0f;
    float unloadSoundsTimer = 0.0f;
    bool deathStateEventSent = false;
    bool withFinishingMoves = false;
    VectorEmitter* meshEmitter = nullptr; // owned
    // Raw pointers: when the vector goes away it frees its own storage, not the systems it points
    // to.
    std::vector<GeParticleSystem*> particleSystems;

private:
    void EmitWithCarry(int index, float& carry, VectorEmitter* from, float dt);
    void ReleaseEffects(bool whenDone);
};

class EnemyFreezedState : public EnemyBaseState
{
public:
    static constexpr float FROZEN_SPEED = 0.05f;
    static constexpr float SPEED_FADE_TIME = 0.5f;

    using EnemyBaseState::EnemyBaseState;
    const char* GetStateName() const override { return "EnemyFreezedState"; }
    // Sets no condition of its own, so neither range nor facing nor the player's condition can
    // refuse this state.
    bool CheckCanStart() override { return true; }
    void Init(StateSwitchParameters parameters) override;
    bool Update(float dt) override;
    void Exit(StateSwitchParameters parameters) override;

    float timer = 0.0f;
    float speedupTimer = 0.0f;
};

class EnemyGrabbedState : public EnemyBaseState
{
public:
    static constexpr float GRAB_PHYSICAL_TIME = 0.5f;

    using EnemyBaseState::EnemyBaseState;
    const char* GetStateName() const override { return "EnemyGrabbedState"; }
    void Init(StateSwitchParameters parameters) override;
    bool Update(float dt) override;
    void UpdateYank(float dt);

    float firstHitTimer = 0.0f;
    bool yanking = false;
    float yankTimer = 0.0f;
    // These three are const but not static, so each state object carries its own copies and cannot
    // be assigned from another.
    const float timeTillNextYank = 2.0f;
    const float yankTime = 1.0f;
    const float yankTimeBetweenYanks = 5.0f;
};
