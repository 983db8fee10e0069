/*
 * Turns a TIMG file held in memory into a list of images whose pixels and palettes are located
 * inside that memory. InterpretImages sets the cursor fields, Parse walks them forward through the
 * file with the small read and skip methods, and the list is handed over only if the whole file
 * parses. The ReadImage overloads load a file into a temporary buffer, run the same parse and
 * return a clone of the first image. The cursor is shared by all the reading methods, so one
 * loader can handle just one parse at a time.
 */
#include "Library/Graphics/TimgLoader.h"

#include "Library/Debug/Debug.h"
#include "Library/File/File.h"
#include "Library/File/FileSystem.h"
#include "Library/Graphics/TextureUtil.h"

#include <memory>

namespace
{

// The fields stand in file order. They take 23 bytes there, without alignment gaps and with the
// high byte first, so Parse reads them one by one and does not copy the struct whole.
struct Header
{
    uint32_t width, height, stride;
    uint8_t format, paletteFormat, flags;
    uint32_t paletteSize, pixelSize;
};

// Version 1 codes lie two below the current ones, and those that would land on FORMAT_R5G5B5 or
// beyond move up one more to step over it. The result is an int because a code such as 255 ends
// above 255, and Parse does the range check.
int MapVersion1Format(uint8_t code)
{
    int format = code + 2;
    if (format >= FORMAT_R5G5B5)
        ++format;
    return format;
}

// Codes not listed, such as 2, pass through unchanged and are left to the check in Parse.
int MapVersion1PaletteFormat(uint8_t code)
{
    switch (code)
    {
    case 0:
        return PALETTEFORMAT_A8R8G8B8;
    case 1:
        return PALETTEFORMAT_R5G6B5;
    case 3:
        return PALETTEFORMAT_NONE;
    case 4:
        return PALETTEFORMAT_IA8;
    default:
        return code;
    }
}

} // namespace

// Bytes 00 00 01 40 give 320. The cursor moves only on success, and value is untouched on failure.
bool TimgLoader::ReadU32(uint32_t& value)
{
    if (dataEnd - currentData < 4)
        return false;
    value = static_cast<uint32_t>(currentData[0]) << 24 | static_cast<uint32_t>(currentData[1]) << 16 |
            static_cast<uint32_t>(currentData[2]) << 8 | currentData[3];
    currentData += 4;
    return true;
}

bool TimgLoader::ReadU8(uint8_t& value)
{
    if (currentData >= dataEnd)
        return false;
    value = *currentData++;
    return true;
}

bool TimgLoader::Skip(unsigned n)
{
    // Compares n with what is left instead of adding it to the cursor first, so a huge n from the
    // file cannot carry the pointer past the end.
    if (static_cast<size_t>(dataEnd - currentData) < n)
        return false;
    currentData += n;
    return true;
}

// Has two modes. With readCount a byte in the file tells how much to skip and alignment is unused,
// so 0 may be passed. Without it the cursor moves to the next multiple of alignment, which must
// not be 0, and the result is true even at the end of the data.
bool TimgLoader::SkipPadding(bool readCount, unsigned alignment)
{
    if (readCount)
    {
        uint8_t count;
        return ReadU8(count) && Skip(count);
    }
    // The file is loaded 32-byte aligned, so the offset stands for the address.
    const unsigned offset = static_cast<unsigned>(currentData - dataStart);
    // At offset 70 with alignment 32 this is (32 - 6) % 32 = 26, leading to 96. The outer
    // remainder makes it 0, not 32, when the offset is already aligned.
    const unsigned pad = (alignment - offset % alignment) % alignment;
    if (static_cast<size_t>(dataEnd - currentData) < pad)
        currentData = dataEnd; // the last image's padding may be cut off
    else
        currentData += pad;
    return true;
}

