/*
 * Writes the groups of states that techniques share into a RenderStatesBuffer. The functions keep
 * no state of their own: they use the buffer handed in, which must not be null, and pass enum
 * values as int, with a stage number where the state belongs to a texture stage. The float helpers
 * at the end bring values into range, NaN included, before they are cast or used.
 */
#include "Game/VisualFx/Shaders/TechniqueStates.h"

#include <cmath>

namespace TechniqueStates
{

using R = RenderStates;

void LinearFilters(RenderStatesBuffer* buffer, unsigned char stage, bool mip)
{
    buffer->Set(R::SAMPLER_MINFILTER, static_cast<int>(R::FILTER_LINEAR), stage);
    buffer->Set(R::SAMPLER_MAGFILTER, static_cast<int>(R::FILTER_LINEAR), stage);
    // Without mip the stage's mip filter is left as it was, not switched off.
    if (mip)
        buffer->Set(R::SAMPLER_MIPFILTER, static_cast<int>(R::FILTER_LINEAR), stage);
}

void Address(RenderStatesBuffer* buffer, unsigned char stage, R::Address u, R::Address v)
{
    buffer->Set(R::SAMPLER_ADDRESSU, static_cast<int>(u), stage);
    buffer->Set(R::SAMPLER_ADDRESSV, static_cast<int>(v), stage);
}

R::Address ClampOrWrap(bool clamp)
{
    return clamp ? R::ADDRESS_CLAMP : R::ADDRESS_WRAP;
}

void ColorOp(RenderStatesBuffer* buffer, unsigned char stage, R::CombinerOperation op,
             R::CombinerArgument first, R::CombinerArgument second)
{
    buffer->Set(R::COMBINER_COLOROP, static_cast<int>(op), stage);
    buffer->Set(R::COMBINER_COLORARG1, static_cast<int>(first), stage);
    buffer->Set(R::COMBINER_COLORARG2, static_cast<int>(second), stage);
}

void AlphaOp(RenderStatesBuffer* buffer, unsigned char stage, R::CombinerOperation op,
             R::CombinerArgument first, R::CombinerArgument second)
{
    buffer->Set(R::COMBINER_ALPHAOP, static_cast<int>(op), stage);
    buffer->Set(R::COMBINER_ALPHAARG1, static_cast<int>(first), stage);
    buffer->Set(R::COMBINER_ALPHAARG2, static_cast<int>(second), stage);
}

void BothOps(RenderStatesBuffer* buffer, unsigned char stage, R::CombinerOperation op,
             R::CombinerArgument first, R::CombinerArgument second)
{
    ColorOp(buffer, stage, op, first, second);
    AlphaOp(buffer, stage, op, first, second);
}

void DisableStage(RenderStatesBuffer* buffer, unsigned char stage)
{
    buffer->Set(R::COMBINER_COLOROP, static_cast<int>(R::COMBINEROP_DISABLE), stage);
    buffer->Set(R::COMBINER_ALPHAOP, static_cast<int>(R::COMBINEROP_DISABLE), stage);
}

void Blend(RenderStatesBuffer* buffer, R::Blend source, R::Blend destination)
{
    buffer->Set(R::ALPHA_BLENDING, 1);
    buffer->Set(R::SOURCE_BLEND, static_cast<int>(source));
    buffer->Set(R::DESTINATION_BLEND, static_cast<int>(destination));
}

void UnlitSurface(RenderStatesBuffer* buffer, bool zWrite, bool cullBack)
{
    buffer->Set(R::ZWRITE, zWrite ? 1 : 0);
    buffer->Set(R::ZTEST, 1);
    // A false flag writes no culling state at all, so the setting from before stays in force.
    if (cullBack)
        buffer->Set(R::CULLING, 2);
    buffer->Set(R::LIGHTING, 0);
    buffer->Set(R::ALPHA_TEST, 0);
}

void TexCoords(RenderStatesBuffer* buffer, unsigned char stage, int source, int transform)
{
    buffer->Set(R::COMBINER_TEXCOORDSOURCE, source, stage);
    buffer->Set(R::COMBINER_TRANSFORM, transform, stage);
}

uint8_t RegisterByte(float value)
{
    // 0.5 gives 127.5 and so 127; 1.0 gives 255, and larger values stop there.
    return ClampByte(255.0f * value);
}

uint8_t ClampByte(float value)
{
    // The negated test catches NaN as well as zero and negatives, because a comparison with NaN is
    // false. Both limits come before the cast, since converting a float outside the byte's range
    // is undefined.
    if (!(value > 0.0f))
        return 0;
    return value >= 255.0f ? 255 : static_cast<uint8_t>(value);
}

float ClampFinite(float value, float low, float high)
{
    // NaN would fall through both comparisons below and come back unchanged. The 0 returned for it
    // is not itself held to low..high.
    if (std::isnan(value))
        return 0.0f;
    return value < low ? low : (value > high ? high : value);
}

} // namespace TechniqueStates
