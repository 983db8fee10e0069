/*
 * Moves pixels between CPU images in three ways: clipped copies, per-pixel conversion to four
 * bytes, and packing of row images into tiles. The conversions hand a small function to
 * ForEachPixel, which does the walking and bounds checks. The packers hand a tile function to
 * Pack, which walks the image in tile steps, while ReadPixel supplies zeros past the edges.
 * Available gives the byte limit that these reads and copies are tested against, and GetTile and
 * CalcPackedSize define the tile geometry that Pack relies on. No state is kept between calls.
 */
#include "Library/Graphics/TextureUtil.h"

#include "Library/Util/IRect.h"

#include <algorithm>
#include <cstring>

namespace
{

// Rounds up to whole bytes, so 5 pixels of 4 bits give (20 + 7) / 8 = 3. The product is formed in
// 64 bits so that a large width cannot overflow an int, and a negative count gives 0.
unsigned RowBytes(int pixels, int bits)
{
    return static_cast<unsigned>((static_cast<long long>(std::max(pixels, 0)) * bits + 7) / 8);
}

// Bytes readable at the image's pixels.
unsigned Available(const Image& image)
{
    // A pixelLength of 0 means the length is unknown. The size is then derived from the layout:
    // whole tiles for a packed image, stride times height for a row image.
    if (image.pixelLength)
        return image.pixelLength;
    if (image.isPacked)
        return TextureUtil::CalcPackedSize(image.width, image.height, image.format);
    return static_cast<unsigned>(std::max(image.stride, 0)) * static_cast<unsigned>(std::max(image.height, 0));
}

// Calls convert(sourcePixel, destinationPixel) for every pixel both images
// hold, in rows; sourceBytes and destinationBytes per pixel.
template <class F> void ForEachPixel(const Image& source, Image& destination, int sourceBytes, int destinationBytes, F convert)
{
    if (!source.pixels || !destination.pixels)
        return;
    // Images of different size are converted over their common top-left part, and destination
    // pixels outside it keep their old contents.
    const int w = std::min(source.width, destination.width);
    const int h = std::min(source.height, destination.height);
    const unsigned sourceLength = Available(source);
    const unsigned destinationLength = Available(destination);
    for (int y = 0; y < h; ++y)
    {
        const unsigned sourceRow = static_cast<unsigned>(y) * static_cast<unsigned>(source.stride);
        const unsigned destinationRow = static_cast<unsigned>(y) * static_cast<unsigned>(destination.stride);
        for (int x = 0; x < w; ++x)
        {
            const unsigned s = sourceRow + static_cast<unsigned>(x * sourceBytes);
            const unsigned d = destinationRow + static_cast<unsigned>(x * destinationBytes);
            // Ends the whole walk, not just the row, at the first pixel that does not fit. Pixels
            // converted before it stay written.
            if (s + static_cast<unsigned>(sourceBytes) > sourceLength ||
                d + static_cast<unsigned>(destinationBytes) > destinationLength)
                return;
            convert(source.pixels + s, destination.pixels + d);
        }
    }
}

// Reads the pixel at (x, y) of a row image, zeros outside it.
void ReadPixel(const Image& source, int x, int y, int bytes, unsigned char* out)
{
    // Clearing first makes each early exit below yield a zero pixel, which is how tiles that hang
    // over the right or bottom edge get their padding. Callers pass x and y of at least 0, as only
    // the upper edges are tested.
    std::memset(out, 0, static_cast<size_t>(bytes));
    if (!source.pixels || x >= source.width || y >= source.height)
        return;
    const unsigned at = static_cast<unsigned>(y) * static_cast<unsigned>(source.stride) + static_cast<unsigned>(x * bytes);
    if (at + static_cast<unsigned>(bytes) <= Available(source))
        std::memcpy(out, source.pixels + at, static_cast<size_t>(bytes));
}

using TilePacker = void (*)(const Image&, unsigned char*, int, int);

// Writes tiles one after another. A 10 x 5 image of 8-bit pixels has x at 0 and 8 and y at 0 and
// 4, so 4 tiles of 32 bytes, the 128 bytes that CalcPackedSize returns. The format argument, not
// source.format, sets the tile shape, so it must agree with the pixel size packTile reads.
void Pack(const Image& source, Image& destination, ImageFormat format, TilePacker packTile)
{
    int tileWidth, tileHeight, tileBytes;
    TextureUtil::GetTile(format, tileWidth, tileHeight, tileBytes);
    const unsigned needed = TextureUtil::CalcPackedSize(source.width, source.height, format);
    // A destination with pixelLength 0 passes this test, so its owner must have allocated at least
    // the needed bytes. On this exit isPacked stays as it was.
    if (!destination.pixels || needed == 0 || (destination.pixelLength && destination.pixelLength < needed))
        return;
    unsigned char* tile = destination.pixels;
    for (int y = 0; y < source.height; y += tileHeight)
    {
        for (int x = 0; x < source.width; x += tileWidth)
        {
            packTile(source, tile, x, y);
            tile += tileBytes;
        }
    }
    destination.isPacked = true;
}

} // namespace

