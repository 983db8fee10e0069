// The recording graphics pipe: state setters, immediate vertices, the
// write-gather pipe, tokens, breakpoints and copies.

#include "Console/GX/GXInternal.h"
#include "Console/GX/GXTexture.h"

#include "Console/OS/HostAllocator.h"
#include "Console/OS/OS.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace gx
{
namespace
{

// Written by the setters below without a lock, so those calls belong on one thread.
GXState g_state;
// Texture memory, addressed in bytes. GXLoadTlut copies palettes into it as given, without
// swapping their bytes.
uint8_t g_tmem[GX_TMEM_SIZE];
GXTlutRegionCallback g_tlutRegionCallback = nullptr;

// The log of decoded primitives until GXHostTakePrimitives takes it. g_recordedVertices is the sum
// of the vertices held in it, and the two are cleared together.
GXPrimitiveRecords g_primitives;
size_t g_recordedVertices = 0;
uint64_t g_primitiveCount = 0;
GXCopyRecords g_copies;

// Records a copy, keeping the latest GX_HOST_MAX_RECORDED for the host: the
// older ones go a batch at a time (and when taken), so that a run nobody
// takes them from moves no records on each copy.
void RecordCopy(const GXCopyRecord& record)
{
    // Trimming waits for twice the limit. With a limit of 100, the 200th copy drops the oldest
    // 100, and the next trim comes 100 copies later.
    g_copies.push_back(record);
    if (g_copies.size() >= 2 * GX_HOST_MAX_RECORDED)
        g_copies.erase(g_copies.begin(), g_copies.end() - GX_HOST_MAX_RECORDED);
}

uint32_t g_errors = 0;
bool g_quiet = false;
// Off: the recording pipe, which decodes, logs and records but draws nothing.
std::atomic<bool> g_pixels{true};
// GXHostSetWidestLanes.
std::atomic<bool> g_widestLanes{true};

// Palettes as loaded into texture memory, by address.
std::vector<GXTlutInfo> g_tluts;

// Host memory the pipe may use besides the arenas (tests, tools).
struct Region
{
    uintptr_t base;
    uint64_t bytes;
};
// Guards g_regions alone.
std::mutex g_regionLock;
std::vector<Region> g_regions;
const void* g_lastRefused = nullptr;

// Immediate primitive under way, or the write-gather redirection.
bool g_inBegin = false;
// The write-gather pipe's bytes of the primitive under way, in a block
// grown as needed and counted apart: vertices are written a component at
// a time, and a vector's checks and stores of its end on every byte cost
// more than the bytes.
struct ImmediateBytes
{
    // The block's own size serves as the capacity; the bytes in use are counted by size, and what
    // lies past it is left over from earlier primitives.
    std::vector<uint8_t, HostAllocator<uint8_t>> block;
    size_t size = 0;

    void Put(const uint8_t* bytes, size_t count)
    {
        // The used size never exceeds the block's, so the subtraction cannot wrap. Four bytes into
        // an empty block make it 260 bytes long, and later growth at least doubles it.
        if (block.size() - size < count)
            block.resize(std::max<size_t>(2 * block.size(), size + count + 256));
        std::memcpy(block.data() + size, bytes, count);
        size += count;
    }
    // A value's few bytes: a copy of known size. Growing is out of line:
    // the copy needs no registers saved.
    template <size_t Count>
    void Put(const uint8_t* bytes)
    {
        if (block.size() - size < Count) [[unlikely]]
            Grow(Count);
        std::memcpy(block.data() + size, bytes, Count);
        size += Count;
    }
    [[gnu::noinline]] void Grow(size_t count) { block.resize(std::max<size_t>(2 * block.size(), size + count + 256)); }
};
ImmediateBytes g_immediate;
// Where the next redirected byte goes, or null when the pipe is not redirected. It moves on with
// each write and knows no end, so the caller's buffer must have room for all that is sent.
uint8_t* g_redirect = nullptr;

// FIFO position and breakpoint.
uint8_t* g_fifoBase = nullptr;
uint32_t g_fifoSize = 0;
// Kept below g_fifoSize by Issue, which moves the position but stores no command bytes.
uint32_t g_fifoOffset = 0;
GXBreakPtCallback g_breakPtCallback = nullptr;
bool g_breakPtEnabled = false;
uintptr_t g_breakPt = 0;

// Tokens are read from other threads (the loader waits on them).
std::mutex g_tokenLock;
std::condition_variable g_tokenChanged;
uint16_t g_tokenRegister = 0;
// While this is set, GXSetDrawSync parks its token in g_pendingToken instead of writing the
// register.
bool g_tokenHeld = false;
bool g_tokenPending = false;
uint16_t g_pendingToken = 0;

// Takes g_tokenLock itself, so the caller must not hold it. Waiters are woken after the unlock and
// can take the lock at once.
void WriteToken(uint16_t value)
{
    {
        std::lock_guard<std::mutex> lock(g_tokenLock);
        g_tokenRegister = value;
    }
    g_tokenChanged.notify_all();
}

// Two switches decide where bytes go. A redirection takes them first, even inside GXBegin; next
// comes the open primitive; with neither, they are reported and dropped.
void WriteBytes(const uint8_t* bytes, size_t count)
{
    if (g_redirect)
    {
        std::memcpy(g_redirect, bytes, count);
        g_redirect += count;
        return;
    }
    if (!g_inBegin)
    {
        Fault("GX: %zu vertex bytes written outside GXBegin/GXEnd; ignored", count);
        return;
    }
    g_immediate.Put(bytes, count);
}

// Values' bytes, Bytes each, big end first. Vertices are written a
// component at a time, millions a second: the bytes go where they belong in
// a few stores (WriteBytes' copy of any length and the vector's range insert
// cost more than the bytes), a position's or a coordinate pair's values in
// one go; outside GXBegin, WriteBytes reports each value as sent alone.
template <int Bytes, class... Values>
[[gnu::always_inline]] inline void WriteBigEndian(Values... values)
{
    constexpr int kCount = sizeof...(Values);
    const uint32_t words[kCount] = {static_cast<uint32_t>(values)...};
    uint8_t out[Bytes * kCount];
    for (int k = 0; k < kCount; ++k)
    {
        // One swap and one store a value where the host's order allows.
        uint32_t word = words[k] << (8 * (4 - Bytes));
        // The shift has put the wanted bytes at the top: with Bytes at 2, 0x1234 is now
        // 0x12340000. The swap makes 12 34 the first bytes in memory, and the copy below takes
        // just those.
        if constexpr (std::endian::native == std::endian::little)
            word = __builtin_bswap32(word);
        std::memcpy(out + Bytes * k, &word, Bytes);
    }
    if (g_redirect)
    {
        std::memcpy(g_redirect, out, sizeof out);
        g_redirect += sizeof out;
    }
    else if (!g_inBegin)
        for (int k = 0; k < kCount; ++k)
            WriteBytes(out + Bytes * k, Bytes);
    else
        g_immediate.Put<sizeof out>(out);
}

// Uses memcpy because reading a float through an integer pointer is undefined. 1.0f gives
// 0x3F800000.
uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

} // namespace

GXState& State()
{
    return g_state;
}
uint8_t* Tmem()
{
    return g_tmem;
}

// Reports a misuse in printf style and returns, so each caller must itself skip the bad command.
// The count goes up before the quiet test, so GXHostGetErrorCount includes faults that were not
// printed. The newline is added here, so formats carry none.
void Fault(const char* format, ...)
{
    ++g_errors;
    if (g_quiet)
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}

// Moves the FIFO position as if a command of that many bytes had been sent, and fires the
// breakpoint when the position passes it. Does nothing until a FIFO with a size is set.
void Issue(uint32_t bytes)
{
    if (!g_fifoBase || g_fifoSize == 0)
        return;
    const uintptr_t from = reinterpret_cast<uintptr_t>(g_fifoBase) + g_fifoOffset;
    // Added in 64 bits so that the sum cannot wrap before the remainder is taken.
    g_fifoOffset = static_cast<uint32_t>((static_cast<uint64_t>(g_fifoOffset) + bytes) % g_fifoSize);
    const uintptr_t to = reinterpret_cast<uintptr_t>(g_fifoBase) + g_fifoOffset;
    if (!g_breakPtEnabled)
        return;
    // The span leaves out its start and includes its end, so a breakpoint at the present position
    // waits until the ring comes round again. In a FIFO of 100 bytes, 8 bytes sent from offset 96
    // end at 4, and the second form covers offsets 97 to 99 and 0 to 4.
    const bool passed =
        from <= to ? (g_breakPt > from && g_breakPt <= to) : (g_breakPt > from || g_breakPt <= to);
    if (passed)
    {
        // Disarmed before the callback, which may arm the next breakpoint itself; clearing the
        // flag afterwards would undo that.
        g_breakPtEnabled = false;
        if (g_breakPtCallback)
            g_breakPtCallback();
    }
}

// Goes from the name to a region through the installed callback, then from the region's address to
// what was last loaded there. Two names given the same address therefore share the later palette.
// Null when there is no callback, no region or nothing loaded at the address.
const GXTlutInfo* PaletteOf(uint32_t name)
{
    const GXTlutRegion* region = g_tlutRegionCallback ? g_tlutRegionCallback(name) : nullptr;
    if (!region)
        return nullptr;
    for (const GXTlutInfo& info : g_tluts)
        if (info.address == region->tmemAddr)
            return &info;
    return nullptr;
}

bool IsReadable(const void* p, uint64_t bytes)
{
    if (!p)
        return false;
    if (OSHostIsInArenas(p, static_cast<size_t>(bytes)))
        return true;
    const uintptr_t at = reinterpret_cast<uintptr_t>(p);
    std::lock_guard<std::mutex> lock(g_regionLock);
    // Compares distances rather than end addresses, so a huge byte count cannot wrap. In a region
    // of 100 bytes, 60 bytes from offset 40 fit and 61 do not. The range must lie in one region;
    // two adjoining ones are not joined.
    for (const Region& region : g_regions)
        if (at >= region.base && at - region.base <= region.bytes && bytes <= region.bytes - (at - region.base))
            return true;
    return false;
}

// Reports an image once while it is refused over and over. Just the last one is remembered, so two
// refused images used in turn are reported each time.
void RefuseTexture(const void* image, const char* why)
{
    if (image == g_lastRefused)
        return;
    g_lastRefused = image;
    Fault("GX: texture at %p not sampled: %s", image, why);
}

// Decodes a stream of commands, draws it when pixels are drawn and logs it.
// The records and their vertex storage are kept for the next stream: a
// character's lists are decoded at every draw, and new blocks of some
// hundred kilobytes each time cost the host more than the decode; the same
// stream again is not decoded.
void DecodeDrawAndLog(const uint8_t* data, size_t size, bool immediate)
{
    // The list refers to records that the next decode fills again, so Log has to copy what it
    // keeps.
    const GXPrimitiveRecords& list = immediate ? DecodeImmediate(data, size) : DecodeList(data, size);
    if (g_pixels.load(std::memory_order_relaxed))
        DrawPrimitives(list);
    Log(list);
}

namespace
{
// Counts a primitive of that many vertices and says whether the log keeps
// it. Bounded in vertices too: a level's meshes send hundreds a list, and
// in the game nobody takes the log.
bool Logged(size_t vertices)
{
    ++g_primitiveCount;
    // The vertex sum is tested with this primitive included. With room left for 10 vertices, one
    // of 12 is left out and a later one of 8 is still kept, so a full log can have gaps. The total
    // count above goes up either way.
    if (g_primitives.size() >= GX_HOST_MAX_RECORDED || g_recordedVertices + vertices > GX_HOST_MAX_RECORDED_VERTICES)
        return false;
    g_recordedVertices += vertices;
    return true;
}
} // namespace

void Log(const GXPrimitiveRecords& primitives)
{
    for (const GXPrimitiveRecord& primitive : primitives)
        if (Logged(primitive.vertices.size()))
            g_primitives.push_back(primitive);
}

bool WidestLanes()
{
    // The processor is asked once. The switch can turn the widest lanes off but cannot turn them
    // on where the processor lacks them.
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi");
    return has && g_widestLanes.load(std::memory_order_relaxed);
}

} // namespace gx

