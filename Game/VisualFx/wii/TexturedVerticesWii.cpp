/*
 * Sends a list of textured vertices to the pipe in immediate mode, for each vertex a position and
 * then a texture coordinate, the order the chosen format prescribes.
 */
#include "Console/GX/GX.h"
#include "Game/VisualFx/TexturedVertices.h"
#include "Library/Graphics/RenderImmediate.h"

void SubmitTexturedVertices(PrimitiveType type, const std::vector<TexturedVertex>& vertices)
{
    // GX counts the vertices of a draw in 16 bits, so a longer list is dropped whole instead of
    // being cut short.
    if (vertices.empty() || vertices.size() > 0xFFFF)
        return;
    RenderImmediate::SetVertexFormat(Vertex3f_TexCoord2f);
    RenderImmediate::Begin(type, 0, static_cast<unsigned>(vertices.size()));
    for (const TexturedVertex& v : vertices)
    {
        GXPosition3f32(v.position.x, v.position.y, v.position.z);
        GXTexCoord2f32(v.u, v.v);
    }
    RenderImmediate::End();
}
