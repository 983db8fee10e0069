#pragma once
// The water shader, which takes the level's water settings when it starts.
// Least form until the visual effects are built: which meshes are water and
// the per-vertex Fresnel term the CPU writes into their colours.

#include "Library/Debug/CallTrace.h"

class Mesh;
class MeshAttributes;
class ModelAttributes;

class WaterShader
{
public:
    static void Init() { CallTrace::Record("WaterShader::Init"); }
    static void Exit() { CallTrace::Record("WaterShader::Exit"); }

    // The model attributes' water flag, or without them the mesh attributes'.
    static bool IsWaterMesh(ModelAttributes* model, MeshAttributes* mesh);
    // For every interval-th vertex from startOffset: scale x term^3 + bias of
    // the direction to the active camera (term = 1 - its upward part),
    // clamped to 0..1, into the colour's first byte; alpha held to maxAlpha.
    // Then startOffset advances by one, wrapping to 0 at interval.
    static void CalcFresnelInVertexColor(Mesh* mesh, unsigned& startOffset, unsigned interval, float scale,
                                         float bias, unsigned char maxAlpha);
};
