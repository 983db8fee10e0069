/*
 * Programs the Wii's texture-environment stages for two ways of drawing water: seen through, with
 * the frame behind it bent by a bump map, and as a mirror of the sky under a lightmap. Each setup
 * makes the coordinate sets, then the bump lookup, then a chain of stages that hand colours on in
 * the TEV registers, so a stage can only use what an earlier one wrote. ResetStages gives the
 * hardware state back to the render-state cache.
 */
#include "Game/VisualFx/Shaders/WaterShader.h"
#include "Game/VisualFx/Shaders/wii/TevProgram.h"

namespace
{

using namespace TevProgram;

constexpr int WATER_BUMP_MAP = 3;
constexpr int WATER_SKY_MAP = 4;
constexpr int WATER_COPY_MAP = 2;

// The bump texture at the surface's own coordinates, twice repeated.
void WaterBump(int indStage)
{
    IndirectStage(indStage, 0, WATER_BUMP_MAP, GX_ITS_2);
}

// The vertex colour's red (the Fresnel term) in all three colour channels.
void FresnelSwap(int stage)
{
    GXSetTevSwapModeTable(1, GX_CH_RED, GX_CH_RED, GX_CH_RED, GX_CH_ALPHA);
    // Only the raster colour goes through table 1; the texture keeps table 0, so the sky's own
    // colours stay whole.
    GXSetTevSwapMode(static_cast<uint32_t>(stage), 1, 0);
}

} // namespace

void WaterShader::SetupRefraction(float factor, bool skydomeAvailable, bool blendRefract)
{
    // Three stages for the layers and the copy, one for the fade, one for the sky and one for the
    // final mix: 4 with neither option, 6 with both. The count must match the stages set up below.
    int stages = skydomeAvailable ? 6 : 5;
    if (!blendRefract)
        --stages;
    GXSetNumChans(1);
    GXSetNumTexGens(4);
    Coords(0, GX_TG_TEX0, 0);
    Coords(1, static_cast<GXTexGenSrc>(GX_TG_TEX0 + 1), 1);
    Coords(2, GX_TG_POS, 3, true); // the screen
    Coords(3, GX_TG_POS, 4, true); // the sky
    GXSetNumTevStages(static_cast<uint8_t>(stages));
    GXSetNumIndStages(1);
    WaterBump(0);
    // The signed warp centres a bump byte on zero, so the matrix gives a shift in texels of up to
    // about factor: a byte of 192 makes 64 x factor / 128, half of factor.
    IndirectMatrix(GX_ITM_0, factor / 128.0f, 0);

    // The two layers averaged into C0.
    Order(0, 0, 0);
    TevColor(0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
    TevAlpha(0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
    Order(1, 1, 1);
    TevColor(1, GX_CC_TEXC, GX_CC_CPREV, GX_CC_HALF, GX_CC_ZERO, GX_TEVREG0);
    TevAlpha(1, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);

    // The frame behind, shifted by the bump.
    Order(2, 2, WATER_COPY_MAP);
    GXSetTevIndWarp(2, GX_INDTEXSTAGE0, 1, 0, GX_ITM_0);
    TevColor(2, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC, blendRefract ? GX_TEVREG2 : GX_TEVREG1);
    TevAlpha(2, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST);
    int stage = 3;
    if (blendRefract)
    {
        // The shift fades out where the vertex alpha does.
        Order(stage, 2, WATER_COPY_MAP, GX_COLOR0A0);
        GXSetTevDirect(static_cast<uint32_t>(stage));
        // Vertex alpha 0 takes the unshifted frame, 1 the shifted one from C2.
        TevColor(stage, GX_CC_TEXC, GX_CC_C2, GX_CC_RASA, GX_CC_ZERO, GX_TEVREG1);
        TevAlpha(stage, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
        ++stage;
    }
    GXTevColorArg mixed = GX_CC_C1;
    if (skydomeAvailable)
    {
        Order(stage, 3, WATER_SKY_MAP, GX_COLOR0A0);
        GXSetTevIndWarp(static_cast<uint32_t>(stage), GX_INDTEXSTAGE0, 1, 0, GX_ITM_0);
        FresnelSwap(stage);
        TevColor(stage, GX_CC_C1, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO);
        TevAlpha(stage, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
        mixed = GX_CC_CPREV;
        ++stage;
    }
    // The layers over it by the vertex alpha.
    Order(stage, -1, -1, GX_COLOR0A0);
    GXSetTevDirect(static_cast<uint32_t>(stage));
    GXSetTevSwapMode(static_cast<uint32_t>(stage), 0, 0);
    TevColor(stage, mixed, GX_CC_C0, GX_CC_RASA, GX_CC_ZERO);
    TevAlpha(stage, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST);
    currentStages = stages;
}

void WaterShader::SetupReflection(float factor, float lightmapFactor)
{
    GXSetNumChans(1);
    GXSetNumTexGens(3);
    Coords(0, GX_TG_TEX0, 0);
    Coords(1, static_cast<GXTexGenSrc>(GX_TG_TEX0 + 1), 1);
    Coords(2, GX_TG_POS, 2, true); // the sky
    GXSetNumTevStages(5);
    GXSetNumIndStages(2);
    WaterBump(0);
    WaterBump(1);
    // The minus sign shifts the sky against the lightmap when both factors have the same sign.
    IndirectMatrix(GX_ITM_0, -factor / 128.0f, 0);
    IndirectMatrix(GX_ITM_1, lightmapFactor / 128.0f, 0);

    Order(0, 0, 0);
    TevColor(0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC, GX_TEVREG1);
    TevAlpha(0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
    // The lightmap, wobbled by the bump.
    Order(1, 1, 1);
    GXSetTevIndWarp(1, GX_INDTEXSTAGE1, 1, 0, GX_ITM_1);
    TevColor(1, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC, GX_TEVREG2, GX_CS_SCALE_2);
    TevAlpha(1, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
    // The sky by the Fresnel term.
    Order(2, 2, WATER_SKY_MAP, GX_COLOR0A0);
    GXSetTevIndWarp(2, GX_INDTEXSTAGE0, 1, 0, GX_ITM_0);
    FresnelSwap(2);
    TevColor(2, GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO);
    TevAlpha(2, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
    Order(3, -1, -1);
    // Halving undoes the doubling in C2 for the sky alone. With a lightmap of 0.4, C2 is 0.8; sky
    // times Fresnel of 0.5 gives 0.2, and a base layer of 0.5 adds 0.4 in the last stage, 0.6 in
    // all.
    TevColor(3, GX_CC_ZERO, GX_CC_CPREV, GX_CC_C2, GX_CC_ZERO, GX_TEVPREV, GX_CS_DIVIDE_2);
    TevAlpha(3, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
    Order(4, -1, -1);
    TevColor(4, GX_CC_ZERO, GX_CC_C1, GX_CC_C2, GX_CC_CPREV);
    TevAlpha(4, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST);
    currentStages = 5;
}

void WaterShader::ResetStages(int stages)
{
    GiveBack(stages, true, true);
}
