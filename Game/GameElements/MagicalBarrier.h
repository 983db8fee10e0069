#pragma once
// A wall along a spline that magic guards: three shared spline particle
// effects show it (ground always, warning within 3 m, hazard within 1.5 m of
// the player), and a 5 m collision wall blocks it.

#include "Game/GameElements/EditableSplineElement.h"
#include "Library/Base/Object.h"
#include "Library/Math/Vector3.h"

class GeParticleSystem;
class SplineEmitter;
class StaticTriangleMesh;

// The offsets of the three shared spline emitters, filled by the global settings.
class MagicalBarrierSettings : public Object
{
public:
    const char* GetClassName() const override { return "MagicalBarrierSettings"; }
    void Serialize(Serializer* serializer, const char* name) override;

    Vector3 groundEffectOffset{0.0f, 0.5f, 0.0f};
    Vector3 warningEffectOffset{0.0f, 0.6f, 0.0f};
    Vector3 hazardEffectOffset{0.0f, 0.7f, 0.0f};
};

class MagicalBarrier : public EditableSplineElement
{
public:
    static constexpr float WARNING_REACH = 3.0f;
    static constexpr float HAZARD_REACH = 1.5f;
    static constexpr unsigned char WALL_ATTRIBUTE = 0xFF;

    MagicalBarrier() = default;
    ~MagicalBarrier() override;

    const char* GetClassName() const override { return "MagicalBarrier"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    bool IsUsingSaveData() const override { return true; }
    void Update(float dt) override;
    void Reset() override;
    void SetEnabled(bool enabled) override;

    // Once from the game's one-time set-up and exit: the shared systems in the cast "Global".
    static void OneTimeInit();
    static void OneTimeExit();
    // The system's spline emitter, made when it has none.
    static SplineEmitter* GetSplineEmitter(GeParticleSystem* system);

    void DisableEffects();
    void CreateCollision();
    void DestroyCollision();

    bool isGroundEffectActive = false;
    bool isWarningEffectActive = false;
    bool isHazardEffectActive = false;
    float warningZoneReach = 0.0f;
    float hazardZoneReach = 0.0f;
    float damagePerSecond = 0.0f;
    StaticTriangleMesh* collision = nullptr; // owned
    bool isCollisionAdded = false;

    static inline MagicalBarrierSettings* globalSettings = nullptr;
    static inline GeParticleSystem* groundEffectPS = nullptr;
    static inline GeParticleSystem* warningEffectPS = nullptr;
    static inline GeParticleSystem* hazardEffectPS = nullptr;
    static inline SplineEmitter* groundEffect = nullptr;
    static inline SplineEmitter* warningEffect = nullptr;
    static inline SplineEmitter* hazardEffect = nullptr;

private:
    // Puts the spline into the emitter or takes it out, with the flag.
    void SwitchEffect(SplineEmitter* emitter, GeParticleSystem* system, bool& active, bool on);
};
