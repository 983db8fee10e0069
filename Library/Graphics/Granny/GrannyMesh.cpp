/*
 * Draws one instance of a mesh template, skinned on the processor when it is deformed. The
 * constructor prepares the deformer, the output vertex layout and one batch per triangle group,
 * sharing batches through the template. BindToSkeleton has to come before DeformVertices and
 * ComputeBoundingVolumes, which otherwise do nothing. The vertex unit is made late, on the first
 * render or deformation: rigid instances share the template's unit until one of them is deformed
 * and gets its own.
 */
#include "Library/Graphics/Granny/GrannyMesh.h"

#include "Console/Kits/Animation/AnimationKit.h"
#include "Library/Graphics/Granny/Granny.h"
#include "Library/Graphics/BaseMaterial.h"
#include "Library/Graphics/Granny/GrannyMaterial.h"
#include "Library/Graphics/Granny/GrannyMeshTemplate.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannySkeleton.h"
#include "Library/Graphics/3d/AttributeStream.h"
#include "Library/Graphics/3d/VertexUnit.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Math/Matrix4.h"
#include "Library/Platform/Platform.h"

#include <cstring>
#include <memory>

GrannyMesh::GrannyMesh(GrannyMeshTemplate* meshTemplate_, const GrannyMaterialSet* materialSet)
    : meshTemplate(meshTemplate_)
{
    meshTemplate->GetVertexDescriptor(grannyVertexDescriptor);
    VertexDescriptor stripped;
    // The stripped kit type is needed only while the constructor runs, so it comes from the
    // temporary heap; the unique_ptr frees it with delete[] at the end.
    PushHint(HEAPHINT_MEM1_TEMP);
    GrannyMeshTemplate::StripVertexDescriptor(grannyVertexDescriptor, stripped, false);
    std::unique_ptr<granny_data_type_definition[]> target(Granny::CreateGrannyDataTypeDefinition(stripped));
    PopHint();
    bool normal = false, tangent = false, binormal = false;
    for (const AttributeDescription& a : stripped.GetDescriptions())
    {
        normal = normal || a.usage == ATTRIBUTEUSAGE_NORMAL;
        tangent = tangent || a.usage == ATTRIBUTEUSAGE_TANGENT;
        binormal = binormal || a.usage == ATTRIBUTEUSAGE_BINORMAL;
    }
    // Each step needs the ones before it: a layout with normal and binormal but no tangent gets
    // only position and normal, and one with a tangent but no normal gets position alone.
    const granny_deformation_type deformation = normal && tangent && binormal ? GrannyDeformPositionNormalTangentBinormal
                                                : normal && tangent         ? GrannyDeformPositionNormalTangent
                                                : normal                    ? GrannyDeformPositionNormal
                                                                            : GrannyDeformPosition;
    // The deformer converts from the template's own vertex type to the stripped layout, so its
    // output fits units made with vuDescriptor.
    grannyDeformer = GrannyNewMeshDeformer(GrannyGetMeshVertexType(meshTemplate->GetGrannyMesh()), target.get(),
                                           deformation, GrannyDontAllowUncopiedTail);
    vuDescriptor = VertexUnit::AcquireVertexDescriptor(stripped);

    const int groups = meshTemplate->GetTriangleGroupCount();
    // Index data is needed only to build display lists: a template whose
    // batches all exist makes no index stream for this mesh.
    bool missingBatch = false;
    for (int g = 0; g < groups; ++g)
        missingBatch = missingBatch || meshTemplate->GetBatch(static_cast<unsigned>(g)) == nullptr;
    if (missingBatch)
        is = meshTemplate->CreateIndexBuffer();
    const bool withMaterials = materialSet != nullptr && materialSet->GetMaterialCount() > 0;
    ReserveBatches(groups);
    for (int g = 0; g < groups; ++g)
    {
        Material* material = withMaterials ? meshTemplate->CreateMaterial(static_cast<unsigned>(g), materialSet)
                                           : nullptr;
        if (material != nullptr)
        {
            // The name is lower-cased first, so "Leaf_Double" matches too. Culling is turned off
            // for such a material, which shows its triangles from both sides.
            String name = material->GetName();
            name.ToLower();
            if (name.Find("_double") >= 0)
                material->renderStates.Set(RenderStates::CULLING, 0);
        }
        Batch* batch = meshTemplate->GetBatch(static_cast<unsigned>(g));
        // A batch made here is handed to the template, where later meshes find it and need no
        // index data. The kit counts in triangles and the batch in indices: a group starting at
        // triangle 10 begins at index 30.
        if (batch == nullptr)
        {
            int first = 0, triangles = 0;
            meshTemplate->GetTriangleGroup(g, first, triangles);
            batch = GraphicsManager::Instance().CreateBatch(*vuDescriptor, is, 0, 0, meshTemplate->GetVertexCount(),
                                                            3 * first, triangles, PRIMITIVETYPE_TRIANGLELIST, true);
            meshTemplate->AddBatch(batch, static_cast<unsigned>(g));
        }
        AddBatch(batch, material);
    }
    // A count of 1 means that only this mesh still holds the stream and no batch kept it. The
    // template is told before that last reference goes.
    if (is != nullptr && is->GetReferenceCount() == 1)
    {
        meshTemplate->OnIndexBufferDestroyed();
        is->RemoveReference();
        is = nullptr;
    }
}

