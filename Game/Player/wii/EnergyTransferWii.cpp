/*
 * Sends a list of ribbon vertices to the GX graphics hardware as textured triangles, in as many
 * draws as their number needs.
 */
#include "Console/GX/GX.h"
#include "Game/Player/EnergyTransfer.h"
#include "Library/Graphics/RenderImmediate.h"

void EnergyTransfer::SubmitTriangles(const std::vector<RibbonVertex>& vertices)
{
    // One draw holds at most 65535 vertices.
    constexpr size_t MAX_VERTICES = 65535 / 6 * 6;
    RenderImmediate::SetVertexFormat(Vertex3f_TexCoord2f);
    // The limit works out at 65532, a multiple of three, so a cut never splits a triangle: 65538
    // vertices go out as 65532 and then 6. An empty list draws nothing.
    for (size_t first = 0; first < vertices.size(); first += MAX_VERTICES)
    {
        const size_t count = std::min(MAX_VERTICES, vertices.size() - first);
        RenderImmediate::Begin(PRIMITIVETYPE_TRIANGLELIST, 0, static_cast<unsigned>(count));
        for (size_t i = first; i < first + count; ++i)
        {
            GXPosition3f32(vertices[i].position.x, vertices[i].position.y, vertices[i].position.z);
            GXTexCoord2f32(vertices[i].u, vertices[i].v);
        }
        RenderImmediate::End();
    }
}
