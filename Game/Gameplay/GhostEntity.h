#pragma once
// The ghost side of everything the player can hit, sense, grab and rip:
// enemies, the bosses' weak spots and the rippable level elements. It holds
// life, the physical time that makes the ghost physical, and the symbols the
// player traces to rip it; the owner forwards its update, settings and save
// data and answers the hooks with game events and effects.

#include "Library/Math/Quaternion.h"
#include "Library/Math/Vector3.h"
#include "Library/Render/RenderObject.h"
#include "Library/Util/String.h"

#include <vector>

class Ray;
class Serializer;
class Sphere;
class Vector2;

class GhostEntity
{
public:
    enum EntityType
    {
        ENTITY_ENEMY = 0,
        ENTITY_RIPPABLEELEMENT = 1,
    };

    enum GhostEntityHitType
    {
        HITTYPE_DAMAGE_ONLY = 0,
        HITTYPE_MELEE = 1,
        HITTYPE_RANGED = 2,
        HITTYPE_SYMBOL_DESTROYED = 3,
    };

    // The anchor of the rip particles: a place that neither moves nor draws.
    class PositionObject : public RenderObject
    {
    public:
        void Update(float) override {}
        void Render() override {}
    };

    // Symbols a file may ask for; more are refused.
    static constexpr int MAX_SYMBOL_COUNT = 64;
    // Distance from the entity towards the camera at which the rip particles appear.
    static constexpr float RIPPABLE_PARTICLE_OFFSET = 1.0f;

    explicit GhostEntity(EntityType type);
    virtual ~GhostEntity();
    GhostEntity(const GhostEntity&) = delete;
    GhostEntity& operator=(const GhostEntity&) = delete;

    virtual Vector3 GetEntityPosition() const = 0;
    virtual Quaternion GetEntityRotation() const = 0;
    virtual Vector3 GetEntityBasePosition() const = 0;
    virtual void SetEntityBasePosition(const Vector3& position) = 0;
    // Not ripped, spiritual, full life.
    virtual void Reset();
    virtual bool IsSymbolsVisible() const;
    virtual void RestoreSymbols();
    virtual bool CanBeHit() const;
    virtual bool CanBeSensed(const Ray&) const { return true; }
    virtual bool SegmentIntersectsEntity(const Vector3& from, const Vector3& to, Vector3* hit) const = 0;
    virtual bool SphereIntersectsEntity(const Sphere&) const { return false; }
    virtual void Hit(float physicalTimeToAdd, float damage, const Vector3& position, GhostEntityHitType type,
                     float strength, bool deathFlag);
    virtual void OnScriptMessage(const String&) {}
    virtual void Serialize(Serializer* serializer, const char* name);
    virtual bool IsUsingSaveData() const { return true; }
    virtual void SerializeSaveData(Serializer* serializer, const char* name);
    // The entity became rippable since the previous update.
    virtual void OnRippable() = 0;
    virtual void OnDeath(bool) {}
    virtual void OnGrabbed() {}
    virtual void OnReleased() {}
    virtual void OnSymbolsRipped() {}
    virtual void OnHit(GhostEntityHitType, float, float, const Vector3&) {}
    virtual void OnGetPhysical() {}
    virtual void OnGetSpiritual() {}

    // Owners draw the entity.
    void Render() {}
    // Once a frame, after the owner's own update.
    void Update(float dt);
    bool IsRippable() const;
    // Marks the symbols ripped and gives them.
    const String& RipSymbols();
    void Grab(bool grab);
    void Kill(bool deathFlag);
    void RestoreHealth(float amount);
    void BuildRandomSymbolsString(String& out, int count, int maxSymbol);
    static void AttachSymbol(String& out, int symbol);
    void DebugRender2d(const Vector2& screenPosition) const;

    // The nearest rippable element (never an enemy) the ray meets, with the
    // hit point; the first found wins ties.
    static GhostEntity* GetNearestRippableIntersectingRay(const Ray& ray, Vector3* hit);

    // Every live entity in construction order.
    static inline std::vector<GhostEntity*> allEntities;

    EntityType entityType;
    float physicalTime = 1.0f;
    float physicalTimePerSecond = 0.3f;
    float maxLife = 1.0f;
    float currentLife = 1.0f;
    float symbolsVisibleLifeThreshold = 0.5f;
    bool symbolsRipped = false;
    bool randomSymbolString = false;
    int symbolCount = 1;
    String symbolString;
    bool grabbed = false;
    PositionObject rippableParticlesPosition;
    float opacity = 0.0f;
    float symbolsVisibleDistance = 20.0f;
    bool symbolsRippable = true;
    bool startSymbolsRippable = true;
    float rippableEmitterTime = 0.0f;
    bool isImmortal = false;

private:
    // Whether the entity was rippable at the end of the previous update.
    bool wasRippable = false;
};

// A reference to a ghost entity kept across frames: it reads as none once the
// entity is deleted, so a holder never reaches a dead entity.
class GhostEntityReference
{
public:
    GhostEntityReference() { Live().push_back(this); }
    GhostEntityReference(GhostEntity* entity_) : entity(entity_) { Live().push_back(this); }
    GhostEntityReference(const GhostEntityReference& other) : entity(other.entity) { Live().push_back(this); }
    GhostEntityReference& operator=(const GhostEntityReference& other)
    {
        entity = other.entity;
        return *this;
    }
    GhostEntityReference& operator=(GhostEntity* entity_)
    {
        entity = entity_;
        return *this;
    }
    ~GhostEntityReference();

    GhostEntity* Get() const { return entity; }
    operator GhostEntity*() const { return entity; }
    GhostEntity* operator->() const { return entity; }

    // Every reference to the entity becomes none.
    static void Forget(const GhostEntity* entity);

private:
    // Never destroyed: references in static storage may outlive any other static.
    static std::vector<GhostEntityReference*>& Live();

    GhostEntity* entity = nullptr;
};
