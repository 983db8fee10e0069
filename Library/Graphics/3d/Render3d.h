#pragma once
// Coloured spheres and quads in world space, for debugging, test states and
// a few effects.

#include "Library/Base/Singleton.h"
#include "Library/Graphics/RenderStates.h"
#include "Library/Util/Color.h"

class Mesh;
class Sphere;
class Texture;
class Vector2;
class Vector3;

class Render3d : public Singleton<Render3d>
{
public:
    ~Render3d() override;

    // The unit sphere every sphere is drawn with.
    void Init();
    void Exit();
    // A constant colour through stage 0, stage 1 off, source-alpha blending
    // when the colour is not opaque.
    static void SetStates(const Color& color, RenderStatesBuffer& buffer);
    // The unit sphere scaled to the sphere, replacing the world matrix.
    void Render(const Sphere& sphere, const Color& color);
    // Four corners in the current world space: with a texture a strip in
    // corner order 0, 1, 3, 2 (uvs (0, 0) when none are given), else a
    // list of corners 0, 3, 2, 1, 0, 2.
    static void RenderQuad(const Vector3* corners, const Vector2* uvs, Texture* texture, const Color& color,
                           bool zTest, bool zWrite);

    Mesh* GetSphereMesh() const { return sphereMesh; }

private:
    // The pipe side of RenderQuad (console code).
    static void SubmitQuad(const Vector3* corners, const Vector2* uvs, bool textured, uint32_t rgba);

    Mesh* sphereMesh = nullptr;
};
