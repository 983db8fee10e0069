#pragma once
// Barriers that close off part of a level: a box that blocks while the
// parameter "Blocking" is set, or "BlockOnTrigger" while the player stands in
// the trigger volume. A shared particle effect and an optional model mark it
// and fade with the blocking. The destructable kind counts hits and tells its
// scripts; the ramming boss breaks it.

#include "Game/GameElements/Triggers/TriggerShape.h"
#include "Game/Script/Scripts.h"
#include "Library/Math/Vector3.h"
#include "Library/Util/Fader.h"
#include "Library/Util/Parameters.h"
#include "Library/Util/String.h"

#include <vector>

class CollisionObject;
class CollisionShape;
class GrannyModel;

class Barrier : public TriggerShape
{
public:
    enum EffectType
    {
        GROUND_BARRIER = 0,
        AIR_BARRIER_2M = 1,
        AIR_BARRIER_1M = 2,
        NO_PARTICLE_EFFECT = 3,
        GROUND_BARRIER_HIT1 = 4,
        GROUND_BARRIER_HIT2 = 5,
        EFFECT_TYPE_COUNT = 6,
    };

    enum Parameter
    {
        PARAM_BLOCKING = 0,
        PARAM_BLOCK_ON_TRIGGER = 1,
    };

    static constexpr int PARAMETER_COUNT = 32;
    // The box is in the collision world only this near the player.
    static constexpr float COLLISION_RANGE = 3.0f;
    static constexpr float FADE_TIME = 1.0f;

    Barrier();
    ~Barrier() override;

    const char* GetClassName() const override { return "Barrier"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    bool IsUsingSaveData() const override { return true; }
    void SetPosition(const Vector3& position) override;
    void SetRotation(const Quaternion& rotation) override;
    void SetScale(const Vector3& scale) override;
    void SetEnabled(bool enabled) override;
    void Update(float dt) override;
    void Render() override;
    void Reset() override;
    void OnEvent(const GameEvent& event) override;
    Parameters* GetParameters() override { return &parameters; }
    Fader* GetFader() override { return &fader; }
    GrannyModel* GetModel() override { return model; }

    bool IsBlocking() const;
    void Create();
    void Destroy();
    void CreateCollision();
    void DestroyCollision();
    void UpdateCollision();

    bool IsCollisionInWorld() const { return addedCollisionToPhysics; }
    // The collision object's centre in the world (the box lies min..max around the element).
    Vector3 GetCollisionCenter() const;

    EffectType effectType = GROUND_BARRIER;
    Parameters parameters{PARAMETER_COUNT};
    String modelName{"<PP>/Props/Meshes/Barrier2.gr2"};
    GrannyModel* model = nullptr; // owned
    bool isInsideTrigger = false;
    Vector3 collisionMinVertex{-0.6f, 0.0f, -0.1f};
    Vector3 collisionMaxVertex{0.6f, 2.2f, 0.1f};
    CollisionObject* collisionBox = nullptr;  // owned
    CollisionShape* collisionShape = nullptr; // owned
    bool addedCollisionToPhysics = false;
    Fader fader{1.0f};

protected:
    // The barrier's own keys, inside the caller's section.
    void SerializeBarrier(Serializer* serializer, const char* name);
    void SerializeBarrierSaveData(Serializer* serializer);

private:
    void SetCornersFromEffect();
    Vector3 CollisionCenterAt(const Vector3& position, const Quaternion& rotation) const;
};

class DestructableBarrier : public Barrier
{
public:
    // "HitCount" beyond this is taken as corrupt and capped.
    static constexpr int MAX_PARTS = 64;

    DestructableBarrier();

    const char* GetClassName() const override { return "DestructableBarrier"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    void Reset() override;
    void OnEvent(const GameEvent& event) override;
    Scripts* GetScripts() override { return &script; }

    void OnHit();
    // Hits past the last part keep it destroyed.
    bool IsDestroyed() const { return hitCount >= GetPartCount(); }
    void ChangeParticleSystem(int part);
    int GetPartCount() const { return static_cast<int>(effectTypes.size()); }

    int hitCount = 0;
    std::vector<EffectType> effectTypes{GROUND_BARRIER};
    Scripts script;
};