GrannyMesh::~GrannyMesh()
{
    // The shared unit goes back to the template, not to the base's delete.
    FreeVertexUnit();
    GrannyFreeMeshDeformer(grannyDeformer);
    GrannyFreeMeshBinding(grannyMeshBinding);
    // The layout is released after the vertex unit, which was created from it.
    VertexUnit::ReleaseVertexDescriptor(vuDescriptor);
    vuDescriptor = nullptr;
}

int GrannyMesh::GetDeformationType() const { return grannyDeformer != nullptr ? GrannyGetMeshDeformerType(grannyDeformer) : 0; }

bool GrannyMesh::HasSharedVertexUnit() const { return meshTemplate->IsSharedVertexUnit(vu); }

void GrannyMesh::BindToSkeleton(GrannySkeleton* newSkeleton)
{
    if (newSkeleton == skeleton)
        return;
    // A binding belongs to one skeleton, so the old one goes before the new one is made. A null
    // skeleton leaves the mesh unbound.
    GrannyFreeMeshBinding(grannyMeshBinding);
    grannyMeshBinding = nullptr;
    skeleton = newSkeleton;
    // Source and target are the same skeleton, so the bone indices on both sides of the binding
    // refer to it.
    if (skeleton != nullptr)
        grannyMeshBinding = GrannyNewMeshBinding(meshTemplate->GetGrannyMesh(), skeleton->GetGrannySkeleton(),
                                                 skeleton->GetGrannySkeleton());
}

void GrannyMesh::CheckVertexUnit(bool fill)
{
    if (vu != nullptr)
        return;
    BeginAllocGroup(ALLOCGROUP_DYNAMIC_VU);
    // Only a rigid mesh that was never deformed may use the shared unit. `fill` matters just for a
    // unit of its own.
    if (meshTemplate->IsRigid() && !deforms)
        vu = meshTemplate->AcquireSharedVertexUnit();
    else
        vu = meshTemplate->CreateVertexUnit(*vuDescriptor, fill);
    EndAllocGroup();
}

void GrannyMesh::FreeVertexUnit()
{
    // The template answers false for a unit that is not its shared one; that unit belongs to this
    // mesh and is deleted here.
    if (!meshTemplate->ReleaseSharedVertexUnit(vu))
        delete vu;
    vu = nullptr;
}

