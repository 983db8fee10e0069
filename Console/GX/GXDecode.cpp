// Display-list and immediate-vertex decoding: commands and vertex data in
// the console's byte order, arrays read through their registered lengths.

#include "Console/GX/GXInternal.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <functional>
#include <type_traits>
#include <unordered_map>

namespace gx
{
namespace
{

// Off, every vertex is read attribute by attribute from the state.
std::atomic<bool> g_vertexPrograms{true};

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

namespace
{
// One vertex the general way, attribute by attribute from the state; false
// when an index falls outside its array (reported unless already).
bool DecodeVertex(const GXState& s, uint8_t format, const uint8_t* data, size_t& at, GXVertexRecord& vertex,
                  bool reported)
{
    bool inside = true;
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
            if (inside && !reported)
                Fault("GX: index %u of attribute %u outside its array of %u bytes; primitive skipped", index,
                      attr, array.length);
            inside = false;
            continue;
        }
        StoreAttribute(vertex, attr, fmt, static_cast<const uint8_t*>(array.base) + offset);
    }
    return inside;
}
} // namespace

namespace
{
// One attribute of a vertex format as a primitive's vertices are read: the
// description, sizes and array are fixed for the whole list, so they are
// looked up once a format instead of once an attribute of every vertex.
struct AttributeStep
{
    enum Kind : uint8_t
    {
        kMatrix,     // the position matrix index
        kIgnored,    // a texture matrix index
        kColor,      // one of the two colours
        kComponents, // position, normal or coordinates
    };
    uint8_t attr;
    uint8_t desc; // GX_DIRECT, GX_INDEX8 or GX_INDEX16
    Kind kind;
    uint8_t type;
    uint8_t kept; // components stored
    uint8_t size; // bytes a component
    uint16_t at;  // where the components go in the record, in bytes
    float scale;
    uint32_t dataSize;
    const uint8_t* base;
    uint32_t stride;
    uint32_t length;
};

// A format's steps, in attribute order (the order of the vertex bytes).
struct VertexProgram
{
    AttributeStep steps[GX_VA_MAX_ATTR];
    int count = 0;
    size_t vertexSize = 0;
};

void BuildProgram(const GXState& s, uint8_t format, VertexProgram& program)
{
    program.count = 0;
    program.vertexSize = 0;
    for (uint32_t attr = 0; attr < GX_VA_MAX_ATTR; ++attr)
    {
        const uint8_t desc = s.vtxDesc[attr];
        if (desc != GX_DIRECT && desc != GX_INDEX8 && desc != GX_INDEX16)
            continue;
        const GXVtxAttrFmtState& fmt = s.vtxFmt[format][attr];
        AttributeStep& step = program.steps[program.count++];
        step = AttributeStep{};
        step.attr = static_cast<uint8_t>(attr);
        step.desc = desc;
        step.type = fmt.type;
        step.dataSize = static_cast<uint32_t>(AttributeDataSize(attr, fmt));
        if (attr == GX_VA_PNMTXIDX)
            step.kind = AttributeStep::kMatrix;
        else if (attr < GX_VA_POS)
            step.kind = AttributeStep::kIgnored;
        else if (attr == GX_VA_CLR0 || attr == GX_VA_CLR1)
            step.kind = AttributeStep::kColor;
        else
        {
            step.kind = AttributeStep::kComponents;
            step.size = static_cast<uint8_t>(ComponentSize(fmt.type));
            step.kept = static_cast<uint8_t>(attr == GX_VA_NRM ? 3 : ComponentCount(attr, fmt));
            const uint8_t frac = attr == GX_VA_NRM ? NormalFrac(fmt.type) : fmt.frac;
            step.scale = 1.0f / static_cast<float>(1u << (frac & 31));
            step.at = static_cast<uint16_t>(attr == GX_VA_POS   ? offsetof(GXVertexRecord, position)
                                            : attr == GX_VA_NRM ? offsetof(GXVertexRecord, normal)
                                                                : offsetof(GXVertexRecord, texCoord) +
                                                                      (attr - GX_VA_TEX0) * sizeof(float[2]));
        }
        if (desc == GX_DIRECT)
            program.vertexSize += step.dataSize;
        else
        {
            program.vertexSize += desc == GX_INDEX8 ? 1 : 2;
            const GXArrayState& array = s.arrays[attr];
            step.base = static_cast<const uint8_t*>(array.base);
            step.stride = array.stride;
            step.length = array.length;
        }
    }
}

// As Component, a type's case chosen once for all the components.
void StoreComponents(const AttributeStep& step, float* out, const uint8_t* p)
{
    const float scale = step.scale;
    const int kept = step.kept;
    switch (step.type)
    {
    case GX_U8:
        for (int i = 0; i < kept; ++i)
            out[i] = p[i] * scale;
        break;
    case GX_S8:
        for (int i = 0; i < kept; ++i)
            out[i] = static_cast<int8_t>(p[i]) * scale;
        break;
    case GX_U16:
        for (int i = 0; i < kept; ++i)
            out[i] = ReadU16(p + 2 * i) * scale;
        break;
    case GX_S16:
        for (int i = 0; i < kept; ++i)
            out[i] = static_cast<int16_t>(ReadU16(p + 2 * i)) * scale;
        break;
    default:
        for (int i = 0; i < kept; ++i)
            out[i] = ReadF32(p + 4 * i);
        break;
    }
}

// A format's program as this thread last built it, with what it was built
// from: the description, the format's attributes and the arrays of its
// indexed ones. Immediate primitives send the same format's vertices draw
// after draw under the same description.
struct BuiltProgram
{
    bool valid = false;
    uint8_t desc[GX_VA_MAX_ATTR] = {};
    GXVtxAttrFmtState formats[GX_VA_MAX_ATTR] = {};
    VertexProgram program;
};

const VertexProgram& ProgramOf(const GXState& s, uint8_t format)
{
    thread_local BuiltProgram built[GX_MAX_VTXFMT];
    BuiltProgram& b = built[format];
    bool same = b.valid && std::memcmp(b.desc, s.vtxDesc, sizeof b.desc) == 0 &&
                std::memcmp(b.formats, s.vtxFmt[format], sizeof b.formats) == 0;
    for (int k = 0; k < b.program.count && same; ++k)
    {
        const AttributeStep& step = b.program.steps[k];
        const GXArrayState& array = s.arrays[step.attr];
        same = step.desc == GX_DIRECT ||
               (step.base == array.base && step.stride == array.stride && step.length == array.length);
    }
    if (!same)
    {
        BuildProgram(s, format, b.program);
        std::memcpy(b.desc, s.vtxDesc, sizeof b.desc);
        std::memcpy(b.formats, s.vtxFmt[format], sizeof b.formats);
        b.valid = true;
    }
    return b.program;
}

void RunStep(const AttributeStep& step, GXVertexRecord& vertex, const uint8_t* p)
{
    switch (step.kind)
    {
    case AttributeStep::kMatrix:
        vertex.matrixIndex = p[0];
        break;
    case AttributeStep::kIgnored:
        break;
    case AttributeStep::kColor:
        vertex.color[step.attr - GX_VA_CLR0] = DecodeColor(p, step.type);
        break;
    case AttributeStep::kComponents:
    {
        float* out = reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(&vertex) + step.at);
        // Floats, two or three (a position, a normal, a coordinate pair):
        // the most sent, each component read where it lies.
        if (step.type == GX_F32 && step.kept >= 2)
        {
            out[0] = ReadF32(p), out[1] = ReadF32(p + 4);
            if (step.kept == 3)
                out[2] = ReadF32(p + 8);
            break;
        }
        StoreComponents(step, out, p);
        break;
    }
    }
}
} // namespace

