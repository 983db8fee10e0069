#pragma once
// The engine's six standard techniques. Only ColorTechnique and
// LitVertexColorsTechnique are in the technique factory; the others are
// built by their users. Every state goes through the buffer given to Begin
// or PreRender (stage 0 unless named), so the caller's Reset undoes it.
// "Blending on" is ALPHA_BLENDING 1 with source alpha over inverse source
// alpha; a technique is "faded" while a cross-fade scales its blendWeight.

#include "Library/Graphics/Lighting/Light.h"
#include "Library/Graphics/Technique.h"
#include "Library/Math/Matrix4.h"
#include "Library/Util/Color.h"

class Texture;

class AlphaTechnique : public Technique
{
public:
    bool Begin(RenderStatesBuffer* buffer) override;

    RenderStates::Blend sourceBlend = RenderStates::BLEND_SOURCEALPHA;
    RenderStates::Blend destinationBlend = RenderStates::BLEND_INVSOURCEALPHA;
    RenderStates::Compare compare = RenderStates::COMPARE_GREATEREQUAL;
    int reference = 0;
    bool alphaTest = false;
    bool alphaBlending = false;
};

// Not one of the six: draws a model with its own materials faded to
// blendWeight. Each batch keeps its states; the first stage its colour
// leaves unused scales the alpha by the weight, blended over what is drawn.
// At a weight of 1 it changes nothing.
class AlphaFadeTechnique : public Technique
{
public:
    void PreRender(RenderStatesBuffer* buffer) override;
};

class ZTechnique : public Technique
{
public:
    bool Begin(RenderStatesBuffer* buffer) override;

    bool zBuffering = true;
    bool zWrite = true;
};

class BlendTechnique : public Technique
{
public:
    bool Begin(RenderStatesBuffer* buffer) override;

    bool useTexture = true;
    bool useColor = true;
    bool useLightMap = false;
};

// Parameters: 0 "Color", 1 "UseTexture", 2 "SetBlending", 3 "SetOverbright".
class ColorTechnique : public Technique
{
public:
    ColorTechnique() : ColorTechnique(Color::WHITE, false, false) {}
    ColorTechnique(const Color& color, bool useTexture, bool setBlending);

    bool Begin(RenderStatesBuffer* buffer) override;
    // (buffer, colour, use texture, set blending, overbright, weight)
    static void ApplyStates(RenderStatesBuffer* buffer, const Color& color, bool useTexture, bool setBlending,
                            bool overbright, float weight);
};

// Parameters: 0 "Color", 1 "SetBlending", 2 "SetOverbright", 3
// "BlendAlways", 4 "AlphaTest", 5 "HasSecondColor", 6 "SecondColor", 7
// "Clamp", 8 "VertexColors", 9 "UseSensingAlpha".
class LitVertexColorsTechnique : public Technique
{
public:
    enum Parameter
    {
        COLOR = 0,
        SET_BLENDING,
        SET_OVERBRIGHT,
        BLEND_ALWAYS,
        ALPHA_TEST,
        HAS_SECOND_COLOR,
        SECOND_COLOR,
        CLAMP,
        VERTEX_COLORS,
        USE_SENSING_ALPHA,
    };

    LitVertexColorsTechnique() : LitVertexColorsTechnique(Color::WHITE, false) {}
    LitVertexColorsTechnique(const Color& color, bool setBlending);

    bool Begin(RenderStatesBuffer* buffer) override;
    void PreRender(RenderStatesBuffer* buffer) override;
    void End() override {}
    Light* GetLight() override { return &light; }

    // The sensing view's fade amount (0 to 1); the game installs it (the
    // engine does not see the game's effects). Null reads as 0.
    static float (*sensingFadeAmount)();

    Color vertexColor;
    Light light;
};

class ShadowProjectTechnique : public Technique
{
public:
    // (stage, texture, view-projection)
    void Init(int stage, Texture* texture, const Matrix4& viewProjection);
    // oldStage = the previous stage, or -1 when reset.
    void SetTextureStage(int stage, Texture* texture, bool reset);
    // projectorMatrix = m x (scale (0.5, -0.5, 0), then offset (0.5, 0.5, 0)).
    void SetViewProjection(const Matrix4& viewProjection);

    bool Begin(RenderStatesBuffer* buffer) override;
    void End() override;
    // Flushes, then darkens the receiver towards shadowColor by the shadow
    // texture's alpha straight on the pipe; PostRender puts back what the
    // cache believes (wii/ShadowProjectTechniqueWii.cpp).
    void PreRender(RenderStatesBuffer* buffer) override;
    void PostRender() override;

    Matrix4 projectorMatrix;
    int oldStage = -1;
    int stage = 0;
    Texture* texture = nullptr;
    Color shadowColor = Color(0, 0, 0, 255);
};
