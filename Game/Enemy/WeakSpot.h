#pragma once
// The bosses' weak spots: small rippable ghost targets fixed to bones of the
// boss's figure. A spot counts only while its boss has switched it on, only
// for rays through a small sphere round its bone and only from within a
// sector round the boss's facing; the player's weapons find it like any
// rippable element, and the hit that takes its last life reports its death
// to its listener. A boss with weak spots owns three, switches them as a
// group, marks the live and the destroyed ones with two particle elements of
// the level and reacts to each death.

#include "Game/Enemy/Enemy.h"
#include "Game/Gameplay/GhostEntity.h"
#include "Library/GameElements/GameElement.h"
#include "Library/GameElements/GameElementPointer.h"
#include "Library/Math/Math.h"

class FastParticleSystem;
class GeParticleSystem;
class WeakSpot;

class WeakSpotListener
{
public:
    virtual ~WeakSpotListener() = default;
    virtual void OnWeakSpotSymbolDestroyed(WeakSpot*) {}
    virtual void OnWeakSpotDeath(WeakSpot*) {}
};

class WeakSpot : public GameElement, public GhostEntity
{
public:
    static constexpr float DEFAULT_RADIUS = 0.5f;
    // Life enough that no ordinary hit counts; the level data sets the real one.
    static constexpr float DEFAULT_LIFE = 100000.0f;

    WeakSpot(Enemy* enemy, WeakSpotListener* listener);
    ~WeakSpot() override;

    const char* GetClassName() const override { return "WeakSpot"; }
    void Serialize(Serializer* serializer, const char* name) override;
    // The boss resets its spots when its own save data is read.
    bool IsUsingSaveData() const override { return false; }
    void SerializeSaveData(Serializer*, const char*) override {}
    void Update(float dt) override;
    // The ghost entity draws nothing of its own.
    void Render() override {}
    // Switched off, then full life and symbols not ripped.
    void Reset() override;

    // The bone's place in the world; the origin when the spot is not placed.
    Vector3 GetPosition() const override;
    // Turned by the sector's centre about Y.
    Quaternion GetRotation() const override;
    Vector3 GetEntityPosition() const override { return GetPosition(); }
    Quaternion GetEntityRotation() const override { return GetRotation(); }
    Vector3 GetEntityBasePosition() const override { return GetPosition(); }
    // Keeps the element's own place, which the spot's position does not use.
    void SetEntityBasePosition(const Vector3& position) override { GameElement::SetPosition(position); }
    bool IsSymbolsVisible() const override;
    bool CanBeHit() const override;
    bool CanBeSensed(const Ray& ray) const override;
    // The hit point is where the segment enters the spot's sphere (its start when it starts inside).
    bool SegmentIntersectsEntity(const Vector3& from, const Vector3& to, Vector3* hit) const override;
    void OnRippable() override;
    void OnDeath(bool deathFlag) override;
    // Each of its symbols the player's gestures destroy tells the listener.
    void OnHit(GhostEntityHitType type, float, float, const Vector3&) override;

    // The boss's facing about Y plus the spot's own angle; 0 without a figure.
    float GetCenterAngle() const;
    // Whether the player stands within the sector (strictly).
    bool IsPlayerInSector() const;
    // The spot becomes a secondary parent of the element's particle system.
    void AddToParticleSystem(GeParticleSystem* element);
    void RemoveFromParticleSystem();
    // The system was deleted with its element: drop it without touching it.
    void ForgetParticleSystem() { particleSystem = nullptr; }

    int boneIndex = -1;
    float radius = DEFAULT_RADIUS;
    bool canBeSensed = false;
    float angleY = 0.0f;
    float opening = Math::PI;
    Enemy* enemy;
    WeakSpotListener* listener;
    FastParticleSystem* particleSystem = nullptr;

private:
    // A figure and a bone to sit on.
    bool IsPlaced() const;
    // Steps shared by sensing and the hit test: switched on, the ray through the sphere, the sector.
    bool RayCounts(const Ray& ray, Vector3* hit) const;
};

class WeakSpotEnemy : public Enemy, public WeakSpotListener
{
public:
    static constexpr int NUM_WEAK_SPOTS = 3;
    static constexpr float DEATH_SHAKE_TIME = 3.0f;
    static constexpr float SYMBOL_SHAKE_TIME = 2.0f;

    WeakSpotEnemy(EnemySettings::EnemyType type, const char* animLibraryName, const char* soundPresetName);
    ~WeakSpotEnemy() override;

    // The highest spot that passes is the last sensed one.
    bool CanBeSensed(const Ray& ray) const override;
    void DoRender() override;
    void OnDeath(bool deathFlag) override;
    void OnWeakSpotSymbolDestroyed(WeakSpot* spot) override;
    void OnWeakSpotDeath(WeakSpot* spot) override;
    // The third spot is gone.
    virtual void OnAllWeakSpotsDestroyed() = 0;

    // The spots as a group: on, each shows in the live or the destroyed
    // particles (both elements named); off, the particles stop.
    void EnableWeakSpots(bool on);
    // Inside the boss's own properties.
    void SerializeWeakSpots(Serializer* serializer);
    // Full life, off, none destroyed.
    void ResetWeakSpots();
    void InitializeWeakSpotParticles();
    // A particle element of the level the boss updates and draws itself, off
    // until used, emitting from its secondary parents; nothing for null.
    static void TakeOverParticleElement(GeParticleSystem* element);
    void UpdateWeakSpotParticles(float dt);
    void RenderWeakSpotParticles();
    // Resolves the particle elements not yet resolved; drops one deleted since.
    void CheckParticlePtr();
    void RenderWeakSpots();

    WeakSpot* weakSpots[NUM_WEAK_SPOTS] = {};
    int currentWeakSpot = 0;
    // Written by the sensing test, a query.
    mutable int lastSensedWeakSpot = -1;
    GameElementPointer weakSpotActiveSystem;
    GameElementPointer weakSpotDestroyedSystem;
    bool weakSpotParticlesInitialized = false;
    GeParticleSystem* geWeakSpotActiveParticles = nullptr;
    GeParticleSystem* geWeakSpotDestroyedParticles = nullptr;

private:
    void DropDeletedParticleElements();

    // The particle system each resolved element had, to let the spots drop it
    // when the element is deleted.
    FastParticleSystem* resolvedSystems[2] = {};
};
