/*
 * Binds the attributes of a vertex layout to device buffers and writes host-order vertices into
 * them. Stream i belongs to description i of the shared descriptor, so an index found in one list
 * serves in the other. Fill tries a block copy first, then a fixed 36-to-28-byte repack, then a
 * conversion attribute by attribute. The first two go through Lock, which admits one buffer at a
 * time and records it in lockedBuffer, and they swap to pipe order in place. Descriptors come from
 * a counted registry and go back to it in the destructor.
 */
#include "Library/Graphics/3d/VertexUnit.h"

#include "Library/Base/NeverDestroyed.h"
#include "Library/Debug/Debug.h"
#include "Library/Graphics/GraphicsManager.h"

#include <cstddef>
#include <cstring>

namespace
{

// Brings every component of count host-order vertices into pipe order.
void SwapVertices(unsigned char* data, const VertexDescriptor& descriptor, int buffer, int count)
{
    for (const AttributeDescription& d : descriptor.GetDescriptions())
    {
        if (d.bufferIndex != buffer)
            continue;
        AttributeStream::CopyElements(data, d, 0, data, d, 0, count, AttributeStream::HOST_TO_PIPE);
    }
}

} // namespace

std::vector<VertexUnit::DescriptorRecord>& VertexUnit::DescriptorCache()
{
    static NeverDestroyed<std::vector<DescriptorRecord>> cache;
    return cache.Get();
}

VertexUnit::VertexUnit(const std::vector<void*>& handles, const VertexDescriptor& descriptor_, int vertexCount)
    : size(vertexCount > 0 ? vertexCount : 0), descriptor(AcquireVertexDescriptor(descriptor_))
{
    for (const AttributeDescription& d : descriptor->GetDescriptions())
    {
        const size_t buffer = static_cast<size_t>(d.bufferIndex);
        void* handle = buffer < handles.size() ? handles[buffer] : nullptr;
        AttributeStream* stream = new AttributeStream(handle, d, size, false);
        // Several streams may share one handle, so none of them may own it; the destructor
        // destroys it once per buffer instead.
        stream->SetHandleOwner(false);
        vertexStreams.push_back(stream);
    }
}

VertexUnit::~VertexUnit()
{
    // A unit that goes away while bound must not be bound again later, nor
    // its arrays stamped by a draw (a streamed model's go with its block).
    GraphicsManager& graphics = GraphicsManager::Instance();
    if (graphics.currentVertexUnit == this)
        graphics.SetVertexUnit(nullptr, true);
    if (lockedBuffer >= 0)
        Unlock();
    if (freeBufferHandles)
    {
        if (RenderDevice* device = GraphicsManager::Instance().renderDevice)
        {
            // The handles are found through the descriptor and the streams, so this has to come
            // before either is released.
            for (int b = 0; b < descriptor->GetBufferCount(); ++b)
            {
                if (void* handle = GetHandleForBuffer(b))
                    device->DestroyBuffer(handle);
            }
        }
    }
    for (AttributeStream* stream : vertexStreams)
        stream->RemoveReference();
    ReleaseVertexDescriptor(descriptor);
}

AttributeStream* VertexUnit::GetVertexStream(AttributeUsage usage, int n) const
{
    int seen = 0;
    for (AttributeStream* stream : vertexStreams)
    {
        if (stream->GetDescription().usage == usage)
        {
            if (seen == n)
                return stream;
            ++seen;
        }
    }
    return nullptr;
}

int VertexUnit::FindIndex(const AttributeDescription& description) const
{
    const std::vector<AttributeDescription>& all = descriptor->GetDescriptions();
    for (size_t i = 0; i < all.size(); ++i)
    {
        if (all[i].usage == description.usage && all[i].usageIndex == description.usageIndex)
            return static_cast<int>(i);
    }
    return -1;
}

void* VertexUnit::GetHandleForBuffer(int buffer) const
{
    const int start = descriptor->GetStartIndex(buffer);
    return start < 0 ? nullptr : vertexStreams[static_cast<size_t>(start)]->GetHandle();
}

bool VertexUnit::Lock(int buffer, int first, int count, LockFlag flag)
{
    const int start = descriptor->GetStartIndex(buffer);
    if (start < 0)
    {
        Error("VertexUnit: no buffer %d to lock\n", buffer);
        return false;
    }
    // Locking the same buffer again is passed on to its stream. Another buffer has to wait for the
    // unlock, because GetLockedData and Unlock know a single locked buffer.
    if (lockedBuffer >= 0 && lockedBuffer != buffer)
    {
        Error("VertexUnit: buffer %d is locked; buffer %d waits\n", lockedBuffer, buffer);
        return false;
    }
    if (!vertexStreams[static_cast<size_t>(start)]->Lock(first, count, flag))
        return false;
    lockedBuffer = buffer;
    return true;
}

