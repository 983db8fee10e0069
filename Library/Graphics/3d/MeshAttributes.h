#pragma once
// The render attributes of one mesh of a model, named
// "<model name>|<mesh name>"; they find the model's attributes by the part
// before the last "|".

#include "Library/Graphics/3d/BaseAttributes.h"
#include "Library/Math/AABB.h"

class Mesh;
class ModelAttributes;

class MeshAttributes : public BaseAttributes
{
public:
    MeshAttributes() = default;
    // Unregisters from its manager.
    ~MeshAttributes() override;

    const char* GetClassName() const override { return "MeshAttributes"; }
    void Serialize(Serializer* serializer, const char* name) override;
    float GetDistanceToPointSqr(const Vector3& point) const override;

    // With a mesh: takes its box and gives the mesh the box's sphere.
    void SetMesh(Mesh* mesh);
    Mesh* GetMesh() const { return mesh; }
    // The name up to its last "|", empty without one.
    String CalcModelAttrName() const;
    // Links the model's attributes by name once.
    void UpdateModelAttributes();

    int visibilityFlag = VF_VISIBLE_ALWAYS;
    AABB boundingBox;
    Vector3 boundingBoxCenter = Vector3::ZERO;
    // The owning model's attributes, or null.
    ModelAttributes* modelAttributes = nullptr;

private:
    Mesh* mesh = nullptr;
};
