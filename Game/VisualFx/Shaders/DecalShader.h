#pragma once
// Geometry that lies on other geometry: decals, and climbable patches that
// weigh two textures by the vertex colours. Both blend over what is drawn,
// write no depth, and draw with a projection whose near plane is pushed
// forward a little so that they do not fight the surface below.

#include "Library/Graphics/Technique.h"

class Matrix4;

// What decals and climb surfaces share: the first five parameters, the
// blend modes, fog, the depth bias and the projection around the batch.
class OverlayShader : public Technique
{
public:
    enum Parameter
    {
        BIAS_FACTOR = 0,
        COLOR_BLEND = 1,
        FOG = 2,
        CLAMP_U = 3,
        CLAMP_V = 4,
    };
    // The near plane moves by this times "BiasFactor".
    static constexpr float DEPTH_BIAS_UNIT = 0.0008f;

    OverlayShader();

    void End() override;
    bool NeedsAlphaSorting() const override { return true; }
    bool CanReceiveShadows() override { return false; }
    // "BiasFactor" of the material's packed parameters, 1 without it.
    bool ChangesDepthBias(const unsigned char* parameters, float& bias) const override;

protected:
    // The blend factors of "ColorBlend" (mode 2 adds by addSource); an
    // unknown mode is reported and leaves the factors as they are.
    void SetBlendMode(RenderStatesBuffer* buffer, RenderStates::Blend addSource);
    // Fog as "Fog" says where the level uses and allows fog, else off.
    void SetFog(RenderStatesBuffer* buffer);
    // Pushes the projection and sets the biased one.
    void PushBiasedProjection();

private:
    bool projectionPushed = false;
};

class DecalShader : public OverlayShader
{
public:
    enum DecalParameter
    {
        VERTEX_COLORS = 5,
    };

    DecalShader();

    bool Begin(RenderStatesBuffer* buffer) override;

    // The active camera's perspective with its near distance moved by the
    // offset (letterboxing widens the view as the camera's own does);
    // identity without an active camera.
    static Matrix4 BuildDepthBiasProj(float offset);
    // The view's widening by letterboxing for a window aspect: 1 without it.
    static float LetterBoxFactor(float aspect);
};

class ClimbShader : public OverlayShader
{
public:
    enum ClimbParameter
    {
        VERTEX_ALPHA = 5,
    };

    ClimbShader();

    bool Begin(RenderStatesBuffer* buffer) override;
    void PreRender(RenderStatesBuffer* buffer) override;
    void PostRender() override;

private:
    // Console side: three stages weighing textures 0 and 1 by the vertex
    // red and green, times texture 2.
    void SetupStages(bool weighted, uint8_t weightAlpha, bool vertexAlpha);
};
