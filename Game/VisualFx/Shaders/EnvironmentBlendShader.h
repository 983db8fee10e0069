#pragma once
// Three surface textures weighed by the vertex colour's red, green and
// blue, times a lightmap (texture 3) at double strength. A lightmap whose
// 32-bit palette is split over two device textures is put back together in
// the same pass. The stages are programmed directly
// (wii/EnvironmentBlendShaderWii.cpp) and given back after each batch.

#include "Library/Graphics/Technique.h"

class EnvironmentBlendShader : public Technique
{
public:
    bool Begin(RenderStatesBuffer* buffer) override;
    void PreRender(RenderStatesBuffer* buffer) override;
    void PostRender() override;

    // Set by PreRender when texture 3 is split.
    bool current32BitPalette = false;

private:
    // Console side.
    void SetupStages(bool split, bool weighted, uint8_t weightAlpha);
};
