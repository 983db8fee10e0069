#pragma once
// The shadow boss's volley: seven glowing shots gather at its hand while the
// attack is prepared, then leave together and fly in a fan of arcs, each to
// its own landing point scattered round the player. A shot hurts the player
// it passes through and bursts on level geometry or at the end of its range.
// The shots have no model: each is an emission point of three particle
// elements of the level, which the weapon updates and draws itself.

#include "Game/Enemy/EnemyRangedWeapon.h"
#include "Library/GameElements/GameElementPointer.h"

#include <vector>

class GeParticleSystem;
class Shockwave;

class ShadowBossRangedWeapon : public EnemyRangedWeapon
{
public:
    // Character sounds of the owner.
    static constexpr int SOUND_PREPARE = 38;
    static constexpr int SOUND_FLIGHT = 39;
    static constexpr int SOUND_VOLLEY_END = 40;
    static constexpr float SOUND_FADE_TIME = 0.5f;
    static constexpr float SHOT_SPEED = 3.0f;
    static constexpr unsigned NUM_SHOTS = 7;
    // Degrees between neighbouring arcs of the fan.
    static constexpr float FAN_STEP_DEGREES = 15.0f;
    // How far an arc bulges from its straight line at mid-flight.
    static constexpr float ARC_HEIGHT = 2.5f;
    // Landing points scatter this far round the target in x and z.
    static constexpr float LANDING_SCATTER = 1.0f;
    static constexpr float HIT_PARTICLES_TIME = 1.0f;
    // Ducking of ambience and music: fade, then hold while preparing and at launch.
    static constexpr float DUCK_FADE_TIME = 0.2f;
    static constexpr float DUCK_PREPARE_TIME = 3.0f;
    static constexpr float DUCK_LAUNCH_TIME = 2.0f;
    static constexpr float SHOT_SPHERE_RADIUS = 0.005f;

    ShadowBossRangedWeapon(Enemy* enemy, Shockwave* hitShockWave);
    ~ShadowBossRangedWeapon() override;

    const char* GetClassName() const override { return "ShadowBossRangedWeapon"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void Reset() override;
    void Update(float dt) override;
    void Render() override;
    void StartPrepare() override;
    void Launch(const Vector3& target) override;
    void InterruptShot() override;
    void UpdateShot(Shot* shot, float dt) override;

    // The shot becomes an emission point of the element's particle system (nothing for null).
    void AddShotToParticleSystem(Shot* shot, GeParticleSystem* element);
    // The shot stops emitting there; the element switches off with its last emission point.
    void RemoveShotFromParticleSystem(Shot* shot, GeParticleSystem* element);

    // The turn of a shot's arc about its line, in radians: 15 degrees per index from the middle.
    float FanAngle(int index) const;
    // Fraction of the flight to the landing point a shot has flown; a volley
    // launched straight over the hand lands at once.
    float FlightFraction(float flown) const;

    unsigned numShots = NUM_SHOTS;
    std::vector<Shot> shots;
    Vector3 startPosition = Vector3::ZERO;
    Vector3 targetPosition = Vector3::ZERO;
    float targetDistance = 0.0f;
    GameElementPointer prepareParticlesPointer;
    GameElementPointer moveParticlesPointer;
    GameElementPointer hitParticlesPointer;
    GeParticleSystem* prepareParticles = nullptr;
    GeParticleSystem* moveParticles = nullptr;
    GeParticleSystem* hitParticles = nullptr;
    bool addedPrepareParticles = false;
    bool initialized = false;
    bool shockwaveDone = false;
    Shockwave* hitShockWave; // not owned

private:
    void InitializeParticles();
    // Forgets a resolved element deleted since (its pointer dropped it).
    void DropDeletedParticleElements();
    // Every shot stops emitting from every element.
    void DetachAllShots();
    // The shot's flight is over: it stops trailing and, when it burst, shows its hit particles.
    void EndShot(Shot* shot, bool burst);
    // The first burst on the ground of a volley sets off the ring there.
    void FireShockwave(const Vector3& at);
    void StopSounds();
    void PlayAtOwner(int sound);
};
