#pragma once
// Picture formats and their sizes. Least form: the format tables the render
// device needs; the CPU-side picture and its readers come with the texture
// loaders.

enum ImageFormat
{
    FORMAT_I1 = 0,
    FORMAT_I2 = 1,
    FORMAT_I4 = 2, // palette index, 16 entries
    FORMAT_I8 = 3, // palette index, 256 entries
    FORMAT_R5G5B5 = 4,
    FORMAT_R5G6B5 = 5,
    FORMAT_RGB5A3 = 6,
    FORMAT_A8R8G8B8 = 7,
    FORMAT_DXT1 = 8,
    FORMAT_DXT3 = 9,
    FORMAT_DXT5 = 10,
    FORMAT_L8 = 11,
    FORMAT_LA8 = 12,
    FORMAT_L4 = 13,
    FORMAT_FLOAT_A16R16G16B16 = 14,
    FORMAT_FLOAT_A32R32G32B32 = 15,
    FORMAT_FLOAT_R16 = 16,
    FORMAT_FLOAT_R16G16 = 17,
    FORMAT_FLOAT_R32 = 18,
    FORMAT_FLOAT_R32G32 = 19,
    FORMAT_COUNT = 20,
    FORMAT_NONE = 21,
};

enum PaletteFormat
{
    PALETTEFORMAT_NONE = 0,
    PALETTEFORMAT_A8R8G8B8 = 1,
    PALETTEFORMAT_R5G5B5 = 2,
    PALETTEFORMAT_R5G6B5 = 3,
    PALETTEFORMAT_COUNT = 4,
    PALETTEFORMAT_IA8 = 5,
};

class Image
{
public:
    // Bits per pixel of a format (0 for the unused and floating-point ones).
    static int GetDepth(ImageFormat format)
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
        default:
            return 0;
        }
    }
    static bool IsPalettized(ImageFormat format) { return format == FORMAT_I4 || format == FORMAT_I8; }
    // Bits per palette entry.
    static int GetPaletteDepth(PaletteFormat format)
    {
        return format == PALETTEFORMAT_A8R8G8B8 ? 32
               : (format == PALETTEFORMAT_R5G6B5 || format == PALETTEFORMAT_IA8) ? 16
                                                                                  : 0;
    }
};
