#pragma once
// One kit mesh of a loaded file: its vertex layout, triangle groups, bone
// bindings and default material set, shared by the meshes made from it.
// Least form until the graphics device is built: the index stream, the
// display-list batches, the shared vertex unit and the static meshes come
// with it.

#include "Library/Base/Uncopyable.h"
#include "Library/Graphics/3d/AttributeDescription.h"
#include "Library/Graphics/3d/VertexDescriptor.h"
#include "Library/Graphics/Granny/GrannyMaterial.h"
#include "Library/Math/Vector3.h"

struct granny_mesh;
class GrannyMesh;
class GrannyMaterialSet;
class Material;

class GrannyMeshTemplate : public Uncopyable
{
public:
    explicit GrannyMeshTemplate(granny_mesh* mesh);
    ~GrannyMeshTemplate() override;

    // A mesh of this template with the set (the default set when null).
    GrannyMesh* CreateGrannyMesh(const GrannyMaterialSet* materialSet);
    // One material per triangle group: the kit material bound at the group's index.
    GrannyMaterialSet* CreateMaterialSet(const char* texturePath, bool ignoreTextures,
                                         TextureNameDelegate* nameDelegate) const;
    // An engine material named after material `index` of the set (the
    // default set when null) with its maps' textures in map order; null
    // when the set has no such material. The caller owns it.
    Material* CreateMaterial(unsigned index, const GrannyMaterialSet* materialSet) const;
    void SetDefaultMaterialSet(GrannyMaterialSet* materialSet);
    const GrannyMaterialSet* GetDefaultMaterialSet() const { return defaultMaterialSet; }

    int GetIndexCount() const;
    AttributeType GetIndexFormat() const;
    const void* GetIndices() const;
    void GetVertexDescriptor(VertexDescriptor& descriptor) const { descriptor = vuDescriptor; }
    int GetVertexCount() const;
    const void* GetVertices() const;
    int GetTriangleGroupCount() const;
    int GetTriangleGroupMaterialIndex(int group) const;
    void GetTriangleGroup(int group, int& firstTriangle, int& triangleCount) const;
    bool IsRigid() const;
    int GetBoneBindingCount() const;
    const char* GetBoneBindingBoneName(int binding) const;
    Vector3 GetBoneBindingOBBMin(int binding) const;
    Vector3 GetBoneBindingOBBMax(int binding) const;

    const char* GetName() const;
    bool HasName(const char* name) const;
    granny_mesh* GetGrannyMesh() const { return grannyMesh; }

    // The layout without unused members, colours packed to one 32-bit word
    // unless `keepColors`.
    static void StripVertexDescriptor(const VertexDescriptor& source, VertexDescriptor& target, bool keepColors);
    static void StripVertexDescriptor(VertexDescriptor& descriptor);

private:
    granny_mesh* grannyMesh;
    GrannyMaterialSet* defaultMaterialSet = nullptr;
    VertexDescriptor vuDescriptor;
};
