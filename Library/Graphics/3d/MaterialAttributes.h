#pragma once
// The render attributes of a material of a streamed mesh, bound by name.
// Least form until the rendering core is built.

#include "Library/Graphics/3d/BaseAttributes.h"

#include <set>

class BaseMaterial;
class Mesh;
class Texture;

class MaterialAttributes : public BaseAttributes
{
public:
    MaterialAttributes();
    ~MaterialAttributes() override;

    const char* GetClassName() const override { return "MaterialAttributes"; }
    void SetMaterial(BaseMaterial* material_) { material = material_; }
    void SetMesh(Mesh* mesh_) { mesh = mesh_; }
    BaseMaterial* GetMaterial() const { return material; }
    Mesh* GetMesh() const { return mesh; }
    // The textures of the bound material.
    void GetTextures(std::set<Texture*>& textures) const;

private:
    BaseMaterial* material = nullptr;
    Mesh* mesh = nullptr;
};
