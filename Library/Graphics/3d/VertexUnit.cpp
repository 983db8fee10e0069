#include "Library/Graphics/3d/VertexUnit.h"

#include "Library/Debug/Debug.h"
#include "Library/Graphics/GraphicsManager.h"

#include <cstddef>

VertexUnit::VertexUnit(const std::vector<void*>& handles, const VertexDescriptor& descriptor_,
                       int vertexCount)
    : size(vertexCount), descriptor(descriptor_)
{
    for (const AttributeDescription& d : descriptor.GetDescriptions())
    {
        const size_t buffer = static_cast<size_t>(d.bufferIndex);
        void* handle = buffer < handles.size() ? handles[buffer] : nullptr;
        vertexStreams.push_back(std::make_unique<AttributeStream>(handle, d, vertexCount, false));
    }
}

AttributeStream* VertexUnit::GetVertexStream(AttributeUsage usage, int n) const
{
    int seen = 0;
    for (const std::unique_ptr<AttributeStream>& stream : vertexStreams)
    {
        if (stream->GetDescription().usage == usage)
        {
            if (seen == n)
            {
                return stream.get();
            }
            ++seen;
        }
    }
    return nullptr;
}

VertexUnit::~VertexUnit()
{
    RenderDevice* device = GraphicsManager::Instance().renderDevice;
    for (void* buffer : ownedBuffers)
    {
        if (device)
            device->DestroyBuffer(buffer);
    }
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
    if (!positions)
        return nullptr;
    positions->Lock(0, -1, LOCKFLAG_READONLY);
    const void* data = positions->GetLockedData();
    if (!data)
    {
        positions->Unlock();
        return nullptr;
    }
    return static_cast<const unsigned char*>(data) + positions->GetDescription().startOffset;
}

void VertexUnit::UnlockPositions()
{
    if (AttributeStream* positions = GetVertexStream(ATTRIBUTEUSAGE_POSITION, 0))
        positions->Unlock();
}
