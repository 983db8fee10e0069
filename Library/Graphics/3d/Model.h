#pragma once
// A drawable model: meshes bound to it (each possibly following a bone),
// models attached to its bones, its placement and scale. Least form until
// the rendering core is built: the members animated models read and write;
// Update poses the model for the given time step.

#include "Library/Math/Matrix4.h"
#include "Library/Math/Vector3.h"

#include <vector>

class Mesh;

class Model
{
public:
    struct MeshBinding
    {
        Mesh* mesh = nullptr;
        bool rigidBinding = false; // follows one bone instead of being skinned
        bool visible = true;
        int boneIndex = -1;
        Matrix4* matrix = nullptr; // the bone's matrix, owned, for rigid bindings
    };
    struct AttachedModel
    {
        Model* model = nullptr;
        int boneIndex = -1;
        Matrix4 offset;
        Matrix4 boneMatrix;
    };

    Model() = default;
    virtual ~Model() = default;
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    virtual void Update(float deltaTime);

    bool IsEnabled() const { return enabled; }
    void SetEnabled(bool on) { enabled = on; }

    bool enabled = true;
    std::vector<MeshBinding> meshes;
    std::vector<AttachedModel> attachedModels;
    Matrix4 matrix;
    Vector3 scale = Vector3::ONE;
};
