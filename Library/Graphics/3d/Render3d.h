#pragma once
// Immediate 3D quads in world space. Least form until the rendering core is
// built: it counts the quads asked for.

#include "Library/Debug/CallTrace.h"

class Texture;
class Vector2;
class Vector3;
struct Color;

class Render3d
{
public:
    static void Init() { CallTrace::Record("Render3d::Init"); }
    static void Exit() { CallTrace::Record("Render3d::Exit"); }
    static void RenderQuad(Vector3*, Vector2*, Texture*, const Color&, bool, bool)
    {
        CallTrace::Record("Render3d::RenderQuad");
        ++quadCount;
    }
    static inline unsigned quadCount = 0;
};