void TextureUtil::CopyImage(const Image& source, Image& destination, const IRect& rect, int dstX, int dstY)
{
    // The flag is taken over before the pointer test, so it changes even when no pixels are
    // copied.
    destination.isPacked = source.isPacked;
    if (!source.pixels || !destination.pixels)
        return;
    const int bits = Image::GetDepth(source.format);
    // The rectangle's width alone decides this: with a width of 0 or less its position and height
    // are ignored too.
    IRect area = rect.width > 0 ? rect : IRect(0, 0, source.width, source.height);
    if (area.width <= 0)
        area.height = 0;
    const unsigned sourceLength = Available(source);
    const unsigned destinationLength = Available(destination);
    // A full copy between images of equal size and stride goes in one block. It is also the path
    // that suits packed images, whose bytes are in tile order and not in rows, hence the separate
    // size for them.
    if (source.stride == destination.stride && area.x == 0 && area.y == 0 && dstX == 0 && dstY == 0 &&
        area.width == source.width && area.height == source.height && source.width == destination.width &&
        source.height == destination.height)
    {
        const unsigned whole = source.isPacked ? CalcPackedSize(source.width, source.height, source.format)
                                               : RowBytes(source.width, bits) * static_cast<unsigned>(std::max(source.height, 0));
        // The smallest of the three lengths wins, so a short buffer on either side shortens the
        // copy instead of cancelling it.
        std::memcpy(destination.pixels, source.pixels, std::min({whole, sourceLength, destinationLength}));
        return;
    }
    // Clip the rectangle to the source and, at the offset, to the destination.
    if (area.x < 0 || area.y < 0 || dstX < 0 || dstY < 0 || bits == 0)
        return;
    // For example, a width of 32 from x 48 of a 64-wide source, placed at 56 in a 64-wide
    // destination, gives min(32, 16, 8) = 8 pixels. Negative offsets have already returned above,
    // since they are refused and not clipped.
    const int w = std::min({area.width, source.width - area.x, destination.width - dstX});
    const int h = std::min({area.height, source.height - area.y, destination.height - dstY});
    if (w <= 0 || h <= 0)
        return;
    const unsigned rowBytes = RowBytes(w, bits);
    for (int row = 0; row < h; ++row)
    {
        const unsigned s = static_cast<unsigned>(area.y + row) * static_cast<unsigned>(source.stride) +
                           static_cast<unsigned>(area.x * bits / 8);
        const unsigned d = static_cast<unsigned>(dstY + row) * static_cast<unsigned>(destination.stride) +
                           static_cast<unsigned>(dstX * bits / 8);
        // Row offsets grow with each pass, so once one row does not fit the later ones would not
        // either. Rows already copied remain.
        if (s + rowBytes > sourceLength || d + rowBytes > destinationLength)
            return;
        std::memcpy(destination.pixels + d, source.pixels + s, rowBytes);
    }
}

void TextureUtil::ConvertI8ToDirect(const Image& source, Image& destination)
{
    if (!source.palette)
        return;
    // Without a known length the palette is taken to hold all 256 entries of 4 bytes, so it must
    // really be that large.
    const unsigned paletteBytes = source.paletteLength ? source.paletteLength : 1024u;
    ForEachPixel(source, destination, 1, 4,
                 [&](const unsigned char* s, unsigned char* d)
                 {
                     const unsigned entry = static_cast<unsigned>(*s) * 4u;
                     // An index past the palette's end gives a zero pixel. With 64 palette bytes,
                     // index 15 reads bytes 60 to 63, and index 16 is already outside.
                     if (entry + 4 <= paletteBytes)
                         std::memcpy(d, source.palette + entry, 4);
                     else
                         std::memset(d, 0, 4);
                 });
}

void TextureUtil::ConvertRGB5ToDirect(const Image& source, Image& destination)
{
    ForEachPixel(source, destination, 2, 4,
                 [](const unsigned char* s, unsigned char* d)
                 {
                     // The high byte comes first whatever the host's byte order. Bytes 7C 00 give
                     // v = 0x7C00 and the output 0, 0, 248, 255. Five bits shifted by 3 reach at
                     // most 248, and the top bit of v is ignored.
                     const unsigned v = static_cast<unsigned>(s[0]) << 8 | s[1];
                     d[0] = static_cast<unsigned char>((v & 0x1F) << 3);
                     d[1] = static_cast<unsigned char>(((v >> 5) & 0x1F) << 3);
                     d[2] = static_cast<unsigned char>(((v >> 10) & 0x1F) << 3);
                     d[3] = 255;
                 });
}

