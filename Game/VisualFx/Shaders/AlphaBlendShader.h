#pragma once
// Alpha-blended geometry: the texture, times the vertex colour when asked,
// its alpha scaled by the level-of-detail weight while cross-fading.

#include "Library/Graphics/Technique.h"

class AlphaBlendShader : public Technique
{
public:
    enum Parameter
    {
        VERTEX_COLORS = 0,
        CLAMP_U = 1,
        CLAMP_V = 2,
    };

    AlphaBlendShader();

    bool Begin(RenderStatesBuffer* buffer) override;
    bool NeedsAlphaSorting() const override { return true; }
};
