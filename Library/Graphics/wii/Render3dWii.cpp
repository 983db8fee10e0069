/*
 * Draws one quad in a single colour, with or without a texture. It sets the vertex format itself,
 * and the vertex count given to Begin must equal the number sent.
 */
#include "Console/GX/GX.h"
#include "Library/Graphics/3d/Render3d.h"
#include "Library/Graphics/RenderImmediate.h"
#include "Library/Math/Vector2.h"
#include "Library/Math/Vector3.h"

void Render3d::SubmitQuad(const Vector3* corners, const Vector2* uvs, bool textured, uint32_t rgba)
{
    // Red is in the top byte and alpha in the lowest.
    const uint8_t r = static_cast<uint8_t>(rgba >> 24);
    const uint8_t g = static_cast<uint8_t>(rgba >> 16);
    const uint8_t b = static_cast<uint8_t>(rgba >> 8);
    const uint8_t a = static_cast<uint8_t>(rgba);
    if (textured)
    {
        // Corners run around the quad, but a strip zigzags: 0, 1, 3, 2 gives two triangles sharing
        // the edge 1-3.
        static const int order[4] = {0, 1, 3, 2};
        RenderImmediate::SetVertexFormat(Vertex3f_ColorRGBA8_TexCoord2f);
        RenderImmediate::Begin(PRIMITIVETYPE_TRIANGLESTRIP, 0, 4);
        for (int i : order)
        {
            GXPosition3f32(corners[i].x, corners[i].y, corners[i].z);
            GXColor4u8(r, g, b, a);
            // The format includes a coordinate, so one is sent even without uvs.
            GXTexCoord2f32(uvs != nullptr ? uvs[i].x : 0.0f, uvs != nullptr ? uvs[i].y : 0.0f);
        }
    }
    else
    {
        // Two separate triangles, 0-3-2 and 1-0-2, sharing the diagonal 0-2.
        static const int order[6] = {0, 3, 2, 1, 0, 2};
        RenderImmediate::SetVertexFormat(Vertex3f_ColorRGBA8);
        RenderImmediate::Begin(PRIMITIVETYPE_TRIANGLELIST, 0, 6);
        for (int i : order)
        {
            GXPosition3f32(corners[i].x, corners[i].y, corners[i].z);
            GXColor4u8(r, g, b, a);
        }
    }
    RenderImmediate::End();
}
