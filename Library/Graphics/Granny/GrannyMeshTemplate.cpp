/*
 * Turns one kit mesh into what the engine draws: vertex units, an index stream, batches, materials
 * and the mesh objects that use them. The constructor reads the kit's vertex layout once; later
 * calls strip that layout, create a vertex unit from it and let the kit convert its own vertices
 * into the unit. Static meshes go through CreateMesh and get a unit of their own, while instances
 * made by CreateGrannyMesh can share one counted unit through AcquireSharedVertexUnit and
 * ReleaseSharedVertexUnit. The index stream and the shared unit are cached in mutable members, so
 * const calls change state.
 */
#include "Library/Graphics/Granny/GrannyMeshTemplate.h"

#include "Console/Kits/Animation/AnimationKit.h"
#include "Library/Graphics/BaseMaterial.h"
#include "Library/Graphics/Granny/Granny.h"
#include "Library/Graphics/Granny/GrannyMesh.h"
#include "Library/Debug/Debug.h"
#include "Library/Graphics/3d/AttributeStream.h"
#include "Library/Graphics/3d/Mesh.h"
#include "Library/Graphics/3d/VertexUnit.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Platform/Platform.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace
{

VertexDescriptor KitLayout(const granny_mesh* mesh)
{
    VertexDescriptor layout;
    // The fraction bits are written into the kit type here, once per file.
    Granny::GetVertexDescriptor(const_cast<granny_data_type_definition*>(GrannyGetMeshVertexType(mesh)), layout);
    return layout;
}

// The kit vertices are in the pipe's byte order already, so the kit itself
// converts them into each buffer of the unit: an identity skin from the kit
// layout into that buffer's members.
void FillFromKit(VertexUnit& unit, const VertexDescriptor& layout, const granny_mesh* mesh)
{
    // The count and source pointer are the same for each buffer: the kit reads whole source
    // vertices and writes just the members the target type names.
    const int count = GrannyGetMeshVertexCount(mesh);
    const void* source = GrannyGetMeshVertices(mesh);
    if (count <= 0 || source == nullptr)
        return;
    static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const granny_int32 noBone = -1;
    for (int buffer = 0; buffer < layout.GetBufferCount(); ++buffer)
    {
        // The members of one buffer are gathered as a layout of their own, with buffer index 0,
        // because the kit type made from it must describe one contiguous vertex. With positions in
        // buffer 0 and colours in buffer 1, the second pass builds a layout that holds colours
        // alone.
        VertexDescriptor members;
        for (const AttributeDescription& a : layout.GetDescriptions())
            if (a.bufferIndex == buffer)
                members.Add(a.usage, a.type, a.components, a.frac, 0);
        // A buffer number that no attribute uses has nothing to convert and needs no deformer.
        if (members.GetDescriptions().empty())
            continue;
        // The target type is needed just for this pass, so it comes from the temporary heap; the
        // hint is popped at once to keep later allocations out of it.
        PushHint(HEAPHINT_MEM1_TEMP);
        std::unique_ptr<granny_data_type_definition[]> target(Granny::CreateGrannyDataTypeDefinition(members));
        PopHint();
        granny_mesh_deformer* copier = GrannyNewMeshDeformer(GrannyGetMeshVertexType(mesh), target.get(),
                                                             GrannyDeformPosition, GrannyDontAllowUncopiedTail);
        // A buffer the kit cannot convert is left unfilled, and the loop goes on with the others.
        if (copier == nullptr)
        {
            Warning("Can't fill vertex buffer %d of mesh '%s' without a position!\n", buffer,
                    GrannyGetMeshName(mesh) != nullptr ? GrannyGetMeshName(mesh) : "");
            continue;
        }
        // Unlock belongs to a lock that succeeded, even when it gave no data pointer, so it sits
        // inside this branch but outside the pointer test.
        if (unit.Lock(buffer, 0, -1, LOCKFLAG_SAFE))
        {
            if (void* data = unit.GetLockedData())
                GrannyDeformVertices(copier, &noBone, 1, identity, count, source, data);
            unit.Unlock();
        }
        GrannyFreeMeshDeformer(copier);
    }
}

} // namespace

// The pooled descriptor holds the full kit layout, unused members and unpacked colours included.
// Stripping happens later, when a unit is made, so a caller can still ask for a different layout.
GrannyMeshTemplate::GrannyMeshTemplate(granny_mesh* mesh)
    : grannyMesh(mesh), vuDescriptor(VertexUnit::AcquireVertexDescriptor(KitLayout(mesh)))
{
}

