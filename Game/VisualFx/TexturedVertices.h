#pragma once
// Positions with one texture coordinate, written straight into the pipe as
// one immediate primitive (the effects' ribbons, rings and billboards), and
// the blend and combiner states those effects share.

#include "Library/Graphics/GraphicsTypes.h"
#include "Library/Graphics/RenderStates.h"
#include "Library/Math/Vector3.h"

struct Color;

#include <vector>

struct TexturedVertex
{
    Vector3 position;
    float u = 0.0f;
    float v = 0.0f;
};

// Sets the immediate format to position and one coordinate and draws the
// vertices as one primitive of the type; nothing for an empty list. Callers
// keep lists below 65536 vertices.
void SubmitTexturedVertices(PrimitiveType type, const std::vector<TexturedVertex>& vertices);

// Alpha blending from the source alpha, added (additive) or over what is
// there; stage 0 colour and alpha the constant times the texture, stage 1 off.
void SetConstantTimesTextureStates(RenderStatesBuffer& buffer, bool additive, const Color& constant);
