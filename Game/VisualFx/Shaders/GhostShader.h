#pragma once
// Ghosts and other ghost-world objects: lit, their colour mixed over a copy
// of the frame by their opacity and the copy shifted through the global
// ghost distortion texture. Three global factors scale colour, opacity and
// distortion; enemies and props set them around a draw and restore them.

#include "Game/VisualFx/Shaders/ScreenCopyShader.h"
#include "Library/Graphics/Lighting/Light.h"

class GhostShader : public ScreenCopyShader
{
public:
    enum Parameter
    {
        COLOR = 0,
        DISTORT_FACTOR = 1,
        MAX_OPACITY = 2,
    };

    GhostShader();

    bool Begin(RenderStatesBuffer* buffer) override;
    void End() override;
    void PreRender(RenderStatesBuffer* buffer) override;
    Light* GetLight() override { return &light; }

    static void SetGlobalFactors(float color, float alpha, float distort);
    static void GetGlobalFactors(float& color, float& alpha, float& distort);
    // An enemy's opacity and its second value for a fade (1 shown, 0 gone),
    // with more shown the further the sensing view has faded in.
    static void ComputeFactors(float fade, float& alpha, float& second);

    static float ghostColorFactor;
    static float ghostAlphaFactor;
    static float ghostDistortFactor;

    Light light;
    RenderStates::CombinerOperation combinerOp = RenderStates::COMBINEROP_MODULATE_2X;
    float colorFactor = 1.0f;
    float alphaFactor = 1.0f;
    float distortFactor = 1.0f;
    Texture* distortionTexture = nullptr; // not owned
};
