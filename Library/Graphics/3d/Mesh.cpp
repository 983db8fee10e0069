/*
 * Owns geometry and draws it batch by batch. AddBatch pairs a batch with its material and records
 * which of the two the mesh must delete; Render binds the shared streams once, then applies each
 * material's states around its draw. Bounding volumes are worked out from the vertex positions on
 * request and kept until marked dirty. The batches, streams and triangle tree are released
 * together in the destructor.
 */
#include "Library/Graphics/3d/Mesh.h"

#include "Library/Graphics/3d/AttributeStream.h"
#include "Library/Graphics/3d/MeshAttributesManager.h"
#include "Library/Graphics/3d/VertexUnit.h"
#include "Library/Graphics/BaseMaterial.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/RenderStates.h"
#include "Library/Graphics/Technique.h"
#include "Library/Graphics/wii/Batch.h"
#include "Library/Math/TriangleTree.h"
#include "Library/Platform/Platform.h"

#include <vector>

static_assert(sizeof(Vector3) == 12, "positions are extracted into Vector3 arrays");

Mesh::Mesh(VertexUnit* vertexUnit, AttributeStream* indexStream) : vu(vertexUnit), is(indexStream) {}

Mesh::~Mesh()
{
    // The manager is told first, so no attributes still point at this mesh while its parts are
    // being freed.
    MeshAttributesManager::Instance().OnMeshDeleted(this);
    ClearBatches();
    delete vu;
    vu = nullptr;
    // The index stream is reference counted and may have other holders, so the mesh gives up its
    // one reference instead of deleting it.
    if (is != nullptr)
        is->RemoveReference();
    is = nullptr;
    delete triangleTree;
    triangleTree = nullptr;
}

Mesh::BatchBag* Mesh::AddBatch(int baseVertex, int minIndex, int vertexCount, int startIndex, int primitiveCount,
                               BaseMaterial* material, bool ownsMaterial, AttributeStream* indexStream,
                               PrimitiveType type, bool syncFlush)
{
    AttributeStream* stream = indexStream != nullptr ? indexStream : is;
    const VertexDescriptor* descriptor = GetVuDesc();
    Batch* batch = nullptr;
    // Without a descriptor no batch is created, yet the record is still appended with a null
    // batch, so batch indices stay in step with the calls.
    if (descriptor != nullptr)
        batch = GraphicsManager::Instance().CreateBatch(*descriptor, stream, baseVertex, minIndex, vertexCount,
                                                        startIndex, primitiveCount, type, syncFlush);
    BatchBag bag;
    bag.batch = batch;
    bag.doDeleteBatch = true;
    bag.startIndex = startIndex;
    bag.primitiveCount = primitiveCount;
    bag.material = material;
    bag.doDeleteMaterial = ownsMaterial;
    batches.push_back(bag);
    // The pointer goes into the vector and is valid only until a later AddBatch makes it grow;
    // ReserveBatches beforehand avoids that.
    return &batches.back();
}

Mesh::BatchBag* Mesh::AddBatch(Batch* batch, BaseMaterial* material)
{
    BatchBag bag;
    bag.batch = batch;
    bag.doDeleteBatch = false;
    bag.startIndex = 0;
    // A count of 1 stands in for the unknown size, because Render skips records with no
    // primitives.
    bag.primitiveCount = 1;
    bag.material = material;
    bag.doDeleteMaterial = true;
    batches.push_back(bag);
    return &batches.back();
}

Mesh::BatchBag* Mesh::GetBatchBag(unsigned index)
{
    return index < batches.size() ? &batches[index] : nullptr;
}

const Mesh::BatchBag* Mesh::GetBatchBag(unsigned index) const
{
    return index < batches.size() ? &batches[index] : nullptr;
}

BaseMaterial* Mesh::GetBatchMaterial(unsigned index) const
{
    const BatchBag* bag = GetBatchBag(index);
    return bag != nullptr ? bag->material : nullptr;
}

