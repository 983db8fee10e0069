// The tiled texel layouts: decoding for sampling, encoding for copies.

#include "Console/GX/GXTexture.h"

#include "Console/GX/GX.h"
#include "Console/GX/GXInternal.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <atomic>
#include <mutex>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define GX_WIDE_CHECKSUM 1
#endif

namespace gx {
namespace {

// Tile width, height (texels) and bytes of a texture format.
struct TileShape
{
    uint32_t w, h, bytes;
};

constexpr TileShape TileShapeOf(uint32_t format)
{
    switch (format)
    {
    case GX_TF_I4:
    case GX_CTF_R4:
    case GX_TF_C4:
    case GX_TF_CMPR:
        return {8, 8, 32};
    case GX_TF_I8:
    case GX_CTF_R8:
    case GX_TF_IA4:
    case GX_TF_C8:
        return {8, 4, 32};
    case GX_TF_RGBA8:
        return {4, 4, 64};
    default:
        return {4, 4, 32};
    }
}

uint32_t U16(const uint8_t* p) { return static_cast<uint32_t>(p[0] << 8 | p[1]); }

uint8_t Expand(uint32_t value, int bits)
{
    return static_cast<uint8_t>((value << (8 - bits)) | (value >> (2 * bits - 8)));
}

GXColor FromRGB565(uint32_t v)
{
    return GXColor{Expand(v >> 11, 5), Expand((v >> 5) & 63, 6), Expand(v & 31, 5), 255};
}

GXColor FromRGB5A3(uint32_t v)
{
    if (v & 0x8000)
        return GXColor{Expand((v >> 10) & 31, 5), Expand((v >> 5) & 31, 5), Expand(v & 31, 5), 255};
    const uint32_t a = (v >> 12) & 7;
    return GXColor{static_cast<uint8_t>(((v >> 8) & 15) * 17), static_cast<uint8_t>(((v >> 4) & 15) * 17),
                   static_cast<uint8_t>((v & 15) * 17), static_cast<uint8_t>(a << 5 | a << 2 | a >> 1)};
}

GXColor FromIA8(uint32_t v)
{
    const uint8_t i = static_cast<uint8_t>(v);
    return GXColor{i, i, i, static_cast<uint8_t>(v >> 8)};
}

// Byte offset of the tile holding (x, y) and the texel's index inside it.
// Tiles are a power of two across and down: shifts and masks, not divisions.
uint32_t TileOffset(uint32_t width, uint32_t x, uint32_t y, uint32_t tw, uint32_t th, uint32_t tileBytes,
                    uint32_t& inTile)
{
    const int across = std::countr_zero(tw), down = std::countr_zero(th);
    const uint32_t tilesPerRow = (width + tw - 1) >> across;
    inTile = (y & (th - 1)) << across | (x & (tw - 1));
    return ((y >> down) * tilesPerRow + (x >> across)) * tileBytes;
}

GXColor PaletteEntry(const TexImage& image, uint32_t index)
{
    if (!image.palette || index >= image.paletteEntries)
        return GXColor{0, 0, 0, 0};
    const uint32_t v = U16(image.palette + 2 * index);
    switch (image.paletteFormat)
    {
    case GX_TL_RGB565:
        return FromRGB565(v);
    case GX_TL_RGB5A3:
        return FromRGB5A3(v);
    default:
        return FromIA8(v);
    }
}

GXColor CmprTexel(const uint8_t* block, uint32_t x, uint32_t y)
{
    const uint32_t c0 = U16(block), c1 = U16(block + 2);
    const GXColor a = FromRGB565(c0), b = FromRGB565(c1);
    const uint32_t code = (block[4 + y] >> (6 - 2 * x)) & 3;
    auto mix = [](uint8_t p, uint8_t q, int wp, int wq, int d) { return static_cast<uint8_t>((p * wp + q * wq) / d); };
    switch (code)
    {
    case 0:
        return a;
    case 1:
        return b;
    case 2:
        if (c0 > c1)
            return GXColor{mix(a.r, b.r, 2, 1, 3), mix(a.g, b.g, 2, 1, 3), mix(a.b, b.b, 2, 1, 3), 255};
        return GXColor{mix(a.r, b.r, 1, 1, 2), mix(a.g, b.g, 1, 1, 2), mix(a.b, b.b, 1, 1, 2), 255};
    default:
        if (c0 > c1)
            return GXColor{mix(a.r, b.r, 1, 2, 3), mix(a.g, b.g, 1, 2, 3), mix(a.b, b.b, 1, 2, 3), 255};
        return GXColor{0, 0, 0, 0};
    }
}

// Decoded textures, most recently used last.
struct CachedTexture
{
    const uint8_t* data;
    uint32_t bytes, width, height, format;
    const uint8_t* palette;
    uint32_t paletteEntries, paletteFormat;
    uint64_t sum;
    std::shared_ptr<TexelVector> texels;
    // Looked up since a copy handed the texels in (see TexelsForCopy).
    bool read = true;
};
constexpr size_t kCachedTextures = 32;
constexpr size_t kCachedTexels = 4u << 20;
std::mutex g_cacheLock;
std::vector<CachedTexture, HostAllocator<CachedTexture>> g_cache;

// Copy targets, and whether a draw read the texels of each of the last
// copies there (bit 0 the last): one address may take several copies a
// frame for readers of their own (a map blurred in passes), some read
// through texels and some not. Kept apart from the cache, most recently
// copied last.
struct CopyTarget
{
    const uint8_t* data;
    uint32_t reads;
};
constexpr size_t kCopyTargets = 16;
constexpr uint32_t kRecentCopies = 0xF;
std::vector<CopyTarget, HostAllocator<CopyTarget>> g_copyTargets;

// Drops the least recently used textures past the cache's bounds; the lock
// held.
void EvictCached()
{
    size_t total = 0;
    for (const CachedTexture& c : g_cache)
        total += c.texels->size();
    while (g_cache.size() > kCachedTextures || (g_cache.size() > 1 && total > kCachedTexels))
    {
        total -= g_cache.front().texels->size();
        g_cache.erase(g_cache.begin());
    }
}

uint64_t Mix(uint64_t h, uint64_t word)
{
    h = (h ^ word) * 0x9E3779B97F4A7C15ull;
    return h ^ h >> 29;
}

// GXHostSetWideCopyLoops.
std::atomic<bool> g_wideEncoding{true};

// Checksum's lanes: 64 of 32 bits, lane i fed word i of each block of 256
// bytes (of a last, shorter block of whole 32-byte pieces, the first lanes).
// Each step is a bijection of the lane (an xor, a product by an odd factor,
// an xor of the top bits into the low ones), so a lane fed one word changed
// ends changed, and the products of all the lanes overlap. A lane's steps
// follow one another, each waiting for the product before it: the more
// lanes a block has, the more products are under way at once (with 64, a
// block is eight registers of 32 bytes or four of 64).
constexpr size_t kSumLanes = 64;
constexpr size_t kSumBlock = 4 * kSumLanes;
constexpr uint32_t kLaneFactor = 0x9E3779B1u;

inline uint32_t LaneStep(uint32_t h, uint32_t word)
{
    h = (h ^ word) * kLaneFactor;
    return h ^ h >> 15;
}

#ifdef GX_WIDE_CHECKSUM
// LaneStep on eight lanes side by side.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i LaneSteps(__m256i h, const uint8_t* p)
{
    h = _mm256_mullo_epi32(_mm256_xor_si256(h, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))),
                           _mm256_set1_epi32(static_cast<int>(kLaneFactor)));
    return _mm256_xor_si256(h, _mm256_srli_epi32(h, 15));
}

