// Copies out of the embedded frame buffer: into texture memory in a tiled
// format, and into a display buffer as Y'CbCr 4:2:2 (see VI.h).

#include "Console/GX/GXInternal.h"
#include "Console/GX/GXTexture.h"
#include "Console/OS/HostAllocator.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <type_traits>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

// The copies' row loops are written once and, on x86-64, built twice: for
// AVX2 and for the baseline every such processor has. The processor picks
// once. Both are the same integer arithmetic, so they write the same bytes.
#if defined(__x86_64__) && defined(__GNUC__)
#define GX_COPY_WIDE_LOOPS 1
#endif

// Under the address sanitizer the row loops go unchecked, and their callers
// check each row they hand them whole (CheckRow): checks of every byte
// stored, and of the bounded arithmetic, kept the loops from being
// vectorised and made them most of a checked run's time.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define GX_ROW_LOOP gnu::no_sanitize("address", "undefined")
#else
#define GX_ROW_LOOP
#endif

namespace gx {
namespace {

// The copies' scratch rows are the pipe's: host memory, not the game's heaps.
using HostBytes = std::vector<uint8_t, HostAllocator<uint8_t>>;

// Clears the rectangle where the colour and depth updates are on.
void ClearRect(const uint16_t rect[4])
{
    const GXState& s = State();
    EfbFill(rect[0], rect[1], static_cast<uint32_t>(rect[0]) + rect[2], static_cast<uint32_t>(rect[1]) + rect[3],
            s.colorUpdate ? &s.copyClearColor : nullptr, s.zUpdate ? &s.copyClearZ : nullptr);
}

// Row y of the frame buffer from column x on, count pixels as RGB: black
// outside the buffer.
[[gnu::noinline]] void ReadRow(uint32_t x, uint32_t y, uint32_t count, uint8_t* rgb)
{
    const uint8_t* row = EfbColorRow(y);
    const uint32_t inside = row && x < GX_HOST_EFB_WIDTH ? std::min(count, GX_HOST_EFB_WIDTH - x) : 0;
    if (inside)
        std::memcpy(rgb, row + static_cast<size_t>(x) * 3, static_cast<size_t>(inside) * 3);
    std::memset(rgb + static_cast<size_t>(inside) * 3, 0, static_cast<size_t>(count - inside) * 3);
}

// Row y of the frame buffer from column x on, count pixels: in the buffer
// itself when the row lies wholly inside it, else read into spare. Inline: a
// copy asks for every row.
[[gnu::always_inline]] inline const uint8_t* RowAt(uint32_t x, uint32_t y, uint32_t count, uint8_t* spare)
{
    const uint8_t* row = EfbColorRow(y);
    if (row && static_cast<uint64_t>(x) + count <= GX_HOST_EFB_WIDTH)
        return row + static_cast<size_t>(x) * 3;
    ReadRow(x, y, count, spare);
    return spare;
}

// The bytes a row loop will write: in the checked build, a row reaching
// memory it may not write is reported at its first such byte, as a store
// there would be.
void CheckRow(uint8_t* row, size_t bytes)
{
#if defined(__SANITIZE_ADDRESS__)
    if (auto* bad = static_cast<volatile uint8_t*>(__asan_region_is_poisoned(row, bytes)))
        *bad = 0;
#else
    (void)row, (void)bytes;
#endif
}

bool IsIntensity(uint32_t format)
{
    return format == GX_TF_I4 || format == GX_TF_I8 || format == GX_TF_IA4 || format == GX_TF_IA8;
}

// ---- Row loops ----------------------------------------------------------------------------

// Splits count RGB pixels into three planes.
[[gnu::always_inline, GX_ROW_LOOP]] inline void SplitRgb(const uint8_t* __restrict rgb, size_t count, uint8_t* __restrict r,
                                            uint8_t* __restrict g, uint8_t* __restrict b)
{
    for (size_t x = 0; x < count; ++x)
        r[x] = rgb[3 * x], g[x] = rgb[3 * x + 1], b[x] = rgb[3 * x + 2];
}

// Rows go through planes of a chunk of pixels at a time, kept local so that
// nothing they hold can alias the row. Whole chunks have a constant length:
// loops of a known count, with no remainders.
constexpr size_t kChunk = 64;
using WholeChunk = std::integral_constant<size_t, kChunk>;

// The rounded mean of pixels 2x and 2x + 1 of two rows of a plane.
[[gnu::always_inline, GX_ROW_LOOP]] inline uint8_t Mean4(const uint8_t* above, const uint8_t* under, size_t x)
{
    return static_cast<uint8_t>((above[2 * x] + above[2 * x + 1] + under[2 * x] + under[2 * x + 1] + 2) >> 2);
}

template <typename Count>
[[gnu::always_inline, GX_ROW_LOOP]] inline void RgbaChunk(const uint8_t* __restrict top, const uint8_t* __restrict below, Count n,
                                             bool half, bool intensity, uint8_t* __restrict rgba)
{
    uint8_t r[kChunk], g[kChunk], b[kChunk];
    if (!half)
        SplitRgb(top, n, r, g, b);
    else
    {
        uint8_t above[3][2 * kChunk], under[3][2 * kChunk];
        SplitRgb(top, 2 * n, above[0], above[1], above[2]);
        SplitRgb(below, 2 * n, under[0], under[1], under[2]);
        for (size_t x = 0; x < n; ++x)
        {
            r[x] = Mean4(above[0], under[0], x);
            g[x] = Mean4(above[1], under[1], x);
            b[x] = Mean4(above[2], under[2], x);
        }
    }
    if (intensity)
        for (size_t x = 0; x < n; ++x)
        {
            const uint16_t R = r[x], G = g[x], B = b[x];
            r[x] = g[x] = b[x] = static_cast<uint8_t>(static_cast<uint16_t>(77 * R + 150 * G + 29 * B + 128) >> 8);
        }
    // Alpha from a plane as well: a constant among the stores keeps them
    // from being vectorised.
    uint8_t a[kChunk];
    std::fill_n(a, kChunk, uint8_t{255});
    for (size_t x = 0; x < n; ++x)
        rgba[4 * x] = r[x], rgba[4 * x + 1] = g[x], rgba[4 * x + 2] = b[x], rgba[4 * x + 3] = a[x];
}

// One row of a texture copy as RGBA: a pixel each, or the rounded average of
// two by two from two source rows; grey for the intensity formats; alpha one
// (there is no destination alpha).
[[gnu::always_inline, GX_ROW_LOOP]] inline void RgbaRowBody(const uint8_t* top, const uint8_t* below, size_t w, bool half,
                                               bool intensity, uint8_t* rgba)
{
    const size_t step = half ? 6 : 3;
    size_t x = 0;
    for (; x + kChunk <= w; x += kChunk)
        RgbaChunk(top + step * x, below + step * x, WholeChunk{}, half, intensity, rgba + 4 * x);
    if (x < w)
        RgbaChunk(top + step * x, below + step * x, w - x, half, intensity, rgba + 4 * x);
}

// The display copy's vertical filter as three weights (the line above, the
// line, the line below) and the exact division of their sum by the total.
struct VerticalFilter
{
    uint32_t weight[3];
    uint32_t half; // total / 2: the quotient rounds to nearest
    int shift;     // the total as a power of two
    // Otherwise ceil(2^32 / total): a sum (below 2^19) times it, shifted down
    // by 32, is the quotient exactly, as the error (below 2^11 a unit) times
    // the sum stays below 2^32.
    uint64_t reciprocal;
    // A power of two up to 256, the weights scaled to a total of 256: every
    // sum (scaled alike) fits 16 bits and its top byte is the quotient.
    bool narrow;
    // A power of two up to 128, the weights unscaled: each fits a signed
    // byte and any two pixels weighed and summed fit a signed 16-bit lane;
    // the quotient is (sum + total / 2) >> smallShift, which is the narrow
    // one: scaling sum and total by 256 / total changes no quotient.
    bool small;
    uint8_t smallWeight[3];
    int smallShift;
    // The lines above and below weigh nothing: the quotient is the line's
    // own byte, whatever the path.
    bool identity;
    // The lines above and below weigh alike and the line twice as much, the
    // total a power of two: the quotient is (above + 2 line + below + 2) >> 2
    // (the weights and their total divided by the outer weight).
    bool oneTwoOne;
};

VerticalFilter VerticalFilterOf(const uint8_t taps[7])
{
    // Taps 0-1 weigh the line above, 2-4 the line, 5-6 the line below.
    VerticalFilter f{};
    f.weight[0] = taps[0] + taps[1];
    f.weight[1] = taps[2] + taps[3] + taps[4];
    f.weight[2] = taps[5] + taps[6];
    if (f.weight[0] + f.weight[1] + f.weight[2] == 0)
        f.weight[1] = 64;
    const uint32_t total = f.weight[0] + f.weight[1] + f.weight[2];
    f.half = total / 2;
    f.identity = f.weight[0] == 0 && f.weight[2] == 0;
    f.oneTwoOne = f.weight[0] > 0 && f.weight[2] == f.weight[0] && f.weight[1] == 2 * f.weight[0] &&
                  std::has_single_bit(total);
    f.small = std::has_single_bit(total) && total <= 128 && std::max({f.weight[0], f.weight[1], f.weight[2]}) < 128;
    for (int k = 0; k < 3; ++k)
        f.smallWeight[k] = static_cast<uint8_t>(f.small ? f.weight[k] : 0);
    f.smallShift = std::countr_zero(total);
    if (!std::has_single_bit(total))
        f.reciprocal = ((uint64_t{1} << 32) + total - 1) / total;
    else if (total > 256)
        f.shift = std::countr_zero(total);
    else
    {
        const int scale = 8 - std::countr_zero(total);
        for (uint32_t& w : f.weight)
            w <<= scale;
        f.half = 128, f.shift = 8, f.narrow = true;
    }
    return f;
}

[[gnu::always_inline, GX_ROW_LOOP]] inline void FilterRowBody(const uint8_t* __restrict above, const uint8_t* __restrict centre,
                                                 const uint8_t* __restrict below, const VerticalFilter& f,
                                                 uint8_t* __restrict out, size_t n)
{
    const uint32_t w0 = f.weight[0], w1 = f.weight[1], w2 = f.weight[2], half = f.half;
    const int shift = f.shift;
    if (f.narrow)
    {
        const uint16_t a = static_cast<uint16_t>(w0), b = static_cast<uint16_t>(w1), c = static_cast<uint16_t>(w2);
        for (size_t i = 0; i < n; ++i)
            out[i] = static_cast<uint8_t>(static_cast<uint16_t>(above[i] * a + centre[i] * b + below[i] * c + 128) >> 8);
    }
    else if (f.reciprocal == 0)
        for (size_t i = 0; i < n; ++i)
            out[i] = static_cast<uint8_t>((above[i] * w0 + centre[i] * w1 + below[i] * w2 + half) >> shift);
    else
        for (size_t i = 0; i < n; ++i)
        {
            const uint32_t sum = above[i] * w0 + centre[i] * w1 + below[i] * w2 + half;
            out[i] = static_cast<uint8_t>((sum * f.reciprocal) >> 32);
        }
}

template <typename Count>
[[gnu::always_inline, GX_ROW_LOOP]] inline void YCbCrChunk(const uint8_t* __restrict rgb, Count n, uint8_t* __restrict out)
{
    uint8_t r[kChunk], g[kChunk], b[kChunk], y[kChunk], cb[kChunk], cr[kChunk];
    SplitRgb(rgb, n, r, g, b);
    for (size_t x = 0; x < n; ++x)
    {
        const uint16_t R = r[x], G = g[x], B = b[x];
        y[x] = static_cast<uint8_t>((static_cast<uint16_t>(66 * R + 129 * G + 25 * B + 128) >> 8) + 16);
        // 128 + (v + 128) / 256 with the quotient rounded down: v + 128 +
        // 32768 is never negative, so the shift rounds as the quotient does.
        cb[x] = static_cast<uint8_t>(static_cast<uint16_t>(112 * B + 32896 - 38 * R - 74 * G) >> 8);
        cr[x] = static_cast<uint8_t>(static_cast<uint16_t>(112 * R + 32896 - 94 * G - 18 * B) >> 8);
    }
    uint8_t cbPair[kChunk / 2], crPair[kChunk / 2];
    for (size_t p = 0; p < n / 2; ++p)
    {
        cbPair[p] = static_cast<uint8_t>((cb[2 * p] + cb[2 * p + 1] + 1) >> 1);
        crPair[p] = static_cast<uint8_t>((cr[2 * p] + cr[2 * p + 1] + 1) >> 1);
    }
    for (size_t p = 0; p < n / 2; ++p)
    {
        out[4 * p] = y[2 * p];
        out[4 * p + 1] = cbPair[p];
        out[4 * p + 2] = y[2 * p + 1];
        out[4 * p + 3] = crPair[p];
    }
}

// A row of RGB pixels (an even count) as Y'CbCr 4:2:2: studio-range luma per
// pixel, each pair's chroma the rounded mean of its two pixels'. The sums
// stay within 0..65535, so 16-bit lanes hold them exactly.
[[gnu::always_inline, GX_ROW_LOOP]] inline void ToYCbCrBody(const uint8_t* rgb, size_t width, uint8_t* out)
{
    size_t x = 0;
    for (; x + kChunk <= width; x += kChunk)
        YCbCrChunk(rgb + 3 * x, WholeChunk{}, out + 2 * x);
    if (x < width)
        YCbCrChunk(rgb + 3 * x, width - x, out + 2 * x);
}

struct RowLoops
{
    void (*rgbaRow)(const uint8_t*, const uint8_t*, size_t, bool, bool, uint8_t*);
    void (*filterRow)(const uint8_t*, const uint8_t*, const uint8_t*, const VerticalFilter&, uint8_t*, size_t);
    void (*toYCbCr)(const uint8_t*, size_t, uint8_t*);
    // A display line's steps of 32 pixels in one pass (DisplayStepsWide),
    // by LineFilter; null where the wide loops are not built or not on.
    void (*displaySteps[3])(const uint8_t*, const uint8_t*, const uint8_t*, const VerticalFilter&, size_t, uint8_t*);
};

[[GX_ROW_LOOP]] void RgbaRowBaseline(const uint8_t* top, const uint8_t* below, size_t w, bool half, bool intensity, uint8_t* rgba)
{
    RgbaRowBody(top, below, w, half, intensity, rgba);
}

[[GX_ROW_LOOP]] void FilterRowBaseline(const uint8_t* above, const uint8_t* centre, const uint8_t* below, const VerticalFilter& f,
                       uint8_t* out, size_t n)
{
    FilterRowBody(above, centre, below, f, out, n);
}

[[GX_ROW_LOOP]] void ToYCbCrBaseline(const uint8_t* rgb, size_t width, uint8_t* out) { ToYCbCrBody(rgb, width, out); }

#ifdef GX_COPY_WIDE_LOOPS
[[gnu::target("avx2"), GX_ROW_LOOP]] void RgbaRowWide(const uint8_t* top, const uint8_t* below, size_t w, bool half, bool intensity,
                                         uint8_t* rgba)
{
    RgbaRowBody(top, below, w, half, intensity, rgba);
}

[[gnu::target("avx2"), GX_ROW_LOOP]] void FilterRowWide(const uint8_t* above, const uint8_t* centre, const uint8_t* below,
                                           const VerticalFilter& f, uint8_t* out, size_t n)
{
    FilterRowBody(above, centre, below, f, out, n);
}

[[gnu::target("avx2"), GX_ROW_LOOP]] void ToYCbCrWide(const uint8_t* rgb, size_t width, uint8_t* out)
{
    ToYCbCrBody(rgb, width, out);
}

// Byte i of each half of a register picks channel c of pixel i of that
// half's sixteen from sixteen-byte piece `piece` of the 48 bytes they lie in
// (-1: none of that piece).
struct SplitOrder
{
    alignas(32) int8_t pick[3][3][32];
};

constexpr SplitOrder SplitOrderOf()
{
    SplitOrder s{};
    for (int c = 0; c < 3; ++c)
        for (int piece = 0; piece < 3; ++piece)
            for (int i = 0; i < 32; ++i)
            {
                const int at = 3 * (i % 16) + c - 16 * piece;
                s.pick[c][piece][i] = static_cast<int8_t>(at >= 0 && at < 16 ? at : -1);
            }
    return s;
}
constexpr SplitOrder kSplitOrder = SplitOrderOf();

// The sixteen-byte pieces 0 and 3, 1 and 4, 2 and 5 of 96 bytes (three
// registers in memory order) side by side: each half of the three then holds
// the 48 bytes of its sixteen RGB pixels.
[[gnu::target("avx2"), gnu::always_inline, GX_ROW_LOOP]] inline void SplitPieces(__m256i f0, __m256i f1, __m256i f2,
                                                                                __m256i piece[3])
{
    piece[0] = _mm256_blend_epi32(f0, f1, 0xF0);
    piece[1] = _mm256_permute2x128_si256(f0, f2, 0x21);
    piece[2] = _mm256_blend_epi32(f1, f2, 0xF0);
}

[[gnu::target("avx2"), gnu::always_inline, GX_ROW_LOOP]] inline __m256i ChannelOf(const __m256i piece[3], int c)
{
    const __m256i* pick = reinterpret_cast<const __m256i*>(kSplitOrder.pick[c]);
    return _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(piece[0], _mm256_load_si256(pick)),
                                           _mm256_shuffle_epi8(piece[1], _mm256_load_si256(pick + 1))),
                           _mm256_shuffle_epi8(piece[2], _mm256_load_si256(pick + 2)));
}