const VertexDescriptor* Mesh::GetVuDesc() const
{
    // The fallback descriptor lets AddBatch create batches for a mesh that has no vertex unit.
    return vu != nullptr ? vu->GetSharedDescriptor() : vuDescriptor;
}

void Mesh::ClearBatches()
{
    for (BatchBag& bag : batches)
    {
        if (bag.doDeleteBatch && bag.batch != nullptr)
            GraphicsManager::Instance().DestroyBatch(bag.batch);
        // A material shared by several records may be owned by at most one of them, or it would be
        // deleted twice here.
        if (bag.doDeleteMaterial)
            delete bag.material;
    }
    batches.clear();
}

void Mesh::Render(Technique* technique)
{
    if (isVisible)
        Render(static_cast<int>(GetBatchCount()), technique);
}

void Mesh::Render(int count, Technique* technique)
{
    GraphicsManager& graphics = GraphicsManager::Instance();
    graphics.SetVertexUnit(vu, false);
    if (is != nullptr)
        graphics.SetIndexStream(is, false);
    for (int i = 0; i < count; ++i)
    {
        const BatchBag& bag = batches[static_cast<size_t>(i)];
        // Empty batches are passed over before any state or technique work is done for them.
        if (bag.primitiveCount <= 0)
            continue;
        RenderStatesBuffer buffer;
        if (bag.material != nullptr)
        {
            if (const RenderStatesCollection* states = bag.material->GetRenderStates())
                states->SetBuffer(buffer);
        }
        // The technique gets the buffer after the material has filled it and before the draw, so
        // it sees the material's states.
        if (technique != nullptr)
            technique->PreRender(&buffer);
        graphics.RenderBatch(bag.batch);
        if (technique != nullptr)
            technique->PostRender();
        buffer.Reset();
    }
}

void Mesh::ComputeBoundingVolumes()
{
    // Clean volumes return at once, so code that changes vertex positions must call
    // SetBoundingVolumesDirty to have them recomputed.
    if (!areBoundingVolumesDirty)
        return;
    aaBoundingBox.Reset();
    boundingSphere.Reset();
    AttributeStream* positions = vu != nullptr ? vu->GetVertexStream(ATTRIBUTEUSAGE_POSITION, 0) : nullptr;
    const int count = vu != nullptr ? vu->GetSize() : 0;
    if (positions != nullptr && count > 0)
    {
        // The hint surrounds only the allocation of the temporary array and is popped before other
        // work.
        PushHint(HEAPHINT_MEM1_TEMP);
        std::vector<Vector3> points(static_cast<size_t>(count));
        PopHint();
        // Three floats per position match the 12 bytes of a Vector3, so Extract can write straight
        // into the array.
        const AttributeDescription host(ATTRIBUTEUSAGE_POSITION, ATTRIBUTETYPE_FLOAT, 3, 0);
        if (positions->Extract(points.data(), host, 0, count))
        {
            for (const Vector3& p : points)
                aaBoundingBox.AddVertex(p);
            Sphere::FromVertices(points.data(), count, boundingSphere);
        }
    }
    // Cleared even when there were no positions or the extraction failed; the volumes then stay
    // reset and are not tried again until marked dirty.
    areBoundingVolumesDirty = false;
}

bool Mesh::GetUseAlpha() const
{
    for (const BatchBag& bag : batches)
    {
        if (bag.material != nullptr && bag.material->GetUseAlpha())
            return true;
    }
    return false;
}

void Mesh::FixUpDataPointers()
{
    for (BatchBag& bag : batches)
    {
        // displayList is a raw pointer into the stream's memory, so it goes stale when that memory
        // moves. Batches without an index stream keep their pointer.
        if (bag.batch != nullptr && bag.batch->indexStream != nullptr)
            bag.batch->displayList = static_cast<unsigned char*>(bag.batch->indexStream->GetHandle());
    }
}

void Mesh::SetTriangleTree(TriangleTree* tree)
{
    // Passing the tree already held must not delete it, since the same pointer is stored again
    // below.
    if (tree != triangleTree)
        delete triangleTree;
    triangleTree = tree;
}