// The lanes over whole pieces of 32 bytes, eight lanes in a register: the
// same lanes bit for bit as the plain steps. Returns the bytes done. Built
// for AVX2; the caller asks the processor.
[[gnu::target("avx2")]] size_t ChecksumLanesWide(const uint8_t* p, size_t n, uint32_t lane[kSumLanes])
{
    __m256i* lanes = reinterpret_cast<__m256i*>(lane);
    __m256i h[8];
    for (int k = 0; k < 8; ++k)
        h[k] = _mm256_loadu_si256(lanes + k);
    size_t done = 0;
    for (; done + kSumBlock <= n; done += kSumBlock)
        for (int k = 0; k < 8; ++k)
            h[k] = LaneSteps(h[k], p + done + 32 * k);
    for (int k = 0; k < 8 && done + 32 <= n; ++k, done += 32)
        h[k] = LaneSteps(h[k], p + done);
    for (int k = 0; k < 8; ++k)
        _mm256_storeu_si256(lanes + k, h[k]);
    return done;
}

// LaneStep on sixteen lanes side by side, the lanes held as the products
// before the xor of their top bits (which the next step's xor with its word
// takes in one three-input operation). (The shift as a vector of the
// compiler's own: the intrinsic's undefined source trips its
// uninitialised-value warning.)
using SixteenLanes = uint32_t __attribute__((vector_size(64)));

