#pragma once
// Small line and triangle meshes built in code (box outlines, spheres) for
// debug drawing and effects.

#include "Library/Base/Singleton.h"
#include "Library/Math/Vector3.h"
#include "Library/Util/Color.h"

#include <cstdint>

class Mesh;

class MeshGenerator : public Singleton<MeshGenerator>
{
public:
    // The colour as one word of the bytes R, G, B, A (most significant
    // first), each (int)(255 x channel), truncated.
    static uint32_t ColorBytes(const Color& color);

    // 8 vertices (position, colour) at +-halfSize and 12 lines.
    Mesh* CreateBoxOutlines(const Vector3& halfSize, const Color& color);
    // slices x stacks vertices from pole (0, r, 0) to pole (0, -r, 0); a
    // triangle list closing onto the first slice. Null below 2 stacks or
    // 1 slice, or when the indices would not fit 16 bits.
    Mesh* CreateSphere(float radius, int slices, int stacks, const Color& color);
};
