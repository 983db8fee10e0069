/*
 * Programs the three texture-environment stages of ClimbShader directly: two textures weighted by
 * the vertex colour's red and green are summed, then multiplied by a third. SetupStages changes
 * swap tables and stages behind the render-state cache, so PostRender has to follow the draw to
 * bring the cached states back.
 */
#include "Game/VisualFx/Shaders/DecalShader.h"
#include "Game/VisualFx/Shaders/wii/TevProgram.h"

namespace
{

using namespace TevProgram;

constexpr int CLIMB_STAGES_GIVEN_BACK = 4;

} // namespace

void ClimbShader::SetupStages(bool weighted, uint8_t weightAlpha, bool vertexAlpha)
{
    GXSetNumChans(1);
    GXSetNumTexGens(2);
    Coords(0, GX_TG_TEX0, -1);
    Coords(1, static_cast<GXTexGenSrc>(GX_TG_TEX0 + 1), -1);
    GXSetNumTevStages(3);
    // The vertex colour's red, then its green, in all three channels.
    GXSetTevSwapModeTable(1, GX_CH_RED, GX_CH_RED, GX_CH_RED, GX_CH_ALPHA);
    GXSetTevSwapModeTable(2, GX_CH_GREEN, GX_CH_GREEN, GX_CH_GREEN, GX_CH_ALPHA);
    Order(0, 1, 0, GX_COLOR0A0);
    GXSetTevSwapMode(0, 1, 0);
    TevColor(0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO);
    // The first two stages only build colour; alpha is decided in stage 2.
    TevAlpha(0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO);
    Order(1, 1, 1, GX_COLOR0A0);
    GXSetTevSwapMode(1, 2, 0);
    TevColor(1, GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_CPREV);
    TevAlpha(1, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO);
    Order(2, 0, 2, GX_COLOR0A0);
    GXSetTevSwapMode(2, 0, 0);
    // The doubling lets a third texture at half brightness leave the sum about unchanged.
    TevColor(2, GX_CC_ZERO, GX_CC_TEXC, GX_CC_CPREV, GX_CC_ZERO, GX_TEVPREV, GX_CS_SCALE_2);
    if (weighted)
    {
        GXSetTevKColor(2, GXColor{255, 255, 255, weightAlpha});
        // Adding 2 to the selector of constant 0 picks constant 2, whose alpha was just set.
        GXSetTevKAlphaSel(2, static_cast<GXTevKAlphaSel>(GX_TEV_KASEL_K0_A + 2));
        TevAlpha(2, GX_CA_ZERO, GX_CA_KONST, vertexAlpha ? GX_CA_RASA : GX_CA_KONST, GX_CA_ZERO);
    }
    else
        TevAlpha(2, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, vertexAlpha ? GX_CA_RASA : GX_CA_KONST);
}

void ClimbShader::PostRender()
{
    // No indirect stage was used, so only stages and swap tables are restored.
    GiveBack(CLIMB_STAGES_GIVEN_BACK, true, false);
}
