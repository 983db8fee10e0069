#pragma once
// The attribute streams of one vertex layout, one stream per description.
// Equal layouts share one descriptor through a registry, so comparing
// layouts is mostly comparing pointers. The unit holds one reference to each
// stream and (unless made over caller memory) destroys its device buffers.

#include "Library/Graphics/3d/AttributeStream.h"
#include "Library/Graphics/3d/VertexDescriptor.h"
#include "Library/Math/PositionSource.h"

#include <vector>

class VertexUnit : public PositionSource
{
public:
    // handles: one buffer per buffer index of the descriptor.
    VertexUnit(const std::vector<void*>& handles, const VertexDescriptor& descriptor, int vertexCount);
    ~VertexUnit() override;
    VertexUnit(const VertexUnit&) = delete;
    VertexUnit& operator=(const VertexUnit&) = delete;

    // The n-th stream of the usage (0-based), or null.
    AttributeStream* GetVertexStream(AttributeUsage usage, int n) const;
    int GetStreamCount() const { return static_cast<int>(vertexStreams.size()); }
    AttributeStream* GetStream(int index) const { return vertexStreams[static_cast<size_t>(index)]; }
    const VertexDescriptor& GetDescriptor() const { return *descriptor; }
    // The registry's shared copy (equal layouts give the same pointer).
    const VertexDescriptor* GetSharedDescriptor() const { return descriptor; }
    // The index of the description with the same usage and usage index, or -1.
    int FindIndex(const AttributeDescription& description) const;
    int GetSize() const { return size; }
    // The handle of the buffer's first stream (null when it has none).
    void* GetHandleForBuffer(int buffer) const;

    // Locks the buffer's first stream, whose stride covers whole vertices.
    bool Lock(int buffer, int first, int count, LockFlag flag);
    void Unlock();
    void* GetLockedData() const;
    int GetLockedBuffer() const { return lockedBuffer; }

    // Writes count vertices (-1: to the end) of the host-order source, laid
    // out as the source descriptor says, from vertex first on.
    bool Fill(const void* source, const VertexDescriptor& sourceDescriptor, int first, int count, LockFlag flag);
    // One buffer whose layout equals the source's.
    bool CanBeCopiedAtOnce(const VertexDescriptor& sourceDescriptor) const;
    bool CopyAtOnce(const void* source, int first, int count, LockFlag flag);
    // Skinned vertices (position, two 4-byte words, normal, 16-bit uvs) into
    // the stripped layout, dropping the two words; false when the layouts
    // are not those two.
    bool TryFastCopyAnimatedVerticesWii(const void* source, const VertexDescriptor& sourceDescriptor, int first,
                                        int count, LockFlag flag);

    // Once at graphics start-up: the registry and the fast-copy layouts.
    static void OneTimeInit();
    // The registry's equal descriptor with its count raised, else a new copy.
    static const VertexDescriptor* AcquireVertexDescriptor(const VertexDescriptor& descriptor);
    // Lowers the count; deletes the descriptor with the last. Null is ignored.
    static void ReleaseVertexDescriptor(const VertexDescriptor* descriptor);
    // Host addition for tests: descriptors in the registry.
    static int GetSharedDescriptorCount();
    static const VertexDescriptor* GetFastCopySourceDesc() { return fastCopySourceDesc; }
    static const VertexDescriptor* GetFastCopyTargetDesc() { return fastCopyTargetDesc; }

    // The first position stream, for readers outside graphics (triangle
    // trees); its data are in pipe order.
    int GetPositionCount() const override;
    int GetPositionStride() const override;
    const unsigned char* LockPositions() override;
    void UnlockPositions() override;

    // The unit destroys its device buffers (cleared for caller memory).
    bool freeBufferHandles = true;

private:
    struct DescriptorRecord
    {
        VertexDescriptor* descriptor;
        int references;
    };

    int lockedBuffer = -1;
    int size;
    const VertexDescriptor* descriptor;
    std::vector<AttributeStream*> vertexStreams;

    static std::vector<DescriptorRecord>& DescriptorCache();
    static inline const VertexDescriptor* fastCopySourceDesc = nullptr;
    static inline const VertexDescriptor* fastCopyTargetDesc = nullptr;
};
