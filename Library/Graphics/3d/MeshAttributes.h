#pragma once
// The render attributes of one streamed mesh, bound to the mesh by name.
// Least form until the rendering core is built.

#include "Library/Graphics/3d/BaseAttributes.h"

class Mesh;
class ModelAttributes;

class MeshAttributes : public BaseAttributes
{
public:
    MeshAttributes();
    ~MeshAttributes() override;

    const char* GetClassName() const override { return "MeshAttributes"; }
    void SetMesh(Mesh* mesh_) { mesh = mesh_; }
    Mesh* GetMesh() const { return mesh; }

    // The model attribute that owns this one, or null.
    ModelAttributes* modelAttributes = nullptr;

private:
    Mesh* mesh = nullptr;
};
