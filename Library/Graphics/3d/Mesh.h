#pragma once
// Drawable geometry: one vertex unit, one index stream and a list of
// batches, each a prebuilt display list with the material it is drawn with.
// Drawing binds the streams and replays the lists.

#include "Library/Graphics/GraphicsTypes.h"
#include "Library/Math/AABB.h"
#include "Library/Math/Sphere.h"

#include <cstddef>
#include <vector>

class AttributeStream;
class Batch;
class BaseMaterial;
class Technique;
class TriangleTree;
class VertexDescriptor;
class VertexUnit;

class Mesh
{
public:
    struct BatchBag
    {
        Batch* batch = nullptr;
        bool doDeleteBatch = false;
        int startIndex = 0;
        int primitiveCount = 0;
        BaseMaterial* material = nullptr;
        bool doDeleteMaterial = false;
    };

    // Takes ownership of the vertex unit and of one reference to the stream.
    Mesh(VertexUnit* vertexUnit = nullptr, AttributeStream* indexStream = nullptr);
    virtual ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    // When visible, the batch-count form over every batch.
    virtual void Render(Technique* technique);
    // Draws batches 0 to count - 1 (count trusted), visible or not.
    virtual void Render(int count, Technique* technique);
    // Box and sphere of the vertex positions, only while dirty.
    virtual void ComputeBoundingVolumes();
    // Subclasses that make or drop vertex data on demand.
    virtual void CheckVertexUnit(bool) {}
    virtual void FreeVertexUnit() {}

    // A batch over the index stream (the mesh's own when null); the record
    // owns the batch, and the material when ownsMaterial.
    BatchBag* AddBatch(int baseVertex, int minIndex, int vertexCount, int startIndex, int primitiveCount,
                       BaseMaterial* material, bool ownsMaterial, AttributeStream* indexStream,
                       PrimitiveType type, bool syncFlush);
    // An existing batch: not owned, one primitive, the material owned.
    BatchBag* AddBatch(Batch* batch, BaseMaterial* material);
    void ReserveBatches(int count) { batches.reserve(static_cast<size_t>(count > 0 ? count : 0)); }
    unsigned GetBatchCount() const { return static_cast<unsigned>(batches.size()); }
    // Null for a batch the mesh does not have.
    BatchBag* GetBatchBag(unsigned index);
    const BatchBag* GetBatchBag(unsigned index) const;
    BaseMaterial* GetBatchMaterial(unsigned index) const;
    // The vertex unit's descriptor, else vuDescriptor.
    const VertexDescriptor* GetVuDesc() const;
    // Destroys the owned batches and materials and empties the list.
    void ClearBatches();
    bool GetUseAlpha() const;
    // Re-points every batch whose display list lies in an index stream at
    // the stream's current data (after the memory moved).
    void FixUpDataPointers();
    // Deletes the old tree and keeps the new one.
    void SetTriangleTree(TriangleTree* tree);
    TriangleTree* GetTriangleTree() const { return triangleTree; }
    void UpdateRenderOrder() {}

    VertexUnit* GetVertexUnit() const { return vu; }
    AttributeStream* GetIndexStream() const { return is; }
    bool IsVisible() const { return isVisible; }
    void SetVisible(bool visible) { isVisible = visible; }
    const AABB& GetAABoundingBox() const { return aaBoundingBox; }
    const Sphere& GetBoundingSphere() const { return boundingSphere; }
    void SetBoundingVolumesDirty() { areBoundingVolumesDirty = true; }

    bool isVisible = true;
    VertexUnit* vu;
    const VertexDescriptor* vuDescriptor = nullptr;
    AttributeStream* is;
    std::vector<BatchBag> batches;
    AABB aaBoundingBox;
    Sphere boundingSphere;
    bool areBoundingVolumesDirty = true;
    TriangleTree* triangleTree = nullptr;
};
