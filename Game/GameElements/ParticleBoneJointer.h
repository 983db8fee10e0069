#pragma once
// Carries a particle element on a character bone. Least form until the level props are built: it holds nothing.

#include "Library/GameElements/GameElement.h"

class ParticleBoneJointer : public GameElement
{
public:
    const char* GetClassName() const override { return "ParticleBoneJointer"; }
    void Render() override {}
    void Update(float) override {}
};