size_t VertexSize(uint8_t format) { return ProgramOf(State(), format).vertexSize; }

bool Decode(const uint8_t* data, size_t size, bool immediate, GXPrimitiveRecords& out, GXSpareVertices* spare,
            ArrayReads* reads)
{
    const GXState& s = State();
    // Each format's steps, looked up when a primitive first uses it.
    const VertexProgram* programs[GX_MAX_VTXFMT] = {};
    if (reads)
        for (uint32_t attr = 0; attr < GX_VA_MAX_ATTR; ++attr)
            reads->from[attr] = UINT64_MAX, reads->to[attr] = 0;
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
        if (!programs[format])
            programs[format] = &ProgramOf(s, format);
        const VertexProgram& program = *programs[format];
        const size_t vertexSize = program.vertexSize;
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
        const AttributeStep* steps = program.steps;
        const int stepCount = program.count;
        const bool byProgram = g_vertexPrograms.load(std::memory_order_relaxed);
        for (uint16_t v = 0; v < count; ++v)
        {
            // Filled in place: a record is some hundreds of bytes, and a
            // character's lists are decoded at every draw. Copied from a
            // blank one (a few wide moves) rather than cleared and then
            // given its indices.
            GXVertexRecord& vertex = primitive.vertices.emplace_back(kBlankVertex);
            if (!byProgram)
            {
                skip = !DecodeVertex(s, format, data, at, vertex, skip) || skip;
                continue;
            }
            for (int k = 0; k < stepCount; ++k)
            {
                const AttributeStep& step = steps[k];
                if (step.desc == GX_DIRECT)
                {
                    RunStep(step, vertex, data + at);
                    at += step.dataSize;
                    continue;
                }
                const uint32_t index = step.desc == GX_INDEX8 ? data[at] : ReadU16(data + at);
                at += step.desc == GX_INDEX8 ? 1 : 2;
                vertex.index[step.attr] = index;
                const uint64_t offset = static_cast<uint64_t>(index) * step.stride;
                if (!step.base || offset + step.dataSize > step.length)
                {
                    if (!skip)
                        Fault("GX: index %u of attribute %u outside its array of %u bytes; primitive skipped",
                              index, step.attr, step.length);
                    skip = true;
                    continue;
                }
                if (reads)
                {
                    reads->from[step.attr] = std::min(reads->from[step.attr], offset);
                    reads->to[step.attr] = std::max<uint64_t>(reads->to[step.attr], offset + step.dataSize);
                }
                RunStep(step, vertex, step.base + offset);
            }
        }
        if (!skip)
            out.push_back(std::move(primitive));
    }
    return true;
}