[[gnu::target("avx512f"), gnu::always_inline]] inline SixteenLanes ProductsWidest(SixteenLanes product,
                                                                                  const uint8_t* p)
{
    constexpr int kXor3 = 0x96;
    return reinterpret_cast<SixteenLanes>(_mm512_mullo_epi32(
        _mm512_ternarylogic_epi32(reinterpret_cast<__m512i>(product), reinterpret_cast<__m512i>(product >> 15),
                                  _mm512_loadu_si512(p), kXor3),
        _mm512_set1_epi32(static_cast<int>(kLaneFactor))));
}

// The same lanes sixteen to a register: a block is four steps, not eight.
// Returns the bytes done (whole blocks); the caller finishes the rest with
// ChecksumLanesWide, whose lanes of a last block start at lane 0 as these
// do.
[[gnu::target("avx512f")]] size_t ChecksumLanesWidest(const uint8_t* p, size_t n, uint32_t lane[kSumLanes])
{
    if (n < kSumBlock)
        return 0;
    // The first block's products from the lanes as they are.
    SixteenLanes product[4];
    for (int k = 0; k < 4; ++k)
        product[k] = reinterpret_cast<SixteenLanes>(
            _mm512_mullo_epi32(_mm512_xor_si512(_mm512_loadu_si512(lane + 16 * k), _mm512_loadu_si512(p + 64 * k)),
                               _mm512_set1_epi32(static_cast<int>(kLaneFactor))));
    size_t done = kSumBlock;
    for (; done + kSumBlock <= n; done += kSumBlock)
        for (int k = 0; k < 4; ++k)
            product[k] = ProductsWidest(product[k], p + done + 64 * k);
    for (int k = 0; k < 4; ++k)
        _mm512_storeu_si512(lane + 16 * k, reinterpret_cast<__m512i>(product[k] ^ product[k] >> 15));
    return done;
}

bool WideChecksum()
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2 && g_wideEncoding.load(std::memory_order_relaxed);
}
#endif

// Every lookup of the cache checks its texture's bytes.
uint64_t Checksum(const uint8_t* p, size_t n, uint64_t h)
{
    alignas(32) uint32_t lane[kSumLanes];
    for (size_t i = 0; i < kSumLanes; ++i)
        lane[i] = static_cast<uint32_t>(h) + static_cast<uint32_t>(i);
    size_t done = 0;
#ifdef GX_WIDE_CHECKSUM
    if (WideChecksum())
    {
        if (WidestLanes())
            done = ChecksumLanesWidest(p, n, lane);
        done += ChecksumLanesWide(p + done, n - done, lane);
    }
    else
#endif
        for (; done + 32 <= n; done += 32)
        {
            uint32_t* at = lane + (done % kSumBlock) / 4;
            for (size_t i = 0; i < 8; ++i)
            {
                uint32_t word;
                std::memcpy(&word, p + done + 4 * i, 4);
                at[i] = LaneStep(at[i], word);
            }
        }
    p += done, n -= done;
    // Two lanes a word, as they lie in memory; a fixed count, unrolled.
#pragma GCC unroll 32
    for (size_t i = 0; i < kSumLanes; i += 2)
    {
        uint64_t word;
        std::memcpy(&word, lane + i, 8);
        h = Mix(h, word);
    }
    for (; n >= 8; p += 8, n -= 8)
    {
        uint64_t word;
        std::memcpy(&word, p, 8);
        h = Mix(h, word);
    }
    for (; n > 0; ++p, --n)
        h = Mix(h, *p);
    return h;
}

// No rows of whole tiles at once: put alone.
struct NoRows
{
};