// Byte j of each half of a register as YCbCrLanes takes a pixel's bytes: red
// and blue side by side, or green and a zero (green), for pixels 0-7
// (Second false) or 8-15 of the half's sixteen, from piece `piece` of the
// three SplitPieces makes (-1: none of that piece).
struct PairOrder
{
    alignas(32) int8_t pick[2][2][3][32]; // [green][second][piece]
};

constexpr PairOrder PairOrderOf()
{
    PairOrder s{};
    for (int green = 0; green < 2; ++green)
        for (int second = 0; second < 2; ++second)
            for (int piece = 0; piece < 3; ++piece)
                for (int j = 0; j < 32; ++j)
                {
                    const int pixel = 8 * second + (j % 16) / 2, c = green ? (j % 2 ? -1 : 1) : (j % 2 ? 2 : 0);
                    const int at = 3 * pixel + c - 16 * piece;
                    s.pick[green][second][piece][j] = static_cast<int8_t>(c >= 0 && at >= 0 && at < 16 ? at : -1);
                }
    return s;
}
constexpr PairOrder kPairOrder = PairOrderOf();

// Pixels 0-7 (Second false) or 8-15 of each half of 32 pixels split into
// pieces: their red and blue bytes side by side, or green and a zero. The
// first eight lie in pieces 0 and 1, the last eight in 1 and 2.
template <bool Green, bool Second>
[[gnu::target("avx2"), gnu::always_inline, GX_ROW_LOOP]] inline __m256i PixelPairs(const __m256i piece[3])
{
    const __m256i* pick = reinterpret_cast<const __m256i*>(kPairOrder.pick[Green][Second]);
    return _mm256_or_si256(_mm256_shuffle_epi8(piece[Second], _mm256_load_si256(pick + Second)),
                           _mm256_shuffle_epi8(piece[Second + 1], _mm256_load_si256(pick + Second + 1)));
}

// The 96 bytes of 32 RGB pixels at p split into pieces.
[[gnu::target("avx2"), gnu::always_inline, GX_ROW_LOOP]] inline void LoadPieces(const uint8_t* p, __m256i piece[3])
{
    SplitPieces(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)),
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32)),
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 64)), piece);
}

// The red bytes of 32 RGB pixels at p, in order.
[[gnu::target("avx2"), gnu::always_inline, GX_ROW_LOOP]] inline __m256i ThirtyTwoReds(const uint8_t* p)
{
    __m256i piece[3];
    LoadPieces(p, piece);
    return ChannelOf(piece, 0);
}

// 32 bytes of three lines through a small filter (VerticalFilter::small):
// above and below side by side weighed in one product, the line alone in
// another, each half of the bytes in 16-bit lanes.
[[gnu::target("avx2"), gnu::always_inline, GX_ROW_LOOP]] inline __m256i SmallFiltered(const uint8_t* above, const uint8_t* centre,
                                                                                    const uint8_t* below, __m256i outer,
                                                                                    __m256i inner, __m256i half, __m128i shift)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(above));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(below));
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(centre));
    const __m256i lo = _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_unpacklo_epi8(a, b), outer),
                                        _mm256_maddubs_epi16(_mm256_unpacklo_epi8(c, zero), inner));
    const __m256i hi = _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_unpackhi_epi8(a, b), outer),
                                        _mm256_maddubs_epi16(_mm256_unpackhi_epi8(c, zero), inner));
    return _mm256_packus_epi16(_mm256_srl_epi16(_mm256_add_epi16(lo, half), shift),
                               _mm256_srl_epi16(_mm256_add_epi16(hi, half), shift));
}

// 32 bytes of three lines through a one-two-one filter: (a + 2c + b + 2) >> 2
// is the rounded-up mean of c and h, the rounded-down mean of a and b (h =
// (a + b - r) / 2 with r the low bit of a + b; (2h + r + 2c + 2) >> 2 =
// (h + c + 1 + r / 2) >> 1, and half a unit changes no quotient of an
// integer by two). Checked for every three bytes.
[[gnu::target("avx2"), gnu::always_inline, GX_ROW_LOOP]] inline __m256i OneTwoOneFiltered(const uint8_t* above, const uint8_t* centre,
                                                                                        const uint8_t* below)
{
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(above));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(below));
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(centre));
    const __m256i down = _mm256_sub_epi8(_mm256_avg_epu8(a, b), _mm256_and_si256(_mm256_xor_si256(a, b), _mm256_set1_epi8(1)));
    return _mm256_avg_epu8(down, c);
}

// Sixteen pixels' Y'CbCr 4:2:2 as ToYCbCrBody works it out, a pixel to a
// 16-bit lane: rb holds each pixel's red and blue bytes side by side, g its
// green in a lane. Each product and sum below stays within a signed 16-bit
// lane where it is signed, and the wrapped sums are those of the plain
// loop, so the bytes are its bytes.
[[gnu::target("avx2"), gnu::always_inline, GX_ROW_LOOP]] inline __m256i YCbCrLanes(__m256i rb, __m256i g)
{
    const auto weights = [](int first, int second) { return static_cast<short>((first & 0xFF) | (second & 0xFF) << 8); };
    // 66R + 25B + 129G + 128, and 16 after the shift as 16 * 256 before it.
    const __m256i y = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_add_epi16(_mm256_maddubs_epi16(rb, _mm256_set1_epi16(weights(66, 25))), _mm256_slli_epi16(g, 7)),
                         _mm256_add_epi16(g, _mm256_set1_epi16(128 + 16 * 256))),
        8);
    // Green's products from its byte and the zero beside it: a product
    // takes one instruction where a multiplication by a constant becomes
    // shifts and sums. Each pixel's Cb and Cr are the high bytes of these.
    const __m256i bias = _mm256_set1_epi16(static_cast<short>(32896));
    const __m256i cb = _mm256_add_epi16(_mm256_add_epi16(_mm256_maddubs_epi16(rb, _mm256_set1_epi16(weights(-38, 112))),
                                                         _mm256_maddubs_epi16(g, _mm256_set1_epi16(weights(-74, 0)))),
                                        bias);
    const __m256i cr = _mm256_add_epi16(_mm256_add_epi16(_mm256_maddubs_epi16(rb, _mm256_set1_epi16(weights(112, -18))),
                                                         _mm256_maddubs_epi16(g, _mm256_set1_epi16(weights(-94, 0)))),
                                        bias);
    // Each pair's chroma, the rounded-up mean of its pixels' (a byte mean
    // of the high bytes, each beside the other): Cb in the pair's first
    // lane, Cr in its second, in the high byte.
    const __m256i chroma = _mm256_blend_epi16(_mm256_avg_epu8(cb, _mm256_srli_epi32(cb, 16)),
                                              _mm256_avg_epu8(cr, _mm256_slli_epi32(cr, 16)), 0xAA);
    return _mm256_or_si256(y, _mm256_and_si256(chroma, _mm256_set1_epi16(static_cast<short>(0xFF00))));
}