void TextureUtil::ConvertRGB5A3ToDirect(const Image& source, Image& destination)
{
    ForEachPixel(source, destination, 2, 4,
                 [](const unsigned char* s, unsigned char* d)
                 {
                     // Bytes 3A 5C become 30, C0, 50, 40 in hexadecimal. The casts drop what the
                     // shifts push above 8 bits, so the last byte keeps only the low three bits of
                     // s[0].
                     d[0] = static_cast<unsigned char>(s[0] & 0xF0);
                     d[1] = static_cast<unsigned char>(s[1] << 4);
                     d[2] = static_cast<unsigned char>(s[1] & 0xF0);
                     d[3] = static_cast<unsigned char>(s[0] << 5);
                 });
}

// The tile pointer advances even for pixels outside the image, so 32 bytes are always written and
// later pixels keep their places.
void TextureUtil::PackTileI8(const Image& source, unsigned char* tile, int x, int y)
{
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 8; ++column)
            ReadPixel(source, x + column, y + row, 1, tile++);
}

// Splits each pixel over the two 32-byte halves of the tile. Pixel i = 5 is at (x + 1, y + 1), and
// its bytes go to offsets 10, 11, 42 and 43.
void TextureUtil::PackTileRGB8(const Image& source, unsigned char* tile, int x, int y)
{
    for (int i = 0; i < 16; ++i)
    {
        unsigned char argb[4];
        ReadPixel(source, x + i % 4, y + i / 4, 4, argb);
        tile[i * 2] = argb[0];
        tile[i * 2 + 1] = argb[1];
        tile[32 + i * 2] = argb[2];
        tile[32 + i * 2 + 1] = argb[3];
    }
}

// The two bytes of a pixel are copied in the order they are stored, without a byte swap, so the
// source must already have the order wanted in the tile.
void TextureUtil::PackTileR5G6B5(const Image& source, unsigned char* tile, int x, int y)
{
    for (int i = 0; i < 16; ++i)
        ReadPixel(source, x + i % 4, y + i / 4, 2, tile + i * 2);
}

void TextureUtil::PackI8(const Image& source, Image& destination) { Pack(source, destination, FORMAT_I8, &PackTileI8); }

void TextureUtil::PackRGB8(const Image& source, Image& destination)
{
    Pack(source, destination, FORMAT_A8R8G8B8, &PackTileRGB8);
}

void TextureUtil::PackR5G6B5(const Image& source, Image& destination)
{
    Pack(source, destination, FORMAT_R5G6B5, &PackTileR5G6B5);
}

// Depends on the depth alone. The default case also takes a depth of 0, so a caller has to rule
// out formats without storage first, as CalcPackedSize does.
void TextureUtil::GetTile(ImageFormat format, int& tileWidth, int& tileHeight, int& tileBytes)
{
    tileBytes = 32;
    switch (Image::GetDepth(format))
    {
    case 4:
        tileWidth = 8, tileHeight = 8;
        break;
    case 8:
        tileWidth = 8, tileHeight = 4;
        break;
    case 32:
        tileWidth = 4, tileHeight = 4, tileBytes = 64;
        break;
    default:
        tileWidth = 4, tileHeight = 4;
        break;
    }
}

unsigned TextureUtil::CalcPackedSize(int width, int height, ImageFormat format)
{
    if (Image::GetDepth(format) == 0 || width <= 0 || height <= 0)
        return 0;
    int tileWidth, tileHeight, tileBytes;
    GetTile(format, tileWidth, tileHeight, tileBytes);
    // Both sides round up to whole tiles before multiplying. The product is 64-bit and is capped
    // at 0xFFFFFFFF, so a huge image looks too big for a buffer instead of wrapping to a small
    // size.
    const unsigned long long size = static_cast<unsigned long long>((width + tileWidth - 1) / tileWidth) *
                                    static_cast<unsigned long long>((height + tileHeight - 1) / tileHeight) *
                                    static_cast<unsigned long long>(tileBytes);
    return size > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<unsigned>(size);
}

// Each level is padded on its own, so small levels still cost a full tile. At 8 bits, 16 x 8 with
// 3 levels takes 128 + 32 + 32 = 192 bytes.
unsigned TextureUtil::CalcPackedSize(int width, int height, ImageFormat format, int levels)
{
    unsigned long long total = 0;
    for (int level = 0; level < levels; ++level)
    {
        total += CalcPackedSize(width, height, format);
        // Stops after the 1 x 1 level, so asking for more levels than the size allows adds
        // nothing.
        if (width <= 1 && height <= 1)
            break;
        width = std::max(width / 2, 1);
        height = std::max(height / 2, 1);
    }
    return total > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<unsigned>(total);
}
