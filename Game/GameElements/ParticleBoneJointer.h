#pragma once
// Carries a particle element on a character bone. Least form until the level props are built: the two
// elements it joins.

#include "Library/GameElements/GameElement.h"

class ParticleBoneJointer : public GameElement
{
public:
    const char* GetClassName() const override { return "ParticleBoneJointer"; }
    void Render() override {}
    void Update(float) override {}
    // Least form until the level props are built: the elements a caller joins.
    GameElement* GetCharacterElement() const { return characterElement; }
    GameElement* GetParticleSystemElement() const { return particleSystemElement; }

    GameElement* characterElement = nullptr;
    GameElement* particleSystemElement = nullptr;
};
