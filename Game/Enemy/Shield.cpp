/*
 * Shows glowing impacts on a shield by drawing one mesh again for each impact. The impacts live in
 * a pool of fixed size that Init creates: AddImpact claims a free slot, Update ages it and frees
 * it when its time is up, and Render draws the slots in use. activeImpacts must match the number
 * of active slots, since Render trusts it to skip all work when it is zero. The class owns the
 * mesh and can run without one, in which case impacts are still timed but nothing is drawn.
 */
#include "Game/Enemy/Shield.h"

#include "Game/Assets/AssetManager.h"
#include "Library/Debug/Debug.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannyScene.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/RenderStates.h"
#include "Library/Main/Cast.h"
#include "Library/Main/CastManager.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Matrix3.h"
#include "Library/Math/Matrix4.h"
#include "Library/Math/Random.h"

#include <cmath>

Shield::~Shield()
{
    // Does nothing after Exit, which leaves the pointer null.
    delete shield;
}

void Shield::Init()
{
    AssetManager& assets = AssetManager::Instance();
    // The pushed type applies while the mesh is created, and the pop must match it, or later
    // assets would be created under this type too.
    assets.PushAssetType(AssetManager::AT_GLOBAL);
    shield = assets.CreateGrannyModel(MESH_FILE, nullptr, GrannyScene::LOADFLAG_DEFAULT);
    assets.PopAssetType();
    if (shield == nullptr)
        Error("Shield: the mesh '%s' is missing; no shield is drawn\n", MESH_FILE);
    // Until this point the pool is empty, and AddImpact would find no slot.
    impacts.resize(MAX_IMPACTS);
    if (Cast* global = CastManager::Instance().GetCast(String("Global")))
        global->AddMember(this, "Shield", false, false);
    Reset();
}

void Shield::SetModel(GrannyModel* model)
{
    // Takes ownership of the model. Passing the current one again must not delete it, and null
    // just drops the old one.
    if (model != shield)
        delete shield;
    shield = model;
}

void Shield::Exit()
{
    if (Cast* global = CastManager::Instance().GetCast(String("Global")))
        global->RemoveMember(this);
    delete shield;
    shield = nullptr;
    // Swapping with an empty vector gives the memory back, whereas clear() would keep the
    // capacity.
    std::vector<ImpactData>().swap(impacts);
    activeImpacts = 0;
}

void Shield::Reset()
{
    for (ImpactData& impact : impacts)
        impact.isActive = false;
    activeImpacts = 0;
    if (shield != nullptr)
        shield->FreeVertexUnit();
}

void Shield::Update(float dt)
{
    for (ImpactData& impact : impacts)
    {
        if (!impact.isActive)
            continue;
        impact.progress += dt;
        // The limit itself still counts as alive: with a lifetime of 1 and steps of 0.25 the
        // impact ends on the fifth update, not the fourth.
        if (impact.progress > impact.maxProgress)
        {
            impact.isActive = false;
            --activeImpacts;
        }
    }
}

void Shield::AddImpact(const Vector3& position, const Vector3& normal, const Vector3& scale, float lifetime,
                       const Color& color)
{
    // The first free slot is taken. When all are busy the new impact is dropped, and running ones
    // are never cut short.
    for (ImpactData& impact : impacts)
    {
        if (impact.isActive)
            continue;
        impact.isActive = true;
        impact.position = position;
        // The normal is turned round, so the mesh looks into the surface that was hit.
        impact.direction = -normal;
        impact.scale = scale;
        impact.color = color;
        impact.progress = 0.0f;
        impact.maxProgress = lifetime;
        // A random texture offset, used by BuildTextureMatrix, so that impacts do not all look
        // alike.
        impact.rotation = Random::Unit();
        ++activeImpacts;
        return;
    }
}

// Expects a direction of unit length, as the 0.9 limit compares a cosine: it is passed within
// about 26 degrees of the Y axis.
Matrix4 Shield::BuildImpactMatrix(const Vector3& position, const Vector3& direction)
{
    // Along the Y axis the cross product would vanish: take X as up instead.
    Vector3 up = std::fabs(direction.DotProduct(Vector3::Y_AXIS)) > 0.9f ? Vector3::X_AXIS : Vector3::Y_AXIS;
    const Vector3 right = direction.UnitCrossProduct(up);
    // The second cross product makes up perpendicular to the direction; for a direction along Z it
    // gives Y again.
    up = right.UnitCrossProduct(direction);
    Matrix3 rotation;
    rotation.SetRightVector(right);
    rotation.SetUpVector(up);
    rotation.SetLookVector(direction);
    Matrix4 matrix = Matrix4::IDENTITY;
    matrix.SetRotation(rotation);
    matrix.SetTranslation(position.x, position.y, position.z);
    return matrix;
}

