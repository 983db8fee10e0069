/*
 * Computes the packed layout of a vertex from an ordered list of attributes. Whatever changes the
 * list ends in UpdateDescriptor, which rewrites the offsets, strides and usage indices held in the
 * descriptions themselves. The buffer queries then search that list for a buffer's first and last
 * entry and rely on the entries between them belonging to the same buffer.
 */
#include "Library/Graphics/3d/VertexDescriptor.h"

#include <cstddef>

VertexDescriptor& VertexDescriptor::operator=(const VertexDescriptor& other)
{
    if (this != &other && *this != other)
    {
        descriptions = other.descriptions;
        // bufferCount is not copied with the list; the recomputation raises it where the new list
        // needs more buffers.
        UpdateDescriptor();
    }
    return *this;
}

void VertexDescriptor::Add(AttributeUsage usage, AttributeType type, int components, int frac,
                           int bufferIndex)
{
    AttributeDescription d(usage, type, components, frac);
    d.bufferIndex = bufferIndex;
    descriptions.push_back(d);
    UpdateDescriptor();
}

void VertexDescriptor::Add(const AttributeDescription& description)
{
    descriptions.push_back(description);
    UpdateDescriptor();
}

void VertexDescriptor::Reset(bool free)
{
    descriptions.clear();
    if (free)
        descriptions.shrink_to_fit();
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
                d.stride = stride;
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
        // The stride is rewritten for the whole buffer after each attribute, so the earlier ones
        // end with the full sum: a three-float position and normal plus two 16-bit uvs get offsets
        // 0, 12 and 24 and a common stride of 28.
        setStride(current, size);
        offset += d.GetAttributeSize();
        // The count only grows here, so a shorter list keeps the higher value.
        if (current + 1 > bufferCount)
            bufferCount = current + 1;
        int usageIndex = 0;
        // Earlier attributes of other buffers count too, so usage and usage index together name
        // one description in the whole layout.
        for (size_t j = 0; j < i; ++j)
        {
            if (descriptions[j].usage == d.usage)
                ++usageIndex;
        }
        d.usageIndex = usageIndex;
    }
}

int VertexDescriptor::GetAttributeCount(AttributeUsage usage) const
{
    int count = 0;
    for (const AttributeDescription& d : descriptions)
    {
        if (d.usage == usage)
            ++count;
    }
    return count;
}

int VertexDescriptor::GetStartIndex(int buffer) const
{
    for (size_t i = 0; i < descriptions.size(); ++i)
    {
        if (descriptions[i].bufferIndex == buffer)
            return static_cast<int>(i);
    }
    return -1;
}

int VertexDescriptor::GetEndIndex(int buffer) const
{
    // The test reads i before lowering it, so the unsigned index runs from the last entry down to
    // 0 and an empty list skips the body.
    for (size_t i = descriptions.size(); i-- > 0;)
    {
        if (descriptions[i].bufferIndex == buffer)
            return static_cast<int>(i);
    }
    return -1;
}

int VertexDescriptor::GetVertexSize(int buffer) const
{
    const int start = GetStartIndex(buffer);
    return start < 0 ? -1 : descriptions[static_cast<size_t>(start)].stride;
}

int VertexDescriptor::GetVertexSize() const
{
    int size = 0;
    for (const AttributeDescription& d : descriptions)
        size += d.GetAttributeSize();
    return size;
}

bool VertexDescriptor::HasLayout(int buffer, const VertexDescriptor& other) const
{
    const int start = GetStartIndex(buffer);
    if (start < 0)
        return other.descriptions.empty();
    const size_t count = static_cast<size_t>(GetAttributeCount(buffer));
    if (count != other.descriptions.size())
        return false;
    for (size_t i = 0; i < count; ++i)
    {
        if (descriptions[static_cast<size_t>(start) + i] != other.descriptions[i])
            return false;
    }
    return true;
}
