#pragma once
// The aura particles of the sensing view: the particle colour over a copy of
// the frame in the share "Opacity", the copy shifted through the distortion
// texture the sensing view gives.

#include "Game/VisualFx/Shaders/ScreenCopyShader.h"

class AuraShader : public ScreenCopyShader
{
public:
    enum Parameter
    {
        DISTORT_FACTOR = 0,
        OPACITY = 1,
    };

    AuraShader();

    bool Begin(RenderStatesBuffer* buffer) override;
    void PreRender(RenderStatesBuffer* buffer) override;

    Texture* distortionTexture = nullptr; // not owned; set by the sensing view
};
