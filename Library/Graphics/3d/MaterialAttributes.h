#pragma once
// The render attributes of one material inside a mesh, found by the name
// "<mesh attributes name>|<material name>".

#include "Library/Graphics/3d/BaseAttributes.h"
#include "Library/Math/AABB.h"

#include <set>

class BaseMaterial;
class Mesh;
class Texture;

class MaterialAttributes : public BaseAttributes
{
public:
    MaterialAttributes() = default;
    // Unregisters from its manager.
    ~MaterialAttributes() override;

    const char* GetClassName() const override { return "MaterialAttributes"; }
    void Serialize(Serializer* serializer, const char* name) override;
    float GetDistanceToPointSqr(const Vector3& point) const override;

    // Each recomputes the batch index.
    void SetMaterial(BaseMaterial* material);
    void SetMesh(Mesh* mesh);
    BaseMaterial* GetMaterial() const { return material; }
    Mesh* GetMesh() const { return mesh; }
    int GetBatchIndex() const { return batchIndex; }
    // The textures of the bound material.
    void GetTextures(std::set<Texture*>& textures) const;

    AABB boundingBox;
    Vector3 boundingBoxCenter = Vector3::ZERO;

private:
    // The first batch of the mesh drawn with the material, -1 when none.
    void UpdateBatchIndex();

    BaseMaterial* material = nullptr;
    Mesh* mesh = nullptr;
    int batchIndex = -1;
};
