#pragma once
// A shared particle effect glued to an element's body: while active it emits
// every frame at the posed positions of a list of named bones of the
// element's model, or from a mesh emitter when one is attached. Enemies carry
// two (their normal and their sensing look); bosses and props build their own.

#include "Game/VisualFx/MultiParticleSystemEffects.h"

#include <vector>

class GameElement;
class VectorEmitter;

// One bone of an effect's input list; a list ends with a null or empty name.
struct BoneEffectIndexMapping
{
    const char* boneName;
    int effectIndex; // which particle system of the effect is emitted there
};

class EnemyParticleEffect
{
public:
    struct BoneEmitInfo
    {
        float emitterTime = 0.0f; // emission time carried to the next frame
        int boneIndex = -1;
        int effectIndex = 0;
    };

    // Bones the element's model lacks are reported and left out.
    EnemyParticleEffect(MultiParticleSystemEffects::Effects effect, const BoneEffectIndexMapping* bones,
                        GameElement* element);
    ~EnemyParticleEffect();
    EnemyParticleEffect(const EnemyParticleEffect&) = delete;
    EnemyParticleEffect& operator=(const EnemyParticleEffect&) = delete;

    void Update(float dt);
    void Activate() { isActive = true; }
    void Deactivate() { isActive = false; }
    void SetActive(bool active) { isActive = active; }
    bool IsActive() const { return isActive; }
    // Takes ownership; the bones are not used while an emitter is attached.
    void SetMeshEmitter(VectorEmitter* emitter, unsigned effectIndex);

    MultiParticleSystemEffects::Effects effectId;
    GameElement* enemy;
    bool isActive = false;
    VectorEmitter* meshEmitter = nullptr;
    float meshEmitterTime = 0.0f;
    unsigned meshEffectIndex = 0;
    std::vector<BoneEmitInfo> boneEmitInfos;
};
