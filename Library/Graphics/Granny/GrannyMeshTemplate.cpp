#include "Library/Graphics/Granny/GrannyMeshTemplate.h"

#include "Console/Kits/Animation/AnimationKit.h"
#include "Library/Graphics/BaseMaterial.h"
#include "Library/Graphics/Granny/Granny.h"
#include "Library/Graphics/Granny/GrannyMesh.h"

#include <cstring>

GrannyMeshTemplate::GrannyMeshTemplate(granny_mesh* mesh) : grannyMesh(mesh)
{
    // The fraction bits are written into the kit type here, once per file.
    Granny::GetVertexDescriptor(const_cast<granny_data_type_definition*>(GrannyGetMeshVertexType(mesh)), vuDescriptor);
}

GrannyMeshTemplate::~GrannyMeshTemplate() { delete defaultMaterialSet; }

GrannyMesh* GrannyMeshTemplate::CreateGrannyMesh(const GrannyMaterialSet* materialSet)
{
    return new GrannyMesh(this, materialSet != nullptr ? materialSet : defaultMaterialSet);
}

GrannyMaterialSet* GrannyMeshTemplate::CreateMaterialSet(const char* texturePath, bool ignoreTextures,
                                                         TextureNameDelegate* nameDelegate) const
{
    auto* set = new GrannyMaterialSet();
    const int groups = GetTriangleGroupCount();
    for (int g = 0; g < groups; ++g)
        set->AddMaterial(new GrannyMaterial(texturePath,
                                            GrannyGetMeshMaterialBinding(grannyMesh, GetTriangleGroupMaterialIndex(g)),
                                            ignoreTextures, nameDelegate));
    return set;
}

Material* GrannyMeshTemplate::CreateMaterial(unsigned index, const GrannyMaterialSet* materialSet) const
{
    const GrannyMaterialSet* set = materialSet != nullptr ? materialSet : defaultMaterialSet;
    const GrannyMaterial* source = set != nullptr ? set->GetMaterial(static_cast<int>(index)) : nullptr;
    if (source == nullptr)
        return nullptr;
    auto* material = new Material(source->GetName());
    for (int m = 0; m < source->GetMaterialMapCount(); ++m)
        material->AddTexture(source->GetMaterialMap(m).texture, true);
    return material;
}

void GrannyMeshTemplate::SetDefaultMaterialSet(GrannyMaterialSet* materialSet)
{
    if (materialSet == defaultMaterialSet)
        return;
    delete defaultMaterialSet;
    defaultMaterialSet = materialSet;
}

int GrannyMeshTemplate::GetIndexCount() const { return GrannyGetMeshIndexCount(grannyMesh); }

AttributeType GrannyMeshTemplate::GetIndexFormat() const
{
    switch (GrannyGetMeshBytesPerIndex(grannyMesh))
    {
    case 1: return ATTRIBUTETYPE_U8;
    case 4: return ATTRIBUTETYPE_U32;
    default: return ATTRIBUTETYPE_U16;
    }
}

const void* GrannyMeshTemplate::GetIndices() const { return GrannyGetMeshIndices(grannyMesh); }
int GrannyMeshTemplate::GetVertexCount() const { return GrannyGetMeshVertexCount(grannyMesh); }
const void* GrannyMeshTemplate::GetVertices() const { return GrannyGetMeshVertices(grannyMesh); }
int GrannyMeshTemplate::GetTriangleGroupCount() const { return GrannyGetMeshTriangleGroupCount(grannyMesh); }

int GrannyMeshTemplate::GetTriangleGroupMaterialIndex(int group) const
{
    granny_tri_material_group g{};
    return GrannyGetMeshTriangleGroup(grannyMesh, group, &g) ? g.MaterialIndex : -1;
}

void GrannyMeshTemplate::GetTriangleGroup(int group, int& firstTriangle, int& triangleCount) const
{
    granny_tri_material_group g{};
    GrannyGetMeshTriangleGroup(grannyMesh, group, &g);
    firstTriangle = g.TriFirst;
    triangleCount = g.TriCount;
}

bool GrannyMeshTemplate::IsRigid() const { return GrannyMeshIsRigid(grannyMesh); }
int GrannyMeshTemplate::GetBoneBindingCount() const { return GrannyGetMeshBoneBindingCount(grannyMesh); }

const char* GrannyMeshTemplate::GetBoneBindingBoneName(int binding) const
{
    return GrannyGetMeshBoneBindingName(grannyMesh, binding);
}

Vector3 GrannyMeshTemplate::GetBoneBindingOBBMin(int binding) const
{
    float min[3], max[3];
    GrannyGetMeshBoneBindingOBB(grannyMesh, binding, min, max);
    return Vector3(min[0], min[1], min[2]);
}

Vector3 GrannyMeshTemplate::GetBoneBindingOBBMax(int binding) const
{
    float min[3], max[3];
    GrannyGetMeshBoneBindingOBB(grannyMesh, binding, min, max);
    return Vector3(max[0], max[1], max[2]);
}

const char* GrannyMeshTemplate::GetName() const { return GrannyGetMeshName(grannyMesh); }

bool GrannyMeshTemplate::HasName(const char* name) const
{
    const char* own = GetName();
    return own != nullptr && name != nullptr && std::strcmp(own, name) == 0;
}

void GrannyMeshTemplate::StripVertexDescriptor(const VertexDescriptor& source, VertexDescriptor& target,
                                               bool keepColors)
{
    VertexDescriptor stripped;
    for (const AttributeDescription& a : source.GetDescriptions())
    {
        if (a.usage == ATTRIBUTEUSAGE_NONE)
            continue;
        if (a.usage == ATTRIBUTEUSAGE_COLOR && a.type != ATTRIBUTETYPE_U32 && !keepColors)
            stripped.Add(a.usage, ATTRIBUTETYPE_U32, 1, a.frac, a.bufferIndex);
        else
            stripped.Add(a.usage, a.type, a.components, a.frac, a.bufferIndex);
    }
    target = stripped;
}

void GrannyMeshTemplate::StripVertexDescriptor(VertexDescriptor& descriptor)
{
    StripVertexDescriptor(descriptor, descriptor, false);
}
