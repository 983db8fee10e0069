#pragma once
// The attribute streams of one vertex layout. Least form (no shared
// descriptor registry, no device buffers); the rendering core completes it.

#include "Library/Graphics/3d/AttributeStream.h"
#include "Library/Graphics/3d/VertexDescriptor.h"
#include "Library/Math/PositionSource.h"

#include <memory>
#include <vector>

class VertexUnit : public PositionSource
{
public:
    // handles: one buffer per buffer index of the descriptor.
    VertexUnit(const std::vector<void*>& handles, const VertexDescriptor& descriptor, int vertexCount);
    // Frees the device buffers the unit owns.
    ~VertexUnit();
    VertexUnit(const VertexUnit&) = delete;
    VertexUnit& operator=(const VertexUnit&) = delete;

    // The n-th stream of the usage (0-based), or null.
    AttributeStream* GetVertexStream(AttributeUsage usage, int n) const;
    const VertexDescriptor& GetDescriptor() const { return descriptor; }
    int GetSize() const { return size; }
    // The device buffers the unit frees with itself (made for it by the
    // graphics manager; units over given buffers own none).
    void SetOwnedBuffers(const std::vector<void*>& buffers) { ownedBuffers = buffers; }

    // The first position stream, for readers outside graphics (triangle trees).
    int GetPositionCount() const override;
    int GetPositionStride() const override;
    const unsigned char* LockPositions() override;
    void UnlockPositions() override;

private:
    int size;
    VertexDescriptor descriptor;
    std::vector<std::unique_ptr<AttributeStream>> vertexStreams;
    std::vector<void*> ownedBuffers;
};