Matrix4 Shield::BuildTextureMatrix(const ImpactData& impact)
{
    // Runs from 0 to 1 over the lifetime, so at half time the texture has moved by half of
    // TEXTURE_SLIDE on both axes. A lifetime of zero gives 0 instead of a division by zero.
    const float p = impact.maxProgress > 0.0f ? impact.progress / impact.maxProgress : 0.0f;
    Matrix4 matrix = Matrix4::IDENTITY;
    matrix.SetTranslation(impact.rotation - TEXTURE_SLIDE * p, -TEXTURE_SLIDE * p, 0.0f);
    return matrix;
}

void Shield::Render()
{
    if (activeImpacts == 0)
        return;
    RenderStatesBuffer states;
    states.Set(RenderStates::ZTEST, 1);
    // Impacts test depth but do not write it, so overlapping ones do not hide each other.
    states.Set(RenderStates::ZWRITE, 0);
    states.Set(RenderStates::CULLING, 0);
    states.Set(RenderStates::COMBINER_COLOROP, int(RenderStates::COMBINEROP_MODULATE), 0);
    states.Set(RenderStates::COMBINER_COLORARG1, int(RenderStates::COMBINERARG_TEXTURE), 0);
    states.Set(RenderStates::COMBINER_COLORARG2, int(RenderStates::COMBINERARG_CONSTANT), 0);
    states.Set(RenderStates::COMBINER_ALPHAOP, int(RenderStates::COMBINEROP_MODULATE), 0);
    states.Set(RenderStates::COMBINER_ALPHAARG1, int(RenderStates::COMBINERARG_CONSTANT), 0);
    states.Set(RenderStates::COMBINER_ALPHAARG2, int(RenderStates::COMBINERARG_COLOR), 0);
    // Stage 1 passes the colour on unchanged and uses its texture only to scale the alpha; the
    // sliding matrix set below for stage 1 therefore moves the fade pattern, not the colour.
    states.Set(RenderStates::COMBINER_COLOROP, int(RenderStates::COMBINEROP_SELECTARG1), 1);
    states.Set(RenderStates::COMBINER_COLORARG1, int(RenderStates::COMBINERARG_CURRENT), 1);
    states.Set(RenderStates::COMBINER_ALPHAOP, int(RenderStates::COMBINEROP_MODULATE), 1);
    states.Set(RenderStates::COMBINER_ALPHAARG1, int(RenderStates::COMBINERARG_CURRENT), 1);
    states.Set(RenderStates::COMBINER_ALPHAARG2, int(RenderStates::COMBINERARG_TEXTURE), 1);
    states.Set(RenderStates::COMBINER_TRANSFORM, 1, 1);
    states.Set(RenderStates::COMBINER_TEXCOORDSOURCE, 1, 1);
    states.Set(RenderStates::COMBINER_COLOROP, int(RenderStates::COMBINEROP_DISABLE), 2);
    states.Set(RenderStates::COMBINER_ALPHAOP, int(RenderStates::COMBINEROP_DISABLE), 2);
    states.Set(RenderStates::ALPHA_BLENDING, 1);
    states.Set(RenderStates::SOURCE_BLEND, int(RenderStates::BLEND_SOURCEALPHA));
    // Adds to the picture in proportion to alpha, so overlaps grow brighter and the drawing order
    // of the slots does not matter.
    states.Set(RenderStates::DESTINATION_BLEND, int(RenderStates::BLEND_ONE));

    GraphicsManager& graphics = GraphicsManager::Instance();
    for (const ImpactData& impact : impacts)
    {
        if (!impact.isActive)
            continue;
        // The colour differs per impact, so it has its own buffer inside the loop while the shared
        // states stay set around it.
        RenderStatesBuffer constant;
        constant.Set(RenderStates::COMBINER_CONSTANT, impact.color, 0);
        graphics.SetTextureMatrix(BuildTextureMatrix(impact), 1);
        if (shield != nullptr)
        {
            shield->SetMatrix(BuildImpactMatrix(impact.position, impact.direction));
            shield->SetScale(impact.scale);
            shield->Render();
        }
        constant.Reset();
    }
    states.Reset();
}

void Shield::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("Shield", name);
    serializer->SectionEnd();
}

void Shield::SerializeSaveData(Serializer* serializer, const char* name)
{
    serializer->Section("Shield", name);
    serializer->SectionEnd();
    // Impacts are not part of the saved data, so loading clears those still running from before.
    if (serializer->IsReading())
        Reset();
}
