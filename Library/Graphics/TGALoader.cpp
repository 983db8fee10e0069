/*
 * Turns a TGA picture, given by name, as an open file or as bytes in memory, into a newly
 * allocated Image that the caller owns. The name overload opens the file, the file overload reads
 * it whole into a buffer, and the memory overload decodes it. Decoding checks the header, the
 * colour map and the least possible pixel size before allocating, unpacks the pixels in file order
 * into a flat array, then copies them row by row into the image, reordering channels on the way.
 */
#include "Library/Graphics/TGALoader.h"

#include "Library/File/File.h"
#include "Library/File/FileSystem.h"
#include "Library/Graphics/Image.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

enum : int
{
    TYPE_MAPPED = 1,
    TYPE_TRUECOLOR = 2,
    TYPE_RLE_MAPPED = 9,
    TYPE_RLE_TRUECOLOR = 10,
};

constexpr unsigned HEADER_BYTES = 18;

unsigned U16(const unsigned char* p) { return static_cast<unsigned>(p[0]) | static_cast<unsigned>(p[1]) << 8; }

// Decodes count pixels of `bytes` each from the file into out: plain, or
// run-length packets (a run stops at the last pixel). False when the file
// ends first.
bool ReadPixels(const unsigned char*& at, const unsigned char* end, bool rle, unsigned bytes, size_t count,
                unsigned char* out)
{
    if (!rle)
    {
        // Dividing the remaining bytes, instead of multiplying count, keeps the test free of
        // overflow.
        if (static_cast<size_t>(end - at) / bytes < count)
            return false;
        std::memcpy(out, at, count * bytes);
        at += count * bytes;
        return true;
    }
    size_t done = 0;
    while (done < count)
    {
        if (at >= end)
            return false;
        const unsigned header = *at++;
        // The low seven bits hold the length less one: header 0x83 is a run of 4 pixels, 0x03 a
        // literal packet of 4. With 2 pixels left to fill, length is cut to 2, so out is not
        // overrun.
        const size_t length = std::min<size_t>((header & 0x7F) + 1, count - done);
        if (header & 0x80)
        {
            if (static_cast<size_t>(end - at) < bytes)
                return false;
            for (size_t i = 0; i < length; ++i)
                std::memcpy(out + (done + i) * bytes, at, bytes);
            at += bytes;
        }
        else
        {
            // Literal packets past the last pixel are cut off as well.
            const size_t stored = (header & 0x7F) + 1;
            if (static_cast<size_t>(end - at) / bytes < stored)
                return false;
            std::memcpy(out + done * bytes, at, length * bytes);
            // The cursor passes the whole stored packet, not just the part that was copied.
            at += stored * bytes;
        }
        done += length;
    }
    return true;
}

} // namespace

