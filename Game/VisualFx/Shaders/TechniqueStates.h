#pragma once
// Render-state settings the material techniques repeat: a stage's filters,
// address modes and combiners, blending, and the byte a 0..1 value becomes
// in one of the pipe's 8-bit registers.

#include "Library/Graphics/RenderStates.h"

#include <cstdint>

namespace TechniqueStates
{

// Linear minification and magnification, and mip filtering when asked.
void LinearFilters(RenderStatesBuffer* buffer, unsigned char stage, bool mip = true);
void Address(RenderStatesBuffer* buffer, unsigned char stage, RenderStates::Address u,
             RenderStates::Address v);
// Clamp when the flag is set, else wrap.
RenderStates::Address ClampOrWrap(bool clamp);
void ColorOp(RenderStatesBuffer* buffer, unsigned char stage, RenderStates::CombinerOperation op,
             RenderStates::CombinerArgument first,
             RenderStates::CombinerArgument second = RenderStates::COMBINERARG_CURRENT);
void AlphaOp(RenderStatesBuffer* buffer, unsigned char stage, RenderStates::CombinerOperation op,
             RenderStates::CombinerArgument first,
             RenderStates::CombinerArgument second = RenderStates::COMBINERARG_CURRENT);
// The same operation and arguments for colour and alpha.
void BothOps(RenderStatesBuffer* buffer, unsigned char stage, RenderStates::CombinerOperation op,
             RenderStates::CombinerArgument first,
             RenderStates::CombinerArgument second = RenderStates::COMBINERARG_CURRENT);
void DisableStage(RenderStatesBuffer* buffer, unsigned char stage);
// Alpha blending on with the factors.
void Blend(RenderStatesBuffer* buffer, RenderStates::Blend source, RenderStates::Blend destination);
// Depth write and test, back-face culling as asked, lighting and alpha test off:
// what the techniques of overlaid, unlit surfaces start from.
void UnlitSurface(RenderStatesBuffer* buffer, bool zWrite, bool cullBack = true);
// Coordinates of a stage from a vertex source (0-7 texture sets, 8 the
// position) through its texture matrix: 1 transformed, 2 projected.
void TexCoords(RenderStatesBuffer* buffer, unsigned char stage, int source, int transform);

// 255 x value, truncated, within 0..255; NaN reads as 0.
uint8_t RegisterByte(float value);
// A value within 0..255 for an 8-bit register (truncated); NaN reads as 0.
uint8_t ClampByte(float value);
// A file's value within low..high; NaN, which passes every comparison, reads as 0.
float ClampFinite(float value, float low, float high);

} // namespace TechniqueStates
