#pragma once
// A general translucent material: its colour (desaturated as it says) over a
// copy of the frame by its opacity, with its own depth options.

#include "Game/VisualFx/Shaders/ScreenCopyShader.h"

class BlendShader : public ScreenCopyShader
{
public:
    enum Parameter
    {
        COLOR = 0,
        DISTORT_FACTOR = 1,
        MAX_OPACITY = 2,
        Z_TEST = 3,
        Z_WRITE = 4,
        DESATURATION = 5,
        ALPHA_TEST = 6,
    };

    BlendShader();

    bool Begin(RenderStatesBuffer* buffer) override;
    void PreRender(RenderStatesBuffer* buffer) override;

    RenderStates::CombinerOperation combinerOp = RenderStates::COMBINEROP_MODULATE;
    float colorFactor = 1.0f;
    float alphaFactor = 1.0f;
    float distortFactor = 1.0f;
    // Nothing sets it: a blend material has no distortion.
    Texture* distortionTexture = nullptr;
};
