/*
 * Shows a 3D model, with an optional second one, inside a menu rectangle. A model loaded by file
 * name belongs to the item, while one passed in as a pointer stays the caller's; a non-empty name
 * is the mark of ownership, so name and pointer have to change together. For drawing, RenderModel
 * clears the rectangle's depth, scales the first model by its bounding sphere, lets it sway over
 * time and renders both models under one shared matrix. Every state, matrix and 2D pass it opens
 * is closed again before it returns.
 */
#include "Library/Menu/Items/MenuModel.h"

#include "Library/Graphics/2d/Align2d.h"
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Graphics/3d/Mesh.h"
#include "Library/Graphics/3d/PropAttributes.h"
#include "Library/Graphics/Granny/AssetLoader.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannyScene.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/Lighting/Light.h"
#include "Library/Graphics/RenderStates.h"
#include "Library/Graphics/RenderTarget.h"
#include "Library/Graphics/Technique.h"
#include "Library/Graphics/Texture.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/AABB.h"
#include "Library/Math/Matrix4.h"
#include "Library/Math/Sphere.h"
#include "Library/Menu/MenuTraversalState.h"
#include "Library/Util/TimeInfo.h"

#include <algorithm>
#include <cmath>

namespace MenuModelFit
{
const FactoryRegister<MenuItem, MenuModel> registerMenuModel("MenuModel");
const FactoryRegister<Object, MenuModel> registerMenuModelObject("MenuModel");

// The mesh box starts as a speck around the origin.
constexpr float EMPTY_BOX_HALF = 1e-06f;
constexpr float DIAGONAL_MARGIN = 1.2f;
constexpr float PROJECTION_DEPTH = 1000.0f;
} // namespace MenuModelFit

MenuModel::MenuModel() : propAttributes(new PropAttributes())
{
    PropAttributes::ConfigureLitProps(*propAttributes, true);
}

MenuModel::~MenuModel()
{
    // Passing null gives back the reference held on the second model's texture.
    SetSecondModelTexture(nullptr);
    ClearFirstModel();
    ClearSecondModel();
    delete propAttributes;
}

void MenuModel::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("MenuModel", name);
    serializer->Hint("ModelFile", "filename");
    serializer->Update("ModelFile", modelName);
    serializer->Hint("SecondModelFile", "filename");
    serializer->Update("SecondModelFile", secondModelName);
    serializer->Update("BaseRotation", &baseRotation);
    MenuItem::Serialize(serializer, name);
    serializer->SectionEnd();
}

GrannyModel* MenuModel::LoadModel(const char* name)
{
    AssetLoader* loader = AssetLoader::Get();
    // No name, an empty name and a missing loader all end in null, which the drawing code accepts
    // as having no model.
    if (name == nullptr || name[0] == '\0' || loader == nullptr)
        return nullptr;
    GrannyModel* loaded = loader->CreateGrannyModel(name, nullptr, GrannyScene::LOADFLAG_DEFAULT);
    if (loaded != nullptr)
        Measure(loaded);
    return loaded;
}

// The mesh boxes are taken in the rest pose: a model that no animation has
// posed yet would otherwise be fitted by a pose it never had.
void MenuModel::Measure(GrannyModel* measured)
{
    // The box always includes the origin: a single mesh from 4 to 6 on x gives a box from about 0
    // to 6, with its centre at 3. A model without meshes keeps the speck, so its size is tiny but
    // not zero.
    AABB box(Vector3(-MenuModelFit::EMPTY_BOX_HALF, -MenuModelFit::EMPTY_BOX_HALF, -MenuModelFit::EMPTY_BOX_HALF),
             Vector3(MenuModelFit::EMPTY_BOX_HALF, MenuModelFit::EMPTY_BOX_HALF, MenuModelFit::EMPTY_BOX_HALF));
    for (int i = 0; i < measured->GetMeshCount(); ++i)
        if (Mesh* mesh = measured->GetMesh(i))
        {
            mesh->ComputeBoundingVolumes();
            box.AddAABB(mesh->GetAABoundingBox());
        }
    offsetPosition = (box.minVertex + box.maxVertex) * 0.5f;
    const Vector3 extent = box.GetDimension();
    // Despite the name this is the longest side plus a margin: a box of 2 by 1 by 4 gives 4 * 1.2
    // = 4.8.
    maxDiagonal = MenuModelFit::DIAGONAL_MARGIN * std::max({extent.x, extent.y, extent.z});
}

void MenuModel::SetModel(const char* name)
{
    // Must run before the name changes, because the old name decides whether the old model is
    // deleted.
    ClearFirstModel();
    modelName = name != nullptr ? String(name) : String();
    model = LoadModel(name);
}

void MenuModel::SetFirstModel(GrannyModel* newModel)
{
    // Leaves the name empty, which marks the new model as the caller's: it will be let go but not
    // deleted.
    ClearFirstModel();
    model = newModel;
    if (model != nullptr)
        Measure(model);
}