void VertexUnit::Unlock()
{
    if (lockedBuffer < 0)
        return;
    AttributeStream* stream = vertexStreams[static_cast<size_t>(descriptor->GetStartIndex(lockedBuffer))];
    stream->Unlock();
    // The stream may still be locked after one unlock; the buffer then stays recorded until a
    // later call leaves the stream free.
    if (!stream->IsLocked())
        lockedBuffer = -1;
}

void* VertexUnit::GetLockedData() const
{
    if (lockedBuffer < 0)
        return nullptr;
    return vertexStreams[static_cast<size_t>(descriptor->GetStartIndex(lockedBuffer))]->GetLockedData();
}

bool VertexUnit::CanBeCopiedAtOnce(const VertexDescriptor& sourceDescriptor) const
{
    // HasLayout looks at buffer 0 alone, so with a second buffer a block copy would leave part of
    // the vertex unwritten.
    return descriptor->GetBufferCount() == 1 && descriptor->HasLayout(0, sourceDescriptor);
}

bool VertexUnit::CopyAtOnce(const void* source, int first, int count, LockFlag flag)
{
    if (count < 0)
        count = size - first;
    if (!Lock(0, first, count, flag))
        return false;
    unsigned char* data = static_cast<unsigned char*>(GetLockedData());
    if (data != nullptr)
    {
        std::memcpy(data, source,
                    static_cast<size_t>(count) * static_cast<size_t>(descriptor->GetVertexSize(0)));
        SwapVertices(data, *descriptor, 0, count);
    }
    Unlock();
    return data != nullptr;
}

bool VertexUnit::TryFastCopyAnimatedVerticesWii(const void* source, const VertexDescriptor& sourceDescriptor,
                                                int first, int count, LockFlag flag)
{
    // The pointer is null until OneTimeInit has run, so it is tested before either layout is
    // dereferenced; both layouts are set there together.
    if (fastCopySourceDesc == nullptr || sourceDescriptor != *fastCopySourceDesc ||
        *descriptor != *fastCopyTargetDesc)
        return false;
    if (count < 0)
        count = size - first;
    if (!Lock(0, first, count, flag))
        return false;
    unsigned char* out = static_cast<unsigned char*>(GetLockedData());
    if (out != nullptr)
    {
        // The console writes these through the write-gather pipe in 32-byte
        // bursts; here the same bytes go straight to the buffer.
        const unsigned char* in = static_cast<const unsigned char*>(source);
        // A source vertex takes 12 + 4 + 4 + 12 + 4 = 36 bytes, a target vertex 12 + 12 + 4 = 28.
        for (int v = 0; v < count; ++v, in += 36, out += 28)
        {
            std::memcpy(out, in, 12);
            // Source bytes 12 to 19 are the two dropped words; bytes 20 to 35, the normal and the
            // uvs, move to 12 to 27.
            std::memcpy(out + 12, in + 20, 16);
        }
        // out has moved past the last vertex by now, so the start is fetched again.
        SwapVertices(static_cast<unsigned char*>(GetLockedData()), *descriptor, 0, count);
    }
    Unlock();
    return out != nullptr;
}

bool VertexUnit::Fill(const void* source, const VertexDescriptor& sourceDescriptor, int first, int count,
                      LockFlag flag)
{
    if (source == nullptr)
        return false;
    if (count < 0)
        count = size - first;
    if (first < 0 || count < 0 || first + count > size)
    {
        Error("VertexUnit: fill of %d vertices from %d outside the %d of the unit\n", count, first, size);
        return false;
    }
    if (CanBeCopiedAtOnce(sourceDescriptor))
        return CopyAtOnce(source, first, count, flag);
    // False can mean other layouts or a lock that failed; both fall through to the attribute loop.
    if (TryFastCopyAnimatedVerticesWii(source, sourceDescriptor, first, count, flag))
        return true;
    bool any = false;
    for (const AttributeDescription& d : sourceDescriptor.GetDescriptions())
    {
        const int index = FindIndex(d);
        // The call stands left of the || so that a stream is still filled after an earlier one
        // succeeded. Source attributes without a match are skipped, and one success is enough for
        // a true result.
        if (index >= 0)
            any = vertexStreams[static_cast<size_t>(index)]->Fill(source, d, first, count, flag) || any;
    }
    return any;
}