using gx::g_state;
using gx::Issue;

// ---- Set-up, FIFO and synchronisation ---------------------------------------------------

// The pipe's state back to its defaults; the token register, the region and
// breakpoint callbacks, texture memory and the logs stay.
void GXInit(void* fifoBase, uint32_t fifoSize)
{
    // Replaces the whole state, so initialized is set after it. An open primitive and a
    // redirection are dropped as well.
    g_state = GXState();
    gx::g_inBegin = false;
    gx::g_redirect = nullptr;
    gx::g_fifoOffset = 0;
    gx::g_fifoBase = static_cast<uint8_t*>(fifoBase);
    gx::g_fifoSize = fifoSize;
    g_state.initialized = true;
}

void GXFlush()
{
    ++g_state.flushes;
}
void GXDrawDone() {}
void GXPixModeSync() {}
void GXInvalidateVtxCache()
{
    ++g_state.vtxCacheInvalidations;
}
void GXInvalidateTexAll()
{
    ++g_state.texCacheInvalidations;
}

void* GXGetFifoWritePtr()
{
    return gx::g_fifoBase ? gx::g_fifoBase + gx::g_fifoOffset : nullptr;
}

// The register takes the token within this call unless tokens are held; then the newest one
// replaces whatever was pending.
void GXSetDrawSync(uint16_t token)
{
    Issue(8);
    {
        // The lock ends with this block because WriteToken takes the same mutex, which is not
        // recursive.
        std::lock_guard<std::mutex> lock(gx::g_tokenLock);
        if (gx::g_tokenHeld)
        {
            gx::g_tokenPending = true;
            gx::g_pendingToken = token;
            return;
        }
    }
    gx::WriteToken(token);
}

uint16_t GXReadDrawSync()
{
    std::lock_guard<std::mutex> lock(gx::g_tokenLock);
    return gx::g_tokenRegister;
}

GXBreakPtCallback GXSetBreakPtCallback(GXBreakPtCallback callback)
{
    GXBreakPtCallback old = gx::g_breakPtCallback;
    gx::g_breakPtCallback = callback;
    return old;
}

// Arms the breakpoint for one pass, after which Issue disarms it. The address is compared with
// positions inside the FIFO given to GXInit.
void GXEnableBreakPt(void* fifoPosition)
{
    gx::g_breakPt = reinterpret_cast<uintptr_t>(fifoPosition);
    gx::g_breakPtEnabled = true;
}

void GXDisableBreakPt()
{
    gx::g_breakPtEnabled = false;
}

// From here on, vertex and GXWrite values go to the destination, big end first, until
// GXRestoreWriteGatherPipe. Writing them does not move the FIFO position.
void GXRedirectWriteGatherPipe(void* destination)
{
    gx::g_redirect = static_cast<uint8_t*>(destination);
}
void GXRestoreWriteGatherPipe()
{
    gx::g_redirect = nullptr;
}
void GXWriteU8(uint8_t value)
{
    gx::WriteBigEndian<1>(value);
}
void GXWriteU16(uint16_t value)
{
    gx::WriteBigEndian<2>(value);
}
void GXWriteU32(uint32_t value)
{
    gx::WriteBigEndian<4>(value);
}
void GXWriteF32(float value)
{
    gx::WriteBigEndian<4>(gx::FloatBits(value));
}

