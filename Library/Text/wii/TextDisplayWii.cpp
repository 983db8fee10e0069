/*
 * Sends an array of vertices as one immediate-mode triangle list; each vertex supplies position,
 * colour and texture coordinate in that order, between Begin and End.
 */
#include "Console/GX/GX.h"
#include "Library/Graphics/RenderImmediate.h"
#include "Library/Text/TextDisplay.h"

void TextDisplay::Submit(const Vertex* vertices, int count)
{
    RenderImmediate::Begin(PRIMITIVETYPE_TRIANGLELIST, 0, static_cast<unsigned>(count));
    for (int i = 0; i < count; ++i)
    {
        const Vertex& v = vertices[i];
        GXPosition3f32(v.x, v.y, v.z);
        GXColor4u8(v.rgba[0], v.rgba[1], v.rgba[2], v.rgba[3]);
        GXTexCoord2f32(v.u, v.v);
    }
    RenderImmediate::End();
}