// How a display line's pixels are filtered in one pass.
enum class LineFilter
{
    none,      // the centre line as it is
    small,     // VerticalFilter::small
    oneTwoOne, // VerticalFilter::oneTwoOne
};

// A display line's first steps * 32 pixels in one pass: the three lines
// filtered, split into channels and written as Y'CbCr 4:2:2, the same bytes
// as FilterRowBody and ToYCbCrBody.
template <LineFilter Filter>
[[gnu::target("avx2"), GX_ROW_LOOP]] void DisplayStepsWide(const uint8_t* above, const uint8_t* centre, const uint8_t* below,
                                                          const VerticalFilter& f, size_t steps, uint8_t* out)
{
    const __m256i outer = _mm256_set1_epi16(static_cast<short>(f.smallWeight[0] | f.smallWeight[2] << 8));
    const __m256i inner = _mm256_set1_epi16(static_cast<short>(f.smallWeight[1]));
    const __m256i half = _mm256_set1_epi16(static_cast<short>(1 << f.smallShift >> 1));
    const __m128i shift = _mm_cvtsi32_si128(f.smallShift);
    for (size_t s = 0; s < steps; ++s, above += 96, centre += 96, below += 96, out += 64)
    {
        __m256i rgb[3];
        for (int k = 0; k < 3; ++k)
            if constexpr (Filter == LineFilter::small)
                rgb[k] = SmallFiltered(above + 32 * k, centre + 32 * k, below + 32 * k, outer, inner, half, shift);
            else if constexpr (Filter == LineFilter::oneTwoOne)
                rgb[k] = OneTwoOneFiltered(above + 32 * k, centre + 32 * k, below + 32 * k);
            else
                rgb[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(centre + 32 * k));
        __m256i piece[3];
        SplitPieces(rgb[0], rgb[1], rgb[2], piece);
        // Pixels 0-7 and 16-23, then 8-15 and 24-31.
        const __m256i first = YCbCrLanes(PixelPairs<false, false>(piece), PixelPairs<true, false>(piece));
        const __m256i second = YCbCrLanes(PixelPairs<false, true>(piece), PixelPairs<true, true>(piece));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permute2x128_si256(first, second, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32), _mm256_permute2x128_si256(first, second, 0x31));
    }
}

// Byte j of a pair of registers' picks for YCbCrLanesWidest: pixel j / 2 of
// 32 RGB pixels lying from byte 0 of the pair (the first 32 of a step) or
// from byte 32 (the last 32), red (j even) or blue, or green in the even
// bytes alone.
struct WidestPairOrder
{
    alignas(64) int8_t pick[2][2][64]; // [green][last]
};

constexpr WidestPairOrder WidestPairOrderOf()
{
    WidestPairOrder s{};
    for (int green = 0; green < 2; ++green)
        for (int last = 0; last < 2; ++last)
            for (int j = 0; j < 64; ++j)
                s.pick[green][last][j] = static_cast<int8_t>(32 * last + 3 * (j / 2) +
                                                             (green   ? 1
                                                              : j % 2 ? 2
                                                                      : 0));
    return s;
}
constexpr WidestPairOrder kWidestPairOrder = WidestPairOrderOf();

// 64 bytes of three lines through a small filter, as SmallFiltered.
[[gnu::target("avx512f,avx512bw"), gnu::always_inline, GX_ROW_LOOP]] inline __m512i
SmallFilteredWidest(const uint8_t* above, const uint8_t* centre, const uint8_t* below, __m512i outer,
                    __m512i inner, __m512i half, __m128i shift)
{
    const __m512i zero = _mm512_setzero_si512();
    const __m512i a = _mm512_loadu_si512(above), b = _mm512_loadu_si512(below),
                  c = _mm512_loadu_si512(centre);
    const __m512i lo = _mm512_add_epi16(_mm512_maddubs_epi16(_mm512_unpacklo_epi8(a, b), outer),
                                        _mm512_maddubs_epi16(_mm512_unpacklo_epi8(c, zero), inner));
    const __m512i hi = _mm512_add_epi16(_mm512_maddubs_epi16(_mm512_unpackhi_epi8(a, b), outer),
                                        _mm512_maddubs_epi16(_mm512_unpackhi_epi8(c, zero), inner));
    return _mm512_packus_epi16(_mm512_srl_epi16(_mm512_add_epi16(lo, half), shift),
                               _mm512_srl_epi16(_mm512_add_epi16(hi, half), shift));
}

// 64 bytes of three lines through a one-two-one filter, as OneTwoOneFiltered.
[[gnu::target("avx512f,avx512bw"), gnu::always_inline, GX_ROW_LOOP]] inline __m512i
OneTwoOneFilteredWidest(const uint8_t* above, const uint8_t* centre, const uint8_t* below)
{
    const __m512i a = _mm512_loadu_si512(above), b = _mm512_loadu_si512(below),
                  c = _mm512_loadu_si512(centre);
    const __m512i down =
        _mm512_sub_epi8(_mm512_avg_epu8(a, b), _mm512_and_si512(_mm512_xor_si512(a, b), _mm512_set1_epi8(1)));
    return _mm512_avg_epu8(down, c);
}

// 32 pixels' Y'CbCr 4:2:2 as YCbCrLanes works it out, pixel i in 16-bit
// lane i (so the lanes are the bytes in order).
[[gnu::target("avx512f,avx512bw"), gnu::always_inline, GX_ROW_LOOP]] inline __m512i
YCbCrLanesWidest(__m512i rb, __m512i g)
{
    const auto weights = [](int first, int second)
    { return static_cast<short>((first & 0xFF) | (second & 0xFF) << 8); };
    const __m512i y = _mm512_srli_epi16(
        _mm512_add_epi16(_mm512_add_epi16(_mm512_maddubs_epi16(rb, _mm512_set1_epi16(weights(66, 25))),
                                          _mm512_slli_epi16(g, 7)),
                         _mm512_add_epi16(g, _mm512_set1_epi16(128 + 16 * 256))),
        8);
    const __m512i bias = _mm512_set1_epi16(static_cast<short>(32896));
    const __m512i cb =
        _mm512_add_epi16(_mm512_add_epi16(_mm512_maddubs_epi16(rb, _mm512_set1_epi16(weights(-38, 112))),
                                          _mm512_maddubs_epi16(g, _mm512_set1_epi16(weights(-74, 0)))),
                         bias);
    const __m512i cr =
        _mm512_add_epi16(_mm512_add_epi16(_mm512_maddubs_epi16(rb, _mm512_set1_epi16(weights(112, -18))),
                                          _mm512_maddubs_epi16(g, _mm512_set1_epi16(weights(-94, 0)))),
                         bias);
    // Each pair's lanes side by side by byte shifts (a pair never straddles
    // 16 bytes), only the pair's own lanes kept.
    const __m512i chroma =
        _mm512_mask_blend_epi16(0xAAAAAAAAu, _mm512_avg_epu8(cb, _mm512_bsrli_epi128(cb, 2)),
                                _mm512_avg_epu8(cr, _mm512_bslli_epi128(cr, 2)));
    // Luma is below 256: the high bytes are the chroma's.
    return _mm512_mask_blend_epi8(0xAAAAAAAAAAAAAAAAull, y, chroma);
}

// A display line's first steps * 64 pixels in one pass, the bytes of
// DisplayStepsWide: 64-byte lanes, each pixel's red and blue (or green)
// picked from the two registers its bytes lie in.
template <LineFilter Filter>
[[gnu::target("avx512f,avx512bw,avx512vbmi"), GX_ROW_LOOP]] void
DisplayStepsWidest(const uint8_t* above, const uint8_t* centre, const uint8_t* below, const VerticalFilter& f,
                   size_t steps, uint8_t* out)
{
    const __m512i outer = _mm512_set1_epi16(static_cast<short>(f.smallWeight[0] | f.smallWeight[2] << 8));
    const __m512i inner = _mm512_set1_epi16(static_cast<short>(f.smallWeight[1]));
    const __m512i half = _mm512_set1_epi16(static_cast<short>(1 << f.smallShift >> 1));
    const __m128i shift = _mm_cvtsi32_si128(f.smallShift);
    const auto* pick = reinterpret_cast<const __m512i*>(kWidestPairOrder.pick);
    const __m512i rbFirst = _mm512_load_si512(pick), rbLast = _mm512_load_si512(pick + 1);
    const __m512i gFirst = _mm512_load_si512(pick + 2), gLast = _mm512_load_si512(pick + 3);
    const __mmask64 even = 0x5555555555555555ull;
    for (size_t s = 0; s < steps; ++s, above += 192, centre += 192, below += 192, out += 128)
    {
        __m512i rgb[3];
        for (int k = 0; k < 3; ++k)
            if constexpr (Filter == LineFilter::small)
                rgb[k] = SmallFilteredWidest(above + 64 * k, centre + 64 * k, below + 64 * k, outer, inner,
                                             half, shift);
            else if constexpr (Filter == LineFilter::oneTwoOne)
                rgb[k] = OneTwoOneFilteredWidest(above + 64 * k, centre + 64 * k, below + 64 * k);
            else
                rgb[k] = _mm512_loadu_si512(centre + 64 * k);
        // Pixels 0-31 lie in bytes 0-95, registers 0 and 1; 32-63 in
        // 96-191, registers 1 and 2.
        _mm512_storeu_si512(out,
                            YCbCrLanesWidest(_mm512_permutex2var_epi8(rgb[0], rbFirst, rgb[1]),
                                             _mm512_maskz_permutex2var_epi8(even, rgb[0], gFirst, rgb[1])));
        _mm512_storeu_si512(out + 64,
                            YCbCrLanesWidest(_mm512_permutex2var_epi8(rgb[1], rbLast, rgb[2]),
                                             _mm512_maskz_permutex2var_epi8(even, rgb[1], gLast, rgb[2])));
    }
}

// DisplayStepsWidest by LineFilter where this processor runs it and the
// 64-byte lanes are on; null elsewhere.
using DisplaySteps = void (*)(const uint8_t*, const uint8_t*, const uint8_t*, const VerticalFilter&, size_t,
                              uint8_t*);
const DisplaySteps* WidestDisplaySteps()
{
    static constexpr DisplaySteps steps[3] = {DisplayStepsWidest<LineFilter::none>,
                                              DisplayStepsWidest<LineFilter::small>,
                                              DisplayStepsWidest<LineFilter::oneTwoOne>};
    return WidestLanes() ? steps : nullptr;
}
#endif

std::atomic<bool> g_wideLoopsAllowed{true};

const RowLoops& Loops()
{
    static const RowLoops baseline{RgbaRowBaseline, FilterRowBaseline, ToYCbCrBaseline, {nullptr, nullptr, nullptr}};
#ifdef GX_COPY_WIDE_LOOPS
    static const RowLoops wide{RgbaRowWide, FilterRowWide, ToYCbCrWide,
                               {DisplayStepsWide<LineFilter::none>, DisplayStepsWide<LineFilter::small>,
                                DisplayStepsWide<LineFilter::oneTwoOne>}};
    static const bool hasWide = __builtin_cpu_supports("avx2");
    if (hasWide && g_wideLoopsAllowed.load(std::memory_order_relaxed))
        return wide;
#endif
    return baseline;
}

