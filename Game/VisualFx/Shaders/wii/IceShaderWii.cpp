/*
 * Programs five stages that add a bump-shifted sky to a refracted ice texture multiplied by
 * another texture. Three indirect lookups feed stages 0 to 2, while stages 3 and 4 only combine
 * colours. PostRender must follow the draw, because all this goes past the render-state cache.
 */
#include "Game/VisualFx/Shaders/IceShader.h"
#include "Game/VisualFx/Shaders/wii/TevProgram.h"

namespace
{

using namespace TevProgram;

constexpr int ICE_STAGES = 5;

} // namespace

void IceShader::SetupStages(float bumpiness, float refraction, uint8_t reflection)
{
    GXSetNumChans(0);
    GXSetNumTexGens(4);
    Coords(0, GX_TG_POS, 3, true);                           // the screen
    Coords(1, static_cast<GXTexGenSrc>(GX_TG_TEX0 + 1), -1); // the bump
    Coords(2, static_cast<GXTexGenSrc>(GX_TG_TEX0 + 1), 4);  // the bump, shifted with the view
    Coords(3, GX_TG_TEX0, -1);
    // Register 0 scales the sky in stage 1: a reflection of 128 gives about half its brightness.
    GXSetTevColor(GX_TEVREG0, GXColor{reflection, reflection, reflection, reflection});

    GXSetNumIndStages(3);
    IndirectStage(0, 1, 1, GX_ITS_1);
    IndirectStage(1, 2, 1, GX_ITS_1);
    IndirectStage(2, 0, 0, GX_ITS_1);
    IndirectMatrix(GX_ITM_0, bumpiness, 1);
    IndirectMatrix(GX_ITM_1, -bumpiness, 1);
    IndirectMatrix(GX_ITM_2, refraction, 1);
    GXSetNumTevStages(ICE_STAGES);

    // Stage 0 only computes the bump's offset.
    Order(0, 0, -1);
    // Wrapping to 0 drops the regular coordinate, so only the offset is carried to stage 1, which
    // adds it to its own. The matrices have opposite signs, so equal bump texels cancel out;
    // texels 20 and 10 above the middle with bumpiness 0.5 leave (20 - 10) x 0.5 x 2 = 10.
    GXSetTevIndirect(0, GX_INDTEXSTAGE0, GX_ITF_8, GX_ITB_STU, GX_ITM_0, GX_ITW_0, GX_ITW_0, 0, 0,
                     GX_ITBA_OFF);
    TevColor(0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO);
    TevAlpha(0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO);
    // The sky, at the difference of the bump at two places (the emboss).
    Order(1, 0, 4, GX_ALPHA_BUMPN);
    GXSetTevIndirect(1, GX_INDTEXSTAGE1, GX_ITF_8, GX_ITB_STU, GX_ITM_1, GX_ITW_OFF, GX_ITW_OFF, 1, 0,
                     GX_ITBA_T);
    TevColor(1, GX_CC_ZERO, GX_CC_TEXC, GX_CC_C0, GX_CC_ZERO, GX_TEVREG1);
    TevAlpha(1, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA);
    // The ice, shifted by the first ice texture.
    Order(2, 1, 2);
    GXSetTevIndirect(2, GX_INDTEXSTAGE2, GX_ITF_8, GX_ITB_STU, GX_ITM_2, GX_ITW_OFF, GX_ITW_OFF, 0, 0,
                     GX_ITBA_OFF);
    TevColor(2, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
    GXSetTevAlphaIn(2, GX_CA_ZERO, GX_CA_APREV, GX_CA_KONST, GX_CA_TEXA);
    // Subtracts the bump alpha times the constant from the ice texture's alpha, clamped so that it
    // cannot go below zero.
    GXSetTevAlphaOp(2, GX_TEV_SUB, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV);
    Order(3, 3, 3);
    // Stages 3 and 4 must be set direct, or they would keep whatever indirect setup they had.
    GXSetTevDirect(3);
    TevColor(3, GX_CC_ZERO, GX_CC_CPREV, GX_CC_TEXC, GX_CC_C1);
    TevAlpha(3, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV, GX_TEVPREV, GX_CS_DIVIDE_2);
    Order(4, -1, -1);
    GXSetTevDirect(4);
    // With c at zero, a passes whole: the halved alpha from stage 3 is added equally to red, green
    // and blue.
    TevColor(4, GX_CC_APREV, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV);
    TevAlpha(4, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
}

void IceShader::PostRender()
{
    GiveBack(ICE_STAGES, true, true);
}
