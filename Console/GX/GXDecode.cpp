// Display-list and immediate-vertex decoding: commands and vertex data in
// the console's byte order, arrays read through their registered lengths.

#include "Console/GX/GXInternal.h"

#include <cstring>

namespace gx
{
namespace
{

constexpr uint8_t CMD_NOP = 0x00;
constexpr uint8_t CMD_INVAL_VTX = 0x48;

uint16_t ReadU16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}
uint32_t ReadU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}
float ReadF32(const uint8_t* p)
{
    const uint32_t bits = ReadU32(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool IsPrimitive(uint8_t command)
{
    switch (command & 0xF8)
    {
    case GX_QUADS:
    case GX_TRIANGLES:
    case GX_TRIANGLESTRIP:
    case GX_TRIANGLEFAN:
    case GX_LINES:
    case GX_LINESTRIP:
    case GX_POINTS:
        return true;
    default:
        return false;
    }
}

int ComponentCount(uint32_t attr, const GXVtxAttrFmtState& fmt)
{
    if (attr == GX_VA_POS)
        return fmt.count == GX_POS_XY ? 2 : 3;
    if (attr == GX_VA_NRM)
        return fmt.count == GX_NRM_XYZ ? 3 : 9;
    if (attr >= GX_VA_TEX0)
        return fmt.count == GX_TEX_S ? 1 : 2;
    return 0;
}

int ComponentSize(uint8_t type)
{
    switch (type)
    {
    case GX_U8:
    case GX_S8:
        return 1;
    case GX_U16:
    case GX_S16:
        return 2;
    default:
        return 4;
    }
}

int ColorSize(uint8_t type)
{
    switch (type)
    {
    case GX_RGB565:
    case GX_RGBA4:
        return 2;
    case GX_RGB8:
    case GX_RGBA6:
        return 3;
    default:
        return 4;
    }
}

// Bytes of one attribute's data (direct, or one array element).
size_t AttributeDataSize(uint32_t attr, const GXVtxAttrFmtState& fmt)
{
    if (attr < GX_VA_POS)
        return 1; // matrix indices
    if (attr == GX_VA_CLR0 || attr == GX_VA_CLR1)
        return static_cast<size_t>(ColorSize(fmt.type));
    return static_cast<size_t>(ComponentCount(attr, fmt) * ComponentSize(fmt.type));
}

float Component(const uint8_t* p, uint8_t type, uint8_t frac)
{
    const float scale = 1.0f / static_cast<float>(1u << (frac & 31));
    switch (type)
    {
    case GX_U8:
        return p[0] * scale;
    case GX_S8:
        return static_cast<int8_t>(p[0]) * scale;
    case GX_U16:
        return ReadU16(p) * scale;
    case GX_S16:
        return static_cast<int16_t>(ReadU16(p)) * scale;
    default:
        return ReadF32(p);
    }
}

uint32_t Expand(uint32_t value, int bits)
{
    return (value << (8 - bits)) | (value >> (2 * bits - 8));
}

uint32_t DecodeColor(const uint8_t* p, uint8_t type)
{
    uint32_t r = 0, g = 0, b = 0, a = 255;
    switch (type)
    {
    case GX_RGB565:
    {
        const uint32_t v = ReadU16(p);
        r = Expand(v >> 11, 5);
        g = Expand((v >> 5) & 63, 6);
        b = Expand(v & 31, 5);
        break;
    }
    case GX_RGB8:
        r = p[0], g = p[1], b = p[2];
        break;
    case GX_RGBX8:
        r = p[0], g = p[1], b = p[2];
        break;
    case GX_RGBA4:
    {
        const uint32_t v = ReadU16(p);
        r = (v >> 12) * 17, g = ((v >> 8) & 15) * 17, b = ((v >> 4) & 15) * 17, a = (v & 15) * 17;
        break;
    }
    case GX_RGBA6:
    {
        const uint32_t v = static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
        r = Expand(v >> 18, 6), g = Expand((v >> 12) & 63, 6), b = Expand((v >> 6) & 63, 6),
        a = Expand(v & 63, 6);
        break;
    }
    default:
        r = p[0], g = p[1], b = p[2], a = p[3];
        break;
    }
    return r << 24 | g << 16 | b << 8 | a;
}

// Normals have fixed fraction bits: 6 for 8-bit, 14 for 16-bit components.
uint8_t NormalFrac(uint8_t type)
{
    return type == GX_S8 ? 6 : type == GX_S16 ? 14 : 0;
}

void StoreAttribute(GXVertexRecord& vertex, uint32_t attr, const GXVtxAttrFmtState& fmt, const uint8_t* p)
{
    if (attr == GX_VA_PNMTXIDX)
    {
        vertex.matrixIndex = p[0];
        return;
    }
    if (attr < GX_VA_POS)
        return;
    if (attr == GX_VA_CLR0 || attr == GX_VA_CLR1)
    {
        vertex.color[attr - GX_VA_CLR0] = DecodeColor(p, fmt.type);
        return;
    }
    const int size = ComponentSize(fmt.type);
    const int count = ComponentCount(attr, fmt);
    float* out = attr == GX_VA_POS   ? vertex.position
                 : attr == GX_VA_NRM ? vertex.normal
                                     : vertex.texCoord[attr - GX_VA_TEX0];
    const int kept = attr == GX_VA_NRM ? 3 : count; // the first normal of a basis
    for (int i = 0; i < kept; ++i)
        out[i] = Component(p + i * size, fmt.type, attr == GX_VA_NRM ? NormalFrac(fmt.type) : fmt.frac);
}

} // namespace

size_t VertexSize(uint8_t format)
{
    const GXState& s = State();
    size_t size = 0;
    for (uint32_t attr = 0; attr < GX_VA_MAX_ATTR; ++attr)
    {
        switch (s.vtxDesc[attr])
        {
        case GX_DIRECT:
            size += AttributeDataSize(attr, s.vtxFmt[format][attr]);
            break;
        case GX_INDEX8:
            size += 1;
            break;
        case GX_INDEX16:
            size += 2;
            break;
        default:
            break;
        }
    }
    return size;
}

namespace
{
// A vertex before its attributes: every value zero, no index.
const GXVertexRecord kBlankVertex = []
{
    GXVertexRecord vertex{};
    for (uint32_t& index : vertex.index)
        index = GX_NO_INDEX;
    return vertex;
}();
} // namespace

bool Decode(const uint8_t* data, size_t size, bool immediate, GXPrimitiveRecords& out, GXSpareVertices* spare)
{
    const GXState& s = State();
    size_t at = 0;
    while (at < size)
    {
        const uint8_t command = data[at];
        if (command == CMD_NOP || command == CMD_INVAL_VTX)
        {
            ++at;
            continue;
        }
        if (!IsPrimitive(command))
        {
            Fault("GX: unknown command 0x%02X at byte %zu of %zu; rest of the list skipped", command, at,
                  size);
            return false;
        }
        if (size - at < 3)
        {
            Fault("GX: primitive header at byte %zu overruns the list of %zu bytes", at, size);
            return false;
        }
        const uint8_t format = command & 7;
        const uint16_t count = ReadU16(data + at + 1);
        at += 3;
        const size_t vertexSize = VertexSize(format);
        if (vertexSize == 0)
        {
            Fault("GX: primitive with an empty vertex description; rest of the list skipped");
            return false;
        }
        if (static_cast<size_t>(count) * vertexSize > size - at)
        {
            Fault("GX: %u vertices of %zu bytes overrun the list (%zu bytes left)", count, vertexSize,
                  size - at);
            return false;
        }
        GXPrimitiveRecord primitive{static_cast<GXPrimitive>(command & 0xF8), format, count, immediate, {}};
        if (spare && !spare->empty())
        {
            primitive.vertices = std::move(spare->back());
            spare->pop_back();
            primitive.vertices.clear();
        }
        primitive.vertices.reserve(count);
        bool skip = false;
        for (uint16_t v = 0; v < count; ++v)
        {
            // Filled in place: a record is some hundreds of bytes, and a
            // character's lists are decoded at every draw. Copied from a
            // blank one (a few wide moves) rather than cleared and then
            // given its indices.
            GXVertexRecord& vertex = primitive.vertices.emplace_back(kBlankVertex);
            for (uint32_t attr = 0; attr < GX_VA_MAX_ATTR; ++attr)
            {
                const uint8_t type = s.vtxDesc[attr];
                if (type == GX_NONE)
                    continue;
                const GXVtxAttrFmtState& fmt = s.vtxFmt[format][attr];
                const size_t dataSize = AttributeDataSize(attr, fmt);
                if (type == GX_DIRECT)
                {
                    StoreAttribute(vertex, attr, fmt, data + at);
                    at += dataSize;
                    continue;
                }
                const uint32_t index = type == GX_INDEX8 ? data[at] : ReadU16(data + at);
                at += type == GX_INDEX8 ? 1 : 2;
                vertex.index[attr] = index;
                const GXArrayState& array = s.arrays[attr];
                const uint64_t offset = static_cast<uint64_t>(index) * array.stride;
                if (!array.base || offset + dataSize > array.length)
                {
                    if (!skip)
                        Fault("GX: index %u of attribute %u outside its array of %u bytes; primitive skipped",
                              index, attr, array.length);
                    skip = true;
                    continue;
                }
                StoreAttribute(vertex, attr, fmt, static_cast<const uint8_t*>(array.base) + offset);
            }
        }
        if (!skip)
            out.push_back(std::move(primitive));
    }
    return true;
}

} // namespace gx

GXPrimitiveRecords GXHostDecodeDisplayList(const void* list, uint32_t byteCount)
{
    GXPrimitiveRecords out;
    if (list)
        gx::Decode(static_cast<const uint8_t*>(list), byteCount, false, out);
    return out;
}