namespace
{
template <class T>
using HostVector = std::vector<T, HostAllocator<T>>;

// A display list as last decoded, with everything the decode read: the
// list's bytes, the vertex description and formats, and the bytes of every
// array element it read. A level's and the figures' meshes are lists sent
// every frame with the same bytes, and checking these costs far less than
// decoding them again. A figure's skinned arrays are rewritten each frame
// where they lie: its records keep their indices, and only the attributes
// of the arrays whose bytes changed are read again.
struct KeptList
{
    HostVector<uint8_t> bytes;
    uint8_t desc[GX_VA_MAX_ATTR] = {};
    GXVtxAttrFmtState formats[GX_MAX_VTXFMT][GX_VA_MAX_ATTR] = {};
    struct Read
    {
        uint32_t attr;
        GXArrayState array;
        uint64_t from;
        HostVector<uint8_t> bytes;
    };
    HostVector<Read> reads;
    GXPrimitiveRecords records;
    bool valid = false; // decoded without a fault
    size_t footprint = 0;

    // Whether the records are what decoding the list now would give: the
    // same list, description, formats and arrays, the elements' bytes the
    // same or read again into the records here. The records' indices are
    // the list's, and each index lies inside its array as when decoded.
    bool Current(const GXState& s, const uint8_t* data, size_t size)
    {
        if (!valid || size != bytes.size() || std::memcmp(data, bytes.data(), size) != 0 ||
            std::memcmp(desc, s.vtxDesc, sizeof desc) != 0 || std::memcmp(formats, s.vtxFmt, sizeof formats) != 0)
            return false;
        uint32_t changed = 0;
        static_assert(GX_VA_MAX_ATTR <= 32);
        for (const Read& read : reads)
        {
            const GXArrayState& array = s.arrays[read.attr];
            if (array.base != read.array.base || array.stride != read.array.stride ||
                array.length != read.array.length)
                return false;
            if (std::memcmp(static_cast<const uint8_t*>(array.base) + read.from, read.bytes.data(),
                            read.bytes.size()) != 0)
                changed |= 1u << read.attr;
        }
        if (changed == 0)
            return true;
        for (Read& read : reads)
            if (changed & (1u << read.attr))
                std::memcpy(read.bytes.data(), static_cast<const uint8_t*>(read.array.base) + read.from,
                            read.bytes.size());
        for (GXPrimitiveRecord& primitive : records)
        {
            const VertexProgram& program = ProgramOf(s, primitive.vtxFmt);
            for (int k = 0; k < program.count; ++k)
            {
                const AttributeStep& step = program.steps[k];
                if (step.desc == GX_DIRECT || !(changed & (1u << step.attr)))
                    continue;
                for (GXVertexRecord& vertex : primitive.vertices)
                    RunStep(step, vertex, step.base + static_cast<uint64_t>(vertex.index[step.attr]) * step.stride);
            }
        }
        return true;
    }

