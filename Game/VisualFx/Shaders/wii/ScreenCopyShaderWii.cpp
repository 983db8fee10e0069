#include "Console/GX/GX.h"
#include "Game/VisualFx/Shaders/ScreenCopyShader.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/RenderDevice.h"

void ScreenCopyShader::SetupDistortion(float scaleS, float scaleT, float multiplier)
{
    // The distortion texture (map 2) at the object's own coordinates, twice
    // repeated; its texels around 128 are signed offsets of the screen copy.
    GXSetNumIndStages(1);
    GXSetIndTexOrder(GX_INDTEXSTAGE0, GX_TEXCOORD0, static_cast<GXTexMapID>(2));
    GXSetIndTexCoordScale(GX_INDTEXSTAGE0, GX_ITS_2, GX_ITS_2);
    const float matrix[2][3] = {{scaleS * multiplier, 0.0f, 0.0f}, {0.0f, scaleT * multiplier, 0.0f}};
    GXSetIndTexMtx(GX_ITM_0, matrix, 0);
    GXSetTevIndirect(1, GX_INDTEXSTAGE0, GX_ITF_8, GX_ITB_STU, GX_ITM_0, GX_ITW_OFF, GX_ITW_OFF, 0, 0, GX_ITBA_OFF);
}

void ScreenCopyShader::MixWithScreenCopy(bool byRegister, uint8_t registerAlpha)
{
    // Stage 1: screen copy x (1 - a) + previous x a.
    if (byRegister)
        GXSetTevColor(GX_TEVREG0, GXColor{255, 255, 255, registerAlpha});
    GXSetTevColorIn(1, GX_CC_TEXC, GX_CC_CPREV, byRegister ? GX_CC_A0 : GX_CC_APREV, GX_CC_ZERO);
    GXSetTevColorOp(1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV);
}

void ScreenCopyShader::ResetStages(bool distortion)
{
    GXSetTevColorIn(1, GX_CC_ZERO, GX_CC_TEXC, GX_CC_CPREV, GX_CC_ZERO);
    if (distortion)
    {
        GXSetNumIndStages(0);
        GXSetIndTexCoordScale(GX_INDTEXSTAGE0, GX_ITS_1, GX_ITS_1);
        GXSetTevDirect(1);
    }
    // What the render-state cache holds goes back to the pipe (register C0
    // included), so the next batch finds the stages as the cache believes.
    if (RenderDevice* device = GraphicsManager::Instance().renderDevice)
        device->SyncTextureStates(3, false, distortion);
}
