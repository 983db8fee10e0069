#pragma once
// The ordered attributes of one vertex layout. The attributes of a buffer
// stand next to each other; per buffer they are packed in order without
// gaps and share one stride.

#include "Library/Graphics/3d/AttributeDescription.h"

#include <cstddef>
#include <vector>

class VertexDescriptor
{
public:
    VertexDescriptor() = default;
    VertexDescriptor(const VertexDescriptor& other) = default;
    // Unless already equal, copies the descriptions and recomputes.
    VertexDescriptor& operator=(const VertexDescriptor& other);

    // Appends an attribute with usage index 0 and recomputes the layout.
    void Add(AttributeUsage usage, AttributeType type, int components, int frac, int bufferIndex);
    // Appends a copy and recomputes the layout.
    void Add(const AttributeDescription& description);
    // Removes every description (free: also the storage); bufferCount stays.
    void Reset(bool free);
    void Reserve(int count) { descriptions.reserve(static_cast<size_t>(count > 0 ? count : 0)); }
    // Per buffer: offsets packed in order, stride = the sum of the buffer's
    // attribute sizes; usage indices count earlier attributes of the usage.
    void UpdateDescriptor();

    int GetAttributeCount(AttributeUsage usage) const;
    bool HasAttribute(AttributeUsage usage) const { return GetAttributeCount(usage) != 0; }
    // First and last description of the buffer, -1 when it has none.
    int GetStartIndex(int buffer) const;
    int GetEndIndex(int buffer) const;
    int GetAttributeCount(int buffer) const { return GetEndIndex(buffer) - GetStartIndex(buffer) + 1; }
    int GetBufferCount() const { return bufferCount; }
    // The buffer's stride, -1 when it has no description.
    int GetVertexSize(int buffer) const;
    // The sum of all attribute sizes.
    int GetVertexSize() const;
    // The buffer's descriptions equal the other's, one by one and in number.
    bool HasLayout(int buffer, const VertexDescriptor& other) const;

    int GetDescriptionCount() const { return static_cast<int>(descriptions.size()); }
    const AttributeDescription& GetDescription(int index) const { return descriptions[static_cast<size_t>(index)]; }
    const std::vector<AttributeDescription>& GetDescriptions() const { return descriptions; }

    bool operator==(const VertexDescriptor& other) const { return descriptions == other.descriptions; }
    bool operator!=(const VertexDescriptor& other) const { return !(*this == other); }

private:
    int bufferCount = 0;
    std::vector<AttributeDescription> descriptions;
};
