#pragma once
// A detail texture over the base texture: the level's detail texture,
// repeated "detailScale" times as often, modulates texture 0.

#include "Library/Graphics/Technique.h"

class DetailMapShader : public Technique
{
public:
    bool Begin(RenderStatesBuffer* buffer) override;
    void End() override;
    void PreRender(RenderStatesBuffer* buffer) override;
};