void VertexUnit::OneTimeInit()
{
    DescriptorCache().reserve(64);
    // A repeated call must not take further references on the two layouts.
    if (fastCopySourceDesc != nullptr)
        return;
    VertexDescriptor source;
    source.Add(ATTRIBUTEUSAGE_POSITION, ATTRIBUTETYPE_FLOAT, 3, 0, 0);
    // The two words without a usage stand in the list so that the normal lands at offset 20, where
    // the fast copy reads it.
    source.Add(ATTRIBUTEUSAGE_NONE, ATTRIBUTETYPE_U8, 4, 0, 0);
    source.Add(ATTRIBUTEUSAGE_NONE, ATTRIBUTETYPE_U8, 4, 0, 0);
    source.Add(ATTRIBUTEUSAGE_NORMAL, ATTRIBUTETYPE_FLOAT, 3, 0, 0);
    source.Add(ATTRIBUTEUSAGE_TEXTURE, ATTRIBUTETYPE_S16, 2, 7, 0);
    VertexDescriptor target;
    target.Add(ATTRIBUTEUSAGE_POSITION, ATTRIBUTETYPE_FLOAT, 3, 0, 0);
    target.Add(ATTRIBUTEUSAGE_NORMAL, ATTRIBUTETYPE_FLOAT, 3, 0, 0);
    target.Add(ATTRIBUTEUSAGE_TEXTURE, ATTRIBUTETYPE_S16, 2, 7, 0);
    // Held for the whole run.
    fastCopySourceDesc = AcquireVertexDescriptor(source);
    fastCopyTargetDesc = AcquireVertexDescriptor(target);
}

const VertexDescriptor* VertexUnit::AcquireVertexDescriptor(const VertexDescriptor& descriptor)
{
    std::vector<DescriptorRecord>& cache = DescriptorCache();
    for (DescriptorRecord& record : cache)
    {
        if (*record.descriptor == descriptor)
        {
            ++record.references;
            return record.descriptor;
        }
    }
    // The records point to separate heap copies, so a descriptor keeps its address when the vector
    // grows or erases a record.
    VertexDescriptor* copy = new VertexDescriptor(descriptor);
    cache.push_back(DescriptorRecord{copy, 1});
    return copy;
}

void VertexUnit::ReleaseVertexDescriptor(const VertexDescriptor* descriptor)
{
    if (descriptor == nullptr)
        return;
    std::vector<DescriptorRecord>& cache = DescriptorCache();
    for (size_t i = 0; i < cache.size(); ++i)
    {
        // The match is by address, so a pointer must come from AcquireVertexDescriptor to lower a
        // count; an equal descriptor held elsewhere has no effect.
        if (cache[i].descriptor != descriptor)
            continue;
        if (--cache[i].references == 0)
        {
            delete cache[i].descriptor;
            cache.erase(cache.begin() + static_cast<long>(i));
        }
        return;
    }
}

int VertexUnit::GetSharedDescriptorCount()
{
    return static_cast<int>(DescriptorCache().size());
}

int VertexUnit::GetPositionCount() const
{
    const AttributeStream* positions = GetVertexStream(ATTRIBUTEUSAGE_POSITION, 0);
    return positions ? positions->GetSize() : 0;
}

int VertexUnit::GetPositionStride() const
{
    const AttributeStream* positions = GetVertexStream(ATTRIBUTEUSAGE_POSITION, 0);
    if (!positions)
    {
        Error("Vertex unit: no position stream\n");
        return 0;
    }
    const AttributeDescription& d = positions->GetDescription();
    // Readers walk the raw memory with this stride and take three floats at each step, so any
    // other format is reported as 0. For the fast-copy target layout the result is 28.
    if (d.type != ATTRIBUTETYPE_FLOAT || d.components < 3 || d.stride < 12)
    {
        Error("Vertex unit: positions must be three floats (type %d, %d components, stride %d)\n",
              static_cast<int>(d.type), d.components, d.stride);
        return 0;
    }
    return d.stride;
}

const unsigned char* VertexUnit::LockPositions()
{
    AttributeStream* positions = GetVertexStream(ATTRIBUTEUSAGE_POSITION, 0);
    // This goes to the stream directly and leaves lockedBuffer unchanged, so the lock is ended
    // with UnlockPositions rather than Unlock.
    if (!positions || !positions->Lock(0, -1, LOCKFLAG_READONLY))
        return nullptr;
    const void* data = positions->GetLockedData();
    if (!data)
    {
        // A null result leaves no lock of this call behind, so the caller owes an UnlockPositions
        // only after a non-null one.
        positions->Unlock();
        return nullptr;
    }
    // The pointer is moved to the first position within the vertex; the next ones follow
    // GetPositionStride bytes apart.
    return static_cast<const unsigned char*>(data) + positions->GetDescription().startOffset;
}

void VertexUnit::UnlockPositions()
{
    if (AttributeStream* positions = GetVertexStream(ATTRIBUTEUSAGE_POSITION, 0))
        positions->Unlock();
}
