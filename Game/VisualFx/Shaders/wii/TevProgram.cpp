/*
 * Wraps the GX calls that the console-side shaders repeat, with plain ints for stages, coordinates
 * and maps. These calls go straight to the pipe, so a shader that uses them ends its batch with
 * GiveBack, which makes the render device send its cached states again.
 */
#include "Game/VisualFx/Shaders/wii/TevProgram.h"

#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/RenderDevice.h"

namespace TevProgram
{

// A negative coord or map selects none, for stages that only combine registers.
void Order(int stage, int coord, int map, GXChannelID channel)
{
    GXSetTevOrder(static_cast<uint32_t>(stage),
                  coord < 0 ? GX_TEXCOORD_NULL : static_cast<GXTexCoordID>(coord),
                  map < 0 ? GX_TEXMAP_NULL : static_cast<GXTexMapID>(map), channel);
}

// The stage yields (d + (1 - c) x a + c x b) x scale, clamped. With a at zero this is b x c + d,
// the form most callers use.
void TevColor(int stage, GXTevColorArg a, GXTevColorArg b, GXTevColorArg c, GXTevColorArg d, GXTevRegID out,
              GXTevScale scale)
{
    GXSetTevColorIn(static_cast<uint32_t>(stage), a, b, c, d);
    GXSetTevColorOp(static_cast<uint32_t>(stage), GX_TEV_ADD, GX_TB_ZERO, scale, 1, out);
}

void TevAlpha(int stage, GXTevAlphaArg a, GXTevAlphaArg b, GXTevAlphaArg c, GXTevAlphaArg d, GXTevRegID out,
              GXTevScale scale)
{
    GXSetTevAlphaIn(static_cast<uint32_t>(stage), a, b, c, d);
    GXSetTevAlphaOp(static_cast<uint32_t>(stage), GX_TEV_ADD, GX_TB_ZERO, scale, 1, out);
}

void Coords(int coord, GXTexGenSrc source, int matrixStage, bool projected)
{
    // A texture matrix takes three rows, hence the factor: stage 4 starts 12 rows after
    // GX_TEXMTX0. A negative stage leaves the coordinates untransformed.
    const uint32_t matrix =
        matrixStage < 0 ? GX_IDENTITY : GX_TEXMTX0 + 3u * static_cast<uint32_t>(matrixStage);
    // The 3x4 form yields the third component that a projected lookup divides by.
    GXSetTexCoordGen2(static_cast<GXTexCoordID>(coord), projected ? GX_TG_MTX3x4 : GX_TG_MTX2x4, source,
                      matrix, 0, GX_PTIDENTITY);
}

void IndirectStage(int indStage, int coord, int map, GXIndTexScale scale)
{
    GXSetIndTexOrder(static_cast<GXIndTexStageID>(indStage), static_cast<GXTexCoordID>(coord),
                     static_cast<GXTexMapID>(map));
    GXSetIndTexCoordScale(static_cast<uint32_t>(indStage), scale, scale);
}

void IndirectMatrix(GXIndTexMtxID matrix, float m, int8_t exponent)
{
    // The pipe multiplies by 2 to the exponent, so m = 0.25 with exponent 1 acts as 0.5.
    const float rows[2][3] = {{m, 0.0f, 0.0f}, {0.0f, m, 0.0f}};
    GXSetIndTexMtx(matrix, rows, exponent);
}

void GiveBack(int stages, bool swapTables, bool indirect)
{
    // Without a render device there is nothing to restore and the call does nothing.
    if (RenderDevice* device = GraphicsManager::Instance().renderDevice)
        device->SyncTextureStates(static_cast<unsigned>(stages), swapTables, indirect);
}

} // namespace TevProgram
