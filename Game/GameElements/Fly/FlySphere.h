#pragma once
// A fly space in the shape of a sphere, with an optional looping sound of
// buzzing at its centre. Its scale is the radius, it has no rotation.

#include "Game/GameElements/Fly/FlySpace.h"
#include "Library/GameElements/SoundElement.h"
#include "Library/Math/Sphere.h"

class FlySphere : public FlySpace
{
public:
    static constexpr const char* DEFAULT_SOUND_EVENT = "ZAV_01/lvl_village/village_part_1/SFX_0117";

    FlySphere();

    const char* GetClassName() const override { return "FlySphere"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void Update(float dt) override;
    void Render() override;

    void SetPosition(const Vector3& position) override;
    Vector3 GetPosition() const override { return sphere.position; }
    // The radius in every component.
    Vector3 GetScale() const override;
    // Takes the x component as the radius.
    void SetScale(const Vector3& scale) override;
    Quaternion GetRotation() const override { return Quaternion::IDENTITY; }
    void SetRotation(const Quaternion&) override {}

    Vector3 GetRandomPosition() const override;
    float GetVolume() const override;
    float GetDistance(const Vector3& point) const override;
    float GetDistance(FlySpace* other) const override;

    Sphere sphere{Vector3::ZERO, 1.0f};
    SoundElement3D flysound;
};
