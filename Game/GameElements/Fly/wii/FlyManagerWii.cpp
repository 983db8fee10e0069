/*
 * Streams fly quads to GX: after BeginQuads, exactly four WriteVertex calls per fly must come
 * before EndQuads, each sending position, colour, then texture coordinates.
 */
#include "Console/GX/GX.h"
#include "Game/GameElements/Fly/FlyManager.h"
#include "Library/Graphics/RenderImmediate.h"

void FlyManager::BeginQuads(int flyCount)
{
    RenderImmediate::Begin(PRIMITIVETYPE_QUADS, 0, static_cast<unsigned>(flyCount) * 4u);
}

void FlyManager::WriteVertex(const Vector3& position, uint32_t rgba, float u, float v)
{
    GXPosition3f32(position.x, position.y, position.z);
    GXColor1u32(rgba);
    GXTexCoord2f32(u, v);
}

void FlyManager::EndQuads()
{
    RenderImmediate::End();
}
