/*
 * Turns pictures, index lists and palettes into the bytes of texture data. EncodeTexels takes one
 * of three routes by format: a row image handed to the engine's packers, Tiled with a small writer
 * per texel, or EncodeBlock for the compressed format. EncodeIndices also goes through Tiled,
 * while EncodePalette writes a flat list. The colour converters are shared between the routes, so
 * a change to Intensity also changes which endpoint colours EncodeBlock picks. No state is kept
 * between calls.
 */
#include "tools/Builders/TextureEncoder.h"

#include "Console/GX/GX.h"
#include "Library/Graphics/Image.h"
#include "Library/Graphics/TextureUtil.h"

#include <algorithm>
#include <climits>

RgbaPicture::RgbaPicture(int w, int h, Rgba fill) : width(w), height(h)
{
    // A negative side counts as zero here, which leaves no texels; Get and Put then refuse every
    // coordinate because of their range checks.
    rgba.resize(static_cast<size_t>(std::max(w, 0)) * static_cast<size_t>(std::max(h, 0)) * 4);
    for (size_t i = 0; i < rgba.size(); i += 4)
        std::copy(fill.begin(), fill.end(), rgba.begin() + static_cast<std::ptrdiff_t>(i));
}

Rgba RgbaPicture::Get(int x, int y) const
{
    // Outside the picture the result is transparent black, so a caller that wants the edge
    // repeated has to clamp the coordinates itself.
    if (x < 0 || y < 0 || x >= width || y >= height)
        return {0, 0, 0, 0};
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    return {rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
}

void RgbaPicture::Put(int x, int y, Rgba colour)
{
    // Texels outside are dropped silently, which lets drawing loops run past the edges without
    // clipping first.
    if (x < 0 || y < 0 || x >= width || y >= height)
        return;
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    std::copy(colour.begin(), colour.end(), rgba.begin() + static_cast<std::ptrdiff_t>(at));
}

// The low bits are cut off, not rounded: 255, 128, 0 becomes 31, 32, 0 and so 0xFC00.
uint16_t ToRgb565(Rgba c) { return static_cast<uint16_t>((c[0] >> 3) << 11 | (c[1] >> 2) << 5 | (c[2] >> 3)); }

uint16_t ToRgb5a3(Rgba c)
{
    // The top bit marks an opaque texel with 5 bits per channel; without it there are 3 bits of
    // alpha and 4 per channel. Pure red gives 0xFC00 at alpha 255 and 0x4F00 at alpha 128. Even
    // alpha 254 takes the second form and loses colour precision.
    if (c[3] == 255)
        return static_cast<uint16_t>(0x8000 | (c[0] >> 3) << 10 | (c[1] >> 3) << 5 | (c[2] >> 3));
    return static_cast<uint16_t>((c[3] >> 5) << 12 | (c[0] >> 4) << 8 | (c[1] >> 4) << 4 | (c[2] >> 4));
}

// The weights add up to 1000, so white gives exactly 255 and the result fits a byte.
uint8_t Intensity(Rgba c) { return static_cast<uint8_t>((299 * c[0] + 587 * c[1] + 114 * c[2]) / 1000); }

namespace
{

// Writes the high byte first whatever the host's byte order; the two bytes must already exist in
// the vector.
void Put16(std::vector<uint8_t>& out, size_t at, uint16_t value)
{
    out[at] = static_cast<uint8_t>(value >> 8);
    out[at + 1] = static_cast<uint8_t>(value);
}

void TileSize(uint32_t format, int& w, int& h, int& bytes)
{
    // A tile takes 32 bytes whatever its shape: 64 texels of 4 bits, 32 of 8 bits or 16 of 16
    // bits. RGBA8 is the exception, with 16 texels of 32 bits in 64 bytes.
    bytes = 32;
    switch (format)
    {
    case GX_TF_I4:
    case GX_TF_C4:
    case GX_TF_CMPR:
        w = 8, h = 8;
        break;
    case GX_TF_I8:
    case GX_TF_IA4:
    case GX_TF_C8:
        w = 8, h = 4;
        break;
    case GX_TF_RGBA8:
        w = 4, h = 4, bytes = 64;
        break;
    default:
        w = 4, h = 4;
        break;
    }
}

// Calls texel(tileBytes, x, y, i) for every texel slot of every tile in
// order (i: the texel's number inside its tile).
template <class F> std::vector<uint8_t> Tiled(int width, int height, uint32_t format, F texel)
{
    int tw, th, tb;
    TileSize(format, tw, th, tb);
    // Partial tiles count as whole ones: 10 x 5 texels in 8 x 4 tiles need 2 x 2 tiles, which is
    // 128 bytes at 32 bytes each.
    const int tilesX = (width + tw - 1) / tw, tilesY = (height + th - 1) / th;
    // The zero fill is relied on: the 4-bit writers OR their halves into it, and other writers
    // skip the slots past the picture.
    std::vector<uint8_t> out(static_cast<size_t>(tilesX) * static_cast<size_t>(tilesY) * static_cast<size_t>(tb));
    size_t tile = 0;
    for (int ty = 0; ty < tilesY; ++ty)
        for (int tx = 0; tx < tilesX; ++tx, tile += static_cast<size_t>(tb))
            for (int i = 0; i < tw * th; ++i)
                texel(out, tile, tx * tw + i % tw, ty * th + i / tw, i);
    return out;
}

// Through the engine's packer: the picture as a row image of the format.
std::vector<uint8_t> ThroughPacker(const RgbaPicture& picture, ImageFormat format)
{
    Image rows;
    rows.Create(picture.width, picture.height, format, true, PALETTEFORMAT_NONE);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
        {
            const Rgba c = picture.Get(x, y);
            uint8_t* p = rows.pixels + static_cast<size_t>(y) * static_cast<size_t>(rows.stride);
            if (format == FORMAT_A8R8G8B8)
            {
                // The row image holds alpha first, then red, green and blue, unlike the r, g, b, a
                // order of Rgba.
                p += x * 4;
                p[0] = c[3], p[1] = c[0], p[2] = c[1], p[3] = c[2];
            }
            else if (format == FORMAT_R5G6B5)
            {
                p += x * 2;
                const uint16_t v = ToRgb565(c);
                p[0] = static_cast<uint8_t>(v >> 8), p[1] = static_cast<uint8_t>(v);
            }
            else
                p[x] = Intensity(c);
        }
    Image packed;
    packed.Create(picture.width, picture.height, format, true, PALETTEFORMAT_NONE);
    const unsigned size = TextureUtil::CalcPackedSize(picture.width, picture.height, format);
    std::vector<uint8_t> out(size);
    // Create's buffer is exchanged for one of exactly the packed size, which is also the length
    // copied out below. It comes from new[] to match the delete[] used on the old one.
    delete[] packed.pixels;
    packed.pixels = new unsigned char[size];
    packed.pixelLength = size;
    if (format == FORMAT_A8R8G8B8)
        TextureUtil::PackRGB8(rows, packed);
    else if (format == FORMAT_R5G6B5)
        TextureUtil::PackR5G6B5(rows, packed);
    else
        TextureUtil::PackI8(rows, packed);
    std::copy(packed.pixels, packed.pixels + size, out.begin());
    return out;
}

Rgba From565(uint16_t v)
{
    // The top bits are repeated in the freed low bits so that the range stays full: 31 becomes 248
    // | 7 = 255, and 0 stays 0.
    const int r = v >> 11, g = (v >> 5) & 0x3F, b = v & 0x1F;
    return {static_cast<uint8_t>(r << 3 | r >> 2), static_cast<uint8_t>(g << 2 | g >> 4), static_cast<uint8_t>(b << 3 | b >> 2),
            255};
}

int Distance(Rgba a, Rgba b)
{
    // Squared distance over red, green and blue; alpha is left out because transparency is decided
    // separately.
    int d = 0;
    for (int i = 0; i < 3; ++i)
        d += (a[i] - b[i]) * (a[i] - b[i]);
    return d;
}

// Writes one 4 x 4 block as 8 bytes: two RGB565 endpoints, then one byte of 2-bit choices per row.
// The endpoints are the darkest and brightest texels by intensity among those with alpha of at
// least 128, so hue plays no part in choosing them.
void EncodeBlock(const RgbaPicture& picture, int bx, int by, uint8_t* out)
{
    Rgba texels[16];
    bool transparent = false;
    for (int i = 0; i < 16; ++i)
    {
        // Without the clamp, Get would return alpha 0 past the edge, and a partial block would
        // wrongly count as transparent.
        const int x = std::min(bx + i % 4, picture.width - 1), y = std::min(by + i / 4, picture.height - 1);
        texels[i] = picture.Get(x, y);
        transparent |= texels[i][3] < 128;
    }
    uint16_t lo = 0xFFFF, hi = 0;
    int loLum = INT_MAX, hiLum = -1;
    for (const Rgba& t : texels)
    {
        if (t[3] < 128)
            continue;
        const int lum = Intensity(t);
        if (lum < loLum)
            loLum = lum, lo = ToRgb565(t);
        if (lum > hiLum)
            hiLum = lum, hi = ToRgb565(t);
    }
    // No texel was opaque enough to set an endpoint. Equal endpoints select the three-colour mode,
    // where every texel of this block then takes entry 3.
    if (hiLum < 0)
        lo = hi = 0;
    // c0 > c1 selects four colours; transparency needs c0 <= c1.
    uint16_t c0 = std::max(lo, hi), c1 = std::min(lo, hi);
    if (transparent)
        std::swap(c0, c1);
    const Rgba a = From565(c0), b = From565(c1);
    Rgba palette[4] = {a, b, {}, {}};
    // Compared after the swap, on the values that are written. An opaque block of one colour has
    // equal endpoints and so also ends up in the three-colour mode.
    const bool four = c0 > c1;
    for (int i = 0; i < 3; ++i)
    {
        // For channel values 255 and 0 the four-colour mode adds 170 and 85. The three-colour mode
        // adds 127 and leaves entry 3 for transparent texels.
        palette[2][i] = static_cast<uint8_t>(four ? (2 * a[i] + b[i]) / 3 : (a[i] + b[i]) / 2);
        palette[3][i] = static_cast<uint8_t>(four ? (a[i] + 2 * b[i]) / 3 : 0);
    }
    out[0] = static_cast<uint8_t>(c0 >> 8), out[1] = static_cast<uint8_t>(c0);
    out[2] = static_cast<uint8_t>(c1 >> 8), out[3] = static_cast<uint8_t>(c1);
    for (int row = 0; row < 4; ++row)
    {
        uint8_t bits = 0;
        for (int column = 0; column < 4; ++column)
        {
            const Rgba& t = texels[row * 4 + column];
            int best = 0;
            if (!four && t[3] < 128)
                best = 3;
            else
            {
                // In the three-colour mode entry 3 stands for transparency, so an opaque texel
                // must not pick it, even when it is black.
                const int choices = four ? 4 : 3;
                for (int k = 1; k < choices; ++k)
                    if (Distance(t, palette[k]) < Distance(t, palette[best]))
                        best = k;
            }
            // The leftmost texel goes into the top two bits: choice 3 in column 1 sets 0x30.
            bits = static_cast<uint8_t>(bits | best << (6 - column * 2));
        }
        out[4 + row] = bits;
    }
}

} // namespace

std::vector<uint8_t> EncodeTexels(const RgbaPicture& picture, uint32_t format)
{
    const int w = picture.width, h = picture.height;
    switch (format)
    {
    case GX_TF_RGBA8:
        return ThroughPacker(picture, FORMAT_A8R8G8B8);
    case GX_TF_RGB565:
        return ThroughPacker(picture, FORMAT_R5G6B5);
    case GX_TF_I8:
        return ThroughPacker(picture, FORMAT_L8);
    case GX_TF_I4:
        return Tiled(w, h, format,
                     [&](std::vector<uint8_t>& out, size_t tile, int x, int y, int i)
                     {
                         const uint8_t v = x < w && y < h ? static_cast<uint8_t>(Intensity(picture.Get(x, y)) >> 4) : 0;
                         // The even texel fills the high half of the byte and the odd one the low
                         // half: 0xA followed by 0x5 gives 0xA5.
                         out[tile + static_cast<size_t>(i / 2)] |= static_cast<uint8_t>(i % 2 ? v : v << 4);
                     });
    case GX_TF_IA4:
        return Tiled(w, h, format,
                     [&](std::vector<uint8_t>& out, size_t tile, int x, int y, int i)
                     {
                         if (x < w && y < h)
                         {
                             const Rgba c = picture.Get(x, y);
                             out[tile + static_cast<size_t>(i)] = static_cast<uint8_t>((c[3] >> 4) << 4 | Intensity(c) >> 4);
                         }
                     });
    case GX_TF_IA8:
        return Tiled(w, h, format,
                     [&](std::vector<uint8_t>& out, size_t tile, int x, int y, int i)
                     {
                         if (x < w && y < h)
                         {
                             const Rgba c = picture.Get(x, y);
                             out[tile + static_cast<size_t>(i) * 2] = c[3];
                             out[tile + static_cast<size_t>(i) * 2 + 1] = Intensity(c);
                         }
                     });
    case GX_TF_RGB5A3:
        return Tiled(w, h, format,
                     [&](std::vector<uint8_t>& out, size_t tile, int x, int y, int i)
                     {
                         if (x < w && y < h)
                             Put16(out, tile + static_cast<size_t>(i) * 2, ToRgb5a3(picture.Get(x, y)));
                     });
    case GX_TF_CMPR:
    {
        // Sides are rounded up to whole 8 x 8 tiles of 32 bytes, so 10 x 5 texels take two tiles,
        // or 64 bytes.
        std::vector<uint8_t> out(static_cast<size_t>((w + 7) / 8) * static_cast<size_t>((h + 7) / 8) * 32);
        size_t tile = 0;
        // A tile holds four 8-byte blocks in the order top left, top right, bottom left, bottom
        // right.
        for (int ty = 0; ty < h; ty += 8)
            for (int tx = 0; tx < w; tx += 8, tile += 32)
                for (int block = 0; block < 4; ++block)
                    EncodeBlock(picture, tx + (block % 2) * 4, ty + (block / 2) * 4, out.data() + tile + static_cast<size_t>(block) * 8);
        return out;
    }
    default:
        return {};
    }
}

// Index values too large for the format lose their high bits instead of being reported: 17 becomes
// 1 in C4, while C8 keeps 8 bits and C14X2 keeps 14.
std::vector<uint8_t> EncodeIndices(int width, int height, const std::vector<uint16_t>& indices, uint32_t format)
{
    const auto index = [&](int x, int y) -> uint16_t
    {
        // A list shorter than width x height is accepted; the missing entries read as index 0,
        // like the slots past the picture.
        const size_t at = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
        return x < width && y < height && at < indices.size() ? indices[at] : 0;
    };
    switch (format)
    {
    case GX_TF_C4:
        return Tiled(width, height, format,
                     [&](std::vector<uint8_t>& out, size_t tile, int x, int y, int i)
                     {
                         const uint8_t v = static_cast<uint8_t>(index(x, y) & 0xF);
                         out[tile + static_cast<size_t>(i / 2)] |= static_cast<uint8_t>(i % 2 ? v : v << 4);
                     });
    case GX_TF_C8:
        return Tiled(width, height, format,
                     [&](std::vector<uint8_t>& out, size_t tile, int x, int y, int i)
                     { out[tile + static_cast<size_t>(i)] = static_cast<uint8_t>(index(x, y)); });
    case GX_TF_C14X2:
        return Tiled(width, height, format,
                     [&](std::vector<uint8_t>& out, size_t tile, int x, int y, int i)
                     { Put16(out, tile + static_cast<size_t>(i) * 2, static_cast<uint16_t>(index(x, y) & 0x3FFF)); });
    default:
        return {};
    }
}

std::vector<uint8_t> EncodePalette(const std::vector<Rgba>& colours, uint32_t format)
{
    std::vector<uint8_t> out(colours.size() * 2);
    for (size_t i = 0; i < colours.size(); ++i)
    {
        const Rgba c = colours[i];
        // Any format other than the two tested here is written as RGB5A3.
        const uint16_t v = format == GX_TL_IA8      ? static_cast<uint16_t>(c[3] << 8 | Intensity(c))
                           : format == GX_TL_RGB565 ? ToRgb565(c)
                                                    : ToRgb5a3(c);
        Put16(out, i * 2, v);
    }
    return out;
}

RgbaPicture Halve(const RgbaPicture& picture)
{
    // An odd last column or row is dropped: 5 x 3 becomes 2 x 1, made from the first four columns
    // and two rows.
    RgbaPicture half(std::max(picture.width / 2, 1), std::max(picture.height / 2, 1));
    for (int y = 0; y < half.height; ++y)
        for (int x = 0; x < half.width; ++x)
        {
            int sum[4] = {}, n = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                {
                    const int sx = x * 2 + dx, sy = y * 2 + dy;
                    // This skips samples only when a side is a single texel; the average is then
                    // taken over the n texels that exist. The source must be at least 1 x 1, since
                    // n is the divisor.
                    if (sx >= picture.width || sy >= picture.height)
                        continue;
                    const Rgba c = picture.Get(sx, sy);
                    for (int k = 0; k < 4; ++k)
                        sum[k] += c[k];
                    ++n;
                }
            half.Put(x, y, {static_cast<uint8_t>(sum[0] / n), static_cast<uint8_t>(sum[1] / n), static_cast<uint8_t>(sum[2] / n),
                            static_cast<uint8_t>(sum[3] / n)});
        }
    return half;
}