void MenuModel::SetSecondModel(GrannyModel* newModel)
{
    ClearSecondModel();
    // Not measured, since the second model is drawn with the placement worked out for the first.
    secondModel = newModel;
}

void MenuModel::ClearFirstModel()
{
    // A named model whose load failed is null here, and deleting null does nothing.
    if (!modelName.IsEmpty())
    {
        delete model;
        modelName = String();
    }
    model = nullptr;
}

void MenuModel::ClearSecondModel()
{
    if (!secondModelName.IsEmpty())
    {
        delete secondModel;
        secondModelName = String();
    }
    secondModel = nullptr;
}

void MenuModel::SetSecondModelTexture(Texture* texture)
{
    // Added before the old reference is removed, so that setting the same texture again cannot
    // free it.
    if (texture != nullptr)
        texture->AddReference();
    if (secondModelTexture != nullptr)
        secondModelTexture->RemoveReference();
    secondModelTexture = texture;
}

void MenuModel::ClearVertexBuffers()
{
    if (model != nullptr)
        model->FreeVertexUnit();
    if (secondModel != nullptr)
        secondModel->FreeVertexUnit();
}

void MenuModel::LoadAssets()
{
    // Models loaded before go; a caller's are only let go (the caller frees them).
    if (!modelName.IsEmpty())
        delete model;
    if (!secondModelName.IsEmpty())
        delete secondModel;
    model = LoadModel(modelName.c_str());
    secondModel = LoadModel(secondModelName.c_str());
    MenuItem::LoadAssets();
}

void MenuModel::UnloadAssets()
{
    MenuItem::UnloadAssets();
    // The name is kept, unlike in ClearFirstModel, so a later LoadAssets can load the model again.
    if (!modelName.IsEmpty())
        delete model;
    model = nullptr;
    if (!secondModelName.IsEmpty())
    {
        delete secondModel;
        secondModel = nullptr;
    }
}

void MenuModel::DoUpdate(MenuTraversalState* state)
{
    rotationFactor += state->deltaTime;
}

void MenuModel::DoRender(MenuTraversalState* state)
{
    // The tint only decides whether to draw: a half faded item still shows its model at full
    // strength, as the value is not passed on. A fully faded one skips the depth clear too.
    if (state->Tint(Color::WHITE).alpha <= 0.0f)
        return;
    RenderModel(&state->menuRectStack, alignedRect.rect, model, secondModel, secondModelTexture, propAttributes,
                baseOffset, baseRotation, baseScale, irradianceColor);
}