// ---- Texture copies written straight into tiles ---------------------------------------------

#ifdef GX_COPY_WIDE_LOOPS

// RGBA8, RGB565 and R8 copies go from the frame buffer rows into their tiles
// four texels a step, with no RGBA row between: each step takes the four
// texels' RGB (a pixel each, or the rounded mean of two by two) in the low
// twelve bytes of a register and lays them out as the format's tile row.
bool WritesTilesDirectly(uint32_t format)
{
    return format == GX_TF_RGBA8 || format == GX_TF_RGB565 || format == GX_CTF_R8;
}

// Texel x of a copy row as RGB: its pixel, or the rounded mean of two by two.
inline void TexelRgb(const uint8_t* top, const uint8_t* below, size_t x, bool half,
                                                        uint8_t rgb[3])
{
    for (size_t c = 0; c < 3; ++c)
        rgb[c] = half ? static_cast<uint8_t>((top[6 * x + c] + top[6 * x + 3 + c] + below[6 * x + c] +
                                              below[6 * x + 3 + c] + 2) >> 2)
                      : top[3 * x + c];
}

// Texel x of a tile row laid out as the format, alone: the row's tail, past
// its whole tiles.
inline void PutTexel(uint32_t format, const uint8_t rgb[3], uint8_t* tile, uint32_t in)
{
    if (format == GX_TF_RGBA8)
    {
        tile[2 * in] = 255, tile[2 * in + 1] = rgb[0];
        tile[32 + 2 * in] = rgb[1], tile[32 + 2 * in + 1] = rgb[2];
    }
    else if (format == GX_TF_RGB565)
    {
        const uint32_t v = static_cast<uint32_t>(rgb[0] >> 3) << 11 | static_cast<uint32_t>(rgb[1] >> 2) << 5 | rgb[2] >> 3;
        tile[2 * in] = static_cast<uint8_t>(v >> 8), tile[2 * in + 1] = static_cast<uint8_t>(v);
    }
    else
        tile[in] = rgb[0];
}

// Four pixels' RGB from twelve bytes, reading none past them.
[[gnu::target("avx2"), gnu::always_inline, GX_ROW_LOOP]] inline __m128i FourPixels(const uint8_t* p)
{
    uint32_t last;
    std::memcpy(&last, p + 8, 4);
    return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_cvtsi32_si128(static_cast<int>(last)));
}

// The rounded means of four two-by-two blocks' RGB from the 24 bytes of
// eight pixels in each of two rows: each pair's bytes side by side, summed
// in 16-bit lanes, first for the first two blocks and then the last two.
[[gnu::target("avx2"), gnu::always_inline, GX_ROW_LOOP]] inline __m128i PairSums(const uint8_t* p, __m128i order)
{
    return _mm_maddubs_epi16(_mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), order),
                             _mm_set1_epi8(1));
}

[[gnu::target("avx2"), gnu::always_inline, GX_ROW_LOOP]] inline __m128i FourMeans(const uint8_t* top, const uint8_t* below)
{
    const __m128i two = _mm_set1_epi16(2);
    const __m128i first = _mm_setr_epi8(0, 3, 1, 4, 2, 5, 6, 9, 7, 10, 8, 11, -1, -1, -1, -1);
    const __m128i last = _mm_setr_epi8(4, 7, 5, 8, 6, 9, 10, 13, 11, 14, 12, 15, -1, -1, -1, -1);
    const auto pairs = PairSums;
    const __m128i a = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(pairs(top, first), pairs(below, first)), two), 2);
    const __m128i b = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(pairs(top + 8, last), pairs(below + 8, last)), two), 2);
    return _mm_shuffle_epi8(_mm_packus_epi16(a, b), _mm_setr_epi8(0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, -1, -1, -1, -1));
}

// Texels x to x + 3 of a copy row as RGB.
[[gnu::target("avx2"), gnu::always_inline, GX_ROW_LOOP]] inline __m128i FourTexels(const uint8_t* top, const uint8_t* below,
                                                                                 size_t x, bool half)
{
    return half ? FourMeans(top + 6 * x, below + 6 * x) : FourPixels(top + 3 * x);
}

// Sixteen bytes at p and sixteen at p + 24, one in each half.
[[gnu::target("avx2"), gnu::always_inline, GX_ROW_LOOP]] inline __m256i TwoLoads(const uint8_t* p)
{
    return _mm256_set_m128i(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 24)),
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// Texels x to x + 7 of a copy row as RGB: the first four in the low half of
// the register, the last four in the high half, as FourTexels gives them.
[[gnu::target("avx2"), gnu::always_inline, GX_ROW_LOOP]] inline __m256i EightTexels(const uint8_t* top, const uint8_t* below,
                                                                                  size_t x, bool half)
{
    if (!half)
        return _mm256_set_m128i(FourPixels(top + 3 * x + 12), FourPixels(top + 3 * x));
    const __m256i ones = _mm256_set1_epi8(1), two = _mm256_set1_epi16(2);
    const __m256i first = _mm256_setr_epi8(0, 3, 1, 4, 2, 5, 6, 9, 7, 10, 8, 11, -1, -1, -1, -1,
                                           0, 3, 1, 4, 2, 5, 6, 9, 7, 10, 8, 11, -1, -1, -1, -1);
    const __m256i last = _mm256_setr_epi8(4, 7, 5, 8, 6, 9, 10, 13, 11, 14, 12, 15, -1, -1, -1, -1,
                                          4, 7, 5, 8, 6, 9, 10, 13, 11, 14, 12, 15, -1, -1, -1, -1);
    const uint8_t* a = top + 6 * x;
    const uint8_t* b = below + 6 * x;
    const __m256i lo = _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_shuffle_epi8(TwoLoads(a), first), ones),
                                        _mm256_maddubs_epi16(_mm256_shuffle_epi8(TwoLoads(b), first), ones));
    const __m256i hi = _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_shuffle_epi8(TwoLoads(a + 8), last), ones),
                                        _mm256_maddubs_epi16(_mm256_shuffle_epi8(TwoLoads(b + 8), last), ones));
    const __m256i means = _mm256_packus_epi16(_mm256_srli_epi16(_mm256_add_epi16(lo, two), 2),
                                              _mm256_srli_epi16(_mm256_add_epi16(hi, two), 2));
    return _mm256_shuffle_epi8(means, _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, -1, -1, -1, -1,
                                                       0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, -1, -1, -1, -1));
}

// The rounded means of the reds of sixteen two-by-two blocks (32 pixels of
// each row) in 16-bit lanes: blocks 0-7 in the low half, 8-15 in the high.
[[gnu::target("avx2"), gnu::always_inline, GX_ROW_LOOP]] inline __m256i SixteenRedMeans(const uint8_t* top, const uint8_t* below)
{
    const __m256i ones = _mm256_set1_epi8(1);
    const __m256i sums = _mm256_add_epi16(_mm256_maddubs_epi16(ThirtyTwoReds(top), ones),
                                          _mm256_maddubs_epi16(ThirtyTwoReds(below), ones));
    return _mm256_srli_epi16(_mm256_add_epi16(sums, _mm256_set1_epi16(2)), 2);
}

// Four texels' RGB (the low twelve bytes of each half) as the texels their
// tile row decodes to, alpha one: RGB565 each channel cut to its bits and
// widened again by its top bits, RGBA8 as it is.
template <uint32_t Format>
[[gnu::target("avx2"), gnu::always_inline, GX_ROW_LOOP]] inline __m256i DecodedFour(__m256i rgb)
{
    const __m256i order = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,
                                           0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i v = _mm256_shuffle_epi8(rgb, order);
    if constexpr (Format == GX_TF_RGB565)
        return _mm256_or_si256(
            _mm256_or_si256(_mm256_and_si256(v, _mm256_set1_epi32(0x00F8FCF8)),
                            _mm256_and_si256(_mm256_srli_epi32(v, 5), _mm256_set1_epi32(0x00070007))),
            _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(v, 6), _mm256_set1_epi32(0x00000300)), alpha));
    return _mm256_or_si256(v, alpha);
}

// Four texels (eight with both) as DecodedFour gives them, at `at`.
template <uint32_t Format>
[[gnu::target("avx2"), gnu::always_inline, GX_ROW_LOOP]] inline void StoreDecoded(GXColor* at, __m256i rgb, bool both)
{
    const __m256i four = DecodedFour<Format>(rgb);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm256_castsi256_si128(four));
    if (both)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 4), _mm256_extracti128_si256(four, 1));
}

// One texel's RGB as it decodes (R8 as I8 reads it: red in every byte).
template <uint32_t Format>
GXColor DecodedOne(const uint8_t rgb[3])
{
    if constexpr (Format == GX_CTF_R8)
        return GXColor{rgb[0], rgb[0], rgb[0], rgb[0]};
    else if constexpr (Format == GX_TF_RGB565)
        return GXColor{static_cast<uint8_t>((rgb[0] & 0xF8) | rgb[0] >> 5),
                       static_cast<uint8_t>((rgb[1] & 0xFC) | rgb[1] >> 6),
                       static_cast<uint8_t>((rgb[2] & 0xF8) | rgb[2] >> 5), 255};
    else
        return GXColor{rgb[0], rgb[1], rgb[2], 255};
}

// The whole tiles of a copy row: tile row `in` (its first texel's index in
// the tile) of each; with Decoded, the row's texels as sampling decodes
// them into texels as well.
// Sixteen texels from their red, green and blue in the low bytes of 16-bit
// lanes, alpha one: the eight of the register's low half at `at`, those of
// its high half at hiAt.
[[gnu::target("avx2"), gnu::always_inline, GX_ROW_LOOP]] inline void StoreTexelLanes(GXColor* at, GXColor* hiAt, __m256i r,
                                                                                    __m256i g, __m256i b)
{
    const __m256i rg = _mm256_or_si256(r, _mm256_slli_epi16(g, 8));
    const __m256i ba = _mm256_or_si256(b, _mm256_set1_epi16(static_cast<short>(0xFF00)));
    const __m256i lo = _mm256_unpacklo_epi16(rg, ba), hi = _mm256_unpackhi_epi16(rg, ba);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), _mm256_permute2x128_si256(lo, hi, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(hiAt), _mm256_permute2x128_si256(lo, hi, 0x31));
}

// Four tile rows of eight bytes held in a register: those of its low half
// at `at` and tileBytes on, those of its high half at hiAt and tileBytes on.
[[gnu::target("avx2"), gnu::always_inline, GX_ROW_LOOP]] inline void StoreTileRows(uint8_t* at, uint8_t* hiAt, size_t tileBytes,
                                                                                  __m256i rows)
{
    const __m128i lo = _mm256_castsi256_si128(rows), hi = _mm256_extracti128_si256(rows, 1);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(at), lo);
    _mm_storeh_pd(reinterpret_cast<double*>(at + tileBytes), _mm_castsi128_pd(lo));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(hiAt), hi);
    _mm_storeh_pd(reinterpret_cast<double*>(hiAt + tileBytes), _mm_castsi128_pd(hi));
}

// The sums of sixteen two-by-two blocks' channel c (32 pixels of each row,
// split into pieces) in 16-bit lanes: blocks 0-7 in the low half, 8-15 in
// the high.
[[gnu::target("avx2"), gnu::always_inline, GX_ROW_LOOP]] inline __m256i BlockSums(const __m256i top[3], const __m256i below[3],
                                                                                int c)
{
    const __m256i ones = _mm256_set1_epi8(1);
    return _mm256_add_epi16(_mm256_maddubs_epi16(ChannelOf(top, c), ones),
                            _mm256_maddubs_epi16(ChannelOf(below, c), ones));
}

// The texel row before a copy row, where its two frame buffer rows are in
// the buffer: those rows, and its tile row's bytes in the first tile (its
// texels are the row's own less the copy's width).
struct RowBefore
{
    const uint8_t* top;
    const uint8_t* below;
    const uint8_t* tile;
};

