#pragma once
// Copies, converts and packs CPU images. The pipe reads texels in tiles:
// 8 x 4 tiles of 32 bytes for 8-bit indices (each tile its 4 rows of 8
// bytes), 4 x 4 tiles of 64 bytes for A8R8G8B8 (the tile's 16 (A, R) byte
// pairs in row order, then its 16 (G, B) pairs), 4 x 4 tiles of 32 bytes for
// 16-bit pixels (the 16 pixels in row order); tiles run left to right, then
// top to bottom. A level whose size is not a multiple of the tile is padded
// to whole tiles (the padding texels are zero).
//
// Nothing is read outside the source image or written outside the
// destination: copies are clipped to both, and a destination whose known
// length is too small for a pack is left alone.

#include "Library/Graphics/Image.h"

struct IRect;

class TextureUtil
{
public:
    // The rectangle (width 0 or less: the whole source) to the destination
    // at (dstX, dstY). The destination takes the source's packed flag.
    static void CopyImage(const Image& source, Image& destination, const IRect& rect, int dstX, int dstY);
    // Each index byte becomes the 4-byte palette entry it selects.
    static void ConvertI8ToDirect(const Image& source, Image& destination);
    // Each big-endian 16-bit pixel v becomes ((v & 0x1F) << 3, ((v >> 5) & 0x1F) << 3, ((v >> 10) & 0x1F) << 3, 255).
    static void ConvertRGB5ToDirect(const Image& source, Image& destination);
    // From the bytes b0, b1 of each pixel: (b0 & 0xF0, b1 << 4, b1 & 0xF0, b0 << 5).
    static void ConvertRGB5A3ToDirect(const Image& source, Image& destination);

    // Pack row images into the tiled layout and mark the destination packed.
    static void PackI8(const Image& source, Image& destination);
    static void PackRGB8(const Image& source, Image& destination);
    static void PackR5G6B5(const Image& source, Image& destination);
    // One tile whose top-left pixel is (x, y).
    static void PackTileI8(const Image& source, unsigned char* tile, int x, int y);
    static void PackTileRGB8(const Image& source, unsigned char* tile, int x, int y);
    static void PackTileR5G6B5(const Image& source, unsigned char* tile, int x, int y);
    static void AssertTests() {}

    // Tile size of a format in the pipe's layout (width, height, bytes).
    static void GetTile(ImageFormat format, int& tileWidth, int& tileHeight, int& tileBytes);
    // Bytes of one packed level of that size (whole tiles); 0 for formats
    // without storage.
    static unsigned CalcPackedSize(int width, int height, ImageFormat format);
    // Bytes of `levels` packed levels from width x height down (each at least 1 x 1).
    static unsigned CalcPackedSize(int width, int height, ImageFormat format, int levels);
};
