#pragma once
// A transformable set of meshes made from a model template, with child
// models attached to it. The animated model derives from it and fills the
// mesh bindings.

#include "Library/Math/Matrix4.h"
#include "Library/Math/Quaternion.h"
#include "Library/Math/Vector3.h"

#include <vector>

class GrannyModelTemplate;
class Mesh;
class Serializer;
class Technique;

class Model
{
public:
    struct MeshBinding
    {
        Mesh* mesh = nullptr;      // owned
        bool rigidBinding = false; // follows one bone instead of being skinned
        bool visible = true;
        int boneIndex = -1;
        Matrix4* matrix = nullptr; // the bone's matrix, owned, for rigid bindings
    };
    // A child model on a bone. The record does not own the child: whoever
    // attached it keeps it.
    class AttachedModel
    {
    public:
        AttachedModel() = default;
        virtual ~AttachedModel() = default;
        AttachedModel(const AttachedModel&) = delete;
        AttachedModel& operator=(const AttachedModel&) = delete;

        Model* model = nullptr;
        int boneIndex = -1;
        Matrix4 offset;
        Matrix4 boneMatrix;
    };

    explicit Model(GrannyModelTemplate* modelTemplate = nullptr);
    // Deletes the meshes, then the attached records.
    virtual ~Model();
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    // When enabled, places the enabled children (their own Update is not called).
    virtual void Update(float deltaTime);
    virtual void Render();
    // When enabled: world stack x matrix x scale, every visible binding's mesh.
    virtual void Render(Technique* technique);
    virtual void SetPosition(const Vector3& position);
    virtual Vector3 GetPosition() const;
    virtual void SetRotation(const Quaternion& rotation);
    virtual Quaternion GetRotation() const;
    virtual void SetMatrix(const Matrix4& m) { matrix = m; }
    virtual const Matrix4& GetMatrix() const { return matrix; }
    virtual Vector3 GetScale() const { return scale; }
    virtual void SetScale(const Vector3& s) { scale = s; }
    // The key "Matrix", whatever the name.
    virtual void Serialize(Serializer* serializer, const char* name);
    // out = matrix x boneMatrix x offset.
    virtual void CalculateMatrix(const AttachedModel& attached, Matrix4& out) const;

    void UpdateAttachedModels(float deltaTime);
    Mesh* GetMesh(int index) const;
    MeshBinding* GetMeshBinding(int index);
    int GetMeshCount() const { return static_cast<int>(meshes.size()); }
    void SetMeshVisible(int index, bool visible);
    bool IsMeshVisible(int index) const;
    bool IsEnabled() const { return enabled; }
    void SetEnabled(bool on) { enabled = on; }
    GrannyModelTemplate* GetModelTemplate() const { return modelTemplate; }
    // Deletes every binding's mesh and matrix and empties the list.
    void ClearMeshes();

    bool enabled = true;
    std::vector<MeshBinding> meshes;
    std::vector<AttachedModel*> attachedModels; // owned records
    GrannyModelTemplate* modelTemplate;         // not owned
    Matrix4 matrix = Matrix4::IDENTITY;
    Vector3 scale = Vector3::ONE;
};