// Whether the 32 * registers bytes at p are all zero, from the first on.
[[gnu::target("avx2"), gnu::always_inline, GX_ROW_LOOP]] inline bool Black(const uint8_t* p, int registers)
{
    for (int k = 0; k < registers; ++k)
    {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * k));
        if (!_mm256_testz_si256(v, v))
            return false;
    }
    return true;
}

// Whether 96 bytes at p are those at q.
[[gnu::target("avx2"), gnu::always_inline, GX_ROW_LOOP]] inline __m256i Same96(const uint8_t* p, const uint8_t* q)
{
    const auto* a = reinterpret_cast<const __m256i*>(p);
    const auto* b = reinterpret_cast<const __m256i*>(q);
    return _mm256_and_si256(_mm256_and_si256(_mm256_cmpeq_epi8(_mm256_loadu_si256(a), _mm256_loadu_si256(b)),
                                             _mm256_cmpeq_epi8(_mm256_loadu_si256(a + 1), _mm256_loadu_si256(b + 1))),
                            _mm256_cmpeq_epi8(_mm256_loadu_si256(a + 2), _mm256_loadu_si256(b + 2)));
}

// 16-bit lane j of two registers' picks: lane j / 2 of the first (j even) or
// of the second, texels 0-15 then 16-31.
struct TexelInterleave
{
    alignas(64) uint16_t pick[2][32];
};

constexpr TexelInterleave TexelInterleaveOf()
{
    TexelInterleave s{};
    for (int half = 0; half < 2; ++half)
        for (int j = 0; j < 32; ++j)
            s.pick[half][j] = static_cast<uint16_t>(16 * half + j / 2 + (j % 2 ? 32 : 0));
    return s;
}
constexpr TexelInterleave kTexelInterleave = TexelInterleaveOf();

// Byte i of a channel's picks from 64 RGB pixels in three registers: pixel
// i's byte of the channel (those past the first two registers taken from the
// third by their low six bits), and which those are.
struct WidestChannelOrder
{
    alignas(64) uint8_t pick[3][64];
    uint64_t third[3];
};

constexpr WidestChannelOrder WidestChannelOrderOf()
{
    WidestChannelOrder s{};
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 64; ++i)
        {
            s.pick[c][i] = static_cast<uint8_t>(3 * i + c);
            if (3 * i + c >= 128)
                s.third[c] |= uint64_t{1} << i;
        }
    return s;
}
constexpr WidestChannelOrder kWidestChannelOrder = WidestChannelOrderOf();

// Channel c of 64 RGB pixels (192 bytes in three registers), in order.
[[gnu::target("avx512f,avx512bw,avx512vbmi"), gnu::always_inline, GX_ROW_LOOP]] inline __m512i
ChannelWidest(const __m512i p[3], int c)
{
    const __m512i pick = _mm512_load_si512(kWidestChannelOrder.pick[c]);
    return _mm512_mask_permutexvar_epi8(_mm512_permutex2var_epi8(p[0], pick, p[1]),
                                        kWidestChannelOrder.third[c], pick, p[2]);
}

// Eight tile rows of eight bytes held in a register, 32 bytes apart from at
// on (tiles of 32 bytes).
[[gnu::target("avx512f"), gnu::always_inline, GX_ROW_LOOP]] inline void StoreEightTileRows(uint8_t* at,
                                                                                           __m512i rows)
{
    // (Masked: the plain form's undefined source trips the compiler's
    // uninitialised-value warning. The lane is a constant each time.)
    const __m128i pairs[4] = {
        _mm512_maskz_extracti32x4_epi32(0xF, rows, 0), _mm512_maskz_extracti32x4_epi32(0xF, rows, 1),
        _mm512_maskz_extracti32x4_epi32(0xF, rows, 2), _mm512_maskz_extracti32x4_epi32(0xF, rows, 3)};
    for (int j = 0; j < 4; ++j)
    {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(at + 64 * j), pairs[j]);
        _mm_storeh_pd(reinterpret_cast<double*>(at + 64 * j + 32), _mm_castsi128_pd(pairs[j]));
    }
}

// (a & b) | c, a | (b & c), a | (b ^ c) as three-input logic.
constexpr int kAndOr = 0xEA, kOrAnd = 0xF8, kOrXor = 0xF6;

// The whole steps of eight tiles of a halved RGB565 row (32 texels, 64
// pixels of each of its two rows): the bytes and texels of TileRowsWide's
// four-tile steps, each channel's sums in 32 16-bit lanes in texel order.
// Returns the tiles done.
template <bool Decoded>
[[gnu::target("avx512f,avx512bw,avx512vbmi"), gnu::noinline, GX_ROW_LOOP]] size_t
HalvedRgb565Widest(const uint8_t* top, const uint8_t* below, size_t tiles, uint8_t* tile, uint32_t in,
                   GXColor* texels, size_t width, const RowBefore* before)
{
    const __m512i ones = _mm512_set1_epi8(1), two = _mm512_set1_epi16(2);
    size_t t = 0;
    for (; t + 7 < tiles; t += 8)
    {
        __m512i above[3], under[3];
        for (int k = 0; k < 3; ++k)
            above[k] = _mm512_loadu_si512(top + 24 * t + 64 * k),
            under[k] = _mm512_loadu_si512(below + 24 * t + 64 * k);
        if (before)
        {
            __m512i differ = _mm512_setzero_si512();
            for (int k = 0; k < 3; ++k)
            {
                differ = _mm512_ternarylogic_epi64(differ, above[k],
                                                   _mm512_loadu_si512(before->top + 24 * t + 64 * k), kOrXor);
                differ = _mm512_ternarylogic_epi64(
                    differ, under[k], _mm512_loadu_si512(before->below + 24 * t + 64 * k), kOrXor);
            }
            if (_mm512_test_epi64_mask(differ, differ) == 0)
            {
                for (size_t k = t; k < t + 8; ++k)
                    _mm_storel_epi64(
                        reinterpret_cast<__m128i*>(tile + 32 * k + 2 * in),
                        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(before->tile + 32 * k)));
                if constexpr (Decoded)
                    for (size_t k = 0; k < 2; ++k)
                        _mm512_storeu_si512(texels + 4 * t + 16 * k,
                                            _mm512_loadu_si512(texels + 4 * t + 16 * k - width));
                continue;
            }
        }
        __m512i sum[3];
        for (int c = 0; c < 3; ++c)
            sum[c] = _mm512_add_epi16(_mm512_add_epi16(_mm512_maddubs_epi16(ChannelWidest(above, c), ones),
                                                       _mm512_maddubs_epi16(ChannelWidest(under, c), ones)),
                                      two);
        // A mean's top bits are those of the sum plus two, as in the
        // four-tile steps; high byte first.
        const __m512i v =
            _mm512_ternarylogic_epi32(_mm512_ternarylogic_epi32(_mm512_slli_epi16(sum[0], 6),
                                                                _mm512_set1_epi16(static_cast<short>(0xF800)),
                                                                _mm512_srli_epi16(sum[2], 5), kAndOr),
                                      _mm512_slli_epi16(sum[1], 1), _mm512_set1_epi16(0x07E0), kOrAnd);
        const __m512i swapped =
            _mm512_shuffle_epi8(v, _mm512_set4_epi32(0x0E0F0C0D, 0x0A0B0809, 0x06070405, 0x02030001));
        StoreEightTileRows(tile + 32 * t + 2 * in, swapped);
        if constexpr (Decoded)
        {
            // Each mean cut to its bits and widened by its top ones; red and
            // green, blue and alpha side by side, then interleaved.
            __m512i channel[3];
            for (int c = 0; c < 3; ++c)
            {
                const __m512i mean = _mm512_srli_epi16(sum[c], 2);
                channel[c] = _mm512_ternarylogic_epi32(mean, _mm512_set1_epi16(c == 1 ? 0xFC : 0xF8),
                                                       _mm512_srli_epi16(mean, c == 1 ? 6 : 5), kAndOr);
            }
            const __m512i rg = _mm512_or_si512(channel[0], _mm512_slli_epi16(channel[1], 8));
            const __m512i ba = _mm512_or_si512(channel[2], _mm512_set1_epi16(static_cast<short>(0xFF00)));
            const __m512i* order = reinterpret_cast<const __m512i*>(kTexelInterleave.pick);
            _mm512_storeu_si512(texels + 4 * t, _mm512_permutex2var_epi16(rg, _mm512_load_si512(order), ba));
            _mm512_storeu_si512(texels + 4 * t + 16,
                                _mm512_permutex2var_epi16(rg, _mm512_load_si512(order + 1), ba));
        }
    }
    return t;
}

// Byte j of the picks of 64 bytes from two registers' 16-bit lanes: the
// low byte of lane j of the pair (the first register's 32, then the
// second's); and of each of 64 texels' four bytes from its red byte (quarter
// k of the texels).
struct RedOrder
{
    alignas(64) uint8_t lowBytes[64];
    alignas(64) uint8_t fourTimes[4][64];
};

constexpr RedOrder RedOrderOf()
{
    RedOrder s{};
    for (int j = 0; j < 64; ++j)
    {
        s.lowBytes[j] = static_cast<uint8_t>(2 * j);
        for (int k = 0; k < 4; ++k)
            s.fourTimes[k][j] = static_cast<uint8_t>(16 * k + j / 4);
    }
    return s;
}
constexpr RedOrder kRedOrder = RedOrderOf();

// The reds of 32 two-by-two blocks (64 pixels of each of two rows, 192 bytes
// each) as their rounded means in 16-bit lanes, in order.
[[gnu::target("avx512f,avx512bw,avx512vbmi"), gnu::always_inline, GX_ROW_LOOP]] inline __m512i
RedMeansWidest(const uint8_t* top, const uint8_t* below)
{
    __m512i above[3], under[3];
    for (int k = 0; k < 3; ++k)
        above[k] = _mm512_loadu_si512(top + 64 * k), under[k] = _mm512_loadu_si512(below + 64 * k);
    const __m512i ones = _mm512_set1_epi8(1);
    const __m512i sums = _mm512_add_epi16(_mm512_maddubs_epi16(ChannelWidest(above, 0), ones),
                                          _mm512_maddubs_epi16(ChannelWidest(under, 0), ones));
    return _mm512_srli_epi16(_mm512_add_epi16(sums, _mm512_set1_epi16(2)), 2);
}

// The whole steps of eight R8 tiles (64 texels) of a row: the bytes and
// texels of TileRowsWide's four-tile steps, 64 red bytes (or means of four)
// in a register. Returns the tiles done.
template <bool Decoded, bool Half>
[[gnu::target("avx512f,avx512bw,avx512vbmi"), gnu::noinline, GX_ROW_LOOP]] size_t
RedRowsWidest(const uint8_t* top, const uint8_t* below, size_t tiles, uint8_t* tile, uint32_t in,
              GXColor* texels)
{
    size_t t = 0;
    for (; t + 7 < tiles; t += 8)
    {
        __m512i red;
        if constexpr (Half)
            red = _mm512_permutex2var_epi8(RedMeansWidest(top + 48 * t, below + 48 * t),
                                           _mm512_load_si512(kRedOrder.lowBytes),
                                           RedMeansWidest(top + 48 * t + 192, below + 48 * t + 192));
        else
        {
            __m512i p[3];
            for (int k = 0; k < 3; ++k)
                p[k] = _mm512_loadu_si512(top + 24 * t + 64 * k);
            // 64 black pixels (a cleared map's empty parts): black texels.
            const __m512i any = _mm512_ternarylogic_epi64(p[0], p[1], p[2], 0xFE);
            red = _mm512_test_epi64_mask(any, any) == 0 ? _mm512_setzero_si512() : ChannelWidest(p, 0);
        }
        StoreEightTileRows(tile + 32 * t + in, red);
        if constexpr (Decoded)
            for (int k = 0; k < 4; ++k)
                _mm512_storeu_si512(
                    texels + 8 * t + 16 * k,
                    _mm512_permutex2var_epi8(red, _mm512_load_si512(kRedOrder.fourTimes[k]), red));
    }
    return t;
}

