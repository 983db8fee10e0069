/*
 * Draws the given footprints as textured quads in one batch, each as strong as its fader says.
 */
#include "Console/GX/GX.h"
#include "Game/Player/PlayerFootstep.h"
#include "Library/Graphics/RenderImmediate.h"

#include <algorithm>

void PlayerFootstep::DrawPrints(const Footstep* const* prints, unsigned count)
{
    // Two triangles a print: corners 0, 1, 3 and 1, 2, 3.
    static constexpr int CORNERS[6] = {0, 1, 3, 1, 2, 3};
    RenderImmediate::SetVertexFormat(Vertex3f_ColorRGBA8_TexCoord2f);
    // The count is announced up front and must match what the loops send: six vertices a print, so
    // 60 for 10 prints.
    RenderImmediate::Begin(PRIMITIVETYPE_TRIANGLELIST, 0, 6 * count);
    for (unsigned i = 0; i < count; ++i)
    {
        const Footstep& print = *prints[i];
        // Clamping first keeps the value within a byte, and the added half rounds it: 0.5 gives
        // 127.5, then 128.
        const auto strength =
            static_cast<uint8_t>(std::clamp(print.fader.GetValue(), 0.0f, 1.0f) * 255.0f + 0.5f);
        for (const int corner : CORNERS)
        {
            const Vector3& p = print.positions[corner];
            GXPosition3f32(p.x, p.y, p.z);
            GXColor4u8(strength, strength, strength, strength);
            GXTexCoord2f32(print.uvs[corner].x, print.uvs[corner].y);
        }
    }
    RenderImmediate::End();
}