// Owns the default material set and the batches, but not the kit mesh, which is left alone. Slots
// of groups that never got a batch are null and skipped. The descriptor goes back to the pool
// instead of being deleted, since others may hold the same one.
GrannyMeshTemplate::~GrannyMeshTemplate()
{
    delete defaultMaterialSet;
    for (Batch* batch : batches)
        if (batch != nullptr)
            GraphicsManager::Instance().DestroyBatch(batch);
    VertexUnit::ReleaseVertexDescriptor(vuDescriptor);
    // Meshes release the shared unit before they go; one left here has no user.
    delete sharedVertexUnit;
}

Mesh* GrannyMeshTemplate::CreateMesh(bool withIndices, bool withBatches, bool withMaterials,
                                     const GrannyMaterialSet* materialSet) const
{
    VertexDescriptor layout;
    StripVertexDescriptor(*vuDescriptor, layout, false);
    return CreateMesh(layout, withIndices, withBatches, withMaterials, materialSet);
}

// The unit is always filled here, because a static mesh has no later skinning step to write its
// vertices.
Mesh* GrannyMeshTemplate::CreateMesh(const VertexDescriptor& layout, bool withIndices, bool withBatches,
                                     bool withMaterials, const GrannyMaterialSet* materialSet) const
{
    VertexUnit* unit = CreateVertexUnit(layout, true);
    AttributeStream* indices = nullptr;
    if (withIndices)
    {
        indices = CreateIndexBuffer();
        // The static mesh keeps its own stream; later meshes of the template make theirs.
        OnIndexBufferDestroyed();
    }
    auto* mesh = new Mesh(unit, indices);
    if (withBatches)
    {
        const int groups = GetTriangleGroupCount();
        mesh->ReserveBatches(groups);
        for (int g = 0; g < groups; ++g)
        {
            int first = 0, triangles = 0;
            GetTriangleGroup(g, first, triangles);
            Material* material = withMaterials ? CreateMaterial(static_cast<unsigned>(g), materialSet) : nullptr;
            // Groups count in triangles and batches in indices, hence the factor 3: a group that
            // starts at triangle 10 starts at index 30. The vertex range is the whole unit for
            // each batch, as a group does not say which vertices it uses.
            mesh->AddBatch(0, 0, unit->GetSize(), 3 * first, triangles, material, material != nullptr, nullptr,
                           PRIMITIVETYPE_TRIANGLELIST, true);
        }
    }
    return mesh;
}

// The first call returns the new stream with the reference it was created with, and a later call
// adds one, so each caller has one reference to give back. The cached pointer holds none itself;
// OnIndexBufferDestroyed must clear it before the stream goes, or the next call would touch a dead
// stream.
AttributeStream* GrannyMeshTemplate::CreateIndexBuffer() const
{
    if (indexBuffer != nullptr)
    {
        indexBuffer->AddReference();
        return indexBuffer;
    }
    // The kit checked on load that count x its index size lies in the file.
    const int count = GetIndexCount();
    const AttributeType format = GetIndexFormat();
    indexBuffer = GraphicsManager::Instance().CreateIndexStream(format, count);
    // The size comes from the format and not from the kit again, so the reading step and the
    // stream's element size cannot disagree.
    const int bytes = format == ATTRIBUTETYPE_U8 ? 1 : format == ATTRIBUTETYPE_U32 ? 4 : 2;
    const auto* source = static_cast<const unsigned char*>(GetIndices());
    if (count <= 0 || source == nullptr)
        return indexBuffer;
    PushHint(HEAPHINT_MEM1_TEMP);
    // Fill takes host-order values, so the big-endian file indices are decoded into a temporary
    // copy first.
    std::vector<unsigned char> host(static_cast<size_t>(count) * static_cast<size_t>(bytes));
    PopHint();
    for (int i = 0; i < count; ++i)
    {
        uint32_t value = 0;
        // The highest byte comes first: the bytes 01 02 give 1 * 256 + 2 = 258 on a host of either
        // byte order.
        for (int b = 0; b < bytes; ++b)
            value = value << 8 | source[i * bytes + b];
        unsigned char* out = host.data() + static_cast<size_t>(i) * static_cast<size_t>(bytes);
        if (bytes == 1)
            *out = static_cast<unsigned char>(value);
        else if (bytes == 2)
        {
            const auto v16 = static_cast<uint16_t>(value);
            std::memcpy(out, &v16, 2);
        }
        else
            std::memcpy(out, &value, 4);
    }
    indexBuffer->Fill(host.data(), AttributeDescription(ATTRIBUTEUSAGE_INDEX, format, 1, 0), 0, count,
                      LOCKFLAG_SAFE);
    return indexBuffer;
}

// Grows the list up to the group and leaves nulls in between: group 3 on an empty list gives four
// slots, the first three null. The template destroys the batch in its destructor.
void GrannyMeshTemplate::AddBatch(Batch* batch, unsigned group)
{
    if (group >= batches.size())
        batches.resize(group + 1, nullptr);
    batches[group] = batch;
}

Batch* GrannyMeshTemplate::GetBatch(unsigned group) const { return group < batches.size() ? batches[group] : nullptr; }