// With Widest, the steps of 64-byte lanes first (a template argument: a
// call the loop may make costs the 32-byte steps their constants kept in
// registers).
template <uint32_t Format, bool Decoded, bool Half, bool Widest>
[[gnu::target("avx2"), gnu::always_inline, GX_ROW_LOOP]] inline void
TileRowsWide(const uint8_t* top, const uint8_t* below, size_t tiles, uint8_t* tile, uint32_t in,
             GXColor* texels, size_t width, const RowBefore* before)
{
    constexpr bool half = Half;
    size_t t = 0;
    if constexpr (Format == GX_TF_RGB565 && Half && Widest)
        t = HalvedRgb565Widest<Decoded>(top, below, tiles, tile, in, texels, width, before);
    if constexpr (Format == GX_TF_RGB565)
        if (half)
            // Four tiles a step: each channel's sixteen sums of four in
            // 16-bit lanes, cut to the format's bits straight from the sums
            // (a mean's top bits are those of the sum plus two). Where the
            // pixels are those of the texel row before (a plain background),
            // its tiles' bytes and texels instead.
            for (; t + 3 < tiles; t += 4)
            {
                if (before && _mm256_movemask_epi8(_mm256_and_si256(Same96(top + 24 * t, before->top + 24 * t),
                                                                    Same96(below + 24 * t, before->below + 24 * t))) == -1)
                {
                    for (size_t k = t; k < t + 4; ++k)
                        _mm_storel_epi64(reinterpret_cast<__m128i*>(tile + 32 * k + 2 * in),
                                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(before->tile + 32 * k)));
                    if constexpr (Decoded)
                        for (size_t k = 0; k < 2; ++k)
                            _mm256_storeu_si256(reinterpret_cast<__m256i*>(texels + 4 * t + 8 * k),
                                                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(texels + 4 * t + 8 * k - width)));
                    continue;
                }
                __m256i above[3], under[3];
                LoadPieces(top + 24 * t, above);
                LoadPieces(below + 24 * t, under);
                const __m256i two = _mm256_set1_epi16(2);
                const __m256i r = _mm256_add_epi16(BlockSums(above, under, 0), two);
                const __m256i g = _mm256_add_epi16(BlockSums(above, under, 1), two);
                const __m256i b = _mm256_add_epi16(BlockSums(above, under, 2), two);
                const __m256i v = _mm256_or_si256(
                    _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi16(r, 6), _mm256_set1_epi16(static_cast<short>(0xF800))),
                                    _mm256_and_si256(_mm256_slli_epi16(g, 1), _mm256_set1_epi16(0x07E0))),
                    _mm256_srli_epi16(b, 5));
                // High byte first.
                const __m256i swapped = _mm256_shuffle_epi8(v, _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14,
                                                                                1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14));
                uint8_t* at = tile + 32 * t + 2 * in;
                StoreTileRows(at, at + 64, 32, swapped);
                if constexpr (Decoded)
                {
                    // Each mean cut to its bits and widened by its top ones.
                    const __m256i mr = _mm256_srli_epi16(r, 2), mg = _mm256_srli_epi16(g, 2), mb = _mm256_srli_epi16(b, 2);
                    const __m256i five = _mm256_set1_epi16(0xF8);
                    StoreTexelLanes(texels + 4 * t, texels + 4 * t + 8, _mm256_or_si256(_mm256_and_si256(mr, five), _mm256_srli_epi16(mr, 5)),
                                    _mm256_or_si256(_mm256_and_si256(mg, _mm256_set1_epi16(0xFC)), _mm256_srli_epi16(mg, 6)),
                                    _mm256_or_si256(_mm256_and_si256(mb, five), _mm256_srli_epi16(mb, 5)));
                }
            }
    if constexpr (Format == GX_TF_RGBA8)
        if (!half)
            // Eight tiles a step: 32 texels split into channels; where the
            // pixels are those of the row before, its tiles' bytes and
            // texels.
            for (; t + 7 < tiles; t += 8)
            {
                if (before && _mm256_movemask_epi8(Same96(top + 12 * t, before->top + 12 * t)) == -1)
                {
                    for (size_t k = t; k < t + 8; ++k)
                        for (size_t side = 0; side < 64; side += 32)
                            _mm_storel_epi64(reinterpret_cast<__m128i*>(tile + 64 * k + side + 2 * in),
                                             _mm_loadl_epi64(reinterpret_cast<const __m128i*>(before->tile + 64 * k + side)));
                    if constexpr (Decoded)
                        for (size_t k = 0; k < 4; ++k)
                            _mm256_storeu_si256(reinterpret_cast<__m256i*>(texels + 4 * t + 8 * k),
                                                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(texels + 4 * t + 8 * k - width)));
                    continue;
                }
                __m256i piece[3];
                LoadPieces(top + 12 * t, piece);
                const __m256i r = ChannelOf(piece, 0), g = ChannelOf(piece, 1), b = ChannelOf(piece, 2);
                const __m256i ones = _mm256_set1_epi8(-1);
                // Alpha and red in a tile's first half, green and blue in
                // its second: texels 0-7 and 16-23 (tiles 0, 1, 4 and 5),
                // then 8-15 and 24-31.
                uint8_t* at = tile + 64 * t + 2 * in;
                StoreTileRows(at, at + 256, 64, _mm256_unpacklo_epi8(ones, r));
                StoreTileRows(at + 32, at + 256 + 32, 64, _mm256_unpacklo_epi8(g, b));
                StoreTileRows(at + 128, at + 384, 64, _mm256_unpackhi_epi8(ones, r));
                StoreTileRows(at + 128 + 32, at + 384 + 32, 64, _mm256_unpackhi_epi8(g, b));
                if constexpr (Decoded)
                {
                    const __m256i zero = _mm256_setzero_si256();
                    GXColor* first = texels + 4 * t;
                    StoreTexelLanes(first, first + 16, _mm256_unpacklo_epi8(r, zero), _mm256_unpacklo_epi8(g, zero),
                                    _mm256_unpacklo_epi8(b, zero));
                    StoreTexelLanes(first + 8, first + 24, _mm256_unpackhi_epi8(r, zero), _mm256_unpackhi_epi8(g, zero),
                                    _mm256_unpackhi_epi8(b, zero));
                }
            }
    if constexpr (Format == GX_TF_RGB565)
        // Two tiles a step, one in each half of the register.
        for (; t + 1 < tiles; t += 2)
        {
            const __m256i c = EightTexels(top, below, 4 * t, half);
            if constexpr (Decoded)
                StoreDecoded<Format>(texels + 4 * t, c, true);
            const __m256i r = _mm256_shuffle_epi8(c, _mm256_setr_epi8(0, -1, 3, -1, 6, -1, 9, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                                                      0, -1, 3, -1, 6, -1, 9, -1, -1, -1, -1, -1, -1, -1, -1, -1));
            const __m256i g = _mm256_shuffle_epi8(c, _mm256_setr_epi8(1, -1, 4, -1, 7, -1, 10, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                                                      1, -1, 4, -1, 7, -1, 10, -1, -1, -1, -1, -1, -1, -1, -1, -1));
            const __m256i b = _mm256_shuffle_epi8(c, _mm256_setr_epi8(2, -1, 5, -1, 8, -1, 11, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                                                      2, -1, 5, -1, 8, -1, 11, -1, -1, -1, -1, -1, -1, -1, -1, -1));
            const __m256i v = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(_mm256_srli_epi16(r, 3), 11),
                                                              _mm256_slli_epi16(_mm256_srli_epi16(g, 2), 5)),
                                              _mm256_srli_epi16(b, 3));
            const __m256i swapped = _mm256_shuffle_epi8(v, _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, -1, -1, -1, -1, -1, -1, -1, -1,
                                                                            1, 0, 3, 2, 5, 4, 7, 6, -1, -1, -1, -1, -1, -1, -1, -1));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(tile + 32 * t + 2 * in), _mm256_castsi256_si128(swapped));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(tile + 32 * t + 32 + 2 * in), _mm256_extracti128_si256(swapped, 1));
        }
    if constexpr (Format == GX_CTF_R8 && Widest)
        t = RedRowsWidest<Decoded, Half>(top, below, tiles, tile, in, texels);
    if constexpr (Format == GX_CTF_R8)
        // Four tiles a step: 32 red bytes (or means of four) in a register;
        // 32 black pixels (a cleared map's empty parts) black texels.
        for (; t + 3 < tiles; t += 4)
        {
            if (!half && Black(top + 24 * t, 3))
            {
                for (size_t k = t; k < t + 4; ++k)
                    _mm_storel_epi64(reinterpret_cast<__m128i*>(tile + 32 * k + in), _mm_setzero_si128());
                if constexpr (Decoded)
                    for (size_t k = 0; k < 4; ++k)
                        _mm256_storeu_si256(reinterpret_cast<__m256i*>(texels + 8 * t + 8 * k), _mm256_setzero_si256());
                continue;
            }
            __m256i red;
            if (!half)
                red = ThirtyTwoReds(top + 24 * t);
            else
            {
                // Pair sums of texels 0-7 and 8-15 (the halves of the
                // first), then 16-23 and 24-31; packed, the middle quarters
                // trade places.
                const __m256i first = SixteenRedMeans(top + 48 * t, below + 48 * t);
                const __m256i last = SixteenRedMeans(top + 48 * t + 96, below + 48 * t + 96);
                red = _mm256_permute4x64_epi64(_mm256_packus_epi16(first, last), 0xD8);
            }
            uint8_t* at = tile + 32 * t + in;
            StoreTileRows(at, at + 64, 32, red);
            if constexpr (Decoded)
            {
                // Each red byte four times: eight texels from each quarter.
                const __m256i fourTimes = _mm256_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3,
                                                           4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7);
                __m256i* out = reinterpret_cast<__m256i*>(texels + 8 * t);
                _mm256_storeu_si256(out, _mm256_shuffle_epi8(_mm256_permute4x64_epi64(red, 0x00), fourTimes));
                _mm256_storeu_si256(out + 1, _mm256_shuffle_epi8(_mm256_permute4x64_epi64(red, 0x55), fourTimes));
                _mm256_storeu_si256(out + 2, _mm256_shuffle_epi8(_mm256_permute4x64_epi64(red, 0xAA), fourTimes));
                _mm256_storeu_si256(out + 3, _mm256_shuffle_epi8(_mm256_permute4x64_epi64(red, 0xFF), fourTimes));
            }
        }
    for (; t < tiles; ++t)
        if constexpr (Format == GX_TF_RGBA8)
        {
            // Alpha one and red in the tile's first half, green and blue in
            // its second.
            const __m128i order = _mm_setr_epi8(-1, 0, -1, 3, -1, 6, -1, 9, 1, 2, 4, 5, 7, 8, 10, 11);
            const __m128i c = FourTexels(top, below, 4 * t, half);
            if constexpr (Decoded)
                StoreDecoded<Format>(texels + 4 * t, _mm256_castsi128_si256(c), false);
            const __m128i v = _mm_or_si128(_mm_shuffle_epi8(c, order),
                                           _mm_setr_epi8(-1, 0, -1, 0, -1, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0));
            uint8_t* at = tile + 64 * t + 2 * in;
            _mm_storel_epi64(reinterpret_cast<__m128i*>(at), v);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(at + 32), _mm_unpackhi_epi64(v, v));
        }
        else if constexpr (Format == GX_TF_RGB565)
        {
            const __m128i c = FourTexels(top, below, 4 * t, half);
            if constexpr (Decoded)
                StoreDecoded<Format>(texels + 4 * t, _mm256_castsi128_si256(c), false);
            const __m128i r = _mm_shuffle_epi8(c, _mm_setr_epi8(0, -1, 3, -1, 6, -1, 9, -1, -1, -1, -1, -1, -1, -1, -1, -1));
            const __m128i g = _mm_shuffle_epi8(c, _mm_setr_epi8(1, -1, 4, -1, 7, -1, 10, -1, -1, -1, -1, -1, -1, -1, -1, -1));
            const __m128i b = _mm_shuffle_epi8(c, _mm_setr_epi8(2, -1, 5, -1, 8, -1, 11, -1, -1, -1, -1, -1, -1, -1, -1, -1));
            const __m128i v = _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_srli_epi16(r, 3), 11),
                                                        _mm_slli_epi16(_mm_srli_epi16(g, 2), 5)),
                                           _mm_srli_epi16(b, 3));
            // High byte first.
            _mm_storel_epi64(reinterpret_cast<__m128i*>(tile + 32 * t + 2 * in),
                             _mm_shuffle_epi8(v, _mm_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, -1, -1, -1, -1, -1, -1, -1, -1)));
        }
        else
        {
            // Red alone, eight texels to a tile row: from 24 bytes of one
            // row, or through the means.
            __m128i eight;
            if (!half)
            {
                const uint8_t* p = top + 24 * t;
                const __m128i lo = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                                                    _mm_setr_epi8(0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1));
                const __m128i hi = _mm_shuffle_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 16)),
                                                    _mm_setr_epi8(-1, -1, -1, -1, -1, -1, 2, 5, -1, -1, -1, -1, -1, -1, -1, -1));
                eight = _mm_or_si128(lo, hi);
            }
            else
            {
                const __m256i red = _mm256_shuffle_epi8(EightTexels(top, below, 8 * t, half),
                                                        _mm256_setr_epi8(0, 3, 6, 9, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                                                         0, 3, 6, 9, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1));
                eight = _mm_or_si128(_mm256_castsi256_si128(red), _mm_slli_si128(_mm256_extracti128_si256(red, 1), 4));
            }
            _mm_storel_epi64(reinterpret_cast<__m128i*>(tile + 32 * t + in), eight);
            if constexpr (Decoded)
            {
                // Each red byte four times: what I8 reads back.
                const __m128i twice = _mm_unpacklo_epi8(eight, eight);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(texels + 8 * t), _mm_unpacklo_epi16(twice, twice));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(texels + 8 * t + 4), _mm_unpackhi_epi16(twice, twice));
            }
        }
}