// Calls put(texel, tile, index in the tile) for every texel of a w x h RGBA
// picture, tile by tile along each row: the format is settled once, not per
// texel, and whole tiles are loops of a known length. rows(p, tile, inRow,
// tiles), where given, writes the picture row p's part in `tiles` whole
// tiles at once, as put would (several texels a step), and returns the
// tiles it did.
template <TileShape Tile, typename Put, typename Rows = NoRows>
void EncodeTiles(const uint8_t* rgba, uint32_t width, uint32_t height, uint8_t* out, Put put, Rows rows = {})
{
    const size_t tileRowBytes = static_cast<size_t>((width + Tile.w - 1) / Tile.w) * Tile.bytes;
    const uint32_t whole = width / Tile.w * Tile.w;
    const bool wide = !std::is_same_v<Rows, NoRows> && g_wideEncoding.load(std::memory_order_relaxed);
    for (uint32_t y = 0; y < height; ++y)
    {
        const uint8_t* p = rgba + static_cast<size_t>(y) * width * 4;
        uint8_t* tile = out + (y / Tile.h) * tileRowBytes;
        const uint32_t inRow = (y % Tile.h) * Tile.w;
        uint32_t x0 = 0;
        if constexpr (!std::is_same_v<Rows, NoRows>)
            if (wide)
            {
                const uint32_t done = rows(p, tile, inRow, whole / Tile.w);
                x0 = done * Tile.w, tile += static_cast<size_t>(done) * Tile.bytes;
            }
        for (; x0 < whole; x0 += Tile.w, tile += Tile.bytes)
            for (uint32_t i = 0; i < Tile.w; ++i)
                put(p + static_cast<size_t>(x0 + i) * 4, tile, inRow + i);
        for (uint32_t i = 0; x0 + i < width; ++i)
            put(p + static_cast<size_t>(x0 + i) * 4, tile, inRow + i);
    }
}

#if defined(__SSE2__)
// Four 32-bit lanes' low 16 bits, in the low eight bytes.
[[gnu::always_inline]] inline __m128i LowHalves(__m128i v)
{
    v = _mm_srai_epi32(_mm_slli_epi32(v, 16), 16);
    return _mm_packs_epi32(v, v);
}

// Rows of whole tiles for EncodeTiles, a tile row a step. I8 and R8: each
// texel's red byte, eight to a tile row.
uint32_t RedRows(const uint8_t* p, uint8_t* tile, uint32_t inRow, uint32_t tiles)
{
    const __m128i red = _mm_set1_epi32(0xFF);
    for (uint32_t t = 0; t < tiles; ++t, p += 32, tile += 32)
    {
        const __m128i a = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), red);
        const __m128i b = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)), red);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(tile + inRow),
                         _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_setzero_si128()));
    }
    return tiles;
}

// RGB565: four texels to a tile row, each high byte first.
uint32_t Rgb565Rows(const uint8_t* p, uint8_t* tile, uint32_t inRow, uint32_t tiles)
{
    const __m128i low = _mm_set1_epi32(0xFF);
    for (uint32_t t = 0; t < tiles; ++t, p += 16, tile += 32)
    {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i r = _mm_and_si128(c, low), g = _mm_and_si128(_mm_srli_epi32(c, 8), low),
                      b = _mm_and_si128(_mm_srli_epi32(c, 16), low);
        const __m128i v = _mm_or_si128(_mm_or_si128(_mm_slli_epi32(_mm_srli_epi32(r, 3), 11),
                                                    _mm_slli_epi32(_mm_srli_epi32(g, 2), 5)),
                                       _mm_srli_epi32(b, 3));
        const __m128i swapped = _mm_or_si128(_mm_srli_epi32(v, 8), _mm_slli_epi32(_mm_and_si128(v, low), 8));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(tile + 2 * inRow), LowHalves(swapped));
    }
    return tiles;
}

// RGBA8: four texels to a tile row, alpha and red pairs in the tile's first
// half, green and blue in its second.
uint32_t Rgba8Rows(const uint8_t* p, uint8_t* tile, uint32_t inRow, uint32_t tiles)
{
    const __m128i low = _mm_set1_epi32(0xFF);
    for (uint32_t t = 0; t < tiles; ++t, p += 16, tile += 64)
    {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i ar = _mm_or_si128(_mm_srli_epi32(c, 24), _mm_slli_epi32(_mm_and_si128(c, low), 8));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(tile + 2 * inRow), LowHalves(ar));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(tile + 32 + 2 * inRow), LowHalves(_mm_srli_epi32(c, 8)));
    }
    return tiles;
}
#endif

} // namespace

