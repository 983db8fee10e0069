#pragma once
// A drawable mesh: batches, each with its material. Least form until the
// rendering core is built: the batch materials, and for the line meshes of
// debug drawing their positions, colours and 16-bit indices.

#include "Library/Math/Vector3.h"

#include <cstdint>
#include <vector>

class BaseMaterial;

class Mesh
{
public:
    Mesh() = default;
    virtual ~Mesh() = default;
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    // The material is not owned.
    void AddBatch(BaseMaterial* material) { batchMaterials.push_back(material); }
    unsigned GetBatchCount() const { return static_cast<unsigned>(batchMaterials.size()); }
    // Null for a batch the mesh does not have.
    BaseMaterial* GetBatchMaterial(unsigned batch) const
    {
        return batch < batchMaterials.size() ? batchMaterials[batch] : nullptr;
    }

    // Line geometry (debug meshes): pairs of indices into the positions.
    std::vector<Vector3> positions;
    std::vector<uint32_t> colors;
    std::vector<uint16_t> indices;

private:
    std::vector<BaseMaterial*> batchMaterials;
};
