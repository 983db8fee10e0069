/*
 * Sends one particle vertex to the GX pipe in the order GX takes attributes: position, colour,
 * texture coordinate.
 */
#include "Console/GX/GX.h"
#include "Library/ParticleSystem/FastParticleSystem.h"

void FastParticleSystem::WriteVertex(const Vector3& p, uint32_t color, float u, float v)
{
    GXPosition3f32(p.x, p.y, p.z);
    // Red is the top byte: 0xFF8000C0 goes out as 255, 128, 0, 192.
    GXColor4u8(static_cast<uint8_t>(color >> 24), static_cast<uint8_t>(color >> 16), static_cast<uint8_t>(color >> 8),
               static_cast<uint8_t>(color));
    GXTexCoord2f32(u, v);
}