namespace {

// Texel `in` of a tile of the format, at (x, y) of the picture: the one
// decoder of every format, for single texels and whole levels alike.
template <uint32_t Format>
[[gnu::always_inline]] inline GXColor TileTexel(const TexImage& image, const uint8_t* tile, uint32_t in, uint32_t x,
                                                uint32_t y)
{
    switch (Format)
    {
    case GX_TF_I4:
    case GX_CTF_R4:
    case GX_TF_C4:
    {
        const uint32_t n = (tile[in / 2] >> ((in & 1) ? 0 : 4)) & 15;
        if (Format == GX_TF_C4)
            return PaletteEntry(image, n);
        const uint8_t i = static_cast<uint8_t>(n * 17);
        return GXColor{i, i, i, i};
    }
    case GX_TF_I8:
    case GX_CTF_R8:
    {
        const uint8_t i = tile[in];
        return GXColor{i, i, i, i};
    }
    case GX_TF_C8:
        return PaletteEntry(image, tile[in]);
    case GX_TF_IA4:
    {
        const uint8_t i = static_cast<uint8_t>((tile[in] & 15) * 17);
        return GXColor{i, i, i, static_cast<uint8_t>((tile[in] >> 4) * 17)};
    }
    case GX_TF_IA8:
        return FromIA8(U16(tile + 2 * in));
    case GX_TF_RGB565:
        return FromRGB565(U16(tile + 2 * in));
    case GX_TF_RGB5A3:
        return FromRGB5A3(U16(tile + 2 * in));
    case GX_TF_C14X2:
        return PaletteEntry(image, U16(tile + 2 * in) & 0x3FFF);
    case GX_TF_RGBA8:
        return GXColor{tile[2 * in + 1], tile[32 + 2 * in], tile[32 + 2 * in + 1], tile[2 * in]};
    case GX_TF_CMPR:
    {
        const uint32_t bx = x % 8, by = y % 8;
        return CmprTexel(tile + ((by / 4) * 2 + bx / 4) * 8, bx % 4, by % 4);
    }
    default:
        return GXColor{0, 0, 0, 0};
    }
}

template <uint32_t Format>
GXColor FetchTexelOf(const TexImage& image, uint32_t x, uint32_t y)
{
    constexpr TileShape tile = TileShapeOf(Format);
    uint32_t in;
    const uint8_t* at = image.data + TileOffset(image.width, x, y, tile.w, tile.h, tile.bytes, in);
    return TileTexel<Format>(image, at, in, x, y);
}

#if defined(__SSE2__)
// Row j of a whole tile decoded several texels a step, for the layouts
// copies write (what TileTexel gives); false for the others.
template <uint32_t Format>
[[gnu::always_inline]] inline bool WholeTileRow(const uint8_t* tile, uint32_t j, GXColor* row)
{
    __m128i* out = reinterpret_cast<__m128i*>(row);
    if constexpr (Format == GX_TF_I8 || Format == GX_CTF_R8)
    {
        // Each byte four times.
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(tile + 8 * j));
        const __m128i twice = _mm_unpacklo_epi8(bytes, bytes);
        _mm_storeu_si128(out, _mm_unpacklo_epi16(twice, twice));
        _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(twice, twice));
        return true;
    }
    else if constexpr (Format == GX_TF_RGBA8)
    {
        // Alpha, red, green, blue side by side, then turned to red first.
        const __m128i ar = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(tile + 8 * j));
        const __m128i gb = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(tile + 32 + 8 * j));
        const __m128i argb = _mm_unpacklo_epi16(ar, gb);
        _mm_storeu_si128(out, _mm_or_si128(_mm_srli_epi32(argb, 8), _mm_slli_epi32(argb, 24)));
        return true;
    }
    else if constexpr (Format == GX_TF_RGB565)
    {
        const __m128i low = _mm_set1_epi32(0xFF);
        const __m128i words = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(tile + 8 * j)),
                                                 _mm_setzero_si128());
        // The high byte first in memory.
        const __m128i v = _mm_or_si128(_mm_srli_epi32(words, 8), _mm_slli_epi32(_mm_and_si128(words, low), 8));
        const __m128i r = _mm_srli_epi32(v, 11), g = _mm_and_si128(_mm_srli_epi32(v, 5), _mm_set1_epi32(63)),
                      b = _mm_and_si128(v, _mm_set1_epi32(31));
        const __m128i r8 = _mm_or_si128(_mm_slli_epi32(r, 3), _mm_srli_epi32(r, 2));
        const __m128i g8 = _mm_or_si128(_mm_slli_epi32(g, 2), _mm_srli_epi32(g, 4));
        const __m128i b8 = _mm_or_si128(_mm_slli_epi32(b, 3), _mm_srli_epi32(b, 2));
        _mm_storeu_si128(out, _mm_or_si128(_mm_or_si128(r8, _mm_slli_epi32(g8, 8)),
                                           _mm_or_si128(_mm_slli_epi32(b8, 16), _mm_set1_epi32(static_cast<int>(0xFF000000u)))));
        return true;
    }
    else
    {
        (void)tile, (void)j, (void)out;
        return false;
    }
}
#endif

