#pragma once
// A CPU-side picture: size, row stride, format, optional palette and the
// pixel bytes, either in rows or already in the pipe's tiled layout
// (isPacked). A plain Image owns its buffers; a MemoryImage only describes
// memory that belongs to someone else (a loaded TIMG file).

enum ImageFormat
{
    FORMAT_I1 = 0,
    FORMAT_I2 = 1,
    FORMAT_I4 = 2, // palette index, 16 entries
    FORMAT_I8 = 3, // palette index, 256 entries
    FORMAT_R5G5B5 = 4,
    FORMAT_R5G6B5 = 5,
    FORMAT_RGB5A3 = 6,
    FORMAT_A8R8G8B8 = 7, // bytes A, R, G, B in memory order
    FORMAT_DXT1 = 8,     // the pipe's 4-bit block-compressed format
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
    Image() = default;
    virtual ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Stores the values unchanged; allocates nothing and keeps isPacked.
    virtual void Set(int width, int height, int stride, ImageFormat format, unsigned char* pixels, bool useAlpha,
                     PaletteFormat paletteFormat, unsigned char* palette);
    // Frees the buffers (a MemoryImage forgets them).
    virtual void Destroy();

    // Destroys, then allocates uninitialised buffers for the format: pixels
    // for formats 4 to 13; pixels and a 2^bits-entry palette for I4 and I8
    // (R5G6B5 when no palette format is given); nothing for the rest.
    void Create(int width, int height, ImageFormat format, bool useAlpha, PaletteFormat paletteFormat);
    // A zero-filled buffer of the new height; the first rows are kept and
    // the stride stays (used to grow the height at an unchanged width).
    void Resize(int width, int height);
    // A new plain image with the same fields; deep gives it its own copy of
    // the pixels and the palette, otherwise it shares the pointers.
    Image* Clone(bool deep) const;

    bool GetUseAlpha() const { return useAlpha; }
    bool IsPacked() const { return isPacked; }
    void SetPacked(bool packed) { isPacked = packed; }
    int GetPaletteDepth() const { return GetPaletteDepth(paletteFormat); }

    // Bits per pixel of a format (0 for the unused and floating-point ones).
    static int GetDepth(ImageFormat format);
    static bool IsPalettized(ImageFormat format) { return format == FORMAT_I4 || format == FORMAT_I8; }
    // Bits per palette entry.
    static int GetPaletteDepth(PaletteFormat format);

    int width = 0;
    int height = 0;
    int stride = 0;
    ImageFormat format = FORMAT_NONE;
    PaletteFormat paletteFormat = PALETTEFORMAT_NONE;
    bool useAlpha = false;
    bool isPacked = false;
    unsigned char* pixels = nullptr;
    unsigned char* palette = nullptr;
    // Host additions: the bytes readable at pixels and at palette (0 when
    // unknown). A TIMG palette's length includes the 16 identity bytes
    // that follow it, which the palette cache uses as its key.
    unsigned pixelLength = 0;
    unsigned paletteLength = 0;
};

class MemoryImage : public Image
{
public:
    ~MemoryImage() override;
    // Forgets both buffers (they belong to someone else).
    void Destroy() override;
};