void GrannyMesh::DeformVertices(const float* compositeBuffer)
{
    if (skeleton == nullptr || grannyMeshBinding == nullptr || grannyDeformer == nullptr)
        return;
    // Skinning into the shared unit would move every other instance too.
    if (HasSharedVertexUnit())
        FreeVertexUnit();
    // Set before CheckVertexUnit, which would otherwise give a rigid mesh the shared unit again.
    // It is not cleared afterwards, so the mesh keeps to units of its own.
    deforms = true;
    // No filling is needed, since the deformer writes the vertices right after. A unit from an
    // earlier deformation is reused.
    CheckVertexUnit(false);
    // If the lock fails, the unit keeps what it held before.
    if (vu->Lock(0, 0, -1, LOCKFLAG_SAFE))
    {
        if (void* data = vu->GetLockedData())
            GrannyDeformVertices(grannyDeformer, GrannyGetMeshBindingFromBoneIndices(grannyMeshBinding),
                                 GrannyGetMeshBindingBoneCount(grannyMeshBinding), compositeBuffer,
                                 meshTemplate->GetVertexCount(), meshTemplate->GetVertices(), data);
        vu->Unlock();
    }
    // The pose has moved the vertices, so the next ComputeBoundingVolumes must work the box out
    // again.
    areBoundingVolumesDirty = true;
}

void GrannyMesh::Render(Technique* technique)
{
    if (!isVisible)
        return;
    // A unit made here is filled with the template's vertices, as no deformation has written any.
    // One that already exists is left as it is, so deformed vertices survive. Hidden meshes return
    // earlier and create none.
    CheckVertexUnit(true);
    Mesh::Render(technique);
}

void GrannyMesh::Render(int count, Technique* technique)
{
    if (!isVisible)
        return;
    CheckVertexUnit(true);
    Mesh::Render(count, technique);
}

void GrannyMesh::ComputeBoundingVolumes(const GrannyModel* model)
{
    // Without a skeleton the volumes stay marked dirty, so they are computed once one is bound.
    if (!areBoundingVolumesDirty || skeleton == nullptr)
        return;
    aaBoundingBox.Reset();
    const int bindings = meshTemplate->GetBoneBindingCount();
    const granny_int32* bones = GrannyGetMeshBindingToBoneIndices(grannyMeshBinding);
    const int boneCount = skeleton->GetBoneCount();
    // The bound box of each bone is moved by that bone's matrix and added to the total. The index
    // must stay inside both the template's bindings and the kit binding, and a bone number outside
    // the skeleton is passed over.
    for (int i = 0; i < bindings && bones != nullptr && i < GrannyGetMeshBindingBoneCount(grannyMeshBinding); ++i)
    {
        const int bone = bones[i];
        if (bone < 0 || bone >= boneCount)
            continue;
        Matrix4 m;
        // With a model the box follows its current pose; without one it uses the skeleton's own
        // bone matrix.
        if (model != nullptr)
            model->GetPosedBoneMatrix(bone, m);
        else
            skeleton->GetBoneMatrix(bone, m);
        const Vector3 min = meshTemplate->GetBoneBindingOBBMin(i);
        const Vector3 max = meshTemplate->GetBoneBindingOBBMax(i);
        const Vector3 c0 = m * min;
        const Vector3 c1 = m * Vector3(max.x, min.y, min.z);
        const Vector3 c2 = m * Vector3(min.x, max.y, min.z);
        const Vector3 c3 = m * Vector3(min.x, min.y, max.z);
        // Only four corners go through the matrix. `a` is the moved z edge and `b` the moved y
        // edge, and adding them gives the other four: c1 + a is the corner (max.x, min.y, max.z),
        // and c1 + a + b is `max`. This holds because the matrix keeps parallel edges parallel.
        const Vector3 a = c3 - c0;
        const Vector3 b = c2 - c0;
        for (const Vector3& corner : {c0, c1, c2, c3, c1 + a, c1 + b, c3 + b, c1 + a + b})
            aaBoundingBox.AddVertex(corner);
    }
    // The sphere is taken from the finished box, so it encloses the box rather than fitting the
    // vertices tightly.
    boundingSphere = aaBoundingBox.GetEnclosingSphere();
    areBoundingVolumesDirty = false;
}

