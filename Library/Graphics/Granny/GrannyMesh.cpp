#include "Library/Graphics/Granny/GrannyMesh.h"

#include "Console/Kits/Animation/AnimationKit.h"
#include "Library/Graphics/Granny/Granny.h"
#include "Library/Graphics/BaseMaterial.h"
#include "Library/Graphics/Granny/GrannyMaterial.h"
#include "Library/Graphics/Granny/GrannyMeshTemplate.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannySkeleton.h"
#include "Library/Math/Matrix4.h"
#include "Library/Platform/Platform.h"

#include <cstring>
#include <memory>

GrannyMesh::GrannyMesh(GrannyMeshTemplate* meshTemplate_, const GrannyMaterialSet* materialSet)
    : meshTemplate(meshTemplate_)
{
    meshTemplate->GetVertexDescriptor(grannyVertexDescriptor);
    PushHint(HEAPHINT_MEM1_TEMP);
    GrannyMeshTemplate::StripVertexDescriptor(grannyVertexDescriptor, strippedDescriptor, false);
    std::unique_ptr<granny_data_type_definition[]> target(Granny::CreateGrannyDataTypeDefinition(strippedDescriptor));
    PopHint();
    bool normal = false, tangent = false, binormal = false;
    for (const AttributeDescription& a : strippedDescriptor.GetDescriptions())
    {
        normal = normal || a.usage == ATTRIBUTEUSAGE_NORMAL;
        tangent = tangent || a.usage == ATTRIBUTEUSAGE_TANGENT;
        binormal = binormal || a.usage == ATTRIBUTEUSAGE_BINORMAL;
    }
    const granny_deformation_type deformation = normal && tangent && binormal ? GrannyDeformPositionNormalTangentBinormal
                                                : normal && tangent         ? GrannyDeformPositionNormalTangent
                                                : normal                    ? GrannyDeformPositionNormal
                                                                            : GrannyDeformPosition;
    grannyDeformer = GrannyNewMeshDeformer(GrannyGetMeshVertexType(meshTemplate->GetGrannyMesh()), target.get(),
                                           deformation, GrannyDontAllowUncopiedTail);
    // One material per triangle group; "_double" ones are drawn from both sides.
    if (materialSet == nullptr || materialSet->GetMaterialCount() == 0)
        return;
    const int groups = meshTemplate->GetTriangleGroupCount();
    for (int g = 0; g < groups; ++g)
    {
        Material* material = meshTemplate->CreateMaterial(static_cast<unsigned>(g), materialSet);
        if (material == nullptr)
            continue;
        String name = material->GetName();
        name.ToLower();
        if (name.Find("_double") >= 0)
            material->renderStates.Set(RenderStates::CULLING, 0);
        materials.push_back(material);
        // The mesh deletes its materials itself.
        AddBatch(nullptr, material)->doDeleteMaterial = false;
    }
}

GrannyMesh::~GrannyMesh()
{
    for (Material* material : materials)
        delete material;
    GrannyFreeMeshDeformer(grannyDeformer);
    GrannyFreeMeshBinding(grannyMeshBinding);
}

bool GrannyMesh::GetUseAlpha() const
{
    for (const Material* material : materials)
        if (material->GetUseAlpha())
            return true;
    return false;
}

int GrannyMesh::GetDeformationType() const { return grannyDeformer != nullptr ? GrannyGetMeshDeformerType(grannyDeformer) : 0; }

void GrannyMesh::BindToSkeleton(GrannySkeleton* newSkeleton)
{
    if (newSkeleton == skeleton)
        return;
    GrannyFreeMeshBinding(grannyMeshBinding);
    grannyMeshBinding = nullptr;
    skeleton = newSkeleton;
    if (skeleton != nullptr)
        grannyMeshBinding = GrannyNewMeshBinding(meshTemplate->GetGrannyMesh(), skeleton->GetGrannySkeleton(),
                                                 skeleton->GetGrannySkeleton());
}

void GrannyMesh::CheckVertexUnit(bool fill) const
{
    if (!vertices.empty())
        return;
    int stride = 0;
    for (const AttributeDescription& a : strippedDescriptor.GetDescriptions())
        stride += a.GetAttributeSize();
    const int count = meshTemplate->GetVertexCount();
    BeginAllocGroup(ALLOCGROUP_DYNAMIC_VU);
    vertices.assign(static_cast<size_t>(stride) * static_cast<size_t>(count), 0);
    EndAllocGroup();
    if (fill && grannyDeformer != nullptr && count > 0)
    {
        // The template's vertices in the stripped layout: an identity skin.
        static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        const granny_int32 none = -1;
        GrannyDeformVertices(grannyDeformer, &none, 1, identity, count, meshTemplate->GetVertices(), vertices.data());
    }
}

void GrannyMesh::FreeVertexUnit() { std::vector<unsigned char>().swap(vertices); }

void GrannyMesh::DeformVertices(const float* compositeBuffer)
{
    if (skeleton == nullptr || grannyMeshBinding == nullptr || grannyDeformer == nullptr)
        return;
    CheckVertexUnit(false);
    GrannyDeformVertices(grannyDeformer, GrannyGetMeshBindingFromBoneIndices(grannyMeshBinding),
                         GrannyGetMeshBindingBoneCount(grannyMeshBinding), compositeBuffer,
                         meshTemplate->GetVertexCount(), meshTemplate->GetVertices(), vertices.data());
    boundsDirty = true;
}

void GrannyMesh::ComputeBoundingVolumes(const GrannyModel* model)
{
    if (!boundsDirty || skeleton == nullptr)
        return;
    boundingBox.Reset();
    const int bindings = meshTemplate->GetBoneBindingCount();
    const granny_int32* bones = GrannyGetMeshBindingToBoneIndices(grannyMeshBinding);
    const int boneCount = skeleton->GetBoneCount();
    for (int i = 0; i < bindings && bones != nullptr && i < GrannyGetMeshBindingBoneCount(grannyMeshBinding); ++i)
    {
        const int bone = bones[i];
        if (bone < 0 || bone >= boneCount)
            continue;
        Matrix4 m;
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
        const Vector3 a = c3 - c0;
        const Vector3 b = c2 - c0;
        for (const Vector3& corner : {c0, c1, c2, c3, c1 + a, c1 + b, c3 + b, c1 + a + b})
            boundingBox.AddVertex(corner);
    }
    boundingSphere = boundingBox.GetEnclosingSphere();
    boundsDirty = false;
}

void GrannyMesh::Render(Technique*) const { CheckVertexUnit(true); }
