#pragma once
// Glues a particle-system element to one bone of a character: each update it
// moves to the bone and, while enabled, is the parent the particles are
// emitted from. The bone is looked up once per reading of its keys.

#include "Library/GameElements/GameElement.h"
#include "Library/GameElements/GameElementPointer.h"
#include "Library/Util/String.h"

class GeParticleSystem;

class ParticleBoneJointer : public GameElement
{
public:
    static constexpr const char* INVALID_BONE_MESSAGE =
        "ParticleBoneJointer: Bone <%s> is not a valid bone in this model!\n";

    ParticleBoneJointer() = default;
    // The particle system is left without a parent rather than pointing here.
    ~ParticleBoneJointer() override;

    const char* GetClassName() const override { return "ParticleBoneJointer"; }
    // Section "ParticleBoneJointer" after the element's keys: "Particle
    // system", "Character", "Bone name", "Transform object space".
    void Serialize(Serializer* serializer, const char* name) override;
    void Render() override {}
    void Update(float dt) override;

    // The first element the pointer resolves to, or none.
    GameElement* GetCharacterElement() const;
    // The first element the pointer resolves to when it is a particle system.
    GeParticleSystem* GetParticleSystemElement() const;

    GameElementPointer particleSystemElement;
    GameElementPointer characterElement;
    String boneName;
    // -1 until looked up (and while the bone is missing).
    int boneIndex = -1;
    // The particles' emission velocity turns with the jointer.
    bool objectSpace = false;

private:
    // The carried system and its clones forget this jointer as their parent.
    void ReleaseParticleSystem();
};
