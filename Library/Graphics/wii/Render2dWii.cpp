/*
 * Sends 2D vertices straight to the pipe and sets the first combiner stage for them. Within each
 * vertex the order is position, colour, texture coordinate, and the parts sent must match the
 * current vertex format.
 */
#include "Console/GX/GX.h"
#include "Library/Graphics/2d/Render2d.h"

void Render2d::Submit(PrimitiveType type, const Vertex* vertices, int count, ImmediateRenderFormat format)
{
    const bool color = format == Vertex3f_ColorRGBA8 || format == Vertex3f_ColorRGBA8_TexCoord2f;
    const bool texCoord = format == Vertex3f_TexCoord2f || format == Vertex3f_ColorRGBA8_TexCoord2f;
    RenderImmediate::Begin(type, 0, static_cast<unsigned>(count));
    for (int i = 0; i < count; ++i)
    {
        const Vertex& v = vertices[i];
        GXPosition3f32(v.x, v.y, v.z);
        if (color)
            GXColor4u8(v.rgba[0], v.rgba[1], v.rgba[2], v.rgba[3]);
        if (texCoord)
            GXTexCoord2f32(v.u, v.v);
    }
    RenderImmediate::End();
}

// The colour part is white, so only alpha scales what uses this constant.
void Render2d::SetConstantAlpha(uint8_t alpha) { GXSetTevKColor(0, GXColor{255, 255, 255, alpha}); }

// With the first input zero, the stage yields the fourth input plus the second times the third.
void Render2d::SetNoiseCombiner(bool noise)
{
    // Noise: rasterised colour + texture x constant; otherwise texture x rasterised colour.
    if (noise)
        GXSetTevColorIn(0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, GX_CC_RASC);
    else
        GXSetTevColorIn(0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO);
}