// Every texel of a level, a tile at a time: the tile's address once, not
// per texel, and the format settled for the whole level.
template <uint32_t Format>
void DecodeLevelOf(const TexImage& image, GXColor* out)
{
    constexpr TileShape tile = TileShapeOf(Format);
    const uint32_t width = image.width, height = image.height;
    const uint32_t tilesPerRow = (width + tile.w - 1) / tile.w;
    for (uint32_t ty = 0; ty < height; ty += tile.h)
        for (uint32_t tx = 0; tx < width; tx += tile.w)
        {
            const uint8_t* at = image.data + (static_cast<size_t>(ty / tile.h) * tilesPerRow + tx / tile.w) * tile.bytes;
            const uint32_t rows = std::min(tile.h, height - ty), columns = std::min(tile.w, width - tx);
            for (uint32_t j = 0; j < rows; ++j)
            {
                GXColor* row = out + static_cast<size_t>(ty + j) * width + tx;
#if defined(__SSE2__)
                if (columns == tile.w && WholeTileRow<Format>(at, j, row))
                    continue;
#endif
                for (uint32_t i = 0; i < columns; ++i)
                    row[i] = TileTexel<Format>(image, at, j * tile.w + i, tx + i, ty + j);
            }
        }
}

// Calls Do<Format>::Run(args...) for the image's format (a known one).
template <template <uint32_t> class Do, typename... Args>
auto ByFormat(uint32_t format, Args&&... args)
{
    switch (format)
    {
    case GX_TF_I4:
        return Do<GX_TF_I4>::Run(args...);
    case GX_CTF_R4:
        return Do<GX_CTF_R4>::Run(args...);
    case GX_TF_C4:
        return Do<GX_TF_C4>::Run(args...);
    case GX_TF_I8:
        return Do<GX_TF_I8>::Run(args...);
    case GX_CTF_R8:
        return Do<GX_CTF_R8>::Run(args...);
    case GX_TF_C8:
        return Do<GX_TF_C8>::Run(args...);
    case GX_TF_IA4:
        return Do<GX_TF_IA4>::Run(args...);
    case GX_TF_IA8:
        return Do<GX_TF_IA8>::Run(args...);
    case GX_TF_RGB565:
        return Do<GX_TF_RGB565>::Run(args...);
    case GX_TF_RGB5A3:
        return Do<GX_TF_RGB5A3>::Run(args...);
    case GX_TF_C14X2:
        return Do<GX_TF_C14X2>::Run(args...);
    case GX_TF_RGBA8:
        return Do<GX_TF_RGBA8>::Run(args...);
    case GX_TF_CMPR:
        return Do<GX_TF_CMPR>::Run(args...);
    default:
        return Do<0xFFFFFFFFu>::Run(args...);
    }
}

template <uint32_t Format>
struct FetchOne
{
    static GXColor Run(const TexImage& image, uint32_t x, uint32_t y) { return FetchTexelOf<Format>(image, x, y); }
};

template <uint32_t Format>
struct DecodeAll
{
    static void Run(const TexImage& image, GXColor* out) { DecodeLevelOf<Format>(image, out); }
};

} // namespace

void DecodeLevel(const TexImage& image, GXColor* out) { ByFormat<DecodeAll>(image.format, image, out); }

std::shared_ptr<const TexelVector> DecodedTexels(const TexImage& image, uint64_t* sumOut)
{
    const uint32_t bytes = LevelBytes(image.width, image.height, image.format);
    uint64_t sum = BytesChecksum(image.data, bytes);
    if (image.palette)
        sum = Checksum(image.palette, static_cast<size_t>(image.paletteEntries) * 2, sum);
    if (sumOut)
        *sumOut = sum;
    std::lock_guard<std::mutex> lock(g_cacheLock);
    for (size_t i = 0; i < g_cache.size(); ++i)
    {
        const CachedTexture& c = g_cache[i];
        if (c.data == image.data && c.bytes == bytes && c.width == image.width && c.height == image.height &&
            c.format == image.format && c.palette == image.palette && c.paletteEntries == image.paletteEntries &&
            c.paletteFormat == image.paletteFormat && c.sum == sum)
        {
            g_cache[i].read = true;
            std::rotate(g_cache.begin() + static_cast<std::ptrdiff_t>(i),
                        g_cache.begin() + static_cast<std::ptrdiff_t>(i) + 1, g_cache.end());
            return g_cache.back().texels;
        }
    }
    // A picture drawn anew at the same place (a copy target each frame) is
    // decoded into the texels it had when no draw holds them any more: a
    // fresh block as large each time costs the host more than the decoding.
    for (size_t i = 0; i < g_cache.size(); ++i)
    {
        CachedTexture& c = g_cache[i];
        if (c.data == image.data && c.texels.use_count() == 1 &&
            c.texels->size() == static_cast<size_t>(image.width) * image.height)
        {
            DecodeLevel(image, c.texels->data());
            c = CachedTexture{image.data, bytes, image.width, image.height, image.format, image.palette,
                              image.paletteEntries, image.paletteFormat, sum, std::move(c.texels)};
            std::rotate(g_cache.begin() + static_cast<std::ptrdiff_t>(i),
                        g_cache.begin() + static_cast<std::ptrdiff_t>(i) + 1, g_cache.end());
            return g_cache.back().texels;
        }
    }
    auto texels = std::allocate_shared<TexelVector>(HostAllocator<TexelVector>(),
                                                 static_cast<size_t>(image.width) * image.height);
    DecodeLevel(image, texels->data());
    g_cache.push_back(CachedTexture{image.data, bytes, image.width, image.height, image.format, image.palette,
                                    image.paletteEntries, image.paletteFormat, sum, texels});
    EvictCached();
    return texels;
}

