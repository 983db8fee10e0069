#include "Library/Graphics/3d/VertexUnit.h"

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
