/*
 * Blends three textures by vertex weights and multiplies the sum by a lightmap, in four stages for
 * a whole lightmap or six for one split over two textures. SetupStages programs the pipe directly
 * and uses swap tables to spread a single channel over red, green and blue. PostRender must follow
 * the draw to give the stages and tables back to the render-state cache.
 */
#include "Game/VisualFx/Shaders/EnvironmentBlendShader.h"
#include "Game/VisualFx/Shaders/wii/TevProgram.h"

namespace
{

using namespace TevProgram;

// The alpha of the last stage: the weight's constant times the alpha given,
// or that alpha alone at full weight.
void WeightedAlpha(int stage, bool weighted, uint8_t weightAlpha, GXTevAlphaArg alpha)
{
    if (weighted)
    {
        // Adding 3 to the selector of constant 0 picks constant 3, set here. A weight of 128
        // roughly halves the alpha given.
        GXSetTevKColor(3, GXColor{255, 255, 255, weightAlpha});
        GXSetTevKAlphaSel(static_cast<uint32_t>(stage), static_cast<GXTevKAlphaSel>(GX_TEV_KASEL_K0_A + 3));
        TevAlpha(stage, GX_CA_ZERO, GX_CA_KONST, alpha, GX_CA_ZERO);
    }
    else
        TevAlpha(stage, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, alpha);
}

} // namespace

void EnvironmentBlendShader::SetupStages(bool split, bool weighted, uint8_t weightAlpha)
{
    GXSetNumTexGens(2);
    Coords(0, GX_TG_TEX0, -1);
    Coords(1, static_cast<GXTexGenSrc>(GX_TG_TEX0 + 1), -1);
    if (!split)
    {
        GXSetNumChans(1);
        GXSetNumTevStages(4);
        GXSetTevSwapModeTable(1, GX_CH_RED, GX_CH_RED, GX_CH_RED, GX_CH_ALPHA);
        GXSetTevSwapModeTable(2, GX_CH_GREEN, GX_CH_GREEN, GX_CH_GREEN, GX_CH_ALPHA);
        GXSetTevSwapModeTable(3, GX_CH_BLUE, GX_CH_BLUE, GX_CH_BLUE, GX_CH_ALPHA);
        // Stage n reads map n and, through swap table n + 1, the red, green or blue weight. Stage
        // 0 adds zero instead of the previous result, which would be left over from elsewhere.
        for (int stage = 0; stage < 3; ++stage)
        {
            Order(stage, 1, stage, GX_COLOR0A0);
            GXSetTevSwapMode(static_cast<uint32_t>(stage), static_cast<uint32_t>(stage + 1), 0);
            TevColor(stage, GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, stage == 0 ? GX_CC_ZERO : GX_CC_CPREV);
            TevAlpha(stage, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO);
        }
        Order(3, 0, 3, GX_COLOR0A0);
        GXSetTevSwapMode(3, 0, 0);
        TevColor(3, GX_CC_ZERO, GX_CC_TEXC, GX_CC_CPREV, GX_CC_ZERO, GX_TEVPREV, GX_CS_SCALE_2);
        if (weighted)
            WeightedAlpha(3, true, weightAlpha, GX_CA_TEXA);
        else
            TevAlpha(3, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST);
        return;
    }
    // Two channels (colour 1 weighs texture 1), six stages; the lightmap's
    // halves give red and green, then blue and alpha.
    GXSetNumChans(2);
    GXSetNumTevStages(6);
    // Table 0 is overwritten too, so stages that would normally read through it unswapped name
    // table 2 here.
    GXSetTevSwapModeTable(0, GX_CH_RED, GX_CH_RED, GX_CH_RED, GX_CH_ALPHA);
    GXSetTevSwapModeTable(1, GX_CH_BLUE, GX_CH_BLUE, GX_CH_BLUE, GX_CH_ALPHA);
    GXSetTevSwapModeTable(2, GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA);
    GXSetTevSwapModeTable(3, GX_CH_RED, GX_CH_ALPHA, GX_CH_ALPHA, GX_CH_ALPHA);
    // These registers act as masks: the first keeps red and green, the second blue.
    GXSetTevColor(GX_TEVREG0, GXColor{255, 255, 0, 0});
    GXSetTevColor(GX_TEVREG1, GXColor{0, 0, 255, 255});
    Order(0, 1, 0, GX_COLOR0A0);
    GXSetTevSwapMode(0, 0, 2);
    TevColor(0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO);
    TevAlpha(0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO);
    Order(1, 1, 1, GX_COLOR1A1);
    GXSetTevSwapMode(1, 2, 2);
    TevColor(1, GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_CPREV);
    TevAlpha(1, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO);
    Order(2, 1, 2, GX_COLOR0A0);
    GXSetTevSwapMode(2, 1, 2);
    // The weighted sum is parked in register 2, because stages 3 and 4 need the previous-colour
    // register to assemble the lightmap.
    TevColor(2, GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_CPREV, GX_TEVREG2);
    TevAlpha(2, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO);
    Order(3, 0, 3);
    // Table 3 moves the texel's alpha into green. A texel with red 200 and alpha 90 becomes (200,
    // 90, 90), and the mask leaves (200, 90, 0).
    GXSetTevSwapMode(3, 2, 3);
    TevColor(3, GX_CC_ZERO, GX_CC_TEXC, GX_CC_C0, GX_CC_ZERO);
    TevAlpha(3, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO);
    Order(4, 0, 5);
    GXSetTevSwapMode(4, 2, 2);
    // The second half adds only its blue: 40 there completes the colour above to (200, 90, 40).
    // Its alpha becomes the surface's alpha.
    TevColor(4, GX_CC_ZERO, GX_CC_TEXC, GX_CC_C1, GX_CC_CPREV);
    TevAlpha(4, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
    Order(5, -1, -1);
    GXSetTevSwapMode(5, 2, 2);
    // Multiplies the parked sum by the assembled lightmap and doubles it, as the four-stage path
    // does.
    TevColor(5, GX_CC_ZERO, GX_CC_C2, GX_CC_CPREV, GX_CC_ZERO, GX_TEVPREV, GX_CS_SCALE_2);
    WeightedAlpha(5, weighted, weightAlpha, GX_CA_APREV);
}

void EnvironmentBlendShader::PostRender()
{
    // The counts match the four and six stages above, so the palette flag must agree with the
    // split that SetupStages was given.
    GiveBack(current32BitPalette ? 6 : 4, true, false);
}