// ---- Vertices ---------------------------------------------------------------------------

void GXClearVtxDesc()
{
    for (uint8_t& type : g_state.vtxDesc)
        type = GX_NONE;
    Issue(10);
}

void GXSetVtxDesc(GXAttr attr, GXAttrType type)
{
    if (attr < GX_VA_MAX_ATTR)
        g_state.vtxDesc[attr] = type;
    // The FIFO position moves whether or not the attribute was stored, here as in GXSetVtxAttrFmt
    // and GXSetArray.
    Issue(10);
}

void GXSetVtxAttrFmt(GXVtxFmt format, GXAttr attr, GXCompCnt count, GXCompType type, uint8_t frac)
{
    if (format < GX_MAX_VTXFMT && attr < GX_VA_MAX_ATTR)
        g_state.vtxFmt[format][attr] = GXVtxAttrFmtState{count, type, frac};
    Issue(6);
}

// Stores the address alone. The contents are not copied, so the array must stay in place while
// indexed vertices are drawn from it.
void GXSetArray(GXAttr attr, const void* base, uint8_t stride, uint32_t length)
{
    if (attr < GX_VA_MAX_ATTR)
        g_state.arrays[attr] = GXArrayState{base, stride, length};
    Issue(12);
}

// Opens a primitive by starting g_immediate with the three header bytes a display list also uses:
// type and format in one byte, then the count, big end first, so 300 vertices give 01 2C. The
// vertex calls append to it, and GXEnd checks and draws it.
void GXBegin(GXPrimitive type, GXVtxFmt format, uint16_t vertexCount)
{
    if (gx::g_inBegin)
        gx::Fault("GX: GXBegin inside GXBegin; the open primitive is dropped");
    gx::g_inBegin = true;
    gx::g_immediate.size = 0;
    const uint8_t header[3] = {static_cast<uint8_t>(type | (format & 7)), static_cast<uint8_t>(vertexCount >> 8),
                               static_cast<uint8_t>(vertexCount)};
    // Put into the block directly, since the write functions would send the header to a redirected
    // pipe and GXEnd needs to find it here.
    gx::g_immediate.Put<3>(header);
}

void GXEnd()
{
    if (!gx::g_inBegin)
    {
        gx::Fault("GX: GXEnd without GXBegin");
        return;
    }
    gx::g_inBegin = false;
    // An open primitive means that GXBegin has stored the header, so the first three bytes are
    // there to read.
    const uint8_t* bytes = gx::g_immediate.block.data();
    const size_t count = static_cast<size_t>(bytes[1] << 8 | bytes[2]);
    const uint8_t format = bytes[0] & 7;
    // Asked now and not in GXBegin, so the vertex descriptors and formats must stay unchanged
    // between the two calls.
    const size_t vertexSize = gx::VertexSize(format);
    const size_t expected = 3 + count * vertexSize;
    Issue(static_cast<uint32_t>(gx::g_immediate.size));
    // With a wrong size the decoder would take attributes from the wrong places, so the whole
    // primitive is dropped. Three vertices of 12 bytes must come to 3 + 36 = 39 bytes.
    if (gx::g_immediate.size != expected)
    {
        gx::Fault("GX: primitive of %zu vertices got %zu vertex bytes, expected %zu; skipped", count,
                  gx::g_immediate.size - 3, expected - 3);
        return;
    }
    gx::DecodeDrawAndLog(bytes, gx::g_immediate.size, true);
}

void GXPosition3f32(float x, float y, float z)
{
    gx::WriteBigEndian<4>(gx::FloatBits(x), gx::FloatBits(y), gx::FloatBits(z));
}
void GXPosition2f32(float x, float y)
{
    gx::WriteBigEndian<4>(gx::FloatBits(x), gx::FloatBits(y));
}
void GXPosition1x16(uint16_t index)
{
    GXWriteU16(index);
}
// Three floats, just as for a position. Which attribute they belong to follows from their place in
// the vertex, as set by the descriptors, and not from the function called.
void GXNormal3f32(float x, float y, float z)
{
    GXPosition3f32(x, y, z);
}
// Packed with red at the top, so the bytes come out as r, g, b, a, the same as GXColor1u32 with
// 0xRRGGBBAA.
void GXColor4u8(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    gx::WriteBigEndian<4>(static_cast<uint32_t>(r) << 24 | static_cast<uint32_t>(g) << 16 |
                          static_cast<uint32_t>(b) << 8 | a);
}
void GXColor1u32(uint32_t rgba)
{
    GXWriteU32(rgba);
}
void GXTexCoord2f32(float s, float t)
{
    GXPosition2f32(s, t);
}
void GXTexCoord2u8(uint8_t s, uint8_t t)
{
    gx::WriteBigEndian<1>(s, t);
}

void GXCallDisplayList(const void* list, uint32_t byteCount)
{
    // The FIFO moves by the 8 bytes of the call, not by the length of the list.
    Issue(8);
    if (!list)
    {
        gx::Fault("GX: display list at null");
        return;
    }
    // Reported only; the list is still decoded with the length given.
    if (byteCount % 32 != 0)
        gx::Fault("GX: display list of %u bytes is not a multiple of 32", byteCount);
    gx::DecodeDrawAndLog(static_cast<const uint8_t*>(list), byteCount, false);
}

// ---- Transform --------------------------------------------------------------------------

void GXLoadPosMtxImm(const float matrix[3][4], uint32_t id)
{
    // Matrix ids count rows, three to a matrix: id 6 is slot 2. An id that falls between two
    // matrices or past the last slot stores nothing.
    if (id % 3 == 0 && id / 3 < GX_POS_MATRIX_SLOTS)
        std::memcpy(g_state.posMatrices[id / 3], matrix, sizeof g_state.posMatrices[0]);
    Issue(53);
}

void GXLoadNrmMtxImm(const float matrix[3][4], uint32_t id)
{
    if (id % 3 == 0 && id / 3 < GX_POS_MATRIX_SLOTS)
        std::memcpy(g_state.nrmMatrices[id / 3], matrix, sizeof g_state.nrmMatrices[0]);
    Issue(41);
}

// Keeps the id as given, still counted in rows and not divided by three as it is on loading.
void GXSetCurrentMtx(uint32_t id)
{
    g_state.currentMatrix = id;
    Issue(10);
}

void GXLoadTexMtxImm(const float matrix[][4], uint32_t id, GXTexGenType type)
{
    // Counted in rows again, from GX_TEXMTX0: GX_TEXMTX0 + 6 is slot 2. The first test keeps the
    // unsigned subtraction from wrapping.
    if (id >= GX_TEXMTX0 && (id - GX_TEXMTX0) % 3 == 0 && (id - GX_TEXMTX0) / 3 < GX_TEX_MATRIX_SLOTS)
    {
        GXTexMatrixState& slot = g_state.texMatrices[(id - GX_TEXMTX0) / 3];
        // Types other than GX_TG_MTX3x4 pass two rows, so just two are read. The zeroing keeps the
        // third row of an earlier 3x4 load from staying in the slot.
        std::memset(slot.m, 0, sizeof slot.m);
        std::memcpy(slot.m, matrix, (type == GX_TG_MTX3x4 ? 3 : 2) * sizeof slot.m[0]);
        slot.type = type;
    }
    Issue(53);
}

void GXSetProjection(const float matrix[4][4], GXProjectionType type)
{
    std::memcpy(g_state.projection, matrix, sizeof g_state.projection);
    g_state.projectionType = type;
    Issue(33);
}

