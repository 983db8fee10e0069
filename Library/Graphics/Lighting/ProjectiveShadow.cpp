/*
 * Builds a shadow map in a region of the frame buffer, copies it into this target's own texture
 * and later projects that texture onto receivers. The order is SetLightData, BeginCreate, drawing
 * the casters, EndCreate, then BeginRender, drawing the receivers and EndRender. Both halves use
 * the same view and projection matrices, so these must not change between creating the map and
 * rendering with it. One technique for drawing casters is shared by all maps and lives from
 * OneTimeInit to OneTimeExit.
 */
#include "Library/Graphics/Lighting/ProjectiveShadow.h"

#include "Library/Graphics/2d/Render2d.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/Texture.h"
#include "Library/Math/Math.h"
#include "Library/Math/Vector2.h"
#include "Library/Math/Vector3.h"
#include "Library/Platform/Platform.h"

#include <cmath>

ColorTechnique* ProjectiveShadow::shadowTechnique = nullptr;

void ProjectiveShadow::OneTimeInit()
{
    if (shadowTechnique == nullptr)
        shadowTechnique = new ColorTechnique(Color::WHITE, false, false);
}

void ProjectiveShadow::OneTimeExit()
{
    delete shadowTechnique;
    shadowTechnique = nullptr;
}

ProjectiveShadow::ProjectiveShadow(int width_, int height_) : width(width_), height(height_)
{
    BeginAllocGroup(ALLOCGROUP_SHADOWS);
    // The hint is nested inside the allocation group, so the two are closed in reverse order once
    // the storage has been created.
    PushHint(HEAPHINT_MEM2);
    Create(width, height, FORMAT_L8);
    PopHint();
    EndAllocGroup();
    texture = GetTexture();
    // Replaced before use.
    projMatrix.BuildPerspective(Math::PI / 4.0f, 1.0f, 1.0f, 100.0f, true);
    projectTechnique.Init(0, texture, Matrix4::IDENTITY);
}

ProjectiveShadow::~ProjectiveShadow()
{
    rs.Reset();
    // Maps come and go with their casters: the device storage goes with the
    // map, though the texture manager keeps its record of the texture.
    if (texture != nullptr && texture->handle != nullptr)
    {
        GraphicsManager::Instance().DestroyTexture(texture->handle);
        // The surviving texture record must not keep a handle to destroyed storage.
        texture->handle = nullptr;
    }
}

void ProjectiveShadow::SetLightData(const Vector3& position, const Vector3& direction)
{
    // A look-at matrix needs an up vector that is not parallel to the view direction. For a unit
    // direction, 0.99 is about 8 degrees from vertical: straight down gives |-1| = 1, so Z is used
    // instead of Y.
    const Vector3 up = std::fabs(Vector3::Y_AXIS.DotProduct(direction)) > 0.99f ? Vector3::Z_AXIS : Vector3::Y_AXIS;
    viewMatrix.BuildLookAt(position, position + direction, up);
}

// BeginCreate and EndCreate each ask for this, so the placement must stay the same between them or
// the wrong pixels are copied.
IRect ProjectiveShadow::Region() const
{
    return IRect(x, y, width, height);
}

void ProjectiveShadow::BeginCreate()
{
    GraphicsManager& graphics = GraphicsManager::Instance();
    const IRect region = Region();
    graphics.ColorRegion(region, Color::BLACK);
    graphics.SetViewPort(region);
    graphics.SetScissorRect(region);
    // Saves the caller's view and projection, which EndCreate pops; every BeginCreate therefore
    // needs its EndCreate.
    graphics.PushMatrix(MATRIXSTACK_VIEW);
    graphics.SetMatrix(viewMatrix, MATRIXSTACK_VIEW);
    graphics.PushMatrix(MATRIXSTACK_PROJECTION);
    graphics.SetMatrix(projMatrix, MATRIXSTACK_PROJECTION);
    if (shadowTechnique != nullptr)
        shadowTechnique->Begin(&rs);
}

void ProjectiveShadow::EndCreate(unsigned samples, float blurFactor)
{
    GraphicsManager& graphics = GraphicsManager::Instance();
    if (shadowTechnique != nullptr)
        shadowTechnique->End();
    rs.Reset();
    const RenderTarget* frame = graphics.GetFramebufferRenderTarget();
    // The whole frame buffer is restored, not the viewport that was set before BeginCreate, so a
    // caller using a smaller one must set it again.
    const IRect full(frame->x, frame->y, frame->GetWidth(), frame->GetHeight());
    graphics.SetViewPort(full);
    graphics.SetScissorRect(full);
    const IRect region = Region();
    // Copying also clears the region's colour and depth, leaving black behind for the blur passes
    // or whatever is drawn next.
    graphics.CopyToRenderTarget(this, region, Vector2::ZERO, true, true, Color::BLACK);
    // With 0 or 1 samples the map stays unblurred. Otherwise there are two passes, and the copy
    // between them puts the first result into the texture so that the second builds on it.
    if (samples >= 2)
    {
        Render2d& render2d = Render2d::Instance();
        const unsigned w = static_cast<unsigned>(width);
        const unsigned h = static_cast<unsigned>(height);
        render2d.Begin(true);
        render2d.Blur(texture, w, h, true, samples, blurFactor, BLUR_BASE, BLUR_FALLOFF);
        graphics.CopyToRenderTarget(this, region, Vector2::ZERO, true, true, Color::BLACK);
        render2d.Blur(texture, w, h, false, samples, blurFactor, BLUR_BASE, BLUR_FALLOFF);
        render2d.End();
        graphics.CopyToRenderTarget(this, region, Vector2::ZERO, true, true, Color::BLACK);
    }
    graphics.PopMatrix(MATRIXSTACK_VIEW);
    graphics.PopMatrix(MATRIXSTACK_PROJECTION);
}

void ProjectiveShadow::BeginRender(int stage)
{
    projectTechnique.SetTextureStage(stage, texture, false);
    // The view applies first, then the projection, the same transform the casters were drawn with,
    // so the map lines up with them.
    projectTechnique.SetViewProjection(viewMatrix * projMatrix);
    projectTechnique.Begin(&rs);
    projectTechnique.PreRender(&rs);
}

void ProjectiveShadow::EndRender()
{
    // Undoes BeginRender in reverse: PostRender answers PreRender, then End answers Begin.
    projectTechnique.PostRender();
    projectTechnique.End();
    rs.Reset();
}
