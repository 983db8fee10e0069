/*
 * Each update this looks up the named bone in the character's model, moves the element to the
 * bone's world position and hands itself to the particle system as parent. Since the system then
 * holds a raw pointer to this element, the link is taken back before the element dies and before
 * its keys are read again. The bone index is cached between updates and falls back to -1 after
 * each reading.
 */
#include "Game/GameElements/ParticleBoneJointer.h"

#include "Game/Character/Character.h"
#include "Library/Debug/Debug.h"
#include "Library/GameElements/GeParticleSystem.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannySkeleton.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Matrix4.h"
#include "Library/ParticleSystem/FastParticleSystem.h"

static FactoryRegister<GameElement, ParticleBoneJointer> registerParticleBoneJointer("ParticleBoneJointer");

namespace
{
GameElement* FirstOf(const GameElementPointer& pointer)
{
    // The pointer has to be resolved before its count means anything; a name that resolves to
    // nothing yields null, which the callers test for.
    pointer.ResolveGameElements();
    return pointer.GetCount() > 0 ? pointer.GetGameElement(0) : nullptr;
}
} // namespace

ParticleBoneJointer::~ParticleBoneJointer()
{
    ReleaseParticleSystem();
}

void ParticleBoneJointer::ReleaseParticleSystem()
{
    // Only a system already looked up can have been given this parent: no
    // look-up (and no report of a missing name) on the way out.
    auto* element = particleSystemElement.GetCount() > 0
                        ? dynamic_cast<GeParticleSystem*>(particleSystemElement.GetGameElement(0))
                        : nullptr;
    if (element == nullptr)
        return;
    // The parent is cleared only when it is this element, so a system that another element has
    // since taken over keeps its link.
    if (FastParticleSystem* system = element->GetParticleSystem(); system != nullptr && system->parent == this)
        system->parent = nullptr;
    // Clones copy their source's parent when refreshed.
    for (GeParticleSystem* clone : element->GetClones())
        if (FastParticleSystem* system = clone != nullptr ? clone->GetParticleSystem() : nullptr;
            system != nullptr && system->parent == this)
            system->parent = nullptr;
}

void ParticleBoneJointer::Serialize(Serializer* serializer, const char* name)
{
    // Must run before the keys are read: they replace the pointer, and the old system could then
    // no longer be reached to drop its parent.
    if (serializer->IsReading())
        ReleaseParticleSystem();
    serializer->Section("ParticleBoneJointer", name);
    GameElement::Serialize(serializer, name);
    serializer->Update("Particle system", particleSystemElement);
    serializer->Update("Character", characterElement);
    serializer->Update("Bone name", boneName);
    serializer->Update("Transform object space", &objectSpace);
    serializer->SectionEnd();
    // The name or the character may differ after a reading, so an index from the earlier skeleton
    // must not be reused.
    if (serializer->IsReading())
        boneIndex = -1;
}

GameElement* ParticleBoneJointer::GetCharacterElement() const
{
    return FirstOf(characterElement);
}

GeParticleSystem* ParticleBoneJointer::GetParticleSystemElement() const
{
    return dynamic_cast<GeParticleSystem*>(FirstOf(particleSystemElement));
}

void ParticleBoneJointer::Update(float)
{
    GeParticleSystem* particles = GetParticleSystemElement();
    auto* character = dynamic_cast<Character*>(GetCharacterElement());
    GrannyModel* model = character != nullptr ? character->GetModel() : nullptr;
    const GrannySkeleton* skeleton = model != nullptr ? model->GetSkeleton() : nullptr;
    // A failed look-up leaves the index at -1, so it is tried again on the next update.
    if (boneIndex < 0 && character != nullptr)
    {
        boneIndex = skeleton != nullptr ? skeleton->FindBone(boneName.c_str()) : -1;
        if (boneIndex < 0)
            Error(INVALID_BONE_MESSAGE, boneName.c_str());
    }
    if (FastParticleSystem* system = particles != nullptr ? particles->GetParticleSystem() : nullptr)
    {
        // Set ahead of the early return below, so the parent follows the enabled state even while
        // the model or the bone is missing.
        system->parent = IsEnabled() ? this : nullptr;
        system->SetFlag(FastParticleSystem::FLAG_ROTATE_VELOCITY, objectSpace);
    }
    if (model == nullptr || boneIndex < 0)
        return;
    Matrix4 posed;
    model->GetPosedBoneMatrix(boneIndex, posed);
    const Vector3 scale = model->GetScale();
    // Scale comes first, then the model's rotation and position. A bone at (0, 1, 0) in a model
    // scaled by 2, unrotated and standing at (5, 0, 0), gives (5, 2, 0).
    const Matrix4 placement = Matrix4::CreateScale(scale) * Matrix4(model->GetPosition(), model->GetRotation());
    SetPosition((posed * placement).GetTranslation());
    // The rotation is the character's and not the bone's, so the animation moves the jointer but
    // does not turn it.
    SetRotation(character->GetRotation());
}
