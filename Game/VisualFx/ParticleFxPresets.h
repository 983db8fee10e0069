#pragma once
// Two shared particle elements, "PickItem" and "IncenseStick", that emit only
// from the emitters pickups and incense sticks add for themselves.

#include "Library/Base/Object.h"
#include "Library/Base/Singleton.h"

class GeParticleSystem;

class ParticleFxPresets : public Singleton<ParticleFxPresets>, public Object
{
public:
    static constexpr int EFFECT_COUNT = 2;
    static const char* const effectNames[EFFECT_COUNT];

    const char* GetClassName() const override { return "ParticleFxPresets"; }
    void Serialize(Serializer* serializer, const char* name) override;

    void Init();
    void Exit();
    void OnStartup();
    // Exact names only; null for any other.
    GeParticleSystem* GetEffect(const char* name);

    int fadeDirection = 0;
    float fadeAmount = 0.0f;
    float timeToFade = 1.0f;

private:
    GeParticleSystem* effects[EFFECT_COUNT] = {}; // owned
};
