#pragma once
// Water: two scrolling texture layers (or one layer and a wobbling
// lightmap), a refraction of the frame behind the surface and a reflection
// of the sky dome, both shifted per pixel by a bump texture through the
// pipe's indirect stages, mixed by a Fresnel term the CPU writes into the
// vertex colours. The stages past what the render states cover are
// programmed directly (wii/WaterShaderWii.cpp) and given back after each
// batch.

#include "Library/Graphics/Technique.h"

class Matrix4;
class Mesh;
class MeshAttributes;
class ModelAttributes;
class Parameters;
class RenderTarget;
class Texture;
class Vector2;

class WaterShader : public Technique
{
public:
    enum Parameter
    {
        VERTEX_COLOR_FACTOR = 0,
        DIR0 = 1,
        DIR1 = 2,
        REFRACT_FACTOR = 3,
        REFRACT_FACTOR_LM = 4,
        LIGHTMAPS = 5,
        BLEND_REFRACT = 6,
        WAVE_SIZE = 7,
        WAVE_SPEED = 8,
    };

    WaterShader();

    bool Begin(RenderStatesBuffer* buffer) override;
    void End() override;
    void PreRender(RenderStatesBuffer* buffer) override;
    void PostRender() override;
    bool NeedsAlphaSorting() const override { return true; }

    // The level's bump texture (none for an empty name) and the sky target.
    static void Init();
    static void Exit();
    // False without model attributes; else the model's water flag, else the mesh's.
    static bool IsWaterMesh(ModelAttributes* model, MeshAttributes* mesh);
    // For every step-th vertex from start: scale x (1 - n)^3 + bias, n the
    // upward part of the direction to the active camera, within 0..1, into
    // the colour's red byte; alpha held to maxAlpha. Then start advances by
    // one, wrapping to 0 at step (a step of 0 reads as 1).
    static void CalcFresnelInVertexColor(Mesh* mesh, unsigned& start, unsigned step, float scale, float bias,
                                         unsigned char maxAlpha);
    // The term of one vertex for the upward part n of its direction to the camera.
    static float FresnelTerm(float n, float scale, float bias);
    // 1 / sqrt(x): the bit trick and one Newton step.
    static float FastInverseSqrt(float x);
    // Identity moved by direction x time in the texture coordinates.
    static void CalcMatrix(float time, const Vector2& direction, Matrix4& matrix);
    // Identity moved by the wobble of "WaveSize" and "WaveSpeed".
    static void CalcLightMapMatrix(float time, Matrix4& matrix, const Parameters& parameters);

    // "RefractFactor" within -255..254 (NaN as 0); above the epsilon the
    // refraction path is drawn.
    float GetRefractFactor() const;
    bool UsesRefraction() const;
    // Host addition (tests): the stages the last PreRender programmed, 0 after PostRender.
    int currentStages = 0;

    static Texture* indirectTexture;
    static RenderTarget* skydome;

private:
    // Console side: coordinates, indirect and texture-environment stages.
    void SetupRefraction(float factor, bool skydomeAvailable, bool blendRefract);
    void SetupReflection(float factor, float lightmapFactor);
    void ResetStages(int stages);

    bool refractionDrawn = false;
};
