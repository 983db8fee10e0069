#pragma once
// One drawable instance of a mesh template in one model: the kit binding to
// the model's skeleton and the kit deformer that skins its vertices on the
// CPU into the stripped engine layout, and one material per triangle group.
// Least form until the meshes of the rendering core are built: the skinned
// vertices stay in memory of its own (no vertex unit or display-list batches
// yet; the materials stand in the mesh's batch list) and Render draws nothing.

#include "Library/Base/Uncopyable.h"
#include "Library/Graphics/3d/Mesh.h"
#include "Library/Graphics/3d/VertexDescriptor.h"
#include "Library/Math/AABB.h"
#include "Library/Math/Sphere.h"

#include <vector>

struct granny_mesh_binding;
struct granny_mesh_deformer;
class GrannyMaterialSet;
class Material;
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
    // Makes the vertices (filled with the template's when `fill`) unless there.
    void CheckVertexUnit(bool fill) const;
    void FreeVertexUnit();
    void Render(Technique* technique) const;
    // From the boxes of the bone bindings, posed by the model (at rest
    // without one); only when the bounds are dirty.
    void ComputeBoundingVolumes() { ComputeBoundingVolumes(nullptr); }
    void ComputeBoundingVolumes(const GrannyModel* model);
    const AABB& GetBoundingBox() const { return boundingBox; }
    const Sphere& GetBoundingSphere() const { return boundingSphere; }
    bool AreBoundsDirty() const { return boundsDirty; }

    GrannyMeshTemplate* GetMeshTemplate() const { return meshTemplate; }
    GrannySkeleton* GetSkeleton() const { return skeleton; }
    const VertexDescriptor& GetStrippedDescriptor() const { return strippedDescriptor; }
    // The vertices in the stripped layout, big-endian; empty while freed.
    const std::vector<unsigned char>& GetVertices() const { return vertices; }
    int GetDeformationType() const;
    // Whether a material's texture uses alpha (the mesh is drawn after the opaque ones).
    bool GetUseAlpha() const;

private:
    GrannyMeshTemplate* meshTemplate;
    granny_mesh_binding* grannyMeshBinding = nullptr;
    GrannySkeleton* skeleton = nullptr;
    VertexDescriptor grannyVertexDescriptor;
    VertexDescriptor strippedDescriptor;
    granny_mesh_deformer* grannyDeformer = nullptr;
    mutable std::vector<unsigned char> vertices;
    std::vector<Material*> materials; // owned
    AABB boundingBox;
    Sphere boundingSphere;
    bool boundsDirty = true;
};
