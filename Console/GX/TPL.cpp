/*
 * Checks a big-endian texture file held in memory and builds descriptors that point into it.
 * TPLBind reads the image table entry by entry into a local palette and hands it over only when
 * the whole table has passed, so a refused file leaves the caller's palette empty. TPLGet then
 * looks descriptors up by index. The descriptors also point into the palette's own vectors, so a
 * copied palette would still refer to the original's headers.
 */
#include "Console/GX/TPL.h"

#include "Console/GX/GX.h"

namespace
{

uint32_t U32(const uint8_t* p)
{
    // The casts come before the shifts because a byte promotes to signed int, which a value of
    // 0x80 or more would overflow at 24 bits. Bytes 00 20 AF 30 give 0x0020AF30.
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// Testing the offset first keeps the subtraction from wrapping, which offset + bytes could do in
// 32 bits. With length 100, offset 90 and 16 bytes, 16 <= 10 fails.
bool Fits(uint32_t offset, uint64_t bytes, uint32_t length) { return offset <= length && bytes <= length - offset; }

bool Fail(const char** error, const char* reason)
{
    if (error)
        *error = reason;
    return false;
}

} // namespace

bool TPLIsTextureFormat(uint32_t format)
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
        return true;
    default:
        return false;
    }
}

bool TPLBind(TPLPalette* palette, const void* file, uint32_t length, const char** error)
{
    if (!palette)
        return Fail(error, "no palette object");
    *palette = TPLPalette{};
    const uint8_t* bytes = static_cast<const uint8_t*>(file);
    if (!bytes || length < TPL_HEADER_SIZE)
        return Fail(error, "shorter than its header");
    if (U32(bytes) != TPL_MAGIC)
        return Fail(error, "not a texture file (wrong magic)");
    const uint32_t count = U32(bytes + 4);
    const uint32_t table = U32(bytes + 8);
    // Limits the count before it sizes the vectors below, so a damaged file cannot ask for a huge
    // allocation.
    if (count == 0 || count > TPL_MAX_IMAGES)
        return Fail(error, "image count out of range");
    if (!Fits(table, uint64_t{count} * 8, length))
        return Fail(error, "image table outside the file");

    TPLPalette bound;
    bound.headers.resize(count);
    bound.cluts.resize(count);
    // Every image gets a slot in cluts, so this remembers which slots were really filled.
    std::vector<bool> hasClut(count, false);
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t imageOffset = U32(bytes + table + i * 8);
        const uint32_t clutOffset = U32(bytes + table + i * 8 + 4);
        if (!Fits(imageOffset, TPL_IMAGE_HEADER_SIZE, length))
            return Fail(error, "image header outside the file");
        const uint8_t* h = bytes + imageOffset;
        TPLHeader& header = bound.headers[i];
        header.height = U16(h);
        header.width = U16(h + 2);
        header.format = U32(h + 4);
        const uint32_t dataOffset = U32(h + 8);
        header.levels = h[12] ? h[12] : 1;
        header.wrapS = h[13];
        header.wrapT = h[14];
        if (!TPLIsTextureFormat(header.format))
            return Fail(error, "unknown texture format");
        // Eleven levels are the full chain of the largest side: 1024, 512 and so on down to 1.
        if (header.width == 0 || header.height == 0 || header.width > 1024 || header.height > 1024 || header.levels > 11)
            return Fail(error, "texture size or level count out of range");
        header.dataSize = GXGetTexBufferSize(header.width, header.height, header.format, header.levels > 1, header.levels);
        if (!Fits(dataOffset, header.dataSize, length))
            return Fail(error, "texel data outside the file");
        header.data = bytes + dataOffset;

        if (clutOffset != 0)
        {
            if (!Fits(clutOffset, TPL_PALETTE_HEADER_SIZE, length))
                return Fail(error, "palette header outside the file");
            const uint8_t* c = bytes + clutOffset;
            TPLClutHeader& clut = bound.cluts[i];
            clut.numEntries = U16(c);
            clut.format = U32(c + 4);
            const uint32_t entries = U32(c + 8);
            if (clut.format > GX_TL_RGB5A3 || clut.numEntries == 0)
                return Fail(error, "bad palette");
            // Entries take two bytes each, so 256 of them need 512 bytes.
            if (!Fits(entries, uint64_t{clut.numEntries} * 2, length))
                return Fail(error, "palette entries outside the file");
            clut.data = bytes + entries;
            hasClut[i] = true;
        }
    }
    bound.numDescriptors = count;
    bound.descriptors.resize(count);
    *palette = std::move(bound);
    // Stores addresses of vector elements, so headers and cluts must not be resized after this.
    for (uint32_t i = 0; i < count; ++i)
        palette->descriptors[i] = TPLDescriptor{&palette->headers[i], hasClut[i] ? &palette->cluts[i] : nullptr};
    return true;
}

const TPLDescriptor* TPLGet(const TPLPalette* palette, uint32_t id)
{
    // numDescriptors is a plain public field, so the vector's real size is tested as well.
    if (!palette || id >= palette->numDescriptors || id >= palette->descriptors.size())
        return nullptr;
    return &palette->descriptors[id];
}