Image* TGALoader::ReadImage(const unsigned char* data, unsigned size)
{
    if (!data || size < HEADER_BYTES)
        return nullptr;
    const unsigned idLength = data[0];
    const unsigned mapType = data[1];
    const int type = data[2];
    const unsigned mapLength = U16(data + 5);
    const unsigned mapEntryBits = data[7];
    const int width = static_cast<int>(U16(data + 12));
    const int height = static_cast<int>(U16(data + 14));
    const unsigned depth = data[16];
    const unsigned descriptor = data[17];
    const unsigned char* at = data + HEADER_BYTES;
    const unsigned char* end = data + size;
    if (static_cast<unsigned>(end - at) < idLength)
        return nullptr;
    at += idLength;
    // U16 gives 0 to 65535, so zero and the upper limit are what matter here. With both sides at
    // most 4096, count is at most 16777216 and the sizes computed from it cannot overflow.
    if (width <= 0 || height <= 0 || width > MAX_SIDE || height > MAX_SIDE)
        return nullptr;

    const bool mapped = type == TYPE_MAPPED || type == TYPE_RLE_MAPPED;
    const bool rle = type == TYPE_RLE_MAPPED || type == TYPE_RLE_TRUECOLOR;
    if (!mapped && type != TYPE_TRUECOLOR && type != TYPE_RLE_TRUECOLOR)
        return nullptr;
    if (mapped ? depth != 8 : depth != 24 && depth != 32)
        return nullptr;

    // The colour map: needed by the mapped types, skipped by the others.
    const unsigned char* map = nullptr;
    if (mapped)
    {
        if (mapType != 1 || (mapEntryBits != 24 && mapEntryBits != 32) || mapLength == 0 || mapLength > 256)
            return nullptr;
    }
    if (mapType != 0)
    {
        // Rounded up to whole bytes: 256 entries of 24 bits take 768 bytes, 3 entries of 15 bits
        // take 6. A true-colour file may carry a map too, and its pixels start after it.
        const unsigned mapBytes = (mapEntryBits * mapLength + 7) / 8;
        if (static_cast<unsigned>(end - at) < mapBytes)
            return nullptr;
        map = at;
        at += mapBytes;
    }

    const unsigned bytes = depth / 8;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    // A run packet covers at most 128 pixels: a file too short even for that is refused before allocating.
    const size_t remaining = static_cast<size_t>(end - at);
    // With 24-bit pixels a run packet takes 4 bytes, so 10 remaining bytes hold 2 whole packets,
    // at most 256 pixels.
    if (rle ? remaining / (1 + bytes) * 128 < count : remaining / bytes < count)
        return nullptr;
    std::vector<unsigned char> raw(count * bytes);
    if (!ReadPixels(at, end, rle, bytes, count, raw.data()))
        return nullptr;

    std::unique_ptr<Image> image(new Image);
    const bool topLeft = (descriptor & 0x20) != 0;
    const size_t rowPixels = static_cast<size_t>(width);
    if (mapped)
    {
        image->Create(width, height, FORMAT_I8, false, PALETTEFORMAT_A8R8G8B8);
        // Palette entries from mapLength on stay zero, so an index the file's map lacks reads as
        // transparent black.
        std::memset(image->palette, 0, image->paletteLength);
        const unsigned entryBytes = mapEntryBits / 8;
        for (unsigned i = 0; i < mapLength; ++i)
        {
            const unsigned char* entry = map + i * entryBytes;
            unsigned char* out = image->palette + i * 4;
            // The file stores an entry as B, G, R and, at 32 bits, A. A 24-bit entry becomes
            // opaque.
            out[0] = entry[2];
            out[1] = entry[1];
            out[2] = entry[0];
            out[3] = entryBytes == 4 ? entry[3] : 255;
        }
        for (int y = 0; y < height; ++y)
        {
            // In a bottom-up file of height 4, row 0 of the image comes from row 3 of the file.
            const size_t sourceRow = topLeft ? static_cast<size_t>(y) : static_cast<size_t>(height - 1 - y);
            std::memcpy(image->pixels + static_cast<size_t>(y) * rowPixels, raw.data() + sourceRow * rowPixels, rowPixels);
        }
        return image.release();
    }

    // The low four descriptor bits count the alpha bits. When they are zero, the fourth byte is
    // ignored and the pixels become opaque.
    const bool alphaFromFile = depth == 32 && (descriptor & 0x0F) != 0;
    image->Create(width, height, FORMAT_A8R8G8B8, depth == 32, PALETTEFORMAT_NONE);
    for (int y = 0; y < height; ++y)
    {
        const size_t sourceRow = topLeft ? static_cast<size_t>(y) : static_cast<size_t>(height - 1 - y);
        const unsigned char* in = raw.data() + sourceRow * rowPixels * bytes;
        unsigned char* out = image->pixels + static_cast<size_t>(y) * rowPixels * 4;
        for (size_t x = 0; x < rowPixels; ++x, in += bytes, out += 4)
        {
            out[0] = alphaFromFile ? in[3] : 255;
            out[1] = in[2];
            out[2] = in[1];
            out[3] = in[0];
        }
    }
    return image.release();
}

Image* TGALoader::ReadImage(File* file)
{
    if (!file)
        return nullptr;
    const unsigned length = file->Length();
    std::vector<unsigned char> bytes(length);
    file->Seek(0, File::SEEK_FROM_START);
    if (file->Read(bytes.data(), length) != length)
        return nullptr;
    return ReadImage(bytes.data(), length);
}

Image* TGALoader::ReadImage(const char* name)
{
    File* file = FileSystem::Instance().Open(name, "rb");
    if (!file)
        return nullptr;
    // The decoded image has its own copy of the pixels, so the file can be closed whatever the
    // result.
    Image* image = ReadImage(file);
    FileSystem::Instance().Close(file);
    return image;
}
