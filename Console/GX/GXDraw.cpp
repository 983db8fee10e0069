// Drawing in software: decoded primitives through transform, lighting,
// coordinate generation, clipping and rasterisation, then per pixel the
// texture environment, alpha compare, depth, fog and blending into the
// embedded frame buffer.

#include "Console/GX/GXInternal.h"
#include "Console/GX/GXTexture.h"
#include "Console/OS/HostAllocator.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <new>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace gx {
namespace {

constexpr int W = GX_HOST_EFB_WIDTH;
constexpr int H = GX_HOST_EFB_HEIGHT;
constexpr uint32_t kMaxDepth = 0xFFFFFF;

uint8_t g_color[H][W][3];
uint32_t g_depth[H][W];
// A rectangle of the depth buffer that holds one depth: nothing has written
// a depth since it was filled, so a fill inside it with that depth again (a
// copy's clear on a screen drawn without depth updates) writes none. Kept by
// the thread that calls the pipe, as the buffers' fills and draws are.
struct UniformDepth
{
    bool valid = false;
    uint32_t value = 0;
    uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    bool Holds(uint32_t fx0, uint32_t fy0, uint32_t fx1, uint32_t fy1, uint32_t depth) const
    {
        return valid && value == depth && fx0 >= x0 && fy0 >= y0 && fx1 <= x1 && fy1 <= y1;
    }
};
UniformDepth g_uniformDepth;

// Pixel counters: read from any thread.
std::atomic<uint32_t> g_rasterised{0}, g_passedTop{0}, g_reachedColor{0};

// Per-vertex attributes, interpolated across a primitive: the two channel
// colours, eight generated coordinates (s, t, q) and the window depth
// before the viewport's range (for fog).
constexpr int A_CLR0 = 0, A_CLR1 = 4, A_TEX = 8, A_ZN = 32, A_COUNT = 33;

struct Vtx
{
    float clip[4];
    float a[A_COUNT];
};

// A vertex on screen: attributes divided by w.
struct SVtx
{
    double x, y, z, invW;
    float a[A_COUNT];
};

// A level read decoded once a draw has fetched a quarter of its texels' count
// from it: large quads then read plain texels, small ones decode nothing.
struct DecodedLevel
{
    std::shared_ptr<const TexelVector> texels;
    uint64_t fetches = 0;
    // The checksum the texels are kept under (DecodedTexels), where they
    // are those texels (summed).
    uint64_t sum = 0;
    const TexelVector* summed = nullptr;
};

// One texture map as a draw uses it.
struct TexUnit
{
    bool valid = false;
    TexImage levels[11];
    mutable DecodedLevel decoded[11];
    int levelCount = 0;
    bool mipmap = false;
    uint8_t minFilter = GX_LINEAR, magFilter = GX_LINEAR;
    uint8_t wrapS = GX_CLAMP, wrapT = GX_CLAMP;
    float minLod = 0, maxLod = 0, lodBias = 0;
    // Whether the level of detail can change what is sampled: one level read
    // the same way magnified or minified needs none.
    bool lodMatters = true;
};

// A stage reads its inputs from a bank of colours per pixel: the four
// registers, then these slots.
enum TevSlot : uint8_t
{
    SLOT_TEX = 4,
    SLOT_RAS,
    SLOT_KONST,
    SLOT_ONE,
    SLOT_HALF,
    SLOT_ZERO,
    SLOT_COUNT
};

// A colour input: a slot, all of it or its alpha in each channel.
struct TevInput
{
    uint8_t slot;
    bool alpha;
};

TevInput ColorInput(uint8_t arg)
{
    switch (arg)
    {
    case GX_CC_CPREV:
    case GX_CC_APREV:
    case GX_CC_C0:
    case GX_CC_A0:
    case GX_CC_C1:
    case GX_CC_A1:
    case GX_CC_C2:
    case GX_CC_A2:
        return TevInput{static_cast<uint8_t>(arg / 2), (arg & 1) != 0};
    case GX_CC_TEXC:
        return TevInput{SLOT_TEX, false};
    case GX_CC_TEXA:
        return TevInput{SLOT_TEX, true};
    case GX_CC_RASC:
        return TevInput{SLOT_RAS, false};
    case GX_CC_RASA:
        return TevInput{SLOT_RAS, true};
    case GX_CC_ONE:
        return TevInput{SLOT_ONE, false};
    case GX_CC_HALF:
        return TevInput{SLOT_HALF, false};
    case GX_CC_KONST:
        return TevInput{SLOT_KONST, false};
    default:
        return TevInput{SLOT_ZERO, false};
    }
}

uint8_t AlphaInput(uint8_t arg)
{
    switch (arg)
    {
    case GX_CA_APREV:
    case GX_CA_A0:
    case GX_CA_A1:
    case GX_CA_A2:
        return arg;
    case GX_CA_TEXA:
        return SLOT_TEX;
    case GX_CA_RASA:
        return SLOT_RAS;
    case GX_CA_KONST:
        return SLOT_KONST;
    default:
        return SLOT_ZERO;
    }
}

// One textured stage whose result depends on the texel alone (no stage reads
// a channel colour, no fog, the map read at its first level the same way
// whatever the level of detail): the stage and the alpha compare become
// tables of the texel's bytes, kept for the state that built them.
struct TexelTables
{
    uint8_t color[3][256]; // output channel k from the texel's byte source[k]
    uint8_t alpha[256];    // from the texel's byte source[3]
    bool alphaPasses[256]; // by output alpha
    // Every alpha passes, and the output alpha is the input's byte as it
    // is: a span of one colour looks neither up (a vignette's).
    bool allPass = false, alphaAsIs = false;
    // Every input gives one alpha (a constant's, as a blur's passes weigh
    // their taps): a span need not look it up.
    bool oneAlpha = false;
    // Every output colour byte is its input byte as it is (a map drawn as
    // it is): a replacing span writes the texels' own bytes.
    bool colorAsIs = false;
};

struct TexelStage
{
    const TexelTables* tables = nullptr; // null: the general path
    uint8_t source[4] = {};              // texel bytes after the swap table
    uint32_t map = 0;
    int coord = 0;
    bool linear = false;
    // Every texel of the map alike: every pixel reads that one (the draw
    // shades like an untextured one).
    bool uniform = false;
    // Every texel's byte the alpha reads alike, so every filtered texel's
    // too: the stage's alpha is this one everywhere.
    bool alphaFixed = false;
    uint8_t alpha = 0;
};

// One untextured stage whose result depends on the channel colour it reads
// alone (no fog): tables over the colour's bytes, as for a texel stage.
struct ChannelStage
{
    const TexelTables* tables = nullptr; // null: the general path
    uint8_t source[4] = {};              // colour bytes after the swap table
    int channel = 0;
};

// A single stage that multiplies its map's texel by a channel colour, the
// colour and the alpha alike (either way round: the stage's lerp is not
// symmetric), without fog, bump or indirect offsets, the map read at its
// first level whatever the level of detail: spans sample the map and
// multiply (ModulateSpan), with no tables to build for each colour.
struct ModulateStage
{
    bool on = false;
    uint32_t map = 0;
    int coord = 0, channel = 0;
    bool linear = false;
    // For the colour (0) and the alpha (1): the texel is the lerp's b and
    // the channel its c, or the reverse.
    bool texelFirst[2] = {};
    // Output channel k multiplies the texel's byte at bit texShift[k] and
    // the channel colour's byte rasByte[k] (after the swap tables).
    uint8_t texShift[4] = {};
    uint8_t rasByte[4] = {};
    bool passes[256] = {}; // the alpha compare by output alpha
    bool allPass = false;
};

// A stage of a chain of products (Setup::chain): its map (in the order the
// draw's stages read maps; -1 none), whether it adds onto the stage before,
// its scale and the most it keeps.
struct ChainStage
{
    int8_t map = -1;
    bool ontoPrevious = false;
    uint8_t scale = 0;
    int16_t limit = 255;
};

// What one draw needs from the pipe state, worked out once.
struct Setup
{
    const GXState* s;
    int stages;
    int texGens;
    bool needTex[8];
    TexUnit tex[GX_MAX_TEXMAP];
    int clip[4]; // x0, y0, x1, y1 (exclusive)
    float pointTexOffset;
    // The stages' constants, channels and inputs, the registers' starting
    // values.
    int konst[GX_MAX_TEVSTAGE][4];
    int8_t rasChannel[GX_MAX_TEVSTAGE]; // -1: none
    // GX_ALPHA_BUMP or GX_ALPHA_BUMPN when the stage reads its bump alpha as
    // its channel, else 0.
    uint8_t bump[GX_MAX_TEVSTAGE];
    // Some stage takes indirect offsets: every pixel goes the general way.
    bool indirect;
    // For such draws, what each pixel would otherwise work out again: an
    // indirect stage's coordinate scales (1 / 2^n, exact), a matrix's scale
    // (2^exponent) and each stage's 1 / width and 1 / height when its map's
    // are powers of two (exact: dividing multiplies), else 0.
    double indCoordScale[GX_MAX_INDTEXSTAGE][2] = {};
    double indMatrixScale[3] = {};
    double stageInvSize[GX_MAX_TEVSTAGE][2] = {};
    TevInput colorIn[GX_MAX_TEVSTAGE][4];
    uint8_t alphaIn[GX_MAX_TEVSTAGE][4]; // slots
    bool needChannel[2];
    bool textured; // some stage reads a map
    int registers[4][4];
    TexelStage texelStage;
    // The same for a stage that also reads a channel colour, for triangles
    // whose channels are the same everywhere (2D quads of one colour): their
    // tables are built per colour (ChannelTexelTables); valid when map is set.
    TexelStage channelTexelStage;
    bool channelTexel = false;
    ChannelStage channelStage;
    // Every stage's output depends on texels alone (no channel colour, no
    // bump, no indirect offsets, no fog) and each map is read at its first
    // level whatever the level of detail: spans sample the decoded maps
    // directly (MapsSpan).
    bool mapsOnly;
    // A maps-only draw whose every stage adds its map's texel times a
    // constant to what the stage before left (clamped, no bias or scale, out
    // to the previous register), its alpha reading no texel: each output
    // channel is the sum of the stages' products, at most 255, and the
    // alpha and its verdict are the same everywhere (ChainStages).
    bool sums = false;
    // A maps-only draw whose every stage adds a product of its map's texel
    // (or none) and a constant to zero or what the stage before left, with
    // no bias, any scale and clamp, its alpha reading no texel: sums are
    // such chains (ChainStages).
    bool chain = false;
    ChainStage chainStages[GX_MAX_TEVSTAGE] = {};
    int sumFactor[GX_MAX_TEVSTAGE][3] = {}; // each stage's constant by channel
    uint8_t sumShift[GX_MAX_TEVSTAGE][3] = {}; // where channel k's byte lies in the texel
    int sumAlpha = 0;
    bool sumPasses = false;
    ModulateStage modulate;
#if defined(__SSE2__)
    // Each stage's settings as TevLanes reads them: the colour's in lanes
    // 0..2, the alpha's in lane 3.
    struct TevLaneSettings
    {
        __m128i negate, bias, times, halve, low, high, konst;
        // The swap tables as they stand (red, green, blue, alpha in order):
        // a texel's bytes widen into the lanes as they are.
        bool texInOrder, rasInOrder;
    };
    TevLaneSettings tevLanes[GX_MAX_TEVSTAGE];
    __m128i tevRegisterLanes[4];
    // No stage compares: TevLanes serves the draw's pixels.
    bool tevInLanes = false;
#endif
    // Tells this draw's cached stage outputs from earlier draws'.
    uint64_t drawId;
};

// By value, as std::min and std::max decide: the standard ones take
// references, which under the address sanitizer put each argument in a
// guarded stack slot on every pixel.
template <typename T>
constexpr T Min(T a, T b)
{
    return b < a ? b : a;
}
template <typename T>
constexpr T Max(T a, T b)
{
    return a < b ? b : a;
}

// NaN reads as 0: what the engine sends may hold any float.
float Clamp01(float v) { return v > 0 ? (v < 1 ? v : 1) : 0; }
int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }
// Rounds into [lo, hi]; NaN gives lo.
int RoundInto(double v, int lo, int hi)
{
    return v > lo ? (v < hi ? static_cast<int>(v + 0.5) : hi) : lo;
}

bool IsPow2(uint32_t v) { return v && !(v & (v - 1)); }

// The functions are masks of less (1), equal (2) and greater (4); any other
// value passes.
bool Compare(uint32_t a, uint32_t b, uint8_t function)
{
    const int order = (a >= b) + (a > b); // 0 less, 1 equal, 2 greater
    return function > GX_ALWAYS || ((function >> order) & 1) != 0;
}

// Fills a blank unit.
void PrepareTexture(const GXState& s, uint32_t map, TexUnit& unit)
{
    if (map >= GX_MAX_TEXMAP || !s.texMapLoaded[map])
        return;
    const GXTexObj& obj = s.texMaps[map];
    TexImage base;
    base.data = static_cast<const uint8_t*>(obj.image);
    base.width = obj.width;
    base.height = obj.height;
    base.format = obj.format;
    if (obj.ci)
    {
        const GXTlutInfo* palette = PaletteOf(obj.tlut);
        if (!palette)
        {
            RefuseTexture(obj.image, "its palette is not in texture memory");
            return;
        }
        base.palette = Tmem() + palette->address;
        base.paletteEntries = palette->entries;
        base.paletteFormat = palette->format;
    }
    const int wanted = obj.mipmap ? RoundInto(std::floor(obj.maxLod), 0, 10) + 1 : 1;
    uint32_t offset = 0, w = obj.width, h = obj.height;
    for (int level = 0; level < wanted; ++level)
    {
        const uint32_t bytes = LevelBytes(w, h, obj.format);
        TexImage& image = unit.levels[level];
        image = base;
        image.data = base.data ? base.data + offset : nullptr;
        image.width = w, image.height = h, image.bytes = bytes;
        offset += bytes;
        unit.levelCount = level + 1;
        if (w == 1 && h == 1)
            break;
        w = std::max(1u, w / 2), h = std::max(1u, h / 2);
    }
    if (!Decodable(unit.levels[0]) || !IsReadable(base.data, offset))
    {
        RefuseTexture(obj.image, "it lies outside the memory handed to the pipe or its format is unknown");
        return;
    }
    unit.valid = true;
    unit.mipmap = obj.mipmap != 0;
    unit.minFilter = obj.minFilter, unit.magFilter = obj.magFilter;
    // Repeating needs a power of two; other sizes clamp.
    unit.wrapS = IsPow2(obj.width) ? obj.wrapS : uint8_t{GX_CLAMP};
    unit.wrapT = IsPow2(obj.height) ? obj.wrapT : uint8_t{GX_CLAMP};
    unit.minLod = obj.minLod, unit.maxLod = obj.maxLod, unit.lodBias = obj.lodBias;
    const uint8_t min = unit.minFilter;
    const bool oneLevel = !unit.mipmap || min == GX_NEAR || min == GX_LINEAR || unit.levelCount == 1;
    const bool linearMin = min == GX_LINEAR || min == GX_LIN_MIP_NEAR || min == GX_LIN_MIP_LIN;
    unit.lodMatters = !oneLevel || linearMin != (unit.magFilter != GX_NEAR);
}

int Wrap(int i, int n, uint8_t mode)
{
    switch (mode)
    {
    case GX_REPEAT:
        return i & (n - 1);
    case GX_MIRROR:
    {
        const int m = i & (2 * n - 1);
        return m >= n ? 2 * n - 1 - m : m;
    }
    default:
        return i < 0 ? 0 : i >= n ? n - 1 : i;
    }
}

struct RGBA
{
    int c[4];
};

// A sampled texel as four bytes in one word (red lowest): held in a
// register and compared at once.
using Texel = uint32_t;

Texel Pack(int r, int g, int b, int a)
{
    return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16 |
           static_cast<uint32_t>(a) << 24;
}
Texel Pack(GXColor c)
{
    if constexpr (std::endian::native == std::endian::little)
        return std::bit_cast<Texel>(c); // one load
    else
        return Pack(c.r, c.g, c.b, c.a);
}
int Channel(Texel t, int k) { return static_cast<int>((t >> (8 * k)) & 0xFF); }
RGBA Unpack(Texel t) { return RGBA{{Channel(t, 0), Channel(t, 1), Channel(t, 2), Channel(t, 3)}}; }

float SafeCoord(float v) { return std::isfinite(v) ? Min(Max(v, -1.0e6f), 1.0e6f) : 0.0f; }

// std::floor for a finite v within the int range, without a library call.
int FloorToInt(float v)
{
    const int i = static_cast<int>(v);
    return v < static_cast<float>(i) ? i - 1 : i;
}

// The level's decoded texels once enough fetches ask for them, else null;
// fetches: how many the caller is about to make.
const GXColor* DecodedTexelsOf(const TexUnit& unit, int level, uint32_t fetches)
{
    DecodedLevel& decoded = unit.decoded[level];
    if (!decoded.texels)
    {
        const TexImage& image = unit.levels[level];
        decoded.fetches += fetches;
        if (decoded.fetches * 4 < static_cast<uint64_t>(image.width) * image.height)
            return nullptr;
        decoded.texels = DecodedTexels(image, &decoded.sum);
        decoded.summed = decoded.texels.get();
    }
    return decoded.texels->data();
}

// Texels t0 t1 over t2 t3 weighed in 256ths (wu toward t1 and t3, wv
// toward t2 and t3).
[[gnu::always_inline]] inline Texel BilinearWeighed(Texel t0, Texel t1, Texel t2, Texel t3, int wu, int wv)
{
    // Four equal texels filter to themselves, whatever the weights.
    if (t0 == t1 && t0 == t2 && t0 == t3)
        return t0;
    auto mix = [=](int k) {
        const int top = Channel(t0, k) * (256 - wu) + Channel(t1, k) * wu;
        const int bottom = Channel(t2, k) * (256 - wu) + Channel(t3, k) * wu;
        return (top * (256 - wv) + bottom * wv + 32768) >> 16;
    };
    return Pack(mix(0), mix(1), mix(2), mix(3));
}

// A weight in 256ths from where a sample falls between two texels (0..1).
[[gnu::always_inline]] inline int FilterWeight(float f) { return RoundInto(f * 256.0f, 0, 256); }

// Texels t0 t1 over t2 t3 weighed by where the sample falls between them
// (fu, fv in 0..1).
[[gnu::always_inline]] inline Texel Bilinear(Texel t0, Texel t1, Texel t2, Texel t3, float fu, float fv)
{
    return BilinearWeighed(t0, t1, t2, t3, FilterWeight(fu), FilterWeight(fv));
}

// The two texels a bilinear sample reads along one axis of n texels and the
// second one's weight in 256ths, for a coordinate in units of the map.
struct Footprint
{
    int a, b, weight;
};

// The first of the two texels before any wrapping.
[[gnu::always_inline]] inline int FootprintStart(float coord, int n, float& g)
{
    const float f = SafeCoord(coord) * static_cast<float>(n);
    g = f - 0.5f;
    return FloorToInt(g);
}

[[gnu::always_inline]] inline Footprint LinearFootprint(float coord, int n, uint8_t wrap)
{
    float g;
    const int i0 = FootprintStart(coord, n, g);
    Footprint footprint{i0, i0 + 1, FilterWeight(g - static_cast<float>(i0))};
    // Inside the map every wrap mode leaves the index as it is.
    if (!(i0 >= 0 && i0 + 1 < n))
        footprint.a = Wrap(i0, n, wrap), footprint.b = Wrap(i0 + 1, n, wrap);
    return footprint;
}

// Point or bilinear sampling of a w x h picture at (u, v); texel(x, y) reads
// one texel inside it.
template <typename TexelAt>
[[gnu::always_inline]] inline Texel Filter(const TexelAt& texel, int w, int h, uint8_t wrapS, uint8_t wrapT, float u,
                                           float v, bool linear)
{
    if (!linear)
    {
        const int x = Wrap(FloorToInt(SafeCoord(u) * static_cast<float>(w)), w, wrapS);
        const int y = Wrap(FloorToInt(SafeCoord(v) * static_cast<float>(h)), h, wrapT);
        return texel(x, y);
    }
    const Footprint fx = LinearFootprint(u, w, wrapS), fy = LinearFootprint(v, h, wrapT);
    return BilinearWeighed(texel(fx.a, fy.a), texel(fx.b, fy.a), texel(fx.a, fy.b), texel(fx.b, fy.b), fx.weight,
                           fy.weight);
}

// Reads decoded texels of a w-wide picture.
struct DecodedTexelAt
{
    const GXColor* texels;
    size_t w;
    Texel operator()(int x, int y) const
    {
        return Pack(texels[static_cast<size_t>(y) * w + static_cast<size_t>(x)]);
    }
};

// Filter over decoded texels of a map that repeats both ways (a power of two
// each way): every index is masked, no choice per pixel.
template <bool Linear>
[[gnu::always_inline]] inline Texel FilterRepeating(const GXColor* texels, int w, int h, float u, float v)
{
    const float fu = SafeCoord(u) * static_cast<float>(w), fv = SafeCoord(v) * static_cast<float>(h);
    const int maskX = w - 1, maskY = h - 1;
    const size_t stride = static_cast<size_t>(w);
    if constexpr (!Linear)
        return Pack(texels[static_cast<size_t>(FloorToInt(fv) & maskY) * stride +
                           static_cast<size_t>(FloorToInt(fu) & maskX)]);
    const float gu = fu - 0.5f, gv = fv - 0.5f;
    const int x0 = FloorToInt(gu), y0 = FloorToInt(gv);
    const size_t xa = static_cast<size_t>(x0 & maskX), xb = static_cast<size_t>((x0 + 1) & maskX);
    const GXColor* rowA = texels + static_cast<size_t>(y0 & maskY) * stride;
    const GXColor* rowB = texels + static_cast<size_t>((y0 + 1) & maskY) * stride;
    const Texel t0 = Pack(rowA[xa]), t1 = Pack(rowA[xb]), t2 = Pack(rowB[xa]), t3 = Pack(rowB[xb]);
    return Bilinear(t0, t1, t2, t3, gu - static_cast<float>(x0), gv - static_cast<float>(y0));
}

Texel SampleLevel(const TexUnit& unit, int level, float u, float v, bool linear)
{
    const TexImage& image = unit.levels[level];
    const int w = static_cast<int>(image.width), h = static_cast<int>(image.height);
    if (const GXColor* texels = DecodedTexelsOf(unit, level, linear ? 4 : 1))
        return Filter(DecodedTexelAt{texels, image.width}, w, h, unit.wrapS, unit.wrapT, u, v, linear);
    auto fetch = [&image](int x, int y) {
        return Pack(FetchTexel(image, static_cast<uint32_t>(x), static_cast<uint32_t>(y)));
    };
    return Filter(fetch, w, h, unit.wrapS, unit.wrapT, u, v, linear);
}

// lod: log2 of texels a pixel steps at level 0.
Texel Sample(const TexUnit& unit, float u, float v, float lod)
{
    if (!unit.valid)
        return 0;
    lod += unit.lodBias;
    const bool magnify = !(lod > 0.0f);
    if (magnify)
        return SampleLevel(unit, 0, u, v, unit.magFilter != GX_NEAR);
    const uint8_t min = unit.minFilter;
    const bool linear = min == GX_LINEAR || min == GX_LIN_MIP_NEAR || min == GX_LIN_MIP_LIN;
    if (!unit.mipmap || min == GX_NEAR || min == GX_LINEAR || unit.levelCount == 1)
        return SampleLevel(unit, 0, u, v, linear);
    const int last = unit.levelCount - 1;
    lod = Max(lod, unit.minLod);
    lod = Min(lod, unit.maxLod);
    lod = lod > 0 ? Min(lod, static_cast<float>(last)) : 0.0f;
    if (min == GX_NEAR_MIP_NEAR || min == GX_LIN_MIP_NEAR)
        return SampleLevel(unit, RoundInto(lod, 0, last), u, v, linear);
    const int l0 = Clamp(static_cast<int>(lod), 0, last);
    const int l1 = Min(l0 + 1, last);
    const int f = RoundInto((lod - static_cast<float>(l0)) * 256.0f, 0, 256);
    const Texel a = SampleLevel(unit, l0, u, v, linear), b = SampleLevel(unit, l1, u, v, linear);
    int out[4];
    for (int k = 0; k < 4; ++k)
        out[k] = (Channel(a, k) * (256 - f) + Channel(b, k) * f + 128) >> 8;
    return Pack(out[0], out[1], out[2], out[3]);
}

// ---- Vertices ---------------------------------------------------------------------------

void MulPoint(const float m[3][4], const float v[3], float out[3])
{
    for (int r = 0; r < 3; ++r)
        out[r] = m[r][0] * v[0] + m[r][1] * v[1] + m[r][2] * v[2] + m[r][3];
}

void Unpack(uint32_t rgba, float out[4])
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<float>((rgba >> (24 - 8 * i)) & 0xFF);
}

// A light's diffuse factor at a vertex, from the vector towards the light.
float DiffuseOf(uint32_t diffuse, const float normal[3], const float l[3])
{
    if (diffuse == GX_DF_NONE)
        return 1.0f;
    const float len = std::sqrt(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]);
    const float d = len > 0 ? (normal[0] * l[0] + normal[1] * l[1] + normal[2] * l[2]) / len : 0.0f;
    return diffuse == GX_DF_CLAMP ? std::max(d, 0.0f) : d;
}

// Channel c (0 or 1) of one vertex: colour from state c, alpha from c + 2.
void LightChannel(const Setup& setup, int c, const float viewPos[3], const float normal[3], uint32_t vertexColor,
           float out[4])
{
    const GXState& s = *setup.s;
    if (c >= s.numChans)
    {
        out[0] = out[1] = out[2] = out[3] = 0;
        return;
    }
    float vtx[4];
    Unpack(vertexColor, vtx);
    for (int part = 0; part < 2; ++part) // colour, then alpha
    {
        const GXChannelState& ch = s.channels[c + 2 * part];
        const int first = part == 0 ? 0 : 3, last = part == 0 ? 3 : 4;
        float mat[4], amb[4];
        const GXColor m = ch.material, a = ch.ambient;
        const float mr[4] = {float(m.r), float(m.g), float(m.b), float(m.a)};
        const float ar[4] = {float(a.r), float(a.g), float(a.b), float(a.a)};
        for (int k = 0; k < 4; ++k)
        {
            mat[k] = ch.materialSource == GX_SRC_VTX ? vtx[k] : mr[k];
            amb[k] = ch.ambientSource == GX_SRC_VTX ? vtx[k] : ar[k];
        }
        if (!ch.enable)
        {
            for (int k = first; k < last; ++k)
                out[k] = mat[k];
            continue;
        }
        float sum[4] = {amb[0] / 255.0f, amb[1] / 255.0f, amb[2] / 255.0f, amb[3] / 255.0f};
        for (int i = 0; i < GX_MAX_LIGHT; ++i)
        {
            if (!(ch.lightMask & (1u << i)))
                continue;
            const GXLightObj& light = s.lights[i];
            float l[3] = {light.position[0] - viewPos[0], light.position[1] - viewPos[1],
                          light.position[2] - viewPos[2]};
            const float d = DiffuseOf(ch.diffuse, normal, l);
            const float lc[4] = {float(light.color.r), float(light.color.g), float(light.color.b),
                                 float(light.color.a)};
            for (int k = first; k < last; ++k)
                sum[k] += lc[k] / 255.0f * d;
        }
        for (int k = first; k < last; ++k)
            out[k] = mat[k] * Clamp01(sum[k]);
    }
}

void TexGen(const GXState& s, const GXTexGenState& gen, const GXVertexRecord& v, float out[3])
{
    float src[4] = {0, 0, 1, 1};
    if (gen.source == GX_TG_POS)
        src[0] = v.position[0], src[1] = v.position[1], src[2] = v.position[2];
    else if (gen.source == GX_TG_NRM)
        src[0] = v.normal[0], src[1] = v.normal[1], src[2] = v.normal[2];
    else if (gen.source >= GX_TG_TEX0 && gen.source < GX_TG_TEX0 + 8)
        src[0] = v.texCoord[gen.source - GX_TG_TEX0][0], src[1] = v.texCoord[gen.source - GX_TG_TEX0][1];
    const float(*m)[4] = nullptr;
    if (gen.matrix >= GX_TEXMTX0 && gen.matrix < GX_IDENTITY && (gen.matrix - GX_TEXMTX0) % 3 == 0)
        m = s.texMatrices[(gen.matrix - GX_TEXMTX0) / 3].m;
    else if (gen.matrix < GX_TEXMTX0 && gen.matrix % 3 == 0)
        m = s.posMatrices[gen.matrix / 3];
    if (!m)
    {
        out[0] = src[0], out[1] = src[1], out[2] = 1.0f;
        return;
    }
    for (int r = 0; r < 3; ++r)
        out[r] = m[r][0] * src[0] + m[r][1] * src[1] + m[r][2] * src[2] + m[r][3] * src[3];
    if (gen.function != GX_TG_MTX3x4)
        out[2] = 1.0f;
}

void Transform(const Setup& setup, const GXVertexRecord& v, Vtx& out)
{
    const GXState& s = *setup.s;
    uint32_t index = s.vtxDesc[GX_VA_PNMTXIDX] != GX_NONE ? v.matrixIndex : s.currentMatrix;
    uint32_t slot = index / 3;
    if (slot >= GX_POS_MATRIX_SLOTS)
        slot = 0;
    float view[3], normal[3] = {0, 0, 0};
    MulPoint(s.posMatrices[slot], v.position, view);
    const float(*n)[4] = s.nrmMatrices[slot];
    for (int r = 0; r < 3; ++r)
        normal[r] = n[r][0] * v.normal[0] + n[r][1] * v.normal[1] + n[r][2] * v.normal[2];
    const float len = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    if (len > 0)
        for (float& c : normal)
            c /= len;
    const float(*p)[4] = s.projection;
    for (int r = 0; r < 4; ++r)
        out.clip[r] = p[r][0] * view[0] + p[r][1] * view[1] + p[r][2] * view[2] + p[r][3];
    // Channels and coordinates no stage reads stay zero: no pixel reads them.
    const uint32_t white = 0xFFFFFFFF;
    std::fill(out.a, out.a + A_ZN, 0.0f);
    if (setup.needChannel[0])
        LightChannel(setup, 0, view, normal, s.vtxDesc[GX_VA_CLR0] != GX_NONE ? v.color[0] : white, out.a + A_CLR0);
    if (setup.needChannel[1])
        LightChannel(setup, 1, view, normal, s.vtxDesc[GX_VA_CLR1] != GX_NONE ? v.color[1] : white, out.a + A_CLR1);
    for (int i = 0; i < 8; ++i)
    {
        float* t = out.a + A_TEX + 3 * i;
        if (!setup.needTex[i])
            continue;
        if (i < setup.texGens)
            TexGen(s, s.texGens[i], v, t);
        else
            t[0] = t[1] = 0, t[2] = 1;
    }
    out.a[A_ZN] = 0;
}

// ---- Vertices, a draw at a time --------------------------------------------------------

// GXHostSetVertexStage.
extern std::atomic<bool> g_vertexStage;

// Four rows of a matrix side by side: lane r of column k is row r's k-th
// entry, so that each lane works out row r's products and sums in the same
// order as the row-by-row code.
struct Columns
{
    alignas(16) float c[4][4];
    void Set(const float* rows, int count, int stride)
    {
        for (int k = 0; k < 4; ++k)
            for (int r = 0; r < 4; ++r)
                c[k][r] = r < count ? rows[r * stride + k] : 0.0f;
    }
    // m[r][0] * x + m[r][1] * y + m[r][2] * z (+ m[r][3] when w) for every r.
    void Apply(float x, float y, float z, bool w, float out[4]) const
    {
#if defined(__SSE2__)
        __m128 sum = _mm_add_ps(_mm_mul_ps(_mm_load_ps(c[0]), _mm_set1_ps(x)),
                                _mm_mul_ps(_mm_load_ps(c[1]), _mm_set1_ps(y)));
        sum = _mm_add_ps(sum, _mm_mul_ps(_mm_load_ps(c[2]), _mm_set1_ps(z)));
        if (w)
            sum = _mm_add_ps(sum, _mm_load_ps(c[3]));
        _mm_storeu_ps(out, sum);
#else
        for (int r = 0; r < 4; ++r)
            out[r] = w ? c[0][r] * x + c[1][r] * y + c[2][r] * z + c[3][r] : c[0][r] * x + c[1][r] * y + c[2][r] * z;
#endif
    }
};

// One part (colour or alpha) of a lit channel, as LightChannel works it out,
// with what is the same for every vertex of the draw done once.
struct LitPart
{
    bool enable, materialFromVertex, ambientFromVertex;
    uint8_t diffuse;
    float material[4];
    float ambient[4]; // over 255 when from the register
    int lights;
    float lightPosition[GX_MAX_LIGHT][3];
    float lightColor[GX_MAX_LIGHT][4]; // over 255
};

// run(start, width) for each run of attributes the pixels read: a channel's
// four components, then a coordinate's three, in order.
template <class Run>
void ForEachReadRun(const Setup& setup, Run&& run)
{
    for (int c = 0; c < 2; ++c)
        if (setup.needChannel[c])
            run(A_CLR0 + 4 * c, 4);
    for (int t = 0; t < 8; ++t)
        if (setup.needTex[t])
            run(A_TEX + 3 * t, 3);
}

// The viewport's terms of a vertex's place on screen, as Project reads
// them: each the same double its expression widened and worked out.
struct ViewportTerms
{
    double left, halfWidth, top, halfHeight, zNear, zRange, zScale, zOffset;

    explicit ViewportTerms(const GXState& s)
        : left(s.viewport[0]), halfWidth(s.viewport[2] * 0.5), top(s.viewport[1]), halfHeight(s.viewport[3] * 0.5),
          zNear(s.viewport[4]), zRange(s.viewport[5] - s.viewport[4]), zScale(s.zScale), zOffset(s.zOffset)
    {
    }
};

// What a draw's vertices share: the matrices by columns, the channels'
// lighting, the coordinates generated and the attributes the pixels read.
struct VertexStage
{
    const Setup* setup;
    ViewportTerms viewport;
    // Whether each vertex names its matrix slot, else the slot they all take.
    bool indexed;
    uint32_t slot;
    Columns projection;
    Columns position[GX_POS_MATRIX_SLOTS], normal[GX_POS_MATRIX_SLOTS];
    bool slotReady[GX_POS_MATRIX_SLOTS] = {};
    bool channel[2];
    // Some channel worked out is lit by a light with a diffuse factor,
    // which reads the vertex's normal.
    bool normalRead = false;
    bool vertexColor[2];
    LitPart parts[2][2]; // channel, colour / alpha
    int coords[8];
    int coordCount = 0;
    int attrs[A_COUNT];
    int attrCount = 0;
    // The same attributes as runs: a channel's four, a coordinate's three.
    int runStart[10];
    uint8_t runWidth[10];
    int runCount = 0;

    explicit VertexStage(const Setup& s);
    const Columns& Position(uint32_t slot)
    {
        if (!slotReady[slot])
        {
            position[slot].Set(&setup->s->posMatrices[slot][0][0], 3, 4);
            normal[slot].Set(&setup->s->nrmMatrices[slot][0][0], 3, 4);
            slotReady[slot] = true;
        }
        return position[slot];
    }
};

VertexStage::VertexStage(const Setup& st)
    : setup(&st), viewport(*st.s), indexed(st.s->vtxDesc[GX_VA_PNMTXIDX] != GX_NONE),
      slot(st.s->currentMatrix / 3 < GX_POS_MATRIX_SLOTS ? st.s->currentMatrix / 3 : 0)
{
    const GXState& s = *st.s;
    projection.Set(&s.projection[0][0], 4, 4);
    for (int c = 0; c < 2; ++c)
    {
        // A channel past numChans is zero, as Transform leaves it; one no
        // stage reads is not lit.
        channel[c] = st.needChannel[c] && c < s.numChans;
        vertexColor[c] = s.vtxDesc[GX_VA_CLR0 + c] != GX_NONE;
        if (!channel[c])
            continue;
        for (int part = 0; part < 2; ++part)
        {
            LitPart& lit = parts[c][part];
            const GXChannelState& ch = s.channels[c + 2 * part];
            lit.enable = ch.enable;
            lit.materialFromVertex = ch.materialSource == GX_SRC_VTX;
            lit.ambientFromVertex = ch.ambientSource == GX_SRC_VTX;
            lit.diffuse = ch.diffuse;
            const GXColor m = ch.material, a = ch.ambient;
            const float mr[4] = {float(m.r), float(m.g), float(m.b), float(m.a)};
            const float ar[4] = {float(a.r), float(a.g), float(a.b), float(a.a)};
            for (int k = 0; k < 4; ++k)
                lit.material[k] = mr[k], lit.ambient[k] = ar[k] / 255.0f;
            lit.lights = 0;
            for (int i = 0; i < GX_MAX_LIGHT; ++i)
            {
                if (!(ch.lightMask & (1u << i)))
                    continue;
                const GXLightObj& light = s.lights[i];
                const float lc[4] = {float(light.color.r), float(light.color.g), float(light.color.b),
                                     float(light.color.a)};
                for (int k = 0; k < 3; ++k)
                    lit.lightPosition[lit.lights][k] = light.position[k];
                for (int k = 0; k < 4; ++k)
                    lit.lightColor[lit.lights][k] = lc[k] / 255.0f;
                ++lit.lights;
            }
        }
        for (const LitPart& lit : parts[c])
            normalRead = normalRead || (lit.enable && lit.lights > 0 && lit.diffuse != GX_DF_NONE);
    }
    for (int i = 0; i < 8; ++i)
        if (st.needTex[i])
            coords[coordCount++] = i;
    // The channels' components, then the coordinates', in order.
    const auto run = [this](int start, int width)
    {
        runStart[runCount] = start, runWidth[runCount++] = static_cast<uint8_t>(width);
        for (int k = 0; k < width; ++k)
            attrs[attrCount++] = start + k;
    };
    ForEachReadRun(st, run);
}

// LightChannel with the draw's part of the work done: the same operations
// on the same values. First and Last: the part's components (the colour's
// 0..2 or the alpha's 3), fixed so that the loops over them are unrolled.
template <int First, int Last>
void LightPart(const LitPart& lit, const float viewPos[3], const float normal[3], const float vtx[4], float out[4])
{
    const float* mat = lit.materialFromVertex ? vtx : lit.material;
    if (!lit.enable)
    {
        for (int k = First; k < Last; ++k)
            out[k] = mat[k];
        return;
    }
    float sum[4];
    for (int k = First; k < Last; ++k)
        sum[k] = lit.ambientFromVertex ? vtx[k] / 255.0f : lit.ambient[k];
    for (int i = 0; i < lit.lights; ++i)
    {
        const float* position = lit.lightPosition[i];
        float l[3] = {position[0] - viewPos[0], position[1] - viewPos[1], position[2] - viewPos[2]};
        const float d = DiffuseOf(lit.diffuse, normal, l);
        for (int k = First; k < Last; ++k)
            sum[k] += lit.lightColor[i][k] * d;
    }
    for (int k = First; k < Last; ++k)
        out[k] = mat[k] * Clamp01(sum[k]);
}

// Every attribute zero, in wide stores.
void ZeroAttributes(float (&a)[A_COUNT])
{
#if defined(__SSE2__)
    static_assert(A_COUNT == 33);
    // Eight stores as written: the compiler, seeing zeros, would make them
    // a string store, whose start costs more than the stores.
    __m128 zero = _mm_setzero_ps();
    __asm__("" : "+x"(zero));
    for (int i = 0; i < 32; i += 4)
        _mm_storeu_ps(a + i, zero);
    a[32] = 0.0f;
#else
    std::fill(a, a + A_COUNT, 0.0f);
#endif
}

// A vertex's place in the eye's space and its normal there, which its
// channels are lit from.
struct EyeSpace
{
    float view[4], normal[4];
    uint32_t slot; // the vertex's matrices
};

// Transform with the draw's part of the work done (VertexStage): where the
// vertex lies (TransformPlace), then what the pixels read of it
// (TransformAttributes), which a draw works out only for the vertices of
// triangles that clipping keeps something of.
void TransformPlace(VertexStage& stage, const GXVertexRecord& v, Vtx& out, EyeSpace& eye)
{
    uint32_t slot = stage.slot;
    if (stage.indexed)
    {
        slot = v.matrixIndex / 3u;
        if (slot >= GX_POS_MATRIX_SLOTS)
            slot = 0;
    }
    float* view = eye.view;
    eye.slot = slot;
    stage.Position(slot).Apply(v.position[0], v.position[1], v.position[2], true, view);
    stage.projection.Apply(view[0], view[1], view[2], true, out.clip);
}

// The normal is turned and scaled only where a light's diffuse factor
// reads it (VertexStage::normalRead).
void TransformAttributes(const VertexStage& stage, const GXVertexRecord& v, EyeSpace& eye, Vtx& out)
{
    const GXState& s = *stage.setup->s;
    const float* view = eye.view;
    float* normal = eye.normal;
    if (stage.normalRead)
    {
        stage.normal[eye.slot].Apply(v.normal[0], v.normal[1], v.normal[2], false, normal);
        const float len = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
        if (len > 0)
            for (int r = 0; r < 3; ++r)
                normal[r] /= len;
    }
    ZeroAttributes(out.a);
    for (int c = 0; c < 2; ++c)
    {
        if (!stage.channel[c])
            continue;
        float vtx[4];
        Unpack(stage.vertexColor[c] ? v.color[c] : 0xFFFFFFFF, vtx);
        LightPart<0, 3>(stage.parts[c][0], view, normal, vtx, out.a + A_CLR0 + 4 * c);
        LightPart<3, 4>(stage.parts[c][1], view, normal, vtx, out.a + A_CLR0 + 4 * c);
    }
    for (int n = 0; n < stage.coordCount; ++n)
    {
        const int i = stage.coords[n];
        float* t = out.a + A_TEX + 3 * i;
        if (i < stage.setup->texGens)
            TexGen(s, s.texGens[i], v, t);
        else
            t[0] = t[1] = 0, t[2] = 1;
    }
}

// ---- Clipping ---------------------------------------------------------------------------

// Near and far planes, a guard band well outside any viewport, and w > 0.
constexpr float kGuard = 8.0f;
template <class V>
float PlaneDistance(const V& v, int plane)
{
    const float x = v.clip[0], y = v.clip[1], z = v.clip[2], w = v.clip[3];
    switch (plane)
    {
    case 0:
        return z + w;
    case 1:
        return -z;
    case 2:
        return kGuard * w - x;
    case 3:
        return kGuard * w + x;
    case 4:
        return kGuard * w - y;
    case 5:
        return kGuard * w + y;
    default:
        return w - 1e-6f;
    }
}

Vtx Lerp(const Vtx& a, const Vtx& b, float t)
{
    Vtx out;
    for (int i = 0; i < 4; ++i)
        out.clip[i] = a.clip[i] + (b.clip[i] - a.clip[i]) * t;
    for (int i = 0; i < A_COUNT; ++i)
        out.a[i] = a.a[i] + (b.a[i] - a.a[i]) * t;
    return out;
}

// A vertex's clip coordinates alone: which vertices clipping keeps and
// makes depends on them only.
struct ClipCorner
{
    float clip[4];
};

ClipCorner Lerp(const ClipCorner& a, const ClipCorner& b, float t)
{
    ClipCorner out;
    for (int i = 0; i < 4; ++i)
        out.clip[i] = a.clip[i] + (b.clip[i] - a.clip[i]) * t;
    return out;
}

// Clips a convex polygon in place (at most 3 + 7 vertices).
template <class V>
int ClipPolygonOf(V* poly, int count, bool closed)
{
    V tmp[16];
    for (int plane = 0; plane < 7 && count > 0; ++plane)
    {
        int out = 0;
        const int edges = closed ? count : count - 1;
        for (int i = 0; i < edges; ++i)
        {
            const V& a = poly[i];
            const V& b = poly[(i + 1) % count];
            const float da = PlaneDistance(a, plane), db = PlaneDistance(b, plane);
            if (da >= 0 && (closed || i == 0))
                tmp[out++] = a;
            if ((da >= 0) != (db >= 0))
                tmp[out++] = Lerp(a, b, da / (da - db));
            if (!closed && db >= 0)
                tmp[out++] = b;
        }
        if (!closed && out > 2) // a line keeps its two ends
        {
            tmp[1] = tmp[out - 1];
            out = 2;
        }
        count = out;
        std::copy(tmp, tmp + count, poly);
    }
    return count;
}

int ClipPolygon(Vtx* poly, int count, bool closed) { return ClipPolygonOf(poly, count, closed); }

// Whether clipping leaves nothing of the triangle: so where its corners all
// lie outside one plane, found from their clip coordinates alone, the
// same steps as ClipPolygon's.
bool ClippedAway(const Vtx& a, const Vtx& b, const Vtx& c)
{
    ClipCorner poly[16];
    for (int k = 0; k < 4; ++k)
        poly[0].clip[k] = a.clip[k], poly[1].clip[k] = b.clip[k], poly[2].clip[k] = c.clip[k];
    return ClipPolygonOf(poly, 3, true) < 3;
}

// The planes a vertex lies outside of, a bit each: PlaneDistance's seven
// distances at once.
unsigned OutsidePlanes(const Vtx& v)
{
#if defined(__SSE2__)
    // The seven distances as sums in two registers: w + z, 0 + -z, guard +
    // -x, guard + x, then guard + -y, guard + y, w + -1e-6 (and 0 + 0, never
    // outside). A sum is the difference or the negation PlaneDistance works
    // out but perhaps for the sign of a zero, which no compare with 0 sees.
    const __m128 c = _mm_loadu_ps(v.clip); // x y z w
    const __m128 w = _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 3, 3, 3));
    const __m128 guard = _mm_mul_ps(_mm_set1_ps(kGuard), w);
    const __m128 keep = _mm_castsi128_ps(_mm_setr_epi32(-1, 0, -1, -1));
    const __m128 lowA = _mm_and_ps(_mm_shuffle_ps(w, guard, _MM_SHUFFLE(0, 0, 0, 0)), keep); // w 0 g g
    const __m128 lowB = _mm_xor_ps(_mm_shuffle_ps(c, c, _MM_SHUFFLE(0, 0, 2, 2)), _mm_setr_ps(0.0f, -0.0f, -0.0f, 0.0f));
    const __m128 highA = _mm_and_ps(_mm_shuffle_ps(guard, w, _MM_SHUFFLE(0, 0, 0, 0)), _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0)));
    const __m128 highB = _mm_setr_ps(-v.clip[1], v.clip[1], -1e-6f, 0.0f);
    const __m128 zero = _mm_setzero_ps();
    const int low = _mm_movemask_ps(_mm_cmpge_ps(_mm_add_ps(lowA, lowB), zero));
    const int high = _mm_movemask_ps(_mm_cmpge_ps(_mm_add_ps(highA, highB), zero));
    return ~static_cast<unsigned>(low | high << 4) & 0x7Fu;
#else
    const float x = v.clip[0], y = v.clip[1], z = v.clip[2], w = v.clip[3];
    const float guard = kGuard * w;
    const auto out = [](float distance, int plane) { return static_cast<unsigned>(!(distance >= 0)) << plane; };
    return out(z + w, 0) | out(-z, 1) | out(guard - x, 2) | out(guard + x, 3) | out(guard - y, 4) | out(guard + y, 5) |
           out(w - 1e-6f, 6);
#endif
}

// With a stage, only the attributes the pixels read (the others are zero
// before and after).
void ProjectInto(const Setup& setup, const Vtx& v, const VertexStage* stage, SVtx& out)
{
    const ViewportTerms view = stage ? stage->viewport : ViewportTerms(*setup.s);
    const double invW = 1.0 / v.clip[3];
    out.x = view.left + view.halfWidth * (1.0 + v.clip[0] * invW);
    out.y = view.top + view.halfHeight * (1.0 - v.clip[1] * invW);
    const double zraw = 1.0 + v.clip[2] * invW;
    const double zn = zraw > 0 ? std::min(zraw, 1.0) : 0.0;
    out.z = (view.zNear + zn * view.zRange) * view.zScale + view.zOffset;
    out.invW = invW;
    if (stage)
    {
        ZeroAttributes(out.a);
#if defined(__SSE2__)
        // A run's attributes at once: each widened, multiplied and rounded
        // back as one at a time (the fourth float read of a run of three
        // is the next attribute, or the depth, and is not written).
        static_assert(A_TEX + 3 * 7 + 4 <= A_COUNT);
        const __m128d w2 = _mm_set1_pd(invW);
        for (int n = 0; n < stage->runCount; ++n)
        {
            const int at = stage->runStart[n];
            const __m128 f = _mm_loadu_ps(v.a + at);
            const __m128 lo = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtps_pd(f), w2));
            const __m128 hi = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(f, f)), w2));
            float* o = out.a + at;
            _mm_storel_pi(reinterpret_cast<__m64*>(o), lo);
            if (stage->runWidth[n] == 4)
                _mm_storel_pi(reinterpret_cast<__m64*>(o + 2), hi);
            else
                _mm_store_ss(o + 2, hi);
        }
#else
        for (int n = 0; n < stage->attrCount; ++n)
        {
            const int i = stage->attrs[n];
            out.a[i] = static_cast<float>(v.a[i] * invW);
        }
#endif
    }
    else
        for (int i = 0; i < A_COUNT; ++i)
            out.a[i] = static_cast<float>(v.a[i] * invW);
    out.a[A_ZN] = static_cast<float>(zn * invW);
}

SVtx Project(const Setup& setup, const Vtx& v, const VertexStage* stage = nullptr)
{
    SVtx out;
    ProjectInto(setup, v, stage, out);
    return out;
}

// ---- Pixels -----------------------------------------------------------------------------

struct Plane
{
    double a = 0, b = 0, c = 0;
    double At(double x, double y) const { return a * x + b * y + c; }
};

// A plane along one row: b * y worked out once, and each x evaluated to the
// same double as Plane::At.
struct RowPlane
{
    double a = 0, by = 0, c = 0;
    RowPlane() = default;
    RowPlane(const Plane& p, double y) : a(p.a), by(p.b * y), c(p.c) {}
    double At(double x) const { return a * x + by + c; }
};

// Row y's span of a triangle, from and to exclusive.
struct RowSpan
{
    int y, from, to;
};

// The low n bits set (none for n <= 0, all 64 from 64 on): a masked step's
// lanes below n.
constexpr uint64_t LowBits(int n)
{
    return n <= 0 ? 0 : n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
}

// GXHostSetWideSpanLoops.
std::atomic<bool> g_wideSpanLoops{true};

#if defined(__SSE2__)
// RoundInto(v, 0, hi) in both lanes (NaN gives 0: max returns its second
// operand when either is NaN), as two ints in the low lanes.
[[gnu::always_inline]] inline __m128i RoundInto2(__m128d v, __m128d hi)
{
    v = _mm_min_pd(_mm_max_pd(v, _mm_setzero_pd()), hi);
    return _mm_cvttpd_epi32(_mm_add_pd(v, _mm_set1_pd(0.5)));
}

// a * px + by + c in both lanes, in RowPlane::At's order.
[[gnu::always_inline]] inline __m128d At2(const RowPlane& p, __m128d px)
{
    return _mm_add_pd(_mm_add_pd(_mm_mul_pd(_mm_set1_pd(p.a), px), _mm_set1_pd(p.by)), _mm_set1_pd(p.c));
}
#endif

// GXHostSetFootprintRuns.
std::atomic<bool> g_footprintRuns{true};

bool EightColumnSteps();

#if defined(__SSE2__)
// RowDepths' pixels x0..x1 (at least eight) eight a step in AVX2's double
// lanes, each the same steps as RowDepths' (a x px + by + c, times the
// largest depth, clamped, rounded half up), the last one to seven through a
// step over the last eight (each pixel's depth its own, written twice
// alike). The caller asks the processor.
[[gnu::target("avx2")]] void RowDepthsEight(const RowPlane& z, int x0, int x1, uint32_t* out)
{
    const __m256d a = _mm256_set1_pd(z.a), by = _mm256_set1_pd(z.by), c = _mm256_set1_pd(z.c);
    const __m256d top = _mm256_set1_pd(kMaxDepth), half = _mm256_set1_pd(0.5), zero = _mm256_setzero_pd();
    const __m256d eight = _mm256_set1_pd(8.0);
    __m256d p0 = _mm256_set_pd(x0 + 3.5, x0 + 2.5, x0 + 1.5, x0 + 0.5);
    __m256d p1 = _mm256_add_pd(p0, _mm256_set1_pd(4.0));
    const auto four = [&](__m256d p) __attribute__((always_inline, target("avx2")))
    {
        const __m256d v = _mm256_mul_pd(_mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(a, p), by), c), top);
        return _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_min_pd(_mm256_max_pd(v, zero), top), half));
    };
    int x = x0;
    for (; x + 8 <= x1; x += 8, p0 = _mm256_add_pd(p0, eight), p1 = _mm256_add_pd(p1, eight))
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + (x - x0)), _mm256_set_m128i(four(p1), four(p0)));
    if (x < x1)
    {
        x = x1 - 8;
        p0 = _mm256_set_pd(x + 3.5, x + 2.5, x + 1.5, x + 0.5);
        p1 = _mm256_add_pd(p0, _mm256_set1_pd(4.0));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + (x - x0)), _mm256_set_m128i(four(p1), four(p0)));
    }
}
#endif

// Pixels x0..x1's depths along a row (at most a row of the frame buffer),
// each what the pixel loops work out; two or eight a step where the
// processor has the lanes.
void RowDepths(const RowPlane& z, int x0, int x1, uint32_t* out)
{
    int x = x0;
#if defined(__SSE2__)
    const int wideEnd = g_wideSpanLoops.load(std::memory_order_relaxed) ? x1 : x0;
    if (wideEnd == x1 && x1 - x0 >= 8 && EightColumnSteps())
    {
        RowDepthsEight(z, x0, x1, out);
        return;
    }
    const __m128d hi = _mm_set1_pd(kMaxDepth), scale = _mm_set1_pd(kMaxDepth), two = _mm_set1_pd(2.0);
    __m128d px = _mm_set_pd(x + 1.5, x + 0.5);
    // A copy in registers: the stores could be to the plane as far as the
    // compiler knows.
    const RowPlane plane = z;
    for (; x + 1 < wideEnd; x += 2, px = _mm_add_pd(px, two))
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + (x - x0)), RoundInto2(_mm_mul_pd(At2(plane, px), scale), hi));
#endif
    for (; x < x1; ++x)
        out[x - x0] = static_cast<uint32_t>(RoundInto(z.At(x + 0.5) * kMaxDepth, 0, kMaxDepth));
}

struct TriPlanes
{
    Plane z, invW, attr[A_COUNT];
};

int KonstColor(const GXState& s, uint8_t sel, int k)
{
    if (sel <= 7)
        return (8 - sel) * 32 - (sel == 0 ? 1 : 0);
    if (sel >= 0x0C && sel <= 0x0F)
    {
        const GXColor c = s.kColors[sel - 0x0C];
        const int v[4] = {c.r, c.g, c.b, c.a};
        return v[k];
    }
    if (sel >= 0x10 && sel <= 0x1F)
    {
        const GXColor c = s.kColors[(sel - 0x10) & 3];
        const int v[4] = {c.r, c.g, c.b, c.a};
        return v[(sel - 0x10) >> 2];
    }
    return 255;
}

// a toward b by c, all in 0..255, as a stage mixes its first three inputs.
[[gnu::always_inline]] inline int TevLerp(int a, int b, int c)
{
    const int cc = c + (c >> 7);
    return (a * (256 - cc) + b * cc + 128) >> 8;
}

[[gnu::always_inline]] inline int TevOp(int a, int b, int c, int d, uint8_t op, uint8_t bias, uint8_t scale,
                                        bool clamp)
{
    a = Clamp(a, 0, 255), b = Clamp(b, 0, 255), c = Clamp(c, 0, 255);
    const int lerp = TevLerp(a, b, c);
    int v = op == GX_TEV_SUB ? d - lerp : d + lerp;
    v += bias == GX_TB_ADDHALF ? 128 : bias == GX_TB_SUBHALF ? -128 : 0;
    switch (scale)
    {
    case GX_CS_SCALE_2:
        v *= 2;
        break;
    case GX_CS_SCALE_4:
        v *= 4;
        break;
    case GX_CS_DIVIDE_2:
        v /= 2;
        break;
    default:
        break;
    }
    return clamp ? Clamp(v, 0, 255) : Clamp(v, -1024, 1023);
}

bool IsComparison(uint8_t op) { return op >= GX_TEV_COMP_R8_GT; }

// A comparison whose verdict reads more than the channel it writes (R8,
// GR16, BGR24).
bool ComparesAcross(uint8_t op) { return IsComparison(op) && (op & ~1) != GX_TEV_COMP_RGB8_GT; }

// The value R8, GR16 or BGR24 compare, from channels already in 0..255.
int ComparedValue(const int c[3], uint8_t op)
{
    switch (op & ~1)
    {
    case GX_TEV_COMP_R8_GT:
        return c[0];
    case GX_TEV_COMP_GR16_GT:
        return c[1] << 8 | c[0];
    default:
        return c[2] << 16 | c[1] << 8 | c[0];
    }
}

bool ComparisonHolds(int a, int b, uint8_t op) { return (op & 1) ? a == b : a > b; }

int ComparisonResult(bool holds, int c, int d, bool clamp)
{
    const int v = d + (holds ? Clamp(c, 0, 255) : 0);
    return clamp ? Clamp(v, 0, 255) : Clamp(v, -1024, 1023);
}

RGBA Swap(const RGBA& in, const uint8_t table[4])
{
    return RGBA{{in.c[table[0] & 3], in.c[table[1] & 3], in.c[table[2] & 3], in.c[table[3] & 3]}};
}

#if defined(__SSE2__)
// Tev's stages with a stage's three colour channels and its alpha side by
// side in the low four 16-bit lanes (every value lies in -1024..1023, every
// sum on the way within 16 bits), the lerp's products summed in 32: what
// Tev gives, for stages that compare nothing.
RGBA TevLanes(const Setup& setup, const RGBA ras[2], const Texel* tex, const int* bumps)
{
    const GXState& s = *setup.s;
    const auto lanes = [](int r, int g, int b, int a) {
        return _mm_setr_epi16(static_cast<int16_t>(r), static_cast<int16_t>(g), static_cast<int16_t>(b),
                              static_cast<int16_t>(a), 0, 0, 0, 0);
    };
    __m128i bank[SLOT_COUNT];
    for (int r = 0; r < 4; ++r)
        bank[r] = setup.tevRegisterLanes[r];
    bank[SLOT_ONE] = lanes(255, 255, 255, 255);
    bank[SLOT_HALF] = lanes(128, 128, 128, 128);
    bank[SLOT_ZERO] = _mm_setzero_si128();
    const __m128i rgb = lanes(-1, -1, -1, 0), alphaLane = lanes(0, 0, 0, -1);
    const __m128i zero = _mm_setzero_si128(), top = lanes(255, 255, 255, 255), full = lanes(256, 256, 256, 256);
    const __m128i one = _mm_set1_epi16(1), half = _mm_set1_epi32(128);
    for (int i = 0; i < setup.stages; ++i)
    {
        const GXTevStageState& st = s.tev[i];
        const Setup::TevLaneSettings& settings = setup.tevLanes[i];
        bank[SLOT_RAS] = zero;
        if (setup.rasChannel[i] >= 0)
        {
            const int* c = ras[setup.rasChannel[i]].c;
            if (settings.rasInOrder)
                bank[SLOT_RAS] = lanes(c[0], c[1], c[2], c[3]);
            else
            {
                const uint8_t* swap = s.swapTables[st.rasSwap & 3];
                bank[SLOT_RAS] = lanes(c[swap[0] & 3], c[swap[1] & 3], c[swap[2] & 3], c[swap[3] & 3]);
            }
        }
        else if (setup.bump[i] && bumps)
            bank[SLOT_RAS] = lanes(bumps[i], bumps[i], bumps[i], bumps[i]);
        bank[SLOT_TEX] = top;
        if (st.map < GX_MAX_TEXMAP)
        {
            const Texel t = tex[i];
            if (settings.texInOrder)
                bank[SLOT_TEX] = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(t)), zero);
            else
            {
                const uint8_t* swap = s.swapTables[st.texSwap & 3];
                bank[SLOT_TEX] = lanes(Channel(t, swap[0] & 3), Channel(t, swap[1] & 3), Channel(t, swap[2] & 3),
                                       Channel(t, swap[3] & 3));
            }
        }
        bank[SLOT_KONST] = settings.konst;
        // Each input: the colour's slot (or its alpha in every channel) in
        // lanes 0..2, the alpha's slot in lane 3.
        __m128i in[4];
        for (int j = 0; j < 4; ++j)
        {
            const TevInput c = setup.colorIn[i][j];
            const __m128i colour = c.alpha ? _mm_shufflelo_epi16(bank[c.slot], 0xFF) : bank[c.slot];
            in[j] = _mm_or_si128(_mm_and_si128(colour, rgb), _mm_and_si128(bank[setup.alphaIn[i][j]], alphaLane));
        }
        const __m128i a = _mm_min_epi16(_mm_max_epi16(in[0], zero), top);
        const __m128i b = _mm_min_epi16(_mm_max_epi16(in[1], zero), top);
        __m128i c = _mm_min_epi16(_mm_max_epi16(in[2], zero), top);
        c = _mm_add_epi16(c, _mm_srli_epi16(c, 7));
        // a x (256 - c) + b x c, each channel's pair summed in 32 bits.
        const __m128i sums = _mm_madd_epi16(_mm_unpacklo_epi16(a, b), _mm_unpacklo_epi16(_mm_sub_epi16(full, c), c));
        const __m128i lerp32 = _mm_srai_epi32(_mm_add_epi32(sums, half), 8);
        const __m128i lerp = _mm_packs_epi32(lerp32, lerp32);
        const __m128i negate = settings.negate;
        __m128i v = _mm_add_epi16(in[3], _mm_sub_epi16(_mm_xor_si128(lerp, negate), negate));
        v = _mm_mullo_epi16(_mm_add_epi16(v, settings.bias), settings.times);
        // Halving rounds toward zero, as the division does.
        const __m128i halved = _mm_srai_epi16(_mm_add_epi16(v, _mm_and_si128(_mm_srli_epi16(v, 15), one)), 1);
        v = _mm_or_si128(_mm_and_si128(settings.halve, halved), _mm_andnot_si128(settings.halve, v));
        v = _mm_min_epi16(_mm_max_epi16(v, settings.low), settings.high);
        __m128i& colourOut = bank[st.colorOut & 3];
        colourOut = _mm_or_si128(_mm_and_si128(v, rgb), _mm_andnot_si128(rgb, colourOut));
        __m128i& alphaOut = bank[st.alphaOut & 3];
        alphaOut = _mm_or_si128(_mm_and_si128(v, alphaLane), _mm_andnot_si128(alphaLane, alphaOut));
    }
    const __m128i out = _mm_min_epi16(_mm_max_epi16(bank[0], zero), top);
    return RGBA{{_mm_extract_epi16(out, 0), _mm_extract_epi16(out, 1), _mm_extract_epi16(out, 2),
                 _mm_extract_epi16(out, 3)}};
}
#endif

// One pixel through the stages; ras[c] the channel colours, tex[m] the
// sampled maps (already looked up), bumps the stages' bump alphas (null:
// none), returns the last stage's output.
RGBA Tev(const Setup& setup, const RGBA ras[2], const Texel* tex, const int* bumps = nullptr)
{
    const GXState& s = *setup.s;
#if defined(__SSE2__)
    if (setup.tevInLanes && g_wideSpanLoops.load(std::memory_order_relaxed))
        return TevLanes(setup, ras, tex, bumps);
#endif
    RGBA bank[SLOT_COUNT];
    std::memcpy(bank, setup.registers, sizeof setup.registers);
    bank[SLOT_ONE] = RGBA{{255, 255, 255, 255}};
    bank[SLOT_HALF] = RGBA{{128, 128, 128, 128}};
    bank[SLOT_ZERO] = RGBA{{0, 0, 0, 0}};
    for (int i = 0; i < setup.stages; ++i)
    {
        const GXTevStageState& st = s.tev[i];
        bank[SLOT_RAS] = RGBA{{0, 0, 0, 0}};
        if (setup.rasChannel[i] >= 0)
            bank[SLOT_RAS] = Swap(ras[setup.rasChannel[i]], s.swapTables[st.rasSwap & 3]);
        else if (setup.bump[i] && bumps)
            bank[SLOT_RAS] = RGBA{{bumps[i], bumps[i], bumps[i], bumps[i]}};
        bank[SLOT_TEX] = RGBA{{255, 255, 255, 255}};
        if (st.map < GX_MAX_TEXMAP)
            bank[SLOT_TEX] = Swap(Unpack(tex[i]), s.swapTables[st.texSwap & 3]);
        std::memcpy(bank[SLOT_KONST].c, setup.konst[i], sizeof bank[SLOT_KONST].c);
        const TevInput* in = setup.colorIn[i];
        int color[3];
        auto arg = [&](int j, int k) { return bank[in[j].slot].c[in[j].alpha ? 3 : k]; };
        if (!IsComparison(st.colorOp))
            for (int k = 0; k < 3; ++k)
                color[k] = TevOp(arg(0, k), arg(1, k), arg(2, k), arg(3, k), st.colorOp, st.colorBias, st.colorScale,
                                 st.colorClamp);
        else
        {
            int a[3], b[3];
            for (int k = 0; k < 3; ++k)
                a[k] = Clamp(arg(0, k), 0, 255), b[k] = Clamp(arg(1, k), 0, 255);
            const bool across = ComparesAcross(st.colorOp);
            const bool all = across && ComparisonHolds(ComparedValue(a, st.colorOp), ComparedValue(b, st.colorOp),
                                                       st.colorOp);
            for (int k = 0; k < 3; ++k)
                color[k] = ComparisonResult(across ? all : ComparisonHolds(a[k], b[k], st.colorOp), arg(2, k),
                                            arg(3, k), st.colorClamp);
        }
        const uint8_t* alphaIn = setup.alphaIn[i];
        int alpha;
        if (!IsComparison(st.alphaOp))
            alpha = TevOp(bank[alphaIn[0]].c[3], bank[alphaIn[1]].c[3], bank[alphaIn[2]].c[3], bank[alphaIn[3]].c[3],
                          st.alphaOp, st.alphaBias, st.alphaScale, st.alphaClamp);
        else
        {
            bool holds;
            if (!ComparesAcross(st.alphaOp))
                holds = ComparisonHolds(Clamp(bank[alphaIn[0]].c[3], 0, 255), Clamp(bank[alphaIn[1]].c[3], 0, 255),
                                        st.alphaOp);
            else
            {
                int a[3], b[3];
                for (int k = 0; k < 3; ++k)
                    a[k] = Clamp(bank[alphaIn[0]].c[k], 0, 255), b[k] = Clamp(bank[alphaIn[1]].c[k], 0, 255);
                holds = ComparisonHolds(ComparedValue(a, st.alphaOp), ComparedValue(b, st.alphaOp), st.alphaOp);
            }
            alpha = ComparisonResult(holds, bank[alphaIn[2]].c[3], bank[alphaIn[3]].c[3], st.alphaClamp);
        }
        int* out = bank[st.colorOut & 3].c;
        out[0] = color[0], out[1] = color[1], out[2] = color[2];
        bank[st.alphaOut & 3].c[3] = alpha;
    }
    const int* prev = bank[0].c;
    return RGBA{{Clamp(prev[0], 0, 255), Clamp(prev[1], 0, 255), Clamp(prev[2], 0, 255), Clamp(prev[3], 0, 255)}};
}

// A blend factor as base + other x the channel on the other side (the
// destination's for a source factor and the reverse) + alpha x the source
// alpha: worked out once a draw, no choice per pixel. Unsigned: a negative
// part wraps and the sum lands in 0..255 all the same.
struct BlendFactor
{
    uint32_t base = 0, other = 0, alpha = 0;
    uint32_t Of(uint32_t otherChannel, uint32_t sourceAlpha) const
    {
        return base + other * otherChannel + alpha * sourceAlpha;
    }
};

BlendFactor MakeBlendFactor(uint8_t factor)
{
    constexpr int dstAlpha = 255; // no destination alpha in RGB8
    switch (factor)
    {
    case 0:
        return {0, 0, 0};
    case 1:
        return {255, 0, 0};
    case 2:
        return {0, 1, 0};
    case 3:
        return {255, ~0u, 0};
    case 4:
        return {0, 0, 1};
    case 5:
        return {255, 0, ~0u};
    case 6:
        return {dstAlpha, 0, 0};
    default:
        return {255 - dstAlpha, 0, 0};
    }
}

// Blending as a draw sets it, held by value: writes through a byte pointer
// would otherwise make every pixel read the state again.
struct BlendState
{
    uint8_t mode, logicOp;
    BlendFactor source, destination;
    // Whether an opaque source (alpha 255) blends to itself and a clear one
    // (alpha 0) to the destination, exactly: the common case skips the sum.
    bool opaqueIsSource = false, clearIsDestination = false;
    // Neither factor reads a colour: both are worked out once a pixel, not
    // once a channel.
    bool alphaFactors = false;
};

BlendState MakeBlendState(uint8_t mode, uint8_t logicOp, uint8_t source, uint8_t destination)
{
    BlendState blend{mode, logicOp, MakeBlendFactor(source), MakeBlendFactor(destination)};
    const BlendFactor& s = blend.source;
    const BlendFactor& d = blend.destination;
    blend.opaqueIsSource = s.other == 0 && d.other == 0 && s.Of(0, 255) == 255 && d.Of(0, 255) == 0;
    blend.clearIsDestination = s.other == 0 && d.other == 0 && s.Of(0, 0) == 0 && d.Of(0, 0) == 255;
    blend.alphaFactors = s.other == 0 && d.other == 0;
    return blend;
}

int Logic(uint8_t op, int s, int d)
{
    switch (op)
    {
    case 0:
        return 0;
    case 1:
        return s & d;
    case 2:
        return s & ~d;
    case 3:
        return s;
    case 4:
        return ~s & d;
    case 5:
        return d;
    case 6:
        return s ^ d;
    case 7:
        return s | d;
    case 8:
        return ~(s | d);
    case 9:
        return ~(s ^ d);
    case 10:
        return ~d;
    case 11:
        return s | ~d;
    case 12:
        return ~s;
    case 13:
        return ~s | d;
    case 14:
        return ~(s & d);
    default:
        return 255;
    }
}

float FogAmount(const GXState& s, double zn)
{
    if (s.fogType == GX_FOG_NONE || s.fogEndZ == s.fogStartZ)
        return 0.0f;
    const double n = s.fogNearZ, f = s.fogFarZ;
    // Eye depth back from the window depth, by the fog's own near and far.
    double ze = n;
    if (f > n && n >= 0)
        ze = n * f / (f - zn * (f - n));
    const double t = (ze - s.fogStartZ) / (s.fogEndZ - s.fogStartZ);
    double amount;
    switch (s.fogType)
    {
    case GX_FOG_PERSP_EXP:
        amount = 1.0 - std::exp2(-8.0 * Max(t, 0.0));
        break;
    case GX_FOG_PERSP_EXP2:
        amount = 1.0 - std::exp2(-8.0 * Max(t, 0.0) * Max(t, 0.0));
        break;
    case GX_FOG_PERSP_REVEXP:
        amount = std::exp2(-8.0 * Max(1.0 - t, 0.0));
        break;
    case GX_FOG_PERSP_REVEXP2:
        amount = std::exp2(-8.0 * Max(1.0 - t, 0.0) * Max(1.0 - t, 0.0));
        break;
    default:
        amount = t;
        break;
    }
    return Clamp01(static_cast<float>(amount));
}

struct PixelCounts
{
    uint32_t rasterised = 0, passedTop = 0, reached = 0;
    ~PixelCounts()
    {
        g_rasterised.fetch_add(rasterised, std::memory_order_relaxed);
        g_passedTop.fetch_add(passedTop, std::memory_order_relaxed);
        g_reachedColor.fetch_add(reached, std::memory_order_relaxed);
    }
};

float Lod(const TriPlanes& p, int coord, double px, double py, const TexUnit& unit)
{
    const Plane& ps = p.attr[A_TEX + 3 * coord];
    const Plane& pt = p.attr[A_TEX + 3 * coord + 1];
    const Plane& pq = p.attr[A_TEX + 3 * coord + 2];
    const double s = ps.At(px, py), t = pt.At(px, py), q = pq.At(px, py);
    if (q == 0)
        return 0;
    const double q2 = q * q;
    const double w = unit.levels[0].width, h = unit.levels[0].height;
    const double dudx = (ps.a * q - s * pq.a) / q2 * w, dvdx = (pt.a * q - t * pq.a) / q2 * h;
    const double dudy = (ps.b * q - s * pq.b) / q2 * w, dvdy = (pt.b * q - t * pq.b) / q2 * h;
    const double rho = Max(dudx * dudx + dvdx * dvdx, dudy * dudy + dvdy * dvdy);
    if (!(rho > 0) || !std::isfinite(rho))
        return 0;
    return static_cast<float>(0.5 * std::log2(rho));
}

bool AlphaPasses(const GXState& s, int alpha)
{
    const bool a0 = Compare(static_cast<uint32_t>(alpha), s.alphaRef0, s.alphaComp0);
    const bool a1 = Compare(static_cast<uint32_t>(alpha), s.alphaRef1, s.alphaComp1);
    switch (s.alphaOp)
    {
    case GX_AOP_OR:
        return a0 || a1;
    case GX_AOP_XOR:
        return a0 != a1;
    case GX_AOP_XNOR:
        return a0 == a1;
    default:
        return a0 && a1;
    }
}

// What a triangle's pixels share, worked out once for it.
struct TriShade
{
    TriPlanes planes;
    // Nothing varies across the triangle but depth: one colour and one
    // alpha verdict for every pixel.
    bool flat = false;
    RGBA flatColor{};
    bool flatPass = false;
    // A stage's level of detail, when its coordinates are affine.
    bool lodFixed[GX_MAX_TEVSTAGE] = {};
    float lod[GX_MAX_TEVSTAGE] = {};
    // What every pixel would work out alike (a constant plane evaluates to
    // its constant exactly): w, a stage's 1 / q, the channel colours.
    bool wFixed = false;
    double w = 0.0;
    bool invQFixed[GX_MAX_TEVSTAGE] = {};
    double invQ[GX_MAX_TEVSTAGE] = {};
    bool rasFixed = false;
    RGBA ras[2]{};
    // The tables of the draw's channel texel stage for this triangle's
    // channel colours, or null.
    const TexelTables* channelTexelTables = nullptr;
    // The draw's texel stage reads one alpha byte from every texel of a map
    // too large to be looked over when the draw was set up (found for a
    // triangle that reads much of it): its alpha, as TexelStage's.
    bool texelAlphaFixed = false;
    uint8_t texelAlpha = 0;
    // Whether the channel stage's pixels are an alpha ramp (AlphaRampOf),
    // and the colour they blend.
    bool alphaRamp = false;
    Texel alphaRampColour = 0;
    // A flat colour blended: the result for each destination value, built
    // once a span is long enough to pay for it.
    BlendState blend{};
    mutable bool blendTableBuilt = false, blendKeeps = false;
    mutable uint8_t blendTable[256][3];
};

bool Constant(const Plane& p) { return p.a == 0 && p.b == 0; }

// Coefficients small enough that the plane stays finite over the guard band.
bool Tame(const Plane& p)
{
    constexpr double kLimit = 1.0e290;
    return std::abs(p.a) < kLimit && std::abs(p.b) < kLimit && std::abs(p.c) < kLimit;
}

// Rasterised channel colours and the stages' output at one pixel; w is the
// pixel's w.
// The stages are a function of their inputs alone: a pixel that reads the
// colours and texels its neighbour read (flat areas, magnified texels) takes
// the neighbour's result.
struct TevMemo
{
    bool valid = false;
    uint64_t ras = 0;
    Texel tex[GX_MAX_TEVSTAGE];
    int bumps[GX_MAX_TEVSTAGE];
    RGBA out;
};

// Tev's output for these inputs (bumps null: none), the memo's when the
// pixel before read the same.
RGBA MemoisedTev(const Setup& setup, const RGBA ras[2], const Texel* tex, const int* bumps, TevMemo& memo)
{
    const GXState& s = *setup.s;
    // Channels no stage reads stay zero.
    const uint64_t rasKey = static_cast<uint64_t>(Pack(ras[0].c[0], ras[0].c[1], ras[0].c[2], ras[0].c[3])) |
                            static_cast<uint64_t>(Pack(ras[1].c[0], ras[1].c[1], ras[1].c[2], ras[1].c[3])) << 32;
    bool same = memo.valid && rasKey == memo.ras;
    for (int i = 0; i < setup.stages && same; ++i)
        same = (s.tev[i].map >= GX_MAX_TEXMAP || tex[i] == memo.tex[i]) && (!bumps || bumps[i] == memo.bumps[i]);
    if (same)
        return memo.out;
    memo.valid = true;
    memo.ras = rasKey;
    for (int i = 0; i < setup.stages; ++i)
    {
        if (s.tev[i].map < GX_MAX_TEXMAP)
            memo.tex[i] = tex[i];
        if (bumps)
            memo.bumps[i] = bumps[i];
    }
    memo.out = Tev(setup, ras, tex, bumps);
    return memo.out;
}


// A map as a span's pixels read it, looked up once a span: where the level
// of detail changes nothing (one level, one filter either way), its first
// level's decoded texels, size and wraps; texels null: each sample goes
// through Sample.
struct HoistedMap
{
    const GXColor* texels = nullptr;
    int w = 0, h = 0;
    uint8_t wrapS = GX_CLAMP, wrapT = GX_CLAMP;
    bool linear = false;
};

struct HoistedMaps
{
    HoistedMap map[GX_MAX_TEXMAP];
};

// The maps the draw's stages and indirect stages read, for a span of n
// pixels.
constexpr uint32_t kHoistedFetchWeight = 16;
// A pixel of stages with indirect offsets costs about ten times as much a
// pixel at a time (its maps not decoded) as eight a step: a fetch there
// weighs four times as much.
constexpr uint32_t kHoistedIndirectFetchWeight = 64;
void HoistMaps(const Setup& setup, uint32_t n, HoistedMaps& out)
{
    const GXState& s = *setup.s;
    const uint32_t weight = setup.indirect ? kHoistedIndirectFetchWeight : kHoistedFetchWeight;
    uint32_t reads[GX_MAX_TEXMAP] = {};
    for (int i = 0; i < setup.stages; ++i)
        if (s.tev[i].map < GX_MAX_TEXMAP)
            ++reads[s.tev[i].map];
    if (setup.indirect)
        for (int k = 0; k < Min<int>(s.numIndStages, GX_MAX_INDTEXSTAGE); ++k)
            if (s.indStages[k].map < GX_MAX_TEXMAP && s.indStages[k].coord < 8)
                ++reads[s.indStages[k].map];
    for (uint32_t m = 0; m < GX_MAX_TEXMAP; ++m)
    {
        HoistedMap& map = out.map[m];
        map = HoistedMap();
        const TexUnit& unit = setup.tex[m];
        if (reads[m] == 0 || !unit.valid || unit.lodMatters)
            continue;
        // Magnified or minified, level 0 with the same filter (Sample).
        map.linear = unit.magFilter != GX_NEAR;
        // A texel fetched alone here costs about what sixteen decoded whole
        // do, and the span's pixels then go one at a time: decoded sooner.
        map.texels = DecodedTexelsOf(unit, 0, n * reads[m] * (map.linear ? 4 : 1) * weight);
        map.w = static_cast<int>(unit.levels[0].width), map.h = static_cast<int>(unit.levels[0].height);
        map.wrapS = unit.wrapS, map.wrapT = unit.wrapT;
    }
}

#if defined(__SSE2__)
// BilinearWeighed in lanes, to the same bytes: each row's pair of texels
// weighed in 32 bits, then the two rows' sums (below 2^16) weighed by their
// 16-bit halves' full products.
[[gnu::always_inline]] inline Texel BilinearLanes(Texel t0, Texel t1, Texel t2, Texel t3, int wu, int wv)
{
    const __m128i zero = _mm_setzero_si128();
    const auto widen = [zero](Texel t) { return _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(t)), zero); };
    const __m128i across = _mm_set1_epi32(wu << 16 | (256 - wu));
    const __m128i top = _mm_madd_epi16(_mm_unpacklo_epi16(widen(t0), widen(t1)), across);
    const __m128i bottom = _mm_madd_epi16(_mm_unpacklo_epi16(widen(t2), widen(t3)), across);
    // The sums' low 16 bits, sign-extended so that packing keeps them.
    const __m128i rows = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(top, 16), 16),
                                         _mm_srai_epi32(_mm_slli_epi32(bottom, 16), 16));
    const int16_t up = static_cast<int16_t>(256 - wv), down = static_cast<int16_t>(wv);
    const __m128i down_ = _mm_setr_epi16(up, up, up, up, down, down, down, down);
    const __m128i low = _mm_mullo_epi16(rows, down_), high = _mm_mulhi_epu16(rows, down_);
    const __m128i sum = _mm_add_epi32(_mm_add_epi32(_mm_unpacklo_epi16(low, high), _mm_unpackhi_epi16(low, high)),
                                      _mm_set1_epi32(32768));
    const __m128i out = _mm_srli_epi32(sum, 16);
    return static_cast<Texel>(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(out, out), zero)));
}
#endif

// Sample(unit, u, v, lod), through the span's look-up where it has one.
[[gnu::always_inline]] inline Texel SampleSpan(const TexUnit& unit, const HoistedMap* map, float u, float v, float lod)
{
    if (!map || !map->texels)
        return Sample(unit, u, v, lod);
    const DecodedTexelAt at{map->texels, static_cast<size_t>(map->w)};
#if defined(__SSE2__)
    if (map->linear)
    {
        const Footprint fx = LinearFootprint(u, map->w, map->wrapS), fy = LinearFootprint(v, map->h, map->wrapT);
        return BilinearLanes(at(fx.a, fy.a), at(fx.b, fy.a), at(fx.a, fy.b), at(fx.b, fy.b), fx.weight, fy.weight);
    }
#endif
    return Filter(at, map->w, map->h, map->wrapS, map->wrapT, u, v, map->linear);
}

// A coordinate at a pixel, divided by its q.
void CoordAt(const TriPlanes& p, int coord, double px, double py, double& u, double& v)
{
    const double q = p.attr[A_TEX + 3 * coord + 2].At(px, py);
    const double inv = q != 0 ? 1.0 / q : 0.0;
    u = p.attr[A_TEX + 3 * coord].At(px, py) * inv;
    v = p.attr[A_TEX + 3 * coord + 1].At(px, py) * inv;
}

// Wraps a coordinate in texels as an indirect stage asks.
double WrapIndirect(double texels, uint8_t wrap)
{
    if (wrap == GX_ITW_OFF)
        return texels;
    if (wrap >= GX_ITW_0)
        return 0.0;
    const double n = static_cast<double>(256 >> (wrap - GX_ITW_256));
    return texels - n * std::floor(texels / n);
}

// The stages' texels and bump alphas at a pixel when some stage takes
// indirect offsets; the stages' output.
RGBA ShadeIndirect(const Setup& setup, const TriShade& tri, double px, double py, const RGBA ras[2], TevMemo& memo,
                   const HoistedMaps* maps)
{
    const GXState& s = *setup.s;
    const TriPlanes& p = tri.planes;
    // Each coordinate over its q worked out once: stages share them.
    double coordU[8], coordV[8];
    unsigned coordsDone = 0;
    const auto coordAt = [&](int coord, double& u, double& v)
    {
        if (!(coordsDone & (1u << coord)))
        {
            CoordAt(p, coord, px, py, coordU[coord], coordV[coord]);
            coordsDone |= 1u << coord;
        }
        u = coordU[coord], v = coordV[coord];
    };
    // Each indirect stage's texel, read once.
    Texel indirect[GX_MAX_INDTEXSTAGE] = {};
    const int indStages = Min<int>(s.numIndStages, GX_MAX_INDTEXSTAGE);
    for (int n = 0; n < indStages; ++n)
    {
        const GXIndStageState& ind = s.indStages[n];
        if (ind.map >= GX_MAX_TEXMAP || ind.coord >= 8)
            continue;
        double u, v;
        coordAt(ind.coord, u, v);
        u *= setup.indCoordScale[n][0];
        v *= setup.indCoordScale[n][1];
        indirect[n] = SampleSpan(setup.tex[ind.map], maps ? &maps->map[ind.map] : nullptr, static_cast<float>(u),
                                 static_cast<float>(v), 0.0f);
    }
    Texel tex[GX_MAX_TEVSTAGE];
    int bumps[GX_MAX_TEVSTAGE] = {};
    double previous[2] = {0.0, 0.0};
    for (int i = 0; i < setup.stages; ++i)
    {
        const GXTevStageState& st = s.tev[i];
        const int coord = st.coord < 8 ? st.coord : 0;
        const TexUnit* unit = st.map < GX_MAX_TEXMAP ? &setup.tex[st.map] : nullptr;
        // Texels of the map sampled; a stage without one keeps the coordinate as it is.
        const double w = unit && unit->valid ? unit->levels[0].width : 1.0;
        const double h = unit && unit->valid ? unit->levels[0].height : 1.0;
        double u, v;
        coordAt(coord, u, v);
        double at[2] = {u * w, v * h};
        if (!st.direct)
        {
            const Texel t = st.indStage < indStages ? indirect[st.indStage] : 0;
            static const int kOffsetMask[4] = {0xFF, 0x1F, 0x0F, 0x07};
            static const int kBumpMask[4] = {0xF8, 0xE0, 0xF0, 0xF8};
            const int format = st.indFormat & 3;
            double stu[3];
            int bump[3];
            for (int k = 0; k < 3; ++k)
            {
                const int byte = Channel(t, k);
                bump[k] = byte & kBumpMask[format];
                int offset = byte & kOffsetMask[format];
                if (st.indBias & (1 << k))
                    offset += format == GX_ITF_8 ? -128 : 1;
                stu[k] = offset;
            }
            if (st.indAlpha >= GX_ITBA_S && st.indAlpha <= GX_ITBA_U)
            {
                const int b = bump[st.indAlpha - GX_ITBA_S];
                bumps[i] = setup.bump[i] == GX_ALPHA_BUMPN ? (b * 255 + kBumpMask[format] / 2) / kBumpMask[format] : b;
            }
            double offset[2] = {0.0, 0.0};
            if (st.indMatrix >= GX_ITM_0 && st.indMatrix <= GX_ITM_2)
            {
                const GXIndMatrixState& m = s.indMatrices[st.indMatrix - GX_ITM_0];
                const double scale = setup.indMatrixScale[st.indMatrix - GX_ITM_0];
                for (int r = 0; r < 2; ++r)
                    offset[r] = (m.m[r][0] * stu[0] + m.m[r][1] * stu[1] + m.m[r][2] * stu[2]) * scale;
            }
            at[0] = WrapIndirect(at[0], st.indWrapS) + offset[0];
            at[1] = WrapIndirect(at[1], st.indWrapT) + offset[1];
            if (st.indAddPrevious)
                at[0] += previous[0], at[1] += previous[1];
        }
        previous[0] = at[0], previous[1] = at[1];
        if (!unit)
            continue;
        float lod = 0.0f;
        if (unit->valid && unit->lodMatters)
            lod = tri.lodFixed[i] ? tri.lod[i] : Lod(p, coord, px, py, *unit);
        const double* inv = setup.stageInvSize[i];
        tex[i] = SampleSpan(*unit, maps ? &maps->map[st.map] : nullptr,
                            static_cast<float>(inv[0] != 0 ? at[0] * inv[0] : at[0] / w),
                            static_cast<float>(inv[1] != 0 ? at[1] * inv[1] : at[1] / h), lod);
    }
    return MemoisedTev(setup, ras, tex, bumps, memo);
}

// maps: the span's look-ups of its maps, or null.
RGBA ShadeColor(const Setup& setup, const TriShade& tri, double px, double py, double w, TevMemo& memo,
                const HoistedMaps* maps = nullptr)
{
    const GXState& s = *setup.s;
    const TriPlanes& p = tri.planes;
    RGBA ras[2] = {};
    if (tri.rasFixed)
        ras[0] = tri.ras[0], ras[1] = tri.ras[1];
    else
        for (int c = 0; c < 2; ++c)
            if (setup.needChannel[c])
                for (int k = 0; k < 4; ++k)
                    ras[c].c[k] = RoundInto(p.attr[A_CLR0 + 4 * c + k].At(px, py) * w, 0, 255);
    if (setup.indirect)
        return ShadeIndirect(setup, tri, px, py, ras, memo, maps);
    Texel tex[GX_MAX_TEVSTAGE];
    for (int i = 0; i < setup.stages; ++i)
    {
        const GXTevStageState& st = s.tev[i];
        if (st.map >= GX_MAX_TEXMAP)
            continue;
        const int coord = st.coord < 8 ? st.coord : 0;
        double inv = tri.invQ[i];
        if (!tri.invQFixed[i])
        {
            const double q = p.attr[A_TEX + 3 * coord + 2].At(px, py);
            inv = q != 0 ? 1.0 / q : 0.0;
        }
        const float u = static_cast<float>(p.attr[A_TEX + 3 * coord].At(px, py) * inv);
        const float v = static_cast<float>(p.attr[A_TEX + 3 * coord + 1].At(px, py) * inv);
        const TexUnit& unit = setup.tex[st.map];
        float lod = 0.0f;
        if (unit.valid && unit.lodMatters)
            lod = tri.lodFixed[i] ? tri.lod[i] : Lod(p, coord, px, py, unit);
        tex[i] = SampleSpan(unit, maps ? &maps->map[st.map] : nullptr, u, v, lod);
    }
    return MemoisedTev(setup, ras, tex, nullptr, memo);
}


[[gnu::always_inline]] inline void Blend(const BlendState& blend, const RGBA& color, uint8_t* dst)
{
    switch (blend.mode)
    {
    case GX_BM_BLEND:
        if (color.c[3] == 255 && blend.opaqueIsSource)
        {
            dst[0] = static_cast<uint8_t>(color.c[0]), dst[1] = static_cast<uint8_t>(color.c[1]),
            dst[2] = static_cast<uint8_t>(color.c[2]);
            break;
        }
        if (color.c[3] == 0 && blend.clearIsDestination)
            break;
        if (blend.alphaFactors)
        {
            const uint32_t a = static_cast<uint32_t>(color.c[3]);
            const uint32_t fs = blend.source.Of(0, a), fd = blend.destination.Of(0, a);
            for (int k = 0; k < 3; ++k)
            {
                const uint32_t v = (static_cast<uint32_t>(color.c[k]) * fs + dst[k] * fd + 127) / 255;
                dst[k] = static_cast<uint8_t>(Min<uint32_t>(v, 255));
            }
            break;
        }
        for (int k = 0; k < 3; ++k)
        {
            const uint32_t c = static_cast<uint32_t>(color.c[k]), d = dst[k], a = static_cast<uint32_t>(color.c[3]);
            const uint32_t v = (c * blend.source.Of(d, a) + d * blend.destination.Of(c, a) + 127) / 255;
            dst[k] = static_cast<uint8_t>(Min<uint32_t>(v, 255));
        }
        break;
    case GX_BM_LOGIC:
        for (int k = 0; k < 3; ++k)
            dst[k] = static_cast<uint8_t>(Logic(blend.logicOp, color.c[k], dst[k]));
        break;
    case GX_BM_SUBTRACT:
        for (int k = 0; k < 3; ++k)
            dst[k] = static_cast<uint8_t>(Clamp(dst[k] - color.c[k], 0, 255));
        break;
    default:
        for (int k = 0; k < 3; ++k)
            dst[k] = static_cast<uint8_t>(Clamp(color.c[k], 0, 255));
        break;
    }
}

// Whether blending the colour leaves every destination as it is (black
// added, say), so that its pixels need no write.
bool KeepsDestination(const BlendState& blend, const RGBA& color)
{
    if (blend.mode != GX_BM_BLEND || !blend.alphaFactors)
        return false;
    const uint32_t a = static_cast<uint32_t>(color.c[3]);
    const uint32_t fs = blend.source.Of(0, a), fd = blend.destination.Of(0, a);
    return fd == 255 && (fs == 0 || (color.c[0] | color.c[1] | color.c[2]) == 0);
}

// A passing pixel writes its depth when updates are on.
[[gnu::always_inline]] inline bool DepthTest(uint32_t z, uint32_t& stored, uint8_t function, bool update)
{
    if (!Compare(z, stored, function))
        return false;
    if (update)
        stored = z;
    return true;
}

bool Blends(uint8_t mode) { return mode == GX_BM_BLEND || mode == GX_BM_LOGIC || mode == GX_BM_SUBTRACT; }

// Tables already built, for the states drawn last: a frame draws some ten
// such states over and over, and a cache a few short of them would build
// each one again at every draw. Keys are told apart by their sums first.
struct CachedTexelTables
{
    bool used = false;
    uint64_t sum = 0;
    int key[45];
    TexelTables tables;
};
CachedTexelTables g_texelTables[32];
unsigned g_texelTablesNext = 0;

constexpr uint32_t kUniformCheckTexels = 256 * 256;

// Fills tables of the draw's single stage over its one varying input (see
// StageTables); fixedRas: the channel colours when the texel varies and the
// stage reads a channel too.
void FillStageTables(const Setup& setup, bool fromChannel, Texel fixedTexel, const RGBA* fixedRas,
                     TexelTables& tables)
{
    // With every byte of the input equal, output channel k reads t
    // whichever byte the swap table gives it.
    for (int t = 0; t < 256; ++t)
    {
        const Texel texel = fromChannel ? fixedTexel : Pack(t, t, t, t);
        RGBA ras[2] = {};
        if (fixedRas)
            ras[0] = fixedRas[0], ras[1] = fixedRas[1];
        if (fromChannel)
            ras[setup.rasChannel[0]] = RGBA{{t, t, t, t}};
        const RGBA out = Tev(setup, ras, &texel);
        for (int k = 0; k < 3; ++k)
            tables.color[k][t] = static_cast<uint8_t>(out.c[k]);
        tables.alpha[t] = static_cast<uint8_t>(out.c[3]);
        tables.alphaPasses[t] = AlphaPasses(*setup.s, t);
    }
    tables.allPass = tables.alphaAsIs = tables.colorAsIs = tables.oneAlpha = true;
    for (int t = 0; t < 256; ++t)
    {
        tables.allPass = tables.allPass && tables.alphaPasses[t];
        tables.oneAlpha = tables.oneAlpha && tables.alpha[t] == tables.alpha[0];
        tables.alphaAsIs = tables.alphaAsIs && tables.alpha[t] == t;
        for (int k = 0; k < 3; ++k)
            tables.colorAsIs = tables.colorAsIs && tables.color[k][t] == t;
    }
}

// Tables of the draw's single stage over its one varying input: the texel
// (fromChannel false) or the channel colour it reads, beside the texel of a
// map whose texels are all that one (fixedTexel). Built from the stage code
// itself and kept for the states drawn last.
const TexelTables* StageTables(const Setup& setup, bool fromChannel, Texel fixedTexel = 0)
{
    const GXState& s = *setup.s;
    const GXTevStageState& st = s.tev[0];
    // Everything the tables depend on.
    int key[45];
    int n = 0;
    key[n++] = fromChannel;
    // The fixed texel as the stage reads it, through its swap table.
    const RGBA swapped = Swap(Unpack(fixedTexel), s.swapTables[st.texSwap & 3]);
    key[n++] = static_cast<int>(Pack(swapped.c[0], swapped.c[1], swapped.c[2], swapped.c[3]));
    for (int j = 0; j < 4; ++j)
        key[n++] = st.colorIn[j], key[n++] = st.alphaIn[j];
    for (uint8_t v : {st.colorOp, st.colorBias, st.colorScale, st.colorClamp, st.colorOut, st.alphaOp, st.alphaBias,
                      st.alphaScale, st.alphaClamp, st.alphaOut})
        key[n++] = v;
    for (int k = 0; k < 4; ++k)
        key[n++] = setup.konst[0][k];
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
            key[n++] = setup.registers[r][k];
    for (int v : {int{s.alphaComp0}, int{s.alphaRef0}, int{s.alphaComp1}, int{s.alphaRef1}, int{s.alphaOp}})
        key[n++] = v;
    static_assert(sizeof key == sizeof g_texelTables[0].key);
    uint64_t sum = 0;
    for (const int v : key)
        sum = (sum ^ static_cast<uint32_t>(v)) * 0x100000001B3ull;
    const TexelTables* tables = nullptr;
    for (const CachedTexelTables& cached : g_texelTables)
        if (cached.used && cached.sum == sum && std::memcmp(cached.key, key, sizeof key) == 0)
            tables = &cached.tables;
    if (!tables)
    {
        CachedTexelTables& cached = g_texelTables[g_texelTablesNext++ % std::size(g_texelTables)];
        std::memcpy(cached.key, key, sizeof key);
        cached.sum = sum;
        cached.used = true;
        FillStageTables(setup, fromChannel, fixedTexel, nullptr, cached.tables);
        tables = &cached.tables;
    }
    return tables;
}

// Whether the draw's single stage depends on the texel of its map alone
// once the channel colour it reads (withChannel) is fixed; fills in what a
// texel span reads but the tables.
bool TexelStageOf(const Setup& setup, bool withChannel, TexelStage& stage)
{
    const GXState& s = *setup.s;
    const GXTevStageState& st = s.tev[0];
    if (setup.stages != 1 || s.fogType != GX_FOG_NONE || (setup.rasChannel[0] >= 0) != withChannel ||
        st.map >= GX_MAX_TEXMAP || setup.indirect || setup.bump[0] || ComparesAcross(st.colorOp) ||
        ComparesAcross(st.alphaOp))
        return false;
    const TexUnit& unit = setup.tex[st.map];
    if (!unit.valid || unit.lodMatters)
        return false;
    // A colour reading the texel's alpha would depend on two of its bytes.
    for (const TevInput& in : setup.colorIn[0])
        if (in.slot == SLOT_TEX && in.alpha)
            return false;
    const uint8_t* swap = s.swapTables[st.texSwap & 3];
    for (int k = 0; k < 4; ++k)
        stage.source[k] = swap[k] & 3;
    stage.map = st.map;
    stage.coord = st.coord < 8 ? st.coord : 0;
    stage.linear = unit.magFilter != GX_NEAR;
    return true;
}

// The bits in which any of the texels differs from the first, in texel
// order: compared as words in memory order (a loop the compiler runs
// several texels a step), then put in texel order.
#if defined(__SSE2__)
bool EightColumnSteps();
extern std::atomic<bool> g_wideSpans;

// DifferingBits' words from texel 0 on, sixteen texels a step in two of
// AVX2's registers (an OR of XORs is the same in any order); done: where it
// stopped. A draw's maps are looked over once each, some of them large.
[[gnu::target("avx2")]] Texel DifferingWordsWide(const GXColor* texels, uint32_t count, Texel firstWord,
                                                 uint32_t& done)
{
    const __m256i first = _mm256_set1_epi32(static_cast<int>(firstWord));
    __m256i a = _mm256_setzero_si256(), b = _mm256_setzero_si256();
    uint32_t i = 0;
    for (; i + 16 <= count; i += 16)
    {
        a = _mm256_or_si256(a, _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(texels + i)), first));
        b = _mm256_or_si256(b,
                            _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(texels + i + 8)), first));
    }
    a = _mm256_or_si256(a, b);
    __m128i c = _mm_or_si128(_mm256_castsi256_si128(a), _mm256_extracti128_si256(a, 1));
    c = _mm_or_si128(c, _mm_shuffle_epi32(c, 0x4E));
    c = _mm_or_si128(c, _mm_shuffle_epi32(c, 0xB1));
    done = i;
    return static_cast<Texel>(_mm_cvtsi128_si32(c));
}
#endif

Texel DifferingBits(const GXColor* texels, uint32_t count)
{
    Texel firstWord, differs = 0;
    std::memcpy(&firstWord, &texels[0], sizeof firstWord);
    uint32_t i = 0;
#if defined(__SSE2__)
    if (g_wideSpans.load(std::memory_order_relaxed) && EightColumnSteps())
        differs = DifferingWordsWide(texels, count, firstWord, i);
#endif
    for (; i < count; ++i)
    {
        Texel word;
        std::memcpy(&word, &texels[i], sizeof word);
        differs |= word ^ firstWord;
    }
    return Pack(std::bit_cast<GXColor>(differs));
}

// What a map's first level's texels (count of them, as DecodedTexelsOf gave
// them) are decoded from: the bytes' and palette's checksum, the address,
// sizes and formats. False where the texels are not those summed.
using DecodedKey = std::array<uint64_t, 6>;
bool DecodedKeyOf(const TexUnit& unit, const GXColor* texels, uint32_t count, DecodedKey& key)
{
    const TexImage& image = unit.levels[0];
    const DecodedLevel& decoded = unit.decoded[0];
    if (decoded.summed != decoded.texels.get() || decoded.texels->data() != texels)
        return false;
    key = {decoded.sum,
           reinterpret_cast<uintptr_t>(image.data),
           reinterpret_cast<uintptr_t>(image.palette),
           uint64_t{image.width} << 32 | image.height,
           uint64_t{image.format} << 32 | count,
           uint64_t{image.paletteFormat} << 32 | image.paletteEntries};
    return true;
}

// The last N values worked out from maps' texels, under what the texels
// are decoded from (DecodedKeyOf), the oldest made again first; one set a
// thread.
template <class Value, unsigned N> class DecodedKept
{
public:
    // The value kept under key, or make(value) for it first.
    template <class Make> const Value& Of(const DecodedKey& key, Make make)
    {
        for (const Kept& k : kept)
            if (k.valid && k.key == key)
                return k.value;
        Kept& k = kept[next++ % N];
        k.valid = true, k.key = key;
        make(k.value);
        return k.value;
    }

private:
    struct Kept
    {
        DecodedKey key{};
        Value value{};
        bool valid = false;
    };
    Kept kept[N];
    unsigned next = 0;
};

// DifferingBits of a map's first level as DecodedTexelsOf gave its texels,
// kept per thread: a blur's taps look over one map draw after draw.
Texel DifferingBitsOf(const TexUnit& unit, const GXColor* texels, uint32_t count)
{
    thread_local DecodedKept<Texel, 8> kept;
    DecodedKey key;
    if (!DecodedKeyOf(unit, texels, count, key))
        return DifferingBits(texels, count);
    return kept.Of(key, [&](Texel& differs) { differs = DifferingBits(texels, count); });
}

// The draw's texel stage, or none (tables null).
TexelStage MakeTexelStage(const Setup& setup)
{
    TexelStage stage;
    if (!TexelStageOf(setup, false, stage))
        return TexelStage();
    const TexelTables* tables = StageTables(setup, false);
    stage.tables = tables;
    const TexUnit& unit = setup.tex[stage.map];
    // A small map is decoded now to see whether it is one colour (a cleared
    // render target, say); a large one only once the draw reads enough of it.
    const TexImage& image = unit.levels[0];
    const uint32_t texelCount = image.width * image.height;
    if (texelCount <= kUniformCheckTexels)
        if (const GXColor* texels = DecodedTexelsOf(unit, 0, texelCount))
        {
            const Texel first = Pack(texels[0]);
            const Texel differs = DifferingBitsOf(unit, texels, texelCount);
            const int shift = 8 * stage.source[3];
            stage.uniform = differs == 0;
            stage.alphaFixed = ((differs >> shift) & 0xFF) == 0;
            stage.alpha = tables->alpha[(first >> shift) & 0xFF];
        }
    return stage;
}

// Whether every texel a map's level of detail may read is one colour
// (texel): small maps only, decoded to see.
bool UniformMap(const TexUnit& unit, Texel& texel)
{
    if (!unit.valid || unit.lodMatters)
        return false;
    const TexImage& image = unit.levels[0];
    const uint32_t count = image.width * image.height;
    if (count == 0 || count > kUniformCheckTexels)
        return false;
    const GXColor* texels = DecodedTexelsOf(unit, 0, count);
    if (!texels)
        return false;
    texel = Pack(texels[0]);
    for (uint32_t i = 1; i < count; ++i)
        if (Pack(texels[i]) != texel)
            return false;
    return true;
}

// The draw's channel stage, or none (tables null).
ChannelStage MakeChannelStage(const Setup& setup)
{
    const GXState& s = *setup.s;
    ChannelStage stage;
    const GXTevStageState& st = s.tev[0];
    if (setup.stages != 1 || s.fogType != GX_FOG_NONE || setup.rasChannel[0] < 0 || setup.indirect ||
        ComparesAcross(st.colorOp) || ComparesAcross(st.alphaOp))
        return stage;
    // A colour reading the channel's alpha would depend on two of its bytes.
    for (const TevInput& in : setup.colorIn[0])
        if (in.slot == SLOT_RAS && in.alpha)
            return stage;
    // A map of one colour (a white overlay texture, say) samples to that
    // colour everywhere at its first level, filtered or not.
    Texel fixedTexel = 0;
    if (st.map < GX_MAX_TEXMAP && !UniformMap(setup.tex[st.map], fixedTexel))
        return stage;
    const uint8_t* swap = s.swapTables[st.rasSwap & 3];
    for (int k = 0; k < 4; ++k)
        stage.source[k] = swap[k] & 3;
    stage.channel = setup.rasChannel[0];
    stage.tables = StageTables(setup, true, fixedTexel);
    return stage;
}

// Tables of the draw's channel texel stage for a triangle's fixed channel
// colours, kept per thread for the draws and colours drawn last.
const TexelTables* ChannelTexelTables(const Setup& setup, const RGBA (&ras)[2], bool build)
{
    struct Cached
    {
        uint64_t draw = 0, ras = 0;
        TexelTables tables;
    };
    thread_local Cached cache[4];
    thread_local unsigned next = 0;
    const uint64_t key = static_cast<uint64_t>(Pack(ras[0].c[0], ras[0].c[1], ras[0].c[2], ras[0].c[3])) |
                         static_cast<uint64_t>(Pack(ras[1].c[0], ras[1].c[1], ras[1].c[2], ras[1].c[3])) << 32;
    for (const Cached& cached : cache)
        if (cached.draw == setup.drawId && cached.ras == key)
            return &cached.tables;
    if (!build)
        return nullptr;
    Cached& cached = cache[next++ % std::size(cache)];
    cached.draw = setup.drawId, cached.ras = key;
    FillStageTables(setup, false, 0, ras, cached.tables);
    return &cached.tables;
}

// Whether the draw's stages read nothing but constants and texels of maps
// whose level of detail does not matter (Setup::mapsOnly).
bool MapsOnly(const Setup& setup)
{
    const GXState& s = *setup.s;
    if (!setup.textured || setup.indirect || s.fogType != GX_FOG_NONE || setup.texelStage.tables)
        return false;
    for (int i = 0; i < setup.stages; ++i)
    {
        const GXTevStageState& st = s.tev[i];
        if (setup.rasChannel[i] >= 0 || setup.bump[i])
            return false;
        if (st.map < GX_MAX_TEXMAP && (!setup.tex[st.map].valid || setup.tex[st.map].lodMatters))
            return false;
    }
    return true;
}

// Whether the draw's stages each add a product of its map's texel onto the
// stage before (Setup::chain), and whether they only add up those products
// (Setup::sums); fills in the stages, the factors and the alpha when they do.
bool ChainStages(Setup& setup)
{
    const GXState& s = *setup.s;
    setup.sums = false;
    if (!setup.mapsOnly)
        return false;
    bool sums = true;
    int maps = 0;
    for (int i = 0; i < setup.stages; ++i)
    {
        const GXTevStageState& st = s.tev[i];
        const TevInput* in = setup.colorIn[i];
        if (st.colorOp != GX_TEV_ADD || st.colorBias != GX_TB_ZERO || (st.colorOut & 3) != GX_TEVPREV ||
            IsComparison(st.alphaOp))
            return false;
        // Zero toward the texel (or zero) by a constant, onto zero or the
        // stage before.
        const uint8_t by = in[2].slot;
        const bool texel = in[1].slot == SLOT_TEX && st.map < GX_MAX_TEXMAP;
        if (in[0].slot != SLOT_ZERO || !(texel || in[1].slot == SLOT_ZERO) || in[1].alpha || in[2].alpha ||
            (by != SLOT_KONST && by != SLOT_ONE && by != SLOT_HALF && by != SLOT_ZERO) ||
            !(in[3].slot == SLOT_ZERO || (i > 0 && in[3].slot == GX_TEVPREV && !in[3].alpha)))
            return false;
        for (const uint8_t a : setup.alphaIn[i])
            if (a == SLOT_TEX)
                return false;
        // A stage that adds onto nothing drops what the ones before it left.
        sums = sums && texel && st.colorScale == GX_CS_SCALE_1 && st.colorClamp && (i == 0 || in[3].slot != SLOT_ZERO);
        ChainStage& stage = setup.chainStages[i];
        stage.map = st.map < GX_MAX_TEXMAP ? static_cast<int8_t>(maps++) : int8_t{-1};
        stage.ontoPrevious = in[3].slot == GX_TEVPREV;
        stage.scale = st.colorScale;
        stage.limit = st.colorClamp ? 255 : 1023;
        const uint8_t* swap = s.swapTables[st.texSwap & 3];
        for (int k = 0; k < 3; ++k)
        {
            setup.sumFactor[i][k] = !texel              ? 0
                                    : by == SLOT_KONST ? Clamp(setup.konst[i][k], 0, 255)
                                    : by == SLOT_ONE   ? 255
                                    : by == SLOT_HALF  ? 128
                                                       : 0;
            setup.sumShift[i][k] = static_cast<uint8_t>(8 * (swap[k] & 3));
        }
    }
    // The alpha reads no texel: any texels give it.
    const Texel none[GX_MAX_TEVSTAGE] = {};
    const RGBA ras[2] = {};
    setup.sumAlpha = Tev(setup, ras, none).c[3];
    setup.sumPasses = AlphaPasses(s, setup.sumAlpha);
    setup.sums = sums;
    return true;
}

// The stages' output at a pixel of a draw that sums its maps (Setup::sums),
// from each stage's texel: what Tev gives, each stage adding its product and
// clamping, which for products of zero and up is the sum clamped once.
[[gnu::always_inline]] inline RGBA SumOfMaps(const Setup& setup, const Texel* texels, size_t stride, int stages)
{
    RGBA out{{0, 0, 0, setup.sumAlpha}};
    for (int k = 0; k < 3; ++k)
    {
        int sum = 0;
        for (int i = 0; i < stages; ++i)
            sum += TevLerp(0, static_cast<int>((texels[static_cast<size_t>(i) * stride] >> setup.sumShift[i][k]) & 0xFF),
                           setup.sumFactor[i][k]);
        out.c[k] = Min(sum, 255);
    }
    return out;
}

// How a table span writes its pixels.
enum class TexelWrite
{
    // Every pixel passes the alpha compare and its colour replaces the
    // destination (no blending, or an opaque source under a blend that
    // keeps such a source as it is).
    Replace,
    // The alpha compare and the blend pixel by pixel.
    General,
};

// GXHostSetWideSpans.
extern std::atomic<bool> g_wideSpans;

#if defined(__SSE2__)
// Four pixels' twelve colour bytes in 16-bit lanes, each pixel in four of
// its own (the fourth any value): pixels 0 and 1 in lo, 2 and 3 in hi.
[[gnu::always_inline]] inline void LoadRgbFour(const uint8_t* p, __m128i& lo, __m128i& hi)
{
    const __m128i zero = _mm_setzero_si128();
    // r0 g0 b0 r1 g1 b1 r2 g2 | b2 r3 g3 b3
    uint64_t first;
    uint32_t end;
    std::memcpy(&first, p, 8);
    std::memcpy(&end, p + 8, 4);
    const __m128i d0 = _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<int64_t>(first)), zero);
    const __m128i d1 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(end)), zero);
    const __m128i d23 = _mm_or_si128(_mm_srli_si128(d0, 12), _mm_slli_si128(d1, 4));
    lo = _mm_unpacklo_epi64(d0, _mm_srli_si128(d0, 6));
    hi = _mm_unpacklo_epi64(d23, _mm_srli_si128(d23, 6));
}

// And back: each pixel's lanes 0..2, saturated to bytes, next to the one
// before's; the first twelve bytes of the result.
[[gnu::always_inline]] inline __m128i PackRgbFour(__m128i lo, __m128i hi)
{
    const __m128i rgb = _mm_set_epi16(0, 0, 0, 0, 0, -1, -1, -1);
    const __m128i p0 = _mm_and_si128(lo, rgb), p1 = _mm_and_si128(_mm_srli_si128(lo, 8), rgb);
    const __m128i p2 = _mm_and_si128(hi, rgb), p3 = _mm_and_si128(_mm_srli_si128(hi, 8), rgb);
    const __m128i q0 = _mm_or_si128(_mm_or_si128(p0, _mm_slli_si128(p1, 6)), _mm_slli_si128(p2, 12));
    const __m128i q1 = _mm_or_si128(_mm_srli_si128(p2, 4), _mm_slli_si128(p3, 2));
    return _mm_packus_epi16(q0, q1);
}

[[gnu::always_inline]] inline void StoreTwelve(__m128i bytes, uint8_t* p)
{
    const uint64_t first = static_cast<uint64_t>(_mm_cvtsi128_si64(bytes));
    const uint32_t last = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(bytes, 8)));
    std::memcpy(p, &first, 8);
    std::memcpy(p + 8, &last, 4);
}

// Four RGBX words as twelve RGB bytes, in the low bytes.
[[gnu::always_inline]] inline __m128i DropFourthBytes(__m128i v)
{
    const __m128i rgb = _mm_set1_epi32(0x00FFFFFF);
    const __m128i low = _mm_set_epi32(0, -1, 0, -1);
    v = _mm_and_si128(v, rgb);
    // Each half: its second pixel right after its first.
    v = _mm_or_si128(_mm_and_si128(v, low), _mm_srli_epi64(_mm_andnot_si128(low, v), 8));
    const __m128i lowHalf = _mm_set_epi32(0, 0, -1, -1);
    return _mm_or_si128(_mm_and_si128(v, lowHalf), _mm_srli_si128(_mm_andnot_si128(lowHalf, v), 2));
}

// Four pixels' depth tests at once (a compare function up to GX_ALWAYS):
// DepthTest's verdicts, the stored depths updated where asked, as one flag
// byte a pixel.
struct DepthTestFour
{
    __m128i less, equal, greater;
    // Unsigned order through the signed compares.
    const __m128i flip = _mm_set1_epi32(static_cast<int>(0x80000000u));

    explicit DepthTestFour(uint8_t function)
    {
        const auto bit = [function](int b) { return _mm_set1_epi32((function >> b) & 1 ? -1 : 0); };
        less = bit(0), equal = bit(1), greater = bit(2);
    }
    [[gnu::always_inline]] uint32_t operator()(__m128i fresh, uint32_t* stored, bool update) const
    {
        const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(stored));
        const __m128i zs = _mm_xor_si128(fresh, flip), ss = _mm_xor_si128(old, flip);
        const __m128i pass = _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_cmplt_epi32(zs, ss), less),
                                                       _mm_and_si128(_mm_cmpeq_epi32(zs, ss), equal)),
                                          _mm_and_si128(_mm_cmpgt_epi32(zs, ss), greater));
        if (update)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(stored),
                             _mm_or_si128(_mm_and_si128(pass, fresh), _mm_andnot_si128(pass, old)));
        const uint32_t bits = static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(pass))) * 0x00204081u;
        return bits & 0x01010101u;
    }
};

// Four bilinear samples at once, each texel word of t0 t1 over t2 t3 one
// sample's (lane k, sample k), weighed by lane k of wu and wv: byte for byte
// BilinearWeighed, by BilinearFour's sums.
[[gnu::always_inline]] inline __m128i BilinearFourSamples(__m128i t0, __m128i t1, __m128i t2, __m128i t3, __m128i wu,
                                                          __m128i wv)
{
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi32(256);
    // Each lane's weights as the pair (256 - w, w) of 16-bit factors.
    const __m128i byU = _mm_or_si128(_mm_sub_epi32(full, wu), _mm_slli_epi32(wu, 16));
    const __m128i byV = _mm_or_si128(_mm_sub_epi32(full, wv), _mm_slli_epi32(wv, 16));
    const __m128i offset = _mm_set1_epi32(32768), round = _mm_set1_epi32((1 << 23) + 32768);
    // Sample k's four channels from its columns (a b) over (c d), in 16-bit lanes.
    const auto sample = [&](__m128i a, __m128i b, __m128i c, __m128i d, __m128i u, __m128i v)
    {
        const __m128i rowTop = _mm_madd_epi16(_mm_unpacklo_epi16(a, b), u);
        const __m128i rowBottom = _mm_madd_epi16(_mm_unpacklo_epi16(c, d), u);
        const __m128i rows = _mm_packs_epi32(_mm_sub_epi32(rowTop, offset), _mm_sub_epi32(rowBottom, offset));
        const __m128i sum = _mm_madd_epi16(_mm_unpacklo_epi16(rows, _mm_srli_si128(rows, 8)), v);
        return _mm_srli_epi32(_mm_add_epi32(sum, round), 16);
    };
    const __m128i a01 = _mm_unpacklo_epi8(t0, zero), b01 = _mm_unpacklo_epi8(t1, zero);
    const __m128i c01 = _mm_unpacklo_epi8(t2, zero), d01 = _mm_unpacklo_epi8(t3, zero);
    const __m128i a23 = _mm_unpackhi_epi8(t0, zero), b23 = _mm_unpackhi_epi8(t1, zero);
    const __m128i c23 = _mm_unpackhi_epi8(t2, zero), d23 = _mm_unpackhi_epi8(t3, zero);
    const auto high = [](__m128i v) { return _mm_srli_si128(v, 8); };
    const __m128i s0 = sample(a01, b01, c01, d01, _mm_shuffle_epi32(byU, 0x00), _mm_shuffle_epi32(byV, 0x00));
    const __m128i s1 = sample(high(a01), high(b01), high(c01), high(d01), _mm_shuffle_epi32(byU, 0x55),
                              _mm_shuffle_epi32(byV, 0x55));
    const __m128i s2 = sample(a23, b23, c23, d23, _mm_shuffle_epi32(byU, 0xAA), _mm_shuffle_epi32(byV, 0xAA));
    const __m128i s3 = sample(high(a23), high(b23), high(c23), high(d23), _mm_shuffle_epi32(byU, 0xFF),
                              _mm_shuffle_epi32(byV, 0xFF));
    return _mm_packus_epi16(_mm_packs_epi32(s0, s1), _mm_packs_epi32(s2, s3));
}

// Four texel words in lanes 0..3.
[[gnu::always_inline]] inline __m128i TexelLanes(const uint32_t (&v)[4])
{
    return _mm_set_epi32(static_cast<int>(v[3]), static_cast<int>(v[2]), static_cast<int>(v[1]),
                         static_cast<int>(v[0]));
}

// Four bilinear samples from their texels, sample k's in lane k of each of
// t0 t1 over t2 t3, weighed by weights(wu, wv); four that each read one
// colour are that colour, whatever their weights (not worked out then).
template <class Weights>
[[gnu::always_inline]] inline __m128i WeighFour(__m128i t0, __m128i t1, __m128i t2, __m128i t3, const Weights& weights)
{
    const __m128i alike =
        _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi32(t0, t1), _mm_cmpeq_epi32(t0, t2)), _mm_cmpeq_epi32(t0, t3));
    if (_mm_movemask_epi8(alike) == 0xFFFF)
        return t0;
    __m128i wu, wv;
    weights(wu, wv);
    return BilinearFourSamples(t0, t1, t2, t3, wu, wv);
}

// x / 255 rounded down, for any 16-bit x.
[[gnu::always_inline]] inline __m128i Div255(__m128i x);

// Four pixels' colours blended over their destination as Blend does it, for
// the blends whose factors read the source alpha alone and whose sums fit 16
// bits ((c x fs + d x fd + 127) / 255), or whose destination factor is one
// (d + (c x fs + 127) / 255, at most 255: the same quotient), or no blend.
class BlendFour
{
public:
    // False when Blend's sums for the state fit neither.
    bool Make(const BlendState& blend)
    {
        replace_ = blend.mode == GX_BM_NONE;
        if (replace_)
            return true;
        if (blend.mode != GX_BM_BLEND || !blend.alphaFactors)
            return false;
        const BlendFactor& fs = blend.source;
        const BlendFactor& fd = blend.destination;
        // Each factor is linear in the alpha: the ends bound it.
        bool sixteen = true, adds = fd.base == 255 && fd.alpha == 0;
        for (const uint32_t a : {0u, 255u})
        {
            sixteen = sixteen && fs.Of(0, a) <= 255 && fd.Of(0, a) <= 255 && fs.Of(0, a) + fd.Of(0, a) <= 256;
            adds = adds && fs.Of(0, a) <= 255;
        }
        adds_ = adds && !sixteen;
        sourceBase_ = _mm_set1_epi16(static_cast<int16_t>(fs.base));
        sourceAlpha_ = _mm_set1_epi16(static_cast<int16_t>(fs.alpha));
        destinationBase_ = _mm_set1_epi16(static_cast<int16_t>(fd.base));
        destinationAlpha_ = _mm_set1_epi16(static_cast<int16_t>(fd.alpha));
        return sixteen || adds;
    }

    // colours: four pixels' bytes (red lowest); dst: their twelve bytes.
    [[gnu::always_inline]] void Four(const Texel* colours, uint8_t* dst) const
    {
        const __m128i zero = _mm_setzero_si128();
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colours));
        // A pixel's four bytes in four 16-bit lanes, two pixels a register.
        Lanes(_mm_unpacklo_epi8(t, zero), _mm_unpackhi_epi8(t, zero), dst);
    }

    // The same from the four colours in 16-bit lanes, two pixels a register.
    [[gnu::always_inline]] void Lanes(__m128i lo, __m128i hi, uint8_t* dst) const
    {
        if (!replace_)
        {
            __m128i dlo, dhi;
            LoadRgbFour(dst, dlo, dhi);
            lo = Over(lo, dlo);
            hi = Over(hi, dhi);
        }
        StoreTwelve(PackRgbFour(lo, hi), dst);
    }

    // The factors of colours whose every alpha is one value, worked out once.
    struct Factors
    {
        __m128i source, destination;
    };
    [[gnu::always_inline]] Factors FactorsOf(uint8_t alpha) const
    {
        const __m128i a = _mm_set1_epi16(alpha);
        return {_mm_add_epi16(sourceBase_, _mm_mullo_epi16(sourceAlpha_, a)),
                _mm_add_epi16(destinationBase_, _mm_mullo_epi16(destinationAlpha_, a))};
    }

    // Lanes for colours whose every alpha gave `factors`.
    [[gnu::always_inline]] void Lanes(__m128i lo, __m128i hi, uint8_t* dst, const Factors& factors) const
    {
        if (!replace_)
        {
            __m128i dlo, dhi;
            LoadRgbFour(dst, dlo, dhi);
            lo = Over(lo, dlo, factors.source, factors.destination);
            hi = Over(hi, dhi, factors.source, factors.destination);
        }
        StoreTwelve(PackRgbFour(lo, hi), dst);
    }

    // What Over works with, for blends of other layouts (AlphaRampSixteen).
    bool Replaces() const { return replace_; }
    bool Adds() const { return adds_; }
    __m128i SourceBase() const { return sourceBase_; }
    __m128i SourceAlpha() const { return sourceAlpha_; }
    __m128i DestinationBase() const { return destinationBase_; }
    __m128i DestinationAlpha() const { return destinationAlpha_; }

private:
    [[gnu::always_inline]] __m128i Over(__m128i color, __m128i d) const
    {
        const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(color, 0xFF), 0xFF);
        const __m128i fs = _mm_add_epi16(sourceBase_, _mm_mullo_epi16(sourceAlpha_, alpha));
        if (adds_)
            return Over(color, d, fs, fs);
        return Over(color, d, fs, _mm_add_epi16(destinationBase_, _mm_mullo_epi16(destinationAlpha_, alpha)));
    }

    [[gnu::always_inline]] __m128i Over(__m128i color, __m128i d, __m128i fs, __m128i fd) const
    {
        const __m128i bias = _mm_set1_epi16(127);
        if (adds_)
            return _mm_add_epi16(d, Div255(_mm_add_epi16(_mm_mullo_epi16(color, fs), bias)));
        return Div255(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(color, fs), _mm_mullo_epi16(d, fd)), bias));
    }

    bool replace_ = false, adds_ = false;
    __m128i sourceBase_ = _mm_setzero_si128(), sourceAlpha_ = _mm_setzero_si128();
    __m128i destinationBase_ = _mm_setzero_si128(), destinationAlpha_ = _mm_setzero_si128();
};
#endif

// Pixels x0..x1 (exclusive) of row y through a single stage's tables: what
// ShadeSpans' general path gives, without its per-pixel choices. input(x, px)
// gives the stage's varying input at a pixel centre as four bytes; output
// channel k looks up the byte at bit shift[k]. fixedBytes: the input's bytes
// (bit k for the byte at bit 8k) the same at every pixel. inputsFour(i), where
// given: the inputs of pixels x0 + i .. x0 + i + 3 as four words of a
// register, read four pixels a step by a replacing span.
struct NoFour
{
};
template <TexelWrite Write, class Input, class Four = NoFour>
[[gnu::always_inline]] inline void TableSpan(const Setup& setup, const TriShade& tri, const TexelTables& tables,
                                             const int (&shift)[4], int y, int x0, int x1, Input input,
                                             uint32_t& passedTopOut, uint32_t& reachedOut, unsigned fixedBytes = 0,
                                             [[maybe_unused]] Four inputsFour = {})
{
    // Counted in locals: the depth row's stores could otherwise alias them.
    uint32_t passedTop = 0, reached = 0;
    const GXState& s = *setup.s;
    const RowPlane z(tri.planes.z, y + 0.5);
    const bool zCompare = s.zCompare, zEarly = s.zCompareBeforeTexture, zUpdate = s.zUpdate;
    const uint8_t zFunction = s.zFunction;
    const bool colorUpdate = s.colorUpdate;
    const BlendState blend = tri.blend;
    uint32_t* depthRow = g_depth[y];
    uint8_t* colorRow = g_color[y][0];
    uint32_t depths[W];
    // A replacing span reading its inputs four at a time works its depths
    // out in its tests' steps.
    constexpr bool kFour = !std::is_same_v<Four, NoFour>;
    if (zCompare && !(kFour && Write == TexelWrite::Replace))
        RowDepths(z, x0, x1, depths);
#if defined(__SSE2__)
    // Blended four pixels a step: each pixel's colour and verdicts first (in
    // the order the loop below takes them), then the blend of those that
    // pass.
    BlendFour four;
    // The colour's bytes read only input bytes the same everywhere (a
    // vignette's colour, its alpha varying): looked up once.
    const bool colourFixed = ((fixedBytes >> (shift[0] / 8)) & (fixedBytes >> (shift[1] / 8)) &
                              (fixedBytes >> (shift[2] / 8)) & 1) != 0;
    // Every pixel passes, the input's alpha byte beside that colour: spans
    // of any width go four pixels a step (a vignette's strips are narrow
    // where the rows cross them).
    const bool alphaAlone = colourFixed && !zCompare && tables.allPass && tables.alphaAsIs;
    if (Write == TexelWrite::General && colorUpdate && (x1 - x0 >= 8 || alphaAlone) &&
        g_wideSpans.load(std::memory_order_relaxed) && four.Make(blend))
    {
        Texel colours[W];
        alignas(4) uint8_t writes[W];
        const Texel first = colourFixed ? input(x0, x0 + 0.5) : 0;
        const Texel fixedColour = Pack(tables.color[0][(first >> shift[0]) & 0xFF],
                                       tables.color[1][(first >> shift[1]) & 0xFF],
                                       tables.color[2][(first >> shift[2]) & 0xFF], 0);
        if (alphaAlone)
        {
            const auto colour = [&](int x) { return fixedColour | ((input(x, x + 0.5) >> shift[3]) & 0xFF) << 24; };
            passedTop += static_cast<uint32_t>(x1 - x0), reached += static_cast<uint32_t>(x1 - x0);
            int x = x0;
            for (; x + 4 <= x1; x += 4)
            {
                const Texel step[4] = {colour(x), colour(x + 1), colour(x + 2), colour(x + 3)};
                four.Four(step, colorRow + 3 * x);
            }
            if (x < x1)
            {
                // The last one to three pixels: a step of their own over a
                // copy of them, the rest of it left out.
                const size_t bytes = static_cast<size_t>(x1 - x) * 3;
                Texel step[4] = {};
                uint8_t pixels[12] = {};
                for (int k = 0; x + k < x1; ++k)
                    step[k] = colour(x + k);
                std::memcpy(pixels, colorRow + 3 * x, bytes);
                four.Four(step, pixels);
                std::memcpy(colorRow + 3 * x, pixels, bytes);
            }
            passedTopOut += passedTop, reachedOut += reached;
            return;
        }
        const auto pixels = [&]<bool ColourFixed>()
        {
            double px = x0 + 0.5;
            for (int x = x0; x < x1; ++x, px += 1.0)
            {
                const int i = x - x0;
                writes[i] = 0;
                uint32_t depth = 0;
                uint32_t& stored = depthRow[x];
                if (zCompare)
                {
                    depth = depths[i];
                    if (zEarly && !DepthTest(depth, stored, zFunction, zUpdate))
                        continue;
                }
                ++passedTop;
                const Texel in = input(x, px);
                const uint8_t alpha = tables.alpha[(in >> shift[3]) & 0xFF];
                if (!tables.alphaPasses[alpha])
                    continue;
                if (zCompare && !zEarly && !DepthTest(depth, stored, zFunction, zUpdate))
                    continue;
                ++reached;
                writes[i] = 1;
                if constexpr (ColourFixed)
                    colours[i] = fixedColour | static_cast<Texel>(alpha) << 24;
                else
                    colours[i] = Pack(tables.color[0][(in >> shift[0]) & 0xFF],
                                      tables.color[1][(in >> shift[1]) & 0xFF],
                                      tables.color[2][(in >> shift[2]) & 0xFF], alpha);
            }
        };
        if (colourFixed)
            pixels.template operator()<true>();
        else
            pixels.template operator()<false>();
        int x = x0;
        for (; x + 4 <= x1; x += 4)
        {
            const int i = x - x0;
            uint32_t passed;
            std::memcpy(&passed, writes + i, 4);
            if (passed == 0x01010101u)
                four.Four(colours + i, colorRow + 3 * x);
            else
                for (int k = 0; k < 4; ++k)
                    if (writes[i + k])
                        Blend(blend, Unpack(colours[i + k]), colorRow + 3 * (x + k));
        }
        for (; x < x1; ++x)
            if (writes[x - x0])
                Blend(blend, Unpack(colours[x - x0]), colorRow + 3 * x);
        passedTopOut += passedTop, reachedOut += reached;
        return;
    }
    // Replacing: every pixel passes the alpha compare, so the depth test
    // passes the same pixels before the stage or after it. The span's tests
    // first, four a step, then the passing pixels' colours (whenever the
    // inputs come four at a time, tested or not).
    if (Write == TexelWrite::Replace && (kFour || (zCompare && g_wideSpans.load(std::memory_order_relaxed))))
    {
        alignas(4) uint8_t passes[W + 4];
        int x = x0;
        if (!zCompare)
            std::memset(passes, 1, static_cast<size_t>(x1 - x0)), x = x1;
        else if (zFunction <= GX_ALWAYS)
        {
            const DepthTestFour test(zFunction);
            const __m128d top = _mm_set1_pd(kMaxDepth), two = _mm_set1_pd(2.0);
            __m128d px = _mm_set_pd(x0 + 1.5, x0 + 0.5);
            for (; x + 4 <= x1; x += 4)
            {
                // RowDepths' depths.
                __m128i fresh;
                if constexpr (kFour)
                {
                    const __m128i d01 = RoundInto2(_mm_mul_pd(At2(z, px), top), top);
                    px = _mm_add_pd(px, two);
                    fresh = _mm_unpacklo_epi64(d01, RoundInto2(_mm_mul_pd(At2(z, px), top), top));
                    px = _mm_add_pd(px, two);
                }
                else
                    fresh = _mm_loadu_si128(reinterpret_cast<const __m128i*>(depths + (x - x0)));
                const uint32_t flags = test(fresh, depthRow + x, zUpdate);
                std::memcpy(passes + (x - x0), &flags, 4);
            }
        }
        if (kFour && zCompare)
            RowDepths(z, x, x1, depths + (x - x0));
        for (; x < x1; ++x)
            passes[x - x0] = DepthTest(depths[x - x0], depthRow[x], zFunction, zUpdate);
        x = x0;
        if constexpr (kFour)
        {
            // The bytes as they are: four pixels that all pass take the
            // inputs' colour bytes in one store.
            const bool asIs = tables.colorAsIs && shift[0] == 0 && shift[1] == 8 && shift[2] == 16;
            // Pixels x..x + 3 but the first `done`, drawn already.
            const auto step = [&](int done) __attribute__((always_inline))
            {
                const int i = x - x0;
                uint32_t passed;
                std::memcpy(&passed, passes + i, 4);
                passed &= ~0u << (8 * done);
                if (passed == 0)
                    return;
                const __m128i in = inputsFour(i);
                uint8_t* dst = colorRow + 3 * x;
                if (asIs && passed == 0x01010101u)
                {
                    reached += 4;
                    StoreTwelve(DropFourthBytes(in), dst);
                    return;
                }
                alignas(16) Texel ins[4];
                _mm_store_si128(reinterpret_cast<__m128i*>(ins), in);
                for (int k = 0; k < 4; ++k, dst += 3, passed >>= 8)
                {
                    if (!(passed & 1))
                        continue;
                    ++reached;
                    dst[0] = tables.color[0][(ins[k] >> shift[0]) & 0xFF];
                    dst[1] = tables.color[1][(ins[k] >> shift[1]) & 0xFF];
                    dst[2] = tables.color[2][(ins[k] >> shift[2]) & 0xFF];
                }
            };
            for (; x + 4 <= x1; x += 4)
                step(0);
            // The last one to three pixels: a step over the span's last four.
            if (x < x1 && x1 - x0 >= 4)
            {
                const int done = 4 - (x1 - x);
                x = x1 - 4;
                step(done);
                x = x1;
            }
        }
        double px = x + 0.5;
        for (; x < x1; ++x, px += 1.0)
        {
            if (!passes[x - x0])
                continue;
            ++reached;
            const Texel in = input(x, px);
            uint8_t* dst = colorRow + 3 * x;
            dst[0] = tables.color[0][(in >> shift[0]) & 0xFF];
            dst[1] = tables.color[1][(in >> shift[1]) & 0xFF];
            dst[2] = tables.color[2][(in >> shift[2]) & 0xFF];
        }
        passedTop = zEarly ? reached : static_cast<uint32_t>(x1 - x0);
        passedTopOut += passedTop, reachedOut += reached;
        return;
    }
#endif
    // Pixel centres, stepped exactly.
    double px = x0 + 0.5;
    for (int x = x0; x < x1; ++x, px += 1.0)
    {
        uint32_t depth = 0;
        uint32_t& stored = depthRow[x];
        if (zCompare)
        {
            depth = depths[x - x0];
            if (zEarly && !DepthTest(depth, stored, zFunction, zUpdate))
                continue;
        }
        ++passedTop;
        const Texel in = input(x, px);
        uint8_t* dst = colorRow + 3 * x;
        if constexpr (Write == TexelWrite::Replace)
        {
            if (zCompare && !zEarly && !DepthTest(depth, stored, zFunction, zUpdate))
                continue;
            ++reached;
            dst[0] = tables.color[0][(in >> shift[0]) & 0xFF];
            dst[1] = tables.color[1][(in >> shift[1]) & 0xFF];
            dst[2] = tables.color[2][(in >> shift[2]) & 0xFF];
        }
        else
        {
            const RGBA color{{tables.color[0][(in >> shift[0]) & 0xFF], tables.color[1][(in >> shift[1]) & 0xFF],
                              tables.color[2][(in >> shift[2]) & 0xFF], tables.alpha[(in >> shift[3]) & 0xFF]}};
            if (!tables.alphaPasses[color.c[3]])
                continue;
            if (zCompare && !zEarly && !DepthTest(depth, stored, zFunction, zUpdate))
                continue;
            ++reached;
            if (colorUpdate)
                Blend(blend, color, dst);
        }
    }
    passedTopOut += passedTop, reachedOut += reached;
}

#if defined(__SSE2__)
// Whether the processor has AVX2.
bool EightColumnSteps();

// RowColours' pixels x0.. with w varying, four a step in AVX2's double
// lanes, each the same steps as the pixel loops; returns where it stopped
// (x1 less fewer than four pixels). The caller asks the processor.
// a x px + by + c in four lanes, in RowPlane::At's order.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256d At4(const RowPlane& p, __m256d px)
{
    return _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(p.a), px), _mm256_set1_pd(p.by)),
                         _mm256_set1_pd(p.c));
}

[[gnu::target("avx2")]] int RowColoursFour(const RowPlane& invW, const RowPlane (&channel)[4], int x0, int x1,
                                           Texel* out)
{
    const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0), half = _mm256_set1_pd(0.5),
                  top = _mm256_set1_pd(255.0), four = _mm256_set1_pd(4.0);
    __m256d px = _mm256_set_pd(x0 + 3.5, x0 + 2.5, x0 + 1.5, x0 + 0.5);
    int x = x0;
    for (; x + 4 <= x1; x += 4, px = _mm256_add_pd(px, four))
    {
        // 1 / w, or 0 where it is 0 (NaN stays NaN, as the scalar test leaves it).
        const __m256d iw = At4(invW, px);
        const __m256d w = _mm256_and_pd(_mm256_div_pd(one, iw), _mm256_cmp_pd(iw, zero, _CMP_NEQ_UQ));
        __m128i packed = _mm_setzero_si128();
        for (int k = 0; k < 4; ++k)
        {
            // RoundInto(v, 0, 255): NaN gives 0, as RoundInto2.
            const __m256d v = _mm256_min_pd(_mm256_max_pd(_mm256_mul_pd(At4(channel[k], px), w), zero), top);
            packed = _mm_or_si128(packed, _mm_slli_epi32(_mm256_cvttpd_epi32(_mm256_add_pd(v, half)), 8 * k));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + (x - x0)), packed);
    }
    return x;
}
#endif

// A channel's colour at pixels x0..x1 of a row (at most a row of the frame
// buffer), each channel RoundInto(plane * w, 0, 255) as the pixel loops work
// it out; two pixels a step where the processor has the lanes. Returns the
// bytes (bit k for channel k) that are the same at every pixel.
unsigned RowColours(const TriShade& tri, const RowPlane& invW, const RowPlane (&channel)[4], int x0, int x1,
                    Texel* out)
{
    int x = x0;
    // With w fixed a channel whose plane is flat along the row is the same
    // at every pixel (a vignette's colour, only its alpha varying): worked
    // out once, the others pixel by pixel.
    int varying[4], n = 0;
    unsigned fixedBytes = 0;
    Texel fixed = 0;
    for (int k = 0; k < 4; ++k)
    {
        if (tri.wFixed && channel[k].a == 0 && channel[k].by == 0)
        {
            fixed |= static_cast<Texel>(RoundInto(channel[k].At(x0 + 0.5) * tri.w, 0, 255)) << (8 * k);
            fixedBytes |= 1u << k;
        }
        else
            varying[n++] = k;
    }
    if (n < 4)
    {
#if defined(__SSE2__)
        const int wideEnd = g_wideSpanLoops.load(std::memory_order_relaxed) ? x1 : x0;
        const __m128d hi = _mm_set1_pd(255.0), two = _mm_set1_pd(2.0), w = _mm_set1_pd(tri.w);
        const __m128i base = _mm_set1_epi32(static_cast<int>(fixed));
        __m128d px = _mm_set_pd(x0 + 1.5, x0 + 0.5);
        if (n == 1)
        {
            // One channel: its plane held in registers.
            const RowPlane& p = channel[varying[0]];
            const __m128d a = _mm_set1_pd(p.a), by = _mm_set1_pd(p.by), c = _mm_set1_pd(p.c);
            const __m128i shift = _mm_cvtsi32_si128(8 * varying[0]);
            for (; x + 1 < wideEnd; x += 2, px = _mm_add_pd(px, two))
            {
                const __m128d v = _mm_add_pd(_mm_add_pd(_mm_mul_pd(a, px), by), c);
                _mm_storel_epi64(reinterpret_cast<__m128i*>(out + (x - x0)),
                                 _mm_or_si128(base, _mm_sll_epi32(RoundInto2(_mm_mul_pd(v, w), hi), shift)));
            }
        }
        for (; x + 1 < wideEnd; x += 2, px = _mm_add_pd(px, two))
        {
            __m128i packed = base;
            for (int i = 0; i < n; ++i)
            {
                const __m128i bytes = RoundInto2(_mm_mul_pd(At2(channel[varying[i]], px), w), hi);
                packed = _mm_or_si128(packed, _mm_slli_epi32(bytes, 8 * varying[i]));
            }
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + (x - x0)), packed);
        }
#endif
        for (; x < x1; ++x)
        {
            const double centre = x + 0.5;
            Texel texel = fixed;
            for (int i = 0; i < n; ++i)
                texel |= static_cast<Texel>(RoundInto(channel[varying[i]].At(centre) * tri.w, 0, 255))
                         << (8 * varying[i]);
            out[x - x0] = texel;
        }
        return fixedBytes;
    }
#if defined(__SSE2__)
    const int wideEnd = g_wideSpanLoops.load(std::memory_order_relaxed) ? x1 : x0;
    const __m128d hi = _mm_set1_pd(255.0), two = _mm_set1_pd(2.0), one = _mm_set1_pd(1.0);
    const __m128d fixedW = _mm_set1_pd(tri.w);
    if (!tri.wFixed && wideEnd == x1 && EightColumnSteps())
        x = RowColoursFour(invW, channel, x0, x1, out);
    __m128d px = _mm_set_pd(x + 1.5, x + 0.5);
    for (; x + 1 < wideEnd; x += 2, px = _mm_add_pd(px, two))
    {
        __m128d w = fixedW;
        if (!tri.wFixed)
        {
            // 1 / w, or 0 where it is 0 (NaN stays NaN, as the scalar test leaves it).
            const __m128d iw = At2(invW, px);
            w = _mm_and_pd(_mm_div_pd(one, iw), _mm_cmpneq_pd(iw, _mm_setzero_pd()));
        }
        __m128i packed = RoundInto2(_mm_mul_pd(At2(channel[0], px), w), hi);
        for (int k = 1; k < 4; ++k)
            packed = _mm_or_si128(packed,
                                  _mm_slli_epi32(RoundInto2(_mm_mul_pd(At2(channel[k], px), w), hi), 8 * k));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + (x - x0)), packed);
    }
#endif
    for (; x < x1; ++x)
    {
        const double centre = x + 0.5;
        double w = tri.w;
        if (!tri.wFixed)
        {
            const double iw = invW.At(centre);
            w = iw != 0 ? 1.0 / iw : 0.0;
        }
        out[x - x0] = Pack(RoundInto(channel[0].At(centre) * w, 0, 255), RoundInto(channel[1].At(centre) * w, 0, 255),
                           RoundInto(channel[2].At(centre) * w, 0, 255), RoundInto(channel[3].At(centre) * w, 0, 255));
    }
    return 0;
}

#if defined(__SSE2__)
// RowCoords' pixels x0.. four a step in AVX2's double lanes, each the same
// steps as the pixel loops; returns where it stopped (x1 less fewer than
// four pixels). The caller asks the processor.
[[gnu::target("avx2")]] int RowCoordsFour(const RowPlane& ps, const RowPlane& pt, const RowPlane& pq, bool qFixed,
                                          double fixedInvQ, int x0, int x1, float* us, float* vs)
{
    const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0), four = _mm256_set1_pd(4.0),
                  fixed = _mm256_set1_pd(fixedInvQ);
    __m256d px = _mm256_set_pd(x0 + 3.5, x0 + 2.5, x0 + 1.5, x0 + 0.5);
    int x = x0;
    for (; x + 4 <= x1; x += 4, px = _mm256_add_pd(px, four))
    {
        __m256d inv = fixed;
        if (!qFixed)
        {
            const __m256d q = At4(pq, px);
            inv = _mm256_and_pd(_mm256_div_pd(one, q), _mm256_cmp_pd(q, zero, _CMP_NEQ_UQ));
        }
        _mm_storeu_ps(us + (x - x0), _mm256_cvtpd_ps(_mm256_mul_pd(At4(ps, px), inv)));
        _mm_storeu_ps(vs + (x - x0), _mm256_cvtpd_ps(_mm256_mul_pd(At4(pt, px), inv)));
    }
    return x;
}
#endif

// A map's coordinates at pixels x0..x1 of a row (at most a row of the frame
// buffer), s and t over q (1 / q fixed when qFixed) as floats, as the pixel
// loops work them out; two or four pixels a step where the processor has the
// lanes.
void RowCoords(const RowPlane& ps, const RowPlane& pt, const RowPlane& pq, bool qFixed, double fixedInvQ, int x0,
               int x1, float* us, float* vs)
{
    int x = x0;
#if defined(__SSE2__)
    const int wideEnd = g_wideSpanLoops.load(std::memory_order_relaxed) ? x1 : x0;
    const __m128d two = _mm_set1_pd(2.0), one = _mm_set1_pd(1.0), fixed = _mm_set1_pd(fixedInvQ);
    if (wideEnd == x1 && EightColumnSteps())
        x = RowCoordsFour(ps, pt, pq, qFixed, fixedInvQ, x0, x1, us, vs);
    __m128d px = _mm_set_pd(x + 1.5, x + 0.5);
    for (; x + 1 < wideEnd; x += 2, px = _mm_add_pd(px, two))
    {
        __m128d inv = fixed;
        if (!qFixed)
        {
            const __m128d q = At2(pq, px);
            inv = _mm_and_pd(_mm_div_pd(one, q), _mm_cmpneq_pd(q, _mm_setzero_pd()));
        }
        _mm_storel_pi(reinterpret_cast<__m64*>(us + (x - x0)), _mm_cvtpd_ps(_mm_mul_pd(At2(ps, px), inv)));
        _mm_storel_pi(reinterpret_cast<__m64*>(vs + (x - x0)), _mm_cvtpd_ps(_mm_mul_pd(At2(pt, px), inv)));
    }
#endif
    for (; x < x1; ++x)
    {
        const double centre = x + 0.5;
        double inv = fixedInvQ;
        if (!qFixed)
        {
            const double q = pq.At(centre);
            inv = q != 0 ? 1.0 / q : 0.0;
        }
        us[x - x0] = static_cast<float>(ps.At(centre) * inv);
        vs[x - x0] = static_cast<float>(pt.At(centre) * inv);
    }
}

// Where the bilinear samples along a span read a w x h map: columns xa, xb,
// rows ya, yb, and the weights toward xb and yb (LinearFootprint's).
struct LinearTaps
{
    int xa[W], xb[W], ya[W], yb[W], wu[W], wv[W];
};
struct LinearTaps4
{
    int xa[4], xb[4], ya[4], yb[4], wu[4], wv[4];
};

#if defined(__SSE2__)
// SafeCoord of four coordinates times the size n, in the same float steps.
[[gnu::always_inline]] inline __m128 SafeCoordsTimes(__m128 coord, int n)
{
    const __m128 infinity = _mm_set1_ps(__builtin_inff());
    const __m128 absolute = _mm_and_ps(coord, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
    const __m128 finite = _mm_and_ps(_mm_cmpord_ps(coord, coord), _mm_cmplt_ps(absolute, infinity));
    const __m128 safe =
        _mm_and_ps(finite, _mm_min_ps(_mm_max_ps(coord, _mm_set1_ps(-1.0e6f)), _mm_set1_ps(1.0e6f)));
    return _mm_mul_ps(safe, _mm_set1_ps(static_cast<float>(n)));
}

// FloorToInt of four.
[[gnu::always_inline]] inline __m128i FloorsFour(__m128 v)
{
    const __m128i truncated = _mm_cvttps_epi32(v);
    return _mm_add_epi32(truncated, _mm_castps_si128(_mm_cmplt_ps(v, _mm_cvtepi32_ps(truncated))));
}

// LinearFootprint's first texel for four coordinates at once, in the same
// float steps: SafeCoord, times the size, less a half (g), rounded down.
[[gnu::always_inline]] inline __m128i FootprintsFirst(__m128 coord, int n, __m128& g)
{
    g = _mm_sub_ps(SafeCoordsTimes(coord, n), _mm_set1_ps(0.5f));
    return FloorsFour(g);
}

// And their weights: (g - first) x 256 rounded as RoundInto does.
[[gnu::always_inline]] inline __m128i FootprintsWeight(__m128 g, __m128i first)
{
    const __m128 scaled = _mm_mul_ps(_mm_sub_ps(g, _mm_cvtepi32_ps(first)), _mm_set1_ps(256.0f));
    const __m128d half = _mm_set1_pd(0.5);
    const __m128i lo = _mm_cvttpd_epi32(_mm_add_pd(_mm_cvtps_pd(scaled), half));
    const __m128i hi = _mm_cvttpd_epi32(_mm_add_pd(_mm_cvtps_pd(_mm_movehl_ps(scaled, scaled)), half));
    return _mm_unpacklo_epi64(lo, hi);
}

// LinearFootprint's first texel and weight for four coordinates at once.
[[gnu::always_inline]] inline void FootprintsFour(__m128 coord, int n, __m128i& first, __m128i& weight)
{
    __m128 g;
    first = FootprintsFirst(coord, n, g);
    weight = FootprintsWeight(g, first);
}

#endif

// The taps of n samples at coordinates us, vs: what Filter and
// FilterRepeating read and weigh; four samples a step where the processor
// has the lanes. repeating: both ways repeat (powers of two).
void RowLinearTaps(const float* us, const float* vs, int w, int h, uint8_t wrapS, uint8_t wrapT, bool repeating,
                   int n, LinearTaps& taps)
{
    int i = 0;
#if defined(__SSE2__)
    const int wideEnd = g_wideSpanLoops.load(std::memory_order_relaxed) ? n : 0;
    const __m128i one = _mm_set1_epi32(1);
    // Four samples a step along one axis, a register for their u and one for
    // their v.
    const auto axis = [&](__m128 coords, int extent, int* firsts, int* seconds, int* weights, int lastIndex,
                          uint8_t wrap)
    {
        __m128i a, weight;
        FootprintsFour(coords, extent, a, weight);
        __m128i b = _mm_add_epi32(a, one);
        const __m128i lastOne = _mm_set1_epi32(lastIndex);
        if (repeating)
            a = _mm_and_si128(a, lastOne), b = _mm_and_si128(b, lastOne);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(firsts), a);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(seconds), b);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(weights), weight);
        if (repeating)
            return;
        // Outside the map each index wraps as LinearFootprint wraps it.
        const __m128i outside = _mm_or_si128(_mm_cmplt_epi32(a, _mm_setzero_si128()), _mm_cmpgt_epi32(b, lastOne));
        if (_mm_movemask_epi8(outside) == 0)
            return;
        for (int k = 0; k < 4; ++k)
            if (!(firsts[k] >= 0 && firsts[k] + 1 <= lastIndex))
            {
                const int count = lastIndex + 1;
                seconds[k] = Wrap(firsts[k] + 1, count, wrap), firsts[k] = Wrap(firsts[k], count, wrap);
            }
    };
    for (; i + 3 < wideEnd; i += 4)
    {
        axis(_mm_loadu_ps(us + i), w, taps.xa + i, taps.xb + i, taps.wu + i, w - 1, wrapS);
        axis(_mm_loadu_ps(vs + i), h, taps.ya + i, taps.yb + i, taps.wv + i, h - 1, wrapT);
    }
    if (i < wideEnd)
    {
        // The last one to three samples through the same step, padded.
        float u4[4] = {}, v4[4] = {};
        LinearTaps4 t;
        const int left = wideEnd - i;
        std::copy(us + i, us + wideEnd, u4);
        std::copy(vs + i, vs + wideEnd, v4);
        axis(_mm_loadu_ps(u4), w, t.xa, t.xb, t.wu, w - 1, wrapS);
        axis(_mm_loadu_ps(v4), h, t.ya, t.yb, t.wv, h - 1, wrapT);
        for (int k = 0; k < left; ++k, ++i)
        {
            taps.xa[i] = t.xa[k], taps.xb[i] = t.xb[k], taps.wu[i] = t.wu[k];
            taps.ya[i] = t.ya[k], taps.yb[i] = t.yb[k], taps.wv[i] = t.wv[k];
        }
    }
#endif
    for (; i < n; ++i)
    {
        const Footprint fx = LinearFootprint(us[i], w, wrapS), fy = LinearFootprint(vs[i], h, wrapT);
        taps.xa[i] = fx.a, taps.xb[i] = fx.b, taps.wu[i] = fx.weight;
        taps.ya[i] = fy.a, taps.yb[i] = fy.b, taps.wv[i] = fy.weight;
    }
}

#if defined(__SSE2__)
// An alpha ramp's rows (AlphaRampOf) in AVX2's lanes: the alphas four a
// step in lanes of doubles, each what the pixel loops work out, spread over
// the pixels' colour bytes, and each byte blended in a 16-bit lane as
// BlendFour blends a pixel's channel. Made once a triangle; each row brings
// its b * y.
class AlphaRampSixteen
{
public:
    [[gnu::target("avx2")]] AlphaRampSixteen(const BlendFour& four, const BlendState& blend, Texel colour,
                                             const Plane& alpha, double w)
        : a_(_mm256_set1_pd(alpha.a)), c_(_mm256_set1_pd(alpha.c)), w_(_mm256_set1_pd(w)),
          replaces_(four.Replaces()), adds_(four.Adds())
    {
        // A pixel of alpha 0 keeps its bytes exactly where the source factor
        // is then 0 and the destination's 255 (or added): (255 d + 127) / 255
        // is d. Pixels beside a span then ride in its steps with alpha 0.
        const BlendFactor& fs = blend.source;
        const BlendFactor& fd = blend.destination;
        masks_ = !replaces_ && fs.Of(0, 0) == 0 && (adds_ || fd.Of(0, 0) == 255);
        // Source over: the factors a and 255 - a.
        over_ = masks_ && !adds_ && fs.base == 0 && fs.alpha == 1 && fd.base == 255 && fd.alpha == ~0u;
        // With w 1 and every value the plane takes over the frame well
        // inside an int's range, the clamp to 0..255 is the packs'
        // saturation: a value below 0 truncates (after adding a half) to 0
        // or below, one above 255 to 255 or above; in between the lanes
        // round as RoundInto does. x * 1 is x, so w's product is left out.
        const double bound = (std::abs(alpha.a) * (W + 1) + std::abs(alpha.b) * (H + 1) + std::abs(alpha.c));
        plain_ = w == 1.0 && bound < 1.0e9;
        black_ = (colour & 0xFFFFFF) == 0;
        const __m128i pixels = _mm_set1_epi32(static_cast<int>(colour));
        // Byte j of the three steps' sixteen colour bytes is channel j % 3.
        const __m128i channels[3] = {_mm_setr_epi8(0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0),
                                     _mm_setr_epi8(1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1),
                                     _mm_setr_epi8(2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2)};
        for (int i = 0; i < 3; ++i)
            colour_[i] = _mm256_cvtepu8_epi16(_mm_shuffle_epi8(pixels, channels[i]));
        // A pair's colour bytes from channel i on, as BlendPair unpacks them.
        const __m256i zero = _mm256_setzero_si256();
        for (int i = 0; i < 3; ++i)
        {
            const __m256i bytes = _mm256_setr_m128i(_mm_shuffle_epi8(pixels, channels[i]),
                                                    _mm_shuffle_epi8(pixels, channels[(i + 1) % 3]));
            pairColour_[i][0] = _mm256_unpacklo_epi8(bytes, zero);
            pairColour_[i][1] = _mm256_unpackhi_epi8(bytes, zero);
        }
        sourceBase_ = _mm256_broadcastsi128_si256(four.SourceBase());
        sourceAlpha_ = _mm256_broadcastsi128_si256(four.SourceAlpha());
        destinationBase_ = _mm256_broadcastsi128_si256(four.DestinationBase());
        destinationAlpha_ = _mm256_broadcastsi128_si256(four.DestinationAlpha());
    }

    // a x px of columns from..to into products (indexed by column), as the
    // lanes work it out: the same product for every row.
    [[gnu::target("avx2")]] void Products(int from, int to, double* products) const
    {
        int x = from;
        for (; x + 4 <= to; x += 4)
            _mm256_storeu_pd(products + x,
                             _mm256_mul_pd(a_, _mm256_add_pd(_mm256_set1_pd(static_cast<double>(x)), centres_[0])));
        for (; x < to; ++x)
            products[x] = _mm256_cvtsd_f64(a_) * (x + 0.5);
    }

    // Whether Span applies, and its template arguments: the blend's kind
    // and Plain().
    static constexpr int kAnyBlend = 0, kOver = 1, kOverBlack = 2;
    bool Masks() const { return masks_; }
    int Kind() const { return over_ ? (black_ ? kOverBlack : kOver) : kAnyBlend; }
    bool Plain() const { return plain_; }

    // Pixels x0..x1 of row y in steps of sixteen from x0 (the last one of
    // one to eight pixels a step of eight), each step within the row: its
    // pixels outside the span take alpha 0, which leaves them as they are
    // (Masks()). Each run of sixteen colour bytes goes to run(at, alphas):
    // at its first byte's offset in the frame times four plus its first
    // channel, alphas what BlendRun takes for each byte (a spread over the
    // byte's pixel; 255 - a for a black source). Runs that leave every byte
    // as it is are not handed on.
    template <int Kind, bool IsPlain, class Run>
    // products: a x px of each column the steps read (Products), where Plain().
    [[gnu::target("avx2"), gnu::always_inline]] void Runs(int y, double by, int x0, int x1, const double* products,
                                                          Run&& run) const
    {
        const __m256d rowBy = _mm256_set1_pd(by);
        // Alpha 0 as BlendRun takes it.
        const __m128i keep = _mm_set1_epi8(Kind == kOverBlack ? -1 : 0);
        const uint32_t rowAt = static_cast<uint32_t>(3 * W * y);
        const auto hand = [&](uint32_t at, __m128i alphas)
        {
            if (_mm_movemask_epi8(_mm_cmpeq_epi8(alphas, keep)) != 0xFFFF)
                run(4 * at + at % 3, alphas);
        };
        for (int x = x0; x < x1; x += 16)
        {
            const int left = x1 - x;
            if (left <= 8)
            {
                const int from = Min(x, W - 8);
                __m128i alphas = AlphasOf<2, IsPlain>(from, rowBy, products);
                if (from != x)
                    alphas = _mm_and_si128(alphas, Window(x - from, x1 - from));
                else if (left != 8)
                    alphas = _mm_and_si128(alphas, Below(left));
                // A black source over takes 255 - a alone: the bytes' complement.
                if constexpr (Kind == kOverBlack)
                    alphas = _mm_xor_si128(alphas, _mm_set1_epi8(-1));
                // The eight pixels' 24 bytes: a run from their first byte and
                // one from their ninth, its first eight bytes kept, that ends
                // with them within the row.
                const uint32_t at = rowAt + static_cast<uint32_t>(3 * from);
                hand(at, _mm_shuffle_epi8(alphas, spread_[0]));
                hand(at + 8, _mm_unpacklo_epi64(keep, _mm_shuffle_epi8(alphas, spread_[1])));
                return;
            }
            const int from = Min(x, W - 16);
            __m128i alphas = AlphasOf<4, IsPlain>(from, rowBy, products);
            if (from != x)
                alphas = _mm_and_si128(alphas, Window(x - from, x1 - from));
            else if (left < 16)
                alphas = _mm_and_si128(alphas, Below(left));
            if constexpr (Kind == kOverBlack)
                alphas = _mm_xor_si128(alphas, _mm_set1_epi8(-1));
            const uint32_t at = rowAt + static_cast<uint32_t>(3 * from);
            for (int i = 0; i < 3; ++i)
                hand(at + 16 * static_cast<uint32_t>(i), _mm_shuffle_epi8(alphas, spread_[i]));
        }
    }

    // A run of Runs blended over the frame's bytes (frame: its first).
    template <int Kind>
    [[gnu::target("avx2"), gnu::always_inline]] void BlendRun(uint8_t* frame, uint32_t run, __m128i alphas) const
    {
        uint8_t* p = frame + (run >> 2);
        const __m128i destination = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), Blended<Kind>(colour_[run & 3], alphas, destination));
    }

    // Two runs one after the other (32 bytes from run's) blended as BlendRun
    // blends each, source over: bytes 0-7 and 16-23 in one register's 16-bit
    // lanes, 8-15 and 24-31 in another, as the bytes unpack and pack back.
    template <int Kind>
    [[gnu::target("avx2"), gnu::always_inline]] void BlendPair(uint8_t* frame, uint32_t run, __m256i alphas) const
    {
        BlendPairAt<Kind>(frame + (run >> 2), run & 3, alphas);
    }

    // BlendPair's 32 bytes at p, the first of channel `channel`.
    template <int Kind>
    [[gnu::target("avx2"), gnu::always_inline]] void BlendPairAt(uint8_t* p, uint32_t channel, __m256i alphas) const
    {
        static_assert(Kind != kAnyBlend);
        const __m256i zero = _mm256_setzero_si256();
        const __m256i destination = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const auto half = [&](__m256i d, __m256i a, const __m256i& colour) __attribute__((always_inline, target("avx2")))
        {
            __m256i sum;
            if constexpr (Kind == kOver)
                sum = _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(d, _mm256_sub_epi16(top_, a)), bias_),
                                       _mm256_mullo_epi16(colour, a));
            else
                sum = _mm256_add_epi16(_mm256_mullo_epi16(d, a), bias_);
            return _mm256_srli_epi16(_mm256_mulhi_epu16(sum, reciprocal_), 7);
        };
        const __m256i lo = half(_mm256_unpacklo_epi8(destination, zero), _mm256_unpacklo_epi8(alphas, zero),
                                pairColour_[channel][0]);
        const __m256i hi = half(_mm256_unpackhi_epi8(destination, zero), _mm256_unpackhi_epi8(alphas, zero),
                                pairColour_[channel][1]);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_packus_epi16(lo, hi));
    }

    // Stretches of windows of 32 bytes (MergedRuns: each stretch its first
    // window's run and how many) blended over the frame as BlendPairAt
    // blends each window, two windows a step in 64-byte lanes: a lane of
    // sixteen bytes unpacks and packs back within itself, so each window's
    // 16-bit sums are those of BlendPairAt.
    template <int Kind>
    [[gnu::target("avx512f,avx512bw,avx512vl")]] void StretchesWide(uint8_t* frame, const uint32_t* runs, size_t n,
                                                                    const uint8_t* alphas) const
    {
        static_assert(Kind != kAnyBlend);
        // Two windows from channel c: c's colour, then that of the channel
        // two on (a window's first byte is two channels on from the one
        // before's).
        const auto next = [](uint32_t c) { return c == 0 ? 2u : c - 1; };
        __m512i colours[3][2];
        for (uint32_t c = 0; c < 3; ++c)
            for (int h = 0; h < 2; ++h)
            {
                alignas(64) __m256i both[2] = {pairColour_[c][h], pairColour_[next(c)][h]};
                colours[c][h] = _mm512_load_si512(both);
            }
        const __m512i zero = _mm512_setzero_si512(), top = _mm512_set1_epi16(255), bias = _mm512_set1_epi16(127),
                      reciprocal = _mm512_set1_epi16(static_cast<int16_t>(0x8081));
        const auto half = [&](__m512i d, __m512i a, __m512i colour)
                              __attribute__((always_inline, target("avx512f,avx512bw,avx512vl")))
        {
            __m512i sum;
            if constexpr (Kind == kOver)
                sum = _mm512_add_epi16(_mm512_add_epi16(_mm512_mullo_epi16(d, _mm512_sub_epi16(top, a)), bias),
                                       _mm512_mullo_epi16(colour, a));
            else
                sum = _mm512_add_epi16(_mm512_mullo_epi16(d, a), bias);
            return _mm512_srli_epi16(_mm512_mulhi_epu16(sum, reciprocal), 7);
        };
        for (size_t i = 0; i < n; i += 2)
        {
            uint8_t* p = frame + (runs[i] >> 2);
            uint32_t channel = runs[i] & 3, windows = runs[i + 1];
            for (; windows >= 2; windows -= 2, p += 64, alphas += 64, channel = next(next(channel)))
            {
                const __m512i destination = _mm512_loadu_si512(p);
                const __m512i a = _mm512_loadu_si512(alphas);
                const __m512i lo = half(_mm512_unpacklo_epi8(destination, zero), _mm512_unpacklo_epi8(a, zero),
                                        colours[channel][0]);
                const __m512i hi = half(_mm512_unpackhi_epi8(destination, zero), _mm512_unpackhi_epi8(a, zero),
                                        colours[channel][1]);
                _mm512_storeu_si512(p, _mm512_packus_epi16(lo, hi));
            }
            if (windows != 0)
            {
                BlendPairAt<Kind>(p, channel, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(alphas)));
                alphas += 32;
            }
        }
    }

    // Pixels x0..x1 of a row (by: the alpha plane's b times the row's y).
    [[gnu::target("avx2"), gnu::always_inline]] void Row(uint8_t* row, double by, int x0, int x1) const
    {
        const __m256d rowBy = _mm256_set1_pd(by);
        const int n = x1 - x0;
        if (n >= 16)
            Long(row, rowBy, x0, x1);
        else if (n > 8)
            Short(row, rowBy, x0, x1);
        else
            Eight(row, rowBy, x0, x1);
    }

private:
    // Sixteen and more: steps of sixteen; the last sixteen pixels are
    // blended first, from the destination as it is, and stored last, over
    // the pixels of theirs the steps before wrote alike.
    [[gnu::target("avx2"), gnu::always_inline]] void Long(uint8_t* row, __m256d by, int x0, int x1) const
    {
        uint8_t last[48];
        const bool tail = (x1 - x0) % 16 != 0;
        if (tail)
            Step(Alphas<4>(x1 - 16, by), row + 3 * (x1 - 16), last);
        for (int x = x0; x + 16 <= x1; x += 16)
            Step(Alphas<4>(x, by), row + 3 * x, row + 3 * x);
        if (tail)
            std::memcpy(row + 3 * (x1 - 16), last, sizeof last);
    }

    // Nine to fifteen pixels: the step of sixteen that holds them within the
    // row, its other pixels' bytes written back as they were.
    [[gnu::target("avx2"), gnu::always_inline]] void Short(uint8_t* row, __m256d by, int x0, int x1) const
    {
        const int from = Min(x0, W - 16);
        uint8_t* p = row + 3 * from;
        alignas(16) uint8_t blended[48];
        Step(Alphas<4>(from, by), p, blended);
        const __m128i first = _mm_set1_epi8(static_cast<char>(3 * (x0 - from) - 1));
        const __m128i end = _mm_set1_epi8(static_cast<char>(3 * (x1 - from)));
        for (int i = 0; i < 3; ++i)
        {
            const __m128i inside = Inside(16 * i, first, end);
            const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
            const __m128i after = _mm_load_si128(reinterpret_cast<const __m128i*>(blended + 16 * i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16 * i), _mm_blendv_epi8(before, after, inside));
        }
    }

    // One to eight pixels: the eight that hold them within the row (their
    // 24 bytes: one register of sixteen and half of one), the other pixels'
    // bytes written back as they were.
    [[gnu::target("avx2"), gnu::always_inline]] void Eight(uint8_t* row, __m256d by, int x0, int x1) const
    {
        const int from = Min(x0, W - 8);
        uint8_t* p = row + 3 * from;
        const __m128i alphas = Alphas<2>(from, by);
        const __m128i first = _mm_set1_epi8(static_cast<char>(3 * (x0 - from) - 1));
        const __m128i end = _mm_set1_epi8(static_cast<char>(3 * (x1 - from)));
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i after = Channel(0, alphas, before);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_blendv_epi8(before, after, Inside(0, first, end)));
        const __m128i beforeHigh = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 16));
        const __m128i afterHigh = Channel(1, alphas, beforeHigh);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 16),
                         _mm_blendv_epi8(beforeHigh, afterHigh, Inside(16, first, end)));
    }

    // Which of sixteen bytes from byte `at` on lie after first and before end.
    [[gnu::always_inline]] static __m128i Inside(int at, __m128i first, __m128i end)
    {
        const __m128i index = _mm_add_epi8(_mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                                           _mm_set1_epi8(static_cast<char>(at)));
        return _mm_and_si128(_mm_cmpgt_epi8(index, first), _mm_cmplt_epi8(index, end));
    }

    // Pixels x.. x + 4 * Steps - 1's alphas, a byte each.
    template <int Steps>
    [[gnu::target("avx2"), gnu::always_inline]] __m128i Alphas(int x, __m256d by) const
    {
        const __m256d zero = _mm256_setzero_pd(), top = _mm256_set1_pd(255.0), half = _mm256_set1_pd(0.5),
                      step = _mm256_set1_pd(4.0);
        __m256d px = _mm256_set_pd(x + 3.5, x + 2.5, x + 1.5, x + 0.5);
        __m128i four32[4] = {};
        for (int k = 0; k < Steps; ++k)
        {
            // a * px + by + c, times w, as RowPlane::At and the pixel loops
            // work it; RoundInto(v, 0, 255): NaN gives 0, as RoundInto2.
            const __m256d at = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(a_, px), by), c_);
            const __m256d v = _mm256_min_pd(_mm256_max_pd(_mm256_mul_pd(at, w_), zero), top);
            four32[k] = _mm256_cvttpd_epi32(_mm256_add_pd(v, half));
            px = _mm256_add_pd(px, step);
        }
        return _mm_packus_epi16(_mm_packs_epi32(four32[0], four32[1]), _mm_packs_epi32(four32[2], four32[3]));
    }

    // Bytes 0xFF in lanes below hi (0..16), 0 from it on.
    [[gnu::always_inline]] static __m128i Below(int hi)
    {
        static constexpr uint8_t kBelow[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                               0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0,    0,    0,    0,    0,    0,
                                               0,    0,    0,    0,    0,    0,    0,    0,    0,    0};
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(kBelow + 16 - hi));
    }

    // Bytes 0xFF from lane lo up to lane hi (clamped to 0..16), 0 elsewhere.
    [[gnu::always_inline]] static __m128i Window(int lo, int hi)
    {
        return _mm_andnot_si128(Below(Max(lo, 0)), Below(Min(hi, 16)));
    }

    // Alphas<Count> as Span works them out: without the clamp and w where
    // Plain() holds, a x px of each column read from products.
    template <int Count, bool IsPlain>
    [[gnu::target("avx2"), gnu::always_inline]] __m128i AlphasOf(int x, __m256d by, const double* products) const
    {
        if constexpr (!IsPlain)
            return Alphas<Count>(x, by);
        __m128i four32[4] = {};
        for (int k = 0; k < Count; ++k)
        {
            const __m256d at = _mm256_add_pd(_mm256_add_pd(_mm256_loadu_pd(products + x + 4 * k), by), c_);
            four32[k] = _mm256_cvttpd_epi32(_mm256_add_pd(at, half_));
        }
        return _mm_packus_epi16(_mm_packs_epi32(four32[0], four32[1]), _mm_packs_epi32(four32[2], four32[3]));
    }

    // Channel's blend of sixteen colour bytes, each with its own alpha
    // (alphas: a byte each, spread as Channel spreads them; colour: the
    // source's bytes in their places), and source over worked out from a and
    // 255 - a alone (for a black source, from 255 - a in alphas' place, the
    // colour's product left out).
    template <int Kind>
    [[gnu::target("avx2"), gnu::always_inline]] __m128i Blended(const __m256i& colour, __m128i alphas,
                                                                __m128i destination) const
    {
        if constexpr (Kind == kAnyBlend)
            return ChannelOf(colour, alphas, destination);
        const __m256i d = _mm256_cvtepu8_epi16(destination);
        __m256i sum;
        if constexpr (Kind == kOver)
        {
            const __m256i a = _mm256_cvtepu8_epi16(alphas);
            sum = _mm256_add_epi16(_mm256_mullo_epi16(d, _mm256_sub_epi16(top_, a)), bias_);
            sum = _mm256_add_epi16(sum, _mm256_mullo_epi16(colour, a));
        }
        else
        {
            // alphas: 255 - a already (Runs' black steps).
            const __m256i inverse = _mm256_cvtepu8_epi16(alphas);
            sum = _mm256_add_epi16(_mm256_mullo_epi16(d, inverse), bias_);
        }
        const __m256i blended = _mm256_srli_epi16(_mm256_mulhi_epu16(sum, reciprocal_), 7);
        return _mm_packus_epi16(_mm256_castsi256_si128(blended), _mm256_extracti128_si256(blended, 1));
    }

    // Sixteen pixels blended over their colour bytes in, into out.
    [[gnu::target("avx2"), gnu::always_inline]] void Step(__m128i alphas, const uint8_t* in, uint8_t* out) const
    {
        for (int i = 0; i < 3; ++i)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * i),
                             Channel(i, alphas, _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * i))));
    }

    // The i-th sixteen colour bytes of sixteen pixels blended over d.
    [[gnu::target("avx2"), gnu::always_inline]] __m128i Channel(int i, __m128i alphas, __m128i destination) const
    {
        // Byte j of the three steps' sixteen colour bytes is pixel j / 3's.
        const __m128i spread[3] = {_mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5),
                                   _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10),
                                   _mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15)};
        return ChannelOf(colour_[i], _mm_shuffle_epi8(alphas, spread[i]), destination);
    }

    // Sixteen colour bytes blended over d, each with its own alpha.
    [[gnu::target("avx2"), gnu::always_inline]] __m128i ChannelOf(const __m256i& colour, __m128i alphas,
                                                                  __m128i destination) const
    {
        const __m256i bias = _mm256_set1_epi16(127), reciprocal = _mm256_set1_epi16(static_cast<int16_t>(0x8081));
        __m256i blended = colour;
        if (!replaces_)
        {
            const __m256i a = _mm256_cvtepu8_epi16(alphas);
            const __m256i d = _mm256_cvtepu8_epi16(destination);
            const __m256i fs = _mm256_add_epi16(sourceBase_, _mm256_mullo_epi16(sourceAlpha_, a));
            const __m256i product = _mm256_add_epi16(_mm256_mullo_epi16(colour, fs), bias);
            if (adds_)
                blended = _mm256_add_epi16(d, _mm256_srli_epi16(_mm256_mulhi_epu16(product, reciprocal), 7));
            else
            {
                const __m256i fd = _mm256_add_epi16(destinationBase_, _mm256_mullo_epi16(destinationAlpha_, a));
                const __m256i sum = _mm256_add_epi16(product, _mm256_mullo_epi16(d, fd));
                blended = _mm256_srli_epi16(_mm256_mulhi_epu16(sum, reciprocal), 7);
            }
        }
        return _mm_packus_epi16(_mm256_castsi256_si128(blended), _mm256_extracti128_si256(blended, 1));
    }

    __m256d a_, c_, w_;
    bool replaces_, adds_, masks_ = false, over_ = false, plain_ = false, black_ = false;
    __m256i colour_[3];
    __m256i pairColour_[3][2];
    // Span's constants, kept where its loops read them.
    __m256d half_ = _mm256_set1_pd(0.5);
    __m256d centres_[4] = {_mm256_setr_pd(0.5, 1.5, 2.5, 3.5), _mm256_setr_pd(4.5, 5.5, 6.5, 7.5),
                           _mm256_setr_pd(8.5, 9.5, 10.5, 11.5), _mm256_setr_pd(12.5, 13.5, 14.5, 15.5)};
    __m256i top_ = _mm256_set1_epi16(255), bias_ = _mm256_set1_epi16(127),
            reciprocal_ = _mm256_set1_epi16(static_cast<int16_t>(0x8081));
    __m128i spread_[3] = {_mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5),
                          _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10),
                          _mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15)};
    __m256i sourceBase_, sourceAlpha_, destinationBase_, destinationAlpha_;
};
#endif

// Whether the triangle's pixels through the draw's channel stage go
// AlphaRampSpan's way (tri.alphaRamp), and the colour they blend: its colour
// is the same everywhere but its alpha, the stage takes the alpha as it is
// and passes every pixel, and the blend goes four pixels a step (an eye
// vignette's strips).
void AlphaRampOf(const Setup& setup, TriShade& tri)
{
    tri.alphaRamp = false;
    const ChannelStage& stage = setup.channelStage;
    if (!stage.tables || tri.flat)
        return;
    const TexelTables& tables = *stage.tables;
    const Plane* colour = &tri.planes.attr[A_CLR0 + 4 * stage.channel];
    bool ramp = tri.wFixed && tables.allPass && tables.alphaAsIs && !setup.s->zCompare && setup.s->colorUpdate;
    for (int k = 0; k < 4; ++k)
        ramp = ramp && stage.source[k] == k && (k == 3 || Constant(colour[k]));
#if defined(__SSE2__)
    BlendFour blends;
    ramp = ramp && blends.Make(tri.blend);
#else
    ramp = false;
#endif
    if (!ramp)
        return;
    // The colour's bytes are each plane's constant, as RowColours works out
    // a flat channel.
    uint8_t bytes[3];
    for (int k = 0; k < 3; ++k)
        bytes[k] = tables.color[k][RoundInto(colour[k].c * tri.w, 0, 255)];
    tri.alphaRampColour = Pack(bytes[0], bytes[1], bytes[2], 0);
    tri.alphaRamp = true;
}

#if defined(__SSE2__)
// Row y's span of an alpha ramp (AlphaRampOf) four pixels a step, without
// the general span's set-up: the alpha worked out along the span as
// RowColours does, blended as TableSpan does (processors without AVX2, and
// with the wide loops off; RampRows takes the others). False when the
// triangle is no such one.
bool AlphaRampSpan(const TriShade& tri, const Plane* colour, int y, int x0, int x1, uint32_t& passedTop,
                   uint32_t& reached)
{
    if (!tri.alphaRamp || !g_wideSpans.load(std::memory_order_relaxed))
        return false;
    BlendFour four;
    four.Make(tri.blend);
    const RowPlane alpha(colour[3], y + 0.5);
    const __m128i base = _mm_set1_epi32(static_cast<int>(tri.alphaRampColour));
    const __m128d hi = _mm_set1_pd(255.0), w = _mm_set1_pd(tri.w);
    // Four pixels' colours from at on, in RowColours' steps of two.
    const auto colours = [&](int at)
    {
        const __m128d px01 = _mm_set_pd(at + 1.5, at + 0.5), px23 = _mm_set_pd(at + 3.5, at + 2.5);
        const __m128i a01 = RoundInto2(_mm_mul_pd(At2(alpha, px01), w), hi);
        const __m128i a23 = RoundInto2(_mm_mul_pd(At2(alpha, px23), w), hi);
        return _mm_or_si128(base, _mm_slli_epi32(_mm_unpacklo_epi64(a01, a23), 24));
    };
    uint8_t* row = g_color[y][0];
    passedTop += static_cast<uint32_t>(x1 - x0), reached += static_cast<uint32_t>(x1 - x0);
    // The last four pixels blended first, from the destination as it is, when
    // the steps of four leave one to three: stored last, over the pixels of
    // theirs the steps wrote alike.
    const bool lastFour = x1 - x0 > 4 && (x1 - x0) % 4 != 0;
    uint8_t last[12];
    if (lastFour)
    {
        alignas(16) Texel step[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(step), colours(x1 - 4));
        std::memcpy(last, row + 3 * (x1 - 4), sizeof last);
        four.Four(step, last);
    }
    int x = x0;
    for (; x + 4 <= x1; x += 4)
    {
        alignas(16) Texel step[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(step), colours(x));
        four.Four(step, row + 3 * x);
    }
    if (lastFour)
        std::memcpy(row + 3 * (x1 - 4), last, sizeof last);
    else if (x < x1)
    {
        // The last one to three pixels: a step of their own over a copy of
        // them, the rest of it left out.
        const size_t bytes = static_cast<size_t>(x1 - x) * 3;
        alignas(16) Texel step[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(step), colours(x));
        uint8_t pixels[12] = {};
        std::memcpy(pixels, row + 3 * x, bytes);
        four.Four(step, pixels);
        std::memcpy(row + 3 * x, pixels, bytes);
    }
    return true;
}
#endif

// Filter's point samples of decoded texels of a w x h map at n coordinates
// us, vs; the texels' places four a step where the processor has the lanes.
void RowNearestSamples(const GXColor* texels, int w, int h, uint8_t wrapS, uint8_t wrapT, const float* us,
                       const float* vs, int n, Texel* out)
{
    const DecodedTexelAt at{texels, static_cast<size_t>(w)};
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4)
    {
        alignas(16) int xs[4], ys[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(xs), FloorsFour(SafeCoordsTimes(_mm_loadu_ps(us + i), w)));
        _mm_store_si128(reinterpret_cast<__m128i*>(ys), FloorsFour(SafeCoordsTimes(_mm_loadu_ps(vs + i), h)));
        for (int k = 0; k < 4; ++k)
        {
            // Inside the map every wrap mode leaves the index as it is.
            const int x = xs[k] >= 0 && xs[k] < w ? xs[k] : Wrap(xs[k], w, wrapS);
            const int y = ys[k] >= 0 && ys[k] < h ? ys[k] : Wrap(ys[k], h, wrapT);
            out[i + k] = at(x, y);
        }
    }
#endif
    for (; i < n; ++i)
        out[i] = Filter(at, w, h, wrapS, wrapT, us[i], vs[i], false);
}

#if defined(__SSE2__)
// Four bilinear samples from their texels' places in decoded texels
// (places[0] and [1] the top row's left and right texels, [2] and [3] the
// bottom row's), weighed by weights(wu, wv). sideBySide: each row's right
// texel follows its left one and is read with it in one load ([1] and [3]
// are not read).
template <class Weights>
[[gnu::always_inline]] inline __m128i WeighPlaces(const GXColor* texels, const int (&places)[4][4], bool sideBySide,
                                                  const Weights& weights)
{
    if (sideBySide)
    {
        const auto pairs = [&](const int (&row)[4], __m128i& left, __m128i& right)
        {
            const auto pair = [&](int k)
            { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(texels + row[k])); };
            const __m128 first = _mm_castsi128_ps(_mm_unpacklo_epi64(pair(0), pair(1)));
            const __m128 last = _mm_castsi128_ps(_mm_unpacklo_epi64(pair(2), pair(3)));
            left = _mm_castps_si128(_mm_shuffle_ps(first, last, _MM_SHUFFLE(2, 0, 2, 0)));
            right = _mm_castps_si128(_mm_shuffle_ps(first, last, _MM_SHUFFLE(3, 1, 3, 1)));
        };
        __m128i t0, t1, t2, t3;
        pairs(places[0], t0, t1);
        pairs(places[2], t2, t3);
        return WeighFour(t0, t1, t2, t3, weights);
    }
    Texel t[4][4];
    for (int k = 0; k < 4; ++k)
        for (int j = 0; j < 4; ++j)
            t[j][k] = Pack(texels[places[j][k]]);
    return WeighFour(TexelLanes(t[0]), TexelLanes(t[1]), TexelLanes(t[2]), TexelLanes(t[3]), weights);
}

// Four bilinear samples a step, pixels x0 + i .. x0 + i + 3 of a row, of
// decoded texels of a map that repeats both ways (powers of two): the
// coordinates, footprints and texels' places worked out in lanes as
// RowCoords and RowLinearTaps work them, what FilterRepeating reads.
struct RepeatingFour
{
    const GXColor* texels;
    int w, h;
    const RowPlane &ps, &pt, &pq;
    bool qFixed;
    __m128d fixedInv;
    int x0;
    __m128i maskX, maskY, rowShift;

    RepeatingFour(const GXColor* texels_, int w_, int h_, const RowPlane& ps_, const RowPlane& pt_,
                  const RowPlane& pq_, bool qFixed_, double invQ, int x0_)
        : texels(texels_), w(w_), h(h_), ps(ps_), pt(pt_), pq(pq_), qFixed(qFixed_), fixedInv(_mm_set1_pd(invQ)),
          x0(x0_), maskX(_mm_set1_epi32(w_ - 1)), maskY(_mm_set1_epi32(h_ - 1)),
          rowShift(_mm_cvtsi32_si128(std::countr_zero(static_cast<unsigned>(w_))))
    {
    }

    [[gnu::always_inline]] __m128i operator()(int i) const
    {
        const __m128d one = _mm_set1_pd(1.0);
        const __m128i next = _mm_set1_epi32(1);
        const double centre = x0 + i + 0.5;
        const __m128d p01 = _mm_set_pd(centre + 1.0, centre), p23 = _mm_set_pd(centre + 3.0, centre + 2.0);
        const auto inverse = [&](__m128d p)
        {
            if (qFixed)
                return fixedInv;
            const __m128d q = At2(pq, p);
            return _mm_and_pd(_mm_div_pd(one, q), _mm_cmpneq_pd(q, _mm_setzero_pd()));
        };
        const __m128d inv01 = inverse(p01), inv23 = inverse(p23);
        const auto coords = [&](const RowPlane& plane)
        {
            return _mm_movelh_ps(_mm_cvtpd_ps(_mm_mul_pd(At2(plane, p01), inv01)),
                                 _mm_cvtpd_ps(_mm_mul_pd(At2(plane, p23), inv23)));
        };
        __m128 gu, gv;
        const __m128i xa = FootprintsFirst(coords(ps), w, gu);
        const __m128i ya = FootprintsFirst(coords(pt), h, gv);
        const auto weights = [&](__m128i& wu, __m128i& wv)
        { wu = FootprintsWeight(gu, xa), wv = FootprintsWeight(gv, ya); };
        const __m128i xb = _mm_and_si128(_mm_add_epi32(xa, next), maskX);
        const __m128i yb = _mm_and_si128(_mm_add_epi32(ya, next), maskY);
        const __m128i xaIn = _mm_and_si128(xa, maskX);
        const __m128i rowA = _mm_sll_epi32(_mm_and_si128(ya, maskY), rowShift);
        const __m128i rowB = _mm_sll_epi32(yb, rowShift);
        alignas(16) int places[4][4];
        _mm_store_si128(reinterpret_cast<__m128i*>(places[0]), _mm_add_epi32(rowA, xaIn));
        _mm_store_si128(reinterpret_cast<__m128i*>(places[2]), _mm_add_epi32(rowB, xaIn));
        // No sample wraps from the last column to the first: each row's two
        // texels side by side, one load.
        const bool sideBySide = _mm_movemask_epi8(_mm_cmpeq_epi32(xaIn, maskX)) == 0;
        if (!sideBySide)
        {
            _mm_store_si128(reinterpret_cast<__m128i*>(places[1]), _mm_add_epi32(rowA, xb));
            _mm_store_si128(reinterpret_cast<__m128i*>(places[3]), _mm_add_epi32(rowB, xb));
        }
        return WeighPlaces(texels, places, sideBySide, weights);
    }
};

// Samples i..i + 3 of a span's taps (RowLinearTaps) read and weighed at once.
[[gnu::always_inline]] inline __m128i TapsFour(const GXColor* texels, size_t stride, const LinearTaps& taps, int i)
{
    Texel t[4][4];
    for (int k = 0; k < 4; ++k)
    {
        const GXColor* rowA = texels + static_cast<size_t>(taps.ya[i + k]) * stride;
        const GXColor* rowB = texels + static_cast<size_t>(taps.yb[i + k]) * stride;
        const size_t a = static_cast<size_t>(taps.xa[i + k]), b = static_cast<size_t>(taps.xb[i + k]);
        t[0][k] = Pack(rowA[a]), t[1][k] = Pack(rowA[b]), t[2][k] = Pack(rowB[a]), t[3][k] = Pack(rowB[b]);
    }
    const auto weights = [&](__m128i& wu, __m128i& wv)
    {
        wu = _mm_loadu_si128(reinterpret_cast<const __m128i*>(taps.wu + i));
        wv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(taps.wv + i));
    };
    return WeighFour(TexelLanes(t[0]), TexelLanes(t[1]), TexelLanes(t[2]), TexelLanes(t[3]), weights);
}

// A map's coordinates at the pixels centred at p0 and p1 (four each), s and
// t over q (1 / q fixed when qFixed), as RowCoords works them out; or, not
// zeroQ, infinite or NaN where q is 0 (RowCoords' 0 there), where a caller
// samples them both through SafeCoord, which gives 0 for either.
[[gnu::target("avx2"), gnu::always_inline]] inline void CoordsEight(const RowPlane& ps, const RowPlane& pt,
                                                                     const RowPlane& pq, bool qFixed,
                                                                     __m256d fixedInv, __m256d p0, __m256d p1,
                                                                     __m256& u, __m256& v, bool zeroQ = true)
{
    const __m256d one = _mm256_set1_pd(1.0), zero = _mm256_setzero_pd();
    __m256d inv0 = fixedInv, inv1 = fixedInv;
    if (!qFixed)
    {
        const __m256d q0 = At4(pq, p0), q1 = At4(pq, p1);
        inv0 = _mm256_div_pd(one, q0), inv1 = _mm256_div_pd(one, q1);
        if (zeroQ)
            inv0 = _mm256_and_pd(inv0, _mm256_cmp_pd(q0, zero, _CMP_NEQ_UQ)),
            inv1 = _mm256_and_pd(inv1, _mm256_cmp_pd(q1, zero, _CMP_NEQ_UQ));
    }
    u = _mm256_set_m128(_mm256_cvtpd_ps(_mm256_mul_pd(At4(ps, p1), inv1)),
                        _mm256_cvtpd_ps(_mm256_mul_pd(At4(ps, p0), inv0)));
    v = _mm256_set_m128(_mm256_cvtpd_ps(_mm256_mul_pd(At4(pt, p1), inv1)),
                        _mm256_cvtpd_ps(_mm256_mul_pd(At4(pt, p0), inv0)));
}

// SafeCoord of eight coordinates, in the same float steps.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256 SafeCoordsEight(__m256 coord)
{
    // An ordered compare: NaN is not below infinity either.
    const __m256 absolute = _mm256_and_ps(coord, _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF)));
    const __m256 finite = _mm256_cmp_ps(absolute, _mm256_set1_ps(__builtin_inff()), _CMP_LT_OQ);
    return _mm256_and_ps(finite, _mm256_min_ps(_mm256_max_ps(coord, _mm256_set1_ps(-1.0e6f)), _mm256_set1_ps(1.0e6f)));
}

// SafeCoord of eight coordinates times the size n, in the same float steps;
// inRange: the caller knows them finite and within SafeCoord's bounds, which
// leave them as they are.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256 SafeCoordsTimesEight(__m256 coord, int n,
                                                                                bool inRange = false)
{
    return _mm256_mul_ps(inRange ? coord : SafeCoordsEight(coord), _mm256_set1_ps(static_cast<float>(n)));
}

// LinearFootprint's first texel and weight of eight coordinates, in its
// float steps (inRange as SafeCoordsTimesEight's).
[[gnu::target("avx2"), gnu::always_inline]] inline void FootprintsEight(__m256 coord, int n, __m256i& first,
                                                                         __m256i& weight, bool inRange = false)
{
    const __m256 g = _mm256_sub_ps(SafeCoordsTimesEight(coord, n, inRange), _mm256_set1_ps(0.5f));
    const __m256 floor = _mm256_floor_ps(g);
    first = _mm256_cvttps_epi32(floor);
    // (g - first) x 256 lies in 0..256; rounded half up as RoundInto rounds
    // it. With f = g - first (exact), floor(256 f + 1/2) = (floor(512 f) +
    // 1) / 2 rounded down, and 512 f is exact in floats and below 512.
    const __m256i twice = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_sub_ps(g, floor), _mm256_set1_ps(512.0f)));
    weight = _mm256_srli_epi32(_mm256_add_epi32(twice, _mm256_set1_epi32(1)), 1);
}

// BilinearWeighed of eight samples, sample k's texels and weights in lane k:
// each row's pair as a * (256 - wu) + b * wu = 256 a + (b - a) wu (at most
// 65280, exact in 16 bits), then the rows as its sums.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i WeighEight(__m256i t0, __m256i t1, __m256i t2,
                                                                       __m256i t3, __m256i wu, __m256i wv)
{
    const __m256i zero = _mm256_setzero_si256();
    // Each sample's weight in its four channels' 16-bit lanes, in the order
    // the bytes unpack: samples 0 1 | 4 5, then 2 3 | 6 7.
    const __m256i u2 = _mm256_or_si256(wu, _mm256_slli_epi32(wu, 16));
    const __m256i uLo = _mm256_unpacklo_epi32(u2, u2), uHi = _mm256_unpackhi_epi32(u2, u2);
    __m256i top[2], bottom[2];
    const __m256i* rows[2][2] = {{&t0, &t1}, {&t2, &t3}};
    for (int r = 0; r < 2; ++r)
    {
        const __m256i a = *rows[r][0], b = *rows[r][1];
        const __m256i aLo = _mm256_unpacklo_epi8(a, zero), aHi = _mm256_unpackhi_epi8(a, zero);
        const __m256i bLo = _mm256_unpacklo_epi8(b, zero), bHi = _mm256_unpackhi_epi8(b, zero);
        __m256i* out = r == 0 ? top : bottom;
        out[0] = _mm256_add_epi16(_mm256_slli_epi16(aLo, 8), _mm256_mullo_epi16(_mm256_sub_epi16(bLo, aLo), uLo));
        out[1] = _mm256_add_epi16(_mm256_slli_epi16(aHi, 8), _mm256_mullo_epi16(_mm256_sub_epi16(bHi, aHi), uHi));
    }
    // (top (256 - wv) + bottom wv + 32768) >> 16 through signed pairs: each
    // row less 32768, the sum then given back 128 x 65536.
    const __m256i offset = _mm256_set1_epi16(static_cast<short>(0x8000));
    for (int k = 0; k < 2; ++k)
        top[k] = _mm256_xor_si256(top[k], offset), bottom[k] = _mm256_xor_si256(bottom[k], offset);
    const __m256i byV = _mm256_or_si256(_mm256_sub_epi32(_mm256_set1_epi32(256), wv), _mm256_slli_epi32(wv, 16));
    const __m256i round = _mm256_set1_epi32((1 << 23) + 32768);
    // Samples 0 | 4, 1 | 5, 2 | 6, 3 | 7: each one's rows by its weights.
    const __m256i pairs[4] = {_mm256_unpacklo_epi16(top[0], bottom[0]), _mm256_unpackhi_epi16(top[0], bottom[0]),
                              _mm256_unpacklo_epi16(top[1], bottom[1]), _mm256_unpackhi_epi16(top[1], bottom[1])};
    const __m256i weights[4] = {_mm256_shuffle_epi32(byV, 0x00), _mm256_shuffle_epi32(byV, 0x55),
                                _mm256_shuffle_epi32(byV, 0xAA), _mm256_shuffle_epi32(byV, 0xFF)};
    __m256i sums[4];
    for (int k = 0; k < 4; ++k)
        sums[k] = _mm256_srli_epi32(_mm256_add_epi32(_mm256_madd_epi16(pairs[k], weights[k]), round), 16);
    return _mm256_packus_epi16(_mm256_packs_epi32(sums[0], sums[1]), _mm256_packs_epi32(sums[2], sums[3]));
}

// Eight texel words of a map by their places, where `firsts` and `seconds`
// are columns and each pair (first, second) lies side by side in the map
// (second = first + 1) unless `paired` is false.
[[gnu::target("avx2"), gnu::always_inline]] inline void TexelPairsEight(const int* texels, __m256i firsts,
                                                                         __m256i seconds, bool paired,
                                                                         __m256i& left, __m256i& right)
{
    if (!paired)
    {
        left = _mm256_i32gather_epi32(texels, firsts, 4);
        right = _mm256_i32gather_epi32(texels, seconds, 4);
        return;
    }
    // Samples 0 1 4 5 in one gather, 2 3 6 7 in the other, so that the
    // pairs' halves come out in sample order.
    const __m256i places = _mm256_permutevar8x32_epi32(firsts, _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7));
    const __m256 first = _mm256_castsi256_ps(
        _mm256_i32gather_epi64(reinterpret_cast<const long long*>(texels), _mm256_castsi256_si128(places), 4));
    const __m256 last = _mm256_castsi256_ps(
        _mm256_i32gather_epi64(reinterpret_cast<const long long*>(texels), _mm256_extracti128_si256(places, 1), 4));
    left = _mm256_castps_si256(_mm256_shuffle_ps(first, last, _MM_SHUFFLE(2, 0, 2, 0)));
    right = _mm256_castps_si256(_mm256_shuffle_ps(first, last, _MM_SHUFFLE(3, 1, 3, 1)));
}

// A vector the compiler keeps as it was worked out (in a register, else in
// a slot an instruction reads as its operand) instead of building it again
// from an immediate wherever its registers run out, three instructions a
// use.
template <class V>
[[gnu::target("avx2"), gnu::always_inline]] inline V Kept(V v)
{
    asm("" : "+x"(v));
    return v;
}

// Bilinear samples of decoded texels of a map that repeats both ways
// (powers of two), eight a step: what FilterRepeating gives.
struct RepeatingLinearEight
{
    const int* texels;
    int w, h, rowShift;

    RepeatingLinearEight(const GXColor* texels_, int w_, int h_)
        : texels(reinterpret_cast<const int*>(texels_)), w(w_), h(h_),
          rowShift(std::countr_zero(static_cast<unsigned>(w_)))
    {
    }

    // What the steps read besides their coordinates, worked out once for
    // many steps (kept: see Kept).
    struct Lanes
    {
        __m256 sizeU, sizeV, half, twice;
        __m256i one, maskX, all, below, low, whole, flip, round, order;
        __m128i shift;
    };
    [[gnu::target("avx2"), gnu::always_inline]] Lanes Prepare(bool keep = false) const
    {
        const auto k = [keep](auto v) __attribute__((always_inline, target("avx2"))) { return keep ? Kept(v) : v; };
        return Lanes{k(_mm256_set1_ps(static_cast<float>(w))),
                     k(_mm256_set1_ps(static_cast<float>(h))),
                     k(_mm256_set1_ps(0.5f)),
                     k(_mm256_set1_ps(512.0f)),
                     k(_mm256_set1_epi32(1)),
                     k(_mm256_set1_epi32(w - 1)),
                     k(_mm256_set1_epi32(w * h - 1)),
                     k(_mm256_set1_epi32(w)),
                     k(_mm256_set1_epi32(0xFF)),
                     k(_mm256_set1_epi32(256)),
                     k(_mm256_set1_epi8(static_cast<char>(0x80))),
                     k(_mm256_set1_epi32((1 << 23) + 32768)),
                     k(_mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7)),
                     k(_mm_cvtsi32_si128(rowShift))};
    }

    // inRange as SafeCoordsTimesEight's.
    [[gnu::target("avx2"), gnu::always_inline]] inline __m256i operator()(__m256 u, __m256 v,
                                                                           bool inRange = false) const
    {
        return (*this)(Prepare(), u, v, inRange);
    }

    [[gnu::target("avx2"), gnu::always_inline]] inline __m256i operator()(const Lanes& k, __m256 u, __m256 v,
                                                                           bool inRange) const
    {
        __m256i xa, wu, ya, wv;
        if (inRange)
        {
            // FootprintsEight's steps.
            const auto footprints = [&k](__m256 g, __m256i& first, __m256i& weight)
                                        __attribute__((always_inline, target("avx2")))
            {
                g = _mm256_sub_ps(g, k.half);
                const __m256 floor = _mm256_floor_ps(g);
                first = _mm256_cvttps_epi32(floor);
                const __m256i twice = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_sub_ps(g, floor), k.twice));
                weight = _mm256_srli_epi32(_mm256_add_epi32(twice, k.one), 1);
            };
            footprints(_mm256_mul_ps(u, k.sizeU), xa, wu);
            footprints(_mm256_mul_ps(v, k.sizeV), ya, wv);
        }
        else
        {
            FootprintsEight(u, w, xa, wu);
            FootprintsEight(v, h, ya, wv);
        }
        xa = _mm256_and_si256(xa, k.maskX);
        // Each sample's first texel and the one a row below: the row's bits
        // above the column's, wrapped by the map's.
        const __m256i placesA = _mm256_and_si256(_mm256_or_si256(_mm256_sll_epi32(ya, k.shift), xa), k.all);
        const __m256i placesB = _mm256_and_si256(_mm256_add_epi32(placesA, k.below), k.all);
        // A weight of 0 or 256 (which no byte holds) leaves one texel of
        // each row.
        const __m256i alone = _mm256_cmpeq_epi32(_mm256_and_si256(wu, k.low), _mm256_setzero_si256());
        const __m256i wraps = _mm256_cmpeq_epi32(xa, k.maskX);
        __m256i top0, top1, bottom0, bottom1;
        if (_mm256_movemask_epi8(_mm256_or_si256(wraps, alone)) == 0)
        {
            // Each row's two texels side by side: samples 0 1 4 5 in one
            // gather, 2 3 6 7 in the other.
            const __m256i a = _mm256_permutevar8x32_epi32(placesA, k.order);
            const __m256i b = _mm256_permutevar8x32_epi32(placesB, k.order);
            const auto* pairs = reinterpret_cast<const long long*>(texels);
            top0 = _mm256_i32gather_epi64(pairs, _mm256_castsi256_si128(a), 4);
            top1 = _mm256_i32gather_epi64(pairs, _mm256_extracti128_si256(a, 1), 4);
            bottom0 = _mm256_i32gather_epi64(pairs, _mm256_castsi256_si128(b), 4);
            bottom1 = _mm256_i32gather_epi64(pairs, _mm256_extracti128_si256(b, 1), 4);
        }
        else
        {
            // Each texel alone, the right one of a sample over the last
            // column in the first.
            const __m256i step = _mm256_sub_epi32(_mm256_and_si256(_mm256_add_epi32(xa, k.one), k.maskX), xa);
            __m256i leftA = _mm256_i32gather_epi32(texels, placesA, 4);
            __m256i rightA = _mm256_i32gather_epi32(texels, _mm256_add_epi32(placesA, step), 4);
            __m256i leftB = _mm256_i32gather_epi32(texels, placesB, 4);
            __m256i rightB = _mm256_i32gather_epi32(texels, _mm256_add_epi32(placesB, step), 4);
            // A weight of 0 or 256 as the texel it takes wholly on both
            // sides at 128: the same sums.
            const __m256i none = _mm256_cmpeq_epi32(wu, _mm256_setzero_si256());
            const __m256i all = _mm256_cmpeq_epi32(wu, k.whole);
            leftA = _mm256_blendv_epi8(leftA, rightA, all), rightA = _mm256_blendv_epi8(rightA, leftA, none);
            leftB = _mm256_blendv_epi8(leftB, rightB, all), rightB = _mm256_blendv_epi8(rightB, leftB, none);
            wu = _mm256_blendv_epi8(wu, _mm256_srli_epi32(k.whole, 1), alone);
            top0 = _mm256_unpacklo_epi32(leftA, rightA), top1 = _mm256_unpackhi_epi32(leftA, rightA);
            bottom0 = _mm256_unpacklo_epi32(leftB, rightB), bottom1 = _mm256_unpackhi_epi32(leftB, rightB);
        }
        return Weigh(k, top0, top1, bottom0, bottom1, wu, wv);
    }

    // BilinearWeighed of eight samples from each row's texels in pairs, a
    // sample's left and right side by side (top0: samples 0 1 | 4 5, top1:
    // 2 3 | 6 7; bottom0 and bottom1 the row below), where no weight wu is
    // 0 or 256. Each row's pair as the bytes' signed products (a - 128)
    // (256 - wu) + (b - 128) wu = a (256 - wu) + b wu - 32768 (both
    // weights fit a byte, the sum -32768..32512 a 16-bit lane), then the
    // rows as WeighEight weighs them (its rows offset alike).
    [[gnu::target("avx2"), gnu::always_inline]] static inline __m256i Weigh(const Lanes& k, __m256i top0,
                                                                             __m256i top1, __m256i bottom0,
                                                                             __m256i bottom1, __m256i wu, __m256i wv)
    {
        // 256 - wu in a lane's low byte, wu in the next: 255 wu + 256.
        const __m256i byU = _mm256_add_epi32(_mm256_sub_epi32(_mm256_slli_epi32(wu, 8), wu), k.whole);
        // Each sample's two weights before each of its channels' texels.
        const __m256i first = _mm256_shuffle_epi8(byU, _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4,
                                                                         5, 0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5,
                                                                         4, 5));
        const __m256i second = _mm256_shuffle_epi8(byU, _mm256_setr_epi8(8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12,
                                                                          13, 12, 13, 8, 9, 8, 9, 8, 9, 8, 9, 12, 13,
                                                                          12, 13, 12, 13, 12, 13));
        // A sample's left and right byte of each channel side by side.
        const __m256i interleave = _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15, 0, 4, 1, 5,
                                                    2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
        const auto row = [&](__m256i pairs, __m256i weights) __attribute__((always_inline, target("avx2")))
        { return _mm256_maddubs_epi16(weights, _mm256_xor_si256(_mm256_shuffle_epi8(pairs, interleave), k.flip)); };
        const __m256i t0 = row(top0, first), t1 = row(top1, second);
        const __m256i b0 = row(bottom0, first), b1 = row(bottom1, second);
        // 256 - wv in a lane's low half, wv in its high half.
        const __m256i byV = _mm256_add_epi32(_mm256_sub_epi32(_mm256_slli_epi32(wv, 16), wv), k.whole);
        // Samples 0 | 4, 1 | 5, 2 | 6, 3 | 7: each one's rows by its weights.
        const __m256i pairs[4] = {_mm256_unpacklo_epi16(t0, b0), _mm256_unpackhi_epi16(t0, b0),
                                  _mm256_unpacklo_epi16(t1, b1), _mm256_unpackhi_epi16(t1, b1)};
        const __m256i weights[4] = {_mm256_shuffle_epi32(byV, 0x00), _mm256_shuffle_epi32(byV, 0x55),
                                    _mm256_shuffle_epi32(byV, 0xAA), _mm256_shuffle_epi32(byV, 0xFF)};
        __m256i sums[4];
        for (int i = 0; i < 4; ++i)
            sums[i] = _mm256_srli_epi32(_mm256_add_epi32(_mm256_madd_epi16(pairs[i], weights[i]), k.round), 16);
        return _mm256_packus_epi16(_mm256_packs_epi32(sums[0], sums[1]), _mm256_packs_epi32(sums[2], sums[3]));
    }

    // The two rows a sample whose footprint starts at row `first` reads.
    void Rows(int first, int& a, int& b) const { a = first & (h - 1), b = (first + 1) & (h - 1); }

    // The column both texels of a sample whose footprint starts at column
    // `first` lie in, or -1 where they lie in two.
    int SingleColumn(int first) const
    {
        const int a = first & (w - 1), b = (first + 1) & (w - 1);
        return a == b ? a : -1;
    }
};

// This compiler's 64-byte intrinsics start some results from undefined
// vectors, which its own uninitialised-use warnings then flag.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// Two halves as one vector, a low and b high.
[[gnu::target("avx512f,avx512bw,avx512vl"), gnu::always_inline]] inline __m512 JoinHalves(__m256 a, __m256 b)
{
    return _mm512_castpd_ps(
        _mm512_insertf64x4(_mm512_castpd256_pd512(_mm256_castps_pd(a)), _mm256_castps_pd(b), 1));
}

// Kept's, for the 64-byte lanes' vectors.
template <class V> [[gnu::target("avx512f,avx512bw,avx512vl"), gnu::always_inline]] inline V KeptWide(V v)
{
    asm("" : "+v"(v));
    return v;
}

// RepeatingLinearEight's samples sixteen a step in 64-byte lanes. The steps
// take their coordinates in gather order: pixels 0 1 4 5 8 9 12 13, then 2 3
// 6 7 10 11 14 15, so that each row's texel pairs come out of two gathers
// of eight as the weighing packs them, and the colours in pixel order.
struct RepeatingLinearSixteen
{
    const int* texels;
    int w, h, rowShift;

    explicit RepeatingLinearSixteen(const RepeatingLinearEight& eight)
        : texels(eight.texels), w(eight.w), h(eight.h), rowShift(eight.rowShift)
    {
    }

    // The weights' and pairs' places, by gather position (0..7: the first
    // gather's samples, 8..15: the second's).
    struct Orders
    {
        // Word i of gather g's horizontal weights: its pair i / 4's, the
        // low word of that position's dword.
        alignas(64) int16_t u[2][32];
        // Dword i of sum s's vertical weights: the first gather's position
        // 2 (i / 4) (+ 1 in the odd sums), the second's in sums 2 and 3.
        alignas(64) int v[4][16];
        // Dword i of gather g's pairs: position i / 2's left texel, else
        // (odd i) its right one.
        alignas(64) int p[2][16];
        // Byte i of gather g's interleaved pairs (see Weigh), from a
        // window's places: the byte of the position's left (even i) or
        // right place, and the channel that byte adds.
        alignas(64) uint8_t place[2][64];
        alignas(64) uint8_t channel[64];
    };
    static constexpr Orders kOrders = []
    {
        Orders o{};
        for (int i = 0; i < 32; ++i)
            for (int g = 0; g < 2; ++g)
                o.u[g][i] = static_cast<int16_t>(2 * (8 * g + i / 4));
        for (int i = 0; i < 16; ++i)
        {
            for (int s = 0; s < 4; ++s)
                o.v[s][i] = 8 * (s / 2) + 2 * (i / 4) + s % 2;
            for (int g = 0; g < 2; ++g)
                o.p[g][i] = 8 * g + i / 2 + (i % 2 != 0 ? 16 : 0);
        }
        // 16 bytes hold two positions' pairs, each channel's left and
        // right byte side by side.
        for (int i = 0; i < 64; ++i)
        {
            for (int g = 0; g < 2; ++g)
                o.place[g][i] = static_cast<uint8_t>(4 * (8 * g + 2 * (i / 16) + i % 16 / 8) + i % 2);
            o.channel[i] = static_cast<uint8_t>(i % 8 / 2);
        }
        return o;
    }();

    // As RepeatingLinearEight's.
    struct Lanes
    {
        __m512 sizeU, sizeV, half, twice;
        __m512i one, maskX, all, below, low, whole, flip, round, interleave;
        // The horizontal weights' words for the first and second gathers,
        // the vertical weights' dwords for the four sums.
        __m512i byU[2], byV[4];
        // A sample's left and right texel as a pair, for the first and
        // second gathers' samples.
        __m512i pairs[2];
        // A window's bytes (Window): each byte's place, the first and
        // second gathers', and its channel; the last sample's lane; the
        // columns a window spans past its first.
        __m512i place[2], channel, last, span;
        __m128i shift;
    };
    [[gnu::target("avx512f,avx512bw,avx512vl"), gnu::always_inline]] Lanes Prepare() const
    {
        Lanes k;
        k.sizeU = KeptWide(_mm512_set1_ps(static_cast<float>(w)));
        k.sizeV = KeptWide(_mm512_set1_ps(static_cast<float>(h)));
        k.half = KeptWide(_mm512_set1_ps(0.5f));
        k.twice = KeptWide(_mm512_set1_ps(512.0f));
        k.one = KeptWide(_mm512_set1_epi32(1));
        k.maskX = KeptWide(_mm512_set1_epi32(w - 1));
        k.all = KeptWide(_mm512_set1_epi32(w * h - 1));
        k.below = KeptWide(_mm512_set1_epi32(w));
        k.low = KeptWide(_mm512_set1_epi32(0xFF));
        k.whole = KeptWide(_mm512_set1_epi32(256));
        k.flip = KeptWide(_mm512_set1_epi8(static_cast<char>(0x80)));
        k.round = KeptWide(_mm512_set1_epi32((1 << 23) + 32768));
        k.interleave = KeptWide(
            _mm512_broadcast_i32x4(_mm_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15)));
        for (int g = 0; g < 2; ++g)
            k.byU[g] = KeptWide(_mm512_load_si512(kOrders.u[g])),
            k.pairs[g] = KeptWide(_mm512_load_si512(kOrders.p[g]));
        for (int s = 0; s < 4; ++s)
            k.byV[s] = KeptWide(_mm512_load_si512(kOrders.v[s]));
        for (int g = 0; g < 2; ++g)
            k.place[g] = KeptWide(_mm512_load_si512(kOrders.place[g]));
        k.channel = KeptWide(_mm512_load_si512(kOrders.channel));
        k.last = KeptWide(_mm512_set1_epi32(15));
        k.span = KeptWide(_mm512_set1_epi32(14));
        k.shift = KeptWide(_mm_cvtsi32_si128(rowShift));
        return k;
    }

    // LinearFootprint's first texel and weight of sixteen coordinates
    // (inRange as SafeCoordsTimesEight's), FootprintsEight's steps.
    [[gnu::target("avx512f,avx512bw,avx512vl"), gnu::always_inline]] static void
    Footprints(const Lanes& k, __m512 coord, __m512 size, bool inRange, __m512i& first, __m512i& weight)
    {
        if (!inRange)
        {
            // An ordered compare: NaN is not below infinity either.
            const __mmask16 finite =
                _mm512_cmp_ps_mask(_mm512_abs_ps(coord), _mm512_set1_ps(__builtin_inff()), _CMP_LT_OQ);
            coord = _mm512_maskz_mov_ps(
                finite, _mm512_min_ps(_mm512_max_ps(coord, _mm512_set1_ps(-1.0e6f)), _mm512_set1_ps(1.0e6f)));
        }
        const __m512 g = _mm512_sub_ps(_mm512_mul_ps(coord, size), k.half);
        const __m512 floor = _mm512_roundscale_ps(g, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
        first = _mm512_cvttps_epi32(floor);
        const __m512i twice = _mm512_cvttps_epi32(_mm512_mul_ps(_mm512_sub_ps(g, floor), k.twice));
        weight = _mm512_srli_epi32(_mm512_add_epi32(twice, k.one), 1);
    }

    // Sixteen samples, u and v in gather order; the colours in pixel order.
    [[gnu::target("avx512f,avx512bw,avx512vl,avx512vbmi"), gnu::always_inline]] inline __m512i
    operator()(const Lanes& k, __m512 u, __m512 v, bool inRange) const
    {
        __m512i xa, wu, ya, wv;
        Footprints(k, u, k.sizeU, inRange, xa, wu);
        Footprints(k, v, k.sizeV, inRange, ya, wv);
        const __mmask16 alone = _mm512_testn_epi32_mask(wu, k.low);
        if (w >= 16)
        {
            // Every footprint in the first pixel's rows and within fifteen
            // columns of the first or last pixel's, the leftmost (a magnified
            // map, nearly every step of the walls): a window of the rows.
            const __m512i y0 = _mm512_broadcastd_epi32(_mm512_castsi512_si128(ya));
            const __m512i x0 = _mm512_min_epi32(_mm512_broadcastd_epi32(_mm512_castsi512_si128(xa)),
                                                _mm512_permutexvar_epi32(k.last, xa));
            const __m512i dx = _mm512_sub_epi32(xa, x0);
            if ((_mm512_cmpneq_epi32_mask(ya, y0) | _mm512_cmpgt_epu32_mask(dx, k.span)) == 0)
                return Window(k, _mm_cvtsi128_si32(_mm512_castsi512_si128(x0)),
                              _mm_cvtsi128_si32(_mm512_castsi512_si128(y0)), dx, alone, wu, wv);
        }
        xa = _mm512_and_si512(xa, k.maskX);
        // As RepeatingLinearEight's.
        const __m512i placesA = _mm512_and_si512(_mm512_or_si512(_mm512_sll_epi32(ya, k.shift), xa), k.all);
        const __m512i placesB = _mm512_and_si512(_mm512_add_epi32(placesA, k.below), k.all);
        const __mmask16 wraps = _mm512_cmpeq_epi32_mask(xa, k.maskX);
        __m512i top0, top1, bottom0, bottom1;
        if ((alone | wraps) == 0)
        {
            const auto* pairs = reinterpret_cast<const long long*>(texels);
            top0 = _mm512_i32gather_epi64(_mm512_castsi512_si256(placesA), pairs, 4);
            top1 = _mm512_i32gather_epi64(_mm512_extracti64x4_epi64(placesA, 1), pairs, 4);
            bottom0 = _mm512_i32gather_epi64(_mm512_castsi512_si256(placesB), pairs, 4);
            bottom1 = _mm512_i32gather_epi64(_mm512_extracti64x4_epi64(placesB, 1), pairs, 4);
        }
        else
        {
            // As RepeatingLinearEight's.
            const __m512i step = _mm512_sub_epi32(_mm512_and_si512(_mm512_add_epi32(xa, k.one), k.maskX), xa);
            __m512i leftA = _mm512_i32gather_epi32(placesA, texels, 4);
            __m512i rightA = _mm512_i32gather_epi32(_mm512_add_epi32(placesA, step), texels, 4);
            __m512i leftB = _mm512_i32gather_epi32(placesB, texels, 4);
            __m512i rightB = _mm512_i32gather_epi32(_mm512_add_epi32(placesB, step), texels, 4);
            const __mmask16 none = _mm512_testn_epi32_mask(wu, wu);
            const __mmask16 all = _mm512_cmpeq_epi32_mask(wu, k.whole);
            leftA = _mm512_mask_mov_epi32(leftA, all, rightA),
            rightA = _mm512_mask_mov_epi32(rightA, none, leftA);
            leftB = _mm512_mask_mov_epi32(leftB, all, rightB),
            rightB = _mm512_mask_mov_epi32(rightB, none, leftB);
            wu = _mm512_mask_mov_epi32(wu, alone, _mm512_srli_epi32(k.whole, 1));
            top0 = _mm512_permutex2var_epi32(leftA, k.pairs[0], rightA);
            top1 = _mm512_permutex2var_epi32(leftA, k.pairs[1], rightA);
            bottom0 = _mm512_permutex2var_epi32(leftB, k.pairs[0], rightB);
            bottom1 = _mm512_permutex2var_epi32(leftB, k.pairs[1], rightB);
        }
        return Weigh(k, top0, top1, bottom0, bottom1, wu, wv);
    }

    // The samples of footprints that all start in row y and in columns x
    // + dx (dx at most 14, the map at least 16 wide): each row's sixteen
    // texels from x's column on (its last sixteen where those would pass
    // the row's end, then its first sixteen), each sample's channels picked
    // from them as the gathers' pairs would give them after Weigh's
    // interleave. A weight of 0 or 256 takes its one texel twice at 128, as
    // the gathers' steps do.
    [[gnu::target("avx512f,avx512bw,avx512vl,avx512vbmi"), gnu::always_inline]] inline __m512i
    Window(const Lanes& k, int x, int y, __m512i dx, __mmask16 alone, __m512i wu, __m512i wv) const
    {
        const int column = x & (w - 1), first = std::min(column, w - 16);
        const int* top = texels + ((static_cast<unsigned>(y) & static_cast<unsigned>(h - 1)) << rowShift);
        const int* bottom = texels + (((static_cast<unsigned>(y) + 1) & static_cast<unsigned>(h - 1)) << rowShift);
        // Each place counted from `first`: below 16 in the row's sixteen
        // from there, else 16 on in its first sixteen (the footprints
        // wrapped: first is w - 16). At most 14 + 15 + 1, four times that
        // within a byte.
        const __m512i from = _mm512_add_epi32(dx, _mm512_set1_epi32(column - first));
        const __m512i left = _mm512_add_epi32(from, _mm512_srli_epi32(wu, 8));
        const __m512i right = _mm512_add_epi32(from, _mm512_min_epu32(wu, k.one));
        const __m512i bytes = _mm512_slli_epi32(_mm512_or_si512(left, _mm512_slli_epi32(right, 8)), 2);
        const __m512i at0 = _mm512_add_epi8(_mm512_permutexvar_epi8(k.place[0], bytes), k.channel);
        const __m512i at1 = _mm512_add_epi8(_mm512_permutexvar_epi8(k.place[1], bytes), k.channel);
        const __m512i topRow = _mm512_loadu_si512(top + first), topStart = _mm512_loadu_si512(top);
        const __m512i bottomRow = _mm512_loadu_si512(bottom + first), bottomStart = _mm512_loadu_si512(bottom);
        return Weigh<true>(k, _mm512_permutex2var_epi8(topRow, at0, topStart),
                           _mm512_permutex2var_epi8(topRow, at1, topStart),
                           _mm512_permutex2var_epi8(bottomRow, at0, bottomStart),
                           _mm512_permutex2var_epi8(bottomRow, at1, bottomStart),
                           _mm512_mask_mov_epi32(wu, alone, _mm512_srli_epi32(k.whole, 1)), wv);
    }

    // RepeatingLinearEight::Weigh's sums of sixteen samples: top0 the
    // first gather's pairs (samples 0 1 4 5 8 9 12 13), top1 the second's
    // (2 3 6 7 10 11 14 15), bottom0 and bottom1 the row below; wu and wv
    // in gather order. Interleaved: each pair's channels already side by
    // side.
    template <bool Interleaved = false>
    [[gnu::target("avx512f,avx512bw,avx512vl"), gnu::always_inline]] static inline __m512i
    Weigh(const Lanes& k, __m512i top0, __m512i top1, __m512i bottom0, __m512i bottom1, __m512i wu,
          __m512i wv)
    {
        const __m512i byU = _mm512_add_epi32(_mm512_sub_epi32(_mm512_slli_epi32(wu, 8), wu), k.whole);
        const __m512i first = _mm512_permutexvar_epi16(k.byU[0], byU);
        const __m512i second = _mm512_permutexvar_epi16(k.byU[1], byU);
        const auto row = [&](__m512i pairs, __m512i weights)
            __attribute__((always_inline, target("avx512f,avx512bw,avx512vl")))
        {
            if constexpr (!Interleaved)
                pairs = _mm512_shuffle_epi8(pairs, k.interleave);
            return _mm512_maddubs_epi16(weights, _mm512_xor_si512(pairs, k.flip));
        };
        const __m512i t0 = row(top0, first), t1 = row(top1, second);
        const __m512i b0 = row(bottom0, first), b1 = row(bottom1, second);
        const __m512i byV = _mm512_add_epi32(_mm512_sub_epi32(_mm512_slli_epi32(wv, 16), wv), k.whole);
        // Each 16-byte lane i: the first gather's pairs 2i, 2i + 1, the
        // second's alike.
        const __m512i pairs[4] = {_mm512_unpacklo_epi16(t0, b0), _mm512_unpackhi_epi16(t0, b0),
                                  _mm512_unpacklo_epi16(t1, b1), _mm512_unpackhi_epi16(t1, b1)};
        __m512i sums[4];
        for (int i = 0; i < 4; ++i)
            sums[i] = _mm512_srli_epi32(
                _mm512_add_epi32(_mm512_madd_epi16(pairs[i], _mm512_permutexvar_epi32(k.byV[i], byV)),
                                 k.round),
                16);
        // Lane i: samples 4i .. 4i + 3.
        return _mm512_packus_epi16(_mm512_packs_epi32(sums[0], sums[1]),
                                   _mm512_packs_epi32(sums[2], sums[3]));
    }
};

// Point samples of decoded texels of a w x h map, any wrap, eight a step:
// what Filter gives.
struct NearestEight
{
    const int* texels;
    int w, h;
    uint8_t wrapS, wrapT;

    // As RepeatingLinearEight's: none.
    struct Lanes
    {
    };
    Lanes Prepare(bool = false) const { return {}; }
    [[gnu::target("avx2"), gnu::always_inline]] inline __m256i operator()(const Lanes&, __m256 u, __m256 v,
                                                                           bool inRange) const
    {
        return (*this)(u, v, inRange);
    }

    // inRange as SafeCoordsTimesEight's.
    [[gnu::target("avx2"), gnu::always_inline]] inline __m256i operator()(__m256 u, __m256 v,
                                                                           bool inRange = false) const
    {
        __m256i xs = _mm256_cvttps_epi32(_mm256_floor_ps(SafeCoordsTimesEight(u, w, inRange)));
        __m256i ys = _mm256_cvttps_epi32(_mm256_floor_ps(SafeCoordsTimesEight(v, h, inRange)));
        const __m256i none = _mm256_set1_epi32(-1);
        const __m256i inside =
            _mm256_and_si256(_mm256_and_si256(_mm256_cmpgt_epi32(xs, none), _mm256_cmpgt_epi32(_mm256_set1_epi32(w), xs)),
                             _mm256_and_si256(_mm256_cmpgt_epi32(ys, none), _mm256_cmpgt_epi32(_mm256_set1_epi32(h), ys)));
        if (_mm256_movemask_epi8(inside) != -1)
        {
            // Inside the map every wrap mode leaves the index as it is.
            alignas(32) int x[8], y[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(x), xs);
            _mm256_store_si256(reinterpret_cast<__m256i*>(y), ys);
            for (int k = 0; k < 8; ++k)
                x[k] = Wrap(x[k], w, wrapS), y[k] = Wrap(y[k], h, wrapT);
            xs = _mm256_load_si256(reinterpret_cast<const __m256i*>(x));
            ys = _mm256_load_si256(reinterpret_cast<const __m256i*>(y));
        }
        const __m256i places = _mm256_add_epi32(_mm256_mullo_epi32(ys, _mm256_set1_epi32(w)), xs);
        // Eight texels side by side in a row (a map drawn a texel a pixel):
        // one load.
        const int first = _mm256_cvtsi256_si32(places);
        const __m256i run = _mm256_add_epi32(_mm256_set1_epi32(first), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(places, run)) == -1)
            return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(texels + first));
        return _mm256_i32gather_epi32(texels, places, 4);
    }
};

// Bilinear samples of decoded texels of a w x h map, any wrap, eight a step:
// what Filter gives.
struct LinearEight
{
    const int* texels;
    int w, h;
    uint8_t wrapS, wrapT;

    [[gnu::target("avx2"), gnu::always_inline]] inline __m256i operator()(__m256 u, __m256 v) const
    {
        __m256i xa, wu, ya, wv;
        FootprintsEight(u, w, xa, wu);
        FootprintsEight(v, h, ya, wv);
        return Footprints(xa, wu, ya, wv);
    }

    // What the water's steps read besides their coordinates, worked out
    // once a draw: the repeating sampler's constants for this map's sizes
    // (its weighing's, the sizes as floats, the row's stride in `below`),
    // and the last first texel of a pair along each axis.
    struct Lanes
    {
        RepeatingLinearEight::Lanes k;
        __m256i lastX, lastY;
        bool pairs; // at least two texels each way
    };
    [[gnu::target("avx2")]] Lanes Prepare() const
    {
        return {RepeatingLinearEight(nullptr, w, h).Prepare(), _mm256_set1_epi32(w - 2), _mm256_set1_epi32(h - 2),
                w >= 2 && h >= 2};
    }

    // The samples with the constants `l`: where every sample's two columns
    // and rows lie in the map and no weight along u is 0 or 256 (most
    // steps), each row's pair in one gather, weighed as RepeatingLinearEight
    // weighs (the same sums as WeighEight's); the others as above.
    [[gnu::target("avx2"), gnu::always_inline]] inline __m256i operator()(const Lanes& l, __m256 u, __m256 v) const
    {
        const RepeatingLinearEight::Lanes& k = l.k;
        // FootprintsEight's steps, the coordinates made safe first.
        const auto footprints = [&k](__m256 g, __m256i& first, __m256i& weight)
                                    __attribute__((always_inline, target("avx2")))
        {
            g = _mm256_sub_ps(g, k.half);
            const __m256 floor = _mm256_floor_ps(g);
            first = _mm256_cvttps_epi32(floor);
            const __m256i twice = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_sub_ps(g, floor), k.twice));
            weight = _mm256_srli_epi32(_mm256_add_epi32(twice, k.one), 1);
        };
        __m256i xa, wu, ya, wv;
        footprints(_mm256_mul_ps(SafeCoordsEight(u), k.sizeU), xa, wu);
        footprints(_mm256_mul_ps(SafeCoordsEight(v), k.sizeV), ya, wv);
        // 0 <= first <= n - 2 as unsigned: first >= 0 and first + 1 < n.
        const __m256i inside = _mm256_and_si256(_mm256_cmpeq_epi32(_mm256_min_epu32(xa, l.lastX), xa),
                                                _mm256_cmpeq_epi32(_mm256_min_epu32(ya, l.lastY), ya));
        const __m256i alone = _mm256_cmpeq_epi32(_mm256_and_si256(wu, k.low), _mm256_setzero_si256());
        if (!l.pairs || _mm256_movemask_epi8(_mm256_andnot_si256(alone, inside)) != -1)
            return Footprints(xa, wu, ya, wv);
        // The row below a first texel inside: one stride on.
        const __m256i placesA = _mm256_add_epi32(_mm256_mullo_epi32(ya, k.below), xa);
        const __m256i a = _mm256_permutevar8x32_epi32(placesA, k.order);
        const __m256i b = _mm256_permutevar8x32_epi32(_mm256_add_epi32(placesA, k.below), k.order);
        const auto* pairs = reinterpret_cast<const long long*>(texels);
        const __m256i top0 = _mm256_i32gather_epi64(pairs, _mm256_castsi256_si128(a), 4);
        const __m256i top1 = _mm256_i32gather_epi64(pairs, _mm256_extracti128_si256(a, 1), 4);
        const __m256i bottom0 = _mm256_i32gather_epi64(pairs, _mm256_castsi256_si128(b), 4);
        const __m256i bottom1 = _mm256_i32gather_epi64(pairs, _mm256_extracti128_si256(b, 1), 4);
        return RepeatingLinearEight::Weigh(k, top0, top1, bottom0, bottom1, wu, wv);
    }

    // The samples whose footprints start at columns xa and rows ya with
    // weights wu and wv.
    [[gnu::target("avx2"), gnu::always_inline]] inline __m256i Footprints(__m256i xa, __m256i wu, __m256i ya,
                                                                           __m256i wv) const
    {
        const __m256i next = _mm256_set1_epi32(1), none = _mm256_set1_epi32(-1);
        __m256i xb = _mm256_add_epi32(xa, next), yb = _mm256_add_epi32(ya, next);
        const __m256i insideX =
            _mm256_and_si256(_mm256_cmpgt_epi32(xa, none), _mm256_cmpgt_epi32(_mm256_set1_epi32(w), xb));
        const __m256i insideY =
            _mm256_and_si256(_mm256_cmpgt_epi32(ya, none), _mm256_cmpgt_epi32(_mm256_set1_epi32(h), yb));
        const bool paired = _mm256_movemask_epi8(insideX) == -1;
        if (!paired || _mm256_movemask_epi8(insideY) != -1)
        {
            // Outside the map each index wraps as LinearFootprint wraps it.
            alignas(32) int a[2][8], b[2][8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(a[0]), xa);
            _mm256_store_si256(reinterpret_cast<__m256i*>(a[1]), ya);
            const int n[2] = {w, h};
            const uint8_t wrap[2] = {wrapS, wrapT};
            for (int axis = 0; axis < 2; ++axis)
                for (int k = 0; k < 8; ++k)
                {
                    const int first = a[axis][k];
                    b[axis][k] = first + 1;
                    if (!(first >= 0 && first + 1 < n[axis]))
                        a[axis][k] = Wrap(first, n[axis], wrap[axis]),
                        b[axis][k] = Wrap(first + 1, n[axis], wrap[axis]);
                }
            xa = _mm256_load_si256(reinterpret_cast<const __m256i*>(a[0]));
            ya = _mm256_load_si256(reinterpret_cast<const __m256i*>(a[1]));
            xb = _mm256_load_si256(reinterpret_cast<const __m256i*>(b[0]));
            yb = _mm256_load_si256(reinterpret_cast<const __m256i*>(b[1]));
        }
        const __m256i stride = _mm256_set1_epi32(w);
        const __m256i rowA = _mm256_mullo_epi32(ya, stride), rowB = _mm256_mullo_epi32(yb, stride);
        __m256i t0, t1, t2, t3;
        TexelPairsEight(texels, _mm256_add_epi32(rowA, xa), _mm256_add_epi32(rowA, xb), paired, t0, t1);
        TexelPairsEight(texels, _mm256_add_epi32(rowB, xa), _mm256_add_epi32(rowB, xb), paired, t2, t3);
        return WeighEight(t0, t1, t2, t3, wu, wv);
    }

    // The two rows a sample whose footprint starts at row `first` reads.
    void Rows(int first, int& a, int& b) const
    {
        a = first, b = first + 1;
        if (!(first >= 0 && first + 1 < h))
            a = Wrap(first, h, wrapT), b = Wrap(first + 1, h, wrapT);
    }

    // The column both texels of a sample whose footprint starts at column
    // `first` lie in (past a clamped edge), or -1 where they lie in two.
    int SingleColumn(int first) const
    {
        if (first >= 0 && first + 1 < w)
            return -1;
        const int a = Wrap(first, w, wrapS), b = Wrap(first + 1, w, wrapS);
        return a == b ? a : -1;
    }
};

// LinearEight's samples sixteen a step in 64-byte lanes, the coordinates
// in RepeatingLinearSixteen's gather order and the colours in pixel order.
struct LinearSixteen
{
    LinearEight eight;

    // As LinearEight's, for sixteen lanes (and its own for the steps that
    // go eight at a time).
    struct Lanes
    {
        RepeatingLinearSixteen::Lanes k;
        __m512i lastX, lastY;
        LinearEight::Lanes eight;
    };
    [[gnu::target("avx512f,avx512bw,avx512vl")]] Lanes Prepare() const
    {
        Lanes l;
        l.k = RepeatingLinearSixteen(RepeatingLinearEight(nullptr, eight.w, eight.h)).Prepare();
        l.lastX = _mm512_set1_epi32(eight.w - 2), l.lastY = _mm512_set1_epi32(eight.h - 2);
        l.eight = eight.Prepare();
        return l;
    }

    // Where every sample's columns and rows lie in the map and no weight
    // along u is 0 or 256, each row's pair in one gather, weighed as
    // RepeatingLinearSixteen weighs; the others eight at a time.
    [[gnu::target("avx512f,avx512bw,avx512vl"), gnu::always_inline]] inline __m512i operator()(const Lanes& l,
                                                                                              __m512 u,
                                                                                              __m512 v) const
    {
        const RepeatingLinearSixteen::Lanes& k = l.k;
        __m512i xa, wu, ya, wv;
        RepeatingLinearSixteen::Footprints(k, u, k.sizeU, false, xa, wu);
        RepeatingLinearSixteen::Footprints(k, v, k.sizeV, false, ya, wv);
        // As LinearEight's.
        const __mmask16 paired = _mm512_cmple_epu32_mask(xa, l.lastX) & _mm512_cmple_epu32_mask(ya, l.lastY) &
                                 _mm512_test_epi32_mask(wu, k.low);
        if (!l.eight.pairs || paired != 0xFFFF)
        {
            const __m512i toPixels = _mm512_setr_epi32(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15);
            const __m512d pu = _mm512_castps_pd(_mm512_permutexvar_ps(toPixels, u));
            const __m512d pv = _mm512_castps_pd(_mm512_permutexvar_ps(toPixels, v));
            const __m256i low = eight(l.eight, _mm256_castpd_ps(_mm512_castpd512_pd256(pu)),
                                      _mm256_castpd_ps(_mm512_castpd512_pd256(pv)));
            const __m256i high = eight(l.eight, _mm256_castpd_ps(_mm512_extractf64x4_pd(pu, 1)),
                                       _mm256_castpd_ps(_mm512_extractf64x4_pd(pv, 1)));
            return _mm512_inserti64x4(_mm512_castsi256_si512(low), high, 1);
        }
        const __m512i placesA = _mm512_add_epi32(_mm512_mullo_epi32(ya, k.below), xa);
        const __m512i placesB = _mm512_add_epi32(placesA, k.below);
        const auto* pairs = reinterpret_cast<const long long*>(eight.texels);
        const __m512i top0 = _mm512_i32gather_epi64(_mm512_castsi512_si256(placesA), pairs, 4);
        const __m512i top1 = _mm512_i32gather_epi64(_mm512_extracti64x4_epi64(placesA, 1), pairs, 4);
        const __m512i bottom0 = _mm512_i32gather_epi64(_mm512_castsi512_si256(placesB), pairs, 4);
        const __m512i bottom1 = _mm512_i32gather_epi64(_mm512_extracti64x4_epi64(placesB, 1), pairs, 4);
        return RepeatingLinearSixteen::Weigh(k, top0, top1, bottom0, bottom1, wu, wv);
    }
};

// Row y's span through a lone texel stage whose every alpha passes, without
// a depth compare, blended over the frame as BlendFour blends: the samples
// eight a step in AVX2's lanes (Sampler: eight from their coordinates), the
// blend four pixels a step, the last one to seven pixels one by one; what
// TableSpan's blended path gives. The caller asks the processor and gives
// spans of at least eight pixels.
template <class Sampler>
[[gnu::target("avx2")]] void BlendSpanEight(const TriShade& tri, const TexelTables& tables, const int (&shift)[4],
                                            const BlendFour& four, const Sampler& sample, const RowPlane& ps,
                                            const RowPlane& pt, const RowPlane& pq, int y, int x0, int x1,
                                            uint32_t& passedTop, uint32_t& reached)
{
    uint8_t* colorRow = g_color[y][0];
    const bool asIs = tables.colorAsIs && shift[0] == 0 && shift[1] == 8 && shift[2] == 16;
    const bool qFixed = tri.invQFixed[0];
    const __m256d fixedInv = _mm256_set1_pd(tri.invQ[0]);
    const bool oneAlpha = tables.oneAlpha;
    const __m256i fixedAlphas = _mm256_set1_epi32(static_cast<int>(static_cast<uint32_t>(tables.alpha[0]) << 24));
    const BlendFour::Factors factors = four.FactorsOf(tables.alpha[0]);
    // The stage's colours of the pixels centred at p0 and p1 (four each),
    // pixel k's in lane k (built in registers: four words stored one by
    // one would not reach the blend's wider load until they are written).
    const auto colourEight = [&](__m256d p0, __m256d p1) __attribute__((always_inline, target("avx2")))
    {
        __m256 u, v;
        CoordsEight(ps, pt, pq, qFixed, fixedInv, p0, p1, u, v);
        const __m256i in = sample(u, v);
        if (asIs && oneAlpha)
            return _mm256_or_si256(_mm256_and_si256(in, _mm256_set1_epi32(0xFFFFFF)), fixedAlphas);
        alignas(32) Texel ins[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(ins), in);
        const auto alpha = [&](int k) { return static_cast<int>(tables.alpha[(ins[k] >> shift[3]) & 0xFF]); };
        const __m256i alphas =
            oneAlpha ? fixedAlphas
                     : _mm256_slli_epi32(_mm256_setr_epi32(alpha(0), alpha(1), alpha(2), alpha(3), alpha(4), alpha(5),
                                                           alpha(6), alpha(7)),
                                         24);
        if (asIs)
            return _mm256_or_si256(_mm256_and_si256(in, _mm256_set1_epi32(0xFFFFFF)), alphas);
        const auto colour = [&](int k)
        {
            return static_cast<int>(Pack(tables.color[0][(ins[k] >> shift[0]) & 0xFF],
                                         tables.color[1][(ins[k] >> shift[1]) & 0xFF],
                                         tables.color[2][(ins[k] >> shift[2]) & 0xFF], 0));
        };
        return _mm256_or_si256(_mm256_setr_epi32(colour(0), colour(1), colour(2), colour(3), colour(4), colour(5),
                                                 colour(6), colour(7)),
                               alphas);
    };
    // Four pixels' colours in the low lanes of `four` blended over dst.
    const auto blendFour = [&](__m128i colours, uint8_t* dst) __attribute__((always_inline, target("avx2")))
    {
        const __m128i zero = _mm_setzero_si128();
        if (oneAlpha)
            four.Lanes(_mm_unpacklo_epi8(colours, zero), _mm_unpackhi_epi8(colours, zero), dst, factors);
        else
            four.Lanes(_mm_unpacklo_epi8(colours, zero), _mm_unpackhi_epi8(colours, zero), dst);
    };
    const __m256d eight = _mm256_set1_pd(8.0);
    __m256d p0 = _mm256_set_pd(x0 + 3.5, x0 + 2.5, x0 + 1.5, x0 + 0.5);
    __m256d p1 = _mm256_add_pd(p0, _mm256_set1_pd(4.0));
    int x = x0;
    for (; x + 8 <= x1; x += 8, p0 = _mm256_add_pd(p0, eight), p1 = _mm256_add_pd(p1, eight))
    {
        const __m256i colours = colourEight(p0, p1);
        blendFour(_mm256_castsi256_si128(colours), colorRow + 3 * x);
        blendFour(_mm256_extracti128_si256(colours, 1), colorRow + 3 * (x + 4));
    }
    if (x < x1)
    {
        // The last one to seven: the samples of the span's last eight, the
        // pixels not yet drawn blended one by one.
        const int last = x1 - 8;
        p0 = _mm256_set_pd(last + 3.5, last + 2.5, last + 1.5, last + 0.5);
        alignas(32) Texel colours[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(colours), colourEight(p0, _mm256_add_pd(p0, _mm256_set1_pd(4.0))));
        for (; x < x1; ++x)
            Blend(tri.blend, Unpack(colours[x - last]), colorRow + 3 * x);
    }
    passedTop += static_cast<uint32_t>(x1 - x0), reached += static_cast<uint32_t>(x1 - x0);
}

// The columns a bilinear map's samples read across the frame buffer, kept
// per thread for the plane and map they were worked out for (s with no row
// term, q fixed): every row of a quad drawn at its map's size reads the
// same ones with the same weights. first[x], weight[x]: pixel x's first
// column (before any wrap) and its weight toward the next, as CoordsEight
// and FootprintsEight work them out; run[x]: how many pixels from x on read
// columns one after another inside the map with x's weight (0: x reads
// past an edge).
struct LinearColumns
{
    bool valid = false;
    double a = 0, c = 0, invQ = 0;
    int w = 0;
    alignas(32) int first[W];
    alignas(32) int weight[W];
    int run[W];
};

[[gnu::target("avx2")]] const LinearColumns& LinearColumnsOf(const RowPlane& ps, double invQ, int w)
{
    constexpr int kSets = 4;
    thread_local LinearColumns sets[kSets];
    thread_local unsigned next = 0, last = 0;
    const auto matches = [&](const LinearColumns& set)
    { return set.valid && set.a == ps.a && set.c == ps.c && set.invQ == invQ && set.w == w; };
    // The rows of a triangle ask one after another.
    if (matches(sets[last]))
        return sets[last];
    for (unsigned k = 0; k < kSets; ++k)
        if (matches(sets[k]))
            return sets[last = k];
    last = next++ % kSets;
    LinearColumns& set = sets[last];
    set.valid = true, set.a = ps.a, set.c = ps.c, set.invQ = invQ, set.w = w;
    // The row's term of s is zero, so another row's coordinates could
    // differ only in the sign of a zero, which reads the same columns.
    const RowPlane plane = ps;
    const __m256d inv = _mm256_set1_pd(invQ), four = _mm256_set1_pd(4.0);
    for (int x = 0; x < W; x += 8)
    {
        const __m256d p0 = _mm256_set_pd(x + 3.5, x + 2.5, x + 1.5, x + 0.5), p1 = _mm256_add_pd(p0, four);
        const __m256 u = _mm256_set_m128(_mm256_cvtpd_ps(_mm256_mul_pd(At4(plane, p1), inv)),
                                         _mm256_cvtpd_ps(_mm256_mul_pd(At4(plane, p0), inv)));
        __m256i first, weight;
        FootprintsEight(u, w, first, weight);
        _mm256_store_si256(reinterpret_cast<__m256i*>(set.first + x), first);
        _mm256_store_si256(reinterpret_cast<__m256i*>(set.weight + x), weight);
    }
    const auto inside = [&set, w](int x) { return set.first[x] >= 0 && set.first[x] + 1 < w; };
    set.run[W - 1] = inside(W - 1) ? 1 : 0;
    for (int x = W - 2; x >= 0; --x)
        set.run[x] = !inside(x) ? 0
                     : set.first[x + 1] == set.first[x] + 1 && set.weight[x + 1] == set.weight[x] ? set.run[x + 1] + 1
                                                                                                    : 1;
    return set;
}

// WeighEight's samples where both weights are a half (a blur's taps): each
// channel its four texels' sum over four, rounded half up, which is what
// (128 (a + b) 128 + 128 (c + d) 128 + 32768) >> 16 comes to. In 16-bit
// lanes, in the order bytes unpack: samples 0 1 | 4 5 in lo, 2 3 | 6 7 in hi.
[[gnu::target("avx2"), gnu::always_inline]] inline void QuarterSumLanes(__m256i t0, __m256i t1, __m256i t2, __m256i t3,
                                                                        __m256i& lo, __m256i& hi)
{
    // Two texels' bytes side by side, summed in their 16-bit lane by one
    // multiply-add with ones (at most 510: no saturation).
    const __m256i ones = _mm256_set1_epi8(1), two = _mm256_set1_epi16(2);
    lo = _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_unpacklo_epi8(t0, t1), ones),
                          _mm256_maddubs_epi16(_mm256_unpacklo_epi8(t2, t3), ones));
    hi = _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_unpackhi_epi8(t0, t1), ones),
                          _mm256_maddubs_epi16(_mm256_unpackhi_epi8(t2, t3), ones));
    lo = _mm256_srli_epi16(_mm256_add_epi16(lo, two), 2);
    hi = _mm256_srli_epi16(_mm256_add_epi16(hi, two), 2);
}

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i QuarterSumEight(__m256i t0, __m256i t1, __m256i t2,
                                                                            __m256i t3)
{
    __m256i lo, hi;
    QuarterSumLanes(t0, t1, t2, t3, lo, hi);
    return _mm256_packus_epi16(lo, hi);
}

// What an adding blend puts onto each byte of eight pixels whose colours'
// bytes lie in 16-bit lanes (the source factor fs in every lane): (c fs +
// 127) / 255, at most 65152 / 255 before the quotient, so at most 255; the
// bytes in the colours' order.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i AddedBytesEight(__m256i lo, __m256i hi, __m256i fs)
{
    const __m256i bias = _mm256_set1_epi16(127), by255 = _mm256_set1_epi16(static_cast<int16_t>(0x8081));
    const auto added = [&](__m256i c) __attribute__((always_inline, target("avx2")))
    { return _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(c, fs), bias), by255), 7); };
    return _mm256_packus_epi16(added(lo), added(hi));
}

// The red bytes of n decoded texels, 32 a step, the last step ending at the
// last (over bytes already written, alike).
[[gnu::target("avx2"), gnu::always_inline]] inline void RedBytesOf(const int* texels, int n, uint8_t* out)
{
    const __m256i red = _mm256_set1_epi32(0xFF);
    // Packed within halves, words come as texels 0-3 8-11 16-19 24-27 4-7 ...
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    const auto step = [&](int i) __attribute__((always_inline, target("avx2")))
    {
        const auto eight = [&](int k) __attribute__((always_inline, target("avx2")))
        { return _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(texels + i + 8 * k)), red); };
        const __m256i bytes =
            _mm256_packus_epi16(_mm256_packus_epi32(eight(0), eight(1)), _mm256_packus_epi32(eight(2), eight(3)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_permutevar8x32_epi32(bytes, order));
    };
    int i = 0;
    for (; i + 32 <= n; i += 32)
        step(i);
    if (i < n && n >= 32)
        step(n - 32);
    else
        for (; i < n; ++i)
            out[i] = static_cast<uint8_t>(texels[i]);
}

// The red bytes of a grey map's first level (RedBytesOf its texels, row
// after row), kept per thread: a blur's taps read one map draw after draw,
// and each of its rows for two rows of the frame. Null where the texels
// are not those summed or the map is large.
[[gnu::target("avx2")]] const uint8_t* GreyPlaneOf(const TexUnit& unit, const GXColor* texels, int w, int h)
{
    using Bytes = std::vector<uint8_t, HostAllocator<uint8_t>>;
    thread_local DecodedKept<Bytes, 4> kept;
    const uint32_t count = static_cast<uint32_t>(w) * static_cast<uint32_t>(h);
    DecodedKey key;
    if (count == 0 || count > kUniformCheckTexels || !DecodedKeyOf(unit, texels, count, key))
        return nullptr;
    return kept
        .Of(key,
            [&](Bytes& bytes) __attribute__((target("avx2")))
            {
                bytes.resize(count);
                RedBytesOf(reinterpret_cast<const int*>(texels), static_cast<int>(count), bytes.data());
            })
        .data();
}

// Byte j of each register of 32 bytes picks byte j / 3 of its 96 bytes'
// 32 pixels: pixels 0-10 from the low half twice over, 10-21 from the bytes
// as they lie, 21-31 from the high half twice over. pixel: that pixel.
struct TripleOrder
{
    alignas(32) int8_t pick[3][32];
    alignas(32) int8_t pixel[3][32];
};

constexpr TripleOrder TripleOrderOf()
{
    TripleOrder t{};
    for (int r = 0; r < 3; ++r)
        for (int j = 0; j < 32; ++j)
        {
            const int at = 32 * r + j, pixel = at / 3;
            t.pick[r][j] = static_cast<int8_t>(pixel < 16 && (r == 0 || j < 16) ? pixel : pixel - 16);
            t.pixel[r][j] = static_cast<int8_t>(pixel);
        }
    return t;
}
constexpr TripleOrder kTripleOrder = TripleOrderOf();

// 32 pixels of a blur tap of a grey map (red, green and blue alike) added
// over their 96 bytes at dst: each pixel's mean of four from two rows'
// bytes (ga[i], ga[i + 1] over gb[i], gb[i + 1]), what QuarterSumLanes gives
// each channel, taken to what the blend adds (AddedBytesEight) and put on
// its three bytes as BlendRgbEight puts it. Some: pixels before `from` keep
// their bytes.
template <bool Some = false>
[[gnu::target("avx2"), gnu::always_inline]] inline void AddGreyMeansThirtyTwo(const uint8_t* ga, const uint8_t* gb,
                                                                              __m256i fs, uint8_t* dst, int from = 0)
{
    const auto load = [&](const uint8_t* p) __attribute__((always_inline, target("avx2")))
    { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); };
    __m256i lo, hi;
    QuarterSumLanes(load(ga), load(ga + 1), load(gb), load(gb + 1), lo, hi);
    const __m256i added = AddedBytesEight(lo, hi, fs);
    const __m256i* pick = reinterpret_cast<const __m256i*>(kTripleOrder.pick);
    const __m256i thrice[3] = {
        _mm256_shuffle_epi8(_mm256_permute4x64_epi64(added, 0x44), _mm256_load_si256(pick)),
        _mm256_shuffle_epi8(added, _mm256_load_si256(pick + 1)),
        _mm256_shuffle_epi8(_mm256_permute4x64_epi64(added, 0xEE), _mm256_load_si256(pick + 2))};
    for (int k = 0; k < 3; ++k)
    {
        __m256i* at = reinterpret_cast<__m256i*>(dst + 32 * k);
        const __m256i before = _mm256_loadu_si256(at);
        __m256i after = _mm256_adds_epu8(before, thrice[k]);
        if constexpr (Some)
        {
            const __m256i pixel = _mm256_load_si256(reinterpret_cast<const __m256i*>(kTripleOrder.pixel[k]));
            after = _mm256_blendv_epi8(before, after, _mm256_cmpgt_epi8(pixel, _mm256_set1_epi8(static_cast<char>(from - 1))));
        }
        _mm256_storeu_si256(at, after);
    }
}

// Byte j of register k picks byte (64 k + j) / 3 of 64: each pixel's byte on
// its three colour bytes.
struct TripleOrderWide
{
    alignas(64) uint8_t pick[3][64];
};

constexpr TripleOrderWide TripleOrderWideOf()
{
    TripleOrderWide t{};
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 64; ++j)
            t.pick[k][j] = static_cast<uint8_t>((64 * k + j) / 3);
    return t;
}
constexpr TripleOrderWide kTripleOrderWide = TripleOrderWideOf();

// n pixels (at least one) of a blur tap of a grey map added over their
// bytes at dst as AddGreyMeansThirtyTwo adds 32: from the red bytes of the
// two texel rows ga and gb (n + 1 each: no byte past them is read), 64
// pixels a step, the last step's loads and stores masked to the pixels
// left. factor: the blend's source factor. The caller asks the processor
// (WidestLanes).
[[gnu::target("avx512f,avx512bw,avx512vl,avx512vbmi")]] void AddGreyMeansWidest(const uint8_t* ga, const uint8_t* gb,
                                                                                int n, int16_t factor, uint8_t* dst)
{
    const __m512i ones = _mm512_set1_epi8(1), two = _mm512_set1_epi16(2), fs = _mm512_set1_epi16(factor),
                  bias = _mm512_set1_epi16(127), by255 = _mm512_set1_epi16(static_cast<int16_t>(0x8081));
    const __m512i* pick = reinterpret_cast<const __m512i*>(kTripleOrderWide.pick);
    const __m512i picks[3] = {_mm512_load_si512(pick), _mm512_load_si512(pick + 1), _mm512_load_si512(pick + 2)};
    for (int i = 0; i < n; i += 64)
    {
        // Pixels i..i + 63 (those left): each reads ga and gb at its column
        // and the next, as QuarterSumLanes and AddedBytesEight work them.
        const __mmask64 pixels = LowBits(n - i);
        const __m512i t0 = _mm512_maskz_loadu_epi8(pixels, ga + i), t1 = _mm512_maskz_loadu_epi8(pixels, ga + i + 1);
        const __m512i t2 = _mm512_maskz_loadu_epi8(pixels, gb + i), t3 = _mm512_maskz_loadu_epi8(pixels, gb + i + 1);
        const auto mean = [&](__m512i top, __m512i bottom)
                              __attribute__((always_inline, target("avx512f,avx512bw,avx512vl")))
        {
            const __m512i sum = _mm512_add_epi16(_mm512_maddubs_epi16(top, ones), _mm512_maddubs_epi16(bottom, ones));
            const __m512i c = _mm512_srli_epi16(_mm512_add_epi16(sum, two), 2);
            return _mm512_srli_epi16(_mm512_mulhi_epu16(_mm512_add_epi16(_mm512_mullo_epi16(c, fs), bias), by255), 7);
        };
        const __m512i added = _mm512_packus_epi16(mean(_mm512_unpacklo_epi8(t0, t1), _mm512_unpacklo_epi8(t2, t3)),
                                                  mean(_mm512_unpackhi_epi8(t0, t1), _mm512_unpackhi_epi8(t2, t3)));
        uint8_t* at = dst + 3 * i;
        const int bytes = 3 * Min(n - i, 64);
        for (int k = 0; k < 3 && 64 * k < bytes; ++k)
        {
            const __mmask64 some = LowBits(bytes - 64 * k);
            const __m512i before = _mm512_maskz_loadu_epi8(some, at + 64 * k);
            _mm512_mask_storeu_epi8(at + 64 * k, some,
                                    _mm512_adds_epu8(before, _mm512_maskz_permutexvar_epi8(~__mmask64{0}, picks[k], added)));
        }
    }
}

// Eight pixels' colours (pixel k's RGBX in lane k) blended over their 24
// bytes at dst as BlendFour's Lanes blends them with one alpha's factors
// (fs, fd in every 16-bit lane): the sums are the same for each channel, so
// they are worked out on the bytes as they lie, sixteen in one register and
// eight in another. replaces, adds: the blend's (BlendFour's Replaces and
// Adds). Some: only the pixels whose lanes `live` has are written, the
// others' bytes stored back as they were.
// Adds: what AddedBytesEight gives put on the destination's bytes
// saturating, as d + (c fs + 127) / 255 packed from 16-bit lanes saturates.
template <bool Some = false>
[[gnu::target("avx2"), gnu::always_inline]] inline void BlendRgbEight(__m256i colours, uint8_t* dst, bool replaces,
                                                                      bool adds, __m256i fs, __m256i fd,
                                                                      __m256i live = _mm256_setzero_si256())
{
    if (adds && !replaces)
    {
        const __m256i zero = _mm256_setzero_si256();
        colours = AddedBytesEight(_mm256_unpacklo_epi8(colours, zero), _mm256_unpackhi_epi8(colours, zero), fs);
    }
    const __m256i drop = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6, 8,
                                          9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m256i order = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
    const __m256i rgb = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(colours, drop), order);
    __m128i first = _mm256_castsi256_si128(rgb), last = _mm256_extracti128_si256(rgb, 1);
    const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
    const __m128i beforeLast = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst + 16));
    if (adds && !replaces)
        first = _mm_adds_epu8(before, first), last = _mm_adds_epu8(beforeLast, last);
    else if (!replaces)
    {
        const __m256i c0 = _mm256_cvtepu8_epi16(first), c1 = _mm256_cvtepu8_epi16(last);
        const __m256i d0 = _mm256_cvtepu8_epi16(before), d1 = _mm256_cvtepu8_epi16(beforeLast);
        const __m256i bias = _mm256_set1_epi16(127), by255 = _mm256_set1_epi16(static_cast<int16_t>(0x8081));
        const auto over = [&](__m256i c, __m256i d) __attribute__((always_inline, target("avx2")))
        {
            const __m256i sum = _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(c, fs), bias), _mm256_mullo_epi16(d, fd));
            return _mm256_srli_epi16(_mm256_mulhi_epu16(sum, by255), 7);
        };
        const __m256i r0 = over(c0, d0), r1 = over(c1, d1);
        first = _mm_packus_epi16(_mm256_castsi256_si128(r0), _mm256_extracti128_si256(r0, 1));
        last = _mm_packus_epi16(_mm256_castsi256_si128(r1), _mm256_castsi256_si128(r1));
    }
    if constexpr (Some)
    {
        const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(live, drop), order);
        first = _mm_blendv_epi8(before, first, _mm256_castsi256_si128(bytes));
        last = _mm_blendv_epi8(beforeLast, last, _mm256_extracti128_si256(bytes, 1));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), first);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 16), last);
}

// A triangle's spans from the first on, of any width, as BlendSpanEight
// draws them, where the stage takes the map's colours as they are with one
// alpha, q is fixed, s has no row term and t no column term (a blur pass:
// the map drawn at its size, shifted by a constant): every sample of a row
// then reads the same two rows with the same weight, and along a run of
// pixels reading columns one after another with one weight (LinearColumns)
// the texels are loaded eight side by side and weighed alike, no
// coordinates or footprints a pixel. Pixels past a clamped edge read one
// column: one sample for them all. The others go through the sampler, eight
// a step (those past the span's end worked out, not drawn). grey: where
// every texel's red, green and blue are one byte (an intensity map), its
// red bytes (GreyPlaneOf), else null; a blur's tap added on then works out
// one byte a pixel, 32 pixels a step (64 in the widest lanes). The set-up is
// made once for all the spans (a blur's span is about 64 pixels). Gives how
// many spans from the first on it drew (none for other stages and planes).
template <class Sampler>
[[gnu::target("avx2")]] int BlendRunsEight(const TriShade& tri, const TexelTables& tables, const int (&shift)[4],
                                           const BlendFour& four, const Sampler& sample, const uint8_t* grey,
                                           const Plane* planes, const RowSpan* spans, int count,
                                           uint32_t& passedTop, uint32_t& reached)
{
    if (!tri.invQFixed[0] || planes[1].a != 0 || !tables.oneAlpha || !tables.colorAsIs || shift[0] != 0 ||
        shift[1] != 8 || shift[2] != 16 || count == 0 || !g_footprintRuns.load(std::memory_order_relaxed))
        return 0;
    // Each row's ps, pt and pq; s's row term is checked at every row.
    RowPlane ps(planes[0], spans[0].y + 0.5), pt, pq;
    if (ps.by != 0)
        return 0;
    const __m256d fixedInv = _mm256_set1_pd(tri.invQ[0]);
    const LinearColumns& columns = LinearColumnsOf(ps, tri.invQ[0], sample.w);
    // The row's texel rows and their weight (set at each row).
    int rowA = 0, rowB = 0;
    __m256i wv = _mm256_setzero_si256();
    bool rowHalf = false;
    uint8_t* colorRow = nullptr;
    const __m256i fixedAlphas = _mm256_set1_epi32(static_cast<int>(static_cast<uint32_t>(tables.alpha[0]) << 24));
    const BlendFour::Factors factors = four.FactorsOf(tables.alpha[0]);
    const __m256i fs = _mm256_broadcastsi128_si256(factors.source), fd = _mm256_broadcastsi128_si256(factors.destination);
    const bool replaces = four.Replaces(), adds = four.Adds(), greyAdds = grey != nullptr && adds && !replaces;
    const bool greyWidest = greyAdds && WidestLanes();
    const auto colour = [&](__m256i in) __attribute__((always_inline, target("avx2")))
    { return _mm256_or_si256(_mm256_and_si256(in, _mm256_set1_epi32(0xFFFFFF)), fixedAlphas); };
    // Pixels x..x + 7 from their samples in lanes 0..7 (their colours but
    // the alpha, which the factors have taken).
    const auto blendEight = [&](__m256i samples, int x) __attribute__((always_inline, target("avx2")))
    { BlendRgbEight(samples, colorRow + 3 * x, replaces, adds, fs, fd); };
    // Pixels x..e - 1 of the eight from `from` on: as one step of eight
    // whose other pixels keep their bytes, but past the row's end one by
    // one.
    const auto blendSome = [&](__m256i samples, int from, int x, int e) __attribute__((always_inline, target("avx2")))
    {
        if (from + 8 <= W)
        {
            const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
            const __m256i live = _mm256_andnot_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(x - from), lane),
                                                     _mm256_cmpgt_epi32(_mm256_set1_epi32(e - from), lane));
            BlendRgbEight<true>(samples, colorRow + 3 * from, replaces, adds, fs, fd, live);
            return;
        }
        alignas(32) Texel some[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(some), colour(samples));
        for (; x < e; ++x)
            Blend(tri.blend, Unpack(some[x - from]), colorRow + 3 * x);
    };
    // Pixels s..e - 1 sampled from their coordinates, eight a step.
    const auto sampled = [&](int s, int e) __attribute__((always_inline, target("avx2")))
    {
        for (int x = s; x < e; x += 8)
        {
            const __m256d p0 = _mm256_set_pd(x + 3.5, x + 2.5, x + 1.5, x + 0.5);
            __m256 u, v;
            CoordsEight(ps, pt, pq, true, fixedInv, p0, _mm256_add_pd(p0, _mm256_set1_pd(4.0)), u, v);
            const __m256i samples = sample(u, v);
            if (x + 8 <= e)
                blendEight(samples, x);
            else
                blendSome(samples, x, x, e);
        }
    };
    // Pixels s..e - 1 whose samples read one column (past a clamped edge):
    // one sample, whatever their weights across.
    const auto flat = [&](int s, int e, int column) __attribute__((always_inline, target("avx2")))
    {
        const __m256i a = _mm256_set1_epi32(sample.texels[static_cast<ptrdiff_t>(rowA) * sample.w + column]);
        const __m256i b = _mm256_set1_epi32(sample.texels[static_cast<ptrdiff_t>(rowB) * sample.w + column]);
        const __m256i samples = WeighEight(a, a, b, b, _mm256_setzero_si256(), wv);
        int x = s;
        for (; x + 8 <= e; x += 8)
            blendEight(samples, x);
        blendSome(samples, x, x, e);
    };
    // Pixels s..e - 1 of a run of at least eight columns from s on (the
    // span may end before them): texels by places.
    const auto run = [&](int s, int e) __attribute__((always_inline, target("avx2")))
    {
        const ptrdiff_t across = columns.first[s] - s;
        const int* a = sample.texels + static_cast<ptrdiff_t>(rowA) * sample.w;
        const int* b = sample.texels + static_cast<ptrdiff_t>(rowB) * sample.w;
        const __m256i wu = _mm256_set1_epi32(columns.weight[s]);
        const bool halves = columns.weight[s] == 128 && rowHalf;
        const auto eight = [&](int x) __attribute__((always_inline, target("avx2")))
        {
            const ptrdiff_t at = x + across;
            const __m256i t0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + at));
            const __m256i t1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + at + 1));
            const __m256i t2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + at));
            const __m256i t3 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + at + 1));
            return halves ? QuarterSumEight(t0, t1, t2, t3) : WeighEight(t0, t1, t2, t3, wu, wv);
        };
        if (e - s < 8)
        {
            blendSome(eight(s), s, s, e);
            return;
        }
        int x = s;
        // The two rows' red bytes from the run's first column on (its
        // columns and the one after the last lie in the map's row).
        const uint8_t* greyA = greyAdds ? grey + static_cast<ptrdiff_t>(rowA) * sample.w + s + across : nullptr;
        const uint8_t* greyB = greyAdds ? grey + static_cast<ptrdiff_t>(rowB) * sample.w + s + across : nullptr;
        if (greyWidest && halves)
        {
            AddGreyMeansWidest(greyA, greyB, e - s, static_cast<int16_t>(_mm256_extract_epi16(fs, 0)),
                               colorRow + 3 * s);
            return;
        }
        if (greyAdds && halves && e - s >= 32)
        {
            // 32 pixels a step.
            for (; x + 32 <= e; x += 32)
                AddGreyMeansThirtyTwo(greyA + (x - s), greyB + (x - s), fs, colorRow + 3 * x);
            // The last one to 31 through a step over the last 32, the pixels
            // before them kept.
            if (x < e)
                AddGreyMeansThirtyTwo<true>(greyA + (e - 32 - s), greyB + (e - 32 - s), fs, colorRow + 3 * (e - 32),
                                            x - (e - 32));
            return;
        }
        for (; x + 8 <= e; x += 8)
            blendEight(eight(x), x);
        if (x < e)
            blendSome(eight(e - 8), e - 8, x, e);
    };
    uint32_t pixels = 0;
    int i = 0;
    for (; i < count; ++i)
    {
        const int y = spans[i].y, x0 = spans[i].from, x1 = spans[i].to;
        const double py = y + 0.5;
        ps = RowPlane(planes[0], py), pt = RowPlane(planes[1], py), pq = RowPlane(planes[2], py);
        if (ps.by != 0)
            break;
        // t at the span's first pixel, as CoordsEight works it out: the same
        // at every pixel of the row (only the sign of a zero could differ).
        const __m128 v4 = _mm256_cvtpd_ps(_mm256_mul_pd(At4(pt, _mm256_set1_pd(x0 + 0.5)), fixedInv));
        __m256i firstRow, rowWeight;
        FootprintsEight(_mm256_set_m128(v4, v4), sample.h, firstRow, rowWeight);
        sample.Rows(_mm256_cvtsi256_si32(firstRow), rowA, rowB);
        wv = _mm256_set1_epi32(_mm256_cvtsi256_si32(rowWeight));
        rowHalf = _mm256_cvtsi256_si32(rowWeight) == 128;
        colorRow = g_color[y][0];
        pixels += static_cast<uint32_t>(x1 - x0);
        for (int x = x0; x < x1;)
        {
            if (columns.run[x] >= 8)
            {
                const int e = x + std::min(columns.run[x], x1 - x);
                run(x, e);
                x = e;
                continue;
            }
            int e = x + 1;
            const int single = sample.SingleColumn(columns.first[x]);
            if (single >= 0)
            {
                while (e < x1 && columns.run[e] < 8 && sample.SingleColumn(columns.first[e]) == single)
                    ++e;
                flat(x, e, single);
                x = e;
                continue;
            }
            while (e < x1 && columns.run[e] < 8 && sample.SingleColumn(columns.first[e]) < 0)
                ++e;
            sampled(x, e);
            x = e;
        }
    }
    passedTop += pixels, reached += pixels;
    return i;
}

// A row's depths tested eight pixels a step, as DepthTestFour tests them:
// testEight(x, p0, p1, lanes) tests pixels x..x + 7 (centred at p0 and p1,
// four each) whose lanes `lanes` keeps (all eight without it), writes the
// depths that pass where the state updates, and gives one bit a pixel that
// passes. Usual: the compare known to be less or equal, its depths written.
template <bool Usual = false>
struct DepthTestEight
{
    [[gnu::target("avx2"), gnu::always_inline]] DepthTestEight(const GXState& s, const TriShade& tri, int y)
        : z(tri.planes.z, y + 0.5), zCompare(Usual || s.zCompare), zUpdate(Usual || s.zUpdate),
          lessOrEqual(Usual || s.zFunction == GX_LEQUAL), depthRow(g_depth[y]),
          lessFails(_mm256_set1_epi32(s.zFunction & 1 ? 0 : -1)),
          equalFails(_mm256_set1_epi32(s.zFunction & 2 ? 0 : -1)),
          greaterFails(_mm256_set1_epi32(s.zFunction & 4 ? 0 : -1))
    {
    }

    [[gnu::target("avx2"), gnu::always_inline]] unsigned operator()(int x, __m256d p0, __m256d p1) const
    {
        if (!zCompare)
            return 0xFF;
        __m256i fresh, old;
        const __m256i fails = Fails(x, p0, p1, fresh, old);
        if (zUpdate)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(depthRow + x), _mm256_blendv_epi8(fresh, old, fails));
        return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(fails))) ^ 0xFF;
    }

    [[gnu::target("avx2"), gnu::always_inline]] unsigned operator()(int x, __m256d p0, __m256d p1,
                                                                    __m256i lanes) const
    {
        if (!zCompare)
            return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(lanes)));
        __m256i fresh, old;
        const __m256i pass = _mm256_andnot_si256(Fails(x, p0, p1, fresh, old), lanes);
        if (zUpdate)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(depthRow + x), _mm256_blendv_epi8(old, fresh, pass));
        return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(pass)));
    }

    // The lanes of pixels x..x + 7 whose depths fail the compare, their
    // depths and those stored.
    [[gnu::target("avx2"), gnu::always_inline]] __m256i Fails(int x, __m256d p0, __m256d p1, __m256i& fresh,
                                                              __m256i& old) const
    {
        const __m256d top = _mm256_set1_pd(kMaxDepth), half = _mm256_set1_pd(0.5), zero = _mm256_setzero_pd();
        const __m256d v0 = _mm256_min_pd(_mm256_max_pd(_mm256_mul_pd(At4(z, p0), top), zero), top);
        const __m256d v1 = _mm256_min_pd(_mm256_max_pd(_mm256_mul_pd(At4(z, p1), top), zero), top);
        fresh = _mm256_set_m128i(_mm256_cvttpd_epi32(_mm256_add_pd(v1, half)),
                                 _mm256_cvttpd_epi32(_mm256_add_pd(v0, half)));
        old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(depthRow + x));
        // Every depth the buffer holds is at most kMaxDepth, below 2^31:
        // signed compares order them.
        const __m256i gt = _mm256_cmpgt_epi32(fresh, old);
        if (lessOrEqual)
            return gt;
        const __m256i lt = _mm256_cmpgt_epi32(old, fresh), eq = _mm256_cmpeq_epi32(fresh, old);
        return _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(lt, lessFails), _mm256_and_si256(eq, equalFails)),
                               _mm256_and_si256(gt, greaterFails));
    }

    // Another row of the same triangle, the compare's verdicts kept.
    void AtRow(const TriShade& tri, int y) { z = RowPlane(tri.planes.z, y + 0.5), depthRow = g_depth[y]; }

    RowPlane z;
    const bool zCompare, zUpdate;
    // The usual compare: all but greater pass.
    const bool lessOrEqual;
    uint32_t* depthRow;
    // The depth compare's verdicts by order, all ones where it fails.
    const __m256i lessFails, equalFails, greaterFails;
};

// Steps a span's pixels eight at a time: testEight(x, p0, p1, lanes) gives
// the bits of the lanes that pass, colourEight(x, p0, p1, passed) writes
// them. The last one to seven pixels (a span shorter than eight: all of
// them) take one step over the eight pixels of the row that end with them
// (or start at the row's first), the others left out of the depth tests and
// colours. Returns the pixels that passed.
template <class Test, class Colour>
[[gnu::target("avx2"), gnu::always_inline]] inline uint32_t StepSpanEight(int x0, int x1, const Test& testEight,
                                                                         const Colour& colourEight)
{
    uint32_t reached = 0;
    // The pixels' centres, stepped exactly.
    const __m256d eight = _mm256_set1_pd(8.0);
    __m256d p0 = _mm256_set_pd(x0 + 3.5, x0 + 2.5, x0 + 1.5, x0 + 0.5);
    __m256d p1 = _mm256_add_pd(p0, _mm256_set1_pd(4.0));
    int x = x0;
    for (; x + 8 <= x1; x += 8, p0 = _mm256_add_pd(p0, eight), p1 = _mm256_add_pd(p1, eight))
    {
        const unsigned passed = testEight(x, p0, p1);
        reached += static_cast<uint32_t>(std::popcount(passed));
        if (passed != 0)
            colourEight(x, p0, p1, passed);
    }
    if (x < x1)
    {
        const int first = x1 >= 8 ? x1 - 8 : 0;
        p0 = _mm256_set_pd(first + 3.5, first + 2.5, first + 1.5, first + 0.5);
        p1 = _mm256_add_pd(p0, _mm256_set1_pd(4.0));
        const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        const __m256i left = _mm256_andnot_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(x - first), lane),
                                                 _mm256_cmpgt_epi32(_mm256_set1_epi32(x1 - first), lane));
        const unsigned passed = testEight(first, p0, p1, left);
        reached += static_cast<uint32_t>(std::popcount(passed));
        if (passed != 0)
            colourEight(first, p0, p1, passed);
    }
    return reached;
}

// a x px + by + c in eight lanes, in RowPlane::At's order and roundings:
// these processors can multiply and add with one rounding, which the
// compiler would make of a plain product and sum; the rounding forms it
// leaves as they are.
[[gnu::target("avx512f,avx512bw,avx512vl"), gnu::always_inline]] inline __m512d At8(const RowPlane& p, __m512d px)
{
    constexpr int kAsSet = _MM_FROUND_CUR_DIRECTION;
    return _mm512_add_round_pd(
        _mm512_add_round_pd(_mm512_mul_round_pd(_mm512_set1_pd(p.a), px, kAsSet), _mm512_set1_pd(p.by), kAsSet),
        _mm512_set1_pd(p.c), kAsSet);
}

// DepthTestEight's tests sixteen pixels a step in 64-byte lanes:
// testSixteen(x, p0, p1, lanes) tests those of pixels x..x + 15 (centred at
// p0 and p1, eight each) whose bits `lanes` has, writes the depths that
// pass where the state updates, and gives their bits. The lanes left out
// are neither read nor written.
template <bool Usual = false> struct DepthTestSixteen
{
    [[gnu::target("avx512f,avx512bw,avx512vl"),
      gnu::always_inline]] DepthTestSixteen(const GXState& s, const TriShade& tri, int y)
        : z(tri.planes.z, y + 0.5), zCompare(Usual || s.zCompare), zUpdate(Usual || s.zUpdate),
          depthRow(g_depth[y]), lessPasses(s.zFunction & 1 ? 0xFFFF : 0),
          equalPasses(s.zFunction & 2 ? 0xFFFF : 0), greaterPasses(s.zFunction & 4 ? 0xFFFF : 0)
    {
    }

    [[gnu::target("avx512f,avx512bw,avx512vl"), gnu::always_inline]] unsigned
    operator()(int x, __m512d p0, __m512d p1, __mmask16 lanes = 0xFFFF) const
    {
        if (!zCompare)
            return lanes;
        const __m512d top = _mm512_set1_pd(kMaxDepth), half = _mm512_set1_pd(0.5), zero = _mm512_setzero_pd();
        const __m512d v0 = _mm512_min_pd(_mm512_max_pd(_mm512_mul_pd(At8(z, p0), top), zero), top);
        const __m512d v1 = _mm512_min_pd(_mm512_max_pd(_mm512_mul_pd(At8(z, p1), top), zero), top);
        const __m512i fresh =
            _mm512_inserti64x4(_mm512_castsi256_si512(_mm512_cvttpd_epi32(_mm512_add_pd(v0, half))),
                               _mm512_cvttpd_epi32(_mm512_add_pd(v1, half)), 1);
        const __m512i old = _mm512_maskz_loadu_epi32(lanes, depthRow + x);
        // Signed compares, as DepthTestEight's.
        __mmask16 pass;
        if constexpr (Usual)
            pass = _mm512_mask_cmple_epi32_mask(lanes, fresh, old);
        else
        {
            const __mmask16 lt = _mm512_cmplt_epi32_mask(fresh, old),
                            eq = _mm512_cmpeq_epi32_mask(fresh, old);
            pass = lanes & ((lt & lessPasses) | (eq & equalPasses) | (~(lt | eq) & greaterPasses));
        }
        if (zUpdate)
            _mm512_mask_storeu_epi32(depthRow + x, pass, fresh);
        return pass;
    }

    // As DepthTestEight's.
    void AtRow(const TriShade& tri, int y) { z = RowPlane(tri.planes.z, y + 0.5), depthRow = g_depth[y]; }

    RowPlane z;
    const bool zCompare, zUpdate;
    uint32_t* depthRow;
    // The depth compare's verdicts by order, all ones where it passes.
    const __mmask16 lessPasses, equalPasses, greaterPasses;
};

// StepSpanEight's steps sixteen pixels a step: the last one to fifteen (a
// span shorter than sixteen: all of them) a step whose lanes past the span
// are left out of the depth tests and colours.
template <class Test, class Colour>
[[gnu::target("avx512f,avx512bw,avx512vl"), gnu::always_inline]] inline uint32_t
StepSpanSixteen(int x0, int x1, const Test& testSixteen, const Colour& colourSixteen)
{
    uint32_t reached = 0;
    const __m512d sixteen = _mm512_set1_pd(16.0);
    __m512d p0 = _mm512_add_pd(_mm512_set1_pd(x0), _mm512_setr_pd(0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5));
    __m512d p1 = _mm512_add_pd(p0, _mm512_set1_pd(8.0));
    int x = x0;
    for (; x < x1; x += 16, p0 = _mm512_add_pd(p0, sixteen), p1 = _mm512_add_pd(p1, sixteen))
    {
        const unsigned passed = x + 16 <= x1
                                    ? testSixteen(x, p0, p1)
                                    : testSixteen(x, p0, p1, static_cast<__mmask16>((1u << (x1 - x)) - 1));
        reached += static_cast<uint32_t>(std::popcount(passed));
        if (passed != 0)
            colourSixteen(x, p0, p1, passed);
    }
    return reached;
}

// Eight pixels a step of a triangle's replacing spans through a lone stage
// of an opaque map whose bytes the stage reads in their own order, in
// AVX2's lanes: each step's depths tested, then its coordinates (double
// lanes, as RowCoords works them), its samples (Sampler: eight from their
// coordinates) and its colours written; what TableSpan gives each span.
// The last one to seven pixels of a span (a span shorter than eight: all of
// them) take one step over eight pixels of the row that end with them (or
// start at the row's first), the others left out of the depth tests and
// colours. planes: s, t and q's. The caller asks the processor.
template <class Sampler>
[[gnu::target("avx2")]] void ReplaceSpansEight(const GXState& s, const TriShade& tri, const TexelTables& tables,
                                               const Sampler& sampler, const Plane* planes, const RowSpan* spans,
                                               int count, uint32_t& passedTopOut, uint32_t& reachedOut)
{
    // A copy the steps keep in registers: the colours are stored as bytes,
    // which could be any of the caller's objects as far as the compiler
    // knows, so it would load the map's sizes again after every store.
    const Sampler sample = sampler;
    const bool asIs = tables.colorAsIs;
    // The stage's three tables one after another: a texel's byte of
    // channel k is looked up at 256 k + byte (four bytes read, the
    // alpha's table behind them).
    const int* colourTables = reinterpret_cast<const int*>(&tables.color[0][0]);
    const bool qFixed = tri.invQFixed[0];
    const __m256d fixedInv = _mm256_set1_pd(tri.invQ[0]);
    const Plane sPlane = planes[0], tPlane = planes[1], qPlane = planes[2];
    // The steps go in three passes over a batch of spans, each with few
    // enough constants that they stay in registers (one loop doing all
    // would rebuild many of them every step), and each set up once a batch,
    // not a span: the depths tested, then the coordinates of the steps with
    // pixels that passed, then their samples and colours. Each pixel's
    // depth and colour are its own, so the order of the passes changes no
    // byte; a span's last step, which may cover pixels of an earlier one,
    // still writes its colours after it.
    constexpr int kSteps = 256;
    // A step with pixels that passed.
    struct Passed
    {
        int x;
        unsigned bits;
    };
    // A row with such steps: its steps end at `end`.
    struct Row
    {
        int y, end;
    };
    Passed steps[kSteps];
    Row rows[kSteps];
    alignas(32) float us[kSteps][8], vs[kSteps][8];
    int n = 0, rowCount = 0;
    uint32_t passedTop = 0, reached = 0;
    const auto passedEight = [&](int x, __m256d, __m256d, unsigned passed)
                                 __attribute__((always_inline, target("avx2"))) { steps[n++] = Passed{x, passed}; };
    // The batch's depths from span k on, up to the span whose steps might
    // not fit; gives where it stopped.
    const auto depths = [&](auto testEight, int k) __attribute__((always_inline, target("avx2")))
    {
        for (; k < count && n + W / 8 + 1 <= kSteps; ++k)
        {
            const RowSpan& span = spans[k];
            testEight.AtRow(tri, span.y);
            const int before = n;
            const uint32_t spanReached = StepSpanEight(span.from, span.to, testEight, passedEight);
            reached += spanReached;
            passedTop += s.zCompareBeforeTexture ? spanReached : static_cast<uint32_t>(span.to - span.from);
            if (n > before)
                rows[rowCount++] = Row{span.y, n};
        }
        return k;
    };
    const typename Sampler::Lanes lanes = sample.Prepare(true);
    // Pixels x..x + 7's colours in `colorRow` where `passed` has their bits,
    // their coordinates u, v; inRange: every coordinate is finite and within
    // SafeCoord's bounds.
    const auto colourEight = [&](uint8_t* colorRow, int x, __m256 u, __m256 v, unsigned passed, auto asIsNow,
                                 auto inRange) __attribute__((always_inline, target("avx2")))
    {
        __m256i in = sample(lanes, u, v, decltype(inRange)::value);
        uint8_t* dst = colorRow + 3 * x;
        if constexpr (!decltype(asIsNow)::value)
        {
            // Each channel's byte through its table, eight at a gather.
            const __m256i low = _mm256_set1_epi32(0xFF);
            const __m256i r = _mm256_i32gather_epi32(colourTables, _mm256_and_si256(in, low), 1);
            const __m256i g = _mm256_i32gather_epi32(
                colourTables, _mm256_add_epi32(_mm256_and_si256(_mm256_srli_epi32(in, 8), low), _mm256_set1_epi32(256)),
                1);
            const __m256i b = _mm256_i32gather_epi32(
                colourTables, _mm256_add_epi32(_mm256_srli_epi32(_mm256_slli_epi32(in, 8), 24), _mm256_set1_epi32(512)),
                1);
            in = _mm256_or_si256(_mm256_and_si256(r, low),
                                 _mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(g, low), 8),
                                                 _mm256_slli_epi32(_mm256_and_si256(b, low), 16)));
        }
        // Each lane's four pixels' bytes but their fourth, then the two
        // lanes' twelve side by side.
        const __m256i drop = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5,
                                              6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
        const __m256i order = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
        __m256i packed = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(in, drop), order);
        if (passed != 0xFF)
        {
            // The pixels that failed keep their bytes: each one's bit as
            // its lane's bytes, laid out as the colours are.
            const __m256i bits = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
            const __m256i kept =
                _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(static_cast<int>(passed)), bits), bits);
            const __m256i old = _mm256_set_m128i(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst + 16)),
                                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst)));
            packed =
                _mm256_blendv_epi8(old, packed, _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(kept, drop), order));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm256_castsi256_si128(packed));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 16), _mm256_extracti128_si256(packed, 1));
    };
    // The batch's coordinates, then its samples and colours.
    const auto flush = [&]() __attribute__((always_inline, target("avx2")))
    {
        // The largest magnitude's bits of every coordinate (NaN and the
        // infinities above every finite one's).
        __m256i largest = _mm256_setzero_si256();
        {
            const __m256d centres = _mm256_setr_pd(0.5, 1.5, 2.5, 3.5), four = _mm256_set1_pd(4.0);
            const __m256i magnitude = _mm256_set1_epi32(0x7FFFFFFF);
            const auto coords = [&](auto fixed) __attribute__((always_inline, target("avx2")))
            {
                RowPlane sRow = RowPlane(sPlane, 0), tRow = RowPlane(tPlane, 0), qRow = RowPlane(qPlane, 0);
                for (int r = 0, i = 0; r < rowCount; ++r)
                {
                    // As RowPlane works b y out.
                    const double py = rows[r].y + 0.5;
                    sRow.by = sPlane.b * py, tRow.by = tPlane.b * py, qRow.by = qPlane.b * py;
                    for (const int end = rows[r].end; i < end; ++i)
                    {
                        // The centres as StepSpanEight steps them: x + k +
                        // 1/2 exact.
                        const __m256d p0 = _mm256_add_pd(_mm256_set1_pd(steps[i].x), centres);
                        __m256 u, v;
                        CoordsEight(sRow, tRow, qRow, decltype(fixed)::value, fixedInv, p0, _mm256_add_pd(p0, four),
                                    u, v, false);
                        _mm256_store_ps(us[i], u);
                        _mm256_store_ps(vs[i], v);
                        largest = _mm256_max_epu32(
                            largest, _mm256_max_epu32(_mm256_and_si256(_mm256_castps_si256(u), magnitude),
                                                      _mm256_and_si256(_mm256_castps_si256(v), magnitude)));
                    }
                }
            };
            if (qFixed)
                coords(std::true_type{});
            else
                coords(std::false_type{});
        }
        const __m256i bound = _mm256_set1_epi32(std::bit_cast<int>(1.0e6f));
        const bool inRange = _mm256_movemask_epi8(_mm256_cmpgt_epi32(largest, bound)) == 0;
        const auto colours = [&](auto asIsNow, auto inRangeNow) __attribute__((always_inline, target("avx2")))
        {
            for (int r = 0, i = 0; r < rowCount; ++r)
            {
                uint8_t* colorRow = g_color[rows[r].y][0];
                for (const int end = rows[r].end; i < end; ++i)
                    colourEight(colorRow, steps[i].x, _mm256_load_ps(us[i]), _mm256_load_ps(vs[i]), steps[i].bits,
                                asIsNow, inRangeNow);
            }
        };
        using Yes = std::true_type;
        using No = std::false_type;
        if (asIs && inRange)
            colours(Yes{}, Yes{});
        else if (asIs)
            colours(Yes{}, No{});
        else if (inRange)
            colours(No{}, Yes{});
        else
            colours(No{}, No{});
        n = 0, rowCount = 0;
    };
    // The usual compare's steps know it.
    const bool usual = s.zCompare && s.zUpdate && s.zFunction == GX_LEQUAL;
    for (int k = 0; k < count;)
    {
        k = usual ? depths(DepthTestEight<true>(s, tri, spans[k].y), k)
                  : depths(DepthTestEight<false>(s, tri, spans[k].y), k);
        if (n > 0)
            flush();
    }
    passedTopOut += passedTop;
    reachedOut += reached;
}

// ReplaceSpansEight's spans sixteen pixels a step in 64-byte lanes, its
// passes alike: the depths (DepthTestSixteen), then the coordinates of the
// steps with pixels that passed, in the sampler's gather order, then their
// samples and colours; what ReplaceSpansEight gives. A span's last one to
// fifteen pixels take a step whose lanes past the span are left out. The
// caller asks the processor.
[[gnu::target("avx512f,avx512bw,avx512vl,avx512vbmi")]] void
ReplaceSpansSixteen(const GXState& s, const TriShade& tri, const TexelTables& tables,
                    const RepeatingLinearSixteen& sampler, const Plane* planes, const RowSpan* spans,
                    int count, uint32_t& passedTopOut, uint32_t& reachedOut)
{
    // As ReplaceSpansEight's.
    const RepeatingLinearSixteen sample = sampler;
    const bool asIs = tables.colorAsIs;
    const bool qFixed = tri.invQFixed[0];
    const __m512d fixedInv = _mm512_set1_pd(tri.invQ[0]);
    const Plane sPlane = planes[0], tPlane = planes[1], qPlane = planes[2];
    constexpr int kSteps = 128;
    struct Passed
    {
        int x;
        unsigned bits;
    };
    struct Row
    {
        int y, end;
    };
    Passed steps[kSteps];
    Row rows[kSteps];
    alignas(64) float us[kSteps][16], vs[kSteps][16];
    int n = 0, rowCount = 0;
    uint32_t passedTop = 0, reached = 0;
    const auto passedSixteen = [&](int x, __m512d, __m512d, unsigned passed)
        __attribute__((always_inline, target("avx512f,avx512bw,avx512vl")))
    {
        steps[n++] = Passed{x, passed};
    };
    constexpr int kAhead = 4;
    const auto depths = [&](auto testSixteen, int k)
        __attribute__((always_inline, target("avx512f,avx512bw,avx512vl,avx512vbmi")))
    {
        for (; k < count && n + W / 16 + 1 <= kSteps; ++k)
        {
            const RowSpan& span = spans[k];
            // The depths of a span a few on, and this one's colours the
            // batch's last pass writes, asked for early: each of a row's
            // few lines would wait for memory otherwise.
            if (k + kAhead < count)
            {
                const RowSpan& next = spans[k + kAhead];
                for (int x = next.from; x < next.to; x += 16)
                    __builtin_prefetch(&g_depth[next.y][x]);
            }
            for (int x = 3 * span.from; x < 3 * span.to; x += 64)
                __builtin_prefetch(g_color[span.y][0] + x, 1);
            testSixteen.AtRow(tri, span.y);
            const int before = n;
            const uint32_t spanReached = StepSpanSixteen(span.from, span.to, testSixteen, passedSixteen);
            reached += spanReached;
            passedTop += s.zCompareBeforeTexture ? spanReached : static_cast<uint32_t>(span.to - span.from);
            if (n > before)
                rows[rowCount++] = Row{span.y, n};
        }
        return k;
    };
    const RepeatingLinearSixteen::Lanes lanes = sample.Prepare();
    // Each pixel's bytes but its fourth, side by side (the last sixteen
    // bytes: fourths).
    alignas(64) static constexpr std::array<uint8_t, 64> kDropOrder = []
    {
        std::array<uint8_t, 64> o{};
        for (int i = 0; i < 64; ++i)
            o[i] = static_cast<uint8_t>(i < 48 ? 4 * (i / 3) + i % 3 : 4 * (i - 48) + 3);
        return o;
    }();
    const __m512i dropOrder = KeptWide(_mm512_load_si512(kDropOrder.data()));
    // The stage's tables (not as is), 64 bytes a vector.
    __m512i colourTable[3][4];
    if (!asIs)
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 4; ++i)
                colourTable[k][i] = _mm512_loadu_si512(&tables.color[k][64 * i]);
    const auto colourSixteen = [&](uint8_t * colorRow, int x, __m512 u, __m512 v, unsigned passed,
                                   auto asIsNow, auto inRange)
        __attribute__((always_inline, target("avx512f,avx512bw,avx512vl,avx512vbmi")))
    {
        __m512i in = sample(lanes, u, v, decltype(inRange)::value);
        if constexpr (!decltype(asIsNow)::value)
        {
            // Each channel's bytes through its table, 128 entries a
            // lookup: the low half's where the byte's top bit is clear,
            // the high half's where it is set.
            const __mmask64 high = _mm512_movepi8_mask(in);
            const auto channel = [&](int k, __mmask64 bytes)
                __attribute__((always_inline, target("avx512f,avx512bw,avx512vl,avx512vbmi")))
            {
                return _mm512_or_si512(
                    _mm512_maskz_permutex2var_epi8(bytes & ~high, colourTable[k][0], in, colourTable[k][1]),
                    _mm512_maskz_permutex2var_epi8(bytes & high, colourTable[k][2], in, colourTable[k][3]));
            };
            in = _mm512_ternarylogic_epi32(channel(0, 0x1111111111111111ull),
                                           channel(1, 0x2222222222222222ull),
                                           channel(2, 0x4444444444444444ull), 0xFE);
        }
        const __m512i packed = _mm512_permutexvar_epi8(dropOrder, in);
        // The pixels that failed keep their bytes: each one's bit as its
        // bytes' bits (the fourths' left out).
        constexpr __mmask64 kColours = 0xFFFFFFFFFFFFull;
        __mmask64 bytes = kColours;
        if (passed != 0xFFFF)
            bytes = kColours & _mm512_movepi8_mask(_mm512_permutexvar_epi8(
                                   dropOrder, _mm512_maskz_mov_epi32(static_cast<__mmask16>(passed),
                                                                     _mm512_set1_epi32(-1))));
        _mm512_mask_storeu_epi8(colorRow + 3 * x, bytes, packed);
    };
    const auto flush = [&]() __attribute__((always_inline, target("avx512f,avx512bw,avx512vl,avx512vbmi")))
    {
        __m512i largest = _mm512_setzero_si512();
        {
            // The centres in gather order (see RepeatingLinearSixteen):
            // x + k + 1/2 exact.
            const __m512d first = _mm512_setr_pd(0.5, 1.5, 4.5, 5.5, 8.5, 9.5, 12.5, 13.5);
            const __m512d second = _mm512_setr_pd(2.5, 3.5, 6.5, 7.5, 10.5, 11.5, 14.5, 15.5);
            const __m512i magnitude = _mm512_set1_epi32(0x7FFFFFFF);
            const auto coords = [&](auto fixed)
                __attribute__((always_inline, target("avx512f,avx512bw,avx512vl,avx512vbmi")))
            {
                RowPlane sRow = RowPlane(sPlane, 0), tRow = RowPlane(tPlane, 0), qRow = RowPlane(qPlane, 0);
                for (int r = 0, i = 0; r < rowCount; ++r)
                {
                    const double py = rows[r].y + 0.5;
                    sRow.by = sPlane.b * py, tRow.by = tPlane.b * py, qRow.by = qPlane.b * py;
                    for (const int end = rows[r].end; i < end; ++i)
                    {
                        const __m512d x = _mm512_set1_pd(steps[i].x);
                        const __m512d p0 = _mm512_add_pd(x, first), p1 = _mm512_add_pd(x, second);
                        // As CoordsEight's, q of 0 left to SafeCoord.
                        __m512d inv0 = fixedInv, inv1 = fixedInv;
                        if constexpr (!decltype(fixed)::value)
                        {
                            const __m512d one = _mm512_set1_pd(1.0);
                            inv0 = _mm512_div_pd(one, At8(qRow, p0)),
                            inv1 = _mm512_div_pd(one, At8(qRow, p1));
                        }
                        const __m512 u = JoinHalves(_mm512_cvtpd_ps(_mm512_mul_pd(At8(sRow, p0), inv0)),
                                                    _mm512_cvtpd_ps(_mm512_mul_pd(At8(sRow, p1), inv1)));
                        const __m512 v = JoinHalves(_mm512_cvtpd_ps(_mm512_mul_pd(At8(tRow, p0), inv0)),
                                                    _mm512_cvtpd_ps(_mm512_mul_pd(At8(tRow, p1), inv1)));
                        _mm512_store_ps(us[i], u);
                        _mm512_store_ps(vs[i], v);
                        largest = _mm512_max_epu32(
                            largest, _mm512_max_epu32(_mm512_and_si512(_mm512_castps_si512(u), magnitude),
                                                      _mm512_and_si512(_mm512_castps_si512(v), magnitude)));
                    }
                }
            };
            if (qFixed)
                coords(std::true_type{});
            else
                coords(std::false_type{});
        }
        const bool inRange =
            _mm512_cmpgt_epi32_mask(largest, _mm512_set1_epi32(std::bit_cast<int>(1.0e6f))) == 0;
        const auto colours = [&](auto asIsNow, auto inRangeNow)
            __attribute__((always_inline, target("avx512f,avx512bw,avx512vl,avx512vbmi")))
        {
            for (int r = 0, i = 0; r < rowCount; ++r)
            {
                uint8_t* colorRow = g_color[rows[r].y][0];
                for (const int end = rows[r].end; i < end; ++i)
                    colourSixteen(colorRow, steps[i].x, _mm512_load_ps(us[i]), _mm512_load_ps(vs[i]),
                                  steps[i].bits, asIsNow, inRangeNow);
            }
        };
        using Yes = std::true_type;
        using No = std::false_type;
        if (asIs && inRange)
            colours(Yes{}, Yes{});
        else if (asIs)
            colours(Yes{}, No{});
        else if (inRange)
            colours(No{}, Yes{});
        else
            colours(No{}, No{});
        n = 0, rowCount = 0;
    };
    const bool usual = s.zCompare && s.zUpdate && s.zFunction == GX_LEQUAL;
    for (int k = 0; k < count;)
    {
        k = usual ? depths(DepthTestSixteen<true>(s, tri, spans[k].y), k)
                  : depths(DepthTestSixteen<false>(s, tri, spans[k].y), k);
        if (n > 0)
            flush();
    }
    passedTopOut += passedTop;
    reachedOut += reached;
}
#pragma GCC diagnostic pop
#endif

#if defined(__SSE2__)
// Row y's span through a channel stage that gives the colour's bytes as they
// are, every alpha passing, blended as BlendFour blends with the one alpha
// `alpha` (or replacing): eight pixels a step, the colours from the planes
// in RowColours' steps, the depths in RowDepths', the tests as DepthTest's;
// the last one to seven a step over the eight ending at the span's end (or
// the row's first eight), the lanes outside it left as they are. The caller
// asks the processor and checks the stage and the state.
[[gnu::target("avx2")]] void ChannelSpanEight(const GXState& s, const TriShade& tri, const BlendFour& four,
                                              uint8_t alpha, const RowPlane& invW, const RowPlane (&channel)[3],
                                              int y, int x0, int x1, uint32_t& passedTopOut, uint32_t& reachedOut)
{
    const bool zCompare = s.zCompare;
    uint8_t* colorRow = g_color[y][0];
    const __m256d half = _mm256_set1_pd(0.5), zero = _mm256_setzero_pd();
    const __m256d one = _mm256_set1_pd(1.0), brightest = _mm256_set1_pd(255.0);
    const bool wFixed = tri.wFixed;
    const __m256d fixedW = _mm256_set1_pd(tri.w);
    // The factors alike in every channel: the blend reads the bytes in any
    // layout.
    const bool replaces = four.Replaces(), adds = four.Adds();
    const BlendFour::Factors factors = four.FactorsOf(alpha);
    const __m256i fs = _mm256_broadcastsi128_si256(factors.source);
    const __m256i fd = _mm256_broadcastsi128_si256(factors.destination);
    const DepthTestEight testEight(s, tri, y);
    // Four pixels' colours (red lowest, no alpha) centred at p.
    const auto colourFour = [&](__m256d p) __attribute__((always_inline, target("avx2")))
    {
        __m256d w = fixedW;
        if (!wFixed)
        {
            // 1 / w, or 0 where it is 0 (NaN stays NaN, as the scalar test leaves it).
            const __m256d iw = At4(invW, p);
            w = _mm256_and_pd(_mm256_div_pd(one, iw), _mm256_cmp_pd(iw, zero, _CMP_NEQ_UQ));
        }
        __m128i packed = _mm_setzero_si128();
        for (int k = 0; k < 3; ++k)
        {
            // RoundInto(v, 0, 255): NaN gives 0.
            const __m256d v = _mm256_min_pd(_mm256_max_pd(_mm256_mul_pd(At4(channel[k], p), w), zero), brightest);
            packed = _mm_or_si128(packed, _mm_slli_epi32(_mm256_cvttpd_epi32(_mm256_add_pd(v, half)), 8 * k));
        }
        return packed;
    };
    // (c x fs + d x fd + 127) / 255, or d + (c x fs + 127) / 255, in 16-bit lanes.
    const auto over = [&](__m256i c, __m256i d) __attribute__((always_inline, target("avx2")))
    {
        const __m256i bias = _mm256_set1_epi16(127), by255 = _mm256_set1_epi16(static_cast<int16_t>(0x8081));
        const __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(c, fs), bias);
        if (adds)
            return _mm256_add_epi16(d, _mm256_srli_epi16(_mm256_mulhi_epu16(sum, by255), 7));
        return _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_add_epi16(sum, _mm256_mullo_epi16(d, fd)), by255), 7);
    };
    // Pixels x..x + 7's colours where `passed` has their bits.
    const auto colourEight = [&](int x, __m256d p0, __m256d p1, unsigned passed)
                                 __attribute__((always_inline, target("avx2")))
    {
        const __m256i in = _mm256_set_m128i(colourFour(p1), colourFour(p0));
        // Each lane's four pixels' bytes but their fourth, then the two
        // lanes' twelve side by side.
        const __m256i drop = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5,
                                              6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
        const __m256i order = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
        __m256i packed = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(in, drop), order);
        uint8_t* dst = colorRow + 3 * x;
        const __m256i old = _mm256_set_m128i(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst + 16)),
                                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst)));
        if (!replaces)
        {
            const __m256i lo = over(_mm256_cvtepu8_epi16(_mm256_castsi256_si128(packed)),
                                    _mm256_cvtepu8_epi16(_mm256_castsi256_si128(old)));
            const __m256i hi = over(_mm256_cvtepu8_epi16(_mm256_extracti128_si256(packed, 1)),
                                    _mm256_cvtepu8_epi16(_mm256_extracti128_si256(old, 1)));
            packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), 0xD8);
        }
        if (passed != 0xFF)
        {
            // The pixels that failed keep their bytes: each one's bit as
            // its lane's bytes, laid out as the colours are.
            const __m256i bits = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
            const __m256i kept =
                _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(static_cast<int>(passed)), bits), bits);
            packed =
                _mm256_blendv_epi8(old, packed, _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(kept, drop), order));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm256_castsi256_si128(packed));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 16), _mm256_extracti128_si256(packed, 1));
    };
    const uint32_t reached = StepSpanEight(x0, x1, testEight, colourEight);
    // Every alpha passes: a late depth test leaves every pixel counted at
    // the top.
    passedTopOut += zCompare && s.zCompareBeforeTexture ? reached : static_cast<uint32_t>(x1 - x0);
    reachedOut += reached;
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
#define GX_WIDEST_LANES 1
// The 64-byte lanes' intrinsics start their results from an undefined
// register, which the warnings below take for an uninitialised read.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// Sixteen doubles' RoundInto(v, 0, 255) (NaN gives 0, as RoundInto2) as
// sixteen ints.
[[gnu::target("avx512f,avx512bw,avx512vl"), gnu::always_inline]] inline __m512i BytesOfSixteen(__m512d v0, __m512d v1)
{
    const __m512d zero = _mm512_setzero_pd(), top = _mm512_set1_pd(255.0), half = _mm512_set1_pd(0.5);
    v0 = _mm512_min_pd(_mm512_max_pd(v0, zero), top), v1 = _mm512_min_pd(_mm512_max_pd(v1, zero), top);
    return _mm512_inserti64x4(_mm512_castsi256_si512(_mm512_cvttpd_epi32(_mm512_add_pd(v0, half))),
                              _mm512_cvttpd_epi32(_mm512_add_pd(v1, half)), 1);
}

// ChannelSpanEight sixteen pixels a step in 64-byte lanes, every step's
// pixels beyond the span masked off (their depths, colours and the bytes
// read and written), so the span's last pixels need no step of their own.
// The same operations lane by lane. The caller asks the processor.
[[gnu::target("avx512f,avx512bw,avx512vl")]] void ChannelSpanSixteen(const GXState& s, const TriShade& tri,
                                                                    const BlendFour& four, uint8_t alpha,
                                                                    const RowPlane& invW,
                                                                    const RowPlane (&channel)[3], int y, int x0,
                                                                    int x1, uint32_t& passedTopOut,
                                                                    uint32_t& reachedOut)
{
    const bool zCompare = s.zCompare, zUpdate = s.zUpdate;
    const uint8_t zFunction = s.zFunction;
    uint8_t* colorRow = g_color[y][0];
    uint32_t* depthRow = g_depth[y];
    const RowPlane z(tri.planes.z, y + 0.5);
    const __m512d one = _mm512_set1_pd(1.0), zero = _mm512_setzero_pd(), sixteen = _mm512_set1_pd(16.0);
    const bool wFixed = tri.wFixed;
    const __m512d fixedW = _mm512_set1_pd(tri.w);
    const bool replaces = four.Replaces(), adds = four.Adds();
    const BlendFour::Factors factors = four.FactorsOf(alpha);
    const __m512i fs = _mm512_broadcast_i32x4(factors.source), fd = _mm512_broadcast_i32x4(factors.destination);
    // Each lane's four pixels' bytes but their fourth, then the lanes'
    // twelve side by side: the sixteen pixels' 48 bytes.
    const __m512i drop = _mm512_broadcast_i32x4(_mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
    const __m512i order = _mm512_setr_epi32(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 3, 7, 11, 15);
    const auto layOut = [&](__m512i words) __attribute__((always_inline, target("avx512f,avx512bw,avx512vl")))
    { return _mm512_permutexvar_epi32(order, _mm512_shuffle_epi8(words, drop)); };
    // (c x fs + d x fd + 127) / 255, or d + (c x fs + 127) / 255, in 16-bit lanes.
    const auto over = [&](__m512i c, __m512i d) __attribute__((always_inline, target("avx512f,avx512bw,avx512vl")))
    {
        const __m512i bias = _mm512_set1_epi16(127), by255 = _mm512_set1_epi16(static_cast<int16_t>(0x8081));
        const __m512i sum = _mm512_add_epi16(_mm512_mullo_epi16(c, fs), bias);
        if (adds)
            return _mm512_add_epi16(d, _mm512_srli_epi16(_mm512_mulhi_epu16(sum, by255), 7));
        return _mm512_srli_epi16(_mm512_mulhi_epu16(_mm512_add_epi16(sum, _mm512_mullo_epi16(d, fd)), by255), 7);
    };
    // The pixels' centres, stepped exactly.
    __m512d p0 = _mm512_setr_pd(x0 + 0.5, x0 + 1.5, x0 + 2.5, x0 + 3.5, x0 + 4.5, x0 + 5.5, x0 + 6.5, x0 + 7.5);
    __m512d p1 = _mm512_add_pd(p0, _mm512_set1_pd(8.0));
    uint32_t reached = 0;
    for (int x = x0; x < x1; x += 16, p0 = _mm512_add_pd(p0, sixteen), p1 = _mm512_add_pd(p1, sixteen))
    {
        const __mmask16 live = static_cast<__mmask16>(x1 - x >= 16 ? 0xFFFF : (1u << (x1 - x)) - 1);
        __mmask16 passed = live;
        if (zCompare)
        {
            // DepthTest's compare: every stored depth is below 2^31, so
            // signed compares order them.
            const __m512d top = _mm512_set1_pd(kMaxDepth);
            const __m512d half = _mm512_set1_pd(0.5);
            const auto depth = [&](__m512d p) __attribute__((always_inline, target("avx512f,avx512bw,avx512vl")))
            {
                const __m512d v = _mm512_min_pd(_mm512_max_pd(_mm512_mul_pd(At8(z, p), top), zero), top);
                return _mm512_cvttpd_epi32(_mm512_add_pd(v, half));
            };
            const __m512i depths = _mm512_inserti64x4(_mm512_castsi256_si512(depth(p0)), depth(p1), 1);
            const __m512i stored = _mm512_maskz_loadu_epi32(live, depthRow + x);
            const __mmask16 less = _mm512_cmplt_epi32_mask(depths, stored),
                            equal = _mm512_cmpeq_epi32_mask(depths, stored),
                            greater = _mm512_cmpgt_epi32_mask(depths, stored);
            passed = static_cast<__mmask16>(live & ((zFunction & 1 ? less : 0) | (zFunction & 2 ? equal : 0) |
                                                    (zFunction & 4 ? greater : 0)));
            if (zUpdate)
                _mm512_mask_storeu_epi32(depthRow + x, passed, depths);
        }
        reached += static_cast<uint32_t>(std::popcount(static_cast<unsigned>(passed)));
        if (passed == 0)
            continue;
        __m512d w0 = fixedW, w1 = fixedW;
        if (!wFixed)
        {
            // 1 / w, or 0 where it is 0 (NaN stays NaN, as the scalar test leaves it).
            const __m512d iw0 = At8(invW, p0), iw1 = At8(invW, p1);
            w0 = _mm512_maskz_div_pd(_mm512_cmp_pd_mask(iw0, zero, _CMP_NEQ_UQ), one, iw0);
            w1 = _mm512_maskz_div_pd(_mm512_cmp_pd_mask(iw1, zero, _CMP_NEQ_UQ), one, iw1);
        }
        __m512i words = _mm512_setzero_si512();
        for (int k = 0; k < 3; ++k)
            words = _mm512_or_si512(words, _mm512_slli_epi32(BytesOfSixteen(_mm512_mul_pd(At8(channel[k], p0), w0),
                                                                             _mm512_mul_pd(At8(channel[k], p1), w1)),
                                                             8 * k));
        __m512i bytes = layOut(words);
        // Each passing pixel's three bytes.
        const __mmask64 written = _mm512_movepi8_mask(layOut(_mm512_maskz_set1_epi32(passed, -1)));
        uint8_t* dst = colorRow + 3 * x;
        if (!replaces)
        {
            const __m512i old = _mm512_maskz_loadu_epi8(written, dst);
            const __m512i lo = over(_mm512_cvtepu8_epi16(_mm512_castsi512_si256(bytes)),
                                    _mm512_cvtepu8_epi16(_mm512_castsi512_si256(old)));
            const __m512i hi = over(_mm512_cvtepu8_epi16(_mm512_extracti64x4_epi64(bytes, 1)),
                                    _mm512_cvtepu8_epi16(_mm512_extracti64x4_epi64(old, 1)));
            bytes = _mm512_permutexvar_epi64(_mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7), _mm512_packus_epi16(lo, hi));
        }
        _mm512_mask_storeu_epi8(dst, written, bytes);
    }
    // Every alpha passes: a late depth test leaves every pixel counted at
    // the top.
    passedTopOut += zCompare && s.zCompareBeforeTexture ? reached : static_cast<uint32_t>(x1 - x0);
    reachedOut += reached;
}
#pragma GCC diagnostic pop
#endif

// Row y's span through the draw's channel stage.
void ShadeChannelSpan(const Setup& setup, const TriShade& tri, int y, int x0, int x1, uint32_t& passedTop,
                      uint32_t& reached)
{
    const ChannelStage& stage = setup.channelStage;
    const double py = y + 0.5;
    const Plane* colour = &tri.planes.attr[A_CLR0 + 4 * stage.channel];
#if defined(__SSE2__)
    if (AlphaRampSpan(tri, colour, y, x0, x1, passedTop, reached))
        return;
    // The colour's bytes as they are, every alpha passing and one alpha (or
    // none read): eight pixels a step.
    const TexelTables& tables = *stage.tables;
    const GXState& s = *setup.s;
    BlendFour four;
    if (tables.allPass && tables.colorAsIs && stage.source[0] == 0 && stage.source[1] == 1 && stage.source[2] == 2 &&
        s.colorUpdate && (!s.zCompare || s.zFunction <= GX_ALWAYS) && g_wideSpans.load(std::memory_order_relaxed) &&
        EightColumnSteps() && four.Make(tri.blend) && (tables.oneAlpha || four.Replaces()))
    {
        const RowPlane rgb[3] = {RowPlane(colour[0], py), RowPlane(colour[1], py), RowPlane(colour[2], py)};
#ifdef GX_WIDEST_LANES
        if (WidestLanes())
        {
            ChannelSpanSixteen(s, tri, four, tables.alpha[0], RowPlane(tri.planes.invW, py), rgb, y, x0, x1,
                               passedTop, reached);
            return;
        }
#endif
        ChannelSpanEight(s, tri, four, tables.alpha[0], RowPlane(tri.planes.invW, py), rgb, y, x0, x1, passedTop,
                         reached);
        return;
    }
#endif
    const RowPlane invW(tri.planes.invW, py);
    const RowPlane channel[4] = {RowPlane(colour[0], py), RowPlane(colour[1], py), RowPlane(colour[2], py),
                                 RowPlane(colour[3], py)};
    const int shift[4] = {8 * stage.source[0], 8 * stage.source[1], 8 * stage.source[2], 8 * stage.source[3]};
    Texel colours[W];
    const unsigned fixedBytes = RowColours(tri, invW, channel, x0, x1, colours);
    const auto input = [&colours, x0](int x, double) { return colours[x - x0]; };
    TableSpan<TexelWrite::General>(setup, tri, *stage.tables, shift, y, x0, x1, input, passedTop, reached,
                                   fixedBytes);
}

// Row y's span through the draw's texel stage, with the level's decoded
// texels. Unswapped: the stage reads the texel's bytes in their own order.
template <bool Linear, bool Repeating, bool Unswapped, TexelWrite Write>
void ShadeTexelSpan(const Setup& setup, const TexelStage& stage, const TriShade& tri, const GXColor* texels, int y,
                    int x0, int x1, uint32_t& passedTop, uint32_t& reached)
{
    const TexUnit& unit = setup.tex[stage.map];
    const int w = static_cast<int>(unit.levels[0].width), h = static_cast<int>(unit.levels[0].height);
    const DecodedTexelAt at{texels, unit.levels[0].width};
    const uint8_t wrapS = unit.wrapS, wrapT = unit.wrapT;
    const int shift[4] = {Unswapped ? 0 : 8 * stage.source[0], Unswapped ? 8 : 8 * stage.source[1],
                          Unswapped ? 16 : 8 * stage.source[2], Unswapped ? 24 : 8 * stage.source[3]};
    const double py = y + 0.5;
    const RowPlane ps(tri.planes.attr[A_TEX + 3 * stage.coord], py), pt(tri.planes.attr[A_TEX + 3 * stage.coord + 1], py),
        pq(tri.planes.attr[A_TEX + 3 * stage.coord + 2], py);
    const size_t stride = static_cast<size_t>(w);
#if defined(__SSE2__)
    // A replacing span reads its samples four a step: every sample's texels
    // first, then the four weighed at once.
    const bool fourAStep = Linear && Write == TexelWrite::Replace && g_wideSpans.load(std::memory_order_relaxed) &&
                           g_wideSpanLoops.load(std::memory_order_relaxed);
    if constexpr (Linear && Repeating)
    {
        // (Eight a step: ReplaceSpansOfEights, before this.)
        if (fourAStep && x1 - x0 >= 4)
        {
            // The coordinates, footprints and texels' places worked out four
            // samples a step too, as RowCoords and RowLinearTaps work them.
            const bool qFixed = tri.invQFixed[0];
            const RepeatingFour four(texels, w, h, ps, pt, pq, qFixed, tri.invQ[0], x0);
            // Any pixel alone, as the pixel loops sample it.
            const auto input = [&](int x, double)
            {
                const double c = x + 0.5;
                double inv = tri.invQ[0];
                if (!qFixed)
                {
                    const double q = pq.At(c);
                    inv = q != 0 ? 1.0 / q : 0.0;
                }
                return FilterRepeating<true>(texels, w, h, static_cast<float>(ps.At(c) * inv),
                                             static_cast<float>(pt.At(c) * inv));
            };
            TableSpan<Write>(setup, tri, *stage.tables, shift, y, x0, x1, input, passedTop, reached, 0, four);
            return;
        }
    }
    // (Blended eight a step: BlendSpansOfEights, before this.)
#endif
    float us[W], vs[W];
    RowCoords(ps, pt, pq, tri.invQFixed[0], tri.invQ[0], x0, x1, us, vs);
    if constexpr (Linear)
    {
        // The texels and weights of every pixel's sample first, several a
        // step; the pixels then only read and weigh them.
        thread_local LinearTaps taps;
        RowLinearTaps(us, vs, w, h, wrapS, wrapT, Repeating, x1 - x0, taps);
        const auto input = [&](int x, double)
        {
            const int i = x - x0;
            const GXColor* rowA = texels + static_cast<size_t>(taps.ya[i]) * stride;
            const GXColor* rowB = texels + static_cast<size_t>(taps.yb[i]) * stride;
            const size_t a = static_cast<size_t>(taps.xa[i]), b = static_cast<size_t>(taps.xb[i]);
            return BilinearWeighed(Pack(rowA[a]), Pack(rowA[b]), Pack(rowB[a]), Pack(rowB[b]), taps.wu[i], taps.wv[i]);
        };
#if defined(__SSE2__)
        if (fourAStep)
        {
            const auto four = [&](int i) __attribute__((always_inline)) { return TapsFour(texels, stride, taps, i); };
            TableSpan<Write>(setup, tri, *stage.tables, shift, y, x0, x1, input, passedTop, reached, 0, four);
            return;
        }
        if (Write == TexelWrite::General && g_wideSpans.load(std::memory_order_relaxed))
        {
            // Every pixel's sample four a step before the pixels take
            // theirs one by one.
            Texel samples[W];
            const int n = x1 - x0;
            int i = 0;
            for (; i + 4 <= n; i += 4)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(samples + i), TapsFour(texels, stride, taps, i));
            for (; i < n; ++i)
                samples[i] = input(x0 + i, 0.0);
            const auto sampled = [&samples, x0](int x, double) { return samples[x - x0]; };
            TableSpan<Write>(setup, tri, *stage.tables, shift, y, x0, x1, sampled, passedTop, reached);
            return;
        }
#endif
        TableSpan<Write>(setup, tri, *stage.tables, shift, y, x0, x1, input, passedTop, reached);
        return;
    }
    const auto input = [&](int x, double)
    {
        const float u = us[x - x0], v = vs[x - x0];
        return Repeating ? FilterRepeating<Linear>(texels, w, h, u, v) : Filter(at, w, h, wrapS, wrapT, u, v, Linear);
    };
    if (Write == TexelWrite::General && g_wideSpans.load(std::memory_order_relaxed))
    {
        // Every pixel's sample first, their places four a step.
        Texel samples[W];
        RowNearestSamples(texels, w, h, wrapS, wrapT, us, vs, x1 - x0, samples);
        const auto sampled = [&samples, x0](int x, double) { return samples[x - x0]; };
        TableSpan<Write>(setup, tri, *stage.tables, shift, y, x0, x1, sampled, passedTop, reached);
        return;
    }
    TableSpan<Write>(setup, tri, *stage.tables, shift, y, x0, x1, input, passedTop, reached);
}

// How a texel stage's pixels of a triangle are written.
struct TexelSpanKind
{
    // Each pixel's colour replaces the frame's (every alpha passes, nothing
    // blends it).
    bool replace;
    // The stage reads the texel's bytes in their own order.
    bool unswapped;
    // The map repeats both ways (powers of two, then).
    bool repeating;

    TexelSpanKind(const Setup& setup, const TexelStage& stage, const TriShade& tri)
    {
        const uint8_t mode = tri.blend.mode;
        replace = setup.s->colorUpdate && stage.alphaFixed && stage.tables->alphaPasses[stage.alpha] &&
                  (mode == GX_BM_NONE || (mode == GX_BM_BLEND && stage.alpha == 255 && tri.blend.opaqueIsSource));
        unswapped = stage.source[0] == 0 && stage.source[1] == 1 && stage.source[2] == 2 && stage.source[3] == 3;
        const TexUnit& unit = setup.tex[stage.map];
        repeating = unit.wrapS == GX_REPEAT && unit.wrapT == GX_REPEAT;
    }
};

// A triangle's replacing spans of an unswapped map eight pixels a step
// (ReplaceSpansEight), bilinear from a map that repeats both ways or point
// sampled, where the processor has the lanes and the depth compare is one
// of the eight; false (nothing drawn) elsewhere. Apart from ShadeTexelSpan's
// general set-up, which costs more than a short span.
template <bool Linear>
bool ReplaceSpansOfEights(const Setup& setup, const TexelStage& stage, const TriShade& tri, const GXColor* texels,
                          const RowSpan* spans, int count, uint32_t& passedTop, uint32_t& reached)
{
#if defined(__SSE2__)
    const GXState& s = *setup.s;
    if (!g_wideSpans.load(std::memory_order_relaxed) || !g_wideSpanLoops.load(std::memory_order_relaxed) ||
        !EightColumnSteps() || (s.zCompare && s.zFunction > GX_ALWAYS))
        return false;
    const TexUnit& unit = setup.tex[stage.map];
    const int w = static_cast<int>(unit.levels[0].width), h = static_cast<int>(unit.levels[0].height);
    const Plane* planes = &tri.planes.attr[A_TEX + 3 * stage.coord];
    if constexpr (Linear)
    {
        const RepeatingLinearEight sampler(texels, w, h);
        if (WidestLanes())
            ReplaceSpansSixteen(s, tri, *stage.tables, RepeatingLinearSixteen(sampler), planes, spans, count,
                                passedTop, reached);
        else
            ReplaceSpansEight(s, tri, *stage.tables, sampler, planes, spans, count, passedTop, reached);
    }
    else
        ReplaceSpansEight(s, tri, *stage.tables,
                          NearestEight{reinterpret_cast<const int*>(texels), w, h, unit.wrapS, unit.wrapT}, planes,
                          spans, count, passedTop, reached);
    return true;
#else
    return false;
#endif
}

// A triangle's blended spans of a bilinear map eight pixels a step
// (BlendRunsEight, else BlendSpanEight for spans of eight and more), where
// the processor has the lanes, nothing is depth compared, every alpha
// passes and BlendFour can blend; repeating: the map repeats both ways
// (powers of two) and the stage reads its bytes in their own order. Gives
// how many spans from the first on it drew, up to one it leaves (nothing
// drawn there); -1 where it can draw none of the triangle's. Apart from
// ShadeTexelSpan's general set-up, as ReplaceSpansOfEights.
int BlendSpansOfEights(const Setup& setup, const TexelStage& stage, const TriShade& tri, const GXColor* texels,
                       const RowSpan* spans, int count, bool repeating, uint32_t& passedTop, uint32_t& reached)
{
#if defined(__SSE2__)
    const GXState& s = *setup.s;
    BlendFour four;
    if (!g_wideSpans.load(std::memory_order_relaxed) || !g_wideSpanLoops.load(std::memory_order_relaxed) ||
        !EightColumnSteps() || s.zCompare || !s.colorUpdate || !stage.tables->allPass || !four.Make(tri.blend))
        return -1;
    const TexUnit& unit = setup.tex[stage.map];
    const int w = static_cast<int>(unit.levels[0].width), h = static_cast<int>(unit.levels[0].height);
    const int shift[4] = {8 * stage.source[0], 8 * stage.source[1], 8 * stage.source[2], 8 * stage.source[3]};
    const Plane* planes = &tri.planes.attr[A_TEX + 3 * stage.coord];
    // The intensity layouts decode to texels whose red, green and blue are
    // one byte.
    const uint32_t format = unit.levels[0].format;
    const uint8_t* grey =
        !unit.levels[0].palette &&
                (format == GX_TF_I4 || format == GX_TF_I8 || format == GX_TF_IA4 || format == GX_TF_IA8)
            ? GreyPlaneOf(unit, texels, w, h)
            : nullptr;
    // Rows of texels take spans of any width, the samples' steps eight
    // pixels and more.
    const auto blend = [&](const auto& sampler)
    {
        for (int i = 0; i < count; ++i)
        {
            i += BlendRunsEight(tri, *stage.tables, shift, four, sampler, grey, planes, spans + i, count - i,
                                passedTop, reached);
            if (i == count)
                break;
            const int y = spans[i].y, x0 = spans[i].from, x1 = spans[i].to;
            if (x1 - x0 < 8)
                return i;
            const double py = y + 0.5;
            const RowPlane ps(planes[0], py), pt(planes[1], py), pq(planes[2], py);
            BlendSpanEight(tri, *stage.tables, shift, four, sampler, ps, pt, pq, y, x0, x1, passedTop, reached);
        }
        return count;
    };
    if (repeating)
        return blend(RepeatingLinearEight(texels, w, h));
    return blend(LinearEight{reinterpret_cast<const int*>(texels), w, h, unit.wrapS, unit.wrapT});
#else
    return -1;
#endif
}

// The texel span for the draw and the triangle.
template <bool Linear>
void ShadeTexelSpan(const Setup& setup, const TexelStage& stage, const TriShade& tri, const GXColor* texels, int y,
                    int x0, int x1, uint32_t& passedTop, uint32_t& reached)
{
    const TexelSpanKind kind(setup, stage, tri);
    const bool replace = kind.replace, unswapped = kind.unswapped, repeating = kind.repeating;
    const RowSpan span{y, x0, x1};
    if (replace && unswapped && (repeating || !Linear) &&
        ReplaceSpansOfEights<Linear>(setup, stage, tri, texels, &span, 1, passedTop, reached))
        return;
    if (!replace && Linear &&
        BlendSpansOfEights(setup, stage, tri, texels, &span, 1, unswapped && repeating, passedTop, reached) == 1)
        return;
    if (replace && unswapped && repeating)
        ShadeTexelSpan<Linear, true, true, TexelWrite::Replace>(setup, stage, tri, texels, y, x0, x1, passedTop,
                                                                  reached);
    else if (replace && unswapped)
        ShadeTexelSpan<Linear, false, true, TexelWrite::Replace>(setup, stage, tri, texels, y, x0, x1, passedTop,
                                                                  reached);
    else if (replace)
        ShadeTexelSpan<Linear, false, false, TexelWrite::Replace>(setup, stage, tri, texels, y, x0, x1, passedTop,
                                                                  reached);
    else if (unswapped && repeating)
        ShadeTexelSpan<Linear, true, true, TexelWrite::General>(setup, stage, tri, texels, y, x0, x1, passedTop,
                                                                  reached);
    else
        ShadeTexelSpan<Linear, false, false, TexelWrite::General>(setup, stage, tri, texels, y, x0, x1, passedTop,
                                                                  reached);
}

// The columns a point-sampled map's samples read across the frame buffer,
// kept per thread for the plane and map they were worked out for (s with no
// y term, q fixed): every row of a quad drawn at a map's size reads the same
// columns. run[x]: how many columns from x on follow one another.
struct PointColumns
{
    bool valid = false;
    double a = 0, c = 0, invQ = 0;
    int w = 0;
    uint8_t wrap = 0;
    int column[W], run[W];
};

const PointColumns& PointColumnsOf(const RowPlane& ps, double invQ, int w, uint8_t wrap)
{
    constexpr int kSets = 4;
    thread_local PointColumns sets[kSets];
    thread_local unsigned next = 0;
    for (const PointColumns& set : sets)
        if (set.valid && set.a == ps.a && set.c == ps.c && set.invQ == invQ && set.w == w && set.wrap == wrap)
            return set;
    PointColumns& set = sets[next++ % kSets];
    set.valid = true, set.a = ps.a, set.c = ps.c, set.invQ = invQ, set.w = w, set.wrap = wrap;
    // As the pixel loops work the coordinate out (the row's term of s is
    // zero, so only the sign of a zero could differ, which reads the same
    // column) and the point sample takes its column.
    const RowPlane plane = ps;
    for (int x = 0; x < W; ++x)
    {
        const float u = static_cast<float>(plane.At(x + 0.5) * invQ);
        set.column[x] = Wrap(FloorToInt(SafeCoord(u) * static_cast<float>(w)), w, wrap);
    }
    set.run[W - 1] = 1;
    for (int x = W - 2; x >= 0; --x)
        set.run[x] = set.column[x + 1] == set.column[x] + 1 ? set.run[x + 1] + 1 : 1;
    return set;
}

#if defined(__x86_64__) && defined(__GNUC__)
// count (at least four) RGBA texels' first three bytes, one after another:
// eight texels a step, then four, the last step over the count's last four. Built for
// AVX2 (for its byte shuffles); the caller asks the processor.
[[gnu::target("avx2")]] void RgbOfTexels(const GXColor* texels, int count, uint8_t* out)
{
    const __m128i drop = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    // Eight texels a step while the step's thirty-two bytes end inside the
    // row's (the last eight are the next step's to write).
    const __m256i drops = _mm256_broadcastsi128_si256(drop), pack = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
    int i = 0;
    for (; i + 11 <= count; i += 8)
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(out + 3 * i),
            _mm256_permutevar8x32_epi32(
                _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(texels + i)), drops), pack));
    if (i >= count)
        return;
    for (;; i += 4)
    {
        const int at = i + 4 <= count ? i : count - 4;
        StoreTwelve(_mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + at)), drop),
                    out + 3 * at);
        if (at + 4 >= count)
            break;
    }
}
#endif

// A triangle's spans through the draw's texel stage where its map is
// point-sampled along a row of the map (t the same along the row, s the
// same down each column, q fixed), every pixel passes and replaces, and no
// depth is compared (a picture put back where it was copied from): each
// pixel the texel its column reads, through the stage's tables; the texels'
// own bytes, a row at a time, where the tables keep them and the columns
// follow one another. The checks and the columns are made once for all the
// spans (s has no row term, so every row reads the same columns). Gives
// how many it drew: all of them, or none when the draw is no such one. Kept
// out of ShadeSpans, as MapsSpan is.
[[gnu::noinline]] int PointRowSpans(const Setup& setup, const TexelStage& stage, const TriShade& tri,
                                    const GXColor* texels, const RowSpan* spans, int count, uint32_t& passedTop,
                                    uint32_t& reached)
{
    const GXState& s = *setup.s;
    const uint8_t mode = tri.blend.mode;
    const Plane& sPlane = tri.planes.attr[A_TEX + 3 * stage.coord];
    const Plane& tPlane = tri.planes.attr[A_TEX + 3 * stage.coord + 1];
    if (count == 0 || stage.linear || s.zCompare || !s.colorUpdate || !tri.invQFixed[0] || sPlane.b != 0 ||
        tPlane.a != 0 || !stage.alphaFixed || !stage.tables->alphaPasses[stage.alpha] ||
        !(mode == GX_BM_NONE || (mode == GX_BM_BLEND && stage.alpha == 255 && tri.blend.opaqueIsSource)) ||
        !g_wideSpans.load(std::memory_order_relaxed))
        return 0;
    const TexUnit& unit = setup.tex[stage.map];
    const int w = static_cast<int>(unit.levels[0].width), h = static_cast<int>(unit.levels[0].height);
    const double invQ = tri.invQ[0];
    // The row's term of s is zero: any row's plane reads the same columns
    // (only the sign of a zero could differ).
    const PointColumns& columns = PointColumnsOf(RowPlane(sPlane, spans[0].y + 0.5), invQ, w, unit.wrapS);
    const TexelTables& tables = *stage.tables;
    const bool unswapped = stage.source[0] == 0 && stage.source[1] == 1 && stage.source[2] == 2;
    const int shift[3] = {8 * stage.source[0], 8 * stage.source[1], 8 * stage.source[2]};
#if defined(__x86_64__) && defined(__GNUC__)
    const bool bytes = tables.colorAsIs && unswapped && EightColumnSteps() &&
                       g_wideSpanLoops.load(std::memory_order_relaxed);
#endif
    for (const RowSpan& span : std::span(spans, static_cast<size_t>(count)))
    {
        const int y = span.y, x0 = span.from, x1 = span.to;
        const float v = static_cast<float>(RowPlane(tPlane, y + 0.5).At(x0 + 0.5) * invQ);
        const GXColor* row =
            texels + static_cast<size_t>(Wrap(FloorToInt(SafeCoord(v) * static_cast<float>(h)), h, unit.wrapT)) *
                         static_cast<size_t>(w);
        uint8_t* dst = g_color[y][0] + 3 * x0;
        const int n = x1 - x0;
        passedTop += static_cast<uint32_t>(n), reached += static_cast<uint32_t>(n);
#if defined(__x86_64__) && defined(__GNUC__)
        if (bytes && n >= 4 && columns.run[x0] >= n)
        {
            RgbOfTexels(row + columns.column[x0], n, dst);
            continue;
        }
#endif
        for (int x = x0; x < x1; ++x, dst += 3)
        {
            const Texel in = Pack(row[columns.column[x]]);
            dst[0] = tables.color[0][(in >> shift[0]) & 0xFF];
            dst[1] = tables.color[1][(in >> shift[1]) & 0xFF];
            dst[2] = tables.color[2][(in >> shift[2]) & 0xFF];
        }
    }
    return count;
}

// One stage's map as a maps-only span samples it.
struct SpanMap
{
    const GXColor* texels = nullptr;
    int w = 0, h = 0;
    uint8_t wrapS = 0, wrapT = 0;
    bool linear = false;
    int stage = 0;
    RowPlane s, t;
    double invQ = 0.0;
    // A bilinear map whose t is the same all along the row: its two rows
    // weighed once, four channels of 16 bits per texel column (index 0 is
    // column `first`); null when the map is filtered pixel by pixel.
    const uint64_t* rows = nullptr;
    int first = 0, rowCount = 0;
    // With u the same all down each column too: the columns' footprints,
    // indexed by x (null: worked out pixel by pixel), and the set they are
    // kept in.
    const Footprint* columns = nullptr;
    const struct ColumnFootprints* columnSet = nullptr;
    bool uDownColumns = false;
    // An intensity map: every texel's four bytes alike, so one channel is
    // weighed and repeated.
    bool grey = false;
    // Each of the map's rows read by four rows of pixels or more (two as
    // the upper row, two as the lower), as a bloom's magnified levels are.
    bool magnifiedDown = false;
    // Sampled from two rows weighed along the columns (GreyColumnRow).
    bool pairOfRows = false;
    // Tells maps made alike for a triangle's spans (MapsSpan) from others.
    uint64_t made = 0;
};

// The footprints of a map's columns across the frame buffer, kept per thread
// for the plane and map they were worked out for: every row of an image
// pass reads the same columns (a few sets, for the triangles of a quad).
struct ColumnFootprints
{
    bool valid = false;
    double a = 0, c = 0, invQ = 0;
    int w = 0;
    uint8_t wrap = 0;
    Footprint at[W];
    // The same apart, for steps of eight pixels; and for the eight pixels
    // from x on, the lowest column they read, or -1 where they read columns
    // sixteen or more apart, and how far apart (highest less lowest).
    int columnA[W], columnB[W], weights[W];
    int lowestOfEight[W], spreadOfEight[W];
    // From x on, how many pixels read two neighbouring columns at one offset
    // from the pixel with one weight (a blur's tap); 0 where x does not.
    int runOf[W];
    // From x on, how many pixels read one column each, one after another,
    // with weight 0 (a map drawn at its size, each pixel on its texel's
    // centre); 0 where x does not.
    int zeroRun[W];
    // For each block of sixteen pixels (x = 16 i on): the first of sixteen
    // neighbouring columns holding every column its pixels read (-1 where
    // none do, or the map is narrower); per pixel, byte picks that set the
    // red of its two columns among those sixteen side by side in 16-bit
    // lanes (eight pixels a half), and its two weights paired to match.
    struct Sixteen
    {
        int first;
        uint8_t picks[2][32];
        int32_t weights[16];
    } sixteen[W / 16];
    // Tells the footprints apart from those the set held before.
    uint64_t id = 0;
};
static_assert(W % 16 == 0, "the frame's columns make whole blocks of sixteen");
// Enough for every triangle's of a frame's image passes at one map index
// (the bright pass, three blurs, the levels added: two triangles each), so
// that the next frame finds them again.
constexpr int kColumnSets = 12;
struct ColumnSets
{
    ColumnFootprints sets[kColumnSets];
    unsigned next = 0, recent = 0;
};

// The footprints' blocks of sixteen (ColumnFootprints::sixteen).
void SixteenColumnsOf(ColumnFootprints& set)
{
    for (int i = 0; i < W / 16; ++i)
    {
        ColumnFootprints::Sixteen& block = set.sixteen[i];
        const int x = 16 * i;
        int lowest = set.columnA[x], highest = set.columnA[x];
        for (int k = 0; k < 16; ++k)
        {
            lowest = Min(lowest, Min(set.columnA[x + k], set.columnB[x + k]));
            highest = Max(highest, Max(set.columnA[x + k], set.columnB[x + k]));
        }
        // Sixteen columns read from inside the row, even at its right end.
        const int first = Min(lowest, set.w - 16);
        block.first = first >= 0 && highest - first < 16 ? first : -1;
        for (int k = 0; k < 16; ++k)
        {
            uint8_t* pick = block.picks[k / 8] + 4 * (k % 8);
            pick[0] = static_cast<uint8_t>(set.columnA[x + k] - first), pick[1] = 0x80;
            pick[2] = static_cast<uint8_t>(set.columnB[x + k] - first), pick[3] = 0x80;
            block.weights[k] = (256 - set.weights[x + k]) | set.weights[x + k] << 16;
        }
    }
}

const ColumnFootprints* ColumnsOf(ColumnSets& kept, const SpanMap& map)
{
    const auto matches = [&](const ColumnFootprints& set)
    {
        return set.valid && set.a == map.s.a && set.c == map.s.c && set.invQ == map.invQ && set.w == map.w &&
               set.wrap == map.wrapS;
    };
    // A triangle's spans come one after another.
    if (matches(kept.sets[kept.recent]))
        return &kept.sets[kept.recent];
    for (unsigned i = 0; i < kColumnSets; ++i)
        if (matches(kept.sets[i]))
            return &kept.sets[kept.recent = i];
    kept.recent = kept.next++ % kColumnSets;
    ColumnFootprints& set = kept.sets[kept.recent];
    thread_local uint64_t filled = 0;
    set.id = ++filled;
    set.valid = true;
    set.a = map.s.a, set.c = map.s.c, set.invQ = map.invQ, set.w = map.w, set.wrap = map.wrapS;
    double px = 0.5;
    for (int x = 0; x < W; ++x, px += 1.0)
    {
        const Footprint f = LinearFootprint(static_cast<float>(map.s.At(px) * map.invQ), map.w, map.wrapS);
        set.at[x] = f;
        set.columnA[x] = f.a, set.columnB[x] = f.b, set.weights[x] = f.weight;
    }
    for (int x = 0; x < W; ++x)
    {
        set.lowestOfEight[x] = -1, set.spreadOfEight[x] = 0;
        if (x + 8 > W)
            continue;
        int lowest = set.columnA[x], highest = set.columnA[x];
        for (int k = 0; k < 8; ++k)
        {
            lowest = Min(lowest, Min(set.columnA[x + k], set.columnB[x + k]));
            highest = Max(highest, Max(set.columnA[x + k], set.columnB[x + k]));
        }
        if (highest - lowest < 16)
            set.lowestOfEight[x] = lowest, set.spreadOfEight[x] = highest - lowest;
    }
    SixteenColumnsOf(set);
    for (int x = W - 1; x >= 0; --x)
    {
        const bool pair = set.columnB[x] == set.columnA[x] + 1;
        const bool onward = x + 1 < W && set.runOf[x + 1] > 0 && set.columnA[x + 1] == set.columnA[x] + 1 &&
                            set.weights[x + 1] == set.weights[x];
        set.runOf[x] = !pair ? 0 : onward ? set.runOf[x + 1] + 1 : 1;
        const bool next = x + 1 < W && set.zeroRun[x + 1] > 0 && set.columnA[x + 1] == set.columnA[x] + 1;
        set.zeroRun[x] = set.weights[x] != 0 ? 0 : next ? set.zeroRun[x + 1] + 1 : 1;
    }
    return &set;
}

// Texels a row of a map weighed with the next: per channel
// a x (256 - weight) + b x weight, exactly what bilinear filtering sums
// before it weighs the columns.
uint64_t WeighRows(GXColor a, GXColor b, int weight)
{
    const uint64_t wa = static_cast<uint64_t>(256 - weight), wb = static_cast<uint64_t>(weight);
    return (a.r * wa + b.r * wb) | (a.g * wa + b.g * wb) << 16 | (a.b * wa + b.b * wb) << 32 |
           (a.a * wa + b.a * wb) << 48;
}

// The same for a grey map: one channel.
uint64_t WeighGreyRows(GXColor a, GXColor b, int weight)
{
    return static_cast<uint64_t>(a.r * (256 - weight) + b.r * weight);
}

#if defined(__SSE2__)
// WeighGreyRows for columns 0.. of two rows, four a step: each texel's red
// byte and the other row's side by side in 16-bit lanes, weighed by one
// multiply-add. Returns the columns done (count less fewer than four).
int WeighGreyRowsFour(const GXColor* rowA, const GXColor* rowB, int weight, int count, uint64_t* out)
{
    const __m128i red = _mm_set1_epi32(0xFF), weights = _mm_set1_epi32((256 - weight) | weight << 16);
    const __m128i zero = _mm_setzero_si128();
    int i = 0;
    for (; i + 4 <= count; i += 4)
    {
        const __m128i a = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rowA + i)), red);
        const __m128i b = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rowB + i)), red);
        const __m128i sums = _mm_madd_epi16(_mm_or_si128(a, _mm_slli_epi32(b, 16)), weights);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi32(sums, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 2), _mm_unpackhi_epi32(sums, zero));
    }
    return i;
}

#if defined(__x86_64__) && defined(__GNUC__)
// WeighGreyRowsFour eight columns a step. Built for AVX2; the caller asks
// the processor.
[[gnu::target("avx2")]] int WeighGreyRowsEight(const GXColor* rowA, const GXColor* rowB, int weight, int count,
                                               uint64_t* out)
{
    const __m256i red = _mm256_set1_epi32(0xFF), weights = _mm256_set1_epi32((256 - weight) | weight << 16);
    int i = 0;
    for (; i + 8 <= count; i += 8)
    {
        const __m256i a = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(rowA + i)), red);
        const __m256i b = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(rowB + i)), red);
        const __m256i sums = _mm256_madd_epi16(_mm256_or_si256(a, _mm256_slli_epi32(b, 16)), weights);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_cvtepu32_epi64(_mm256_castsi256_si128(sums)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 4),
                            _mm256_cvtepu32_epi64(_mm256_extracti128_si256(sums, 1)));
    }
    return i;
}
#endif

// WeighRows for columns 0.. of two rows, two a step: each channel's sum is
// at most 255 x 256, so the 16-bit lanes hold its products and the sum
// exactly, in WeighRows' order. Returns the columns done.
int WeighRowsTwo(const GXColor* rowA, const GXColor* rowB, int weight, int count, uint64_t* out)
{
    const __m128i wa = _mm_set1_epi16(static_cast<int16_t>(256 - weight)),
                  wb = _mm_set1_epi16(static_cast<int16_t>(weight)), zero = _mm_setzero_si128();
    int i = 0;
    for (; i + 2 <= count; i += 2)
    {
        const __m128i a = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(rowA + i)), zero);
        const __m128i b = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(rowB + i)), zero);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_add_epi16(_mm_mullo_epi16(a, wa), _mm_mullo_epi16(b, wb)));
    }
    return i;
}
#endif

[[gnu::always_inline]] inline Texel WeighGreyColumns(uint64_t a, uint64_t b, int weight)
{
    const uint32_t v = static_cast<uint32_t>((a * static_cast<uint64_t>(256 - weight) + b * static_cast<uint64_t>(weight) + 32768) >> 16);
    return v * 0x01010101u;
}

// Columns a and b of weighed rows, weighed: the bilinear sample.
[[gnu::always_inline]] inline Texel WeighColumns(uint64_t a, uint64_t b, int weight)
{
    const uint64_t wa = static_cast<uint64_t>(256 - weight), wb = static_cast<uint64_t>(weight);
    auto mix = [=](int k) {
        return static_cast<int>((((a >> (16 * k)) & 0xFFFF) * wa + ((b >> (16 * k)) & 0xFFFF) * wb + 32768) >> 16);
    };
    return Pack(mix(0), mix(1), mix(2), mix(3));
}

#if defined(__x86_64__) && defined(__GNUC__)
#define GX_EIGHT_COLUMN_STEPS 1
// Eight weighed grey rows' low halves, in order.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i EightRows(const uint64_t* rows)
{
    const __m256i lowHalves = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
    const __m256i r0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows));
    const __m256i r1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows + 4));
    return _mm256_permute2x128_si256(_mm256_permutevar8x32_epi32(r0, lowHalves),
                                     _mm256_permutevar8x32_epi32(r1, lowHalves), 0x20);
}

// Row k (0..15) of low's eight and high's eight after them, lane by lane
// (the permutes read k's low three bits).
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i PickRow(__m256i low, __m256i high, __m256i k)
{
    return _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(low, k), _mm256_permutevar8x32_epi32(high, k),
                              _mm256_cmpgt_epi32(k, _mm256_set1_epi32(7)));
}

// Pixels x..x + 7's two columns, picked from the eight values from column
// `lowest` on (low) and the eight after (high, where wide), each weighed by
// where the pixel falls between them: a x (256 - weight) + b x weight.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i
WeighEightColumns(__m256i low, __m256i high, bool wide, const ColumnFootprints& set, int x, int lowest)
{
    const __m256i base = _mm256_set1_epi32(lowest);
    const __m256i a =
        _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(set.columnA + x)), base);
    const __m256i b =
        _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(set.columnB + x)), base);
    const __m256i weight = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(set.weights + x));
    const __m256i ra = wide ? PickRow(low, high, a) : _mm256_permutevar8x32_epi32(low, a);
    const __m256i rb = wide ? PickRow(low, high, b) : _mm256_permutevar8x32_epi32(low, b);
    return _mm256_add_epi32(_mm256_mullo_epi32(ra, _mm256_sub_epi32(_mm256_set1_epi32(256), weight)),
                            _mm256_mullo_epi32(rb, weight));
}

// WeighGreyColumns for `count` pixels (a multiple of eight) whose columns
// are rows[k] and rows[k + 1] for the k-th, all with one weight: eight a
// step, the same sums as WeighEightColumns picks. Black where both rows are.
[[gnu::target("avx2"), gnu::always_inline]] inline void WeighShiftedColumns(const uint64_t* rows, int weight,
                                                                           uint32_t count, Texel* out)
{
    const __m256i wa = _mm256_set1_epi32(256 - weight), wb = _mm256_set1_epi32(weight),
                  half = _mm256_set1_epi32(32768),
                  spread = _mm256_setr_epi8(2, 2, 2, 2, 6, 6, 6, 6, 10, 10, 10, 10, 14, 14, 14, 14, 2, 2, 2,
                                            2, 6, 6, 6, 6, 10, 10, 10, 10, 14, 14, 14, 14);
    for (uint32_t j = 0; j < count; j += 8)
    {
        const __m256i a = EightRows(rows + j), b = EightRows(rows + j + 1);
        const __m256i both = _mm256_or_si256(a, b);
        __m256i texels = both;
        if (!_mm256_testz_si256(both, both))
            texels = _mm256_shuffle_epi8(
                _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(a, wa), _mm256_mullo_epi32(b, wb)), half),
                spread);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j), texels);
    }
}

// WeighGreyColumns for pixels x0.. of a span, eight a step where the eight
// read columns fewer than sixteen apart (a map magnified or drawn at its
// size, as a bloom's levels are): those columns' weighed rows are loaded at
// once and each pixel's two picked from them. A weighed grey row is below
// 2^16, so its low 32 bits hold it and every product and sum fits 32-bit
// lanes. rows holds count columns from column `first`. Returns the pixels
// done (n less fewer than eight). Built for AVX2; the caller asks the
// processor.
[[gnu::target("avx2")]] uint32_t WeighGreyColumnsEight(const uint64_t* rows, int count, int first,
                                                      const ColumnFootprints& set, int x0, uint32_t n, Texel* out)
{
    const __m256i half = _mm256_set1_epi32(32768),
                  spread = _mm256_setr_epi8(2, 2, 2, 2, 6, 6, 6, 6, 10, 10, 10, 10, 14, 14, 14, 14, 2, 2, 2,
                                            2, 6, 6, 6, 6, 10, 10, 10, 10, 14, 14, 14, 14);
    uint32_t i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const int x = x0 + static_cast<int>(i);
        // Pixels reading their columns at one offset with one weight: the
        // weighed rows shifted, eight a step.
        if (set.runOf[x] >= 8)
        {
            const uint32_t run = Min(static_cast<uint32_t>(set.runOf[x]), n - i) & ~7u;
            const int from = set.columnA[x] - first;
            if (from >= 0 && from + static_cast<int>(run) < count)
            {
                WeighShiftedColumns(rows + from, set.weights[x], run, out + i);
                i += run - 8;
                continue;
            }
        }
        const int lowest = set.lowestOfEight[x];
        const int from = lowest - first;
        const bool wide = set.spreadOfEight[x] >= 8;
        __m256i texels;
        if (lowest < 0 || from < 0 || from + (wide ? 16 : 8) > count)
        {
            alignas(32) Texel one[8];
            for (int k = 0; k < 8; ++k)
                one[k] = WeighGreyColumns(rows[set.columnA[x + k] - first], rows[set.columnB[x + k] - first],
                                          set.weights[x + k]);
            texels = _mm256_load_si256(reinterpret_cast<const __m256i*>(one));
        }
        else
        {
            // Columns from..from + 7 (and the eight after).
            const __m256i low = EightRows(rows + from), high = wide ? EightRows(rows + from + 8) : low;
            // Black rows (most of a bloom) weigh to black.
            const __m256i both = _mm256_or_si256(low, high);
            if (_mm256_testz_si256(both, both))
            {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), both);
                continue;
            }
            const __m256i sum = _mm256_add_epi32(WeighEightColumns(low, high, wide, set, x, lowest), half);
            // The sum is below 2^24: its third byte is the sample, in
            // each of the texel's four.
            texels = _mm256_shuffle_epi8(sum, spread);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), texels);
    }
    return i;
}

bool EightColumnSteps()
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}

// A grey map's row weighed along the frame buffer's columns: at pixel x the
// row's texels at the two columns x's bilinear samples read, weighed by
// where they fall between them (below 2^16). A bilinear sample is this for
// its two rows weighed in turn, the one rounding after both: the same sum
// as the rows weighed first. Pixels lo..hi are worked out; kept per thread
// for the draw, the map's texels, its row and the columns' footprints: a
// map magnified down the frame reads each of its rows for several rows of
// pixels.
struct GreyColumnRow
{
    uint64_t draw = 0, set = 0, used = 0;
    const GXColor* texels = nullptr;
    int row = -1, lo = 0, hi = 0;
    uint32_t weighed[W];
    // The blocks of sixteen pixels (bit x / 16) where a value worked out is
    // not zero.
    uint64_t nonzero = 0;
};

// Pixels x..end of a row of grey texels weighed along the columns (see
// GreyColumnRow), eight a step where the eight read columns fewer than
// sixteen apart inside the row, the rest one by one, into out (indexed by
// x). Built for AVX2; the caller asks the processor. Returns the blocks of
// sixteen pixels (bit x / 16) where a value is not zero. Out of line, so
// that WeighGreyColumnsOfRow's blocks keep their values in registers.
[[gnu::target("avx2"), gnu::noinline]] uint64_t WeighGreyColumnsEightOfRow(const GXColor* row, int w,
                                                                           const ColumnFootprints& set, int x, int end,
                                                                           uint32_t* out)
{
    const __m256i red = _mm256_set1_epi32(0xFF);
    uint64_t nonzero = 0;
    const auto one = [&](int at)
    {
        out[at] = row[set.columnA[at]].r * (256u - set.weights[at]) + row[set.columnB[at]].r * static_cast<uint32_t>(set.weights[at]);
        nonzero |= static_cast<uint64_t>(out[at] != 0) << (at >> 4);
    };
    for (; x + 8 <= end; x += 8)
    {
        const int lowest = set.lowestOfEight[x];
        const bool wide = set.spreadOfEight[x] >= 8;
        if (lowest < 0 || lowest + (wide ? 16 : 8) > w)
        {
            for (int k = 0; k < 8; ++k)
                one(x + k);
            continue;
        }
        const __m256i low = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + lowest)), red);
        const __m256i high =
            wide ? _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + lowest + 8)), red) : low;
        // Black texels (most of a bloom's) weigh to black.
        const __m256i both = _mm256_or_si256(low, high);
        if (_mm256_testz_si256(both, both))
        {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), both);
            continue;
        }
        const __m256i weighed = WeighEightColumns(low, high, wide, set, x, lowest);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), weighed);
        if (!_mm256_testz_si256(weighed, weighed))
            nonzero |= uint64_t{1} << (x >> 4) | uint64_t{1} << ((x + 7) >> 4);
    }
    for (; x < end; ++x)
        one(x);
    return nonzero;
}

// Pixels x0..x1 of a row of grey texels weighed along the columns (see
// GreyColumnRow), into out (indexed by x), in whole blocks of sixteen:
// sixteen a step where the block's columns lie within sixteen neighbouring
// ones (a map magnified, as a bloom's levels are), else as
// WeighGreyColumnsEightOfRow.
// Built for AVX2; the caller asks the processor. Returns the blocks of
// sixteen pixels (bit x / 16) where a value is not zero.
//
// Sixteen a step, each pixel's two reds sit side by side in a 32-bit lane
// as 16-bit values (0..255) and its weights 256 - weight and weight
// (0..256) beside them: one multiply-add of signed 16-bit pairs gives
// red a x (256 - weight) + red b x weight exactly, at most 255 x 256, in
// the lane's 32 bits.
[[gnu::target("avx2")]] uint64_t WeighGreyColumnsOfRow(const GXColor* row, int w, const ColumnFootprints& set, int x0,
                                                       int x1, uint32_t* out)
{
    // The reds of eight texels into the first 32 bits of each half (the
    // first), or the second 32 bits (the second).
    const __m256i redsFirst = _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 4, 8,
                                               12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m256i redsSecond = _mm256_setr_epi8(-1, -1, -1, -1, 0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                                -1, -1, 0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m256i inOrder = _mm256_setr_epi32(0, 4, 1, 5, 0, 4, 1, 5);
    // Whole blocks, past the span's ends: a pixel's value is its columns'
    // alone, the same whoever works it out, and a block marked not zero
    // is only worked.
    uint64_t nonzero = 0;
    const ColumnFootprints::Sixteen* block = set.sixteen + (x0 >> 4);
    const ColumnFootprints::Sixteen* const last = set.sixteen + ((x1 + 15) >> 4);
    for (int x = x0 & ~15; block < last; x += 16, ++block)
    {
        if (block->first < 0)
        {
            nonzero |= WeighGreyColumnsEightOfRow(row, w, set, x, x + 16, out);
            continue;
        }
        // The sixteen columns' reds in order, in each half.
        const GXColor* texels = row + block->first;
        const __m256i reds = _mm256_permutevar8x32_epi32(
            _mm256_or_si256(
                _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(texels)), redsFirst),
                _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(texels + 8)), redsSecond)),
            inOrder);
        // Black texels (most of a bloom's) weigh to black.
        if (_mm256_testz_si256(reds, reds))
        {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), reds);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x + 8), reds);
            continue;
        }
        const __m256i first = _mm256_madd_epi16(
            _mm256_shuffle_epi8(reds, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block->picks[0]))),
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block->weights)));
        const __m256i second = _mm256_madd_epi16(
            _mm256_shuffle_epi8(reds, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block->picks[1]))),
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block->weights + 8)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), first);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x + 8), second);
        const __m256i both = _mm256_or_si256(first, second);
        if (!_mm256_testz_si256(both, both))
            nonzero |= uint64_t{1} << (x >> 4);
    }
    return nonzero;
}

// The rows GreyColumnRowOf keeps, per thread.
struct GreyColumnRows
{
    static constexpr int kRows = 8;
    GreyColumnRow rows[kRows];
    uint64_t clock = 0;
};
thread_local GreyColumnRows t_greyColumnRows;

// GreyColumnRowOf where the row is not kept over x0..x1 (whole blocks):
// kept and extended, or worked out anew in the row least recently used.
[[gnu::noinline]] GreyColumnRow& GreyColumnRowWeighed(uint64_t draw, const GXColor* texels, int w,
                                                      const ColumnFootprints& set, int row, int x0, int x1)
{
    GreyColumnRows& kept = t_greyColumnRows;
    const GXColor* texelRow = texels + static_cast<size_t>(row) * static_cast<size_t>(w);
    GreyColumnRow* slot = nullptr;
    for (GreyColumnRow& r : kept.rows)
        if (r.row == row && r.set == set.id && r.draw == draw && r.texels == texels)
        {
            slot = &r;
            break;
        }
    if (!slot)
    {
        slot = &kept.rows[0];
        for (GreyColumnRow& r : kept.rows)
            slot = r.used < slot->used ? &r : slot;
        slot->draw = draw, slot->texels = texels, slot->set = set.id, slot->row = row;
        slot->lo = slot->hi = x0, slot->nonzero = 0;
    }
    if (x1 < slot->lo || x0 > slot->hi)
        slot->lo = slot->hi = x0, slot->nonzero = 0;
    if (x0 < slot->lo)
        slot->nonzero |= WeighGreyColumnsOfRow(texelRow, w, set, x0, slot->lo, slot->weighed), slot->lo = x0;
    if (x1 > slot->hi)
        slot->nonzero |= WeighGreyColumnsOfRow(texelRow, w, set, slot->hi, x1, slot->weighed), slot->hi = x1;
    return *slot;
}

// Row `row` of a grey map weighed along the columns over pixels x0..x1 (see
// GreyColumnRow): kept, extended, or worked out anew. nonzero, when given,
// takes the row's blocks that are not zero (GreyColumnRow::nonzero).
const uint32_t* GreyColumnRowOf(uint64_t draw, const GXColor* texels, int w, const ColumnFootprints& set, int row,
                                int x0, int x1, uint64_t* nonzero = nullptr)
{
    // The row is weighed in whole blocks of sixteen, and what is weighed
    // past the span's ends is kept too: a triangle's slanted side, a pixel
    // or two further on each row of pixels, weighs a block once, not a
    // block a row.
    x0 &= ~15, x1 = Min((x1 + 15) & ~15, W);
    GreyColumnRows& kept = t_greyColumnRows;
    GreyColumnRow* slot = nullptr;
    for (GreyColumnRow& r : kept.rows)
        if (r.row == row && r.set == set.id && r.draw == draw && r.texels == texels && x0 >= r.lo && x1 <= r.hi)
        {
            slot = &r;
            break;
        }
    if (!slot)
        slot = &GreyColumnRowWeighed(draw, texels, w, set, row, x0, x1);
    slot->used = ++kept.clock;
    if (nonzero)
        *nonzero = slot->nonzero;
    return slot->weighed;
}

// Samples at pixels x0.. of a span from two grey rows weighed along the
// columns (above, below: indexed by x), weighed down by `weight`: what
// WeighGreyColumns gives. Eight a step; black where both rows are.
[[gnu::target("avx2")]] void WeighGreyRowPair(const uint32_t* above, const uint32_t* below, int weight, int x0,
                                              uint32_t n, Texel* out)
{
    const __m256i wa = _mm256_set1_epi32(256 - weight), wb = _mm256_set1_epi32(weight),
                  half = _mm256_set1_epi32(32768),
                  spread = _mm256_setr_epi8(2, 2, 2, 2, 6, 6, 6, 6, 10, 10, 10, 10, 14, 14, 14, 14, 2, 2, 2,
                                            2, 6, 6, 6, 6, 10, 10, 10, 10, 14, 14, 14, 14);
    above += x0, below += x0;
    uint32_t i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(above + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(below + i));
        const __m256i both = _mm256_or_si256(a, b);
        if (_mm256_testz_si256(both, both))
        {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), both);
            continue;
        }
        const __m256i sum = _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(a, wa), _mm256_mullo_epi32(b, wb)), half);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_shuffle_epi8(sum, spread));
    }
    for (; i < n; ++i)
        out[i] = WeighGreyColumns(above[i], below[i], weight);
}
#endif

// Stage outputs of a draw by the texels read, kept per thread for the draw
// (its id) that worked them out: neighbouring pixels of an image pass read
// the same few combinations again and again.
struct TevCacheEntry
{
    uint64_t draw = 0;
    Texel tex[4] = {};
    RGBA out{};
};
constexpr int kTevCacheBits = 10;
// One grey map's outputs by the texel's byte (see GreyOutputsOf).
struct GreyOutputs
{
    RGBA out[256];
    bool passes[256], keeps[256];
    uint8_t written[256][3];
    // written as words (the fourth byte any), and whether every byte's
    // output passes and changes what a replacing blend writes over.
    uint32_t words[256];
    bool writesAll = false;
};
// What 256 outputs cost, as pixels of the cached path.
constexpr uint64_t kGreyOutputsPixels = 4096;
constexpr int kTevCacheMaps = 4;
std::atomic<uint64_t> g_drawIds{0};
// GXHostSetMapSpans.
std::atomic<bool> g_mapSpans{true};

#if defined(__SSE2__)
[[gnu::always_inline]] inline __m128i Div255(__m128i x);

// Four pixels' outputs of a chain of products (Setup::chain, texels in the
// channels' own order), as four RGBX words: stage by stage each map's bytes
// times the stage's factors, rounded as TevLerp does, onto the stage before,
// scaled and limited as TevOp does (every value is zero or more), saturated
// once at the end. Sums (Setup::sums): every stage adds its map's product
// (stage i map i) onto the one before, unscaled and clamped: products of zero
// and up, so the clamps come to the one saturation at the end.
template <bool Sums = false>
[[gnu::always_inline]] inline __m128i ChainOfMaps4(const Setup& setup, const Texel* texels, size_t stride,
                                                   const __m128i* factors)
{
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128);
    if constexpr (Sums)
    {
        __m128i lo = zero, hi = zero;
        for (int i = 0; i < setup.stages; ++i)
        {
            const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + static_cast<size_t>(i) * stride));
            lo = _mm_add_epi16(
                lo, _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(t, zero), factors[i]), half), 8));
            hi = _mm_add_epi16(
                hi, _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(t, zero), factors[i]), half), 8));
        }
        return _mm_packus_epi16(lo, hi);
    }
    __m128i lo = zero, hi = zero;
    for (int i = 0; i < setup.stages; ++i)
    {
        const ChainStage& stage = setup.chainStages[i];
        if (!stage.ontoPrevious)
            lo = zero, hi = zero;
        if (stage.map >= 0)
        {
            const __m128i t =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + static_cast<size_t>(stage.map) * stride));
            lo = _mm_add_epi16(
                lo, _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(t, zero), factors[i]), half), 8));
            hi = _mm_add_epi16(
                hi, _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(t, zero), factors[i]), half), 8));
        }
        switch (stage.scale)
        {
        case GX_CS_SCALE_2:
            lo = _mm_slli_epi16(lo, 1), hi = _mm_slli_epi16(hi, 1);
            break;
        case GX_CS_SCALE_4:
            lo = _mm_slli_epi16(lo, 2), hi = _mm_slli_epi16(hi, 2);
            break;
        case GX_CS_DIVIDE_2:
            lo = _mm_srli_epi16(lo, 1), hi = _mm_srli_epi16(hi, 1);
            break;
        default:
            break;
        }
        const __m128i limit = _mm_set1_epi16(stage.limit);
        lo = _mm_min_epi16(lo, limit), hi = _mm_min_epi16(hi, limit);
    }
    return _mm_packus_epi16(lo, hi);
}

// Pixels x0.. of a row of a chain of products (Setup::chain) with no depth
// compare, sixteen a step: the outputs, then the blend, byte for byte
// what the pixel loop gives. Returns where it stopped (x1 less fewer than
// sixteen pixels), x0 when the draw's stages or blend allow no such steps.
// texels: each map's sampled texels along the span, stride apart.
// What a chain's blend does with its one alpha, steps of several pixels at
// a time: d + c, c x fs + d x fd in sixteen bits, d - c or c.
enum class ChainBlend
{
    Add,
    Sixteen,
    Subtract,
    Replace
};

// The chain's blend as such steps do it; false when they cannot.
bool ChainBlendOf(const Setup& setup, const BlendState& blend, ChainBlend& kind, uint32_t& fs, uint32_t& fd)
{
    kind = ChainBlend::Replace, fs = 0, fd = 0;
    if (blend.mode == GX_BM_BLEND)
    {
        if (!blend.alphaFactors)
            return false;
        const uint32_t a = static_cast<uint32_t>(setup.sumAlpha);
        fs = blend.source.Of(0, a), fd = blend.destination.Of(0, a);
        if (fs == 255 && fd == 255)
            kind = ChainBlend::Add;
        else if (fs <= 255 && fd <= 255 && fs + fd <= 256)
            kind = ChainBlend::Sixteen;
        else
            return false;
    }
    else if (blend.mode == GX_BM_SUBTRACT)
        kind = ChainBlend::Subtract;
    else if (blend.mode == GX_BM_LOGIC)
        return false;
    return true;
}

// Sixteen bytes of a chain's output over the destination's, as the chain's
// blend does it (ChainBlendOf; fs, fd in 16-bit lanes).
[[gnu::always_inline]] inline __m128i ChainBlendSixteen(ChainBlend kind, __m128i out, __m128i dst, __m128i fs,
                                                        __m128i fd)
{
    const __m128i zero = _mm_setzero_si128(), round = _mm_set1_epi16(127);
    switch (kind)
    {
    case ChainBlend::Add:
        return _mm_adds_epu8(dst, out);
    case ChainBlend::Subtract:
        return _mm_subs_epu8(dst, out);
    case ChainBlend::Sixteen:
    {
        const auto mix = [&](__m128i cs, __m128i ds) {
            return Div255(
                _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(cs, fs), _mm_mullo_epi16(ds, fd)), round));
        };
        return _mm_packus_epi16(mix(_mm_unpacklo_epi8(out, zero), _mm_unpacklo_epi8(dst, zero)),
                                mix(_mm_unpackhi_epi8(out, zero), _mm_unpackhi_epi8(dst, zero)));
    }
    default:
        return out;
    }
}

int ChainSpanWide(const Setup& setup, const BlendState& blend, const Texel* texels, size_t stride,
                  uint8_t* row, int x0, int x1)
{
    if (!g_wideSpanLoops.load(std::memory_order_relaxed))
        return x0;
    for (int i = 0; i < setup.stages; ++i)
        if (setup.chainStages[i].map >= 0 &&
            (setup.sumShift[i][0] != 0 || setup.sumShift[i][1] != 8 || setup.sumShift[i][2] != 16))
            return x0;
    ChainBlend kind;
    uint32_t fs, fd;
    if (!ChainBlendOf(setup, blend, kind, fs, fd))
        return x0;
    __m128i factors[GX_MAX_TEVSTAGE];
    for (int i = 0; i < setup.stages; ++i)
    {
        int16_t f[4] = {};
        for (int k = 0; k < 3; ++k)
            f[k] = static_cast<int16_t>(setup.sumFactor[i][k] + (setup.sumFactor[i][k] >> 7));
        factors[i] = _mm_set_epi16(0, f[2], f[1], f[0], 0, f[2], f[1], f[0]);
    }
    const __m128i source = _mm_set1_epi16(static_cast<int16_t>(fs)),
                  destination = _mm_set1_epi16(static_cast<int16_t>(fd));
    const auto steps = [&]<bool Sums>()
    {
        int x = x0;
        for (; x + 16 <= x1; x += 16)
        {
            const Texel* at = texels + (x - x0);
            const __m128i a = DropFourthBytes(ChainOfMaps4<Sums>(setup, at, stride, factors));
            const __m128i b = DropFourthBytes(ChainOfMaps4<Sums>(setup, at + 4, stride, factors));
            const __m128i c = DropFourthBytes(ChainOfMaps4<Sums>(setup, at + 8, stride, factors));
            const __m128i d = DropFourthBytes(ChainOfMaps4<Sums>(setup, at + 12, stride, factors));
            // Forty-eight bytes, twelve a group.
            const __m128i colors[3] = {_mm_or_si128(a, _mm_slli_si128(b, 12)),
                                       _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)),
                                       _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(d, 4))};
            uint8_t* p = row + 3 * x;
            for (int i = 0; i < 3; ++i)
            {
                __m128i* q = reinterpret_cast<__m128i*>(p + 16 * i);
                __m128i out = colors[i];
                if (kind != ChainBlend::Replace)
                    out = ChainBlendSixteen(kind, out, _mm_loadu_si128(q), source, destination);
                _mm_storeu_si128(q, out);
            }
        }
        return x;
    };
    return setup.sums ? steps.template operator()<true>() : steps.template operator()<false>();
}
#endif

#ifdef GX_EIGHT_COLUMN_STEPS
// Sixteen pixels' values in 16-bit lanes lie in the order two 32-bit
// halves of eight packed together leave them (no lane crossing): pixels
// 0..3 and 8..11 in the low half, 4..7 and 12..15 in the high; and so their
// bytes (SixteenBytesTwice). The byte where pixel q lies:
constexpr int SixteenAt(int q)
{
    return (q & 3) | (q & 4) << 1 | (q & 8) >> 1;
}

// Two sets of eight 32-bit values (each at most 0xFFFF) as sixteen 16-bit
// lanes in the order above.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i PackSixteen(__m256i first, __m256i second)
{
    return _mm256_packus_epi32(first, second);
}

// Sixteen samples of a grey map (every byte of a texel alike) at once, each
// one's byte in a 16-bit lane (PackSixteen's order).
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i GreySixteen(const Texel* texels)
{
    const __m256i low = _mm256_set1_epi32(0xFF);
    const __m256i a = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(texels)), low);
    const __m256i b = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(texels + 8)), low);
    return PackSixteen(a, b);
}

// Sixteen lanes saturated to bytes, in the lanes' order, in both halves (in
// the high one with the two sets of eight swapped): one pack of the lanes
// with their halves swapped.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i SixteenBytesTwice(__m256i v)
{
    return _mm256_packus_epi16(v, _mm256_permute4x64_epi64(v, 0x4E));
}

// The shuffles that lay sixteen red, green and blue bytes (SixteenAt's
// order) out as forty-eight bytes of pixels: mask[j][k] takes channel k's
// bytes into part j; alike[j] takes one channel's bytes into all three.
// firstTwo[k] takes channel k's bytes into parts 0 and 1 at once, from
// the bytes in the low half as they are and in the high half with their
// two sets of eight swapped (SixteenBytesTwice).
struct RgbLayout
{
    alignas(16) uint8_t mask[3][3][16];
    alignas(16) uint8_t alike[3][16];
    alignas(32) uint8_t firstTwo[3][32];
    RgbLayout()
    {
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 16; ++i)
            {
                const int at = 16 * j + i;
                const auto from = static_cast<uint8_t>(SixteenAt(at / 3));
                for (int k = 0; k < 3; ++k)
                {
                    mask[j][k][i] = at % 3 == k ? from : uint8_t{0x80};
                    if (j < 2)
                        firstTwo[k][at] = at % 3 == k ? static_cast<uint8_t>(from ^ (8 * j)) : uint8_t{0x80};
                }
                alike[j][i] = from;
            }
    }
};
const RgbLayout g_rgbLayout;

// The byte picks that lay thirty-two pixels' channels (16-bit lanes in the
// pixels' order) out as ninety-six bytes of pixels (two parts, 64 bytes and
// 32), from the bytes of red and green packed together and of blue packed
// with itself (the second of the pick's two sources): a pack leaves lane i
// of its first source at byte 16 (i / 8) + i % 8, of its second 8 on.
// alike[j] takes one channel's bytes, packed with themselves, into all
// three.
struct WideRgbLayout
{
    alignas(64) uint8_t rgb[2][64];
    alignas(64) uint8_t alike[2][64];
    WideRgbLayout()
    {
        // Bytes past the ninety-sixth are never stored: any pick.
        for (int o = 0; o < 128; ++o)
        {
            const int lane = Min(o / 3, 31), at = 16 * (lane >> 3) + (lane & 7), channel = o % 3;
            rgb[o / 64][o % 64] = static_cast<uint8_t>(channel == 0 ? at : channel == 1 ? at + 8 : 64 + at);
            alike[o / 64][o % 64] = static_cast<uint8_t>(at);
        }
    }
};
const WideRgbLayout g_wideRgbLayout;

// A grey chain's shape where a caller fixes it (see GreyChain), so that its
// loops run a known number of times: 0 (or -1) leaves a value to the chain
// made. ops, where not 0, fixes each stage's op too: four bits a stage
// (GreyChainOp), stage i's map, where it reads one, being map i.
struct GreyChainShape
{
    int maps = 0, stages = 0, channels = 0, sums = -1, kind = -1;
    uint32_t ops = 0;
};

// A chain stage's op as a shape fixes it: what it does to every lane.
enum GreyChainOp : uint32_t
{
    kOpMap = 1,    // adds its map's product
    kOpOnto = 2,   // onto the stage before's (else onto zero)
    kOpShifts = 4, // scaled
    kOpLimits = 8  // limited
};

constexpr uint32_t GreyChainOps(std::initializer_list<uint32_t> stages)
{
    uint32_t ops = 0, i = 0;
    for (const uint32_t op : stages)
        ops |= op << (4 * i++);
    return ops;
}

// A chain of products (Setup::chain) whose maps are all grey, sixteen pixels
// a step in 16-bit lanes, a channel at a time (one for all three where the
// stages' factors are the same in each): byte for byte what ChainSpanWide
// and the pixel loop give. Where every map reads zero and the blend adds or
// subtracts, nothing changes: such steps write nothing.
struct GreyChain
{
    using Shape = GreyChainShape;
    // The shapes of a bloom's levels added (three maps tinted) and its
    // blurs (four taps of one map, halved twice).
    static constexpr Shape kLevelsAdded{3, 3, 3, 1, static_cast<int>(ChainBlend::Add)};
    // A blur: four taps added, the last halving, then halved again.
    static constexpr Shape kBlur{4, 5, 1, 0, static_cast<int>(ChainBlend::Replace),
                                 GreyChainOps({kOpMap, kOpMap | kOpOnto, kOpMap | kOpOnto,
                                               kOpMap | kOpOnto | kOpShifts, kOpOnto | kOpShifts})};

    const Setup* setup;
    ChainBlend kind;
    int maps, channels, stages;
    // skipZero: where every map reads zero nothing changes; writesZero:
    // there the chain writes black (its products are zero, and so every
    // stage's sum, shift and limit, saturated).
    bool skipZero, writesZero, sums;
    __m128i source, destination;
    __m256i factors[GX_MAX_TEVSTAGE][3];
    // A chain's stages as they act on every lane: the map read (-1 none),
    // whether the stage adds onto the one before (else onto zero), the scale
    // as shifts left and right (none when both are zero), the limit (none
    // where no value can pass it: see Make).
    struct Op
    {
        int map;
        bool onto, shifts, limits;
        __m256i limit;
        __m128i left, right;
    } ops[GX_MAX_TEVSTAGE];
    // The factors and limits again in 64-byte lanes (MakeWide).
    __m512i wideFactors[GX_MAX_TEVSTAGE][3];
    __m512i wideLimits[GX_MAX_TEVSTAGE];

    // False when the stages or blend allow no such steps.
    [[gnu::target("avx2")]] bool Make(const Setup& s, const BlendState& blend, int mapCount)
    {
        setup = &s, maps = mapCount;
        uint32_t fs, fd;
        if (maps < 1 || maps > static_cast<int>(GX_MAX_TEXMAP) || !ChainBlendOf(s, blend, kind, fs, fd))
            return false;
        // Sums read stage i's map i, one a stage.
        if (s.sums && s.stages != maps)
            return false;
        bool alike = true;
        for (int i = 0; i < s.stages; ++i)
            for (int k = 0; k < 3; ++k)
            {
                const int f = s.sumFactor[i][k];
                factors[i][k] = _mm256_set1_epi16(static_cast<int16_t>(64 * (f + (f >> 7))));
                alike = alike && f == s.sumFactor[i][0];
            }
        channels = alike ? 1 : 3;
        stages = s.stages, sums = s.sums;
        // The largest value each stage can leave: a product is at most 255;
        // a limit no value reaches (below 2^15, where the lanes' signed
        // minimum is the unsigned one) changes nothing.
        int most = 0;
        for (int i = 0; i < s.stages && !sums; ++i)
        {
            const ChainStage& st = s.chainStages[i];
            Op& op = ops[i];
            op.map = st.map;
            op.onto = st.ontoPrevious;
            const int left = st.scale == GX_CS_SCALE_2 ? 1 : st.scale == GX_CS_SCALE_4 ? 2 : 0;
            const int right = st.scale == GX_CS_DIVIDE_2 ? 1 : 0;
            op.shifts = left != 0 || right != 0;
            op.limit = _mm256_set1_epi16(st.limit);
            op.left = _mm_cvtsi32_si128(left);
            op.right = _mm_cvtsi32_si128(right);
            // Past 16 bits a sum or shift wraps, and past 2^15 (or below a
            // limit under zero) the signed minimum leaves the lane as it
            // is: anything up to 0xFFFF.
            most = Min((op.onto ? most : 0) + (st.map >= 0 ? 255 : 0), 0xFFFF);
            most = (most << left) > 0xFFFF ? 0xFFFF : (most << left) >> right;
            op.limits = most > st.limit || most > 0x7FFF;
            if (op.limits)
                most = most > 0x7FFF || st.limit < 0 ? 0xFFFF : st.limit;
        }
        skipZero = kind == ChainBlend::Add || kind == ChainBlend::Subtract;
        writesZero = kind == ChainBlend::Replace;
        source = _mm_set1_epi16(static_cast<int16_t>(fs)),
        destination = _mm_set1_epi16(static_cast<int16_t>(fd));
        return true;
    }

    // The factors and limits for steps of thirty-two pixels, once Make has
    // made the chain. Built for AVX-512; the caller asks the processor.
    [[gnu::target("avx512f,avx512bw")]] void MakeWide()
    {
        for (int i = 0; i < stages; ++i)
        {
            for (int k = 0; k < 3; ++k)
                wideFactors[i][k] = _mm512_set1_epi16(static_cast<int16_t>(_mm256_extract_epi16(factors[i][k], 0)));
            wideLimits[i] = _mm512_set1_epi16(sums ? 0 : static_cast<int16_t>(_mm256_extract_epi16(ops[i].limit, 0)));
        }
    }

    // A map's sixteen samples (twice over) times stage i's factor for
    // channel k, rounded as TevLerp does: (t x f + 128) / 256 for t up to
    // 255 and f up to 256 is (2t x 64f + 2^14) / 2^15, which the rounding
    // high multiply gives exactly (both below 2^15, the product positive).
    [[gnu::target("avx2"), gnu::always_inline]] inline __m256i Product(__m256i twice, int i, int k) const
    {
        return _mm256_mulhrs_epi16(twice, factors[i][k]);
    }

    // skipZero, as shape S fixes it.
    template <Shape S>
    bool SkipsZero() const
    {
        return S.kind >= 0 ? S.kind == static_cast<int>(ChainBlend::Add) ||
                                 S.kind == static_cast<int>(ChainBlend::Subtract)
                           : skipZero;
    }

    // Whether the chain is of shape S.
    bool Is(const Shape& S) const
    {
        if (!((!S.maps || S.maps == maps) && (!S.stages || S.stages == stages) &&
              (!S.channels || S.channels == channels) && (S.sums < 0 || (S.sums != 0) == sums) &&
              (S.kind < 0 || static_cast<ChainBlend>(S.kind) == kind)))
            return false;
        for (int i = 0; i < stages && S.ops != 0 && !sums; ++i)
        {
            const uint32_t op = S.ops >> (4 * i) & 15;
            const Op& o = ops[i];
            if (o.map != ((op & kOpMap) ? i : -1) || o.onto != ((op & kOpOnto) != 0) ||
                o.shifts != ((op & kOpShifts) != 0) || o.limits != ((op & kOpLimits) != 0))
                return false;
        }
        return S.ops == 0 || !sums;
    }

    // Sixteen pixels from each map's texels at `at` (stride apart) over the
    // forty-eight bytes at dst.
    [[gnu::target("avx2"), gnu::always_inline]] inline void Step(const Texel* at, size_t stride,
                                                                 uint8_t* dst) const
    {
        __m256i t[GX_MAX_TEXMAP];
        __m256i any = _mm256_setzero_si256();
        for (int m = 0; m < maps; ++m)
        {
            t[m] = GreySixteen(at + static_cast<size_t>(m) * stride);
            any = _mm256_or_si256(any, t[m]);
        }
        if (_mm256_testz_si256(any, any) && (skipZero || writesZero))
            return Zero(dst);
        Combine(t, dst);
    }

    // The same from each map's own row of samples (indexed by x), pixels at..
    template <Shape S = Shape{}>
    [[gnu::target("avx2"), gnu::always_inline]] inline void StepRows(const Texel* const* rows, int at,
                                                                     uint8_t* dst) const
    {
        const int count = S.maps ? S.maps : maps;
        __m256i t[GX_MAX_TEXMAP];
        __m256i any = _mm256_setzero_si256();
        for (int m = 0; m < count; ++m)
        {
            t[m] = GreySixteen(rows[m] + at);
            any = _mm256_or_si256(any, t[m]);
        }
        if (_mm256_testz_si256(any, any) && (skipZero || writesZero))
            return Zero(dst);
        Combine<S>(t, dst);
    }

    // Sixteen pixels where every map reads zero: left as they are, or black.
    [[gnu::target("avx2"), gnu::always_inline]] inline void Zero(uint8_t* dst) const
    {
        if (skipZero)
            return;
        const __m128i black = _mm_setzero_si128();
        for (int j = 0; j < 3; ++j)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 16 * j), black);
    }

    // Sixteen pixels from each map's sixteen samples (PackSixteen's order)
    // over the forty-eight bytes at dst.
    template <Shape S = Shape{}>
    [[gnu::target("avx2"), gnu::always_inline]] inline void Combine(const __m256i* t, uint8_t* dst) const
    {
        const int count = S.maps ? S.maps : maps, steps = S.stages ? S.stages : stages,
                  channelsWorked = S.channels ? S.channels : channels;
        const bool summed = S.sums >= 0 ? S.sums != 0 : sums;
        const ChainBlend blend = S.kind >= 0 ? static_cast<ChainBlend>(S.kind) : kind;
        const RgbLayout& layout = g_rgbLayout;
        __m256i twice[GX_MAX_TEXMAP];
        for (int m = 0; m < count; ++m)
            twice[m] = _mm256_add_epi16(t[m], t[m]);
        __m256i bytes[3] = {_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256()};
        for (int k = 0; k < channelsWorked; ++k)
        {
            __m256i v = _mm256_setzero_si256();
            // Sums: as many stages as maps (Make).
            if (summed)
                for (int i = 0; i < count; ++i)
                    v = _mm256_add_epi16(v, Product(twice[i], i, k));
            else
                for (int i = 0; i < steps; ++i)
                {
                    const Op& op = ops[i];
                    const uint32_t fixed = S.ops >> (4 * i) & 15;
                    if (S.ops ? !(fixed & kOpOnto) : !op.onto)
                        v = _mm256_setzero_si256();
                    if (S.ops ? (fixed & kOpMap) != 0 : op.map >= 0)
                        v = _mm256_add_epi16(v, Product(twice[S.ops ? i : op.map], i, k));
                    if (S.ops ? (fixed & kOpShifts) != 0 : op.shifts)
                        v = _mm256_srl_epi16(_mm256_sll_epi16(v, op.left), op.right);
                    if (S.ops ? (fixed & kOpLimits) != 0 : op.limits)
                        v = _mm256_min_epi16(v, op.limit);
                }
            bytes[k] = SixteenBytesTwice(v);
        }
        // Three channels, added, taken away or replacing: the first two
        // parts in one step of 32 bytes.
        if (channelsWorked == 3 && blend != ChainBlend::Sixteen)
        {
            __m256i two = _mm256_setzero_si256();
            __m128i third = _mm_setzero_si128();
            for (int k = 0; k < 3; ++k)
            {
                two = _mm256_or_si256(two, _mm256_shuffle_epi8(bytes[k], _mm256_load_si256(reinterpret_cast<const __m256i*>(
                                                                              layout.firstTwo[k]))));
                third = _mm_or_si128(third, _mm_shuffle_epi8(_mm256_castsi256_si128(bytes[k]),
                                                             _mm_load_si128(reinterpret_cast<const __m128i*>(layout.mask[2][k]))));
            }
            __m256i* p = reinterpret_cast<__m256i*>(dst);
            __m128i* q = reinterpret_cast<__m128i*>(dst + 32);
            if (blend == ChainBlend::Add)
                two = _mm256_adds_epu8(_mm256_loadu_si256(p), two), third = _mm_adds_epu8(_mm_loadu_si128(q), third);
            else if (blend == ChainBlend::Subtract)
                two = _mm256_subs_epu8(_mm256_loadu_si256(p), two), third = _mm_subs_epu8(_mm_loadu_si128(q), third);
            _mm256_storeu_si256(p, two);
            _mm_storeu_si128(q, third);
            return;
        }
        for (int j = 0; j < 3; ++j)
        {
            // One channel for all three: a shuffle a part.
            __m128i out = _mm_setzero_si128();
            if (channelsWorked == 1)
                out = _mm_shuffle_epi8(_mm256_castsi256_si128(bytes[0]),
                                       _mm_load_si128(reinterpret_cast<const __m128i*>(layout.alike[j])));
            else
                for (int k = 0; k < 3; ++k)
                    out = _mm_or_si128(out, _mm_shuffle_epi8(_mm256_castsi256_si128(bytes[k]),
                                                             _mm_load_si128(reinterpret_cast<const __m128i*>(layout.mask[j][k]))));
            __m128i* q = reinterpret_cast<__m128i*>(dst + 16 * j);
            if (blend != ChainBlend::Replace)
                out = ChainBlendSixteen(blend, out, _mm_loadu_si128(q), source, destination);
            _mm_storeu_si128(q, out);
        }
    }
};

// The bytes of a step of thirty-two pixels (ninety-six bytes, a part of 64
// and one of 32) that pixels from..to of it cover; whole where all are.
struct WideBytes
{
    __mmask64 first;
    __mmask32 second;
    bool whole;
};

inline WideBytes WideBytesOf(int from, int to)
{
    const int lo = 3 * from, hi = 3 * to;
    return {LowBits(hi) & ~LowBits(lo), static_cast<__mmask32>(LowBits(hi - 64) & ~LowBits(lo - 64)),
            from == 0 && to == 32};
}

// GreyChain::Combine for thirty-two pixels in 64-byte lanes: each map's
// samples in 16-bit lanes (in the pixels' order), the stages as Combine works
// them lane by lane, then the bytes laid out by two picks across the lanes
// and blended with the bytes `bytes` covers at dst, which alone are read and
// written. The chain's blend is not ChainBlend::Sixteen. Built for AVX-512
// with VBMI; the caller asks the processor.
template <GreyChain::Shape S>
[[gnu::target("avx512f,avx512bw,avx512vl,avx512vbmi"), gnu::always_inline]] inline void
CombineWide(const GreyChain& chain, const __m512i* t, uint8_t* dst, WideBytes bytes)
{
    const int count = S.maps ? S.maps : chain.maps, steps = S.stages ? S.stages : chain.stages,
              channelsWorked = S.channels ? S.channels : chain.channels;
    const bool summed = S.sums >= 0 ? S.sums != 0 : chain.sums;
    const ChainBlend blend = S.kind >= 0 ? static_cast<ChainBlend>(S.kind) : chain.kind;
    __m512i twice[GX_MAX_TEXMAP];
    for (int m = 0; m < count; ++m)
        twice[m] = _mm512_add_epi16(t[m], t[m]);
    __m512i v[3];
    for (int k = 0; k < channelsWorked; ++k)
    {
        // As GreyChain::Product: the rounding high multiply.
        v[k] = _mm512_setzero_si512();
        if (summed)
            for (int i = 0; i < count; ++i)
                v[k] = _mm512_add_epi16(v[k], _mm512_mulhrs_epi16(twice[i], chain.wideFactors[i][k]));
        else
            for (int i = 0; i < steps; ++i)
            {
                const GreyChain::Op& op = chain.ops[i];
                const uint32_t fixed = S.ops >> (4 * i) & 15;
                if (S.ops ? !(fixed & kOpOnto) : !op.onto)
                    v[k] = _mm512_setzero_si512();
                if (S.ops ? (fixed & kOpMap) != 0 : op.map >= 0)
                    v[k] = _mm512_add_epi16(
                        v[k], _mm512_mulhrs_epi16(twice[S.ops ? i : op.map], chain.wideFactors[i][k]));
                if (S.ops ? (fixed & kOpShifts) != 0 : op.shifts)
                    v[k] = _mm512_srl_epi16(_mm512_sll_epi16(v[k], op.left), op.right);
                if (S.ops ? (fixed & kOpLimits) != 0 : op.limits)
                    v[k] = _mm512_min_epi16(v[k], chain.wideLimits[i]);
            }
    }
    // Saturated to bytes: red and green packed together, blue with itself
    // (or one channel with itself), then picked into place.
    const bool three = channelsWorked == 3;
    const __m512i a = _mm512_packus_epi16(v[0], three ? v[1] : v[0]);
    const __m512i b = three ? _mm512_packus_epi16(v[2], v[2]) : a;
    const WideRgbLayout& layout = g_wideRgbLayout;
    const uint8_t(*picks)[64] = three ? layout.rgb : layout.alike;
    __m512i first = _mm512_permutex2var_epi8(a, _mm512_load_si512(picks[0]), b);
    // The low half taken without the cast's undefined upper lanes, which
    // some compilers warn of.
    const __m512i picked = _mm512_permutex2var_epi8(a, _mm512_load_si512(picks[1]), b);
    __m256i second = __builtin_shufflevector(picked, picked, 0, 1, 2, 3);
    // The last 32 bytes in a 32-byte part: a 64-byte part there would reach
    // into the next step's bytes, whose loads then wait for its store. A
    // whole step's parts are loaded and stored plainly.
    if (blend == ChainBlend::Add || blend == ChainBlend::Subtract)
    {
        const __m512i old = bytes.whole ? _mm512_loadu_si512(dst) : _mm512_maskz_loadu_epi8(bytes.first, dst);
        const __m256i oldSecond = bytes.whole ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + 64))
                                              : _mm256_maskz_loadu_epi8(bytes.second, dst + 64);
        if (blend == ChainBlend::Add)
            first = _mm512_adds_epu8(old, first), second = _mm256_adds_epu8(oldSecond, second);
        else
            first = _mm512_subs_epu8(old, first), second = _mm256_subs_epu8(oldSecond, second);
    }
    if (bytes.whole)
    {
        _mm512_storeu_si512(dst, first);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 64), second);
        return;
    }
    _mm512_mask_storeu_epi8(dst, bytes.first, first);
    _mm256_mask_storeu_epi8(dst + 64, bytes.second, second);
}

// Black over the bytes `bytes` covers at dst (see CombineWide).
[[gnu::target("avx512f,avx512bw,avx512vl"), gnu::always_inline]] inline void ZeroWide(uint8_t* dst, WideBytes bytes)
{
    _mm512_mask_storeu_epi8(dst, bytes.first, _mm512_setzero_si512());
    _mm256_mask_storeu_epi8(dst + 64, bytes.second, _mm256_setzero_si256());
}

// Pixels x0..x1 of a row of a chain of grey maps with no depth compare (see
// GreyChain), the last fewer than sixteen in a step over copies of them.
// Returns x1, or x0 when the stages or blend allow no such steps (nothing
// drawn). texels: each map's sampled texels along the span, stride apart.
// Built for AVX2; the caller asks the processor.
[[gnu::target("avx2")]] int GreyChainSpan(const Setup& setup, const BlendState& blend, const Texel* texels,
                                          size_t stride, int maps, uint8_t* row, int x0, int x1)
{
    GreyChain chain;
    if (!chain.Make(setup, blend, maps))
        return x0;
    int x = x0;
    for (; x + 16 <= x1; x += 16)
        chain.Step(texels + (x - x0), stride, row + 3 * x);
    if (x < x1)
    {
        const int left = x1 - x;
        Texel pad[GX_MAX_TEXMAP][16] = {};
        uint8_t pixels[48] = {};
        for (int m = 0; m < maps; ++m)
            std::copy_n(texels + static_cast<size_t>(m) * stride + (x - x0), left, pad[m]);
        std::memcpy(pixels, row + 3 * x, static_cast<size_t>(left) * 3);
        chain.Step(pad[0], 16, pixels);
        std::memcpy(row + 3 * x, pixels, static_cast<size_t>(left) * 3);
    }
    return x1;
}
#endif

#ifdef GX_EIGHT_COLUMN_STEPS
// Whether a grey map's texels in its rows fy.a and fy.b from column first
// to last are all black: eight a step. Built for AVX2; the caller asks the
// processor.
[[gnu::target("avx2")]] bool GreyRowsBlack(const GXColor* texels, int w, const Footprint& fy, int first, int last)
{
    // One row read twice (a footprint on a row's centre) is looked at once.
    const int rows[2] = {fy.a, fy.b};
    for (int r = 0; r < (fy.b == fy.a ? 1 : 2); ++r)
    {
        const int row = rows[r];
        const GXColor* p = texels + static_cast<size_t>(row) * static_cast<size_t>(w);
        __m256i any = _mm256_setzero_si256();
        int x = first;
        for (; x + 32 <= last + 1; x += 32)
            any = _mm256_or_si256(
                any, _mm256_or_si256(
                         _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + x)),
                                         _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + x + 8))),
                         _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + x + 16)),
                                         _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + x + 24)))));
        for (; x + 8 <= last + 1; x += 8)
            any = _mm256_or_si256(any, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + x)));
        uint32_t rest = 0;
        for (; x <= last; ++x)
            rest |= Pack(p[x]);
        if (rest != 0 || !_mm256_testz_si256(any, any))
            return false;
    }
    return true;
}
#endif

#ifdef GX_EIGHT_COLUMN_STEPS
// Row y's span of a draw of one grey map whose every byte's output the
// draw has worked out (GreyOutputs), replacing, no depths, where each pixel
// sits on its own texel's centre (weights 0 both ways, the columns one after
// another: the map drawn at its size): a bilinear sample there is the
// texel's byte itself, so each pixel's bytes are its texel's output, read
// straight from the map's row. False (nothing drawn) when the span is no
// such one.
[[gnu::target("avx2")]] bool GreyBytesSpan(const Setup& setup, const TriShade& tri, const SpanMap& map,
                                           const GreyOutputs& grey, ColumnSets& sets, int y, int x0, int x1)
{
    const GXState& s = *setup.s;
    if (!grey.writesAll || tri.blend.mode != GX_BM_NONE || s.zCompare || !s.colorUpdate || !map.linear ||
        map.t.a != 0 || !map.uDownColumns || !EightColumnSteps() || !g_wideSpans.load(std::memory_order_relaxed) ||
        !g_wideSpanLoops.load(std::memory_order_relaxed))
        return false;
    const Footprint fy = LinearFootprint(static_cast<float>(map.t.At(x0 + 0.5) * map.invQ), map.h, map.wrapT);
    if (fy.weight != 0)
        return false;
    const ColumnFootprints& set = *ColumnsOf(sets, map);
    const int n = x1 - x0;
    if (n < 1 || set.zeroRun[x0] < n)
        return false;
    const GXColor* row = map.texels + static_cast<size_t>(fy.a) * static_cast<size_t>(map.w) + set.columnA[x0];
    uint8_t* dst = g_color[y][0] + 3 * x0;
    const uint32_t* words = grey.words;
    // Eight pixels a step, their words gathered by the texels' bytes, while
    // the step's thirty-two bytes end inside the span (the last eight are
    // the next step's to write); then four bytes a pixel, the fourth the
    // next pixel's to write, the last pixel three.
    const __m256i low = _mm256_set1_epi32(0xFF), pack = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
    const __m256i drop = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6, 8,
                                          9, 10, 12, 13, 14, -1, -1, -1, -1);
    int i = 0;
    for (; i + 11 <= n; i += 8)
    {
        const __m256i bytes =
            _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + i)), low);
        const __m256i gathered = _mm256_i32gather_epi32(reinterpret_cast<const int*>(words), bytes, 4);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 3 * i),
                            _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(gathered, drop), pack));
    }
    for (; i + 1 < n; ++i)
        std::memcpy(dst + 3 * i, &words[row[i].r], 4);
    std::memcpy(dst + 3 * i, &words[row[i].r], 3);
    return true;
}
#endif

// A grey map's two rows weighed (WeighGreyRows) from column lo to hi, kept
// per thread for the draw, the map's texels and the rows and weight: a
// blur's taps below a row read the rows its taps above read some rows
// further down. Spare zero columns follow the last. A column outside lo..hi
// holds what an earlier pair left there: the steps load it beside the
// columns they weigh only to test the lot for black, so whatever it holds
// changes no sample.
struct GreyWeighedRows
{
    uint64_t draw = 0, used = 0;
    const GXColor* texels = nullptr;
    int w = 0, a = -1, b = -1, weight = -1, lo = 0, hi = 0;
    uint64_t rows[W + 16] = {};
};

// Columns x..end of a grey map's rows a and b weighed (WeighGreyRows) into
// out (indexed by column).
void WeighGreyRowsFrom(const GXColor* rowA, const GXColor* rowB, int weight, int x, int end, uint64_t* out)
{
    x += WeighGreyRowsEight(rowA + x, rowB + x, weight, end - x, out + x);
    x += WeighGreyRowsFour(rowA + x, rowB + x, weight, end - x, out + x);
    for (; x < end; ++x)
        out[x] = WeighGreyRows(rowA[x], rowB[x], weight);
}

// The rows fy of a grey map weighed over columns first..last at least.
const uint64_t* GreyWeighedRowsOf(uint64_t draw, const GXColor* texels, int w, const Footprint& fy, int first,
                                  int last)
{
    constexpr int kKept = 8;
    thread_local GreyWeighedRows kept[kKept];
    thread_local uint64_t clock = 0;
    // Whole steps of eight columns, inside the row.
    const int from = first & ~7, to = Min((last + 8) & ~7, w);
    GreyWeighedRows* slot = nullptr;
    GreyWeighedRows* oldest = &kept[0];
    for (GreyWeighedRows& r : kept)
    {
        if (r.draw == draw && r.texels == texels && r.w == w && r.a == fy.a && r.b == fy.b && r.weight == fy.weight)
        {
            slot = &r;
            break;
        }
        oldest = r.used < oldest->used ? &r : oldest;
    }
    if (!slot)
    {
        slot = oldest;
        slot->draw = draw, slot->texels = texels, slot->w = w, slot->a = fy.a, slot->b = fy.b;
        slot->weight = fy.weight, slot->lo = slot->hi = from;
        std::fill_n(slot->rows + w, 16, uint64_t{0});
    }
    slot->used = ++clock;
    if (to < slot->lo || from > slot->hi)
        slot->lo = slot->hi = from;
    const GXColor* rowA = texels + static_cast<size_t>(fy.a) * static_cast<size_t>(w);
    const GXColor* rowB = texels + static_cast<size_t>(fy.b) * static_cast<size_t>(w);
    if (from < slot->lo)
        WeighGreyRowsFrom(rowA, rowB, fy.weight, from, slot->lo, slot->rows), slot->lo = from;
    if (to > slot->hi)
        WeighGreyRowsFrom(rowA, rowB, fy.weight, slot->hi, to, slot->rows), slot->hi = to;
    return slot->rows;
}

// A grey map's bilinear samples along a row of pixels (indexed by x), kept
// per thread for the draw, the map's texels, the columns' footprints and the
// rows read with their weight, which make them what they are: a blur's taps
// below a row are its taps above some rows further down. Pixels lo..hi are
// worked out; the spare ones after W are only ever read into lanes nobody
// keeps.
struct GreySampleRow
{
    uint64_t key = 0, draw = 0, set = 0;
    const GXColor* texels = nullptr;
    int a = -1, b = -1, weight = -1, lo = 0, hi = 0;
    Texel samples[W + 16] = {};
};

// Pixels from..to of a grey map's samples on a row of pixels reading rows fy
// (see GreySampleRow) into out (indexed by x): from the map's rows weighed
// along the columns where it is magnified down the frame, else from its two
// rows weighed first.
void WeighGreySamples(uint64_t draw, const SpanMap& map, const ColumnFootprints& set, const Footprint& fy, int from,
                      int to, Texel* out)
{
    if (to <= from)
        return;
    const uint32_t n = static_cast<uint32_t>(to - from);
    if (map.magnifiedDown)
    {
        const uint32_t* above = GreyColumnRowOf(draw, map.texels, map.w, set, fy.a, from, to);
        const uint32_t* below = GreyColumnRowOf(draw, map.texels, map.w, set, fy.b, from, to);
        WeighGreyRowPair(above, below, fy.weight, from, n, out + from);
        return;
    }
    // The columns the pixels read: a clamped map's lie between those the
    // pixels at the ends read, u being monotonic along the row where it is
    // finite at both ends (then it is finite between them); else any.
    int first = 0, last = map.w - 1;
    const float uFrom = static_cast<float>(map.s.At(from + 0.5) * map.invQ);
    const float uTo = static_cast<float>(map.s.At(to - 0.5) * map.invQ);
    if (map.wrapS != GX_REPEAT && map.wrapS != GX_MIRROR && std::isfinite(uFrom) && std::isfinite(uTo))
    {
        first = Min(set.columnA[from], set.columnA[to - 1]);
        last = Max(set.columnB[from], set.columnB[to - 1]);
    }
    const uint64_t* rows = GreyWeighedRowsOf(draw, map.texels, map.w, fy, first, last);
    uint32_t i = WeighGreyColumnsEight(rows, map.w + 16, 0, set, from, n, out + from);
    for (; i < n; ++i)
    {
        const int x = from + static_cast<int>(i);
        out[x] = WeighGreyColumns(rows[set.columnA[x]], rows[set.columnB[x]], set.weights[x]);
    }
}

// Pixels x0..x1 of a grey map's samples on the row of pixels reading rows
// fy (see GreySampleRow): kept, extended, or worked out anew.
const Texel* GreySampleRowOf(uint64_t draw, const SpanMap& map, const ColumnFootprints& set, const Footprint& fy,
                             int x0, int x1)
{
    // Enough for the rows a blur's taps below reach before its taps above
    // read them again (two triangles a row).
    constexpr unsigned kKept = 32;
    thread_local GreySampleRow kept[kKept];
    thread_local unsigned next = 0;
    // Where a row of each key was last made, by a few bits of the key: a
    // row not there is not kept (or was made over), and is made anew.
    constexpr unsigned kPlaces = 128;
    thread_local uint8_t placed[kPlaces] = {};
    const uint64_t key = (set.id << 40) ^ (static_cast<uint64_t>(fy.a) << 26) ^
                         (static_cast<uint64_t>(fy.b) << 12) ^ static_cast<uint64_t>(fy.weight);
    const auto matches = [&](const GreySampleRow& r)
    {
        return r.key == key && r.set == set.id && r.a == fy.a && r.b == fy.b && r.weight == fy.weight &&
               r.draw == draw && r.texels == map.texels;
    };
    // Whole steps of eight pixels: a triangle's slanted side, a pixel or
    // two further on each row, takes a step every few rows, not a pixel or
    // two one by one each row.
    x0 &= ~7, x1 = Min((x1 + 7) & ~7, W);
    const unsigned place = static_cast<unsigned>(fy.a * 5 + fy.b * 3 + fy.weight + set.id * 7) % kPlaces;
    GreySampleRow* slot = &kept[placed[place] % kKept];
    if (!matches(*slot))
    {
        slot = &kept[next % kKept];
        placed[place] = static_cast<uint8_t>(next++ % kKept);
        slot->key = key, slot->draw = draw, slot->set = set.id, slot->texels = map.texels;
        slot->a = fy.a, slot->b = fy.b, slot->weight = fy.weight;
        slot->lo = slot->hi = x0;
    }
    if (x0 >= slot->lo && x1 <= slot->hi)
        return slot->samples;
    if (x1 < slot->lo || x0 > slot->hi)
        slot->lo = slot->hi = x0;
    WeighGreySamples(draw, map, set, fy, x0, slot->lo, slot->samples);
    slot->lo = Min(slot->lo, x0);
    WeighGreySamples(draw, map, set, fy, slot->hi, x1, slot->samples);
    slot->hi = Max(slot->hi, x1);
    return slot->samples;
}

// How far along one set of footprints the other's columns lie: `by`
// pixels on, and from x on the pixels for which they do (to's footprint at
// x' is from's at x' + by, by from 1 to 15), kept per thread for the two
// sets. A blur's taps side by side read the same columns some pixels apart:
// one's samples are the other's, shifted.
struct ShiftedColumns
{
    uint64_t from = 0, to = 0;
    int by = 0;
    int run[W + 1];
};

const ShiftedColumns& ShiftedColumnsOf(const ColumnFootprints& from, const ColumnFootprints& to)
{
    // Both ways round for each of a frame's blurs (three levels, two pairs
    // of taps each): the next frame finds them again.
    constexpr unsigned kKept = 16;
    thread_local ShiftedColumns kept[kKept];
    thread_local unsigned next = 0;
    for (const ShiftedColumns& k : kept)
        if (k.from == from.id && k.to == to.id)
            return k;
    ShiftedColumns& shift = kept[next++ % kKept];
    shift.from = from.id, shift.to = to.id;
    const auto same = [&](int x, int by)
    {
        const int at = x + by;
        return at < W && to.columnA[x] == from.columnA[at] && to.columnB[x] == from.columnB[at] &&
               to.weights[x] == from.weights[at];
    };
    // The shift that holds for the most pixels (past a clamped edge several
    // may hold), none where none holds.
    int most = 0;
    shift.by = 0;
    for (int by = 1; by < 16; ++by)
    {
        int held = 0;
        for (int x = 0; x < W; ++x)
            held += same(x, by);
        if (held > most)
            most = held, shift.by = by;
    }
    shift.run[W] = 0;
    for (int x = W - 1; x >= 0; --x)
        shift.run[x] = shift.by > 0 && same(x, shift.by) ? shift.run[x + 1] + 1 : 0;
    return shift;
}

// Which rows of a grey map are black throughout, each looked at once a
// draw (0 not looked at, 1 black, 2 not), kept per thread for the draw and
// the map's texels; the four maps last asked for stay.
uint8_t* GreyRowsSeenOf(uint64_t draw, const SpanMap& map)
{
    struct Rows
    {
        uint64_t draw = 0;
        const GXColor* texels = nullptr;
        int w = 0, h = 0;
        // 0 not looked at, 1 black, 2 not.
        std::vector<uint8_t, HostAllocator<uint8_t>> seen;
    };
    constexpr unsigned kKept = 4;
    thread_local Rows kept[kKept];
    thread_local unsigned next = 0;
    Rows* rows = nullptr;
    for (Rows& r : kept)
        if (r.draw == draw && r.texels == map.texels && r.w == map.w && r.h == map.h)
            rows = &r;
    if (!rows)
    {
        rows = &kept[next++ % kKept];
        rows->draw = draw, rows->texels = map.texels, rows->w = map.w, rows->h = map.h;
        rows->seen.assign(static_cast<size_t>(map.h), 0);
    }
    return rows->seen.data();
}

// Whether row `row` of a grey map is black throughout, by its rows seen
// (GreyRowsSeenOf).
bool GreyRowBlack(uint8_t* seen, const SpanMap& map, int row)
{
    uint8_t& known = seen[row];
    if (known == 0)
        known = GreyRowsBlack(map.texels, map.w, Footprint{row, row, 0}, 0, map.w - 1) ? 1 : 2;
    return known == 1;
}

// Sixteen samples from two grey rows weighed along the columns, weighed
// down: (a x (256 - weight) + b x weight + 32768) / 65536, as
// WeighGreyRowPair works them out, in 16-bit lanes (PackSixteen's order).
// A sum s is below 2^24: s = q 2^15 + r with q below 2^9 (a 16-bit lane)
// and r below 2^15, so (s + 2^15) / 2^16 = ((q + 1) 2^15 + r) / 2^16 is
// (q + 1) / 2, the average of q with zero.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i GreyRowPairHalves(const uint32_t* above,
                                                                           const uint32_t* below, __m256i wa,
                                                                           __m256i wb)
{
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(above));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(below));
    return _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(a, wa), _mm256_mullo_epi32(b, wb)), 15);
}

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i GreyRowPairSixteen(const uint32_t* above,
                                                                            const uint32_t* below, __m256i wa,
                                                                            __m256i wb)
{
    return _mm256_avg_epu16(PackSixteen(GreyRowPairHalves(above, below, wa, wb),
                                        GreyRowPairHalves(above + 8, below + 8, wa, wb)),
                            _mm256_setzero_si256());
}

// Sixteen pixels' bytes (48 at dst) into pixels, for a step to work over
// them; then back (SixteenBack), of them only pixels from..to: the others
// get the bytes they had. Both read and write all 48 bytes at dst, which
// must lie in the row (a row is one drawing thread's).
[[gnu::target("avx2"), gnu::always_inline]] inline void SixteenCopied(const uint8_t* dst, uint8_t* pixels)
{
    _mm256_store_si256(reinterpret_cast<__m256i*>(pixels), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst)));
    _mm_store_si128(reinterpret_cast<__m128i*>(pixels + 32), _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + 32)));
}

[[gnu::target("avx2"), gnu::always_inline]] inline void SixteenBack(const uint8_t* pixels, uint8_t* dst, int from,
                                                                    int to)
{
    // Byte i comes from pixels where 3 from <= i < 3 to (all below 49).
    const __m256i firstAt = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                                             21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
    const __m128i thirdAt = _mm_setr_epi8(32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47);
    const auto lo = static_cast<char>(3 * from - 1), hi = static_cast<char>(3 * to);
    __m256i* p = reinterpret_cast<__m256i*>(dst);
    __m128i* q = reinterpret_cast<__m128i*>(dst + 32);
    const __m256i first = _mm256_and_si256(_mm256_cmpgt_epi8(firstAt, _mm256_set1_epi8(lo)),
                                           _mm256_cmpgt_epi8(_mm256_set1_epi8(hi), firstAt));
    const __m128i third =
        _mm_and_si128(_mm_cmpgt_epi8(thirdAt, _mm_set1_epi8(lo)), _mm_cmpgt_epi8(_mm_set1_epi8(hi), thirdAt));
    _mm256_storeu_si256(p, _mm256_blendv_epi8(_mm256_loadu_si256(p),
                                              _mm256_load_si256(reinterpret_cast<const __m256i*>(pixels)), first));
    _mm_storeu_si128(q, _mm_blendv_epi8(_mm_loadu_si128(q), _mm_load_si128(reinterpret_cast<const __m128i*>(pixels + 32)),
                                        third));
}

// Up to three grey maps magnified down the frame, on one row of pixels:
// each map's two rows weighed along the columns (indexed by x), the weight
// down between them, and the blocks of sixteen pixels where either is not
// zero (any: where some map's is).
struct MagnifiedRows
{
    const uint32_t* above[3];
    const uint32_t* below[3];
    int weight[3];
    uint64_t live[3], any;
};

// Pixels x0..x1 of a row of pixels from maps magnified down the frame (see
// GreyChainRows), sixteen a step, in a chain of shape S: each block's
// samples weighed down in place; blocks where every map's rows are black
// change nothing where the chain adds.
template <GreyChain::Shape S>
[[gnu::target("avx2")]] void MagnifiedBlocks(const GreyChain& chain, const MagnifiedRows& rows, uint8_t* row,
                                             int x0, int x1)
{
    const int count = S.maps ? S.maps : chain.maps;
    const bool skipZero = chain.SkipsZero<S>();
    __m256i wa[3], wb[3];
    for (int m = 0; m < count; ++m)
        wa[m] = _mm256_set1_epi32(256 - rows.weight[m]), wb[m] = _mm256_set1_epi32(rows.weight[m]);
    for (int bx = x0 & ~15; bx < x1; bx += 16)
    {
        const int block = bx >> 4;
        if (skipZero && !((rows.any >> block) & 1))
            continue;
        __m256i t[GX_MAX_TEXMAP];
        __m256i some = _mm256_setzero_si256();
        for (int m = 0; m < count; ++m)
        {
            t[m] = _mm256_setzero_si256();
            if (!((rows.live[m] >> block) & 1))
                continue;
            // WeighGreyRowPair's samples, sixteen in 16-bit lanes.
            t[m] = GreyRowPairSixteen(rows.above[m] + bx, rows.below[m] + bx, wa[m], wb[m]);
            some = _mm256_or_si256(some, t[m]);
        }
        if (skipZero && _mm256_testz_si256(some, some))
            continue;
        const int from = Max(bx, x0), to = Min(bx + 16, x1);
        if (from == bx && to == bx + 16)
        {
            chain.Combine<S>(t, row + 3 * bx);
            continue;
        }
        // A block the span's ends cut: over a copy of its pixels.
        alignas(32) uint8_t pixels[48];
        SixteenCopied(row + 3 * bx, pixels);
        chain.Combine<S>(t, pixels);
        SixteenBack(pixels, row + 3 * bx, from - bx, to - bx);
    }
}

// Pixels x0..x1 of a row of pixels from each map's row of samples (indexed
// by x), sixteen a step, in a chain of shape S; the last pixels over a copy
// of theirs, the samples past x1 going into lanes nobody keeps.
template <GreyChain::Shape S>
[[gnu::target("avx2")]] void SampleRowsSteps(const GreyChain& chain, const Texel* const* rows, uint8_t* row, int x0,
                                             int x1)
{
    int x = x0;
    for (; x + 16 <= x1; x += 16)
        chain.StepRows<S>(rows, x, row + 3 * x);
    if (x < x1 && x + 16 <= W)
    {
        alignas(32) uint8_t pixels[48];
        SixteenCopied(row + 3 * x, pixels);
        chain.StepRows<S>(rows, x, pixels);
        SixteenBack(pixels, row + 3 * x, 0, x1 - x);
    }
    else if (x < x1)
    {
        // At the row's end: only the span's own bytes are read.
        const size_t bytes = static_cast<size_t>(x1 - x) * 3;
        uint8_t pixels[48] = {};
        std::memcpy(pixels, row + 3 * x, bytes);
        chain.StepRows<S>(rows, x, pixels);
        std::memcpy(row + 3 * x, pixels, bytes);
    }
}

// The third byte of each of two sets of sixteen 32-bit values (pick 2) or
// their first (pick 0), thirty-two in 16-bit lanes in order: one pick of
// bytes across both, the lanes' high bytes zero.
template <int Pick>
[[gnu::target("avx512f,avx512bw,avx512vbmi"), gnu::always_inline]] inline __m512i ByteOfThirtyTwo(__m512i first,
                                                                                                  __m512i second)
{
    alignas(64) static constexpr auto picks = []
    {
        std::array<uint8_t, 64> p{};
        for (int i = 0; i < 32; ++i)
            p[2 * i] = static_cast<uint8_t>(4 * i + Pick);
        return p;
    }();
    return _mm512_maskz_permutex2var_epi8(0x5555555555555555ull, first, _mm512_load_si512(picks.data()), second);
}

// GreyRowPairEight's sums before the shift (the sample their third byte),
// sixteen a step in 64-byte lanes.
[[gnu::target("avx512f"), gnu::always_inline]] inline __m512i GreyRowPairSums(const uint32_t* above,
                                                                             const uint32_t* below, __m512i wa,
                                                                             __m512i wb, __m512i half)
{
    const __m512i a = _mm512_loadu_si512(above), b = _mm512_loadu_si512(below);
    return _mm512_add_epi32(_mm512_add_epi32(_mm512_mullo_epi32(a, wa), _mm512_mullo_epi32(b, wb)), half);
}

// MagnifiedBlocks thirty-two pixels a step in 64-byte lanes: the blocks'
// samples weighed down sixteen a step, the span's ends masked (see
// CombineWide). The values past the ends, wherever they come from, go into
// bytes nobody keeps. The chain's blend is not ChainBlend::Sixteen. Built for
// AVX-512 with VBMI; the caller asks the processor.
template <GreyChain::Shape S>
[[gnu::target("avx512f,avx512bw,avx512vl,avx512vbmi")]] void MagnifiedBlocksWide(const GreyChain& chain,
                                                                                const MagnifiedRows& rows,
                                                                                uint8_t* row, int x0, int x1)
{
    static_assert(W % 32 == 0, "the frame's columns make whole steps of thirty-two");
    const int count = S.maps ? S.maps : chain.maps;
    const bool skipZero = chain.SkipsZero<S>();
    __m512i wa[3], wb[3];
    for (int m = 0; m < count; ++m)
        wa[m] = _mm512_set1_epi32(256 - rows.weight[m]), wb[m] = _mm512_set1_epi32(rows.weight[m]);
    const __m512i half = _mm512_set1_epi32(32768);
    for (int bx = x0 & ~31; bx < x1; bx += 32)
    {
        // The step's two blocks of sixteen.
        const uint64_t blocks = uint64_t{3} << (bx >> 4);
        if (skipZero && !(rows.any & blocks))
            continue;
        __m512i t[GX_MAX_TEXMAP];
        __m512i some = _mm512_setzero_si512();
        for (int m = 0; m < count; ++m)
        {
            t[m] = _mm512_setzero_si512();
            if (!(rows.live[m] & blocks))
                continue;
            // Each sum below 2^24: its third byte is the sample.
            t[m] = ByteOfThirtyTwo<2>(
                GreyRowPairSums(rows.above[m] + bx, rows.below[m] + bx, wa[m], wb[m], half),
                GreyRowPairSums(rows.above[m] + bx + 16, rows.below[m] + bx + 16, wa[m], wb[m], half));
            some = _mm512_or_si512(some, t[m]);
        }
        if (skipZero && !_mm512_test_epi16_mask(some, some))
            continue;
        CombineWide<S>(chain, t, row + 3 * bx, WideBytesOf(Max(bx, x0) - bx, Min(bx + 32, x1) - bx));
    }
}

// SampleRowsSteps thirty-two pixels a step in 64-byte lanes, the last step's
// samples past x1 not read and its pixels masked (see CombineWide). The
// chain's blend is not ChainBlend::Sixteen. Built for AVX-512 with VBMI; the
// caller asks the processor.
template <GreyChain::Shape S>
[[gnu::target("avx512f,avx512bw,avx512vl,avx512vbmi")]] void SampleRowsStepsWide(const GreyChain& chain,
                                                                                const Texel* const* rows,
                                                                                uint8_t* row, int x0, int x1)
{
    const int count = S.maps ? S.maps : chain.maps;
    for (int x = x0; x < x1; x += 32)
    {
        const int n = Min(32, x1 - x);
        const uint32_t lanes = n == 32 ? ~0u : (1u << n) - 1;
        const auto lo = static_cast<__mmask16>(lanes), hi = static_cast<__mmask16>(lanes >> 16);
        __m512i t[GX_MAX_TEXMAP];
        __m512i any = _mm512_setzero_si512();
        for (int m = 0; m < count; ++m)
        {
            // As GreySixteen: each sample's byte.
            t[m] = ByteOfThirtyTwo<0>(_mm512_maskz_loadu_epi32(lo, rows[m] + x),
                                      _mm512_maskz_loadu_epi32(hi, rows[m] + x + 16));
            any = _mm512_or_si512(any, t[m]);
        }
        const WideBytes bytes = WideBytesOf(0, n);
        uint8_t* dst = row + 3 * x;
        if (!_mm512_test_epi16_mask(any, any) && (chain.skipZero || chain.writesZero))
        {
            if (!chain.skipZero)
                ZeroWide(dst, bytes);
            continue;
        }
        CombineWide<S>(chain, t, dst, bytes);
    }
}

// What a triangle's spans of a chain of grey maps share (see GreyChainRows):
// each map's pool of footprints and its columns' footprints there (maps
// through coordinates alike, taps of one map, share the first such map's
// pool, and with it their samples), its rows seen black, whether all are
// magnified down the frame, and for each map the maps that read its texels
// through other columns, some pixels on (a blur's taps side by side), with
// how far. Kept per thread for the maps made alike (SpanMap::made).
struct GreyChainPlan
{
    uint64_t made = 0;
    int count = 0;
    // Whether every map suits the chain's rows (an intensity map read
    // bilinearly, t the same along the row and s down each column, no wider
    // than the frame); nothing else is worked out where not.
    bool fits = false;
    bool magnified = false;
    // An earlier map reading the same texels through the same t but for
    // its row's term, or -1: where that term is the same too (taps of one
    // map side by side), the rows it reads and their black are that map's.
    int rowsAs[GX_MAX_TEXMAP];
    const ColumnFootprints* columns[GX_MAX_TEXMAP];
    uint8_t* seen[GX_MAX_TEXMAP];
    int shifts[GX_MAX_TEXMAP];
    int from[GX_MAX_TEXMAP][GX_MAX_TEXMAP];
    const ShiftedColumns* shifted[GX_MAX_TEXMAP][GX_MAX_TEXMAP];
};

const GreyChainPlan& GreyChainPlanOf(uint64_t draw, const SpanMap* maps, int count)
{
    thread_local GreyChainPlan plan;
    if (plan.made == maps[0].made && maps[0].made != 0 && plan.count == count)
        return plan;
    plan.made = maps[0].made, plan.count = count;
    plan.fits = true;
    for (int m = 0; m < count; ++m)
        plan.fits = plan.fits && maps[m].grey && maps[m].linear && maps[m].t.a == 0 && maps[m].uDownColumns &&
                    maps[m].w <= W;
    if (!plan.fits)
        return plan;
    for (int m = 0; m < count; ++m)
    {
        plan.rowsAs[m] = -1;
        for (int k = 0; k < m && plan.rowsAs[m] < 0; ++k)
            if (maps[k].texels == maps[m].texels && maps[k].w == maps[m].w && maps[k].h == maps[m].h &&
                maps[k].wrapT == maps[m].wrapT && maps[k].invQ == maps[m].invQ && maps[k].t.c == maps[m].t.c)
                plan.rowsAs[m] = k;
    }
    thread_local ColumnSets pools[kTevCacheMaps];
    for (int m = 0; m < count; ++m)
    {
        int first = m;
        for (int k = 0; k < m && first == m; ++k)
            if (maps[k].s.a == maps[m].s.a && maps[k].s.c == maps[m].s.c && maps[k].invQ == maps[m].invQ &&
                maps[k].w == maps[m].w && maps[k].wrapS == maps[m].wrapS)
                first = k;
        plan.columns[m] = ColumnsOf(pools[first], maps[m]);
        plan.seen[m] = GreyRowsSeenOf(draw, maps[m]);
    }
    plan.magnified = count <= 3;
    for (int m = 0; m < count; ++m)
        plan.magnified = plan.magnified && maps[m].magnifiedDown;
    for (int m = 0; m < count; ++m)
    {
        plan.shifts[m] = 0;
        for (int k = 0; k < count && !maps[m].magnifiedDown; ++k)
        {
            if (k == m || maps[k].magnifiedDown || maps[k].texels != maps[m].texels ||
                plan.columns[k] == plan.columns[m])
                continue;
            plan.from[m][plan.shifts[m]] = k;
            plan.shifted[m][plan.shifts[m]++] = &ShiftedColumnsOf(*plan.columns[k], *plan.columns[m]);
        }
    }
    return plan;
}

// Row y's span of a chain of grey maps (Setup::chain, every map an intensity
// map read bilinearly, t the same along the row and s down each column, no
// depths, every pixel passing): each map's samples along the row from the
// kept rows (GreySampleRowOf), then the chain sixteen pixels a step
// (GreyChain), the draw's steps worked out once. Whole spans whose maps'
// rows are black throughout change nothing where the chain adds or
// subtracts, and turn black where it replaces. False (nothing drawn) when
// the span is no such one.
[[gnu::target("avx2")]] bool GreyChainRows(const Setup& setup, const TriShade& tri, const SpanMap* maps, int count,
                                           int y, int x0, int x1)
{
    const GXState& s = *setup.s;
    if (!setup.chain || !setup.sumPasses || s.zCompare || !s.colorUpdate || count < 1 || count > kTevCacheMaps ||
        x1 <= x0 || !EightColumnSteps() || !g_wideSpans.load(std::memory_order_relaxed) ||
        !g_wideSpanLoops.load(std::memory_order_relaxed))
        return false;
    const GreyChainPlan& plan = GreyChainPlanOf(setup.drawId, maps, count);
    if (!plan.fits)
        return false;
    // The draw's steps: its stages, blend and maps are the same for all its
    // spans.
    struct Kept
    {
        uint64_t draw = 0;
        int maps = 0;
        bool made = false;
        GreyChain chain;
        // Whether it is of the levels' shape or the blurs' (GreyChain::Is),
        // and takes steps of thirty-two pixels.
        bool levels = false, blur = false, wide = false;
    };
    thread_local Kept kept;
    if (kept.draw != setup.drawId || kept.maps != count)
    {
        kept.draw = setup.drawId, kept.maps = count, kept.made = kept.chain.Make(setup, tri.blend, count);
        kept.levels = kept.made && kept.chain.Is(GreyChain::kLevelsAdded);
        kept.blur = kept.made && kept.chain.Is(GreyChain::kBlur);
        kept.wide = kept.made && kept.chain.kind != ChainBlend::Sixteen && WidestLanes();
        if (kept.wide)
            kept.chain.MakeWide();
    }
    if (!kept.made)
        return false;
    const GreyChain& chain = kept.chain;
    const bool magnified = plan.magnified;
    const bool wide = kept.wide;
    Footprint fy[GX_MAX_TEXMAP];
    bool blackA[GX_MAX_TEXMAP], blackB[GX_MAX_TEXMAP];
    bool black = chain.skipZero || chain.writesZero;
    for (int m = 0; m < count; ++m)
    {
        const int as = plan.rowsAs[m];
        if (as >= 0 && maps[as].t.by == maps[m].t.by)
        {
            fy[m] = fy[as], blackA[m] = blackA[as], blackB[m] = blackB[as];
            continue;
        }
        fy[m] = LinearFootprint(static_cast<float>(maps[m].t.At(x0 + 0.5) * maps[m].invQ), maps[m].h, maps[m].wrapT);
        // Black rows matter only where the chain adds or subtracts, or
        // writes black over them (a blur).
        blackA[m] = blackB[m] = false;
        if (chain.skipZero || chain.writesZero)
        {
            uint8_t* seen = plan.seen[m];
            blackA[m] = GreyRowBlack(seen, maps[m], fy[m].a);
            blackB[m] = fy[m].b == fy[m].a ? blackA[m] : GreyRowBlack(seen, maps[m], fy[m].b);
        }
        black = black && blackA[m] && blackB[m];
    }
    if (black && chain.writesZero)
        std::memset(g_color[y][0] + 3 * x0, 0, static_cast<size_t>(x1 - x0) * 3);
    else if (!black && magnified)
    {
        // Maps magnified down the frame (a bloom's levels added): each
        // sixteen pixels' samples from the maps' rows weighed along the
        // columns, weighed down in place. A black row of the map weighs to
        // black: not weighed, its blocks not live.
        MagnifiedRows pairs;
        pairs.any = 0;
        thread_local uint32_t blackRow[W] = {};
        for (int m = 0; m < count; ++m)
        {
            const ColumnFootprints& set = *plan.columns[m];
            uint64_t a = 0, b = 0;
            pairs.above[m] = pairs.below[m] = blackRow;
            if (!blackA[m])
                pairs.above[m] = GreyColumnRowOf(setup.drawId, maps[m].texels, maps[m].w, set, fy[m].a, x0, x1, &a);
            if (!blackB[m])
                pairs.below[m] = GreyColumnRowOf(setup.drawId, maps[m].texels, maps[m].w, set, fy[m].b, x0, x1, &b);
            pairs.live[m] = a | b, pairs.any |= pairs.live[m];
            pairs.weight[m] = fy[m].weight;
        }
        uint8_t* row = g_color[y][0];
        if (kept.levels && wide)
            MagnifiedBlocksWide<GreyChain::kLevelsAdded>(chain, pairs, row, x0, x1);
        else if (wide)
            MagnifiedBlocksWide<GreyChain::Shape{}>(chain, pairs, row, x0, x1);
        else if (kept.levels)
            MagnifiedBlocks<GreyChain::kLevelsAdded>(chain, pairs, row, x0, x1);
        else
            MagnifiedBlocks<GreyChain::Shape{}>(chain, pairs, row, x0, x1);
    }
    else if (!black)
    {
        // A map magnified down the frame reads each row of samples once:
        // those are worked out in place.
        thread_local Texel once[kTevCacheMaps][W + 16];
        const Texel* rows[GX_MAX_TEXMAP];
        const ColumnFootprints* const* columns = plan.columns;
        // A map reading the rows another reads, through that one's columns
        // some pixels on over the whole span (a blur's taps side by side),
        // takes that one's samples, shifted: source and how far, or -1; and
        // how far on each source's samples are wanted.
        int source[GX_MAX_TEXMAP], by[GX_MAX_TEXMAP], reach[GX_MAX_TEXMAP];
        for (int m = 0; m < count; ++m)
        {
            source[m] = -1, by[m] = 0, reach[m] = x1;
            for (int j = 0; j < plan.shifts[m] && source[m] < 0; ++j)
            {
                const int k = plan.from[m][j];
                const ShiftedColumns& shift = *plan.shifted[m][j];
                if (fy[k].a == fy[m].a && fy[k].b == fy[m].b && fy[k].weight == fy[m].weight &&
                    shift.run[x0] >= x1 - x0)
                    source[m] = k, by[m] = shift.by;
            }
        }
        // Sources are not themselves shifted: such chains work their own.
        for (int m = 0; m < count; ++m)
            if (source[m] >= 0 && source[source[m]] >= 0)
                source[m] = -1;
        for (int m = 0; m < count; ++m)
            if (source[m] >= 0)
                reach[source[m]] = Max(reach[source[m]], x1 + by[m]);
        for (int m = 0; m < count; ++m)
        {
            if (source[m] >= 0)
                continue;
            if (maps[m].magnifiedDown)
                WeighGreySamples(setup.drawId, maps[m], *columns[m], fy[m], x0, x1, once[m]), rows[m] = once[m];
            else
                rows[m] = GreySampleRowOf(setup.drawId, maps[m], *columns[m], fy[m], x0, reach[m]);
        }
        for (int m = 0; m < count; ++m)
            if (source[m] >= 0)
                rows[m] = rows[source[m]] + by[m];
        uint8_t* row = g_color[y][0];
        if (kept.blur && wide)
            SampleRowsStepsWide<GreyChain::kBlur>(chain, rows, row, x0, x1);
        else if (wide)
            SampleRowsStepsWide<GreyChain::Shape{}>(chain, rows, row, x0, x1);
        else if (kept.blur)
            SampleRowsSteps<GreyChain::kBlur>(chain, rows, row, x0, x1);
        else
            SampleRowsSteps<GreyChain::Shape{}>(chain, rows, row, x0, x1);
    }
    return true;
}

// Everything a single grey map's outputs (GreyOutputs) are made of: the
// stages as Tev reads them, which stage reads the map, the registers and
// swap tables, the alpha compare and the blend.
struct GreyOutputsKey
{
    int values[4 + GX_MAX_TEVSTAGE * 27 + 16 + 16 + 5 + 8];
    bool operator==(const GreyOutputsKey& other) const
    {
        return std::memcmp(values, other.values, sizeof values) == 0;
    }
};

GreyOutputsKey GreyOutputsKeyOf(const Setup& setup, const BlendState& blend, int mapStage)
{
    const GXState& s = *setup.s;
    GreyOutputsKey key;
    std::fill_n(key.values, std::size(key.values), 0);
    int n = 0;
    key.values[n++] = setup.stages;
    key.values[n++] = mapStage;
    for (int i = 0; i < setup.stages; ++i)
    {
        const GXTevStageState& st = s.tev[i];
        key.values[n++] = st.map < GX_MAX_TEXMAP;
        key.values[n++] = st.texSwap & 3, key.values[n++] = st.rasSwap & 3;
        key.values[n++] = setup.rasChannel[i], key.values[n++] = setup.bump[i];
        for (int j = 0; j < 4; ++j)
            key.values[n++] = setup.colorIn[i][j].slot | setup.colorIn[i][j].alpha << 8,
            key.values[n++] = setup.alphaIn[i][j];
        for (uint8_t v : {st.colorOp, st.colorBias, st.colorScale, st.colorClamp, st.colorOut, st.alphaOp,
                          st.alphaBias, st.alphaScale, st.alphaClamp, st.alphaOut})
            key.values[n++] = v;
        for (int k = 0; k < 4; ++k)
            key.values[n++] = setup.konst[i][k];
    }
    n = 4 + GX_MAX_TEVSTAGE * 27;
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
            key.values[n++] = setup.registers[r][k];
    for (int t = 0; t < 4; ++t)
        for (int k = 0; k < 4; ++k)
            key.values[n++] = s.swapTables[t][k];
    for (int v : {int{s.alphaComp0}, int{s.alphaRef0}, int{s.alphaComp1}, int{s.alphaRef1}, int{s.alphaOp}})
        key.values[n++] = v;
    for (uint32_t v : {uint32_t{blend.mode}, uint32_t{blend.logicOp}, blend.source.base, blend.source.other,
                       blend.source.alpha, blend.destination.base, blend.destination.other, blend.destination.alpha})
        key.values[n++] = static_cast<int>(v);
    return key;
}

// The draw's outputs of a single grey map read by stage mapStage, its span
// of n pixels shaded: kept per thread by everything they are made of
// (GreyOutputsKey), so that a draw whose stages were drawn before (a bright
// pass frame after frame) takes them from its first span; worked out anew
// once a draw has shaded enough pixels to pay for them. Null until then.
const GreyOutputs* GreyOutputsOf(const Setup& setup, const TriShade& tri, int mapStage, uint32_t n)
{
    struct Kept
    {
        bool used = false;
        GreyOutputsKey key;
        GreyOutputs outputs;
    };
    constexpr unsigned kKept = 4;
    thread_local Kept kept[kKept];
    thread_local unsigned next = 0;
    // The draw being shaded: its key, and its outputs' slot once found or
    // made.
    thread_local struct
    {
        uint64_t draw = 0;
        uint64_t pixels = 0;
        GreyOutputsKey key;
        const GreyOutputs* outputs = nullptr;
    } current;
    if (current.draw != setup.drawId)
    {
        current.draw = setup.drawId, current.pixels = 0, current.outputs = nullptr;
        current.key = GreyOutputsKeyOf(setup, tri.blend, mapStage);
        for (const Kept& k : kept)
            if (k.used && k.key == current.key)
                current.outputs = &k.outputs;
    }
    if (current.outputs)
        return current.outputs;
    current.pixels += n;
    if (current.pixels < kGreyOutputsPixels)
        return nullptr;
    Kept& slot = kept[next++ % kKept];
    slot.used = true;
    slot.key = current.key;
    GreyOutputs& grey = slot.outputs;
    const RGBA none[2] = {};
    Texel one[GX_MAX_TEVSTAGE] = {};
    for (int g = 0; g < 256; ++g)
    {
        one[mapStage] = static_cast<Texel>(g) * 0x01010101u;
        grey.out[g] = Tev(setup, none, one);
        grey.passes[g] = AlphaPasses(*setup.s, grey.out[g].c[3]);
        grey.keeps[g] = KeepsDestination(tri.blend, grey.out[g]);
        // What a replacing blend writes, whatever was there.
        std::fill_n(grey.written[g], 3, uint8_t{0});
        Blend(tri.blend, grey.out[g], grey.written[g]);
    }
    grey.writesAll = true;
    for (int g = 0; g < 256; ++g)
    {
        grey.words[g] = Pack(grey.written[g][0], grey.written[g][1], grey.written[g][2], 0);
        grey.writesAll = grey.writesAll && grey.passes[g] && !grey.keeps[g];
    }
    return current.outputs = &grey;
}

// The maps a maps-only draw's triangle reads (MapsSpan): set up at the first
// of its spans whose maps are all decoded, but for each row's planes and
// what each span works out from them.
struct TriangleMaps
{
    TriangleMaps() {}
    // Below zero: not set up yet.
    int count = -1;
    // Each map's s and t planes' row terms.
    double sB[GX_MAX_TEVSTAGE], tB[GX_MAX_TEVSTAGE];
    // Not cleared: a triangle's maps are few.
    union
    {
        SpanMap at[GX_MAX_TEVSTAGE];
    };
};

// Row y's span of a maps-only draw (Setup::mapsOnly) whose coordinates are
// affine across the triangle: what the general path gives, each map's
// decoded texels filtered in place. False (nothing drawn) when a map is not
// decoded or a coordinate is projective: the general path draws the span.
// Kept out of ShadeSpans, whose other span paths (the vignette's short ones)
// are inlined there.
[[gnu::noinline]] bool MapsSpan(const Setup& setup, const TriShade& tri, TriangleMaps& triangle, int y, int x0,
                                int x1, uint32_t& passedTopOut, uint32_t& reachedOut)
{
    const GXState& s = *setup.s;
    const TriPlanes& p = tri.planes;
    const double py = y + 0.5;
    SpanMap* const maps = triangle.at;
    const uint32_t n = static_cast<uint32_t>(x1 - x0);
    if (triangle.count < 0)
    {
        // Only the maps the stages read are set up. Until every one is
        // decoded each span asks again (counting its fetches); then they
        // stay decoded for the triangle's other spans.
        int count = 0;
        for (int i = 0; i < setup.stages; ++i)
        {
            const GXTevStageState& st = s.tev[i];
            if (st.map >= GX_MAX_TEXMAP)
                continue;
            if (!tri.invQFixed[i])
                return false;
            const TexUnit& unit = setup.tex[st.map];
            const bool linear = unit.magFilter != GX_NEAR;
            const GXColor* texels = DecodedTexelsOf(unit, 0, n * (linear ? 4 : 1));
            if (!texels)
                return false;
            const int coord = st.coord < 8 ? st.coord : 0;
            SpanMap& map = *new (&maps[count++]) SpanMap();
            map.texels = texels;
            map.w = static_cast<int>(unit.levels[0].width);
            map.h = static_cast<int>(unit.levels[0].height);
            map.wrapS = unit.wrapS, map.wrapT = unit.wrapT;
            map.linear = linear;
            map.stage = i;
            map.s = RowPlane(p.attr[A_TEX + 3 * coord], 0);
            map.t = RowPlane(p.attr[A_TEX + 3 * coord + 1], 0);
            triangle.sB[count - 1] = p.attr[A_TEX + 3 * coord].b;
            triangle.tB[count - 1] = p.attr[A_TEX + 3 * coord + 1].b;
            map.uDownColumns = p.attr[A_TEX + 3 * coord].b == 0;
            map.grey = unit.levels[0].format == GX_TF_I8 || unit.levels[0].format == GX_TF_I4;
            map.invQ = tri.invQ[i];
            map.magnifiedDown = std::fabs(p.attr[A_TEX + 3 * coord + 1].b * map.invQ * map.h) <= 0.5;
        }
        triangle.count = count;
        // The grey chain's plan (GreyChainPlanOf) holds for these maps' spans.
        thread_local uint64_t made = 0;
        ++made;
        for (int m = 0; m < count; ++m)
            maps[m].made = made;
    }
    const int count = triangle.count;
    for (int m = 0; m < count; ++m)
    {
        // This row's planes; what the span works out below starts afresh.
        SpanMap& map = maps[m];
        map.s.by = triangle.sB[m] * py, map.t.by = triangle.tB[m] * py;
        map.rows = nullptr, map.first = 0, map.rowCount = 0;
        map.columns = nullptr, map.columnSet = nullptr;
        map.pairOfRows = false;
    }
    // One grey map read: the stages' output is a function of the texel's
    // one byte (a bright pass).
    const GreyOutputs* greyOutputs =
        count == 1 && maps[0].grey && !setup.chain ? GreyOutputsOf(setup, tri, maps[0].stage, n) : nullptr;
    // u the same down every column (s has no y term): the row's footprints
    // are every row's.
    thread_local ColumnSets columnSets[kTevCacheMaps];
#ifdef GX_EIGHT_COLUMN_STEPS
    if ((greyOutputs && GreyBytesSpan(setup, tri, maps[0], *greyOutputs, columnSets[0], y, x0, x1)) ||
        GreyChainRows(setup, tri, maps, count, y, x0, x1))
    {
        passedTopOut += n, reachedOut += n;
        return true;
    }
#endif
    // Maps whose t does not change along the row: the two rows it reads,
    // weighed once over the columns the span reaches (u runs one way along
    // the row, so its ends bound them; the whole row where it wraps). Maps
    // that read the same two rows alike (taps of one map side by side)
    // share them.
    thread_local std::vector<uint64_t, HostAllocator<uint64_t>> rowBuffer;
    // Each map's weighed columns are followed by spare ones (zero) that the
    // steps of eight may load past the last column a span reads, and never
    // pick.
    constexpr int kSpareColumns = 16;
    int firsts[GX_MAX_TEVSTAGE] = {}, lasts[GX_MAX_TEVSTAGE] = {}, owner[GX_MAX_TEVSTAGE] = {};
    Footprint rowsRead[GX_MAX_TEVSTAGE] = {};
    size_t rowsNeeded = 0;
    // A chain of grey maps every texel of whose two rows between the
    // columns at the span's ends is black, added or subtracted, changes no
    // pixel (see GreyChain): a bloom's dark parts, whole spans of them.
    bool black = false;
#ifdef GX_EIGHT_COLUMN_STEPS
    {
        ChainBlend kind;
        uint32_t fs, fd;
        black = setup.chain && !s.zCompare && setup.sumPasses && s.colorUpdate && count >= 1 &&
                count <= static_cast<int>(GX_MAX_TEXMAP) && EightColumnSteps() &&
                g_wideSpans.load(std::memory_order_relaxed) && g_wideSpanLoops.load(std::memory_order_relaxed) &&
                ChainBlendOf(setup, tri.blend, kind, fs, fd) &&
                (kind == ChainBlend::Add || kind == ChainBlend::Subtract);
    }
#endif
    for (int m = 0; m < count; ++m)
    {
        SpanMap& map = maps[m];
        owner[m] = -1;
        if (!map.linear || map.t.a != 0)
        {
            black = false;
            continue;
        }
        float g;
        const float uLeft = static_cast<float>(map.s.At(x0 + 0.5) * map.invQ);
        const float uRight = static_cast<float>(map.s.At(x1 - 0.5) * map.invQ);
        const int left = FootprintStart(uLeft, map.w, g);
        const int right = FootprintStart(uRight, map.w, g);
        const bool inside = left >= 0 && left + 1 < map.w && right >= 0 && right + 1 < map.w;
        // A clamped map read past an edge reads that edge's column there:
        // still the columns between the ends', cut to the map (a bloom
        // level's quad starts half a texel outside it). Not where an end is
        // not finite, which the sampler reads as 0.
        const bool clamped = map.wrapS != GX_REPEAT && map.wrapS != GX_MIRROR && std::isfinite(uLeft) &&
                             std::isfinite(uRight);
        const int first = inside ? Min(left, right) : clamped ? Clamp(Min(left, right), 0, map.w - 1) : 0;
        const int last = inside ? Max(left, right) + 1 : clamped ? Clamp(Max(left, right) + 1, 0, map.w - 1) : map.w - 1;
        rowsRead[m] = LinearFootprint(static_cast<float>(map.t.At(x0 + 0.5) * map.invQ), map.h, map.wrapT);
#ifdef GX_EIGHT_COLUMN_STEPS
        black = black && map.grey && GreyRowsBlack(map.texels, map.w, rowsRead[m], first, last);
#endif
#ifdef GX_EIGHT_COLUMN_STEPS
        // Sampled from its rows weighed along the columns (see
        // GreyColumnRow): no rows weighed down here.
        map.pairOfRows = map.grey && map.magnifiedDown && map.uDownColumns && m < kTevCacheMaps &&
                         EightColumnSteps() && g_wideSpans.load(std::memory_order_relaxed) &&
                         g_wideSpanLoops.load(std::memory_order_relaxed);
        if (map.pairOfRows)
            continue;
#endif
        owner[m] = m;
        for (int k = 0; k < m; ++k)
            if (owner[k] == k && maps[k].texels == map.texels && maps[k].grey == map.grey &&
                rowsRead[k].a == rowsRead[m].a && rowsRead[k].b == rowsRead[m].b &&
                rowsRead[k].weight == rowsRead[m].weight)
            {
                owner[m] = k;
                break;
            }
        const int o = owner[m];
        if (o == m)
            firsts[m] = first, lasts[m] = last;
        else
            firsts[o] = Min(firsts[o], first), lasts[o] = Max(lasts[o], last);
    }
    if (black)
    {
        // Every pixel passes, as the chain's steps count them.
        passedTopOut += n, reachedOut += n;
        return true;
    }
    bool pairs = false;
    for (int m = 0; m < count; ++m)
    {
        if (owner[m] == m)
            rowsNeeded += static_cast<size_t>(lasts[m] - firsts[m] + 1) + kSpareColumns;
        pairs = pairs || maps[m].pairOfRows;
    }
    if (rowsNeeded > 0 || pairs)
    {
        rowBuffer.resize(rowsNeeded);
        size_t at = 0;
        for (int m = 0; m < count; ++m)
        {
            SpanMap& map = maps[m];
            if (owner[m] != m)
                continue;
            const Footprint& fy = rowsRead[m];
            const GXColor* rowA = map.texels + static_cast<size_t>(fy.a) * static_cast<size_t>(map.w);
            const GXColor* rowB = map.texels + static_cast<size_t>(fy.b) * static_cast<size_t>(map.w);
            uint64_t* out = rowBuffer.data() + at;
            const int columns = lasts[m] - firsts[m] + 1;
            rowA += firsts[m], rowB += firsts[m];
            int x = 0;
#if defined(__SSE2__)
            if (g_wideSpanLoops.load(std::memory_order_relaxed))
            {
#ifdef GX_EIGHT_COLUMN_STEPS
                if (map.grey && EightColumnSteps())
                    x = WeighGreyRowsEight(rowA, rowB, fy.weight, columns, out);
#endif
                x += map.grey ? WeighGreyRowsFour(rowA + x, rowB + x, fy.weight, columns - x, out + x)
                              : WeighRowsTwo(rowA, rowB, fy.weight, columns, out);
            }
#endif
            if (map.grey)
                for (; x < columns; ++x)
                    out[x] = WeighGreyRows(rowA[x], rowB[x], fy.weight);
            else
                for (; x < columns; ++x)
                    out[x] = WeighRows(rowA[x], rowB[x], fy.weight);
            map.rows = out;
            map.first = firsts[m];
            map.rowCount = lasts[m] - firsts[m] + 1;
            std::fill_n(out + columns, kSpareColumns, uint64_t{0});
            at += static_cast<size_t>(columns) + kSpareColumns;
        }
        for (int m = 0; m < count; ++m)
        {
            SpanMap& map = maps[m];
            if (map.pairOfRows)
            {
                map.columnSet = ColumnsOf(columnSets[m], map);
                continue;
            }
            if (owner[m] < 0)
                continue;
            map.rows = maps[owner[m]].rows;
            map.first = maps[owner[m]].first;
            map.rowCount = maps[owner[m]].rowCount;
            if (m < kTevCacheMaps && map.uDownColumns)
            {
                map.columnSet = ColumnsOf(columnSets[m], map);
                map.columns = map.columnSet->at;
            }
        }
    }
    // Each map's texels along the span first, a loop a map: the pixels
    // then only compare and combine them.
    thread_local std::vector<Texel, HostAllocator<Texel>> sampled;
    sampled.resize(static_cast<size_t>(count) * n);
    for (int m = 0; m < count; ++m)
    {
        const SpanMap& map = maps[m];
        Texel* out = sampled.data() + static_cast<size_t>(m) * n;
#ifdef GX_EIGHT_COLUMN_STEPS
        // A grey map magnified down the frame: its two rows weighed along the
        // columns once for the rows of pixels that read them.
        if (map.pairOfRows)
        {
            const Footprint& fy = rowsRead[m];
            const uint32_t* above = GreyColumnRowOf(setup.drawId, map.texels, map.w, *map.columnSet, fy.a, x0, x1);
            const uint32_t* below = GreyColumnRowOf(setup.drawId, map.texels, map.w, *map.columnSet, fy.b, x0, x1);
            WeighGreyRowPair(above, below, fy.weight, x0, n, out);
            continue;
        }
#endif
        if (map.rows && map.columns)
        {
            const uint64_t* rows = map.rows;
            const Footprint* columns = map.columns + x0;
            const int first = map.first;
            if (map.grey)
            {
                uint32_t i = 0;
#ifdef GX_EIGHT_COLUMN_STEPS
                if (EightColumnSteps() && g_wideSpanLoops.load(std::memory_order_relaxed))
                    i = WeighGreyColumnsEight(rows, map.rowCount + kSpareColumns, first, *map.columnSet, x0, n, out);
#endif
                for (; i < n; ++i)
                    out[i] = WeighGreyColumns(rows[columns[i].a - first], rows[columns[i].b - first], columns[i].weight);
            }
            else
                for (uint32_t i = 0; i < n; ++i)
                    out[i] = WeighColumns(rows[columns[i].a - first], rows[columns[i].b - first], columns[i].weight);
            continue;
        }
        double px = x0 + 0.5;
        for (int x = x0; x < x1; ++x, px += 1.0)
        {
            const float u = static_cast<float>(map.s.At(px) * map.invQ);
            if (map.rows)
            {
                const Footprint fx = LinearFootprint(u, map.w, map.wrapS);
                const uint64_t ra = map.rows[fx.a - map.first], rb = map.rows[fx.b - map.first];
                out[x - x0] = map.grey ? WeighGreyColumns(ra, rb, fx.weight) : WeighColumns(ra, rb, fx.weight);
            }
            else
            {
                const float v = static_cast<float>(map.t.At(px) * map.invQ);
                out[x - x0] = Filter(DecodedTexelAt{map.texels, static_cast<size_t>(map.w)}, map.w, map.h, map.wrapS,
                                map.wrapT, u, v, map.linear);
            }
        }
    }
    bool allGrey = count > 0;
    for (int m = 0; m < count; ++m)
        allGrey = allGrey && maps[m].grey;
    thread_local TevCacheEntry cache[1 << kTevCacheBits];
    const bool cached = count <= kTevCacheMaps;
    uint32_t passedTop = 0, reached = 0;
    Texel tex[GX_MAX_TEVSTAGE] = {};
    int stages[GX_MAX_TEVSTAGE] = {};
    for (int m = 0; m < count; ++m)
        stages[m] = maps[m].stage;
    const bool zCompare = s.zCompare, zEarly = s.zCompareBeforeTexture, zUpdate = s.zUpdate;
    const uint8_t zFunction = s.zFunction;
    const bool colorUpdate = s.colorUpdate;
    const BlendState blend = tri.blend;
    const RGBA ras[2] = {};
    const RowPlane z(p.z, py);
    uint32_t* depthRow = g_depth[y];
    uint8_t* colorRow = g_color[y][0];
    uint32_t depths[W];
    if (zCompare)
        RowDepths(z, x0, x1, depths);
    // The texels the output was worked out for, in map order.
    Texel last[GX_MAX_TEVSTAGE] = {};
    bool known = false, passes = false, keeps = false;
    RGBA color{};
    const Texel* texels = sampled.data();
    int x = x0;
#if defined(__SSE2__)
    if (setup.chain && !zCompare)
    {
        // Every pixel passes, with one verdict; nothing is written when no
        // pixel can change.
        x = x1;
        if (setup.sumPasses && colorUpdate)
        {
            x = x0;
#ifdef GX_EIGHT_COLUMN_STEPS
            // Grey maps (a bloom's levels and taps): a channel a step, wider.
            if (allGrey && EightColumnSteps() && g_wideSpans.load(std::memory_order_relaxed) &&
                g_wideSpanLoops.load(std::memory_order_relaxed))
                x = GreyChainSpan(setup, blend, texels, n, count, colorRow, x0, x1);
#endif
            if (x == x0)
                x = ChainSpanWide(setup, blend, texels, n, colorRow, x0, x1);
        }
        passedTop += static_cast<uint32_t>(x - x0);
        reached += setup.sumPasses ? static_cast<uint32_t>(x - x0) : 0;
    }
#endif
    if (greyOutputs && !zCompare && blend.mode == GX_BM_NONE)
    {
        // Replacing, no depths: each pixel's bytes by its texel's byte, up to
        // a texel that is not grey (left to the loop below). A grey map's
        // texels all are: where every byte's output is written, each pixel
        // stores four bytes, the fourth the next pixel's to write.
        if (allGrey && colorUpdate && greyOutputs->writesAll && x < x1)
        {
            const uint32_t* words = greyOutputs->words;
            passedTop += static_cast<uint32_t>(x1 - x), reached += static_cast<uint32_t>(x1 - x);
            for (; x + 1 < x1; ++x)
                std::memcpy(colorRow + 3 * x, &words[texels[x - x0] & 0xFF], 4);
            std::memcpy(colorRow + 3 * x, &words[texels[x - x0] & 0xFF], 3);
            ++x;
        }
        for (; x < x1; ++x)
        {
            const Texel texel = texels[x - x0];
            const uint32_t g = texel & 0xFF;
            if (texel != g * 0x01010101u)
                break;
            ++passedTop;
            if (!greyOutputs->passes[g])
                continue;
            ++reached;
            if (colorUpdate && !greyOutputs->keeps[g])
                std::memcpy(colorRow + 3 * x, greyOutputs->written[g], 3);
        }
    }
    for (; x < x1; ++x)
    {
        uint32_t depth = 0;
        uint32_t& stored = depthRow[x];
        if (zCompare)
        {
            depth = depths[x - x0];
            if (zEarly && !DepthTest(depth, stored, zFunction, zUpdate))
                continue;
        }
        ++passedTop;
        // The stages are a function of the texels: a pixel reading what its
        // neighbour read takes the neighbour's output (and verdict).
        const size_t at = static_cast<size_t>(x - x0);
        bool same = known;
        for (int m = 0; m < count && same; ++m)
            same = texels[static_cast<size_t>(m) * n + at] == last[m];
        if (!same && greyOutputs && texels[at] == (texels[at] & 0xFF) * 0x01010101u)
        {
            last[0] = texels[at];
            const uint32_t g = texels[at] & 0xFF;
            color = greyOutputs->out[g];
            known = true;
            passes = greyOutputs->passes[g];
            keeps = greyOutputs->keeps[g];
        }
        else if (!same && setup.sums)
        {
            // Every stage reads a map: map m is stage m's.
            for (int m = 0; m < count; ++m)
                last[m] = texels[static_cast<size_t>(m) * n + at];
            color = SumOfMaps(setup, texels + at, n, count);
            known = true;
            passes = setup.sumPasses;
            keeps = KeepsDestination(blend, color);
        }
        else if (!same)
        {
            uint32_t hash = 0;
            for (int m = 0; m < count; ++m)
            {
                const Texel texel = texels[static_cast<size_t>(m) * n + at];
                last[m] = texel;
                tex[stages[m]] = texel;
                hash = (hash ^ texel) * 0x9E3779B1u;
            }
            TevCacheEntry* entry = nullptr;
            bool hit = false;
            if (cached)
            {
                entry = &cache[hash >> (32 - kTevCacheBits)];
                hit = entry->draw == setup.drawId;
                for (int m = 0; m < count && hit; ++m)
                    hit = entry->tex[m] == last[m];
            }
            if (hit)
                color = entry->out;
            else
            {
                color = Tev(setup, ras, tex);
                if (entry)
                {
                    entry->draw = setup.drawId;
                    for (int m = 0; m < count; ++m)
                        entry->tex[m] = last[m];
                    entry->out = color;
                }
            }
            known = true;
            passes = AlphaPasses(s, color.c[3]);
            keeps = KeepsDestination(blend, color);
        }
        if (!passes)
            continue;
        if (zCompare && !zEarly && !DepthTest(depth, stored, zFunction, zUpdate))
            continue;
        ++reached;
        if (colorUpdate && !keeps)
            Blend(blend, color, colorRow + 3 * x);
    }
    passedTopOut += passedTop, reachedOut += reached;
    return true;
}

// GXHostSetModulateSpans.
std::atomic<bool> g_modulateSpans{true};

// GXHostSetWideSpans.
std::atomic<bool> g_wideSpans{true};

// Blending that a span can do several pixels a step: factors that read
// the source alpha alone and whose sum for any alpha is at most 256, so
// that c x fs + d x fd + 127 stays within 16 bits (and Blend's clamp to 255
// is the pack's saturation).
bool BlendsInSixteenBits(const BlendState& blend)
{
    if (blend.mode != GX_BM_BLEND || !blend.alphaFactors)
        return false;
    // Each factor is linear in the alpha: the ends bound it.
    for (const uint32_t a : {0u, 255u})
    {
        const uint32_t fs = blend.source.Of(0, a), fd = blend.destination.Of(0, a);
        if (fs > 255 || fd > 255 || fs + fd > 256)
            return false;
    }
    return true;
}

#if defined(__SSE2__)
// x / 255 rounded down, for any 16-bit x.
[[gnu::always_inline]] inline __m128i Div255(__m128i x)
{
    return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(static_cast<int16_t>(0x8081))), 7);
}
#endif

// Blends a fixed colour over pixels x0.. of a row sixteen at a time, as
// Blend does byte for byte; returns where it stopped (x1 less fewer than
// sixteen pixels), x0 when the blend or the build allows no such steps.
int BlendFlatWide(const BlendState& blend, const RGBA& color, uint8_t* row, int x0, int x1)
{
#if defined(__SSE2__)
    if (!g_wideSpans.load(std::memory_order_relaxed) || !BlendsInSixteenBits(blend))
        return x0;
    const uint32_t a = static_cast<uint32_t>(color.c[3]);
    const uint32_t fs = blend.source.Of(0, a), fd = blend.destination.Of(0, a);
    // Each byte of sixteen pixels: d x fd plus its channel's c x fs + 127.
    alignas(16) uint16_t sums[48];
    for (int i = 0; i < 48; ++i)
        sums[i] = static_cast<uint16_t>(static_cast<uint32_t>(color.c[i % 3]) * fs + 127);
    __m128i add[6];
    for (int i = 0; i < 6; ++i)
        add[i] = _mm_load_si128(reinterpret_cast<const __m128i*>(sums + 8 * i));
    const __m128i factor = _mm_set1_epi16(static_cast<int16_t>(fd)), zero = _mm_setzero_si128();
    int x = x0;
    for (; x + 16 <= x1; x += 16)
    {
        uint8_t* p = row + 3 * x;
        for (int i = 0; i < 3; ++i)
        {
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
            const __m128i lo =
                Div255(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), factor), add[2 * i]));
            const __m128i hi =
                Div255(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), factor), add[2 * i + 1]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16 * i), _mm_packus_epi16(lo, hi));
        }
    }
    return x;
#else
    (void)blend, (void)color, (void)row, (void)x1;
    return x0;
#endif
}

// AlphaPasses at every alpha under the state's alpha compare, worked out
// again only when the compare changes (draw after draw mostly keeps it).
struct AlphaPassTable
{
    bool passes[256];
    bool allPass;
};
const AlphaPassTable& AlphaPassesOf(const GXState& s)
{
    thread_local AlphaPassTable table;
    // The five bytes of the compare; none yet: a key no state gives.
    thread_local uint64_t key = ~uint64_t{0};
    const uint64_t now = uint64_t{s.alphaComp0} | uint64_t{s.alphaRef0} << 8 | uint64_t{s.alphaComp1} << 16 |
                         uint64_t{s.alphaRef1} << 24 | uint64_t{s.alphaOp} << 32;
    if (now != key)
    {
        table.allPass = true;
        for (int a = 0; a < 256; ++a)
        {
            table.passes[a] = AlphaPasses(s, a);
            table.allPass = table.allPass && table.passes[a];
        }
        key = now;
    }
    return table;
}

// The draw's modulate stage (Setup::modulate), or none (on false).
ModulateStage ModulateStageOf(const Setup& setup)
{
    const GXState& s = *setup.s;
    const GXTevStageState& st = s.tev[0];
    ModulateStage stage;
    if (!g_modulateSpans.load(std::memory_order_relaxed) || setup.stages != 1 || setup.indirect ||
        s.fogType != GX_FOG_NONE || st.map >= GX_MAX_TEXMAP || setup.rasChannel[0] < 0 || setup.bump[0])
        return stage;
    const TexUnit& unit = setup.tex[st.map];
    if (!unit.valid || unit.lodMatters)
        return stage;
    // Zero plus the lerp from zero: a product in 0..255, which neither clamp
    // changes; out to the register the pixel takes.
    if (st.colorOp != GX_TEV_ADD || st.colorBias != GX_TB_ZERO || st.colorScale != GX_CS_SCALE_1 ||
        (st.colorOut & 3) != GX_TEVPREV || st.alphaOp != GX_TEV_ADD || st.alphaBias != GX_TB_ZERO ||
        st.alphaScale != GX_CS_SCALE_1 || (st.alphaOut & 3) != GX_TEVPREV)
        return stage;
    const TevInput* in = setup.colorIn[0];
    const uint8_t* alphaIn = setup.alphaIn[0];
    if (in[0].slot != SLOT_ZERO || in[3].slot != SLOT_ZERO || in[1].alpha || in[2].alpha ||
        alphaIn[0] != SLOT_ZERO || alphaIn[3] != SLOT_ZERO)
        return stage;
    const auto product = [](uint8_t b, uint8_t c) {
        return (b == SLOT_TEX && c == SLOT_RAS) || (b == SLOT_RAS && c == SLOT_TEX);
    };
    if (!product(in[1].slot, in[2].slot) || !product(alphaIn[1], alphaIn[2]))
        return stage;
    stage.texelFirst[0] = in[1].slot == SLOT_TEX;
    stage.texelFirst[1] = alphaIn[1] == SLOT_TEX;
    const uint8_t* texSwap = s.swapTables[st.texSwap & 3];
    const uint8_t* rasSwap = s.swapTables[st.rasSwap & 3];
    for (int k = 0; k < 4; ++k)
    {
        stage.texShift[k] = static_cast<uint8_t>(8 * (texSwap[k] & 3));
        stage.rasByte[k] = rasSwap[k] & 3;
    }
    const AlphaPassTable& passes = AlphaPassesOf(s);
    std::memcpy(stage.passes, passes.passes, sizeof stage.passes);
    stage.allPass = passes.allPass;
    stage.map = st.map;
    stage.coord = st.coord < 8 ? st.coord : 0;
    stage.channel = setup.rasChannel[0];
    stage.linear = unit.magFilter != GX_NEAR;
    stage.on = true;
    return stage;
}

// The map's texels at pixels x0..x1 (exclusive) of a row, as SampleLevel
// reads them.
template <bool Linear, class TexelAt>
void SampleAlongRow(const TexelAt& at, const TexUnit& unit, const RowPlane& ps, const RowPlane& pt,
                    const RowPlane& pq, bool qFixed, double fixedInvQ, int x0, int x1, Texel* out)
{
    const int w = static_cast<int>(unit.levels[0].width), h = static_cast<int>(unit.levels[0].height);
    const uint8_t wrapS = unit.wrapS, wrapT = unit.wrapT;
    double px = x0 + 0.5;
    for (int x = x0; x < x1; ++x, px += 1.0)
    {
        double inv = fixedInvQ;
        if (!qFixed)
        {
            const double q = pq.At(px);
            inv = q != 0 ? 1.0 / q : 0.0;
        }
        const float u = static_cast<float>(ps.At(px) * inv);
        const float v = static_cast<float>(pt.At(px) * inv);
        out[x - x0] = Filter(at, w, h, wrapS, wrapT, u, v, Linear);
    }
}

#if defined(__SSE2__)
// Four texels of one bilinear sample (t0 t1 over t2 t3) weighed as
// BilinearWeighed does: the same sum of products, columns then rows, with
// the row sums offset by 32768 to multiply as signed.
[[gnu::always_inline]] inline Texel BilinearFour(__m128i texels, int wu, int wv)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i top = _mm_unpacklo_epi8(texels, zero), bottom = _mm_unpackhi_epi8(texels, zero);
    const __m128i byU =
        _mm_set1_epi32(static_cast<int>(static_cast<uint32_t>(256 - wu) | static_cast<uint32_t>(wu) << 16));
    const __m128i byV =
        _mm_set1_epi32(static_cast<int>(static_cast<uint32_t>(256 - wv) | static_cast<uint32_t>(wv) << 16));
    const __m128i rowTop = _mm_madd_epi16(_mm_unpacklo_epi16(top, _mm_srli_si128(top, 8)), byU);
    const __m128i rowBottom = _mm_madd_epi16(_mm_unpacklo_epi16(bottom, _mm_srli_si128(bottom, 8)), byU);
    const __m128i offset = _mm_set1_epi32(32768);
    const __m128i rows = _mm_packs_epi32(_mm_sub_epi32(rowTop, offset), _mm_sub_epi32(rowBottom, offset));
    const __m128i sum = _mm_madd_epi16(_mm_unpacklo_epi16(rows, _mm_srli_si128(rows, 8)), byV);
    const __m128i channels = _mm_srli_epi32(_mm_add_epi32(sum, _mm_set1_epi32((1 << 23) + 32768)), 16);
    const __m128i bytes = _mm_packs_epi32(channels, channels);
    return static_cast<Texel>(_mm_cvtsi128_si32(_mm_packus_epi16(bytes, bytes)));
}
#endif

// SampleAlongRow's bilinear samples of decoded texels with q fixed, the
// coordinates and footprints four pixels at a time; returns where it
// stopped (x1 less fewer than four pixels), x0 when the build has no such
// steps.
int SampleAlongRowWide(const GXColor* texels, const TexUnit& unit, const RowPlane& ps, const RowPlane& pt,
                       double inv, int x0, int x1, Texel* out)
{
#if defined(__SSE2__)
    if (!g_wideSpans.load(std::memory_order_relaxed))
        return x0;
    const int w = static_cast<int>(unit.levels[0].width), h = static_cast<int>(unit.levels[0].height);
    const uint8_t wrapS = unit.wrapS, wrapT = unit.wrapT;
    const size_t stride = static_cast<size_t>(w);
    const __m128d sa = _mm_set1_pd(ps.a), sby = _mm_set1_pd(ps.by), sc = _mm_set1_pd(ps.c);
    const __m128d ta = _mm_set1_pd(pt.a), tby = _mm_set1_pd(pt.by), tc = _mm_set1_pd(pt.c);
    const __m128d byInv = _mm_set1_pd(inv), four = _mm_set1_pd(4.0);
    // As RowPlane::At: a x px, plus b y, plus c; then times 1 / q.
    const auto coords = [&](__m128d a, __m128d by, __m128d c, __m128d p01, __m128d p23)
    {
        const __m128 lo = _mm_cvtpd_ps(_mm_mul_pd(_mm_add_pd(_mm_add_pd(_mm_mul_pd(a, p01), by), c), byInv));
        const __m128 hi = _mm_cvtpd_ps(_mm_mul_pd(_mm_add_pd(_mm_add_pd(_mm_mul_pd(a, p23), by), c), byInv));
        return _mm_movelh_ps(lo, hi);
    };
    __m128d p01 = _mm_set_pd(x0 + 1.5, x0 + 0.5), p23 = _mm_set_pd(x0 + 3.5, x0 + 2.5);
    int x = x0;
    for (; x + 4 <= x1; x += 4)
    {
        alignas(16) int fx[4], wx[4], fy[4], wy[4];
        __m128i first, weight;
        FootprintsFour(coords(sa, sby, sc, p01, p23), w, first, weight);
        _mm_store_si128(reinterpret_cast<__m128i*>(fx), first);
        _mm_store_si128(reinterpret_cast<__m128i*>(wx), weight);
        FootprintsFour(coords(ta, tby, tc, p01, p23), h, first, weight);
        _mm_store_si128(reinterpret_cast<__m128i*>(fy), first);
        _mm_store_si128(reinterpret_cast<__m128i*>(wy), weight);
        p01 = _mm_add_pd(p01, four), p23 = _mm_add_pd(p23, four);
        for (int i = 0; i < 4; ++i)
        {
            int xa = fx[i], xb = fx[i] + 1, ya = fy[i], yb = fy[i] + 1;
            // Inside the map every wrap mode leaves the index as it is.
            if (!(xa >= 0 && xb < w))
                xa = Wrap(fx[i], w, wrapS), xb = Wrap(fx[i] + 1, w, wrapS);
            if (!(ya >= 0 && yb < h))
                ya = Wrap(fy[i], h, wrapT), yb = Wrap(fy[i] + 1, h, wrapT);
            const GXColor* rowA = texels + static_cast<size_t>(ya) * stride;
            const GXColor* rowB = texels + static_cast<size_t>(yb) * stride;
            Texel t[4];
            std::memcpy(&t[0], rowA + xa, 4);
            std::memcpy(&t[1], rowA + xb, 4);
            std::memcpy(&t[2], rowB + xa, 4);
            std::memcpy(&t[3], rowB + xb, 4);
            out[x + i - x0] =
                BilinearFour(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t)), wx[i], wy[i]);
        }
    }
    return x;
#else
    (void)texels, (void)unit, (void)ps, (void)pt, (void)inv, (void)x1, (void)out;
    return x0;
#endif
}

// SampleAlongRow's bilinear samples of decoded texels, q fixed or not: the
// span's coordinates (RowCoords) and taps (RowLinearTaps) first, then four
// samples a step; returns where it stopped (x1), x0 when the build has no
// such steps or the span is under four pixels.
int SampleAlongRowTaps(const GXColor* texels, const TexUnit& unit, const RowPlane& ps, const RowPlane& pt,
                       const RowPlane& pq, bool qFixed, double fixedInvQ, int x0, int x1, Texel* out)
{
#if defined(__SSE2__)
    if (x1 - x0 < 4 || !g_wideSpans.load(std::memory_order_relaxed))
        return x0;
    const int w = static_cast<int>(unit.levels[0].width), h = static_cast<int>(unit.levels[0].height);
    const int n = x1 - x0;
    if (unit.wrapS == GX_REPEAT && unit.wrapT == GX_REPEAT)
    {
        const RepeatingFour four(texels, w, h, ps, pt, pq, qFixed, fixedInvQ, x0);
        int i = 0;
        for (; i + 4 <= n; i += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), four(i));
        // The last one to three: a step over the span's last four, which
        // gives those before them again as they are.
        if (i < n)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n - 4), four(n - 4));
        return x1;
    }
    float us[W], vs[W];
    RowCoords(ps, pt, pq, qFixed, fixedInvQ, x0, x1, us, vs);
    thread_local LinearTaps taps;
    RowLinearTaps(us, vs, w, h, unit.wrapS, unit.wrapT, false, n, taps);
    const size_t stride = static_cast<size_t>(w);
    int i = 0;
    for (; i + 4 <= n; i += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), TapsFour(texels, stride, taps, i));
    for (; i < n; ++i)
    {
        const GXColor* rowA = texels + static_cast<size_t>(taps.ya[i]) * stride;
        const GXColor* rowB = texels + static_cast<size_t>(taps.yb[i]) * stride;
        const size_t a = static_cast<size_t>(taps.xa[i]), b = static_cast<size_t>(taps.xb[i]);
        out[i] = BilinearWeighed(Pack(rowA[a]), Pack(rowA[b]), Pack(rowB[a]), Pack(rowB[b]), taps.wu[i], taps.wv[i]);
    }
    return x1;
#else
    (void)texels, (void)unit, (void)ps, (void)pt, (void)pq, (void)qFixed, (void)fixedInvQ, (void)x1, (void)out;
    return x0;
#endif
}

// The footprints of a map's columns along the rows of a triangle whose u
// is the same down each column, kept per thread for the plane and map they
// were worked out for: only the columns spans have reached so far.
struct ReachedColumns
{
    bool valid = false;
    double a = 0, c = 0, invQ = 0;
    int w = 0;
    uint8_t wrap = 0;
    int from = 0, to = 0; // worked out: from..to (exclusive)
    Footprint at[W];
    // Each column as a pair of neighbouring texels (PairedRows): the first's
    // offset in bytes there, and the two weights as 16-bit halves, the first's low, four
    // times over (a vector of them). Texels a and b, whichever way round and
    // wrapped, are such a pair, or one texel (weighed 256 and 0): paired
    // says whether every column so far was.
    uint32_t slot[W];
    alignas(16) uint32_t pairs[W][4];
    bool paired = true;

    const Footprint* Cover(const Plane& s, double inv, int mapW, uint8_t wrapS, int x0, int x1)
    {
        if (!valid || a != s.a || c != s.c || invQ != inv || w != mapW || wrap != wrapS)
        {
            valid = true, paired = true;
            a = s.a, c = s.c, invQ = inv, w = mapW, wrap = wrapS;
            from = to = x0;
        }
        const auto fill = [&](int begin, int end) {
            for (int x = begin; x < end; ++x)
            {
                const Footprint f = at[x] =
                    LinearFootprint(static_cast<float>((a * (x + 0.5) + c) * invQ), w, wrap);
                uint32_t first = static_cast<uint32_t>(256 - f.weight), second = static_cast<uint32_t>(f.weight);
                int texel = f.a;
                if (f.a == f.b)
                    first = 256, second = 0;
                else if (f.b == (f.a + 1) % w)
                    ;
                else if (f.a == (f.b + 1) % w)
                    texel = f.b, std::swap(first, second);
                else
                    texel = 0, paired = false;
                slot[x] = 16u * static_cast<uint32_t>(texel);
                const uint32_t pair = first | second << 16;
                pairs[x][0] = pairs[x][1] = pairs[x][2] = pairs[x][3] = pair;
            }
        };
        if (x0 < from)
            fill(x0, from), from = x0;
        if (x1 > to)
            fill(to, x1), to = x1;
        return at;
    }

    // The texels that columns x0..x1 (exclusive, covered) weigh, lo..hi,
    // from the end columns alone when neither wraps, or the map clamps: u
    // runs one way along the row (from one finite end to the other), so
    // the first texels in between do too, and clamping keeps their order.
    bool Reached(int x0, int x1, int& lo, int& hi) const
    {
        const float u0 = static_cast<float>((a * (x0 + 0.5) + c) * invQ);
        const float u1 = static_cast<float>((a * ((x1 - 1) + 0.5) + c) * invQ);
        if (!std::isfinite(u0) || !std::isfinite(u1))
            return false;
        float g;
        const int first = FootprintStart(u0, w, g), last = FootprintStart(u1, w, g);
        const int low = Min(first, last), high = Max(first, last) + 1;
        if (low >= 0 && high < w)
            lo = low, hi = high;
        else if (wrap != GX_REPEAT && wrap != GX_MIRROR)
            lo = Clamp(low, 0, w - 1), hi = Clamp(high, 0, w - 1);
        else
            return false;
        return true;
    }
};

// The drawing thread's.
thread_local ReachedColumns t_columns;

// WeighRows over texels 0.. of two rows four at a time (each sum is under
// 65536); returns where it stopped, 0 when the build has no such steps.
int WeighRowsWide(const GXColor* rowA, const GXColor* rowB, int weight, int w, uint64_t* out)
{
#if defined(__SSE2__)
    if (!g_wideSpans.load(std::memory_order_relaxed))
        return 0;
    const __m128i wa = _mm_set1_epi16(static_cast<int16_t>(256 - weight)),
                  wb = _mm_set1_epi16(static_cast<int16_t>(weight));
    const __m128i zero = _mm_setzero_si128();
    int x = 0;
    for (; x + 4 <= w; x += 4)
    {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rowA + x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rowB + x));
        const __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), wa),
                                         _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), wb));
        const __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), wa),
                                         _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), wb));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), lo);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x + 2), hi);
    }
    return x;
#else
    (void)rowA, (void)rowB, (void)weight, (void)w, (void)out;
    return 0;
#endif
}

// WeighColumns two channels to a word: each sum is under 2^25, so the
// channels in the even and the odd 16-bit lanes, widened to 32 bits each,
// are weighed with one multiply per column.
[[gnu::always_inline]] inline Texel WeighColumnsPaired(uint64_t a, uint64_t b, int weight)
{
    constexpr uint64_t kLanes = 0x0000FFFF0000FFFFull, kHalf = 0x0000800000008000ull, kBytes = 0x000000FF000000FFull;
    const uint64_t wa = static_cast<uint64_t>(256 - weight), wb = static_cast<uint64_t>(weight);
    const uint64_t even = (((a & kLanes) * wa + (b & kLanes) * wb + kHalf) >> 16) & kBytes;
    const uint64_t odd = ((((a >> 16) & kLanes) * wa + ((b >> 16) & kLanes) * wb + kHalf) >> 16) & kBytes;
    const uint64_t both = even | odd << 8;
    return static_cast<Texel>(both | both >> 16);
}

#if defined(__SSE2__)
// Two pixels' texels from a row's paired texels (PairedRows), in 16-bit
// lanes: each channel's (a x (256 - w) + b x w + 32768) / 65536 as
// WeighColumnsPaired gives it, with the 16-bit sums offset by 32768 to
// multiply as signed (the offsets weigh 32768 x 256 in all, added back).
[[gnu::always_inline]] inline __m128i WeighColumnsTwo(const uint64_t* paired, const uint32_t* slot,
                                                      const uint32_t (*pairs)[4], int x)
{
    const __m128i back = _mm_set1_epi32((1 << 23) + 32768);
    const char* bytes = reinterpret_cast<const char*>(paired);
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + slot[x]));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + slot[x + 1]));
    const __m128i w0 = _mm_load_si128(reinterpret_cast<const __m128i*>(pairs[x]));
    const __m128i w1 = _mm_load_si128(reinterpret_cast<const __m128i*>(pairs[x + 1]));
    const __m128i s0 = _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(a, w0), back), 16);
    const __m128i s1 = _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(b, w1), back), 16);
    return _mm_packs_epi32(s0, s1);
}
#endif

// WeighColumnsPaired for pixels x0.. two at a time; returns where it
// stopped, x0 when the build has no such steps or paired is null.
int WeighColumnsWide(const uint64_t* paired, const uint32_t* slot, const uint32_t (*pairs)[4], int x0, int x1,
                     Texel* out)
{
#if defined(__SSE2__)
    if (!paired || !g_wideSpans.load(std::memory_order_relaxed))
        return x0;
    int x = x0;
    for (; x + 2 <= x1; x += 2)
    {
        const __m128i both = WeighColumnsTwo(paired, slot, pairs, x);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + (x - x0)), _mm_packus_epi16(both, both));
    }
    return x;
#else
    (void)paired, (void)slot, (void)pairs, (void)x1, (void)out;
    return x0;
#endif
}

// For a bilinear map whose t is the same all along the row (no x term, q
// fixed): the two rows it reads weighed once (WeighRows), so that each
// pixel weighs two columns of them, which sums the same products as Filter.
// Only columns from..to (exclusive) and, when to is the map's width, the
// first two (for the wrapped copies after the last) are weighed: a span
// narrower than the map reads few.
const uint64_t* WeighedRowsAlong(const GXColor* texels, const TexUnit& unit, const RowPlane& pt, double invQ,
                                 int x0, int from, int to)
{
    const int w = static_cast<int>(unit.levels[0].width), h = static_cast<int>(unit.levels[0].height);
    const Footprint fy = LinearFootprint(static_cast<float>(pt.At(x0 + 0.5) * invQ), h, unit.wrapT);
    thread_local std::vector<uint64_t, HostAllocator<uint64_t>> weighed;
    // Two more, the first two again: each texel's neighbour, wrapped, next
    // to it (PairedRows).
    weighed.resize(static_cast<size_t>(w) + 2);
    const GXColor* rowA = texels + static_cast<size_t>(fy.a) * static_cast<size_t>(w);
    const GXColor* rowB = texels + static_cast<size_t>(fy.b) * static_cast<size_t>(w);
    uint64_t* rows = weighed.data();
    // Four at a time up to the map's edge: columns past to are weighed as
    // they would be, and no one reads them.
    const int wide = Min(w, from + ((to - from + 3) & ~3));
    for (int x = from + WeighRowsWide(rowA + from, rowB + from, fy.weight, wide - from, rows + from); x < to; ++x)
        rows[x] = WeighRows(rowA[x], rowB[x], fy.weight);
    if (to < w)
        return rows;
    for (int x = 0; x < Min(2, w); ++x)
        if (x < from || x >= to)
            rows[x] = WeighRows(rowA[x], rowB[x], fy.weight);
    rows[w] = rows[0], rows[w + 1] = rows[w > 1 ? 1 : 0];
    return rows;
}

// Weighed rows (WeighedRowsAlong) of a w-wide map as pairs of neighbours:
// texel i's four 16-bit channels each followed by texel i + 1's (wrapped),
// offset by 32768 (WeighColumnsTwo), two words a texel; so that a pixel
// reads its two texels with one load. Texels from (even) .. to (exclusive),
// which read the weighed rows up to to + 1. Null when the build has no such
// steps.
const uint64_t* PairedRows(const uint64_t* rows, int w, int from, int to)
{
#if defined(__SSE2__)
    if (!g_wideSpans.load(std::memory_order_relaxed))
        return nullptr;
    thread_local std::vector<uint64_t, HostAllocator<uint64_t>> pairedRows;
    pairedRows.resize(2 * static_cast<size_t>(w) + 2);
    uint64_t* out = pairedRows.data();
    const __m128i offset = _mm_set1_epi16(static_cast<int16_t>(0x8000));
    // Texels i and i + 1 beside i + 1 and i + 2.
    for (int i = from; i < Min(to, w); i += 2)
    {
        const __m128i these = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows + i));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows + i + 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i),
                         _mm_xor_si128(_mm_unpacklo_epi16(these, next), offset));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 2),
                         _mm_xor_si128(_mm_unpackhi_epi16(these, next), offset));
    }
    return out;
#else
    (void)rows, (void)w, (void)from, (void)to;
    return nullptr;
#endif
}

// Whether columns from..to (inclusive) of weighed rows all weigh alphas of
// 255, so that any pixel weighing them has alpha 255: no weighed alpha is
// over 255 x 256, so their and is that only when each is.
bool OpaqueColumns(const uint64_t* rows, int from, int to)
{
    uint64_t all = ~0ull;
    int i = from;
#if defined(__SSE2__)
    // Eight at a time, stopping at the first eight not all opaque (a
    // glyph's edge).
    __m128i both = _mm_set1_epi32(-1);
    for (; i + 8 <= to + 1; i += 8)
    {
        const __m128i* at = reinterpret_cast<const __m128i*>(rows + i);
        both = _mm_and_si128(both, _mm_and_si128(_mm_and_si128(_mm_loadu_si128(at), _mm_loadu_si128(at + 1)),
                                                 _mm_and_si128(_mm_loadu_si128(at + 2), _mm_loadu_si128(at + 3))));
        all = static_cast<uint64_t>(_mm_cvtsi128_si64(both)) &
              static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(both, both)));
        if (all >> 48 != 255u * 256u)
            return false;
    }
#endif
    for (; i <= to; ++i)
        all &= rows[i];
    return all >> 48 == 255u * 256u;
}

// The map's texels at pixels x0..x1 (exclusive) of such a row, from its
// weighed rows and, when u is the same down each column, their pairs
// (PairedRows, or null).
void SampleAlongRowOnce(const uint64_t* rows, const uint64_t* paired, const TexUnit& unit, const Plane& s,
                        double invQ, int y, int x0, int x1, Texel* out)
{
    const int w = static_cast<int>(unit.levels[0].width);
    if (s.b == 0)
    {
        // u the same down each column: as a RowPlane evaluates it, b x y
        // adds nothing.
        const Footprint* columns = t_columns.Cover(s, invQ, w, unit.wrapS, x0, x1);
        if (!t_columns.paired)
            paired = nullptr;
        for (int x = WeighColumnsWide(paired, t_columns.slot, t_columns.pairs, x0, x1, out); x < x1; ++x)
            out[x - x0] = WeighColumnsPaired(rows[columns[x].a], rows[columns[x].b], columns[x].weight);
        return;
    }
    const RowPlane ps(s, y + 0.5);
    double px = x0 + 0.5;
    for (int x = x0; x < x1; ++x, px += 1.0)
    {
        const Footprint fx = LinearFootprint(static_cast<float>(ps.At(px) * invQ), w, unit.wrapS);
        out[x - x0] = WeighColumnsPaired(rows[fx.a], rows[fx.b], fx.weight);
    }
}

// (b x (c + c / 128) + 128) / 256: the stage's lerp from zero.
[[gnu::always_inline]] inline int Modulate(int b, int c) { return (b * (c + (c >> 7)) + 128) >> 8; }

#if defined(__SSE2__)
// Four pixels' texels in 16-bit lanes, two pixels a vector: from texels
// sampled along the span ...
struct SampledTexels
{
    const Texel* texels;
    int x0;
    bool opaque = false;
    void Four(int x, __m128i& lo, __m128i& hi) const
    {
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + (x - x0)));
        lo = _mm_unpacklo_epi8(t, _mm_setzero_si128()), hi = _mm_unpackhi_epi8(t, _mm_setzero_si128());
    }
};

// ... or weighed from the columns of a row's paired texels.
struct ColumnTexels
{
    const uint64_t* paired;
    const uint32_t* slot;
    const uint32_t (*pairs)[4];
    // Every texel the pixels weigh has alpha 255 (OpaqueColumns).
    bool opaque;
    void Four(int x, __m128i& lo, __m128i& hi) const
    {
        lo = WeighColumnsTwo(paired, slot, pairs, x), hi = WeighColumnsTwo(paired, slot, pairs, x + 2);
    }
};
#endif

// Pixels x0.. of row y of a modulate draw whose channel colour is fixed, four
// a step, as ModulatePixels does them one by one: every pixel passes (no
// depth test, an alpha compare that passes any alpha), its texel read in its
// own byte order, and replaces or blends in 16 bits. texels.Four gives the
// texels. Returns x1; x0 when the draw or the build allows no steps (or the
// span is under four pixels). Shuffle: the steps put the pixels' bytes back
// in place with one byte shuffle (the processor has one).
template <class Texels, bool Shuffle>
[[gnu::always_inline]] inline int ModulatePixelsWideBody(const Setup& setup, const TriShade& tri, int y, int x0, int x1,
                                                         const Texels& texels)
{
#if defined(__SSE2__)
    const ModulateStage& m = setup.modulate;
    const GXState& s = *setup.s;
    const BlendState& blend = tri.blend;
    // Opaque texels times an opaque colour blended over: the colour replaces.
    const bool replace = blend.mode == GX_BM_NONE || (texels.opaque && blend.mode == GX_BM_BLEND &&
                                                      blend.opaqueIsSource && tri.ras[m.channel].c[m.rasByte[3]] == 255);
    if (x1 - x0 < 4 || !tri.rasFixed || !g_wideSpans.load(std::memory_order_relaxed) || s.zCompare ||
        !m.allPass || !s.colorUpdate || m.texShift[0] != 0 || m.texShift[1] != 8 || m.texShift[2] != 16 ||
        m.texShift[3] != 24 || !(replace || BlendsInSixteenBits(blend)))
        return x0;
    // Lane k multiplies the texel's byte, plus its top bit when the texel is
    // the lerp's c, by the colour's byte, plus its top bit when the colour
    // is: (b x (c + c / 128) + 128) / 256 either way.
    const RGBA& ras = tri.ras[m.channel];
    int16_t factor[4], texelTop[4];
    // A white colour multiplies each byte by one: (b x 256 + 128) / 256
    // with the texel as b, (255 x (c + c / 128) + 128) / 256 = c with it as c.
    bool white = true;
    for (int k = 0; k < 4; ++k)
    {
        const int r = ras.c[m.rasByte[k]];
        white = white && r == 255;
        const bool texelFirst = m.texelFirst[k < 3 ? 0 : 1];
        factor[k] = static_cast<int16_t>(texelFirst ? r + (r >> 7) : r);
        texelTop[k] = static_cast<int16_t>(texelFirst ? 0 : -1);
    }
    const __m128i byFactor =
        _mm_set_epi16(factor[3], factor[2], factor[1], factor[0], factor[3], factor[2], factor[1], factor[0]);
    const __m128i topMask = _mm_set_epi16(texelTop[3], texelTop[2], texelTop[1], texelTop[0], texelTop[3],
                                          texelTop[2], texelTop[1], texelTop[0]);
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128), bias = _mm_set1_epi16(127);
    const __m128i sourceBase = _mm_set1_epi16(static_cast<int16_t>(blend.source.base)),
                  sourceAlpha = _mm_set1_epi16(static_cast<int16_t>(blend.source.alpha)),
                  destinationBase = _mm_set1_epi16(static_cast<int16_t>(blend.destination.base)),
                  destinationAlpha = _mm_set1_epi16(static_cast<int16_t>(blend.destination.alpha));
    const __m128i opaque = _mm_set1_epi16(255);
    // Common: the source alpha over (fs = a, fd = 255 - a); the same sums
    // with fewer steps.
    const bool common = blend.source.base == 0 && blend.source.other == 0 && blend.source.alpha == 1 &&
                        blend.destination.base == 255 && blend.destination.other == 0 &&
                        blend.destination.alpha == ~0u;
    uint8_t* row = g_color[y][0];
    // The last four pixels' colours before any step: a span not a multiple
    // of four ends with a step over them, which blends them anew from these
    // (the pixels the steps before did again the same).
    alignas(16) uint8_t last[12];
    std::memcpy(last, row + 3 * (x1 - 4), sizeof last);
    int x = x0;
    // The texels' pointers in registers: the stores below may alias them.
    const Texels source = texels;
    // Four pixels all opaque or all clear blend to the colour or keep the
    // destination (Blend's own shortcuts): the step writes or skips them.
    const bool opaqueShort = blend.opaqueIsSource, clearShort = blend.clearIsDestination;
    const auto steps = [&]<bool Common, bool Replace, bool White>()
    {
        const auto modulate = [&](__m128i t)
        {
            if constexpr (White)
                return t;
            const __m128i c = _mm_add_epi16(t, _mm_and_si128(_mm_srli_epi16(t, 7), topMask));
            return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(c, byFactor), half), 8);
        };
        const auto blendOver = [&](__m128i color, __m128i d)
        {
            const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(color, 0xFF), 0xFF);
            const __m128i fs =
                Common ? alpha : _mm_add_epi16(sourceBase, _mm_mullo_epi16(sourceAlpha, alpha));
            const __m128i fd = Common
                                   ? _mm_sub_epi16(opaque, alpha)
                                   : _mm_add_epi16(destinationBase, _mm_mullo_epi16(destinationAlpha, alpha));
            return Div255(
                _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(color, fs), _mm_mullo_epi16(d, fd)), bias));
        };
        // Pixels at..at + 3 over the colours at from.
        const auto step = [&](int at, const uint8_t* from)
        {
            // The four pixels' twelve bytes in and out as a word and a half:
            // reads of whole words of a row that the step before wrote in parts
            // would wait on those stores.
            uint8_t* p = row + 3 * at;
            __m128i lo, hi;
            source.Four(at, lo, hi);
            lo = modulate(lo), hi = modulate(hi);
            bool allOpaque = false;
            if (!Replace && (opaqueShort || clearShort))
            {
                // Lanes 3 and 7: the alphas, each 0..255, so both 255 where
                // their and is, both 0 where their or is.
                const int alphas = 0xC0C0;
                allOpaque = opaqueShort &&
                            (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(lo, hi), opaque)) & alphas) == alphas;
                if (!allOpaque && clearShort &&
                    (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_or_si128(lo, hi), zero)) & alphas) == alphas)
                    return;
            }
            if (!Replace && !allOpaque)
            {
                __m128i dlo, dhi;
                LoadRgbFour(from, dlo, dhi);
                lo = blendOver(lo, dlo);
                hi = blendOver(hi, dhi);
            }
            // And back: each pixel's lanes 0..2 next to the one before's.
            __m128i out;
            if constexpr (Shuffle)
            {
                // Bytes r g b a of each pixel, then the alphas last.
                typedef char Bytes [[gnu::vector_size(16)]];
                const Bytes packed = reinterpret_cast<Bytes>(_mm_packus_epi16(lo, hi));
                out = reinterpret_cast<__m128i>(__builtin_shufflevector(packed, packed, 0, 1, 2, 4, 5, 6, 8, 9, 10,
                                                                        12, 13, 14, 3, 7, 11, 15));
            }
            else
            {
                out = PackRgbFour(lo, hi);
            }
            StoreTwelve(out, p);
        };
        for (; x + 4 <= x1; x += 4)
            step(x, row + 3 * x);
        if (x < x1)
            step(x1 - 4, last), x = x1;
    };
    const auto run = [&]<bool White>()
    {
        if (replace)
            steps.template operator()<false, true, White>();
        else if (common)
            steps.template operator()<true, false, White>();
        else
            steps.template operator()<false, false, White>();
    };
    if (white)
        run.template operator()<true>();
    else
        run.template operator()<false>();
    return x;
#else
    (void)setup, (void)tri, (void)y, (void)x1, (void)texels;
    return x0;
#endif
}

#if defined(__x86_64__) && defined(__GNUC__)
#define GX_SHUFFLED_STEPS 1
// Built for the processors with byte shuffles (SSSE3), which nearly every
// x86-64 one has; the processor picks once.
template <class Texels>
[[gnu::target("ssse3")]] int ModulatePixelsShuffled(const Setup& setup, const TriShade& tri, int y, int x0, int x1,
                                                    const Texels& texels)
{
    return ModulatePixelsWideBody<Texels, true>(setup, tri, y, x0, x1, texels);
}
#endif

template <class Texels>
[[gnu::noinline]] int ModulatePixelsBaseline(const Setup& setup, const TriShade& tri, int y, int x0, int x1,
                                             const Texels& texels)
{
    return ModulatePixelsWideBody<Texels, false>(setup, tri, y, x0, x1, texels);
}

template <class Texels>
int ModulatePixelsWide(const Setup& setup, const TriShade& tri, int y, int x0, int x1, const Texels& texels)
{
#ifdef GX_SHUFFLED_STEPS
    static const bool shuffles = __builtin_cpu_supports("ssse3");
    if (shuffles && g_wideSpanLoops.load(std::memory_order_relaxed))
        return ModulatePixelsShuffled(setup, tri, y, x0, x1, texels);
#endif
    return ModulatePixelsBaseline(setup, tri, y, x0, x1, texels);
}

#if defined(__SSE2__)
// Pixels x0.. of row y of a modulate draw from their sampled texels, four a
// step, as ModulatePixels does them one by one, where every output alpha
// passes and the texel is read in its own byte order: the depth tests (a
// compare function up to GX_ALWAYS) four at once, the channel's colour
// fixed or worked out pixel by pixel (RowColours, the channel's bytes in
// their own order), the products and the blend (BlendFour's) of four
// pixels at once. Returns where it stopped (x1 less fewer than four
// pixels); x0 when the draw or the build allows no such steps.
int ModulatePixelsTested(const Setup& setup, const TriShade& tri, int y, int x0, int x1, const Texel* texels,
                         uint32_t& passedTopOut, uint32_t& reachedOut)
{
    const ModulateStage& m = setup.modulate;
    const GXState& s = *setup.s;
    const bool zCompare = s.zCompare, zUpdate = s.zUpdate;
    const bool ownOrder = m.rasByte[0] == 0 && m.rasByte[1] == 1 && m.rasByte[2] == 2 && m.rasByte[3] == 3;
    BlendFour four;
    if (x1 - x0 < 4 || !g_wideSpans.load(std::memory_order_relaxed) || !s.colorUpdate || !m.allPass ||
        m.texShift[0] != 0 || m.texShift[1] != 8 || m.texShift[2] != 16 || m.texShift[3] != 24 ||
        (zCompare && s.zFunction > GX_ALWAYS) || !(tri.rasFixed || ownOrder) || !four.Make(tri.blend))
        return x0;
    const double py = y + 0.5;
    const __m128i zero = _mm_setzero_si128();
    Texel colours[W];
    __m128i fixedColour = zero;
    if (tri.rasFixed)
    {
        const RGBA& ras = tri.ras[m.channel];
        fixedColour = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(Pack(
                                            ras.c[m.rasByte[0]], ras.c[m.rasByte[1]], ras.c[m.rasByte[2]],
                                            ras.c[m.rasByte[3]]))),
                                        zero);
    }
    else
    {
        const Plane* colour = &tri.planes.attr[A_CLR0 + 4 * m.channel];
        const RowPlane channel[4] = {RowPlane(colour[0], py), RowPlane(colour[1], py), RowPlane(colour[2], py),
                                     RowPlane(colour[3], py)};
        RowColours(tri, RowPlane(tri.planes.invW, py), channel, x0, x1, colours);
    }
    uint32_t depths[W];
    if (zCompare)
        RowDepths(RowPlane(tri.planes.z, py), x0, x1, depths);
    const DepthTestFour test(s.zFunction);
    // The lerp's b: the texel in the lanes whose mask is set, else the
    // colour; (b x (c + c / 128) + 128) / 256 stays within 16 bits.
    const int16_t colourMask = m.texelFirst[0] ? -1 : 0, alphaMask = m.texelFirst[1] ? -1 : 0;
    const __m128i texelIsB = _mm_set_epi16(alphaMask, colourMask, colourMask, colourMask, alphaMask, colourMask,
                                           colourMask, colourMask);
    const __m128i half = _mm_set1_epi16(128);
    const auto product = [&](__m128i t, __m128i r)
    {
        const __m128i b = _mm_or_si128(_mm_and_si128(texelIsB, t), _mm_andnot_si128(texelIsB, r));
        const __m128i c = _mm_or_si128(_mm_and_si128(texelIsB, r), _mm_andnot_si128(texelIsB, t));
        return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(b, _mm_add_epi16(c, _mm_srli_epi16(c, 7))), half), 8);
    };
    uint32_t* depthRow = g_depth[y];
    uint8_t* colorRow = g_color[y][0];
    uint32_t reached = 0;
    int x = x0;
    for (; x + 4 <= x1; x += 4)
    {
        const int i = x - x0;
        uint32_t passed = 0x01010101u;
        if (zCompare)
            passed = test(_mm_loadu_si128(reinterpret_cast<const __m128i*>(depths + i)), depthRow + x, zUpdate);
        if (passed == 0)
            continue;
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + i));
        __m128i rlo = fixedColour, rhi = fixedColour;
        if (!tri.rasFixed)
        {
            const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colours + i));
            rlo = _mm_unpacklo_epi8(r, zero), rhi = _mm_unpackhi_epi8(r, zero);
        }
        const __m128i lo = product(_mm_unpacklo_epi8(t, zero), rlo);
        const __m128i hi = product(_mm_unpackhi_epi8(t, zero), rhi);
        uint8_t* dst = colorRow + 3 * x;
        if (passed == 0x01010101u)
        {
            reached += 4;
            four.Lanes(lo, hi, dst);
            continue;
        }
        alignas(16) Texel colour[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(colour), _mm_packus_epi16(lo, hi));
        for (int k = 0; k < 4; ++k, passed >>= 8)
            if (passed & 1)
                ++reached, Blend(tri.blend, Unpack(colour[k]), dst + 3 * k);
    }
    // Every pixel passes the alpha compare: the early test passes those
    // that reach the colour.
    passedTopOut += zCompare && s.zCompareBeforeTexture ? reached : static_cast<uint32_t>(x - x0);
    reachedOut += reached;
    return x;
}
#endif

// Pixels x0..x1 (exclusive) of row y of a modulate draw from their sampled
// texels: what ShadeSpans' general path gives. TexelFirst: whether the
// colour's and the alpha's lerps take the texel as b.
template <bool RasFixed, bool ColourTexelFirst, bool AlphaTexelFirst>
void ModulatePixels(const Setup& setup, const TriShade& tri, int y, int x0, int x1, const Texel* texels,
                    uint32_t& passedTopOut, uint32_t& reachedOut)
{
    const ModulateStage& m = setup.modulate;
    const GXState& s = *setup.s;
    const double py = y + 0.5;
    const RowPlane z(tri.planes.z, py), invW(tri.planes.invW, py);
    const Plane* colour = &tri.planes.attr[A_CLR0 + 4 * m.channel];
    const RowPlane channel[4] = {RowPlane(colour[0], py), RowPlane(colour[1], py), RowPlane(colour[2], py),
                                 RowPlane(colour[3], py)};
    const bool zCompare = s.zCompare, zEarly = s.zCompareBeforeTexture, zUpdate = s.zUpdate;
    const uint8_t zFunction = s.zFunction;
    const bool colorUpdate = s.colorUpdate, allPass = m.allPass;
    const BlendState blend = tri.blend;
    const uint32_t shift0 = m.texShift[0], shift1 = m.texShift[1], shift2 = m.texShift[2], shift3 = m.texShift[3];
    const int byte0 = m.rasByte[0], byte1 = m.rasByte[1], byte2 = m.rasByte[2], byte3 = m.rasByte[3];
    // The channel's bytes each output channel reads (fixed: once).
    int ras[4] = {tri.ras[m.channel].c[0], tri.ras[m.channel].c[1], tri.ras[m.channel].c[2], tri.ras[m.channel].c[3]};
    int r0 = ras[byte0], r1 = ras[byte1], r2 = ras[byte2], r3 = ras[byte3];
    uint32_t* depthRow = g_depth[y];
    uint8_t* colorRow = g_color[y][0];
    uint32_t passedTop = 0, reached = 0;
    int from = x0;
#if defined(__SSE2__)
    if constexpr (RasFixed)
    {
        from = ModulatePixelsWide(setup, tri, y, x0, x1, SampledTexels{texels, x0});
        passedTop = reached = static_cast<uint32_t>(from - x0);
    }
    if (from == x0)
        from = ModulatePixelsTested(setup, tri, y, x0, x1, texels, passedTop, reached);
#endif
    double px = from + 0.5;
    for (int x = from; x < x1; ++x, px += 1.0)
    {
        uint32_t depth = 0;
        uint32_t& stored = depthRow[x];
        if (zCompare)
        {
            depth = static_cast<uint32_t>(RoundInto(z.At(px) * kMaxDepth, 0, kMaxDepth));
            if (zEarly && !DepthTest(depth, stored, zFunction, zUpdate))
                continue;
        }
        ++passedTop;
        if constexpr (!RasFixed)
        {
            double w = tri.w;
            if (!tri.wFixed)
            {
                const double iw = invW.At(px);
                w = iw != 0 ? 1.0 / iw : 0.0;
            }
            for (int k = 0; k < 4; ++k)
                ras[k] = RoundInto(channel[k].At(px) * w, 0, 255);
            r0 = ras[byte0], r1 = ras[byte1], r2 = ras[byte2], r3 = ras[byte3];
        }
        const Texel texel = texels[x - x0];
        const int t0 = static_cast<int>((texel >> shift0) & 0xFF), t1 = static_cast<int>((texel >> shift1) & 0xFF),
                  t2 = static_cast<int>((texel >> shift2) & 0xFF), t3 = static_cast<int>((texel >> shift3) & 0xFF);
        const RGBA color{{ColourTexelFirst ? Modulate(t0, r0) : Modulate(r0, t0),
                          ColourTexelFirst ? Modulate(t1, r1) : Modulate(r1, t1),
                          ColourTexelFirst ? Modulate(t2, r2) : Modulate(r2, t2),
                          AlphaTexelFirst ? Modulate(t3, r3) : Modulate(r3, t3)}};
        if (!allPass && !m.passes[color.c[3]])
            continue;
        if (zCompare && !zEarly && !DepthTest(depth, stored, zFunction, zUpdate))
            continue;
        ++reached;
        if (colorUpdate)
            Blend(blend, color, colorRow + 3 * x);
    }
    passedTopOut += passedTop, reachedOut += reached;
}

template <bool RasFixed>
void ModulatePixels(const Setup& setup, const TriShade& tri, int y, int x0, int x1, const Texel* texels,
                    uint32_t& passedTop, uint32_t& reached)
{
    const bool colour = setup.modulate.texelFirst[0], alpha = setup.modulate.texelFirst[1];
    if (colour && alpha)
        ModulatePixels<RasFixed, true, true>(setup, tri, y, x0, x1, texels, passedTop, reached);
    else if (colour)
        ModulatePixels<RasFixed, true, false>(setup, tri, y, x0, x1, texels, passedTop, reached);
    else if (alpha)
        ModulatePixels<RasFixed, false, true>(setup, tri, y, x0, x1, texels, passedTop, reached);
    else
        ModulatePixels<RasFixed, false, false>(setup, tri, y, x0, x1, texels, passedTop, reached);
}

// Row y's span of a modulate draw (Setup::modulate): the map's texels along
// it first, from the decoded level when there is one, then the pixels.
void ModulateSpan(const Setup& setup, const TriShade& tri, int y, int x0, int x1, uint32_t& passedTop,
                  uint32_t& reached)
{
    const ModulateStage& m = setup.modulate;
    const TexUnit& unit = setup.tex[m.map];
    const double py = y + 0.5;
    const Plane* coord = &tri.planes.attr[A_TEX + 3 * m.coord];
    const RowPlane ps(coord[0], py), pt(coord[1], py), pq(coord[2], py);
    const bool qFixed = tri.invQFixed[0];
    const double fixedInvQ = tri.invQ[0];
    const uint32_t n = static_cast<uint32_t>(x1 - x0);
    thread_local std::vector<Texel, HostAllocator<Texel>> sampled;
    sampled.resize(n);
    Texel* out = sampled.data();
    // Pixels before this one are done.
    int from = x0;
    if (const GXColor* texels = DecodedTexelsOf(unit, 0, n * (m.linear ? 4 : 1)))
    {
        // u the same down each column: the pixels weigh the columns as they
        // go, from rows weighed across the map or, on a span narrower than
        // the map (a glyph of a font's page, say), across the columns it
        // reads.
        const bool columns = coord[0].b == 0 && g_wideSpans.load(std::memory_order_relaxed);
        if (m.linear && qFixed && coord[1].a == 0 && (unit.levels[0].width <= n || columns))
        {
            const int w = static_cast<int>(unit.levels[0].width);
            int texelFrom = 0, texelTo = w;
            const Footprint* at = columns ? t_columns.Cover(coord[0], fixedInvQ, w, unit.wrapS, x0, x1) : nullptr;
            // A span as wide as the map or wider (a picture magnified) may
            // still read part of it: the half a triangle of its quad covers.
            int lo = w, hi = 0;
            if (at && (t_columns.Reached(x0, x1, lo, hi) || unit.levels[0].width > n))
            {
                if (lo > hi)
                    for (int x = x0; x < x1; ++x)
                        lo = Min(lo, Min(at[x].a, at[x].b)), hi = Max(hi, Max(at[x].a, at[x].b));
                texelFrom = lo & ~1, texelTo = hi + 1;
            }
            const uint64_t* rows =
                WeighedRowsAlong(texels, unit, pt, fixedInvQ, x0, texelFrom, Min(texelTo + 2, w));
            const uint64_t* paired = nullptr;
            if (at)
            {
                if (t_columns.paired)
                    paired = PairedRows(rows, w, texelFrom, texelTo);
#if defined(__SSE2__)
                if (paired)
                {
                    const bool opaque = OpaqueColumns(rows, texelFrom, Min(texelTo + 1, w + 1));
                    from = ModulatePixelsWide(setup, tri, y, x0, x1,
                                              ColumnTexels{paired, t_columns.slot, t_columns.pairs, opaque});
                    passedTop += static_cast<uint32_t>(from - x0), reached += static_cast<uint32_t>(from - x0);
                }
#endif
            }
            if (from < x1)
                SampleAlongRowOnce(rows, paired, unit, coord[0], fixedInvQ, y, from, x1, out);
        }
        else if (m.linear)
        {
            const bool repeating = unit.wrapS == GX_REPEAT && unit.wrapT == GX_REPEAT;
            const int wide = qFixed && !repeating
                                 ? SampleAlongRowWide(texels, unit, ps, pt, fixedInvQ, x0, x1, out)
                                 : SampleAlongRowTaps(texels, unit, ps, pt, pq, qFixed, fixedInvQ, x0, x1, out);
            SampleAlongRow<true>(DecodedTexelAt{texels, unit.levels[0].width}, unit, ps, pt, pq, qFixed,
                                 fixedInvQ, wide, x1, out + (wide - x0));
        }
        else
            SampleAlongRow<false>(DecodedTexelAt{texels, unit.levels[0].width}, unit, ps, pt, pq, qFixed, fixedInvQ,
                                  x0, x1, out);
    }
    else
    {
        const TexImage& image = unit.levels[0];
        const auto fetch = [&image](int tx, int ty) {
            return Pack(FetchTexel(image, static_cast<uint32_t>(tx), static_cast<uint32_t>(ty)));
        };
        if (m.linear)
            SampleAlongRow<true>(fetch, unit, ps, pt, pq, qFixed, fixedInvQ, x0, x1, out);
        else
            SampleAlongRow<false>(fetch, unit, ps, pt, pq, qFixed, fixedInvQ, x0, x1, out);
    }
    if (from == x1)
        return;
    if (tri.rasFixed)
        ModulatePixels<true>(setup, tri, y, from, x1, out, passedTop, reached);
    else
        ModulatePixels<false>(setup, tri, y, from, x1, out, passedTop, reached);
}

#if defined(__SSE2__)
// FillFlatWide's bytes in 64-byte stores, the last stores masked to end;
// the caller asks the processor.
[[gnu::target("avx512f,avx512bw,avx512vl")]] void FillFlatWidest(uint64_t w0, uint64_t w1, uint64_t w2, uint8_t* dst,
                                                                 uint8_t* end)
{
    // 64 pixels are 24 words, w0 w1 w2 over and over: three registers.
    alignas(64) uint64_t words[24];
    for (int k = 0; k < 24; k += 3)
        words[k] = w0, words[k + 1] = w1, words[k + 2] = w2;
    const __m512i p0 = _mm512_load_si512(words), p1 = _mm512_load_si512(words + 8), p2 = _mm512_load_si512(words + 16);
    const size_t n = static_cast<size_t>(end - dst);
    size_t i = 0;
    for (; i + 192 <= n; i += 192)
    {
        _mm512_storeu_si512(dst + i, p0);
        _mm512_storeu_si512(dst + i + 64, p1);
        _mm512_storeu_si512(dst + i + 128, p2);
    }
    // The last bytes from a whole step's start: the pattern goes on.
    const size_t left = n - i;
    if (left == 0)
        return;
    _mm512_mask_storeu_epi8(dst + i, LowBits(static_cast<int>(left)), p0);
    if (left > 64)
        _mm512_mask_storeu_epi8(dst + i + 64, LowBits(static_cast<int>(left) - 64), p1);
    if (left > 128)
        _mm512_mask_storeu_epi8(dst + i + 128, LowBits(static_cast<int>(left) - 128), p2);
}

// FillFlat's bytes dst..end (at least 96) thirty-two pixels a step, from its
// three words; the caller asks the processor.
[[gnu::target("avx2")]] void FillFlatWide(uint64_t w0, uint64_t w1, uint64_t w2, uint8_t* dst, uint8_t* end)
{
    const __m256i p0 = _mm256_set_epi64x(static_cast<int64_t>(w0), static_cast<int64_t>(w2),
                                         static_cast<int64_t>(w1), static_cast<int64_t>(w0)),
                  p1 = _mm256_set_epi64x(static_cast<int64_t>(w1), static_cast<int64_t>(w0),
                                         static_cast<int64_t>(w2), static_cast<int64_t>(w1)),
                  p2 = _mm256_set_epi64x(static_cast<int64_t>(w2), static_cast<int64_t>(w1),
                                         static_cast<int64_t>(w0), static_cast<int64_t>(w2));
    const size_t n = static_cast<size_t>(end - dst);
    size_t i = 0;
    // Sixty-four pixels a step first: a buffer's fill is hundreds of
    // thousands of bytes.
    for (; i + 192 <= n; i += 192)
        for (size_t k = 0; k < 192; k += 96)
        {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i + k), p0);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i + k + 32), p1);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i + k + 64), p2);
        }
    for (; i + 96 <= n; i += 96)
    {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), p0);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i + 32), p1);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i + 64), p2);
    }
    if (i == n)
        return;
    // The last thirty-two pixels again, ending at the span's end.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(end - 96), p0);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(end - 64), p1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(end - 32), p2);
}
#endif

// Rows' pixels taking one colour (FillFlat), its words and the switches
// read once for all the rows (a triangle's spans).
class FlatFill
{
public:
    FlatFill(uint8_t r, uint8_t g, uint8_t b) : r_(r), g_(g), b_(b)
    {
        // Eight pixels are three words: r g b r g b r g, b r g ..., g b r ...
        const uint64_t one = r | static_cast<uint64_t>(g) << 8 | static_cast<uint64_t>(b) << 16;
        const uint64_t eight = one | one << 24 | one << 48, shifted = eight << 8 | b;
        w0_ = eight, w1_ = shifted, w2_ = shifted << 8 | g;
#if defined(__SSE2__)
        wide_ = g_wideSpans.load(std::memory_order_relaxed);
        wider_ = wide_ && g_wideSpanLoops.load(std::memory_order_relaxed) && EightColumnSteps();
        widest_ = wider_ && WidestLanes();
#endif
    }

    // Pixels x0..x1 (exclusive) of a row take the colour, sixteen or
    // thirty-two a step when the build, the processor and the switches allow.
    void Row(uint8_t* row, int x0, int x1) const;

private:
    uint8_t r_, g_, b_;
    uint64_t w0_ = 0, w1_ = 0, w2_ = 0;
    bool wide_ = false, wider_ = false, widest_ = false;
};

void FlatFill::Row(uint8_t* row, int x0, int x1) const
{
    uint8_t* dst = row + 3 * x0;
    uint8_t* const end = row + 3 * x1;
#if defined(__SSE2__)
    if (end - dst >= 48 && wide_)
    {
        const uint64_t w0 = w0_, w1 = w1_, w2 = w2_;
        if (end - dst >= 96 && wider_)
        {
            if (widest_)
                FillFlatWidest(w0, w1, w2, dst, end);
            else
                FillFlatWide(w0, w1, w2, dst, end);
            return;
        }
        const __m128i p0 = _mm_set_epi64x(static_cast<int64_t>(w1), static_cast<int64_t>(w0)),
                      p1 = _mm_set_epi64x(static_cast<int64_t>(w0), static_cast<int64_t>(w2)),
                      p2 = _mm_set_epi64x(static_cast<int64_t>(w2), static_cast<int64_t>(w1));
        const auto fill = [&](uint8_t* at) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(at), p0);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 16), p1);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 32), p2);
        };
        for (; end - dst >= 48; dst += 48)
            fill(dst);
        // The last sixteen pixels again, ending at the span's end.
        if (dst != end)
            fill(end - 48), dst = end;
    }
#endif
    for (; dst != end; dst += 3)
        dst[0] = r_, dst[1] = g_, dst[2] = b_;
}

// Pixels x0..x1 (exclusive) of a row take the colour.
void FillFlat(uint8_t r, uint8_t g, uint8_t b, uint8_t* row, int x0, int x1) { FlatFill(r, g, b).Row(row, x0, x1); }

#if defined(__SSE2__)
// ---- The general path four pixels a step --------------------------------------------------

// Whether a span of the general path can go several pixels a step (StagesSpan):
// its stages compare nothing, there is no fog, every map the stages and the
// indirect stages read is looked up for the span (one level, decoded), and
// the processor has AVX2.
bool StagesInLanes(const Setup& setup, const HoistedMaps& maps)
{
    const GXState& s = *setup.s;
    if (!setup.tevInLanes || s.fogType != GX_FOG_NONE || !g_wideSpanLoops.load(std::memory_order_relaxed) ||
        !EightColumnSteps())
        return false;
    for (int i = 0; i < setup.stages; ++i)
        if (s.tev[i].map < GX_MAX_TEXMAP && !maps.map[s.tev[i].map].texels)
            return false;
    if (setup.indirect)
        for (int n = 0; n < Min<int>(s.numIndStages, GX_MAX_INDTEXSTAGE); ++n)
        {
            const GXIndStageState& ind = s.indStages[n];
            if (ind.map < GX_MAX_TEXMAP && ind.coord < 8 && !maps.map[ind.map].texels)
                return false;
        }
    return true;
}

// The second texels along one axis of four bilinear samples (first: where
// LinearFootprint starts, second: the one after), wrapped as LinearFootprint
// wraps them.
[[gnu::always_inline]] inline void FitAxisFour(__m128i& first, __m128i& second, int n, uint8_t wrap)
{
    const __m128i last = _mm_set1_epi32(n - 1);
    // Repeating sizes are powers of two (PrepareTexture).
    if (wrap == GX_REPEAT)
    {
        first = _mm_and_si128(first, last), second = _mm_and_si128(second, last);
        return;
    }
    const __m128i outside = _mm_or_si128(_mm_cmplt_epi32(first, _mm_setzero_si128()), _mm_cmpgt_epi32(second, last));
    if (_mm_movemask_epi8(outside) == 0)
        return;
    alignas(16) int a[4], b[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(a), first);
    _mm_store_si128(reinterpret_cast<__m128i*>(b), second);
    for (int k = 0; k < 4; ++k)
        if (!(a[k] >= 0 && a[k] + 1 < n))
            b[k] = Wrap(a[k] + 1, n, wrap), a[k] = Wrap(a[k], n, wrap);
    first = _mm_load_si128(reinterpret_cast<const __m128i*>(a));
    second = _mm_load_si128(reinterpret_cast<const __m128i*>(b));
}

// Four samples of a map looked up for the span at coordinates u, v (lane k,
// pixel k): what SampleSpan gives each, as four texel words.
[[gnu::target("avx2")]] __m128i SampleFour(const HoistedMap& map, __m128 u, __m128 v)
{
    const GXColor* texels = map.texels;
    if (!map.linear)
    {
        const DecodedTexelAt at{texels, static_cast<size_t>(map.w)};
        alignas(16) int xs[4], ys[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(xs), FloorsFour(SafeCoordsTimes(u, map.w)));
        _mm_store_si128(reinterpret_cast<__m128i*>(ys), FloorsFour(SafeCoordsTimes(v, map.h)));
        uint32_t t[4];
        for (int k = 0; k < 4; ++k)
        {
            // Inside the map every wrap mode leaves the index as it is.
            const int x = xs[k] >= 0 && xs[k] < map.w ? xs[k] : Wrap(xs[k], map.w, map.wrapS);
            const int y = ys[k] >= 0 && ys[k] < map.h ? ys[k] : Wrap(ys[k], map.h, map.wrapT);
            t[k] = at(x, y);
        }
        return TexelLanes(t);
    }
    __m128i xa, wu, ya, wv;
    FootprintsFour(u, map.w, xa, wu);
    FootprintsFour(v, map.h, ya, wv);
    const __m128i one = _mm_set1_epi32(1);
    __m128i xb = _mm_add_epi32(xa, one), yb = _mm_add_epi32(ya, one);
    FitAxisFour(xa, xb, map.w, map.wrapS);
    FitAxisFour(ya, yb, map.h, map.wrapT);
    const __m128i width = _mm_set1_epi32(map.w);
    const __m128i rowA = _mm_mullo_epi32(ya, width), rowB = _mm_mullo_epi32(yb, width);
    const auto weights = [&](__m128i& u_, __m128i& v_) { u_ = wu, v_ = wv; };
    alignas(16) int places[4][4];
    _mm_store_si128(reinterpret_cast<__m128i*>(places[0]), _mm_add_epi32(rowA, xa));
    _mm_store_si128(reinterpret_cast<__m128i*>(places[2]), _mm_add_epi32(rowB, xa));
    // Each row's two texels side by side: one load.
    const bool sideBySide = _mm_movemask_epi8(_mm_cmpeq_epi32(xb, _mm_add_epi32(xa, one))) == 0xFFFF;
    if (!sideBySide)
    {
        _mm_store_si128(reinterpret_cast<__m128i*>(places[1]), _mm_add_epi32(rowA, xb));
        _mm_store_si128(reinterpret_cast<__m128i*>(places[3]), _mm_add_epi32(rowB, xb));
    }
    return WeighPlaces(texels, places, sideBySide, weights);
}

// The byte shuffle that puts four texel words' bytes in a swap table's order.
[[gnu::always_inline]] inline __m128i SwapFour(const uint8_t table[4])
{
    const int order = (table[0] & 3) | (table[1] & 3) << 8 | (table[2] & 3) << 16 | (table[3] & 3) << 24;
    return _mm_add_epi8(_mm_set1_epi32(order), _mm_set_epi32(0x0C0C0C0C, 0x08080808, 0x04040404, 0));
}

// TevLanes for four pixels at once, each pixel's colour and alpha in four
// 16-bit lanes of its own: ras[c] the channel colours as texel words, tex[i]
// each stage's texels, bumps[i] each stage's bump alphas (null: none).
// Returns the four pixels' outputs as texel words.
[[gnu::target("avx2")]] __m128i TevFour(const Setup& setup, const __m128i (&ras)[2], const __m128i* tex,
                                        const __m128i* bumps)
{
    const GXState& s = *setup.s;
    __m256i bank[SLOT_COUNT];
    for (int r = 0; r < 4; ++r)
        bank[r] = _mm256_broadcastq_epi64(setup.tevRegisterLanes[r]);
    const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi16(255), full = _mm256_set1_epi16(256);
    bank[SLOT_ONE] = top;
    bank[SLOT_HALF] = _mm256_set1_epi16(128);
    bank[SLOT_ZERO] = zero;
    const __m256i rgb = _mm256_set1_epi64x(0x0000FFFFFFFFFFFFll), alphaLane = _mm256_set1_epi64x(-0x1000000000000ll);
    const __m256i one = _mm256_set1_epi16(1), half = _mm256_set1_epi32(128);
    const __m128i spread = _mm_setr_epi8(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12);
    for (int i = 0; i < setup.stages; ++i)
    {
        const GXTevStageState& st = s.tev[i];
        const Setup::TevLaneSettings& settings = setup.tevLanes[i];
        bank[SLOT_RAS] = zero;
        if (setup.rasChannel[i] >= 0)
        {
            __m128i c = ras[setup.rasChannel[i]];
            if (!settings.rasInOrder)
                c = _mm_shuffle_epi8(c, SwapFour(s.swapTables[st.rasSwap & 3]));
            bank[SLOT_RAS] = _mm256_cvtepu8_epi16(c);
        }
        else if (setup.bump[i] && bumps)
            bank[SLOT_RAS] = _mm256_cvtepu8_epi16(_mm_shuffle_epi8(bumps[i], spread));
        bank[SLOT_TEX] = top;
        if (st.map < GX_MAX_TEXMAP)
        {
            __m128i t = tex[i];
            if (!settings.texInOrder)
                t = _mm_shuffle_epi8(t, SwapFour(s.swapTables[st.texSwap & 3]));
            bank[SLOT_TEX] = _mm256_cvtepu8_epi16(t);
        }
        bank[SLOT_KONST] = _mm256_broadcastq_epi64(settings.konst);
        __m256i in[4];
        for (int j = 0; j < 4; ++j)
        {
            const TevInput c = setup.colorIn[i][j];
            const __m256i colour =
                c.alpha ? _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(bank[c.slot], 0xFF), 0xFF) : bank[c.slot];
            in[j] = _mm256_or_si256(_mm256_and_si256(colour, rgb), _mm256_and_si256(bank[setup.alphaIn[i][j]], alphaLane));
        }
        const __m256i a = _mm256_min_epi16(_mm256_max_epi16(in[0], zero), top);
        const __m256i b = _mm256_min_epi16(_mm256_max_epi16(in[1], zero), top);
        __m256i c = _mm256_min_epi16(_mm256_max_epi16(in[2], zero), top);
        c = _mm256_add_epi16(c, _mm256_srli_epi16(c, 7));
        const __m256i other = _mm256_sub_epi16(full, c);
        const __m256i low = _mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), _mm256_unpacklo_epi16(other, c));
        const __m256i high = _mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), _mm256_unpackhi_epi16(other, c));
        const __m256i lerp = _mm256_packs_epi32(_mm256_srai_epi32(_mm256_add_epi32(low, half), 8),
                                                _mm256_srai_epi32(_mm256_add_epi32(high, half), 8));
        const __m256i negate = _mm256_broadcastq_epi64(settings.negate);
        __m256i v = _mm256_add_epi16(in[3], _mm256_sub_epi16(_mm256_xor_si256(lerp, negate), negate));
        v = _mm256_mullo_epi16(_mm256_add_epi16(v, _mm256_broadcastq_epi64(settings.bias)),
                               _mm256_broadcastq_epi64(settings.times));
        const __m256i halved =
            _mm256_srai_epi16(_mm256_add_epi16(v, _mm256_and_si256(_mm256_srli_epi16(v, 15), one)), 1);
        const __m256i halve = _mm256_broadcastq_epi64(settings.halve);
        v = _mm256_or_si256(_mm256_and_si256(halve, halved), _mm256_andnot_si256(halve, v));
        v = _mm256_min_epi16(_mm256_max_epi16(v, _mm256_broadcastq_epi64(settings.low)),
                             _mm256_broadcastq_epi64(settings.high));
        __m256i& colourOut = bank[st.colorOut & 3];
        colourOut = _mm256_or_si256(_mm256_and_si256(v, rgb), _mm256_andnot_si256(rgb, colourOut));
        __m256i& alphaOut = bank[st.alphaOut & 3];
        alphaOut = _mm256_or_si256(_mm256_and_si256(v, alphaLane), _mm256_andnot_si256(alphaLane, alphaOut));
    }
    // Saturating to bytes clamps as Tev's last step does.
    const __m256i bytes = _mm256_packus_epi16(bank[0], bank[0]);
    return _mm256_castsi256_si128(_mm256_permute4x64_epi64(bytes, _MM_SHUFFLE(3, 1, 2, 0)));
}

// The planes a span's pixels read, along its row.
struct SpanPlanes
{
    RowPlane invW, colour[2][4], s[8], t[8], q[8];
    // The coordinates the stages and indirect stages read (bit n: n).
    unsigned coords = 0;
};

// WrapIndirect in four lanes, in the same steps.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256d WrapIndirectFour(__m256d texels, uint8_t wrap)
{
    if (wrap == GX_ITW_OFF)
        return texels;
    if (wrap >= GX_ITW_0)
        return _mm256_setzero_pd();
    const __m256d n = _mm256_set1_pd(static_cast<double>(256 >> (wrap - GX_ITW_256)));
    return _mm256_sub_pd(texels, _mm256_mul_pd(n, _mm256_floor_pd(_mm256_div_pd(texels, n))));
}

// A map looked up for the span sampled at the coordinates of H groups of
// four pixels (group h: u[h], v[h]), as SampleFour samples each group; two
// groups go as one step of eight.
template <int H>
[[gnu::target("avx2"), gnu::always_inline]] inline void SampleGroups(const HoistedMap& map, const __m256d (&u)[H],
                                                                     const __m256d (&v)[H], __m128i (&out)[H])
{
    if constexpr (H == 1)
        out[0] = SampleFour(map, _mm256_cvtpd_ps(u[0]), _mm256_cvtpd_ps(v[0]));
    else
    {
        static_assert(H == 2);
        const __m256 us = _mm256_set_m128(_mm256_cvtpd_ps(u[1]), _mm256_cvtpd_ps(u[0]));
        const __m256 vs = _mm256_set_m128(_mm256_cvtpd_ps(v[1]), _mm256_cvtpd_ps(v[0]));
        const int* texels = reinterpret_cast<const int*>(map.texels);
        __m256i t;
        // Repeating sizes are powers of two (PrepareTexture): a footprint
        // over the last column or row wraps by a mask, not texel by texel.
        if (map.linear && map.wrapS == GX_REPEAT && map.wrapT == GX_REPEAT)
            t = RepeatingLinearEight(map.texels, map.w, map.h)(us, vs);
        else if (map.linear)
            t = LinearEight{texels, map.w, map.h, map.wrapS, map.wrapT}(us, vs);
        else
            t = NearestEight{texels, map.w, map.h, map.wrapS, map.wrapT}(us, vs);
        out[0] = _mm256_castsi256_si128(t), out[1] = _mm256_extracti128_si256(t, 1);
    }
}

// The stages' outputs at H groups of four pixels of a row (group h's
// centres px[h]), their inputs worked out as ShadeColor and ShadeIndirect
// work out each pixel's; the maps of two groups are sampled eight at once.
template <int H>
[[gnu::target("avx2")]] void StagesGroups(const Setup& setup, const TriShade& tri, const HoistedMaps& maps,
                                          const SpanPlanes& planes, const __m256d (&px)[H], __m128i (&out)[H])
{
    const GXState& s = *setup.s;
    const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0);
    __m128i ras[H][2];
    // Each coordinate over its q.
    __m256d cu[8][H], cv[8][H];
    for (int h = 0; h < H; ++h)
    {
        __m256d w = _mm256_set1_pd(tri.w);
        if (!tri.wFixed)
        {
            // 1 / w, or 0 where it is 0 (NaN stays NaN, as the scalar test leaves it).
            const __m256d iw = At4(planes.invW, px[h]);
            w = _mm256_and_pd(_mm256_div_pd(one, iw), _mm256_cmp_pd(iw, zero, _CMP_NEQ_UQ));
        }
        for (int c = 0; c < 2; ++c)
        {
            ras[h][c] = _mm_setzero_si128();
            if (!setup.needChannel[c])
                continue;
            if (tri.rasFixed)
            {
                const int* v = tri.ras[c].c;
                ras[h][c] = _mm_set1_epi32(static_cast<int>(Pack(v[0], v[1], v[2], v[3])));
                continue;
            }
            const __m256d top = _mm256_set1_pd(255.0), half = _mm256_set1_pd(0.5);
            for (int k = 0; k < 4; ++k)
            {
                // RoundInto(v, 0, 255): NaN gives 0, as RoundInto2.
                const __m256d v =
                    _mm256_min_pd(_mm256_max_pd(_mm256_mul_pd(At4(planes.colour[c][k], px[h]), w), zero), top);
                ras[h][c] = _mm_or_si128(ras[h][c], _mm_slli_epi32(_mm256_cvttpd_epi32(_mm256_add_pd(v, half)), 8 * k));
            }
        }
        for (int coord = 0; coord < 8; ++coord)
        {
            if (!(planes.coords & (1u << coord)))
                continue;
            const __m256d q = At4(planes.q[coord], px[h]);
            const __m256d inv = _mm256_and_pd(_mm256_div_pd(one, q), _mm256_cmp_pd(q, zero, _CMP_NEQ_UQ));
            cu[coord][h] = _mm256_mul_pd(At4(planes.s[coord], px[h]), inv);
            cv[coord][h] = _mm256_mul_pd(At4(planes.t[coord], px[h]), inv);
        }
    }
    __m128i tex[GX_MAX_TEVSTAGE][H];
    if (!setup.indirect)
    {
        for (int i = 0; i < setup.stages; ++i)
        {
            const GXTevStageState& st = s.tev[i];
            if (st.map >= GX_MAX_TEXMAP)
                continue;
            const int coord = st.coord < 8 ? st.coord : 0;
            SampleGroups<H>(maps.map[st.map], cu[coord], cv[coord], tex[i]);
        }
        for (int h = 0; h < H; ++h)
        {
            __m128i groupTex[GX_MAX_TEVSTAGE];
            for (int i = 0; i < setup.stages; ++i)
                if (s.tev[i].map < GX_MAX_TEXMAP)
                    groupTex[i] = tex[i][h];
            out[h] = TevFour(setup, ras[h], groupTex, nullptr);
        }
        return;
    }
    __m128i indirect[GX_MAX_INDTEXSTAGE][H];
    const int indStages = Min<int>(s.numIndStages, GX_MAX_INDTEXSTAGE);
    for (int n = 0; n < indStages; ++n)
    {
        const GXIndStageState& ind = s.indStages[n];
        for (int h = 0; h < H; ++h)
            indirect[n][h] = _mm_setzero_si128();
        if (ind.map >= GX_MAX_TEXMAP || ind.coord >= 8)
            continue;
        __m256d u[H], v[H];
        for (int h = 0; h < H; ++h)
        {
            u[h] = _mm256_mul_pd(cu[ind.coord][h], _mm256_set1_pd(setup.indCoordScale[n][0]));
            v[h] = _mm256_mul_pd(cv[ind.coord][h], _mm256_set1_pd(setup.indCoordScale[n][1]));
        }
        SampleGroups<H>(maps.map[ind.map], u, v, indirect[n]);
    }
    static const int kOffsetMask[4] = {0xFF, 0x1F, 0x0F, 0x07};
    static const int kBumpMask[4] = {0xF8, 0xE0, 0xF0, 0xF8};
    __m128i bumps[H][GX_MAX_TEVSTAGE];
    __m256d previousU[H], previousV[H];
    for (int h = 0; h < H; ++h)
        previousU[h] = zero, previousV[h] = zero;
    for (int i = 0; i < setup.stages; ++i)
    {
        const GXTevStageState& st = s.tev[i];
        const int coord = st.coord < 8 ? st.coord : 0;
        const TexUnit* unit = st.map < GX_MAX_TEXMAP ? &setup.tex[st.map] : nullptr;
        const double wd = unit && unit->valid ? unit->levels[0].width : 1.0;
        const double hd = unit && unit->valid ? unit->levels[0].height : 1.0;
        const double* inv = setup.stageInvSize[i];
        __m256d u[H], v[H];
        for (int h = 0; h < H; ++h)
        {
            bumps[h][i] = _mm_setzero_si128();
            __m256d atU = _mm256_mul_pd(cu[coord][h], _mm256_set1_pd(wd));
            __m256d atV = _mm256_mul_pd(cv[coord][h], _mm256_set1_pd(hd));
            if (!st.direct)
            {
                const __m128i t = st.indStage < indStages ? indirect[st.indStage][h] : _mm_setzero_si128();
                const int format = st.indFormat & 3;
                __m256d stu[3];
                __m128i bump[3];
                for (int k = 0; k < 3; ++k)
                {
                    const __m128i byte = _mm_and_si128(_mm_srli_epi32(t, 8 * k), _mm_set1_epi32(0xFF));
                    bump[k] = _mm_and_si128(byte, _mm_set1_epi32(kBumpMask[format]));
                    __m128i offset = _mm_and_si128(byte, _mm_set1_epi32(kOffsetMask[format]));
                    if (st.indBias & (1 << k))
                        offset = _mm_add_epi32(offset, _mm_set1_epi32(format == GX_ITF_8 ? -128 : 1));
                    stu[k] = _mm256_cvtepi32_pd(offset);
                }
                if (st.indAlpha >= GX_ITBA_S && st.indAlpha <= GX_ITBA_U)
                {
                    bumps[h][i] = bump[st.indAlpha - GX_ITBA_S];
                    if (setup.bump[i] == GX_ALPHA_BUMPN)
                    {
                        alignas(16) int b[4];
                        _mm_store_si128(reinterpret_cast<__m128i*>(b), bumps[h][i]);
                        for (int& value : b)
                            value = (value * 255 + kBumpMask[format] / 2) / kBumpMask[format];
                        bumps[h][i] = _mm_load_si128(reinterpret_cast<const __m128i*>(b));
                    }
                }
                __m256d offsetU = zero, offsetV = zero;
                if (st.indMatrix >= GX_ITM_0 && st.indMatrix <= GX_ITM_2)
                {
                    const GXIndMatrixState& m = s.indMatrices[st.indMatrix - GX_ITM_0];
                    const __m256d scale = _mm256_set1_pd(setup.indMatrixScale[st.indMatrix - GX_ITM_0]);
                    __m256d offset[2];
                    for (int r = 0; r < 2; ++r)
                    {
                        const __m256d sum =
                            _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(m.m[r][0]), stu[0]),
                                                        _mm256_mul_pd(_mm256_set1_pd(m.m[r][1]), stu[1])),
                                          _mm256_mul_pd(_mm256_set1_pd(m.m[r][2]), stu[2]));
                        offset[r] = _mm256_mul_pd(sum, scale);
                    }
                    offsetU = offset[0], offsetV = offset[1];
                }
                atU = _mm256_add_pd(WrapIndirectFour(atU, st.indWrapS), offsetU);
                atV = _mm256_add_pd(WrapIndirectFour(atV, st.indWrapT), offsetV);
                if (st.indAddPrevious)
                    atU = _mm256_add_pd(atU, previousU[h]), atV = _mm256_add_pd(atV, previousV[h]);
            }
            previousU[h] = atU, previousV[h] = atV;
            if (!unit)
                continue;
            u[h] = inv[0] != 0 ? _mm256_mul_pd(atU, _mm256_set1_pd(inv[0])) : _mm256_div_pd(atU, _mm256_set1_pd(wd));
            v[h] = inv[1] != 0 ? _mm256_mul_pd(atV, _mm256_set1_pd(inv[1])) : _mm256_div_pd(atV, _mm256_set1_pd(hd));
        }
        if (unit)
            SampleGroups<H>(maps.map[st.map], u, v, tex[i]);
    }
    for (int h = 0; h < H; ++h)
    {
        __m128i groupTex[GX_MAX_TEVSTAGE];
        for (int i = 0; i < setup.stages; ++i)
            if (s.tev[i].map < GX_MAX_TEXMAP)
                groupTex[i] = tex[i][h];
        out[h] = TevFour(setup, ras[h], groupTex, bumps[h]);
    }
}

// ---- The stages eight pixels a step, their settings hoisted for the span ----

// A plane along a row in four double lanes, broadcast once a span.
struct PlaneLanes
{
    __m256d a, by, c;
};

[[gnu::target("avx2"), gnu::always_inline]] inline PlaneLanes LanesOf(const RowPlane& p)
{
    return {_mm256_set1_pd(p.a), _mm256_set1_pd(p.by), _mm256_set1_pd(p.c)};
}

// At4's sum, in its order.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256d AtLanes(const PlaneLanes& p, __m256d px)
{
    return _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(p.a, px), p.by), p.c);
}

bool SamePlane(const RowPlane& a, const RowPlane& b)
{
    // Bit for bit: the same sums then give the same values.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A stage's settings for eight pixels (two registers of four, each pixel's
// colour and alpha in four 16-bit lanes), worked out once a span.
struct StageEight
{
    __m256i negate, bias, times, halve, low, high, konst, texSwap, rasSwap;
    // Each input's slots, colour and alpha, as places in the bank (bytes),
    // and the bytes the colour takes (its own, or its alpha's in every
    // channel).
    uint16_t colourAt[4], alphaAt[4];
    __m256i pick[4];
    bool clamps;                       // some of a, b, c may lie outside 0..255
    bool lerps;                        // some of a, b, c is not zero
    bool negates;
    bool tail;                         // a bias, a scale or a halving
    bool oneOut;                       // colour and alpha to one slot
    uint8_t colourOut, alphaOut;
    int8_t map;                        // -1 none
    int8_t ras;                        // the channel read, -1 none
    bool texInOrder, rasInOrder;
};

// ---- The stages built for one shape ------------------------------------------------------

// How a stage's map filters (as SampleGroups chooses) and how its
// coordinate reaches it.
enum : uint8_t
{
    kNoSample,
    kRepeating,
    kLinear,
    kNearest
};
enum : uint8_t
{
    kAsIs,        // the coordinate as it stands
    kThroughSize, // times the map's size, then back
    kOffset       // times the size, wrapped, the indirect offsets added, back
};
// A colour input's slot read as its alpha in every channel.
constexpr uint8_t kAlphaOf = 0x80;

// One stage as far as the operations of a step depend on it; what a step
// reads besides (constants, registers, sizes, the offset matrix, planes) it
// takes from StagesEight.
struct ShapeStage
{
    uint8_t colour[4] = {SLOT_ZERO, SLOT_ZERO, SLOT_ZERO, SLOT_ZERO};
    uint8_t alpha[4] = {SLOT_ZERO, SLOT_ZERO, SLOT_ZERO, SLOT_ZERO};
    uint8_t colourOut = 0, alphaOut = 0;
    int8_t ras = -1; // the channel read, -1 none
    // The swap tables' channels, where the stage reads a channel or a map.
    uint8_t rasOrder[4] = {0, 1, 2, 3}, texOrder[4] = {0, 1, 2, 3};
    uint8_t filter = kNoSample, reach = kAsIs, coord = 0;
    bool byInverseU = false, byInverseV = false;
    // With offsets: the indirect stage (-1 none: its texel reads as zero),
    // the format and bias bits, the wraps, and the matrix's terms that are
    // not zero (bit 3 r + k: row r, column k).
    int8_t indStage = -1;
    uint8_t format = 0, bias = 0, wrapS = 0, wrapT = 0, terms = 0;
    constexpr bool operator==(const ShapeStage&) const = default;
};

// A draw's stages, each stage's op an addition with no bias, scale one and
// clamped: every slot then holds values in 0..255 and a stage's output is
// its d plus its lerp.
struct StagesShape
{
    int stages = 0;
    ShapeStage stage[GX_MAX_TEVSTAGE] = {};
    int indStages = 0;
    uint8_t indFilter[GX_MAX_INDTEXSTAGE] = {}, indCoord[GX_MAX_INDTEXSTAGE] = {};
    constexpr bool operator==(const StagesShape&) const = default;
};

// The draw's stages as a shape (StagesEightServes holds); false where some
// stage's op is not such an addition.
bool ShapeOf(const Setup& setup, StagesShape& shape)
{
    const GXState& s = *setup.s;
    shape = StagesShape();
    shape.stages = setup.stages;
    const auto filterOf = [&setup](uint32_t map) -> uint8_t {
        const TexUnit& unit = setup.tex[map];
        if (unit.magFilter == GX_NEAR)
            return kNearest;
        return unit.wrapS == GX_REPEAT && unit.wrapT == GX_REPEAT ? kRepeating : kLinear;
    };
    shape.indStages = setup.indirect ? Min<int>(s.numIndStages, GX_MAX_INDTEXSTAGE) : 0;
    for (int n = 0; n < shape.indStages; ++n)
    {
        const GXIndStageState& ind = s.indStages[n];
        if (ind.map < GX_MAX_TEXMAP && ind.coord < 8)
            shape.indFilter[n] = filterOf(ind.map), shape.indCoord[n] = ind.coord;
    }
    for (int i = 0; i < setup.stages; ++i)
    {
        const GXTevStageState& st = s.tev[i];
        if (st.colorOp != GX_TEV_ADD || st.alphaOp != GX_TEV_ADD || st.colorBias != GX_TB_ZERO ||
            st.alphaBias != GX_TB_ZERO || st.colorScale != GX_CS_SCALE_1 || st.alphaScale != GX_CS_SCALE_1 ||
            !st.colorClamp || !st.alphaClamp || setup.bump[i])
            return false;
        ShapeStage& to = shape.stage[i];
        for (int j = 0; j < 4; ++j)
        {
            const TevInput c = setup.colorIn[i][j];
            to.colour[j] = static_cast<uint8_t>(c.slot | (c.alpha ? kAlphaOf : 0));
            to.alpha[j] = setup.alphaIn[i][j];
        }
        to.colourOut = st.colorOut & 3, to.alphaOut = st.alphaOut & 3;
        to.ras = setup.rasChannel[i];
        for (int k = 0; k < 4; ++k)
        {
            if (to.ras >= 0)
                to.rasOrder[k] = s.swapTables[st.rasSwap & 3][k] & 3;
            if (st.map < GX_MAX_TEXMAP)
                to.texOrder[k] = s.swapTables[st.texSwap & 3][k] & 3;
        }
        if (st.map >= GX_MAX_TEXMAP)
            continue;
        to.filter = filterOf(st.map);
        to.coord = st.coord < 8 ? st.coord : 0;
        const double* inv = setup.stageInvSize[i];
        const bool direct = st.direct || !setup.indirect;
        if (direct && (!setup.indirect || (inv[0] != 0 && inv[1] != 0)))
            continue;
        to.byInverseU = inv[0] != 0, to.byInverseV = inv[1] != 0;
        to.reach = direct ? kThroughSize : kOffset;
        if (direct)
            continue;
        to.indStage = st.indStage < shape.indStages ? static_cast<int8_t>(st.indStage) : int8_t{-1};
        to.format = st.indFormat & 3, to.bias = st.indBias & 7;
        to.wrapS = st.indWrapS, to.wrapT = st.indWrapT;
        if (st.indMatrix >= GX_ITM_0 && st.indMatrix <= GX_ITM_2)
        {
            const GXIndMatrixState& m = s.indMatrices[st.indMatrix - GX_ITM_0];
            for (int r = 0; r < 2; ++r)
                for (int k = 0; k < 3; ++k)
                    if (m.m[r][k] != 0)
                        to.terms |= static_cast<uint8_t>(1u << (3 * r + k));
        }
    }
    return true;
}

// The water's: two repeating layers averaged into a register, the frame
// behind shifted by the bump map and faded by the vertex alpha, the sky
// shifted alike and mixed by the vertex colour's red, the layers over it by
// the vertex alpha; the bump map read at the first layer's coordinates.
constexpr StagesShape WaterShape()
{
    StagesShape w;
    w.stages = 6;
    w.indStages = 1;
    w.indFilter[0] = kRepeating, w.indCoord[0] = 0;
    const auto stage = [&w](int i, std::array<uint8_t, 4> colour, std::array<uint8_t, 4> alpha, uint8_t colourOut,
                            int8_t ras, uint8_t filter, uint8_t reach, uint8_t coord) {
        ShapeStage& st = w.stage[i];
        for (int j = 0; j < 4; ++j)
            st.colour[j] = colour[j], st.alpha[j] = alpha[j];
        st.colourOut = colourOut;
        st.ras = ras, st.filter = filter, st.reach = reach, st.coord = coord;
        if (reach == kOffset)
            st.indStage = 0, st.format = GX_ITF_8, st.bias = GX_ITB_STU, st.terms = 1 | 1 << 4;
    };
    constexpr uint8_t Z = SLOT_ZERO, T = SLOT_TEX, R = SLOT_RAS, K = SLOT_KONST;
    stage(0, {Z, Z, Z, T}, {Z, Z, Z, T}, 0, -1, kRepeating, kAsIs, 0);
    stage(1, {T, 0, SLOT_HALF, Z}, {Z, Z, Z, 0}, 1, -1, kRepeating, kAsIs, 1);
    stage(2, {Z, Z, Z, T}, {Z, Z, Z, K}, 3, -1, kLinear, kOffset, 2);
    stage(3, {T, 3, R | kAlphaOf, Z}, {Z, Z, Z, 0}, 2, 0, kLinear, kThroughSize, 2);
    stage(4, {2, T, R, Z}, {Z, Z, Z, 0}, 0, 0, kLinear, kOffset, 3);
    w.stage[4].rasOrder[0] = w.stage[4].rasOrder[1] = w.stage[4].rasOrder[2] = 0;
    stage(5, {0, 1, R | kAlphaOf, Z}, {Z, Z, Z, K}, 0, 0, kNoSample, kAsIs, 0);
    return w;
}
constexpr StagesShape kWaterShape = WaterShape();

// What a step of shape S reads: the coordinates, each channel's bytes.
struct ShapeReads
{
    unsigned coords = 0, bytes[2] = {0, 0};
};

constexpr ShapeReads ReadsOf(const StagesShape& S)
{
    ShapeReads r;
    for (int n = 0; n < S.indStages; ++n)
        if (S.indFilter[n] != kNoSample)
            r.coords |= 1u << S.indCoord[n];
    for (int i = 0; i < S.stages; ++i)
    {
        const ShapeStage& st = S.stage[i];
        if (st.filter != kNoSample)
            r.coords |= 1u << st.coord;
        if (st.ras < 0)
            continue;
        for (int j = 0; j < 4; ++j)
        {
            const bool alphaOf = (st.colour[j] & kAlphaOf) != 0;
            if ((st.colour[j] & ~kAlphaOf) == SLOT_RAS)
                for (int k = alphaOf ? 3 : 0; k < (alphaOf ? 4 : 3); ++k)
                    r.bytes[st.ras] |= 1u << st.rasOrder[k];
            if (st.alpha[j] == SLOT_RAS)
                r.bytes[st.ras] |= 1u << st.rasOrder[3];
        }
    }
    return r;
}

// How a coordinate's 1 / q is found for a step: worked out (q varies), the
// pixel's w (q's plane is 1 / w's), or the same for every pixel.
enum : uint8_t
{
    kQVaries,
    kQIsInvW,
    kQFixed
};

// What a step of eight reads: the stages' settings worked out once a draw
// (StagesEightDrawPlan), the planes and maps once a span (StagesEightPlan).
struct StagesEight
{
    uint64_t draw = 0; // the draw whose settings these are; 0: none
    bool wFixed;
    __m256d w;
    PlaneLanes invW;
    bool rasFixed;
    bool needChannel[2];
    __m256i rasWord[2];
    PlaneLanes colour[2][4];
    unsigned coords = 0;
    PlaneLanes s[8], t[8], q[8];
    uint8_t qKind[8];
    __m256d fixedInv[8];
    int indStages = 0;
    struct Indirect
    {
        const HoistedMap* map;
        int mapIndex; // -1 none
        int coord;
        __m256d scaleU, scaleV;
        // The water's: a repeating or clamped map's constants
        // (StagesEightDrawPlan).
        RepeatingLinearEight::Lanes repeating;
        LinearEight::Lanes linear;
    } indirect[GX_MAX_INDTEXSTAGE];
    // Each stage's sample: its coordinate as it stands (a direct stage of a
    // map whose sizes are powers of two: (u w) / w is u), or through its
    // texels, the indirect offsets and back.
    struct Sample
    {
        const HoistedMap* map;
        int mapIndex; // -1 none
        int coord;
        bool asIs, direct;
        int indStage;
        uint8_t wrapS, wrapT;
        __m256d wd, hd, invU, invV;
        bool byInvU, byInvV;
        // The offset's matrix terms that are not zero (by column), each
        // with the matrix's scale, for the two rows; which columns.
        bool matrix;
        bool column[3];
        __m256d m[2][3], scale;
        int offsetMask, offsetBias[3];
        RepeatingLinearEight::Lanes repeating; // as Indirect's
        LinearEight::Lanes linear;
    } sample[GX_MAX_TEVSTAGE];
    int stages;
    StageEight stage[GX_MAX_TEVSTAGE];
    __m256i registers[4];
    // The stages have the water's shape (ShapedStep serves them); the
    // coordinates its steps read, and those whose q is the one before's.
    bool water = false;
    unsigned shapeCoords = 0;
    bool qAsBefore[8] = {};
};

// Whether the eight-pixel steps (StagesEightStep) serve the draw's spans
// (else StagesGroups): no stage adds the previous stage's coordinate or
// reads a bump alpha.
bool StagesEightServes(const Setup& setup)
{
    const GXState& s = *setup.s;
    for (int i = 0; i < setup.stages; ++i)
    {
        const GXTevStageState& st = s.tev[i];
        if (setup.bump[i] || (!st.direct && (st.indAddPrevious || (st.indAlpha >= GX_ITBA_S && st.indAlpha <= GX_ITBA_U))))
            return false;
    }
    return true;
}

// Fills the settings of `plan` that all the draw's spans share.
[[gnu::target("avx2")]] void StagesEightDrawPlan(const Setup& setup, StagesEight& plan)
{
    const GXState& s = *setup.s;
    plan.draw = setup.drawId;
    for (int c = 0; c < 2; ++c)
        plan.needChannel[c] = setup.needChannel[c];
    plan.coords = 0;
    for (int i = 0; i < setup.stages; ++i)
        if (setup.indirect || s.tev[i].map < GX_MAX_TEXMAP)
            plan.coords |= 1u << (s.tev[i].coord < 8 ? s.tev[i].coord : 0);
    plan.indStages = setup.indirect ? Min<int>(s.numIndStages, GX_MAX_INDTEXSTAGE) : 0;
    for (int n = 0; n < plan.indStages; ++n)
    {
        const GXIndStageState& ind = s.indStages[n];
        StagesEight::Indirect& to = plan.indirect[n];
        to.map = nullptr;
        to.mapIndex = -1;
        if (ind.map >= GX_MAX_TEXMAP || ind.coord >= 8)
            continue;
        to.mapIndex = ind.map;
        to.coord = ind.coord;
        to.scaleU = _mm256_set1_pd(setup.indCoordScale[n][0]);
        to.scaleV = _mm256_set1_pd(setup.indCoordScale[n][1]);
        plan.coords |= 1u << ind.coord;
    }
    static const int kOffsetMask[4] = {0xFF, 0x1F, 0x0F, 0x07};
    plan.stages = setup.stages;
    for (int i = 0; i < setup.stages; ++i)
    {
        const GXTevStageState& st = s.tev[i];
        StagesEight::Sample& sample = plan.sample[i];
        sample.map = nullptr;
        sample.mapIndex = st.map < GX_MAX_TEXMAP ? st.map : -1;
        sample.coord = st.coord < 8 ? st.coord : 0;
        sample.direct = st.direct || !setup.indirect;
        const double* inv = setup.stageInvSize[i];
        sample.asIs = sample.direct && (!setup.indirect || (inv[0] != 0 && inv[1] != 0));
        if (sample.mapIndex >= 0)
        {
            const TexUnit& unit = setup.tex[st.map];
            sample.wd = _mm256_set1_pd(unit.valid ? unit.levels[0].width : 1.0);
            sample.hd = _mm256_set1_pd(unit.valid ? unit.levels[0].height : 1.0);
        }
        sample.byInvU = inv[0] != 0, sample.byInvV = inv[1] != 0;
        sample.invU = _mm256_set1_pd(inv[0]), sample.invV = _mm256_set1_pd(inv[1]);
        sample.indStage = st.indStage < plan.indStages ? st.indStage : -1;
        sample.wrapS = st.indWrapS, sample.wrapT = st.indWrapT;
        sample.matrix = !sample.direct && st.indMatrix >= GX_ITM_0 && st.indMatrix <= GX_ITM_2;
        if (sample.matrix)
        {
            const GXIndMatrixState& m = s.indMatrices[st.indMatrix - GX_ITM_0];
            sample.scale = _mm256_set1_pd(setup.indMatrixScale[st.indMatrix - GX_ITM_0]);
            const int format = st.indFormat & 3;
            sample.offsetMask = kOffsetMask[format];
            for (int k = 0; k < 3; ++k)
            {
                // A zero term (of either sign) added changes nothing but the
                // sign of a zero sum, which samples as the other zero.
                sample.column[k] = m.m[0][k] != 0 || m.m[1][k] != 0;
                sample.offsetBias[k] = (st.indBias & (1 << k)) ? (format == GX_ITF_8 ? -128 : 1) : 0;
                for (int r = 0; r < 2; ++r)
                    sample.m[r][k] = _mm256_set1_pd(m.m[r][k]);
            }
        }
    }
    // The stages' settings, and which slots hold values in 0..255 (colour
    // lanes, alpha lane) as each stage reads them.
    bool colourInRange[SLOT_COUNT], alphaInRange[SLOT_COUNT];
    for (int k = 0; k < SLOT_COUNT; ++k)
        colourInRange[k] = alphaInRange[k] = true;
    for (int r = 0; r < 4; ++r)
        plan.registers[r] = _mm256_broadcastq_epi64(setup.tevRegisterLanes[r]);
    for (int i = 0; i < setup.stages; ++i)
    {
        const GXTevStageState& st = s.tev[i];
        const Setup::TevLaneSettings& settings = setup.tevLanes[i];
        StageEight& stage = plan.stage[i];
        stage.negate = _mm256_broadcastq_epi64(settings.negate), stage.bias = _mm256_broadcastq_epi64(settings.bias);
        stage.times = _mm256_broadcastq_epi64(settings.times), stage.halve = _mm256_broadcastq_epi64(settings.halve);
        stage.low = _mm256_broadcastq_epi64(settings.low), stage.high = _mm256_broadcastq_epi64(settings.high);
        stage.konst = _mm256_broadcastq_epi64(settings.konst);
        const auto none = [](__m128i v) { return _mm_movemask_epi8(_mm_cmpeq_epi16(v, _mm_setzero_si128())) == 0xFFFF; };
        stage.negates = !none(settings.negate);
        // Lanes 0..3 hold the settings (4..7 are zeros).
        const bool scales = (_mm_movemask_epi8(_mm_cmpeq_epi16(settings.times, _mm_set1_epi16(1))) & 0xFF) != 0xFF;
        stage.tail = !none(settings.bias) || scales || !none(settings.halve);
        stage.map = st.map < GX_MAX_TEXMAP ? static_cast<int8_t>(st.map) : int8_t{-1};
        stage.ras = setup.rasChannel[i];
        stage.texInOrder = settings.texInOrder, stage.rasInOrder = settings.rasInOrder;
        stage.texSwap = _mm256_broadcastsi128_si256(SwapFour(s.swapTables[st.texSwap & 3]));
        stage.rasSwap = _mm256_broadcastsi128_si256(SwapFour(s.swapTables[st.rasSwap & 3]));
        stage.lerps = stage.clamps = false;
        for (int j = 0; j < 4; ++j)
        {
            const TevInput c = setup.colorIn[i][j];
            stage.colourAt[j] = static_cast<uint16_t>(c.slot * 2 * sizeof(__m256i));
            stage.alphaAt[j] = static_cast<uint16_t>(setup.alphaIn[i][j] * 2 * sizeof(__m256i));
            stage.pick[j] = c.alpha ? _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15, 6, 7, 6, 7,
                                                       6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15)
                                    : _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3,
                                                       4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
            const bool inRange = (c.alpha ? alphaInRange[c.slot] : colourInRange[c.slot]) &&
                                 alphaInRange[setup.alphaIn[i][j]];
            if (j < 3)
            {
                stage.clamps = stage.clamps || !inRange;
                stage.lerps = stage.lerps || c.slot != SLOT_ZERO || setup.alphaIn[i][j] != SLOT_ZERO;
            }
        }
        stage.colourOut = st.colorOut & 3, stage.alphaOut = st.alphaOut & 3;
        stage.oneOut = stage.colourOut == stage.alphaOut;
        colourInRange[stage.colourOut] = st.colorClamp != 0;
        alphaInRange[stage.alphaOut] = st.alphaClamp != 0;
    }
    StagesShape shape;
    plan.water = ShapeOf(setup, shape) && shape == kWaterShape;
    plan.shapeCoords = plan.water ? ReadsOf(kWaterShape).coords : 0;
    if (!plan.water)
        return;
    // The water's bilinear maps' constants, from the sizes the spans' maps
    // take (their level 0's, HoistMaps).
    const auto prepare = [&setup](int map, uint8_t filter, auto& to) __attribute__((target("avx2")))
    {
        if (filter != kRepeating && filter != kLinear)
            return;
        const TexImage& level = setup.tex[map].levels[0];
        const int w = static_cast<int>(level.width), h = static_cast<int>(level.height);
        if (filter == kRepeating)
            to.repeating = RepeatingLinearEight(nullptr, w, h).Prepare();
        else
            to.linear = LinearEight{nullptr, w, h, GX_CLAMP, GX_CLAMP}.Prepare();
    };
    for (int n = 0; n < plan.indStages; ++n)
        prepare(plan.indirect[n].mapIndex, kWaterShape.indFilter[n], plan.indirect[n]);
    for (int i = 0; i < plan.stages; ++i)
        prepare(plan.sample[i].mapIndex, kWaterShape.stage[i].filter, plan.sample[i]);
}

// Fills the rest of `plan` (StagesEightDrawPlan's done) for row y's span of
// the general path: the triangle's planes along the row, the span's maps.
[[gnu::target("avx2")]] void StagesEightPlan(const TriShade& tri, const HoistedMaps& maps, double py, StagesEight& plan)
{
    const TriPlanes& p = tri.planes;
    const RowPlane invW(p.invW, py);
    plan.wFixed = tri.wFixed;
    plan.w = _mm256_set1_pd(tri.w);
    plan.invW = LanesOf(invW);
    plan.rasFixed = tri.rasFixed;
    for (int c = 0; c < 2; ++c)
    {
        plan.rasWord[c] = _mm256_setzero_si256();
        if (!plan.needChannel[c])
            continue;
        if (tri.rasFixed)
        {
            const int* v = tri.ras[c].c;
            plan.rasWord[c] = _mm256_set1_epi32(static_cast<int>(Pack(v[0], v[1], v[2], v[3])));
        }
        else
            for (int k = 0; k < 4; ++k)
                plan.colour[c][k] = LanesOf(RowPlane(p.attr[A_CLR0 + 4 * c + k], py));
    }
    for (int n = 0; n < plan.indStages; ++n)
    {
        StagesEight::Indirect& ind = plan.indirect[n];
        ind.map = ind.mapIndex >= 0 ? &maps.map[ind.mapIndex] : nullptr;
    }
    for (int i = 0; i < plan.stages; ++i)
    {
        StagesEight::Sample& sample = plan.sample[i];
        sample.map = sample.mapIndex >= 0 ? &maps.map[sample.mapIndex] : nullptr;
    }
    const __m256d px = _mm256_set_pd(3.5, 2.5, 1.5, 0.5), zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0);
    for (unsigned coords = plan.coords; coords != 0; coords &= coords - 1)
    {
        const int coord = std::countr_zero(coords);
        const RowPlane q(p.attr[A_TEX + 3 * coord + 2], py);
        plan.s[coord] = LanesOf(RowPlane(p.attr[A_TEX + 3 * coord], py));
        plan.t[coord] = LanesOf(RowPlane(p.attr[A_TEX + 3 * coord + 1], py));
        plan.q[coord] = LanesOf(q);
        plan.qKind[coord] = kQVaries;
        if (!tri.wFixed && SamePlane(q, invW))
            plan.qKind[coord] = kQIsInvW;
        else if (q.a == 0 && q.by == 0)
        {
            // a x px and by are zeros, so the sum is c whatever the pixel
            // (or a zero of either sign where c is one): worked out once.
            const __m256d at = AtLanes(plan.q[coord], px);
            plan.fixedInv[coord] = _mm256_and_pd(_mm256_div_pd(one, at), _mm256_cmp_pd(at, zero, _CMP_NEQ_UQ));
            plan.qKind[coord] = kQFixed;
        }
    }
    int before = -1;
    for (unsigned coords = plan.shapeCoords; coords != 0; coords &= coords - 1)
    {
        const int coord = std::countr_zero(coords);
        plan.qAsBefore[coord] = before >= 0 && SamePlane(RowPlane(p.attr[A_TEX + 3 * coord + 2], py),
                                                         RowPlane(p.attr[A_TEX + 3 * before + 2], py));
        before = coord;
    }
}

// Eight texel words (or colour words) widened: pixels 0..3, 4..7.
[[gnu::target("avx2"), gnu::always_inline]] inline void WidenEight(__m256i words, __m256i (&out)[2])
{
    out[0] = _mm256_cvtepu8_epi16(_mm256_castsi256_si128(words));
    out[1] = _mm256_cvtepu8_epi16(_mm256_extracti128_si256(words, 1));
}

// TevFour for eight pixels with the span's settings: ras[c] the channel
// words, tex[i] each stage's texels; the outputs as texel words. The lerp
// goes in unsigned 16-bit lanes: a (256 - c) + b c + 128 with a, b in
// 0..255 and c in 0..256 is at most 255 x 256 + 128 = 65408, each product
// at most 65280, so no lane wraps and the shift right by eight is the sum's
// quotient, as TevLerp's.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i TevEight(const StagesEight& plan,
                                                                    const __m256i (&ras)[2], const __m256i* tex)
{
    __m256i bank[SLOT_COUNT][2];
    const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi16(255), full = _mm256_set1_epi16(256);
    const __m256i one = _mm256_set1_epi16(1), roundHalf = _mm256_set1_epi16(128);
    for (int h = 0; h < 2; ++h)
    {
        for (int r = 0; r < 4; ++r)
            bank[r][h] = plan.registers[r];
        bank[SLOT_ONE][h] = top, bank[SLOT_HALF][h] = roundHalf, bank[SLOT_ZERO][h] = zero;
    }
    for (int i = 0; i < plan.stages; ++i)
    {
        const StageEight& st = plan.stage[i];
        bank[SLOT_RAS][0] = bank[SLOT_RAS][1] = zero;
        if (st.ras >= 0)
        {
            __m256i c = ras[st.ras];
            if (!st.rasInOrder)
                c = _mm256_shuffle_epi8(c, st.rasSwap);
            WidenEight(c, bank[SLOT_RAS]);
        }
        bank[SLOT_TEX][0] = bank[SLOT_TEX][1] = top;
        if (st.map >= 0)
        {
            __m256i t = tex[i];
            if (!st.texInOrder)
                t = _mm256_shuffle_epi8(t, st.texSwap);
            WidenEight(t, bank[SLOT_TEX]);
        }
        bank[SLOT_KONST][0] = bank[SLOT_KONST][1] = st.konst;
        // Each input's colour slot (its bytes as they are or its alpha's in
        // every channel) with the alpha slot's lanes 3 and 7 (the pixels'
        // alphas): the same steps whatever the slots. Each choice below is
        // made once for both halves.
        __m256i in[4][2];
        for (int j = 0; j < 4; ++j)
        {
            const __m256i* colour = reinterpret_cast<const __m256i*>(reinterpret_cast<const char*>(bank) + st.colourAt[j]);
            const __m256i* alpha = reinterpret_cast<const __m256i*>(reinterpret_cast<const char*>(bank) + st.alphaAt[j]);
            for (int h = 0; h < 2; ++h)
                in[j][h] = _mm256_blend_epi16(_mm256_shuffle_epi8(colour[h], st.pick[j]), alpha[h], 0x88);
        }
        __m256i v[2] = {in[3][0], in[3][1]};
        if (st.lerps)
        {
            if (st.clamps)
                for (int j = 0; j < 3; ++j)
                    for (int h = 0; h < 2; ++h)
                        in[j][h] = _mm256_min_epi16(_mm256_max_epi16(in[j][h], zero), top);
            __m256i lerp[2];
            for (int h = 0; h < 2; ++h)
            {
                const __m256i c = _mm256_add_epi16(in[2][h], _mm256_srli_epi16(in[2][h], 7));
                const __m256i sum = _mm256_add_epi16(
                    _mm256_add_epi16(_mm256_mullo_epi16(in[0][h], _mm256_sub_epi16(full, c)), _mm256_mullo_epi16(in[1][h], c)),
                    roundHalf);
                lerp[h] = _mm256_srli_epi16(sum, 8);
            }
            if (st.negates)
                for (int h = 0; h < 2; ++h)
                    lerp[h] = _mm256_sub_epi16(_mm256_xor_si256(lerp[h], st.negate), st.negate);
            for (int h = 0; h < 2; ++h)
                v[h] = _mm256_add_epi16(v[h], lerp[h]);
        }
        if (st.tail)
            for (int h = 0; h < 2; ++h)
            {
                v[h] = _mm256_mullo_epi16(_mm256_add_epi16(v[h], st.bias), st.times);
                const __m256i halved =
                    _mm256_srai_epi16(_mm256_add_epi16(v[h], _mm256_and_si256(_mm256_srli_epi16(v[h], 15), one)), 1);
                v[h] = _mm256_blendv_epi8(v[h], halved, st.halve);
            }
        for (int h = 0; h < 2; ++h)
            v[h] = _mm256_min_epi16(_mm256_max_epi16(v[h], st.low), st.high);
        __m256i* colourOut = bank[st.colourOut];
        if (st.oneOut)
            colourOut[0] = v[0], colourOut[1] = v[1];
        else
        {
            __m256i* alphaOut = bank[st.alphaOut];
            for (int h = 0; h < 2; ++h)
            {
                colourOut[h] = _mm256_blend_epi16(v[h], colourOut[h], 0x88);
                alphaOut[h] = _mm256_blend_epi16(alphaOut[h], v[h], 0x88);
            }
        }
    }
    // Saturating to bytes clamps as Tev's last step does.
    return _mm256_permute4x64_epi64(_mm256_packus_epi16(bank[0][0], bank[0][1]), _MM_SHUFFLE(3, 1, 2, 0));
}

// A map looked up for the span sampled at eight coordinates (double lanes,
// pixels 0..3 and 4..7), as SampleGroups<2> samples them.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i SampleEightAt(const HoistedMap& map, __m256d u0, __m256d u1,
                                                                          __m256d v0, __m256d v1)
{
    const __m256d u[2] = {u0, u1}, v[2] = {v0, v1};
    __m128i out[2];
    SampleGroups<2>(map, u, v, out);
    return _mm256_set_m128i(out[1], out[0]);
}

// A step's w at its two halves' pixels: 1 / w, or 0 where it is 0 (NaN
// stays NaN, as the scalar test leaves it).
[[gnu::target("avx2")]] inline void StepW(const StagesEight& plan, const __m256d (&px)[2], __m256d (&w)[2])
{
    w[0] = w[1] = plan.w;
    if (plan.wFixed)
        return;
    const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0);
    for (int h = 0; h < 2; ++h)
    {
        const __m256d iw = AtLanes(plan.invW, px[h]);
        w[h] = _mm256_and_pd(_mm256_div_pd(one, iw), _mm256_cmp_pd(iw, zero, _CMP_NEQ_UQ));
    }
}

// The stages' outputs at eight pixels of a row (centres px, px + 4) from the
// span's plan: what StagesGroups<2> gives, as texel words.
[[gnu::target("avx2")]] __m256i StagesEightStep(const StagesEight& plan, __m256d px0)
{
    const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0);
    const __m256d px[2] = {px0, _mm256_add_pd(px0, _mm256_set1_pd(4.0))};
    __m256d w[2];
    StepW(plan, px, w);
    __m256i ras[2];
    for (int c = 0; c < 2; ++c)
    {
        ras[c] = plan.rasWord[c];
        if (!plan.needChannel[c] || plan.rasFixed)
            continue;
        const __m256d top = _mm256_set1_pd(255.0), half = _mm256_set1_pd(0.5);
        __m128i words[2];
        for (int h = 0; h < 2; ++h)
        {
            words[h] = _mm_setzero_si128();
            for (int k = 0; k < 4; ++k)
            {
                // RoundInto(v, 0, 255): NaN gives 0, as RoundInto2.
                const __m256d v = _mm256_min_pd(_mm256_max_pd(_mm256_mul_pd(AtLanes(plan.colour[c][k], px[h]), w[h]), zero), top);
                words[h] = _mm_or_si128(words[h], _mm_slli_epi32(_mm256_cvttpd_epi32(_mm256_add_pd(v, half)), 8 * k));
            }
        }
        ras[c] = _mm256_set_m128i(words[1], words[0]);
    }
    // Each coordinate over its q.
    __m256d cu[8][2], cv[8][2];
    for (unsigned coords = plan.coords; coords != 0; coords &= coords - 1)
    {
        const int coord = std::countr_zero(coords);
        for (int h = 0; h < 2; ++h)
        {
            __m256d inv;
            if (plan.qKind[coord] == kQIsInvW)
                inv = w[h];
            else if (plan.qKind[coord] == kQFixed)
                inv = plan.fixedInv[coord];
            else
            {
                const __m256d q = AtLanes(plan.q[coord], px[h]);
                inv = _mm256_and_pd(_mm256_div_pd(one, q), _mm256_cmp_pd(q, zero, _CMP_NEQ_UQ));
            }
            cu[coord][h] = _mm256_mul_pd(AtLanes(plan.s[coord], px[h]), inv);
            cv[coord][h] = _mm256_mul_pd(AtLanes(plan.t[coord], px[h]), inv);
        }
    }
    __m256i indirect[GX_MAX_INDTEXSTAGE];
    for (int n = 0; n < plan.indStages; ++n)
    {
        const StagesEight::Indirect& ind = plan.indirect[n];
        indirect[n] = _mm256_setzero_si256();
        if (!ind.map)
            continue;
        indirect[n] = SampleEightAt(*ind.map, _mm256_mul_pd(cu[ind.coord][0], ind.scaleU),
                                    _mm256_mul_pd(cu[ind.coord][1], ind.scaleU),
                                    _mm256_mul_pd(cv[ind.coord][0], ind.scaleV),
                                    _mm256_mul_pd(cv[ind.coord][1], ind.scaleV));
    }
    __m256i tex[GX_MAX_TEVSTAGE];
    for (int i = 0; i < plan.stages; ++i)
    {
        const StagesEight::Sample& sample = plan.sample[i];
        if (!sample.map)
            continue;
        const int coord = sample.coord;
        if (sample.asIs)
        {
            tex[i] = SampleEightAt(*sample.map, cu[coord][0], cu[coord][1], cv[coord][0], cv[coord][1]);
            continue;
        }
        __m256d u[2], v[2];
        __m256d stu[2][3] = {};
        if (!sample.direct && sample.matrix)
        {
            const __m256i t = sample.indStage >= 0 ? indirect[sample.indStage] : _mm256_setzero_si256();
            for (int k = 0; k < 3; ++k)
            {
                if (!sample.column[k])
                    continue;
                __m256i offset = _mm256_and_si256(_mm256_srli_epi32(t, 8 * k), _mm256_set1_epi32(sample.offsetMask));
                offset = _mm256_add_epi32(offset, _mm256_set1_epi32(sample.offsetBias[k]));
                stu[0][k] = _mm256_cvtepi32_pd(_mm256_castsi256_si128(offset));
                stu[1][k] = _mm256_cvtepi32_pd(_mm256_extracti128_si256(offset, 1));
            }
        }
        for (int h = 0; h < 2; ++h)
        {
            __m256d atU = _mm256_mul_pd(cu[coord][h], sample.wd);
            __m256d atV = _mm256_mul_pd(cv[coord][h], sample.hd);
            if (!sample.direct)
            {
                __m256d offsetU = zero, offsetV = zero;
                if (sample.matrix)
                {
                    __m256d sum[2] = {zero, zero};
                    for (int r = 0; r < 2; ++r)
                    {
                        bool first = true;
                        for (int k = 0; k < 3; ++k)
                        {
                            if (!sample.column[k])
                                continue;
                            const __m256d term = _mm256_mul_pd(sample.m[r][k], stu[h][k]);
                            sum[r] = first ? term : _mm256_add_pd(sum[r], term);
                            first = false;
                        }
                        if (first)
                            sum[r] = zero;
                    }
                    offsetU = _mm256_mul_pd(sum[0], sample.scale);
                    offsetV = _mm256_mul_pd(sum[1], sample.scale);
                }
                atU = _mm256_add_pd(WrapIndirectFour(atU, sample.wrapS), offsetU);
                atV = _mm256_add_pd(WrapIndirectFour(atV, sample.wrapT), offsetV);
            }
            u[h] = sample.byInvU ? _mm256_mul_pd(atU, sample.invU) : _mm256_div_pd(atU, sample.wd);
            v[h] = sample.byInvV ? _mm256_mul_pd(atV, sample.invV) : _mm256_div_pd(atV, sample.hd);
        }
        tex[i] = SampleEightAt(*sample.map, u[0], u[1], v[0], v[1]);
    }
    return TevEight(plan, ras, tex);
}

// The lanes of each pixel's four 16-bit lanes taken from lanes l0..l3.
template <int L0, int L1, int L2, int L3>
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i PixelLanes(__m256i v)
{
    if constexpr (L0 == 0 && L1 == 1 && L2 == 2 && L3 == 3)
        return v;
    else
    {
        const auto b = [](int pixel, int lane, int byte) { return static_cast<char>(8 * pixel + 2 * lane + byte); };
        return _mm256_shuffle_epi8(
            v, _mm256_setr_epi8(b(0, L0, 0), b(0, L0, 1), b(0, L1, 0), b(0, L1, 1), b(0, L2, 0), b(0, L2, 1),
                                b(0, L3, 0), b(0, L3, 1), b(1, L0, 0), b(1, L0, 1), b(1, L1, 0), b(1, L1, 1),
                                b(1, L2, 0), b(1, L2, 1), b(1, L3, 0), b(1, L3, 1), b(0, L0, 0), b(0, L0, 1),
                                b(0, L1, 0), b(0, L1, 1), b(0, L2, 0), b(0, L2, 1), b(0, L3, 0), b(0, L3, 1),
                                b(1, L0, 0), b(1, L0, 1), b(1, L1, 0), b(1, L1, 1), b(1, L2, 0), b(1, L2, 1),
                                b(1, L3, 0), b(1, L3, 1)));
    }
}

// A slot as stage st reads it whatever the pixel (-1: it varies): the
// constants, and a map or channel the stage has not.
constexpr int UniformSlot(const ShapeStage& st, uint8_t slot)
{
    return slot == SLOT_ZERO ? 0
           : slot == SLOT_ONE ? 255
           : slot == SLOT_HALF ? 128
           : slot == SLOT_TEX && st.filter == kNoSample ? 255
           : slot == SLOT_RAS && st.ras < 0 ? 0
                                            : -1;
}

// Whether colour input j of stage st reads zero in every channel.
constexpr bool ZeroColour(const ShapeStage& st, int j)
{
    return UniformSlot(st, static_cast<uint8_t>(st.colour[j] & ~kAlphaOf)) == 0;
}

// The lane of a slot's physical value (the sample's or channel's bytes as
// they come) that lane `lane` of the slot as the stage reads it holds.
constexpr int SourceLane(const ShapeStage& st, uint8_t slot, int lane)
{
    return slot == SLOT_TEX ? st.texOrder[lane] : slot == SLOT_RAS ? st.rasOrder[lane] : lane;
}

// Stage I's input j for four pixels: its colour slot's lanes (or alpha) in
// lanes 0..2, its alpha slot's in lane 3, as TevEight picks it.
template <StagesShape S, int I, int J>
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i ShapedInput(const __m256i (&bank)[SLOT_COUNT])
{
    constexpr ShapeStage st = S.stage[I];
    constexpr uint8_t cs = st.colour[J] & ~kAlphaOf, as = st.alpha[J];
    constexpr bool alphaOf = (st.colour[J] & kAlphaOf) != 0;
    constexpr int c0 = SourceLane(st, cs, alphaOf ? 3 : 0), c1 = SourceLane(st, cs, alphaOf ? 3 : 1),
                  c2 = SourceLane(st, cs, alphaOf ? 3 : 2), a3 = SourceLane(st, as, 3);
    constexpr int cu = UniformSlot(st, cs), au = UniformSlot(st, as);
    if constexpr (cu >= 0 && au >= 0)
        return _mm256_set1_epi64x(static_cast<long long>(cu) | static_cast<long long>(cu) << 16 |
                                  static_cast<long long>(cu) << 32 | static_cast<long long>(au) << 48);
    else if constexpr (cs == as)
        return PixelLanes<c0, c1, c2, a3>(bank[cs]);
    else
    {
        const __m256i colour = cu >= 0 ? _mm256_set1_epi16(static_cast<short>(cu)) : PixelLanes<c0, c1, c2, 3>(bank[cs]);
        const __m256i alpha = au >= 0 ? _mm256_set1_epi16(static_cast<short>(au)) : PixelLanes<0, 1, 2, a3>(bank[as]);
        return _mm256_blend_epi16(colour, alpha, 0x88);
    }
}

// Stage I of shape S for four pixels, as TevEight works it out: the bank's
// registers, the stage's texels and channel colour (16-bit lanes as the
// bytes come, before the swaps), its constant.
template <StagesShape S, int I>
[[gnu::target("avx2"), gnu::always_inline]] inline void ShapedStage(__m256i (&bank)[SLOT_COUNT], __m256i tex,
                                                                    const __m256i (&ras)[2], __m256i konst)
{
    constexpr ShapeStage st = S.stage[I];
    if constexpr (st.filter != kNoSample)
        bank[SLOT_TEX] = tex;
    if constexpr (st.ras >= 0)
        bank[SLOT_RAS] = ras[st.ras];
    bank[SLOT_KONST] = konst;
    // Where a and b read zero the lerp adds nothing. Each part (the colour
    // lanes, the alpha lane) either adds nothing to d or has d zero: the sum
    // then stays in 0..255 and needs no clamp.
    constexpr bool colourLerps = !(ZeroColour(st, 0) && ZeroColour(st, 1));
    constexpr bool alphaLerps = !(UniformSlot(st, st.alpha[0]) == 0 && UniformSlot(st, st.alpha[1]) == 0);
    constexpr bool clamps =
        (colourLerps && !ZeroColour(st, 3)) || (alphaLerps && UniformSlot(st, st.alpha[3]) != 0);
    __m256i v = ShapedInput<S, I, 3>(bank);
    if constexpr (colourLerps || alphaLerps)
    {
        const __m256i a = ShapedInput<S, I, 0>(bank), b = ShapedInput<S, I, 1>(bank);
        const __m256i c0 = ShapedInput<S, I, 2>(bank);
        const __m256i c = _mm256_add_epi16(c0, _mm256_srli_epi16(c0, 7));
        const __m256i sum =
            _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(a, _mm256_sub_epi16(_mm256_set1_epi16(256), c)),
                                              _mm256_mullo_epi16(b, c)),
                             _mm256_set1_epi16(128));
        v = _mm256_add_epi16(v, _mm256_srli_epi16(sum, 8));
        if constexpr (clamps)
            v = _mm256_min_epi16(v, _mm256_set1_epi16(255));
    }
    if constexpr (st.colourOut == st.alphaOut)
        bank[st.colourOut] = v;
    else
    {
        bank[st.colourOut] = _mm256_blend_epi16(v, bank[st.colourOut], 0x88);
        bank[st.alphaOut] = _mm256_blend_epi16(bank[st.alphaOut], v, 0x88);
    }
}

// A map looked up for the span sampled at eight coordinates with the
// filter SampleGroups<2> would choose for it (a bilinear one through the
// constants the draw prepared for it, `to`'s).
template <uint8_t Filter, class Prepared>
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i ShapedSample(const HoistedMap& map, const Prepared& to,
                                                                         __m256d u0, __m256d u1, __m256d v0,
                                                                         __m256d v1)
{
    const __m256 us = _mm256_set_m128(_mm256_cvtpd_ps(u1), _mm256_cvtpd_ps(u0));
    const __m256 vs = _mm256_set_m128(_mm256_cvtpd_ps(v1), _mm256_cvtpd_ps(v0));
    const int* texels = reinterpret_cast<const int*>(map.texels);
    // Made safe here, the coordinates are in range as the sampler takes
    // them: SafeCoord leaves a safe coordinate as it is.
    if constexpr (Filter == kRepeating)
        return RepeatingLinearEight(map.texels, map.w, map.h)(to.repeating, SafeCoordsEight(us), SafeCoordsEight(vs),
                                                              true);
    else if constexpr (Filter == kLinear)
        return LinearEight{texels, map.w, map.h, map.wrapS, map.wrapT}(to.linear, us, vs);
    else
        return NearestEight{texels, map.w, map.h, map.wrapS, map.wrapT}(us, vs);
}

// Stage I's texels at eight pixels (StagesEightStep's sample), the
// coordinates over q in cu, cv and the indirect stages' texels given.
template <StagesShape S, int I>
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i ShapedTexels(const StagesEight& plan,
                                                                         const __m256d (&cu)[8][2],
                                                                         const __m256d (&cv)[8][2],
                                                                         const __m256i* indirect)
{
    constexpr ShapeStage st = S.stage[I];
    const StagesEight::Sample& sample = plan.sample[I];
    if constexpr (st.reach == kAsIs)
        return ShapedSample<st.filter>(*sample.map, sample, cu[st.coord][0], cu[st.coord][1], cv[st.coord][0],
                                       cv[st.coord][1]);
    else
    {
        [[maybe_unused]] __m256d stu[2][3] = {};
        if constexpr (st.reach == kOffset)
        {
            constexpr int mask = st.format == GX_ITF_8 ? 0xFF : st.format == GX_ITF_5 ? 0x1F : st.format == GX_ITF_4 ? 0x0F : 0x07;
            const __m256i t = st.indStage >= 0 ? indirect[st.indStage] : _mm256_setzero_si256();
            for (int k = 0; k < 3; ++k)
                if ((st.terms & (9 << k)) != 0)
                {
                    const int bias = (st.bias & (1 << k)) ? (st.format == GX_ITF_8 ? -128 : 1) : 0;
                    __m256i offset = _mm256_and_si256(_mm256_srli_epi32(t, 8 * k), _mm256_set1_epi32(mask));
                    offset = _mm256_add_epi32(offset, _mm256_set1_epi32(bias));
                    stu[0][k] = _mm256_cvtepi32_pd(_mm256_castsi256_si128(offset));
                    stu[1][k] = _mm256_cvtepi32_pd(_mm256_extracti128_si256(offset, 1));
                }
        }
        __m256d u[2], v[2];
        for (int h = 0; h < 2; ++h)
        {
            __m256d atU = _mm256_mul_pd(cu[st.coord][h], sample.wd);
            __m256d atV = _mm256_mul_pd(cv[st.coord][h], sample.hd);
            if constexpr (st.reach == kOffset)
            {
                // A row's terms whose factor is zero are left out: each adds
                // a zero, which changes nothing but the sign of a zero sum,
                // and either zero samples as the other.
                __m256d offset[2];
                for (int r = 0; r < 2; ++r)
                {
                    __m256d sum = _mm256_setzero_pd();
                    bool first = true;
                    for (int k = 0; k < 3; ++k)
                        if ((st.terms & (1 << (3 * r + k))) != 0)
                        {
                            const __m256d term = _mm256_mul_pd(sample.m[r][k], stu[h][k]);
                            sum = first ? term : _mm256_add_pd(sum, term);
                            first = false;
                        }
                    // No term: zero, as the general step's sum (its scale
                    // is set only with a matrix).
                    offset[r] = first ? sum : _mm256_mul_pd(sum, sample.scale);
                }
                atU = _mm256_add_pd(WrapIndirectFour(atU, st.wrapS), offset[0]);
                atV = _mm256_add_pd(WrapIndirectFour(atV, st.wrapT), offset[1]);
            }
            u[h] = st.byInverseU ? _mm256_mul_pd(atU, sample.invU) : _mm256_div_pd(atU, sample.wd);
            v[h] = st.byInverseV ? _mm256_mul_pd(atV, sample.invV) : _mm256_div_pd(atV, sample.hd);
        }
        return ShapedSample<st.filter>(*sample.map, sample, u[0], u[1], v[0], v[1]);
    }
}

// Indirect stage N's texels at eight pixels (StagesEightStep's).
template <StagesShape S, int N>
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i ShapedIndirect(const StagesEight& plan,
                                                                           const __m256d (&cu)[8][2],
                                                                           const __m256d (&cv)[8][2])
{
    if constexpr (S.indFilter[N] == kNoSample)
        return _mm256_setzero_si256();
    else
    {
        const StagesEight::Indirect& ind = plan.indirect[N];
        constexpr int coord = S.indCoord[N];
        return ShapedSample<S.indFilter[N]>(*ind.map, ind, _mm256_mul_pd(cu[coord][0], ind.scaleU),
                                            _mm256_mul_pd(cu[coord][1], ind.scaleU),
                                            _mm256_mul_pd(cv[coord][0], ind.scaleV),
                                            _mm256_mul_pd(cv[coord][1], ind.scaleV));
    }
}

template <StagesShape S, int... N>
[[gnu::target("avx2"), gnu::always_inline]] inline void ShapedIndirects(const StagesEight& plan,
                                                                         const __m256d (&cu)[8][2],
                                                                         const __m256d (&cv)[8][2],
                                                                         __m256i (&indirect)[GX_MAX_INDTEXSTAGE],
                                                                         std::integer_sequence<int, N...>)
{
    ((indirect[N] = ShapedIndirect<S, N>(plan, cu, cv)), ...);
}

// Stage I's texels widened into tex[0][I] (pixels 0..3) and tex[1][I].
template <StagesShape S, int I, int Stages>
[[gnu::target("avx2"), gnu::always_inline]] inline void ShapedTexelsInto(const StagesEight& plan,
                                                                          const __m256d (&cu)[8][2],
                                                                          const __m256d (&cv)[8][2],
                                                                          const __m256i* indirect,
                                                                          __m256i (&tex)[2][Stages])
{
    if constexpr (S.stage[I].filter != kNoSample)
    {
        __m256i halves[2];
        WidenEight(ShapedTexels<S, I>(plan, cu, cv, indirect), halves);
        tex[0][I] = halves[0], tex[1][I] = halves[1];
    }
}

// The stages for four pixels, each stage's texels (tex[I]) and the channel
// colours widened: the outputs' 16-bit lanes.
template <StagesShape S, int... I>
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i ShapedFour(const StagesEight& plan, const __m256i* tex,
                                                                       const __m256i (&ras)[2],
                                                                       std::integer_sequence<int, I...>)
{
    __m256i bank[SLOT_COUNT] = {};
    for (int r = 0; r < 4; ++r)
        bank[r] = plan.registers[r];
    (ShapedStage<S, I>(bank, tex[I], ras, plan.stage[I].konst), ...);
    return bank[0];
}

// The stages' texels, then the stages for each four pixels; out: the
// outputs' 16-bit lanes, pixels 0..3 and 4..7.
template <StagesShape S, int... I>
[[gnu::target("avx2"), gnu::always_inline]] inline void ShapedStages(const StagesEight& plan,
                                                                      const __m256d (&cu)[8][2],
                                                                      const __m256d (&cv)[8][2],
                                                                      const __m256i* indirect,
                                                                      const __m256i (&ras)[2][2], __m256i (&out)[2],
                                                                      std::integer_sequence<int, I...>)
{
    __m256i tex[2][sizeof...(I) > 0 ? sizeof...(I) : 1] = {};
    (ShapedTexelsInto<S, I>(plan, cu, cv, indirect, tex), ...);
    for (int h = 0; h < 2; ++h)
    {
        const __m256i rasHalf[2] = {ras[0][h], ras[1][h]};
        out[h] = ShapedFour<S>(plan, tex[h], rasHalf, std::integer_sequence<int, I...>{});
    }
}

// StagesEightStep for a draw whose stages have shape S (ShapeOf): the same
// outputs, each stage's inputs, lerp and clamp chosen at compile time and
// its bank kept in registers; only the channel colours' bytes the stages
// read are worked out, and coordinates sharing their q share its inverse.
template <StagesShape S>
[[gnu::target("avx2")]] __m256i ShapedStep(const StagesEight& plan, __m256d px0)
{
    constexpr ShapeReads reads = ReadsOf(S);
    const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0);
    const __m256d px[2] = {px0, _mm256_add_pd(px0, _mm256_set1_pd(4.0))};
    __m256d w[2];
    StepW(plan, px, w);
    // Each channel's colour, 16-bit lanes a pixel (the bytes no stage reads
    // left zero).
    __m256i ras[2][2];
#pragma GCC unroll 2
    for (int c = 0; c < 2; ++c)
    {
        if (reads.bytes[c] == 0)
        {
            ras[c][0] = ras[c][1] = _mm256_setzero_si256();
            continue;
        }
        __m256i words = plan.rasWord[c];
        if (!plan.rasFixed)
        {
            const __m256d top = _mm256_set1_pd(255.0), half = _mm256_set1_pd(0.5);
            __m128i part[2];
            for (int h = 0; h < 2; ++h)
            {
                part[h] = _mm_setzero_si128();
#pragma GCC unroll 4
                for (int k = 0; k < 4; ++k)
                    if (reads.bytes[c] & (1u << k))
                    {
                        const __m256d v = _mm256_min_pd(
                            _mm256_max_pd(_mm256_mul_pd(AtLanes(plan.colour[c][k], px[h]), w[h]), zero), top);
                        part[h] = _mm_or_si128(part[h], _mm_slli_epi32(_mm256_cvttpd_epi32(_mm256_add_pd(v, half)), 8 * k));
                    }
            }
            words = _mm256_set_m128i(part[1], part[0]);
        }
        WidenEight(words, ras[c]);
    }
    // Each coordinate over its q; a q the coordinate before shares, its 1 / q.
    __m256d cu[8][2], cv[8][2], inv[2] = {zero, zero};
#pragma GCC unroll 8
    for (int coord = 0; coord < 8; ++coord)
    {
        if ((reads.coords & (1u << coord)) == 0)
            continue;
        const uint8_t kind = plan.qKind[coord];
        if (kind == kQIsInvW)
            inv[0] = w[0], inv[1] = w[1];
        else if (kind == kQFixed)
            inv[0] = inv[1] = plan.fixedInv[coord];
        else if (!plan.qAsBefore[coord])
            for (int h = 0; h < 2; ++h)
            {
                const __m256d q = AtLanes(plan.q[coord], px[h]);
                inv[h] = _mm256_and_pd(_mm256_div_pd(one, q), _mm256_cmp_pd(q, zero, _CMP_NEQ_UQ));
            }
        for (int h = 0; h < 2; ++h)
        {
            cu[coord][h] = _mm256_mul_pd(AtLanes(plan.s[coord], px[h]), inv[h]);
            cv[coord][h] = _mm256_mul_pd(AtLanes(plan.t[coord], px[h]), inv[h]);
        }
    }
    __m256i indirect[GX_MAX_INDTEXSTAGE] = {};
    ShapedIndirects<S>(plan, cu, cv, indirect, std::make_integer_sequence<int, S.indStages>{});
    __m256i out[2];
    ShapedStages<S>(plan, cu, cv, indirect, ras, out, std::make_integer_sequence<int, S.stages>{});
    // Saturating to bytes clamps as Tev's last step does.
    return _mm256_permute4x64_epi64(_mm256_packus_epi16(out[0], out[1]), _MM_SHUFFLE(3, 1, 2, 0));
}

#ifdef GX_WIDEST_LANES
// As the 64-byte lanes' code above.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// The water's sixteen-pixel steps' sampler constants, made once a draw
// from its maps' sizes: each indirect stage's (slot n) and stage's (slot
// indStages + i) as its filter needs.
struct StagesSixteen
{
    static constexpr int kSlots = kWaterShape.indStages + kWaterShape.stages;
    uint64_t draw = 0;
    RepeatingLinearSixteen::Lanes repeating[kSlots];
    LinearSixteen::Lanes linear[kSlots];
};

[[gnu::target("avx512f,avx512bw,avx512vl,avx512vbmi")]] void StagesSixteenDrawPlan(const Setup& setup, const StagesEight& plan,
                                                                        StagesSixteen& wide)
{
    wide.draw = setup.drawId;
    const auto prepare = [&](int slot, int map, uint8_t filter) __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi")))
    {
        if (filter != kRepeating && filter != kLinear)
            return;
        const TexImage& level = setup.tex[map].levels[0];
        const int w = static_cast<int>(level.width), h = static_cast<int>(level.height);
        if (filter == kRepeating)
            wide.repeating[slot] = RepeatingLinearSixteen(RepeatingLinearEight(nullptr, w, h)).Prepare();
        else
            wide.linear[slot] = LinearSixteen{LinearEight{nullptr, w, h, GX_CLAMP, GX_CLAMP}}.Prepare();
    };
    for (int n = 0; n < kWaterShape.indStages; ++n)
        prepare(n, plan.indirect[n].mapIndex, kWaterShape.indFilter[n]);
    for (int i = 0; i < kWaterShape.stages; ++i)
        prepare(kWaterShape.indStages + i, plan.sample[i].mapIndex, kWaterShape.stage[i].filter);
}

// A plane's four lanes as one row's plane (the lanes hold the same value).
[[gnu::target("avx2"), gnu::always_inline]] inline RowPlane RowOf(const PlaneLanes& p)
{
    RowPlane row;
    row.a = _mm256_cvtsd_f64(p.a), row.by = _mm256_cvtsd_f64(p.by), row.c = _mm256_cvtsd_f64(p.c);
    return row;
}

// ShapedSample's sixteen samples, the coordinates in gather order (see
// RepeatingLinearSixteen), the colours in pixel order.
template <uint8_t Filter>
[[gnu::target("avx512f,avx512bw,avx512vl,avx512vbmi"), gnu::always_inline]] inline __m512i
ShapedSampleSixteen(const HoistedMap& map, const StagesSixteen& wide, int slot, const __m512d (&u)[2],
                    const __m512d (&v)[2])
{
    static_assert(Filter == kRepeating || Filter == kLinear, "the water's maps are bilinear");
    const __m512 us = JoinHalves(_mm512_cvtpd_ps(u[0]), _mm512_cvtpd_ps(u[1]));
    const __m512 vs = JoinHalves(_mm512_cvtpd_ps(v[0]), _mm512_cvtpd_ps(v[1]));
    if constexpr (Filter == kRepeating)
        return RepeatingLinearSixteen(RepeatingLinearEight(map.texels, map.w, map.h))(wide.repeating[slot], us, vs,
                                                                                       false);
    else
        return LinearSixteen{LinearEight{reinterpret_cast<const int*>(map.texels), map.w, map.h, map.wrapS,
                                         map.wrapT}}(wide.linear[slot], us, vs);
}

// Stage I's texels at sixteen pixels (ShapedTexels'), the coordinates in
// gather order and the indirect stages' texels in pixel order.
template <StagesShape S, int I>
[[gnu::target("avx512f,avx512bw,avx512vl,avx512vbmi"), gnu::always_inline]] inline __m512i
ShapedTexelsSixteen(const StagesEight& plan, const StagesSixteen& wide, const __m512d (&cu)[8][2],
                    const __m512d (&cv)[8][2], const __m512i* indirect)
{
    constexpr ShapeStage st = S.stage[I];
    constexpr int slot = S.indStages + I;
    const StagesEight::Sample& sample = plan.sample[I];
    if constexpr (st.reach == kAsIs)
        return ShapedSampleSixteen<st.filter>(*sample.map, wide, slot, cu[st.coord], cv[st.coord]);
    else
    {
        static_assert(st.wrapS == GX_ITW_OFF && st.wrapT == GX_ITW_OFF, "the water's offsets wrap nothing");
        [[maybe_unused]] __m512d stu[2][3] = {};
        if constexpr (st.reach == kOffset)
        {
            constexpr int mask = st.format == GX_ITF_8 ? 0xFF : st.format == GX_ITF_5 ? 0x1F : st.format == GX_ITF_4 ? 0x0F : 0x07;
            const __m512i toGather = _mm512_setr_epi32(0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15);
            const __m512i t = st.indStage >= 0 ? _mm512_permutexvar_epi32(toGather, indirect[st.indStage])
                                               : _mm512_setzero_si512();
            for (int k = 0; k < 3; ++k)
                if ((st.terms & (9 << k)) != 0)
                {
                    const int bias = (st.bias & (1 << k)) ? (st.format == GX_ITF_8 ? -128 : 1) : 0;
                    const __m512i offset = _mm512_add_epi32(
                        _mm512_and_si512(_mm512_srli_epi32(t, 8 * k), _mm512_set1_epi32(mask)), _mm512_set1_epi32(bias));
                    stu[0][k] = _mm512_cvtepi32_pd(_mm512_castsi512_si256(offset));
                    stu[1][k] = _mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(offset, 1));
                }
        }
        const __m512d wd = _mm512_broadcast_f64x4(sample.wd), hd = _mm512_broadcast_f64x4(sample.hd);
        __m512d u[2], v[2];
        for (int h = 0; h < 2; ++h)
        {
            __m512d atU = _mm512_mul_pd(cu[st.coord][h], wd);
            __m512d atV = _mm512_mul_pd(cv[st.coord][h], hd);
            if constexpr (st.reach == kOffset)
            {
                // As ShapedTexels'.
                __m512d offset[2];
                for (int r = 0; r < 2; ++r)
                {
                    __m512d sum = _mm512_setzero_pd();
                    bool first = true;
                    for (int k = 0; k < 3; ++k)
                        if ((st.terms & (1 << (3 * r + k))) != 0)
                        {
                            const __m512d term = _mm512_mul_pd(_mm512_broadcast_f64x4(sample.m[r][k]), stu[h][k]);
                            sum = first ? term : _mm512_add_pd(sum, term);
                            first = false;
                        }
                    offset[r] = first ? sum : _mm512_mul_pd(sum, _mm512_broadcast_f64x4(sample.scale));
                }
                atU = _mm512_add_pd(atU, offset[0]);
                atV = _mm512_add_pd(atV, offset[1]);
            }
            u[h] = st.byInverseU ? _mm512_mul_pd(atU, _mm512_broadcast_f64x4(sample.invU)) : _mm512_div_pd(atU, wd);
            v[h] = st.byInverseV ? _mm512_mul_pd(atV, _mm512_broadcast_f64x4(sample.invV)) : _mm512_div_pd(atV, hd);
        }
        return ShapedSampleSixteen<st.filter>(*sample.map, wide, slot, u, v);
    }
}

// Bytes 16Q..16Q + 15 of t as sixteen 16-bit lanes (the quarter by a
// constant, as every compiler wants).
template <int Q>
[[gnu::target("avx512f,avx512bw,avx512vl,avx512vbmi"), gnu::always_inline]] inline __m256i QuarterWidened(__m512i t)
{
    return _mm256_cvtepu8_epi16(_mm512_extracti32x4_epi32(t, Q));
}

// Stage I's texels widened, pixels 4q..4q + 3 into tex[q][I].
template <StagesShape S, int I, int Stages>
[[gnu::target("avx512f,avx512bw,avx512vl,avx512vbmi"), gnu::always_inline]] inline void
ShapedTexelsSixteenInto(const StagesEight& plan, const StagesSixteen& wide, const __m512d (&cu)[8][2],
                        const __m512d (&cv)[8][2], const __m512i* indirect, __m256i (&tex)[4][Stages])
{
    if constexpr (S.stage[I].filter != kNoSample)
    {
        const __m512i t = ShapedTexelsSixteen<S, I>(plan, wide, cu, cv, indirect);
        tex[0][I] = QuarterWidened<0>(t), tex[1][I] = QuarterWidened<1>(t);
        tex[2][I] = QuarterWidened<2>(t), tex[3][I] = QuarterWidened<3>(t);
    }
}

// The stages' texels, then the stages four pixels at a time (ShapedFour);
// out: the sixteen pixels' outputs as texel words.
template <StagesShape S, int... I>
[[gnu::target("avx512f,avx512bw,avx512vl,avx512vbmi"), gnu::always_inline]] inline void
ShapedStagesSixteen(const StagesEight& plan, const StagesSixteen& wide, const __m512d (&cu)[8][2],
                    const __m512d (&cv)[8][2], const __m512i* indirect, const __m256i (&ras)[2][4], Texel* out,
                    std::integer_sequence<int, I...>)
{
    __m256i tex[4][sizeof...(I) > 0 ? sizeof...(I) : 1] = {};
    (ShapedTexelsSixteenInto<S, I>(plan, wide, cu, cv, indirect, tex), ...);
    __m256i four[4];
    for (int q = 0; q < 4; ++q)
    {
        const __m256i rasFour[2] = {ras[0][q], ras[1][q]};
        four[q] = ShapedFour<S>(plan, tex[q], rasFour, std::integer_sequence<int, I...>{});
    }
    // Saturating to bytes clamps as Tev's last step does.
    for (int h = 0; h < 2; ++h)
        _mm256_store_si256(reinterpret_cast<__m256i*>(out + 8 * h),
                           _mm256_permute4x64_epi64(_mm256_packus_epi16(four[2 * h], four[2 * h + 1]),
                                                    _MM_SHUFFLE(3, 1, 2, 0)));
}

// The indirect stages' texels at sixteen pixels (ShapedIndirect's), in
// pixel order.
template <StagesShape S, int... N>
[[gnu::target("avx512f,avx512bw,avx512vl,avx512vbmi"), gnu::always_inline]] inline void
ShapedIndirectsSixteen(const StagesEight& plan, const StagesSixteen& wide, const __m512d (&cu)[8][2],
                       const __m512d (&cv)[8][2], __m512i (&indirect)[GX_MAX_INDTEXSTAGE],
                       std::integer_sequence<int, N...>)
{
    const auto sample = [&](auto n) __attribute__((always_inline, target("avx512f,avx512bw,avx512vl,avx512vbmi")))
    {
        constexpr int I = decltype(n)::value;
        if constexpr (S.indFilter[I] != kNoSample)
        {
            const StagesEight::Indirect& ind = plan.indirect[I];
            constexpr int coord = S.indCoord[I];
            const __m512d scaleU = _mm512_broadcast_f64x4(ind.scaleU), scaleV = _mm512_broadcast_f64x4(ind.scaleV);
            const __m512d u[2] = {_mm512_mul_pd(cu[coord][0], scaleU), _mm512_mul_pd(cu[coord][1], scaleU)};
            const __m512d v[2] = {_mm512_mul_pd(cv[coord][0], scaleV), _mm512_mul_pd(cv[coord][1], scaleV)};
            indirect[I] = ShapedSampleSixteen<S.indFilter[I]>(*ind.map, wide, I, u, v);
        }
    };
    (sample(std::integral_constant<int, N>{}), ...);
}

// ShapedStep's outputs at sixteen pixels from x on in 64-byte lanes, into
// out (aligned): each pixel's planes, channel colours, coordinates and
// offsets in RepeatingLinearSixteen's gather order, the samples sixteen a
// step, the stages four pixels at a time. The caller asks the processor.
template <StagesShape S>
[[gnu::target("avx512f,avx512bw,avx512vl,avx512vbmi"), gnu::noinline]] void ShapedStepSixteen(const StagesEight& plan,
                                                                                   const StagesSixteen& wide, int x,
                                                                                   Texel* out)
{
    constexpr ShapeReads reads = ReadsOf(S);
    const __m512d zero = _mm512_setzero_pd(), one = _mm512_set1_pd(1.0);
    // x + k + 1/2 exact.
    const __m512d at = _mm512_set1_pd(x);
    const __m512d px[2] = {_mm512_add_pd(at, _mm512_setr_pd(0.5, 1.5, 4.5, 5.5, 8.5, 9.5, 12.5, 13.5)),
                           _mm512_add_pd(at, _mm512_setr_pd(2.5, 3.5, 6.5, 7.5, 10.5, 11.5, 14.5, 15.5))};
    // As StepW's.
    __m512d w[2] = {_mm512_broadcast_f64x4(plan.w), _mm512_broadcast_f64x4(plan.w)};
    if (!plan.wFixed)
        for (int h = 0; h < 2; ++h)
        {
            const __m512d iw = At8(RowOf(plan.invW), px[h]);
            w[h] = _mm512_maskz_div_pd(_mm512_cmp_pd_mask(iw, zero, _CMP_NEQ_UQ), one, iw);
        }
    const __m512i toPixels = _mm512_setr_epi32(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15);
    // Each channel's colour as ShapedStep works it out, widened four pixels
    // a vector.
    __m256i ras[2][4];
#pragma GCC unroll 2
    for (int c = 0; c < 2; ++c)
    {
        if (reads.bytes[c] == 0)
        {
            for (int q = 0; q < 4; ++q)
                ras[c][q] = _mm256_setzero_si256();
            continue;
        }
        __m512i words = _mm512_broadcast_i64x4(plan.rasWord[c]);
        if (!plan.rasFixed)
        {
            words = _mm512_setzero_si512();
#pragma GCC unroll 4
            for (int k = 0; k < 4; ++k)
                if (reads.bytes[c] & (1u << k))
                {
                    const RowPlane plane = RowOf(plan.colour[c][k]);
                    const __m512i bytes = BytesOfSixteen(_mm512_mul_pd(At8(plane, px[0]), w[0]),
                                                         _mm512_mul_pd(At8(plane, px[1]), w[1]));
                    words = _mm512_or_si512(words, _mm512_slli_epi32(bytes, 8 * k));
                }
            words = _mm512_permutexvar_epi32(toPixels, words);
        }
        ras[c][0] = QuarterWidened<0>(words), ras[c][1] = QuarterWidened<1>(words);
        ras[c][2] = QuarterWidened<2>(words), ras[c][3] = QuarterWidened<3>(words);
    }
    // Each coordinate over its q, as ShapedStep's.
    __m512d cu[8][2], cv[8][2], inv[2] = {zero, zero};
#pragma GCC unroll 8
    for (int coord = 0; coord < 8; ++coord)
    {
        if ((reads.coords & (1u << coord)) == 0)
            continue;
        const uint8_t kind = plan.qKind[coord];
        if (kind == kQIsInvW)
            inv[0] = w[0], inv[1] = w[1];
        else if (kind == kQFixed)
            inv[0] = inv[1] = _mm512_broadcast_f64x4(plan.fixedInv[coord]);
        else if (!plan.qAsBefore[coord])
            for (int h = 0; h < 2; ++h)
            {
                const __m512d q = At8(RowOf(plan.q[coord]), px[h]);
                inv[h] = _mm512_maskz_div_pd(_mm512_cmp_pd_mask(q, zero, _CMP_NEQ_UQ), one, q);
            }
        for (int h = 0; h < 2; ++h)
        {
            cu[coord][h] = _mm512_mul_pd(At8(RowOf(plan.s[coord]), px[h]), inv[h]);
            cv[coord][h] = _mm512_mul_pd(At8(RowOf(plan.t[coord]), px[h]), inv[h]);
        }
    }
    __m512i indirect[GX_MAX_INDTEXSTAGE] = {};
    ShapedIndirectsSixteen<S>(plan, wide, cu, cv, indirect, std::make_integer_sequence<int, S.indStages>{});
    ShapedStagesSixteen<S>(plan, wide, cu, cv, indirect, ras, out, std::make_integer_sequence<int, S.stages>{});
}

#pragma GCC diagnostic pop
#endif

// Row y's span of the general path (StagesInLanes holds) eight pixels a
// step: the depth tests before the stages first, then each step's inputs
// and stages in lanes, then its pixels' alpha compares, later depth tests
// and blends, all as the pixel loop gives them.
[[gnu::target("avx2")]] void StagesSpan(const Setup& setup, const TriShade& tri, const HoistedMaps& maps, int y,
                                        int x0, int x1, uint32_t& passedTopOut, uint32_t& reachedOut)
{
    const GXState& s = *setup.s;
    const TriPlanes& p = tri.planes;
    const double py = y + 0.5;
    uint32_t* depthRow = g_depth[y];
    uint8_t* colorRow = g_color[y][0];
    const bool zCompare = s.zCompare, zEarly = s.zCompareBeforeTexture, zUpdate = s.zUpdate;
    const uint8_t zFunction = s.zFunction;
    const int n = x1 - x0;
    uint32_t depths[W];
    if (zCompare)
        RowDepths(RowPlane(p.z, py), x0, x1, depths);
    // Which pixels reach the stages, and eight past the end that do not;
    // the depth tests eight a step (FillFlatEight's compares).
    uint8_t live[W + 8];
    uint32_t passedTop = 0;
    int tested = 0;
    if (zCompare && zEarly)
    {
        const bool any = zFunction > GX_ALWAYS;
        const __m256i less = _mm256_set1_epi32(any || (zFunction & 1) ? -1 : 0),
                      equal = _mm256_set1_epi32(any || (zFunction & 2) ? -1 : 0),
                      greater = _mm256_set1_epi32(any || (zFunction & 4) ? -1 : 0);
        const __m256i flip = _mm256_set1_epi32(static_cast<int>(0x80000000u));
        for (; tested + 8 <= n; tested += 8)
        {
            const __m256i fresh = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(depths + tested));
            uint32_t* stored = depthRow + x0 + tested;
            const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(stored));
            const __m256i zs = _mm256_xor_si256(fresh, flip), ss = _mm256_xor_si256(old, flip);
            const __m256i pass =
                _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(_mm256_cmpgt_epi32(ss, zs), less),
                                                _mm256_and_si256(_mm256_cmpeq_epi32(zs, ss), equal)),
                                _mm256_and_si256(_mm256_cmpgt_epi32(zs, ss), greater));
            if (zUpdate)
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(stored), _mm256_blendv_epi8(old, fresh, pass));
            const __m128i halves = _mm_packs_epi32(_mm256_castsi256_si128(pass), _mm256_extracti128_si256(pass, 1));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(live + tested),
                             _mm_and_si128(_mm_packs_epi16(halves, halves), _mm_set1_epi8(1)));
            passedTop += static_cast<uint32_t>(__builtin_popcount(_mm256_movemask_ps(_mm256_castsi256_ps(pass))));
        }
    }
    for (int i = tested; i < n; ++i)
    {
        live[i] = !(zCompare && zEarly) || DepthTest(depths[i], depthRow[x0 + i], zFunction, zUpdate);
        passedTop += live[i];
    }
    std::memset(live + n, 0, 8);
    // Most spans: the settings worked out once for all their steps.
    const bool eight = StagesEightServes(setup);
    // The stages' settings are the draw's: worked out for its first span.
    thread_local StagesEight plan;
    SpanPlanes planes;
    if (eight)
    {
        if (plan.draw != setup.drawId)
            StagesEightDrawPlan(setup, plan);
        StagesEightPlan(tri, maps, py, plan);
    }
    else
    {
        planes.invW = RowPlane(p.invW, py);
        for (int c = 0; c < 2; ++c)
            if (setup.needChannel[c] && !tri.rasFixed)
                for (int k = 0; k < 4; ++k)
                    planes.colour[c][k] = RowPlane(p.attr[A_CLR0 + 4 * c + k], py);
        for (int i = 0; i < setup.stages; ++i)
            if (setup.indirect || s.tev[i].map < GX_MAX_TEXMAP)
                planes.coords |= 1u << (s.tev[i].coord < 8 ? s.tev[i].coord : 0);
        if (setup.indirect)
            for (int k = 0; k < Min<int>(s.numIndStages, GX_MAX_INDTEXSTAGE); ++k)
                if (s.indStages[k].map < GX_MAX_TEXMAP && s.indStages[k].coord < 8)
                    planes.coords |= 1u << s.indStages[k].coord;
        for (int coord = 0; coord < 8; ++coord)
            if (planes.coords & (1u << coord))
            {
                planes.s[coord] = RowPlane(p.attr[A_TEX + 3 * coord], py);
                planes.t[coord] = RowPlane(p.attr[A_TEX + 3 * coord + 1], py);
                planes.q[coord] = RowPlane(p.attr[A_TEX + 3 * coord + 2], py);
            }
    }
#ifdef GX_WIDEST_LANES
    // The water sixteen pixels a step where the processor has 64-byte
    // lanes: each step's colours kept for its two halves.
    const bool sixteen = eight && plan.water && WidestLanes();
    thread_local StagesSixteen wide;
    if (sixteen && wide.draw != setup.drawId)
        StagesSixteenDrawPlan(setup, plan, wide);
    alignas(64) Texel sixteenColours[16];
    int sixteenAt = -1;
#endif
    const BlendState blend = tri.blend;
    const bool colorUpdate = s.colorUpdate;
    BlendFour four;
    const bool blendsFour = four.Make(blend);
    uint32_t reached = 0;
    bool alphaAlways;
    {
        const bool a0 = s.alphaComp0 >= GX_ALWAYS, a1 = s.alphaComp1 >= GX_ALWAYS;
        alphaAlways = s.alphaOp == GX_AOP_OR ? a0 || a1 : s.alphaOp == GX_AOP_XOR ? false : a0 && a1;
    }
    // The eight pixels' colours go over the frame as they are (an opaque
    // colour replacing), or blended four a step.
    const bool wholeSteps = alphaAlways && !(zCompare && !zEarly) && colorUpdate;
    for (int i = 0; i < n; i += 8)
    {
        uint32_t any[2];
        std::memcpy(any, live + i, 8);
        if ((any[0] | any[1]) == 0)
            continue;
        // Eight pixels a step; four where only one half reaches the stages.
        alignas(32) Texel colours[8];
        const int first = eight || any[0] != 0 ? 0 : 4;
        const int x = x0 + i + first;
        const __m256d centres = _mm256_set_pd(x + 3.5, x + 2.5, x + 1.5, x + 0.5);
        if (eight)
        {
            __m256i out;
#ifdef GX_WIDEST_LANES
            if (sixteen)
            {
                if ((i & ~15) != sixteenAt)
                    sixteenAt = i & ~15, ShapedStepSixteen<kWaterShape>(plan, wide, x0 + sixteenAt, sixteenColours);
                out = _mm256_load_si256(reinterpret_cast<const __m256i*>(sixteenColours + (i & 8)));
            }
            else
#endif
                out = plan.water ? ShapedStep<kWaterShape>(plan, centres) : StagesEightStep(plan, centres);
            _mm256_store_si256(reinterpret_cast<__m256i*>(colours), out);
            if (wholeSteps && (any[0] & any[1]) == 0x01010101u)
            {
                reached += 8;
                uint8_t* dst = colorRow + 3 * x;
                const __m256i alphas = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
                if (blend.mode == GX_BM_NONE ||
                    (blend.mode == GX_BM_BLEND && blend.opaqueIsSource &&
                     _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(out, alphas), alphas)) == -1))
                {
                    // Each pixel's three colour bytes, the 24 in a row.
                    const __m256i drop = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1,
                                                          2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
                    const __m256i rgb = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(out, drop),
                                                                    _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm256_castsi256_si128(rgb));
                    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 16), _mm256_extracti128_si256(rgb, 1));
                    continue;
                }
                if (blendsFour)
                {
                    four.Four(colours, dst);
                    four.Four(colours + 4, dst + 12);
                    continue;
                }
                for (int k = 0; k < 8; ++k)
                    Blend(blend, Unpack(colours[k]), dst + 3 * k);
                continue;
            }
        }
        else if (any[0] != 0 && any[1] != 0)
        {
            const __m256d px[2] = {centres, _mm256_add_pd(centres, _mm256_set1_pd(4.0))};
            __m128i out[2];
            StagesGroups<2>(setup, tri, maps, planes, px, out);
            _mm_store_si128(reinterpret_cast<__m128i*>(colours), out[0]);
            _mm_store_si128(reinterpret_cast<__m128i*>(colours + 4), out[1]);
        }
        else
        {
            const __m256d px[1] = {centres};
            __m128i out[1];
            StagesGroups<1>(setup, tri, maps, planes, px, out);
            _mm_store_si128(reinterpret_cast<__m128i*>(colours + first), out[0]);
        }
        for (int half = first; half < 8; half += 4)
        {
            if (any[half / 4] == 0)
                continue;
            const int at = x0 + i + half;
            const uint8_t* alive = live + i + half;
            const Texel* step = colours + half;
            unsigned written = 0;
            for (int k = 0; k < 4; ++k)
            {
                if (!alive[k] || !AlphaPasses(s, Channel(step[k], 3)))
                    continue;
                if (zCompare && !zEarly && !DepthTest(depths[i + half + k], depthRow[at + k], zFunction, zUpdate))
                    continue;
                ++reached;
                written |= 1u << k;
            }
            if (!colorUpdate)
                continue;
            if (written == 0xF && blendsFour)
            {
                four.Four(step, colorRow + 3 * at);
                continue;
            }
            for (int k = 0; k < 4; ++k)
                if (written & (1u << k))
                    Blend(blend, Unpack(step[k]), colorRow + 3 * (at + k));
        }
    }
    passedTopOut += passedTop, reachedOut += reached;
}
#endif

#if defined(__SSE2__)
// One colour replacing depth-tested pixels (a compare function up to
// GX_ALWAYS), eight a step in AVX2's lanes: DepthTestFour's verdicts and
// stores, the colour over the eight at once where all pass. depths[i] is
// pixel x0 + i's; returns where it stopped (x1 less fewer than eight). The
// caller asks the processor.
[[gnu::target("avx2")]] int FillFlatEight(const uint32_t* depths, uint32_t* depthRow, uint8_t* colorRow, int x0,
                                          int x1, uint8_t zFunction, bool zUpdate, bool colorUpdate,
                                          const uint8_t (&rgb)[3], uint32_t& reached)
{
    const __m256i less = _mm256_set1_epi32(zFunction & 1 ? -1 : 0), equal = _mm256_set1_epi32(zFunction & 2 ? -1 : 0),
                  greater = _mm256_set1_epi32(zFunction & 4 ? -1 : 0);
    const __m256i flip = _mm256_set1_epi32(static_cast<int>(0x80000000u));
    // The eight pixels' 24 bytes as three words (FillFlat's): r g b r g b
    // r g, b r g ..., g b r ...
    const uint64_t one = rgb[0] | static_cast<uint64_t>(rgb[1]) << 8 | static_cast<uint64_t>(rgb[2]) << 16;
    const uint64_t w0 = one | one << 24 | one << 48, w1 = w0 << 8 | rgb[2], last = w1 << 8 | rgb[1];
    const __m128i first = _mm_set_epi64x(static_cast<int64_t>(w1), static_cast<int64_t>(w0));
    int x = x0;
    // The usual compare (all but greater pass) as one compare, the loop
    // made for it apart.
    const auto fill = [&](auto lessOrEqual) __attribute__((always_inline, target("avx2")))
    {
        for (; x + 8 <= x1; x += 8)
        {
            const __m256i fresh = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(depths + (x - x0)));
            const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(depthRow + x));
            const __m256i zs = _mm256_xor_si256(fresh, flip), ss = _mm256_xor_si256(old, flip);
            __m256i pass;
            unsigned passed;
            if constexpr (lessOrEqual)
            {
                const __m256i fails = _mm256_cmpgt_epi32(zs, ss);
                passed = ~static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(fails))) & 0xFF;
                pass = _mm256_xor_si256(fails, _mm256_set1_epi32(-1));
            }
            else
            {
                pass = _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(_mm256_cmpgt_epi32(ss, zs), less),
                                                       _mm256_and_si256(_mm256_cmpeq_epi32(zs, ss), equal)),
                                       _mm256_and_si256(_mm256_cmpgt_epi32(zs, ss), greater));
                passed = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(pass)));
            }
            if (passed == 0)
                continue;
            if (zUpdate)
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(depthRow + x), _mm256_blendv_epi8(old, fresh, pass));
            uint8_t* dst = colorRow + 3 * x;
            if (passed == 0xFF)
            {
                reached += 8;
                if (colorUpdate)
                {
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), first);
                    std::memcpy(dst + 16, &last, 8);
                }
                continue;
            }
            reached += static_cast<uint32_t>(__builtin_popcount(passed));
            if (colorUpdate)
                for (; passed != 0; passed &= passed - 1)
                    std::memcpy(dst + 3 * __builtin_ctz(passed), rgb, 3);
        }
    };
    if (zFunction == GX_LEQUAL)
        fill(std::true_type());
    else
        fill(std::false_type());
    return x;
}

// std::fill(from, to, depth) in 64-byte stores, the last one masked to
// `to`; the caller asks the processor.
[[gnu::target("avx512f,avx512bw,avx512vl")]] void FillDepthWidest(uint32_t* from, uint32_t* to, uint32_t depth)
{
    const __m512i sixteen = _mm512_set1_epi32(static_cast<int>(depth));
    const size_t n = static_cast<size_t>(to - from);
    size_t i = 0;
    for (; i + 64 <= n; i += 64)
        for (size_t k = 0; k < 64; k += 16)
            _mm512_storeu_si512(from + i + k, sixteen);
    for (; i + 16 <= n; i += 16)
        _mm512_storeu_si512(from + i, sixteen);
    if (i != n)
        _mm512_mask_storeu_epi32(from + i, static_cast<__mmask16>((1u << (n - i)) - 1), sixteen);
}

// std::fill(from, to, depth) sixteen depths a step (64 in long runs); the
// caller asks the processor.
[[gnu::target("avx2")]] void FillDepthEight(uint32_t* from, uint32_t* to, uint32_t depth)
{
    const __m256i eight = _mm256_set1_epi32(static_cast<int>(depth));
    const size_t n = static_cast<size_t>(to - from);
    if (n >= 8)
    {
        size_t i = 0;
        // 64 a step first: a buffer's fill is hundreds of thousands of
        // depths.
        for (; i + 64 <= n; i += 64)
            for (size_t k = 0; k < 64; k += 8)
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(from + i + k), eight);
        for (; i + 16 <= n; i += 16)
        {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(from + i), eight);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(from + i + 8), eight);
        }
        if (i + 8 <= n)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(from + i), eight), i += 8;
        // The last eight again, ending at the row's end.
        if (i != n)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(to - 8), eight);
        return;
    }
    std::fill(from, to, depth);
}
#endif

// std::fill(from, to, depth), several depths a step where the processor and
// the switches allow.
void FillDepths(uint32_t* from, uint32_t* to, uint32_t depth)
{
#if defined(__SSE2__)
    if (g_wideSpanLoops.load(std::memory_order_relaxed) && EightColumnSteps())
    {
        if (WidestLanes())
            FillDepthWidest(from, to, depth);
        else
            FillDepthEight(from, to, depth);
        return;
    }
#endif
    std::fill(from, to, depth);
}

// ShadeSpans' channel stage span, out of its line.
[[gnu::noinline]] void ChannelSpanOf(const Setup& setup, const TriShade& tri, int y, int x0, int x1,
                                     PixelCounts& counts)
{
    uint32_t passedTop = 0, reached = 0;
    ShadeChannelSpan(setup, tri, y, x0, x1, passedTop, reached);
    counts.passedTop += passedTop, counts.reached += reached;
}

template <bool Flat>
void ShadeSpanRest(const Setup& setup, const TriShade& tri, int y, int x0, int x1, PixelCounts& counts);
void FlatSpans(const Setup& setup, const TriShade& tri, const RowSpan* spans, int n, PixelCounts& counts);

// ShadeSpans' texel stage spans, out of its line, the stage as the
// triangle's pixels read it made once; a span whose map's texels are not to
// be had takes the general path.
[[gnu::noinline]] void TexelSpans(const Setup& setup, const TriShade& tri, const RowSpan* spans, int count,
                                  PixelCounts& counts)
{
    TexelStage stage = setup.texelStage;
    if (!stage.tables)
    {
        stage = setup.channelTexelStage;
        stage.tables = tri.channelTexelTables;
    }
    else if (tri.texelAlphaFixed)
        stage.alphaFixed = true, stage.alpha = tri.texelAlpha;
    const bool linear = stage.linear;
    // The walls' and floors' spans: all of them at once from the first
    // whose map is decoded on (a decoded map stays so); blended ones (the
    // shadows' blur) up to one the blended steps leave.
    const TexelSpanKind kind(setup, stage, tri);
    const bool eights = linear && kind.replace && kind.unswapped && kind.repeating;
    bool blends = linear && !kind.replace;
    for (int i = 0; i < count; ++i)
    {
        const RowSpan& span = spans[i];
        const int y = span.y, x0 = span.from, x1 = span.to;
        const uint32_t n = static_cast<uint32_t>(x1 - x0);
        // Fetches counted a span at a time, as the map's decoding expects.
        const GXColor* texels = DecodedTexelsOf(setup.tex[stage.map], 0, n * (linear ? 4 : 1));
        if (!texels)
        {
            ShadeSpanRest<false>(setup, tri, y, x0, x1, counts);
            continue;
        }
        uint32_t passedTop = 0, reached = 0;
        if (eights && ReplaceSpansOfEights<true>(setup, stage, tri, texels, spans + i, count - i, passedTop, reached))
        {
            counts.passedTop += passedTop, counts.reached += reached;
            return;
        }
        if (blends)
        {
            const int drawn = BlendSpansOfEights(setup, stage, tri, texels, spans + i, count - i,
                                                 kind.unswapped && kind.repeating, passedTop, reached);
            counts.passedTop += passedTop, counts.reached += reached;
            blends = drawn >= 0;
            if (drawn > 0)
            {
                i += drawn - 1;
                continue;
            }
            passedTop = 0, reached = 0;
        }
        if (linear)
            ShadeTexelSpan<true>(setup, stage, tri, texels, y, x0, x1, passedTop, reached);
        else if (const int drawn = PointRowSpans(setup, stage, tri, texels, spans + i, count - i, passedTop, reached))
            i += drawn - 1;
        else
            ShadeTexelSpan<false>(setup, stage, tri, texels, y, x0, x1, passedTop, reached);
        counts.passedTop += passedTop, counts.reached += reached;
    }
}

// A triangle's spans, each row's pixels from and to (exclusive) all inside
// it (counted as rasterised by the walk). The path its spans take is chosen
// once for them all: a single stage's span paths first, each out of line and
// reading the state itself, so that a span taking one does not set up the
// general path's frame.
template <bool Flat>
void ShadeSpans(const Setup& setup, const TriShade& tri, const RowSpan* spans, int n, PixelCounts& counts)
{
    if constexpr (!Flat)
    {
        if (setup.channelStage.tables)
        {
            for (int i = 0; i < n; ++i)
                ChannelSpanOf(setup, tri, spans[i].y, spans[i].from, spans[i].to, counts);
            return;
        }
        if (setup.modulate.on)
        {
            uint32_t passedTop = 0, reached = 0;
            for (int i = 0; i < n; ++i)
                ModulateSpan(setup, tri, spans[i].y, spans[i].from, spans[i].to, passedTop, reached);
            counts.passedTop += passedTop, counts.reached += reached;
            return;
        }
        const bool texels = setup.texelStage.tables || tri.channelTexelTables;
        if (!setup.mapsOnly && texels)
            return TexelSpans(setup, tri, spans, n, counts);
        TriangleMaps maps;
        for (int i = 0; i < n; ++i)
        {
            const RowSpan& span = spans[i];
            // A span path that declines draws nothing and counts nothing.
            uint32_t passedTop = 0, reached = 0;
            if (setup.mapsOnly && MapsSpan(setup, tri, maps, span.y, span.from, span.to, passedTop, reached))
            {
                counts.passedTop += passedTop, counts.reached += reached;
                continue;
            }
            if (texels)
                TexelSpans(setup, tri, &span, 1, counts);
            else
                ShadeSpanRest<false>(setup, tri, span.y, span.from, span.to, counts);
        }
        return;
    }
    FlatSpans(setup, tri, spans, n, counts);
}

// ShadeSpans' pixels past the single stages' paths (and the flat spans
// FlatSpans does not fill).
template <bool Flat>
[[gnu::noinline]] void ShadeSpanRest(const Setup& setup, const TriShade& tri, int y, int x0, int x1,
                                     PixelCounts& counts)
{
    const GXState& s = *setup.s;
    const TriPlanes& p = tri.planes;
    const double py = y + 0.5;
    uint32_t* depthRow = g_depth[y];
    uint8_t* colorRow = g_color[y][0];
    const uint32_t n = static_cast<uint32_t>(x1 - x0);
    // The state the pixels read, in locals.
    const bool zCompare = s.zCompare, zEarly = s.zCompareBeforeTexture, zUpdate = s.zUpdate;
    const uint8_t zFunction = s.zFunction;
    const bool colorUpdate = s.colorUpdate, fog = !Flat && s.fogType != GX_FOG_NONE;
    const BlendState blend = tri.blend;
    if (Flat && !zCompare && n >= 64)
    {
        // Every pixel passes the (absent) depth test; blending a fixed colour
        // depends on the destination alone.
        counts.passedTop += n;
        if (!tri.flatPass)
            return;
        counts.reached += n;
        if (!colorUpdate)
            return;
        if (!tri.blendTableBuilt)
        {
            for (int d = 0; d < 256; ++d)
            {
                uint8_t* entry = tri.blendTable[d];
                entry[0] = entry[1] = entry[2] = static_cast<uint8_t>(d);
                Blend(blend, tri.flatColor, entry);
            }
            tri.blendTableBuilt = true;
            tri.blendKeeps = true;
            for (int d = 0; d < 256; ++d)
                for (int k = 0; k < 3; ++k)
                    tri.blendKeeps = tri.blendKeeps && tri.blendTable[d][k] == d;
        }
        // Adding nothing, say: every pixel keeps its colour.
        if (tri.blendKeeps)
            return;
        for (uint8_t* dst = colorRow + 3 * BlendFlatWide(blend, tri.flatColor, colorRow, x0, x1);
             dst != colorRow + 3 * x1; dst += 3)
            dst[0] = tri.blendTable[dst[0]][0], dst[1] = tri.blendTable[dst[1]][1], dst[2] = tri.blendTable[dst[2]][2];
        return;
    }
    uint32_t passedTop = 0, reached = 0;
    TevMemo memo;
    // The maps looked up once for the span; without the wide spans each
    // sample looks its map up.
    HoistedMaps maps;
    const bool hoisted = !Flat && g_wideSpans.load(std::memory_order_relaxed);
    if (hoisted)
        HoistMaps(setup, n, maps);
#if defined(__SSE2__)
    if (hoisted && StagesInLanes(setup, maps))
    {
        StagesSpan(setup, tri, maps, y, x0, x1, passedTop, reached);
        counts.passedTop += passedTop, counts.reached += reached;
        return;
    }
#endif
    uint32_t depths[W];
    if (zCompare)
        RowDepths(RowPlane(p.z, py), x0, x1, depths);
    for (int x = x0; x < x1; ++x)
    {
        const double px = x + 0.5;
        uint32_t z = 0;
        uint32_t& stored = depthRow[x];
        if (zCompare)
        {
            z = depths[x - x0];
            if (zEarly && !DepthTest(z, stored, zFunction, zUpdate))
                continue;
        }
        ++passedTop;
        RGBA color;
        double w = 0.0;
        if constexpr (Flat)
        {
            if (!tri.flatPass)
                continue;
            color = tri.flatColor;
        }
        else
        {
            w = tri.w;
            if (!tri.wFixed)
            {
                const double invW = p.invW.At(px, py);
                w = invW != 0 ? 1.0 / invW : 0.0;
            }
            color = ShadeColor(setup, tri, px, py, w, memo, hoisted ? &maps : nullptr);
            if (!AlphaPasses(s, color.c[3]))
                continue;
        }
        if (zCompare && !zEarly && !DepthTest(z, stored, zFunction, zUpdate))
            continue;
        ++reached;
        if (fog)
        {
            const double zn = p.attr[A_ZN].At(px, py) * w;
            const int f = RoundInto(FogAmount(s, zn) * 256.0f, 0, 256);
            const int fogColor[3] = {s.fogColor.r, s.fogColor.g, s.fogColor.b};
            for (int k = 0; k < 3; ++k)
                color.c[k] = (color.c[k] * (256 - f) + fogColor[k] * f + 128) >> 8;
        }
        if (colorUpdate)
            Blend(blend, color, colorRow + 3 * x);
    }
    counts.passedTop += passedTop, counts.reached += reached;
}

// A flat triangle's spans. One colour replacing, which nothing but the
// depth test keeps out, fills them, what they share worked out once for them
// all; ShadeSpanRest takes the others.
void FlatSpans(const Setup& setup, const TriShade& tri, const RowSpan* spans, int count, PixelCounts& counts)
{
    const GXState& s = *setup.s;
    const TriPlanes& p = tri.planes;
    const bool zCompare = s.zCompare, zEarly = s.zCompareBeforeTexture, zUpdate = s.zUpdate;
    const uint8_t zFunction = s.zFunction;
    const bool colorUpdate = s.colorUpdate;
    const BlendState blend = tri.blend;
    // A depth test that passes whatever the depths.
    const bool zAlways = Compare(0, 0, zFunction) && Compare(1, 0, zFunction) && Compare(0, 1, zFunction);
    // An opaque colour blended over replaces (Blend's own shortcut): the
    // wide steps fill with it.
    const bool replaces = !Blends(blend.mode) || (g_wideSpans.load(std::memory_order_relaxed) &&
                                                  blend.mode == GX_BM_BLEND && blend.opaqueIsSource &&
                                                  tri.flatColor.c[3] == 255);
    const uint8_t rgb[3] = {static_cast<uint8_t>(tri.flatColor.c[0]), static_cast<uint8_t>(tri.flatColor.c[1]),
                            static_cast<uint8_t>(tri.flatColor.c[2])};
    if (tri.flatPass && replaces && (!zCompare || (zAlways && Constant(p.z))))
    {
        // Every pixel passes and takes the colour (and the depth) as it is.
        const bool depths = zCompare && zUpdate;
        const uint32_t depth = depths ? static_cast<uint32_t>(RoundInto(p.z.c * kMaxDepth, 0, kMaxDepth)) : 0;
        const FlatFill fill(rgb[0], rgb[1], rgb[2]);
        for (const RowSpan& span : std::span(spans, static_cast<size_t>(count)))
        {
            const uint32_t n = static_cast<uint32_t>(span.to - span.from);
            counts.passedTop += n, counts.reached += n;
            if (colorUpdate)
                fill.Row(g_color[span.y][0], span.from, span.to);
            if (!depths)
                continue;
            FillDepths(g_depth[span.y] + span.from, g_depth[span.y] + span.to, depth);
        }
        return;
    }
#if defined(__SSE2__)
    if (tri.flatPass && replaces && zCompare && zFunction <= GX_ALWAYS && g_wideSpans.load(std::memory_order_relaxed))
    {
        // One colour replacing: the depth tests four a step, the colour
        // then written over the four pixels at once where all pass.
        const DepthTestFour test(zFunction);
        const __m128i four = DropFourthBytes(_mm_set1_epi32(static_cast<int>(Pack(rgb[0], rgb[1], rgb[2], 0))));
        const bool eights = g_wideSpanLoops.load(std::memory_order_relaxed) && EightColumnSteps();
        uint32_t passedTop = 0, reached = 0;
        uint32_t depths[W];
        for (const RowSpan& span : std::span(spans, static_cast<size_t>(count)))
        {
            const int x0 = span.from, x1 = span.to;
            uint32_t* depthRow = g_depth[span.y];
            uint8_t* colorRow = g_color[span.y][0];
            RowDepths(RowPlane(p.z, span.y + 0.5), x0, x1, depths);
            uint32_t spanReached = 0;
            int x = x0;
            if (eights)
                x = FillFlatEight(depths, depthRow, colorRow, x0, x1, zFunction, zUpdate, colorUpdate, rgb,
                                  spanReached);
            for (; x + 4 <= x1; x += 4)
            {
                uint32_t passed = test(_mm_loadu_si128(reinterpret_cast<const __m128i*>(depths + (x - x0))),
                                       depthRow + x, zUpdate);
                if (passed == 0)
                    continue;
                uint8_t* dst = colorRow + 3 * x;
                if (passed == 0x01010101u)
                {
                    spanReached += 4;
                    if (colorUpdate)
                        StoreTwelve(four, dst);
                    continue;
                }
                for (; passed != 0; passed >>= 8, dst += 3)
                    if (passed & 1)
                    {
                        ++spanReached;
                        if (colorUpdate)
                            dst[0] = rgb[0], dst[1] = rgb[1], dst[2] = rgb[2];
                    }
            }
            for (; x < x1; ++x)
                if (DepthTest(depths[x - x0], depthRow[x], zFunction, zUpdate))
                {
                    ++spanReached;
                    if (colorUpdate)
                        std::memcpy(colorRow + 3 * x, rgb, 3);
                }
            passedTop += zEarly ? spanReached : static_cast<uint32_t>(x1 - x0), reached += spanReached;
        }
        counts.passedTop += passedTop, counts.reached += reached;
        return;
    }
#endif
    for (const RowSpan& span : std::span(spans, static_cast<size_t>(count)))
        ShadeSpanRest<true>(setup, tri, span.y, span.from, span.to, counts);
}

// Fewer pixels than this (by a triangle's area) build no tables of their
// own for the channel texel stage: the general path costs less.
constexpr double kChannelTexelPixels = 1024.0;

// Works out what the triangle's pixels share; pixels: its area.
// The flat colour of an untextured triangle without fog is its stages'
// output for its channels' colours alone: the draw's last one is kept.
struct FlatMemo
{
    bool valid = false;
    RGBA ras[2];
    RGBA color;
    bool pass;
};

void PrepareShade(const Setup& setup, TriShade& tri, double pixels, FlatMemo& kept)
{
    const GXState& s = *setup.s;
    const TriPlanes& p = tri.planes;
    // With w and the channels constant (2D and orthographic drawing, flat
    // colours) every pixel gets the same colour: the plane's constant is
    // exactly what each pixel would evaluate. The blend is the draw's, set
    // with the shade (DrawShade).
    if (Constant(p.invW))
    {
        tri.wFixed = true;
        tri.w = p.invW.c != 0 ? 1.0 / p.invW.c : 0.0;
    }
    for (int i = 0; i < setup.stages; ++i)
    {
        const GXTevStageState& st = s.tev[i];
        const Plane& q = p.attr[A_TEX + 3 * (st.coord < 8 ? st.coord : 0) + 2];
        tri.invQFixed[i] = st.map < GX_MAX_TEXMAP && Constant(q);
        tri.invQ[i] = q.c != 0 ? 1.0 / q.c : 0.0;
    }
    bool rasFixed = tri.wFixed;
    for (int c = 0; c < 2 && rasFixed; ++c)
        if (setup.needChannel[c])
            for (int k = 0; k < 4; ++k)
                rasFixed = rasFixed && Constant(p.attr[A_CLR0 + 4 * c + k]);
    if (rasFixed)
        for (int c = 0; c < 2; ++c)
            if (setup.needChannel[c])
                for (int k = 0; k < 4; ++k)
                    tri.ras[c].c[k] = RoundInto(p.attr[A_CLR0 + 4 * c + k].c * tri.w, 0, 255);
    tri.rasFixed = rasFixed;
    if (setup.channelTexel && rasFixed)
        tri.channelTexelTables = ChannelTexelTables(setup, tri.ras, pixels >= kChannelTexelPixels);
    bool flat = !setup.textured && s.fogType == GX_FOG_NONE && Constant(p.invW);
    for (int c = 0; c < 2 && flat; ++c)
        if (setup.needChannel[c])
            for (int k = 0; k < 4; ++k)
                flat = flat && Constant(p.attr[A_CLR0 + 4 * c + k]);
    // So the channels' colours are fixed (tri.ras), and all the stages read.
    const bool plain = flat;
    // The texel stage reads no channel and no fog, and its one texel is the
    // same everywhere; the channel stage reads a map of one colour (or none)
    // and its channel is the same everywhere (a 2D quad of one colour).
    flat = flat || setup.texelStage.uniform || (setup.channelStage.tables && rasFixed);
    tri.flat = flat;
    if (plain && kept.valid && std::memcmp(kept.ras, tri.ras, sizeof kept.ras) == 0)
        tri.flatColor = kept.color, tri.flatPass = kept.pass;
    else if (flat)
    {
        const double invW = p.invW.c;
        const double w = invW != 0 ? 1.0 / invW : 0.0;
        TevMemo memo;
        tri.flatColor = ShadeColor(setup, tri, 0.5, 0.5, w, memo);
        tri.flatPass = AlphaPasses(s, tri.flatColor.c[3]);
        if (plain)
        {
            kept.valid = true;
            std::memcpy(kept.ras, tri.ras, sizeof kept.ras);
            kept.color = tri.flatColor, kept.pass = tri.flatPass;
        }
    }
    AlphaRampOf(setup, tri);
    // A large map of the texel stage whose texels the triangle's spans will
    // decode anyway (as DecodedTexelsOf would for its area): one alpha byte
    // in all of them lets the spans replace (an image pass's corner put
    // back).
    const TexelStage& stage = setup.texelStage;
    if (stage.tables && !stage.alphaFixed)
    {
        const TexImage& image = setup.tex[stage.map].levels[0];
        const uint64_t texelCount = static_cast<uint64_t>(image.width) * image.height;
        if (texelCount > kUniformCheckTexels && pixels * 4 >= static_cast<double>(texelCount))
            if (const GXColor* texels = DecodedTexelsOf(setup.tex[stage.map], 0, static_cast<uint32_t>(texelCount)))
            {
                // The draw's other triangles (a quad's second) read the same
                // texels: looked over once a draw.
                struct Looked
                {
                    uint64_t draw = 0;
                    const GXColor* texels = nullptr;
                    bool fixed = false;
                };
                thread_local Looked looked;
                const int shift = 8 * stage.source[3];
                if (looked.draw != setup.drawId || looked.texels != texels)
                    looked = {setup.drawId, texels,
                              ((DifferingBits(texels, static_cast<uint32_t>(texelCount)) >> shift) & 0xFF) == 0};
                tri.texelAlphaFixed = looked.fixed;
                tri.texelAlpha = stage.tables->alpha[(Pack(texels[0]) >> shift) & 0xFF];
            }
    }
    // With q constant the derivatives of the coordinates are too, and so the
    // level of detail.
    for (int i = 0; i < setup.stages; ++i)
    {
        const GXTevStageState& st = s.tev[i];
        tri.lodFixed[i] = false;
        if (st.map >= GX_MAX_TEXMAP || !setup.tex[st.map].valid)
            continue;
        const int coord = st.coord < 8 ? st.coord : 0;
        const Plane* c = &p.attr[A_TEX + 3 * coord];
        if (Constant(c[2]) && Tame(c[0]) && Tame(c[1]) && Tame(c[2]))
        {
            tri.lodFixed[i] = true;
            tri.lod[i] = Lod(p, coord, 0.5, 0.5, setup.tex[st.map]);
        }
    }
}

// First and last steps k (inclusive) at which start + k * step + bias >= 0.
void EdgeRange(int64_t start, int64_t step, int64_t bias, int64_t& first, int64_t& last)
{
    const int64_t v = start + bias;
    if (step == 0)
    {
        if (v < 0)
            first = 1, last = 0;
        return;
    }
    if (step > 0)
    {
        // k >= ceil(-v / step)
        const int64_t n = -v;
        const int64_t k = n >= 0 ? (n + step - 1) / step : -((-n) / step);
        first = Max(first, k);
    }
    else
    {
        // k <= floor(v / -step)
        const int64_t d = -step;
        const int64_t k = v >= 0 ? v / d : -((-v + d - 1) / d);
        last = Min(last, k);
    }
}

// An edge's bound on the span row after row without a division a row: with
// v = start + bias, the bound is floor(v / |step|) (a last step for step < 0,
// minus a first one for step > 0; for step 0, v itself, whose sign says
// whether any step is inside), kept as quotient and remainder that each
// row's change of v moves on. The bounds are EdgeRange's exactly.
struct EdgeWalk
{
    int64_t step = 0, d = 1, q = 0, r = 0, dq = 0, dr = 0;

    static int64_t FloorDiv(int64_t a, int64_t d, int64_t& rest)
    {
        int64_t q = a / d;
        rest = a - q * d;
        if (rest < 0)
            --q, rest += d;
        return q;
    }
    // value: start + bias at the row; rowStep: v's change from one row to
    // the next.
    void Start(int64_t value, int64_t stepX, int64_t rowStep)
    {
        step = stepX;
        d = stepX > 0 ? stepX : stepX < 0 ? -stepX : 1;
        q = FloorDiv(value, d, r);
        dq = FloorDiv(rowStep, d, dr);
    }
    void Bound(int64_t& first, int64_t& last) const
    {
        if (step > 0)
            first = Max(first, -q);
        else if (step < 0)
            last = Min(last, q);
        else if (q < 0)
            first = 1, last = 0;
    }
    void NextRow()
    {
        q += dq, r += dr;
        if (r >= d)
            r -= d, ++q;
    }
};

// GXHostSetEdgeWalk.
std::atomic<bool> g_edgeWalk{true};

// A triangle's corners on screen as its planes read them: the first one and
// the other two's offsets from it.
struct PlaneCorners
{
    double x0, y0, dx1, dy1, dx2, dy2;
};

void SetPlane(Plane& plane, const PlaneCorners& v, double f0, double f1, double f2, double area)
{
    plane.a = ((f1 - f0) * v.dy2 - (f2 - f0) * v.dy1) / area;
    plane.b = ((f2 - f0) * v.dx1 - (f1 - f0) * v.dx2) / area;
    plane.c = f0 - plane.a * v.x0 - plane.b * v.y0;
}

// SetPlane for width attributes side by side (a run of a corner's), two at
// once in double lanes: the same operations in the same order.
void SetPlanes(Plane* planes, const PlaneCorners& v, const float* a0, const float* a1, const float* a2, int width,
               double area)
{
    int k = 0;
#if defined(__SSE2__)
    const __m128d dx1 = _mm_set1_pd(v.dx1), dy1 = _mm_set1_pd(v.dy1), dx2 = _mm_set1_pd(v.dx2),
                  dy2 = _mm_set1_pd(v.dy2), x0 = _mm_set1_pd(v.x0), y0 = _mm_set1_pd(v.y0), s = _mm_set1_pd(area);
    const auto two = [](const float* f) {
        return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(f))));
    };
    for (; k + 2 <= width; k += 2)
    {
        const __m128d f0 = two(a0 + k), d1 = _mm_sub_pd(two(a1 + k), f0), d2 = _mm_sub_pd(two(a2 + k), f0);
        const __m128d a = _mm_div_pd(_mm_sub_pd(_mm_mul_pd(d1, dy2), _mm_mul_pd(d2, dy1)), s);
        const __m128d b = _mm_div_pd(_mm_sub_pd(_mm_mul_pd(d2, dx1), _mm_mul_pd(d1, dx2)), s);
        const __m128d c = _mm_sub_pd(_mm_sub_pd(f0, _mm_mul_pd(a, x0)), _mm_mul_pd(b, y0));
        Plane* out = planes + k;
        _mm_storeu_pd(&out[0].a, _mm_unpacklo_pd(a, b));
        _mm_storel_pd(&out[0].c, c);
        _mm_storeu_pd(&out[1].a, _mm_unpackhi_pd(a, b));
        _mm_storeh_pd(&out[1].c, c);
    }
#endif
    for (; k < width; ++k)
        SetPlane(planes[k], v, a0[k], a1[k], a2[k], area);
}

// A triangle on screen; cull: whether the cull mode applies (not for lines
// and points drawn as triangles).
struct ScreenTriangle
{
    SVtx v[3];
    bool cull;
    // Made in place in the draw's list: the corners copied once.
    ScreenTriangle(const SVtx& a, const SVtx& b, const SVtx& c, bool culled) : v{a, b, c}, cull(culled) {}
};
using ScreenTriangles = std::vector<ScreenTriangle, HostAllocator<ScreenTriangle>>;

// The rows one drawing thread fills: bands of kBandRows, dealt round.
constexpr int kBandRows = 16;
struct RowShare
{
    int index = 0, count = 1;
    // The first row at or after y this share owns.
    int FirstFrom(int y) const
    {
        if (count == 1)
            return y;
        const int band = y / kBandRows;
        const int next = band + (index - band % count + count) % count;
        return next == band ? y : next * kBandRows;
    }
};

// A triangle's rows on screen and its edges: edge i's value at pixel (x0,
// y0)'s centre, its steps from column to column and from row to row, and its
// bias (0 where a pixel centre on the edge belongs to the triangle, -1 where
// it does not).
struct TriangleRows
{
    int x0, x1, y0, y1;
    int64_t stepX[3], stepY[3], rowStart[3], bias[3];
};

// Hands span(y, from, to) each row's span of the triangle in the rows the
// share owns, band by band; the edges jump over the others.
template <typename Span>
[[gnu::always_inline]] inline void WalkRows(TriangleRows rows, RowShare share, Span&& span)
{
    const int x0 = rows.x0, x1 = rows.x1, y0 = rows.y0, y1 = rows.y1;
    int64_t* rowStart = rows.rowStart;
    const int64_t* stepX = rows.stepX;
    const int64_t* stepY = rows.stepY;
    const int64_t* bias = rows.bias;
    int y = share.FirstFrom(y0);
    for (int i = 0; i < 3; ++i)
        rowStart[i] += stepY[i] * (y - y0);
    const bool walk = g_edgeWalk.load(std::memory_order_relaxed);
    while (y < y1)
    {
        const int bandEnd = share.count == 1 ? y1 : Min(y1, (y / kBandRows + 1) * kBandRows);
        if (walk)
        {
            // The edges' values move on once for the band, not row by row.
            EdgeWalk edges[3];
            for (int i = 0; i < 3; ++i)
            {
                edges[i].Start(rowStart[i] + bias[i], stepX[i], stepY[i]);
                rowStart[i] += stepY[i] * (bandEnd - y);
            }
            for (; y < bandEnd; ++y)
            {
                int64_t first = 0, last = x1 - x0 - 1;
                for (EdgeWalk& edge : edges)
                {
                    edge.Bound(first, last);
                    edge.NextRow();
                }
                if (first <= last)
                    span(y, x0 + static_cast<int>(first), x0 + static_cast<int>(last) + 1);
            }
        }
        else
            for (; y < bandEnd; ++y)
            {
                int64_t first = 0, last = x1 - x0 - 1;
                for (int i = 0; i < 3; ++i)
                {
                    EdgeRange(rowStart[i], stepX[i], bias[i], first, last);
                    rowStart[i] += stepY[i];
                }
                if (first <= last)
                    span(y, x0 + static_cast<int>(first), x0 + static_cast<int>(last) + 1);
            }
        if (y >= y1)
            break;
        const int next = share.FirstFrom(y);
        for (int i = 0; i < 3; ++i)
            rowStart[i] += stepY[i] * (next - y);
        y = next;
    }
}

#if defined(__SSE2__)
// WalkRows' spans in AVX2's lanes: the slanted edges' quotients and
// remainders (EdgeWalk's) move on in one register of four 64-bit lanes a
// row, each kept as minus its bound on the span: the bounds on the first
// pixel in lanes 0 and 1, those on the last in lanes 2 and 3 (minus the
// quotient for either, -2^62 in a lane a side lacks: a side has one edge or
// two), so that one largest of each pair and of the frame's columns gives
// the span. A horizontal edge bounds the rows alone, worked out before. The
// same spans as WalkRows, band by band; pixels: their pixels added.
[[gnu::target("avx2")]] int WalkRowsFour(TriangleRows rows, RowShare share, RowSpan* spans, uint32_t& pixels)
{
    int64_t firstRow = 0, lastRow = rows.y1 - rows.y0 - 1;
    for (int i = 0; i < 3; ++i)
        if (rows.stepX[i] == 0)
            EdgeRange(rows.rowStart[i], rows.stepY[i], rows.bias[i], firstRow, lastRow);
    if (firstRow > lastRow)
        return 0;
    for (int i = 0; i < 3; ++i)
        rows.rowStart[i] += rows.stepY[i] * firstRow;
    const int y1 = rows.y0 + static_cast<int>(lastRow) + 1;
    int y = share.FirstFrom(rows.y0 + static_cast<int>(firstRow));
    for (int i = 0; i < 3; ++i)
        rows.rowStart[i] += rows.stepY[i] * (y - rows.y0 - firstRow);
    constexpr int64_t kFar = int64_t{1} << 62;
    int lane[3] = {-1, -1, -1}, firsts = 0, lasts = 2;
    for (int i = 0; i < 3; ++i)
        if (rows.stepX[i] > 0)
            lane[i] = firsts++;
        else if (rows.stepX[i] < 0)
            lane[i] = lasts++;
    const int64_t lastColumn = rows.x1 - rows.x0 - 1;
    // Neither bound past the frame's columns: the first at least 0, minus
    // the last at least minus the last column.
    const __m256i floors = _mm256_setr_epi64x(0, 0, -lastColumn, -lastColumn);
    RowSpan* out = spans;
    // Each span's bounds added up, the first in lane 0 and minus the last in
    // lane 2: minus their sum is the spans' pixels less one each.
    __m256i bounds = _mm256_setzero_si256();
    while (y < y1)
    {
        const int bandEnd = share.count == 1 ? y1 : Min(y1, (y / kBandRows + 1) * kBandRows);
        alignas(32) int64_t q[4] = {-kFar, -kFar, -kFar, -kFar}, r[4] = {}, d[4] = {1, 1, 1, 1}, dq[4] = {},
                            dr[4] = {};
        for (int i = 0; i < 3; ++i)
        {
            if (lane[i] >= 0)
            {
                EdgeWalk edge;
                edge.Start(rows.rowStart[i] + rows.bias[i], rows.stepX[i], rows.stepY[i]);
                const int k = lane[i];
                q[k] = -edge.q, r[k] = edge.r, d[k] = edge.d, dq[k] = -edge.dq, dr[k] = edge.dr;
            }
            rows.rowStart[i] += rows.stepY[i] * (bandEnd - y);
        }
        __m256i bound = _mm256_load_si256(reinterpret_cast<const __m256i*>(q));
        __m256i rest = _mm256_load_si256(reinterpret_cast<const __m256i*>(r));
        const __m256i divisor = _mm256_load_si256(reinterpret_cast<const __m256i*>(d));
        const __m256i below = _mm256_sub_epi64(divisor, _mm256_set1_epi64x(1));
        const __m256i boundStep = _mm256_load_si256(reinterpret_cast<const __m256i*>(dq));
        const __m256i restStep = _mm256_load_si256(reinterpret_cast<const __m256i*>(dr));
        for (; y < bandEnd; ++y)
        {
            const __m256i other = _mm256_permute4x64_epi64(bound, _MM_SHUFFLE(2, 3, 0, 1));
            const __m256i pairs = _mm256_blendv_epi8(bound, other, _mm256_cmpgt_epi64(other, bound));
            const __m256i ends = _mm256_blendv_epi8(pairs, floors, _mm256_cmpgt_epi64(floors, pairs));
            const int64_t first = _mm_cvtsi128_si64(_mm256_castsi256_si128(ends));
            const int64_t last = -_mm_cvtsi128_si64(_mm256_extracti128_si256(ends, 1));
            if (first <= last)
            {
                *out++ = RowSpan{y, rows.x0 + static_cast<int>(first), rows.x0 + static_cast<int>(last) + 1};
                bounds = _mm256_add_epi64(bounds, ends);
            }
            // A carry moves the quotient on by one, minus it back by one:
            // the carry's lanes are -1.
            rest = _mm256_add_epi64(rest, restStep);
            const __m256i carry = _mm256_cmpgt_epi64(rest, below);
            rest = _mm256_sub_epi64(rest, _mm256_and_si256(carry, divisor));
            bound = _mm256_add_epi64(_mm256_add_epi64(bound, boundStep), carry);
        }
        if (y >= y1)
            break;
        const int next = share.FirstFrom(y);
        for (int i = 0; i < 3; ++i)
            rows.rowStart[i] += rows.stepY[i] * (next - y);
        y = next;
    }
    const int n = static_cast<int>(out - spans);
    const int64_t firstSum = _mm_cvtsi128_si64(_mm256_castsi256_si128(bounds));
    const int64_t lastSum = -_mm_cvtsi128_si64(_mm256_extracti128_si256(bounds, 1));
    pixels += static_cast<uint32_t>(lastSum - firstSum + n);
    return n;
}

// WalkRows' spans into spans (room for a span a row of the frame); returns
// how many, their pixels added to pixels.
[[gnu::target("avx2")]] int WalkRowsInto(const TriangleRows& rows, RowShare share, RowSpan* spans, uint32_t& pixels)
{
    if (g_edgeWalk.load(std::memory_order_relaxed) && g_wideSpanLoops.load(std::memory_order_relaxed))
        return WalkRowsFour(rows, share, spans, pixels);
    int n = 0;
    WalkRows(rows, share,
             [&](int y, int from, int to)
             {
                 spans[n++] = RowSpan{y, from, to};
                 pixels += static_cast<uint32_t>(to - from);
             });
    return n;
}

// An alpha ramp's runs (AlphaRampSixteen::Runs) for a triangle's rows, kept
// from draw to draw: a still overlay (an eye vignette) blends the same
// alphas over the same bytes frame after frame, and then only the blend is
// worked out again. The key holds everything the runs are made from: the
// rows and their share, the edge walk's switches, the alpha plane, w and
// the blend's kind.
struct RampMemo
{
    static constexpr int kKeyWords = 24;
    std::array<uint64_t, kKeyWords> key{};
    uint64_t used = 0;
    // Tells this filling from the memo's others (a draw kept whole points to
    // the memo: RampDraws).
    uint64_t serial = 0;
    uint32_t pixels = 0;
    // The first `pairs` runs are each two runs one after the other in the
    // frame (32 bytes, 32 alphas), the others sixteen bytes.
    uint32_t pairs = 0;
    bool valid = false;
    std::vector<uint32_t, HostAllocator<uint32_t>> runs;
    std::vector<uint8_t, HostAllocator<uint8_t>> alphas;
};

std::array<uint64_t, RampMemo::kKeyWords> RampKey(const TriangleRows& rows, RowShare share, const Plane& alpha,
                                                  double w, int kind)
{
    std::array<uint64_t, RampMemo::kKeyWords> key{};
    size_t k = 0;
    const auto add = [&](auto v)
    {
        if constexpr (std::is_floating_point_v<decltype(v)>)
            key[k++] = std::bit_cast<uint64_t>(v);
        else
            key[k++] = static_cast<uint64_t>(v);
    };
    add(rows.x0), add(rows.x1), add(rows.y0), add(rows.y1);
    for (int i = 0; i < 3; ++i)
        add(rows.stepX[i]), add(rows.stepY[i]), add(rows.rowStart[i]), add(rows.bias[i]);
    add(share.index), add(share.count);
    add(alpha.a), add(alpha.b), add(alpha.c), add(w);
    add(kind);
    add(g_edgeWalk.load(std::memory_order_relaxed) * 2 + g_wideSpanLoops.load(std::memory_order_relaxed));
    return key;
}

// The entry of a set of ways (each with valid and used) that same accepts,
// marked used at clock; null when none does, oldest then the least recently
// used.
template <class Entry, class Same>
Entry* FindWay(Entry* set, size_t ways, uint64_t clock, const Same& same, Entry*& oldest)
{
    oldest = set;
    for (size_t i = 0; i < ways; ++i)
    {
        Entry& entry = set[i];
        if (entry.valid && same(entry))
        {
            entry.used = clock;
            return &entry;
        }
        if (entry.used < oldest->used)
            oldest = &entry;
    }
    return nullptr;
}

// The drawing thread's memos: sets of four, the least recently used of a
// set made again; all dropped when they hold more than kRampMemoBytes.
constexpr size_t kRampMemoSets = 256, kRampMemoWays = 4, kRampMemoBytes = size_t{8} << 20;

// How often a memo of this thread was emptied to be filled anew (the
// others are dropped only as one is filled): while it stays the same,
// every memo looked at since is as it was.
thread_local uint64_t g_rampMemoChanges = 1;

struct RampMemos
{
    std::vector<RampMemo, HostAllocator<RampMemo>> memos;
    uint64_t clock = 0, fillings = 0;
    size_t bytes = 0;

    // The memo of key, and whether it holds its runs; when not, the one to
    // fill (emptied).
    RampMemo& Find(const std::array<uint64_t, RampMemo::kKeyWords>& key, bool& found)
    {
        if (memos.empty())
            memos.resize(kRampMemoSets * kRampMemoWays);
        uint64_t hash = 0;
        for (const uint64_t word : key)
            hash = (hash ^ word) * 0x9E3779B97F4A7C15ull;
        RampMemo* oldest = nullptr;
        RampMemo* same = FindWay(&memos[(hash >> 56) % kRampMemoSets * kRampMemoWays], kRampMemoWays, ++clock,
                                 [&key](const RampMemo& memo) { return memo.key == key; }, oldest);
        found = same != nullptr;
        if (same)
            return *same;
        RampMemo& memo = *oldest;
        bytes -= Size(memo);
        memo.valid = false;
        ++g_rampMemoChanges;
        memo.runs.clear(), memo.alphas.clear();
        memo.key = key, memo.used = clock, memo.pixels = 0, memo.pairs = 0;
        return memo;
    }

    // A memo filled: counted, and the others dropped when past the budget.
    void Filled(RampMemo& memo)
    {
        memo.valid = true;
        memo.serial = ++fillings;
        bytes += Size(memo);
        if (bytes <= kRampMemoBytes)
            return;
        // Counted here too, so that no kept draw's look depends on a Take
        // having come just before.
        ++g_rampMemoChanges;
        for (RampMemo& other : memos)
            if (&other != &memo)
            {
                other.valid = false, other.used = 0;
                decltype(other.runs)().swap(other.runs);
                decltype(other.alphas)().swap(other.alphas);
            }
        bytes = Size(memo);
    }

    static size_t Size(const RampMemo& memo)
    {
        return memo.runs.capacity() * sizeof(uint32_t) + memo.alphas.capacity();
    }
};

// A memo's runs (sixteen bytes each) with each run that starts where the one
// before it ends taken with it as one of 32 bytes, those pairs first. Each
// byte is blended by one run at most, the others leaving it exactly as it
// is (alpha 0), so the order the runs go in changes no byte.
void PairRuns(RampMemo& memo)
{
    const size_t n = memo.runs.size();
    std::vector<uint32_t, HostAllocator<uint32_t>> runs;
    std::vector<uint8_t, HostAllocator<uint8_t>> alphas(memo.alphas.size());
    runs.reserve(n);
    const auto at = [&memo](size_t i) { return memo.runs[i] >> 2; };
    size_t pairs = 0;
    for (size_t i = 0; i + 1 < n; ++i)
        if (at(i + 1) == at(i) + 16)
        {
            std::memcpy(alphas.data() + 32 * pairs++, memo.alphas.data() + 16 * i, 32);
            runs.push_back(memo.runs[i]);
            memo.runs[i] = memo.runs[i + 1] = ~0u;
            ++i;
        }
    uint8_t* single = alphas.data() + 32 * pairs;
    for (size_t i = 0; i < n; ++i)
        if (memo.runs[i] != ~0u)
        {
            runs.push_back(memo.runs[i]);
            std::memcpy(single, memo.alphas.data() + 16 * i, 16);
            single += 16;
        }
    memo.runs.swap(runs);
    memo.alphas.swap(alphas);
    memo.pairs = static_cast<uint32_t>(pairs);
}

// An alpha ramp's runs into memo, from the rows' spans.
template <int Kind, bool IsPlain>
[[gnu::target("avx2"), gnu::noinline]] void RampRuns(const AlphaRampSixteen& ramp, const Plane& alpha,
                                                     const TriangleRows& rows, const RowSpan* spans, int n,
                                                     RampMemo& memo)
{
    // a x px of the columns the steps read (from the first step's start,
    // at most sixteen from the row's end, to fifteen past the last span's
    // end), once for all the rows.
    alignas(32) double products[W];
    if constexpr (IsPlain)
        ramp.Products(Max(0, Min(rows.x0, W - 16)), Min(W, rows.x1 + 15), products);
    for (int i = 0; i < n; ++i)
    {
        const RowSpan& span = spans[i];
        memo.pixels += static_cast<uint32_t>(span.to - span.from);
        ramp.Runs<Kind, IsPlain>(span.y, alpha.b * (span.y + 0.5), span.from, span.to, products,
                                 [&](uint32_t run, __m128i alphas)
                                 {
                                     memo.runs.push_back(run);
                                     const size_t at = memo.alphas.size();
                                     memo.alphas.resize(at + 16);
                                     _mm_storeu_si128(reinterpret_cast<__m128i*>(memo.alphas.data() + at), alphas);
                                 });
    }
    if constexpr (Kind != AlphaRampSixteen::kAnyBlend)
        PairRuns(memo);
}

// A memo's runs blended over the frame. Kept out of line: the ramp's
// constants are then read from it, not made again each run.
template <int Kind>
[[gnu::target("avx2"), gnu::noinline]] void RampSpans(const AlphaRampSixteen& ramp, const RampMemo& memo)
{
    uint8_t* frame = g_color[0][0];
    const uint32_t* runs = memo.runs.data();
    const uint8_t* alphas = memo.alphas.data();
    const size_t pairs = memo.pairs;
    if constexpr (Kind != AlphaRampSixteen::kAnyBlend)
        for (size_t i = 0; i < pairs; ++i)
            ramp.BlendPair<Kind>(frame, runs[i], _mm256_loadu_si256(reinterpret_cast<const __m256i*>(alphas + 32 * i)));
    alphas += 32 * pairs;
    for (size_t i = pairs, n = memo.runs.size(); i < n; ++i)
        ramp.BlendRun<Kind>(frame, runs[i],
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(alphas + 16 * (i - pairs))));
}

// A memo's runs blended over the frame by the ramp's kind of blend.
[[gnu::target("avx2")]] void BlendRuns(const AlphaRampSixteen& ramp, const RampMemo& memo)
{
    using Ramp = AlphaRampSixteen;
    switch (ramp.Kind())
    {
    case Ramp::kAnyBlend:
        return RampSpans<Ramp::kAnyBlend>(ramp, memo);
    case Ramp::kOver:
        return RampSpans<Ramp::kOver>(ramp, memo);
    default:
        return RampSpans<Ramp::kOverBlack>(ramp, memo);
    }
}

// A triangle of a draw kept whole (KeptDraws): what makes its ramp, and its
// runs' memo as that filling left it.
struct KeptRamp
{
    BlendState blend;
    Texel colour;
    Plane alpha;
    double w;
    const RampMemo* memo;
    uint64_t serial;
};

// The triangles a draw blended, in order; whole when every triangle that
// drew a pixel went through a memo.
struct KeptDraw
{
    bool whole = true;
    // g_rampMemoChanges when every triangle's memo was last seen as its
    // filling left it (0: not yet).
    uint64_t memosSeen = 0;
    std::vector<KeptRamp, HostAllocator<KeptRamp>> triangles;
    // The triangles' runs as one memo (MergedRuns), and the memos and
    // fillings it was made from; none where they do not merge.
    RampMemo merged;
    std::vector<std::pair<const RampMemo*, uint64_t>, HostAllocator<std::pair<const RampMemo*, uint64_t>>> mergedFrom;
};

// A kept draw's runs merged: every byte its triangles' runs blend (alpha
// not 0), in runs of 32 bytes that each start at the first such byte the
// runs before have not covered, so a draw's triangles meeting on a row and
// the ends of their steps share runs. As the triangles' runs blend one
// after another where they take one blend and one colour and no byte is
// blended by two of them; false (merged left empty) otherwise.
[[gnu::target("avx2")]] bool MergedRuns(const KeptDraw& draw, int kind, RampMemo& merged)
{
    merged.runs.clear(), merged.alphas.clear(), merged.pairs = 0, merged.valid = false;
    const uint8_t keep = kind == AlphaRampSixteen::kOverBlack ? 0xFF : 0;
    std::vector<uint64_t, HostAllocator<uint64_t>> bytes; // offset << 8 | alpha
    for (const KeptRamp& kept : draw.triangles)
    {
        BlendFour four;
        four.Make(kept.blend);
        if (AlphaRampSixteen(four, kept.blend, kept.colour, kept.alpha, kept.w).Kind() != kind ||
            (kept.colour & 0xFFFFFF) != (draw.triangles.front().colour & 0xFFFFFF))
            return false;
        const RampMemo& memo = *kept.memo;
        const uint8_t* alphas = memo.alphas.data();
        for (size_t i = 0; i < memo.runs.size(); ++i)
        {
            const size_t n = i < memo.pairs ? 32 : 16;
            const uint64_t at = memo.runs[i] >> 2;
            for (size_t k = 0; k < n; ++k)
                if (alphas[k] != keep)
                    bytes.push_back((at + k) << 8 | alphas[k]);
            alphas += n;
        }
    }
    std::sort(bytes.begin(), bytes.end());
    constexpr uint64_t kFrameBytes = sizeof g_color;
    uint64_t end = 0;
    for (size_t i = 0; i < bytes.size();)
    {
        const uint64_t start = Min(bytes[i] >> 8, kFrameBytes - 32);
        const size_t at = merged.alphas.size();
        merged.alphas.resize(at + 32, keep);
        for (; i < bytes.size() && (bytes[i] >> 8) < start + 32; ++i)
        {
            if (i > 0 && bytes[i] >> 8 == bytes[i - 1] >> 8)
                return false;
            merged.alphas[at + (bytes[i] >> 8) - start] = static_cast<uint8_t>(bytes[i]);
        }
        // Windows one after another go as one stretch: its first window
        // and how many.
        if (start == end && !merged.runs.empty())
            ++merged.runs.back();
        else
            merged.runs.push_back(static_cast<uint32_t>(4 * start + start % 3)), merged.runs.push_back(1);
        end = start + 32;
    }
    merged.valid = true;
    return true;
}

// A merged memo's stretches (MergedRuns) blended over the frame, 32 bytes
// a step.
template <int Kind>
[[gnu::target("avx2"), gnu::noinline]] void RampStretches(const AlphaRampSixteen& ramp, const RampMemo& merged)
{
    const uint32_t* runs = merged.runs.data();
    const uint8_t* alphas = merged.alphas.data();
    if (WidestLanes())
    {
        ramp.StretchesWide<Kind>(g_color[0][0], runs, merged.runs.size(), alphas);
        return;
    }
    for (size_t i = 0, n = merged.runs.size(); i < n; i += 2)
    {
        uint8_t* p = g_color[0][0] + (runs[i] >> 2);
        uint8_t* const end = p + 32 * static_cast<size_t>(runs[i + 1]);
        // A window's first byte is two channels on from the one before's.
        for (uint32_t channel = runs[i] & 3; p != end; p += 32, alphas += 32, channel = channel == 0 ? 2 : channel - 1)
            ramp.BlendPairAt<Kind>(p, channel, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(alphas)));
    }
}

// The draw this thread keeps as its triangles are drawn (DrawPrimitives), or
// null.
thread_local KeptDraw* g_keptDraw = nullptr;

// An alpha ramp's rows (AlphaRampOf) where the processor has AVX2: each
// span blended sixteen or eight pixels a step, without a span's dispatch
// and set-up; where a pixel of alpha 0 keeps its bytes, through the runs
// kept for the triangle (RampMemo).
[[gnu::target("avx2")]] void RampRows(const Setup& setup, const TriShade& tri, const TriangleRows& rows,
                                      RowShare share, const RowSpan* spans, int n, PixelCounts& counts)
{
    BlendFour four;
    four.Make(tri.blend);
    const Plane& alpha = tri.planes.attr[A_CLR0 + 4 * setup.channelStage.channel + 3];
    const AlphaRampSixteen ramp(four, tri.blend, tri.alphaRampColour, alpha, tri.w);
    using Ramp = AlphaRampSixteen;
    if (ramp.Masks())
    {
        thread_local RampMemos memos;
        bool found = false;
        RampMemo& memo = memos.Find(RampKey(rows, share, alpha, tri.w, ramp.Kind()), found);
        if (!found)
        {
            switch (ramp.Kind() * 2 + ramp.Plain())
            {
            case Ramp::kAnyBlend * 2:
                RampRuns<Ramp::kAnyBlend, false>(ramp, alpha, rows, spans, n, memo);
                break;
            case Ramp::kAnyBlend * 2 + 1:
                RampRuns<Ramp::kAnyBlend, true>(ramp, alpha, rows, spans, n, memo);
                break;
            case Ramp::kOver * 2:
                RampRuns<Ramp::kOver, false>(ramp, alpha, rows, spans, n, memo);
                break;
            case Ramp::kOver * 2 + 1:
                RampRuns<Ramp::kOver, true>(ramp, alpha, rows, spans, n, memo);
                break;
            case Ramp::kOverBlack * 2:
                RampRuns<Ramp::kOverBlack, false>(ramp, alpha, rows, spans, n, memo);
                break;
            default:
                RampRuns<Ramp::kOverBlack, true>(ramp, alpha, rows, spans, n, memo);
                break;
            }
            memos.Filled(memo);
        }
        counts.rasterised += memo.pixels, counts.passedTop += memo.pixels, counts.reached += memo.pixels;
        if (g_keptDraw)
            g_keptDraw->triangles.push_back(
                KeptRamp{tri.blend, tri.alphaRampColour, alpha, tri.w, &memo, memo.serial});
        return BlendRuns(ramp, memo);
    }
    if (g_keptDraw)
        g_keptDraw->whole = false;
    // The rows' spans blended in one loop: the blend steps stay in this
    // function's registers from span to span.
    uint32_t pixels = 0;
    for (int i = 0; i < n; ++i)
        pixels += static_cast<uint32_t>(spans[i].to - spans[i].from);
    counts.rasterised += pixels, counts.passedTop += pixels, counts.reached += pixels;
    for (int i = 0; i < n; ++i)
    {
        const RowSpan& span = spans[i];
        ramp.Row(g_color[span.y][0], alpha.b * (span.y + 0.5), span.from, span.to);
    }
}
#endif

// std::llround without the library call, for |v| < 2^52: there the value
// truncated is exact, and so is what it leaves (v and its truncation lie
// within a factor of two of each other, or the truncation is zero), so
// rounding half away from zero reads the rest directly.
[[maybe_unused]] int64_t RoundHalfAway(double v)
{
    const int64_t whole = static_cast<int64_t>(v);
    const double rest = v - static_cast<double>(whole);
    return whole + (rest >= 0.5) - (rest <= -0.5);
}

// A triangle's corners in sixteenths of a pixel, so that shared edges meet
// exactly (RoundHalfAway of 16 x and 16 y); false past the guard band, met
// only with a broken viewport or NaN. Within it 16 |v| < 2^31: truncated to
// 32 bits as to 64, and the rounding's sums are exact in doubles.
bool Sixteenths(const ScreenTriangle& triangle, int64_t (&X)[3], int64_t (&Y)[3])
{
    static_assert(offsetof(SVtx, y) == offsetof(SVtx, x) + sizeof(double));
#if defined(__SSE2__)
    const __m128d limit = _mm_set1_pd(1.0e6), sign = _mm_set1_pd(-0.0), sixteen = _mm_set1_pd(16.0);
    const __m128d half = _mm_set1_pd(0.5), minusHalf = _mm_set1_pd(-0.5), one = _mm_set1_pd(1.0);
    for (int i = 0; i < 3; ++i)
    {
        const __m128d p = _mm_loadu_pd(&triangle.v[i].x);
        if (_mm_movemask_pd(_mm_cmplt_pd(_mm_andnot_pd(sign, p), limit)) != 3)
            return false;
        const __m128d t = _mm_mul_pd(p, sixteen);
        const __m128d whole = _mm_cvtepi32_pd(_mm_cvttpd_epi32(t));
        const __m128d rest = _mm_sub_pd(t, whole);
        const __m128d up = _mm_and_pd(_mm_cmpge_pd(rest, half), one);
        const __m128d down = _mm_and_pd(_mm_cmple_pd(rest, minusHalf), one);
        const __m128d fixed = _mm_sub_pd(_mm_add_pd(whole, up), down);
        X[i] = _mm_cvttsd_si64(fixed), Y[i] = _mm_cvttsd_si64(_mm_unpackhi_pd(fixed, fixed));
    }
#else
    for (const SVtx& p : triangle.v)
        if (!(std::abs(p.x) < 1.0e6 && std::abs(p.y) < 1.0e6))
            return false;
    for (int i = 0; i < 3; ++i)
        X[i] = RoundHalfAway(triangle.v[i].x * 16.0), Y[i] = RoundHalfAway(triangle.v[i].y * 16.0);
#endif
    return true;
}

// What a draw's triangles set up alike as a share fills them: the runs of
// attributes whose planes the pixels read (a channel's four, a coordinate's
// three, the fog's depth), and one shade for them all, whose planes nothing
// reads stay zero from triangle to triangle.
struct DrawShade
{
    static_assert(std::is_trivially_copyable_v<TriShade> && std::is_standard_layout_v<TriShade>);
    TriShade tri;
    uint8_t runStart[11] = {}, runWidth[11] = {};
    int runCount = 0;
    FlatMemo flat;

    explicit DrawShade(const Setup& setup)
    {
        const auto run = [this](int start, int width)
        {
            runStart[runCount] = static_cast<uint8_t>(start), runWidth[runCount++] = static_cast<uint8_t>(width);
        };
        ForEachReadRun(setup, run);
        if (setup.s->fogType != GX_FOG_NONE)
            run(A_ZN, 1);
        // The same for every triangle of the draw (PrepareShade's).
        const GXState& s = *setup.s;
        tri.blend = MakeBlendState(s.blendMode, s.blendLogicOp, s.blendSource, s.blendDestination);
    }

    // The shade of a fresh triangle but its planes (each one read is set
    // again), the draw's blend and the blend's table (built when asked
    // for).
    TriShade& Fresh()
    {
        static_assert(offsetof(TriShade, planes) == 0);
        static_assert(offsetof(TriShade, blend) < offsetof(TriShade, blendTableBuilt) &&
                      offsetof(TriShade, blendTableBuilt) < offsetof(TriShade, blendTable));
        static_assert(sizeof(TriShade) - (offsetof(TriShade, blendTable) + sizeof(TriShade::blendTable)) <
                      alignof(TriShade));
        constexpr size_t from = sizeof(TriPlanes), to = offsetof(TriShade, blend);
        std::memcpy(reinterpret_cast<char*>(&tri) + from, reinterpret_cast<const char*>(&kBlank) + from, to - from);
        tri.blendTableBuilt = false, tri.blendKeeps = false;
        return tri;
    }
    static const TriShade kBlank;
};
const TriShade DrawShade::kBlank{};

// Fills the triangle's rows the share owns.
void RasterTriangle(const Setup& setup, const ScreenTriangle& triangle, RowShare share, DrawShade& shade,
                    PixelCounts& counts)
{
    int64_t X[3], Y[3];
    if (!Sixteenths(triangle, X, Y))
        return;
    const SVtx* v[3] = {&triangle.v[0], &triangle.v[1], &triangle.v[2]};
    int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
    if (area == 0)
        return;
    if (triangle.cull)
    {
        const uint8_t mode = setup.s->cullMode;
        const bool front = area > 0; // clockwise on screen, y down
        if (mode == GX_CULL_ALL || (mode == GX_CULL_FRONT && front) || (mode == GX_CULL_BACK && !front))
            return;
    }
    if (area < 0)
    {
        std::swap(v[1], v[2]);
        std::swap(X[1], X[2]);
        std::swap(Y[1], Y[2]);
        area = -area;
    }
    const int64_t minX = std::min({X[0], X[1], X[2]}), maxX = std::max({X[0], X[1], X[2]});
    const int64_t minY = std::min({Y[0], Y[1], Y[2]}), maxY = std::max({Y[0], Y[1], Y[2]});
    const int x0 = static_cast<int>(std::max<int64_t>(setup.clip[0], (minX - 8) / 16));
    const int x1 = static_cast<int>(std::min<int64_t>(setup.clip[2], (maxX + 8) / 16 + 1));
    const int y0 = static_cast<int>(std::max<int64_t>(setup.clip[1], (minY - 8) / 16));
    const int y1 = static_cast<int>(std::min<int64_t>(setup.clip[3], (maxY + 8) / 16 + 1));
    if (x0 >= x1 || y0 >= y1 || share.FirstFrom(y0) >= y1)
        return;
    // Edge i runs from vertex i to i + 1; a pixel centre on an edge belongs to
    // the triangle when the edge is a top or a left one.
    TriangleRows rows;
    rows.x0 = x0, rows.x1 = x1, rows.y0 = y0, rows.y1 = y1;
    for (int i = 0; i < 3; ++i)
    {
        const int j = (i + 1) % 3;
        const int64_t dx = X[j] - X[i], dy = Y[j] - Y[i];
        const bool topLeft = (dy == 0 && dx > 0) || dy < 0;
        rows.bias[i] = topLeft ? 0 : -1;
        rows.stepX[i] = -dy * 16;
        rows.stepY[i] = dx * 16;
        const int64_t cx = static_cast<int64_t>(x0) * 16 + 8, cy = static_cast<int64_t>(y0) * 16 + 8;
        rows.rowStart[i] = dx * (cy - Y[i]) - dy * (cx - X[i]);
    }
    // The rows' spans first: a triangle that covers no pixel centre (a
    // sliver, a far mesh's speck) sets nothing up.
    RowSpan spans[H];
    int n = 0;
    uint32_t pixels = 0;
#if defined(__SSE2__)
    if (EightColumnSteps())
        n = WalkRowsInto(rows, share, spans, pixels);
    else
#endif
        WalkRows(rows, share,
                 [&](int y, int from, int to)
                 {
                     spans[n++] = RowSpan{y, from, to};
                     pixels += static_cast<uint32_t>(to - from);
                 });
    if (n == 0)
        return;
    double x[3], y[3];
    for (int i = 0; i < 3; ++i)
        x[i] = static_cast<double>(X[i]) / 16.0, y[i] = static_cast<double>(Y[i]) / 16.0;
    const PlaneCorners corners{x[0], y[0], x[1] - x[0], y[1] - y[0], x[2] - x[0], y[2] - y[0]};
    const double areaF = static_cast<double>(area) / 256.0;
    TriShade& tri = shade.Fresh();
    TriPlanes& planes = tri.planes;
    SetPlane(planes.z, corners, v[0]->z, v[1]->z, v[2]->z, areaF);
    SetPlane(planes.invW, corners, v[0]->invW, v[1]->invW, v[2]->invW, areaF);
    // Only what the pixels read, a channel's or a coordinate's attributes
    // at once.
    for (int r = 0; r < shade.runCount; ++r)
    {
        const int first = shade.runStart[r];
        SetPlanes(planes.attr + first, corners, v[0]->a + first, v[1]->a + first, v[2]->a + first,
                  shade.runWidth[r], areaF);
    }
    PrepareShade(setup, tri, areaF / 2.0, shade.flat);
#if defined(__SSE2__)
    if (tri.alphaRamp && g_wideSpans.load(std::memory_order_relaxed) &&
        g_wideSpanLoops.load(std::memory_order_relaxed) && EightColumnSteps())
    {
        RampRows(setup, tri, rows, share, spans, n, counts);
        return;
    }
    if (g_keptDraw)
        g_keptDraw->whole = false;
#endif
    counts.rasterised += pixels;
    if (tri.flat)
        ShadeSpans<true>(setup, tri, spans, n, counts);
    else
        ShadeSpans<false>(setup, tri, spans, n, counts);
}

// Inside every clipping plane: clipping would keep the vertex as it is.
bool Inside(const Vtx& v)
{
    for (int plane = 0; plane < 7; ++plane)
        if (!(PlaneDistance(v, plane) >= 0))
            return false;
    return true;
}

void DrawTriangle(const Setup& setup, const Vtx& a, const Vtx& b, const Vtx& c, ScreenTriangles& out)
{
    if (Inside(a) && Inside(b) && Inside(c))
    {
        out.emplace_back(Project(setup, a), Project(setup, b), Project(setup, c), true);
        return;
    }
    Vtx poly[16] = {a, b, c};
    const int n = ClipPolygon(poly, 3, true);
    if (n < 3)
        return;
    SVtx sv[16];
    for (int i = 0; i < n; ++i)
        sv[i] = Project(setup, poly[i]);
    for (int i = 1; i + 1 < n; ++i)
        out.emplace_back(sv[0], sv[i], sv[i + 1], true);
}

// DrawTriangle for vertices worked out once each: whether each is inside
// every clipping plane and, if so, where it lies on screen.
void DrawStagedTriangle(const VertexStage& stage, const Vtx* v, const SVtx* screen, const uint8_t* inside,
                        size_t a, size_t b, size_t c, ScreenTriangles& out)
{
    if (inside[a] && inside[b] && inside[c])
    {
        out.emplace_back(screen[a], screen[b], screen[c], true);
        return;
    }
    Vtx poly[16];
    poly[0] = v[a], poly[1] = v[b], poly[2] = v[c];
    const int n = ClipPolygon(poly, 3, true);
    if (n < 3)
        return;
    SVtx sv[16];
    for (int i = 0; i < n; ++i)
        sv[i] = Project(*stage.setup, poly[i], &stage);
    for (int i = 1; i + 1 < n; ++i)
        out.emplace_back(sv[0], sv[i], sv[i + 1], true);
}

// A screen-space quad of four corners (in order around it).
void DrawQuad(const SVtx q[4], ScreenTriangles& out)
{
    out.emplace_back(q[0], q[1], q[2], false);
    out.emplace_back(q[0], q[2], q[3], false);
}

void DrawLine(const Setup& setup, const Vtx& a, const Vtx& b, ScreenTriangles& out)
{
    Vtx line[16] = {a, b};
    if (ClipPolygon(line, 2, false) < 2)
        return;
    const SVtx p = Project(setup, line[0]), q = Project(setup, line[1]);
    // One pixel wide, across the minor axis.
    const bool wide = std::abs(q.x - p.x) >= std::abs(q.y - p.y);
    const double ox = wide ? 0.0 : 0.5, oy = wide ? 0.5 : 0.0;
    SVtx quad[4] = {p, q, q, p};
    quad[0].x -= ox, quad[0].y -= oy;
    quad[1].x -= ox, quad[1].y -= oy;
    quad[2].x += ox, quad[2].y += oy;
    quad[3].x += ox, quad[3].y += oy;
    DrawQuad(quad, out);
}

void DrawPoint(const Setup& setup, const Vtx& a, ScreenTriangles& out)
{
    Vtx point[16] = {a};
    for (int plane = 0; plane < 7; ++plane)
        if (PlaneDistance(a, plane) < 0)
            return;
    const SVtx p = Project(setup, point[0]);
    const double half = setup.s->pointSize / 12.0;
    const double corner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    SVtx quad[4];
    for (int i = 0; i < 4; ++i)
    {
        quad[i] = p;
        quad[i].x += corner[i][0] * half, quad[i].y += corner[i][1] * half;
        // Coordinates with offsets enabled span the point by the offset set with the size.
        for (int t = 0; t < 8; ++t)
        {
            if (!setup.s->pointTexOffsetEnabled[t])
                continue;
            float* c = quad[i].a + A_TEX + 3 * t;
            c[0] += static_cast<float>(corner[i][0] > 0) * setup.pointTexOffset * c[2];
            c[1] += static_cast<float>(corner[i][1] > 0) * setup.pointTexOffset * c[2];
        }
    }
    DrawQuad(quad, out);
}

// Fills a Setup as constructed: its units are blank already, and making
// eight blank ones again cost more than many draws' vertices.
void BuildSetup(Setup& setup)
{
    const GXState& s = State();
    setup.s = &s;
    setup.stages = std::clamp<int>(s.numTevStages, 1, GX_MAX_TEVSTAGE);
    setup.texGens = std::min<int>(s.numTexGens, 8);
    for (bool& need : setup.needTex)
        need = false;
    bool mapUsed[GX_MAX_TEXMAP] = {};
    setup.indirect = false;
    for (int i = 0; i < setup.stages; ++i)
    {
        const GXTevStageState& st = s.tev[i];
        if (st.map < GX_MAX_TEXMAP)
        {
            mapUsed[st.map] = true;
            setup.needTex[st.coord < 8 ? st.coord : 0] = true;
        }
        if (!st.direct)
        {
            setup.indirect = true;
            setup.needTex[st.coord < 8 ? st.coord : 0] = true;
        }
    }
    if (setup.indirect)
        for (int n = 0; n < Min<int>(s.numIndStages, GX_MAX_INDTEXSTAGE); ++n)
        {
            const GXIndStageState& ind = s.indStages[n];
            if (ind.map < GX_MAX_TEXMAP && ind.coord < 8)
                mapUsed[ind.map] = true, setup.needTex[ind.coord] = true;
        }
    for (uint32_t m = 0; m < GX_MAX_TEXMAP; ++m)
        if (mapUsed[m])
            PrepareTexture(s, m, setup.tex[m]);
    // Viewport and scissor, inside the frame buffer.
    const double vx0 = std::floor(s.viewport[0]), vy0 = std::floor(s.viewport[1]);
    const double vx1 = std::ceil(s.viewport[0] + s.viewport[2]), vy1 = std::ceil(s.viewport[1] + s.viewport[3]);
    const double sx1 = static_cast<double>(s.scissor[0]) + s.scissor[2];
    const double sy1 = static_cast<double>(s.scissor[1]) + s.scissor[3];
    setup.clip[0] = RoundInto(std::max<double>(vx0, s.scissor[0]), 0, W);
    setup.clip[1] = RoundInto(std::max<double>(vy0, s.scissor[1]), 0, H);
    setup.clip[2] = RoundInto(std::min(vx1, sx1), 0, W);
    setup.clip[3] = RoundInto(std::min(vy1, sy1), 0, H);
    static const float kOffsets[8] = {0.0f, 1.0f / 16, 1.0f / 8, 1.0f / 4, 1.0f / 2, 1.0f, 1.0f, 1.0f};
    setup.pointTexOffset = kOffsets[s.pointTexOffset & 7];
    setup.textured = false;
    setup.needChannel[0] = setup.needChannel[1] = false;
    for (int i = 0; i < setup.stages; ++i)
    {
        const GXTevStageState& st = s.tev[i];
        setup.textured = setup.textured || st.map < GX_MAX_TEXMAP || setup.indirect;
        int8_t channel = -1;
        if (st.channel == GX_COLOR0A0 || st.channel == GX_COLOR0 || st.channel == GX_ALPHA0)
            channel = 0;
        else if (st.channel == GX_COLOR1A1 || st.channel == GX_COLOR1 || st.channel == GX_ALPHA1)
            channel = 1;
        for (int k = 0; k < 3; ++k)
            setup.konst[i][k] = KonstColor(s, st.kColorSel, k);
        setup.konst[i][3] = KonstColor(s, st.kAlphaSel, 3);
        bool readsRas = false;
        for (int j = 0; j < 4; ++j)
        {
            setup.colorIn[i][j] = ColorInput(st.colorIn[j]);
            setup.alphaIn[i][j] = AlphaInput(st.alphaIn[j]);
            readsRas = readsRas || setup.colorIn[i][j].slot == SLOT_RAS || setup.alphaIn[i][j] == SLOT_RAS;
        }
        // A channel no stage reads is not worked out per pixel.
        setup.rasChannel[i] = readsRas ? channel : int8_t{-1};
        const bool bump = st.channel == GX_ALPHA_BUMP || st.channel == GX_ALPHA_BUMPN;
        setup.bump[i] = readsRas && bump ? st.channel : uint8_t{0};
        if (readsRas && channel >= 0)
            setup.needChannel[channel] = true;
    }
    for (int r = 0; r < 4; ++r)
    {
        const GXColor c = s.tevRegisters[r];
        setup.registers[r][0] = c.r, setup.registers[r][1] = c.g, setup.registers[r][2] = c.b;
        setup.registers[r][3] = c.a;
    }
#if defined(__SSE2__)
    setup.tevInLanes = true;
    for (int i = 0; i < setup.stages; ++i)
    {
        const GXTevStageState& st = s.tev[i];
        setup.tevInLanes = setup.tevInLanes && !IsComparison(st.colorOp) && !IsComparison(st.alphaOp);
        const auto lanes = [](int colour, int alpha) {
            const int16_t c = static_cast<int16_t>(colour), a = static_cast<int16_t>(alpha);
            return _mm_setr_epi16(c, c, c, a, 0, 0, 0, 0);
        };
        const auto bias = [](uint8_t setting) {
            return setting == GX_TB_ADDHALF ? 128 : setting == GX_TB_SUBHALF ? -128 : 0;
        };
        const auto times = [](uint8_t scale) { return scale == GX_CS_SCALE_2 ? 2 : scale == GX_CS_SCALE_4 ? 4 : 1; };
        Setup::TevLaneSettings& lane = setup.tevLanes[i];
        lane.negate = lanes(st.colorOp == GX_TEV_SUB ? -1 : 0, st.alphaOp == GX_TEV_SUB ? -1 : 0);
        lane.bias = lanes(bias(st.colorBias), bias(st.alphaBias));
        lane.times = lanes(times(st.colorScale), times(st.alphaScale));
        lane.halve = lanes(st.colorScale == GX_CS_DIVIDE_2 ? -1 : 0, st.alphaScale == GX_CS_DIVIDE_2 ? -1 : 0);
        lane.low = lanes(st.colorClamp ? 0 : -1024, st.alphaClamp ? 0 : -1024);
        lane.high = lanes(st.colorClamp ? 255 : 1023, st.alphaClamp ? 255 : 1023);
        const int* k = setup.konst[i];
        lane.konst = _mm_setr_epi16(static_cast<int16_t>(k[0]), static_cast<int16_t>(k[1]), static_cast<int16_t>(k[2]),
                                    static_cast<int16_t>(k[3]), 0, 0, 0, 0);
        const auto inOrder = [&s](uint8_t table) {
            const uint8_t* swap = s.swapTables[table & 3];
            return (swap[0] & 3) == 0 && (swap[1] & 3) == 1 && (swap[2] & 3) == 2 && (swap[3] & 3) == 3;
        };
        lane.texInOrder = inOrder(st.texSwap);
        lane.rasInOrder = inOrder(st.rasSwap);
    }
    for (int r = 0; r < 4; ++r)
    {
        const int* c = setup.registers[r];
        setup.tevRegisterLanes[r] = _mm_setr_epi16(static_cast<int16_t>(c[0]), static_cast<int16_t>(c[1]),
                                                   static_cast<int16_t>(c[2]), static_cast<int16_t>(c[3]), 0, 0, 0, 0);
    }
#endif
    setup.texelStage = MakeTexelStage(setup);
    setup.channelStage = MakeChannelStage(setup);
    setup.channelTexelStage = TexelStage();
    setup.modulate = ModulateStageOf(setup);
    setup.channelTexel =
        !setup.channelStage.tables && !setup.modulate.on && TexelStageOf(setup, true, setup.channelTexelStage);
    setup.mapsOnly = g_mapSpans.load(std::memory_order_relaxed) && MapsOnly(setup);
    setup.chain = ChainStages(setup);
    if (setup.indirect)
    {
        for (int n = 0; n < GX_MAX_INDTEXSTAGE; ++n)
            for (int k = 0; k < 2; ++k)
                setup.indCoordScale[n][k] =
                    1.0 / static_cast<double>(1u << Min<uint32_t>(s.indTexScale[n][k], GX_ITS_256));
        for (int m = 0; m < 3; ++m)
            setup.indMatrixScale[m] = std::ldexp(1.0, s.indMatrices[m].exponent);
        for (int i = 0; i < setup.stages; ++i)
        {
            const GXTevStageState& st = s.tev[i];
            const TexUnit* unit = st.map < GX_MAX_TEXMAP ? &setup.tex[st.map] : nullptr;
            const uint32_t size[2] = {unit && unit->valid ? unit->levels[0].width : 1u,
                                      unit && unit->valid ? unit->levels[0].height : 1u};
            for (int k = 0; k < 2; ++k)
                setup.stageInvSize[i][k] = IsPow2(size[k]) ? 1.0 / static_cast<double>(size[k]) : 0.0;
        }
    }
    setup.drawId = ++g_drawIds;
}

// A map that draws read a few texels at a time, too few to decode it whole
// each time (a font's page, read a glyph a quad): decoded once beside a
// copy of its bytes; each draw compares with the copy only the tiles it
// may read and decodes again those that changed (nothing says when
// texture memory is written).
struct PagedMap
{
    const uint8_t* data = nullptr;
    uint32_t width = 0, height = 0, format = 0;
    std::vector<uint8_t, HostAllocator<uint8_t>> bytes;
    std::shared_ptr<TexelVector> texels;
};

// Texels x0..x1 by y0..y1 (inclusive).
struct TexelRect
{
    int x0, y0, x1, y1;
};

// The texels of its first level that a triangle may read through
// coordinate coord; false when that is not bounded (q not positive at a
// corner, coordinates far outside the map).
bool TexelsRead(const ScreenTriangle& triangle, int coord, const TexUnit& unit, TexelRect& rect)
{
    const int size[2] = {static_cast<int>(unit.levels[0].width), static_cast<int>(unit.levels[0].height)};
    const uint8_t wrap[2] = {unit.wrapS, unit.wrapT};
    double lo[2] = {1.0e9, 1.0e9}, hi[2] = {-1.0e9, -1.0e9};
    for (const SVtx& v : triangle.v)
    {
        // Where its planes meet the corners: s / q there bounds s / q over
        // the triangle.
        const float* c = v.a + A_TEX + 3 * coord;
        if (!(c[2] > 0))
            return false;
        for (int k = 0; k < 2; ++k)
        {
            const double at = static_cast<double>(c[k]) / c[2] * size[k];
            if (!(std::abs(at) < 1.0e6))
                return false;
            lo[k] = Min(lo[k], at), hi[k] = Max(hi[k], at);
        }
    }
    int from[2], to[2];
    for (int k = 0; k < 2; ++k)
    {
        // Two texels more each way: the filter's neighbour and the rounding
        // of each pixel's coordinates.
        from[k] = static_cast<int>(std::floor(lo[k])) - 2, to[k] = static_cast<int>(std::floor(hi[k])) + 2;
        if (wrap[k] == GX_CLAMP)
            from[k] = Clamp(from[k], 0, size[k] - 1), to[k] = Clamp(to[k], 0, size[k] - 1);
        else if (from[k] < 0 || to[k] >= size[k])
            from[k] = 0, to[k] = size[k] - 1;
    }
    rect = TexelRect{from[0], from[1], to[0], to[1]};
    return true;
}

// Maps at most this large are paged, and held by the drawing thread.
constexpr uint32_t kPagedTexels = 1024 * 1024;
constexpr size_t kPagedMaps = 4;

// The map's first level with the texels in the rectangles as its bytes
// give them now.
std::shared_ptr<TexelVector> PagedTexels(const TexImage& image, const TexelRect* rects, size_t count)
{
    thread_local PagedMap maps[kPagedMaps];
    thread_local unsigned next = 0;
    uint32_t tileW, tileH, tileBytes;
    TileOf(image.format, tileW, tileH, tileBytes);
    PagedMap* map = nullptr;
    for (PagedMap& m : maps)
        if (m.texels && m.data == image.data && m.width == image.width && m.height == image.height &&
            m.format == image.format)
            map = &m;
    if (!map)
    {
        map = &maps[next++ % kPagedMaps];
        map->data = image.data, map->width = image.width, map->height = image.height,
        map->format = image.format;
        map->bytes.assign(image.data, image.data + LevelBytes(image.width, image.height, image.format));
        map->texels = std::allocate_shared<TexelVector>(HostAllocator<TexelVector>(),
                                                        static_cast<size_t>(image.width) * image.height);
        DecodeLevel(image, map->texels->data());
        return map->texels;
    }
    // Tiles lie row after row; a row of them is one run of bytes.
    const uint32_t tilesPerRow = (image.width + tileW - 1) / tileW;
    GXColor* texels = map->texels->data();
    uint8_t* copy = map->bytes.data();
    for (const TexelRect& rect : std::span(rects, count))
    {
        const uint32_t tx0 = static_cast<uint32_t>(rect.x0) / tileW,
                       tx1 = static_cast<uint32_t>(rect.x1) / tileW;
        for (uint32_t ty = static_cast<uint32_t>(rect.y0) / tileH;
             ty <= static_cast<uint32_t>(rect.y1) / tileH; ++ty)
        {
            const size_t start = (static_cast<size_t>(ty) * tilesPerRow + tx0) * tileBytes;
            if (std::memcmp(copy + start, image.data + start, (tx1 - tx0 + 1) * tileBytes) == 0)
                continue;
            for (uint32_t tx = tx0; tx <= tx1; ++tx)
            {
                const size_t at = (static_cast<size_t>(ty) * tilesPerRow + tx) * tileBytes;
                if (std::memcmp(copy + at, image.data + at, tileBytes) == 0)
                    continue;
                std::memcpy(copy + at, image.data + at, tileBytes);
                for (uint32_t y = ty * tileH; y < Min((ty + 1) * tileH, image.height); ++y)
                    for (uint32_t x = tx * tileW; x < Min((tx + 1) * tileW, image.width); ++x)
                        texels[static_cast<size_t>(y) * image.width + x] = FetchTexel(image, x, y);
            }
        }
    }
    return map->texels;
}

// A modulate draw that reads too few texels of its map to decode it whole
// reads the map paged when it is not too large and has no palette (whose
// entries would need their own copy).
void PageModulateMap(const Setup& setup, const ScreenTriangles& triangles, uint32_t fetches)
{
    const ModulateStage& m = setup.modulate;
    const TexUnit& unit = setup.tex[m.map];
    const TexImage& image = unit.levels[0];
    if (image.palette || IsPaletteFormat(image.format) || image.width * image.height > kPagedTexels)
        return;
    thread_local std::vector<TexelRect, HostAllocator<TexelRect>> rects;
    rects.resize(triangles.size());
    // Comparing a texel's bytes costs a small part of one fetch: only a
    // draw that reads far fewer texels than it compares fetches them.
    uint64_t area = 0;
    for (size_t i = 0; i < triangles.size(); ++i)
    {
        TexelRect& rect = rects[i];
        if (!TexelsRead(triangles[i], m.coord, unit, rect))
            return;
        area += static_cast<uint64_t>(rect.x1 - rect.x0 + 1) * static_cast<uint64_t>(rect.y1 - rect.y0 + 1);
    }
    if (area > 64 * static_cast<uint64_t>(fetches))
        return;
    unit.decoded[0].texels = PagedTexels(image, rects.data(), rects.size());
}

// A draw's pixels in pixels of the general path's cost: spans that work
// several pixels a step do a part of the work, and waking threads for them
// pays only on far larger draws. Instrumented builds check each pixel of the
// general path but each step of the wide loops: there the wide spans save
// less.
int64_t PixelWork(const Setup& setup, const ScreenTriangles& triangles, int64_t pixels)
{
    const GXState& s = *setup.s;
    if (!g_wideSpans.load(std::memory_order_relaxed) || s.zCompare || s.fogType != GX_FOG_NONE)
        return pixels;
    const BlendState blend = MakeBlendState(s.blendMode, s.blendLogicOp, s.blendSource, s.blendDestination);
    const bool wide = s.blendMode == GX_BM_NONE || BlendsInSixteenBits(blend);
    if (wide && setup.modulate.on && setup.modulate.allPass)
        return pixels / (16 / kWorkScale);
    if (!wide || setup.textured || blend.mode == GX_BM_NONE)
        return pixels;
    // A flat colour blended (the same colours and w at every corner),
    // sixteen pixels a step.
    for (const ScreenTriangle& triangle : triangles)
        for (int i = 1; i < 3; ++i)
            if (triangle.v[i].invW != triangle.v[0].invW ||
                std::memcmp(triangle.v[i].a + A_CLR0, triangle.v[0].a + A_CLR0, sizeof(float) * 8) != 0)
                return pixels;
    return pixels / (64 / kWorkScale);
}

// Fewer pixels than this (by the triangles' bounds) are filled on the
// calling thread alone: waking the others would cost more.
constexpr int64_t kSharedPixels = 4096 / kWorkScale;
// A share of fewer pixels than this costs more in waking its thread than it
// saves.
constexpr int64_t kSharePixels = 32768 / kWorkScale;

struct RasterJob
{
    const Setup* setup;
    const ScreenTriangles* triangles;
    bool shared; // the shares read *setup, not a copy each
};

// One share of the rows.
void RasterRows(void* context, int part, int parts)
{
    const RasterJob& job = *static_cast<const RasterJob*>(context);
    PixelCounts counts;
    DrawShade shade(*job.setup);
    if (parts == 1 || job.shared)
    {
        for (const ScreenTriangle& triangle : *job.triangles)
            RasterTriangle(*job.setup, triangle, RowShare{part, parts}, shade, counts);
        return;
    }
    // A copy each: a unit's decoded levels are filled as it samples.
    const Setup setup = *job.setup;
    for (const ScreenTriangle& triangle : *job.triangles)
        RasterTriangle(setup, triangle, RowShare{part, parts}, shade, counts);
}

// Whether the shares may read the draw's setup side by side: sampling
// writes nothing to a unit whose every level is decoded already.
bool SharedBetweenShares(const Setup& setup)
{
    for (const TexUnit& unit : setup.tex)
        if (unit.valid)
            for (int level = 0; level < unit.levelCount; ++level)
                if (!unit.decoded[level].texels)
                    return false;
    return true;
}

// Decodes the maps the draw's shares read alike, so that none decodes its
// own; returns the pixels of the triangles' bounds.
int64_t PrepareRaster(const Setup& setup, const ScreenTriangles& triangles)
{
    // Depths are written only by draws that compare and update them.
    if (setup.s->zCompare && setup.s->zUpdate)
        g_uniformDepth.valid = false;
    // At most the triangles' bounds.
    int64_t pixels = 0;
    for (const ScreenTriangle& t : triangles)
    {
        const SVtx* v = t.v;
        const double w = Max(Max(v[0].x, v[1].x), v[2].x) - Min(Min(v[0].x, v[1].x), v[2].x);
        const double h = Max(Max(v[0].y, v[1].y), v[2].y) - Min(Min(v[0].y, v[1].y), v[2].y);
        pixels += w * h < static_cast<double>(W) * H ? static_cast<int64_t>(w * h) : int64_t{W} * H; // or NaN
    }
    // The texel stage's map decoded here when the draw may read enough of
    // it, so that the threads share it and none decodes its own.
    const TexelStage& stage = setup.texelStage;
    const uint32_t fetches = static_cast<uint32_t>(Min<int64_t>(pixels, W * H) * 4);
    if (stage.tables)
        DecodedTexelsOf(setup.tex[stage.map], 0, fetches);
    if (setup.channelTexel)
        DecodedTexelsOf(setup.tex[setup.channelTexelStage.map], 0, fetches);
    if (setup.modulate.on && !DecodedTexelsOf(setup.tex[setup.modulate.map], 0, fetches))
        PageModulateMap(setup, triangles, fetches);
    if (setup.mapsOnly)
        for (int i = 0; i < setup.stages; ++i)
            if (setup.s->tev[i].map < GX_MAX_TEXMAP)
                DecodedTexelsOf(setup.tex[setup.s->tev[i].map], 0, fetches);
    return pixels;
}

// Whether the rows were filled on this thread alone.
bool Rasterise(const Setup& setup, const ScreenTriangles& triangles)
{
    const int64_t pixels = PixelWork(setup, triangles, PrepareRaster(setup, triangles));
    RasterJob job{&setup, &triangles, false};
    const int threads = DrawThreads();
    if (pixels < kSharedPixels || threads == 1)
    {
        RasterRows(&job, 0, 1);
        return true;
    }
    // More shares than threads evens them out; a small draw wakes no more
    // threads than its pixels pay for.
    const int64_t parts = Min<int64_t>(2 * threads, 1 + pixels / kSharePixels);
    job.shared = SharedBetweenShares(setup);
    RunOnDrawThreads(&RasterRows, &job, static_cast<int>(parts));
    return false;
}

// ---- Draws queued for the drawing threads -------------------------------------------------

// With more than one drawing thread a draw is not filled at once: its state,
// set-up and triangles wait in the calling thread's queue until something
// reads or fills the frame buffer (a copy, a fill, a pixel or a counter
// read) or loads a palette a queued draw reads, and then the threads fill
// the queue in one hand-off. Each share owns bands of rows (RowShare) and
// fills them through every draw in order, so a pixel sees its draws and
// their triangles in the order sent, as on one thread: the same bytes. A
// draw's triangles are binned once, by the rows they may cover, so a share
// skips those outside its bands without setting them up; small draws are
// shared like large ones, and the threads wait at one hand-off instead of
// one a draw.
struct QueuedDraw
{
    GXState state;
    Setup setup; // setup.s is &state
    ScreenTriangles triangles;
    // Each triangle's bands of kBandRows rows, at least those it covers (a
    // bit a band), and all of them together.
    std::vector<uint64_t, HostAllocator<uint64_t>> bands;
    uint64_t allBands = 0;
    // The stages' tables, out of the cache later draws build theirs in.
    TexelTables tables[3];
    bool shared = false; // the shares read setup side by side (SharedBetweenShares)
};
static_assert((H + kBandRows - 1) / kBandRows <= 64, "a band a bit");

struct DrawQueue
{
    // Kept from flush to flush, with their triangles' storage.
    std::deque<QueuedDraw, HostAllocator<QueuedDraw>> draws;
    size_t count = 0;
    // Some queued draw reads a palette in texture memory.
    bool palettes = false;
};
thread_local DrawQueue t_queue;

// GXHostSetDrawQueue.
std::atomic<bool> g_drawQueue{true};

// The bands a triangle on screen may cover (its pixel centres' rows lie
// within its corners' rows, a row either side), cut to the clip.
uint64_t BandsOf(const ScreenTriangle& t, const int (&clip)[4])
{
    const double low = Min(Min(t.v[0].y, t.v[1].y), t.v[2].y), high = Max(Max(t.v[0].y, t.v[1].y), t.v[2].y);
    int first = clip[1], end = clip[3];
    if (low > -1.0e6 && high < 1.0e6) // else (or NaN) any row: the rasteriser decides
        first = Max(first, static_cast<int>(std::floor(low)) - 1), end = Min(end, static_cast<int>(std::floor(high)) + 2);
    if (first >= end)
        return 0;
    const int last = (end - 1) / kBandRows;
    return (last == 63 ? ~uint64_t{0} : (uint64_t{2} << last) - 1) & ~((uint64_t{1} << (first / kBandRows)) - 1);
}

// The bands a share owns (RowShare's).
uint64_t BandsOf(RowShare share)
{
    uint64_t bands = 0;
    for (int band = share.index; band < (H + kBandRows - 1) / kBandRows; band += share.count)
        bands |= uint64_t{1} << band;
    return bands;
}

// One share's bands through every queued draw.
void RasterQueued(void* context, int part, int parts)
{
    const DrawQueue& queue = *static_cast<const DrawQueue*>(context);
    const RowShare share{part, parts};
    const uint64_t mine = BandsOf(share);
    PixelCounts counts;
    // A copy for draws whose units decode levels as they sample.
    thread_local Setup own;
    bool owned = false;
    for (size_t d = 0; d < queue.count; ++d)
    {
        const QueuedDraw& draw = queue.draws[d];
        if (!(draw.allBands & mine))
            continue;
        const uint64_t* bands = draw.bands.data();
        const size_t n = draw.triangles.size();
        size_t i = 0;
        while (!(bands[i] & mine))
            ++i;
        const Setup* setup = &draw.setup;
        if (!draw.shared && parts > 1)
        {
            own = draw.setup;
            setup = &own;
            owned = true;
        }
        DrawShade shade(*setup);
        for (; i < n; ++i)
            if (bands[i] & mine)
                RasterTriangle(*setup, draw.triangles[i], share, shade, counts);
    }
    // The copy lets go of the maps it holds.
    if (owned)
        own = Setup();
}

// Fills the queued draws.
void FlushQueue()
{
    DrawQueue& queue = t_queue;
    if (queue.count == 0)
        return;
    const int threads = DrawThreads();
    RunOnDrawThreads(&RasterQueued, &queue, threads <= 1 ? 1 : Min(2 * threads, (H + kBandRows - 1) / kBandRows));
    queue.count = 0;
    queue.palettes = false;
}

// The queue's next draw, to fill with the draw's triangles: counted in by
// Queue, else left for the next.
QueuedDraw& NextQueued()
{
    DrawQueue& queue = t_queue;
    if (queue.count == queue.draws.size())
        queue.draws.emplace_back();
    QueuedDraw& draw = queue.draws[queue.count];
    draw.triangles.clear();
    return draw;
}

// Queues the draw whose triangles NextQueued's entry holds.
void Queue(const Setup& setup)
{
    DrawQueue& queue = t_queue;
    QueuedDraw& draw = queue.draws[queue.count];
    if (draw.triangles.empty())
        return;
    PrepareRaster(setup, draw.triangles);
    draw.state = *setup.s;
    draw.setup = setup;
    draw.setup.s = &draw.state;
    const TexelTables** tables[3] = {&draw.setup.texelStage.tables, &draw.setup.channelStage.tables,
                                     &draw.setup.channelTexelStage.tables};
    for (int k = 0; k < 3; ++k)
        if (*tables[k])
        {
            draw.tables[k] = **tables[k];
            *tables[k] = &draw.tables[k];
        }
    for (const TexUnit& unit : draw.setup.tex)
        queue.palettes = queue.palettes || (unit.valid && unit.levels[0].palette);
    draw.shared = SharedBetweenShares(draw.setup);
    draw.bands.resize(draw.triangles.size());
    draw.allBands = 0;
    for (size_t i = 0; i < draw.triangles.size(); ++i)
        draw.allBands |= draw.bands[i] = BandsOf(draw.triangles[i], setup.clip);
    ++queue.count;
}

// Calls triangle(a, b, c), line(a, b) or point(a) with the vertex numbers
// of each shape a primitive of n vertices makes, in the order sent (a
// strip's odd triangles turned to face as its even ones).
template <class Triangle, class Line, class Point>
void ForEachShape(GXPrimitive type, size_t n, const Triangle& triangle, const Line& line, const Point& point)
{
    switch (type)
    {
    case GX_TRIANGLES:
        for (size_t i = 0; i + 2 < n; i += 3)
            triangle(i, i + 1, i + 2);
        break;
    case GX_TRIANGLESTRIP:
        for (size_t i = 2; i < n; ++i)
        {
            if (i % 2 == 0)
                triangle(i - 2, i - 1, i);
            else
                triangle(i - 1, i - 2, i);
        }
        break;
    case GX_TRIANGLEFAN:
        for (size_t i = 2; i < n; ++i)
            triangle(0, i - 1, i);
        break;
    case GX_QUADS:
        for (size_t i = 0; i + 3 < n; i += 4)
        {
            triangle(i, i + 1, i + 2);
            triangle(i, i + 2, i + 3);
        }
        break;
    case GX_LINES:
        for (size_t i = 0; i + 1 < n; i += 2)
            line(i, i + 1);
        break;
    case GX_LINESTRIP:
        for (size_t i = 0; i + 1 < n; ++i)
            line(i, i + 1);
        break;
    case GX_POINTS:
        for (size_t i = 0; i < n; ++i)
            point(i);
        break;
    }
}

// The draw's triangles, each vertex transformed, lit, tested against the
// clipping planes and projected once however many triangles share it.
void DrawStaged(const Setup& setup, const GXPrimitiveRecords& primitives, ScreenTriangles& triangles)
{
    VertexStage stage(setup);
    thread_local std::vector<Vtx, HostAllocator<Vtx>> vertices;
    thread_local std::vector<SVtx, HostAllocator<SVtx>> screen;
    thread_local std::vector<uint8_t, HostAllocator<uint8_t>> inside;
    thread_local std::vector<EyeSpace, HostAllocator<EyeSpace>> eyes;
    thread_local std::vector<unsigned, HostAllocator<unsigned>> outside;
    thread_local std::vector<uint8_t, HostAllocator<uint8_t>> needed, dropped;
    for (const GXPrimitiveRecord& primitive : primitives)
    {
        const size_t n = primitive.vertices.size();
        // Grown, never shrunk: resizing would clear the records each draw.
        // A primitive of n vertices makes fewer than n triangles.
        if (vertices.size() < n)
        {
            vertices.resize(n);
            screen.resize(n);
            inside.resize(n);
            eyes.resize(n);
            outside.resize(n);
            needed.resize(n);
            dropped.resize(n);
        }
        // The buffers' storage once a primitive: the compiler cannot tell
        // that the vertices written do not move it.
        const GXVertexRecord* records = primitive.vertices.data();
        Vtx* const vertex = vertices.data();
        SVtx* const place = screen.data();
        uint8_t* const in = inside.data();
        EyeSpace* const eye = eyes.data();
        unsigned* const out = outside.data();
        uint8_t* const need = needed.data();
        for (size_t i = 0; i < n; ++i)
        {
            TransformPlace(stage, records[i], vertex[i], eye[i]);
            out[i] = OutsidePlanes(vertex[i]);
            in[i] = out[i] == 0; // as Inside finds
            need[i] = 0;
        }
        // A triangle whose corners lie outside one plane draws nothing:
        // its corners are lit and projected only for other shapes.
        uint8_t* away = dropped.data();
        ForEachShape(
            primitive.type, n,
            [&](size_t i, size_t j, size_t k)
            {
                // Clipping goes plane by plane in the bits' order: where no
                // corner lies outside a plane before the first one all lie
                // outside, it keeps the corners as they are up to that one,
                // and then none of them.
                const unsigned all = out[i] & out[j] & out[k];
                const unsigned before = (all & (0u - all)) - 1;
                const bool gone = all != 0 && (((out[i] | out[j] | out[k]) & before) == 0 ||
                                               ClippedAway(vertex[i], vertex[j], vertex[k]));
                *away++ = gone;
                if (!gone)
                    need[i] = need[j] = need[k] = 1;
            },
            [&](size_t i, size_t j) { need[i] = need[j] = 1; }, [&](size_t i) { need[i] = 1; });
        for (size_t i = 0; i < n; ++i)
            if (need[i])
            {
                TransformAttributes(stage, records[i], eye[i], vertex[i]);
                if (in[i])
                    ProjectInto(setup, vertex[i], &stage, place[i]);
            }
        const Vtx* v = vertex;
        const SVtx* sv = place;
        away = dropped.data();
        ForEachShape(
            primitive.type, n,
            [&](size_t i, size_t j, size_t k)
            {
                if (!*away++)
                    DrawStagedTriangle(stage, v, sv, in, i, j, k, triangles);
            },
            [&](size_t i, size_t j) { DrawLine(setup, v[i], v[j], triangles); },
            [&](size_t i) { DrawPoint(setup, v[i], triangles); });
    }
}

// GXHostSetVertexStage.
std::atomic<bool> g_vertexStage{true};

#if defined(__SSE2__)
// Draws of at most this many vertices, whose maps hold at most this many
// bytes, are looked up among those kept whole: an overlay's quads, not a
// mesh.
constexpr size_t kKeptDrawVertices = 16;
constexpr uint32_t kKeptMapBytes = 64 * 1024;

// A draw's key (DrawKey): its bytes, and a hash of its vertices' bytes,
// which tell an overlay's draws apart.
struct DrawKeyBytes
{
    static constexpr size_t kMaxBytes = 8192;
    size_t size = 0;
    bool full = false;
    uint64_t hash = 0;
    alignas(8) uint8_t bytes[kMaxBytes];

    void Add(const void* p, size_t n)
    {
        if (n > kMaxBytes - size)
        {
            full = true;
            return;
        }
        std::memcpy(bytes + size, p, n);
        size += n;
    }
    // Bytes from on hashed.
    void Hash(size_t from) { hash = BytesHash(bytes + from, size - from, size); }
};

// Everything a draw reads but the frame's pixels, as bytes: the pipe's
// switches, its vertices and what of the state its set-up, vertex stage and
// pixels read (a matrix slot, a light, a map's bytes only where read). False
// for a draw not looked up: one that no alpha ramp can draw whole (more than
// one stage, a depth compare, fog), too many vertices, or a map that is not
// plain (a palette, levels) or too large.
[[gnu::noinline]] bool DrawKey(const GXPrimitiveRecords& primitives, DrawKeyBytes& key)
{
    const GXState& s = State();
    if (s.numTevStages > 1 || s.zCompare || s.fogType != GX_FOG_NONE)
        return false;
    key.size = 0, key.full = false;
    const auto add = [&key](const void* p, size_t n) { key.Add(p, n); };
    // first to last, both whole, and what lies between them.
    const auto span = [&add](const auto& first, const auto& last)
    {
        const uint8_t* from = reinterpret_cast<const uint8_t*>(&first);
        add(from, static_cast<size_t>(reinterpret_cast<const uint8_t*>(&last + 1) - from));
    };
    const uint8_t switches[] = {g_vertexStage.load(std::memory_order_relaxed),
                                g_mapSpans.load(std::memory_order_relaxed),
                                g_edgeWalk.load(std::memory_order_relaxed),
                                g_wideSpanLoops.load(std::memory_order_relaxed),
                                g_wideSpans.load(std::memory_order_relaxed),
                                g_footprintRuns.load(std::memory_order_relaxed),
                                g_modulateSpans.load(std::memory_order_relaxed),
                                EightColumnSteps()};
    add(switches, sizeof switches);
    const int threads = DrawThreads();
    add(&threads, sizeof threads);
    // The vertices as the vertex stage reads them (not the array indices),
    // and the matrix slots they take.
    static_assert(offsetof(GXVertexRecord, texCoord) + sizeof(GXVertexRecord::texCoord) == sizeof(GXVertexRecord));
    const bool indexed = s.vtxDesc[GX_VA_PNMTXIDX] != GX_NONE;
    const size_t vertexBytes = key.size;
    size_t vertices = 0;
    uint32_t slots = 0;
    for (const GXPrimitiveRecord& primitive : primitives)
    {
        vertices += primitive.vertices.size();
        if (vertices > kKeptDrawVertices)
            return false;
        const uint32_t shape[2] = {static_cast<uint32_t>(primitive.type),
                                   static_cast<uint32_t>(primitive.vertices.size())};
        add(shape, sizeof shape);
        for (const GXVertexRecord& v : primitive.vertices)
        {
            const uint32_t slot = (indexed ? v.matrixIndex : s.currentMatrix) / 3;
            slots |= 1u << (slot < GX_POS_MATRIX_SLOTS ? slot : 0);
            add(&v.matrixIndex, 1);
            add(&v.position, sizeof v - offsetof(GXVertexRecord, position));
        }
    }
    key.Hash(vertexBytes);
    add(s.vtxDesc, sizeof s.vtxDesc);
    add(&s.currentMatrix, sizeof s.currentMatrix);
    for (uint32_t slot = 0; slot < GX_POS_MATRIX_SLOTS; ++slot)
        if (slots & (1u << slot))
            add(s.posMatrices[slot], sizeof s.posMatrices[slot]), add(s.nrmMatrices[slot], sizeof s.nrmMatrices[slot]);
    span(s.projection, s.cullMode); // with the viewport and scissor
    // The stages, their registers, constants and swaps.
    const int stages = std::clamp<int>(s.numTevStages, 1, GX_MAX_TEVSTAGE);
    add(&s.numTevStages, sizeof s.numTevStages);
    add(s.tev, sizeof s.tev[0] * static_cast<size_t>(stages));
    span(s.tevRegisters, s.swapTables);
    uint32_t maps = 0;
    bool indirect = false;
    for (int i = 0; i < stages; ++i)
    {
        if (s.tev[i].map < GX_MAX_TEXMAP)
            maps |= 1u << s.tev[i].map;
        indirect = indirect || !s.tev[i].direct;
    }
    if (indirect)
    {
        span(s.numIndStages, s.indMatrices);
        for (int n = 0; n < Min<int>(s.numIndStages, GX_MAX_INDTEXSTAGE); ++n)
            if (s.indStages[n].map < GX_MAX_TEXMAP)
                maps |= 1u << s.indStages[n].map;
    }
    // Each map's settings one by one (a copied object's padding says
    // nothing) and the sum of its bytes, as the texture cache tells them.
    for (uint32_t m = 0; m < GX_MAX_TEXMAP; ++m)
    {
        if (!(maps & (1u << m)))
            continue;
        add(&s.texMapLoaded[m], 1);
        if (!s.texMapLoaded[m])
            continue;
        const GXTexObj& obj = s.texMaps[m];
        if (obj.ci || obj.mipmap)
            return false;
        const uint32_t bytes = LevelBytes(obj.width, obj.height, obj.format);
        if (bytes == 0 || bytes > kKeptMapBytes || !IsReadable(obj.image, bytes))
            return false;
        const uint64_t sum = BytesChecksum(static_cast<const uint8_t*>(obj.image), bytes);
        const uint32_t sizes[3] = {obj.width, obj.height, obj.format};
        const uint8_t settings[7] = {obj.wrapS, obj.wrapT, obj.minFilter, obj.magFilter, obj.biasClamp, obj.edgeLod,
                                     obj.maxAniso};
        const float lods[3] = {obj.minLod, obj.maxLod, obj.lodBias};
        add(&obj.image, sizeof obj.image), add(sizes, sizeof sizes), add(settings, sizeof settings);
        add(lods, sizeof lods), add(&sum, sizeof sum);
    }
    // The channels, the lights they are lit by, the coordinates generated
    // and the matrices they take.
    add(&s.numChans, sizeof s.numChans);
    add(s.channels, sizeof s.channels);
    uint32_t lights = 0;
    for (const GXChannelState& channel : s.channels)
        if (channel.enable)
            lights |= channel.lightMask;
    for (int i = 0; i < GX_MAX_LIGHT; ++i)
        if (lights & (1u << i))
            add(&s.lights[i], sizeof s.lights[i]);
    const int gens = Min<int>(s.numTexGens, 8);
    add(&s.numTexGens, sizeof s.numTexGens);
    add(s.texGens, sizeof s.texGens[0] * static_cast<size_t>(gens));
    for (int i = 0; i < gens; ++i)
    {
        const uint32_t matrix = s.texGens[i].matrix;
        if (matrix >= GX_TEXMTX0 && matrix < GX_IDENTITY && (matrix - GX_TEXMTX0) % 3 == 0)
            add(s.texMatrices[(matrix - GX_TEXMTX0) / 3].m, sizeof s.texMatrices[0].m);
        else if (matrix < GX_TEXMTX0 && matrix % 3 == 0)
            add(s.posMatrices[matrix / 3], sizeof s.posMatrices[0]);
    }
    span(s.zCompare, s.zFormat); // depth, alpha compare, blend, fog, masks, points
    return !key.full;
}

// A kept draw under its key.
struct KeptDrawEntry
{
    std::vector<uint8_t, HostAllocator<uint8_t>> key;
    uint64_t hash = 0, used = 0;
    bool valid = false;
    KeptDraw draw;
};

// The drawing thread's draws kept whole: sets of four, the least recently
// used of a set made again.
struct KeptDraws
{
    static constexpr size_t kSets = 64, kWays = 4;
    std::vector<KeptDrawEntry, HostAllocator<KeptDrawEntry>> entries;
    uint64_t clock = 0;

    // The entry of key, and whether it holds its draw; when not, the one to
    // fill.
    KeptDrawEntry& Find(const DrawKeyBytes& key, bool& found)
    {
        if (entries.empty())
            entries.resize(kSets * kWays);
        KeptDrawEntry* oldest = nullptr;
        KeptDrawEntry* same = FindWay(
            &entries[(key.hash >> 56) % kSets * kWays], kWays, ++clock,
            [&key](const KeptDrawEntry& entry)
            {
                return entry.hash == key.hash && entry.key.size() == key.size &&
                       std::memcmp(entry.key.data(), key.bytes, key.size) == 0;
            },
            oldest);
        found = same != nullptr;
        if (same)
            return *same;
        oldest->valid = false;
        oldest->key.assign(key.bytes, key.bytes + key.size);
        oldest->hash = key.hash, oldest->used = clock;
        return *oldest;
    }
};

// A kept draw's triangles blended again; false (nothing drawn) when the
// memo of one of them was filled again or dropped since.
[[gnu::target("avx2")]] bool BlendKeptDraw(KeptDraw& draw)
{
    // The memos lie all over the thread's (each a cache line or more):
    // looked at again only once one of them may have changed.
    if (draw.memosSeen != g_rampMemoChanges)
    {
        for (const KeptRamp& ramp : draw.triangles)
            if (!ramp.memo->valid || ramp.memo->serial != ramp.serial)
                return false;
        draw.memosSeen = g_rampMemoChanges;
    }
    PixelCounts counts;
    if (!draw.triangles.empty())
    {
        // The triangles' runs merged, made again when a memo was filled
        // again since.
        const KeptRamp& first = draw.triangles.front();
        BlendFour four;
        four.Make(first.blend);
        const AlphaRampSixteen ramp(four, first.blend, first.colour, first.alpha, first.w);
        if (ramp.Kind() != AlphaRampSixteen::kAnyBlend)
        {
            KeptDraw& kept = draw;
            const auto from = [&kept](size_t i)
            { return std::make_pair(kept.triangles[i].memo, kept.triangles[i].serial); };
            bool same = kept.mergedFrom.size() == kept.triangles.size();
            for (size_t i = 0; same && i < kept.triangles.size(); ++i)
                same = kept.mergedFrom[i] == from(i);
            if (!same)
            {
                kept.mergedFrom.clear();
                for (size_t i = 0; i < kept.triangles.size(); ++i)
                    kept.mergedFrom.push_back(from(i));
                MergedRuns(kept, ramp.Kind(), kept.merged);
            }
            if (kept.merged.valid)
            {
                for (const KeptRamp& triangle : draw.triangles)
                {
                    const uint32_t pixels = triangle.memo->pixels;
                    counts.rasterised += pixels, counts.passedTop += pixels, counts.reached += pixels;
                }
                if (ramp.Kind() == AlphaRampSixteen::kOver)
                    RampStretches<AlphaRampSixteen::kOver>(ramp, kept.merged);
                else
                    RampStretches<AlphaRampSixteen::kOverBlack>(ramp, kept.merged);
                return true;
            }
        }
    }
    for (const KeptRamp& kept : draw.triangles)
    {
        BlendFour four;
        four.Make(kept.blend);
        const AlphaRampSixteen ramp(four, kept.blend, kept.colour, kept.alpha, kept.w);
        const uint32_t pixels = kept.memo->pixels;
        counts.rasterised += pixels, counts.passedTop += pixels, counts.reached += pixels;
        BlendRuns(ramp, *kept.memo);
    }
    return true;
}
#endif

} // namespace

void DrawPrimitives(const GXPrimitiveRecords& primitives)
{
    if (primitives.empty())
        return;
    // On more than one thread the draw waits in the queue.
    const bool queued = DrawThreads() > 1 && g_drawQueue.load(std::memory_order_relaxed);
    if (!queued)
        FlushQueue(); // queued before the threads were cut to one
#if defined(__SSE2__)
    // An overlay's quads are drawn the same frame after frame: a draw whose
    // every triangle blended an alpha ramp's kept runs, on this thread
    // alone, blends them again where nothing it reads has changed.
    thread_local KeptDraws kept;
    thread_local DrawKeyBytes key;
    KeptDrawEntry* keeping = nullptr;
    if (!queued && EightColumnSteps() && DrawKey(primitives, key))
    {
        bool found = false;
        KeptDrawEntry& entry = kept.Find(key, found);
        if (found && BlendKeptDraw(entry.draw))
            return;
        entry.valid = false;
        entry.draw.whole = true;
        entry.draw.memosSeen = 0;
        entry.draw.triangles.clear();
        keeping = &entry;
    }
#endif
    // On one thread the threads wake while the vertices are worked out.
    if (!queued)
        PrepareDrawThreads();
    Setup setup;
    BuildSetup(setup);
    if (setup.clip[0] >= setup.clip[2] || setup.clip[1] >= setup.clip[3])
        return;
    // The draw's triangles first: the rows are then filled side by side.
    // Both buffers are the pipe's, kept from draw to draw.
    thread_local ScreenTriangles drawn;
    thread_local std::vector<Vtx, HostAllocator<Vtx>> vertices;
    ScreenTriangles& triangles = queued ? NextQueued().triangles : drawn;
    triangles.clear();
    if (g_vertexStage.load(std::memory_order_relaxed))
        DrawStaged(setup, primitives, triangles);
    else
        for (const GXPrimitiveRecord& primitive : primitives)
        {
            vertices.resize(primitive.vertices.size());
            for (size_t i = 0; i < vertices.size(); ++i)
                Transform(setup, primitive.vertices[i], vertices[i]);
            const Vtx* v = vertices.data();
            ForEachShape(
                primitive.type, vertices.size(),
                [&](size_t i, size_t j, size_t k) { DrawTriangle(setup, v[i], v[j], v[k], triangles); },
                [&](size_t i, size_t j) { DrawLine(setup, v[i], v[j], triangles); },
                [&](size_t i) { DrawPoint(setup, v[i], triangles); });
        }
    if (queued)
    {
        Queue(setup);
        return;
    }
#if defined(__SSE2__)
    g_keptDraw = keeping ? &keeping->draw : nullptr;
    const bool alone = Rasterise(setup, triangles);
    g_keptDraw = nullptr;
    if (keeping && alone && keeping->draw.whole)
        keeping->valid = true;
#else
    Rasterise(setup, triangles);
#endif
}

void ClearPixelCounters()
{
    FlushQueue();
    g_rasterised.store(0);
    g_passedTop.store(0);
    g_reachedColor.store(0);
}

void ReadPixelCounters(uint32_t& rasterised, uint32_t& passedTop, uint32_t& reached)
{
    FlushQueue();
    rasterised = g_rasterised.load();
    passedTop = g_passedTop.load();
    reached = g_reachedColor.load();
}

bool EfbPixel(uint32_t x, uint32_t y, GXColor& color, uint32_t& depth)
{
    FlushQueue();
    if (x >= static_cast<uint32_t>(W) || y >= static_cast<uint32_t>(H))
        return false;
    color = GXColor{g_color[y][x][0], g_color[y][x][1], g_color[y][x][2], 255};
    depth = g_depth[y][x];
    return true;
}

void EfbSet(uint32_t x, uint32_t y, const GXColor* color, const uint32_t* depth)
{
    FlushQueue();
    if (x >= static_cast<uint32_t>(W) || y >= static_cast<uint32_t>(H))
        return;
    if (color)
        g_color[y][x][0] = color->r, g_color[y][x][1] = color->g, g_color[y][x][2] = color->b;
    if (depth)
    {
        g_uniformDepth.valid = false;
        g_depth[y][x] = *depth & kMaxDepth;
    }
}

// Pixels of a fill a share of it takes at least.
constexpr size_t kFillSharePixels = 327680 / kWorkScale;

void EfbFill(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, const GXColor* color, const uint32_t* depth)
{
    FlushQueue();
    x1 = std::min<uint32_t>(x1, W), y1 = std::min<uint32_t>(y1, H);
    if (x0 >= x1 || y0 >= y1)
        return;
    if (depth)
    {
        const uint32_t value = *depth & kMaxDepth;
        if (g_uniformDepth.Holds(x0, y0, x1, y1, value))
        {
            if (!color)
                return;
            depth = nullptr;
        }
        else
            g_uniformDepth = UniformDepth{true, value, x0, y0, x1, y1};
    }
    // Rows as wide as the buffer lie one after another: a share of them is
    // one run of pixels, filled from the value (stores alone). Narrower rows
    // are copied from the first one, filled before the shares. Side by side
    // on the drawing threads for a large fill.
    struct Fill
    {
        uint32_t x0, x1, y0, y1;
        const GXColor* color;
        uint32_t depth;
        bool depths, whole;

        // Pixels x0..end of row y, and past it into the rows after it.
        void Run(uint32_t y, uint32_t end) const
        {
            const size_t first = static_cast<size_t>(y) * W;
            if (color)
                FillFlat(color->r, color->g, color->b, g_color[0][0] + 3 * first, static_cast<int>(x0),
                         static_cast<int>(end));
            if (depths)
                FillDepths(&g_depth[0][0] + first + x0, &g_depth[0][0] + first + end, depth);
        }

        void Rows(int part, int parts) const
        {
            const uint32_t top = whole ? y0 : y0 + 1, rows = y1 - top;
            const uint32_t from = top + static_cast<uint32_t>(static_cast<uint64_t>(rows) * part / parts);
            const uint32_t to = top + static_cast<uint32_t>(static_cast<uint64_t>(rows) * (part + 1) / parts);
            if (whole)
            {
                if (from < to)
                    Run(from, (to - from) * x1);
                return;
            }
            const size_t n = x1 - x0;
            for (uint32_t y = from; y < to; ++y)
            {
                if (color)
                    std::memcpy(g_color[y][x0], g_color[y0][x0], 3 * n);
                if (depths)
                    std::memcpy(&g_depth[y][x0], &g_depth[y0][x0], sizeof(uint32_t) * n);
            }
        }
    };
    Fill fill{x0, x1, y0, y1, color, depth ? *depth & kMaxDepth : 0, depth != nullptr,
              x0 == 0 && x1 == static_cast<uint32_t>(W)};
    if (!fill.whole)
        fill.Run(y0, x1);
    const size_t n = x1 - x0;
    // Filling rows is a small part of a draw's work a pixel: a share wakes
    // its thread only for a large piece of the frame.
    const size_t shares =
        Min<size_t>(static_cast<size_t>(DrawThreads()), n * (y1 - y0) / kFillSharePixels);
    if (shares <= 1)
        fill.Rows(0, 1);
    else
        RunOnDrawThreads([](void* context, int part, int parts) { static_cast<const Fill*>(context)->Rows(part, parts); },
                         &fill, static_cast<int>(shares));
}

void FinishDraws() { FlushQueue(); }

void FinishDrawsReadingPalettes()
{
    if (t_queue.palettes)
        FlushQueue();
}

const uint8_t* EfbColorRow(uint32_t y) { return y < static_cast<uint32_t>(H) ? g_color[y][0] : nullptr; }

} // namespace gx

void GXHostSetMapSpans(bool on) { gx::g_mapSpans.store(on, std::memory_order_relaxed); }
void GXHostSetEdgeWalk(bool on) { gx::g_edgeWalk.store(on, std::memory_order_relaxed); }
void GXHostSetWideSpanLoops(bool on) { gx::g_wideSpanLoops.store(on, std::memory_order_relaxed); }
void GXHostSetVertexStage(bool on) { gx::g_vertexStage.store(on, std::memory_order_relaxed); }
void GXHostSetDrawQueue(bool on) { gx::g_drawQueue.store(on, std::memory_order_relaxed); }

void GXHostSetFootprintRuns(bool on) { gx::g_footprintRuns.store(on, std::memory_order_relaxed); }

void GXHostSetModulateSpans(bool on) { gx::g_modulateSpans.store(on, std::memory_order_relaxed); }

void GXHostSetWideSpans(bool on) { gx::g_wideSpans.store(on, std::memory_order_relaxed); }
