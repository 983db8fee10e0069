#pragma once
// One drawable instance of a mesh template in one model: the kit binding to
// the model's skeleton and the kit deformer that skins its vertices on the
// CPU into the stripped engine layout. The display lists are the template's;
// rigid instances share the template's vertex unit, skinned ones own theirs.

#include "Library/Base/Uncopyable.h"
#include "Library/Graphics/3d/Mesh.h"
#include "Library/Graphics/3d/VertexDescriptor.h"

struct granny_mesh_binding;
struct granny_mesh_deformer;
class GrannyMaterialSet;
class GrannyMeshTemplate;
class GrannyModel;
class GrannySkeleton;
class Technique;

class GrannyMesh : public Mesh, public Uncopyable
{
public:
    GrannyMesh(GrannyMeshTemplate* meshTemplate, const GrannyMaterialSet* materialSet);
    ~GrannyMesh() override;

    void BindToSkeleton(GrannySkeleton* skeleton);
    // Skins the vertices with the composite buffer (one matrix per bone).
    void DeformVertices(const float* compositeBuffer);
    // Makes the vertex unit (filled with the template's vertices when `fill`) unless there.
    void CheckVertexUnit(bool fill) override;
    void FreeVertexUnit() override;
    // Nothing for an invisible mesh; otherwise the unit is made first.
    void Render(Technique* technique) override;
    void Render(int count, Technique* technique) override;
    // From the boxes of the bone bindings, posed by the model (at rest
    // without one); only when the bounds are dirty.
    void ComputeBoundingVolumes() override { ComputeBoundingVolumes(nullptr); }
    void ComputeBoundingVolumes(const GrannyModel* model);

    GrannyMeshTemplate* GetMeshTemplate() const { return meshTemplate; }
    GrannySkeleton* GetSkeleton() const { return skeleton; }
    const VertexDescriptor& GetStrippedDescriptor() const { return *vuDescriptor; }
    int GetDeformationType() const;
    // The vertex unit is the template's shared one.
    bool HasSharedVertexUnit() const;

private:
    GrannyMeshTemplate* meshTemplate;
    granny_mesh_binding* grannyMeshBinding = nullptr;
    GrannySkeleton* skeleton = nullptr;
    VertexDescriptor grannyVertexDescriptor;
    granny_mesh_deformer* grannyDeformer = nullptr;
    // Set once the mesh is skinned: from then on it never takes the shared
    // unit, which other instances draw.
    bool deforms = false;
};
