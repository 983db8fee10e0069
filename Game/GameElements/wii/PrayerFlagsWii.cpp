#include "Console/GX/GX.h"
#include "Game/GameElements/PrayerFlags.h"
#include "Library/Graphics/RenderImmediate.h"

void PrayerFlags::SendBlendedFlag()
{
    const FlagMeshes& set = *flagMeshes;
    RenderImmediate::Begin(PRIMITIVETYPE_TRIANGLELIST, 0, set.indexCount);
    for (uint32_t i = 0; i < set.indexCount; ++i)
    {
        const FlagVertex& v = set.transformBuffer[set.indices[i]];
        GXPosition3f32(v.positionX, v.positionY, v.positionZ);
        GXNormal3f32(v.normalX, v.normalY, v.normalZ);
        // Texture coordinates as 16-bit integers, as the flag layout holds them.
        GXWriteU16(static_cast<uint16_t>(v.uv.x));
        GXWriteU16(static_cast<uint16_t>(v.uv.y));
    }
    RenderImmediate::End();
}

void PrayerFlags::WriteConstantColor(uint32_t rgba)
{
    // Straight into the register: far flags cost one display-list call each.
    GXSetTevKColor(1, GXColor{static_cast<uint8_t>(rgba >> 24), static_cast<uint8_t>(rgba >> 16),
                                       static_cast<uint8_t>(rgba >> 8), static_cast<uint8_t>(rgba)});
}
