#pragma once
// A level element the player can destroy by ripping its ghost: the bosses'
// statues.

#include "Game/Gameplay/GhostEntity.h"
#include "Library/GameElements/GameElement.h"

// Least form until the level elements are built: a ghost entity at the element's place that nothing hits.
class RippableElement : public GameElement, public GhostEntity
{
public:
    RippableElement() : GhostEntity(ENTITY_RIPPABLEELEMENT) {}

    const char* GetClassName() const override { return "RippableElement"; }
    void Update(float) override {}
    void Render() override {}
    void Reset() override
    {
        GameElement::Reset();
        GhostEntity::Reset();
    }
    void Serialize(Serializer* serializer, const char* name) override
    {
        GameElement::Serialize(serializer, name);
        GhostEntity::Serialize(serializer, name);
    }
    bool IsUsingSaveData() const override { return true; }
    void SerializeSaveData(Serializer* serializer, const char* name) override
    {
        GhostEntity::SerializeSaveData(serializer, name);
    }

    Vector3 GetEntityPosition() const override { return GetPosition(); }
    Quaternion GetEntityRotation() const override { return GetRotation(); }
    Vector3 GetEntityBasePosition() const override { return GetPosition(); }
    void SetEntityBasePosition(const Vector3& position) override { SetPosition(position); }
    bool SegmentIntersectsEntity(const Vector3&, const Vector3&, Vector3*) const override { return false; }
    void OnRippable() override {}
};
