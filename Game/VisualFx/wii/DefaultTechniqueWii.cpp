/*
 * Programs the GX texture stages to rebuild a 32-bit picture from two textures, one holding red
 * and green, the other blue and alpha, and puts the pipe back afterwards. Setup32bitPalette uses
 * two stages for the halves and, when there is a second picture, a third that multiplies it in. It
 * leaves its stage count in numStagesToReset, which tells PostRender that there is something to
 * undo. The calls go around the render-state cache, so PostRender must follow the draw and bring
 * the cache back in step.
 */
#include "Console/GX/GX.h"
#include "Game/VisualFx/DefaultTechnique.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/RenderDevice.h"

namespace
{

constexpr GXColor DEFAULT_WHITE{255, 255, 255, 255};

// 255 x weight as a register byte (a weight outside 0..1 or NaN stays in range).
uint8_t WeightAlpha(float weight)
{
    const float scaled = 255.0f * weight;
    // Written as a negated test because a comparison with NaN is false, which sends NaN to 0 as
    // well.
    if (!(scaled > 0.0f))
        return 0;
    // The cast cuts off the fraction: a weight of 0.5 gives 127.5 and so 127.
    return scaled >= 255.0f ? 255 : static_cast<uint8_t>(scaled);
}

} // namespace

// rgMap and baMap are the texture maps of the two halves. With numTextures 1 two stages run, with
// 2 three.
void DefaultTechnique::Setup32bitPalette(int rgMap, int baMap, int numTextures)
{
    const int stages = numTextures + 1;
    GXSetNumTevStages(static_cast<uint8_t>(stages));
    // Both halves are intensity-alpha textures: red (or blue) is the
    // intensity, green (or alpha) the alpha.
    GXSetTevSwapModeTable(1, GX_CH_RED, GX_CH_ALPHA, GX_CH_ALPHA, GX_CH_ALPHA);
    GXSetTevSwapModeTable(2, GX_CH_BLUE, GX_CH_BLUE, GX_CH_BLUE, GX_CH_ALPHA);
    // Stage 0 reads its texture through swap table 1 and stage 1 through table 2; the rasterised
    // colour stays on table 0.
    GXSetTevSwapMode(0, 0, 1);
    GXSetTevSwapMode(1, 0, 2);
    // The two registers act as channel masks: the first lets red and green through, the second
    // blue.
    GXSetTevColor(GX_TEVREG0, GXColor{255, 255, 0, 0});
    GXSetTevColor(GX_TEVREG1, GXColor{0, 0, 255, 255});

    GXSetNumTexGens(static_cast<uint8_t>(numTextures));
    GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, static_cast<GXTexGenSrc>(GX_TG_TEX0), GX_IDENTITY, 0, GX_PTIDENTITY);
    if (numTextures > 1)
        GXSetTexCoordGen2(static_cast<GXTexCoordID>(1), GX_TG_MTX2x4, static_cast<GXTexGenSrc>(GX_TG_TEX0 + 1),
                          GX_IDENTITY, 0, GX_PTIDENTITY);
    GXSetNumChans(0);

    // The split texture's coordinates: those of texture 0 or of texture 1.
    const GXTexCoordID splitCoord = static_cast<GXTexCoordID>(rgMap == 1 ? 1 : 0);
    GXSetTevOrder(0, splitCoord, static_cast<GXTexMapID>(rgMap), GX_COLOR_NULL);
    // A stage computes d + (1 - c) * a + c * b, here texel times mask. For red 200, green 100 and
    // blue 50, stage 0 gives (200, 100, 0) and stage 1 adds (0, 0, 50).
    GXSetTevColorIn(0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_C0, GX_CC_ZERO);
    GXSetTevColorOp(0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV);
    GXSetTevAlphaIn(0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
    GXSetTevAlphaOp(0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV);

    GXSetTevOrder(1, splitCoord, static_cast<GXTexMapID>(baMap), GX_COLOR_NULL);
    GXSetTevColorIn(1, GX_CC_ZERO, GX_CC_TEXC, GX_CC_C1, GX_CC_CPREV);
    // With one texture this is the last stage and doubles the colour, clamped at 255, so 100
    // becomes 200. With two, the doubling is left to stage 2.
    GXSetTevColorOp(1, GX_TEV_ADD, GX_TB_ZERO, numTextures == 1 ? GX_CS_SCALE_2 : GX_CS_SCALE_1, 1, GX_TEVPREV);
    // Above 0.999 the weight counts as full: 0.9995 would otherwise be cut to 254 and leave the
    // picture slightly transparent.
    const uint8_t alpha = blendWeight <= 0.999f ? WeightAlpha(blendWeight) : 255;
    GXSetTevKColor(1, GXColor{255, 255, 255, alpha});
    GXSetTevKAlphaSel(1, static_cast<GXTevKAlphaSel>(GX_TEV_KASEL_K0_A + 1));
    GXSetTevAlphaIn(1, GX_CA_ZERO, GX_CA_TEXA, GX_CA_KONST, GX_CA_ZERO);
    GXSetTevAlphaOp(1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV);

    if (numTextures > 1)
    {
        // The second picture sits in whichever of maps 0 and 1 the red-green half does not use.
        const int otherMap = rgMap == 0 ? 1 : 0;
        GXSetTevOrder(2, static_cast<GXTexCoordID>(otherMap), static_cast<GXTexMapID>(otherMap), GX_COLOR_NULL);
        // Multiplies the rebuilt colour by the second picture; alpha passes through unchanged from
        // stage 1.
        GXSetTevColorIn(2, GX_CC_ZERO, GX_CC_TEXC, GX_CC_CPREV, GX_CC_ZERO);
        GXSetTevColorOp(2, GX_TEV_ADD, GX_TB_ZERO, lightMapFactor == 1.0f ? GX_CS_SCALE_1 : GX_CS_SCALE_2, 1,
                        GX_TEVPREV);
        GXSetTevAlphaIn(2, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
        GXSetTevAlphaOp(2, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV);
    }
    numStagesToReset = stages;
}

void DefaultTechnique::PostRender()
{
    // Zero means no palette setup since the last reset, so the pipe is left as it is.
    if (numStagesToReset == 0)
        return;
    for (GXTevRegID reg : {GX_TEVREG0, GX_TEVREG1, GX_TEVREG2})
        GXSetTevColor(reg, DEFAULT_WHITE);
    GXSetTevKColor(1, DEFAULT_WHITE);
    GXSetTevKColor(2, DEFAULT_WHITE);
    // These are the tables GXInit sets up; both stages then go back to table 0 below.
    GXSetTevSwapModeTable(1, GX_CH_RED, GX_CH_RED, GX_CH_RED, GX_CH_ALPHA);
    GXSetTevSwapModeTable(2, GX_CH_GREEN, GX_CH_GREEN, GX_CH_GREEN, GX_CH_ALPHA);
    GXSetTevSwapMode(0, 0, 0);
    GXSetTevSwapMode(1, 0, 0);
    // What the lightmap blend technique expects of the next batch.
    GXSetNumTevStages(2);
    GXSetNumTexGens(2);
    GXSetTexCoordGen2(static_cast<GXTexCoordID>(1), GX_TG_MTX2x4, static_cast<GXTexGenSrc>(GX_TG_TEX0 + 1),
                      GX_IDENTITY, 0, GX_PTIDENTITY);
    GXSetTevOrder(0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    GXSetTevColorIn(0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
    GXSetTevColorOp(0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV);
    if (blendWeight < 0.999f)
    {
        GXSetTevKColor(0, GXColor{255, 255, 255, WeightAlpha(blendWeight)});
        GXSetTevAlphaIn(0, GX_CA_ZERO, GX_CA_TEXA, GX_CA_KONST, GX_CA_ZERO);
    }
    else
        GXSetTevAlphaIn(0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
    GXSetTevAlphaOp(0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV);
    GXSetTevOrder(1, static_cast<GXTexCoordID>(1), static_cast<GXTexMapID>(1), GX_COLOR_NULL);
    GXSetTevColorIn(1, GX_CC_ZERO, GX_CC_CPREV, GX_CC_TEXC, GX_CC_ZERO);
    // The doubling makes a lightmap texel of 128 neutral: 100 * 128 / 255 * 2 is about 100.
    GXSetTevColorOp(1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_2, 1, GX_TEVPREV);
    GXSetTevAlphaIn(1, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
    GXSetTevAlphaOp(1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV);
    // The render-state cache must not believe the pipe holds what it sent
    // before: its stages go to the pipe again at the next flush.
    if (RenderDevice* device = GraphicsManager::Instance().renderDevice)
        device->SyncTextureStates(static_cast<unsigned>(numStagesToReset), true, false);
    // Cleared last because the sync above needs the count; another PostRender without a new setup
    // then returns at once.
    numStagesToReset = 0;
}
