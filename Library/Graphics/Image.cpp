/*
 * Manages the pixel and palette memory of pictures, with byte counts worked out from the bits per
 * pixel that GetDepth gives. Create starts afresh, Resize changes the number of rows, and Clone
 * either copies the buffers or shares them. A recorded length of 0 means the size is unknown, so
 * Resize and Clone then fall back on one computed from the other fields.
 */
#include "Library/Graphics/Image.h"

#include <algorithm>
#include <cstring>

Image::~Image()
{
    delete[] pixels;
    delete[] palette;
}

// Frees nothing and leaves both recorded lengths alone, so a caller that installs new buffers
// deals with the old ones first and sets the lengths itself, as Clone does.
void Image::Set(int width_, int height_, int stride_, ImageFormat format_, unsigned char* pixels_, bool useAlpha_,
                PaletteFormat paletteFormat_, unsigned char* palette_)
{
    width = width_;
    height = height_;
    stride = stride_;
    format = format_;
    pixels = pixels_;
    useAlpha = useAlpha_;
    paletteFormat = paletteFormat_;
    palette = palette_;
}

void Image::Destroy()
{
    delete[] pixels;
    delete[] palette;
    pixels = nullptr;
    palette = nullptr;
    pixelLength = 0;
    paletteLength = 0;
}

void Image::Create(int width_, int height_, ImageFormat format_, bool useAlpha_, PaletteFormat paletteFormat_)
{
    Destroy();
    width = std::max(width_, 0);
    height = std::max(height_, 0);
    format = format_;
    useAlpha = useAlpha_;
    paletteFormat = paletteFormat_;
    const int bits = GetDepth(format);
    // Rounds a row up to whole bytes: 5 pixels of 4 bits are 20 bits, and (20 + 7) / 8 gives 3.
    stride = (width * bits + 7) / 8;
    if (format < FORMAT_I4 || format > FORMAT_L4)
        return;
    // The product is formed in 64 bits because it counts bits: 16384 x 16384 at 32 bits is 2^33,
    // too large for an int, though the byte count of 2^30 fits.
    pixelLength = static_cast<unsigned>((static_cast<long long>(width) * height * bits + 7) / 8);
    pixels = new unsigned char[std::max(pixelLength, 1u)];
    if (IsPalettized(format))
    {
        if (paletteFormat == PALETTEFORMAT_NONE)
            paletteFormat = PALETTEFORMAT_R5G6B5;
        // With 16-bit entries, I8 needs 256 x 16 / 8 = 512 bytes and I4 needs 32.
        paletteLength = (1u << bits) * static_cast<unsigned>(GetPaletteDepth(paletteFormat)) / 8;
        palette = new unsigned char[std::max(paletteLength, 1u)];
    }
}

void Image::Resize(int width_, int height_)
{
    const int newHeight = std::max(height_, 0);
    const unsigned newLength = static_cast<unsigned>(std::max(stride, 0)) * static_cast<unsigned>(newHeight);
    unsigned char* grown = new unsigned char[std::max(newLength, 1u)]();
    if (pixels)
    {
        // Copies no more than the new buffer holds, the rows common to both heights, and the known
        // old length. With a stride of 64 and a height going from 32 to 64, the new buffer has
        // 4096 bytes, 2048 are kept and the rest stay zero.
        const unsigned keep = std::min({newLength, static_cast<unsigned>(std::max(stride, 0)) *
                                                       static_cast<unsigned>(std::min(height, newHeight)),
                                        pixelLength ? pixelLength : newLength});
        std::memcpy(grown, pixels, keep);
    }
    delete[] pixels;
    pixels = grown;
    pixelLength = newLength;
    width = width_;
    height = newHeight;
}

Image* Image::Clone(bool deep) const
{
    // A shallow copy shares the buffers, so it must not free them.
    Image* copy = deep ? new Image : new MemoryImage;
    // A deep copy starts with null buffers and gets its own below, so at no point do two owning
    // images hold the same pointer.
    copy->Set(width, height, stride, format, deep ? nullptr : pixels, useAlpha, paletteFormat,
              deep ? nullptr : palette);
    copy->isPacked = isPacked;
    copy->pixelLength = pixelLength;
    copy->paletteLength = paletteLength;
    if (!deep)
        return copy;
    if (pixels)
    {
        const unsigned bytes =
            pixelLength ? pixelLength
                        : static_cast<unsigned>((static_cast<long long>(width) * height * GetDepth(format) + 7) / 8);
        copy->pixels = new unsigned char[std::max(bytes, 1u)];
        std::memcpy(copy->pixels, pixels, bytes);
        copy->pixelLength = bytes;
    }
    if (palette)
    {
        const unsigned entries = IsPalettized(format) ? (1u << GetDepth(format)) : 0u;
        // The recorded length wins over the computed one, since a TIMG palette carries identity
        // bytes after its entries that 256 x 32 / 8 = 1024 would leave behind.
        const unsigned bytes =
            paletteLength ? paletteLength : entries * static_cast<unsigned>(GetPaletteDepth(paletteFormat)) / 8;
        copy->palette = new unsigned char[std::max(bytes, 1u)];
        std::memcpy(copy->palette, palette, bytes);
        copy->paletteLength = bytes;
    }
    return copy;
}

int Image::GetDepth(ImageFormat format)
{
    switch (format)
    {
    case FORMAT_I4:
    case FORMAT_DXT1:
    case FORMAT_L4:
        return 4;
    case FORMAT_I8:
    case FORMAT_DXT3:
    case FORMAT_DXT5:
    case FORMAT_L8:
        return 8;
    case FORMAT_R5G5B5:
    case FORMAT_R5G6B5:
    case FORMAT_RGB5A3:
    case FORMAT_LA8:
        return 16;
    case FORMAT_A8R8G8B8:
        return 32;
    // A depth of 0 makes every size derived from it 0 as well.
    default:
        return 0;
    }
}

int Image::GetPaletteDepth(PaletteFormat format)
{
    return format == PALETTEFORMAT_A8R8G8B8                                     ? 32
           : (format == PALETTEFORMAT_R5G6B5 || format == PALETTEFORMAT_IA8) ? 16
                                                                                : 0;
}

// Runs before the base destructor, whose delete[] then meets null pointers and leaves the borrowed
// memory alone.
MemoryImage::~MemoryImage()
{
    pixels = nullptr;
    palette = nullptr;
}

void MemoryImage::Destroy()
{
    // Going through Set drops the two pointers while size, stride and formats stay as they were.
    Set(width, height, stride, format, nullptr, useAlpha, paletteFormat, nullptr);
    pixelLength = 0;
    paletteLength = 0;
}
