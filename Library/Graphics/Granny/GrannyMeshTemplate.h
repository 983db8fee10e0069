#pragma once
// One kit mesh of a loaded file, converted for the pipe once: its vertex
// layout, display-list batches per triangle group, the filled vertex unit
// rigid instances share, bone bindings and the default material set. The
// index stream lives only while meshes are being built.

#include "Library/Base/Uncopyable.h"
#include "Library/Graphics/3d/AttributeDescription.h"
#include "Library/Graphics/3d/VertexDescriptor.h"
#include "Library/Graphics/Granny/GrannyMaterial.h"
#include "Library/Math/Vector3.h"

#include <vector>

struct granny_mesh;
class AttributeStream;
class Batch;
class GrannyMesh;
class GrannyMaterialSet;
class Material;
class Mesh;
class VertexUnit;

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

    // A plain mesh for static use (the caller owns it) in the stripped
    // layout or the given one: a filled vertex unit, the index stream when
    // `withIndices`, one batch per triangle group when `withBatches`, with
    // the group's material when `withMaterials`.
    Mesh* CreateMesh(bool withIndices, bool withBatches, bool withMaterials,
                     const GrannyMaterialSet* materialSet) const;
    Mesh* CreateMesh(const VertexDescriptor& layout, bool withIndices, bool withBatches, bool withMaterials,
                     const GrannyMaterialSet* materialSet) const;

    // The shared index stream with one more reference, made and filled when
    // there is none; OnIndexBufferDestroyed forgets it.
    AttributeStream* CreateIndexBuffer() const;
    void OnIndexBufferDestroyed() const { indexBuffer = nullptr; }
    bool HasIndexBuffer() const { return indexBuffer != nullptr; }

    // The display list of triangle group i, made by the first mesh; null
    // beyond the list.
    void AddBatch(Batch* batch, unsigned group);
    Batch* GetBatch(unsigned group) const;

    // A vertex unit in the stripped layout (or the given one) for the vertex
    // count, filled with the kit vertices when `fill`.
    VertexUnit* CreateVertexUnit(bool fill) const;
    VertexUnit* CreateVertexUnit(const VertexDescriptor& layout, bool fill) const;
    // The filled unit rigid instances share, counted; release answers false
    // for any other unit and deletes the shared one with its last user.
    VertexUnit* AcquireSharedVertexUnit() const;
    bool ReleaseSharedVertexUnit(const VertexUnit* unit) const;
    bool IsSharedVertexUnit(const VertexUnit* unit) const { return unit != nullptr && unit == sharedVertexUnit; }
    const GrannyMaterialSet* GetDefaultMaterialSet() const { return defaultMaterialSet; }

    int GetIndexCount() const;
    AttributeType GetIndexFormat() const;
    const void* GetIndices() const;
    void GetVertexDescriptor(VertexDescriptor& descriptor) const { descriptor = *vuDescriptor; }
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
    mutable AttributeStream* indexBuffer = nullptr;
    std::vector<Batch*> batches; // owned
    const VertexDescriptor* vuDescriptor; // from the shared pool
    mutable VertexUnit* sharedVertexUnit = nullptr;
    mutable int sharedVertexUnitRefCount = 0;
};
