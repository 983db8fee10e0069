#include "Console/GX/GX.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/StandardTechniques.h"
#include "Library/Graphics/wii/Convert.h"

void ShadowProjectTechnique::PreRender(RenderStatesBuffer*)
{
    GraphicsManager::Instance().FlushRenderStates();
    // Register 1 holds the shadow colour: alpha = texture alpha x its alpha,
    // colour = its colour.
    GXSetTevColor(GX_TEVREG1, Convert::ConvertColor(shadowColor));
    GXSetTevAlphaIn(0, GX_CA_ZERO, GX_CA_TEXA, GX_CA_A1, GX_CA_ZERO);
    GXSetTevColorIn(0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_C1);
}

void ShadowProjectTechnique::PostRender()
{
    // Back to what the cached states say: texture colour and alpha.
    GXSetTevColor(GX_TEVREG1, GXColor{255, 255, 255, 255});
    GXSetTevColorIn(0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
    GXSetTevAlphaIn(0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
}
