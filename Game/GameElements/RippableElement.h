#pragma once
// A sensible element that is also a ghost entity: the player can aim at it,
// hit it and rip its symbols (the bosses' statues are such elements). While
// alive it may block the player with a box, and it tells its scripts of hits,
// ripping and death. Its ghost life is fixed so high that hits never wear it
// down in practice; its symbols always show.

#include "Game/GameElements/SensibleElement.h"
#include "Game/Gameplay/GhostEntity.h"
#include "Game/Script/Scripts.h"
#include "Library/Math/Box.h"
#include "Library/Util/Parameters.h"

class CollisionObject;
class CollisionShape;

class RippableElement : public SensibleElement, public GhostEntity
{
public:
    enum Parameter
    {
        PARAM_BLOCKING = 0,
    };

    static constexpr int PARAMETER_CAPACITY = 32;
    static constexpr float FIXED_LIFE = 100000.0f;
    static constexpr float FIXED_SYMBOLS_VISIBLE_LIFE = 100001.0f;
    // The blocking box is in the collision world only this close to the player.
    static constexpr float BLOCKING_RANGE = 3.0f;
    static constexpr float BOX_MARGIN = 0.1f;

    RippableElement();
    ~RippableElement() override;

    const char* GetClassName() const override { return "RippableElement"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    bool IsUsingSaveData() const override { return true; }
    void Update(float dt) override;
    void Render() override;
    void Reset() override;
    void SetPosition(const Vector3& position) override;
    void SetRotation(const Quaternion& rotation) override;
    void SetEnabled(bool enabled) override;
    void OnEvent(const GameEvent& event) override;
    Scripts* GetScripts() override { return &script; }
    Fader* GetFader() override { return &fader; }
    Parameters* GetParameters() override { return &parameters; }
    void Create() override;
    void Destroy() override;

    // Ghost-entity answers.
    Vector3 GetEntityPosition() const override;
    Quaternion GetEntityRotation() const override { return GetRotation(); }
    Vector3 GetEntityBasePosition() const override { return GetPosition(); }
    void SetEntityBasePosition(const Vector3& position) override { SetPosition(position); }
    bool CanBeHit() const override;
    bool CanBeSensed(const Ray& ray) const override;
    bool SegmentIntersectsEntity(const Vector3& from, const Vector3& to, Vector3* hit) const override;
    void OnHit(GhostEntityHitType type, float damage, float strength, const Vector3& position) override;
    void OnRippable() override;
    void OnDeath(bool deathFlag) override;
    void OnSymbolsRipped() override;

    // The box in the world: at the entity position, turned with the element.
    Box GetWorldBox() const;
    // Puts the blocking box into the collision world or takes it out.
    void UpdateCollision();
    bool IsBlocking() const { return parameters.GetBool(PARAM_BLOCKING); }

    Parameters parameters{PARAMETER_CAPACITY};
    Vector3 collisionMinVertex{-1.0f, 0.0f, -0.5f};
    Vector3 collisionMaxVertex{1.0f, 1.0f, 0.5f};
    CollisionObject* collisionBox = nullptr;  // owned
    CollisionShape* collisionShape = nullptr; // owned
    bool addedCollisionToPhysics = false;
    // Scripts fade it; its value is the drawn opacity.
    Fader fader{1.0f};
    Scripts script;
    bool isAlive = true;
    float squaredMaxSensingDistance = 100.0f;
    bool doCollisionRayTest = true;
    // Ripping or death gives the symbols back instead of ending the element.
    bool neverKillSymbols = false;

private:
    void SetFixedGhostValues();
    Vector3 GetBoxCentreOffset() const;
    void RemoveCollision();
};
