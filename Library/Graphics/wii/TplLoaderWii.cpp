/*
 * Turns a TPL texture from memory, an open file or a named file into a new Image that the caller
 * owns. Both file routes read the whole file into a temporary buffer and end in the memory route,
 * which checks the data and copies the texels, so the buffer can go afterwards.
 */
#include "Library/Graphics/TplLoader.h"

#include "Console/GX/GX.h"
#include "Console/GX/TPL.h"
#include "Library/Debug/Debug.h"
#include "Library/File/File.h"
#include "Library/File/FileSystem.h"
#include "Library/Graphics/Image.h"

#include <algorithm>
#include <cstring>
#include <vector>

Image* TplLoader::ReadImage(const unsigned char* data, unsigned size, const char* name)
{
    if (!name)
        name = "(memory)";
    TPLPalette palette;
    const char* reason = "";
    if (!TPLBind(&palette, data, size, &reason))
    {
        Error("TPL '%s': %s\n", name, reason);
        return nullptr;
    }
    const TPLDescriptor* descriptor = TPLGet(&palette, 0);
    if (!descriptor || descriptor->textureHeader->format != GX_TF_CMPR)
    {
        Error("TPL '%s': the first image is not compressed\n", name);
        return nullptr;
    }
    const TPLHeader& header = *descriptor->textureHeader;
    Image* image = new Image;
    image->Create(header.width, header.height, FORMAT_DXT1, false, PALETTEFORMAT_NONE);
    image->SetPacked(true);
    // Whole blocks: a level smaller than a block still holds one.
    const unsigned bytes = std::min<unsigned>(image->pixelLength, header.dataSize);
    // The texels keep the layout they have in the file. The smaller size bounds the copy: with
    // room for 32 bytes and 8 in the file, 8 are copied.
    std::memcpy(image->pixels, header.data, bytes);
    return image;
}

Image* TplLoader::ReadImage(File* file)
{
    if (!file)
        return nullptr;
    const unsigned length = file->Length();
    std::vector<unsigned char> bytes(length);
    // The caller may have read from the file already. It also stays open for the caller to close.
    file->Seek(0, File::SEEK_FROM_START);
    if (file->Read(bytes.data(), length) != length)
        return nullptr;
    return ReadImage(bytes.data(), length, nullptr);
}

Image* TplLoader::ReadImage(const char* name)
{
    File* file = FileSystem::Instance().Open(name, "rb");
    if (!file)
        return nullptr;
    const unsigned length = file->Length();
    std::vector<unsigned char> bytes(length);
    Image* image = nullptr;
    if (file->Read(bytes.data(), length) == length)
        image = ReadImage(bytes.data(), length, name);
    // Reached after a short read too, so both paths close the file.
    FileSystem::Instance().Close(file);
    return image;
}
