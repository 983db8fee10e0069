#pragma once
// Shared by the pipe's source files: the state, the logs, the decoder, the
// drawing and the copies.

#include "Console/GX/GX.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace gx
{

GXState& State();
// Texture memory (GX_TMEM_SIZE bytes).
uint8_t* Tmem();

// Reports a fault in what the engine sent and counts it.
void Fault(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Advances the FIFO write position by a command of that many bytes (and
// runs a breakpoint the position passes).
void Issue(uint32_t bytes);

// Vertex storage handed from decode to decode (see Decode).
using GXSpareVertices = std::vector<GXVertexRecords, HostAllocator<GXVertexRecords>>;

// The bytes of each attribute's array a decode read: offsets from..to
// (exclusive); from > to where it read none.
struct ArrayReads
{
    uint64_t from[GX_VA_MAX_ATTR];
    uint64_t to[GX_VA_MAX_ATTR];
};

// Decodes one stream of commands (a display list, or one immediate
// primitive) into out. Returns false when decoding stopped at a fault.
// Each primitive's vertices take their storage from spare when it holds any;
// reads, when given, receives what was read of the arrays.
bool Decode(const uint8_t* data, size_t size, bool immediate, GXPrimitiveRecords& out,
            GXSpareVertices* spare = nullptr, ArrayReads* reads = nullptr);

// A display list's primitives: those of an earlier decode when the list's
// bytes, the vertex description and formats and every array element it
// reads are the same, else decoded now (faults reported). Valid until the
// calling thread's next call.
const GXPrimitiveRecords& DecodeList(const uint8_t* data, size_t size);
// A hash of the bytes from seed, eight at a time, then the last few.
inline uint64_t BytesHash(const uint8_t* data, size_t size, uint64_t seed)
{
    uint64_t hash = seed;
    size_t i = 0;
    for (; i + 8 <= size; i += 8)
    {
        uint64_t word;
        std::memcpy(&word, data + i, 8);
        hash = (hash ^ word) * 0x9E3779B97F4A7C15ull;
    }
    for (; i < size; ++i)
        hash = (hash ^ data[i]) * 0x9E3779B97F4A7C15ull;
    return hash;
}

// DecodeList for an immediate primitive's bytes, kept by what they hold.
const GXPrimitiveRecords& DecodeImmediate(const uint8_t* data, size_t size);

// Adds copies of decoded primitives to the log.
void Log(const GXPrimitiveRecords& primitives);

// Decodes a stream of commands, draws it when pixels are drawn, and logs it.
void DecodeDrawAndLog(const uint8_t* data, size_t size, bool immediate);

// Vertex bytes of one vertex in the format slot under the current
// description; 0 when the description is empty.
size_t VertexSize(uint8_t format);

// Tile width, height (texels) and bytes of a texture format.
void TileOf(uint32_t format, uint32_t& w, uint32_t& h, uint32_t& bytes);

// A palette loaded into texture memory.
struct GXTlutInfo
{
    uint32_t address;
    uint32_t entries;
    uint32_t format;
};
// The palette the region callback gives for the name, as last loaded there;
// null when none.
const GXTlutInfo* PaletteOf(uint32_t name);

// Memory the pipe may read or write: the console's arenas and what the host
// registered (GXHostRegisterMemory).
bool IsReadable(const void* p, uint64_t bytes);
// Reports a texture the pipe will not read (once for the same image in a row).
void RefuseTexture(const void* image, const char* why);

// Draws decoded primitives with the current state: at once on one drawing
// thread, else queued until FinishDraws or anything else that reads or fills
// the frame buffer (below) or the pixel counters.
void DrawPrimitives(const GXPrimitiveRecords& primitives);
// Fills the draws the calling thread queued.
void FinishDraws();
// The same where a queued draw reads a palette in texture memory (before
// one is loaded over it).
void FinishDrawsReadingPalettes();
void ClearPixelCounters();
void ReadPixelCounters(uint32_t& rasterised, uint32_t& passedTop, uint32_t& reached);

// The embedded frame buffer, pixel by pixel (false / ignored outside it).
bool EfbPixel(uint32_t x, uint32_t y, GXColor& color, uint32_t& depth);
void EfbSet(uint32_t x, uint32_t y, const GXColor* color, const uint32_t* depth);
// Fills columns x0..x1 and rows y0..y1 (exclusive; cut to the buffer) with
// the colour and the depth that are given.
void EfbFill(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, const GXColor* color, const uint32_t* depth);
// Row y as RGB bytes, GX_HOST_EFB_WIDTH pixels; null outside the buffer.
// Read after FinishDraws (a copy's rows are read on the drawing threads).
const uint8_t* EfbColorRow(uint32_t y);

// How many times a release build's time the pipe's work takes in this build:
// the instrumented builds do several times the work a pixel, while waking a
// thread costs them the same, so the rules for sharing work out scale by it.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kWorkScale = 4;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr int kWorkScale = 4;
#else
constexpr int kWorkScale = 1;
#endif
#else
constexpr int kWorkScale = 1;
#endif

// The host threads drawing uses (GXHostSetThreads), at least 1.
int DrawThreads();
// Says a job may follow soon: workers asleep start waking.
void PrepareDrawThreads();
// Runs job(context, part, parts) for every part 0..parts-1 on the drawing
// threads side by side (the caller takes parts too) and returns when every
// one has. Jobs run one at a time.
void RunOnDrawThreads(void (*job)(void* context, int part, int parts), void* context, int parts);

// Whether steps may use the processor's 64-byte vector units: it has them
// (AVX-512 F, BW and VL, with VBMI's byte picks across registers, which most
// such steps lay their pixels out with) and GXHostSetWidestLanes left them on.
bool WidestLanes();

// Copies out of the frame buffer with the current copy settings.
void CopyToTexture(void* destination, bool clear);
void CopyToDisplay(void* destination, bool clear);
// The lines a display copy of `height` rows makes at vertical `scale` (1
// where it is not positive), cut far beyond any buffer: an absurd scale
// would overflow the conversion.
uint32_t DisplayCopyLines(uint32_t height, float scale);

} // namespace gx
