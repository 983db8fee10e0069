/*
 * Emits one particle effect from an element's bones or from an attached mesh emitter. The
 * constructor turns bone names into indices once, so the element needs its model by then; Update
 * does no name lookup. Each emit call gets the carried time plus dt, and its result is carried to
 * the next frame.
 */
#include "Game/Enemy/EnemyParticleEffect.h"

#include "Library/Debug/Debug.h"
#include "Library/GameElements/GameElement.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannySkeleton.h"
#include "Library/Math/Matrix4.h"
#include "Library/ParticleSystem/Emitter/VectorEmitter.h"

EnemyParticleEffect::EnemyParticleEffect(MultiParticleSystemEffects::Effects effect,
                                         const BoneEffectIndexMapping* bones, GameElement* element)
    : effectId(effect), enemy(element)
{
    size_t count = 0;
    while (bones != nullptr && bones[count].boneName != nullptr && bones[count].boneName[0] != '\0')
        ++count;
    boneEmitInfos.reserve(count);
    GrannyModel* model = element != nullptr ? element->GetModel() : nullptr;
    const GrannySkeleton* skeleton = model != nullptr ? model->GetSkeleton() : nullptr;
    for (size_t i = 0; i < count; ++i)
    {
        // A missing model, skeleton or bone all end as -1, so an element without a model reports
        // every listed name.
        const int bone = skeleton != nullptr ? skeleton->FindBone(bones[i].boneName, -1) : -1;
        if (bone < 0)
        {
            Error("Enemy: Bone <%s> is not a valid bone in this model!\n", bones[i].boneName);
            continue;
        }
        BoneEmitInfo info;
        info.boneIndex = bone;
        info.effectIndex = bones[i].effectIndex;
        boneEmitInfos.push_back(info);
    }
}

EnemyParticleEffect::~EnemyParticleEffect()
{
    Deactivate();
    delete meshEmitter;
}

void EnemyParticleEffect::SetMeshEmitter(VectorEmitter* emitter, unsigned effectIndex)
{
    // Attaching the same emitter again must not delete it, or the member would dangle. Null
    // detaches the emitter and brings the bones back.
    if (emitter != meshEmitter)
        delete meshEmitter;
    meshEmitter = emitter;
    meshEffectIndex = effectIndex;
}

void EnemyParticleEffect::Update(float dt)
{
    // The carried times stand still while inactive, so switching on again does not emit for the
    // pause.
    if (!isActive)
        return;
    MultiParticleSystemEffects& effects = MultiParticleSystemEffects::Instance();
    if (meshEmitter != nullptr)
    {
        meshEmitterTime = effects.EmitSingleEffectWithDeltaTime(effectId, meshEffectIndex, Vector3::ZERO,
                                                                meshEmitterTime + dt, meshEmitter);
        return;
    }
    GrannyModel* model = enemy != nullptr ? enemy->GetModel() : nullptr;
    if (model == nullptr)
        return;
    const Matrix4 world = enemy->GetMatrix();
    for (BoneEmitInfo& info : boneEmitInfos)
    {
        Matrix4 posed;
        model->GetPosedBoneMatrix(info.boneIndex, posed);
        // The posed bone is relative to the model, so the element's matrix takes it into the
        // world.
        const Vector3 position = world * posed.GetTranslation();
        info.emitterTime = effects.EmitSingleEffectWithDeltaTime(
            effectId, static_cast<unsigned>(info.effectIndex), position, info.emitterTime + dt, nullptr);
    }
}
