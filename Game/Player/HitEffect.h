#pragma once
// The flash and particles where the player's strike lands: a camera-facing
// billboard that grows to its size in the display time, and either the shared
// enemy-hit effect or a particle system of its own that emits for a moment.

#include "Library/Base/Object.h"
#include "Library/Graphics/Billboard.h"
#include "Library/Math/Vector3.h"
#include "Library/Util/Color.h"
#include "Library/Util/String.h"

class FastParticleSystem;
class Texture;

class HitEffect : public Object
{
public:
    enum HitType
    {
        HIT_WEAK = 0,
        HIT_NORMAL = 1,
        HIT_STRONG = 2,
    };
    // The billboard starts at this fraction of its size.
    static constexpr float BILLBOARD_START_SHRINK = 0.2f;

    HitEffect();
    ~HitEffect() override;
    HitEffect(const HitEffect&) = delete;
    HitEffect& operator=(const HitEffect&) = delete;

    const char* GetClassName() const override { return "HitEffect"; }
    void Serialize(Serializer* serializer, const char* name) override;
    // Position, side, use the shared effect, strength.
    void Start(const Vector3& at, bool side, bool useGlobalEffect, HitType type);
    void Update(float dt);
    void Render();
    void RenderBillboard();

    Vector3 position = Vector3::ZERO;
    FastParticleSystem* particleSystem = nullptr;
    float billboardTimer = 0.0f;
    float particleTimer = 0.0f;
    float displayTime = 0.1f;
    float particleSpawnTime = 0.1f;
    Billboard billboard{nullptr};
    String textureFileName;
    Texture* texture = nullptr;
    Color color;
    float currentSize = 0.0f;
    float sizeWeakHit = 0.75f;
    float sizeNormalHit = 1.0f;
    float sizeStrongHit = 1.25f;
};
