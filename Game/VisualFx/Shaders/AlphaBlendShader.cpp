/*
 * Sets the render states for translucent geometry in Begin. The texture, the optional vertex
 * colour and the cross-fade weight all have to be multiplied into the alpha, and the number of
 * combiner stages follows from how many of them take part. The stage after the last one used is
 * disabled, which ends the chain and keeps an earlier technique's stages out of the result.
 */
#include "Game/VisualFx/Shaders/AlphaBlendShader.h"

#include "Game/VisualFx/Shaders/TechniqueStates.h"
#include "Library/Main/FactoryRegister.h"

#include <cmath>

namespace
{

using R = RenderStates;
namespace TS = TechniqueStates;

FactoryRegister<Technique, AlphaBlendShader> registerAlphaBlendShader("AlphaBlendShader");

constexpr float ALPHA_BLEND_EPSILON = 1.1920929e-7f;

} // namespace

AlphaBlendShader::AlphaBlendShader()
{
    parameters.AddParameter("VertexColors", false, VERTEX_COLORS);
    parameters.AddParameter("Clamp U", false, CLAMP_U);
    parameters.AddParameter("Clamp V", false, CLAMP_V);
}

bool AlphaBlendShader::Begin(RenderStatesBuffer* buffer)
{
    TS::Blend(buffer, R::BLEND_SOURCEALPHA, R::BLEND_INVSOURCEALPHA);
    buffer->Set(R::ALPHA_TEST, 0);
    // A weight this close to 1 would not change the alpha, so the multiplication is left out.
    const bool fullWeight = std::fabs(blendWeight - 1.0f) <= ALPHA_BLEND_EPSILON;
    const Color weight(1.0f, 1.0f, 1.0f, blendWeight);
    if (parameters.GetBool(VERTEX_COLORS))
    {
        TS::BothOps(buffer, 0, R::COMBINEROP_MODULATE, R::COMBINERARG_TEXTURE, R::COMBINERARG_COLOR);
        if (fullWeight)
            TS::DisableStage(buffer, 1);
        else
        {
            // Stage 0 has used both arguments for texture and vertex colour, so the weight needs a
            // stage of its own. Colour passes through unchanged and only alpha is scaled: texture
            // alpha 0.8, vertex alpha 0.5 and weight 0.5 give 0.2.
            TS::ColorOp(buffer, 1, R::COMBINEROP_SELECTARG1, R::COMBINERARG_CURRENT);
            TS::AlphaOp(buffer, 1, R::COMBINEROP_MODULATE, R::COMBINERARG_CURRENT, R::COMBINERARG_CONSTANT);
            buffer->Set(R::COMBINER_CONSTANT, weight, 1);
            TS::DisableStage(buffer, 2);
        }
    }
    else
    {
        TS::ColorOp(buffer, 0, R::COMBINEROP_SELECTARG1, R::COMBINERARG_TEXTURE);
        if (fullWeight)
            TS::AlphaOp(buffer, 0, R::COMBINEROP_SELECTARG1, R::COMBINERARG_TEXTURE);
        else
        {
            // Without vertex colours the second argument of stage 0 is free, so the weight fits
            // here and one stage is enough.
            TS::AlphaOp(buffer, 0, R::COMBINEROP_MODULATE, R::COMBINERARG_TEXTURE, R::COMBINERARG_CONSTANT);
            buffer->Set(R::COMBINER_CONSTANT, weight, 0);
        }
        TS::DisableStage(buffer, 1);
    }
    TS::LinearFilters(buffer, 0);
    TS::Address(buffer, 0, TS::ClampOrWrap(parameters.GetBool(CLAMP_U)),
                TS::ClampOrWrap(parameters.GetBool(CLAMP_V)));
    return true;
}
