#pragma once
// Generated meshes for debug drawing. Least form until the rendering core is
// built: line meshes (see Mesh) in the given colour.

#include "Library/Graphics/3d/Mesh.h"
#include "Library/Util/Color.h"

class MeshGenerator
{
public:
    // The colour as four bytes R, G, B, A (most significant first).
    static uint32_t ColorBytes(const Color& color)
    {
        auto byte = [](float v)
        {
            const float clamped = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
            return static_cast<uint32_t>(clamped * 255.0f + 0.5f);
        };
        return (byte(color.red) << 24) | (byte(color.green) << 16) | (byte(color.blue) << 8) |
               byte(color.alpha);
    }

    // The twelve edges of a box of the size centred on the origin.
    static Mesh* CreateBoxOutlines(Vector3 size, const Color& color)
    {
        Mesh* mesh = new Mesh();
        const Vector3 h = size * 0.5f;
        for (int i = 0; i < 8; ++i)
        {
            mesh->positions.push_back(
                Vector3((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z));
            mesh->colors.push_back(ColorBytes(color));
        }
        // Corners that differ in one bit share an edge.
        for (uint16_t i = 0; i < 8; ++i)
            for (uint16_t bit = 1; bit < 8; bit <<= 1)
                if ((i & bit) == 0)
                {
                    mesh->indices.push_back(i);
                    mesh->indices.push_back(static_cast<uint16_t>(i | bit));
                }
        return mesh;
    }
};
