#include "Console/GX/GX.h"
#include "Game/Gameplay/SnowManager.h"
#include "Library/Graphics/GraphicsTypes.h"
#include "Library/Graphics/RenderImmediate.h"
#include "Library/Graphics/RenderStates.h"
#include "Library/Graphics/wii/RenderStatesSetter.h"

void SnowManager::BeginPipe()
{
    // Point sprites span the flake texture on coordinate 0 only.
    GXEnableTexOffsets(GX_TEXCOORD0, 0, 1);
    GXClearVtxDesc();
    const GXVtxFmt format = static_cast<GXVtxFmt>(RenderImmediate::vertexFmt);
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(format, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(format, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetVtxAttrFmt(format, GX_VA_TEX0, GX_TEX_ST, GX_U8, 0);
}

void SnowManager::SetPointSize(uint8_t sixths)
{
    GXSetPointSize(sixths, GX_TO_ONE);
}

void SnowManager::BeginPoints(int count)
{
    RenderImmediate::Begin(PRIMITIVETYPE_POINTS, 0, static_cast<unsigned>(count));
}

void SnowManager::WritePoint(const Vector3& position, uint32_t color)
{
    GXPosition3f32(position.x, position.y, position.z);
    GXColor1u32(color);
    GXTexCoord2u8(0, 0);
}

void SnowManager::EndPoints()
{
    RenderImmediate::End();
}

void SnowManager::EndPipe()
{
    GXEnableTexOffsets(GX_TEXCOORD0, 0, 0);
    GXSetPointSize(6, GX_TO_ONE);
}

void SnowManager::UpdateSampler()
{
    // The layer's texture takes the filter and wrap of the pass at the next flush.
    RenderStatesCache::MarkGroupDirty(RenderStatesSetter::SamplerGroup(0));
}
