#pragma once
// Ordered list of the attributes of a vertex layout. Least form; the
// rendering core completes it.

#include "Library/Graphics/3d/AttributeDescription.h"

#include <vector>

class VertexDescriptor
{
public:
    // Appends an attribute with usage index 0 and recomputes the layout.
    void Add(AttributeUsage usage, AttributeType type, int components, int frac, int bufferIndex);
    // Per buffer: attributes packed in order without gaps, stride = the sum
    // of the buffer's attribute sizes; usage indices count earlier
    // attributes of the same usage.
    void UpdateDescriptor();

    int GetBufferCount() const { return bufferCount; }
    const std::vector<AttributeDescription>& GetDescriptions() const { return descriptions; }

private:
    int bufferCount = 0;
    std::vector<AttributeDescription> descriptions;
};