    void Keep(const GXState& s, const uint8_t* data, size_t size, const ArrayReads& arrayReads)
    {
        bytes.assign(data, data + size);
        std::memcpy(desc, s.vtxDesc, sizeof desc);
        std::memcpy(formats, s.vtxFmt, sizeof formats);
        reads.clear();
        footprint = size;
        for (uint32_t attr = 0; attr < GX_VA_MAX_ATTR; ++attr)
        {
            if (arrayReads.from[attr] >= arrayReads.to[attr])
                continue;
            const GXArrayState& array = s.arrays[attr];
            const uint8_t* from = static_cast<const uint8_t*>(array.base) + arrayReads.from[attr];
            reads.push_back(Read{attr, array, arrayReads.from[attr],
                                 HostVector<uint8_t>(from, from + (arrayReads.to[attr] - arrayReads.from[attr]))});
            footprint += reads.back().bytes.size();
        }
        footprint += RecordBytes(records);
    }

    static size_t RecordBytes(const GXPrimitiveRecords& records)
    {
        size_t bytes = 0;
        for (const GXPrimitiveRecord& primitive : records)
            bytes += primitive.vertices.capacity() * sizeof(GXVertexRecord);
        return bytes;
    }
};

// The lists kept by the thread that sends them, by where they lie (a
// display list) or by a sum of their bytes (an immediate primitive's, all
// sent through one buffer); bounded in bytes (all forgotten when full: a
// level's lists are kept again at the next frame). Immediate primitives
// sent once (particles) fill their bound too: it is smaller.
template <class Key>
struct KeptLists
{
    static constexpr size_t kMaxBytes = std::is_pointer_v<Key> ? size_t{32} << 20 : size_t{8} << 20;
    std::unordered_map<Key, KeptList, std::hash<Key>, std::equal_to<Key>,
                       HostAllocator<std::pair<const Key, KeptList>>>
        lists;
    size_t bytes = 0;
};

// The records of the list kept under key, decoded again into them unless
// current.
template <class Key>
const GXPrimitiveRecords& DecodeKept(KeptLists<Key>& kept, Key key, const uint8_t* data, size_t size, bool immediate)
{
    const GXState& s = State();
    KeptList& list = kept.lists[key];
    if (list.Current(s, data, size))
        return list.records;
    // Decoded again into the same storage.
    kept.bytes -= list.footprint;
    list.footprint = 0;
    list.valid = false;
    thread_local GXSpareVertices spare;
    for (GXPrimitiveRecord& primitive : list.records)
        if (primitive.vertices.capacity() != 0 && spare.size() < 256)
            spare.push_back(std::move(primitive.vertices));
    list.records.clear();
    const uint32_t faults = GXHostGetErrorCount();
    ArrayReads reads;
    const bool whole = Decode(data, size, immediate, list.records, &spare, &reads);
    // A list with a fault is decoded (and reported) again each time; its
    // records' storage still counts.
    const bool clean = whole && GXHostGetErrorCount() == faults;
    if (clean)
        list.Keep(s, data, size, reads);
    else
        list.footprint = KeptList::RecordBytes(list.records);
    if (kept.bytes + list.footprint > KeptLists<Key>::kMaxBytes)
    {
        // Everything else is forgotten; this one stays for the caller.
        for (auto it = kept.lists.begin(); it != kept.lists.end();)
            it = it->first == key ? std::next(it) : kept.lists.erase(it);
        kept.bytes = 0;
    }
    kept.bytes += list.footprint;
    list.valid = clean;
    return list.records;
}

} // namespace

const GXPrimitiveRecords& DecodeList(const uint8_t* data, size_t size)
{
    thread_local KeptLists<const uint8_t*> kept;
    return DecodeKept(kept, data, data, size, false);
}

const GXPrimitiveRecords& DecodeImmediate(const uint8_t* data, size_t size)
{
    // A screen pass's quad, an overlay's quads: the same bytes draw after
    // draw, told apart from the others by their sum (and then compared).
    thread_local KeptLists<uint64_t> kept;
    return DecodeKept(kept, BytesHash(data, size, size), data, size, true);
}

} // namespace gx

void GXHostSetVertexPrograms(bool on) { gx::g_vertexPrograms.store(on, std::memory_order_relaxed); }

GXPrimitiveRecords GXHostDecodeDisplayList(const void* list, uint32_t byteCount)
{
    GXPrimitiveRecords out;
    if (list)
        gx::Decode(static_cast<const uint8_t*>(list), byteCount, false, out);
    return out;
}