// Whether this processor writes the copies' tiles directly (else through an
// RGBA picture and the encoder, texel by texel when the wide loops are off).
bool DirectTiles()
{
    static const bool hasWide = __builtin_cpu_supports("avx2");
    return hasWide && g_wideLoopsAllowed.load(std::memory_order_relaxed);
}
#endif

// Lines of a display copy from its source rows (see WriteDisplayLines).
struct DisplayLines
{
    const uint8_t* const* pixels;
    const uint32_t* runStart;
    int last; // the last source row
    uint32_t width, lines;
    float scale;
    const VerticalFilter& filter;
    uint8_t* out;
    size_t pitch;

    // Lines part * lines / parts up to the next part's first.
    void Write(int part, int parts) const
    {
        const uint32_t from = static_cast<uint32_t>(static_cast<uint64_t>(lines) * part / parts);
        const uint32_t to = static_cast<uint32_t>(static_cast<uint64_t>(lines) * (part + 1) / parts);
        const size_t rowBytes = static_cast<size_t>(width) * 3;
        const RowLoops& loops = Loops();
#ifdef GX_COPY_WIDE_LOOPS
        const DisplaySteps* widest = WidestDisplaySteps();
#endif
        HostBytes rgb(rowBytes);
        uint32_t previous[3] = {};
        for (uint32_t line = from; line < to; ++line)
        {
            // Cut to the last row before the conversion, which a tiny scale
            // would overflow.
            const int centre = static_cast<int>(std::min((line + 0.5f) / scale, static_cast<float>(last)));
            const uint8_t* tap[3];
            uint32_t key[3];
            for (int t = 0; t < 3; ++t)
            {
                const int sy = std::clamp(centre + t - 1, 0, last);
                tap[t] = pixels[sy];
                key[t] = runStart[sy];
            }
            uint8_t* row = out + line * pitch;
            CheckRow(row, static_cast<size_t>(width) * 2);
            // A part's first line is worked out whatever the line before it.
            const bool repeat = line > from && std::equal(key, key + 3, previous);
            std::copy(key, key + 3, previous);
            if (repeat)
            {
                std::memcpy(row, row - pitch, static_cast<size_t>(width) * 2);
                continue;
            }
            // Three equal rows filter to the row itself: the weights over
            // their total, rounded.
            const bool filtering = !filter.identity && (key[0] != key[1] || key[1] != key[2]);
            // The whole steps of 32 pixels in one pass where the filter is
            // one of those; the rest as below.
            const LineFilter kind = !filtering         ? LineFilter::none
                                    : filter.oneTwoOne ? LineFilter::oneTwoOne
                                                       : LineFilter::small;
            uint32_t done = 0;
            if (const auto steps = loops.displaySteps[static_cast<int>(kind)];
                steps && (kind != LineFilter::small || filter.small))
            {
                // 64 pixels a step where the lanes are that wide, a last 32
                // as before.
                size_t wideSteps = 0;
#ifdef GX_COPY_WIDE_LOOPS
                if (widest)
                {
                    wideSteps = width / 64;
                    widest[static_cast<int>(kind)](tap[0], tap[1], tap[2], filter, wideSteps, row);
                }
#endif
                const size_t skip = 192 * wideSteps;
                steps(tap[0] + skip, tap[1] + skip, tap[2] + skip, filter, width / 32 - 2 * wideSteps,
                      row + 128 * wideSteps);
                done = width / 32 * 32;
                if (done == width)
                    continue;
            }
            const size_t skip = static_cast<size_t>(done) * 3;
            const uint8_t* filtered = tap[1] + skip;
            if (filtering)
            {
                CheckRow(rgb.data(), rowBytes - skip);
                loops.filterRow(tap[0] + skip, tap[1] + skip, tap[2] + skip, filter, rgb.data(), rowBytes - skip);
                filtered = rgb.data();
            }
            loops.toYCbCr(filtered, width - done, row + 2 * static_cast<size_t>(done));
        }
    }
};

// The display copy's lines, each a row of width (even, above zero) pixels
// at pitch bytes from the last, from the source rectangle src scaled by
// scale through the vertical filter.
void WriteDisplayLines(const uint16_t src[4], uint32_t width, uint32_t lines, float scale,
                       const VerticalFilter& filter, uint8_t* out, size_t pitch)
{
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    // The source rows, in the frame buffer where they lie wholly inside it,
    // else read into cut (black past its right edge); rows below it are one
    // black row. Each row has the first of the run of equal rows it belongs
    // to: a line whose taps read the same pixels as the line before it is
    // that line again (flat screens, bars, fades).
    const uint32_t rows = std::max<uint32_t>(src[3], 1);
    const bool wholeRows = static_cast<uint32_t>(src[0]) + width <= GX_HOST_EFB_WIDTH;
    const uint32_t rowsInside = src[1] < GX_HOST_EFB_HEIGHT ? std::min(rows, GX_HOST_EFB_HEIGHT - src[1]) : 0;
    HostBytes black(rowBytes), cut(wholeRows ? 0 : rowsInside * rowBytes);
    std::vector<const uint8_t*, HostAllocator<const uint8_t*>> pixels(rows);
    std::vector<uint32_t, HostAllocator<uint32_t>> runStart(rows);
    for (uint32_t r = 0; r < rows; ++r)
    {
        pixels[r] = r < rowsInside
                        ? RowAt(src[0], src[1] + r, width, wholeRows ? black.data() : cut.data() + r * rowBytes)
                        : black.data();
        const bool same = r > 0 && (pixels[r] == pixels[r - 1] || std::memcmp(pixels[r], pixels[r - 1], rowBytes) == 0);
        runStart[r] = same ? runStart[r - 1] : r;
    }
    DisplayLines job{pixels.data(), runStart.data(), static_cast<int>(rows) - 1, width, lines, scale, filter, out,
                     pitch};
    // Lines side by side on the drawing threads when there are enough of
    // them: a share of some hundreds of lines pays for waking its thread.
    if (lines < 64 / kWorkScale)
        job.Write(0, 1);
    else
        RunOnDrawThreads([](void* context, int part, int parts) { static_cast<DisplayLines*>(context)->Write(part, parts); },
                         &job, std::min(2 * DrawThreads(), 1 + static_cast<int>(lines) * kWorkScale / 512));
}

} // namespace

// A texture copy's tile rows, part by part: each part turns its frame
// buffer rows into RGBA and encodes them, so that parts write apart.
struct TextureRows
{
    const uint16_t* src;
    uint32_t w, h, tileRows, tileHeight;
    size_t tileRowBytes;
    uint32_t format;
    bool half, intensity;
    uint8_t* out;
    // Straight into the tiles (WriteTiles), settled once for every part;
    // there, where given, the texels as sampling decodes them as well.
    bool direct;
    GXColor* texels;

    void Write(int part, int parts) const
    {
        const uint32_t first = static_cast<uint32_t>(static_cast<uint64_t>(tileRows) * part / parts);
        const uint32_t end = static_cast<uint32_t>(static_cast<uint64_t>(tileRows) * (part + 1) / parts);
        const uint32_t y0 = first * tileHeight, y1 = std::min(end * tileHeight, h);
        if (y0 >= y1)
            return;
        const uint32_t n = half ? 2 : 1;
        const size_t rowBytes = static_cast<size_t>(w) * n * 3;
        // Kept from copy to copy: a new block as large each time costs the
        // host more than the copy.
        thread_local HostBytes rgba, spare;
        spare.resize(rowBytes * n);
#ifdef GX_COPY_WIDE_LOOPS
        if (direct)
        {
            WriteTiles(first, end, y0, y1, spare.data(), rowBytes);
            return;
        }
#endif
        const RowLoops& loops = Loops();
        rgba.resize(static_cast<size_t>(w) * (y1 - y0) * 4);
        for (uint32_t y = y0; y < y1; ++y)
        {
            const uint32_t top = src[1] + y * n;
            const uint8_t* above = RowAt(src[0], top, w * n, spare.data());
            const uint8_t* below = half ? RowAt(src[0], top + 1, w * n, spare.data() + rowBytes) : above;
            uint8_t* row = &rgba[static_cast<size_t>(y - y0) * w * 4];
            CheckRow(row, static_cast<size_t>(w) * 4);
            loops.rgbaRow(above, below, w, half, intensity, row);
        }
        EncodeTexels(rgba.data(), w, y1 - y0, format, out + first * tileRowBytes);
    }

#ifdef GX_COPY_WIDE_LOOPS
    // Rows y0 to y1 (tile rows first to end) straight into their tiles.
    void WriteTiles(uint32_t first, uint32_t end, uint32_t y0, uint32_t y1, uint8_t* spare, size_t rowBytes) const
    {
        uint32_t tileWidth, tileHigh, tileBytes;
        TileOf(format, tileWidth, tileHigh, tileBytes);
        uint8_t* region = out + first * tileRowBytes;
        const size_t regionBytes = (end - first) * tileRowBytes;
        CheckRow(region, regionBytes);
        const uint32_t tiles = w / tileWidth;
        // Texels past the picture's right or bottom edge stay zero: the
        // last tile of each row of tiles and the last row of tiles are
        // cleared before the texels are written.
        if (w % tileWidth != 0)
            for (uint32_t row = first; row < end; ++row)
                std::memset(out + row * tileRowBytes + static_cast<size_t>(tiles) * tileBytes, 0, tileBytes);
        if (end * tileHeight > h)
            std::memset(out + (end - 1) * tileRowBytes, 0, tileRowBytes);
        // One loop of rows for each layout, with or without texels, halved
        // or not: the row's set-up and the steps' constants once a part.
        using RowsLoop =
            void (TextureRows::*)(uint32_t, uint32_t, uint8_t*, size_t, uint32_t, uint32_t, bool) const;
        constexpr RowsLoop loops[3][2][2] = {
            {{&TextureRows::RowsOf<GX_TF_RGBA8, false, false>,
              &TextureRows::RowsOf<GX_TF_RGBA8, false, true>},
             {&TextureRows::RowsOf<GX_TF_RGBA8, true, false>, &TextureRows::RowsOf<GX_TF_RGBA8, true, true>}},
            {{&TextureRows::RowsOf<GX_TF_RGB565, false, false>,
              &TextureRows::RowsOf<GX_TF_RGB565, false, true>},
             {&TextureRows::RowsOf<GX_TF_RGB565, true, false>,
              &TextureRows::RowsOf<GX_TF_RGB565, true, true>}},
            {{&TextureRows::RowsOf<GX_CTF_R8, false, false>, &TextureRows::RowsOf<GX_CTF_R8, false, true>},
             {&TextureRows::RowsOf<GX_CTF_R8, true, false>, &TextureRows::RowsOf<GX_CTF_R8, true, true>}},
        };
        const int layout = format == GX_TF_RGBA8 ? 0 : format == GX_TF_RGB565 ? 1 : 2;
        (this->*loops[layout][texels != nullptr][half])(y0, y1, spare, rowBytes, tileWidth, tileBytes,
                                                        WidestLanes());
    }

