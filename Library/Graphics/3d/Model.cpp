/*
 * Places and draws a set of owned meshes and carries attached child models along. Position and
 * rotation live in one matrix while scale is held apart, so Render and the attachment update each
 * apply scale separately. Update only moves the children; Render draws only this model's meshes,
 * so children must be drawn by other code. Disabling the model stops both.
 */
#include "Library/Graphics/3d/Model.h"

#include "Library/Graphics/3d/Mesh.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Matrix3.h"

Model::Model(GrannyModelTemplate* modelTemplate_) : modelTemplate(modelTemplate_) {}

Model::~Model()
{
    ClearMeshes();
    // Only the attachment records are deleted; the child models belong to whoever attached them.
    for (AttachedModel* attached : attachedModels)
        delete attached;
    attachedModels.clear();
}

void Model::Update(float deltaTime)
{
    if (enabled)
        UpdateAttachedModels(deltaTime);
}

void Model::UpdateAttachedModels(float)
{
    for (AttachedModel* attached : attachedModels)
    {
        if (attached == nullptr || attached->model == nullptr || !attached->model->IsEnabled())
            continue;
        Matrix4 m;
        // The combined matrix is split into position and rotation, as those are what the child's
        // setters take.
        CalculateMatrix(*attached, m);
        attached->model->SetPosition(m.GetTranslation());
        attached->model->SetRotation(Quaternion(m.GetRotation()));
        // This replaces the child's own scale with the parent's on every update.
        attached->model->SetScale(scale);
    }
}

void Model::CalculateMatrix(const AttachedModel& attached, Matrix4& out) const
{
    // Scale is left out, so offsets are not stretched by it. With pure translations, a model at
    // (10, 0, 0), bone (0, 2, 0) and offset (0, 0, 1) put the child at (10, 2, 1).
    out = matrix * attached.boneMatrix * attached.offset;
}

void Model::Render()
{
    Render(nullptr);
}

void Model::Render(Technique* technique)
{
    // Leaving before the push keeps the world stack balanced; each push below needs its pop.
    if (!enabled)
        return;
    GraphicsManager& graphics = GraphicsManager::Instance();
    graphics.PushMatrix(MATRIXSTACK_WORLD);
    graphics.MultMatrix(matrix, MATRIXSTACK_WORLD);
    graphics.MultMatrix(Matrix4::CreateScale(scale), MATRIXSTACK_WORLD);
    for (MeshBinding& binding : meshes)
    {
        // The binding's flag is separate from the mesh's own isVisible, and a mesh is drawn only
        // when both are set.
        if (binding.visible && binding.mesh != nullptr)
            binding.mesh->Render(technique);
    }
    graphics.PopMatrix(MATRIXSTACK_WORLD);
}

void Model::SetPosition(const Vector3& position)
{
    matrix.SetTranslation(position.x, position.y, position.z);
}

Vector3 Model::GetPosition() const
{
    return matrix.GetTranslation();
}

void Model::SetRotation(const Quaternion& rotation)
{
    matrix.SetRotation(rotation);
}

Quaternion Model::GetRotation() const
{
    return Quaternion(matrix.GetRotation());
}

void Model::Serialize(Serializer* serializer, const char*)
{
    serializer->Update("Matrix", &matrix);
}

Mesh* Model::GetMesh(int index) const
{
    return index >= 0 && index < GetMeshCount() ? meshes[static_cast<size_t>(index)].mesh : nullptr;
}

Model::MeshBinding* Model::GetMeshBinding(int index)
{
    return index >= 0 && index < GetMeshCount() ? &meshes[static_cast<size_t>(index)] : nullptr;
}

void Model::SetMeshVisible(int index, bool visible)
{
    if (MeshBinding* binding = GetMeshBinding(index))
        binding->visible = visible;
}

bool Model::IsMeshVisible(int index) const
{
    // An index out of range counts as not visible, just as SetMeshVisible ignores one.
    return index >= 0 && index < GetMeshCount() && meshes[static_cast<size_t>(index)].visible;
}

void Model::ClearMeshes()
{
    for (MeshBinding& binding : meshes)
    {
        // Pointers obtained earlier from GetMesh or GetMeshBinding are dead after this. Bindings
        // without a bone matrix hold null, which delete accepts.
        delete binding.mesh;
        delete binding.matrix;
    }
    meshes.clear();
}