// On success new images are appended to the list and the caller must delete them, as ReadImage
// does. On failure neither images nor groupCount changes.
bool TimgLoader::InterpretImages(unsigned char* data, unsigned size, std::vector<Image*>& images, int& groupCount,
                                 const char* name)
{
    if (!data)
    {
        Error("TIMG '%s': no data\n", name ? name : "(memory)");
        return false;
    }
    dataStart = currentData = data;
    dataEnd = data + size;
    std::vector<Image*> parsed;
    int groups = 0;
    const bool ok = Parse(parsed, groups, name ? name : "(memory)");
    currentData = dataStart = dataEnd = nullptr;
    if (!ok)
    {
        // Parse adds images to the list before it has checked them, so after a failure the list
        // can hold some that must be freed here.
        for (Image* image : parsed)
            delete image;
        return false;
    }
    images.insert(images.end(), parsed.begin(), parsed.end());
    groupCount = groups;
    return true;
}

bool TimgLoader::Parse(std::vector<Image*>& images, int& groupCount, const char* name)
{
    uint32_t magic = 0;
    if (!ReadU32(magic) || !IsValidMagicToken(magic))
    {
        Error("TIMG '%s': not a texture file (magic 0x%08X)\n", name, magic);
        return false;
    }
    // The low byte of the magic is the version. Only version 3 stores a group count, and other
    // versions are read as one group.
    const int version = static_cast<int>(magic & 0xFF);
    uint8_t groups = 1;
    if (version == 3 && (!ReadU8(groups) || groups == 0))
    {
        Error("TIMG '%s': no groups\n", name);
        return false;
    }

    unsigned char* filePalette = nullptr;
    unsigned filePaletteLength = 0;
    for (int group = 0; group < groups; ++group)
    {
        uint8_t count;
        if (!ReadU8(count) || count == 0)
        {
            Error("TIMG '%s': group %d has no images\n", name, group);
            return false;
        }
        // Checked before anything is allocated for the group, and against the total of all groups
        // so far.
        if (images.size() + count > MAX_IMAGES)
        {
            Error("TIMG '%s': more than %d images\n", name, MAX_IMAGES);
            return false;
        }
        // Headers and palettes are indexed within the group, but images runs over all groups, so
        // this offset links the two.
        const size_t first = images.size();
        std::vector<Header> headers(count);
        for (Header& header : headers)
        {
            if (!ReadU32(header.width) || !ReadU32(header.height) || !ReadU32(header.stride) ||
                !ReadU8(header.format) || !ReadU8(header.paletteFormat) || !ReadU8(header.flags) ||
                !ReadU32(header.paletteSize) || !ReadU32(header.pixelSize))
            {
                Error("TIMG '%s': image headers end past the file\n", name);
                return false;
            }
            // Created while the headers are read, so that the caller's list owns each image if a
            // later step fails.
            images.push_back(new MemoryImage);
        }

        // Palettes, then the pad count, then the pixels.
        std::vector<unsigned char*> palettes(count, nullptr);
        std::vector<unsigned> paletteLengths(count, 0);
        for (int i = 0; i < count; ++i)
        {
            if (headers[i].paletteSize != 0)
            {
                palettes[i] = currentData;
                // The size in the header leaves out the identity bytes that come with a palette.
                // The first test keeps the sum from wrapping to a small number that Skip would
                // accept.
                if (headers[i].paletteSize > 0xFFFFFFFFu - PALETTE_IDENTITY_BYTES ||
                    !Skip(headers[i].paletteSize + PALETTE_IDENTITY_BYTES))
                {
                    Error("TIMG '%s': palette of image %d ends past the file\n", name, i);
                    return false;
                }
                paletteLengths[i] = headers[i].paletteSize + PALETTE_IDENTITY_BYTES;
            }
            else if (i > 0)
            {
                // Later images of a group share the file's first palette.
                palettes[i] = filePalette;
                paletteLengths[i] = filePaletteLength;
            }
            // Only the first image of the first group sets the shared palette, which then also
            // serves later groups. It stays null if that image has none, and the first image of a
            // later group without its own palette gets null too.
            if (i == 0 && first == 0)
            {
                filePalette = palettes[0];
                filePaletteLength = paletteLengths[0];
            }
        }
        if (!SkipPadding(true, 0))
        {
            Error("TIMG '%s': padding ends past the file\n", name);
            return false;
        }

        for (int i = 0; i < count; ++i)
        {
            const Header& header = headers[i];
            Image* image = images[first + static_cast<size_t>(i)];
            // Codes are checked before they become enumeration values.
            const int formatCode = version == 1 ? MapVersion1Format(header.format) : header.format;
            const int paletteFormat = version == 1 ? MapVersion1PaletteFormat(header.paletteFormat) : header.paletteFormat;
            // An out-of-range code becomes FORMAT_NONE, and the depth test below then rejects
            // every format without storage in one place.
            const ImageFormat format = formatCode >= 0 && formatCode < FORMAT_COUNT ? static_cast<ImageFormat>(formatCode) : FORMAT_NONE;
            const int bits = Image::GetDepth(format);
            if (bits == 0 || paletteFormat > PALETTEFORMAT_IA8 || paletteFormat == PALETTEFORMAT_COUNT)
            {
                Error("TIMG '%s': image %d has an unknown format (%u, palette %u)\n", name, i, header.format,
                      header.paletteFormat);
                return false;
            }
            // Must come before the size arithmetic below, where a height of 0 would make height -
            // 1 wrap around.
            if (header.width == 0 || header.height == 0 || header.width > MAX_SIDE || header.height > MAX_SIDE)
            {
                Error("TIMG '%s': image %d has a size of %u x %u\n", name, i, header.width, header.height);
                return false;
            }
            const bool packed = (header.flags & 2) != 0;
            // The last row needs only its pixels, not a full stride. A 10 x 5 image at 8 bits with
            // stride 16 needs 16 * 4 + 10 = 74 bytes as rows, and 128 when packed into 8 x 4
            // tiles.
            const unsigned rowBytes = (header.width * static_cast<unsigned>(bits) + 7) / 8;
            const unsigned long long needed =
                packed ? TextureUtil::CalcPackedSize(static_cast<int>(header.width), static_cast<int>(header.height), format)
                       : static_cast<unsigned long long>(header.stride) * (header.height - 1) + rowBytes;
            if ((!packed && header.stride < rowBytes) || header.pixelSize < needed)
            {
                Error("TIMG '%s': image %d holds %u pixel bytes, too few for its size\n", name, i, header.pixelSize);
                return false;
            }
            unsigned char* pixels = currentData;
            // Skips the stored pixelSize, which may be larger than needed, then aligns so that the
            // next image's pixels start on a 32-byte boundary of the file.
            if (!Skip(header.pixelSize) || !SkipPadding(false, 32))
            {
                Error("TIMG '%s': pixels of image %d end past the file\n", name, i);
                return false;
            }
            image->Set(static_cast<int>(header.width), static_cast<int>(header.height), static_cast<int>(header.stride),
                       format, pixels, (header.flags & 1) != 0, static_cast<PaletteFormat>(paletteFormat), palettes[i]);
            // Set is given no lengths or packed flag, so they are stored afterwards. TextureUtil
            // takes its read limits from these two lengths.
            image->SetPacked(packed);
            image->pixelLength = header.pixelSize;
            image->paletteLength = paletteLengths[i];
        }
    }
    groupCount = groups;
    return true;
}