void MenuModel::RenderModel(MenuRectStack* rectStack, const FRect& rect, GrannyModel* first, GrannyModel* second,
                            Texture* secondTexture, PropAttributes* attributes, const Vector3& offset,
                            const Quaternion& rotation, const Vector3& scale, const Color& irradiance)
{
    using R = RenderStates;
    // Pixel space for the clear and the model, also when called outside a 2D pass.
    Render2d& render2d = Render2d::Instance();
    // Each return below needs its own End to match this Begin.
    render2d.Begin(true);

    Vector2 corners[4];
    rectStack->Transform(rect, corners);
    Align2d::CorrectRatio(corners, 4);
    // Corners 0 and 2 are opposite ones, so their difference gives the width and height on screen.
    const FRect screen(corners[0].x, corners[0].y, corners[2].x - corners[0].x, corners[2].y - corners[0].y);
    const Vector3 centre(screen.x + screen.width * 0.5f, screen.y + screen.height * 0.5f, MODEL_DEPTH);
    // Screen pixels per menu unit on each axis. An empty rectangle gives 0 instead of a division
    // by zero.
    const float ax = rect.width != 0.0f ? screen.width / rect.width : 0.0f;
    const float ay = rect.height != 0.0f ? screen.height / rect.height : 0.0f;

    // What the 3D scene left in the rectangle's depth must not hide the model.
    RenderStatesBuffer clear;
    clear.Set(R::COLOR_WRITE, 0);
    clear.Set(R::ALPHA_BLENDING, 0);
    clear.Set(R::ZTEST, 1);
    clear.Set(R::ZWRITE, 1);
    // Depth is written only while the depth test is on, so the test stays enabled and lets every
    // pixel pass. With colour writes off the quad itself is not seen.
    clear.Set(R::ZCOMPARE, static_cast<int>(R::COMPARE_ALWAYS));
    render2d.RenderQuad(screen, nullptr, Color::WHITE, nullptr, CLEAR_DEPTH, false);
    clear.Reset();

    // Checked after the clear, so the rectangle's depth is reset even when there is no model to
    // draw.
    if (first == nullptr)
    {
        render2d.End();
        return;
    }
    first->ComputeBoundingSphere();
    const Sphere sphere = first->GetBoundingSphere();
    // A sphere without size cannot be fitted.
    if (!(sphere.radius > 0.0f) || ay == 0.0f)
    {
        render2d.End();
        return;
    }
    // Brings the sphere's diameter to 1: a radius of 2 gives 0.25, and 4 * 0.25 = 1. The check
    // above also turns away a radius that is not a number, and an ay of 0, which is a divisor
    // further down.
    const float fit = 0.5f / sphere.radius;

    // The zeros stand when no callback is set; both sway angles are then 0 and only the given
    // rotation turns the model.
    float xSpeed = 0.0f, xAmplitude = 0.0f, ySpeed = 0.0f, yAmplitude = 0.0f;
    if (readHoveringConfig != nullptr)
        readHoveringConfig(xSpeed, xAmplitude, ySpeed, yAmplitude);
    const float t = TimeInfo::Instance().systemTotalTime;
    // Puts the sphere's centre at the origin, so that the model turns about its middle. The offset
    // is applied before the turn and therefore swings round with it.
    const Matrix4 move = Matrix4::CreateTranslation(offset - sphere.position);
    const Matrix4 turn = Matrix4(Vector3::ZERO, rotation) * Matrix4::CreateRotationX(xAmplitude * std::sin(t * xSpeed)) *
                         Matrix4::CreateRotationY(yAmplitude * std::sin(t * ySpeed));
    const Matrix4 size = Matrix4::CreateScale(scale * fit);
    // Stretches the unit sized model to the rectangle's height, and y is negated because screen
    // rows count downwards. A 100 by 50 rectangle shown at 200 by 200 has ax = 2 and ay = 4, so x
    // is scaled by 200 * 2 / 4 = 100 and y by -200, keeping the distortion of the menu.
    Matrix4 place = Matrix4::CreateScale(screen.height * ax / ay, -screen.height, 1.0f);
    place.SetTranslation(centre.x, centre.y, centre.z);

    GraphicsManager& graphics = GraphicsManager::Instance();
    const RenderTarget* target = graphics.GetRenderTarget();
    // Without a bound target the drawing goes to the framebuffer, so its size is the one to use.
    if (target == nullptr)
        target = graphics.GetFramebufferRenderTarget();
    graphics.PushMatrix(MATRIXSTACK_WORLD);
    // The order matters: centre, turn, shrink to unit size, and only then stretch and move to the
    // screen. Stretching before the turn would skew a rotated model.
    graphics.SetMatrix(move * turn * size * place, MATRIXSTACK_WORLD);
    Matrix4 projection;
    // The projection spans the target's own size, so one unit is one pixel and the screen position
    // above can be used as it is.
    projection.BuildOrthogonal(static_cast<float>(target->GetWidth()), static_cast<float>(target->GetHeight()), 0.0f,
                               MenuModelFit::PROJECTION_DEPTH);
    graphics.PushMatrix(MATRIXSTACK_PROJECTION);
    graphics.SetMatrix(projection, MATRIXSTACK_PROJECTION);
    graphics.ApplyMatrices();

    // The model's own matrix and scale are neutralised, since the world matrix already holds the
    // whole placement.
    first->SetMatrix(Matrix4::IDENTITY);
    first->SetScale(Vector3(1.0f, 1.0f, 1.0f));
    // Without a technique nothing is drawn, but the matrices are still popped below.
    Technique* technique = attributes != nullptr ? attributes->PrepareTechnique(&irradiance, nullptr) : nullptr;
    if (technique != nullptr)
    {
        RenderStatesBuffer depth;
        depth.Set(R::ZTEST, 1);
        depth.Set(R::ZWRITE, 1);
        if (Light* light = technique->GetLight())
        {
            // Ambient gets half the irradiance and diffuse all of it: a red of 0.8 gives 0.4 and
            // 0.8, so sides turned from the light stay visible.
            light->SetAmbient(Color(irradiance.red * 0.5f, irradiance.green * 0.5f, irradiance.blue * 0.5f,
                                    irradiance.alpha));
            light->SetDiffuse(irradiance);
            Vector3 direction(1.0f, 1.0f, 1.0f);
            // Gives a direction of length 1, about 0.577 on each axis.
            direction.Normalize();
            light->direction = direction;
        }
        PropAttributes::RenderModel(first, technique, false);
        if (second != nullptr)
        {
            // Neutralised like the first, so that both models share one space and stay aligned.
            second->SetMatrix(Matrix4::IDENTITY);
            second->SetScale(Vector3(1.0f, 1.0f, 1.0f));
            if (secondTexture != nullptr)
            {
                // Locked, so that the model's own materials cannot put theirs.
                RenderStatesBuffer texture;
                texture.Set(R::TEXTURE, secondTexture, 0);
                // Locked after our own texture is set and unlocked before the reset, so that
                // neither of these changes meets the lock.
                RenderStatesCache::Lock(R::TEXTURE, 0);
                PropAttributes::RenderModel(second, technique, false);
                RenderStatesCache::Unlock(R::TEXTURE, 0);
                texture.Reset();
            }
            else
                PropAttributes::RenderModel(second, technique, false);
        }
        depth.Reset();
    }
    // Both stacks go back to the caller's matrices, and the apply after them makes those current
    // before the 2D pass ends.
    graphics.PopMatrix(MATRIXSTACK_WORLD);
    graphics.PopMatrix(MATRIXSTACK_PROJECTION);
    graphics.ApplyMatrices();
    render2d.End();
}
