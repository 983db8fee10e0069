/*
 * Models a vertex attribute as a plain value that can be copied and compared. Byte sizes are not
 * stored but computed from element type and component count through GetSize. The four-argument
 * constructor derives the stride from them and leaves buffer, offset and usage index at 0.
 */
#pragma once
// What one vertex attribute is (usage, element type, component count,
// fixed-point fraction bits) and where it sits (buffer, offset, stride).

enum AttributeUsage
{
    ATTRIBUTEUSAGE_NONE = 0,
    ATTRIBUTEUSAGE_INDEX = 1,
    ATTRIBUTEUSAGE_POSITION = 2,
    ATTRIBUTEUSAGE_NORMAL = 3,
    ATTRIBUTEUSAGE_TEXTURE = 4,
    ATTRIBUTEUSAGE_COLOR = 5,
    ATTRIBUTEUSAGE_TANGENT = 6,
    ATTRIBUTEUSAGE_BINORMAL = 7,
};

enum AttributeType
{
    ATTRIBUTETYPE_FLOAT = 0,
    ATTRIBUTETYPE_U8 = 1,
    ATTRIBUTETYPE_S8 = 2,
    ATTRIBUTETYPE_U16 = 3,
    ATTRIBUTETYPE_S16 = 4,
    ATTRIBUTETYPE_U32 = 5,
    ATTRIBUTETYPE_S32 = 6,
};

enum LockFlag
{
    LOCKFLAG_SAFE = 0,
    LOCKFLAG_DISCARD = 1,
    LOCKFLAG_READONLY = 2,
    LOCKFLAG_NOOVERWRITE = 3,
};

struct AttributeDescription
{
    AttributeUsage usage = ATTRIBUTEUSAGE_NONE;
    AttributeType type = ATTRIBUTETYPE_FLOAT;
    int components = 0;
    int bufferIndex = 0;
    int startOffset = 0;
    int stride = 0;
    int frac = 0;
    int usageIndex = 0;

    AttributeDescription() = default;
    AttributeDescription(AttributeUsage usage_, AttributeType type_, int components_, int frac_)
        : usage(usage_), type(type_), components(components_), frac(frac_)
    {
        // Assumes this attribute is packed alone in its buffer: three S16 components give 3 x 2 =
        // 6 bytes. Interleaved vertices need the stride set to the whole vertex afterwards, and
        // later changes to type or components do not update it.
        stride = GetAttributeSize();
    }

    static int GetSize(AttributeType type);
    int GetComponentSize() const { return GetSize(type); }
    int GetAttributeSize() const { return GetComponentSize() * components; }

    // Buffer index and usage index are not compared.
    bool operator==(const AttributeDescription& other) const
    {
        return usage == other.usage && type == other.type && components == other.components &&
               startOffset == other.startOffset && stride == other.stride && frac == other.frac;
    }
    bool operator!=(const AttributeDescription& other) const { return !(*this == other); }
};