void GXSetViewport(float left, float top, float width, float height, float nearZ, float farZ)
{
    GXSetViewportJitter(left, top, width, height, nearZ, farZ, 1);
}

void GXSetViewportJitter(float left, float top, float width, float height, float nearZ, float farZ,
                         uint32_t field)
{
    const float values[6] = {left, top, width, height, nearZ, farZ};
    std::memcpy(g_state.viewport, values, sizeof values);
    g_state.viewportField = field;
    Issue(29);
}

void GXSetScissor(uint32_t left, uint32_t top, uint32_t width, uint32_t height)
{
    const uint32_t values[4] = {left, top, width, height};
    std::memcpy(g_state.scissor, values, sizeof values);
    Issue(10);
}

void GXSetZScaleOffset(float scale, float offset)
{
    g_state.zScale = scale;
    g_state.zOffset = offset;
    Issue(13);
}

void GXSetCullMode(GXCullMode mode)
{
    g_state.cullMode = mode;
    Issue(5);
}

// ---- Textures and palettes --------------------------------------------------------------

uint32_t GXGetTexBufferSize(uint16_t width, uint16_t height, uint32_t format, uint8_t mipmap, uint8_t maxLod)
{
    uint32_t tileW, tileH, tileBytes;
    gx::TileOf(format, tileW, tileH, tileBytes);
    uint32_t w = width, h = height, size = 0;
    // With mipmaps, maxLod is taken as the number of levels, and 0 counts as 1.
    const int levels = mipmap ? (maxLod > 0 ? maxLod : 1) : 1;
    for (int level = 0; level < levels; ++level)
    {
        // Each level is rounded up to whole tiles. With tiles of 4x4 texels and 32 bytes, 10x6
        // takes 3 * 2 * 32 = 192 bytes, and the next level, 5x3, takes 2 * 1 * 32 = 64.
        size += ((w + tileW - 1) / tileW) * ((h + tileH - 1) / tileH) * tileBytes;
        // The chain ends at 1x1 even when more levels were asked for. A side that reaches 1 first
        // stays there while the other goes on halving.
        if (w == 1 && h == 1)
            break;
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    return size;
}

void GXInitTexObj(GXTexObj* obj, const void* image, uint16_t width, uint16_t height, GXTexFmt format,
                  GXTexWrapMode wrapS, GXTexWrapMode wrapT, uint8_t mipmap)
{
    // Clears every field, the palette mark and detail settings included, so this call has to come
    // before the other GXInitTexObj calls on the same object.
    std::memset(obj, 0, sizeof *obj);
    obj->image = image;
    obj->width = width;
    obj->height = height;
    obj->format = format;
    obj->wrapS = wrapS;
    obj->wrapT = wrapT;
    obj->mipmap = mipmap;
    obj->minFilter = mipmap ? GX_LIN_MIP_LIN : GX_LINEAR;
    obj->magFilter = GX_LINEAR;
    obj->edgeLod = 0;
    obj->maxLod = mipmap ? 10.0f : 0.0f;
}

void GXInitTexObjCI(GXTexObj* obj, const void* image, uint16_t width, uint16_t height, GXCITexFmt format,
                    GXTexWrapMode wrapS, GXTexWrapMode wrapT, uint8_t mipmap, uint32_t tlutName)
{
    // Has to come first, because it clears the object; ci and tlut would be lost if set before it.
    GXInitTexObj(obj, image, width, height, static_cast<GXTexFmt>(format), wrapS, wrapT, mipmap);
    obj->ci = 1;
    obj->tlut = tlutName;
}

void GXInitTexObjLOD(GXTexObj* obj, GXTexFilter minFilter, GXTexFilter magFilter, float minLod, float maxLod,
                     float lodBias, uint8_t biasClamp, uint8_t edgeLod, GXAnisotropy maxAniso)
{
    obj->minFilter = minFilter;
    obj->magFilter = magFilter;
    obj->minLod = minLod;
    obj->maxLod = maxLod;
    obj->lodBias = lodBias;
    obj->biasClamp = biasClamp;
    obj->edgeLod = edgeLod;
    obj->maxAniso = maxAniso;
}

// Changes the caller's object alone. A map that already holds a copy keeps the old image until
// GXLoadTexObj is called again.
void GXInitTexObjData(GXTexObj* obj, const void* image)
{
    obj->image = image;
}

void GXInitTexObjWrapMode(GXTexObj* obj, GXTexWrapMode wrapS, GXTexWrapMode wrapT)
{
    obj->wrapS = wrapS;
    obj->wrapT = wrapT;
}

void GXInitTexObjFilter(GXTexObj* obj, GXTexFilter minFilter, GXTexFilter magFilter)
{
    obj->minFilter = minFilter;
    obj->magFilter = magFilter;
}

void GXInitTexObjMaxAniso(GXTexObj* obj, GXAnisotropy maxAniso)
{
    obj->maxAniso = maxAniso;
}
void GXInitTexObjTlut(GXTexObj* obj, uint32_t tlutName)
{
    obj->tlut = tlutName;
}

void GXLoadTexObj(const GXTexObj* obj, GXTexMapID map)
{
    Issue(25);
    if (!obj || map >= GX_MAX_TEXMAP)
    {
        gx::Fault("GX: texture object loaded into map %u", static_cast<unsigned>(map));
        return;
    }
    // Copied by value, so the object may be changed or dropped after the call. The texels are not
    // copied, so the image must stay readable as long as the map is in use.
    g_state.texMaps[map] = *obj;
    g_state.texMapLoaded[map] = true;
    ++g_state.texMapLoads;
}

void GXInitTlutObj(GXTlutObj* obj, const void* lut, GXTlutFmt format, uint16_t entries)
{
    obj->data = lut;
    obj->format = format;
    obj->entries = entries;
}

// GXLoadTlut reads the address as a byte offset into texture memory and the size as a count of
// 32-byte units.
void GXInitTlutRegion(GXTlutRegion* region, uint32_t tmemAddr, uint32_t tlutSize)
{
    region->tmemAddr = tmemAddr;
    region->tlutSize = tlutSize;
}

// Returns the callback it replaces, so that the caller can put it back. Without a callback,
// palettes can be neither loaded nor found.
GXTlutRegionCallback GXSetTlutRegionCallback(GXTlutRegionCallback callback)
{
    GXTlutRegionCallback old = gx::g_tlutRegionCallback;
    gx::g_tlutRegionCallback = callback;
    return old;
}

void GXLoadTlut(const GXTlutObj* obj, uint32_t tlutName)
{
    Issue(10);
    GXTlutRegion* region = gx::g_tlutRegionCallback ? gx::g_tlutRegionCallback(tlutName) : nullptr;
    if (!obj || !obj->data || !region)
    {
        gx::Fault("GX: palette %u has no data or no texture-memory region", tlutName);
        return;
    }
    const uint32_t bytes = static_cast<uint32_t>(obj->entries) * 2;
    // An entry takes 2 bytes, so 256 entries are 512 bytes and need a tlutSize of at least 16. The
    // address is tested before it is subtracted, which keeps the difference from wrapping.
    if (bytes > region->tlutSize * 32 || region->tmemAddr > GX_TMEM_SIZE ||
        bytes > GX_TMEM_SIZE - region->tmemAddr)
    {
        gx::Fault("GX: palette of %u entries does not fit its region at 0x%X", obj->entries,
                  region->tmemAddr);
        return;
    }
    // Stays before the copy, which overwrites palette memory in place.
    gx::FinishDrawsReadingPalettes();
    std::memcpy(gx::g_tmem + region->tmemAddr, obj->data, bytes);
    // Keeps one record per address. A reload replaces it, so that PaletteOf, which stops at the
    // first match, finds the current palette.
    for (gx::GXTlutInfo& info : gx::g_tluts)
    {
        if (info.address == region->tmemAddr)
        {
            info = gx::GXTlutInfo{region->tmemAddr, obj->entries, obj->format};
            return;
        }
    }
    gx::g_tluts.push_back(gx::GXTlutInfo{region->tmemAddr, obj->entries, obj->format});
}

// ---- Texture environment ----------------------------------------------------------------

namespace
{
// The shared start of the stage setters: it counts the command and gives the stage's record. For a
// number out of range it reports a fault and gives null, on which the setters change nothing.
GXTevStageState* Stage(uint32_t stage)
{
    Issue(5);
    if (stage < GX_MAX_TEVSTAGE)
        return &g_state.tev[stage];
    gx::Fault("GX: texture environment stage %u", stage);
    return nullptr;
}
} // namespace

void GXSetNumTevStages(uint8_t count)
{
    g_state.numTevStages = count;
    Issue(5);
}

void GXSetTevOrder(uint32_t stage, GXTexCoordID coord, GXTexMapID map, GXChannelID channel)
{
    if (GXTevStageState* s = Stage(stage))
        s->coord = coord, s->map = map, s->channel = channel;
}

void GXSetTevColorIn(uint32_t stage, GXTevColorArg a, GXTevColorArg b, GXTevColorArg c, GXTevColorArg d)
{
    if (GXTevStageState* s = Stage(stage))
        s->colorIn[0] = a, s->colorIn[1] = b, s->colorIn[2] = c, s->colorIn[3] = d;
}

void GXSetTevAlphaIn(uint32_t stage, GXTevAlphaArg a, GXTevAlphaArg b, GXTevAlphaArg c, GXTevAlphaArg d)
{
    if (GXTevStageState* s = Stage(stage))
        s->alphaIn[0] = a, s->alphaIn[1] = b, s->alphaIn[2] = c, s->alphaIn[3] = d;
}

void GXSetTevColorOp(uint32_t stage, GXTevOp op, GXTevBias bias, GXTevScale scale, uint8_t clamp,
                     GXTevRegID out)
{
    if (GXTevStageState* s = Stage(stage))
        s->colorOp = op, s->colorBias = bias, s->colorScale = scale, s->colorClamp = clamp, s->colorOut = out;
}

void GXSetTevAlphaOp(uint32_t stage, GXTevOp op, GXTevBias bias, GXTevScale scale, uint8_t clamp,
                     GXTevRegID out)
{
    if (GXTevStageState* s = Stage(stage))
        s->alphaOp = op, s->alphaBias = bias, s->alphaScale = scale, s->alphaClamp = clamp, s->alphaOut = out;
}

// A register number of 4 or more stores nothing and, unlike a bad stage number, is not reported.
void GXSetTevColor(GXTevRegID reg, GXColor color)
{
    if (reg < 4)
        g_state.tevRegisters[reg] = color;
    Issue(10);
}

void GXSetTevKColor(uint32_t id, GXColor color)
{
    if (id < 4)
        g_state.kColors[id] = color;
    Issue(10);
}

void GXSetTevKColorSel(uint32_t stage, GXTevKColorSel selector)
{
    if (GXTevStageState* s = Stage(stage))
        s->kColorSel = selector;
}

void GXSetTevKAlphaSel(uint32_t stage, GXTevKAlphaSel selector)
{
    if (GXTevStageState* s = Stage(stage))
        s->kAlphaSel = selector;
}

// The masks keep both numbers within the four tables that GXSetTevSwapModeTable fills: 5 selects
// table 1.
void GXSetTevSwapMode(uint32_t stage, uint32_t rasSwap, uint32_t texSwap)
{
    if (GXTevStageState* s = Stage(stage))
        s->rasSwap = static_cast<uint8_t>(rasSwap & 3), s->texSwap = static_cast<uint8_t>(texSwap & 3);
}

void GXSetTevSwapModeTable(uint32_t table, GXTevColorChan r, GXTevColorChan g, GXTevColorChan b,
                           GXTevColorChan a)
{
    if (table < 4)
    {
        uint8_t* t = g_state.swapTables[table];
        t[0] = r, t[1] = g, t[2] = b, t[3] = a;
    }
    Issue(10);
}

void GXSetTevDirect(uint32_t stage)
{
    if (GXTevStageState* s = Stage(stage))
    {
        // A default-built stage supplies the indirect values, so the defaults are defined in
        // GXTevStageState alone. The stage's colour, alpha and texture settings are kept.
        const GXTevStageState fresh;
        s->direct = true;
        s->indStage = fresh.indStage, s->indFormat = fresh.indFormat, s->indBias = fresh.indBias;
        s->indMatrix = fresh.indMatrix, s->indWrapS = fresh.indWrapS, s->indWrapT = fresh.indWrapT;
        s->indAlpha = fresh.indAlpha, s->indAddPrevious = false, s->indUnmodifiedLod = false;
    }
}

void GXSetTevIndirect(uint32_t stage, GXIndTexStageID indStage, GXIndTexFormat format, GXIndTexBiasSel bias,
                      GXIndTexMtxID matrix, GXIndTexWrap wrapS, GXIndTexWrap wrapT, uint8_t addPrevious,
                      uint8_t unmodifiedLod, GXIndTexAlphaSel bumpAlpha)
{
    GXTevStageState* s = Stage(stage);
    if (!s)
        return;
    // Tested before the first write, so that a refused call leaves the stage as it was and not
    // half changed.
    if (indStage >= GX_MAX_INDTEXSTAGE || format > GX_ITF_3 || bias > GX_ITB_STU || wrapS > GX_ITW_0 ||
        wrapT > GX_ITW_0 || bumpAlpha > GX_ITBA_U)
    {
        gx::Fault("GX: indirect settings of stage %u out of range", stage);
        return;
    }
    s->direct = false;
    s->indStage = indStage, s->indFormat = format, s->indBias = bias, s->indMatrix = matrix;
    s->indWrapS = wrapS, s->indWrapT = wrapT, s->indAlpha = bumpAlpha;
    s->indAddPrevious = addPrevious != 0, s->indUnmodifiedLod = unmodifiedLod != 0;
}

// A shorthand for GXSetTevIndirect with the 8-bit format. To replace the coordinate, both regular
// coordinates are wrapped to 0, so the offsets alone remain; otherwise the offsets are added to
// coordinates left unwrapped.
void GXSetTevIndWarp(uint32_t stage, GXIndTexStageID indStage, uint8_t signedOffsets, uint8_t replaceCoordinate,
                     GXIndTexMtxID matrix)
{
    const GXIndTexWrap wrap = replaceCoordinate ? GX_ITW_0 : GX_ITW_OFF;
    GXSetTevIndirect(stage, indStage, GX_ITF_8, signedOffsets ? GX_ITB_STU : GX_ITB_NONE, matrix, wrap, wrap, 0, 0,
                     GX_ITBA_OFF);
}

void GXSetIndTexOrder(GXIndTexStageID indStage, GXTexCoordID coord, GXTexMapID map)
{
    Issue(5);
    if (indStage >= GX_MAX_INDTEXSTAGE)
    {
        gx::Fault("GX: indirect stage %u", unsigned{indStage});
        return;
    }
    g_state.indStages[indStage].coord = coord;
    g_state.indStages[indStage].map = map;
}

void GXSetIndTexMtx(GXIndTexMtxID matrix, const float offset[2][3], int8_t scaleExponent)
{
    Issue(15);
    if (matrix < GX_ITM_0 || matrix > GX_ITM_2)
    {
        gx::Fault("GX: indirect matrix %u", unsigned{matrix});
        return;
    }
    // GX_ITM_0 to GX_ITM_2 give slots 0 to 2, and the range test above keeps the index in bounds.
    // The exponent is stored beside the matrix and not multiplied into it.
    GXIndMatrixState& m = g_state.indMatrices[matrix - GX_ITM_0];
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            m.m[r][c] = offset[r][c];
    m.exponent = scaleExponent;
}

void GXSetNumIndStages(uint8_t count)
{
    g_state.numIndStages = count;
    Issue(5);
}

void GXSetIndTexCoordScale(uint32_t indStage, uint32_t scaleS, uint32_t scaleT)
{
    if (indStage < GX_MAX_INDTEXSTAGE)
        g_state.indTexScale[indStage][0] = scaleS, g_state.indTexScale[indStage][1] = scaleT;
    Issue(5);
}

// ---- Lighting and coordinate generation -------------------------------------------------

namespace
{
// The channel records a channel id writes (COLOR0A0 writes colour and alpha).
void ForChannel(GXChannelID channel, void (*apply)(GXChannelState&, const void*), const void* arg)
{
    // Counts as one command even when the id names two records.
    Issue(5);
    // The apply argument is a plain function pointer, which cannot carry captures, so callers pass
    // their values by address through arg. It is used only during this call, so it may point to a
    // local.
    switch (channel)
    {
    case GX_COLOR0A0:
        apply(g_state.channels[GX_COLOR0], arg);
        apply(g_state.channels[GX_ALPHA0], arg);
        break;
    case GX_COLOR1A1:
        apply(g_state.channels[GX_COLOR1], arg);
        apply(g_state.channels[GX_ALPHA1], arg);
        break;
    case GX_COLOR0:
    case GX_COLOR1:
    case GX_ALPHA0:
    case GX_ALPHA1:
        apply(g_state.channels[channel], arg);
        break;
    default:
        gx::Fault("GX: colour channel %u", static_cast<unsigned>(channel));
        break;
    }
}
} // namespace

void GXSetNumChans(uint8_t count)
{
    g_state.numChans = count;
    Issue(5);
}

void GXSetChanCtrl(GXChannelID channel, uint8_t enable, GXColorSrc ambientSource, GXColorSrc materialSource,
                   uint32_t lightMask, GXDiffuseFn diffuse, GXAttnFn attenuation)
{
    const GXChannelState settings = [&]
    {
        GXChannelState c;
        c.enable = enable != 0;
        c.ambientSource = ambientSource;
        c.materialSource = materialSource;
        c.lightMask = lightMask;
        c.diffuse = diffuse;
        c.attenuation = attenuation;
        return c;
    }();
    ForChannel(
        channel,
        [](GXChannelState& c, const void* arg)
        {
            // Copies the control fields one by one, because assigning the whole record would also
            // overwrite the ambient and material colours, which have setters of their own.
            const GXChannelState& s = *static_cast<const GXChannelState*>(arg);
            c.enable = s.enable, c.ambientSource = s.ambientSource, c.materialSource = s.materialSource;
            c.lightMask = s.lightMask, c.diffuse = s.diffuse, c.attenuation = s.attenuation;
        },
        &settings);
}

// The colour and alpha records each hold a colour of their own. GX_COLOR0 alone leaves the alpha
// record as it was; GX_COLOR0A0 sets both.
void GXSetChanAmbColor(GXChannelID channel, GXColor color)
{
    ForChannel(
        channel, [](GXChannelState& c, const void* arg) { c.ambient = *static_cast<const GXColor*>(arg); },
        &color);
}

void GXSetChanMatColor(GXChannelID channel, GXColor color)
{
    ForChannel(
        channel, [](GXChannelState& c, const void* arg) { c.material = *static_cast<const GXColor*>(arg); },
        &color);
}

void GXInitLightColor(GXLightObj* light, GXColor color)
{
    light->color = color;
}

void GXInitLightPos(GXLightObj* light, float x, float y, float z)
{
    light->position[0] = x, light->position[1] = y, light->position[2] = z;
}

void GXInitLightDir(GXLightObj* light, float x, float y, float z)
{
    light->direction[0] = x, light->direction[1] = y, light->direction[2] = z;
}

void GXLoadLightObjImm(const GXLightObj* light, uint32_t lightId)
{
    Issue(69);
    for (int i = 0; i < GX_MAX_LIGHT; ++i)
    {
        // An id is a single bit: GX_LIGHT0 << 2 fills lights[2]. Zero or a mask of several lights
        // matches none and ends in the fault below.
        if (lightId == (GX_LIGHT0 << i))
        {
            g_state.lights[i] = *light;
            // Bits gather over successive loads; loading one light does not unmark the others.
            g_state.lightsLoaded |= lightId;
            return;
        }
    }
    gx::Fault("GX: light id 0x%X", lightId);
}

void GXSetNumTexGens(uint8_t count)
{
    g_state.numTexGens = count;
    Issue(5);
}

void GXSetTexCoordGen2(GXTexCoordID coord, GXTexGenType function, GXTexGenSrc source, uint32_t matrix,
                       uint8_t normalize, uint32_t postMatrix)
{
    Issue(10);
    if (coord >= GX_MAX_TEXCOORD)
    {
        gx::Fault("GX: texture coordinate %u", static_cast<unsigned>(coord));
        return;
    }
    g_state.texGens[coord] = GXTexGenState{function, source, matrix, normalize != 0, postMatrix};
}

// ---- Pixels -----------------------------------------------------------------------------

void GXSetZMode(uint8_t compareEnable, GXCompare function, uint8_t updateEnable)
{
    g_state.zCompare = compareEnable != 0;
    g_state.zFunction = function;
    g_state.zUpdate = updateEnable != 0;
    Issue(5);
}

void GXSetZCompLoc(uint8_t beforeTexture)
{
    g_state.zCompareBeforeTexture = beforeTexture != 0;
    Issue(5);
}

void GXSetAlphaCompare(GXCompare comp0, uint8_t ref0, GXAlphaOp op, GXCompare comp1, uint8_t ref1)
{
    g_state.alphaComp0 = comp0, g_state.alphaRef0 = ref0, g_state.alphaOp = op;
    g_state.alphaComp1 = comp1, g_state.alphaRef1 = ref1;
    Issue(5);
}

void GXSetBlendMode(GXBlendMode mode, uint8_t sourceFactor, uint8_t destinationFactor, GXLogicOp logicOp)
{
    g_state.blendMode = mode, g_state.blendSource = sourceFactor;
    g_state.blendDestination = destinationFactor, g_state.blendLogicOp = logicOp;
    Issue(5);
}

// The distances are stored as given; no fog coefficients are worked out here.
void GXSetFog(GXFogType type, float startZ, float endZ, float nearZ, float farZ, GXColor color)
{
    g_state.fogType = type;
    g_state.fogStartZ = startZ, g_state.fogEndZ = endZ, g_state.fogNearZ = nearZ, g_state.fogFarZ = farZ;
    g_state.fogColor = color;
    Issue(20);
}

// Just the switch is kept; the other two arguments are not read.
void GXSetFogRangeAdj(uint8_t enable, uint16_t, const void*)
{
    g_state.fogRangeAdjust = enable != 0;
    Issue(5);
}

void GXSetDither(uint8_t enable)
{
    g_state.dither = enable != 0;
    Issue(5);
}

void GXSetColorUpdate(uint8_t enable)
{
    g_state.colorUpdate = enable != 0;
    Issue(5);
}

void GXSetAlphaUpdate(uint8_t enable)
{
    g_state.alphaUpdate = enable != 0;
    Issue(5);
}

// The size stays in sixths of a pixel, so 6 means one pixel.
void GXSetPointSize(uint8_t sixthsOfPixel, uint8_t texOffset)
{
    g_state.pointSize = sixthsOfPixel;
    g_state.pointTexOffset = texOffset;
    Issue(5);
}

void GXEnableTexOffsets(GXTexCoordID coord, uint8_t lineEnable, uint8_t pointEnable)
{
    if (coord >= GX_MAX_TEXCOORD)
        return;
    g_state.lineTexOffsetEnabled[coord] = lineEnable != 0;
    g_state.pointTexOffsetEnabled[coord] = pointEnable != 0;
    Issue(5);
}

void GXSetPixelFmt(GXPixelFmt pixelFormat, GXZFmt16 zFormat)
{
    g_state.pixelFormat = pixelFormat;
    g_state.zFormat = zFormat;
    Issue(5);
}

void GXClearPixMetric()
{
    gx::ClearPixelCounters();
    Issue(5);
}

// Top: pixels rasterised and passing the depth test before texturing;
// bottom: the same pixels and those reaching the colour stage (after alpha
// compare and a late depth test); colorIn (what the engine reads): the
// pixels that reached the colour stage.
void GXReadPixMetric(uint32_t* topIn, uint32_t* topOut, uint32_t* bottomIn, uint32_t* bottomOut, uint32_t* colorIn,
                     uint32_t* copyClocks)
{
    uint32_t rasterised, passedTop, reached;
    gx::ReadPixelCounters(rasterised, passedTop, reached);
    // In the order of outs below, where null outputs are skipped. With 100 pixels rasterised, 80
    // passing the depth test and 50 reaching the colour stage, the values are 100, 80, 80, 50, 50
    // and 0.
    const uint32_t values[6] = {rasterised, passedTop, passedTop, reached, reached, 0};
    uint32_t* outs[6] = {topIn, topOut, bottomIn, bottomOut, colorIn, copyClocks};
    for (int i = 0; i < 6; ++i)
        if (outs[i])
            *outs[i] = values[i];
}

// ---- Copies -----------------------------------------------------------------------------

void GXSetCopyClear(GXColor color, uint32_t z)
{
    g_state.copyClearColor = color;
    // Depth has 24 bits, and higher ones are dropped: 0x1000005 is kept as 5.
    g_state.copyClearZ = z & 0xFFFFFF;
    Issue(15);
}

void GXSetCopyFilter(uint8_t antialias, const uint8_t[12][2], uint8_t verticalFilter, const uint8_t filter[7])
{
    g_state.copyAntialias = antialias;
    // A filter that is switched off is stored as zeros, and so is a null table, which is therefore
    // allowed. The unnamed pattern argument is not read.
    for (int i = 0; i < 7; ++i)
        g_state.copyVerticalFilter[i] = verticalFilter && filter ? filter[i] : 0;
    Issue(25);
}

void GXSetDispCopySrc(uint16_t left, uint16_t top, uint16_t width, uint16_t height)
{
    g_state.dispCopySrc[0] = left, g_state.dispCopySrc[1] = top;
    g_state.dispCopySrc[2] = width, g_state.dispCopySrc[3] = height;
    Issue(10);
}

void GXSetDispCopyDst(uint16_t width, uint16_t height)
{
    g_state.dispCopyDst[0] = width, g_state.dispCopyDst[1] = height;
    Issue(5);
}

float GXGetYScaleFactor(uint16_t efbHeight, uint16_t xfbHeight)
{
    // Showing 448 lines on 480 gives about 1.071. A height of 0 gives 1 and avoids the division.
    return efbHeight == 0 ? 1.0f : static_cast<float>(xfbHeight) / static_cast<float>(efbHeight);
}

uint32_t GXSetDispCopyYScale(float verticalScale)
{
    g_state.dispCopyYScale = verticalScale;
    Issue(5);
    // The line count is for the source height stored now, so GXSetDispCopySrc has to be called
    // first.
    return gx::DisplayCopyLines(g_state.dispCopySrc[3], verticalScale);
}

void GXSetDispCopyGamma(uint8_t gamma)
{
    g_state.dispCopyGamma = gamma;
    Issue(5);
}

void GXCopyDisp(void* destination, uint8_t clear)
{
    Issue(10);
    const GXState& s = g_state;
    // The settings are copied into the record, since later calls may change them before the host
    // takes it. Format, mipmap and byte count belong to texture copies and are 0 or false here.
    gx::RecordCopy(GXCopyRecord{true,
                                destination,
                                {s.dispCopySrc[0], s.dispCopySrc[1], s.dispCopySrc[2], s.dispCopySrc[3]},
                                {s.dispCopyDst[0], s.dispCopyDst[1]},
                                0,
                                false,
                                clear != 0,
                                s.copyClearColor,
                                s.copyClearZ,
                                s.colorUpdate,
                                s.alphaUpdate,
                                0});
    // With pixels off, the copy is recorded but nothing is written to the destination.
    if (gx::g_pixels.load(std::memory_order_relaxed))
        gx::CopyToDisplay(destination, clear != 0);
}

void GXSetTexCopySrc(uint16_t left, uint16_t top, uint16_t width, uint16_t height)
{
    g_state.texCopySrc[0] = left, g_state.texCopySrc[1] = top;
    g_state.texCopySrc[2] = width, g_state.texCopySrc[3] = height;
    Issue(10);
}

void GXSetTexCopyDst(uint16_t width, uint16_t height, uint32_t format, uint8_t mipmap)
{
    g_state.texCopyDst[0] = width, g_state.texCopyDst[1] = height;
    g_state.texCopyFormat = format;
    g_state.texCopyMipmap = mipmap != 0;
    Issue(10);
}

void GXCopyTex(void* destination, uint8_t clear)
{
    Issue(10);
    const GXState& s = g_state;
    // What a copy writes: the source, halved when filtered, in the copy's
    // tiled format.
    const uint16_t w = s.texCopyMipmap ? s.texCopySrc[2] / 2 : s.texCopySrc[2];
    const uint16_t h = s.texCopyMipmap ? s.texCopySrc[3] / 2 : s.texCopySrc[3];
    // The last field is the byte size of the one level written. A 64x64 source copied with the
    // filter on counts as 32x32.
    gx::RecordCopy(GXCopyRecord{false,
                                destination,
                                {s.texCopySrc[0], s.texCopySrc[1], s.texCopySrc[2], s.texCopySrc[3]},
                                {s.texCopyDst[0], s.texCopyDst[1]},
                                s.texCopyFormat,
                                s.texCopyMipmap,
                                clear != 0,
                                s.copyClearColor,
                                s.copyClearZ,
                                s.colorUpdate,
                                s.alphaUpdate,
                                GXGetTexBufferSize(w, h, s.texCopyFormat, 0, 0)});
    if (gx::g_pixels.load(std::memory_order_relaxed))
        gx::CopyToTexture(destination, clear != 0);
}

// ---- Host -------------------------------------------------------------------------------

const GXState& GXHostGetState()
{
    // This is the live state, which later calls go on changing; a caller that needs a snapshot has
    // to copy it.
    return g_state;
}

bool GXHostReadTmem(uint32_t address, void* out, uint32_t bytes)
{
    // Subtracts rather than adds, so a large byte count cannot wrap round and pass.
    if (address > GX_TMEM_SIZE || bytes > GX_TMEM_SIZE - address)
        return false;
    std::memcpy(out, gx::g_tmem + address, bytes);
    return true;
}

GXPrimitiveRecords GXHostTakePrimitives()
{
    GXPrimitiveRecords out;
    // The swap hands the records over and leaves an empty log. Resetting the vertex sum opens the
    // log again after it was full, while the primitive count goes on.
    out.swap(gx::g_primitives);
    gx::g_recordedVertices = 0;
    return out;
}

uint64_t GXHostGetPrimitiveCount()
{
    return gx::g_primitiveCount;
}

GXCopyRecords GXHostTakeCopies()
{
    GXCopyRecords out;
    // RecordCopy lets the list run past the limit between trims, so the surplus goes here and the
    // caller gets at most the latest GX_HOST_MAX_RECORDED.
    if (gx::g_copies.size() > GX_HOST_MAX_RECORDED)
        gx::g_copies.erase(gx::g_copies.begin(), gx::g_copies.end() - GX_HOST_MAX_RECORDED);
    out.swap(gx::g_copies);
    return out;
}

uint32_t GXHostGetErrorCount()
{
    return gx::g_errors;
}
void GXHostSetFaultsQuiet(bool quiet)
{
    gx::g_quiet = quiet;
}

// Releasing writes the newest token sent during the hold. If 5 and then 6 were sent, the register
// goes straight to 6 and a waiter never sees 5. Releasing with nothing pending leaves the register
// alone.
void GXHostHoldDrawSync(bool hold)
{
    bool write = false;
    uint16_t value = 0;
    {
        std::lock_guard<std::mutex> lock(gx::g_tokenLock);
        gx::g_tokenHeld = hold;
        if (!hold && gx::g_tokenPending)
        {
            write = true;
            value = gx::g_pendingToken;
            gx::g_tokenPending = false;
        }
    }
    // Done outside the block above, as WriteToken takes the lock itself.
    if (write)
        gx::WriteToken(value);
}

// Writes even during a hold, and leaves a pending token in place to be written on release.
void GXHostSetDrawSyncRegister(uint16_t value)
{
    gx::WriteToken(value);
}

// Sleeps without a time limit until the register differs from the value passed, which should be
// the one last read. A change made before the call lets it return at once. Writing the same value
// again wakes the thread but does not end the wait.
uint16_t GXHostWaitDrawSyncChange(uint16_t seen)
{
    std::unique_lock<std::mutex> lock(gx::g_tokenLock);
    gx::g_tokenChanged.wait(lock, [seen] { return gx::g_tokenRegister != seen; });
    return gx::g_tokenRegister;
}

// Makes memory outside the arenas pass IsReadable. The region is only noted and not owned, so it
// has to be unregistered before the memory is freed.
void GXHostRegisterMemory(const void* base, uint32_t bytes)
{
    std::lock_guard<std::mutex> lock(gx::g_regionLock);
    gx::g_regions.push_back(gx::Region{reinterpret_cast<uintptr_t>(base), bytes});
}

void GXHostUnregisterMemory(const void* base)
{
    std::lock_guard<std::mutex> lock(gx::g_regionLock);
    auto& regions = gx::g_regions;
    // Takes out every region with this base, so a block registered twice is gone after one call.
    regions.erase(std::remove_if(regions.begin(), regions.end(),
                                 [base](const gx::Region& r) { return r.base == reinterpret_cast<uintptr_t>(base); }),
                  regions.end());
}

// Either output may be null, and neither is written when the pixel is refused.
bool GXHostReadEfb(uint32_t x, uint32_t y, GXColor* color, uint32_t* depth)
{
    GXColor c;
    uint32_t z;
    if (!gx::EfbPixel(x, y, c, z))
        return false;
    if (color)
        *color = c;
    if (depth)
        *depth = z;
    return true;
}

void GXHostFillEfb(GXColor color, uint32_t depth)
{
    gx::EfbFill(0, 0, GX_HOST_EFB_WIDTH, GX_HOST_EFB_HEIGHT, &color, &depth);
}

bool GXHostDecodeTexture(const void* data, uint32_t bytes, uint32_t format, uint16_t width, uint16_t height,
                         const void* palette, uint32_t paletteFormat, uint16_t paletteEntries, uint8_t* rgba)
{
    gx::TexImage image;
    image.data = static_cast<const uint8_t*>(data);
    image.bytes = bytes;
    image.width = width, image.height = height, image.format = format;
    image.palette = static_cast<const uint8_t*>(palette);
    image.paletteEntries = palette ? paletteEntries : 0;
    image.paletteFormat = paletteFormat;
    // A palette format needs its palette; for other formats the argument may be null.
    if (!gx::Decodable(image) || (gx::IsPaletteFormat(format) && !palette))
        return false;
    // The caller's buffer must have room for 4 bytes a texel: a 16x8 image needs 512.
    std::vector<GXColor> texels(static_cast<size_t>(width) * height);
    gx::DecodeLevel(image, texels.data());
    static_assert(sizeof(GXColor) == 4);
    std::memcpy(rgba, texels.data(), texels.size() * sizeof(GXColor));
    return true;
}

bool GXHostEncodeTexture(const uint8_t* rgba, uint16_t width, uint16_t height, uint32_t format, void* out,
                         uint32_t outBytes)
{
    const uint32_t need = gx::LevelBytes(width, height, format);
    // A level size of 0 is refused along with a buffer that is too small, before anything is
    // written.
    if (!rgba || !out || need == 0 || need > outBytes)
        return false;
    return gx::EncodeTexels(rgba, width, height, format, static_cast<uint8_t*>(out));
}

// Takes effect at the next list or copy, while state, logs and faults go on as before. Relaxed
// order is enough, as no other data depends on the flag.
void GXHostSetPixels(bool on)
{
    gx::g_pixels.store(on, std::memory_order_relaxed);
}

void GXHostSetWidestLanes(bool on)
{
    gx::g_widestLanes.store(on, std::memory_order_relaxed);
}

// Gives 64 for the widest lanes, else 32 with AVX2, else 16. GXHostSetWidestLanes affects just the
// first of these steps.
uint32_t GXHostLaneBytes()
{
    if (gx::WidestLanes())
        return 64;
    return __builtin_cpu_supports("avx2") ? 32 : 16;
}

// Goes further than GXInit: the frame buffer, texture memory, palettes, regions and logs are
// cleared too, and the FIFO is removed until the next GXInit. The switches for pixels, lanes and
// quiet faults stay as they were set.
void GXHostReset()
{
    GXHostFillEfb(GXColor{0, 0, 0, 255}, 0xFFFFFF);
    gx::ClearPixelCounters();
    gx::g_errors = 0;
    // Goes together with the zeroing of texture memory below; a palette record left behind would
    // describe bytes that are gone.
    gx::g_tluts.clear();
    // Lets an image refused before the reset be reported again.
    gx::g_lastRefused = nullptr;
    {
        std::lock_guard<std::mutex> lock(gx::g_regionLock);
        gx::g_regions.clear();
    }
    g_state = GXState();
    std::memset(gx::g_tmem, 0, sizeof gx::g_tmem);
    gx::g_primitives.clear();
    gx::g_recordedVertices = 0;
    gx::g_primitiveCount = 0;
    gx::g_copies.clear();
    gx::g_inBegin = false;
    gx::g_immediate.size = 0;
    gx::g_redirect = nullptr;
    gx::g_fifoBase = nullptr;
    gx::g_fifoSize = 0;
    gx::g_fifoOffset = 0;
    gx::g_breakPtCallback = nullptr;
    gx::g_breakPtEnabled = false;
    {
        std::lock_guard<std::mutex> lock(gx::g_tokenLock);
        gx::g_tokenHeld = false;
        // A token still pending is dropped here, not written to the register.
        gx::g_tokenPending = false;
    }
    // The palette region callback stays: the engine's palette manager
    // installs it once for the run. The token register keeps its value: a reset pipe still reads back what
    // it last passed, and waiters are not confused by a jump back to 0.
}