std::shared_ptr<TexelVector> TexelsForCopy(const TexImage& image)
{
    std::lock_guard<std::mutex> lock(g_cacheLock);
    const size_t texels = static_cast<size_t>(image.width) * image.height;
    auto target = std::find_if(g_copyTargets.begin(), g_copyTargets.end(),
                               [&](const CopyTarget& t) { return t.data == image.data; });
    if (target == g_copyTargets.end())
    {
        if (g_copyTargets.size() == kCopyTargets)
            g_copyTargets.erase(g_copyTargets.begin());
        target = g_copyTargets.insert(g_copyTargets.end(), CopyTarget{image.data, 0});
    }
    else
        target = std::rotate(target, target + 1, g_copyTargets.end());
    // Its bytes are about to change: the entry goes (whether a draw read it
    // noted), its texels are written anew where no draw holds them. Texels
    // are handed in where a draw read those of one of the last copies there
    // (or decoded the picture there): none for a picture no draw reads.
    std::shared_ptr<TexelVector> kept;
    for (size_t i = 0; i < g_cache.size(); ++i)
        if (g_cache[i].data == image.data)
        {
            kept = std::move(g_cache[i].texels);
            target->reads = target->reads << 1 | (g_cache[i].read ? 1 : 0);
            g_cache.erase(g_cache.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    if ((target->reads & kRecentCopies) == 0)
        return nullptr;
    if (kept && kept.use_count() == 1 && kept->size() == texels)
        return kept;
    return std::allocate_shared<TexelVector>(HostAllocator<TexelVector>(), texels);
}

void OfferCopiedTexels(const TexImage& image, std::shared_ptr<TexelVector> texels, uint64_t sum)
{
    const uint32_t bytes = LevelBytes(image.width, image.height, image.format);
    if (!texels || bytes == 0 || image.palette || texels->size() != static_cast<size_t>(image.width) * image.height)
        return;
    // Keyed as a lookup keys it: the sum of the bytes as the copy left them.
    std::lock_guard<std::mutex> lock(g_cacheLock);
    std::erase_if(g_cache, [&](const CachedTexture& c) { return c.data == image.data; });
    g_cache.push_back(CachedTexture{image.data, bytes, image.width, image.height, image.format, nullptr, 0, 0, sum,
                                    std::move(texels), false});
    EvictCached();
}

uint64_t BytesChecksum(const uint8_t* p, size_t n) { return Checksum(p, n, 0x243F6A8885A308D3ull); }

void TileOf(uint32_t format, uint32_t& w, uint32_t& h, uint32_t& bytes)
{
    const TileShape tile = TileShapeOf(format);
    w = tile.w, h = tile.h, bytes = tile.bytes;
}

bool IsPaletteFormat(uint32_t format) { return format == GX_TF_C4 || format == GX_TF_C8 || format == GX_TF_C14X2; }

uint32_t LevelBytes(uint32_t width, uint32_t height, uint32_t format)
{
    switch (format)
    {
    case GX_TF_I4:
    case GX_TF_I8:
    case GX_TF_IA4:
    case GX_TF_IA8:
    case GX_TF_RGB565:
    case GX_TF_RGB5A3:
    case GX_TF_RGBA8:
    case GX_TF_CMPR:
    case GX_TF_C4:
    case GX_TF_C8:
    case GX_TF_C14X2:
    case GX_CTF_R4:
    case GX_CTF_R8:
        break;
    default:
        return 0;
    }
    uint32_t tw, th, tb;
    TileOf(format, tw, th, tb);
    const uint64_t bytes = static_cast<uint64_t>((width + tw - 1) / tw) * ((height + th - 1) / th) * tb;
    return bytes > 0xFFFFFFFFu ? 0 : static_cast<uint32_t>(bytes);
}

bool Decodable(const TexImage& image)
{
    if (!image.data || image.width == 0 || image.height == 0 || image.width > 1024 || image.height > 1024)
        return false;
    const uint32_t need = LevelBytes(image.width, image.height, image.format);
    return need != 0 && need <= image.bytes;
}

GXColor FetchTexel(const TexImage& image, uint32_t x, uint32_t y)
{
    return ByFormat<FetchOne>(image.format, image, x, y);
}

#if defined(__SSE2__)
#define WIDE_ROWS(rows) rows
#else
#define WIDE_ROWS(rows) NoRows{}
#endif

void SetWideEncoding(bool on) { g_wideEncoding.store(on, std::memory_order_relaxed); }

bool EncodeTexels(const uint8_t* rgba, uint32_t width, uint32_t height, uint32_t format, uint8_t* out)
{
    const uint32_t bytes = LevelBytes(width, height, format);
    if (bytes == 0 || format == GX_TF_CMPR || IsPaletteFormat(format))
        return false;
    std::memset(out, 0, bytes);
    const auto put16 = [](uint8_t* tile, uint32_t in, uint32_t v) {
        tile[2 * in] = static_cast<uint8_t>(v >> 8);
        tile[2 * in + 1] = static_cast<uint8_t>(v);
    };
    switch (format)
    {
    case GX_TF_I4:
    case GX_CTF_R4:
        EncodeTiles<TileShapeOf(GX_TF_I4)>(rgba, width, height, out, [](const uint8_t* p, uint8_t* tile, uint32_t in) {
            tile[in / 2] |= static_cast<uint8_t>((p[0] >> 4) << ((in & 1) ? 0 : 4));
        });
        break;
    case GX_TF_I8:
    case GX_CTF_R8:
        EncodeTiles<TileShapeOf(GX_TF_I8)>(rgba, width, height, out,
                    [](const uint8_t* p, uint8_t* tile, uint32_t in) { tile[in] = p[0]; }, WIDE_ROWS(RedRows));
        break;
    case GX_TF_IA4:
        EncodeTiles<TileShapeOf(GX_TF_IA4)>(rgba, width, height, out, [](const uint8_t* p, uint8_t* tile, uint32_t in) {
            tile[in] = static_cast<uint8_t>((p[3] >> 4) << 4 | p[0] >> 4);
        });
        break;
    case GX_TF_IA8:
        EncodeTiles<TileShapeOf(GX_TF_IA8)>(rgba, width, height, out, [&](const uint8_t* p, uint8_t* tile, uint32_t in) {
            put16(tile, in, static_cast<uint32_t>(p[3]) << 8 | p[0]);
        });
        break;
    case GX_TF_RGB565:
        EncodeTiles<TileShapeOf(GX_TF_RGB565)>(rgba, width, height, out, [&](const uint8_t* p, uint8_t* tile, uint32_t in) {
            put16(tile, in, static_cast<uint32_t>(p[0] >> 3) << 11 | static_cast<uint32_t>(p[1] >> 2) << 5 | p[2] >> 3);
        }, WIDE_ROWS(Rgb565Rows));
        break;
    case GX_TF_RGB5A3:
        EncodeTiles<TileShapeOf(GX_TF_RGB5A3)>(rgba, width, height, out, [&](const uint8_t* p, uint8_t* tile, uint32_t in) {
            const uint32_t r = p[0], g = p[1], b = p[2], a = p[3];
            if (a == 255)
                put16(tile, in, 0x8000 | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
            else
                put16(tile, in, (a >> 5) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4);
        });
        break;
    case GX_TF_RGBA8:
        EncodeTiles<TileShapeOf(GX_TF_RGBA8)>(rgba, width, height, out, [](const uint8_t* p, uint8_t* tile, uint32_t in) {
            tile[2 * in] = p[3];
            tile[2 * in + 1] = p[0];
            tile[32 + 2 * in] = p[1];
            tile[32 + 2 * in + 1] = p[2];
        }, WIDE_ROWS(Rgba8Rows));
        break;
    default:
        return false;
    }
    return true;
}

} // namespace gx
