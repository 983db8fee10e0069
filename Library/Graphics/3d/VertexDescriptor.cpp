#include "Library/Graphics/3d/VertexDescriptor.h"

#include <cstddef>

void VertexDescriptor::Add(AttributeUsage usage, AttributeType type, int components, int frac,
                           int bufferIndex)
{
    AttributeDescription d(usage, type, components, frac);
    d.bufferIndex = bufferIndex;
    descriptions.push_back(d);
    UpdateDescriptor();
}

void VertexDescriptor::UpdateDescriptor()
{
    int current = 0;
    int offset = 0;
    int size = 0;
    auto setStride = [this](int buffer, int stride)
    {
        for (AttributeDescription& d : descriptions)
        {
            if (d.bufferIndex == buffer)
            {
                d.stride = stride;
            }
        }
    };
    for (size_t i = 0; i < descriptions.size(); ++i)
    {
        AttributeDescription& d = descriptions[i];
        if (d.bufferIndex != current)
        {
            setStride(current, size);
            offset = 0;
            size = 0;
            current = d.bufferIndex;
        }
        d.startOffset = offset;
        size += d.GetAttributeSize();
        setStride(current, size);
        offset += d.GetAttributeSize();
        if (current + 1 > bufferCount)
        {
            bufferCount = current + 1;
        }
        int usageIndex = 0;
        for (size_t j = 0; j < i; ++j)
        {
            if (descriptions[j].usage == d.usage)
            {
                ++usageIndex;
            }
        }
        d.usageIndex = usageIndex;
    }
}
