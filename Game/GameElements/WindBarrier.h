#pragma once
// A wall along a spline that the wind guards: within 3.5 m the wind system's
// barrier pushes the player away from the spline, harder the nearer he is,
// with a gust when he comes very close.

#include "Game/GameElements/EditableSplineElement.h"

class StaticTriangleMesh;

class WindBarrier : public EditableSplineElement
{
public:
    static constexpr float REACH = 3.5f;
    static constexpr float NEAR_OFFSET = 0.1f;
    static constexpr float GUST_THRESHOLD = 0.95f;
    static constexpr float GUST_STRENGTH = 0.99f;
    static constexpr float GUST_TIME = 1.5f;

    WindBarrier() = default;
    ~WindBarrier() override;

    const char* GetClassName() const override { return "WindBarrier"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    bool IsUsingSaveData() const override { return true; }
    void Update(float dt) override;
    void Reset() override;
    void SetEnabled(bool enabled) override;

    void CreateCollision();
    void DestroyCollision();
    // The strength the wind barrier asks for at a horizontal distance, before the gust and the minimum.
    static float StrengthAt(float distance);

    bool isActive = false;
    float timer = 0.0f;
    float minimumWindStrength = 0.0f;
    float warningZoneReach = 0.0f;
    float hazardZoneReach = 0.0f;
    float damagePerSecond = 0.0f;
    bool noWindEffects = false;
    StaticTriangleMesh* collision = nullptr; // owned
    bool isCollisionAdded = false;
};