VertexUnit* GrannyMeshTemplate::CreateVertexUnit(bool fill) const
{
    VertexDescriptor layout;
    StripVertexDescriptor(*vuDescriptor, layout, false);
    return CreateVertexUnit(layout, fill);
}

// The layout may differ from the kit's, since the filling step converts member by member. Without
// `fill` the contents are left for the caller to write.
VertexUnit* GrannyMeshTemplate::CreateVertexUnit(const VertexDescriptor& layout, bool fill) const
{
    VertexUnit* unit = GraphicsManager::Instance().CreateVertexUnit(layout, GetVertexCount());
    if (fill)
        FillFromKit(*unit, layout, grannyMesh);
    return unit;
}

// The first user pays for making and filling the unit; later ones just raise the count. Each call
// needs one matching release.
VertexUnit* GrannyMeshTemplate::AcquireSharedVertexUnit() const
{
    if (sharedVertexUnit == nullptr)
        sharedVertexUnit = CreateVertexUnit(true);
    ++sharedVertexUnitRefCount;
    return sharedVertexUnit;
}

// The answer tells the caller who owns the unit: false means it is not the shared one and the
// count is untouched. With three users, the third release deletes the unit, and the next acquire
// builds a new one.
bool GrannyMeshTemplate::ReleaseSharedVertexUnit(const VertexUnit* unit) const
{
    if (unit == nullptr || unit != sharedVertexUnit)
        return false;
    if (--sharedVertexUnitRefCount <= 0)
    {
        delete sharedVertexUnit;
        sharedVertexUnit = nullptr;
        sharedVertexUnitRefCount = 0;
    }
    return true;
}

GrannyMesh* GrannyMeshTemplate::CreateGrannyMesh(const GrannyMaterialSet* materialSet)
{
    return new GrannyMesh(this, materialSet != nullptr ? materialSet : defaultMaterialSet);
}

// Materials are added in group order, not in kit material order, so that CreateMaterial can look
// them up by group. If groups 0 and 1 use kit materials 2 and 0, entry 0 of the set is kit
// material 2.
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
    if (source->GetMaterialMapCount() == 0)
    {
        // Nothing to sample: the vertices' own colours are the surface, solid
        // whatever the draw before left behind.
        using R = RenderStates;
        RenderStatesCollection& states = *material->GetRenderStates();
        states.Set(R::ZTEST, 1);
        states.Set(R::ZWRITE, 1);
        states.Set(R::ALPHA_BLENDING, 0);
        states.Set(R::ALPHA_TEST, 0);
        states.Set(R::LIGHTING, 0);
        // Stage 0 passes the vertex colour and alpha through unchanged, and disabling stage 1 ends
        // the combiner chain there.
        states.Set(R::COMBINER_COLOROP, static_cast<int>(R::COMBINEROP_SELECTARG1), 0);
        states.Set(R::COMBINER_COLORARG1, static_cast<int>(R::COMBINERARG_COLOR), 0);
        states.Set(R::COMBINER_ALPHAOP, static_cast<int>(R::COMBINEROP_SELECTARG1), 0);
        states.Set(R::COMBINER_ALPHAARG1, static_cast<int>(R::COMBINERARG_COLOR), 0);
        states.Set(R::COMBINER_COLOROP, static_cast<int>(R::COMBINEROP_DISABLE), 1);
        states.Set(R::COMBINER_ALPHAOP, static_cast<int>(R::COMBINEROP_DISABLE), 1);
    }
    return material;
}

// Takes ownership and deletes the previous set. Setting the current set again must do nothing, or
// it would be deleted while still in use.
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

// Answers -1 when the kit has no such group.
int GrannyMeshTemplate::GetTriangleGroupMaterialIndex(int group) const
{
    granny_tri_material_group g{};
    return GrannyGetMeshTriangleGroup(grannyMesh, group, &g) ? g.MaterialIndex : -1;
}

// The struct starts zeroed, so a call that writes nothing gives an empty range, 0 and 0.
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

// An exact, case-sensitive match; a null on either side matches nothing.
bool GrannyMeshTemplate::HasName(const char* name) const
{
    const char* own = GetName();
    return own != nullptr && name != nullptr && std::strcmp(own, name) == 0;
}

void GrannyMeshTemplate::StripVertexDescriptor(const VertexDescriptor& source, VertexDescriptor& target,
                                               bool keepColors)
{
    // The result is built aside and assigned last, so source and target may be the same object, as
    // in the one-argument form below.
    VertexDescriptor stripped;
    for (const AttributeDescription& a : source.GetDescriptions())
    {
        if (a.usage == ATTRIBUTEUSAGE_NONE)
            continue;
        // A colour stored as four floats becomes one 32-bit element, while one that is packed
        // already is copied as it is. The buffer index is kept, so members stay in their buffers.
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
