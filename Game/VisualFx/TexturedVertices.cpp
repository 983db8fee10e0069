/*
 * Fills a state buffer so that what is drawn next shows its texture times one constant tint,
 * blended by the resulting alpha; the buffer stays the caller's to reset.
 */
#include "Game/VisualFx/TexturedVertices.h"

#include "Library/Util/Color.h"

void SetConstantTimesTextureStates(RenderStatesBuffer& buffer, bool additive, const Color& constant)
{
    using R = RenderStates;
    buffer.Set(R::ALPHA_BLENDING, 1);
    buffer.Set(R::SOURCE_BLEND, static_cast<int>(R::BLEND_SOURCEALPHA));
    // Source alpha 0.25 and colour 0.8 over 0.4 give 0.2 + 0.4 = 0.6 when additive, otherwise 0.2
    // + 0.3 = 0.5.
    buffer.Set(R::DESTINATION_BLEND, static_cast<int>(additive ? R::BLEND_ONE : R::BLEND_INVSOURCEALPHA));
    buffer.Set(R::COMBINER_COLOROP, static_cast<int>(R::COMBINEROP_MODULATE), 0);
    buffer.Set(R::COMBINER_COLORARG1, static_cast<int>(R::COMBINERARG_CONSTANT), 0);
    buffer.Set(R::COMBINER_COLORARG2, static_cast<int>(R::COMBINERARG_TEXTURE), 0);
    buffer.Set(R::COMBINER_ALPHAOP, static_cast<int>(R::COMBINEROP_MODULATE), 0);
    buffer.Set(R::COMBINER_ALPHAARG1, static_cast<int>(R::COMBINERARG_CONSTANT), 0);
    buffer.Set(R::COMBINER_ALPHAARG2, static_cast<int>(R::COMBINERARG_TEXTURE), 0);
    buffer.Set(R::COMBINER_CONSTANT, constant, 0);
    buffer.Set(R::COMBINER_COLOROP, static_cast<int>(R::COMBINEROP_DISABLE), 1);
    buffer.Set(R::COMBINER_ALPHAOP, static_cast<int>(R::COMBINEROP_DISABLE), 1);
}