Image* TimgLoader::ReadImage(File* file) { return ReadImage(file, nullptr); }

// Reads the file from its start, wherever its position was, and leaves closing it to the caller. A
// null file, a short read or a failed parse gives null. The returned image belongs to the caller.
Image* TimgLoader::ReadImage(File* file, const char* name)
{
    if (!file)
        return nullptr;
    const unsigned length = file->Length();
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[length ? length : 1]);
    file->Seek(0, File::SEEK_FROM_START);
    if (file->Read(buffer.get(), length) != length)
        return nullptr;
    std::vector<Image*> images;
    int groups = 0;
    Image* first = nullptr;
    // The clone is made while the buffer still exists, because the parsed images were set up with
    // pointers into it. All parsed images, the first included, are then deleted.
    if (InterpretImages(buffer.get(), length, images, groups, name) && !images.empty())
        first = images[0]->Clone(true);
    for (Image* image : images)
        delete image;
    return first;
}

// The name serves both to open the file and to label error messages. The file is closed whether or
// not the parse succeeds.
Image* TimgLoader::ReadImage(const char* name)
{
    File* file = FileSystem::Instance().Open(name, "rb");
    if (!file)
        return nullptr;
    Image* image = ReadImage(file, name);
    FileSystem::Instance().Close(file);
    return image;
}
