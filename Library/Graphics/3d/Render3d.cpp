/*
 * Draws plain coloured spheres and quads in world space. The spheres share one mesh of radius 1
 * that Init builds and Exit or the destructor deletes, so Init has to run before Render shows
 * anything. Quads need no mesh and go straight to SubmitQuad. Both routes push the world matrix,
 * collect their state changes in a RenderStatesBuffer and undo the two before they return.
 */
#include "Library/Graphics/3d/Render3d.h"

#include "Library/Graphics/3d/Mesh.h"
#include "Library/Graphics/3d/MeshGenerator.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Math/Sphere.h"
#include "Library/Platform/Platform.h"

Render3d::~Render3d()
{
    delete sphereMesh;
}

void Render3d::Init()
{
    BeginAllocGroup(ALLOCGROUP_RENDER3D);
    // Deleting the old sphere lets Init run again without a leak; on the first call the pointer is
    // null and delete does nothing.
    delete sphereMesh;
    sphereMesh = MeshGenerator::Instance().CreateSphere(1.0f, 6, 6, Color::WHITE);
    EndAllocGroup();
}

void Render3d::Exit()
{
    delete sphereMesh;
    // The null makes Render return early and keeps the destructor from deleting the mesh a second
    // time.
    sphereMesh = nullptr;
}

void Render3d::SetStates(const Color& color, RenderStatesBuffer& buffer)
{
    buffer.Set(RenderStates::TEXTURE, static_cast<Texture*>(nullptr), 0);
    buffer.Set(RenderStates::TEXTURE, static_cast<Texture*>(nullptr), 1);
    buffer.Set(RenderStates::COMBINER_COLOROP, static_cast<int>(RenderStates::COMBINEROP_SELECTARG1), 0);
    buffer.Set(RenderStates::COMBINER_COLORARG1, static_cast<int>(RenderStates::COMBINERARG_CONSTANT), 0);
    buffer.Set(RenderStates::COMBINER_CONSTANT, color, 0);
    buffer.Set(RenderStates::COMBINER_ALPHAOP, static_cast<int>(RenderStates::COMBINEROP_SELECTARG1), 0);
    buffer.Set(RenderStates::COMBINER_ALPHAARG1, static_cast<int>(RenderStates::COMBINERARG_CONSTANT), 0);
    buffer.Set(RenderStates::COMBINER_COLOROP, static_cast<int>(RenderStates::COMBINEROP_DISABLE), 1);
    buffer.Set(RenderStates::COMBINER_ALPHAOP, static_cast<int>(RenderStates::COMBINEROP_DISABLE), 1);
    // Opacity is judged in byte steps: alpha 1.0 gives 255 and leaves blending alone, alpha 0.99
    // gives 252 and turns it on.
    if (static_cast<int>(255.0f * color.alpha) != 255)
    {
        buffer.Set(RenderStates::ALPHA_BLENDING, 1, 0);
        buffer.Set(RenderStates::SOURCE_BLEND, static_cast<int>(RenderStates::BLEND_SOURCEALPHA), 0);
        buffer.Set(RenderStates::DESTINATION_BLEND, static_cast<int>(RenderStates::BLEND_INVSOURCEALPHA), 0);
    }
}

void Render3d::Render(const Sphere& sphere, const Color& color)
{
    if (sphereMesh == nullptr)
        return;
    GraphicsManager& graphics = GraphicsManager::Instance();
    graphics.PushMatrix(MATRIXSTACK_WORLD);
    Matrix4 m = Matrix4::CreateScale(sphere.radius, sphere.radius, sphere.radius);
    // The translation is written into the finished scale matrix, so the position itself is not
    // scaled.
    m.SetTranslation(sphere.position.x, sphere.position.y, sphere.position.z);
    graphics.SetMatrix(m, MATRIXSTACK_WORLD);
    RenderStatesBuffer buffer;
    SetStates(color, buffer);
    sphereMesh->Render(nullptr);
    buffer.Reset();
    graphics.PopMatrix(MATRIXSTACK_WORLD);
}

void Render3d::RenderQuad(const Vector3* corners, const Vector2* uvs, Texture* texture, const Color& color,
                          bool zTest, bool zWrite)
{
    if (corners == nullptr)
        return;
    GraphicsManager& graphics = GraphicsManager::Instance();
    graphics.PushMatrix(MATRIXSTACK_WORLD);
    graphics.ApplyMatrices();
    const uint32_t rgba = MeshGenerator::ColorBytes(color);
    // Each change remembers the old value; Reset restores them newest first.
    RenderStatesBuffer states;
    states.Set(RenderStates::TEXTURE, texture, 0);
    states.Set(RenderStates::ZWRITE, zWrite ? 1 : 0);
    states.Set(RenderStates::ZTEST, zTest ? 1 : 0);
    states.Set(RenderStates::CULLING, 0);
    // Only the switch is set here; the blend factors stay as the caller left them.
    states.Set(RenderStates::ALPHA_BLENDING, 1);
    graphics.ApplyMatrices();
    // SubmitQuad sends the corners without going through a Mesh, so matrices and pending states
    // have to be applied before it runs.
    graphics.FlushRenderStates();
    SubmitQuad(corners, uvs, texture != nullptr, rgba);
    graphics.PopMatrix(MATRIXSTACK_WORLD);
    states.Reset();
}