    // Rows with the steps of 64-byte lanes where the layout has them and
    // they may be taken, else without.
    template <uint32_t Format, bool Decoded, bool Half>
    void RowsOf(uint32_t y0, uint32_t y1, uint8_t* spare, size_t rowBytes, uint32_t tileWidth,
                uint32_t tileBytes, bool widest) const
    {
        if (Format != GX_TF_RGBA8 && widest)
            Rows<Format, Decoded, Half, Format != GX_TF_RGBA8>(y0, y1, spare, rowBytes, tileWidth, tileBytes);
        else
            Rows<Format, Decoded, Half, false>(y0, y1, spare, rowBytes, tileWidth, tileBytes);
    }

    // Rows y0 to y1: each row's whole tiles, then the texels past them; the
    // texels as sampling decodes them as well with Decoded.
    template <uint32_t Format, bool Decoded, bool Half, bool Widest>
    [[gnu::target("avx2"), GX_ROW_LOOP]] void Rows(uint32_t y0, uint32_t y1, uint8_t* spare, size_t rowBytes,
                                                   uint32_t tileWidth, uint32_t tileBytes) const
    {
        constexpr uint32_t n = Half ? 2 : 1;
        const uint32_t tiles = w / tileWidth;
        // The row before, where its pixels are the buffer's own (rows read
        // into spare are read into again).
        RowBefore before{};
        for (uint32_t y = y0; y < y1; ++y)
        {
            const uint32_t top = src[1] + y * n;
            const uint8_t* above = RowAt(src[0], top, w * n, spare);
            const uint8_t* below = Half ? RowAt(src[0], top + 1, w * n, spare + rowBytes) : above;
            uint8_t* tile = out + (y / tileHeight) * tileRowBytes;
            const uint32_t in = (y % tileHeight) * tileWidth;
            GXColor* texelRow = Decoded ? texels + static_cast<size_t>(y) * w : nullptr;
            if constexpr (Decoded)
                CheckRow(reinterpret_cast<uint8_t*>(texelRow), static_cast<size_t>(w) * 4);
            TileRowsWide<Format, Decoded, Half, Widest>(above, below, tiles, tile, in, texelRow, w,
                                                        before.top ? &before : nullptr);
            const bool inBuffer = above != spare && below != spare + rowBytes;
            before = inBuffer ? RowBefore{above, below, tile + (Format == GX_CTF_R8 ? 1 : 2) * in} : RowBefore{};
            tile += static_cast<size_t>(tiles) * tileBytes;
            for (uint32_t x = tiles * tileWidth; x < w; ++x)
            {
                uint8_t rgb[3];
                TexelRgb(above, below, x, Half, rgb);
                PutTexel(Format, rgb, tile, in + x - tiles * tileWidth);
                if constexpr (Decoded)
                    texelRow[x] = DecodedOne<Format>(rgb);
            }
        }
    }
#endif
};

namespace {

// A copy into a picture from frame buffer pixels that did not change since
// the last copy there (a picture a frame copies before it draws into the
// rectangle) leaves the bytes as they are, where they too are as that copy
// left them: the copy keeps the checksums of the pixels it read and of the
// bytes it wrote. Copies whose pixels do change sum them less and less
// often: only every so many copies, and the one after.
struct CopyRecord
{
    const void* destination;
    uint16_t src[4];
    uint32_t format;
    bool half;
    bool summed; // the sums are those of the last copy
    uint64_t pixels, bytes;
    uint32_t wait;   // copies before the pixels are summed again
    uint32_t misses; // checks in a row that found the pixels changed
};
constexpr size_t kCopyRecords = 16;
constexpr uint32_t kMostMisses = 6;

// A check that found the pixels changed (or sums no check could use): the
// pixels are summed again after twice as many copies as the last time.
void Missed(CopyRecord& record)
{
    record.misses = std::min(record.misses + 1, kMostMisses);
    record.wait = (1u << record.misses) - 1;
    record.summed = false;
}

// The record of copies into destination; its sums dropped where the copy
// reads other pixels or writes another layout than the last one there.
CopyRecord& CopyRecordOf(void* destination, const uint16_t src[4], uint32_t format, bool half)
{
    static std::vector<CopyRecord, HostAllocator<CopyRecord>> records;
    auto at = std::find_if(records.begin(), records.end(),
                           [&](const CopyRecord& r) { return r.destination == destination; });
    if (at == records.end())
    {
        if (records.size() == kCopyRecords)
            records.erase(records.begin());
        at = records.insert(records.end(), CopyRecord{destination, {}, format, half, false, 0, 0, 0, 0});
        std::copy(src, src + 4, at->src);
    }
    else
        at = std::rotate(at, at + 1, records.end());
    if (!std::equal(src, src + 4, at->src) || at->format != format || at->half != half)
    {
        if (at->summed)
            Missed(*at);
        std::copy(src, src + 4, at->src);
        at->format = format, at->half = half;
    }
    return *at;
}

// The checksum of the frame buffer pixels a copy of w x h pixels from (x,
// y) reads, where they lie wholly inside the buffer and its rows one after
// another (the bytes from the first pixel to the last, those between the
// rows too); false elsewhere.
bool PixelsChecksum(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint64_t& sum)
{
    if (x + w > GX_HOST_EFB_WIDTH || y + h > GX_HOST_EFB_HEIGHT)
        return false;
    const uint8_t* first = EfbColorRow(y) + static_cast<size_t>(x) * 3;
    const uint8_t* last = EfbColorRow(y + h - 1) + static_cast<size_t>(x + w) * 3;
    if (last != first + (static_cast<size_t>(h - 1) * GX_HOST_EFB_WIDTH + w) * 3)
        return false;
    sum = BytesChecksum(first, static_cast<size_t>(last - first));
    return true;
}

} // namespace

void CopyToTexture(void* destination, bool clear)
{
    FinishDraws();
    const GXState& s = State();
    const uint16_t* src = s.texCopySrc;
    const bool half = s.texCopyMipmap;
    const uint32_t w = half ? src[2] / 2u : src[2], h = half ? src[3] / 2u : src[3];
    const uint32_t format = s.texCopyFormat;
    const uint32_t bytes = LevelBytes(w, h, format);
    if (w == 0 || h == 0)
        return;
    if (bytes == 0 || format == GX_TF_CMPR || IsPaletteFormat(format))
        Fault("GX: texture copy into format 0x%X, which the pipe cannot write", format);
    else if (!destination || !IsReadable(destination, bytes))
        Fault("GX: texture copy of %u bytes to memory not handed to the pipe; not written", bytes);
    else
    {
        auto* bytesAt = static_cast<uint8_t*>(destination);
        CopyRecord& record = CopyRecordOf(destination, src, format, half);
        const uint32_t n = half ? 2 : 1;
        uint64_t pixels = 0;
        const bool summing = record.wait == 0 && PixelsChecksum(src[0], src[1], w * n, h * n, pixels);
        if (record.wait > 0)
            --record.wait;
        if (summing && record.summed)
        {
            if (pixels == record.pixels && BytesChecksum(bytesAt, bytes) == record.bytes)
            {
                record.misses = 0;
                if (clear)
                    ClearRect(src);
                return;
            }
            Missed(record);
        }
        record.summed = false;
        uint32_t tileWidth, tileHeight, tileBytes;
        TileOf(format, tileWidth, tileHeight, tileBytes);
        // A picture the pipe has sampled before (a copy target, each frame)
        // goes to the texture cache with its texels as the copy lays them.
        TexImage image;
        image.data = static_cast<const uint8_t*>(destination);
        image.bytes = bytes, image.width = w, image.height = h;
        image.format = format == GX_CTF_R8 ? GX_TF_I8 : format;
        std::shared_ptr<TexelVector> texels;
        bool direct = false;
#ifdef GX_COPY_WIDE_LOOPS
        direct = WritesTilesDirectly(format) && DirectTiles();
        if (direct)
            texels = TexelsForCopy(image);
#endif
        TextureRows job{src, w, h, (h + tileHeight - 1) / tileHeight, tileHeight,
                              static_cast<size_t>((w + tileWidth - 1) / tileWidth) * tileBytes, format, half,
                              IsIntensity(format), static_cast<uint8_t*>(destination), direct,
                              texels ? texels->data() : nullptr};
        // Tile rows side by side on the drawing threads when the copy is large.
        if (static_cast<uint64_t>(w) * h < 16384 / kWorkScale)
            job.Write(0, 1);
        else
            RunOnDrawThreads([](void* context, int part, int parts) { static_cast<const TextureRows*>(context)->Write(part, parts); },
                             &job, 2 * DrawThreads());
        // One sum of the bytes written keys the cache's texels and the record.
        uint64_t written = 0;
        if (texels || (summing && record.wait == 0))
            written = BytesChecksum(bytesAt, bytes);
        if (texels)
            OfferCopiedTexels(image, std::move(texels), written);
        if (summing && record.wait == 0)
        {
            record.summed = true;
            record.pixels = pixels;
            record.bytes = written;
        }
    }
    if (clear)
        ClearRect(src);
}

uint32_t DisplayCopyLines(uint32_t height, float scale)
{
    if (!(scale > 0))
        scale = 1.0f;
    return static_cast<uint32_t>(std::min(16777216.0f, static_cast<float>(height) * scale + 0.5f));
}

void CopyToDisplay(void* destination, bool clear)
{
    FinishDraws();
    const GXState& s = State();
    const uint16_t* src = s.dispCopySrc;
    const float scale = s.dispCopyYScale > 0 ? s.dispCopyYScale : 1.0f;
    const uint32_t lines = s.dispCopyDst[1] != 0 ? s.dispCopyDst[1] : DisplayCopyLines(src[3], scale);
    const uint32_t stride = s.dispCopyDst[0];
    const uint32_t width = std::min<uint32_t>(src[2], stride) & ~1u;
    const uint64_t bytes = static_cast<uint64_t>(stride) * lines * 2;
    if (!destination || stride == 0 || !IsReadable(destination, bytes))
    {
        if (stride && lines)
            Fault("GX: display copy of %u x %u to memory not handed to the pipe; not written", stride, lines);
    }
    else if (width > 0)
        WriteDisplayLines(src, width, lines, scale, VerticalFilterOf(s.copyVerticalFilter),
                          static_cast<uint8_t*>(destination), static_cast<size_t>(stride) * 2);
    if (clear)
        ClearRect(src);
}

} // namespace gx

void GXHostSetWideCopyLoops(bool on)
{
    gx::g_wideLoopsAllowed.store(on, std::memory_order_relaxed);
    gx::SetWideEncoding(on);
}
