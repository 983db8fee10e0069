/*
 * Feeds vertices to the graphics pipe in immediate mode. A caller first picks a layout, either one
 * of the fixed formats or a vertex descriptor, then calls Begin, sends the vertex data and calls
 * End. Both ways of choosing write into the one format slot held in vertexFmt, and Begin draws
 * with that same slot, so the last layout set stays in force for later draws.
 */
#include "Console/GX/GX.h"
#include "Library/Graphics/3d/VertexDescriptor.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/RenderDevice.h"
#include "Library/Graphics/RenderImmediate.h"
#include "Library/Graphics/wii/Convert.h"

int RenderImmediate::vertexFmt = GX_VTXFMT1;
bool RenderImmediate::beginCalled = false;

namespace
{

// The closing 0 is the number of fraction bits, which matters to fixed-point types and has no
// effect on the floats and RGBA8 colours set up here.
void Direct(GXAttr attr, GXCompCnt count, GXCompType type)
{
    GXSetVtxDesc(attr, GX_DIRECT);
    GXSetVtxAttrFmt(static_cast<GXVtxFmt>(RenderImmediate::vertexFmt), attr, count, type, 0);
}

void Position()
{
    Direct(GX_VA_POS, GX_POS_XYZ, GX_F32);
}
void Colors(int n)
{
    for (int i = 0; i < n; ++i)
        Direct(static_cast<GXAttr>(GX_VA_CLR0 + i), GX_CLR_RGBA, GX_RGBA8);
}
void TexCoords(int n)
{
    for (int i = 0; i < n; ++i)
        Direct(static_cast<GXAttr>(GX_VA_TEX0 + i), GX_TEX_ST, GX_F32);
}

} // namespace

void RenderImmediate::SetVertexFormat(ImmediateRenderFormat format)
{
    // Attributes left enabled by an earlier layout would make the pipe expect data that the new
    // vertices don't carry.
    GXClearVtxDesc();
    switch (format)
    {
    case Vertex3f:
        Position();
        break;
    case Vertex3f_ColorRGBA8:
        Position(), Colors(1);
        break;
    case Vertex3f_TexCoord2f:
        Position(), TexCoords(1);
        break;
    case Vertex3f_Normal3f_TexCoord2f:
        // The pipe reads position, normal, colours, then texture coordinates, whatever the order
        // of these calls.
        Position(), Direct(GX_VA_NRM, GX_NRM_XYZ, GX_F32), TexCoords(1);
        break;
    case Vertex3f_ColorRGBA8_TexCoord2f:
        Position(), Colors(1), TexCoords(1);
        break;
    case Vertex3f_Multi2ColorRGBA8_TexCoord2f:
        Position(), Colors(2), TexCoords(1);
        break;
    case Vertex3f_Multi2ColorRGBA8_Multi2TexCoord2f:
        Position(), Colors(2), TexCoords(2);
        break;
    case Vertex3f_Multi2TexCoord2f:
        Position(), TexCoords(2);
        break;
    case Vertex3f_Multi4TexCoord2f:
        Position(), TexCoords(4);
        break;
    default:
        break;
    }
}

void RenderImmediate::SetVertexFormat(const VertexDescriptor& descriptor)
{
    GXClearVtxDesc();
    for (const AttributeDescription& d : descriptor.GetDescriptions())
    {
        const GXAttr attr = Convert::ConvertUsage(d.usage, d.usageIndex);
        GXSetVtxDesc(attr, GX_DIRECT);
        GXSetVtxAttrFmt(static_cast<GXVtxFmt>(vertexFmt), attr, Convert::CalcComponents(d.usage),
                        Convert::ConvertType(d.usage, d.type), static_cast<uint8_t>(d.frac));
    }
}

void RenderImmediate::Begin(PrimitiveType type, unsigned, unsigned vertexCount)
{
    beginCalled = true;
    // The count travels as 16 bits, so it must not exceed 65535, and exactly that many vertices
    // must follow.
    GXBegin(Convert::ConvertPrimitiveType(type), static_cast<GXVtxFmt>(vertexFmt),
            static_cast<uint16_t>(vertexCount));
}

void RenderImmediate::End()
{
    GXEnd();
    beginCalled = false;
    // The pipe's vertex description was overwritten for this draw, so the device must not rely on
    // its earlier one.
    if (RenderDevice* device = GraphicsManager::Instance().renderDevice)
        device->forceVertexUnitUpdate = true;
}
