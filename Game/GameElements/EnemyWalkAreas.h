#pragma once
// Where an enemy may stand: a set of oriented boxes of a walk group. Enemies
// test points against them and search their ground with rays through them.

#include "Library/GameElements/GameElement.h"
#include "Library/Math/Quaternion.h"
#include "Library/Math/Vector3.h"

#include <vector>

class Ray;

class EnemyWalkAreas : public GameElement
{
public:
    struct SubArea
    {
        Quaternion rotation = Quaternion::IDENTITY;
        Vector3 position = Vector3::ZERO; // centre
        Vector3 extent{1.0f, 1.0f, 1.0f}; // half size
    };

    // "numSubPositions" beyond this is taken as corrupt and capped.
    static constexpr int MAX_SUB_POSITIONS = 256;

    EnemyWalkAreas() = default;

    const char* GetClassName() const override { return "EnemyWalkAreas"; }
    void Serialize(Serializer* serializer, const char* name) override;
    Vector3 GetPosition() const override;
    void Update(float) override {}
    void Render() override {}

    unsigned GetNumPositionableSubObjects() const override;
    void SetSubPosition(const Vector3& position, unsigned index) override;
    void SetSubRotation(const Quaternion& rotation, unsigned index) override;
    Vector3 GetSubPosition(unsigned index) const override;
    Quaternion GetSubRotation(unsigned index) const override;
    Vector3 GetSubScale(unsigned index) const override;
    // Multiplies the box's extent component-wise.
    void SetSubScale(const Vector3& scale, unsigned index) override;

    // The point lies strictly inside any box.
    bool IsInside(const Vector3& point) const;
    bool IsInside(unsigned index, const Vector3& point) const;
    // The ray's segment meets any box (the first in order); hit is where it enters.
    bool IsInside(const Ray& ray, Vector3& hit) const;
    bool IsInside(unsigned index, const Ray& ray, Vector3& hit) const;

    bool donotAllowWalking = false;
    int numSubPositions = 1;
    std::vector<SubArea> subareas{SubArea()};
};
